// WriteRule and ReadRule.
#include "records/OStoryRule.h"

#include <new>
#include <string>

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "model/OParamBlock.h"
#include "records/OStoryCell.h"
#include "records/OStoryRecordHelpers.h"
#include "records/OStoryRecordTexts.h"

namespace {

constexpr int16_t kAlways = kAlwaysKey;

using RuleKey = RecordKey<Rule>;

// The three fixed keys, then the attributes of the description.
#define QB_RULE_KEY(bit, name, kind, uses) QB_RECORD_KEY(Rule, "XRule_", bit, name, kind),
constexpr RuleKey kAllRuleKeys[] = {Key<&Rule::changeBits>(kAlways, "XRule_changeBits %v"),
                                    Key<&Rule::uniqueBits>(kAlways, "XRule_uniqueBits %l"),
                                    Key<&Rule::position>(kAlways, "XRule_position %l"),
                                    QB_RULE_FIELDS(QB_RULE_KEY)};
#undef QB_RULE_KEY
constexpr auto kRuleKeys = AttributeKeys<CountAttributeKeys(kAllRuleKeys)>(kAllRuleKeys);

bool IsSet(const Rule* rule, int16_t bit) { return BitSet(rule, bit); }

// --- The records of the children; each takes a const record to write, a
// writable one to read.

template <typename FrameRecord, typename View>
void TransferFrame(View* view, FrameRecord* f) {
  TransferFields(
      view, f,
      "XFrame_width %d XFrame_height %d XFrame_horizPosFrameReference %d XFrame_horizPosDistance %d "
      "XFrame_horizPosTypeWithinFrame %d XFrame_vertPosFrameReference %d XFrame_vertPosDistance %d "
      "XFrame_vertPosTypeWithinFrame %d XFrame_txtWrapType %d XFrame_txtdistanceFromMainText %d "
      "XFrame_txthorizDistanceFromFrame %d XFrame_txtvertDistanceFromFrame %d XFrame_txtoverlay %d "
      "XFrame_txtPositionVertical %d XFrame_dropcapLines %d XFrame_dropcapType %d "
      "XFrame_anchorLock %d",
      {&f->width, &f->height, &f->horizPosFrameReference, &f->horizPosDistance, &f->horizPosTypeWithinFrame,
       &f->vertPosFrameReference, &f->vertPosDistance, &f->vertPosTypeWithinFrame, &f->txtWrapType,
       &f->txtdistanceFromMainText, &f->txthorizDistanceFromFrame, &f->txtvertDistanceFromFrame,
       &f->txtoverlay, &f->txtPositionVertical, &f->dropcapLines, &f->dropcapType, &f->anchorLock});
}

constexpr char kLevelFields[] =
    "XLevel_ls %l XLevel_ilvl %d XLevel_wTabBefore %d XLevel_wTabAfter %d XLevel_font %s";

template <typename TabRecord, typename View>
void TransferTab(View* view, TabRecord* t) {
  TransferFields(view, t, "XTab_tabJust %d XTab_tabLead %d XTab_tabIndent %d XTab_decAlign %d",
                 {&t->tabJust, &t->tabLead, &t->tabIndent, &t->decAlign});
}

// The row definition's attributes: its mask, id and style, then the
// described fields that are attributes, then the count of cells in use. The
// whole record is written, whatever its mask says.
using RowsKey = RecordKey<Rows>;
#define QB_ROWS_KEY(bit, name, member, kind) QB_RECORD_KEY(Rows, "XRows_", bit, name, kind),
#define QB_ROWS_CHILD(bit, name, member, kind)
constexpr RowsKey kAllRowsKeys[] = {
    Key<&Rows::changeBits>(kAlways, "XRows_changeBits %v"),
    Key<&Rows::uniqueBits>(kAlways, "XRows_uniqueBits %l"),
    Key<&Rows::styleTag>(RowsBit::styleTag, "XRows_styleTag %l"),
    QB_ROWS_FIELDS(QB_ROWS_KEY, QB_ROWS_CHILD) Key<&Rows::rows>(CellBit::kLast + 1, "XRows_rows %d"),
};
#undef QB_ROWS_KEY
#undef QB_ROWS_CHILD
constexpr auto kRowsKeys = AttributeKeys<CountAttributeKeys(kAllRowsKeys)>(kAllRowsKeys);

template <typename View>
void WriteRowsKeys(View* view, const Rows* rows) {
  for (const RowsKey& key : kRowsKeys) WriteKey(view, kRowsKeys, key, rows);
}

template <typename PlacementRecord, typename View>
void TransferPlacement(View* view, PlacementRecord* p) {
  TransferFields(
      view, p,
      "XTblPlacement_floatingTable %d XTblPlacement_leftFromText %l XTblPlacement_rightFromText %l "
      "XTblPlacement_topFromText %l XTblPlacement_bottomFromText %l XTblPlacement_vertAnchor %d "
      "XTblPlacement_horzAnchor %d XTblPlacement_tblpXSpec %d XTblPlacement_tblpX %l "
      "XTblPlacement_tblpYSpec %d XTblPlacement_tblpY %l",
      {&p->floatingTable, &p->leftFromText, &p->rightFromText, &p->topFromText, &p->bottomFromText,
       &p->vertAnchor, &p->horzAnchor, &p->tblpXSpec, &p->tblpX, &p->tblpYSpec, &p->tblpY});
}

// Column i's field list, "XTblGrid_columnRightPos07 %d" for 7.
constexpr auto kGridColumnLists = NumberedTexts<size_t(kMaxGridColumns)>("XTblGrid_columnRightPos00 %d");

// --- Writing.

template <typename View>
void WriteLevel(View* node, const Level* level) {
  View view(node, "LEVEL", 1);
  view.Write(level->text, level->textLength, kLevelFields,
             {&level->ls, &level->ilvl, &level->wTabBefore, &level->wTabAfter, &level->font});
}

template <typename View>
void WriteTabs(View* node, const Tabs* tabs) {
  View view(node, "TABSARRAY", 1);
  view.Write(nullptr, 0, "XTabs_tabs %d", {&tabs->count});
  for (int16_t i = 0; i < tabs->count && i < kMaxTabs; i++) {
    char name[16];
    FormatText(name, sizeof name, "tab%03d", i);
    View tab(&view, name, 1);
    TransferTab(&tab, &tabs->tab[i]);
  }
}

template <typename View>
void WriteGrid(View* rowsView, const TblGrid* grid) {
  View view(rowsView, "TBLGRID", 1);
  view.Write(nullptr, 0, "XTblGrid_numOfColumns %d", {&grid->numOfColumns});
  for (int16_t i = 0; i < grid->numOfColumns && i < kMaxGridColumns; i++)
    view.Write(nullptr, 0, kGridColumnLists[size_t(i)].data(), {&grid->columnRightPos[i]});
}

// The cells of the row definition in order, the default one first: each
// given its element name.
template <typename EachCell>
void ForEachCell(const Rows* rows, EachCell each) {
  each("DEFROW", &rows->defaultCell);
  for (int16_t i = 0; i < rows->rows && i < kMaxCells; i++) {
    char name[16];
    FormatText(name, sizeof name, "row%03d", i);
    each(name, &rows->cells[i]);
  }
}

// One part of a row definition as the child that write(view, block) makes
// (or, on a reading text view, takes); on a text view with texts, as the text
// that an equal part gave before (see CRecordTexts).
template <typename View, typename Block, typename WriteChild>
void RowsPart(View* view, CRecordTexts<Block>* texts, const char* name, const Block* block,
              WriteChild write) {
  if constexpr (std::is_same_v<View, CTextView>) {
    if (texts) {
      auto child = [&write](CTextView* parent, const Block* part) {
        write(parent, part);
        return int16_t(0);
      };
      // A reading view fills the record it is given to write.
      if (view->Reading())
        texts->Read(view, const_cast<Block*>(block), child);
      else
        texts->Write(view, name, block, child);
      return;
    }
  }
  write(view, block);
}

// The row definition's attributes and the children before its cells.
template <typename View>
void WriteRowsHead(View* view, const Rows* rows, CRowsTexts* texts) {
  WriteRowsKeys(view, rows);
  WriteGrid(view, &rows->tblGrid);
  RowsPart(view, texts ? &texts->placements : nullptr, "TBLPPR", &rows->tblpPr,
           [](View* parent, const TblPlacement* placement) {
             View child(parent, "TBLPPR", 1);
             TransferPlacement(&child, placement);
           });
  RowsPart(view, texts ? &texts->borders : nullptr, "TBLBORDERS", &rows->tblBorders,
           [](View* parent, const TblBorders* borders) {
             View child(parent, "TBLBORDERS", 1);
             WriteBorders(&child, borders);
           });
  RowsPart(view, texts ? &texts->margins : nullptr, "TBLCELLMAR", &rows->tblCellMar,
           [](View* parent, const TblMargins* margins) {
             View child(parent, "TBLCELLMAR", 1);
             WriteMargins(&child, margins);
           });
}

// The row definition's element on either view; cell writes whatever a cell
// is on that view. With texts, on a text view, its head and parts through
// them.
template <typename View, typename WriteOneCell>
void WriteRowsElement(View* view, const Rows* rows, WriteOneCell cell, CRowsTexts* texts = nullptr) {
  auto head = [texts](View* on, const Rows* record) {
    WriteRowsHead(on, record, texts);
    return int16_t(0);
  };
  if constexpr (std::is_same_v<View, CTextView>) {
    if (texts && view->Reading())
      texts->heads.ReadPart(view, const_cast<Rows*>(rows), head);
    else if (texts)
      texts->heads.WritePart(view, "ROWSARRAY", rows, head);
    else
      head(view, rows);
  } else {
    head(view, rows);
  }
  ForEachCell(rows, cell);
}

// In a large document the element is kept as its text from the start, written
// straight as that text (most of a table style's record is its row
// definition), and the cells' colours are registered as the cells' writes
// would register them. False, with nothing changed, when it is not.
bool KeepRowsAsText(CStream* view, const Rows* rows, ParamBlock* doc) {
  if (!view->WouldKeep()) return false;
  std::string text;
  bool failed = false;
  try {
    CTextView element(&text, "ROWSARRAY", &failed);
    WriteRowsElement(&element, rows,
                     [&element](const char* name, const Cell* cell) { WriteCell(&element, name, cell); });
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (failed || !view->KeepText(std::move(text))) return false;
  if (doc) ForEachCell(rows, [doc](const char*, const Cell* cell) { AddCellColors(cell, doc); });
  return true;
}

void WriteRows(CStream* node, const Rows* rows, ParamBlock* doc) {
  CStream view(node, "ROWSARRAY", 1);
  if (KeepRowsAsText(&view, rows, doc)) return;
  // A cell that fails is left as far as it got; the next one follows.
  WriteRowsElement(&view, rows,
                   [&view, doc](const char* name, const Cell* cell) { WriteCell(&view, name, cell, doc); });
}

// --- Reading; each part runs in a failure scope of its own, and a child
// that is not there leaves the fields it would fill as they were.

void ReadLevel(CStream* node, Level* level) {
  FoundChild view(node, "LEVEL");
  if (!view) return;
  // The text first and on its own, so that nothing can raise between the
  // block's allocation and its handing over.
  UniChar* text = nullptr;
  int32_t length = 0;
  view.view.Read(&text, &length, nullptr);
  if (text) {
    level->text = text;
    level->textLength = length;
  }
  view.view.Read(nullptr, nullptr, kLevelFields,
                 {&level->ls, &level->ilvl, &level->wTabBefore, &level->wTabAfter, &level->font});
}

void ReadTabs(CStream* node, Tabs* tabs) {
  FoundChild view(node, "TABSARRAY");
  if (!view) return;
  view.view.Read(nullptr, nullptr, "XTabs_tabs %d", {&tabs->count});
  if (tabs->count > kMaxTabs) tabs->count = kMaxTabs;
  // The first tab element that is missing ends the loop.
  for (int16_t i = 0; i < tabs->count; i++) {
    char name[16];
    FormatText(name, sizeof name, "tab%03d", i);
    FoundChild tab(&view.view, name);
    if (!tab) break;
    TransferTab(&tab.view, &tabs->tab[i]);
  }
}

void ReadGrid(CStream* rowsView, TblGrid* grid) {
  FoundChild view(rowsView, "TBLGRID");
  if (!view) return;
  view.view.Read(nullptr, nullptr, "XTblGrid_numOfColumns %d", {&grid->numOfColumns});
  if (grid->numOfColumns > kMaxGridColumns) grid->numOfColumns = kMaxGridColumns;
  for (int16_t i = 0; i < grid->numOfColumns; i++)
    view.view.Read(nullptr, nullptr, kGridColumnLists[size_t(i)].data(), {&grid->columnRightPos[i]});
}

// A row definition kept as the text KeepRowsAsText wrote is read by writing
// it again over the record; false when the text is not of that form, which
// is then read as any element is.
bool ReadRowsText(CStream* node, Rows* rows) {
  xmlNodePtr element =
      node && node->element ? node->FindChild(node->element->children, "ROWSARRAY") : nullptr;
  const std::string* text = KeptTextOf(element);
  if (!text) return false;
  bool failed = false;
  try {
    CTextView view(*text, "ROWSARRAY", &failed);
    WriteRowsElement(&view, rows,
                     [&view](const char* name, const Cell* cell) { WriteCell(&view, name, cell); });
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return false;
  }
  if (failed) return false;
  if (rows->rows > kMaxCells) rows->rows = kMaxCells;
  if (rows->tblGrid.numOfColumns > kMaxGridColumns) rows->tblGrid.numOfColumns = kMaxGridColumns;
  return true;
}

void ReadRows(CStream* node, Rows* rows) {
  if (ReadRowsText(node, rows)) return;
  FoundChild found(node, "ROWSARRAY");
  if (!found) return;
  CStream* view = &found.view;
  // However far the keys are read, the cells past the count are zeros, as
  // they were past the one before.
  const int16_t before = rows->rows;
  ScopeExit cleared([rows, before] {
    if (rows->rows > kMaxCells) rows->rows = kMaxCells;
    ClearCellsPastCount(rows, before);
  });
  ReadKeys(view, rows, kRowsKeys);
  if (rows->rows > kMaxCells) rows->rows = kMaxCells;
  ReadPart([&] { ReadGrid(view, &rows->tblGrid); });
  ReadPart([&] {
    if (FoundChild placement(view, "TBLPPR"); placement) TransferPlacement(&placement.view, &rows->tblpPr);
  });
  ReadPart([&] {
    if (FoundChild borders(view, "TBLBORDERS"); borders) ReadBorders(&borders.view, &rows->tblBorders);
  });
  ReadPart([&] {
    if (FoundChild margins(view, "TBLCELLMAR"); margins) ReadMargins(&margins.view, &rows->tblCellMar);
  });
  // A missing cell keeps its values; the next one is read all the same.
  ReadCell(view, "DEFROW", &rows->defaultCell);
  for (int16_t i = 0; i < rows->rows; i++) {
    char name[16];
    FormatText(name, sizeof name, "row%03d", i);
    ReadCell(view, name, &rows->cells[i]);
  }
}

// The colours WriteRule enters once the rule is written, after its cells'.
void AddParagraphColors(const Rule* rule, ParamBlock* doc) {
  if (IsSet(rule, RuleBit::shading)) AddShadingColors(&rule->shading, doc);
  const Border* borders[] = {&rule->borderTop, &rule->borderLeft, &rule->borderBottom, &rule->borderRight,
                             &rule->borderBetween};
  for (int16_t i = 0; i < 5; i++) {
    if (IsSet(rule, int16_t(RuleBit::borderTop + i))) AddBorderColor(borders[i], doc);
  }
  // The table's own shading is never written as a colour, so it is not entered.
  if (IsSet(rule, RuleBit::rows)) AddBorderColors(&rule->rows.tblBorders, doc);
}

}  // namespace

void AddRuleColors(const Rule* rule, ParamBlock* doc) {
  if (IsSet(rule, RuleBit::rows)) {
    AddCellColors(&rule->rows.defaultCell, doc);
    for (int16_t i = 0; i < rule->rows.rows && i < kMaxCells; i++) AddCellColors(&rule->rows.cells[i], doc);
  }
  AddParagraphColors(rule, doc);
}

namespace {

// The rule's attributes and children on either view; the row definition as
// rows writes it.
template <typename View, typename WriteRowsOn>
void WriteRuleElement(View* node, const Rule* rule, WriteRowsOn rows) {
  for (const RuleKey& key : kRuleKeys) {
    if (key.bit == kAlways || IsSet(rule, key.bit)) WriteKey(node, kRuleKeys, key, rule);
  }
  if (IsSet(rule, RuleBit::frame)) {
    View frame(node, "FRAME", 1);
    TransferFrame(&frame, &rule->frame);
  }
  if (IsSet(rule, RuleBit::level)) WriteLevel(node, &rule->level);
  if (IsSet(rule, RuleBit::tabs)) WriteTabs(node, &rule->tabs);
  if (IsSet(rule, RuleBit::rows)) rows();
}

}  // namespace

int16_t WriteRule(CStream* node, const Rule* rule, ParamBlock* doc) {
  return CodeOf([&] {
    WriteRuleElement(node, rule, [&] { WriteRows(node, &rule->rows, doc); });
    if (doc) AddParagraphColors(rule, doc);
  });
}

int16_t WriteRule(CTextView* node, const Rule* rule, CRowsTexts* texts) {
  return CodeOf([&] {
    WriteRuleElement(node, rule, [&] {
      CTextView view(node, "ROWSARRAY", 1);
      WriteRowsElement(
          &view, &rule->rows,
          [&view, texts](const char* name, const Cell* cell) {
            RowsPart(&view, texts ? &texts->cells : nullptr, name, cell,
                     [name](CTextView* parent, const Cell* part) { WriteCell(parent, name, part); });
          },
          texts);
    });
  });
}

int16_t ReadRule(CTextView* node, Rule* rule, CRowsTexts* texts) {
  const int16_t cells = rule->rows.rows;
  int16_t result = WriteRule(node, rule, texts);
  // The counts as the element's reader cuts them, where it reads them.
  if (IsSet(rule, RuleBit::tabs) && rule->tabs.count > kMaxTabs) rule->tabs.count = kMaxTabs;
  if (IsSet(rule, RuleBit::rows)) {
    Rows* rows = &rule->rows;
    if (rows->rows > kMaxCells) rows->rows = kMaxCells;
    if (rows->tblGrid.numOfColumns > kMaxGridColumns) rows->tblGrid.numOfColumns = kMaxGridColumns;
    ClearCellsPastCount(rows, cells);
  }
  return result;
}

int16_t ReadRule(CStream* node, Rule* rule) {
  return CodeOf([&] {
    ReadKeys(node, rule, kRuleKeys);
    ReadPart([&] {
      if (FoundChild frame(node, "FRAME"); frame) TransferFrame(&frame.view, &rule->frame);
    });
    ReadPart([&] { ReadLevel(node, &rule->level); });
    ReadPart([&] { ReadTabs(node, &rule->tabs); });
    ReadPart([&] { ReadRows(node, &rule->rows); });
  });
}
