// The importer's shared records read from WordprocessingML: colours, borders,
// shadings, frames, table widths, row heights and on-off values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/OCommon.h"
#include "tests/wordml/RunTestSupport.h"
#include "wordml/OL_WordML_imp_records.h"

namespace {

// Checks the readers that turn one attribute value or element into a small record. Most tests fill
// the record with odd values such as 7 or 9 first, so a field the reader fails to write shows up,
// and then compare the fields with a table of expected results. Colours recur in borders and
// shadings, which is why the channel comparison is shared. The tables also fix what absent,
// unknown and oversized values give.
bool SameColor(const ColorRGB& a, uint16_t red, uint16_t green, uint16_t blue) {
  return a.red == red && a.green == green && a.blue == blue;
}

// Each pair of hex digits fills a 16-bit channel by repeating its byte: 80 becomes 0x8080. Digits
// after the sixth are ignored, a missing pair gives 0, and a lone F counts as 0F. The 1, 1, 1 of
// auto cannot collide with a written colour, because a repeated byte is 0 or at least 0x0101.
TEST(SharedRecords, Colours) {
  struct Case {
    const char* value;
    uint16_t red, green, blue;
  } cases[] = {
      {"auto", 1, 1, 1},
      {"FF0000", 0xFFFF, 0, 0},
      {"80FF00", 0x8080, 0xFFFF, 0},
      {"ff0000", 0xFFFF, 0, 0},
      {"4472c4", 0x4444, 0x7272, 0xC4C4},
      {"aBcDeF", 0xABAB, 0xCDCD, 0xEFEF},
      {"D9D9D9AB", 0xD9D9, 0xD9D9, 0xD9D9},
      {"F", 0x0F0F, 0, 0},
      {"ABCD", 0xABAB, 0xCDCD, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    ColorRGB color = {7, 7, 7};
    ReadColorValue(c.value, &color);
    EXPECT_TRUE(SameColor(color, c.red, c.green, c.blue)) << c.value;
  }
}

// A line border's w:sz is in eighths of a point and is stored in twentieths, cut to a whole
// number: 4 gives 10, 3 gives 7 and 1 gives 2. Art sizes are whole points, so 20 gives 400. A
// shadow adds 64 to the type: double is 3, or 67 with one.
TEST(SharedRecords, Borders) {
  struct Case {
    const char* xml;
    bool art;
    int16_t size, type;
    ColorRGB tint;
    int16_t space, artIndex;
  } cases[] = {
      {"<w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"FF0000\"/>",
       false,
       10,
       1,
       {0xFFFF, 0, 0},
       20,
       0},
      {"<w:top w:val=\"double\" w:shadow=\"on\"/>", false, 0, 67, {0, 0, 0}, 0, 0},
      {"<w:top w:val=\"double\" w:shadow=\"0\"/>", false, 0, 3, {0, 0, 0}, 0, 0},
      {"<w:top w:val=\"apples\" w:sz=\"20\"/>", true, 400, 1, {0, 0, 0}, 0, 1},
      {"<w:top w:val=\"apples\" w:sz=\"20\"/>", false, 50, 1, {0, 0, 0}, 0, 0},
      {"<w:top w:val=\"single\" w:sz=\"20\"/>", true, 50, 1, {0, 0, 0}, 0, 0},
      {"<w:top w:sz=\"1\"/>", false, 2, 0, {0, 0, 0}, 0, 0},
      {"<w:top w:sz=\"3\" w:color=\"auto\"/>", false, 7, 0, {1, 1, 1}, 0, 0},
      {"<w:top w:val=\"thinThickThinLargeGap\"/>", false, 0, 19, {0, 0, 0}, 0, 0},
      {"<w:top w:val=\"nil\"/>", false, 0, 0, {0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    WordFragment fragment(c.xml);
    Border border = {9, 9, {9, 9, 9}, 9};
    // Starts at 5 so that a plain line read with an art pointer has to write 0. With a null
    // pointer, apples is sized as a line: 20 gives 50.
    int16_t art = 5;
    ReadBorder(fragment.First(), &border, c.art ? &art : nullptr);
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(border.borderSize, c.size);
    EXPECT_EQ(border.borderType, c.type);
    EXPECT_TRUE(SameColor(border.borderTint, c.tint.red, c.tint.green, c.tint.blue));
    EXPECT_EQ(border.borderSpace, c.space);
    if (c.art) {
      EXPECT_EQ(art, c.artIndex);
    }
  }
}

// An absent or unknown w:val gives pattern 0, yet the fill is still read. Without attributes the
// tint is black and the fill white.
TEST(SharedRecords, Shadings) {
  struct Case {
    const char* xml;
    int16_t pattern;
    ColorRGB tint, fill;
  } cases[] = {
      {"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9D9D9\"/>", 1, {1, 1, 1}, {0xD9D9, 0xD9D9, 0xD9D9}},
      {"<w:shd w:val=\"pct25\"/>", 270, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}},
      {"<w:shd w:val=\"solid\"/>", 1020, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}},
      {"<w:shd w:val=\"tartan\" w:fill=\"000080\"/>", 0, {0, 0, 0}, {0, 0, 0x8080}},
      {"<w:shd/>", 0, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}},
  };
  for (const Case& c : cases) {
    WordFragment fragment(c.xml);
    Shading shading = {9, {9, 9, 9}, {9, 9, 9}};
    ReadShading(fragment.First(), &shading);
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(shading.patternType, c.pattern);
    EXPECT_TRUE(SameColor(shading.patternTint, c.tint.red, c.tint.green, c.tint.blue));
    EXPECT_TRUE(SameColor(shading.patternFill, c.fill.red, c.fill.green, c.fill.blue));
  }
}

TEST(SharedRecords, Frames) {
  WordFragment drop(
      "<w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:w=\"70000\" w:h=\"-20\" w:x=\"5\" w:y=\"6\" "
      "w:hAnchor=\"page\" w:vanchor=\"text\" w:x-align=\"right\" w:yAlign=\"bottom\" w:vSpace=\"7\" "
      "w:hspace=\"8\" w:wrap=\"around\" w:anchorLock=\"false\"/>");
  Frame frame;
  // Puts 9 in each byte, so the fields that the element does not name must be cleared to reach the
  // 0 expected below.
  std::memset(&frame, 9, sizeof frame);
  ReadFrame(drop.First(), &frame);
  EXPECT_EQ(frame.dropcapType, 1);
  EXPECT_EQ(frame.dropcapLines, 3);
  EXPECT_EQ(frame.width, 32767);
  EXPECT_EQ(frame.height, -20);
  EXPECT_EQ(frame.horizPosDistance, 5);
  EXPECT_EQ(frame.vertPosDistance, 6);
  EXPECT_EQ(frame.horizPosFrameReference, 2);
  EXPECT_EQ(frame.vertPosFrameReference, 3);
  EXPECT_EQ(frame.horizPosTypeWithinFrame, 4);
  EXPECT_EQ(frame.vertPosTypeWithinFrame, 4);
  EXPECT_EQ(frame.txtvertDistanceFromFrame, 7);
  EXPECT_EQ(frame.txthorizDistanceFromFrame, 8);
  EXPECT_EQ(frame.txtWrapType, 0);
  EXPECT_EQ(frame.anchorLock, 0);
  EXPECT_EQ(frame.txtdistanceFromMainText, 0);
  EXPECT_EQ(frame.txtoverlay, 0);

  WordFragment lines("<w:framePr w:lines=\"3\" w:wrap=\"square\" w:anchor-lock=\"on\"/>");
  ReadFrame(lines.First(), &frame);
  // The line count is kept only with a w:dropCap. The frame is reused, so the 3 of the first read
  // has to be replaced.
  EXPECT_EQ(frame.dropcapLines, 0);
  EXPECT_EQ(frame.txtWrapType, 1);
  EXPECT_EQ(frame.anchorLock, 1);
}

// Percentages are stored in fiftieths, so 50% is 2500, and lengths in twentieths of a point, so
// 12.5pt is 250. An absent w:w gives 1000, and an absent or unknown type gives 2 unless the value
// carries a unit.
TEST(SharedRecords, WidthsAndHeights) {
  struct WidthCase {
    const char* xml;
    int16_t type;
    int32_t w;
  } widths[] = {
      {"<w:tblW w:type=\"auto\" w:w=\"0\"/>", 1, 0},
      {"<w:tblW w:type=\"pct\" w:w=\"5000\"/>", 2, 5000},
      {"<w:tblW w:type=\"weird\" w:w=\"7\"/>", 2, 7},
      {"<w:tblW/>", 2, 1000},
      {"<w:tcW w:type=\"dxa\" w:w=\"-360\"/>", 3, -360},
      {"<w:tcW w:type=\"nil\"/>", 0, 1000},
      // A value with its own unit is of that unit, whatever the type.
      {"<w:tblW w:type=\"dxa\" w:w=\"50%\"/>", 2, 2500},
      {"<w:tblW w:type=\"pct\" w:w=\"1in\"/>", 3, 1440},
      {"<w:tblW w:w=\"12.5pt\"/>", 3, 250},
      {"<w:tblW w:type=\"dxa\" w:w=\"5x\"/>", 3, 5},
  };
  for (const WidthCase& c : widths) {
    WordFragment fragment(c.xml);
    TableWidth width = {9, 9};
    ReadTableWidth(fragment.First(), &width);
    EXPECT_EQ(width.type, c.type) << c.xml;
    EXPECT_EQ(width.w, c.w) << c.xml;
  }
  struct HeightCase {
    const char* xml;
    int16_t rule;
    int32_t value;
  } heights[] = {
      {"<w:trHeight w:val=\"400\"/>", 2, 400},   {"<w:trHeight w:hRule=\"exact\" w:val=\"300\"/>", 1, 300},
      {"<w:trHeight w:h-rule=\"auto\"/>", 0, 0}, {"<w:trHeight w:hRule=\"atLeast\"/>", 2, 0},
      {"<w:trHeight w:hRule=\"odd\"/>", 2, 0},
  };
  for (const HeightCase& c : heights) {
    WordFragment fragment(c.xml);
    RowHeight height = {9, 9};
    ReadRowHeight(fragment.First(), &height);
    EXPECT_EQ(height.rule, c.rule) << c.xml;
    EXPECT_EQ(height.value, c.value) << c.xml;
  }
}

TEST(SharedRecords, OnOff) {
  struct Case {
    const char* xml;
    int16_t on;
  } cases[] = {
      {"<w:b/>", 1},
      {"<w:b w:val=\"true\"/>", 1},
      {"<w:b w:val=\"on\"/>", 1},
      {"<w:b w:val=\"1\"/>", 1},
      {"<w:b w:val=\"false\"/>", 0},
      {"<w:b w:val=\"off\"/>", 0},
      {"<w:b w:val=\"0\"/>", 0},
      {"<w:b w:val=\"no\"/>", 0},
      {"<w:b w:val=\"maybe\"/>", 0},
  };
  for (const Case& c : cases) {
    WordFragment fragment(c.xml);
    EXPECT_EQ(ReadOnOff(fragment.First()), c.on) << c.xml;
    // The bits under the mask start opposite to the expected result, so both setting and clearing
    // need a real write; 0x10 lies outside the mask and must survive.
    uint32_t flags = c.on ? 0x10u : 0x13u;
    ReadOnOffBit(fragment.First(), &flags, 0x3);
    EXPECT_EQ(flags, c.on ? 0x13u : 0x10u) << c.xml;
  }
}

}  // namespace
