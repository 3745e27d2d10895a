// The program's folders, fixed once at start-up, and where the outputs go when
// their folder cannot be written.
#include "foundation/OrvexFolders.h"

#include <cstdio>
#include <cstdlib>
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

// Says on standard error that a folder of the program's own is not used.
void TellRefusedFolder(const char* path) {
  std::fprintf(stderr, "quillbarrow: %s is a link or a folder of another user: it is not used\n", path);
  std::fflush(stderr);
}

// Opens the folder name of parentPath (through parent when it is given) as
// OpenOwnFolder does, and puts its path with a separator into out (512 bytes,
// may be null). A link or another user's folder there is refused, and said;
// with said given, only while it is false, which the saying sets.
HANDLE OpenOwnIn(HANDLE parent, const char* parentPath, const char* name, DWORD disposition, char* out,
                 bool* said = nullptr) {
  char path[kPathRoom];
  if (!JoinPath(path, parentPath, name) || std::strlen(path) + 2 >= kPathRoom) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE folder = OpenOwnFolder(parent, parent ? name : path, disposition);
  if (folder == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesA(path);
    if (error == ERROR_CANT_RESOLVE_FILENAME ||
        (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
      if (!said || !*said) TellRefusedFolder(path);
      if (said) *said = true;
    }
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  if (out) {
    std::strcpy(out, path);
    AddTrailingSeparator(out);
  }
  return folder;
}

// Makes the folder of that name in parent when it is missing; its full path
// with a separator goes to out (512 bytes) when the folder is there and the
// user's own. False on any failure.
bool MakeFolderIn(const char* name, const char* parent, char* out, bool* said = nullptr) {
  HANDLE folder = OpenOwnIn(nullptr, parent, name, OPEN_ALWAYS, out, said);
  if (folder == INVALID_HANDLE_VALUE) return false;
  CloseHandle(folder);
  return true;
}

// Says which folder of the Internet cache's chain (the program's folder of
// the cache, then the cache itself) is a link or another user's folder,
// when one is, as for the folders below it.
void TellRefusedCacheFolder() {
  char cache[kPathRoom];
  if (SHGetFolderPathA(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_DEFAULT, cache) != S_OK) return;
  // cache is ".../quillbarrow/INetCache": parent and name of both folders.
  char* last = std::strrchr(cache, kPathSeparator);
  if (!last || last == cache) return;
  char cacheName[kPathRoom], ownName[kPathRoom], own[kPathRoom], top[kPathRoom];
  std::strcpy(cacheName, last + 1);
  last[1] = 0;
  std::strcpy(own, cache);
  *last = 0;
  char* ownLast = std::strrchr(cache, kPathSeparator);
  if (!ownLast) return;
  std::strcpy(ownName, ownLast + 1);
  ownLast[1] = 0;
  std::strcpy(top, cache);
  // The program's folder first: when it is refused, nothing below it is looked at.
  HANDLE folder = OpenOwnIn(nullptr, top, ownName, OPEN_EXISTING, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return;
  CloseHandle(folder);
  folder = OpenOwnIn(nullptr, own, cacheName, OPEN_EXISTING, nullptr);
  if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
}

// True after a failed MakeFolderIn when no descriptor was left to open the
// folder: then no other folder would serve either. Said on standard error,
// with the folder, once a start.
bool OutOfDescriptors(const char* parent, const char* name) {
  if (GetLastError() != ERROR_TOO_MANY_OPEN_FILES) return false;
  std::fprintf(stderr, "quillbarrow: too many files are open: the temporary folder %s%s cannot be opened\n",
               parent, name);
  std::fflush(stderr);
  return true;
}

// The first folder of the chain that holds the program's own files (the
// cache, the program's folder in it, its Internet cache and the temporary
// folder beside that) that is there as a file, into path; false when none is.
bool FolderThatIsAFile(char* path) {
  char cache[kPathRoom];
  if (SHGetFolderPathA(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_DEFAULT, cache) != S_OK)
    return false;
  char chain[4][kPathRoom];
  std::strcpy(chain[2], cache);
  char* last = std::strrchr(cache, kPathSeparator);
  if (!last || last == cache) return false;
  *last = 0;
  std::strcpy(chain[1], cache);
  const int joined = std::snprintf(chain[3], kPathRoom, "%s%c%s", cache, kPathSeparator, kTempName);
  if (joined < 0 || joined >= int(kPathRoom)) chain[3][0] = 0;
  last = std::strrchr(cache, kPathSeparator);
  if (!last || last == cache) return false;
  *last = 0;
  std::strcpy(chain[0], cache);
  for (const char* folder : chain) {
    if (!folder[0]) continue;
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    std::strcpy(path, folder);
    return true;
  }
  return false;
}

// Set when gTempFolder is a folder made under TMPDIR for this run alone.
bool gTempFolderMadeAside = false;
// A refused "Shown" is said once a run, however many documents are shown.
bool gShownRefusalSaid = false;

// Without a home to hold it, the temporary folder is the user's own under
// TMPDIR (else /tmp), of a fixed name, so that a later start finds what a
// kill left there; when that name is refused (a link, another user's), a
// private folder made for the run. Said once on standard error.
void MakeTempFolderAside() {
  char path[kPathRoom];
  gTempFolder[0] = 0;
  gTempFolderMadeAside = false;
  if (GetUserTemporaryFolderPath(path, kPathRoom - 1)) {
    char* last = std::strrchr(path, kPathSeparator);
    char name[kPathRoom];
    std::strcpy(name, last + 1);
    last[1] = 0;
    if (!MakeFolderIn(name, path, gTempFolder)) {
      gTempFolder[0] = 0;
      // A private folder made for the run could not be opened either.
      if (OutOfDescriptors(path, name)) return;
    }
  }
  char file[kPathRoom];
  const bool isAFile = FolderThatIsAFile(file);
  if (!gTempFolder[0]) {
    if (!MakeTemporaryOwnFolder(path, kPathRoom - 1)) {
      if (isAFile)
        std::fprintf(
            stderr,
            "quillbarrow: %s, the folder that should hold the program's own files, is a file, and no "
            "temporary folder can be made\n",
            file);
      else
        std::fprintf(
            stderr,
            "quillbarrow: the home is missing or cannot be written, and no temporary folder can be made\n");
      std::fflush(stderr);
      return;
    }
    std::strcpy(gTempFolder, path);
    AddTrailingSeparator(gTempFolder);
    gTempFolderMadeAside = true;
  }
  if (isAFile)
    std::fprintf(stderr,
                 "quillbarrow: %s, the folder that should hold the program's own files, is a file: temporary "
                 "files go to %s\n",
                 file, gTempFolder);
  else
    std::fprintf(stderr,
                 "quillbarrow: the home is missing, cannot be written or holds no folder of the user's own: "
                 "temporary files go to %s\n",
                 gTempFolder);
  std::fflush(stderr);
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

namespace {

// How often the chain of the temporary folder is made before the folder goes
// aside: a cache cleaner may take the chain away while it is made.
constexpr int kTempChainAttempts = 3;

// Makes the chain of the temporary folder in the Internet cache's folder and
// sets gTempFolder, or leaves it empty; the refused folder of the chain is
// said on the last attempt only. False where the program has no descriptor
// left, and nothing else is to be tried.
bool MakeTempChain(bool lastAttempt) {
  char path[kPathRoom] = {0};
  if (SHGetFolderPathA(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
    path[0] = 0;
    if (lastAttempt) TellRefusedCacheFolder();
  }
  char* last = std::strrchr(path, kPathSeparator);
  if (last && last != path) {
    last[0] = 0;
    AddTrailingSeparator(path);
    char temp[kPathRoom];
    if (MakeFolderIn(kTempName, path, temp))
      std::strcpy(path, temp);
    else if (OutOfDescriptors(path, kTempName))
      return false;
    EndWithSeparator(path);
    char name[256];
    LoadResourceText(name, kTempFolderId);
    char made[kPathRoom];
    if (MakeFolderIn(name, path, made))
      std::strcpy(gTempFolder, made);
    else if (OutOfDescriptors(path, name))
      return false;
    EndWithSeparator(gTempFolder);
  }
  return true;
}

}  // namespace

void InitTempFolder() {
  gTempFolderMadeAside = false;
  gShownRefusalSaid = false;
  for (int attempt = 1; attempt <= kTempChainAttempts && !gTempFolder[0]; attempt++)
    if (!MakeTempChain(attempt == kTempChainAttempts)) return;
  if (!gTempFolder[0]) MakeTempFolderAside();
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
HANDLE gOwnFolder = INVALID_HANDLE_VALUE;  // the own folder, open while held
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

// Deletes the file that the note name of folder names: a file this program
// writes under a hidden name of its own, whatever that name ends with (a name
// cut at its limit, by a program of old, lost its tail), never a visible file.
// False while that file stays (its folder takes no deletion now), so that the
// note is kept for a later start to try again.
bool DeleteNotedFile(const char* folder, const char* name) {
  char path[kPathRoom] = {0};
  HANDLE note = OpenIn(folder, name, OPEN_EXISTING);
  if (note == INVALID_HANDLE_VALUE) return true;
  DWORD done = 0;
  if (!ReadFile(note, path, kPathRoom - 1, &done, nullptr)) done = 0;
  CloseHandle(note);
  path[done < kPathRoom ? done : kPathRoom - 1] = 0;
  const char* last = std::strrchr(path, kPathSeparator);
  if (path[0] != kPathSeparator || last[1] != '.') return true;
  if (DeleteFileA(path)) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Empties a program's own folder, open as folder at path: the files its
// notes name, then every file and link but its lock. False when a note stays
// because its file could not be deleted: the folder and its lock then stay
// too, so that a later start finds the folder abandoned and tries again.
bool EmptyOwnFolder(HANDLE folder, const char* path) {
  bool empty = true;
  WIN32_FIND_DATAA entry;
  while (NextOwnFolderEntry(folder, &entry)) {
    const char* name = entry.cFileName;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || std::strcmp(name, kLockName) == 0 ||
        std::strcmp(name, kNewLockName) == 0)
      continue;
    if (entry.dwFileAttributes == FILE_ATTRIBUTE_NORMAL && EndsWith(name, kNoteExtension) &&
        !DeleteNotedFile(path, name)) {
      empty = false;
      continue;
    }
    DeleteOwnFolderEntry(folder, name, FALSE);
  }
  return empty;
}

// A program's own folder is named by its process id, with "-" and a number
// after it when another program of that id holds the plain name.
bool IsOwnFolderName(const char* name) {
  const char* dash = std::strchr(name, '-');
  if (!dash) return AllDigits(name);
  char id[16];
  size_t n = size_t(dash - name);
  if (n == 0 || n >= sizeof id) return false;
  std::memcpy(id, name, n);
  id[n] = 0;
  return AllDigits(id) && AllDigits(dash + 1);
}

// Removes the own folder name of the shared folder when its program is gone;
// one whose lock is held (its program runs, or another start is removing it)
// stays. A program killed before its lock took its name left the lock under
// its new name, held by nobody; a folder with neither name is one that a
// start has just made.
void RemoveIfAbandoned(HANDLE shared, const char* sharedPath, const char* name) {
  char path[kPathRoom];
  HANDLE folder = OpenOwnIn(shared, sharedPath, name, OPEN_EXISTING, path);
  if (folder == INVALID_HANDLE_VALUE) return;
  const char* lockName = kLockName;
  HANDLE lock = OpenIn(path, kLockName, OPEN_EXISTING);
  if (lock == INVALID_HANDLE_VALUE) {
    lockName = kNewLockName;
    lock = OpenIn(path, kNewLockName, OPEN_EXISTING);
  }
  if (!TakeLock(lock)) {
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    CloseHandle(folder);
    return;
  }
  const bool empty = EmptyOwnFolder(folder, path);
  if (empty) DeleteOwnFolderEntry(folder, lockName, FALSE);
  CloseHandle(lock);
  CloseHandle(folder);
  if (empty) DeleteOwnFolderEntry(shared, name, TRUE);
}

void RemoveAbandonedFolders(HANDLE shared, const char* sharedPath) {
  WIN32_FIND_DATAA entry;
  while (NextOwnFolderEntry(shared, &entry))
    if (IsOwnFolderName(entry.cFileName) &&
        (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      RemoveIfAbandoned(shared, sharedPath, entry.cFileName);
}

// Where the last start's look at the shown documents stopped, kept beside them.
const char kShownPositionName[] = "Shown.next";

// Deletes the shown documents written more than a day ago: their
// applications have long read them. A start looks at a bounded number of
// entries, going on where the start before stopped, so that a folder of any
// size costs a start little.
void RemoveOldShownDocuments(HANDLE shared, const char* sharedPath) {
  char shown[kPathRoom];
  if (!JoinPath(shown, sharedPath, kShownName) || GetFileAttributesA(shown) == INVALID_FILE_ATTRIBUTES)
    return;
  HANDLE folder = OpenOwnIn(shared, sharedPath, kShownName, OPEN_EXISTING, shown, &gShownRefusalSaid);
  if (folder == INVALID_HANDLE_VALUE) return;
  char position[32] = {0};
  HANDLE kept = OpenIn(sharedPath, kShownPositionName, OPEN_EXISTING);
  if (kept != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    if (!ReadFile(kept, position, sizeof position - 1, &done, nullptr)) done = 0;
    position[done < sizeof position ? done : 0] = 0;
    CloseHandle(kept);
  }
  SetOwnFolderPosition(folder, std::strtoll(position, nullptr, 10));
  const int64_t now = int64_t(std::time(nullptr));
  bool ended = true;
  WIN32_FIND_DATAA entry;
  for (int looked = 0;; looked++) {
    if (looked == kShownEntriesPerStart) {
      ended = false;
      break;
    }
    if (!NextOwnFolderEntry(folder, &entry)) break;
    if (entry.dwFileAttributes != FILE_ATTRIBUTE_NORMAL) continue;
    uint64_t ticks =
        (uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32) | entry.ftLastWriteTime.dwLowDateTime;
    if (now - (int64_t(ticks / kTicksPerSecond) - kFileTimeEpoch) > kShownLifetime)
      DeleteOwnFolderEntry(folder, entry.cFileName, FALSE);
  }
  char path[kPathRoom];
  if (JoinPath(path, sharedPath, kShownPositionName)) {
    if (ended) {
      DeleteFileA(path);
    } else {
      kept = OpenIn(sharedPath, kShownPositionName, CREATE_ALWAYS);
      if (kept != INVALID_HANDLE_VALUE) {
        int n = std::snprintf(position, sizeof position, "%lld", (long long)OwnFolderPosition(folder));
        DWORD done = 0;
        WriteFile(kept, position, DWORD(n), &done, nullptr);
        CloseHandle(kept);
      }
    }
  }
  CloseHandle(folder);
}

// Holds the folder just made as this program's own: its lock takes its name
// only once it is held, so that no other start finds it free in between.
HANDLE TakeOwnFolder(const char* path) {
  HANDLE lock = OpenIn(path, kNewLockName, CREATE_NEW);
  if (!TakeLock(lock)) {
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    return INVALID_HANDLE_VALUE;
  }
  char from[kPathRoom], to[kPathRoom];
  if (!JoinPath(from, path, kNewLockName) || !JoinPath(to, path, kLockName) || !MoveFileA(from, to)) {
    CloseHandle(lock);
    return INVALID_HANDLE_VALUE;
  }
  return lock;
}

constexpr int kOwnFolderNames = 100;  // names tried: the process id, then with -1, -2, ...

}  // namespace

void ClaimTempFolder() {
  if (!gTempFolder[0] || gTempLock != INVALID_HANDLE_VALUE) return;
  std::strcpy(gSharedTempFolder, gTempFolder);
  HANDLE shared = OpenOwnFolder(nullptr, gSharedTempFolder, OPEN_EXISTING);
  if (shared == INVALID_HANDLE_VALUE) return;
  RemoveAbandonedFolders(shared, gSharedTempFolder);
  RemoveOldShownDocuments(shared, gSharedTempFolder);
  // Another program may have this process id (in another container, or on
  // another machine that shares the home): its folder is never taken over.
  const unsigned id = unsigned(GetCurrentProcessId());
  for (int n = 0; n < kOwnFolderNames && gTempLock == INVALID_HANDLE_VALUE; n++) {
    char name[32], own[kPathRoom];
    if (n == 0)
      std::snprintf(name, sizeof name, "%u", id);
    else
      std::snprintf(name, sizeof name, "%u-%d", id, n);
    HANDLE folder = OpenOwnIn(shared, gSharedTempFolder, name, CREATE_NEW, own);
    if (folder == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ALREADY_EXISTS) {
      RemoveIfAbandoned(shared, gSharedTempFolder, name);
      folder = OpenOwnIn(shared, gSharedTempFolder, name, CREATE_NEW, own);
    }
    if (folder == INVALID_HANDLE_VALUE) {
      if (GetLastError() != ERROR_ALREADY_EXISTS) break;
      continue;
    }
    HANDLE lock = TakeOwnFolder(own);
    if (lock == INVALID_HANDLE_VALUE) {
      // Another start may be removing it, or it could not be locked: whatever
      // stands in it is left to that start.
      CloseHandle(folder);
      DeleteOwnFolderEntry(shared, name, TRUE);
      continue;
    }
    gTempLock = lock;
    gOwnFolder = folder;
    std::strcpy(gTempFolder, own);
  }
  CloseHandle(shared);
}

void ReleaseTempFolder() {
  if (gTempLock == INVALID_HANDLE_VALUE) {
    // A folder made aside for a run that never held its own folder goes too.
    if (gTempFolderMadeAside) RemoveDirectoryA(gTempFolder);
    gTempFolderMadeAside = false;
    return;
  }
  Dispose(&gSpareNote);
  char own[kPathRoom];
  std::strcpy(own, gTempFolder);
  // A note whose file could not be deleted keeps the folder and its lock,
  // which nobody holds once it is closed.
  const bool empty = EmptyOwnFolder(gOwnFolder, own);
  if (empty) DeleteOwnFolderEntry(gOwnFolder, kLockName, FALSE);
  CloseHandle(gTempLock);
  gTempLock = INVALID_HANDLE_VALUE;
  CloseHandle(gOwnFolder);
  gOwnFolder = INVALID_HANDLE_VALUE;
  if (empty) RemoveDirectoryA(own);
  std::strcpy(gTempFolder, gSharedTempFolder);
  // A folder made aside goes too, unless it keeps shown documents.
  if (gTempFolderMadeAside) RemoveDirectoryA(gSharedTempFolder);
  gTempFolderMadeAside = false;
}

bool OwnsTempFolder() { return gTempLock != INVALID_HANDLE_VALUE; }

namespace {

// Set when the own folder was found gone and none has been claimed since, so
// that the next conversion tries again.
bool gOwnFolderLost = false;

// False once the own folder's lock is no longer where it was made: deleted
// with the folder (a cache cleaner, an aged temporary folder), or its folder
// moved. Without a descriptor to look, it is taken to stand.
bool OwnFolderStands() {
  BY_HANDLE_FILE_INFORMATION held;
  if (!GetFileInformationByHandle(gTempLock, &held)) return true;
  if (held.nNumberOfLinks == 0) return false;
  char path[kPathRoom];
  if (!JoinPath(path, gTempFolder, kLockName)) return true;
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool MendTempFolder() {
  if (gTempLock != INVALID_HANDLE_VALUE) {
    if (OwnFolderStands()) return false;
    // What is left of it goes as when the program quits.
    ReleaseTempFolder();
    gOwnFolderLost = true;
  } else if (!gOwnFolderLost) {
    return false;
  }
  gTempFolder[0] = 0;
  // A refused "Shown" was said already this run.
  const bool shownSaid = gShownRefusalSaid;
  InitTempFolder();
  gShownRefusalSaid = shownSaid;
  ClaimTempFolder();
  gOwnFolderLost = !OwnsTempFolder();
  return true;
}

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
  // A note names a file of the user's: the user alone reads it.
  const SECURITY_DESCRIPTOR ownerOnly{kOwnerOnlyPermissions};
  note->LimitAccess(&ownerOnly);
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
  if (!MakeFolderIn(kShownName, gSharedTempFolder, kept, &gShownRefusalSaid) ||
      std::strlen(kept) + 2 >= kPathRoom)
    return false;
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
