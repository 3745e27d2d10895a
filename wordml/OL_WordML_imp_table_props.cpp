// Table format: the readers of w:tblGrid, w:tblPr (and w:tblPrEx), w:trPr
// and w:tcPr into a row definition, the table style's id, and the merges of
// one row definition or cell entry into another. Children that the record
// has no field for (w:tblCaption, w:hideMark, w:cellIns ...) are passed over.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_element_rows.h"
#include "wordml/OL_WordML_imp_records.h"
#include "wordml/OL_WordML_imp_styles.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

// Turns the XML of a table's grid, table, row and cell properties into the fields of one Rows
// record and marks what was read in that record's changeBits. Children are mostly matched against
// constant tables that pair an element name with a member, a bit and sometimes a converter;
// elements with several parts have readers of their own. Table properties come first, since they
// clear the bits; row properties then add to the same record. A cell gets its style and
// conditional formats first and its own elements on top. The two merges at the end rely on the
// bits to tell named fields from those merely holding a value.
static const char kUnit[] = "OL_WordML(imp)";

namespace {

using namespace wordml_rows;

// A child list of borders or widths: element name, the later name of the
// same side ("start" for "left", "end" for "right", or null), and the
// record's member.
struct BorderSide {
  const char* name;
  const char* laterName;
  Border TblBorders::*border;
};
// The order is fixed: ReadBorderList adds the index to the first bit, so "right", at index 3,
// marks RowsBit::tblBordersTop + 3. Moving a row here without moving the bits would mark the wrong
// side.
constexpr BorderSide kTableBorderSides[] = {
    {"top", nullptr, &TblBorders::top},         {"left", "start", &TblBorders::left},
    {"bottom", nullptr, &TblBorders::bottom},   {"right", "end", &TblBorders::right},
    {"insideH", nullptr, &TblBorders::insideH}, {"insideV", nullptr, &TblBorders::insideV},
};
// The diagonals of a cell take the places of the inside borders.
constexpr BorderSide kCellBorderSides[] = {
    {"top", nullptr, &TblBorders::top},       {"left", "start", &TblBorders::left},
    {"bottom", nullptr, &TblBorders::bottom}, {"right", "end", &TblBorders::right},
    {"tl2br", nullptr, &TblBorders::insideH}, {"tr2bl", nullptr, &TblBorders::insideV},
};
struct MarginSide {
  const char* name;
  const char* laterName;
  TableWidth TblMargins::*margin;
};
// In the order of the four margin bits, since ReadMarginList marks firstBit plus the index;
// "bottom" is firstBit + 2.
constexpr MarginSide kMarginSides[] = {{"top", nullptr, &TblMargins::top},
                                       {"left", "start", &TblMargins::left},
                                       {"bottom", nullptr, &TblMargins::bottom},
                                       {"right", "end", &TblMargins::right}};

// Which side of the list the child names: by its later name in the first
// pass, by its first name in the second, so that where a list gives both
// names of a side, the first name wins; -1 for none.
template <typename Side, size_t N>
int32_t SideOf(const xmlNode* child, const Side (&sides)[N], int32_t pass) {
  for (size_t i = 0; i < N; i++) {
    // A side without a later name is null in pass 0 and so is matched in pass 1 alone; the null
    // test keeps it away from IsElement.
    const char* name = pass == 0 ? sides[i].laterName : sides[i].name;
    if (name && IsElement(child, "w", name)) return int32_t(i);
  }
  return -1;
}

// Reads the listed children; with a record, each side read sets its bit, from firstBit on.
void ReadBorderList(xmlNode* element, const BorderSide (&sides)[6], TblBorders* borders, Rows* record,
                    int32_t firstBit) {
  // The whole list is walked twice, so document order does not decide between two names of a side:
  // with "left" followed by "start", "start" is read in pass 0 and "left" after it, into the same
  // member.
  for (int32_t pass = 0; pass < 2; pass++) {
    for (xmlNode* child = element->children; child; child = child->next) {
      const int32_t i = SideOf(child, sides, pass);
      if (i < 0) continue;
      ReadBorder(child, &(borders->*sides[i].border));
      if (record) SetParam(record, firstBit + i);
    }
  }
}

// Works as ReadBorderList does, with the four margin sides; a null record means the margins are
// stored but no bit is set, as for an ordinary cell.
void ReadMarginList(xmlNode* element, TblMargins* margins, Rows* record, int32_t firstBit) {
  for (int32_t pass = 0; pass < 2; pass++) {
    for (xmlNode* child = element->children; child; child = child->next) {
      const int32_t i = SideOf(child, kMarginSides, pass);
      if (i < 0) continue;
      ReadTableWidth(child, &(margins->*kMarginSides[i].margin));
      if (record) SetParam(record, firstBit + i);
    }
  }
}

// The "val" as a 16-bit number into the field; false when absent.
bool ReadValue(const xmlNode* element, int16_t* field) {
  int16_t found = 0;
  int32_t value = GetIntAttr(element, "val", &found);
  if (found) *field = ClampTo<int16_t>(value);
  return found != 0;
}

// The merge kind of w:hMerge and w:vMerge: no "val" continues.
void ReadMerge(const xmlNode* element, int16_t* field) {
  // The stored kinds are 1 for continue and 2 for restart; a "val" that is neither leaves the
  // field as it was.
  int16_t found = 0;
  char* value = GetStringAttr(element, "val", &found);
  if (!found || (value && CompareNames(value, "continue") == 0))
    *field = 1;
  else if (value && CompareNames(value, "restart") == 0)
    *field = 2;
}

void ReadPlacement(const xmlNode* element, TblPlacement* placement) {
  // Set before any attribute is looked at, so an element with no attributes still makes the table
  // floating. Each attribute that is absent leaves its field with the value already in the record.
  placement->floatingTable = 1;
  int16_t found = 0;
  const struct {
    const char* name;
    int32_t TblPlacement::*field;
  } numbers[] = {{"leftFromText", &TblPlacement::leftFromText},
                 {"rightFromText", &TblPlacement::rightFromText},
                 {"topFromText", &TblPlacement::topFromText},
                 {"bottomFromText", &TblPlacement::bottomFromText},
                 {"tblpX", &TblPlacement::tblpX},
                 {"tblpY", &TblPlacement::tblpY}};
  for (const auto& number : numbers) {
    int32_t value = GetMeasureAttr(element, number.name, &found, MeasureUnit::kTwips);
    if (found) placement->*number.field = value;
  }
  if (char* value = GetStringAttr(element, "vertAnchor", &found))
    placement->vertAnchor = int16_t(VerticalAnchorKeywords(value));
  // The attribute is accepted under two spellings; the 2 is the count of names that follow and
  // must change with them.
  if (char* value = GetStringAttrAny(element, &found, 2, "horzAnchor", "horizAnchor"))
    placement->horzAnchor = int16_t(HorizontalAnchorKeywords(value));
  if (char* value = GetStringAttr(element, "tblpXSpec", &found))
    placement->tblpXSpec = int16_t(FrameXAlignKeywords(value));
  if (char* value = GetStringAttr(element, "tblpYSpec", &found))
    placement->tblpYSpec = int16_t(FrameYAlignKeywords(value));
}

// The attributes that set or clear one switch of a table look each.
struct LookSwitch {
  const char* name;
  int16_t bit;
};
// The two band switches are negative: noHBand="1" sets 0x0200, which turns row bands off, while
// "0" clears the bit.
constexpr LookSwitch kLookSwitches[] = {
    {"firstRow", kLookFirstRow},     {"lastRow", kLookLastRow},    {"firstColumn", kLookFirstColumn},
    {"lastColumn", kLookLastColumn}, {"noHBand", kLookNoRowBands}, {"noVBand", kLookNoColumnBands},
};

// A w:tblLook: its "val", a hexadecimal word (more than 16 bits hold at
// FFFF), then each switch its attributes give; false when it has neither.
bool ReadTableLook(const xmlNode* element, int16_t* look) {
  // The attributes are applied after "val" and so win over it: "04A0" gives 0x0400, 0x0080 and
  // 0x0020, and firstRow="0" then leaves 0x0480. With no "val", the attributes change the look
  // already in the field, bit by bit.
  int16_t found = 0;
  bool read = false;
  if (char* value = GetStringAttr(element, "val", &found)) {
    size_t length = std::strlen(value);
    // The length is passed as a 16-bit number, so it is capped at 0x7FFF first; a longer string
    // would otherwise turn into a wrong or negative length.
    uint32_t bits = uint32_t(ParseInt(value, int16_t(length > 0x7FFF ? 0x7FFF : length), 1));
    *look = int16_t(ClampTo<uint16_t>(bits));
    read = true;
  }
  for (const LookSwitch& row : kLookSwitches) {
    int16_t on = GetBoolAttr(element, row.name, &found);
    // An absent switch must not be taken for "off": skipping it keeps the bit that "val" or an
    // earlier layer gave.
    if (!found) continue;
    *look = int16_t(on ? *look | row.bit : *look & ~row.bit);
    read = true;
  }
  return read;
}

// Converters that set their field whatever the element holds.
bool WholeNumberValue(const xmlNode* element, int16_t* value) {
  // Differs from ReadValue in that an absent "val" also overwrites the field, with whatever
  // GetIntAttr returns then, and the result is still true.
  int16_t found = 0;
  *value = ClampTo<int16_t>(GetIntAttr(element, "val", &found));
  return true;
}

// The keyword function is a template argument, so each use becomes a plain converter that fits a
// SimpleRow. It is called even when there is no "val".
template <int32_t (*kKeywords)(const char*)>
bool AnyKeywordValue(const xmlNode* element, int16_t* value) {
  int16_t found = 0;
  *value = int16_t(kKeywords(GetStringAttr(element, "val", &found)));
  return true;
}

bool MergeValue(const xmlNode* element, int16_t* value) {
  ReadMerge(element, value);
  return true;
}

// A table width element: w:NAME into field, then its bit.
template <typename Record>
struct WidthRow {
  const char* name;
  TableWidth Record::*field;
  int32_t bit;
};

// The element read through its width row, when it has one: false when it has none.
template <typename Record, size_t N>
bool ReadWidthElement(const xmlNode* element, Record* record, const WidthRow<Record> (&rows)[N], void* mask) {
  // The mask is apart from the record because the two can differ: a default cell's width is
  // written into the Cell, while its bit goes into the Rows that holds it. A null mask stores the
  // width without marking it.
  const WidthRow<Record>* row = FindRow(element, rows);
  if (!row) return false;
  ReadTableWidth(element, &(record->*row->field));
  if (mask) SetParam(mask, row->bit);
  return true;
}

// "jc" and "tblCellSpacing" also stand in the row tables below and write the same members, so a
// row's own value replaces the table's in a shared record.
constexpr SimpleRow<Rows> kTableRows[] = {
    {"tblRtl", &Rows::tblRtl, RowsBit::tblRtl, OnOffValue},
    {"bidiVisual", &Rows::bidiVisual, RowsBit::bidiVisual, OnOffValue},
    {"tblStyleRowBandSize", &Rows::tblStyleRowBandSize, RowsBit::tblStyleRowBandSize, ReadValue},
    {"tblStyleColBandSize", &Rows::tblStyleColBandSize, RowsBit::tblStyleColBandSize, ReadValue},
    {"jc", &Rows::jc, RowsBit::jc, AnyKeywordValue<JustificationKeywords>},
    {"tblLook", &Rows::tblLook, RowsBit::tblLook, ReadTableLook},
};
constexpr WidthRow<Rows> kTableWidthRows[] = {
    {"tblW", &Rows::tblW, RowsBit::tblW},
    {"tblCellSpacing", &Rows::tblCellSpacing, RowsBit::tblCellSpacing},
    {"tblInd", &Rows::tblInd, RowsBit::tblInd},
};

using TableReader = void (*)(xmlNode* element, Rows* record);

// One bit stands for the whole placement, however few of its attributes were given.
void ReadPlacementElement(xmlNode* element, Rows* record) {
  ReadPlacement(element, &record->tblpPr);
  SetParam(record, RowsBit::tblpPr);
}

void ReadOverlap(xmlNode* element, Rows* record) {
  int16_t found = 0;
  char* value = GetStringAttr(element, "val", &found);
  if (value && CompareNames(value, "never") == 0) record->tblOverlap = 1;
  SetParam(record, RowsBit::tblOverlap);
}

void ReadTableBorders(xmlNode* element, Rows* record) {
  ReadBorderList(element, kTableBorderSides, &record->tblBorders, record, RowsBit::tblBordersTop);
}

void ReadTableShading(xmlNode* element, Rows* record) {
  ReadShading(element, &record->shd);
  SetParam(record, RowsBit::shd);
}

// Fixed is stored as 0 and autofit as 1. Any other type leaves the field alone, yet the bit is
// set, so the layout counts as named with the value it had.
void ReadLayout(xmlNode* element, Rows* record) {
  int16_t found = 0;
  char* type = GetStringAttr(element, "type", &found);
  if (type && CompareNames(type, "fixed") == 0)
    record->tblLayout = 0;
  else if (type && CompareNames(type, "autofit") == 0)
    record->tblLayout = 1;
  SetParam(record, RowsBit::tblLayout);
}

void ReadTableMargins(xmlNode* element, Rows* record) {
  ReadMarginList(element, &record->tblCellMar, record, RowsBit::tblCellMarTop);
}

// For table elements that one converter and one field cannot describe; each reader here sets its
// own bits.
struct TableRow {
  const char* name;
  TableReader read;
};
constexpr TableRow kTableElementRows[] = {
    {"tblpPr", ReadPlacementElement}, {"tblOverlap", ReadOverlap}, {"tblBorders", ReadTableBorders},
    {"shd", ReadTableShading},        {"tblLayout", ReadLayout},   {"tblCellMar", ReadTableMargins},
};

constexpr SimpleRow<Rows> kRowRows[] = {
    {"divId", &Rows::divId, RowsBit::divId, ReadValue},
    {"gridBefore", &Rows::gridBefore, RowsBit::gridBefore, ReadValue},
    {"gridAfter", &Rows::gridAfter, RowsBit::gridAfter, ReadValue},
    {"cantSplit", &Rows::cantSplit, RowsBit::cantSplit, OnOffValue},
    {"tblHeader", &Rows::tblHeader, RowsBit::tblHeader, OnOffValue},
    {"jc", &Rows::jc, RowsBit::jc, KeywordsValue<JustificationKeywords>},
};
constexpr WidthRow<Rows> kRowWidthRows[] = {
    {"wBefore", &Rows::wBefore, RowsBit::wBefore},
    {"wAfter", &Rows::wAfter, RowsBit::wAfter},
    {"tblCellSpacing", &Rows::tblCellSpacing, RowsBit::tblCellSpacing},
};

constexpr SimpleRow<Cell> kCellRows[] = {
    {"gridSpan", &Cell::gridSpan, CellBit::gridSpan, WholeNumberValue},
    {"hmerge", &Cell::hmerge, CellBit::hmerge, MergeValue},
    {"vmerge", &Cell::vmerge, CellBit::vmerge, MergeValue},
    {"noWrap", &Cell::noWrap, CellBit::noWrap, OnOffValue},
    {"textDirection", &Cell::textFlow, CellBit::textFlow, AnyKeywordValue<CellTextFlowKeywords>},
    {"tcFitText", &Cell::tcFitText, CellBit::tcFitText, OnOffValue},
    {"vAlign", &Cell::vAlign, CellBit::vAlign, AnyKeywordValue<CellVerticalAlignKeywords>},
};
constexpr WidthRow<Cell> kCellWidthRows[] = {{"tcW", &Cell::tcW, CellBit::tcW}};

}  // namespace

// Stores running right edges, not widths: columns of 2000, 3000 and no width give 2000, 5000,
// 5000. Columns past kMaxGridColumns are dropped, and a null element gives a grid of 0 columns
// that is still marked as read.
void CWordMLImporter::ReadTableGrid(xmlNode* element, Rows* record) {
  TblGrid* grid = &record->tblGrid;
  int16_t taken = 0;
  int16_t right = 0;
  for (xmlNode* child = element ? element->children : nullptr; child && taken < kMaxGridColumns;
       child = child->next) {
    if (!IsElement(child, "w", "gridCol")) continue;
    // A column without a width takes its place with none: its edge is that of
    // the column before it.
    int32_t width = GetMeasureAttr(child, "w", nullptr, MeasureUnit::kTwips);
    // The sum is made in 64 bits so that it cannot overflow before the clamp. Once the edge
    // reaches 32767 it stays there: 30000 plus 5000 gives 32767.
    right = ClampTo<int16_t>(int64_t(right) + width);
    grid->columnRightPos[taken++] = right;
  }
  grid->numOfColumns = taken;
  SetParam(record, RowsBit::tblGrid);
}

// Returns the id of the last w:tblStyle that has a value, as a heap copy the caller must free, or
// null when there is none. The style is applied at the point where its element is met, so the
// siblings read after it are laid over it.
char* CWordMLImporter::ReadTableProperties(xmlNode* element, Rule* rule, Form* form, Rows* record) {
  // Only the bits are cleared; the field values stay as the caller set them up. Anything marked in
  // the record before this call is therefore forgotten.
  std::memset(record->changeBits, 0, sizeof record->changeBits);
  char* styleId = nullptr;
  try {
    for (xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
      if (IsElement(child, "w", "tblStyle")) {
        int16_t found = 0;
        char* value = GetStringAttr(child, "val", &found);
        if (!value) continue;
        // Releases the id of an earlier w:tblStyle, and leaves the pointer null so that the
        // handler below has nothing stale to free if the copy fails.
        FreeAndNull(&styleId, __LINE__, kUnit);
        styleId = DuplicateString(value);
        ThrowIfNull(styleId, __LINE__, kUnit);
        ApplyTableStyle(styleId, rule, form, record);
        continue;
      }
      if (ReadSimpleElement(child, record, kTableRows)) continue;
      if (ReadWidthElement(child, record, kTableWidthRows, record)) continue;
      if (const TableRow* row = FindRow(child, kTableElementRows)) row->read(child, record);
    }
  } catch (...) {
    // The id is not yet the caller's when a reader or the style throws, so it is freed here before
    // the exception goes on.
    FreeAndNull(&styleId, __LINE__, kUnit);
    throw;
  }
  return styleId;
}

// Does not clear changeBits, so its bits join those already in the record. The conditional formats
// are always written, 0 without a w:cnfStyle value, in the form ReadCellProperties takes as
// rowConditionalFormats.
void CWordMLImporter::ReadRowProperties(xmlNode* element, int16_t* conditionalFormats, Rows* record) {
  *conditionalFormats = 0;
  int16_t found = 0;
  for (xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
    if (IsElement(child, "w", "cnfStyle")) {
      char* value = GetStringAttr(child, "val", &found);
      if (value) *conditionalFormats = Low16Bits(CnfStyleBits(value));
      continue;
    }
    if (ReadSimpleElement(child, record, kRowRows)) continue;
    if (ReadWidthElement(child, record, kRowWidthRows, record)) continue;
    if (IsElement(child, "w", "trHeight")) {
      ReadRowHeight(child, &record->trHeight);
      SetParam(record, RowsBit::trHeight);
    }
  }
}

// An entry of -1 means the record's default cell, as a table style has it; 0 and up is a cell of
// the row. An index outside that range returns with nothing changed.
void CWordMLImporter::ReadCellProperties(const char* styleId, int16_t rowConditionalFormats,
                                         int16_t positionFlags, xmlNode* element, Rows* record,
                                         int16_t entry) {
  // The record has kMaxCells entries; the caller keeps the index within them.
  if (entry < -1 || entry >= kMaxCells) return;
  bool defaultCell = entry == -1;
  Cell* cell = defaultCell ? &record->defaultCell : &record->cells[entry];
  int16_t found = 0;
  // The styles go in before the element's own children are read, or they would overwrite direct
  // formatting. That is why w:cnfStyle is looked up ahead of the loop. The default cell takes no
  // style here.
  if (!defaultCell && styleId) {
    int16_t conditionalFormats = 0;
    xmlNode* cnf = FindElement(element ? element->children : nullptr, "w", "cnfStyle", 0);
    if (char* value = GetStringAttr(cnf, "val", &found)) conditionalFormats = Low16Bits(CnfStyleBits(value));
    // The look selects as the cnfStyle of the row and of the cell do.
    conditionalFormats = int16_t(conditionalFormats | rowConditionalFormats |
                                 ShownConditions(record, element ? element->parent : nullptr));
    // The cell style comes before the conditional formats, so that the formats of a matching
    // condition land on top of it.
    ApplyCellStyle(styleId, record, entry);
    ApplyConditionalFormats(styleId, conditionalFormats, record, entry);
  }
  // Assigned after the styles, so the position flags hold whatever those wrote into the cell.
  cell->attributes = positionFlags;
  // The record's cell bits describe the default cell alone, so an ordinary cell passes null and
  // its fields are stored unmarked; marking them would make MergeTableRecord copy default-cell
  // fields that nobody named.
  Rows* marked = defaultCell ? record : nullptr;
  for (xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
    if (ReadSimpleElement(child, cell, kCellRows, marked)) continue;
    if (ReadWidthElement(child, cell, kCellWidthRows, marked)) continue;
    if (IsElement(child, "w", "tcBorders")) {
      // The diagonals sit at indexes 4 and 5 of the side list, so w:tl2br lands in insideH and
      // marks CellBit::tcBordersTop + 4.
      ReadBorderList(child, kCellBorderSides, &cell->tcBorders, marked, CellBit::tcBordersTop);
    } else if (IsElement(child, "w", "shd")) {
      ReadShading(child, &cell->shd);
      if (marked) SetParam(marked, CellBit::shd);
    } else if (IsElement(child, "w", "tcMar")) {
      ReadMarginList(child, &cell->tcMar, marked, CellBit::tcMarTop);
    }
  }
}

// Row fields and default-cell fields share the source's changeBits. The cell part takes its first
// eight bytes as one mask, so each CellBit used by kCellFields has to be below 64.
void CWordMLImporter::MergeTableRecord(Rows* destination, const Rows* source) {
  MergeTableFields<kRowsFields>(destination, source);
  uint64_t mask = 0;
  std::memcpy(&mask, source->changeBits, sizeof mask);
  MergeCellRecord(mask, &destination->defaultCell, &source->defaultCell);
}

// Fields whose bit is not in the mask keep the destination's value. A Cell field takes part only
// if kCellFields lists its offset, size and bit, so a new member needs an entry there.
void CWordMLImporter::MergeCellRecord(uint64_t changeMask, Cell* destination, const Cell* source) {
  const auto* from = reinterpret_cast<const uint8_t*>(source);
  auto* to = reinterpret_cast<uint8_t*>(destination);
  for (const FieldDesc& field : kCellFields) {
    if (HasParam(&changeMask, field.bit) != 1) continue;
    // Copies raw bytes by offset, so the listed fields must be plain data; memmove also allows
    // source and destination to be the same cell.
    std::memmove(to + field.offset, from + field.offset, field.size);
  }
}
