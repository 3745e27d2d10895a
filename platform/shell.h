// Shell services of the platform layer: the known folders, starting the
// application of a file, associations read from the XDG data folders, sounds
// and the folder picker. Another program is always started with posix_spawn
// and an argument vector, never through a shell. The test hooks at the end let
// a test take the part of the other program or of the person.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel.h"

struct HWND__;
typedef HWND__* HWND;
typedef LONG_PTR LPARAM;
typedef uint32_t ULONG;
typedef LONG HRESULT;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFF) | 0x80070000);
}

// --- Known folders. Application data is $XDG_CONFIG_HOME (else ~/.config);
// Documents and Desktop are the XDG user folders ($XDG_DOCUMENTS_DIR and
// $XDG_DESKTOP_DIR, else user-dirs.dirs in $XDG_CONFIG_HOME, else ~/Documents
// and ~/Desktop); the Internet cache is quillbarrow/INetCache under
// $XDG_CACHE_HOME (else ~/.cache). Application data and the Internet cache are
// made when missing; the folder "quillbarrow" and the cache folder are made
// private (mode 0700), and a "quillbarrow" that is not a folder of the user's
// own is refused (E_FAIL). Documents and Desktop are made only with
// CSIDL_FLAG_CREATE. The path holds at most MAX_PATH bytes with its NUL;
// a longer one is refused, never cut.
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_INTERNET_CACHE = 0x0020;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
// Only the folder's path: nothing is made or checked.
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

// --- Starting the application of a file. "open" (or no verb) of a document or
// a folder runs "xdg-open PATH"; ShellExecuteExA with parameters and an
// executable file runs that file directly, its parameters split as a Windows
// command line is (blanks separate, double quotes group, backslashes escape a
// quote). A document is never run as a program, whatever its mode bits, and
// ShellExecuteA, which opens documents, passes no parameters. Without a
// desktop (neither DISPLAY nor WAYLAND_DISPLAY set) no application opens a
// document: the result is SE_ERR_NOASSOC. A launch record comes first: while
// the test hook below is set, or QUILLBARROW_LAUNCH_LOG names a file, nothing
// is started; each start is recorded instead and succeeds, in the log as one
// line of its arguments, each written as QuoteArgument writes it.
constexpr INT SW_SHOWNORMAL = 1;
constexpr INT SW_SHOW = 5;

// Small results of ShellExecuteA; above 32 is success.
constexpr INT SE_ERR_FNF = 2;
constexpr INT SE_ERR_PNF = 3;
constexpr INT SE_ERR_ACCESSDENIED = 5;
constexpr INT SE_ERR_OOM = 8;
constexpr INT SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_DDEWAIT = 0x00000100;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

struct SHELLEXECUTEINFOA {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  INT nShow;
  HINSTANCE hInstApp;  // the small result, as ShellExecuteA gives it
  LPVOID lpIDList;
  LPCSTR lpClass;
  HANDLE hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};

// FALSE with GetLastError: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_NO_ASSOCIATION (no xdg-open, or a verb other than "open"), or the
// error of the failed start.
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);

// Writes text as one argument of a Windows command line (in double quotes,
// with its quotes and the backslashes before them escaped) into out; the
// length, or -1 when it does not fit room with its NUL.
int QuoteArgument(const char* text, char* out, size_t room);

// --- Associations. For an extension (".rtf"): its MIME type from the
// shared-mime-info globs of the XDG data folders ($XDG_DATA_HOME, then
// $XDG_DATA_DIRS), its default desktop entry from the mimeapps.list files
// (config folders first, then the applications folders; default applications,
// then added associations, then mimeinfo.cache), and that entry's Exec program
// (found on PATH when not absolute) or Name. With ASSOCF_OPEN_BYEXENAME the
// text names an executable, and the entry is the first whose Exec program has
// that file name. A result that does not fit *outChars is refused (E_POINTER,
// *outChars set to the room it needs).
typedef DWORD ASSOCF;
constexpr ASSOCF ASSOCF_NONE = 0;
constexpr ASSOCF ASSOCF_OPEN_BYEXENAME = 0x00000002;
enum ASSOCSTR {
  ASSOCSTR_COMMAND = 1,
  ASSOCSTR_EXECUTABLE = 2,
  ASSOCSTR_FRIENDLYDOCNAME = 3,
  ASSOCSTR_FRIENDLYAPPNAME = 4
};

HRESULT AssocQueryStringA(ASSOCF flags, ASSOCSTR what, LPCSTR association, LPCSTR extra, LPSTR out,
                          DWORD* outChars);

// A desktop to serve: DISPLAY or WAYLAND_DISPLAY is set.
bool HasDisplay();

// One line of a desktop key file (a desktop entry, mimeapps.list), without
// its end: a group header, or a key and its value, with blanks at the line's
// ends and around '=' ignored; comments and other lines are kOther.
enum class DesktopLineKind { kOther, kGroup, kKey };
struct DesktopLine {
  DesktopLineKind kind = DesktopLineKind::kOther;
  std::string name;    // the header with its brackets, or the key
  size_t valueAt = 0;  // the value is line[valueAt, valueEnd)
  size_t valueEnd = 0;
};
DesktopLine ParseDesktopLine(const std::string& line);
// The entries of a list value: split at ';', blanks around each dropped,
// empty ones skipped.
std::vector<std::string> DesktopListEntries(const std::string& value);

// A desktop entry's value with its escapes (\s, \n, \t, \r, \\) undone.
std::string UnescapeDesktopValue(const std::string& value);
// The first argument of an Exec value, unquoted and with %% as %; false when
// there is none or its quote is not closed.
bool FirstExecArgument(const std::string& exec, std::string* argument);

// For the rest of the layer: an absolute $variable, else the home's relative
// folder (empty without a home); the file name of the MIME type's default
// desktop entry as AssocQueryStringA finds it, empty when there is none.
std::string XdgFolder(const char* variable, const char* relative);
std::string DefaultDesktopEntryOf(const char* mime);

// --- Sounds: the file is played by the first installed player of pw-play,
// paplay and aplay; nothing plays (FALSE) when there is none or the file is
// missing. A new sound stops the one still playing; a null sound only stops.
constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_FILENAME = 0x00020000;

BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);

// --- The folder picker: a modal dialog on the window system's loop, owned by
// hwndOwner (disabled while it is open), titled lpszTitle, starting at the
// Desktop folder; it offers folders only (BIF_RETURNONLYFSDIRS) or files and
// folders (BIF_BROWSEINCLUDEFILES). Answers come first from the test script
// below, then from the picker of a back end that draws windows; without
// either it writes its title to standard error and answers as cancelled. A
// picked path loses its trailing separators, except the root "/", which is
// a disk: its item has an empty display name.
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BIF_BROWSEINCLUDEFILES = 0x4000;

typedef int (*BFFCALLBACK)(HWND window, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPSTR pszDisplayName;  // MAX_PATH bytes or null
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);
// The item's path (MAX_PATH bytes); FALSE for an item without a file-system path.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path);

// The shell's allocator, which frees item lists.
class IMalloc {
 public:
  virtual void Free(void* block) = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IMalloc() = default;
};

HRESULT SHGetMalloc(IMalloc** allocator);

// --- OLE. Nothing to set up here: both calls succeed.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

// --- Test hooks, set from tests only.

// What would have been started: the argument vector and the working folder.
struct ShellLaunch {
  std::vector<std::string> argv;
  std::string directory;
};
// While a record is set, no program is started: each start is appended to it
// instead and succeeds. Null starts programs again.
void SetShellLaunchRecord(std::vector<ShellLaunch>* record);
// While a record is set, no sound plays: the path of each is appended instead.
void SetSoundRecord(std::vector<std::string>* record);

// Queues the picker's next answer: a path, or with null the user's cancel.
void ScriptPickerAnswer(const char* path);
// Queues an answer that has no file-system path (a virtual folder).
void ScriptPickerItemWithoutPath();
// Empties the queue and forgets the last request and the folder of the last
// pick, where the next picker would start.
void ClearPickerScript();

struct PickerRequest {
  int count;  // pickers shown since the last ClearPickerScript
  HWND owner;
  std::string title;
  UINT flags;
  std::string startFolder;
};
PickerRequest LastPickerRequest();

// The picker of a back end that draws windows. Open shows it for the request
// (false when it cannot; the pick is then answered as without a back
// end). The loop then dispatches
// every message of the thread, timers and descriptors included, until
// Answered is true; the back end posts a message (WM_NULL or a timer will do)
// once the person has answered, so that the loop looks again. Answered gives
// the pick in *path, or *cancelled. Close hides the picker; it runs on every
// way out, also when a quit message ends the pick as cancelled. A test may set
// its own back end; null restores the display's.
struct PickerBackEnd {
  bool (*open)(const PickerRequest& request);
  bool (*answered)(bool* cancelled, std::string* path);
  void (*close)();
};
void SetPickerBackEnd(const PickerBackEnd* backEnd);
// The back end used while none is set: FLTK's file chooser, folders only
// unless BIF_BROWSEINCLUDEFILES; its open fails headless.
const PickerBackEnd* DisplayPickerBackEnd();
