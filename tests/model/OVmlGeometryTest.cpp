// The VML geometry converters: shape type references, adjust values, group
// coordinates, coordsize and wrap polygons, wrap words, rule attributes, enclosing shapes.
#include <gtest/gtest.h>

#include <string>

#include "model/OVmlGeometry.h"
#include "tests/model/OShapeTextSupport.h"

namespace {

// Runs the geometry converters on attribute text and compares the shape properties they append to
// a heap string. Prop builds the expected text of one property and HeapText owns the string that a
// converter gets through Ref. Text that is not a number must not reach the output, since a brace
// or backslash in it would change the RTF around it; several tables hold such a row. The last test
// walks an XML tree instead, upwards from a node to the shape around it.
TEST(VmlGeometry, ShapeTypeReferences) {
  // The returned number and the written property are checked apart. A reference without the type
  // mark gives -1, a mark with no digits gives 0, and digits followed by other text still give 75
  // but write nothing.
  struct Case {
    const char* type;
    int32_t result;
    std::string props;
  } cases[] = {
      {"#_x0000_t75", 75, Prop("shapeType", "75")},
      {"#_x0000_t202", 202, Prop("shapeType", "202")},
      {"#shape1", -1, ""},
      {"#_x0000_t75}}{\\b", 75, ""},  // not a number: nothing copied
      {"_t", 0, ""},
  };
  for (const Case& c : cases) {
    HeapText props;
    EXPECT_EQ(ConvertShapeTypeRef(c.type, props.Ref()), c.result) << c.type;
    EXPECT_EQ(props.str(), c.props) << c.type;
  }
}

TEST(VmlGeometry, AdjustValues) {
  // The position in the list picks the property, and the first one has no number in its name. An
  // empty item writes an empty value and a refused item writes nothing, yet both keep their place:
  // in the last row the 2 still goes to adjust2Value.
  struct Case {
    const char* adj;
    std::string props;
  } cases[] = {
      {"5400,,10800", Prop("adjustValue", "5400") + Prop("adjust2Value", "") + Prop("adjust3Value", "10800")},
      {"", ""},
      {"-7", Prop("adjustValue", "-7")},
      {"1,2,3,4,5,6,7,8,9,10", Prop("adjustValue", "1") + Prop("adjust2Value", "2") +
                                   Prop("adjust3Value", "3") + Prop("adjust4Value", "4") +
                                   Prop("adjust5Value", "5") + Prop("adjust6Value", "6") +
                                   Prop("adjust7Value", "7") + Prop("adjust8Value", "8") +
                                   Prop("adjust9Value", "9") + Prop("adjust10Value", "10")},
      {"1}{\\b,2", Prop("adjust2Value", "2")},
  };
  for (const Case& c : cases) {
    HeapText props;
    ConvertAdjustValues(c.adj, props.Ref());
    EXPECT_EQ(props.str(), c.props) << c.adj;
  }
}

TEST(VmlGeometry, GroupCoordinates) {
  // Right and bottom are origin plus size: -100 + 200 = 100. A sum past the 32-bit range is held
  // at the largest number, so 2147483647 + 10 stays 2147483647. A pair with a missing or bad half
  // is refused whole.
  struct Case {
    const char* origin;
    const char* size;
    std::string props;
  } cases[] = {
      {"-100,-100", "200,200",
       Prop("groupLeft", "-100") + Prop("groupTop", "-100") + Prop("groupRight", "100") +
           Prop("groupBottom", "100")},
      {nullptr, "21600,21600", Prop("groupRight", "21600") + Prop("groupBottom", "21600")},
      {"5", "10", ""},
      {"1,}{", "10,10", Prop("groupRight", "10") + Prop("groupBottom", "10")},
      {"2147483647,0", "10,0",
       Prop("groupLeft", "2147483647") + Prop("groupTop", "0") + Prop("groupRight", "2147483647") +
           Prop("groupBottom", "0")},
  };
  for (const Case& c : cases) {
    HeapText props;
    // The origin must be converted first, because it hands x and y on to the size. They start at
    // zero and stay so without a usable origin, as in the "1,}{" row, where the right edge is 0 +
    // 10.
    int32_t x = 0, y = 0;
    if (c.origin) ConvertGroupOrigin(c.origin, props.Ref(), &x, &y);
    ConvertGroupSize(c.size, props.Ref(), x, y);
    EXPECT_EQ(props.str(), c.props) << (c.origin ? c.origin : "") << " " << c.size;
  }
}

TEST(VmlGeometry, CoordSizeAndWrapPolygon) {
  // A coordsize of two numbers gives right and bottom, four give all sides, and other counts give
  // nothing. A polygon takes its numbers in pairs and writes the count of points before them, so
  // six numbers make three points; a lone or bad number drops the whole polygon.
  struct Case {
    bool polygon;
    const char* text;
    std::string props;
  } cases[] = {
      {false, "21600,21600", Prop("geoRight", "21600") + Prop("geoBottom", "21600")},
      {false, "0,0,21600,21600",
       Prop("geoLeft", "0") + Prop("geoTop", "0") + Prop("geoRight", "21600") + Prop("geoBottom", "21600")},
      {false, "1,2,3", ""},
      {false, "1,2,3,4,5", ""},
      {false, "21600,}{\\b", ""},
      {true, "0 0 0 21600 21600 21600", Prop("pWrapPolygonVertices", "8;3;(0,0);(0,21600);(21600,21600)")},
      {true, "-180 0 -180 21316", Prop("pWrapPolygonVertices", "8;2;(-180,0);(-180,21316)")},
      {true, "0", ""},
      {true, "", ""},
      {true, "0 0 }{\\b 1", ""},
  };
  for (const Case& c : cases) {
    HeapText props;
    if (c.polygon)
      ConvertWrapPolygon(c.text, props.Ref());
    else
      ConvertCoordSize(c.text, props.Ref());
    EXPECT_EQ(props.str(), c.props) << c.text;
  }
}

TEST(VmlGeometry, WrapWords) {
  // Keywords match by exact case. The result is 1 when a word was written and 0 when the keyword
  // is unknown and the shape text is left alone.
  struct Case {
    bool side;
    const char* keyword;
    int16_t result;
    std::string shape;
  } cases[] = {
      {false, "square", 1, "\\shpwr2"},
      {false, "topAndBottom", 1, "\\shpwr1"},
      {false, "none", 1, "\\shpwr3"},
      {false, "Square", 0, ""},
      {true, "largest", 1, "\\shpwrk3"},
      {true, "bothSides", 1, "\\shpwrk0"},
      {true, "both", 0, ""},
  };
  for (const Case& c : cases) {
    HeapText shape;
    EXPECT_EQ(c.side ? ConvertWrapSide(c.keyword, shape.Ref()) : ConvertWrapType(c.keyword, shape.Ref()),
              c.result)
        << c.keyword;
    EXPECT_EQ(shape.str(), c.shape) << c.keyword;
  }
}

TEST(VmlGeometry, RuleAttributes) {
  // The calls share one string, so the expected text is the accepted values in call order. The
  // refused ones, such as "True", "middle" and "9}", leave no trace in it.
  HeapText props;
  EXPECT_EQ(ConvertRuleFlag("true", props.Ref()), 1);
  EXPECT_EQ(ConvertRuleFlag("false", props.Ref()), 0);
  EXPECT_EQ(ConvertRuleFlag("True", props.Ref()), 0);
  ConvertRuleNoShade("f", props.Ref());
  ConvertRuleNoShade("yes", props.Ref());
  ConvertRuleStandard("on", props.Ref());
  ConvertRuleStandard("", props.Ref());
  ConvertRuleAlign("center", props.Ref());
  ConvertRuleAlign("middle", props.Ref());
  ConvertRulePercent("990", props.Ref());
  ConvertRulePercent("", props.Ref());
  ConvertRulePercent("9}", props.Ref());
  EXPECT_EQ(props.str(), Prop("fHorizRule", "1") + Prop("fNoshadeHR", "0") + Prop("fNoshadeHR", "1") +
                             Prop("fStandardHR", "1") + Prop("fStandardHR", "0") + Prop("alignHR", "1") +
                             Prop("pctHR", "990"));
}

TEST(VmlGeometry, ShapeElementsAndTheirEnclosingShape) {
  // The elements stand without blanks between them, so that next steps from element to element and
  // does not land on a text node.
  XmlFragment xml(
      "<v:rect id=\"r\"><v:textbox><w:p/></v:textbox></v:rect><w:p><w:r/></w:p><rect/><v:shapetype/>"
      "<o:rect/>");
  xmlNode* rect = xml.First();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(IsVmlShapeElement(rect), 1);
  xmlNode* textbox = xml.Find("textbox");
  EXPECT_EQ(IsVmlShapeElement(textbox), 0);
  EXPECT_EQ(FindEnclosingVmlShape(textbox), rect);
  // Find gives the first paragraph, the one inside the text box, so the climb passes the text box
  // before it reaches the rectangle.
  EXPECT_EQ(FindEnclosingVmlShape(xml.Find("p")), rect);
  // The search starts above the node: a shape does not enclose itself.
  EXPECT_EQ(FindEnclosingVmlShape(rect), nullptr);
  EXPECT_EQ(FindEnclosingVmlShape(xml.Find("r")), nullptr);
  EXPECT_EQ(FindEnclosingVmlShape(nullptr), nullptr);
  xmlNode* plain = rect->next->next;
  EXPECT_EQ(IsVmlShapeElement(plain), 0);              // no prefix
  EXPECT_EQ(IsVmlShapeElement(plain->next), 1);        // v:shapetype
  EXPECT_EQ(IsVmlShapeElement(plain->next->next), 0);  // another prefix
  EXPECT_EQ(IsVmlShapeElement(nullptr), 0);

  HeapText props;
  ConvertRoundRect(rect, props.Ref());
  EXPECT_EQ(props.str(), "");
}

}  // namespace
