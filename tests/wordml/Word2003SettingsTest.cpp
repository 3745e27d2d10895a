// The properties and settings of a Word 2003 document: o:DocumentProperties
// and w:docPr with its w:compat options, as the document start reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "model/OStory.h"
#include "tests/wordml/Word2003TestSupport.h"

using enum ImportRequest;

namespace {

// Each test builds a small Word 2003 document as a string, has Begin write and open it, then
// compares the head, page or importer settings that the document start filled. No story has to be
// read for these checks. The fixture keeps one importer and one driver at a time, so a test may
// call Begin once per case.
class Word2003SettingsTest : public Word2003Test {
 protected:
  // Starts one case and returns the status of BeginDocument, 0 on success. The earlier importer is
  // disposed of and a new driver made first, so no value from the previous case can satisfy the
  // next one. Each call writes over the same settings.xml.
  int16_t Begin(const std::string& document) {
    Dispose(&importer);
    driver.reset();
    driver = std::make_unique<ImportDriver>();
    importer = NewWord2003Importer();
    return driver->BeginDocument(importer, WriteFile("settings.xml", document));
  }
  // The importer is still null when a test never reached Begin, so the end message goes out only
  // for an opened document, and before the importer is disposed of.
  void TearDown() override {
    if (importer) driver->Send(importer, kEndDocument, 0);
    Dispose(&importer);
    WordMLTest::TearDown();
  }
  // Valid only after Begin. Call it again after each Begin rather than keeping the reference,
  // since the driver behind it is replaced.
  Head& head() { return driver->Block().head; }

  std::unique_ptr<ImportDriver> driver;
  // Owned by the fixture: Begin and TearDown release it through Dispose.
  CWinWord2003Importer* importer = nullptr;
};

TEST_F(Word2003SettingsTest, DocumentPropertiesFillTheHeadTextsAndStatistics) {
  struct PropertiesCase {
    const char* name;
    std::string properties;
    std::string title, subject, author;
    int32_t pages, words, characters, charactersWithSpaces;
  };
  const std::string longTitle(200, 'L');
  // Text is cut to 127 characters: the 200 letters of the long title leave the first 127. A later
  // title replaces the whole text, so "Short" shows no tail of the long one. Empty elements differ
  // by kind: an empty author keeps "Ann", while an empty page count turns 12 into 0. Only names
  // with the o prefix count.
  const std::vector<PropertiesCase> cases = {
      {"all",
       "<o:Title>Title</o:Title><o:Subject>Subject</o:Subject><o:Author>Ann</o:Author><o:Pages>12</o:Pages>"
       "<o:Words>340</o:Words><o:Characters>1500</o:Characters><o:CharactersWithSpaces>1800</"
       "o:CharactersWithSpaces>",
       "Title", "Subject", "Ann", 12, 340, 1500, 1800},
      {"long title", "<o:Title>" + longTitle + "</o:Title>", longTitle.substr(0, 127), "", "", 0, 0, 0, 0},
      {"long then short", "<o:Title>" + longTitle + "</o:Title><o:Title>Short</o:Title>", "Short", "", "", 0,
       0, 0, 0},
      {"empty text keeps the earlier", "<o:Author>Ann</o:Author><o:Author/>", "", "", "Ann", 0, 0, 0, 0},
      {"empty count stores 0", "<o:Pages>12</o:Pages><o:Pages></o:Pages>", "", "", "", 0, 0, 0, 0},
      {"negative count", "<o:Words>-4</o:Words>", "", "", "", 0, -4, 0, 0},
      {"other prefix", "<w:Title>Lost</w:Title><Pages>3</Pages>", "", "", "", 0, 0, 0, 0},
      {"skipped names", "<o:Company>Co</o:Company><o:Lines>7</o:Lines>", "", "", "", 0, 0, 0, 0},
  };
  for (const PropertiesCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Begin(Word2003Document(c.properties.c_str(), "", "<w:p/>")), 0);
    EXPECT_EQ(std::string(head().originalTitle), c.title);
    EXPECT_EQ(std::string(head().originalSubject), c.subject);
    EXPECT_EQ(std::string(head().originalAuthor), c.author);
    EXPECT_EQ(head().numOfPages, c.pages);
    EXPECT_EQ(head().numOfWords, c.words);
    EXPECT_EQ(head().numOfCharsNoSpace, c.characters);
    EXPECT_EQ(head().numOfCharsWithSpace, c.charactersWithSpaces);
    // No expected length comes from a Word 2003 document.
    EXPECT_EQ(driver->Block().mainStoryLength, 0);
  }
}

TEST_F(Word2003SettingsTest, DocumentSettingsActAsTheirElementsSay) {
  // One case names at most one head field and the value it must hold; everything else in the head
  // must stay zero.
  struct SettingsCase {
    const char* name;
    const char* settings;
    int16_t Head::*field;  // null: nothing set
    int16_t value;
  };
  // A switch without w:val is on, while "off", "false" and "0" leave it off. The three border
  // elements add up in one field: 13 is 1 + 4 + 8, and the header one is also accepted in its
  // "Dont" spelling. A tab stop of 70000 is held to 32767, the largest int16_t. Compat options
  // count only with the w prefix and inside w:compat.
  const std::vector<SettingsCase> cases = {
      {"mirrorMargins", "<w:mirrorMargins/>", &Head::mirrorMargins, 1},
      {"mirrorMargins false", "<w:mirrorMargins w:val=\"off\"/>", nullptr, 0},
      {"borders", "<w:alignBordersAndEdges/><w:bordersDoNotSurroundFooter/><w:bordersDontSurroundHeader/>",
       &Head::borderOptions, 13},
      {"borders false", "<w:bordersDoNotSurroundHeader w:val=\"false\"/>", nullptr, 0},
      {"trackRevisions without val", "<w:trackRevisions/>", &Head::trackRevisions, 1},
      {"trackRevisions off", "<w:trackRevisions w:val=\"off\"/>", nullptr, 0},
      {"defaultTabStop", "<w:defaultTabStop w:val=\"70000\"/>", &Head::defaultTabWidth, 32767},
      {"evenAndOddHeaders", "<w:evenAndOddHeaders/>", &Head::headers, 2},
      {"evenAndOddHeaders 0", "<w:evenAndOddHeaders w:val=\"0\"/>", nullptr, 0},
      {"doNotShadeFormData", "<w:doNotShadeFormData/>", &Head::doNotShadeFormData, 1},
      {"characterSpacingControl is passed over", "<w:characterSpacingControl w:val=\"compressPunctuation\"/>",
       nullptr, 0},
      {"compat ulTrailSpace", "<w:compat><w:ulTrailSpace/></w:compat>", &Head::ulTrailSpace, 1},
      {"compat ulTrailSpace off", "<w:compat><w:ulTrailSpace w:val=\"off\"/></w:compat>", nullptr, 0},
      {"compat other prefix", "<w:compat><o:ulTrailSpace/><ulTrailSpace/></w:compat>", nullptr, 0},
      {"compat option outside compat", "<w:ulTrailSpace/>", nullptr, 0},
      {"compat in docPr of another prefix", "<o:compat><w:ulTrailSpace/></o:compat>", nullptr, 0},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Begin(Word2003Document("", c.settings, "<w:p/>")), 0);
    // The whole head is compared with a zeroed one that differs in the expected field alone, so a
    // setting that also touches another field fails. With a null field the head must stay all
    // zero.
    Head expected = {};
    if (c.field) expected.*c.field = c.value;
    EXPECT_EQ(std::memcmp(&head(), &expected, sizeof(Head)), 0);
    // The Page keeps its defaults: the even-and-odd mark is the head's.
    EXPECT_EQ(driver->Block().page.headers, 0);
  }
}

TEST_F(Word2003SettingsTest, EveryCompatOptionSetsItsOwnFlag) {
  // Pairs each element name with its head field. Most share a name, but
  // doNotUseHTMLParagraphAutoSpacing, balanceSingleByteDoubleByteWidth and
  // doNotLeaveBackslashAlone go to fields named otherwise, so a new option needs its pair written
  // out here.
  const std::vector<std::pair<const char*, int16_t Head::*>> options = {
      {"alignTablesRowByRow", &Head::alignTablesRowByRow},
      {"adjustLineHeightInTable", &Head::adjustLineHeightInTable},
      {"allowSpaceOfSameStyleInTable", &Head::allowSpaceOfSameStyleInTable},
      {"forgetLastTabAlignment", &Head::forgetLastTabAlignment},
      {"layoutTableRowsApart", &Head::layoutTableRowsApart},
      {"useWord97LineBreakRules", &Head::useWord97LineBreakRules},
      {"doNotUseHTMLParagraphAutoSpacing", &Head::doNotUseHTMLParaAuSP},
      {"balanceSingleByteDoubleByteWidth", &Head::balanceSBDB},
      {"ulTrailSpace", &Head::ulTrailSpace},
      {"doNotLeaveBackslashAlone", &Head::backslashToYen},
      {"spaceForUL", &Head::spaceForUL},
      {"shapeLayoutLikeWW8", &Head::shapeLayoutLikeWW8},
      {"footnoteLayoutLikeWW8", &Head::footnoteLayoutLikeWW8},
      {"applyBreakingRules", &Head::applyBreakingRules},
      {"useWord2002TableStyleRules", &Head::useWord2002TableStyleRules},
  };
  for (const auto& [name, field] : options) {
    SCOPED_TRACE(name);
    std::string settings = std::string("<w:compat><w:") + name + " w:val=\"on\"/></w:compat>";
    ASSERT_EQ(Begin(Word2003Document("", settings.c_str(), "<w:p/>")), 0);
    Head expected = {};
    expected.*field = 1;
    // Comparing all bytes also catches an option that sets a neighbour's flag besides its own.
    EXPECT_EQ(std::memcmp(&head(), &expected, sizeof(Head)), 0);
  }
}

// The note formats are checked twice, in the importer's settings and in the driver's page, because
// the document start must carry them from one to the other. Here lower-roman becomes format 5 and
// the endnotes start at 4.
TEST_F(Word2003SettingsTest, NoteFormatsComeFromDocPrAndThemeLanguagesAreDefaulted) {
  ASSERT_EQ(Begin(Word2003Document("",
                                   "<w:footnotePr><w:numFmt w:val=\"lower-roman\"/></w:footnotePr>"
                                   "<w:endnotePr><w:numStart w:val=\"4\"/></w:endnotePr>"
                                   "<w:themeFontLang w:val=\"de-DE\"/>",
                                   "<w:p/>")),
            0);
  EXPECT_EQ(importer->fSettings.fFootnoteFormat.hasNotes, 1);
  EXPECT_EQ(importer->fSettings.fFootnoteFormat.format, 5);
  EXPECT_EQ(importer->fSettings.fEndnoteFormat.startAt, 4);
  EXPECT_EQ(driver->Block().page.footnote.format, 5);
  EXPECT_EQ(driver->Block().page.endnote.startAt, 4);
  // The document asks for de-DE, yet the three theme languages keep their fixed defaults.
  EXPECT_STREQ(importer->fSettings.fThemeLang, "en-US");
  EXPECT_STREQ(importer->fSettings.fThemeLangEastAsia, "jp-JA");
  EXPECT_STREQ(importer->fSettings.fThemeLangBidi, "he-IL");
}

// A null argument leaves the element out altogether, whereas the empty strings of the other tests
// still write an empty one. Settings alone, properties alone and a bare body must each open with
// status 0.
TEST_F(Word2003SettingsTest, MissingPropertiesOrSettingsFailNothing) {
  ASSERT_EQ(Begin(Word2003Document(nullptr, "<w:trackRevisions/>", "<w:p/>")), 0);
  EXPECT_EQ(head().trackRevisions, 1);
  ASSERT_EQ(Begin(Word2003Document("<o:Title>Kept</o:Title>", nullptr, "<w:p/>")), 0);
  EXPECT_STREQ(head().originalTitle, "Kept");
  ASSERT_EQ(Begin(Word2003Document(nullptr, nullptr, "<w:p><w:r><w:t>x</w:t></w:r></w:p>")), 0);
  // With neither element present, the main story can still be begun.
  EXPECT_EQ(driver->BeginStory(importer, kMainStory), 1);
}

}  // namespace
