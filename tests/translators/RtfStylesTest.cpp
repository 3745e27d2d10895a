// The style sheet: entries numbered by styleIndx, kind and flag words, table
// sub-styles, and names as RTF.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "model/OFieldDescriptions.h"
#include "tests/support/RtfReader.h"
#include "tests/translators/RtfHeaderFixture.h"

namespace {

// A heap style the table takes over, with no properties set.
Style* NewStyle(int32_t indx, int16_t type, const char* name) {
  // The block comes from NewBlock, not operator new, because the table takes the style over and
  // the test never frees it.
  auto* style = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, "RtfStylesTest"));
  // Cleared memory matters to every expected string: with no change bit set, only the writer's own
  // defaults such as \f0\fs20 appear, and the sub-style slots start as null.
  std::memset(style, 0, sizeof *style);
  // styleIndx counts from 1 while the RTF numbers count from 0, so a style made with 4 is written
  // as \s3, \cs3 or \ts3.
  style->styleIndx = indx;
  style->styleType = type;
  // -1 stands for no reference: cases that leave these three alone expect no \sbasedon, \snext or
  // \slink.
  style->styleBase = style->styleNext = style->styleLink = -1;
  // snprintf cuts a name that is too long for the field and still ends it with a zero byte.
  std::snprintf(style->styleName, sizeof style->styleName, "%s", name);
  return style;
}

// The styles are a function and not a ready list, since each test needs fresh heap styles to hand
// over to its own table.
struct StyleSheetCase {
  const char* what;
  std::function<std::vector<Style*>()> styles;
  std::string expected;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const StyleSheetCase& c, std::ostream* os) { *os << c.what; }

const StyleSheetCase kCases[] = {
    {"empty table", [] { return std::vector<Style*>{}; }, ""},
    {"numbering style leaves a gap",
     [] {
       // Kind 5 gets no entry, yet Body keeps \s2: the number follows styleIndx and not the
       // position among the written entries, so references by number still hold.
       return std::vector<Style*>{NewStyle(1, 2, "Normal"), NewStyle(2, 5, "List"), NewStyle(3, 2, "Body")};
     },
     "{\\stylesheet{\\f0\\fs20 Normal;}{\\s2\\f0\\fs20 Body;}}\r\n"},
    {"a paragraph style at styleIndx 1 has no kind word",
     [] { return std::vector<Style*>{NewStyle(1, 2, "Normal")}; }, "{\\stylesheet{\\f0\\fs20 Normal;}}\r\n"},
    // Style 0 is what a paragraph without a style takes: it is never another kind.
    {"a character style at styleIndx 1 keeps its kind",
     [] { return std::vector<Style*>{NewStyle(1, 3, "Hyperlink")}; },
     "{\\stylesheet{\\*\\cs0 Hyperlink;}}\r\n"},
    {"a table style at styleIndx 1 keeps its kind",
     [] { return std::vector<Style*>{NewStyle(1, 4, "Grid")}; }, "{\\stylesheet{\\*\\ts0 Grid;}}\r\n"},
    {"character style",
     [] {
       Style* style = NewStyle(4, 3, "Strong");
       style->styleBits = 0x2;
       return std::vector<Style*>{style};
     },
     "{\\stylesheet{\\*\\cs3\\shidden Strong;}}\r\n"},
    // Its entry holds its chain: a reader would lay defaults under a base.
    {"a character style names no base",
     [] {
       Style* style = NewStyle(4, 3, "Emphasis");
       // The base is set but must not show up, while the next style beside it still gives \snext3.
       style->styleBase = 2;
       style->styleNext = 4;
       return std::vector<Style*>{NewStyle(2, 3, "Default Paragraph Font"), style};
     },
     "{\\stylesheet{\\*\\cs1 Default\\'20Paragraph\\'20Font;}{\\*\\cs3\\snext3 Emphasis;}}\r\n"},
    {"section style and any other kind",
     [] {
       // Kind 1 gives \ds and the unlisted kind 9 falls back to \s; neither gets the \f0\fs20 that
       // a paragraph style of kind 2 opens with.
       return std::vector<Style*>{NewStyle(2, 1, "Sect"), NewStyle(3, 9, "Odd")};
     },
     "{\\stylesheet{\\ds1 Sect;}{\\s2 Odd;}}\r\n"},
    {"bits 0x5 and 0x80",
     [] {
       Style* style = NewStyle(2, 2, "A");
       // 0x85 is 0x80 + 0x4 + 0x1. The two low bits give \sautoupd and \ssemihidden, and 0x80 has
       // no word.
       style->styleBits = 0x85;
       return std::vector<Style*>{style};
     },
     "{\\stylesheet{\\s1\\sautoupd\\ssemihidden\\f0\\fs20 A;}}\r\n"},
    {"every flag",
     [] {
       Style* style = NewStyle(2, 2, "A");
       // Bits 0 to 6 are all set, which gives seven flag words between the style number and the
       // formatting.
       style->styleBits = 0x7F;
       return std::vector<Style*>{style};
     },
     "{\\stylesheet{\\s1\\sautoupd\\shidden\\ssemihidden\\slocked\\spersonal\\scompose\\sreply\\f0\\fs20 "
     "A;}}\r\n"},
    {"base, next and link",
     [] {
       Style* style = NewStyle(3, 2, "B");
       style->styleBase = 1;
       style->styleNext = 3;
       // No style 7 is in the table, yet \slink6 is written: the number goes out without a look at
       // whether its target exists.
       style->styleLink = 7;
       return std::vector<Style*>{style};
     },
     "{\\stylesheet{\\s2\\f0\\fs20\\sbasedon0\\snext2\\slink6 B;}}\r\n"},
    {"styles in no list below a numbered base leave its list",
     [] {
       Style* heading = NewStyle(2, 2, "H");
       heading->rule.level.ls = 1;
       // Without its change bit the list setting would count as unset, and neither \ls1 here nor
       // \ls0 in the styles below would appear.
       SetParam(&heading->rule, RuleBit::level);
       Style* title = NewStyle(3, 2, "T");
       title->styleBase = 2;
       Style* subtitle = NewStyle(4, 2, "S");
       // The direct base, T, is in no list itself. S still needs \ls0, because its chain goes on
       // through T to H, which is in list 1.
       subtitle->styleBase = 3;
       Style* body = NewStyle(5, 2, "B");
       // The counter-case: this chain reaches only N, which has no list, so there is nothing to
       // leave and no \ls0.
       body->styleBase = 1;
       return std::vector<Style*>{NewStyle(1, 2, "N"), heading, title, subtitle, body};
     },
     "{\\stylesheet{\\f0\\fs20 N;}{\\s1\\ls1\\ilvl0\\f0\\fs20 H;}{\\s2\\f0\\fs20\\ls0\\sbasedon1 T;}"
     "{\\s3\\f0\\fs20\\ls0\\sbasedon2 S;}{\\s4\\f0\\fs20\\sbasedon0 B;}}\r\n"},
    {"a style based on itself has no base",
     [] {
       Style* style = NewStyle(2, 2, "Self");
       // A base equal to the style's own number is dropped, but a next style equal to it is normal
       // and stays as \snext1.
       style->styleBase = 2;
       style->styleNext = 2;
       return std::vector<Style*>{style};
     },
     "{\\stylesheet{\\s1\\f0\\fs20\\snext1 Self;}}\r\n"},
    {"styles based on each other",
     [] {
       Style* first = NewStyle(1, 2, "A");
       // The two bases form a ring. Laying in a chain has to stop all the same, and both entries
       // still name each other as base.
       first->styleBase = 2;
       Style* second = NewStyle(2, 2, "B");
       second->styleBase = 1;
       return std::vector<Style*>{first, second};
     },
     "{\\stylesheet{\\f0\\fs20\\sbasedon1 A;}{\\s1\\f0\\fs20\\sbasedon0 B;}}\r\n"},
    {"table style with first-row and odd-row-band sub-styles",
     [] {
       Style* table = NewStyle(5, 4, "Grid");
       // Each sub-style becomes a further entry under the parent's number and name: \ts4 and Grid
       // appear three times, while the sub-styles' own index 0 and names are not written.
       // Attribute 0x1 adds \tscfirstrow and 0x40 adds \tscbandhorzodd.
       table->styleSubCount = 2;
       table->subStyles[0] = NewStyle(0, 4, "first");
       table->subStyles[0]->styleAttr = 0x1;
       table->subStyles[1] = NewStyle(0, 4, "band");
       table->subStyles[1]->styleAttr = 0x40;
       return std::vector<Style*>{table};
     },
     "{\\stylesheet{\\*\\ts4 Grid;}{\\*\\ts4\\tscfirstrow Grid;}{\\*\\ts4\\tscbandhorzodd Grid;}}\r\n"},
    {"whole-table sub-style",
     [] {
       Style* table = NewStyle(2, 4, "T");
       table->styleSubCount = 1;
       table->subStyles[0] = NewStyle(0, 4, "whole");
       // 0x1000 has no condition word, so the sub-style's entry reads the same as that of the
       // table itself.
       table->subStyles[0]->styleAttr = 0x1000;
       return std::vector<Style*>{table};
     },
     "{\\stylesheet{\\*\\ts1 T;}{\\*\\ts1 T;}}\r\n"},
    {"a sub-style count beyond the record's room",
     [] {
       Style* table = NewStyle(2, 4, "T");
       // The count claims 40 sub-styles while no slot is filled. The table's own entry is all that
       // may come out.
       table->styleSubCount = 40;
       return std::vector<Style*>{table};
     },
     "{\\stylesheet{\\*\\ts1 T;}}\r\n"},
    {"63 characters that all need escaping",
     [] { return std::vector<Style*>{NewStyle(2, 2, std::string(63, ' ').c_str())}; },
     "{\\stylesheet{\\s1\\f0\\fs20 " +
         [] {
           std::string s;
           // Each space becomes four characters, so the 63 of them grow to 252 in the output.
           for (int i = 0; i < 63; i++) s += "\\'20";
           return s;
         }() +
         ";}}\r\n"},
    {"RTF characters in a name", [] { return std::vector<Style*>{NewStyle(2, 2, "a;b{c}\\d")}; },
     "{\\stylesheet{\\s1\\f0\\fs20 a\\'3bb\\'7bc\\'7d\\'5cd;}}\r\n"},
    {"non-ASCII characters",
     [] {
       return std::vector<Style*>{NewStyle(2, 2,
                                           "\xC3\x9C"
                                           "berschrift 1")};
     },
     "{\\stylesheet{\\s1\\f0\\fs20 \\u220\\'3fberschrift\\'201;}}\r\n"},
    {"a character beyond U+FFFF and a stray byte",
     [] { return std::vector<Style*>{NewStyle(2, 2, "\xF0\x9F\x98\x80\xFFx")}; },
     "{\\stylesheet{\\s1\\f0\\fs20 \\u-10179\\'3f\\u-8704\\'3f\\u-3\\'3fx;}}\r\n"},
};

class RtfStyleSheetTest : public RtfHeaderTest, public ::testing::WithParamInterface<StyleSheetCase> {};

TEST_P(RtfStyleSheetTest, WritesTheEntries) {
  const StyleSheetCase& c = GetParam();
  // Append passes each style to the table, in the order of the case's list.
  for (Style* style : c.styles()) Block()->styles->Append(style);
  writer->WriteStyleSheet();
  EXPECT_EQ(Output(), c.expected);
  // An empty table writes nothing at all, not even an empty group, so there is only something to
  // read back when text is expected.
  if (!c.expected.empty()) Read();
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfStyleSheetTest, ::testing::ValuesIn(kCases));

TEST_F(RtfHeaderTest, AParagraphStyleBasedOnStyleZeroIsTheGolden) {
  Style* normal = NewStyle(1, 2, "Normal");
  Style* indent = NewStyle(2, 2, "Body Text");
  indent->styleBase = 1;
  indent->styleNext = 2;
  indent->rule.spaceAfter = 120;
  // Bit 14 belongs to spaceAfter; without it the 120 would be ignored and \sa120 would be missing.
  SetParam(&indent->rule, 14);
  Block()->styles->Append(normal);
  Block()->styles->Append(indent);
  writer->WriteStyleSheet();
  ExpectGolden("rtf-stylesheet-paragraph.rtf");
  // The entry is also checked by itself, so that a wrong golden file cannot hide a change in it.
  // Base 1 gives \sbasedon0 and next 2 gives \snext1.
  EXPECT_NE(Output().find("{\\s1\\sa120\\f0\\fs20\\sbasedon0\\snext1 Body\\'20Text;}"), std::string::npos)
      << Output();
}

// Entries hold their chains laid in; one based on another takes back each
// face setting of the base that it does not keep, since an entry has no reset.
struct ClearCase {
  const char* what;
  // The face is a mask of k...Face bits, while the underline kind is a separate number that can be
  // set without kUnderlineFace.
  uint32_t baseFace;
  int16_t baseUnderline;
  uint32_t face;
  int16_t underline;
  std::string words;  // of the based entry, from its first word to \sbasedon
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.what; }

const ClearCase kClearCases[] = {
    {"italic cleared", kItalicFace, 0, 0, 0, "\\i0"},
    {"bold cleared, italic kept", kBoldFace | kItalicFace, 0, kItalicFace, 0, "\\i\\b0"},
    {"nothing cleared", kBoldFace, 0, kBoldFace | kItalicFace, 0, "\\b\\i"},
    {"every single bit cleared",
     kBoldFace | kItalicFace | kOutlineFace | kShadowFace | kStrikeFace | kCapsFace | kEmbossFace |
         kImprintFace | kSmallCapsFace | kDoubleStrikeFace | kHiddenFace,
     0, 0, 0, "\\b0\\i0\\outl0\\shad0\\strike0\\caps0\\embo0\\impr0\\scaps0\\striked0\\v0"},
    {"underline cleared", kUnderlineFace, 0, 0, 0, "\\ulnone"},
    {"an underline kind cleared", 0, 13, 0, 0, "\\ulnone"},
    {"word underline in place of underline", kUnderlineFace, 0, kWordUnderlineFace, 0, "\\ulw"},
    {"an underline kind in place of underline", kUnderlineFace, 0, 0, 3, "\\uldash"},
    {"superscript cleared", kSuperscriptFace, 0, 0, 0, "\\nosupersub"},
    {"subscript in place of superscript", kSuperscriptFace, 0, kSubscriptFace, 0, "\\sub"},
    {"expansion cleared", kExpandedFace, 0, 0, 0, "\\expnd0"},
};

class RtfStyleClearTest : public RtfHeaderTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(RtfStyleClearTest, ABasedEntryTakesBackWhatItDoesNotKeep) {
  const ClearCase& c = GetParam();
  Style* base = NewStyle(2, 2, "Base");
  // Both change bits are set below even where the values are 0. A set bit with value 0 means
  // switched off, which is what calls for a reset; an unset bit would mean inherited.
  base->form.txtFace = c.baseFace;
  base->form.underlineEffect = c.baseUnderline;
  ::SetParam(&base->form, FormBit::txtFace);
  ::SetParam(&base->form, FormBit::underlineEffect);
  Style* based = NewStyle(3, 2, "Based");
  based->styleBase = 2;
  based->form.txtFace = c.face;
  based->form.underlineEffect = c.underline;
  ::SetParam(&based->form, FormBit::txtFace);
  ::SetParam(&based->form, FormBit::underlineEffect);
  Block()->styles->Append(NewStyle(1, 2, "Normal"));
  Block()->styles->Append(base);
  Block()->styles->Append(based);
  writer->WriteStyleSheet();
  // The whole sheet must parse before its text is cut up below.
  RtfReader reader(Output());
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  const std::string& rtf = Output();
  // This opening is four characters long, hence the + 4 in the comparison. For the case with
  // italic cleared, the text from there to \sbasedon1 is \f0\fs20\i0.
  const size_t begin = rtf.find("{\\s2");
  ASSERT_NE(begin, std::string::npos) << rtf;
  const size_t end = rtf.find("\\sbasedon1 Based;}", begin);
  ASSERT_NE(end, std::string::npos) << rtf;
  // Its size and font, then its faces.
  EXPECT_EQ(rtf.substr(begin + 4, end - begin - 4), "\\f0\\fs20" + c.words) << rtf;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfStyleClearTest, ::testing::ValuesIn(kClearCases));

TEST_F(RtfHeaderTest, AStyleWithoutABaseOrFaceTakesNothingBack) {
  Style* plain = NewStyle(2, 2, "Plain");
  // The face is set to nothing, but with no base there is nothing to switch off, so no \i0 or \b0
  // may appear.
  plain->form.txtFace = 0;
  SetParam(&plain->form, FormBit::txtFace);
  // Setting no face, it keeps its base's.
  Style* unset = NewStyle(3, 2, "Unset");
  // The base stands later in the table than this entry, so looking it up must not depend on the
  // order of writing.
  unset->styleBase = 4;
  Style* italic = NewStyle(4, 2, "Italic");
  italic->form.txtFace = kItalicFace;
  SetParam(&italic->form, FormBit::txtFace);
  // A base outside the table gives nothing to take back.
  Style* lost = NewStyle(5, 2, "Lost");
  // The reference itself is kept as \sbasedon39; just the resets are left out.
  lost->styleBase = 40;
  SetParam(&lost->form, FormBit::txtFace);
  for (Style* style : {NewStyle(1, 2, "Normal"), plain, unset, italic, lost}) Block()->styles->Append(style);
  writer->WriteStyleSheet();
  EXPECT_EQ(Output(),
            "{\\stylesheet{\\f0\\fs20 Normal;}{\\s1\\f0\\fs20 Plain;}{\\s2\\f0\\fs20\\sbasedon3 Unset;}"
            "{\\s3\\f0\\fs20\\i Italic;}{\\s4\\f0\\fs20\\sbasedon39 Lost;}}\r\n");
}

TEST_F(RtfHeaderTest, StylePropertiesAreThoseWhoseChangeBitsAreSet) {
  Style* style = NewStyle(2, 2, "Big");
  style->form.txtSize = 240;  // 24 points in twentieths
  // Bit 11 belongs to txtSize. \fs counts half points, so 240 twentieths are 24 points and give
  // \fs48 in place of the default \fs20.
  SetParam(&style->form, 11);
  style->rule.spaceAfter = 99;  // no change bit: not written
  Block()->styles->Append(style);
  writer->WriteStyleSheet();
  EXPECT_EQ(Output(), "{\\stylesheet{\\s1\\f0\\fs48 Big;}}\r\n");
}

}  // namespace
