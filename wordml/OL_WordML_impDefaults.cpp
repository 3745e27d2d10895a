// The bottom layers of every chunk's format: the section layer (Letter paper
// and the document's note formats) and the paragraph and character layers.
#include "wordml/OL_WordML_imp.h"

void CWordMLImporter::InitDocumentDefaults() {
  Page* page = &paramBlock->page;
  InitPage(page, 2);
  CopyNoteFormat(&page->footnote, &fFootnoteFormat);
  CopyNoteFormat(&page->endnote, &fEndnoteFormat);
}

void CWordMLImporter::InitParagraphState() {
  InitRule(&paramBlock->rule);
  InitForm(&paramBlock->form);
}

void CWordMLImporter::InitCharacterState() { InitForm(&paramBlock->form); }
