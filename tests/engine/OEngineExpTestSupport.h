// Helpers of the export engine's tests: an engine whose story slots record
// their calls, an exporter that records the requests it gets and what the
// ParamBlock holds at the header request, a registry over it, a progress
// display that records its lines and can press Stop, and intermediate
// documents written as text with the damage a test asks for.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "engine/OEngineExp.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "model/OProgress.h"
#include "model/OStory.h"
#include "tests/support/RecordingTranslator.h"
#include "tests/support/TempHome.h"
#include "translators/OTranslator.h"

namespace exporttest {

// What happened, in order, across the engine and the exporter.
inline std::vector<std::string> gEvents;

// One call of the engine's story slot.
struct StoryCall {
  int16_t kind = 0;
  int32_t number = 0;
  bool storyGiven = false;
  bool parentGiven = false;
  CStory* target = nullptr;
  int16_t disposeStory = 0;
  // Of a given story: its text and the txtType of its first Form run.
  std::u16string text;
  int32_t firstTxtType = 0;
  int16_t firstRuleJustification = 0;
  bool firstFormHasPicture = false;
};

// Loads a given story's text and first runs into the call.
inline void LoadGivenStory(CStory* story, StoryCall* call) {
  UniChar* text = nullptr;
  int32_t length = 0, storyType = 0, storyMark = 0;
  CRunTable<Form> forms;
  CRunTable<Rule> rules;
  CRunTable<Page> pages;
  char storyName[128] = {};
  story->Load(&text, &length, &forms, &rules, &pages, &storyType, &storyMark, &storyName, nullptr, 0);
  for (int32_t i = 0; i < length; i++) call->text.push_back(char16_t(text[i]));
  if (forms.Count() > 0) call->firstTxtType = forms.Record(0).txtType;
  if (rules.Count() > 0) call->firstRuleJustification = rules.Record(0).justification;
  FreeAndNull(&text, __LINE__, "OEngineExpObjectTest");
  FreeRuleRuns(&rules);
}

// The engine of the tests: the three slots that the story level defines
// record their calls. ExportStory raises failCode on its call number
// failAtCall (from 1) when that is set.
class TestEngine : public CExportEngine {
 public:
  using CExportEngine::CExportEngine;

  int16_t ExportStory(CStory* story, int16_t kind, int32_t number, CStream* parent, ParamBlock* block,
                      CStory* target, int16_t disposeStory) override {
    (void)block;
    StoryCall call;
    call.kind = kind;
    call.number = number;
    call.storyGiven = story != nullptr;
    call.parentGiven = parent != nullptr;
    call.target = target;
    call.disposeStory = disposeStory;
    if (story) LoadGivenStory(story, &call);
    if (story && disposeStory == 1) Dispose(&story);
    stories.push_back(call);
    gEvents.push_back("story " + std::to_string(kind) + " " + std::to_string(number));
    if (failAtCall != 0 && int32_t(stories.size()) == failAtCall) Throw(failCode, __LINE__, "TestEngine");
    return 0;
  }
  int32_t RunLength(const UniChar*, int32_t, int32_t) override {
    runLengthCalls++;
    return 0;
  }
  // Names as the engine does, then calls afterNaming when it is set.
  void MakeOutputName(TranslatorDescriptor* descriptor, UniName* name, const char* folder,
                      int16_t unique) override {
    CExportEngine::MakeOutputName(descriptor, name, folder, unique);
    if (afterNaming) afterNaming(name, folder);
  }
  int32_t EmitRun(const UniChar*, int32_t length, int32_t, const CRunTable<Form>&, const CRunTable<Rule>&,
                  const CRunTable<Page>&, CStory*, ParamBlock*, CStory*) override {
    emitRunCalls++;
    return length;
  }

  std::vector<StoryCall> stories;
  std::function<void(const UniName*, const char*)> afterNaming;
  int32_t failAtCall = 0;
  int16_t failCode = 0;
  int32_t runLengthCalls = 0;
  int32_t emitRunCalls = 0;
};

// A progress display that keeps every status line and answers Stop from the
// poll of that number on (from 1; 0 never).
class RecordingSink : public CProgressSink {
 public:
  void ShowStatus(const char* text) override {
    CProgressSink::ShowStatus(text);
    statusLines.push_back(text);
  }
  void SetProgress(int32_t done, int32_t total) override {
    CProgressSink::SetProgress(done, total);
    bars.push_back({done, total});
  }
  int16_t PumpOnce() override {
    polls++;
    if (stopAtPoll != 0 && polls >= stopAtPoll) RequestStop();
    return CProgressSink::PumpOnce();
  }

  std::vector<std::string> statusLines;
  std::vector<std::pair<int32_t, int32_t>> bars;
  int32_t polls = 0;
  int32_t stopAtPoll = 0;
};

// The recording exporter, which also notes every request as "request N" in
// gEvents, keeps what the block holds at the header request and calls
// gOnBegin with the block there.
class EventExporter : public CRecordingExporter {
 public:
  explicit EventExporter(TranslatorDescriptor* descriptor) : CRecordingExporter(descriptor) {}

  int16_t HandleCall(ParamBlock* block) override {
    gEvents.push_back("request " + std::to_string(block->request));
    return CRecordingExporter::HandleCall(block);
  }
  void BeginDocument() override {
    ParamBlock* block = paramBlock;
    gBegun = true;
    gHead = block->head;
    std::memcpy(gMark, block->mark, sizeof gMark);
    gFile = block->file;
    gProgress = block->progress;
    gPassOn = block->passOnValue;
    if (gOnBegin) gOnBegin(block);
    CRecordingExporter::BeginDocument();
  }

  // Before each test; Recording() holds the script of failures.
  static void Reset() {
    gEvents.clear();
    Recording().Reset();
    gBegun = false;
    gOnBegin = nullptr;
  }

  static inline bool gBegun = false;
  static inline Head gHead{};
  static inline PascalString gMark{};
  static inline FileRecord gFile{};
  static inline CProgressSink* gProgress = nullptr;
  static inline int16_t gPassOn = 0;
  static inline std::function<void(ParamBlock*)> gOnBegin;
};

inline CBaseTranslator* NewEventExporter(TranslatorDescriptor* descriptor) {
  return new EventExporter(descriptor);
}

// An exporter row like the RTF exporter's: "RTF", output 'RTF '/'MSWD' with
// the extension "rtf", through the intermediate document, the given stories.
inline TranslatorDescriptor gTestDescriptor;

inline TranslatorDescriptor* RtfLikeDescriptor(uint16_t storyMask = 0x00FF, uint8_t conversionMode = 1) {
  gTestDescriptor = TestDescriptor("RTF");
  gTestDescriptor.conversionMode = conversionMode;
  gTestDescriptor.fileMode1 = 1;
  gTestDescriptor.storyMask = storyMask;
  gTestDescriptor.kinds[0].type = MakeTypeCode('R', 'T', 'F', ' ');
  gTestDescriptor.kinds[0].creator = MakeTypeCode('M', 'S', 'W', 'D');
  std::strcpy(gTestDescriptor.kinds[0].extension, "rtf");
  return &gTestDescriptor;
}

// The registry of the tests: one row, the event exporter.
inline TranslatorEntry gTestRegistry[] = {
    {NewEventExporter, nullptr, &gTestDescriptor},
    {nullptr, nullptr, nullptr},
};

// What an intermediate document written as text holds, and its damage.
struct DocumentText {
  bool documentElement = true;
  bool theme = true;
  int32_t fontLength = 0;  // children written: fontChildren
  int32_t fontChildren = 0;
  std::map<int, int> sizes = {{4, 2}, {6, 1}};  // XSize count by kind
};

inline std::string IntermediateXml(const DocumentText& d) {
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root_Storage><SHEET_0>"
    << "<mainStory StoryType=\"0\" StoryMark=\"0\" StoryName=\"\"><TEXT>a</TEXT><FORM/><RULE/><PAGE/>"
       "</mainStory><XSize";
  for (const auto& [kind, count] : d.sizes) {
    char name[32];
    std::snprintf(name, sizeof name, " XSize_fIndx_%03d=\"%d\"", kind, count);
    x << name;
  }
  x << "/></SHEET_0>";
  if (d.documentElement) {
    x << "<Velmora><XInfo XInfo_fVers=\"4000\" XInfo_fFlag=\"0\"/><FONTS fontLength=\"" << d.fontLength
      << "\">";
    for (int i = 0; i < d.fontChildren; i++) {
      char name[64];
      std::snprintf(name, sizeof name, "<FONT%03d XFont_fontUniqueID=\"%d\"/>", i, i + 1);
      x << name;
    }
    x << "</FONTS><STYLES styleLength=\"0\"/><LISTS/><COLORS colorLength=\"0\"/>"
         "<AUTHORS authorLength=\"0\"/><BACKGROUND backLength=\"0\"/>";
    if (d.theme) x << "<THEME/>";
    x << "</Velmora>";
  }
  x << "</Root_Storage>\n";
  return x.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline const char kSourceBytes[] = "the source document";

// What one export is given.
struct Settings {
  int16_t quiet = 0;
  int16_t ask = 0;
  int16_t unique = 1;
  int16_t build = 1;
  int16_t deleteIntermediate = 0;
  int32_t target = 0;
  const char* destination = nullptr;  // relative to the home; null: beside the source
  int32_t stopAtPoll = 0;
};

// A source report.docx in src/, its intermediate document report.xml in
// tmp/, a log, a file list holding the source, and the engine.
struct FileExport {
  // intermediateText: the intermediate document; empty for IntermediateXml({}).
  explicit FileExport(const Settings& s, const std::string& intermediateText = "") : settings(s) {
    EventExporter::Reset();
    RtfLikeDescriptor();
    std::filesystem::create_directories(home.Join("src"));
    std::filesystem::create_directories(home.Join("tmp"));
    std::filesystem::create_directories(home.Join("Documents"));
    WriteFile(home.Join("src/report.docx"), kSourceBytes);
    WriteFile(home.Join("tmp/report.xml"), intermediateText.empty() ? IntermediateXml({}) : intermediateText);
    UniName name;
    CToUniName(&name, "report.docx");
    source.InitFromName(&name, home.Join("src/").c_str());
    CToUniName(&name, "report.xml");
    intermediate.InitFromName(&name, home.Join("tmp/").c_str());
    output = source;
    fileList = new CTypeArray();
    FileRecord entry = source;
    entry.exportResult = -1;
    intermediate.SetListId(uint32_t(fileList->AddRecord(&entry, 0)));
    log = new CFile("batch.log", home.Join("").c_str(), 0, 0, 1, 0, GENERIC_READ | GENERIC_WRITE, 0);
    log->Create(1);
    log->Open();
    registry = new CExporterTable(gTestRegistry);
    if (s.destination) destination = home.Join(s.destination);
    sink.stopAtPoll = s.stopAtPoll;
  }
  ~FileExport() {
    Dispose(&engine);
    Dispose(&registry);
    Dispose(&log);
    Dispose(&fileList);
  }

  // Runs the export: 0, or the code of the failure that reached the caller.
  int16_t Run() {
    engine =
        new TestEngine(&sink, registry, &intermediate, &output, &task, 0, 0, settings.target, settings.quiet,
                       settings.ask, settings.unique, settings.build, settings.deleteIntermediate, 0, 0,
                       settings.destination ? destination.c_str() : nullptr, log, fileList);
    engine->afterNaming = afterNaming;
    try {
      engine->Run();
    } catch (const CFail& fail) {
      code = fail;
      return fail.fCode;
    }
    return 0;
  }

  std::string OutputPath() { return output.FullPath(); }
  std::string Log() {
    log->Close();
    return ReadFile(home.Join("batch.log"));
  }
  int16_t ListedResult() { return fileList->GetRecord(1)->exportResult; }

  Settings settings;
  TempHome home;
  RecordingSink sink;
  CImportTask task{nullptr};
  FileRecord source{}, intermediate{}, output{};
  CTypeArray* fileList;
  CFile* log;
  CExporterTable* registry;
  TestEngine* engine = nullptr;
  std::string destination;
  std::function<void(const UniName*, const char*)> afterNaming;
  CFail code{0, 0, nullptr};
};

}  // namespace exporttest
