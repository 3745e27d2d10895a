// Paragraph formats in the store: a Rule with frame, level, tabs and row
// definition written and read back, colours, counts past the record, failing allocations.
#include <gtest/gtest.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "records/OStoryRule.h"
#include "tests/records/StoryRecordFixture.h"
#include "tests/support/TempHome.h"

namespace {

// Hands out a different value at every call, alternately negative.
struct Distinct {
  // One counter feeds every maker below, so a value depends on the order of the calls. Two records
  // filled from the same Distinct differ in their fields, which the overlay tests rely on to tell
  // a kept field from a read one.
  int32_t n = 0;

  // The counter moves first, so the calls give -1, 2, -3, 4 and so on. No result is 0 while the
  // counter stays within 16 bits, so a field that was skipped cannot pass for one that was filled.
  int16_t Short() {
    n++;
    return int16_t(n % 2 ? -n : n);
  }
  // The first two counts give -101009 and 102018. Every magnitude is above 100000, so a value cut
  // to 16 bits on its way through the store would come back changed.
  int32_t Long() {
    n++;
    return (n % 2 ? -1 : 1) * (100000 + n * 1009);
  }
  // Takes three steps because a colour uses three neighbouring values. From a counter of 0 the
  // channels are 1003, 1004 and 1005, and the next colour starts at 1006, so swapped channels show
  // up.
  ColorRGB Color() {
    n += 3;
    return ColorRGB{uint16_t(1000 + n), uint16_t(1001 + n), uint16_t(1002 + n)};
  }
  Border MakeBorder() {
    Border b;
    b.borderSize = Short();
    b.borderType = Short();
    b.borderTint = Color();
    b.borderSpace = Short();
    return b;
  }
  Shading MakeShading() {
    Shading s;
    s.patternType = Short();
    s.patternTint = Color();
    s.patternFill = Color();
    return s;
  }
  void Fill(TableWidth* w) {
    w->type = Short();
    w->w = Long();
  }
  // Walks the sides through member pointers, so each side gets a border of its own and two sides
  // exchanged in writing or reading are noticed. A side added to the record has to be added to
  // this list too.
  void Fill(TblBorders* b) {
    for (Border TblBorders::*side : {&TblBorders::top, &TblBorders::left, &TblBorders::bottom,
                                     &TblBorders::right, &TblBorders::insideH, &TblBorders::insideV}) {
      b->*side = MakeBorder();
    }
  }
  void Fill(TblMargins* m) {
    for (TableWidth TblMargins::*side :
         {&TblMargins::top, &TblMargins::left, &TblMargins::bottom, &TblMargins::right}) {
      Fill(&(m->*side));
    }
  }
  // One cell takes 61 steps of the counter: 8 for the plain fields, 2 for the width, 36 for six
  // borders of 6, 7 for the shading and 8 for the four margins.
  void Fill(Cell* c) {
    for (int16_t Cell::*field : {&Cell::attributes, &Cell::gridSpan, &Cell::hmerge, &Cell::vmerge,
                                 &Cell::noWrap, &Cell::textFlow, &Cell::tcFitText, &Cell::vAlign}) {
      c->*field = Short();
    }
    Fill(&c->tcW);
    Fill(&c->tcBorders);
    c->shd = MakeShading();
    Fill(&c->tcMar);
  }
};

// Nine UTF-16 units chosen for what a store has to escape or convert: a bullet outside ASCII, a
// percent sign, both angle brackets and a character that takes a surrogate pair.
const UniChar kLevelText[] = u"\u2022 %1.<\U0001F600>";
// Counts units, not characters, and leaves out the terminating 0: the array holds 10 units, so the
// length is 9, with the surrogate pair counting as two.
constexpr int32_t kLevelTextLength = sizeof kLevelText / sizeof kLevelText[0] - 1;

// A Rule with every change bit set, its counts at the record's room and a
// different value in every field. Built on a cleared record, field by field,
// so that its padding stays 0.
Rule FullRule(Distinct& d) {
  Rule r;
  // Clears the padding as well as the fields. The tests compare whole records with memcmp, so
  // stray bytes between fields would make equal rules differ.
  std::memset(&r, 0, sizeof r);
  // Sets all 64 bits of the mask, including those from 41 up that have no field behind them.
  for (int32_t bit = 0; bit < 64; bit++) SetParam(&r, bit);
  for (int32_t Rule::*field :
       {&Rule::uniqueBits, &Rule::position, &Rule::styleTag, &Rule::indentLeft, &Rule::indentLeftCh,
        &Rule::indentFirst, &Rule::indentFirstCh, &Rule::indentRight, &Rule::indentRightCh,
        &Rule::indentHanging, &Rule::indentHangingCh}) {
    r.*field = d.Long();
  }
  for (int16_t Rule::*field : {&Rule::language,
                               &Rule::direction,
                               &Rule::justification,
                               &Rule::leading,
                               &Rule::spaceBefore,
                               &Rule::spaceAfter,
                               &Rule::leadingUnit,
                               &Rule::spaceBeforeUnit,
                               &Rule::spaceAfterUnit,
                               &Rule::contextualSpacing,
                               &Rule::cellOfRow,
                               &Rule::lastCellOfRow,
                               &Rule::vertical,
                               &Rule::backward,
                               &Rule::rotated,
                               &Rule::borderType,
                               &Rule::borderDistanceFromText,
                               &Rule::outlineLevelOrSubdocument,
                               &Rule::keepandPageBreak,
                               &Rule::forceNumbering,
                               &Rule::shadingType,
                               &Rule::frameType}) {
    r.*field = d.Short();
  }
  r.shading = d.MakeShading();
  for (Border Rule::*field :
       {&Rule::borderTop, &Rule::borderLeft, &Rule::borderBottom, &Rule::borderRight, &Rule::borderBetween}) {
    r.*field = d.MakeBorder();
  }
  for (int16_t Frame::*field :
       {&Frame::width, &Frame::height, &Frame::horizPosFrameReference, &Frame::horizPosDistance,
        &Frame::horizPosTypeWithinFrame, &Frame::vertPosFrameReference, &Frame::vertPosDistance,
        &Frame::vertPosTypeWithinFrame, &Frame::txtWrapType, &Frame::txtdistanceFromMainText,
        &Frame::txthorizDistanceFromFrame, &Frame::txtvertDistanceFromFrame, &Frame::txtoverlay,
        &Frame::txtPositionVertical, &Frame::dropcapLines, &Frame::dropcapType, &Frame::anchorLock}) {
    r.frame.*field = d.Short();
  }
  r.level.ls = d.Long();
  r.level.ilvl = d.Short();  // outside 0..8: kept as it is
  r.level.wTabBefore = d.Short();
  r.level.wTabAfter = d.Short();
  // Quotes, angle brackets and an ampersand are what an XML attribute value has to escape, so the
  // font name tests that path.
  std::strcpy(r.level.font, "Wingdings \"2\" <&>");
  r.level.textLength = kLevelTextLength;
  // The record only borrows this static array. It must not be freed through the rule, unlike a
  // level text that ReadRule hands out.
  r.level.text = const_cast<UniChar*>(kLevelText);
  r.tabs.count = kMaxTabs;
  for (Tab& tab : r.tabs.tab) {
    for (int16_t Tab::*field : {&Tab::tabJust, &Tab::tabLead, &Tab::tabIndent, &Tab::decAlign})
      tab.*field = d.Short();
  }

  Rows& rows = r.rows;
  // Sets bits 0, 3, 6 and so on up to 63 in the row definition's own mask, a pattern that differs
  // from the rule's full mask, so the two cannot be mistaken for each other.
  for (int32_t bit = 0; bit < 64; bit += 3) SetParam(&rows, bit);
  rows.uniqueBits = d.Long();
  rows.styleTag = d.Long();
  rows.tblGrid.numOfColumns = kMaxGridColumns;
  for (int16_t& right : rows.tblGrid.columnRightPos) right = d.Short();
  for (int16_t TblPlacement::*field :
       {&TblPlacement::floatingTable, &TblPlacement::vertAnchor, &TblPlacement::horzAnchor,
        &TblPlacement::tblpXSpec, &TblPlacement::tblpYSpec}) {
    rows.tblpPr.*field = d.Short();
  }
  for (int32_t TblPlacement::*field :
       {&TblPlacement::leftFromText, &TblPlacement::rightFromText, &TblPlacement::topFromText,
        &TblPlacement::bottomFromText, &TblPlacement::tblpX, &TblPlacement::tblpY}) {
    rows.tblpPr.*field = d.Long();
  }
  for (int16_t Rows::*field :
       {&Rows::tblOverlap, &Rows::tblRtl, &Rows::bidiVisual, &Rows::tblStyleRowBandSize,
        &Rows::tblStyleColBandSize, &Rows::jc, &Rows::tblLayout, &Rows::tblLook, &Rows::divId,
        &Rows::gridBefore, &Rows::gridAfter, &Rows::cantSplit, &Rows::tblHeader}) {
    rows.*field = d.Short();
  }
  for (TableWidth Rows::*field :
       {&Rows::tblW, &Rows::tblCellSpacing, &Rows::tblInd, &Rows::wBefore, &Rows::wAfter}) {
    d.Fill(&(rows.*field));
  }
  d.Fill(&rows.tblBorders);
  rows.shd = d.MakeShading();
  d.Fill(&rows.tblCellMar);
  rows.trHeight.rule = d.Short();
  rows.trHeight.value = d.Long();
  d.Fill(&rows.defaultCell);
  // The count is at the record's room and every cell is filled, so a full write covers the last
  // entry of the array as well.
  rows.rows = kMaxCells;
  for (Cell& cell : rows.cells) d.Fill(&cell);
  return r;
}

// Uses memset so that the padding is 0 too, which SameRule and the memcmp checks on parts of a
// rule depend on.
Rule ClearedRule() {
  Rule r;
  std::memset(&r, 0, sizeof r);
  return r;
}

// Compares every byte, padding and the address in level.text included. Rules with equal texts in
// different blocks are therefore unequal, and a test must bring the two pointers into line before
// calling this.
bool SameRule(const Rule& a, const Rule& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Gives each test a storage opened without a path and one empty element, run, to write a rule into
// or read it from.
class RuleTest : public ::testing::Test {
 protected:
  // A last argument of 1 adds a new element even where one of that name exists, while 0 looks up
  // one that is there. The tests use both forms on the same names.
  RuleTest() : storage(nullptr, 1), run(storage.GetRootStream(), "Rule000", 1) {}

  // The child of the run element of that name.
  CStream Child(const char* name) { return CStream(&run, name, 0); }

  // Must stay declared before run: members are built in this order, and run is made from the root
  // stream of the storage.
  CStorage storage;
  CStream run;
};

// Two rules agree in the mask and the two fixed values but in little else. Equal dumps then show
// that a field whose bit is clear leaves no trace, neither as a key nor as a child.
TEST_F(RuleTest, AnEmptyMaskWritesTheThreeFixedAttributesWhateverTheFieldsHold) {
  Distinct d;
  Rule empty = ClearedRule();
  empty.uniqueBits = 5;
  empty.position = -2;
  Rule filled = FullRule(d);
  // Clears the mask alone. The frame, level text, tabs and cells stay filled, which is what makes
  // the comparison with the empty rule worth something.
  std::memset(filled.changeBits, 0, sizeof filled.changeBits);
  filled.uniqueBits = 5;
  filled.position = -2;

  Document doc;
  EXPECT_EQ(WriteRule(&run, &empty, doc.block), 0);
  // Has the same name as run, so that the two dumps can be compared as whole strings.
  CStream other(storage.GetRootStream(), "Rule000", 1);
  EXPECT_EQ(WriteRule(&other, &filled, doc.block), 0);
  EXPECT_EQ(Dump(run), "<Rule000 XRule_changeBits=\"0\" XRule_uniqueBits=\"5\" XRule_position=\"-2\"/>");
  EXPECT_EQ(Dump(other), Dump(run));
  EXPECT_TRUE(doc.Reds().empty());
}

TEST_F(RuleTest, BitsPastTheFieldsShowOnlyInTheMask) {
  Rule rule = ClearedRule();
  // Bits count from the high end of each byte, with the bytes in little-endian order. Bit 41 is
  // the second highest bit of byte 5, so that byte becomes 0x7F and bytes 6 and 7 become 0xFF. As
  // one number that is 2^64 - 2^47 - 2^40, the decimal expected below.
  for (int32_t bit = 41; bit < 64; bit++) SetParam(&rule, bit);
  EXPECT_EQ(WriteRule(&run, &rule, nullptr), 0);
  EXPECT_EQ(
      Dump(run),
      "<Rule000 XRule_changeBits=\"18446602236709568512\" XRule_uniqueBits=\"0\" XRule_position=\"0\"/>");
}

TEST_F(RuleTest, AParagraphWithFrameLevelAndTabsIsStoredAsTheGoldenElement) {
  Rule rule = ClearedRule();
  // Bit 3 gives 0x10 in byte 0, bit 31 gives 0x01 in byte 3, and bits 37 to 39 give 0x07 in byte
  // 4. The mask is thus 16 + 16777216 + 30064771072 = 30081548304. Bits 37, 38 and 39 stand for
  // the children FRAME, LEVEL and TABSARRAY, the others for attributes.
  for (int32_t bit : {3, 31, 37, 38, 39}) SetParam(&rule, bit);
  rule.justification = 1;
  // A border goes into a single attribute with a letter before each number: size 4, type 1, the
  // colour 0, 0, 255 and space 0 become s4t1r0g0b255p0.
  rule.borderTop = Border{4, 1, ColorRGB{0, 0, 255}, 0};
  rule.frame.width = 2000;
  rule.frame.height = -1;
  rule.frame.dropcapLines = 3;
  rule.level.ls = 100000;
  rule.level.ilvl = 12;
  // All 16 bits set is -1 in a signed field, and the store shows it as -1 rather than 65535.
  rule.level.wTabBefore = int16_t(0xFFFF);
  rule.level.wTabAfter = 360;
  std::strcpy(rule.level.font, "Symbol");
  const UniChar text[] = u"\u2022 1.<";
  rule.level.text = const_cast<UniChar*>(text);
  // The bullet, the space, the digit, the full stop and the bracket make five units; the
  // terminator is not counted. In the element the bullet becomes its three UTF-8 bytes in percent
  // form and the bracket becomes %3C, while the rest stays readable.
  rule.level.textLength = 5;
  rule.tabs.count = 2;
  rule.tabs.tab[0] = Tab{0, 46, 720, 0};
  rule.tabs.tab[1] = Tab{4, 0, 1440, 46};
  rule.tabs.tab[2] = Tab{9, 9, 9, 9};  // not in use

  EXPECT_EQ(WriteRule(&run, &rule, nullptr), 0);
  EXPECT_EQ(
      Dump(run),
      "<Rule000 XRule_changeBits=\"30081548304\" XRule_uniqueBits=\"0\" XRule_position=\"0\" "
      "XRule_justification=\"1\" XRule_borderTop=\"s4t1r0g0b255p0\">"
      "<FRAME XFrame_width=\"2000\" XFrame_height=\"-1\" XFrame_horizPosFrameReference=\"0\" "
      "XFrame_horizPosDistance=\"0\" XFrame_horizPosTypeWithinFrame=\"0\" XFrame_vertPosFrameReference=\"0\" "
      "XFrame_vertPosDistance=\"0\" XFrame_vertPosTypeWithinFrame=\"0\" XFrame_txtWrapType=\"0\" "
      "XFrame_txtdistanceFromMainText=\"0\" XFrame_txthorizDistanceFromFrame=\"0\" "
      "XFrame_txtvertDistanceFromFrame=\"0\" XFrame_txtoverlay=\"0\" XFrame_txtPositionVertical=\"0\" "
      "XFrame_dropcapLines=\"3\" XFrame_dropcapType=\"0\" XFrame_anchorLock=\"0\"/>"
      "<LEVEL XLevel_ls=\"100000\" XLevel_ilvl=\"12\" XLevel_wTabBefore=\"-1\" XLevel_wTabAfter=\"360\" "
      "XLevel_font=\"Symbol\">%E2%80%A2 1.%3C</LEVEL>"
      "<TABSARRAY XTabs_tabs=\"2\">"
      "<tab000 XTab_tabJust=\"0\" XTab_tabLead=\"46\" XTab_tabIndent=\"720\" XTab_decAlign=\"0\"/>"
      "<tab001 XTab_tabJust=\"4\" XTab_tabLead=\"0\" XTab_tabIndent=\"1440\" XTab_decAlign=\"46\"/>"
      "</TABSARRAY></Rule000>");
}

TEST_F(RuleTest, ARowDefinitionIsStoredAsTheGoldenSubtreeWithTableSidesKeyedByName) {
  Rule rule = ClearedRule();
  // Bit 40 alone selects the row definition, so ROWSARRAY is the one child expected under run.
  SetParam(&rule, 40);
  Rows& rows = rule.rows;
  rows.uniqueBits = 9;
  rows.styleTag = -1;
  rows.tblGrid.numOfColumns = 3;
  rows.tblGrid.columnRightPos[0] = 1000;
  rows.tblGrid.columnRightPos[1] = 2000;
  rows.tblGrid.columnRightPos[2] = 3000;
  rows.tblGrid.columnRightPos[3] = 4000;  // not in use
  rows.tblpPr.floatingTable = 1;
  rows.tblpPr.tblpX = 100000;
  rows.tblStyleRowBandSize = -1;
  rows.tblStyleColBandSize = 1;
  rows.tblW.type = 2;
  rows.tblW.w = 5000;
  rows.jc = 1;
  rows.tblInd.type = 3;
  rows.tblInd.w = 108;
  // Top and left get different sizes, 4 and 8, because the stored keys list left before top. A
  // writer that went by position instead of by name would exchange them.
  rows.tblBorders.top.borderSize = 4;
  rows.tblBorders.left.borderSize = 8;
  rows.tblLayout = 1;
  rows.tblCellMar.top.type = 3;
  rows.tblCellMar.left.type = 3;
  rows.tblCellMar.left.w = 108;
  rows.tblCellMar.bottom.type = 3;
  rows.tblCellMar.right.type = 3;
  rows.tblCellMar.right.w = 72;
  rows.trHeight.rule = 2;
  rows.trHeight.value = 400;
  // Two cells in use give the children row000 and row001, after the five fixed children that are
  // present whatever the count.
  rows.rows = 2;

  EXPECT_EQ(WriteRule(&run, &rule, nullptr), 0);
  EXPECT_EQ(ChildNames(run), (std::vector<std::string>{"ROWSARRAY"}));
  CStream array = Child("ROWSARRAY");
  EXPECT_EQ(ChildNames(array), (std::vector<std::string>{"TBLGRID", "TBLPPR", "TBLBORDERS", "TBLCELLMAR",
                                                         "DEFROW", "row000", "row001"}));
  std::string dump = Dump(array);
  // The row definition's own mask is 0 here and yet all its keys are expected: unlike the rule, it
  // writes its fields without asking its mask. The comparison ends before DEFROW, which leaves the
  // cells out of it.
  EXPECT_EQ(
      dump.substr(0, dump.find("<DEFROW")),
      "<ROWSARRAY XRows_changeBits=\"0\" XRows_uniqueBits=\"9\" XRows_styleTag=\"-1\" XRows_tblOverlap=\"0\" "
      "XRows_tblRtl=\"0\" XRows_bidiVisual=\"0\" XRows_tblStyleRowBandSize=\"-1\" "
      "XRows_tblStyleColBandSize=\"1\" XRows_tblW=\"t2w5000\" XRows_jc=\"1\" XRows_tblCellSpacing=\"t0w0\" "
      "XRows_tblInd=\"t3w108\" XRows_shd=\"t0r0g0b0s0h0c0\" XRows_tblLayout=\"1\" XRows_tblLook=\"0\" "
      "XRows_divId=\"0\" XRows_gridBefore=\"0\" XRows_gridAfter=\"0\" XRows_wBefore=\"t0w0\" "
      "XRows_wAfter=\"t0w0\" XRows_cantSplit=\"0\" XRows_trHeight=\"h2v400\" XRows_tblHeader=\"0\" "
      "XRows_rows=\"2\">"
      "<TBLGRID XTblGrid_numOfColumns=\"3\" XTblGrid_columnRightPos00=\"1000\" "
      "XTblGrid_columnRightPos01=\"2000\" XTblGrid_columnRightPos02=\"3000\"/>"
      "<TBLPPR XTblPlacement_floatingTable=\"1\" XTblPlacement_leftFromText=\"0\" "
      "XTblPlacement_rightFromText=\"0\" XTblPlacement_topFromText=\"0\" XTblPlacement_bottomFromText=\"0\" "
      "XTblPlacement_vertAnchor=\"0\" XTblPlacement_horzAnchor=\"0\" XTblPlacement_tblpXSpec=\"0\" "
      "XTblPlacement_tblpX=\"100000\" XTblPlacement_tblpYSpec=\"0\" XTblPlacement_tblpY=\"0\"/>"
      "<TBLBORDERS XTblBorders_left=\"s8t0r0g0b0p0\" XTblBorders_right=\"s0t0r0g0b0p0\" "
      "XTblBorders_top=\"s4t0r0g0b0p0\" XTblBorders_bottom=\"s0t0r0g0b0p0\" "
      "XTblBorders_insideH=\"s0t0r0g0b0p0\" XTblBorders_insideV=\"s0t0r0g0b0p0\"/>"
      "<TBLCELLMAR XTblMargins_left=\"t3w108\" XTblMargins_right=\"t3w72\" XTblMargins_top=\"t3w0\" "
      "XTblMargins_bottom=\"t3w0\"/>");
}

TEST_F(RuleTest, EveryBitSetWritesEveryKeyAndTheChildrenInTheirOrder) {
  Distinct d;
  Rule rule = FullRule(d);
  EXPECT_EQ(WriteRule(&run, &rule, nullptr), 0);
  // Three attributes are fixed. Of the 41 bits from 0 to 40, the four from 37 to 40 become
  // children, which leaves 37 for attributes.
  EXPECT_EQ(AttributeNames(run).size(), 3u + 37u);
  EXPECT_EQ(Attribute(run, "XRule_changeBits"), "18446744073709551615");
  EXPECT_EQ(Attribute(run, "XRule_frameType"), std::to_string(rule.frameType));
  EXPECT_EQ(ChildNames(run), (std::vector<std::string>{"FRAME", "LEVEL", "TABSARRAY", "ROWSARRAY"}));
  // Names count from 0, so the last of the 65 tabs is tab064.
  EXPECT_EQ(ChildNames(Child("TABSARRAY")).back(), "tab064");
  EXPECT_EQ(AttributeNames(Child("ROWSARRAY")).size(), 24u);
}

// The whole trip: a full rule goes to a file, is parsed again by another storage and must fill a
// cleared record with the same bytes. Only the address of the level text may differ, and that is
// evened out before the comparison.
TEST_F(RuleTest, AWrittenRuleComesBackFieldForFieldAfterASaveAndAParse) {
  TempHome home;
  std::string path = home.Join("rules.xml");
  Distinct d;
  Rule rule = FullRule(d);
  {
    // The writing storage lives in a block of its own, so it is gone before the file is opened for
    // reading.
    Document doc;
    CStorage out(path, 1);
    CStream element(out.GetRootStream(), "Rule000", 1);
    ASSERT_EQ(WriteRule(&element, &rule, doc.block), 0);
    ASSERT_EQ(out.Save(), 0);
  }
  CStorage in(path, 0);
  CStream element(in.GetRootStream(), "Rule000", 0);
  Rule back = ClearedRule();
  EXPECT_EQ(ReadRule(&element, &back), 0);

  // The level text comes back as equal text in a block of the caller's.
  ASSERT_NE(back.level.text, nullptr);
  // The reader has to make a block of its own. Had it handed back the writer's address, the free
  // below would hit the static array.
  EXPECT_NE(back.level.text, rule.level.text);
  ASSERT_EQ(back.level.textLength, kLevelTextLength);
  EXPECT_EQ(std::u16string(back.level.text, size_t(back.level.textLength)), std::u16string(kLevelText));
  // The caller owns the block it was given, so it is freed here. The record then borrows the
  // original address, because the comparisons of the level and of the whole rule include the
  // pointer.
  FreeAndNull(&back.level.text, __LINE__, "test");
  back.level.text = rule.level.text;

  // The parts are compared before the whole, so that a failure names the part that changed instead
  // of just saying that the rules differ.
  EXPECT_EQ(std::memcmp(&back.frame, &rule.frame, sizeof rule.frame), 0);
  EXPECT_EQ(std::memcmp(&back.level, &rule.level, sizeof rule.level), 0);
  EXPECT_EQ(std::memcmp(&back.tabs, &rule.tabs, sizeof rule.tabs), 0);
  EXPECT_EQ(std::memcmp(&back.rows.defaultCell, &rule.rows.defaultCell, sizeof(Cell)), 0);
  EXPECT_EQ(std::memcmp(&back.rows.cells, &rule.rows.cells, sizeof rule.rows.cells), 0);
  EXPECT_EQ(std::memcmp(&back.rows, &rule.rows, sizeof rule.rows), 0);
  EXPECT_TRUE(SameRule(back, rule)) << ::testing::PrintToString(back);
}

TEST_F(RuleTest, ReadingOverlaysOnlyWhatTheElementHolds) {
  Distinct d;
  // Both rules come from one counter, so they differ in their fields. Each value after the read
  // therefore tells whether it was kept or taken from the element.
  const Rule before = FullRule(d);
  Rule source = FullRule(d);
  std::memset(source.changeBits, 0, sizeof source.changeBits);
  for (int32_t bit : {3, 31, 37, 39}) SetParam(&source, bit);  // no LEVEL, no ROWSARRAY
  ASSERT_EQ(WriteRule(&run, &source, nullptr), 0);

  Rule back = before;
  EXPECT_EQ(ReadRule(&run, &back), 0);
  Rule expected = before;
  // The mask is replaced by the stored one, not merged with the old one: bits that were set only
  // in the earlier record are gone after the read, although their fields keep their values.
  std::memcpy(expected.changeBits, source.changeBits, sizeof expected.changeBits);
  expected.uniqueBits = source.uniqueBits;
  expected.position = source.position;
  expected.justification = source.justification;
  expected.borderTop = source.borderTop;
  expected.frame = source.frame;
  expected.tabs = source.tabs;
  EXPECT_TRUE(SameRule(back, expected)) << ::testing::PrintToString(back);
}

TEST_F(RuleTest, MissingChildrenOfTheTabsAndTheRowDefinitionKeepTheirParts) {
  Distinct d;
  const Rule before = FullRule(d);
  Rule source = FullRule(d);
  std::memset(source.changeBits, 0, sizeof source.changeBits);
  SetParam(&source, 39);
  SetParam(&source, 40);
  // The counts cover the entries removed below, so the reader asks for tab 2 and cell 1 and finds
  // no element for them.
  source.tabs.count = 3;
  source.rows.rows = 2;
  ASSERT_EQ(WriteRule(&run, &source, nullptr), 0);
  CStream tabs = Child("TABSARRAY");
  CStream(&tabs, "tab002", 0).Remove();
  CStream array = Child("ROWSARRAY");
  for (const char* name : {"TBLPPR", "row001"}) CStream(&array, name, 0).Remove();

  Rule back = before;
  EXPECT_EQ(ReadRule(&run, &back), 0);
  EXPECT_EQ(back.tabs.count, 3);
  EXPECT_EQ(std::memcmp(&back.tabs.tab[0], &source.tabs.tab[0], 2 * sizeof(Tab)), 0);
  // Covers the removed tab 2 and also every tab past the count of 3: both keep what the record
  // held before. Tabs differ in this from cells, which are cleared past their count.
  EXPECT_EQ(std::memcmp(&back.tabs.tab[2], &before.tabs.tab[2], (kMaxTabs - 2) * sizeof(Tab)), 0);
  EXPECT_EQ(back.rows.rows, 2);
  EXPECT_EQ(std::memcmp(&back.rows.tblpPr, &before.rows.tblpPr, sizeof(TblPlacement)), 0);
  EXPECT_EQ(std::memcmp(&back.rows.tblGrid, &source.rows.tblGrid, sizeof(TblGrid)), 0);
  EXPECT_EQ(std::memcmp(&back.rows.tblBorders, &source.rows.tblBorders, sizeof(TblBorders)), 0);
  EXPECT_EQ(std::memcmp(&back.rows.cells[0], &source.rows.cells[0], sizeof(Cell)), 0);
  // Cell 1 lies within the count but its element is missing, so it keeps its old value. The
  // clearing starts only at the count, here with cell 2.
  EXPECT_EQ(std::memcmp(&back.rows.cells[1], &before.rows.cells[1], sizeof(Cell)), 0);
  // Past the count the cells are zeros, whatever the record held before.
  const Cell zero{};
  for (int16_t i = 2; i < kMaxCells; i++)
    EXPECT_EQ(std::memcmp(&back.rows.cells[i], &zero, sizeof(Cell)), 0) << i;
  EXPECT_EQ(std::memcmp(&back.frame, &before.frame, sizeof(Frame)), 0);
  EXPECT_EQ(std::memcmp(&back.level, &before.level, sizeof(Level)), 0);
}

// Four elements stand for the cases a reader meets: a level with text, no level, a level without
// text, and a level with another text. Reading them as a chain shows when the pointer is carried
// on and when it is replaced.
TEST_F(RuleTest, ALevelTextIsANewBlockOnlyWhereTheElementHasText) {
  Rule written = ClearedRule();
  SetParam(&written, 38);
  const UniChar first[] = u"a";
  const UniChar second[] = u"bc";
  struct Element {
    const char* name;
    const UniChar* text;
    int16_t withLevel;
  } elements[] = {{"Run0", first, 1}, {"Run1", nullptr, 0}, {"Run2", nullptr, 1}, {"Run3", second, 1}};
  for (const Element& e : elements) {
    CStream element(storage.GetRootStream(), e.name, 1);
    // One record serves all four elements, so the bit set for the element before has to be taken
    // back first.
    ClearParam(&written, 38);
    if (e.withLevel) SetParam(&written, 38);
    written.level.text = const_cast<UniChar*>(e.text);
    written.level.textLength = e.text ? int32_t(std::char_traits<char16_t>::length(e.text)) : 0;
    written.level.ilvl = 4;
    ASSERT_EQ(WriteRule(&element, &written, nullptr), 0);
  }

  // Each run starts from a copy of the one before; the test owns the blocks
  // that come back new and frees each once.
  Rule runs[4];
  std::vector<UniChar*> owned;
  Rule previous = ClearedRule();
  for (int i = 0; i < 4; i++) {
    // The copy shares the level text of the rule before. ReadRule must therefore leave the old
    // block alone when it brings a new one, or the earlier runs would point at freed memory.
    CopyRule(&runs[i], &previous);
    CStream element(storage.GetRootStream(), elements[i].name, 0);
    EXPECT_EQ(ReadRule(&element, &runs[i]), 0);
    // A changed address marks a new block, which is noted once. Runs 1 and 2 carry the block of
    // run 0, so freeing through the four rules would release that block three times.
    if (runs[i].level.text != previous.level.text) owned.push_back(runs[i].level.text);
    previous = runs[i];
  }
  EXPECT_EQ(runs[0].level.textLength, 1);
  EXPECT_EQ(runs[1].level.text, runs[0].level.text);
  EXPECT_EQ(runs[2].level.text, runs[0].level.text);  // a LEVEL without text keeps the text
  EXPECT_EQ(runs[2].level.textLength, 1);
  EXPECT_EQ(runs[2].level.ilvl, 4);
  EXPECT_EQ(runs[3].level.textLength, 2);
  EXPECT_EQ(std::u16string(runs[3].level.text, 2), u"bc");
  // Runs 0 and 3 each brought a block, and the two runs between them brought none.
  EXPECT_EQ(owned.size(), 2u);
  for (UniChar*& block : owned) FreeAndNull(&block, __LINE__, "test");
}

// The red values are numbered in the order in which the colours should be entered, so the expected
// list is simply 1 to 13. A colour met again keeps its first place and is not entered twice.
TEST_F(RuleTest, ColoursFollowTheCellsThenTheParagraphThenTheTableBorders) {
  Rule rule = ClearedRule();
  // Every colour the rule holds starts automatic, which is never entered.
  auto automatic = [](Border* b) { b->borderTint = kAutomaticColor; };
  auto automaticCell = [&](Cell* c) {
    for (Border* b : {&c->tcBorders.top, &c->tcBorders.left, &c->tcBorders.bottom, &c->tcBorders.right,
                      &c->tcBorders.insideH, &c->tcBorders.insideV}) {
      automatic(b);
    }
    c->shd.patternTint = c->shd.patternFill = kAutomaticColor;
  };
  automaticCell(&rule.rows.defaultCell);
  for (Cell& c : rule.rows.cells) automaticCell(&c);
  for (Border* b :
       {&rule.borderTop, &rule.borderLeft, &rule.borderBottom, &rule.borderRight, &rule.borderBetween,
        &rule.rows.tblBorders.top, &rule.rows.tblBorders.left, &rule.rows.tblBorders.bottom,
        &rule.rows.tblBorders.right, &rule.rows.tblBorders.insideH, &rule.rows.tblBorders.insideV}) {
    automatic(b);
  }
  rule.shading.patternTint = rule.shading.patternFill = kAutomaticColor;

  // Covers the colours of the paragraph and those of the row definition in one go; the bits also
  // include the frame, level and tabs, which hold no colour.
  for (int32_t bit = 30; bit <= 40; bit++) SetParam(&rule, bit);
  rule.rows.rows = 2;
  rule.rows.defaultCell.tcBorders.top.borderTint = Red(1);
  rule.rows.defaultCell.shd.patternFill = Red(2);
  rule.rows.cells[0].tcBorders.left.borderTint = Red(3);
  // Repeats the colour of the default cell's top border. The default cell comes before the others,
  // so this one adds no entry.
  rule.rows.cells[0].tcBorders.insideV.borderTint = Red(1);
  rule.rows.cells[0].shd.patternTint = Red(4);
  rule.rows.cells[1].tcBorders.bottom.borderTint = Red(5);
  rule.rows.cells[2].tcBorders.bottom.borderTint = Red(99);  // not in use
  rule.shadingType = 0;                                      // the colours count all the same
  rule.shading = Shading{0, Red(6), Red(7)};
  rule.borderTop.borderTint = Red(8);
  rule.borderBottom.borderTint = Red(9);
  // Already entered as the default cell's fill, so the list goes from 9 at the bottom border
  // straight to 10 at the border between.
  rule.borderRight.borderTint = Red(2);
  rule.borderBetween.borderTint = Red(10);
  rule.borderBetween.borderType = 0;
  rule.rows.tblBorders.top.borderTint = Red(11);
  rule.rows.tblBorders.left.borderTint = Red(12);
  rule.rows.tblBorders.insideV.borderTint = Red(13);
  rule.rows.shd = Shading{1, Red(98), Red(97)};  // never written as a colour: not entered

  Document doc;
  EXPECT_EQ(WriteRule(&run, &rule, doc.block), 0);
  EXPECT_EQ(doc.Reds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));

  // Without a document there is nowhere to enter colours, and the element must come out the same:
  // the entering has no influence on the text.
  CStream plain(storage.GetRootStream(), "Rule000", 1);
  EXPECT_EQ(WriteRule(&plain, &rule, nullptr), 0);
  EXPECT_EQ(Dump(plain), Dump(run));

  // The same colours under clear bits enter nothing.
  Document other;
  std::memset(rule.changeBits, 0, sizeof rule.changeBits);
  CStream clear(storage.GetRootStream(), "Rule001", 1);
  EXPECT_EQ(WriteRule(&clear, &rule, other.block), 0);
  EXPECT_TRUE(other.Reds().empty());
}

// Writing tells the count apart from the entries: the count goes out as it is held, while the
// entries stop at the room of the arrays. Tabs at 70 give the attribute 70 with 65 children, and
// columns at 80 give 64 keys. A count of 0 or -1 gives no entries.
TEST_F(RuleTest, CountsPastTheRecordAreWrittenAsHeldWithTheEntriesItHolds) {
  Distinct d;
  Rule rule = FullRule(d);
  struct Case {
    int16_t tabs, columns, cells;
    size_t tabChildren, columnKeys, cellChildren;
  } cases[] = {
      {70, 80, 70, 65, 64, 65},
      {kMaxTabs, kMaxGridColumns, kMaxCells, 65, 64, 65},
      {0, 0, 0, 0, 0, 0},
      {-1, -1, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    rule.tabs.count = c.tabs;
    rule.rows.tblGrid.numOfColumns = c.columns;
    rule.rows.rows = c.cells;
    CStream element(storage.GetRootStream(), "Rule", 1);
    EXPECT_EQ(WriteRule(&element, &rule, nullptr), 0);
    CStream tabs(&element, "TABSARRAY", 0);
    CStream array(&element, "ROWSARRAY", 0);
    CStream grid(&array, "TBLGRID", 0);
    EXPECT_EQ(Attribute(tabs, "XTabs_tabs"), std::to_string(c.tabs));
    EXPECT_EQ(Attribute(grid, "XTblGrid_numOfColumns"), std::to_string(c.columns));
    EXPECT_EQ(Attribute(array, "XRows_rows"), std::to_string(c.cells));
    std::vector<std::string> tabNames = ChildNames(tabs);
    std::vector<std::string> columnNames = AttributeNames(grid);
    std::vector<std::string> cellNames = ChildNames(array);
    ASSERT_EQ(tabNames.size(), c.tabChildren) << c.tabs;
    // The added 1 is the key of the column count itself.
    ASSERT_EQ(columnNames.size(), 1 + c.columnKeys) << c.columns;
    // The five are TBLGRID, TBLPPR, TBLBORDERS, TBLCELLMAR and DEFROW, which are written even when
    // there are no cells; DEFROW is then the last child.
    ASSERT_EQ(cellNames.size(), 5 + c.cellChildren) << c.cells;
    if (c.tabChildren) {
      EXPECT_EQ(tabNames.back(), "tab064");
    }
    if (c.columnKeys) {
      EXPECT_EQ(columnNames.back(), "XTblGrid_columnRightPos63");
    }
    EXPECT_EQ(cellNames.back(), c.cellChildren ? "row064" : "DEFROW");
  }
}

// In a large document the row definition is kept as its text from the start:
// the saved file, the colours entered and the record read back from the tree
// the next storage takes are those of the row definition written as elements,
// whatever its counts.
TEST_F(RuleTest, ARowDefinitionKeptAsTextFromTheStartSavesAndReadsAsItsElementsDo) {
  // Each pair of counts is written twice, first as elements and then kept as text, and everything
  // a user of the store could see is held against the first pass: the bytes of the file, the
  // colours and the record read back.
  TempHome home;
  Distinct d;
  Rule rule = FullRule(d);
  rule.rows.rows = 3;
  struct Case {
    int16_t columns, cells;
  } cases[] = {{3, 3}, {kMaxGridColumns, kMaxCells}, {80, 70}, {0, 0}, {-1, -1}};
  // Puts the limit back however the test ends. A failing ASSERT returns from the middle of the
  // loop, and the setting would otherwise stay changed for the tests that follow.
  ScopeExit restore([] { SetEntriesKeptAfter(kEntriesKeptAfter); });
  for (const Case& c : cases) {
    rule.rows.tblGrid.numOfColumns = c.columns;
    rule.rows.rows = c.cells;
    std::string saved[2];
    std::vector<int> reds[2];
    Rule back[2];
    for (int kept = 0; kept < 2; kept++) {
      // A limit of 0 makes the row definition text from the start; the usual limit leaves this
      // small document as elements.
      SetEntriesKeptAfter(kept ? 0 : kEntriesKeptAfter);
      std::string path = home.Join(kept ? "kept.xml" : "elements.xml");
      Document doc;
      {
        CStorage out(path, 1);
        CStream element(out.GetRootStream(), "Rule000", 1);
        ASSERT_EQ(WriteRule(&element, &rule, doc.block), 0);
        xmlNodePtr rows = element.FindChild(element.element->children, "ROWSARRAY");
        ASSERT_NE(rows, nullptr);
        // Makes sure that the two passes really took different ways. Without it the comparisons
        // below could hold just because both were written as elements.
        EXPECT_EQ(KeptTextOf(rows) != nullptr, kept == 1) << c.cells;
        ASSERT_EQ(out.Save(), 0);
      }
      reds[kept] = doc.Reds();
      std::ifstream file(path, std::ios::binary);
      saved[kept].assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      CStorage in(path, 0);
      CStream element(in.GetRootStream(), "Rule000", 0);
      back[kept] = ClearedRule();
      EXPECT_EQ(ReadRule(&element, &back[kept]), 0);
      ASSERT_NE(back[kept].level.text, nullptr);
      // Each read made its own block, so the addresses differ between the passes. The blocks are
      // released before the records are compared byte by byte.
      FreeAndNull(&back[kept].level.text, __LINE__, "test");
    }
    EXPECT_EQ(saved[1], saved[0]) << c.cells;
    // Guards the next comparison, which two empty lists would also satisfy.
    EXPECT_FALSE(reds[0].empty());
    EXPECT_EQ(reds[1], reds[0]) << c.cells;
    EXPECT_EQ(std::memcmp(&back[1].rows, &back[0].rows, sizeof(Rows)), 0) << c.cells;
    EXPECT_TRUE(SameRule(back[1], back[0])) << c.cells;
  }
}

// A row definition kept as a text of another form (its keys in another order,
// one of them missing) is read as its element is.
TEST_F(RuleTest, ARowDefinitionKeptAsTextOfAnotherFormReadsAsItsElementDoes) {
  Rule read[2];
  ScopeExit restore([] { SetEntriesKeptAfter(kEntriesKeptAfter); });
  for (int kept = 0; kept < 2; kept++) {
    SetEntriesKeptAfter(kept ? 0 : kEntriesKeptAfter);
    // A storage of its own for each pass, made after the limit is set; it hides the fixture's
    // storage of the same name.
    CStorage storage(std::string(), 1);
    CStream rule(storage.GetRootStream(), "Rule000", 1);
    int16_t rows = 1, jc = 2;
    {
      CStream array(&rule, "ROWSARRAY", 1);
      // Writes just two of the many keys a row definition normally has, and the other parts such
      // as TBLGRID and DEFROW are left out. The kept text thus lacks the usual form, and the
      // reader has to manage with what is there.
      array.Write(nullptr, 0, "XRows_jc %d XRows_rows %d", {&jc, &rows});
      CStream cell(&array, "row000", 1);
      cell.Write(nullptr, 0, "XRow_gridSpan %d", {&jc});
      // Asks for the element to be kept as text. Under the usual limit it stays an element, which
      // the check below confirms for each pass.
      array.Keep();
      EXPECT_EQ(KeptTextOf(array.element) != nullptr, kept == 1);
    }
    read[kept] = ClearedRule();
    EXPECT_EQ(ReadRule(&rule, &read[kept]), 0);
  }
  EXPECT_EQ(read[1].rows.jc, 2);
  EXPECT_EQ(read[1].rows.rows, 1);
  EXPECT_EQ(read[1].rows.cells[0].gridSpan, 2);
  EXPECT_TRUE(SameRule(read[1], read[0]));
}

TEST_F(RuleTest, ReadingStopsAtTheRoomOfTheRecord) {
  // An element that claims more than the record holds, with every entry there.
  CStream tabs(&run, "TABSARRAY", 1);
  // Every one of the 70 claimed tabs is really there, so it is the record's room that stops the
  // reader and not a missing child.
  int16_t count = 70;
  tabs.Write(nullptr, 0, "XTabs_tabs %d", {&count});
  for (int16_t i = 0; i < count; i++) {
    char name[16];
    FormatText(name, sizeof name, "tab%03d", i);
    CStream(&tabs, name, 1).Write(nullptr, 0, "XTab_tabIndent %d", {&i});
  }
  CStream array(&run, "ROWSARRAY", 1);
  count = 100;
  array.Write(nullptr, 0, "XRows_rows %d", {&count});
  CStream grid(&array, "TBLGRID", 1);
  count = 80;
  grid.Write(nullptr, 0, "XTblGrid_numOfColumns %d", {&count});
  for (int16_t i = 0; i < count; i++) {
    char key[40];
    // Builds the format for the call below in two steps: the index is filled in now, and the
    // doubled percent sign leaves a %d behind. Index 7 gives XTblGrid_columnRightPos07 %d.
    FormatText(key, sizeof key, "XTblGrid_columnRightPos%02d %%d", i);
    grid.Write(nullptr, 0, key, {&i});
  }
  CStream(&array, "DEFROW", 1);
  for (int16_t i = 0; i < 100; i++) {
    char name[16];
    FormatText(name, sizeof name, "row%03d", i);
    CStream(&array, name, 1).Write(nullptr, 0, "XRow_gridSpan %d", {&i});
  }

  Rule rule = ClearedRule();
  EXPECT_EQ(ReadRule(&run, &rule), 0);
  // Reading brings the count down to the room, 70 to 65 here and 80 to 64 for the columns, so that
  // later loops over the count stay inside the arrays. Writing, by contrast, puts out a count as
  // it is held.
  EXPECT_EQ(rule.tabs.count, 65);
  EXPECT_EQ(rule.rows.tblGrid.numOfColumns, 64);
  EXPECT_EQ(rule.rows.rows, 65);
  // Each entry was written with its own index as its value, so the last slot holding 64 shows that
  // the entries landed in their places up to the end of the array.
  EXPECT_EQ(rule.tabs.tab[64].tabIndent, 64);
  EXPECT_EQ(rule.rows.tblGrid.columnRightPos[63], 63);
  EXPECT_EQ(rule.rows.cells[64].gridSpan, 64);
  EXPECT_EQ(rule.rows.cells[0].gridSpan, 0);

  // Negative counts read no entry and are kept.
  Rule negative = ClearedRule();
  CStream other(storage.GetRootStream(), "Rule001", 1);
  CStream otherTabs(&other, "TABSARRAY", 1);
  count = -1;
  otherTabs.Write(nullptr, 0, "XTabs_tabs %d", {&count});
  // This tab exists and holds -1. With a count of -1 it must not be read, so the field is still 0
  // afterwards.
  CStream(&otherTabs, "tab000", 1).Write(nullptr, 0, "XTab_tabIndent %d", {&count});
  EXPECT_EQ(ReadRule(&other, &negative), 0);
  EXPECT_EQ(negative.tabs.count, -1);
  EXPECT_EQ(negative.tabs.tab[0].tabIndent, 0);
}

TEST_F(RuleTest, AFailedWriteAnswersItsCodeAndRegistersNoColour) {
  Document doc;
  // A view without an element, so that the write has nowhere to go and answers kNoMemory. The top
  // border has a colour to enter, which makes the empty list below a real check.
  CStream nowhere(nullptr, nullptr, 0);
  Rule rule = ClearedRule();
  SetParam(&rule, 31);
  rule.borderTop.borderTint = Red(1);
  EXPECT_EQ(WriteRule(&nowhere, &rule, doc.block), kNoMemory);
  EXPECT_TRUE(doc.Reds().empty());
}

// --- Writing while libxml2 runs out of memory once, at each of its
// allocations in turn.

int gAllocations = 0;
// A negative value means that no allocation fails; it also stops the counting, since FailsNow
// looks at this first.
int gFailAt = -1;

// True exactly once for each setting. With gFailAt at 2 the counter reads 0, 1 and 2 at the first
// three calls, so the third fails, and the counter has moved past it from then on.
bool FailsNow() { return gFailAt >= 0 && gAllocations++ == gFailAt; }
void* FailingMalloc(size_t size) { return FailsNow() ? nullptr : std::malloc(size); }
void* FailingRealloc(void* block, size_t size) { return FailsNow() ? nullptr : std::realloc(block, size); }
// Copies with std::malloc, because the block is later released by the std::free given to libxml2
// along with this function. One call counts as one allocation.
char* FailingStrdup(const char* text) {
  if (FailsNow()) return nullptr;
  size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

// Takes the place of libxml2's error printer, so that the failures brought about on purpose don't
// fill the test output.
void Quiet(void*, const char*, ...) {}

// While it lives, libxml2's allocation number failAt (from 0) fails.
class OneFailingAllocation {
 public:
  explicit OneFailingAllocation(int failAt) {
    // The functions in use are saved before they are replaced. Blocks made under one set are
    // released under the other, since the document outlives this object, so both sets have to work
    // on the same heap.
    xmlMemGet(&fFree, &fMalloc, &fRealloc, &fStrdup);
    gAllocations = 0;
    gFailAt = failAt;
    xmlMemSetup(std::free, FailingMalloc, FailingRealloc, FailingStrdup);
    xmlSetGenericErrorFunc(nullptr, Quiet);
  }
  ~OneFailingAllocation() {
    // Switched off first, so that nothing fails while the saved functions are being put back.
    gFailAt = -1;
    xmlMemSetup(fFree, fMalloc, fRealloc, fStrdup);
    xmlSetGenericErrorFunc(nullptr, nullptr);
  }
  // Whether the failing allocation was reached.
  static bool Reached() { return gAllocations > gFailAt; }

 private:
  xmlFreeFunc fFree;
  xmlMallocFunc fMalloc;
  xmlReallocFunc fRealloc;
  xmlStrdupFunc fStrdup;
};

// libxml2 drops some nodes without saying so when an allocation fails, so
// what was written is the whole list in order with some names missing.
bool IsPartOf(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  // Walks both lists once, moving forward through the whole list to each name in turn. With a
  // whole of a, b, c the part a, c passes, while c, a does not, because the search never goes
  // back.
  size_t at = 0;
  for (const std::string& name : part) {
    while (at < whole.size() && whole[at] != name) at++;
    // Steps past the match as well, so a name that stands twice in the part must also stand twice
    // in the whole.
    if (at++ == whole.size()) return false;
  }
  return true;
}

// The view of the first child of that name, passing over nameless nodes.
CStream NamedChild(const CStream& parent, const char* name) {
  // Starts as a view without an element and is returned like that when no child matches, so
  // callers must look at element before using it.
  CStream view(nullptr, nullptr, 0);
  for (xmlNodePtr child = parent.element->children; child && !view.element; child = child->next) {
    if (child->name && std::strcmp(reinterpret_cast<const char*>(child->name), name) == 0)
      view.element = child;
  }
  return view;
}

// Fails one allocation after another during the same write until the write needs no more of them.
// After each it checks that what remains is in order, that the answer is 0 or kNoMemory, and that
// colours are entered only with an answer of 0.
TEST(RuleWriteFailureTest, WhatWasWrittenStaysAndOnlyACompleteWriteEntersColours) {
  Rule rule = ClearedRule();
  for (int32_t bit : {3, 31, 37, 38, 39, 40}) SetParam(&rule, bit);
  // The only colour that should be entered: the borders and shadings in use below are set to
  // automatic, so a completed write gives a list holding just 1.
  rule.borderTop.borderTint = Red(1);
  for (Cell* c : {&rule.rows.defaultCell, &rule.rows.cells[0], &rule.rows.cells[1]}) {
    for (Border* b : {&c->tcBorders.top, &c->tcBorders.left, &c->tcBorders.bottom, &c->tcBorders.right,
                      &c->tcBorders.insideH, &c->tcBorders.insideV}) {
      b->borderTint = kAutomaticColor;
    }
    c->shd.patternTint = c->shd.patternFill = kAutomaticColor;
  }
  for (Border* b :
       {&rule.rows.tblBorders.top, &rule.rows.tblBorders.left, &rule.rows.tblBorders.bottom,
        &rule.rows.tblBorders.right, &rule.rows.tblBorders.insideH, &rule.rows.tblBorders.insideV}) {
    b->borderTint = kAutomaticColor;
  }
  const UniChar text[] = u"1.";
  rule.level.text = const_cast<UniChar*>(text);
  rule.level.textLength = 2;
  rule.tabs.count = 2;
  rule.rows.rows = 2;

  // The names from an undisturbed write, against which each disturbed one is measured.
  std::vector<std::string> children, attributes, cells;
  {
    CStorage storage(nullptr, 1);
    CStream run(storage.GetRootStream(), "Rule000", 1);
    ASSERT_EQ(WriteRule(&run, &rule, nullptr), 0);
    children = ChildNames(run);
    attributes = AttributeNames(run);
    cells = ChildNames(CStream(&run, "ROWSARRAY", 0));
  }

  // Each allocation is failed three times over: the dictionary of names hashes with
  // a seed of its own for every document, so where its allocations fall
  // between the others moves a little from one document to the next.
  int failures = 0, cellFailures = 0;
  // Has no bound of its own. It ends at the first attempt in which the write finishes before the
  // chosen allocation is reached.
  for (int attempt = 0;; attempt++) {
    // Attempts 0, 1 and 2 fail allocation 0, attempts 3, 4 and 5 fail allocation 1, and so on.
    int failAt = attempt / 3;
    // The storage, the element and the document are made before the failing starts, so the
    // allocations counted are those of WriteRule.
    CStorage storage(nullptr, 1);
    CStream run(storage.GetRootStream(), "Rule000", 1);
    Document doc;
    int16_t result;
    bool reached;
    {
      OneFailingAllocation failing(failAt);
      result = WriteRule(&run, &rule, doc.block);
      // Has to be asked inside the block: the destructor sets gFailAt to -1, after which the
      // answer would be true every time.
      reached = OneFailingAllocation::Reached();
    }
    if (!reached) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(ChildNames(run), children);
      break;
    }
    ASSERT_TRUE(result == 0 || result == kNoMemory) << failAt << ": " << result;
    EXPECT_TRUE(IsPartOf(AttributeNames(run), attributes)) << failAt;
    EXPECT_TRUE(IsPartOf(ChildNames(run), children)) << failAt;
    if (result == kNoMemory) {
      failures++;
      EXPECT_TRUE(doc.Reds().empty()) << failAt;
    } else {
      // An answer of 0 counts as a complete write even if libxml2 lost a node without saying so,
      // so the colour must be entered here.
      EXPECT_EQ(doc.Reds(), std::vector<int>{1}) << failAt;
      CStream array = NamedChild(run, "ROWSARRAY");
      // If the whole ROWSARRAY is missing there are no cells to judge, so the full list is used
      // and the check below is passed over.
      std::vector<std::string> written = array.element ? ChildNames(array) : cells;
      // A cell that fails loses at most its own element; the cells after it follow.
      if (written != cells) {
        cellFailures++;
        // The full list has seven names, five fixed children and two cells, so at least six must
        // be left.
        EXPECT_GE(written.size(), cells.size() - 1) << failAt;
      }
    }
  }
  // Both counts must be above 0, or the loop would have passed without ever meeting a failed write
  // or a lost cell.
  EXPECT_GT(failures, 0);
  EXPECT_GT(cellFailures, 0);
}

}  // namespace
