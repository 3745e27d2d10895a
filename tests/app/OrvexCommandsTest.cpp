// The menu commands: Preferences on the live settings, About, Test, and the
// single-file conversion's quiet endings.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/OAboutWindow.h"
#include "app/Orvex.h"
#include "foundation/OArrays.h"
#include "foundation/OLanguage.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a home folder of its own, leaves message windows to the driver's defaults and
// records sounds and launches in lists. The commands work on program globals, so TearDown puts
// back the log folder, the batch flag and the preferences.
class CommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home.Join("Documents"));
    InitProgramFolder();
    if (!gLanguage) CreateLanguage();
    InitGlobals();
    // Taken before the test body runs, so that TearDown can undo a test that points the log folder
    // elsewhere.
    std::strcpy(savedLogFolder, gLogFolder);
    driver.TakeDefaults("MessageWindow");
    SetSoundRecord(&sounds);
    SetShellLaunchRecord(&launches);
    ClearPickerScript();
  }
  void TearDown() override {
    // The lists are members of this fixture, so the recorders must let go of them before it is
    // destroyed.
    SetSoundRecord(nullptr);
    SetShellLaunchRecord(nullptr);
    ClearPickerScript();
    std::strcpy(gLogFolder, savedLogFolder);
    gBatchRunning = 0;
    SetDefaultPreferences(&gPreferences);
  }

  std::vector<WindowDriver::Message> Alerts() const { return driver.Messages(); }

  TempHome home;
  WindowDriver driver;
  char savedLogFolder[512];
  std::vector<std::string> sounds;
  std::vector<ShellLaunch> launches;
};

TEST_F(CommandsTest, PreferencesEditTheLiveSettingsOnOkOnly) {
  // 5101 drops the choice and 5100 keeps it. The order matters: with 5100 first, target would
  // already be 2 when the other pass expects 0.
  for (int button : {5101, 5100}) {
    driver.ScriptDialog("PrefWindow", [button](WindowDriver& d, HWND dialog) {
      d.Choose(dialog, 5104, 2);
      d.Click(dialog, button);
    });
    EditPreferences();
    EXPECT_EQ(gPreferences.target, button == 5100 ? 2 : 0);
  }
  EXPECT_EQ(driver.Modals().size(), 2u);
}

TEST_F(CommandsTest, WhileABatchRunsPreferencesDoNothingAndAboutAndTestAnswer) {
  gBatchRunning = 1;
  EditPreferences();
  EXPECT_TRUE(driver.Modals().empty());
  driver.ScriptDialog("AboutWindow", [](WindowDriver& d, HWND dialog) { d.Click(dialog, 5306); });
  OnAbout();
  ASSERT_EQ(driver.Modals().size(), 1u);
  EXPECT_EQ(driver.Modals()[0].templateName, "AboutWindow");
  // The global handle must be cleared by the time the modal call returns.
  EXPECT_EQ(gAboutWindow, nullptr);
  OnTest();
  EXPECT_EQ(Alerts().size(), 1u);
}

TEST_F(CommandsTest, TestShowsOneAlertWithItsCaptionAndOkAlone) {
  OnTest();
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].text, "Sorry, nothing to test...");
  // The caption by its id, no icon flag (the program's icon) and no button flag (OK alone).
  EXPECT_EQ(Alerts()[0].caption, "Test what?");
  EXPECT_EQ(Alerts()[0].icon, LoadIconA(gInstance, MAKEINTRESOURCEA(100)));
  EXPECT_EQ(Alerts()[0].buttons, std::vector<int>{kFirstButton});
}

TEST_F(CommandsTest, ARecordThatNamesNothingConvertsNothingAndSaysNothing) {
  FileRecord record;
  std::memset(&record, 0, sizeof record);
  // A record, even an empty one, stands in place of the picker; only a null argument makes
  // ConvertFile ask for a file.
  ConvertFile(&record);
  EXPECT_EQ(LastPickerRequest().count, 0);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(CommandsTest, OpenCancelledMakesNoLogFile) {
  std::string logs = home.Join("logs") + "/";
  fs::create_directories(logs);
  std::strcpy(gLogFolder, logs.c_str());
  gPreferences.logMode = 1;
  // A null answer plays the user cancelling the picker.
  ScriptPickerAnswer(nullptr);
  ConvertFile(nullptr);
  EXPECT_EQ(LastPickerRequest().count, 1);
  EXPECT_TRUE(fs::is_empty(logs));
  EXPECT_TRUE(Alerts().empty());
}

}  // namespace
