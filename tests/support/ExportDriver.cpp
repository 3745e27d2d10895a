// The export driver of the tests: the engine's requests played on one test
// exporter, story by story and run by run, into a file of its own folder.
#include "tests/support/ExportDriver.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/OEngine.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OStrings.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OrvexTask.h"
#include "tests/support/TranslatorTables.h"

using enum ExportRequest;

// Plays a test's stories on one exporter through a single shared ParamBlock, recording each
// request sent with its reply. The constructor makes a scratch folder, points the global
// gTempFolder into it and sets up the block. Run, called after the stories are added, opens the
// exporter and hands the stories to SendStory, which fills the block and sends begin, runs and end
// through Send. A status other than 0 travels back up and ends the play, and the destructor
// restores the global and removes the folder.
ExportRun::ExportRun(std::u16string runText) : text(std::move(runText)) {
  InitForm(&form);
  InitRule(&rule);
  InitPage(&page, 2);
}

ExportDriver::ExportDriver(int32_t target)
    : fTarget(target),
      fTranslator(nullptr),
      fTask(nullptr),
      fBlock(nullptr),
      fDescriptor(nullptr),
      fOpen(false) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qb-export-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make the driver's folder");
  fFolder = pattern + "/";
  fTempFolder = fFolder + "temp/";
  std::filesystem::create_directory(fTempFolder);
  // A global, so drivers that live at the same time must end in the reverse order of their making
  // to bring back the first value.
  fSavedTempFolder = gTempFolder;
  std::snprintf(gTempFolder, sizeof gTempFolder, "%s", fTempFolder.c_str());

  fTranslator = new CExporterTable(kTestExporters);
  fTask = new CBaseTask(nullptr);
  fBlock = new ParamBlock();
  InitParamBlock(fTask, fBlock);
}

ExportDriver::~ExportDriver() {
  // Run closes the exporter before it returns, so it is still open here only when an exception,
  // say from a test's callback, left the play early.
  if (fOpen) fTranslator->Close();
  FreeParamBlock(fBlock);
  delete fBlock;
  Dispose(&fTask);
  Dispose(&fTranslator);
  std::snprintf(gTempFolder, sizeof gTempFolder, "%s", fSavedTempFolder.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(fFolder, ignored);
}

void ExportDriver::AddMainText(const std::vector<std::u16string>& runs) {
  ExportStory story;
  story.kind = int16_t(kBeginMainStory);
  for (const std::u16string& text : runs) story.runs.emplace_back(text);
  AddStory(story);
}

CBaseTranslator* ExportDriver::Instance() {
  if (!fOpen) return nullptr;
  TranslatorEntry* entry = nullptr;
  fTranslator->GetEntry(fTarget, &entry);
  return entry ? entry->instance : nullptr;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ExportDriver::Output() const { return ReadFileBytes(fOutputPath); }

CFile* ExportDriver::NewOutputFile(const std::string& extension) {
  fOutputPath = fFolder + "out." + extension;
  std::ofstream(fOutputPath, std::ios::binary).close();
  const uint32_t access = GENERIC_READ | GENERIC_WRITE;
  auto* file = new CFile(fOutputPath.c_str(), kAnyFileType, kAnyFileType, 1, 0, access, access);
  if (file->Open() != 0) {
    Dispose(&file);
    throw std::runtime_error("cannot open the output file");
  }
  return file;
}

// The reply of the request; *status its status. Stop gives kSilentAbort.
int16_t ExportDriver::Send(ExportRequest code, int16_t* status) {
  // A stopped request is neither sent nor recorded, and the block's request word keeps its old
  // value; callers test the status before they trust the reply.
  if (stopBefore && stopBefore(code)) {
    *status = kSilentAbort;
    return int16_t(code);
  }
  *status = fTranslator->SendRequest(code, fBlock);
  fRequests.emplace_back(code, fBlock->request);
  if (afterRequest) afterRequest(code, *status);
  return fBlock->request;
}

int16_t ExportDriver::SendStory(const ExportStory& story) {
  int16_t status = 0;
  fBlock->storyKind = story.kind;
  fBlock->storyType = story.storyType;
  fBlock->storyMark = story.storyMark;
  std::snprintf(fBlock->storyName, sizeof fBlock->storyName, "%s", story.storyName.c_str());
  fBlock->tableRowCount = story.tableRowCount;
  fBlock->storyRepeats = story.repeats;
  int16_t reply = Send(StoryRequestsOf(story.kind).begin, &status);
  // An exporter that takes the repeat whole sets storyRepeats to 0 in its reply: with repeats 2
  // and 0 left, no run goes out but the end request still does. The next line clears the field for
  // the requests that follow.
  const bool whole = story.repeats > 0 && fBlock->storyRepeats == 0;
  fBlock->storyRepeats = 0;
  // A reply other than kRequestDone declines the story: no runs and no end request, and status 0
  // lets the play go on with the next one.
  if (status != 0 || reply != kRequestDone) return status;
  InitForm(&fBlock->form);
  InitRule(&fBlock->rule);
  InitPage(&fBlock->page, 2);
  for (const ExportRun& run : story.runs) {
    if (whole) break;
    if (run.text.empty()) continue;  // the engine sends no empty run
    // A longer text is cut to what the block can hold, not split into more runs.
    size_t length = run.text.size() < size_t(kRunTextUnits) ? run.text.size() : size_t(kRunTextUnits);
    std::memcpy(fBlock->text, run.text.data(), length * sizeof(UniChar));
    fBlock->textLength = int32_t(length);
    fBlock->textEncoding = kUTF16Encoding;
    CopyForm(&fBlock->form, &run.form);
    CopyRule(&fBlock->rule, &run.rule);
    CopyPage(&fBlock->page, &run.page);
    // An exporter that does not take UTF-16 gets the run in its language's code page.
    if (!fDescriptor->takesUnicode) convertRun ? convertRun(fBlock) : EncodeRunText(fBlock);
    fBlock->keptFormats = run.keptFormats;
    Send(kNextRun, &status);
    fBlock->keptFormats = 0;
    // The block only borrowed the run's picture.
    fBlock->form.picData = nullptr;
    if (status != 0) return status;
  }
  Send(StoryRequestsOf(story.kind).end, &status);
  return status;
}

int16_t ExportDriver::Run() {
  TranslatorDescriptor* descriptor = fTranslator->GetDescriptor(fTarget);
  if (!descriptor) return kNoTranslatorOpen;
  fDescriptor = descriptor;
  // The engine creates the output empty and names it after its first kind.
  fOutputPath = fFolder + "out." + descriptor->kinds[0].extension;
  std::ofstream(fOutputPath, std::ios::binary).close();
  UniName name;
  CToUniName(&name, ("out." + std::string(descriptor->kinds[0].extension)).c_str());
  fBlock->file.InitFromName(&name, fFolder.c_str());

  int32_t index = fTarget;
  TranslatorDescriptor* opened = nullptr;
  int16_t status = fTranslator->Open(&index, &opened, nullptr, nullptr);
  if (status != 0) return status;
  // From here on every return must go through finish, or the exporter stays open until the
  // destructor.
  fOpen = true;

  auto finish = [&](int16_t result) {
    fTranslator->Close();
    fOpen = false;
    return result;
  };
  Send(kBeginDocument, &status);
  if (status != 0) return finish(status);
  for (int16_t kind = int16_t(kBeginHeaderStory); kind <= int16_t(kBeginGraphicStory); kind++) {
    // Bit kind - 1 enables a kind: kind 3 is tested with 1 << 2 = 4. The main story is not subject
    // to the mask.
    if (!(descriptor->storyMask & (1u << (kind - 1)))) continue;
    // As the engine numbers the stored stories of a kind.
    int32_t number = 0;
    for (const ExportStory& story : fStories) {
      if (story.kind != kind) continue;
      // A number of the test's own does not stop the count: stories with -1, 7 and -1 go out as 0,
      // 7 and 2.
      fBlock->storyNumber = story.storyNumber >= 0 ? story.storyNumber : number;
      number++;
      status = SendStory(story);
      if (status != 0) return finish(status);
    }
  }
  // Main stories carry no stored number, and the last one used above must not linger.
  fBlock->storyNumber = -1;
  for (const ExportStory& story : fStories) {
    if (story.kind != int16_t(kBeginMainStory)) continue;
    status = SendStory(story);
    if (status != 0) return finish(status);
  }
  Send(kEndDocument, &status);
  return finish(status);
}
