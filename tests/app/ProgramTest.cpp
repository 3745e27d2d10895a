// The program on its command line, run as a subprocess in a scratch home
// without a display: what it converts, where the outputs and the log go, what
// it opens, the preferences it writes at quit and its exit status.
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <set>

#include "foundation/OUnzip.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/RtfGolden.h"
#include "tests/support/RtfReader.h"

namespace {

using namespace programtest;

constexpr size_t kTargetOffset = 2;
constexpr size_t kOpenModeOffset = 12;
constexpr size_t kLogModeOffset = 14;

const fs::path kSample = fs::path(QB_SOURCE_DIR) / "samples" / "Sample.docx";

// The body text of an RTF output.
std::string RtfText(const fs::path& path) {
  RtfReader reader(ReadFile(path));
  EXPECT_TRUE(reader.Ok()) << path << "\n" << reader.ProblemText();
  return reader.BodyText();
}

// A UTF-16LE output with its byte-order mark, as UTF-8 (ASCII here).
std::string Utf16Text(const std::string& bytes) {
  std::string text;
  if (bytes.size() < 2 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xFE)
    return "(no byte-order mark)";
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    uint16_t unit = uint8_t(bytes[i]) | (uint16_t(uint8_t(bytes[i + 1])) << 8);
    text += unit < 0x80 ? char(unit) : '?';
  }
  return text;
}

std::string LaunchOf(const fs::path& path) { return "\"xdg-open\" \"" + path.string() + "\""; }

// Sets the immutable flag of a folder for the life of the object, where the
// file system keeps one.
struct ImmutableFolder {
  explicit ImmutableFolder(const fs::path& folder) : path(folder) { set = Change(true); }
  ~ImmutableFolder() {
    if (set) Change(false);
  }
  bool Change(bool on) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }
  fs::path path;
  bool set = false;
};

class ProgramTest : public testing::Test {
 protected:
  void Place(const fs::path& relative) {
    fs::create_directories((s.Work() / relative).parent_path());
    fs::copy_file(kSample, s.Work() / relative);
  }
  void Seed(const std::vector<std::pair<size_t, int16_t>>& values) {
    WriteFile(s.PreferencesFile(), PreferencesBytes(values));
  }
  Scratch s;
};

TEST_F(ProgramTest, RelativeArgumentsConvertBesideThemselvesAndAreOpened) {
  Place("a.docx");
  Place("sub/b.docx");
  RunResult first = s.Run({"a.docx", "sub/b.docx"});
  ASSERT_EQ(first.status, 0) << first.errors;
  EXPECT_EQ(first.errors, "");
  EXPECT_NE(RtfText(s.Work() / "a.rtf").find("A sample for Quillbarrow"), std::string::npos);
  EXPECT_NE(RtfText(s.Work() / "sub/b.rtf").find("Kettles boil water."), std::string::npos);
  // Opened by their kind, through the launch log: nothing is started.
  std::vector<std::string> launches = s.Launches();
  std::sort(launches.begin(), launches.end());
  EXPECT_EQ(launches,
            (std::vector<std::string>{LaunchOf(s.Work() / "a.rtf"), LaunchOf(s.Work() / "sub/b.rtf")}));
  // The defaults are written at quit.
  EXPECT_EQ(ReadFile(s.PreferencesFile()), PreferencesBytes({{kOpenModeOffset, 1}}));

  RunResult second = s.Run({"a.docx", "sub/b.docx"});
  ASSERT_EQ(second.status, 0) << second.errors;
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "a1.rtf"));
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "sub/b1.rtf"));
  // The two runs may straddle a minute: the times of writing are set aside.
  EXPECT_EQ(WithFixedTimes(ReadFile(s.Work() / "a1.rtf")), WithFixedTimes(ReadFile(s.Work() / "a.rtf")));
  EXPECT_EQ(s.Launches().size(), 4u);
}

TEST_F(ProgramTest, APathFromAnotherFolderWithDotsIsConvertedWhole) {
  Place("in/deep/a.docx");
  fs::create_directories(s.Work() / "elsewhere");
  RunResult r = s.Run({"../in/./deep//a.docx"}, s.Work() / "elsewhere");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "in/deep/a.rtf"));
  EXPECT_EQ(s.Launches(), std::vector<std::string>{LaunchOf(s.Work() / "in/deep/a.rtf")});
}

TEST_F(ProgramTest, AFolderArgumentConvertsWhatItHolds) {
  Place("folder/a.docx");
  Place("folder/inner/b.docx");
  RunResult r = s.Run({"folder/"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "folder/a.rtf"));
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "folder/inner/b.rtf"));
}

TEST_F(ProgramTest, TextAndUnicodeTargetsFromTheStoredPreferences) {
  struct Case {
    int16_t target;
    bool utf16;
  } cases[] = {{1, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    fs::remove_all(s.Work());
    Place("a.docx");
    std::string seeded = PreferencesBytes({{kTargetOffset, c.target}});
    WriteFile(s.PreferencesFile(), seeded);
    RunResult r = s.Run({"a.docx"});
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string bytes = ReadFile(s.Work() / "a.txt");
    std::string text = c.utf16 ? Utf16Text(bytes) : bytes;
    EXPECT_NE(text.find("A sample for Quillbarrow\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Barrows carry quills."), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(s.Work() / "a.rtf"));
    // openMode 0: nothing opened; the file is written back as it was read.
    EXPECT_TRUE(s.Launches().empty());
    EXPECT_EQ(ReadFile(s.PreferencesFile()), seeded);
  }
}

TEST_F(ProgramTest, InstallAndRemoveAsWholeArgumentsConvertNothingAndWriteOnlyTheAssociation) {
  Place("a.docx");
  const fs::path entry = s.Home() / ".local/share/applications/quillbarrow.desktop";
  struct Case {
    std::vector<std::string> arguments;
    bool associated;  // our desktop entry is there afterwards
  };
  const Case cases[] = {{{"/install", "a.docx"}, true},
                        {{"a.docx", "/remove"}, false},
                        {{"/remove", "/install", "a.docx"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    RunResult r = s.Run(c.arguments);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_FALSE(fs::exists(s.Work() / "a.rtf"));
    EXPECT_FALSE(fs::exists(s.PreferencesFile()));
    EXPECT_FALSE(fs::exists(s.LaunchLog()));
    EXPECT_EQ(fs::exists(entry), c.associated);
  }
}

TEST_F(ProgramTest, APathHoldingTheModeWordsIsConverted) {
  Place("remove/a.docx");
  Place("x/install/b.docx");
  RunResult r = s.Run({"remove/a.docx", s.Work().string() + "/x/install/b.docx"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "remove/a.rtf"));
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "x/install/b.rtf"));
}

TEST_F(ProgramTest, ABareStartWithoutARequestEndsAfterItsWaitWritingNothing) {
  RunResult r = s.Run({});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_FALSE(fs::exists(s.PreferencesFile()));
}

// A DISPLAY that names no server that answers is no display: the bare start
// ends after its wait instead of serving a window no one sees.
TEST_F(ProgramTest, ABareStartWithADisplayThatDoesNotOpenEndsAfterItsWait) {
  s.environment.push_back("DISPLAY=:" + std::to_string(60000 + getpid() % 5000));
  RunResult r = s.Run({}, fs::path(), std::chrono::seconds(30));
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(s.Launches().empty());
}

// The display back end is a module beside the program that alone needs FLTK
// and X11: a run without a display maps none of them; with a DISPLAY (here
// one that does not open) the module is loaded from the program's folder,
// through the descriptor by which its file was looked at.
// The dynamic loader's own account of the run (LD_DEBUG) says what it mapped.
TEST_F(ProgramTest, TheDisplayModuleAndItsLibrariesAreMappedOnlyWhenADisplayCouldOpen) {
  struct Case {
    const char* name;
    std::string display;  // empty: none
    bool loaded;
  };
  const Case cases[] = {
      {"without DISPLAY", "", false},
      {"with a DISPLAY that does not open", ":" + std::to_string(60000 + getpid() % 5000), true},
  };
  const std::string module = (ProgramPath().parent_path() / "quillbarrow-display.so").string();
  Place("a.docx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path account = s.root / "loader";
    fs::remove_all(account);
    fs::create_directories(account);
    s.environment = {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (account / "run").string()};
    if (!c.display.empty()) s.environment.push_back("DISPLAY=" + c.display);
    RunResult r = s.Run({"a.docx"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(RtfText(s.Work() / "a.rtf").find("A sample for Quillbarrow"), std::string::npos);
    fs::remove(s.Work() / "a.rtf");
    std::string lines;
    for (const auto& entry : fs::directory_iterator(account)) lines += ReadFile(entry.path());
    ASSERT_NE(lines.find("file=libxml2.so.2 [0];"), std::string::npos) << "no account of the run";
    // The module is loaded through the descriptor its file was looked at by.
    EXPECT_EQ(
        std::regex_search(lines, std::regex("file=/proc/self/fd/[0-9]+ \\[0\\];  dynamically loaded by")),
        c.loaded);
    EXPECT_EQ(lines.find("file=libfltk.so") != std::string::npos, c.loaded);
    EXPECT_EQ(lines.find("file=libX11.so") != std::string::npos, c.loaded);
    // Never by its path, which another file may have taken since.
    EXPECT_EQ(lines.find("file=" + module), std::string::npos);
  }
}

TEST_F(ProgramTest, MissingFilesAloneEndTheBatchAndTheProgram) {
  RunResult r = s.Run({"missing.docx", "gone/also-missing.docx"});
  EXPECT_EQ(r.status, 2) << r.errors;
  EXPECT_FALSE(r.timedOut);
  // Two files make a quiet batch: their failures are only logged.
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(fs::is_regular_file(s.PreferencesFile()));
  EXPECT_TRUE(s.Launches().empty());
}

// The minimal package with its members changed: each named one replaced
// (or added), an empty text removing it.
std::string MinimalPackage(DocxFixture* fixture, const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
  for (const auto& [member, bytes] : changes) {
    auto found =
        std::find_if(members.begin(), members.end(), [&](const DocxMember& m) { return m.name == member; });
    if (found == members.end())
      members.push_back({member, bytes});
    else if (bytes.empty())
      members.erase(found);
    else
      found->bytes = bytes;
  }
  return ReadFile(fixture->Pack(name, members));
}

// The zip's central directory entry of the member: its offset in the package.
size_t CentralEntry(const std::string& package, const std::string& member) {
  for (size_t at = package.find("PK\x01\x02"); at != std::string::npos;
       at = package.find("PK\x01\x02", at + 4))
    if (package.compare(at + 46, member.size(), member) == 0) return at;
  return std::string::npos;
}

// A single file that cannot be converted says why on standard error, what is
// true of it: one that is not there cannot be found; a .docx that a password
// protects (a compound file that holds an encrypted package) is encrypted; a
// Word 97-2003 document named .docx is of the old format; a zip cut short,
// one whose directory lies, a package of no document, one past a limit and
// one whose main part is of a pre-release format each get a reason of its
// own, with the code of a file that no importer reads.
TEST_F(ProgramTest, ASingleFileThatCannotBeConvertedSaysWhy) {
  DocxFixture fixture;
  const std::string minimal = MinimalPackage(&fixture, "minimal.docx", {});
  WriteFile(s.Work() / "locked.docx", DocxFixture::CompoundFile({"EncryptionInfo", "EncryptedPackage",
                                                                 "\x06"
                                                                 "DataSpaces/"}));
  WriteFile(s.Work() / "renamed.docx", DocxFixture::CompoundFile({"WordDocument", "1Table"}));
  WriteFile(s.Work() / "cut.docx", minimal.substr(0, minimal.size() / 2));
  std::string lying = minimal;
  const size_t entry = CentralEntry(lying, "word/document.xml");
  ASSERT_NE(entry, std::string::npos);
  lying[entry + 16] ^= 0x5A;  // its CRC-32
  WriteFile(s.Work() / "lying.docx", lying);
  std::string huge = minimal;
  const size_t large = CentralEntry(huge, "word/document.xml");
  huge.replace(large + 24, 4, "\x00\x00\x00\x50", 4);  // an uncompressed size of 1.25 GiB
  WriteFile(s.Work() / "huge.docx", huge);
  WriteFile(
      s.Work() / "theme.docx",
      MinimalPackage(&fixture, "theme.docx",
                     {{"word/document.xml", ""},
                      {"word/theme/theme1.xml",
                       "<?xml version=\"1.0\"?><a:theme "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"/>"}}));
  WriteFile(
      s.Work() / "early.docx",
      MinimalPackage(&fixture, "early.docx",
                     {{"word/document.xml",
                       "<?xml version=\"1.0\"?><w:document "
                       "xmlns:w=\"http://schemas.microsoft.com/office/word/2005/10/wordml\"><w:body><w:p/>"
                       "</w:body></w:document>"}}));
  const std::string because = "' because ";
  const struct {
    const char* argument;
    const char* reason;
  } cases[] = {
      {"missing.docx", "it cannot be found"},
      {"gone/missing.docx", "it cannot be found"},
      {"locked.docx", "it is encrypted or protected by a password"},
      {"renamed.docx", "we only deal with docx file and this is a file of the old format of Word"},
      {"cut.docx", "it is damaged or incomplete"},
      {"lying.docx", "it is damaged or incomplete"},
      {"huge.docx", "it is larger than Quillbarrow converts (more than 1 GiB unpacked)"},
      {"theme.docx", "it is a package that holds no document"},
      {"early.docx",
       "this docx file was created with a beta version of Word 2007 and represents an early draft of the "
       "docx "
       "format. Quillbarrow opens only files conforming to the officially released docx format"},
  };
  const std::vector<std::string> sources = FilesBelow(s.Work());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    RunResult r = s.Run({c.argument});
    EXPECT_EQ(r.status, 2) << r.errors;
    EXPECT_FALSE(r.timedOut);
    const std::string message = std::string("Could not convert the file '") +
                                fs::path(c.argument).filename().string() + because + c.reason + ".";
    EXPECT_EQ(r.errors.substr(0, r.errors.find("\nerror ")).substr(r.errors.find("Could not")), message)
        << r.errors;
    EXPECT_EQ(FilesBelow(s.Work()), sources);
  }
}

// Whatever the limit of open files, a lone file is converted, or the program
// says that too many files are open and exits with a status that says it
// failed; a batch of two converts both or says so in its status. A failure
// is never a success without the output (with 8, a lone file was once said
// to be "empty" and exited 0).
TEST_F(ProgramTest, UsedUpDescriptorsAreNeverReportedAsASuccess) {
  Place("a.docx");
  Place("b.docx");
  int converted = 0;
  for (int limit = 5; limit <= 16; limit++) {
    for (const bool batch : {false, true}) {
      SCOPED_TRACE(testing::Message() << "ulimit -n " << limit << (batch ? ", a batch" : ", a lone file"));
      fs::remove(s.Work() / "a.rtf");
      fs::remove(s.Work() / "b.rtf");
      const std::string script =
          "ulimit -n " + std::to_string(limit) + " && exec \"$0\" a.docx" + (batch ? " b.docx" : "");
      RunResult r =
          s.Run({"-c", script, ProgramPath().string()}, fs::path(), std::chrono::seconds(120), "/bin/sh");
      EXPECT_FALSE(r.timedOut);
      const bool all = fs::exists(s.Work() / "a.rtf") && (!batch || fs::exists(s.Work() / "b.rtf"));
      if (r.status == 0) {
        EXPECT_TRUE(all) << r.errors;
        EXPECT_EQ(r.errors, "");
        if (all) {
          EXPECT_NE(RtfText(s.Work() / "a.rtf").find("A sample for Quillbarrow"), std::string::npos);
        }
        converted++;
      } else {
        EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
#ifndef __SANITIZE_ADDRESS__
        // The sanitizers' own checks fail without descriptors, and end the
        // program their way.
        if (!batch) {
          EXPECT_NE(r.errors.find("too many files are open"), std::string::npos) << r.errors;
        }
#endif
      }
    }
  }
  EXPECT_GT(converted, 0);
}

TEST_F(ProgramTest, ArgumentsThatCannotBeTakenAreLeftOutAndTheProgramStillQuits) {
  Place("a.docx");
  // A name that is no UTF-8 is not converted even where such a file exists; a
  // path longer than a record holds is not cut into another one. Both are
  // files that could not be converted.
  std::string notUtf8 = "caf\xe9.docx";
  Place(notUtf8);
  std::string tooLong = std::string(300, 'n') + "/" + std::string(300, 'm') + ".docx";
  RunResult r = s.Run({notUtf8, tooLong});
  EXPECT_EQ(r.status, 2) << r.errors;
  EXPECT_TRUE(fs::is_regular_file(s.PreferencesFile()));
  EXPECT_EQ(std::distance(fs::directory_iterator(s.Work()), fs::directory_iterator()), 2);

  RunResult mixed = s.Run({notUtf8, "a.docx"});
  ASSERT_EQ(mixed.status, 2) << mixed.errors;
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "a.rtf"));
}

TEST_F(ProgramTest, TheBatchLogEndsItsLinesWithCrLf) {
  Place("a.docx");
  Seed({{kLogModeOffset, 1}});
  RunResult r = s.Run({"a.docx", "missing.docx"});
  ASSERT_EQ(r.status, 2) << r.errors;
  fs::path folder = s.Home() / "Documents" / "Quillbarrow logs";
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(folder)) logs.push_back(entry.path());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(std::regex_match(logs[0].filename().string(), std::regex("[0-9]{8}-[0-9]{6}\\.log")));
  std::string log = ReadFile(logs[0]);
  EXPECT_NE(log.find(" - conversion Started...\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("-> Reading 'a.docx' (Word2007)\n\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("<- Writing 'a.rtf' (RTF)\n\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("# The file 'missing.docx' could not be converted (32003 "), std::string::npos) << log;
  // Every line break is LF or CR LF; a CR stands only before an LF.
  for (size_t i = log.find('\r'); i != std::string::npos; i = log.find('\r', i + 1))
    EXPECT_EQ(log[i + 1], '\n') << i;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

// A private source gives a private output, and the log, which names every
// file of the batch, is its user's alone, whatever the umask lets others read.
TEST_F(ProgramTest, APrivateSourceGivesAPrivateOutputAndTheLogIsTheUsersAlone) {
  Place("a.docx");
  fs::permissions(s.Work() / "a.docx", fs::perms::owner_read | fs::perms::owner_write);
  Seed({{kLogModeOffset, 1}});
  const mode_t saved = umask(022);
  RunResult r = s.Run({"a.docx"});
  umask(saved);
  ASSERT_EQ(r.status, 0) << r.errors;
  std::vector<std::string> logs = FilesBelow(s.Home() / "Documents" / "Quillbarrow logs");
  ASSERT_EQ(logs.size(), 1u);
  for (const fs::path& written :
       {s.Work() / "a.rtf", s.Home() / "Documents" / "Quillbarrow logs" / logs[0]}) {
    struct stat info;
    ASSERT_EQ(stat(written.c_str(), &info), 0) << written;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << written;
  }
}

// A log that cannot be made (its folder's name is a file's) is said once on
// standard error, and the batch converts without it.
TEST_F(ProgramTest, ALogThatCannotBeMadeIsSaidOnceAndTheBatchGoesOn) {
  Place("a.docx");
  Place("b.docx");
  Seed({{kLogModeOffset, 1}});
  WriteFile(s.Home() / "Documents" / "Quillbarrow logs", "a file");
  RunResult r = s.Run({"a.docx", "b.docx"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "a.rtf"));
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "b.rtf"));
  const std::string said =
      "the batch log cannot be made in " + (s.Home() / "Documents" / "Quillbarrow logs/").string();
  EXPECT_NE(r.errors.find(said), std::string::npos) << r.errors;
  EXPECT_EQ(r.errors.find("batch log"), r.errors.rfind("batch log")) << r.errors;
  EXPECT_EQ(ReadFile(s.Home() / "Documents" / "Quillbarrow logs"), "a file");
}

// Batches in a row, several within one second: each keeps a log of its own.
TEST_F(ProgramTest, EveryBatchKeepsItsOwnLog) {
  Seed({{kLogModeOffset, 1}});
  constexpr int kBatches = 5;
  for (int i = 0; i < kBatches; i++) {
    Place("f" + std::to_string(i) + ".docx");
    RunResult r = s.Run({"f" + std::to_string(i) + ".docx"});
    ASSERT_EQ(r.status, 0) << r.errors;
  }
  fs::path folder = s.Home() / "Documents" / "Quillbarrow logs";
  std::vector<std::string> logs = FilesBelow(folder);
  ASSERT_EQ(logs.size(), size_t(kBatches));
  std::set<std::string> read;
  for (const std::string& name : logs) {
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9]{8}-[0-9]{6}(-[1-9][0-9]*)?\\.log"))) << name;
    std::smatch source;
    std::string log = ReadFile(folder / name);
    ASSERT_TRUE(std::regex_search(log, source, std::regex("-> Reading '(f[0-9]\\.docx)'"))) << log;
    read.insert(source[1]);
  }
  EXPECT_EQ(read.size(), size_t(kBatches));
}

// A file whose name is not UTF-8 is reported as one that could not be
// converted: alone on standard error and in the log, in a folder in the log.
TEST_F(ProgramTest, ANameThatIsNotUtf8IsReported) {
  Seed({{kLogModeOffset, 1}});
  const std::string notUtf8 = "caf\xe9.docx", shown = "caf\xef\xbf\xbd.docx";
  Place(notUtf8);
  RunResult alone = s.Run({notUtf8});
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.errors.find("Could not convert the file '" + shown + "'."), std::string::npos)
      << alone.errors;

  Place("folder/" + notUtf8);
  Place("folder/a.docx");
  RunResult folder = s.Run({"folder"});
  EXPECT_EQ(folder.status, 2) << folder.errors;
  EXPECT_EQ(folder.errors, "");
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "folder" / "a.rtf"));
  EXPECT_EQ(std::distance(fs::directory_iterator(s.Work()), fs::directory_iterator()), 2);

  fs::path logs = s.Home() / "Documents" / "Quillbarrow logs";
  std::vector<std::string> names = FilesBelow(logs);
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    std::string log = ReadFile(logs / name);
    EXPECT_NE(log.find("# The file '" + shown + "' could not be converted (123 "), std::string::npos) << log;
  }
}

// An argument whose folders are not UTF-8 names nothing the program can
// find: it is reported by its last name as a file that could not be
// converted, alone on standard error, and the status is 2.
TEST_F(ProgramTest, AnArgumentWhoseFolderIsNotUtf8IsReported) {
  Seed({{kLogModeOffset, 1}});
  const std::string folder = "caf\xe9";
  Place(folder + "/a.docx");
  const struct {
    std::vector<std::string> arguments;
    const char* errors;  // null: a quiet batch
  } cases[] = {
      {{folder + "/a.docx"}, "Could not convert the file 'a.docx'."},
      {{folder + "/a.docx", folder + "/inner/"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    RunResult r = s.Run(c.arguments);
    EXPECT_EQ(r.status, 2) << r.errors;
    if (c.errors)
      EXPECT_NE(r.errors.find(c.errors), std::string::npos) << r.errors;
    else
      EXPECT_EQ(r.errors, "");
    EXPECT_FALSE(fs::exists(s.Work() / folder / "a.rtf"));
  }
  fs::path logs = s.Home() / "Documents" / "Quillbarrow logs";
  std::vector<std::string> names = FilesBelow(logs);
  ASSERT_EQ(names.size(), 2u);
  std::string both = ReadFile(logs / names[0]) + ReadFile(logs / names[1]);
  EXPECT_NE(both.find("# The file 'inner' could not be converted (123 "), std::string::npos) << both;
}

// On a home without a Documents folder (a server's), a file from a folder
// that cannot be written goes to the fallback folder, and the log is written,
// each folder made with Documents itself.
TEST_F(ProgramTest, AHomeWithoutDocumentsGetsTheFallbackAndTheLogFolders) {
  fs::remove_all(s.Home() / "Documents");
  Seed({{kLogModeOffset, 1}});
  Place("locked/a.docx");
  // Even root may not add a file to an immutable folder.
  ImmutableFolder locked(s.Work() / "locked");
  if (!locked.set) GTEST_SKIP() << "this file system keeps no immutable flag";
  RunResult r = s.Run({"locked/a.docx"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(FilesBelow(s.Work()), std::vector<std::string>{"locked/a.docx"});
  EXPECT_NE(RtfText(s.Home() / "Documents" / "Quillbarrow converted files" / "a.rtf")
                .find("A sample for Quillbarrow"),
            std::string::npos);
  std::vector<std::string> logs = FilesBelow(s.Home() / "Documents" / "Quillbarrow logs");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(ReadFile(s.Home() / "Documents" / "Quillbarrow logs" / logs[0]).find("<- Writing 'a.rtf' (RTF)"),
            std::string::npos);
}

TEST_F(ProgramTest, WithoutTheLanguageTablesStartUpFailsWithItsMessageAndStatusOne) {
  fs::path lonely = s.root / "bin" / "quillbarrow";
  fs::create_directories(lonely.parent_path());
  fs::copy_file(ProgramPath(), lonely);
  Place("a.docx");
  RunResult r = s.Run({"a.docx"}, fs::path(), std::chrono::seconds(60), lonely);
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_TRUE(std::regex_search(
      r.errors,
      std::regex(
          "Could not start the application because of error -?[0-9]+ that occured at [^:]+:[0-9]+\\.")))
      << r.errors;
  EXPECT_FALSE(fs::exists(s.Work() / "a.rtf"));
  EXPECT_FALSE(fs::exists(s.PreferencesFile()));
}

// A part the importer can do without is passed over without a message, and
// the batch log says so; the document converts from what is left.
TEST_F(ProgramTest, AnOptionalPartThatDoesNotParseIsPassedOverQuietlyAndLogged) {
  struct Case {
    const char* part;
    const char* bytes;
    const char* logged;  // the parser's message in the log line
  };
  const Case cases[] = {
      {"word/fontTable.xml",
       "<?xml version=\"1.0\"?><w:fonts "
       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:font "
       "w:name=\"Arial\"></w:fonts>",
       "Opening and ending tag mismatch: font line 1 and fonts"},
      {"_rels/.rels", "<Relationships><Relationship", "Couldn't find end of Start Tag Relationship line 1"},
      {"word/_rels/document.xml.rels", "<Relationships>",
       "Premature end of data in tag Relationships line 1"},
      {"word/settings.xml", "<w:settings", "Couldn't find end of Start Tag settings line 1"},
  };
  Seed({{kLogModeOffset, 1}});
  fs::path logs = s.Home() / "Documents" / "Quillbarrow logs";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    fs::remove_all(logs);
    fs::create_directories(logs);
    DocxFixture fixture;
    std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
    bool replaced = false;
    for (DocxMember& member : members) {
      if (member.name != c.part) continue;
      member.bytes = c.bytes;
      replaced = true;
    }
    if (!replaced) members.push_back({c.part, c.bytes});
    fs::remove(s.Work() / "bad.rtf");
    fs::remove(s.Work() / "bad.docx");
    fs::copy_file(fixture.Pack("bad.docx", members), s.Work() / "bad.docx");
    RunResult r = s.Run({"bad.docx"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    ASSERT_TRUE(fs::exists(s.Work() / "bad.rtf"));
    EXPECT_NE(RtfText(s.Work() / "bad.rtf").find("Hello, world"), std::string::npos);
    std::string log;
    for (const auto& entry : fs::directory_iterator(logs)) log += ReadFile(entry.path());
    EXPECT_NE(
        log.find(std::string("# The part '") + c.part + "' could not be read (-9999 " + c.logged + ")\n\r\n"),
        std::string::npos)
        << log;
  }
}

// A footnote, endnote or comment that no reference names is written nowhere,
// and the batch log names it; those that references name are not logged.
TEST_F(ProgramTest, NotesThatNoReferenceNamesAreLogged) {
  struct Case {
    const char* fixture;
    int16_t target;                   // 0 RTF, 1 Text, 2 Unicode
    std::vector<std::string> logged;  // the kind and id of each note logged, in order
  };
  const Case cases[] = {
      {"footnote-orphan", 0, {"footnote '1' of the part 'word/footnotes.xml'"}},
      {"footnotes-by-id", 0, {}},
      {"footnote-missing", 0, {}},
      {"footnote-ids-untrusted", 0, {"footnote '5' of the part 'word/footnotes.xml'"}},
      {"comment-in-header", 0, {}},
      // The text targets read no header: a comment that only a header names
      // is not taken for one that nothing names.
      {"comment-in-header", 1, {}},
      {"comment-in-header", 2, {}},
      {"footnote-orphan", 1, {"footnote '1' of the part 'word/footnotes.xml'"}},
  };
  fs::path logs = s.Home() / "Documents" / "Quillbarrow logs";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " to target " + std::to_string(c.target));
    Seed({{kLogModeOffset, 1}, {kTargetOffset, c.target}});
    fs::remove_all(logs);
    fs::create_directories(logs);
    DocxFixture fixture;
    const char* output = c.target == 0 ? "notes.rtf" : "notes.txt";
    fs::remove(s.Work() / output);
    fs::remove(s.Work() / "notes.docx");
    fs::copy_file(fixture.PackFolder(DocxFixture::FixtureFolder(c.fixture), "notes.docx"),
                  s.Work() / "notes.docx");
    RunResult r = s.Run({"notes.docx"});
    EXPECT_EQ(r.status, 0) << r.errors;
    ASSERT_TRUE(fs::exists(s.Work() / output));
    std::string log;
    for (const auto& entry : fs::directory_iterator(logs)) log += ReadFile(entry.path());
    std::vector<std::string> logged;
    static const std::string kStart = "# The ";
    static const std::string kEnd = " is named by no reference\n\r\n";
    for (size_t at = log.find(kStart); at != std::string::npos; at = log.find(kStart, at + 1)) {
      const size_t end = log.find(kEnd, at);
      if (end != std::string::npos && log.find('\n', at) > end)
        logged.push_back(log.substr(at + kStart.size(), end - at - kStart.size()));
    }
    EXPECT_EQ(logged, c.logged) << log;
  }
}

// The part the importer needs gives the message of a damaged file, once.
TEST_F(ProgramTest, AMainPartThatDoesNotParseIsRefusedAsADamagedFile) {
  DocxFixture fixture;
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
  for (DocxMember& member : members) {
    if (member.name == "word/document.xml") member.bytes = "<w:document><w:body>";
  }
  fs::copy_file(fixture.Pack("bad.docx", members), s.Work() / "bad.docx");
  WriteFile(s.Work() / "damaged.docx", "PK but nothing else of a zip archive\n");
  RunResult bad = s.Run({"bad.docx"});
  RunResult damaged = s.Run({"damaged.docx"});
  ASSERT_EQ(bad.status, 2) << bad.errors;
  EXPECT_FALSE(fs::exists(s.Work() / "bad.rtf"));
  // The same message; the line of the failure that raised it differs.
  auto message = [](const std::string& errors) { return errors.substr(0, errors.find("\nerror ")); };
  ASSERT_NE(damaged.errors, "");
  EXPECT_EQ(std::regex_replace(message(bad.errors), std::regex("bad\\.docx"), "damaged.docx"),
            message(damaged.errors));
}

// A main part that declares entities gives the message of a damaged file,
// whether it is parsed whole or, past 1 MiB, in pieces, however far its
// entities would expand.
TEST_F(ProgramTest, AMainPartThatDeclaresEntitiesIsRefusedAsADamagedFile) {
  std::string laughs = "<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'i'; c++) {
    laughs += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; i++) laughs += std::string("&") + char(c - 1) + ";";
    laughs += "\">";
  }
  std::string padding;
  while (padding.size() <= (1u << 20)) padding += "<w:p><w:r><w:t>padding</w:t></w:r></w:p>";
  auto part = [](const std::string& types, const std::string& body) {
    return "<?xml version=\"1.0\"?><!DOCTYPE w:document [" + types +
           "]><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>";
  };
  const struct {
    const char* name;
    std::string part;
  } cases[] = {
      {"text.docx", part("<!ENTITY a \"aa\"><!ENTITY b \"&a;&a;\">", "<w:p><w:r><w:t>&b;</w:t></w:r></w:p>")},
      {"style.docx", part(laughs, "<w:p><w:pPr><w:pStyle w:val=\"&i;\"/></w:pPr></w:p>" + padding)},
  };
  WriteFile(s.Work() / "damaged.docx", "PK but nothing else of a zip archive\n");
  RunResult damaged = s.Run({"damaged.docx"});
  ASSERT_NE(damaged.errors, "");
  auto message = [](const std::string& errors) { return errors.substr(0, errors.find("\nerror ")); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocxFixture fixture;
    std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
    for (DocxMember& member : members) {
      if (member.name == "word/document.xml") member.bytes = c.part;
    }
    fs::copy_file(fixture.Pack(c.name, members), s.Work() / c.name);
    RunResult r = s.Run({c.name});
    ASSERT_EQ(r.status, 2) << r.errors;
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(fs::exists(s.Work() / fs::path(c.name).replace_extension(".rtf")));
    EXPECT_EQ(std::regex_replace(message(r.errors), std::regex(c.name), "damaged.docx"),
              message(damaged.errors));
  }
}

TEST_F(ProgramTest, APackageThatInflatesPastTheLimitIsRefusedNamingTheLimit) {
  // Empty paragraphs that deflate to a small file and inflate past the limit.
  std::string body;
  body.reserve(kMaxPackageSize + 4096);
  body +=
      "<?xml version=\"1.0\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  while (body.size() <= kMaxPackageSize) body += "<w:p/>";
  body += "</w:body></w:document>";
  DocxFixture fixture;
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
  for (DocxMember& member : members) {
    if (member.name == "word/document.xml") member.bytes = std::move(body);
  }
  fs::copy_file(fixture.Pack("large.docx", members), s.Work() / "large.docx");

  RunResult large = s.Run({"large.docx"});
  ASSERT_EQ(large.status, 2) << large.errors;
  EXPECT_FALSE(large.timedOut);
  EXPECT_FALSE(fs::exists(s.Work() / "large.rtf"));
  auto message = [](const std::string& errors) {
    const size_t at = std::min(errors.find("Could not"), errors.size());
    return errors.substr(at, errors.find("\nerror ") - at);
  };
  EXPECT_EQ(
      message(large.errors),
      "Could not convert the file 'large.docx' because it is larger than Quillbarrow converts (more than "
      "1 GiB unpacked).")
      << large.errors;
}

// The tables of the intermediate document hold 32767 entries: a document
// with one revision author or one colour more is refused as one past that
// limit.
TEST_F(ProgramTest, ADocumentPastATablesLimitIsRefusedNamingTheLimit) {
  struct Case {
    const char* name;
    std::string (*run)(int i);
  };
  const Case cases[] = {
      {"authors.docx",
       [](int i) {
         return "<w:ins w:id=\"" + std::to_string(i) + "\" w:author=\"A" + std::to_string(i) +
                "\"><w:r><w:t>a</w:t></w:r></w:ins>";
       }},
      {"colours.docx",
       [](int i) {
         char value[8];
         std::snprintf(value, sizeof value, "%06X", i + 1);
         return std::string("<w:r><w:rPr><w:color w:val=\"") + value + "\"/></w:rPr><w:t>c</w:t></w:r>";
       }},
  };
  auto message = [](const std::string& errors) {
    const size_t at = std::min(errors.find("Could not"), errors.size());
    return errors.substr(at, errors.find("\nerror ") - at);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body =
        "<?xml version=\"1.0\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p>";
    for (int i = 0; i <= 0x7FFF; i++) body += c.run(i);
    body += "</w:p></w:body></w:document>";
    DocxFixture fixture;
    std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
    for (DocxMember& member : members) {
      if (member.name == "word/document.xml") member.bytes = body;
    }
    fs::copy_file(fixture.Pack(c.name, members), s.Work() / c.name);
    RunResult r = s.Run({c.name});
    ASSERT_EQ(r.status, 2) << r.errors;
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(fs::exists(s.Work() / fs::path(c.name).replace_extension(".rtf")));
    EXPECT_EQ(message(r.errors), std::string("Could not convert the file '") + c.name +
                                     "' because it is larger than Quillbarrow converts (more than 32,767 "
                                     "styles, fonts, colours or authors).")
        << r.errors;
  }
}

// The status tells a batch in which a file could not be converted (2) from
// one that converted all (0) and from a start that failed (1).
TEST_F(ProgramTest, ABatchWithAFileThatCouldNotBeConvertedEndsWithStatusTwo) {
  Place("a.docx");
  WriteFile(s.Work() / "broken.docx", "not a package");
  struct Case {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"a.docx"}, 0}, {{"broken.docx"}, 2}, {{"missing.docx"}, 2}, {{"a.docx", "broken.docx"}, 2},
      {{"."}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    RunResult r = s.Run(c.arguments);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status) << r.errors;
  }
}

// Started with descriptors 0, 1 and 2 closed, the program writes nothing
// meant for standard error into its own files: not the question before
// opening many files, not a file's failure.
TEST_F(ProgramTest, ClosedStandardStreamsTakeNoneOfTheProgramsFiles) {
  Seed({{kLogModeOffset, 1}, {kOpenModeOffset, 1}});
  for (int i = 1; i <= 13; i++) Place("folder/s" + std::to_string(i) + ".docx");
  WriteFile(s.Work() / "alone" / "broken.docx", "not a package");
  s.closeStandardStreams = true;
  RunResult batch = s.Run({"folder"});
  EXPECT_FALSE(batch.timedOut);
  EXPECT_EQ(batch.status, 0);
  EXPECT_EQ(s.Launches().size(), 13u);
  RunResult alone = s.Run({"alone/broken.docx"});
  EXPECT_EQ(alone.status, 2);
  fs::path folder = s.Home() / "Documents" / "Quillbarrow logs";
  std::vector<std::string> logs = FilesBelow(folder);
  ASSERT_EQ(logs.size(), 2u);
  for (const std::string& name : logs) {
    std::string log = ReadFile(folder / name);
    EXPECT_EQ(log.find("convert and open"), std::string::npos) << log;
    EXPECT_EQ(log.find("Could not"), std::string::npos) << log;
  }
  EXPECT_EQ(ReadFile(s.PreferencesFile()).size(), 4768u);
  EXPECT_EQ(ReadFile(s.PreferencesFile()), PreferencesBytes({{kLogModeOffset, 1}, {kOpenModeOffset, 1}}));
}

// A file named more than once, by other paths or by another link to it, is
// converted once a batch.
TEST_F(ProgramTest, TheSameFileNamedTwiceIsConvertedOnce) {
  Place("a.docx");
  fs::create_directories(s.Work() / "dup");
  fs::create_hard_link(s.Work() / "a.docx", s.Work() / "dup" / "b.docx");
  RunResult r = s.Run({"a.docx", "a.docx", "dup/../a.docx", "dup/b.docx", "."});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(FilesBelow(s.Work()), (std::vector<std::string>{"a.docx", "a.rtf", "dup/b.docx"}));
  EXPECT_EQ(s.Launches(), std::vector<std::string>{LaunchOf(s.Work() / "a.rtf")});
}

// Of the names of one file (another hard link, a symbolic link) the batch
// converts it under the one that comes first in name order, whatever order
// the arguments come in.
TEST_F(ProgramTest, AFileNamedSeveralTimesIsConvertedUnderItsFirstNameInNameOrder) {
  const struct {
    const char* what;
    bool symbolic;
    std::vector<std::string> arguments;
  } cases[] = {
      {"hard link, given first", false, {"a.docx", "dup/b.docx"}},
      {"hard link, given last", false, {"dup/b.docx", "a.docx"}},
      {"symbolic link, given first", true, {"a.docx", "dup/b.docx"}},
      {"symbolic link, given last", true, {"dup/b.docx", "a.docx"}},
      {"beside a folder that holds it", false, {"dup", "a.docx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(s.Work());
    Place("a.docx");
    fs::create_directories(s.Work() / "dup");
    if (c.symbolic)
      fs::create_symlink(s.Work() / "a.docx", s.Work() / "dup" / "b.docx");
    else
      fs::create_hard_link(s.Work() / "a.docx", s.Work() / "dup" / "b.docx");
    RunResult r = s.Run(c.arguments);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(fs::is_regular_file(s.Work() / "a.rtf"));
    EXPECT_FALSE(fs::exists(s.Work() / "dup" / "b.rtf"));
  }
}

// A source name's control characters are escaped in the log, so that no name
// makes a line of its own.
TEST_F(ProgramTest, ControlCharactersOfANameAreEscapedInTheLog) {
  Seed({{kLogModeOffset, 1}});
  Place("new\nline.docx");
  WriteFile(s.Work() / "x\n# The batch was stopped by SIGTERM\x01.docx", "not a package");
  RunResult r = s.Run({"."});
  EXPECT_EQ(r.status, 2) << r.errors;
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "new\nline.rtf"));
  std::vector<std::string> logs = FilesBelow(s.Home() / "Documents" / "Quillbarrow logs");
  ASSERT_EQ(logs.size(), 1u);
  std::string log = ReadFile(s.Home() / "Documents" / "Quillbarrow logs" / logs[0]);
  EXPECT_NE(log.find("-> Reading 'new\\nline.docx' (Word2007)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("<- Writing 'new\\nline.rtf' (RTF)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("# No appropriate convertor was found for the file 'x\\n# The batch was stopped by "
                     "SIGTERM?.docx'\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("\n# The batch was stopped"), std::string::npos) << log;
  EXPECT_EQ(log.find("line.docx' (Word2007)\n\r\nline"), std::string::npos) << log;
}

// A path past the limit is reported once, as too long: an argument alone on
// standard error, in a batch in the log; a folder of a walk in the log, with
// nothing below it.
TEST_F(ProgramTest, APathTooLongIsReportedOnceAsTooLong) {
  Seed({{kLogModeOffset, 1}});
  const std::string a(200, 'a'), b(200, 'b'), c(200, 'c');
  fs::path deep = s.Work() / "walk";
  for (const std::string& part : {a, b, c}) deep /= part;
  fs::create_directories(deep);
  WriteFile(deep / "x.docx", "not read");
  // The first folder of the walk whose path leaves no room for an entry.
  std::string tooLong;
  fs::path folder = s.Work() / "walk";
  for (const std::string& part : {a, b, c}) {
    folder /= part;
    if (tooLong.empty() && folder.string().size() + 3 > 512) tooLong = part;
  }
  ASSERT_FALSE(tooLong.empty());
  Place("walk/good.docx");
  const std::string argument = "walk/" + a + "/" + b + "/" + c + "/x.docx";

  RunResult alone = s.Run({argument});
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.errors.find("Could not convert the file 'x.docx' because its path is too long."),
            std::string::npos)
      << alone.errors;

  RunResult batch = s.Run({argument, "walk"});
  EXPECT_EQ(batch.status, 2) << batch.errors;
  EXPECT_EQ(batch.errors, "");
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "walk" / "good.rtf"));

  fs::path logFolder = s.Home() / "Documents" / "Quillbarrow logs";
  std::vector<std::string> logs = FilesBelow(logFolder);
  ASSERT_EQ(logs.size(), 2u);
  // The batch's log is the one that read the good file.
  std::string log = ReadFile(logFolder / logs[0]);
  if (log.find("good.docx") == std::string::npos) log = ReadFile(logFolder / logs[1]);
  EXPECT_NE(log.find("# The path of 'x.docx' is too long\n"), std::string::npos) << log;
  EXPECT_NE(log.find("# The path of '" + tooLong + "' is too long\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("could not be converted"), std::string::npos) << log;
  size_t lines = 0;
  for (size_t i = log.find("is too long"); i != std::string::npos; i = log.find("is too long", i + 1))
    lines++;
  EXPECT_EQ(lines, 2u) << log;
}

// "Show Intermediate XML" hands the intermediate document to the desktop's
// application for xml files, which may read it after the program has quit:
// the document stays, outside the program's own folder, until a start finds
// it more than a day old.
TEST_F(ProgramTest, AShownIntermediateDocumentOutlivesTheProgram) {
  constexpr size_t kShowIntermediateOffset = 8;
  const fs::path viewer = s.Home() / "bin" / "viewer";
  WriteFile(viewer, "#!/bin/sh\n");
  fs::permissions(viewer, fs::perms::owner_all);
  WriteFile(s.Home() / ".local/share/mime/globs2", "50:application/xml:*.xml\n");
  WriteFile(s.Home() / ".config/mimeapps.list", "[Default Applications]\napplication/xml=viewer.desktop;\n");
  WriteFile(s.Home() / ".local/share/applications/viewer.desktop",
            "[Desktop Entry]\nType=Application\nName=Test Viewer\nExec=\"" + viewer.string() + "\" %f\n");
  Seed({{kShowIntermediateOffset, 1}});
  // The documents shown by an application, as the launch log names them.
  auto shown = [&]() {
    std::vector<std::string> documents;
    const std::regex launch("\"" + viewer.string() + "\" \"(.*\\.xml)\"");
    for (const std::string& line : s.Launches()) {
      std::smatch m;
      if (std::regex_match(line, m, launch)) documents.push_back(m[1]);
    }
    return documents;
  };
  Place("a.docx");
  RunResult first = s.Run({"a.docx"});
  ASSERT_EQ(first.status, 0) << first.errors;
  EXPECT_TRUE(fs::is_regular_file(s.Work() / "a.rtf"));
  std::vector<std::string> documents = shown();
  ASSERT_EQ(documents.size(), 1u);
  const fs::path old = documents[0];
  EXPECT_EQ(old.filename(), "a.xml");
  EXPECT_NE(ReadFile(old).find("<?xml"), std::string::npos);

  // A day and more later the next start removes it; the new one stays.
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(25));
  fs::remove(s.LaunchLog());
  RunResult second = s.Run({"a.docx"});
  ASSERT_EQ(second.status, 0) << second.errors;
  documents = shown();
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(documents[0]));
  EXPECT_EQ(FilesBelow(old.parent_path()), std::vector<std::string>{fs::path(documents[0]).filename()});
  EXPECT_GT(fs::last_write_time(documents[0]), fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// A home that cannot hold the program's folders (its cache folder is a file
// here, as an unwritable or missing home leaves none): the file still
// converts beside itself, through the user's private folder under TMPDIR,
// which holds nothing once the program quits, and standard error says once
// what is wrong: the folder that should hold the program's files is a file.
TEST_F(ProgramTest, WithoutAUsableHomeAFileStillConverts) {
  Place("a.docx");
  // The cache itself, then the program's folder in it.
  for (const fs::path& file : {fs::path(".cache"), fs::path(".cache") / "quillbarrow"}) {
    SCOPED_TRACE(file);
    fs::remove_all(s.Home() / ".cache");
    fs::remove(s.Work() / "a.rtf");
    WriteFile(s.Home() / file, "");
    RunResult r = s.Run({"a.docx"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(RtfText(s.Work() / "a.rtf").find("A sample for Quillbarrow"), std::string::npos);
    const std::string said =
        (s.Home() / file).string() +
        ", the folder that should hold the program's own files, is a file: temporary files go to";
    EXPECT_NE(r.errors.find(said), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("the home is missing"), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find(said), r.errors.rfind(said)) << r.errors;
    const std::string aside = "quillbarrow-" + std::to_string(getuid());
    for (const auto& entry : fs::directory_iterator(s.Home().parent_path()))
      if (entry.path().filename().string().compare(0, 12, "quillbarrow-") == 0) {
        EXPECT_EQ(entry.path().filename(), aside);
        EXPECT_TRUE(fs::is_empty(entry.path())) << entry.path();
      }
    EXPECT_TRUE(fs::is_directory(s.Home().parent_path() / aside));
  }
}

const char kWordNamespace[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// The minimal fixture with body as its main part and, when part is given,
// stories as that member beside it under the relationship type; packed into
// the folder as name.
void PackStories(const fs::path& folder, const char* name, const std::string& body,
                 const char* part = nullptr, const char* type = nullptr, const std::string& stories = "") {
  DocxFixture fixture;
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
  const std::string relationships =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
      (part ? std::string(
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships/") +
                  type + "\" Target=\"" + part + "\"/>"
            : std::string()) +
      "</Relationships>";
  for (DocxMember& member : members) {
    if (member.name == "word/document.xml") member.bytes = body;
    if (member.name == "word/_rels/document.xml.rels") member.bytes = relationships;
  }
  if (part) members.push_back({std::string("word/") + part, stories});
  fs::copy_file(fixture.Pack(name, members), folder / name);
}

// Stories of a kind are numbered in 16 bits: a document with 32768
// footnotes or comments is refused as one past that limit, naming it, as
// soon as its parts are read, before a story of it is imported.
TEST_F(ProgramTest, ADocumentPastTheStoriesLimitIsRefusedAtOnceNamingTheLimit) {
  const std::string w = kWordNamespace;
  struct Case {
    const char* name;
    const char* part;     // the member, beside the main part
    const char* type;     // its relationship type
    const char* element;  // the stories' element, and its part's root with an "s"
    const char* reference;
  };
  const Case cases[] = {
      {"footnotes.docx", "footnotes.xml", "footnotes", "footnote", "footnoteReference"},
      {"comments.docx", "comments.xml", "comments", "comment", "commentReference"},
  };
  auto message = [](const std::string& errors) {
    const size_t at = std::min(errors.find("Could not"), errors.size());
    return errors.substr(at, errors.find("\nerror ") - at);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stories = "<?xml version=\"1.0\"?><w:" + std::string(c.element) + "s " + w + ">";
    std::string body = "<?xml version=\"1.0\"?><w:document " + w + "><w:body><w:p>";
    for (int i = 1; i <= 0x8000; i++) {
      std::string id = std::to_string(i);
      stories += "<w:" + std::string(c.element) + " w:id=\"" + id + "\" w:author=\"A\"><w:p><w:r><w:t>" + id +
                 "</w:t></w:r></w:p></w:" + c.element + ">";
      body += "<w:r><w:" + std::string(c.reference) + " w:id=\"" + id + "\"/></w:r>";
    }
    stories += "</w:" + std::string(c.element) + "s>";
    body += "</w:p></w:body></w:document>";
    PackStories(s.Work(), c.name, body, c.part, c.type, stories);
    RunResult run = s.Run({c.name});
    ASSERT_EQ(run.status, 2) << run.errors;
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(fs::exists(s.Work() / fs::path(c.name).replace_extension(".rtf")));
    EXPECT_EQ(message(run.errors), std::string("Could not convert the file '") + c.name +
                                       "' because it is larger than Quillbarrow converts (more than 32,767 " +
                                       c.element + "s).")
        << run.errors;
#ifndef __SANITIZE_ADDRESS__
    // Importing every story before the count was checked took some 400 MB;
    // the sanitizer's own memory would blur the bound.
    EXPECT_LT(run.peakKiB, 300 * 1024);
#endif
  }
}

// Many small stories of one kind, near the limit, each begin with the same
// formats: they convert whole, every story in its place, and their formats
// are not held once for each of them.
TEST_F(ProgramTest, ManySmallStoriesConvertWholeWithinABoundOfMemory) {
#ifdef __SANITIZE_ADDRESS__
  // Only the result is checked there.
  constexpr int kStories = 1000;
#else
  constexpr int kStories = 8000;
#endif
  const std::string w = kWordNamespace;
  struct Case {
    const char* name;
    const char* part;  // the stories' member, null for tables in the main part
    const char* type;
    const char* element;
    const char* reference;
    const char* mark;  // what the RTF holds once for each story
  };
  const Case cases[] = {
      {"footnotes.docx", "footnotes.xml", "footnotes", "footnote", "footnoteReference", "{\\footnote"},
      {"comments.docx", "comments.xml", "comments", "comment", "commentReference", "{\\*\\annotation"},
      {"tables.docx", nullptr, nullptr, nullptr, nullptr, "\\row "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stories;
    std::string body = "<?xml version=\"1.0\"?><w:document " + w + "><w:body>";
    for (int i = 0; i < kStories; i++) {
      const std::string id = std::to_string(i + 1), text = "story " + std::to_string(i);
      const std::string paragraph = "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
      if (!c.part) {
        body += "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + paragraph +
                "</w:tc></w:tr></w:tbl><w:p/>";
        continue;
      }
      stories += "<w:" + std::string(c.element) + " w:id=\"" + id + "\" w:author=\"A\">" + paragraph +
                 "</w:" + c.element + ">";
      body += "<w:p><w:r><w:t>t" + id + "</w:t></w:r><w:r><w:" + c.reference + " w:id=\"" + id +
              "\"/></w:r></w:p>";
    }
    body += "</w:body></w:document>";
    if (c.part)
      stories = "<?xml version=\"1.0\"?><w:" + std::string(c.element) + "s " + w + ">" + stories +
                "</w:" + c.element + "s>";
    PackStories(s.Work(), c.name, body, c.part, c.type, stories);
    RunResult run = s.Run({c.name});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string rtf = ReadFile(s.Work() / fs::path(c.name).replace_extension(".rtf"));
    // Every story's text, in order.
    size_t at = 0, marks = 0;
    for (int i = 0; i < kStories; i++) {
      at = rtf.find(" story " + std::to_string(i) + "}", at);
      ASSERT_NE(at, std::string::npos) << i;
    }
    for (size_t m = rtf.find(c.mark); m != std::string::npos; m = rtf.find(c.mark, m + 1)) marks++;
    EXPECT_EQ(marks, size_t(kStories));
#ifndef __SANITIZE_ADDRESS__
    // Each story's runs kept the text of their formats, and each note that
    // waited for its reference held working formats of its own: some 125 to
    // 140 MB.
    EXPECT_LT(run.peakKiB, 100 * 1024);
#endif
  }
}

// Pictures of many MiB each pass from the package to the RTF in pieces:
// their bytes come out exactly, and memory does not grow with their size.
// The pictures are one member that each reads on its own, so that the test
// itself, whose peak the program's start counts too, stays small.
TEST_F(ProgramTest, LargePicturesConvertWholeWithinABoundOfMemory) {
  constexpr int kPictures = 4;
  constexpr size_t kPictureSize = size_t(12) << 20;
  {
    std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("one-picture"));
    for (DocxMember& member : members) {
      const bool document = member.name == "word/document.xml";
      if (!document && member.name != "word/_rels/document.xml.rels") continue;
      // The picture's paragraph or relationship, once for each picture.
      const size_t from = member.bytes.find(document ? "<w:p>" : "<Relationship ");
      const size_t to = document ? member.bytes.find("</w:p>") + 6 : member.bytes.find("/>", from) + 2;
      const std::string one = member.bytes.substr(from, to - from);
      std::string all;
      for (int i = 1; i <= kPictures; i++)
        all += std::regex_replace(one, std::regex("rId1"), "rId" + std::to_string(i));
      member.bytes.replace(from, to - from, all);
    }
    members.push_back({"word/media/image1.png", DocxFixture::PngOfZeros(640, 480, kPictureSize)});
    DocxFixture fixture;
    fs::copy_file(fixture.Pack("pictures.docx", members), s.Work() / "pictures.docx");
  }
  RunResult run = s.Run({"pictures.docx"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string picture = DocxFixture::PngOfZeros(640, 480, kPictureSize);
  std::string rtf = ReadFile(s.Work() / "pictures.rtf");
  for (int i = 0; i < kPictures; i++) {
    SCOPED_TRACE(i);
    const size_t at = rtf.find("{\\pict");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(DocxFixture::PictureBytes(rtf) == picture);
    rtf.erase(0, at + 1);
  }
#ifndef __SANITIZE_ADDRESS__
  // Held whole, each picture took some four times its size.
  EXPECT_LT(run.peakKiB, 100 * 1024);
#endif
}

}  // namespace

// A main part of several MiB has its body read in pieces: memory follows its
// largest paragraph, not the part, for empty paragraphs as much as for
// paragraphs that each end a section, and the RTF has every one of them.
// The program's start counts the test's own memory too: the documents are
// made and the programs run before any RTF is read.
TEST_F(ProgramTest, ALargeBodyIsReadInPiecesWithinABoundOfMemory) {
  constexpr int kEmpty = 1000000;
  constexpr int kSections = 20000;
  const char* const names[] = {"empty.docx", "sections.docx"};
  for (const char* name : names) {
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    std::string part = "<?xml version=\"1.0\"?><w:document " + w + "><w:body>";
    if (name == names[0]) {
      for (int i = 0; i < kEmpty; i++) part += "<w:p/>";
    } else {
      for (int i = 0; i < kSections; i++)
        part +=
            "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
            "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" "
            "w:gutter=\"0\"/></w:sectPr></w:pPr><w:r><w:t>p" +
            std::to_string(i) + "</w:t></w:r></w:p>";
    }
    part += "</w:body></w:document>";
    // Past the size from which a body is read in pieces.
    ASSERT_GT(part.size(), size_t(1) << 20);
    DocxFixture fixture;
    std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"));
    for (DocxMember& member : members)
      if (member.name == "word/document.xml") member.bytes = part;
    fs::copy_file(fixture.Pack(name, members), s.Work() / name);
  }
  std::vector<RunResult> runs;
  for (const char* name : names) runs.push_back(s.Run({name}));
  for (size_t i = 0; i < runs.size(); i++) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(runs[i].status, 0) << runs[i].errors;
#ifndef __SANITIZE_ADDRESS__
    // The part parsed whole took some 120 MB and more; the sanitizer's own
    // memory would blur the bound.
    EXPECT_LT(runs[i].peakKiB, 90 * 1024);
#endif
  }
  // Every empty paragraph ends with its mark.
  const std::string empty = ReadFile(s.Work() / "empty.rtf");
  int marks = 0;
  for (size_t at = empty.find("\\par"); at != std::string::npos; at = empty.find("\\par", at + 1))
    if (at + 4 < empty.size() && !std::isalpha(static_cast<unsigned char>(empty[at + 4]))) marks++;
  EXPECT_EQ(marks, kEmpty);
  RtfReader rtf(ReadFile(s.Work() / "sections.rtf"));
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_EQ(rtf.Count("sect"), kSections - 1);
  std::string text;
  for (int i = 0; i < kSections; i++) text += "p" + std::to_string(i) + "\n";
  EXPECT_EQ(rtf.BodyText(), text);
}
