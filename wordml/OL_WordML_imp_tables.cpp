// The table model of chunk assembly: the row definition of the row being
// read, built from the XML at the row's first item, with the list of the
// row's cells that tells where a cell and its row end; and the rows of the
// current table, which give each cell its position flags. Rows and cells in a
// content control (w:sdt) or custom XML (w:customXml) count as their table's
// and row's own; a table nested in a cell is part of that cell.
#include "wordml/OL_WordML_imp_tables.h"

#include <cstdint>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "model/OTable.h"
#include "wordml/OL_WordML_imp.h"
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
  std::memset(&fRecord, 0, sizeof fRecord);
  fRecord.tblStyleRowBandSize = 1;
  fRecord.tblStyleColBandSize = 1;
  fRecord.shd = kWhiteShading;
  ResetCell(&fRecord.defaultCell);
  for (Cell& cell : fRecord.cells) ResetCell(&cell);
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
    // A table without w:tblPr still has its rows and cells read, with no style.
    if (fProperties) styleId = fOwner->ReadTableProperties(fProperties, rule, form, &fRecord);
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
