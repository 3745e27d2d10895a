// The output placement helpers of the shell that the export engine leans on:
// the writable-folder probe and the fallback folder in Documents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/OEngineShell.h"
#include "foundation/OFail.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OrvexTask.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// fails when the file is gone.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The names left in a folder.
std::vector<std::string> Names(const fs::path& folder) {
  // Directory iteration has no fixed order, so the names are sorted to compare with a fixed list.
  // Names starting with a dot are listed too, which is how a leftover probe file would show up.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(IsFolderWritable, AFolderWithOrWithoutItsSeparator) {
  TempHome home;
  fs::create_directories(home.Join("out"));
  EXPECT_EQ(IsFolderWritable(home.Join("out").c_str()), 1);
  EXPECT_EQ(IsFolderWritable((home.Join("out") + "/").c_str()), 1);
  // The probe leaves nothing behind.
  EXPECT_TRUE(Names(home.Join("out")).empty());
}

TEST(IsFolderWritable, AFileOfTheProbeNameIsNotReplaced) {
  TempHome home;
  fs::create_directories(home.Join("out"));
  // The name holds the id of this process, which is also the one that runs the probe, so the two
  // meet on the same file.
  const std::string probe = ".Quillbarrow." + std::to_string(getpid()) + ".tmp";
  { std::ofstream(home.Join("out/" + probe)) << "mine"; }
  EXPECT_EQ(IsFolderWritable(home.Join("out/").c_str()), 1);
  EXPECT_EQ(ReadAll(home.Join("out/" + probe)), "mine");
  // Exactly one name may remain: a probe that fell back to another name must have removed that
  // file as well.
  EXPECT_EQ(Names(home.Join("out")), std::vector<std::string>{probe});
}

TEST(IsFolderWritable, WhatIsNoFolderIsNotWritable) {
  TempHome home;
  { std::ofstream(home.Join("file")) << "x"; }
  // A regular file counts as no folder with or without the trailing separator, and the empty path
  // is refused too.
  const std::string cases[] = {"", home.Join("missing"), home.Join("missing/"), home.Join("file"),
                               home.Join("file/")};
  for (const std::string& path : cases) EXPECT_EQ(IsFolderWritable(path.c_str()), 0) << path;
}

TEST(GetConvertedFilesFolder, MadeInDocumentsOnFirstUseAndFoundAfterwards) {
  TempHome home;
  fs::create_directories(home.Join("Documents"));
  const std::string expected = home.Join("Documents/Quillbarrow converted files/");
  EXPECT_EQ(std::string(GetConvertedFilesFolder()), expected);
  EXPECT_TRUE(fs::is_directory(expected));
  { std::ofstream(expected + "kept.rtf") << "x"; }
  // The second call meets a folder that already holds a file; kept.rtf still being there shows
  // that the folder was neither emptied nor made anew.
  EXPECT_EQ(std::string(GetConvertedFilesFolder()), expected);
  EXPECT_EQ(Names(expected), std::vector<std::string>{"kept.rtf"});
}

// Without a Documents folder (a server's home) the folder is made with it.
TEST(GetConvertedFilesFolder, IsMadeWithTheDocumentsFolder) {
  TempHome home;
  EXPECT_EQ(std::string(GetConvertedFilesFolder()), home.Join("Documents/Quillbarrow converted files/"));
  EXPECT_TRUE(fs::is_directory(home.Join("Documents/Quillbarrow converted files")));
}

TEST(GetConvertedFilesFolder, RaisesInsteadOfAnsweringTheRoot) {
  for (const char* inTheWay : {"Documents", "Documents/Quillbarrow converted files"}) {
    SCOPED_TRACE(inTheWay);
    TempHome home;
    // For "Documents" the parent is the home itself; for the longer path it is Documents, which
    // has to exist before the file can be put inside it.
    fs::create_directories(fs::path(home.Join(inTheWay)).parent_path());
    std::ofstream(home.Join(inTheWay)) << "x";
    try {
      GetConvertedFilesFolder();
      // Reached only when the call returns. The failure is not fatal, so the check of the file's
      // content below still runs.
      ADD_FAILURE() << "no failure";
    } catch (const CFail& fail) {
      EXPECT_EQ(fail.fCode, kNotAFolder);
      EXPECT_STREQ(fail.fUnitName, "Orvex");
    }
    EXPECT_EQ(ReadAll(home.Join(inTheWay)), "x");
  }
}

}  // namespace
