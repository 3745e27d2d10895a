// The main window, its menus and commands, the drop, and the Recent Files list.
#include "app/OMainWindow.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/Orvex.h"
#include "engine/OTranslatorRegistry.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OShell.h"
#include "model/OProgress.h"
#include "translators/OTranslator.h"

static const char kUnit[] = "OMainWindow";

CMainWindow* gMainWindow = nullptr;
HMENU gMainMenu = nullptr;
HACCEL gAccelerators = nullptr;
int16_t gQuitAfterBatch = 0;

namespace {

const char kTemplateName[] = "MainWindow";
const char kFullMenu[] = "FullMenu";
const char kMainMenu[] = "MainMenu";

// Controls.
constexpr int32_t kDescription = 5001;
constexpr int32_t kDumpParamBlocks = 5003;
constexpr int32_t kShowIntermediateXml = 5004;
constexpr int32_t kShowFinalDocument = 5005;
constexpr int32_t kRecentGroup = 5006;
constexpr int32_t kRecentList = 5007;
constexpr int32_t kConvertButton = 5008;
constexpr int32_t kRevealButton = 5009;
constexpr int32_t kRemoveButton = 5010;

// Commands.
constexpr WORD kOpenCommand = 20101;
constexpr WORD kTestCommand = 20104;
constexpr WORD kExitCommand = 20106;
constexpr WORD kUndoCommand = 20201;
constexpr WORD kCutCommand = 20204;
constexpr WORD kCopyCommand = 20205;
constexpr WORD kPasteCommand = 20206;
constexpr WORD kDeleteCommand = 20207;
constexpr WORD kPreferencesCommand = 20210;
// The Target popup's items, one per exporter, in registry order.
constexpr WORD kFirstTarget = 20301;
constexpr WORD kFirstLevel = 20401;
constexpr WORD kLastLevel = 20404;
constexpr WORD kFirstHelpDocument = 20509;
constexpr WORD kLastHelpDocument = 20518;
constexpr WORD kAboutCommand = 20599;

// Popups of the menu bar by position.
constexpr int kHelpPopup = 2;
constexpr int kTargetPopup = 3;
constexpr int kMessagePopup = 4;

// Strings.
constexpr int16_t kCommandFailedId = 10102;
constexpr int16_t kLineId = 10501;
constexpr int16_t kBesideSourceId = 10502;
constexpr int16_t kOnDiskId = 10503;
constexpr int16_t kInFolderId = 10504;
constexpr int16_t kChosenLaterId = 10505;
constexpr int16_t kOpenedById = 10506;
constexpr int16_t kDefaultApplicationId = 10507;
constexpr int16_t kApplicationId = 10508;
constexpr int16_t kRecentFileId = 10704;
constexpr int16_t kHelpFolderId = 10721;

constexpr WORD kProgramIcon = 100;
constexpr size_t kPathRoom = 512;
constexpr size_t kPartRoom = 256;  // the place and the application texts
constexpr size_t kLineRoom = 512;
constexpr int32_t kLongestListLine = 511;
constexpr uint32_t kListIdMask = 0x03FFFFFF;

// Enters a copy of the record unless the list holds its name and folder.
// *nextId is the id for it, 0 to ask the list for one; since the list's new id
// is one above its highest, the ids after it are free too, and one look-up
// serves a whole batch.
void EnterRecent(CMainWindow* window, FileRecord* copy, uint32_t* nextId) {
  if (window->FindRecent(copy) != 0) return;
  if (*nextId == 0) *nextId = window->NewRecentId();
  copy->SetListId(*nextId & kListIdMask);
  window->AddRecent(copy, 1);
  (*nextId)++;
}
const char kDocumentSuffix[] = ".pdf";
const char kLineEnd[] = "\r\n";

constexpr FileTypeCode kListType = MakeTypeCode('T', 'E', 'X', 'T');
constexpr FileTypeCode kListCreator = MakeTypeCode('t', 't', 'x', 't');
constexpr uint32_t kReadWrite = GENERIC_READ | GENERIC_WRITE;

// The name of string 10704 in the program folder.
CFile* NewListFile(FileTypeCode type, FileTypeCode creator) {
  char name[256];
  LoadResourceText(name, kRecentFileId);
  CFile* file = new CFile(name, gProgramFolder, type, creator, 1, 0, kReadWrite, kReadWrite);
  return file;
}

// The program's "Help" folder, with its trailing separator when trailing is
// set, in folder (512 bytes); false when its path does not fit.
bool HelpFolder(char* folder, bool trailing) {
  char name[256];
  LoadResourceText(name, kHelpFolderId);
  const char* path = GetProgramFile(name);
  size_t n = std::strlen(path);
  if (n == 0 || n + 2 > kPathRoom) return false;
  std::memcpy(folder, path, n + 1);
  if (trailing) AddTrailingSeparator(folder);
  return true;
}

// The drops that came while no batch could start, each its own batch, in
// the order they came; the timer looks again until the window is free.
std::deque<std::vector<std::string>> gWaitingDrops;
constexpr UINT_PTR kDropTimer = 1;
constexpr UINT kDropLookEvery = 100;

// Whether a batch can start now: none runs, and no window the main window
// waits for (About, the chooser) is open.
bool FreeForBatch(HWND window) { return !gBatchRunning && !gQuitAfterBatch && IsWindowEnabled(window); }

// Converts the waiting drops while the window is free, one batch each; a
// drop that comes during one of them joins the queue.
void ConvertWaitingDrops() {
  while (gMainWindow && !gWaitingDrops.empty() && FreeForBatch(MainWindowHandle())) {
    std::vector<std::string> paths = std::move(gWaitingDrops.front());
    gWaitingDrops.pop_front();
    CTypeArray* inputs = nullptr;
    CTypeArray* outputs = nullptr;
    try {
      inputs = new CTypeArray();
      outputs = new CTypeArray();
      for (const std::string& path : paths) {
        FileRecord record;
        record.InitFromPath(path.c_str());
        inputs->AddRecord(&record, 1);
      }
      ConvertFiles(inputs, outputs);
    } catch (const CFail& fail) {
      CFail::Trace(fail);
    }
    Dispose(&inputs);
    Dispose(&outputs);
  }
  if (!gMainWindow) return;
  if (gWaitingDrops.empty())
    KillTimer(MainWindowHandle(), kDropTimer);
  else
    SetTimer(MainWindowHandle(), kDropTimer, kDropLookEvery, nullptr);
}

// Check marks by position: the item at value checked, every other one not.
void CheckByPosition(int popupPosition, int16_t value) {
  HMENU popup = GetSubMenu(gMainMenu, popupPosition);
  int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; i++)
    CheckMenuItem(popup, UINT(i), MF_BYPOSITION | (i == value ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

// --- Construction and destruction.

CMainWindow::CMainWindow() : CWindow(kTemplateName, nullptr), recentFiles(nullptr) {
  try {
    recentFiles = new CTypeArray();
    OnInitDialog();
    BuildHelpMenu();
    UpdateDescription();
    SetTarget(-1);
    SetMessageLevel(-1);
    RefreshRecentList();
  } catch (...) {
    Dispose(&recentFiles);
    DestroyWindow(window);
    gMainMenu = nullptr;
    gAccelerators = nullptr;
    throw;
  }
  gMainWindow = this;
}

CMainWindow::~CMainWindow() {
  RECT place{};
  GetWindowRect(window, &place);
  gPreferences.windowRect.saved = 1;
  gPreferences.windowRect.top = int16_t(place.top);
  gPreferences.windowRect.left = int16_t(place.left);
  gPreferences.windowRect.height = int16_t(place.bottom - place.top);
  gPreferences.windowRect.width = int16_t(place.right - place.left);
  gPreferences.savedInDeveloperMode = gDeveloperMode;
  if (gDeveloperMode == 1) SaveRecentFiles();
  Dispose(&recentFiles);
  gWaitingDrops.clear();
  DestroyWindow(window);
  // The dialog took its menu bar with it.
  gMainMenu = nullptr;
  gAccelerators = nullptr;
}

int32_t CMainWindow::OnInitDialog() {
  if (gDeveloperMode == 1) LoadRecentFiles();
  SetCheck(kDumpParamBlocks, gPreferences.dumpParamBlocks);
  SetCheck(kShowIntermediateXml, gPreferences.showIntermediateXml);
  SetCheck(kShowFinalDocument, gPreferences.showFinalDocument);
  EnableRecentButtons(0);
  // The list's one text per row fills one column as wide as the control.
  RECT list{};
  GetClientRect(GetItem(kRecentList), &list);
  LVCOLUMNA column{};
  column.cx = int(list.right - list.left);
  SendMessageA(GetItem(kRecentList), LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));

  const char* menuName = gDeveloperMode == 1 ? kFullMenu : kMainMenu;
  gMainMenu = LoadMenuA(gInstance, menuName);
  gAccelerators = LoadAcceleratorsA(gInstance, menuName);
  // The menu bar comes before the size and the place, so that a stored
  // rectangle comes back as it was stored.
  SetMenu(window, gMainMenu);
  if (gDeveloperMode == 1) {
    RECT group{};
    GetWindowRect(GetItem(kRecentGroup), &group);
    SetWindowPos(window, nullptr, 0, 0, int(group.right + 10), int(group.bottom + 10),
                 SWP_NOMOVE | SWP_FRAMECHANGED);
  }
  const WindowPlace& place = gPreferences.windowRect;
  if (place.saved == 1 && gPreferences.savedInDeveloperMode == gDeveloperMode)
    SetWindowPos(window, HWND_TOP, place.left, place.top, place.width, place.height,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  HANDLE icon =
      LoadImageA(gInstance, MAKEINTRESOURCEA(kProgramIcon), IMAGE_ICON, 16, 16, LR_SHARED | LR_DEFAULTSIZE);
  if (icon) SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return 1;
}

// --- Menus.

int32_t CMainWindow::OnInitMenu(HMENU menu) {
  EnableMenuItem(menu, kOpenCommand, 1);
  EnableMenuItem(menu, kPreferencesCommand, 1);
  for (WORD command : {kUndoCommand, kCutCommand, kCopyCommand, kPasteCommand, kDeleteCommand})
    EnableMenuItem(menu, command, 0);
  return 0;
}

void CMainWindow::BuildHelpMenu() {
  HMENU help = GetSubMenu(gMainMenu, kHelpPopup);
  if (!help) return;
  int position = GetMenuItemCount(help) - 1;
  WORD next = kFirstHelpDocument;
  char path[kPathRoom];
  if (position < 0 || !HelpFolder(path, false)) return;
  try {
    CFile folder(path, kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ, GENERIC_READ);
    while (next <= kLastHelpDocument) {
      CFile* entry = folder.NextEntry();
      if (!entry) break;
      char name[256];
      UniNameToC(entry->GetName(), name);
      Dispose(&entry);
      char* found = std::strstr(name, kDocumentSuffix);
      if (!found) continue;
      *found = 0;
      InsertMenuA(help, UINT(position), MF_BYPOSITION | MF_STRING, next, name);
      position++;
      next++;
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  if (next > kFirstHelpDocument) InsertMenuA(help, UINT(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

void CMainWindow::OpenHelpDocument(int32_t command) {
  try {
    char text[kPathRoom];
    text[0] = 0;
    GetMenuStringA(gMainMenu, UINT(command), text, 256, MF_BYCOMMAND);
    std::strcat(text, kDocumentSuffix);
    UniName name;
    CToUniName(&name, text);
    char folder[kPathRoom];
    if (!HelpFolder(folder, true)) Throw(ERROR_PATH_NOT_FOUND, __LINE__, kUnit);
    ThrowIfError(OpenDocument(&name, folder), __LINE__, kUnit);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    AlertById(&fail, kCommandFailedId, kAlertIconError);
  }
}

void CMainWindow::UpdateDescription() {
  char place[kPartRoom];
  char name[256];
  switch (gPreferences.saveMode) {
    case 1:
      if (gPreferences.saveDisk.count > 0)
        FormatResource(place, sizeof place, kOnDiskId, UniNameToC(&gPreferences.saveDisk, name));
      else
        FormatResource(place, sizeof place, kInFolderId, UniNameToC(&gPreferences.saveFolder.name, name));
      break;
    case 2:
      LoadResourceText(place, kChosenLaterId);
      break;
    default:
      LoadResourceText(place, kBesideSourceId);
      break;
  }
  // A target that names no exporter gives an empty format and, in open mode 1,
  // the default application.
  TranslatorDescriptor* exporter = gExporters ? gExporters->GetDescriptor(gPreferences.target) : nullptr;
  char line[kLineRoom];
  FormatResource(line, sizeof line, kLineId, exporter ? exporter->name : "", place);
  if (gPreferences.openMode != 0) {
    char application[kPartRoom];
    char display[256];
    if (gPreferences.openMode == 2) {
      GetAppDisplayName(&gPreferences.openApplication.name, gPreferences.openApplication.folder, display);
      FormatResource(application, sizeof application, kApplicationId, display);
    } else {
      UniName appName;
      char appFolder[kPathRoom];
      const FileKind* kind = exporter && exporter->kindCount > 0 ? &exporter->kinds[0] : nullptr;
      if (kind && FindAssociatedApp(kind->type, kind->creator, kind->extension, &appName, appFolder) == 0) {
        GetAppDisplayName(&appName, appFolder, display);
        FormatResource(application, sizeof application, kApplicationId, display);
      } else {
        LoadResourceText(application, kDefaultApplicationId);
      }
    }
    char sentence[kLineRoom];
    FormatResource(sentence, sizeof sentence, kOpenedById, application);
    size_t n = std::strlen(line);
    std::strncat(line, sentence, sizeof line - 1 - n);
  }
  SetItemText(kDescription, line);
}

void CMainWindow::SetTarget(int16_t index) {
  if (index != -1) gPreferences.target = index;
  UpdateDescription();
  if (gDeveloperMode == 1) CheckByPosition(kTargetPopup, gPreferences.target);
}

void CMainWindow::SetMessageLevel(int16_t level) {
  if (level != -1) gPreferences.messageLevel = level;
  UpdateDescription();
  if (gDeveloperMode == 1) CheckByPosition(kMessagePopup, gPreferences.messageLevel);
}

// --- Messages and commands.

INT_PTR CMainWindow::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_COMMAND:
      return OnCommand(wParam);
    case WM_INITMENU:
      OnInitMenu(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_DROPFILES:
      Drop(reinterpret_cast<HDROP>(wParam));
      return 1;
    case WM_TIMER:
      if (wParam != kDropTimer) return 0;
      ConvertWaitingDrops();
      return 1;
    default:
      return 0;
  }
}

void CMainWindow::Close() {
  if (gBatchRunning) {
    if (gBatchProgress) gBatchProgress->RequestStop();
    gQuitAfterBatch = 1;
    return;
  }
  // The window is deleted here: nothing of it may be touched afterwards.
  Quit();
}

void CMainWindow::Drop(HDROP drop) {
  // The paths are read and the drop released at once; the batch starts when
  // the window is free, after the drops that wait already.
  std::vector<std::string> paths;
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; i++) {
    // A path that does not fit is left out whole: a cut one could name
    // another file.
    if (DragQueryFileA(drop, i, nullptr, 0) >= kPathRoom) continue;
    char path[kPathRoom];
    if (DragQueryFileA(drop, i, path, sizeof path) == 0) continue;
    paths.push_back(path);
  }
  DragFinish(drop);
  if (!paths.empty()) gWaitingDrops.push_back(std::move(paths));
  ConvertWaitingDrops();
}

int32_t CMainWindow::OnCommand(WPARAM command) {
  WORD id = LOWORD(command);
  try {
    switch (id) {
      case kDumpParamBlocks:
        gPreferences.dumpParamBlocks = int16_t(GetCheck(kDumpParamBlocks));
        return 1;
      case kShowIntermediateXml:
        gPreferences.showIntermediateXml = int16_t(GetCheck(kShowIntermediateXml));
        return 1;
      case kShowFinalDocument:
        gPreferences.showFinalDocument = int16_t(GetCheck(kShowFinalDocument));
        return 1;
      case kRecentList:
      case kConvertButton:
      case kRevealButton:
      case kRemoveButton:
        OnRecentCommand(command);
        return 1;
      case kOpenCommand:
        if (!gBatchRunning) ConvertFile(nullptr);
        return 1;
      case kExitCommand:
        Close();
        return 1;
      case kDeleteCommand:
        // Never reached: the item and its key are always gray.
        ClearRecent();
        RefreshRecentList();
        return 1;
      case kTestCommand:
        OnTest();
        return 1;
      case kPreferencesCommand:
        EditPreferences();
        return 1;
      case kAboutCommand:
        OnAbout();
        return 1;
      default:
        break;
    }
    if (id >= kFirstTarget && id < kFirstTarget + kExporterCount) {
      SetTarget(int16_t(id - kFirstTarget));
      return 1;
    }
    if (id >= kFirstLevel && id <= kLastLevel) {
      SetMessageLevel(int16_t(id - kFirstLevel));
      return 1;
    }
    if (id >= kFirstHelpDocument && id <= kLastHelpDocument) {
      OpenHelpDocument(id);
      return 1;
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  return 0;
}

// --- The Recent Files list.

void CMainWindow::EnableRecentButtons(int16_t enable) {
  for (int32_t id : {kConvertButton, kRevealButton, kRemoveButton}) EnableItem(id, enable);
}

void CMainWindow::OnRecentCommand(WPARAM command) {
  FileRecord* record = nullptr;
  int32_t row = GetSelectedRecent(&record);
  switch (LOWORD(command)) {
    case kRecentList:
      EnableRecentButtons(row != -1 ? 1 : 0);
      if (HIWORD(command) == LVN_COMMAND_DOUBLECLICK && record && !gBatchRunning) ConvertFile(record);
      break;
    case kConvertButton:
      if (record && !gBatchRunning) ConvertFile(record);
      break;
    case kRevealButton:
      if (record) RunFile(record->folder);
      break;
    case kRemoveButton:
      if (!record) break;
      RemoveRecent(record);
      RefreshRecentList();
      break;
    default:
      break;
  }
}

void CMainWindow::RefreshRecentList() {
  HWND list = GetItem(kRecentList);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  for (int32_t i = 1; i <= recentFiles->GetCount(); i++) {
    FileRecord* record = recentFiles->GetRecord(i);
    if (!record) continue;
    char text[256];
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = int(i - 1);
    item.pszText = UniNameToC(&record->name, text);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  EnableRecentButtons(0);
}

int32_t CMainWindow::GetSelectedRecent(FileRecord** record) {
  LRESULT row = SendMessageA(GetItem(kRecentList), LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED);
  int32_t index = row < 0 ? -1 : int32_t(row);
  if (record) *record = index == -1 ? nullptr : recentFiles->GetRecord(index + 1);
  return index;
}

void CMainWindow::LoadRecentFiles() {
  CFile* file = nullptr;
  char* data = nullptr;
  try {
    file = NewListFile(kListType, kListCreator);
    file->Create(0);
    ThrowIfError(file->Open(), __LINE__, kUnit);
    uint32_t size = 0;
    ThrowIfError(file->GetSize(&size), __LINE__, kUnit);
    data = static_cast<char*>(NewBlock(size, __LINE__, kUnit));
    ThrowIfNull(data, __LINE__, kUnit);
    ThrowIfError(file->Read(data, size, 0, 0), __LINE__, kUnit);
    uint32_t at = 0, nextId = 0;
    do {
      uint32_t count = 0;
      bool ended = false;
      while (at + count < size) {
        if (data[at + count++] == '\n') {
          ended = true;
          break;
        }
      }
      int32_t length = ended ? int32_t(count) - 2 : int32_t(count);
      // A line longer than the format holds is left out, not cut.
      if (length > 0 && length <= kLongestListLine) {
        char line[kLongestListLine + 1];
        std::memcpy(line, data + at, size_t(length));
        line[length] = 0;
        try {
          UniName name;
          char folder[kPathRoom];
          if (line[0] && SplitPath(line, &name, folder, 0) == 0) {
            CFile item(&name, folder, kAnyFileType, kAnyFileType, 1, 0, kReadWrite, kReadWrite);
            if (item.Exists() == 1) {
              FileRecord record;
              record.InitFromName(&name, folder);
              EnterRecent(this, &record, &nextId);
            }
          }
        } catch (const CFail& fail) {
          CFail::Trace(fail);
        }
      }
      at += count;
    } while (at < size);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  Dispose(&file);
  FreeAndNull(&data, __LINE__, kUnit);
}

void CMainWindow::SaveRecentFiles() {
  CFile* file = nullptr;
  try {
    file = NewListFile(kAnyFileType, kAnyFileType);
    file->Create(0);
    ThrowIfError(file->Open(), __LINE__, kUnit);
    ThrowIfError(file->SetSize(0), __LINE__, kUnit);
    for (int32_t i = 1; i <= recentFiles->GetCount(); i++) {
      FileRecord* record = recentFiles->GetRecord(i);
      if (!record) continue;
      const char* path = record->FullPath();
      if (!path[0]) continue;
      ThrowIfError(file->Write(path, uint32_t(std::strlen(path)), FILE_END, 0), __LINE__, kUnit);
      ThrowIfError(file->Write(kLineEnd, 2, FILE_END, 0), __LINE__, kUnit);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  Dispose(&file);
}

int32_t CMainWindow::AddRecent(const FileRecord* record, int16_t sorted) {
  return recentFiles->AddRecord(record, sorted);
}

int32_t CMainWindow::RemoveRecent(const FileRecord* record) { return recentFiles->RemoveRecord(record); }

int32_t CMainWindow::FindRecent(const FileRecord* record) { return recentFiles->FindRecord(record); }

FileRecord* CMainWindow::GetRecent(int32_t index) { return recentFiles->GetRecord(index); }

FileRecord* CMainWindow::FindRecentById(uint32_t id) { return recentFiles->FindById(id); }

uint32_t CMainWindow::NewRecentId() { return recentFiles->NewId(); }

void CMainWindow::ClearRecent() { recentFiles->RemoveAll(); }

// --- What the batch task enters.

void AddToRecentFiles(CTypeArray* files) {
  if (!gMainWindow || !files) return;
  uint32_t nextId = 0;
  for (int32_t i = 1; i <= files->GetCount(); i++) {
    // The batch's window is served, and its Stop answered, at every file.
    if (gBatchProgress && gBatchProgress->PumpOnce() == 1) Throw(kSilentAbort, __LINE__, kUnit);
    // The window may be gone once its messages have been served.
    if (!gMainWindow) return;
    FileRecord copy = *files->GetRecord(i);
    EnterRecent(gMainWindow, &copy, &nextId);
  }
}
