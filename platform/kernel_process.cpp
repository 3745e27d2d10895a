// The process's command line, full paths and module handle of the platform
// layer, and the test hook that refuses file creation in one folder.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/shell.h"

namespace {

std::string gCommandTail;
std::u16string gCommandLine;
int gModuleTag;  // its address is the module handle

// Appends the UTF-8 text as UTF-16. A byte that starts no valid sequence
// (overlong forms, encoded surrogates and values above U+10FFFF included)
// becomes the lone surrogate 0xDC00 + byte.
void AppendAsUtf16(std::u16string& out, const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned char b = p[i];
    size_t length = b < 0x80                   ? 1
                    : (b >= 0xC2 && b <= 0xDF) ? 2
                    : (b >= 0xE0 && b <= 0xEF) ? 3
                    : (b >= 0xF0 && b <= 0xF4) ? 4
                                               : 0;
    char32_t value = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = length > 0 && i + length <= n;
    for (size_t k = 1; valid && k < length; k++) {
      if ((p[i + k] & 0xC0) != 0x80) valid = false;
      value = (value << 6) | (p[i + k] & 0x3F);
    }
    if (valid && length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) valid = false;
    if (valid && length == 4 && (value < 0x10000 || value > 0x10FFFF)) valid = false;
    if (!valid) {
      out += char16_t(0xDC00 | b);
      i++;
      continue;
    }
    if (value >= 0x10000) {
      value -= 0x10000;
      out += char16_t(0xD800 | (value >> 10));
      out += char16_t(0xDC00 | (value & 0x3FF));
    } else {
      out += char16_t(value);
    }
    i += length;
  }
}

std::string Quoted(const char* text) {
  std::vector<char> out(2 * std::strlen(text) + 3);
  int n = QuoteArgument(text, out.data(), out.size());
  return n < 0 ? std::string("\"\"") : std::string(out.data(), size_t(n));
}

std::string gRefusedFolder;
std::string gKeptFolder;
std::string gUnreadableFolder;

// Whether path names an entry directly in folder (a hooked folder, or empty).
bool DirectlyIn(const std::string& folder, const char* path) {
  if (folder.empty() || !path) return false;
  const char* last = std::strrchr(path, kPathSeparator);
  if (!last) return false;
  return std::string(path, last == path ? 1 : size_t(last - path)) == folder;
}

// The folder a test hook names, without its trailing separators; empty for none.
std::string HookedFolder(const char* folder) {
  std::string path = folder ? folder : "";
  while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
  return path;
}

}  // namespace

void SetProcessArguments(int argc, char** argv) {
  gCommandTail.clear();
  gCommandLine.clear();
  std::string line;
  for (int i = 0; i < argc && argv && argv[i]; i++) {
    std::string quoted = Quoted(argv[i]);
    if (i > 0) line += ' ';
    if (i > 1) gCommandTail += ' ';
    line += quoted;
    if (i > 0) gCommandTail += quoted;
  }
  AppendAsUtf16(gCommandLine, line);
}

std::u16string BytesAsUtf16(const char* text, size_t length) {
  std::u16string out;
  if (text) AppendAsUtf16(out, std::string(text, length));
  return out;
}

LPSTR GetCommandTailA() { return gCommandTail.data(); }

LPWSTR GetCommandLineW() { return gCommandLine.data(); }

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count) {
  if (!commandLine || !count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  SplitCommandLine(commandLine, args);
  size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
  for (const std::u16string& a : args) bytes += (a.size() + 1) * sizeof(WCHAR);
  auto** block = static_cast<LPWSTR*>(HeapAlloc(GetProcessHeap(), 0, bytes));
  if (!block) return nullptr;
  auto* text = reinterpret_cast<WCHAR*>(block + args.size() + 1);
  for (size_t i = 0; i < args.size(); i++) {
    block[i] = text;
    std::memcpy(text, args[i].data(), args[i].size() * sizeof(WCHAR));
    text[args[i].size()] = 0;
    text += args[i].size() + 1;
  }
  block[args.size()] = nullptr;
  *count = int(args.size());
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  if (block && !HeapFree(GetProcessHeap(), 0, block)) return block;
  return nullptr;
}

DWORD GetFullPathNameA(LPCSTR name, DWORD room, LPSTR buffer, LPSTR* filePart) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string whole;
  if (name[0] != kPathSeparator) {
    std::vector<char> here(4096);
    while (!getcwd(here.data(), here.size())) {
      if (errno != ERANGE) {
        SetLastErrorFromErrno(errno);
        return 0;
      }
      here.resize(here.size() * 2);
    }
    whole = here.data();
    whole += kPathSeparator;
  }
  whole += name;

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find(kPathSeparator, start);
    if (end == std::string::npos) end = whole.size();
    std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string full;
  for (const std::string& part : parts) full += kPathSeparator + part;
  if (full.empty()) full = kPathSeparator;

  if (!buffer || full.size() + 1 > room) return DWORD(full.size() + 1);
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  if (filePart) *filePart = parts.empty() ? nullptr : buffer + full.size() - parts.back().size();
  SetLastError(ERROR_SUCCESS);
  return DWORD(full.size());
}

HMODULE GetModuleHandleA(LPCSTR) { return reinterpret_cast<HMODULE>(&gModuleTag); }

void SetRefusedFolder(const char* folder) { gRefusedFolder = HookedFolder(folder); }

// Whether the refusal hook forbids making the file at path (kernel_files.cpp).
bool IsCreationRefused(const char* path) { return IsChangeRefused(path) && access(path, F_OK) != 0; }

bool IsChangeRefused(const char* path) { return DirectlyIn(gRefusedFolder, path); }

void SetKeptFolder(const char* folder) { gKeptFolder = HookedFolder(folder); }

bool IsDeletionRefused(const char* path) { return IsChangeRefused(path) || DirectlyIn(gKeptFolder, path); }

void SetUnreadableFolder(const char* folder) { gUnreadableFolder = HookedFolder(folder); }

bool IsListingRefused(const char* folder) {
  return !gUnreadableFolder.empty() && gUnreadableFolder == folder;
}

namespace {
DWORD gProcessIdForTests = 0;
}  // namespace

void SetProcessIdForTests(DWORD id) { gProcessIdForTests = id; }

DWORD GetCurrentProcessId() { return gProcessIdForTests ? gProcessIdForTests : DWORD(getpid()); }

namespace {

volatile sig_atomic_t gStopSignal = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPreviousActions[std::size(kStopSignals)];
int gStopCatches = 0;  // CatchStopSignals not yet released
// The pipe a caught stop signal writes to, so that a loop waiting in poll
// wakes for it; made once, kept for the life of the process.
int gStopPipe[2] = {-1, -1};

void RecordStopSignal(int signal) {
  if (gStopSignal == 0) gStopSignal = signal;
  if (gStopPipe[1] >= 0) {
    int saved = errno;
    char byte = 1;
    ssize_t written = write(gStopPipe[1], &byte, 1);
    (void)written;
    errno = saved;
  }
}

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Writes and waits go on after the handler; the batch looks at the record.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the closed one.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void IgnoreWriteSignals() {
  SetAction(SIGPIPE, SIG_IGN);
  SetAction(SIGXFSZ, SIG_IGN);
}

void CatchStopSignals() {
  // Catches nest: the outermost holds the actions the program started with.
  if (gStopCatches++ > 0) return;
  if (gStopPipe[0] < 0 && pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) gStopPipe[0] = gStopPipe[1] = -1;
  for (size_t i = 0; i < std::size(kStopSignals); i++) {
    sigaction(kStopSignals[i], nullptr, &gPreviousActions[i]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (gPreviousActions[i].sa_handler != SIG_IGN) SetAction(kStopSignals[i], RecordStopSignal);
  }
}

void ReleaseStopSignals() {
  if (gStopCatches == 0 || --gStopCatches > 0) return;
  for (size_t i = 0; i < std::size(kStopSignals); i++)
    sigaction(kStopSignals[i], &gPreviousActions[i], nullptr);
}

int StopSignal() { return gStopSignal; }

int StopSignalDescriptor() { return gStopPipe[0]; }

void DrainStopSignalDescriptor() {
  if (gStopPipe[0] < 0) return;
  char bytes[64];
  while (read(gStopPipe[0], bytes, sizeof bytes) > 0) {
  }
}

const char* StopSignalName() {
  switch (gStopSignal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "";
  }
}

void EndByStopSignal() {
  int signal = gStopSignal;
  if (signal == 0) return;
  SetAction(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}
