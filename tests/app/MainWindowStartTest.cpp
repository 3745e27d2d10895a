// WinMain in process, started without files, with the window driver in a
// private program folder: the main window in normal and developer mode, its
// place kept across runs, the keys of its loop, quitting during a batch, and
// a stop signal to the idle window.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/OMainWindow.h"
#include "app/Orvex.h"
#include "foundation/OLanguage.h"
#include "platform/dde.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/app/PrivateProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"

namespace {

namespace fs = std::filesystem;
using namespace mainwindowtest;

// Runs WinMain inside the test process, feeds it scripted steps through the window driver, and
// checks what the steps saw together with the globals and files left behind. Each test first
// starts itself again in a private program folder, and its body runs only there, hence the
// inPrivateFolder check at the top. A body stores preferences and marker files, then calls Start,
// which makes its steps wait for the main window. Look copies the window's state into a Seen,
// because the window no longer exists when WinMain has returned and the assertions run.
const fs::path kSample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a step saw of the running main window.
struct Seen {
  bool running = false;
  RECT outer{};
  RECT client{};
  RECT group{};
  std::vector<std::string> bar;
  std::vector<bool> checks;
  std::vector<std::string> rows;
  // Both positions stay -1 in normal mode, whose menu bar lacks the two popups, and also when no
  // item is checked.
  int targetCheck = -1;
  int levelCheck = -1;
};

int CheckedPosition(HMENU popup) {
  for (int i = 0; i < GetMenuItemCount(popup); i++)
    if (GetMenuState(popup, UINT(i), MF_BYPOSITION) & MF_CHECKED) return i;
  return -1;
}

// Call it from a step, while the window lives. Without a window it returns the defaults, with
// running false.
Seen Look(WindowDriver& d) {
  Seen seen;
  HWND window = MainWindowHandle();
  seen.running = gRunning == 1 && window != nullptr;
  if (!window) return seen;
  GetWindowRect(window, &seen.outer);
  GetClientRect(window, &seen.client);
  // Screen coordinates, like outer; client starts at 0, 0 instead.
  GetWindowRect(GetDlgItem(window, 5006), &seen.group);
  HMENU bar = GetMenu(window);
  for (int i = 0; i < GetMenuItemCount(bar); i++) {
    char text[64];
    GetMenuStringA(bar, UINT(i), text, sizeof text, MF_BYPOSITION);
    seen.bar.push_back(text);
  }
  for (int id : {5003, 5004, 5005}) seen.checks.push_back(d.Checked(window, id));
  seen.rows = d.Items(window, 5007);
  // Only developer mode has five menus. Positions 3 and 4, Target and Message, do not exist on the
  // shorter bar.
  if (GetMenuItemCount(bar) == 5) {
    seen.targetCheck = CheckedPosition(GetSubMenu(bar, 3));
    seen.levelCheck = CheckedPosition(GetSubMenu(bar, 4));
  }
  return seen;
}

// Steps for the main window: one that finds no window yet (a wait of start-up
// came first) comes back after a short timer, when the loop waits again.
std::vector<WindowDriver::Step>& Deferred() {
  static std::vector<WindowDriver::Step> steps;
  return steps;
}

// A timer callback gets no pointer of its own, so it finds the driver here. Not owned, and set
// only while Start runs WinMain.
WindowDriver* gStartDriver = nullptr;

void RetryDeferred(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer repeats until it is killed, and each deferral sets its own, so each must fire just
  // once.
  KillTimer(nullptr, id);
  // The list is emptied before the steps go back to the driver, so one that is deferred again
  // lands in a fresh list. The clear is needed because a moved-from vector has no promised
  // content.
  std::vector<WindowDriver::Step> steps = std::move(Deferred());
  Deferred().clear();
  for (WindowDriver::Step& step : steps) gStartDriver->AddStep(std::move(step));
}

WindowDriver::Step WhenShown(WindowDriver::Step step) {
  return [step](WindowDriver& d) {
    if (MainWindowHandle()) {
      step(d);
      return;
    }
    // Wrapped again, since the window may still be missing at the next try: a step that finds it
    // on its third try has been deferred twice.
    Deferred().push_back(WhenShown(step));
    // Without a window the timer belongs to the thread, so the callback runs when a message loop
    // dispatches it.
    SetTimer(nullptr, 0, 10, RetryDeferred);
  };
}

class StartTest : public testing::Test {
 protected:
  // Outside the private folder this only runs the same test as a child process and judges its
  // outcome; the child takes the second half.
  void SetUp() override {
    if (!privateprogram::InPrivateFolder()) {
      std::string output;
      int status = privateprogram::RunCurrentTest(&output);
      EXPECT_EQ(status, 0) << output;
      // Status 0 alone would also come from a run whose filter matched nothing. The summary line
      // proves that one test ran and passed.
      EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
      return;
    }
    inPrivateFolder = true;
    fs::create_directories(home.Join("Documents"));
    InitProgramFolder();
    program = gProgramFolder;
    SetMainWindowWithoutDisplay(1);
    SetShellLaunchRecord(&launches);
  }
  void TearDown() override {
    if (!inPrivateFolder) return;
    SetMainWindowWithoutDisplay(0);
    // The record points at a member of this fixture and must not outlive it.
    SetShellLaunchRecord(nullptr);
    SetProgressWindowMaker(nullptr);
    gQuit = gRunning = gQuitAfterBatch = 0;
  }

  // The mode hangs on whether the marker file exists, and a change counts from the next Start.
  // Removing a file that is not there is no error, so switching off twice is fine.
  void SetDeveloperMode(bool on) {
    if (on)
      std::ofstream(program / "Quillbarrow.foo") << "";
    else
      fs::remove(program / "Quillbarrow.foo");
  }

  // Stores preferences for the next start: the defaults changed by edit.
  template <typename Edit>
  void StorePreferences(Edit edit) {
    // Starting from the defaults keeps a case from inheriting what an earlier run left in
    // gPreferences.
    SetDefaultPreferences(&gPreferences);
    edit(gPreferences);
    SavePreferences();
  }

  // WinMain started without files; each step runs when the loop would wait.
  int Start(std::vector<WindowDriver::Step> steps) {
    // A finished run leaves gQuit at 1, and the tests that loop over cases start WinMain again in
    // the same process.
    gQuit = gRunning = gQuitAfterBatch = 0;
    Dispose(&gLanguage);
    WindowDriver driver;
    gStartDriver = &driver;
    Deferred().clear();
    for (WindowDriver::Step& step : steps) driver.AddStep(WhenShown(std::move(step)));
    char line[] = "";
    int status = WinMain(nullptr, nullptr, line, 1);
    // The driver is a local of this function, so the pointer must not survive it.
    gStartDriver = nullptr;
    return status;
  }

  // The preferences the last run wrote.
  Preferences Stored() {
    // Overwrites gPreferences from the file, so a test sees what was saved and not what was left
    // in memory.
    LoadPreferences();
    return gPreferences;
  }

  bool inPrivateFolder = false;
  TempHome home;
  fs::path program;
  std::vector<ShellLaunch> launches;
};

TEST_F(StartTest, NormalModeShowsTheTemplateAndTheCloseBoxQuitsKeepingThePlace) {
  if (!inPrivateFolder) return;
  StorePreferences([](Preferences& p) {
    p.showIntermediateXml = 1;
    p.showFinalDocument = 1;
  });
  Seen seen;
  EXPECT_EQ(Start({[&](WindowDriver& d) {
              seen = Look(d);
              d.CloseBox(MainWindowHandle());
            }}),
            0);
  EXPECT_TRUE(seen.running);
  // 180 x 140 dialog units: 270 x 227 pixels.
  EXPECT_EQ(seen.client.right, 270);
  // A vertical unit is 13/8 of a pixel here: 140 * 13 / 8 = 227.5, cut to 227.
  EXPECT_EQ(seen.client.bottom, 227);
  EXPECT_EQ(seen.bar, (std::vector<std::string>{"&File", "&Edit", "&Help"}));
  EXPECT_EQ(seen.checks, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(gQuit, 1);
  EXPECT_EQ(gMainWindow, nullptr);
  Preferences stored = Stored();
  EXPECT_EQ(stored.windowRect.saved, 1);
  EXPECT_EQ(stored.windowRect.left, seen.outer.left);
  EXPECT_EQ(stored.windowRect.top, seen.outer.top);
  EXPECT_EQ(stored.windowRect.width, seen.outer.right - seen.outer.left);
  EXPECT_EQ(stored.windowRect.height, seen.outer.bottom - seen.outer.top);
  EXPECT_EQ(stored.savedInDeveloperMode, 0);
  EXPECT_FALSE(fs::exists(program / "Quillbarrow.lst"));
}

TEST_F(StartTest, DeveloperModeGrowsTheWindowAndItsEditingKeysIssueNothing) {
  if (!inPrivateFolder) return;
  SetDeveloperMode(true);
  fs::path docs = home.Join("docs");
  fs::create_directories(docs);
  // The list drops a line whose file is missing, so the file must exist; nothing converts it here.
  std::ofstream(docs / "a.docx") << "x";
  std::string line = (docs / "a.docx").string() + "\r\n";
  std::ofstream(program / "Quillbarrow.lst", std::ios::binary) << line;
  StorePreferences([](Preferences& p) {
    p.target = 2;
    p.messageLevel = 3;
    p.dumpParamBlocks = 1;
  });
  Seen first, second;
  auto keys = [&](WindowDriver& d) {
    first = Look(d);
    HWND window = MainWindowHandle();
    for (WPARAM key : {WPARAM('Z'), WPARAM('X'), WPARAM('C'), WPARAM('V')})
      d.Key(window, key, KF_CONTROL_BIT);
    d.Key(window, VK_DELETE);
  };
  auto quit = [&](WindowDriver& d) {
    // Looks in a later step, when the loop has handled the keys. In the first step their effect
    // would not show yet.
    second = Look(d);
    d.Key(MainWindowHandle(), 'Q', KF_CONTROL_BIT);
  };
  EXPECT_EQ(Start({keys, quit}), 0);
  EXPECT_TRUE(first.running);
  EXPECT_EQ(first.bar, (std::vector<std::string>{"&File", "&Edit", "&Help", "&Target", "&Message"}));
  EXPECT_EQ(first.outer.right - first.outer.left, first.group.right + 10);
  EXPECT_EQ(first.outer.bottom - first.outer.top, first.group.bottom + 10);
  EXPECT_EQ(first.checks, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(first.targetCheck, 2);
  EXPECT_EQ(first.levelCheck, 3);
  EXPECT_EQ(first.rows, (std::vector<std::string>{"a.docx"}));
  // Delete would have emptied the list.
  EXPECT_EQ(second.rows, first.rows);
  EXPECT_EQ(gQuit, 1);
  EXPECT_EQ(Read(program / "Quillbarrow.lst"), line);
  EXPECT_EQ(Stored().savedInDeveloperMode, 1);
}

TEST_F(StartTest, APlaceIsAppliedOnlyInTheModeThatSavedIt) {
  if (!inPrivateFolder) return;
  struct Case {
    bool developer;
    int16_t savedIn;
    bool applied;
  } cases[] = {{false, 0, true}, {false, 1, false}, {true, 1, true}, {true, 0, false}};
  for (const Case& c : cases) {
    SetDeveloperMode(c.developer);
    StorePreferences([&](Preferences& p) {
      // The fields are saved, top, left, height and width, so the right edge is 100 + 444 = 544
      // and the bottom 120 + 333 = 453.
      p.windowRect = WindowPlace{1, 120, 100, 333, 444};
      p.savedInDeveloperMode = c.savedIn;
    });
    Seen seen;
    EXPECT_EQ(Start({[&](WindowDriver& d) {
                seen = Look(d);
                d.MenuCommand(MainWindowHandle(), 20106);
              }}),
              0);
    std::string what =
        std::string(c.developer ? "developer" : "normal") + " mode, saved in " + std::to_string(c.savedIn);
    if (c.applied) {
      EXPECT_EQ(seen.outer.left, 100) << what;
      EXPECT_EQ(seen.outer.top, 120) << what;
      EXPECT_EQ(seen.outer.right, 544) << what;
      EXPECT_EQ(seen.outer.bottom, 453) << what;
    } else {
      // The template's place: 10, 10 dialog units.
      EXPECT_EQ(seen.outer.left, 15) << what;
      // 10 * 13 / 8 = 16.25, cut to 16; across it is 10 * 6 / 4 = 15.
      EXPECT_EQ(seen.outer.top, 16) << what;
    }
    // The closing place is stored, and comes back whole at the next start.
    Preferences stored = Stored();
    // Holds for the ignored places too: the closing place replaces them in the file.
    EXPECT_EQ(stored.windowRect.left, seen.outer.left) << what;
    EXPECT_EQ(stored.windowRect.height, seen.outer.bottom - seen.outer.top) << what;
  }
}

TEST_F(StartTest, QuittingDuringABatchStopsItAndQuitsOnceItHasReturned) {
  if (!inPrivateFolder) return;
  fs::path source = fs::path(home.Join("in")) / "a.docx";
  fs::create_directories(source.parent_path());
  fs::copy_file(kSample, source);
  struct Case {
    const char* what;
    bool closeBox;
  } cases[] = {{"close box", true}, {"Exit", false}};
  for (const Case& c : cases) {
    // The record is one static for the whole process, so each case must clear it before counting.
    Batch() = BatchRecord();
    SetProgressWindowMaker(MakeRecordingSink);
    StorePreferences([](Preferences& p) { p.openMode = 0; });
    bool stillThere = false;
    EXPECT_EQ(Start({[&](WindowDriver& d) {
                       HWND window = MainWindowHandle();
                       // The drop goes first, so that the close or Exit message is dispatched by
                       // the recording display's poll, inside the running batch.
                       d.DropFiles(window, {source.string()});
                       if (c.closeBox)
                         d.CloseBox(window);
                       else
                         d.MenuCommand(window, 20106);
                       // Runs only if the loop waited again: it must not.
                     },
                     [&](WindowDriver&) { stillThere = MainWindowHandle() != nullptr; }}),
              0)
        << c.what;
    EXPECT_EQ(Batch().batches, 1) << c.what;
    EXPECT_EQ(Batch().stops, 1) << c.what;
    EXPECT_FALSE(fs::exists(source.parent_path() / "a.rtf")) << c.what;
    EXPECT_FALSE(stillThere) << c.what;
    EXPECT_EQ(gQuit, 1) << c.what;
    EXPECT_EQ(gMainWindow, nullptr) << c.what;
    // Back at 0: the loop has acted on the postponed quit.
    EXPECT_EQ(gQuitAfterBatch, 0) << c.what;
    EXPECT_EQ(Stored().windowRect.saved, 1) << c.what;
  }
}

// A stop signal to the idle main window quits as Exit does: the window's
// place kept, the service's socket and the program's own temporary folder
// gone; the signal stays recorded, for the program to end by it.
TEST_F(StartTest, AStopSignalToTheIdleWindowQuitsAsExitDoes) {
  if (!inPrivateFolder) return;
  std::string socket, own;
  bool served = false;
  Seen seen;
  EXPECT_EQ(Start({[&](WindowDriver& d) {
              seen = Look(d);
              own = gTempFolder;
              // The socket must be seen while the window runs; otherwise its absence at the end
              // would prove nothing.
              served = DdeServicePath("Quillbarrow", false, &socket) && fs::exists(socket);
              raise(SIGTERM);
            }}),
            0);
  EXPECT_TRUE(seen.running);
  EXPECT_TRUE(served) << socket;
  EXPECT_EQ(StopSignal(), SIGTERM);
  EXPECT_EQ(gQuit, 1);
  EXPECT_EQ(gMainWindow, nullptr);
  EXPECT_EQ(Stored().windowRect.saved, 1);
  EXPECT_FALSE(fs::exists(socket)) << socket;
  // An empty path would make the next check pass without testing anything.
  EXPECT_FALSE(own.empty());
  EXPECT_FALSE(fs::exists(own)) << own;
}

}  // namespace
