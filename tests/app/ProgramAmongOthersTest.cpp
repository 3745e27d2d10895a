// The program as a subprocess beside others of its user and among entries
// that are not plain files: programs converting at once, a pipe in a batch
// folder, a link named like the output, and starts where no one sees the
// windows, which leave the desktop's default application alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>

#include "tests/app/ProgramRunner.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/RtfReader.h"

namespace {

using namespace programtest;

constexpr size_t kLogModeOffset = 14;
const fs::path kSample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";

// A package whose body is `count` paragraphs "WORD-N".
std::string Paragraphs(const std::string& word, int count) {
  std::string body;
  for (int i = 0; i < count; i++)
    body += "<w:p><w:r><w:t>" + word + "-" + std::to_string(i) + "</w:t></w:r></w:p>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "</w:body></w:document>";
}

// The regular files below a folder, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
  return files;
}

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
      if (member.name == "word/document.xml") member.bytes = Paragraphs(word, kCount);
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
  EXPECT_EQ(r.status, 0) << r.errors;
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
