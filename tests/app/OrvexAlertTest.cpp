// The batch records, the preferences' defaults, the progress-window maker and
// the alerts and questions of the shell.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Orvex.h"
#include "foundation/OFail.h"
#include "platform/alert.h"

namespace {

struct Shown {
  DWORD style;
  std::string text;
};

std::vector<Shown>& Alerts() {
  static std::vector<Shown> alerts;
  return alerts;
}

void Record(DWORD style, const char* text) { Alerts().push_back({style, text}); }

class AlertTest : public testing::Test {
 protected:
  void SetUp() override {
    Alerts().clear();
    SetAlertHook(Record);
    SetMessageBoxRecord(&questions);
    ClearMessageBoxScript();
  }
  void TearDown() override {
    SetAlertHook(nullptr);
    SetMessageBoxRecord(nullptr);
    ClearMessageBoxScript();
  }
  std::vector<MessageBoxQuestion> questions;
};

TEST(Preferences, DefaultsAreZeroButTheOpenMode) {
  Preferences preferences;
  std::memset(static_cast<void*>(&preferences), 0x5A, sizeof preferences);
  SetDefaultPreferences(&preferences);
  Preferences expected;
  std::memset(static_cast<void*>(&expected), 0, sizeof expected);
  expected.openMode = 1;
  EXPECT_EQ(std::memcmp(&preferences, &expected, sizeof expected), 0);
  // The live record starts the same way, and openMode lies at offset 12.
  Preferences live = gPreferences;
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
  std::memset(static_cast<void*>(&copy), 0xFF, sizeof copy);
  CopyTaskParams(&copy, &source);
  EXPECT_EQ(std::memcmp(&copy, &source, sizeof copy), 0);
  EXPECT_EQ(copy.destinationFolder, folder);  // the pointer, not a copy of the text
  static_assert(sizeof(TaskParams::callbackData) == sizeof(void*));
}

TEST(ProgressWindow, NoneUntilAMakerIsSet) {
  EXPECT_EQ(MakeProgressWindow(), nullptr);
  SetProgressWindowMaker([]() -> CProgressSink* { return new CProgressSink(); });
  CProgressSink* made = MakeProgressWindow();
  EXPECT_NE(made, nullptr);
  Dispose(&made);
  SetProgressWindowMaker(nullptr);
  EXPECT_EQ(MakeProgressWindow(), nullptr);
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
  EXPECT_EQ(sink.fCount, 2);
  sink.ResetProgress();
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
  EXPECT_EQ(std::strlen(sink.fFile), 255u);
}

TEST_F(AlertTest, AnAlertOfOneButtonShowsTextAndDetail) {
  CFail failure(kFileInaccessible, 321, "OEngineImp");
  EXPECT_EQ(AlertById(&failure, 10109, kAlertIconError, "a.docx"), kFirstButton);
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].style, kAlertIconError);
  EXPECT_EQ(
      Alerts()[0].text,
      "Could not convert the file 'a.docx' because it is inaccessible. It is probably being used by another "
      "application.\nerror 32003 at OEngineImp:321");
  EXPECT_TRUE(questions.empty());

  // Without a failure there is no detail; an id without a string is empty.
  EXPECT_EQ(AlertById(nullptr, 10103, kAlertIconInfo), kFirstButton);
  EXPECT_EQ(Alerts()[1].text, "No files for conversion were found.");
  EXPECT_EQ(AlertById(nullptr, 10120, 0), kFirstButton);
  EXPECT_EQ(Alerts()[2].text, "");
}

TEST_F(AlertTest, TheTextIsCutTo511Characters) {
  std::string name(600, 'x');
  AlertById(nullptr, 10111, kAlertIconError, name.c_str());
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].text.size(), 511u);
  EXPECT_EQ(Alerts()[0].text.substr(0, 27), "Could not convert the file ");
}

TEST_F(AlertTest, MoreButtonsAskThroughAMessageBox) {
  const struct {
    AlertStyle style;
    UINT type;
    int answer;  // scripted; 0 for the default
    int16_t result;
  } cases[] = {
      {kAlertIconError | kAlertSecondButton, MB_OKCANCEL | MB_ICONERROR, 0, kFirstButton},
      {kAlertIconError | kAlertSecondButton, MB_OKCANCEL | MB_ICONERROR, IDCANCEL, kSecondButton},
      {kAlertIconInfo | kAlertThirdButton, MB_OKCANCEL | MB_ICONINFORMATION, IDCANCEL, kThirdButton},
      {kAlertIconWarning | kAlertSecondButton | kAlertYesNo, MB_YESNO | MB_ICONWARNING, IDNO, kSecondButton},
      {kAlertSecondButton | kAlertThirdButton, MB_YESNOCANCEL, IDCANCEL, kThirdButton},
      {kAlertIconError | kAlertIconInfo | kAlertSecondButton, MB_OKCANCEL | MB_ICONERROR, IDYES,
       kFirstButton},
  };
  for (const auto& c : cases) {
    questions.clear();
    if (c.answer) ScriptMessageBoxAnswer(c.answer);
    EXPECT_EQ(AlertById(nullptr, 10103, c.style), c.result) << c.style;
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].type, c.type) << c.style;
    EXPECT_EQ(questions[0].caption, "Message");
    EXPECT_EQ(questions[0].text, "No files for conversion were found.");
  }
  EXPECT_TRUE(Alerts().empty());
  // A caption of the string table.
  questions.clear();
  AlertById(nullptr, 10103, kAlertSecondButton | kAlertTitleId | (AlertStyle(10201) << 16));
  EXPECT_EQ(questions[0].caption, "Preparing to convert:");
}

TEST_F(AlertTest, ConfirmAsksUnlessTheFlagAnswers) {
  const struct {
    int16_t flag;
    int answer;  // scripted; 0 for the default (Yes)
    int16_t result;
    size_t asked;
  } cases[] = {
      {0, 0, 1, 1}, {0, IDYES, 1, 1}, {0, IDNO, 0, 1}, {1, IDYES, 0, 0}, {2, IDNO, 1, 0}, {5, IDNO, 0, 1},
  };
  for (const auto& c : cases) {
    questions.clear();
    ClearMessageBoxScript();
    if (c.answer) ScriptMessageBoxAnswer(c.answer);
    int16_t flag = c.flag;
    EXPECT_EQ(Confirm(&flag, 10138, 13), c.result) << c.flag;
    EXPECT_EQ(flag, c.flag);
    ASSERT_EQ(questions.size(), c.asked);
    if (c.asked) {
      EXPECT_EQ(questions[0].type, MB_YESNO | MB_ICONQUESTION);
      EXPECT_EQ(questions[0].text.substr(0, 44), "You are trying to convert and open 13 files.");
    }
  }
}

TEST_F(AlertTest, TheQuestionIsCutTo255Characters) {
  int16_t flag = 0;
  std::string name(300, 'q');
  Confirm(&flag, 10139, name.c_str(), "Viewer");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text.size(), 255u);
}

}  // namespace
