// The program's paths and folders: trailing separators, splitting and joining
// paths, the program folder and its files, the temporary, log and desktop folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Orvex.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const UniName& n) { return UniNameToC(&n, nullptr); }

TEST(AddTrailingSeparator, AddsOneOnlyWhenMissing) {
  struct Case {
    const char* path;
    const char* result;
  } cases[] = {{"/A/", "/A/"}, {"/A", "/A/"}, {"", "/"}, {"a", "a/"}};
  for (const Case& c : cases) {
    char buffer[16];
    std::strcpy(buffer, c.path);
    AddTrailingSeparator(buffer);
    EXPECT_STREQ(buffer, c.result) << c.path;
  }
}

TEST(SplitPath, NameAndFolderCases) {
  struct Case {
    const char* path;
    int16_t drop;
    const char* name;
    const char* folder;
  } cases[] = {
      {"/A/b.docx", 0, "b.docx", "/A/"},
      {"/A/B/", 0, "", "/A/B/"},
      {"/A/B/", 1, "B", "/A/"},
      {"abc", 0, "", "abc/"},
      {"/", 0, "", "/"},
      {"/x", 1, "x", "/"},
      {"dir/\xc3\xa9t\xc3\xa9", 0, "\xc3\xa9t\xc3\xa9", "dir/"},
  };
  for (const Case& c : cases) {
    UniName name;
    char folder[512];
    EXPECT_EQ(SplitPath(c.path, &name, folder, c.drop), 0) << c.path;
    EXPECT_EQ(Text(name), c.name) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
  }
}

TEST(SplitPath, NeverCutsAPath) {
  UniName name;
  char folder[512];
  // A last component that is not a name in the file-name code page, or too
  // long for a UniName, fails instead of naming the folder.
  EXPECT_NE(SplitPath("/A/bad\xff", &name, folder, 0), 0);
  EXPECT_EQ(name.count, 0);
  EXPECT_STREQ(folder, "");
  std::string longName = "/A/" + std::string(300, 'n');
  EXPECT_NE(SplitPath(longName.c_str(), &name, folder, 0), 0);
  EXPECT_STREQ(folder, "");
  std::string longPath = "/" + std::string(600, 'p') + "/x";
  EXPECT_NE(SplitPath(longPath.c_str(), &name, folder, 0), 0);
  EXPECT_STREQ(folder, "");
  // An empty path is no folder, the root least of all.
  EXPECT_NE(SplitPath("", &name, folder, 0), 0);
  EXPECT_STREQ(folder, "");
}

TEST(MakeFullPath, JoinsWithoutASeparator) {
  UniName name;
  CToUniName(&name, "b.docx");
  char result[512];
  EXPECT_STREQ(MakeFullPath(&name, "/A/", result), "/A/b.docx");
  UniName empty{};
  EXPECT_STREQ(MakeFullPath(&empty, "/A/", result), "/A/");
  std::string longFolder = "/" + std::string(505, 'f') + "/";
  EXPECT_STREQ(MakeFullPath(&name, longFolder.c_str(), result), "");  // never cut
}

TEST(ProgramFolder, IsTheExecutablesFolder) {
  InitProgramFolder();
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string folder = exe.substr(0, exe.rfind('/') + 1);
  EXPECT_EQ(std::string(gProgramFolder), folder);
  char* copy = GetProgramFolder();
  EXPECT_EQ(std::string(copy), folder);
  EXPECT_NE(copy, gProgramFolder);
  char* first = GetProgramFile("Quillbarrow.map");
  EXPECT_EQ(std::string(first), folder + "Quillbarrow.map");
  char* second = GetProgramFile("Help");
  EXPECT_EQ(first, second);  // one shared buffer
  EXPECT_EQ(std::string(first), folder + "Help");
  GetExecutablePath();
  EXPECT_EQ(std::string(gExecutablePath), exe);
  EXPECT_EQ(std::string(gProgramName), "app_tests");
}

TEST(ProgramFolder, UnknownFolderGivesNoProgramFile) {
  char saved[512];
  std::strcpy(saved, gProgramFolder);
  gProgramFolder[0] = 0;
  EXPECT_STREQ(GetProgramFile("Quillbarrow.map"), "");
  std::strcpy(gProgramFolder, saved);
}

class FolderTest : public testing::Test {
 protected:
  void SetUp() override {
    gTempFolder[0] = gLogFolder[0] = gDesktopFolder[0] = 0;
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_DESKTOP_DIR");
  }
  void TearDown() override { gTempFolder[0] = gLogFolder[0] = gDesktopFolder[0] = 0; }
  TempHome home;
};

TEST_F(FolderTest, TempFolderIsMadePrivateUnderTheCache) {
  InitTempFolder();
  std::string expected = home.Join(".cache/quillbarrow/Temp/Quillbarrow temporary files/");
  EXPECT_EQ(std::string(gTempFolder), expected);
  EXPECT_TRUE(fs::is_directory(expected));
  struct stat st;
  ASSERT_EQ(stat(home.Join(".cache/quillbarrow").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // With both folders present nothing is made and the path is the same.
  std::ofstream(expected + "keep") << "x";
  gTempFolder[0] = 0;
  InitTempFolder();
  EXPECT_EQ(std::string(gTempFolder), expected);
  EXPECT_TRUE(fs::exists(expected + "keep"));
}

TEST_F(FolderTest, TempFolderBesideTheCacheWhenTempCannotBeMade) {
  fs::create_directories(home.Join(".cache/quillbarrow"));
  std::ofstream(home.Join(".cache/quillbarrow/Temp")) << "a file of that name";
  InitTempFolder();
  EXPECT_EQ(std::string(gTempFolder), home.Join(".cache/quillbarrow/Quillbarrow temporary files/"));
}

// Without a cache folder the temporary folder is a private one under
// TMPDIR, never the root.
TEST_F(FolderTest, NoCacheFolderMeansAPrivateTempFolderNotTheRoot) {
  fs::create_directories(home.Join(".cache"));
  fs::create_directories(home.Join("tmp"));
  std::ofstream(home.Join(".cache/quillbarrow")) << "not a folder";
  ScopedEnv tmp("TMPDIR", home.Join("tmp").c_str());
  testing::internal::CaptureStderr();
  InitTempFolder();
  testing::internal::GetCapturedStderr();
  const std::string made = gTempFolder, under = home.Join("tmp/quillbarrow-");
  EXPECT_EQ(made.compare(0, under.size(), under), 0) << made;
  EXPECT_EQ(made.back(), '/');
  EXPECT_TRUE(fs::is_directory(made));
}

TEST_F(FolderTest, LogAndDesktopFolders) {
  // Named whether the Documents folder is there or not; the first log makes it.
  InitLogFolder();
  EXPECT_EQ(std::string(gLogFolder), home.Join("Documents/Quillbarrow logs/"));
  EXPECT_FALSE(fs::exists(home.Join("Documents")));
  InitDesktopFolder();
  EXPECT_EQ(std::string(gDesktopFolder), home.Join("Desktop/"));
  EXPECT_FALSE(fs::exists(home.Join("Desktop")));  // neither tested nor made
  EXPECT_EQ(std::string(GetAppDataFolder()), home.Join(".config/"));
}

TEST(MainWindowHandle, NullUntilTheMainWindowExists) { EXPECT_EQ(MainWindowHandle(), nullptr); }

}  // namespace
