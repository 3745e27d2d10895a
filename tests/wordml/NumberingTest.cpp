// Numbering: the list tables a numbering root delivers to the ParamBlock
// (definitions, instances with their overrides, picture bullets), the levels
// as they are read, the held tables' lookups, and the ownership of level texts;
// a package's picture bullet, named through the numbering part's relationships.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/OPicture.h"
#include "tests/support/DocxFixture.h"
#include "tests/wordml/RtfPlaySupport.h"
#include "tests/wordml/RunTestSupport.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_lists.h"

namespace {

// Three definitions (the second of id 1 and the second without id are
// dropped), four instances (the second of id 1 dropped), two bullets.
const char kNumbering[] =
    "<w:numPicBullet w:numPicBulletId=\"0\"><w:pict>"
    "<v:rect id=\"dot\" style=\"width:9pt;height:9pt\" fillcolor=\"red\"/></w:pict></w:numPicBullet>"
    "<w:numPicBullet w:numPicBulletId=\"1\"><w:other/></w:numPicBullet>"
    "<w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:rect id=\"again\"/></w:pict></w:numPicBullet>"
    "<w:abstractNum w:abstractNumId=\"1\">"
    "  <w:nsid w:val=\"6A1B2C3D\"/><w:multiLevelType w:val=\"hybridMultilevel\"/><w:tmpl w:val=\"04090019\"/>"
    "  <w:name w:val=\"NAME\"/><w:styleLink w:val=\"Defines\"/><w:numStyleLink w:val=\"Uses\"/>"
    "  <w:lvl w:ilvl=\"0\" w:tplc=\"0409000F\" w:tentative=\"1\"><w:start w:val=\"3\"/><w:numFmt "
    "w:val=\"bullet\"/>"
    "    <w:lvlText w:val=\"\"/><w:lvlJc w:val=\"center\"/><w:suff w:val=\"space\"/><w:isLgl/></w:lvl>"
    "  <w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%2.\"/><w:suff "
    "w:val=\"nothing\"/>"
    "    <w:isLgl w:val=\"1\"/><w:lvlPicBulletId w:val=\"0\"/><w:lvlRestart w:val=\"0\"/></w:lvl>"
    "  <w:lvl w:ilvl=\"2\"><w:lvlText w:val=\"a\"/><w:lvlText w:val=\"b\xE2\x80\xA2\xF0\x9F\x98\x80\"/>"
    "    <w:suff w:val=\"tab\"/><w:pStyle w:val=\"heading\"/></w:lvl>"
    "  <w:lvl w:ilvl=\"3\"><w:suff w:val=\"none\"/><w:pStyle w:val=\"Unknown\"/></w:lvl>"
    "  <w:lvl w:ilvl=\"9\"><w:start w:val=\"7\"/></w:lvl><w:lvl w:ilvl=\"-1\"><w:start w:val=\"7\"/></w:lvl>"
    "  <w:lvl><w:start w:val=\"7\"/></w:lvl>"
    "  <w:lvl w:ilvl=\"5\"><w:nfc w:val=\"23\"/><w:suff w:val=\"bogus\"/><w:lvlText w:val=\"x\"/>"
    "    <w:rPr><w:sz w:val=\"50\"/></w:rPr></w:lvl>"
    "  <w:lvl w:ilvl=\"5\"><w:start w:val=\"9\"/></w:lvl>"
    "  <w:lvl w:ilvl=\"6\"><w:rPr><w:b/></w:rPr></w:lvl>"
    "</w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:lvlText "
    "w:val=\"dropped\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum><w:nsid w:val=\"00ab\"/><w:multiLevelType w:val=\"singleLevel\"/></w:abstractNum>"
    "<w:abstractNum><w:lvl w:ilvl=\"0\"><w:lvlText w:val=\"dropped\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"2\"><w:nsid w:val=\"FFFFFFFF\"/><w:multiLevelType "
    "w:val=\"Multilevel\"/>"
    "</w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/>"
    "  <w:lvlOverride w:ilvl=\"2\"><w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride/>"
    "  <w:lvl w:ilvl=\"0\"><w:lvlText w:val=\"o\"/></w:lvl></w:lvlOverride></w:num>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"2\"/>"
    "  <w:lvlOverride w:ilvl=\"0\"><w:lvl w:ilvl=\"0\"><w:lvlText "
    "w:val=\"dropped\"/></w:lvl></w:lvlOverride></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"99\"/>"
    "  <w:lvlOverride w:ilvl=\"9\"><w:startOverride w:val=\"4\"/></w:lvlOverride></w:num>"
    "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"2\"/></w:num>"
    "<w:numIdMacAtCleanup w:val=\"3\"/>";

// The sheet that SetUp reads before the numbering. A level naming "heading" in its w:pStyle must
// find "Heading" here, so the lookup goes past the case of the id. The style's 44 half-points are
// 22 points and arrive in txtSize as 220. The 24 of the defaults must not show up as a size of the
// level's own.
const char kStyles[] =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Other\"/>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading\"><w:rPr><w:sz w:val=\"44\"/></w:rPr></w:style>";

// Gives a level's text as a string that can be compared. The length comes from levelTextLength,
// not from a terminator, so a wrong length shows as a failed comparison. A null text comes back as
// the visible mark "(null)", which keeps it apart from an empty one.
std::u16string Text(const ListLevel& level) {
  if (!level.levelText) return u"(null)";
  return std::u16string(reinterpret_cast<const char16_t*>(level.levelText), level.levelTextLength);
}

// Reads the sheet and the numbering above into a new importer for each test. Both fragments are
// locals of SetUp and are gone when a test body runs, so the tests look only at what the
// ParamBlock and the held tables keep by themselves.
class NumberingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WordFragment styles(kStyles);
    // The styles go first: a level's w:pStyle is resolved against the sheet while the numbering is
    // read. With the two reads swapped, level 2 of the first definition would have no "Heading" to
    // take its size from.
    direct.importer->ReadStyles(styles.Root());
    WordFragment numbering(kNumbering);
    // A malformed kNumbering stops here. Without this, a null root would be read as an empty
    // numbering and the tests would fail far from the cause.
    ASSERT_NE(numbering.Root(), nullptr);
    direct.importer->ReadNumbering(numbering.Root());
  }
  ParamBlock& Block() { return direct.session.Block(); }

  DirectImporter direct;
};

// Of five w:abstractNum elements three remain, in the order of the document. One without an id is
// held under 0, so the second without an id counts as a repetition and is dropped like the second
// of id 1.
TEST_F(NumberingTest, DefinitionsOfTheListTable) {
  // What one definition must hold. The three flags come from w:multiLevelType: "hybridMultilevel"
  // sets multi and hybrid, "singleLevel" sets simple alone, and "Multilevel" sets multi in spite
  // of its capital.
  struct Case {
    int32_t id, listId, templateId;
    int16_t simple, multi, hybrid;
    const char *name, *styleName, *styleId;
  };
  // The hexadecimal values are read as 32-bit patterns into signed fields, so the nsid FFFFFFFF
  // arrives as -1. A name or style link that is not given is an empty string, not a null pointer.
  const Case cases[] = {
      {1, 0x6A1B2C3D, 0x04090019, 0, 1, 1, "NAME", "Defines", "Uses"},
      // Lower-case digits read as upper-case ones.
      {0, 0xAB, 0, 1, 0, 0, "", "", ""},
      {2, -1, 0, 0, 1, 0, "", "", ""},
  };
  // An ASSERT, as the loop below indexes listDefs up to this count.
  ASSERT_EQ(Block().listDefCount, 3);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    const ListDef& d = Block().listDefs[i];
    EXPECT_EQ(d.listDefId, c.id);
    EXPECT_EQ(d.listId, c.listId);
    EXPECT_EQ(d.listTemplateId, c.templateId);
    EXPECT_EQ(d.listSimple, c.simple);
    EXPECT_EQ(d.listMultiLevel, c.multi);
    EXPECT_EQ(d.listHybrid, c.hybrid);
    EXPECT_STREQ(d.listName, c.name);
    EXPECT_STREQ(d.listStyleName, c.styleName);
    EXPECT_STREQ(d.listStyleId, c.styleId);
    // The start value 7 occurs only in the levels with ilvl 9, ilvl -1 and no ilvl, so finding it
    // anywhere means that one of them was stored. A w:lvl without ilvl in particular is not taken
    // for level 0, whose start stays 3.
    for (int16_t j = 0; j < kListLevels; j++) {
      const ListLevel& level = d.levels[j];
      EXPECT_NE(level.levelStartAt, 7);
      // Bit 38 marks a list reference in a Rule. A level's own Rule carries none, and its text is
      // held in levelText, not in the Rule's level.
      EXPECT_EQ(HasParam(&level.levelStyle.rule, 38), 0);
      EXPECT_EQ(level.levelStyle.rule.level.text, nullptr);
    }
  }
  // The held definitions read the levels they gave the block, which owns them.
  TListDef* held = direct.importer->fLists.fListDefs->FindListDef(1);
  ASSERT_NE(held, nullptr);
  // Set once the definition's levels have gone to the block. From then on both sides point at the
  // same records, and only the block may release them.
  EXPECT_EQ(held->delivered, 1);
  // Held gives null for a level that was not given. Without this check, two nulls would pass the
  // pointer comparison that follows.
  ASSERT_NE(held->record.levels.Held(1), nullptr);
  EXPECT_EQ(held->record.levels.Held(1), Block().listDefs[0].levels.Held(1));
}

// Levels 0 to 5 of the first definition, field by field, among them one that was not given (4) and
// one given twice (5). Level 6 and the style tags are checked after the loop.
TEST_F(NumberingTest, LevelsAsRead) {
  const ListLevels& levels = Block().listDefs[0].levels;
  // The fields stand in the order of the rows below. Where a level leaves out an element, its
  // field is expected to be 0.
  struct Case {
    int16_t start, nfc, jc, follow, legal, noRestart, hasPicture, picture, tentative;
    int32_t tplc;
    std::u16string text;
    const char* styleName;
    bool sized;  // the level sets a size (the document defaults' is not its own)
    int16_t size;
  };
  // The source of the size expected from a level that sets none: the value InitForm gives, not the
  // 24 half-points of the document defaults.
  Form plain;
  InitForm(&plain);
  // Format names become numbers here: "bullet" is 23 and "upperRoman" 1. For w:suff, "space" is 1,
  // "nothing" and "none" are both 2, while "tab" and the unknown "bogus" give 0. In the second
  // row, a w:lvlPicBulletId of 0 is a real reference, which is why hasPicture is a field of its
  // own beside the picture number 0.
  const Case cases[] = {
      {3, 23, 1, 1, 0, 0, 0, 0, 1, 0x0409000F, u"", "", false, plain.txtSize},
      {0, 1, 0, 2, 1, 0, 1, 0, 0, 0, u"%2.", "", false, plain.txtSize},
      // The second w:lvlText replaces the first; a level's w:pStyle applies its style.
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, u"b\u2022\U0001F600", "heading", true, 220},
      {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, u"(null)", "Unknown", false, plain.txtSize},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, u"(null)", "", false, 0},
      // A second w:lvl of a level replaces its formats and keeps its text.
      {9, 23, 0, 0, 0, 0, 0, 0, 0, 0, u"x", "", false, plain.txtSize},
  };
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    // Indexing also works for a level that is not held: levels[4] reads as a zeroed record,
    // although Held(4) is null.
    const ListLevel& level = levels[i];
    EXPECT_EQ(level.levelStartAt, c.start);
    // The two number format fields must agree, and so must the two justification fields below; a
    // reader may use either one of each pair.
    EXPECT_EQ(level.levelNfc, c.nfc);
    EXPECT_EQ(level.levelNfcn, c.nfc);
    EXPECT_EQ(level.levelJc, c.jc);
    EXPECT_EQ(level.levelJcn, c.jc);
    EXPECT_EQ(level.levelFollow, c.follow);
    EXPECT_EQ(level.levelLegal, c.legal);
    EXPECT_EQ(level.levelNoRestart, c.noRestart);
    EXPECT_EQ(level.levelHasPicture, c.hasPicture);
    EXPECT_EQ(level.levelPicture, c.picture);
    EXPECT_EQ(level.levelTentative, c.tentative);
    EXPECT_EQ(level.levelTplc, c.tplc);
    EXPECT_EQ(Text(level), c.text);
    EXPECT_STREQ(level.levelStyle.styleName, c.styleName);
    // A level not given stays zero, its blocks too.
    EXPECT_EQ(HasParam(&level.levelStyle.form, FormBit::txtSize), c.sized ? 1 : 0);
    // The value is checked along with its bit. A given level without a size still has the plain
    // one of InitForm, and only the unset bit says that the level did not choose it. Level 4 has
    // 0, as no Form was initialised for it.
    EXPECT_EQ(level.levelStyle.form.txtSize, c.size);
  }
  EXPECT_NE(levels[0].levelText, nullptr);
  // The sheet names no default paragraph style: a plain one comes first.
  EXPECT_EQ(levels[2].levelStyle.rule.styleTag, 3);
  // Bit 0 marks the style tag as set. In level 3, whose w:pStyle names a style that is not in the
  // sheet, the name is kept in styleName but the tag stays -1.
  EXPECT_EQ(HasParam(&levels[2].levelStyle.rule, 0), 1);
  EXPECT_EQ(levels[3].levelStyle.rule.styleTag, -1);
  // The w:b in the run properties of level 6 is the lowest bit of txtFace.
  EXPECT_EQ(levels[6].levelStyle.form.txtFace, 0x1u);
}

// Five w:num elements give four instances. The second of id 1 is dropped whole, so instance 1
// still refers to definition 1 and not to the repetition's 2.
TEST_F(NumberingTest, InstancesAndTheirOverrides) {
  ASSERT_EQ(Block().listOvrCount, 4);
  const ListOvr* ovrs = Block().listOvrs;
  EXPECT_EQ(ovrs[0].listIlfo, 1);
  EXPECT_EQ(ovrs[0].listIlst, 1);
  // The count is of the override elements taken, not of levels: one w:startOverride makes 1 here,
  // a w:startOverride and a w:lvl of the same level make 2 in the next instance, and an override
  // at ilvl 9 makes 0 in the third.
  EXPECT_EQ(ovrs[0].listOverrideCount, 1);
  EXPECT_EQ(ovrs[0].startOverride[2], 5);
  // An override that only sets a start leaves its level unread: the text is null and the size is
  // 0, not the plain size a w:lvl would bring.
  EXPECT_EQ(ovrs[0].levels[2].levelText, nullptr);
  EXPECT_EQ(ovrs[0].levels[2].levelStyle.form.txtSize, 0);
  // A w:startOverride without "val" counts, and so does the w:lvl.
  EXPECT_EQ(ovrs[1].listIlfo, 2);
  EXPECT_EQ(ovrs[1].listOverrideCount, 2);
  EXPECT_EQ(ovrs[1].startOverride[0], 0);
  EXPECT_EQ(Text(ovrs[1].levels[0]), u"o");
  EXPECT_EQ(ovrs[2].listIlfo, 3);
  // The instance keeps the id 99 although no definition has it. The reference is not checked while
  // reading; the lookup below answers it with null.
  EXPECT_EQ(ovrs[2].listIlst, 99);
  EXPECT_EQ(ovrs[2].listOverrideCount, 0);
  EXPECT_EQ(ovrs[3].listIlfo, 4);

  // FindListDefOfOvr takes the number of an instance and follows its listIlst: 4 leads to
  // definition 2. It gives null in two different cases, for instance 3, whose definition 99 does
  // not exist, and for 5, which is no instance at all.
  TListDefsArray* held = direct.importer->fLists.fListDefs;
  EXPECT_EQ(held->FindListDefOfOvr(1), held->FindListDef(1));
  EXPECT_EQ(held->FindListDefOfOvr(4), held->FindListDef(2));
  EXPECT_EQ(held->FindListDefOfOvr(3), nullptr);
  EXPECT_EQ(held->FindListDefOfOvr(5), nullptr);
}

// Only the levels a definition or an override gives are records of their own:
// an ilvl outside 0..8 makes none, and a w:startOverride alone none either.
TEST_F(NumberingTest, OnlyTheGivenLevelsAreHeld) {
  // The expected marks are a string of nine characters, one for each level from 0 on, so a failure
  // prints the whole pattern at once.
  struct Case {
    const ListLevels* levels;
    const char* held;  // one mark a level, 'x' held
  };
  const ListDef* defs = Block().listDefs;
  const ListOvr* ovrs = Block().listOvrs;
  // The first definition gives levels 0 to 3, 5 and 6, hence "xxxx.xx..". Of the instances only
  // the second has a w:lvl in an override, at level 0.
  const Case cases[] = {
      {&defs[0].levels, "xxxx.xx.."}, {&defs[1].levels, "........."}, {&defs[2].levels, "........."},
      {&ovrs[0].levels, "........."}, {&ovrs[1].levels, "x........"}, {&ovrs[2].levels, "........."},
      {&ovrs[3].levels, "........."},
  };
  for (const Case& c : cases) {
    std::string held;
    for (int16_t j = 0; j < kListLevels; j++) held += c.levels->Held(j) ? 'x' : '.';
    // The distance from the start of the array is the number of the failing row: 0 to 2 are
    // definitions, 3 to 6 instances.
    EXPECT_EQ(held, c.held) << &c - cases;
  }
}

// Three w:numPicBullet elements give two bullets. The second of id 0 is dropped, and the name
// "dot" rather than "again" shows that the first was kept.
TEST_F(NumberingTest, PictureBullets) {
  ASSERT_EQ(Block().listPicCount, 2);
  const ListPic* pics = Block().listPics;
  EXPECT_EQ(pics[0].listPicBulletId, 0);
  ASSERT_NE(pics[0].picture, nullptr);
  // The importer keeps its own entry for a bullet after delivery, so the picture exists twice, and
  // each side releases its own.
  TListPic* held = direct.importer->fLists.fListDefs->FindListPic(0);
  ASSERT_NE(held, nullptr);
  ASSERT_NE(held->picture, nullptr);
  // A copy of its own, which the ParamBlock releases.
  EXPECT_NE(pics[0].picture, held->picture);
  EXPECT_STREQ(pics[0].picture->GetName(), "dot");
  // Without w:pict or w:drawing: delivered without picture.
  EXPECT_EQ(pics[1].listPicBulletId, 1);
  EXPECT_EQ(pics[1].picture, nullptr);
}

// A document without a numbering part. The held table is made all the same, so a lookup can be
// called without a test for null and simply finds nothing.
TEST(NumberingWithout, ANullRootDeliversNothing) {
  DirectImporter direct;
  direct.importer->ReadNumbering(nullptr);
  ASSERT_NE(direct.importer->fLists.fListDefs, nullptr);
  EXPECT_EQ(direct.session.Block().listDefCount, 0);
  EXPECT_EQ(direct.session.Block().listDefs, nullptr);
  EXPECT_EQ(direct.session.Block().listOvrCount, 0);
  EXPECT_EQ(direct.session.Block().listPicCount, 0);
  EXPECT_EQ(direct.importer->fLists.fListDefs->FindListDefOfOvr(0), nullptr);
}

// Many ids, negative and colliding ones among them: every instance finds its
// definition, and of two entries of one id the first is the one kept.
TEST(NumberingWithout, ManyIdsFindTheirFirstEntries) {
  constexpr int kCount = 300;
  // Ids alternate in sign and are multiples of 65536: 0, -65536, 131072, -196608 and so on. Their
  // low sixteen bits are all zero, so a lookup that used only those would put them all in one
  // place. The largest, 298 * 65536, is far inside int32_t.
  auto id = [](int i) { return (i % 2 ? -1 : 1) * i * 65536; };
  std::string xml;
  for (int i = 0; i < kCount; i++) {
    xml += "<w:abstractNum w:abstractNumId=\"" + std::to_string(id(i)) +
           "\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"" + std::to_string(i % 1000) +
           "\"/></w:lvl></w:abstractNum>";
  }
  // A later definition of a held id is dropped.
  xml += "<w:abstractNum w:abstractNumId=\"" + std::to_string(id(7)) +
         "\"><w:lvl w:ilvl=\"0\"><w:start "
         "w:val=\"9999\"/></w:lvl></w:abstractNum>";
  // The instances name the definitions in reverse: numId 1 refers to definition 299, numId 300 to
  // definition 0. A lookup that merely returned the entry at the same position would therefore
  // fail.
  for (int i = 0; i < kCount; i++) {
    xml += "<w:num w:numId=\"" + std::to_string(i + 1) + "\"><w:abstractNumId w:val=\"" +
           std::to_string(id(kCount - 1 - i)) + "\"/></w:num>";
  }
  DirectImporter direct;
  WordFragment numbering(xml);
  direct.importer->ReadNumbering(numbering.Root());
  // The XML has one w:abstractNum more than kCount, the repetition of id(7), which must not be
  // counted.
  ASSERT_EQ(direct.session.Block().listDefCount, kCount);
  ASSERT_EQ(direct.session.Block().listOvrCount, kCount);
  TListDefsArray* held = direct.importer->fLists.fListDefs;
  for (int i = 0; i < kCount; i++) {
    TListDef* definition = held->FindListDefOfOvr(i + 1);
    ASSERT_NE(definition, nullptr) << i;
    EXPECT_EQ(definition->record.listDefId, id(kCount - 1 - i)) << i;
    // For definition 7 this also shows which entry was kept: its start is 7, and 9999 if the later
    // one had replaced it.
    EXPECT_EQ(definition->record.levels[0].levelStartAt, (kCount - 1 - i) % 1000) << i;
  }
  EXPECT_EQ(held->FindListDefOfOvr(kCount + 1), nullptr);
  // 3 is the position of a definition but no multiple of 65536, so it is nobody's id.
  EXPECT_EQ(held->FindListDef(3), nullptr);
}

// Definitions whose levels are alike, each level read from an element of its
// own, share one record a level in the delivered table; a level that differs
// has its own, and the overrides' levels are shared the same way.
TEST(NumberingWithout, AlikeLevelsOfManyDefinitionsShareTheirRecords) {
  // Builds one w:lvl. Equal arguments give equal text but separate elements, so sharing has to
  // come from comparing what was read, not from the element's identity.
  auto level = [](int ilvl, const std::string& text, int left) {
    return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"" +
           text + "\"/><w:pPr><w:ind w:left=\"" + std::to_string(left) +
           "\" w:hanging=\"360\"/></w:pPr></w:lvl>";
  };
  std::string xml;
  // Level 0 is alike in all three definitions. Level 1 ends with a period in the first two and
  // with a parenthesis in the third.
  for (int i = 0; i < 3; i++)
    xml += "<w:abstractNum w:abstractNumId=\"" + std::to_string(i) + "\">" + level(0, "%1.", 720) +
           level(1, i == 2 ? "%2)" : "%2.", 1440) + "</w:abstractNum>";
  // Two instances with the same override, whose text and indent differ from level 0 of the
  // definitions.
  for (int i = 0; i < 2; i++)
    xml += "<w:num w:numId=\"" + std::to_string(i + 1) +
           "\"><w:abstractNumId w:val=\"0\"/>"
           "<w:lvlOverride w:ilvl=\"0\">" +
           level(0, "(%1)", 360) + "</w:lvlOverride></w:num>";
  DirectImporter direct;
  WordFragment numbering(xml);
  direct.importer->ReadNumbering(numbering.Root());
  const ParamBlock& block = direct.session.Block();
  ASSERT_EQ(block.listDefCount, 3);
  ASSERT_EQ(block.listOvrCount, 2);
  const ListDef* defs = block.listDefs;
  ASSERT_NE(defs[0].levels.Held(0), nullptr);
  // Equal addresses mean one record for several definitions. A change made through one of them
  // would show in the others, so a shared record has to be treated as read-only.
  EXPECT_EQ(defs[1].levels.Held(0), defs[0].levels.Held(0));
  EXPECT_EQ(defs[2].levels.Held(0), defs[0].levels.Held(0));
  EXPECT_EQ(defs[1].levels.Held(1), defs[0].levels.Held(1));
  EXPECT_NE(defs[2].levels.Held(1), defs[0].levels.Held(1));
  EXPECT_EQ(Text(defs[2].levels[1]), u"%2)");
  EXPECT_EQ(Text(defs[1].levels[1]), u"%2.");
  EXPECT_EQ(defs[1].levels[1].levelStyle.rule.indentLeft, 1440);
  ASSERT_NE(block.listOvrs[0].levels.Held(0), nullptr);
  EXPECT_EQ(block.listOvrs[1].levels.Held(0), block.listOvrs[0].levels.Held(0));
  EXPECT_EQ(Text(block.listOvrs[1].levels[0]), u"(%1)");
}

// Names that are too long are cut, not refused: 300 characters become 255 and a style name of 100
// becomes 63. Each field is read back as a C string, so the terminator has to be inside the field
// after the cut.
TEST(NumberingWithout, LongNamesAreCutToTheirFields) {
  DirectImporter direct;
  std::string name(300, 'n');
  std::string style(100, 's');
  WordFragment numbering("<w:abstractNum w:abstractNumId=\"1\"><w:name w:val=\"" + name +
                         "\"/><w:styleLink w:val=\"" + name + "\"/><w:numStyleLink w:val=\"" + name +
                         "\"/><w:lvl w:ilvl=\"0\"><w:pStyle w:val=\"" + style +
                         "\"/></w:lvl></w:abstractNum>");
  direct.importer->ReadNumbering(numbering.Root());
  ASSERT_EQ(direct.session.Block().listDefCount, 1);
  const ListDef& d = direct.session.Block().listDefs[0];
  EXPECT_EQ(std::string(d.listName), std::string(255, 'n'));
  EXPECT_EQ(std::string(d.listStyleName), std::string(255, 'n'));
  EXPECT_EQ(std::string(d.listStyleId), std::string(255, 'n'));
  EXPECT_EQ(std::string(d.levels[0].levelStyle.styleName), std::string(63, 's'));
}

// The reference names instance 1, which exists and has a definition, so the level number is the
// only reason for merging nothing.
TEST(NumberingWithout, LevelReferencesOutsideTheNineLevelsMergeNothing) {
  DirectImporter direct;
  WordFragment numbering(
      "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"/></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>");
  direct.importer->ReadNumbering(numbering.Root());
  // The two neighbours of the range 0 to 8, a value further out, and the largest int16_t.
  const int16_t levels[] = {-1, 9, 12, 32767};
  for (int16_t ilvl : levels) {
    SCOPED_TRACE(ilvl);
    Rule rule;
    InitRule(&rule);
    rule.level.ls = 1;
    rule.level.ilvl = ilvl;
    Rule before = rule;
    direct.importer->MergeListLevel(&rule, nullptr);
    // The whole Rule is compared, so a change bit set without a changed value would fail too.
    EXPECT_EQ(std::memcmp(&rule, &before, sizeof rule), 0);
  }
}

// The first reading sets indents, justification and a tab stop, the last one only the space
// before. Nothing of the first may be left in the Rule, neither as a value nor as a change bit.
TEST(NumberingWithout, ALevelGivenAgainTakesOnlyTheFormatsOfItsLastReading) {
  const std::string first =
      "<w:lvl w:ilvl=\"0\"><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/><w:jc w:val=\"right\"/>"
      "<w:tabs><w:tab w:val=\"left\" w:pos=\"900\"/></w:tabs></w:pPr></w:lvl>";
  const std::string last = "<w:lvl w:ilvl=\"0\"><w:pPr><w:spacing w:before=\"120\"/></w:pPr></w:lvl>";
  struct Case {
    const char* name;
    std::string again;  // the level given twice
    std::string once;   // the same level given once, its last reading alone
    bool override;
  };
  const Case cases[] = {
      {"a definition's level", "<w:abstractNum w:abstractNumId=\"1\">" + first + last + "</w:abstractNum>",
       "<w:abstractNum w:abstractNumId=\"1\">" + last + "</w:abstractNum>", false},
      {"an instance's override",
       "<w:num w:numId=\"1\"><w:lvlOverride w:ilvl=\"0\">" + first + last + "</w:lvlOverride></w:num>",
       "<w:num w:numId=\"1\"><w:lvlOverride w:ilvl=\"0\">" + last + "</w:lvlOverride></w:num>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reads with an importer of its own, so nothing passes from one reading to the next. The Rule
    // is returned by value because the block it comes from goes when the lambda returns.
    auto read = [&](const std::string& xml) {
      DirectImporter direct;
      WordFragment numbering(xml);
      direct.importer->ReadNumbering(numbering.Root());
      const ParamBlock& block = direct.session.Block();
      // EXPECT, as an ASSERT cannot be used in a lambda that returns a value. The test of the
      // count below therefore has to keep an empty table from being indexed.
      EXPECT_EQ(c.override ? block.listOvrCount : block.listDefCount, 1);
      Rule rule = {};
      if ((c.override ? block.listOvrCount : block.listDefCount) == 1)
        rule = (c.override ? block.listOvrs[0].levels : block.listDefs[0].levels)[0].levelStyle.rule;
      // The id names the element read, not what it holds.
      rule.uniqueBits = 0;
      return rule;
    };
    const Rule again = read(c.again);
    const Rule once = read(c.once);
    EXPECT_EQ(again.spaceBefore, 120);
    EXPECT_EQ(again.indentLeft, once.indentLeft);
    EXPECT_EQ(again.tabs.count, once.tabs.count);
    // The checks above name the likely fields in a failure; this one covers all the others, the
    // change bits included.
    EXPECT_EQ(std::memcmp(&again, &once, sizeof again), 0);
  }
}

// The fixture's picture bullet names rId1 of numbering.xml's relationships,
// media/bullet.png; the main part's rId1 is media/photo.png, the picture of
// the third paragraph. Each takes its own part's.
TEST_F(WordMLTest, APictureBulletTakesThePictureOfTheNumberingPartsRelationship) {
  // The folder supplies the parts without the two images, which are made here and added before
  // packing. They differ in size, so their bytes cannot be mistaken for one another.
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("picture-bullet"));
  const std::string bullet = DocxFixture::PngOfZeros(12, 12, 64);
  const std::string photo = DocxFixture::PngOfZeros(96, 48, 80);
  members.push_back({"word/media/bullet.png", bullet});
  members.push_back({"word/media/photo.png", photo});
  RtfPlay play;
  play.Import(packages.Pack("picture-bullet.docx", members), {});
  ASSERT_EQ(play.imported.Status(), 0);

  const ParamBlock& block = play.imported.Block();
  ASSERT_EQ(block.listPicCount, 1);
  CPicture* picture = block.listPics[0].picture;
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetType(), kPicturePng);
  // An ASSERT, as the next line reads bullet.size() bytes from the picture's data.
  ASSERT_EQ(picture->GetPictureDataLength(), int32_t(bullet.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(picture->GetPictureData()), bullet.size()), bullet);
  // The bullet's own size, 12 pixels, and the 9 pt it is shown at.
  EXPECT_EQ(picture->GetOriginalRect()->right, 12 * 20);
  EXPECT_EQ(picture->GetRect()->right, 180);

  // The main story's picture is still the main part's.
  ASSERT_EQ(play.driver.Run(), 0);
  const std::string rtf = play.driver.Output();
  EXPECT_EQ(DocxFixture::PictureBytes(rtf), photo);
}

}  // namespace
