// The folder picker on a display: the FLTK file chooser inside our loop
// under an Xvfb of the test's own, driven by xdotool and read from its
// widgets and with xprop; what each mode offers and takes, where the chooser
// stands and its keys, with captures as PNGs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/WindowDisplayTestSupport.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/Xvfb.h"

// After the rest: Xlib (also through FLTK's x.H) defines None, Bool and
// Status as macros.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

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

// What came of a pick: the person's xdotool status, and the path taken.
struct Picked {
  int status = 0;
  bool taken = false;
  std::string path;
};

// Opens the chooser of this title over owner while the person acts from
// another thread and look, when given, looks at it from our loop every 20 ms.
// A quit ends the chooser's loop once it has waited too long.
Picked Pick(HWND owner, const std::string& title, UINT flags, const std::function<int()>& person,
            TIMERPROC look = nullptr) {
  Picked picked;
  g_ticks = 0;
  g_owner = owner;
  g_ownerDisabled = false;
  UINT_PTR looking = look ? SetTimer(nullptr, 0, 20, look) : 0;
  UINT_PTR giveUp = SetTimer(nullptr, 0, 20, Tick);
  std::thread acting;
  if (person) acting = std::thread([&] { picked.status = person(); });
  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  info.ulFlags = flags;
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  if (acting.joinable()) acting.join();
  if (looking) KillTimer(nullptr, looking);
  KillTimer(nullptr, giveUp);
  ClearQuitMessage();
  EXPECT_LT(g_ticks, kTicksToGiveUp);
  if (item) {
    char path[MAX_PATH] = "";
    EXPECT_TRUE(SHGetPathFromIDListA(item, path));
    picked.taken = true;
    picked.path = path;
    IMalloc* allocator = nullptr;
    EXPECT_EQ(SHGetMalloc(&allocator), S_OK);
    if (allocator) {
      allocator->Free(item);
      allocator->Release();
    }
  }
  return picked;
}

// xdotool's arguments that wait for the window of this title and give it the keyboard.
std::vector<std::string> FocusTitled(const std::string& title) {
  return {"search", "--sync", "--onlyvisible", "--name", "^" + title + "$", "windowfocus", "--sync", "%1"};
}

// Once looked (ten seconds at the most), the keys one by one while status is 0.
int PressOnceLooked(const std::atomic<bool>& looked, const std::vector<std::string>& keys, int status) {
  for (int i = 0; i < 1000 && !looked; i++) usleep(10000);
  for (const std::string& key : keys)
    if (status == 0) status = RunXdotool({"key", key});
  return status;
}

// The test dialog at (x, y), mapped and drawn: the chooser's owner.
HWND ShowOwnerAt(int x, int y) {
  HWND owner = CreateDialogParamA(nullptr, "TestDialog", nullptr, TestProc, 0);
  SetWindowPos(owner, nullptr, x, y, 0, 0, SWP_NOSIZE);
  ShowWindow(owner, 1);
  EXPECT_TRUE(Drawn(owner));
  return owner;
}

// Once the chooser has closed, the control that opened it has the focus
// again and its window the keyboard, with and without a window manager; the
// screen shows the window as it was, the focus marked on that control alone.
// (SaveWindowPng draws the window afresh: the screen is read on a connection
// of its own, as the program last drew it.)
TEST_F(WindowDisplay, AfterTheChooserTheControlThatOpenedItHasTheFocus) {
  NEED_DISPLAY(display_);
  std::string name = display_.Name();
  WithAndWithoutWindowManager([&](bool managed) {
    std::string suffix = managed ? "-managed" : "";
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    ClearPickerScript();
    HWND owner = ShowTestDialog();
    HWND press = GetDlgItem(owner, 301);
    SetFocus(press);
    unsigned long ownerId = DisplayWindowId(owner);
    Capture before;
    ASSERT_TRUE(SaveWindowPng(owner, CaptureFile("Owner-before-the-chooser" + suffix).string()));
    ASSERT_TRUE(SaveDisplayWindowPng(name, ownerId, CaptureFile("Owner-before-the-chooser" + suffix).string(),
                                     &before));
    // A mark left behind depends on when the window manager gives the
    // keyboard back: a few rounds.
    for (int round = 0; round < 3 && !HasFailure(); round++) {
      SCOPED_TRACE(testing::Message() << "round " << round);
      std::string title = "Pick and come back";
      Picked picked = Pick(owner, title, BIF_BROWSEINCLUDEFILES | BIF_EDITBOX, [&] {
        int status = RunXdotool(FocusTitled(title));
        return status == 0 ? RunXdotool({"key", "Escape"}) : status;
      });
      EXPECT_EQ(picked.status, 0);
      EXPECT_FALSE(picked.taken);
      EXPECT_EQ(GetFocus(), press);
      EXPECT_TRUE(RunUntil([&] { return KeyboardFocus(name) == ownerId; }, 5000));
      RunFor(300);
      Capture after;
      ASSERT_TRUE(SaveDisplayWindowPng(name, ownerId,
                                       CaptureFile("Owner-after-the-chooser" + suffix).string(), &after));
      EXPECT_TRUE(after.rgb == before.rgb) << "the owner looks otherwise after the chooser";
    }
    DestroyWindow(owner);
  });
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
  // The person finds the chooser by its title, types the name after the
  // folder's path and presses Enter, which takes the folder.
  Picked picked = Pick(owner, "Pick a folder", BIF_RETURNONLYFSDIRS, [&] {
    int status =
        RunXdotool(Join(FocusTitled("Pick a folder"), {"key", "End", "type", "--delay", "5", "/" + name}));
    return status == 0 ? RunXdotool({"key", "Return"}) : status;
  });
  EXPECT_EQ(picked.status, 0);
  ASSERT_TRUE(picked.taken);
  EXPECT_EQ(fs::path(picked.path).lexically_normal(), folder.lexically_normal());
  // Our timers ran while it was open; the owner was disabled, and is again enabled.
  EXPECT_GT(g_ticks, 0);
  EXPECT_TRUE(g_ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(LastPickerRequest().title, "Pick a folder");
  fs::remove_all(folder);
}

// --- What the file chooser offers and takes, by the picker's mode.

// The chooser as the person sees it, looked at from the loop once the typed
// name is in its field.
struct ChooserLook {
  std::string typed;  // the name of what the person types the path of
  std::string file;   // a file's name in the folder, listed or not
  std::string title;
  std::atomic<bool> looked{false};
  bool okActive = false;
  bool fileListed = false;
  unsigned long id = 0;
  std::string transient;
  std::string state;
  std::string capture;  // the capture's file name
  std::string display;
};
ChooserLook* g_look = nullptr;

// The FLTK window of this title, and its widgets of a kind.
Fl_Window* FltkWindowTitled(const std::string& title) {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->label() && title == w->label()) return w;
  return nullptr;
}
template <typename T>
T* FindWidget(Fl_Group* group) {
  for (int i = 0; i < group->children(); i++) {
    if (T* found = dynamic_cast<T*>(group->child(i))) return found;
    if (Fl_Group* inner = group->child(i)->as_group())
      if (T* found = FindWidget<T>(inner)) return found;
  }
  return nullptr;
}

// The widget whose label is this text, if any.
Fl_Widget* WidgetLabelled(Fl_Group* group, const std::string& text) {
  for (int i = 0; i < group->children(); i++) {
    Fl_Widget* child = group->child(i);
    if (child->label() && text == child->label()) return child;
    if (Fl_Group* inner = child->as_group())
      if (Fl_Widget* found = WidgetLabelled(inner, text)) return found;
  }
  return nullptr;
}

void LookAtChooser(HWND, UINT, UINT_PTR, DWORD) {
  ChooserLook& look = *g_look;
  if (look.looked) return;
  Fl_Window* window = FltkWindowTitled(look.title);
  if (!window || !window->shown()) return;
  auto* name = FindWidget<Fl_File_Input>(window);
  auto* list = FindWidget<Fl_File_Browser>(window);
  auto* ok = FindWidget<Fl_Return_Button>(window);
  if (!name || !list || !ok || !name->value() || !std::strstr(name->value(), look.typed.c_str())) return;
  look.okActive = ok->active();
  for (int row = 1; row <= list->size(); row++)
    if (list->text(row) && look.file == list->text(row)) look.fileListed = true;
  look.id = fl_xid(window);
  look.transient = WindowProperty(look.id, "WM_TRANSIENT_FOR");
  look.state = WindowProperty(look.id, "_NET_WM_STATE");
  SaveDisplayWindowPng(look.display, look.id, CaptureFile(look.capture).string());
  look.looked = true;
}

TEST_F(WindowDisplay, ThePickersModeSaysWhatItOffersAndTakes) {
  NEED_DISPLAY(display_);
  char desktop[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop), S_OK);
  std::string tag = std::to_string(getpid());
  fs::path folder = fs::path(desktop) / ("folder-" + tag);
  fs::path file = fs::path(desktop) / ("file-" + tag + ".docx");
  fs::create_directories(folder);
  std::ofstream(file) << "x";
  const struct {
    const char* what;
    UINT flags;
    fs::path typed;
    std::vector<std::string> keys;  // after the name
    bool okActive;
    bool fileListed;
    fs::path answer;  // empty: cancelled
    const char* capture;
  } cases[] = {
      // OK would take the folder; Return enters it.
      {"with files a typed folder is entered by Return",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       folder,
       {"Return", "Escape"},
       true,
       true,
       fs::path(),
       "Chooser-files-and-folders"},
      {"with files a typed file is taken",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       file,
       {"Return"},
       true,
       true,
       file,
       "Chooser-files-and-folders-file"},
      {"folders only: files are not listed, nor taken when typed",
       BIF_RETURNONLYFSDIRS | BIF_EDITBOX,
       file,
       {"Return", "Escape"},
       false,
       false,
       fs::path(),
       "Chooser-folders-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    ClearPickerScript();
    HWND owner = ShowTestDialog();
    ChooserLook look;
    look.typed = c.typed.filename().string();
    look.file = file.filename().string();
    look.title = std::string("Pick for ") + c.capture;
    look.capture = c.capture;
    look.display = display_.Name();
    g_look = &look;
    Picked picked = Pick(
        owner, look.title, c.flags,
        [&] {
          int status = RunXdotool(Join(FocusTitled(look.title), {"key", "End", "shift+Home", "type",
                                                                 "--delay", "5", c.typed.string()}));
          return PressOnceLooked(look.looked, c.keys, status);
        },
        LookAtChooser);
    EXPECT_EQ(picked.status, 0);
    ASSERT_TRUE(look.looked);
    EXPECT_EQ(look.okActive, c.okActive);
    EXPECT_EQ(look.fileListed, c.fileListed);
    // The chooser is the owner's modal dialog.
    EXPECT_TRUE(Holds(look.transient, "window id # " + HexId(DisplayWindowId(owner)))) << look.transient;
    EXPECT_TRUE(Holds(look.state, "_NET_WM_STATE_MODAL")) << look.state;
    EXPECT_TRUE(Holds(look.state, "_NET_WM_STATE_SKIP_TASKBAR")) << look.state;
    EXPECT_EQ(fs::path(picked.path), c.answer);
    g_look = nullptr;
  }
  fs::remove_all(folder);
  fs::remove(file);
}

// The chooser as the loop sees it once the person has typed: its name
// field, its focus, its list's row and where it stands.
struct ChooserState {
  std::string title;
  std::function<bool(Fl_Window*)> ready;  // when to look
  std::atomic<bool> looked{false};
  std::string name;
  bool listFocused = false;
  std::string row;  // the selected row's text
  int x = 0, y = 0, w = 0, h = 0;
  std::string capture;
  std::string display;
};
ChooserState* g_state = nullptr;

void LookAtChooserState(HWND, UINT, UINT_PTR, DWORD) {
  ChooserState& state = *g_state;
  if (state.looked) return;
  Fl_Window* window = FltkWindowTitled(state.title);
  if (!window || !window->shown() || !state.ready(window)) return;
  auto* name = FindWidget<Fl_File_Input>(window);
  auto* list = FindWidget<Fl_File_Browser>(window);
  state.name = name && name->value() ? name->value() : "";
  state.listFocused = list && Fl::focus() == list;
  if (list && list->value() > 0 && list->text(list->value())) state.row = list->text(list->value());
  state.x = window->x(), state.y = window->y(), state.w = window->w(), state.h = window->h();
  if (!state.capture.empty())
    SaveDisplayWindowPng(state.display, fl_xid(window), CaptureFile(state.capture).string());
  state.looked = true;
}

// When to look: once the name field holds typed, and has the focus if focused.
std::function<bool(Fl_Window*)> NameHolds(const std::string& typed, bool focused) {
  return [typed, focused](Fl_Window* w) {
    auto* name = FindWidget<Fl_File_Input>(w);
    return name && (!focused || Fl::focus() == name) && name->value() && typed == name->value();
  };
}

// The chooser over a window in the screen's corner keeps its whole frame,
// title bar included, on the screen: the window manager's frame, or with
// none the frame that the window layer gives every window.
struct FramedChooser {
  std::string title;
  std::string display;
  bool managed = false;
  bool looked = false;
  RECT frame{};
  RECT screen{};
};
FramedChooser* g_framed = nullptr;
void LookAtChooserFrame(HWND, UINT, UINT_PTR, DWORD) {
  FramedChooser& state = *g_framed;
  Fl_Window* window = state.looked ? nullptr : FltkWindowTitled(state.title);
  if (!window || !window->shown()) return;
  unsigned long id = fl_xid(window), frame = FrameOf(state.display, id);
  if (state.managed == (frame == id)) return;
  Display* x = XOpenDisplay(state.display.c_str());
  if (!x) return;
  XWindowAttributes a;
  if (XGetWindowAttributes(x, frame, &a) && a.map_state == IsViewable) {
    state.frame = RECT{a.x, a.y, a.x + a.width + 2 * a.border_width, a.y + a.height + 2 * a.border_width};
    if (!state.managed)
      state.frame = RECT{a.x - kFrameWidth, a.y - kFrameWidth - kCaptionHeight, a.x + a.width + kFrameWidth,
                         a.y + a.height + kFrameWidth};
    state.screen = RECT{0, 0, DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x))};
    state.looked = true;
    window->hide();  // the person's cancel
  }
  XCloseDisplay(x);
}

// Opens the chooser over a window in the screen's corner and looks at its frame.
void ExpectChooserInTheCornerOnScreen(const std::string& display, bool managed) {
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  ClearPickerScript();
  HWND owner = ShowOwnerAt(0, 0);
  FramedChooser state;
  state.title = "Chooser in the corner";
  state.display = display;
  state.managed = managed;
  g_framed = &state;
  EXPECT_FALSE(
      Pick(owner, state.title, BIF_BROWSEINCLUDEFILES | BIF_EDITBOX, nullptr, LookAtChooserFrame).taken);
  g_framed = nullptr;
  DestroyWindow(owner);
  RunFor(100);
  ASSERT_TRUE(state.looked);
  EXPECT_GE(state.frame.left, state.screen.left);
  EXPECT_GE(state.frame.top, state.screen.top);
  EXPECT_LE(state.frame.right, state.screen.right);
  EXPECT_LE(state.frame.bottom, state.screen.bottom);
}

TEST_F(WindowDisplay, TheChooserOverAWindowInTheCornerIsWhollyOnScreen) {
  NEED_DISPLAY(display_);
  WithAndWithoutWindowManager(
      [&](bool managed) { ExpectChooserInTheCornerOnScreen(display_.Name(), managed); });
}

// At twice the usual resolution the window manager's title bar is taller
// than the window layer's own: the chooser keeps it on the screen.
TEST(WindowDisplayAtHighResolution, TheChooserInTheCornerKeepsItsTitleBarOnScreen) {
  XvfbDisplay display(192);
  NEED_DISPLAY(display);
  if (!WindowManager::Installed()) GTEST_SKIP() << "openbox is not installed";
  SetDialogTemplateOverride({kTestTemplates, std::size(kTestTemplates)});
  SetMenuResourceOverride({kTestMenus, std::size(kTestMenus), nullptr, 0});
  {
    WindowManager manager;
    ASSERT_TRUE(manager.Running()) << "openbox did not come up";
    ExpectChooserInTheCornerOnScreen(display.Name(), true);
  }
  SetDialogTemplateOverride({nullptr, 0});
  SetMenuResourceOverride({});
}

// The desktop's Xft.dpi on the root window, as a desktop sets it; empty
// deletes the root's resources.
void SetDesktopResolution(const std::string& display, const std::string& dpi) {
  Display* x = XOpenDisplay(display.c_str());
  ASSERT_NE(x, nullptr);
  const std::string resources = "Xft.dpi:\t" + dpi + "\n";
  if (dpi.empty())
    XDeleteProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER);
  else
    XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
  XSync(x, False);
  XCloseDisplay(x);
}

// The sides of the images on the chooser's buttons (its new-folder button's
// icon), read once it shows; then the person's cancel.
std::vector<std::pair<int, int>> g_imageSides;
bool g_imagesLooked = false;
void LookAtChooserImages(HWND, UINT, UINT_PTR, DWORD) {
  Fl_Window* window = g_imagesLooked ? nullptr : FltkWindowTitled("Chooser images");
  if (!window || !window->shown()) return;
  auto collect = [](auto& self, Fl_Group* group) -> void {
    for (int i = 0; i < group->children(); i++) {
      Fl_Widget* child = group->child(i);
      if (child->image()) g_imageSides.emplace_back(child->image()->w(), child->image()->h());
      if (Fl_Group* inner = child->as_group()) self(self, inner);
    }
  };
  collect(collect, window);
  g_imagesLooked = true;
  window->hide();
}

std::vector<std::pair<int, int>> ChooserImageSides() {
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  ClearPickerScript();
  HWND owner = ShowOwnerAt(40, 40);
  g_imageSides.clear();
  g_imagesLooked = false;
  EXPECT_FALSE(
      Pick(owner, "Chooser images", BIF_BROWSEINCLUDEFILES | BIF_EDITBOX, nullptr, LookAtChooserImages)
          .taken);
  DestroyWindow(owner);
  RunFor(100);
  EXPECT_TRUE(g_imagesLooked);
  return g_imageSides;
}

// The chooser's small button icon is as large, at 192 dpi, as the rest of
// the chooser: twice its size at 96, whichever chooser came before.
TEST_F(WindowDisplay, TheChoosersButtonIconFollowsTheResolution) {
  NEED_DISPLAY(display_);
  std::vector<std::pair<int, int>> at96 = ChooserImageSides();
  ASSERT_FALSE(at96.empty());
  SetDesktopResolution(display_.Name(), "192");
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    std::vector<std::pair<int, int>> at192 = ChooserImageSides();
    ASSERT_EQ(at192.size(), at96.size());
    for (size_t i = 0; i < at96.size(); i++) {
      EXPECT_EQ(at192[i].first, 2 * at96[i].first);
      EXPECT_EQ(at192[i].second, 2 * at96[i].second);
    }
  }
  SetDesktopResolution(display_.Name(), "");
}

// The chooser's small marks as the screen shows them, and a click on Show
// hidden: the black pixels of a check mark (the ticked Preview box's square
// beside the unticked Show hidden one's), the widest row of the Show: list's
// arrow, and whether the hidden file is listed before and after the click.
struct ChooserMarks {
  std::string title, display, hidden, capture;
  int looks = 0;
  std::atomic<bool> measured{false};
  bool previewTicked = false;
  int markPixels = 0, arrow = 0;
  int previewWidth = 0;  // of what the preview shows of the folder
  unsigned long id = 0;
  int clickX = 0, clickY = 0;
  bool listedBefore = false, listedAfter = false;
};
ChooserMarks* g_marks = nullptr;

// The first shown widget of a kind, or labelled so: a widget of FLTK's that
// the program stands for is hidden.
template <typename T>
T* ShownWidget(Fl_Group* group, const char* label = nullptr) {
  for (int i = 0; i < group->children(); i++) {
    Fl_Widget* child = group->child(i);
    auto* found = dynamic_cast<T*>(child);
    if (found && child->visible() && (!label || (child->label() && std::strcmp(label, child->label()) == 0)))
      return found;
    if (Fl_Group* inner = child->as_group())
      if (T* deeper = ShownWidget<T>(inner, label)) return deeper;
  }
  return nullptr;
}

bool Listed(Fl_File_Browser* list, const std::string& name) {
  for (int row = 1; row <= list->size(); row++)
    if (list->text(row) && name == list->text(row)) return true;
  return false;
}

bool Dark(const Capture& c, int x, int y) {
  const unsigned char* p = &c.rgb[(static_cast<size_t>(y) * c.width + x) * 3];
  return p[0] + p[1] + p[2] < 3 * 64;
}

// The dark pixels of the part x, y, w, h of the capture (clipped to it).
int DarkPixels(const Capture& c, int x, int y, int w, int h) {
  int dark = 0;
  for (int row = std::max(y, 0); row < std::min(y + h, c.height); row++)
    for (int column = std::max(x, 0); column < std::min(x + w, c.width); column++)
      dark += Dark(c, column, row);
  return dark;
}

void LookAtChooserMarks(HWND, UINT, UINT_PTR, DWORD) {
  ChooserMarks& marks = *g_marks;
  Fl_Window* window = FltkWindowTitled(marks.title);
  if (!window || !window->shown()) return;
  auto* list = FindWidget<Fl_File_Browser>(window);
  auto* preview = ShownWidget<Fl_Check_Button>(window, Fl_File_Chooser::preview_label);
  auto* hidden = ShownWidget<Fl_Check_Button>(window, Fl_File_Chooser::hidden_label);
  auto* show = ShownWidget<Fl_Choice>(window);
  if (!list || !preview || !hidden || !show || list->size() == 0) return;
  if (marks.measured) {
    if (!Listed(list, marks.hidden)) return;
    marks.listedAfter = true;
    window->hide();  // the person's cancel
    return;
  }
  if (++marks.looks < 10 || window->damage()) return;  // drawn, and left a while
  Capture shown;
  if (!SaveDisplayWindowPng(marks.display, fl_xid(window), CaptureFile(marks.capture).string(), &shown))
    return;
  marks.previewTicked = preview->value() && !hidden->value();
  // The square and the gaps round it, as high as the text.
  auto square = [&](Fl_Widget* box) {
    return DarkPixels(shown, box->x(), box->y(), box->labelsize() + box->labelsize() / 4, box->h());
  };
  marks.markPixels = square(preview) - square(hidden);
  // The list's button is at its right end, at most as wide as the list is
  // high; its arrow in the middle half, between the rows of the frame.
  for (int row = show->y() + show->h() / 4; row < show->y() + show->h() * 3 / 4; row++) {
    int run = 0;
    for (int column = show->x() + show->w() - show->h(); column < show->x() + show->w(); column++) {
      run =
          column >= 0 && column < shown.width && row < shown.height && Dark(shown, column, row) ? run + 1 : 0;
      marks.arrow = std::max(marks.arrow, run);
    }
  }
  // The preview is the box beside the list; its frame aside, the columns
  // from the first dark one to the last.
  Fl_Box* box = nullptr;
  for (int i = 0; i < list->parent()->children(); i++)
    if (auto* child = dynamic_cast<Fl_Box*>(list->parent()->child(i))) box = child;
  if (box) {
    const int x = box->x() + box->w() / 8, w = box->w() * 3 / 4;
    const int y = box->y() + box->h() / 8, h = box->h() * 3 / 4;
    int first = -1, last = -1;
    for (int column = x; column < x + w; column++)
      if (DarkPixels(shown, column, y, 1, h) > 0) {
        if (first < 0) first = column;
        last = column;
      }
    marks.previewWidth = first < 0 ? 0 : last - first + 1;
  }
  marks.listedBefore = Listed(list, marks.hidden);
  marks.id = fl_xid(window);
  marks.clickX = hidden->x() + hidden->labelsize() / 2 + hidden->labelsize() / 4;
  marks.clickY = hidden->y() + hidden->h() / 2;
  marks.measured = true;
}

void MeasureChooserMarks(const std::string& display, const std::string& hidden, const std::string& suffix,
                         ChooserMarks& marks) {
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  ClearPickerScript();
  HWND owner = ShowOwnerAt(40, 40);
  marks.title = "Chooser marks " + suffix;
  marks.display = display;
  marks.hidden = hidden;
  marks.capture = "Chooser-marks-" + suffix;
  g_marks = &marks;
  Picked picked = Pick(
      owner, marks.title, BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
      [&] {
        for (int i = 0; i < 1000 && !marks.measured; i++) usleep(10000);
        if (!marks.measured) return -1;
        return RunXdotool({"mousemove", "--window", std::to_string(marks.id), std::to_string(marks.clickX),
                           std::to_string(marks.clickY), "click", "1"});
      },
      LookAtChooserMarks);
  g_marks = nullptr;
  DestroyWindow(owner);
  RunFor(100);
  EXPECT_EQ(picked.status, 0);
  EXPECT_FALSE(picked.taken);
  EXPECT_TRUE(marks.measured.load());
}

// At 192 dpi the chooser's check marks, its Show: list's arrow and the
// folder its preview shows are twice their size at 96 (a mark's pixels four
// times as many), and Show hidden still lists the hidden files once clicked.
TEST_F(WindowDisplay, TheChoosersMarksFollowTheResolution) {
  NEED_DISPLAY(display_);
  char desktop[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop), S_OK);
  const std::string hidden = ".hidden-" + std::to_string(getpid());
  fs::create_directories(desktop);  // where the chooser opens
  std::ofstream(fs::path(desktop) / hidden) << "x";
  ChooserMarks at96, at192;
  MeasureChooserMarks(display_.Name(), hidden, "96dpi", at96);
  SetDesktopResolution(display_.Name(), "192");
  MeasureChooserMarks(display_.Name(), hidden, "192dpi", at192);
  SetDesktopResolution(display_.Name(), "");
  fs::remove(fs::path(desktop) / hidden);
  for (const ChooserMarks* marks : {&at96, &at192}) {
    SCOPED_TRACE(marks->capture);
    EXPECT_TRUE(marks->previewTicked);
    EXPECT_FALSE(marks->listedBefore);
    EXPECT_TRUE(marks->listedAfter);
  }
  EXPECT_GE(at96.arrow, 7);
  EXPECT_NEAR(at192.arrow, 2 * at96.arrow, 1);
  EXPECT_GE(at96.previewWidth, 20);
  EXPECT_NEAR(at192.previewWidth, 2 * at96.previewWidth, 4);
  EXPECT_GE(at96.markPixels, 10);
  EXPECT_GE(at192.markPixels, 3 * at96.markPixels);
  EXPECT_LE(at192.markPixels, 5 * at96.markPixels);
}

TEST_F(WindowDisplay, TheChooserTakesNamesInItsFolderAndWorksFromTheKeyboard) {
  NEED_DISPLAY(display_);
  char desktop[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop), S_OK);
  std::string tag = std::to_string(getpid());
  // The working folder differs from the folder the chooser shows.
  fs::path work = fs::temp_directory_path() / ("work-" + tag);
  fs::path elsewhere = fs::temp_directory_path() / ("elsewhere-" + tag);
  fs::create_directories(work);
  fs::create_directories(elsewhere / "inner" / "deeper");
  fs::create_directories(desktop);
  fs::path file = fs::path(desktop) / ("bare-" + tag + ".docx");
  fs::path away = elsewhere / "away.docx";
  std::ofstream(file) << "x";
  std::ofstream(away) << "x";
  fs::path deep = elsewhere / "inner" / "deeper" / "deep.docx";
  std::ofstream(deep) << "x";
  fs::path before = fs::current_path();
  fs::current_path(work);
  const struct {
    const char* what;
    UINT flags;
    // xdotool arguments once the chooser has the focus; ";" starts another
    // run, as its type command takes every argument after it.
    std::vector<std::string> typing;
    std::function<bool(Fl_Window*)> ready;
    std::string name;  // the field as the person left it
    bool listFocused;  // Down twice after the typing
    std::string row;
    std::vector<std::string> then;  // keys after the look
    fs::path answer;
    const char* capture;
  } cases[] = {
      // Return alone, or OK, does not take the folder the chooser opens at.
      {"with files shown it opens with nothing named and Return takes nothing",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       {},
       [](Fl_Window* w) {
         auto* name = FindWidget<Fl_File_Input>(w);
         auto* ok = FindWidget<Fl_Return_Button>(w);
         return name && ok && Fl::focus() == name && (!name->value() || !name->value()[0]) && !ok->active();
       },
       "",
       false,
       "",
       {"Return", "Escape"},
       fs::path(),
       "Chooser-opens-empty"},
      {"with files shown Return on a folder's row enters it",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       {"key", "End", "shift+Home", "type", "--delay", "5", (elsewhere / "inner").string() + "/", ";", "key",
        "--delay", "30", "Down", "Down", "Return", ";", "type", "--delay", "5", "deep.docx"},
       NameHolds("deep.docx", true),
       "deep.docx",
       false,
       "",
       {"Return"},
       deep,
       nullptr},
      {"with files shown Return on a typed folder enters it",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       {"key", "End", "shift+Home", "type", "--delay", "5", (elsewhere / "inner" / "deeper").string(), ";",
        "key", "Return", ";", "type", "--delay", "5", "deep.docx"},
       NameHolds("deep.docx", true),
       "deep.docx",
       false,
       "",
       {"Return"},
       deep,
       nullptr},
      {"with files shown a folder is taken by OK",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       {"key", "End", "shift+Home", "type", "--delay", "5", (elsewhere / "inner").string()},
       [](Fl_Window* w) {
         auto* name = FindWidget<Fl_File_Input>(w);
         auto* ok = FindWidget<Fl_Return_Button>(w);
         return name && ok && ok->active() && name->value() && std::string("inner") == name->value();
       },
       "inner",
       false,
       "",
       {"Tab", "space"},
       elsewhere / "inner",
       nullptr},
      {"a bare name is one in the folder shown",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       {"key", "End", "shift+Home", "type", "--delay", "5", file.filename().string()},
       NameHolds(file.filename().string(), false),
       file.filename().string(),
       false,
       "",
       {"Return"},
       file,
       "Chooser-bare-name"},
      // The line above the list names the folder listed.
      {"a folder entered is named above the list",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       {"key", "End", "shift+Home", "type", "--delay", "5", (elsewhere / "inner" / "deeper").string(), ";",
        "key", "Return"},
       [deeper = (elsewhere / "inner" / "deeper").string()](Fl_Window* w) {
         auto* name = FindWidget<Fl_File_Input>(w);
         return name && (!name->value() || !name->value()[0]) && WidgetLabelled(w, deeper);
       },
       "",
       false,
       "",
       {"Escape"},
       fs::path(),
       "Chooser-inside-a-folder"},
      // With folders only the field opens with its folder selected: what is
      // typed replaces it (and each folder of the path is entered as its
      // slash is typed).
      {"folders only: what is typed replaces the folder the field opens with",
       BIF_RETURNONLYFSDIRS | BIF_EDITBOX,
       {"type", "--delay", "5", elsewhere.string()},
       NameHolds(elsewhere.filename().string(), true),
       elsewhere.filename().string(),
       false,
       "",
       {"Return"},
       elsewhere,
       nullptr},
      // Each folder of the path is entered as its slash is typed.
      {"a full path is taken as it stands",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       {"key", "End", "shift+Home", "type", "--delay", "5", away.string()},
       NameHolds("away.docx", false),
       "away.docx",
       false,
       "",
       {"Return"},
       away,
       nullptr},
      {"from the keyboard: into a folder, Down to its rows, Return",
       BIF_RETURNONLYFSDIRS | BIF_EDITBOX,
       {"key", "End", "shift+Home", "type", "--delay", "5", elsewhere.string() + "/"},
       [](Fl_Window* w) {
         auto* list = FindWidget<Fl_File_Browser>(w);
         return list && Fl::focus() == list && list->value() == 2;
       },
       (elsewhere / "inner").string(),
       true,
       "inner/",
       {"Return"},
       elsewhere / "inner",
       "Chooser-by-keyboard"},
      // Up from "inner" by its "../" row: the name field has the keys.
      {"after going up the name field takes the letters typed",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       {"key", "End", "shift+Home", "type", "--delay", "5", (elsewhere / "inner").string() + "/", ";", "key",
        "--delay", "30", "Down", "Return", "type", "--delay", "5", "away.docx"},
       NameHolds("away.docx", true),
       "away.docx",
       false,
       "",
       {"Return"},
       away,
       "Chooser-up-then-typed"},
      // A second Return, with nothing named or selected, takes nothing.
      {"after going up Return takes nothing",
       BIF_BROWSEINCLUDEFILES | BIF_EDITBOX,
       {"key", "End", "shift+Home", "type", "--delay", "5", (elsewhere / "inner").string() + "/", ";", "key",
        "--delay", "30", "Down", "Return"},
       [](Fl_Window* w) {
         auto* name = FindWidget<Fl_File_Input>(w);
         auto* list = FindWidget<Fl_File_Browser>(w);
         bool above = false;
         for (int row = 1; list && row <= list->size(); row++)
           above = above || (list->text(row) && std::string("inner/") == list->text(row));
         return above && name && Fl::focus() == name && (!name->value() || !name->value()[0]);
       },
       "",
       false,
       "",
       {"Return", "Escape"},
       fs::path(),
       "Chooser-up-by-keyboard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    ClearPickerScript();
    HWND owner = ShowOwnerAt(500, 300);
    ChooserState state;
    state.title = std::string("Keys for ") + c.what;
    state.ready = c.ready;
    state.capture = c.capture ? c.capture : "";
    state.display = display_.Name();
    g_state = &state;
    Picked picked = Pick(
        owner, state.title, c.flags,
        [&] {
          std::vector<std::vector<std::string>> runs(1);
          for (const std::string& argument : c.typing) {
            if (argument == ";")
              runs.emplace_back();
            else
              runs.back().push_back(argument);
          }
          int status = RunXdotool(Join(FocusTitled(state.title), runs[0]));
          for (size_t run = 1; run < runs.size() && status == 0; run++) status = RunXdotool(runs[run]);
          // The first row is the folder above, the second the one inside.
          if (status == 0 && c.listFocused) status = RunXdotool({"key", "--delay", "30", "Down", "Down"});
          return PressOnceLooked(state.looked, c.then, status);
        },
        LookAtChooserState);
    EXPECT_EQ(picked.status, 0);
    ASSERT_TRUE(state.looked);
    if (c.listFocused) {
      EXPECT_TRUE(state.listFocused);
      EXPECT_EQ(state.row, c.row);
    }
    EXPECT_EQ(state.name, c.name);
    // Centred over its owner.
    RECT r{};
    GetWindowRect(owner, &r);
    EXPECT_NEAR(state.x + state.w / 2, (r.left + r.right) / 2, 1);
    EXPECT_NEAR(state.y + state.h / 2, (r.top + r.bottom) / 2, 1);
    EXPECT_EQ(fs::path(picked.path), c.answer);
    g_state = nullptr;
  }
  fs::current_path(before);
  fs::remove_all(work);
  fs::remove_all(elsewhere);
  fs::remove(file);
}

}  // namespace
