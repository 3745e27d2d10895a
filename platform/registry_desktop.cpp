// The registry's bridge to the desktop. The default value of ".docx" is the
// desktop's default application of the .docx MIME type, and writing it sets
// our entry first in that type's line under [Default Applications] of the
// user's mimeapps.list, every other byte kept. The open command of the
// program's ProgID is the Exec of our own desktop entry. Other programs'
// entries and the system's MIME data are never touched.
#include "platform/registry_desktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/shell.h"

namespace {

const char kDocxKey[] = ".docx";
const char kProgId[] = "Quillbarrow.Quillbarrow";
const char kCommandKey[] = "Quillbarrow.Quillbarrow\\shell\\open\\command";
const char kDesktopId[] = "quillbarrow.desktop";
const char kDocxType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const char kDefaultGroup[] = "[Default Applications]";

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + ('a' - 'A'));
    if (y >= 'A' && y <= 'Z') y = char(y + ('a' - 'A'));
    if (x != y) return false;
  }
  return true;
}

std::string MimeAppsPath() {
  std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
  return config.empty() ? config : config + kPathSeparator + "mimeapps.list";
}

std::string DesktopEntryPath() {
  std::string data = XdgFolder("XDG_DATA_HOME", ".local/share");
  return data.empty() ? data : data + kPathSeparator + "applications" + kPathSeparator + kDesktopId;
}

// The whole file, or false when it cannot be read (a missing file is empty
// with *exists false).
bool ReadWhole(const std::string& path, std::string* bytes, bool* exists) {
  bytes->clear();
  struct stat st;
  *exists = stat(path.c_str(), &st) == 0;
  if (!*exists) return errno == ENOENT;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream in;
  in << file.rdbuf();
  *bytes = in.str();
  return true;
}

// --- mimeapps.list: lines kept with their ends, so that every byte we do not
// change is written back as it was.

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string Trimmed(const std::string& line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) end--;
  return line.substr(0, end);
}

// The value's text of a key line, between valueAt and valueEnd.
std::string ValueOf(const std::string& line, const DesktopLine& parsed) {
  return line.substr(parsed.valueAt, parsed.valueEnd - parsed.valueAt);
}

// The list value without our entry, each occurrence taken out with one of
// its separators and every other byte kept.
std::string WithoutOurs(const std::string& value) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t end = value.find(';', start);
    pieces.push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string kept;
  bool first = true;
  for (const std::string& piece : pieces) {
    std::vector<std::string> ids = DesktopListEntries(piece);
    if (ids.size() == 1 && ids[0] == kDesktopId) continue;
    if (!first) kept += ';';
    kept += piece;
    first = false;
  }
  return kept;
}

// The user's mimeapps.list as its lines, kept with their ends so that every
// byte we do not change is written back as it was, with the .docx type's line
// under [Default Applications] and that group's header found (-1 when
// missing).
struct MimeApps {
  std::string path;
  std::vector<std::string> lines;
  bool existed = false;
  long group = -1;
  long line = -1;
  DesktopLine type;  // the type's line, parsed

  bool Load() {
    std::string bytes;
    path = MimeAppsPath();
    if (path.empty() || !ReadWhole(path, &bytes, &existed)) return false;
    lines = SplitLines(bytes);
    bool inside = false;
    for (size_t i = 0; i < lines.size(); i++) {
      DesktopLine parsed = ParseDesktopLine(Trimmed(lines[i]));
      if (parsed.kind == DesktopLineKind::kGroup) {
        inside = parsed.name == kDefaultGroup;
        if (inside && group < 0) group = long(i);
      } else if (inside && line < 0 && parsed.kind == DesktopLineKind::kKey && parsed.name == kDocxType) {
        line = long(i);
        type = parsed;
      }
    }
    return true;
  }
  std::string Value() const { return line < 0 ? std::string() : ValueOf(lines[line], type); }
  std::vector<std::string> Listed() const { return DesktopListEntries(Value()); }
  void SetValue(const std::string& value) {
    std::string& text = lines[line];
    text = text.substr(0, type.valueAt) + value + text.substr(type.valueEnd);
  }
  // Whether the group's header ends the file, with nothing after it.
  bool GroupEmptyAtEnd() const { return group >= 0 && size_t(group) + 1 == lines.size(); }
  // The file in place again, keeping its mode; a file left with nothing in
  // it goes.
  DWORD Save() const {
    std::string bytes;
    for (const std::string& l : lines) bytes += l;
    if (bytes.empty() && existed) {
      if (unlink(path.c_str()) != 0) return Win32ErrorFromErrno(errno, path.c_str());
      return ERROR_SUCCESS;
    }
    mode_t mode = 0644;
    struct stat st;
    if (existed && stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    if (!MakeFolderOf(path, 0755)) return ERROR_ACCESS_DENIED;
    return ReplaceFileWhole(path, bytes, mode);
  }
};

// Our entry goes first in the type's line, the rest of the line as it was; a
// missing line goes first in the group, and a missing group at the end.
DWORD SetOurDefault() {
  MimeApps file;
  if (!file.Load()) return ERROR_ACCESS_DENIED;
  std::vector<std::string>& lines = file.lines;
  if (file.line >= 0) {
    std::vector<std::string> ids = file.Listed();
    if (!ids.empty() && ids[0] == kDesktopId) return ERROR_SUCCESS;
    file.SetValue(std::string(kDesktopId) + ";" + WithoutOurs(file.Value()));
  } else {
    if (file.group < 0) {
      if (!lines.empty() && lines.back().back() != '\n') lines.back() += '\n';
      lines.push_back(std::string(kDefaultGroup) + "\n");
      file.group = long(lines.size()) - 1;
    } else if (lines[file.group].back() != '\n') {
      lines[file.group] += '\n';
    }
    lines.insert(lines.begin() + file.group + 1, std::string(kDocxType) + "=" + kDesktopId + ";\n");
  }
  return file.Save();
}

// Undoes SetOurDefault: our entry leaves the line, a line left with no entry
// goes, and so does a group left empty at the end of the file.
DWORD RemoveOurDefault() {
  MimeApps file;
  if (!file.Load()) return ERROR_ACCESS_DENIED;
  std::vector<std::string> ids = file.Listed();
  if (std::find(ids.begin(), ids.end(), kDesktopId) == ids.end()) return ERROR_FILE_NOT_FOUND;
  std::string kept = WithoutOurs(file.Value());
  if (DesktopListEntries(kept).empty()) {
    file.lines.erase(file.lines.begin() + file.line);
    if (file.GroupEmptyAtEnd()) file.lines.erase(file.lines.begin() + file.group);
  } else {
    file.SetValue(kept);
  }
  return file.Save();
}

// --- Our desktop entry. Exec holds the executable as one quoted argument by
// the Desktop Entry rules, then %f; nothing in it is ever given to a shell.

std::string QuoteExecArgument(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// The escapes of a string value.
std::string EscapeValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// The open command as the registry holds it: the executable in double
// quotes, a blank, and the placeholder in double quotes.
const char kCommandTail[] = "\" \"%L\"";

bool ExecutableOfCommand(const std::string& command, std::string* executable) {
  std::string tail = kCommandTail;
  if (command.size() < tail.size() + 2 || command[0] != '"' ||
      command.compare(command.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  *executable = command.substr(1, command.size() - tail.size() - 1);
  // What lies between the first quote and the tail is the path, quotes and all.
  return !executable->empty();
}

DWORD ReadOpenCommand(std::string* text) {
  std::string path = DesktopEntryPath(), bytes;
  bool exists;
  if (path.empty() || !ReadWhole(path, &bytes, &exists) || !exists) return ERROR_FILE_NOT_FOUND;
  std::string group;
  for (const std::string& line : SplitLines(bytes)) {
    std::string content = Trimmed(line);
    DesktopLine parsed = ParseDesktopLine(content);
    if (parsed.kind == DesktopLineKind::kGroup) group = parsed.name;
    if (parsed.kind != DesktopLineKind::kKey || group != "[Desktop Entry]" || parsed.name != "Exec") continue;
    std::string executable;
    if (!FirstExecArgument(UnescapeDesktopValue(ValueOf(content, parsed)), &executable))
      return ERROR_FILE_NOT_FOUND;
    *text = "\"" + executable + kCommandTail;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

DWORD WriteOpenCommand(const std::string& command) {
  std::string executable, path = DesktopEntryPath();
  if (!ExecutableOfCommand(command, &executable)) return ERROR_INVALID_PARAMETER;
  if (path.empty() || !MakeFolderOf(path, 0755)) return ERROR_ACCESS_DENIED;
  std::string bytes =
      "[Desktop Entry]\nType=Application\nName=Quillbarrow\nMimeType=" + std::string(kDocxType) +
      ";\nExec=" + EscapeValue(QuoteExecArgument(executable)) + " %f\nStartupWMClass=Quillbarrow\n";
  return ReplaceFileWhole(path, bytes, 0644);
}

DWORD DeleteOpenCommand() {
  std::string path = DesktopEntryPath();
  if (path.empty()) return ERROR_FILE_NOT_FOUND;
  if (unlink(path.c_str()) != 0) return Win32ErrorFromErrno(errno, path.c_str());
  return ERROR_SUCCESS;
}

// True when our entry comes first in the user's line: the desktop's default
// whenever the entry exists, and ours to remove while it is missing.
bool OurLineFirst() {
  MimeApps file;
  if (!file.Load()) return false;
  std::vector<std::string> ids = file.Listed();
  return !ids.empty() && ids[0] == kDesktopId;
}

}  // namespace

BridgedValue BridgedValueOf(const std::string& keyPath, const std::string& name) {
  if (!name.empty()) return BridgedValue::kNone;
  if (SameIgnoringCase(keyPath, kDocxKey)) return BridgedValue::kDocxDefault;
  if (SameIgnoringCase(keyPath, kCommandKey)) return BridgedValue::kOpenCommand;
  return BridgedValue::kNone;
}

bool KeyHoldsOpenCommand(const std::string& keyPath) {
  std::string command = kCommandKey;
  if (keyPath.size() > command.size()) return false;
  if (keyPath.size() < command.size() && command[keyPath.size()] != '\\') return false;
  return SameIgnoringCase(keyPath, command.substr(0, keyPath.size()));
}

DWORD ReadBridged(BridgedValue which, std::string* text) {
  if (which == BridgedValue::kOpenCommand) return ReadOpenCommand(text);
  if (OurLineFirst()) {
    *text = kProgId;
    return ERROR_SUCCESS;
  }
  std::string id = DefaultDesktopEntryOf(kDocxType);
  if (id.empty()) return ERROR_FILE_NOT_FOUND;
  *text = id == kDesktopId ? std::string(kProgId) : id;
  return ERROR_SUCCESS;
}

DWORD WriteBridged(BridgedValue which, const std::string& text) {
  if (which == BridgedValue::kOpenCommand) return WriteOpenCommand(text);
  if (!SameIgnoringCase(text, kProgId)) return ERROR_INVALID_PARAMETER;
  return SetOurDefault();
}

DWORD DeleteBridged(BridgedValue which) {
  return which == BridgedValue::kOpenCommand ? DeleteOpenCommand() : RemoveOurDefault();
}

bool MakeFolderOf(const std::string& path, mode_t mode) {
  SettleLastError();
  for (size_t cut = path.find(kPathSeparator, 1); cut != std::string::npos;
       cut = path.find(kPathSeparator, cut + 1)) {
    std::string folder = path.substr(0, cut);
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    if (mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  return true;
}

DWORD ReplaceFileWhole(const std::string& path, const std::string& bytes, mode_t mode) {
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return Win32ErrorFromErrno(errno, path.c_str());
  size_t done = 0;
  bool ok = fchmod(fd, mode) == 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  int error = ok ? 0 : errno;
  if (ok && fsync(fd) != 0) ok = false, error = errno;
  if (close(fd) != 0 && ok) ok = false, error = errno;
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) ok = false, error = errno;
  if (!ok) {
    unlink(temporary.c_str());
    return Win32ErrorFromErrno(error ? error : EIO, path.c_str());
  }
  return ERROR_SUCCESS;
}
