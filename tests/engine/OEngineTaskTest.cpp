// The conversion task: the collection of the inputs, the course of a batch and
// the failure report. Files are only imported (target -1) through test rows
// that read without a document.
#include <sys/resource.h>
#include <unistd.h>

#include <optional>

#include "tests/engine/EngineTestSupport.h"
#include "tests/support/DescriptorLimit.h"
#include "tests/support/DocxFixture.h"

namespace {

using namespace enginetest;

// The progress window of a batch made through the shell's maker; its calls
// outlive it, since the task releases it.
class KeptProgress : public RecordingProgress {
 public:
  explicit KeptProgress(int stopAt) : RecordingProgress(stopAt) {}
  ~KeptProgress() override { Kept() = calls; }
  static std::vector<std::string>& Kept() {
    static std::vector<std::string> kept;
    return kept;
  }
  static inline int nextStopAt = 0;
  static CProgressSink* Make() { return new KeptProgress(nextStopAt); }
};

class TaskTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ClearRefusal();
    KeptProgress::Kept().clear();
    KeptProgress::nextStopAt = 0;
    shell.progressMaker = KeptProgress::Make;
    params = {};
    params.importers = registry;
    params.inputs = &inputs;
    params.outputs = &outputs;
    params.importerIndex = -1;
    params.targetIndex = -1;
    params.paper = 2;
    params.uniqueNames = 1;
    params.buildOutputName = 1;
  }

  void Input(const std::string& path) {
    FileRecord record = RecordOf(path);
    inputs.AddRecord(&record, 0);
  }
  // The names of a list, in list order.
  static std::vector<std::string> Names(CTypeArray& list) {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= list.GetCount(); i++) names.push_back(Text(list.GetRecord(i)->name));
    return names;
  }
  // The log lines that name a file read, with its importer.
  std::vector<std::string> Reads() {
    std::vector<std::string> reads;
    std::string text = LogText();
    for (size_t at = text.find("-> Reading '"); at != std::string::npos;
         at = text.find("-> Reading '", at + 1))
      reads.push_back(text.substr(at + 12, text.find('\n', at) - at - 12));
    return reads;
  }
  int16_t RunBatch(int16_t showProgress = 1) {
    log = NewLog();
    params.logFile = log;
    int16_t status = RunImportTask(&params, showProgress);
    Dispose(&log);
    return status;
  }

  TaskParams params;
  CTypeArray inputs;
  CTypeArray outputs;
  CFile* log = nullptr;
};

// docs/tree: visible files at two depths, hidden items, an empty folder, a
// link to the tree itself and a link to a folder beside it, neither of which
// the walk follows.
class CollectTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    tree = docs + "tree";
    for (const char* name :
         {"a.docx", "B.docx", ".hidden.docx", ".hiddendir/x.docx", "nested/deep/c.docx", "nested/n.bin"})
      WriteFile(tree + "/" + name, "x");
    fs::create_directories(tree + "/empty");
    WriteFile(docs + "beside/o.docx", "x");
    ASSERT_EQ(symlink(tree.c_str(), (tree + "/loop").c_str()), 0);
    ASSERT_EQ(symlink((docs + "beside").c_str(), (tree + "/side").c_str()), 0);
  }

  std::string tree;
};

TEST_F(CollectTest, AFolderIsWalkedDepthFirstInListingOrder) {
  CImportTask task(&params);
  CTypeArray collected;
  RecordingProgress progress;
  FileRecord item = RecordOf(tree);
  task.Collect(&progress, &collected, &item, -1, nullptr);
  std::vector<std::string> expected = {"a.docx", "B.docx", "c.docx", "n.bin"};
  EXPECT_EQ(Names(collected), expected);
  EXPECT_STREQ(collected.GetRecord(3)->folder, (tree + "/nested/deep/").c_str());
  EXPECT_EQ(progress.fCount, 4);
  // Every item visited polls once, the hidden ones too.
  EXPECT_GE(progress.polls, 12);
}

// A walk passes over the hidden entries of a folder; a hidden file or folder
// named as an input is taken, and the hidden folder walked.
TEST_F(CollectTest, AHiddenItemIsTakenWhenNamedAndPassedOverInAWalk) {
  struct Case {
    const char* named;
    std::vector<std::string> collected;
  } cases[] = {
      {".hidden.docx", {".hidden.docx"}},
      {".hiddendir", {"x.docx"}},
      {"", {"a.docx", "B.docx", "c.docx", "n.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    CImportTask task(&params);
    CTypeArray collected;
    FileRecord item = RecordOf(c.named[0] ? tree + "/" + c.named : tree);
    task.Collect(nullptr, &collected, &item, -1, nullptr);
    EXPECT_EQ(Names(collected), c.collected);
  }
}

TEST_F(CollectTest, StopEndsTheWalkAtTheNextItem) {
  CImportTask task(&params);
  CTypeArray collected;
  RecordingProgress progress(5);
  FileRecord item = RecordOf(tree);
  int16_t code = 0;
  try {
    task.Collect(&progress, &collected, &item, -1, nullptr);
  } catch (const CFail& fail) {
    code = fail.fCode;
  }
  EXPECT_EQ(code, kSilentAbort);
  EXPECT_EQ(progress.polls, 5);  // tree, .hidden.docx, .hiddendir, a.docx, B.docx
  EXPECT_EQ(Names(collected), std::vector<std::string>({"a.docx"}));
}

TEST_F(CollectTest, StopDuringTheCollectionConvertsNothing) {
  KeptProgress::nextStopAt = 6;
  Input(tree);
  EXPECT_EQ(RunBatch(), kSilentAbort);
  EXPECT_TRUE(Reads().empty());
  EXPECT_EQ(outputs.GetCount(), 0);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(CollectTest, ANamedImporterRefusesOtherFilesIntoTheFileList) {
  CImportTask task(&params);
  CTypeArray collected, fileList;
  FileRecord item = RecordOf(tree);
  WriteFile(tree + "/nested/z.txt", "x");
  task.Collect(nullptr, &collected, &item, kWordRow, &fileList);
  EXPECT_EQ(Names(collected), std::vector<std::string>({"a.docx", "B.docx", "c.docx"}));
  EXPECT_EQ(Names(fileList), std::vector<std::string>({"z.txt", "n.bin"}));  // descending order of name
  for (int32_t i = 1; i <= 2; i++) {
    FileRecord* entry = fileList.GetRecord(i);
    EXPECT_STREQ(entry->status, "Unrecognzied File");
    EXPECT_EQ(entry->importResult, kFileInaccessible);
    EXPECT_EQ(entry->exportResult, 0);
  }
}

TEST_F(CollectTest, AMissingInputIsCollectedAndFailsAsInaccessible) {
  Input(docs + "gone.docx");
  Input(tree + "/a.docx");
  EXPECT_EQ(RunBatch(), 0);
  EXPECT_EQ(Reads(), std::vector<std::string>({"a.docx' (Word)"}));
  EXPECT_NE(LogText().find("# The file 'gone.docx' could not be converted (32003 "), std::string::npos);
}

// A folder that cannot be listed is collected as itself, marked with the
// reason, and fails as a file does: logged as a folder that could not be
// read, or, when the process has used up its descriptors, as that.
TEST_F(CollectTest, AFolderThatCannotBeReadIsReportedAsSuchAndFails) {
  const std::string nested = tree + "/nested";
  const struct {
    const char* what;
    std::vector<std::string> inputs;
    bool outOfDescriptors;
    const char* logLine;
    const char* alert;  // alone, not quiet
  } cases[] = {
      {"in a walk", {tree}, false, "# The folder 'nested' could not be read (5)\n", nullptr},
      {"alone",
       {nested},
       false,
       "# The folder 'nested' could not be read (5)\n",
       "Could not convert the folder 'nested' because it cannot be read."},
      {"out of descriptors",
       {nested},
       true,
       "# Too many files were open to read 'nested'\n",
       "Could not convert the folder 'nested' because it cannot be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shell.Forget();
    inputs.RemoveAll();
    params.failedFiles = 0;
    params.quiet = 0;
    for (const std::string& input : c.inputs) Input(input);
    CImportTask task(&params);
    CTypeArray collected;
    if (c.outOfDescriptors) {
      // Every descriptor the limit allows is in use while the folder is listed.
      FileRecord item = RecordOf(nested);
      DescriptorLimit limit;
      ASSERT_TRUE(limit.Set());
      task.Collect(nullptr, &collected, &item, -1, nullptr);
      limit.Lift();
      ASSERT_EQ(collected.GetCount(), 1);
      EXPECT_EQ(collected.GetRecord(1)->importResult, int16_t(ERROR_TOO_MANY_OPEN_FILES));
      EXPECT_EQ(collected.GetRecord(1)->Kind(), kFolderKind);
      // The batch reports what the walk met.
      log = NewLog();
      task.params.logFile = log;
      try {
        task.ConvertAll(nullptr, &collected, nullptr);
      } catch (const CFail& fail) {
        EXPECT_EQ(fail.fCode, kSilentAbort);
      }
      Dispose(&log);
      EXPECT_EQ(task.params.failedFiles, 1);
    } else {
      SetUnreadableFolder(nested.c_str());
      int16_t status = RunBatch();
      SetUnreadableFolder(nullptr);
      EXPECT_EQ(status, c.alert ? kSilentAbort : 0);
      EXPECT_EQ(params.failedFiles, 1);
      if (!c.alert) {
        EXPECT_EQ(Reads(), std::vector<std::string>({"a.docx' (Word)", "B.docx' (Word)"}));
      }
    }
    EXPECT_NE(LogText().find(c.logLine), std::string::npos) << LogText();
    EXPECT_EQ(LogText().find("c.docx"), std::string::npos) << LogText();
    if (c.alert) {
      ASSERT_EQ(Alerts().size(), 1u);
      EXPECT_EQ(Alerts()[0].text, c.alert);
    } else {
      EXPECT_TRUE(Alerts().empty());
    }
  }
}

// The course of a batch.
TEST_F(TaskTest, BatchCourse) {
  const struct {
    const char* what;
    int files;
    int16_t openMode;
    int16_t dontAsk;
    int16_t quiet;
    int answer;  // the button that answers the question when it is asked
    size_t asked;
    size_t read;
    int16_t dontAskAfter;
    const char* alert;
  } cases[] = {
      {"empty list", 0, 1, 0, 0, 0, 0, 0, 0, "No files for conversion were found."},
      {"empty, quiet", 0, 1, 0, 1, 0, 0, 0, 0, nullptr},
      {"12 files open", 12, 1, 0, 0, 0, 0, 12, 0, nullptr},
      {"13 files open, Yes", 13, 1, 0, 0, kYesButton, 1, 13, 0, nullptr},
      {"13 files open, No", 13, 1, 0, 0, kNoButton, 1, 0, 0, nullptr},
      {"13 files closed", 13, 0, 0, 0, 0, 0, 13, 0, nullptr},
      {"don't ask, No", 13, 1, 1, 0, 0, 0, 0, 1, nullptr},
      {"don't ask, Yes", 13, 2, 2, 0, 0, 0, 13, 2, nullptr},
      {"quiet asks nothing", 13, 1, 0, 1, 0, 0, 13, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    inputs.RemoveAll();
    outputs.RemoveAll();
    shell.Forget();
    if (c.answer) ScriptClick(shell, c.answer);
    shell.settings.openMode = c.openMode;
    shell.DontAsk(EngineQuestion::kOpenMany) = c.dontAsk;
    params.quiet = c.quiet;
    for (int i = 0; i < c.files; i++) Input(Doc("f" + std::to_string(100 + i) + ".docx"));

    // A batch that converts nothing was ended by its message or its question.
    EXPECT_EQ(RunBatch(), c.read ? 0 : kSilentAbort);
    ASSERT_EQ(Questions().size(), c.asked);
    if (c.asked) {
      EXPECT_EQ(
          Questions()[0],
          "You are trying to convert and open 13 files.\nTo convert the files without opening them, use "
          "the Open preference. Convert and open?");
    }
    EXPECT_EQ(Reads().size(), c.read);
    if (c.read) {
      EXPECT_EQ(Reads()[0], "f100.docx' (Word)");  // in the order collected
    }
    EXPECT_EQ(shell.DontAsk(EngineQuestion::kOpenMany), c.dontAskAfter);
    if (c.alert) {
      ASSERT_EQ(Alerts().size(), 1u);
      EXPECT_EQ(Alerts()[0].text, c.alert);
      EXPECT_EQ(Alerts()[0].style, kAlertIconInfo);
    } else {
      EXPECT_TRUE(Alerts().empty());
    }
    EXPECT_EQ(outputs.GetCount(), 0);  // nothing is written with target -1
    EXPECT_EQ(params.quiet, c.files > 1 && c.read > 0 ? 1 : c.quiet);
  }
}

TEST_F(TaskTest, TheCounterShowsTheFilesLeft) {
  for (const char* name : {"a.docx", "b.docx", "c.docx"}) Input(Doc(name));
  EXPECT_EQ(RunBatch(), 0);
  std::vector<std::string> counts;
  for (const auto& call : KeptProgress::Kept()) {
    if (call.rfind("SetCount", 0) == 0 || call.rfind("DecrementCount", 0) == 0 ||
        call.rfind("IncrementCount", 0) == 0 || call == "Alert" || call == "ClearStop")
      counts.push_back(call);
  }
  std::vector<std::string> expected = {
      "IncrementCount", "IncrementCount",   "IncrementCount",   "Alert",      "ClearStop",
      "SetCount:3",     "DecrementCount:2", "ClearStop",        "SetCount:2", "DecrementCount:1",
      "ClearStop",      "SetCount:1",       "DecrementCount:0",
  };
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(KeptProgress::Kept().front(), "SetHeading:10201");
}

TEST_F(TaskTest, WithoutProgressThereIsNoWindow) {
  Input(Doc("a.docx"));
  EXPECT_EQ(RunBatch(0), 0);
  EXPECT_TRUE(KeptProgress::Kept().empty());
  EXPECT_EQ(Reads().size(), 1u);
}

TEST_F(TaskTest, TheImporterOfOneFileIsPreferredForTheNext) {
  std::strcpy(descriptors[kOtherWordRow].kinds[0].namePattern, "*.do?x");
  Input(Doc("first.dotx"));   // only the other row reads it
  Input(Doc("second.docx"));  // both rows do
  EXPECT_EQ(RunBatch(), 0);
  EXPECT_EQ(Reads(), std::vector<std::string>({"first.dotx' (OtherWord)", "second.docx' (OtherWord)"}));
  EXPECT_EQ(params.importerIndex, kOtherWordRow);
}

TEST_F(TaskTest, AQuietBatchGoesOnAfterAFailureAndHandsBackItsRecord) {
  Input(Doc("bad.m2"));
  Input(Doc("good.docx"));
  EXPECT_EQ(RunBatch(), 0);
  // The first file is read and fails; the second is converted all the same.
  EXPECT_EQ(Reads(), std::vector<std::string>({"bad.m2' (ModeTwo)", "good.docx' (Word)"}));
  EXPECT_NE(LogText().find("# The file 'bad.m2' could not be converted (22 "), std::string::npos);
  EXPECT_TRUE(Alerts().empty());
  // The record comes back with what the batch changed.
  EXPECT_EQ(params.quiet, 1);
  EXPECT_EQ(params.importerIndex, kWordRow);
  EXPECT_EQ(params.inputs, &inputs);
}

TEST_F(TaskTest, RunningOutOfMemoryInTheMiddleOfAFileLeaksNothing) {
  // The importer reads a document, and runs out of memory at one of its requests.
  descriptors[kWordRow].conversionMode = 1;
  for (const char* operation : {"BeginDocument", "BeginMainStory", "ReadNextChunk", "EndDocument"}) {
    SCOPED_TRACE(operation);
    inputs.RemoveAll();
    Recording().Reset();
    Recording().failIn = operation;
    Recording().outOfMemory = true;
    Input(Doc("first.docx"));
    Input(Doc("second.docx"));
    EXPECT_EQ(RunBatch(), 0);
    // Each file fails on its own, and the batch goes on to the next.
    std::string text = LogText();
    EXPECT_NE(text.find("# The file 'first.docx' could not be converted (12 "), std::string::npos) << text;
    EXPECT_NE(text.find("# The file 'second.docx' could not be converted (12 "), std::string::npos) << text;
    // The importer of each file was made and deleted again.
    EXPECT_EQ(Recording().made, 2);
    EXPECT_EQ(Recording().deleted, 2);
    EXPECT_EQ(registry->current, -1);
  }
}

TEST_F(TaskTest, AnAbandonedFileEndsAQuietBatch) {
  // A row whose importer cannot be made gives the file the script's code, as
  // an engine does after Stop.
  descriptors[kModeTwoRow] = Descriptor("Stopping", "*.stop");
  table[kModeTwoRow].factory = NewFailingTranslator;
  Recording().failCode = kSilentAbort;
  Input(Doc("one.docx"));
  Input(Doc("two.stop"));
  Input(Doc("three.docx"));
  EXPECT_EQ(RunBatch(), kSilentAbort);
  EXPECT_EQ(Reads(), std::vector<std::string>({"one.docx' (Word)"}));
  std::string text = LogText();
  EXPECT_NE(text.find("# The file 'two.stop' could not be converted (-9999 "), std::string::npos);
  EXPECT_EQ(text.find("three.docx"), std::string::npos);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(TaskTest, APreCheckEndsTheBatchBeforeAnyFile) {
  params.preCheck = [](CTypeArray* files) -> int16_t { return files->GetCount() == 1 ? kInvalid : 0; };
  Input(Doc("a.docx"));
  EXPECT_EQ(RunBatch(), kInvalid);
  EXPECT_TRUE(Reads().empty());
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(TaskTest, TheFirstLogLineHoldsTheTime) {
  Input(Doc("a.docx"));
  EXPECT_EQ(RunBatch(), 0);
  std::string text = LogText();
  // The time's own line feed, then the string, then CR LF.
  size_t at = text.find("\n - conversion Started...\r\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.find("-> Reading"), at + 27);
}

TEST_F(TaskTest, ATaskReleasesWhatItOwns) {
  struct Owned : CBase {
    explicit Owned(bool* gone) : gone(gone) {}
    ~Owned() override { *gone = true; }
    bool* gone;
  };
  bool gone = false;
  params.owned = new Owned(&gone);
  EXPECT_EQ(RunBatch(), kSilentAbort);  // nothing to convert
  EXPECT_TRUE(gone);
  // With neither registry given, the task owns (and releases) the two null ones.
  CImportTask* task = new CImportTask(nullptr);
  EXPECT_EQ(task->borrowedRegistries, 0);
  Dispose(&task);
  CImportTask borrowing(&params);
  EXPECT_EQ(borrowing.borrowedRegistries, 1);
  borrowing.params.owned = nullptr;
}

// --- The failure report.

class ReportTest : public TaskTest {
 protected:
  // Reports the failure of the file; true when the batch goes on.
  bool Report(const std::string& name, int16_t code, int16_t quiet, int32_t listIndex = 0,
              CTypeArray* fileList = nullptr, uint32_t kind = kFileKind, const std::string& folder = "") {
    log = NewLog();
    params.logFile = log;
    params.fileList = fileList;
    CImportTask task(&params);
    task.params.importers = nullptr;  // borrowed; the record keeps it
    task.borrowedRegistries = 1;
    FileRecord record;
    record.Clear();
    CToUniName(&record.name, name.c_str());
    std::snprintf(record.folder, sizeof record.folder, "%s", folder.c_str());
    record.SetKind(kind);
    bool goesOn = true;
    try {
      task.ReportFailure(record, CFail(code, 77, "SomeUnit"), quiet, listIndex);
    } catch (const CFail& fail) {
      EXPECT_EQ(fail.fCode, kSilentAbort);
      goesOn = false;
    }
    Dispose(&log);
    return goesOn;
  }
};

TEST_F(ReportTest, QuietOrNotByCode) {
  const std::string failed = "# The file 'f.docx' could not be converted (%d 77@SomeUnit)\n\r\n";
  constexpr int16_t kTempFolderGone = 32004;  // the folder could not be made again
  const char* kGoneLog =
      "# The temporary folder went while 'f.docx' was converted and could not be made again\n\r\n";
  const struct {
    int16_t quiet;
    int16_t code;
    const char* log;  // %d: the code
    bool goesOn;
    const char* alert;
  } cases[] = {
      {1, kNoTranslator, "# No appropriate convertor was found for the file 'f.docx'\n\r\n", true, nullptr},
      {1, kFileInaccessible, nullptr, true, nullptr},
      {1, kHandedToOtherApplication, nullptr, true, nullptr},
      {1, kNoMemory, nullptr, true, nullptr},
      {1, kSilentAbort, nullptr, false, nullptr},
      {0, kHandedToOtherApplication, nullptr, true, nullptr},
      {0, kSilentAbort, nullptr, false, nullptr},
      {0, kNoTranslator, "# No appropriate convertor was found for the file 'f.docx'\n\r\n", false,
       "Could not convert the file 'f.docx' because it is damaged or incomplete.\nerror 32002 at "
       "SomeUnit:77"},
      {0, kFileInaccessible, nullptr, false,
       "Could not convert the file 'f.docx' because it is inaccessible. It is probably being used by another "
       "application.\nerror 32003 at SomeUnit:77"},
      {0, kNoMemory, nullptr, false, "Could not convert the file 'f.docx'.\nerror 12 at SomeUnit:77"},
      // The temporary folder went during the conversion and was not made again.
      {1, kTempFolderGone, kGoneLog, true, nullptr},
      {0, kTempFolderGone, kGoneLog, false,
       "Could not convert the file 'f.docx' because its temporary folder went during the conversion and "
       "could not be made again.\nerror 32004 at SomeUnit:77"},
      {0, 1234, nullptr, false, "Could not convert the file 'f.docx'.\nerror 1234 at SomeUnit:77"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.quiet << " " << c.code);
    shell.Forget();
    EXPECT_EQ(Report("f.docx", c.code, c.quiet), c.goesOn);
    char expected[256];
    if (c.log)
      std::snprintf(expected, sizeof expected, "%s", c.log);
    else
      std::snprintf(expected, sizeof expected, failed.c_str(), int(c.code));
    EXPECT_EQ(LogText(), expected);
    if (c.alert) {
      ASSERT_EQ(Alerts().size(), 1u);
      EXPECT_EQ(Alerts()[0].text + "\n" + Alerts()[0].detail, c.alert);
      EXPECT_EQ(Alerts()[0].style, kAlertIconError);
    } else {
      EXPECT_TRUE(Alerts().empty());
    }
  }
}

// A folder's failure calls it a folder, in the log and alone; running out of
// descriptors is told as that, for a file too.
TEST_F(ReportTest, AFolderIsCalledAFolderAndUsedUpDescriptorsAreSaidSo) {
  const struct {
    const char* name;
    uint32_t kind;
    int16_t code;
    const char* log;
    const char* alert;
  } cases[] = {
      {"d", kFolderKind, int16_t(ERROR_FILENAME_EXCED_RANGE), "# The path of 'd' is too long\n\r\n",
       "Could not convert the folder 'd' because its path is too long."},
      {"d", kFolderKind, int16_t(ERROR_INVALID_NAME),
       "# The folder 'd' could not be converted (123 77@SomeUnit)\n\r\n",
       "Could not convert the folder 'd'."},
      {"d", kFolderKind, int16_t(ERROR_ACCESS_DENIED), "# The folder 'd' could not be read (5)\n\r\n",
       "Could not convert the folder 'd' because it cannot be read."},
      {"f.docx", kFileKind, int16_t(ERROR_TOO_MANY_OPEN_FILES),
       "# Too many files were open to read 'f.docx'\n\r\n",
       "Could not convert the file 'f.docx' because too many files are open."},
      {"f.docx", kFileKind, int16_t(ERROR_FILENAME_EXCED_RANGE), "# The path of 'f.docx' is too long\n\r\n",
       "Could not convert the file 'f.docx' because its path is too long."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.code);
    shell.Forget();
    EXPECT_FALSE(Report(c.name, c.code, 0, 0, nullptr, c.kind));
    EXPECT_EQ(LogText(), c.log);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].text, c.alert);
  }
}

// The message looks at the source itself: one that is not there cannot be
// found; a .docx that is a compound file is encrypted (what a password makes
// of a package: the streams of an encrypted package), a Word 97-2003
// document (a WordDocument stream) or damaged (any other directory, or one
// that cannot be read); a .docx that no check said more of is damaged. Other
// files keep the message of their code and extension.
TEST_F(ReportTest, AMissingEncryptedOrRenamedSourceIsSaidToBeSo) {
  const std::string encrypted = DocxFixture::CompoundFile({"EncryptionInfo", "EncryptedPackage",
                                                           "\x06"
                                                           "DataSpaces/"});
  const std::string word = DocxFixture::CompoundFile({"WordDocument", "1Table", "\x05SummaryInformation"});
  const std::string inaccessible =
      "Could not convert the file '%s' because it is inaccessible. It is probably being used by another "
      "application.";
  const std::string damaged = "Could not convert the file '%s' because it is damaged or incomplete.";
  const std::string old =
      "Could not convert the file '%s' because we only deal with docx file and this is a file of the old "
      "format of Word.";
  const std::string locked =
      "Could not convert the file '%s' because it is encrypted or protected by a password.";
  // The directory's sector cut off; its chain looping on itself.
  std::string looping = word;
  looping[516] = 1;
  looping[517] = looping[518] = looping[519] = 0;
  const struct {
    const char* name;
    std::optional<std::string> content;  // none: no such file
    int16_t code;
    std::string alert;
  } cases[] = {
      {"gone.docx", std::nullopt, kFileInaccessible,
       "Could not convert the file '%s' because it cannot be found."},
      {"held.docx", "PK", kFileInaccessible, inaccessible},
      {"locked.docx", encrypted, kNoTranslator, locked},
      {"LOCKED.DOCX", encrypted, kNoTranslator, locked},
      {"renamed.docx", word, kNoTranslator, old},
      {"only-info.docx", DocxFixture::CompoundFile({"EncryptionInfo", "WordDocument/"}), kNoTranslator,
       damaged},
      {"sheet.docx", DocxFixture::CompoundFile({"Workbook"}), kNoTranslator, damaged},
      {"zeros.docx", word.substr(0, 8) + std::string(504, '\0'), kNoTranslator, damaged},
      {"cut.docx", word.substr(0, 1024 + 100), kNoTranslator, damaged},
      {"looping.docx", looping, kNoTranslator, damaged},
      {"early.docx", "PK\x03\x04", kNoTranslator, damaged},
      {"short.docx", word.substr(0, 7), kNoTranslator, damaged},
      {"old.doc", word, kNoTranslator, old},
      {"other.doc", encrypted, kNoTranslator, old},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.content) WriteFile(docs + c.name, *c.content);
    shell.Forget();
    EXPECT_FALSE(Report(c.name, c.code, 0, 0, nullptr, kFileKind, docs));
    char expected[512];
    std::snprintf(expected, sizeof expected, c.alert.c_str(), c.name);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].text, expected);
  }
  // A record in no folder is not looked for.
  shell.Forget();
  EXPECT_FALSE(Report("gone.docx", kFileInaccessible, 0));
  ASSERT_EQ(Alerts().size(), 1u);
  char expected[512];
  std::snprintf(expected, sizeof expected, inaccessible.c_str(), "gone.docx");
  EXPECT_EQ(Alerts()[0].text, expected);
}

// What the check or limit that refused a file noted is its reason, for a
// .docx and for a kind that the table does not name; the pre-release reason
// is kept for a main part of another format. The code and the log line are
// those of a file that no importer reads.
TEST_F(ReportTest, ARefusedFileGetsTheReasonItsRefusalNoted) {
  const struct {
    const char* name;
    int16_t reason;
    int16_t limit;
    const char* alert;
  } cases[] = {
      {"f.docx", kDamagedReason, 0,
       "Could not convert the file 'f.docx' because it is damaged or incomplete."},
      {"f.docx", kNoDocumentReason, 0,
       "Could not convert the file 'f.docx' because it is a package that holds no document."},
      {"f.docx", kPreReleaseReason, 0,
       "Could not convert the file 'f.docx' because this docx file was created with a beta version of Word "
       "2007 and represents an early draft of the docx format. Quillbarrow opens only files conforming to "
       "the officially released docx format."},
      {"f.docx", kPastLimitReason, kFootnotesLimit,
       "Could not convert the file 'f.docx' because it is larger than Quillbarrow converts (more than 32,767 "
       "footnotes)."},
      {"f.docx", kPastLimitReason, kUnpackedLimit,
       "Could not convert the file 'f.docx' because it is larger than Quillbarrow converts (more than 1 GiB "
       "unpacked)."},
      {"f.docx", kPastLimitReason, kRewrittenLimit,
       "Could not convert the file 'f.docx' because it is larger than Quillbarrow converts (more than 1 GiB "
       "of headers and footers written again)."},
      {"f.xml", kPastLimitReason, kTableEntriesLimit,
       "Could not convert the file 'f.xml' because it is larger than Quillbarrow converts (more than 32,767 "
       "styles, fonts, colours or authors)."},
      // A kind the table names keeps its reason.
      {"f.zip", kNoDocumentReason, 0,
       "Could not convert the file 'f.zip' because it is a zip archive, and Quillbarrow opens only docx "
       "files."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alert);
    shell.Forget();
    ClearRefusal();
    NoteRefusal(c.reason, c.limit);
    // Only the first note stands.
    NoteRefusal(kDamagedReason);
    EXPECT_FALSE(Report(c.name, kNoTranslator, 0));
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].text, c.alert);
    EXPECT_EQ(Alerts()[0].detail, "error 32002 at SomeUnit:77");
    EXPECT_EQ(LogText(),
              std::string("# No appropriate convertor was found for the file '") + c.name + "'\n\r\n");
  }
  ClearRefusal();
}

TEST_F(ReportTest, TheReasonComesFromTheExtension) {
  const char* const kind =
      "Could not convert the file '%s' because it is %s, and Quillbarrow opens only docx files.";
  const char* const unknown =
      "Could not convert the file '%s' because it is in an unknown format, and Quillbarrow opens only docx "
      "files.";
  const struct {
    const char* name;
    const char* format;
    const char* kindText;
  } cases[] = {
      {"Slides.PPTX", kind, "a powerpoint file"},
      {"backup.tar.zip", kind, "a zip archive"},
      {"sheet.xls", kind, "an excel file"},
      {"README", unknown, nullptr},
      {"notes.", unknown, nullptr},
      {"image.bmp", unknown, nullptr},
      {"old.DOC",
       "Could not convert the file '%s' because we only deal with docx file and this is a file of the "
       "old format of Word.",
       nullptr},
  };
  for (const auto& c : cases) {
    shell.Forget();
    EXPECT_FALSE(Report(c.name, kNoTranslator, 0));
    char expected[512];
    std::snprintf(expected, sizeof expected, c.format, c.name, c.kindText);
    ASSERT_EQ(Alerts().size(), 1u) << c.name;
    EXPECT_EQ(Alerts()[0].text, expected);
    EXPECT_EQ(Alerts()[0].detail, "error 32002 at SomeUnit:77");
  }
}

TEST_F(ReportTest, TheLongestMessageFitsItsText) {
  std::string name = std::string(250, 'n') + ".docx";
  ClearRefusal();
  NoteRefusal(kPreReleaseReason);
  ScopeExit clear([] { ClearRefusal(); });
  EXPECT_FALSE(Report(name, kNoTranslator, 0));
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].text.size(), 482u);
  EXPECT_EQ(Alerts()[0].detail, "error 32002 at SomeUnit:77");
}

TEST_F(ReportTest, TheFileListEntryGetsTheCode) {
  CTypeArray list;
  FileRecord record = RecordOf(Doc("f.docx"));
  record.importResult = -1;
  list.AddRecord(&record, 0);
  EXPECT_TRUE(Report("f.docx", kFileInaccessible, 1, 1, &list));
  EXPECT_EQ(list.GetRecord(1)->importResult, kFileInaccessible);
  EXPECT_TRUE(Report("f.docx", kNoMemory, 1, 0, &list));  // no entry
  EXPECT_EQ(list.GetRecord(1)->importResult, kFileInaccessible);
}

TEST_F(ReportTest, WithoutALogNothingIsWritten) {
  params.logFile = nullptr;
  CImportTask task(&params);
  task.params.importers = nullptr;
  FileRecord record;
  record.Clear();
  EXPECT_THROW(task.ReportFailure(record, CFail(kNoMemory, 1, "U"), 0, 0), CFail);
  EXPECT_EQ(Alerts().size(), 1u);
}

}  // namespace
