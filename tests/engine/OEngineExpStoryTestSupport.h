// Helpers of the story-level export tests: stories written into an in-memory
// intermediate document as the story import writes them, an exporter that
// prints every request it gets (indented by story), and an engine over it
// with the exporter open, the document's sheet set and the policies reset.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "engine/OEngineExp.h"
#include "foundation/OFail.h"
#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OProgress.h"
#include "model/OStorage.h"
#include "model/OStory.h"
#include "tests/model/StoryTestSupport.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/RecordingTranslator.h"
#include "translators/OTranslator.h"

namespace storytest {

// A unit as the trace shows it: printable ASCII as itself, anything else as
// <n> in decimal.
inline std::string Show(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F && unit != '<')
      out.push_back(char(unit));
    else
      out += "<" + std::to_string(int(unit)) + ">";
  }
  return out;
}

// What the printing exporter saw.
struct Trace {
  std::vector<std::string> lines;
  std::vector<int32_t> runLengths;  // textLength of every kNextRun, as sent
  int depth = 0;
  // A run of this text (as Show prints it) answers failStatus; one of
  // stopOnRun presses Stop on stopSink.
  std::string failOnRun;
  int16_t failStatus = 0;
  std::string stopOnRun;
  CProgressSink* stopSink = nullptr;
  // Runs also show the formats the block holds: " [size S just J width W]".
  bool showFormats = false;
  // A begin request that offers a repeat shows " repeats N"; with
  // takeRepeats the exporter takes it whole (" taken"), as the RTF one does.
  bool takeRepeats = false;
  std::vector<int32_t> marks;  // ParamBlock.storyMark of every header and footer begun
  void Reset() { *this = Trace(); }
};

inline Trace gTrace;

// The recording exporter, printing: "begin N" (or "begin N refused"), "end N"
// and "run TEXT" indented by the stories begun, "document" and "end document".
// A run whose Form carries a picture ends with " +picture" and the top of
// the picture's rectangle.
class PrintingExporter : public CRecordingExporter {
 public:
  explicit PrintingExporter(TranslatorDescriptor* descriptor) : CRecordingExporter(descriptor) {}

  int16_t HandleCall(ParamBlock* block) override {
    using enum ExportRequest;
    ExportRequest code = ExportRequest(block->request);
    std::string picture =
        block->form.picData ? " +picture " + std::to_string(block->form.picData->GetRect()->top) : "";
    int32_t length = block->textLength;
    const int32_t repeats = block->storyRepeats;
    if (code >= kEndHeaderStory && code <= kEndMainStory && gTrace.depth > 0) gTrace.depth--;
    int16_t status = CRecordingExporter::HandleCall(block);
    std::string indent(size_t(gTrace.depth) * 2, ' ');
    std::string line;
    if (code == kNextRun) {
      std::string text = Show(Recording().requests.back().text);
      if (!gTrace.stopOnRun.empty() && text == gTrace.stopOnRun && gTrace.stopSink)
        gTrace.stopSink->RequestStop();
      if (!gTrace.failOnRun.empty() && text == gTrace.failOnRun) status = gTrace.failStatus;
    }
    if (code == kBeginDocument) {
      line = "document";
    } else if (code == kEndDocument) {
      line = "end document";
    } else if (code == kNextRun) {
      line = indent + "run " + Show(Recording().requests.back().text) + picture;
      if (gTrace.showFormats) {
        line += " [size " + std::to_string(block->form.txtSize) + " just " +
                std::to_string(block->rule.justification) + " width " +
                std::to_string(block->page.pageWidth) + "]";
      }
      gTrace.runLengths.push_back(length);
    } else if (code >= kBeginHeaderStory && code <= kBeginMainStory) {
      bool begun = block->request == kRequestDone;
      line = indent + "begin " + std::to_string(int(code)) + (begun ? "" : " refused");
      if (repeats > 0) line += " repeats " + std::to_string(repeats);
      if (begun && repeats > 0 && gTrace.takeRepeats) {
        block->storyRepeats = 0;
        line += " taken";
      }
      if (begun && (code == kBeginHeaderStory || code == kBeginFooterStory))
        gTrace.marks.push_back(block->storyMark);
      if (begun) gTrace.depth++;
    } else {
      line = indent + "end " + std::to_string(int(code));
    }
    if (status != 0) line += " status " + std::to_string(status);
    gTrace.lines.push_back(line);
    return status;
  }
};

inline CBaseTranslator* NewPrintingExporter(TranslatorDescriptor* descriptor) {
  return new PrintingExporter(descriptor);
}

inline TranslatorDescriptor gPrintingDescriptor;

inline TranslatorEntry gPrintingRegistry[] = {
    {NewPrintingExporter, nullptr, &gPrintingDescriptor},
    {nullptr, nullptr, nullptr},
};

// A progress display that keeps the status lines of the writing progress
// ("Writing converted file... N%") and the reports to the bar; Stop as the
// base keeps it.
class StatusSink : public CProgressSink {
 public:
  void ShowStatus(const char* text) override {
    CProgressSink::ShowStatus(text);
    if (std::strncmp(text, "Writing", 7) == 0) writing.push_back(text);
  }
  void SetProgress(int32_t done, int32_t total) override {
    CProgressSink::SetProgress(done, total);
    bar.push_back(std::to_string(done) + "/" + std::to_string(total));
  }
  std::vector<std::string> writing;
  std::vector<std::string> bar;  // each report to the bar, "done/total"
};

// The exporter's descriptor: which optional stories it takes, UTF-16 or 8-bit
// text, the table mode, and whether the main story reports progress.
struct ExporterShape {
  uint16_t storyMask = 0;
  bool unicode = true;
  uint8_t tableMode = 1;
  bool noMainProgress = false;
};

constexpr ExporterShape kRtfShape{0x00FF, true, 1, false};
constexpr ExporterShape kTextShape{0, false, 3, false};
constexpr ExporterShape kUnicodeShape{0, true, 3, false};

// Writes one story into the document as the story import does: text added
// with the current formats, which the tests change between the pieces.
class StoryWriter {
 public:
  StoryWriter(CStream* parent, int16_t kind, int32_t number)
      : story(nullptr, parent, nullptr, nullptr, kind, number, 1) {
    Reset();
  }
  // A table story beside its owner.
  StoryWriter(StoryWriter& owner, int32_t number)
      : story(nullptr, &owner.story, nullptr, nullptr, number, 1) {
    Reset();
  }

  void Reset() {
    InitForm(&form);
    InitRule(&rule);
    InitPage(&page, 2);
  }
  StoryWriter& Add(const std::u16string& text, int16_t value = 0) {
    story.AddText(reinterpret_cast<const UniChar*>(text.data()), int32_t(text.size()), &form, &rule, &page,
                  value);
    return *this;
  }
  // A picture item whose picture the story stores (under its next number).
  StoryWriter& AddPicture(int16_t top) {
    CPicture picture;
    picture.GetRect()->top = top;
    form.picData = &picture;
    Add(u"\x01");
    form.picData = nullptr;
    return *this;
  }
  // A picture stored under that number, with no item in the text.
  void StorePicture(int32_t number, int16_t top) {
    CPicture picture;
    picture.GetRect()->top = top;
    story.WritePicture(&picture, number);
  }

  CStory story;
  Form form;
  Rule rule;
  Page page;
};

// An in-memory intermediate document with its sheet, and an engine over the
// printing exporter, opened with the shape given; the policies and export
// options start as a reset leaves them.
class StoryExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureLanguage();
    SeedRandom(1, 2);
    Recording().Reset();
    gTrace.Reset();
    shell.Reset();
    InitParamBlock(&task, &block);
  }
  void TearDown() override {
    CloseEngine();
    FreeParamBlock(&block);
  }

  // Opens the printing exporter with the shape in a new engine (with the
  // progress sink when one is given).
  CExportEngine* OpenEngine(const ExporterShape& shape, CProgressSink* progress = nullptr) {
    CloseEngine();
    gPrintingDescriptor = TestDescriptor("Printer");
    gPrintingDescriptor.storyMask = shape.storyMask;
    gPrintingDescriptor.takesUnicode = shape.unicode ? 1 : 0;
    gPrintingDescriptor.tableMode = shape.tableMode & 3;
    gPrintingDescriptor.noMainStoryProgress = shape.noMainProgress ? 1 : 0;
    Recording().takeStories = shape.storyMask;
    registry = new CExporterTable(gPrintingRegistry);
    engine = new CExportEngine(progress, registry, nullptr, nullptr, &task, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               nullptr, nullptr, nullptr);
    int32_t index = 0;
    EXPECT_EQ(registry->Open(&index, &engine->descriptor, nullptr, nullptr), 0);
    engine->storage = &document.storage;
    engine->sheetStream = &document.sheet;
    return engine;
  }
  void CloseEngine() {
    if (!engine) return;
    registry->Close();
    engine->storage = nullptr;
    engine->sheetStream = nullptr;
    Dispose(&engine);
    Dispose(&registry);
  }

  // EmitRun over one object run of that txtType (and txtData) whose unit is
  // unit, in a story whose run tables hold that run alone; through another
  // engine when one is given.
  int32_t EmitObject(int32_t txtType, UniChar unit, CStory* story, CStory* target = nullptr,
                     CExportEngine* through = nullptr, int32_t txtData = 0) {
    Form form;
    Rule rule;
    Page page;
    InitForm(&form);
    InitRule(&rule);
    InitPage(&page, 2);
    form.txtType = txtType;
    form.txtData = txtData;
    CRunTable<Form> forms;
    CRunTable<Rule> rules;
    CRunTable<Page> pages;
    forms.Append(form);
    rules.Append(rule);
    pages.Append(page);
    InitForm(&form);
    form.position = rule.position = page.position = 0x7FFFFFFF;
    forms.Append(form);
    rules.Append(rule);
    pages.Append(page);
    UniChar text[1] = {unit};
    return (through ? through : engine)->EmitRun(text, 1, 0, forms, rules, pages, story, &block, target);
  }

  // The main story, exported as ReadDocument exports it.
  int16_t ExportMain() {
    return engine->ExportStory(nullptr, kMainStory, -1, &document.sheet, &block, nullptr, 1);
  }
  // The code of the failure that exporting the main story raises, 0 for none.
  int16_t ExportMainFailure() {
    try {
      ExportMain();
    } catch (const CFail& fail) {
      return fail.fCode;
    }
    return 0;
  }

  StoryDocument document;
  CImportTask task{nullptr};
  ParamBlock block;
  CExporterTable* registry = nullptr;
  CExportEngine* engine = nullptr;
  RecordingShell shell;
};

}  // namespace storytest
