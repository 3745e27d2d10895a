// Start-up and shut-down: WinMain, the program-wide state that InitGlobals
// builds, the held "open" request, the command-line batch, the main window's
// message loop and Quit. A start that names files ends when they are
// converted; a start without files converts the file of a request sent during
// its start-up wait and ends, or else runs the main window until the program
// quits.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "app/ODDEServer.h"
#include "app/OMainWindow.h"
#include "app/Orvex.h"
#include "engine/OTranslatorRegistry.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OLanguage.h"
#include "foundation/ORelationship.h"
#include "foundation/OShell.h"
#include "platform/shell.h"
#include "translators/OTranslator.h"

static const char kUnit[] = "Orvex";

namespace {

constexpr int16_t kDeveloperMarkerId = 10705;
constexpr size_t kStartupErrorRoom = 256;
const char kStartupErrorText[] = "Could not start the application because of error %d that occured at %s:%d.";
const char kInstallArgument[] = "/install";
const char kRemoveArgument[] = "/remove";

// The command line's arguments after the program's own, as UTF-16 texts.
std::vector<std::u16string> CommandArguments() {
  std::vector<std::u16string> out;
  LPWSTR line = GetCommandLineW();
  int count = 0;
  LPWSTR* args = line ? CommandLineToArgvW(line, &count) : nullptr;
  if (!args) return out;
  for (int i = 1; i < count; i++) out.emplace_back(args[i]);
  LocalFree(args);
  return out;
}

bool IsArgument(const std::u16string& argument, const char* text) {
  size_t n = std::strlen(text);
  if (argument.size() != n) return false;
  for (size_t i = 0; i < n; i++) {
    if (argument[i] != char16_t(uint8_t(text[i]))) return false;
  }
  return true;
}

int16_t StartupMode(const std::vector<std::u16string>& arguments) {
  bool remove = false;
  for (const std::u16string& a : arguments) {
    if (IsArgument(a, kInstallArgument)) return kInstallMode;
    if (IsArgument(a, kRemoveArgument)) remove = true;
  }
  return remove ? kRemoveMode : kNormalMode;
}

// The argument in the file-name code page, empty when it does not convert.
std::vector<char> ArgumentText(const std::u16string& argument) {
  if (argument.empty()) return {};
  std::vector<char> text(argument.size() * 3 + 1);
  size_t n = ConvertCharset(kFileNameCharset, "UTF-16LE", argument.data(), argument.size() * sizeof(char16_t),
                            text.data(), text.size() - 1);
  if (n == 0) return {};
  text[n] = 0;
  return text;
}

// The argument as a full 8-bit path in out (512 bytes): false when it does not
// convert to the file-name code page or its full path does not fit a FileRecord.
bool FullPathOfArgument(const std::u16string& argument, char* out) {
  std::vector<char> text = ArgumentText(argument);
  if (text.empty()) return false;
  DWORD length = GetFullPathNameA(text.data(), 512, out, nullptr);
  if (length == 0 || length >= 512) return false;
  UniName name;
  char folder[512];
  return SplitPath(out, &name, folder, 0) == 0;
}

// An argument whose last component the file-name code page cannot take, in a
// folder that it can: the record of that name, for the batch to report it.
// False for any other argument.
bool RecordOfUnreadableName(const std::u16string& argument, FileRecord* record) {
  size_t cut = argument.rfind(char16_t(kPathSeparator));
  std::u16string last = cut == std::u16string::npos ? argument : argument.substr(cut + 1);
  if (last.empty() || last.size() > kUniNameMax) return false;
  UniName name;
  name.count = uint16_t(last.size());
  std::memcpy(name.units, last.data(), last.size() * sizeof(char16_t));
  if (IsNameInCodePage(&name)) return false;
  char folder[512];
  if (cut == std::u16string::npos) {
    if (!FullPathOfArgument(u".", folder)) return false;
  } else if (!FullPathOfArgument(cut == 0 ? argument.substr(0, 1) : argument.substr(0, cut), folder)) {
    return false;
  }
  if (std::strlen(folder) + 2 > sizeof folder) return false;
  AddTrailingSeparator(folder);
  record->InitFromName(&name, folder);
  return true;
}

// A record of the argument's last component (cut to a name's length), in no
// folder, marked with code for the batch to report it; false for an argument
// of separators alone.
bool RecordOfLastComponent(const std::u16string& argument, int16_t code, FileRecord* record) {
  size_t cut = argument.find_last_not_of(char16_t(kPathSeparator));
  if (cut == std::u16string::npos) return false;
  size_t start = argument.rfind(char16_t(kPathSeparator), cut);
  start = start == std::u16string::npos ? 0 : start + 1;
  size_t count = std::min<size_t>(cut + 1 - start, kUniNameMax);
  // A pair of surrogates is not split.
  if (count < cut + 1 - start && count > 0 && argument[start + count - 1] >= 0xD800 &&
      argument[start + count - 1] <= 0xDBFF)
    count--;
  record->Clear();
  record->name.count = uint16_t(count);
  std::memcpy(record->name.units, argument.data() + start, count * sizeof(char16_t));
  record->importResult = code;
  return true;
}

// An argument in the file-name code page whose full path passes the path
// limit, or whose last component a name cannot hold: its last component,
// marked as too long. False for any other argument.
bool RecordOfTooLongPath(const std::u16string& argument, FileRecord* record) {
  std::vector<char> text = ArgumentText(argument);
  if (text.empty()) return false;
  char full[512];
  DWORD length = GetFullPathNameA(text.data(), sizeof full, full, nullptr);
  if (length == 0) return false;
  UniName fitting;
  char folder[512];
  // A path that fits is too long only by a name past a name's length.
  if (length < sizeof full && SplitPath(full, &fitting, folder, 0) == 0) return false;
  return RecordOfLastComponent(argument, int16_t(ERROR_FILENAME_EXCED_RANGE), record);
}

// An argument whose folders the file-name code page cannot take: nothing
// can be found under it, and its last component is marked as a name that is
// not valid. False for any other argument.
bool RecordOfUnreadableFolder(const std::u16string& argument, FileRecord* record) {
  if (argument.empty() || !ArgumentText(argument).empty()) return false;
  return RecordOfLastComponent(argument, int16_t(ERROR_INVALID_NAME), record);
}

int16_t gMainWindowWithoutDisplay = 0;

// The message loop of the main window: accelerators first, then the message
// itself, until Quit has run. A quit that the close box or Exit asked for
// during a batch runs once that batch has returned. GetMessageA answers 0 only
// for the quit message, which Quit alone posts, or when nothing can wake the
// loop any more: the program then quits.
void RunMessageLoop() {
  while (gQuit == 0) {
    // A stop signal quits the idle window as Exit does; one that came during
    // a batch has stopped it, and the quit follows once it has returned.
    if (StopSignal() != 0 && gBatchRunning == 0) {
      Quit();
      break;
    }
    // A display that went away leaves the idle window to no one: it quits as
    // Exit does.
    if (!MainWindowIsSeen() && gBatchRunning == 0) {
      Quit();
      break;
    }
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0) && gQuit == 0) {
      Quit();
      break;
    }
    if (gMainWindow && TranslateAcceleratorA(MainWindowHandle(), gAccelerators, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (gQuitAfterBatch == 1 && gBatchRunning == 0 && gQuit == 0) Quit();
  }
}

}  // namespace

void SetMainWindowWithoutDisplay(int16_t on) { gMainWindowWithoutDisplay = on; }

// Where no one sees the main window a loop serving the open requests would
// wait for ever on it.
bool MainWindowIsSeen() { return WindowsOnDisplay() || gMainWindowWithoutDisplay == 1; }

int16_t gDeveloperMode = 0;
FileRecord* gPendingOpen = nullptr;
int16_t gRunning = 0;
int16_t gQuit = 0;

void ShowStartupError(const char* format, ...) {
  char text[kStartupErrorRoom];
  va_list args;
  va_start(args, format);
  VFormatText(text, sizeof text, format, args);
  va_end(args);
  MessageBoxA(nullptr, text, nullptr, MB_OK);
}

void InitGlobals() {
  SetPickerOwner(MainWindowHandle);
  SetXmlMessageProc(ShowXmlMessage);
  xmlSetStructuredErrorFunc(nullptr, XmlErrorHandler);
  SetDefaultPreferences(&gPreferences);
  Dispose(&gRelationshipsTable);
  gRelationshipsTable = new CRelationshipsTable();
  LoadPreferences();
  Dispose(&gImporters);
  Dispose(&gExporters);
  gImporters = new CImporterTable(kImporterRegistry);
  gExporters = new CExporterTable(kExporterRegistry);
}

bool CommandLineNamesFiles() { return !CommandArguments().empty(); }

void ConvertCommandLine() {
  CTypeArray* sources = nullptr;
  CTypeArray* outputs = nullptr;
  try {
    sources = new CTypeArray();
    outputs = new CTypeArray();
    std::vector<std::u16string> arguments = CommandArguments();
    for (const std::u16string& argument : arguments) {
      char path[512];
      FileRecord record;
      if (FullPathOfArgument(argument, path))
        record.InitFromPath(path);
      else if (!RecordOfUnreadableName(argument, &record) && !RecordOfTooLongPath(argument, &record) &&
               !RecordOfUnreadableFolder(argument, &record))
        continue;
      sources->AddRecord(&record, 1);
    }
    if (!arguments.empty()) {
      if (sources->GetCount() > 0) ConvertFiles(sources, outputs);
      // Requests that came during start-up wait for the command line's files.
      if (StopSignal() == 0) ConvertWaitingRequests();
      Quit();
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  Dispose(&sources);
  Dispose(&outputs);
}

void Quit() {
  // The main window stores its place in the preferences before they are written.
  Dispose(&gMainWindow);
  gQuitAfterBatch = 0;
  SavePreferences();
  PostQuitMessage(0);
  gQuit = 1;
}

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  gInstance = instance;
  int exitCode = 0;
  bool started = false;
  bool catchingStopSignals = false;
  CDDEServer* server = nullptr;
  INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX),
                                   ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  OleInitialize(nullptr);
  try {
    InitGlobals();
    GetExecutablePath();
    // From here a stop signal is held until the program can end by it with
    // its socket and its folders removed: during the start-up wait it ends
    // the start, in a batch it stops the batch, and at the main window it
    // quits as Exit does.
    CatchStopSignals();
    catchingStopSignals = true;
    // Install and remove mode end here, quietly, once the association is
    // written or removed; normal mode serves requests and, for a bare start,
    // waits for one.
    server = new CDDEServer(StartupMode(CommandArguments()));
    if (StopSignal() != 0) Throw(kSilentAbort, __LINE__, kUnit);
    InitProgramFolder();
    InitTempFolder();
    ClaimTempFolder();
    InitDesktopFolder();
    InitLogFolder();
    CreateLanguage();
    char marker[256];
    LoadResourceText(marker, kDeveloperMarkerId);
    CFile developer(marker, gProgramFolder, kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ, GENERIC_READ);
    gDeveloperMode = developer.Exists() == 1 ? 1 : 0;
    started = true;
    // A request held during start-up is converted instead of the command line.
    if (gPendingOpen) {
      FileRecord held = *gPendingOpen;
      FreeAndNull(&gPendingOpen, __LINE__, kUnit);
      ConvertFile(&held);
      Quit();
    }
    if (gQuit == 0) ConvertCommandLine();
    // A start without files: the main window and its message loop.
    if (gQuit == 0 && MainWindowIsSeen()) {
      gMainWindow = new CMainWindow();
      gRunning = 1;
      RunMessageLoop();
    } else if (gQuit == 0 && DisplayBackEndRefused()) {
      // A bare start on a display that the program cannot draw on has shown
      // nothing, as the line on standard error has said.
      exitCode = 1;
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    if (fail.fCode != kSilentAbort && !started) {
      ShowStartupError(kStartupErrorText, int(fail.fCode), fail.fUnitName ? fail.fUnitName : "",
                       int(fail.fLine));
      exitCode = 1;
    }
  }
  Dispose(&server);
  ReleaseTempFolder();
  if (catchingStopSignals) ReleaseStopSignals();
  FreeAndNull(&gPendingOpen, __LINE__, kUnit);
  OleUninitialize();
  // A file of the program's own batch that could not be converted marks its
  // status; the main window's batches answer to the person at the window.
  if (exitCode == 0 && gFailedFiles > 0 && gRunning == 0) exitCode = kSomeFilesFailedStatus;
  return exitCode;
}
