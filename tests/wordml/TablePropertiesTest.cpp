// The table, row and cell property readers against small elements, the two
// table merges, the reset row definition, and the position flags of cells.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "tests/wordml/TableTestSupport.h"
#include "wordml/OL_WordML_imp_tables.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

namespace {

// One case of the table property test: xml becomes the content of a w:tblPr that is read into a
// fresh record, check then looks at the fields, and bits is compared with the whole list from
// SetBits, so a bit too many fails just as a missing one does.
struct RecordCase {
  const char* name;
  const char* xml;
  std::function<bool(const Rows&)> check;
  std::vector<int32_t> bits;  // exactly the record's change bits afterwards
};

// A reset record, as BeginRow starts every row.
struct ResetRecord {
  ResetRecord() : rows(direct.importer) {}
  // Declared ahead of rows, because members are built in declaration order and rows takes its
  // importer from direct.
  DirectImporter direct;
  TTableRowsArray rows;
  Rows& Record() { return rows.fRecord; }
};

// Builds a w:tblGrid with one w:gridCol for each width; a negative width stands for a column that
// has no w:w attribute, which is not the same input as a width of 0.
std::string Columns(std::vector<int> widths) {
  std::string grid;
  for (int w : widths) grid += w < 0 ? "<w:gridCol/>" : "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
  return Wrapped("tblGrid", grid);
}

TEST(TableProperties, TheGridGivesRightEdges) {
  ResetRecord reset;
  CWordMLImporter* importer = reset.direct.importer;
  Rows& record = reset.Record();

  WordFragment three(Columns({2000, 3000, 1500}));
  importer->ReadTableGrid(three.First(), &record);
  EXPECT_EQ(record.tblGrid.numOfColumns, 3);
  // Each right edge is the sum of the widths so far: 2000, then 2000 + 3000 = 5000, then 5000 +
  // 1500 = 6500. The next read into the same record starts its sum at 0 again.
  EXPECT_EQ(std::vector<int16_t>(record.tblGrid.columnRightPos, record.tblGrid.columnRightPos + 3),
            (std::vector<int16_t>{2000, 5000, 6500}));
  EXPECT_EQ(SetBits(&record), std::vector<int32_t>{1});

  // A column without a width keeps its place, with no width.
  WordFragment gap(Columns({2000, -1, 3000}));
  importer->ReadTableGrid(gap.First(), &record);
  EXPECT_EQ(record.tblGrid.numOfColumns, 3);
  EXPECT_EQ(std::vector<int16_t>(record.tblGrid.columnRightPos, record.tblGrid.columnRightPos + 3),
            (std::vector<int16_t>{2000, 2000, 5000}));

  WordFragment seventy(Columns(std::vector<int>(70, 10)));
  importer->ReadTableGrid(seventy.First(), &record);
  // Of the 70 columns only the first kMaxGridColumns are kept. At 10 each, the last edge of 640 is
  // that of column 64, so the six columns after it are dropped.
  EXPECT_EQ(record.tblGrid.numOfColumns, kMaxGridColumns);
  EXPECT_EQ(record.tblGrid.columnRightPos[kMaxGridColumns - 1], 640);
}

TEST(TableProperties, TablePropertiesSetTheirFieldsAndBits) {
  // The w:tblLook switches work on single bits: firstRow is 0x20 and noVBand 0x400, together
  // 0x0420. When val is given as well, the switches correct it: 0x04A0 without firstRow is 0x0480,
  // and lastColumn adds 0x0100 for 0x0580. A w:tblLook with neither marks no bit, while a w:jc
  // without val still marks bit 9.
  const std::vector<RecordCase> cases = {
      {"no children", "", [](const Rows& r) { return r.tblOverlap == 0 && r.styleTag == 0; }, {}},
      {"overlap never",
       "<w:tblOverlap w:val=\"never\"/>",
       [](const Rows& r) { return r.tblOverlap == 1; },
       {3}},
      {"overlap", "<w:tblOverlap w:val=\"overlap\"/>", [](const Rows& r) { return r.tblOverlap == 0; }, {3}},
      {"fixed layout",
       "<w:tblLayout w:type=\"fixed\"/>",
       [](const Rows& r) { return r.tblLayout == 0; },
       {19}},
      {"automatic layout",
       "<w:tblLayout w:type=\"autofit\"/>",
       [](const Rows& r) { return r.tblLayout == 1; },
       {19}},
      {"look", "<w:tblLook w:val=\"04A0\"/>", [](const Rows& r) { return r.tblLook == 0x04A0; }, {24}},
      {"look of switches",
       "<w:tblLook w:firstRow=\"1\" w:noVBand=\"true\"/>",
       [](const Rows& r) { return r.tblLook == 0x0420; },
       {24}},
      {"switches over val",
       "<w:tblLook w:val=\"04A0\" w:firstRow=\"0\" w:lastColumn=\"1\"/>",
       [](const Rows& r) { return r.tblLook == 0x0580; },
       {24}},
      {"look of neither", "<w:tblLook/>", [](const Rows& r) { return r.tblLook == 0; }, {}},
      {"a style that names no style",
       "<w:tblStyle w:val=\"TableGrid\"/>",
       [](const Rows& r) { return r.styleTag == -1; },
       {}},
      {"floating placement",
       "<w:tblpPr w:leftFromText=\"180\" w:rightFromText=\"181\" w:topFromText=\"182\" "
       "w:bottomFromText=\"183\" w:vertAnchor=\"page\" w:horzAnchor=\"margin\" w:tblpXSpec=\"center\" "
       "w:tblpX=\"-100\" w:tblpY=\"70000\"/>",
       [](const Rows& r) {
         const TblPlacement& p = r.tblpPr;
         // 70000 is more than sixteen bits can hold and -100 is below zero, so the offsets need a
         // wide signed field. The whole placement shares change bit 2.
         return p.floatingTable == 1 && p.leftFromText == 180 && p.rightFromText == 181 &&
                p.topFromText == 182 && p.bottomFromText == 183 &&
                p.vertAnchor == VerticalAnchorKeywords("page") &&
                p.horzAnchor == HorizontalAnchorKeywords("margin") &&
                p.tblpXSpec == FrameXAlignKeywords("center") && p.tblpX == -100 && p.tblpY == 70000;
       },
       {2}},
      {"direction and visual order",
       "<w:tblRtl/><w:bidiVisual w:val=\"0\"/>",
       [](const Rows& r) { return r.tblRtl == 1 && r.bidiVisual == 0; },
       {4, 5}},
      {"band sizes, one without val",
       "<w:tblStyleRowBandSize w:val=\"2\"/><w:tblStyleColBandSize/>",
       [](const Rows& r) { return r.tblStyleRowBandSize == 2 && r.tblStyleColBandSize == 1; },
       {6}},
      {"widths",
       "<w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblCellSpacing w:w=\"20\" w:type=\"dxa\"/>"
       "<w:tblInd w:w=\"108\" w:type=\"dxa\"/>",
       [](const Rows& r) {
         return r.tblW.type == 2 && r.tblW.w == 5000 && r.tblCellSpacing.w == 20 && r.tblInd.w == 108;
       },
       {8, 10, 11}},
      {"justification", "<w:jc w:val=\"center\"/>", [](const Rows& r) { return r.jc == 1; }, {9}},
      {"justification without val", "<w:jc/>", [](const Rows& r) { return r.jc == 0; }, {9}},
      {"borders",
       "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"double\"/><w:tl2br "
       "w:val=\"single\"/></w:tblBorders>",
       [](const Rows& r) {
         // w:sz counts eighths of a point and borderSize twentieths, so 4 becomes 10. The w:tl2br
         // is passed over: only bits 12 and 17, for the top and the inner vertical border, are
         // marked.
         return r.tblBorders.top.borderSize == 10 && r.tblBorders.insideV.borderType != 0 &&
                r.tblBorders.left.borderType == 0;
       },
       {12, 17}},
      {"shading and cell margins",
       "<w:shd w:val=\"clear\" w:fill=\"00FF00\"/><w:tblCellMar><w:left w:w=\"108\" "
       "w:type=\"dxa\"/><w:start w:w=\"1\"/></w:tblCellMar>",
       [](const Rows& r) { return r.shd.patternFill.green == 0xFFFF && r.tblCellMar.left.w == 108; },
       {18, 21}},
      // The later names of the sides, as newer writers give them.
      {"borders by start and end",
       "<w:tblBorders><w:start w:val=\"single\" w:sz=\"8\"/><w:end w:val=\"double\"/></w:tblBorders>",
       [](const Rows& r) {
         return r.tblBorders.left.borderSize == 20 && r.tblBorders.right.borderType != 0 &&
                r.tblBorders.top.borderType == 0;
       },
       {13, 15}},
      {"cell margins by start and end",
       "<w:tblCellMar><w:start w:w=\"100\" w:type=\"dxa\"/><w:end w:w=\"200\" "
       "w:type=\"dxa\"/></w:tblCellMar>",
       [](const Rows& r) { return r.tblCellMar.left.w == 100 && r.tblCellMar.right.w == 200; },
       {21, 23}},
      {"a side by both names, the later first",
       "<w:tblCellMar><w:end w:w=\"1\"/><w:right w:w=\"90\" w:type=\"dxa\"/></w:tblCellMar>",
       [](const Rows& r) { return r.tblCellMar.right.w == 90; },
       {23}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRecord reset;
    Rows& record = reset.Record();
    // With a stray bit set beforehand, even the case with no children shows that the reader
    // empties the change bits.
    SetParam(&record, 40);  // cleared first
    ParamBlock& block = reset.direct.session.Block();
    WordFragment fragment(Wrapped("tblPr", c.xml));
    // The returned style id belongs to the caller, who has to free it. It comes back even when it
    // names no known style; styleTag is then -1 and no bit is marked.
    char* styleId =
        reset.direct.importer->ReadTableProperties(fragment.First(), &block.rule, &block.form, &record);
    EXPECT_TRUE(c.check(record));
    EXPECT_EQ(SetBits(&record), c.bits);
    // The space after the name keeps w:tblStyleRowBandSize and w:tblStyleColBandSize from
    // matching, since that case has no style id.
    if (std::string(c.xml).find("<w:tblStyle ") != std::string::npos) {
      ASSERT_NE(styleId, nullptr);
      EXPECT_STREQ(styleId, "TableGrid");
    } else {
      EXPECT_EQ(styleId, nullptr);
    }
    FreeAndNull(&styleId, __LINE__, "test");
  }
}

// w:tblPrEx goes through the same reader as w:tblPr. The second read leaves tblW at 100 but drops
// its bit 8, so only bit 9, for the exception's own w:jc, is left to tell a merge what to copy.
TEST(TableProperties, AnExceptionClearsTheBitsAgainAndKeepsTheFields) {
  ResetRecord reset;
  Rows& record = reset.Record();
  ParamBlock& block = reset.direct.session.Block();
  WordFragment table(Wrapped("tblPr", "<w:tblW w:w=\"100\" w:type=\"dxa\"/>"));
  WordFragment exception(Wrapped("tblPrEx", "<w:jc w:val=\"right\"/>"));
  reset.direct.importer->ReadTableProperties(table.First(), &block.rule, &block.form, &record);
  reset.direct.importer->ReadTableProperties(exception.First(), &block.rule, &block.form, &record);
  EXPECT_EQ(record.tblW.w, 100);
  EXPECT_EQ(record.jc, 2);
  EXPECT_EQ(SetBits(&record), std::vector<int32_t>{9});
}

TEST(TableProperties, RowPropertiesSetTheirFieldsAndBits) {
  ResetRecord reset;
  Rows& record = reset.Record();
  WordFragment fragment(Wrapped(
      "trPr",
      "<w:cnfStyle w:val=\"100000000000\"/><w:divId w:val=\"3\"/><w:gridBefore w:val=\"1\"/>"
      "<w:gridAfter w:val=\"2\"/><w:wBefore w:w=\"10\" w:type=\"dxa\"/><w:wAfter w:w=\"20\" w:type=\"dxa\"/>"
      "<w:cantSplit/><w:trHeight w:val=\"400\" w:hRule=\"exact\"/><w:tblHeader/>"
      "<w:tblCellSpacing w:w=\"15\" w:type=\"dxa\"/><w:jc/>"));
  int16_t formats = -1;
  reset.direct.importer->ReadRowProperties(fragment.First(), &formats, &record);
  // The leftmost of the twelve digits stands for the lowest bit, so a 1 there gives 0x1; read as
  // an ordinary binary number it would be 0x800.
  EXPECT_EQ(formats, 0x1);
  EXPECT_EQ(record.divId, 3);
  EXPECT_EQ(record.gridBefore, 1);
  EXPECT_EQ(record.gridAfter, 2);
  EXPECT_EQ(record.wBefore.w, 10);
  EXPECT_EQ(record.wAfter.w, 20);
  EXPECT_EQ(record.cantSplit, 1);
  EXPECT_EQ(record.trHeight.rule, 1);
  EXPECT_EQ(record.trHeight.value, 400);
  EXPECT_EQ(record.tblHeader, 1);
  EXPECT_EQ(record.tblCellSpacing.w, 15);
  // Bits 25 to 32 are the row's own eight fields, while the cell spacing shares bit 10 with the
  // table's. The w:jc without a value marks nothing here, though in w:tblPr it marks bit 9.
  EXPECT_EQ(SetBits(&record), (std::vector<int32_t>{10, 25, 26, 27, 28, 29, 30, 31, 32}));

  WordFragment empty("<w:trPr/>");
  reset.direct.importer->ReadRowProperties(empty.First(), &formats, &record);
  // Without a w:cnfStyle the reader writes 0, so the 0x1 of the row before is not carried over.
  EXPECT_EQ(formats, 0);
}

// Read once into a numbered entry and once into the default cell. Some elements come without a
// value to pin down what is then stored: 0 for w:gridSpan, and 1 for w:vMerge, w:noWrap and
// w:tcFitText.
constexpr char kCellProperties[] =
    "<w:cnfStyle w:val=\"1\"/><w:tcW w:w=\"2400\" w:type=\"dxa\"/><w:gridSpan/>"
    "<w:hMerge w:val=\"restart\"/><w:vMerge/><w:tcBorders><w:top w:val=\"single\" w:sz=\"8\"/>"
    "<w:tl2br w:val=\"single\"/><w:insideH w:val=\"double\"/></w:tcBorders>"
    "<w:shd w:val=\"clear\" w:fill=\"0000FF\"/><w:noWrap/><w:tcMar><w:bottom w:w=\"50\" "
    "w:type=\"dxa\"/></w:tcMar><w:textDirection w:val=\"btLr\"/><w:tcFitText/><w:vAlign w:val=\"bottom\"/>";

void ExpectCellProperties(const Cell& cell) {
  EXPECT_EQ(cell.tcW.w, 2400);
  EXPECT_EQ(cell.gridSpan, 0);
  EXPECT_EQ(cell.hmerge, 2);
  EXPECT_EQ(cell.vmerge, 1);
  EXPECT_EQ(cell.tcBorders.top.borderSize, 20);
  EXPECT_NE(cell.tcBorders.insideH.borderType, -1) << "the fifth border holds tl2br";
  // Type 1 is the single line of w:tl2br. The w:insideH that follows it in the XML is double,
  // which would be type 3, and it does not replace the diagonal.
  EXPECT_EQ(cell.tcBorders.insideH.borderType, 1);
  EXPECT_EQ(cell.tcBorders.insideV.borderType, -1);
  EXPECT_EQ(cell.shd.patternFill.blue, 0xFFFF);
  EXPECT_EQ(cell.noWrap, 1);
  EXPECT_EQ(cell.tcMar.bottom.w, 50);
  EXPECT_EQ(cell.textFlow, CellTextFlowKeywords("btLr"));
  EXPECT_EQ(cell.tcFitText, 1);
  EXPECT_EQ(cell.vAlign, 3);
}

TEST(TableProperties, CellPropertiesFillAnEntryWithoutBits) {
  ResetRecord reset;
  Rows& record = reset.Record();
  WordFragment fragment(Wrapped("tcPr", kCellProperties));
  // An index from 0 up picks an entry of cells, and the position flags passed in are stored with
  // it unchanged. Entries mark no change bits; the cell bits, up to 51, speak for the default
  // cell, which is read with index -1.
  reset.direct.importer->ReadCellProperties(nullptr, 0x1, 0x255, fragment.First(), &record, 4);
  ExpectCellProperties(record.cells[4]);
  EXPECT_EQ(record.cells[4].attributes, 0x255);
  EXPECT_EQ(SetBits(&record), std::vector<int32_t>{});
  EXPECT_EQ(record.defaultCell.tcW.w, 0);
  // An index past the record's entries reads nothing.
  Rows before = record;
  reset.direct.importer->ReadCellProperties(nullptr, 0, 1, fragment.First(), &record, kMaxCells);
  // Comparing the bytes of the whole record also catches a write to the change bits or to a
  // neighboring field.
  EXPECT_EQ(std::memcmp(&before, &record, sizeof before), 0);
}

// A cell's borders and margins by the later names of their sides.
TEST(TableProperties, ACellsStartAndEndAreItsLeftAndRight) {
  ResetRecord reset;
  Rows& record = reset.Record();
  WordFragment fragment(
      Wrapped("tcPr",
              "<w:tcBorders><w:start w:val=\"single\" w:sz=\"8\"/><w:end w:val=\"double\"/></w:tcBorders>"
              "<w:tcMar><w:start w:w=\"70\" w:type=\"dxa\"/><w:end w:w=\"80\" w:type=\"dxa\"/></w:tcMar>"));
  reset.direct.importer->ReadCellProperties(nullptr, 0, 0, fragment.First(), &record, -1);
  const Cell& cell = record.defaultCell;
  EXPECT_EQ(cell.tcBorders.left.borderSize, 20);
  EXPECT_EQ(cell.tcBorders.right.borderType, 3);
  EXPECT_EQ(cell.tcMar.left.w, 70);
  EXPECT_EQ(cell.tcMar.right.w, 80);
}

TEST(TableProperties, AStylesCellPropertiesFillTheDefaultCellWithBits) {
  ResetRecord reset;
  Rows& record = reset.Record();
  WordFragment fragment(Wrapped("tcPr", kCellProperties));
  reset.direct.importer->ReadCellProperties(nullptr, 0, 0, fragment.First(), &record, -1);
  ExpectCellProperties(record.defaultCell);
  // Twelve values mark one bit each, up to 51 for the vertical alignment. The w:tl2br marks 41,
  // four above the 37 of the top border, because it takes the fifth place; w:cnfStyle and the
  // unused w:insideH mark none.
  EXPECT_EQ(SetBits(&record), (std::vector<int32_t>{33, 34, 35, 36, 37, 41, 43, 44, 47, 49, 50, 51}));
}

TEST(TableProperties, MergeValues) {
  // The field is 0 for no merge, 1 for a continued cell and 2 for one that starts a merge. The
  // lower-case w:vmerge is read too, and a w:val that is neither restart nor continue leaves the
  // field as it was.
  const struct {
    const char* xml;
    int16_t before;
    int16_t after;
  } cases[] = {
      {"<w:vMerge/>", 0, 1},
      {"<w:vmerge w:val=\"restart\"/>", 0, 2},
      {"<w:vMerge w:val=\"continue\"/>", 2, 1},
      {"<w:vMerge w:val=\"sideways\"/>", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    ResetRecord reset;
    Rows& record = reset.Record();
    record.cells[0].vmerge = c.before;
    WordFragment fragment(Wrapped("tcPr", c.xml));
    reset.direct.importer->ReadCellProperties(nullptr, 0, 0, fragment.First(), &record, 0);
    EXPECT_EQ(record.cells[0].vmerge, c.after);
  }
}

TEST(TableProperties, TheResetRecord) {
  ResetRecord reset;
  Rows& record = reset.Record();
  // Leaves traces in the row count, the last cell entry and the list of cells, each of which the
  // reset has to remove.
  record.rows = 3;
  record.cells[64].tcBorders.top.borderType = 5;
  reset.rows.AddCell(nullptr);
  reset.rows.ResetTableRecord();
  EXPECT_EQ(record.rows, 0);
  EXPECT_EQ(reset.rows.GetCount(), 0);
  // Some fields do not reset to 0: a band is one row or column, and both shading colors are white,
  // 0xFFFF in each part.
  EXPECT_EQ(record.tblStyleRowBandSize, 1);
  EXPECT_EQ(record.tblStyleColBandSize, 1);
  EXPECT_EQ(record.shd.patternType, 0);
  EXPECT_EQ(record.shd.patternTint.red, 0xFFFF);
  EXPECT_EQ(record.shd.patternFill.blue, 0xFFFF);
  // A table border resets to type 0 but a cell border to -1, so a cell side that was not given
  // differs from one whose type is 0.
  EXPECT_EQ(record.tblBorders.top.borderType, 0);
  for (const Cell* cell : {&record.defaultCell, &record.cells[0], &record.cells[kMaxCells - 1]}) {
    for (const Border* border :
         {&cell->tcBorders.top, &cell->tcBorders.left, &cell->tcBorders.bottom, &cell->tcBorders.right,
          &cell->tcBorders.insideH, &cell->tcBorders.insideV}) {
      EXPECT_EQ(border->borderType, -1);
      EXPECT_EQ(border->borderSize, 0);
      EXPECT_EQ(border->borderTint.red, 0);
    }
    EXPECT_EQ(cell->shd.patternTint.green, 0xFFFF);
    EXPECT_EQ(cell->shd.patternFill.green, 0xFFFF);
  }
  EXPECT_EQ(SetBits(&record), std::vector<int32_t>{});
}

TEST(TableProperties, MergesCopyMarkedFields) {
  DirectImporter direct;
  Cell source = {};
  Cell destination = {};
  source.tcBorders.top.borderSize = 30;
  source.tcBorders.left.borderSize = 31;
  source.tcW.w = 99;
  source.attributes = 0x255;
  uint64_t mask = 0;
  // Bit 37 is the top border of a cell, so of the four fields set in the source only that one may
  // arrive.
  SetParam(&mask, 37);
  direct.importer->MergeCellRecord(mask, &destination, &source);
  EXPECT_EQ(destination.tcBorders.top.borderSize, 30);
  EXPECT_EQ(destination.tcBorders.left.borderSize, 0);
  EXPECT_EQ(destination.tcW.w, 0);
  EXPECT_EQ(destination.attributes, 0);

  ResetRecord from;
  ResetRecord to;
  Rows& s = from.Record();
  Rows& d = to.Record();
  s.jc = 2;
  s.tblLook = 0x20;
  s.tblBorders.insideH.borderSize = 12;
  s.defaultCell.vAlign = 3;
  s.defaultCell.noWrap = 1;
  s.cells[0].tcW.w = 5;
  // Bits 9, 16 and 51 mark the justification, the inner horizontal border and the default cell's
  // vertical alignment. The look, noWrap and the width of entry 0 are set without a mark, so they
  // must stay behind.
  SetParam(&s, 9);
  SetParam(&s, 16);
  SetParam(&s, 51);
  direct.importer->MergeTableRecord(&d, &s);
  EXPECT_EQ(d.jc, 2);
  EXPECT_EQ(d.tblLook, 0);
  EXPECT_EQ(d.tblBorders.insideH.borderSize, 12);
  EXPECT_EQ(d.defaultCell.vAlign, 3);
  EXPECT_EQ(d.defaultCell.noWrap, 0);
  EXPECT_EQ(d.cells[0].tcW.w, 0);
  // The destination takes over the marks of the two table fields but not bit 51, although the
  // alignment itself was copied.
  EXPECT_EQ(SetBits(&d), (std::vector<int32_t>{9, 16}));
}

// The table of a fragment, its cells in row order.
struct TableFragment {
  // Expects w:tr directly below w:tbl and w:tc directly below w:tr, as Grid builds them; wrapped
  // rows or cells would not be found.
  explicit TableFragment(const std::string& xml) : fragment(xml) {
    table = fragment.First();
    for (xmlNode* row = table->children; row; row = row->next)
      for (xmlNode* cell = row->children; cell; cell = cell->next)
        if (IsElement(cell, "w", "tc")) cells.push_back(cell);
  }
  WordFragment fragment;
  xmlNode* table;
  std::vector<xmlNode*> cells;
};

// In a TableFragment of this XML the cell in row r and column c, both from 0, has the index r *
// columns + c.
std::string Grid(int rows, int columns) {
  std::string xml = "<w:tbl>";
  for (int r = 0; r < rows; r++) {
    xml += "<w:tr>";
    for (int c = 0; c < columns; c++) xml += "<w:tc><w:p/></w:tc>";
    xml += "</w:tr>";
  }
  return xml + "</w:tbl>";
}

TEST(TableProperties, PositionFlagsOfCells) {
  TTable model;
  TableFragment three(Grid(3, 3));
  model.SetTable(three.table, nullptr);
  ASSERT_EQ(model.GetCount(), 3);
  // At numbers the rows from 1, while IndexOfCell counts cells from 0.
  EXPECT_EQ(model.At(1)->GetCellCount(), 3);
  // First row is 0x1, last row 0x2, first column 0x4 and last column 0x8; 0x10 and 0x20 alternate
  // by row band, 0x40 and 0x80 by column band; 0x100, 0x200, 0x400 and 0x800 are the top right,
  // top left, bottom right and bottom left corners. The first cell is thus 0x200 + 0x40 + 0x10 +
  // 0x4 + 0x1 = 0x255.
  EXPECT_EQ(model.CellPositionFlags(three.cells[0]), 0x255);
  EXPECT_EQ(model.CellPositionFlags(three.cells[2]), 0x159);
  EXPECT_EQ(model.CellPositionFlags(three.cells[4]), 0xA0);
  EXPECT_EQ(model.CellPositionFlags(three.cells[6]), 0x856);
  EXPECT_EQ(model.CellPositionFlags(three.cells[8]), 0x45A);

  TableFragment one(Grid(1, 1));
  model.SetTable(one.table, nullptr);
  EXPECT_EQ(model.CellPositionFlags(one.cells[0]), 0xF5F);
  EXPECT_EQ(model.CellPositionFlags(three.cells[0]), 0) << "a cell of another table";

  TableFragment five(Grid(5, 1));
  model.SetTable(five.table, nullptr);
  model.fRowBandSize = 2;
  std::vector<int32_t> bands;
  for (xmlNode* cell : five.cells) bands.push_back(model.CellPositionFlags(cell) & 0x30);
  // Counting rows from 1, row / 2 gives 0, 1, 1, 2, 2. An odd result goes with 0x10 and an even
  // one with 0x20, so at a size of 2 the first band has a single row.
  EXPECT_EQ(bands, (std::vector<int32_t>{0x20, 0x10, 0x10, 0x20, 0x20}));
  model.fColBandSize = 0;
  EXPECT_EQ(model.CellPositionFlags(five.cells[0]) & 0xC0, 0x40) << "a band size of 0 counts as 1";

  // The same table again keeps its rows and band sizes.
  TRow* first = model.At(1);
  model.SetTable(five.table, nullptr);
  // Compares pointers, because rows built anew would give the same counts and flags.
  EXPECT_EQ(model.At(1), first);
  EXPECT_EQ(model.fRowBandSize, 2);
}

// A row's cells have their index whatever the order they are asked for in:
// in turn, backwards, again, skipping some; a cell of another row has none.
TEST(TableProperties, CellsAskedForInAnyOrderHaveTheirIndex) {
  TableFragment grid(Grid(2, 5));
  // One row object answers all the orders, so whatever a lookup leaves behind in it is there for
  // the next one.
  TRow row(grid.table->children);
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 2, 0, 4, 1, 3}, {3, 4, 0, 1}, {1, 0, 3, 2}};
  for (const std::vector<int>& order : orders)
    for (int at : order) EXPECT_EQ(row.IndexOfCell(grid.cells[size_t(at)]), at);
  EXPECT_EQ(row.IndexOfCell(grid.cells[5]), -1) << "a cell of the next row";
  EXPECT_EQ(row.IndexOfCell(grid.cells[0]), 0);
  EXPECT_EQ(row.IndexOfCell(nullptr), -1);
}

// Rows and cells in content controls and custom XML, however deep, count as
// the table's rows and the row's cells; a nested table's are not the outer
// table's.
TEST(TableProperties, WrappedRowsAndCellsHaveTheirPositions) {
  TTable model;
  WordFragment fragment(
      "<w:tbl><w:tr><w:tc><w:p/></w:tc><w:sdt><w:sdtPr/><w:sdtContent><w:tc><w:p/></w:tc></w:sdtContent>"
      "</w:sdt></w:tr><w:sdt><w:sdtContent><w:customXml><w:tr><w:customXml><w:tc><w:p/>"
      "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/></w:tc></w:customXml><w:tc><w:p/></w:tc>"
      "<w:sdt><w:sdtPr><w:tc/></w:sdtPr></w:sdt></w:tr></w:customXml></w:sdtContent></w:sdt></w:tbl>");
  xmlNode* table = fragment.First();
  // Every w:tc in document order: the two of the first row, the wrapped
  // first cell of the second row, the nested table's, the second row's last,
  // the one in the properties.
  std::vector<xmlNode*> cells;
  // Goes down into everything, nested tables and w:sdtPr included, so that the list also holds two
  // cells that are not the table's own. The std::function is captured by reference so that the
  // lambda can call itself.
  std::function<void(xmlNode*)> collect = [&](xmlNode* node) {
    for (; node; node = node->next) {
      if (IsElement(node, "w", "tc")) cells.push_back(node);
      collect(node->children);
    }
  };
  collect(table->children);
  ASSERT_EQ(cells.size(), 6u);
  model.SetTable(table, nullptr);
  ASSERT_EQ(model.GetCount(), 2);
  EXPECT_EQ(model.At(1)->GetCellCount(), 2);
  EXPECT_EQ(model.At(2)->GetCellCount(), 2);
  EXPECT_EQ(model.At(2)->IndexOfCell(cells[4]), 1);
  // The zeros are the nested table's cell and the one in w:sdtPr, which have no position in this
  // table. The last cell of the second row is 0x400 + 0x80 + 0x20 + 0x8 + 0x2 = 0x4AA.
  const std::vector<int32_t> flags = {0x255, 0x199, 0x866, 0, 0x4AA, 0};
  for (size_t i = 0; i < cells.size(); i++) EXPECT_EQ(model.CellPositionFlags(cells[i]), flags[i]) << i;
}

}  // namespace
