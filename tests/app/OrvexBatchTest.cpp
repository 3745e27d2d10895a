// The batch driver in process: the summary and moved-files alerts, the sound,
// the destination and its questions, on real conversions of the sample.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/OProgWindow.h"
#include "app/Orvex.h"
#include "foundation/OArrays.h"
#include "foundation/OLanguage.h"
#include "tests/app/BatchTestSupport.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"

namespace {

namespace fs = std::filesystem;

// The source directory comes in as a macro from the build, so the sample is found whatever
// directory the tests are started in.
const fs::path kSample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";

const char kOneBeside[] =
    "One file was converted to RTF format.\n\nIt was saved in the same folder as that of the original docx "
    "file.";
const char kOneMovedBeside[] =
    "One file was converted to RTF format.\n\nIt could not be saved in the same folder as that of the "
    "original "
    "docx file, because that folder is not writable.\n\nIt was saved in the folder 'Quillbarrow converted "
    "files' "
    "in your 'Documents' folder.";
const char kThreeBeside[] =
    "3 files were converted to RTF format.\n\nThey were saved in the same folders as that of the original "
    "docx "
    "files.";
const char kThreeAllMoved[] =
    "3 files were converted to RTF format.\n\nThey could not be saved in the same folders as that of the "
    "original "
    "docx filess, because that folders are not writable.\n\nThey were saved in the folder 'Quillbarrow "
    "converted "
    "files' in your 'Documents' folder.";
const char kOneMoved[] =
    "One file could not be saved in the same folder as that of the original docx file, because this folder "
    "is "
    "not writable.\n\nIt was saved in the folder 'Quillbarrow converted files' in your 'Documents' folder.";
const char kTwoMoved[] =
    "2 files could not be saved in the same folders as that of the original docx files, because those "
    "folders "
    "are not writable.\n\nThey were saved in the folder 'Quillbarrow converted files' in your 'Documents' "
    "folder.";

// A location is kept in two parts, the item's own name and the folder that holds it. The alerts
// quote the name alone, while the path is made from both.
void SetLocation(ItemLocation* location, const std::string& name, const std::string& folder) {
  CToUniName(&location->name, name.c_str());
  std::strcpy(location->folder, folder.c_str());
}

// The fixture runs whole batches in this process on a temporary home. The driver answers the
// windows, the picker follows a script, and sounds and launches are written to lists, so a test
// can check what the user would have seen and heard.
class BatchTest : public testing::Test {
 protected:
  void SetUp() override {
    PrepareBatchState(home);
    driver.TakeDefaults("MessageWindow");
    SetSoundRecord(&sounds);
    SetShellLaunchRecord(&launches);
    ClearPickerScript();
  }
  void TearDown() override {
    // The two records are pointers to members of this fixture and must be unset before it is
    // destroyed. The refused folder, the picker script, the maker and the preferences are
    // process-wide as well and would change the next test's batch.
    SetSoundRecord(nullptr);
    SetShellLaunchRecord(nullptr);
    SetRefusedFolder(nullptr);
    ClearPickerScript();
    SetProgressWindowMaker(nullptr);
    SetDefaultPreferences(&gPreferences);
  }

  // Copies the sample to each relative path under the home.
  std::vector<std::string> Place(const std::vector<std::string>& relatives) {
    std::vector<std::string> paths;
    for (const std::string& r : relatives) {
      // copy_file does not make missing folders, so the parent comes first. Overwriting lets a
      // test place the same path again in a later round.
      fs::create_directories(fs::path(home.Join(r)).parent_path());
      fs::copy_file(kSample, home.Join(r), fs::copy_options::overwrite_existing);
      paths.push_back(home.Join(r));
    }
    return paths;
  }

  // One batch of the paths; the number of outputs written.
  int32_t Convert(const std::vector<std::string>& paths) {
    CTypeArray inputs, outputs;
    for (const std::string& p : paths) {
      FileRecord record;
      record.InitFromPath(p.c_str());
      inputs.AddRecord(&record, 1);
    }
    // ConvertFiles gives 0 even for a batch that was cancelled, refused or wrote nothing, so the
    // tests judge by the outputs and not by this result.
    EXPECT_EQ(ConvertFiles(&inputs, &outputs), 0);
    writtenFolders.clear();
    // Records are numbered from 1 to GetCount inclusive. The list is cleared first and so
    // describes the latest batch only.
    for (int32_t i = 1; i <= outputs.GetCount(); i++) writtenFolders.push_back(outputs.GetRecord(i)->folder);
    return outputs.GetCount();
  }

  std::vector<std::string> Texts() const { return driver.MessageTexts(); }

  TempHome home;
  WindowDriver driver;
  std::vector<std::string> sounds;
  std::vector<ShellLaunch> launches;
  std::vector<std::string> writtenFolders;
};

TEST_F(BatchTest, SummaryAndMovedFilesAlertsBesideTheSources) {
  // Sources under "locked" cannot have their output beside them, so it goes to the folder in
  // Documents. If every file moved, the summary tells it and there is one window. If only some
  // did, a second window follows the summary: with one of three moved, "3 files were converted"
  // comes first and then "One file could not be saved". With the summary off, the moved-files
  // window still appears.
  struct Case {
    const char* what;
    int16_t notify;
    std::vector<std::string> sources;
    std::vector<std::string> alerts;
    size_t moved;
  } cases[] = {
      {"one file", 2, {"x/a.docx"}, {kOneBeside}, 0},
      {"one file moved", 2, {"locked/a.docx"}, {kOneMovedBeside}, 1},
      {"one of three moved", 2, {"x/a.docx", "x/b.docx", "locked/c.docx"}, {kThreeBeside, kOneMoved}, 1},
      {"two of three moved", 2, {"x/a.docx", "locked/b.docx", "locked/c.docx"}, {kThreeBeside, kTwoMoved}, 2},
      {"all three moved", 2, {"locked/a.docx", "locked/b.docx", "locked/c.docx"}, {kThreeAllMoved}, 3},
      {"no summary, two moved", 0, {"locked/a.docx", "locked/b.docx"}, {kTwoMoved}, 2},
      {"no summary, none moved", 0, {"x/a.docx", "x/b.docx"}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case counts the files in the fallback folder, so what the previous case left there and
    // beside the sources has to go first.
    fs::remove_all(home.Join("x"));
    fs::remove_all(home.Join("locked"));
    fs::remove_all(home.Join("Documents/Quillbarrow converted files"));
    std::vector<std::string> paths;
    for (const std::string& s : c.sources) {
      if (s.find("missing") == std::string::npos && s.find("gone") == std::string::npos) Place({s});
      paths.push_back(home.Join(s));
    }
    // A case may have sources in only one of the two folders. This makes the other, and does
    // nothing for one that is already there.
    fs::create_directories(home.Join("x"));
    fs::create_directories(home.Join("locked"));
    // The folder is refused through this setting and not through real permissions, so the test
    // does not depend on the rights of the account it runs under.
    SetRefusedFolder(home.Join("locked").c_str());
    gPreferences.notifyFlags = c.notify;
    driver.ForgetShown();
    sounds.clear();
    Convert(paths);
    EXPECT_EQ(Texts(), c.alerts);
    // The summary's style: its caption, the information icon, one button, no detail line.
    for (const WindowDriver::Message& m : driver.Messages()) {
      EXPECT_EQ(m.caption, "Convert Succeeded...");
      EXPECT_EQ(m.icon, LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_ASTERISK)));
      EXPECT_EQ(m.buttons, std::vector<int>{kFirstButton});
      EXPECT_EQ(m.detail, "");
    }
    fs::path fallback = home.Join("Documents/Quillbarrow converted files");
    // The second argument is an empty iterator, which marks the end of a listing. The existence
    // check is needed because opening a listing of a missing folder throws.
    size_t inFallback =
        fs::exists(fallback) ? size_t(std::distance(fs::directory_iterator(fallback), {})) : 0;
    EXPECT_EQ(inFallback, c.moved);
    // Bit 1 of the notify flags is the sound and bit 2 the summary. This table uses only 0 and 2,
    // so no sound is expected in any case.
    EXPECT_EQ(sounds.size(), (c.notify & 1) && !c.alerts.empty() ? 1u : 0u);
  }
}

// A batch in which files could not be converted says how many in its
// summary, and names the log that says why when there is one.
TEST_F(BatchTest, TheSummaryOfABatchWithFailuresSaysHowManyFailed) {
  const std::string kTwoBeside =
      "2 files were converted to RTF format.\n\nThey were saved in the same folders as that of the original "
      "docx files.";
  // Each case has exactly two sources that exist, so the first part of the summary is the same
  // throughout and only the sentence on failures differs.
  struct Case {
    const char* what;
    std::vector<std::string> sources;
    int16_t logMode;
    std::string failures;  // the sentence after the summary; "LOG" stands for the log's path
  } cases[] = {
      {"two of four failed",
       {"x/a.docx", "x/gone.docx", "x/b.docx", "x/missing.docx"},
       0,
       "2 files could not be converted."},
      {"one of three failed", {"x/a.docx", "x/gone.docx", "x/b.docx"}, 0, "One file could not be converted."},
      {"two failed, logged",
       {"x/a.docx", "x/gone.docx", "x/b.docx", "x/missing.docx"},
       1,
       "2 files could not be converted; the log 'LOG' says why."},
      {"one failed, logged",
       {"x/a.docx", "x/b.docx", "x/gone.docx"},
       1,
       "One file could not be converted; the log 'LOG' says why."},
      {"none failed", {"x/a.docx", "x/b.docx"}, 1, ""},
  };
  InitLogFolder();
  const fs::path logs = home.Join("Documents/Quillbarrow logs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home.Join("x"));
    // Old logs are removed so that the single file found afterwards is surely this case's log.
    fs::remove_all(logs);
    std::vector<std::string> paths;
    for (const std::string& source : c.sources) {
      // A source named "gone" or "missing" is never copied, but its path still goes into the batch
      // and fails there.
      if (source.find("gone") == std::string::npos && source.find("missing") == std::string::npos)
        Place({source});
      paths.push_back(home.Join(source));
    }
    gPreferences.notifyFlags = 2;
    gPreferences.logMode = c.logMode;
    driver.ForgetShown();
    EXPECT_EQ(Convert(paths), 2);
    std::string expected = kTwoBeside;
    if (!c.failures.empty()) {
      std::string failures = c.failures;
      size_t at = failures.find("LOG");
      if (at != std::string::npos) {
        std::vector<fs::path> written;
        // The log's name is chosen by the program, so the test takes it from the folder and puts
        // it in place of the three letters LOG. The ASSERT keeps written[0] from being read when
        // there is no log.
        for (const auto& entry : fs::directory_iterator(logs)) written.push_back(entry.path());
        ASSERT_EQ(written.size(), 1u);
        failures.replace(at, 3, written[0].string());
      }
      expected += "\n\n" + failures;
    }
    std::vector<WindowDriver::Message> shown = driver.Messages();
    // One window only: in a batch of several files a failed one is counted in the summary and gets
    // no window of its own.
    ASSERT_EQ(shown.size(), 1u);
    // A failed file shows in the caption and the icon.
    bool failed = !c.failures.empty();
    EXPECT_EQ(shown[0].caption, failed ? "Convert Failed..." : "Convert Succeeded...");
    EXPECT_EQ(shown[0].icon, LoadIconA(nullptr, MAKEINTRESOURCEA(failed ? IDI_EXCLAMATION : IDI_ASTERISK)));
    EXPECT_EQ(shown[0].text, expected);
  }
  gPreferences.logMode = 0;
}

// A batch of several sources none of which could be converted still says so
// when the summary is on; a single failed file has its own message only.
TEST_F(BatchTest, ABatchThatConvertedNothingSaysHowManyFailed) {
  struct Case {
    const char* what;
    std::vector<std::string> sources;
    int16_t notify;
    std::vector<std::string> texts;  // every window shown, in order
  } cases[] = {
      {"two failed",
       {"x/gone.docx", "x/missing.docx"},
       3,
       {"No file was converted.\n\n2 files could not be converted."}},
      {"two failed, summary off", {"x/gone.docx", "x/missing.docx"}, 0, {}},
      {"one failed", {"x/gone.docx"}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> paths;
    // None of these paths is created, so every source of every case fails.
    for (const std::string& source : c.sources) paths.push_back(home.Join(source));
    gPreferences.notifyFlags = c.notify;
    driver.ForgetShown();
    EXPECT_EQ(Convert(paths), 0);
    std::vector<std::string> summaries;
    for (const WindowDriver::Message& m : driver.Messages()) {
      // The batch's summary is told from other windows by its caption. The message that a single
      // failed file gets passes here uncounted, which is why the last case expects an empty list.
      if (m.caption != "Convert Failed...") continue;
      summaries.push_back(m.text);
      // The warning icon, as when only some fail.
      EXPECT_EQ(m.icon, LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_EXCLAMATION)));
    }
    EXPECT_EQ(summaries, c.texts);
  }
}

TEST_F(BatchTest, TheSoundOfTheBatchIsPlayedOnceFilesWereWritten) {
  std::vector<std::string> paths = Place({"x/a.docx", "x/b.docx"});
  fs::create_directories(home.Join("Sounds"));
  fs::copy_file(kSample, home.Join("Sounds/ding.wav"));  // any file: it is never played
  SetLocation(&gPreferences.sound, "ding.wav", home.Join("Sounds/"));
  gPreferences.notifyFlags = 1;
  EXPECT_EQ(Convert(paths), 2);
  // One sound for the batch although two files were written. The path is the location's folder
  // with its name added.
  EXPECT_EQ(sounds, std::vector<std::string>{home.Join("Sounds/ding.wav")});
  // With flag 1 alone there is a sound but no summary.
  EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(BatchTest, ANameInTheSummaryIsShownAsItIs) {
  // The folder's name holds format marks on purpose. Were it ever used as a format, %s and %d
  // would be replaced or read values that were not passed, and the text below would not match.
  const std::string folder = "out %s %d%%";
  fs::create_directories(home.Join(folder));
  SetLocation(&gPreferences.saveFolder, folder, home.Join(""));
  // Save mode 1 sends the outputs to the folder set in the preferences and no longer beside the
  // sources.
  gPreferences.saveMode = 1;
  gPreferences.notifyFlags = 2;
  EXPECT_EQ(Convert(Place({"x/a.docx"})), 1);
  EXPECT_TRUE(fs::is_regular_file(home.Join(folder + "/a.rtf")));
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"One file was converted to RTF format.\n\nIt was saved in the folder '" +
                                     folder + "'."});

  // A chosen disk is named by its root; the target by its exporter.
  CToUniName(&gPreferences.saveDisk, "DISK %s");
  gPreferences.target = 1;
  driver.ForgetShown();
  EXPECT_EQ(Convert(Place({"x/a.docx", "x/b.docx"})), 2);
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"2 files were converted to Text format.\n\nThey were saved in the disk "
                                     "'DISK %s'."});
  // The disk's name changes only the wording of the summary; the files still go to the saved
  // folder. Target 1 gives Text, and with it the ending .txt.
  EXPECT_TRUE(fs::is_regular_file(home.Join(folder + "/b.txt")));
}

// A cancelled question ends the batch before its log is made: no log is left.
TEST_F(BatchTest, ACancelledQuestionConvertsNothing) {
  fs::create_directories(home.Join("dest"));
  SetLocation(&gPreferences.saveFolder, "dest", home.Join(""));
  gPreferences.saveMode = 1;
  gPreferences.notifyFlags = 2;
  gPreferences.logMode = 2;
  SetLocation(&gPreferences.logFolder, "logs", home.Join(""));
  const std::string logs = home.Join("logs");
  SetRefusedFolder(home.Join("dest").c_str());
  // A null answer stands for a cancelled picker.
  ScriptPickerAnswer(nullptr);
  std::vector<std::string> paths = Place({"x/a.docx"});
  EXPECT_EQ(Convert(paths), 0);
  EXPECT_EQ(LastPickerRequest().count, 1);
  EXPECT_EQ(LastPickerRequest().title,
            "The folder 'dest' is either missing or locked. Please select another folder.");
  // A cancel leaves the save mode alone, so the next batch tries the same folder and asks again,
  // as the next part relies on.
  EXPECT_EQ(gPreferences.saveMode, 1);
  EXPECT_TRUE(driver.Messages().empty());
  EXPECT_FALSE(fs::exists(home.Join("x/a.rtf")));
  EXPECT_TRUE(fs::is_empty(home.Join("dest")));
  // The log folder may have been made or not; what matters is that no log is in it.
  EXPECT_TRUE(!fs::exists(logs) || fs::is_empty(logs));

  // A stored disk is named in the question by its root.
  ClearPickerScript();
  CToUniName(&gPreferences.saveDisk, "E:");
  ScriptPickerAnswer(nullptr);
  EXPECT_EQ(Convert(paths), 0);
  EXPECT_EQ(LastPickerRequest().title,
            "The disk 'E:' is either missing or locked. Please select another folder.");
  EXPECT_TRUE(!fs::exists(logs) || fs::is_empty(logs));

  // Answered, the batch runs and writes its log.
  ClearPickerScript();
  CToUniName(&gPreferences.saveDisk, "");
  fs::create_directories(home.Join("other"));
  ScriptPickerAnswer(home.Join("other").c_str());
  EXPECT_EQ(Convert(paths), 1);
  ASSERT_TRUE(fs::exists(logs));
  // One log for the batch that ran. The two cancelled batches before it left none, or the count
  // would be higher.
  EXPECT_EQ(std::distance(fs::directory_iterator(logs), fs::directory_iterator()), 1);
}

TEST_F(BatchTest, AWritableAnswerTakesTheOutputsAndTheSaveModeStaysAsking) {
  fs::create_directories(home.Join("dest"));
  fs::create_directories(home.Join("still locked"));
  fs::create_directories(home.Join("other"));
  SetLocation(&gPreferences.saveFolder, "dest", home.Join(""));
  gPreferences.saveMode = 1;
  gPreferences.notifyFlags = 2;
  SetRefusedFolder(home.Join("dest").c_str());
  ScriptPickerAnswer(home.Join("other").c_str());
  EXPECT_EQ(Convert(Place({"x/a.docx"})), 1);
  // The folder in an output record ends with a separator, unlike the path given to the picker.
  EXPECT_EQ(writtenFolders, std::vector<std::string>{home.Join("other/")});
  EXPECT_TRUE(fs::is_regular_file(home.Join("other/a.rtf")));
  // The answer turns mode 1, a fixed folder, into mode 2, which asks at the start of a batch. The
  // next two batches depend on this and do not set the mode themselves.
  EXPECT_EQ(gPreferences.saveMode, 2);
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "One file was converted to RTF format.\n\nIt was saved in the folder 'other'."});

  // Asked while converting: an answer that cannot be written is asked about by its name.
  ClearPickerScript();
  driver.ForgetShown();
  SetRefusedFolder(home.Join("still locked").c_str());
  // The answers are used in order. The first names the refused folder, so the batch asks again and
  // takes the second.
  ScriptPickerAnswer(home.Join("still locked").c_str());
  ScriptPickerAnswer(home.Join("other").c_str());
  EXPECT_EQ(Convert(Place({"x/b.docx"})), 1);
  // The count covers this batch alone, since ClearPickerScript also starts it anew. The title
  // checked next is that of the latest question, the one asked after the refused answer.
  EXPECT_EQ(LastPickerRequest().count, 2);
  EXPECT_EQ(LastPickerRequest().title,
            "The folder 'still locked' is either missing or locked. Please select another folder.");
  EXPECT_TRUE(fs::is_regular_file(home.Join("other/b.rtf")));
  EXPECT_EQ(gPreferences.saveMode, 2);

  // A cancel of the first question of this mode ends the batch too.
  ClearPickerScript();
  ScriptPickerAnswer(nullptr);
  EXPECT_EQ(Convert(Place({"x/c.docx"})), 0);
  EXPECT_EQ(LastPickerRequest().title, "Please select a folder");
  EXPECT_FALSE(fs::exists(home.Join("x/c.rtf")));
  EXPECT_FALSE(fs::exists(home.Join("other/c.rtf")));
}

}  // namespace

// One file or folder as a batch of one: a record, a pick, a cancel, a file gone.
TEST_F(BatchTest, ConvertFileConvertsTheRecordOrThePick) {
  std::vector<std::string> paths = Place({"one/a.docx", "two/b.docx", "two/c.docx"});

  FileRecord record;
  record.InitFromPath(paths[0].c_str());
  // A given record is converted straight away, and the picker's count stays 0. A null record, as
  // further down, opens the picker.
  ConvertFile(&record);
  EXPECT_TRUE(fs::is_regular_file(home.Join("one/a.rtf")));
  EXPECT_EQ(LastPickerRequest().count, 0);

  // A picked folder is the batch's one source: its files convert.
  ScriptPickerAnswer(home.Join("two").c_str());
  ConvertFile(nullptr);
  EXPECT_EQ(LastPickerRequest().count, 1);
  EXPECT_EQ(LastPickerRequest().title, "Please select a file or a folder");
  EXPECT_TRUE(fs::is_regular_file(home.Join("two/b.rtf")));
  EXPECT_TRUE(fs::is_regular_file(home.Join("two/c.rtf")));

  // A cancelled pick and a record whose file is gone convert nothing and say nothing.
  ClearPickerScript();
  ScriptPickerAnswer(nullptr);
  // The earlier output is deleted so that its absence at the end proves that neither of the two
  // calls wrote it again.
  fs::remove(home.Join("one/a.rtf"));
  ConvertFile(nullptr);
  fs::remove(paths[0]);
  // The record was filled while the file existed and now points to nothing, as when a file is
  // deleted between the choice and the batch.
  ConvertFile(&record);
  EXPECT_FALSE(fs::exists(home.Join("one/a.rtf")));
  EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(BatchTest, ABatchAskedForDuringABatchConvertsNothing) {
  std::vector<std::string> paths = Place({"x/a.docx"});
  // Stands in for a batch already under way. Convert must write nothing and must leave the flag
  // set, because it belongs to the other batch. Once it is cleared, a normal batch runs and ends
  // with the flag at 0.
  gBatchRunning = 1;
  EXPECT_EQ(Convert(paths), 0);
  EXPECT_FALSE(fs::exists(home.Join("x/a.rtf")));
  EXPECT_EQ(gBatchRunning, 1);
  gBatchRunning = 0;
  EXPECT_EQ(Convert(paths), 1);
  EXPECT_EQ(gBatchRunning, 0);
}

// The batch's progress window: the shell's own, ownerless here, deleted at the
// end; a Stop clicked before the first poll ends the batch.
TEST_F(BatchTest, TheProgressWindowLivesForTheBatchAndItsStopEndsIt) {
  // The maker below captures nothing, so it shares these values with the test as statics. They
  // keep their values between rounds and are therefore set again in each.
  static HWND made = nullptr;
  static bool stop = false;
  const ProgressWindowMaker watched = []() -> CProgressSink* {
    // The maker takes itself off first. Otherwise MakeProgressWindow on the next line would call
    // this maker again, without end.
    SetProgressWindowMaker(nullptr);
    CProgressSink* sink = MakeProgressWindow();
    CProgWindow* window = dynamic_cast<CProgWindow*>(sink);
    made = window ? window->window : nullptr;
    // The click is posted and not sent, so it waits in the queue until the batch polls for
    // messages. Sent, it would be handled here, before the sink is even returned.
    if (made && stop) PostMessageA(GetDlgItem(made, 5204), WM_INPUT_CLICK, 0, 0);
    return sink;
  };
  gPreferences.notifyFlags = 2;
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "run");
    made = nullptr;
    stop = stopped;
    driver.ForgetShown();
    // The maker removed itself in the round before, so it has to be set again for each.
    SetProgressWindowMaker(watched);
    EXPECT_EQ(Convert(Place({"x/a.docx"})), stopped ? 0 : 1);
    ASSERT_NE(made, nullptr);
    // The batch has no shell window here, so the progress window has no parent. The handle is
    // still good for asking IsWindow after the window is gone, which shows that the batch deleted
    // its sink.
    EXPECT_EQ(GetParent(made), nullptr);
    EXPECT_FALSE(IsWindow(made));
    EXPECT_EQ(fs::exists(home.Join("x/a.rtf")), !stopped);
    EXPECT_EQ(driver.Messages().size(), stopped ? 0u : 1u);  // the summary
    // Without this the output of the first round would be found in the second, where a stopped
    // batch must leave none.
    fs::remove(home.Join("x/a.rtf"));
  }
}

namespace {

// A display that asks to stop when the file after the first few is shown.
struct StopAfterOutputs : CProgressSink {
  static inline size_t outputs = 0;
  size_t shown = 0;
  std::string last;
  void ShowFile(const char* text) override {
    CProgressSink::ShowFile(text);
    std::string file = text;
    // The length is checked first, since size() - 5 would wrap round for a shorter text. Only
    // source names count, and one shown several times in a row counts once, thanks to last.
    if (file.size() > 5 && file.compare(file.size() - 5, 5, ".docx") == 0 && file != last) {
      last = file;
      if (++shown > outputs) RequestStop();
    }
  }
  int16_t PumpOnce() override {
    // Handles at most one waiting message per poll without blocking, then reports the stop flag,
    // which stays set once requested.
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    return fStop;
  }
};

}  // namespace

// Stop in the middle of a batch: the summary says the batch was stopped and
// counts what it wrote, under its own caption; no sound.
TEST_F(BatchTest, AStoppedBatchSaysSoInItsSummary) {
  struct Case {
    size_t stopAfter;
    const char* text;
  } cases[] = {
      {1,
       "The conversion was stopped. One file was converted to RTF format.\n\nIt was saved in the same folder "
       "as that of the original docx file."},
      {2,
       "The conversion was stopped. 2 files were converted to RTF format.\n\nThey were saved in the same "
       "folders as that of the original docx files."},
  };
  // Sound and summary are both on, so the empty sound list below shows that a stopped batch leaves
  // the sound out by itself.
  gPreferences.notifyFlags = 3;
  SetLocation(&gPreferences.sound, "ding.wav", home.Join("") + "/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAfter);
    fs::remove_all(home.Join("x"));
    driver.ForgetShown();
    sounds.clear();
    std::vector<std::string> paths = Place({"x/a.docx", "x/b.docx", "x/c.docx"});
    // The limit must be set before the batch starts, because the sink is made inside it and reads
    // the value as files are shown.
    StopAfterOutputs::outputs = c.stopAfter;
    SetProgressWindowMaker([]() -> CProgressSink* { return new StopAfterOutputs(); });
    // Three sources are offered and the limit is 1 or 2, so each case leaves at least one
    // unconverted, and the count equals the limit.
    EXPECT_EQ(Convert(paths), int32_t(c.stopAfter));
    std::vector<WindowDriver::Message> shown = driver.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Convert Stopped...");
    EXPECT_EQ(shown[0].text, c.text);
    EXPECT_TRUE(sounds.empty());
  }
}
