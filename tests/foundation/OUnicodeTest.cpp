// Character sets: charset names mapped to the system's converters and reused,
// code pages converted both ways, failed conversions, and the UTF converters.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "foundation/OStrings.h"
#include "foundation/OUnicode.h"

using namespace std::string_literals;

namespace {

// The explicit length keeps zero bytes, which UTF-16 text is full of. A negative count gives an
// empty string.
std::string Bytes(const void* p, int32_t n) {
  return std::string(static_cast<const char*>(p), n > 0 ? n : 0);
}

// Writes each unit low byte first, so U+20AC becomes AC 20, the layout of UTF-16LE.
std::string Utf16(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// --- The charset-name table.

struct NameCase {
  const char* libiconvName;
  const char* glibcName;  // null: glibc has no such converter
};

// The second row shows that the lookup ignores case. A null in the second column means that both
// the name lookup and the opening must fail.
const NameCase kNames[] = {
    {"MacRoman", "MACINTOSH"},
    {"macroman", "MACINTOSH"},
    {"MacJapanese", nullptr},
    {"MacChineseTrad", nullptr},
    {"MacChineseSimp", nullptr},
    {"MacArabic", nullptr},
    {"MacHebrew", nullptr},
    {"MacGreek", nullptr},
    {"MacCyrillic", "MACCYRILLIC"},
    {"MacCentralEurope", "MAC-CENTRALEUROPE"},
    {"Big5", "BIG5"},
    {"SHIFT-JIS", "SHIFT-JIS"},
    {"GBK", "GBK"},
    {"JOHAB", "JOHAB"},
    {"WINDOWS-874", "WINDOWS-874"},
    {"WINDOWS-1252", "WINDOWS-1252"},
    {"UTF-8", "UTF-8"},
    {"UTF-16LE", "UTF-16LE"},
    {"ISO-8859-1", "ISO-8859-1"},  // outside the table: passed on as it is
};

TEST(CharsetNames, MapToTheSystemConverters) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.libiconvName);
    const char* name = SystemCharsetName(c.libiconvName);
    iconv_t converter = OpenCharsetConverter("UTF-16LE", c.libiconvName);
    if (c.glibcName) {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, c.glibcName);
      EXPECT_NE(converter, NoConverter());
    } else {
      EXPECT_EQ(name, nullptr);
      EXPECT_EQ(converter, NoConverter());
    }
    // Only a converter that did open may be closed.
    if (converter != NoConverter()) iconv_close(converter);
  }
}

// A converter handed back is kept for the next one taken under its names,
// reset, while one still taken is never given twice; names that open none
// keep none.
TEST(CharsetNames, ConvertersHandedBackAreTakenAgain) {
  // Runs one iconv call and returns the units it produced. iconv wants a writable input pointer,
  // hence the copy into a local buffer, which limits bytes to 16.
  auto convert = [](iconv_t converter, const std::string& bytes) {
    char in[16];
    char16_t out[16] = {};
    std::memcpy(in, bytes.data(), bytes.size());
    char* from = in;
    char* to = reinterpret_cast<char*>(out);
    // iconv advances the pointers and lowers both counts. One unit written leaves 30 of the 32
    // output bytes, and (32 - 30) / 2 gives a length of 1.
    size_t inLeft = bytes.size(), outLeft = sizeof out;
    EXPECT_NE(iconv(converter, &from, &inLeft, &to, &outLeft), size_t(-1));
    return std::u16string(out, (sizeof out - outLeft) / sizeof(char16_t));
  };
  // Both are taken under the same names before either is handed back, so they must be different
  // converters.
  iconv_t first = TakeCharsetConverter("UTF-16LE", "WINDOWS-1252");
  iconv_t second = TakeCharsetConverter("UTF-16LE", "WINDOWS-1252");
  ASSERT_NE(first, NoConverter());
  ASSERT_NE(second, NoConverter());
  EXPECT_NE(first, second);
  // A converter to UTF-16 marks its first output with a byte-order mark:
  // one handed back starts again with the mark.
  auto bytesOut = [](iconv_t converter) {
    char in[] = "a";
    char out[8];
    char* from = in;
    char* to = out;
    size_t inLeft = 1, outLeft = sizeof out;
    EXPECT_NE(iconv(converter, &from, &inLeft, &to, &outLeft), size_t(-1));
    // The result is in bytes: the mark and the letter take two each, so a fresh converter gives 4
    // and one that has already written its mark gives 2.
    return sizeof out - outLeft;
  };
  iconv_t marked = TakeCharsetConverter("UTF-16", "UTF-8");
  ASSERT_NE(marked, NoConverter());
  EXPECT_EQ(bytesOut(marked), 4u);
  EXPECT_EQ(bytesOut(marked), 2u);
  ReturnCharsetConverter(marked, "UTF-16", "UTF-8");
  // Getting the same handle back proves the reuse, and the 4 bytes that follow prove its state was
  // reset in between.
  EXPECT_EQ(TakeCharsetConverter("UTF-16", "UTF-8"), marked);
  EXPECT_EQ(bytesOut(marked), 4u);
  ReturnCharsetConverter(marked, "UTF-16", "UTF-8");

  ReturnCharsetConverter(first, "UTF-16LE", "WINDOWS-1252");
  // The second converter is still taken here, so only the first can be handed out.
  EXPECT_EQ(TakeCharsetConverter("UTF-16LE", "WINDOWS-1252"), first);
  EXPECT_EQ(convert(first, "\x80"), u"\u20AC");
  // Another pair of names does not take it.
  iconv_t back = TakeCharsetConverter("WINDOWS-1252", "UTF-16LE");
  EXPECT_NE(back, first);
  ReturnCharsetConverter(back, "WINDOWS-1252", "UTF-16LE");
  ReturnCharsetConverter(first, "UTF-16LE", "WINDOWS-1252");
  ReturnCharsetConverter(second, "UTF-16LE", "WINDOWS-1252");
  EXPECT_EQ(TakeCharsetConverter("NO-SUCH-CHARSET", "UTF-16LE"), NoConverter());
  // Handing back the failure value is accepted, so a caller may pair each take with a return even
  // when nothing was opened.
  ReturnCharsetConverter(NoConverter(), "NO-SUCH-CHARSET", "UTF-16LE");
}

TEST(CharsetNames, NoSuffixesAndNoUnknownNames) {
  // glibc's own iconv_open understands these suffixes, so the refusal has to come from
  // OpenCharsetConverter. It holds for the target name here and for the source name in the next
  // line.
  EXPECT_EQ(OpenCharsetConverter("WINDOWS-1252//TRANSLIT", "UTF-16LE"), NoConverter());
  EXPECT_EQ(OpenCharsetConverter("UTF-16LE", "WINDOWS-1252//IGNORE"), NoConverter());
  EXPECT_EQ(OpenCharsetConverter("NO-SUCH-CHARSET", "UTF-16LE"), NoConverter());
  EXPECT_EQ(OpenCharsetConverter(nullptr, "UTF-16LE"), NoConverter());
}

TEST(CharsetNames, ConvertCharsetUsesTheTable) {
  char16_t out[4] = {};
  // The result counts bytes, not units: one character of UTF-16 gives 2.
  EXPECT_EQ(ConvertCharset("UTF-16LE", "MacRoman", "\x8e", 1, out, sizeof out), 2u);
  // Reading the UTF-16LE output as char16_t relies on a little-endian machine.
  EXPECT_EQ(out[0], u'\u00e9');
  // MacGreek has no system converter, and that shows as a result of 0 rather than as a separate
  // error.
  EXPECT_EQ(ConvertCharset("UTF-16LE", "MacGreek", "\xe1", 1, out, sizeof out), 0u);
}

// Several encodings may share a charset, and a number without an entry of its own, such as 140,
// still gets a name, here MacRoman.
TEST(CharsetNames, EncodingsNameTheirCharsets) {
  EXPECT_STREQ(CharsetOfEncoding(0x503), "WINDOWS-1253");
  EXPECT_STREQ(CharsetOfEncoding(29), "MacCentralEurope");
  EXPECT_STREQ(CharsetOfEncoding(3), "MacRoman");
  EXPECT_STREQ(CharsetOfEncoding(140), "MacRoman");
  EXPECT_STREQ(CharsetOfEncoding(0x416), "WINDOWS-1252");
}

// --- CUnicode.

struct CodePageCase {
  TextEncoding encoding;
  std::string bytes;
  std::u16string units;
};

// The Western row splits its byte literal because "\x80A" would be read as a single hex escape.
const CodePageCase kCodePages[] = {
    {0, "\x8e\xdb", u"\u00e9\u20ac"},              // Macintosh Roman
    {3, "\x8e", u"\u00e9"},                        // Korean script code, as Roman
    {140, "\x8e", u"\u00e9"},                      // unlisted, as Roman
    {7, "\x80", u"\u0410"},                        // Macintosh Cyrillic
    {29, "\x80\x81", u"\u00c4\u0100"},             // Macintosh Central European
    {126, "\xc3\xa9", u"\u00e9"},                  // UTF-8
    {0x416, "\x80", u"\u20ac"},                    // Icelandic, as Western
    {0x41D, "\xa1", u"\u0e01"},                    // Thai
    {0x420, "\x82\xa0\x88\x9f", u"\u3042\u4e9c"},  // Japanese
    {0x421, "\xc4\xe3", u"\u4f60"},                // simplified Chinese
    {0x422, "\x88\x61", u"\uac00"},                // Korean
    {0x423, "\xa4\xa4", u"\u4e2d"},                // traditional Chinese
    {0x500,
     "\x80"
     "A",
     u"\u20ac"
     "A"},                       // Western
    {0x501, "\x8a", u"\u0160"},  // Central European
    {0x502, "\xc0", u"\u0410"},  // Cyrillic
    {0x503, "\xe1", u"\u03b1"},  // Greek
    {0x504, "\xf0", u"\u011f"},  // Turkish
    {0x505, "\xe0", u"\u05d0"},  // Hebrew
    {0x506, "\xc7", u"\u0627"},  // Arabic
    {0x507, "\xe0", u"\u0105"},  // Baltic
};

TEST(CUnicode, ConvertsCodePagesBothWays) {
  for (const CodePageCase& c : kCodePages) {
    SCOPED_TRACE(c.encoding);
    std::string utf16 = Utf16(c.units);
    auto* in = new CUnicode(c.encoding, kToUnicode);
    auto* out = new CUnicode(c.encoding, kFromUnicode);
    char buffer[32];
    // Convert takes its sizes in bytes and returns the bytes written, in both directions. One
    // UTF-16 unit therefore counts as 2.
    int32_t n = in->Convert(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), buffer, sizeof buffer);
    EXPECT_EQ(Bytes(buffer, n), utf16);
    n = out->Convert(utf16.data(), static_cast<int32_t>(utf16.size()), buffer, sizeof buffer);
    EXPECT_EQ(Bytes(buffer, n), c.bytes);
    Dispose(&in);
    Dispose(&out);
  }
}

TEST(CUnicode, EachConversionStandsAlone) {
  // glibc's Hebrew converter holds a final letter back for a combining mark;
  // nothing may be left over for the next text.
  CUnicode hebrew(0x505, kToUnicode);
  char buffer[8];
  // The letter has to come out of this very call. Were it held back, n would be 0 here and the
  // letter would turn up in front of the next one.
  int32_t n = hebrew.Convert("\xe0", 1, buffer, sizeof buffer);
  EXPECT_EQ(Bytes(buffer, n), Utf16(u"\u05d0"));
  n = hebrew.Convert("\xe1", 1, buffer, sizeof buffer);
  EXPECT_EQ(Bytes(buffer, n), Utf16(u"\u05d1"));
}

TEST(CUnicode, ConvertCharGivesTheFirstUnitOrByte) {
  CUnicode greekIn(0x503, kToUnicode), greekOut(0x503, kFromUnicode);
  EXPECT_EQ(greekIn.ConvertChar(0xE1), 0x03B1);
  // 0x7E1 & 0xFF is 0xE1, so the result equals the one above.
  EXPECT_EQ(greekIn.ConvertChar(0x7E1), 0x03B1);  // only the low 8 bits count
  EXPECT_EQ(greekOut.ConvertChar(0x03B1), 0xE1);
  // A failed conversion returns 0, which the caller cannot tell from a converted zero character.
  EXPECT_EQ(greekOut.ConvertChar(0x4E2D), 0);  // not in the code page
  CUnicode japaneseOut(0x420, kFromUnicode);
  // U+3042 takes the two bytes 82 A0 in this code page, and only the first is returned.
  EXPECT_EQ(japaneseOut.ConvertChar(0x3042), 0x82);
}

TEST(CUnicode, CharsetsTheSystemLacksConvertNothing) {
  const TextEncoding lacking[] = {1, 2, 25, 4, 5, 6};
  const char16_t unit = u'A';
  for (TextEncoding e : lacking) {
    SCOPED_TRACE(e);
    // Construction goes through even without a converter; the object holds NoConverter and its
    // conversions return 0.
    CUnicode in(e, kToUnicode), out(e, kFromUnicode);
    EXPECT_EQ(in.descriptor, NoConverter());
    EXPECT_EQ(out.descriptor, NoConverter());
    char buffer[8];
    EXPECT_EQ(in.Convert("A", 1, buffer, sizeof buffer), 0);
    // The length is 2 because one UTF-16 unit is two bytes.
    EXPECT_EQ(out.Convert(&unit, 2, buffer, sizeof buffer), 0);
    EXPECT_EQ(in.ConvertChar('A'), 0);
  }
  // This direction opens no converter, yet the charset name is still set from the encoding.
  CUnicode other(0x500, 2);
  EXPECT_EQ(other.descriptor, NoConverter());
  EXPECT_STREQ(other.charsetName, "WINDOWS-1252");
}

TEST(CUnicode, AFailedConversionGivesNothingAndLeavesTheConverterUsable) {
  CUnicode out(0x500, kFromUnicode);
  char buffer[16];
  // The alpha is missing from the Western code page. "ab" before it could be converted, but the
  // whole call still returns 0 rather than a partial count.
  std::string mixed = Utf16(u"ab\u03b1c");
  EXPECT_EQ(out.Convert(mixed.data(), static_cast<int32_t>(mixed.size()), buffer, sizeof buffer), 0);
  std::string plain = Utf16(u"abc");
  // The same object is used again, so nothing of the failed text may linger in its converter.
  int32_t n = out.Convert(plain.data(), static_cast<int32_t>(plain.size()), buffer, sizeof buffer);
  EXPECT_EQ(Bytes(buffer, n), "abc");
  // Too little room is a failure as a whole, too.
  EXPECT_EQ(out.Convert(plain.data(), static_cast<int32_t>(plain.size()), buffer, 2), 0);
  // An incomplete multi-byte sequence gives nothing, and the next text converts.
  CUnicode japanese(0x420, kToUnicode);
  // 0x82 starts a two-byte character that never ends, and the complete "A" before it is not
  // reported either.
  EXPECT_EQ(japanese.Convert("A\x82", 2, buffer, sizeof buffer), 0);
  // A lead byte left over from the call before would pair with this 0x82 and spoil the result.
  n = japanese.Convert("\x82\xa0", 2, buffer, sizeof buffer);
  EXPECT_EQ(Bytes(buffer, n), Utf16(u"\u3042"));
}

// --- UTF converters.

struct UtfCase {
  const char* label;
  std::string input;
  // Output space in bytes offered to the converter.
  int32_t room;
  // Bytes written, or -2 for malformed input. The output converted before the fault is still
  // expected then.
  int32_t result;
  std::string output;
  // Input bytes used up. After a stop this is the start of the sequence that was not converted, so
  // a caller can resume or report from there.
  int32_t consumed;
};

// The arguments are output, its room, input and its length. Both counts go in as limits and come
// back as the bytes written and the bytes consumed.
typedef int32_t (*UtfConverter)(void*, int32_t*, const void*, int32_t*);

void RunCases(UtfConverter convert, const UtfCase* cases, size_t count) {
  for (size_t i = 0; i < count; i++) {
    const UtfCase& c = cases[i];
    SCOPED_TRACE(c.label);
    char buffer[64];
    // The filler makes a stray write visible: the byte right after the expected output must still
    // be 0x5A.
    std::memset(buffer, 0x5A, sizeof buffer);
    // Fresh copies for each case, because the converter overwrites both counts.
    int32_t room = c.room, length = static_cast<int32_t>(c.input.size());
    EXPECT_EQ(convert(buffer, &room, c.input.data(), &length), c.result);
    // room now holds the number of bytes written, also when the result is -2.
    EXPECT_EQ(Bytes(buffer, room), c.output);
    EXPECT_EQ(length, c.consumed);
    EXPECT_EQ(static_cast<uint8_t>(buffer[c.output.size()]), 0x5A) << "wrote past its output";
  }
}

// Malformed bytes give -2, but a sequence cut off by the end of the input or by lack of room just
// stops early. F4 90 80 80 would be 0x110000, and that too stops without an error. With a room of
// 5, two units fit and the fifth byte stays unused. The s suffix keeps the zero byte in the
// surrogate pair, where a plain literal would end.
const UtfCase kUtf8ToUtf16[] = {
    {"ascii", "AB", 8, 4, Utf16(u"AB"), 2},
    {"two and three bytes", "\xc3\xa9\xe2\x82\xac", 8, 4, Utf16(u"\u00e9\u20ac"), 5},
    {"four bytes make a surrogate pair", "\xf0\x9f\x98\x80", 8, 4, "\x3d\xd8\x00\xde"s, 4},
    {"no room for the pair", "\xf0\x9f\x98\x80", 2, 0, "", 0},
    {"odd room rounds down", "ABC", 5, 4, Utf16(u"AB"), 2},
    {"incomplete final sequence", "A\xc3", 8, 2, Utf16(u"A"), 1},
    {"continuation byte as lead", "A\x80", 8, -2, Utf16(u"A"), 1},
    {"lead byte F8", "\xf8\x80\x80\x80\x80", 8, -2, "", 0},
    {"lead byte FF", "A\xff", 8, -2, Utf16(u"A"), 1},
    {"bad continuation byte",
     "A\xc3"
     "A",
     8, -2, Utf16(u"A"), 1},
    {"beyond U+10FFFF ends the conversion",
     "A\xf4\x90\x80\x80"
     "B",
     8, 2, Utf16(u"A"), 1},
    {"largest code point", "\xf4\x8f\xbf\xbf", 8, 4, "\xff\xdb\xff\xdf", 4},
    {"empty", "", 8, 0, "", 0},
};

TEST(Utf8ToUtf16, Cases) { RunCases(Utf8ToUtf16, kUtf8ToUtf16, std::size(kUtf8ToUtf16)); }

// A character above U+00FF still consumes its whole sequence: the euro sign uses three bytes and
// yields one "?". Full output is no error; "abc" with a room of 2 returns 2 and consumes 2.
const UtfCase kUtf8ToLatin1[] = {
    {"beyond Latin-1 becomes ?", "\xc3\xa9\xe2\x82\xac", 8, 2, "\xe9?", 5},
    {"full output", "abc", 2, 2, "ab", 2},
    {"malformed", "a\xbf", 8, -2, "a", 1},
    {"incomplete", "a\xe2\x82", 8, 1, "a", 1},
};

TEST(Utf8ToLatin1, Cases) { RunCases(Utf8ToLatin1, kUtf8ToLatin1, std::size(kUtf8ToLatin1)); }

// A character is taken only while six bytes are free, whatever it really needs: with a room of 6
// the one-byte "A" fits, and the 5 bytes left stop "B". A high surrogate followed by a letter is
// malformed, while one at the very end is left unconsumed, as its partner may still come. A low
// surrogate alone is encoded as three bytes.
const UtfCase kUtf16ToUtf8[] = {
    {"mixed", Utf16(u"A\u00e9\u20ac"), 16, 6, "A\xc3\xa9\xe2\x82\xac", 6},
    {"surrogate pair", "\x3d\xd8\x00\xde"s, 16, 4, "\xf0\x9f\x98\x80", 4},
    {"room of 6 takes one character", Utf16(u"AB"), 6, 1, "A", 2},
    {"room of 5 takes none", Utf16(u"AB"), 5, 0, "", 0},
    {"high surrogate before a letter",
     Utf16(u"x") + "\x3d\xd8"
                   "A\x00"s,
     16, -2, "x", 2},
    {"lone high surrogate at the end", Utf16(u"xy") + "\x3d\xd8", 16, 2, "xy", 4},
    {"lone low surrogate is a value", "\x00\xdc"s, 16, 3, "\xed\xb0\x80", 2},
    {"odd length drops the stray byte", Utf16(u"A") + "B", 16, 1, "A", 2},
};

TEST(Utf16ToUtf8, Cases) { RunCases(Utf16ToUtf8, kUtf16ToUtf8, std::size(kUtf16ToUtf8)); }

TEST(UtfConverters, MissingArguments) {
  const UtfConverter converters[] = {Utf8ToUtf16, Utf8ToLatin1, Utf16ToUtf8};
  for (UtfConverter convert : converters) {
    char buffer[8];
    // The three failing calls share these counts, and the checks after them show that -1 leaves
    // both unchanged.
    int32_t room = 8, length = 2;
    EXPECT_EQ(convert(nullptr, &room, "AB", &length), -1);
    EXPECT_EQ(convert(buffer, nullptr, "AB", &length), -1);
    EXPECT_EQ(convert(buffer, &room, "AB", nullptr), -1);
    EXPECT_EQ(room, 8);
    EXPECT_EQ(length, 2);
    // A missing input counts as empty text, not as an error. This call comes last because it sets
    // both counts to zero.
    EXPECT_EQ(convert(buffer, &room, nullptr, &length), 0);
    EXPECT_EQ(room, 0);
    EXPECT_EQ(length, 0);
  }
}

TEST(UtfConverters, ResumingWhereTheInputCountPoints) {
  // A text converted through a small buffer, resumed at each input count, comes
  // out whole.
  const std::string text = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 fin";
  std::string utf16;
  size_t at = 0;
  while (at < text.size()) {
    // Six bytes hold three units. The passes consume 3, 6, 5, 3 and 1 of the 18 bytes, and the
    // third ends exactly after the surrogate pair.
    char buffer[6];
    int32_t room = sizeof buffer, length = static_cast<int32_t>(text.size() - at);
    ASSERT_GE(Utf8ToUtf16(buffer, &room, text.data() + at, &length), 0);
    // A pass that consumed nothing would repeat forever, so the test stops here instead.
    ASSERT_GT(length, 0);
    utf16 += Bytes(buffer, room);
    at += static_cast<size_t>(length);
  }
  EXPECT_EQ(utf16, Utf16(u"caf\u00e9 \u20ac \U0001F600 fin"));

  std::string back;
  at = 0;
  while (at < utf16.size()) {
    // Utf16ToUtf8 takes nothing with a room of 5, so a buffer below six bytes would never get
    // through the text.
    char buffer[7];
    int32_t room = sizeof buffer, length = static_cast<int32_t>(utf16.size() - at);
    ASSERT_GE(Utf16ToUtf8(buffer, &room, utf16.data() + at, &length), 0);
    // Consumed counts are in bytes here as well, and they must stay even for the next pass to
    // start on a whole unit.
    ASSERT_GT(length, 0);
    back += Bytes(buffer, room);
    at += static_cast<size_t>(length);
  }
  EXPECT_EQ(back, text);
}

}  // namespace
