// The package reader: members read whole from zip packages that the tests
// pack (including broken ones), relationships of a part and the parts they
// name, and every document of the shared corpus.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/ORelationship.h"
#include "foundation/OUnzip.h"
#include "foundation/OXml.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "platform/kernel.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/XmlMessageRecord.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

uint32_t Read32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; i--) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}
uint16_t Read16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}
void Write32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Rewrites the uncompressed size that the zip records for a member, in its
// local header and in the central directory, as a damaged or hostile package
// would carry it.
void SetRecordedSize(const std::string& path, const std::string& name, uint32_t size) {
  std::string bytes = FileBytes(path);
  int patched = 0;
  for (size_t at = 0; at + 46 <= bytes.size(); at++) {
    uint32_t signature = Read32(bytes, at);
    if (signature == 0x04034B50 && bytes.compare(at + 30, Read16(bytes, at + 26), name) == 0 &&
        Read16(bytes, at + 26) == name.size()) {
      Write32(bytes, at + 22, size);
      patched++;
    } else if (signature == 0x02014B50 && Read16(bytes, at + 28) == name.size() &&
               bytes.compare(at + 46, name.size(), name) == 0) {
      Write32(bytes, at + 24, size);
      patched++;
    }
  }
  ASSERT_EQ(patched, 2) << name;
  WriteFile(path, bytes);
}

std::string Text(const void* buffer, uint32_t size) {
  return std::string(static_cast<const char*>(buffer), size);
}

// Text of a long member that deflates well and needs several reads.
std::string LongText() {
  std::string text;
  for (uint64_t i = 0; text.size() < (3u << 20); i++)
    text += "line " + std::to_string(i * 7919 % 100003) + "\n";
  return text;
}

// Routes the XML library's errors to the program's handler and keeps its alerts.
class PackageTest : public ::testing::Test {
 protected:
  PackageTest() {
    gQuiet = 0;
    ResetXmlFailure();
    xmlSetStructuredErrorFunc(nullptr, XmlErrorHandler);
  }
  ~PackageTest() override {
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    ResetXmlFailure();
  }

  // The code that Open raises, or 0.
  static int16_t OpenStatus(CRelationshipsTable& table, const char* path, const char* directory) {
    try {
      table.Open(path, directory);
    } catch (const CFail& fail) {
      return fail.fCode;
    }
    return 0;
  }

  // The texts of the alerts shown.
  std::vector<std::string> Alerts() const { return shown.messages; }

  DocxFixture fixture;
  XmlMessageRecord shown;
};

// --- Members.

// A package up to kHeldPackageSize is read into memory when it opens, a
// larger one from its file: both read their members alike.
TEST_F(PackageTest, MembersAreReadWholeOrRefused) {
  for (bool large : {false, true}) {
    SCOPED_TRACE(large ? "read from its file" : "read into memory");
    std::string longText = LongText();
    std::string padding = large ? std::string(size_t(kHeldPackageSize) + 1, 'p') : std::string("p");
    std::string path = fixture.Pack(large ? "large.docx" : "members.docx",
                                    {
                                        {"padding.bin", padding, DocxMember::kStored},
                                        {"word/document.xml", "<w:document/>"},
                                        {"stored.xml", "<stored/>", DocxMember::kStored},
                                        {"long.txt", longText},
                                        {"empty-stored", "", DocxMember::kStored},
                                        {"empty-deflated", ""},
                                        {"crc-stored", "checked", DocxMember::kStored, true},
                                        {"crc-deflated", "checked as well", DocxMember::kDeflated, true},
                                        {"ends-early", "recorded longer than it is"},
                                        {"ends-early-stored", "recorded longer", DocxMember::kStored},
                                        {"goes-on", "recorded shorter than it is"},
                                        {"twice.xml", "<first/>"},
                                        {"twice.xml", "<second/>"},
                                    });
    SetRecordedSize(path, "ends-early", 26 + 100);
    SetRecordedSize(path, "ends-early-stored", 15 + 1);
    SetRecordedSize(path, "goes-on", 20);

    struct Case {
      std::string name;
      int16_t status;
      std::string bytes;
    };
    const Case cases[] = {
        {"word/document.xml", 0, "<w:document/>"},
        {"stored.xml", 0, "<stored/>"},
        {"long.txt", 0, longText},
        {"Word/document.xml", -100, ""},  // case counts
        {"word/document.XML", -100, ""},
        {"nothing", -100, ""},
        {std::string(255, 'n'), -100, ""},
        {std::string(256, 'n'), -102, ""},
        {"empty-stored", kInvalid, ""},
        {"empty-deflated", kInvalid, ""},
        {"crc-stored", -105, ""},
        {"crc-deflated", -105, ""},
        {"ends-early", kInvalid, ""},
        {"ends-early-stored", kInvalid, ""},
        {"goes-on", -105, ""},
        {"twice.xml", 0, "<first/>"},  // of two members of one name, the first
    };
    CUnzipper zip(path.c_str());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name.substr(0, 40));
      void* buffer = reinterpret_cast<void*>(1);
      uint32_t size = 99;
      EXPECT_EQ(zip.ReadEntry(c.name.c_str(), &buffer, &size), c.status);
      if (c.status == 0) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(Text(buffer, size), c.bytes);
      } else {
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(size, 0u);
      }
      FreeAndNull(&buffer, __LINE__, "OPackageTest");
    }
    // A failed read leaves the archive usable.
    void* buffer = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(zip.ReadEntry("stored.xml", &buffer, &size), 0);
    EXPECT_EQ(Text(buffer, size), "<stored/>");
    FreeAndNull(&buffer, __LINE__, "OPackageTest");
    EXPECT_EQ(zip.ReadEntry("padding.bin", &buffer, &size), 0);
    EXPECT_EQ(size, padding.size());
    FreeAndNull(&buffer, __LINE__, "OPackageTest");
  }
}

// A member comes in pieces, in order, and no further than its reader asks;
// every read counts against the package's budget, the same member each time
// it is read, and a read past the budget is refused and marks the package.
TEST_F(PackageTest, MembersComeInPiecesWithinThePackagesBudget) {
  std::string longText = LongText();
  std::string path = fixture.Pack("pieces.docx", {
                                                     {"long.txt", longText},
                                                     {"short.xml", "<short/>"},
                                                     {"crc-deflated", "checked", DocxMember::kDeflated, true},
                                                 });
  const uint64_t size = longText.size();
  CUnzipper zip(path.c_str(), 2 * size + 8);

  std::string joined;
  int pieces = 0;
  uint64_t recorded = 0;
  EXPECT_EQ(zip.ReadEntryPieces(
                "long.txt",
                [&](const uint8_t* piece, uint32_t length) {
                  EXPECT_LE(length, 1u << 20);
                  joined.append(reinterpret_cast<const char*>(piece), length);
                  pieces++;
                  return true;
                },
                &recorded),
            0);
  EXPECT_EQ(joined, longText);
  EXPECT_EQ(recorded, size);
  EXPECT_GT(pieces, 1);

  // Stopped after its first piece: the rest is neither inflated nor counted,
  // and the CRC-32 is not compared.
  for (const char* name : {"long.txt", "crc-deflated"}) {
    SCOPED_TRACE(name);
    pieces = 0;
    EXPECT_EQ(zip.ReadEntryPieces(name,
                                  [&](const uint8_t*, uint32_t) {
                                    pieces++;
                                    return false;
                                  }),
              0);
    EXPECT_EQ(pieces, 1);
  }
  // A failure the reader raises ends the read with its code.
  EXPECT_EQ(
      zip.ReadEntryPieces("short.xml", [](const uint8_t*, uint32_t) -> bool { Throw(kJpegError, 0, ""); }),
      kJpegError);
  EXPECT_EQ(zip.ReadEntryPieces("missing", [](const uint8_t*, uint32_t) { return true; }), -100);
  EXPECT_FALSE(zip.Spent());

  // The long member and a piece of it, the short one and the CRC-32 one are
  // spent: the long member does not fit again, the short one still does.
  void* buffer = nullptr;
  uint32_t got = 0;
  EXPECT_EQ(zip.ReadEntry("long.txt", &buffer, &got), kInvalid);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(zip.Spent());
  EXPECT_EQ(zip.ReadEntry("short.xml", &buffer, &got), 0);
  EXPECT_EQ(Text(buffer, got), "<short/>");
  FreeAndNull(&buffer, __LINE__, "OPackageTest");

  // Read whole, a member is counted once per read.
  CUnzipper twice(path.c_str(), 2 * size);
  for (int16_t expected : {int16_t(0), int16_t(0), kInvalid}) {
    EXPECT_EQ(twice.ReadEntry("long.txt", &buffer, &got), expected);
    EXPECT_EQ(got, expected == 0 ? size : 0u);
    FreeAndNull(&buffer, __LINE__, "OPackageTest");
  }
  EXPECT_TRUE(twice.Spent());
}

// Asked for smaller pieces, a member comes whole in pieces of that size at
// most, and a reader that stops after the first spends only that piece of
// the budget.
TEST_F(PackageTest, AMemberReadInSmallerPiecesSpendsOnlyWhatWasRead) {
  std::string longText = LongText();
  std::string path = fixture.Pack("small-pieces.docx", {{"long.txt", longText}});
  const uint64_t size = longText.size();
  constexpr uint32_t kPiece = 512;
  CUnzipper zip(path.c_str(), size + kPiece);

  int pieces = 0;
  EXPECT_EQ(zip.ReadEntryPieces(
                "long.txt",
                [&](const uint8_t* piece, uint32_t length) {
                  EXPECT_EQ(Text(piece, length), longText.substr(0, kPiece));
                  pieces++;
                  return false;
                },
                nullptr, kPiece),
            0);
  EXPECT_EQ(pieces, 1);

  // What is left of the budget still holds the whole member, read in small
  // pieces to its end, with its CRC-32 compared.
  std::string joined;
  EXPECT_EQ(zip.ReadEntryPieces(
                "long.txt",
                [&](const uint8_t* piece, uint32_t length) {
                  EXPECT_LE(length, kPiece);
                  joined.append(reinterpret_cast<const char*>(piece), length);
                  return true;
                },
                nullptr, kPiece),
            0);
  EXPECT_EQ(joined, longText);
  EXPECT_FALSE(zip.Spent());
}

// A package kept for the next opener of its file is handed over once, with its
// whole budget again and its members as a fresh opening reads them; never for
// another file, nor once the file holds other bytes.
TEST_F(PackageTest, AKeptPackageIsHandedOverOnlyWhileItsFileIsUnchanged) {
  std::string longText = LongText();
  const std::vector<DocxMember> members = {{"long.txt", longText}, {"short.xml", "<short/>"}};
  std::string path = fixture.Pack("kept.docx", members);
  std::string other = fixture.Pack("other.docx", members);
  const uint64_t size = longText.size();
  CKeptPackage kept;

  auto* package = new CUnzipper(path.c_str(), size);
  void* buffer = nullptr;
  uint32_t got = 0;
  ASSERT_EQ(package->ReadEntry("long.txt", &buffer, &got), 0);
  FreeAndNull(&buffer, __LINE__, "OPackageTest");
  ASSERT_TRUE(kept.Keep(package));
  CUnzipper* taken = kept.Take(path.c_str());
  ASSERT_EQ(taken, package);
  EXPECT_FALSE(taken->Spent());
  EXPECT_EQ(taken->ReadEntry("long.txt", &buffer, &got), 0);
  EXPECT_EQ(Text(buffer, got), longText);
  FreeAndNull(&buffer, __LINE__, "OPackageTest");
  EXPECT_EQ(taken->ReadEntry("short.xml", &buffer, &got), kInvalid);  // the budget is spent now
  EXPECT_EQ(kept.Take(path.c_str()), nullptr);

  // Asked for another file, the kept one is let go.
  ASSERT_TRUE(kept.Keep(taken));
  EXPECT_EQ(kept.Take(other.c_str()), nullptr);
  EXPECT_EQ(kept.Take(path.c_str()), nullptr);

  // Written again with other bytes of the same size.
  ASSERT_TRUE(kept.Keep(new CUnzipper(path.c_str())));
  std::string changed = longText;
  changed[0] = 'L';
  fixture.Pack("kept.docx", {{"long.txt", changed}, {"short.xml", "<short/>"}});
  EXPECT_EQ(kept.Take(path.c_str()), nullptr);

  // One of its members being read in pieces, a package is not kept.
  auto* reading = new CUnzipper(path.c_str());
  CMemberPieces* reader = nullptr;
  ASSERT_EQ(reading->OpenPieces("long.txt", &reader), 0);
  EXPECT_FALSE(kept.Keep(reading));
  Dispose(&reader);
  Dispose(&reading);
}

// A tree kept with the package is what the next parse of its member hands
// over, once, and its member's recorded size counts against the budget as a
// read does: past the budget it is let go, and the parse fails as a read.
TEST_F(PackageTest, AKeptTreeIsHandedToTheNextParseOnceAndSpendsAsARead) {
  const std::string part = "<a><b/></a>";
  std::string path = fixture.Pack("trees.docx", {{"a.xml", part}, {"o.xml", "<o/>"}});
  auto marked = [&]() {
    xmlDocPtr document = xmlReadMemory(part.data(), int(part.size()), nullptr, nullptr, XML_PARSE_NONET);
    EXPECT_NE(xmlNewProp(xmlDocGetRootElement(document), BAD_CAST "kept", BAD_CAST "1"), nullptr);
    return document;
  };
  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, path.c_str(), ""), 0);
  xmlDocPtr document = nullptr;
  xmlNodePtr root = nullptr;
  table.package->KeepParsed("a.xml", marked());
  EXPECT_EQ(table.package->TakeParsed("o.xml"), nullptr);
  for (bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "kept" : "parsed again");
    ASSERT_EQ(table.ParsePart("a.xml", &document, &root), 0);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "a");
    EXPECT_EQ(xmlHasProp(root, BAD_CAST "kept") != nullptr, kept);
    xmlFreeDoc(document);
  }

  // Room for the member once: the tree handed over spends it.
  Dispose(&table.package);
  table.package = new CUnzipper(path.c_str(), part.size());
  table.package->KeepParsed("a.xml", marked());
  ASSERT_EQ(table.ParsePart("a.xml", &document, &root), 0);
  EXPECT_NE(xmlHasProp(root, BAD_CAST "kept"), nullptr);
  xmlFreeDoc(document);
  EXPECT_FALSE(table.package->Spent());
  EXPECT_EQ(table.ParsePart("a.xml", &document, &root), kInvalid);
  EXPECT_TRUE(table.package->Spent());

  // A read first leaves too little room for the kept tree.
  Dispose(&table.package);
  table.package = new CUnzipper(path.c_str(), part.size());
  ASSERT_EQ(table.ParsePart("o.xml", &document, &root), 0);
  xmlFreeDoc(document);
  table.package->KeepParsed("a.xml", marked());
  EXPECT_EQ(table.ParsePart("a.xml", &document, &root), kInvalid);
  EXPECT_EQ(document, nullptr);
  EXPECT_TRUE(table.package->Spent());
  EXPECT_TRUE(Alerts().empty());
}

// Bytes made of a member are kept once, up to kMaxMadeSize in all, nothing
// made (an empty text) too; each finding spends the member's recorded size
// as a read of it would, and past the budget finds nothing.
TEST_F(PackageTest, BytesMadeOfAMemberAreKeptOnceAndEachFindingSpendsAsARead) {
  const std::string part(100, 'g');
  std::string path = fixture.Pack("made.docx", {{"media/a.gif", part}, {"media/b.gif", part}});
  CUnzipper* package = new CUnzipper(path.c_str(), 3 * part.size());
  ScopeExit release([&] { Dispose(&package); });
  EXPECT_EQ(package->FindMade("media/a.gif"), nullptr);
  EXPECT_TRUE(package->KeepMade("media/a.gif", {1, 2, 3}));
  EXPECT_FALSE(package->KeepMade("media/a.gif", {4}));
  EXPECT_TRUE(package->KeepMade("media/b.gif", {}));
  EXPECT_FALSE(package->KeepMade("media/c.gif", std::vector<uint8_t>(size_t(kMaxMadeSize) - 2)));
  EXPECT_TRUE(package->KeepMade("media/c.gif", std::vector<uint8_t>(size_t(kMaxMadeSize) - 3)));
  const std::vector<uint8_t>* made = package->FindMade("media/a.gif");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(*made, (std::vector<uint8_t>{1, 2, 3}));
  made = package->FindMade("media/b.gif");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->empty());
  // Two findings and a read spend the budget of three.
  void* bytes = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(package->ReadEntry("media/a.gif", &bytes, &size), 0);
  FreeAndNull(&bytes, __LINE__, "test");
  EXPECT_FALSE(package->Spent());
  EXPECT_EQ(package->FindMade("media/a.gif"), nullptr);
  EXPECT_TRUE(package->Spent());
}

// The package relationships that the main part's search parsed stay with the
// package when asked, and the search over them finds what a parse finds.
TEST_F(PackageTest, TheMainPartsSearchKeepsThePackageRelationshipsWhenAsked) {
  const std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/officeDocument\" Target=\"doc/main.xml\"/></Relationships>";
  std::string path =
      fixture.Pack("main.docx", {{"_rels/.rels", relationships}, {"doc/main.xml", "<w:document/>"}});
  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, path.c_str(), ""), 0);
  char found[kMemberPathMax + 1];
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    EXPECT_EQ(table.FindMainPart(found, keep), 1);
    EXPECT_STREQ(found, "doc/main.xml");
    xmlDocPtr kept = table.package->TakeParsed("_rels/.rels");
    EXPECT_EQ(kept != nullptr, keep);
    if (kept) xmlFreeDoc(kept);
  }
  char again[kMemberPathMax + 1];
  EXPECT_EQ(table.FindMainPart(found, true), 1);
  EXPECT_EQ(table.FindMainPart(again), 1);
  EXPECT_STREQ(again, found);
  EXPECT_EQ(table.package->TakeParsed("_rels/.rels"), nullptr);
}

// Compared through the file opened for reading, a kept package is handed
// over as when its file is read again by path: only while the file holds the
// very bytes, whatever its size or contents changed to.
TEST_F(PackageTest, AKeptPackageIsComparedThroughTheOpenFileAsThroughItsPath) {
  const std::vector<DocxMember> members = {{"a.xml", "<a/>"}, {"b.txt", "bbbb"}};
  struct Case {
    const char* name;
    std::vector<DocxMember> written;  // empty: left as packed
    bool handed;
  };
  const Case cases[] = {
      {"unchanged", {}, true},
      {"other bytes of the same size", {{"a.xml", "<b/>"}, {"b.txt", "bbbb"}}, false},
      {"shorter", {{"a.xml", "<a/>"}, {"b.txt", "bbb"}}, false},
      {"longer", {{"a.xml", "<a/>"}, {"b.txt", "bbbbb"}}, false},
  };
  CKeptPackage kept;
  for (const Case& c : cases) {
    for (bool throughFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (throughFile ? ", through the open file" : ", by path"));
      std::string path = fixture.Pack("compared.docx", members);
      auto* package = new CUnzipper(path.c_str());
      ASSERT_TRUE(kept.Keep(package));
      if (!c.written.empty()) fixture.Pack("compared.docx", c.written);
      CFile source(path.c_str(), 0, 0, 1, 0, GENERIC_READ, GENERIC_READ);
      ASSERT_EQ(source.Open(), 0);
      CUnzipper* taken = kept.Take(path.c_str(), throughFile ? &source : nullptr);
      EXPECT_EQ(taken == package, c.handed);
      if (taken) {
        void* buffer = nullptr;
        uint32_t got = 0;
        EXPECT_EQ(taken->ReadEntry("a.xml", &buffer, &got), 0);
        EXPECT_EQ(Text(buffer, got), "<a/>");
        FreeAndNull(&buffer, __LINE__, "OPackageTest");
      }
      Dispose(&taken);
      EXPECT_EQ(kept.Take(path.c_str(), &source), nullptr);
    }
  }
}

// A member pulled in pieces comes whole and in order while other members
// are read between its pieces; its end compares the CRC-32, and what it
// inflates counts against the package's budget.
TEST_F(PackageTest, AMemberPulledInPiecesComesWholeBesideOtherReads) {
  std::string longText = LongText();
  // Held in memory, or read from its file, whose descriptor the readers share.
  for (bool large : {false, true}) {
    SCOPED_TRACE(large ? "read from its file" : "read into memory");
    std::string padding = large ? std::string(size_t(kHeldPackageSize) + 1, 'p') : std::string("p");
    std::string path = fixture.Pack(large ? "pulled-large.docx" : "pulled.docx",
                                    {
                                        {"long.txt", longText},
                                        {"padding.bin", padding, DocxMember::kStored},
                                        {"short.xml", "<short/>"},
                                        {"crc-deflated", "checked", DocxMember::kDeflated, true},
                                    });
    const uint64_t size = longText.size();
    CUnzipper zip(path.c_str(), size + size / 2);
    EXPECT_EQ(zip.HeldWhole(), !large);
    EXPECT_EQ(zip.MemberSize("long.txt"), size);
    EXPECT_EQ(zip.MemberSize("missing"), 0u);

    CMemberPieces* reader = nullptr;
    ASSERT_EQ(zip.OpenPieces("long.txt", &reader), 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Size(), size);
    std::string joined;
    int pieces = 0;
    for (;;) {
      const uint8_t* piece = nullptr;
      uint32_t length = 0;
      ASSERT_EQ(reader->Next(&piece, &length), 0);
      if (length == 0) break;
      EXPECT_LE(length, 1u << 20);
      joined.append(reinterpret_cast<const char*>(piece), length);
      pieces++;
      // The package's own reading goes on meanwhile.
      void* buffer = nullptr;
      uint32_t got = 0;
      EXPECT_EQ(zip.ReadEntry("short.xml", &buffer, &got), 0);
      EXPECT_EQ(Text(buffer, got), "<short/>");
      FreeAndNull(&buffer, __LINE__, "OPackageTest");
    }
    Dispose(&reader);
    EXPECT_EQ(joined, longText);
    EXPECT_GT(pieces, 1);

    // A CRC-32 that does not match fails at the end, and from then on.
    ASSERT_EQ(zip.OpenPieces("crc-deflated", &reader), 0);
    const uint8_t* piece = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(reader->Next(&piece, &length), 0);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(reader->Next(&piece, &length), -105);
    EXPECT_EQ(reader->Next(&piece, &length), -105);
    EXPECT_EQ(length, 0u);
    Dispose(&reader);

    EXPECT_EQ(zip.OpenPieces("missing", &reader), -100);
    EXPECT_EQ(reader, nullptr);
    // The long member was inflated once: a second reading passes the budget.
    EXPECT_FALSE(zip.Spent());
    EXPECT_EQ(zip.OpenPieces("long.txt", &reader), kInvalid);
    EXPECT_EQ(reader, nullptr);
    EXPECT_TRUE(zip.Spent());

    // A package closed before its reader ends the reading.
    CUnzipper* closing = new CUnzipper(path.c_str());
    ASSERT_EQ(closing->OpenPieces("short.xml", &reader), 0);
    Dispose(&closing);
    EXPECT_EQ(reader->Next(&piece, &length), kInvalid);
    EXPECT_EQ(length, 0u);
    Dispose(&reader);
  }
}

// The check of a part's root reads up to the first element only: what
// follows it is neither parsed nor, past the first piece, inflated.
TEST_F(PackageTest, APartsRootIsCheckedWithoutReadingThePart) {
  const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  std::string tail;
  while (tail.size() < (3u << 20)) tail += "<w:p/>";
  struct Case {
    const char* name;
    std::string bytes;
    int16_t status;
  };
  const Case cases[] = {
      {"document.xml", "<?xml version=\"1.0\"?><w:document xmlns:w=\"" + w + "\"><w:body>", 0},
      // Never closed, and broken after megabytes: the root alone decides.
      {"long.xml", "<w:document xmlns:w=\"" + w + "\"><w:body>" + tail + "</w:p>", 0},
      {"prefix.xml", "<x:document xmlns:x=\"" + w + "\"/>", 0},
      {"prolog.xml",
       "<?xml version=\"1.0\"?><!--" + std::string(20000, 'c') + "--><w:document xmlns:w=\"" + w + "\"/>", 0},
      {"styles.xml", "<w:styles xmlns:w=\"" + w + "\"/>", kFileInaccessible},
      {"other.xml", "<w:document xmlns:w=\"urn:other\"/>", kFileInaccessible},
      {"plain.xml", "<document/>", kFileInaccessible},
      {"broken.xml", "<<w:document/>", kSilentAbort},
      {"comment.xml", "<!-- a comment and no element -->", kSilentAbort},
      {"text.txt", "plain text", kSilentAbort},
  };
  std::vector<DocxMember> members;
  for (const Case& c : cases) members.push_back({c.name, c.bytes});
  std::string path = fixture.Pack("roots.docx", members);
  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, path.c_str(), ""), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table.CheckPartRoot(c.name, "w", "document"), c.status);
    EXPECT_EQ(gQuiet, 0);
  }
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(table.CheckPartRoot("missing.xml", "w", "document"), -100);

  ASSERT_EQ(OpenStatus(table, nullptr, nullptr), 0);
  EXPECT_EQ(table.CheckPartRoot("document.xml", "w", "document"), kInvalid);
}

// The sizes the directory records bound what a package may inflate to: past
// kMaxPackageSize together, the package does not open, whatever its members
// really hold; up to it, it opens and each member is read as it is.
TEST_F(PackageTest, PackagesPastTheSizeLimitDoNotOpen) {
  const uint32_t half = static_cast<uint32_t>(kMaxPackageSize / 2);
  const uint32_t document = 13;  // "<w:document/>"
  struct Case {
    const char* label;
    uint32_t first;  // recorded sizes of the two members
    uint32_t second;
    bool opens;
  };
  const Case cases[] = {
      {"as they are", 0, 0, true},
      {"together at the limit", half - document, half, true},
      {"together one byte past it", half - document, half + 1, false},
      {"one member recorded as 4 GB", 0xFFFFFFFFu, 0, false},
      {"one member past the limit alone", static_cast<uint32_t>(kMaxPackageSize + 1), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = fixture.Pack("sized.docx", {
                                                      {"word/document.xml", "<w:document/>"},
                                                      {"first", "first member", DocxMember::kStored},
                                                      {"second", "second member"},
                                                  });
    if (c.first) SetRecordedSize(path, "first", c.first);
    if (c.second) SetRecordedSize(path, "second", c.second);
    CRelationshipsTable table;
    EXPECT_EQ(OpenStatus(table, path.c_str(), "word"), c.opens ? 0 : kFileInaccessible);
    void* buffer = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(table.ReadPart("word/document.xml", &buffer, &size), c.opens ? 0 : kInvalid);
    if (c.opens) {
      EXPECT_EQ(Text(buffer, size), "<w:document/>");
    }
    FreeAndNull(&buffer, __LINE__, "OPackageTest");
  }
}

// The markup members, which are parsed into trees, have a limit of their own
// below the package's; pictures and other members count only towards the
// package's.
TEST_F(PackageTest, MarkupPastItsLimitDoesNotOpenWherePicturesWould) {
  const uint32_t half = static_cast<uint32_t>(kMaxMarkupSize / 2);
  const uint32_t document = 13;  // "<w:document/>"
  struct Case {
    const char* label;
    const char* second;  // the name of the second member
    uint32_t firstSize;  // recorded sizes of word/extra.xml and the second member
    uint32_t secondSize;
    bool opens;
  };
  const Case cases[] = {
      {"markup at its limit", "word/_rels/document.xml.rels", half - document, half, true},
      {"markup one byte past it", "word/_rels/document.xml.rels", half - document, half + 1, false},
      {"the ending's case ignored", "word/STYLES.XML", half - document, half + 1, false},
      {"a picture past the markup's limit", "word/media/image1.png", 0, uint32_t(kMaxMarkupSize) * 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = fixture.Pack("markup.docx", {
                                                       {"word/document.xml", "<w:document/>"},
                                                       {"word/extra.xml", "<x/>", DocxMember::kStored},
                                                       {c.second, "second member"},
                                                   });
    if (c.firstSize) SetRecordedSize(path, "word/extra.xml", c.firstSize);
    SetRecordedSize(path, c.second, c.secondSize);
    CRelationshipsTable table;
    EXPECT_EQ(OpenStatus(table, path.c_str(), "word"), c.opens ? 0 : kFileInaccessible);
  }
}

TEST_F(PackageTest, OnlyZipArchivesOpen) {
  std::string good = fixture.PackFixture("relations");
  std::string notZip = fixture.Folder() + "/not-a-zip.docx";
  WriteFile(notZip, "PK but nothing else of a zip archive\n");
  std::string empty = fixture.Folder() + "/empty.docx";
  WriteFile(empty, "");

  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, good.c_str(), "word"), 0);
  EXPECT_STREQ(table.baseDirectory, "word/");
  // What is no archive, or no longer a file, cannot be read.
  for (const std::string& path : {notZip, empty, fixture.Folder() + "/missing.docx", fixture.Folder()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(OpenStatus(table, path.c_str(), "word"), kFileInaccessible);
    EXPECT_EQ(table.package, nullptr);
    void* buffer = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(table.ReadPart("word/document.xml", &buffer, &size), kInvalid);
  }
  try {
    CUnzipper zip(notZip.c_str());
    ADD_FAILURE() << "a file that is not a zip opened";
  } catch (const CFail& fail) {
    EXPECT_EQ(fail.fCode, kFileInaccessible);
    EXPECT_STREQ(fail.fUnitName, "OUnzip");
  }
}

// The file of a package that a content check read, replaced by a pipe that
// no one writes before the import opens it again: the package is refused at
// once as a file that cannot be read, a stop signal meanwhile holds nothing
// up, and a package opened before the replacement goes on reading its own
// file. The opening runs in a child that catches the stop signals as the
// program does, so that a wait, which they would not end, fails the test
// instead of holding it.
TEST_F(PackageTest, APackageReplacedByAPipeIsRefusedAtOnceAndHoldsUpNoStop) {
  std::string small = fixture.PackFixture("minimal");
  std::string large = fixture.Pack(
      "large.docx", {{"padding.bin", std::string(size_t(kHeldPackageSize) + 1, 'p'), DocxMember::kStored},
                     {"word/document.xml", "<w:document/>"}});
  ASSERT_TRUE(gKeptPackage.Keep(new CUnzipper(small.c_str())));
  auto* open = new CUnzipper(large.c_str());
  ASSERT_FALSE(open->HeldWhole());
  for (const std::string& path : {small, large}) {
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CatchStopSignals();
    char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(3);
    int code = 0;
    // The import opens the kept package by its name, and so does one not kept.
    CRelationshipsTable table;
    if (OpenStatus(table, small.c_str(), "word") != kFileInaccessible) code |= 4;
    if (OpenStatus(table, large.c_str(), "word") != kFileInaccessible) code |= 8;
    CMemberPieces* pieces = nullptr;
    const uint8_t* piece = nullptr;
    uint32_t length = 0;
    if (open->OpenPieces("word/document.xml", &pieces) != 0 || pieces->Next(&piece, &length) != 0 ||
        std::string(reinterpret_cast<const char*>(piece), length) != "<w:document/>")
      code |= 16;
    Dispose(&pieces);
    _exit(code);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  kill(child, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 100 && !ended; i++) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(ready[0]);
  close(ready[1]);
  Dispose(&open);
  gKeptPackage.Forget();
  ASSERT_TRUE(ended) << "the opening waited past a stop signal";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PackageTest, ReadsAndParsesPartsByPath) {
  std::string path = fixture.PackFixture("relations");
  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, path.c_str(), "word"), 0);

  void* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(table.ReadPart("word/document.xml", &buffer, &size), 0);
  EXPECT_EQ(Text(buffer, size), FileBytes(DocxFixture::FixtureFolder("relations") + "/word/document.xml"));
  FreeAndNull(&buffer, __LINE__, "OPackageTest");

  xmlDocPtr document = nullptr;
  xmlNodePtr root = nullptr;
  ASSERT_EQ(table.ParsePart("word/styles.xml", &document, &root), 0);
  EXPECT_TRUE(IsElement(root, "w", "styles"));
  EXPECT_TRUE(FindElement(root->children, "w", "style", 0));
  xmlFreeDoc(document);

  EXPECT_EQ(table.ParsePart("word/missing.xml", &document, &root), -100);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(root, nullptr);
  EXPECT_TRUE(Alerts().empty());

  // Open without a path only closes the package.
  ASSERT_EQ(OpenStatus(table, nullptr, nullptr), 0);
  EXPECT_EQ(table.package, nullptr);
  EXPECT_EQ(table.ReadPart("word/document.xml", &buffer, &size), kInvalid);
  EXPECT_EQ(table.ParsePart("word/document.xml", &document, &root), kInvalid);
  EXPECT_EQ(document, nullptr);
}

// A part that does not parse is its reader's failure: nothing is shown, and
// the parser's message is kept for the log.
TEST_F(PackageTest, PartsThatDoNotParseAreFailures) {
  std::string path = fixture.Pack("broken.docx", {
                                                     {"broken.xml", "<a><b></a>"},
                                                     {"text.txt", "plain text"},
                                                     {"comment.xml", "<!-- a comment and no element -->"},
                                                 });
  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, path.c_str(), ""), 0);
  for (const char* name : {"broken.xml", "text.txt", "comment.xml"}) {
    SCOPED_TRACE(name);
    shown.messages.clear();
    xmlDocPtr document = reinterpret_cast<xmlDocPtr>(1);
    xmlNodePtr root = reinterpret_cast<xmlNodePtr>(1);
    EXPECT_EQ(table.ParsePart(name, &document, &root), kSilentAbort);
    EXPECT_EQ(document, nullptr);
    EXPECT_EQ(root, nullptr);
    EXPECT_TRUE(Alerts().empty()) << Alerts()[0];
    EXPECT_NE(std::string(XmlFailureMessage()), "");
    EXPECT_EQ(gQuiet, 0);
  }
  ResetXmlFailure();
  EXPECT_EQ(std::string(XmlFailureMessage()), "");
  // The recorded failure was taken: the next parse starts clean.
  EXPECT_NO_THROW(ThrowIfXmlFailed());
}

// A part that declares an entity does not parse, whether it is parsed whole
// or only up to its root, and whatever the entity would bring: text, more
// entities, another file's bytes. A document type that declares none, or
// names an external subset, which is never loaded, parses.
TEST_F(PackageTest, APartThatDeclaresEntitiesDoesNotParse) {
  std::string secret = fixture.Folder() + "/secret.txt";
  WriteFile(secret, "the secret text");
  auto part = [](const std::string& type, const std::string& content) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE w:document" + type +
           ">\n<w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           content + "</w:body></w:document>";
  };
  // &i; stands for 10^9 letters.
  std::string laughs = "<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'i'; c++) {
    std::string reference = std::string("&") + char(c - 1) + ";";
    std::string value;
    for (int i = 0; i < 10; i++) value += reference;
    laughs += std::string("<!ENTITY ") + c + " \"" + value + "\">";
  }
  struct Case {
    const char* name;
    std::string bytes;
    bool parses;
  };
  const Case cases[] = {
      {"text.xml",
       part(" [<!ENTITY a \"aa\"><!ENTITY b \"&a;&a;\">]", "<w:p><w:r><w:t>&b;</w:t></w:r></w:p>"), false},
      {"attribute.xml", part(" [" + laughs + "]", "<w:p><w:pPr><w:pStyle w:val=\"&i;\"/></w:pPr></w:p>"),
       false},
      {"unused.xml", part(" [<!ENTITY a \"aa\">]", "<w:p/>"), false},
      {"parameter.xml", part(" [<!ENTITY % p \"<!ENTITY a 'aa'>\">%p;]", "<w:p/>"), false},
      {"file.xml",
       part(" [<!ENTITY secret SYSTEM \"file://" + secret + "\">]",
            "<w:p><w:r><w:t>&secret;</w:t></w:r></w:p>"),
       false},
      {"unparsed.xml", part(" [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]", "<w:p/>"),
       false},
      {"after-others.xml", part(" [<!ATTLIST w:p x CDATA \"y\"><!-- c --><!ENTITY a \"aa\">]", "<w:p/>"),
       false},
      {"none-declared.xml",
       part(" [<!ATTLIST w:p x CDATA \"y\"><!-- c -->]", "<w:p><w:r><w:t>&amp;&#65;</w:t></w:r></w:p>"),
       true},
      {"external.xml", part(" SYSTEM \"file://" + secret + "\"", "<w:p><w:r><w:t>t</w:t></w:r></w:p>"), true},
  };
  std::vector<DocxMember> members;
  for (const Case& c : cases) members.push_back({c.name, c.bytes});
  std::string path = fixture.Pack("entities.docx", members);
  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, path.c_str(), ""), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xmlDocPtr document = nullptr;
    xmlNodePtr root = nullptr;
    EXPECT_EQ(table.ParsePart(c.name, &document, &root), c.parses ? 0 : kSilentAbort);
    if (c.parses) {
      ASSERT_NE(root, nullptr);
      xmlChar* content = xmlNodeGetContent(root);
      std::string text = content ? reinterpret_cast<char*>(content) : "";
      xmlFree(content);
      EXPECT_TRUE(text == "&A" || text == "t") << text;
      xmlFreeDoc(document);
    } else {
      EXPECT_EQ(document, nullptr);
      EXPECT_STREQ(XmlFailureMessage(), "Entity declarations are not accepted");
    }
    EXPECT_EQ(table.CheckPartRoot(c.name, "w", "document"), c.parses ? 0 : kSilentAbort);
  }
  // Parts are parsed quietly; read otherwise, the refusal shows as any fatal
  // error does.
  EXPECT_TRUE(Alerts().empty());
  ResetXmlFailure();
  EXPECT_EQ(ReadForeignXml(cases[0].bytes.data(), int(cases[0].bytes.size()), XML_PARSE_NONET), nullptr);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"Entity declarations are not accepted"});
  EXPECT_THROW(ThrowIfXmlFailed(), CFail);
}

// --- Relationships.

TEST_F(PackageTest, RelationshipsOfAPartLoad) {
  std::string path = fixture.PackFixture("relations");
  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, path.c_str(), "word"), 0);
  table.LoadRelationships("document.xml");

  // Skipped: the duplicate Id (in other case), the one without Target, the
  // one without Id and the element that is not a Relationship.
  std::vector<std::string> ids;
  for (int32_t i = 1; i <= table.GetCount(); i++)
    ids.push_back((*reinterpret_cast<CRelationship**>(table.GetItemPtr(i)))->Id);
  EXPECT_EQ(ids,
            (std::vector<std::string>{"rIdStyles", "rIdNote", "rIdLink", "rIdExternalMember", "rIdAbsolute",
                                      "rIdParent", "rIdDots", "rIdOutside", "rIdMissing", "rIdPrefixed"}));

  struct Case {
    const char* id;
    int16_t internal;
    const char* target;
    int16_t read;             // ReadTarget's result
    const char* fixtureFile;  // what it reads
  };
  const Case cases[] = {
      {"rIdStyles", 1, "styles.xml", 1, "word/styles.xml"},
      {"ridstyles", 1, "styles.xml", 1, "word/styles.xml"},  // Ids compare without case: the first wins
      {"rIdNote", 1, "media/note.txt", 1, "word/media/note.txt"},
      {"rIdLink", 0, "https://example.org/", 0, nullptr},
      {"rIdExternalMember", 0, "word/styles.xml", 0,
       nullptr},  // external: never read, though a member has its name
      {"rIdAbsolute", 1, "/word/styles.xml", 1, "word/styles.xml"},
      {"rIdParent", 1, "../customXml/item1.xml", 1, "customXml/item1.xml"},
      {"rIdDots", 1, "./media/../styles.xml", 1, "word/styles.xml"},
      {"rIdOutside", 1, "../../customXml/item1.xml", 0, nullptr},
      {"rIdMissing", 1, "missing.xml", 0, nullptr},
      {"rIdPrefixed", 1, "styles.xml", 1, "word/styles.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int16_t internal = -1;
    char* target = nullptr;
    ASSERT_EQ(table.GetTarget(c.id, &internal, &target), 1);
    EXPECT_EQ(internal, c.internal);
    EXPECT_STREQ(target, c.target);

    internal = -1;
    target = nullptr;
    void* buffer = reinterpret_cast<void*>(1);
    uint32_t size = 7;
    EXPECT_EQ(table.ReadTarget(c.id, &internal, &target, &buffer, &size), c.read);
    EXPECT_EQ(internal, c.internal);
    EXPECT_STREQ(target, c.target);
    if (c.read) {
      EXPECT_EQ(Text(buffer, size), FileBytes(DocxFixture::FixtureFolder("relations") + "/" + c.fixtureFile));
    } else {
      EXPECT_EQ(buffer, nullptr);
      EXPECT_EQ(size, 0u);
    }
    FreeAndNull(&buffer, __LINE__, "OPackageTest");
  }

  // Unknown Ids leave the outputs as they were.
  int16_t internal = 5;
  char* target = nullptr;
  void* buffer = nullptr;
  uint32_t size = 0;
  for (const char* id : {"rIdNoTarget", "rIdOther", "rIdNothing"}) {
    EXPECT_EQ(table.GetTarget(id, &internal, &target), 0) << id;
    EXPECT_EQ(table.ReadTarget(id, &internal, &target, &buffer, &size), 0) << id;
  }
  EXPECT_EQ(internal, 5);
  EXPECT_EQ(target, nullptr);

  xmlDocPtr document = nullptr;
  xmlNodePtr root = nullptr;
  ASSERT_EQ(table.ParseTarget("rIdParent", &internal, &target, &document, &root), 1);
  EXPECT_TRUE(IsElement(root, nullptr, "item"));
  xmlFreeDoc(document);
  EXPECT_EQ(table.ParseTarget("rIdNote", &internal, &target, &document, &root), 0);  // not XML
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(table.ParseTarget("rIdLink", &internal, &target, &document, &root), 0);
  EXPECT_EQ(internal, 0);
  shown.messages.clear();

  // A part without a relationship part empties the table.
  table.LoadRelationships("styles.xml");
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.ReadTarget("rIdStyles", &internal, &target, &buffer, &size), 0);
  table.LoadRelationships("document.xml");
  EXPECT_EQ(table.GetCount(), 10);
  table.LoadRelationships(nullptr);
  EXPECT_EQ(table.GetCount(), 0);
  table.LoadRelationships("document.xml");
  // Opening a package keeps the relationships; closing ends both.
  ASSERT_EQ(OpenStatus(table, path.c_str(), "word"), 0);
  EXPECT_EQ(table.GetCount(), 10);
  table.Close();
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.package, nullptr);
}

TEST_F(PackageTest, BrokenRelationshipPartsLeaveTheTableEmpty) {
  const std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Target=\"a.xml\"/></Relationships>";
  std::string path = fixture.Pack(
      "broken-rels.docx",
      {
          {"word/_rels/good.xml.rels", relationships},
          {"word/_rels/malformed.xml.rels", "<Relationships><Relat"},
          {"word/_rels/other.xml.rels", "<Types><Relationship Id=\"rId1\" Target=\"a.xml\"/></Types>"},
          {"word/_rels/empty.xml.rels", ""},
          {"word/_rels/crc.xml.rels", relationships, DocxMember::kDeflated, true},
      });
  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, path.c_str(), "word"), 0);
  const std::string parts[] = {"malformed.xml", "other.xml",  "empty.xml",
                               "crc.xml",       "absent.xml", std::string(250, 'p')};
  for (const std::string& part : parts) {
    SCOPED_TRACE(part.substr(0, 20));
    table.LoadRelationships("good.xml");
    ASSERT_EQ(table.GetCount(), 1);
    table.LoadRelationships(part.c_str());
    EXPECT_EQ(table.GetCount(), 0);
  }
  EXPECT_TRUE(Alerts().empty());  // the malformed part is passed over without a message
}

// A target names a member as written or, when none has that name, with its
// percent-encoded bytes decoded; an escape that is cut short, or that
// decodes to a separator or NUL, names none.
TEST_F(PackageTest, TargetsNameMembersAsWrittenOrDecoded) {
  struct Case {
    const char* target;
    const char* member;  // what it reads, or null
  };
  const Case cases[] = {
      {"main.xml", "word/main.xml"},
      {"m%61in.xml", "word/main.xml"},
      {"M%61IN.xml", nullptr},
      {"a%20b.xml", "word/a b.xml"},
      {"100%25.xml", "word/100%25.xml"},
      {"50%25.xml", "word/50%.xml"},
      {"m%6in.xml", nullptr},
      {"main.xml%", nullptr},
      {"..%2Fword%2Fmain.xml", nullptr},
      {"main%00.xml", nullptr},
      {"%2E%2E/word/main.xml", "word/main.xml"},
  };
  std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    relationships += "<Relationship Id=\"r" + std::to_string(i) + "\" Target=\"" + cases[i].target + "\"/>";
  relationships += "</Relationships>";
  std::string path = fixture.Pack("encoded.docx", {
                                                      {"word/_rels/document.xml.rels", relationships},
                                                      {"word/main.xml", "<main/>"},
                                                      {"word/a b.xml", "<space/>"},
                                                      {"word/100%25.xml", "<percent/>"},
                                                      {"word/50%.xml", "<half/>"},
                                                  });
  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, path.c_str(), "word"), 0);
  table.LoadRelationships("document.xml");
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.target);
    char resolved[kMemberPathMax + 1];
    EXPECT_EQ(table.ResolveMember(c.target, resolved), c.member ? 1 : 0);
    if (c.member) {
      EXPECT_STREQ(resolved, c.member);
    }
    int16_t internal = 0;
    char* target = nullptr;
    void* buffer = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(table.ReadTarget(("r" + std::to_string(i)).c_str(), &internal, &target, &buffer, &size),
              c.member ? 1 : 0);
    FreeAndNull(&buffer, __LINE__, "OPackageTest");
  }
}

TEST_F(PackageTest, TargetsAreBounded) {
  std::string longTarget(300, 't');
  std::string tooLongForAttribute(kStringAttrMax + 1, 'x');
  std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rIdClimb\" Target=\"../../outside.xml\"/>"
      "<Relationship Id=\"rIdLong\" Target=\"" +
      longTarget +
      "\"/>"
      "<Relationship Id=\"rIdHuge\" Target=\"" +
      tooLongForAttribute +
      "\"/>"
      "<Relationship Id=\"rIdEmpty\" Target=\"\"/>"
      "</Relationships>";
  // Members whose names the unresolved targets would spell.
  std::string path = fixture.Pack("climb.docx", {
                                                    {"word/_rels/document.xml.rels", relationships},
                                                    {"word/../../outside.xml", "<outside/>"},
                                                    {"word", "<folder/>"},
                                                });
  CRelationshipsTable table;
  ASSERT_EQ(OpenStatus(table, path.c_str(), "word"), 0);
  table.LoadRelationships("document.xml");
  EXPECT_EQ(table.GetCount(), 4);  // a target longer than an attribute buffer is kept whole

  void* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(table.ReadPart("word/../../outside.xml", &buffer, &size), 0);
  FreeAndNull(&buffer, __LINE__, "OPackageTest");
  int16_t internal = 0;
  char* target = nullptr;
  for (const char* id : {"rIdClimb", "rIdLong", "rIdEmpty", "rIdHuge"}) {
    EXPECT_EQ(table.ReadTarget(id, &internal, &target, &buffer, &size), 0) << id;
    EXPECT_EQ(buffer, nullptr);
  }
  EXPECT_EQ(table.GetTarget("rIdLong", &internal, &target), 1);
  EXPECT_EQ(std::string(target), longTarget);
  EXPECT_EQ(table.GetTarget("rIdHuge", &internal, &target), 1);
  EXPECT_EQ(std::string(target), tooLongForAttribute);
}

TEST(PackageTargets, ResolveWithinThePackage) {
  struct Case {
    const char* base;
    std::string target;
    std::string path;  // empty: refused
  };
  const Case cases[] = {
      {"word/", "styles.xml", "word/styles.xml"},
      {"word/", "media/image1.png", "word/media/image1.png"},
      {"word/", "/word/media/image1.png", "word/media/image1.png"},
      {"word/", "/docProps/core.xml", "docProps/core.xml"},
      {"word/", "../customXml/item1.xml", "customXml/item1.xml"},
      {"word/", "./media//./image1.png", "word/media/image1.png"},
      {"word/", "media/../../word/styles.xml", "word/styles.xml"},
      {"word/", "../../outside.xml", ""},
      {"word/", "/../outside.xml", ""},
      {"word/", "media/../../../outside.xml", ""},
      {"word/", "..", ""},
      {"word/", "", ""},
      {"word/", "/", ""},
      {"", "document.xml", "document.xml"},
      {"", "../document.xml", ""},
      // Member names hold at most 255 characters.
      {"word/", std::string(250, 'a'), "word/" + std::string(250, 'a')},
      {"word/", std::string(251, 'a'), ""},
      {"", std::string(255, 'a'), std::string(255, 'a')},
      {"", "/" + std::string(256, 'a'), ""},
      {"word/", std::string(245, 'a') + "/../" + std::string(200, 'b'), "word/" + std::string(200, 'b')},
      {"word/", std::string(kStringAttrMax, 'c'), ""},
  };
  CRelationshipsTable table;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.substr(0, 40));
    std::strcpy(table.baseDirectory, c.base);
    char path[kMemberPathMax + 1];
    int16_t resolved = table.ResolveTarget(c.target.c_str(), path);
    EXPECT_EQ(resolved, c.path.empty() ? 0 : 1);
    if (resolved) {
      EXPECT_EQ(std::string(path), c.path);
    }
  }
}

// --- Documents written by others.

TEST_F(PackageTest, EveryCorpusDocumentOpensAndItsMainPartParses) {
  std::filesystem::path corpus = std::filesystem::path(QB_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(corpus))
    if (entry.path().extension() == ".docx") paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  ASSERT_FALSE(paths.empty());

  int targetsRead = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    CRelationshipsTable table;
    ASSERT_EQ(OpenStatus(table, path.c_str(), "word"), 0);
    xmlDocPtr document = nullptr;
    xmlNodePtr root = nullptr;
    ASSERT_EQ(table.ParsePart("word/document.xml", &document, &root), 0);
    EXPECT_TRUE(IsElement(root, nullptr, "document"));
    xmlFreeDoc(document);

    table.LoadRelationships("document.xml");
    EXPECT_GT(table.GetCount(), 0);
    // Every part that the main part's relationships name inside the package
    // is there, however its target is written.
    for (int32_t i = 1; i <= table.GetCount(); i++) {
      CRelationship* relationship = *reinterpret_cast<CRelationship**>(table.GetItemPtr(i));
      if (!relationship->internal) continue;
      int16_t internal = 0;
      char* target = nullptr;
      void* buffer = nullptr;
      uint32_t size = 0;
      EXPECT_EQ(table.ReadTarget(relationship->Id, &internal, &target, &buffer, &size), 1)
          << relationship->Target;
      if (buffer) targetsRead++;
      FreeAndNull(&buffer, __LINE__, "OPackageTest");
    }
  }
  EXPECT_GT(targetsRead, 0);
  EXPECT_TRUE(Alerts().empty()) << Alerts().front();
}

}  // namespace
