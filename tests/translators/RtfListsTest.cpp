// The list table and the list override table: levels, number texts, list
// styles and overrides.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "tests/translators/RtfHeaderFixture.h"

namespace {

// Checks how the writer turns list definitions and their instances into the RTF list table, the
// override table and the list references of paragraphs. Tests fill zeroed records owned by the
// block, call the writer and compare its text or what the reader finds in it. Number texts run
// from a table through a helper that cuts out the two groups concerned. The later tests follow
// instances that restart: they become lists of their own in the tables, and paragraph references
// then depend on the order in which paragraphs are written.
constexpr char kTest[] = "RtfListsTest";

// The words of one level with every number 0 and nothing else set.
const std::string kBareLevel =
    "{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat0\\levelspace0"
    "\\levelindent0}";

class RtfListTest : public RtfHeaderTest {
 protected:
  // Definitions and overrides go to the block, which releases them.
  ListDef* Definitions(int16_t count) {
    // The block owns this memory, so a test must not free it. Call this once per test, as the
    // pointer is simply replaced. The records are zeroed because tests set few fields and expect 0
    // for the others.
    Block()->listDefs = static_cast<ListDef*>(NewBlock(sizeof(ListDef) * size_t(count), __LINE__, kTest));
    std::memset(Block()->listDefs, 0, sizeof(ListDef) * size_t(count));
    Block()->listDefCount = count;
    return Block()->listDefs;
  }
  ListOvr* Overrides(int16_t count) {
    Block()->listOvrs = static_cast<ListOvr*>(NewBlock(sizeof(ListOvr) * size_t(count), __LINE__, kTest));
    std::memset(Block()->listOvrs, 0, sizeof(ListOvr) * size_t(count));
    Block()->listOvrCount = count;
    return Block()->listOvrs;
  }
  // The length is counted in UTF-16 units and stored beside the text. An empty string still gets a
  // buffer, which makes it differ from a level with no text: the first writes \leveltext with the
  // count \'00, the second writes no such group.
  static void SetText(ListLevel* level, const std::u16string& text) {
    level->levelText = static_cast<UniChar*>(NewBlock(text.size() * 2 + 2, __LINE__, kTest));
    std::memcpy(level->levelText, text.data(), text.size() * 2);
    level->levelTextLength = uint32_t(text.size());
  }
  // The \leveltext and \levelnumbers groups of a one-level list with that text.
  std::string LevelTextOf(const std::u16string& text) {
    ListDef* list = Definitions(1);
    // A simple list writes one level, so the first \leveltext found below belongs to the level
    // just set.
    list->listSimple = 1;
    SetText(&list->levels.Edit(0), text);
    writer->WriteListTables();
    Read();
    const std::string out = Output();
    const size_t begin = out.find("{\\leveltext");
    // The search for the closing ";}" starts at \levelnumbers, as \leveltext ends with the same
    // two characters. If either group is missing, the whole output is returned and appears in the
    // failure message.
    const size_t end = out.find(";}", out.find("{\\levelnumbers"));
    if (begin == std::string::npos || end == std::string::npos) return out;
    return out.substr(begin, end + 2 - begin);
  }
};

TEST_F(RtfListTest, WithoutListsBothTablesAreEmpty) {
  writer->WriteListTables();
  EXPECT_EQ(Output(), "{\\*\\listtable}{\\*\\listoverridetable}");
}

TEST_F(RtfListTest, ASimpleListHasOneLevelUnlessItIsMultiLevel) {
  ListDef* lists = Definitions(2);
  lists[0].listTemplateId = 77;
  lists[0].listSimple = 1;
  lists[0].listId = 5;
  std::snprintf(lists[0].listName, sizeof lists[0].listName, "Bullets");
  // Both flags together give a bare \listsimple and nine levels, while the simple flag alone gives
  // \listsimple1 and one level.
  lists[1].listSimple = 1;
  lists[1].listMultiLevel = 1;
  lists[1].listHybrid = 1;  // a simple list writes no hybrid word
  lists[1].listId = 6;
  writer->WriteListTables();
  std::string nine;
  for (int i = 0; i < 9; i++) nine += kBareLevel;
  EXPECT_EQ(Output(), "{\\*\\listtable{\\list\\listtemplateid77\\listsimple1" + kBareLevel +
                          "{\\listname Bullets;}\\listid5}{\\list\\listtemplateid0\\listsimple" + nine +
                          "{\\listname ;}\\listid6}}{\\*\\listoverridetable}");
  Read();
}

TEST_F(RtfListTest, AHybridListWritesTheTemplateIdsOfItsLevels) {
  ListDef* list = Definitions(1);
  list->listHybrid = 1;
  list->levels.Edit(0).levelTplc = -12345;
  list->levels.Edit(0).levelNfc = 23;
  list->levels.Edit(0).levelStartAt = 1;
  list->levels.Edit(0).levelFollow = 2;
  list->levels.Edit(0).levelIndent = 360;
  list->levels.Edit(0).levelHasPicture = 1;
  list->levels.Edit(0).levelPicture = 4;
  SetText(&list->levels.Edit(0), u"\uF0B7");
  writer->WriteListTables();
  RtfReader reader = Read();
  EXPECT_EQ(reader.Count("listhybrid"), 1);
  EXPECT_NE(Output().find("{\\listlevel\\levelnfc23\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow2"
                          "\\levelstartat1\\levelspace0\\levelindent360{\\leveltext\\leveltemplateid-12345"
                          "\\'01\\u-3913 ?;}{\\levelnumbers;}}"),
            std::string::npos)
      << Output();
  // One level was edited, yet a list that is not simple writes all nine.
  EXPECT_EQ(reader.Count("listlevel"), 9);
  // No list picture is there for bullet 4 to name: the level keeps its text.
  EXPECT_EQ(reader.Count("levelpicture"), 0);
}

TEST_F(RtfListTest, AListDefinedThroughAListStyleTakesThatStylesLevels) {
  ListDef* lists = Definitions(2);
  lists[0].listId = 100;
  std::snprintf(lists[0].listName, sizeof lists[0].listName, "Mine");
  // This id is matched with the listStyleName of the second definition without regard to case,
  // "outline" against "OutLine". The levels and \liststyleid200 come from there; the name and
  // \listid100 stay the first list's own.
  std::snprintf(lists[0].listStyleId, sizeof lists[0].listStyleId, "outline");
  lists[0].levels.Edit(0).levelNfc = 1;
  lists[1].listId = 200;
  std::snprintf(lists[1].listStyleName, sizeof lists[1].listStyleName, "OutLine");
  lists[1].levels.Edit(0).levelNfc = 4;
  writer->WriteListTables();
  const std::string out = Output();
  // The backslash after \list in the search keeps \listlevel and \listname from matching, so the
  // second hit is the second list.
  const size_t second = out.find("{\\list\\", out.find("{\\list\\") + 1);
  ASSERT_NE(second, std::string::npos);
  const std::string first = out.substr(0, second);
  EXPECT_NE(first.find("\\levelnfc4"), std::string::npos) << first;
  EXPECT_EQ(first.find("\\levelnfc1"), std::string::npos) << first;
  EXPECT_NE(first.find("{\\listname Mine;}\\listid100\\liststyleid200}"), std::string::npos) << first;
  // The style's own definition names its style.
  EXPECT_NE(out.find("\\listid200{\\*\\liststylename OutLine;}}"), std::string::npos) << out;
  Read();
}

TEST_F(RtfListTest, AListStyleNoDefinitionDefinesKeepsItsOwnLevelsAndId) {
  ListDef* list = Definitions(1);
  list->listId = 9;
  std::snprintf(list->listStyleId, sizeof list->listStyleId, "nowhere");
  list->levels.Edit(0).levelNfc = 3;
  writer->WriteListTables();
  EXPECT_NE(Output().find("\\levelnfc3"), std::string::npos);
  // With no definition to supply the style, \liststyleid falls back to the list's own id, 9.
  EXPECT_NE(Output().find("\\listid9\\liststyleid9}"), std::string::npos) << Output();
}

TEST_F(RtfListTest, NamesThatHoldRtfCharactersStayInTheirGroups) {
  ListDef* list = Definitions(1);
  std::snprintf(list->listName, sizeof list->listName, "a;b}c");
  std::snprintf(list->listStyleName, sizeof list->listStyleName, "{x;");
  writer->WriteListTables();
  RtfReader reader = Read();
  // The last semicolon is the one the writer adds to end a name; those before it belong to the
  // name and come back from their escapes unchanged.
  EXPECT_EQ(reader.DestinationTexts("listname"), (std::vector<std::string>{"a;b}c;"}));
  EXPECT_EQ(reader.DestinationTexts("liststylename"), (std::vector<std::string>{"{x;;"}));
}

TEST_F(RtfListTest, ALevelWithoutTextWritesNoTextGroup) {
  ListDef* list = Definitions(1);
  list->listSimple = 1;
  writer->WriteListTables();
  EXPECT_EQ(Output().find("leveltext"), std::string::npos);
  EXPECT_EQ(Output().find("levelnumbers"), std::string::npos);
}

TEST_F(RtfListTest, LevelFormatsAreWrittenByTheirChangeBits) {
  ListDef* list = Definitions(1);
  list->listSimple = 1;
  // The size is in tenths of a point and \fs in half points, so 200 is 20 points and becomes
  // \fs40. The indent goes through as it is. SetParam marks the field just filled as set.
  list->levels.Edit(0).levelStyle.form.txtSize = 200;
  SetParam(&list->levels.Edit(0).levelStyle.form, 11);
  list->levels.Edit(0).levelStyle.rule.indentLeft = 720;
  SetParam(&list->levels.Edit(0).levelStyle.rule, 4);
  writer->WriteListTables();
  EXPECT_NE(Output().find("\\levelindent0\\fs40\\li720}"), std::string::npos) << Output();
}

struct NumberTextCase {
  const char* what;
  std::u16string text;
  std::string groups;
};

void PrintTo(const NumberTextCase& c, std::ostream* os) { *os << c.what; }

// A percent sign with a digit from 1 to 9 is one character, written as the digit less one. So
// "%1.%2" has five units but a count of \'03: \'00, a dot and \'01. \levelnumbers then gives the
// places of the placeholders counted from 1, here \'01 and \'03. A percent sign before anything
// else stays text, which is why "%0" counts two characters.
const NumberTextCase kNumberTexts[] = {
    {"one placeholder", u"%1.", "{\\leveltext\\'02\\'00.;}{\\levelnumbers \\'01;}"},
    {"two placeholders", u"%1.%2", "{\\leveltext\\'03\\'00.\\'01;}{\\levelnumbers \\'01\\'03;}"},
    {"a blank", u"%1 ", "{\\leveltext\\'02\\'00\\u32 ?;}{\\levelnumbers \\'01;}"},
    {"symbol bullet", u"\uF0B7", "{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}"},
    {"RTF characters", u"%1\\{;", "{\\leveltext\\'04\\'00\\'5c\\'7b\\'3b;}{\\levelnumbers \\'01;}"},
    {"a closing brace", u"}", "{\\leveltext\\'01\\'7d;}{\\levelnumbers;}"},
    {"a percent sign at the end", u"1%", "{\\leveltext\\'021%;}{\\levelnumbers;}"},
    {"a percent sign before a zero", u"%0", "{\\leveltext\\'02%0;}{\\levelnumbers;}"},
    {"the last placeholder", u"%9", "{\\leveltext\\'01\\'08;}{\\levelnumbers \\'01;}"},
    {"empty text", u"", "{\\leveltext\\'00;}{\\levelnumbers;}"},
};

// Deriving from RtfListTest gives the cases LevelTextOf and its single-level list.
class RtfNumberTextTest : public RtfListTest, public ::testing::WithParamInterface<NumberTextCase> {};

TEST_P(RtfNumberTextTest, WritesTheCountTheCharactersAndThePlaceholders) {
  const NumberTextCase& c = GetParam();
  EXPECT_EQ(LevelTextOf(c.text), c.groups);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfNumberTextTest, ::testing::ValuesIn(kNumberTexts));

TEST_F(RtfListTest, ALevelTextOf300CharactersIsCutAt255) {
  std::u16string text;
  // The text alternates a placeholder and an e with acute, so it makes 300 characters from 450
  // units. The count is a two-digit hex byte, which can hold no more than ff, or 255.
  for (int i = 0; i < 300; i++) text += (i % 2) ? u"\u00E9" : u"%1";
  const std::string groups = LevelTextOf(text);
  ASSERT_EQ(groups.rfind("{\\leveltext\\'ff", 0), 0u) << groups.substr(0, 40);
  // 300 units make 150 placeholders and 150 letters; 255 characters are kept.
  size_t placeholders = 0, letters = 0;
  // Searching for \'00 counts placeholders alone, because the places in \levelnumbers start at 1.
  for (size_t at = groups.find("\\'00"); at != std::string::npos; at = groups.find("\\'00", at + 1))
    placeholders++;
  for (size_t at = groups.find("\\u233 ?"); at != std::string::npos; at = groups.find("\\u233 ?", at + 1))
    letters++;
  EXPECT_EQ(placeholders, 128u);
  EXPECT_EQ(letters, 127u);
  // The last placeholder is character 255.
  EXPECT_EQ(groups.substr(groups.size() - 10), "\\'fd\\'ff;}") << groups.substr(groups.size() - 40);
}

TEST_F(RtfListTest, OverridesNameTheListIdOfTheirDefinition) {
  ListDef* lists = Definitions(2);
  lists[0].listDefId = 1;
  lists[0].listId = 111;
  lists[1].listDefId = 2;
  lists[1].listId = 222;
  ListOvr* overrides = Overrides(3);
  // The first number picks a definition by its listDefId, not by its place or its listId, and the
  // second becomes \ls. So {2, 1} gives \listid222 and \ls1. No definition has 9, and that entry
  // is still written, with list id 0, so \ls4 stays defined.
  overrides[0] = {2, 1, 0, {}, {}};
  overrides[1] = {1, 3, 0, {}, {}};
  overrides[2] = {9, 4, 0, {}, {}};
  writer->WriteListTables();
  const std::string out = Output();
  EXPECT_EQ(out.substr(out.find("{\\*\\listoverridetable")),
            "{\\*\\listoverridetable"
            "{\\listoverride\\listid222\\listoverridecount0\\ls1}"
            "{\\listoverride\\listid111\\listoverridecount0\\ls3}"
            "{\\listoverride\\listid0\\listoverridecount0\\ls4}}");
  Read();
}

// An instance with start overrides restarts: it is a list of its own, the
// copy of its definition's levels with its start values and its own levels
// under an id that no list has, and its override entry holds no levels. A
// list style stays the definition's; an instance whose definition is missing
// stays list 0. One that overrides a level's format and no start numbers on
// in its definition's list, its entry holding that level in its place.
TEST_F(RtfListTest, AnInstanceThatRestartsIsAListOfItsOwn) {
  ListDef* lists = Definitions(3);
  lists[0].listDefId = 1;
  lists[0].listId = 2;
  lists[0].listTemplateId = 77;
  lists[0].listHybrid = 1;
  std::snprintf(lists[0].listName, sizeof lists[0].listName, "Fruit");
  std::snprintf(lists[0].listStyleName, sizeof lists[0].listStyleName, "FruitStyle");
  // A start of 3 on every level shows later which levels of the copy kept the definition's value.
  for (int16_t i = 0; i < kListLevels; i++) lists[0].levels.Edit(i).levelStartAt = 3;
  lists[1].listDefId = 5;
  lists[1].listId = 1;
  lists[2].listDefId = 6;
  lists[2].listId = 4;
  ListOvr* overrides = Overrides(4);
  overrides[0] = {1, 1, 0, {}, {}};
  // This instance restarts. Level 0 starts at 1 and level 2 at 7; level 1 is replaced below and
  // brings its own start, 0. The starts left at 0 for the other levels override nothing, so those
  // keep 3.
  overrides[1] = {1, 2, 2, {1, 0, 7}, {}};
  // A start value alone makes no copy here, since definition 9 does not exist; the entry names
  // list 0.
  overrides[2] = {9, 3, 1, {5}, {}};
  // With no start values this instance stays in the list of definition 5, whose id is 1, and its
  // changed level goes into the override entry.
  overrides[3] = {5, 4, 1, {}, {}};
  overrides[1].levels.Edit(1).levelNfc = 3;
  overrides[3].levels.Edit(2).levelNfc = 4;
  writer->WriteListTables();
  Read();
  // The group offsets count in what the reader was given.
  const std::string out = "{\\rtf1 " + Output() + "}";
  RtfReader reader(out);

  std::vector<RtfGroup> listGroups;
  for (const RtfGroup& group : reader.Groups())
    if (group.destination == "list") listGroups.push_back(group);
  // Three definitions and one copy; the ids 2, 1 and 4 are taken, which leaves 3 for the copy.
  ASSERT_EQ(listGroups.size(), 4u) << out;
  // The copy follows the definitions, with the id 3 that no list has.
  const std::string copy = out.substr(listGroups[3].begin, listGroups[3].end + 1 - listGroups[3].begin);
  const std::string own = out.substr(listGroups[0].begin, listGroups[0].end + 1 - listGroups[0].begin);
  EXPECT_EQ(copy.rfind("{\\list\\listtemplateid77\\listhybrid{\\listlevel", 0), 0u) << copy;
  EXPECT_NE(copy.find("{\\listname Fruit;}\\listid3}"), std::string::npos) << copy;
  EXPECT_EQ(copy.find("liststylename"), std::string::npos) << copy;
  EXPECT_NE(own.find("{\\*\\liststylename FruitStyle;}"), std::string::npos) << own;
  std::vector<std::string> starts;
  // The search word is 13 characters long, so the digit after it is the start value. Single digits
  // are enough for the values used here.
  for (size_t at = copy.find("\\levelstartat"); at != std::string::npos;
       at = copy.find("\\levelstartat", at + 1))
    starts.push_back(copy.substr(at + 13, 1));
  // The level it overrides starts where its own start says.
  EXPECT_EQ(starts, (std::vector<std::string>{"1", "0", "7", "3", "3", "3", "3", "3", "3"})) << copy;
  std::vector<std::string> formats;
  // \levelnfcn begins with the same letters, so a hit followed by n is skipped.
  for (size_t at = copy.find("\\levelnfc"); at != std::string::npos; at = copy.find("\\levelnfc", at + 1))
    if (copy[at + 9] != 'n') formats.push_back(copy.substr(at + 9, 1));
  EXPECT_EQ(formats, (std::vector<std::string>{"0", "3", "0", "0", "0", "0", "0", "0", "0"})) << copy;

  // The entry for \ls4 has nine \lfolevel groups, one per level, and the third alone holds a
  // format. The last closing brace belongs to the document group put around the output above.
  EXPECT_EQ(
      out.substr(out.find("{\\*\\listoverridetable")),
      "{\\*\\listoverridetable"
      "{\\listoverride\\listid2\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid3\\listoverridecount0\\ls2}"
      "{\\listoverride\\listid0\\listoverridecount0\\ls3}"
      "{\\listoverride\\listid1\\listoverridecount9{\\lfolevel}{\\lfolevel}{\\lfolevel\\listoverrideformat"
      "{\\listlevel\\levelnfc4\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat0\\levelspace0"
      "\\levelindent0}}{\\lfolevel}{\\lfolevel}{\\lfolevel}{\\lfolevel}{\\lfolevel}{\\lfolevel}\\ls4}}}");
}

// Paragraphs number as the source numbers them: an instance that restarts
// begins at its first paragraph, and every later paragraph of its definition,
// of whatever instance, numbers on in it.
TEST_F(RtfListTest, ParagraphsNumberOnInTheListThatRestartedLast) {
  ListDef* lists = Definitions(2);
  lists[0].listDefId = 1;
  lists[1].listDefId = 2;
  ListOvr* overrides = Overrides(5);
  overrides[0] = {1, 1, 0, {}, {}};
  overrides[1] = {1, 4, 1, {1}, {}};
  overrides[2] = {1, 5, 0, {}, {}};
  overrides[3] = {2, 6, 0, {}, {}};
  overrides[4] = {1, 7, 1, {1}, {}};
  // Apple, Banana; Damson restarts; Elder, Fig and Apple's list again go on
  // in it; a list of the other definition keeps its own; a second restart.
  const int32_t paragraphs[] = {1, 1, 4, 5, 1, 4, 6, 7, 4, 9};
  // The writer remembers the list in use for each definition from call to call, so the order
  // matters. The first 4 moves definition 1 to \ls4, and 5 and 1 follow it there; 7 moves it on,
  // and the 4 after that writes \ls7, as an instance restarts once. The 6 belongs to definition 2
  // and is left alone, and 9, which has no override, is written as given.
  for (int32_t ls : paragraphs) {
    Level level{};
    level.ls = ls;
    writer->WriteListReference(&level);
  }
  EXPECT_EQ(Output(),
            "\\ls1\\ilvl0\\ls1\\ilvl0\\ls4\\ilvl0\\ls4\\ilvl0\\ls4\\ilvl0\\ls4\\ilvl0"
            "\\ls6\\ilvl0\\ls7\\ilvl0\\ls7\\ilvl0\\ls9\\ilvl0");
}

TEST_F(RtfListTest, CountsBeyondTheRecordsHeldAreNotRead) {
  Definitions(1)->listId = 1;
  // The counts are raised after the helpers have set them, so they claim 20 and 30 where one
  // record of each kind is held. The writer must go by what is held.
  Block()->listDefCount = 20;
  Overrides(1)->listIlfo = 1;
  Block()->listOvrCount = 30;
  writer->WriteListTables();
  RtfReader reader = Read();
  EXPECT_EQ(reader.Count("list"), 1);
  EXPECT_EQ(reader.Count("listoverride"), 1);
  // The true counts go back in before the block releases its lists.
  Block()->listDefCount = 1;
  Block()->listOvrCount = 1;
}

}  // namespace
