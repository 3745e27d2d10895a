// The RTF target's tables: the row definition written once before each row's
// end ("\trowd", the row words, one cell definition per cell ending in
// "\cellx") and the row and default-cell words of a table style ("\tsrowd").
// Border lines and cell shading are the border writers'. A row that skips grid
// columns has its cells at their own columns and the skipped widths as the
// row's widths before and after. Not written: tblRtl, the table's shading,
// tblLook and divId.
#include <cstdint>

#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "model/OFieldDescriptions.h"
#include "translators/OL_RTF_exp.h"

static const char kUnit[] = "OL_RTF(exp)";

namespace {

struct ValueWord {
  int16_t value;
  const char* word;
};

constexpr ValueWord kVertAnchorWords[] = {{1, "\\tpvmrg"}, {2, "\\tpvpg"}, {3, "\\tpvpara"}};
constexpr ValueWord kHorzAnchorWords[] = {{1, "\\tphmrg"}, {2, "\\tphpg"}, {3, "\\tphcol"}};
constexpr ValueWord kVertSpecWords[] = {{1, "\\tposyil"}, {2, "\\tposyt"}, {3, "\\tposyin"},
                                        {4, "\\tposyb"},  {5, "\\tposyc"}, {6, "\\tposyout"}};
constexpr ValueWord kHorzSpecWords[] = {
    {1, "\\tposxc"}, {2, "\\tposxi"}, {3, "\\tposxo"}, {4, "\\tposxr"}, {5, "\\tposxl"}};
constexpr ValueWord kTextFlowWords[] = {
    {0, "\\cltxlrtb"}, {1, "\\cltxtbrl"}, {2, "\\cltxbtlr"}, {3, "\\cltxlrtbv"}, {4, "\\cltxtbrlv"}};
// 2 (both) has no word.
constexpr ValueWord kVertAlignWords[] = {{0, "\\clvertalt"}, {1, "\\clvertalc"}, {3, "\\clvertalb"}};

// The word of the value; nothing for a value the table lacks.
template <size_t N>
void WriteWordOf(CRTFFile* file, const ValueWord (&table)[N], int32_t value) {
  for (const ValueWord& row : table)
    if (row.value == value) {
      file->Write("%s", row.word);
      return;
    }
}

// The words of a floating table's position.
void WritePlacement(CRTFFile* file, const Rows* rows) {
  const TblPlacement& p = rows->tblpPr;
  WriteWordOf(file, kVertAnchorWords, p.vertAnchor);
  WriteWordOf(file, kHorzAnchorWords, p.horzAnchor);
  WriteWordOf(file, kVertSpecWords, p.tblpYSpec);
  if (p.tblpY > 0)
    file->Write("\\tposy%d", int(p.tblpY));
  else if (p.tblpY < 0)
    file->Write("\\tposnegy%lld", -static_cast<long long>(p.tblpY));
  WriteWordOf(file, kHorzSpecWords, p.tblpXSpec);
  if (p.tblpX > 0)
    file->Write("\\tposx%d", int(p.tblpX));
  else if (p.tblpX < 0)
    file->Write("\\tposnegx%lld", -static_cast<long long>(p.tblpX));
  if (p.leftFromText != 0) file->Write("\\tdfrmtxtLeft%d", int(p.leftFromText));
  if (p.rightFromText != 0) file->Write("\\tdfrmtxtRight%d", int(p.rightFromText));
  if (p.topFromText != 0) file->Write("\\tdfrmtxtTop%d", int(p.topFromText));
  if (p.bottomFromText != 0) file->Write("\\tdfrmtxtBottom%d", int(p.bottomFromText));
  if (rows->tblOverlap == 1) file->Write("\\tabsnoovrlp1");
}

void WriteRowHeight(CRTFFile* file, const Rows* rows) {
  const RowHeight& height = rows->trHeight;
  int64_t h = 0;
  if (height.rule == 1)
    h = -int64_t(height.value);
  else if (height.rule == 2)
    h = height.value;
  file->Write("\\trrh%d", int(ClampTo<int16_t>(h)));
}

// Half the gap between cells: the mean of the left and right default cell margins.
int16_t HalfGap(const Rows* rows) {
  return ClampTo<int16_t>((int64_t(rows->tblCellMar.left.w) + int64_t(rows->tblCellMar.right.w)) / 2);
}

void WriteTableLeft(CRTFFile* file, const Rows* rows, int16_t gap) {
  file->Write("\\trleft%lld", static_cast<long long>(int64_t(rows->tblInd.w) - gap));
}

// The word and the border when its type is not 0.
void WriteBorderWord(CRTFFile* file, const char* word, const Border* border) {
  if (border->borderType == 0) return;
  file->Write("%s", word);
  file->WriteBorder(border);
}

struct TableBorder {
  const char* word;
  Border TblBorders::*border;
};

constexpr TableBorder kTableBorders[] = {
    {"\\trbrdrt", &TblBorders::top},     {"\\trbrdrl", &TblBorders::left},
    {"\\trbrdrb", &TblBorders::bottom},  {"\\trbrdrr", &TblBorders::right},
    {"\\trbrdrh", &TblBorders::insideH}, {"\\trbrdrv", &TblBorders::insideV},
};

// Cell borders without substitution (a table style's default cell): top, left,
// bottom, right, then the two diagonals, stored under insideH and insideV.
constexpr TableBorder kCellBorders[] = {
    {"\\clbrdrt", &TblBorders::top},   {"\\clbrdrl", &TblBorders::left},   {"\\clbrdrb", &TblBorders::bottom},
    {"\\clbrdrr", &TblBorders::right}, {"\\cldglu", &TblBorders::insideH}, {"\\cldgll", &TblBorders::insideV},
};

void WriteWidth(CRTFFile* file, const char* format, const TableWidth& width) {
  file->Write(format, int(width.type), int(width.w));
}

// The cell's own border, or the table's when its own is unset (-1).
const Border* CellBorder(const Border* own, const Border* table) {
  return own->borderType == -1 ? table : own;
}

// The grid's columns, held to those the record holds.
int32_t GridColumns(const Rows* rows) {
  const int32_t columns = rows->tblGrid.numOfColumns;
  return columns < 0 ? 0 : columns > kMaxGridColumns ? kMaxGridColumns : columns;
}

// The right edge of the cell whose grid index is given: held to the grid's
// last edge, 0 for a grid of no columns; measured from the row's left edge
// (\trleft, the table's indent less the half gap), so that every cell is as
// wide as its grid columns. The sum is held to the 16 bits of a grid position.
int16_t CellEdge(const Rows* rows, int32_t gridIndex, int16_t gap) {
  const int32_t columns = GridColumns(rows);
  int64_t edge = 0;
  if (columns > 0) edge = rows->tblGrid.columnRightPos[gridIndex < columns ? gridIndex : columns - 1];
  edge += int64_t(rows->tblInd.w) - gap;
  return ClampTo<int16_t>(edge);
}

// The grid columns a row skips, held to the grid.
int32_t SkippedColumns(const Rows* rows, int16_t skipped) {
  const int32_t columns = GridColumns(rows);
  return skipped <= 0 ? 0 : skipped < columns ? skipped : columns;
}

// The width in twips of the grid columns a row skips before its first cell
// and after its last; nothing for none.
void WriteSkippedWidths(CRTFFile* file, const Rows* rows) {
  const int16_t* edges = rows->tblGrid.columnRightPos;
  const int32_t before = SkippedColumns(rows, rows->gridBefore);
  if (before > 0 && edges[before - 1] > 0) file->Write("\\trftsWidthB3\\trwWidthB%d", int(edges[before - 1]));
  const int32_t after = SkippedColumns(rows, rows->gridAfter);
  if (after > 0) {
    const int32_t last = GridColumns(rows) - 1;
    const int32_t width = int32_t(edges[last]) - (last - after >= 0 ? edges[last - after] : 0);
    if (width > 0) file->Write("\\trftsWidthA3\\trwWidthA%d", int(width));
  }
}

// A cell margin in twips under its words, when it is not 0.
void WriteCellMargin(CRTFFile* file, const char* format, const TableWidth& margin) {
  if (margin.w != 0 && margin.type == 3) file->Write(format, int(margin.w), int(margin.type));
}

}  // namespace

void CRTFFile::WriteTableRow(const Rows* r, int16_t last) {
  Write("\\trowd");
  if (IsLastRow(r, rowCounter)) Write("\\lastrow");
  if (r->tblpPr.floatingTable == 1) WritePlacement(this, r);
  if (r->tblHeader == 1) Write("\\trhdr");
  // A position below 1 names no style (a reset row definition holds 0).
  if (r->styleTag > 0) Write("\\ts%d", int(r->styleTag - 1));
  Write("\\trautofit1");
  if (r->cantSplit == 1) Write("\\trkeep");
  WriteWidth(this, "\\trftsWidth%d\\trwWidth%d", r->tblW);
  WriteSkippedWidths(this, r);
  Write("%s", r->bidiVisual == 1 ? "\\rtlrow" : "\\ltrrow");
  Write("%s", r->jc == 1 ? "\\trqc" : r->jc == 2 ? "\\trqr" : "\\trql");
  WriteWidth(this, "\\tblindtype%d\\tblind%d", r->tblInd);
  WriteRowHeight(this, r);
  const TableWidth& spacing = r->tblCellSpacing;
  if (spacing.w != 0 && spacing.type == 3) {
    const int w = int(spacing.w);
    Write("\\trspdl%d\\trspdt%d\\trspdb%d\\trspdr%d", w, w, w, w);
    Write("\\trspdfl3\\trspdft3\\trspdfb3\\trspdfr3");
  }
  const int16_t gap = HalfGap(r);
  if (gap != 0) Write("\\trgaph%d", int(gap));
  WriteTableLeft(this, r, gap);
  for (const TableBorder& side : kTableBorders)
    WriteBorderWord(this, side.word, &(r->tblBorders.*side.border));

  struct DefaultMargin {
    const char* format;
    TableWidth TblMargins::*margin;
  };
  static constexpr DefaultMargin kDefaultMargins[] = {
      {"\\trpaddl%d\\trpaddfl%d", &TblMargins::left},
      {"\\trpaddr%d\\trpaddfr%d", &TblMargins::right},
      {"\\trpaddt%d\\trpaddft%d", &TblMargins::top},
      {"\\trpaddb%d\\trpaddfb%d", &TblMargins::bottom},
  };
  for (const DefaultMargin& m : kDefaultMargins) {
    const TableWidth& margin = r->tblCellMar.*m.margin;
    if (margin.w > 0 && margin.type == 3) Write(m.format, int(margin.w), int(margin.type));
  }

  const TblBorders& table = r->tblBorders;
  // Cells stand at their grid columns, after those the row skips.
  int32_t extra = SkippedColumns(r, r->gridBefore);
  for (int32_t i = 0; i < r->rows && i < kMaxCells; i++) {
    const Cell& c = r->cells[i];
    const TblBorders& own = c.tcBorders;
    if (c.hmerge == 2) Write("\\clmgf");
    if (c.hmerge == 1) Write("\\clmrg");
    if (c.vmerge == 2) Write("\\clvmgf");
    if (c.vmerge == 1) Write("\\clvmrg");
    WriteBorderWord(this, "\\clbrdrt",
                    CellBorder(&own.top, IsFirstIndex(r, rowCounter) ? &table.top : &table.insideH));
    WriteBorderWord(this, "\\clbrdrl",
                    CellBorder(&own.left, IsFirstIndexB(r, i) ? &table.left : &table.insideV));
    WriteBorderWord(this, "\\clbrdrb",
                    CellBorder(&own.bottom, IsLastRow(r, rowCounter) ? &table.bottom : &table.insideH));
    WriteBorderWord(this, "\\clbrdrr",
                    CellBorder(&own.right, IsLastCell(r, i) ? &table.right : &table.insideV));
    WriteBorderWord(this, "\\cldglu", &own.insideH);
    WriteBorderWord(this, "\\cldgll", &own.insideV);
    WriteCellShading(&c.shd);
    WriteWordOf(this, kTextFlowWords, c.textFlow);
    WriteWordOf(this, kVertAlignWords, c.vAlign);
    if (c.noWrap == 1) Write("\\clNoWrap");
    if (c.tcFitText == 1) Write("\\clFitText");
    // The top and left margins go out under each other's words, deliberately.
    WriteCellMargin(this, "\\clpadl%d\\clpadfl%d", c.tcMar.top);
    WriteCellMargin(this, "\\clpadb%d\\clpadfb%d", c.tcMar.bottom);
    WriteCellMargin(this, "\\clpadt%d\\clpadft%d", c.tcMar.left);
    WriteCellMargin(this, "\\clpadr%d\\clpadfr%d", c.tcMar.right);
    if (c.gridSpan > 1) extra += c.gridSpan - 1;
    Write("\\clftsWidth%d\\clwWidth%d\\cellx%d", int(c.tcW.type), int(c.tcW.w),
          int(CellEdge(r, i + extra, gap)));
  }
  Write(" ");
  if (last == 1) rowCounter++;
}

void WriteParagraphPropertiesByMask::WriteTableStyleRow() {
  const Rows* r = &rule->rows;
  auto has = [r](int32_t bit) { return HasParam(r, bit) != 0; };
  file->Write("\\tsrowd");
  if (has(RowsBit::tblpPr) && r->tblpPr.floatingTable == 1) WritePlacement(file, r);
  if (has(RowsBit::bidiVisual)) file->Write("%s", r->bidiVisual == 1 ? "\\rtlrow" : "\\ltrrow");
  if (has(RowsBit::tblStyleRowBandSize)) file->Write("\\tscbandsh%d", int(r->tblStyleRowBandSize));
  if (has(RowsBit::tblStyleColBandSize)) file->Write("\\tscbandsv%d", int(r->tblStyleColBandSize));
  if (has(RowsBit::tblW)) WriteWidth(file, "\\trftsWidth%d\\trwWidth%d", r->tblW);
  if (has(RowsBit::jc)) file->Write("%s", r->jc == 1 ? "\\trqc" : r->jc == 2 ? "\\trqr" : "\\trql");
  if (has(RowsBit::tblInd)) WriteWidth(file, "\\tblindtype%d\\tblind%d", r->tblInd);
  for (int32_t side = 0; side < 6; side++)
    if (has(RowsBit::tblBordersTop + side))
      WriteBorderWord(file, kTableBorders[side].word, &(r->tblBorders.*kTableBorders[side].border));
  if (has(RowsBit::tblLayout)) file->Write("\\trautofit1");
  if (has(RowsBit::tblCellMarTop) || has(RowsBit::tblCellMarLeft) || has(RowsBit::tblCellMarBottom) ||
      has(RowsBit::tblCellMarRight)) {
    const int16_t gap = HalfGap(r);
    file->Write("\\trgaph%d", int(gap));
    WriteTableLeft(file, r, gap);
  }
  if (has(RowsBit::cantSplit) && r->cantSplit == 1) file->Write("\\trkeep");
  if (has(RowsBit::trHeight)) WriteRowHeight(file, r);
  if (has(RowsBit::tblHeader) && r->tblHeader == 1) file->Write("\\trhdr");
  const Cell& c = r->defaultCell;
  if (has(CellBit::tcW)) WriteWidth(file, "\\clftsWidth%d\\clwWidth%d", c.tcW);
  if (has(CellBit::hmerge) && (c.hmerge == 1 || c.hmerge == 2))
    file->Write("%s", c.hmerge == 2 ? "\\clmgf" : "\\clmrg");
  if (has(CellBit::vmerge) && (c.vmerge == 1 || c.vmerge == 2))
    file->Write("%s", c.vmerge == 2 ? "\\clvmgf" : "\\clvmrg");
  for (int32_t side = 0; side < 6; side++)
    if (has(CellBit::tcBordersTop + side))
      WriteBorderWord(file, kCellBorders[side].word, &(c.tcBorders.*kCellBorders[side].border));
  if (has(CellBit::shd)) file->WriteCellShading(&c.shd);
  if (has(CellBit::noWrap) && c.noWrap == 1) file->Write("\\clNoWrap");
  if (has(CellBit::textFlow)) WriteWordOf(file, kTextFlowWords, c.textFlow);
  if (has(CellBit::tcFitText) && c.tcFitText == 1) file->Write("\\clFitText");
  if (has(CellBit::vAlign)) WriteWordOf(file, kVertAlignWords, c.vAlign);
}
