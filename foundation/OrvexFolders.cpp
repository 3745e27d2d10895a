// The program's folders, fixed once at start-up, and where the outputs go when
// their folder cannot be written.
#include "foundation/OrvexFolders.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/OAlloc.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OStrings.h"
#include "platform/shell.h"

static const char kUnit[] = "Orvex";

namespace {

constexpr size_t kPathRoom = 512;
constexpr int16_t kLogFolderId = 10723;
constexpr int16_t kTempFolderId = 10725;
const char kTempName[] = "Temp";
constexpr FileTypeCode kUnknownCode = MakeTypeCode('?', '?', '?', '?');

char gAppDataBuffer[kPathRoom];
char gProgramFolderBuffer[kPathRoom];
char gProgramFileBuffer[kPathRoom];

// Appends the separator to a path that is not empty and has room for it.
void EndWithSeparator(char* path) {
  size_t n = std::strlen(path);
  if (n > 0 && n + 1 < kPathRoom) AddTrailingSeparator(path);
}

// Makes the folder of that name in parent when it is missing; its full path
// goes to out (512 bytes) when the folder is there. False on any failure.
bool MakeFolderIn(const char* name, const char* parent, char* out) {
  CFile folder(name, parent, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ | GENERIC_WRITE,
               GENERIC_READ | GENERIC_WRITE);
  if (folder.CreateFolder() != 0) return false;
  char* path = folder.FullPath();
  if (!path[0] || std::strlen(path) + 1 >= kPathRoom) return false;
  std::strcpy(out, path);
  return true;
}

}  // namespace

HINSTANCE gInstance = nullptr;

char gProgramFolder[512];
char gDesktopFolder[512];
char gLogFolder[512];
char gExecutablePath[512];
char gProgramName[512];

char* GetAppDataFolder() {
  std::memset(gAppDataBuffer, 0, sizeof gAppDataBuffer);
  if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, gAppDataBuffer) != S_OK)
    gAppDataBuffer[0] = 0;
  EndWithSeparator(gAppDataBuffer);
  return gAppDataBuffer;
}

char* GetProgramFolder() {
  std::strcpy(gProgramFolderBuffer, gProgramFolder);
  return gProgramFolderBuffer;
}

char* GetProgramFile(const char* name) {
  size_t nf = std::strlen(gProgramFolder), nn = std::strlen(name);
  gProgramFileBuffer[0] = 0;
  if (nf == 0 || nf + nn + 1 > kPathRoom) return gProgramFileBuffer;
  std::memcpy(gProgramFileBuffer, gProgramFolder, nf);
  std::memcpy(gProgramFileBuffer + nf, name, nn + 1);
  return gProgramFileBuffer;
}

void InitProgramFolder() {
  DWORD n = GetModuleFileNameA(gInstance, gProgramFolder, sizeof gProgramFolder);
  gProgramFolder[n < sizeof gProgramFolder ? n : 0] = 0;
  char* last = std::strrchr(gProgramFolder, kPathSeparator);
  if (last)
    last[1] = 0;
  else
    gProgramFolder[0] = 0;
}

void InitTempFolder() {
  char path[kPathRoom] = {0};
  if (SHGetFolderPathA(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) path[0] = 0;
  char* last = std::strrchr(path, kPathSeparator);
  if (!last || last == path) return;  // no cache folder: no temporary folder either
  last[0] = 0;
  AddTrailingSeparator(path);
  char temp[kPathRoom];
  if (MakeFolderIn(kTempName, path, temp)) std::strcpy(path, temp);
  EndWithSeparator(path);
  char name[256];
  LoadResourceText(name, kTempFolderId);
  char made[kPathRoom];
  if (MakeFolderIn(name, path, made)) std::strcpy(gTempFolder, made);
  EndWithSeparator(gTempFolder);
}

namespace {

const char kLockName[] = "lock";
const char kNewLockName[] = "lock.new";
const char kNoteName[] = "written.note";
const char kNoteExtension[] = ".note";

const char kShownName[] = "Shown";
constexpr int64_t kShownLifetime = 24 * 60 * 60;  // seconds a shown document is kept
constexpr int64_t kFileTimeEpoch = 11644473600;   // seconds from 1601 to 1970
constexpr uint64_t kTicksPerSecond = 10000000;

char gSharedTempFolder[kPathRoom];  // the folder that holds every program's own
HANDLE gTempLock = INVALID_HANDLE_VALUE;
// A dropped note, emptied and kept open in the own folder for the next file
// to note, so that noting a file makes and deletes nothing; null when none.
CFile* gSpareNote = nullptr;

bool AllDigits(const char* text) {
  if (!*text) return false;
  for (; *text; text++)
    if (*text < '0' || *text > '9') return false;
  return true;
}

bool EndsWith(const char* text, const char* end) {
  size_t n = std::strlen(text), ne = std::strlen(end);
  return n >= ne && std::strcmp(text + n - ne, end) == 0;
}

// folder (with its separator) and name into out (512 bytes); false, with out
// empty, when they do not fit.
bool JoinPath(char* out, const char* folder, const char* name) {
  size_t nf = std::strlen(folder), nn = std::strlen(name);
  out[0] = 0;
  if (nf + nn + 1 > kPathRoom) return false;
  std::memcpy(out, folder, nf);
  std::memcpy(out + nf, name, nn + 1);
  return true;
}

// The file name in folder opened for reading and writing, or INVALID_HANDLE_VALUE.
HANDLE OpenIn(const char* folder, const char* name, DWORD disposition) {
  char path[kPathRoom];
  if (!JoinPath(path, folder, name)) return INVALID_HANDLE_VALUE;
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool TakeLock(HANDLE handle) {
  return handle != INVALID_HANDLE_VALUE &&
         LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, nullptr);
}

// Deletes the file a note names: a file this program writes under a hidden
// name of its own, whatever that name ends with (a name cut at its limit, by
// a program of old, lost its tail), never a visible file.
void DeleteNotedFile(CFile* note) {
  char path[kPathRoom] = {0};
  if (note->Open() != 0) return;
  note->Read(path, kPathRoom - 1, 0, 0);
  note->Close();
  path[kPathRoom - 1] = 0;
  const char* last = std::strrchr(path, kPathSeparator);
  if (path[0] != kPathSeparator || last[1] != '.') return;
  DeleteFileA(path);
}

// Calls visit(entry, its name) for each entry of the folder at path; the
// entry is disposed after it.
template <typename Visit>
void ForEachEntry(const char* path, Visit visit) {
  UniName name;
  char parent[kPathRoom];
  if (SplitPath(path, &name, parent, 1) != 0) return;
  CFile folder(&name, parent, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ, GENERIC_READ);
  while (CFile* entry = folder.NextEntry()) {
    ScopeExit release([&] { Dispose(&entry); });
    char entryName[256];
    UniNameToC(&entry->name, entryName);
    visit(entry, entryName);
  }
}

// Empties a program's own folder: the files its notes name, then every file.
void EmptyOwnFolder(const char* path) {
  ForEachEntry(path, [](CFile* entry, const char* entryName) {
    if (EndsWith(entryName, kNoteExtension)) DeleteNotedFile(entry);
    if (std::strcmp(entryName, kLockName) != 0 && std::strcmp(entryName, kNewLockName) != 0) entry->Delete();
  });
}

// Removes the own folder of a program that is gone; one whose lock is held
// (its program runs, or another start is removing it) stays. A program killed
// before its lock took its name left the lock under its new name, held by
// nobody; a folder with neither name is one that a start has just made.
void RemoveIfAbandoned(const char* folder) {
  const char* lockName = kLockName;
  HANDLE lock = OpenIn(folder, kLockName, OPEN_EXISTING);
  if (lock == INVALID_HANDLE_VALUE) {
    lockName = kNewLockName;
    lock = OpenIn(folder, kNewLockName, OPEN_EXISTING);
  }
  if (!TakeLock(lock)) {
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    return;
  }
  EmptyOwnFolder(folder);
  char path[kPathRoom];
  if (JoinPath(path, folder, lockName)) DeleteFileA(path);
  CloseHandle(lock);
  RemoveDirectoryA(folder);
}

void RemoveAbandonedFolders(const char* shared) {
  ForEachEntry(shared, [](CFile* entry, const char* entryName) {
    const char* full = entry->FullPath();
    if (!AllDigits(entryName) || !full[0] || std::strlen(full) + 2 >= kPathRoom) return;
    char path[kPathRoom];
    std::strcpy(path, full);
    AddTrailingSeparator(path);
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      RemoveIfAbandoned(path);
  });
}

// Deletes the shown documents written more than a day ago: their
// applications have long read them.
void RemoveOldShownDocuments(const char* shared) {
  char shown[kPathRoom];
  if (!JoinPath(shown, shared, kShownName) || std::strlen(shown) + 2 >= kPathRoom) return;
  AddTrailingSeparator(shown);
  if (GetFileAttributesA(shown) == INVALID_FILE_ATTRIBUTES) return;
  const int64_t now = int64_t(std::time(nullptr));
  ForEachEntry(shown, [now](CFile* entry, const char*) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    const char* path = entry->FullPath();
    if (!path[0] || !GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return;
    uint64_t ticks =
        (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    if (now - (int64_t(ticks / kTicksPerSecond) - kFileTimeEpoch) > kShownLifetime) entry->Delete();
  });
}

}  // namespace

void ClaimTempFolder() {
  if (!gTempFolder[0] || gTempLock != INVALID_HANDLE_VALUE) return;
  std::strcpy(gSharedTempFolder, gTempFolder);
  RemoveAbandonedFolders(gSharedTempFolder);
  RemoveOldShownDocuments(gSharedTempFolder);
  char name[16];
  std::snprintf(name, sizeof name, "%u", unsigned(GetCurrentProcessId()));
  char own[kPathRoom];
  if (!MakeFolderIn(name, gSharedTempFolder, own) || std::strlen(own) + 2 >= kPathRoom) return;
  AddTrailingSeparator(own);
  // The lock takes its name only once it is held, so that no other start
  // finds it free in between.
  HANDLE lock = OpenIn(own, kNewLockName, OPEN_ALWAYS);
  if (!TakeLock(lock)) {
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    return;
  }
  char from[kPathRoom], to[kPathRoom];
  if (!JoinPath(from, own, kNewLockName) || !JoinPath(to, own, kLockName) ||
      !MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) {
    CloseHandle(lock);
    DeleteFileA(from);
    return;
  }
  gTempLock = lock;
  std::strcpy(gTempFolder, own);
}

void ReleaseTempFolder() {
  if (gTempLock == INVALID_HANDLE_VALUE) return;
  Dispose(&gSpareNote);
  char own[kPathRoom];
  std::strcpy(own, gTempFolder);
  EmptyOwnFolder(own);
  char path[kPathRoom];
  if (JoinPath(path, own, kLockName)) DeleteFileA(path);
  CloseHandle(gTempLock);
  gTempLock = INVALID_HANDLE_VALUE;
  RemoveDirectoryA(own);
  std::strcpy(gTempFolder, gSharedTempFolder);
}

bool OwnsTempFolder() { return gTempLock != INVALID_HANDLE_VALUE; }

CFile* NoteTemporaryFile(const char* path) {
  if (gTempLock == INVALID_HANDLE_VALUE || !path || !path[0]) return nullptr;
  const uint32_t length = uint32_t(std::strlen(path));
  // The spare note is empty and stands at its start: the path is all it holds.
  if (CFile* note = gSpareNote) {
    gSpareNote = nullptr;
    if (note->Write(path, length, 1, 0) == 0) return note;
    note->Delete();
    Dispose(&note);
  }
  CFile* note = new CFile(kNoteName, gTempFolder, kUnknownCode, kUnknownCode, 1, 0,
                          GENERIC_READ | GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE);
  if (note->CreateUnique() != 0 || note->Open() != 0 || note->Write(path, length, 0, 0) != 0) {
    note->Delete();
    Dispose(&note);
  }
  return note;
}

void DropTemporaryNote(CFile** note) {
  if (!*note) return;
  // Emptied, it names nothing, and waits open for the next file; a note that
  // cannot be emptied goes.
  if (!gSpareNote && gTempLock != INVALID_HANDLE_VALUE && (*note)->SetSize(0) == 0) {
    gSpareNote = *note;
    *note = nullptr;
    return;
  }
  (*note)->Delete();
  Dispose(note);
}

bool KeepShownDocument(FileRecord* record) {
  if (gTempLock == INVALID_HANDLE_VALUE) return false;
  char kept[kPathRoom];
  if (!MakeFolderIn(kShownName, gSharedTempFolder, kept) || std::strlen(kept) + 2 >= kPathRoom) return false;
  AddTrailingSeparator(kept);
  char from[kPathRoom];
  const char* source = record->FullPath();
  if (!source[0] || std::strlen(source) >= kPathRoom) return false;
  std::strcpy(from, source);
  // The name is taken by an empty file first, which the move then replaces.
  CFile target(&record->name, kept, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ | GENERIC_WRITE,
               GENERIC_READ | GENERIC_WRITE);
  if (target.CreateUnique("-%d") != 0) return false;
  char to[kPathRoom];
  const char* made = target.FullPath();
  if (!made[0] || std::strlen(made) >= kPathRoom) return false;
  std::strcpy(to, made);
  if (!MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(to);
    return false;
  }
  record->Refresh(target.GetName(), kept);
  return true;
}

void InitDesktopFolder() {
  if (SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, gDesktopFolder) != S_OK)
    gDesktopFolder[0] = 0;
  EndWithSeparator(gDesktopFolder);
}

void InitLogFolder() {
  char path[kPathRoom] = {0};
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK || !path[0])
    return;
  EndWithSeparator(path);
  char name[256];
  LoadResourceText(name, kLogFolderId);
  // Made, with the Documents folder when that is missing, by the first log.
  CFile folder(name, path, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ, GENERIC_READ);
  const char* full = folder.FullPath();
  if (!full[0] || std::strlen(full) + 1 >= kPathRoom) return;
  std::strcpy(gLogFolder, full);
  EndWithSeparator(gLogFolder);
}

void GetExecutablePath() {
  char path[kPathRoom];
  DWORD n = GetModuleFileNameA(gInstance, path, sizeof path);
  path[n < sizeof path ? n : 0] = 0;
  const char* last = std::strrchr(path, kPathSeparator);
  std::strcpy(gProgramName, last ? last + 1 : path);
  StripExtension(gProgramName);
  std::strcpy(gExecutablePath, path);
}

// --- Output placement.

namespace {

constexpr int16_t kConvertedFilesId = 10724;

char gConvertedFilesBuffer[kPathRoom];

}  // namespace

int16_t IsFolderWritable(const char* path) {
  UniName name;
  char parent[kPathRoom];
  if (SplitPath(path, &name, parent, 1) != 0) return 0;
  CFile folder(&name, parent, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ | GENERIC_WRITE,
               GENERIC_READ | GENERIC_WRITE);
  return folder.CanWriteFolder() == 1 ? 1 : 0;
}

char* GetConvertedFilesFolder() {
  std::memset(gConvertedFilesBuffer, 0, sizeof gConvertedFilesBuffer);
  char documents[kPathRoom] = {0};
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) != S_OK ||
      !documents[0])
    Throw(ERROR_PATH_NOT_FOUND, __LINE__, kUnit);
  if (std::strlen(documents) + 1 >= kPathRoom) Throw(ERROR_FILENAME_EXCED_RANGE, __LINE__, kUnit);
  AddTrailingSeparator(documents);
  char name[256];
  LoadResourceText(name, kConvertedFilesId);
  CFile folder(name, documents, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ | GENERIC_WRITE,
               GENERIC_READ | GENERIC_WRITE);
  ThrowIfError(folder.CreateFolderWithParents(), __LINE__, kUnit);
  const char* path = folder.FullPath();
  // Room for the separator and the NUL.
  if (!path[0] || std::strlen(path) + 2 > kPathRoom) Throw(ERROR_FILENAME_EXCED_RANGE, __LINE__, kUnit);
  std::strcpy(gConvertedFilesBuffer, path);
  AddTrailingSeparator(gConvertedFilesBuffer);
  return gConvertedFilesBuffer;
}
