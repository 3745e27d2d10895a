// Section format: the section-properties reader, which fills a Page from a
// w:sectPr (page size and margins, columns, page borders, line and page
// numbering, note formats, vertical alignment, title page, direction), the
// note-properties reader, and MergePage, which layers one Page's set fields
// over another's. Header and footer references, the paper source, the form
// protection, w:docGrid and the .docx w:textDirection are passed over.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "model/OFieldDescriptions.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_element_rows.h"
#include "wordml/OL_WordML_imp_records.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

// Fills a Page from the children of one w:sectPr in document order. ReadSectionProperties offers
// each child first to kSimpleRows, where one element gives one field, and then to kElementRows,
// whose readers take an element apart attribute by attribute. A reader writes a value into the
// Page and marks it with SetParam and its PageBit, so that a field nobody gave stays told apart
// from one given as zero. Those marks are what lets one Page be layered over another in MergePage.
// Footnote and endnote formats share ReadNoteProperties, which knows nothing of the Page and
// leaves the marking to its callers.
static const char kUnit[] = "OL_WordML(imp)";

namespace {

using namespace wordml_rows;

// The page-number formats as the RTF writer numbers them; note formats keep
// the codes of PageNumberFormatKeywords.
constexpr KeywordRow kPageNumberStyleRows[] = {
    {"decimal", 1}, {"upper-roman", 2}, {"lower-roman", 3}, {"upper-letter", 4}, {"lower-letter", 5},
};
constexpr KeywordTable kPageNumberStyleTable = {
    kPageNumberStyleRows, int16_t(sizeof kPageNumberStyleRows / sizeof kPageNumberStyleRows[0]), 1};

// Restart kinds of w:lnNumType.
constexpr KeywordRow kLineRestartRows[] = {{"new-page", 3}, {"new-section", 2}, {"continuous", 1}};
// The first 3 is the number of rows, written by hand where the table above computes it, so a row
// added to kLineRestartRows needs it raised too.
constexpr KeywordTable kLineRestartTable = {kLineRestartRows, 3, 3};

// The attribute as a 16-bit number (a measure in that unit) into the field;
// false when it is absent.
bool ReadNumber(const xmlNode* element, const char* name, int16_t* field,
                MeasureUnit unit = MeasureUnit::kNumber) {
  // An absent attribute leaves the field alone, so what it held before survives and the caller can
  // skip the mark. A value beyond 16 bits is clamped, not wrapped: 40000 twips is stored as 32767.
  int16_t found = 0;
  int32_t value = GetMeasureAttr(element, name, &found, unit);
  if (found) *field = ClampTo<int16_t>(value);
  return found != 0;
}

void ReadPageBorders(xmlNode* element, Page* page) {
  int16_t found = 0;
  char* order = GetStringAttrAny(element, &found, 2, "zOrder", "z-order");
  // Presence alone sets the mark: an order other than "back" adds no flag but still counts as
  // given.
  if (found) {
    if (order && CompareNames(order, "back") == 0) page->borderOptions |= kBorderBehindText;
    SetParam(page, PageBit::borderOptions);
  }
  // The variable found is used again here, so the test below relies on the lookup writing it even
  // when the attribute is absent.
  char* offset = GetStringAttrAny(element, &found, 2, "offsetFrom", "offset-from");
  if (found) {
    if (offset && CompareNames(offset, "page") == 0) page->borderOptions |= kBorderFromPageEdge;
    SetParam(page, PageBit::borderOptions);
  }
  const struct {
    const char* name;
    Border Page::*border;
    int16_t flag;
    int32_t bit;
  } sides[] = {{"top", &Page::borderTop, kTopSide, PageBit::borderTop},
               {"left", &Page::borderLeft, kLeftSide, PageBit::borderLeft},
               {"bottom", &Page::borderBottom, kBottomSide, PageBit::borderBottom},
               {"right", &Page::borderRight, kRightSide, PageBit::borderRight}};
  // Kept to see whether the loop adds a side that was not there yet; an element without side
  // children leaves the borderType mark alone.
  int16_t before = page->borderType;
  for (xmlNode* child = element->children; child; child = child->next) {
    for (const auto& side : sides) {
      if (!IsElement(child, "w", side.name)) continue;
      // The four sides have a Border each but share the page's one borderArt, which is therefore
      // marked only once a side has made it nonzero.
      ReadBorder(child, &(page->*side.border), &page->borderArt);
      page->borderType |= side.flag;
      SetParam(page, side.bit);
      if (page->borderArt != 0) SetParam(page, PageBit::borderArt);
      break;
    }
  }
  if (page->borderType != before) SetParam(page, PageBit::borderType);
}

void ReadLineNumbering(xmlNode* element, LineNumber* numbering) {
  numbering->hasLineNumber = 1;
  ReadNumber(element, "countBy", &numbering->countBy);
  // Both spellings fill the same field; if an element has both, this one wins, being read last.
  ReadNumber(element, "count-by", &numbering->countBy);
  ReadNumber(element, "distance", &numbering->fromText, MeasureUnit::kTwips);
  int16_t found = 0;
  int32_t start = GetIntAttr(element, "start", &found);
  // The file counts from zero and startAt from one: a start of 0 becomes 1, and 4 becomes 5. The
  // sum is made in 64 bits so that the largest 32-bit start cannot overflow before it is clamped.
  if (found) numbering->startAt = ClampTo<int16_t>(int64_t(start) + 1);
  char* restart = GetStringAttr(element, "restart", &found);
  if (found) numbering->restartType = int16_t(LookupKeyword(kLineRestartTable, restart));
}

void ReadPageNumbering(xmlNode* element, PageNumber* numbering) {
  numbering->hasPageNumber = 1;
  int16_t found = 0;
  char* format = GetStringAttr(element, "fmt", &found);
  if (format) numbering->format = int16_t(LookupKeyword(kPageNumberStyleTable, format));
  // A start number makes the numbering restart (2); without one it goes on from before (1) and
  // startAt is not touched.
  numbering->restartType = ReadNumber(element, "start", &numbering->startAt) ? 2 : 1;
  if (ReadNumber(element, "chapStyle", &numbering->headingLevel)) {
    // The heading level doubles as the switch: chapStyle 2 gives 2 in both fields, and 0 leaves
    // chapter numbers off. The separator is read only when chapStyle is there.
    numbering->hasChapterNumber = numbering->headingLevel;
    char* separator = GetStringAttr(element, "chapSep", &found);
    if (separator) numbering->separator = int16_t(ChapterSeparatorKeywords(separator));
  }
}

void ReadColumns(xmlNode* element, Page* page) {
  if (ReadNumber(element, "num", &page->columns)) SetParam(page, PageBit::columns);
  int16_t found = 0;
  int16_t line = GetBoolAttr(element, "sep", &found);
  if (found) {
    page->lineBetweenColumns = line ? 1 : 0;
    SetParam(page, PageBit::lineBetweenColumns);
  }
  if (ReadNumber(element, "space", &page->spaceBetweenColumns, MeasureUnit::kTwips))
    SetParam(page, PageBit::spaceBetweenColumns);
  int16_t equal = GetBoolAttr(element, "equalWidth", &found);
  // Widths of single columns are read only when equalWidth is given and false; otherwise the w:col
  // children are ignored and columnsDesc stays unmarked.
  if (!found) return;
  page->notEqualWidthColumns = equal ? 0 : 1;
  SetParam(page, PageBit::notEqualWidthColumns);
  if (equal) return;
  int16_t place = 0;
  for (xmlNode* child = element->children; child && place < kMaxColumns; child = child->next) {
    if (!IsElement(child, "w", "col")) continue;
    ReadNumber(child, "w", &page->columnsDesc.columnWidth[place], MeasureUnit::kTwips);
    ReadNumber(child, "space", &page->columnsDesc.columnSpace[place], MeasureUnit::kTwips);
    // Every w:col takes a place, even one without w or space, so later columns keep their
    // position. Columns from kMaxColumns on are dropped by the loop's condition, which keeps the
    // writes inside the arrays.
    place++;
  }
  SetParam(page, PageBit::columnsDesc);
}

// A name listed here is never offered to kElementRows, since ReadSectionProperties goes on to the
// next child once a simple row has taken it.
constexpr SimpleRow<Page> kSimpleRows[] = {
    {"vAlign", &Page::textVerticalAlignment, PageBit::textVerticalAlignment,
     KeywordsValue<SectionVerticalAlignKeywords>},
    {"titlePg", &Page::titlePage, PageBit::titlePage, OnOffValue},
    {"textFlow", &Page::textFlow, PageBit::textFlow, KeywordsValue<SectionTextFlowKeywords>},
    {"bidi", &Page::direction, PageBit::direction, OnOffValue},
};

using ElementReader = void (*)(xmlNode* element, CWordMLImporter* importer, Page* page);

// One mark covers the whole note format, so even an empty w:footnotePr counts as given.
void ReadFootnoteFormat(xmlNode* element, CWordMLImporter* importer, Page* page) {
  importer->ReadNoteProperties(element, &page->footnote);
  SetParam(page, PageBit::footnote);
}

void ReadEndnoteFormat(xmlNode* element, CWordMLImporter* importer, Page* page) {
  importer->ReadNoteProperties(element, &page->endnote);
  SetParam(page, PageBit::endnote);
}

void ReadPageSize(xmlNode* element, CWordMLImporter*, Page* page) {
  if (ReadNumber(element, "w", &page->pageWidth, MeasureUnit::kTwips)) SetParam(page, PageBit::pageWidth);
  if (ReadNumber(element, "h", &page->pageHeight, MeasureUnit::kTwips)) SetParam(page, PageBit::pageHeight);
  int16_t found = 0;
  char* orientation = GetStringAttr(element, "orient", &found);
  // Orientation is not worked out from the measures: a page of 15840 by 12240 twips without orient
  // leaves the field and its mark as they were.
  if (!found) return;
  if (orientation && CompareNames(orientation, "portrait") == 0)
    page->orientation = 0;
  else if (orientation && CompareNames(orientation, "landscape") == 0)
    page->orientation = 1;
  SetParam(page, PageBit::orientation);
}

void ReadPageMargins(xmlNode* element, CWordMLImporter*, Page* page) {
  const struct {
    const char* name;
    int16_t Page::*field;
    int32_t bit;
  } margins[] = {{"top", &Page::topMargin, PageBit::topMargin},
                 {"right", &Page::rightMargin, PageBit::rightMargin},
                 {"bottom", &Page::bottomMargin, PageBit::bottomMargin},
                 {"left", &Page::leftMargin, PageBit::leftMargin},
                 {"header", &Page::headerEdge, PageBit::headerEdge},
                 {"footer", &Page::footerEdge, PageBit::footerEdge},
                 {"gutter", &Page::gutter, PageBit::gutter}};
  // Each margin is marked by itself, so an element that gives only top and left leaves the other
  // five to the Page beneath it in a merge.
  for (const auto& margin : margins)
    if (ReadNumber(element, margin.name, &(page->*margin.field), MeasureUnit::kTwips))
      SetParam(page, margin.bit);
}

void ReadPageBorderElement(xmlNode* element, CWordMLImporter*, Page* page) { ReadPageBorders(element, page); }

void ReadLineNumberElement(xmlNode* element, CWordMLImporter*, Page* page) {
  ReadLineNumbering(element, &page->lineNumber);
  SetParam(page, PageBit::lineNumber);
}

void ReadPageNumberElement(xmlNode* element, CWordMLImporter*, Page* page) {
  ReadPageNumbering(element, &page->pageNumber);
  SetParam(page, PageBit::pageNumber);
}

void ReadColumnElement(xmlNode* element, CWordMLImporter*, Page* page) { ReadColumns(element, page); }

// No number says the gutter is on the right.
void ReadRightGutter(xmlNode* element, CWordMLImporter*, Page* page) {
  if (!ReadNumber(element, "val", &page->rtlGutter)) page->rtlGutter = 1;
  SetParam(page, PageBit::rtlGutter);
}

// All readers share one signature so that a single table can hold them; only the two note readers
// use the importer, to reach ReadNoteProperties.
struct ElementRow {
  const char* name;
  ElementReader read;
};
constexpr ElementRow kElementRows[] = {
    {"footnotePr", ReadFootnoteFormat},
    {"endnotePr", ReadEndnoteFormat},
    {"pgSz", ReadPageSize},
    {"pgMar", ReadPageMargins},
    {"pgBorders", ReadPageBorderElement},
    {"lnNumType", ReadLineNumberElement},
    {"pgNumType", ReadPageNumberElement},
    {"cols", ReadColumnElement},
    {"rtlGutter", ReadRightGutter},
};

}  // namespace

// Sets hasNotes even for a null or empty element. A w:pos fills one of two fields by its value:
// "beneath-text" and "page-bottom" set pagePlacement, "sect-end" and "doc-end" set docPlacement,
// and any other value changes neither.
void CWordMLImporter::ReadNoteProperties(xmlNode* element, NoteFormat* format) {
  format->hasNotes = 1;
  int16_t found = 0;
  for (xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
    if (IsElement(child, "w", "pos")) {
      char* value = GetStringAttr(child, "val", &found);
      if (!value) continue;
      if (CompareNames(value, "beneath-text") == 0)
        format->pagePlacement = 0;
      else if (CompareNames(value, "page-bottom") == 0)
        format->pagePlacement = 1;
      else if (CompareNames(value, "sect-end") == 0)
        format->docPlacement = 1;
      else if (CompareNames(value, "doc-end") == 0)
        format->docPlacement = 2;
    } else if (IsElement(child, "w", "numFmt")) {
      char* value = GetStringAttr(child, "val", &found);
      if (value) format->format = int16_t(PageNumberFormatKeywords(value));
    } else if (IsElement(child, "w", "numStart")) {
      // Stored as it stands, unlike the start of line numbering: a numStart of 1 stays 1.
      ReadNumber(child, "val", &format->startAt);
    } else if (IsElement(child, "w", "numRestart")) {
      char* value = GetStringAttr(child, "val", &found);
      if (value) format->restartType = int16_t(NoteRestartKeywords(value));
    }
  }
}

void CWordMLImporter::ReadSectionProperties(xmlNode* element, Page* page, TStyle*, int16_t reset) {
  // Clears the marks but not the values, so old values stay in the Page without counting as given.
  // With any other reset the marks of earlier readings add up.
  if (reset == 1) std::memset(page->changeBits, 0, sizeof page->changeBits);
  page->uniqueBits = GetOrMakeId(element);
  for (xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
    if (ReadSimpleElement(child, page, kSimpleRows)) continue;
    if (const ElementRow* row = FindRow(child, kElementRows)) row->read(child, this, page);
  }
}

// Driven by the kPageFields table, so a field of Page takes part in the merge only if it is listed
// there.
void CWordMLImporter::MergePage(Page* destination, const Page* source) {
  MergeTableFields<kPageFields>(destination, source);
}
