// The program on a display, met as a new user meets it: the built program run
// as a subprocess in a fresh home on an Xvfb of the test's own, driven by
// xdotool (keys, clicks, typing into the file chooser) and watched through
// Xlib; a display that goes away under a batch or the idle window, and one
// that never answers; and the main window captured in process in both modes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/OMainWindow.h"
#include "app/Orvex.h"
#include "foundation/OLanguage.h"
#include "platform/dde.h"
#include "platform/shell.h"
#include "tests/app/PrivateProgram.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/DdeClient.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/Png.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/Xvfb.h"

// After the rest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using programtest::ReadFile;
using programtest::RunResult;
using programtest::Scratch;

const fs::path kSample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";
constexpr char kMainTitle[] = "Quillbarrow";
constexpr char kPickerTitle[] = "Please select a file or a folder";
constexpr char kPrefTitle[] = "Preferences";
constexpr char kAboutTitle[] = "About Quillbarrow";
constexpr char kMessageTitle[] = "Message";
// Each wait's bound: the sanitizer build is slow, a hung program is not.
constexpr auto kPatience = 60s;

// Polls done every 20 ms until it holds or limit passes.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A window shown on the display, in screen pixels.
struct Shown {
  unsigned long id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A dialog unit's pixels, as the window layer lays out the templates.
int PixelsX(int units) { return units * kBaseUnitX / 4; }
int PixelsY(int units) { return units * kBaseUnitY / 8; }

// The display as the person sees it. Without a window manager the program's
// windows are the root's children; with one, they are inside its frames, and
// are found there with their places on the screen. A pull-down menu is an
// override-redirect child of the root.
class Screen {
 public:
  // A window can go between the listing and the look at it: Xlib's errors
  // are ignored meanwhile rather than ending the test.
  explicit Screen(const std::string& name)
      : x_(XOpenDisplay(name.c_str())), oldHandler_(XSetErrorHandler(IgnoreError)) {}
  ~Screen() {
    if (x_) XCloseDisplay(x_);
    XSetErrorHandler(oldHandler_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  bool Open() const { return x_ != nullptr; }
  // Raises a window as a window manager would on a click.
  void Raise(unsigned long id) const {
    XRaiseWindow(x_, id);
    XSync(x_, False);
  }
  // Moves a window as a window manager would at the end of a drag.
  void Move(unsigned long id, int x, int y) const {
    XMoveWindow(x_, id, x, y);
    XSync(x_, False);
  }

  // The viewable window of this exact title.
  std::optional<Shown> Titled(const std::string& title) const {
    std::optional<Shown> found;
    Walk([&](Window w, const XWindowAttributes& a) {
      char* name = nullptr;
      if (!a.override_redirect && XFetchName(x_, w, &name) && name) {
        if (title == name) found = Shown{w, a.x, a.y, a.width, a.height};
        XFree(name);
      }
    });
    if (found) {
      Window child = 0;
      XTranslateCoordinates(x_, found->id, DefaultRootWindow(x_), 0, 0, &found->x, &found->y, &child);
    }
    return found;
  }

  // The tallest pull-down shown (a menu bar's title box is one too, but short).
  std::optional<Shown> Popup() const {
    std::optional<Shown> found;
    Walk([&](Window w, const XWindowAttributes& a) {
      if (a.override_redirect && a.width > 1 && (!found || a.height > found->height))
        found = Shown{w, a.x, a.y, a.width, a.height};
    });
    return found;
  }

  std::optional<Shown> WaitTitled(const std::string& title) const {
    std::optional<Shown> found;
    WaitFor([&] { return (found = Titled(title)).has_value(); });
    return found;
  }
  bool WaitGone(const std::string& title) const {
    return WaitFor([&] { return !Titled(title); });
  }
  // Waits for a pull-down other than the one given.
  std::optional<Shown> WaitPopup(unsigned long other = 0) const {
    std::optional<Shown> found;
    WaitFor([&] {
      found = Popup();
      return found && found->id != other;
    });
    return found && found->id != other ? found : std::nullopt;
  }

 private:
  // The viewable windows below the root, a frame's inside after the frame.
  void Walk(const std::function<void(Window, const XWindowAttributes&)>& each, Window at = 0,
            int depth = 0) const {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x_, at ? at : DefaultRootWindow(x_), &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; i++) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(x_, children[i], &a) || a.map_state != IsViewable) continue;
      each(children[i], a);
      if (!a.override_redirect && depth < 3) Walk(each, children[i], depth + 1);
    }
    if (children) XFree(children);
  }

  static int IgnoreError(Display*, XErrorEvent*) { return 0; }

  Display* x_;
  XErrorHandler oldHandler_;
};

// Where the program's windows are captured, beside the other windows' captures.
fs::path AppCapture(const std::string& name) {
  fs::path folder = privateprogram::OwnFolder() / "window-captures" / "app";
  fs::create_directories(folder);
  return folder / (name + ".png");
}

std::string HexId(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Click(int x, int y) {
  return RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// Keys to a window: with no window manager, the test gives it the focus.
int Keys(const Shown& window, const std::string& keys) {
  return RunXdotool({"windowfocus", "--sync", std::to_string(window.id), "key", keys});
}

Preferences StoredPreferences(const fs::path& file) {
  Preferences stored{};
  std::string bytes = ReadFile(file);
  if (bytes.size() == sizeof stored) std::memcpy(static_cast<void*>(&stored), bytes.data(), sizeof stored);
  return stored;
}

#define NEED_DISPLAY(display)                                                          \
  do {                                                                                 \
    if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb or xdotool is not installed"; \
    ASSERT_TRUE((display).Ready()) << (display).Error();                               \
  } while (0)

class DisplayProgram : public testing::Test {
 protected:
  void TearDown() override {
    // A flow that failed halfway leaves no program behind.
    if (child_ > 0) scratch_.Wait(child_, 0s);
  }

  // The program started without files on the test's display, with a copy of
  // the sample on the Desktop when a name is given; its main window once shown.
  std::optional<Shown> StartBare(const Screen& screen, const std::string& sample = "") {
    if (!sample.empty()) {
      fs::create_directories(Desktop());
      fs::copy_file(kSample, Desktop() / sample);
    }
    scratch_.environment = {"DISPLAY=" + display_.Name()};
    child_ = scratch_.Start({});
    return screen.WaitTitled(kMainTitle);
  }

  // The program started without files in developer mode, from a program
  // folder of the test's own that holds the developer marker.
  std::optional<Shown> StartDeveloper(const Screen& screen) {
    fs::path program = scratch_.Work() / "program";
    fs::create_directories(program);
    fs::path built = programtest::ProgramPath();
    for (const char* name :
         {"quillbarrow", "quillbarrow-display.so", "Quillbarrow.map", "Quillbarrow.exp", "Quillbarrow.blk"})
      privateprogram::LinkOrCopy(built.parent_path() / name, program / name);
    std::ofstream(program / "Quillbarrow.foo") << "";
    scratch_.environment = {"DISPLAY=" + display_.Name()};
    child_ = scratch_.Start({}, fs::path(), program / "quillbarrow");
    return screen.WaitTitled(kMainTitle);
  }

  // Ctrl+Q, and the program's end.
  RunResult Quit(const Shown& main) {
    RunResult result;
    if (Keys(main, "ctrl+q") != 0) return result;
    result = scratch_.Wait(child_, std::chrono::duration_cast<std::chrono::seconds>(kPatience));
    child_ = -1;
    return result;
  }

  // Ctrl+Q ends the program, in time and with status 0.
  void ExpectCleanQuit(const Shown& main) {
    RunResult result = Quit(main);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.errors;
  }

  // File > Open by its key: the chooser opens at the Desktop folder with
  // nothing named, where the person types the file's name and presses Enter.
  void OpenByChooser(const Screen& screen, const Shown& main, const std::string& name) {
    ASSERT_EQ(Keys(main, "ctrl+o"), 0);
    ASSERT_TRUE(screen.WaitTitled(kPickerTitle)) << "no chooser";
    PickInChooser(name);
  }
  void PickInChooser(const std::string& name) {
    ASSERT_EQ(
        RunXdotool({"search", "--sync", "--onlyvisible", "--name", std::string("^") + kPickerTitle + "$",
                    "windowfocus", "--sync", "%1", "type", "--delay", "5", name}),
        0);
    ASSERT_EQ(RunXdotool({"key", "Return"}), 0);
  }

  // Waits until the batch of the last Open has made output and opened it.
  bool WaitConverted(const Screen& screen, const fs::path& output, size_t launches,
                     std::chrono::milliseconds limit = kPatience) {
    return WaitFor(
        [&] {
          return fs::exists(output) && scratch_.Launches().size() >= launches &&
                 !screen.Titled(kPickerTitle) && !screen.Titled("Progress");
        },
        limit);
  }

  fs::path Desktop() const { return scratch_.Home() / "Desktop"; }

  XvfbDisplay display_;
  Scratch scratch_;
  pid_t child_ = -1;
};

TEST_F(DisplayProgram, ABareStartShowsTheMainWindowAndCtrlQEndsItWithThePreferencesWritten) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  std::optional<Shown> main = StartBare(screen);
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  // The template's client area under the menu bar.
  EXPECT_EQ(main->width, PixelsX(180));
  EXPECT_EQ(main->height, kMenuBarHeight + PixelsY(140));
  EXPECT_FALSE(fs::exists(scratch_.PreferencesFile()));
  RunResult result = Quit(*main);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  ASSERT_TRUE(fs::exists(scratch_.PreferencesFile()));
  EXPECT_EQ(fs::file_size(scratch_.PreferencesFile()), 4768u);
  Preferences stored = StoredPreferences(scratch_.PreferencesFile());
  EXPECT_EQ(stored.openMode, 1);
  EXPECT_EQ(stored.target, 0);
  // The place the window closed at.
  EXPECT_EQ(stored.windowRect.saved, 1);
  EXPECT_EQ(stored.windowRect.left + kFrameWidth, main->x);
  EXPECT_EQ(stored.windowRect.top + kFrameWidth + kCaptionHeight, main->y);
  EXPECT_TRUE(scratch_.Launches().empty());
}

// A program folder without the display module: the display is not used, and
// a bare start ends after its wait showing no window, with a line that says
// why and a status that says it failed.
TEST_F(DisplayProgram, WithoutTheDisplayModuleABareStartSaysSoAndFails) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  fs::path program = scratch_.Work() / "program";
  fs::create_directories(program);
  fs::path built = programtest::ProgramPath();
  for (const char* name : {"quillbarrow", "Quillbarrow.map", "Quillbarrow.exp", "Quillbarrow.blk"})
    privateprogram::LinkOrCopy(built.parent_path() / name, program / name);
  scratch_.environment = {"DISPLAY=" + display_.Name()};
  RunResult result = scratch_.Run({}, fs::path(), std::chrono::duration_cast<std::chrono::seconds>(kPatience),
                                  program / "quillbarrow");
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 1) << result.errors;
  EXPECT_EQ(result.errors, "quillbarrow: the window back end " +
                               (program / "quillbarrow-display.so").string() +
                               " is missing; no window can be shown.\n");
  EXPECT_FALSE(screen.Titled(kMainTitle));
  EXPECT_FALSE(fs::exists(scratch_.PreferencesFile()));
}

TEST_F(DisplayProgram, TheMainWindowIsSavedWhereItWasMovedTo) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  std::optional<Shown> main = StartBare(screen);
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  screen.Move(main->id, 318, 239);
  // It stays where it was put, after the program has seen the move.
  EXPECT_TRUE(WaitFor([&] {
    std::optional<Shown> now = screen.Titled(kMainTitle);
    return now && now->x == 318 && now->y == 239;
  }));
  std::this_thread::sleep_for(500ms);
  std::optional<Shown> after = screen.Titled(kMainTitle);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->x, 318);
  EXPECT_EQ(after->y, 239);
  RunResult result = Quit(*after);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0) << result.errors;
  Preferences stored = StoredPreferences(scratch_.PreferencesFile());
  EXPECT_EQ(stored.windowRect.saved, 1);
  EXPECT_EQ(stored.windowRect.left + kFrameWidth, 318);
  EXPECT_EQ(stored.windowRect.top + kFrameWidth + kCaptionHeight, 239);
  EXPECT_EQ(stored.windowRect.width, main->width + 2 * kFrameWidth);
}

TEST_F(DisplayProgram, FileOpenPicksADocxThatConverts) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  std::optional<Shown> main = StartBare(screen, "Letter.docx");
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  OpenByChooser(screen, *main, "Letter.docx");
  fs::path output = Desktop() / "Letter.rtf";
  EXPECT_TRUE(WaitConverted(screen, output, 1)) << ReadFile(scratch_.ErrorsPath());
  // The result, opened by its kind.
  EXPECT_EQ(scratch_.Launches(), std::vector<std::string>{"\"xdg-open\" \"" + output.string() + "\""});
  EXPECT_EQ(ReadFile(output).rfind("{\\rtf1", 0), 0u);
  ExpectCleanQuit(*main);
}

// The chooser is owned by the main window, which it disables, and runs
// inside the program's loop: an "open" request sent meanwhile is served and
// converted at once, and the pick still comes back after it.
TEST_F(DisplayProgram, WhileTheChooserIsOpenTheMainWindowRestsAndRequestsAreServed) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  std::optional<Shown> main = StartBare(screen, "Letter.docx");
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  fs::copy_file(kSample, Desktop() / "Sent.docx");
  ASSERT_EQ(Keys(*main, "ctrl+o"), 0);
  std::optional<Shown> chooser = screen.WaitTitled(kPickerTitle);
  ASSERT_TRUE(chooser) << "no chooser";
  // It opens over the main window; moved aside, it leaves the main window's
  // menu bar in sight, which opens nothing.
  screen.Move(chooser->id, main->x + main->width + 40, main->y);
  ASSERT_TRUE(WaitFor([&] {
    std::optional<Shown> now = screen.Titled(kPickerTitle);
    return now && now->x == main->x + main->width + 40;
  }));
  ASSERT_EQ(Click(main->x + 15, main->y + kMenuBarHeight / 2), 0);
  EXPECT_FALSE(WaitFor([&] { return screen.Popup().has_value(); }, 500ms)) << "the owner took a click";

  DdeClientPlan plan;
  plan.commands = {"[Open(\"" + (Desktop() / "Sent.docx").string() + "\")]"};
  plan.connectWithinMs = 10000;
  DdeClient client(scratch_.ServiceSocket().string(), plan);
  DdeClientResult served = client.finish();
  EXPECT_EQ(served.connect, 1);
  EXPECT_EQ(served.replies, std::vector<int64_t>{static_cast<int64_t>(DDE_FACK)});
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Desktop() / "Sent.rtf") && !screen.Titled("Progress"); }));
  EXPECT_TRUE(screen.Titled(kPickerTitle)) << "the request closed the chooser";

  PickInChooser("Letter.docx");
  EXPECT_TRUE(WaitConverted(screen, Desktop() / "Letter.rtf", 2)) << ReadFile(scratch_.ErrorsPath());
  EXPECT_EQ(scratch_.Launches(),
            (std::vector<std::string>{"\"xdg-open\" \"" + (Desktop() / "Sent.rtf").string() + "\"",
                                      "\"xdg-open\" \"" + (Desktop() / "Letter.rtf").string() + "\""}));
  ExpectCleanQuit(*main);
}

// A cache cleaner empties the cache folder under the running main window:
// the next request's conversion makes the temporary folder's chain and the
// program's own folder again, and converts; the program's own folder goes
// when it quits.
TEST_F(DisplayProgram, ARequestAfterTheCacheWasEmptiedMakesTheTemporaryFolderAgainAndConverts) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  std::optional<Shown> main = StartBare(screen, "First.docx");
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  fs::copy_file(kSample, Desktop() / "Second.docx");
  const fs::path cache = scratch_.Home() / ".cache";
  const fs::path shared = cache / "quillbarrow" / "Temp" / "Quillbarrow temporary files";
  const fs::path own = shared / std::to_string(child_);
  auto request = [&](const std::string& name) {
    DdeClientPlan plan;
    plan.commands = {"[Open(\"" + (Desktop() / name).string() + "\")]"};
    plan.connectWithinMs = 10000;
    DdeClient client(scratch_.ServiceSocket().string(), plan);
    return client.finish();
  };
  DdeClientResult first = request("First.docx");
  EXPECT_EQ(first.replies, std::vector<int64_t>{static_cast<int64_t>(DDE_FACK)});
  ASSERT_TRUE(WaitConverted(screen, Desktop() / "First.rtf", 1)) << ReadFile(scratch_.ErrorsPath());
  ASSERT_TRUE(fs::is_directory(own));
  for (const auto& entry : fs::directory_iterator(cache)) fs::remove_all(entry.path());

  DdeClientResult second = request("Second.docx");
  EXPECT_EQ(second.replies, std::vector<int64_t>{static_cast<int64_t>(DDE_FACK)});
  EXPECT_TRUE(WaitConverted(screen, Desktop() / "Second.rtf", 2)) << ReadFile(scratch_.ErrorsPath());
  EXPECT_FALSE(screen.Titled(kMessageTitle)) << "the conversion failed";
  EXPECT_EQ(ReadFile(Desktop() / "Second.rtf").rfind("{\\rtf", 0), 0u);
  // Made again as at the start, private, with a folder of the program's own
  // that its lock holds.
  EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_regular_file(own / "lock"));
  ExpectCleanQuit(*main);
  EXPECT_EQ(programtest::FilesBelow(cache), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(own));
  EXPECT_EQ(ReadFile(scratch_.ErrorsPath()), "");
}

TEST_F(DisplayProgram, PreferencesChangeTheTargetOfTheNextBatch) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  std::optional<Shown> main = StartBare(screen, "Notes.docx");
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());

  // Edit > Preferences...: File's title opens its menu, Right moves to Edit,
  // whose last item is Preferences.
  int barY = main->y + kMenuBarHeight / 2;
  ASSERT_EQ(Click(main->x + 15, barY), 0);
  std::optional<Shown> file = screen.WaitPopup();
  ASSERT_TRUE(file) << "no File menu";
  ASSERT_EQ(RunXdotool({"key", "Right"}), 0);
  std::optional<Shown> edit = screen.WaitPopup(file->id);
  ASSERT_TRUE(edit) << "no Edit menu";
  EXPECT_GT(edit->x, file->x);
  ASSERT_EQ(Click(edit->x + 30, edit->y + edit->height - 10), 0);
  std::optional<Shown> prefs = screen.WaitTitled(kPrefTitle);
  ASSERT_TRUE(prefs) << "no Preferences window";
  EXPECT_EQ(prefs->width, PixelsX(227));
  EXPECT_EQ(prefs->height, PixelsY(110));

  // "Convert to:" (control 5104 at 55, 28) lists RTF, Text and Unicode: the
  // person opens it and takes the middle row, then OK (at 5, 90, 50 x 14).
  ASSERT_EQ(Click(prefs->x + PixelsX(55) + 40, prefs->y + PixelsY(28) + 11), 0);
  std::optional<Shown> list = screen.WaitPopup();
  ASSERT_TRUE(list) << "the list did not open";
  ASSERT_EQ(Click(list->x + 30, list->y + list->height / 2), 0);
  ASSERT_TRUE(WaitFor([&] { return !screen.Popup(); }));
  ASSERT_EQ(Click(prefs->x + PixelsX(5 + 25), prefs->y + PixelsY(90 + 7)), 0);
  ASSERT_TRUE(screen.WaitGone(kPrefTitle)) << "Preferences stayed open";

  // The next batch writes text.
  OpenByChooser(screen, *main, "Notes.docx");
  fs::path output = Desktop() / "Notes.txt";
  EXPECT_TRUE(WaitConverted(screen, output, 1)) << ReadFile(scratch_.ErrorsPath());
  EXPECT_FALSE(fs::exists(Desktop() / "Notes.rtf"));
  EXPECT_EQ(scratch_.Launches(), std::vector<std::string>{"\"xdg-open\" \"" + output.string() + "\""});
  std::string text = ReadFile(output);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find("{\\rtf"), std::string::npos);
  ExpectCleanQuit(*main);
  EXPECT_EQ(StoredPreferences(scratch_.PreferencesFile()).target, 1);
}

// Ctrl+O then Return converts nothing: the chooser opens with nothing
// named. A folder typed is converted by OK, not by Return.
TEST_F(DisplayProgram, FileOpenPicksAFolderThatConverts) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  fs::create_directories(Desktop() / "Letters");
  fs::copy_file(kSample, Desktop() / "Letters" / "Letter.docx");
  std::optional<Shown> main = StartBare(screen, "Loose.docx");
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  ASSERT_EQ(Keys(*main, "ctrl+o"), 0);
  std::optional<Shown> chooser = screen.WaitTitled(kPickerTitle);
  ASSERT_TRUE(chooser) << "no chooser";
  std::string search = std::string("^") + kPickerTitle + "$";
  ASSERT_EQ(
      RunXdotool({"search", "--sync", "--onlyvisible", "--name", search, "windowfocus", "--sync", "%1"}), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(SaveDisplayWindowPng(display_.Name(), chooser->id, AppCapture("Chooser-opened").string()));
  ASSERT_EQ(RunXdotool({"key", "Return"}), 0);
  // Return on the folder typed enters it; "../" goes back up; OK takes it.
  ASSERT_EQ(RunXdotool({"type", "--delay", "5", "Letters"}), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(SaveDisplayWindowPng(display_.Name(), chooser->id, AppCapture("Chooser-folder").string()));
  ASSERT_EQ(RunXdotool({"key", "--delay", "50", "Return", "Down", "Return"}), 0);
  ASSERT_EQ(RunXdotool({"type", "--delay", "5", "Letters"}), 0);
  ASSERT_EQ(RunXdotool({"key", "--delay", "50", "Tab", "space"}), 0);
  fs::path output = Desktop() / "Letters" / "Letter.rtf";
  EXPECT_TRUE(WaitConverted(screen, output, 0)) << ReadFile(scratch_.ErrorsPath());
  EXPECT_EQ(ReadFile(output).rfind("{\\rtf1", 0), 0u);
  // Neither Return converted the Desktop.
  EXPECT_FALSE(fs::exists(Desktop() / "Loose.rtf"));
  ExpectCleanQuit(*main);
}

// Files dragged from another program onto the main window convert wherever
// they land: on the picture, on the description text or on the bare window.
// Files dragged onto any part of the main window of developer mode convert,
// each drop its own batch; a drop that comes while the last batch still runs
// waits for it.
TEST_F(DisplayProgram, FilesDroppedAnywhereOnTheMainWindowConvert) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  std::optional<Shown> main = StartDeveloper(screen);
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  fs::create_directories(Desktop());
  // Points in the template's dialog units, inside the window; the menu bar's
  // in pixels from the window's corner.
  const struct {
    const char* name;
    int x;
    int y;
    bool bar;
  } cases[] = {
      {"Picture", 110, 50, false},
      {"Text", 90, 115, false},
      {"List", 160, 190, false},
      {"CheckBox", 210, 86, false},
      {"Button", 45, 242, false},
      {"Group", 305, 125, false},
      {"MenuBar", 12, kMenuBarHeight / 2, true},
      {"Background", 5, 135, false},
  };
  size_t launches = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = std::string("Dropped") + c.name;
    fs::copy_file(kSample, Desktop() / (name + ".docx"));
    int x = main->x + (c.bar ? c.x : PixelsX(c.x)),
        y = main->y + (c.bar ? c.y : kMenuBarHeight + PixelsY(c.y));
    fs::path output = Desktop() / (name + ".rtf");
    std::string why;
    EXPECT_TRUE(DropUriList(display_.Name(), main->id, x, y,
                            "file://" + (Desktop() / (name + ".docx")).string() + "\r\n", &why))
        << why;
    EXPECT_TRUE(WaitConverted(screen, output, launches + 1)) << ReadFile(scratch_.ErrorsPath());
    launches++;
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(SaveDisplayWindowPng(display_.Name(), main->id, AppCapture("MainWindow-after-drops").string()));
  ExpectCleanQuit(*main);
}

// A text/uri-list of the paths.
std::string UriList(const std::vector<fs::path>& paths) {
  std::string list;
  for (const fs::path& path : paths) list += "file://" + path.string() + "\r\n";
  return list;
}

// Thirteen files on the Desktop (or more small ones), more than open
// without "convert and open?"; with a large one, which the batch writes last
// and which takes seconds.
std::vector<fs::path> PlaceThirteen(const fs::path& folder, DocxFixture* large, int small = 12) {
  fs::create_directories(folder);
  std::vector<fs::path> paths;
  for (int i = 1; i <= small; i++) {
    paths.push_back(folder / ("b" + std::to_string(i + 10) + ".docx"));
    fs::copy_file(kSample, paths.back());
  }
  paths.push_back(folder / "a-large.docx");
  if (large) {
    std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
    for (DocxMember& member : members)
      if (member.name == "word/document.xml") member.bytes = programtest::ParagraphsDocument("LARGE", 300000);
    fs::copy_file(large->Pack("large.docx", members), paths.back());
  } else {
    fs::copy_file(kSample, paths.back());
  }
  return paths;
}

// A drop while "convert and open?" holds the batch waits for it, and then
// converts as a batch of its own.
TEST_F(DisplayProgram, ADropDuringABatchConvertsAfterIt) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  programtest::WriteFile(scratch_.PreferencesFile(),
                         programtest::PreferencesBytes({{offsetof(Preferences, openMode), 1}}));
  std::optional<Shown> main = StartBare(screen);
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  std::vector<fs::path> thirteen = PlaceThirteen(Desktop(), nullptr);
  std::string why;
  ASSERT_TRUE(DropUriList(display_.Name(), main->id, main->x + 40, main->y + 60, UriList(thirteen), &why))
      << why;
  std::optional<Shown> question = screen.WaitTitled("Confirmation");
  ASSERT_TRUE(question) << "no question: " << ReadFile(scratch_.ErrorsPath());
  fs::path late = Desktop() / "Late.docx";
  fs::copy_file(kSample, late);
  EXPECT_TRUE(DropUriList(display_.Name(), main->id, main->x + 40, main->y + 60, UriList({late}), &why))
      << why;
  ASSERT_EQ(Keys(*question, "Return"), 0);
  // Thirteen outputs opened, then the late one.
  EXPECT_TRUE(WaitConverted(screen, Desktop() / "Late.rtf", 14)) << ReadFile(scratch_.ErrorsPath());
  for (const fs::path& source : thirteen) {
    fs::path output = source;
    EXPECT_TRUE(fs::exists(output.replace_extension(".rtf"))) << output;
  }
  ExpectCleanQuit(*main);
}

// The progress window has the keyboard, also after "convert and open?", with
// or without a window manager (which would hand the keyboard of the question
// that goes to a window of its own choice), and Escape or Alt+S stops the
// batch as Stop does; a drop while the stopped summary is up converts once it
// is answered.
TEST_F(DisplayProgram, EscapeOrAltSOnProgressStopsTheBatch) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  programtest::WriteFile(scratch_.PreferencesFile(),
                         programtest::PreferencesBytes({{offsetof(Preferences, openMode), 1},
                                                        {offsetof(Preferences, notifyFlags), 0x02}}));
  DocxFixture large;
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "managed" : "unmanaged");
    std::optional<WindowManager> manager;
    if (managed) {
      if (!WindowManager::Installed()) continue;
      manager.emplace();
      ASSERT_TRUE(manager->Running()) << "openbox did not come up";
    }
    std::optional<Shown> main = StartBare(screen);
    ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
    fs::path folder = Desktop() / (managed ? "managed" : "unmanaged");
    // So many small files that the key comes while they are written, whatever
    // the build's speed: Stop is seen between two files.
    std::vector<fs::path> thirteen = PlaceThirteen(folder, &large, 300);
    for (const char* key : {"Escape", "alt+s"}) {
      SCOPED_TRACE(key);
      std::string capture = std::string(managed ? "-managed" : "");
      std::string why;
      // Each batch starts with no outputs beside its sources.
      for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".rtf") fs::remove(entry.path());
      ASSERT_TRUE(DropUriList(display_.Name(), main->id, main->x + 40, main->y + 60, UriList(thirteen), &why))
          << why;
      std::optional<Shown> question = screen.WaitTitled("Confirmation");
      ASSERT_TRUE(question) << "no question: " << ReadFile(scratch_.ErrorsPath());
      ASSERT_EQ(Keys(*question, "Return"), 0);
      ASSERT_TRUE(screen.WaitGone("Confirmation"));
      std::optional<Shown> progress = screen.WaitTitled("Progress");
      ASSERT_TRUE(progress);
      // The keys go where the keyboard is: the test gives no window the focus.
      EXPECT_TRUE(WaitFor([&] { return KeyboardFocus(display_.Name()) == progress->id; }))
          << "the keyboard is on " << HexId(KeyboardFocus(display_.Name())) << ", the main window is "
          << HexId(main->id);
      if (std::string(key) == "Escape") {
        EXPECT_TRUE(SaveDisplayWindowPng(display_.Name(), progress->id,
                                         AppCapture("Progress-keyboard" + capture).string()));
      }
      // A batch stopped before it wrote a file has no summary: the key comes
      // once one is written (a slow build may still be reading the first).
      ASSERT_TRUE(WaitFor([&] {
        std::vector<std::string> files = programtest::FilesBelow(folder);
        return std::any_of(files.begin(), files.end(),
                           [](const std::string& f) { return f.ends_with(".rtf"); });
      })) << "nothing written: "
          << ReadFile(scratch_.ErrorsPath());
      if (std::string(key) == "alt+s") {
        // Held as a person holds it: Alt down first, then the letter.
        ASSERT_EQ(RunXdotool({"keydown", "alt"}), 0);
        std::this_thread::sleep_for(100ms);
        ASSERT_EQ(RunXdotool({"key", "s"}), 0);
        ASSERT_EQ(RunXdotool({"keyup", "alt"}), 0);
      } else {
        ASSERT_EQ(RunXdotool({"key", key}), 0);
      }
      // The small files are written before the large one, which is never reached.
      std::optional<Shown> summary = screen.WaitTitled("Convert Stopped...");
      ASSERT_TRUE(summary) << "no stopped summary: " << ReadFile(scratch_.ErrorsPath());
      EXPECT_FALSE(screen.Titled("Progress"));
      EXPECT_FALSE(fs::exists(folder / "a-large.rtf"));
      if (std::string(key) == "Escape") {
        EXPECT_TRUE(SaveDisplayWindowPng(display_.Name(), summary->id,
                                         AppCapture("Summary-stopped" + capture).string()));
        // A drop while the summary is up waits for it.
        fs::path late = folder / "Late.docx";
        fs::copy_file(kSample, late);
        EXPECT_TRUE(DropUriList(display_.Name(), main->id, main->x + 40, main->y + 60, UriList({late}), &why))
            << why;
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(fs::exists(folder / "Late.rtf"));
        ASSERT_EQ(Keys(*summary, "Return"), 0);
        // The late file's own batch, and its summary.
        std::optional<Shown> converted = screen.WaitTitled("Convert Succeeded...");
        ASSERT_TRUE(converted) << ReadFile(scratch_.ErrorsPath());
        EXPECT_TRUE(fs::exists(folder / "Late.rtf"));
        ASSERT_EQ(Keys(*converted, "Return"), 0);
        ASSERT_TRUE(screen.WaitGone("Convert Succeeded..."));
      } else {
        ASSERT_EQ(Keys(*summary, "Return"), 0);
      }
      ASSERT_TRUE(screen.WaitGone("Convert Stopped..."));
    }
    ExpectCleanQuit(*main);
  }
}

// A file picked in the chooser under a name that is not valid UTF-8 is
// reported as a batch from the command line reports it, and makes nothing.
TEST_F(DisplayProgram, AFilePickedUnderANameThatIsNotUtf8IsReported) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  fs::create_directories(Desktop());
  std::ofstream(Desktop() / "caf\xe9.docx") << "x";
  std::optional<Shown> main = StartBare(screen);
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  ASSERT_EQ(Keys(*main, "ctrl+o"), 0);
  ASSERT_TRUE(screen.WaitTitled(kPickerTitle)) << "no chooser";
  // The folder above is the first row, the file the second.
  ASSERT_EQ(RunXdotool({"search", "--sync", "--onlyvisible", "--name", std::string("^") + kPickerTitle + "$",
                        "windowfocus", "--sync", "%1", "key", "--delay", "30", "Down", "Down"}),
            0);
  ASSERT_EQ(RunXdotool({"key", "Return"}), 0);
  std::optional<Shown> message = screen.WaitTitled(kMessageTitle);
  ASSERT_TRUE(message) << "no message: " << ReadFile(scratch_.ErrorsPath());
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(SaveDisplayWindowPng(display_.Name(), message->id,
                                   AppCapture("MessageWindow-name-not-UTF-8").string()));
  ASSERT_EQ(Keys(*message, "Return"), 0);
  EXPECT_TRUE(screen.WaitGone(kMessageTitle));
  ExpectCleanQuit(*main);
  EXPECT_EQ(std::distance(fs::directory_iterator(Desktop()), fs::directory_iterator()), 1);
  EXPECT_TRUE(scratch_.Launches().empty());
}

// Alt+H opens Help, Down and Return choose About; About is the main
// window's modal dialog, which a click on the main window brings up again.
TEST_F(DisplayProgram, AboutByTheKeysStaysAboveItsOwner) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  std::optional<Shown> main = StartBare(screen);
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());

  // File's items with their shortcut text, then Escape.
  ASSERT_EQ(Keys(*main, "alt+f"), 0);
  std::optional<Shown> file = screen.WaitPopup();
  ASSERT_TRUE(file) << "Alt+F opened no menu";
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(SaveDisplayWindowPng(display_.Name(), file->id, AppCapture("MainWindow-File-menu").string()));
  ASSERT_EQ(RunXdotool({"key", "Escape"}), 0);
  ASSERT_TRUE(WaitFor([&] { return !screen.Popup(); }));

  ASSERT_EQ(Keys(*main, "alt+h"), 0);
  ASSERT_TRUE(screen.WaitPopup()) << "Alt+H opened no menu";
  ASSERT_EQ(RunXdotool({"key", "Down", "Return"}), 0);
  std::optional<Shown> about = screen.WaitTitled(kAboutTitle);
  ASSERT_TRUE(about) << "no About window";
  std::this_thread::sleep_for(200ms);
  // Its OK button has the focus.
  EXPECT_TRUE(SaveDisplayWindowPng(display_.Name(), about->id, AppCapture("AboutWindow-focus").string()));
  EXPECT_TRUE(Holds(WindowProperty(about->id, "WM_TRANSIENT_FOR"), "window id # " + HexId(main->id)));
  EXPECT_TRUE(Holds(WindowProperty(about->id, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG"));
  std::string state = WindowProperty(about->id, "_NET_WM_STATE");
  EXPECT_TRUE(Holds(state, "_NET_WM_STATE_MODAL")) << state;
  EXPECT_TRUE(Holds(state, "_NET_WM_STATE_SKIP_TASKBAR")) << state;

  // The person raises the main window over it, then clicks the main window
  // (there is no window manager): About comes back on top.
  screen.Raise(main->id);
  ASSERT_TRUE(StackedAbove(display_.Name(), main->id, about->id));
  int x = main->x + 20, y = main->y + kMenuBarHeight + 20;
  ASSERT_FALSE(x >= about->x && x < about->x + about->width && y >= about->y && y < about->y + about->height);
  ASSERT_EQ(Click(x, y), 0);
  EXPECT_TRUE(WaitFor([&] { return StackedAbove(display_.Name(), about->id, main->id); }, 10s));
  EXPECT_TRUE(screen.Titled(kAboutTitle));
  ASSERT_EQ(Keys(*about, "Return"), 0);
  EXPECT_TRUE(screen.WaitGone(kAboutTitle));
  ExpectCleanQuit(*main);
}

TEST_F(DisplayProgram, TheMainWindowCarriesTheProgramsClassAndIcon) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  std::optional<Shown> main = StartBare(screen);
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  std::string wmClass = WindowProperty(main->id, "WM_CLASS");
  EXPECT_TRUE(Holds(wmClass, "= \"quillbarrow\", \"Quillbarrow\"")) << wmClass;
  std::string icon = WindowProperty(main->id, "_NET_WM_ICON");
  EXPECT_TRUE(Holds(icon, "Icon (32 x 32)")) << icon.substr(0, 200);
  EXPECT_TRUE(Holds(icon, "Icon (16 x 16)")) << icon.substr(0, 200);
  // The desktop entry that a start with a display writes names that class.
  fs::path entry = scratch_.Home() / ".local/share/applications/quillbarrow.desktop";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(entry); }));
  std::string text = ReadFile(entry);
  EXPECT_TRUE(Holds(text, "\nStartupWMClass=Quillbarrow\n")) << text;
  ExpectCleanQuit(*main);
}

// A Help item whose document is missing shows the failure, each time it is
// chosen, also twice running.
TEST_F(DisplayProgram, AHelpDocumentThatCannotBeOpenedShowsTheFailure) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  // A program folder of the test's own, whose Help folder lists "Guide".
  fs::path program = scratch_.Work() / "program";
  fs::create_directories(program / "Help");
  fs::path built = programtest::ProgramPath();
  for (const char* name :
       {"quillbarrow", "quillbarrow-display.so", "Quillbarrow.map", "Quillbarrow.exp", "Quillbarrow.blk"})
    privateprogram::LinkOrCopy(built.parent_path() / name, program / name);
  std::ofstream(program / "Help" / "Guide.pdf.bak") << "%PDF";
  scratch_.environment = {"DISPLAY=" + display_.Name()};
  child_ = scratch_.Start({}, fs::path(), program / "quillbarrow");
  std::optional<Shown> main = screen.WaitTitled(kMainTitle);
  ASSERT_TRUE(main) << "no main window: " << ReadFile(scratch_.ErrorsPath());
  for (int time = 1; time <= 2; time++) {
    SCOPED_TRACE(time);
    ASSERT_EQ(Keys(*main, "alt+h"), 0);
    ASSERT_TRUE(screen.WaitPopup()) << "Alt+H opened no menu";
    // The menu opens with its first item, the document, highlighted.
    ASSERT_EQ(RunXdotool({"key", "Return"}), 0);
    std::optional<Shown> message = screen.WaitTitled(kMessageTitle);
    ASSERT_TRUE(message) << "no message";
    std::this_thread::sleep_for(200ms);
    if (time == 1) {
      EXPECT_TRUE(SaveDisplayWindowPng(display_.Name(), message->id,
                                       AppCapture("MessageWindow-Help-failure").string()));
    }
    ASSERT_EQ(Keys(*message, "Return"), 0);
    ASSERT_TRUE(screen.WaitGone(kMessageTitle));
  }
  ExpectCleanQuit(*main);
  EXPECT_TRUE(scratch_.Launches().empty());
}

// A stop signal while "convert and open?" waits for its answer: the question
// goes as its close box would take it, and the batch stops as it does
// without a display (no output, the log's line, the end by the signal).
TEST_F(DisplayProgram, AStopSignalAnswersTheWaitingQuestionAndStopsTheBatch) {
  NEED_DISPLAY(display_);
  Screen screen(display_.Name());
  ASSERT_TRUE(screen.Open());
  programtest::WriteFile(scratch_.PreferencesFile(),
                         programtest::PreferencesBytes(
                             {{offsetof(Preferences, openMode), 1}, {offsetof(Preferences, logMode), 1}}));
  // More files than open without the question.
  std::vector<std::string> names;
  for (int i = 1; i <= 13; i++) {
    names.push_back("d" + std::to_string(i) + ".docx");
    fs::copy_file(kSample, scratch_.Work() / names.back());
  }
  scratch_.environment = {"DISPLAY=" + display_.Name()};
  child_ = scratch_.Start(names);
  ASSERT_TRUE(screen.WaitTitled("Confirmation")) << "no question: " << ReadFile(scratch_.ErrorsPath());
  ASSERT_EQ(kill(child_, SIGTERM), 0);
  RunResult result = scratch_.Wait(child_, std::chrono::duration_cast<std::chrono::seconds>(kPatience));
  child_ = -1;
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 128 + SIGTERM) << result.errors;
  std::vector<std::string> files = programtest::FilesBelow(scratch_.Work());
  EXPECT_EQ(
      std::count_if(files.begin(), files.end(), [](const std::string& f) { return !Holds(f, ".docx"); }), 0);
  fs::path logs = scratch_.Home() / "Documents" / "Quillbarrow logs";
  std::vector<std::string> written = programtest::FilesBelow(logs);
  ASSERT_EQ(written.size(), 1u);
  std::string log = ReadFile(logs / written[0]);
  EXPECT_TRUE(Holds(log, "# The batch was stopped by SIGTERM")) << log;
  EXPECT_TRUE(scratch_.Launches().empty());
}

// --- A display that goes away, or never answers.

size_t OutputsIn(const fs::path& folder) {
  std::vector<std::string> files = programtest::FilesBelow(folder);
  return static_cast<size_t>(
      std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.ends_with(".rtf"); }));
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

// A program started by a test, killed at the end of the scope if still running.
struct Reaped {
  const Scratch& scratch;
  pid_t pid;
  ~Reaped() {
    if (pid > 0) scratch.Wait(pid, 0s);
  }
  RunResult Wait() {
    RunResult result = scratch.Wait(pid, std::chrono::duration_cast<std::chrono::seconds>(kPatience));
    pid = -1;
    return result;
  }
};

std::string GoneLine(const std::string& display) {
  return "quillbarrow: the display " + display + " went away; the program goes on without windows.\n";
}

// The display's server killed during a batch of files named on the command
// line, as a crash or a closed session ends it: the batch goes on without
// windows and converts every file (a question waiting on the display is
// answered as it is without one), its log is whole, its temporary files and
// its socket are gone, and the program ends with 0.
TEST(DisplayGoneProgram, ABatchGoesOnWithoutWindowsWhenTheDisplayGoesAway) {
  if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  struct Case {
    const char* name;
    int16_t openMode;
    const char* shown;  // the window on the display when it goes
  };
  const Case cases[] = {
      {"during the conversions", 0, "Progress"},
      {"while the question waits", 1, "Confirmation"},
  };
  constexpr int kFiles = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeparateXvfb server;
    ASSERT_TRUE(server.Ready()) << server.Error();
    Scratch scratch;
    programtest::WriteFile(scratch.PreferencesFile(),
                           programtest::PreferencesBytes({{offsetof(Preferences, openMode), c.openMode},
                                                          {offsetof(Preferences, logMode), 1}}));
    std::vector<std::string> names;
    for (int i = 1; i <= kFiles; i++) {
      names.push_back("f" + std::to_string(i) + ".docx");
      fs::copy_file(kSample, scratch.Work() / names.back());
    }
    scratch.environment = {"DISPLAY=" + server.Name()};
    Reaped program{scratch, scratch.Start(names)};
    {
      Screen screen(server.Name());
      ASSERT_TRUE(screen.Open());
      ASSERT_TRUE(screen.WaitTitled(c.shown)) << ReadFile(scratch.ErrorsPath());
      if (c.openMode == 0) {
        ASSERT_TRUE(WaitFor([&] { return OutputsIn(scratch.Work()) > 0; }));
      }
    }  // the test's own connection goes before the server
    size_t converted = OutputsIn(scratch.Work());
    server.End();
    RunResult result = program.Wait();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_LT(converted, static_cast<size_t>(kFiles)) << "the display went after the batch";
    EXPECT_EQ(OutputsIn(scratch.Work()), static_cast<size_t>(kFiles));
    EXPECT_EQ(Occurrences(result.errors, GoneLine(server.Name())), 1u) << result.errors;
    fs::path logs = scratch.Home() / "Documents" / "Quillbarrow logs";
    std::vector<std::string> written = programtest::FilesBelow(logs);
    ASSERT_EQ(written.size(), 1u);
    std::string log = ReadFile(logs / written[0]);
    EXPECT_EQ(Occurrences(log, "<- Writing '"), static_cast<size_t>(kFiles));
    EXPECT_FALSE(Holds(log, "# The batch was stopped")) << log;
    EXPECT_EQ(programtest::FilesBelow(scratch.Home() / ".cache"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(scratch.ServiceSocket()));
  }
}

// The idle main window whose display goes away quits as Exit does: its place
// written to the preferences, its socket and temporary folders gone; so it
// does with a pull-down open (in FLTK's own loop) or the file chooser open.
TEST(DisplayGoneProgram, TheIdleMainWindowQuitsWhenTheDisplayGoesAway) {
  if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  struct Case {
    const char* name;
    const char* keys;  // to the main window before the display goes, "" for none
    std::function<bool(const Screen&)> shown;
  };
  const Case cases[] = {
      {"idle", "", [](const Screen&) { return true; }},
      {"with a pull-down open", "F10", [](const Screen& screen) { return screen.WaitPopup().has_value(); }},
      {"with the file chooser open", "ctrl+o",
       [](const Screen& screen) { return screen.WaitTitled(kPickerTitle).has_value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeparateXvfb server;
    ASSERT_TRUE(server.Ready()) << server.Error();
    Scratch scratch;
    scratch.environment = {"DISPLAY=" + server.Name()};
    Reaped program{scratch, scratch.Start({})};
    {
      Screen screen(server.Name());
      ASSERT_TRUE(screen.Open());
      std::optional<Shown> main = screen.WaitTitled(kMainTitle);
      ASSERT_TRUE(main) << ReadFile(scratch.ErrorsPath());
      if (*c.keys) {
        ScopedEnv onServer("DISPLAY", server.Name().c_str());
        ASSERT_EQ(Keys(*main, c.keys), 0);
      }
      ASSERT_TRUE(c.shown(screen));
    }
    ASSERT_TRUE(fs::exists(scratch.ServiceSocket()));
    server.End();
    RunResult result = program.Wait();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, GoneLine(server.Name()));
    EXPECT_TRUE(fs::exists(scratch.PreferencesFile()));
    EXPECT_FALSE(fs::exists(scratch.ServiceSocket()));
    EXPECT_EQ(programtest::FilesBelow(scratch.Home() / ".cache"), std::vector<std::string>{});
  }
}

// A display that takes the connection and never answers (a listener on
// loopback that accepts nothing it is sent): the files named on the command
// line convert without windows once the open's few seconds have passed.
TEST(DisplayGoneProgram, ADisplayThatNeverAnswersIsGivenUpAfterAFewSeconds) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  int number = -1;
  for (int n = 40; n < 100 && number < 0; n++) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(6000 + n));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) number = n;
  }
  ASSERT_GE(number, 0) << "no free display port on loopback";
  ASSERT_EQ(listen(listener, 8), 0);
  Scratch scratch;
  std::vector<std::string> names = {"a.docx", "b.docx", "c.docx"};
  for (const std::string& name : names) fs::copy_file(kSample, scratch.Work() / name);
  std::string display = "127.0.0.1:" + std::to_string(number);
  scratch.environment = {"DISPLAY=" + display};
  auto started = std::chrono::steady_clock::now();
  RunResult result =
      scratch.Run(names, fs::path(), std::chrono::duration_cast<std::chrono::seconds>(kPatience));
  auto took = std::chrono::steady_clock::now() - started;
  close(listener);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(OutputsIn(scratch.Work()), names.size());
  EXPECT_EQ(result.errors, "quillbarrow: the display " + display +
                               " did not answer within 5 seconds; the program goes on without windows.\n");
  EXPECT_GE(took, 5s);
  EXPECT_LT(took, 30s);
}

// A display that stops answering (a frozen or suspended server, a remote
// display whose network went away: here Xvfb stopped by SIGSTOP), before the
// open or after it, with a stop signal or without. No wait on it outlasts
// its deadline: past it the display is lost as when it dies (a batch goes on
// without windows, the idle window quits as Exit does); a stop signal ends
// the program at once, whatever the display does, with its socket and its
// temporary folders gone.
TEST(DisplayGoneProgram, ADisplayThatStopsAnsweringHoldsNothingPastItsDeadline) {
  if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  struct Case {
    const char* name;
    int files;  // on the command line; 0 for a bare start
    bool windowManager;
    bool beforeOpen;                        // frozen before the program starts, else once its window shows
    std::chrono::milliseconds signalAfter;  // SIGTERM this long after the freeze; 0 for none
    int status;
    bool goneLine;  // standard error says the display went away
    // After the freeze, or after the signal: a batch's bound leaves it time
    // for the files left once the display is given up.
    std::chrono::milliseconds within;
  };
  const Case cases[] = {
      {"a batch whose display stops", 300, false, false, 0ms, 0, true, 45s},
      {"a batch whose managed display stops", 300, true, false, 0ms, 0, true, 45s},
      {"the idle window whose display stops", 0, false, false, 0ms, 0, true, 15s},
      {"the idle managed window whose display stops", 0, true, false, 0ms, 0, true, 15s},
      {"a batch whose display stops, then SIGTERM", 300, false, false, 500ms, 128 + SIGTERM, false, 3s},
      {"the idle window whose display stops, then SIGTERM", 0, false, false, 500ms, 128 + SIGTERM, false, 3s},
      {"a silent open, SIGTERM at 0.5 s", 0, false, true, 500ms, 128 + SIGTERM, false, 3s},
      {"a silent open, SIGTERM at 1 s", 0, false, true, 1000ms, 128 + SIGTERM, false, 3s},
      {"a silent open, SIGTERM at 2 s", 3, false, true, 2000ms, 128 + SIGTERM, false, 3s},
      {"a silent open, SIGTERM at 4 s", 3, false, true, 4000ms, 128 + SIGTERM, false, 3s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeparateXvfb server;
    ASSERT_TRUE(server.Ready()) << server.Error();
    std::unique_ptr<WindowManager> manager;
    if (c.windowManager) {
      if (!WindowManager::Installed()) continue;
      ScopedEnv onServer("DISPLAY", server.Name().c_str());
      manager = std::make_unique<WindowManager>();
      ASSERT_TRUE(manager->Running());
    }
    Scratch scratch;
    // The outputs are not opened: no question waits for the person.
    programtest::WriteFile(scratch.PreferencesFile(),
                           programtest::PreferencesBytes(
                               {{offsetof(Preferences, openMode), 0}, {offsetof(Preferences, logMode), 1}}));
    std::vector<std::string> names;
    for (int i = 1; i <= c.files; i++) {
      names.push_back("f" + std::to_string(i) + ".docx");
      fs::copy_file(kSample, scratch.Work() / names.back());
    }
    scratch.environment = {"DISPLAY=" + server.Name()};
    if (c.beforeOpen) server.Freeze();
    Reaped program{scratch, scratch.Start(names)};
    if (!c.beforeOpen) {
      {
        Screen screen(server.Name());
        ASSERT_TRUE(screen.Open());
        ASSERT_TRUE(screen.WaitTitled(c.files ? "Progress" : kMainTitle)) << ReadFile(scratch.ErrorsPath());
        if (c.files) {
          ASSERT_TRUE(WaitFor([&] { return OutputsIn(scratch.Work()) > 0; }));
        }
      }  // the test's own connection goes before the freeze
      server.Freeze();
    }
    auto frozen = std::chrono::steady_clock::now();
    if (c.signalAfter > 0ms) {
      std::this_thread::sleep_for(c.signalAfter);
      kill(program.pid, SIGTERM);
    }
    auto from = std::chrono::steady_clock::now();
    RunResult result = program.Wait();
    auto took = std::chrono::steady_clock::now() - from;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, c.status) << result.errors;
    EXPECT_LT(took, c.within) << "after "
                              << std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - frozen)
                                     .count()
                              << " ms";
    if (c.status == 0) {
      EXPECT_EQ(OutputsIn(scratch.Work()), static_cast<size_t>(c.files));
    }
    EXPECT_EQ(Occurrences(result.errors, GoneLine(server.Name())), c.goneLine ? 1u : 0u) << result.errors;
    std::vector<std::string> left = programtest::FilesBelow(scratch.Work());
    for (const std::string& name : left) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    EXPECT_EQ(programtest::FilesBelow(scratch.Home() / ".cache"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(scratch.ServiceSocket()));
    // The server first, which the window manager would wait on.
    server.End();
    manager.reset();
  }
}

// --- The main window captured in process, in a private program folder (the
// developer marker and the Recent Files list are the program folder's).

struct CaptureRun {
  fs::path file;
  bool saved = false;
  Capture capture;
  RECT client{};
  std::vector<std::string> rows;
};
CaptureRun* gCapture = nullptr;
// Where the private copy writes the captures.
constexpr char kCapturesVariable[] = "QB_TEST_CAPTURES";
WindowDriver* gCaptureDriver = nullptr;
int gCaptureTicks = 0;
constexpr int kCaptureTicksToGiveUp = 1500;  // 30 seconds of 20 ms

// Once the main window is up: its capture, then Ctrl+Q. A window that never
// comes ends the loop.
void CaptureWhenShown(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND window = MainWindowHandle();
  if (!window || !IsWindowVisible(window)) {
    if (++gCaptureTicks == kCaptureTicksToGiveUp) {
      KillTimer(nullptr, timer);
      PostQuitMessage(0);
    }
    return;
  }
  KillTimer(nullptr, timer);
  GetClientRect(window, &gCapture->client);
  gCapture->rows = gCaptureDriver->Items(window, 5007);
  gCapture->saved = SaveWindowPng(window, gCapture->file.string(), &gCapture->capture);
  gCaptureDriver->Key(window, 'Q', KF_CONTROL_BIT);
}

TEST(DisplayMainWindow, IsCapturedInBothModes) {
  if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  if (!privateprogram::InPrivateFolder()) {
    // The private folder goes afterwards: the captures go beside the build's tests.
    fs::path captures = privateprogram::OwnFolder() / "window-captures" / "app";
    fs::create_directories(captures);
    ScopedEnv folder(kCapturesVariable, captures.c_str());
    std::string output;
    EXPECT_EQ(privateprogram::RunCurrentTest(&output), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    return;
  }
  XvfbDisplay display;
  ASSERT_TRUE(display.Ready()) << display.Error();
  TempHome home;
  fs::create_directories(home.Join("Documents"));
  InitProgramFolder();
  fs::path program = gProgramFolder;
  std::vector<ShellLaunch> launches;
  SetShellLaunchRecord(&launches);
  // Two recent files in two folders.
  fs::path docs = home.Join("docs");
  fs::create_directories(docs / "old");
  std::ofstream(docs / "Report.docx") << "x";
  std::ofstream(docs / "old" / "Letter.docx") << "x";
  const char* captures = std::getenv(kCapturesVariable);
  ASSERT_NE(captures, nullptr);
  const struct {
    const char* name;
    bool developer;
    std::vector<std::string> rows;
  } cases[] = {
      {"MainWindow-normal", false, {}},
      {"MainWindow-developer", true, {"Report.docx", "Letter.docx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.developer) {
      std::ofstream(program / "Quillbarrow.foo") << "";
      std::ofstream(program / "Quillbarrow.lst", std::ios::binary)
          << (docs / "Report.docx").string() << "\r\n"
          << (docs / "old" / "Letter.docx").string() << "\r\n";
    }
    gQuit = gRunning = gQuitAfterBatch = 0;
    Dispose(&gLanguage);
    CaptureRun run;
    run.file = fs::path(captures) / (std::string(c.name) + ".png");
    {
      WindowDriver driver(WindowDriver::Mode::kDisplay);
      gCapture = &run;
      gCaptureDriver = &driver;
      gCaptureTicks = 0;
      SetTimer(nullptr, 0, 20, CaptureWhenShown);
      char line[] = "";
      EXPECT_EQ(WinMain(nullptr, nullptr, line, 1), 0);
      gCapture = nullptr;
      gCaptureDriver = nullptr;
    }
    EXPECT_LT(gCaptureTicks, kCaptureTicksToGiveUp) << "the main window was never shown";
    ASSERT_TRUE(run.saved);
    EXPECT_EQ(run.capture.width, run.client.right);
    EXPECT_EQ(run.capture.height, run.client.bottom);
    // Developer mode grows the window round the Recent Files group.
    if (c.developer) {
      EXPECT_GT(run.client.right, PixelsX(180));
    } else {
      EXPECT_EQ(run.client.right, PixelsX(180));
      EXPECT_EQ(run.client.bottom, PixelsY(140));
    }
    EXPECT_EQ(run.rows, c.rows);
    // The picture, the text and the frames: far from a blank window's one colour.
    EXPECT_GT(run.capture.Colours(), 4u);
    std::string png = ReadFile(run.file);
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  }
  SetShellLaunchRecord(nullptr);
  gQuit = gRunning = gQuitAfterBatch = 0;
  EXPECT_TRUE(launches.empty());
}

}  // namespace
