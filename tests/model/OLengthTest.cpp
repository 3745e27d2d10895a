// Lengths: each unit in twips, EMU and fixed point, long numbers held to the
// range, the shortcuts, pairs of lengths, point pairs and rotation.
#include <gtest/gtest.h>

#include <string>

#include "foundation/OAlloc.h"
#include "model/OLength.h"
#include "tests/model/OShapeTextSupport.h"

namespace {

// Checks the conversion of CSS-like lengths into twips, EMU or 16.16 fixed point. ConvertLength
// delivers its result twice, as heap text that the caller frees and as a number; the Convert
// helper gathers both into this struct and frees the text, so that the tables can compare the two.
// The later tests cover what builds on such lengths: the shortcuts per kind, comma-separated
// pairs, the properties written from them, and rotation angles.
struct Converted {
  std::string text;
  int32_t value;
};

Converted Convert(const char* text, int16_t kind) {
  // A value that no row expects, so a row expecting 0 fails if the number is never written.
  int32_t value = 12345;
  char* converted = ConvertLength(text, kind, &value);
  EXPECT_NE(converted, nullptr);
  // Copies the text before it is freed below. A std::string must not be built from null, hence the
  // empty text when the conversion gave none.
  Converted result{converted ? converted : "", value};
  FreeAndNull(&converted, __LINE__, "test");
  return result;
}

TEST(Length, ConvertsEachUnitInEachKind) {
  struct Case {
    const char* text;
    int16_t kind;
    // A point is 20 twips, 12700 EMU or 65536 in fixed point, so 12.5pt gives 250 and 158750, and
    // 1in gives 72 * 65536 = 4718592. Twips drop a fraction: a bare 0.5 gives 0. A number with f
    // is taken as it stands in each of the three kinds.
    int32_t value;
  } cases[] = {
      {"margin-left:12pt;margin-top:3pt", kLengthTwips, 240},
      {"12pt", kLengthTwips, 240},
      {"12.5pt", kLengthTwips, 250},
      {"12.5pt", kLengthEmu, 158750},
      {"-0.5", kLengthFixed, -32768},
      {"1in", kLengthTwips, 1440},
      {"1in", kLengthEmu, 914400},
      {"1in", kLengthFixed, 4718592},
      {"2.54cm", kLengthTwips, 1440},
      {"1cm", kLengthEmu, 360000},
      {"1cm", kLengthFixed, 1835008},
      {"-4mm", kLengthTwips, -228},
      {"1mm", kLengthFixed, 183501},
      {"32768f", kLengthTwips, 32768},
      {"32768f", kLengthEmu, 32768},
      {"32768f", kLengthFixed, 32768},
      {"0.5", kLengthFixed, 32768},
      {"0.5", kLengthTwips, 0},
      {"50%", kLengthFixed, 32750},
      {"50%", kLengthTwips, 50},
      {"12.", kLengthTwips, 12},    // a point in last place
      {"12pt ", kLengthTwips, 12},  // a blank after the unit: no unit
      {"7pt", 9, 7},                // other kinds take the number unchanged
      {"+-3", kLengthTwips, 3},     // the leftmost sign counts
      {"-+3", kLengthTwips, -3},
      {"1.2.3", kLengthTwips, 1},  // the leftmost point counts: 1.23
      {"", kLengthTwips, 0},
      {"width:", kLengthTwips, 0},
      {"a;b:7", kLengthTwips, 0},        // the value ends before it starts
      {"100000", kLengthTwips, 100000},  // six digits are read exactly
      {"1.000001in", kLengthTwips, 1440},
  };
  for (const Case& c : cases) {
    Converted got = Convert(c.text, c.kind);
    EXPECT_EQ(got.value, c.value) << c.text << " kind " << c.kind;
    EXPECT_EQ(got.text, std::to_string(c.value)) << c.text;
  }
}

TEST(Length, LongNumbersNeitherDivideByZeroNorWrap) {
  // 5000in would be 4572000000 EMU, more than 32 bits hold. The lower limit is -INT32_MAX and not
  // INT32_MIN, so the range is the same on both sides of zero.
  struct Case {
    const char* text;
    int16_t kind;
    int32_t value;
  } cases[] = {
      // Sixteen and more fractional digits.
      {"0.0000000000000001pt", kLengthTwips, 0},
      {"1.0000000000000000pt", kLengthTwips, 20},
      {"1.00000000000000000000000000000000000001pt", kLengthEmu, 12700},
      {"0.00000000000000000000000000000000000009in", kLengthFixed, 0},
      // Values past the 32-bit range are held to it.
      {"99999999999999999999999in", kLengthEmu, INT32_MAX},
      {"-99999999999pt", kLengthFixed, -INT32_MAX},
      {"5000in", kLengthEmu, INT32_MAX},
  };
  for (const Case& c : cases) {
    Converted got = Convert(c.text, c.kind);
    EXPECT_EQ(got.value, c.value) << c.text;
    EXPECT_EQ(got.text, std::to_string(c.value)) << c.text;
  }
}

TEST(Length, ShortcutsConvertInTheirKind) {
  EXPECT_EQ(LengthToTwips("top:1in"), 1440);
  char* emu = LengthToEmuText("1pt");
  EXPECT_STREQ(emu, "12700");
  FreeAndNull(&emu, __LINE__, "test");
  int32_t value = 0;
  char* fixed = LengthToFixed("2", &value);
  EXPECT_STREQ(fixed, "131072");
  EXPECT_EQ(value, 131072);
  FreeAndNull(&fixed, __LINE__, "test");
  // A number may start with its point: .5 is half of 65536.
  char* fixedText = LengthToFixedText(".5");
  EXPECT_STREQ(fixedText, "32768");
  FreeAndNull(&fixedText, __LINE__, "test");
  char* emu2 = LengthToEmu("-1in", &value);
  EXPECT_STREQ(emu2, "-914400");
  EXPECT_EQ(value, -914400);
  FreeAndNull(&emu2, __LINE__, "test");
}

TEST(Length, SplitPairs) {
  struct Case {
    // The first comma divides the pair, and an empty half counts as 0. Without a comma the result
    // is 0 and there is no pair.
    const char* text;
    int16_t result;
    const char* first;
    const char* second;
  } cases[] = {
      {",2pt", 1, "0", "25400"},
      {"2pt,", 1, "25400", "0"},
      {"2pt", 0, nullptr, nullptr},
      {"1pt,2pt,3pt", 1, "12700", "292100"},  // the rest keeps its commas: 2pt,3pt reads as 23pt
  };
  for (const Case& c : cases) {
    // Null from the start, so that a split which sets nothing does not leave FreeAndNull below
    // with a stray pointer.
    char* first = nullptr;
    char* second = nullptr;
    int32_t a = 0, b = 0;
    EXPECT_EQ(SplitLengthPair(c.text, &first, &second, &a, &b, kLengthEmu), c.result) << c.text;
    // After a failed split the texts may be null, and comparing a std::string with a null pointer
    // is undefined.
    if (c.result) {
      EXPECT_STREQ(first, c.first) << c.text;
      EXPECT_STREQ(second, c.second) << c.text;
      EXPECT_EQ(std::to_string(a), first);
      EXPECT_EQ(std::to_string(b), second);
    }
    FreeAndNull(&first, __LINE__, "test");
    FreeAndNull(&second, __LINE__, "test");
  }
}

TEST(Length, PointPairsWriteTheirNonZeroHalves) {
  struct Case {
    const char* text;
    // The converter adds X or Y to this name for each half; a half that is zero writes no
    // property.
    const char* name;
    int16_t kind;
    std::string props;
  } cases[] = {
      {"0,2pt", "shadowOffset", kLengthEmu, Prop("shadowOffsetY", "25400")},
      {"1pt,1pt", "shadowOffset", kLengthEmu,
       Prop("shadowOffsetX", "12700") + Prop("shadowOffsetY", "12700")},
      {"0,0", "shadowOffset", kLengthEmu, ""},
      {"2pt", "shadowOffset", kLengthEmu, ""},
      {"-.5,.5", "shadowOrigin", kLengthFixed,
       Prop("shadowOriginX", "-32768") + Prop("shadowOriginY", "32768")},
  };
  for (const Case& c : cases) {
    HeapText props;
    // ConvertShadowOrigin takes neither name nor kind, so these columns of its row just pick the
    // branch and record that -.5 is expected in fixed point, -32768.
    if (std::string(c.name) == "shadowOrigin")
      ConvertShadowOrigin(c.text, props.Ref());
    else
      ConvertPointPair(c.text, props.Ref(), c.name, c.kind);
    EXPECT_EQ(props.str(), c.props) << c.text;
  }
}

TEST(Length, Rotation) {
  struct Case {
    const char* value;
    // Whole degrees from 0 to 359, times 65536: -90 becomes 270 and gives 17694720, and 450
    // becomes 90. The twenty nines leave 279 modulo 360, hence 18284544. No rotation gives an
    // empty text.
    const char* text;
  } cases[] = {
      {"90", "5898240"},
      {"-90", "17694720"},
      {"0", ""},
      {"90;flip:x", "5898240"},
      {"12.5", "786432"},                    // whole degrees
      {"450", "5898240"},                    // a full turn and a right angle
      {"99999999999999999999", "18284544"},  // modulo a full turn: never wraps
      {"", ""},
  };
  for (const Case& c : cases) {
    // Room enough for the largest result: 359 * 65536 = 23527424 has eight digits, plus the
    // closing zero.
    char out[10];
    EXPECT_STREQ(ConvertRotation(c.value, out, sizeof out), c.text) << c.value;
  }
}

}  // namespace
