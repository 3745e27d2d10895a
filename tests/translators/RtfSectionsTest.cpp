// Section definitions: the words of one section from its Page, the note
// groups, and, through the exporter, the headers and footers of each section.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "model/OFieldDescriptions.h"
#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OShapeText.h"
#include "model/OStory.h"
#include "tests/translators/RtfHeaderFixture.h"
#include "translators/OL_RTF_exp_exporter.h"

namespace {

// One row of the definition test. The change edits a page that InitPage has just filled, so a row
// names only what differs from those defaults, and kind goes to WriteSection as it stands.
struct SectionCase {
  const char* what;
  int16_t kind;
  std::function<void(Page*)> change;
  std::vector<std::string> present;  // in this order
  // Looked for in the whole output, so a short piece such as \sbk rules out every word that begins
  // with it.
  std::vector<std::string> absent;
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.what; }

// Gives entry i, counted from 0, the width 1000 + i and the space 100 + i, so a number in the
// output tells which entry it came from: \colw1011 is the twelfth column's. The loop runs to
// kMaxColumns whatever the count is. With a count of 14 the table expects \cols14 to stand, but
// the column descriptions to stop at \colno12.
void SetColumns(Page* page, int16_t columns) {
  page->columns = columns;
  page->notEqualWidthColumns = 1;
  for (int16_t i = 0; i < kMaxColumns; i++) {
    page->columnsDesc.columnWidth[i] = int16_t(1000 + i);
    page->columnsDesc.columnSpace[i] = int16_t(100 + i);
  }
}

// The first rows fix how a kind becomes a break word: 1 and 2 both give \sbkpage, 3 to 6 each a
// word of their own, and 0 and the unknown 7 none. Many pieces run over several words on purpose:
// an extra word written between them would break the match, so they check adjacency as well as
// order.
const SectionCase kCases[] = {
    {"kind 0", 0, [](Page*) {}, {"\\sectd\\endnhere\\sectdefaultcl\\headery0\\footery0"}, {"\\sbk"}},
    {"kind 1", 1, [](Page*) {}, {"\\sectd\\sbkpage\\endnhere"}, {}},
    {"kind 2", 2, [](Page*) {}, {"\\sectd\\sbkpage\\endnhere"}, {}},
    {"kind 3", 3, [](Page*) {}, {"\\sectd\\sbkcol\\endnhere"}, {}},
    {"kind 4", 4, [](Page*) {}, {"\\sectd\\sbknone\\endnhere"}, {}},
    {"kind 5", 5, [](Page*) {}, {"\\sectd\\sbkodd\\endnhere"}, {}},
    {"kind 6", 6, [](Page*) {}, {"\\sectd\\sbkeven\\endnhere"}, {}},
    {"kind 7", 7, [](Page*) {}, {"\\sectd\\endnhere"}, {"\\sbk"}},
    {"right to left and landscape",
     0,
     [](Page* page) {
       page->direction = 1;
       page->orientation = 1;
       page->headerEdge = 720;
       // The edges are signed and written as they stand, so -5 must come out as \footery-5.
       page->footerEdge = -5;
     },
     {"\\headery720\\footery-5\\rtlsect\\lndscpsxn\\guttersxn0\\cols1"},
     {}},
    {"one column",
     0,
     [](Page* page) {
       // With one column the widths, the space and the line between are all left out, although
       // each is set here.
       SetColumns(page, 1);
       page->spaceBetweenColumns = 300;
       page->lineBetweenColumns = 1;
     },
     {"\\cols1\\stextflow0"},
     {"\\colsx", "\\linebetcol", "\\colno"}},
    {"columns 720 apart",
     0,
     [](Page* page) {
       page->columns = 2;
       // 720 is what RTF assumes when \colsx is missing, so the word is not needed.
       page->spaceBetweenColumns = 720;
     },
     {"\\cols2\\stextflow"},
     {"\\colsx"}},
    {"columns 0 apart",
     0,
     [](Page* page) {
       page->columns = 2;
       page->spaceBetweenColumns = 0;
     },
     {"\\cols2\\stextflow"},
     {"\\colsx"}},
    {"columns 300 apart with a line",
     0,
     [](Page* page) {
       page->columns = 3;
       page->spaceBetweenColumns = 300;
       page->lineBetweenColumns = 1;
     },
     {"\\cols3\\colsx300\\linebetcol\\stextflow"},
     {"\\colno"}},
    {"fourteen unequal columns",
     0,
     [](Page* page) { SetColumns(page, 14); },
     {"\\cols14\\colno1\\colw1000\\colsr100\\colno2\\colw1001", "\\colno12\\colw1011\\colsr111\\stextflow"},
     {"\\colno13", "\\colno14"}},
    {"a column of width 0 keeps the later numbers",
     0,
     [](Page* page) {
       SetColumns(page, 3);
       // Entry 1 is the second column. It is left out whole, and the third keeps its number 3
       // instead of moving up.
       page->columnsDesc.columnWidth[1] = 0;
       // A space of 0 drops only \colsr, so the third column's description ends at its width.
       page->columnsDesc.columnSpace[2] = 0;
     },
     {"\\colno1\\colw1000\\colsr100\\colno3\\colw1002\\stextflow"},
     {"\\colno2"}},
    {"page and margins",
     0,
     [](Page* page) {
       page->textFlow = 1;
       // The margins and the gutter are all different, so two fields swapped in the writer would
       // show. The gutter goes out before \cols, the four margins after the page size.
       page->leftMargin = 1;
       page->rightMargin = 2;
       page->topMargin = 3;
       page->bottomMargin = 4;
       page->gutter = 5;
     },
     {"\\guttersxn5\\cols1\\stextflow1\\pgwsxn12240\\pghsxn15840\\marglsxn1\\margrsxn2\\margtsxn3\\margbsxn"
      "4"},
     {}},
    {"line numbers off",
     0,
     [](Page* page) {
       // Setting the details does not turn line numbers on: the first member of lineNumber does
       // that, as the next case shows.
       page->lineNumber.countBy = 5;
       page->lineNumber.fromText = 360;
       page->lineNumber.restartType = 2;
     },
     {},
     {"\\line"}},
    {"line numbers on",
     0,
     [](Page* page) {
       // In member order: on, count by 5, start at 2, 360 from the text, and restart type 3, which
       // gives \lineppage. In the case after this one restart type 1 gives \linecont, and a
       // distance of 0 drops \linex.
       page->lineNumber = {1, 5, 2, 360, 3};
     },
     {"\\margbsxn1440\\linemod5\\linestarts2\\linex360\\lineppage\\pgncont"},
     {}},
    {"line numbers from the text edge, continuous",
     0,
     [](Page* page) {
       page->lineNumber = {1, 1, 1, 0, 1};
     },
     {"\\linemod1\\linestarts1\\linecont"},
     {"\\linex"}},
    {"page number format",
     0,
     [](Page* page) {
       page->pageNumber.hasPageNumber = 1;
       page->pageNumber.format = 3;
       // Restart type 2 brings \pgnrestart and the start number in place of \pgncont, and format 3
       // is \pgnlcrm.
       page->pageNumber.restartType = 2;
       page->pageNumber.startAt = 4;
     },
     {"\\pgnlcrm\\pgnrestart\\pgnstarts4"},
     {"\\pgncont", "\\pgnhn"}},
    {"chapter numbers without page numbers",
     0,
     [](Page* page) {
       // hasPageNumber is not set, so this format is not written. The chapter words do not depend
       // on it: heading level 1 gives \pgnhn1 and separator 4 gives \pgnhnsm.
       page->pageNumber.format = 2;
       page->pageNumber.hasChapterNumber = 1;
       page->pageNumber.headingLevel = 1;
       page->pageNumber.separator = 4;
     },
     {"\\margbsxn1440\\pgnhn1\\pgnhnsm\\pgncont"},
     {"\\pgnucrm"}},
    {"borders 0",
     0,
     [](Page* page) {
       // borderType stays untouched, and it decides whether borders are written at all, so neither
       // the options nor the top side's line may show.
       page->borderOptions = 0x82;
       page->borderTop.borderType = 1;
     },
     {},
     {"\\pgbrdr"}},
    {"line borders on two sides",
     0,
     [](Page* page) {
       // The low bits of borderType choose the sides: 0x1 is the top and 0x4 the right here, 0x2
       // is the bottom in a case below, and 0xF takes all four.
       page->borderType = 0x1 | 0x4;
       // Width 20, line type 1 (\brdrs), a tint that writes no colour word, and 24 from the text.
       // The right side has type 3 (\brdrdb) and a distance of 0, for which no \brsp is written.
       page->borderTop = {20, 1, {1, 1, 1}, 24};
       page->borderRight = {10, 3, {1, 1, 1}, 0};
     },
     {"\\pgncont\\pgbrdrt\\brdrs\\brdrw20\\brsp24\\pgbrdrr\\brdrdb\\brdrw10{\\*\\pnseclvl1"},
     {"\\pgbrdrl", "\\pgbrdropt"}},
    {"art borders on every side",
     0,
     [](Page* page) {
       page->borderType = 0xF;
       page->borderArt = 12;
       // An art border's width is divided by 8, so 64 comes out as \brdrw8, while a line border's
       // 20 above stays 20. The art number replaces the line type, which is why \brdrs must not
       // appear although the type is 1.
       page->borderTop = {64, 1, kRed, 0};
       for (Border* side : {&page->borderLeft, &page->borderBottom, &page->borderRight})
         side->borderTint = {1, 1, 1};
     },
     {"\\pgbrdrt\\brdrart12\\brdrcf3\\brdrw8\\pgbrdrl\\brdrart12\\pgbrdrb\\brdrart12\\pgbrdrr\\brdrart12{"},
     {"\\brdrs"}},
    {"border options 40 without a side",
     0,
     [](Page* page) {
       // None of the four side bits is set, but borderType is not 0, so the options are still
       // written. In 0x82 the bit 0x2 counts 8, as the next case shows alone, and 0x80 the other
       // 32: 8 + 32 = 40.
       page->borderType = 0x10;
       page->borderOptions = 0x82;
     },
     {"\\pgncont\\pgbrdropt40{"},
     {"\\pgbrdrt"}},
    {"border option 8",
     0,
     [](Page* page) {
       page->borderType = 0x2;
       page->borderOptions = 0x2;
     },
     {"\\pgbrdrb\\pgbrdropt8"},
     {}},
    {"bottom alignment, mirrored, title page",
     0,
     [](Page* page) {
       // Alignment 1 is the bottom; the rows below take 2 for centred and 3 for justified. Top is
       // what RTF assumes, so the row that changes nothing expects no \vertal word.
       page->textVerticalAlignment = 1;
       page->mirrorMargins = 1;
       page->titlePage = 1;
     },
     {"\\pgncont\\vertalb\\margmirsxn\\titlepg{\\*\\pnseclvl1"},
     {}},
    {"centred", 0, [](Page* page) { page->textVerticalAlignment = 2; }, {"\\vertalc"}, {}},
    {"justified", 0, [](Page* page) { page->textVerticalAlignment = 3; }, {"\\vertalj"}, {}},
    {"top alignment", 0, [](Page*) {}, {}, {"\\vertal"}},
    {"the section's footnote words",
     0,
     [](Page* page) {
       // A section's own note words begin with \sftn. \fet and \endnotes are document properties
       // and have no place in a section definition.
       page->footnote.hasNotes = 1;
       page->footnote.startAt = 2;
     },
     {"\\pgncont\\sftnnar\\sftnrstcont\\sftnbj\\sftnstart2{"},
     {"\\fet", "\\endnotes"}},
};

// RtfHeaderTest is already a gtest fixture, so only WithParamInterface is added. TestWithParam
// would bring in ::testing::Test a second time.
class RtfSectionTest : public RtfHeaderTest, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(RtfSectionTest, WritesTheDefinition) {
  const SectionCase& c = GetParam();
  Page page;
  InitPage(&page, 2);
  c.change(&page);
  writer->WriteSection(&page, c.kind);
  const std::string out = Output();
  size_t at = 0;
  for (const std::string& piece : c.present) {
    const size_t found = out.find(piece, at);
    EXPECT_NE(found, std::string::npos) << piece << "\n" << out;
    // The next piece must begin after this one. A piece that is missing leaves at where it was, so
    // one failure does not make the later pieces fail too.
    if (found != std::string::npos) at = found + piece.size();
  }
  for (const std::string& piece : c.absent)
    EXPECT_EQ(out.find(piece), std::string::npos) << piece << "\n" << out;
  // rfind with position 0 can match only at the very start, so nothing may come before \sectd.
  EXPECT_EQ(out.rfind("\\sectd", 0), 0u);
  // A definition is not a document by itself, so it gets a group round it before the reader takes
  // it. The nine are the section list levels; Count goes by the word without its number.
  EXPECT_EQ(RtfReader("{" + out + "}").Count("pnseclvl"), 9);
  Read();
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfSectionTest, ::testing::ValuesIn(kCases));

TEST_F(RtfHeaderTest, TheLetterDefaultsAreTheGolden) {
  Page page;
  InitPage(&page, 2);
  writer->WriteSection(&page, 0);
  ExpectGolden("rtf-section-letter.rtf");
  // The opening words are spelled out here besides the golden file, so replacing that file cannot
  // hide a change in them. The last brace opens the first \pnseclvl group.
  const std::string start =
      "\\sectd\\endnhere\\sectdefaultcl\\headery0\\footery0\\guttersxn0\\cols1\\stextflow0\\pgwsxn12240"
      "\\pghsxn15840\\marglsxn1800\\margrsxn1800\\margtsxn1440\\margbsxn1440\\pgncont{";
  EXPECT_EQ(Output().substr(0, start.size()), start);
}

TEST_F(RtfHeaderTest, NoteGroupsOpenOnlyForCommentsFootnotesAndEndnotes) {
  const struct {
    int16_t kind;
    int16_t opened;
    const char* written;
  } kGroups[] = {
      {kCommentStory, 1, "\\chatn{\\*\\annotation "},
      {kFootnoteStory, 1, "{\\footnote "},
      {kEndnoteStory, 1, "{\\footnote\\ftnalt "},
      {kHeaderStory, 0, ""},
      {kGraphicStory, 0, ""},
      {kMainStory, 0, ""},
  };
  std::string expected;
  for (const auto& row : kGroups) {
    // The result tells a caller whether a group was opened and so whether there is one to close;
    // for a 0 nothing may be written.
    EXPECT_EQ(writer->OpenNoteGroup(row.kind), row.opened) << row.kind;
    expected += row.written;
  }
  // One close stands against three opened groups. That does no harm here, since the output is
  // compared as text and not read as RTF.
  writer->CloseNoteGroup();
  EXPECT_EQ(Output(), expected + "}\r\n");
}

// --- Through the exporter.

constexpr int32_t kRTFTarget = 0;

// Type 0 is the first page's story, 1 the default and 2 the one for even pages, for headers and
// footers alike. The section number is matched against the number SectionRun puts in the main
// story's runs.
ExportStory HeaderStory(int16_t kind, int32_t type, int32_t section, const char16_t* text) {
  ExportStory story;
  story.kind = kind;
  story.storyType = type;
  story.storyMark = section;
  story.runs.emplace_back(text);
  return story;
}

// uniqueBits says which section a run belongs to. It must equal the storyMark of the headers and
// footers meant for that section, or they are not written.
ExportRun SectionRun(const char16_t* text, int32_t section) {
  ExportRun run(text);
  run.page.uniqueBits = section;
  return run;
}

// A main story of one paragraph in each section, a section break between
// each two; titlePages, when given, says which show a first page.
ExportStory SectionsStory(const std::vector<int32_t>& sections, const std::vector<bool>& titlePages = {}) {
  ExportStory main;
  main.kind = kMainStory;
  // Every section adds a paragraph run and a break run, both under its own number. Three sections
  // make six runs, and five once the last break is taken off below.
  for (size_t i = 0; i < sections.size(); i++) {
    main.runs.push_back(SectionRun(u"body\r", sections[i]));
    main.runs.push_back(SectionRun(u"\x08", sections[i]));
    main.runs.back().form.txtData = 2;
    // The list may be shorter than sections: the rest then show no first page. The flag goes on
    // both runs of the section, its paragraph and its break, so that they agree about the page.
    if (i < titlePages.size() && titlePages[i])
      for (size_t run = main.runs.size() - 2; run < main.runs.size(); run++)
        main.runs[run].page.titlePage = 1;
  }
  // The last section has no break after it. This needs at least one section, since pop_back on an
  // empty vector is undefined.
  main.runs.pop_back();
  return main;
}

const std::vector<int32_t> kFiveSections = {11, 22, 33, 44, 55};

// The header and footer groups in output order, with where each lies.
struct Placed {
  std::string name;
  std::string text;
  // Where the group begins in the output, as RtfGroup::begin gives it. The tests below use it to
  // cut text out of the raw output and to find the RtfGroup again.
  size_t offset;
};

// Goes by the start of the name, so headerf, headerl, headerr and their footer counterparts are
// taken along with the plain words.
std::vector<Placed> HeaderGroups(const RtfReader& reader) {
  std::vector<Placed> groups;
  for (const RtfGroup& group : reader.Groups())
    if (group.destination.rfind("header", 0) == 0 || group.destination.rfind("footer", 0) == 0)
      groups.push_back({group.destination, group.text, group.begin});
  return groups;
}

TEST(RtfSections, EachSectionWritesItsOwnHeadersWhereItBegins) {
  ExportDriver driver(kRTFTarget);
  driver.AddStory(HeaderStory(kHeaderStory, 0, 11, u"first one"));
  driver.AddStory(HeaderStory(kHeaderStory, 1, 11, u"default one"));
  driver.AddStory(HeaderStory(kHeaderStory, 0, 22, u"first two"));
  driver.AddStory(HeaderStory(kHeaderStory, 1, 22, u"default two"));
  // No run of the main story belongs to section 33, so this text must not turn up in the output.
  driver.AddStory(HeaderStory(kHeaderStory, 1, 33, u"nobody's"));
  ExportStory main;
  main.kind = kMainStory;
  main.runs = {SectionRun(u"one\r", 11), SectionRun(u"\x08", 11), SectionRun(u"two\r", 22)};
  main.runs[1].form.txtData = 2;
  driver.AddStory(main);
  ASSERT_EQ(driver.Run(), 0);
  const std::string out = driver.Output();
  RtfReader reader(out);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << out;
  EXPECT_EQ(reader.BodyText(), "one\ntwo\n");

  const std::vector<Placed> groups = HeaderGroups(reader);
  ASSERT_EQ(groups.size(), 4u) << out;
  const std::vector<std::pair<std::string, std::string>> expected = {{"headerf", "first one\n"},
                                                                     {"header", "default one\n"},
                                                                     {"headerf", "first two\n"},
                                                                     {"header", "default two\n"}};
  for (size_t i = 0; i < groups.size(); i++) {
    EXPECT_EQ(groups[i].name, expected[i].first) << i;
    EXPECT_EQ(groups[i].text, expected[i].second) << i;
  }
  // The first section's headers lie in the document properties, before the
  // body; the second's in its definition after the break.
  const size_t properties = out.find("\\widowctrl\\sectd");
  const size_t firstLevels = out.find("{\\*\\pnseclvl1");
  const size_t sect = out.find("\\sect ");
  const size_t secondSection = out.find("\\sectd\\sbkpage");
  // Both sections write the same list levels, so the search starts at the second definition; from
  // the top it would find the first section's again.
  const size_t secondLevels = out.find("{\\*\\pnseclvl1", secondSection);
  ASSERT_NE(secondLevels, std::string::npos) << out;
  // This chain also covers a search that found nothing: npos is the largest size_t, so it fails
  // the comparison in which it should be the smaller one.
  EXPECT_LT(properties, groups[0].offset);
  EXPECT_LT(groups[1].offset, firstLevels);
  EXPECT_LT(firstLevels, sect);
  EXPECT_LT(sect, secondSection);
  EXPECT_LT(secondSection, groups[2].offset);
  EXPECT_LT(groups[3].offset, secondLevels);
  EXPECT_NE(out.find("two", secondLevels), std::string::npos);
  EXPECT_EQ(out.find("nobody"), std::string::npos);
  EXPECT_EQ(reader.Count("sectd"), 2);
}

TEST(RtfSections, ADefaultAndAnEvenHeaderMakeFacingPages) {
  ExportDriver driver(kRTFTarget);
  driver.AddStory(HeaderStory(kHeaderStory, 1, 5, u"odd"));
  driver.AddStory(HeaderStory(kHeaderStory, 2, 5, u"even"));
  driver.AddStory(HeaderStory(kFooterStory, 1, 5, u"foot"));
  ExportStory main;
  main.kind = kMainStory;
  main.runs = {SectionRun(u"body\r", 5)};
  driver.AddStory(main);
  ASSERT_EQ(driver.Run(), 0);
  RtfReader reader(driver.Output());
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  std::vector<std::string> names;
  for (const Placed& group : HeaderGroups(reader)) names.push_back(group.name);
  // A single even header changes the words for the whole document: the default header becomes
  // headerr instead of header, and the default footer becomes footerr although no even footer
  // exists.
  EXPECT_EQ(names, (std::vector<std::string>{"headerr", "headerl", "footerr"}));
  EXPECT_EQ(reader.DestinationTexts("headerl"), (std::vector<std::string>{"even\n"}));
  EXPECT_EQ(reader.BodyText(), "body\n");
}

// Sections that name one header part each get the same story: a story whose
// buffers write like those of one held before holds none of its own and is
// written from that one's, in its own section, unless the story in force
// there, from the section before, is that one. A format, a text or a piece
// that differs keeps a story apart; headers and footers are apart too.
TEST(RtfSections, AStoryThatRepeatsAnotherIsHeldOnceAndWrittenWhereTheOneInForceDiffers) {
  // Builds two paragraphs with the face on the first only. Kind, type and section are free, so
  // stories can differ in one respect at a time.
  auto letterhead = [](int16_t kind, int32_t type, int32_t section, uint32_t face, const char16_t* last) {
    ExportStory story = HeaderStory(kind, type, section, u"Harrow & Quill\r");
    story.runs[0].form.txtFace = face;
    story.runs.emplace_back(last);
    return story;
  };
  struct Held {
    ExportStory story;
    int32_t repeats;  // 1-based in its list; 0: holds its own
  };
  // The third row repeats the first although one is a first-page story and the other a default
  // one: the type does not keep stories apart. The fourth differs in face alone and the fifth in
  // one word. The footers have the headers' text and face, yet the first of them holds its own,
  // because each list is searched by itself.
  const std::vector<Held> held = {
      {letterhead(kHeaderStory, 1, 11, kBoldFace, u"12 Market Street\r"), 0},
      {letterhead(kHeaderStory, 1, 22, kBoldFace, u"12 Market Street\r"), 1},
      {letterhead(kHeaderStory, 0, 22, kBoldFace, u"12 Market Street\r"), 1},
      {letterhead(kHeaderStory, 1, 33, 0, u"12 Market Street\r"), 0},
      {letterhead(kHeaderStory, 1, 44, kBoldFace, u"12 Market Road\r"), 0},
      {letterhead(kHeaderStory, 1, 55, kBoldFace, u"12 Market Street\r"), 1},
      {letterhead(kFooterStory, 1, 11, kBoldFace, u"12 Market Street\r"), 0},
      {letterhead(kFooterStory, 1, 55, kBoldFace, u"12 Market Street\r"), 1},
  };
  ExportDriver driver(kRTFTarget);
  for (const Held& story : held) driver.AddStory(story.story);
  driver.AddStory(SectionsStory(kFiveSections));
  // A failed ASSERT in the lambda leaves only the lambda, and the request it waits for might not
  // come at all. This flag is set at its end, so the check after the run catches both.
  bool inspected = false;
  driver.afterRequest = [&](ExportRequest request, int16_t) {
    // When the main story begins, the header and footer stories added before it have been taken
    // in, so both lists can be examined as a whole.
    if (request != ExportRequest::kBeginMainStory) return;
    auto* exporter = static_cast<CRTFExporter*>(driver.Instance());
    ASSERT_NE(exporter, nullptr);
    ASSERT_NE(exporter->headers, nullptr);
    ASSERT_NE(exporter->footers, nullptr);
    ASSERT_EQ(exporter->headers->GetCount(), 6);
    ASSERT_EQ(exporter->footers->GetCount(), 2);
    for (size_t i = 0; i < held.size(); i++) {
      SCOPED_TRACE(i);
      CRTFHdrFtrArray* list = held[i].story.kind == kHeaderStory ? exporter->headers : exporter->footers;
      // Both lists count from 1. The six headers are rows 0 to 5, so row i is entry i + 1; the
      // footers are rows 6 and 7, so i - 5 gives 1 and 2.
      CRTFHdrFtr* story = list->At(held[i].story.kind == kHeaderStory ? int32_t(i) + 1 : int32_t(i) - 5);
      if (held[i].repeats == 0) {
        EXPECT_EQ(story->repeats, nullptr);
        EXPECT_GT(story->BufferCount(), 0);
      } else {
        EXPECT_EQ(story->repeats, list->At(held[i].repeats));
        EXPECT_EQ(story->BufferCount(), 0);
      }
    }
    inspected = true;
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_TRUE(inspected);
  const std::string out = driver.Output();
  RtfReader reader(out);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << out;
  EXPECT_EQ(reader.BodyText(), "body\nbody\nbody\nbody\nbody\n");
  // In section order, each with its own text, the bold ones alike. The
  // second section's default header and the last one's footer are those in
  // force from the section before: they are not written again.
  const std::string street = "Harrow & Quill\n12 Market Street\n";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"header", street},
      {"footer", street},
      {"headerf", street},
      {"header", street},
      {"header", "Harrow & Quill\n12 Market Road\n"},
      {"header", street},
  };
  const std::vector<Placed> groups = HeaderGroups(reader);
  ASSERT_EQ(groups.size(), expected.size()) << out;
  // What each group writes after its destination word, up to its street.
  std::vector<std::string> written;
  for (size_t i = 0; i < groups.size(); i++) {
    EXPECT_EQ(groups[i].name, expected[i].first) << i;
    EXPECT_EQ(groups[i].text, expected[i].second) << i;
    // Starting at \pard leaves out the destination word, so a headerf or a footer can be compared
    // with a header byte for byte. The cut ends at the first brace closed after the street.
    const size_t start = out.find("\\pard", groups[i].offset);
    written.push_back(out.substr(start, out.find('}', out.find("Market", start)) - start));
  }
  // Groups 1, 2 and 5 are the first footer, the first-page header of section 22 and the header of
  // section 55, all bold as group 0 is. Group 3 is the plain one.
  for (size_t i : {1u, 2u, 5u}) EXPECT_EQ(written[i], written[0]) << i;
  EXPECT_NE(written[0].find("\\b "), std::string::npos) << written[0];
  EXPECT_EQ(written[3].find("\\b "), std::string::npos) << "the plain one: " << written[3];
  // Each section shows its own.
  const std::vector<std::map<std::string, std::string>> shown = reader.SectionStories();
  ASSERT_EQ(shown.size(), 5u) << out;
  const std::vector<std::string> headers = {street, street, street, "Harrow & Quill\n12 Market Road\n",
                                            street};
  // What a section shows includes what it did not write: sections 22, 33 and 44 have no footer of
  // their own and still show the first section's.
  for (size_t i = 0; i < shown.size(); i++) {
    EXPECT_EQ(shown[i].at("header"), headers[i]) << i;
    EXPECT_EQ(shown[i].at("footer"), street) << i;
  }
}

// A header that holds a picture repeats another when the picture holds the
// same bytes, frame and shape text, whichever picture object it is: it is
// held once, and written only where the header in force differs.
TEST(RtfSections, AHeaderWithAPictureRepeatsOneWhosePictureHoldsTheSame) {
  struct Logo {
    const char* what;
    std::string bytes;
    std::string shape;
    int16_t width;
    int32_t repeats;  // 1-based among the headers; 0: holds its own
    // Not the opposite of repeats: the second logo repeats the first and is not written, while the
    // last repeats it too but is written, because another frame is in force by then.
    bool written;
  };
  const std::vector<Logo> logos = {
      {"the first", "LOGO-1234", "{\\shp logo}", 1440, 0, true},
      {"the same in another picture", "LOGO-1234", "{\\shp logo}", 1440, 1, false},
      {"other bytes", "LOGO-9999", "{\\shp logo}", 1440, 0, true},
      {"other shape text", "LOGO-1234", "{\\shp mark}", 1440, 0, true},
      {"another frame", "LOGO-1234", "{\\shp logo}", 2880, 0, true},
      {"the first again", "LOGO-1234", "{\\shp logo}", 1440, 1, true},
  };
  // Owns the pictures, since the runs below keep only raw pointers to them. Declared before the
  // driver, so that they outlive it and its stories.
  std::vector<std::unique_ptr<CPicture>> pictures;
  ExportDriver driver(kRTFTarget);
  ExportStory main;
  main.kind = kMainStory;
  for (size_t i = 0; i < logos.size(); i++) {
    auto picture = std::make_unique<CPicture>();
    // Only the last member of the rectangle differs between logos, which makes the frame the one
    // thing that sets the fifth logo apart from the first.
    const Rect frame = {0, 0, 720, logos[i].width};
    picture->SetPictureData(logos[i].bytes.data(), int32_t(logos[i].bytes.size()), &frame, &frame, &frame, 0);
    AppendShapeText(&picture->fRTFData, logos[i].shape.c_str());
    // The shape text and its length are separate fields of the picture, so the length is set by
    // hand to match the text just appended.
    picture->fRTFLength = int32_t(ShapeTextLength(picture->fRTFData));
    picture->fFlag = 1;
    const int32_t section = int32_t(i + 1) * 11;
    ExportStory header = HeaderStory(kHeaderStory, 1, section, u"Harrow & Quill ");
    header.runs.emplace_back(std::u16string(1, char16_t(kPictureItem)));
    header.runs.back().form.picData = picture.get();
    header.runs.emplace_back(u"\r");
    driver.AddStory(header);
    // The pointer given to the run stays good: moving the unique_ptr passes on ownership and
    // leaves the picture where it is.
    pictures.push_back(std::move(picture));
    main.runs.push_back(SectionRun(u"body\r", section));
    main.runs.push_back(SectionRun(u"\x08", section));
    main.runs.back().form.txtData = 2;
  }
  main.runs.pop_back();
  driver.AddStory(main);
  bool inspected = false;
  driver.afterRequest = [&](ExportRequest request, int16_t) {
    if (request != ExportRequest::kBeginMainStory) return;
    auto* exporter = static_cast<CRTFExporter*>(driver.Instance());
    ASSERT_NE(exporter, nullptr);
    ASSERT_NE(exporter->headers, nullptr);
    ASSERT_EQ(exporter->headers->GetCount(), int32_t(logos.size()));
    for (size_t i = 0; i < logos.size(); i++) {
      SCOPED_TRACE(logos[i].what);
      CRTFHdrFtr* story = exporter->headers->At(int32_t(i) + 1);
      if (logos[i].repeats == 0) {
        EXPECT_EQ(story->repeats, nullptr);
        EXPECT_GT(story->BufferCount(), 0);
      } else {
        EXPECT_EQ(story->repeats, exporter->headers->At(logos[i].repeats));
        EXPECT_EQ(story->BufferCount(), 0);
      }
    }
    inspected = true;
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_TRUE(inspected);
  const std::string out = driver.Output();
  RtfReader reader(out);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << out;
  // Each group written holds its picture's shape text; the sections that
  // write none show the one before.
  std::vector<std::string> expected;
  // Takes the outer braces off the shape text, {\shp logo} becoming \shp logo, because the loop
  // below cuts from \shp up to the closing brace. Five of the six logos are expected.
  for (const Logo& logo : logos)
    if (logo.written) expected.push_back(logo.shape.substr(1, logo.shape.size() - 2));
  std::vector<std::string> shapes;
  for (const Placed& group : HeaderGroups(reader)) {
    const size_t at = out.find("\\shp ", group.offset);
    ASSERT_NE(at, std::string::npos) << out;
    shapes.push_back(out.substr(at, out.find('}', at) - at));
  }
  EXPECT_EQ(shapes, expected) << out;
  const std::vector<std::map<std::string, std::string>> shown = reader.SectionStories();
  EXPECT_EQ(shown.size(), logos.size()) << out;
}

// A story that the engine offers as the repeat of one begun before (the same
// stored story for another section) takes no runs: it writes the buffers of
// the story that one writes, a repeat's repeat included, and only where the
// one in force differs. One offered past the stories of its kind takes its
// runs as any other.
TEST(RtfSections, AStoryOfferedAsARepeatTakesNoRunsOfItsOwn) {
  struct Offered {
    ExportStory story;
    // What the exporter should make of the offer, which can differ from the number offered in
    // story.repeats.
    int32_t repeats;  // the story it writes, 1-based in its list; 0: its own
  };
  auto offered = [](int16_t kind, int32_t section, const char16_t* text, int32_t repeats) {
    ExportStory story = HeaderStory(kind, 1, section, text);
    story.repeats = repeats;
    return story;
  };
  // The fourth header is offered as a repeat of the second, which itself repeats the first, so it
  // must point straight at the first. The fifth names story 9 where there are not that many
  // headers, so its own text is used. The words "never sent" belong to runs that must not be
  // taken.
  const std::vector<Offered> stories = {
      {offered(kHeaderStory, 11, u"Harrow & Quill\r", 0), 0},
      {offered(kHeaderStory, 22, u"never sent\r", 1), 1},
      {offered(kHeaderStory, 33, u"Another letterhead\r", 0), 0},
      {offered(kHeaderStory, 44, u"never sent\r", 2), 1},
      {offered(kHeaderStory, 55, u"Its own\r", 9), 0},
      {offered(kFooterStory, 11, u"Page\r", 0), 0},
      {offered(kFooterStory, 44, u"never sent\r", 1), 1},
  };
  ExportDriver driver(kRTFTarget);
  for (const Offered& story : stories) driver.AddStory(story.story);
  driver.AddStory(SectionsStory(kFiveSections));
  bool inspected = false;
  driver.afterRequest = [&](ExportRequest request, int16_t) {
    if (request != ExportRequest::kBeginMainStory) return;
    auto* exporter = static_cast<CRTFExporter*>(driver.Instance());
    ASSERT_NE(exporter, nullptr);
    ASSERT_NE(exporter->headers, nullptr);
    ASSERT_NE(exporter->footers, nullptr);
    // One counter for the headers and one for the footers, because the table mixes the kinds while
    // each list has its own numbering. Raising it before use gives entries that count from 1.
    int32_t at[2] = {};
    for (const Offered& story : stories) {
      CRTFHdrFtrArray* list = story.story.kind == kHeaderStory ? exporter->headers : exporter->footers;
      CRTFHdrFtr* held = list->At(++at[story.story.kind == kHeaderStory ? 0 : 1]);
      SCOPED_TRACE(held->section);
      EXPECT_EQ(held->section, story.story.storyMark);
      EXPECT_EQ(held->repeats, story.repeats ? list->At(story.repeats) : nullptr);
      EXPECT_EQ(held->BufferCount() > 0, story.repeats == 0);
    }
    inspected = true;
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_TRUE(inspected);
  const std::string out = driver.Output();
  RtfReader reader(out);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << out;
  EXPECT_EQ(out.find("never sent"), std::string::npos) << out;
  std::vector<std::pair<std::string, std::string>> groups;
  for (const Placed& group : HeaderGroups(reader)) groups.emplace_back(group.name, group.text);
  // Section 22 writes no group, because the header it repeats is already in force. Section 44
  // repeats the same one and must write it, because section 33 has put another in between. Its
  // footer is not written, since the first is still in force.
  EXPECT_EQ(groups, (std::vector<std::pair<std::string, std::string>>{{"header", "Harrow & Quill\n"},
                                                                      {"footer", "Page\n"},
                                                                      {"header", "Another letterhead\n"},
                                                                      {"header", "Harrow & Quill\n"},
                                                                      {"header", "Its own\n"}}));
  const std::vector<std::map<std::string, std::string>> shown = reader.SectionStories();
  ASSERT_EQ(shown.size(), 5u) << out;
  const char* headers[] = {"Harrow & Quill\n", "Harrow & Quill\n", "Another letterhead\n", "Harrow & Quill\n",
                           "Its own\n"};
  for (size_t i = 0; i < shown.size(); i++) {
    EXPECT_EQ(shown[i].at("header"), headers[i]) << i;
    EXPECT_EQ(shown[i].at("footer"), "Page\n") << i;
  }
}

// Sections that show a first page (\titlepg), and their first-page headers
// and footers. A reader carries the first-page group in force on from a
// section that showed a first page too, and drops it after one that did not:
// a section writes its first-page groups only after a section without a
// first page, or where they differ from those in force; after a section
// without one, a section that names none writes the one in force, which is
// what it shows.
struct TitleSection {
  bool titlePage;
  const char16_t* firstHeader;  // null: it names none
  const char16_t* header;
  const char16_t* firstFooter;
  const char16_t* footer;
};

// What the pages of a section show: the first page's header and footer, and
// the other pages'.
struct Shown {
  // An empty string means that no such group is in force. In a section without a first page the
  // first pair takes the same text as the second, because its first sheet looks like the others.
  std::string firstHeader, header, firstFooter, footer;
  // EXPECT_EQ on the vectors of Shown below needs this comparison.
  bool operator==(const Shown& other) const {
    return firstHeader == other.firstHeader && header == other.header && firstFooter == other.firstFooter &&
           footer == other.footer;
  }
};

void PrintTo(const Shown& shown, std::ostream* os) {
  *os << "{" << shown.firstHeader << "|" << shown.header << "|" << shown.firstFooter << "|" << shown.footer
      << "}";
}

struct TitleCase {
  const char* what;
  std::vector<TitleSection> sections;
  std::vector<std::pair<std::string, std::string>> written;  // every group, in order
  std::vector<Shown> shown;                                  // by section
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.what; }

// Must stay above the table: objects at namespace scope in one source file are initialized from
// top to bottom, and the table copies this one.
const Shown kLetterPages = {"First\n", "Letter\n", "", ""};

// Take the second row. Section 1 writes both groups. Section 2 shows no first page and names the
// same stories, so it writes nothing. Section 3 shows one again after a section without, so
// headerf is written once more, while the default header has stayed in force and is not. In the
// third row section 3 names no first header and gets the same group, and section 4 needs none
// because it follows a section with a first page.
const TitleCase kTitleCases[] = {
    {"every section shows a first page: the first writes them",
     {{true, u"First", u"Letter", nullptr, nullptr},
      {true, u"First", u"Letter", nullptr, nullptr},
      {true, u"First", u"Letter", nullptr, nullptr},
      {true, u"First", u"Letter", nullptr, nullptr}},
     {{"headerf", "First\n"}, {"header", "Letter\n"}},
     {kLetterPages, kLetterPages, kLetterPages, kLetterPages}},
    {"a section without a first page between: the one after writes it again",
     {{true, u"First", u"Letter", nullptr, nullptr},
      {false, u"First", u"Letter", nullptr, nullptr},
      {true, u"First", u"Letter", nullptr, nullptr}},
     {{"headerf", "First\n"}, {"header", "Letter\n"}, {"headerf", "First\n"}},
     {kLetterPages, {"Letter\n", "Letter\n", "", ""}, kLetterPages}},
    {"after a section without a first page, one that names none shows the one in force",
     {{true, u"First", u"Letter", nullptr, nullptr},
      {false, nullptr, u"Letter", nullptr, nullptr},
      {true, nullptr, u"Letter", nullptr, nullptr},
      {true, nullptr, u"Letter", nullptr, nullptr}},
     {{"headerf", "First\n"}, {"header", "Letter\n"}, {"headerf", "First\n"}},
     {kLetterPages, {"Letter\n", "Letter\n", "", ""}, kLetterPages, kLetterPages}},
    {"a first page that differs is written",
     {{true, u"First", u"Letter", nullptr, nullptr}, {true, u"Second", u"Letter", nullptr, nullptr}},
     {{"headerf", "First\n"}, {"header", "Letter\n"}, {"headerf", "Second\n"}},
     {kLetterPages, {"Second\n", "Letter\n", "", ""}}},
    {"a section that redefines only its default header keeps the first page",
     {{true, u"First", u"Letter", nullptr, nullptr}, {true, u"First", u"Memo", nullptr, nullptr}},
     {{"headerf", "First\n"}, {"header", "Letter\n"}, {"header", "Memo\n"}},
     {kLetterPages, {"First\n", "Memo\n", "", ""}}},
    {"first-page footers likewise",
     {{true, nullptr, nullptr, u"Page one", u"Page"},
      {true, nullptr, nullptr, u"Page one", u"Page"},
      {false, nullptr, nullptr, u"Page one", u"Page"},
      {true, nullptr, nullptr, u"Page one", u"Page"}},
     {{"footerf", "Page one\n"}, {"footer", "Page\n"}, {"footerf", "Page one\n"}},
     {{"", "", "Page one\n", "Page\n"},
      {"", "", "Page one\n", "Page\n"},
      {"", "", "Page\n", "Page\n"},
      {"", "", "Page one\n", "Page\n"}}},
    {"no section shows a first page: the first writes its own, none writes it again",
     {{false, u"First", u"Letter", nullptr, nullptr}, {false, u"First", u"Letter", nullptr, nullptr}},
     {{"headerf", "First\n"}, {"header", "Letter\n"}},
     {{"Letter\n", "Letter\n", "", ""}, {"Letter\n", "Letter\n", "", ""}}},
};

class RtfTitlePageTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(RtfTitlePageTest, WritesTheFirstPageGroupsWhereAReaderWouldLoseThem) {
  const TitleCase& c = GetParam();
  ExportDriver driver(kRTFTarget);
  std::vector<int32_t> ids;
  std::vector<bool> titlePages;
  for (size_t i = 0; i < c.sections.size(); i++) {
    const TitleSection& section = c.sections[i];
    // Numbers sections 11, 22, 33 and so on. The same number goes to the stories here and, through
    // ids, to the body runs.
    const int32_t id = int32_t(i + 1) * 11;
    ids.push_back(id);
    titlePages.push_back(section.titlePage);
    if (section.firstHeader) driver.AddStory(HeaderStory(kHeaderStory, 0, id, section.firstHeader));
    if (section.header) driver.AddStory(HeaderStory(kHeaderStory, 1, id, section.header));
    if (section.firstFooter) driver.AddStory(HeaderStory(kFooterStory, 0, id, section.firstFooter));
    if (section.footer) driver.AddStory(HeaderStory(kFooterStory, 1, id, section.footer));
  }
  driver.AddStory(SectionsStory(ids, titlePages));
  ASSERT_EQ(driver.Run(), 0);
  const std::string out = driver.Output();
  RtfReader reader(out);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << out;
  std::vector<std::pair<std::string, std::string>> written;
  for (const Placed& group : HeaderGroups(reader)) written.emplace_back(group.name, group.text);
  EXPECT_EQ(written, c.written) << out;
  // Unlike the groups, \titlepg is not carried on: every section that shows a first page writes
  // the word itself.
  EXPECT_EQ(reader.Count("titlepg"), int(std::count(titlePages.begin(), titlePages.end(), true)));
  const std::vector<std::map<std::string, std::string>> sections = reader.SectionStories(true);
  ASSERT_EQ(sections.size(), c.sections.size()) << out;
  std::vector<Shown> shown;
  for (size_t i = 0; i < sections.size(); i++) {
    auto text = [&](const char* kind) {
      // A section may have no group of a kind, so the lookup gives an empty string for it where
      // at() would throw.
      const auto found = sections[i].find(kind);
      return found == sections[i].end() ? std::string() : found->second;
    };
    // Without \titlepg a first-page group is not shown even when one is in force, so the section's
    // first page takes the default header and footer.
    const bool title = c.sections[i].titlePage;
    shown.push_back({text(title ? "headerf" : "header"), text("header"), text(title ? "footerf" : "footer"),
                     text("footer")});
  }
  EXPECT_EQ(shown, c.shown) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfTitlePageTest, ::testing::ValuesIn(kTitleCases));

// Headers that must be written again (A, B, A, B) count what they write
// against the exporter's budget: within it every section writes its header;
// past it the document is refused as one past a limit, before the group
// that would pass it is written.
TEST(RtfSections, HeadersWrittenAgainCountAgainstTheBudget) {
  std::vector<int32_t> ids;
  for (int32_t i = 1; i <= 6; i++) ids.push_back(i * 11);
  // Exports the six sections once under the given budget. The output is handed back for a refused
  // run as well as for one that succeeds.
  auto run = [&](uint64_t budget, std::string* out) {
    // A noted refusal outlives the driver that caused it, so one from an earlier run must not be
    // read as this run's.
    ClearRefusal();
    ExportDriver driver(kRTFTarget);
    for (size_t i = 0; i < ids.size(); i++)
      driver.AddStory(HeaderStory(kHeaderStory, 1, ids[i], i % 2 ? u"Letterhead B" : u"Letterhead A"));
    driver.AddStory(SectionsStory(ids));
    driver.afterRequest = [&](ExportRequest request, int16_t) {
      if (request != ExportRequest::kBeginMainStory) return;
      // The budget is a member of the exporter, which is reached here while the run is under way.
      // It has to be in place before the sections of the main story write their headers.
      static_cast<CRTFExporter*>(driver.Instance())->rewrittenBudget = budget;
    };
    const int16_t status = driver.Run();
    *out = driver.Output();
    return status;
  };
  // What one group writes: its word, its paragraph and text, its brace.
  std::string out;
  // The first run uses the ordinary budget and serves to measure: its groups give the exact size
  // that the next two runs are limited to.
  ASSERT_EQ(run(kRewrittenBudget, &out), 0);
  RtfReader reader(out);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << out;
  const std::vector<Placed> groups = HeaderGroups(reader);
  ASSERT_EQ(groups.size(), ids.size()) << out;
  uint64_t again = 0;
  // Groups 0 and 1 are the first writing of A and of B, which costs nothing against the budget.
  // Groups 2 to 5 are the four written again.
  for (size_t i = 2; i < groups.size(); i++) {
    const RtfGroup* group = nullptr;
    for (const RtfGroup& g : reader.Groups())
      if (g.begin == groups[i].offset) group = &g;
    ASSERT_NE(group, nullptr);
    // end is the offset of the closing brace itself, so 1 is added to count that byte too.
    again += group->end - group->begin + 1;
  }
  EXPECT_EQ(NotedRefusal().reasonId, 0);
  // Just enough for the four written again, and one byte less.
  ASSERT_EQ(run(again, &out), 0) << again;
  EXPECT_EQ(RtfReader(out).DestinationTexts("header").size(), ids.size());
  // One byte short, the fourth rewritten group no longer fits. The run must then say so in its
  // status and in the noted refusal, which names the limit that was passed.
  EXPECT_EQ(run(again - 1, &out), kNoTranslator);
  EXPECT_EQ(NotedRefusal().reasonId, kPastLimitReason);
  EXPECT_EQ(NotedRefusal().limitId, kRewrittenLimit);
  // Leaves no refusal behind for tests that run later in the same process.
  ClearRefusal();
}

TEST(RtfSections, ASectionBreakInsideAHeaderDoesNotWriteTheHeaderAgain) {
  ExportDriver driver(kRTFTarget);
  ExportStory header = HeaderStory(kHeaderStory, 1, 0, u"top");
  // The same break character that ends a section in the main story. Inside a header it must not
  // begin a section, since that would write this header again within itself.
  header.runs.emplace_back(u"\x08");
  header.runs.emplace_back(u"after\r");
  driver.AddStory(header);
  driver.AddMainText({u"body\r"});
  ASSERT_EQ(driver.Run(), 0);
  RtfReader reader(driver.Output());
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  // Counts the header groups, not their text: a second group would mean that the break had started
  // a section definition of its own.
  EXPECT_EQ(reader.DestinationTexts("header").size(), 1u);
  EXPECT_EQ(reader.BodyText(), "body\n");
}

}  // namespace
