// Message boxes of the platform layer, and the identity of files and folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

TEST(MessageBox, TheDefaultButtonOrAScriptedOneAnswers) {
  std::vector<MessageBoxQuestion> asked;
  SetMessageBoxRecord(&asked);
  // An answer left over from another test would answer the first box here.
  ClearMessageBoxScript();
  const struct {
    UINT type;
    int scripted;  // 0: none
    int answer;
  } cases[] = {
      {MB_OK, 0, IDOK},
      {MB_YESNO, 0, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, 0, IDOK},  // no third button
      {MB_YESNO, IDNO, IDNO},
      {MB_YESNO, IDCANCEL, IDYES},  // not a button of the type
      {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
      {MB_RETRYCANCEL | MB_ICONWARNING, 0, IDRETRY},
  };
  for (const auto& c : cases) {
    // A scripted answer serves one box. IDCANCEL, which a Yes/No box lacks, gives way to the
    // default and must be used up all the same, or it would stand in the way of the rows after it.
    if (c.scripted) ScriptMessageBoxAnswer(c.scripted);
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Question", c.type), c.answer) << c.type;
  }
  // Asserted, since the checks below index questions 0 and 8.
  ASSERT_EQ(asked.size(), sizeof cases / sizeof cases[0]);
  EXPECT_EQ(asked[0].text, "Go on?");
  EXPECT_EQ(asked[0].caption, "Question");
  EXPECT_EQ(asked[8].type, MB_RETRYCANCEL | MB_ICONWARNING);
  SetMessageBoxRecord(nullptr);
}

TEST(FileInformation, AFolderAndItsLinkAreOneObject) {
  TempHome home;
  std::string folder = home.Join("f"), other = home.Join("g");
  fs::create_directories(folder);
  fs::create_directories(other);
  ASSERT_EQ(symlink(folder.c_str(), home.Join("link").c_str()), 0);
  // The temporary stream closes at the end of this statement, so the byte is written out before
  // the file's size is read.
  std::ofstream(home.Join("f/file")) << "x";

  // Opens the path just long enough to read its information, and closes the handle whether or not
  // that worked. The backup flag is what lets a folder be opened at all.
  auto Id = [](const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BOOL ok = GetFileInformationByHandle(h, info);
    CloseHandle(h);
    return ok == TRUE;
  };
  BY_HANDLE_FILE_INFORMATION a, b, c, d;
  ASSERT_TRUE(Id(folder, &a));
  ASSERT_TRUE(Id(home.Join("link"), &b));
  ASSERT_TRUE(Id(other, &c));
  ASSERT_TRUE(Id(home.Join("f/file"), &d));
  EXPECT_TRUE(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(d.nFileSizeLow, 1u);
  // The volume's serial number and both halves of the index together identify an object. The link
  // shows the folder's own values, since opening it follows the link.
  EXPECT_EQ(a.dwVolumeSerialNumber, b.dwVolumeSerialNumber);
  EXPECT_EQ(a.nFileIndexLow, b.nFileIndexLow);
  EXPECT_EQ(a.nFileIndexHigh, b.nFileIndexHigh);
  // One half alone may agree between two different folders, so it is the pair that has to differ.
  EXPECT_FALSE(a.nFileIndexLow == c.nFileIndexLow && a.nFileIndexHigh == c.nFileIndexHigh);

  // Without the flag, or for writing, a folder is not opened.
  EXPECT_EQ(CreateFileA(folder.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileA(folder.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileInformationByHandle(nullptr, &a), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
