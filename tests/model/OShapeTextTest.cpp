// Shape text: the growing buffer and its kept length, decimals, bounds, text
// escaped so it cannot open or close groups, numbers alone, shape-id story names.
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

TEST(ShapeText, ShapeIdsBecomeStoryNamesThatNoTwoIdsShare) {
  struct Case {
    const char* id;
    const char* name;  // null: no name
  } cases[] = {
      {"box1", "box1"},
      {"Picture-1.a", "Picture-1.a"},
      {"Text Box 2", "Text_20Box_202"},
      {"_x0000_s1025", "_5Fx0000_5Fs1025"},
      // An id that reads like a name made from another stays apart from it.
      {"Text_20Box", "Text_5F20Box"},
      {"a}{b", "a_7D_7Bb"},
      {"x\\y", "x_5Cy"},
      {"caf\xC3\xA9", "caf_C3_A9"},
      // The end marker never stands inside a name.
      {"VV9WW{", "_56_569WW_7B"},
      {"a\tb\x7F", "a_09b_7F"},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id ? c.id : "(null)");
    char name[128];
    std::memset(name, 'z', sizeof name);
    ASSERT_EQ(ShapeIdStoryName(c.id, name, sizeof name), c.name ? 1 : 0);
    EXPECT_STREQ(name, c.name ? c.name : "");
  }
}

TEST(ShapeText, AStoryNameFitsItsRoomWholeOrNotAtAll) {
  struct Case {
    std::string id;
    size_t room;
    int16_t fits;
  } cases[] = {
      {std::string(127, 'a'), 128, 1},
      {std::string(128, 'a'), 128, 0},
      // The name's length counts, not the id's: 42 escapes and a letter are 127 bytes.
      {std::string(42, ' ') + "a", 128, 1},
      {std::string(43, ' '), 128, 0},
      {std::string(42, ' ') + "ab", 128, 0},
      {"a", 2, 1},
      {"a", 1, 0},
      {" ", 3, 0},
      {" ", 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.size());
    SCOPED_TRACE(c.room);
    std::string name(c.room + 1, 'z');
    EXPECT_EQ(ShapeIdStoryName(c.id.c_str(), name.data(), c.room), c.fits);
    if (c.fits) {
      EXPECT_LT(std::strlen(name.c_str()), c.room);
    } else {
      EXPECT_EQ(name[0], '\0');
    }
    // Nothing is written past the room.
    EXPECT_EQ(name[c.room], 'z');
  }
  EXPECT_EQ(ShapeIdStoryName("a", nullptr, 0), 0);
}

}  // namespace
