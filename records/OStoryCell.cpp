// WriteCell and ReadCell, with the border and margin lists of tables and cells.
#include "records/OStoryCell.h"

#include "foundation/OFail.h"
#include "model/OParamBlock.h"
#include "records/OStoryRecordHelpers.h"

namespace {

// A cell's attributes: its attributes field, then the described fields that are
// attributes; its borders and margins are children.
using CellKey = RecordKey<Cell>;
// The field description calls one of two macros for each field. The child macro expands to
// nothing, so borders and margins drop out of this table and are left to the TCBORDERS and TCMAR
// elements.
#define QB_CELL_KEY(bit, name, member, kind) QB_RECORD_KEY(Cell, "XRow_", bit, name, kind),
#define QB_CELL_CHILD(bit, name, member, kind)
constexpr CellKey kAllCellKeys[] = {Key<&Cell::attributes>(kAlwaysKey, "XRow_attributes %d"),
                                    QB_CELL_FIELDS(QB_CELL_KEY, QB_CELL_CHILD)};
#undef QB_CELL_KEY
#undef QB_CELL_CHILD
constexpr auto kCellKeys = AttributeKeys<CountAttributeKeys(kAllCellKeys)>(kAllCellKeys);

// Borders is a TblBorders or a const one; so Margins below.
template <typename Borders, typename View>
void TransferBorders(View* view, Borders* b) {
  // Keys and pointers pair up by position, so a change to one list needs the same change at the
  // same place in the other. On a CStream the constness of Borders picks the direction: const
  // writes, writable reads.
  TransferFields(view, b,
                 "XTblBorders_left %B XTblBorders_right %B XTblBorders_top %B XTblBorders_bottom %B "
                 "XTblBorders_insideH %B XTblBorders_insideV %B",
                 {&b->left, &b->right, &b->top, &b->bottom, &b->insideH, &b->insideV});
}

template <typename Margins, typename View>
void TransferMargins(View* view, Margins* m) {
  TransferFields(view, m, "XTblMargins_left %W XTblMargins_right %W XTblMargins_top %W XTblMargins_bottom %W",
                 {&m->left, &m->right, &m->top, &m->bottom});
}

// The cell's element with its attributes and children, on either view.
template <typename View>
void WriteCellElement(View* parent, const char* name, const Cell* cell) {
  // The 1 appends a new element even if the name is already there. A second cell written under the
  // same name would stay hidden from ReadCell, which takes the first.
  View element(parent, name, 1);
  // Attributes go first because a text view must have them before its first child.
  for (const CellKey& key : kCellKeys) WriteKey(&element, kCellKeys, key, cell);
  {
    // The braces end this view before its sibling TCMAR is opened on the same element.
    View borders(&element, "TCBORDERS", 1);
    TransferBorders(&borders, &cell->tcBorders);
  }
  {
    View margins(&element, "TCMAR", 1);
    TransferMargins(&margins, &cell->tcMar);
  }
}

}  // namespace

void WriteBorders(CStream* view, const TblBorders* borders) { TransferBorders(view, borders); }
void WriteBorders(CTextView* view, const TblBorders* borders) { TransferBorders(view, borders); }
void WriteMargins(CTextView* view, const TblMargins* margins) { TransferMargins(view, margins); }
// Nothing is caught here: a CFail passes to the caller, unlike in the CStream overload, which
// turns it into a code.
void WriteCell(CTextView* parent, const char* name, const Cell* cell) {
  WriteCellElement(parent, name, cell);
}
void ReadBorders(CStream* view, TblBorders* borders) { TransferBorders(view, borders); }
void WriteMargins(CStream* view, const TblMargins* margins) { TransferMargins(view, margins); }
void ReadMargins(CStream* view, TblMargins* margins) { TransferMargins(view, margins); }

void AddBorderColors(const TblBorders* borders, ParamBlock* doc) {
  for (const Border* border : {&borders->top, &borders->left, &borders->bottom, &borders->right,
                               &borders->insideH, &borders->insideV}) {
    AddBorderColor(border, doc);
  }
}

int16_t AddCellColors(const Cell* cell, ParamBlock* doc) {
  try {
    // If the shading fails after this, the border colours already entered stay in the table.
    AddBorderColors(&cell->tcBorders, doc);
    AddShadingColors(&cell->shd, doc);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

int16_t WriteCell(CStream* parent, const char* name, const Cell* cell, ParamBlock* doc) {
  try {
    WriteCellElement(parent, name, cell);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  // Reached only after a complete write, so a cell that failed halfway enters no colours.
  return doc ? AddCellColors(cell, doc) : 0;
}

int16_t ReadCell(CStream* parent, const char* name, Cell* cell) {
  FoundChild element(parent, name);
  if (!element) return kNoMemory;
  try {
    // Outside ReadPart, so a failure here ends the read with its code, while one inside TCBORDERS
    // is swallowed and TCMAR is still read.
    ReadKeys(&element.view, cell, kCellKeys);
    ReadPart([&] {
      if (FoundChild borders(&element.view, "TCBORDERS"); borders)
        ReadBorders(&borders.view, &cell->tcBorders);
    });
    ReadPart([&] {
      if (FoundChild margins(&element.view, "TCMAR"); margins) ReadMargins(&margins.view, &cell->tcMar);
    });
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}
