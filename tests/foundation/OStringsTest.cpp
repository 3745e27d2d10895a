// Strings: C, Pascal and UniName forms converted, formatting bounded by its
// room, resource texts, comparisons, numbers in every radix, hex escapes, byte order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "foundation/OStrings.h"
#include "platform/kernel.h"
#include "platform/resources.h"

namespace {

// Checks the string helpers mostly through tables of inputs and expected results, and in places
// against a reference such as snprintf or ConvertCharset. Name builds a UniName straight from
// UTF-16 units, without the converters under test, and Units and Pascal turn results back into
// comparable strings. Name copies at most 255 units but stores the full size as count, so its
// callers keep within 255. Many helpers answer in a shared buffer when the destination is null, so
// such results are compared or copied before the next call. The resource tests install their own
// string table and remove it afterwards.
UniName Name(const std::u16string& units) {
  UniName n{};
  n.count = static_cast<uint16_t>(units.size());
  for (size_t i = 0; i < units.size() && i < 255; i++) n.units[i] = units[i];
  return n;
}

// Relies on count without a check, so a name whose count exceeds its array must not be passed
// here.
std::u16string Units(const UniName& n) { return std::u16string(n.units, n.units + n.count); }

// The first byte is the length and the text follows it, so the length alone, not a NUL, ends the
// copy.
std::string Pascal(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// --- Conversions between the 8-bit, PascalString and UniName forms.

struct ConversionCase {
  const char* label;
  std::string text;      // 8-bit, in the file-name code page (UTF-8)
  std::u16string units;  // the UniName it converts to; empty when refused
  bool roundTrips;       // UniName back to 8-bit gives text again
};

// These two must stay above kConversions, which copies them at start-up: within one source file
// such objects are initialised in the order of their definition.
const std::string k255(255, 'n');
const std::string k256(256, 'n');

// The limit is tried from both sides: 255 characters convert, while 256 are refused whole, not
// cut. The astral character is one character, but two units and four bytes.
const ConversionCase kConversions[] = {
    {"empty", "", u"", true},
    {"ascii", "report.docx", u"report.docx", true},
    {"accented", "r\xc3\xa9sum\xc3\xa9.docx", u"r\u00e9sum\u00e9.docx", true},
    // Outside WINDOWS-1252: converts, since names are UTF-8 here.
    {"greek", "\xce\xb1\xce\xb2.txt", u"\u03b1\u03b2.txt", true},
    {"astral", "\xf0\x9f\x98\x80", u"\U0001F600", true},
    {"255 characters", k255, std::u16string(255, u'n'), true},
    {"256 characters", k256, u"", false},
    {"invalid UTF-8", "bad\xff", u"", false},
};

TEST(TextConversions, CToUniNameAndBack) {
  for (const ConversionCase& c : kConversions) {
    UniName name;
    // A count that no case expects, so that a refused text passes only if the call itself sets the
    // count to 0.
    name.count = 99;
    CToUniName(&name, c.text.c_str());
    EXPECT_EQ(Units(name), c.units) << c.label;

    char back[256];
    UniNameToC(&name, back);
    // A refused text left an empty name behind, which cannot give the original back, so only the
    // other cases are compared.
    if (c.roundTrips) {
      EXPECT_EQ(std::string(back), c.text) << c.label;
    }

    PascalString p;
    UniNameToPascal(&name, p);
    if (c.roundTrips) {
      EXPECT_EQ(Pascal(p), c.text) << c.label;
    }
  }
}

TEST(TextConversions, NamesThatDoNotFit255BytesAreRefused) {
  // 200 Greek letters are 200 units but 400 bytes of UTF-8.
  UniName greek = Name(std::u16string(200, u'\u03b1'));
  // Filled beforehand, so that the empty result must come from the call.
  char text[256] = "x";
  EXPECT_STREQ(UniNameToC(&greek, text), "");
  PascalString p;
  EXPECT_EQ(UniNameToPascal(&greek, p)[0], 0);

  // UniToC finds the end by the terminating zero unit instead of a count, and the same 255-byte
  // limit applies to it.
  std::u16string wide(200, u'\u03b1');
  EXPECT_STREQ(UniToC(wide.c_str(), nullptr), "");
  EXPECT_STREQ(UniToC(u"plain.rtf", nullptr), "plain.rtf");
  // A lone surrogate cannot be converted.
  UniName broken = Name(u"a\xd800");
  EXPECT_STREQ(UniNameToC(&broken, nullptr), "");
}

// Names convert as the code page's converter converts them, whether they
// hold ASCII alone or not, at the edges of ASCII and of the room.
TEST(TextConversions, NamesConvertAsTheCodePageConverterDoes) {
  // U+007F is the last character of one byte and U+0080 the first of two. In the last entry 254
  // letters and one accented letter are 255 units but 256 bytes, one more than fits.
  const std::u16string names[] = {
      u"a",
      u"\u007f",
      u"\u0080",
      u"plain.docx\u00e9",
      u"\u00e9plain.docx",
      u"mid\u4e2ddle",
      u"pair\U0001F600",
      u"lone\xdc00",
      std::u16string(255, u'n'),
      std::u16string(254, u'n') + u"\u00e9",
  };
  for (const std::u16string& units : names) {
    char expected[256] = {};
    // The room of 255 leaves the last byte of expected as NUL. A failed conversion returns 0,
    // which makes the expected string empty whatever was written, so refused names go through the
    // same comparisons.
    size_t bytes = ConvertCharset(kFileNameCharset, "UTF-16LE", units.data(), units.size() * sizeof(UniChar),
                                  expected, 255);
    UniName name = Name(units);
    char converted[256];
    EXPECT_EQ(std::string(UniNameToC(&name, converted)), std::string(expected, bytes)) << units.size();
    PascalString p;
    EXPECT_EQ(Pascal(UniNameToPascal(&name, p)), std::string(expected, bytes)) << units.size();
    EXPECT_EQ(std::string(UniToC(units.c_str(), nullptr)), std::string(expected, bytes)) << units.size();
    // A refused name has no bytes to convert back.
    if (bytes == 0) continue;

    UniName back;
    CToUniName(&back, std::string(expected, bytes).c_str());
    UniChar again[255];
    size_t backBytes = ConvertCharset("UTF-16LE", kFileNameCharset, expected, bytes, again, sizeof again);
    // ConvertCharset counts bytes, so the result is halved to get units: the single letter a gives
    // 2 bytes, hence 1 unit.
    EXPECT_EQ(Units(back), std::u16string(again, again + backBytes / sizeof(UniChar))) << units.size();
  }
  // Beyond the room, ASCII too is refused.
  EXPECT_STREQ(UniToC(std::u16string(256, u'n').c_str(), nullptr), "");
  UniName refused;
  refused.count = 7;
  CToUniName(&refused, std::string(256, 'n').c_str());
  EXPECT_EQ(refused.count, 0);
}

TEST(TextConversions, ACountAbove255IsClamped) {
  UniName name = Name(std::u16string(255, u'z'));
  // The count now claims far more than the 255 units stored; without the clamp the calls below
  // would read past the array.
  name.count = 4000;
  char text[256];
  EXPECT_EQ(std::string(UniNameToC(&name, text)), std::string(255, 'z'));
  UniName other = Name(std::u16string(255, u'z'));
  // Equal only because 4000 is taken as 255 before the lengths are compared.
  EXPECT_EQ(CompareUniNames(&name, &other), 0);
}

TEST(TextConversions, SharedBuffersAreReused) {
  UniName a = Name(u"first"), b = Name(u"second");
  char* ra = UniNameToC(&a, nullptr);
  char* rb = UniNameToC(&b, nullptr);
  // Both calls return the same address, so the first text is gone after the second call. A caller
  // that needs both must copy or pass its own buffer.
  EXPECT_EQ(ra, rb);
  EXPECT_STREQ(ra, "second");
}

TEST(TextConversions, ConvertCharsetReportsFailureAsZero) {
  char out[16];
  // The target charset comes before the source, and both lengths are in bytes.
  EXPECT_EQ(ConvertCharset("UTF-16LE", "NO-SUCH-CHARSET", "a", 1, out, sizeof out), 0u);
  // A character the target lacks.
  const char16_t alpha[] = u"\u03b1";
  // Two bytes are the one alpha; the terminating unit is not passed.
  EXPECT_EQ(ConvertCharset("WINDOWS-1252", "UTF-16LE", alpha, 2, out, sizeof out), 0u);
  // Too little room, even though some output was written.
  EXPECT_EQ(ConvertCharset("UTF-16LE", "UTF-8", "abcdef", 6, out, 4), 0u);
  EXPECT_EQ(ConvertCharset("WINDOWS-1252", "UTF-8", "\xc3\xa9", 2, out, sizeof out), 1u);
  // The cast is needed where char is signed, as E9 would otherwise compare as a negative number.
  EXPECT_EQ(static_cast<uint8_t>(out[0]), 0xE9);
}

// --- PascalStrings.

TEST(PascalStrings, ConversionsWithC) {
  PascalString p;
  CToPascal(p, "hello");
  EXPECT_EQ(Pascal(p), "hello");
  // The length is in byte 0 and the five letters in bytes 1 to 5, so byte 6 holds a NUL that the
  // length does not count.
  EXPECT_EQ(p[6], 0);
  char c[256];
  EXPECT_STREQ(PascalToC(c, p), "hello");

  CToPascal(p, k256.c_str());
  EXPECT_EQ(p[0], 255);  // cut at the capacity of a PascalString
  uint8_t* shared = CToPascal(nullptr, k256.c_str());
  EXPECT_EQ(shared[0], 254);  // the shared buffer keeps room for its NUL
  // With 254 characters in bytes 1 to 254, the NUL takes the last of the 256 bytes.
  EXPECT_EQ(shared[255], 0);
  CToPascal(p, "");
  EXPECT_EQ(p[0], 0);
  EXPECT_STREQ(PascalToC(nullptr, p), "");
}

TEST(PascalStrings, CopyAndAppendWithLimits) {
  PascalString a, b;
  CToPascal(a, "abcdef");
  // A limit of 0 means no limit of the caller's own, not an empty copy.
  CopyPascal(b, a, 0);
  EXPECT_EQ(Pascal(b), "abcdef");
  CopyPascal(b, a, 3);
  EXPECT_EQ(Pascal(b), "abc");
  // b held the longer text before, so the NUL has to be written anew after the shorter one.
  EXPECT_EQ(b[4], 0);
  // The limit counts the characters added, not the total: abc and the first two of abcdef give
  // abcab.
  AppendPascal(b, a, 2);
  EXPECT_EQ(Pascal(b), "abcab");
  AppendPascal(b, a, 0);
  EXPECT_EQ(Pascal(b), "abcababcdef");

  PascalString full;
  CToPascal(full, std::string(250, 'x').c_str());
  AppendPascal(full, a, 0);  // a total past 255 is cut
  EXPECT_EQ(full[0], 255);
  // 250 and 6 would make 256, so the last letter of abcdef is dropped.
  EXPECT_EQ(Pascal(full), std::string(250, 'x') + "abcde");
}

// --- Formatting.

TEST(Formatting, FormatTextIsBoundedByItsDestination) {
  char small[8];
  // Eight bytes hold seven characters and the NUL: 42- takes three, which leaves four for the
  // text.
  EXPECT_STREQ(FormatText(small, sizeof small, "%d-%s", 42, "abcdefgh"), "42-abcd");
  // With a null destination the room of 0 is not used; the shared buffer sets the limit of 255
  // characters.
  char* shared = FormatText(nullptr, 0, "%s", std::string(400, 'q').c_str());
  EXPECT_EQ(std::string(shared), std::string(255, 'q'));
  EXPECT_STREQ(FormatText(nullptr, 0, "%04d%02d", 2026, 7), "202607");
}

// The plain formats are written without the C library: each, whole or cut at
// any room, holds what snprintf writes, and nothing past the room; the other
// formats are the library's own.
TEST(Formatting, FormatTextWritesWhatSnprintfWrites) {
  using Writer = void (*)(char*, size_t);
  struct Case {
    const char* label;
    Writer ours;
    Writer library;
  };
// A format and its arguments cannot be kept as plain data, so the macro puts them into two
// lambdas. Neither captures anything, which lets them convert to the function pointers of Case,
// and both receive the same arguments.
#define QB_FORMAT_CASE(label, ...)                                   \
  Case {                                                             \
    label, [](char* d, size_t n) { FormatText(d, n, __VA_ARGS__); }, \
        [](char* d, size_t n) { std::snprintf(d, n, __VA_ARGS__); }  \
  }
  // The smallest int is written as a subtraction because 2147483648 does not fit an int; its
  // negation would have a wider type than %d takes.
  const Case cases[] = {
      QB_FORMAT_CASE("a numbered name", "row%03d", 7),
      QB_FORMAT_CASE("a number wider than its width", "row%03d", 12345),
      QB_FORMAT_CASE("negative numbers", "%05d|%03d|%d|%d", -42, -7, -2147483647 - 1, 0),
      QB_FORMAT_CASE("texts and a percent sign", "%s%04d 100%% %s.", "headerStory", 12, ""),
      QB_FORMAT_CASE("conversions of the library", "%x %5d %s", 255, 3, "z"),
      QB_FORMAT_CASE("a long", "%ld %d", 1234567890123L, 5),
  };
#undef QB_FORMAT_CASE
  for (const Case& c : cases) {
    // A room of 1 holds the NUL alone, the middle sizes cut in different places, and 64 takes
    // every case whole.
    for (size_t room : {size_t(1), size_t(2), size_t(4), size_t(9), size_t(64)}) {
      SCOPED_TRACE(std::string(c.label) + ", room " + std::to_string(room));
      char ours[80], library[80];
      std::memset(ours, '#', sizeof ours);
      std::memset(library, '#', sizeof library);
      c.ours(ours, room);
      c.library(library, room);
      // All 80 bytes are compared, not just the text, so a byte written past the room or a missing
      // NUL shows up against the filling.
      EXPECT_EQ(std::string(ours, sizeof ours), std::string(library, sizeof library));
    }
  }
}

// Control characters are shown escaped, and a text that does not fit is cut
// before a whole character.
TEST(Formatting, EscapeControlsMakesOneLineOfAnyText) {
  // The room includes the NUL. In room 5, caf leaves one byte, too little for the two-byte letter;
  // in room 4, ab leaves one, too little for the two characters of an escaped newline. Both stop
  // there instead of writing half. Some literals are split because a hex escape would otherwise
  // swallow letters such as the d of del.
  struct Case {
    const char* text;
    size_t room;
    const char* shown;
  } cases[] = {
      {"plain.docx", 64, "plain.docx"},
      {"new\nline\r\ttab", 64, "new\\nline\\r\\ttab"},
      {"bell\x07"
       "del\x7f"
       "esc\x1b",
       64, "bell?del?esc?"},
      // U+0085 (next line) and U+009B, C1 controls; U+00A0 is none.
      {"a\xc2\x85"
       "b\xc2\x9b"
       "c\xc2\xa0",
       64, "a?b?c\xc2\xa0"},
      {"ab\xc2\x80", 4, "ab?"},
      {"caf\xc3\xa9", 64, "caf\xc3\xa9"},
      {"caf\xc3\xa9", 5, "caf"},
      {"ab\ncd", 4, "ab"},
      {"abc", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char dest[64];
    // The filling leaves no NUL in dest, so the call has to write its own, even for the empty
    // result in room 1.
    std::memset(dest, 'X', sizeof dest);
    EXPECT_STREQ(EscapeControls(c.text, dest, c.room), c.shown);
  }
}

// Three rows of 100 digits, long enough to pass the limit of 254, and free of percent signs so
// that it can also serve as a format.
const char kText300[] =
    "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
    "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
    "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789";

// The number 999 is left out on purpose; the tests use it as an unknown text.
const ResourceString kTestStrings[] = {
    {100, "Converted %d of %d"},
    {101, kText300},
    {102, "plain"},
};

class ResourceStrings : public ::testing::Test {
 protected:
  // The 3 is the number of entries in kTestStrings and has to change with them.
  void SetUp() override { SetStringTableOverride({kTestStrings, 3}); }
  void TearDown() override { SetStringTableOverride({nullptr, 0}); }
};

TEST_F(ResourceStrings, LoadResourceTextKeepsAtMost254Characters) {
  // Exactly 254 characters and the NUL.
  char text[255];
  EXPECT_STREQ(LoadResourceText(text, 102), "plain");
  EXPECT_EQ(std::string(LoadResourceText(text, 101)), std::string(kText300, 254));
  EXPECT_STREQ(LoadResourceText(text, 999), "");
}

TEST_F(ResourceStrings, FormatResourceAndItsPascalForm) {
  char text[64];
  EXPECT_STREQ(FormatResource(text, sizeof text, 100, 3, 7), "Converted 3 of 7");
  EXPECT_EQ(Pascal(FormatResourcePascal(nullptr, 100, 1, 2)), "Converted 1 of 2");
  // A text of 300 characters is cut to 254 on its way through the shared buffer.
  EXPECT_EQ(FormatResourcePascal(nullptr, 101)[0], 254);
  EXPECT_STREQ(FormatResource(nullptr, 0, 999), "");
}

// --- Comparisons.

TEST(Comparisons, CompareUniNames) {
  // The results are exactly -1, 0 or 1, not just a sign. A name that begins another sorts before
  // it, and capitals differ from small letters.
  struct Case {
    std::u16string a, b;
    int16_t result;
  } cases[] =
      {
          {u"b", u"a", 1},       {u"a", u"b", -1},    {u"", u"a", -1},
          {u"", u"", 0},         {u"ab", u"abc", -1}, {u"abc", u"ab", 1},
          {u"same", u"same", 0}, {u"A", u"a", -1},    {u"\uffff", u"a", 1},  // units compare unsigned
      };
  for (const Case& c : cases) {
    UniName a = Name(c.a), b = Name(c.b);
    EXPECT_EQ(CompareUniNames(&a, &b), c.result);
    EXPECT_EQ(Units(a), c.a);  // unchanged
  }
}

TEST(Comparisons, CompareText) {
  // Flag 0 ignores case and 1 respects it. A null text gives -1 on either side, so the result is
  // no usable order for sorting once nulls can occur.
  struct Case {
    const char* a;
    const char* b;
    int16_t flag;
    int16_t result;
  } cases[] = {
      {"Report", "report", 0, 0}, {"Report", "report", 1, -1}, {"abc", "abd", 0, -1},
      {"abd", "ABC", 0, 1},       {"ab", "abc", 0, -1},        {"", "", 1, 0},
      {nullptr, "a", 0, -1},      {"a", nullptr, 0, -1},
  };
  for (const Case& c : cases) {
    // Null texts are replaced for the message, since streaming a null char pointer is undefined.
    EXPECT_EQ(CompareText(c.a, c.b, c.flag), c.result)
        << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null") << " flag " << c.flag;
  }
}

// --- Numbers.

TEST(Numbers, NumberToText) {
  // Digits count up from the zero character, but with '0' the values from 10 on continue at A.
  // With 'A' as zero, 1 and 2 are B and C, and the sign is 'A' less 3, which is '>'; '0' less 3 is
  // the usual minus. The smallest value has no positive counterpart in 64 signed bits, so simply
  // negating it would overflow. With the unsigned flag, -1 is read as the largest unsigned number.
  struct Case {
    int64_t value;
    int16_t radix;
    int16_t zero;
    int16_t unsignedFlag;
    const char* text;
  } cases[] = {
      {0, 10, '0', 0, "0"},
      {-255, 16, '0', 0, "-FF"},
      {255, 16, '0', 1, "FF"},
      {35, 36, '0', 0, "Z"},
      {123456789, 10, '0', 0, "123456789"},
      {-1, 16, '0', 1, "FFFFFFFFFFFFFFFF"},
      {-1, 10, '0', 0, "-1"},
      {INT64_MIN, 10, '0', 0, "-9223372036854775808"},
      {-1, 10, '0', 1, "18446744073709551615"},
      {5, 2, '0', 0, "101"},
      {0, 10, 'A', 0, "A"},
      {-12, 10, 'A', 0, ">BC"},  // sign is the zero character minus 3
  };
  for (const Case& c : cases) {
    // Room for the longest case, 64 binary digits with sign and NUL.
    char text[80];
    EXPECT_STREQ(NumberToText(text, c.value, c.radix, c.zero, c.unsignedFlag), c.text) << c.value;
  }
  EXPECT_STREQ(DecimalToText(-42, nullptr), "-42");
  EXPECT_EQ(Pascal(NumberToPascal(nullptr, 4095, 16, '0', 0)), "FFF");
}

// The digits are those the C library writes, at every count of digits: each
// power of ten, the number below it and the largest magnitude.
TEST(Numbers, PutDecimalDigitsWritesWhatTheLibraryWrites) {
  std::vector<uint64_t> values = {0, 1, 9, UINT64_MAX, UINT64_MAX - 1};
  for (uint64_t power = 10;; power *= 10) {
    values.push_back(power - 1);
    values.push_back(power);
    values.push_back(power + 1);
    // Tested before the multiplication, which would wrap round: 10 to the 19th is the last power
    // that fits, and it is already above a tenth of the maximum.
    if (power > UINT64_MAX / 10) break;
  }
  for (uint64_t value : values) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%llu", static_cast<unsigned long long>(value));
    char written[32];
    std::memset(written, '#', sizeof written);
    char* end = PutDecimalDigits(written, value);
    // The function writes no NUL and returns the position after the last digit, so the length
    // comes from that pointer.
    EXPECT_EQ(std::string(written, size_t(end - written)), expected) << value;
    // Nothing is written past the digits.
    EXPECT_EQ(*end, '#') << value;
  }
}

TEST(Numbers, TextToNumber) {
  // The value is the magnitude and the sign comes back separately. Reading stops at the first
  // character that is no digit of the radix: 102 in radix 2 reads 10, which is 2. Small letters
  // and a plus sign are no digits, and neither are ':' and '@', which lie between '9' and 'A' in
  // ASCII.
  struct Case {
    const char* text;
    int16_t radix;
    int64_t value;
    int16_t sign;
  } cases[] = {
      {"-42", 10, 42, -1}, {"1F", 16, 31, 1},      {"1f", 16, 1, 1},      {"12 3", 10, 12, 1},
      {"", 10, 0, 1},      {"-", 10, 0, -1},       {"Z", 36, 35, 1},      {"102", 2, 2, 1},
      {"+5", 10, 0, 1},    {"007F;", 16, 0x7F, 1}, {"12:3", 16, 0x12, 1}, {"9@", 36, 9, 1},
  };
  for (const Case& c : cases) {
    // Neither possible answer, so the call must set it even for an empty text.
    int16_t sign = 0;
    EXPECT_EQ(TextToNumber(c.text, c.radix, '0', &sign), c.value) << c.text;
    EXPECT_EQ(sign, c.sign) << c.text;
  }
}

TEST(Numbers, TextAndNumberRoundTripInEveryRadix) {
  for (int16_t radix = 2; radix <= 36; radix++) {
    // The cast comes before the shift because shifting a 32-bit int by 40 is undefined.
    for (int64_t value : {int64_t(0), int64_t(1), int64_t(-77), int64_t(1) << 40, -(int64_t(1) << 50) + 3}) {
      char text[80];
      NumberToText(text, value, radix, '0', 0);
      int16_t sign = 0;
      int64_t back = TextToNumber(text, radix, '0', &sign);
      // The magnitude is multiplied by the sign to restore the value, and zero survives whichever
      // sign it gets.
      EXPECT_EQ(back * sign, value) << "radix " << radix << " text " << text;
    }
  }
}

TEST(Numbers, NumberToFixedText) {
  char text[16];
  EXPECT_STREQ(NumberToFixedText(text, 42, 6), "000042");
  // A number too wide for its field keeps its last digits: 1234567 in four places gives 4567.
  EXPECT_STREQ(NumberToFixedText(text, 1234567, 4), "4567");
  EXPECT_STREQ(NumberToFixedText(text, 7, 0), "");
}

// --- Names, escaping, byte order.

TEST(Names, StripExtension) {
  // The extension is cut off in place, so these are writable arrays and not pointers to literals.
  // Only the last dot counts, and one at the very start counts too, which leaves nothing of
  // .hidden.
  char a[] = "a.b.docx", b[] = "noext", c[] = ".hidden";
  EXPECT_STREQ(StripExtension(a), "a.b");
  EXPECT_STREQ(StripExtension(b), "noext");
  EXPECT_STREQ(StripExtension(c), "");
}

TEST(Escaping, EscapeHex) {
  // Letters, digits and the marks *+-.@_ stay as they are; every other byte in these cases becomes
  // the prefix and two small hex digits, so a blank is %20.
  struct Case {
    const char* text;
    const char* prefix;
    const char* escaped;
  } cases[] = {
      {"a b/\xe9", "%", "a%20b%2f%e9"},
      {"AZaz09*+-.@_", "%", "AZaz09*+-.@_"},
      {"\x01~", "\\'", "\\'01\\'7e"},
      {"", "%", ""},
  };
  for (const Case& c : cases) {
    char* out = EscapeHex(c.text, c.prefix);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.escaped);
    // The result is allocated for the caller, who has to free it.
    FreeAndNull(&out, __LINE__, "test");
  }
}

TEST(Escaping, EscapeHexStopsBefore2048Characters) {
  std::string blanks(1000, ' ');
  char* out = EscapeHex(blanks.c_str(), "%");
  ASSERT_NE(out, nullptr);
  // A further escape would bring the length to 2049, so the text ends after the last one that fits
  // and is not cut inside it.
  EXPECT_EQ(std::string(out).size(), 2046u);  // 682 whole escapes
  FreeAndNull(&out, __LINE__, "test");
}

TEST(ByteOrder, StoreBigEndianAndReverse) {
  uint8_t bytes[4] = {1, 2, 3, 4};
  uint32_t value;
  // Copied bytewise, so value holds 1, 2, 3, 4 in memory, which a little-endian machine reads as
  // 0x04030201. Stored with the high byte first, that becomes 4, 3, 2, 1.
  std::memcpy(&value, bytes, 4);
  uint32_t result = StoreBigEndian32(&value);
  uint8_t stored[4];
  std::memcpy(stored, &value, 4);
  EXPECT_EQ(stored[0], 4);
  EXPECT_EQ(stored[3], 1);
  // The value is changed in place, and the same changed value is returned.
  EXPECT_EQ(result, value);

  uint8_t buffer[5] = {1, 2, 3, 4, 5};
  ReverseBytes(buffer, 5);
  EXPECT_EQ(buffer[0], 5);
  // With an odd length the middle byte has no partner and stays where it is.
  EXPECT_EQ(buffer[2], 3);
  EXPECT_EQ(buffer[4], 1);
  // The first letter goes into the highest byte: T is 54, E 45 and X 58 in hex.
  EXPECT_EQ(MakeTypeCode('T', 'E', 'X', 'T'), 0x54455854u);
}

}  // namespace
