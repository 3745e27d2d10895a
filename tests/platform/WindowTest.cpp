// The window system on test templates: handles, geometry, the dialog manager
// and its modal loop, control notifications, timers, menus, accelerators,
// drops and fonts.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "tests/support/WindowDriver.h"

namespace {

// Plays the user on dialogs built from small in-memory templates, then compares what the window
// calls return and what the dialog procedures were told. The fixture installs the template, menu
// and accelerator tables, and its driver supplies keys, clicks, choices and drops. On a modeless
// dialog a test acts, calls Pump and then checks; on a modal one the script has to be registered
// first, because DialogBoxParamA does not return until the dialog ends. The procedures leave their
// findings in globals of this namespace, so a test must clear what it reads before the input that
// matters.
constexpr int kOk = IDOK, kCancel = IDCANCEL, kApply = 10, kTick = 11, kCombo = 12, kTabs = 13, kList = 14,
              kLabel = 15, kHidden = 16;

// The order of the rows is the tab order that the key tests count on. The label has no WS_TABSTOP,
// so the focus starts on kTick; kHidden has WS_TABSTOP but no WS_VISIBLE, so Tab passes over it on
// the way from kList to kApply. Moving or adding a row changes how many Tab presses those tests
// need.
const DialogItemTemplate kItems[] = {
    {kLabel, WC_STATICA, WS_VISIBLE | SS_LEFT, 5, 5, 100, 8, "Label text"},
    {kTick, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 5, 20, 100, 10, "Tick"},
    {kCombo, WC_COMBOBOXA, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 5, 35, 100, 60, ""},
    {kTabs, WC_TABCONTROLA, WS_VISIBLE | WS_TABSTOP, 110, 5, 80, 20, ""},
    {kList, WC_LISTVIEWA, WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 110, 30, 80, 40, ""},
    {kHidden, WC_BUTTONA, WS_TABSTOP | BS_PUSHBUTTON, 5, 50, 40, 14, "Hidden"},
    {kApply, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 50, 80, 40, 14, "Apply"},
    {kOk, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 100, 80, 40, 14, "OK"},
    {kCancel, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 150, 80, 40, 14, "Cancel"},
};
// Positions and sizes are in dialog units, not pixels. OwnerWindow takes a count of 1 from the
// same items, so it holds just the label; it is visible and accepts files, which the modal test
// and the drop test use.
const DialogTemplate kTemplates[] = {
    {"TestDialog", "Test caption", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 10, 20,
     200, 100, "MS Sans Serif", 8, kItems, std::size(kItems)},
    {"OwnerWindow", "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, WS_EX_ACCEPTFILES, 0, 0, 300,
     200, "MS Sans Serif", 8, kItems, 1},
};

// The tree is flattened: the first number is the depth, and rows of depth 1 belong to the popup
// above them. The driver lists the menu in this same order, so index 2 is the separator and index
// 5 is "&About". Command 101 starts gray.
const MenuTemplateItem kMenuRows[] = {
    {0, MF_POPUP, 0, "&File"},     {1, MF_STRING, 100, "&Open"},
    {1, MF_SEPARATOR, 0, nullptr}, {1, MF_STRING | MF_GRAYED, 101, "&Gray"},
    {0, MF_POPUP, 0, "&Help"},     {1, MF_STRING, 200, "&About"},
};
const MenuTemplate kMenus[] = {{"TestMenu", kMenuRows, std::size(kMenuRows)}};
// Ctrl+O maps to an enabled menu item, Ctrl+G to the gray one, and the third key to command 300,
// which no menu row has. Together they cover the three ways an accelerator can relate to the
// window's menu.
const ACCEL kAccelRows[] = {
    {FVIRTKEY | FCONTROL, 'O', 100}, {FVIRTKEY | FCONTROL, 'G', 101}, {FVIRTKEY, 0x70, 300}};
const AcceleratorTemplate kAccels[] = {{"TestKeys", kAccelRows, std::size(kAccelRows)}};

// One message as the procedure got it. The parameters are stored as raw values, so an lParam that
// pointed at a record must not be followed later; compare it or read the record during the call.
struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> gSeen;
// What the procedure does on a command: end the dialog with the id, or not.
bool gEndOnCommand = true;
// What TestProc returns for WM_INITDIALOG. Nonzero leaves the initial focus to the dialog manager,
// which the focus checks rely on.
INT_PTR gInitResult = 1;

// Records the message before acting on it, so the log stays in order of arrival even when handling
// one message leads to another. WM_CLOSE is logged but answered with 0, which lets the dialog
// manager turn it into the cancel command; returning 1 there would leave the dialog open.
INT_PTR TestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  gSeen.push_back({window, message, wParam, lParam});
  if (message == WM_INITDIALOG) return gInitResult;
  if (message == WM_COMMAND && gEndOnCommand && (LOWORD(wParam) == kOk || LOWORD(wParam) == kCancel)) {
    EndDialog(window, LOWORD(wParam));
    return 1;
  }
  return message == WM_COMMAND;
}

// Picks out the messages that tell of a user's action, dropping fonts, painting and the like, so
// that tests can compare exact sequences. It returns copies in the order of arrival.
std::vector<Seen> Commands() {
  std::vector<Seen> commands;
  for (const Seen& seen : gSeen)
    if (seen.message == WM_COMMAND || seen.message == WM_NOTIFY || seen.message == WM_INITMENU ||
        seen.message == WM_CLOSE)
      commands.push_back(seen);
  return commands;
}

// Installs the test resources around each test and resets the globals that TestProc uses. gPages,
// gTimerLog and gDropped are not reset here; the tests that read them clear them first.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    gEndOnCommand = true;
    gInitResult = 1;
    SetDialogTemplateOverride({kTemplates, std::size(kTemplates)});
    // The two counts are written by hand: a second menu or accelerator table would stay out of
    // reach until its count is raised.
    SetMenuResourceOverride({kMenus, 1, kAccels, 1});
  }
  void TearDown() override {
    // The overrides outlast the fixture object, so they are taken back here; otherwise a later
    // test in the same process would still find these templates.
    SetDialogTemplateOverride({nullptr, 0});
    SetMenuResourceOverride({});
  }
  // The name is in lower case on purpose of the lookup, which must ignore case: the template is
  // called "TestDialog". The 7 is the creation parameter that has to arrive as the lParam of
  // WM_INITDIALOG.
  HWND Modeless(HWND owner = nullptr) {
    HWND dialog = CreateDialogParamA(nullptr, "testdialog", owner, TestProc, 7);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  // As a member it is built before SetUp and destroyed after TearDown, so it is there for the
  // whole life of the test's windows and scripts.
  WindowDriver driver;
};

TEST_F(WindowTest, CreationSendsFontThenInitAndFocusesTheFirstTabStop) {
  HWND dialog = Modeless();
  // The lines below index gSeen directly, so the test has to stop here if fewer than two messages
  // came.
  ASSERT_GE(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].message, WM_SETFONT);
  EXPECT_EQ(gSeen[1].message, WM_INITDIALOG);
  EXPECT_EQ(gSeen[1].lParam, 7);
  // The wParam of WM_INITDIALOG names the control about to get the focus: kTick, as the label
  // before it is no tab stop.
  EXPECT_EQ(reinterpret_cast<HWND>(gSeen[1].wParam), GetDlgItem(dialog, kTick));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kTick));
  // Without WS_VISIBLE a modeless dialog stays hidden.
  EXPECT_FALSE(IsWindowVisible(dialog));
  LOGFONTA font{};
  HFONT handle = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  // GetObjectA returns the bytes it wrote, the size of a LOGFONTA: five 4-byte numbers, eight
  // single bytes and a 32-byte face name, 20 + 8 + 32 = 60.
  ASSERT_EQ(GetObjectA(handle, sizeof font, &font), 60);
  EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(CreateDialogParamA(nullptr, "NoSuchTemplate", nullptr, TestProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(WindowTest, StaleHandlesFail) {
  HWND first = Modeless();
  // Taken before the dialog goes, because destroying a window destroys its children too; the test
  // then holds a stale handle of each kind.
  HWND control = GetDlgItem(first, kApply);
  ASSERT_TRUE(DestroyWindow(first));
  HWND second = Modeless();
  // The slot is reused with a new generation: the old handles reach nothing.
  EXPECT_NE(first, second);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(IsWindow(control));
  EXPECT_FALSE(SetWindowTextA(first, "x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // A message to a dead window is not delivered and gives 0, which for BM_GETCHECK looks the same
  // as an unticked box. A caller that must know the difference has to ask IsWindow.
  EXPECT_EQ(SendMessageA(control, BM_GETCHECK, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(first));
  HMENU menu = LoadMenuA(nullptr, "TESTMENU");
  ASSERT_TRUE(DestroyMenu(menu));
  // Menu handles go stale in the same way, but here the failure value is -1, since 0 is a valid
  // item count and a valid earlier state.
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_EQ(EnableMenuItem(menu, 100, MF_GRAYED), static_cast<DWORD>(-1));
}

TEST_F(WindowTest, GeometryUsesTheFixedBaseUnits) {
  HWND dialog = Modeless();
  RECT client{}, outer{}, button{};
  ASSERT_TRUE(GetClientRect(dialog, &client));
  EXPECT_EQ(client.right, 300);   // 200 * 1.5
  EXPECT_EQ(client.bottom, 162);  // 100 * 1.625
  GetWindowRect(dialog, &outer);
  // The template's position is that of the outer frame: 10 * 1.5 = 15 and 20 * 1.625 = 32.5, which
  // is cut to 32, not rounded up. The client height above loses its half in the same way, 162.5 to
  // 162.
  EXPECT_EQ(outer.left, 15);
  EXPECT_EQ(outer.top, 32);
  EXPECT_EQ(outer.right - outer.left, 300 + 2 * kFrameWidth);
  EXPECT_EQ(outer.bottom - outer.top, 162 + 2 * kFrameWidth + kCaptionHeight);
  GetWindowRect(GetDlgItem(dialog, kOk), &button);
  // A control's position counts from the client area, so the frame comes on top of 100 * 1.5 = 150
  // across, and the frame and the caption on top of 80 * 1.625 = 130 down.
  EXPECT_EQ(button.left, outer.left + kFrameWidth + 150);
  EXPECT_EQ(button.top, outer.top + kFrameWidth + kCaptionHeight + 130);
  EXPECT_EQ(button.right - button.left, 60);
  ASSERT_TRUE(SetMenu(dialog, LoadMenuA(nullptr, "TestMenu")));
  GetWindowRect(dialog, &outer);
  // A menu bar makes the window taller on the outside by its own height; the 162 pixels of the
  // client area are not used up for it.
  EXPECT_EQ(outer.bottom - outer.top, 162 + 2 * kFrameWidth + kCaptionHeight + kMenuBarHeight);
}

// One input on a modal dialog: what the procedure is told and how it ends.
struct ModalCase {
  const char* name;
  // Runs while the modal loop is active and gets the driver and the dialog. It must bring about
  // the end of the dialog itself.
  std::function<void(WindowDriver&, HWND)> act;
  // What DialogBoxParamA returns, which TestProc makes the id of the command that ended the
  // dialog.
  INT_PTR answer;
  std::vector<std::pair<UINT, WPARAM>> told;  // the commands and notifications, in order
};

TEST_F(WindowTest, ModalDialogManagerKeysAndClicks) {
  const ModalCase cases[] = {
      {"enter takes the default button",
       [](WindowDriver& d, HWND w) { d.Key(w, VK_RETURN); },
       kOk,
       {{WM_COMMAND, MAKEWPARAM(kOk, BN_CLICKED)}}},
      {"escape is the cancel command",
       [](WindowDriver& d, HWND w) { d.Key(w, VK_ESCAPE); },
       kCancel,
       {{WM_COMMAND, MAKEWPARAM(kCancel, BN_CLICKED)}}},
      {"tab moves to the combo, tab tab tab tab to Apply, space clicks it, enter clicks the focused button",
       [](WindowDriver& d, HWND w) {
         // From kTick four tabs pass kCombo, kTabs and kList and land on kApply, with kHidden
         // skipped. Space clicks Apply, which does not end the dialog. Two more tabs go over OK to
         // Cancel, so Enter answers kCancel: the focused button wins over the default one.
         for (int i = 0; i < 4; i++) d.Key(w, VK_TAB);
         d.Key(w, VK_SPACE);
         d.Key(w, VK_TAB);
         d.Key(w, VK_TAB);
         d.Key(w, VK_RETURN);
       },
       kCancel,
       {{WM_COMMAND, MAKEWPARAM(kApply, BN_CLICKED)}, {WM_COMMAND, MAKEWPARAM(kCancel, BN_CLICKED)}}},
      {"space ticks the focused check box",
       [](WindowDriver& d, HWND w) {
         // The check box has the focus from the start. Its command reaches the procedure but is
         // neither OK nor Cancel, so the click on OK is still needed to end the dialog.
         d.Key(w, VK_SPACE);
         d.Click(w, kOk);
       },
       kOk,
       {{WM_COMMAND, MAKEWPARAM(kTick, BN_CLICKED)}, {WM_COMMAND, MAKEWPARAM(kOk, BN_CLICKED)}}},
      {"alt f4 closes: the close is the cancel command",
       [](WindowDriver& d, HWND w) { d.Key(w, VK_F4, KF_ALT_BIT); },
       kCancel,
       {{WM_CLOSE, 0}, {WM_COMMAND, MAKEWPARAM(kCancel, BN_CLICKED)}}},
      {"the close box",
       [](WindowDriver& d, HWND w) { d.CloseBox(w); },
       kCancel,
       {{WM_CLOSE, 0}, {WM_COMMAND, MAKEWPARAM(kCancel, BN_CLICKED)}}},
      {"a hidden button cannot be clicked",
       [](WindowDriver& d, HWND w) {
         // This click must leave no trace in the log; the one on OK is there to end the dialog.
         d.Click(w, kHidden);
         d.Click(w, kOk);
       },
       kOk,
       {{WM_COMMAND, MAKEWPARAM(kOk, BN_CLICKED)}}},
      {"the loop ends after the message that ended it",
       [](WindowDriver& d, HWND w) {
         d.Click(w, kOk);
         // Comes after the dialog was told to end, so Apply must not show up among the commands.
         d.Click(w, kApply);
       },
       kOk,
       {{WM_COMMAND, MAKEWPARAM(kOk, BN_CLICKED)}}},
  };
  for (const ModalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty log, because the expected commands are compared as a whole.
    gSeen.clear();
    HWND owner = CreateDialogParamA(nullptr, "OwnerWindow", nullptr, TestProc, 0);
    bool ownerDisabledDuring = false;
    // The script only notes the owner's state, as the owner is disabled for just as long as the
    // modal loop runs. The captures by reference hold because DialogBoxParamA returns within the
    // same pass of the loop.
    driver.ScriptDialog("TESTDIALOG", [&](WindowDriver& d, HWND dialog) {
      ownerDisabledDuring = !IsWindowEnabled(owner);
      EXPECT_TRUE(IsWindowVisible(dialog));
      c.act(d, dialog);
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, "TestDialog", owner, TestProc, 0), c.answer);
    EXPECT_TRUE(ownerDisabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    std::vector<std::pair<UINT, WPARAM>> told;
    for (const Seen& seen : Commands())
      if (seen.window != owner) told.emplace_back(seen.message, seen.wParam);
    EXPECT_EQ(told, c.told);
    DestroyWindow(owner);
    // Takes out whatever the case left queued without dispatching it, so that input meant for this
    // dialog cannot disturb the next case.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // The driver keeps one record for each modal dialog in the order they ran, so index 0 is the
  // Enter case and index 1 the Escape case.
  ASSERT_EQ(driver.Modals().size(), std::size(cases));
  EXPECT_EQ(driver.Modals()[0].caption, "Test caption");
  // The record's texts hold the static label alone; the captions of the buttons and the check box
  // are not in it.
  EXPECT_EQ(driver.Modals()[0].texts, std::vector<std::string>{"Label text"});
  EXPECT_EQ(driver.Modals()[1].answer, kCancel);
}

// A stop signal that comes from elsewhere while a dialog waits for its
// answer wakes the loop and ends the dialog as its close box would. In a
// child process: the signal's record stays for the life of the process.
TEST_F(WindowTest, AStopSignalEndsAWaitingDialogAsItsCloseBoxWould) {
  // The child reports through its exit code: 0 for a cancel answer with SIGTERM on record, 1 for
  // anything else, 3 for a dialog that never ended and 4 for a failed pipe. CatchStopSignals has
  // to run before the signal is sent, since SIGTERM would otherwise kill the child and no exit
  // code would come back.
  EXPECT_EXIT(
      {
        CatchStopSignals();
        // Something to wait on that never turns ready.
        int quiet[2];
        if (pipe(quiet) != 0) _exit(4);
        RegisterWaitDescriptor(
            quiet[0], [](int, void*) {}, nullptr);
        // The script leaves the dialog waiting; the signal comes later, and
        // a dialog still waiting long after it fails the test.
        driver.ScriptDialog("TESTDIALOG", [](WindowDriver&, HWND) {
          // A separate thread, because the script has to return before the dialog can settle into
          // waiting. It is detached as nobody joins it: the child's _exit ends it, normally long
          // before its 20 seconds are over.
          std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            kill(getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(20));
            _exit(3);
          }).detach();
        });
        INT_PTR answer = DialogBoxParamA(nullptr, "TestDialog", nullptr, TestProc, 0);
        _exit(answer == kCancel && StopSignal() == SIGTERM ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, UnscriptedModalTakesItsDefaultButton) {
  // Announces that this dialog will come up without a script, which is the case under test.
  driver.ExpectUnscripted("TestDialog");
  testing::internal::CaptureStderr();
  EXPECT_EQ(DialogBoxParamA(nullptr, "TestDialog", nullptr, TestProc, 0), kOk);
  std::string err = testing::internal::GetCapturedStderr();
  // The caption and the label come out on stderr, one to a line, so a log shows which dialog was
  // answered without a script.
  EXPECT_NE(err.find("Test caption\nLabel text\n"), std::string::npos) << err;
  ASSERT_EQ(driver.Modals().size(), 1u);
  EXPECT_FALSE(driver.Modals()[0].scripted);
}

TEST_F(WindowTest, ControlsChangeThenNotifyTheirParent) {
  // Keeps the procedure from calling EndDialog, so that the log alone shows what the controls
  // report.
  gEndOnCommand = false;
  HWND dialog = Modeless();
  SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
  for (const char* text : {"A", "B"}) {
    TCITEMA item{TCIF_TEXT, 0, 0, const_cast<char*>(text), 0, -1, 0};
    // Index 9 is past the end of a strip with at most one tab, and the list's iItem of 99 is past
    // its end too. Both insert at the end instead of failing, so the rows come out as row0, row1.
    SendDlgItemMessageA(dialog, kTabs, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&item));
  }
  for (const char* text : {"row0", "row1"}) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = 99;
    item.pszText = const_cast<char*>(text);
    SendDlgItemMessageA(dialog, kList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  // Filling the controls is not part of the test; from here on the log holds what the driver
  // causes.
  gSeen.clear();
  driver.Tick(dialog, kTick);
  driver.Choose(dialog, kCombo, 1);
  driver.Choose(dialog, kTabs, 1);
  driver.Row(dialog, kList, 0);
  driver.DoubleClick(dialog, kList, 1);
  driver.Choose(dialog, kCombo, 5);  // no such item: nothing happens
  EnableWindow(GetDlgItem(dialog, kApply), FALSE);
  driver.Click(dialog, kApply);  // disabled: nothing happens
  driver.Pump();
  EXPECT_TRUE(driver.Checked(dialog, kTick));
  EXPECT_EQ(driver.Selection(dialog, kCombo), 1);
  EXPECT_EQ(driver.Items(dialog, kCombo), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(driver.Selection(dialog, kTabs), 1);
  EXPECT_EQ(driver.Items(dialog, kList), (std::vector<std::string>{"row0", "row1"}));
  EXPECT_EQ(driver.Selection(dialog, kList), 1);
  std::vector<Seen> told = Commands();
  // Seven inputs give five reports: the choice of the missing combo item and the click on the
  // disabled button add none, and the double click counts once.
  ASSERT_EQ(told.size(), 5u);
  EXPECT_EQ(told[0].wParam, MAKEWPARAM(kTick, BN_CLICKED));
  EXPECT_EQ(told[1].wParam, MAKEWPARAM(kCombo, CBN_SELCHANGE));
  EXPECT_EQ(told[2].message, static_cast<UINT>(WM_NOTIFY));
  // The notification record lives for the call only; its code was checked by the procedure's caller.
  EXPECT_EQ(told[3].wParam, MAKEWPARAM(kList, 1));
  // The low half of the word is the control's id and the high half says what happened: 1 for
  // picking a row, 2 for the double click. For kList, 14, the single pick gives 65536 + 14 =
  // 65550.
  EXPECT_EQ(told[4].wParam, MAKEWPARAM(kList, 2));
  EXPECT_EQ(reinterpret_cast<HWND>(told[4].lParam), GetDlgItem(dialog, kList));
}

UINT gTabCode = 0;
INT_PTR TabProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  // The code is copied out during the call, because the record behind lParam is not there
  // afterwards.
  if (message == WM_NOTIFY) gTabCode = reinterpret_cast<NMHDR*>(lParam)->code;
  return message == WM_INITDIALOG;
}

TEST_F(WindowTest, TabSelectionNotifiesTcnSelchange) {
  HWND dialog = CreateDialogParamA(nullptr, "TestDialog", nullptr, TabProc, 0);
  TCITEMA item{TCIF_TEXT, 0, 0, const_cast<char*>("x"), 0, -1, 0};
  SendDlgItemMessageA(dialog, kTabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  SendDlgItemMessageA(dialog, kTabs, TCM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(&item));
  driver.Choose(dialog, kTabs, 1);
  driver.Pump();
  EXPECT_EQ(gTabCode, TCN_SELCHANGE);
}

std::vector<int> gPages;
// Asks the strip for its page from within the notification, which proves that the selection has
// already changed when the parent is told. The cancel branch gives the modal test a way to end its
// dialog.
INT_PTR PagesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE)
    gPages.push_back(static_cast<int>(SendDlgItemMessageA(dialog, kTabs, TCM_GETCURSEL, 0, 0)));
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
  return message == WM_INITDIALOG;
}

TEST_F(WindowTest, TheKeysTurnTheFocusedTabStripsPages) {
  const struct {
    const char* what;
    WPARAM key;
    LPARAM modifiers;
    int page;  // from the second of four pages
  } cases[] = {
      {"right", VK_RIGHT, 0, 2},
      {"down", VK_DOWN, 0, 2},
      {"left", VK_LEFT, 0, 0},
      {"up", VK_UP, 0, 0},
      {"ctrl tab", VK_TAB, KF_CONTROL_BIT, 2},
      {"ctrl shift tab", VK_TAB, KF_CONTROL_BIT | KF_SHIFT_BIT, 0},
      {"ctrl page down", VK_NEXT, KF_CONTROL_BIT, 2},
      {"ctrl page up", VK_PRIOR, KF_CONTROL_BIT, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND dialog = CreateDialogParamA(nullptr, "TestDialog", nullptr, PagesProc, 0);
    TCITEMA item{TCIF_TEXT, 0, 0, const_cast<char*>("x"), 0, -1, 0};
    // Four pages with the second one selected leave room on both sides, so a step forward gives 2,
    // a step back gives 0, and neither touches an end.
    for (WPARAM i = 0; i < 4; i++)
      SendDlgItemMessageA(dialog, kTabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    SendDlgItemMessageA(dialog, kTabs, TCM_SETCURSEL, 1, 0);
    // The keys belong to the focused control, and a new dialog puts the focus on kTick.
    SetFocus(GetDlgItem(dialog, kTabs));
    // Cleared after the setup, so a notification from filling or selecting could not count as a
    // page turn.
    gPages.clear();
    driver.Key(dialog, c.key, c.modifiers);
    driver.Pump();
    EXPECT_EQ(gPages, std::vector<int>{c.page});
    DestroyWindow(dialog);
  }
  // At the ends the arrows stop; Ctrl+Tab and Ctrl+Page Down go round.
  const struct {
    const char* what;
    int from;
    WPARAM key;
    LPARAM modifiers;
    // The pages reported, empty where the key must cause no notification at all. Going round from
    // page 3 of four leads to 0, and back from 0 to 3.
    std::vector<int> pages;
  } ends[] = {
      {"right at the last", 3, VK_RIGHT, 0, {}},
      {"left at the first", 0, VK_LEFT, 0, {}},
      {"ctrl tab at the last", 3, VK_TAB, KF_CONTROL_BIT, {0}},
      {"ctrl page up at the first", 0, VK_PRIOR, KF_CONTROL_BIT, {3}},
      {"page down without ctrl", 1, VK_NEXT, 0, {}},
  };
  for (const auto& c : ends) {
    SCOPED_TRACE(c.what);
    HWND dialog = CreateDialogParamA(nullptr, "TestDialog", nullptr, PagesProc, 0);
    TCITEMA item{TCIF_TEXT, 0, 0, const_cast<char*>("x"), 0, -1, 0};
    for (WPARAM i = 0; i < 4; i++)
      SendDlgItemMessageA(dialog, kTabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    SendDlgItemMessageA(dialog, kTabs, TCM_SETCURSEL, static_cast<WPARAM>(c.from), 0);
    SetFocus(GetDlgItem(dialog, kTabs));
    gPages.clear();
    driver.Key(dialog, c.key, c.modifiers);
    driver.Pump();
    EXPECT_EQ(gPages, c.pages);
    DestroyWindow(dialog);
  }
}

// In a modal dialog Ctrl+Tab on the focused tab strip turns the page; Tab
// alone still moves the focus.
TEST_F(WindowTest, CtrlTabInAModalDialogIsTheTabStrips) {
  gPages.clear();
  HWND tabs = nullptr;
  driver.ScriptDialog("TestDialog", [&](WindowDriver& d, HWND w) {
    TCITEMA item{TCIF_TEXT, 0, 0, const_cast<char*>("x"), 0, -1, 0};
    for (WPARAM i = 0; i < 3; i++)
      SendDlgItemMessageA(w, kTabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    tabs = GetDlgItem(w, kTabs);
    SetFocus(tabs);
    d.Key(w, VK_TAB, KF_CONTROL_BIT);
    // A step runs when the loop has nothing left to do, so the key before it has been handled by
    // then. Checking straight after the Key call could come too early.
    d.AddStep([tabs](WindowDriver& next) {
      EXPECT_EQ(GetFocus(), tabs);
      next.Key(GetParent(tabs), VK_TAB);
    });
    d.AddStep([tabs](WindowDriver& next) {
      EXPECT_NE(GetFocus(), tabs);
      next.Key(GetParent(tabs), VK_ESCAPE);
    });
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, "TestDialog", nullptr, PagesProc, 0), IDCANCEL);
  // One entry: Ctrl+Tab went from page 0 to 1, and the plain Tab after it turned no page.
  EXPECT_EQ(gPages, std::vector<int>{1});
}

std::vector<std::string> gTimerLog;
// Writes the id and the clock together, so one comparison checks which timer fired, how often and
// when.
void LogTimer(HWND, UINT, UINT_PTR id, DWORD time) {
  gTimerLog.push_back(std::to_string(id) + "@" + std::to_string(time));
}

TEST_F(WindowTest, TimerFiresInsideANestedModalLoop) {
  gTimerLog.clear();
  // With no window the id passed in is ignored and a new one is returned; the log below expects it
  // to be 1.
  UINT_PTR timer = SetTimer(nullptr, 0, 250, LogTimer);
  ASSERT_NE(timer, 0u);
  driver.ScriptDialog("TestDialog", [](WindowDriver& d, HWND) {
    // Steps run when the loop would wait, before the clock jumps to a timer.
    d.AddStep([](WindowDriver&) { EXPECT_TRUE(gTimerLog.empty()); });
  });
  // A second timer ends the dialog after two ticks of the first.
  static HWND sDialog = nullptr;
  // The callback is a plain function pointer and cannot capture, which is why the dialog's handle
  // goes through a static. The 42 is no command id, so it proves that the timer ended the dialog.
  SetTimer(nullptr, 0, 600, [](HWND, UINT, UINT_PTR, DWORD) { EndDialog(sDialog, 42); });
  gEndOnCommand = false;
  ASSERT_EQ(DialogBoxParamA(
                nullptr, "TestDialog", nullptr,
                [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
                  if (m == WM_INITDIALOG) sDialog = w;
                  return TestProc(w, m, wp, lp);
                },
                0),
            42);
  // Exact times hold because the clock jumps from one due timer to the next instead of running.
  // Ticks fall at 250 and 500; the dialog ends at 600, before the third at 750.
  EXPECT_EQ(gTimerLog, (std::vector<std::string>{"1@250", "1@500"}));
  EXPECT_TRUE(KillTimer(nullptr, timer));
  EXPECT_FALSE(KillTimer(nullptr, timer));
  EXPECT_FALSE(driver.Stalled());
}

TEST_F(WindowTest, QuitEndsTheLoopAfterThePostedMessages) {
  HWND dialog = Modeless();
  PostMessageA(dialog, WM_USER + 1, 0, 0);
  PostQuitMessage(4);
  MSG msg;
  // The quit request does not overtake the message posted before it. When its turn comes
  // GetMessageA returns FALSE, and the exit code is in wParam.
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_USER + 1);
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(WindowTest, AcceleratorsAndMenuCommandsReachOnlyEnabledItems) {
  gEndOnCommand = false;
  HWND window = Modeless();
  HMENU menu = LoadMenuA(nullptr, "testmenu");
  ASSERT_TRUE(SetMenu(window, menu));
  HACCEL keys = LoadAcceleratorsA(nullptr, "TestKeys");
  ASSERT_NE(keys, nullptr);
  struct KeyCase {
    WPARAM key;
    LPARAM modifiers;
    int matched;
  };
  // The modifiers must match exactly: O without Ctrl and O with Ctrl and Shift are both refused.
  // Ctrl+G counts as matched although its item is gray, so the key is used up while no command
  // follows.
  const KeyCase keyCases[] = {{'O', KF_CONTROL_BIT, 1},
                              {'G', KF_CONTROL_BIT, 1},
                              {'O', 0, 0},
                              {'O', KF_CONTROL_BIT | KF_SHIFT_BIT, 0},
                              {0x70, 0, 1}};
  for (const KeyCase& k : keyCases) {
    MSG msg{window, WM_KEYDOWN, k.key, k.modifiers, 0, {0, 0}};
    EXPECT_EQ(TranslateAcceleratorA(window, keys, &msg), k.matched) << k.key;
  }
  // Drops what arrived during translation. The commands of the accelerators are still in the queue
  // at this point and show up with the Pump below.
  gSeen.erase(gSeen.begin(), gSeen.end());
  driver.Pump();
  driver.MenuCommand(window, 200);
  driver.MenuCommand(window, 101);  // gray
  driver.Pump();
  std::vector<std::pair<UINT, WPARAM>> told;
  for (const Seen& seen : Commands())
    told.emplace_back(seen.message, seen.message == WM_INITMENU ? 0 : seen.wParam);
  // The accelerators' WM_INITMENU came at translation; then the posted commands
  // (100 and 300 not in the menu), then the menu choices.
  EXPECT_EQ(told, (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, MAKEWPARAM(100, 1)},
                                                        {WM_COMMAND, MAKEWPARAM(300, 1)},
                                                        {WM_INITMENU, 0},
                                                        {WM_COMMAND, MAKEWPARAM(200, 0)},
                                                        {WM_INITMENU, 0}}));
  // EnableMenuItem returns the state from before the call, so gray here is the old state of 101,
  // and -1 means there is no such item.
  EXPECT_EQ(EnableMenuItem(menu, 101, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu, 999, MF_ENABLED), static_cast<DWORD>(-1));
  std::vector<WindowDriver::MenuEntry> entries = driver.Menu(menu);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1].text, "&Open");
  EXPECT_EQ(entries[1].id, 100u);
  EXPECT_EQ(entries[2].state & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(entries[5].depth, 1);
}

std::vector<std::string> gDropped;
INT_PTR DropProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_DROPFILES) return message == WM_INITDIALOG;
  HDROP drop = reinterpret_cast<HDROP>(wParam);
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; i++) {
    // A null buffer asks for the length without the terminator, so one more byte is reserved and
    // the resize to the copied length takes it off again. For "/a/one.docx" the length is 11, the
    // buffer 12 and the final string 11.
    std::string path(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
    path.resize(DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size())));
    gDropped.push_back(path);
  }
  // Releases the drop, so the paths must have been copied out before this.
  DragFinish(drop);
  return 1;
}

TEST_F(WindowTest, DropReachesTheWindowAsWmDropfiles) {
  gDropped.clear();
  HWND window = CreateDialogParamA(nullptr, "OwnerWindow", nullptr, DropProc, 0);
  // The second path has a space and a two-byte UTF-8 letter; both must come through byte for byte.
  driver.DropFiles(window, {"/a/one.docx", "/b/two \xC3\xA9.docx"});
  driver.Pump();
  EXPECT_EQ(gDropped, (std::vector<std::string>{"/a/one.docx", "/b/two \xC3\xA9.docx"}));
}

TEST_F(WindowTest, DropsGiveCountLengthAndText) {
  HDROP drop = CreateDrop({"/home/a/one.docx", "/b.docx"});
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  EXPECT_EQ(DragQueryFileA(drop, 0, nullptr, 0), 16u);
  char small[5];
  // Five bytes hold four characters and the terminator. The return value is what was copied, 4,
  // not the 16 of the full path, so a cut path can be told by comparing the two.
  EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 4u);
  EXPECT_STREQ(small, "/hom");
  EXPECT_EQ(DragQueryFileA(drop, 2, small, sizeof small), 0u);
  DragFinish(drop);
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST_F(WindowTest, LoopThatNothingCanWakeFailsInsteadOfHanging) {
  MSG msg;
  bool failed = false;
  {
    // The stall reports itself as a test failure. The reporter catches failures of this thread in
    // results while the block lasts, so the expected one does not fail this test.
    testing::TestPartResultArray results;
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    // Exactly one: if the EXPECT_FALSE above failed too, that would be caught as well and make
    // two. The result is kept in a variable so that the real check runs after the reporter is
    // gone.
    failed = results.size() == 1;
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(driver.Stalled());
  EXPECT_EQ(msg.message, WM_QUIT);
}

// A loop that only peeks still serves a descriptor that becomes ready: a new
// one at the next peek, one that was quiet at a peek a millisecond later.
TEST_F(WindowTest, PeekingServesReadyDescriptors) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int served = 0;
  WaitCallback onReady = [](int fd, void* data) {
    char byte;
    // Takes one byte for each call, which empties the pipe again and makes the descriptor quiet
    // until the next write.
    if (read(fd, &byte, 1) == 1) ++*static_cast<int*>(data);
  };
  ASSERT_EQ(write(pipeEnds[1], "a", 1), 1);
  MSG msg;
  // A peek just before the registration, so the next one shows that a new descriptor is looked at
  // without waiting for the millisecond to pass.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  RegisterWaitDescriptor(pipeEnds[0], onReady, &served);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(served, 1);
  // Quiet now; what arrives later is served once the wait is over.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(write(pipeEnds[1], "b", 1), 1);
  // Two milliseconds are longer than the one for which a quiet descriptor is left alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(served, 2);
  // Unregistered before it is closed, since the system may give the same number to another file,
  // which the loop would then watch.
  UnregisterWaitDescriptor(pipeEnds[0]);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
