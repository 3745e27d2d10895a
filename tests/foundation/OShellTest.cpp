// The program's shell helpers over a temporary home with one association:
// the associated application, opening documents, sounds, the pickers, readable files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OShell.h"
#include "foundation/OStrings.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "platform/shell.h"
#include "tests/support/DescriptorLimit.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// Exercises the shell helpers inside a temporary home and checks their result codes, their output
// buffers and what they recorded. The fixture turns the XDG variables to that home, writes one
// file association there and registers two vectors that receive launches and sounds. A test then
// builds names with the small text helpers, calls the helper and compares the recorded arguments.
// Pickers take their answers from a script set just before the call. Variables, records and script
// are put back after each test, because they outlive the fixture.
UniName Name(const std::string& text) {
  UniName n;
  std::memset(&n, 0, sizeof n);
  CToUniName(&n, text.c_str());
  return n;
}

// The null destination makes UniNameToC answer in a shared buffer, so the text is copied into a
// string before a later call can overwrite it.
std::string Text(const UniName& n) { return UniNameToC(&n, nullptr); }

// Parent folders are made first because ofstream creates none and would fail without a word. An
// existing file is overwritten.
void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// A temporary home whose XDG folders know one association: ".rtf" is
// application/rtf, opened by writer.desktop ("Test Writer", bin/writer).
class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
      // The value is copied before setenv runs below, since the pointer from getenv need not
      // survive a change of the environment. The flag keeps an unset variable apart from an empty
      // one.
      const char* old = std::getenv(v);
      saved.push_back({v, old ? old : "", old != nullptr});
    }
    // Both search paths lead into the temporary home, so that associations installed on the
    // machine cannot answer a lookup.
    setenv("XDG_DATA_DIRS", home.Join("system/share").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", home.Join("system/xdg").c_str(), 1);
    // The folder ends in a slash, as here folder and name are joined by plain concatenation.
    bin = home.Join("bin") + "/";
    Write(bin + "writer", "#!/bin/sh\n");
    // ofstream creates files without execute permission, so the mode is set separately.
    chmod((bin + "writer").c_str(), 0755);
    // Each line is weight, type and pattern. text/plain gets a pattern but no application below,
    // which gives the tests a known type that nothing opens.
    Write(home.Join(".local/share/mime/globs2"),
          "# comment\n50:application/rtf:*.rtf\n40:text/plain:*.txt\n");
    // The first entry names a desktop file that is not written, so a lookup has to pass over it to
    // reach writer.desktop.
    Write(home.Join(".config/mimeapps.list"),
          "[Default Applications]\napplication/rtf=missing.desktop;writer.desktop;\n");
    // The quotes and the %f field belong to the Exec syntax; the tests expect the bare path of
    // writer with neither of them.
    Write(home.Join(".local/share/applications/writer.desktop"),
          "[Desktop Entry]\nType=Application\nName=Test Writer\nExec=\"" + bin + "writer\" %f\n");
    docs = home.Join("docs") + "/";
    fs::create_directories(docs);
    // The records are registered by address, so the two vectors must stay in place until TearDown
    // takes them out again.
    SetShellLaunchRecord(&launches);
    SetSoundRecord(&sounds);
    ClearPickerScript();
  }
  void TearDown() override {
    SetShellLaunchRecord(nullptr);
    SetSoundRecord(nullptr);
    ClearPickerScript();
    // A variable that was unset before is removed, not left behind as an empty string.
    for (const Saved& s : saved) {
      if (s.had)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }

  struct Saved {
    // Points to a string literal from SetUp, so nothing has to be freed.
    const char* name;
    std::string value;
    bool had;
  };
  TempHome home;
  std::vector<Saved> saved;
  std::string bin, docs;
  std::vector<ShellLaunch> launches;
  std::vector<std::string> sounds;
};

TEST_F(ShellTest, FindAssociatedAppGivesTheExecutableSplit) {
  // The outputs start with recognisable text, so that the failing calls below can be shown to
  // leave them alone.
  UniName name = Name("unchanged");
  char folder[512] = "unchanged/";
  EXPECT_EQ(FindAssociatedApp(0, 0, "rtf", &name, folder), 0);
  EXPECT_EQ(Text(name), "writer");
  EXPECT_EQ(std::string(folder), bin);
  UniName other = Name("unchanged");
  char otherFolder[512] = "unchanged/";
  // No pattern matches this extension. The three failing calls share one pair of outputs, so the
  // checks after them cover all three.
  EXPECT_LT(FindAssociatedApp(0, 0, "zzq", &other, otherFolder), 0);
  EXPECT_LT(FindAssociatedApp(0, 0, "txt", &other, otherFolder), 0);  // a type with no application
  EXPECT_LT(FindAssociatedApp(0, 0, "abcdefghijklmnopq", &other, otherFolder), 0);
  EXPECT_EQ(Text(other), "unchanged");
  EXPECT_STREQ(otherFolder, "unchanged/");
}

TEST_F(ShellTest, GetAppDisplayNameFallsBackToTheFileName) {
  char display[256];
  UniName writer = Name("writer");
  EXPECT_EQ(GetAppDisplayName(&writer, bin.c_str(), display), 0);
  EXPECT_STREQ(display, "Test Writer");
  UniName editor = Name("editor.exe");
  // No desktop entry names this program. The result is negative, yet display is still filled, with
  // the file name less its extension: editor.exe gives editor.
  EXPECT_LT(GetAppDisplayName(&editor, bin.c_str(), display), 0);
  EXPECT_STREQ(display, "editor");
}

TEST_F(ShellTest, OpenDocumentStartsTheDefaultApplication) {
  Write(docs + "Report 1.rtf", "{\\rtf1}");
  UniName doc = Name("Report 1.rtf");
  EXPECT_EQ(OpenDocument(&doc, docs.c_str()), 0);
  ASSERT_EQ(launches.size(), 1u);
  // The document goes to xdg-open as one argument, blank included; writer itself is not named
  // here.
  EXPECT_EQ(launches[0].argv, (std::vector<std::string>{"xdg-open", docs + "Report 1.rtf"}));
  UniName missing = Name("missing.rtf");
  // A document that is not on disk gives 2 and records no launch, so the count stays at 1.
  EXPECT_EQ(OpenDocument(&missing, docs.c_str()), 2);
  EXPECT_EQ(launches.size(), 1u);
}

TEST_F(ShellTest, OpenDocumentWithKeepsTheDocumentOneArgument) {
  // Blanks, quotes and backslashes are legal in file names, and each would split or alter the
  // argument if the command were built and parsed as one line of text.
  const char* names[] = {"plain.rtf", "with blanks.rtf", "say \"hi\" now.rtf", "back\\slash\\\".rtf",
                         "end\\"};
  UniName app = Name("writer");
  for (const char* n : names) {
    // Emptied in each round, so that the size check counts this document's launch alone.
    launches.clear();
    Write(docs + n, "x");
    UniName doc = Name(n);
    EXPECT_EQ(OpenDocumentWith(&app, bin.c_str(), &doc, docs.c_str()), 0) << n;
    ASSERT_EQ(launches.size(), 1u) << n;
    EXPECT_EQ(launches[0].argv, (std::vector<std::string>{bin + "writer", docs + n})) << n;
  }
  UniName none = Name("none");
  UniName doc = Name("plain.rtf");
  EXPECT_EQ(OpenDocumentWith(&none, bin.c_str(), &doc, docs.c_str()), int32_t(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellTest, RunFileOpensFilesAndFolders) {
  EXPECT_EQ(RunFile(docs.c_str()), 0);
  ASSERT_EQ(launches.size(), 1u);
  // The folder is passed on with its trailing slash.
  EXPECT_EQ(launches[0].argv, (std::vector<std::string>{"xdg-open", docs}));
  // A document is opened, never run, even with its mode bits set.
  Write(docs + "run.pdf", "#!/bin/sh\n");
  chmod((docs + "run.pdf").c_str(), 0755);
  EXPECT_EQ(RunFile((docs + "run.pdf").c_str()), 0);
  EXPECT_EQ(launches.back().argv, (std::vector<std::string>{"xdg-open", docs + "run.pdf"}));
  EXPECT_EQ(RunFile((docs + "none").c_str()), int32_t(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellTest, PlaySoundFileIsRecordedAndAlwaysZero) {
  Write(docs + "done.wav", "RIFF");
  UniName sound = Name("done.wav");
  EXPECT_EQ(PlaySoundFile(&sound, docs.c_str()), 0);
  EXPECT_EQ(sounds, std::vector<std::string>{docs + "done.wav"});
  // The result is 0 here too, so only the unchanged record shows that a missing sound was not
  // played.
  UniName missing = Name("none.wav");
  EXPECT_EQ(PlaySoundFile(&missing, docs.c_str()), 0);
  EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(ShellTest, CancelledPickersLeaveTheirOutputs) {
  UniName name = Name("keep");
  char folder[512] = "/keep/";
  // SetUp cleared the script, so this picker has no answer and counts as cancelled. An item
  // without a path and a null answer, further down, end the same way.
  EXPECT_EQ(ChooseFolder(&name, folder, nullptr), kSilentAbort);
  EXPECT_EQ(Text(name), "keep");
  EXPECT_STREQ(folder, "/keep/");
  PickerRequest request = LastPickerRequest();
  EXPECT_EQ(request.count, 1);
  EXPECT_EQ(request.title, "Please select a folder");
  EXPECT_EQ(request.flags, 0x51u);
  EXPECT_EQ(request.owner, nullptr);
  ScriptPickerItemWithoutPath();
  EXPECT_EQ(ChooseApplication(&name, folder, nullptr), kSilentAbort);
  EXPECT_EQ(LastPickerRequest().title, "Please select an application");
  EXPECT_EQ(LastPickerRequest().flags, 0x4050u);
  ScriptPickerAnswer(nullptr);
  EXPECT_EQ(ChooseFileOrFolder(&name, folder, "Pick one", 0), kSilentAbort);
  EXPECT_EQ(LastPickerRequest().title, "Pick one");
  EXPECT_EQ(Text(name), "keep");
}

TEST_F(ShellTest, PickedPathsAreSplit) {
  UniName name, disk;
  char folder[512];
  // The path is split after its last slash: /data/Work gives the name Work and the folder /data/.
  ScriptPickerAnswer("/data/Work");
  ASSERT_EQ(ChooseFolder(&name, folder, nullptr), 0);
  EXPECT_EQ(Text(name), "Work");
  EXPECT_STREQ(folder, "/data/");
  // A name that is not empty is no disk: the call is refused and disk, not initialised before, is
  // left with count 0.
  EXPECT_EQ(CopyNameFromText(&name, folder, &disk), kInvalid);
  EXPECT_EQ(disk.count, 0);
  // A picked root is an empty name and the root as folder: a disk.
  ScriptPickerAnswer("/");
  ASSERT_EQ(ChooseFolder(&name, folder, nullptr), 0);
  EXPECT_EQ(name.count, 0);
  EXPECT_STREQ(folder, "/");
  EXPECT_EQ(CopyNameFromText(&name, folder, &disk), 0);
  EXPECT_EQ(Text(disk), "/");
  ScriptPickerAnswer((bin + "writer").c_str());
  ASSERT_EQ(ChooseApplication(&name, folder, nullptr), 0);
  EXPECT_EQ(Text(name), "writer");
  EXPECT_EQ(std::string(folder), bin);
}

// A file picked under a name that is not valid UTF-8 comes as its bytes, so
// that the batch reports it; the folder and application pickers refuse it.
TEST_F(ShellTest, AFilePickedUnderANameTheCodePageCannotTakeComesAsItsBytes) {
  const struct {
    const char* what;
    std::function<int32_t(UniName*, char*)> pick;
    int32_t result;
  } cases[] = {
      {"file or folder", [](UniName* n, char* f) { return ChooseFileOrFolder(n, f, nullptr, 0); }, 0},
      {"folder", [](UniName* n, char* f) { return ChooseFolder(n, f, nullptr); }, kSilentAbort},
      {"application", [](UniName* n, char* f) { return ChooseApplication(n, f, nullptr); }, kSilentAbort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UniName name = Name("keep");
    char folder[512] = "/keep/";
    // The byte E9 announces a longer UTF-8 sequence, but a full stop follows, so the name is
    // invalid.
    ScriptPickerAnswer("/data/caf\xe9.docx");
    ASSERT_EQ(c.pick(&name, folder), c.result);
    if (c.result != 0) {
      EXPECT_EQ(Text(name), "keep");
      continue;
    }
    EXPECT_STREQ(folder, "/data/");
    // One unit for each byte: c, a, f, E9, the full stop and four letters make 9.
    EXPECT_EQ(name.count, 9);
    EXPECT_FALSE(IsNameInCodePage(&name));
  }
  ClearPickerScript();
}

TEST_F(ShellTest, ChooseSaveFileAnswersAsCancelled) {
  UniName name = Name("Report.rtf");
  char folder[512] = "/out/";
  EXPECT_EQ(ChooseSaveFile(&name, folder, nullptr, 0, 0), kSilentAbort);
  EXPECT_EQ(Text(name), "Report.rtf");
  EXPECT_STREQ(folder, "/out/");
}

TEST_F(ShellTest, CheckFileReadable) {
  Write(docs + "empty.docx", "");
  fs::create_directories(docs + "folder.docx");
  struct Case {
    const char* name;
    bool descriptorsUsedUp;
    int32_t result;
  } cases[] = {
      {"empty.docx", false, 0},
      {"missing.docx", false, kFileInaccessible},
      {"folder.docx", false, kFileInaccessible},
      // A readable file that cannot be opened for want of descriptors is not
      // called one that another program holds.
      {"empty.docx", true, int32_t(ERROR_TOO_MANY_OPEN_FILES)},
  };
  for (const Case& c : cases) {
    UniName n = Name(c.name);
    // Held in an optional so that the limit covers only the call under test, and is also lifted if
    // the assertion leaves the loop early.
    std::optional<DescriptorLimit> limit;
    if (c.descriptorsUsedUp) {
      limit.emplace();
      ASSERT_TRUE(limit->Set());
    }
    const int32_t result = CheckFileReadable(&n, docs.c_str());
    // Lifted before the check, so that reporting a failure and running the next case have
    // descriptors again.
    limit.reset();
    EXPECT_EQ(result, c.result) << c.name << (c.descriptorsUsedUp ? ", descriptors used up" : "");
  }
}

}  // namespace
