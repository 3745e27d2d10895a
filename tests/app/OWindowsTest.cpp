// The window base on a test template: binding through the shared dialog
// procedure, modeless and modal windows, the control helpers, Centre and Alert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/OWindows.h"
#include "foundation/OFail.h"
#include "tests/support/WindowDriver.h"

namespace {

// Tests CWindow on small dialogs whose templates the fixture installs before a test and removes
// after it. Messages arrive at SharedDialogProc, which finds the object through the window's user
// data and passes them to its DialogProc. TestWindow is modeless and is bound once its window
// exists, whereas ModalWindow lives through its whole dialog inside its constructor. The tests
// destroy a modeless window before its object goes, so that no message is sent to a dead object.
constexpr int kText = 20, kCombo = 21, kCheck = 22, kButton = 23;

// Two styles matter to the tests: the default button is what Return presses in the modal dialog,
// and the drop-down list starts with no selection, which the combo checks rely on.
const DialogItemTemplate kItems[] = {
    {kText, WC_STATICA, WS_VISIBLE, 5, 5, 100, 8, "start"},
    {kCombo, WC_COMBOBOXA, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 5, 20, 100, 60, ""},
    {kCheck, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 5, 35, 100, 10, "Check"},
    {kButton, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 50, 40, 14, "OK"},
};
// 100 x 80 units: 150 x 130 pixels of client, 156 x 156 outer.
const DialogTemplate kTemplates[] = {
    {"WindowBaseTest", "Base", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 0, 100, 80,
     "MS Sans Serif", 8, kItems, std::size(kItems)},
    {"BigTest", "Big", WS_POPUP | WS_CAPTION, 0, 0, 0, 1000, 600, nullptr, 0, kItems, 1},
};

class TestWindow : public CWindow {
 public:
  explicit TestWindow(HWND ownerWindow, const char* name = "WindowBaseTest") : CWindow(name, ownerWindow) {}
  INT_PTR DialogProc(UINT message, WPARAM, LPARAM) override {
    seen.push_back(message);
    // Claims WM_COMMAND so that a sender gets 1 back, which tells a bound window from an unbound
    // one, whose answer is 0.
    return message == WM_COMMAND;
  }
  std::vector<UINT> seen;
};

// A modal window as the program's are made: null to the base, then the dialog
// runs inside the constructor.
class ModalWindow : public CWindow {
 public:
  // By the time this body runs the object is already a ModalWindow and its members are
  // initialised, so DialogProc calls made during the dialog reach the override and can fill seen.
  // A dialog made in the base constructor would reach the base's version.
  explicit ModalWindow(HWND ownerWindow) : CWindow(nullptr, ownerWindow) {
    // Returns once EndDialog has been called, with the value given there.
    result =
        DialogBoxParamA(nullptr, "WindowBaseTest", owner, SharedDialogProc, reinterpret_cast<LPARAM>(this));
  }
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM) override {
    seen.push_back(message);
    if (message == WM_INITDIALOG) return OnInitDialog();
    if (message == WM_COMMAND && LOWORD(wParam) == kButton) {
      EndDialog(window, 5);
      return 1;
    }
    return 0;
  }
  int32_t OnInitDialog() override {
    // Needs the window handle during WM_INITDIALOG, so the binding must be done before that
    // message is passed on.
    SetItemText(kText, "initialised");
    return 1;
  }
  std::vector<UINT> seen;
  INT_PTR result = 0;
};

class OWindowsTest : public testing::Test {
 protected:
  void SetUp() override { SetDialogTemplateOverride({kTemplates, std::size(kTemplates)}); }
  void TearDown() override { SetDialogTemplateOverride({nullptr, 0}); }
  WindowDriver driver;
};

TEST_F(OWindowsTest, ModelessMessagesBeforeBindingReachNoObject) {
  TestWindow window(nullptr);
  ASSERT_NE(window.window, nullptr);
  // WM_SETFONT and WM_INITDIALOG arrived while the object was a plain CWindow.
  EXPECT_TRUE(window.seen.empty());
  EXPECT_EQ(reinterpret_cast<CWindow*>(GetWindowLongA(window.window, GWL_USERDATA)), &window);
  // A window with no object bound answers 0.
  HWND unbound = CreateDialogParamA(nullptr, "WindowBaseTest", nullptr, nullptr, 0);
  EXPECT_EQ(SharedDialogProc(unbound, WM_SETFONT, 0, 0), 0);
  EXPECT_EQ(SharedDialogProc(unbound, WM_COMMAND, kButton, 0), 0);
  // Bound now: messages reach the object's DialogProc.
  EXPECT_EQ(SendMessageA(window.window, WM_COMMAND, kButton, 0), 1);
  EXPECT_EQ(window.seen, std::vector<UINT>{WM_COMMAND});
  DestroyWindow(window.window);
}

TEST_F(OWindowsTest, UserDataKeepsAnAddressAboveFourGibibytes) {
  TestWindow window(nullptr);
  // Needs more than 32 bits, so a user data slot that cut values to a 32-bit LONG would not return
  // it whole.
  const LONG_PTR high = static_cast<LONG_PTR>(0x7FEDCBA987654320LL);
  SetWindowLongA(window.window, GWL_USERDATA, high);
  // Also puts the real address back; messages sent while the window is destroyed would otherwise
  // be passed to an object at a made-up address.
  EXPECT_EQ(SetWindowLongA(window.window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&window)), high);
  // A heap object bound through the shared procedure comes back whole.
  TestWindow* heap = new TestWindow(nullptr);
  EXPECT_EQ(reinterpret_cast<TestWindow*>(GetWindowLongA(heap->window, GWL_USERDATA)), heap);
  DestroyWindow(heap->window);
  Dispose(&heap);
  DestroyWindow(window.window);
}

TEST_F(OWindowsTest, MissingTemplateRaisesNoMemory) {
  try {
    TestWindow window(nullptr, "NoSuchTemplate");
    // Reached only if the constructor returned. When it throws, no TestWindow exists and there is
    // no window to destroy.
    FAIL() << "no failure raised";
  } catch (const CFail& fail) {
    EXPECT_EQ(fail.fCode, kNoMemory);
  }
}

TEST_F(OWindowsTest, ModalWindowRunsInsideTheConstructor) {
  TestWindow owner(nullptr);
  // Registered beforehand because the constructor doesn't return until the dialog ends. Return
  // presses the default button, whose command ends the dialog with 5.
  driver.ScriptDialog("windowbasetest", [](WindowDriver& d, HWND dialog) {
    EXPECT_EQ(d.Text(dialog, kText), "initialised");
    d.Key(dialog, VK_RETURN);
  });
  ModalWindow modal(owner.window);
  EXPECT_EQ(modal.result, 5);
  ASSERT_FALSE(modal.seen.empty());
  EXPECT_EQ(modal.seen.front(), WM_INITDIALOG);  // the font message came before binding
  EXPECT_NE(modal.window, nullptr);              // keeps its last value
  EXPECT_FALSE(IsWindow(modal.window));
  // A modal dialog disables its owner while it runs; this checks that the owner was enabled again.
  EXPECT_TRUE(IsWindowEnabled(owner.window));
  DestroyWindow(owner.window);
}

TEST_F(OWindowsTest, ControlHelpers) {
  TestWindow w(nullptr);
  // Holds the longest text the helpers return, 255 characters and the terminating zero.
  char buffer[256];
  // Combo text without a selection leaves the buffer; with one copies it.
  w.ComboAddString(kCombo, "first");
  w.ComboAddString(kCombo, "second");
  std::strcpy(buffer, "unchanged");
  EXPECT_STREQ(w.ComboGetText(kCombo, buffer), "unchanged");
  EXPECT_EQ(w.ComboGetSelection(kCombo), CB_ERR);
  w.ComboSetSelection(kCombo, 0);
  EXPECT_STREQ(w.ComboGetText(kCombo, buffer), "first");
  EXPECT_EQ(w.ComboGetSelection(kCombo), 0);
  // Numbers.
  struct NumberCase {
    const char* text;
    int32_t value;
  };
  for (const NumberCase& c : {NumberCase{"-12", -12}, {"", 0}, {"2147483647", 2147483647}, {"40", 40}}) {
    w.SetItemText(kText, c.text);
    EXPECT_EQ(w.GetItemNumber(kText), c.value) << c.text;
  }
  w.SetItemNumber(kText, -305);
  EXPECT_STREQ(w.GetItemText(kText, buffer), "-305");
  // Long texts come back cut to 255 characters.
  std::string longText(400, 'x');
  w.SetItemText(kText, longText.c_str());
  EXPECT_EQ(std::strlen(w.GetItemText(kText, buffer)), 255u);
  // Checks.
  w.SetCheck(kCheck, BST_CHECKED);
  EXPECT_EQ(w.GetCheck(kCheck), BST_CHECKED);
  // Show and hide: only 1 shows.
  struct ShowCase {
    int16_t flag;
    bool visible;
  };
  for (const ShowCase& c : {ShowCase{1, true}, {0, false}, {2, false}, {1, true}, {-1, false}}) {
    // The previous round may have hidden the window, and a control counts as invisible while its
    // parent is hidden, whatever its own state.
    ShowWindow(w.window, SW_SHOW);
    w.ShowItem(kCheck, c.flag);
    EXPECT_EQ(IsWindowVisible(w.GetItem(kCheck)) != FALSE, c.visible) << c.flag;
    w.Show(c.flag);
    EXPECT_EQ(IsWindowVisible(w.window) != FALSE, c.visible) << c.flag;
  }
  w.EnableItem(kButton, 0);
  EXPECT_FALSE(IsWindowEnabled(w.GetItem(kButton)));
  w.SetTitle("Title");
  EXPECT_EQ(driver.Text(w.window, 0), "Title");
  // A missing id: the calls fail and report what Win32 reported.
  std::strcpy(buffer, "kept");
  EXPECT_EQ(w.GetItem(99), nullptr);
  EXPECT_STREQ(w.GetItemText(99, buffer), "kept");
  EXPECT_STREQ(w.ComboGetText(99, buffer), "kept");
  EXPECT_EQ(w.GetItemNumber(99), 0);
  EXPECT_EQ(w.GetCheck(99), 0);
  EXPECT_EQ(w.ShowItem(99, 1), FALSE);
  // Menu items.
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 300, "Item");
  // The return value is the state before the call: greying reports enabled, and enabling again
  // reports greyed.
  EXPECT_EQ(w.EnableMenuItem(menu, 300, 0), MF_ENABLED);
  EXPECT_EQ(GetMenuState(menu, 300, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(w.EnableMenuItem(menu, 300, 1), MF_GRAYED);
  DestroyMenu(menu);
  DestroyWindow(w.window);
}

TEST_F(OWindowsTest, CentreKeepsTwoPixelsInsideTheWorkArea) {
  struct CentreCase {
    const char* name;
    const char* dialog;
    bool withOwner;
    RECT ownerRect;  // outer, when there is an owner
    RECT work;
    POINT expected;
  };
  // The small dialog is 156 x 156 outer, the big one 1506 x 1001.
  const CentreCase cases[] = {
      {"centred on its owner", "WindowBaseTest", true, {100, 100, 500, 400}, {0, 0, 1280, 800}, {222, 172}},
      {"owner partly off the left and top",
       "WindowBaseTest",
       true,
       {-300, -200, 0, 100},
       {0, 0, 1280, 800},
       {2, 2}},
      {"owner partly off the right and bottom",
       "WindowBaseTest",
       true,
       {1200, 700, 1600, 1000},
       {0, 0, 1280, 800},
       {1122, 642}},
      {"dialog larger than its owner",
       "WindowBaseTest",
       true,
       {300, 300, 400, 350},
       {0, 0, 1280, 800},
       {272, 247}},
      {"no owner: the desktop", "WindowBaseTest", false, {}, {0, 0, 1280, 800}, {562, 322}},
      {"larger than the work area: right and bottom margins",
       "BigTest",
       false,
       {},
       {10, 20, 1000, 700},
       {1000 - 2 - 1506, 700 - 2 - 1001}},
  };
  for (const CentreCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetScreenAreas({0, 0, 1280, 800}, c.work);
    HWND ownerWindow = nullptr;
    if (c.withOwner) {
      // The owner needs only a handle and a rectangle, so it is a bare dialog with no object
      // bound.
      ownerWindow = CreateDialogParamA(nullptr, "WindowBaseTest", nullptr, nullptr, 0);
      SetWindowPos(ownerWindow, nullptr, c.ownerRect.left, c.ownerRect.top,
                   c.ownerRect.right - c.ownerRect.left, c.ownerRect.bottom - c.ownerRect.top, 0);
    }
    TestWindow w(ownerWindow, c.dialog);
    // Kept to show that Centre moves the window without resizing it.
    RECT before{}, after{};
    GetWindowRect(w.window, &before);
    w.Centre();
    GetWindowRect(w.window, &after);
    EXPECT_EQ(after.left, c.expected.x);
    EXPECT_EQ(after.top, c.expected.y);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    DestroyWindow(w.window);
    if (ownerWindow) DestroyWindow(ownerWindow);
  }
}

TEST_F(OWindowsTest, AlertFlashesTheOwnerOrItself) {
  TestWindow owner(nullptr);
  TestWindow owned(owner.window);
  owned.Alert();
  owner.Alert();
  ASSERT_EQ(driver.Flashes().size(), 2u);
  EXPECT_EQ(driver.Flashes()[0].hwnd, owner.window);
  EXPECT_EQ(driver.Flashes()[1].hwnd, owner.window);
  // 0x0E is FLASHW_TRAY with FLASHW_TIMERNOFG: the taskbar button flashes until the window comes
  // to the foreground. A zero timeout means the default blink rate.
  EXPECT_EQ(driver.Flashes()[0].dwFlags, 0x0Eu);
  EXPECT_EQ(driver.Flashes()[0].uCount, 0u);
  EXPECT_EQ(driver.Flashes()[0].dwTimeout, 0u);
  // Destroying an owner destroys the windows it owns, so this takes the second window along.
  DestroyWindow(owner.window);
}

}  // namespace
