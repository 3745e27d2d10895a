// The style sheet: entries numbered by styleIndx, kind and flag words, table
// sub-styles, and names as RTF.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "model/OFieldDescriptions.h"
#include "tests/translators/RtfHeaderFixture.h"

namespace {

// A heap style the table takes over, with no properties set.
Style* NewStyle(int32_t indx, int16_t type, const char* name) {
  auto* style = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, "RtfStylesTest"));
  std::memset(style, 0, sizeof *style);
  style->styleIndx = indx;
  style->styleType = type;
  style->styleBase = style->styleNext = style->styleLink = -1;
  std::snprintf(style->styleName, sizeof style->styleName, "%s", name);
  return style;
}

struct StyleSheetCase {
  const char* what;
  std::function<std::vector<Style*>()> styles;
  std::string expected;
};

void PrintTo(const StyleSheetCase& c, std::ostream* os) { *os << c.what; }

const StyleSheetCase kCases[] = {
    {"empty table", [] { return std::vector<Style*>{}; }, ""},
    {"numbering style leaves a gap",
     [] {
       return std::vector<Style*>{NewStyle(1, 2, "Normal"), NewStyle(2, 5, "List"), NewStyle(3, 2, "Body")};
     },
     "{\\stylesheet{ Normal;}{\\s2 Body;}}\r\n"},
    {"styleIndx 1 has no kind word", [] { return std::vector<Style*>{NewStyle(1, 3, "Default Font")}; },
     "{\\stylesheet{ Default\\'20Font;}}\r\n"},
    {"character style",
     [] {
       Style* style = NewStyle(4, 3, "Strong");
       style->styleBits = 0x2;
       return std::vector<Style*>{style};
     },
     "{\\stylesheet{\\*\\cs3\\shidden Strong;}}\r\n"},
    {"section style and any other kind",
     [] {
       return std::vector<Style*>{NewStyle(2, 1, "Sect"), NewStyle(3, 9, "Odd")};
     },
     "{\\stylesheet{\\ds1 Sect;}{\\s2 Odd;}}\r\n"},
    {"bits 0x5 and 0x80",
     [] {
       Style* style = NewStyle(2, 2, "A");
       style->styleBits = 0x85;
       return std::vector<Style*>{style};
     },
     "{\\stylesheet{\\s1\\sautoupd\\ssemihidden A;}}\r\n"},
    {"every flag",
     [] {
       Style* style = NewStyle(2, 2, "A");
       style->styleBits = 0x7F;
       return std::vector<Style*>{style};
     },
     "{\\stylesheet{\\s1\\sautoupd\\shidden\\ssemihidden\\slocked\\spersonal\\scompose\\sreply A;}}\r\n"},
    {"base, next and link",
     [] {
       Style* style = NewStyle(3, 2, "B");
       style->styleBase = 1;
       style->styleNext = 3;
       style->styleLink = 7;
       return std::vector<Style*>{style};
     },
     "{\\stylesheet{\\s2\\sbasedon0\\snext2\\slink6 B;}}\r\n"},
    {"styles in no list below a numbered base leave its list",
     [] {
       Style* heading = NewStyle(2, 2, "H");
       heading->rule.level.ls = 1;
       SetParam(&heading->rule, RuleBit::level);
       Style* title = NewStyle(3, 2, "T");
       title->styleBase = 2;
       Style* subtitle = NewStyle(4, 2, "S");
       subtitle->styleBase = 3;
       Style* body = NewStyle(5, 2, "B");
       body->styleBase = 1;
       return std::vector<Style*>{NewStyle(1, 2, "N"), heading, title, subtitle, body};
     },
     "{\\stylesheet{ N;}{\\s1\\ls1\\ilvl0 H;}{\\s2\\ls0\\sbasedon1 T;}{\\s3\\ls0\\sbasedon2 S;}"
     "{\\s4\\sbasedon0 B;}}\r\n"},
    {"styles based on each other",
     [] {
       Style* first = NewStyle(1, 2, "A");
       first->styleBase = 2;
       Style* second = NewStyle(2, 2, "B");
       second->styleBase = 1;
       return std::vector<Style*>{first, second};
     },
     "{\\stylesheet{\\sbasedon1 A;}{\\s1\\sbasedon0 B;}}\r\n"},
    {"table style with first-row and odd-row-band sub-styles",
     [] {
       Style* table = NewStyle(5, 4, "Grid");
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
       table->subStyles[0]->styleAttr = 0x1000;
       return std::vector<Style*>{table};
     },
     "{\\stylesheet{\\*\\ts1 T;}{\\*\\ts1 T;}}\r\n"},
    {"a sub-style count beyond the record's room",
     [] {
       Style* table = NewStyle(2, 4, "T");
       table->styleSubCount = 40;
       return std::vector<Style*>{table};
     },
     "{\\stylesheet{\\*\\ts1 T;}}\r\n"},
    {"63 characters that all need escaping",
     [] { return std::vector<Style*>{NewStyle(2, 2, std::string(63, ' ').c_str())}; },
     "{\\stylesheet{\\s1 " +
         [] {
           std::string s;
           for (int i = 0; i < 63; i++) s += "\\'20";
           return s;
         }() +
         ";}}\r\n"},
    {"RTF characters in a name", [] { return std::vector<Style*>{NewStyle(2, 2, "a;b{c}\\d")}; },
     "{\\stylesheet{\\s1 a\\'3bb\\'7bc\\'7d\\'5cd;}}\r\n"},
    {"non-ASCII characters",
     [] {
       return std::vector<Style*>{NewStyle(2, 2,
                                           "\xC3\x9C"
                                           "berschrift 1")};
     },
     "{\\stylesheet{\\s1 \\u220\\'3fberschrift\\'201;}}\r\n"},
    {"a character beyond U+FFFF and a stray byte",
     [] { return std::vector<Style*>{NewStyle(2, 2, "\xF0\x9F\x98\x80\xFFx")}; },
     "{\\stylesheet{\\s1 \\u-10179\\'3f\\u-8704\\'3f\\u-3\\'3fx;}}\r\n"},
};

class RtfStyleSheetTest : public RtfHeaderTest, public ::testing::WithParamInterface<StyleSheetCase> {};

TEST_P(RtfStyleSheetTest, WritesTheEntries) {
  const StyleSheetCase& c = GetParam();
  for (Style* style : c.styles()) Block()->styles->Append(style);
  writer->WriteStyleSheet();
  EXPECT_EQ(Output(), c.expected);
  if (!c.expected.empty()) Read();
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfStyleSheetTest, ::testing::ValuesIn(kCases));

TEST_F(RtfHeaderTest, AParagraphStyleBasedOnStyleZeroIsTheGolden) {
  Style* normal = NewStyle(1, 2, "Normal");
  Style* indent = NewStyle(2, 2, "Body Text");
  indent->styleBase = 1;
  indent->styleNext = 2;
  indent->rule.spaceAfter = 120;
  SetParam(&indent->rule, 14);
  Block()->styles->Append(normal);
  Block()->styles->Append(indent);
  writer->WriteStyleSheet();
  ExpectGolden("rtf-stylesheet-paragraph.rtf");
  EXPECT_NE(Output().find("{\\s1\\sa120\\sbasedon0\\snext1 Body\\'20Text;}"), std::string::npos) << Output();
}

TEST_F(RtfHeaderTest, StylePropertiesAreThoseWhoseChangeBitsAreSet) {
  Style* style = NewStyle(2, 2, "Big");
  style->form.txtSize = 240;  // 24 points in twentieths
  SetParam(&style->form, 11);
  style->rule.spaceAfter = 99;  // no change bit: not written
  Block()->styles->Append(style);
  writer->WriteStyleSheet();
  EXPECT_EQ(Output(), "{\\stylesheet{\\s1\\fs48 Big;}}\r\n");
}

}  // namespace
