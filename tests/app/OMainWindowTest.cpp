// The main window made in process, driven through the headless window system:
// the description line, the Help documents, the menus, the drop and the
// Recent Files list with its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/OMainWindow.h"
#include "app/Orvex.h"
#include "engine/OTranslatorRegistry.h"
#include "foundation/OArrays.h"
#include "foundation/OLanguage.h"
#include "tests/app/BatchTestSupport.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"

namespace {

namespace fs = std::filesystem;
using namespace mainwindowtest;

// Builds CMainWindow directly, without WinMain, and plays a person's part through the window
// driver: commands, clicks and drops are queued, Pump handles them, and the tests read the
// controls, gPreferences and the files. Open makes the window in normal or developer mode; what
// the constructor reads, such as preferences, Help folder and list file, must be in place before
// it. Disposing of a developer mode window writes the list file, which several tests then read.
// Conversions run as real batches with a recording progress display, whose polls let queued
// messages in while a batch is running.
const fs::path kSample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";
const char kAbout[] = "About Quillbarrow...";

// Makes missing parent folders, and writes in binary so that the CR LF line ends reach the file
// unchanged.
void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    PrepareBatchState(home);
    // The slash at the end matters, because file names are appended to this text directly.
    program = home.Join("program") + "/";
    fs::create_directories(program);
    std::strcpy(gProgramFolder, program.c_str());
    Batch() = BatchRecord();
    // Message windows need no script: the driver ends them by itself and keeps them for Alerts.
    driver.TakeDefaults("MessageWindow");
    SetShellLaunchRecord(&launches);
    SetProgressWindowMaker(MakeRecordingSink);
    ClearPickerScript();
  }
  void TearDown() override {
    // The window goes first, while developer mode and the test's program folder still stand: its
    // destruction may write the list file, and the next lines change both.
    Dispose(&gMainWindow);
    gDeveloperMode = 0;
    gQuitAfterBatch = 0;
    InitProgramFolder();
    SetShellLaunchRecord(nullptr);
    SetProgressWindowMaker(nullptr);
    SetDefaultPreferences(&gPreferences);
  }

  // The old window is disposed of before the mode changes, so it still writes or skips its list
  // file by its own mode. The mode must be set before the constructor, which builds the menus and
  // reads the list by it.
  HWND Open(int16_t developer) {
    Dispose(&gMainWindow);
    gDeveloperMode = developer;
    gMainWindow = new CMainWindow();
    EXPECT_NE(MainWindowHandle(), nullptr);
    return MainWindowHandle();
  }

  // A copy of the sample at a path under the home.
  std::string Place(const std::string& relative) {
    std::string path = home.Join(relative);
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(kSample, path, fs::copy_options::overwrite_existing);
    return path;
  }

  std::vector<std::string> Rows() { return driver.Items(MainWindowHandle(), 5007); }

  // The texts of a popup of the menu bar, "-" for a separator.
  std::vector<std::string> Popup(int position) {
    std::vector<std::string> texts;
    for (const WindowDriver::MenuEntry& e : driver.Menu(GetSubMenu(gMainMenu, position)))
      texts.push_back(e.state & MF_SEPARATOR ? "-" : e.text);
    return texts;
  }

  // True only if all three buttons are in the expected state. With mixed states both
  // ButtonsEnabled(true) and ButtonsEnabled(false) fail, so neither is the opposite of the other.
  bool ButtonsEnabled(bool expected) {
    HWND w = MainWindowHandle();
    return driver.Enabled(w, 5008) == expected && driver.Enabled(w, 5009) == expected &&
           driver.Enabled(w, 5010) == expected;
  }

  std::string ListFile() { return program + "Quillbarrow.lst"; }
  std::vector<WindowDriver::Message> Alerts() const { return driver.Messages(); }

  TempHome home;
  WindowDriver driver;
  std::string program;
  std::vector<ShellLaunch> launches;
};

// --- The description line.

TEST_F(MainWindowTest, DescriptionLineBySaveModeAndOpenMode) {
  // Points the system-wide lookup at folders under the home, so that the applications installed on
  // the machine cannot change the result.
  ScopedEnv dataDirs("XDG_DATA_DIRS", home.Join("system/share").c_str());
  ScopedEnv configDirs("XDG_CONFIG_DIRS", home.Join("system/xdg").c_str());
  std::string bin = home.Join("bin") + "/";
  Write(bin + "writer", "#!/bin/sh\n");
  chmod((bin + "writer").c_str(), 0755);
  // Each line holds a weight, a type and a file pattern. It ties .rtf to the type that the desktop
  // entry is later made the default for.
  Write(home.Join(".local/share/mime/globs2"), "50:application/rtf:*.rtf\n40:text/plain:*.txt\n");
  Write(home.Join(".local/share/applications/writer.desktop"),
        "[Desktop Entry]\nType=Application\nName=Test Writer\nExec=\"" + bin + "writer\" %f\n");
  HWND window = Open(0);

  struct SaveCase {
    const char* what;
    int16_t mode;
    const char* disk;
    const char* folderName;
    const char* place;
  } saves[] = {
      {"beside", 0, "", "", "the same folder as that of the original docx file"},
      {"disk", 1, "/media/STICK/", "Out", "the disk '/media/STICK/'"},
      {"folder", 1, "", "Converted 100%", "the folder 'Converted 100%'"},
      {"asked", 2, "", "", "a folder you'll choose during conversion"},
  };
  struct OpenCase {
    const char* what;
    int16_t mode;
    bool associated;
    const char* sentence;
  } opens[] = {
      {"closed", 0, true, ""},
      {"by kind, associated", 1, true, " It will then be opened by 'Test Writer'."},
      {"by kind, no application", 1, false, " It will then be opened by the default application."},
      {"chosen application", 2, false, " It will then be opened by 'Editor'."},
  };
  // Every place is paired with every opening, 4 x 4 = 16 sentences in one window.
  for (const SaveCase& save : saves) {
    for (const OpenCase& open : opens) {
      // Starts each pair from the defaults, so nothing of the previous pair remains in the
      // preferences.
      SetDefaultPreferences(&gPreferences);
      gPreferences.saveMode = save.mode;
      // In save mode 1 a disk name decides: with one the line names the disk, without one it names
      // the folder.
      CToUniName(&gPreferences.saveDisk, save.disk);
      CToUniName(&gPreferences.saveFolder.name, save.folderName);
      std::strcpy(gPreferences.saveFolder.folder, "/some/parent/");
      gPreferences.openMode = open.mode;
      // The line shows this name as 'Editor', without its extension.
      CToUniName(&gPreferences.openApplication.name, "Editor.bin");
      std::strcpy(gPreferences.openApplication.folder, "/opt/tools/");
      Write(home.Join(".config/mimeapps.list"),
            open.associated ? "[Default Applications]\napplication/rtf=writer.desktop;\n" : "");
      // Changing gPreferences does not touch the window; the line follows only when it is rebuilt.
      gMainWindow->UpdateDescription();
      EXPECT_EQ(driver.Text(window, 5001),
                std::string("Your file will be saved in RTF format in ") + save.place + "." + open.sentence)
          << save.what << ", " << open.what;
    }
  }
}

TEST_F(MainWindowTest, DescriptionPartsAreCutNotOverrun) {
  HWND window = Open(0);
  gPreferences.saveMode = 1;
  // 255 units, so that the name alone would already fill the place text.
  UniName longName{};
  longName.count = 255;
  for (int i = 0; i < 255; i++) longName.units[i] = u'n';
  gPreferences.saveFolder.name = longName;
  gPreferences.openMode = 0;
  gMainWindow->UpdateDescription();
  std::string line = driver.Text(window, 5001);
  // The place text holds at most 255 characters: "the folder '" and 243 n.
  EXPECT_EQ(line, "Your file will be saved in RTF format in the folder '" + std::string(243, 'n') + ".");
}

// Preferences, About and Test reach their windows; the Preferences window
// rebuilds the line even when it is cancelled.
TEST_F(MainWindowTest, PreferencesAboutAndTestOpenTheirWindows) {
  HWND window = Open(1);
  gPreferences.saveMode = 2;  // changed behind the window's back: the line is stale
  driver.ScriptDialog("PrefWindow", [](WindowDriver& d, HWND dialog) { d.Click(dialog, 5101); });
  driver.MenuCommand(window, 20210);
  driver.Pump();
  ASSERT_EQ(driver.Modals().size(), 1u);
  EXPECT_EQ(driver.Modals()[0].templateName, "PrefWindow");
  EXPECT_EQ(gPreferences.saveMode, 2);
  // The stale line has caught up with save mode 2 although the dialog changed nothing.
  EXPECT_EQ(driver.Text(window, 5001),
            "Your file will be saved in RTF format in a folder you'll choose during conversion.");

  driver.ScriptDialog("AboutWindow", [](WindowDriver& d, HWND dialog) { d.Click(dialog, 5306); });
  driver.MenuCommand(window, 20599);
  driver.Pump();
  ASSERT_EQ(driver.Modals().size(), 2u);
  EXPECT_EQ(driver.Modals()[1].templateName, "AboutWindow");

  driver.MenuCommand(window, 20104);
  driver.Pump();
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].text, "Sorry, nothing to test...");

  // While a batch runs the Preferences window does not open.
  gBatchRunning = 1;
  driver.MenuCommand(window, 20210);
  driver.Pump();
  gBatchRunning = 0;
  // The command sent while gBatchRunning was set has added no fourth one.
  EXPECT_EQ(driver.Modals().size(), 3u);  // Preferences, About and the Test message
}

// --- Menus.

TEST_F(MainWindowTest, MenusFollowTheModeAndEditingItemsAreGray) {
  struct Case {
    int16_t developer;
    std::vector<std::string> bar;
  } cases[] = {
      {0, {"&File", "&Edit", "&Help"}},
      {1, {"&File", "&Edit", "&Help", "&Target", "&Message"}},
  };
  for (const Case& c : cases) {
    Open(c.developer);
    std::vector<std::string> bar;
    for (int i = 0; i < GetMenuItemCount(gMainMenu); i++) {
      char text[64];
      GetMenuStringA(gMainMenu, UINT(i), text, sizeof text, MF_BYPOSITION);
      bar.push_back(text);
    }
    EXPECT_EQ(bar, c.bar) << c.developer;
    EXPECT_EQ(GetMenu(MainWindowHandle()), gMainMenu);
    EXPECT_NE(gAccelerators, nullptr);
    // Called directly, since no menu is pulled down here to bring the graying up to date.
    gMainWindow->OnInitMenu(gMainMenu);
    for (UINT id : {20101u, 20210u})
      EXPECT_EQ(GetMenuState(gMainMenu, id, MF_BYCOMMAND) & MF_GRAYED, 0u) << id;
    for (UINT id : {20201u, 20204u, 20205u, 20206u, 20207u})
      EXPECT_EQ(GetMenuState(gMainMenu, id, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED) << id;
  }
}

// The Target popup offers each exporter of the registry, in its order, and
// each of its commands picks that exporter's target.
TEST_F(MainWindowTest, TargetMenuHasAnItemForEachExporter) {
  HWND window = Open(1);
  HMENU targets = GetSubMenu(gMainMenu, 3);
  ASSERT_EQ(GetMenuItemCount(targets), kExporterCount);
  // Counts down so that the first command already changes the target from its default 0; counting
  // up, a command for 0 that did nothing would pass. It also leaves the target at 0 for the check
  // after the loop.
  for (int16_t index = kExporterCount - 1; index >= 0; index--) {
    const UINT id = GetMenuItemID(targets, index);
    EXPECT_EQ(id, 20301u + UINT(index));
    driver.MenuCommand(window, id);
    driver.Pump();
    EXPECT_EQ(gPreferences.target, index) << id;
  }
  // A command past the last exporter is no target.
  driver.MenuCommand(window, 20301 + kExporterCount);
  driver.Pump();
  EXPECT_EQ(gPreferences.target, 0);
}

TEST_F(MainWindowTest, TargetAndMessageMenusStoreAndCheckByPosition) {
  HWND window = Open(1);
  auto checked = [&](int popup) {
    std::vector<bool> marks;
    for (const WindowDriver::MenuEntry& e : driver.Menu(GetSubMenu(gMainMenu, popup)))
      marks.push_back((e.state & MF_CHECKED) != 0);
    return marks;
  };
  // Position 0 is checked in both popups, since the default target and message level are 0.
  EXPECT_EQ(checked(3), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(checked(4), (std::vector<bool>{true, false, false, false}));

  driver.MenuCommand(window, 20302);
  driver.Pump();
  EXPECT_EQ(gPreferences.target, 1);
  EXPECT_EQ(checked(3), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(driver.Text(window, 5001),
            "Your file will be saved in Text format in the same folder as that of the original docx file.");

  driver.MenuCommand(window, 20403);
  driver.Pump();
  // The level is the distance from the first id: 20403 - 20401 = 2.
  EXPECT_EQ(gPreferences.messageLevel, 2);
  EXPECT_EQ(gPreferences.target, 1);
  EXPECT_EQ(checked(4), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(checked(3), (std::vector<bool>{false, true, false}));
}

TEST_F(MainWindowTest, CheckBoxesMirrorThePreferences) {
  // Set before Open, because the boxes take their state when the window is made.
  gPreferences.showIntermediateXml = 1;
  HWND window = Open(1);
  EXPECT_FALSE(driver.Checked(window, 5003));
  EXPECT_TRUE(driver.Checked(window, 5004));
  EXPECT_FALSE(driver.Checked(window, 5005));
  // A tick reverses a box: 5003 goes from off to on and 5004 from on to off, which tries both
  // directions.
  driver.Tick(window, 5003);
  driver.Tick(window, 5004);
  driver.Pump();
  EXPECT_EQ(gPreferences.dumpParamBlocks, 1);
  EXPECT_EQ(gPreferences.showIntermediateXml, 0);
  EXPECT_EQ(gPreferences.showFinalDocument, 0);
}

// --- Help documents.

TEST_F(MainWindowTest, HelpListsTheDocumentsOfTheHelpFolder) {
  // Twelve files against ten expected items: the menu takes the first ten names and leaves out d11
  // and d12.
  std::vector<std::string> twelve;
  std::vector<std::string> ten;
  for (int i = 1; i <= 12; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "d%02d", i);
    twelve.push_back(std::string(name) + ".pdf");
    if (i <= 10) ten.push_back(name);
  }
  ten.push_back("-");
  ten.push_back(kAbout);
  struct Case {
    const char* what;
    bool folder;
    std::vector<std::string> files;
    std::vector<std::string> items;
  } cases[] = {
      {"two documents", true, {"a.pdf", "b.pdf", "readme.txt"}, {"a", "b", "-", kAbout}},
      {"case-sensitive", true, {"Guide.PDF"}, {kAbout}},
      {"cut at the first .pdf", true, {"x.pdf.bak"}, {"x", "-", kAbout}},
      {"no document", true, {"notes.txt"}, {kAbout}},
      {"no folder", false, {}, {kAbout}},
      {"twelve documents", true, twelve, ten},
  };
  for (const Case& c : cases) {
    // Clears the documents of the previous case, which would otherwise be listed too.
    fs::remove_all(program + "Help");
    if (c.folder) fs::create_directories(program + "Help");
    for (const std::string& f : c.files) Write(program + "Help/" + f, "%PDF");
    // A new window for each case, because the Help popup is filled when the window is made.
    Open(0);
    EXPECT_EQ(Popup(2), c.items) << c.what;
    // Ids from 20509, About keeping its own.
    HMENU help = GetSubMenu(gMainMenu, 2);
    int count = GetMenuItemCount(help);
    EXPECT_EQ(GetMenuItemID(help, count - 1), 20599u) << c.what;
    // More than one item means there are documents, and the first then has id 20509. With About
    // alone, item 0 is About itself.
    if (c.items.size() > 1) {
      EXPECT_EQ(GetMenuItemID(help, 0), 20509u) << c.what;
    }
  }
}

TEST_F(MainWindowTest, AHelpItemOpensItsDocumentOrShowsTheFailure) {
  // The name is cut at .pdf, so the item "x" stands for x.pdf, which does not exist yet. The first
  // command therefore fails.
  Write(program + "Help/x.pdf.bak", "%PDF");
  HWND window = Open(0);
  driver.MenuCommand(window, 20509);
  driver.Pump();
  EXPECT_TRUE(launches.empty());
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].text, "Could not complete the last command.");
  // Only the beginning of the detail is checked; the whole text is printed if it differs.
  EXPECT_EQ(Alerts()[0].detail.rfind("error ", 0), 0u) << Alerts()[0].detail;
  // Style 1: the error icon and one button.
  EXPECT_EQ(Alerts()[0].icon, LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_HAND)));
  EXPECT_EQ(Alerts()[0].buttons, std::vector<int>{kFirstButton});
  // The failure leaves the item in the menu, so the same command can be tried again below.
  EXPECT_EQ(Popup(2), (std::vector<std::string>{"x", "-", kAbout}));

  Write(program + "Help/x.pdf", "%PDF");
  driver.MenuCommand(window, 20509);
  driver.Pump();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].argv.back(), program + "Help/x.pdf");
  // Still the one alert from before: the second try succeeded without a message.
  EXPECT_EQ(Alerts().size(), 1u);
}

// --- The drop.

TEST_F(MainWindowTest, ADropIsOneBatchInListOrder) {
  std::vector<std::string> paths = {Place("in/c.docx"), Place("in/a.docx"), Place("in/b.docx")};
  HWND window = Open(0);
  driver.DropFiles(window, paths);
  driver.Pump();
  EXPECT_EQ(Batch().batches, 1);
  // Neither the order of the drop, c a b, nor the alphabet: the names run downwards.
  EXPECT_EQ(SourcesShown(), (std::vector<std::string>{"c.docx", "b.docx", "a.docx"}));
  for (const char* out : {"in/a.rtf", "in/b.rtf", "in/c.rtf"}) EXPECT_TRUE(fs::exists(home.Join(out))) << out;
}

TEST_F(MainWindowTest, ADroppedFolderIsOneRecordWhoseFilesTheBatchCollects) {
  Place("tree/one.docx");
  Place("tree/sub/two.docx");
  HWND window = Open(0);
  driver.DropFiles(window, {home.Join("tree")});
  driver.Pump();
  EXPECT_EQ(Batch().batches, 1);
  // The batch reads the files in the order of its walk, while the list below is sorted with the
  // names running downwards.
  EXPECT_EQ(SourcesShown(), (std::vector<std::string>{"one.docx", "two.docx"}));
  // The list takes the folder's files one by one, not the folder.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"two.docx", "one.docx"}));
}

TEST_F(MainWindowTest, ADroppedPathTooLongForTheBufferIsSkippedNotCut) {
  // The first 511 bytes of the long path name a real document: cut, the
  // path would convert that one.
  std::string folder = home.Join(std::string(200, 'd') + "/" + std::string(200, 'e'));
  // Chosen so that folder, slash and name come to exactly 511 bytes, whatever the length of the
  // home's path.
  size_t nameLength = 511 - folder.size() - 1;
  // Leaves at least two letters before .docx, and fails early if the home's path is too long for
  // the test.
  ASSERT_GT(nameLength, 6u);
  std::string cutName = std::string(nameLength - 5, 'f') + ".docx";
  std::string cut = folder + "/" + cutName;
  ASSERT_EQ(cut.size(), 511u);
  fs::create_directories(folder);
  fs::copy_file(kSample, cut);
  // Continues the real path with a slash and 600 - 511 - 1 = 88 letters.
  std::string tooLong = cut + "/" + std::string(600 - cut.size() - 1, 'g');
  ASSERT_EQ(tooLong.size(), 600u);
  std::string fits = Place("short/ok.docx");
  HWND window = Open(0);
  driver.DropFiles(window, {tooLong, fits});
  driver.Pump();
  EXPECT_EQ(SourcesShown(), (std::vector<std::string>{"ok.docx"}));
  EXPECT_TRUE(fs::exists(home.Join("short/ok.rtf")));
  // No output may stand beside the document with the cut name, or it has been converted after all.
  for (const auto& entry : fs::directory_iterator(folder)) EXPECT_EQ(entry.path().filename(), cutName);

  // A drop of nothing but such a path starts no batch.
  Batch() = BatchRecord();
  driver.DropFiles(window, {tooLong});
  driver.Pump();
  EXPECT_EQ(Batch().batches, 0);
}

// Serves the loop until done holds, at most a thousand messages: a drop that
// waited is looked at again by a timer, which the headless clock runs.
bool ServeUntil(const std::function<bool()>& done) {
  // The limit turns a condition that never comes true into a failed test instead of an endless
  // loop. GetMessageA returns 0 for a quit message, which ends the wait as well.
  for (int i = 0; i < 1000 && !done(); i++) {
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0)) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return done();
}

TEST_F(MainWindowTest, ADropDuringABatchWaitsItsTurnAndBatchCommandsDoNothing) {
  std::string first = Place("in/first.docx");
  std::string second = Place("later/second.docx");
  std::string third = Place("later/third.docx");
  HWND window = Open(1);
  driver.DropFiles(window, {first});
  // Dispatched by the progress display's polls while the first batch runs.
  HDROP late = CreateDrop({second, third});
  // Posted by hand instead of through the driver, so that the test keeps the handle and can check
  // its release.
  PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(late), 0);
  driver.MenuCommand(window, 20101);  // Open: no picker is shown
  driver.MenuCommand(window, 20302);  // Target still answers
  driver.Pump();
  // The late drop is its own batch once the first has ended, in name order.
  EXPECT_EQ(Batch().batches, 2);
  // The late drop stays behind first.docx, and within it third comes before second, since names
  // run downwards.
  EXPECT_EQ(SourcesShown(), (std::vector<std::string>{"first.docx", "third.docx", "second.docx"}));
  // This index asks for the number of files; a released drop has none.
  EXPECT_EQ(DragQueryFileA(late, 0xFFFFFFFF, nullptr, 0), 0u);  // released
  // The target command was answered during the first batch, so the second one writes text files
  // and not RTF.
  EXPECT_TRUE(fs::exists(home.Join("later/second.txt")));
  EXPECT_TRUE(fs::exists(home.Join("later/third.txt")));
  // No picker was ever asked for, so Open was dropped and not postponed.
  EXPECT_EQ(LastPickerRequest().count, 0);
  EXPECT_EQ(gPreferences.target, 1);
  EXPECT_EQ(gBatchRunning, 0);
}

TEST_F(MainWindowTest, ADropWhileAWindowOfTheMainOneIsOpenConvertsOnceItCloses) {
  const struct {
    const char* name;
    const char* templateName;
    WORD command;
  } cases[] = {
      {"About", "AboutWindow", 20599},
      {"Preferences", "PrefWindow", 20210},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Batch() = BatchRecord();
    std::string source = Place(std::string("under/") + c.name + ".docx");
    fs::path output = home.Join(std::string("under/") + c.name + ".rtf");
    HWND window = Open(0);
    // Starts as true so that the test fails if the scripted dialog never comes up.
    bool convertedUnderneath = true;
    driver.ScriptDialog(c.templateName, [&](WindowDriver& d, HWND dialog) {
      d.DropFiles(window, {source});
      // Lets the drop be handled while the dialog is still open; this is the moment when it must
      // not be converted.
      d.Pump();
      convertedUnderneath = Batch().batches != 0;
      EndDialog(dialog, IDCANCEL);
    });
    driver.MenuCommand(window, c.command);
    driver.Pump();
    EXPECT_FALSE(convertedUnderneath);
    // Pump alone may stop before the timer that looks at the waiting drop again is due, so the
    // loop is served until the output appears.
    EXPECT_TRUE(ServeUntil([&] { return fs::exists(output); }));
    EXPECT_EQ(Batch().batches, 1);
  }
}

TEST_F(MainWindowTest, TheCloseBoxDuringABatchStopsItAndQuitsAfterIt) {
  std::string source = Place("in/a.docx");
  HWND window = Open(0);
  driver.DropFiles(window, {source});
  // Queued behind the drop, so the display's poll hands it over while the batch is running.
  driver.CloseBox(window);
  driver.Pump();
  EXPECT_EQ(Batch().stops, 1);
  EXPECT_EQ(Batch().batches, 1);
  EXPECT_FALSE(fs::exists(home.Join("in/a.rtf")));  // stopped while collecting
  // The window outlives the handler that ran the batch; the loop quits.
  EXPECT_EQ(MainWindowHandle(), window);
  // There is no WinMain loop here to act on the flag, so it stays at 1 and the window stays open.
  EXPECT_EQ(gQuitAfterBatch, 1);
}

// --- The Recent Files list.

TEST_F(MainWindowTest, WithoutAListFileTheListStartsEmptyAndTheFileIsMade) {
  Open(1);
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(fs::exists(ListFile()));
  EXPECT_EQ(fs::file_size(ListFile()), 0u);
  Dispose(&gMainWindow);
  EXPECT_EQ(Read(ListFile()), "");
}

TEST_F(MainWindowTest, TheListFileIsReadInNameOrderAndWrittenBackSo) {
  std::string one = home.Join("one") + "/", two = home.Join("two") + "/";
  // These files are made so that a row can be missing only because of how its line is written.
  for (const char* f : {"y.docx", "w.docx", "B.docx", "a.docx", "100%s.docx"}) Write(one + f, "x");
  for (const char* f : {"x.docx", "v.docx"}) Write(two + f, "x");
  std::string lines = one + "y.docx\r\n" +  // first line, first folder
                      two + "x.docx\r\n" +  // second line, second folder
                      one + "w.docx\n" +    // a lone LF takes the last character: w.doc is missing
                      "\r\n" +              // an empty line
                      "/" + std::string(600, 'l') + "\r\n" +           // over-long
                      one + "missing.docx\r\n" + two + "x.docx\r\n" +  // twice
                      one + "B.docx\r\n" + one + "a.docx\r\n" + one + "100%s.docx\r\n" + two +
                      "v.docx";  // a last line without its end is read whole
  Write(ListFile(), lines);
  Open(1);
  // A path listed twice is entered once.
  std::vector<std::string> rows = {"y.docx", "x.docx", "v.docx", "a.docx", "B.docx", "100%s.docx"};
  // Eleven lines give six rows: w.docx, the empty, the over-long, the missing and the repeated
  // line drop out. The order goes down by character code, so a (97) comes before B (66), and the
  // digit 1 (49) is last.
  EXPECT_EQ(Rows(), rows);
  Dispose(&gMainWindow);
  // Written in the order of the rows, with an end on each line, also for v.docx, which was read
  // without one.
  EXPECT_EQ(Read(ListFile()), one + "y.docx\r\n" + two + "x.docx\r\n" + two + "v.docx\r\n" + one +
                                  "a.docx\r\n" + one + "B.docx\r\n" + one + "100%s.docx\r\n");
}

TEST_F(MainWindowTest, NormalModeNeitherReadsNorWritesTheListFile) {
  std::string path = Place("in/a.docx");
  // The file exists and developer mode would list it, so the empty list below comes from the mode
  // alone.
  Write(ListFile(), path + "\r\n");
  HWND window = Open(0);
  EXPECT_TRUE(Rows().empty());
  // A batch still fills the list in memory.
  driver.DropFiles(window, {path});
  driver.Pump();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.docx"}));
  Dispose(&gMainWindow);
  EXPECT_EQ(Read(ListFile()), path + "\r\n");
}

TEST_F(MainWindowTest, SelectionEnablesTheButtonsAndRemoveAndRevealAct) {
  std::string folder = home.Join("docs") + "/";
  Write(folder + "a.docx", "x");
  Write(folder + "b.docx", "x");
  Write(ListFile(), folder + "a.docx\r\n" + folder + "b.docx\r\n");
  HWND window = Open(1);
  ASSERT_EQ(Rows(), (std::vector<std::string>{"b.docx", "a.docx"}));
  EXPECT_TRUE(ButtonsEnabled(false));
  // Nothing selected: the buttons do nothing.
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(5010, BN_CLICKED), 0);
  EXPECT_EQ(Rows().size(), 2u);

  // Row 0 must not be mistaken for no selection, which is -1.
  driver.Row(window, 5007, 0);  // the first row counts as a selection
  driver.Pump();
  EXPECT_TRUE(ButtonsEnabled(true));
  driver.Click(window, 5009);
  driver.Pump();
  ASSERT_EQ(launches.size(), 1u);
  // Reveal opens the folder of the file, not the file itself.
  EXPECT_EQ(launches[0].argv.back(), folder);

  // Filling the list again drops the selection, and the buttons must go gray with it.
  gMainWindow->RefreshRecentList();
  EXPECT_TRUE(ButtonsEnabled(false));
  EXPECT_EQ(driver.Selection(window, 5007), -1);

  // Row 1 is a.docx, as the names run downwards, so b.docx is what remains.
  driver.Row(window, 5007, 1);
  driver.Click(window, 5010);
  driver.Pump();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b.docx"}));
  EXPECT_TRUE(ButtonsEnabled(false));
  Dispose(&gMainWindow);
  EXPECT_EQ(Read(ListFile()), folder + "b.docx\r\n");
}

TEST_F(MainWindowTest, ConvertAndDoubleClickConvertARowAndAVanishedFileLeavesTheList) {
  std::string kept = Place("docs/kept.docx");
  std::string gone = Place("docs/gone.docx");
  Write(ListFile(), kept + "\r\n" + gone + "\r\n");
  HWND window = Open(1);
  ASSERT_EQ(Rows(), (std::vector<std::string>{"kept.docx", "gone.docx"}));
  // Removed only after the window has read the list; before that the line would have been dropped
  // on reading.
  fs::remove(gone);
  driver.Row(window, 5007, 1);
  driver.Click(window, 5008);
  driver.Pump();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"kept.docx"}));
  // Converting the vanished file only takes its row away: no batch starts and no alert appears.
  EXPECT_EQ(Batch().batches, 0);
  EXPECT_TRUE(Alerts().empty());

  driver.DoubleClick(window, 5007, 0);
  driver.Pump();
  EXPECT_EQ(Batch().batches, 1);
  EXPECT_TRUE(fs::exists(home.Join("docs/kept.rtf")));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"kept.docx"}));  // already listed
}

TEST_F(MainWindowTest, ABatchAddsOnlyTheFilesTheListLacks) {
  std::string a = Place("tree/a.docx");
  Place("tree/b.docx");
  Write(ListFile(), a + "\r\n");
  HWND window = Open(1);
  ASSERT_EQ(Rows(), (std::vector<std::string>{"a.docx"}));
  // GetRecent counts from 1, unlike the rows of the list box, which count from 0.
  uint32_t firstId = gMainWindow->GetRecent(1)->ListId();
  driver.DropFiles(window, {home.Join("tree")});
  driver.Pump();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b.docx", "a.docx"}));
  FileRecord* added = gMainWindow->GetRecent(1);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Kind(), kFileKind);
  // b.docx has pushed a.docx from place 1 to place 2. Places shift when entries are added but ids
  // do not, so the old id still finds a.docx.
  EXPECT_NE(added->ListId(), firstId);
  EXPECT_EQ(gMainWindow->FindRecentById(firstId), gMainWindow->GetRecent(2));
}

// Files of the same names in several folders, entered by three batches of
// the same folder over a list file that already holds some of them: each
// path stands once in the list and once in the file.
TEST_F(MainWindowTest, SameNamesInSeveralFoldersAreEachListedOnce) {
  // Four folders with two names each make eight paths, of which only two differ by name.
  std::vector<std::string> paths;
  for (const char* folder : {"tree/c", "tree/a", "tree/b/d", "tree/b"})
    for (const char* name : {"same.docx", "other.docx"})
      paths.push_back(Place(std::string(folder) + "/" + name));
  // Two of the eight are listed beforehand: paths[3] is tree/a/other.docx and paths[0] is
  // tree/c/same.docx.
  Write(ListFile(), paths[3] + "\r\n" + paths[0] + "\r\n");
  HWND window = Open(1);
  ASSERT_EQ(Rows().size(), 2u);
  for (int run = 0; run < 3; run++) {
    driver.DropFiles(window, {home.Join("tree")});
    driver.Pump();
  }
  EXPECT_EQ(Batch().batches, 3);
  std::vector<std::string> listed;
  // GetRecent returns null past the last entry, which ends the loop.
  for (int32_t i = 1; gMainWindow->GetRecent(i); i++) listed.push_back(gMainWindow->GetRecent(i)->FullPath());
  // The sources, and the outputs written beside them that later batches
  // collected, each once.
  std::sort(listed.begin(), listed.end());
  // Once sorted, equal paths stand side by side, so finding no equal neighbours proves that there
  // are no duplicates.
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
  for (const std::string& path : paths)
    EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), path)) << path;
  EXPECT_EQ(Rows().size(), listed.size());
  // Every list id is its own.
  std::vector<uint32_t> ids;
  for (int32_t i = 1; gMainWindow->GetRecent(i); i++) ids.push_back(gMainWindow->GetRecent(i)->ListId());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  Dispose(&gMainWindow);
  std::string written = Read(ListFile());
  for (const std::string& path : paths) {
    // The line end is part of the search, so a longer path that merely begins with this one does
    // not count.
    size_t at = written.find(path + "\r\n");
    ASSERT_NE(at, std::string::npos) << path;
    EXPECT_EQ(written.find(path + "\r\n", at + 1), std::string::npos) << path;
  }
}

// A display that asks to stop once the Recent Files list holds an entry:
// during the batch's Recent Files step, after the walk.
class StopInRecentStep : public RecordingSink {
 public:
  int16_t PumpOnce() override {
    // Asks only while no stop is pending, which keeps the count of stops at 1 over all later
    // polls.
    if (!fStop && gMainWindow && gMainWindow->GetRecent(1)) RequestStop();
    return RecordingSink::PumpOnce();
  }
};

CProgressSink* MakeStopInRecentStep() { return new StopInRecentStep(); }

TEST_F(MainWindowTest, StopIsAnsweredDuringTheRecentFilesStep) {
  for (int i = 0; i < 20; i++) Place("many/f" + std::to_string(i) + ".docx");
  SetProgressWindowMaker(MakeStopInRecentStep);
  HWND window = Open(0);
  driver.DropFiles(window, {home.Join("many")});
  driver.Pump();
  EXPECT_EQ(Batch().stops, 1);
  ASSERT_NE(gMainWindow->GetRecent(1), nullptr);
  // The stop was asked for as soon as the first entry stood, and none of the other nineteen files
  // was entered after it.
  EXPECT_EQ(gMainWindow->GetRecent(2), nullptr);
  // The stop also holds for the conversion, which has produced no output at all.
  for (int i = 0; i < 20; i++) EXPECT_FALSE(fs::exists(home.Join("many/f" + std::to_string(i) + ".rtf")));
}

TEST_F(MainWindowTest, TheCloseBoxStoresThePlaceInThePreferences) {
  HWND window = Open(1);
  // A place unlike the one the window opens at, so the stored numbers can come only from this
  // move.
  SetWindowPos(window, nullptr, 40, 50, 500, 400, 0);
  driver.CloseBox(window);
  driver.Pump();
  // With no batch running the close box destroys the window at once and clears the pointer.
  EXPECT_EQ(gMainWindow, nullptr);
  EXPECT_EQ(gQuit, 1);
  const WindowPlace& place = gPreferences.windowRect;
  EXPECT_EQ(place.saved, 1);
  EXPECT_EQ(place.left, 40);
  EXPECT_EQ(place.top, 50);
  EXPECT_EQ(place.width, 500);
  EXPECT_EQ(place.height, 400);
  EXPECT_EQ(gPreferences.savedInDeveloperMode, 1);
  // TearDown does not reset this flag, so a later test in the same process would find it set.
  gQuit = 0;
}

}  // namespace
