// Formatting as the document means it, as the importer hands it on: lists
// without ids of their own, a paragraph's own properties over its list level,
// regional language tags, and measures with units.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/model/StoryTestSupport.h"
#include "tests/support/RtfReader.h"
#include "tests/wordml/RtfPlaySupport.h"
#include "tests/wordml/WordMLTestSupport.h"
#include "wordml/OL_WordML_imp_runs.h"

namespace {

constexpr int16_t kKeepLines = 0x1;
constexpr int16_t kKeepNext = 0x2;
constexpr int16_t kWidowControl = 0x8;

class FormattingFixturesTest : public WordMLTest {
 protected:
  void Drain(const char* fixture) {
    importer = NewDocxImporter();
    ASSERT_EQ(driver.Drain(importer, packages.PackFixture(fixture)), 0);
    ASSERT_FALSE(driver.stories.empty());
  }
  void TearDown() override {
    Dispose(&importer);
    WordMLTest::TearDown();
  }

  // The first chunk of the main story that holds the text.
  const ImportChunk* Chunk(const std::u16string& text) {
    for (const ImportChunk& chunk : driver.stories.at(0).chunks)
      if (chunk.units.find(text) != std::u16string::npos) return &chunk;
    ADD_FAILURE() << "no chunk begins with the text in " << driver.Dump();
    return nullptr;
  }

  ImportDriver driver;
  CWinWord2007Importer* importer = nullptr;
};

TEST_F(FormattingFixturesTest, DefinitionsWithoutIdsOfTheirOwnGetDistinctListIds) {
  Drain("lists-without-nsid");
  const ParamBlock& block = driver.Block();
  ASSERT_EQ(block.listDefCount, 4);
  struct Case {
    int32_t definition;
    int32_t listId;
  };
  // The new ids pass by 1, which the third keeps; the fourth gave the third's.
  const Case cases[] = {{1, 2}, {2, 3}, {3, 1}, {4, 4}};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(block.listDefs[i].listDefId, cases[i].definition);
    EXPECT_EQ(block.listDefs[i].listId, cases[i].listId);
  }
  // Each instance still names its own definition.
  ASSERT_EQ(block.listOvrCount, 4);
  for (int i = 0; i < 4; i++) EXPECT_EQ(block.listOvrs[i].listIlst, i + 1);
}

TEST_F(FormattingFixturesTest, AParagraphsOwnPropertiesWinOverItsListLevel) {
  Drain("list-level-direct");
  struct Case {
    const char16_t* text;
    int16_t keep;
    int32_t left;
    std::vector<int16_t> stops;
  };
  const Case cases[] = {
      // Written before w:numPr or after it, the paragraph's own win; the
      // level's keep-with-next and its stop stay beside them.
      {u"Before", kWidowControl | kKeepNext | kKeepLines, 1440, {720, 2880}},
      {u"After", kWidowControl | kKeepNext | kKeepLines, 1440, {720, 2880}},
      // Off clears the level's flag.
      {u"Off", kWidowControl, 720, {720}},
  };
  for (const Case& c : cases) {
    const ImportChunk* chunk = Chunk(c.text);
    ASSERT_NE(chunk, nullptr);
    SCOPED_TRACE(ImportDriver::Describe(c.text));
    EXPECT_EQ(chunk->rule->level.ls, 1);
    EXPECT_EQ(chunk->rule->keepandPageBreak, c.keep);
    EXPECT_EQ(chunk->rule->indentLeft, c.left);
    EXPECT_EQ(chunk->rule->indentHanging, 360);
    std::vector<int16_t> stops;
    for (int16_t i = 0; i < chunk->rule->tabs.count; i++) stops.push_back(chunk->rule->tabs.tab[i].tabIndent);
    EXPECT_EQ(stops, c.stops);
  }
}

TEST_F(FormattingFixturesTest, ANumberingOfZeroTakesTheParagraphOutOfItsStylesList) {
  Drain("numbering-removed");
  struct Case {
    const char16_t* text;
    int32_t ls;
  };
  const Case cases[] = {{u"One", 1}, {u"Unnumbered", 0}, {u"Two", 1}};
  for (const Case& c : cases) {
    const ImportChunk* chunk = Chunk(c.text);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->rule->level.ls, c.ls);
    EXPECT_EQ(chunk->rule->styleTag, 2);
  }
}

TEST_F(FormattingFixturesTest, RegionalTagsKeepTheirRegion) {
  EnsureLanguage();
  Drain("regional-languages");
  struct Case {
    const char16_t* text;
    int16_t language;
  };
  const Case cases[] = {
      {u"Colour", 2057},
      {u"Quebec", 3084},
      {u"Lisboa", 2070},
      {u"Oaxaca", 2058},
      {u"Taipei", 1028},
      // Arabic is Saudi Arabia's.
      {u"Riyadh", kArabicLanguage},
      {u"Perth", 3081},
      // A region without an id of its own takes its language's.
      {u"Brussels", 1033},
  };
  for (const Case& c : cases) {
    const ImportChunk* chunk = Chunk(c.text);
    ASSERT_NE(chunk, nullptr);
    SCOPED_TRACE(ImportDriver::Describe(c.text));
    EXPECT_EQ(chunk->form->txtLangVal, c.language);
  }
  const ImportChunk* arabic = Chunk(u"Riyadh");
  ASSERT_NE(arabic, nullptr);
  // A reader orders the text itself: no direction mark stands before the letters.
  EXPECT_EQ(arabic->units.substr(0, 6), u"Riyadh");
}

// Lengths given in points, inches, centimetres, millimetres and picas, and a
// share given as a percentage, reach the RTF in the units its words count.
TEST_F(FormattingFixturesTest, UniversalMeasuresReachTheRtfInTheirUnits) {
  RtfPlay play;
  play.Import(packages.PackFixture("universal-measures"), {});
  ASSERT_EQ(play.imported.Status(), 0);
  ASSERT_EQ(play.driver.Run(), 0);
  const std::string rtf = play.driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  const std::vector<std::string> words = reader.WordNames();
  const struct {
    const char* word;
    const char* given;
  } cases[] = {
      {"sb720", "spacing before 0.5in"},
      {"sa120", "spacing after 6pt"},
      {"li567", "left indent 1cm"},
      {"ri-680", "right indent -12mm"},
      {"fi720", "first line 0.5in"},
      {"tx2880", "tab at 2in"},
      {"expndtw20", "character spacing 1pt"},
      {"charscalex150", "width 150%"},
      {"kerning16", "kerning from 8pt"},
      {"up6", "position 3pt"},
      {"brdrw20", "border of 1pt"},
      {"brsp360", "border space 0.25in"},
      {"sb36", "a plain decimal 36.00000000000"},
      {"trwWidth2500", "table width 50%"},
      {"tblind360", "table indent 0.25in"},
      {"trrh720", "row height 0.5in"},
      {"clwWidth2880", "cell width 2in"},
      // The grid of 2in and 1in scaled to the table's 50% of the 6.5in text.
      {"cellx3480", "grid column 2in, two thirds of 3.25in, after the indent"},
      {"cellx5040", "grid column 1in, the last third, after the indent"},
      {"absw2880", "frame width 2in"},
      {"absh1440", "frame height 1in"},
      {"posx1440", "frame at 1in across"},
      {"posy720", "frame at 0.5in down"},
      {"dfrmtxtx180", "frame's horizontal space 0.125in"},
      {"dfrmtxty180", "frame's vertical space 9pt"},
      {"pgwsxn12240", "page width 8.5in"},
      {"pghsxn15840", "page height 11in"},
      {"margtsxn1440", "top margin 1in"},
      {"margrsxn1440", "right margin 25.4mm"},
      {"margbsxn1440", "bottom margin 72pt"},
      {"marglsxn1440", "left margin 2.54cm"},
      {"headery720", "header 0.5in"},
      {"footery720", "footer 36pt"},
  };
  for (const auto& c : cases)
    EXPECT_NE(std::find(words.begin(), words.end(), c.word), words.end()) << c.given << "\n" << rtf;
  // The size of 12pt, which the RTF leaves to its default: 24 half-points.
  bool sized = false;
  for (const ImportChunk& chunk : play.imported.stories.at(0).chunks) {
    if (chunk.units.find(u"Measured") == std::u16string::npos) continue;
    EXPECT_EQ(chunk.form->txtSize, 24 * 5);
    sized = true;
  }
  EXPECT_TRUE(sized);
}

}  // namespace
