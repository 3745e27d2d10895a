// The .docx file association through the desktop bridge: with another program
// as the system's default, registration asks, writes our line and desktop
// entry alone, and removal gives the other program back; "/install" and
// "/remove" as the program runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "app/ODDEServer.h"
#include "app/Orvex.h"
#include "foundation/OFail.h"
#include "tests/app/AssociationTestSupport.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowDriver.h"

namespace {

using namespace programtest;

const char kDocxType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const char kQuestion[] =
    "Would you like to set Quillbarrow as the default application for handling docx files?";

// What AssocQueryStringA gives as the executable of ".docx".
std::string DocxExecutable() {
  char out[1024];
  DWORD room = sizeof out;
  HRESULT hr = AssocQueryStringA(ASSOCF_NONE, ASSOCSTR_EXECUTABLE, ".docx", nullptr, out, &room);
  return hr == S_OK ? std::string(out) : "failed " + std::to_string(hr);
}

// A system folder pair with another program as the default of .docx, and
// the program's executable.
struct OtherProgram {
  explicit OtherProgram(const fs::path& root)
      : configDirs("XDG_CONFIG_DIRS", (root / "sysxdg").c_str()),
        dataDirs("XDG_DATA_DIRS", (root / "sys").c_str()) {
    WriteFile(root / "sys/mime/globs2", std::string("50:") + kDocxType + ":*.docx\n");
    WriteFile(root / "sysxdg/mimeapps.list",
              std::string("[Default Applications]\n") + kDocxType + "=writer.desktop;\n");
    executable = root / "bin/writer";
    WriteFile(executable, "#!/bin/sh\n");
    fs::permissions(executable, fs::perms::owner_all);
    WriteFile(root / "sys/applications/writer.desktop",
              "[Desktop Entry]\nType=Application\nName=Writer\nExec=" + executable.string() + " %U\n");
  }
  ScopedEnv configDirs;
  ScopedEnv dataDirs;
  fs::path executable;
};

const std::string kUserList =
    "# kept\n[Added Associations]\ntext/plain=editor.desktop;\n[Default "
    "Applications]\ntext/html=browser.desktop\n";

class AssociationDesktopTest : public testing::Test {
 protected:
  AssociationDesktopTest() : other(home.Path()) {}
  void SetUp() override {
    SetRegistryBridge(true);
    SetDefaultPreferences(&gPreferences);
    self = home.Join("opt/Quill barrow/quillbarrow");
    WriteFile(self, "#!/bin/sh\n");
    fs::permissions(self, fs::perms::owner_all);
    std::strcpy(gExecutablePath, self.c_str());
    WriteFile(UserList(), kUserList);
  }
  void TearDown() override { SetDefaultPreferences(&gPreferences); }
  fs::path UserList() const { return home.Join(".config/mimeapps.list"); }
  fs::path OurEntry() const { return home.Join(".local/share/applications/quillbarrow.desktop"); }
  TempHome home;
  OtherProgram other;
  std::string self;
  WindowDriver driver;
};

TEST_F(AssociationDesktopTest, NoLeavesTheDesktopAsItWas) {
  driver.ScriptClick("ConfirmWindow", 6003);
  RunServerMode(kInstallMode);
  ASSERT_EQ(driver.Questions().size(), 1u);
  EXPECT_EQ(driver.Questions()[0], kQuestion);
  EXPECT_EQ(ReadFile(UserList()), kUserList);
  EXPECT_FALSE(fs::exists(OurEntry()));
  EXPECT_EQ(DocxExecutable(), other.executable.string());
}

TEST_F(AssociationDesktopTest, YesTakesDocxOverAndRemovalGivesItBack) {
  driver.ScriptClick("ConfirmWindow", 6002);
  RunServerMode(kInstallMode);
  EXPECT_EQ(driver.Questions().size(), 1u);
  EXPECT_EQ(ReadFile(UserList()),
            "# kept\n[Added Associations]\ntext/plain=editor.desktop;\n[Default Applications]\n" +
                std::string(kDocxType) + "=quillbarrow.desktop;\ntext/html=browser.desktop\n");
  EXPECT_TRUE(fs::is_regular_file(OurEntry()));
  EXPECT_EQ(DocxExecutable(), self);

  // A second registration finds everything in place.
  driver.ForgetShown();
  RunServerMode(kInstallMode);
  EXPECT_TRUE(driver.Questions().empty());

  // A deleted desktop entry is written again by the next registration,
  // which finds our line still first and asks nothing.
  fs::remove(OurEntry());
  RunServerMode(kInstallMode);
  EXPECT_TRUE(driver.Questions().empty());
  EXPECT_TRUE(fs::is_regular_file(OurEntry()));
  EXPECT_EQ(DocxExecutable(), self);

  WriteFile(home.Join(".local/share/applications/mine.desktop"), "[Desktop Entry]\nExec=mine\n");
  RunServerMode(kRemoveMode);
  EXPECT_EQ(ReadFile(UserList()), kUserList);
  EXPECT_FALSE(fs::exists(OurEntry()));
  EXPECT_TRUE(fs::exists(home.Join(".local/share/applications/mine.desktop")));
  EXPECT_EQ(DocxExecutable(), other.executable.string());
}

// The user's own default, written with blanks around '=' and without the
// system naming any: registration sees it and asks; No leaves the file as it
// was, Yes puts our entry first in that line, and removal gives the file back.
TEST_F(AssociationDesktopTest, TheUsersOwnDefaultWithBlanksIsSeenAndGivenBack) {
  WriteFile(home.Join("sysxdg/mimeapps.list"), "");
  const std::string before =
      "[Default Applications]\n" + std::string(kDocxType) + " = writer.desktop\n[Added Associations]\n";
  WriteFile(UserList(), before);
  EXPECT_EQ(DocxExecutable(), other.executable.string());
  driver.ScriptClick("ConfirmWindow", 6003);
  RunServerMode(kInstallMode);
  ASSERT_EQ(driver.Questions().size(), 1u);
  EXPECT_EQ(ReadFile(UserList()), before);
  EXPECT_FALSE(fs::exists(OurEntry()));

  driver.ForgetShown();
  driver.ScriptClick("ConfirmWindow", 6002);
  RunServerMode(kInstallMode);
  EXPECT_EQ(driver.Questions().size(), 1u);
  EXPECT_EQ(ReadFile(UserList()), "[Default Applications]\n" + std::string(kDocxType) +
                                      " = quillbarrow.desktop;writer.desktop\n[Added Associations]\n");
  EXPECT_EQ(DocxExecutable(), self);
  RunServerMode(kRemoveMode);
  EXPECT_EQ(ReadFile(UserList()), before);
  EXPECT_EQ(DocxExecutable(), other.executable.string());
}

// The program itself, without a display.
class AssociationProgramTest : public testing::Test {
 protected:
  AssociationProgramTest() : other(s.root) {}
  fs::path UserList() const { return s.Home() / ".config/mimeapps.list"; }
  fs::path OurEntry() const { return s.Home() / ".local/share/applications/quillbarrow.desktop"; }
  // The executable of .docx as the program's own home would find it.
  std::string DocxExecutableThere() {
    ScopedEnv config("XDG_CONFIG_HOME", (s.Home() / ".config").c_str());
    ScopedEnv data("XDG_DATA_HOME", (s.Home() / ".local/share").c_str());
    return DocxExecutable();
  }
  Scratch s;
  OtherProgram other;
};

TEST_F(AssociationProgramTest, InstallAndRemoveWriteAndRemoveTheAssociationQuietly) {
  WriteFile(UserList(), kUserList);
  WriteFile(s.Work() / "a.docx", "not converted");
  RunResult installed = s.Run({"/install", "a.docx"});
  EXPECT_EQ(installed.status, 0);
  EXPECT_FALSE(installed.timedOut);
  // Without a display the question is answered by its default button, Yes,
  // and shown on standard error.
  EXPECT_NE(installed.errors.find(kQuestion), std::string::npos) << installed.errors;
  EXPECT_EQ(DocxExecutableThere(), fs::canonical(ProgramPath()).string());
  EXPECT_TRUE(fs::is_regular_file(OurEntry()));
  EXPECT_TRUE(fs::is_regular_file(s.Home() / ".config/quillbarrow/registry"));
  EXPECT_FALSE(fs::exists(s.PreferencesFile()));
  EXPECT_FALSE(fs::exists(s.Work() / "a.rtf"));
  EXPECT_TRUE(s.Launches().empty());

  RunResult removed = s.Run({"/remove"});
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.errors, "");
  EXPECT_EQ(ReadFile(UserList()), kUserList);
  EXPECT_FALSE(fs::exists(OurEntry()));
  EXPECT_EQ(DocxExecutableThere(), other.executable.string());
  EXPECT_FALSE(fs::exists(s.PreferencesFile()));
}

TEST_F(AssociationProgramTest, ANormalStartWithoutADisplayLeavesTheAssociationAlone) {
  WriteFile(UserList(), kUserList);
  RunResult r = s.Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(ReadFile(UserList()), kUserList);
  EXPECT_FALSE(fs::exists(OurEntry()));
  EXPECT_FALSE(fs::exists(s.Home() / ".config/quillbarrow/registry"));
}

}  // namespace
