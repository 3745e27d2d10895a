// The program's own windows drawn by the FLTK back end under an Xvfb of the
// test's own: each is captured while it is shown (a modal one from its
// script, then closed through the driver) into window-captures/app/ beside
// the test program, and the image is checked against the window: its client
// size, more than a blank window's colours, and what the window holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/OAboutWindow.h"
#include "app/OPrefWindow.h"
#include "app/OProgWindow.h"
#include "app/Orvex.h"
#include "engine/OTranslatorRegistry.h"
#include "foundation/OAlloc.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "platform/win32.h"
#include "tests/app/BatchTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Png.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/Xvfb.h"
#include "translators/OTranslator.h"

namespace {

namespace fs = std::filesystem;

#define NEED_DISPLAY(display)                                                          \
  do {                                                                                 \
    if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb or xdotool is not installed"; \
    ASSERT_TRUE((display).Ready()) << (display).Error();                               \
  } while (0)

fs::path CaptureFolder() {
  fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "window-captures" / "app";
  fs::create_directories(folder);
  return folder;
}

// A modal window that is still open after 15 seconds ends with -2, so that a
// close the driver failed to deliver fails the test instead of hanging it.
HWND gGuarded = nullptr;
UINT_PTR gGuard = 0;
bool gTimedOut = false;
void EndGuarded(HWND, UINT, UINT_PTR, DWORD) {
  gTimedOut = true;
  EndDialog(gGuarded, -2);
}
void Guard(HWND dialog) {
  gGuarded = dialog;
  gTimedOut = false;
  gGuard = SetTimer(nullptr, 0, 15000, EndGuarded);
}
// True when the guarded window closed in time.
bool Unguard() {
  KillTimer(nullptr, gGuard);
  gGuard = 0;
  gGuarded = nullptr;
  return !gTimedOut;
}

// The control's rectangle in its dialog's client area, in pixels.
RECT ControlRect(HWND dialog, int id) {
  RECT outer{}, client{}, control{};
  GetWindowRect(dialog, &outer);
  GetClientRect(dialog, &client);
  GetWindowRect(GetDlgItem(dialog, id), &control);
  LONG left = outer.left + kFrameWidth, top = outer.bottom - kFrameWidth - client.bottom;
  return {control.left - left, control.top - top, control.right - left, control.bottom - top};
}

const unsigned char* Pixel(const Capture& image, LONG x, LONG y) {
  return &image.rgb[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3];
}

// The number of different colours inside the rectangle (clipped to the image).
size_t RegionColours(const Capture& image, RECT r) {
  std::set<std::tuple<int, int, int>> colours;
  for (LONG y = std::max(r.top, LONG{0}); y < std::min(r.bottom, static_cast<LONG>(image.height)); y++)
    for (LONG x = std::max(r.left, LONG{0}); x < std::min(r.right, static_cast<LONG>(image.width)); x++) {
      const unsigned char* p = Pixel(image, x, y);
      colours.insert({p[0], p[1], p[2]});
    }
  return colours.size();
}

// Saves the window's client area as NAME.png and checks the image: a PNG of
// the client size with more colours than a blank window has.
void SaveAndCheck(HWND window, const std::string& name, Capture* image) {
  fs::path file = CaptureFolder() / (name + ".png");
  ASSERT_TRUE(SaveWindowPng(window, file.string(), image)) << name;
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(image->width, client.right) << name;
  EXPECT_EQ(image->height, client.bottom) << name;
  EXPECT_GT(image->Colours(), 4u) << name;
  std::ifstream png(file, std::ios::binary);
  char signature[8] = {};
  png.read(signature, sizeof signature);
  EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0) << name;
}

// More than a flat fill where the control is: a label, a frame, a picture.
bool Drawn(const Capture& image, HWND dialog, int id) {
  return RegionColours(image, ControlRect(dialog, id)) > 2;
}

// Scripts the next dialog of the template: guarded, saved as NAME.png and
// checked, each control of drawn seen drawn, check run, then closed by a
// click on close.
using ImageCheck = std::function<void(WindowDriver&, HWND, const Capture&)>;
void ScriptCapture(WindowDriver& driver, const char* templateName, const std::string& name,
                   const std::vector<int>& drawn, int close, const ImageCheck& check) {
  driver.ScriptDialog(templateName, [=](WindowDriver& d, HWND dialog) {
    Guard(dialog);
    Capture image;
    SaveAndCheck(dialog, name, &image);
    for (int id : drawn) EXPECT_TRUE(Drawn(image, dialog, id)) << name << ": control " << id;
    check(d, dialog, image);
    d.Click(dialog, close);
  });
}

class WindowCaptureTest : public testing::Test {
 protected:
  XvfbDisplay display_;
};

TEST_F(WindowCaptureTest, AProgressWindowMidBatch) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  ASSERT_TRUE(WindowsOnDisplay());
  CProgWindow* progress = new CProgWindow();
  HWND window = progress->window;
  // The second of three files, being read, the bar at 60%.
  progress->SetHeading(10202);
  progress->SetCount(3);
  progress->ClearStop();
  progress->DecrementCount();
  progress->SetLabel(10204);
  progress->SetFile(10208, "Quarterly report.docx", "Word2007");
  progress->SetProgress(120, 200);
  progress->SetStatus(10214, 60);
  EXPECT_EQ(progress->PumpOnce(), 0);
  driver.Pump();
  EXPECT_EQ(driver.Text(window, 5200), "Files remaining to be converted:");
  EXPECT_EQ(driver.Text(window, 5201), "2");
  EXPECT_EQ(driver.Text(window, 5203), "Quarterly report.docx\n(Word2007)");
  EXPECT_EQ(driver.Text(window, 5206), "Reading source data... 60%");
  EXPECT_EQ(driver.Progress(window, 5205), 120);
  Capture image;
  SaveAndCheck(window, "ProgWindow", &image);
  // The bar is filled up to its position: blue at a fifth of its width, not at
  // nine tenths.
  RECT bar = ControlRect(window, 5205);
  ASSERT_GT(bar.right - bar.left, 10);
  ASSERT_LE(bar.right, image.width);
  ASSERT_LE(bar.bottom, image.height);
  LONG middle = (bar.top + bar.bottom) / 2;
  auto Blue = [&](LONG x) {
    const unsigned char* p = Pixel(image, x, middle);
    return p[2] > 150 && p[0] < 100 && p[1] < 100;
  };
  EXPECT_TRUE(Blue(bar.left + (bar.right - bar.left) / 5));
  EXPECT_FALSE(Blue(bar.left + (bar.right - bar.left) * 9 / 10));
  // The file's two lines and the status are drawn.
  EXPECT_GT(RegionColours(image, ControlRect(window, 5203)), 2u);
  EXPECT_GT(RegionColours(image, ControlRect(window, 5206)), 2u);
  Dispose(&progress);
}

// A message window's style, its text and the buttons that show.
struct MessageCase {
  const char* name;
  AlertStyle style;
  const char* caption;
  std::vector<int> buttons;
};

const MessageCase kMessages[] = {
    {"MessageWindow-0", 0, "Message", {5903}},
    {"MessageWindow-0x12", kAlertIconInfo | kAlertThirdButton, "Message", {5903, 5905}},
    {"MessageWindow-0x4A",
     (AlertStyle(10162) << 16) | kAlertTitleId | kAlertSecondButton | kAlertIconInfo,
     "Canceling...",
     {5903, 5904}},
};

TEST_F(WindowCaptureTest, MessageWindowsOfEachStyle) {
  NEED_DISPLAY(display_);
  for (const MessageCase& row : kMessages) {
    SCOPED_TRACE(row.name);
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    std::vector<int> drawn = row.buttons;
    drawn.insert(drawn.end(), {5900, 5901});  // the icon and the text
    ScriptCapture(driver, "MessageWindow", row.name, drawn, row.buttons.back(),
                  [&row](WindowDriver& d, HWND dialog, const Capture& image) {
                    EXPECT_EQ(d.Text(dialog, 0), row.caption);
                    for (int id : {5903, 5904, 5905}) {
                      bool shown = std::find(row.buttons.begin(), row.buttons.end(), id) != row.buttons.end();
                      EXPECT_EQ(d.Visible(dialog, id), shown) << "button " << id;
                      // Where no button shows, the background alone.
                      if (!shown) {
                        EXPECT_FALSE(Drawn(image, dialog, id)) << "button " << id;
                      }
                    }
                  });
    CFail failure(kFileInaccessible, 321, "OEngineImp");
    int16_t answer = AlertById(&failure, 10109, row.style, "Quarterly report.docx");
    EXPECT_TRUE(Unguard());
    EXPECT_EQ(answer, row.buttons.back());
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].detail,
              "error " + std::to_string(kFileInaccessible) + " at OEngineImp:321");
  }
}

TEST_F(WindowCaptureTest, AQuestion) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  ScriptCapture(driver, "ConfirmWindow", "ConfirmWindow", {6000, 6001, 6002, 6003, 6004}, 6003,
                [](WindowDriver& d, HWND dialog, const Capture&) {
                  EXPECT_EQ(d.Text(dialog, 6001).substr(0, 40), "You are trying to convert and open 13 fi");
                });
  int16_t dontAsk = 0;
  EXPECT_EQ(Confirm(&dontAsk, 10138, 13), 0);
  EXPECT_TRUE(Unguard());
  EXPECT_EQ(dontAsk, 0);
  EXPECT_EQ(driver.Questions().size(), 1u);
}

// The Preferences window's tabs and the controls of each page.
constexpr int kPrefOk = 5100, kPrefCancel = 5101, kTabs = 5103;
const std::vector<std::vector<int>> kPages = {
    {5121, 5104},
    {5122, 5105, 5106},
    {5107, 5123, 5108, 5109},
    {5110, 5124, 5111, 5112, 5113},
    {5114, 5115, 5116, 5117},
};

void SetName(UniName* name, const char* text) {
  std::memset(name, 0, sizeof *name);
  CToUniName(name, text);
}

class PrefCaptureTest : public WindowCaptureTest {
 protected:
  void SetUp() override {
    std::strcpy(savedProgramFolder_, gProgramFolder);
    std::strcpy(savedLogFolder_, gLogFolder);
    std::strcpy(gProgramFolder, (home_.Join("program") + "/").c_str());
    // Shown, never opened: a fixed text keeps the captures alike from run to run.
    std::strcpy(gLogFolder, "/home/user/Documents/Quillbarrow logs/");
    fs::create_directories(home_.Join("program/Sounds"));
    for (const char* sound : {"Chime.wav", "Glass.wav"})
      std::ofstream(home_.Join("program/Sounds/") + sound) << "RIFF";
    if (!gExporters) gExporters = new CExporterTable(kExporterRegistry);
    ClearPickerScript();
    SetSoundRecord(&played_);
  }
  void TearDown() override {
    SetSoundRecord(nullptr);
    std::strcpy(gProgramFolder, savedProgramFolder_);
    std::strcpy(gLogFolder, savedLogFolder_);
  }
  TempHome home_;
  char savedProgramFolder_[512], savedLogFolder_[512];
  std::vector<std::string> played_;
};

TEST_F(PrefCaptureTest, EachPreferencesPage) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  // Every page with something to show: a chosen folder, logging on, a sound.
  Preferences record;
  SetDefaultPreferences(&record);
  record.saveMode = 1;
  SetName(&record.saveFolder.name, "Converted");
  std::strcpy(record.saveFolder.folder, "/home/user/Documents/");
  record.logMode = 1;
  record.notifyFlags = 0x03;
  SetName(&record.sound.name, "Glass.wav");
  std::strcpy(record.sound.folder, (home_.Join("program/Sounds") + "/").c_str());
  Preferences given = record;
  std::vector<Capture> pages(kPages.size());
  driver.ScriptDialog("PrefWindow", [&pages](WindowDriver& d, HWND dialog) {
    Guard(dialog);
    for (size_t page = 0; page < kPages.size(); page++) {
      SCOPED_TRACE(testing::Message() << "page " << page);
      d.Choose(dialog, kTabs, static_cast<int>(page));
      d.Pump();
      EXPECT_EQ(d.Selection(dialog, kTabs), static_cast<int>(page));
      for (size_t other = 0; other < kPages.size(); other++)
        for (int id : kPages[other]) EXPECT_EQ(d.Visible(dialog, id), other == page) << "control " << id;
      SaveAndCheck(dialog, "PrefWindow-page" + std::to_string(page + 1), &pages[page]);
      // The page's controls are drawn where the model has them.
      for (int id : kPages[page]) EXPECT_TRUE(Drawn(pages[page], dialog, id)) << "control " << id;
      for (int id : {kPrefOk, kPrefCancel}) EXPECT_TRUE(Drawn(pages[page], dialog, id)) << "button " << id;
    }
    EXPECT_EQ(d.Text(dialog, 5106), "/home/user/Documents/Converted");
    EXPECT_EQ(d.Text(dialog, 5112), "/home/user/Documents/Quillbarrow logs/");
    d.Click(dialog, kPrefCancel);
  });
  CPrefWindow* window = new CPrefWindow(&record);
  Dispose(&window);
  EXPECT_TRUE(Unguard());
  // Each tab drew a page of its own.
  for (size_t a = 0; a < pages.size(); a++)
    for (size_t b = a + 1; b < pages.size(); b++)
      EXPECT_NE(pages[a].rgb, pages[b].rgb) << "pages " << a + 1 << " and " << b + 1 << " look the same";
  EXPECT_EQ(std::memcmp(&record, &given, sizeof record), 0) << "Cancel changed the record";
  ASSERT_EQ(driver.Modals().size(), 1u);
  EXPECT_EQ(driver.Modals()[0].answer, kPrefCancel);
}

TEST_F(PrefCaptureTest, ThePagesTurnByTheKeysOfTheTabStrip) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  // As above: every page with something to show.
  Preferences record;
  SetDefaultPreferences(&record);
  record.saveMode = 1;
  SetName(&record.saveFolder.name, "Converted");
  std::strcpy(record.saveFolder.folder, "/home/user/Documents/");
  record.logMode = 1;
  record.notifyFlags = 0x03;
  SetName(&record.sound.name, "Glass.wav");
  std::strcpy(record.sound.folder, (home_.Join("program/Sounds") + "/").c_str());
  driver.ScriptDialog("PrefWindow", [](WindowDriver& d, HWND dialog) {
    Guard(dialog);
    SetFocus(GetDlgItem(dialog, kTabs));
    // Right, then Ctrl+Tab and Ctrl+Page Down by turns, round to the first page.
    int count = static_cast<int>(kPages.size());
    for (int step = 1; step <= count; step++) {
      int page = step % count;
      SCOPED_TRACE(testing::Message() << "page " << page);
      if (step == 1)
        d.Key(dialog, VK_RIGHT);
      else
        d.Key(dialog, step % 2 ? VK_TAB : VK_NEXT, KF_CONTROL_BIT);
      d.Pump();
      EXPECT_EQ(d.Selection(dialog, kTabs), page);
      for (size_t other = 0; other < kPages.size(); other++)
        for (int id : kPages[other]) EXPECT_EQ(d.Visible(dialog, id), static_cast<int>(other) == page) << id;
      Capture image;
      SaveAndCheck(dialog, "PrefWindow-by-keys-page" + std::to_string(page + 1), &image);
      for (int id : kPages[page]) EXPECT_TRUE(Drawn(image, dialog, id)) << "control " << id;
    }
    d.Key(dialog, VK_PRIOR, KF_CONTROL_BIT);
    d.Pump();
    EXPECT_EQ(d.Selection(dialog, kTabs), count - 1);
    d.Click(dialog, kPrefCancel);
  });
  CPrefWindow* window = new CPrefWindow(&record);
  Dispose(&window);
  EXPECT_TRUE(Unguard());
}

// The rectangle's pixels of the image, row by row.
std::vector<unsigned char> RegionPixels(const Capture& image, RECT r) {
  std::vector<unsigned char> pixels;
  for (LONG y = std::max(r.top, LONG{0}); y < std::min(r.bottom, static_cast<LONG>(image.height)); y++)
    for (LONG x = std::max(r.left, LONG{0}); x < std::min(r.right, static_cast<LONG>(image.width)); x++)
      pixels.insert(pixels.end(), Pixel(image, x, y), Pixel(image, x, y) + 3);
  return pixels;
}

// The window as the screen shows it now, read on a connection of its own:
// unlike SaveWindowPng, which draws the window afresh first, it shows what
// the program last drew.
bool SaveScreenPng(const std::string& display, HWND window, const std::string& name, Capture* image) {
  return SaveDisplayWindowPng(display, DisplayWindowId(window), (CaptureFolder() / (name + ".png")).string(),
                              image);
}

// The folder picker opened from the Save page's list by the Down key and
// closed by Escape, as a person does it on the display, with and without a
// window manager: the list keeps the focus and the keyboard, and the window
// looks as it did before, the focus marked on the list alone (none on OK,
// the first control, which FLTK would give its own focus to while the
// chooser showed its marks).
TEST_F(PrefCaptureTest, AfterTheFolderPickerTheFocusIsMarkedOnTheListAlone) {
  NEED_DISPLAY(display_);
  constexpr int kSaveList = 5105, kRounds = 3;
  std::string name = display_.Name();
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "managed" : "unmanaged");
    std::optional<WindowManager> manager;
    if (managed) {
      if (!WindowManager::Installed()) continue;
      manager.emplace();
      ASSERT_TRUE(manager->Running()) << "openbox did not come up";
    }
    std::string suffix = managed ? "-managed" : "";
    WindowDriver driver(WindowDriver::Mode::kDisplay);
    Preferences record;
    SetDefaultPreferences(&record);
    driver.ScriptDialog("PrefWindow", [&](WindowDriver& d, HWND dialog) {
      Guard(dialog);
      d.Choose(dialog, kTabs, 1);
      d.Pump();
      // The list shows the model's mark once it has the focus. Each look is
      // drawn and checked, then read from the screen, as the one after the
      // picker is.
      HWND list = GetDlgItem(dialog, kSaveList);
      SetFocus(GetDlgItem(dialog, kTabs));
      d.Pump();
      Capture unfocused;
      SaveAndCheck(dialog, "PrefWindow-the-list-unfocused" + suffix, &unfocused);
      ASSERT_TRUE(SaveScreenPng(name, dialog, "PrefWindow-the-list-unfocused" + suffix, &unfocused));
      SetFocus(list);
      d.Pump();
      unsigned long id = DisplayWindowId(dialog);
      Capture before;
      SaveAndCheck(dialog, "PrefWindow-before-the-picker" + suffix, &before);
      ASSERT_TRUE(SaveScreenPng(name, dialog, "PrefWindow-before-the-picker" + suffix, &before));
      ASSERT_TRUE(RegionPixels(before, ControlRect(dialog, kSaveList)) !=
                  RegionPixels(unfocused, ControlRect(dialog, kSaveList)))
          << "the list shows no focus";
      // The person gives the window the keyboard and presses Down, which
      // takes "in folder..." and opens the picker; then Escape closes it. A
      // mark left behind depends on when the window manager gives the
      // keyboard back: a few rounds.
      for (int round = 0; round < kRounds && !HasFailure(); round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::atomic<int> status{-1};
        std::thread person([&] {
          int result = RunXdotool({"windowfocus", "--sync", std::to_string(id), "key", "Down"});
          if (result == 0)
            result = RunXdotool({"search", "--sync", "--onlyvisible", "--name", "^Please select a folder$",
                                 "windowfocus", "--sync", "%1"});
          if (result == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            result = RunXdotool({"key", "Escape"});
          }
          status = result;
        });
        bool acted = RunUntil([&] { return status != -1; }, 15000);
        person.join();
        ASSERT_TRUE(acted) << "the person did not finish";
        ASSERT_EQ(status, 0);
        EXPECT_EQ(LastPickerRequest().title, "Please select a folder");
        EXPECT_EQ(d.Selection(dialog, kSaveList), 0);
        // The keys go to the list, in a window that has the keyboard.
        EXPECT_EQ(GetFocus(), list);
        EXPECT_TRUE(RunUntil([&] { return KeyboardFocus(name) == id; }, 5000));
        RunUntil([] { return false; }, 300);
        Capture after;
        ASSERT_TRUE(SaveScreenPng(name, dialog, "PrefWindow-after-the-picker" + suffix, &after));
        EXPECT_TRUE(RegionPixels(after, ControlRect(dialog, kPrefOk)) ==
                    RegionPixels(before, ControlRect(dialog, kPrefOk)))
            << "OK looks otherwise after the picker";
        EXPECT_TRUE(RegionPixels(after, ControlRect(dialog, kSaveList)) ==
                    RegionPixels(before, ControlRect(dialog, kSaveList)))
            << "the list looks otherwise after the picker";
        EXPECT_TRUE(after.rgb == before.rgb) << "the window looks otherwise after the picker";
      }
      d.Click(dialog, kPrefCancel);
    });
    CPrefWindow* window = new CPrefWindow(&record);
    Dispose(&window);
    EXPECT_TRUE(Unguard());
  }
}

// The summary of a batch in which two of four files could not be converted,
// as a real batch shows it, with the sentence on the failures and the log.
TEST_F(WindowCaptureTest, TheSummaryOfABatchWithFailures) {
  NEED_DISPLAY(display_);
  TempHome home;
  PrepareBatchState(home);
  InitLogFolder();
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  const fs::path sample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";
  fs::create_directories(home.Join("x"));
  CTypeArray inputs, outputs;
  for (const char* name : {"a.docx", "gone.docx", "b.docx", "missing.docx"}) {
    std::string path = home.Join(std::string("x/") + name);
    if (name[0] == 'a' || name[0] == 'b') fs::copy_file(sample, path);
    FileRecord record;
    record.InitFromPath(path.c_str());
    inputs.AddRecord(&record, 1);
  }
  gPreferences.notifyFlags = 2;
  gPreferences.logMode = 1;
  ScriptCapture(
      driver, "MessageWindow", "MessageWindow-summary-with-failures", {5903, 5900, 5901}, 5903,
      [](WindowDriver& d, HWND dialog, const Capture&) {
        EXPECT_EQ(d.Text(dialog, 0), "Convert Failed...");
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(GetDlgItem(dialog, 5900), STM_GETICON, 0, 0)),
                  LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_EXCLAMATION)));
        std::string text = d.Text(dialog, 5901);
        EXPECT_EQ(text.rfind("2 files were converted to RTF format.", 0), 0u) << text;
        EXPECT_NE(text.find("\n\n2 files could not be converted; the log '"), std::string::npos) << text;
      });
  EXPECT_EQ(ConvertFiles(&inputs, &outputs), 0);
  EXPECT_TRUE(Unguard());
  EXPECT_EQ(outputs.GetCount(), 2);
  ASSERT_EQ(driver.Modals().size(), 1u);
  SetDefaultPreferences(&gPreferences);
}

TEST_F(WindowCaptureTest, TheAboutWindow) {
  NEED_DISPLAY(display_);
  WindowDriver driver(WindowDriver::Mode::kDisplay);
  ScriptCapture(driver, "AboutWindow", "AboutWindow", {5300, 5301, 5302, 5304, 5306}, 5306,
                [](WindowDriver& d, HWND dialog, const Capture&) {
                  EXPECT_EQ(d.Text(dialog, 5302).rfind("Version 1.3 of ", 0), 0u);
                });
  ShowAbout();
  EXPECT_TRUE(Unguard());
  EXPECT_EQ(gAboutWindow, nullptr);
  ASSERT_EQ(driver.Modals().size(), 1u);
  EXPECT_EQ(driver.Modals()[0].answer, 5306);
}

}  // namespace
