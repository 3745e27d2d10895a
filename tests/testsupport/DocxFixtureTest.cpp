// The packages that DocxFixture writes, read back with minizip's unzip interface.
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DocxFixture.h"

namespace {

// Packs files with DocxFixture and reads the packages back with minizip, a separate reader, so the
// checks rest on what the zip really holds. Unpack turns a package into ReadMember values in
// directory order, and the tests compare names, bytes, sizes, methods and the status at closing
// with what went in. The remaining tests look at the fixture's private folder, at repeated packing
// and at refused input.
struct ReadMember {
  std::string name;
  int method = -1;
  uint64_t size = 0;
  uint64_t compressedSize = 0;
  std::string bytes;
  int closeStatus = UNZ_OK;  // what unzCloseCurrentFile says once the member is read whole
};

// Every member of the zip, in directory order, read whole.
std::vector<ReadMember> Unpack(const std::string& path) {
  std::vector<ReadMember> members;
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) {
    // ADD_FAILURE is used because the ASSERT macros need a function that returns void; the caller
    // goes on with an empty list.
    ADD_FAILURE() << "not a zip: " << path;
    return members;
  }
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    char name[512];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      ADD_FAILURE() << "cannot read the directory of " << path;
      break;
    }
    ReadMember member;
    member.name = name;
    member.method = static_cast<int>(info.compression_method);
    member.size = info.uncompressed_size;
    member.compressedSize = info.compressed_size;
    EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK) << name;
    char buffer[4096];
    int got;
    while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) member.bytes.append(buffer, got);
    // The read loop also ends on a negative value, which is an error code; 0 is the proper end of
    // the member.
    EXPECT_GE(got, 0) << name;
    // minizip compares the checksum when the member is closed, and only if it was read to its end,
    // so the status is kept for the tests to judge.
    member.closeStatus = unzCloseCurrentFile(zip);
    members.push_back(member);
  }
  unzClose(zip);
  return members;
}

// Reads in binary mode so that bytes can be compared. A missing file gives "", so callers check
// for emptiness first.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DocxFixture, PacksTheMinimalFixtureWithEveryPartAsItsFileHoldsIt) {
  DocxFixture fixture;
  std::string path = fixture.PackFixture("minimal");
  EXPECT_EQ(path, fixture.Folder() + "/minimal.docx");

  std::vector<ReadMember> members = Unpack(path);
  std::vector<std::string> names;
  for (const ReadMember& m : members) names.push_back(m.name);
  // Byte order explains the list: '_' (0x5F) comes before 'w', and in the word folder before the
  // 'd' of document.xml.
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                             "word/_rels/document.xml.rels", "word/document.xml"}));
  std::string source = DocxFixture::FixtureFolder("minimal");
  for (const ReadMember& m : members) {
    std::string expected = FileText(source + "/" + m.name);
    // An empty text would mean that the source file was not found, and comparing with it would
    // prove nothing.
    ASSERT_FALSE(expected.empty()) << m.name;
    EXPECT_EQ(m.bytes, expected) << m.name;
    EXPECT_EQ(m.size, expected.size()) << m.name;
    EXPECT_EQ(m.method, Z_DEFLATED) << m.name;
    EXPECT_EQ(m.closeStatus, UNZ_OK) << m.name;
  }
}

TEST(DocxFixture, ReadFolderPutsTheContentTypesFirstThenByteOrder) {
  std::vector<DocxMember> members =
      DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal"), DocxMember::kStored);
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].name, "[Content_Types].xml");
  // Starts at 2, comparing members 1 and 2, then 2 and 3: member 0 has its place by rule and not
  // by order.
  for (size_t i = 2; i < members.size(); i++) EXPECT_LT(members[i - 1].name, members[i].name);
  for (const DocxMember& m : members) EXPECT_EQ(m.method, DocxMember::kStored);
}

TEST(DocxFixture, PacksMembersFromMemoryStoredOrDeflatedUnderTheirExactNames) {
  std::string repeated(5000, 'x');
  // The length is given because the data begins with a zero byte, at which a plain C string would
  // end.
  std::string binary("\0\x01\xff\x7f", 4);
  // The cases cover unusual upper case in a name, bytes that are not text, and empty members under
  // both methods.
  std::vector<DocxMember> given = {
      {"[Content_Types].xml", "<Types/>", DocxMember::kStored},
      {"Word/Document.XML", repeated, DocxMember::kDeflated},
      {"word/media/image1.bin", binary, DocxMember::kStored},
      {"word/empty.xml", "", DocxMember::kStored},
      {"word/empty-deflated.xml", "", DocxMember::kDeflated},
  };
  DocxFixture fixture;
  std::vector<ReadMember> members = Unpack(fixture.Pack("broken.docx", given));
  ASSERT_EQ(members.size(), given.size());
  for (size_t i = 0; i < given.size(); i++) {
    SCOPED_TRACE(given[i].name);
    EXPECT_EQ(members[i].name, given[i].name);
    EXPECT_EQ(members[i].bytes, given[i].bytes);
    EXPECT_EQ(members[i].size, given[i].bytes.size());
    // In a zip, 0 is the number of the stored method; Z_DEFLATED is zlib's constant for the other.
    EXPECT_EQ(members[i].method, given[i].method == DocxMember::kStored ? 0 : Z_DEFLATED);
    EXPECT_EQ(members[i].closeStatus, UNZ_OK);
  }
  EXPECT_EQ(members[0].compressedSize, 8u);  // stored: the bytes as they are
  // 5000 equal bytes shrink to far below 100, which shows that the member was really compressed
  // and not just marked so.
  EXPECT_LT(members[1].compressedSize, 100u);
}

TEST(DocxFixture, ABadCrcIsReportedOnceTheMemberIsRead) {
  for (DocxMember::Method method : {DocxMember::kStored, DocxMember::kDeflated}) {
    SCOPED_TRACE(method);
    DocxFixture fixture;
    // Only the second member carries the flag for a bad checksum. The first must still close
    // cleanly, and the bytes of the second must come back whole, so the checksum alone is wrong.
    std::vector<ReadMember> members = Unpack(fixture.Pack(
        "crc.docx", {{"good.xml", "<a/>", method}, {"word/document.xml", "<w:document/>", method, true}}));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].closeStatus, UNZ_OK);
    EXPECT_EQ(members[1].bytes, "<w:document/>");
    EXPECT_EQ(members[1].closeStatus, UNZ_CRCERROR);
  }
}

TEST(DocxFixture, PackagesLiveInAPrivateFolderThatGoesWithTheFixture) {
  std::string folder, path;
  {
    DocxFixture fixture;
    folder = fixture.Folder();
    path = fixture.Pack("one.docx", {{"a.xml", "<a/>"}});
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: access for the owner and
    // nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    // Created while the first fixture is alive, so the two folders exist side by side and must
    // differ.
    DocxFixture other;
    EXPECT_NE(other.Folder(), folder);
  }
  // The inner block has ended the fixture by now; folder was declared outside it so that the path
  // can still be checked.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(DocxFixture, PackingTwiceGivesTheSameBytes) {
  DocxFixture fixture;
  std::string first = FileText(fixture.PackFixture("minimal"));
  // The second package has another file name and goes through PackFolder, so neither the name nor
  // the way of packing may leave a trace in the bytes.
  std::string second = FileText(fixture.PackFolder(DocxFixture::FixtureFolder("minimal"), "again.docx"));
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

// Both refusals must come as std::runtime_error: a package name with a folder in it, and a fixture
// that does not exist.
TEST(DocxFixture, RefusesWhatItCannotPack) {
  DocxFixture fixture;
  EXPECT_THROW(fixture.Pack("sub/one.docx", {}), std::runtime_error);
  EXPECT_THROW(fixture.PackFixture("no-such-fixture"), std::runtime_error);
}

}  // namespace
