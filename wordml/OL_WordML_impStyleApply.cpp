// Style application: a style and its w:basedOn ancestors are merged oldest
// first, over the document defaults, into the blocks of a section, a
// paragraph, a run, a table record or one of its cells; each layer gives of
// its bit sets only the bits it names (LayStyle). A chain never fails: a
// loop ends it where a style would come round again, and a chain of more than
// 119 styles keeps the named style and its 118 nearest ancestors.
#include <cstring>

#include "foundation/OFail.h"
#include "wordml/OL_WordML_imp.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

// The conditional kinds in the order their cell properties are laid.
constexpr int16_t kConditionOrder[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040,
                                       0x0080, 0x0100, 0x0200, 0x0400, 0x0800, 0};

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
  TStylesArray* styles = importer->fStyles;
  if (!styles) return;
  chain->Collect(styles, styles->FindById(styleId));
  if (chain->count > 0) *defaults = styles->defaults;
}

// The target's style tag: the style's position, or -1; tag flag 1 keeps it.
void SetStyleTag(CWordMLImporter* importer, const char* styleId, int32_t* styleTag, int16_t tagFlag) {
  if (tagFlag == 1) return;
  *styleTag = importer->fStyles ? importer->fStyles->IndexOfId(styleId) : -1;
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
  if (page) MergePage(page, &style->page);
  if (rule) MergeRule(rule, style->GetRule(), &style->named);
  if (form) MergeForm(form, &style->form, &style->named);
}

TStyle* CWordMLImporter::FindStyle(const char* styleId) {
  return fStyles ? fStyles->FindById(styleId) : nullptr;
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
  for (TStyle* style = defaults; style; style = chain.Pop()) LayStyle(style, page, rule, form);
}

void CWordMLImporter::ApplyCharacterStyle(const char* styleId, Form* form, int16_t tagFlag) {
  SetStyleTag(this, styleId, &form->styleTag, tagFlag);
  TStyleStack chain;
  TStyle* defaults;
  CollectChain(this, styleId, &chain, &defaults);
  for (TStyle* style = defaults; style; style = chain.Pop()) LayStyle(style, nullptr, nullptr, form);
}

// --- Tables.

void CWordMLImporter::ApplyTableStyle(const char* styleId, Rule* rule, Form* form, Rows* record) {
  SetStyleTag(this, styleId, &record->styleTag, 0);
  TStyleStack chain;
  TStyle* defaults;
  CollectChain(this, styleId, &chain, &defaults);
  for (TStyle* style = defaults; style; style = chain.Pop()) {
    LayStyle(style, nullptr, rule, form);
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
    TStyle* sub = style->subStyles->FindByKind(*kind);
    if (!sub) continue;
    const Rows* source = &sub->GetRule()->rows;
    MergeCellRecord(MaskOf(source), &record->cells[entry], &source->defaultCell);
  }
}
