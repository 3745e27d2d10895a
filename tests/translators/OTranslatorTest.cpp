// The translator tables: opening and closing a row, rows that cannot be opened,
// requests without an open row, RunRequest, and the request codes each takes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/RecordingTranslator.h"
#include "tests/support/TempHome.h"
#include "translators/OTranslator.h"

using enum ImportRequest;

namespace {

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
    // The row of nulls ends the table: GetCount answers 3 for these four entries, and Open refuses
    // index 3.
    fTable[3] = {nullptr, nullptr, nullptr};
  }
  ~OpenCloseTest() override {
    // A test can stop with a row still open, for instance at a failed ASSERT, so what the rows
    // hold is deleted here. A closed row holds null.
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
  // A null instance alone would not show that the translator was destroyed; the recorded count
  // does.
  EXPECT_EQ(Recording().deleted, 1);
  EXPECT_EQ(translator.Close(), kNoTranslatorOpen);
}

TEST_F(OpenCloseTest, RowsThatCannotBeOpened) {
  CImporterTable translator(fTable);
  TranslatorDescriptor* descriptor = nullptr;

  // The indexes -1 and 3 lie just outside the rows 0 to 2. They are refused before a descriptor is
  // looked up, so descriptor keeps its null.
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
  // failCode is still 1234 from above. The failure belongs to second, whose current stays -1;
  // translator keeps row 0 and can still close it.
  index = 1;
  EXPECT_EQ(second.Open(&index, &descriptor, nullptr, nullptr), 1234);
  EXPECT_EQ(translator.current, 0);
  EXPECT_EQ(second.current, -1);
  EXPECT_EQ(translator.Close(), 0);
}

TEST_F(OpenCloseTest, RequestsNeedAnOpenTranslator) {
  CImporterTable translator(fTable);
  ParamBlock block;
  // A fill of 0x5A in each byte gives the block a known content, padding included, so that memcmp
  // over the whole block shows up any write made by the refused request.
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

  // RunRequest opens row 0, sends the request and closes the row, so current is -1 and the
  // instance null afterwards. One made and one deleted show that the round trip was complete.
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
  // The factory of row 1 raises 1234, yet RunRequest answers kNoTranslatorOpen, as it does for row
  // 2, which makes nothing, and for index -1. Only Open tells these failures apart.
  EXPECT_EQ(translator.RunRequest(1, kCheckFile, &record), kNoTranslatorOpen);
  EXPECT_EQ(translator.RunRequest(2, kCheckFile, &record), kNoTranslatorOpen);
  EXPECT_EQ(translator.RunRequest(-1, kCheckFile, &record), kNoTranslatorOpen);
  EXPECT_EQ(translator.current, -1);
}

// Each table takes its own engine's codes only, and no bare number.
template <typename Table, typename Code>
constexpr bool kSends = requires(Table table, Code code, ParamBlock* block) {
  // A call that does not compile makes the requires expression false instead of stopping the
  // build, which lets the asserts below state what must be refused.
  table.SendRequest(code, block);
};
template <typename Table, typename Code>
constexpr bool kRuns = requires(Table table, Code code, FileRecord* data) {
  table.RunRequest(0, code, data);
};
static_assert(kSends<CImporterTable, ImportRequest> && kSends<CExporterTable, ExportRequest>);
static_assert(!kSends<CImporterTable, ExportRequest> && !kSends<CExporterTable, ImportRequest>);
// int16_t is refused too: a bare number does not convert to either enum, so callers have to name a
// request.
static_assert(!kSends<CImporterTable, int16_t> && !kSends<CExporterTable, int16_t>);
static_assert(!kSends<CTranslator, ImportRequest> && !kSends<CTranslator, ExportRequest>);
static_assert(kRuns<CImporterTable, ImportRequest> && !kRuns<CImporterTable, ExportRequest>);
static_assert(kRuns<CExporterTable, ExportRequest> && !kRuns<CExporterTable, ImportRequest>);

TEST(BaseTranslatorTest, AnswersEveryRequestAsNotHandled) {
  TranslatorDescriptor descriptor = TestDescriptor("Base");
  CBaseTranslator translator(&descriptor);
  ParamBlock block;
  // The request is compared again after the call: the base class answers kRequestNotHandled and
  // leaves the code in the block as it was.
  block.request = int16_t(kBeginDocument);
  EXPECT_EQ(translator.HandleCall(&block), kRequestNotHandled);
  EXPECT_EQ(block.request, int16_t(kBeginDocument));
  EXPECT_EQ(translator.descriptor, &descriptor);
}

}  // namespace
