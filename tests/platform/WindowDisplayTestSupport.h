// What the display tests of the window system share: their Xvfb, the test
// templates and their dialog procedure, a loop that runs until a condition
// holds, and runs with and without a window manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Png.h"
#include "tests/support/Xvfb.h"

// The folder of the test program, where the captures go.
inline std::filesystem::path BuildFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}
inline std::filesystem::path CaptureFile(const std::string& name) {
  std::filesystem::create_directories(BuildFolder() / "window-captures");
  return BuildFolder() / "window-captures" / (name + ".png");
}

#define NEED_DISPLAY(display)                                                          \
  do {                                                                                 \
    if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb or xdotool is not installed"; \
    ASSERT_TRUE((display).Ready()) << (display).Error();                               \
  } while (0)

// A modal dialog that waited too long ends with -2.
inline HWND g_modal = nullptr;
inline void EndOnTimeOut(HWND, UINT, UINT_PTR, DWORD) {
  g_timedOut = true;
  EndDialog(g_modal, -2);
}

// Runs the loop for ms.
inline void RunFor(UINT ms) {
  RunUntil([] { return false; }, ms);
}

// Runs body without a window manager, then under openbox where it is installed.
inline void WithAndWithoutWindowManager(const std::function<void(bool managed)>& body) {
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "managed" : "unmanaged");
    std::optional<WindowManager> manager;
    if (managed) {
      if (!WindowManager::Installed()) continue;
      manager.emplace();
      ASSERT_TRUE(manager->Running()) << "openbox did not come up";
    }
    body(managed);
  }
}

// A control's centre on the screen, as xdotool's arguments.
inline std::vector<std::string> Centre(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(id ? GetDlgItem(dialog, id) : dialog, &r);
  return {std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2)};
}

inline std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A window's id on the display as xprop prints it.
inline std::string HexId(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}
inline bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Waits until the window is mapped and drawn; its pixels in shown.
inline bool Drawn(HWND window, Capture* shown = nullptr) {
  Capture capture;
  if (!shown) shown = &capture;
  return CaptureWindowPixels(window, &shown->width, &shown->height, &shown->rgb);
}

// The test dialog: a check box (first tab stop), OK (default), Cancel and Press.
inline constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
inline const DialogItemTemplate kTestItems[] = {
    {300, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 10, 80, 10, "Tick"},
    {IDOK, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 40, 50, 14, "OK"},
    {IDCANCEL, WC_BUTTONA, kButton, 70, 40, 50, 14, "Cancel"},
    {301, WC_BUTTONA, kButton, 130, 40, 50, 14, "Press"},
};
// A drop-down list (the first tab stop) and OK.
inline const DialogItemTemplate kListItems[] = {
    {310, WC_COMBOBOXA, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 10, 10, 100, 60, ""},
    {IDOK, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 40, 50, 14, "OK"},
};
// Controls of no height, of no width and of neither.
inline const DialogItemTemplate kZeroItems[] = {
    {320, WC_STATICA, WS_VISIBLE | SS_LEFT, 10, 10, 150, 0, "No height"},
    {321, WC_STATICA, WS_VISIBLE | SS_LEFT, 10, 30, 0, 10, "No width"},
    {322, WC_BUTTONA, WS_VISIBLE | BS_PUSHBUTTON, 10, 50, 0, 0, "Nothing"},
};
// A tab strip (the first tab stop) and OK.
inline const DialogItemTemplate kTabItems[] = {
    {330, WC_TABCONTROLA, WS_VISIBLE | WS_TABSTOP, 5, 5, 190, 45, ""},
    {IDOK, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 54, 50, 14, "OK"},
};
// A window that takes dropped files: a text, a button, a check box, a picture
// and a list over its background.
inline const DialogItemTemplate kDropItems[] = {
    {340, WC_STATICA, WS_VISIBLE | SS_LEFT, 10, 10, 150, 20, "Drop files here"},
    {IDOK, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 40, 50, 14, "OK"},
    {341, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 70, 42, 60, 10, "Tick"},
    {342, WC_STATICA, WS_VISIBLE | SS_ICON, 160, 8, 21, 20, "#32514"},
    {343, WC_LISTVIEWA, WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER, 10, 60, 120,
     30, ""},
};
inline const DialogTemplate kTestTemplates[] = {
    {"DropDialog", "Drop dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, WS_EX_ACCEPTFILES, 40, 40,
     200, 100, "MS Sans Serif", 8, kDropItems, std::size(kDropItems)},
    {"TabDialog", "Tab dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 40, 40, 200, 70,
     "MS Sans Serif", 8, kTabItems, std::size(kTabItems)},
    {"MinimizeDialog", "Minimize dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT, 0,
     40, 40, 200, 70, "MS Sans Serif", 8, kTestItems, std::size(kTestItems)},
    {"TestDialog", "Test dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 40, 40, 200, 70,
     "MS Sans Serif", 8, kTestItems, std::size(kTestItems)},
    {"ListDialog", "List dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 40, 40, 140, 60,
     "MS Sans Serif", 8, kListItems, std::size(kListItems)},
    {"ZeroDialog", "Zero dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 40, 40, 200, 70,
     "MS Sans Serif", 8, kZeroItems, std::size(kZeroItems)},
};
inline const MenuTemplateItem kTestMenuItems[] = {
    {0, MF_POPUP, 0, "&File"},     {1, MF_STRING, 4001, "&Go\tCtrl+G"}, {1, MF_SEPARATOR, 0, nullptr},
    {1, MF_STRING, 4002, "&Stop"}, {0, MF_POPUP, 0, "&Help"},           {1, MF_STRING, 4003, "&About"},
};
inline const MenuTemplate kTestMenus[] = {{"TestMenu", kTestMenuItems, std::size(kTestMenuItems)}};

// What the test dialog's procedure saw.
struct Seen {
  std::vector<int> commands;
  int closes = 0;
  int initMenus = 0;
  bool visibleAtCommand = false;
  bool endOnCommand = true;
};
inline Seen g_seen;

inline INT_PTR TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      g_seen.commands.push_back(LOWORD(wParam));
      g_seen.visibleAtCommand = DisplayWindowId(dialog) != 0 && IsWindowVisible(dialog);
      if (g_seen.endOnCommand && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
        EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      g_seen.closes++;
      return FALSE;  // the dialog manager turns it into IDCANCEL
    case WM_INITMENU:
      g_seen.initMenus++;
      return TRUE;
    default:
      return FALSE;
  }
}

class WindowDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    SetDialogTemplateOverride({kTestTemplates, std::size(kTestTemplates)});
    SetMenuResourceOverride({kTestMenus, std::size(kTestMenus), nullptr, 0});
  }
  void TearDown() override {
    SetDialogTemplateOverride({nullptr, 0});
    SetMenuResourceOverride({});
  }
  // A modeless test dialog, shown and mapped.
  HWND ShowTestDialog() {
    HWND dialog = CreateDialogParamA(nullptr, "TestDialog", nullptr, TestProc, 0);
    EXPECT_NE(dialog, nullptr);
    ShowWindow(dialog, 1);
    EXPECT_TRUE(Drawn(dialog));
    return dialog;
  }
  XvfbDisplay display_;
};
