// Identification of a source file against importer rows: the kind, signature
// and content tests of a row, the preference rule, the quiet flag, and the
// minor importers of the registry on small files.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/OArrays.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "tests/support/DescriptorLimit.h"
#include "tests/support/RecordingTranslator.h"
#include "tests/support/TempHome.h"
#include "tests/support/TranslatorTables.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/XmlMessageRecord.h"
#include "translators/OTranslator.h"

using enum ImportRequest;

namespace {

constexpr int32_t kRefused = -1000;  // stands for a kNoTranslator failure in the tables

class IdentifyTest : public ::testing::Test {
 protected:
  IdentifyTest() : fFolder(fHome.Path() + "/") {
    Recording().Reset();
    gQuiet = 0;
  }
  ~IdentifyTest() override { gQuiet = 0; }

  void Write(const char* name, const std::string& bytes) {
    FILE* file = std::fopen(fHome.Join(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  UniName Name(const char* text) {
    UniName name;
    CToUniName(&name, text);
    return name;
  }

  // The row chosen, or kRefused for kNoTranslator; gQuiet is 0 afterwards.
  int32_t Identify(CTranslator* translator, const char* name, int32_t preferred = -1) {
    UniName uni = Name(name);
    int32_t result;
    try {
      result = translator->Identify(preferred, &uni, fFolder.c_str());
    } catch (const CFail& fail) {
      EXPECT_EQ(fail.fCode, kNoTranslator);
      result = kRefused;
    }
    EXPECT_EQ(gQuiet, 0);
    return result;
  }

  int16_t CanRead(CTranslator* translator, int32_t row, const char* name) {
    UniName uni = Name(name);
    return translator->CanRead(row, &uni, fFolder.c_str());
  }

  TempHome fHome;
  std::string fFolder;
};

// --- The registry's importers on small files.

struct ContentRow {
  const char* label;
  std::string bytes;
  int32_t result;
};

std::string Bytes(const char* text, size_t size) { return std::string(text, size); }

TEST_F(IdentifyTest, TheRegistryRecognisesSmallFiles) {
  std::string large(1 << 20, 'a');
  for (size_t i = 80; i < large.size(); i += 81) large[i] = '\n';
  std::string largeEndingInControl = large;
  largeEndingInControl.back() = 0x1B;
  // A control byte at the first byte of the second block read.
  std::string secondBlock(3 * 65536, 'b');
  secondBlock[65536] = 0x0C;
  // And at either side of the end of the short first block.
  std::string endOfFirst(4096, 'c'), pastFirst(4096, 'c');
  endOfFirst[511] = 0x0C;
  pastFirst[512] = 0x0C;

  const ContentRow rows[] = {
      {"empty", "", kRefused},
      {"text", "one\r\ntwo\nthree\tfour\r\n", 4},
      {"carriage returns only", "\r\r\r", 4},
      {"NUL", Bytes("ab\0cd", 5), kRefused},
      {"UTF-16", Bytes("a\0b\0", 4), kRefused},
      {"form feed", "page\x0cnext", kRefused},
      {"vertical tab", "a\x0b", kRefused},
      {"escape", "a\x1b", kRefused},
      {"0x1A", "end\x1a", kRefused},
      {"0x7F to 0xFF", "\x7f\x80\xa9\xc3\xa9\xff", 4},
      {"PDF and text", "%PDF-1.4 plain\n", 2},
      {"PDF and binary", Bytes("%PDF\0\x01\x02", 7), 2},
      {"RTF", "{\\rtf1\\ansi hello}", 3},
      {"shorter than the PDF signature", "%PD", 4},
      {"large text", large, 4},
      {"large text ending in a control byte", largeEndingInControl, kRefused},
      {"control byte opening a later block", secondBlock, kRefused},
      {"control byte ending the first block", endOfFirst, kRefused},
      {"control byte opening the second block", pastFirst, kRefused},
      {"zip header", Bytes("PK\x03\x04\0\0", 6), kRefused},
  };
  CImporterTable importers(kTestImporters);
  for (const ContentRow& row : rows) {
    SCOPED_TRACE(row.label);
    Write("candidate", row.bytes);
    EXPECT_EQ(Identify(&importers, "candidate"), row.result);
    EXPECT_EQ(importers.current, -1);
  }
}

TEST_F(IdentifyTest, RecognisedMarksEveryMatchingRow) {
  CImporterTable importers(kTestImporters);
  Write("both.pdf", "%PDF-1.7\n");
  ASSERT_EQ(Identify(&importers, "both.pdf"), 2);
  std::vector<int16_t> recognised;
  for (int32_t i = 0; i < importers.GetCount(); i++)
    recognised.push_back(importers.GetDescriptor(i)->recognised);
  EXPECT_EQ(recognised, (std::vector<int16_t>{0, 0, 1, 0, 1, 0, 0}));

  // The next identification overwrites them, also when it finds nothing.
  Write("binary", Bytes("\0", 1));
  ASSERT_EQ(Identify(&importers, "binary"), kRefused);
  for (int32_t i = 0; i < importers.GetCount(); i++)
    EXPECT_EQ(importers.GetDescriptor(i)->recognised, 0) << i;
}

TEST_F(IdentifyTest, AMissingFileIsRefused) {
  CImporterTable importers(kTestImporters);
  EXPECT_EQ(Identify(&importers, "missing"), kRefused);
}

// With every descriptor in use the file cannot be looked at: that is raised,
// and the file is not taken for one that no row recognises.
TEST_F(IdentifyTest, RunningOutOfDescriptorsIsRaisedNotTakenForAnUnknownKind) {
  CImporterTable importers(kTestImporters);
  Write("letter", "{\\rtf1\\ansi hello}");
  UniName name = Name("letter");
  // Recognised while descriptors are free, and a failure raised (which also
  // lets the sanitizers know the types met on the way before none is left
  // to them).
  EXPECT_EQ(Identify(&importers, "letter"), 3);
  EXPECT_EQ(Identify(&importers, "missing"), kRefused);
  int16_t code = 0;
  {
    DescriptorLimit limit;
    ASSERT_TRUE(limit.Set());
    try {
      importers.Identify(-1, &name, fFolder.c_str());
    } catch (const CFail& fail) {
      code = fail.fCode;
    }
  }
  EXPECT_EQ(code, int16_t(ERROR_TOO_MANY_OPEN_FILES));
  EXPECT_EQ(gQuiet, 0);
}

TEST_F(IdentifyTest, OpenWithAFolderIdentifiesFirst) {
  CImporterTable importers(kTestImporters);
  Write("notes.txt", "plain\n");
  UniName name = Name("notes.txt");
  int32_t index = 3;  // a preferred row that does not match
  TranslatorDescriptor* descriptor = nullptr;
  ASSERT_EQ(importers.Open(&index, &descriptor, &name, fFolder.c_str()), 0);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(descriptor, importers.GetDescriptor(4));
  EXPECT_NE(kTestImporters[4].instance, nullptr);
  EXPECT_EQ(importers.Close(), 0);

  // A failed identification passes to the caller and opens nothing.
  Write("empty", "");
  name = Name("empty");
  index = 4;
  descriptor = nullptr;
  try {
    importers.Open(&index, &descriptor, &name, fFolder.c_str());
    ADD_FAILURE() << "identification of an empty file succeeded";
  } catch (const CFail& fail) {
    EXPECT_EQ(fail.fCode, kNoTranslator);
  }
  EXPECT_EQ(descriptor, nullptr);
  EXPECT_EQ(importers.current, -1);
  EXPECT_EQ(gQuiet, 0);
}

TEST_F(IdentifyTest, CanReadTestsOneRow) {
  CImporterTable importers(kTestImporters);
  Write("notes.txt", "plain\n");
  Write("doc.pdf", Bytes("%PDF\0", 5));
  EXPECT_EQ(CanRead(&importers, 4, "notes.txt"), 1);
  EXPECT_EQ(CanRead(&importers, 4, "doc.pdf"), 0);
  EXPECT_EQ(CanRead(&importers, 2, "doc.pdf"), 1);
  EXPECT_EQ(CanRead(&importers, 2, "notes.txt"), 0);
  EXPECT_EQ(CanRead(&importers, 3, "notes.txt"), 0);
  // The AppleWorks check refuses everything; no file has the NisusWriter codes.
  EXPECT_EQ(CanRead(&importers, 0, "notes.txt"), 0);
  EXPECT_EQ(CanRead(&importers, 1, "notes.txt"), 0);
  // No importer named: any file, not even looked at.
  EXPECT_EQ(CanRead(&importers, -1, "missing"), 1);
  UniName name = Name("missing");
  EXPECT_EQ(importers.CanRead(-1, &name, "/no/such/folder/"), 1);
  // A row past the table: no tests.
  EXPECT_EQ(CanRead(&importers, 7, "missing"), 1);
  EXPECT_EQ(gQuiet, 0);
  EXPECT_EQ(importers.current, -1);
}

TEST_F(IdentifyTest, TheAppleWorksCheckRefusesWithoutLooking) {
  CImporterTable importers(kTestImporters);
  FileRecord record;
  UniName name = Name("missing");
  record.InitFromName(&name, fFolder.c_str());
  EXPECT_EQ(importers.RunRequest(0, kCheckFile, &record), kSilentAbort);
  // The text check opens the file: a missing one is the open's failure.
  EXPECT_EQ(importers.RunRequest(4, kCheckFile, &record), int16_t(ERROR_FILE_NOT_FOUND));
  Write("empty", "");
  name = Name("empty");
  record.InitFromName(&name, fFolder.c_str());
  EXPECT_EQ(importers.RunRequest(4, kCheckFile, &record), kFileInaccessible);
}

// --- Fake rows.

struct FakeRow {
  bool matches;
  bool preferred;
};

// A table of recording importers whose kind tests match any file or none.
class FakeTable {
 public:
  explicit FakeTable(const std::vector<FakeRow>& rows)
      : fDescriptors(rows.size()), fEntries(rows.size() + 1) {
    for (size_t i = 0; i < rows.size(); i++) {
      fDescriptors[i] = TestDescriptor("Fake");
      fDescriptors[i].kinds[0].tests = rows[i].matches ? kAnyFileKind : 0;
      fDescriptors[i].preferred = rows[i].preferred ? 1 : 0;
      fDescriptors[i].recognised = 1;  // left from an earlier identification
      fEntries[i] = {NewRecordingImporter, nullptr, &fDescriptors[i]};
    }
    fEntries.back() = {nullptr, nullptr, nullptr};
  }
  ~FakeTable() {
    for (TranslatorEntry& entry : fEntries) Dispose(&entry.instance);
  }
  TranslatorEntry* Table() { return fEntries.data(); }

  std::vector<TranslatorDescriptor> fDescriptors;
  std::vector<TranslatorEntry> fEntries;
};

struct PreferenceRow {
  const char* label;
  std::vector<FakeRow> rows;
  int32_t preferred;
  int32_t result;
};

TEST_F(IdentifyTest, PreferenceDecidesATie) {
  const FakeRow M = {true, false}, MP = {true, true}, N = {false, false}, NP = {false, true};
  const PreferenceRow cases[] = {
      {"a matched preferred index wins, also unflagged", {MP, M}, 1, 1},
      {"a matched preferred index wins over a later flagged row", {M, MP}, 0, 0},
      {"an unmatched preferred index is ignored", {MP, M, NP}, 2, 0},
      {"a preferred index past the table is ignored", {MP, M}, 5, 0},
      {"one match ignores the preferred index", {M, NP, N}, 1, 0},
      {"else the last flagged match", {MP, MP, M}, -1, 1},
      {"none flagged", {M, M}, -1, -1},
      {"no match", {N, NP}, 0, kRefused},
  };
  Write("file", "x");
  for (const PreferenceRow& row : cases) {
    SCOPED_TRACE(row.label);
    FakeTable fake(row.rows);
    CImporterTable translator(fake.Table());
    EXPECT_EQ(Identify(&translator, "file", row.preferred), row.result);
    for (size_t i = 0; i < row.rows.size(); i++)
      EXPECT_EQ(fake.fDescriptors[i].recognised, row.rows[i].matches ? 1 : 0) << i;
  }
}

TEST_F(IdentifyTest, AnUnresolvedTieOpensNothing) {
  FakeTable fake({{true, false}, {true, false}});
  CImporterTable translator(fake.Table());
  Write("file", "x");
  UniName name = Name("file");
  int32_t index = -1;
  TranslatorDescriptor* descriptor = nullptr;
  EXPECT_EQ(translator.Open(&index, &descriptor, &name, fFolder.c_str()), kNoTranslatorOpen);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(translator.current, -1);
  EXPECT_EQ(Recording().made, 0);
}

struct KindRow {
  const char* label;
  FileKind first;
  FileKind second;
  int16_t kindCount;
  const char* name;
  int16_t result;
};

TEST_F(IdentifyTest, KindTests) {
  const FileTypeCode unknown = MakeTypeCode('?', '?', '?', '?');
  const FileTypeCode text = MakeTypeCode('T', 'E', 'X', 'T');
  const FileKind unused = {0, unknown, unknown, "", ""};
  const KindRow rows[] = {
      {"a row not in use", unused, unused, 1, "a.txt", 0},
      {"any file", {kAnyFileKind, text, text, "", "txt"}, unused, 1, "a.bin", 1},
      {"capital extension", {kKindTestExtension, unknown, unknown, "", "txt"}, unused, 1, "READ.TXT", 1},
      {"other extension", {kKindTestExtension, unknown, unknown, "", "txt"}, unused, 1, "read.rtf", 0},
      {"four letters report ???", {kKindTestExtension, unknown, unknown, "", "doc"}, unused, 1, "a.docx", 0},
      {"no dot reports ???", {kKindTestExtension, unknown, unknown, "", "???"}, unused, 1, "noext", 1},
      {"name pattern", {kKindTestName, unknown, unknown, "*.doc", ""}, unused, 1, "letter.doc", 1},
      {"name pattern differs", {kKindTestName, unknown, unknown, "*.doc", ""}, unused, 1, "letter.txt", 0},
      {"a pattern filling its field",
       {kKindTestName, unknown, unknown, {'a', 'b', 'c', 'd', 'e', 'f', 'g', '*'}, ""},
       unused,
       1,
       "abcdefgh",
       1},
      {"unknown type and creator",
       {kKindTestType | kKindTestCreator, unknown, unknown, "", ""},
       unused,
       1,
       "a",
       1},
      {"type 'TEXT'", {kKindTestType, text, unknown, "", ""}, unused, 1, "a.txt", 0},
      {"all tests must hold",
       {kKindTestName | kKindTestExtension, unknown, unknown, "a*", "rtf"},
       unused,
       1,
       "b.rtf",
       0},
      {"the second row", unused, {kKindTestExtension, unknown, unknown, "", "rtf"}, 2, "b.rtf", 1},
      {"rows past kindCount", unused, {kAnyFileKind, unknown, unknown, "", ""}, 1, "b.rtf", 0},
  };
  for (const KindRow& row : rows) {
    SCOPED_TRACE(row.label);
    FakeTable fake({{true, true}});
    fake.fDescriptors[0].kinds[0] = row.first;
    fake.fDescriptors[0].kinds[1] = row.second;
    fake.fDescriptors[0].kindCount = row.kindCount;
    CImporterTable translator(fake.Table());
    Write(row.name, "x");
    EXPECT_EQ(CanRead(&translator, 0, row.name), row.result);
  }
}

struct SignatureRow {
  const char* label;
  FileSignature first;
  FileSignature second;
  std::string bytes;
  int16_t result;
};

TEST_F(IdentifyTest, SignatureTests) {
  const FileSignature none = {0, 0, {}};
  const SignatureRow rows[] = {
      {"at an offset", {2, 4, {'A', 'B'}}, none, "xxxxAB", 1},
      {"differs", {2, 4, {'A', 'B'}}, none, "xxxxAC", 0},
      {"file too short", {2, 4, {'A', 'B'}}, none, "xxxxA", 0},
      // The bytes past the end are never compared, whatever the buffer holds.
      {"file too short for a signature ending in NUL", {2, 4, {'A', 0}}, none, "xxxxA", 0},
      {"the second row", {2, 0, {'Z', 'Z'}}, {2, 1, {'B', 'C'}}, "ABC", 1},
      {"sixteen bytes",
       {16, 0, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'}},
       none,
       "0123456789abcdef",
       1},
      {"longer than a signature holds", {17, 0, {'0'}}, none, std::string(32, '0'), 0},
      {"an offset past 31 bits", {1, 0x80000000u, {'0'}}, none, "0", 0},
  };
  for (const SignatureRow& row : rows) {
    SCOPED_TRACE(row.label);
    FakeTable fake({{true, true}});
    fake.fDescriptors[0].signatureCount = 2;
    fake.fDescriptors[0].signatures[0] = row.first;
    fake.fDescriptors[0].signatures[1] = row.second;
    CImporterTable translator(fake.Table());
    Write("signed", row.bytes);
    EXPECT_EQ(CanRead(&translator, 0, "signed"), row.result);
  }
}

TEST_F(IdentifyTest, RowsWithoutSignatureAreTestedWhenTheFileCannotBeOpened) {
  FakeTable fake({{true, true}, {true, true}});
  fake.fDescriptors[0].signatureCount = 1;
  fake.fDescriptors[0].signatures[0] = {1, 0, {'x'}};
  CImporterTable translator(fake.Table());
  EXPECT_EQ(Identify(&translator, "missing"), 1);
  EXPECT_EQ(fake.fDescriptors[0].recognised, 0);
}

TEST_F(IdentifyTest, ContentChecksRunOnAnInstanceOfTheirOwn) {
  FakeTable fake({{true, true}, {true, true}});
  fake.fDescriptors[0].checkFile = 1;
  fake.fDescriptors[1].checkFile = 1;
  CImporterTable translator(fake.Table());
  Write("checked", "x");
  Recording().failIn = "CheckFile";
  Recording().failCode = kFileInaccessible;
  // Both refuse: nothing recognised.
  EXPECT_EQ(Identify(&translator, "checked"), kRefused);
  ASSERT_EQ(Recording().requests.size(), 2u);
  for (const RecordedRequest& request : Recording().requests) {
    EXPECT_EQ(request.request, int16_t(kCheckFile));
    EXPECT_EQ(request.checkedName, "checked");
    EXPECT_EQ(request.status, kFileInaccessible);
  }
  EXPECT_EQ(Recording().made, 2);
  EXPECT_EQ(Recording().deleted, 2);
  Recording().failIn.clear();
  EXPECT_EQ(Identify(&translator, "checked", 0), 0);
  EXPECT_EQ(translator.current, -1);
}

// --- A content check that parses XML.

// Parses a broken document with the program's error handler, as a check of an
// XML format does; the parser's fatal error comes back as kSilentAbort.
class CBrokenXmlImporter : public CImporter {
 public:
  using CImporter::CImporter;
  int16_t CheckFile(FileRecord*, const char*) override {
    static const char kBroken[] = "<document><body></document>";
    ResetXmlFailure();
    xmlSetStructuredErrorFunc(nullptr, XmlErrorHandler);
    xmlDocPtr doc = xmlReadMemory(kBroken, int(sizeof kBroken - 1), "broken.xml", nullptr, XML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (doc) xmlFreeDoc(doc);
    ThrowIfXmlFailed();
    return 0;
  }
};

CBaseTranslator* NewBrokenXmlImporter(TranslatorDescriptor* descriptor) {
  return new (std::nothrow) CBrokenXmlImporter(descriptor);
}

TEST_F(IdentifyTest, AFatalXmlErrorOfACheckIsSilentAndRulesOutItsRowOnly) {
  XmlMessageRecord shown;
  FakeTable fake({{true, true}, {true, true}});
  fake.fEntries[1].factory = NewBrokenXmlImporter;
  fake.fDescriptors[1].checkFile = 1;
  CImporterTable translator(fake.Table());
  Write("document.xml", "<x/>");
  EXPECT_EQ(Identify(&translator, "document.xml"), 0);
  EXPECT_EQ(fake.fDescriptors[1].recognised, 0);
  EXPECT_TRUE(shown.messages.empty());

  // Outside identification the same check shows its alert.
  FileRecord record;
  UniName name = Name("document.xml");
  record.InitFromName(&name, fFolder.c_str());
  EXPECT_EQ(translator.RunRequest(1, kCheckFile, &record), kSilentAbort);
  EXPECT_EQ(shown.messages.size(), 1u);
  ResetXmlFailure();
}

// Records what each check is given, then spoils the record it was handed.
struct SeenRecord {
  uint32_t size;
  uint32_t kind;
  std::string path;
};
std::vector<SeenRecord> gSeenRecords;

class CRecordSpoilingImporter : public CImporter {
 public:
  using CImporter::CImporter;
  int16_t CheckFile(FileRecord* record, const char*) override {
    gSeenRecords.push_back({record->size, record->Kind(), record->FullPath()});
    record->size = 0;
    record->SetKind(0);
    record->folder[0] = 0;
    return 0;
  }
};

CBaseTranslator* NewRecordSpoilingImporter(TranslatorDescriptor* descriptor) {
  return new (std::nothrow) CRecordSpoilingImporter(descriptor);
}

TEST_F(IdentifyTest, EveryContentCheckIsGivenTheFileAsTheFileLayerReportsIt) {
  gSeenRecords.clear();
  FakeTable fake({{true, true}, {false, false}, {true, true}, {true, true}});
  for (size_t i = 0; i < fake.fEntries.size() - 1; i++) {
    fake.fEntries[i].factory = NewRecordSpoilingImporter;
    fake.fDescriptors[i].checkFile = 1;
  }
  CImporterTable translator(fake.Table());
  Write("seven", "1234567");
  UniName name = Name("seven");
  FileRecord fresh;
  fresh.InitFromName(&name, fFolder.c_str());
  const std::string path = fresh.FullPath();
  EXPECT_EQ(Identify(&translator, "seven", 0), 0);
  ASSERT_EQ(gSeenRecords.size(), 3u);  // the row whose kind does not match is not checked
  for (const SeenRecord& seen : gSeenRecords) {
    EXPECT_EQ(seen.size, 7u);
    EXPECT_EQ(seen.kind, fresh.Kind());
    EXPECT_EQ(seen.path, path);
  }
}

// A check that raises something other than a CFail leaves the flag at 0.
class CThrowingImporter : public CImporter {
 public:
  using CImporter::CImporter;
  int16_t CheckFile(FileRecord*, const char*) override { throw std::bad_alloc(); }
};

CBaseTranslator* NewThrowingImporter(TranslatorDescriptor* descriptor) {
  return new (std::nothrow) CThrowingImporter(descriptor);
}

TEST_F(IdentifyTest, TheQuietFlagIsClearedOnEveryWayOut) {
  FakeTable fake({{true, true}});
  fake.fEntries[0].factory = NewThrowingImporter;
  fake.fDescriptors[0].checkFile = 1;
  CImporterTable translator(fake.Table());
  Write("file", "x");
  UniName name = Name("file");
  EXPECT_THROW(translator.Identify(-1, &name, fFolder.c_str()), std::bad_alloc);
  EXPECT_EQ(gQuiet, 0);
  // The instance of the check was closed as well.
  EXPECT_EQ(fake.fEntries[0].instance, nullptr);
  EXPECT_EQ(translator.current, -1);
}

TEST_F(IdentifyTest, CanReadWithUsageZeroRunsNoTest) {
  FakeTable fake({{false, false}});
  fake.fDescriptors[0].usage = 0;
  fake.fDescriptors[0].checkFile = 1;
  Recording().failIn = "CheckFile";
  CImporterTable translator(fake.Table());
  EXPECT_EQ(CanRead(&translator, 0, "missing"), 1);
  EXPECT_TRUE(Recording().requests.empty());
  fake.fDescriptors[0].usage = 1;
  EXPECT_EQ(CanRead(&translator, 0, "missing"), 0);
  EXPECT_EQ(fake.fDescriptors[0].recognised, 1);  // CanRead leaves recognised alone
}

}  // namespace
