// WriteRule and ReadRule.
#include "records/OStoryRule.h"

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "model/OParamBlock.h"
#include "records/OStoryCell.h"
#include "records/OStoryFields.h"

namespace {

constexpr int16_t kAlways = kAlwaysKey;
constexpr int16_t kShadingBit = 30;
constexpr int16_t kFirstBorderBit = 31;
constexpr int16_t kFrameBit = 37;
constexpr int16_t kLevelBit = 38;
constexpr int16_t kTabsBit = 39;
constexpr int16_t kRowsBit = 40;

using RuleKey = RecordKey<Rule>;

// Field is a captureless lambda giving the field's address of a const or of a
// writable Rule, so that one row serves the writer and the reader.
template <typename Field>
constexpr RuleKey Key(int16_t bit, const char* fields, Field) {
  return {bit, fields, [](const Rule* r) -> FieldArg { return Field{}(r); },
          [](Rule* r) -> FieldArg { return Field{}(r); }};
}

// In the order they are written: the fixed keys, then bits 0 to 36.
constexpr RuleKey kRuleKeys[] = {
    Key(kAlways, "XRule_changeBits %v", [](auto* r) { return &r->changeBits; }),
    Key(kAlways, "XRule_uniqueBits %l", [](auto* r) { return &r->uniqueBits; }),
    Key(kAlways, "XRule_position %l", [](auto* r) { return &r->position; }),
    Key(0, "XRule_styleTag %l", [](auto* r) { return &r->styleTag; }),
    Key(1, "XRule_language %d", [](auto* r) { return &r->language; }),
    Key(2, "XRule_direction %d", [](auto* r) { return &r->direction; }),
    Key(3, "XRule_justification %d", [](auto* r) { return &r->justification; }),
    Key(4, "XRule_indentLeft %l", [](auto* r) { return &r->indentLeft; }),
    Key(5, "XRule_indentLeftCh %l", [](auto* r) { return &r->indentLeftCh; }),
    Key(6, "XRule_indentFirst %l", [](auto* r) { return &r->indentFirst; }),
    Key(7, "XRule_indentFirstCh %l", [](auto* r) { return &r->indentFirstCh; }),
    Key(8, "XRule_indentRight %l", [](auto* r) { return &r->indentRight; }),
    Key(9, "XRule_indentRightCh %l", [](auto* r) { return &r->indentRightCh; }),
    Key(10, "XRule_indentHanging %l", [](auto* r) { return &r->indentHanging; }),
    Key(11, "XRule_indentHangingCh %l", [](auto* r) { return &r->indentHangingCh; }),
    Key(12, "XRule_leading %d", [](auto* r) { return &r->leading; }),
    Key(13, "XRule_spaceBefore %d", [](auto* r) { return &r->spaceBefore; }),
    Key(14, "XRule_spaceAfter %d", [](auto* r) { return &r->spaceAfter; }),
    Key(15, "XRule_leadingUnit %d", [](auto* r) { return &r->leadingUnit; }),
    Key(16, "XRule_spaceBeforeUnit %d", [](auto* r) { return &r->spaceBeforeUnit; }),
    Key(17, "XRule_spaceAfterUnit %d", [](auto* r) { return &r->spaceAfterUnit; }),
    Key(18, "XRule_contextualSpacing %d", [](auto* r) { return &r->contextualSpacing; }),
    Key(19, "XRule_cellOfRow %d", [](auto* r) { return &r->cellOfRow; }),
    Key(20, "XRule_lastCellOfRow %d", [](auto* r) { return &r->lastCellOfRow; }),
    Key(21, "XRule_vertical %d", [](auto* r) { return &r->vertical; }),
    Key(22, "XRule_backward %d", [](auto* r) { return &r->backward; }),
    Key(23, "XRule_rotated %d", [](auto* r) { return &r->rotated; }),
    Key(24, "XRule_borderType %d", [](auto* r) { return &r->borderType; }),
    Key(25, "XRule_borderDistanceFromText %d", [](auto* r) { return &r->borderDistanceFromText; }),
    Key(26, "XRule_outlineLevelOrSubdocument %d", [](auto* r) { return &r->outlineLevelOrSubdocument; }),
    Key(27, "XRule_keepandPageBreak %d", [](auto* r) { return &r->keepandPageBreak; }),
    Key(28, "XRule_forceNumbering %d", [](auto* r) { return &r->forceNumbering; }),
    Key(29, "XRule_shadingType %d", [](auto* r) { return &r->shadingType; }),
    Key(30, "XRule_shading %S", [](auto* r) { return &r->shading; }),
    Key(31, "XRule_borderTop %B", [](auto* r) { return &r->borderTop; }),
    Key(32, "XRule_borderLeft %B", [](auto* r) { return &r->borderLeft; }),
    Key(33, "XRule_borderBottom %B", [](auto* r) { return &r->borderBottom; }),
    Key(34, "XRule_borderRight %B", [](auto* r) { return &r->borderRight; }),
    Key(35, "XRule_borderBetween %B", [](auto* r) { return &r->borderBetween; }),
    Key(36, "XRule_frameType %d", [](auto* r) { return &r->frameType; }),
};

bool IsSet(const Rule* rule, int16_t bit) { return HasParam(rule, bit) == 1; }

// --- The records of the children; each takes a const record to write, a
// writable one to read.

template <typename FrameRecord>
void TransferFrame(CStream* view, FrameRecord* f) {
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

template <typename TabRecord>
void TransferTab(CStream* view, TabRecord* t) {
  TransferFields(view, t, "XTab_tabJust %d XTab_tabLead %d XTab_tabIndent %d XTab_decAlign %d",
                 {&t->tabJust, &t->tabLead, &t->tabIndent, &t->decAlign});
}

template <typename RowsRecord>
void TransferRows(CStream* view, RowsRecord* r) {
  TransferFields(
      view, r,
      "XRows_changeBits %v XRows_uniqueBits %l XRows_styleTag %l XRows_tblOverlap %d XRows_tblRtl %d "
      "XRows_bidiVisual %d XRows_tblStyleRowBandSize %d XRows_tblStyleColBandSize %d XRows_tblW %W "
      "XRows_jc %d XRows_tblCellSpacing %W XRows_tblInd %W XRows_shd %S XRows_tblLayout %d "
      "XRows_tblLook %d XRows_divId %d XRows_gridBefore %d XRows_gridAfter %d XRows_wBefore %W "
      "XRows_wAfter %W XRows_cantSplit %d XRows_trHeight %H XRows_tblHeader %d XRows_rows %d",
      {&r->changeBits,
       &r->uniqueBits,
       &r->styleTag,
       &r->tblOverlap,
       &r->tblRtl,
       &r->bidiVisual,
       &r->tblStyleRowBandSize,
       &r->tblStyleColBandSize,
       &r->tblW,
       &r->jc,
       &r->tblCellSpacing,
       &r->tblInd,
       &r->shd,
       &r->tblLayout,
       &r->tblLook,
       &r->divId,
       &r->gridBefore,
       &r->gridAfter,
       &r->wBefore,
       &r->wAfter,
       &r->cantSplit,
       &r->trHeight,
       &r->tblHeader,
       &r->rows});
}

template <typename PlacementRecord>
void TransferPlacement(CStream* view, PlacementRecord* p) {
  TransferFields(
      view, p,
      "XTblPlacement_floatingTable %d XTblPlacement_leftFromText %l XTblPlacement_rightFromText %l "
      "XTblPlacement_topFromText %l XTblPlacement_bottomFromText %l XTblPlacement_vertAnchor %d "
      "XTblPlacement_horzAnchor %d XTblPlacement_tblpXSpec %d XTblPlacement_tblpX %l "
      "XTblPlacement_tblpYSpec %d XTblPlacement_tblpY %l",
      {&p->floatingTable, &p->leftFromText, &p->rightFromText, &p->topFromText, &p->bottomFromText,
       &p->vertAnchor, &p->horzAnchor, &p->tblpXSpec, &p->tblpX, &p->tblpYSpec, &p->tblpY});
}

// Column i's field list, "XTblGrid_columnRightPos07 %d" for 7, into key.
void ColumnKey(char (&key)[40], int16_t i) {
  FormatText(key, sizeof key, "XTblGrid_columnRightPos%02d %%d", i);
}

// --- Writing.

void WriteLevel(CStream* node, const Level* level) {
  CStream view(node, "LEVEL", 1);
  view.Write(level->text, level->textLength, kLevelFields,
             {&level->ls, &level->ilvl, &level->wTabBefore, &level->wTabAfter, &level->font});
}

void WriteTabs(CStream* node, const Tabs* tabs) {
  CStream view(node, "TABSARRAY", 1);
  view.Write(nullptr, 0, "XTabs_tabs %d", {&tabs->count});
  for (int16_t i = 0; i < tabs->count && i < kMaxTabs; i++) {
    char name[16];
    FormatText(name, sizeof name, "tab%03d", i);
    CStream tab(&view, name, 1);
    TransferTab(&tab, &tabs->tab[i]);
  }
}

void WriteGrid(CStream* rowsView, const TblGrid* grid) {
  CStream view(rowsView, "TBLGRID", 1);
  view.Write(nullptr, 0, "XTblGrid_numOfColumns %d", {&grid->numOfColumns});
  for (int16_t i = 0; i < grid->numOfColumns && i < kMaxGridColumns; i++) {
    char key[40];
    ColumnKey(key, i);
    view.Write(nullptr, 0, key, {&grid->columnRightPos[i]});
  }
}

void WriteRows(CStream* node, const Rows* rows, ParamBlock* doc) {
  CStream view(node, "ROWSARRAY", 1);
  TransferRows(&view, rows);
  WriteGrid(&view, &rows->tblGrid);
  {
    CStream placement(&view, "TBLPPR", 1);
    TransferPlacement(&placement, &rows->tblpPr);
  }
  {
    CStream borders(&view, "TBLBORDERS", 1);
    WriteBorders(&borders, &rows->tblBorders);
  }
  {
    CStream margins(&view, "TBLCELLMAR", 1);
    WriteMargins(&margins, &rows->tblCellMar);
  }
  // A cell that fails is left as far as it got; the next one follows.
  WriteCell(&view, "DEFROW", &rows->defaultCell, doc);
  for (int16_t i = 0; i < rows->rows && i < kMaxCells; i++) {
    char name[16];
    FormatText(name, sizeof name, "row%03d", i);
    WriteCell(&view, name, &rows->cells[i], doc);
  }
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
  for (int16_t i = 0; i < grid->numOfColumns; i++) {
    char key[40];
    ColumnKey(key, i);
    view.view.Read(nullptr, nullptr, key, {&grid->columnRightPos[i]});
  }
}

void ReadRows(CStream* node, Rows* rows) {
  FoundChild found(node, "ROWSARRAY");
  if (!found) return;
  CStream* view = &found.view;
  TransferRows(view, rows);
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

}  // namespace

int16_t WriteRule(CStream* node, const Rule* rule, ParamBlock* doc) {
  try {
    for (const RuleKey& key : kRuleKeys) {
      if (key.bit == kAlways || IsSet(rule, key.bit)) node->Write(nullptr, 0, key.fields, {key.source(rule)});
    }
    if (IsSet(rule, kFrameBit)) {
      CStream frame(node, "FRAME", 1);
      TransferFrame(&frame, &rule->frame);
    }
    if (IsSet(rule, kLevelBit)) WriteLevel(node, &rule->level);
    if (IsSet(rule, kTabsBit)) WriteTabs(node, &rule->tabs);
    if (IsSet(rule, kRowsBit)) WriteRows(node, &rule->rows, doc);

    if (doc) {
      if (IsSet(rule, kShadingBit)) AddShadingColors(&rule->shading, doc);
      const Border* borders[] = {&rule->borderTop, &rule->borderLeft, &rule->borderBottom, &rule->borderRight,
                                 &rule->borderBetween};
      for (int16_t i = 0; i < 5; i++) {
        if (IsSet(rule, int16_t(kFirstBorderBit + i))) AddBorderColor(borders[i], doc);
      }
      // The table's own shading is never written as a colour, so it is not entered.
      if (IsSet(rule, kRowsBit)) AddBorderColors(&rule->rows.tblBorders, doc);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

int16_t ReadRule(CStream* node, Rule* rule) {
  try {
    ReadKeys(node, rule, kRuleKeys);
    ReadPart([&] {
      if (FoundChild frame(node, "FRAME"); frame) TransferFrame(&frame.view, &rule->frame);
    });
    ReadPart([&] { ReadLevel(node, &rule->level); });
    ReadPart([&] { ReadTabs(node, &rule->tabs); });
    ReadPart([&] { ReadRows(node, &rule->rows); });
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}
