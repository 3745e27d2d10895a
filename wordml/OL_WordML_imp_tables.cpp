// The table model of chunk assembly: the row definition of the row being
// read, built from the XML at the row's first item, with the list of the
// row's cells that tells where a cell and its row end; and the rows of the
// current table, which give each cell its position flags. Rows and cells in a
// content control (w:sdt) or custom XML (w:customXml) count as their table's
// and row's own; a table nested in a cell is part of that cell. A table that
// names no style of the sheet takes the default table style; a row whose grid
// cannot give its cell edges has them built from its cells' widths, and a
// table of a given width has its edges scaled to it.
#include "wordml/OL_WordML_imp_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "model/OTable.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_defaults.h"
#include "wordml/OL_WordML_imp_section_lookup.h"
#include "wordml/OL_WordML_imp_styles.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

constexpr Border kBorderNotGiven = {0, -1, kBlackColor, 0};
constexpr Shading kWhiteShading = {0, kWhiteColor, kWhiteColor};

void ResetCell(Cell* cell) {
  for (Border* border : {&cell->tcBorders.top, &cell->tcBorders.left, &cell->tcBorders.bottom,
                         &cell->tcBorders.right, &cell->tcBorders.insideH, &cell->tcBorders.insideV})
    *border = kBorderNotGiven;
  cell->shd = kWhiteShading;
}

// The record a table row begins with, made once: zeros (padding too), one
// band a row and a column, white shading, and borders not given on every cell.
const Rows* ClearedRecord() {
  static Rows cleared;
  static const bool made = [] {
    std::memset(static_cast<void*>(&cleared), 0, sizeof cleared);
    cleared.tblStyleRowBandSize = 1;
    cleared.tblStyleColBandSize = 1;
    cleared.shd = kWhiteShading;
    ResetCell(&cleared.defaultCell);
    for (Cell& cell : cleared.cells) ResetCell(&cell);
    return true;
  }();
  static_cast<void>(made);
  return &cleared;
}

// Hands each child of a table or row to visit, in order, those inside a
// content control or custom XML as if they stood in its place, until visit
// returns false; returns false when it stopped there.
template <typename Visit>
bool VisitOwnChildren(xmlNode* first, Visit& visit) {
  for (xmlNode* child = first; child; child = child->next) {
    if (IsElement(child, "w", "sdt")) {
      xmlNode* content = FindElement(child->children, "w", "sdtContent", 0);
      if (content && !VisitOwnChildren(content->children, visit)) return false;
    } else if (IsElement(child, "w", "customXml")) {
      if (!VisitOwnChildren(child->children, visit)) return false;
    } else if (!visit(child)) {
      return false;
    }
  }
  return true;
}

template <typename Visit>
void ForEachOwnChild(xmlNode* parent, Visit visit) {
  VisitOwnChildren(parent ? parent->children : nullptr, visit);
}

constexpr int16_t kTableStyleType = 4;

// Widths of table parts, in twips.
constexpr int64_t kWholeShare = 5000;     // a share of 100 %, in fiftieths of a percent
constexpr int64_t kNarrowestShare = 360;  // the least a cell without width gets of what is left
constexpr int64_t kLetterWidth = 12240;
constexpr int64_t kTextWidthDefault = kLetterWidth - 2 * kUnstatedSideMargin;  // Letter less the margins

// The width that a share of the table's width is taken of: the page less its
// side margins in the section that governs the table.
int64_t TextWidth(CWordMLImporter* importer, xmlNode* table) {
  xmlNode* holder = importer->FindSection(table);
  xmlNode* properties = FirstSectionProperties(holder, importer->fTree.fBody);
  if (!properties) return kTextWidthDefault;
  int64_t page = kLetterWidth, left = kUnstatedSideMargin, right = kUnstatedSideMargin;
  int16_t found = 0;
  if (xmlNode* size = FindElement(properties->children, "w", "pgSz", 0)) {
    const int32_t w = GetMeasureAttr(size, "w", &found, MeasureUnit::kTwips);
    if (found) page = w;
  }
  if (xmlNode* margins = FindElement(properties->children, "w", "pgMar", 0)) {
    const int32_t l = GetMeasureAttr(margins, "left", &found, MeasureUnit::kTwips);
    if (found) left = l;
    const int32_t r = GetMeasureAttr(margins, "right", &found, MeasureUnit::kTwips);
    if (found) right = r;
  }
  const int64_t text = page - left - right;
  return text > 0 ? text : kTextWidthDefault;
}

// A width in twips: as given, or a share of the whole; -1 when it gives none.
// Held far above what a 16-bit edge can reach, so that no sum of them overflows.
int64_t TwipsOf(const TableWidth& width, int64_t whole) {
  constexpr int64_t kWidest = int64_t(1) << 24;
  if (width.type == 3) return width.w > 0 ? std::min<int64_t>(width.w, kWidest) : -1;
  if (width.type == 2 && width.w > 0 && whole > 0)
    return std::min(std::min(whole, kWidest) * std::min<int64_t>(width.w, kWidest) / kWholeShare, kWidest);
  return -1;
}

// A count of grid columns, held to those a grid can have.
int32_t ColumnsOf(int32_t count) { return count < 0 ? 0 : count > kMaxGridColumns ? kMaxGridColumns : count; }

// A part of a row in grid columns: the columns skipped before the first cell,
// a cell, or those skipped after the last.
struct RowPart {
  int32_t span;
  int64_t width;  // twips; -1 while not known
};

// Cell edges where the grid cannot give them: when it has fewer columns than
// the row takes, or a column of no width in a table without a width, the
// row's edges are built from the widths of its cells (what is left of the
// table's width shared among those without one). When the table's width is
// given, the edges are scaled to it.
void CompleteGrid(Rows* r, int64_t text) {
  TblGrid& grid = r->tblGrid;
  const int64_t table = TwipsOf(r->tblW, text);
  int32_t columns = ColumnsOf(grid.numOfColumns);
  auto columnWidth = [&](int32_t j) -> int64_t {
    return j < columns ? int64_t(grid.columnRightPos[j]) - (j > 0 ? grid.columnRightPos[j - 1] : 0) : 0;
  };
  const int32_t cells = r->rows < 0 ? 0 : r->rows > kMaxCells ? kMaxCells : r->rows;
  RowPart parts[kMaxCells + 2];
  int32_t count = 0;
  const int64_t whole = table > 0 ? table : text;
  parts[count++] = {ColumnsOf(r->gridBefore), TwipsOf(r->wBefore, whole)};
  for (int32_t i = 0; i < cells; i++)
    parts[count++] = {std::max(ColumnsOf(r->cells[i].gridSpan), 1), TwipsOf(r->cells[i].tcW, whole)};
  parts[count++] = {ColumnsOf(r->gridAfter), TwipsOf(r->wAfter, whole)};

  int64_t needed = 0;
  bool everyWidth = true;   // every column of the row is in the grid, with a width
  bool everyColumn = true;  // every one is in the grid, none of a negative width
  int64_t gridSum = 0;
  int64_t fromGrid[kMaxCells + 2];
  bool each[kMaxCells + 2];
  for (int32_t p = 0; p < count; p++) {
    fromGrid[p] = 0;
    each[p] = true;
    for (int32_t k = 0; k < parts[p].span; k++, needed++) {
      const int64_t w = needed < columns ? columnWidth(int32_t(needed)) : 0;
      if (needed >= columns || w < 0) everyColumn = false;
      if (w <= 0) each[p] = false;
      fromGrid[p] += w;
    }
    everyWidth = everyWidth && each[p];
    gridSum += fromGrid[p];
  }
  // Under a table width the grid's columns are scaled to it, a column of
  // width 0 with them (it stays 0), when the grid has all of the row's.
  const bool gridGives = everyWidth || (table > 0 && everyColumn && gridSum > 0);
  for (int32_t p = 0; p < count; p++) {
    // A part whose width is not given takes that of its columns, when they have one each.
    if (parts[p].span == 0)
      parts[p].width = 0;
    else if (parts[p].width < 0 && each[p])
      parts[p].width = fromGrid[p];
  }
  if (!gridGives && cells > 0) {
    int64_t known = 0;
    int32_t unknown = 0;
    for (int32_t p = 0; p < count; p++) {
      const bool cell = p > 0 && p < count - 1;
      if (parts[p].width >= 0)
        known += parts[p].width;
      else if (cell)
        unknown++;
      else
        parts[p].width = 0;
    }
    if (unknown > 0) {
      const int64_t share = std::max((whole - known) / unknown, kNarrowestShare);
      for (int32_t p = 1; p < count - 1; p++)
        if (parts[p].width < 0) parts[p].width = share;
    }
    int64_t edge = 0;
    columns = 0;
    for (int32_t p = 0; p < count; p++)
      for (int32_t k = 0; k < parts[p].span && columns < kMaxGridColumns; k++) {
        edge += parts[p].width * (k + 1) / parts[p].span - parts[p].width * k / parts[p].span;
        grid.columnRightPos[columns++] = ClampTo<int16_t>(edge);
      }
    grid.numOfColumns = int16_t(columns);
  }
  if (table <= 0 || columns == 0) return;
  const int64_t sum = grid.columnRightPos[columns - 1];
  // Rounding of the grid's own widths is left alone.
  if (sum <= 0 || (sum - table <= columns && table - sum <= columns)) return;
  for (int32_t j = 0; j < columns; j++)
    grid.columnRightPos[j] = ClampTo<int16_t>(int64_t(grid.columnRightPos[j]) * table / sum);
}

// The default table style (not owned) of a table whose properties name no
// style of the sheet; null when they name one, or the sheet has no default.
const char* FallbackTableStyle(CWordMLImporter* importer, xmlNode* properties) {
  TStylesArray* styles = importer->fStyleSheet.fStyles;
  if (!styles) return nullptr;
  for (xmlNode* child = properties ? properties->children : nullptr; child; child = child->next) {
    if (!IsElement(child, "w", "tblStyle")) continue;
    const char* named = GetStringAttr(child, "val", nullptr);
    if (named && styles->FindById(named)) return nullptr;
  }
  return styles->DefaultStyleId(kTableStyleType);
}

}  // namespace

// --- TTableRowsArray.

TTableRowsArray::TTableRowsArray(CWordMLImporter* owner)
    : CArray(0, kPointerSize), fOwner(owner), fRecord(), fExceptions(0, kPointerSize), fDropped() {
  ResetTableRecord();
}

TTableRowsArray::~TTableRowsArray() = default;

xmlNode* TTableRowsArray::At(int32_t index) { return PointerAt<xmlNode>(this, index); }

void TTableRowsArray::AddCell(xmlNode* cell) { InsertAt(GetCount() + 1, &cell, 1); }

void TTableRowsArray::ResetTableRecord() {
  std::memcpy(static_cast<void*>(&fRecord), ClearedRecord(), sizeof fRecord);
  RemoveAll();
  fExceptions.RemoveAll();
  fReadRow = nullptr;
  fCleared = true;
}

void TTableRowsArray::ForgetNodes() {
  RemoveAll();
  fExceptions.RemoveAll();
  fReadRow = fGridTable = fGridFirst = fGrid = fProperties = nullptr;
}

void TTableRowsArray::BeginRow(Rule* rule, Form* form, xmlNode* row) {
  // Outside a table the record is cleared once for all the paragraphs that
  // follow: only a row changes it.
  if (!row && fCleared) return;
  // The other items of the row find its record and cells as its first item
  // left them: only what the table's style lays on an item is laid again.
  if (row && row == fReadRow) {
    LayTableStyle(rule, form);
    return;
  }
  ResetTableRecord();
  if (!row) return;
  fCleared = false;
  fReadRow = row;
  char* styleId = nullptr;
  try {
    xmlNode* table = FindAncestor(row, "w", "tbl", 0);
    xmlNode* first = table ? table->children : nullptr;
    if (table != fGridTable || first != fGridFirst) {
      fGridTable = table;
      fGridFirst = first;
      fGrid = FindElement(first, "w", "tblGrid", 0);
      fProperties = FindElement(first, "w", "tblPr", 0);
    }
    if (fGrid) fOwner->ReadTableGrid(fGrid, &fRecord);
    // A table that names no style of the sheet (or has no w:tblPr) takes the
    // default table style, under its own properties.
    const char* fallback = FallbackTableStyle(fOwner, fProperties);
    if (fallback) fOwner->ApplyTableStyle(fallback, rule, form, &fRecord);
    if (fProperties) styleId = fOwner->ReadTableProperties(fProperties, rule, form, &fRecord);
    if (fallback) {
      FreeAndNull(&styleId, __LINE__, kUnit);
      styleId = DuplicateString(fallback);
      ThrowIfNull(styleId, __LINE__, kUnit);
      fRecord.styleTag = fOwner->fStyleSheet.fStyles->IndexOfId(styleId);
    }
    TStyle* style = fOwner->FindStyle(styleId);
    fOwner->fTables.fTable->SetTable(table, style);

    int16_t rowFormats = 0;
    ForEachOwnChild(row, [&](xmlNode* child) {
      if (IsElement(child, "w", "tblPrEx")) {
        fExceptions.InsertAt(fExceptions.GetCount() + 1, &child, 1);
        char* ignored = fOwner->ReadTableProperties(child, rule, form, &fRecord);
        FreeAndNull(&ignored, __LINE__, kUnit);
      } else if (IsElement(child, "w", "trPr")) {
        fOwner->ReadRowProperties(child, &rowFormats, &fRecord);
      } else if (IsElement(child, "w", "tc")) {
        // Every cell is listed, so that the row ends at its last one; the
        // record has entries for the first kMaxCells.
        AddCell(child);
        if (fRecord.rows >= kMaxCells) return true;
        int16_t entry = fRecord.rows++;
        int16_t flags = int16_t(fOwner->fTables.fTable->CellPositionFlags(child));
        fRecord.cells[entry].attributes = flags;
        if (xmlNode* cellProperties = FindElement(child->children, "w", "tcPr", 0))
          fOwner->ReadCellProperties(styleId, rowFormats, flags, cellProperties, &fRecord, entry);
      }
      return true;
    });
    CompleteGrid(&fRecord, TextWidth(fOwner, table));
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  FreeAndNull(&styleId, __LINE__, kUnit);
}

void TTableRowsArray::LayTableStyle(Rule* rule, Form* form) {
  // The properties are read again into a record that is dropped, for what
  // their styles lay on the Rule and the Form.
  char* styleId = nullptr;
  try {
    if (const char* fallback = FallbackTableStyle(fOwner, fProperties))
      fOwner->ApplyTableStyle(fallback, rule, form, &fDropped);
    if (fProperties) styleId = fOwner->ReadTableProperties(fProperties, rule, form, &fDropped);
    for (int32_t i = 1; i <= fExceptions.GetCount(); i++) {
      char* ignored = fOwner->ReadTableProperties(PointerAt<xmlNode>(&fExceptions, i), rule, form, &fDropped);
      FreeAndNull(&ignored, __LINE__, kUnit);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  FreeAndNull(&styleId, __LINE__, kUnit);
}

// The record's cells past its count, laid ready for the next row, stay in
// it: a Rule's are zeros.
void TTableRowsArray::EndRow() { CopyRowsOver(&fOwner->paramBlock->rule.rows, &fRecord); }

void TTableRowsArray::IsCellEnd(xmlNode* cell, xmlNode* next, int16_t* cellEnds, int16_t* rowEnds) {
  *cellEnds = 0;
  *rowEnds = 0;
  if (!cell) return;
  // The cell goes on while the next paragraph lies inside it, also inside a
  // table nested in it (cells are looked for as the collection finds them).
  for (xmlNode* enclosing = FindAncestor(next, "w", "tc", 1, "v", "textbox"); enclosing;
       enclosing = FindAncestor(enclosing, "w", "tc", 1, "v", "textbox"))
    if (enclosing == cell) return;
  *cellEnds = 1;
  int32_t count = GetCount();
  *rowEnds = count > 0 && At(count) == cell ? 1 : 0;
}

// --- TRow.

TRow::TRow(xmlNode* row) : fRowNode(row), fCellCount(0) {
  ForEachOwnChild(row, [this](xmlNode* child) {
    if (IsElement(child, "w", "tc")) fCellCount++;
    return fCellCount < INT16_MAX;
  });
}

TRow::~TRow() = default;

int16_t TRow::GetCellCount() { return fCellCount; }

int16_t TRow::IndexOfCell(xmlNode* cell) {
  if (!fCellsListed) {
    fCellsListed = true;
    ForEachOwnChild(fRowNode, [&](xmlNode* child) {
      if (IsElement(child, "w", "tc")) fCells.push_back(child);
      return fCells.size() < size_t(INT16_MAX);
    });
  }
  if (!cell) return -1;
  for (size_t at : {fLastCell, fLastCell + 1})
    if (at < fCells.size() && fCells[at] == cell) {
      fLastCell = at;
      return int16_t(at);
    }
  for (size_t at = 0; at < fCells.size(); at++)
    if (fCells[at] == cell) {
      fLastCell = at;
      return int16_t(at);
    }
  return -1;
}

// --- TTable.

TTable::TTable()
    : CArray(0, kPointerSize), fTableNode(nullptr), fRowBandSize(1), fColBandSize(1), fLastRow(0) {}

TTable::~TTable() { TTable::RemoveAll(); }

TRow* TTable::At(int32_t index) { return PointerAt<TRow>(this, index); }

void TTable::RemoveAll() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    TRow* row = At(i);
    Dispose(&row);
  }
  CArray::RemoveAll();
}

void TTable::SetTable(xmlNode* table, TStyle* style) {
  if (table == fTableNode) return;
  fTableNode = table;
  fLastRow = 0;
  fRow = fCell = {};
  RemoveAll();
  ForEachOwnChild(table, [this](xmlNode* child) {
    if (IsElement(child, "w", "tr")) AppendOwned(this, new TRow(child));
    return true;
  });
  // A table without style keeps the band sizes of the one before it.
  if (!style) return;
  fRowBandSize = style->GetRule()->rows.tblStyleRowBandSize;
  fColBandSize = style->GetRule()->rows.tblStyleColBandSize;
}

xmlNode* TTable::PropertiesOf(Remembered* last, xmlNode* holder, const char* name) {
  if (!holder) return nullptr;
  if (holder != last->holder) *last = {holder, FindElement(holder->children, "w", name, 0)};
  return last->properties;
}

xmlNode* TTable::RowProperties(xmlNode* row) { return PropertiesOf(&fRow, row, "trPr"); }

xmlNode* TTable::CellProperties(xmlNode* cell) { return PropertiesOf(&fCell, cell, "tcPr"); }

int32_t TTable::CellPositionFlags(xmlNode* cell) {
  int32_t lastRow = GetCount() - 1;
  // A cell lies in one row at most, so the search may start anywhere; it
  // starts at the row found last, which keeps a table's cells from costing
  // the square of its rows.
  if (fLastRow > lastRow) fLastRow = 0;
  for (int32_t step = 0; step <= lastRow; step++) {
    int32_t r = (fLastRow + step) % (lastRow + 1);
    TRow* row = At(r + 1);
    int32_t c = row->IndexOfCell(cell);
    if (c < 0) continue;
    fLastRow = r;
    int32_t lastCell = row->GetCellCount() - 1;
    int32_t rowBand = fRowBandSize > 0 ? fRowBandSize : 1;
    int32_t colBand = fColBandSize > 0 ? fColBandSize : 1;
    int32_t flags = 0;
    if (r == 0) flags |= kFirstRowFlag;
    if (r == lastRow) flags |= kLastRowFlag;
    if (c == 0) flags |= kFirstCellFlag;
    if (c == lastCell) flags |= kLastCellFlag;
    flags |= ((r + 1) / rowBand) % 2 ? kOddRowBandFlag : kEvenRowBandFlag;
    flags |= ((c + 1) / colBand) % 2 ? kOddColumnBandFlag : kEvenColumnBandFlag;
    if (r == 0 && c == lastCell) flags |= kTopRightFlag;
    if (r == 0 && c == 0) flags |= kTopLeftFlag;
    if (r == lastRow && c == lastCell) flags |= kBottomRightFlag;
    if (r == lastRow && c == 0) flags |= kBottomLeftFlag;
    return flags;
  }
  return 0;
}
