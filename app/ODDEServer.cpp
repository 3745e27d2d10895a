// The server object's modes, the DDE service of "open" requests and the
// .docx file association.
#include "app/ODDEServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "app/Orvex.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OStrings.h"

static const char kUnit[] = "ODDEServer";

namespace {

constexpr DWORD kTextRoom = 1024;
constexpr int kDefaultAppQuestion = 10136;

// How a stored value is compared with the wanted text: paths exactly, since
// file names are case-sensitive here; every other text with case ignored.
enum class Compare { kIgnoringCase, kExactly };

// The stored value, when it can be read into the 1024-byte buffer.
struct Stored {
  bool read;
  DWORD type;
  DWORD size;
  char text[kTextRoom];
};

void ReadValue(HKEY key, const char* name, Stored* stored) {
  // One byte stays for a terminator that the stored text may lack, so a value
  // of 1024 bytes or more does not fit.
  stored->size = kTextRoom - 1;
  stored->type = REG_NONE;
  stored->read = RegQueryValueExA(key, name, nullptr, &stored->type, reinterpret_cast<BYTE*>(stored->text),
                                  &stored->size) == ERROR_SUCCESS;
  if (!stored->read) stored->size = 0;
  stored->text[stored->size] = 0;
}

bool SameText(const char* a, const char* b, Compare compare) {
  if (compare == Compare::kExactly) return std::strcmp(a, b) == 0;
  return CompareStringA(0, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

// A read that succeeded, of type REG_SZ, holding the text.
bool Holds(const Stored& stored, const char* text, Compare compare) {
  return stored.read && stored.type == REG_SZ && SameText(stored.text, text, compare);
}

bool WriteText(HKEY key, const char* name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        DWORD(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

// The refresh of a key's default value; false when the write failed.
bool Refresh(HKEY key, int32_t disposition, const char* text, Compare compare) {
  if (disposition != 1) {
    Stored stored;
    ReadValue(key, nullptr, &stored);
    if (Holds(stored, text, compare)) return true;
  }
  return WriteText(key, nullptr, text);
}

// The keys opened by a registration, closed together when it ends.
struct OpenKeys {
  HKEY keys[12];
  int count = 0;
  // The subkey of the parent; null when it could be neither created nor opened.
  HKEY Create(HKEY parent, const char* subkey, int32_t* disposition) {
    HKEY key = nullptr;
    *disposition = CreateRegKey(parent, subkey, &key);
    if (*disposition == 0) return nullptr;
    keys[count++] = key;
    return key;
  }
  ~OpenKeys() {
    while (count > 0) RegCloseKey(keys[--count]);
  }
};

// The flags of the service: APPCLASS_STANDARD, APPCMD_FILTERINITS,
// CBF_FAIL_SELFCONNECTIONS, CBF_FAIL_POKES and CBF_SKIP_CONNECT_CONFIRMS.
constexpr DWORD kServiceFlags = 0x51020;
constexpr uint64_t kDataSlack = 100;

// Requests that wait for a running batch (or, at start-up, for the command
// line's), in the order they came.
std::deque<FileRecord> gWaiting;
bool gConvertingWaiting = false;

}  // namespace

CDDEServer* gDDEServer = nullptr;
int16_t gStartupWaitOver = 0;

int32_t CreateRegKey(HKEY parent, const char* subkey, HKEY* key) {
  HKEY made = nullptr;
  DWORD disposition = 0;
  char noClass[] = "";
  if (RegCreateKeyExA(parent, subkey, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &made,
                      &disposition) != ERROR_SUCCESS)
    return 0;
  if (disposition != REG_CREATED_NEW_KEY && disposition != REG_OPENED_EXISTING_KEY) {
    RegCloseKey(made);
    *key = nullptr;
    return 0;
  }
  *key = made;
  return disposition == REG_CREATED_NEW_KEY ? 1 : 2;
}

int32_t OpenRegKey(HKEY parent, const char* subkey, HKEY* key) {
  return RegOpenKeyExA(parent, subkey, 0, KEY_ALL_ACCESS, key) == ERROR_SUCCESS ? 2 : 0;
}

CDDEServer::CDDEServer(int32_t mode)
    : started(0), askedDefaultApp(0), service(nullptr), topic(nullptr), instance(0) {
  switch (mode) {
    case kInstallMode:
      RegisterAssociation(".docx", gExecutablePath, kAssociationContentType);
      Throw(kSilentAbort, __LINE__, kUnit);
    case kRemoveMode:
      UnregisterAssociation(".docx", gExecutablePath, kAssociationContentType);
      Throw(kSilentAbort, __LINE__, kUnit);
    case kNormalMode: {
      gDDEServer = this;
      // A service that cannot start is not reported; the wait still runs.
      Start();
      // The association serves a desktop: where no one sees the windows
      // nobody could see its question either, and nothing is refreshed.
      if (MainWindowIsSeen()) RegisterAssociation(".docx", gExecutablePath, kAssociationContentType);
      // Files on the command line come from the desktop entry or a person,
      // never with a request: only a bare start waits for one.
      if (CommandLineNamesFiles()) break;
      gStartupWaitOver = 0;
      UINT_PTR timer = SetTimer(nullptr, 0, kStartupWait, DdeTimerProc);
      // A stop signal ends the wait at once; the start then ends as a stop.
      while (gStartupWaitOver == 0 && StopSignal() == 0) {
        MSG msg;
        if (GetMessageA(&msg, nullptr, 0, 0)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      }
      KillTimer(nullptr, timer);
      break;
    }
    default:
      break;
  }
}

CDDEServer::~CDDEServer() {
  Stop();
  gWaiting.clear();
  if (gDDEServer == this) gDDEServer = nullptr;
}

bool CDDEServer::Start() {
  if (started == 1) return false;
  instance = 0;
  if (DdeInitializeA(&instance, DdeCallback, kServiceFlags, 0) != DMLERR_NO_ERROR) return false;
  service = DdeCreateStringHandleA(instance, kApplicationName, CP_WINANSI);
  topic = DdeCreateStringHandleA(instance, kDdeTopic, CP_WINANSI);
  if (!DdeNameService(instance, service, nullptr, DNS_REGISTER)) return false;
  started = 1;
  return true;
}

bool CDDEServer::Stop() {
  if (service) DdeFreeStringHandle(instance, service);
  if (topic) DdeFreeStringHandle(instance, topic);
  service = nullptr;
  topic = nullptr;
  if (instance != 0) DdeUninitialize(instance);
  instance = 0;
  started = 0;
  return true;
}

HDDEDATA CDDEServer::HandleTransaction(UINT type, UINT, HCONV, HSZ handle1, HSZ handle2, HDDEDATA data,
                                       UINT_PTR, UINT_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      return reinterpret_cast<HDDEDATA>(handle2 && handle2 == service && handle1 && handle1 == topic ? 1 : 0);
    case XTYP_EXECUTE:
      // A conversion the command starts ends before the client is answered.
      DdeExecute(data);
      return reinterpret_cast<HDDEDATA>(DDE_FACK);
    default:
      return nullptr;
  }
}

HDDEDATA DdeCallback(UINT type, UINT format, HCONV conversation, HSZ handle1, HSZ handle2, HDDEDATA data,
                     UINT_PTR data1, UINT_PTR data2) {
  if (!gDDEServer) return nullptr;
  return gDDEServer->HandleTransaction(type, format, conversation, handle1, handle2, data, data1, data2);
}

void DdeExecute(HDDEDATA data) {
  DWORD size = DdeGetData(data, nullptr, 0, 0);
  auto* copy = static_cast<uint8_t*>(NewBlock(uint64_t(size) + kDataSlack, __LINE__, kUnit));
  if (!copy) return;
  DWORD got = DdeGetData(data, copy, size + DWORD(kDataSlack - 1), 0);
  char path[kMaxOpenPath + 1];
  if (ParseOpenCommand(copy, got, path)) {
    FileRecord record;
    record.InitFromPath(path);
    if (gBatchRunning == 1 || (gRunning == 0 && CommandLineNamesFiles())) {
      // Never a batch inside a batch: this one waits for the running one, or
      // at start-up for the command line's.
      gWaiting.push_back(record);
    } else if (gRunning == 1) {
      ConvertFile(&record);
    } else {
      auto* held = static_cast<FileRecord*>(NewBlock(sizeof(FileRecord), __LINE__, kUnit));
      FreeAndNull(&gPendingOpen, __LINE__, kUnit);
      if (held) {
        *held = record;
        gPendingOpen = held;
      }
    }
  }
  FreeAndNull(&copy, __LINE__, kUnit);
}

void DdeTimerProc(HWND, UINT, UINT_PTR, DWORD) { gStartupWaitOver = 1; }

void ConvertWaitingRequests() {
  if (gBatchRunning == 1 || gConvertingWaiting) return;
  gConvertingWaiting = true;
  while (!gWaiting.empty()) {
    FileRecord record = gWaiting.front();
    gWaiting.pop_front();
    ConvertFile(&record);
  }
  gConvertingWaiting = false;
}

bool CDDEServer::AskDefaultApp() {
  if (askedDefaultApp == 1) return true;
  askedDefaultApp = 1;
  return Confirm(&gPreferences.dontAskDefaultApp, kDefaultAppQuestion) == 1;
}

void CDDEServer::RegisterAssociation(const char* extension, const char* executablePath,
                                     const char* contentType) {
  OpenKeys open;
  int32_t disposition;
  HKEY extensionKey = open.Create(HKEY_CLASSES_ROOT, extension, &disposition);
  if (!extensionKey) return;

  if (disposition == 1) {
    if (!WriteText(extensionKey, nullptr, kProgId)) return;
  } else {
    Stored stored;
    ReadValue(extensionKey, nullptr, &stored);
    bool replace = !stored.read || stored.type != REG_SZ || stored.size == 0;
    if (!replace && !SameText(stored.text, kProgId, Compare::kIgnoringCase)) {
      if (!AskDefaultApp()) return;
      replace = true;
    }
    if (replace && !WriteText(extensionKey, nullptr, kProgId)) return;
  }

  Stored type;
  ReadValue(extensionKey, "Content Type", &type);
  if (type.read && type.type == REG_SZ) {
    if (!SameText(type.text, contentType, Compare::kIgnoringCase) && AskDefaultApp())
      WriteText(extensionKey, "Content Type", contentType);
  } else {
    WriteText(extensionKey, "Content Type", contentType);
  }

  HKEY progId = open.Create(HKEY_CLASSES_ROOT, kProgId, &disposition);
  if (!progId || !Refresh(progId, disposition, kDisplayName, Compare::kIgnoringCase)) return;

  char command[kTextRoom];
  std::snprintf(command, sizeof command, "\"%s\" \"%%L\"", executablePath);

  HKEY shell = open.Create(progId, "shell", &disposition);
  if (!shell) return;
  HKEY verb = open.Create(shell, "open", &disposition);
  if (!verb) return;
  HKEY commandKey = open.Create(verb, "command", &disposition);
  if (!commandKey || !Refresh(commandKey, disposition, command, Compare::kExactly)) return;
  HKEY ddeexec = open.Create(verb, "ddeexec", &disposition);
  if (!ddeexec || !Refresh(ddeexec, disposition, kDdeCommand, Compare::kIgnoringCase)) return;
  HKEY application = open.Create(ddeexec, "application", &disposition);
  if (!application || !Refresh(application, disposition, kApplicationName, Compare::kIgnoringCase)) return;
  HKEY topic = open.Create(ddeexec, "topic", &disposition);
  if (!topic || !Refresh(topic, disposition, kDdeTopic, Compare::kIgnoringCase)) return;

  char icon[kTextRoom];
  std::snprintf(icon, sizeof icon, "%s,%d", executablePath, 1);
  HKEY iconKey = open.Create(progId, "DefaultIcon", &disposition);
  if (!iconKey) return;
  Refresh(iconKey, disposition, icon, Compare::kExactly);
}

void CDDEServer::UnregisterAssociation(const char* extension, const char*, const char* contentType) {
  SHDeleteKeyA(HKEY_CLASSES_ROOT, kProgId);
  HKEY key = nullptr;
  if (OpenRegKey(HKEY_CLASSES_ROOT, extension, &key) == 0) return;
  Stored stored;
  ReadValue(key, nullptr, &stored);
  if (Holds(stored, kProgId, Compare::kIgnoringCase)) RegDeleteValueA(key, nullptr);
  ReadValue(key, "Content Type", &stored);
  if (Holds(stored, contentType, Compare::kIgnoringCase)) RegDeleteValueA(key, "Content Type");
  RegCloseKey(key);
  // A key left with nothing in it goes too, as it was before registration.
  SHDeleteEmptyKeyA(HKEY_CLASSES_ROOT, extension);
}

bool ParseOpenCommand(const uint8_t* data, size_t size, char* path) {
  // A copy that ends with a zero byte at its size, whatever the client sent.
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* at = text.c_str();
  if (*at != '[') return false;
  const char* word = ++at;
  while (*at && *at != '(') ++at;
  if (*at != '(' || static_cast<size_t>(at - word) > 1023) return false;
  std::string command(word, static_cast<size_t>(at - word));
  if (*++at != '"') return false;
  const char* start = ++at;
  while (*at && *at != '"') ++at;
  if (*at != '"') return false;
  size_t length = static_cast<size_t>(at - start);
  if (at[1] != ')' || at[2] != ']') return false;
  if (CompareText(command.c_str(), "open", 0) != 0 || length == 0 || length > kMaxOpenPath) return false;
  std::string found(start, length);
  size_t slash = found.find_last_of('/');
  size_t name = slash == std::string::npos ? length : length - slash - 1;
  if (name > kMaxOpenName) return false;
  std::memcpy(path, found.c_str(), length + 1);
  return true;
}
