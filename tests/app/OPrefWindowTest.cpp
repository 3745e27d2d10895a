// The Preferences window through the headless window system: what each
// control writes into the copy, the three lines, the pages, the ways out, the
// sound list, on a record whose untouched bytes are all distinct.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/OPrefWindow.h"
#include "app/Orvex.h"
#include "engine/OTranslatorRegistry.h"
#include "foundation/OStrings.h"
#include "platform/win32.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"
#include "translators/OTranslator.h"

namespace {

namespace fs = std::filesystem;

// Drives the Preferences window with scripted input and compares the record it leaves, byte for
// byte, with one built by applying the expected changes to the same starting record. Run registers
// the script, opens the window and disposes of it; input is queued, so a script pumps before it
// reads what its input caused, and it finishes with a way out of the window. SetUp turns the
// global program and log folders to a temporary home and starts recording sounds and shell
// launches, and TearDown undoes both. A table covers single control actions, and separate tests
// cover the pages, the keys, the sound list, the pickers and the menu.
constexpr int kOk = 5100, kCancel = 5101, kTabs = 5103, kTarget = 5104, kSave = 5105, kLocation = 5106;
constexpr int kOpenCheck = 5107, kOpenWithLabel = 5123, kOpenWith = 5108, kOpenWithLine = 5109;
constexpr int kLogCheck = 5110, kLogLabel = 5124, kLogList = 5111, kLogLine = 5112, kLogOpen = 5113;
constexpr int kDone = 5114, kPlay = 5115, kAlertBox = 5116, kSounds = 5117;
constexpr int kTargetLabel = 5121, kSaveLabel = 5122;

// The controls of each page, as the tabs show them.
const std::vector<std::vector<int>> kPages = {
    {kTargetLabel, kTarget},
    {kSaveLabel, kSave, kLocation},
    {kOpenCheck, kOpenWithLabel, kOpenWith, kOpenWithLine},
    {kLogCheck, kLogLabel, kLogList, kLogLine, kLogOpen},
    {kDone, kPlay, kAlertBox, kSounds},
};

// Sets a name without touching the units after its count.
void SetName(UniName* name, const std::string& text) {
  UniName made;
  CToUniName(&made, text.c_str());
  name->count = made.count;
  // Copies just the counted units, five for "b.wav". Assigning the whole structure would wipe the
  // filler behind them, and the byte comparison could no longer tell whether the window wrote past
  // the name.
  std::memcpy(name->units, made.units, sizeof(made.units[0]) * made.count);
}

void SetLocation(ItemLocation* location, const std::string& name, const std::string& folder) {
  SetName(&location->name, name);
  // The bytes after the folder's terminator keep their old values too. The folder text has to fit
  // the field, since nothing here checks its length.
  std::strcpy(location->folder, folder.c_str());
}

// A location as a picker leaves it: the whole name replaced.
void SetPicked(ItemLocation* location, const std::string& name, const std::string& folder) {
  // Zeroing first is what sets a picked name apart from an edited one: the units after the count
  // are expected to be zero instead of filler. The folder still goes in by plain copy, so its tail
  // stays.
  std::memset(&location->name, 0, sizeof location->name);
  SetLocation(location, name, folder);
}

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete when the
  // function returns.
  std::ofstream(path) << text;
}

class PrefWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // The globals are saved before anything overwrites them, because TearDown copies them back for
    // whichever test runs next.
    std::strcpy(savedProgramFolder, gProgramFolder);
    std::strcpy(savedLogFolder, gLogFolder);
    std::strcpy(gProgramFolder, (home.Join("program") + "/").c_str());
    // The folder paths end in a slash because file names are appended to them directly, as in
    // sounds + "a.wav".
    sounds = home.Join("program/Sounds") + "/";
    fs::create_directories(sounds);
    logs = home.Join("logs") + "/";
    fs::create_directories(logs);
    std::strcpy(gLogFolder, logs.c_str());
    // The table is shared by the whole process: the first test that finds it null creates it, and
    // later ones use the same one.
    if (!gExporters) gExporters = new CExporterTable(kExporterRegistry);
    // ".rtf" opens with "Test Writer" (bin/writer); ".txt" with nothing.
    bin = home.Join("bin") + "/";
    // These four files form one chain: "*.rtf" maps to application/rtf, that type names
    // writer.desktop as its default, and the desktop entry supplies the name "Test Writer" that
    // the open-with line must show. "*.txt" gets a type but no default, which is why the Text
    // target reads "undetermined".
    Write(bin + "writer", "#!/bin/sh\n");
    chmod((bin + "writer").c_str(), 0755);
    Write(home.Join(".local/share/mime/globs2"), "50:application/rtf:*.rtf\n40:text/plain:*.txt\n");
    Write(home.Join(".config/mimeapps.list"), "[Default Applications]\napplication/rtf=writer.desktop;\n");
    Write(home.Join(".local/share/applications/writer.desktop"),
          "[Desktop Entry]\nType=Application\nName=Test Writer\nExec=" + bin + "writer %f\n");
    ClearPickerScript();
    SetSoundRecord(&played);
    SetShellLaunchRecord(&launches);
    given = Distinct();
  }
  void TearDown() override {
    ClearPickerScript();
    // The recorders point at vectors that belong to this fixture, so they are detached before
    // those vectors are destroyed.
    SetSoundRecord(nullptr);
    SetShellLaunchRecord(nullptr);
    std::strcpy(gProgramFolder, savedProgramFolder);
    std::strcpy(gLogFolder, savedLogFolder);
  }

  // Every byte distinct from its neighbours; the fields the window reads hold
  // sensible values: RTF beside the sources, opened by type, no log, an alert
  // and no sound, the sound "b.wav".
  Preferences Distinct() {
    Preferences p;
    auto* bytes = reinterpret_cast<uint8_t*>(&p);
    // The pattern runs 3, 10, 17 and so on, cut to a byte. As 7 is odd, it repeats only after 256
    // bytes, so a field moved or overwritten by a few bytes shows up in the comparison.
    for (size_t i = 0; i < sizeof p; i++) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    p.target = 0;
    p.saveMode = 0;
    p.openMode = 1;
    p.logMode = 0;
    // Bit 0x01 stands for the sound and 0x02 for the alert. The 0x5A00 part is filler that the
    // window has to carry through when it changes either bit.
    p.notifyFlags = 0x5A00 | 0x02;
    SetName(&p.saveDisk, "");
    SetLocation(&p.saveFolder, "Saved", "/old/");
    SetLocation(&p.openApplication, "chosen", "/apps/");
    SetLocation(&p.logFolder, "Logs", "/old/");
    SetLocation(&p.sound, "b.wav", "/elsewhere/");
    return p;
  }

  // Runs the window on record with the script, whose input (pumped where it
  // reads the window, queued for the dialog's loop where it presses keys)
  // must end the window.
  void Run(Preferences* record, const WindowDriver::Script& script) {
    // The script has to be waiting before the window is constructed, as the dialog picks it up by
    // name when it opens.
    driver.ScriptDialog("PrefWindow", script);
    CPrefWindow* window = new CPrefWindow(record);
    Dispose(&window);
  }

  // The record as OK without a touch gives it back: the sound's folder set.
  Preferences Untouched(const Preferences& record) {
    Preferences p = record;
    // Copying up to the terminator leaves the rest of the field as it was, so the window is
    // expected to write no further than that either.
    std::strcpy(p.sound.folder, sounds.c_str());
    return p;
  }

  static void Same(const Preferences& got, const Preferences& expected) {
    const auto* a = reinterpret_cast<const uint8_t*>(&got);
    const auto* b = reinterpret_cast<const uint8_t*>(&expected);
    // Raw bytes are compared, so filler between and behind the used parts counts as well. Stopping
    // at the first difference gives one offset to look up instead of a failure for each byte of a
    // changed field.
    for (size_t i = 0; i < sizeof got; i++)
      if (a[i] != b[i]) {
        ADD_FAILURE() << "the records differ first at offset " << i;
        return;
      }
  }

  TempHome home;
  // Both variables are built from home.Path(), so home must stay declared above them. They turn
  // the system-wide lookups to folders under the home, so that applications installed on the
  // machine do not change the open-with line.
  ScopedEnv dataDirs{"XDG_DATA_DIRS", (home.Path() + "/system/share").c_str()};
  ScopedEnv configDirs{"XDG_CONFIG_DIRS", (home.Path() + "/system/xdg").c_str()};
  WindowDriver driver;
  char savedProgramFolder[512], savedLogFolder[512];
  std::string sounds, logs, bin;
  Preferences given;
  std::vector<std::string> played;
  std::vector<ShellLaunch> launches;
};

TEST_F(PrefWindowTest, CancelAndTheCloseBoxLeaveTheRecordByteForByte) {
  Write(sounds + "a.wav", "RIFF");
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    played.clear();
    Preferences record = given;
    // The answers are used up in order: the folder goes to the save list, and the program to the
    // open-with list chosen after it.
    ScriptPickerAnswer(home.Join("out").c_str());
    ScriptPickerAnswer((bin + "writer").c_str());
    Run(&record, [&](WindowDriver& d, HWND dialog) {
      d.Choose(dialog, kTabs, 1);
      d.Choose(dialog, kSave, 1);
      d.Choose(dialog, kTabs, 2);
      d.Choose(dialog, kOpenWith, 1);
      d.Choose(dialog, kTabs, 4);
      d.Tick(dialog, kPlay);
      d.Pump();
      EXPECT_EQ(d.Text(dialog, kLocation), home.Join("out"));
      if (closeBox)
        d.CloseBox(dialog);
      else
        d.Click(dialog, kCancel);
    });
    // The sound plays at the moment of ticking, even though the window is then cancelled;
    // cancelling holds back the record, not the sound. It is "a.wav" because the stored "b.wav" is
    // not in the folder and the first entry is selected instead.
    EXPECT_EQ(played, std::vector<std::string>{sounds + "a.wav"});
    Same(record, given);
  }
  ASSERT_EQ(driver.Modals().size(), 2u);
  EXPECT_EQ(driver.Modals()[0].answer, kCancel);
  // The close box ends the dialog with 0, so it can be told apart from Cancel, which answers with
  // its own control id.
  EXPECT_EQ(driver.Modals()[1].answer, 0);
}

TEST_F(PrefWindowTest, OkWithoutATouchSetsOnlyTheSoundFolder) {
  Preferences record = given;
  Run(&record, [](WindowDriver& d, HWND dialog) {
    EXPECT_EQ(d.Text(dialog, 0), "Preferences");
    EXPECT_EQ(d.Items(dialog, kTarget), (std::vector<std::string>{"RTF", "Text", "Unicode"}));
    EXPECT_EQ(d.Items(dialog, kSave),
              (std::vector<std::string>{"Same folder as the original files", "A specific folder...",
                                        "Choose while converting"}));
    EXPECT_EQ(d.Items(dialog, kOpenWith),
              (std::vector<std::string>{"Default application", "A specific application..."}));
    EXPECT_EQ(d.Items(dialog, kLogList),
              (std::vector<std::string>{"Default location", "A specific folder..."}));
    EXPECT_EQ(SendDlgItemMessageA(dialog, kTabs, TCM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_EQ(d.Selection(dialog, kTabs), 0);
    // These states follow from the starting record: openMode 1 ticks the open box, logMode 0
    // leaves the log box unticked and its list grey, and the flag 0x02 ticks the alert but not the
    // sound.
    EXPECT_TRUE(d.Checked(dialog, kOpenCheck));
    EXPECT_FALSE(d.Checked(dialog, kLogCheck));
    EXPECT_FALSE(d.Enabled(dialog, kLogList));
    EXPECT_FALSE(d.Checked(dialog, kPlay));
    EXPECT_TRUE(d.Checked(dialog, kAlertBox));
    EXPECT_FALSE(d.Enabled(dialog, kSounds));
    EXPECT_EQ(d.Text(dialog, kOpenWithLine), "Test Writer");
    d.Click(dialog, kOk);
  });
  Same(record, Untouched(given));
  ASSERT_EQ(driver.Modals().size(), 1u);
  EXPECT_EQ(driver.Modals()[0].answer, kOk);
}

// One control action: the record before it, the input, what it changes, and
// the three lines, and the controls enabled, after it.
struct ActionCase {
  const char* what;
  int page;  // shown first
  // Applied to the record before the window opens, and so also part of the expected record, which
  // is copied from it. The later changes member is applied to the expected record alone.
  std::function<void(Preferences&, const std::string& home)> before;
  std::vector<const char*> picks;  // the pickers' answers, relative to the home; null cancels
  std::function<void(WindowDriver&, HWND)> act;
  std::function<void(Preferences&, const std::string& home)> changes;
  std::string location, openWith, log;  // "@" stands for the home's path, "%" for the log folder
  // Lists just the controls whose state the action is about; an empty list checks none.
  std::vector<std::pair<int, bool>> enabled;
  std::vector<int> launched;  // 1: the log folder, 2: the chosen log folder
};

void Nothing(Preferences&, const std::string&) {}

const ActionCase kActions[] = {
    {"Convert to: Text, which nothing opens",
     0,
     Nothing,
     {},
     [](WindowDriver& d, HWND w) { d.Choose(w, kTarget, 1); },
     [](Preferences& p, const std::string&) { p.target = 1; },
     "",
     "undetermined",
     "",
     {},
     {}},
    {"Convert to: back to RTF",
     0,
     [](Preferences& p, const std::string&) { p.target = 2; },
     {},
     [](WindowDriver& d, HWND w) {
       // Read while the target is still 2, to show that the line follows the choice made next and
       // was not simply right from the start.
       EXPECT_EQ(d.Text(w, kOpenWithLine), "undetermined");
       d.Choose(w, kTarget, 0);
     },
     [](Preferences& p, const std::string&) { p.target = 0; },
     "",
     "Test Writer",
     "",
     {},
     {}},
    {"Save files in: while converting",
     1,
     Nothing,
     {},
     [](WindowDriver& d, HWND w) { d.Choose(w, kSave, 2); },
     [](Preferences& p, const std::string&) { p.saveMode = 2; },
     "",
     "Test Writer",
     "",
     {},
     {}},
    {"Save files in: a folder picked",
     1,
     Nothing,
     {"out/Files"},
     [](WindowDriver& d, HWND w) { d.Choose(w, kSave, 1); },
     [](Preferences& p, const std::string& home) {
       // The picked path is split at its last slash: "out/Files" becomes the name "Files" and the
       // folder home + "/out/". The disk name must be zero throughout, not just have a count of 0
       // as in the starting record.
       p.saveMode = 1;
       std::memset(&p.saveDisk, 0, sizeof p.saveDisk);
       SetPicked(&p.saveFolder, "Files", home + "/out/");
     },
     "@/out/Files",
     "Test Writer",
     "",
     {},
     {}},
    {"Save files in: the picker cancelled",
     1,
     [](Preferences& p, const std::string&) { p.saveMode = 2; },
     {nullptr},
     [](WindowDriver& d, HWND w) {
       d.Choose(w, kSave, 1);
       d.Pump();
       // Cancelling puts the list back to the stored mode, here 2, rather than leaving it on the
       // entry that opened the picker.
       EXPECT_EQ(d.Selection(w, kSave), 2);
     },
     Nothing,
     "",
     "Test Writer",
     "",
     {},
     {}},
    {"Save files in: a drive root, then an ordinary folder",
     1,
     Nothing,
     {"/", "out/Files"},
     [](WindowDriver& d, HWND w) {
       // The root is picked first so that the second pick has something to replace. Going back to
       // entry 0 in between empties the line, and choosing entry 1 again opens the picker a second
       // time. No trace of the root may remain in the record.
       d.Choose(w, kSave, 1);
       d.Pump();
       EXPECT_EQ(d.Text(w, kLocation), "/");
       d.Choose(w, kSave, 0);
       d.Pump();
       EXPECT_EQ(d.Text(w, kLocation), "");
       d.Choose(w, kSave, 1);
     },
     [](Preferences& p, const std::string& home) {
       p.saveMode = 1;
       std::memset(&p.saveDisk, 0, sizeof p.saveDisk);
       SetPicked(&p.saveFolder, "Files", home + "/out/");
     },
     "@/out/Files",
     "Test Writer",
     "",
     {},
     {}},
    {"Open converted files: unticked",
     2,
     Nothing,
     {},
     [](WindowDriver& d, HWND w) { d.Tick(w, kOpenCheck); },
     [](Preferences& p, const std::string&) { p.openMode = 0; },
     "",
     "",
     "",
     {{kOpenWithLabel, false}, {kOpenWith, false}},
     {}},
    {"Open converted files: ticked after an application was chosen",
     2,
     [](Preferences& p, const std::string&) { p.openMode = 0; },
     {},
     [](WindowDriver& d, HWND w) {
       // The record still holds an application named "chosen", yet ticking the box leads to mode
       // 1, the default application, and not to mode 2.
       EXPECT_FALSE(d.Enabled(w, kOpenWith));
       d.Tick(w, kOpenCheck);
     },
     [](Preferences& p, const std::string&) { p.openMode = 1; },
     "",
     "Test Writer",
     "",
     {{kOpenWithLabel, true}, {kOpenWith, true}},
     {}},
    {"Open with: an application picked",
     2,
     Nothing,
     {"bin/writer"},
     [](WindowDriver& d, HWND w) { d.Choose(w, kOpenWith, 1); },
     [](Preferences& p, const std::string& home) {
       p.openMode = 2;
       SetPicked(&p.openApplication, "writer", home + "/bin/");
     },
     "",
     "Test Writer",
     "",
     {},
     {}},
    {"Open with: the picker cancelled",
     2,
     Nothing,
     {nullptr},
     [](WindowDriver& d, HWND w) {
       d.Choose(w, kOpenWith, 1);
       d.Pump();
       // List entries are one less than the mode: openMode 1 is entry 0, so a cancelled picker
       // returns the list to 0.
       EXPECT_EQ(d.Selection(w, kOpenWith), 0);
     },
     Nothing,
     "",
     "Test Writer",
     "",
     {},
     {}},
    {"Keep log files: ticked, then its Open button",
     3,
     Nothing,
     {},
     [](WindowDriver& d, HWND w) {
       // The Open button is hidden while no log is kept, so it can be clicked only after the tick
       // has been pumped through and has made it visible.
       EXPECT_FALSE(d.Visible(w, kLogOpen));
       d.Tick(w, kLogCheck);
       d.Pump();
       EXPECT_TRUE(d.Visible(w, kLogOpen));
       d.Click(w, kLogOpen);
     },
     [](Preferences& p, const std::string&) { p.logMode = 1; },
     "",
     "Test Writer",
     "%",
     {{kLogLabel, true}, {kLogList, true}},
     {1}},
    {"Save log in: a folder picked, then its Open button",
     3,
     [](Preferences& p, const std::string&) { p.logMode = 1; },
     {"Chosen logs"},
     [](WindowDriver& d, HWND w) {
       // The two inputs are handled in the order they were queued, so the button already opens the
       // folder just picked and not the default one.
       d.Choose(w, kLogList, 1);
       d.Click(w, kLogOpen);
     },
     [](Preferences& p, const std::string& home) {
       p.logMode = 2;
       SetPicked(&p.logFolder, "Chosen logs", home + "/");
     },
     "",
     "Test Writer",
     "@/Chosen logs",
     {},
     {2}},
    {"Save log in: the picker cancelled",
     3,
     [](Preferences& p, const std::string&) { p.logMode = 1; },
     {nullptr},
     [](WindowDriver& d, HWND w) {
       d.Choose(w, kLogList, 1);
       d.Pump();
       EXPECT_EQ(d.Selection(w, kLogList), 0);
     },
     Nothing,
     "",
     "Test Writer",
     "%",
     {},
     {}},
    {"Keep log files: unticked",
     3,
     [](Preferences& p, const std::string&) { p.logMode = 2; },
     {},
     [](WindowDriver& d, HWND w) {
       // Unticking resets the mode alone. The chosen log folder stays in the record, as the
       // expected change below touches nothing but logMode.
       d.Tick(w, kLogCheck);
       d.Pump();
       EXPECT_FALSE(d.Visible(w, kLogOpen));
     },
     [](Preferences& p, const std::string&) { p.logMode = 0; },
     "",
     "Test Writer",
     "",
     {{kLogLabel, false}, {kLogList, false}},
     {}},
    {"Display alert: unticked",
     4,
     Nothing,
     {},
     [](WindowDriver& d, HWND w) { d.Tick(w, kAlertBox); },
     [](Preferences& p, const std::string&) { p.notifyFlags = 0x5A00; },
     "",
     "Test Writer",
     "",
     {},
     {}},
    {"Play sound: unticked",
     4,
     [](Preferences& p, const std::string&) { p.notifyFlags = 0x5A01; },
     {},
     [](WindowDriver& d, HWND w) { d.Tick(w, kPlay); },
     [](Preferences& p, const std::string&) { p.notifyFlags = 0x5A00; },
     "",
     "Test Writer",
     "",
     {{kSounds, false}},
     {}},
};

TEST_F(PrefWindowTest, EachControlWritesItsSettingIntoTheCopy) {
  fs::create_directories(home.Join("Chosen logs"));
  for (const ActionCase& row : kActions) {
    SCOPED_TRACE(row.what);
    // SetUp runs once for the whole table, so answers and launches left by one row would be
    // counted against the next.
    ClearPickerScript();
    launches.clear();
    Preferences record = given;
    row.before(record, home.Path());
    // Taken after the row's preparation, so both records start from the same state; the sound
    // folder is included because OK sets it even when nothing is touched.
    Preferences expected = Untouched(record);
    row.changes(expected, home.Path());
    for (const char* pick : row.picks) {
      // A pick such as "/" is used as it stands, and "out/Files" is placed under the home. A null
      // pick is passed on as null, because that is how a cancelled picker is scripted; the empty
      // path is just a placeholder.
      std::string path = !pick ? "" : pick[0] == '/' ? pick : home.Join(pick);
      ScriptPickerAnswer(pick ? path.c_str() : nullptr);
    }
    // Turns "@/out/Files" into the home's path followed by "/out/Files", and "%" into the log
    // folder with its closing slash. Other text, such as "Test Writer", is returned unchanged.
    auto expand = [&](const std::string& line) {
      if (line == "%") return logs;
      if (!line.empty() && line[0] == '@') return home.Path() + line.substr(1);
      return line;
    };
    Run(&record, [&](WindowDriver& d, HWND dialog) {
      d.Choose(dialog, kTabs, row.page);
      d.Pump();
      row.act(d, dialog);
      d.Pump();
      EXPECT_EQ(d.Text(dialog, kLocation), expand(row.location));
      EXPECT_EQ(d.Text(dialog, kOpenWithLine), expand(row.openWith));
      EXPECT_EQ(d.Text(dialog, kLogLine), expand(row.log));
      for (auto [id, on] : row.enabled) EXPECT_EQ(d.Enabled(dialog, id), on) << "control " << id;
      d.Click(dialog, kOk);
    });
    // The number of pickers opened must match the row's answers, so a picker that opens unasked
    // fails the row just as a missing one does.
    EXPECT_EQ(LastPickerRequest().count, static_cast<int>(row.picks.size()));
    Same(record, expected);
    // An assertion that stops the test, because the loop below uses the index of a launch to read
    // the row's list.
    ASSERT_EQ(launches.size(), row.launched.size());
    for (size_t i = 0; i < launches.size(); i++) {
      std::string folder = row.launched[i] == 1 ? logs : home.Join("Chosen logs");
      EXPECT_EQ(launches[i].argv.back(), folder);
    }
  }
}

TEST_F(PrefWindowTest, EachTabShowsExactlyItsPage) {
  // One list starts enabled and the other disabled, so a page switch that enabled or greyed
  // everything it shows would be caught.
  given.logMode = 1;
  given.openMode = 0;
  Preferences record = given;
  Run(&record, [](WindowDriver& d, HWND dialog) {
    // The window opens on page 0, so that page comes later, after the others have been shown, and
    // page 3 is visited twice to check a return to it.
    for (int page : {1, 2, 3, 4, 0, 3}) {
      SCOPED_TRACE(testing::Message() << "page " << page);
      d.Choose(dialog, kTabs, page);
      d.Pump();
      for (size_t other = 0; other < kPages.size(); other++)
        for (int id : kPages[other])
          EXPECT_EQ(d.Visible(dialog, id), static_cast<int>(other) == page) << "control " << id;
      for (int id : {kOk, kCancel, kTabs}) EXPECT_TRUE(d.Visible(dialog, id));
      // Showing a page leaves the enabled states as they were.
      EXPECT_FALSE(d.Enabled(dialog, kOpenWith));
      EXPECT_TRUE(d.Enabled(dialog, kLogList));
    }
    d.Click(dialog, kCancel);
  });
}

TEST_F(PrefWindowTest, EscapeClosesNothingAndEnterIsOk) {
  Preferences record = given;
  Run(&record, [](WindowDriver& d, HWND dialog) {
    d.Key(dialog, VK_ESCAPE);
    // Escape is still in the queue when the script returns, so the check runs as a later step.
    // Unticking the open box before Enter gives the record a visible change, which proves that
    // Enter stores the copy as OK does.
    d.AddStep([dialog](WindowDriver& d) {
      EXPECT_TRUE(IsWindowVisible(dialog));
      d.Choose(dialog, kTabs, 2);
      d.Tick(dialog, kOpenCheck);
      d.Key(dialog, VK_RETURN);
    });
  });
  Preferences expected = Untouched(given);
  expected.openMode = 0;
  Same(record, expected);
  ASSERT_EQ(driver.Modals().size(), 1u);
  EXPECT_EQ(driver.Modals()[0].answer, kOk);
}

TEST_F(PrefWindowTest, TheSoundListShowsTheWaveFilesOfTheSoundsFolder) {
  for (const char* name : {"b.wav", "Bell.WAV", "x.wav.bak", "a.wav", "notes.txt"})
    Write(sounds + name, "RIFF");
  // A folder whose name ends in ".wav" is planted on purpose: the list goes by names and shows it
  // like a file.
  fs::create_directories(sounds + "folder.wav");
  given.notifyFlags = 0x5A01;
  Preferences record = given;
  Run(&record, [&](WindowDriver& d, HWND dialog) {
    // Names are cut at ".wav", so "x.wav.bak" appears as "x". "Bell.WAV" is missing because the
    // match minds upper and lower case, and "notes.txt" because it has no such part. The stored
    // "b.wav" is entry 1 of the sorted list.
    EXPECT_EQ(d.Items(dialog, kSounds), (std::vector<std::string>{"a", "b", "folder", "x"}));
    EXPECT_EQ(d.Selection(dialog, kSounds), 1);
    EXPECT_TRUE(played.empty());
    d.Choose(dialog, kTabs, 4);
    d.Choose(dialog, kSounds, 3);
    d.Click(dialog, kOk);
  });
  // The backup copy is stored up to its ".wav"; that file is not there, so nothing plays.
  Preferences expected = Untouched(given);
  SetName(&expected.sound.name, "x.wav");
  Same(record, expected);
  EXPECT_TRUE(played.empty());
}

TEST_F(PrefWindowTest, TheFirstSoundChosenOrTickedIsStoredAndPlayed) {
  for (const char* name : {"a.wav", "b.wav"}) Write(sounds + name, "RIFF");
  for (bool tick : {false, true}) {
    SCOPED_TRACE(tick ? "Play sound ticked" : "first entry chosen");
    played.clear();
    Preferences before = given;
    before.notifyFlags = tick ? 0x5A00 : 0x5A01;
    // In the ticked case the stored sound is missing, in the other it is present but not first.
    // Both start away from "a.wav", so that name can only get into the record through the action.
    SetName(&before.sound.name, tick ? "gone.wav" : "b.wav");
    Preferences record = before;
    Run(&record, [&](WindowDriver& d, HWND dialog) {
      d.Choose(dialog, kTabs, 4);
      if (tick) {
        // A stored sound that is gone: the first entry is selected, the name stays.
        EXPECT_EQ(d.Selection(dialog, kSounds), 0);
        d.Tick(dialog, kPlay);
      } else {
        d.Choose(dialog, kSounds, 0);
      }
      d.Click(dialog, kOk);
    });
    Preferences expected = Untouched(before);
    expected.notifyFlags = 0x5A01;
    // When "gone.wav" is replaced, the count drops from 8 to 5 and the three units behind it,
    // "wav", stay. The window is expected to leave them as well.
    SetName(&expected.sound.name, "a.wav");
    Same(record, expected);
    EXPECT_EQ(played, std::vector<std::string>{sounds + "a.wav"});
  }
}

TEST_F(PrefWindowTest, AStoredSoundThatIsGoneKeepsItsNameUntilOneIsChosen) {
  Write(sounds + "a.wav", "RIFF");
  SetName(&given.sound.name, "gone.wav");
  Preferences record = given;
  Run(&record, [](WindowDriver& d, HWND dialog) {
    // Selecting the first entry is for display here. The record takes that entry's name when a
    // sound is chosen or the box is ticked, and neither happens in this test.
    EXPECT_EQ(d.Selection(dialog, kSounds), 0);
    d.Click(dialog, kOk);
  });
  Same(record, Untouched(given));
}

TEST_F(PrefWindowTest, AnEmptySoundsFolderStoresAndPlaysNothing) {
  given.notifyFlags = 0x5A00;
  Preferences record = given;
  Run(&record, [](WindowDriver& d, HWND dialog) {
    EXPECT_TRUE(d.Items(dialog, kSounds).empty());
    EXPECT_EQ(d.Selection(dialog, kSounds), -1);
    d.Choose(dialog, kTabs, 4);
    // Ticking sets the flag and enables the list although there is nothing to select. The stored
    // name "b.wav" is kept, as there is no entry to replace it.
    d.Tick(dialog, kPlay);
    d.Pump();
    EXPECT_TRUE(d.Enabled(dialog, kSounds));
    d.Click(dialog, kOk);
  });
  Preferences expected = Untouched(given);
  expected.notifyFlags = 0x5A01;
  Same(record, expected);
  EXPECT_TRUE(played.empty());
}

TEST_F(PrefWindowTest, WithoutASoundsFolderTheListIsEmptyAndItsPathIsSetAllTheSame) {
  // Removes the folder that SetUp made. The sound's path comes from the program folder and not
  // from a search, so the record still receives it.
  fs::remove_all(sounds);
  Preferences record = given;
  Run(&record, [](WindowDriver& d, HWND dialog) {
    EXPECT_TRUE(d.Items(dialog, kSounds).empty());
    d.Click(dialog, kOk);
  });
  Same(record, Untouched(given));
}

TEST_F(PrefWindowTest, ThePickersAreTitledAndOwnedAsAsked) {
  ScriptPickerAnswer(nullptr);
  ScriptPickerAnswer(nullptr);
  Preferences record = given;
  std::vector<PickerRequest> requests;
  Run(&record, [&](WindowDriver& d, HWND dialog) {
    d.Choose(dialog, kTabs, 1);
    d.Choose(dialog, kSave, 1);
    d.Pump();
    // The driver hands out just the latest request, so it has to be copied before the next picker
    // opens.
    requests.push_back(LastPickerRequest());
    d.Choose(dialog, kTabs, 2);
    d.Choose(dialog, kOpenWith, 1);
    d.Pump();
    requests.push_back(LastPickerRequest());
    d.Click(dialog, kOk);
  });
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].title, "Please select a folder");
  // Masking leaves the two flags that tell the pickers apart: the folder picker must have the
  // first without the second, the application picker the reverse. Other flags are free to change.
  EXPECT_EQ(requests[0].flags & (BIF_RETURNONLYFSDIRS | BIF_BROWSEINCLUDEFILES), BIF_RETURNONLYFSDIRS);
  EXPECT_EQ(requests[1].title, "Please select an application");
  EXPECT_EQ(requests[1].flags & (BIF_RETURNONLYFSDIRS | BIF_BROWSEINCLUDEFILES), BIF_BROWSEINCLUDEFILES);
  // The picker belongs to the main window, not to the Preferences dialog it was opened from.
  EXPECT_EQ(requests[0].owner, MainWindowHandle());
  Same(record, Untouched(given));
}

TEST_F(PrefWindowTest, OpeningAMenuGreysTheCommandsOfTheMainWindow) {
  HMENU menu = LoadMenuA(gInstance, "MainMenu");
  ASSERT_NE(menu, nullptr);
  Preferences record = given;
  Run(&record, [menu](WindowDriver& d, HWND dialog) {
    // The message is sent, not posted, so the dialog has dealt with it by the time the item states
    // are read. The menu is loaded for this test alone and destroyed at its end.
    SendMessageA(dialog, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    for (UINT id : {20101u, 20201u, 20204u, 20205u, 20206u, 20207u, 20210u})
      EXPECT_EQ(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED) << id;
    d.Click(dialog, kCancel);
  });
  DestroyMenu(menu);
}

}  // namespace
