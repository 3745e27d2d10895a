// The file calls of the platform layer: errno mapped to error codes, reading
// and writing, regular files only, moves, locks, attributes and sorted walks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// Calls the form of Win32ErrorFromErrno that takes no path, so ENOENT has nothing to look at and
// gives the file error. EACCES, EPERM and EISDIR share ERROR_ACCESS_DENIED, so an errno cannot be
// worked back from the code.
TEST(ErrnoMapping, PosixFailuresBecomeWindowsErrors) {
  struct Case {
    int error;
    DWORD expected;
  } cases[] = {
      {0, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},
      {EEXIST, ERROR_FILE_EXISTS},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {ENOSPC, ERROR_DISK_FULL},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EBADF, ERROR_INVALID_HANDLE},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {EROFS, ERROR_WRITE_PROTECT},
      {EIO, ERROR_GEN_FAILURE},
  };
  // The loop sets no trace, so the errno streamed into the message is what names a failing row.
  // EXPECT lets the later rows run after one fails.
  for (const Case& c : cases) EXPECT_EQ(Win32ErrorFromErrno(c.error), c.expected) << "errno " << c.error;
}

// Given a path, ENOENT is split by the entry's parent: "/none.txt" lies in the home folder, which
// is there, so the file is missing; "/no/none.txt" lies in "/no", which is not, so the path is.
TEST(ErrnoMapping, MissingFolderIsPathNotFound) {
  TempHome home;
  EXPECT_EQ(Win32ErrorFromErrno(ENOENT, (home.Path() + "/none.txt").c_str()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Win32ErrorFromErrno(ENOENT, (home.Path() + "/no/none.txt").c_str()), ERROR_PATH_NOT_FOUND);
  // The same split has to reach a caller through a failed open and GetLastError, not just through
  // the direct call.
  HANDLE h = CreateFileA((home.Path() + "/no/none.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The folder of a missing entry is looked at only when the error is asked
// for, yet the answer is what the failed call met: a folder the layer makes
// or removes before the question changes nothing, and a later call's own
// error replaces it.
TEST(ErrnoMapping, AMissingEntryIsToldApartWhenAskedLateAsWhenItFailed) {
  // The expected error follows folderThere except in the last row, where the step fails with an
  // error of its own. With "folder made" and the folder missing at first, looking at the disk only
  // when asked would find the folder and say ERROR_FILE_NOT_FOUND; the right answer is still
  // ERROR_PATH_NOT_FOUND.
  const struct {
    const char* step;
    bool folderThere;  // when the call fails
    DWORD expected;
  } cases[] = {
      {"nothing", false, ERROR_PATH_NOT_FOUND},          {"nothing", true, ERROR_FILE_NOT_FOUND},
      {"folder made", false, ERROR_PATH_NOT_FOUND},      {"folder removed", true, ERROR_FILE_NOT_FOUND},
      {"folder moved away", true, ERROR_FILE_NOT_FOUND}, {"another call fails", false, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    // The folder's state is part of the trace because the step "nothing" stands in two rows.
    SCOPED_TRACE(std::string(c.step) + (c.folderThere ? ", folder there" : ", folder missing"));
    TempHome home;
    const std::string folder = home.Path() + "/sub";
    if (c.folderThere) {
      ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }
    // This failure is the one asked about further down. GetLastError must not be called before the
    // step has run, or the row would no longer test a late question.
    EXPECT_EQ(GetFileAttributesA((folder + "/none.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    const std::string step = c.step;
    if (step == "folder made") {
      // The steps use the layer's own calls, not std::filesystem, since it is changes made through
      // the layer that must not alter the pending answer. They succeed, and a success must leave
      // the earlier error standing.
      ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    } else if (step == "folder removed") {
      ASSERT_TRUE(RemoveDirectoryA(folder.c_str()));
    } else if (step == "folder moved away") {
      ASSERT_TRUE(MoveFileA(folder.c_str(), (folder + ".old").c_str()));
    } else if (step == "another call fails") {
      // Opening a folder as a file fails with ERROR_ACCESS_DENIED, which must take the place of
      // the missing entry's error.
      EXPECT_EQ(CreateFileA(home.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(GetLastError(), c.expected);
    // Asked twice on purpose: reading the error neither clears it nor makes it come out
    // differently the second time.
    EXPECT_EQ(GetLastError(), c.expected);
  }
}

// One handle is carried through the whole test, so each step builds on the size and position that
// the one before left: 11 bytes written, a read from offset 6, then a cut at 5.
TEST(FileApi, CreateReadWriteAndSizes) {
  TempHome home;
  std::string path = home.Path() + "/f.bin";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // CREATE_NEW refuses a name that is taken, here by the file that the first handle still holds
  // open.
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &done, nullptr));
  EXPECT_EQ(done, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  // Offset 6 of the 11 bytes leaves 5, "world". The read below asks for 16 and still succeeds; the
  // count in done tells how much came.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buffer[16] = {0};
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(std::string(buffer, 5), "world");
  // 100 back from the end of 11 bytes would be offset -89. The call must fail and not stop at 0.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  // SetEndOfFile cuts at the handle's position, so this seek decides the new size, 5.
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  ASSERT_TRUE(CloseHandle(h));
  // The ASSERT_NE after the open rules out the first branch, so what CloseHandle gets here is
  // INVALID_HANDLE_VALUE.
  EXPECT_FALSE(CloseHandle(h == INVALID_HANDLE_VALUE ? nullptr : INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A folder is not opened as a file.
  EXPECT_EQ(CreateFileA(home.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Only regular files are opened, and the open never waits: a pipe without a
// writer, a socket and a device are refused at once, for reading as for
// writing. A link is followed for reading, never for writing.
TEST(FileApi, OnlyRegularFilesOpenAndNothingIsWrittenThroughALink) {
  TempHome home;
  std::string pipe = home.Path() + "/pipe";
  // Opening a FIFO for reading alone waits for a writer in a plain blocking open, so a regression
  // here could show as a hang. Opening it for both reading and writing does not wait on Linux, so
  // that row tests the refusal by kind.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string socketPath = home.Path() + "/socket";
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  // bind alone puts the socket's entry in the folder. There is no listen, as only the kind of the
  // entry matters here.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string file = home.Path() + "/file";
  std::ofstream(file) << "abc";
  std::string link = home.Path() + "/link";
  fs::create_symlink(file, link);
  std::string dangling = home.Path() + "/dangling";
  fs::create_symlink(home.Path() + "/nowhere", dangling);

  // The last row opens the target itself with the access that is refused through the link, which
  // pins the refusal on the link. CREATE_ALWAYS through a followed link would empty the target,
  // and OPEN_ALWAYS or CREATE_NEW through the dangling one could make a file at "nowhere"; the
  // checks after the loop look for both.
  const struct {
    std::string path;
    DWORD access, disposition;
    bool opens;
  } cases[] = {
      {pipe, GENERIC_READ, OPEN_EXISTING, false},
      {pipe, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, false},
      {socketPath, GENERIC_READ, OPEN_EXISTING, false},
      {"/dev/null", GENERIC_READ, OPEN_EXISTING, false},
      {link, GENERIC_READ, OPEN_EXISTING, true},
      {link, GENERIC_WRITE, OPEN_EXISTING, false},
      {link, GENERIC_WRITE, CREATE_ALWAYS, false},
      {dangling, GENERIC_WRITE, OPEN_ALWAYS, false},
      {dangling, GENERIC_WRITE, CREATE_NEW, false},
      {file, GENERIC_WRITE, OPEN_EXISTING, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.access) + " " + std::to_string(c.disposition));
    HANDLE h = CreateFileA(c.path.c_str(), c.access, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  close(listener);
  std::ifstream in(file);
  std::string text;
  in >> text;
  // The text is intact, so no refused row emptied the target before failing, and OPEN_EXISTING for
  // writing kept the content.
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(fs::exists(home.Path() + "/nowhere"));
  // A dangling link is an entry all the same: its name is taken.
  EXPECT_EQ(GetFileAttributesA(dangling.c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
  // A link that points somewhere reports its target and that it is a link.
  EXPECT_EQ(GetFileAttributesA(link.c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
  // A link to a folder carries both bits, while the folder under its own name has the directory
  // bit alone.
  std::string folderLink = home.Path() + "/folder-link";
  ASSERT_EQ(symlink(home.Path().c_str(), folderLink.c_str()), 0);
  EXPECT_EQ(GetFileAttributesA(folderLink.c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA(home.Path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

// MoveFileA never replaces an entry of the new name; MoveFileExA with
// MOVEFILE_REPLACE_EXISTING replaces a file, never a folder.
TEST(FileApi, MovesReplaceOnlyWhenAskedAndNeverAFolder) {
  TempHome home;
  // The temporary stream closes at the end of its statement, so the text is in the file before the
  // next call. The reader below takes one word, so texts must hold no spaces; a missing file reads
  // as "".
  auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::string text;
    in >> text;
    return text;
  };
  std::string from = home.Path() + "/from", to = home.Path() + "/to", folder = home.Path() + "/folder";
  write(from, "new");
  write(to, "old");
  fs::create_directories(folder);
  // The refused moves must leave the source in place as well, since the replacing move further
  // down still needs it.
  EXPECT_FALSE(MoveFileA(from.c_str(), to.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(read(to), "old");
  EXPECT_FALSE(MoveFileA(from.c_str(), folder.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(MoveFileExA(from.c_str(), folder.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(read(to), "new");
  EXPECT_FALSE(fs::exists(from));
  std::string free = home.Path() + "/free";
  EXPECT_TRUE(MoveFileA(to.c_str(), free.c_str()));
  EXPECT_EQ(read(free), "new");
  // Here the source is gone and the new name is taken too. The missing source is what gets
  // reported, not ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(MoveFileA(to.c_str(), free.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
  EXPECT_FALSE(fs::exists(folder));
}

// A lock belongs to its handle: a second handle fails at once while it is
// held, and takes it once the first is closed.
TEST(FileApi, AnExclusiveLockHoldsUntilItsHandleCloses) {
  TempHome home;
  std::string path = home.Path() + "/lock";
  // OPEN_ALWAYS lets the first call make the file and the second open it. Both handles belong to
  // one process, so a lock owned by the process, as with classic POSIX record locks, would not set
  // them against each other.
  auto open = [&] {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  };
  // Without LOCKFILE_FAIL_IMMEDIATELY the second request would wait for a lock that this same
  // thread holds, and the test would never end.
  constexpr DWORD kAtOnce = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  HANDLE first = open(), second = open();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(LockFileEx(first, kAtOnce, 0, 1, 0, nullptr));
  EXPECT_FALSE(LockFileEx(second, kAtOnce, 0, 1, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  // There is no unlock call: closing the handle is what has to free the lock.
  CloseHandle(first);
  EXPECT_TRUE(LockFileEx(second, kAtOnce, 0, 1, 0, nullptr));
  CloseHandle(second);
}

TEST(FileApi, AttributesDeleteAndFolders) {
  TempHome home;
  std::string folder = home.Path() + "/d";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetFileAttributesA(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  std::ofstream(folder + "/plain") << "abc";
  std::ofstream(folder + "/.dot") << "abc";
  // FILE_ATTRIBUTE_NORMAL stands for the lack of any other attribute, and a leading dot alone
  // makes a file hidden.
  EXPECT_EQ(GetFileAttributesA((folder + "/plain").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA((folder + "/.dot").c_str()), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA((folder + "/none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA((folder + "/plain").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 3u);
  // The high half counts steps of about 429 seconds from the year 1601, so any present-day time
  // has it above zero.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  ASSERT_TRUE(SetFileAttributesA((folder + "/plain").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA((folder + "/plain").c_str()), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(DeleteFileA((folder + "/plain").c_str()));  // read-only files stay, as on Windows
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Setting FILE_ATTRIBUTE_NORMAL takes read-only away again, without which the delete below would
  // fail like the one above.
  ASSERT_TRUE(SetFileAttributesA((folder + "/plain").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA((folder + "/plain").c_str()));
  EXPECT_FALSE(DeleteFileA(folder.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// The basic look answers what the full one does (whether the entry is there,
// with the same error when it is not, a folder, read-only, a link, a dot
// name, the size and times) but for the attributes kept aside.
TEST(FileApi, TheBasicLookAnswersAllButTheAttributesKeptAside) {
  TempHome home;
  const std::string folder = home.Path() + "/d";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  std::ofstream(folder + "/plain") << "abc";
  std::ofstream(folder + "/.dot") << "abcd";
  std::ofstream(folder + "/marked") << "ab";
  std::ofstream(folder + "/locked") << "a";
  ASSERT_TRUE(SetFileAttributesA((folder + "/locked").c_str(), FILE_ATTRIBUTE_READONLY));
  // The targets are relative, so they resolve from the folder that holds the link, not from the
  // current one.
  ASSERT_EQ(symlink("plain", (folder + "/link").c_str()), 0);
  ASSERT_EQ(symlink("none", (folder + "/dangling").c_str()), 0);
  // Kept aside only where the file system takes user extended attributes.
  const bool marked = SetFileAttributesA((folder + "/marked").c_str(), FILE_ATTRIBUTE_HIDDEN);
  // Sizes are those of what a link leads to: "/link" gives 3, the length of "abc", not 5 for the
  // text "plain", and the dangling link gives 0. "/marked" is expected as normal although it was
  // set hidden, since that is the attribute the basic look leaves out.
  const struct {
    const char* name;
    DWORD basic;  // the basic look's attributes; 0: it fails
    DWORD size;
    DWORD error;
  } cases[] = {
      {"", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {"/plain", FILE_ATTRIBUTE_NORMAL, 3, 0},
      {"/.dot", FILE_ATTRIBUTE_HIDDEN, 4, 0},
      {"/marked", FILE_ATTRIBUTE_NORMAL, 2, 0},
      {"/locked", FILE_ATTRIBUTE_READONLY, 1, 0},
      {"/link", FILE_ATTRIBUTE_REPARSE_POINT, 3, 0},
      {"/dangling", FILE_ATTRIBUTE_REPARSE_POINT, 0, 0},
      {"/none", 0, 0, ERROR_FILE_NOT_FOUND},
      {"/no/none", 0, 0, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + c.name;
    WIN32_FILE_ATTRIBUTE_DATA basic{}, full{};
    const BOOL found = GetFileBasicInfoA(path.c_str(), &basic);
    EXPECT_EQ(found, c.basic != 0);
    if (!found) {
      // The error is read before the full look runs, as that call fails too and would set its own.
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_FALSE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &full));
      continue;
    }
    EXPECT_EQ(basic.dwFileAttributes, c.basic);
    EXPECT_EQ(basic.nFileSizeLow, c.size);
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &full));
    // If the file system refused the attribute, marked is false and both looks have to agree on
    // this file as on the others. If it was kept, hidden replaces FILE_ATTRIBUTE_NORMAL in the
    // full look and is not added to it.
    const DWORD keptAside = std::string(c.name) == "/marked" && marked ? FILE_ATTRIBUTE_HIDDEN : 0;
    EXPECT_EQ(full.dwFileAttributes, keptAside ? keptAside : basic.dwFileAttributes);
    EXPECT_EQ(full.nFileSizeLow, basic.nFileSizeLow);
    EXPECT_EQ(full.nFileSizeHigh, basic.nFileSizeHigh);
    EXPECT_EQ(full.ftLastWriteTime.dwLowDateTime, basic.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(full.ftLastWriteTime.dwHighDateTime, basic.ftLastWriteTime.dwHighDateTime);
  }
  EXPECT_FALSE(GetFileBasicInfoA(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A handle looked at by its open answers sizes and identities from that look
// only while nothing has been done on it and the layer has changed no file;
// whatever the step in between, the answers are those of the file as it is.
TEST(FileApi, SizesAndPositionsOfAHandleFollowEveryChange) {
  TempHome home;
  const std::string path = home.Path() + "/f.bin";
  auto openAt = [&](DWORD access) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  };
  // Each row starts from "abcde". Writing "fgh" at the end gives 5 + 3 = 8 bytes; reading two
  // bytes leaves the position at 2, so 'c' comes next. A firstRead of 0 means that the reader is
  // at the end and gets no byte.
  const struct {
    const char* step;
    uint64_t size;   // of the file after the step
    DWORD position;  // of the reading handle after the step
    char firstRead;  // what the reading handle reads next
  } cases[] = {
      {"nothing", 5, 0, 'a'},
      {"write through another handle", 8, 0, 'a'},
      {"shorten through another handle", 2, 0, 'a'},
      {"read two bytes", 5, 2, 'c'},
      {"read two, seek back to 0", 5, 0, 'a'},
      {"delete and make it again", 1, 0, 'z'},
      {"made over empty through another handle", 0, 0, 0},
      {"another file made beside it", 5, 0, 'a'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // Puts the file back for every row before the reader opens it. The ".new" file of the last row
    // is not removed, so a second row with that step would fail at CREATE_NEW.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "abcde";
    HANDLE reader = openAt(GENERIC_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const std::string step = c.step;
    char bytes[8] = {};
    DWORD done = 0;
    if (step == "write through another handle" || step == "shorten through another handle") {
      HANDLE writer = openAt(GENERIC_READ | GENERIC_WRITE);
      ASSERT_NE(writer, INVALID_HANDLE_VALUE);
      if (step[0] == 'w') {
        ASSERT_EQ(SetFilePointer(writer, 0, nullptr, FILE_END), 5u);
        ASSERT_TRUE(WriteFile(writer, "fgh", 3, &done, nullptr));
      } else {
        ASSERT_EQ(SetFilePointer(writer, 2, nullptr, FILE_BEGIN), 2u);
        ASSERT_TRUE(SetEndOfFile(writer));
      }
      CloseHandle(writer);
    } else if (step.rfind("read two", 0) == 0) {
      ASSERT_TRUE(ReadFile(reader, bytes, 2, &done, nullptr));
      if (step.find("seek") != std::string::npos) {
        EXPECT_EQ(SetFilePointer(reader, 0, nullptr, FILE_BEGIN), 0u);
      }
    } else if (step == "made over empty through another handle") {
      HANDLE over =
          CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      // CREATE_ALWAYS has to empty the file in place: the reader stays open, and its index is
      // compared below with the one now under the path, which a file swapped in would not match.
      ASSERT_NE(over, INVALID_HANDLE_VALUE);
      CloseHandle(over);
    } else if (step == "another file made beside it") {
      HANDLE beside = CreateFileA((path + ".new").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, 0, nullptr);
      ASSERT_NE(beside, INVALID_HANDLE_VALUE);
      CloseHandle(beside);
    } else if (step == "delete and make it again") {
      // The open reader keeps meaning the deleted file, so it is closed and opened anew before the
      // checks. These then show that nothing remembered of the old file is given for the new one.
      ASSERT_TRUE(DeleteFileA(path.c_str()));
      HANDLE made =
          CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(made, INVALID_HANDLE_VALUE);
      ASSERT_TRUE(WriteFile(made, "z", 1, &done, nullptr));
      CloseHandle(made);
      CloseHandle(reader);
      reader = openAt(GENERIC_READ);
      ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    }
    // Size and identity are asked before any seek below, because using the handle would end the
    // state in which the look from the open may still answer.
    EXPECT_EQ(GetFileSize(reader, nullptr), DWORD(c.size));
    BY_HANDLE_FILE_INFORMATION information;
    ASSERT_TRUE(GetFileInformationByHandle(reader, &information));
    EXPECT_EQ(information.nFileSizeLow, DWORD(c.size));
    // stat goes past the layer, so the index is compared with what the system itself reports. Only
    // the low 32 bits are compared.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(information.nFileIndexLow, DWORD(uint64_t(st.st_ino) & 0xFFFFFFFF));
    // A move by 0 from the current place reads the position without changing it. The seek to the
    // end does move it, so the one after puts it back for the read.
    EXPECT_EQ(SetFilePointer(reader, 0, nullptr, FILE_CURRENT), c.position);
    EXPECT_EQ(SetFilePointer(reader, 0, nullptr, FILE_END), DWORD(c.size));
    EXPECT_EQ(SetFilePointer(reader, LONG(c.position), nullptr, FILE_BEGIN), c.position);
    // The "read two" steps left 'a' here, which would pass for a byte read by the last call.
    bytes[0] = 0;
    ASSERT_TRUE(ReadFile(reader, bytes, 1, &done, nullptr));
    EXPECT_EQ(done, c.firstRead ? 1u : 0u);
    EXPECT_EQ(bytes[0], c.firstRead);
    CloseHandle(reader);
  }
}

// Gives the names in the order the walk yields them, or an empty list if the first call finds
// nothing. The loop tests at its end because FindFirstFileA has already filled in the first entry.
std::vector<std::string> Listing(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileA(find, &data));
  // FindNextFileA also returns false on a real failure, so the error tells a finished walk from a
  // broken one. It has to be read before FindClose, another call of the layer.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(find));
  return names;
}

TEST(FileApi, FolderWalksAreSortedByNameWithCaseIgnoredThenBytes) {
  TempHome home;
  std::string folder = home.Path() + "/w";
  fs::create_directories(folder + "/Zeta");
  for (const char* n : {"b", "B", "a.txt", "A.TXT", "_x", "10", "9", ".dot"})
    std::ofstream(folder + "/" + n) << n;
  // "_x" comes last because case is folded upwards: 'Z' is 0x5A and '_' 0x5F, whereas 'z' at 0x7A
  // would sort after it. "10" precedes "9" as text, not as a number, and "A.TXT" precedes "a.txt"
  // by its bytes once the folded names tie.
  EXPECT_EQ(Listing(folder + "/*"), (std::vector<std::string>{".", "..", ".dot", "10", "9", "A.TXT", "a.txt",
                                                              "B", "b", "Zeta", "_x"}));
  // Case is ignored for sorting but not for matching, so "A.TXT" is left out.
  EXPECT_EQ(Listing(folder + "/*.txt"), (std::vector<std::string>{"a.txt"}));
  WIN32_FIND_DATAA data;
  // A folder that is there but holds no match gives the file error; a folder that is missing gives
  // the path error.
  EXPECT_EQ(FindFirstFileA((folder + "/*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA((folder + "/missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  HANDLE find = FindFirstFileA((folder + "/Z*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(find);

  // Links are listed as links, those that point nowhere or cannot be followed too.
  const struct {
    const char* name;
    std::string target;
    DWORD attributes;
  } links[] = {
      {"link-dangling", folder + "/nowhere", FILE_ATTRIBUTE_REPARSE_POINT},
      {"link-loop", folder + "/link-loop", FILE_ATTRIBUTE_REPARSE_POINT},
      {"link-to-folder", folder + "/Zeta", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {"link-to-file", folder + "/10", FILE_ATTRIBUTE_REPARSE_POINT},
  };
  // The links are made after the listings above, whose expected names do not include them. Each is
  // then looked up by its exact name, with no wildcard. "link-loop" points at itself, so following
  // it can never reach a target, yet it must be found.
  for (const auto& l : links) {
    SCOPED_TRACE(l.name);
    ASSERT_EQ(symlink(l.target.c_str(), (folder + "/" + l.name).c_str()), 0);
    find = FindFirstFileA((folder + "/" + l.name).c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, l.name);
    EXPECT_EQ(data.dwFileAttributes, l.attributes);
    FindClose(find);
  }
}

TEST(ModulePath, IsTheRunningExecutable) {
  char path[512];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::string(path), fs::read_symlink("/proc/self/exe").string());
  char tiny[4];
  // Three characters and the terminator cannot hold the path, and the call must answer 0 instead
  // of giving the first part of it.
  EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 0u);  // never cut
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
