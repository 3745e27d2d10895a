// The list table and the list override table: levels, number texts, list
// styles and overrides.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "tests/translators/RtfHeaderFixture.h"

namespace {

constexpr char kTest[] = "RtfListsTest";

// The words of one level with every number 0 and nothing else set.
const std::string kBareLevel =
    "{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat0\\levelspace0"
    "\\levelindent0}";

class RtfListTest : public RtfHeaderTest {
 protected:
  // Definitions and overrides go to the block, which releases them.
  ListDef* Definitions(int16_t count) {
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
  static void SetText(ListLevel* level, const std::u16string& text) {
    level->levelText = static_cast<UniChar*>(NewBlock(text.size() * 2 + 2, __LINE__, kTest));
    std::memcpy(level->levelText, text.data(), text.size() * 2);
    level->levelTextLength = uint32_t(text.size());
  }
  // The \leveltext and \levelnumbers groups of a one-level list with that text.
  std::string LevelTextOf(const std::u16string& text) {
    ListDef* list = Definitions(1);
    list->listSimple = 1;
    SetText(&list->levels.Edit(0), text);
    writer->WriteListTables();
    Read();
    const std::string out = Output();
    const size_t begin = out.find("{\\leveltext");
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
                          "\\'01\\u-3913 ?;}{\\levelnumbers;}\\levelpicture4}"),
            std::string::npos)
      << Output();
  EXPECT_EQ(reader.Count("listlevel"), 9);
}

TEST_F(RtfListTest, AListDefinedThroughAListStyleTakesThatStylesLevels) {
  ListDef* lists = Definitions(2);
  lists[0].listId = 100;
  std::snprintf(lists[0].listName, sizeof lists[0].listName, "Mine");
  std::snprintf(lists[0].listStyleId, sizeof lists[0].listStyleId, "outline");
  lists[0].levels.Edit(0).levelNfc = 1;
  lists[1].listId = 200;
  std::snprintf(lists[1].listStyleName, sizeof lists[1].listStyleName, "OutLine");
  lists[1].levels.Edit(0).levelNfc = 4;
  writer->WriteListTables();
  const std::string out = Output();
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
  EXPECT_NE(Output().find("\\listid9\\liststyleid9}"), std::string::npos) << Output();
}

TEST_F(RtfListTest, NamesThatHoldRtfCharactersStayInTheirGroups) {
  ListDef* list = Definitions(1);
  std::snprintf(list->listName, sizeof list->listName, "a;b}c");
  std::snprintf(list->listStyleName, sizeof list->listStyleName, "{x;");
  writer->WriteListTables();
  RtfReader reader = Read();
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

class RtfNumberTextTest : public RtfListTest, public ::testing::WithParamInterface<NumberTextCase> {};

TEST_P(RtfNumberTextTest, WritesTheCountTheCharactersAndThePlaceholders) {
  const NumberTextCase& c = GetParam();
  EXPECT_EQ(LevelTextOf(c.text), c.groups);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfNumberTextTest, ::testing::ValuesIn(kNumberTexts));

TEST_F(RtfListTest, ALevelTextOf300CharactersIsCutAt255) {
  std::u16string text;
  for (int i = 0; i < 300; i++) text += (i % 2) ? u"\u00E9" : u"%1";
  const std::string groups = LevelTextOf(text);
  ASSERT_EQ(groups.rfind("{\\leveltext\\'ff", 0), 0u) << groups.substr(0, 40);
  // 300 units make 150 placeholders and 150 letters; 255 characters are kept.
  size_t placeholders = 0, letters = 0;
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
  ListOvr* overrides = Overrides(4);
  overrides[0] = {2, 1, 0, {}, {}};
  overrides[1] = {2, 2, 1, {}, {}};
  overrides[2] = {1, 3, 0, {}, {}};
  overrides[3] = {9, 4, 0, {}, {}};
  writer->WriteListTables();
  const std::string out = Output();
  EXPECT_EQ(out.substr(out.find("{\\*\\listoverridetable")),
            "{\\*\\listoverridetable"
            "{\\listoverride\\listid222\\listoverridecount0\\ls1}"
            "{\\listoverride\\listid222\\listoverridecount1\\ls2}"
            "{\\listoverride\\listid111\\listoverridecount0\\ls3}"
            "{\\listoverride\\listid0\\listoverridecount0\\ls4}}");
  Read();
}

TEST_F(RtfListTest, CountsBeyondTheRecordsHeldAreNotRead) {
  Definitions(1)->listId = 1;
  Block()->listDefCount = 20;
  Overrides(1)->listIlfo = 1;
  Block()->listOvrCount = 30;
  writer->WriteListTables();
  RtfReader reader = Read();
  EXPECT_EQ(reader.Count("list"), 1);
  EXPECT_EQ(reader.Count("listoverride"), 1);
  Block()->listDefCount = 1;
  Block()->listOvrCount = 1;
}

}  // namespace
