// Every converter that copies document text into shape text, fed with texts
// that try to open, close or inject RTF groups: the output must consist of
// whole property groups whose values hold no unescaped brace.
#include <gtest/gtest.h>

#include <string>

#include "model/OLength.h"
#include "model/OVmlGeometry.h"
#include "model/OVmlPaint.h"
#include "model/OVmlStyle.h"
#include "tests/model/OShapeTextSupport.h"

namespace {

// Removes every "{\sp{\sn name}{\sv value}}" whose name and value hold no
// unescaped brace; what is left of the property text must hold no brace.
bool OnlyWholeProperties(const std::string& text, std::string* rest) {
  const std::string open = "{\\sp{\\sn ";
  std::string left;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, open.size(), open) != 0) {
      left += text[i++];
      continue;
    }
    size_t j = i + open.size();
    bool ok = false;
    // name, then "}{\sv ", then value, then "}}"; a backslash escapes the next character.
    size_t nameEnd = text.find("}{\\sv ", j);
    if (nameEnd != std::string::npos &&
        text.substr(j, nameEnd - j).find_first_of("{}\\") == std::string::npos) {
      size_t k = nameEnd + 6;
      while (k < text.size()) {
        if (text[k] == '\\' && k + 1 < text.size()) {
          k += 2;
          continue;
        }
        if (text[k] == '{') break;
        if (text[k] == '}') {
          ok = text.compare(k, 2, "}}") == 0;
          break;
        }
        k++;
      }
      if (ok) {
        i = k + 2;
        continue;
      }
    }
    left += text[i++];
  }
  *rest = left;
  return left.find_first_of("{}") == std::string::npos;
}

TEST(ShapeTextSafety, CraftedTextsNeverMakeGroupsOfTheirOwn) {
  const char* hostile[] = {
      "}}{\\rtf1{\\b evil}}{",
      "x}{\\sp{\\sn fHidden}{\\sv 1}}",
      "{",
      "}",
      "\\",
      "\\'7d",
      "1}}{\\shp{\\*\\shpinst",
      "\xC3\xA9}\xF0\x9F\x98\x80{",
      "5400,}{,10800",
      "0 0 } { 1",
      "#fff}{",
      "50}{%",
      "_t75}{",
      "-}",
      "margin-left:}{;z-index:{;font-family:&quot;}{\\b&quot;",
  };
  using Converter = void (*)(const char*, char**);
  struct Named {
    const char* name;
    Converter convert;
  } converters[] = {
      {"AdjustValues", ConvertAdjustValues},
      {"CoordSize", ConvertCoordSize},
      {"WrapPolygon", ConvertWrapPolygon},
      {"RulePercent", ConvertRulePercent},
      {"RuleAlign", ConvertRuleAlign},
      {"FillFocus", ConvertFillFocus},
      {"FillColors", ConvertFillColors},
      {"ShadowMatrix", ConvertShadowMatrix},
      {"ShadowOrigin", ConvertShadowOrigin},
      {"LineWidth", ConvertLineWidth},
      {"TextBoxInset", ConvertTextBoxInset},
      {"TextBoxStyle", ConvertTextBoxStyle},
      {"RuleSize", ConvertRuleSize},
      {"ShapeTypeRef", [](const char* t, char** p) { ConvertShapeTypeRef(t, p); }},
      {"TextPathStyle", [](const char* t, char** p) { ConvertTextPathStyle(t, p); }},
      {"Color", [](const char* t, char** p) { ConvertColor(t, p, kFillColorKind); }},
      {"GroupOrigin",
       [](const char* t, char** p) {
         int32_t x = 0, y = 0;
         ConvertGroupOrigin(t, p, &x, &y);
         ConvertGroupSize(t, p, x, y);
       }},
  };
  for (const Named& converter : converters) {
    for (const char* text : hostile) {
      HeapText props;
      converter.convert(text, props.Ref());
      std::string rest;
      EXPECT_TRUE(OnlyWholeProperties(props.str(), &rest))
          << converter.name << " of " << text << ": " << props.str();
    }
  }
  for (const char* text : hostile) {
    HeapText shape, props;
    int16_t vertical = 0, horizontal = 0;
    Rect rect{};
    ConvertVmlStyle(text, shape.Ref(), props.Ref(), &vertical, &horizontal, &rect, 0);
    std::string rest;
    EXPECT_TRUE(OnlyWholeProperties(props.str(), &rest)) << text << ": " << props.str();
    EXPECT_EQ(shape.str().find_first_of("{}"), std::string::npos) << text << ": " << shape.str();
  }
}

// The checker itself: a value with a brace of its own is caught.
TEST(ShapeTextSafety, TheCheckerSeesAnInjectedGroup) {
  std::string rest;
  EXPECT_TRUE(OnlyWholeProperties(Prop("a", "1") + Prop("b", "x\\}\\{"), &rest));
  EXPECT_FALSE(OnlyWholeProperties(Prop("a", "x}{\\b"), &rest));
  EXPECT_FALSE(OnlyWholeProperties("{\\b}", &rest));
}

}  // namespace
