// The VML paint converters as tables: colours, line and fill keywords, arrows
// by end, opacity, the shadow matrix and gradient stops, as shape properties.
#include <gtest/gtest.h>

#include <string>

#include "model/OVmlPaint.h"
#include "tests/model/OShapeTextSupport.h"

namespace {

// Feeds attribute text to the paint converters and compares the properties they append, one fresh
// string for each row. A converter turns a keyword or number into the value of a shape property,
// and where one converter serves several properties, a kind or an end number picks the name.
// Unknown keywords and malformed numbers mostly leave the string empty, which the rows with empty
// props check. Keywords are matched by exact case.
TEST(VmlPaint, Colors) {
  // A colour is written as red + green * 256 + blue * 65536, so #4f81bd gives 79 + 129 * 256 + 189
  // * 65536 = 12419407. Three digits are doubled, #f00 being #ff0000, and a bracketed number after
  // the colour is ignored. In the darken row, 276169200 is hex 107601F0, where 76 is the 118 of
  // the text.
  struct Case {
    const char* text;
    // The kind picks the property name. kBareColorKind writes the number with no property around
    // it, and the unlisted kind 75 falls back to fillColor.
    int16_t kind;
    std::string props;
  } cases[] = {
      {"#f00", kFillColorKind, Prop("fillColor", "255")},
      {"#4f81bd", kFillColorKind, Prop("fillColor", "12419407")},
      {"#4F81BD", kLineColorKind, Prop("lineColor", "12419407")},
      {"#4f81bd [3204]", kShadowColorKind, Prop("shadowColor", "12419407")},
      {"#ff00", kFillColorKind, ""},
      {"#ff00zz", kFillColorKind, ""},
      {"red", kShadowHilightKind, Prop("shadowHilight", "255")},
      {"Red", kFillColorKind, ""},
      {"#010000", kFillColorKind, ""},  // the number 1 is never written
      {"fill darken(118)", kFillBackColorKind, Prop("fillBackColor", "276169200")},
      {"green", kLineBackColorKind, Prop("lineBackColor", "65280")},
      {"#fff", kBareColorKind, "16777215"},
      {"black", kBareColorKind, "0"},
      {"#ff0000", 75, Prop("fillColor", "255")},
      {"[3]", kFillColorKind, ""},
      {"", kFillColorKind, ""},
  };
  for (const Case& c : cases) {
    HeapText props;
    ConvertColor(c.text, props.Ref(), c.kind);
    EXPECT_EQ(props.str(), c.props) << c.text << " kind " << c.kind;
  }
}

TEST(VmlPaint, Keywords) {
  using Converter = void (*)(const char*, char**);
  // The converters share one signature, so a row can name its own. Widths come out in EMU, 12700
  // to the point, and angles in 65536ths of a degree: -135 * 65536 = -8847360. A focus needs its
  // percent sign.
  struct Case {
    Converter convert;
    const char* keyword;
    std::string props;
  } cases[] = {
      {ConvertEndCap, "flat", Prop("lineEndCapStyle", "2")},
      {ConvertEndCap, "Flat", ""},
      {ConvertDashStyle, "longDashDotDot", Prop("lineDashing", "10")},
      {ConvertDashStyle, "1 1", Prop("lineDashing", "2")},
      {ConvertDashStyle, "longDash", Prop("lineDashing", "7")},
      {ConvertLineStyle, "thickBetweenThin", Prop("lineStyle", "4")},
      {ConvertLineFillType, "frame", Prop("lineType", "3")},
      {ConvertShadowType, "perspective", Prop("shadowType", "2")},
      {ConvertFillType, "gradientRadial", Prop("fillType", "5")},
      {ConvertFillType, "gradienttitle", Prop("fillType", "6")},
      {ConvertFillType, "solid", Prop("fillType", "0")},
      {ConvertFillType, "picture", ""},
      {ConvertLineWidth, "1pt", Prop("lineWidth", "12700")},
      {ConvertFillAngle, "-135", Prop("fillAngle", "-8847360")},
      {ConvertFillFocus, "50%", Prop("fillFocus", "50")},
      {ConvertFillFocus, "-50%", Prop("fillFocus", "-50")},
      {ConvertFillFocus, "50", ""},
      {ConvertFillFocus, "1}{%", ""},  // not a number: refused
  };
  for (const Case& c : cases) {
    HeapText props;
    c.convert(c.keyword, props.Ref());
    EXPECT_EQ(props.str(), c.props) << c.keyword;
  }
}

TEST(VmlPaint, ArrowsByEnd) {
  using Converter = void (*)(const char*, char**, int16_t);
  // End 0 is the start of the line and 1 its end; the number only changes the property name, not
  // the value. A keyword of another table, such as "none" for a length, writes nothing.
  struct Case {
    Converter convert;
    const char* keyword;
    int16_t end;
    std::string props;
  } cases[] = {
      {ConvertArrowhead, "classic", 0, Prop("lineStartArrowhead", "2")},
      {ConvertArrowhead, "open", 1, Prop("lineEndArrowhead", "5")},
      {ConvertArrowWidth, "wide", 1, Prop("lineEndArrowWidth", "2")},
      {ConvertArrowWidth, "narrow", 0, Prop("lineStartArrowWidth", "0")},
      {ConvertArrowLength, "long", 0, Prop("lineStartArrowLength", "2")},
      {ConvertArrowLength, "medium", 1, Prop("lineEndArrowLength", "1")},
      {ConvertArrowLength, "none", 1, ""},
  };
  for (const Case& c : cases) {
    HeapText props;
    c.convert(c.keyword, props.Ref(), c.end);
    EXPECT_EQ(props.str(), c.props) << c.keyword;
  }
}

TEST(VmlPaint, OpacityAndShadowMatrix) {
  // Values are in 65536ths, so 0.5 gives 32768 and a number ending in f is taken as it is. A
  // percentage is multiplied by the whole number 655, hence 50% gives 32750 and not 32768. Matrix
  // items go by position, and an empty item is skipped but keeps its place: in ",,,-.5,," the
  // value is the fourth and lands in shadowScaleYToY.
  struct Case {
    const char* text;
    int16_t kind;  // 0: a matrix
    std::string props;
  } cases[] = {
      {"0.5", kFillColorKind, Prop("fillOpacity", "32768")},
      {"50%", kShadowColorKind, Prop("shadowOpacity", "32750")},
      {"32768f", kFillBackColorKind, Prop("fillBackOpacity", "32768")},
      {",,,-.5,,", 0, Prop("shadowScaleYToY", "-32768")},
      {"1,2,3,4", 0,
       Prop("shadowScaleXToX", "65536") + Prop("shadowScaleXToY", "131072") +
           Prop("shadowScaleYToX", "196608")},
      {"32768f,,,,5,6", 0, Prop("shadowScaleXToX", "32768")},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    HeapText props;
    if (c.kind)
      ConvertOpacity(c.text, props.Ref(), c.kind);
    else
      ConvertShadowMatrix(c.text, props.Ref());
    EXPECT_EQ(props.str(), c.props) << c.text;
  }
}

TEST(VmlPaint, GradientStops) {
  // Each stop is a position and a colour, written the other way round after the count of stops.
  // Position 1 becomes 65536 and 26214f stays 26214. Stops without a position give no property at
  // all.
  struct Case {
    const char* colors;
    std::string props;
  } cases[] = {
      {"0 #5e9eff;26214f #85c2ff;1 #ffebfa",
       Prop("fillShadeColors", "8;3;(16752222,0);(16761477,26214);(16444415,65536)")},
      {"0 red", Prop("fillShadeColors", "8;1;(255,0)")},
      {"red;blue", ""},
      {"", ""},
      // A crafted colour yields no digits, never its own text.
      {"0 }{\\evil;1 red", Prop("fillShadeColors", "8;2;(,0);(255,65536)")},
  };
  for (const Case& c : cases) {
    HeapText props;
    ConvertFillColors(c.colors, props.Ref());
    EXPECT_EQ(props.str(), c.props) << c.colors;
  }
}

}  // namespace
