// The window system on a display: the FLTK back end under an Xvfb of the
// test's own, driven by xdotool; the captures of every template as PNGs.
#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "platform/window_fltk.h"
#include "tests/support/Png.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/Xvfb.h"

// After the rest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;

// The folder of the test program, where the captures go.
fs::path BuildFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

#define NEED_DISPLAY(display)                                                          \
  do {                                                                                 \
    if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb or xdotool is not installed"; \
    ASSERT_TRUE((display).Ready()) << (display).Error();                               \
  } while (0)

// Runs the loop until done says so or ms pass; false on the time-out.
bool g_timedOut = false;
void OnTimeOut(HWND, UINT, UINT_PTR, DWORD) { g_timedOut = true; }
// A modal dialog that waited too long ends with -2.
HWND g_modal = nullptr;
void EndOnTimeOut(HWND, UINT, UINT_PTR, DWORD) {
  g_timedOut = true;
  EndDialog(g_modal, -2);
}

bool RunUntil(const std::function<bool()>& done, UINT ms = 15000) {
  g_timedOut = false;
  UINT_PTR timer = SetTimer(nullptr, 0, ms, OnTimeOut);
  while (!done() && !g_timedOut) {
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0)) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  KillTimer(nullptr, timer);
  return done();
}

// A control's centre on the screen, as xdotool's arguments.
std::vector<std::string> Centre(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(id ? GetDlgItem(dialog, id) : dialog, &r);
  return {std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2)};
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The test dialog: a check box (first tab stop), OK (default), Cancel and Press.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DialogItemTemplate kTestItems[] = {
    {300, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 10, 80, 10, "Tick"},
    {IDOK, WC_BUTTONA, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 40, 50, 14, "OK"},
    {IDCANCEL, WC_BUTTONA, kButton, 70, 40, 50, 14, "Cancel"},
    {301, WC_BUTTONA, kButton, 130, 40, 50, 14, "Press"},
};
const DialogTemplate kTestTemplates[] = {
    {"TestDialog", "Test dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 40, 40, 200, 70,
     "MS Sans Serif", 8, kTestItems, std::size(kTestItems)},
};
const MenuTemplateItem kTestMenuItems[] = {
    {0, MF_POPUP, 0, "&File"},
    {1, MF_STRING, 4001, "&Go"},
    {1, MF_SEPARATOR, 0, nullptr},
    {1, MF_STRING, 4002, "&Stop"},
};
const MenuTemplate kTestMenus[] = {{"TestMenu", kTestMenuItems, std::size(kTestMenuItems)}};

// What the test dialog's procedure saw.
struct Seen {
  std::vector<int> commands;
  int closes = 0;
  int initMenus = 0;
  bool visibleAtCommand = false;
  bool endOnCommand = true;
};
Seen g_seen;

INT_PTR TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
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

// Waits, at most ten seconds, until an override-redirect window (a pull-down
// menu) is shown on the display.
bool WaitForPopup(const std::string& name) {
  Display* x = XOpenDisplay(name.c_str());
  if (!x) return false;
  bool found = false;
  for (int tries = 0; tries < 2000 && !found; tries++) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; i++) {
        XWindowAttributes a;
        found = XGetWindowAttributes(x, children[i], &a) && a.override_redirect && a.map_state == IsViewable;
      }
      if (children) XFree(children);
    }
    if (!found) usleep(5000);
  }
  XCloseDisplay(x);
  return found;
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
    Capture shown;
    EXPECT_TRUE(CaptureWindowPixels(dialog, &shown.width, &shown.height, &shown.rgb));
    return dialog;
  }
  XvfbDisplay display_;
};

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
      const char* tabs[] = {"Format", "Folder", "Open", "Log", "Done"};
      for (int i = 0; i < 5; i++) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(tabs[i]);
        SendMessageA(control, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      }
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
      Capture shown;
      ASSERT_TRUE(CaptureWindowPixels(dialog, &shown.width, &shown.height, &shown.rgb));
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

TEST_F(WindowDisplay, AMenuItemIsTheWindowsCommand) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  g_seen.endOnCommand = false;
  HWND dialog = CreateDialogParamA(nullptr, "TestDialog", nullptr, TestProc, 0);
  ASSERT_TRUE(SetMenu(dialog, LoadMenuA(nullptr, "TestMenu")));
  ShowWindow(dialog, 1);
  Capture shown;
  ASSERT_TRUE(CaptureWindowPixels(dialog, &shown.width, &shown.height, &shown.rgb));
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

// Ticks of a timer while the picker is open, and whether its owner was disabled.
int g_ticks = 0;
HWND g_owner = nullptr;
bool g_ownerDisabled = false;
constexpr int kTicksToGiveUp = 750;  // 15 seconds: then a quit ends the picker's loop
void Tick(HWND, UINT, UINT_PTR, DWORD) {
  g_ticks++;
  if (!IsWindowEnabled(g_owner)) g_ownerDisabled = true;
  if (g_ticks == kTicksToGiveUp) PostQuitMessage(0);
}

TEST_F(WindowDisplay, ThePickerIsAChooserInsideOurLoop) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  ClearPickerScript();
  // It starts at the Desktop folder; the person types the name of one in it.
  char desktop[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop), S_OK);
  std::string name = "picked-" + std::to_string(getpid());
  fs::path folder = fs::path(desktop) / name;
  fs::create_directories(folder);
  HWND owner = ShowTestDialog();
  g_ticks = 0;
  g_owner = owner;
  g_ownerDisabled = false;
  UINT_PTR timer = SetTimer(nullptr, 0, 20, Tick);
  // The person finds the chooser by its title, types the name after the
  // folder's path and presses Enter twice: into the folder, then to take it.
  int status = -1;
  std::thread person([&] {
    status = RunXdotool({"search", "--sync", "--onlyvisible", "--name", "^Pick a folder$", "windowfocus",
                         "--sync", "%1", "key", "End", "type", "--delay", "5", "/" + name});
    if (status == 0) status = RunXdotool({"key", "Return"});
    if (status == 0) status = RunXdotool({"key", "Return"});
  });
  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.lpszTitle = "Pick a folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  person.join();
  KillTimer(nullptr, timer);
  ClearQuitMessage();
  EXPECT_LT(g_ticks, kTicksToGiveUp);
  EXPECT_EQ(status, 0);
  ASSERT_NE(item, nullptr);
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDListA(item, path));
  EXPECT_EQ(fs::path(path).lexically_normal(), folder.lexically_normal());
  IMalloc* allocator = nullptr;
  ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
  allocator->Free(item);
  allocator->Release();
  // Our timers ran while it was open; the owner was disabled, and is again enabled.
  EXPECT_GT(g_ticks, 0);
  EXPECT_TRUE(g_ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(LastPickerRequest().title, "Pick a folder");
  fs::remove_all(folder);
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
