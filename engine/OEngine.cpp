// The conversion task and the batch it runs: collecting the files, converting
// them one by one and reporting the failures.
#include "engine/OEngine.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "engine/OEngineExp.h"
#include "engine/OEngineImp.h"
#include "engine/OTranslatorRegistry.h"
#include "foundation/OAlloc.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OShell.h"
#include "foundation/OUnicode.h"
#include "foundation/OXml.h"
#include "foundation/OrvexFolders.h"
#include "model/OPicture.h"
#include "model/OProgress.h"
#include "model/OStorage.h"
#include "model/OTheme.h"
#include "platform/kernel.h"
#include "translators/OTranslator.h"

static const char kUnit[] = "OEngine";

// --- The batch.

namespace {

constexpr size_t kPathRoom = 512;
constexpr int16_t kPathTooLong = int16_t(ERROR_FILENAME_EXCED_RANGE);
constexpr int16_t kStartLogLine = 10051;
constexpr int16_t kFailedLogLine = 10061;
constexpr int16_t kNoConvertorLogLine = 10062;
constexpr int16_t kPathTooLongLogLine = 10065;
constexpr int16_t kUnreadableFolderLogLine = 10066;
constexpr int16_t kTooManyOpenLogLine = 10067;
constexpr int16_t kFolderFailedLogLine = 10068;
constexpr int16_t kTempFolderGoneLogLine = 10070;
constexpr int16_t kTempFolderGoneReason = 10191;
constexpr int16_t kNoFilesMessage = 10103;
constexpr int16_t kReasonMessage = 10105;
constexpr int16_t kUnknownFormatMessage = 10107;
constexpr int16_t kInaccessibleMessage = 10109;
constexpr int16_t kNotFoundMessage = 10173;
constexpr int16_t kFailedMessage = 10111;
constexpr int16_t kPathTooLongMessage = 10112;
constexpr int16_t kTooManyOpenMessage = 10118;
constexpr int16_t kUnreadableFolderMessage = 10119;
constexpr int16_t kFolderPathTooLongMessage = 10134;
constexpr int16_t kFolderFailedMessage = 10135;
constexpr int16_t kInvalidName = int16_t(ERROR_INVALID_NAME);
constexpr int16_t kTooManyOpen = int16_t(ERROR_TOO_MANY_OPEN_FILES);
// The temporary folder went during a conversion and could not be made again.
constexpr int16_t kTempFolderGone = 32004;
constexpr int16_t kUnrecognisedStatus = 10116;
constexpr int16_t kOpenManyQuestion = 10138;
constexpr int16_t kPreparingHeading = 10201;
constexpr int16_t kRemainingHeading = 10202;
// Above this many files the batch asks before it opens them all.
constexpr int32_t kOpenManyFiles = 12;

constexpr int16_t kBetaDocxReason = 10123;

// Reasons by extension; the empty row ends the table.
constexpr struct {
  const char* extension;
  int16_t reasonId;
  int16_t kindId;  // 0: the reason names no kind
} kFileTypeReasons[] = {
    {"doc", 10122, 0},
    {"docx", kBetaDocxReason, 0},
    {"dmg", 10121, 10124},
    {"exe", 10121, 10125},
    {"pdf", 10121, 10126},
    {"ppt", 10121, 10127},
    {"pptx", 10121, 10128},
    {"sit", 10121, 10129},
    {"xls", 10121, 10130},
    {"xlsx", 10121, 10131},
    {"wpd", 10121, 10132},
    {"zip", 10121, 10133},
    {"", 0, 0},
};

// A .docx that a password protects is no package but a compound file, which
// holds the encrypted package; so is a Word 97-2003 document named .docx.
// Both begin with this signature, and their directories tell them apart.
constexpr int16_t kEncryptedReason = 10174;
constexpr int16_t kOldWordReason = 10122;
constexpr uint8_t kCompoundFileSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

char gReasonBuffer[256];

// The record's full path into path (512 bytes), empty for a record in no
// folder.
const char* PathOfRecord(const FileRecord* record, char* path) {
  path[0] = 0;
  return record->folder[0] ? MakeFullPath(&record->name, record->folder, path) : path;
}

enum class CompoundKind { kNone, kEncrypted, kOldWord, kDamaged };

// A compound file read through its header, allocation table and directory,
// each sector read where it stands. Every sector number is checked against
// the file, and every chain is bounded, so that a damaged file ends the walk.
class CompoundFile {
 public:
  explicit CompoundFile(HANDLE file) : fFile(file) {}

  // What the directory names: the streams of an encrypted package, or a
  // Word 97-2003 document; kNone when the file does not begin as a compound
  // file does, kDamaged when its header or directory cannot be read.
  CompoundKind Kind() {
    uint8_t header[512];
    if (!ReadAt(0, header, sizeof header)) return CompoundKind::kNone;
    if (std::memcmp(header, kCompoundFileSignature, sizeof kCompoundFileSignature) != 0)
      return CompoundKind::kNone;
    const uint16_t shift = Le16(header + 30);
    if (shift != 9 && shift != 12) return CompoundKind::kDamaged;
    fSectorSize = uint32_t(1) << shift;
    DWORD high = 0;
    const DWORD low = GetFileSize(fFile, &high);
    fFileSize = (uint64_t(high) << 32) | low;
    for (int i = 0; i < kHeaderFatEntries; i++) fHeaderFat[i] = Le32(header + 76 + 4 * i);
    fFirstDifat = Le32(header + 68);
    bool encryptionInfo = false, encryptedPackage = false, wordDocument = false;
    uint32_t sector = Le32(header + 48);
    for (int32_t walked = 0; sector != kEndOfChain; walked++) {
      if (walked >= kMaxDirectorySectors) return CompoundKind::kDamaged;
      std::vector<uint8_t> entries(fSectorSize);
      if (!ReadSector(sector, entries.data())) return CompoundKind::kDamaged;
      for (uint32_t at = 0; at + 128 <= fSectorSize; at += 128) {
        const uint8_t* entry = entries.data() + at;
        const uint8_t type = entry[66];
        if (type != 1 && type != 2) continue;
        encryptionInfo = encryptionInfo || NameIs(entry, "EncryptionInfo");
        encryptedPackage = encryptedPackage || NameIs(entry, "EncryptedPackage");
        wordDocument = wordDocument || (type == 2 && NameIs(entry, "WordDocument"));
      }
      if (!NextSector(sector, &sector)) return CompoundKind::kDamaged;
    }
    if (encryptionInfo && encryptedPackage) return CompoundKind::kEncrypted;
    if (wordDocument) return CompoundKind::kOldWord;
    return CompoundKind::kDamaged;
  }

 private:
  static constexpr int kHeaderFatEntries = 109;
  static constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
  static constexpr uint32_t kLastSector = 0xFFFFFFFA;  // numbers from here on are marks
  static constexpr int32_t kMaxDirectorySectors = 1 << 16;
  static constexpr int32_t kMaxDifatSectors = 1 << 16;

  static uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
  static uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }

  // Whether the entry's name is the ASCII name, case ignored as the format does.
  static bool NameIs(const uint8_t* entry, const char* name) {
    const size_t length = std::strlen(name);
    if (Le16(entry + 64) != 2 * (length + 1)) return false;
    for (size_t i = 0; i < length; i++) {
      const uint16_t unit = Le16(entry + 2 * i);
      if (unit > 0x7F || std::tolower(unit) != std::tolower(static_cast<unsigned char>(name[i])))
        return false;
    }
    return true;
  }

  bool ReadAt(uint64_t offset, void* into, uint32_t count) {
    if (offset > fFileSize && fFileSize != 0) return false;
    LONG high = LONG(offset >> 32);
    SetLastError(ERROR_SUCCESS);
    if (SetFilePointer(fFile, LONG(uint32_t(offset)), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS)
      return false;
    DWORD done = 0;
    return ReadFile(fFile, into, count, &done, nullptr) && done == count;
  }

  bool ReadSector(uint32_t sector, void* into) {
    if (sector >= kLastSector) return false;
    const uint64_t offset = (uint64_t(sector) + 1) * fSectorSize;
    if (offset + fSectorSize > fFileSize) return false;
    return ReadAt(offset, into, fSectorSize);
  }

  // The sector of the allocation table that holds the entry of the
  // index-th block of entries.
  bool FatSector(uint32_t index, uint32_t* sector) {
    if (index < kHeaderFatEntries) {
      *sector = fHeaderFat[index];
      return *sector < kLastSector;
    }
    index -= kHeaderFatEntries;
    const uint32_t perDifat = fSectorSize / 4 - 1;
    uint32_t difat = fFirstDifat;
    for (int32_t walked = 0; index >= perDifat; walked++) {
      if (walked >= kMaxDifatSectors) return false;
      uint8_t next[4];
      if (difat >= kLastSector || !ReadAtSector(difat, perDifat * 4, next, 4)) return false;
      difat = Le32(next);
      index -= perDifat;
    }
    uint8_t entry[4];
    if (difat >= kLastSector || !ReadAtSector(difat, index * 4, entry, 4)) return false;
    *sector = Le32(entry);
    return *sector < kLastSector;
  }

  bool ReadAtSector(uint32_t sector, uint32_t at, void* into, uint32_t count) {
    const uint64_t offset = (uint64_t(sector) + 1) * fSectorSize + at;
    if (offset + count > fFileSize) return false;
    return ReadAt(offset, into, count);
  }

  // The sector after this one in its chain.
  bool NextSector(uint32_t sector, uint32_t* next) {
    const uint32_t perSector = fSectorSize / 4;
    uint32_t fat = 0;
    if (!FatSector(sector / perSector, &fat)) return false;
    uint8_t entry[4];
    if (!ReadAtSector(fat, (sector % perSector) * 4, entry, 4)) return false;
    *next = Le32(entry);
    return *next == kEndOfChain || *next < kLastSector;
  }

  HANDLE fFile;
  uint32_t fSectorSize = 512;
  uint64_t fFileSize = 0;
  uint32_t fHeaderFat[kHeaderFatEntries] = {};
  uint32_t fFirstDifat = kEndOfChain;
};

// What the record's file is as a compound file.
CompoundKind CompoundFileKind(const FileRecord* record) {
  char room[kPathRoom];
  const char* path = PathOfRecord(record, room);
  if (!path[0]) return CompoundKind::kNone;
  // The layer opens regular files only, and never waits on the open.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return CompoundKind::kNone;
  ScopeExit close([&] { CloseHandle(file); });
  return CompoundFile(file).Kind();
}

// True when nothing is found under the record's path, not even a dangling
// link: the file was never there or has gone.
bool RecordNamesNothing(const FileRecord* record) {
  char room[kPathRoom];
  const char* path = PathOfRecord(record, room);
  if (!path[0] || GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A folder's identity: the volume and the index of the file system.
struct FolderId {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
};

bool GetFolderId(const char* path, FolderId* id) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  BOOL got = GetFileInformationByHandle(h, &information);
  CloseHandle(h);
  if (!got) return false;
  *id = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
  return true;
}

// True for an item marked as too long, or whose full path does not fit a
// path (a folder's with room for the separator and an entry's first byte).
bool PathTooLong(FileRecord* item) {
  if (item->importResult == kPathTooLong) return true;
  char name[256];
  UniNameToC(&item->name, name);
  size_t n = std::strlen(item->folder) + std::strlen(name);
  return n + 1 > kPathRoom || (item->Kind() == kFolderKind && n + 3 > kPathRoom);
}

// True when a's name comes before b's as a folder lists names (ASCII case
// ignored, then by bytes); between equal names the folders decide so.
bool ComesFirst(const FileRecord* a, const FileRecord* b) {
  char nameA[256], nameB[256];
  UniNameToC(&a->name, nameA);
  UniNameToC(&b->name, nameB);
  const char* pairs[2][2] = {{nameA, nameB}, {a->folder, b->folder}};
  for (const auto& pair : pairs) {
    int16_t order = CompareText(pair[0], pair[1], 0);
    if (order == 0) order = CompareText(pair[0], pair[1], 1);
    if (order != 0) return order < 0;
  }
  return false;
}

// Puts the list's records in the reverse order, so that the first is taken
// from the end without the others being moved.
void ReverseRecords(CTypeArray* list) {
  for (int32_t i = 1, j = list->GetCount(); i < j; i++, j--) {
    void* a;
    void* b;
    list->GetAt(i, &a, 1);
    list->GetAt(j, &b, 1);
    list->SetAt(i, &b, 1);
    list->SetAt(j, &a, 1);
  }
}

}  // namespace

void RethrowAsFailure(int32_t line, const char* unit) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, line, unit);
  }
}

CImportTask::CImportTask(const TaskParams* given) : CBaseTask(given) {}

CImportTask::~CImportTask() = default;

int16_t RunImportTask(TaskParams* params, int16_t showProgress) {
  int16_t status = 0;
  CImportTask* task = nullptr;
  try {
    task = new CImportTask(params);
    task->Run(showProgress);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    status = fail.fCode;
  } catch (const std::bad_alloc&) {
    status = kNoMemory;
  }
  if (task && params) CopyTaskParams(params, &task->params);
  Dispose(&task);
  return status;
}

void CImportTask::Run(int16_t showProgress) {
  int16_t ended = 0;
  CTypeArray* collected = nullptr;
  CTypeArray* written = nullptr;
  ScopeExit release([&] {
    Dispose(&collected);
    Dispose(&written);
    EngineShell()->SetBatchProgress(nullptr);
    Dispose(&progress);
  });
  try {
    if (params.logFile) {
      time_t now = time(nullptr);
      params.logFile->PrintLineRes(kStartLogLine, ctime(&now));
    }
    if (showProgress == 1) {
      progress = EngineShell()->MakeProgressWindow();
      ThrowIfNull(progress, __LINE__, kUnit);
      EngineShell()->SetBatchProgress(progress);
      progress->SetHeading(kPreparingHeading);
    }
    collected = new CTypeArray();
    written = new CTypeArray();

    ThrowIfNullInvalid(params.inputs, __LINE__, kUnit);
    int32_t n = params.inputs->GetCount();
    for (int32_t i = 1; i <= n; i++) {
      FileRecord copy = *params.inputs->GetRecord(i);
      Collect(progress, collected, &copy, int16_t(params.importerIndex), params.fileList);
    }
    // The sources enter the main window's Recent Files list before any is
    // converted; a batch without a main window enters nothing.
    EngineShell()->AddToRecentFiles(collected);
    ConvertAll(progress, collected, written);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    ended = fail.fCode;
  } catch (const std::bad_alloc&) {
    ended = kNoMemory;
  }

  try {
    // The written records move to the outputs, none copied: the list may
    // hold a record for each of many thousand files.
    const int32_t count = written ? written->GetCount() : 0;
    if (params.outputs && count > 0) {
      params.outputs->InsertAt(params.outputs->GetCount() + 1, written->GetItemPtr(1), count);
      written->RemoveAt(1, count);
    }
  } catch (...) {
    RethrowAsFailure(__LINE__, kUnit);
  }
  // The batch answers with the code that ended it, once its written files
  // are reported.
  if (ended != 0) Throw(ended, __LINE__, kUnit);
}

void CImportTask::Collect(CProgressSink* progress, CTypeArray* collected, FileRecord* item,
                          int16_t importerIndex, CTypeArray* fileList) {
  CollectWithin(progress, collected, item, importerIndex, fileList, false);
}

void CImportTask::CollectWithin(CProgressSink* progress, CTypeArray* collected, FileRecord* item,
                                int16_t importerIndex, CTypeArray* fileList, bool withinFolder) {
  if (progress && progress->PumpOnce() == 1) Throw(kSilentAbort, __LINE__, kUnit);
  // A walk passes over hidden entries (a name with a dot first is hidden, also
  // when the item is gone by now: the temporary outputs of other programs come
  // and go so); what the batch was given by name is taken.
  if (withinFolder && (item->hidden == 1 || (item->name.count > 0 && item->name.units[0] == UniChar('.'))))
    return;
  // Nothing can be read under a name the code page cannot take, nor under a
  // path too long: the item goes to the batch, which reports it.
  const bool tooLong = PathTooLong(item);
  if (tooLong) item->importResult = kPathTooLong;
  if (tooLong || !IsNameInCodePage(&item->name) || item->importResult == kInvalidName) {
    collected->AddRecord(item, 0);
    if (progress) progress->IncrementCount();
    return;
  }

  uint32_t kind = item->Kind();
  if (kind == kFileKind) {
    // However a file is named, it is converted once, under the name that
    // comes first in name order, whichever the batch reached first.
    FileIdentity identity;
    const bool identified = IdentifyFile(item->FullPath(), &identity);
    const std::pair<uint32_t, uint64_t> key(identity.volume, identity.index);
    if (identified) {
      auto found = collectedFiles.find(key);
      if (found != collectedFiles.end()) {
        FileRecord* kept = found->second > 0 ? collected->GetRecord(found->second) : nullptr;
        if (kept && ComesFirst(item, kept)) *kept = *item;
        return;
      }
      // 0 until the file is collected: a file the importer refused stays so.
      collectedFiles[key] = 0;
    }
    int16_t accepted = 1;
    if (importerIndex >= 0) {
      CImporterTable* registry = params.importers ? params.importers : gImporters;
      CImporterTable* made = nullptr;
      ScopeExit release([&] { Dispose(&made); });
      if (!registry) {
        made = new CImporterTable(kImporterRegistry);
        registry = made;
      }
      accepted = registry->CanRead(importerIndex, &item->name, item->folder);
    }
    if (accepted) {
      int32_t index = collected->AddRecord(item, 0);
      if (identified) collectedFiles[key] = index;
      if (progress) progress->IncrementCount();
    } else if (fileList) {
      LoadResourceText(item->status, kUnrecognisedStatus);
      item->importResult = kFileInaccessible;
      item->exportResult = 0;
      fileList->AddRecord(item, 1);
    }
    return;
  }
  if (kind < kFolderKind) return;

  char path[512];
  std::strcpy(path, item->FullPath());
  // A link inside a folder may lead anywhere: the batch stays in the tree
  // it was given.
  if (withinFolder) {
    DWORD attributes = path[0] ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return;
  }
  // However a folder is reached, its files are collected once.
  FolderId id;
  if (path[0] && GetFolderId(path, &id)) {
    std::pair<uint32_t, uint64_t> key(id.volume, (uint64_t(id.indexHigh) << 32) | id.indexLow);
    if (!enteredFolders.insert(key).second) return;
  }

  CFile folder(&item->name, item->folder, kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ, GENERIC_READ);
  // The walk runs to its end, so the enumeration is closed again; a failure
  // leaves the folder object, which closes it.
  SetLastError(ERROR_SUCCESS);
  CFile* first = folder.NextEntryOfAnyName();
  // Even an empty folder lists "." and "..": one that lists nothing could not
  // be read, and goes to the batch, which reports it.
  const DWORD listed = first ? DWORD(ERROR_SUCCESS) : GetLastError();
  if (listed != ERROR_SUCCESS && listed != ERROR_NO_MORE_FILES) {
    item->importResult = int16_t(listed);
    collected->AddRecord(item, 0);
    if (progress) progress->IncrementCount();
    return;
  }
  for (CFile* entry = first; entry; entry = folder.NextEntryOfAnyName()) {
    FileRecord record;
    {
      ScopeExit release([&] { Dispose(&entry); });
      record.InitFromName(&entry->name, entry->folder);
    }
    CollectWithin(progress, collected, &record, importerIndex, fileList, true);
  }
}

void CImportTask::ConvertAll(CProgressSink* progress, CTypeArray* collected, CTypeArray* written) {
  FileRecord source, intermediate, output;
  source.Clear();
  intermediate.Clear();
  output.Clear();

  if (params.preCheck) ThrowIfError(params.preCheck(collected), __LINE__, kUnit);
  int32_t n = collected->GetCount();
  if (n == 0) {
    if (params.quiet != 1) EngineAlert(nullptr, kNoFilesMessage, kAlertIconInfo);
    Throw(kSilentAbort, __LINE__, kUnit);
  }
  if (EngineShell()->OpenMode() != 0 && n > kOpenManyFiles && params.quiet != 1) {
    if (EngineConfirm(EngineQuestion::kOpenMany, kOpenManyQuestion, int(n)) != 1)
      Throw(kSilentAbort, __LINE__, kUnit);
  }
  if (progress) progress->Alert();
  if (n > 1) params.quiet = 1;

  ReverseRecords(collected);
  // Set when the last file's temporary folder went during its conversion:
  // the file, put back, is converted once more in the folder made again.
  bool again = false;
  while (collected->GetCount() > 0) {
    const bool retry = again;
    again = false;
    CImportEngine* importEngine = nullptr;
    CExportEngine* exportEngine = nullptr;
    bool dropIntermediate = false;
    FileRecord* taken = nullptr;
    int32_t listIndex = 0;
    CFail failure(0, 0, nullptr);
    bool failed = false;
    ClearRefusal();
    try {
      int32_t remaining = collected->GetCount();
      if (progress) {
        progress->ClearStop();
        progress->SetHeading(kRemainingHeading);
        progress->SetCount(remaining);
      }
      taken = collected->GetRecord(remaining);
      collected->RemoveAt(remaining, 1);
      if (taken->importResult == kPathTooLong) Throw(kPathTooLong, __LINE__, kUnit);
      if (!IsNameInCodePage(&taken->name) || taken->importResult == kInvalidName)
        Throw(kInvalidName, __LINE__, kUnit);
      // A folder that could not be read, with the reason.
      if (taken->Kind() >= kFolderKind)
        Throw(taken->importResult != 0 ? taken->importResult : kFileInaccessible, __LINE__, kUnit);
      source = *taken;
      intermediate = *taken;
      output = *taken;

      importEngine =
          new CImportEngine(progress, params.importers, &source, &intermediate, this,
                            int32_t(int16_t(params.importerIndex)), params.hookIndex, params.quiet,
                            params.deleteIntermediate, params.uniqueNames, params.logFile, params.fileList);
      importEngine->readBack = params.targetIndex != -1 ? 1 : 0;
      // A target that never reads the header or footer stories is spared
      // their import, unless the intermediate document is to be shown whole.
      if (params.targetIndex != -1 && params.exporters && EngineShell()->ShowIntermediateXml() != 1) {
        const TranslatorDescriptor* target = params.exporters->GetDescriptor(params.targetIndex);
        for (int16_t kind : {kHeaderStory, kFooterStory})
          if (target && !ExportReadsStories(target, kind, params.skipAppendedStories))
            importEngine->unreadKinds |= uint16_t(1u << (kind - 1));
        // Nor is a target that writes no picture given GIFs made PNG.
        if (target && target->noPictures) importEngine->picturesUnwritten = 1;
      }
      importEngine->Run(&listIndex);

      CEngineShell* shell = EngineShell();
      const int16_t openMode = shell->OpenMode();
      UniName openApplication;
      char openApplicationFolder[512];
      shell->OpenApplication(&openApplication, openApplicationFolder);
      bool shown = false;
      if (shell->ShowIntermediateXml() == 1) {
        UniName application;
        char applicationFolder[512];
        if (FindAssociatedApp(0, 0, "xml", &application, applicationFolder) == 0) {
          // The application reads it when it will, maybe after this program has quit.
          SaveKeptTree();
          KeepShownDocument(&intermediate);
          shown = EngineShell()->OpenDocumentWith(&application, applicationFolder, &intermediate.name,
                                                  intermediate.folder) == 0;
        }
      }
      params.importerIndex = importEngine->importerIndex;

      if (params.targetIndex != -1) {
        // From here the intermediate document is the export's: it goes when
        // the file ends, unless an application was started on it.
        dropIntermediate = !shown;
        // The batch hands the exporter no value of its own; the unused argument is ignored.
        constexpr int16_t kNoPassOnValue = 0;
        constexpr int16_t kUnusedArgument = 0;
        exportEngine = new CExportEngine(/*progressWindow=*/progress, /*translator=*/params.exporters,
                                         /*intermediateRecord=*/&intermediate, /*outputRecord=*/&output,
                                         /*task=*/this, /*appendNotes=*/params.appendNotes,
                                         /*passOnValue=*/kNoPassOnValue, /*targetIndex=*/params.targetIndex,
                                         /*quiet=*/params.quiet,
                                         /*askBeforeFileOverwrite=*/params.askBeforeReplace,
                                         /*unique=*/params.uniqueNames,
                                         /*buildOutputName=*/params.buildOutputName,
                                         /*deleteIntermediate=*/params.deleteIntermediate,
                                         /*textOnly=*/params.skipAppendedStories, /*unused=*/kUnusedArgument,
                                         /*destinationFolder=*/params.destinationFolder,
                                         /*log=*/params.logFile, /*fileList=*/params.fileList);
        exportEngine->Run();
        if (openMode == 1) {
          EngineShell()->OpenDocument(&output.name, output.folder);
        } else if (openMode == 2) {
          EngineShell()->OpenDocumentWith(&openApplication, openApplicationFolder, &output.name,
                                          output.folder);
        }
        if (written) written->AddRecord(&output, 1);
      }
      if (progress) progress->DecrementCount();
    } catch (const CFail& fail) {
      CFail::Trace(fail);
      failure = fail;
      failed = true;
    } catch (const std::bad_alloc&) {
      failure = CFail(kNoMemory, __LINE__, kUnit);
      failed = true;
    }
    FileRecord copy;
    if (taken)
      copy = *taken;
    else
      copy.Clear();
    Dispose(&importEngine);
    Dispose(&exportEngine);
    if (dropIntermediate) {
      CFile intermediateFile(&intermediate.name, intermediate.folder, kAnyFileType, kAnyFileType, 1, 0,
                             GENERIC_READ, 0);
      DropKeptTree(intermediateFile.FullPath());
      intermediateFile.Delete();
      DeletePictureFiles();
    } else {
      // A document that stays holds what it was saved as.
      SaveKeptTree();
      KeepPictureFiles();
    }
    if (failed && failure.fCode != kSilentAbort && failure.fCode != kHandedToOtherApplication && taken &&
        MendTempFolder()) {
      // A cache cleaner emptied the temporary folder under the conversion.
      if (OwnsTempFolder() && !retry) {
        try {
          collected->AddRecord(taken, 0);
          again = true;
        } catch (const CFail& fail) {
          CFail::Trace(fail);
        }
        if (again) {
          FreeAndNull(&taken, __LINE__, kUnit);
          continue;
        }
      }
      if (!OwnsTempFolder()) failure = CFail(kTempFolderGone, __LINE__, kUnit);
    }
    FreeAndNull(&taken, __LINE__, kUnit);
    if (failed && failure.fCode != kSilentAbort && failure.fCode != kHandedToOtherApplication)
      params.failedFiles++;
    if (failed) ReportFailure(copy, failure, params.quiet, listIndex);
  }
}

void CImportTask::ReportFailure(FileRecord record, const CFail& failure, int16_t quiet, int32_t listIndex) {
  char name[256];
  UniNameToShownText(&record.name, name);
  const char* unit = failure.fUnitName ? failure.fUnitName : "";
  // A folder's failure is its own: it could not be read.
  const bool folder = record.Kind() >= kFolderKind;
  if (params.logFile) {
    char logged[2 * sizeof name];
    EscapeControls(name, logged, sizeof logged);
    if (failure.fCode == kNoTranslator)
      params.logFile->PrintLineRes(kNoConvertorLogLine, logged);
    else if (failure.fCode == kPathTooLong)
      params.logFile->PrintLineRes(kPathTooLongLogLine, logged);
    else if (failure.fCode == kTooManyOpen)
      params.logFile->PrintLineRes(kTooManyOpenLogLine, logged);
    else if (failure.fCode == kTempFolderGone)
      params.logFile->PrintLineRes(kTempFolderGoneLogLine, logged);
    else if (folder && failure.fCode == kInvalidName)
      params.logFile->PrintLineRes(kFolderFailedLogLine, logged, int(failure.fCode), int(failure.fLine),
                                   unit);
    else if (folder)
      params.logFile->PrintLineRes(kUnreadableFolderLogLine, logged, int(failure.fCode));
    else
      params.logFile->PrintLineRes(kFailedLogLine, logged, int(failure.fCode), int(failure.fLine), unit);
  }
  if (params.fileList) {
    FileRecord* entry = params.fileList->GetRecord(listIndex);
    if (entry) entry->importResult = failure.fCode;
  }
  if (quiet == 1) {
    if (failure.fCode == kSilentAbort) Throw(kSilentAbort, __LINE__, kUnit);
    return;
  }
  switch (failure.fCode) {
    case kHandedToOtherApplication:
      return;
    case kNoTranslator: {
      const char* reason = DescribeType(&record);
      if (reason)
        EngineAlert(&failure, kReasonMessage, kAlertIconError, name, reason);
      else
        EngineAlert(&failure, kUnknownFormatMessage, kAlertIconError, name);
      break;
    }
    case kFileInaccessible:
      // A source that is not there is said to be missing, not held.
      EngineAlert(&failure, !folder && RecordNamesNothing(&record) ? kNotFoundMessage : kInaccessibleMessage,
                  kAlertIconError, name);
      break;
    case kPathTooLong:
      EngineAlert(&failure, folder ? kFolderPathTooLongMessage : kPathTooLongMessage, kAlertIconError, name);
      break;
    case kTooManyOpen:
      EngineAlert(&failure, folder ? kUnreadableFolderMessage : kTooManyOpenMessage, kAlertIconError, name);
      break;
    case kTempFolderGone: {
      char reason[256];
      LoadResourceText(reason, kTempFolderGoneReason);
      EngineAlert(&failure, kReasonMessage, kAlertIconError, name, reason);
      break;
    }
    case kSilentAbort:
      break;
    case kInvalidName:
      EngineAlert(&failure, folder ? kFolderFailedMessage : kFailedMessage, kAlertIconError, name);
      break;
    default:
      EngineAlert(&failure, folder ? kUnreadableFolderMessage : kFailedMessage, kAlertIconError, name);
      break;
  }
  Throw(kSilentAbort, __LINE__, kUnit);
}

namespace {

// The reason reasonId into gReasonBuffer, with the text of argumentId in its
// place where there is one.
char* FormatReason(int16_t reasonId, int16_t argumentId) {
  if (argumentId != 0) {
    char argument[256];
    LoadResourceText(argument, argumentId);
    FormatResource(gReasonBuffer, sizeof gReasonBuffer, reasonId, argument);
  } else {
    FormatResource(gReasonBuffer, sizeof gReasonBuffer, reasonId);
  }
  return gReasonBuffer;
}

// The reason of a compound file of that kind, 0 for none.
int16_t CompoundReason(CompoundKind kind) {
  switch (kind) {
    case CompoundKind::kEncrypted:
      return kEncryptedReason;
    case CompoundKind::kOldWord:
      return kOldWordReason;
    case CompoundKind::kDamaged:
      return kDamagedReason;
    case CompoundKind::kNone:
      break;
  }
  return 0;
}

}  // namespace

char* CImportTask::DescribeType(const FileRecord* record) {
  char name[256];
  UniNameToC(&record->name, name);
  const char* dot = std::strrchr(name, '.');
  const char* extension = dot ? dot + 1 : nullptr;
  // What the check or limit that refused the file said of it.
  const Refusal& refusal = NotedRefusal();
  for (const auto& row : kFileTypeReasons) {
    if (!extension || !row.extension[0]) break;
    if (CompareText(extension, row.extension, 0) != 0) continue;
    if (row.reasonId != kBetaDocxReason) return FormatReason(row.reasonId, row.kindId);
    // A .docx: what is true of it, the pre-release reason only for a main
    // part of another format.
    if (const int16_t compound = CompoundReason(CompoundFileKind(record))) return FormatReason(compound, 0);
    if (refusal.reasonId != 0) return FormatReason(refusal.reasonId, refusal.limitId);
    return FormatReason(kDamagedReason, 0);
  }
  // Another kind (a Word 2003 XML file) that its importer refused.
  if (refusal.reasonId != 0) return FormatReason(refusal.reasonId, refusal.limitId);
  return nullptr;
}
