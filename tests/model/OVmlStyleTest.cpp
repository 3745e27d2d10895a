// The VML style converters: shape and group styles to shape words and
// properties, inline styles, crafted values, rule sizes, text box and text path styles.
#include <gtest/gtest.h>

#include <string>

#include "model/OVmlStyle.h"
#include "tests/model/OShapeTextSupport.h"

namespace {

// Runs tables of style strings through the converters and compares what comes back with literal
// expected values. Most rows match the whole output text, so the order in which a converter writes
// its words and properties is checked along with their values. The shape tests go through Convert,
// which gathers a converter's several outputs into one StyleResult; the placement test calls the
// converter directly because it also passes a page. Lengths come out in twips (20 to a point) in
// shape words and rectangles, and in EMU (12700 to a point) in the text inset and wrap distance
// properties.
struct StyleResult {
  std::string shape;
  std::string props;
  int16_t vertical;
  int16_t horizontal;
  Rect rect;
  int16_t isInline;
};

StyleResult Convert(const char* style, int16_t relative) {
  // Both texts are filled through Ref() during the call and copied into the result as std::string,
  // so nothing in it depends on these two objects once they go out of scope.
  HeapText shape, props;
  StyleResult r{};
  // The sevens are a marker no row expects. The empty style must give a rectangle of zeros, which
  // passes only if the converter writes all four edges even when it finds nothing to convert.
  r.rect = {7, 7, 7, 7};
  r.isInline =
      ConvertVmlStyle(style, shape.Ref(), props.Ref(), &r.vertical, &r.horizontal, &r.rect, relative);
  r.shape = shape.str();
  r.props = props.str();
  return r;
}

// Properties follow the converter's order, not the style's: "flip:x;rotation:-90" expects rotation
// before fFlipH. Angles are in 1/65536 degree and brought into the positive range, so 90 gives 90
// * 65536 = 5898240 and -90 gives 270 * 65536 = 17694720. An inline picture turned by 90 degrees
// also gets scales that swap its sides: 1440 by 720 twips gives 720/1440 = 50 percent across and
// 1440/720 = 200 percent down.
TEST(VmlStyle, ShapeAndGroupStyles) {
  struct Case {
    const char* style;
    // With 1 the style's numbers are group coordinates: they are not scaled to twips, and the
    // bounds go to the relLeft to relBottom properties instead of the \shpleft to \shpbottom
    // words. Right and bottom are still sums, as in left 100 plus width 300 giving relRight 400.
    int16_t relative;
    std::string shape;
    std::string props;
    // In the floating rows these flags go with the reference words: vertical is 1 where \shpbypara
    // is written and horizontal where \shpbxpage or \shpbxcolumn is. The static row has horizontal
    // 1 from its char reference alone, with no such word, because an inline picture gets only
    // picture words.
    int16_t vertical, horizontal, isInline;
    // The order is top, left, bottom, right, unlike the left, top, right, bottom of the shape
    // words. In the first row -9pt is -180 and 100pt is 2000, so left is -180 and right is 1820.
    Rect rect;
  } cases[] = {
      {"position:absolute;margin-left:-9pt;margin-top:18pt;width:100pt;height:50pt;z-index:3;"
       "mso-position-horizontal-relative:page",
       0,
       "\\shpleft-180\\shptop360\\shpright1820\\shpbottom1360\\shpbxpage\\shpz2\\shpfblwtxt0\\shpbypara",
       Prop("posrelh", "1"),
       1,
       1,
       0,
       {360, -180, 1360, 1820}},
      {"width:72pt;height:36pt", 0, "\\pich720\\picw1440\\wmetafile8", "", 0, 0, 1, {0, 0, 720, 1440}},
      {"width:72pt;height:36pt;rotation:90",
       0,
       "\\pich720\\picw1440\\picscalex50\\picscaley200\\wmetafile8",
       Prop("rotation", "5898240"),
       0,
       0,
       1,
       {0, 0, 720, 1440}},
      {"position:absolute;z-index:-251658240;width:10pt;height:10pt;mso-position-horizontal:center;"
       "mso-position-vertical:top",
       0,
       "\\shpleft0\\shptop0\\shpright200\\shpbottom200\\shpz1\\shpfblwtxt1\\shpbxcolumn\\shpbypara",
       Prop("fBehindDocument", "1") + Prop("posh", "2") + Prop("posv", "1"),
       1,
       1,
       0,
       {0, 0, 200, 200}},
      {"left:100;top:200;width:300;height:400",
       1,
       "\\shpbxcolumn\\shpbypara",
       Prop("relLeft", "100") + Prop("relTop", "200") + Prop("relRight", "400") + Prop("relBottom", "600"),
       1,
       1,
       0,
       {200, 100, 600, 400}},
      {"flip:x;rotation:-90;margin-left:1pt;mso-position-vertical-relative:line",
       0,
       "\\shpleft20\\shptop0\\shpright0\\shpbottom0\\shpbypara\\shpbxcolumn",
       Prop("rotation", "17694720") + Prop("fFlipH", "1") + Prop("posrelv", "3"),
       1,
       1,
       0,
       {0, 20, 0, 0}},
      // "left:" is found inside "mso-wrap-distance-left:".
      {"flip:y;mso-wrap-distance-left:9pt;mso-wrap-distance-bottom:1pt",
       0,
       "\\shpleft180\\shptop0\\shpright0\\shpbottom0\\shpbxcolumn",
       Prop("fFlipV", "1") + Prop("dxWrapDistLeft", "114300") + Prop("dyWrapDistBottom", "12700"),
       0,
       1,
       0,
       {0, 180, 0, 0}},
      {"", 0, "", "", 0, 0, 0, {0, 0, 0, 0}},
      {"position:static;width:1pt;height:1pt;mso-position-horizontal-relative:char",
       0,
       "\\pich20\\picw20\\wmetafile8",
       Prop("posrelh", "3"),
       0,
       1,
       1,
       {0, 0, 20, 20}},
  };
  for (const Case& c : cases) {
    StyleResult r = Convert(c.style, c.relative);
    EXPECT_EQ(r.shape, c.shape) << c.style;
    EXPECT_EQ(r.props, c.props) << c.style;
    EXPECT_EQ(r.vertical, c.vertical) << c.style;
    EXPECT_EQ(r.horizontal, c.horizontal) << c.style;
    EXPECT_EQ(r.isInline, c.isInline) << c.style;
    EXPECT_EQ(r.rect.top, c.rect.top) << c.style;
    EXPECT_EQ(r.rect.left, c.rect.left) << c.style;
    EXPECT_EQ(r.rect.bottom, c.rect.bottom) << c.style;
    EXPECT_EQ(r.rect.right, c.rect.right) << c.style;
  }
}

// A shape aligned on the page is bound where its alignment puts it, and its
// alignment word is left out there, except inside and outside horizontally;
// in a group, or with no page known, it keeps its offsets and its words.
TEST(VmlStyle, AnAlignedShapeIsBoundWhereItsAlignmentPutsIt) {
  // In twips, a page of 12240 by 15840 with margins of 1800 at the sides and 1440 above and below.
  // The space between the margins is therefore 8640 by 12960, the size the margin and column rows
  // align against.
  const PlacementArea letter = {12240, 15840, 1800, 1440, 1800, 1440};
  struct Case {
    const char* style;
    int16_t relative;
    const PlacementArea* page;
    // Offsets count from the reference the row names, not always from the page edge. A 1000 high
    // shape at the bottom of the margin area ends at 12960 and starts at 11960; centred across the
    // page, a 2000 wide one starts at (12240 - 2000) / 2 = 5120.
    const char* bounds;
    std::string alignment;  // the posh and posv properties
  } cases[] = {
      {"position:absolute;width:100pt;height:50pt;mso-position-horizontal:center;"
       "mso-position-horizontal-relative:page;mso-position-vertical:bottom;mso-position-vertical-relative:"
       "margin",
       0, &letter, "\\shpleft5120\\shptop11960\\shpright7120\\shpbottom12960", ""},
      {"position:absolute;width:100pt;height:50pt;mso-position-horizontal:left;"
       "mso-position-horizontal-relative:margin;mso-position-vertical:center;mso-position-vertical-relative:"
       "page",
       0, &letter, "\\shpleft0\\shptop7420\\shpright2000\\shpbottom8420", ""},
      // Without a reference the column: the space between the margins.
      {"position:absolute;margin-left:9pt;width:100pt;height:50pt;mso-position-horizontal:right", 0, &letter,
       "\\shpleft6640\\shptop0\\shpright8640\\shpbottom1000", ""},
      {"position:absolute;width:100pt;height:50pt;mso-position-horizontal:outside;"
       "mso-position-horizontal-relative:page;mso-position-vertical:outside;mso-position-vertical-relative:"
       "page",
       0, &letter, "\\shpleft10240\\shptop14840\\shpright12240\\shpbottom15840", Prop("posh", "5")},
      // A paragraph has no size here: the offset stays.
      {"position:absolute;margin-top:9pt;width:100pt;height:50pt;mso-position-vertical:center;"
       "mso-position-vertical-relative:para",
       0, &letter, "\\shpleft0\\shptop0\\shpright2000\\shpbottom1000", Prop("posv", "2")},
      {"position:absolute;margin-left:9pt;width:100pt;height:50pt;mso-position-horizontal:right", 0, nullptr,
       "\\shpleft0\\shptop0\\shpright2000\\shpbottom1000", Prop("posh", "3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HeapText shape, props;
    int16_t vertical = 0, horizontal = 0;
    Rect rect = {};
    ConvertVmlStyle(c.style, shape.Ref(), props.Ref(), &vertical, &horizontal, &rect, c.relative, c.page);
    // A search, not a comparison, because the converter may write further words around the bounds.
    EXPECT_NE(shape.str().find(c.bounds), std::string::npos) << shape.str();
    std::string alignment;
    for (const char* name : {"posh", "posv"}) {
      // The closing brace after the name keeps a longer name that begins the same way from
      // matching. The cut runs through the next "}}", which ends the value and the whole property,
      // so the piece can be compared with the text Prop builds. Taking posh before posv fixes the
      // order whatever the order in props.
      const std::string::size_type at = props.str().find(std::string("{\\sp{\\sn ") + name + "}");
      if (at != std::string::npos) alignment += props.str().substr(at, props.str().find("}}", at) + 2 - at);
    }
    EXPECT_EQ(alignment, c.alignment) << props.str();
  }
  // In a group the shape's offsets are the group's coordinates.
  HeapText shape, props;
  int16_t vertical = 0, horizontal = 0;
  Rect rect = {};
  // The page is given and the style asks for right alignment, so the last-but-one argument, 1 for
  // a group, is the only thing that keeps left at 10.
  ConvertVmlStyle("position:absolute;left:10;top:20;width:30;height:40;mso-position-horizontal:right",
                  shape.Ref(), props.Ref(), &vertical, &horizontal, &rect, 1, &letter);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
}

// The rows count a style as inline when it says position:static, or when it gives both width and
// height and no position; a width alone is not enough.
TEST(VmlStyle, Inline) {
  struct Case {
    const char* style;
    int16_t isInline;
  } cases[] = {
      {"width:10pt;height:10pt", 1},
      {"position:static;z-index:1", 1},
      {"width:10pt;left:3pt", 0},
      {"mso-position-horizontal:center", 0},
      {"width:10pt", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsVmlStyleInline(c.style), c.isInline) << c.style;
}

// Shapes under one point and crafted stacking values.
TEST(VmlStyle, CrashAndInjectionInputs) {
  // Half a point is 10 twips but 0 whole points, and the expected scales fit a ratio of whole
  // points: 0/36 gives \picscaley0, while the opposite ratio would divide by zero and its word is
  // left out. A stacking value without digits writes nothing, so its braces never reach the
  // output, whereas a plain 0 does write its words. Huge lengths stop at 2147483647, and left plus
  // width stays there instead of wrapping round to a negative right edge.
  struct Case {
    const char* style;
    std::string shape;
  } cases[] = {
      {"width:0.5pt;height:36pt;rotation:90", "\\pich720\\picw10\\picscaley0\\wmetafile8"},
      {"width:72pt;height:0.5pt;rotation:90", "\\pich10\\picw1440\\picscalex0\\wmetafile8"},
      {"width:0.5pt;height:0.5pt;rotation:90", "\\pich10\\picw10\\wmetafile8"},
      {"margin-left:1pt;z-index:{\\b1}", "\\shpleft20\\shptop0\\shpright0\\shpbottom0\\shpbxcolumn"},
      {"z-index:-", ""},
      {"z-index:auto", ""},
      {"z-index:0", "\\shpz0\\shpfblwtxt0"},
      {"margin-left:99999999999in;width:99999999999in",
       "\\shpleft2147483647\\shptop0\\shpright2147483647"
       "\\shpbottom0\\shpbxcolumn"},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.style, 0).shape, c.shape) << c.style;
  // The table above compares shape words only. A well-formed negative z-index writes
  // fBehindDocument, so the properties are checked here for a minus sign with no number after it.
  StyleResult r = Convert("z-index:-}", 0);
  EXPECT_EQ(r.props, "");
}

TEST(VmlStyle, RuleSizeAndTextBoxInset) {
  struct Case {
    const char* text;
    // Chooses the converter: true for ConvertTextBoxInset, false for ConvertRuleSize. They treat
    // zero differently: a rule size of 0 writes no property, while an inset of 0 is written and
    // only an empty place is left out. Inset places are left, top, right, bottom, and in "1pt,2pt"
    // the second value, with no comma after it, gives nothing. Rule sizes are in twips, 1.5pt
    // being 30, with height written before width.
    bool inset;
    std::string props;
  } cases[] = {
      {"width:100pt;height:1.5pt", false, Prop("dxHeightHR", "30") + Prop("dxWidthHR", "2000")},
      {"height:0;width:0", false, ""},
      {"0,0,0,0", true,
       Prop("dxTextLeft", "0") + Prop("dyTextTop", "0") + Prop("dxTextRight", "0") +
           Prop("dyTextBottom", "0")},
      {"1pt,2pt", true, Prop("dxTextLeft", "12700")},
      {"1pt,,3pt,4pt", true,
       Prop("dxTextLeft", "12700") + Prop("dxTextRight", "38100") + Prop("dyTextBottom", "50800")},
      {",,,", true, ""},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    HeapText props;
    if (c.inset)
      ConvertTextBoxInset(c.text, props.Ref());
    else
      ConvertRuleSize(c.text, props.Ref());
    EXPECT_EQ(props.str(), c.props) << c.text;
  }
}

// Several keywords begin with another one, such as middle and middle-center or vertical and
// vertical-ideographic. Having both in the table catches a match that stops at the shorter word,
// which would turn anchorText 4 into 1. An unknown flow, or wrapping set to f, writes no property.
TEST(VmlStyle, TextBoxStyle) {
  struct Case {
    const char* style;
    std::string props;
  } cases[] = {
      {"v-text-anchor:middle-center", Prop("anchorText", "4")},
      {"v-text-anchor:middle", Prop("anchorText", "1")},
      {"v-text-anchor:bottom-center-baseline", Prop("anchorText", "6")},
      {"v-text-anchor:top-center", Prop("anchorText", "3")},
      {"layout-flow:vertical;mso-layout-flow-alt:bottom-to-top", Prop("txflTextFlow", "2")},
      {"layout-flow:vertical-ideographic", Prop("txflTextFlow", "3")},
      {"layout-flow:horizontal", Prop("txflTextFlow", "4")},
      {"layout-flow:sideways", ""},
      {"padding-left:1pt;padding-bottom:2pt", Prop("dxTextLeft", "12700") + Prop("dyTextBottom", "25400")},
      {"v-text-wrapping:t;mso-fit-shape-to-text:t", Prop("WrapText", "1") + Prop("fFitShapeToText", "1")},
      {"v-text-wrapping:f", ""},
  };
  for (const Case& c : cases) {
    HeapText props;
    ConvertTextBoxStyle(c.style, props.Ref());
    EXPECT_EQ(props.str(), c.props) << c.style;
  }
}

TEST(VmlStyle, TextPathStyle) {
  struct Case {
    const char* style;
    // The converter's return value, which is separate from whether it wrote anything: an
    // underline, an alignment or a font name alone gives 0 and still writes its property.
    int16_t effect;
    std::string props;
  } cases[] = {
      {"font-family:\"Arial Black\";font-size:40pt;v-text-kern:t", 1,
       Prop("gtextFont", "Arial Black") + Prop("gtextSize", "2621440") + Prop("gtextFKern", "1")},
      {"text-decoration:underline", 0, Prop("gtextFUnderline", "1")},
      {"text-decoration:underline line-through", 1,
       Prop("gtextFUnderline", "1") + Prop("gtextFStrikethrough", "1")},
      {"font-family:&quot;Times&quot;;font-style:italic;font-weight:bold;font-variant:small-caps", 1,
       Prop("gtextFont", "Times") + Prop("gtextFItalic", "1") + Prop("gtextFBold", "1") +
           Prop("gtextFSmallcaps", "1")},
      {"text-align:left", 0, Prop("gtextAlign", "2")},
      {"text-align:justify;v-text-align-alt:stretch-justify", 0, Prop("gtextAlign", "5")},
      {"text-align:justify", 0, Prop("gtextAlign", "4")},
      {"v-text-spacing:0.5;v-text-kern:f;v-rotate-letters:t", 1,
       Prop("gtextSpacing", "32768") + Prop("gtextFKern", "0") + Prop("gtextFVertical", "1")},
      {"font-family:\"\"", 0, ""},
      {"font-family:\"", 0, ""},
      // A crafted font name stays text.
      {"font-family:x}}{\\sp{\\sn fHidden}{\\sv 1}}", 0,
       Prop("gtextFont", "x\\}\\}\\{\\\\sp\\{\\\\sn fHidden\\}\\{\\\\sv 1\\}\\}")},
      {"font-family:\xE5\xAE\x8B\xE4\xBD\x93", 0, Prop("gtextFont", "\\u23435?\\u20307?")},
  };
  for (const Case& c : cases) {
    HeapText props;
    // This expectation also makes the call that fills props, so it has to come before the
    // comparison of the text.
    EXPECT_EQ(ConvertTextPathStyle(c.style, props.Ref()), c.effect) << c.style;
    EXPECT_EQ(props.str(), c.props) << c.style;
  }
}

}  // namespace
