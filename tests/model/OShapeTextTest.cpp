#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OShapeText.h"
#include "tests/model/OShapeTextSupport.h"

namespace {

TEST(ShapeText, AppendGrowsByAtLeast1024BytesAndKeepsTheText) {
  struct Case {
    size_t pieceLength;
    int64_t grownBy;
  } cases[] = {
      {5, 1024},     // "abcdefghij" + 5 + NUL = 16 fills a 16-byte block: grows by 1024
      {1013, 1024},  // 10 + 1013 + 1 = 1024 needed: still 1024
      {1014, 1025},  // 1025 needed: grows by the whole need
      {3000, 3011},
  };
  for (const Case& c : cases) {
    HeapText text(16);
    AppendShapeText(text.Ref(), "abcdefghij");
    EXPECT_EQ(BlockSize(text.fText), 16);
    std::string piece(c.pieceLength, 'x');
    AppendShapeText(text.Ref(), piece.c_str());
    EXPECT_EQ(BlockSize(text.fText), 16 + c.grownBy) << c.pieceLength;
    EXPECT_EQ(text.str(), "abcdefghij" + piece);
  }
}

TEST(ShapeText, AppendThatFitsDoesNotGrowAndANullTextStartsABlock) {
  HeapText text(16);
  AppendShapeText(text.Ref(), "abc");
  AppendShapeText(text.Ref(), "def");
  EXPECT_EQ(BlockSize(text.fText), 16);
  EXPECT_EQ(text.str(), "abcdef");

  char* fresh = nullptr;
  AppendShapeText(&fresh, "\\shpwr3");
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh, "\\shpwr3");
  FreeAndNull(&fresh, __LINE__, "test");
}

// The kept length follows appends and cuts; a block that keeps none (a fresh
// one, or one whose text fills it) is measured instead.
TEST(ShapeText, TheLengthIsKeptAcrossAppendsAndCuts) {
  HeapText text(16);
  EXPECT_EQ(ShapeTextLength(text.fText), 0u);
  AppendShapeText(text.Ref(), "0123456789abcde");  // fills the block: no room to keep the length
  EXPECT_EQ(ShapeTextLength(text.fText), 15u);
  AppendShapeText(text.Ref(), "f");
  EXPECT_EQ(ShapeTextLength(text.fText), 16u);
  TruncateShapeText(text.fText, 4);
  EXPECT_EQ(ShapeTextLength(text.fText), 4u);
  AppendShapeText(text.Ref(), "xy");
  EXPECT_EQ(text.str(), "0123xy");
  EXPECT_EQ(ShapeTextLength(text.fText), 6u);
  TruncateShapeText(text.fText, 0);
  AppendShapeText(text.Ref(), "z");
  EXPECT_EQ(text.str(), "z");
  std::string piece(5000, 'p');
  for (int i = 0; i < 3; i++) AppendShapeText(text.Ref(), piece.c_str());
  EXPECT_EQ(ShapeTextLength(text.fText), 15001u);
  EXPECT_EQ(std::strlen(text.fText), 15001u);
  EXPECT_EQ(ShapeTextLength(nullptr), 0u);
}

TEST(ShapeText, FormatDecimal) {
  struct Case {
    int32_t value;
    size_t size;
    const char* text;
  } cases[] = {
      {-240, 20, "-240"},
      {0, 20, "0"},
      {12240, 20, "12240"},
      {15840, 20, "15840"},
      {INT32_MIN, 20, "-2147483648"},
      {INT32_MAX, 12, "2147483647"},
      {12345, 4, "123"},
      {-5, 1, ""},
  };
  for (const Case& c : cases) {
    char buffer[20];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_STREQ(FormatDecimal(c.value, buffer, c.size), c.text) << c.value;
  }
}

TEST(ShapeText, BoundsGoToTheShapeTextOrAsRelativeProperties) {
  HeapText shape, props;
  AppendBounds(shape.Ref(), props.Ref(), 0, -240, 0, 12240, 15840);
  EXPECT_EQ(shape.str(), "\\shpleft-240\\shptop0\\shpright12240\\shpbottom15840");
  EXPECT_EQ(props.str(), "");

  HeapText shape2, props2;
  AppendBounds(shape2.Ref(), props2.Ref(), 1, 100, 200, 400, 600);
  EXPECT_EQ(shape2.str(), "");
  EXPECT_EQ(props2.str(), Prop("relLeft", "100") + Prop("relTop", "200") + Prop("relRight", "400") +
                              Prop("relBottom", "600"));
}

TEST(ShapeText, EscapedTextCannotOpenOrCloseGroups) {
  struct Case {
    const char* value;
    const char* rtf;
  } cases[] = {
      {"Picture 1", "Picture 1"},
      {"a}}{\\rtf1 evil{", "a\\}\\}\\{\\\\rtf1 evil\\{"},
      {"caf\xC3\xA9", "caf\\u233?"},                // one escape per character, not per byte
      {"\xE4\xB8\x80", "\\u19968?"},                // U+4E00
      {"\xEF\xBF\xBD", "\\u-3?"},                   // U+FFFD as a signed 16-bit unit
      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},  // U+1F600 as a surrogate pair
      {"a\tb\n", "a\\u9?b\\u10?"},
      {"\xC3", "\\u-3?"},            // cut sequence
      {"\xC0\xAF", "\\u-3?\\u-3?"},  // overlong form
  };
  for (const Case& c : cases) {
    HeapText text;
    AppendEscapedText(text.Ref(), c.value, std::strlen(c.value));
    EXPECT_EQ(text.str(), c.rtf) << c.value;
  }
  HeapText prop;
  AppendTextProperty(prop.Ref(), "wzName", "x}}{\\sp{\\sn fHidden}{\\sv 1}}");
  EXPECT_EQ(prop.str(), Prop("wzName", "x\\}\\}\\{\\\\sp\\{\\\\sn fHidden\\}\\{\\\\sv 1\\}\\}"));
}

TEST(ShapeText, NumericValuesAreWrittenOnlyWhenTheyAreNumbers) {
  struct Case {
    const char* value;
    int16_t number;
  } cases[] = {
      {"21600", 1}, {"-100", 1}, {"0", 1},  {"", 0},        {"-", 0},
      {"+5", 0},    {"1.5", 0},  {"5}", 0}, {"1}}{\\b", 0}, {"12 ", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsShapeNumber(c.value, std::strlen(c.value)), c.number) << c.value;
    HeapText text;
    EXPECT_EQ(AppendNumericProperty(text.Ref(), "geoRight", c.value, std::strlen(c.value)), c.number);
    EXPECT_EQ(text.str(), c.number ? Prop("geoRight", c.value) : "") << c.value;
  }
  // Only the given length counts.
  EXPECT_EQ(IsShapeNumber("12,34", 2), 1);
}

TEST(ShapeText, ShapeIdsAreAcceptedOnlyWhole) {
  struct Case {
    const char* id;
    int16_t safe;
  } cases[] = {
      {"_x0000_s1025", 1}, {"Picture-1.a", 1}, {"", 0},       {"a b", 0}, {"x}", 0},
      {"x\\y", 0},         {"caf\xC3\xA9", 0}, {"VV9WW{", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeShapeId(c.id), c.safe) << c.id;
  EXPECT_EQ(IsSafeShapeId(nullptr), 0);
}

}  // namespace
