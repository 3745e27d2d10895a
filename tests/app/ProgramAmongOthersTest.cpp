// The program as a subprocess beside others of its user and among entries
// that are not plain files: programs converting at once, in folders of their
// own or in one folder, links to folders, a pipe in a batch folder, a link
// named like the output, and starts where no one sees the windows, which
// leave the desktop's default application alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "tests/app/ProgramRunner.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/RtfReader.h"

namespace {

using namespace programtest;

constexpr size_t kLogModeOffset = 14;
const fs::path kSample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";

class ProgramAmongOthersTest : public testing::Test {
 protected:
  Scratch s;
  DocxFixture fixture;
};

// Three programs of one user at once, each on a Report.docx of its own in a
// folder of its own: the intermediate documents and body files share one
// temporary folder, yet every output holds its own text and none of the
// others', and nothing is left there.
TEST_F(ProgramAmongOthersTest, ProgramsConvertingAtOnceKeepTheirOwnText) {
  const std::array<std::string, 3> words = {"alpha", "bravo", "charlie"};
  constexpr int kCount = 4000;
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
  for (const std::string& word : words) {
    for (DocxMember& member : members)
      if (member.name == "word/document.xml") member.bytes = ParagraphsDocument(word, kCount);
    fs::create_directories(s.Work() / word);
    fs::copy_file(fixture.Pack(word + ".docx", members), s.Work() / word / "Report.docx");
  }
  std::vector<pid_t> running;
  for (const std::string& word : words) running.push_back(s.Start({"Report.docx"}, s.Work() / word));
  for (size_t i = 0; i < running.size(); i++) {
    RunResult r = s.Wait(running[i]);
    EXPECT_FALSE(r.timedOut) << words[i];
    EXPECT_EQ(r.status, 0) << words[i] << ": " << r.errors;
  }
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    RtfReader rtf(ReadFile(s.Work() / word / "Report.rtf"));
    ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
    std::string text = rtf.BodyText();
    EXPECT_NE(text.find(word + "-0"), std::string::npos);
    EXPECT_NE(text.find(word + "-" + std::to_string(kCount - 1)), std::string::npos);
    for (const std::string& other : words)
      if (other != word) {
        EXPECT_EQ(text.find(other + "-"), std::string::npos) << other;
      }
    EXPECT_FALSE(fs::exists(s.Work() / word / "Report1.rtf"));
  }
  EXPECT_EQ(FilesBelow(s.Home() / ".cache"), std::vector<std::string>{});
}

// Six programs convert one folder of 20 sources at once, each every source:
// each source gives six whole outputs, numbered 1 to 5 after the first, and
// no program fails for a name another took in between.
TEST_F(ProgramAmongOthersTest, ProgramsSharingAFolderCountOn) {
  constexpr int kSources = 20, kPrograms = 6;
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
  // Names that end in a letter, so that no counted name is another source's.
  auto wordOf = [](int i) { return std::string("source") + char('a' + i); };
  for (int i = 0; i < kSources; i++) {
    std::string word = wordOf(i);
    for (DocxMember& member : members)
      if (member.name == "word/document.xml") member.bytes = ParagraphsDocument(word, 200);
    fs::copy_file(fixture.Pack(word + ".docx", members), s.Work() / (word + ".docx"));
  }
  WriteFile(s.PreferencesFile(), PreferencesBytes({{kLogModeOffset, 1}}));
  std::vector<pid_t> running;
  for (int p = 0; p < kPrograms; p++) running.push_back(s.Start({"."}));
  // A program that met the others' outputs in its walk failed on them (they
  // are no documents) and says so by its status.
  for (pid_t pid : running) {
    RunResult r = s.Wait(pid);
    EXPECT_FALSE(r.timedOut);
    EXPECT_TRUE(r.status == 0 || r.status == 2) << r.status << " " << r.errors;
  }
  std::vector<std::string> expected;
  for (int i = 0; i < kSources; i++) {
    std::string word = wordOf(i);
    expected.push_back(word + ".docx");
    for (int n = 0; n < kPrograms; n++) {
      std::string name = word + (n ? std::to_string(n) : "") + ".rtf";
      expected.push_back(name);
      RtfReader rtf(ReadFile(s.Work() / name));
      EXPECT_TRUE(rtf.Ok()) << name << ": " << rtf.ProblemText();
      EXPECT_NE(rtf.BodyText().find(word + "-199"), std::string::npos) << name;
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesBelow(s.Work()), expected);
  std::vector<std::string> logs = FilesBelow(s.Home() / "Documents" / "Quillbarrow logs");
  EXPECT_EQ(logs.size(), size_t(kPrograms));
  // No source failed. A program that walks the folder while the others write
  // may meet their outputs too, which are no sources of its own.
  for (const std::string& log : logs) {
    const std::string text = ReadFile(s.Home() / "Documents" / "Quillbarrow logs" / log);
    for (int i = 0; i < kSources; i++)
      EXPECT_EQ(text.find("'" + wordOf(i) + ".docx' could not be converted"), std::string::npos)
          << log << "\n"
          << text;
  }
}

// top/real holds r.docx, top/link links to it and top/out to a folder outside
// top: a batch of top converts r.docx once and writes nothing outside; a
// batch of top and top/real converts it once too.
TEST_F(ProgramAmongOthersTest, LinksToFoldersAreNotFollowedAndEachFolderIsWalkedOnce) {
  fs::create_directories(s.Work() / "top" / "real");
  fs::create_directories(s.Work() / "outside");
  fs::copy_file(kSample, s.Work() / "top" / "real" / "r.docx");
  fs::copy_file(kSample, s.Work() / "outside" / "o.docx");
  fs::create_symlink("real", s.Work() / "top" / "link");
  fs::create_symlink("../outside", s.Work() / "top" / "out");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"top"}, std::vector<std::string>{"top", "top/real", "top/link"}}) {
    SCOPED_TRACE(arguments.size());
    RunResult r = s.Run(arguments);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(FilesBelow(s.Work()),
              (std::vector<std::string>{"outside/o.docx", "top/real/r.docx", "top/real/r.rtf"}));
    fs::remove(s.Work() / "top" / "real" / "r.rtf");
  }
  // A link named on the command line is the user's choice: it is taken.
  RunResult r = s.Run({"top/out"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "outside" / "o.rtf"));
}

// A named pipe called a.docx beside b.docx: the pipe is never opened to be
// read (no writer would ever come), it is reported as a file that cannot be
// read, and b.docx is converted.
TEST_F(ProgramAmongOthersTest, APipeInABatchFolderIsReportedAndTheBatchGoesOn) {
  fs::create_directories(s.Work() / "batch");
  ASSERT_EQ(mkfifo((s.Work() / "batch" / "a.docx").c_str(), 0600), 0);
  fs::copy_file(kSample, s.Work() / "batch" / "b.docx");
  WriteFile(s.PreferencesFile(), PreferencesBytes({{kLogModeOffset, 1}}));
  RunResult r = s.Run({"batch/"}, fs::path(), std::chrono::seconds(20));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 2) << r.errors;
  RtfReader rtf(ReadFile(s.Work() / "batch" / "b.rtf"));
  EXPECT_NE(rtf.BodyText().find("A sample for Quillbarrow"), std::string::npos);
  EXPECT_FALSE(fs::exists(s.Work() / "batch" / "a.rtf"));
  std::vector<std::string> logs = FilesBelow(s.Home() / "Documents" / "Quillbarrow logs");
  ASSERT_EQ(logs.size(), 1u);
  std::string log = ReadFile(s.Home() / "Documents" / "Quillbarrow logs" / logs[0]);
  EXPECT_NE(log.find("# The file 'a.docx' could not be converted (32003 "), std::string::npos) << log;
}

// Report.rtf is a link to a missing file: the name counts as taken, the
// output is Report1.rtf, and nothing is written where the link points.
TEST_F(ProgramAmongOthersTest, ADanglingLinkNamedLikeTheOutputIsPassedOver) {
  fs::copy_file(kSample, s.Work() / "Report.docx");
  fs::create_symlink(s.Work() / "nowhere.rtf", s.Work() / "Report.rtf");
  RunResult r = s.Run({"Report.docx"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  RtfReader rtf(ReadFile(s.Work() / "Report1.rtf"));
  EXPECT_NE(rtf.BodyText().find("A sample for Quillbarrow"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(s.Work() / "Report.rtf"));
  EXPECT_FALSE(fs::exists(s.Work() / "nowhere.rtf"));
}

// Where the windows are not drawn on a display that opened, nobody could
// answer the question of the default application: it is not asked, and the
// user's choice in mimeapps.list stays as it was, byte for byte.
TEST_F(ProgramAmongOthersTest, AStartNoOneSeesLeavesTheDefaultApplicationAlone) {
  const std::string chosen =
      "[Default Applications]\n"
      "application/vnd.openxmlformats-officedocument.wordprocessingml.document=other-writer.desktop\n";
  const fs::path mimeapps = s.Home() / ".config" / "mimeapps.list";
  const std::vector<std::string> cases[] = {
      {"DISPLAY=:" + std::to_string(60000 + getpid() % 5000)},
      {"WAYLAND_DISPLAY=wayland-quillbarrow-test"},
  };
  for (const std::vector<std::string>& environment : cases) {
    SCOPED_TRACE(environment[0]);
    WriteFile(mimeapps, chosen);
    fs::remove_all(s.Work());
    fs::create_directories(s.Work());
    fs::copy_file(kSample, s.Work() / "a.docx");
    s.environment = environment;
    RunResult r = s.Run({"a.docx"}, fs::path(), std::chrono::seconds(60));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors.find("default application"), std::string::npos) << r.errors;
    EXPECT_TRUE(fs::is_regular_file(s.Work() / "a.rtf"));
    EXPECT_EQ(ReadFile(mimeapps), chosen);
  }
}

}  // namespace
