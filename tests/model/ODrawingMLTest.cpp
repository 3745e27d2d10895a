// The DrawingML converters: position references and alignments, the extent,
// frame locks, docPr and wrap attributes, and the page background shape.
#include <gtest/gtest.h>

#include <string>

#include "model/ODrawingML.h"
#include "model/OVmlPaint.h"
#include "tests/model/OShapeTextSupport.h"

namespace {

// Feeds keywords and single XML elements straight to the converters and compares the RTF text they
// write with a table of expected results. Most tests walk a local Case array; each row gets fresh
// HeapText buffers, handed over by Ref() and read back by str(), so text from one row cannot
// satisfy the next. Rows with an empty expected text matter as much as the others: they show that
// a keyword or value the converter does not take leaves the output untouched.
TEST(DrawingML, ReferencesAndAlignments) {
  struct Case {
    char which;  // H, V: references; h, v: alignments
    const char* keyword;
    // The shape word can be coarser than the property: line and paragraph both give shpbypara, and
    // just posrelv, 3 against 2, tells them apart.
    std::string shape;
    std::string props;
  } cases[] = {
      {'H', "character", "\\shpbxcolumn", Prop("posrelh", "3")},
      {'H', "page", "\\shpbxpage", Prop("posrelh", "1")},
      {'H', "leftMargin", "\\shpbxmargin", Prop("posrelh", "0")},
      {'H', "insideMargin", "", ""},
      {'V', "line", "\\shpbypara", Prop("posrelv", "3")},
      {'V', "paragraph", "\\shpbypara", Prop("posrelv", "2")},
      {'V', "character", "", ""},
      {'h', "rightMargin", "", Prop("posh", "3")},
      {'h', "outside", "", Prop("posh", "5")},
      {'h', "top", "", ""},
      {'v', "top", "", Prop("posv", "1")},
      {'v', "bottomMargin", "", Prop("posv", "3")},
      {'v', "topMargin", "", ""},
  };
  for (const Case& c : cases) {
    HeapText shape, props;
    switch (c.which) {
      case 'H':
        ConvertRelativeFromH(c.keyword, shape.Ref(), props.Ref());
        break;
      case 'V':
        ConvertRelativeFromV(c.keyword, shape.Ref(), props.Ref());
        break;
      case 'h':
        ConvertAlignH(c.keyword, props.Ref());
        break;
      // Takes the 'v' rows, and would take a row with a mistyped letter too. The alignment
      // converters get no shape buffer, so their rows expect an empty shape text.
      default:
        ConvertAlignV(c.keyword, props.Ref());
    }
    EXPECT_EQ(shape.str(), c.shape) << c.which << c.keyword;
    EXPECT_EQ(props.str(), c.props) << c.which << c.keyword;
  }
}

TEST(DrawingML, Extent) {
  struct Case {
    const char* element;
    // EMU divided by 635 are twips: 914400 gives 1440. The division drops the rest, so cx 600
    // gives 0.
    int32_t width, height;
    Rect rect;
  } cases[] = {
      {"<wp:extent cx=\"914400\" cy=\"457200\"/>", 1440, 720, {0, 0, 720, 1440}},
      {"<wp:extent cx=\"600\"/>", 0, 0, {7, 7, 7, 7}},
      {"<wp:extent cy=\"-1270\"/>", 0, -2, {0, 0, -2, 0}},
      {"<wp:extent/>", 0, 0, {7, 7, 7, 7}},
      // 23 inches by 2: the rectangle holds it whole, in proportion.
      {"<wp:extent cx=\"21031200\" cy=\"1828800\"/>", 33120, 2880, {0, 0, 2849, 32767}},
  };
  for (const Case& c : cases) {
    XmlFragment xml(c.element);
    // The sevens show whether the rectangle was written: it must stay as it was when both sizes
    // come out as 0. Width and height start at 99 because they must be set to 0 even then.
    Rect rect = {7, 7, 7, 7};
    int32_t width = 99, height = 99;
    ConvertExtent(xml.First(), &rect, &width, &height);
    EXPECT_EQ(width, c.width) << c.element;
    EXPECT_EQ(height, c.height) << c.element;
    EXPECT_EQ(rect.top, c.rect.top) << c.element;
    EXPECT_EQ(rect.left, c.rect.left) << c.element;
    EXPECT_EQ(rect.bottom, c.rect.bottom) << c.element;
    EXPECT_EQ(rect.right, c.rect.right) << c.element;
  }
}

TEST(DrawingML, ElementAttributes) {
  struct Case {
    char which;  // L locks, D docPr, W wrap
    const char* element;
    // Properties come in the converter's own order, not that of the attributes: noSelect stands
    // first in its element but is written last. Characters outside ASCII become decimal codes,
    // U+00FC as 252.
    std::string text;
    int16_t result;
  } cases[] = {
      {'L', "<a:graphicFrameLocks noChangeAspect=\"1\"/>", Prop("fLockAspectRatio", "1"), 0},
      {'L', "<a:graphicFrameLocks noChangeAspect=\"0\"/>", "", 0},
      {'L', "<a:graphicFrameLocks noSelect=\"true\" noGrp=\"on\" noResize=\"1\"/>",
       Prop("fLockAgainstGrouping", "1") + Prop("fLockAdjustHandles", "1") + Prop("fLockAgainstSelect", "1"),
       0},
      {'D', "<wp:docPr id=\"1\" name=\"Picture 1\"/>", Prop("wzName", "Picture 1"), 0},
      {'D', "<wp:docPr hidden=\"1\"/>", Prop("fHidden", "1"), 0},
      {'D', "<wp:docPr hidden=\"0\" name=\"\"/>", Prop("wzName", ""), 0},
      // A crafted name stays text, escaped; non-ASCII per character.
      {'D', "<wp:docPr name=\"a}}{\\sp{\\sn fHidden}{\\sv 1}}\"/>",
       Prop("wzName", "a\\}\\}\\{\\\\sp\\{\\\\sn fHidden\\}\\{\\\\sv 1\\}\\}"), 0},
      {'D', "<wp:docPr name=\"Bild &#x00FC;&#x4E00;\"/>", Prop("wzName", "Bild \\u252?\\u19968?"), 0},
      {'W', "<wp:wrapSquare wrapText=\"bothSides\"/>", "\\shpwrk0", 1},
      {'W', "<wp:wrapSquare wrapText=\"both\"/>", "", 0},
      {'W', "<wp:wrapSquare/>", "", 0},
  };
  for (const Case& c : cases) {
    XmlFragment xml(c.element);
    ASSERT_NE(xml.First(), nullptr) << c.element;
    HeapText text;
    // Stays 0 for locks and docPr, whose converters return nothing that is kept here; the wrap
    // rows alone can change it.
    int16_t result = 0;
    if (c.which == 'L')
      ConvertFrameLocks(xml.First(), text.Ref());
    else if (c.which == 'D')
      ConvertDocPr(xml.First(), text.Ref());
    else
      result = ConvertWrapText(xml.First(), text.Ref());
    EXPECT_EQ(text.str(), c.text) << c.element;
    EXPECT_EQ(result, c.result) << c.element;
  }
}

TEST(PageBackground, IsAWholeBackgroundShape) {
  const std::string head =
      "\\viewbksp1{\\*\\background{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright0\\shpbottom0\\shpfhdr0"
      "\\shpbxmargin\\shpbymargin\\shpwr0\\shpwrk0\\shpfblwtxt1\\shpz0" +
      Prop("shapeType", "1") + Prop("fFlipH", "0") + Prop("fFlipV", "0");
  // The fill colour goes between head and tail, with red in the lowest byte: 4F81BD is 79 + 129 *
  // 256 + 189 * 65536 = 12419407. A colour that cannot be read drops that property but keeps the
  // shape, while an element without a colour writes nothing. The three closing braces match the
  // three groups opened in head.
  const std::string tail = Prop("fFilled", "1") + Prop("lineWidth", "0") + Prop("fLine", "0") +
                           Prop("bWMode", "9") + Prop("fBackground", "1") + "}}}";
  struct Case {
    const char* element;
    std::string text;
  } cases[] = {
      {"<w:background w:color=\"FFFF00\"/>", head + Prop("fillColor", "65535") + tail},
      {"<w:background w:color=\"auto\"/>", head + tail},
      {"<v:background bgcolor=\"#4F81BD [3204]\" color=\"000000\"/>",
       head + Prop("fillColor", "12419407") + tail},
      {"<w:background w:color=\"FFFF00FFFF00FFFF00\"/>", head + tail},
      {"<w:background w:color=\"}{\\b\"/>", head + tail},
      {"<w:background/>", ""},
  };
  for (const Case& c : cases) {
    XmlFragment xml(c.element);
    HeapText text;
    ConvertBackground(xml.First(), text.Ref());
    EXPECT_EQ(text.str(), c.text) << c.element;
  }
}

}  // namespace
