// Tables in the chunk stream: cell ends, the row end that follows the last
// cell with its row definition, the cell-of-row marks, nested tables, bare
// cells and tables, merges, rows wider than the record, and a right-to-left
// paragraph that ends a row.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "tests/wordml/TableTestSupport.h"
#include "wordml/OL_WordML_imp_tables.h"

namespace {

// Adds the import of a packed fixture to the base class, whose Drain takes body XML written in the
// test. Both leave their result in status, which a test has to check before it looks at the
// chunks.
class TableStreamTest : public RunTest {
 protected:
  void DrainFixture(const std::string& name) {
    std::string path = packages.PackFixture(name);
    driver.reset();  // the old driver's package goes before the new one is made
    driver.reset(new ImportDriver());
    CWinWord2007Importer* importer = NewDocxImporter();
    status = driver->Drain(importer, path);
    Dispose(&importer);
  }
};

struct StreamCase {
  const char* fixture;
  // Chunks are parted by a space, and a control unit is shown as its decimal number in brackets:
  // [16] ends a cell or a row, [13] a paragraph.
  const char* stream;  // the main story
  int tableChunks;     // the chunks before "after", all inside the table
  std::function<void(const std::vector<const Rule*>& rowEnds)> rows;
};

TEST_F(TableStreamTest, FixturesGiveCellAndRowEnds) {
  const std::vector<StreamCase> cases = {
      {"table-two-cells", "A[16] B[16] [16] after[13]", 3,
       [](const std::vector<const Rule*>& ends) {
         // A failed assertion leaves only this lambda, which is enough to keep ends[0] from being
         // read when there is no row end.
         ASSERT_EQ(ends.size(), 1u);
         const Rows& rows = ends[0]->rows;
         EXPECT_EQ(rows.rows, 2);
         EXPECT_EQ(rows.tblGrid.numOfColumns, 2);
         EXPECT_EQ(rows.tblGrid.columnRightPos[1], 4000);
         EXPECT_EQ(rows.tblW.w, 4000);
         EXPECT_EQ(rows.tblBorders.top.borderSize, 10);
         EXPECT_EQ(rows.cells[0].tcW.w, 2000);
         // The only row is both the first and the last, so the left cell has 0x1 and 0x2 together
         // and both left corners, 0x200 and 0x800. The right cell mirrors it with 0x8, 0x100 and
         // 0x400, and is in the second column band, 0x80.
         EXPECT_EQ(rows.cells[0].attributes, 0x200 | 0x40 | 0x10 | 0x4 | 0x2 | 0x1 | 0x800);
         EXPECT_EQ(rows.cells[1].attributes, 0x100 | 0x80 | 0x10 | 0x8 | 0x2 | 0x1 | 0x400);
       }},
      {"table-empty-cell", "[16] B[16] [16] after[13]", 3,
       [](const std::vector<const Rule*>& ends) {
         ASSERT_EQ(ends.size(), 1u);
         EXPECT_EQ(ends[0]->rows.rows, 2);
       }},
      {"table-last-cell-bare", "A[16] B[16] [16] after[13]", 3,
       [](const std::vector<const Rule*>& ends) {
         ASSERT_EQ(ends.size(), 1u);
         const Rows& rows = ends[0]->rows;
         EXPECT_EQ(rows.rows, 2);
         EXPECT_EQ(rows.cells[1].attributes & 0x8, 0x8) << "the bare cell's entry has its flags";
         // No property was read for this cell, so its width and border type are still the values
         // of the reset.
         EXPECT_EQ(rows.cells[1].tcW.w, 0);
         EXPECT_EQ(rows.cells[1].tcBorders.top.borderType, -1);
       }},
      {"table-no-properties", "A[16] B[16] [16] after[13]", 3,
       [](const std::vector<const Rule*>& ends) {
         ASSERT_EQ(ends.size(), 1u);
         const Rows& rows = ends[0]->rows;
         EXPECT_EQ(rows.rows, 2);
         EXPECT_EQ(rows.styleTag, 0);
         EXPECT_EQ(rows.tblGrid.numOfColumns, 2);
         EXPECT_EQ(rows.trHeight.value, 300);
         EXPECT_EQ(rows.cells[1].tcW.w, 2000);
         EXPECT_EQ(rows.cells[0].attributes & 0x204, 0x204);
       }},
      // A nested table's cells are paragraphs of the outer cell, which ends
      // after them; the items inside it have the outer row's definition.
      {"table-nested", "x[13] in[13] y[16] z[16] [16] after[13]", 5,
       [](const std::vector<const Rule*>& ends) {
         // The nested row gives no row end of its own, so the outer row's is the only one.
         ASSERT_EQ(ends.size(), 1u);
         EXPECT_EQ(ends[0]->rows.rows, 2) << "the outer row";
         EXPECT_EQ(ends[0]->rows.tblGrid.columnRightPos[1], 4000);
       }},
      {"table-nested-cells",
       "outer one[13] inner one[13] inner two[13] inner three[13] inner four[13] [16] outer two[16] [16] "
       "after[13]",
       8,
       [](const std::vector<const Rule*>& ends) {
         ASSERT_EQ(ends.size(), 1u);
         const Rows& rows = ends[0]->rows;
         EXPECT_EQ(rows.rows, 2);
         EXPECT_EQ(rows.tblGrid.numOfColumns, 2);
         EXPECT_EQ(rows.cells[0].tcW.w, 2000);
         EXPECT_EQ(rows.cells[1].tcW.w, 2000);
       }},
      // Cells and rows in a content control or custom XML are the row's and
      // the table's own.
      {"table-content-control", "A[16] B[16] [16] C[16] D[16] [16] after[13]", 6,
       [](const std::vector<const Rule*>& ends) {
         ASSERT_EQ(ends.size(), 2u);
         for (int r = 0; r < 2; r++) {
           SCOPED_TRACE(r);
           const Rows& rows = ends[r]->rows;
           EXPECT_EQ(rows.rows, 2);
           // The widths are 2000 and 2100 in the first row and 2200 and 2300 in the second, so a
           // mix-up of cells or rows shows.
           EXPECT_EQ(rows.cells[0].tcW.w, 2000 + 200 * r);
           EXPECT_EQ(rows.cells[1].tcW.w, 2100 + 200 * r);
           EXPECT_EQ(rows.cells[0].attributes & 0xF, 0x4 | (r == 0 ? 0x1 : 0x2));
           EXPECT_EQ(rows.cells[1].attributes & 0xF, 0x8 | (r == 0 ? 0x1 : 0x2));
         }
       }},
      {"bookmark-after-last-run",
       "a1[16] a2 [29] [16] [16] b1[16] b2 _GoBack _GoBack [16] [16] after last [13] end[13]", 11,
       [](const std::vector<const Rule*>& ends) {
         ASSERT_EQ(ends.size(), 2u) << "marks after the last run of a row's last cell keep its row end";
         EXPECT_EQ(ends[1]->rows.rows, 2);
       }},
      {"table-merges", "A[16] B[16] [16] [16] C[16] [16] after[13]", 6,
       [](const std::vector<const Rule*>& ends) {
         ASSERT_EQ(ends.size(), 2u);
         // 2 starts a merge and 1 continues it. Merged cells keep entries of their own in the
         // record and still give their cell ends.
         EXPECT_EQ(ends[0]->rows.cells[0].vmerge, 2);
         EXPECT_EQ(ends[0]->rows.cells[1].hmerge, 2);
         EXPECT_EQ(ends[1]->rows.cells[0].vmerge, 1);
         EXPECT_EQ(ends[1]->rows.cells[1].hmerge, 1);
         EXPECT_EQ(ends[1]->rows.cells[0].attributes & 0x3, 0x2) << "the last row";
       }},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    DrainFixture(c.fixture);
    ASSERT_EQ(status, 0);
    const ImportStory& main = Main();
    EXPECT_EQ(Stream(main), c.stream);
    std::vector<const Rule*> rowEnds;
    for (size_t i = 0; i < main.chunks.size(); i++) {
      const Rule& rule = *main.chunks[i].rule;
      // In each fixture the table comes first, so the chunk's index tells whether it lies inside.
      bool inTable = int(i) < c.tableChunks;
      EXPECT_EQ(rule.cellOfRow, inTable ? 1 : 0) << "chunk " << i;
      // An empty cell also has 0x10 as its only unit; lastCellOfRow is what sets the row end apart
      // from it.
      bool rowEnd = main.chunks[i].units == u"\x10" && rule.lastCellOfRow == 1;
      if (rowEnd) rowEnds.push_back(&rule);
      if (!rowEnd) {
        EXPECT_EQ(rule.lastCellOfRow, 0) << "chunk " << i;
      }
      if (!inTable) {
        EXPECT_EQ(rule.rows.rows, 0) << "outside the table the row definition is reset";
      }
      // The cells a row end lays ready for the next row stay in the importer.
      const Cell zero{};
      // From the first unused entry on, the bytes are all 0, not the reset values with their
      // border type of -1. Outside a table rows is 0, so the check covers the whole array.
      for (int16_t cell = rule.rows.rows < 0 ? 0 : rule.rows.rows; cell < kMaxCells; cell++)
        EXPECT_EQ(std::memcmp(&rule.rows.cells[cell], &zero, sizeof zero), 0)
            << "chunk " << i << " cell " << cell;
    }
    c.rows(rowEnds);
  }
}

// Only cells with an even index get a width, index + 1, so an entry shows which cell it came from;
// the odd ones have no w:tcPr. A closing paragraph follows the table.
std::string WideRow(int cells) {
  std::string row = "<w:tbl><w:tblPr/><w:tr>";
  for (int i = 0; i < cells; i++) {
    std::string tcPr =
        i % 2 ? "" : "<w:tcPr><w:tcW w:w=\"" + std::to_string(i + 1) + "\" w:type=\"dxa\"/></w:tcPr>";
    row += "<w:tc>" + tcPr + "<w:p><w:r><w:t>c" + std::to_string(i) + "</w:t></w:r></w:p></w:tc>";
  }
  return row + "</w:tr></w:tbl><w:p/>";
}

TEST_F(TableStreamTest, ARowWiderThanTheRecordEndsAtItsLastCell) {
  // 65 cells just fill the record, 66 is the first size that goes past it and 70 is further
  // beyond.
  for (int cells : {65, 66, 70}) {
    SCOPED_TRACE(cells);
    Drain(WideRow(cells));
    ASSERT_EQ(status, 0);
    const ImportStory& main = Main();
    // One chunk for each cell, one for the row end and one for the paragraph after the table.
    ASSERT_EQ(main.chunks.size(), size_t(cells + 2));
    for (int i = 0; i < cells; i++)
      EXPECT_EQ(ImportDriver::Describe(main.chunks[i].units), "c" + std::to_string(i) + "[16]");
    const Rule& end = *main.chunks[cells].rule;
    EXPECT_EQ(main.chunks[cells].units, u"\x10");
    EXPECT_EQ(end.lastCellOfRow, 1);
    // The count stops at the record's 65 entries, though each cell beyond them still has its
    // chunk.
    EXPECT_EQ(end.rows.rows, kMaxCells);
    EXPECT_EQ(end.rows.cells[0].tcW.w, 1);
    EXPECT_EQ(end.rows.cells[64].tcW.w, 65);
    // With 65 cells, entry 64 is the last column and has 0x8. With 66 or 70 the last column has no
    // entry, and its flag must not land on entry 64 instead.
    EXPECT_EQ(end.rows.cells[64].attributes & 0x8, cells == 65 ? 0x8 : 0);
    EXPECT_EQ(main.chunks[cells + 1].units, u"\x0D");
  }
}

TEST_F(TableStreamTest, ARightToLeftParagraphEndingARowIsExchangedOnce) {
  Drain(
      "<w:tbl><w:tblPr/><w:tr><w:tc><w:p><w:pPr><w:bidi/><w:jc w:val=\"left\"/></w:pPr><w:r><w:t>a</w:t>"
      "</w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:pPr><w:bidi/><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>");
  ASSERT_EQ(status, 0);
  const ImportStory& main = Main();
  ASSERT_EQ(Stream(main), "a[16] [16] b[13]");
  // Left in a right-to-left paragraph becomes 2, the value for right. Exchanging it a second time
  // would bring back 0, which is why the row end after it is checked as well.
  EXPECT_EQ(main.chunks[0].rule->justification, 2);
  EXPECT_EQ(main.chunks[1].rule->justification, 2) << "the row end keeps the chunk's justification";
  EXPECT_EQ(main.chunks[2].rule->justification, 0);
}

// After a table, an item outside it finds the record cleared, and each one
// after it as well.
TEST_F(TableStreamTest, AnItemOutsideATableHasNoCellEnd) {
  DirectImporter direct;
  TTableRowsArray rows(direct.importer);
  ParamBlock& block = direct.session.Block();
  WordFragment fragment(
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"200\"/></w:tblGrid>"
      "<w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>");
  rows.BeginRow(&block.rule, &block.form, FindElement(fragment.First(), "w", "tr", 1));
  ASSERT_EQ(rows.fRecord.rows, 2);
  ASSERT_EQ(rows.fRecord.tblGrid.numOfColumns, 2);
  // The first pass clears what the row left behind; the second begins with a record that is clear
  // already.
  for (int i = 0; i < 2; i++) {
    rows.BeginRow(&block.rule, &block.form, nullptr);
    EXPECT_EQ(rows.fRecord.rows, 0);
    EXPECT_EQ(rows.fRecord.tblGrid.numOfColumns, 0);
    EXPECT_EQ(rows.GetCount(), 0);
  }
  // Both start at 1 so that a 0 can only come from IsCellEnd.
  int16_t cellEnds = 1;
  int16_t rowEnds = 1;
  rows.IsCellEnd(nullptr, nullptr, &cellEnds, &rowEnds);
  EXPECT_EQ(cellEnds, 0);
  EXPECT_EQ(rowEnds, 0);
}

TEST_F(TableStreamTest, ParagraphsOfACellEndItOnlyAtTheLast) {
  DirectImporter direct;
  TTableRowsArray rows(direct.importer);
  ParamBlock& block = direct.session.Block();
  WordFragment fragment("<w:tbl><w:tr><w:tc><w:p/><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>");
  xmlNode* row = FindElement(fragment.First(), "w", "tr", 1);
  xmlNode* first = FindElement(row->children, "w", "tc", 0);
  xmlNode* second = xmlNextElementSibling(first);
  xmlNode* after = xmlNextElementSibling(fragment.First());
  rows.BeginRow(&block.rule, &block.form, row);
  ASSERT_EQ(rows.GetCount(), 2);
  // cell is the cell an item lies in and next the node that follows the item. The cell ends when
  // next is outside it, and the row ends too when cell is the row's last; a null next counts as
  // outside.
  struct {
    xmlNode* cell;
    xmlNode* next;
    int16_t cellEnds;
    int16_t rowEnds;
  } cases[] = {
      {first, xmlNextElementSibling(first->children), 0, 0},
      {first, second->children, 1, 0},
      {second, after, 1, 1},
      {second, nullptr, 1, 1},
  };
  for (const auto& c : cases) {
    int16_t cellEnds = -1;
    int16_t rowEnds = -1;
    rows.IsCellEnd(c.cell, c.next, &cellEnds, &rowEnds);
    EXPECT_EQ(cellEnds, c.cellEnds);
    EXPECT_EQ(rowEnds, c.rowEnds);
  }
}

}  // namespace
