// The export engine object, its progress, the header and document reading,
// and the nested export.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/OEngineShell.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OPicture.h"
#include "model/OStorage.h"
#include "model/OrvexTask.h"
#include "tests/engine/OEngineExpTestSupport.h"
#include "tests/model/StoryTestSupport.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempHome.h"

using enum ExportRequest;

namespace {

using exporttest::EventExporter;
using exporttest::gEvents;
using exporttest::RecordingSink;
using exporttest::StoryCall;
using exporttest::TestEngine;

// Tests the export engine from its constructor through ReadHeader and ReadDocument to the nested
// export helpers. Reading supplies a document file, an open exporter and an engine over them; a
// run leaves its trace in gEvents, in the sink's status lines and in the engine's stories, which
// the tests compare. Failures are planted in the engine, the sink or Recording() and followed up
// to the caller. The exporter's log and gCallbacks are shared between tests, so they are reset
// before use. The name returned here is static as well: the next call overwrites it.
const UniName* Name(const char* text) {
  static UniName name;
  CToUniName(&name, text);
  return &name;
}

template <typename T>
T* Fake(uintptr_t n) {
  // Gives distinct, non-null addresses aligned to 16 bytes. They may be compared but never
  // followed.
  return reinterpret_cast<T*>(n * 16);
}

TEST(CExportEngine, EachArgumentFillsItsOwnField) {
  const char* folder = "/dest/";
  // Each number is the argument's own position, so two arguments swapped in the constructor show
  // up as a mismatch. The engine's destructor also runs with these pointers and must not follow
  // them.
  TestEngine engine(Fake<CProgressSink>(1), Fake<CExporterTable>(2), Fake<FileRecord>(3), Fake<FileRecord>(4),
                    Fake<CImportTask>(5), 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, folder, Fake<CFile>(17),
                    Fake<CTypeArray>(18));
  EXPECT_EQ(engine.progressWindow, Fake<CProgressSink>(1));
  EXPECT_EQ(engine.translator, Fake<CExporterTable>(2));
  EXPECT_EQ(engine.intermediateRecord, Fake<FileRecord>(3));
  EXPECT_EQ(engine.outputRecord, Fake<FileRecord>(4));
  EXPECT_EQ(engine.task, Fake<CImportTask>(5));
  EXPECT_EQ(engine.appendNotes, 6);
  EXPECT_EQ(engine.passOnValue, 7);
  EXPECT_EQ(engine.targetIndex, 8);
  EXPECT_EQ(engine.quiet, 9);
  EXPECT_EQ(engine.askBeforeFileOverwrite, 10);
  EXPECT_EQ(engine.unique, 11);
  EXPECT_EQ(engine.buildOutputName, 12);
  EXPECT_EQ(engine.deleteIntermediate, 13);
  EXPECT_EQ(engine.textOnly, 14);
  EXPECT_EQ(engine.destinationFolder, folder);
  EXPECT_EQ(engine.log, Fake<CFile>(17));
  EXPECT_EQ(engine.fileList, Fake<CTypeArray>(18));
  // Everything else starts empty.
  EXPECT_EQ(engine.storage, nullptr);
  EXPECT_EQ(engine.sheetStream, nullptr);
  EXPECT_EQ(engine.descriptor, nullptr);
  EXPECT_EQ(engine.intermediateFile, nullptr);
  EXPECT_EQ(engine.outputFile, nullptr);
  EXPECT_EQ(engine.tableMode, 0);
  EXPECT_EQ(engine.headerStep, 0);
  EXPECT_EQ(engine.mainStoryLength, 0);
  for (int16_t count : engine.referenceCount) EXPECT_EQ(count, 0);
  EXPECT_EQ(engine.headerFailure.fCode, 0);
}

TEST(CExportEngine, TheHooksDoNothing) {
  TestEngine engine(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, nullptr,
                    nullptr, nullptr);
  EXPECT_EQ(engine.TableHook(nullptr, nullptr), 0);
  EXPECT_EQ(engine.PictureHook(nullptr), 0);
}

// --- Progress.

struct Callback {
  int16_t kind;
  intptr_t a, b, data;
};
std::vector<Callback> gCallbacks;

// A plain function carries no state of its own, so the calls are collected in the global
// gCallbacks.
int32_t RecordCallback(int16_t kind, intptr_t a, intptr_t b, intptr_t data) {
  gCallbacks.push_back({kind, a, b, data});
  return 0;
}

TEST(ReportProgress, StatusLineWithThePercentageDone) {
  RecordingSink sink;
  TestEngine engine(&sink, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr,
                    nullptr);
  // The percentage is cut off, not rounded: 2 * 100 / 3 gives 66. In the last case the product is
  // 3000000000, above the int32_t maximum of 2147483647.
  struct Case {
    int32_t done, total;
    const char* line;
  } cases[] = {
      {1, 3, "Writing converted file... 33%"},
      {2, 3, "Writing converted file... 66%"},
      {3, 3, "Writing converted file... 100%"},
      // done * 100 needs more than 32 bits.
      {30000000, 40000000, "Writing converted file... 75%"},
  };
  for (const Case& c : cases) {
    engine.ReportProgress(c.done, c.total);
    EXPECT_EQ(sink.statusLines.back(), c.line);
    // The bar gets the raw pair, not the percentage.
    EXPECT_EQ(sink.bars.back(), std::make_pair(c.done, c.total));
  }
}

TEST(ReportProgress, WithoutAWindowTheTasksCallbackIfAny) {
  TaskParams params{};
  params.callbackData = 77;
  // This task is built before the callback is set and must stay silent. That holds if the
  // constructor copies the parameters; with a kept pointer both tasks would have the callback.
  CImportTask silent(&params);
  params.progressCallback = RecordCallback;
  CImportTask listening(&params);
  gCallbacks.clear();
  for (CImportTask* task : {static_cast<CImportTask*>(nullptr), &silent}) {
    TestEngine engine(nullptr, nullptr, nullptr, nullptr, task, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr,
                      nullptr, nullptr);
    engine.ReportProgress(1, 2);
  }
  EXPECT_TRUE(gCallbacks.empty());
  TestEngine engine(nullptr, nullptr, nullptr, nullptr, &listening, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr,
                    nullptr, nullptr);
  engine.ReportProgress(5, 9);
  ASSERT_EQ(gCallbacks.size(), 1u);
  EXPECT_EQ(gCallbacks[0].kind, 3);
  // The callback gets done and total unscaled, 5 and 9, and leaves any percentage to the receiver.
  EXPECT_EQ(gCallbacks[0].a, 5);
  EXPECT_EQ(gCallbacks[0].b, 9);
  EXPECT_EQ(gCallbacks[0].data, 77);
}

// --- Header and document reading.

// A parsed intermediate document, a task, the event exporter open in its
// registry and a test engine over them.
struct Reading {
  explicit Reading(const exporttest::DocumentText& text, bool window = true, uint16_t storyMask = 0x00FF)
      : path(home.Join("document.xml")) {
    EventExporter::Reset();
    exporttest::WriteFile(path, exporttest::IntermediateXml(text));
    // The output that Export would have created.
    exporttest::WriteFile(home.Join("report.rtf"), "");
    output.InitFromName(Name("report.rtf"), home.Join("").c_str());
    registry = new CExporterTable(exporttest::gTestRegistry);
    TranslatorDescriptor* descriptor = nullptr;
    int32_t index = 0;
    // Called for its effect alone: the result is dropped, and storyMask is used nowhere else in
    // this constructor.
    exporttest::RtfLikeDescriptor(storyMask);
    EXPECT_EQ(registry->Open(&index, &descriptor, nullptr, nullptr), 0);
    // The 5 is passOnValue, which the header test finds again in gPassOn. Without a window the
    // engine gets a null sink, so nothing can show a status or ask for a stop.
    engine = new TestEngine(window ? &sink : nullptr, registry, &intermediate, &output, &task, 0, 5, 0, 0, 0,
                            1, 1, 0, 0, 0, nullptr, nullptr, nullptr);
    // The descriptor and the storage are set by hand because the tests call ReadHeader and
    // ReadDocument directly.
    engine->descriptor = descriptor;
    engine->storage = new CStorage(path, 0);
  }
  // The storage pointer lives in the engine, so it is disposed of first. The registry stays open
  // until the engine is gone and is closed before it is released.
  ~Reading() {
    Dispose(&engine->storage);
    Dispose(&engine);
    registry->Close();
    Dispose(&registry);
  }

  // ReadDocument's failure code, 0 when it ran through.
  int16_t ReadDocument() {
    try {
      // A failure has to arrive as a CFail: a call that returns at all must return 0.
      EXPECT_EQ(engine->ReadDocument(), 0);
    } catch (const CFail& fail) {
      return fail.fCode;
    }
    return 0;
  }
  // ReadHeader on the document element, its block released afterwards.
  int16_t ReadHeader(int16_t* code) {
    CStream document(engine->storage->GetRootStream(), "Velmora", 0);
    // A block as ReadDocument makes it, before anything set it up.
    ParamBlock* block = new ParamBlock();
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    int16_t answer = engine->ReadHeader(&document, block);
    *code = engine->headerFailure.fCode;
    // With answer 1 the filled block belongs to the caller. With 0 ReadHeader has already released
    // it, so it is not freed here. The checks below run on both paths, so FreeParamBlock too must
    // leave these pointers null.
    if (answer == 1) FreeParamBlock(block);
    // After a failure the block owns nothing.
    EXPECT_EQ(block->fonts, nullptr);
    EXPECT_EQ(block->theme, nullptr);
    delete block;
    return answer;
  }

  // Has to stand before path: members are built in the order of declaration, and path's
  // initializer calls home.Join. It is also destroyed last, after the files in it are closed.
  TempHome home;
  std::string path;
  RecordingSink sink;
  CImportTask task{nullptr};
  FileRecord intermediate{};
  FileRecord output{};
  CExporterTable* registry;
  TestEngine* engine;
};

TEST(ReadHeader, SixStatusLinesThenTheHeaderRequestWithTheOutputsRecord) {
  Reading r({});
  int16_t code = -1;
  EXPECT_EQ(r.ReadHeader(&code), 1);
  EXPECT_EQ(code, 0);
  std::vector<std::string> expected;
  for (int i = 0; i <= 5; i++)
    expected.push_back("Preparing to write converted file... [" + std::to_string(i) + "]");
  EXPECT_EQ(r.sink.statusLines, expected);
  EXPECT_EQ(r.engine->headerStep, 6);
  EXPECT_EQ(gEvents, std::vector<std::string>{"request 0"});
  EXPECT_TRUE(EventExporter::gBegun);
  // The exporter must see the record of the output, not that of the intermediate document.xml.
  EXPECT_EQ(std::string(UniNameToC(&EventExporter::gFile.name, nullptr)), "report.rtf");
  EXPECT_EQ(std::string(EventExporter::gFile.folder), r.home.Join(""));
  EXPECT_EQ(EventExporter::gProgress, &r.sink);
  EXPECT_EQ(EventExporter::gPassOn, 5);
}

TEST(ReadHeader, StopAtEachStatusPointEndsWithoutTheHeaderRequest) {
  for (int32_t point = 1; point <= 6; point++) {
    {
      Reading r({});
      r.sink.stopAtPoll = point;
      int16_t code = 0;
      EXPECT_EQ(r.ReadHeader(&code), 0) << point;
      EXPECT_EQ(code, kSilentAbort) << point;
      // Each status line is shown before the poll that follows it, so a stop at poll 3 leaves
      // three lines.
      EXPECT_EQ(int32_t(r.sink.statusLines.size()), point) << point;
      EXPECT_FALSE(EventExporter::gBegun) << point;
    }
    // The whole document then fails with the same code. (One reading at a
    // time: the registry's row holds one open exporter.)
    Reading again({});
    again.sink.stopAtPoll = point;
    // ReadHeader keeps the code in headerFailure and answers 0; ReadDocument raises it as a CFail,
    // which the helper turns back into a number.
    EXPECT_EQ(again.ReadDocument(), kSilentAbort) << point;
    EXPECT_TRUE(gEvents.empty()) << point;
  }
}

TEST(ReadHeader, WithoutAWindowNoStatusAndNoStop) {
  Reading r({}, false);
  int16_t code = 0;
  EXPECT_EQ(r.ReadHeader(&code), 1);
  // The step is counted with the status lines, so without a window it stays at 0 although the
  // header was read.
  EXPECT_EQ(r.engine->headerStep, 0);
}

TEST(ReadHeader, WithoutATaskRaisesInvalid) {
  Reading r({});
  r.engine->task = nullptr;
  CStream document(r.engine->storage->GetRootStream(), "Velmora", 0);
  ParamBlock block;
  try {
    r.engine->ReadHeader(&document, &block);
    ADD_FAILURE() << "read without a task";
  } catch (const CFail& fail) {
    // Unlike a stop, a missing task comes out of ReadHeader as an exception, not as an answer of
    // 0.
    EXPECT_EQ(fail.fCode, kInvalid);
  }
  EXPECT_TRUE(gEvents.empty());
}

TEST(ReadDocument, ADamagedDocumentFailsWithItsOwnCode) {
  exporttest::DocumentText noDocument, noTheme, fontsMissing;
  noDocument.documentElement = false;
  noTheme.theme = false;
  // The font table announces two fonts but holds one.
  fontsMissing.fontLength = 2;
  fontsMissing.fontChildren = 1;
  for (const exporttest::DocumentText& text : {noDocument, noTheme, fontsMissing}) {
    Reading r(text);
    // All three kinds of damage give kNoMemory. The header is read before the first request goes
    // out, so the exporter hears nothing.
    EXPECT_EQ(r.ReadDocument(), kNoMemory);
    EXPECT_TRUE(gEvents.empty());
    EXPECT_TRUE(r.engine->stories.empty());
  }
}

TEST(ReadDocument, AnExporterRefusingTheHeaderKeepsItsCode) {
  Reading r({});
  Recording().failIn = "BeginDocument";
  Recording().failCode = 5;
  EXPECT_EQ(r.ReadDocument(), 5);
  // The refused request is still logged, but no story and no end request follow it.
  EXPECT_EQ(gEvents, std::vector<std::string>{"request 0"});
}

TEST(ReadDocument, StoriesKindByKindThenTheMainStory) {
  // A story kind is written when both the exporter's storyMask and the user's kindMask allow it,
  // with bit kind - 1 standing for the kind: 0x00F7 lacks bit 3 and so drops kind 4 but keeps kind
  // 6. A size of 0 or below gives no story. The main story, logged as "story 9 -1", comes last and
  // is written even with a storyMask of 0.
  struct Case {
    uint16_t storyMask;
    uint16_t kindMask;
    std::map<int, int> sizes;
    std::vector<std::string> events;
  } cases[] = {
      {0x00FF,
       0x00FF,
       {{4, 2}, {6, 1}, {5, 0}},
       {"request 0", "story 4 0", "story 4 1", "story 6 0", "story 9 -1", "request 21"}},
      {0x0000, 0x00FF, {{4, 2}, {6, 1}}, {"request 0", "story 9 -1", "request 21"}},
      {0x00FF, 0x00F7, {{4, 2}, {6, 1}}, {"request 0", "story 6 0", "story 9 -1", "request 21"}},
      {0x00FF, 0x00FF, {{4, 1}}, {"request 0", "story 4 0", "story 9 -1", "request 21"}},
      {0x00FF, 0x00FF, {{1, -3}, {8, 1}}, {"request 0", "story 8 0", "story 9 -1", "request 21"}},
  };
  for (const Case& c : cases) {
    exporttest::DocumentText text;
    text.sizes = c.sizes;
    Reading r(text, true, c.storyMask);
    RecordingShell shell;
    shell.settings.exportOptions.kindMask = c.kindMask;
    EXPECT_EQ(r.ReadDocument(), 0);
    EXPECT_EQ(gEvents, c.events);
    for (const StoryCall& call : r.engine->stories) {
      // Stories of the document come with a parent and no ready story, the reverse of the nested
      // export further down.
      EXPECT_FALSE(call.storyGiven);
      EXPECT_TRUE(call.parentGiven);
      EXPECT_EQ(call.target, nullptr);
      EXPECT_EQ(call.disposeStory, 1);
    }
    EXPECT_EQ(r.engine->sheetStream, nullptr);
  }
}

TEST(ReadDocument, AFailingStoryEndsTheDocumentWithoutTheEndRequest) {
  for (int16_t code : {kSilentAbort, kRunTooLong}) {
    Reading r({});
    // The first call is story 4 0 and the second story 4 1, so the failure falls between two kinds
    // of work still to do: neither kind 6, if present, nor the main story may follow.
    r.engine->failAtCall = 2;
    r.engine->failCode = code;
    EXPECT_EQ(r.ReadDocument(), code);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"request 0", "story 4 0", "story 4 1"}));
    EXPECT_EQ(r.engine->sheetStream, nullptr);
  }
}

TEST(ReadDocument, AFailingEndRequestStillReleasesTheBlock) {
  Reading r({});
  Recording().failIn = "EndDocument";
  Recording().failCode = 9;
  EXPECT_EQ(r.ReadDocument(), 9);
  // The end request is logged before it fails, so its code comes from the very last step.
  EXPECT_EQ(gEvents.back(), "request 21");
}

// --- Nested export.

TEST(PascalStringToUnicode, EachByteIsOneUnit) {
  uint8_t text[256] = {3, 0x41, 0xE9, 0xFF};
  // Zeroed so that the check on units[3] shows that nothing is written past the count.
  UniChar units[255] = {};
  int32_t count = 0;
  PascalStringToUnicode(units, &count, text);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(units[0], 0x0041);
  // The byte must be widened without its sign, or 0xE9 would become 0xFFE9.
  EXPECT_EQ(units[1], 0x00E9);
  EXPECT_EQ(units[2], 0x00FF);
  EXPECT_EQ(units[3], 0);

  uint8_t longest[256];
  longest[0] = 255;
  for (int i = 1; i <= 255; i++) longest[i] = uint8_t(i);
  // 255 units fill the array exactly, so a terminator would be written past its end. The count is
  // optional and may be null.
  PascalStringToUnicode(units, nullptr, longest);
  for (int i = 0; i < 255; i++) EXPECT_EQ(units[i], UniChar(i + 1));
}

// A block set up with a task, released once at the end.
struct TaskBlock {
  // Both members exist before this body runs, and the destructor's body frees the block while the
  // task is still there.
  TaskBlock() { InitParamBlock(&task, &block); }
  ~TaskBlock() { FreeParamBlock(&block); }
  CBaseTask task{nullptr};
  ParamBlock block;
};

TEST(CopyParamBlock, TheCopySharesEverythingAndOwnsNothing) {
  TaskBlock b;
  Font font{};
  AddFont(&font, &b.block);
  b.block.rule.justification = 3;
  b.block.textLength = 4;
  {
    // The pointer checks compare addresses: the copy uses the original's tables, while rule,
    // textLength and head are its own values. Such a copy must end before the original and must
    // not go to FreeParamBlock, which would release the shared tables.
    ParamBlock copy;
    EXPECT_EQ(CopyParamBlock(&copy, &b.block), &copy);
    EXPECT_EQ(copy.fonts, b.block.fonts);
    EXPECT_EQ(copy.theme, b.block.theme);
    EXPECT_EQ(copy.text, b.block.text);
    EXPECT_EQ(copy.background, b.block.background);
    EXPECT_EQ(copy.rule.justification, 3);
    EXPECT_EQ(copy.textLength, 4);
    EXPECT_EQ(std::memcmp(&copy.head, &b.block.head, sizeof copy.head), 0);
  }
  // The copy's end released nothing: the table is still there.
  EXPECT_EQ(b.block.fonts->GetCount(), 1);
}

// This engine has no window, records or task, so whatever a nested export needs has to come in
// through its arguments.
TestEngine* NestingEngine() {
  EnsureLanguage();
  return new TestEngine(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, nullptr,
                        nullptr, nullptr);
}

TEST(ExportNestedText, OneInMemoryStoryInTheDefaultFormats) {
  TaskBlock b;
  b.block.rule.justification = 3;
  TestEngine* engine = NestingEngine();
  CStory target;
  // The first byte is the length, 5; the carriage returns around "AB" must all reach the story,
  // the leading ones too.
  uint8_t text[256] = {5, 13, 13, 'A', 'B', 13};
  for (CStory* to : {static_cast<CStory*>(nullptr), &target}) {
    engine->stories.clear();
    ExportNestedText(&b.block, engine, to, text);
    ASSERT_EQ(engine->stories.size(), 1u);
    const StoryCall& call = engine->stories[0];
    EXPECT_EQ(call.kind, kSpecialStory);
    EXPECT_EQ(call.number, -1);
    EXPECT_TRUE(call.storyGiven);
    EXPECT_FALSE(call.parentGiven);
    EXPECT_EQ(call.target, to);
    EXPECT_EQ(call.disposeStory, 1);
    EXPECT_EQ(call.text, u"\r\rAB\r");
    // The block's justification is 3, yet the nested text starts from default formats and shows 0.
    EXPECT_EQ(call.firstRuleJustification, 0);
  }
  // The caller's formats are its own still.
  EXPECT_EQ(b.block.rule.justification, 3);

  engine->stories.clear();
  uint8_t empty[256] = {0};
  ExportNestedText(&b.block, engine, nullptr, empty);
  // A string of length 0 starts no story at all, not an empty one.
  EXPECT_TRUE(engine->stories.empty());
  Dispose(&engine);
}

TEST(ExportNestedText, AFailureEndsTheNestedStoryOnly) {
  TaskBlock b;
  TestEngine* engine = NestingEngine();
  engine->failAtCall = 1;
  engine->failCode = kSilentAbort;
  uint8_t text[256] = {1, 'x'};
  EXPECT_NO_THROW(ExportNestedText(&b.block, engine, nullptr, text));
  EXPECT_NO_THROW(ExportNestedRun(&b.block, engine, nullptr, 13));
  // Two entries show that the failed first story was recorded and that the engine took another
  // call after it.
  EXPECT_EQ(engine->stories.size(), 2u);
  Dispose(&engine);
}

TEST(ExportNestedRun, OneItemInTheCallersFormats) {
  TaskBlock b;
  b.block.rule.justification = 2;
  TestEngine* engine = NestingEngine();
  ExportNestedRun(&b.block, engine, nullptr, 13);
  ASSERT_EQ(engine->stories.size(), 1u);
  EXPECT_EQ(engine->stories[0].text, u"\r");
  // A run keeps the caller's justification of 2, where ExportNestedText would have gone back to 0.
  EXPECT_EQ(engine->stories[0].firstRuleJustification, 2);

  // A picture: the nested story holds it, the caller's Form still points to it.
  CPicture* picture = new CPicture();
  b.block.form.picData = picture;
  // Puts 1 into the upper 16 bits of txtType, the half that is checked in the nested story below.
  b.block.form.txtType = 0x10000;
  engine->stories.clear();
  ExportNestedRun(&b.block, engine, nullptr, 1);
  ASSERT_EQ(engine->stories.size(), 1u);
  EXPECT_EQ(engine->stories[0].text, u"\x01");
  EXPECT_EQ(uint32_t(engine->stories[0].firstTxtType) >> 16, 1u);
  // The nested story is disposed of after its export, but the picture must survive that, since the
  // caller's Form still points to it.
  EXPECT_EQ(b.block.form.picData, picture);
  // The test owns the picture and releases it itself. The pointer is cleared first because
  // TaskBlock frees the block later and would otherwise find it pointing to released memory.
  b.block.form.picData = nullptr;
  Dispose(&picture);
  Dispose(&engine);
}

}  // namespace
