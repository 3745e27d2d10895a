// Shell services of the platform layer over POSIX and the XDG conventions.
#include "platform/shell.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>

#include "platform/window.h"

// Answers Windows shell calls with what a POSIX desktop offers: folder ids become XDG paths, a
// document is handed to xdg-open, associations are read from the MIME and desktop-entry files, and
// the folder picker runs a back end inside the message loop. Program starts go through Spawn,
// which gives them to a record or log, or adds the child to a list that the next start or sound
// clears of ended children. Folder lists put the user's folder before the system's, and the
// searches rely on that order. Records, picker script and back end are file-level state that must
// be set before the call they affect.
extern char** environ;

namespace {

// --- Folders of the XDG conventions.

std::string Home() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == kPathSeparator) return home;
  struct passwd entry, *found = nullptr;
  // The strings in entry point into this buffer, so the folder has to be copied into the returned
  // string before the function ends.
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == kPathSeparator)
    return found->pw_dir;
  return std::string();
}

// An absolute $variable, else the home's relative folder; empty without a home.
std::string XdgHome(const char* variable, const char* relative) {
  const char* value = std::getenv(variable);
  if (value && value[0] == kPathSeparator) return value;
  std::string home = Home();
  return home.empty() ? home : home + kPathSeparator + relative;
}

std::vector<std::string> XdgList(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // A variable that is set but empty counts as unset and takes the fallback.
  std::string text = (value && value[0]) ? value : fallback;
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    // Relative and empty items are dropped: "/a::b:/c" gives "/a" and "/c".
    if (!item.empty() && item[0] == kPathSeparator) out.push_back(item);
    start = end + 1;
  }
  return out;
}

// The order is the precedence: MimeTypeOf, FindDesktopEntry and EntryForExecutable stop at the
// first folder that answers, so the user's files win over the system's. Without a home only the
// system folders remain.
std::vector<std::string> DataFolders() {
  std::vector<std::string> out;
  std::string home = XdgHome("XDG_DATA_HOME", ".local/share");
  if (!home.empty()) out.push_back(home);
  for (const std::string& d : XdgList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) out.push_back(d);
  return out;
}

std::vector<std::string> ConfigFolders() {
  std::vector<std::string> out;
  std::string home = XdgHome("XDG_CONFIG_HOME", ".config");
  if (!home.empty()) out.push_back(home);
  for (const std::string& d : XdgList("XDG_CONFIG_DIRS", "/etc/xdg")) out.push_back(d);
  return out;
}

// A user folder (DOCUMENTS, DESKTOP): the variable, else its line in
// user-dirs.dirs, else the home's default folder.
std::string UserFolder(const char* key, const char* fallback) {
  // The same name serves for the environment and for the key in user-dirs.dirs: DOCUMENTS gives
  // XDG_DOCUMENTS_DIR.
  std::string variable = std::string("XDG_") + key + "_DIR";
  const char* value = std::getenv(variable.c_str());
  if (value && value[0] == kPathSeparator) return value;
  std::string home = Home();
  if (home.empty()) return home;
  std::string config = XdgHome("XDG_CONFIG_HOME", ".config");
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    // The '=' is part of the comparison, so a longer key that merely begins with this name does
    // not match.
    if (line.compare(0, variable.size() + 1, variable + "=") != 0) continue;
    std::string v = line.substr(variable.size() + 1);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // With the home /home/u, "$HOME/Papers" becomes "/home/u/Papers". A value that is still not
    // absolute afterwards is passed over and the search goes on to the next line.
    if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
    if (!v.empty() && v[0] == kPathSeparator) return v;
  }
  return home + kPathSeparator + fallback;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder and its missing parents with the given mode.
bool MakeFolders(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  SettleLastError();
  if (IsFolder(path)) return true;
  size_t cut = path.rfind(kPathSeparator);
  // The recursion makes parents first: for /a/b/c with only /a present, it makes /a/b and then
  // /a/b/c. The test cut > 0 ends it below the root, where the parent text would be empty.
  if (cut != std::string::npos && cut > 0 && !MakeFolders(path.substr(0, cut), mode)) return false;
  // Another process may make the folder between the check above and this call, so EEXIST is
  // accepted, but only when what exists is a folder.
  return mkdir(path.c_str(), mode) == 0 || (errno == EEXIST && IsFolder(path));
}

// A folder of the user's own, not a link, made private.
bool PrivateFolder(const std::string& path) {
  SettleLastError();
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // lstat describes the entry itself, where stat would follow a link and judge its target. A
  // folder that belongs to another user is refused too, since its owner could open it up again.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  // A folder that was already there may have wider rights: 0755 & 077 is 055, so it is set to
  // 0700. One that is already private needs no chmod.
  return (st.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

// The known folder; with make false only its path, nothing made or checked.
std::string FolderPath(int folder, bool make) {
  switch (folder) {
    case CSIDL_APPDATA: {
      std::string path = XdgHome("XDG_CONFIG_HOME", ".config");
      // The condition groups as (!make || MakeFolders(...)), so a caller that wants only the path
      // gets it without touching the disk, and a folder that cannot be made gives an empty text.
      return !make || MakeFolders(path, 0700) ? path : std::string();
    }
    case CSIDL_PERSONAL:
      // The make flag has no effect on this folder or the Desktop; SHGetFolderPathA makes them
      // itself when CSIDL_FLAG_CREATE asks for it.
      return UserFolder("DOCUMENTS", "Documents");
    case CSIDL_DESKTOPDIRECTORY:
      return UserFolder("DESKTOP", "Desktop");
    case CSIDL_INTERNET_CACHE: {
      std::string cache = XdgHome("XDG_CACHE_HOME", ".cache");
      if (cache.empty()) return std::string();
      std::string own = cache + kPathSeparator + "quillbarrow";
      std::string path = own + kPathSeparator + "INetCache";
      if (!make) return path;
      // The order matters: PrivateFolder makes a single level, so each parent must exist before
      // its child. Only the program's own two folders are forced private; the shared cache folder
      // keeps the rights it has.
      return MakeFolders(cache, 0700) && PrivateFolder(own) && PrivateFolder(path) ? path : std::string();
    }
    default:
      return std::string();
  }
}

// --- Starting programs.

std::vector<ShellLaunch>* gLaunchRecord = nullptr;
// While set, PlaySoundA appends the sound's path here and starts no player.
std::vector<std::string>* gSoundRecord = nullptr;
// Children started by Spawn and not yet collected. A pid must stay here until it has been waited
// for.
std::vector<pid_t> gChildren;
// The player of the last asynchronous sound, or 0. ReapChildren clears it once the player has
// ended.
pid_t gSoundPlayer = 0;

// Collects the children that have ended, so that none stays a zombie.
void ReapChildren() {
  std::vector<pid_t> running;
  for (pid_t pid : gChildren) {
    int status;
    // With WNOHANG, 0 means the child still runs. A pid that has just been collected, or that
    // fails because it was collected before, is left out of the new list.
    if (waitpid(pid, &status, WNOHANG) == 0) running.push_back(pid);
  }
  gChildren.swap(running);
  // Once a child is collected the system may give its pid to another process, so the number is
  // forgotten before PlaySoundA could send a signal to it.
  if (gSoundPlayer && std::find(gChildren.begin(), gChildren.end(), gSoundPlayer) == gChildren.end())
    gSoundPlayer = 0;
}

// The launch log that QUILLBARROW_LAUNCH_LOG names, or null.
const char* LaunchLogPath() {
  const char* path = std::getenv("QUILLBARROW_LAUNCH_LOG");
  return path && path[0] ? path : nullptr;
}

// Execute asks this so that a document can be opened without a display when the start will only be
// written down.
bool RecordsLaunches() { return gLaunchRecord || LaunchLogPath(); }

// Appends the start to the launch log as one line of quoted arguments; 0 or an errno.
int LogLaunch(const char* logPath, const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) {
    // The worst case for QuoteArgument: each character takes two bytes, plus two quotes and the
    // NUL. A text of one quote character needs 2 * 1 + 3 = 5 bytes.
    std::vector<char> quoted(2 * a.size() + 3);
    int n = QuoteArgument(a.c_str(), quoted.data(), quoted.size());
    if (n < 0) return EINVAL;
    if (!line.empty()) line += ' ';
    line.append(quoted.data(), size_t(n));
  }
  line += '\n';
  // O_APPEND puts the line at the file's end at the time of the write, so starts logged by several
  // processes do not overwrite each other.
  int fd = open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ssize_t written = write(fd, line.data(), line.size());
  // A short write does not set errno, so it is reported as EIO.
  int error = written == ssize_t(line.size()) ? 0 : (written < 0 ? errno : EIO);
  close(fd);
  return error;
}

// Starts argv[0] (searched on PATH) with the argument vector; 0 or an errno.
// A launch record, the test's or the log's, takes the start instead.
int Spawn(const std::vector<std::string>& argv, const char* directory, bool quiet, pid_t* started) {
  // Cleared first because the record and the log both return success without a child, and the
  // caller must then see 0 and not an old value.
  if (started) *started = 0;
  // The record is looked at before the log, so while it is set nothing reaches the log. Only the
  // record keeps the directory, with null stored as an empty text.
  if (gLaunchRecord) {
    gLaunchRecord->push_back(ShellLaunch{argv, directory ? directory : ""});
    return 0;
  }
  if (const char* logPath = LaunchLogPath()) return LogLaunch(logPath, argv);
  ReapChildren();
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the call; the const_cast only suits the
  // signature of posix_spawnp.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The change of directory happens in the child alone; this program's own current directory stays
  // as it is.
  if (directory && directory[0]) posix_spawn_file_actions_addchdir_np(&actions, directory);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // The signals this program ignores or catches are the child's own again.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Exec resets caught signals by itself but leaves ignored ones ignored, so without this list a
  // child could inherit, for example, an ignored SIGPIPE.
  for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno. It searches PATH only when
  // args[0] has no slash.
  int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error == 0) {
    gChildren.push_back(pid);
    if (started) *started = pid;
  }
  return error;
}

// Splits a parameter text as a Windows command line is split.
std::vector<std::string> SplitParameters(const char* text) {
  std::vector<std::string> out;
  if (text) SplitCommandLine(text, out);
  return out;
}

bool IsExecutableFile(const char* path) {
  struct stat st;
  // The regular-file test is needed because access with X_OK also succeeds on a folder that may be
  // entered.
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// The start behind ShellExecuteA and ShellExecuteExA: the small result, and
// the Windows error in *error.
INT Execute(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, DWORD* error) {
  *error = ERROR_SUCCESS;
  if (!file || !file[0]) {
    *error = ERROR_FILE_NOT_FOUND;
    return SE_ERR_FNF;
  }
  // A null verb means "open"; any other verb is answered as if no program were associated with the
  // file.
  if (verb && std::strcmp(verb, "open") != 0) {
    *error = ERROR_NO_ASSOCIATION;
    return SE_ERR_NOASSOC;
  }
  struct stat st;
  if (stat(file, &st) != 0) {
    *error = Win32ErrorFromErrno(errno, file);
    if (*error == ERROR_PATH_NOT_FOUND) return SE_ERR_PNF;
    return *error == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF;
  }
  // A relative path that begins with '-' would be read as an option, and one
  // without a separator would be looked up on PATH instead of the file checked.
  bool bare = file[0] == '-' || std::strchr(file, kPathSeparator) == nullptr;
  // "-a.txt" becomes "./-a.txt" and "notes" becomes "./notes", while "/tmp/x" stays as it is.
  std::string path = bare ? std::string(".") + kPathSeparator + file : std::string(file);
  std::vector<std::string> argv;
  // Only a caller that passes parameters, even empty ones, can run the file itself. ShellExecuteA
  // passes null, so even an executable file goes to xdg-open from there.
  bool program = parameters && IsExecutableFile(file);
  if (program) {
    argv.push_back(path);
    for (const std::string& a : SplitParameters(parameters)) argv.push_back(a);
  } else {
    // Without a desktop there is no application to open a document with.
    if (!RecordsLaunches() && !HasDisplay()) {
      *error = ERROR_NO_ASSOCIATION;
      return SE_ERR_NOASSOC;
    }
    argv = {"xdg-open", path};
  }
  int failure = Spawn(argv, directory, false, nullptr);
  // Results up to 32 are failures, as ShellExecuteExA tests, so success has to be a larger number.
  if (failure == 0) return 42;
  // The document was found by stat above, so ENOENT here concerns the start of xdg-open and is
  // reported as a missing association, not a missing file.
  if (failure == ENOENT && !program) {
    *error = ERROR_NO_ASSOCIATION;
    return SE_ERR_NOASSOC;
  }
  *error = Win32ErrorFromErrno(failure);
  // The small result has fewer codes than Windows has errors: a failure without a code of its own
  // gives SE_ERR_NOASSOC, while *error keeps the exact cause.
  if (*error == ERROR_NOT_ENOUGH_MEMORY) return SE_ERR_OOM;
  if (*error == ERROR_ACCESS_DENIED) return SE_ERR_ACCESSDENIED;
  return *error == ERROR_FILE_NOT_FOUND ? SE_ERR_FNF : SE_ERR_NOASSOC;
}

// --- Associations.

std::string Lower(std::string s) {
  // Only ASCII letters change, so the result does not depend on the locale and the bytes of UTF-8
  // characters stay intact.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
  return s;
}

// The MIME type of ".ext": the first data folder that knows it, highest weight.
std::string MimeTypeOf(const std::string& extension) {
  std::string glob = "*" + Lower(extension);
  for (const std::string& folder : DataFolders()) {
    std::string best;
    long bestWeight = -1;
    std::ifstream globs2(folder + "/mime/globs2");
    std::string line;
    // Set by any line of globs2, even a comment. The older globs file is read only when globs2 is
    // missing or empty, not when it merely lacks the extension.
    bool any = false;
    while (std::getline(globs2, line)) {
      any = true;
      if (line.empty() || line[0] == '#') continue;
      // A line reads weight:type:pattern, with optional further fields. In "50:text/plain:*.txt" a
      // is 2 and b is 13, which gives the weight 50, the type text/plain and the pattern *.txt.
      size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) continue;
      size_t c = line.find(':', b + 1);
      std::string pattern = line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
      long weight = std::strtol(line.substr(0, a).c_str(), nullptr, 10);
      // The comparison is strict, so the first of several equal weights stays. Starting from -1
      // lets a pattern of weight 0 match.
      if (Lower(pattern) == glob && weight > bestWeight) {
        bestWeight = weight;
        best = line.substr(a + 1, b - a - 1);
      }
    }
    if (!any) {
      std::ifstream globs(folder + "/mime/globs");
      while (std::getline(globs, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Lines here are type:pattern without a weight, so the first match is taken.
        size_t a = line.find(':');
        if (a != std::string::npos && Lower(line.substr(a + 1)) == glob) {
          best = line.substr(0, a);
          break;
        }
      }
    }
    // Weights are compared within one folder only: a match in an earlier folder wins over a
    // heavier one in a later folder.
    if (!best.empty()) return best;
  }
  return std::string();
}

// What ReadDesktopEntry keeps of one .desktop file. The fields are meaningful only after it
// returned true, because a rejected file may have filled them in part.
struct DesktopEntry {
  std::string program;  // the first word of Exec
  std::string name;
};

bool ReadDesktopEntry(const std::string& path, DesktopEntry* entry) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line, group;
  bool hidden = false;
  *entry = DesktopEntry();
  while (std::getline(file, line)) {
    DesktopLine parsed = ParseDesktopLine(line);
    if (parsed.kind == DesktopLineKind::kGroup) group = parsed.name;
    // Keys of other groups are skipped, so the Exec of an additional action does not replace the
    // entry's own.
    if (parsed.kind != DesktopLineKind::kKey || group != "[Desktop Entry]") continue;
    const std::string& key = parsed.name;
    std::string value = line.substr(parsed.valueAt, parsed.valueEnd - parsed.valueAt);
    if (key == "Exec") FirstExecArgument(UnescapeDesktopValue(value), &entry->program);
    // The key must match exactly, so translated names such as Name[de] are not taken.
    if (key == "Name") entry->name = UnescapeDesktopValue(value);
    if (key == "Hidden" && value == "true") hidden = true;
  }
  return !hidden && !entry->program.empty();
}

bool FindDesktopEntry(const std::string& id, DesktopEntry* entry) {
  // The id is appended to a folder path, and a slash in it could lead out of the applications
  // folder.
  if (id.empty() || id.find('/') != std::string::npos) return false;
  for (const std::string& folder : DataFolders())
    if (ReadDesktopEntry(folder + "/applications/" + id, entry)) return true;
  return false;
}

// The desktop entries listed for the MIME type in one group of one file.
std::vector<std::string> ListedEntries(const std::string& path, const std::string& group,
                                       const std::string& mime) {
  std::vector<std::string> out;
  std::ifstream file(path);
  std::string line, current;
  while (std::getline(file, line)) {
    DesktopLine parsed = ParseDesktopLine(line);
    if (parsed.kind == DesktopLineKind::kGroup) current = parsed.name;
    // The scan does not stop at a match: if the group or the type occurs more than once, the
    // entries of all its lines are returned in file order.
    if (parsed.kind != DesktopLineKind::kKey || current != group || parsed.name != mime) continue;
    for (std::string& id : DesktopListEntries(line.substr(parsed.valueAt, parsed.valueEnd - parsed.valueAt)))
      out.push_back(std::move(id));
  }
  return out;
}

// The default entry of the MIME type and, when id is given, its file name.
bool DefaultEntry(const std::string& mime, DesktopEntry* entry, std::string* id = nullptr) {
  std::vector<std::string> lists;
  for (const std::string& c : ConfigFolders()) lists.push_back(c + "/mimeapps.list");
  for (const std::string& d : DataFolders()) lists.push_back(d + "/applications/mimeapps.list");
  // The group is the outer loop, so a default in any list, even a system one, comes before an
  // added association in the user's own list. Listed entries that FindDesktopEntry cannot read are
  // skipped, and the next one gets its turn.
  for (const char* group : {"[Default Applications]", "[Added Associations]"})
    for (const std::string& list : lists)
      for (const std::string& listed : ListedEntries(list, group, mime))
        if (FindDesktopEntry(listed, entry)) {
          if (id) *id = listed;
          return true;
        }
  // The cache only says which entries can handle the type, not which one is preferred, so it is
  // asked last.
  for (const std::string& d : DataFolders())
    for (const std::string& listed : ListedEntries(d + "/applications/mimeinfo.cache", "[MIME Cache]", mime))
      if (FindDesktopEntry(listed, entry)) {
        if (id) *id = listed;
        return true;
      }
  return false;
}

std::string BaseName(const std::string& path) {
  size_t cut = path.rfind(kPathSeparator);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The first entry, in the data folders' order and by file name, whose program
// has this file name.
bool EntryForExecutable(const std::string& executable, DesktopEntry* entry) {
  // Only file names are compared: "/usr/bin/foo" matches an entry whose Exec begins with "foo" or
  // "/opt/foo".
  std::string wanted = BaseName(executable);
  for (const std::string& folder : DataFolders()) {
    std::string apps = folder + "/applications";
    HANDLE walk;
    WIN32_FIND_DATAA data;
    // The names are gathered first so that the walk is closed before the entries are read,
    // whichever of them matches.
    std::vector<std::string> names;
    walk = FindFirstFileA((apps + "/*.desktop").c_str(), &data);
    if (walk == INVALID_HANDLE_VALUE) continue;
    do names.push_back(data.cFileName);
    while (FindNextFileA(walk, &data));
    FindClose(walk);
    for (const std::string& name : names)
      if (ReadDesktopEntry(apps + "/" + name, entry) && BaseName(entry->program) == wanted) return true;
  }
  return false;
}

std::string ResolveProgram(const std::string& program) {
  // A program with a separator is not looked up on PATH, and it must be absolute; "bin/foo" gives
  // an empty text.
  if (program.find(kPathSeparator) != std::string::npos)
    return program[0] == kPathSeparator && IsExecutableFile(program.c_str()) ? program : std::string();
  // XdgList keeps only absolute folders, so a "." or an empty part in PATH does not make the
  // current directory a place to search.
  for (const std::string& folder : XdgList("PATH", "/usr/local/bin:/usr/bin:/bin")) {
    std::string candidate = folder + kPathSeparator + program;
    if (IsExecutableFile(candidate.c_str())) return candidate;
  }
  return std::string();
}

HRESULT GiveText(const std::string& text, LPSTR out, DWORD* outChars) {
  // The count includes the NUL: "Editor" needs 7.
  DWORD needed = DWORD(text.size() + 1);
  // A null buffer asks for the size only. The caller can then allocate *outChars bytes and call
  // again.
  if (!out) {
    *outChars = needed;
    return S_FALSE;
  }
  // Nothing is copied in part; the needed size goes back so that the caller can retry with a
  // larger buffer.
  if (needed > *outChars) {
    *outChars = needed;
    return E_POINTER;
  }
  std::memcpy(out, text.c_str(), needed);
  *outChars = needed;
  return S_OK;
}

// --- The picker.

constexpr uint32_t kItemMagic = 0x51424944;

// One of three outcomes: cancelled, picked with a path, or, with both flags false, picked an item
// that has no path.
struct PickerAnswer {
  bool cancel;
  bool hasPath;
  std::string path;
};

// Answers are used from the front, one for each pick, and come before any back end.
std::deque<PickerAnswer> gPickerScript;
// The request of the latest pick, with a running count of picks; it stays readable after the
// picker has closed.
PickerRequest gLastPicker{0, nullptr, std::string(), 0, std::string()};
const PickerBackEnd* gPickerBackEnd = nullptr;
std::string gLastPickFolder;  // the folder of the last pick

// Where a picker starts: the folder of the last pick while it is one, else
// the Desktop, else the home, else the root.
std::string PickerStartFolder() {
  char desktop[MAX_PATH];
  struct stat st;
  // Checked at each pick, because the folder may have been removed or renamed since.
  if (!gLastPickFolder.empty() && stat(gLastPickFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return gLastPickFolder;
  if (SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop) == S_OK &&
      stat(desktop, &st) == 0 && S_ISDIR(st.st_mode))
    return desktop;
  std::string home = Home();
  return home.empty() ? std::string(1, kPathSeparator) : home;
}

// Runs the back end's picker on the window system's loop, its owner disabled
// meanwhile. A quit cancels the pick and is posted again for the loop
// outside; a loop that nothing can wake (no quit was ever posted) cancels it
// too, and so does a stop signal.
bool RunBackEndPicker(const PickerRequest& request, PickerAnswer* answer) {
  const PickerBackEnd* backEnd = gPickerBackEnd ? gPickerBackEnd : DisplayPickerBackEnd();
  // A back end that cannot open leaves through here before the owner is disabled, and *answer
  // stays unset; SHBrowseForFolderA then treats the pick as cancelled.
  if (!backEnd->open(request)) return false;
  HWND owner = request.owner;
  HWND focus = GetFocus();
  // Remembered so that an owner that was already disabled is not enabled at the end.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  bool cancelled = true;
  std::string path;
  // The answer is looked for only between messages, so a back end must cause a message when it has
  // one, or GetMessageA keeps waiting.
  while (!backEnd->answered(&cancelled, &path)) {
    if (StopSignal() != 0) {
      cancelled = true;
      break;
    }
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // GetMessageA has already taken the quit off the queue, and its exit code is in wParam;
      // without the repost the outer loop would go on running.
      if (QuitMessagePosted(nullptr)) PostQuitMessage(static_cast<int>(msg.wParam));
      cancelled = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  backEnd->close();
  // Messages dispatched in the loop may have destroyed the owner, so its handle is checked again
  // before use; the same goes for the focus window.
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  // The control that opened the picker has the keys again.
  if (focus && IsWindow(focus)) SetFocus(focus);
  *answer = cancelled ? PickerAnswer{true, false, std::string()} : PickerAnswer{false, true, path};
  return true;
}

// A picked path without its trailing separators; the root stays itself.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
  return path;
}

// The allocator that callers get from SHGetMalloc to free a picked item. It is one static object,
// so Release destroys nothing and always reports one reference.
class ShellAllocator : public IMalloc {
 public:
  void Free(void* block) override;
  ULONG Release() override { return 1; }
};

ShellAllocator gAllocator;

}  // namespace

// Sorts a line into group, key or neither. The value offsets count from the start of the line as
// passed, blanks included, so callers must cut the value from that same text: "Name = Foo " gives
// the name "Name", valueAt 7 and valueEnd 10.
DesktopLine ParseDesktopLine(const std::string& line) {
  // '\r' counts as blank so that a file with Windows line ends leaves none at the end of a value.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  size_t start = 0, end = line.size();
  while (start < end && blank(line[start])) start++;
  while (end > start && blank(line[end - 1])) end--;
  DesktopLine parsed;
  if (start == end || line[start] == '#') return parsed;
  if (line[start] == '[') {
    if (line[end - 1] != ']') return parsed;
    parsed.kind = DesktopLineKind::kGroup;
    // The brackets stay in the name, which is why callers compare with "[Desktop Entry]" and the
    // like.
    parsed.name = line.substr(start, end - start);
    return parsed;
  }
  size_t equals = line.find('=', start);
  if (equals == std::string::npos || equals >= end) return parsed;
  size_t keyEnd = equals;
  while (keyEnd > start && blank(line[keyEnd - 1])) keyEnd--;
  if (keyEnd == start) return parsed;
  // For "Exec=" both offsets are 5, so an empty value is still a key line and the cut gives an
  // empty text.
  size_t valueAt = equals + 1;
  while (valueAt < end && blank(line[valueAt])) valueAt++;
  parsed.kind = DesktopLineKind::kKey;
  parsed.name = line.substr(start, keyEnd - start);
  parsed.valueAt = valueAt;
  parsed.valueEnd = end;
  return parsed;
}

// Splits at semicolons, trims blanks and tabs, and drops what is then empty: "a.desktop;
// ;b.desktop;" gives two ids, and an empty value gives none.
std::vector<std::string> DesktopListEntries(const std::string& value) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(';', start);
    if (end == std::string::npos) end = value.size();
    size_t first = start, last = end;
    while (first < last && (value[first] == ' ' || value[first] == '\t')) first++;
    while (last > first && (value[last - 1] == ' ' || value[last - 1] == '\t')) last--;
    if (last > first) ids.push_back(value.substr(first, last - first));
    start = end + 1;
  }
  return ids;
}

std::string UnescapeDesktopValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); i++) {
    // A single backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char n = value[++i];
    // An unknown escape yields its second character, which is also how a doubled backslash becomes
    // one.
    out += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
  }
  return out;
}

// Expects the value after UnescapeDesktopValue, since the quoting rules of Exec lie beneath the
// string escapes. For "/opt/a b/x" in double quotes followed by %f, the argument is /opt/a b/x;
// what follows the first argument is not examined.
bool FirstExecArgument(const std::string& exec, std::string* argument) {
  argument->clear();
  size_t i = 0;
  while (i < exec.size() && exec[i] == ' ') i++;
  if (i == exec.size()) return false;
  bool quoted = exec[i] == '"';
  if (quoted) i++;
  for (; i < exec.size(); i++) {
    char c = exec[i];
    if (quoted && c == '"') return true;
    if (!quoted && c == ' ') break;
    // Inside quotes a backslash makes the next character literal, so an escaped quote does not end
    // the argument. The branch below turns %% into one %, quoted or not.
    if (quoted && c == '\\' && i + 1 < exec.size())
      c = exec[++i];
    else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%')
      i++;
    *argument += c;
  }
  // Reached when the text ends or an unquoted blank follows; an argument whose closing quote never
  // came is refused.
  return !quoted && !argument->empty();
}

// The item behind LPITEMIDLIST. The magic marks it as one made by SHBrowseForFolderA, and hasPath
// is false for an item that is not a folder on disk.
struct ITEMIDLIST {
  uint32_t magic;
  bool hasPath;
  std::string path;
};

void ShellAllocator::Free(void* block) {
  auto* item = static_cast<ITEMIDLIST*>(block);
  // Null and blocks with another magic are ignored. The check reads the block, so the pointer must
  // still be readable as an item.
  if (!item || item->magic != kItemMagic) return;
  item->magic = 0;
  delete item;
}

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD flags, LPSTR path) {
  if (!path) return E_INVALIDARG;
  // From here on each failure leaves the caller with an empty text.
  path[0] = 0;
  int which = folder & ~CSIDL_FLAG_CREATE;
  if (which != CSIDL_APPDATA && which != CSIDL_PERSONAL && which != CSIDL_DESKTOPDIRECTORY &&
      which != CSIDL_INTERNET_CACHE)
    return E_INVALIDARG;
  // For SHGFP_TYPE_DEFAULT only the path is worked out: no folder is made or checked, even with
  // CSIDL_FLAG_CREATE.
  const bool current = flags != SHGFP_TYPE_DEFAULT;
  std::string result = FolderPath(which, current);
  if (result.empty()) return E_FAIL;
  // This matters for Documents and Desktop, since FolderPath has already made the other two with
  // 0700. The umask narrows the 0777.
  if (current && (folder & CSIDL_FLAG_CREATE) && !MakeFolders(result, 0777)) return E_FAIL;
  if (result.size() + 1 > MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  std::memcpy(path, result.c_str(), result.size() + 1);
  return S_OK;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
  DWORD error;
  INT result = Execute(verb, file, nullptr, directory, &error);
  (void)parameters;  // a document takes no parameters
  return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(result));
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error;
  INT result = Execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, &error);
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(result));
  // The caller gets no process handle to wait on, even after a successful start; the child is
  // collected by ReapChildren.
  info->hProcess = nullptr;
  if (result <= 32) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

// Quotes one argument by the Windows command-line rules. Backslashes are held back until the next
// character is known, because they are doubled only before a quote or the end: C:\x keeps its
// single one, a trailing one becomes two, and one before a quote becomes three. Returns the length
// without the NUL, or -1 when the buffer is null or too small.
int QuoteArgument(const char* text, char* out, size_t room) {
  std::string q = "\"";
  size_t slashes = 0;
  for (const char* p = text; *p; p++) {
    if (*p == '\\') {
      slashes++;
      continue;
    }
    if (*p == '"') {
      q.append(slashes * 2 + 1, '\\');
    } else {
      q.append(slashes, '\\');
    }
    slashes = 0;
    q += *p;
  }
  q.append(slashes * 2, '\\');
  q += '"';
  if (!out || q.size() + 1 > room) return -1;
  std::memcpy(out, q.c_str(), q.size() + 1);
  return int(q.size());
}

HRESULT AssocQueryStringA(ASSOCF flags, ASSOCSTR what, LPCSTR association, LPCSTR, LPSTR out,
                          DWORD* outChars) {
  if (!association || !outChars || (what != ASSOCSTR_EXECUTABLE && what != ASSOCSTR_FRIENDLYAPPNAME))
    return E_INVALIDARG;
  DesktopEntry entry;
  if (flags & ASSOCF_OPEN_BYEXENAME) {
    if (!EntryForExecutable(association, &entry)) return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
  } else {
    // Only file extensions are looked up; without the leading dot, a program id or a protocol name
    // has no association here.
    if (association[0] != '.') return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
    std::string mime = MimeTypeOf(association);
    if (mime.empty() || !DefaultEntry(mime, &entry)) return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
  }
  if (what == ASSOCSTR_FRIENDLYAPPNAME) {
    if (entry.name.empty()) return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
    return GiveText(entry.name, out, outChars);
  }
  // Exec may name a bare program, while callers expect a full path. The friendly name above is
  // given without this check, so it can succeed for a program that is not installed.
  std::string program = ResolveProgram(entry.program);
  if (program.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return GiveText(program, out, outChars);
}

BOOL PlaySoundA(LPCSTR sound, HMODULE, DWORD flags) {
  // Reaping first clears gSoundPlayer if the last player has ended, so the signal below goes to a
  // child that has not been collected yet.
  ReapChildren();
  if (gSoundPlayer) {
    kill(gSoundPlayer, SIGTERM);
    gSoundPlayer = 0;
  }
  // A null sound only stops the one playing. That stop has already happened here, and it happens
  // too when the new sound then fails to play.
  if (!sound) return TRUE;
  if (!(flags & SND_FILENAME)) return FALSE;
  struct stat st;
  if (stat(sound, &st) != 0 || !S_ISREG(st.st_mode)) return FALSE;
  // The record comes after the file checks, so a missing sound file fails under a test just as it
  // does in use.
  if (gSoundRecord) {
    gSoundRecord->push_back(sound);
    return TRUE;
  }
  std::string player;
  // The players of PipeWire, PulseAudio and ALSA, in order of preference; the first one installed
  // is used.
  for (const char* candidate : {"pw-play", "paplay", "aplay"}) {
    player = ResolveProgram(candidate);
    if (!player.empty()) break;
  }
  if (player.empty()) return FALSE;
  pid_t pid = 0;
  std::string path = sound[0] == '-' ? std::string(".") + kPathSeparator + sound : std::string(sound);
  if (Spawn({player, path}, nullptr, true, &pid) != 0) return FALSE;
  if (flags & SND_ASYNC) {
    gSoundPlayer = pid;
  } else {
    int status;
    waitpid(pid, &status, 0);
    // The wait above has collected the player, so this call finds its pid gone and takes it off
    // the list.
    ReapChildren();
  }
  return TRUE;
}

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info) {
  if (!info) return nullptr;
  // The request is stored before anything answers it, so LastPickerRequest also describes picks
  // that were cancelled or could not open.
  gLastPicker.count++;
  gLastPicker.owner = info->hwndOwner;
  gLastPicker.title = info->lpszTitle ? info->lpszTitle : "";
  gLastPicker.flags = info->ulFlags;
  gLastPicker.startFolder = PickerStartFolder();
  PickerAnswer answer;
  if (!gPickerScript.empty()) {
    answer = gPickerScript.front();
    gPickerScript.pop_front();
  } else if (!RunBackEndPicker(gLastPicker, &answer)) {
    // No one to answer: the title goes to standard error, and the pick is cancelled.
    std::fprintf(stderr, "quillbarrow: %s\n", gLastPicker.title.c_str());
    std::fflush(stderr);
    return nullptr;
  }
  if (answer.cancel) return nullptr;
  if (answer.hasPath) {
    answer.path = WithoutTrailingSeparators(answer.path);
    size_t slash = answer.path.rfind(kPathSeparator);
    // The parent of the pick is remembered: "/home/u/docs/" leaves "/home/u", and "/docs" leaves
    // "/", for which the cut at 0 has to become 1.
    if (slash != std::string::npos) gLastPickFolder = answer.path.substr(0, slash ? slash : 1);
  }
  if (info->pszDisplayName) {
    std::string display = answer.hasPath ? BaseName(answer.path) : std::string("Network");
    // The caller's buffer is taken to hold MAX_PATH bytes; a longer name becomes empty instead of
    // being cut.
    if (display.size() + 1 > MAX_PATH) display.clear();
    std::memcpy(info->pszDisplayName, display.c_str(), display.size() + 1);
  }
  // The caller owns the item and gives it back through Free of the allocator from SHGetMalloc.
  return new ITEMIDLIST{kItemMagic, answer.hasPath, answer.path};
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path) {
  if (!item || item->magic != kItemMagic || !path) return FALSE;
  path[0] = 0;
  // An item without a path and a path too long for MAX_PATH both give FALSE, with the buffer left
  // empty.
  if (!item->hasPath || item->path.size() + 1 > MAX_PATH) return FALSE;
  std::memcpy(path, item->path.c_str(), item->path.size() + 1);
  return TRUE;
}

HRESULT SHGetMalloc(IMalloc** allocator) {
  if (!allocator) return E_INVALIDARG;
  *allocator = &gAllocator;
  return S_OK;
}

HRESULT OleInitialize(LPVOID) { return S_OK; }

void OleUninitialize() {}

// The pointer is kept, not the vector's contents, so the record must live until null is set here.
void SetShellLaunchRecord(std::vector<ShellLaunch>* record) { gLaunchRecord = record; }

void SetSoundRecord(std::vector<std::string>* record) { gSoundRecord = record; }

void ScriptPickerAnswer(const char* path) {
  // A null path scripts a cancelled pick.
  gPickerScript.push_back(path ? PickerAnswer{false, true, path} : PickerAnswer{true, false, std::string()});
}

void ScriptPickerItemWithoutPath() { gPickerScript.push_back(PickerAnswer{false, false, std::string()}); }

void ClearPickerScript() {
  gPickerScript.clear();
  gLastPicker = PickerRequest{0, nullptr, std::string(), 0, std::string()};
  // Forgetting the folder as well makes the next pick start from the Desktop again, so one test
  // does not affect another.
  gLastPickFolder.clear();
}

// Only the pointer is kept, so the back end must outlive its use; null brings back the display's
// own.
void SetPickerBackEnd(const PickerBackEnd* backEnd) { gPickerBackEnd = backEnd; }

PickerRequest LastPickerRequest() { return gLastPicker; }

// Looks only at the environment and connects to nothing, so a true result does not prove that a
// display answers.
bool HasDisplay() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value && value[0]) return true;
  }
  return false;
}

std::string XdgFolder(const char* variable, const char* relative) { return XdgHome(variable, relative); }

std::string DefaultDesktopEntryOf(const char* mime) {
  DesktopEntry entry;
  std::string id;
  // An id is returned only when its entry file was found and is usable; a type listed solely with
  // missing entries gives an empty text.
  return DefaultEntry(mime, &entry, &id) ? id : std::string();
}
