// The batch records, the preferences' defaults, the progress-window maker and
// the alerts and questions of the shell, shown in their windows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/OProgWindow.h"
#include "app/Orvex.h"
#include "foundation/OFail.h"
#include "tests/app/MessageWindowTestSupport.h"
#include "tests/support/WindowDriver.h"

namespace {

// The confirmation window's controls.
constexpr int kQuestionText = 6001;
constexpr int kYes = 6002;
constexpr int kNo = 6003;
constexpr int kDontAsk = 6004;

// Each test gets its own driver, so scripts and recorded windows do not carry over from one test
// to the next.
class AlertTest : public testing::Test {
 protected:
  WindowDriver driver;
};

TEST(Preferences, DefaultsAreZeroButTheOpenMode) {
  Preferences preferences;
  // The 0x5A filling makes any byte that SetDefaultPreferences leaves unwritten differ from the
  // zeroed record below. The comparison is by memory, so padding bytes count as well.
  std::memset(static_cast<void*>(&preferences), 0x5A, sizeof preferences);
  SetDefaultPreferences(&preferences);
  Preferences expected;
  std::memset(static_cast<void*>(&expected), 0, sizeof expected);
  expected.openMode = 1;
  EXPECT_EQ(std::memcmp(&preferences, &expected, sizeof expected), 0);
  // The live record starts the same way, and openMode lies at offset 12.
  Preferences live = gPreferences;
  // The global record is saved before and put back after. The checks in between are EXPECTs, which
  // do not leave the test, so the restoring line is reached even when one of them fails.
  SetDefaultPreferences(&gPreferences);
  EXPECT_EQ(std::memcmp(&gPreferences, &expected, sizeof expected), 0);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&expected)[12], 1);
  gPreferences = live;
}

TEST(TaskParams, CopyTakesEveryFieldAsItStands) {
  TaskParams source;
  std::memset(static_cast<void*>(&source), 0, sizeof source);
  source.importerIndex = -1;
  source.targetIndex = 2;
  source.movedFiles = 3;
  source.callbackData = intptr_t(-7);
  char folder[] = "/out/";
  source.destinationFolder = folder;
  TaskParams copy;
  // Source and copy start from opposite fillings, 0 and 0xFF, so a field that the copy misses
  // shows up as a difference even where the source holds 0.
  std::memset(static_cast<void*>(&copy), 0xFF, sizeof copy);
  CopyTaskParams(&copy, &source);
  EXPECT_EQ(std::memcmp(&copy, &source, sizeof copy), 0);
  EXPECT_EQ(copy.destinationFolder, folder);  // the pointer, not a copy of the text
  // callbackData must be as wide as a pointer, or a pointer carried in it would lose its upper
  // half in a 64-bit build.
  static_assert(sizeof(TaskParams::callbackData) == sizeof(void*));
}

TEST(ProgressWindow, TheWindowUnlessAMakerIsSet) {
  WindowDriver driver;
  CProgressSink* made = MakeProgressWindow();
  CProgWindow* window = dynamic_cast<CProgWindow*>(made);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window->window));
  // The handle is kept apart because Dispose deletes the object that holds it, and the handle is
  // still needed to ask whether the window is gone.
  HWND shown = window->window;
  Dispose(&made);
  EXPECT_FALSE(IsWindow(shown));

  SetProgressWindowMaker([]() -> CProgressSink* { return new CProgressSink(); });
  made = MakeProgressWindow();
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(dynamic_cast<CProgWindow*>(made), nullptr);
  // Shows two things at once: the first window did not outlive its sink, and the replacement maker
  // opened none.
  EXPECT_TRUE(TopLevelWindows().empty());
  Dispose(&made);
  // The maker is shared by the whole process. Without this line a later test would get the plain
  // sink instead of the window.
  SetProgressWindowMaker(nullptr);
}

// A status asked for again is shown again only when the line no longer
// shows it.
TEST(ProgressSink, AStatusAlreadyShownIsNotShownAgain) {
  struct CountingSink : CProgressSink {
    void ShowStatus(const char* text) override {
      // The base class has to run first: it stores the text in the status line, and the stored
      // line decides whether the next SetStatusOnce shows anything.
      CProgressSink::ShowStatus(text);
      shown.push_back(text);
    }
    std::vector<std::string> shown;
  } sink;
  sink.SetStatusOnce(10214, 42);
  sink.SetStatusOnce(10214, 42);
  sink.SetStatusOnce(10214, 43);
  sink.ShowStatus("Other");
  sink.SetStatusOnce(10214, 43);
  sink.SetStatusOnce(10214, 43);
  sink.ClearStatus();
  sink.SetStatusOnce(10214, 43);
  // Of the six SetStatusOnce calls the second and the fifth find their text already on the line
  // and add nothing. ClearStatus goes through ShowStatus too, which is where the empty entry comes
  // from.
  EXPECT_EQ(sink.shown,
            (std::vector<std::string>{"Reading source data... 42%", "Reading source data... 43%", "Other",
                                      "Reading source data... 43%", "", "Reading source data... 43%"}));
}

TEST(ProgressSink, KeepsItsLinesAndStopUntilCleared) {
  CProgressSink sink;
  sink.SetHeading(10202);
  sink.SetLabel(10204);
  sink.SetFile(10208, "a.docx", "Word");
  sink.SetStatus(10214, 42);
  sink.SetCount(3);
  sink.IncrementCount();
  sink.DecrementCount();
  sink.DecrementCount();
  sink.SetProgress(5, 10);
  EXPECT_STREQ(sink.fHeading, "Files remaining to be converted:");
  EXPECT_STREQ(sink.fLabel, "Reading:");
  EXPECT_STREQ(sink.fFile, "a.docx\n(Word)");
  EXPECT_STREQ(sink.fStatus, "Reading source data... 42%");
  // 3, one up and two down leaves 2.
  EXPECT_EQ(sink.fCount, 2);
  sink.ResetProgress();
  // A reset takes back only the done part; the total of 10 set by SetProgress stays.
  EXPECT_EQ(sink.fDone, 0);
  EXPECT_EQ(sink.fTotal, 10);
  sink.ClearStatus();
  EXPECT_STREQ(sink.fStatus, "");

  EXPECT_EQ(sink.PumpOnce(), 0);
  sink.RequestStop();
  EXPECT_EQ(sink.PumpOnce(), 1);
  EXPECT_EQ(sink.PumpOnce(), 1);  // stays
  sink.ClearStop();
  EXPECT_EQ(sink.PumpOnce(), 0);

  // A file text longer than the line is cut to 255 characters.
  std::string name(300, 'n');
  sink.SetFile(10208, name.c_str(), "Word");
  // The 300 letters alone overfill the line, so the cut also takes the line break and the "(Word)"
  // that SetFile puts after the name.
  EXPECT_EQ(std::strlen(sink.fFile), 255u);
}

TEST_F(AlertTest, AnAlertShowsItsTextAndTheFailuresDetailLine) {
  driver.TakeDefaults("MessageWindow");
  // The detail line is built from all three values: the code, the line number and the unit name,
  // giving "error 32003 at OEngineImp:321" below.
  CFail failure(kFileInaccessible, 321, "OEngineImp");
  EXPECT_EQ(AlertById(&failure, 10109, kAlertIconError, "a.docx"), kFirstButton);
  // Without a failure the detail line is empty; an id without a string shows an empty text.
  EXPECT_EQ(AlertById(nullptr, 10103, kAlertIconInfo), kFirstButton);
  EXPECT_EQ(AlertById(nullptr, 10120, 0), kFirstButton);
  // A format of the caller's with its values.
  EXPECT_EQ(AlertText(nullptr, "%s has %d%%", kAlertIconWarning, "a.docx", 42), kFirstButton);

  std::vector<WindowDriver::Message> shown = driver.Messages();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(
      shown[0].text,
      "Could not convert the file 'a.docx' because it is inaccessible. It is probably being used by another "
      "application.");
  EXPECT_EQ(shown[0].detail, "error 32003 at OEngineImp:321");
  EXPECT_EQ(shown[0].icon, LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_HAND)));
  EXPECT_EQ(shown[0].buttons, std::vector<int>{kFirstButton});
  EXPECT_EQ(shown[1].text, "No files for conversion were found.");
  EXPECT_EQ(shown[1].detail, "");
  EXPECT_EQ(shown[1].icon, LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_ASTERISK)));
  EXPECT_EQ(shown[2].text, "");
  // With no icon bits in the style, the icon comes from the program's own resources and not from
  // the system's set.
  EXPECT_EQ(shown[2].icon, LoadIconA(gInstance, MAKEINTRESOURCEA(100)));
  EXPECT_EQ(shown[2].caption, "Message");
  EXPECT_EQ(shown[3].text, "a.docx has 42%");
  EXPECT_EQ(shown[3].icon, LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_EXCLAMATION)));
}

TEST_F(AlertTest, TheTextIsCutTo511Characters) {
  driver.TakeDefaults("MessageWindow");
  std::string name(600, 'x');
  AlertById(nullptr, 10111, kAlertIconError, name.c_str());
  ASSERT_EQ(driver.Messages().size(), 1u);
  EXPECT_EQ(driver.Messages()[0].text.size(), 511u);
  // The name is put in before the cut: 27 characters of sentence leave room for 484 of the 600
  // letters, and the rest of the sentence is lost.
  EXPECT_EQ(driver.Messages()[0].text.substr(0, 27), "Could not convert the file ");
}

TEST_F(AlertTest, EachStyleAnswersWithTheButtonThatEndedIt) {
  // The style is a set of bits. The low two choose the icon, 8 adds button 5904, 0x10 adds button
  // 5905, and 0x40 says that the upper 16 bits hold the caption's string id. So (10162 << 16) |
  // 0x4A is 0x40 + 8 + 2: caption 10162, a second button and icon 2. The bit 0x20 adds no button.
  const struct {
    AlertStyle style;
    std::vector<int> buttons;  // shown
    const char* caption;
  } rows[] = {
      {0, {5903}, "Message"},
      {1, {5903}, "Message"},
      {2, {5903}, "Message"},
      {9, {5903, 5904}, "Message"},
      {0x0A, {5903, 5904}, "Message"},
      {0x12, {5903, 5905}, "Message"},
      {0x20, {5903}, "Message"},
      {0x03, {5903}, "Message"},
      {0x10, {5903, 5905}, "Message"},
      {(10162u << 16) | 0x4A, {5903, 5904}, "Canceling..."},
      {(10163u << 16) | 0x42, {5903}, "Convert Succeeded..."},
      // The caption id counts only with its flag.
      {(10163u << 16) | 0x02, {5903}, "Message"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "style 0x" << row.style);
    // Enter and the close box are tried for every style: Enter answers as the first button, the
    // close box answers 0 even where there is just one button. A click on each button shown is
    // added below.
    std::vector<std::pair<Ending, int16_t>> endings = {{Ending::Enter, kFirstButton}, {Ending::CloseBox, 0}};
    for (int button : row.buttons) {
      Ending ending = button == 5903 ? Ending::First : button == 5904 ? Ending::Second : Ending::Third;
      endings.push_back({ending, int16_t(button)});
    }
    for (const auto& [ending, expected] : endings) {
      driver.ForgetShown();
      driver.ScriptDialog("MessageWindow",
                          [ending](WindowDriver& d, HWND dialog) { EndMessageWindow(d, dialog, ending); });
      EXPECT_EQ(AlertById(nullptr, 10103, row.style), expected);
      ASSERT_EQ(driver.Messages().size(), 1u);
      EXPECT_EQ(driver.Messages()[0].buttons, row.buttons);
      EXPECT_EQ(driver.Messages()[0].caption, row.caption);
    }
  }
}

TEST_F(AlertTest, AMessageOpenedInsideAnotherAnswersOnItsOwn) {
  int16_t inner = 0;
  driver.ScriptDialog("MessageWindow", [&inner](WindowDriver& d, HWND outer) {
    // The inner message is opened from a later step, while the outer window is already waiting for
    // its answer. The outer handle is captured by value because the parameter is gone by the time
    // the step runs; inner can be a reference because the test outlives both windows.
    d.AddStep([&inner, outer](WindowDriver& later) {
      inner = AlertText(nullptr, "%s", kAlertSecondButton, "inner");
      later.Click(outer, 5903);
    });
  });
  // Scripts are used up in the order they were given: the one above goes to the outer window,
  // which opens first, and this one to the inner.
  driver.ScriptClick("MessageWindow", 5904);
  EXPECT_EQ(AlertText(nullptr, "%s", kAlertSecondButton, "outer"), kFirstButton);
  EXPECT_EQ(inner, kSecondButton);
  std::vector<WindowDriver::Message> shown = driver.Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "outer");
  EXPECT_EQ(shown[1].text, "inner");
}

TEST_F(AlertTest, UnscriptedTheMessageGoesToStandardErrorAndAnswersItsFirstButton) {
  driver.ExpectUnscripted("MessageWindow");
  driver.ExpectUnscripted("ConfirmWindow");
  testing::internal::CaptureStderr();
  // The style offers a second button, yet with nobody to click the answer is the first one. The
  // caption is written on a line of its own ahead of the text.
  int16_t answer = AlertText(nullptr, "%s", (10162u << 16) | 0x4A, "Cancel conversion of remaining files?");
  int16_t flag = 0;
  int16_t confirmed = Confirm(&flag, 10138, 13);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, kFirstButton);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(
      errors,
      "Canceling...\nCancel conversion of remaining files?\n"
      "Confirmation\nYou are trying to convert and open 13 files.\nTo convert the files without opening "
      "them, use the Open preference. Convert and open?\n");
}

// The acts on a confirmation window.
enum class Act { Tick, Yes, No, Enter, CloseBox };

TEST_F(AlertTest, ConfirmAnswersAndKeepsItsFlagAsTheClicksSay) {
  // The flag remembers an earlier answer: 1 is a lasting No, 2 a lasting Yes, and other values, 3
  // among them, still ask. It changes only when the box is ticked as the window closes, so ticking
  // twice leaves 0. The close box counts as No, also for what is remembered.
  const struct {
    const char* what;
    int16_t flag;
    std::vector<Act> acts;  // empty: no window may be shown
    int16_t answer;
    int16_t flagAfter;
  } cases[] = {
      {"flag 1 answers No at once", 1, {}, 0, 1},
      {"flag 2 answers Yes at once", 2, {}, 1, 2},
      {"flag 3 asks", 3, {Act::No}, 0, 3},
      {"Yes", 0, {Act::Yes}, 1, 0},
      {"No", 0, {Act::No}, 0, 0},
      {"tick and Yes", 0, {Act::Tick, Act::Yes}, 1, 2},
      {"tick and No", 0, {Act::Tick, Act::No}, 0, 1},
      {"tick twice and No", 0, {Act::Tick, Act::Tick, Act::No}, 0, 0},
      {"tick and the close box", 0, {Act::Tick, Act::CloseBox}, 0, 1},
      {"the close box", 0, {Act::CloseBox}, 0, 0},
      {"Enter", 0, {Act::Enter}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver.ForgetShown();
    if (!c.acts.empty()) {
      // Taking the case by reference is fine here: the script runs inside the Confirm call below,
      // before the loop moves on.
      driver.ScriptDialog("ConfirmWindow", [&c](WindowDriver& d, HWND dialog) {
        for (Act act : c.acts) {
          switch (act) {
            case Act::Tick:
              d.Tick(dialog, kDontAsk);
              break;
            case Act::Yes:
              d.Click(dialog, kYes);
              break;
            case Act::No:
              d.Click(dialog, kNo);
              break;
            case Act::Enter:
              d.Key(dialog, VK_RETURN);
              break;
            case Act::CloseBox:
              d.CloseBox(dialog);
              break;
          }
        }
      });
    }
    // Confirm writes through the pointer, so it gets a copy and the table stays as it is.
    int16_t flag = c.flag;
    EXPECT_EQ(Confirm(&flag, 10138, 13), c.answer);
    EXPECT_EQ(flag, c.flagAfter);
    EXPECT_EQ(driver.Questions().size(), c.acts.empty() ? 0u : 1u);
  }
}

TEST_F(AlertTest, AQuestionTickedAndAnsweredYesIsAnsweredYesFromThenOn) {
  driver.ScriptDialog("ConfirmWindow", [](WindowDriver& d, HWND dialog) {
    d.Tick(dialog, kDontAsk);
    d.Click(dialog, kYes);
  });
  int16_t flag = 0;
  EXPECT_EQ(Confirm(&flag, 10138, 13), 1);
  EXPECT_EQ(flag, kDontAskYes);
  // No second script is set. The stored flag must answer by itself, and the count of questions
  // below stays at 1.
  EXPECT_EQ(Confirm(&flag, 10138, 14), 1);
  EXPECT_EQ(driver.Questions().size(), 1u);
}

TEST_F(AlertTest, TheQuestionShowsItsValuesAndLineBreakAndIsCutTo255Characters) {
  driver.ScriptDialog("ConfirmWindow", [](WindowDriver& d, HWND dialog) {
    // The text has to be read in here, before the click, because the window no longer exists once
    // Confirm returns.
    EXPECT_EQ(
        d.Text(dialog, kQuestionText),
        "You are trying to convert and open 13 files.\nTo convert the files without opening them, use the "
        "Open preference. Convert and open?");
    d.Click(dialog, kNo);
  });
  int16_t flag = 0;
  EXPECT_EQ(Confirm(&flag, 10138, 13), 0);

  driver.ScriptClick("ConfirmWindow", kNo);
  std::string name(300, 'q');
  // The flag is still 0, since a No without the tick stores nothing, so this question is really
  // shown. Its string takes two values, and the long first one uses up the 255 characters before
  // the second is reached.
  Confirm(&flag, 10139, name.c_str(), "Viewer");
  ASSERT_EQ(driver.Questions().size(), 2u);
  EXPECT_EQ(driver.Questions()[1].size(), 255u);
  EXPECT_EQ(driver.Questions()[1].substr(0, 10), "The file '");
}

}  // namespace
