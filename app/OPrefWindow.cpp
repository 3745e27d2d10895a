// The Preferences window.
#include "app/OPrefWindow.h"

#include <cstring>

#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OShell.h"
#include "foundation/OStrings.h"
#include "foundation/OXml.h"
#include "translators/OTranslator.h"

// Edits a Preferences record in a modal tabbed dialog that runs inside the constructor. The
// handlers work on a heap copy: OnInitDialog fills the controls from it, and OnCommand writes
// choices into it and refreshes the lines that depend on them. OK and Cancel raise closeRequested,
// which DialogProc tests after handling a message; only OK also raises commit, which makes
// DialogProc copy the edited record back to the caller. The copy must therefore exist before the
// dialog starts, and it lives until the destructor.
static const char kUnit[] = "OPrefWindow";

namespace {

constexpr int32_t kOkButton = 5100;
constexpr int32_t kCancelButton = 5101;
constexpr int32_t kTabs = 5103;
constexpr int32_t kTargetList = 5104;
constexpr int32_t kSaveList = 5105;
constexpr int32_t kLocationLine = 5106;
constexpr int32_t kOpenCheck = 5107;
constexpr int32_t kOpenWithList = 5108;
constexpr int32_t kOpenWithLine = 5109;
constexpr int32_t kLogCheck = 5110;
constexpr int32_t kLogList = 5111;
constexpr int32_t kLogLine = 5112;
constexpr int32_t kOpenLogButton = 5113;
constexpr int32_t kDoneLabel = 5114;
constexpr int32_t kSoundCheck = 5115;
constexpr int32_t kAlertCheck = 5116;
constexpr int32_t kSoundList = 5117;
constexpr int32_t kTargetLabel = 5121;
constexpr int32_t kSaveLabel = 5122;
constexpr int32_t kOpenWithLabel = 5123;
constexpr int32_t kLogLabel = 5124;

constexpr int16_t kFirstTabText = 1001;  // 1001 to 1005, one per page
constexpr int16_t kTabCount = 5;
// The order matters: the position of a text is the saveMode it stands for, and entry 1 is the one
// that asks for a folder.
constexpr int16_t kSaveTexts[] = {10601, 10602, 10603};
// Here the position plus 1 is the mode, because openMode 0 means the check box is not ticked;
// kLogTexts works the same way.
constexpr int16_t kOpenWithTexts[] = {10611, 10612};
constexpr int16_t kLogTexts[] = {10621, 10622};
constexpr int16_t kUndeterminedText = 10001;
constexpr int16_t kSoundsFolderText = 10722;

constexpr int16_t kPlaySoundBit = 0x01;
constexpr int16_t kShowAlertBit = 0x02;
constexpr char kSoundExtension[] = ".wav";
constexpr size_t kPathRoom = 512;

constexpr UINT kModalGreyedCommands[] = {20101, 20201, 20204, 20205, 20206, 20207, 20210};

// The controls of each tab page; the log folder's Open button also needs a log.
struct PageControl {
  // Zero-based tab index, compared with the result of TCM_GETCURSEL in ShowTabPage.
  int16_t page;
  int32_t id;
};
constexpr PageControl kPageControls[] = {
    {0, kTargetLabel}, {0, kTargetList},    {1, kSaveLabel},    {1, kSaveList},      {1, kLocationLine},
    {2, kOpenCheck},   {2, kOpenWithLabel}, {2, kOpenWithList}, {2, kOpenWithLine},  {3, kLogCheck},
    {3, kLogLabel},    {3, kLogList},       {3, kLogLine},      {3, kOpenLogButton}, {4, kDoneLabel},
    {4, kSoundCheck},  {4, kAlertCheck},    {4, kSoundList},
};

void AddTexts(CWindow* window, int32_t list, const int16_t* ids, size_t count) {
  char text[256];
  for (size_t i = 0; i < count; i++) window->ComboAddString(list, LoadResourceText(text, ids[i]));
}

// A mode word's check box and list as the dialog opens: ticked unless the
// mode is 0, which selects the first entry and disables the list and its label;
// another mode selects its entry (mode - 1).
void ShowModeControls(CWindow* window, int16_t mode, int32_t check, int32_t label, int32_t list) {
  window->SetCheck(check, mode != 0 ? BST_CHECKED : BST_UNCHECKED);
  if (mode != 0) {
    window->ComboSetSelection(list, static_cast<int16_t>(mode - 1));
    return;
  }
  window->ComboSetSelection(list, 0);
  window->EnableItem(label, 0);
  window->EnableItem(list, 0);
}

// A mode word behind a check box and its list: 0 while not ticked (the list
// and its label disabled); once ticked the list's first entry, mode 1.
void ApplyModeCheck(CWindow* window, int16_t* mode, int32_t check, int32_t label, int32_t list) {
  int16_t on = window->GetCheck(check) == BST_CHECKED ? 1 : 0;
  if (on) {
    // Ticking again does not bring back the earlier choice: mode 2 becomes 0 when unticked and 1
    // when ticked again.
    window->ComboSetSelection(list, 0);
    *mode = static_cast<int16_t>(window->ComboGetSelection(list) + 1);
  } else {
    *mode = 0;
  }
  window->EnableItem(label, on);
  window->EnableItem(list, on);
}

// The mode word and its list after the user chose an entry: the entry that
// asks (ask, 0 when none) keeps the old mode and its entry unless the user
// picked something.
template <typename Ask>
void ApplyModeChoice(CWindow* window, int16_t* mode, int32_t list, int16_t base, int16_t asking, Ask ask) {
  // base turns a list position into a mode: 0 for the save list, 1 for the two lists behind a
  // check box. With base 1 and old mode 1, picking entry 1 gives mode 2, which asks; if the user
  // cancels, entry 1 - 1 = 0 is selected again and the mode stays 1.
  int16_t chosen = static_cast<int16_t>(window->ComboGetSelection(list) + base);
  if (chosen == asking && ask() != 1) {
    window->ComboSetSelection(list, static_cast<int16_t>(*mode - base));
    chosen = *mode;
  }
  *mode = chosen;
}

// The text before the first ".wav", in place.
void CutAtSoundExtension(char* name) {
  // The search is case-sensitive: "Ding.wav" becomes "Ding", while "Ding.WAV" stays whole.
  if (char* at = std::strstr(name, kSoundExtension)) *at = 0;
}

// The selected sound becomes the record's sound and plays at once. Without a
// selection (an empty list) the sound stays and nothing plays; so does a name
// too long for the record.
void ChooseSound(CPrefWindow* window) {
  if (window->ComboGetSelection(kSoundList) < 0) return;
  char text[256 + sizeof kSoundExtension];
  text[0] = 0;
  window->ComboGetText(kSoundList, text);
  // The list shows names without their extension, so it is put back before the name is stored.
  std::strcat(text, kSoundExtension);
  // The conversion works on a local name, so that a result with count 0 leaves the record's sound
  // as it was.
  UniName name;
  std::memcpy(&name, &window->copy->sound.name, sizeof name);
  CToUniName(&name, text);
  if (name.count == 0) return;
  std::memcpy(&window->copy->sound.name, &name, sizeof name);
  PlaySoundFile(&window->copy->sound.name, window->copy->sound.folder);
}

// The full path of a location into path (512 bytes); empty when it does not fit.
char* LocationPath(const ItemLocation* location, char* path) {
  return MakeFullPath(&location->name, location->folder, path);
}

}  // namespace

CPrefWindow::CPrefWindow(Preferences* preferences)
    : CWindow(nullptr, MainWindowHandle()), prefs(preferences), copy(nullptr), closeRequested(0), commit(0) {
  copy = static_cast<Preferences*>(NewBlock(sizeof(Preferences), __LINE__, kUnit));
  ThrowIfNull(copy, __LINE__, kUnit);
  // The record is copied as raw bytes here and again on OK, so Preferences must stay plain data
  // without members that own memory.
  std::memcpy(copy, prefs, sizeof(Preferences));
  DialogBoxParamA(gInstance, "PrefWindow", owner, SharedDialogProc, reinterpret_cast<LPARAM>(this));
}

CPrefWindow::~CPrefWindow() { FreeAndNull(&copy, __LINE__, kUnit); }

int32_t CPrefWindow::OnInitDialog() {
  // Without exporters the target list stays empty; UpdateOpenWithText tests for the same null.
  if (gExporters) {
    int32_t count = gExporters->GetCount();
    for (int32_t i = 0; i < count; i++)
      if (TranslatorDescriptor* descriptor = gExporters->GetDescriptor(i))
        ComboAddString(kTargetList, descriptor->name);
  }
  // The target serves both as the selection in this list and as the index given to GetDescriptor
  // in UpdateOpenWithText.
  ComboSetSelection(kTargetList, copy->target);

  AddTexts(this, kSaveList, kSaveTexts, std::size(kSaveTexts));
  ComboSetSelection(kSaveList, copy->saveMode);

  AddTexts(this, kOpenWithList, kOpenWithTexts, std::size(kOpenWithTexts));
  ShowModeControls(this, copy->openMode, kOpenCheck, kOpenWithLabel, kOpenWithList);
  AddTexts(this, kLogList, kLogTexts, std::size(kLogTexts));
  ShowModeControls(this, copy->logMode, kLogCheck, kLogLabel, kLogList);

  int16_t playSound = (copy->notifyFlags & kPlaySoundBit) ? 1 : 0;
  SetCheck(kSoundCheck, playSound ? BST_CHECKED : BST_UNCHECKED);
  SetCheck(kAlertCheck, (copy->notifyFlags & kShowAlertBit) ? BST_CHECKED : BST_UNCHECKED);
  EnableItem(kSoundList, playSound);

  // Besides filling the list, this stores the sounds folder in the copy, which ChooseSound later
  // uses to play the selected file.
  FillSoundList();

  HWND tabs = GetItem(kTabs);
  // Tabs are inserted at positions 0 to 4, which must agree with the page numbers in
  // kPageControls. The captions follow in step: i = 3 takes text 1004.
  for (int16_t i = 0; i < kTabCount; i++) {
    char text[256];
    TCITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TCIF_TEXT;
    item.pszText = LoadResourceText(text, static_cast<int16_t>(kFirstTabText + i));
    SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }

  UpdateLocationText();
  UpdateOpenWithText();
  UpdateLogText();
  // Must come after UpdateLogText, which shows the Open button whenever there is a log, whichever
  // page is in front; this call hides it again on the other pages.
  ShowTabPage();
  Centre();
  return 1;
}

int32_t CPrefWindow::OnInitMenu(HMENU menu) {
  GreyCommandsDuringModal(this, menu);
  return 0;
}

int32_t CPrefWindow::OnCommand(WPARAM command) {
  int32_t id = LOWORD(command);
  // The lists send other notifications too; those are answered with 1 but change nothing.
  bool selectionChanged = HIWORD(command) == CBN_SELCHANGE;
  // A CFail is caught here so that it does not travel through the Windows code that called the
  // dialog procedure. It is traced, and the dialog stays open.
  try {
    switch (id) {
      case kOkButton:
        closeRequested = 1;
        commit = 1;
        return 1;
      case kCancelButton:
        closeRequested = 1;
        return 1;
      case kTabs:
        ShowTabPage();
        return 1;
      case kTargetList:
        if (!selectionChanged) return 1;
        copy->target = static_cast<int16_t>(ComboGetSelection(kTargetList));
        // In open mode 1 the line names the application associated with the target's file kind, so
        // a new target can change it.
        UpdateOpenWithText();
        return 1;
      case kSaveList:
        if (!selectionChanged) return 1;
        // AskFolder writes the chosen folder straight into the copy, along with the disk name that
        // UpdateLocationText prefers to the path.
        ApplyModeChoice(this, &copy->saveMode, kSaveList, 0, 1, [this] {
          return AskFolder(&copy->saveFolder.name, copy->saveFolder.folder, &copy->saveDisk);
        });
        UpdateLocationText();
        return 1;
      case kOpenCheck:
        ApplyModeCheck(this, &copy->openMode, kOpenCheck, kOpenWithLabel, kOpenWithList);
        UpdateOpenWithText();
        return 1;
      case kOpenWithList:
        if (!selectionChanged) return 1;
        ApplyModeChoice(this, &copy->openMode, kOpenWithList, 1, 2, [this] {
          return AskApplication(&copy->openApplication.name, copy->openApplication.folder);
        });
        UpdateOpenWithText();
        return 1;
      case kLogCheck:
        ApplyModeCheck(this, &copy->logMode, kLogCheck, kLogLabel, kLogList);
        UpdateLogText();
        return 1;
      case kLogList:
        if (!selectionChanged) return 1;
        // The log folder keeps no disk name, hence the null.
        ApplyModeChoice(this, &copy->logMode, kLogList, 1, 2,
                        [this] { return AskFolder(&copy->logFolder.name, copy->logFolder.folder, nullptr); });
        UpdateLogText();
        return 1;
      case kOpenLogButton: {
        char path[kPathRoom];
        // Mode 0 opens nothing; UpdateLogText and ShowTabPage hide the button in that case.
        if (copy->logMode == 1)
          RunFile(gLogFolder);
        else if (copy->logMode == 2)
          RunFile(LocationPath(&copy->logFolder, path));
        return 1;
      }
      case kSoundCheck: {
        bool on = GetCheck(kSoundCheck) == BST_CHECKED;
        // Only the sound bit changes: flags 3 become 2 when the box is unticked, so the alert bit
        // survives.
        copy->notifyFlags =
            static_cast<int16_t>(on ? copy->notifyFlags | kPlaySoundBit : copy->notifyFlags & ~kPlaySoundBit);
        EnableItem(kSoundList, on ? 1 : 0);
        // Ticking the box stores and plays the sound already selected in the list, without waiting
        // for a new choice.
        if (on) ChooseSound(this);
        return 1;
      }
      case kAlertCheck: {
        bool on = GetCheck(kAlertCheck) == BST_CHECKED;
        copy->notifyFlags =
            static_cast<int16_t>(on ? copy->notifyFlags | kShowAlertBit : copy->notifyFlags & ~kShowAlertBit);
        return 1;
      }
      case kSoundList:
        if (selectionChanged) ChooseSound(this);
        return 1;
      default:
        return 0;
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return 0;
  }
}

INT_PTR CPrefWindow::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  switch (message) {
    case WM_CLOSE:
      closeRequested = 1;
      break;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == TCN_SELCHANGE) {
        ShowTabPage();
        result = 1;
      }
      break;
    }
    case WM_INITDIALOG:
      result = OnInitDialog();
      break;
    case WM_COMMAND:
      result = OnCommand(wParam);
      break;
    case WM_INITMENU:
      OnInitMenu(reinterpret_cast<HMENU>(wParam));
      break;
    default:
      break;
  }
  if (closeRequested != 1) return result;
  // The one place where the caller's record is written. Cancel and the close box arrive with
  // commit 0, so their edits are dropped with the copy.
  if (commit == 1) std::memcpy(prefs, copy, sizeof(Preferences));
  closeRequested = 0;
  commit = 0;
  // The code is 5100 after OK and 5101 after Cancel; the constructor ignores it.
  EndDialog(window, static_cast<INT_PTR>(LOWORD(wParam)));
  return 1;
}

int16_t CPrefWindow::AskApplication(UniName* name, char* folder) {
  // ChooseApplication reports success as 0, while ApplyModeChoice expects 1 for a choice made, so
  // the result is turned round.
  return ChooseApplication(name, folder, nullptr) == 0 ? 1 : 0;
}

int16_t CPrefWindow::AskFolder(UniName* name, char* folder, UniName* disk) {
  // On a cancelled or failed choice the disk name is left alone.
  if (ChooseFolder(name, folder, nullptr) != 0) return 0;
  if (disk) CopyNameFromText(name, folder, disk);
  return 1;
}

// Lists the ".wav" files of the sounds folder without their extension and selects the one the copy
// names. A failure is only traced, so the dialog still opens, perhaps with a partly filled list.
void CPrefWindow::FillSoundList() {
  char current[256];
  UniNameToC(&copy->sound.name, current);
  // The stored name is cut like the listed ones, since the two are compared below.
  CutAtSoundExtension(current);
  char folderName[256];
  LoadResourceText(folderName, kSoundsFolderText);
  // Declared outside the try block so that the calls at the end can dispose of both objects after
  // a failure as well.
  CFile* folder = nullptr;
  CFile* entry = nullptr;
  try {
    folder = new CFile(GetProgramFile(folderName), kAnyFileType, kAnyFileType, 1, 0, 0, 0);
    int16_t added = 0;
    int16_t selected = -1;
    while ((entry = folder->NextEntry()) != nullptr) {
      char name[256];
      // The name is copied out first because the entry is disposed of right after.
      UniNameToC(entry->GetName(), name);
      Dispose(&entry);
      if (!std::strstr(name, kSoundExtension)) continue;
      CutAtSoundExtension(name);
      ComboAddString(kSoundList, name);
      // added counts listed sounds only, so it equals the position in the list. For "a.txt",
      // "Bell.wav" and "Ding.wav", met in that order, the current sound "Ding" gives selected 1.
      // The first match is kept.
      if (selected < 0 && CompareNames(name, current) == 0) selected = added;
      added++;
    }
    const char* path = folder->FullPath();
    // The 2 leaves room for the trailing separator and the terminating zero. The throw lands in
    // the catch below: the copy keeps its old folder and no entry gets selected.
    if (!path[0] || std::strlen(path) + 2 > sizeof copy->sound.folder) Throw(kInvalid, __LINE__, kUnit);
    std::strcpy(copy->sound.folder, path);
    AddTrailingSeparator(copy->sound.folder);
    // Without a match the first entry is shown, but the copy's sound name changes only once
    // ChooseSound runs.
    ComboSetSelection(kSoundList, selected < 0 ? 0 : selected);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  Dispose(&entry);
  Dispose(&folder);
}

void CPrefWindow::UpdateLocationText() {
  char text[kPathRoom];
  text[0] = 0;
  // The other save modes leave the line empty.
  if (copy->saveMode == 1) {
    if (copy->saveDisk.count != 0)
      UniNameToC(&copy->saveDisk, text);
    else
      LocationPath(&copy->saveFolder, text);
  }
  SetItemText(kLocationLine, text);
}

void CPrefWindow::UpdateOpenWithText() {
  char text[256];
  text[0] = 0;
  if (copy->openMode == 1) {
    const TranslatorDescriptor* descriptor = gExporters ? gExporters->GetDescriptor(copy->target) : nullptr;
    UniName application;
    char applicationFolder[kPathRoom];
    // Stays false without exporters, without a descriptor for the target or when it has no file
    // kind; the line then shows the undetermined text, as it does when the lookup fails.
    bool found = false;
    if (descriptor && descriptor->kindCount > 0) {
      const FileKind& kind = descriptor->kinds[0];
      // One byte longer than the field, so that the text ends in a zero even when the extension
      // fills the field completely.
      char extension[sizeof kind.extension + 1];
      std::memcpy(extension, kind.extension, sizeof kind.extension);
      extension[sizeof kind.extension] = 0;
      found = FindAssociatedApp(kind.type, kind.creator, extension, &application, applicationFolder) == 0;
    }
    if (found)
      GetAppDisplayName(&application, applicationFolder, text);
    else
      LoadResourceText(text, kUndeterminedText);
  } else if (copy->openMode == 2) {
    GetAppDisplayName(&copy->openApplication.name, copy->openApplication.folder, text);
  }
  SetItemText(kOpenWithLine, text);
}

void CPrefWindow::UpdateLogText() {
  char text[kPathRoom];
  text[0] = 0;
  if (copy->logMode == 1)
    std::strcpy(text, gLogFolder);
  else if (copy->logMode == 2)
    LocationPath(&copy->logFolder, text);
  SetItemText(kLogLine, text);
  ShowItem(kOpenLogButton, copy->logMode == 1 || copy->logMode == 2 ? 1 : 0);
}

void CPrefWindow::ShowTabPage() {
  LRESULT page = SendMessageA(GetItem(kTabs), TCM_GETCURSEL, 0, 0);
  bool hasLog = copy->logMode == 1 || copy->logMode == 2;
  for (const PageControl& control : kPageControls) {
    // On page 3 with log mode 0 the log controls appear except the Open button. If no tab is
    // selected, TCM_GETCURSEL gives -1, which matches no page, and every control in the table is
    // hidden.
    bool show = control.page == page && (control.id != kOpenLogButton || hasLog);
    ShowItem(control.id, show ? 1 : 0);
  }
}

void GreyCommandsDuringModal(CWindow* window, HMENU menu) {
  for (UINT command : kModalGreyedCommands) window->EnableMenuItem(menu, command, 0);
}
