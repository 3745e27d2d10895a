// The bottom layers of every chunk's format: the section layer (Letter paper,
// side margins of an inch, the document's note formats and the document
// defaults) and the paragraph and character layers (the document defaults and
// the default style's chain).
#include "wordml/OL_WordML_imp_defaults.h"

#include <memory>
#include <utility>

#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_styles.h"

namespace {

// The types of the default styles that lay the paragraph and character layers.
constexpr int16_t kParagraphStyleType = 2;
constexpr int16_t kCharacterStyleType = 3;

}  // namespace

void CWordMLImporter::InitDocumentDefaults() {
  Page* page = &paramBlock->page;
  InitPage(page, 2);
  CopyNoteFormat(&page->footnote, &fSettings.fFootnoteFormat);
  CopyNoteFormat(&page->endnote, &fSettings.fEndnoteFormat);
  if (fStyleSheet.fStyles && fStyleSheet.fStyles->defaults)
    LayStyle(fStyleSheet.fStyles->defaults, page, nullptr, nullptr);
  LayUnstatedMargins(page);
}

void CWordMLImporter::LayUnstatedMargins(Page* page) const {
  for (auto [bit, field] : {std::pair{PageBit::leftMargin, &Page::leftMargin},
                            std::pair{PageBit::rightMargin, &Page::rightMargin}}) {
    if (HasParam(page, bit)) continue;
    page->*field = kUnstatedSideMargin;
    SetParam(page, bit);
  }
}

void CWordMLImporter::InitParagraphState() {
  InitRule(&paramBlock->rule);
  InitForm(&paramBlock->form);
  if (!fStyleSheet.fStyles) return;
  if (TStyle* defaults = fStyleSheet.fStyles->defaults)
    LayStyle(defaults, &paramBlock->page, &paramBlock->rule, &paramBlock->form);
  if (const char* styleId = fStyleSheet.fStyles->DefaultStyleId(kParagraphStyleType))
    ApplyParagraphStyle(styleId, &paramBlock->page, &paramBlock->rule, &paramBlock->form, 1);
}

void CWordMLImporter::LayDefaultParagraphStyle(Rule* rule, Form* form) {
  if (!fStyleSheet.fStyles) return;
  if (const char* styleId = fStyleSheet.fStyles->DefaultStyleId(kParagraphStyleType))
    LayParagraphStyleChain(styleId, nullptr, rule, form);
}

void CWordMLImporter::InitCharacterState() {
  InitForm(&paramBlock->form);
  if (!fStyleSheet.fStyles) return;
  if (TStyle* defaults = fStyleSheet.fStyles->defaults)
    LayStyle(defaults, nullptr, nullptr, &paramBlock->form);
  if (const char* styleId = fStyleSheet.fStyles->DefaultStyleId(kCharacterStyleType))
    ApplyCharacterStyle(styleId, &paramBlock->form, 1);
}

void CWordMLImporter::LayChunkDefaults() {
  if (!fChunkDefaults) {
    InitDocumentDefaults();
    InitParagraphState();
    auto made = std::make_unique<ChunkDefaults>();
    CopyPage(&made->page, &paramBlock->page);
    CopyRule(&made->rule, &paramBlock->rule);
    CopyForm(&made->form, &paramBlock->form);
    fChunkDefaults = std::move(made);
    return;
  }
  CopyPage(&paramBlock->page, &fChunkDefaults->page);
  CopyRuleOver(&paramBlock->rule, &fChunkDefaults->rule);
  CopyForm(&paramBlock->form, &fChunkDefaults->form);
}
