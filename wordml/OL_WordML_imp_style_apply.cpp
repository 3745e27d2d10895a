// Style application: a style and its w:basedOn ancestors are merged oldest
// first, over the document defaults, into the blocks of a section, a
// paragraph, a table record or one of its cells, and without them over a run
// and the text of a table, which have them beneath already; each layer gives
// of its bit sets only the bits it names (LayStyle). A cell's paragraph takes
// the defaults, its table's style, then its paragraph style. A chain never
// fails: a loop ends it where a style would come round again, and a chain of
// more than 119 styles keeps the named style and its 118 nearest ancestors. A table
// style's conditional sub-styles give their cell properties, and their
// paragraph and run properties to the text, of the cells that the table look
// or a cnfStyle selects.
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_styles.h"
#include "wordml/OL_WordML_imp_tables.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

// The conditional kinds in the order their cell properties are laid.
constexpr int16_t kConditionOrder[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040,
                                       0x0080, 0x0100, 0x0200, 0x0400, 0x0800, 0};

// The conditional kinds of the first and last rows and columns and of the
// corners, each shown where the cell's place has its position flag and the
// table look all its switches.
struct ShownKind {
  int32_t position;
  int16_t look;
  int16_t kind;
};
constexpr ShownKind kShownKinds[] = {
    {kFirstRowFlag, kLookFirstRow, 0x0001},
    {kLastRowFlag, kLookLastRow, 0x0002},
    {kFirstCellFlag, kLookFirstColumn, 0x0004},
    {kLastCellFlag, kLookLastColumn, 0x0008},
    {kTopRightFlag, kLookFirstRow | kLookLastColumn, 0x0100},
    {kTopLeftFlag, kLookFirstRow | kLookFirstColumn, 0x0200},
    {kBottomRightFlag, kLookLastRow | kLookLastColumn, 0x0400},
    {kBottomLeftFlag, kLookLastRow | kLookFirstColumn, 0x0800},
};
// The kinds of the odd and the even bands, across (rows) and down (columns).
constexpr int16_t kOddRowBandKind = 0x0040;
constexpr int16_t kEvenRowBandKind = 0x0080;
constexpr int16_t kOddColumnBandKind = 0x0010;
constexpr int16_t kEvenColumnBandKind = 0x0020;

// The band kind of a row or column at index (from 0) of those up to last,
// counted after a shown first one and without a shown last one; 0 for the
// shown first and last.
int16_t BandKind(int32_t index, int32_t last, bool firstShown, bool lastShown, int16_t size, int16_t odd,
                 int16_t even) {
  if ((firstShown && index == 0) || (lastShown && index == last)) return 0;
  int32_t band = (index - (firstShown ? 1 : 0)) / (size > 0 ? size : 1);
  return band % 2 == 0 ? odd : even;
}

// The conditional kinds the look shows at the cell's place in the table; a
// table without look (or with a look of 0) shows none.
int16_t ShownKinds(TTable* table, xmlNode* cell, int16_t look) {
  int32_t flags = look ? table->CellPositionFlags(cell) : 0;
  if (flags == 0) return 0;
  int32_t kinds = 0;
  for (const ShownKind& row : kShownKinds)
    if ((flags & row.position) && (look & row.look) == row.look) kinds |= row.kind;
  // The row that holds the cell is the one found last.
  int32_t r = table->fLastRow;
  TRow* row = table->At(r + 1);
  int32_t c = row->IndexOfCell(cell);
  if (!(look & kLookNoRowBands))
    kinds |= BandKind(r, table->GetCount() - 1, look & kLookFirstRow, look & kLookLastRow,
                      table->fRowBandSize, kOddRowBandKind, kEvenRowBandKind);
  if (!(look & kLookNoColumnBands))
    kinds |= BandKind(c, row->GetCellCount() - 1, look & kLookFirstColumn, look & kLookLastColumn,
                      table->fColBandSize, kOddColumnBandKind, kEvenColumnBandKind);
  return int16_t(kinds);
}

// The kinds of the cnfStyle among the properties' children.
int16_t ConditionalKinds(xmlNode* properties) {
  xmlNode* cnf = properties ? FindElement(properties->children, "w", "cnfStyle", 0) : nullptr;
  char* value = cnf ? GetStringAttr(cnf, "val", nullptr) : nullptr;
  return value ? Low16Bits(CnfStyleBits(value)) : 0;
}

// The eight mask bytes of a block as MergeCellRecord takes them.
uint64_t MaskOf(const Rows* record) {
  uint64_t mask = 0;
  std::memcpy(&mask, record->changeBits, sizeof mask);
  return mask;
}

// The chain of the style of that id; the defaults entry (or null when the
// chain is empty or there is none) in *defaults.
void CollectChain(CWordMLImporter* importer, const char* styleId, TStyleStack* chain, TStyle** defaults) {
  *defaults = nullptr;
  TStylesArray* styles = importer->fStyleSheet.fStyles;
  if (!styles) return;
  chain->Collect(styles, styles->FindById(styleId));
  if (chain->count > 0) *defaults = styles->defaults;
}

// The target's style tag: the style's position, or -1; tag flag 1 keeps it.
void SetStyleTag(CWordMLImporter* importer, const char* styleId, int32_t* styleTag, int16_t tagFlag) {
  if (tagFlag == 1) return;
  *styleTag = importer->fStyleSheet.fStyles ? importer->fStyleSheet.fStyles->IndexOfId(styleId) : -1;
}

}  // namespace

// --- The chain.

TStyleStack::TStyleStack() : entries(), count(0) {}

int16_t TStyleStack::Push(TStyle* style) {
  if (count >= kStyleStackSize) return 0;
  entries[count++] = style;
  return 1;
}

TStyle* TStyleStack::Pop() {
  if (count == 0) return nullptr;
  return entries[--count];
}

void TStyleStack::Collect(TStylesArray* styles, TStyle* style) {
  while (style) {
    for (int16_t i = 0; i < count; i++)
      if (entries[i] == style) return;
    if (!Push(style)) return;
    style = styles->FindById(style->basedOn);
  }
}

void CWordMLImporter::LayStyle(const TStyle* style, Page* page, Rule* rule, Form* form) {
  if (page) MergePage(page, style->GetPage());
  if (rule) MergeRule(rule, style->GetRule(), &style->named);
  if (form) MergeForm(form, &style->form, &style->named);
}

TStyle* CWordMLImporter::FindStyle(const char* styleId) {
  return fStyleSheet.fStyles ? fStyleSheet.fStyles->FindById(styleId) : nullptr;
}

// --- Sections, paragraphs and runs.

void CWordMLImporter::ApplySectionStyle(const char* styleId, Page* page, int16_t tagFlag) {
  SetStyleTag(this, styleId, &page->styleTag, tagFlag);
  TStyleStack chain;
  TStyle* defaults;
  CollectChain(this, styleId, &chain, &defaults);
  for (TStyle* style = defaults; style; style = chain.Pop()) LayStyle(style, page, nullptr, nullptr);
}

void CWordMLImporter::ApplyParagraphStyle(const char* styleId, Page* page, Rule* rule, Form* form,
                                          int16_t tagFlag) {
  SetStyleTag(this, styleId, &rule->styleTag, tagFlag);
  TStyleStack chain;
  TStyle* defaults;
  CollectChain(this, styleId, &chain, &defaults);
  for (TStyle* style = defaults; style; style = chain.Pop()) {
    LayStyle(style, page, rule, form);
    // A cell's paragraph has its table's style between the defaults and its own.
    if (style == defaults && fChunkCursor.fCellParagraph && rule == &paramBlock->rule)
      LayCellTableStyle(rule, form);
  }
}

void CWordMLImporter::LayParagraphStyleChain(const char* styleId, Page* page, Rule* rule, Form* form) {
  TStyleStack chain;
  TStyle* defaults;
  CollectChain(this, styleId, &chain, &defaults);
  while (TStyle* style = chain.Pop()) LayStyle(style, page, rule, form);
}

void CWordMLImporter::LayCellTableStyle(Rule* rule, Form* form) {
  if (!fChunkCursor.fRow || !fTables.fTableRows) return;
  fTables.fTableRows->LayTableStyle(rule, form);
  ApplyCellConditions(&fTables.fTableRows->fRecord, fChunkCursor.fRow, fChunkCursor.fCell, rule, form);
}

void CWordMLImporter::ApplyCharacterStyle(const char* styleId, Form* form, int16_t tagFlag) {
  SetStyleTag(this, styleId, &form->styleTag, tagFlag);
  TStyleStack chain;
  TStyle* defaults;
  CollectChain(this, styleId, &chain, &defaults);
  // The defaults lie beneath the run already: laid again they would take back
  // what its paragraph style gives it.
  while (TStyle* style = chain.Pop()) LayStyle(style, nullptr, nullptr, form);
}

// --- Tables.

void CWordMLImporter::ApplyTableStyle(const char* styleId, Rule* rule, Form* form, Rows* record) {
  SetStyleTag(this, styleId, &record->styleTag, 0);
  TStyleStack chain;
  TStyle* defaults;
  CollectChain(this, styleId, &chain, &defaults);
  // The defaults lie beneath the text already, and beneath its table's style:
  // laid again they would take back what the paragraph's style gives it.
  for (TStyle* style = defaults; style; style = chain.Pop()) {
    if (style != defaults) LayStyle(style, nullptr, rule, form);
    MergeTableRecord(record, &style->GetRule()->rows);
  }
}

void CWordMLImporter::ApplyCellStyle(const char* styleId, Rows* record, int16_t entry) {
  if (entry < 0 || entry >= kMaxCells) return;
  TStyleStack chain;
  TStyle* defaults;
  CollectChain(this, styleId, &chain, &defaults);
  for (TStyle* style = defaults; style; style = chain.Pop()) {
    const Rows* source = &style->GetRule()->rows;
    MergeCellRecord(MaskOf(source), &record->cells[entry], &source->defaultCell);
  }
}

void CWordMLImporter::ApplyConditionalFormats(const char* styleId, int16_t conditionalFormats, Rows* record,
                                              int16_t entry) {
  if (conditionalFormats == 0 || entry < 0 || entry >= kMaxCells) return;
  TStyle* style = FindStyle(styleId);
  if (!style) return;
  for (const int16_t* kind = kConditionOrder; *kind; kind++) {
    if (!(conditionalFormats & *kind)) continue;
    TStyle* sub = style->subStyles ? style->subStyles->FindByKind(*kind) : nullptr;
    if (!sub) continue;
    const Rows* source = &sub->GetRule()->rows;
    MergeCellRecord(MaskOf(source), &record->cells[entry], &source->defaultCell);
  }
}

void CWordMLImporter::ApplyCellConditions(const Rows* record, xmlNode* row, xmlNode* cell, Rule* rule,
                                          Form* form) {
  if (!record || !row || !cell || !fStyleSheet.fStyles || !fTables.fTable) return;
  if (record->styleTag < 1 || record->styleTag > fStyleSheet.fStyles->GetCount()) return;
  TStyle* style = fStyleSheet.fStyles->At(record->styleTag);
  int16_t kinds =
      int16_t(ShownConditions(record, cell) | ConditionalKinds(fTables.fTable->RowProperties(row)) |
              ConditionalKinds(fTables.fTable->CellProperties(cell)));
  if (kinds == 0) return;
  // A sub-style's table record belongs to the cells: the Rule takes only its
  // paragraph properties.
  // A sub-style's block may end after its cells in use: own is made whole
  // once, then takes each over what it held.
  Rule own;
  bool made = false;
  for (const int16_t* kind = kConditionOrder; *kind; kind++) {
    if (!(kinds & *kind)) continue;
    TStyle* sub = style->subStyles ? style->subStyles->FindByKind(*kind) : nullptr;
    if (!sub) continue;
    if (!made) InitRule(&own);
    made = true;
    CopyRuleOver(&own, sub->GetRule());
    ClearParam(&own, kRuleRowsBit);
    MergeRule(rule, &own, &sub->named);
    MergeForm(form, &sub->form, &sub->named);
  }
}

int16_t CWordMLImporter::ShownConditions(const Rows* record, xmlNode* cell) {
  if (!record || !cell || !fTables.fTable) return 0;
  return ShownKinds(fTables.fTable, cell, record->tblLook);
}
