// The RTF table writers: the row definition before each row's end
// (widths, grid edges, merges, borders with their substitution, margins,
// heights, positions, the last row) and the row words of a table style.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/OItemCodes.h"
#include "model/OStory.h"
#include "tests/support/ExportDriver.h"
#include "tests/support/RtfReader.h"
#include "tests/translators/RtfWriterFixture.h"

namespace {

// A row as the records read it back: no table border (type 0), white cells,
// no grid, no style.
Rows PlainRows() {
  Rule rule;
  InitRule(&rule);
  Rows rows = rule.rows;
  // -1 means no style, so no \ts word appears unless a case sets the tag.
  rows.styleTag = -1;
  // White on white counts as no shading, which keeps \clcbpat out of every cell that does not ask
  // for it.
  for (Cell& cell : rows.cells) cell.shd = {0, kWhiteColor, kWhiteColor};
  return rows;
}

// Cells 0 .. count-1 on a grid whose right edges are 2000, 4000, 6000 ...;
// the cells past them are zeros, as in every Rule.
void GridOf(Rows* rows, int16_t columns, int16_t count) {
  rows->tblGrid.numOfColumns = columns;
  // The edges are 16-bit: 16 columns reach 32000, and a 17th would no longer fit. Cases that need
  // larger values set them by hand.
  for (int16_t i = 0; i < columns; i++) rows->tblGrid.columnRightPos[i] = int16_t(2000 * (i + 1));
  // The count has to be in place before the next call, which is given nothing but the record.
  // Changes to single cells come after GridOf.
  rows->rows = count;
  ClearCellsPastCount(rows);
}

// The parameters of every \cellx in order.
std::vector<int32_t> Edges(const std::string& rtf) {
  std::vector<int32_t> edges;
  // The writer gives bare row words, and the braces make them a group that the reader can parse.
  RtfReader reader("{" + rtf + "}");
  for (const RtfWord& word : reader.Words())
    if (word.name == "cellx") edges.push_back(word.parameter);
  return edges;
}

// The blank at the end closes the last control word, so that text after it cannot be taken for a
// part of the word.
constexpr char kPlainRow[] =
    "\\trowd\\trautofit1\\trftsWidth0\\trwWidth0\\ltrrow\\trql\\tblindtype0\\tblind0\\trrh0\\trleft0 ";

TEST_F(RtfWriterTest, ARowWithoutCellsIsTheRowWordsAndTheBlank) {
  Rows rows = PlainRows();
  writer->WriteTableRow(&rows, 0);
  EXPECT_EQ(Output(), kPlainRow);
  // The second argument was 0, so this call does not count as the end of a row.
  EXPECT_EQ(writer->rowCounter, 0);
}

// A case edits a plain row through make. Each string in present must occur somewhere, none in
// absent may, and edges is the full list of \cellx values; an empty list means that no cell is
// written.
struct RowCase {
  const char* what;
  std::function<void(Rows*)> make;
  std::vector<std::string> present;
  std::vector<std::string> absent;
  std::vector<int32_t> edges;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.what; }

// In these cases the row's left edge, \trleft, is the indent less half the sum of the left and
// right default margins, and each \cellx is the right grid edge of the cell's last column plus
// that value.
const RowCase kRowCases[] = {
    {"three cells on the grid",
     [](Rows* r) { GridOf(r, 3, 3); },
     {"\\trleft0\\cltxlrtb\\clvertalt\\clftsWidth0"},
     {},
     {2000, 4000, 6000}},
    {"an indent in twips moves the edges",
     [](Rows* r) {
       GridOf(r, 3, 3);
       r->tblInd = {3, 360};
     },
     {"\\tblindtype3\\tblind360", "\\trleft360"},
     {},
     {2360, 4360, 6360}},
    // Edges are measured from the row's left edge, so that each cell is as
    // wide as its grid columns.
    {"an indent as a percentage moves the edges with the row's left edge",
     [](Rows* r) {
       GridOf(r, 3, 3);
       // Type 2 is a percentage, but the 360 is added as it stands, just as for type 3, twips.
       r->tblInd = {2, 360};
     },
     {"\\tblindtype2\\tblind360", "\\trleft360"},
     {},
     {2360, 4360, 6360}},
    {"a half gap moves the edges with the row's left edge",
     [](Rows* r) {
       GridOf(r, 3, 3);
       // Half of 108 + 108 is 108, so the row starts at -108 and the first edge is 2000 - 108 =
       // 1892.
       r->tblCellMar.left = {3, 108};
       r->tblCellMar.right = {3, 108};
     },
     {"\\trgaph108\\trleft-108"},
     {},
     {1892, 3892, 5892}},
    {"a negative indent moves the edges with the row's left edge",
     [](Rows* r) {
       GridOf(r, 3, 3);
       // Both shifts add up: -108 - 108 = -216, and 2000 - 216 = 1784.
       r->tblInd = {3, -108};
       r->tblCellMar.left = {3, 108};
       r->tblCellMar.right = {3, 108};
     },
     {"\\trgaph108\\trleft-216"},
     {},
     {1784, 3784, 5784}},
    {"an indent past the 16 bits of an edge holds the edges at the largest",
     [](Rows* r) {
       GridOf(r, 3, 3);
       // \trleft keeps the full 70000; only the edges are held to 16 bits, so all three end up at
       // 32767.
       r->tblInd = {3, 70000};
     },
     {"\\trleft70000"},
     {},
     {32767, 32767, 32767}},
    {"an edge and an indent whose sum passes 16 bits",
     [](Rows* r) {
       GridOf(r, 3, 3);
       r->tblGrid.columnRightPos[2] = 32000;
       // Just the last edge is held, as 32000 + 1000 = 33000 is too large; the other two move by
       // the full 1000.
       r->tblInd = {3, 1000};
     },
     {},
     {},
     {3000, 5000, 32767}},
    {"a cell spanning two columns",
     [](Rows* r) {
       GridOf(r, 3, 2);
       // The first cell covers columns one and two and ends at 4000, so the second cell takes the
       // third column and ends at 6000.
       r->cells[0].gridSpan = 2;
     },
     {},
     {},
     {4000, 6000}},
    {"default cell margins of 108",
     [](Rows* r) {
       r->tblCellMar.left = {3, 108};
       r->tblCellMar.right = {3, 108};
       r->tblInd = {3, 0};
     },
     {"\\trgaph108\\trleft-108", "\\trpaddl108\\trpaddfl3\\trpaddr108\\trpaddfr3"},
     {},
     {}},
    {"default cell margins whose half gap passes 16 bits",
     [](Rows* r) {
       // The sum of the two margins does not fit in 32 bits, so a plain int addition would
       // overflow. The gap is held to 32767 and the left edge to its negative.
       r->tblCellMar.left = {3, INT32_MAX};
       r->tblCellMar.right = {3, INT32_MAX};
     },
     {"\\trgaph32767\\trleft-32767"},
     {},
     {}},
    {"default cell margins of 0", [](Rows*) {}, {"\\trleft0"}, {"\\trgaph", "\\trpadd"}, {}},
    {"an exact height",
     [](Rows* r) {
       // Height rule 1 is exact, which RTF marks by a negative \trrh; rule 2, at least, stays
       // positive.
       r->trHeight = {1, 400};
     },
     {"\\trrh-400"},
     {},
     {}},
    {"an exact height past 16 bits",
     [](Rows* r) {
       // The value is made negative and then held at the lowest 16-bit number, which is one
       // further from zero than the 32767 of the at-least case.
       r->trHeight = {1, 40000};
     },
     {"\\trrh-32768"},
     {},
     {}},
    {"an at-least height past 32 bits",
     [](Rows* r) {
       r->trHeight = {2, INT32_MAX};
     },
     {"\\trrh32767"},
     {},
     {}},
    {"an at-least height",
     [](Rows* r) {
       r->trHeight = {2, 400};
     },
     {"\\trrh400"},
     {},
     {}},
    {"an automatic height",
     [](Rows* r) {
       // Rule 0 ignores the value beside it, so the 400 must not leak into the output.
       r->trHeight = {0, 400};
     },
     {"\\trrh0"},
     {},
     {}},
    {"cell spacing as a percentage",
     [](Rows* r) {
       r->tblCellSpacing = {2, 50};
     },
     {},
     {"\\trspd"},
     {}},
    {"cell spacing in twips",
     [](Rows* r) {
       // One spacing value is written for all four sides, each with its own unit word, and the
       // group stands between the height and \trleft.
       r->tblCellSpacing = {3, 20};
     },
     {"\\trrh0\\trspdl20\\trspdt20\\trspdb20\\trspdr20\\trspdfl3\\trspdft3\\trspdfb3\\trspdfr3\\trleft0"},
     {},
     {}},
    {"a top cell margin of 50 goes under the left words",
     [](Rows* r) {
       GridOf(r, 1, 1);
       r->cells[0].tcMar.top = {3, 50};
       // A margin of 0 writes no words, and neither does one given as a percentage, so only the 50
       // twips of the top margin appear.
       r->cells[0].tcMar.left = {3, 0};
       r->cells[0].tcMar.right = {2, 70};
     },
     {"\\clpadl50\\clpadfl3\\clftsWidth"},
     {"\\clpadt", "\\clpadr"},
     {2000}},
    {"vertical alignment both writes no word",
     [](Rows* r) {
       GridOf(r, 1, 1);
       // The other values have words: 0 gives \clvertalt, 1 gives \clvertalc and 3 gives
       // \clvertalb.
       r->cells[0].vAlign = 2;
     },
     {"\\cltxlrtb\\clftsWidth0"},
     {"\\clvert"},
     {2000}},
    {"cell words in order",
     [](Rows* r) {
       GridOf(r, 1, 1);
       // Many properties are set at once because the expected string fixes their order. The inner
       // horizontal border comes out as \cldglu, and with no insideV set there is no \cldgll.
       Cell& c = r->cells[0];
       c.hmerge = 2;
       c.vmerge = 1;
       c.textFlow = 2;
       c.vAlign = 3;
       c.noWrap = 1;
       c.tcFitText = 1;
       c.tcW = {3, 1500};
       c.tcBorders.insideH = {5, 1, kAutomaticColor, 0};
       c.shd.patternFill = kRed;
     },
     {"\\clmgf\\clvmrg\\cldglu\\brdrs\\brdrw5\\clcbpat3\\cltxbtlr\\clvertalb\\clNoWrap\\clFitText"
      "\\clftsWidth3\\clwWidth1500\\cellx2000 "},
     {"\\cldgll"},
     {2000}},
    {"a floating table",
     [](Rows* r) {
       TblPlacement& p = r->tblpPr;
       p.floatingTable = 1;
       p.vertAnchor = 2;
       p.horzAnchor = 3;
       // With no named vertical position, the number itself is used, and a negative one needs its
       // own word: -200 becomes \tposnegy200. The horizontal side has both, so \tposxr and
       // \tposx300 are written.
       p.tblpYSpec = 0;
       p.tblpY = -200;
       p.tblpXSpec = 4;
       p.tblpX = 300;
       p.leftFromText = 180;
       p.bottomFromText = 90;
       r->tblOverlap = 1;
     },
     {"\\trowd\\tpvpg\\tphcol\\tposnegy200\\tposxr\\tposx300\\tdfrmtxtLeft180\\tdfrmtxtBottom90\\tabsnoovrlp1"
      "\\trautofit1"},
     {"\\tdfrmtxtRight", "\\tposy"},
     {}},
    {"placement words outside their tables",
     [](Rows* r) {
       r->tblpPr.floatingTable = 1;
       // Neither 4 here nor 7 below has a word, so both are passed over and \trautofit1 follows
       // \trowd directly.
       r->tblpPr.vertAnchor = 4;
       r->tblpPr.tblpYSpec = 7;
     },
     {"\\trowd\\trautofit1"},
     {"\\tpv", "\\tposy"},
     {}},
    {"header row, style, keep, direction and alignment",
     [](Rows* r) {
       r->tblHeader = 1;
       // The tag counts from 1 like styleIndx, so 3 refers to \ts2. The cases further down show
       // that 0 means no style and 1 means \ts0.
       r->styleTag = 3;
       r->cantSplit = 1;
       r->bidiVisual = 1;
       r->jc = 1;
       r->tblW = {2, 5000};
     },
     {"\\trowd\\trhdr\\ts2\\trautofit1\\trkeep\\trftsWidth2\\trwWidth5000\\rtlrow\\trqc\\tblindtype"},
     {},
     {}},
    {"a row without a style", [](Rows* r) { r->styleTag = 0; }, {"\\trowd\\trautofit1"}, {"\\ts"}, {}},
    {"the first style", [](Rows* r) { r->styleTag = 1; }, {"\\trowd\\ts0\\trautofit1"}, {}, {}},
    {"right alignment", [](Rows* r) { r->jc = 2; }, {"\\ltrrow\\trqr"}, {}, {}},
    {"cells after two skipped columns stand at their own",
     [](Rows* r) {
       GridOf(r, 4, 2);
       // The first cell stands in the third column and ends at 6000. The width skipped before it
       // is the second column's edge, 4000.
       r->gridBefore = 2;
     },
     {"\\trwWidth0\\trftsWidthB3\\trwWidthB4000\\ltrrow"},
     {"WidthA"},
     {6000, 8000}},
    {"a column left after the last cell",
     [](Rows* r) {
       GridOf(r, 4, 3);
       // The width left after the cells is the last grid edge less the last cell's edge: 8000 -
       // 6000 = 2000.
       r->gridAfter = 1;
     },
     {"\\trftsWidthA3\\trwWidthA2000"},
     {"WidthB"},
     {2000, 4000, 6000}},
    {"a spanning cell between skipped columns, the indent moving only the edges",
     [](Rows* r) {
       GridOf(r, 4, 1);
       // The cell covers columns two and three and ends at 6000 + 360 = 6360. The skipped widths
       // are taken from the grid without the indent: 2000 before the cell, and 9969 - 6000 = 3969
       // after it.
       r->tblGrid.columnRightPos[3] = 9969;
       r->cells[0].gridSpan = 2;
       r->gridBefore = 1;
       r->gridAfter = 1;
       r->tblInd = {3, 360};
     },
     {"\\trftsWidthB3\\trwWidthB2000\\trftsWidthA3\\trwWidthA3969"},
     {},
     {6360}},
    {"more skipped columns than the grid has",
     [](Rows* r) {
       GridOf(r, 2, 1);
       // Both counts are held to the two columns of the grid, so each skipped width is the whole
       // 4000 and the cell ends at the last edge.
       r->gridBefore = 300;
       r->gridAfter = 300;
     },
     {"\\trwWidthB4000", "\\trwWidthA4000"},
     {},
     {4000}},
    {"skipped counts below 0 skip nothing",
     [](Rows* r) {
       // Negative counts work like 0. Taken literally, they would start the cells before the first
       // column.
       GridOf(r, 2, 2);
       r->gridBefore = -2;
       r->gridAfter = -1;
     },
     {},
     {"WidthB", "WidthA"},
     {2000, 4000}},
    {"table borders in their order",
     [](Rows* r) {
       r->tblBorders.top = {1, 1, kAutomaticColor, 0};
       r->tblBorders.insideV = {6, 1, kAutomaticColor, 0};
       // The second member is the border type. Type -1 writes \trbrdrb with no style or width
       // after it, while type 0, which the untouched sides have, writes no word at all.
       r->tblBorders.bottom = {3, -1, kAutomaticColor, 0};
     },
     {"\\trleft0\\trbrdrt\\brdrs\\brdrw1\\trbrdrb\\trbrdrv\\brdrs\\brdrw6 "},
     {"\\trbrdrl", "\\trbrdrr", "\\trbrdrh"},
     {}},
};

class RtfRowTest : public RtfWriterTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RtfRowTest, WritesTheRowDefinition) {
  Rows rows = PlainRows();
  GetParam().make(&rows);
  // A last argument of 0 leaves rowCounter alone; the cases look only at the words of a single
  // definition.
  writer->WriteTableRow(&rows, 0);
  const std::string rtf = Output();
  for (const std::string& words : GetParam().present)
    EXPECT_NE(rtf.find(words), std::string::npos) << words << " in " << rtf;
  for (const std::string& words : GetParam().absent) EXPECT_EQ(rtf.find(words), std::string::npos) << words;
  EXPECT_EQ(Edges(rtf), GetParam().edges);
  // back() on an empty string is undefined, so the test has to stop here if nothing was written.
  ASSERT_FALSE(rtf.empty());
  EXPECT_EQ(rtf.back(), ' ');
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfRowTest, ::testing::ValuesIn(kRowCases));

TEST_F(RtfWriterTest, OnlyTheLastRowOfTheStoryIsMarkedLast) {
  // The writer needs the number of rows beforehand: it marks a row as last when rowCounter stands
  // at this count less one, here 2.
  Block()->tableRowCount = 3;
  Rows rows = PlainRows();
  GridOf(&rows, 2, 2);
  std::vector<int> lastRows;
  for (int row = 0; row < 3; row++) {
    // Every run of the row repeats the definition; only the row's end counts it.
    for (int16_t last : {0, 0, 1}) {
      // Output grows with each call, so the search starts where this call's own text begins.
      const size_t before = Output().size();
      writer->WriteTableRow(&rows, last);
      lastRows.push_back(Output().find("\\lastrow", before) != std::string::npos ? 1 : 0);
    }
  }
  // Calls seven to nine belong to the third row and all carry \lastrow. The counter goes up only
  // after the definition with last = 1 is written; otherwise the final call would lose its mark.
  EXPECT_EQ(lastRows, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(writer->rowCounter, 3);
}

// The width of the border written after each cell border word, per cell: top,
// left, bottom, right.
std::vector<std::vector<int32_t>> CellBorderWidths(const std::string& rtf) {
  // One list is open from the start, since a cell's borders come before its \cellx. Each \cellx
  // opens the next list, and the one left over at the end is dropped.
  std::vector<std::vector<int32_t>> cells(1);
  RtfReader reader("{" + rtf + "}");
  const std::vector<RtfWord>& words = reader.Words();
  for (size_t i = 0; i < words.size(); i++) {
    if (words[i].name == "cellx") cells.emplace_back();
    // A full border is three words, such as \clbrdrt\brdrs\brdrw10, so the width stands two places
    // after the side. A side without a width adds nothing to the list.
    if (words[i].name.rfind("clbrdr", 0) == 0 && i + 2 < words.size() && words[i + 2].name == "brdrw")
      cells.back().push_back(words[i + 2].parameter);
  }
  cells.pop_back();
  return cells;
}

TEST_F(RtfWriterTest, UnsetCellBordersTakeTheTablesByThePlaceOfTheCell) {
  Block()->tableRowCount = 3;
  Rows rows = PlainRows();
  GridOf(&rows, 3, 3);
  // A different width for each table border, in the order of the pointers below, lets every number
  // in the output tell which border it came from.
  const int16_t widths[] = {10, 20, 30, 40, 50, 60};
  Border* table[] = {&rows.tblBorders.top,   &rows.tblBorders.left,    &rows.tblBorders.bottom,
                     &rows.tblBorders.right, &rows.tblBorders.insideH, &rows.tblBorders.insideV};
  for (int i = 0; i < 6; i++) *table[i] = {widths[i], 1, kAutomaticColor, 0};
  // Type -1 leaves a cell border unset, which is what makes the writer turn to the table's
  // borders. Type 0 would be a border that is set to none.
  for (Cell& cell : rows.cells)
    for (Border* side :
         {&cell.tcBorders.top, &cell.tcBorders.left, &cell.tcBorders.bottom, &cell.tcBorders.right})
      *side = {0, -1, kAutomaticColor, 0};
  // The middle cell's own top border wins over the table's.
  rows.cells[1].tcBorders.top = {70, 1, kAutomaticColor, 0};

  // Each call passes 1, so the row counter goes 0, 1, 2 and the three definitions are those of the
  // first, the middle and the last row.
  writer->WriteTableRow(&rows, 1);
  const size_t firstRowEnd = Output().size();
  writer->WriteTableRow(&rows, 1);
  const size_t secondRowEnd = Output().size();
  writer->WriteTableRow(&rows, 1);
  const std::string rtf = Output();

  using Widths = std::vector<std::vector<int32_t>>;
  // In the first row the top is the table's own, 10, and the bottom is the inner 50. Across the
  // row the outer left is 20, the outer right is 40, and the sides between cells are 60.
  EXPECT_EQ(CellBorderWidths(rtf.substr(0, firstRowEnd)),
            (Widths{{10, 20, 50, 60}, {70, 60, 50, 60}, {10, 60, 50, 40}}));
  // A middle row touches neither end of the table, so the inner 50 stands both above and below,
  // except where the middle cell has its own 70.
  EXPECT_EQ(CellBorderWidths(rtf.substr(firstRowEnd, secondRowEnd - firstRowEnd)),
            (Widths{{50, 20, 50, 60}, {70, 60, 50, 60}, {50, 60, 50, 40}}));
  // Only in the last row does the table's bottom border, 30, take the place of the inner one.
  EXPECT_EQ(CellBorderWidths(rtf.substr(secondRowEnd)),
            (Widths{{50, 20, 30, 60}, {70, 60, 30, 60}, {50, 60, 30, 40}}));
}

TEST_F(RtfWriterTest, CellsBeyondTheGridTakeItsLastEdge) {
  // 65 cells spanning two columns each on a full grid: their grid index runs
  // far past the 64 edges.
  Rows rows = PlainRows();
  rows.tblGrid.numOfColumns = kMaxGridColumns;
  for (int16_t i = 0; i < kMaxGridColumns; i++) rows.tblGrid.columnRightPos[i] = int16_t(100 * (i + 1));
  rows.rows = kMaxCells;
  for (Cell& cell : rows.cells) cell.gridSpan = 2;
  writer->WriteTableRow(&rows, 0);
  std::vector<int32_t> expected;
  // Cell i ends at column 2 * (i + 1). Cell 31 reaches column 64 at 6400, and all cells after it
  // stay on that edge.
  for (int32_t i = 0; i < kMaxCells; i++) expected.push_back(i < 32 ? 200 * (i + 1) : 6400);
  EXPECT_EQ(Edges(Output()), expected);
}

TEST_F(RtfWriterTest, ACountOfCellsOrColumnsBeyondTheRecordIsHeldToIt) {
  Rows rows = PlainRows();
  rows.tblGrid.numOfColumns = 200;  // more than the record holds
  for (int16_t i = 0; i < kMaxGridColumns; i++) rows.tblGrid.columnRightPos[i] = int16_t(10 * (i + 1));
  // Both counts are larger than their arrays, so the writer must hold each one by itself before it
  // walks the cells or looks up an edge.
  rows.rows = 300;
  for (Cell& cell : rows.cells) cell.gridSpan = 1;
  writer->WriteTableRow(&rows, 0);
  const std::vector<int32_t> edges = Edges(Output());
  ASSERT_EQ(edges.size(), size_t(kMaxCells));
  EXPECT_EQ(edges[63], 640);
  // The 65th cell has no column of its own and repeats the edge of the 64th, 640.
  EXPECT_EQ(edges[64], 640);
}

TEST_F(RtfWriterTest, AGridWithoutColumnsGivesEveryCellTheIndent) {
  Rows rows = PlainRows();
  // With no edges to look up, the grid part of each edge is 0 and just the indent of 360 remains.
  rows.rows = 2;
  rows.tblInd = {3, 360};
  writer->WriteTableRow(&rows, 0);
  EXPECT_EQ(Edges(Output()), (std::vector<int32_t>{360, 360}));
}

// --- The table-style row, bit 40 of the by-mask paragraph writer.

// A rule that sets only its Rows, with the given Rows bits.
Rule StyleRule(const std::vector<int32_t>& rowBits) {
  Rule rule;
  InitRule(&rule);
  // Change bits that InitRule may have set are cleared, so that the paragraph writer has nothing
  // but the rows to write.
  for (uint8_t& byte : rule.changeBits) byte = 0;
  // There are two levels of bits: bit 40 of the rule lets the rows be written at all, and the bits
  // in the rows then choose the words.
  SetParam(&rule, 40);
  for (int32_t bit : rowBits) SetParam(&rule.rows, bit);
  rule.rows.styleTag = -1;
  for (Cell& cell : rule.rows.cells) cell.shd = {0, kWhiteColor, kWhiteColor};
  return rule;
}

TEST_F(RtfWriterTest, ATableStyleWithoutRowBitsWritesTheStyleRowAlone) {
  Rule rule = StyleRule({});
  // This value and the height below have no bit of their own set, so neither may appear.
  rule.rows.tblHeader = 1;
  rule.rows.trHeight = {1, 300};
  // The constructor does the writing; the object is not used afterwards.
  WriteParagraphPropertiesByMask words(writer, &rule);
  EXPECT_EQ(Output(), "\\tsrowd");
}

TEST_F(RtfWriterTest, ATableStyleWritesTheWordsOfItsBitsInBitOrder) {
  // The bits are listed out of order on purpose: the words must follow the order of the bit
  // numbers and not that of the calls to SetParam.
  Rule rule =
      StyleRule({51, 2, 5, 6, 8, 9, 11, 12, 15, 19, 21, 30, 31, 32, 33, 35, 37, 41, 43, 44, 49, 50, 0, 3});
  Rows& r = rule.rows;
  r.tblpPr.floatingTable = 1;
  r.tblpPr.vertAnchor = 1;
  r.tblOverlap = 1;
  r.tblStyleRowBandSize = 2;
  r.tblW = {3, 9000};
  r.jc = 2;
  r.tblInd = {3, 200};
  r.tblBorders.top = {4, 1, kAutomaticColor, 0};
  r.tblBorders.right = {0, 0, kAutomaticColor, 0};  // bit set, type 0: nothing
  // Half of 100 + 0 gives \trgaph50, and the left edge is 200 - 50 = 150.
  r.tblCellMar.left = {3, 100};
  r.tblCellMar.right = {3, 0};
  r.cantSplit = 1;
  r.trHeight = {2, 300};
  r.tblHeader = 0;
  // A style has no cells of its own to describe, so its cell words come from defaultCell and no
  // \cellx is written.
  Cell& d = r.defaultCell;
  d.tcW = {1, 0};
  d.hmerge = 1;
  d.tcBorders.top = {8, 1, kAutomaticColor, 0};
  d.tcBorders.insideH = {2, 1, kAutomaticColor, 0};
  d.shd = {0, kWhiteColor, kRed};
  d.noWrap = 1;
  d.textFlow = 1;
  d.tcFitText = 0;
  d.vAlign = 1;
  WriteParagraphPropertiesByMask words(writer, &rule);
  EXPECT_EQ(
      Output(),
      "\\tsrowd\\tpvmrg\\tabsnoovrlp1\\ltrrow\\tscbandsh2\\trftsWidth3\\trwWidth9000\\trqr"
      "\\tblindtype3\\tblind200\\trbrdrt\\brdrs\\brdrw4\\trautofit1\\trgaph50\\trleft150\\trkeep\\trrh300"
      "\\clftsWidth1\\clwWidth0\\clmrg\\clbrdrt\\brdrs\\brdrw8\\cldglu\\brdrs\\brdrw2\\clcbpat3\\clNoWrap"
      "\\cltxtbrl\\clvertalc");
}

TEST_F(RtfWriterTest, ATableStyleWritesTheGapEvenWhenItIsZero) {
  Rule rule = StyleRule({23});
  // Bit 23 writes the gap together with the left edge. The indent counts in \trleft although no
  // \tblind words are asked for, and the zero gap is written here, while a row definition leaves
  // it out.
  rule.rows.tblInd = {3, 40};
  WriteParagraphPropertiesByMask words(writer, &rule);
  EXPECT_EQ(Output(), "\\tsrowd\\trgaph0\\trleft40");
}

}  // namespace

namespace {

// --- A table through the exporter.

ExportRun CellRun(const std::u16string& text, const Rows& rows, int16_t lastCell = 0) {
  ExportRun run(text);
  run.rule.cellOfRow = 1;
  // On a run that holds a cell end item, 1 makes it the end of the row, written as \row, instead
  // of the end of a cell.
  run.rule.lastCellOfRow = lastCell;
  run.rule.rows = rows;
  return run;
}

// For each \trowd, whether a paragraph was open there: after a \pard and
// before its \par, \cell or \row.
std::vector<bool> DefinitionsInParagraphs(const RtfReader& reader) {
  std::vector<bool> inside;
  bool open = false;
  for (const RtfWord& word : reader.Words()) {
    if (word.name == "pard") open = true;
    if (word.name == "par" || word.name == "cell" || word.name == "row") open = false;
    // The state is read at the point where \trowd stands, so a definition between \pard and the
    // end of its paragraph is recorded as true.
    if (word.name == "trowd") inside.push_back(open);
  }
  return inside;
}

TEST(RtfTableDocument, EachRowIsDefinedOnceBeforeItsEndAndOnlyTheLastRowIsMarked) {
  ExportDriver driver(0);
  ExportStory note;
  note.kind = kFootnoteStory;
  note.runs = {ExportRun(std::u16string(1, char16_t(kFootnoteMarkItem))), ExportRun(u"the note")};
  driver.AddStory(note);

  ExportStory main;
  // The count has to match the rows built below, as \lastrow depends on it.
  main.tableRowCount = 3;
  for (int row = 0; row < 3; row++) {
    Rows rows = PlainRows();
    GridOf(&rows, 3, 3);
    if (row == 0) {
      // Only the first row merges cells, so a count of one \clmgf and one \clmrg also shows that
      // its definition was not repeated for each run.
      rows.cells[0].hmerge = 2;
      rows.cells[1].hmerge = 1;
    }
    for (int cell = 0; cell < 3; cell++) {
      std::u16string text = u"r0c0";
      text[1] = char16_t(u'0' + row);
      text[3] = char16_t(u'0' + cell);
      main.runs.push_back(CellRun(text, rows));
      // A note written inside the second row.
      if (row == 1 && cell == 1)
        main.runs.push_back(CellRun(std::u16string(1, char16_t(kFootnoteReferenceItem)), rows));
      main.runs.push_back(CellRun(std::u16string(1, char16_t(kCellEndItem)), rows));
    }
    // The fourth end item of the row closes the row itself, which is why the test counts nine
    // \cell and three \row words.
    main.runs.push_back(CellRun(std::u16string(1, char16_t(kCellEndItem)), rows, 1));
  }
  main.runs.push_back(ExportRun(u"after\r"));
  driver.AddStory(main);
  ASSERT_EQ(driver.Run(), 0);

  RtfReader reader(driver.Output());
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << driver.Output();
  // The reader gives a tab for each cell end and a newline for each row or paragraph end. The
  // footnote's text is not part of the body.
  EXPECT_EQ(reader.BodyText(), "r0c0\tr0c1\tr0c2\t\nr1c0\tr1c1\tr1c2\t\nr2c0\tr2c1\tr2c2\t\nafter\n");
  EXPECT_EQ(reader.Count("cell"), 9);
  EXPECT_EQ(reader.Count("row"), 3);
  EXPECT_EQ(reader.DestinationTexts("footnote").size(), size_t(1));
  EXPECT_EQ(reader.Count("trowd"), 3);
  EXPECT_EQ(reader.Count("clmgf"), 1);
  EXPECT_EQ(reader.Count("clmrg"), 1);
  // A definition inside an open paragraph would come between the paragraph's properties and its
  // text, so all three must lie outside.
  EXPECT_EQ(DefinitionsInParagraphs(reader), (std::vector<bool>{false, false, false}));
  // Definitions before each cell end and row end: one per row, before its end.
  std::vector<int> definitions;
  // sinceEnd counts the definitions since the last cell or row end. Each row must give 0, 0, 0, 1:
  // none before its cell ends and one before its \row.
  int sinceEnd = 0, rowsEnded = 0, lastRows = 0;
  for (const RtfWord& word : reader.Words()) {
    if (word.name == "trowd") sinceEnd++;
    if (word.name == "lastrow") {
      // Two rows have ended when the mark comes, so it belongs to the definition of the third.
      EXPECT_EQ(rowsEnded, 2) << "at " << word.offset;
      lastRows++;
    }
    if (word.name == "cell" || word.name == "row") {
      definitions.push_back(sinceEnd);
      sinceEnd = 0;
    }
    if (word.name == "row") rowsEnded++;
  }
  EXPECT_EQ(definitions, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(lastRows, 1);
}

// Paragraphs of several runs in the cells of two tables: the indent that a
// paragraph opens with stays with it up to its end, no row definition between.
TEST(RtfTableDocument, NoRowDefinitionFallsInsideACellsParagraph) {
  ExportDriver driver(0);
  ExportStory main;
  // The count covers the whole story: two rows in the first table and one in the second.
  main.tableRowCount = 3;
  auto indented = [](ExportRun run) {
    // The indent serves as a marker: it comes out as \li720 and shows below whether a paragraph
    // still has its properties.
    run.rule.indentLeft = 720;
    return run;
  };
  for (int table = 0; table < 2; table++) {
    const int rowCount = table == 0 ? 2 : 1;
    for (int row = 0; row < rowCount; row++) {
      Rows rows = PlainRows();
      GridOf(&rows, 2, 2);
      for (int cell = 0; cell < 2; cell++) {
        main.runs.push_back(indented(CellRun(u"one ", rows)));
        ExportRun large = indented(CellRun(u"two\r", rows));
        // The different size keeps this run apart from the one before it, so the paragraph really
        // does consist of several runs.
        large.form.txtSize = 28;
        main.runs.push_back(large);
        main.runs.push_back(indented(CellRun(u"three ", rows)));
        main.runs.push_back(indented(CellRun(std::u16string(1, char16_t(kCellEndItem)), rows)));
      }
      // The row end run has no indent, so its paragraph does not add to the count of \li720 below.
      main.runs.push_back(CellRun(std::u16string(1, char16_t(kCellEndItem)), rows, 1));
    }
    main.runs.push_back(ExportRun(u"between\r"));
  }
  driver.AddStory(main);
  ASSERT_EQ(driver.Run(), 0);

  RtfReader reader(driver.Output());
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << driver.Output();
  EXPECT_EQ(reader.BodyText(),
            "one two\nthree \tone two\nthree \t\none two\nthree \tone two\nthree \t\nbetween\n"
            "one two\nthree \tone two\nthree \t\nbetween\n");
  EXPECT_EQ(DefinitionsInParagraphs(reader), (std::vector<bool>{false, false, false}));
  // Each cell paragraph opens with its indent.
  const std::vector<std::string> names = reader.WordNames();
  // From each \pard the search runs to the first \li720 or to the end of that paragraph, so an
  // indent is counted once and never for an earlier \pard whose paragraph has already ended.
  int indents = 0;
  for (size_t i = 0; i + 1 < names.size(); i++)
    if (names[i] == "pard") {
      size_t k = i + 1;
      while (k < names.size() && names[k] != "li720" && names[k] != "par" && names[k] != "cell" &&
             names[k] != "row")
        k++;
      if (k < names.size() && names[k] == "li720") indents++;
    }
  // Three rows of two cells with two paragraphs each make 12. The paragraphs between the tables
  // and the row ends have no indent and do not count.
  EXPECT_EQ(indents, 12);
}

}  // namespace
