// The window system on a display: the FLTK back end under an Xvfb of the
// test's own, driven by xdotool and read with xprop; the captures of every
// template, of a pull-down menu and of focused controls as PNGs; drops, the
// window manager's frames, the display's resolution and the keyboard's way
// through menus, tab strips and questions.
#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "platform/window_fltk.h"
#include "tests/platform/WindowDisplayTestSupport.h"
#include "tests/support/Png.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/Xvfb.h"

// After the rest: Xlib (also through FLTK's x.H) defines None, Bool and
// Status as macros.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;

// A pull-down menu shown: an override-redirect window.
struct Popup {
  unsigned long id = 0;
  int width = 0;
  int height = 0;
};

// Waits, at most ten seconds, until an override-redirect window (a pull-down
// menu) is shown on the display, then a moment for it to be drawn; the
// tallest of them (a menu bar's title box is one too, but short). Its id is 0
// on the time-out.
Popup WaitForPopupWindow(const std::string& name) {
  Popup found;
  Display* x = XOpenDisplay(name.c_str());
  if (!x) return found;
  for (int tries = 0; tries < 2000 && !found.id; tries++) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x, children[i], &a) && a.override_redirect && a.map_state == IsViewable &&
            a.height > found.height)
          found = Popup{children[i], a.width, a.height};
      }
      if (children) XFree(children);
    }
    if (!found.id) usleep(5000);
  }
  XCloseDisplay(x);
  if (found.id) usleep(200000);
  return found;
}

bool WaitForPopup(const std::string& name) { return WaitForPopupWindow(name).id != 0; }

// The five pages of a tab strip.
void AddPages(HWND strip) {
  const char* tabs[] = {"Format", "Folder", "Open", "Log", "Done"};
  for (int i = 0; i < 5; i++) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(tabs[i]);
    SendMessageA(strip, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

// Fixed content for every kind of control of a template.
INT_PTR FillProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  for (HWND control : ChildWindows(dialog)) {
    std::string kind = WindowClassName(control);
    char text[256];
    GetWindowTextA(control, text, sizeof text);
    if (kind == WC_STATICA && !text[0]) {
      SetWindowTextA(control, "Sample text of the window");
    } else if (kind == WC_COMBOBOXA) {
      SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Rich Text Format (RTF)"));
      SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("/home/user/Documents"));
      SendMessageA(control, CB_SETCURSEL, 0, 0);
    } else if (kind == WC_LISTVIEWA) {
      const char* rows[] = {"/home/user/Documents/Report.docx", "/home/user/Letter.docx"};
      for (int i = 0; i < 2; i++) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<char*>(rows[i]);
        SendMessageA(control, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      }
    } else if (kind == PROGRESS_CLASSA) {
      SendMessageA(control, PBM_SETRANGE32, 0, 100);
      SendMessageA(control, PBM_SETPOS, 40, 0);
    } else if (kind == WC_TABCONTROLA) {
      AddPages(control);
    }
  }
  return TRUE;
}

TEST_F(WindowDisplay, EveryTemplateIsDrawnAtItsSize) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  ASSERT_TRUE(WindowsOnDisplay());
  fs::path folder = BuildFolder() / "window-captures";
  fs::create_directories(folder);
  DialogTemplateTable table = ProgramDialogTemplates();
  for (size_t i = 0; i < table.count; i++) {
    const DialogTemplate& tmpl = table.rows[i];
    SCOPED_TRACE(tmpl.name);
    HWND dialog = CreateDialogParamA(nullptr, tmpl.name, nullptr, FillProc, 0);
    ASSERT_NE(dialog, nullptr);
    if (strcasecmp(tmpl.name, "MainWindow") == 0) SetMenu(dialog, LoadMenuA(nullptr, "MainMenu"));
    ShowWindow(dialog, 1);
    Capture capture;
    fs::path file = folder / (std::string(tmpl.name) + ".png");
    ASSERT_TRUE(SaveWindowPng(dialog, file.string(), &capture));
    EXPECT_EQ(capture.width, tmpl.cx * kBaseUnitX / 4);
    EXPECT_EQ(capture.height, tmpl.cy * kBaseUnitY / 8);
    // Text, frames and pictures: far more than a blank window's one colour.
    EXPECT_GT(capture.Colours(), 4u);
    std::ifstream png(file, std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
    DestroyWindow(dialog);
    EXPECT_EQ(DisplayWindowId(dialog), 0u);
  }
}

TEST_F(WindowDisplay, AClickIsTheButtonsCommand) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  g_seen.endOnCommand = false;
  HWND dialog = ShowTestDialog();
  ASSERT_EQ(RunXdotool(Join(Join({"mousemove"}, Centre(dialog, 300)), {"click", "1"})), 0);
  ASSERT_EQ(RunXdotool(Join(Join({"mousemove"}, Centre(dialog, 301)), {"click", "1"})), 0);
  EXPECT_TRUE(RunUntil([] { return g_seen.commands.size() >= 2; }));
  EXPECT_EQ(g_seen.commands, (std::vector<int>{300, 301}));
  // The automatic check box ticked itself in the model, and the mirror follows.
  EXPECT_TRUE(driver.Checked(dialog, 300));
}

TEST_F(WindowDisplay, KeysInAModalDialogAreTheDialogManagers) {
  NEED_DISPLAY(display_);
  const struct {
    const char* key;
    INT_PTR result;
    int closes;
  } cases[] = {
      {"Return", IDOK, 0},  // the focus is on the check box: the default button
      {"Escape", IDCANCEL, 0},
      {"alt+F4", IDCANCEL, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    g_seen = Seen{};
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    static const char* key;
    key = c.key;
    driver.ScriptDialog("TestDialog", [](WindowDriver&, HWND dialog) {
      ASSERT_TRUE(Drawn(dialog));
      // With no window manager the key goes to the window under the pointer.
      EXPECT_EQ(RunXdotool(Join(Join({"mousemove"}, Centre(dialog, 0)), {"key", key})), 0);
      g_modal = dialog;
      SetTimer(nullptr, 0, 15000, EndOnTimeOut);
    });
    g_timedOut = false;
    INT_PTR result = DialogBoxParamA(nullptr, "TestDialog", nullptr, TestProc, 0);
    EXPECT_FALSE(g_timedOut);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(g_seen.closes, c.closes);
    // The window was still up when its command came: FLTK hid nothing itself.
    EXPECT_TRUE(g_seen.visibleAtCommand);
  }
}

// The test dialog with its menu, mapped and drawn; nullptr if not.
HWND ShowMenuDialog() {
  HWND dialog = CreateDialogParamA(nullptr, "TestDialog", nullptr, TestProc, 0);
  bool menu = SetMenu(dialog, LoadMenuA(nullptr, "TestMenu"));
  EXPECT_TRUE(menu);
  ShowWindow(dialog, 1);
  bool drawn = Drawn(dialog);
  EXPECT_TRUE(drawn);
  return menu && drawn ? dialog : nullptr;
}

TEST_F(WindowDisplay, AMenuItemIsTheWindowsCommand) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  g_seen.endOnCommand = false;
  HWND dialog = ShowMenuDialog();
  ASSERT_NE(dialog, nullptr);
  RECT client{};
  GetWindowRect(dialog, &client);
  int x = client.left + kFrameWidth + 15;
  int barY = client.top + kFrameWidth + kCaptionHeight + kMenuBarHeight / 2;
  int itemY = client.top + kFrameWidth + kCaptionHeight + kMenuBarHeight + 10;
  // A click on the title opens the menu, one on the first item chooses it.
  // The menu runs while open, so the person acts from another thread, once
  // the pull-down shows.
  int status = -1;
  std::string name = display_.Name();
  std::thread person([&] {
    status = RunXdotool({"mousemove", std::to_string(x), std::to_string(barY), "click", "1"});
    if (status == 0 && !WaitForPopup(name)) status = -2;
    if (status == 0)
      status = RunXdotool({"mousemove", std::to_string(x + 5), std::to_string(itemY), "click", "1"});
  });
  EXPECT_TRUE(RunUntil([] { return !g_seen.commands.empty(); }));
  person.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_seen.commands, std::vector<int>{4001});
  EXPECT_GE(g_seen.initMenus, 1);
}

TEST_F(WindowDisplay, TheCloseBoxIsWmClose) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  g_seen.endOnCommand = false;
  HWND dialog = ShowTestDialog();
  unsigned long id = DisplayWindowId(dialog);
  ASSERT_NE(id, 0u);
  // No window manager: the test sends what one would.
  Display* x = XOpenDisplay(display_.Name().c_str());
  ASSERT_NE(x, nullptr);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, id, False, NoEventMask, &event);
  XSync(x, False);
  XCloseDisplay(x);
  EXPECT_TRUE(RunUntil([] { return g_seen.closes > 0; }));
  EXPECT_EQ(g_seen.closes, 1);
  // The dialog manager's answer to the close box is the cancel command; the
  // window stays until the program destroys it.
  EXPECT_EQ(g_seen.commands, std::vector<int>{IDCANCEL});
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_NE(DisplayWindowId(dialog), 0u);
}

TEST_F(WindowDisplay, FlashingSetsTheUrgencyHint) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  HWND dialog = ShowTestDialog();
  unsigned long id = DisplayWindowId(dialog);
  ASSERT_NE(id, 0u);
  Display* x = XOpenDisplay(display_.Name().c_str());
  ASSERT_NE(x, nullptr);
  auto Urgent = [&] {
    XWMHints* hints = XGetWMHints(x, id);
    bool urgent = hints && (hints->flags & XUrgencyHint);
    if (hints) XFree(hints);
    return urgent;
  };
  FLASHWINFO flash{sizeof(FLASHWINFO), dialog, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
  FlashWindowEx(&flash);
  EXPECT_TRUE(Urgent());
  flash.dwFlags = FLASHW_STOP;
  FlashWindowEx(&flash);
  EXPECT_FALSE(Urgent());
  XCloseDisplay(x);
  EXPECT_EQ(driver.Flashes().size(), 2u);
}

TEST_F(WindowDisplay, AMessageBoxIsAModalDialogOfItsOwn) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  driver.ScriptDialog("MessageBox", [](WindowDriver& d, HWND dialog) {
    Capture shown;
    ASSERT_TRUE(
        SaveWindowPng(dialog, (BuildFolder() / "window-captures" / "MessageBox.png").string(), &shown));
    EXPECT_GT(shown.Colours(), 4u);
    EXPECT_EQ(d.Text(dialog, 0), "Question");
    EXPECT_EQ(d.Text(dialog, 0xFFFF), "Replace the file?");
    // Enter takes the default button, the second here.
    EXPECT_EQ(RunXdotool(Join(Join({"mousemove"}, Centre(dialog, 0)), {"key", "Return"})), 0);
    g_modal = dialog;
    SetTimer(nullptr, 0, 15000, EndOnTimeOut);
  });
  fs::create_directories(BuildFolder() / "window-captures");
  g_timedOut = false;
  EXPECT_EQ(MessageBoxA(nullptr, "Replace the file?", "Question", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  EXPECT_FALSE(g_timedOut);
  ASSERT_EQ(driver.Modals().size(), 1u);
  EXPECT_EQ(driver.Modals()[0].answer, IDNO);
}

// --- Owners, window types and the stacking order.

// What xprop says of a window's owner, type and state.
struct Told {
  std::string transient;
  std::string type;
  std::string state;
};
Told TellOf(unsigned long id) {
  return {WindowProperty(id, "WM_TRANSIENT_FOR"), WindowProperty(id, "_NET_WM_WINDOW_TYPE"),
          WindowProperty(id, "_NET_WM_STATE")};
}

TEST_F(WindowDisplay, OwnedWindowsAreTransientDialogsAndAClickOnTheOwnerBringsUpItsModalOne) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  HWND owner = ShowTestDialog();
  unsigned long ownerId = DisplayWindowId(owner);
  ASSERT_NE(ownerId, 0u);
  Told ownerTold = TellOf(ownerId);
  EXPECT_TRUE(Holds(ownerTold.transient, "not found")) << ownerTold.transient;
  EXPECT_TRUE(Holds(ownerTold.type, "_NET_WM_WINDOW_TYPE_NORMAL")) << ownerTold.type;
  EXPECT_FALSE(Holds(ownerTold.state, "SKIP_TASKBAR")) << ownerTold.state;

  // A modeless window with an owner: a dialog of the owner's, not modal.
  HWND owned = CreateDialogParamA(nullptr, "TestDialog", owner, TestProc, 0);
  ShowWindow(owned, 1);
  ASSERT_TRUE(Drawn(owned));
  Told ownedTold = TellOf(DisplayWindowId(owned));
  EXPECT_TRUE(Holds(ownedTold.transient, "window id # " + HexId(ownerId))) << ownedTold.transient;
  EXPECT_TRUE(Holds(ownedTold.type, "_NET_WM_WINDOW_TYPE_DIALOG")) << ownedTold.type;
  EXPECT_TRUE(Holds(ownedTold.state, "_NET_WM_STATE_SKIP_TASKBAR")) << ownedTold.state;
  EXPECT_FALSE(Holds(ownedTold.state, "_NET_WM_STATE_MODAL")) << ownedTold.state;
  DestroyWindow(owned);

  // The modal one. The person (there is no window manager) raises the owner
  // over it, then clicks the owner where the dialog leaves it in sight.
  Told modalTold;
  bool ownerWentAbove = false, dialogCameBack = false;
  int status = -1;
  std::thread person;
  std::string name = display_.Name();
  driver.ScriptDialog("TestDialog", [&](WindowDriver&, HWND dialog) {
    g_modal = dialog;
    SetTimer(nullptr, 0, 15000, EndOnTimeOut);
    EXPECT_TRUE(Drawn(dialog));
    unsigned long dialogId = DisplayWindowId(dialog);
    modalTold = TellOf(dialogId);
    RECT ownerRect{}, dialogRect{};
    GetWindowRect(owner, &ownerRect);
    GetWindowRect(dialog, &dialogRect);
    int x = ownerRect.left + kFrameWidth + 10, y = ownerRect.top + kFrameWidth + kCaptionHeight + 40;
    EXPECT_LT(x, dialogRect.left);
    std::vector<std::string> centre = Centre(dialog, 0);
    person = std::thread([&, dialogId, x, y, centre] {
      Display* other = XOpenDisplay(name.c_str());
      if (other) {
        XRaiseWindow(other, ownerId);
        XSync(other, False);
        XCloseDisplay(other);
      }
      ownerWentAbove = StackedAbove(name, ownerId, dialogId);
      status = RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
      for (int i = 0; i < 500 && !dialogCameBack; i++) {
        dialogCameBack = StackedAbove(name, dialogId, ownerId);
        if (!dialogCameBack) usleep(10000);
      }
      if (status == 0) status = RunXdotool(Join(Join({"mousemove"}, centre), {"key", "Escape"}));
    });
  });
  g_timedOut = false;
  INT_PTR result = DialogBoxParamA(nullptr, "TestDialog", owner, TestProc, 0);
  if (person.joinable()) person.join();
  EXPECT_FALSE(g_timedOut);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Holds(modalTold.transient, "window id # " + HexId(ownerId))) << modalTold.transient;
  EXPECT_TRUE(Holds(modalTold.type, "_NET_WM_WINDOW_TYPE_DIALOG")) << modalTold.type;
  EXPECT_TRUE(Holds(modalTold.state, "_NET_WM_STATE_MODAL")) << modalTold.state;
  EXPECT_TRUE(Holds(modalTold.state, "_NET_WM_STATE_SKIP_TASKBAR")) << modalTold.state;
  EXPECT_TRUE(ownerWentAbove);
  EXPECT_TRUE(dialogCameBack);
  // The click reached no control of the disabled owner.
  EXPECT_EQ(g_seen.commands, std::vector<int>{IDCANCEL});
}

// --- The keyboard.

// A pixel far from the colour of the top-left one, the background.
bool StandsOut(const Capture& capture, int x, int y) {
  const unsigned char* p = &capture.rgb[(static_cast<size_t>(y) * capture.width + x) * 3];
  int distance = 0;
  for (int i = 0; i < 3; i++) distance += std::abs(p[i] - capture.rgb[i]);
  return distance > 200;
}

// The runs of columns that hold text (on any background), told apart by at
// least gap empty columns.
int TextRuns(const Capture& capture, int gap) {
  int runs = 0, empty = gap;
  for (int x = 0; x < capture.width; x++) {
    bool text = false;
    for (int y = 0; y < capture.height && !text; y++) text = StandsOut(capture, x, y);
    if (text && empty >= gap) runs++;
    empty = text ? 0 : empty + 1;
  }
  return runs;
}

TEST_F(WindowDisplay, AltWithALetterOpensItsMenuAndF10TheFirst) {
  NEED_DISPLAY(display_);
  // The popup opens with its first enabled item highlighted: Return chooses
  // it, Down goes on to the next one (over a separator), Up round to the last.
  const struct {
    const char* key;
    std::vector<std::string> then;
    int command;
    const char* capture;
  } cases[] = {
      {"alt+f", {"Return"}, 4001, "TestMenu-File"},
      {"alt+h", {"Return"}, 4003, nullptr},
      {"F10", {"Return"}, 4001, "TestMenu-F10"},
      {"F10", {"Down", "Return"}, 4002, nullptr},
      // Round from the first item to the last, and from the last to the first.
      {"F10", {"Up", "Return"}, 4002, nullptr},
      {"alt+f", {"Down", "Down", "Return"}, 4001, nullptr},
      // Right and Left open the popup beside with its first item highlighted;
      // past the last title nothing moves.
      {"alt+f", {"Right", "Return"}, 4003, nullptr},
      {"alt+h", {"Left", "Down", "Return"}, 4002, nullptr},
      {"alt+h", {"Right", "Return"}, 4003, nullptr},
      // A click on File's title opens its popup, Right the one beside.
      {"click", {"Right", "Return"}, 4003, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    g_seen = Seen{};
    g_seen.endOnCommand = false;
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    HWND dialog = ShowMenuDialog();
    ASSERT_NE(dialog, nullptr);
    std::string name = display_.Name();
    int status = -1;
    Popup popup;
    Capture menu;
    bool captured = false;
    std::thread person([&] {
      RECT outer{};
      GetWindowRect(dialog, &outer);
      std::vector<std::string> onFile = {std::to_string(outer.left + kFrameWidth + 15),
                                         std::to_string(outer.top + kFrameWidth + kCaptionHeight + 10)};
      if (std::string(c.key) == "click")
        status = RunXdotool(Join(Join({"mousemove"}, onFile), {"click", "1"}));
      else
        status = RunXdotool(Join(Join({"mousemove"}, Centre(dialog, 0)), {"key", c.key}));
      if (status == 0) popup = WaitForPopupWindow(name);
      if (popup.id && c.capture)
        captured = SaveDisplayWindowPng(name, popup.id, CaptureFile(c.capture).string(), &menu);
      if (status == 0 && popup.id) status = RunXdotool(Join({"key", "--delay", "50"}, c.then));
    });
    EXPECT_TRUE(RunUntil([] { return !g_seen.commands.empty(); }));
    person.join();
    EXPECT_EQ(status, 0);
    EXPECT_NE(popup.id, 0u);
    EXPECT_EQ(g_seen.commands, std::vector<int>{c.command});
    EXPECT_GE(g_seen.initMenus, 1);
    if (c.capture) {
      ASSERT_TRUE(captured);
      // "Go" stands at the left of its row, its shortcut text "Ctrl+G" at the
      // right, a gap between them.
      Capture first = menu.Part(5, 3, menu.width - 10, menu.height / 2 - 4);
      EXPECT_EQ(TextRuns(first, 12), 2) << menu.width;
      // The row is highlighted: its background is the selection colour, not
      // the grey of the rest of the menu.
      Capture last = menu.Part(5, menu.height - 8, menu.width - 10, 4);
      EXPECT_NE(std::vector<unsigned char>(first.rgb.begin(), first.rgb.begin() + 3),
                std::vector<unsigned char>(last.rgb.begin(), last.rgb.begin() + 3));
      EXPECT_GE(first.Colours(), 2u);
    }
    DestroyWindow(dialog);
  }
}

TEST_F(WindowDisplay, TheMenuBarKeepsItsUnderlinesAfterEscape) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  g_seen.endOnCommand = false;
  HWND dialog = ShowMenuDialog();
  ASSERT_NE(dialog, nullptr);
  std::string name = display_.Name();
  unsigned long id = DisplayWindowId(dialog);
  Capture before, after;
  ASSERT_TRUE(SaveDisplayWindowPng(name, id, CaptureFile("TestMenu-bar-before").string(), &before));
  int status = -1;
  bool closed = false;
  std::thread person([&] {
    status = RunXdotool(Join(Join({"mousemove"}, Centre(dialog, 0)), {"key", "F10"}));
    if (status == 0 && !WaitForPopup(name)) status = -2;
    if (status == 0) status = RunXdotool({"key", "Escape"});
    closed = true;
  });
  EXPECT_TRUE(RunUntil([&] { return closed; }));
  person.join();
  RunFor(300);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(SaveDisplayWindowPng(name, id, CaptureFile("TestMenu-bar-after-escape").string(), &after));
  Capture barBefore = before.Part(0, 0, before.width, kMenuBarHeight);
  Capture barAfter = after.Part(0, 0, after.width, kMenuBarHeight);
  EXPECT_EQ(barAfter.rgb, barBefore.rgb);
  EXPECT_TRUE(g_seen.commands.empty());
}

// Dark pixels (every channel under 80) in a part of a capture.
size_t DarkPixels(const Capture& capture, const RECT& part) {
  Capture cut = capture.Part(part.left, part.top, part.right - part.left, part.bottom - part.top);
  size_t dark = 0;
  for (size_t i = 0; i + 2 < cut.rgb.size(); i += 3)
    if (cut.rgb[i] < 80 && cut.rgb[i + 1] < 80 && cut.rgb[i + 2] < 80) dark++;
  return dark;
}

// A control's rectangle in its dialog's client area, from dialog units.
RECT UnitsRect(HWND dialog, LONG x, LONG y, LONG cx, LONG cy) {
  RECT r{x, y, x + cx, y + cy};
  MapDialogRect(dialog, &r);
  return r;
}

Capture g_before, g_after;
HWND g_focusDialog = nullptr;
bool g_focusSaved = false;
// Once Tab has moved the focus to OK: the capture, then the dialog ends.
void CaptureOnceOkHasTheFocus(HWND, UINT, UINT_PTR timer, DWORD) {
  if (GetFocus() != GetDlgItem(g_focusDialog, IDOK)) return;
  KillTimer(nullptr, timer);
  g_focusSaved = SaveWindowPng(g_focusDialog, CaptureFile("TestDialog-focus-ok").string(), &g_after);
  EndDialog(g_focusDialog, 99);
}

TEST_F(WindowDisplay, TheFocusedControlShowsADottedRectangleThatTabMoves) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  bool before = false;
  int status = -1;
  std::thread person;
  RECT tick{}, ok{};
  driver.ScriptDialog("TestDialog", [&](WindowDriver&, HWND dialog) {
    g_modal = dialog;
    SetTimer(nullptr, 0, 15000, EndOnTimeOut);
    tick = UnitsRect(dialog, 10, 10, 80, 10);
    ok = UnitsRect(dialog, 10, 40, 50, 14);
    // The first tab stop, the check box, has the focus.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 300));
    before = SaveWindowPng(dialog, CaptureFile("TestDialog-focus-check").string(), &g_before);
    g_focusDialog = dialog;
    g_focusSaved = false;
    SetTimer(nullptr, 0, 20, CaptureOnceOkHasTheFocus);
    std::vector<std::string> centre = Centre(dialog, 0);
    person = std::thread([&, centre] {
      status = RunXdotool(Join(Join({"mousemove"}, centre), {"key", "Tab"}));
    });
  });
  g_timedOut = false;
  EXPECT_EQ(DialogBoxParamA(nullptr, "TestDialog", nullptr, TestProc, 0), 99);
  if (person.joinable()) person.join();
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(before);
  ASSERT_TRUE(g_focusSaved);
  // The rectangle left the check box's text for the inside of OK.
  EXPECT_GT(DarkPixels(g_before, tick), DarkPixels(g_after, tick));
  EXPECT_GT(DarkPixels(g_after, ok), DarkPixels(g_before, ok));
}

std::vector<int> g_selections;
INT_PTR ListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (const char* item : {"RTF", "Text", "Unicode"})
        SendDlgItemMessageA(dialog, 310, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      SendDlgItemMessageA(dialog, 310, CB_SETCURSEL, 0, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == 310 && HIWORD(wParam) == CBN_SELCHANGE)
        g_selections.push_back(static_cast<int>(SendDlgItemMessageA(dialog, 310, CB_GETCURSEL, 0, 0)));
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(WindowDisplay, ArrowKeysMoveADropDownListsSelection) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  g_selections.clear();
  int status = -1;
  std::thread person;
  driver.ScriptDialog("ListDialog", [&](WindowDriver&, HWND dialog) {
    g_modal = dialog;
    SetTimer(nullptr, 0, 15000, EndOnTimeOut);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 310));
    EXPECT_TRUE(SaveWindowPng(dialog, CaptureFile("ListDialog-focus").string()));
    std::vector<std::string> centre = Centre(dialog, 0);
    // Down twice to the last row, once more at the end (no change), Up, then Escape.
    person = std::thread([&, centre] {
      status = RunXdotool(Join(Join({"mousemove"}, centre), {"key", "Down", "Down", "Down", "Up", "Escape"}));
    });
  });
  g_timedOut = false;
  EXPECT_EQ(DialogBoxParamA(nullptr, "ListDialog", nullptr, ListProc, 0), IDCANCEL);
  if (person.joinable()) person.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_selections, (std::vector<int>{1, 2, 1}));
}

TEST_F(WindowDisplay, AControlWithoutHeightOrWidthDrawsNothing) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  HWND dialog = CreateDialogParamA(nullptr, "ZeroDialog", nullptr, TestProc, 0);
  ShowWindow(dialog, 1);
  Capture capture;
  ASSERT_TRUE(SaveWindowPng(dialog, CaptureFile("ZeroDialog").string(), &capture));
  // The background alone: none of the three texts.
  EXPECT_EQ(capture.Colours(), 1u);
}

// --- A long list on the display.

INT_PTR PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

void InsertRow(HWND list, int at, const std::string& text) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = at;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

std::string RowText(int i) { return "/home/user/Documents/Report " + std::to_string(i) + ".docx"; }

void FillRows(HWND list, int rows) {
  for (int i = 0; i < rows; i++) InsertRow(list, i, RowText(i));
}

// Every message served, so that the display shows the model.
void Settle() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// The rows of the lists that the display's windows show.
std::vector<std::string> ShownRows() {
  std::vector<std::string> rows;
  std::function<void(Fl_Widget*)> walk = [&](Fl_Widget* widget) {
    if (Fl_Browser* browser = dynamic_cast<Fl_Browser*>(widget)) {
      for (int line = 1; line <= browser->size(); line++) rows.push_back(browser->text(line));
      return;
    }
    if (Fl_Group* group = widget->as_group())
      for (int i = 0; i < group->children(); i++) walk(group->child(i));
  };
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) walk(window);
  return rows;
}

std::vector<std::string> ModelRows(HWND list) {
  std::vector<std::string> rows;
  LRESULT count = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; i++) {
    char text[256];
    LVITEMA item{};
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    rows.push_back(text);
  }
  return rows;
}

// One change of a list, short and long, hands the display the rows that
// changed and no more; the display shows the model's rows after it.
TEST_F(WindowDisplay, AListUpdateCostsWhatChangedNotTheWholeList) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  struct Change {
    const char* name;
    size_t rowsHandedOver;
    void (*apply)(HWND list, int rows);
  };
  const Change changes[] = {
      {"nothing", 0, [](HWND, int) {}},
      {"a row selected", 0,
       [](HWND list, int) {
         LVITEMA item{};
         item.stateMask = LVIS_SELECTED;
         item.state = LVIS_SELECTED;
         SendMessageA(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&item));
       }},
      {"the list disabled", 0, [](HWND list, int) { EnableWindow(list, FALSE); }},
      {"a row inserted", 1, [](HWND list, int) { InsertRow(list, 5, "/home/user/New.docx"); }},
      {"refilled with a row more", 1,
       [](HWND list, int rows) {
         SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
         FillRows(list, rows);
         InsertRow(list, 0, "/home/user/A new one.docx");
       }},
      {"emptied", 0, [](HWND list, int) { SendMessageA(list, LVM_DELETEALLITEMS, 0, 0); }},
  };
  for (const Change& change : changes) {
    for (int rows : {10, 2480}) {
      SCOPED_TRACE(std::string(change.name) + ", " + std::to_string(rows) + " rows");
      HWND dialog = CreateDialogParamA(nullptr, "MainWindow", nullptr, PlainProc, 0);
      ASSERT_NE(dialog, nullptr);
      HWND list = GetDlgItem(dialog, 5007);
      ASSERT_NE(list, nullptr);
      ShowWindow(dialog, 1);
      size_t start = ListRowsHandedOver();
      FillRows(list, rows);
      Settle();
      EXPECT_EQ(ListRowsHandedOver() - start, static_cast<size_t>(rows));
      size_t before = ListRowsHandedOver();
      change.apply(list, rows);
      Settle();
      Settle();
      EXPECT_EQ(ListRowsHandedOver() - before, change.rowsHandedOver);
      EXPECT_EQ(ShownRows(), ModelRows(list));
      DestroyWindow(dialog);
      Settle();
    }
  }
}

// --- Where the window manager puts a window, and what it offers.

// Where the display shows a window: the root coordinates of its top-left corner.
POINT ShownAt(const std::string& name, unsigned long id) {
  POINT at{-1, -1};
  Display* x = XOpenDisplay(name.c_str());
  if (!x) return at;
  int rx = 0, ry = 0;
  Window child;
  if (XTranslateCoordinates(x, id, DefaultRootWindow(x), 0, 0, &rx, &ry, &child)) at = {rx, ry};
  XCloseDisplay(x);
  return at;
}

#define NEED_WINDOW_MANAGER(manager)                                             \
  do {                                                                           \
    if (!WindowManager::Installed()) GTEST_SKIP() << "openbox is not installed"; \
    ASSERT_TRUE((manager).Running()) << "openbox did not come up";               \
  } while (0)

TEST_F(WindowDisplay, AMoveTheServerReportsIsTheModelsAndStays) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  HWND dialog = ShowTestDialog();
  unsigned long id = DisplayWindowId(dialog);
  ASSERT_NE(id, 0u);
  RECT before{};
  GetWindowRect(dialog, &before);
  // No window manager: another client moves the window, as one would.
  Display* x = XOpenDisplay(display_.Name().c_str());
  ASSERT_NE(x, nullptr);
  XMoveWindow(x, id, 300, 200);
  XSync(x, False);
  XCloseDisplay(x);
  EXPECT_TRUE(RunUntil([&] {
    RECT r{};
    GetWindowRect(dialog, &r);
    return r.left == 300 - kFrameWidth;
  }));
  RunFor(300);
  RECT after{};
  GetWindowRect(dialog, &after);
  EXPECT_EQ(after.left, 300 - kFrameWidth);
  EXPECT_EQ(after.top, 200 - kFrameWidth - kCaptionHeight);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  // The window stayed where it was put.
  POINT at = ShownAt(display_.Name(), id);
  EXPECT_EQ(at.x, 300);
  EXPECT_EQ(at.y, 200);
  // A move of the program's own still goes to the display.
  SetWindowPos(dialog, nullptr, 100, 120, 0, 0, SWP_NOSIZE);
  EXPECT_TRUE(RunUntil([&] {
    POINT now = ShownAt(display_.Name(), id);
    return now.x == 100 + kFrameWidth && now.y == 120 + kFrameWidth + kCaptionHeight;
  }));
  RunFor(200);
  GetWindowRect(dialog, &after);
  EXPECT_EQ(after.left, 100);
  EXPECT_EQ(after.top, 120);
}

TEST_F(WindowDisplay, AWindowDraggedByItsTitleBarStaysWhereItIsLeft) {
  NEED_DISPLAY(display_);
  WindowManager manager;
  NEED_WINDOW_MANAGER(manager);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  HWND dialog = ShowTestDialog();
  unsigned long id = DisplayWindowId(dialog);
  ASSERT_NE(id, 0u);
  std::string name = display_.Name();
  unsigned long frame = 0;
  EXPECT_TRUE(RunUntil([&] { return (frame = FrameOf(name, id)) != id; }));
  RunFor(300);
  RECT before{};
  GetWindowRect(dialog, &before);
  POINT client = ShownAt(name, id), frameAt = ShownAt(name, frame);
  ASSERT_LT(frameAt.y, client.y) << "no title bar above the window";
  // The person drags the title bar 300 to the right and 200 down, in steps.
  int grabX = client.x + 40, grabY = (frameAt.y + client.y) / 2;
  int status = -1;
  std::atomic<bool> dropped{false};
  std::thread person([&] {
    status = RunXdotool({"mousemove", std::to_string(grabX), std::to_string(grabY), "mousedown", "1"});
    for (int step = 1; step <= 10 && status == 0; step++)
      status = RunXdotool({"mousemove", std::to_string(grabX + 30 * step), std::to_string(grabY + 20 * step),
                           "sleep", "0.03"});
    if (status == 0) status = RunXdotool({"mouseup", "1"});
    dropped = true;
  });
  EXPECT_TRUE(RunUntil([&] { return dropped.load(); }));
  person.join();
  EXPECT_EQ(status, 0);
  RunFor(500);
  RECT after{};
  GetWindowRect(dialog, &after);
  EXPECT_EQ(after.left - before.left, 300);
  EXPECT_EQ(after.top - before.top, 200);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  POINT moved = ShownAt(name, id);
  EXPECT_EQ(moved.x - client.x, 300);
  EXPECT_EQ(moved.y - client.y, 200);
  EXPECT_TRUE(SaveDisplayWindowPng(name, DefaultRootWindow(fl_display),
                                   CaptureFile("Moved-by-window-manager").string()));
}

// The paths of the drops a window took.
std::vector<std::string> g_dropped;
INT_PTR DropProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_DROPFILES) return FALSE;
  HDROP drop = reinterpret_cast<HDROP>(wParam);
  for (UINT i = 0, count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < count; i++) {
    char path[MAX_PATH];
    if (DragQueryFileA(drop, i, path, sizeof path)) g_dropped.push_back(path);
  }
  DragFinish(drop);
  return TRUE;
}

// Files dropped on a window that takes them reach it wherever they land: on
// a text, on a button or on the bare window, with or without a window manager.
TEST_F(WindowDisplay, FilesDroppedOnAnyPartOfAWindowReachIt) {
  NEED_DISPLAY(display_);
  std::string name = display_.Name();
  WithAndWithoutWindowManager([&](bool managed) {
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    HWND dialog = CreateDialogParamA(nullptr, "DropDialog", nullptr, DropProc, 0);
    ASSERT_NE(dialog, nullptr);
    SetMenu(dialog, LoadMenuA(nullptr, "TestMenu"));
    ShowWindow(dialog, 1);
    Capture shown;
    ASSERT_TRUE(Drawn(dialog, &shown));
    unsigned long id = DisplayWindowId(dialog);
    if (managed) {
      EXPECT_TRUE(RunUntil([&] { return FrameOf(name, id) != id; }));
      RunFor(300);
    }
    // The mirror's origin: the menu bar's top left corner.
    POINT client = ShownAt(name, id);
    RECT outer{};
    GetWindowRect(dialog, &outer);
    POINT origin{outer.left + kFrameWidth, outer.top + kFrameWidth + kCaptionHeight};
    // The centre of a control, from the mirror's origin.
    auto centre = [&](int control) {
      RECT r{};
      GetWindowRect(GetDlgItem(dialog, control), &r);
      return POINT{(r.left + r.right) / 2 - origin.x, (r.top + r.bottom) / 2 - origin.y};
    };
    const struct {
      const char* where;
      POINT at;
    } drops[] = {
        {"text", centre(340)},
        {"button", centre(IDOK)},
        {"check box", centre(341)},
        {"picture", centre(342)},
        {"list", centre(343)},
        {"menu bar", {10, kMenuBarHeight / 2}},
        {"background", {shown.width - 10, kMenuBarHeight + shown.height - 10}},
    };
    for (const auto& drop : drops) {
      SCOPED_TRACE(drop.where);
      g_dropped.clear();
      std::string where = drop.where;
      std::replace(where.begin(), where.end(), ' ', '-');
      std::string path = "/data/dropped on the " + where + ".docx";
      std::string uri = "file:///data/dropped%20on%20the%20" + where + ".docx\r\n";
      bool finished = false, done = false;
      std::string why;
      std::thread person([&] {
        finished = DropUriList(name, id, client.x + drop.at.x, client.y + drop.at.y, uri, &why);
        done = true;
      });
      EXPECT_TRUE(RunUntil([&] { return done && !g_dropped.empty(); }, 10000));
      person.join();
      EXPECT_TRUE(finished) << why;
      EXPECT_EQ(g_dropped, std::vector<std::string>{path});
    }
    if (managed) {
      EXPECT_TRUE(SaveDisplayWindowPng(name, DefaultRootWindow(fl_display),
                                       CaptureFile("Drop-dialog-managed").string()));
    }
    DestroyWindow(dialog);
    RunFor(100);
  });
}

// A source that offers a plain text before its list gives the paths as
// text: the window takes those of existing files.
TEST_F(WindowDisplay, AFileDroppedAsPlainTextReachesTheWindow) {
  NEED_DISPLAY(display_);
  std::string name = display_.Name();
  fs::path file = fs::temp_directory_path() / ("plain " + std::to_string(getpid()) + ".docx");
  std::ofstream(file) << "x";
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  HWND dialog = CreateDialogParamA(nullptr, "DropDialog", nullptr, DropProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, 1);
  ASSERT_TRUE(Drawn(dialog));
  unsigned long id = DisplayWindowId(dialog);
  POINT client = ShownAt(name, id);
  g_dropped.clear();
  bool finished = false, done = false;
  std::string why;
  std::thread person([&] {
    finished = DropOffers(
        name, id, client.x + 20, client.y + 20,
        {{"text/plain", file.string() + "\n"}, {"text/uri-list", "file:///elsewhere.docx\r\n"}}, &why);
    done = true;
  });
  EXPECT_TRUE(RunUntil([&] { return done && !g_dropped.empty(); }, 10000));
  person.join();
  EXPECT_TRUE(finished) << why;
  EXPECT_EQ(g_dropped, std::vector<std::string>{file.string()});
  DestroyWindow(dialog);
  RunFor(100);
  fs::remove(file);
}

// The numbers after "=" of what xprop prints of a property.
std::vector<long> Numbers(const std::string& printed) {
  std::vector<long> numbers;
  size_t at = printed.find('=');
  if (at == std::string::npos) return numbers;
  const char* p = printed.c_str() + at + 1;
  char* end = nullptr;
  for (;;) {
    while (*p == ' ' || *p == ',') p++;
    long n = std::strtol(p, &end, 0);
    if (end == p) break;
    numbers.push_back(n);
    p = end;
  }
  return numbers;
}

TEST_F(WindowDisplay, AWindowOfFixedSizeTellsTheWindowManagerSo) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  const struct {
    const char* templateName;
    long functions;  // move and close, with minimise for WS_MINIMIZEBOX
    long decorations;
  } cases[] = {
      {"TestDialog", 4 | 32, 2 | 8 | 16},
      {"MinimizeDialog", 4 | 8 | 32, 2 | 8 | 16 | 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templateName);
    HWND dialog = CreateDialogParamA(nullptr, c.templateName, nullptr, TestProc, 0);
    ShowWindow(dialog, 1);
    Capture shown;
    ASSERT_TRUE(Drawn(dialog, &shown));
    unsigned long id = DisplayWindowId(dialog);
    std::string hints = WindowProperty(id, "WM_NORMAL_HINTS");
    std::string size = std::to_string(shown.width) + " by " + std::to_string(shown.height);
    EXPECT_TRUE(Holds(hints, "program specified minimum size: " + size)) << hints;
    EXPECT_TRUE(Holds(hints, "program specified maximum size: " + size)) << hints;
    std::vector<long> motif = Numbers(WindowProperty(id, "_MOTIF_WM_HINTS"));
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0], 3);  // functions and decorations
    EXPECT_EQ(motif[1], c.functions);
    EXPECT_EQ(motif[2], c.decorations);
    // A new size from the program is told too, and the frame stays told.
    SetWindowPos(dialog, nullptr, 0, 0, 400, 300, SWP_NOMOVE);
    UpdateWindow(dialog);
    XSync(fl_display, False);
    RECT client{};
    GetClientRect(dialog, &client);
    size = std::to_string(client.right) + " by " + std::to_string(client.bottom);
    hints = WindowProperty(id, "WM_NORMAL_HINTS");
    EXPECT_TRUE(Holds(hints, "program specified minimum size: " + size)) << hints;
    EXPECT_TRUE(Holds(hints, "program specified maximum size: " + size)) << hints;
    motif = Numbers(WindowProperty(id, "_MOTIF_WM_HINTS"));
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[1], c.functions);
    DestroyWindow(dialog);
  }
}

// What the window manager lets the person do with a window.
std::string AllowedActions(unsigned long id) { return WindowProperty(id, "_NET_WM_ALLOWED_ACTIONS"); }

// What xprop says of the ICCCM state: "Normal", "Iconic", or nothing when unmanaged.
std::string StateOf(unsigned long id) {
  std::string state = WindowProperty(id, "WM_STATE");
  size_t at = state.find("window state: ");
  if (at == std::string::npos) return "";
  size_t end = state.find('\n', at);
  return state.substr(at + 14, end == std::string::npos ? std::string::npos : end - at - 14);
}

TEST_F(WindowDisplay, UnderAWindowManagerAFixedWindowCannotBeMaximisedNorAModalOneMinimised) {
  NEED_DISPLAY(display_);
  WindowManager manager;
  NEED_WINDOW_MANAGER(manager);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  std::string name = display_.Name();
  HWND main = CreateDialogParamA(nullptr, "MinimizeDialog", nullptr, TestProc, 0);
  ShowWindow(main, 1);
  ASSERT_TRUE(Drawn(main));
  unsigned long mainId = DisplayWindowId(main);
  std::string mainActions;
  EXPECT_TRUE(RunUntil([&] { return Holds(mainActions = AllowedActions(mainId), "_NET_WM_ACTION_CLOSE"); }));
  EXPECT_TRUE(Holds(mainActions, "_NET_WM_ACTION_MINIMIZE")) << mainActions;
  EXPECT_TRUE(Holds(mainActions, "_NET_WM_ACTION_MOVE")) << mainActions;
  EXPECT_FALSE(Holds(mainActions, "_NET_WM_ACTION_MAXIMIZE")) << mainActions;
  EXPECT_FALSE(Holds(mainActions, "_NET_WM_ACTION_RESIZE")) << mainActions;
  EXPECT_TRUE(
      SaveDisplayWindowPng(name, FrameOf(name, mainId), CaptureFile("Fixed-main-window-frame").string()));

  std::string modalActions;
  bool framed = false;
  driver.ScriptDialog("TestDialog", [&](WindowDriver&, HWND dialog) {
    g_modal = dialog;
    SetTimer(nullptr, 0, 15000, EndOnTimeOut);
    EXPECT_TRUE(Drawn(dialog));
    unsigned long id = DisplayWindowId(dialog);
    EXPECT_TRUE(RunUntil([&] { return Holds(modalActions = AllowedActions(id), "_NET_WM_ACTION_CLOSE"); }));
    framed = SaveDisplayWindowPng(name, FrameOf(name, id), CaptureFile("Fixed-modal-dialog-frame").string());
    // openbox lets every dialog be minimised whatever it is told, and hides
    // the owner with it: the dialog comes straight back, and the owner with it.
    EXPECT_EQ(RunXdotool({"windowminimize", std::to_string(id)}), 0);
    RunFor(300);
    EXPECT_TRUE(RunUntil([&] { return StateOf(id) == "Normal" && StateOf(mainId) == "Normal"; }, 5000))
        << StateOf(id) << " " << StateOf(mainId);
    EndDialog(dialog, 5);
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, "TestDialog", main, TestProc, 0), 5);
  EXPECT_TRUE(framed);
  EXPECT_TRUE(Holds(modalActions, "_NET_WM_ACTION_MOVE")) << modalActions;
  EXPECT_FALSE(Holds(modalActions, "_NET_WM_ACTION_MAXIMIZE")) << modalActions;
  EXPECT_FALSE(Holds(modalActions, "_NET_WM_ACTION_RESIZE")) << modalActions;
}

// --- The tab strip and the questions from the keyboard.

std::vector<int> g_pages;
INT_PTR PagesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      AddPages(GetDlgItem(dialog, 330));
      return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE)
        g_pages.push_back(static_cast<int>(SendDlgItemMessageA(dialog, 330, TCM_GETCURSEL, 0, 0)));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

HWND g_pagesDialog = nullptr;
bool g_pagesSaved = false;
// Once the keys have turned every page: the capture, then Escape's end.
void CaptureOnceTurned(HWND, UINT, UINT_PTR timer, DWORD) {
  if (g_pages.size() < 8) return;
  KillTimer(nullptr, timer);
  g_pagesSaved = SaveWindowPng(g_pagesDialog, CaptureFile("TabDialog-pages-by-keys").string());
  EndDialog(g_pagesDialog, 77);
}

TEST_F(WindowDisplay, TheKeysTurnTheFocusedTabStripsPages) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  g_pages.clear();
  g_pagesSaved = false;
  int status = -1;
  std::thread person;
  driver.ScriptDialog("TabDialog", [&](WindowDriver&, HWND dialog) {
    g_modal = dialog;
    g_pagesDialog = dialog;
    SetTimer(nullptr, 0, 15000, EndOnTimeOut);
    SetTimer(nullptr, 0, 20, CaptureOnceTurned);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 330));
    EXPECT_TRUE(Drawn(dialog));
    std::vector<std::string> centre = Centre(dialog, 0);
    person = std::thread([&, centre] {
      status = RunXdotool(Join(Join({"mousemove"}, centre),
                               {"key", "--delay", "30", "Right", "ctrl+Tab", "ctrl+Next", "ctrl+Next",
                                "ctrl+Next", "ctrl+shift+Tab", "ctrl+Prior", "Left"}));
    });
  });
  g_timedOut = false;
  EXPECT_EQ(DialogBoxParamA(nullptr, "TabDialog", nullptr, PagesProc, 0), 77);
  if (person.joinable()) person.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_pages, (std::vector<int>{1, 2, 3, 4, 0, 4, 3, 2}));
  EXPECT_TRUE(g_pagesSaved);
}

// From a control that is not the strip, Ctrl+Tab, Ctrl+Page Down and their
// backward keys still turn the pages, as a click on a tab does: the strip
// takes the focus, away from a control the page might hide.
HWND g_focusAfterPages = nullptr;
void EndOnceTurnedFiveTimes(HWND, UINT, UINT_PTR timer, DWORD) {
  if (g_pages.size() < 5) return;
  KillTimer(nullptr, timer);
  g_focusAfterPages = GetFocus();
  EndDialog(g_pagesDialog, 77);
}

TEST_F(WindowDisplay, TheKeysTurnTheTabStripsPagesFromAnyControl) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  g_pages.clear();
  g_focusAfterPages = nullptr;
  int status = -1;
  HWND ok = nullptr, strip = nullptr;
  std::thread person;
  driver.ScriptDialog("TabDialog", [&](WindowDriver&, HWND dialog) {
    g_modal = dialog;
    g_pagesDialog = dialog;
    ok = GetDlgItem(dialog, IDOK);
    strip = GetDlgItem(dialog, 330);
    SetTimer(nullptr, 0, 15000, EndOnTimeOut);
    SetTimer(nullptr, 0, 20, EndOnceTurnedFiveTimes);
    SetFocus(ok);
    EXPECT_TRUE(Drawn(dialog));
    std::vector<std::string> centre = Centre(dialog, 0);
    person = std::thread([&, centre] {
      status = RunXdotool(Join(Join({"mousemove"}, centre), {"key", "--delay", "30", "ctrl+Tab", "ctrl+Next",
                                                             "ctrl+shift+Tab", "ctrl+Prior", "ctrl+Prior"}));
    });
  });
  g_timedOut = false;
  EXPECT_EQ(DialogBoxParamA(nullptr, "TabDialog", nullptr, PagesProc, 0), 77);
  if (person.joinable()) person.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_pages, (std::vector<int>{1, 2, 1, 0, 4}));
  EXPECT_EQ(g_focusAfterPages, strip);
}

// A window of the owner's titled "Progress", shown at (250, 300).
HWND ShowProgressOf(HWND owner) {
  HWND progress = CreateDialogParamA(nullptr, "TestDialog", owner, TestProc, 0);
  SetWindowTextA(progress, "Progress");
  SetWindowPos(progress, nullptr, 250, 300, 0, 0, SWP_NOSIZE);
  ShowWindow(progress, 1);
  return progress;
}

// A question of the program over a window of its own that is not its owner,
// such as the batch's question over the Progress window.
struct QuestionCase {
  bool managed;  // under openbox
  const char* capture;
};

void CheckQuestionStaysAbove(const std::string& name, const QuestionCase& c) {
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  HWND owner = CreateDialogParamA(nullptr, "TestDialog", nullptr, TestProc, 0);
  ShowWindow(owner, 1);
  HWND progress = ShowProgressOf(owner);
  ASSERT_TRUE(Drawn(progress));
  unsigned long progressId = DisplayWindowId(progress);
  bool above = false, stays = false, saved = false, done = false;
  int status = -1;
  std::thread person;
  unsigned long questionFrame = 0, progressFrame = 0;
  driver.ScriptDialog("TestDialog", [&](WindowDriver&, HWND dialog) {
    g_modal = dialog;
    SetTimer(nullptr, 0, 20000, EndOnTimeOut);
    SetWindowTextA(dialog, "Question");
    SetWindowPos(dialog, nullptr, 400, 380, 0, 0, SWP_NOSIZE);
    EXPECT_TRUE(Drawn(dialog));
    unsigned long questionId = DisplayWindowId(dialog);
    if (c.managed) {
      RunUntil(
          [&] { return FrameOf(name, questionId) != questionId && FrameOf(name, progressId) != progressId; });
      RunFor(300);
    }
    questionFrame = FrameOf(name, questionId);
    progressFrame = FrameOf(name, progressId);
    RECT r{};
    GetWindowRect(progress, &r);
    // Inside the progress window, where the question leaves it in sight.
    int x = r.left + 30, y = r.top + kCaptionHeight + 30;
    person = std::thread([&, x, y] {
      if (!c.managed) {
        // No window manager to raise it: the person's click does, as some
        // set-ups do.
        if (Display* other = XOpenDisplay(name.c_str())) {
          XRaiseWindow(other, progressFrame);
          XSync(other, False);
          XCloseDisplay(other);
        }
      }
      status = RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
      for (int i = 0; i < 300 && !above; i++) {
        above = StackedAbove(name, questionFrame, progressFrame);
        if (!above) usleep(10000);
      }
      usleep(300000);
      stays = StackedAbove(name, questionFrame, progressFrame);
      saved = SaveDisplayWindowPng(name, DefaultRootWindow(fl_display), CaptureFile(c.capture).string());
      done = true;
    });
    RunUntil([&] { return done; }, 15000);
    EndDialog(dialog, 9);
  });
  g_timedOut = false;
  EXPECT_EQ(DialogBoxParamA(nullptr, "TestDialog", owner, TestProc, 0), 9);
  if (person.joinable()) person.join();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(above);
  EXPECT_TRUE(stays);
  EXPECT_TRUE(saved);
}

TEST_F(WindowDisplay, AQuestionStaysAboveTheProgramsOtherWindowsWhenOneIsClicked) {
  NEED_DISPLAY(display_);
  CheckQuestionStaysAbove(display_.Name(), {false, "Question-above-Progress"});
}

TEST_F(WindowDisplay, UnderAWindowManagerAQuestionStaysAboveTheProgramsOtherWindows) {
  NEED_DISPLAY(display_);
  WindowManager manager;
  NEED_WINDOW_MANAGER(manager);
  CheckQuestionStaysAbove(display_.Name(), {true, "Question-above-Progress-managed"});
}

// With no window manager, a window that opens takes the keyboard, a modal
// one above all, and the owner has it again once the modal one has ended:
// Return pressed with the pointer over no window reaches the modal window.
TEST_F(WindowDisplay, WithoutAWindowManagerAWindowThatOpensTakesTheKeyboard) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  std::string name = display_.Name();
  HWND owner = ShowTestDialog();
  unsigned long ownerId = DisplayWindowId(owner);
  EXPECT_TRUE(RunUntil([&] { return KeyboardFocus(name) == ownerId; }, 5000));
  bool focused = false, saved = false;
  int status = -1;
  std::thread person;
  driver.ScriptDialog("TestDialog", [&](WindowDriver&, HWND dialog) {
    g_modal = dialog;
    SetTimer(nullptr, 0, 15000, EndOnTimeOut);
    SetWindowTextA(dialog, "Modal");
    SetWindowPos(dialog, nullptr, 300, 300, 0, 0, SWP_NOSIZE);
    EXPECT_TRUE(Drawn(dialog));
    unsigned long id = DisplayWindowId(dialog);
    focused = RunUntil([&] { return KeyboardFocus(name) == id; }, 5000);
    saved = SaveDisplayWindowPng(name, DefaultRootWindow(fl_display),
                                 CaptureFile("Modal-has-the-keyboard").string());
    person = std::thread([&] { status = RunXdotool({"mousemove", "0", "0", "key", "Return"}); });
  });
  g_timedOut = false;
  EXPECT_EQ(DialogBoxParamA(nullptr, "TestDialog", owner, TestProc, 0), IDOK);
  if (person.joinable()) person.join();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(focused);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(RunUntil([&] { return KeyboardFocus(name) == ownerId; }, 5000));
  DestroyWindow(owner);
}

// Under a window manager a question that waits keeps the keyboard and stays
// above the program's other windows, whether the person clicks inside the
// Progress window or on its title bar.
TEST_F(WindowDisplay, UnderAWindowManagerAWaitingQuestionKeepsTheKeyboard) {
  NEED_DISPLAY(display_);
  WindowManager manager;
  NEED_WINDOW_MANAGER(manager);
  std::string name = display_.Name();
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  HWND owner = CreateDialogParamA(nullptr, "TestDialog", nullptr, TestProc, 0);
  ShowWindow(owner, 1);
  HWND progress = ShowProgressOf(owner);
  ASSERT_TRUE(Drawn(progress));
  unsigned long progressId = DisplayWindowId(progress);
  // Where the person clicks, and what the display showed after each click.
  const struct {
    const char* where;
    bool titleBar;
  } clicks[] = {{"inside", false}, {"title bar", true}};
  struct Seen {
    bool above = false;
    bool focused = false;
  } seen[std::size(clicks)];
  int status = -1;
  bool saved = false;
  std::thread person;
  driver.ScriptDialog("TestDialog", [&](WindowDriver&, HWND dialog) {
    g_modal = dialog;
    SetTimer(nullptr, 0, 30000, EndOnTimeOut);
    SetWindowTextA(dialog, "Question");
    SetWindowPos(dialog, nullptr, 420, 400, 0, 0, SWP_NOSIZE);
    EXPECT_TRUE(Drawn(dialog));
    unsigned long questionId = DisplayWindowId(dialog);
    RunUntil(
        [&] { return FrameOf(name, questionId) != questionId && FrameOf(name, progressId) != progressId; });
    RunFor(300);
    unsigned long questionFrame = FrameOf(name, questionId), progressFrame = FrameOf(name, progressId);
    POINT client = ShownAt(name, progressId), frame = ShownAt(name, progressFrame);
    person = std::thread([&, questionId, questionFrame, progressFrame, client, frame] {
      for (size_t i = 0; i < std::size(clicks); i++) {
        int x = client.x + 30, y = clicks[i].titleBar ? (frame.y + client.y) / 2 : client.y + 50;
        status = RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
        if (status != 0) return;
        // What the window manager did with the click settles first.
        usleep(500000);
        for (int tries = 0; tries < 300; tries++) {
          seen[i].above = StackedAbove(name, questionFrame, progressFrame);
          seen[i].focused = KeyboardFocus(name) == questionId;
          if (seen[i].above && seen[i].focused) break;
          usleep(10000);
        }
      }
      saved = SaveDisplayWindowPng(name, DefaultRootWindow(fl_display),
                                   CaptureFile("Question-keeps-the-keyboard-managed").string());
      // The keys are the question's: Return answers it.
      status = RunXdotool({"key", "Return"});
    });
  });
  g_timedOut = false;
  EXPECT_EQ(DialogBoxParamA(nullptr, "TestDialog", owner, TestProc, 0), IDOK);
  if (person.joinable()) person.join();
  EXPECT_EQ(status, 0);
  for (size_t i = 0; i < std::size(clicks); i++) {
    SCOPED_TRACE(clicks[i].where);
    EXPECT_TRUE(seen[i].above);
    EXPECT_TRUE(seen[i].focused);
  }
  EXPECT_TRUE(saved);
  DestroyWindow(progress);
  DestroyWindow(owner);
}

// --- The display's resolution.

// What the drop dialog shows: its client area, the pixel size of its text
// "Drop files here" and the height of that text's ink.
struct ShownAtResolution {
  int width = 0;
  int height = 0;
  int textSize = 0;
  int ink = 0;
};

Fl_Widget* WidgetLabelled(Fl_Group* group, const std::string& label) {
  for (int i = 0; i < group->children(); i++) {
    Fl_Widget* child = group->child(i);
    if (child->label() && label == child->label()) return child;
    if (Fl_Group* inner = child->as_group())
      if (Fl_Widget* found = WidgetLabelled(inner, label)) return found;
  }
  return nullptr;
}

ShownAtResolution ShowDropDialog(const char* capture) {
  ShownAtResolution shown;
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  HWND dialog = CreateDialogParamA(nullptr, "DropDialog", nullptr, TestProc, 0);
  EXPECT_NE(dialog, nullptr);
  ShowWindow(dialog, 1);
  Capture pixels;
  EXPECT_TRUE(SaveWindowPng(dialog, CaptureFile(capture).string(), &pixels));
  shown.width = pixels.width;
  shown.height = pixels.height;
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (Fl_Widget* text = WidgetLabelled(w, "Drop files here")) shown.textSize = text->labelsize();
  // The rows of the text's rectangle that hold a dark pixel, first to last.
  RECT outer{}, text{};
  GetWindowRect(dialog, &outer);
  GetWindowRect(GetDlgItem(dialog, 340), &text);
  int left = text.left - outer.left - kFrameWidth, top = text.top - outer.top - kFrameWidth - kCaptionHeight;
  int first = -1, last = -1;
  for (int y = std::max(top, 0); y < std::min<int>(top + text.bottom - text.top, pixels.height); y++)
    for (int x = std::max(left, 0); x < std::min<int>(left + text.right - text.left, pixels.width); x++) {
      const unsigned char* p = &pixels.rgb[(static_cast<size_t>(y) * pixels.width + x) * 3];
      if (p[0] + p[1] + p[2] < 3 * 96) {
        if (first < 0) first = y;
        last = y;
      }
    }
  shown.ink = first < 0 ? 0 : last - first + 1;
  DestroyWindow(dialog);
  return shown;
}

// The root window's resources (RESOURCE_MANAGER), as a desktop sets them;
// empty deletes them.
void SetRootResources(const std::string& display, const std::string& resources) {
  Display* x = XOpenDisplay(display.c_str());
  ASSERT_NE(x, nullptr);
  if (resources.empty())
    XDeleteProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER);
  else
    XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
  XSync(x, False);
  XCloseDisplay(x);
}

// At 96 dpi the drop dialog (200 x 100 units) is 300 x 162 pixels with text
// of 9 pixels; at 192 dpi, set by the desktop's Xft.dpi or read from the
// screen's size, it is twice as large with text twice as high.
void ExpectTwiceTheSizeAt96(const ShownAtResolution& at192, const ShownAtResolution& at96) {
  EXPECT_EQ(at192.width, 2 * at96.width);
  EXPECT_EQ(at192.height, 2 * at96.height);
  EXPECT_EQ(at192.textSize, 2 * at96.textSize);
  EXPECT_NEAR(at192.ink, 2 * at96.ink, 1);
}
const ShownAtResolution kAt96{300, 162, 9, 0};  // the ink is measured

TEST(WindowDisplayAtResolution, TheDesktopsXftDpiScalesTheWindowsAndTheirText) {
  XvfbDisplay display;  // a screen of 100 dpi, which lays out as 96
  NEED_DISPLAY(display);
  SetDialogTemplateOverride({kTestTemplates, std::size(kTestTemplates)});
  ShownAtResolution at96 = ShowDropDialog("DropDialog-96dpi");
  EXPECT_EQ(at96.width, kAt96.width);
  EXPECT_EQ(at96.height, kAt96.height);
  EXPECT_EQ(at96.textSize, kAt96.textSize);
  EXPECT_GT(at96.ink, 5);
  SetRootResources(display.Name(), "Xft.antialias:\t1\nXft.dpi:\t192\n");
  ShownAtResolution at192 = ShowDropDialog("DropDialog-192dpi");
  ExpectTwiceTheSizeAt96(at192, at96);
  // A value between the steps lays out at the nearest one: 1.25 times.
  SetRootResources(display.Name(), "Xft.dpi: 118\n");
  ShownAtResolution at120 = ShowDropDialog("DropDialog-120dpi");
  EXPECT_EQ(at120.width, at96.width * 5 / 4);
  SetRootResources(display.Name(), "");
  SetDialogTemplateOverride({nullptr, 0});
  ResetWindowSystem();
}

TEST(WindowDisplayAtResolution, AScreenOf192DpiScalesTheWindowsAndTheirText) {
  XvfbDisplay display(192);
  NEED_DISPLAY(display);
  SetDialogTemplateOverride({kTestTemplates, std::size(kTestTemplates)});
  ShownAtResolution at192 = ShowDropDialog("DropDialog-192dpi-screen");
  EXPECT_EQ(at192.width, 2 * kAt96.width);
  EXPECT_EQ(at192.height, 2 * kAt96.height);
  EXPECT_EQ(at192.textSize, 2 * kAt96.textSize);
  SetDialogTemplateOverride({nullptr, 0});
  ResetWindowSystem();
}

// The small marks as the display shows them, in pixels: the gap between the
// check box's square and its focus rectangle, the length of that rectangle's
// dots, the thickness of the check mark's strokes, and the side of a menu
// item's check box.
struct SmallMarks {
  int gap = 0;
  int dot = 0;
  int stroke = 0;
  int menuBox = 0;
};

bool SameColour(const Capture& c, int x, int y, const unsigned char* colour) {
  const unsigned char* p = &c.rgb[(static_cast<size_t>(y) * c.width + x) * 3];
  return p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
}
bool Black(const Capture& c, int x, int y) {
  const unsigned char* p = &c.rgb[(static_cast<size_t>(y) * c.width + x) * 3];
  return p[0] + p[1] + p[2] < 3 * 64;
}

// The test dialog's check box, ticked and focused, and a ticked menu item.
SmallMarks MeasureSmallMarks(const std::string& display, const std::string& suffix) {
  SmallMarks marks;
  Capture shown;
  RECT tick{};
  bool saved = false;
  {
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    driver.ScriptDialog("TestDialog", [&](WindowDriver&, HWND dialog) {
      SendDlgItemMessageA(dialog, 300, BM_SETCHECK, BST_CHECKED, 0);
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 300));
      tick = UnitsRect(dialog, 10, 10, 80, 10);
      saved = SaveWindowPng(dialog, CaptureFile("TestDialog-tick-" + suffix).string(), &shown);
      EndDialog(dialog, 99);
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, "TestDialog", nullptr, TestProc, 0), 99);
  }
  EXPECT_TRUE(saved);
  if (!saved || tick.right > shown.width || tick.bottom > shown.height) return marks;
  // Along the check box's rectangle: the columns that differ from the
  // background at its left, the square's first; the focus rectangle is the
  // first black after it, its top side's first dot at its left side.
  unsigned char background[3];
  std::memcpy(background, &shown.rgb[(static_cast<size_t>(tick.top) * shown.width + tick.left) * 3], 3);
  auto marked = [&](int x) {
    for (int y = tick.top; y < tick.bottom; y++)
      if (!SameColour(shown, x, y, background)) return true;
    return false;
  };
  int x = tick.left;
  while (x < tick.right && !marked(x)) x++;
  const int squareLeft = x;
  while (x < tick.right && marked(x)) x++;
  const int squareRight = x;
  auto blackInRow = [&](int y) {
    for (int column = squareRight; column < tick.right; column++)
      if (Black(shown, column, y)) return column;
    return -1;
  };
  int dotTop = tick.top;
  while (dotTop < tick.bottom && blackInRow(dotTop) < 0) dotTop++;
  const int focusLeft = dotTop < tick.bottom ? blackInRow(dotTop) : squareRight;
  marks.gap = focusLeft - squareRight;
  int y = dotTop;
  while (y < tick.bottom && Black(shown, focusLeft, y)) y++;
  marks.dot = y - dotTop;
  // The mark's strokes: the longest run of dark pixels down a column inside
  // the square's frame (two pixels, its inner top line black).
  const int frame = 2;
  int squareTop = tick.top, squareBottom = tick.bottom;
  while (squareTop < tick.bottom && SameColour(shown, squareLeft, squareTop, background)) squareTop++;
  while (squareBottom > squareTop && SameColour(shown, squareLeft, squareBottom - 1, background))
    squareBottom--;
  for (int column = squareLeft + frame; column < squareRight - frame; column++) {
    int run = 0;
    for (int row = squareTop + frame; row < squareBottom - frame; row++) {
      run = Black(shown, column, row) ? run + 1 : 0;
      marks.stroke = std::max(marks.stroke, run);
    }
  }

  // File > Stop ticked, its pull-down captured: the check box's white inside
  // is its longest white run, the box two pixels of frame more on each side.
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  HWND dialog = CreateDialogParamA(nullptr, "TestDialog", nullptr, TestProc, 0);
  HMENU menu = LoadMenuA(nullptr, "TestMenu");
  EXPECT_TRUE(SetMenu(dialog, menu));
  CheckMenuItem(menu, 4002, MF_BYCOMMAND | MF_CHECKED);
  ShowWindow(dialog, 1);
  EXPECT_TRUE(Drawn(dialog));
  Capture pulled;
  bool captured = false;
  int status = -1;
  std::atomic<bool> done{false};
  std::thread person([&] {
    status = RunXdotool(Join(Join({"mousemove"}, Centre(dialog, 0)), {"key", "alt+f"}));
    Popup popup;
    if (status == 0) popup = WaitForPopupWindow(display);
    if (popup.id)
      captured =
          SaveDisplayWindowPng(display, popup.id, CaptureFile("TestMenu-tick-" + suffix).string(), &pulled);
    if (status == 0) status = RunXdotool({"key", "Escape"});
    done = true;
  });
  EXPECT_TRUE(RunUntil([&] { return done.load(); }));
  person.join();
  RunFor(100);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(captured);
  const unsigned char white[3] = {255, 255, 255};
  int longest = 0;
  for (int row = 0; row < pulled.height; row++) {
    int run = 0;
    for (int column = 0; column < pulled.width; column++) {
      run = SameColour(pulled, column, row, white) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  marks.menuBox = longest > 0 ? longest + 2 * frame : 0;
  DestroyWindow(dialog);
  return marks;
}

// The arrow of the list dialog's drop-down list: the longest run of black
// along a row in the list's right half (the list holds no text), between
// the rows of its frame and its focus rectangle.
int MeasureDropDownArrow(const std::string& suffix) {
  Capture shown;
  RECT list{};
  bool saved = false;
  {
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    driver.ScriptDialog("ListDialog", [&](WindowDriver&, HWND dialog) {
      list = UnitsRect(dialog, 10, 10, 100, 10);
      saved = SaveWindowPng(dialog, CaptureFile("ListDialog-arrow-" + suffix).string(), &shown);
      EndDialog(dialog, 99);
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, "ListDialog", nullptr, TestProc, 0), 99);
  }
  EXPECT_TRUE(saved);
  int longest = 0;
  const int quarter = (list.bottom - list.top) / 4;
  for (int row = list.top + quarter; saved && row < std::min<int>(shown.height, list.bottom); row++) {
    int run = 0;
    for (int column = (list.left + list.right) / 2; column < std::min<int>(list.right, shown.width);
         column++) {
      run = Black(shown, column, row) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// At 192 dpi the focus rectangle's dots, the gap between a check box and its
// text, the check mark's strokes, a menu item's check box and a drop-down
// list's arrow are twice as large as at 96, as the windows and their text are.
TEST(WindowDisplayAtResolution, TheSmallMarksFollowTheResolution) {
  XvfbDisplay display;
  NEED_DISPLAY(display);
  SetDialogTemplateOverride({kTestTemplates, std::size(kTestTemplates)});
  SetMenuResourceOverride({kTestMenus, std::size(kTestMenus), nullptr, 0});
  SmallMarks at96 = MeasureSmallMarks(display.Name(), "96dpi");
  const int arrowAt96 = MeasureDropDownArrow("96dpi");
  EXPECT_GE(arrowAt96, 7);
  EXPECT_EQ(at96.dot, 1);
  EXPECT_EQ(at96.gap, 2);
  EXPECT_GE(at96.stroke, 3);
  EXPECT_GT(at96.menuBox, 8);
  SetRootResources(display.Name(), "Xft.dpi:\t192\n");
  SmallMarks at192 = MeasureSmallMarks(display.Name(), "192dpi");
  EXPECT_NEAR(MeasureDropDownArrow("192dpi"), 2 * arrowAt96, 1);
  EXPECT_EQ(at192.dot, 2 * at96.dot);
  EXPECT_EQ(at192.gap, 2 * at96.gap);
  EXPECT_NEAR(at192.stroke, 2 * at96.stroke, 1);
  EXPECT_NEAR(at192.menuBox, 2 * at96.menuBox, 2);
  SetRootResources(display.Name(), "");
  SetDialogTemplateOverride({nullptr, 0});
  SetMenuResourceOverride({});
  ResetWindowSystem();
}

TEST(WindowBackEnd, WithoutADisplayTheWindowsAreHeadless) {
  const char* old = std::getenv("DISPLAY");
  std::string kept = old ? old : "";
  unsetenv("DISPLAY");
  ResetWindowSystem();
  EXPECT_FALSE(WindowsOnDisplay());
  // Headless, a message box takes its default button.
  EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Question", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  if (old) setenv("DISPLAY", kept.c_str(), 1);
  ResetWindowSystem();
}

TEST(WindowBackEnd, DroppedUriListsBecomePaths) {
  const struct {
    const char* list;
    std::vector<std::string> paths;
  } cases[] = {
      {"file:///home/a/Report.docx\r\nfile:///home/a/My%20Letter.docx\r\n",
       {"/home/a/Report.docx", "/home/a/My Letter.docx"}},
      {"# a comment\nfile://host/tmp/x.docx\n", {"/tmp/x.docx"}},
      {"http://example.org/a.docx\nfile:///bad%2\nfile:///nul%00x\nfile:///ok", {"/ok"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(window_fltk::PathsOfUriList(c.list), c.paths) << c.list;
  EXPECT_TRUE(window_fltk::PathsOfUriList(nullptr).empty());
}

// A plain text names files by their paths: those of existing files and
// folders are taken, in their order, a path of nothing or a relative one not.
TEST(WindowBackEnd, DroppedTextsGiveTheirPathsOfExistingFiles) {
  fs::path folder = fs::temp_directory_path() / ("texts-" + std::to_string(getpid()));
  fs::create_directories(folder / "sub folder");
  std::ofstream(folder / "My Letter.docx") << "x";
  std::string letter = (folder / "My Letter.docx").string(), sub = (folder / "sub folder").string(),
              gone = (folder / "gone.docx").string();
  const struct {
    std::string text;
    std::vector<std::string> paths;
  } cases[] = {
      {letter, {letter}},
      {letter + "\r\n" + sub + "\n", {letter, sub}},
      {gone + "\n" + letter, {letter}},
      {"My Letter.docx\n~/x.docx", {}},
      {"file://" + sub + "\n" + letter, {sub, letter}},
  };
  for (const auto& c : cases) EXPECT_EQ(window_fltk::PathsOfUriList(c.text.c_str()), c.paths) << c.text;
  fs::remove_all(folder);
}

// The encoder's file read back with zlib: chunks, CRCs and rows.
TEST(PngWriter, WritesRowsThatInflateBack) {
  std::vector<unsigned char> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  fs::path file = fs::temp_directory_path() / ("png-" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(WritePng(file.string(), 3, 2, rgb));
  EXPECT_FALSE(WritePng(file.string(), 4, 2, rgb));  // too few bytes for the size
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(file);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  auto Big32 = [&](size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
  };
  std::vector<std::string> types;
  std::vector<unsigned char> idat;
  for (size_t at = 8; at + 12 <= bytes.size();) {
    uint32_t length = Big32(at);
    ASSERT_LE(at + 12 + length, bytes.size());
    std::string type(bytes.begin() + static_cast<long>(at + 4), bytes.begin() + static_cast<long>(at + 8));
    types.push_back(type);
    uLong crc = crc32(0L, bytes.data() + at + 4, length + 4);
    EXPECT_EQ(Big32(at + 8 + length), static_cast<uint32_t>(crc)) << type;
    if (type == "IHDR") {
      EXPECT_EQ(Big32(at + 8), 3u);
      EXPECT_EQ(Big32(at + 12), 2u);
    }
    if (type == "IDAT")
      idat.assign(bytes.begin() + static_cast<long>(at + 8),
                  bytes.begin() + static_cast<long>(at + 8 + length));
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  std::vector<unsigned char> raw(2 * (1 + 9));
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
  ASSERT_EQ(rawSize, raw.size());
  EXPECT_EQ(raw[0], 0);
  EXPECT_EQ(std::vector<unsigned char>(raw.begin() + 1, raw.begin() + 10),
            std::vector<unsigned char>(rgb.begin(), rgb.begin() + 9));
  EXPECT_EQ(raw[10], 0);
  EXPECT_EQ(std::vector<unsigned char>(raw.begin() + 11, raw.end()),
            std::vector<unsigned char>(rgb.begin() + 9, rgb.end()));
}

}  // namespace
