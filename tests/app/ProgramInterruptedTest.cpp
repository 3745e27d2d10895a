// The program as a subprocess stopped in the middle of a file: by a signal,
// by a file-size limit, by a standard error nobody reads and by a kill that
// leaves it no time. No output is ever left under its name unless complete,
// and no temporary file outlives the batch, or the program that was killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <regex>

#include "tests/app/ProgramRunner.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/RtfReader.h"

namespace {

using namespace programtest;

constexpr size_t kLogModeOffset = 14;
constexpr int kParagraphs = 20000;  // about a quarter of a second to write
const fs::path kSample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";
const fs::path kTempFolder = fs::path(".cache") / "quillbarrow" / "Temp" / "Quillbarrow temporary files";

class ProgramInterruptedTest : public testing::Test {
 protected:
  // A package of kParagraphs paragraphs "WORD-N" as work/NAME.
  void PlaceLarge(const std::string& name, const std::string& word) {
    std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
    for (DocxMember& member : members)
      if (member.name == "word/document.xml") member.bytes = ParagraphsDocument(word, kParagraphs);
    fs::create_directories((s.Work() / name).parent_path());
    fs::copy_file(fixture.Pack(word + ".docx", members), s.Work() / name);
  }
  void LogOn() { WriteFile(s.PreferencesFile(), PreferencesBytes({{kLogModeOffset, 1}})); }
  // The one log the batches wrote.
  std::string Log() {
    std::vector<std::string> logs = FilesBelow(s.Home() / "Documents" / "Quillbarrow logs");
    EXPECT_EQ(logs.size(), 1u);
    return logs.empty() ? "" : ReadFile(s.Home() / "Documents" / "Quillbarrow logs" / logs[0]);
  }
  // Waits until an output's temporary name shows in the folder: true when one did.
  static bool AwaitPartialOutput(const fs::path& folder, pid_t pid) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name[0] == '.' && name.size() > 5 && name.substr(name.size() - 5) == ".part") return true;
      }
      if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  Scratch s;
  DocxFixture fixture;
};

// SIGINT, SIGTERM and SIGHUP in the middle of a file stop the batch as Stop
// does: the file being written and every temporary file go, the other file
// is not converted, the log says so, and the program ends by the signal.
TEST_F(ProgramInterruptedTest, AStopSignalLeavesNoOutputAndNoTemporaryFile) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all(s.Work());
    fs::remove_all(s.Home() / "Documents");
    LogOn();
    PlaceLarge("a.docx", "alpha");
    PlaceLarge("b.docx", "bravo");
    pid_t pid = s.Start({"a.docx", "b.docx"});
    ASSERT_TRUE(AwaitPartialOutput(s.Work(), pid));
    kill(pid, signal);
    RunResult r = s.Wait(pid, std::chrono::seconds(30));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 128 + signal) << r.errors;
    EXPECT_EQ(FilesBelow(s.Work()), (std::vector<std::string>{"a.docx", "b.docx"}));
    EXPECT_EQ(FilesBelow(s.Home() / ".cache"), std::vector<std::string>{});
    std::string log = Log();
    const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
    EXPECT_NE(log.find(std::string("# The batch was stopped by ") + name + "\n\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Execution required", log.find("<- Writing")), std::string::npos) << log;
  }
}

// A program started to ignore hangups (as nohup starts it) converts on
// through a SIGHUP.
TEST_F(ProgramInterruptedTest, AnIgnoredHangupStaysIgnored) {
  PlaceLarge("a.docx", "alpha");
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &saved), 0);
  pid_t pid = s.Start({"a.docx"});
  ASSERT_EQ(sigaction(SIGHUP, &saved, nullptr), 0);
  ASSERT_TRUE(AwaitPartialOutput(s.Work(), pid));
  kill(pid, SIGHUP);
  RunResult r = s.Wait(pid, std::chrono::seconds(30));
  EXPECT_EQ(r.status, 0) << r.errors;
  RtfReader rtf(ReadFile(s.Work() / "a.rtf"));
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_NE(rtf.BodyText().find("alpha-" + std::to_string(kParagraphs - 1)), std::string::npos);
}

// Past `ulimit -f` the write fails as on a full disk: that file fails, the
// batch goes on with the next, and the program is not killed.
TEST_F(ProgramInterruptedTest, AFileSizeLimitFailsTheFileAndTheBatchGoesOn) {
  LogOn();
  PlaceLarge("big.docx", "alpha");
  fs::copy_file(kSample, s.Work() / "small.docx");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit limited = saved;
  limited.rlim_cur = 1 << 20;  // the large output passes it, the small one does not
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  pid_t pid = s.Start({"big.docx", "small.docx"});
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  RunResult r = s.Wait(pid, std::chrono::seconds(60));
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 2) << r.errors;
  EXPECT_EQ(FilesBelow(s.Work()), (std::vector<std::string>{"big.docx", "small.docx", "small.rtf"}));
  RtfReader rtf(ReadFile(s.Work() / "small.rtf"));
  EXPECT_NE(rtf.BodyText().find("A sample for Quillbarrow"), std::string::npos);
  EXPECT_EQ(FilesBelow(s.Home() / ".cache"), std::vector<std::string>{});
  std::string log = Log();
  EXPECT_NE(log.find("# The file 'big.docx' could not be converted (112 "), std::string::npos) << log;
}

// Standard error is a pipe whose reader has gone: the question before
// opening more than 12 files meets a closed pipe, takes its default answer,
// and every file is converted and opened.
TEST_F(ProgramInterruptedTest, AClosedStandardErrorEndsNothing) {
  for (int i = 1; i <= 13; i++) fs::copy_file(kSample, s.Work() / ("s" + std::to_string(i) + ".docx"));
  s.errorsToClosedPipe = true;
  RunResult r = s.Run({"."}, fs::path(), std::chrono::seconds(120));
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  for (int i = 1; i <= 13; i++)
    EXPECT_TRUE(fs::is_regular_file(s.Work() / ("s" + std::to_string(i) + ".rtf")));
  EXPECT_EQ(s.Launches().size(), 13u);
}

// A program killed outright leaves its output's temporary file and its own
// temporary folder; the next start removes both, and leaves alone the files
// of a program that still runs.
TEST_F(ProgramInterruptedTest, WhatAKilledProgramLeftIsRemovedByTheNextStart) {
  PlaceLarge("a.docx", "alpha");
  pid_t killed = s.Start({"a.docx"});
  ASSERT_TRUE(AwaitPartialOutput(s.Work(), killed));
  kill(killed, SIGKILL);
  RunResult k = s.Wait(killed);
  EXPECT_EQ(k.status, 128 + SIGKILL);
  std::vector<std::string> left = FilesBelow(s.Work());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(std::regex_match(left[0], std::regex("\\.a\\.rtf\\.[0-9]+\\.part"))) << left[0];
  EXPECT_TRUE(fs::is_directory(s.Home() / kTempFolder / std::to_string(killed)));

  // A running program's files stay while another starts and ends.
  PlaceLarge("other/b.docx", "bravo");
  pid_t running = s.Start({"b.docx"}, s.Work() / "other");
  ASSERT_TRUE(AwaitPartialOutput(s.Work() / "other", running));
  fs::copy_file(kSample, s.Work() / "c.docx");
  RunResult c = s.Run({"c.docx"});
  EXPECT_EQ(c.status, 0) << c.errors;
  RunResult b = s.Wait(running);
  EXPECT_EQ(b.status, 0) << b.errors;
  RtfReader rtf(ReadFile(s.Work() / "other" / "b.rtf"));
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_NE(rtf.BodyText().find("bravo-" + std::to_string(kParagraphs - 1)), std::string::npos);

  EXPECT_EQ(FilesBelow(s.Work()),
            (std::vector<std::string>{"a.docx", "c.docx", "c.rtf", "other/b.docx", "other/b.rtf"}));
  EXPECT_FALSE(fs::exists(s.Home() / kTempFolder / std::to_string(killed)));
  EXPECT_EQ(FilesBelow(s.Home() / ".cache"), std::vector<std::string>{});
}

// Without a usable home (its cache folder is a file here), a program killed
// outright leaves its partial output beside the source and its own folder
// in the user's folder under TMPDIR: the next start without a home removes
// both.
TEST_F(ProgramInterruptedTest, WithoutAHomeWhatAKilledProgramLeftIsRemovedByTheNextStart) {
  WriteFile(s.Home() / ".cache", "");
  const fs::path aside = s.root / ("quillbarrow-" + std::to_string(getuid()));
  PlaceLarge("a.docx", "alpha");
  pid_t killed = s.Start({"a.docx"});
  ASSERT_TRUE(AwaitPartialOutput(s.Work(), killed));
  kill(killed, SIGKILL);
  EXPECT_EQ(s.Wait(killed).status, 128 + SIGKILL);
  std::vector<std::string> left = FilesBelow(s.Work());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(std::regex_match(left[0], std::regex("\\.a\\.rtf\\.[0-9]+\\.part"))) << left[0];
  EXPECT_TRUE(fs::is_directory(aside / std::to_string(killed)));

  fs::copy_file(kSample, s.Work() / "c.docx");
  RunResult c = s.Run({"c.docx"});
  EXPECT_EQ(c.status, 0) << c.errors;
  EXPECT_EQ(FilesBelow(s.Work()), (std::vector<std::string>{"a.docx", "c.docx", "c.rtf"}));
  EXPECT_FALSE(fs::exists(aside / std::to_string(killed)));
  EXPECT_EQ(FilesBelow(aside), std::vector<std::string>{});
}

// The partial output of a name near the longest keeps its ".PID.part" tail,
// its stem cut at a character, and a start after a kill removes it.
TEST_F(ProgramInterruptedTest, ALongNamesPartialOutputKeepsItsTailAndGoesAfterAKill) {
  // The longest source name: the cut always falls among the two-byte é.
  std::string stem;
  while (stem.size() + 2 + 5 <= 255) stem += "\xc3\xa9";
  const std::string source = stem + ".docx";
  PlaceLarge(source, "alpha");
  pid_t killed = s.Start({source});
  ASSERT_TRUE(AwaitPartialOutput(s.Work(), killed));
  kill(killed, SIGKILL);
  EXPECT_EQ(s.Wait(killed).status, 128 + SIGKILL);
  std::vector<std::string> left = FilesBelow(s.Work());
  ASSERT_EQ(left.size(), 2u);
  const std::string& partial = left[0];
  const std::string tail = "." + std::to_string(killed) + ".part";
  EXPECT_LE(partial.size(), 255u);
  ASSERT_GT(partial.size(), tail.size() + 1);
  EXPECT_EQ(partial.substr(partial.size() - tail.size()), tail) << partial;
  // The stem is the output's name cut at a character's start.
  std::string kept = partial.substr(1, partial.size() - tail.size() - 1);
  EXPECT_EQ((stem + ".rtf").compare(0, kept.size(), kept), 0) << kept;
  ASSERT_LT(kept.size(), stem.size());
  EXPECT_NE(uint8_t(stem[kept.size()]) & 0xC0, 0x80);

  fs::copy_file(kSample, s.Work() / "c.docx");
  RunResult c = s.Run({"c.docx"});
  EXPECT_EQ(c.status, 0) << c.errors;
  EXPECT_EQ(FilesBelow(s.Work()), (std::vector<std::string>{"c.docx", "c.rtf", source}));
  EXPECT_EQ(FilesBelow(s.Home() / ".cache"), std::vector<std::string>{});
}

// A program killed before its lock took its name leaves "lock.new" with its
// documents: a later start removes that folder, and leaves one whose
// "lock.new" a starting program holds.
TEST_F(ProgramInterruptedTest, AFolderWhoseLockNeverTookItsNameIsRemoved) {
  struct Case {
    const char* what;
    bool held;
  } cases[] = {{"abandoned", false}, {"held by a start", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path own = s.Home() / kTempFolder / "4194300";
    WriteFile(own / "lock.new", "");
    WriteFile(own / "a.xml", "<left/>");
    int fd = open((own / "lock.new").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    if (c.held) {
      ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    fs::copy_file(kSample, s.Work() / "c.docx", fs::copy_options::overwrite_existing);
    RunResult r = s.Run({"c.docx"});
    close(fd);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(fs::exists(own), c.held);
    EXPECT_EQ(fs::exists(own / "a.xml"), c.held);
    fs::remove_all(own);
  }
}

// A cache cleaner empties the cache while files convert: removed once while
// a large file is read, or over and over under a batch of small ones. No
// file is lost: one whose temporary folder went is converted again in the
// folder made again, and the program ends as if nothing had happened.
TEST_F(ProgramInterruptedTest, TheCacheEmptiedDuringAConversionLosesNoFile) {
  const struct {
    const char* what;
    int files;    // small files beside the large one
    int everyMs;  // the cache removed this often; 0: once, as the large file is read
  } cases[] = {
      {"removed once while the large file is read", 0, 0},
      {"removed every 20 ms under a batch", 40, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(s.Work());
    fs::remove_all(s.Home() / "Documents");
    fs::remove_all(s.Home() / ".cache");
    LogOn();
    PlaceLarge("large.docx", "alpha");
    std::vector<std::string> arguments = {"large.docx"}, expected = {"large.docx", "large.rtf"};
    for (int i = 0; i < c.files; i++) {
      std::string name = "small" + std::to_string(100 + i);
      fs::copy_file(kSample, s.Work() / (name + ".docx"));
      arguments.push_back(name + ".docx");
      expected.push_back(name + ".docx");
      expected.push_back(name + ".rtf");
    }
    std::sort(expected.begin(), expected.end());
    const fs::path cache = s.Home() / ".cache" / "quillbarrow";
    const fs::path logs = s.Home() / "Documents" / "Quillbarrow logs";
    pid_t pid = s.Start(arguments);
    int removed = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto running = [pid] {
      siginfo_t info{};
      return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    };
    while (running() && std::chrono::steady_clock::now() < deadline) {
      if (c.everyMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.everyMs));
      } else {
        // Once the large file is being read.
        std::vector<std::string> found = FilesBelow(logs);
        if (removed || found.empty() ||
            ReadFile(logs / found[0]).find("-> Reading 'large.docx'") == std::string::npos) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          continue;
        }
      }
      std::error_code ignored;
      if (fs::remove_all(cache, ignored) > 0) removed++;
    }
    RunResult r = s.Wait(pid, std::chrono::seconds(60));
    EXPECT_FALSE(r.timedOut);
    EXPECT_GT(removed, 0);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(FilesBelow(s.Work()), expected);
    RtfReader rtf(ReadFile(s.Work() / "large.rtf"));
    EXPECT_NE(rtf.BodyText().find("alpha-" + std::to_string(kParagraphs - 1)), std::string::npos);
    EXPECT_EQ(FilesBelow(s.Home() / ".cache"), std::vector<std::string>{});
    EXPECT_EQ(Log().find("could not be converted"), std::string::npos) << Log();
  }
}

}  // namespace
