// The .docx versions of the font-list and author readers: the font list of
// "word/fontTable.xml", and the authors of the revision marks and comments of
// the body and of the comments part.
#include <array>
#include <cstddef>
#include <cstdint>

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

// The span of kAuthorElements whose names begin with each letter: the
// names are in the order of their first letters.
struct LetterSpan {
  uint8_t first = 0, end = 0;
};
using LetterSpans = std::array<LetterSpan, 26>;

constexpr LetterSpans SpansOf() {
  LetterSpans spans{};
  constexpr uint8_t count = uint8_t(sizeof kAuthorElements / sizeof kAuthorElements[0]);
  for (uint8_t i = 0; i < count; i++) {
    LetterSpan& span = spans[size_t(kAuthorElements[i][0] - 'a')];
    if (span.end == 0) span.first = i;
    span.end = uint8_t(i + 1);
  }
  return spans;
}
constexpr LetterSpans kAuthorSpans = SpansOf();

bool IsAuthorElement(const xmlNode* node) {
  if (!node || node->type != XML_ELEMENT_NODE || !node->name) return false;
  // A name told by its first letter, case aside, is compared with those of
  // that letter alone; one that begins with a '-', which names pass over,
  // with them all.
  const uint8_t first = node->name[0];
  size_t from = 0, to = sizeof kAuthorElements / sizeof kAuthorElements[0];
  if (first != '-') {
    const uint8_t letter = uint8_t(first | 0x20);
    if (letter < 'a' || letter > 'z') return false;
    from = kAuthorSpans[letter - 'a'].first;
    to = kAuthorSpans[letter - 'a'].end;
  }
  for (size_t i = from; i < to; i++)
    if (IsElement(node, "w", kAuthorElements[i])) return true;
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
    if (WalksInto(node)) CollectAuthors(node->children);
  }
}

void CWinWord2007Importer::AddAuthor(xmlNode* element) {
  CopiedStringAttr author(element, "author");
  if (author.text) ::AddAuthor(author.text, paramBlock);
}
