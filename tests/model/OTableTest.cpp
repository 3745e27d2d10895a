// Table stories: the row walk with its cells, definitions and run distances,
// rows walked again, long rows, row counts of the writing and the stored story.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/OEngineExp.h"
#include "model/OStory.h"
#include "model/OTable.h"
#include "tests/model/StoryTestSupport.h"

namespace {

constexpr UniChar kCellEnd = 0x10;

// Fills a table story: each row's cells as texts, each cell closed by a
// cell-end mark, then the row-end mark whose paragraph run ends the row and
// carries a row definition of that many cells (cell i's vAlign is i).
class TableBuilder {
 public:
  explicit TableBuilder(CStory* story) : story(story) {
    EnsureLanguage();
    InitForm(&form);
    InitRule(&rule);
    InitPage(&page, 2);
  }

  void Put(UniChar c, int16_t lastCell) {
    rule.lastCellOfRow = lastCell;
    story->AddText(&c, 1, &form, &rule, &page, 0);
  }

  void Row(const std::vector<std::u16string>& cells, int16_t styleTag = 0) {
    for (const std::u16string& cell : cells) {
      for (UniChar c : cell) Put(c, 0);
      Put(kCellEnd, 0);
    }
    rule.rows.rows = int16_t(cells.size());
    rule.rows.styleTag = styleTag;
    for (size_t i = 0; i < cells.size() && i < size_t(kMaxCells); i++) rule.rows.cells[i].vAlign = int16_t(i);
    // As the importer ends a row: no cell of a longer row before stays past the count.
    ClearCellsPastCount(&rule.rows);
    Put(kCellEnd, 1);
  }

  CStory* story;
  Form form;
  Rule rule;
  Page page;
};

class TableWalk : public ::testing::Test {
 protected:
  TableWalk()
      : main(nullptr, &doc.sheet, nullptr, nullptr, kMainStory, -1, 1),
        story(nullptr, &main, CountTableRows, nullptr, 0, 1),
        builder(&story) {}

  StoryDocument doc;
  CStory main;
  CStory story;
  TableBuilder builder;
};

TEST_F(TableWalk, TwoRowsOfThreeCells) {
  builder.Row({u"a", u"bc", u"d"}, 11);
  builder.Row({u"e", u"f", u"g"}, 22);
  CTable table(&story);
  EXPECT_EQ(table.CountRows(), 2);
  table.LoadStory();  // the walk reads the stored story

  // The walk itself, from the loaded story.
  RowCell cells[kRowCellRoom];
  Rows definition;
  std::memset(&definition, 0, sizeof definition);
  int32_t position = 0;
  int32_t count = 0;
  table.NextRow(&position, &count, cells, kRowCellRoom, &definition);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(cells[0].start, 0);
  EXPECT_EQ(cells[1].start, 2);
  EXPECT_EQ(cells[2].start, 5);
  EXPECT_EQ(cells[3].start, 7);  // the row-end mark
  EXPECT_EQ(position, 8);
  EXPECT_EQ(definition.styleTag, 11);
  EXPECT_EQ(definition.rows, 3);
  // The row-end mark's paragraph run starts at 7 and the next one at 8.
  EXPECT_EQ(cells[2].ruleDistance, 2);
  EXPECT_EQ(cells[3].ruleDistance, 1);
  EXPECT_EQ(cells[0].pageDistance, 0x7FFFFFFF);

  table.NextRow(&position, &count, cells, kRowCellRoom, &definition);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(cells[0].start, 8);
  EXPECT_EQ(position, 15);
  EXPECT_EQ(definition.styleTag, 22);
  EXPECT_EQ(position, table.charCount);
}

// The walk goes on from where the run tables were looked up last, and finds
// what a look-up from the first run finds; a walk that starts again from an
// earlier row finds the same runs.
TEST_F(TableWalk, ARowWalkedAgainFindsTheSameRuns) {
  for (int16_t r = 0; r < 40; r++) {
    builder.form.txtSize = int16_t(200 + r);
    builder.rule.spaceAfter = int16_t(r % 3);
    builder.Row({u"ab", u"c"}, r);
  }
  CTable table(&story);
  EXPECT_EQ(table.CountRows(), 40);
  table.LoadStory();  // the walk reads the stored story
  RowCell cells[kRowCellRoom];
  Rows definition;
  std::memset(&definition, 0, sizeof definition);
  std::vector<int32_t> starts;
  std::vector<std::vector<int32_t>> distances;
  int32_t position = 0;
  int32_t count = 0;
  for (int r = 0; r < 40; r++) {
    starts.push_back(position);
    table.NextRow(&position, &count, cells, kRowCellRoom, &definition);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(definition.styleTag, r);
    distances.emplace_back();
    for (int32_t c = 0; c < count; c++) {
      Form form;
      Rule rule;
      InitRule(&rule);
      EXPECT_EQ(cells[c].formDistance, NextFormChange(table.forms, cells[c].start, &form));
      EXPECT_EQ(cells[c].ruleDistance, NextRuleChange(table.rules, cells[c].start, &rule));
      distances.back().insert(distances.back().end(), {cells[c].formDistance, cells[c].ruleDistance});
    }
  }
  for (int r : {30, 2, 39, 0}) {
    position = starts[size_t(r)];
    table.NextRow(&position, &count, cells, kRowCellRoom, &definition);
    ASSERT_EQ(count, 3) << r;
    EXPECT_EQ(definition.styleTag, r);
    std::vector<int32_t> again;
    for (int32_t c = 0; c < count; c++)
      again.insert(again.end(), {cells[c].formDistance, cells[c].ruleDistance});
    EXPECT_EQ(again, distances[size_t(r)]) << r;
  }
}

TEST_F(TableWalk, TextAfterTheLastRowIsOneMoreRowWithoutCells) {
  builder.Row({u"a", u"b"});
  builder.Put(u'z', 0);
  CTable table(&story);
  EXPECT_EQ(table.CountRows(), 2);
  table.LoadStory();  // the walk reads the stored story
  RowCell cells[kRowCellRoom];
  Rows definition;
  int32_t position = 4;
  int32_t count = -1;
  table.NextRow(&position, &count, cells, kRowCellRoom, &definition);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(position, table.charCount + 1);
}

TEST_F(TableWalk, ARowOfSixtyFiveCellsFitsTheList) {
  builder.Row(std::vector<std::u16string>(kMaxCells, u"x"));
  CTable table(&story);
  EXPECT_EQ(table.CountRows(), 1);
  table.LoadStory();  // the walk reads the stored story
  RowCell cells[kRowCellRoom + 1];
  cells[kRowCellRoom].start = -77;
  Rows definition;
  int32_t position = 0;
  int32_t count = 0;
  table.NextRow(&position, &count, cells, kRowCellRoom, &definition);
  EXPECT_EQ(count, kMaxCells + 1);
  EXPECT_EQ(cells[kMaxCells].start, 2 * kMaxCells);
  EXPECT_EQ(cells[kRowCellRoom].start, -77);
  EXPECT_EQ(definition.rows, kMaxCells);
  EXPECT_EQ(definition.cells[64].vAlign, 64);
}

TEST_F(TableWalk, ALongerRowStopsAtTheRoomAndStillCountsOnce) {
  builder.Row(std::vector<std::u16string>(80, u"y"));
  builder.Row({u"a"});
  CTable table(&story);
  EXPECT_EQ(table.CountRows(), 2);
  table.LoadStory();  // the walk reads the stored story
  RowCell cells[8];
  cells[7].start = -77;
  Rows definition;
  int32_t position = 0;
  int32_t count = 0;
  table.NextRow(&position, &count, cells, 7, &definition);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(cells[7].start, -77);
  EXPECT_EQ(position, 161);
}

TEST_F(TableWalk, OnlyTheRunAfterACellEndCanEndARow) {
  builder.Put(u'a', 1);  // says last cell, but follows no cell-end mark
  builder.Put(u'b', 0);
  builder.Put(kCellEnd, 0);
  builder.Put(u'c', 0);
  CTable table(&story);
  EXPECT_EQ(table.CountRows(), 1);
  table.LoadStory();  // the walk reads the stored story
  RowCell cells[kRowCellRoom];
  Rows definition;
  int32_t position = 0;
  int32_t count = -1;
  table.NextRow(&position, &count, cells, kRowCellRoom, &definition);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(position, 5);
}

TEST_F(TableWalk, AnEmptyTableCountsNoRowButTheCountIsStored) {
  CTable table(&story);
  EXPECT_EQ(table.CountRows(), 0);
  EXPECT_EQ(story.Complete(nullptr), 1);
  EXPECT_EQ(Attribute(story.fStory->element, "StoryRows"), "0");
}

TEST_F(TableWalk, CompletionStoresTheRowCount) {
  builder.Row({u"a", u"b", u"c"});
  builder.Row({u"d", u"e", u"f"});
  EXPECT_EQ(story.Complete(nullptr), 1);
  EXPECT_EQ(story.ReadRowCount(), 2);
}

// The story that wrote a table counts its rows from what it kept; the same
// story opened again from the document counts them from the stored runs. The
// two agree on row ends, text after the last row, marks that follow no cell
// end and runs that change between cells.
TEST(CountRows, TheWritingStoryCountsAsTheStoredStory) {
  struct Case {
    const char* what;
    std::function<void(TableBuilder&)> build;
  };
  const Case cases[] = {
      {"two rows",
       [](TableBuilder& b) {
         b.Row({u"a", u"bc"});
         b.Row({u"d"});
       }},
      {"text after the last row",
       [](TableBuilder& b) {
         b.Row({u"a"});
         b.Put(u'z', 0);
       }},
      {"a last-cell mark after no cell end",
       [](TableBuilder& b) {
         b.Put(u'a', 1);
         b.Put(u'b', 0);
         b.Put(kCellEnd, 0);
         b.Put(u'c', 1);
       }},
      {"runs that change in a cell",
       [](TableBuilder& b) {
         for (int16_t r = 0; r < 12; r++) {
           b.rule.spaceAfter = int16_t(r % 4);
           b.Put(u'x', 0);
           b.rule.spaceAfter = 9;
           b.Put(kCellEnd, 0);
           b.Put(kCellEnd, r % 3 == 0 ? 1 : 0);
         }
       }},
      {"a row end as the last character",
       [](TableBuilder& b) {
         b.Put(kCellEnd, 0);
         b.Put(kCellEnd, 1);
       }},
  };
  for (const Case& c : cases) {
    StoryDocument doc;
    CStory main(nullptr, &doc.sheet, nullptr, nullptr, kMainStory, -1, 1);
    CStory story(nullptr, &main, nullptr, nullptr, 0, 1);
    TableBuilder builder(&story);
    c.build(builder);
    CTable kept(&story);
    CStory stored(nullptr, &doc.sheet, nullptr, nullptr, kTableStory, 0, 0);
    CTable loaded(&stored);
    EXPECT_EQ(kept.CountRows(), loaded.CountRows()) << c.what;
    EXPECT_EQ(kept.text, nullptr) << c.what << ": the writing story is not loaded again";
  }
}

TEST(CountTableRows, AFailureReportsZero) {
  StoryDocument doc;
  CStory story(nullptr, &doc.sheet, nullptr, nullptr, kTableStory, 0, 1);
  // A story without an element to write on.
  xmlNodePtr element = story.fStory->element;
  story.fStory->element = nullptr;
  EXPECT_EQ(CountTableRows(nullptr, &story, nullptr, 0, nullptr), 0);
  story.fStory->element = element;
}

TEST(CopyRows, CopiesEveryCell) {
  Rows source;
  std::memset(&source, 0, sizeof source);
  source.rows = 65;
  source.tblGrid.numOfColumns = 3;
  source.cells[64].tcW = {3, 1440};
  source.defaultCell.noWrap = 1;
  Rows copy;
  std::memset(&copy, 0xAB, sizeof copy);
  CopyRows(&copy, &source);
  EXPECT_EQ(std::memcmp(&copy, &source, sizeof copy), 0);
}

}  // namespace
