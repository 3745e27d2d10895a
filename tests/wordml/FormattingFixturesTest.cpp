// Formatting as the document means it, as the importer hands it on: lists
// without ids of their own, a paragraph's own properties over its list level,
// and regional language tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model/StoryTestSupport.h"
#include "tests/wordml/WordMLTestSupport.h"
#include "wordml/OL_WordML_imp.h"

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
      // Arabic is Saudi Arabia's, which the chunks give right-to-left marks.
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
  EXPECT_EQ(arabic->units.substr(0, 1), u"\u202E");
}

}  // namespace
