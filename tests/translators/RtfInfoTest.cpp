// The information group, the document properties and the footnote and
// endnote words in their document and section forms.
#include <cstring>
#include <regex>
#include <string>

#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OrvexTask.h"
#include "tests/translators/RtfHeaderFixture.h"

namespace {

// Checks, word for word, the RTF that the writer produces for document information, document
// properties and note settings. The first fixture replaces the global program name and zeroes the
// head, so a test sets the fields it is about and the rest of the expected text follows from
// zeros. The document fixture builds on it and adds a page, while the note cases run from a table
// with a page of their own. The shared helpers also pass the output through the reader, so
// malformed RTF fails a test even where its text comparison is narrow.
class RtfInfoTest : public RtfHeaderTest {
 protected:
  void SetUp() override {
    RtfHeaderTest::SetUp();
    // The program name is a global shared with other tests, so the whole buffer is saved here and
    // put back in TearDown. Both arrays have the same size by the declaration of savedName.
    std::memcpy(savedName, gProgramName, sizeof savedName);
    std::snprintf(gProgramName, sizeof gProgramName, "Quillbarrow");
    std::memset(&head, 0, sizeof head);
  }
  void TearDown() override {
    std::memcpy(gProgramName, savedName, sizeof savedName);
    RtfHeaderTest::TearDown();
  }
  // The info group with its times fixed.
  std::string Info() {
    writer->WriteInfo(&head);
    Read();
    // The reader checks the raw output first; the times are then replaced by the constant ones of
    // kTimes, so that callers can compare whole strings whenever the test runs.
    return WithFixedTimes(Output());
  }

  Head head;
  char savedName[sizeof gProgramName];
};

const std::string kTimes = "{\\creatim\\yr2000\\mo1\\dy1\\hr0\\min0}{\\revtim\\yr2000\\mo1\\dy1\\hr0\\min0}";

TEST_F(RtfInfoTest, AnEmptyHeadGivesTheTimesTheStatisticsAndTheComment) {
  EXPECT_EQ(Info(), "{\\info" + kTimes +
                        "{\\nofpages0\\nofwords0\\nofchars0\\nofcharsws0}"
                        "{\\doccomm This document was created by Quillbarrow\r\n}}\r\n");
}

TEST_F(RtfInfoTest, TheTimesAreTheLocalTimeOfWriting) {
  writer->WriteInfo(&head);
  // This needs the raw output, because Info() would overwrite the times being tested. The five
  // captures belong to \creatim; for \revtim the pattern checks the form alone. Hour and minute
  // need no lower bound, as \d+ cannot match a negative number.
  static const std::regex kForm(
      R"(\{\\creatim\\yr(\d{4})\\mo(\d+)\\dy(\d+)\\hr(\d+)\\min(\d+)\}\{\\revtim\\yr\d{4}\\mo\d+\\dy\d+\\hr\d+\\min\d+\})");
  std::smatch match;
  const std::string out = Output();
  ASSERT_TRUE(std::regex_search(out, match, kForm)) << out;
  EXPECT_GE(std::stoi(match[1]), 2000);
  EXPECT_GE(std::stoi(match[2]), 1);
  EXPECT_LE(std::stoi(match[2]), 12);
  EXPECT_GE(std::stoi(match[3]), 1);
  EXPECT_LE(std::stoi(match[3]), 31);
  EXPECT_LE(std::stoi(match[4]), 23);
  EXPECT_LE(std::stoi(match[5]), 59);
}

TEST_F(RtfInfoTest, TextsAreEscapedAndStatisticsWritten) {
  std::snprintf(head.originalTitle, sizeof head.originalTitle, "Annual Report");
  std::snprintf(head.originalSubject, sizeof head.originalSubject, "Q{1}");
  // The hex escapes end where they should because the letters after them, r and m, are not hex
  // digits. The byte E9 comes out as \'e9 and F4 as \'f4.
  std::snprintf(head.originalAuthor, sizeof head.originalAuthor, "J\xE9r\xF4me");  // Latin-1
  head.numOfPages = 3;
  head.numOfWords = 20;
  head.numOfCharsNoSpace = 100;
  head.numOfCharsWithSpace = 120;
  head.trackRevisions = 1;
  EXPECT_EQ(Info(), "{\\info{\\title Annual\\'20Report}{\\subject Q\\'7b1\\'7d}{\\author J\\'e9r\\'f4me}" +
                        kTimes +
                        "{\\nofpages3\\nofwords20\\nofchars100\\nofcharsws120}\\revisions"
                        "{\\doccomm This document was created by Quillbarrow\r\n}}\r\n");
}

TEST_F(RtfInfoTest, LongTextsAreCutToTheirArea) {
  // With no zero byte in the title, the writer has to stop by itself; 127 characters are expected.
  // The program name does end, after 300 characters, and is cut to the same 127.
  std::memset(head.originalTitle, 'a', sizeof head.originalTitle);  // no terminator
  std::memset(gProgramName, 'p', 300);
  gProgramName[300] = 0;
  const std::string info = Info();
  EXPECT_NE(info.find("{\\title " + std::string(127, 'a') + "}"), std::string::npos) << info;
  EXPECT_NE(info.find("created by " + std::string(127, 'p') + "\r\n}"), std::string::npos) << info;
}

TEST_F(RtfInfoTest, AProgramNameIsEscapedLikeTheTitle) {
  std::snprintf(gProgramName, sizeof gProgramName, "my converter");
  // The space inside the name becomes \'20, while the spaces of the fixed sentence around it stay
  // plain.
  EXPECT_NE(Info().find("created by my\\'20converter\r\n}"), std::string::npos);
}

// --- Document properties.

class RtfDocumentTest : public RtfInfoTest {
 protected:
  void SetUp() override {
    RtfInfoTest::SetUp();
    // Page kind 2 gives the letter measures of kLetterPaper; the A4 test calls InitPage again with
    // 1.
    InitPage(&page, 2);
  }
  // The properties before the first section.
  std::string Properties() {
    writer->WriteDocumentProperties(&page, &head);
    Read();
    const std::string out = Output();
    // If no \sectd is written, find returns npos and the whole output is returned, so a comparison
    // fails with everything visible.
    return out.substr(0, out.find("\\sectd"));
  }
  Page page;
};

// Every compatibility word that a head of zeros writes.
const std::string kZeroCompatibility =
    "\\alntblind\\newtblstyruls\\formshade\\jexpand\\ftnlytwnine\\splytwnine\\nospaceforul\\noxlattoyen"
    "\\noultrlspc\\dntblnsbdb\\htmautsp\\lnbrkrule\\lyttblrtgr\\useltbaln\\nolnhtadjtbl\\lytcalctblwd";
// Measures are in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches, and the side
// margins of 1800 are 1.25 inches.
const std::string kLetterPaper =
    "\\gutter0\\viewkind1\\viewscale100\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440"
    "\\widowctrl";

TEST_F(RtfDocumentTest, AHeadOfZerosWritesTheBorderAndCompatibilityWords) {
  EXPECT_EQ(Properties(), "\\pgbrdrhead\\pgbrdrfoot" + kZeroCompatibility + kLetterPaper);
}

TEST_F(RtfDocumentTest, BorderOptionsOfOneThreeAndFourBitsWriteOnlyTheSnap) {
  // 0xD is binary 1101, the bits 1, 4 and 8. With 0x4 alone, as in the next test, \pgbrdrfoot is
  // still written; adding 1 and 8 drops it and brings in \pgbrdrsnap.
  head.borderOptions = 0xD;
  EXPECT_EQ(Properties(), "\\pgbrdrsnap" + kZeroCompatibility + kLetterPaper);
}

TEST_F(RtfDocumentTest, SetFlagsTurnTheirWords) {
  head.defaultTabWidth = 708;
  head.pageStartNumber = 5;
  head.mirrorMargins = 1;
  head.borderOptions = 0x4;
  head.headers = 2;
  head.alignTablesRowByRow = 1;
  head.useWord2002TableStyleRules = 1;
  head.doNotShadeFormData = 1;
  head.applyBreakingRules = 1;
  head.characterSpacingControl = 1;
  head.footnoteLayoutLikeWW8 = head.shapeLayoutLikeWW8 = head.spaceForUL = head.backslashToYen = 1;
  head.ulTrailSpace = head.balanceSBDB = head.doNotUseHTMLParaAuSP = head.useWord97LineBreakRules = 1;
  head.layoutTableRowsApart = head.forgetLastTabAlignment = head.adjustLineHeightInTable = 1;
  head.allowSpaceOfSameStyleInTable = 1;
  std::snprintf(head.originalFileType, sizeof head.originalFileType, "text");
  page.rtlGutter = 1;
  page.gutter = 360;
  // None of the words in kZeroCompatibility is left here: those words stand for flags that are
  // off, so setting the flags takes them away.
  EXPECT_EQ(
      Properties(),
      "\\deftab708\\pgnstart5\\margmirror\\pgbrdrfoot\\facingp\\ApplyBrkRules\\jcompress\\fromtext\\rtlgutter"
      "\\gutter360\\viewkind1\\viewscale100\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440"
      "\\margb1440\\widowctrl");
}

TEST_F(RtfDocumentTest, OtherFileTypesAndSpacingControlsWriteNoWord) {
  // The value differs from "text" in case and by one more letter, so a match on the beginning
  // alone would show up as \fromtext.
  std::snprintf(head.originalFileType, sizeof head.originalFileType, "TEXTS");
  // The value 0 writes \jexpand and 1 writes \jcompress, as the tests above expect; 2 must write
  // neither.
  head.characterSpacingControl = 2;
  const std::string properties = Properties();
  EXPECT_EQ(properties.find("fromtext"), std::string::npos);
  EXPECT_EQ(properties.find("\\jexpand"), std::string::npos);
  EXPECT_EQ(properties.find("\\jcompress"), std::string::npos);
}

TEST_F(RtfDocumentTest, AnA4FirstSectionIsTheGolden) {
  InitPage(&page, 1);
  writer->WriteDocumentProperties(&page, &head);
  ExpectGolden("rtf-document-a4.rtf");
  const std::string out = Output();
  // The measures are repeated here beside the golden file, so a regenerated golden cannot hide a
  // change of paper size or of the step from \widowctrl to \sectd.
  EXPECT_NE(out.find("\\gutter0\\viewkind1\\viewscale100\\paperw11899\\paperh16838\\margl1800\\margr1800"
                     "\\margt1440\\margb1440\\widowctrl\\sectd\\endnhere"),
            std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  Read();
}

TEST_F(RtfDocumentTest, TheHookAfterThePropertiesWritesNothing) {
  writer->ReservedHook16();
  EXPECT_EQ(Output(), "");
}

struct NoteCase {
  const char* what;
  NoteFormat footnote;
  NoteFormat endnote;
  // Nonzero asks for the document form of the words, such as \ftnbj, and 0 for the section form,
  // such as \sftnbj.
  int16_t documentFlag;
  std::string words;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.what; }

// hasNotes, format, restartType, startAt, docPlacement, pagePlacement.
const NoteCase kNoteCases[] = {
    {"no notes", {0, 1, 1, 1, 0, 1, {}, {}}, {0, 1, 1, 1, 0, 1, {}, {}}, 1, ""},
    {"footnotes, document form", {1, 1, 2, 1, 0, 1, {}, {}}, {}, 1, "\\endnotes\\ftnnar\\ftnrestart\\ftnbj"},
    {"footnotes, section form", {1, 1, 2, 1, 0, 1, {}, {}}, {}, 0, "\\sftnnar\\sftnrestart\\sftnbj"},
    {"footnotes from 3, section form",
     {1, 1, 2, 3, 0, 1, {}, {}},
     {},
     0,
     "\\sftnnar\\sftnrestart\\sftnbj\\sftnstart3"},
    {"footnotes from 3, document form",
     {1, 14, 3, 3, 2, 0, {}, {}},
     {},
     1,
     "\\enddoc\\ftnnchi\\ftnrstpg\\ftntj\\ftnstart3"},
    {"footnote defaults of unknown codes",
     {1, 99, 9, 1, 7, 9, {}, {}},
     {},
     1,
     "\\ftnnar\\ftnrstcont\\endnotes"},
    {"endnotes only, document form",
     {},
     {1, 0, 0, 1, 0, 0, {}, {}},
     1,
     "\\fet1\\aenddoc\\aftntj\\aftnnrlc\\aftnrstcont"},
    {"endnotes only, section form",
     {},
     {1, 8, 2, 4, 1, 1, {}, {}},
     0,
     "\\saftnnauc\\saftnrestart\\saftnstart4"},
    {"endnotes at the section ends",
     {},
     {1, 1, 1, 1, 1, 1, {}, {}},
     1,
     "\\fet1\\aendnotes\\aftnbj\\aftnnar\\aftnrstcont"},
    {"both kinds",
     {1, 5, 1, 1, 1, 1, {}, {}},
     {1, 6, 1, 1, 2, 5, {}, {}},
     1,
     "\\fet2\\endnotes\\ftnnrlc\\ftnrstcont\\ftnbj\\aenddoc\\aftnnruc\\aftnrstcont"},
    {"both kinds, section form",
     {1, 7, 1, 1, 1, 1, {}, {}},
     {1, 7, 1, 1, 2, 5, {}, {}},
     0,
     "\\sftnnalc\\sftnrstcont\\sftnbj\\saftnnalc\\saftnrstcont"},
};

class RtfNoteTest : public RtfHeaderTest, public ::testing::WithParamInterface<NoteCase> {};

// In the case "footnotes from 3, section form", format 1 gives \sftnnar, restart type 2
// \sftnrestart, page placement 1 \sftnbj and the start 3 \sftnstart3. A start of 1 writes no word,
// and the document placement shows up in the document form alone.
TEST_P(RtfNoteTest, WritesTheNoteWords) {
  const NoteCase& c = GetParam();
  Page page;
  InitPage(&page, 2);
  // The notes are assigned after InitPage, so whatever it sets for them cannot reach the expected
  // words.
  page.footnote = c.footnote;
  page.endnote = c.endnote;
  writer->WriteNoteProperties(&page, c.documentFlag);
  EXPECT_EQ(Output(), c.words);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfNoteTest, ::testing::ValuesIn(kNoteCases));

}  // namespace
