// Section formats in the store: a Page written as its element by change bits,
// columns, note formats, border colours, failures, and read back over a block.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "records/OStoryPage.h"
#include "tests/records/RecordTestSupport.h"

namespace {

using namespace records_test;

// Every field a value of its own and every change bit set, as the story writer
// gives the first section run of a story. The border tints have the reds 11
// (top), 12 (left), 13 (bottom) and 14 (right).
Page DistinctPage() {
  // Both directions compare against this page, so two calls have to give the same bytes: several
  // tests compare whole structs with memcmp, where one differing byte, even behind a string's
  // terminator, is a failure.
  Page p;
  InitPage(&p, 2);
  std::memset(p.changeBits, 0xFF, sizeof p.changeBits);
  p.uniqueBits = 0x7001;
  p.position = 123456;
  p.styleTag = -654321;
  // The counter hands out 300, 301, 302 and so on with even numbers negated, so pageWidth gets
  // -300 and pageHeight 301. Both signs therefore reach the stored text.
  Counter c{300};
  // The order of this list fixes the literals in the test that sets every bit. These 26 fields
  // take 300 to 325, so adding or moving one shifts every later number, down to the border values,
  // and the expected lists must change with it.
  for (int16_t* f : {&p.pageWidth,
                     &p.pageHeight,
                     &p.leftMargin,
                     &p.topMargin,
                     &p.rightMargin,
                     &p.bottomMargin,
                     &p.direction,
                     &p.orientation,
                     &p.margination,
                     &p.columns,
                     &p.spaceBetweenColumns,
                     &p.lineBetweenColumns,
                     &p.notEqualWidthColumns,
                     &p.gutter,
                     &p.rtlGutter,
                     &p.headers,
                     &p.headerEdge,
                     &p.footerEdge,
                     &p.textFlow,
                     &p.borderType,
                     &p.borderArt,
                     &p.borderMarginMeasurement,
                     &p.borderOptions,
                     &p.textVerticalAlignment,
                     &p.mirrorMargins,
                     &p.titlePage}) {
    *f = c.Next();
  }
  // Width and space alternate, so the twelve pairs use up 326 to 349. The footnote then starts at
  // 350 and the endnote at 356.
  for (int i = 0; i < kMaxColumns; i++) {
    p.columnsDesc.columnWidth[i] = c.Next();
    p.columnsDesc.columnSpace[i] = c.Next();
  }
  for (NoteFormat* note : {&p.footnote, &p.endnote}) {
    for (int16_t* f : {&note->hasNotes, &note->format, &note->restartType, &note->startAt,
                       &note->docPlacement, &note->pagePlacement}) {
      *f = c.Next();
    }
  }
  // The quotes, the percent sign, the brackets and the byte 0xE9 all have to be escaped in the
  // stored text, while blanks and dashes stay as they are. The percent sign matters most:
  // unescaped, it would be taken for the start of an escape on reading.
  std::strcpy(p.footnote.separator, "-- \"100%\" [\xE9] --");
  std::strcpy(p.footnote.separatorContinuous, "~~~ cont ~~~");
  std::strcpy(p.endnote.separator, "<end>;");
  std::strcpy(p.endnote.separatorContinuous, "\t{more}");
  LineNumber& l = p.lineNumber;
  for (int16_t* f : {&l.hasLineNumber, &l.countBy, &l.startAt, &l.fromText, &l.restartType}) *f = c.Next();
  PageNumber& n = p.pageNumber;
  for (int16_t* f : {&n.hasPageNumber, &n.format, &n.hasChapterNumber, &n.headingLevel, &n.separator,
                     &n.restartType, &n.startAt}) {
    *f = c.Next();
  }
  uint16_t red = 11;
  for (Border* b : {&p.borderTop, &p.borderLeft, &p.borderBottom, &p.borderRight}) {
    b->borderSize = c.Next();
    b->borderType = c.Next();
    // Braces evaluate from left to right, so green takes its number before blue: the top border
    // gets 65000 + 376 = 65376 and then 377. The green values lie above 32767 on purpose, since a
    // signed 16-bit conversion would store 65376 as -160.
    b->borderTint = {red++, uint16_t(65000 + c.n++), uint16_t(c.n++)};
    b->borderSpace = c.Next();
  }
  return p;
}

// With the mask cleared, only the bits a test then sets with SetParam bring out a field, which
// keeps the expected element short.
Page EmptyMaskPage() {
  Page p;
  InitPage(&p, 2);
  std::memset(p.changeBits, 0, sizeof p.changeBits);
  return p;
}

// These keys are written whatever the mask says, and they come before every other key.
const std::vector<std::string> kThreeKeys = {"XPage_changeBits", "XPage_uniqueBits", "XPage_position"};

// The storage has to be declared before the run, because members are built in declaration order
// and the run is created under the storage's root stream.
class WritePageTest : public ::testing::Test {
 protected:
  WritePageTest() : storage(nullptr, 1), run(storage.GetRootStream(), "Page000", 1) {}
  CStorage storage;
  CStream run;
};

TEST_F(WritePageTest, ASectionRunIsStoredAsTheGoldenElement) {
  Page p = EmptyMaskPage();
  p.uniqueBits = 9;
  p.position = 250;
  // SetParam counts bits from the high end of each byte, and the mask is stored as a little-endian
  // 64-bit number. Bits 0 and 3 give 0x90 in byte 0, bits 21 and 23 give 0x05 in byte 2, bit 26
  // gives 0x20 in byte 3 and bit 40 gives 0x80 in byte 5, together 140738025554064. Bit 40 has no
  // field, yet it is kept in the stored mask.
  for (int bit : {0, 3, 21, 23, 26, 40}) SetParam(&p, bit);
  p.styleTag = 4;
  p.leftMargin = -1;
  p.footnote = {1, 2, 3, 4, 1, 0, "a \"b\"", ""};
  p.lineNumber = {1, 5, 1, 360, 2};
  // In the stored text s is the size, t the type, r, g and b the tint and p the space, so this
  // border becomes s8t1r255g0b128p24.
  p.borderTop = {8, 1, {255, 0, 128}, 24};
  EXPECT_EQ(WritePage(&run, &p, nullptr), 0);
  EXPECT_EQ(Dump(run.element),
            "<Page000 XPage_changeBits=\"140738025554064\" XPage_uniqueBits=\"9\" XPage_position=\"250\" "
            "XPage_styleTag=\"4\" XPage_leftMargin=\"-1\" XPage_borderTop=\"s8t1r255g0b128p24\">"
            "<FOOTNOTEFORMAT XFootnote_hasNotes=\"1\" XFootnote_format=\"2\" XFootnote_restartType=\"3\" "
            "XFootnote_startAt=\"4\" XFootnote_docPlacement=\"1\" XFootnote_pagePlacement=\"0\" "
            "XFootnote_separator=\"a %22b%22\" XFootnote_separatorContinuous=\"\"/>"
            "<LINENUMBER XLineNumber_hasLineNumber=\"1\" XLineNumber_countBy=\"5\" XLineNumber_startAt=\"1\" "
            "XLineNumber_fromText=\"360\" XLineNumber_restartType=\"2\"/>"
            "</Page000>");
}

// The page has a value in every field, so anything written beyond the fixed keys can only come
// from a set bit. The masks follow from the bit order: bit 1 is 0x40 in byte 0, so bits 0 and 1
// give 128 + 64 = 192, and bit 35 is 0x10 in byte 4, which is 16 times 2 to the 32nd, or
// 68719476736.
TEST_F(WritePageTest, TheMaskDecidesWhatIsWritten) {
  struct Case {
    std::vector<int> bits;
    const char* mask;
    std::vector<std::string> extra;
  } cases[] = {
      {{}, "0", {}},
      {{0}, "128", {"XPage_styleTag"}},
      {{0, 1}, "192", {"XPage_styleTag", "XPage_pageWidth"}},
      {{35}, "68719476736", {"XPage_titlePage"}},
      {{36, 63}, "72057628397666304", {}},  // no field behind these bits
      {{25}, "1073741824", {"XPage_borderType"}},
  };
  for (const Case& c : cases) {
    ColorDocument doc;
    // Each case writes to an element of its own. Keys left by an earlier case would otherwise
    // appear in the list of names.
    CStream element(storage.GetRootStream(), "Page", 1);
    Page p = DistinctPage();
    std::memset(p.changeBits, 0, sizeof p.changeBits);
    for (int bit : c.bits) SetParam(&p, bit);
    EXPECT_EQ(WritePage(&element, &p, &doc.block), 0);
    std::vector<std::string> names = kThreeKeys;
    names.insert(names.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(AttributeNames(element.element), names) << c.mask;
    EXPECT_EQ(Attribute(element.element, "XPage_changeBits"), c.mask);
    EXPECT_TRUE(ChildNames(element.element).empty()) << c.mask;
    EXPECT_TRUE(doc.colors.offered.empty()) << c.mask;
  }
}

// Keys appear in bit order, and the bits that stand for a child leave gaps between them: 14 is
// COLUMNS, and 21 to 24 are the two note formats, LINENUMBER and PAGENUMBER. The four border
// colours are offered by their reds, top, left, bottom, right. The mask of eight 0xFF bytes must
// come out as the unsigned 18446744073709551615, not as -1.
TEST_F(WritePageTest, EveryBitWritesEveryKeyAndChildInOrderAndOffersTheBorderColours) {
  ColorDocument doc;
  Page p = DistinctPage();
  EXPECT_EQ(WritePage(&run, &p, &doc.block), 0);
  // Each key carries its own field: the values are those DistinctPage gives.
  EXPECT_EQ(Attributes(run.element), (std::vector<std::pair<std::string, std::string>>{
                                         {"XPage_changeBits", "18446744073709551615"},
                                         {"XPage_uniqueBits", "28673"},
                                         {"XPage_position", "123456"},
                                         {"XPage_styleTag", "-654321"},
                                         {"XPage_pageWidth", "-300"},
                                         {"XPage_pageHeight", "301"},
                                         {"XPage_leftMargin", "-302"},
                                         {"XPage_topMargin", "303"},
                                         {"XPage_rightMargin", "-304"},
                                         {"XPage_bottomMargin", "305"},
                                         {"XPage_direction", "-306"},
                                         {"XPage_orientation", "307"},
                                         {"XPage_margination", "-308"},
                                         {"XPage_columns", "309"},
                                         {"XPage_spaceBetweenColumns", "-310"},
                                         {"XPage_lineBetweenColumns", "311"},
                                         {"XPage_notEqualWidthColumns", "-312"},
                                         {"XPage_gutter", "313"},
                                         {"XPage_rtlGutter", "-314"},
                                         {"XPage_headers", "315"},
                                         {"XPage_headerEdge", "-316"},
                                         {"XPage_footerEdge", "317"},
                                         {"XPage_textFlow", "-318"},
                                         {"XPage_borderType", "319"},
                                         {"XPage_borderTop", "s-374t375r11g65376b377p-378"},
                                         {"XPage_borderLeft", "s379t-380r12g65381b382p383"},
                                         {"XPage_borderBottom", "s-384t385r13g65386b387p-388"},
                                         {"XPage_borderRight", "s389t-390r14g65391b392p393"},
                                         {"XPage_borderArt", "-320"},
                                         {"XPage_borderMarginMeasurement", "321"},
                                         {"XPage_borderOptions", "-322"},
                                         {"XPage_textVerticalAlignment", "323"},
                                         {"XPage_mirrorMargins", "-324"},
                                         {"XPage_titlePage", "325"},
                                     }));
  EXPECT_EQ(ChildNames(run.element), (std::vector<std::string>{"COLUMNS", "FOOTNOTEFORMAT", "ENDNOTEFORMAT",
                                                               "LINENUMBER", "PAGENUMBER"}));
  EXPECT_EQ(doc.colors.offered, (std::vector<uint16_t>{11, 12, 13, 14}));

  // The children carry their own records' fields.
  typedef std::vector<std::pair<std::string, std::string>> Pairs;
  // The first child is COLUMNS, so its next sibling is the footnote format. The endnote after it
  // uses the same XFootnote_ keys, and only the element name tells the two apart.
  xmlNodePtr footnote = run.element->children->next;
  // An escape is a percent sign and exactly two hex digits, so %22100 reads as a quote followed by
  // 100.
  EXPECT_EQ(Attribute(footnote, "XFootnote_separator"), "-- %22100%25%22 %5B%E9%5D --");
  xmlNodePtr endnote = footnote->next;
  EXPECT_EQ(Attributes(endnote), (Pairs{{"XFootnote_hasNotes", "-356"},
                                        {"XFootnote_format", "357"},
                                        {"XFootnote_restartType", "-358"},
                                        {"XFootnote_startAt", "359"},
                                        {"XFootnote_docPlacement", "-360"},
                                        {"XFootnote_pagePlacement", "361"},
                                        {"XFootnote_separator", "%3Cend%3E%3B"},
                                        {"XFootnote_separatorContinuous", "%09%7Bmore%7D"}}));
  EXPECT_EQ(Attributes(endnote->next), (Pairs{{"XLineNumber_hasLineNumber", "-362"},
                                              {"XLineNumber_countBy", "363"},
                                              {"XLineNumber_startAt", "-364"},
                                              {"XLineNumber_fromText", "365"},
                                              {"XLineNumber_restartType", "-366"}}));
  EXPECT_EQ(Attributes(endnote->next->next), (Pairs{{"XPageNumber_hasPageNumber", "367"},
                                                    {"XPageNumber_format", "-368"},
                                                    {"XPageNumber_hasChapterNumber", "369"},
                                                    {"XPageNumber_headingLevel", "-370"},
                                                    {"XPageNumber_separator", "371"},
                                                    {"XPageNumber_restartType", "-372"},
                                                    {"XPageNumber_startAt", "373"}}));
}

// Neither a column count of 1 nor equal widths shortens the element: bit 14 alone brings out all
// 24 attributes, width before space for each column. Entry 3, for example, is stored as
// columnWidth03 = 300 and columnSpace03 = -3. The two-digit padding is part of the key, as the
// reader does not accept unpadded names.
TEST_F(WritePageTest, ColumnsHoldAllTwelveEntriesWhateverTheColumnCount) {
  Page p = EmptyMaskPage();
  SetParam(&p, 14);
  p.columns = 1;
  p.notEqualWidthColumns = 0;
  for (int i = 0; i < kMaxColumns; i++) {
    p.columnsDesc.columnWidth[i] = int16_t(i * 100);
    p.columnsDesc.columnSpace[i] = int16_t(-i);
  }
  EXPECT_EQ(WritePage(&run, &p, nullptr), 0);
  ASSERT_EQ(ChildNames(run.element), std::vector<std::string>{"COLUMNS"});
  xmlNodePtr columns = run.element->children;
  std::vector<std::string> names, values;
  for (int i = 0; i < kMaxColumns; i++) {
    char width[32], space[32];
    std::snprintf(width, sizeof width, "XColumn_columnWidth%02d", i);
    std::snprintf(space, sizeof space, "XColumn_columnSpace%02d", i);
    names.insert(names.end(), {width, space});
    values.insert(values.end(), {std::to_string(i * 100), std::to_string(-i)});
  }
  EXPECT_EQ(AttributeNames(columns), names);
  for (size_t i = 0; i < names.size(); i++) EXPECT_EQ(Attribute(columns, names[i].c_str()), values[i]);
}

TEST_F(WritePageTest, EqualNoteFormatsGiveTwoEqualElements) {
  Page p = EmptyMaskPage();
  SetParam(&p, 21);
  SetParam(&p, 22);
  p.footnote = {1, 4, 2, 7, 2, 1, "", "cont"};
  p.endnote = p.footnote;
  EXPECT_EQ(WritePage(&run, &p, nullptr), 0);
  xmlNodePtr foot = run.element->children;
  ASSERT_NE(foot, nullptr);
  xmlNodePtr end = foot->next;
  ASSERT_NE(end, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(end->name), "ENDNOTEFORMAT");
  std::string footText = Dump(foot), endText = Dump(end);
  // Both elements are childless and close with a bare slash, so the name occurs only at the front.
  // Cutting it off there leaves texts that must match in full.
  EXPECT_EQ(footText.substr(std::strlen("<FOOTNOTEFORMAT")), endText.substr(std::strlen("<ENDNOTEFORMAT")));
  // An empty separator is stored, not left out.
  EXPECT_EQ(Attribute(foot, "XFootnote_separator"), "");
}

// The order of offering is fixed by the borders, not by the order in which bits were set: setting
// 29 and then 26 still gives 11 before 14. Bit 25, the page's own border type, offers no colour
// although the tints are filled in.
TEST_F(WritePageTest, BorderColoursFollowTheirBitsAloneInTheOrderTopLeftBottomRight) {
  struct Case {
    std::vector<int> bits;
    std::vector<uint16_t> offered;
  } cases[] = {
      {{26}, {11}}, {{29, 26}, {11, 14}}, {{28, 27}, {12, 13}}, {{25}, {}}, {{1, 14, 21, 22, 23, 24}, {}},
  };
  for (const Case& c : cases) {
    ColorDocument doc;
    CStream element(storage.GetRootStream(), "Page", 1);
    Page p = DistinctPage();
    std::memset(p.changeBits, 0, sizeof p.changeBits);
    p.borderTop.borderType = 0;  // a border without a line still registers its colour
    for (int bit : c.bits) SetParam(&p, bit);
    EXPECT_EQ(WritePage(&element, &p, &doc.block), 0);
    EXPECT_EQ(doc.colors.offered, c.offered) << c.bits.size();
  }
}

// The document block is optional. A null one skips the colour registration only; the tint still
// goes into the border's text and the call still answers 0.
TEST_F(WritePageTest, WithoutADocumentTheBorderIsWrittenAndNothingRegistered) {
  Page p = EmptyMaskPage();
  SetParam(&p, 26);
  p.borderTop = {-1, 3, {1, 2, 3}, 0};
  EXPECT_EQ(WritePage(&run, &p, nullptr), 0);
  EXPECT_EQ(Attribute(run.element, "XPage_borderTop"), "s-1t3r1g2b3p0");
}

// Writing goes by bit number and stops at the first key that fails, here bit 20. COLUMNS at bit 14
// is already in place by then, while the note formats and the borders are never reached. Nothing
// is rolled back, so the caller is left with a partial element and the error code.
TEST_F(WritePageTest, AFailureWhileAKeyIsWrittenKeepsWhatCameBeforeIt) {
  ColorDocument doc;
  FailingStream element(storage.GetRootStream(), "Page001", 1, "XPage_textFlow");
  Page p = DistinctPage();
  EXPECT_EQ(WritePage(&element, &p, &doc.block), kNoMemory);
  std::vector<std::string> names = AttributeNames(element.element);
  EXPECT_EQ(names.size(), 3u + 14u + 5u);  // the fixed keys, bits 0-13 and 15-19
  EXPECT_EQ(names.back(), "XPage_footerEdge");
  EXPECT_EQ(ChildNames(element.element), std::vector<std::string>{"COLUMNS"});
  EXPECT_TRUE(doc.colors.offered.empty());
  // The writer must leave its input untouched even when it fails, so the page is compared byte for
  // byte with a newly built one.
  Page again = DistinctPage();
  EXPECT_EQ(std::memcmp(&p, &again, sizeof p), 0);
}

// A failed registration does not cut the element short: all 34 keys and five children are there,
// including those that follow the borders. The error code therefore does not mean that the element
// is incomplete. The third colour fails, so the fourth is never offered, and the two already kept
// stay in the table.
TEST_F(WritePageTest, AFailureInTheColourTableLeavesTheElementComplete) {
  ColorDocument doc;
  doc.colors.failAt = 3;
  Page p = DistinctPage();
  EXPECT_EQ(WritePage(&run, &p, &doc.block), kNoMemory);
  EXPECT_EQ(AttributeNames(run.element).size(), 34u);
  EXPECT_EQ(ChildNames(run.element).size(), 5u);
  EXPECT_EQ(doc.colors.offered, (std::vector<uint16_t>{11, 12, 13}));
  EXPECT_EQ(doc.colors.Kept(), (std::vector<uint16_t>{11, 12}));
}

// The writer appends a new COLUMNS and leaves the old one alone. As the reader takes the first
// child of a name, a page should go into an element that has no such children yet, or the older
// child is the one read back.
TEST_F(WritePageTest, AnExistingChildIsNeverReused) {
  CStream old(&run, "COLUMNS", 1);
  int16_t one = 1;
  old.Write(nullptr, 0, "Old %d", {&one});
  Page p = EmptyMaskPage();
  SetParam(&p, 14);
  EXPECT_EQ(WritePage(&run, &p, nullptr), 0);
  EXPECT_EQ(ChildNames(run.element), (std::vector<std::string>{"COLUMNS", "COLUMNS"}));
  EXPECT_EQ(AttributeNames(old.element), std::vector<std::string>{"Old"});
  EXPECT_EQ(AttributeNames(old.element->next).size(), 24u);
}

// This view stands on no node at all. The writer has to answer the failure as a return code, not
// crash on the missing element.
TEST_F(WritePageTest, AViewWithoutAnElementAnswersTheFailure) {
  CStream nowhere(nullptr, nullptr, 0);
  Page p = DistinctPage();
  EXPECT_EQ(WritePage(&nowhere, &p, nullptr), kNoMemory);
}

// --- Reading back.

TEST(ReadPage, EveryFieldComesBackThroughARealSaveAndParse) {
  SavedStore store;
  Page written = DistinctPage();
  CStream out(store.Root(), "Page000", 1);
  ASSERT_EQ(WritePage(&out, &written, nullptr), 0);
  CStream* root = store.SaveAndParse();
  ASSERT_NE(root, nullptr);
  CStream in(root, "Page000", 0);
  Page back;
  // Zeroing gives every byte of the target a known value, so a field that is not read back shows
  // up in the memcmp as a zero against its distinct value.
  std::memset(&back, 0, sizeof back);
  EXPECT_EQ(ReadPage(&in, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &written, sizeof back), 0) << ::testing::PrintToString(back);
  EXPECT_STREQ(back.footnote.separator, "-- \"100%\" [\xE9] --");
}

// A stored run holds only what changed, so the reader needs the previous run's page as its
// starting point and leaves each field without a key as it was. The mask is the exception: it is
// replaced by the stored one, not merged, so afterwards it tells what this run changed.
TEST(ReadPage, AStoredChangeIsLaidOverThePreviousRun) {
  SavedStore store;
  Page change = EmptyMaskPage();
  SetParam(&change, 3);
  change.uniqueBits = -44;
  change.position = 9000;
  change.leftMargin = 1440;
  CStream out(store.Root(), "Page001", 1);
  ASSERT_EQ(WritePage(&out, &change, nullptr), 0);
  CStream* root = store.SaveAndParse();
  ASSERT_NE(root, nullptr);
  CStream in(root, "Page001", 0);

  Page run = DistinctPage();
  EXPECT_EQ(ReadPage(&in, &run), 0);
  Page expected = DistinctPage();
  std::memcpy(expected.changeBits, change.changeBits, sizeof expected.changeBits);
  expected.uniqueBits = -44;
  expected.position = 9000;
  expected.leftMargin = 1440;
  EXPECT_EQ(std::memcmp(&run, &expected, sizeof run), 0) << ::testing::PrintToString(run);
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Every case starts from the filled page, not from a zeroed one. A field that the reader wrongly
// cleared would then differ from the expected page just as much as one that was read wrongly.
TEST(ReadPage, StoredElementsAreLaidOverTheBlock) {
  struct Case {
    const char* what;
    std::string fragment;
    std::function<void(Page*)> expect;  // the changes from the block on entry
  } cases[] = {
      {"an empty element", "<Page000/>", [](Page*) {}},
      {"the three opening keys",
       "<Page000 XPage_changeBits=\"32896\" XPage_uniqueBits=\"-5\" XPage_position=\"77\"/>",
       [](Page* p) {
         // 32896 is 0x8080, which sets 0x80 in bytes 0 and 1, that is bits 0 and 8. No key for
         // those two bits is present, so styleTag and orientation keep their values: a set bit
         // alone does not change a field.
         std::memset(p->changeBits, 0, sizeof p->changeBits);
         p->changeBits[0] = 0x80;
         p->changeBits[1] = 0x80;
         p->uniqueBits = -5;
         p->position = 77;
       }},
      {"no PAGENUMBER",
       "<Page000><COLUMNS XColumn_columnWidth00=\"1\"/><LINENUMBER XLineNumber_countBy=\"2\"/>"
       "<FOOTNOTEFORMAT XFootnote_startAt=\"3\"/><ENDNOTEFORMAT XFootnote_startAt=\"4\"/></Page000>",
       [](Page* p) {
         p->columnsDesc.columnWidth[0] = 1;
         p->lineNumber.countBy = 2;
         p->footnote.startAt = 3;
         p->endnote.startAt = 4;
       }},
      {"children in reverse order",
       "<Page000><ENDNOTEFORMAT XFootnote_startAt=\"4\"/><PAGENUMBER XPageNumber_startAt=\"9\"/>"
       "<LINENUMBER XLineNumber_countBy=\"2\"/><COLUMNS XColumn_columnSpace11=\"-8\"/></Page000>",
       [](Page* p) {
         // Children are looked up by name, so their order in the element does not matter. The
         // cases that follow show the limits: the name must match in case, the child must lie
         // directly under the page, and of two with one name only the first counts.
         p->endnote.startAt = 4;
         p->pageNumber.startAt = 9;
         p->lineNumber.countBy = 2;
         p->columnsDesc.columnSpace[11] = -8;
       }},
      {"children in another case",
       "<Page000><Columns XColumn_columnWidth00=\"1\"/><lineNumber XLineNumber_countBy=\"2\"/>"
       "<FootnoteFormat XFootnote_startAt=\"3\"/></Page000>",
       [](Page*) {}},
      {"a child nested inside another",
       "<Page000><COLUMNS><LINENUMBER XLineNumber_countBy=\"2\"/></COLUMNS></Page000>", [](Page*) {}},
      {"two children of one name",
       "<Page000><COLUMNS XColumn_columnWidth00=\"1\"/>"
       "<COLUMNS XColumn_columnWidth00=\"2\" XColumn_columnWidth01=\"3\"/></Page000>",
       [](Page* p) { p->columnsDesc.columnWidth[0] = 1; }},
      {"COLUMNS with entries 00 to 02 and names not padded",
       "<Page000 XPage_columns=\"1\"><COLUMNS XColumn_columnWidth00=\"10\" XColumn_columnSpace00=\"-10\" "
       "XColumn_columnWidth01=\"11\" XColumn_columnSpace01=\"-11\" XColumn_columnWidth02=\"12\" "
       "XColumn_columnSpace02=\"-12\" XColumn_columnWidth3=\"13\" XColumn_columnWidth012=\"14\"/></Page000>",
       [](Page* p) {
         // The column count does not limit the reading: entries 01 and 02 are taken although
         // columns is 1. The keys ending in 3 and 012 match no padded name and change nothing, so
         // entry 03 keeps its value.
         p->columns = 1;
         for (int i = 0; i < 3; i++) {
           p->columnsDesc.columnWidth[i] = int16_t(10 + i);
           p->columnsDesc.columnSpace[i] = int16_t(-10 - i);
         }
       }},
      {"ENDNOTEFORMAT under the footnote keys",
       "<Page000><ENDNOTEFORMAT XFootnote_hasNotes=\"1\" XFootnote_format=\"2\" XFootnote_restartType=\"3\" "
       "XFootnote_startAt=\"4\" XFootnote_docPlacement=\"5\" XFootnote_pagePlacement=\"6\" "
       "XFootnote_separator=\"s\" XFootnote_separatorContinuous=\"c\" XEndnote_startAt=\"99\"/></Page000>",
       [](Page* p) {
         // XEndnote_startAt is not a key the reader knows, so startAt comes out as 4 and not 99.
         NoteFormat& n = p->endnote;
         n.hasNotes = 1;
         n.format = 2;
         n.restartType = 3;
         n.startAt = 4;
         n.docPlacement = 5;
         n.pagePlacement = 6;
         std::strcpy(n.separator, "s");
         std::strcpy(n.separatorContinuous, "c");
       }},
      {"an empty separator", "<Page000><FOOTNOTEFORMAT XFootnote_separator=\"\"/></Page000>",
       [](Page* p) { p->footnote.separator[0] = 0; }},
      {"an escaped separator with blanks",
       "<Page000><FOOTNOTEFORMAT XFootnote_separator=\"a %22b%22 %25 %E9\"/></Page000>",
       [](Page* p) { std::strcpy(p->footnote.separator, "a \"b\" % \xE9"); }},
      {"a separator of 255 characters",
       "<Page000><FOOTNOTEFORMAT XFootnote_separator=\"" + Repeat('x', 255) + "\"/></Page000>",
       [](Page* p) {
         std::memset(p->footnote.separator, 'x', 255);
         // Index 255 holds the terminator, so 255 characters is the longest text that is kept
         // whole.
         p->footnote.separator[255] = 0;
       }},
      {"an over-long separator is cut to its field",
       "<Page000><FOOTNOTEFORMAT XFootnote_separator=\"" + Repeat('y', 300) +
           "\"/><ENDNOTEFORMAT XFootnote_separatorContinuous=\"" + "%41" + Repeat('z', 400) +
           "\"/></Page000>",
       [](Page* p) {
         std::memset(p->footnote.separator, 'y', 255);
         p->footnote.separator[255] = 0;
         // The cut counts decoded characters. The three characters %41 become one A, which leaves
         // room for 254 of the 400 z before the terminator; a cut of the raw text at 255 would
         // have left only 252.
         p->endnote.separatorContinuous[0] = 'A';
         std::memset(p->endnote.separatorContinuous + 1, 'z', 254);
         p->endnote.separatorContinuous[255] = 0;
       }},
      {"text content and unknown attributes",
       "<Page000 XPage_leftMargin=\"5\" XPage_unknown=\"6\">some text<COLUMNS/></Page000>",
       [](Page* p) { p->leftMargin = 5; }},
  };
  for (const Case& c : cases) {
    ParsedFragment fragment(c.fragment);
    Page page = DistinctPage();
    Page expected = DistinctPage();
    c.expect(&expected);
    EXPECT_EQ(ReadPage(fragment.Element(), &page), 0) << c.what;
    EXPECT_EQ(std::memcmp(&page, &expected, sizeof page), 0)
        << c.what << ": " << ::testing::PrintToString(page);
  }
}

TEST(ReadPage, AFailureReadingTheAttributesIsAnsweredAndNoChildIsRead) {
  ParsedFragment fragment(
      "<Page000 XPage_changeBits=\"128\" XPage_uniqueBits=\"3\" XPage_position=\"4\" XPage_styleTag=\"5\">"
      "<COLUMNS XColumn_columnWidth00=\"1\"/></Page000>");
  FailingStream element(nullptr, nullptr, 0, "XPage_position");
  // The failing stream is built without a node and then pointed at the parsed element, so real
  // attributes are read until the chosen key is reached.
  element.element = fragment.Element()->element;
  Page page = DistinctPage();
  EXPECT_EQ(ReadPage(&element, &page), kNoMemory);
  Page expected = DistinctPage();
  // Reading keeps what it took before the failure: the mask 128 and uniqueBits 3 are in the page,
  // while position, styleTag and the column widths still have their values from entry. A caller
  // that gets an error must therefore treat the page as partly changed.
  std::memset(expected.changeBits, 0, sizeof expected.changeBits);
  expected.changeBits[0] = 0x80;
  expected.uniqueBits = 3;
  EXPECT_EQ(std::memcmp(&page, &expected, sizeof page), 0) << ::testing::PrintToString(page);
}

}  // namespace
