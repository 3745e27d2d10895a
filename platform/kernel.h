// Kernel services of the platform layer: the process heap and the thread's
// last-error value, implemented over the C library.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// Heap flags.
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

// Error values (GetLastError).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_LOCK_VIOLATION = 33;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

// The process heap. HeapSize reports exactly the size that was last asked for
// the block (HeapAlloc or HeapReAlloc), never a rounded-up size.
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);

// Pages of their own, zeroed (VirtualAlloc with MEM_COMMIT | MEM_RESERVE and
// PAGE_READWRITE, at no given address), aligned to the allocation granularity
// of 64 KiB; released whole (VirtualFree with size 0 and MEM_RELEASE). A large
// region is laid out for the system's large pages where it has them.
constexpr DWORD MEM_COMMIT = 0x00001000;
constexpr DWORD MEM_RESERVE = 0x00002000;
constexpr DWORD MEM_RELEASE = 0x00008000;
constexpr DWORD PAGE_READWRITE = 0x04;
LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect);
BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type);

DWORD GetLastError();
void SetLastError(DWORD error);

// String comparison (CompareStringA). Only the flag NORM_IGNORECASE is known;
// it folds ASCII letters and nothing else. Bytes compare as unsigned values.
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD NORM_IGNORECASE = 0x00000001;
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// A length of -1 means NUL-terminated. Returns 0 (ERROR_INVALID_PARAMETER)
// for a null text or an unknown flag.
int CompareStringA(LCID locale, DWORD flags, LPCSTR a, int lengthA, LPCSTR b, int lengthB);

// The 8-bit code page of file names and of every ANSI call: texts handed to the
// ...A functions are in it and pass to POSIX unchanged.
inline constexpr char kFileNameCharset[] = "UTF-8";
// The separator of path components, wherever a path is built or split.
inline constexpr char kPathSeparator = '/';

// The one mapping from a POSIX errno value to the Windows error value. With a
// path, ENOENT becomes ERROR_PATH_NOT_FOUND when the path's folder is missing
// too, as Windows tells the two apart.
DWORD Win32ErrorFromErrno(int error, const char* path = nullptr);
// SetLastError(Win32ErrorFromErrno(error, path)), but the look at the folder
// that tells ERROR_PATH_NOT_FOUND from ERROR_FILE_NOT_FOUND waits until
// GetLastError asks: most callers only want to know that nothing is there.
// The layer settles such an error (SettleLastError) before it makes, moves or
// removes a folder itself, so that the answer is what the failed call met.
void SetLastErrorFromErrno(int error, const char* path = nullptr);
void SettleLastError();

// --- Files and folders (platform/kernel_files.cpp). Paths are 8-bit texts in
// kFileNameCharset and pass to POSIX unchanged.
//
// Attributes: FILE_ATTRIBUTE_DIRECTORY for a folder; FILE_ATTRIBUTE_READONLY
// when the owner may not write; FILE_ATTRIBUTE_HIDDEN for a name that begins
// with '.', or when the user extended attribute "user.quillbarrow.attributes"
// holds it. That attribute keeps, as a decimal number, the bits that have no
// POSIX form (hidden, system, archive); SetFileAttributesA writes it and fails
// with ERROR_NOT_SUPPORTED where the file system keeps no extended attributes.
// A file with none of these reports FILE_ATTRIBUTE_NORMAL. A symbolic link
// reports what it points to with FILE_ATTRIBUTE_REPARSE_POINT added (so a
// link to a folder is a folder and a reparse point, as on NTFS); one that
// points to nothing reports FILE_ATTRIBUTE_REPARSE_POINT alone, so that its
// name still counts as taken.
//
// Folder walks (FindFirstFileA) list "." and ".." first, then the entries
// sorted by name, ASCII case ignored (letters compared as capitals) and then
// by bytes, as an NTFS folder lists them. Only regular files and folders are opened by CreateFileA,
// and the open never waits: a pipe, a socket or a device fails with
// ERROR_ACCESS_DENIED, and so does a folder. A handle with write access is
// never opened through a symbolic link (ERROR_CANT_RESOLVE_FILENAME). DeleteFileA refuses
// a read-only file (ERROR_ACCESS_DENIED), as Windows does. Sharing modes are
// accepted and not enforced.

constexpr DWORD MAX_PATH = 260;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// 100-nanosecond intervals since 1601-01-01 (UTC).
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// On this layer a security descriptor is the permission bits (read, write
// and execute for the owner, the group and others) that a file may grant.
// CreateFileA makes a new file granting no more than the descriptor of its
// security attributes, when they carry one, and the umask takes its share
// as well; without one the umask alone limits it.
struct SECURITY_DESCRIPTOR {
  DWORD permissions;
};
typedef SECURITY_DESCRIPTOR* PSECURITY_DESCRIPTOR;
typedef DWORD SECURITY_INFORMATION;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x00000004;
// What a file that its owner alone may read and write grants.
constexpr DWORD kOwnerOnlyPermissions = 0600;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

// What names one file system object: the volume (the device) and the index
// (the inode), with its attributes, times, size and links.
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};

// With this flag CreateFileA also opens a folder (for reading only), as a
// handle for GetFileInformationByHandle.
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* done, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* done, LPVOID overlapped);
// Without a high part the distance is a signed 32-bit value.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL CloseHandle(HANDLE object);
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
BOOL DeleteFileA(LPCSTR path);
// Gives the file or folder at existing the name newName. MoveFileA never
// replaces an entry of that name (ERROR_ALREADY_EXISTS); MoveFileExA with
// MOVEFILE_REPLACE_EXISTING replaces a file, never a folder. Both stay on one
// volume (ERROR_NOT_SAME_DEVICE).
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
BOOL MoveFileA(LPCSTR existing, LPCSTR newName);
BOOL MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags);
BOOL RemoveDirectoryA(LPCSTR path);
// An exclusive lock on the whole file for as long as the handle is open (the
// range is not looked at); with LOCKFILE_FAIL_IMMEDIATELY a lock another
// handle holds fails at once with ERROR_LOCK_VIOLATION. The lock goes with
// its handle, and with its process however that ends.
constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x00000001;
constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x00000002;
struct OVERLAPPED;
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lowCount, DWORD highCount,
                OVERLAPPED* overlapped);
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
DWORD GetFileAttributesA(LPCSTR path);
BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information);
// As GetFileAttributesExA at GetFileExInfoStandard, but the attributes leave
// out those kept in the user extended attribute (hidden only for a name that
// begins with '.', never system or archive): for callers that want to know
// whether the entry is there, a folder, or how long, one look less.
BOOL GetFileBasicInfoA(LPCSTR path, WIN32_FILE_ATTRIBUTE_DATA* information);
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
// The descriptor of what the file or folder at path grants (a link is
// followed); length is the room of descriptor in bytes. FALSE with
// ERROR_INSUFFICIENT_BUFFER, and the room needed, when it is too small.
BOOL GetFileSecurityA(LPCSTR path, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR descriptor,
                      DWORD length, DWORD* needed);
// The pattern's last component is "*", "*.*" (every entry) or a name pattern
// matched case-sensitively with '?' and '*'.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);
// Creation time is the status-change time; a null or zero FILETIME leaves a
// time as it is in SetFileTime, and the creation time cannot be set.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);
// The executable's full path, whatever the module. A path that does not fit
// the buffer is not cut: the result is 0 with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// --- Time. Milliseconds since the process started, in 32 bits (it wraps after
// about 49.7 days), read from the system's coarse clock where that ticks at
// least every 10 ms: the count moves in steps of that clock.
DWORD GetTickCount();

// Test hook: while set, GetTickCount answers what the source answers. Passing
// null restores the process clock.
typedef DWORD (*TickCountSource)();
void SetTickCountSource(TickCountSource source);

// --- The process's command line (platform/kernel_process.cpp). The program's
// entry point hands over its arguments first thing; until then the command
// line is empty. Each argument, the program's own first, is written as
// QuoteArgument writes it, and the arguments are joined by one blank. In
// UTF-16 a byte that does not belong to a valid UTF-8 sequence becomes the
// lone surrogate 0xDC00 + byte, which converts back to no code page, so such an
// argument is never taken for another name.
void SetProcessArguments(int argc, char** argv);
// 8-bit text as UTF-16 the way the command line is made: a byte that does not
// belong to a valid UTF-8 sequence becomes the lone surrogate 0xDC00 + byte.
std::u16string BytesAsUtf16(const char* text, size_t length);
// What the C runtime hands WinMain: the 8-bit line after the program's own
// argument; empty without arguments.
LPSTR GetCommandTailA();
LPWSTR GetCommandLineW();

typedef HANDLE HLOCAL;

// Splits a command line by the rules of a Windows command line: blanks and tabs
// separate, double quotes group, 2n backslashes before a quote give n and
// 2n + 1 give n and a literal quote, "" inside quotes is a literal quote.
// Every argument is split alike, the first too, so that a line joined from
// QuoteArgument texts splits back into exactly those arguments. The result is
// one block (LocalFree) of *count pointers and a null one; null with
// ERROR_INVALID_PARAMETER for a null line or count.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);
// Frees a block that CommandLineToArgvW gave; null on success.
HLOCAL LocalFree(HLOCAL block);

// The one splitter behind CommandLineToArgvW and the parameters of
// ShellExecuteExA, for either width of text.
template <typename Char>
void SplitCommandLine(const Char* text, std::vector<std::basic_string<Char>>& out) {
  const Char* p = text;
  while (*p) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    std::basic_string<Char> arg;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        size_t slashes = 0;
        while (*p == '\\') {
          slashes++;
          p++;
        }
        if (*p == '"') {
          arg.append(slashes / 2, Char('\\'));
          if (slashes % 2) {
            arg += Char('"');
            p++;
          }
        } else {
          arg.append(slashes, Char('\\'));
        }
      } else if (*p == '"') {
        if (quoted && p[1] == '"') {
          arg += Char('"');
          p += 2;
        } else {
          quoted = !quoted;
          p++;
        }
      } else {
        arg += *p++;
      }
    }
    out.push_back(arg);
  }
}

// The full path of name: a relative name is taken from the current folder;
// empty and "." components go, ".." takes back the one before it (never above
// the root), and a trailing separator is dropped, the root's own excepted.
// Returns the length without the NUL, or, when buffer has no room for it, the
// room needed with the NUL, buffer untouched. *filePart (when given) points at
// the last component in buffer, null for the root. 0 with ERROR_INVALID_NAME
// for a null or empty name, or with the error of a current folder that cannot
// be found.
DWORD GetFullPathNameA(LPCSTR name, DWORD room, LPSTR buffer, LPSTR* filePart);

// The program's module handle for any name; it names the executable.
HMODULE GetModuleHandleA(LPCSTR name);
DWORD GetCurrentProcessId();
// Test hook: while not 0, GetCurrentProcessId answers id, so that a test can
// make two processes of one id, as two containers give them.
void SetProcessIdForTests(DWORD id);

// --- Signals (platform/kernel_process.cpp). SIGPIPE and SIGXFSZ never end the
// program: IgnoreWriteSignals makes a write to a closed pipe or past the file
// size limit fail with its error instead. While stop signals are caught,
// SIGINT, SIGTERM and SIGHUP only record that they came, for the batch to
// stop at its next look (one that the program was started to ignore stays
// ignored); released, they act as they did before again.
// Programs that the layer starts get the default action of all five.
void IgnoreWriteSignals();
// Each of the descriptors 0, 1 and 2 that is closed is opened on /dev/null, so
// that no file the program opens takes its place.
void OpenClosedStandardStreams();
// SIGINT, SIGTERM and SIGHUP are recorded instead of ending the process
// from CatchStopSignals to its ReleaseStopSignals; the pairs nest.
void CatchStopSignals();
void ReleaseStopSignals();
// The stop signal that came while they were caught, 0 for none; its name
// ("SIGTERM") for the log.
int StopSignal();
const char* StopSignalName();
// A descriptor that turns readable when a caught stop signal comes, so that
// a loop waiting in poll wakes for it (-1 before the first catch); drained
// by the loop that woke.
int StopSignalDescriptor();
void DrainStopSignalDescriptor();
// When a stop signal came: ends the process by it, as it would have ended
// by default, so that the parent sees the usual status.
void EndByStopSignal();

// Test hook: while set, no entry directly in that folder (given with or
// without its trailing separator) can be made, deleted or renamed: CreateFileA
// of a new file, DeleteFileA and MoveFileExA from or to there fail with
// ERROR_ACCESS_DENIED, as in a folder the user may not write. Files there
// open and are written as before. Tests run as root, whom no mode bit
// refuses. Null lifts it.
void SetRefusedFolder(const char* folder);
// True when the hook forbids making the missing file at path (CreateFileA).
bool IsCreationRefused(const char* path);
// True when the hook forbids adding or removing the entry at path.
bool IsChangeRefused(const char* path);
// Test hook: while set, no file directly in that folder can be deleted:
// DeleteFileA there fails with ERROR_ACCESS_DENIED, as for a file another
// program holds; files are made, written and renamed as before. Null lifts it.
void SetKeptFolder(const char* folder);
// True when a hook forbids deleting the file at path (DeleteFileA).
bool IsDeletionRefused(const char* path);
// Test hook: while set, that folder (given without its trailing separator)
// cannot be listed: FindFirstFileA in it fails with ERROR_ACCESS_DENIED, as a
// folder the user may not read. Null lifts it.
void SetUnreadableFolder(const char* folder);
bool IsListingRefused(const char* folder);

// --- Folders of the program's own (platform/kernel_files.cpp). Such a folder
// is opened with O_DIRECTORY|O_NOFOLLOW and serves only when it is a folder
// (not a link) of the user's own; its entries are listed and deleted through
// that descriptor without following links, so that nothing outside it is
// touched. CloseHandle closes it.
// Opens the folder at path (in parent's folder when parent is given, else an
// absolute path; trailing separators do not count): OPEN_EXISTING as it is,
// OPEN_ALWAYS made first (mode 0700) when missing, CREATE_NEW made here and
// now or ERROR_ALREADY_EXISTS (a folder so made that cannot be opened is
// removed again). A link fails with ERROR_CANT_RESOLVE_FILENAME, a file or
// another user's folder with ERROR_ACCESS_DENIED, and the open fails with
// ERROR_TOO_MANY_OPEN_FILES when no descriptor is left.
HANDLE OpenOwnFolder(HANDLE parent, LPCSTR path, DWORD disposition);
// The next entry of the folder in the order the file system gives (neither
// "." nor ".."), looked at without following it: a link is
// FILE_ATTRIBUTE_REPARSE_POINT, a folder FILE_ATTRIBUTE_DIRECTORY, anything
// else FILE_ATTRIBUTE_NORMAL, with its size and last write time. FALSE with
// ERROR_NO_MORE_FILES at the end.
BOOL NextOwnFolderEntry(HANDLE folder, WIN32_FIND_DATAA* data);
// Where the walk stands, a number that a later open of the same folder goes
// back to (0 is its start).
int64_t OwnFolderPosition(HANDLE folder);
void SetOwnFolderPosition(HANDLE folder, int64_t position);
// Deletes the entry name of the folder: a file or link, or with isFolder an
// empty folder.
BOOL DeleteOwnFolderEntry(HANDLE folder, LPCSTR name, BOOL isFolder);
// The path of the user's folder under $TMPDIR, else /tmp, the same for every
// start of the user's ("quillbarrow-" and the user id), into path (room
// bytes, no trailing separator). Nothing is made or looked at.
BOOL GetUserTemporaryFolderPath(LPSTR path, DWORD room);
// Makes a new private folder (mode 0700) under $TMPDIR, else /tmp, and puts
// its path into path (room bytes, no trailing separator).
BOOL MakeTemporaryOwnFolder(LPSTR path, DWORD room);
