#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/RecordingTranslator.h"
#include "tests/support/TempHome.h"
#include "translators/OTranslator.h"

using enum ImportRequest;

namespace {

constexpr FileTypeCode kUnknown = MakeTypeCode('?', '?', '?', '?');

struct RowExpectation {
  int32_t index;
  const char* name;
  int usage;
  int preferred;
  int fileMode1;
  int fileMode2;
  int checkFile;
  int takesUnicode;
  int tableMode;
  int noRunStartFormats;
  uint16_t storyMask;
  uint32_t kindTests;
  const char* kindType;  // four characters
  const char* kindCreator;
  const char* kindExtension;
  const char* signature;     // at offset 0; null for none
  const char* openWithType;  // null for none
  const char* openWithCreator;
  const char* openWithExtension;
  const char* openWithName;
};

FileTypeCode Code(const char* text) { return MakeTypeCode(text[0], text[1], text[2], text[3]); }

void ExpectRow(TranslatorEntry* table, const RowExpectation& row) {
  SCOPED_TRACE(row.name);
  CTranslator translator(table);
  const TranslatorDescriptor* d = translator.GetDescriptor(row.index);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, row.name);
  EXPECT_EQ(d->usage, row.usage);
  EXPECT_EQ(d->conversionMode, 1);
  EXPECT_EQ(d->preferred, row.preferred);
  EXPECT_EQ(d->fileMode1, row.fileMode1);
  EXPECT_EQ(d->fileMode2, row.fileMode2);
  EXPECT_EQ(d->noMainStoryProgress, 0);
  EXPECT_EQ(d->takesUnicode, row.takesUnicode);
  EXPECT_EQ(d->tableMode, row.tableMode);
  EXPECT_EQ(d->noRunStartFormats, row.noRunStartFormats);
  EXPECT_EQ(d->checkFile, row.checkFile);
  EXPECT_EQ(d->storyMask, row.storyMask);
  EXPECT_EQ(d->kindCount, 1);
  EXPECT_EQ(d->kinds[0].tests, row.kindTests);
  EXPECT_EQ(d->kinds[0].type, Code(row.kindType));
  EXPECT_EQ(d->kinds[0].creator, Code(row.kindCreator));
  EXPECT_STREQ(d->kinds[0].extension, row.kindExtension);
  EXPECT_STREQ(d->kinds[0].namePattern, "");
  for (int k = 1; k < kMaxFileKinds; k++) {
    EXPECT_EQ(d->kinds[k].tests, 0u);
    EXPECT_EQ(d->kinds[k].type, kUnknown);
    EXPECT_EQ(d->kinds[k].creator, kUnknown);
  }
  if (row.signature) {
    EXPECT_EQ(d->signatureCount, 1);
    EXPECT_EQ(d->signatures[0].length, std::strlen(row.signature));
    EXPECT_EQ(d->signatures[0].offset, 0u);
    EXPECT_EQ(std::memcmp(d->signatures[0].bytes, row.signature, std::strlen(row.signature)), 0);
  } else {
    EXPECT_EQ(d->signatureCount, 0);
    EXPECT_EQ(d->signatures[0].length, 0u);
  }
  EXPECT_EQ(d->signatures[1].length, 0u);
  if (row.openWithType) {
    EXPECT_EQ(d->openWithType, Code(row.openWithType));
    EXPECT_EQ(d->openWithCreator, Code(row.openWithCreator));
    EXPECT_STREQ(d->openWithExtension, row.openWithExtension);
    EXPECT_STREQ(d->openWithName, row.openWithName);
  } else {
    EXPECT_EQ(d->openWithType, 0u);
    EXPECT_EQ(d->openWithCreator, 0u);
    EXPECT_STREQ(d->openWithExtension, "");
    EXPECT_STREQ(d->openWithName, "");
  }
}

TEST(RegistryTest, ImporterRowsHoldTheirDescriptors) {
  const RowExpectation rows[] = {
      {0, "AppleWorks", 1, 1, 1, 0, 1, 0, 0, 0, 0, 0x10, "????", "????", "", nullptr, nullptr, "", "", ""},
      {1, "NisusWriter", 1, 1, 1, 1, 0, 0, 0, 0, 0, 0x03, "TEXT", "NISI", "", nullptr, nullptr, "", "", ""},
      {2, "PDF", 1,      1,      1,  0,      0,      0,      0,     0,
       0, 0x10,  "????", "????", "", "%PDF", "PDF ", "CARO", "pdf", "Adobe Reader"},
      {3, "RTF", 1,      1,      1,  0,         0,      0,      0,     0,
       0, 0x10,  "????", "????", "", "{\\rtf1", "RTF ", "MSWD", "rtf", "Microsoft Word"},
      {4, "Text", 1,      0,      1,     0,       1,      0,      0,     0,
       0, 0x10,   "TEXT", "ttxt", "txt", nullptr, "TEXT", "ttxt", "txt", "Text Editor"},
      {5, "Word2003", 2, 1, 1, 0, 1, 0, 0, 0, 0, 0x10, "????", "????", "", nullptr, nullptr, "", "", ""},
      {6, "Word2007", 2, 1, 1, 0, 1, 0, 0, 0, 0, 0x10, "????", "????", "", "PK", nullptr, "", "", ""},
  };
  CImporterTable importers(kImporterRegistry);
  EXPECT_EQ(importers.GetCount(), 7);
  for (const RowExpectation& row : rows) ExpectRow(kImporterRegistry, row);
}

TEST(RegistryTest, ExporterRowsHoldTheirDescriptors) {
  const RowExpectation rows[] = {
      {0, "RTF", 2, 1, 1, 0, 0, 1, 1, 1, 0x00FF, 0, "RTF ", "MSWD", "rtf", nullptr, nullptr, "", "", ""},
      {1, "Text", 3, 1, 1, 1, 0, 0, 3, 0, 0, 0, "TEXT", "ttxt", "txt", nullptr, nullptr, "", "", ""},
      {2, "Unicode", 1, 1, 1, 1, 0, 1, 3, 0, 0, 0, "TEXT", "ttxt", "txt", nullptr, nullptr, "", "", ""},
  };
  CTranslator exporters(kExporterRegistry);
  EXPECT_EQ(exporters.GetCount(), 3);
  for (const RowExpectation& row : rows) ExpectRow(kExporterRegistry, row);
}

TEST(RegistryTest, LookUpsStayInsideTheTable) {
  CTranslator exporters(kExporterRegistry);
  TranslatorEntry* entry = &kExporterRegistry[0];
  exporters.GetEntry(-1, &entry);
  EXPECT_EQ(entry, nullptr);
  entry = &kExporterRegistry[0];
  exporters.GetEntry(exporters.GetCount(), &entry);
  EXPECT_EQ(entry, nullptr);
  exporters.GetEntry(2, &entry);
  EXPECT_EQ(entry, &kExporterRegistry[2]);
  EXPECT_EQ(exporters.GetDescriptor(3), nullptr);
  EXPECT_EQ(exporters.GetDescriptor(-1), nullptr);

  int32_t index = 7;
  EXPECT_EQ(exporters.FindByName("rtf", &index), nullptr);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(exporters.FindByName("RTF", &index), kExporterRegistry[0].descriptor);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(exporters.FindByName("Unicode", &index), kExporterRegistry[2].descriptor);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(exporters.FindByName("Unicod", &index), nullptr);
  EXPECT_EQ(index, 2);
}

// A table of test rows: 0 recording importer, 1 failing factory, 2 absent translator.
class OpenCloseTest : public ::testing::Test {
 protected:
  OpenCloseTest() {
    Recording().Reset();
    fDescriptors[0] = TestDescriptor("Recording");
    fDescriptors[1] = TestDescriptor("Failing");
    fDescriptors[2] = TestDescriptor("Absent");
    fTable[0] = {NewRecordingImporter, nullptr, &fDescriptors[0]};
    fTable[1] = {NewFailingTranslator, nullptr, &fDescriptors[1]};
    fTable[2] = {NewAbsentTranslator, nullptr, &fDescriptors[2]};
    fTable[3] = {nullptr, nullptr, nullptr};
  }
  ~OpenCloseTest() override {
    for (TranslatorEntry& entry : fTable) Dispose(&entry.instance);
  }

  TranslatorDescriptor fDescriptors[3];
  TranslatorEntry fTable[4];
};

TEST_F(OpenCloseTest, OpenMakesTheRowsTranslatorAndCloseDeletesIt) {
  CImporterTable translator(fTable);
  EXPECT_EQ(translator.GetCount(), 3);
  EXPECT_EQ(translator.current, -1);
  int32_t index = 0;
  TranslatorDescriptor* descriptor = nullptr;
  EXPECT_EQ(translator.Open(&index, &descriptor, nullptr, nullptr), 0);
  EXPECT_EQ(descriptor, &fDescriptors[0]);
  EXPECT_EQ(translator.current, 0);
  ASSERT_NE(fTable[0].instance, nullptr);
  EXPECT_EQ(fTable[0].instance->descriptor, &fDescriptors[0]);

  // A second object over the same table sees the open instance.
  CTranslator other(fTable);
  TranslatorEntry* entry = nullptr;
  other.GetEntry(0, &entry);
  EXPECT_EQ(entry->instance, fTable[0].instance);

  EXPECT_EQ(translator.Close(), 0);
  EXPECT_EQ(fTable[0].instance, nullptr);
  EXPECT_EQ(translator.current, -1);
  EXPECT_EQ(Recording().deleted, 1);
  EXPECT_EQ(translator.Close(), kNoTranslatorOpen);
}

TEST_F(OpenCloseTest, RowsThatCannotBeOpened) {
  CImporterTable translator(fTable);
  TranslatorDescriptor* descriptor = nullptr;

  int32_t index = -1;
  EXPECT_EQ(translator.Open(&index, &descriptor, nullptr, nullptr), kNoTranslatorOpen);
  index = 3;
  EXPECT_EQ(translator.Open(&index, &descriptor, nullptr, nullptr), kNoTranslatorOpen);
  EXPECT_EQ(descriptor, nullptr);

  // A factory that raises: its code, the descriptor set, current unchanged.
  Recording().failCode = 1234;
  index = 1;
  EXPECT_EQ(translator.Open(&index, &descriptor, nullptr, nullptr), 1234);
  EXPECT_EQ(descriptor, &fDescriptors[1]);
  EXPECT_EQ(translator.current, -1);

  // A factory that makes nothing: kNoMemory.
  index = 2;
  EXPECT_EQ(translator.Open(&index, &descriptor, nullptr, nullptr), kNoMemory);
  EXPECT_EQ(descriptor, &fDescriptors[2]);
  EXPECT_EQ(translator.current, -1);

  // With a row open, a failing factory leaves it current.
  index = 0;
  ASSERT_EQ(translator.Open(&index, &descriptor, nullptr, nullptr), 0);
  CTranslator second(fTable);
  index = 1;
  EXPECT_EQ(second.Open(&index, &descriptor, nullptr, nullptr), 1234);
  EXPECT_EQ(translator.current, 0);
  EXPECT_EQ(second.current, -1);
  EXPECT_EQ(translator.Close(), 0);
}

TEST_F(OpenCloseTest, RequestsNeedAnOpenTranslator) {
  CImporterTable translator(fTable);
  ParamBlock block;
  std::memset(static_cast<void*>(&block), 0x5A, sizeof block);
  ParamBlock before;
  std::memcpy(static_cast<void*>(&before), &block, sizeof block);
  EXPECT_EQ(translator.SendRequest(kNextRun, &block), kNoTranslatorOpen);
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
  EXPECT_TRUE(Recording().requests.empty());
}

TEST_F(OpenCloseTest, RunRequestOpensAndClosesTheRow) {
  CImporterTable translator(fTable);
  TempHome home;
  FileRecord record;
  UniName name;
  CToUniName(&name, "candidate.txt");
  record.InitFromName(&name, "/nowhere/");

  EXPECT_EQ(translator.RunRequest(0, kCheckFile, &record), 0);
  EXPECT_EQ(translator.current, -1);
  EXPECT_EQ(fTable[0].instance, nullptr);
  ASSERT_EQ(Recording().requests.size(), 1u);
  EXPECT_EQ(Recording().requests[0].request, int16_t(kCheckFile));
  EXPECT_EQ(Recording().requests[0].checkedName, "candidate.txt");
  EXPECT_EQ(Recording().made, 1);
  EXPECT_EQ(Recording().deleted, 1);

  // The status of the request comes back; the row is closed again.
  Recording().failIn = "CheckFile";
  Recording().failCode = kFileInaccessible;
  EXPECT_EQ(translator.RunRequest(0, kCheckFile, &record), kFileInaccessible);
  EXPECT_EQ(fTable[0].instance, nullptr);

  // A factory's failure is not passed on.
  Recording().failCode = 1234;
  EXPECT_EQ(translator.RunRequest(1, kCheckFile, &record), kNoTranslatorOpen);
  EXPECT_EQ(translator.RunRequest(2, kCheckFile, &record), kNoTranslatorOpen);
  EXPECT_EQ(translator.RunRequest(-1, kCheckFile, &record), kNoTranslatorOpen);
  EXPECT_EQ(translator.current, -1);
}

// Each table takes its own engine's codes only, and no bare number.
template <typename Table, typename Code>
constexpr bool kSends = requires(Table table, Code code, ParamBlock* block) {
  table.SendRequest(code, block);
};
template <typename Table, typename Code>
constexpr bool kRuns = requires(Table table, Code code, FileRecord* data) {
  table.RunRequest(0, code, data);
};
static_assert(kSends<CImporterTable, ImportRequest> && kSends<CExporterTable, ExportRequest>);
static_assert(!kSends<CImporterTable, ExportRequest> && !kSends<CExporterTable, ImportRequest>);
static_assert(!kSends<CImporterTable, int16_t> && !kSends<CExporterTable, int16_t>);
static_assert(!kSends<CTranslator, ImportRequest> && !kSends<CTranslator, ExportRequest>);
static_assert(kRuns<CImporterTable, ImportRequest> && !kRuns<CImporterTable, ExportRequest>);
static_assert(kRuns<CExporterTable, ExportRequest> && !kRuns<CExporterTable, ImportRequest>);

TEST(BaseTranslatorTest, AnswersEveryRequestAsNotHandled) {
  TranslatorDescriptor descriptor = TestDescriptor("Base");
  CBaseTranslator translator(&descriptor);
  ParamBlock block;
  block.request = int16_t(kBeginDocument);
  EXPECT_EQ(translator.HandleCall(&block), kRequestNotHandled);
  EXPECT_EQ(block.request, int16_t(kBeginDocument));
  EXPECT_EQ(translator.descriptor, &descriptor);
}

}  // namespace
