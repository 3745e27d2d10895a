// The file object: create, open, read and write at origins, gathered writes,
// temporary and unique names, folder walks, renames, and claiming the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "platform/resources.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

constexpr FileTypeCode kAny = MakeTypeCode('?', '?', '?', '?');
constexpr uint32_t kReadWrite = GENERIC_READ | GENERIC_WRITE;

class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home.Join("work"));
    work = home.Join("work") + "/";
    fs::create_directories(home.Join("temp"));
    std::snprintf(gTempFolder, sizeof gTempFolder, "%s/", home.Join("temp").c_str());
  }
  void TearDown() override { gTempFolder[0] = 0; }

  void Put(const std::string& relative, const std::string& bytes) {
    std::ofstream(work + relative, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& relative) {
    std::ifstream in(work + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool There(const std::string& relative) { return fs::exists(fs::symlink_status(work + relative)); }

  TempHome home;
  std::string work;
};

TEST_F(FileTest, CreateLeavesTheFileClosedAndEmpty) {
  CFile file("new.txt", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(file.Exists(), 0);
  ASSERT_EQ(file.Create(0), 0);
  EXPECT_EQ(file.Exists(), 1);
  EXPECT_EQ(file.fileHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(file.Write("x", 1, 0, 0), kNotOpen);
  EXPECT_EQ(Get("new.txt"), "");
}

TEST_F(FileTest, CreateWithoutReplaceKeepsAnExistingFile) {
  Put("old.txt", "keep me");
  CFile file("old.txt", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(file.Create(0), int32_t(ERROR_FILE_EXISTS));
  EXPECT_EQ(Get("old.txt"), "keep me");
  EXPECT_EQ(file.Create(1), 0);
  EXPECT_EQ(Get("old.txt"), "");
}

TEST_F(FileTest, OpenReadsAndWritesAtTheGivenOrigins) {
  Put("data.bin", "0123456789");
  CFile file("data.bin", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  CFile missing("none.bin", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(missing.Open(), int32_t(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(file.Open(), 0);
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_EQ(file.Read(buffer, 3, 0, 2), 0);
  EXPECT_EQ(std::string(buffer, 3), "234");
  ASSERT_EQ(file.Read(buffer, 2, 1, 1), 0);  // from the current position (5), one on
  EXPECT_EQ(std::string(buffer, 2), "67");
  // From the current position itself: reads and writes go on where the last ended.
  ASSERT_EQ(file.Read(buffer, 1, 1, 0), 0);
  EXPECT_EQ(buffer[0], '8');
  ASSERT_EQ(file.Write("X", 1, 1, 0), 0);
  // Reading past the end succeeds with what there is; the rest stays.
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_EQ(file.Read(buffer, 8, 2, -3), 0);
  EXPECT_EQ(std::string(buffer, 8), "78X#####");
  uint32_t position = 0;
  ASSERT_EQ(file.Tell(&position), 0);
  EXPECT_EQ(position, 10u);
  ASSERT_EQ(file.Write("AB", 2, 0, 0), 0);
  ASSERT_EQ(file.Write("Z", 1, 2, 0), 0);
  EXPECT_EQ(file.Read(buffer, 1, 0, -1), int32_t(ERROR_NEGATIVE_SEEK));
  uint32_t size = 0;
  ASSERT_EQ(file.GetSize(&size), 0);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(file.SizeOrZero(), 11u);
  ASSERT_EQ(file.SetSize(4), 0);
  ASSERT_EQ(file.Tell(&position), 0);
  EXPECT_EQ(position, 4u);
  ASSERT_EQ(file.Seek(0, 1), 0);
  ASSERT_EQ(file.Tell(&position), 0);
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(Get("data.bin"), "AB23");
}

// Writes at the current position, of sizes that fill, cross and pass the
// gathering block, interleaved with every operation that must see them: a
// gathering file, written through Write or through WriteGathered, answers
// each step as a plain one does and ends with the same bytes.
TEST_F(FileTest, GatheredWritesAnswerAndEndAsPlainWrites) {
  std::string big(70000, 'b');
  std::string fill(65530, 'f');
  std::string rest(65534, 'r');
  enum Mode { kPlain, kGathered, kThroughWriteGathered };
  std::vector<std::string> plain;
  for (Mode mode : {kPlain, kGathered, kThroughWriteGathered}) {
    const std::string name = "file" + std::to_string(int(mode)) + ".bin";
    Put(name, "");
    CFile file(name.c_str(), work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
    ASSERT_EQ(file.Open(), 0);
    if (mode != kPlain) file.GatherWrites();
    auto write = [&](const void* bytes, uint32_t count, int16_t origin, int32_t offset) {
      if (mode == kThroughWriteGathered && origin == 1 && offset == 0)
        return file.WriteGathered(bytes, count);
      return file.Write(bytes, count, origin, offset);
    };
    std::vector<std::string> answers;
    auto note = [&](const char* what, int32_t status, uint32_t value) {
      answers.push_back(std::string(what) + " " + std::to_string(status) + " " + std::to_string(value));
    };
    uint32_t value = 0;
    note("write", write("abc", 3, 1, 0), 0);
    note("tell", file.Tell(&value), value);
    note("write", write(fill.data(), uint32_t(fill.size()), 1, 0), 0);
    note("write", write("0123456789", 10, 1, 0), 0);  // crosses the block
    note("size", file.GetSize(&value), value);
    note("write", write(big.data(), uint32_t(big.size()), 1, 0), 0);  // passes it
    note("write", write("xy", 2, 1, 0), 0);
    note("write", write(rest.data(), uint32_t(rest.size()), 1, 0), 0);  // fills it to its end
    note("size", file.GetSize(&value), value);
    char buffer[4] = {};
    note("read", file.Read(buffer, 2, 0, 1), uint32_t(buffer[0]));
    note("write", write("Q", 1, 1, 0), 0);  // lands after what was read
    note("seek", file.Seek(0, 0), 0);
    note("write", write("S", 1, 1, 0), 0);
    note("write", write("E", 1, 2, 0), 0);
    note("write", write("tail", 4, 1, 0), 0);
    note("setsize", file.SetSize(5), 0);
    note("write", write("+", 1, 2, 0), 0);
    note("write", write("z", 1, 1, 0), 0);
    note("close", file.Close(), 0);
    answers.push_back(Get(name));
    if (mode == kPlain)
      plain = answers;
    else
      EXPECT_EQ(answers, plain) << int(mode);
    EXPECT_EQ(Get(name), "SbcQf+z") << int(mode);
  }
}

// A write that fails when the gathered bytes reach the file gives the failure
// of a plain write, from the operation that wrote them; a delete drops them.
TEST_F(FileTest, AGatheredWriteFailsWithThePlainWritesCode) {
  Put("read-only.bin", "kept");
  CFile plain("read-only.bin", work.c_str(), kAny, kAny, 1, 0, GENERIC_READ, GENERIC_READ);
  ASSERT_EQ(plain.Open(), 0);
  const int32_t failure = plain.Write("x", 1, 1, 0);
  EXPECT_NE(failure, 0);
  for (const char* step : {"flush", "close", "tell"}) {
    CFile file("read-only.bin", work.c_str(), kAny, kAny, 1, 0, GENERIC_READ, GENERIC_READ);
    ASSERT_EQ(file.Open(), 0);
    file.GatherWrites();
    EXPECT_EQ(file.Write("x", 1, 1, 0), 0) << step;
    uint32_t position = 0;
    int32_t status = std::string(step) == "flush"   ? file.Flush()
                     : std::string(step) == "close" ? file.Close()
                                                    : file.Tell(&position);
    EXPECT_EQ(status, failure) << step;
    EXPECT_EQ(file.Flush(), 0) << step;  // the failed bytes are not written again
  }
  EXPECT_EQ(Get("read-only.bin"), "kept");
  Put("dropped.bin", "");
  CFile file("dropped.bin", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  ASSERT_EQ(file.Open(), 0);
  file.GatherWrites();
  ASSERT_EQ(file.Write("x", 1, 1, 0), 0);
  EXPECT_EQ(file.Delete(), 0);
  EXPECT_FALSE(There("dropped.bin"));
}

TEST_F(FileTest, DataOperationsOnAClosedFileAreNotOpen) {
  CFile file("closed.bin", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  char buffer[4];
  uint32_t value = 0;
  EXPECT_EQ(file.Read(buffer, 4, 0, 0), kNotOpen);
  EXPECT_EQ(file.Write(buffer, 4, 0, 0), kNotOpen);
  file.GatherWrites();
  EXPECT_EQ(file.WriteGathered(buffer, 4), kNotOpen);
  EXPECT_EQ(file.GetSize(&value), kNotOpen);
  EXPECT_EQ(file.SetSize(0), kNotOpen);
  EXPECT_EQ(file.Tell(&value), kNotOpen);
  EXPECT_EQ(file.Seek(0, 0), kNotOpen);
  EXPECT_EQ(file.SizeOrZero(), 0u);
  EXPECT_EQ(file.Close(), 0);
}

TEST_F(FileTest, PrintLineAppendsWithCrLfWhereverThePositionIs) {
  Put("log.txt", "head\r\n");
  CFile file("log.txt", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  ASSERT_EQ(file.Open(), 0);
  ASSERT_EQ(file.Seek(0, 0), 0);
  EXPECT_EQ(file.PrintLine("%s - %d", "line", 7), 0);
  // A string-table format that ends with a line feed keeps it before CR LF.
  ResourceString rows[] = {{20001, "Converted %s\n"}};
  SetStringTableOverride({rows, 1});
  EXPECT_EQ(file.PrintLineRes(20001, "a.docx"), 0);
  SetStringTableOverride({nullptr, 0});
  std::string longLine(5000, 'x');
  EXPECT_EQ(file.PrintLine("%s", longLine.c_str()), 0);
  file.Close();
  EXPECT_EQ(Get("log.txt"), "head\r\nline - 7\r\nConverted a.docx\n\r\n" + std::string(4093, 'x') + "\r\n");
  // On a closed object the line is lost without a report.
  EXPECT_EQ(file.PrintLine("lost"), 0);
  EXPECT_EQ(Get("log.txt").find("lost"), std::string::npos);
}

// A held temporary makes its file only when its bytes first go out: by a
// write past the block, a Flush or an operation that needs the file; Close
// keeps what it holds and Delete drops it.
TEST_F(FileTest, AHeldTemporaryIsMadeWhenItsBytesFirstGoOut) {
  const std::string path = std::string(gTempFolder) + "ktemp_0001";
  struct Case {
    const char* what;
    std::function<void(CFile&)> then;
    bool made;
  };
  const std::string block(65536, 'b');
  const Case cases[] = {
      {"nothing more", [](CFile&) {}, false},
      {"a close", [](CFile& f) { EXPECT_EQ(f.Close(), 0); }, false},
      {"a flush", [](CFile& f) { EXPECT_EQ(f.Flush(), 0); }, true},
      {"a write past the block", [&](CFile& f) { EXPECT_EQ(f.Write(block.data(), 65536, 1, 0), 0); }, true},
      {"a size",
       [](CFile& f) {
         uint32_t size = 0;
         EXPECT_EQ(f.GetSize(&size), 0);
         EXPECT_EQ(size, 3u);
       },
       true},
  };
  for (const Case& c : cases) {
    CFile file(kAny, kAny, 1, 0, kReadWrite, kReadWrite);
    ASSERT_EQ(file.HoldUntilFull(), 0) << c.what;
    ASSERT_EQ(file.Write("abc", 3, 1, 0), 0) << c.what;
    uint32_t position = 0;
    ASSERT_EQ(file.Tell(&position), 0);
    EXPECT_EQ(position, 3u);
    c.then(file);
    const uint8_t* held = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(file.Held(&held, &count), !c.made) << c.what;
    EXPECT_EQ(fs::exists(path), c.made) << c.what;
    if (c.made) {
      ASSERT_EQ(file.Flush(), 0);
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.substr(0, 3), "abc") << c.what;
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(held), count), "abc") << c.what;
    }
    EXPECT_EQ(file.Delete(), 0) << c.what;
    EXPECT_FALSE(fs::exists(path)) << c.what;
  }
  CFile named("data.bin", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(named.HoldUntilFull(), int32_t(ERROR_INVALID_PARAMETER));
}

TEST_F(FileTest, TemporaryNamesTakeTheFirstFreeNumber) {
  CFile first(kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(first.isTemporary, 1);
  EXPECT_STREQ(first.GetFolder(), gTempFolder);
  ASSERT_EQ(first.Create(0), 0);
  EXPECT_EQ(std::string(UniNameToC(first.GetName(), nullptr)), "ktemp_0001");
  CFile second(kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  ASSERT_EQ(second.Create(0), 0);
  EXPECT_EQ(std::string(UniNameToC(second.GetName(), nullptr)), "ktemp_0002");
  CFile third(kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  ASSERT_EQ(third.Create(0), 0);
  EXPECT_EQ(std::string(UniNameToC(third.GetName(), nullptr)), "ktemp_0003");
  // A gap is reused; the object keeps its name for a later Create.
  ASSERT_EQ(first.Delete(), 0);
  CFile fourth(kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  ASSERT_EQ(fourth.Create(0), 0);
  EXPECT_EQ(std::string(UniNameToC(fourth.GetName(), nullptr)), "ktemp_0001");
  EXPECT_EQ(second.Create(1), 0);
  EXPECT_EQ(std::string(UniNameToC(second.GetName(), nullptr)), "ktemp_0002");
  // SetTypeInfo ends the temporary state.
  fourth.SetTypeInfo(kAny, kAny, 1, 0, GENERIC_READ, GENERIC_READ);
  EXPECT_EQ(fourth.isTemporary, 0);
}

// A name is taken by any entry, a dangling link too, and the creation itself
// decides: what another made is never replaced or written through.
TEST_F(FileTest, UniqueCreationTakesTheFirstFreeFormOfTheName) {
  Put("Report.xml", "theirs");
  fs::create_symlink(work + "nowhere", work + "Report1.xml");
  const struct {
    std::string name, made;
  } cases[] = {
      {"Report.xml", "Report2.xml"},
      {"Report.xml", "Report3.xml"},
      {"Other.xml", "Other.xml"},
      {"plain", "plain"},
      {"plain", "plain1"},
      {std::string(251, 'x') + ".xml", std::string(251, 'x') + ".xml"},
      {std::string(251, 'x') + ".xml", std::string(250, 'x') + "1.xml"},
  };
  for (const auto& c : cases) {
    CFile file(c.name.c_str(), work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
    ASSERT_EQ(file.CreateUnique(), 0) << c.name;
    EXPECT_EQ(std::string(UniNameToC(file.GetName(), nullptr)), c.made);
    EXPECT_TRUE(fs::is_regular_file(work + c.made)) << c.made;
  }
  EXPECT_EQ(Get("Report.xml"), "theirs");
  EXPECT_TRUE(fs::is_symlink(work + "Report1.xml"));
  EXPECT_FALSE(fs::exists(work + "nowhere"));

  // A temporary name held by a dangling link is passed over as well.
  fs::create_symlink(std::string(gTempFolder) + "gone", std::string(gTempFolder) + "ktemp_0001");
  CFile temporary(kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  ASSERT_EQ(temporary.Create(1), 0);
  EXPECT_EQ(std::string(UniNameToC(temporary.GetName(), nullptr)), "ktemp_0002");
  EXPECT_TRUE(fs::is_symlink(std::string(gTempFolder) + "ktemp_0001"));
}

// Naming alone takes the name creation would take, the same entries passing
// it over, and makes nothing; once the file is made, the next naming passes
// it over too.
TEST_F(FileTest, NamingAloneTakesTheNameCreationWouldTakeAndMakesNothing) {
  Put("Report.xml", "theirs");
  fs::create_symlink(work + "nowhere", work + "Report1.xml");
  fs::create_directories(work + "Report2.xml");
  const struct {
    std::string name, named;
    bool make;  // the file is made after
  } cases[] = {
      {"Report.xml", "Report3.xml", false},
      {"Report.xml", "Report3.xml", true},
      {"Report.xml", "Report4.xml", false},
      {"Other.xml", "Other.xml", false},
      {"plain", "plain", true},
      {"plain", "plain1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " as " + c.named);
    CFile file(c.name.c_str(), work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
    ASSERT_EQ(file.NameUnique(), 0);
    EXPECT_EQ(std::string(UniNameToC(file.GetName(), nullptr)), c.named);
    EXPECT_FALSE(There(c.named));
    if (c.make) {
      EXPECT_EQ(file.Create(0), 0);
    }
  }
  EXPECT_EQ(Get("Report.xml"), "theirs");
  EXPECT_FALSE(fs::exists(work + "nowhere"));
}

TEST_F(FileTest, TemporaryCreateFailsWhenEveryNameIsTaken) {
  std::string temp = gTempFolder;
  for (int i = 1; i <= 9999; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "ktemp_%04d", i);
    std::ofstream(temp + name).put('x');
  }
  CFile last(kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  ASSERT_EQ(last.Create(0), 0);
  EXPECT_EQ(std::string(UniNameToC(last.GetName(), nullptr)), "ktemp_10000");
  CFile none(kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(none.Create(0), int32_t(ERROR_FILE_EXISTS));
  EXPECT_EQ(none.GetName()->count, 0);
  // Nothing of the existing files changed.
  std::ifstream in(temp + "ktemp_0001");
  EXPECT_EQ(in.get(), 'x');
}

TEST_F(FileTest, TemporaryFileWithoutATemporaryFolderFails) {
  gTempFolder[0] = 0;
  CFile file(kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(file.Create(0), int32_t(ERROR_PATH_NOT_FOUND));
  EXPECT_STREQ(file.FullPath(), "");
  EXPECT_FALSE(fs::exists("ktemp_0001"));
}

TEST_F(FileTest, TypeInfoExtensionTable) {
  struct Case {
    const char* name;
    const char* extension;
  } cases[] = {
      {"Report.RTF", "rtf"}, {"Report.docx", "???"}, {"README", "???"}, {"a.b.TxT", "txt"},
      {"dot.", ""},          {".rc", "rc"},          {"x.Doc", "doc"},
  };
  for (const Case& c : cases) {
    CFile file(c.name, work.c_str(), MakeTypeCode('R', 'T', 'F', ' '), MakeTypeCode('M', 'S', 'W', 'D'), 1, 0,
               GENERIC_READ, GENERIC_READ);
    FileTypeCode type = 0, creator = 0;
    char name[256], extension[8];
    EXPECT_EQ(file.GetTypeInfo(&type, &creator, name, extension), 0);
    EXPECT_EQ(type, kAny);
    EXPECT_EQ(creator, kAny);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(extension, c.extension) << c.name;
    EXPECT_EQ(file.GetTypeInfo(&type, &creator, nullptr, extension), 0);
  }
}

std::vector<std::string> Walk(CFile& folder) {
  std::vector<std::string> names;
  std::string parent = folder.FullPath();
  if (parent.back() != '/') parent += '/';
  while (CFile* entry = folder.NextEntry()) {
    names.push_back(UniNameToC(entry->GetName(), nullptr));
    EXPECT_EQ(std::string(entry->GetFolder()), parent);
    Dispose(&entry);
  }
  return names;
}

TEST_F(FileTest, FolderWalksAreSortedAndStartOver) {
  fs::create_directories(work + "walk/Sub");
  for (const char* n : {"b.txt", "A.txt", "a.txt", ".hidden", "c", "\xc3\xa9t\xc3\xa9.docx"})
    std::ofstream(work + "walk/" + n).put('1');
  std::ofstream(work + "walk/bad\xff.txt").put('1');  // not UTF-8: skipped
  CFile folder("walk", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  std::vector<std::string> expected = {
      ".hidden", "A.txt", "a.txt", "b.txt", "c", "Sub", "\xc3\xa9t\xc3\xa9.docx"};
  EXPECT_EQ(Walk(folder), expected);
  EXPECT_EQ(Walk(folder), expected);
  // A walk ended by Close starts over as well.
  CFile* first = folder.NextEntry();
  ASSERT_NE(first, nullptr);
  Dispose(&first);
  EXPECT_EQ(folder.Close(), 0);
  EXPECT_EQ(Walk(folder), expected);
}

TEST_F(FileTest, FolderWalkOfAnEmptyOrMissingFolder) {
  fs::create_directories(work + "empty");
  CFile empty("empty", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(empty.NextEntry(), nullptr);
  EXPECT_EQ(empty.NextEntry(), nullptr);
  CFile missing("missing", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(missing.NextEntry(), nullptr);
  // An object built from a folder path with an empty name walks that folder.
  std::ofstream(work + "empty/one").put('1');
  CFile byPath((work + "empty/").c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(byPath.GetName()->count, 0);
  EXPECT_EQ(Walk(byPath), std::vector<std::string>{"one"});
}

TEST_F(FileTest, CreateFolderCases) {
  CFile fresh("made", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(fresh.CreateFolder(), 0);
  EXPECT_TRUE(fs::is_directory(work + "made"));
  EXPECT_EQ(fresh.CreateFolder(), 0);
  // A user's file of that name stays; the status says it is not a folder.
  Put("taken", "user data");
  CFile taken("taken", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(taken.CreateFolder(), kNotAFolder);
  EXPECT_EQ(Get("taken"), "user data");
  CFile deep("a/b", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(deep.CreateFolder(), int32_t(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileTest, ExistsAndForkInfo) {
  Put("full", "abc");
  Put("empty", "");
  fs::create_directories(work + "folder");
  struct Case {
    const char* name;
    int16_t exists;
    int32_t status;
    int16_t flags[4];
  } cases[] = {
      {"full", 1, 0, {1, 0, 9, 9}},  // a file leaves the folder flags alone
      {"empty", 1, 0, {0, 0, 9, 9}},
      {"folder", 1, 0, {9, 9, 1, 1}},
      {"none", 0, int32_t(ERROR_FILE_NOT_FOUND), {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    CFile file(c.name, work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
    EXPECT_EQ(file.Exists(), c.exists) << c.name;
    int16_t f[4] = {9, 9, 9, 9};
    EXPECT_EQ(file.GetForkInfo(&f[0], &f[1], &f[2], &f[3]), c.status) << c.name;
    for (int i = 0; i < 4; i++) EXPECT_EQ(f[i], c.flags[i]) << c.name << " flag " << i;
  }
}

TEST_F(FileTest, CanWriteFolderProbesWithoutTouchingUserFiles) {
  fs::create_directories(work + "out");
  CFile out("out", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(out.CanWriteFolder(), 1);
  EXPECT_TRUE(fs::is_empty(work + "out"));
  // A file named like the probe is neither replaced nor deleted.
  const std::string probe = "out/.Quillbarrow." + std::to_string(getpid()) + ".tmp";
  std::ofstream(work + probe) << "mine";
  EXPECT_EQ(out.CanWriteFolder(), 1);
  std::ifstream in(work + probe);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(work + "out"), fs::directory_iterator()), 1);
  CFile missing("missing", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(missing.CanWriteFolder(), 0);
  EXPECT_FALSE(fs::exists(work + "missing"));
  if (geteuid() != 0) {
    fs::create_directories(work + "locked");
    chmod((work + "locked").c_str(), 0500);
    CFile locked("locked", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
    EXPECT_EQ(locked.CanWriteFolder(), 0);
    chmod((work + "locked").c_str(), 0700);
  }
}

TEST_F(FileTest, TimesAreZeroAndLeaveTheFileClosed) {
  Put("t.txt", "x");
  CFile file("t.txt", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  uint32_t creation = 7, lastAccess = 7;
  EXPECT_EQ(file.GetTimes(&creation, &lastAccess), 0);
  EXPECT_EQ(creation, 0u);
  EXPECT_EQ(lastAccess, 0u);
  EXPECT_EQ(file.fileHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(file.SetTimes(&creation, &lastAccess), 0);
  EXPECT_EQ(file.fileHandle, INVALID_HANDLE_VALUE);
  CFile missing("none", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(missing.GetTimes(&creation, &lastAccess), int32_t(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(missing.CreationTime(), 0u);
  EXPECT_EQ(FileTimeToSeconds(FILETIME{123, 456}), 0u);
  const FILETIME* zero = SecondsToFileTime(99);
  EXPECT_EQ(zero, SecondsToFileTime(1));
  EXPECT_EQ(zero->dwLowDateTime | zero->dwHighDateTime, 0u);
}

TEST_F(FileTest, SetHiddenClearsReadOnly) {
  Put("ro.txt", "x");
  chmod((work + "ro.txt").c_str(), 0444);
  if (setxattr((work + "ro.txt").c_str(), "user.probe", "1", 1, 0) != 0)
    GTEST_SKIP() << "no user attributes here";
  CFile file("ro.txt", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(file.SetHidden(), 0);
  DWORD attributes = GetFileAttributesA((work + "ro.txt").c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_READONLY);
}

TEST_F(FileTest, DeleteRemovesTheFileAndClosesItFirst) {
  Put("gone.txt", "x");
  CFile file("gone.txt", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  ASSERT_EQ(file.Open(), 0);
  EXPECT_EQ(file.Delete(), 0);
  EXPECT_EQ(file.fileHandle, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(There("gone.txt"));
  EXPECT_EQ(file.Delete(), int32_t(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileTest, PathsThatDoNotFitNameNothing) {
  std::string longFolder = work + std::string(300, 'f') + "/";
  UniName name;
  CToUniName(&name, std::string(250, 'n').c_str());
  ASSERT_EQ(name.count, 250);
  CFile file(&name, longFolder.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_STREQ(file.FullPath(), "");
  EXPECT_EQ(file.Create(0), int32_t(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(file.Exists(), 0);
  // A name that cannot be converted names nothing, not its folder.
  CFile bad("bad\xff", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(bad.Exists(), 0);
  EXPECT_STREQ(bad.FullPath(), "");
  // The resource operations find and store nothing.
  int16_t count = 5;
  EXPECT_EQ(file.CountResources(kAny, &count), 0);
  EXPECT_EQ(count, 0);
  void* data = nullptr;
  uint32_t size = 3;
  EXPECT_EQ(file.GetResource(&data, &size, kAny, 128, nullptr), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 3u);
}

// Rename never takes a name that is there unless asked to replace, and then
// only a file; the object follows the file to its new name.
TEST_F(FileTest, RenameReplacesOnlyWhenAskedAndNeverAFolder) {
  Put("part", "whole");
  Put("taken", "theirs");
  fs::create_directories(work + "folder");
  CFile file("part", work.c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  UniName taken, folder, free;
  CToUniName(&taken, "taken");
  CToUniName(&folder, "folder");
  CToUniName(&free, "free");
  EXPECT_EQ(file.Rename(&taken, 0), int32_t(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(file.Rename(&folder, 1), int32_t(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Get("taken"), "theirs");
  EXPECT_TRUE(fs::is_directory(work + "folder"));
  ASSERT_EQ(file.Rename(&free, 0), 0);
  EXPECT_EQ(Get("free"), "whole");
  EXPECT_FALSE(fs::exists(work + "part"));
  EXPECT_EQ(std::string(UniNameToC(file.GetName(), nullptr)), "free");
  ASSERT_EQ(file.Rename(&taken, 1), 0);
  EXPECT_EQ(Get("taken"), "whole");
  EXPECT_FALSE(fs::exists(work + "free"));
}

TEST_F(FileTest, AFolderIsMadeWithTheFoldersAboveIt) {
  CFile deep("c", (work + "a/b/").c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_EQ(deep.CreateFolder(), int32_t(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(deep.CreateFolderWithParents(), 0);
  EXPECT_TRUE(fs::is_directory(work + "a/b/c"));
  EXPECT_EQ(deep.CreateFolderWithParents(), 0);
  // A file on the way stops it, and stays.
  Put("file", "x");
  CFile blocked("c", (work + "file/b/").c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  EXPECT_NE(blocked.CreateFolderWithParents(), 0);
  EXPECT_EQ(Get("file"), "x");
}

// NextEntryOfAnyName also gives a name that is not UTF-8, its bytes kept as
// lone surrogates: it names nothing, and shows with U+FFFD.
TEST_F(FileTest, AWalkOfAnyNameKeepsTheBytesOfANameThatIsNotUtf8) {
  Put("caf\xe9.docx", "x");
  Put("plain.docx", "x");
  CFile folder("work", (home.Path() + "/").c_str(), kAny, kAny, 1, 0, kReadWrite, kReadWrite);
  std::vector<std::string> plain;
  while (CFile* entry = folder.NextEntry()) {
    plain.push_back(UniNameToC(entry->GetName(), nullptr));
    Dispose(&entry);
  }
  EXPECT_EQ(plain, std::vector<std::string>{"plain.docx"});
  std::vector<std::string> shown;
  while (CFile* entry = folder.NextEntryOfAnyName()) {
    char text[256];
    shown.push_back(UniNameToShownText(entry->GetName(), text));
    if (!IsNameInCodePage(entry->GetName())) {
      EXPECT_EQ(entry->GetName()->units[3], UniChar(0xDCE9));
      EXPECT_EQ(entry->Exists(), 0);
      EXPECT_STREQ(entry->FullPath(), "");
    }
    Dispose(&entry);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"caf\xef\xbf\xbd.docx", "plain.docx"}));
}

// A start claims a folder of its own in the temporary folder and removes the
// folders of programs that are gone, with the partial outputs their notes
// name, whatever those names end with; a folder whose lock is held stays,
// and so does a noted file whose name is not hidden.
TEST_F(FileTest, ClaimingTheTemporaryFolderRemovesOnlyWhatIsAbandoned) {
  std::string shared = gTempFolder;
  auto ownFolder = [&](const std::string& name, const std::string& noted) {
    fs::create_directories(shared + name);
    Put("../temp/" + name + "/lock", "");
    Put("../temp/" + name + "/ktemp_0001", "text");
    Put("../temp/" + name + "/written.note", noted);
  };
  Put(".report.rtf.1.part", "half");
  Put("report.docx", "source");
  // A partial name cut at the name's limit, without its ".part".
  Put(".long.rtf.4.pa", "half");
  ownFolder("1", work + ".report.rtf.1.part");
  ownFolder("2", work + "report.docx");
  ownFolder("3", "");
  ownFolder("4", work + ".long.rtf.4.pa");
  HANDLE held = CreateFileA((shared + "3/lock").c_str(), kReadWrite, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, nullptr));
  fs::create_directories(shared + "not-a-program");

  ClaimTempFolder();
  std::string own = shared + std::to_string(getpid()) + "/";
  EXPECT_EQ(std::string(gTempFolder), own);
  EXPECT_TRUE(fs::is_regular_file(own + "lock"));
  EXPECT_FALSE(fs::exists(shared + "1"));
  EXPECT_FALSE(fs::exists(work + ".report.rtf.1.part"));
  EXPECT_FALSE(fs::exists(shared + "2"));
  EXPECT_EQ(Get("report.docx"), "source");
  EXPECT_FALSE(fs::exists(shared + "4"));
  EXPECT_FALSE(fs::exists(work + ".long.rtf.4.pa"));
  EXPECT_TRUE(fs::exists(shared + "3/ktemp_0001"));
  EXPECT_TRUE(fs::is_directory(shared + "not-a-program"));

  // Files written elsewhere are noted in the own folder until dropped.
  CFile* note = NoteTemporaryFile((work + ".x.part").c_str());
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(Get("../temp/" + std::to_string(getpid()) + "/written.note"), work + ".x.part");
  DropTemporaryNote(&note);
  EXPECT_EQ(note, nullptr);

  Put("../temp/" + std::to_string(getpid()) + "/ktemp_0001", "left");
  ReleaseTempFolder();
  EXPECT_EQ(std::string(gTempFolder), shared);
  EXPECT_FALSE(fs::exists(own));
  EXPECT_EQ(NoteTemporaryFile((work + ".x.part").c_str()), nullptr);
  CloseHandle(held);
}

// Notes follow one another in the own folder: a live note names its file
// alone, whatever the notes before it held; a dropped note names nothing, so
// that a release (as a start after a kill) deletes only the files of the notes
// still live, and leaves the files of notes dropped.
TEST_F(FileTest, ANoteNamesItsFileAloneAndADroppedNoteNamesNothing) {
  std::string shared = gTempFolder;
  ClaimTempFolder();
  std::string own = gTempFolder;
  ASSERT_NE(own, shared);
  auto notesHeld = [&] {
    std::vector<std::string> texts;
    for (const auto& entry : fs::directory_iterator(own)) {
      std::string name = entry.path().filename();
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".note") == 0) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty()) texts.push_back(text);
      }
    }
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  const std::string longer = work + ".a-longer-name.rtf.1.part", shorter = work + ".b.rtf.1.part",
                    other = work + ".c.rtf.1.part";
  struct Step {
    const char* what;
    std::vector<std::string> held;  // the texts of the notes after the step
  };
  CFile* first = nullptr;
  CFile* second = nullptr;
  const Step steps[] = {{"note the longer", {longer}},
                        {"drop it", {}},
                        {"note the shorter", {shorter}},
                        {"note another while it lives", {shorter, other}},
                        {"drop the shorter", {other}}};
  for (const Step& step : steps) {
    const std::string what = step.what;
    if (what == "note the longer") first = NoteTemporaryFile(longer.c_str());
    if (what == "drop it" || what == "drop the shorter") DropTemporaryNote(&first);
    if (what == "note the shorter") first = NoteTemporaryFile(shorter.c_str());
    if (what == "note another while it lives") second = NoteTemporaryFile(other.c_str());
    EXPECT_EQ(notesHeld(), step.held) << what;
  }
  EXPECT_EQ(first, nullptr);
  ASSERT_NE(second, nullptr);
  for (const std::string& path : {longer, shorter, other}) std::ofstream(path) << "bytes";
  ReleaseTempFolder();
  Dispose(&second);
  EXPECT_TRUE(fs::exists(longer));
  EXPECT_TRUE(fs::exists(shorter));
  EXPECT_FALSE(fs::exists(other));
  EXPECT_FALSE(fs::exists(own));
  EXPECT_EQ(std::string(gTempFolder), shared);
}

}  // namespace
