// The paragraph-properties reader against small w:pPr elements: spacing,
// indents, keep flags, borders, tab stops over inherited ones, list
// references and their level texts; MergeRule and the mask merge under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "model/OFieldDescriptions.h"
#include "tests/wordml/TableTestSupport.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_styles.h"

namespace {

// One row of the table below: a snippet for the inside of a w:pPr, the state it meets, and the
// state and change bits it must leave.
struct ParagraphCase {
  const char* name;
  const char* xml;
  std::function<void(Rule*)> before;  // what the Rule holds before the element
  std::function<bool(const Rule&)> check;
  // Listed in ascending order and compared as a whole, so a bit too many fails just like one too
  // few.
  std::vector<int32_t> bits;  // exactly the change bits set
};

// Appends a left stop without a leader behind those the Rule has. There must be room for one more,
// as the count is not compared with kMaxTabs here.
void AddStop(Rule* rule, int16_t position) {
  Tab& tab = rule->tabs.tab[rule->tabs.count++];
  tab = {0, 0, position, 0};
}

// Two stops as a style would have left them. Bit 39 is not set, so if it is found afterwards, the
// element read has set it.
void InheritStops(Rule* rule) {
  AddStop(rule, 720);
  AddStop(rule, 1440);
}

// Compares positions in order. The counts are compared first, which keeps the loop inside the
// stops in use.
bool Stops(const Rule& rule, std::vector<int16_t> positions) {
  if (rule.tabs.count != int16_t(positions.size())) return false;
  for (size_t i = 0; i < positions.size(); i++)
    if (rule.tabs.tab[i].tabIndent != positions[i]) return false;
  return true;
}

// Reads the snippet as a paragraph's own w:pPr (no holder, reset 1).
void ReadOwn(DirectImporter& direct, WordFragment& fragment, Rule* rule) {
  ParamBlock& block = direct.session.Block();
  // The Page and the Form are the session's own, so a test can look in its block for changes that
  // should not have happened.
  direct.importer->ReadParagraphProperties(fragment.First(), &block.page, rule, &block.form, nullptr, 1);
}

// Each row reads one snippet over a prepared Rule and checks two things apart from each other: the
// values, which may be inherited, and the change bits, which tell what the element itself gave.
TEST(ParagraphProperties, ElementsSetTheirFieldsAndBits) {
  // Leaves the Rule as InitRule made it.
  auto none = [](Rule*) {};
  // 0x2 is keep with next and 0x8 is widow control, which InitRule turns on. All keep flags share
  // one field and the one change bit 27, so an element has to leave the other flags as they were:
  // turning off 0x2 in 0xA must give 0x8, not 0.
  auto keepsNext = [](Rule* r) { r->keepandPageBreak = 0x2 | 0x8; };
  // Bits used by the rows: 27 the keep flags, 12 and 15 the leading and its unit, 13 with 16 and
  // 14 with 17 the space before and after with their units, 4 to 11 the indents, 38 the list
  // reference, 39 the tab stops. Spacing given in lines has the unit -1 and wins over twips in the
  // same element: before 240 with beforeLines 100 leaves 100.
  const std::vector<ParagraphCase> cases = {
      // Off clears the one flag it names.
      {"keep with next off under a style that keeps",
       "<w:keepNext w:val=\"0\"/>",
       keepsNext,
       [](const Rule& r) { return r.keepandPageBreak == 0x8; },
       {27}},
      {"keep-with-next in another spelling and case",
       "<w:keep-next/><w:KEEPLINES/>",
       none,
       [](const Rule& r) { return r.keepandPageBreak == (0x8 | 0x2 | 0x1); },
       {27}},
      {"keep with next under another prefix",
       "<wx:keepNext/>",
       none,
       [](const Rule& r) { return r.keepandPageBreak == 0x8; },
       {}},
      {"break before, no line numbers, no hyphenation",
       "<w:pageBreakBefore/><w:suppressLineNumbers w:val=\"true\"/><w:suppressAutoHyphens/>",
       none,
       [](const Rule& r) { return r.keepandPageBreak == (0x8 | 0x4 | 0x10 | 0x20); },
       {27}},
      {"widow control off",
       "<w:widowControl w:val=\"false\"/>",
       none,
       [](const Rule& r) { return r.keepandPageBreak == 0; },
       {27}},
      {"widow control off when a style had cleared it",
       "<w:widowControl w:val=\"0\"/>",
       [](Rule* r) { r->keepandPageBreak = 0x2; },
       [](const Rule& r) { return r.keepandPageBreak == 0x2; },
       {27}},
      {"widow control without val",
       "<w:widowControl/>",
       [](Rule* r) { r->keepandPageBreak = 0; },
       [](const Rule& r) { return r.keepandPageBreak == 0; },
       {}},
      {"space before in twips and in lines",
       "<w:spacing w:before=\"240\" w:beforeLines=\"100\"/>",
       none,
       [](const Rule& r) { return r.spaceBefore == 100 && r.spaceBeforeUnit == -1; },
       {13, 16}},
      {"space after, the Word 2003 line form",
       "<w:spacing w:after-lines=\"50\"/>",
       none,
       [](const Rule& r) { return r.spaceAfter == 50 && r.spaceAfterUnit == -1; },
       {14, 17}},
      {"space after in twips",
       "<w:spacing w:after=\"120\"/>",
       [](Rule* r) { r->spaceAfterUnit = -1; },
       [](const Rule& r) { return r.spaceAfter == 120 && r.spaceAfterUnit == 0; },
       {14, 17}},
      {"exact line spacing",
       "<w:spacing w:line=\"360\" w:lineRule=\"exact\"/>",
       none,
       [](const Rule& r) { return r.leading == 360 && r.leadingUnit == 1; },
       {12, 15}},
      {"automatic line spacing without a line",
       "<w:spacing w:lineRule=\"auto\"/>",
       [](Rule* r) {
         // As if a style had asked for exact spacing of 99. The rule "auto" alone moves the unit
         // from 1 to -1 and marks only bit 15, so a later merge does not carry the 99 as if this
         // element had given it.
         r->leading = 99;
         r->leadingUnit = 1;
       },
       // No "line": the leading is not the element's, and stays.
       [](const Rule& r) { return r.leading == 99 && r.leadingUnit == -1; },
       {15}},
      {"at-least line spacing",
       "<w:spacing w:line=\"300\" w:line-rule=\"at-least\"/>",
       none,
       [](const Rule& r) { return r.leading == 300 && r.leadingUnit == 0; },
       {12, 15}},
      {"a line without a rule keeps the unit",
       "<w:spacing w:line=\"480\"/>",
       none,
       [](const Rule& r) { return r.leading == 480 && r.leadingUnit == -1; },
       {12}},
      {"an unknown line rule keeps the unit",
       "<w:spacing w:lineRule=\"sometimes\"/>",
       [](Rule* r) { r->leadingUnit = 1; },
       [](const Rule& r) { return r.leadingUnit == 1; },
       {}},
      {"a hanging indent only",
       "<w:ind w:hanging=\"360\"/>",
       [](Rule* r) { r->indentFirst = 77; },
       [](const Rule& r) { return r.indentHanging == 360 && r.indentFirst == 77; },
       {10}},
      {"every indent, character forms beside the twips",
       "<w:ind w:left=\"1\" w:leftChars=\"2\" w:right=\"3\" w:right-chars=\"4\" w:hangingChars=\"5\" "
       "w:first-line=\"6\" w:firstLineChars=\"7\"/>",
       none,
       [](const Rule& r) {
         // Seven different values, so that two swapped fields cannot go unnoticed. The hanging
         // indent is given only in characters: indentHanging stays 0 and its bit, 10, is the one
         // not in the list.
         return r.indentLeft == 1 && r.indentLeftCh == 2 && r.indentRight == 3 && r.indentRightCh == 4 &&
                r.indentHangingCh == 5 && r.indentFirst == 6 && r.indentFirstCh == 7 && r.indentHanging == 0;
       },
       {4, 5, 6, 7, 8, 9, 11}},
      {"the indents of the sides by their later names",
       "<w:ind w:start=\"1\" w:startChars=\"2\" w:end=\"3\" w:endChars=\"4\"/>",
       none,
       [](const Rule& r) {
         // w:start and w:end fill the same fields and mark the same bits as w:left and w:right, so
         // the code behind the reader needs to know only one pair.
         return r.indentLeft == 1 && r.indentLeftCh == 2 && r.indentRight == 3 && r.indentRightCh == 4;
       },
       {4, 5, 8, 9}},
      {"a stop cleared and one added over inherited ones",
       "<w:tabs><w:tab w:val=\"clear\" w:pos=\"720\"/><w:tab w:val=\"left\" w:pos=\"2160\"/></w:tabs>",
       InheritStops,
       [](const Rule& r) {
         // From 720 and 1440 the first is cleared and 2160 is added. A clear removes a stop and is
         // not stored as one itself.
         return Stops(r, {1440, 2160});
       },
       {39}},
      {"a clear that no stop matches, a stop without position",
       "<w:tabs><w:tab w:val=\"clear\" w:pos=\"100\"/><w:tab w:val=\"right\"/><w:ptab/></w:tabs>",
       InheritStops,
       [](const Rule& r) {
         // The count stays 2: a clear at 100 finds nothing to remove, a stop without a position is
         // not added, and w:ptab is no stop. The slot behind the last one must be untouched as
         // well. Bit 39 is set all the same, as the paragraph did give a w:tabs.
         return Stops(r, {720, 1440}) && r.tabs.tab[2].tabJust == 0;
       },
       {39}},
      {"kinds and leaders of stops",
       "<w:tabs><w:tab w:val=\"center\" w:leader=\"dot\" w:pos=\"1\"/><w:tab w:val=\"decimal\" "
       "w:leader=\"middleDot\" w:pos=\"2\"/><w:tab w:val=\"bar\" w:leader=\"heavy\" w:pos=\"3\"/>"
       "<w:tab w:val=\"num\" w:leader=\"underscore\" w:pos=\"4\"/><w:tab w:val=\"start\" "
       "w:leader=\"hyphen\" w:pos=\"5\"/><w:tab w:val=\"end\" w:pos=\"6\"/></w:tabs>",
       none,
       [](const Rule& r) {
         // Kinds in order: center 1, decimal 4, bar 5, num 6, start 0, end 2. Most leaders are
         // held as the character they draw, such as 0x2E for a period. The cast compares sixteen
         // unsigned bits, because 0xFFA5 would be negative in a signed field of that width.
         const Tab* t = r.tabs.tab;
         return r.tabs.count == 6 && t[0].tabJust == 1 && t[0].tabLead == 0x2E && t[1].tabJust == 4 &&
                uint16_t(t[1].tabLead) == 0xFFA5 && t[2].tabJust == 5 && t[2].tabLead == 0x3D &&
                t[3].tabJust == 6 && t[3].tabLead == 0x5F && t[4].tabJust == 0 && t[4].tabLead == 0x2D &&
                t[5].tabJust == 2;
       },
       {39}},
      {"a top border the style gave already",
       "<w:pBdr><w:top w:val=\"single\" w:sz=\"8\"/><w:between w:val=\"single\"/><w:bar "
       "w:val=\"single\"/></w:pBdr>",
       [](Rule* r) { r->borderType = 1; },
       [](const Rule& r) { return r.borderType == 1 && r.borderTop.borderSize == 20; },
       {24, 31}},
      {"left and right borders",
       "<w:pBdr><w:left w:val=\"single\"/><w:right w:val=\"double\"/></w:pBdr>",
       none,
       [](const Rule& r) { return r.borderType == 12 && r.borderRight.borderType != 0; },
       {24, 32, 34}},
      {"shading",
       "<w:shd w:val=\"solid\" w:fill=\"FF0000\"/>",
       none,
       [](const Rule& r) { return r.shadingType == 1 && r.shading.patternFill.red == 0xFFFF; },
       {29, 30}},
      {"a frame",
       "<w:framePr w:w=\"2000\" w:h=\"1000\"/>",
       none,
       [](const Rule& r) { return r.frameType == 1 && r.frame.width == 2000 && r.frame.height == 1000; },
       {36, 37}},
      {"outline level 0 over a style's",
       "<w:outlineLvl w:val=\"0\"/>",
       [](Rule* r) { r->outlineLevelOrSubdocument = 5; },
       [](const Rule& r) { return r.outlineLevelOrSubdocument == 1; },
       {26}},
      {"distributed justification",
       "<w:jc w:val=\"distribute\"/>",
       none,
       [](const Rule& r) { return r.justification == 3; },
       {3}},
      {"justification without val",
       "<w:jc/>",
       [](Rule* r) { r->justification = 1; },
       [](const Rule& r) { return r.justification == 1; },
       {}},
      {"left to right over a right-to-left style",
       "<w:bidi w:val=\"0\"/>",
       [](Rule* r) { r->direction = 1; },
       [](const Rule& r) { return r.direction == 0; },
       {2}},
      {"right to left", "<w:bidi/>", none, [](const Rule& r) { return r.direction == 1; }, {2}},
      {"contextual spacing",
       "<w:contextualSpacing/>",
       none,
       [](const Rule& r) { return r.contextualSpacing == 1; },
       {18}},
      {"a list reference",
       "<w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"5\"/><w:ins/></w:numPr>",
       none,
       [](const Rule& r) { return r.level.ilvl == 2 && r.level.ls == 5; },
       {38}},
      {"an empty list reference",
       "<w:numPr/>",
       [](Rule* r) { r->level.ls = 3; },
       [](const Rule& r) { return r.level.ls == 3; },
       {38}},
      {"mark properties and sections without a holder",
       "<w:rPr><w:b/></w:rPr><w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr>",
       none,
       [](const Rule&) { return true; },
       {}},
      {"recognised and unread elements",
       "<w:kinsoku/><w:wordWrap/><w:overflowPunct/><w:topLinePunct/><w:autoSpaceDE/><w:autoSpaceDN/>"
       "<w:adjustRightInd/><w:snapToGrid/><w:suppressOverlap/><w:textDirection w:val=\"tbRl\"/>"
       "<w:textAlignment w:val=\"top\"/><w:divId w:val=\"1\"/><w:cnfStyle w:val=\"1\"/>",
       none,
       [](const Rule&) { return true; },
       {}},
  };
  // In the border rows borderType is a mask, with 1 for the top and 12 for left and right
  // together. A w:sz of 8 is eight eighths of a point, which is 20 twips. An outline level is
  // stored one higher than it is given, so level 0 becomes 1.
  for (const ParagraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirectImporter direct;
    ParamBlock& block = direct.session.Block();
    // Gives the Page a known state, which the last check of the loop relies on.
    InitPage(&block.page, 0);
    Rule rule;
    InitRule(&rule);
    // Must follow InitRule, which would overwrite the inherited state.
    c.before(&rule);
    // No row lists bit 60, so it would fail the comparison of the bits if the reading left it in
    // place.
    SetParam(&rule, 60);  // cleared by the reset
    WordFragment fragment(Wrapped("pPr", c.xml));
    ReadOwn(direct, fragment, &rule);
    EXPECT_TRUE(c.check(rule));
    // InitRule itself marks bit 27, so the rows that expect no bits also show that the reset took
    // that mark away.
    EXPECT_EQ(SetBits(&rule), c.bits);
    // The Rule carries the id of the element it was read from. This holds only because GetOrMakeId
    // gives the same id when it is asked for the same element again.
    EXPECT_EQ(rule.uniqueBits, GetOrMakeId(fragment.First()));
    EXPECT_EQ(SetBits(&block.page), std::vector<int32_t>{}) << "the Page is not touched";
  }
}

// Left stops at consecutive positions: TabsOf(3) gives 100, 101 and 102. The position thus tells
// which stop of the snippet ended up in a slot.
std::string TabsOf(int count, int first = 100) {
  std::string tabs;
  for (int i = 0; i < count; i++)
    tabs += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string(first + i) + "\"/>";
  return tabs;
}

// A record has room for kMaxTabs stops, which is 65. Those beyond it are ignored without an error,
// and the ones already stored stay as they are.
TEST(ParagraphProperties, TabStopsBeyondTheRecordsRoomArePassedOver) {
  // Exactly full, one too many, and several too many.
  for (int count : {65, 66, 70}) {
    SCOPED_TRACE(count);
    DirectImporter direct;
    Rule rule;
    InitRule(&rule);
    WordFragment fragment(Wrapped("pPr", Wrapped("tabs", TabsOf(count))));
    ReadOwn(direct, fragment, &rule);
    ASSERT_EQ(rule.tabs.count, kMaxTabs);
    EXPECT_EQ(rule.tabs.tab[0].tabIndent, 100);
    // With 65 slots the last stop kept is the one at 164, so it is the end of the list that is
    // dropped, not its beginning.
    EXPECT_EQ(rule.tabs.tab[kMaxTabs - 1].tabIndent, 100 + kMaxTabs - 1);
  }
  // The element's own stops fill the record; the inherited ones its removal
  // leaves come first, and what does not fit then is passed over.
  DirectImporter direct;
  Rule rule;
  InitRule(&rule);
  InheritStops(&rule);
  // The order matters here: the clear and the stop at 9000 come after 66 stops, when the record
  // has no room left. The clear must still take effect on the inherited 720, while 9000 finds no
  // place.
  WordFragment fragment(Wrapped(
      "pPr", Wrapped("tabs", TabsOf(66) + "<w:tab w:val=\"clear\" w:pos=\"720\"/><w:tab w:pos=\"9000\"/>")));
  ReadOwn(direct, fragment, &rule);
  ASSERT_EQ(rule.tabs.count, kMaxTabs);
  // 720 is gone and 1440 takes the first slot, which leaves 64 slots for the element's own stops.
  EXPECT_EQ(rule.tabs.tab[0].tabIndent, 1440);
  EXPECT_EQ(rule.tabs.tab[1].tabIndent, 100);
  // Slot 64 holds the 64th own stop, at 163. The ones at 164 and 165 are passed over together with
  // 9000.
  EXPECT_EQ(rule.tabs.tab[kMaxTabs - 1].tabIndent, 100 + 63);
}

// Who owns the text of a level depends on the holder. Without one, the importer has a single slot
// that each paragraph's text takes over; with one, the text goes into a list that lasts as long as
// the importer.
TEST(ParagraphProperties, ALevelTextIsConvertedAndOwned) {
  DirectImporter direct;
  Rule rule;
  InitRule(&rule);
  // Two sibling w:pPr, read one after the other below. The digit is written as \x31 because a
  // plain 1 would be taken as part of the hexadecimal escape before it.
  WordFragment fragment(
      "<w:pPr><w:listPr><w:ilvl w:val=\"1\"/><w:ilfo w:val=\"4\"/>"
      "<wx:t wx:val=\"\xC2\xA7\x31.\" wx:wTabBefore=\"360\" wx:wTabAfter=\"720\"/>"
      "<wx:font wx:val=\"Symbol\"/></w:listPr></w:pPr>"
      "<w:pPr><w:listPr><wx:t wx:val=\"x\"/><wx:font wx:val=\"" +
      std::string(128, 'F') + "\"/></w:listPr></w:pPr>");
  ReadOwn(direct, fragment, &rule);
  const Level& level = rule.level;
  EXPECT_EQ(level.ilvl, 1);
  EXPECT_EQ(level.ls, 4);
  // The length counts UTF-16 units, not bytes: the section sign takes two bytes in UTF-8 but one
  // unit here, so four bytes become three units.
  ASSERT_EQ(level.textLength, 3);
  ASSERT_NE(level.text, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(level.text), 3), u"\u00A71.");
  EXPECT_EQ(level.wTabBefore, 360);
  EXPECT_EQ(level.wTabAfter, 720);
  EXPECT_STREQ(level.font, "Symbol");
  // The Rule only points at the text; the importer's slot owns it. The pointer is good until the
  // next paragraph with a level text is read.
  EXPECT_EQ(direct.importer->fHeldTexts.fChunkLevelText, level.text);

  // The next paragraph's text replaces the block; a name of 128 bytes is too long.
  ParamBlock& block = direct.session.Block();
  // Reads the second w:pPr into the same Rule. The reference named level above now shows the new
  // text, and the old block must not be used any more.
  direct.importer->ReadParagraphProperties(xmlNextElementSibling(fragment.First()), &block.page, &rule,
                                           &block.form, nullptr, 1);
  EXPECT_EQ(rule.level.textLength, 1);
  EXPECT_EQ(rule.level.text[0], u'x');
  EXPECT_EQ(direct.importer->fHeldTexts.fChunkLevelText, rule.level.text);
  // The long name is ignored, not cut: the Rule keeps the font it had from the first reading.
  EXPECT_STREQ(rule.level.font, "Symbol");

  // A holder's text stays with the importer until it goes.
  Rule held;
  InitRule(&held);
  TStyle holder(0);
  // The same element as in the first reading, now for a holder and without the reset.
  direct.importer->ReadParagraphProperties(fragment.First(), &block.page, &held, &block.form, &holder, 0);
  ASSERT_NE(held.level.text, nullptr);
  // Reading a style's text must not take over the slot, or the text of the paragraph being worked
  // on would change under it.
  EXPECT_NE(held.level.text, rule.level.text);
  EXPECT_EQ(rule.level.text[0], u'x') << "the chunk's text is still there";
  ASSERT_NE(direct.importer->fHeldTexts.fLevelTexts, nullptr);
  EXPECT_EQ(direct.importer->fHeldTexts.fLevelTexts->GetCount(), 1);
}

// The change bits of the source decide alone what is copied. Values that are present but not
// marked, such as the justification 2, stay behind.
TEST(ParagraphProperties, MergeRuleCopiesWhatTheSourceMarks) {
  DirectImporter direct;
  Rule source;
  Rule destination;
  InitRule(&source);
  InitRule(&destination);
  // InitRule leaves bit 27 set. Without clearing the mask, the first merge would have something to
  // copy, and the comparison with the earlier state would say nothing about an empty mask.
  std::memset(source.changeBits, 0, sizeof source.changeBits);
  source.justification = 2;
  source.uniqueBits = 5;
  // All slots are filled although the count is 3, to show below that the stops are copied as one
  // whole field and not only up to the count.
  for (int16_t i = 0; i < kMaxTabs; i++) source.tabs.tab[i] = {1, 2, int16_t(i * 10), 0};
  source.tabs.count = 3;
  UniChar text[] = {'1', '.'};
  source.level = {};
  source.level.ls = 7;
  source.level.text = text;
  source.level.textLength = 2;
  // A stop that must be gone after the merge: the tabs of the source replace those of the
  // destination and are not added to them.
  AddStop(&destination, 5000);

  Rule before = destination;
  direct.importer->MergeRule(&destination, &source, nullptr);
  EXPECT_EQ(std::memcmp(&before, &destination, sizeof before), 0) << "an empty mask changes nothing";

  SetParam(&source, 38);
  SetParam(&source, 39);
  direct.importer->MergeRule(&destination, &source, nullptr);
  EXPECT_EQ(destination.tabs.count, 3);
  for (int16_t i = 0; i < kMaxTabs; i++) EXPECT_EQ(destination.tabs.tab[i].tabIndent, i * 10);
  EXPECT_EQ(destination.level.ls, 7);
  // The merge copies the pointer, not the characters, so the text has to outlive both Rules and
  // neither may release it.
  EXPECT_EQ(destination.level.text, text) << "both Rules share the level text";
  EXPECT_EQ(destination.justification, before.justification);
  EXPECT_EQ(destination.uniqueBits, before.uniqueBits);
  // 27 is the destination's own from InitRule, 38 and 39 came with the copied fields. The merge
  // adds marks and removes none.
  EXPECT_EQ(SetBits(&destination), (std::vector<int32_t>{27, 38, 39}));
}

// A block laid out as the format records are: the eight mask bytes first.
struct MaskedBlock {
  // Has to be the first member: SetParam and HasParam get only the address of the block and take
  // its first eight bytes as the mask.
  uint8_t changeBits[8];
  int32_t first;   // bit 0, the mask's first byte's high bit
  int16_t second;  // bit 7, that byte's low bit
  int32_t third;   // bit 8, the next byte
  int32_t last;    // bit 63, the mask's last bit
  int16_t kept;    // bit 20, never merged
};

// The numbers match the bits noted in MaskedBlock. The rows are not sorted by bit, as 63 stands
// before 20, and the last one is excluded from merging by its kNotMerged.
const FieldDesc kMaskedFields[] = {
    {0, "first", offsetof(MaskedBlock, first), sizeof(int32_t), FieldKind::kLong, kEveryUse},
    {7, "second", offsetof(MaskedBlock, second), sizeof(int16_t), FieldKind::kShort, kEveryUse},
    {8, "third", offsetof(MaskedBlock, third), sizeof(int32_t), FieldKind::kLong, kEveryUse},
    {63, "last", offsetof(MaskedBlock, last), sizeof(int32_t), FieldKind::kLong, kEveryUse},
    {20, "kept", offsetof(MaskedBlock, kept), sizeof(int16_t), FieldKind::kShort, kNotMerged},
};

// Runs the merge over a small table whose bits lie at the edges of mask bytes, where an error in
// computing the byte or the shift would pick a neighbour.
TEST(ParagraphProperties, MergeMarkedFieldsFollowsTheMaskBits) {
  struct Case {
    const char* name;
    std::vector<int32_t> sourceBits;
    // Here bit n of the integer stands for field bit n, counted from the low end, unlike in
    // changeBits, where bit 0 is the high bit of the first byte.
    uint64_t leftOut;
    std::vector<int32_t> copied;  // bits of the fields that take the source's value
  };
  const Case cases[] = {
      {"no bit, nothing", {}, 0, {}},
      {"each edge of a mask byte", {0, 7, 8, 63}, 0, {0, 7, 8, 63}},
      {"a bit's neighbours stay", {7}, 0, {7}},
      {"the last bit alone", {63}, 0, {63}},
      {"left out by the caller", {0, 8, 63}, (uint64_t(1) << 8) | (uint64_t(1) << 63), {0}},
      {"every marked bit left out", {8, 63}, (uint64_t(1) << 8) | (uint64_t(1) << 63), {}},
      {"a field not merged", {20, 8}, 0, {8}},
      {"bits of no field", {1, 30, 62}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MaskedBlock source{};
    MaskedBlock destination{};
    // The values all differ and the destination starts at zero, so each field tells whether it was
    // copied and from which one.
    source.first = 11;
    source.second = 22;
    source.third = 33;
    source.last = 44;
    source.kept = 55;
    for (int32_t bit : c.sourceBits) SetParam(&source, bit);
    MergeMarkedFields(&destination, &source, kMaskedFields, std::size(kMaskedFields), c.leftOut);
    auto took = [&](int32_t bit) {
      return std::find(c.copied.begin(), c.copied.end(), bit) != c.copied.end();
    };
    EXPECT_EQ(destination.first, took(0) ? 11 : 0);
    EXPECT_EQ(destination.second, took(7) ? 22 : 0);
    EXPECT_EQ(destination.third, took(8) ? 33 : 0);
    EXPECT_EQ(destination.last, took(63) ? 44 : 0);
    // Zero in all rows, also in the one that marks bit 20.
    EXPECT_EQ(destination.kept, 0);
    // Looks at all 64 bits, not just those of the table. A marked bit that belongs to no field,
    // such as 30, must not reach the destination, as nothing was copied for it.
    for (int32_t bit = 0; bit < 64; bit++) EXPECT_EQ(HasParam(&destination, bit), took(bit) ? 1 : 0) << bit;
  }
}

// The merge over a table's fields grouped by bit copies what the merge over
// the whole table copies, for masks and left-out bits of every kind.
template <const auto& kFields, typename Record>
void ExpectGroupedMergeAsWhole(const char* table) {
  SCOPED_TRACE(table);
  // A fixed start makes every run use the same data, so a failing round can be repeated. It must
  // not be zero, because shifts and exclusive-ors would then give only zeros.
  uint64_t seed = 0x9E3779B97F4A7C15u;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  // Plain bytes instead of records: the merges work on addresses and offsets, so any content will
  // do, and padding is compared as well.
  std::vector<uint8_t> source(sizeof(Record)), whole(sizeof(Record)), grouped(sizeof(Record));
  for (int round = 0; round < 200; round++) {
    SCOPED_TRACE(round);
    for (uint8_t& byte : source) byte = uint8_t(next());
    // The destination is random too. With zeros in it, a field written by mistake could look the
    // same as one left alone.
    for (uint8_t& byte : whole) byte = uint8_t(next());
    // Some masks mark a bit or two, some most of them.
    uint64_t mask = next();
    // Four random words combined by AND leave a bit set in one case of sixteen, so about 4 of the
    // 64 are marked.
    if (round % 3 == 0) mask &= next() & next() & next();
    // Written after the random fill, because the mask takes up the first eight bytes of the
    // record.
    std::memcpy(source.data(), &mask, sizeof mask);
    // Both merges have to begin with the same destination, so the copy is made before either of
    // them runs.
    grouped = whole;
    // Every fourth round leaves out nothing. The others leave out about a quarter of the bits.
    const uint64_t leftOut = round % 4 == 0 ? 0 : next() & next();
    MergeMarkedFields(whole.data(), source.data(), kFields, std::size(kFields), leftOut);
    MergeTableFields<kFields>(grouped.data(), source.data(), leftOut);
    // Ends only this function on a difference; the caller goes on with the next table.
    ASSERT_TRUE(whole == grouped);
  }
}

// The four tables of the format records. A field added to one of them is covered here without a
// change to the test.
TEST(ParagraphProperties, MergeOverGroupedFieldsCopiesWhatTheWholeTableCopies) {
  ExpectGroupedMergeAsWhole<kFormFields, Form>("form");
  ExpectGroupedMergeAsWhole<kRuleFields, Rule>("rule");
  ExpectGroupedMergeAsWhole<kPageFields, Page>("page");
  ExpectGroupedMergeAsWhole<kRowsFields, Rows>("rows");
}

// The mask has the bits 0 to 63. A table that names a higher one must raise before anything is
// read or written behind the mask.
TEST(ParagraphProperties, MergeMarkedFieldsRaisesOnABitPastTheMask) {
  const FieldDesc outside[] = {
      {64, "first", offsetof(MaskedBlock, first), sizeof(int32_t), FieldKind::kLong, kEveryUse}};
  MaskedBlock source{};
  MaskedBlock destination{};
  // All bits are marked, so the field cannot be passed over merely because its bit is not set.
  std::memset(source.changeBits, 0xFF, sizeof source.changeBits);
  // Remains 0 if nothing is raised, which fails the comparison below.
  int16_t code = 0;
  try {
    MergeMarkedFields(&destination, &source, outside, std::size(outside));
  } catch (const CFail& fail) {
    code = fail.fCode;
  }
  EXPECT_EQ(code, kSilentAbort);
  // The error comes before the copy, so the destination is still as it was.
  EXPECT_EQ(destination.first, 0);
}

}  // namespace
