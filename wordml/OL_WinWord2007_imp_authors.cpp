// The .docx versions of the font-list and author readers: the font list of
// "word/fontTable.xml", and the authors of the revision marks and comments of
// the body and of the comments part.
#include "foundation/OXml.h"
#include "model/OParamBlock.h"
#include "wordml/OL_WinWord2007_imp.h"

static const char kUnit[] = "OL_WinWord2007(imp)";

namespace {

// The elements whose "author" is registered, in the order they are tested.
constexpr const char* kAuthorElements[] = {
    "comment",
    "cellDel",
    "cellIns",
    "cellMerge",
    "customXmlDelRangeStart",
    "customXmlInsRangeStart",
    "customXmlMoveFromRangeStart",
    "del",
    "ins",
    "moveFrom",
    "moveFromRangeStart",
    "moveTo",
    "moveToRangeStart",
    "numberingChange",
    "pPrChange",
    "rPrChange",
    "sectPrChange",
    "tblGridChange",
    "tblPrChange",
    "tblPrExChange",
    "tcPrChange",
    "trPrChange",
};

bool IsAuthorElement(const xmlNode* node) {
  for (const char* name : kAuthorElements)
    if (IsElement(node, "w", name)) return true;
  return false;
}

}  // namespace

void CWinWord2007Importer::ReadFontTable(xmlNode* fonts) { CWordMLImporter::ReadFontTable(fonts); }

void CWinWord2007Importer::CollectAuthors(xmlNode* node) {
  for (; node; node = node->next) {
    if (IsAuthorElement(node)) {
      AddAuthor(node);
      continue;
    }
    if (node->children) CollectAuthors(node->children);
  }
}

void CWinWord2007Importer::AddAuthor(xmlNode* element) {
  int16_t found = 0;
  char* author = GetStringAttr(element, "author", &found);
  if (author) ::AddAuthor(author, paramBlock);
}
