// Files, folders and folder walks of the platform layer over POSIX, with the
// errno mapping that every POSIX failure of the layer goes through.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/kernel.h"

namespace {

// Carries out Win32-style calls on files, folders and attributes with POSIX ones. A handle is a
// pointer to a heap object that begins with a magic number, which the As functions check before
// they give the object back. An open file carries its own position and what its open found, which
// serves until the shared counter gChanges moves. Failures end in a thread-local last error; for a
// missing entry the look at its folder is put off until the error is read, so calls that make,
// move or remove folders settle a pending error first.
constexpr uint32_t kFileMagic = 0x51424648;  // a live file handle
constexpr uint32_t kFindMagic = 0x51424657;  // a live folder walk
const char kAttributeName[] = "user.quillbarrow.attributes";
// Bits that POSIX modes cannot hold, kept as a decimal number in the extended attribute. Read-only
// is not among them, as it follows from the owner's write bit.
constexpr DWORD kExtendedBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr uint64_t kEpochDifference = 11644473600ULL;  // seconds from 1601 to 1970

struct FileObject {
  // The magic stays the first field of all three handle types, since the As functions read it
  // before they know which type the handle points to.
  uint32_t magic;
  int fd;
  // Where the next read or write goes: the handle keeps its own position and
  // reads and writes there (pread, pwrite), so that no seek is ever a call.
  int64_t position;
  // Nothing has been done on the handle since it was opened: its position is
  // 0, and st holds what the open found, while the layer has changed no file
  // since (gChanges at the open) and known is set.
  bool untouched;
  // Set for regular files that the open looked at. It stays false for folders and for files made
  // by an exclusive open, whose st was never filled, so StatOf asks the system about them.
  bool known;
  uint64_t changes;
  struct stat st;
};

// Counts the changes the layer makes to files (writes, sizes, times,
// creations, deletions, renames, attributes), so that a handle can tell
// whether what its open found may still hold.
uint64_t gChanges = 0;

// Counting a change that then fails costs untouched handles a fresh fstat; a change left uncounted
// would let them report an old size or time.
void NoteChange() { gChanges++; }

// What the handle's file is now: the open's finding while it may still hold.
int StatOf(FileObject* f, struct stat* st) {
  // A handle opened when gChanges was 7 answers from st while the counter is still 7. A write
  // through some other handle makes it 8, and from then on this handle is looked at with fstat.
  if (f->untouched && f->known && f->changes == gChanges) {
    *st = f->st;
    return 0;
  }
  return fstat(f->fd, st);
}

// A matched name with its data already filled in, so that FindNextFileA has nothing left to read
// from the disk.
struct FindEntry {
  std::string name;
  WIN32_FIND_DATAA data;
};

struct FindObject {
  uint32_t magic;
  std::vector<FindEntry> entries;
  // Index of the entry that the next FindNextFileA gives out. FindFirstFileA gives out entry 0
  // itself and leaves this at 1.
  size_t next;
};

// A folder of the program's own, opened without following links; the walk
// reads a descriptor of its own, so that fd stays for the deletions.
struct OwnFolderObject {
  uint32_t magic;
  int fd;
  // Null until NextOwnFolderEntry first needs it. closedir also closes the descriptor beneath it,
  // so CloseHandle closes fd separately.
  DIR* walk;
};

constexpr uint32_t kOwnFolderMagic = 0x5142464f;

OwnFolderObject* AsOwnFolder(HANDLE h) {
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  auto* f = static_cast<OwnFolderObject*>(h);
  return f->magic == kOwnFolderMagic ? f : nullptr;
}

// Null, INVALID_HANDLE_VALUE and a live handle of another kind all give null, so a caller needs
// one test for them.
FileObject* AsFile(HANDLE h) {
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  auto* f = static_cast<FileObject*>(h);
  return f->magic == kFileMagic ? f : nullptr;
}

FindObject* AsFind(HANDLE h) {
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  auto* f = static_cast<FindObject*>(h);
  return f->magic == kFindMagic ? f : nullptr;
}

// Tells a missing file from a missing folder: for "/a/b/c/" the trailing separator goes and "/a/b"
// is looked at. For "/a" the folder is the root itself, which cutting at position 0 would have
// turned into an empty string.
bool FolderOfPathExists(const char* path) {
  std::string p(path);
  while (p.size() > 1 && p.back() == kPathSeparator) p.pop_back();
  size_t cut = p.rfind(kPathSeparator);
  if (cut == std::string::npos) return true;  // relative to the working folder
  std::string folder = cut == 0 ? std::string(1, kPathSeparator) : p.substr(0, cut);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// FILETIME counts steps of 100 ns from 1601, so the seconds are shifted by the epoch difference
// before scaling. The start of 1970 becomes 11644473600 * 10000000 = 116444736000000000 ticks,
// split into two 32-bit halves.
FILETIME ToFileTime(const struct timespec& t) {
  uint64_t ticks = (uint64_t(t.tv_sec) + kEpochDifference) * 10000000ULL + uint64_t(t.tv_nsec) / 100;
  return FILETIME{DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
}

bool IsZero(const FILETIME* t) { return !t || (t->dwLowDateTime == 0 && t->dwHighDateTime == 0); }

// The way back from ToFileTime. A null or zero time becomes UTIME_OMIT, with which futimens leaves
// that time as it is.
struct timespec ToTimespec(const FILETIME* t) {
  struct timespec ts;
  if (IsZero(t)) {
    ts.tv_sec = 0;
    ts.tv_nsec = UTIME_OMIT;
    return ts;
  }
  uint64_t ticks = (uint64_t(t->dwHighDateTime) << 32) | t->dwLowDateTime;
  uint64_t seconds = ticks / 10000000ULL;
  // Times before 1970 are held at second 0, since the unsigned subtraction would otherwise wrap to
  // a huge value.
  ts.tv_sec = seconds >= kEpochDifference ? time_t(seconds - kEpochDifference) : 0;
  // The rest below a second is in 100 ns steps: 5000000 left-over ticks make 500000000 ns, half a
  // second.
  ts.tv_nsec = long((ticks % 10000000ULL) * 100);
  return ts;
}

// The name's last component begins with '.'.
bool DotName(const char* path) {
  // Trailing separators go first, so "/home/.x/" is judged by ".x". Without this the last
  // component would be empty and the folder would not count as hidden.
  std::string p(path);
  while (p.size() > 1 && p.back() == kPathSeparator) p.pop_back();
  size_t cut = p.rfind(kPathSeparator);
  std::string last = cut == std::string::npos ? p : p.substr(cut + 1);
  return !last.empty() && last[0] == '.' && last != "." && last != "..";
}

DWORD StoredBits(const char* path) {
  char text[32];
  // One byte is held back for the terminator, because the text is stored without one. A missing
  // attribute, a value that does not fit and a file system without such attributes all read as no
  // bits.
  ssize_t n = getxattr(path, kAttributeName, text, sizeof text - 1);
  if (n <= 0) return 0;
  text[n] = 0;
  // The mask keeps a stored number from bringing in bits that the file's mode must decide, such as
  // read-only or directory.
  return DWORD(std::strtoul(text, nullptr, 10)) & kExtendedBits;
}

// The entry at path: 0 with st describing what a link points to (or, for a
// link that points nowhere, the link itself, *dangling set), else the errno of
// following it (st then describes a link that cannot be followed). A name
// that is no link is looked at once.
int LookAt(const char* path, struct stat* st, bool* isLink, bool* dangling) {
  *isLink = false;
  *dangling = false;
  // lstat comes first so that a link is seen as a link; for anything else its result is already
  // the answer and a second call is saved.
  if (lstat(path, st) != 0) return errno;
  if (!S_ISLNK(st->st_mode)) return 0;
  *isLink = true;
  // The target goes into a structure of its own, so that a failed stat leaves the link's own data
  // in *st for the caller.
  struct stat target;
  if (stat(path, &target) == 0) {
    *st = target;
    return 0;
  }
  // ENOENT means that the link leads nowhere, which counts as success with *dangling set. Another
  // error, such as ELOOP for links in a circle, goes back to the caller while *isLink stays true.
  if (errno != ENOENT) return errno;
  *dangling = true;
  return 0;
}

// withStored: with the bits kept in the extended attribute.
DWORD AttributesOf(const char* path, const struct stat& st, bool isLink, bool withStored = true) {
  // The stored bits cost a further system call per path, which withStored = false saves. A dot
  // name is still reported as hidden then.
  DWORD a = withStored ? StoredBits(path) : 0;
  if (isLink) a |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  // Only the owner's write bit counts: mode 0464 is read-only here although the group may write.
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (DotName(path)) a |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL stands alone by the Win32 rule, so it is given just when no other bit is
  // set.
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

void FillAttributeData(const char* path, const struct stat& st, bool isLink, WIN32_FILE_ATTRIBUTE_DATA* d,
                       bool withStored = true) {
  d->dwFileAttributes = AttributesOf(path, st, isLink, withStored);
  // struct stat has no time of birth, so the time of the last status change stands in for the
  // creation time. It moves on with a chmod or a rename.
  d->ftCreationTime = ToFileTime(st.st_ctim);
  d->ftLastAccessTime = ToFileTime(st.st_atim);
  d->ftLastWriteTime = ToFileTime(st.st_mtim);
  // A folder's st_size is the file system's own bookkeeping, so folders are reported with size 0.
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  d->nFileSizeHigh = DWORD(size >> 32);
  d->nFileSizeLow = DWORD(size & 0xFFFFFFFF);
}

int AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// ASCII case ignored (letters compared as capitals, as NTFS does, so '_' sorts
// after the letters), then bytes.
bool NameBefore(const std::string& a, const std::string& b) {
  // "ab" comes before "ABC", because the shared part is equal and the shorter name goes first. "A"
  // and "a" tie until the last line, where the byte order puts "A" first, so two different names
  // never compare as equal and the sorted order is fixed.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    int ca = AsciiUpper(static_cast<unsigned char>(a[i])), cb = AsciiUpper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// By the Win32 convention "*.*" also takes names without a dot, which fnmatch would leave out, so
// both patterns skip the matching.
bool AllPattern(const std::string& pattern) { return pattern == "*" || pattern == "*.*"; }

bool FillFindData(const std::string& folder, const std::string& name, WIN32_FIND_DATAA* out) {
  // The name and its terminator must fit cFileName. A longer name is left out of the listing,
  // since a cut one would name another entry or none.
  if (name.size() >= sizeof out->cFileName) return false;
  std::string full = folder + kPathSeparator + name;
  struct stat st;
  bool isLink = false, dangling = false;
  // A link that cannot be followed is listed as the link it is.
  if (LookAt(full.c_str(), &st, &isLink, &dangling) != 0 && !isLink) return false;
  std::memset(out, 0, sizeof *out);
  WIN32_FILE_ATTRIBUTE_DATA d;
  FillAttributeData(full.c_str(), st, isLink, &d);
  // The dot entries are not hidden by their names, but the folder they stand for may carry a
  // stored hidden bit, which is taken off here.
  if (name == "." || name == "..") d.dwFileAttributes &= ~FILE_ATTRIBUTE_HIDDEN;
  // Taking the hidden bit off may have left nothing, and then FILE_ATTRIBUTE_NORMAL is due again.
  if (d.dwFileAttributes == 0) d.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  out->dwFileAttributes = d.dwFileAttributes;
  out->ftCreationTime = d.ftCreationTime;
  out->ftLastAccessTime = d.ftLastAccessTime;
  out->ftLastWriteTime = d.ftLastWriteTime;
  out->nFileSizeHigh = d.nFileSizeHigh;
  out->nFileSizeLow = d.nFileSizeLow;
  std::memcpy(out->cFileName, name.c_str(), name.size() + 1);
  return true;
}

// Runs step (a read or a write of count - offset bytes at offset) until count
// bytes have moved, again after a signal and after a short transfer; a step
// that moves nothing (the end of a file) ends it. *done gets what moved.
template <typename Step>
BOOL TransferAll(DWORD count, DWORD* done, Step step) {
  DWORD total = 0;
  while (total < count) {
    // After a short transfer the step goes on where it stopped: with count 100 and 60 bytes moved,
    // it is asked for 40 bytes at offset 60.
    ssize_t n = step(total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastErrorFromErrno(errno);
      // Bytes moved before the failure are still reported, so that ReadFile and WriteFile can move
      // the handle's position past them.
      if (done) *done = total;
      return FALSE;
    }
    if (n == 0) break;
    total += DWORD(n);
  }
  if (done) *done = total;
  return TRUE;
}

}  // namespace

// Codes without a case of their own become ERROR_GEN_FAILURE. EEXIST gives ERROR_FILE_EXISTS; the
// callers that make folders or rename answer ERROR_ALREADY_EXISTS themselves before they come
// here.
DWORD Win32ErrorFromErrno(int error, const char* path) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      // Win32 tells a missing file from a missing folder, while POSIX has one code for both. With
      // "/a" there but "/a/b" missing, "/a/b/c" gives ERROR_PATH_NOT_FOUND and "/a/x" gives
      // ERROR_FILE_NOT_FOUND.
      return (path && !FolderOfPathExists(path)) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
      return ERROR_BUSY;
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ENOTSUP:
      return ERROR_NOT_SUPPORTED;
    default:
      return ERROR_GEN_FAILURE;
  }
}

namespace {

thread_local DWORD gLastError = ERROR_SUCCESS;
// A missing entry whose folder is not looked at yet: gLastError holds
// ERROR_FILE_NOT_FOUND until the look at the folder of gUnsettledPath says.
thread_local bool gErrorUnsettled = false;
// A copy of the path, since the caller's buffer may be gone or reused by the time the error is
// read.
thread_local std::string gUnsettledPath;

}  // namespace

// Must run before a folder is made, moved or removed. If opening "/a/f" failed because "/a" was
// missing and "/a" is then created, a later look would wrongly find the folder and report the file
// as missing.
void SettleLastError() {
  if (!gErrorUnsettled) return;
  gErrorUnsettled = false;
  if (!FolderOfPathExists(gUnsettledPath.c_str())) gLastError = ERROR_PATH_NOT_FOUND;
}

DWORD GetLastError() {
  SettleLastError();
  return gLastError;
}

// Dropping the unsettled mark keeps a later SettleLastError from overwriting this newer error with
// the outcome of an older path.
void SetLastError(DWORD error) {
  gErrorUnsettled = false;
  gLastError = error;
}

void SetLastErrorFromErrno(int error, const char* path) {
  // Probing for files that may not exist is common and the reason is often not asked for, so the
  // extra stat waits for GetLastError or SettleLastError.
  if (error == ENOENT && path) {
    gLastError = ERROR_FILE_NOT_FOUND;
    gUnsettledPath.assign(path);
    gErrorUnsettled = true;
    return;
  }
  SetLastError(Win32ErrorFromErrno(error, path));
}

// Opens in four steps: the disposition becomes open flags, refused creations are turned away, the
// file is opened, and what was opened is checked by its descriptor. The sharing mode and the
// template handle are ignored.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC | O_NONBLOCK;
  bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  flags |= (read && write) ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
  // Nothing is written through a link, whether it points somewhere or not.
  if (write) flags |= O_NOFOLLOW;
  switch (disposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Asked before the open, because the open itself would already create the file.
  if ((flags & O_CREAT) && IsCreationRefused(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The descriptor's permissions can only take bits away. One read from a file with mode 0755
  // gives 0666 & 0755 = 0644, from which the process umask takes its share as well.
  mode_t mode = 0666;
  if (security && security->lpSecurityDescriptor)
    mode &= mode_t(static_cast<const SECURITY_DESCRIPTOR*>(security->lpSecurityDescriptor)->permissions);
  int fd = open(path, flags, mode);
  if (fd < 0) {
    SetLastErrorFromErrno(errno, path);
    return INVALID_HANDLE_VALUE;
  }
  // A file made new by this open changes no other; one emptied or perhaps
  // made over may be another handle's.
  if ((flags & O_TRUNC) || (flags & (O_CREAT | O_EXCL)) == O_CREAT) NoteChange();
  // gChanges is read after NoteChange above, so the change counted for this open does not void the
  // handle's own finding.
  auto* object = new FileObject{kFileMagic, fd, 0, true, false, gChanges, {}};
  // A file made by this very open (O_EXCL) is a new regular file; anything
  // else is looked at, and what is found serves while nothing changes.
  if ((flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL)) {
    struct stat& st = object->st;
    // Folders can be opened only for reading and only when the caller asks with
    // FILE_FLAG_BACKUP_SEMANTICS, the Win32 convention for folder handles.
    bool folderAllowed = (flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) && !write;
    // The check is made on the descriptor, so it speaks of the very object that was opened even if
    // the path has been given to another since. Devices, FIFOs and folders not asked for are
    // turned away.
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (folderAllowed && S_ISDIR(st.st_mode)))) {
      delete object;
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    // A folder changes with every entry made or gone in it: looked at anew.
    object->known = S_ISREG(st.st_mode);
  }
  // O_NONBLOCK kept a FIFO or a device from holding up the open; on the
  // regular files and folders that pass it changes nothing, so it stays.
  SetLastError(ERROR_SUCCESS);
  return object;
}

// Works from the descriptor alone. As the handle keeps no path, neither dot names nor the stored
// bits show up in these attributes.
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
  FileObject* f = AsFile(file);
  struct stat st;
  if (!f || !information || StatOf(f, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::memset(information, 0, sizeof *information);
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  information->dwFileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  information->ftCreationTime = ToFileTime(st.st_ctim);
  information->ftLastAccessTime = ToFileTime(st.st_atim);
  information->ftLastWriteTime = ToFileTime(st.st_mtim);
  uint64_t device = uint64_t(st.st_dev), index = uint64_t(st.st_ino);
  // Folds a 64-bit device number into 32 bits: 0x100000003 gives 3 ^ 1 = 2. Together with the
  // index, which carries the inode number, it lets callers see whether two handles are the same
  // file.
  information->dwVolumeSerialNumber = DWORD(device ^ (device >> 32));
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  information->nFileSizeHigh = DWORD(size >> 32);
  information->nFileSizeLow = DWORD(size & 0xFFFFFFFF);
  information->nNumberOfLinks = DWORD(st.st_nlink);
  information->nFileIndexHigh = DWORD(index >> 32);
  information->nFileIndexLow = DWORD(index & 0xFFFFFFFF);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* done, LPVOID) {
  FileObject* f = AsFile(file);
  if (done) *done = 0;
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The position is about to move, so SetFilePointer may no longer take its shortcut to 0 and the
  // open's finding is given up.
  f->untouched = false;
  DWORD moved = 0;
  BOOL ok = TransferAll(count, &moved, [&](DWORD offset, DWORD left) {
    return pread(f->fd, static_cast<char*>(buffer) + offset, left, off_t(f->position + offset));
  });
  // Moves on by what was really read, after a failure too. Reading at the end of the file succeeds
  // with *done at 0.
  f->position += moved;
  if (done) *done = moved;
  return ok;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* done, LPVOID) {
  FileObject* f = AsFile(file);
  if (done) *done = 0;
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  f->untouched = false;
  // Counted before the write, as even a write that fails halfway may have changed the size that
  // other handles remember.
  NoteChange();
  DWORD moved = 0;
  BOOL ok = TransferAll(count, &moved, [&](DWORD offset, DWORD left) {
    return pwrite(f->fd, static_cast<const char*>(buffer) + offset, left, off_t(f->position + offset));
  });
  f->position += moved;
  if (done) *done = moved;
  return ok;
}

// Only computes and stores the new position; the descriptor's own offset is never used. A position
// beyond the end is allowed and does not grow the file by itself.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  FileObject* f = AsFile(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  int whence = method == FILE_BEGIN     ? SEEK_SET
               : method == FILE_CURRENT ? SEEK_CUR
               : method == FILE_END     ? SEEK_END
                                        : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t offset = distance;
  // With a high half the two parts form one signed 64-bit distance: high -1 and low -10 make -10.
  // Without it the 32-bit distance is extended with its sign.
  if (distanceHigh) offset = int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance));
  // A handle untouched since its open stands at 0.
  if (f->untouched && offset == 0 && whence != SEEK_END) {
    if (distanceHigh) *distanceHigh = 0;
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  f->untouched = false;
  int64_t base = 0;
  if (whence == SEEK_CUR) base = f->position;
  if (whence == SEEK_END) {
    struct stat st;
    if (StatOf(f, &st) != 0) {
      SetLastErrorFromErrno(errno);
      return INVALID_SET_FILE_POINTER;
    }
    // With the end at 100, a distance of -100 lands on 0 and is accepted, while -101 is refused as
    // a negative seek and leaves the position alone.
    base = int64_t(st.st_size);
  }
  if (offset < -base) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // A position lseek could not stand at.
  if (offset > 0 && base > std::numeric_limits<off_t>::max() - offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const int64_t at = base + offset;
  f->position = at;
  if (distanceHigh) *distanceHigh = LONG(uint64_t(at) >> 32);
  // A low half of 0xFFFFFFFF is a valid result that equals INVALID_SET_FILE_POINTER, so callers
  // tell the two apart by this cleared error.
  SetLastError(ERROR_SUCCESS);
  return DWORD(uint64_t(at) & 0xFFFFFFFF);
}

BOOL SetEndOfFile(HANDLE file) {
  FileObject* f = AsFile(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  f->untouched = false;
  NoteChange();
  // Cuts the file at the handle's position or, beyond the end, extends it with zero bytes. The
  // position itself stays.
  if (ftruncate(f->fd, off_t(f->position)) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  FileObject* f = AsFile(file);
  struct stat st;
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (StatOf(f, &st) != 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_FILE_SIZE;
  }
  uint64_t size = uint64_t(st.st_size);
  if (sizeHigh) *sizeHigh = DWORD(size >> 32);
  // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE; the cleared error marks it
  // as a real answer.
  SetLastError(ERROR_SUCCESS);
  return DWORD(size & 0xFFFFFFFF);
}

// Closes files and the program's own folders. The handle of a folder walk is not taken here and
// ends with ERROR_INVALID_HANDLE; that one goes to FindClose.
BOOL CloseHandle(HANDLE object) {
  if (OwnFolderObject* folder = AsOwnFolder(object)) {
    folder->magic = 0;
    if (folder->walk) closedir(folder->walk);
    close(folder->fd);
    delete folder;
    return TRUE;
  }
  FileObject* f = AsFile(object);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  int fd = f->fd;
  f->magic = 0;
  delete f;
  // Linux has released the descriptor even when close reports EINTR, so this counts as closed.
  // Trying again could close a descriptor that another thread has just been given.
  if (close(fd) != 0 && errno != EINTR) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  struct stat st;
  // lstat, so that a link is judged and removed as itself and its target is left alone.
  if (!path || lstat(path, &st) != 0) {
    SetLastErrorFromErrno(path ? errno : EINVAL, path);
    return FALSE;
  }
  // POSIX asks only for write permission on the folder, so the Win32 refusal to delete read-only
  // files has to be made here by hand.
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) || IsDeletionRefused(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  NoteChange();
  if (unlink(path) != 0) {
    SetLastErrorFromErrno(errno, path);
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags) {
  SettleLastError();
  if (!existing || !newName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (IsChangeRefused(existing) || IsChangeRefused(newName)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  NoteChange();
  // The exclusive rename is tried first; the look at the file, which a
  // rename that fails needs, only then.
  if (!(flags & MOVEFILE_REPLACE_EXISTING) &&
      renameat2(AT_FDCWD, existing, AT_FDCWD, newName, RENAME_NOREPLACE) == 0)
    return TRUE;
  // Saved at once, since the lstat below may overwrite errno while the fallback and the final
  // error still need the rename's own reason.
  int renameError = errno;
  struct stat st;
  // A missing source is reported against its own path. From here on the source is known to exist,
  // so a remaining ENOENT concerns the folder of newName.
  if (lstat(existing, &st) != 0) {
    SetLastErrorFromErrno(errno, existing);
    return FALSE;
  }
  if (flags & MOVEFILE_REPLACE_EXISTING) {
    struct stat target;
    // rename could put a folder in the place of an empty one, whereas here an existing folder is
    // never replaced.
    if (lstat(newName, &target) == 0 && S_ISDIR(target.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (rename(existing, newName) != 0) {
      SetLastErrorFromErrno(errno, newName);
      return FALSE;
    }
    return TRUE;
  }
  int error = renameError;
  // A file system without the exclusive rename: a new link to a file is made
  // exclusively too, and the old name goes once it stands.
  if ((error == EINVAL || error == ENOSYS) && !S_ISDIR(st.st_mode)) {
    if (link(existing, newName) == 0) {
      unlink(existing);
      return TRUE;
    }
    error = errno;
  }
  // With a missing target folder the ENOENT becomes ERROR_PATH_NOT_FOUND, because newName is the
  // path that is looked at.
  SetLastError(error == EEXIST ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(error, newName));
  return FALSE;
}

BOOL MoveFileA(LPCSTR existing, LPCSTR newName) { return MoveFileExA(existing, newName, 0); }

BOOL RemoveDirectoryA(LPCSTR path) {
  SettleLastError();
  NoteChange();
  if (!path || rmdir(path) != 0) {
    SetLastErrorFromErrno(path ? errno : EINVAL, path);
    return FALSE;
  }
  return TRUE;
}

// Locks the whole file exclusively with flock; the byte range is ignored. Such a lock belongs to
// the open file, so two handles on one file exclude each other even within a process, and closing
// the handle releases it.
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD, DWORD, OVERLAPPED*) {
  FileObject* f = AsFile(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  int operation = LOCK_EX | ((flags & LOCKFILE_FAIL_IMMEDIATELY) ? LOCK_NB : 0);
  int result;
  do {
    result = flock(f->fd, operation);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    SetLastError(errno == EWOULDBLOCK ? ERROR_LOCK_VIOLATION : Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  SettleLastError();
  NoteChange();
  if (!path || mkdir(path, 0777) != 0) {
    int error = path ? errno : EINVAL;
    // Mapped at once and not left unsettled, with EEXIST taken out first because the table would
    // answer ERROR_FILE_EXISTS.
    SetLastError(error == EEXIST ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(error, path));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
  struct stat st;
  bool isLink = false, dangling = false;
  int error = path ? LookAt(path, &st, &isLink, &dangling) : EINVAL;
  if (error != 0) {
    SetLastErrorFromErrno(error, path);
    return INVALID_FILE_ATTRIBUTES;
  }
  // A link that points nowhere is an entry of its own.
  if (dangling) return FILE_ATTRIBUTE_REPARSE_POINT;
  // Leaves the last error as it was; only INVALID_FILE_ATTRIBUTES tells the caller to read it.
  return AttributesOf(path, st, isLink);
}

namespace {

// Shared by the two calls below, which have already checked the pointers. *d is written only when
// the entry could be looked at.
BOOL LookUpAttributeData(LPCSTR path, WIN32_FILE_ATTRIBUTE_DATA* d, bool withStored) {
  struct stat st;
  bool isLink = false, dangling = false;
  if (int error = LookAt(path, &st, &isLink, &dangling); error != 0) {
    SetLastErrorFromErrno(error, path);
    return FALSE;
  }
  FillAttributeData(path, st, isLink, d, withStored);
  // A link that points nowhere is an entry of its own, as GetFileAttributesA says.
  if (dangling) {
    d->dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    d->nFileSizeHigh = 0;
    d->nFileSizeLow = 0;
  }
  return TRUE;
}

}  // namespace

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  if (!path || !information || level != GetFileExInfoStandard) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return LookUpAttributeData(path, static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information), true);
}

// Skips the read of the extended attribute, so hidden, system and archive bits that were stored
// there do not show up; use GetFileAttributesExA where they matter.
BOOL GetFileBasicInfoA(LPCSTR path, WIN32_FILE_ATTRIBUTE_DATA* information) {
  if (!path || !information) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return LookUpAttributeData(path, information, false);
}

BOOL GetFileSecurityA(LPCSTR path, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR descriptor,
                      DWORD length, DWORD* needed) {
  if (!path || requested != DACL_SECURITY_INFORMATION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Set before the length is checked, so a first call with no buffer can ask how much room is
  // needed.
  if (needed) *needed = sizeof(SECURITY_DESCRIPTOR);
  if (!descriptor || length < sizeof(SECURITY_DESCRIPTOR)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  struct stat st;
  if (stat(path, &st) != 0) {
    SetLastErrorFromErrno(errno, path);
    return FALSE;
  }
  // The nine permission bits are all the descriptor carries. Passed on to CreateFileA, they limit
  // the mode of a new file.
  descriptor->permissions = DWORD(st.st_mode & 0777);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  struct stat st;
  if (!path || stat(path, &st) != 0) {
    SetLastErrorFromErrno(path ? errno : EINVAL, path);
    return FALSE;
  }
  NoteChange();
  mode_t mode = st.st_mode & 07777;
  // Read-only takes every write bit away, but lifting it gives back the owner's alone: 0664
  // becomes 0444 and then 0644.
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (mode != (st.st_mode & 07777) && chmod(path, mode) != 0) {
    SetLastErrorFromErrno(errno, path);
    return FALSE;
  }
  DWORD bits = attributes & kExtendedBits;
  int result;
  if (bits) {
    char text[16];
    // Stored without its terminator, which StoredBits adds again. Ten digits are the most a 32-bit
    // number needs, so 16 bytes are enough.
    int n = std::snprintf(text, sizeof text, "%u", unsigned(bits));
    result = setxattr(path, kAttributeName, text, size_t(n), 0);
  } else {
    result = removexattr(path, kAttributeName);
    // No bits to keep and no attribute to remove is already the state asked for, also on a file
    // system that has no such attributes.
    if (result != 0 && (errno == ENODATA || errno == ENOTSUP)) result = 0;
  }
  if (result != 0) {
    SetLastErrorFromErrno(errno, path);
    return FALSE;
  }
  return TRUE;
}

// Reads, matches and sorts the whole folder at once. The walk is thus a snapshot: entries made or
// deleted later do not change what FindNextFileA gives out.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string whole(pattern);
  size_t cut = whole.rfind(kPathSeparator);
  std::string folder =
      cut == std::string::npos ? "." : (cut == 0 ? std::string(1, kPathSeparator) : whole.substr(0, cut));
  std::string match = cut == std::string::npos ? whole : whole.substr(cut + 1);
  if (IsListingRefused(folder.c_str())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    int error = errno;
    // ENOENT here speaks of the folder itself, so it is a missing path and not a missing file.
    SetLastError(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(error));
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::string> names;
  bool all = AllPattern(match);
  while (struct dirent* entry = readdir(dir)) {
    std::string name(entry->d_name);
    // With flags 0 the match heeds case, and "*" also takes names that begin with a dot.
    if (all || fnmatch(match.c_str(), name.c_str(), 0) == 0) names.push_back(name);
  }
  closedir(dir);
  // readdir gives no particular order; "." and ".." are put first and NameBefore orders the rest.
  auto dots = [](const std::string& n) { return n == "." ? 0 : (n == ".." ? 1 : 2); };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    if (dots(a) != dots(b)) return dots(a) < dots(b);
    return NameBefore(a, b);
  });
  // FillFindData adds a separator of its own, so the root becomes empty here to give "/name" and
  // not "//name".
  std::string base = folder == std::string(1, kPathSeparator) ? std::string() : folder;
  auto* find = new FindObject{kFindMagic, {}, 0};
  for (const std::string& name : names) {
    FindEntry e;
    e.name = name;
    // Entries that vanished after the listing or whose names are too long are passed over. If none
    // is left, the search fails as if nothing had matched.
    if (FillFindData(base, name, &e.data)) find->entries.push_back(e);
  }
  if (find->entries.empty()) {
    find->magic = 0;
    delete find;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[0].data;
  find->next = 1;
  return find;
}

// *data is left untouched at the end of the walk, where ERROR_NO_MORE_FILES tells the normal end
// from a bad handle.
BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
  FindObject* find = AsFind(handle);
  if (!find || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = find->entries[find->next++].data;
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  FindObject* find = AsFind(handle);
  if (!find) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  find->magic = 0;
  delete find;
  return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  FileObject* f = AsFile(file);
  struct stat st;
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (StatOf(f, &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (creation) *creation = ToFileTime(st.st_ctim);
  if (lastAccess) *lastAccess = ToFileTime(st.st_atim);
  if (lastWrite) *lastWrite = ToFileTime(st.st_mtim);
  return TRUE;
}

// The creation time is ignored, since POSIX offers no way to set the status change time that
// stands in for it.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  FileObject* f = AsFile(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // With nothing to set, the handle stays untouched and the change counter still, so findings
  // already made keep serving.
  if (IsZero(lastAccess) && IsZero(lastWrite)) return TRUE;
  f->untouched = false;
  NoteChange();
  struct timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
  if (futimens(f->fd, times) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n < 0) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  // readlink adds no terminator, so one more byte is needed: a path of 20 characters asks for a
  // size of at least 21.
  if (!buffer || DWORD(n) + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, path, size_t(n));
  buffer[n] = 0;
  SetLastError(ERROR_SUCCESS);
  return DWORD(n);
}

// --- Folders of the program's own.

HANDLE OpenOwnFolder(HANDLE parent, LPCSTR path, DWORD disposition) {
  OwnFolderObject* in = parent ? AsOwnFolder(parent) : nullptr;
  std::string name(path ? path : "");
  // A trailing separator would have the open follow a link.
  while (name.size() > 1 && name.back() == kPathSeparator) name.pop_back();
  if ((parent && !in) || name.empty() || (!parent && name[0] != kPathSeparator) ||
      (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS && disposition != CREATE_NEW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const int at = in ? in->fd : AT_FDCWD;
  if (disposition != OPEN_EXISTING) {
    SettleLastError();
    NoteChange();
    // An existing entry is no failure for OPEN_ALWAYS; the open below then finds out whether it
    // really is a folder. Mode 0700 keeps other users out of a new one.
    if (mkdirat(at, name.c_str(), 0700) != 0 && (errno != EEXIST || disposition == CREATE_NEW)) {
      int error = errno;
      SetLastError(error == EEXIST ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(error, path));
      return INVALID_HANDLE_VALUE;
    }
  }
  int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Kept before the clean-up and the look below, both of which may overwrite errno.
    int error = errno;
    // A folder made new here that cannot be opened (no descriptor is left)
    // goes again: nobody else knows it, and nothing would ever remove it.
    if (disposition == CREATE_NEW) unlinkat(at, name.c_str(), AT_REMOVEDIR);
    struct stat st;
    // A link may fail the open with either code, and ENOTDIR also stands for a plain file. The
    // entry itself decides: a link gives ERROR_CANT_RESOLVE_FILENAME, a file ERROR_ACCESS_DENIED.
    bool link = (error == ELOOP || error == ENOTDIR) &&
                fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    SetLastError(link ? ERROR_CANT_RESOLVE_FILENAME
                      : (error == ENOTDIR ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(error, path)));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // The owner is read from the open descriptor, so the answer holds for the folder that will be
  // used. One that belongs to another user is refused, even if it could be opened.
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return new OwnFolderObject{kOwnFolderMagic, fd, nullptr};
}

BOOL NextOwnFolderEntry(HANDLE folder, WIN32_FIND_DATAA* data) {
  OwnFolderObject* f = AsOwnFolder(folder);
  if (!f || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!f->walk) {
    // Opening "." anew gives the walk a read offset of its own, which a duplicated descriptor
    // would share with fd. fdopendir takes the new descriptor over on success; on failure it must
    // be closed here.
    int walkFd = openat(f->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (walkFd < 0 || !(f->walk = fdopendir(walkFd))) {
      if (walkFd >= 0) close(walkFd);
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
  }
  // Unlike FindNextFileA this reads the live folder, unsorted, and leaves out the dot entries and
  // names that do not fit.
  while (dirent* entry = readdir(f->walk)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
        std::strlen(name) >= sizeof data->cFileName)
      continue;
    struct stat st;
    // Looked up through the folder's descriptor without following links, so a link is reported as
    // a link and never as the folder it may lead to.
    if (fstatat(f->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = S_ISLNK(st.st_mode)   ? FILE_ATTRIBUTE_REPARSE_POINT
                             : S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY
                                                   : FILE_ATTRIBUTE_NORMAL;
    data->ftCreationTime = ToFileTime(st.st_ctim);
    data->ftLastAccessTime = ToFileTime(st.st_atim);
    data->ftLastWriteTime = ToFileTime(st.st_mtim);
    data->nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
    data->nFileSizeLow = DWORD(uint64_t(st.st_size) & 0xFFFFFFFF);
    std::memcpy(data->cFileName, name, std::strlen(name) + 1);
    return TRUE;
  }
  SetLastError(ERROR_NO_MORE_FILES);
  return FALSE;
}

int64_t OwnFolderPosition(HANDLE folder) {
  OwnFolderObject* f = AsOwnFolder(folder);
  // A telldir mark, not a count of entries. It has meaning only for this folder's walk, and 0
  // stands for a walk not begun.
  return f && f->walk ? int64_t(telldir(f->walk)) : 0;
}

// Takes 0 for the start or a value that OwnFolderPosition gave for this same handle; other numbers
// mean nothing to seekdir.
void SetOwnFolderPosition(HANDLE folder, int64_t position) {
  OwnFolderObject* f = AsOwnFolder(folder);
  if (!f) return;
  WIN32_FIND_DATAA unused;
  if (!f->walk) {
    // Opens the walk, then stands at its start again.
    if (!NextOwnFolderEntry(folder, &unused)) return;
  }
  if (position == 0)
    rewinddir(f->walk);
  else
    seekdir(f->walk, long(position));
}

BOOL DeleteOwnFolderEntry(HANDLE folder, LPCSTR name, BOOL isFolder) {
  OwnFolderObject* f = AsOwnFolder(folder);
  // A name with a separator could reach into another folder, so only direct entries of this one
  // are accepted.
  if (!f || !name || !name[0] || std::strchr(name, kPathSeparator)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (isFolder) SettleLastError();
  NoteChange();
  // isFolder must fit the entry: AT_REMOVEDIR removes only an empty folder, and without it a
  // folder is refused. A link is removed as itself.
  if (unlinkat(f->fd, name, isFolder ? AT_REMOVEDIR : 0) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

namespace {

// $TMPDIR (else /tmp) with the separator after it.
std::string TemporaryBase() {
  const char* base = std::getenv("TMPDIR");
  // A relative or empty TMPDIR is passed over, because OpenOwnFolder without a parent takes
  // absolute paths only.
  if (!base || base[0] != kPathSeparator) base = "/tmp";
  std::string folder = std::string(base);
  while (folder.size() > 1 && folder.back() == kPathSeparator) folder.pop_back();
  // "/var/tmp//" ends as "/var/tmp/", while a bare "/" already is its own separator and gets no
  // second one.
  if (folder.back() != kPathSeparator) folder += kPathSeparator;
  return folder;
}

}  // namespace

// Only composes the path and creates nothing. The user id at its end, as in "-1000", gives each
// user a separate name in the shared temporary folder.
BOOL GetUserTemporaryFolderPath(LPSTR path, DWORD room) {
  const std::string folder = TemporaryBase() + "quillbarrow-" + std::to_string(unsigned(getuid()));
  if (!path || folder.size() + 1 > room) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  std::memcpy(path, folder.c_str(), folder.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL MakeTemporaryOwnFolder(LPSTR path, DWORD room) {
  std::string pattern = TemporaryBase() + "quillbarrow-XXXXXX";
  // Checked before anything is made, since a folder whose name did not fit the buffer would be
  // left behind unknown. mkdtemp keeps the length, so the check still holds afterwards.
  if (!path || pattern.size() + 1 > room) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  // mkdtemp writes the chosen letters over the X's in place, so it needs a writable, terminated
  // copy. The terminator counts in text.size() and is copied out with the name.
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back(0);
  SettleLastError();
  NoteChange();
  if (!mkdtemp(text.data())) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  std::memcpy(path, text.data(), text.size());
  return TRUE;
}
