// The export engine's run tables: the Form, Rule and Page in force at a
// position and the distance to the next, runs sharing records, IsKindEnabled.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/OEngineExp.h"
#include "engine/OEngineShell.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OCommon.h"
#include "model/OrvexTask.h"
#include "tests/support/RecordingShell.h"

namespace {

constexpr int32_t kEnd = 0x7FFFFFFF;

// Runs starting at the given positions, each marked by its styleTag (its
// index + 1), then the sentinel unless it is left out. The first run points at
// picture.
template <typename Block>
void Fill(CRunTable<Block>* table, std::initializer_list<int32_t> starts, bool sentinel = true,
          CPicture* picture = nullptr) {
  int32_t tag = 1;
  for (int32_t start : starts) {
    Block run{};
    run.position = start;
    run.styleTag = tag++;
    if constexpr (std::is_same_v<Block, Form>) {
      if (tag == 2) run.picData = picture;
    }
    table->Append(run);
  }
  if (sentinel) {
    Block end{};
    end.position = kEnd;
    table->Append(end);
  }
}

struct LookupCase {
  int32_t position;
  int32_t tag;  // styleTag of the run copied
  int32_t distance;
};

TEST(NextFormChange, FindsTheRunInEffectAndTheDistanceToTheNext) {
  CRunTable<Form> runs;
  Fill(&runs, {0, 10, 25});
  const LookupCase cases[] = {
      {0, 1, 10}, {9, 1, 1}, {10, 2, 15}, {24, 2, 1}, {25, 3, kEnd - 25}, {30, 3, kEnd - 30},
  };
  for (const LookupCase& c : cases) {
    Form form{};
    form.styleTag = -1;
    EXPECT_EQ(NextFormChange(runs, c.position, &form), c.distance) << c.position;
    EXPECT_EQ(form.styleTag, c.tag) << c.position;
    // The engine's halving finds the same run.
    Form halved{};
    EXPECT_EQ(RunInEffect(runs, c.position, &halved), c.distance) << c.position;
    EXPECT_EQ(halved.styleTag, c.tag) << c.position;
  }
}

TEST(NextFormChange, OneRunCoversEveryPosition) {
  CRunTable<Form> runs;
  Fill(&runs, {0});
  for (int32_t position : {0, 1, 1000, kEnd - 1}) {
    Form form{};
    EXPECT_EQ(NextFormChange(runs, position, &form), kEnd - position);
    EXPECT_EQ(form.styleTag, 1);
  }
}

TEST(NextFormChange, TheLastOfRunsStartingTogetherWins) {
  CRunTable<Form> runs;
  Fill(&runs, {0, 10, 10, 20});
  Form form{};
  EXPECT_EQ(NextFormChange(runs, 10, &form), 10);
  EXPECT_EQ(form.styleTag, 3);
  Form halved{};
  EXPECT_EQ(RunInEffect(runs, 10, &halved), 10);
  EXPECT_EQ(halved.styleTag, 3);
}

TEST(NextFormChange, NoTableOrNoLaterRunLeavesTheRecord) {
  Form form{};
  form.styleTag = 77;
  CRunTable<Form> empty;
  EXPECT_EQ(NextFormChange(empty, 5, &form), kEnd);
  EXPECT_EQ(RunInEffect(empty, 5, &form), kEnd);
  EXPECT_EQ(form.styleTag, 77);
  // One run has no later entry to compare.
  CRunTable<Form> one;
  Fill(&one, {0}, false);
  EXPECT_EQ(NextFormChange(one, 5, &form), kEnd);
  EXPECT_EQ(RunInEffect(one, 5, &form), kEnd);
  EXPECT_EQ(form.styleTag, 77);
  // Without the sentinel, the last run has no end.
  CRunTable<Form> open;
  Fill(&open, {0, 10}, false);
  EXPECT_EQ(NextFormChange(open, 12, &form), kEnd);
  EXPECT_EQ(RunInEffect(open, 12, &form), kEnd);
  EXPECT_EQ(form.styleTag, 77);
}

TEST(NextFormChange, TheCopySharesThePicture) {
  CRunTable<Form> runs;
  auto* marker = reinterpret_cast<CPicture*>(&runs);
  Fill(&runs, {0}, true, marker);
  Form form{};
  NextFormChange(runs, 0, &form);
  EXPECT_EQ(form.picData, marker);
}

TEST(NextRuleAndPageChange, LookUpTheirOwnTables) {
  CRunTable<Rule> rules;
  CRunTable<Page> pages;
  Fill(&rules, {0, 4});
  Fill(&pages, {0, 7});
  Rule rule{};
  Page page{};
  EXPECT_EQ(NextRuleChange(rules, 3, &rule), 1);
  EXPECT_EQ(rule.styleTag, 1);
  EXPECT_EQ(NextRuleChange(rules, 4, &rule), kEnd - 4);
  EXPECT_EQ(rule.styleTag, 2);
  EXPECT_EQ(NextPageChange(pages, 2, &page), 5);
  EXPECT_EQ(page.styleTag, 1);
  CRunTable<Page> none;
  EXPECT_EQ(NextPageChange(none, 2, &page), kEnd);
}

// Runs alike but for their heads (change bits, id, start) share one record,
// and each still gives its own head; a run that differs in anything else has
// a record of its own.
TEST(RunTable, RunsAlikeButForTheirHeadsShareARecord) {
  CRunTable<Rule> rules;
  Rule a{};
  a.styleTag = 5;
  a.rows.rows = 2;
  a.rows.cells[1].tcW.w = 2000;
  Rule b = a;
  b.rows.cells[1].tcW.w = 2001;
  const int32_t starts[] = {0, 3, 4, 9, 12, 20};
  for (int32_t i = 0; i < 6; i++) {
    Rule run = i % 3 == 2 ? b : a;
    run.position = starts[i];
    rules.Append(run);
  }
  EXPECT_EQ(rules.Count(), 6);
  EXPECT_EQ(rules.RecordCount(), 2);
  for (int32_t i = 0; i < 6; i++) {
    Rule out{};
    rules.CopyTo(i, &out);
    Rule expected = i % 3 == 2 ? b : a;
    expected.position = starts[i];
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof(Rule)), 0) << i;
    EXPECT_EQ(rules.Position(i), starts[i]);
  }
  Rule c = a;
  c.changeBits[7] = 1;
  c.uniqueBits = 99;
  c.position = 30;
  rules.Append(c);
  EXPECT_EQ(rules.RecordCount(), 2);
  Rule out{};
  rules.CopyTo(6, &out);
  EXPECT_EQ(std::memcmp(&out, &c, sizeof(Rule)), 0);
  Rule d = c;
  d.indentLeft = 720;
  rules.Append(d);
  EXPECT_EQ(rules.RecordCount(), 3);
  rules.Clear();
  EXPECT_TRUE(rules.Empty());
  EXPECT_EQ(rules.RecordCount(), 0);
}

// A tracking table copies only the head of a run whose record the format
// holds already; every copy must still give the bytes of a whole copy, and it
// repeats a run only when it copies that run into the place again.
struct TrackedStep {
  int32_t run;
  bool writtenBefore;  // something else wrote to the format first, and said so
  bool repeated;
};

TEST(RunTable, ATrackingTableGivesTheBytesOfAWholeCopy) {
  CRunTable<Rule> tracking, plain;
  auto records = std::make_unique<Rule[]>(4);
  Rule& wide = records[0];  // three cells
  wide.styleTag = 1;
  wide.rows.rows = 3;
  wide.rows.cells[2].tcW.w = 3000;
  Rule& narrow = records[1];  // one cell, the others zeros
  narrow.styleTag = 2;
  narrow.rows.rows = 1;
  narrow.rows.cells[0].tcW.w = 100;
  Rule& other = records[2];  // another run of the wide record, its own head
  other = wide;
  other.changeBits[3] = 1;
  other.uniqueBits = 42;
  // Runs: wide, wide (its own head), narrow, wide.
  const int32_t starts[] = {0, 5, 9, 14};
  const Rule* kinds[] = {&wide, &other, &narrow, &wide};
  for (int32_t i = 0; i < 4; i++) {
    Rule& run = records[3];
    run = *kinds[i];
    run.position = starts[i];
    tracking.Append(run);
    plain.Append(run);
  }
  EXPECT_EQ(tracking.RecordCount(), 2);
  tracking.Track();

  const TrackedStep steps[] = {
      {0, false, false}, {0, false, true},  {1, false, false}, {0, false, false},
      {2, false, false}, {3, false, false}, {3, false, true},  {1, true, false},
      {1, false, true},  {0, true, false},  {2, false, false}, {0, false, false},
  };
  auto tracked = std::make_unique<Rule>();
  auto whole = std::make_unique<Rule>();
  int step = 0;
  for (const TrackedStep& s : steps) {
    if (s.writtenBefore) {
      tracked->indentLeft = 720;
      tracked->rows.rows = 2;
      tracked->rows.cells[1].tcW.w = 7;
      tracking.Forget();
    }
    tracking.CopyTo(s.run, tracked.get());
    EXPECT_EQ(tracking.Repeated(), s.repeated) << "step " << step;
    std::memset(static_cast<void*>(whole.get()), 0, sizeof(Rule));
    plain.CopyTo(s.run, whole.get());
    EXPECT_FALSE(plain.Repeated());
    EXPECT_EQ(std::memcmp(tracked.get(), whole.get(), sizeof(Rule)), 0) << "step " << step;
    step++;
  }
  tracking.Clear();
  EXPECT_FALSE(tracking.Repeated());
}

class IsKindEnabledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    block.text = text;
    block.textLength = 3;
    text[0] = u'x';
  }
  RecordingShell shell;
  ParamBlock block;
  UniChar text[4] = {};
};

TEST_F(IsKindEnabledTest, EveryKindPassesWithTheFullMask) {
  shell.settings.exportOptions.kindMask = 0x00FF;
  for (uint16_t bit = 0x01; bit <= 0x80; bit <<= 1) {
    EXPECT_EQ(IsKindEnabled(&block, bit), 1) << bit;
    EXPECT_EQ(block.textLength, 3);
    EXPECT_EQ(text[0], u'x');
  }
}

TEST_F(IsKindEnabledTest, ADisabledKindEmptiesTheRun) {
  shell.settings.exportOptions.kindMask = 0x00F7;
  EXPECT_EQ(IsKindEnabled(&block, 0x04), 1);
  EXPECT_EQ(IsKindEnabled(&block, 0x08), 0);
  EXPECT_EQ(block.textLength, 0);
  EXPECT_EQ(text[0], 0);
}

TEST_F(IsKindEnabledTest, ABlockWithoutTextIsEmptiedSafely) {
  shell.settings.exportOptions.kindMask = 0;
  block.text = nullptr;
  EXPECT_EQ(IsKindEnabled(&block, 0x20), 0);
  EXPECT_EQ(block.textLength, 0);
}

}  // namespace
