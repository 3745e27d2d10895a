// The batch driver: one batch from its list of sources to its summary, with
// the batch log, the destination and its questions, the task and the
// end-of-batch sound and alerts.
#include <cstdio>
#include <cstring>

#include "app/ODDEServer.h"
#include "app/OMainWindow.h"
#include "app/Orvex.h"
#include "engine/OEngine.h"
#include "foundation/OAlloc.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OShell.h"
#include "model/OCommon.h"
#include "translators/OTranslator.h"

static const char kUnit[] = "Orvex";

namespace {

constexpr size_t kPathRoom = 512;
constexpr size_t kSentenceRoom = 512;
constexpr size_t kSummaryRoom = 1024;

constexpr int16_t kOneStoppedId = 10144;
constexpr int16_t kManyStoppedId = 10145;
constexpr int16_t kOneConvertedId = 10147;
constexpr int16_t kManyConvertedId = 10148;
constexpr int16_t kOneBesideId = 10149;
constexpr int16_t kManyBesideId = 10150;
constexpr int16_t kOneMovedBesideId = 10151;
constexpr int16_t kAllMovedBesideId = 10152;
constexpr int16_t kOneOnDiskId = 10153;
constexpr int16_t kManyOnDiskId = 10154;
constexpr int16_t kOneInFolderId = 10155;
constexpr int16_t kManyInFolderId = 10156;
constexpr int16_t kDiskMissingId = 10157;
constexpr int16_t kFolderMissingId = 10158;
constexpr int16_t kOneMovedId = 10159;
constexpr int16_t kManyMovedId = 10160;
constexpr int16_t kSummaryCaptionId = 10163;
constexpr int16_t kStoppedCaptionId = 10164;
constexpr int16_t kFailedCaptionId = 10161;
constexpr int16_t kNoneConvertedId = 10137;
constexpr int16_t kConvertedFilesId = 10724;
constexpr int16_t kStoppedLogLine = 10063;
constexpr int16_t kOneFailedId = 10140;
constexpr int16_t kManyFailedId = 10141;
constexpr int16_t kOneFailedLoggedId = 10142;
constexpr int16_t kManyFailedLoggedId = 10146;

constexpr FileTypeCode kLogType = MakeTypeCode('T', 'E', 'X', 'T');
constexpr FileTypeCode kLogCreator = MakeTypeCode('t', 't', 'x', 't');

constexpr AlertStyle kSummaryStyle = (AlertStyle(kSummaryCaptionId) << 16) | kAlertTitleId | kAlertIconInfo;
constexpr AlertStyle kStoppedStyle = (AlertStyle(kStoppedCaptionId) << 16) | kAlertTitleId | kAlertIconInfo;
// A summary of a batch in which a file failed, whether or not others converted.
constexpr AlertStyle kFailedStyle = (AlertStyle(kFailedCaptionId) << 16) | kAlertTitleId | kAlertIconWarning;

// Gives the path its trailing separator; a path without room for it is cleared,
// since a cut path would name another folder.
void EndWithSeparator(char* path) {
  size_t n = std::strlen(path);
  if (n > 0 && path[n - 1] == kPathSeparator) return;
  if (n + 2 > kPathRoom) {
    path[0] = 0;
    return;
  }
  AddTrailingSeparator(path);
}

// The log folder (a path with its trailing separator), made with the
// folders above it when they are missing.
void MakeLogFolder(const char* folder) {
  UniName name;
  char parent[kPathRoom];
  if (SplitPath(folder, &name, parent, 1) != 0 || name.count == 0) return;
  CFile made(&name, parent, kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ | GENERIC_WRITE,
             GENERIC_READ | GENERIC_WRITE);
  made.CreateFolderWithParents();
}

// The batch log, made new and opened, or null with logging off. A log that
// cannot be made or opened is said on standard error, and the batch goes on
// without it. The log names every file of the batch: its user alone reads it.
CFile* OpenBatchLog() {
  char folder[kPathRoom];
  if (gPreferences.logMode == 1) {
    std::strcpy(folder, gLogFolder);
  } else if (gPreferences.logMode == 2) {
    MakeFullPath(&gPreferences.logFolder.name, gPreferences.logFolder.folder, folder);
    EndWithSeparator(folder);
  } else {
    return nullptr;
  }
  MakeLogFolder(folder);
  struct tm* now = FetchLocalTime();
  char name[64];
  FormatText(name, sizeof name, "%04d%02d%02d-%02d%02d%02d.log", now->tm_year + 1900, now->tm_mon + 1,
             now->tm_mday, now->tm_hour, now->tm_min, now->tm_sec);
  CFile* log = new CFile(name, folder, kLogType, kLogCreator, 1, 0, GENERIC_READ | GENERIC_WRITE,
                         GENERIC_READ | GENERIC_WRITE);
  const SECURITY_DESCRIPTOR ownerOnly{kOwnerOnlyPermissions};
  log->LimitAccess(&ownerOnly);
  // Each batch keeps its own log: a second batch within the same second
  // takes the next free name.
  const int32_t made = log->CreateUnique("-%d");
  const int32_t opened = made == 0 ? log->Open() : made;
  if (opened != 0) {
    std::fprintf(stderr,
                 "quillbarrow: the batch log cannot be made in %s (error %d): the batch is not logged\n",
                 folder, int(opened));
    std::fflush(stderr);
    if (made == 0) log->Delete();
    Dispose(&log);
  }
  return log;
}

// Where the outputs go, as the batch settles it.
struct Destination {
  char path[kPathRoom];  // with its trailing separator; empty beside each source
  UniName name;          // the folder's own name, as the user chose it
  UniName disk;          // the root of a whole disk that was chosen, else empty
  bool asked;            // a question for another folder was asked
};

// Asks for a folder with the title (null for the picker's own) and takes it
// as the destination; kSilentAbort when the user cancels.
void PickDestination(Destination* destination, const char* title) {
  UniName name;
  char folder[kPathRoom];
  ThrowIfError(ChooseFolder(&name, folder, title), __LINE__, kUnit);
  CopyNameFromText(&name, folder, &destination->disk);
  destination->name = name;
  MakeFullPath(&name, folder, destination->path);
  EndWithSeparator(destination->path);
}

void SettleDestination(Destination* destination) {
  std::memset(destination, 0, sizeof *destination);
  switch (gPreferences.saveMode) {
    case 1:
      MakeFullPath(&gPreferences.saveFolder.name, gPreferences.saveFolder.folder, destination->path);
      destination->name = gPreferences.saveFolder.name;
      destination->disk = gPreferences.saveDisk;
      EndWithSeparator(destination->path);
      break;
    case 2:
      PickDestination(destination, nullptr);
      break;
    default:
      return;
  }
  while (IsFolderWritable(destination->path) != 1) {
    UniName name;
    char parent[kPathRoom];
    SplitPath(destination->path, &name, parent, 1);
    char prompt[256];
    char text[256];
    if (destination->disk.count > 0)
      FormatResource(prompt, sizeof prompt, kDiskMissingId, UniNameToC(&destination->disk, text));
    else
      FormatResource(prompt, sizeof prompt, kFolderMissingId, UniNameToC(&name, text));
    PickDestination(destination, prompt);
    destination->asked = true;
  }
  if (destination->asked) gPreferences.saveMode = 2;
}

void FillTaskParams(TaskParams* params, CTypeArray* inputs, CTypeArray* outputs, CFile* log,
                    Destination* destination) {
  std::memset(params, 0, sizeof *params);
  params->importers = gImporters;
  params->exporters = gExporters;
  params->inputs = inputs;
  params->outputs = outputs;
  params->logFile = log;
  params->uniqueNames = 1;
  params->buildOutputName = 1;
  params->paper = 2;
  params->destinationFolder = destination->path[0] ? destination->path : nullptr;
  params->importerIndex = -1;
  params->targetIndex = gPreferences.target;
}

// Each text reaches the alert as data, never as a format. A batch in which
// a file failed says so in the caption, stopped or not.
void ShowSummaryText(const char* text, bool stopped, bool failed = false) {
  AlertText(nullptr, "%s", failed ? kFailedStyle : stopped ? kStoppedStyle : kSummaryStyle, text);
}

void ShowMovedFiles(int32_t moved, bool stopped) {
  char fallback[256];
  LoadResourceText(fallback, kConvertedFilesId);
  char text[kSummaryRoom];
  if (moved == 1)
    FormatResource(text, sizeof text, kOneMovedId, fallback);
  else
    FormatResource(text, sizeof text, kManyMovedId, int(moved), fallback);
  ShowSummaryText(text, stopped);
}

// The sentence on where the outputs went into sentence; true when the
// moved-files alert is to follow the summary.
bool LocationSentence(char* sentence, int32_t count, int32_t moved, const Destination* destination) {
  char fallback[256];
  LoadResourceText(fallback, kConvertedFilesId);
  char name[256];
  bool one = count == 1;
  switch (gPreferences.saveMode) {
    case 1:
    case 2: {
      // A whole disk is named by its root; a folder by its own name.
      const UniName* disk = gPreferences.saveMode == 1 ? &gPreferences.saveDisk : &destination->disk;
      const UniName* folder = gPreferences.saveMode == 1 ? &gPreferences.saveFolder.name : &destination->name;
      if (disk->count > 0)
        FormatResource(sentence, kSentenceRoom, one ? kOneOnDiskId : kManyOnDiskId, UniNameToC(disk, name));
      else
        FormatResource(sentence, kSentenceRoom, one ? kOneInFolderId : kManyInFolderId,
                       UniNameToC(folder, name));
      return false;
    }
    default:
      if (one) {
        if (moved == 1)
          FormatResource(sentence, kSentenceRoom, kOneMovedBesideId, fallback);
        else
          LoadResourceText(sentence, kOneBesideId);
        return false;
      }
      if (moved == count) {
        FormatResource(sentence, kSentenceRoom, kAllMovedBesideId, fallback);
        return false;
      }
      LoadResourceText(sentence, kManyBesideId);
      return moved >= 1;
  }
}

// The sentence on the sources that could not be converted, naming the log
// when there is one, after text (kSummaryRoom bytes); nothing when none failed.
void AppendFailures(char* text, int32_t failed, const char* logPath) {
  if (failed <= 0) return;
  char sentence[kSentenceRoom];
  bool logged = logPath && logPath[0];
  if (failed == 1 && logged)
    FormatResource(sentence, sizeof sentence, kOneFailedLoggedId, logPath);
  else if (failed == 1)
    LoadResourceText(sentence, kOneFailedId);
  else if (logged)
    FormatResource(sentence, sizeof sentence, kManyFailedLoggedId, int(failed), logPath);
  else
    FormatResource(sentence, sizeof sentence, kManyFailedId, int(failed));
  size_t n = std::strlen(text);
  FormatText(text + n, kSummaryRoom - n, "\n\n%s", sentence);
}

// A stopped batch's summary says so, under its own caption; one with failures
// says how many.
void ShowSummary(int32_t count, int32_t moved, const Destination* destination, bool stopped, int32_t failed,
                 const char* logPath) {
  char sentence[kSentenceRoom];
  bool movedAlert = LocationSentence(sentence, count, moved, destination);
  TranslatorDescriptor* descriptor = gExporters ? gExporters->GetDescriptor(gPreferences.target) : nullptr;
  const char* exporter = descriptor ? descriptor->name : "";
  char text[kSummaryRoom];
  if (count == 1)
    FormatResource(text, sizeof text, stopped ? kOneStoppedId : kOneConvertedId, exporter, sentence);
  else
    FormatResource(text, sizeof text, stopped ? kManyStoppedId : kManyConvertedId, int(count), exporter,
                   sentence);
  AppendFailures(text, failed, logPath);
  ShowSummaryText(text, stopped, failed > 0);
  if (movedAlert) ShowMovedFiles(moved, stopped);
}

// A batch of several sources that wrote nothing says how many could not be
// converted (a single file's failure has had its own message).
void ShowNothingConverted(int32_t failed, const char* logPath) {
  char text[kSummaryRoom];
  LoadResourceText(text, kNoneConvertedId);
  AppendFailures(text, failed, logPath);
  AlertText(nullptr, "%s", kFailedStyle, text);
}

}  // namespace

int16_t gBatchRunning = 0;
int32_t gFailedFiles = 0;
CProgressSink* gBatchProgress = nullptr;
bool gStopRequested = false;

namespace {

// Holds gBatchRunning at 1 for the life of one batch, on every way out.
class CBatchRunningGuard {
 public:
  CBatchRunningGuard() { gBatchRunning = 1; }
  ~CBatchRunningGuard() { gBatchRunning = 0; }
  CBatchRunningGuard(const CBatchRunningGuard&) = delete;
  CBatchRunningGuard& operator=(const CBatchRunningGuard&) = delete;
};

constexpr int16_t kPickFileOrFolderId = 10168;

// SIGINT, SIGTERM and SIGHUP stop the batch as Stop does, for as long as it runs.
class CStopSignalGuard {
 public:
  CStopSignalGuard() { CatchStopSignals(); }
  ~CStopSignalGuard() { ReleaseStopSignals(); }
  CStopSignalGuard(const CStopSignalGuard&) = delete;
  CStopSignalGuard& operator=(const CStopSignalGuard&) = delete;
};

// After a batch that a stop signal ended: its log line, and the batch's end.
void StopIfSignalled(CFile* log) {
  if (StopSignal() == 0) return;
  if (log) log->PrintLineRes(kStoppedLogLine, StopSignalName());
  Throw(kSilentAbort, __LINE__, kUnit);
}

void RunBatch(CTypeArray* inputs, CTypeArray* outputs) {
  CBatchRunningGuard running;
  CStopSignalGuard signals;
  CFile* log = nullptr;
  try {
    Destination destination;
    SettleDestination(&destination);
    // Made once the outputs have a folder: a batch that a cancel or a stop
    // signal ends at the picker converts nothing and leaves no log.
    log = OpenBatchLog();
    if (destination.asked && gMainWindow) gMainWindow->UpdateDescription();
    SetExportOptions();
    TaskParams params;
    FillTaskParams(&params, inputs, outputs, log, &destination);
    gStopRequested = false;
    int16_t status = RunImportTask(&params, 1);
    gFailedFiles += params.failedFiles;
    // A stop signal ends the batch with its log line and no summary.
    StopIfSignalled(log);
    // A batch ended by Stop reports what it wrote; any other end is quiet.
    bool stopped = status == kSilentAbort && gStopRequested;
    if (!stopped) ThrowIfError(status, __LINE__, kUnit);
    int32_t count = outputs ? outputs->GetCount() : 0;
    char logPath[kPathRoom] = {0};
    if (log && std::strlen(log->FullPath()) < sizeof logPath) std::strcpy(logPath, log->FullPath());
    if (count >= 1) {
      if ((gPreferences.notifyFlags & 0x01) && !stopped)
        PlaySoundFile(&gPreferences.sound.name, gPreferences.sound.folder);
      if (gPreferences.notifyFlags & 0x02)
        ShowSummary(count, params.movedFiles, &destination, stopped, params.failedFiles, logPath);
      else if (params.movedFiles >= 1)
        ShowMovedFiles(params.movedFiles, stopped);
    } else if (params.failedFiles >= 1 && params.quiet == 1 && !stopped &&
               (gPreferences.notifyFlags & 0x02)) {
      ShowNothingConverted(params.failedFiles, logPath);
    }
    // The task has entered the batch's sources.
    if (gMainWindow) gMainWindow->RefreshRecentList();
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  Dispose(&log);
}

}  // namespace

int ConvertFiles(CTypeArray* inputs, CTypeArray* outputs) {
  // The batch runs inside a window's handler and its loop serves every window:
  // a batch asked for meanwhile converts nothing.
  if (gBatchRunning) return 0;
  RunBatch(inputs, outputs);
  // A stop signal ends the program once the batch has cleaned up.
  if (StopSignal() != 0) {
    gQuitAfterBatch = 1;
    return 0;
  }
  // The "open" requests that came while it ran.
  ConvertWaitingRequests();
  return 0;
}

void ConvertFile(const FileRecord* record) {
  CTypeArray* sources = nullptr;
  CTypeArray* outputs = nullptr;
  ScopeExit release([&] {
    Dispose(&sources);
    Dispose(&outputs);
  });
  try {
    if (record) {
      FileRecord copy = *record;
      CFile file(&copy.name, copy.folder, 0, 0, 1, 0, 0, 0);
      if (file.Exists() != 1) {
        // An entry of the Recent Files list whose file is gone leaves the list.
        if (gMainWindow) {
          gMainWindow->RemoveRecent(&copy);
          gMainWindow->RefreshRecentList();
        }
        return;
      }
    }
    sources = new CTypeArray();
    outputs = new CTypeArray();
    FileRecord chosen;
    if (record) {
      chosen = *record;
    } else {
      UniName name;
      char folder[kPathRoom];
      char title[256];
      ThrowIfError(ChooseFileOrFolder(&name, folder, LoadResourceText(title, kPickFileOrFolderId), 0),
                   __LINE__, kUnit);
      chosen.InitFromName(&name, folder);
    }
    sources->AddRecord(&chosen, 1);
    ConvertFiles(sources, outputs);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
}
