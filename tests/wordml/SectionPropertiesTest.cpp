// The section-properties reader against small w:sectPr elements, the note
// properties, and MergePage.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "tests/wordml/TableTestSupport.h"

namespace {

// Reads short section elements into a Page and compares the result with expected values and an
// exact list of change bits. In the table-driven test each case gets a new importer and a Page
// from InitPage, may seed fields, and is then read with the reset argument at 1; a seed that
// survives shows what the reader leaves alone. Seeding therefore has to come after InitPage and
// before the read. The other tests cover number-format codes, ReadNoteProperties called directly,
// a read that keeps earlier bits, and MergePage, which copies by the source's change bits.
struct SectionCase {
  const char* name;
  // The children of the w:sectPr. Only a pointer is kept, so a text built at run time needs a
  // named string that outlives the loop, as fourteen does.
  const char* xml;
  std::function<void(Page*)> before;  // what the Page holds before the element
  std::function<bool(const Page&)> check;
  // Compared as a whole vector with the result of SetBits, so keep the numbers ascending; an empty
  // list states that the element marks nothing.
  std::vector<int32_t> bits;  // exactly the change bits set
};

// Column i is i * 100 wide with a space of i, so the twelfth, at index 11, holds 1200 and 12. Two
// more follow, and the case checks that index 11 still has those values.
std::string FourteenColumns() {
  std::string columns;
  for (int i = 1; i <= 14; i++)
    columns += "<w:col w:w=\"" + std::to_string(i * 100) + "\" w:space=\"" + std::to_string(i) + "\"/>";
  return columns;
}

TEST(SectionProperties, ElementsSetTheirFieldsAndBits) {
  auto none = [](Page*) {};
  const std::string fourteen = "<w:cols w:num=\"3\" w:equalWidth=\"0\">" + FourteenColumns() + "</w:cols>";
  // Border cases add up the sides in borderType: top 1, bottom 2, right 4, left 8. Top and bottom
  // give 3 even with the top named twice, and the later top wins: its w:sz of 8 eighths of a point
  // becomes 20 twentieths. An art border counts w:sz in whole points, so 10 becomes 200. Bit 25
  // goes with a change of borderType, so a left side on a Page that already holds 8 marks bit 27
  // alone.
  const std::vector<SectionCase> cases = {
      {"landscape without a size",
       "<w:pgSz w:orient=\"landscape\"/>",
       none,
       [](const Page& p) { return p.orientation == 1 && p.pageWidth == 12240 && p.pageHeight == 15840; },
       {8}},
      {"an unknown orientation keeps the field",
       "<w:pgSz w:w=\"100\" w:h=\"200\" w:orient=\"sideways\"/>",
       [](Page* p) { p->orientation = 1; },
       [](const Page& p) { return p.orientation == 1 && p.pageWidth == 100 && p.pageHeight == 200; },
       {1, 2, 8}},
      {"a number's leading digits; past 16 bits the largest they hold",
       "<w:pgSz w:w=\"12x\" w:h=\"70000\"/>",
       none,
       [](const Page& p) { return p.pageWidth == 12 && p.pageHeight == 32767; },
       {1, 2}},
      {"left margin only",
       "<w:pgMar w:left=\"720\"/>",
       none,
       [](const Page& p) { return p.leftMargin == 720 && p.rightMargin == 1800; },
       {3}},
      {"every margin",
       "<w:pgMar w:top=\"1\" w:right=\"2\" w:bottom=\"3\" w:left=\"4\" w:header=\"5\" w:footer=\"6\" "
       "w:gutter=\"7\"/>",
       none,
       [](const Page& p) {
         return p.topMargin == 1 && p.rightMargin == 2 && p.bottomMargin == 3 && p.leftMargin == 4 &&
                p.headerEdge == 5 && p.footerEdge == 6 && p.gutter == 7;
       },
       {3, 4, 5, 6, 15, 18, 19}},
      {"fourteen columns of unequal widths",
       fourteen.c_str(),
       [](Page* p) { p->notEqualWidthColumns = 0; },
       [](const Page& p) {
         // The count of 3 comes from w:num, not from the fourteen children. The flag is the
         // inverse of w:equalWidth, seeded with 0 so that the 1 must come from the element.
         return p.columns == 3 && p.notEqualWidthColumns == 1 && p.columnsDesc.columnWidth[0] == 100 &&
                p.columnsDesc.columnSpace[0] == 1 && p.columnsDesc.columnWidth[11] == 1200 &&
                p.columnsDesc.columnSpace[11] == 12;
       },
       {10, 13, 14}},
      {"column children without equalWidth",
       "<w:cols w:space=\"720\"><w:col w:w=\"100\" w:space=\"5\"/></w:cols>",
       none,
       [](const Page& p) { return p.spaceBetweenColumns == 720 && p.columnsDesc.columnWidth[0] == 0; },
       {11}},
      {"equal widths and a line between",
       "<w:cols w:sep=\"1\" w:equalWidth=\"true\"><w:col w:w=\"100\"/></w:cols>",
       [](Page* p) { p->notEqualWidthColumns = 1; },
       [](const Page& p) {
         // With equal widths the w:col child is passed over: its 100 is not stored and bit 14
         // stays clear. The seeded flag of 1 has to be written back to 0.
         return p.lineBetweenColumns == 1 && p.notEqualWidthColumns == 0 && p.columnsDesc.columnWidth[0] == 0;
       },
       {12, 13}},
      {"line numbers from 0, new section",
       "<w:lnNumType w:start=\"0\" w:restart=\"newSection\"/>",
       [](Page* p) { p->lineNumber.countBy = 7; },
       [](const Page& p) {
         const LineNumber& n = p.lineNumber;
         // A w:start of 0 comes out as startAt 1. The seeded countBy of 7 stays because the
         // element gives no count.
         return n.hasLineNumber == 1 && n.startAt == 1 && n.restartType == 2 && n.countBy == 7;
       },
       {23}},
      {"line numbers: the later count wins, no restart keeps the kind",
       "<w:lnNumType w:countBy=\"5\" w:count-by=\"3\" w:distance=\"360\"/>",
       [](Page* p) { p->lineNumber.restartType = 9; },
       [](const Page& p) {
         const LineNumber& n = p.lineNumber;
         // Both spellings write countBy, and the one written later replaces 5 with 3. Without
         // w:restart the seeded 9 survives.
         return n.countBy == 3 && n.fromText == 360 && n.restartType == 9;
       },
       {23}},
      {"line numbers restart on each page, and for an odd word",
       "<w:lnNumType w:restart=\"sometimes\"/>",
       none,
       [](const Page& p) { return p.lineNumber.restartType == 3; },
       {23}},
      {"page numbers without start continue",
       "<w:pgNumType/>",
       [](Page* p) {
         // Seeds a restart at 9. The empty element turns restartType from 2 to 1 but leaves
         // startAt alone, so a startAt by itself does not mean that numbering restarts.
         p->pageNumber.startAt = 9;
         p->pageNumber.restartType = 2;
       },
       [](const Page& p) {
         return p.pageNumber.hasPageNumber == 1 && p.pageNumber.restartType == 1 && p.pageNumber.startAt == 9;
       },
       {24}},
      {"page numbers restart at 5",
       "<w:pgNumType w:start=\"5\"/>",
       none,
       [](const Page& p) { return p.pageNumber.startAt == 5 && p.pageNumber.restartType == 2; },
       {24}},
      {"chapter numbers",
       "<w:pgNumType w:chapStyle=\"2\" w:chapSep=\"emDash\"/>",
       none,
       [](const Page& p) {
         const PageNumber& n = p.pageNumber;
         // A chapter style of 2 puts 2 in hasChapterNumber as well, so it must not be compared
         // with 1. The separator code 4 depends on w:chapStyle: the next case has the same
         // w:chapSep without it and expects 0.
         return n.hasChapterNumber == 2 && n.headingLevel == 2 && n.separator == 4;
       },
       {24}},
      {"a chapter separator without a chapter style",
       "<w:pgNumType w:chapSep=\"emDash\"/>",
       none,
       [](const Page& p) { return p.pageNumber.separator == 0 && p.pageNumber.hasChapterNumber == 0; },
       {24}},
      {"top and bottom page borders, the top one twice",
       "<w:pgBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"double\"/>"
       "<w:top w:val=\"single\" w:sz=\"8\"/><w:between w:val=\"single\"/></w:pgBorders>",
       none,
       [](const Page& p) { return p.borderType == 3 && p.borderTop.borderSize == 20 && p.borderArt == 0; },
       {25, 26, 28}},
      {"a side the borders had already",
       "<w:pgBorders><w:left w:val=\"single\"/></w:pgBorders>",
       [](Page* p) { p->borderType = 8; },
       [](const Page& p) { return p.borderType == 8; },
       {27}},
      {"an art border",
       "<w:pgBorders><w:right w:val=\"apples\" w:sz=\"10\"/></w:pgBorders>",
       none,
       [](const Page& p) { return p.borderType == 4 && p.borderArt == 1 && p.borderRight.borderSize == 200; },
       {25, 29, 30}},
      {"borders behind the text, from the page edge",
       "<w:pgBorders w:zOrder=\"back\" w:offset-from=\"page\"/>",
       none,
       [](const Page& p) { return p.borderOptions == 0x82 && p.borderType == 0; },
       {32}},
      {"borders in front, from the text",
       "<w:pgBorders w:z-order=\"front\" w:offsetFrom=\"text\"/>",
       none,
       [](const Page& p) { return p.borderOptions == 0; },
       {32}},
      {"title page", "<w:titlePg/>", none, [](const Page& p) { return p.titlePage == 1; }, {35}},
      {"title page off",
       "<w:titlePg w:val=\"0\"/>",
       [](Page* p) { p->titlePage = 1; },
       [](const Page& p) { return p.titlePage == 0; },
       {35}},
      {"title page with a word that is not true",
       "<w:titlePg w:val=\"perhaps\"/>",
       none,
       [](const Page& p) { return p.titlePage == 0; },
       {35}},
      {"footnotes restart on each page",
       "<w:footnotePr><w:numRestart w:val=\"eachPage\"/></w:footnotePr>",
       [](Page* p) { p->footnote.format = 6; },
       [](const Page& p) {
         const NoteFormat& n = p.footnote;
         // Only w:numRestart is given, so the seeded format 6 stays: the children change single
         // fields of the NoteFormat and do not replace the record.
         return n.hasNotes == 1 && n.restartType == 3 && n.format == 6 && n.startAt == 1 &&
                n.pagePlacement == 1;
       },
       {21}},
      {"endnotes at the end of the document",
       "<w:endnotePr><w:pos w:val=\"docEnd\"/><w:numFmt w:val=\"lowerRoman\"/><w:numStart w:val=\"3\"/>"
       "</w:endnotePr>",
       none,
       [](const Page& p) {
         const NoteFormat& n = p.endnote;
         return n.hasNotes == 1 && n.docPlacement == 2 && n.format == 5 && n.startAt == 3;
       },
       {22}},
      {"vertical alignment",
       "<w:vAlign w:val=\"center\"/>",
       none,
       [](const Page& p) { return p.textVerticalAlignment == 2; },
       {33}},
      {"vertical alignment without val",
       "<w:vAlign/>",
       [](Page* p) { p->textVerticalAlignment = 3; },
       [](const Page& p) { return p.textVerticalAlignment == 3; },
       {}},
      {"text flow",
       "<w:textFlow w:val=\"tbRl\"/>",
       none,
       [](const Page& p) { return p.textFlow == 1; },
       {20}},
      {"the .docx text direction is not read",
       "<w:textDirection w:val=\"tbRl\"/>",
       none,
       [](const Page& p) { return p.textFlow == 0; },
       {}},
      {"right to left", "<w:bidi/>", none, [](const Page& p) { return p.direction == 1; }, {7}},
      {"left to right",
       "<w:bidi w:val=\"0\"/>",
       [](Page* p) { p->direction = 1; },
       [](const Page& p) { return p.direction == 0; },
       {7}},
      {"right-to-left gutter without val",
       "<w:rtlGutter/>",
       none,
       [](const Page& p) { return p.rtlGutter == 1; },
       {16}},
      {"right-to-left gutter of 5",
       "<w:rtlGutter w:val=\"5\"/>",
       none,
       [](const Page& p) { return p.rtlGutter == 5; },
       {16}},
      {"recognised and unread elements",
       "<w:hdr/><w:ftr/><w:type w:val=\"continuous\"/><w:paperSrc w:first=\"1\"/><w:formProt/>"
       "<w:noEndnote/><w:docGrid w:linePitch=\"360\"/><w:headerReference w:type=\"default\"/>",
       none,
       [](const Page& p) { return p.pageWidth == 12240; },
       {}},
      {"names in any case; another prefix is skipped",
       "<w:PGSZ w:w=\"100\"/><wx:pgMar w:left=\"1\"/>",
       none,
       [](const Page& p) { return p.pageWidth == 100 && p.leftMargin == 1800; },
       {1}},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirectImporter direct;
    Page page;
    InitPage(&page, 0);
    c.before(&page);
    SetParam(&page, 60);  // cleared by the reset
    WordFragment fragment(Wrapped("sectPr", c.xml));
    direct.importer->ReadSectionProperties(fragment.First(), &page, nullptr, 1);
    EXPECT_TRUE(c.check(page));
    // No case lists bit 60, so this also fails if the reset misses the bit marked before the read.
    EXPECT_EQ(SetBits(&page), c.bits);
    // A Page is identified by its w:sectPr node: asking for the node's id again must give the
    // value the read stored.
    EXPECT_EQ(page.uniqueBits, GetOrMakeId(fragment.First()));
  }
}

// Pages and notes have separate codes for the same word: upperRoman is 2 for a page and 6 for a
// note. The words ordinal and chicago have note codes of their own, 9 and 14, but as page formats
// they give 1, the code of decimal.
TEST(SectionProperties, PageNumberFormatsTakeTheWritersCodes) {
  const struct {
    const char* format;
    int16_t page;  // PageNumber.format
    int16_t note;  // NoteFormat.format, as PageNumberFormatKeywords gives it
  } cases[] = {
      {"decimal", 1, 1},      {"upperRoman", 2, 6}, {"lowerRoman", 3, 5}, {"upperLetter", 4, 8},
      {"lower-letter", 5, 7}, {"ordinal", 1, 9},    {"chicago", 1, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    DirectImporter direct;
    Page page;
    InitPage(&page, 0);
    std::string value = std::string("w:val=\"") + c.format + "\"";
    WordFragment fragment(Wrapped("sectPr", std::string("<w:pgNumType w:fmt=\"") + c.format +
                                                "\"/><w:footnotePr><w:numFmt " + value +
                                                "/></w:footnotePr>"));
    direct.importer->ReadSectionProperties(fragment.First(), &page, nullptr, 1);
    EXPECT_EQ(page.pageNumber.format, c.page);
    EXPECT_EQ(page.footnote.format, c.note);
  }
}

// The reader is given a bare NoteFormat and no Page, so bits 21 and 22 in the cases above have to
// be marked by its caller. The separator text is seeded because no child names it and it must
// survive.
TEST(SectionProperties, NotePropertiesSetNoBitAndPassOverOtherChildren) {
  DirectImporter direct;
  NoteFormat format = kDefaultFootnoteFormat;
  std::strcpy(format.separator, "sep");
  WordFragment fragment(
      "<w:footnotePr><w:footnote w:id=\"-1\"/><w:pos w:val=\"beneathText\"/><w:pos w:val=\"sideways\"/>"
      "<w:numStart w:val=\"4\"/><w:numRestart/></w:footnotePr>");
  direct.importer->ReadNoteProperties(fragment.First(), &format);
  EXPECT_EQ(format.hasNotes, 1);
  // The word beneathText gives 0, and the unknown word in the second w:pos leaves that value in
  // place.
  EXPECT_EQ(format.pagePlacement, 0);
  EXPECT_EQ(format.docPlacement, kDefaultFootnoteFormat.docPlacement);
  EXPECT_EQ(format.startAt, 4);
  EXPECT_EQ(format.restartType, kDefaultFootnoteFormat.restartType);
  EXPECT_STREQ(format.separator, "sep");
}

TEST(SectionProperties, WithoutResetTheBitsAdd) {
  DirectImporter direct;
  Page page;
  InitPage(&page, 0);
  WordFragment first(Wrapped("sectPr", "<w:pgMar w:left=\"1\"/>"));
  WordFragment second(Wrapped("sectPr", "<w:titlePg/>"));
  direct.importer->ReadSectionProperties(first.First(), &page, nullptr, 1);
  // The last argument of 0 keeps bit 3 from the first read; a reset here would leave only bit 35.
  direct.importer->ReadSectionProperties(second.First(), &page, nullptr, 0);
  EXPECT_EQ(SetBits(&page), (std::vector<int32_t>{3, 35}));
}

TEST(SectionProperties, MergePageCopiesWhatTheSourceMarks) {
  DirectImporter direct;
  Page source;
  Page destination;
  InitPage(&source, 0);
  InitPage(&destination, 1);
  for (int i = 0; i < kMaxColumns; i++) {
    source.columnsDesc.columnWidth[i] = int16_t(100 + i);
    source.columnsDesc.columnSpace[i] = int16_t(i);
  }
  // Neither this field nor uniqueBits is marked below, so setting them in the source must have no
  // effect on the destination.
  source.leftMargin = 5;
  source.uniqueBits = 77;
  source.footnote.startAt = 9;
  std::strcpy(source.footnote.separator, "---");

  Page before = destination;
  direct.importer->MergePage(&destination, &source);
  EXPECT_EQ(std::memcmp(&before, &destination, sizeof before), 0) << "an empty mask changes nothing";

  // Bit 14 stands for the whole columnsDesc and bit 21 for the whole footnote record, so two marks
  // bring over the widths and spaces of all columns, startAt and the separator text.
  SetParam(&source, 14);
  SetParam(&source, 21);
  direct.importer->MergePage(&destination, &source);
  for (int i = 0; i < kMaxColumns; i++) {
    EXPECT_EQ(destination.columnsDesc.columnWidth[i], 100 + i);
    EXPECT_EQ(destination.columnsDesc.columnSpace[i], i);
  }
  EXPECT_EQ(destination.footnote.startAt, 9);
  EXPECT_STREQ(destination.footnote.separator, "---");
  EXPECT_EQ(destination.leftMargin, before.leftMargin);
  // The destination keeps its own identity; the source's 77 belongs to the Page it was set on.
  EXPECT_EQ(destination.uniqueBits, before.uniqueBits);
  EXPECT_EQ(SetBits(&destination), (std::vector<int32_t>{14, 21}));
}

}  // namespace
