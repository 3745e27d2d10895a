#include <gtest/gtest.h>

#include <vector>

#include "engine/OEngineExp.h"
#include "engine/OEngineShell.h"
#include "foundation/OrvexFolders.h"
#include "foundation/OrvexXml.h"
#include "model/OCommon.h"
#include "model/OrvexTask.h"

namespace {

constexpr int32_t kEnd = 0x7FFFFFFF;

// Runs starting at the given positions, each marked by its styleTag (its
// index + 1), followed by the sentinel.
template <typename Block>
std::vector<Block> RunTable(std::initializer_list<int32_t> starts) {
  std::vector<Block> runs(starts.size() + 1);
  int32_t tag = 1;
  size_t i = 0;
  for (int32_t start : starts) {
    runs[i].position = start;
    runs[i].styleTag = tag++;
    i++;
  }
  runs[i].position = kEnd;
  return runs;
}

struct LookupCase {
  int32_t position;
  int32_t tag;  // styleTag of the run copied
  int32_t distance;
};

TEST(NextFormChange, FindsTheRunInEffectAndTheDistanceToTheNext) {
  auto runs = RunTable<Form>({0, 10, 25});
  const LookupCase cases[] = {
      {0, 1, 10}, {9, 1, 1}, {10, 2, 15}, {24, 2, 1}, {25, 3, kEnd - 25}, {30, 3, kEnd - 30},
  };
  for (const LookupCase& c : cases) {
    Form form{};
    form.styleTag = -1;
    EXPECT_EQ(NextFormChange(runs.data(), int32_t(runs.size()), c.position, &form), c.distance) << c.position;
    EXPECT_EQ(form.styleTag, c.tag) << c.position;
  }
}

TEST(NextFormChange, OneRunCoversEveryPosition) {
  auto runs = RunTable<Form>({0});
  for (int32_t position : {0, 1, 1000, kEnd - 1}) {
    Form form{};
    EXPECT_EQ(NextFormChange(runs.data(), 2, position, &form), kEnd - position);
    EXPECT_EQ(form.styleTag, 1);
  }
}

TEST(NextFormChange, TheLastOfRunsStartingTogetherWins) {
  auto runs = RunTable<Form>({0, 10, 10, 20});
  Form form{};
  EXPECT_EQ(NextFormChange(runs.data(), int32_t(runs.size()), 10, &form), 10);
  EXPECT_EQ(form.styleTag, 3);
}

TEST(NextFormChange, NoTableOrNoLaterRunLeavesTheRecord) {
  auto runs = RunTable<Form>({0, 10});
  Form form{};
  form.styleTag = 77;
  EXPECT_EQ(NextFormChange(nullptr, 3, 5, &form), kEnd);
  EXPECT_EQ(form.styleTag, 77);
  // A count of 1 has no later entry to compare.
  EXPECT_EQ(NextFormChange(runs.data(), 1, 5, &form), kEnd);
  EXPECT_EQ(form.styleTag, 77);
  // Without the sentinel counted, the last run has no end.
  EXPECT_EQ(NextFormChange(runs.data(), 2, 12, &form), kEnd);
  EXPECT_EQ(form.styleTag, 77);
}

TEST(NextFormChange, TheCopySharesThePicture) {
  auto runs = RunTable<Form>({0});
  auto* marker = reinterpret_cast<CPicture*>(&runs);
  runs[0].picData = marker;
  Form form{};
  NextFormChange(runs.data(), 2, 0, &form);
  EXPECT_EQ(form.picData, marker);
}

TEST(NextRuleAndPageChange, LookUpTheirOwnTables) {
  auto rules = RunTable<Rule>({0, 4});
  auto pages = RunTable<Page>({0, 7});
  Rule rule{};
  Page page{};
  EXPECT_EQ(NextRuleChange(rules.data(), 3, 3, &rule), 1);
  EXPECT_EQ(rule.styleTag, 1);
  EXPECT_EQ(NextRuleChange(rules.data(), 3, 4, &rule), kEnd - 4);
  EXPECT_EQ(rule.styleTag, 2);
  EXPECT_EQ(NextPageChange(pages.data(), 3, 2, &page), 5);
  EXPECT_EQ(page.styleTag, 1);
  EXPECT_EQ(NextPageChange(nullptr, 3, 2, &page), kEnd);
}

class IsKindEnabledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = gExportOptions;
    block.text = text;
    block.textLength = 3;
    text[0] = u'x';
  }
  void TearDown() override { gExportOptions = saved; }

  ExportOptions saved;
  ParamBlock block;
  UniChar text[4] = {};
};

TEST_F(IsKindEnabledTest, EveryKindPassesWithTheFullMask) {
  gExportOptions.kindMask = 0x00FF;
  for (uint16_t bit = 0x01; bit <= 0x80; bit <<= 1) {
    EXPECT_EQ(IsKindEnabled(&block, bit), 1) << bit;
    EXPECT_EQ(block.textLength, 3);
    EXPECT_EQ(text[0], u'x');
  }
}

TEST_F(IsKindEnabledTest, ADisabledKindEmptiesTheRun) {
  gExportOptions.kindMask = 0x00F7;
  EXPECT_EQ(IsKindEnabled(&block, 0x04), 1);
  EXPECT_EQ(IsKindEnabled(&block, 0x08), 0);
  EXPECT_EQ(block.textLength, 0);
  EXPECT_EQ(text[0], 0);
}

TEST_F(IsKindEnabledTest, ABlockWithoutTextIsEmptiedSafely) {
  gExportOptions.kindMask = 0;
  block.text = nullptr;
  EXPECT_EQ(IsKindEnabled(&block, 0x20), 0);
  EXPECT_EQ(block.textLength, 0);
}

}  // namespace
