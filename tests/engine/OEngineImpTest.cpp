// The import engine of one file: identification, the foreign kinds, the log
// lines, the progress reports and the intermediate file's name.
#include <climits>

#include "tests/engine/EngineTestSupport.h"

using enum ImportRequest;

namespace {

using namespace enginetest;

// Each test drives the engine through Import, which runs it once over one file and turns its
// failure into a code. What a run leaves behind goes into the members (the two records, the
// entry's number in the file list, the chosen row), so a test calls Import first and reads them
// afterwards.
class ImportEngineTest : public EngineTest {
 protected:
  // Runs an engine over the file; the code of its failure, or 0.
  int16_t Import(const std::string& path, int32_t preferred = -1, CProgressSink* progress = nullptr,
                 CImportTask* task = nullptr, CFile* log = nullptr, CTypeArray* fileList = nullptr) {
    source = RecordOf(path);
    // The intermediate record starts as a copy of the source's. A successful run gives it the new
    // name and folder; after a failure it still shows the source's name.
    intermediate = source;
    CImportEngine* engine = new CImportEngine(progress, registry, &source, &intermediate, task, preferred, 0,
                                              0, 0, 1, log, fileList);
    int16_t code = 0;
    // The failure is caught here so that the checks below run after a failed import as well as
    // after a good one.
    try {
      engine->Run(&listIndex);
    } catch (const CFail& fail) {
      code = fail.fCode;
    }
    // Read now, because the engine is gone after Dispose.
    chosen = engine->importerIndex;
    // However Run ends, it must have let go of the storage and both files by itself, before the
    // engine is disposed of.
    EXPECT_EQ(engine->storage, nullptr);
    EXPECT_EQ(engine->sourceFile, nullptr);
    EXPECT_EQ(engine->intermediateFile, nullptr);
    // A registry that was passed in is only borrowed, so it must still be in place. The last test
    // covers the engine that makes its own.
    EXPECT_EQ(engine->translator, registry);
    Dispose(&engine);
    return code;
  }

  // A member and not a local of Import: the callback test compares the address that the callback
  // received with this record's after Import has returned.
  FileRecord source;
  FileRecord intermediate;
  int32_t listIndex = 0;
  int32_t chosen = -2;
};

TEST_F(ImportEngineTest, TheIntermediateNameIsTheStemWithXml) {
  // Only the last extension is replaced, so "report.final" keeps its dot, and a name that is all
  // extension has an empty stem. The longest case gives 248 + 4 = 252 bytes, which still fits
  // uncut.
  const struct {
    std::string source, intermediate;
  } cases[] = {
      {"report.final.docx", "report.final.xml"},
      {".docx", ".xml"},
      {std::string(248, 'a') + ".docx", std::string(248, 'a') + ".xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Import(Doc(c.source)), 0) << c.source;
    EXPECT_EQ(Text(intermediate.name), c.intermediate);
    EXPECT_STREQ(intermediate.folder, gTempFolder);
  }
}

TEST_F(ImportEngineTest, AStemTooLongForANameIsShortenedAtACharacterBoundary) {
  // Without an extension the whole name is the stem.
  descriptors[kWordRow].kinds[0].tests = kAnyFileKind;
  EXPECT_EQ(Import(Doc("README")), 0);
  EXPECT_EQ(Text(intermediate.name), "README.xml");
  // With ".xml" this would be 257 bytes. A name holds 255, so the stem is cut to 251.
  std::string plain(253, 'r');
  EXPECT_EQ(Import(Doc(plain)), 0);
  EXPECT_EQ(Text(intermediate.name), std::string(251, 'r') + ".xml");

  // 250 ASCII bytes, then a two-byte character whose second byte would be cut.
  std::string wide = std::string(250, 'w') + "\xC3\xA9" + "w";
  // The stem has 250 + 2 + 1 = 253 bytes. A cut at 251 would keep the first byte of the two-byte
  // character without its second, so the cut falls back to 250 and the name ends up with 254
  // bytes.
  EXPECT_EQ(Import(Doc(wide)), 0);
  EXPECT_EQ(Text(intermediate.name), std::string(250, 'w') + ".xml");

  // With the name test back, the same file matches no row, so the successes above came from
  // kAnyFileKind alone.
  descriptors[kWordRow].kinds[0].tests = kKindTestName;
  EXPECT_EQ(Import(Doc("README")), kNoTranslator);
}

// The intermediate file is made exclusively under the first free form of its
// name: a source in the temporary folder that has that name, or the file of
// another conversion, is never replaced.
TEST_F(ImportEngineTest, AnIntermediateNameThatIsTakenGetsANumber) {
  descriptors[kWordRow].kinds[0].tests = kAnyFileKind;
  // The source already has the name its intermediate file would get. Opening that name for writing
  // would destroy the source before it is read.
  std::string path = std::string(gTempFolder) + "same.xml";
  WriteFile(path, "keep");
  EXPECT_EQ(Import(path), 0);
  EXPECT_EQ(ReadFile(path), "keep");
  EXPECT_EQ(Text(intermediate.name), "same1.xml");
  EXPECT_TRUE(fs::exists(std::string(gTempFolder) + "same1.xml"));

  // A dangling link holds its name too, and nothing is written through it.
  descriptors[kWordRow].kinds[0].tests = kKindTestName;
  std::string link = std::string(gTempFolder) + "linked.xml";
  // An existence test that follows links would call this name free, since the target is missing,
  // and a write would then create pointed.xml.
  fs::create_symlink(std::string(gTempFolder) + "pointed.xml", link);
  EXPECT_EQ(Import(Doc("linked.docx")), 0);
  EXPECT_EQ(Text(intermediate.name), "linked1.xml");
  EXPECT_FALSE(fs::exists(std::string(gTempFolder) + "pointed.xml"));
  fs::remove(link);
}

TEST_F(ImportEngineTest, IdentificationAndItsFailures) {
  EXPECT_EQ(Import(Doc("none.bin")), kNoTranslator);
  // The path is only put together here, without Doc, so there is no file behind it.
  EXPECT_EQ(Import(docs + "missing.docx"), kFileInaccessible);
  EXPECT_EQ(Import(Doc("two.m2")), kInvalid);
  // Both Word rows recognise a .docx: the preference decides.
  std::strcpy(descriptors[kOtherWordRow].kinds[0].namePattern, "*.docx");
  // The same file is imported with each of the two rows preferred in turn, so neither result can
  // come from the order of the rows.
  EXPECT_EQ(Import(Doc("a.docx"), kOtherWordRow), 0);
  EXPECT_EQ(chosen, kOtherWordRow);
  EXPECT_EQ(Import(Doc("a.docx"), kWordRow), 0);
  EXPECT_EQ(chosen, kWordRow);
  // A tie that the preference does not decide names no row.
  EXPECT_EQ(Import(Doc("a.docx"), kPdfRow), kNoTranslatorOpen);
}

// A failed import removes the intermediate file it made, and only that one: a
// file of that name from before (another conversion's, perhaps) stays.
TEST_F(ImportEngineTest, AFailureDeletesOnlyTheIntermediateFileItMade) {
  // This takes the first choice of name, so the run has to use two1.xml. After the failure that
  // file must be gone and this one untouched.
  std::string left = std::string(gTempFolder) + "two.xml";
  WriteFile(left, "old");
  FileRecord before = RecordOf(Doc("two.m2"));
  intermediate = before;
  EXPECT_EQ(Import(docs + "two.m2"), kInvalid);
  EXPECT_EQ(ReadFile(left), "old");
  EXPECT_FALSE(fs::exists(std::string(gTempFolder) + "two1.xml"));
  EXPECT_EQ(Text(intermediate.name), "two.m2");  // the record keeps what it held
}

TEST_F(ImportEngineTest, ForeignKindsAreOfferedToTheirApplication) {
  const struct {
    const char* what;
    bool viewer;
    // 0 asks the question; 1 and 2 skip it and stand for No and Yes. A No still counts as handed
    // over: kNoTranslator comes back only when there is no application or its start fails.
    int16_t flag;
    int scripted;  // the button that answers the question when it is asked
    bool launchFails;
    int16_t code;
    size_t asked, launched;
  } cases[] = {
      {"no application", false, 0, 0, false, kNoTranslator, 0, 0},
      {"don't ask, No", true, 1, 0, false, kHandedToOtherApplication, 0, 0},
      {"don't ask, Yes", true, 2, 0, false, kHandedToOtherApplication, 0, 1},
      {"Yes", true, 0, kYesButton, false, kHandedToOtherApplication, 1, 1},
      {"No", true, 0, kNoButton, false, kHandedToOtherApplication, 1, 0},
      {"failed start", true, 0, kYesButton, true, kNoTranslator, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the viewer that an earlier case registered, so each case has just the one it asks for.
    fs::remove_all(home.Join(".local/share/applications"));
    if (c.viewer) RegisterViewer();
    // An executable that cannot be run: the start itself fails.
    if (c.launchFails) {
      // The literal is split because E is a hex digit and would be read as part of the \x7f
      // escape. The length 7 counts the bytes 1 + 3 + 3.
      WriteFile(home.Join("bin/viewer"), std::string("\x7f"
                                                     "ELF\x01\x01\x01",
                                                     7));
      // With the execute permission set, the start fails because of the file's contents and not
      // its mode.
      chmod(home.Join("bin/viewer").c_str(), 0755);
    }
    // The failing case passes no record, so that the start is really attempted.
    SetShellLaunchRecord(c.launchFails ? nullptr : &launches);
    shell.DontAsk(EngineQuestion::kOpenElsewhere) = c.flag;
    // Questions and launches are counted per case, so those of the case before are cleared.
    shell.Forget();
    launches.clear();
    if (c.scripted) ScriptClick(shell, c.scripted);
    EXPECT_EQ(Import(Doc("paper.pdf")), c.code);
    // An assertion that stops the test, because the first question is read by index below.
    ASSERT_EQ(Questions().size(), c.asked);
    if (c.asked) {
      EXPECT_EQ(
          Questions()[0],
          "The file 'paper.pdf' cannot be converted by Quillbarrow. Would you like to open it with Test "
          "Viewer?");
    }
    ASSERT_EQ(launches.size(), c.launched);
    if (c.launched) {
      EXPECT_EQ(launches[0].argv.back(), docs + "paper.pdf");
    }
    // Answering the question must not change the stored setting.
    EXPECT_EQ(shell.DontAsk(EngineQuestion::kOpenElsewhere), c.flag);
    EXPECT_FALSE(fs::exists(std::string(gTempFolder) + "paper.xml"));
  }
}

TEST_F(ImportEngineTest, TheQuestionIsCutToItsRoom) {
  RegisterViewer();
  ScriptClick(shell, kNoButton);
  // The name alone fills 251 + 4 = 255 bytes. With the words around it the question would be
  // longer than its 255 bytes, so its end is lost and its beginning kept.
  std::string name = std::string(251, 'q') + ".pdf";
  EXPECT_EQ(Import(Doc(name)), kHandedToOtherApplication);
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Questions()[0].size(), 255u);
  EXPECT_EQ(Questions()[0].substr(0, 10), "The file '");
}

TEST_F(ImportEngineTest, TheLogHoldsTheReadingAndTheElapsedTime) {
  // Static, because the lambda below has to become a plain function pointer and so cannot capture
  // anything.
  static DWORD ticks[] = {1000, 2500};
  static int calls = 0;
  // Starts the clock again when the test is repeated in one process.
  calls = 0;
  // The first call gives 1000 and each later one 2500, however many there are. The difference of
  // 1500 ms is the 1.500000 secs in the log.
  SetTickCountSource([]() -> DWORD { return ticks[calls < 1 ? calls++ : 1]; });
  CFile* log = NewLog();
  EXPECT_EQ(Import(Doc("a.docx"), kWordRow, nullptr, nullptr, log), 0);
  Dispose(&log);
  EXPECT_EQ(LogText(), "-> Reading 'a.docx' (Word)\n\r\n-> Execution required 1.500000 secs\n\n\r\n");
}

TEST_F(ImportEngineTest, TheWindowShowsTheStagesAndTheProgress) {
  RecordingProgress progress;
  EXPECT_EQ(Import(Doc("a.docx"), kWordRow, &progress), 0);
  // Each of the two stages sets its label and file and then clears the bar and the status; the
  // second adds the application's name to the file. The report of 100 out of 50 is past its total
  // and shows the check, and 100 out of 100 ends the reading.
  std::vector<std::string> expected = {
      "SetLabel:10203",      "File:a.docx",
      "ResetProgress",       "Status:",
      "SetLabel:10204",      "File:a.docx\n(Word)",
      "ResetProgress",       "Status:",
      "SetProgress:100,50",  "Status:Verifying data integrity...",
      "SetProgress:100,100", "Status:Reading source data... 100%",
  };
  EXPECT_EQ(progress.calls, expected);
  EXPECT_EQ(progress.polls, 0);  // the engine itself does not poll
}

TEST_F(ImportEngineTest, ReportProgressShowsThePercentageOrTheCheck) {
  RecordingProgress progress;
  FileRecord record = RecordOf(Doc("a.docx"));
  // Run is never called, so one record can serve as both source and intermediate.
  CImportEngine engine(&progress, registry, &record, &record, nullptr, -1, 0, 0, 0, 1, nullptr, nullptr);
  const struct {
    int32_t done, total;
    const char* status;
  } cases[] = {
      {100, 50, "Verifying data integrity..."},
      {50, 100, "Reading source data... 50%"},
      {0, 0, "Reading source data... 100%"},
      {INT32_MAX, 1, "Verifying data integrity..."},
      {INT32_MAX, INT32_MAX, "Reading source data... 100%"},
      {INT32_MAX - 1, INT32_MAX, "Reading source data... 99%"},
      {-5, -1, "Reading source data... 100%"},
  };
  for (const auto& c : cases) {
    progress.calls.clear();
    engine.ReportProgress(c.done, c.total);
    // Two calls are the progress and the status. The engine skips a repeated check status, so two
    // rows that show the check must not follow each other in the table.
    ASSERT_EQ(progress.calls.size(), 2u);
    EXPECT_EQ(progress.calls[1], std::string("Status:") + c.status) << c.done << "/" << c.total;
  }
}

TEST_F(ImportEngineTest, TheCheckIsShownOnceWhileTheProgressStaysPastItsTotal) {
  RecordingProgress progress;
  FileRecord record = RecordOf(Doc("a.docx"));
  CImportEngine engine(&progress, registry, &record, &record, nullptr, -1, 0, 0, 0, 1, nullptr, nullptr);
  // Only the first of these three sends the status; the others just move the bar. The report of 25
  // ends that state, so 300 announces the check again.
  for (int32_t done : {100, 150, 200}) engine.ReportProgress(done, 50);
  engine.ReportProgress(25, 50);
  engine.ReportProgress(300, 50);
  const std::vector<std::string> expected = {
      "SetProgress:100,50", "Status:Verifying data integrity...",
      "SetProgress:150,50", "SetProgress:200,50",
      "SetProgress:25,50",  "Status:Reading source data... 50%",
      "SetProgress:300,50", "Status:Verifying data integrity...",
  };
  EXPECT_EQ(progress.calls, expected);
}

struct Callback {
  // The data argument carries the address of the test's vector, as a static function has no object
  // to write to.
  static int32_t Record(int16_t kind, intptr_t a, intptr_t b, intptr_t data) {
    auto* calls = reinterpret_cast<std::vector<std::vector<intptr_t>>*>(data);
    calls->push_back({kind, a, b});
    return 0;
  }
};

TEST_F(ImportEngineTest, WithoutAWindowTheTaskCallbackIsTold) {
  std::vector<std::vector<intptr_t>> calls;
  TaskParams params = {};
  params.progressCallback = Callback::Record;
  params.callbackData = reinterpret_cast<intptr_t>(&calls);
  CImportTask* task = new CImportTask(&params);
  EXPECT_EQ(Import(Doc("a.docx"), kWordRow, nullptr, task), 0);
  Dispose(&task);
  // Kind 1 stands where the window gets ResetProgress, kind 2 carries a label and the source
  // record, and kind 3 carries done and total. The first stage's label is not passed on: the
  // callback gets only its reset.
  std::vector<std::vector<intptr_t>> expected = {
      {1, 0, 0}, {2, 10204, reinterpret_cast<intptr_t>(&source)}, {1, 0, 0}, {3, 100, 50}, {3, 100, 100}};
  EXPECT_EQ(calls, expected);
}

TEST_F(ImportEngineTest, TheFileListGetsAnEntryThatTheIntermediateNames) {
  CTypeArray list;
  FileRecord other = RecordOf(Doc("first.docx"));
  // Records count from 1. With this one in place the import's entry is number 2, which a fixed
  // index of 1 would miss.
  list.AddRecord(&other, 0);
  EXPECT_EQ(Import(Doc("b.docx"), -1, nullptr, nullptr, nullptr, &list), 0);
  EXPECT_EQ(listIndex, 2);
  FileRecord* entry = list.GetRecord(2);
  EXPECT_EQ(Text(entry->name), "b.docx");
  // The status text is there from the start and does not mean a failure; importResult tells that.
  // exportResult stays at -1 because nothing has been exported.
  EXPECT_STREQ(entry->status, "Unknown Error");
  EXPECT_EQ(entry->importResult, 0);
  EXPECT_EQ(entry->exportResult, -1);
  // The intermediate record carries the entry's number, which ties the file to its place in the
  // list.
  EXPECT_EQ(intermediate.ListId(), 2u);

  // A failed import leaves its entry at -1 for the failure report.
  EXPECT_EQ(Import(Doc("c.bin"), -1, nullptr, nullptr, nullptr, &list), kNoTranslator);
  EXPECT_EQ(listIndex, 3);
  EXPECT_EQ(list.GetRecord(3)->importResult, -1);
}

TEST_F(ImportEngineTest, AnEngineWithoutARegistryMakesOneAndReleasesIt) {
  FileRecord record = RecordOf(Doc("nothing.zzz"));
  FileRecord out = record;
  CImportEngine engine(nullptr, nullptr, &record, &out, nullptr, -1, 0, 0, 0, 1, nullptr, nullptr);
  int32_t index = 0;
  // Success and failure are both accepted, since only the release of the registry matters here; a
  // failure must just carry a code other than 0.
  try {
    engine.Run(&index);
  } catch (const CFail& fail) {
    EXPECT_NE(fail.fCode, 0);
  }
  // Checked while the engine is still alive, so it is Run that releases the registry and not the
  // destructor.
  EXPECT_EQ(engine.translator, nullptr);
}

}  // namespace
