// Escapes: URL escaping by class mask and its buffer limit, unescaping in
// place, hex digits, byte buffers, and base64 in lines of 80.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/OAlloc.h"
#include "foundation/OEscape.h"
#include "foundation/OFail.h"

using namespace std::string_literals;

namespace {

const std::string kLettersDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Which bytes stay as they are under each class mask; every other byte is escaped.
struct ClassCase {
  int16_t mask;
  std::string stays;
};

const ClassCase kClasses[] = {
    {1, kLettersDigits + "*-.@_"},
    {2, kLettersDigits + "*-.@_"},
    {4, kLettersDigits + "*-.@_+/"},
    {8, kLettersDigits + " !#+,-./:=@\\_|"},
    {16, " %\\|"},
    {8 | 16, kLettersDigits + " !#+,-./:=@\\_|%"},
    {0, ""},
};

std::string Hex(uint8_t b) {
  const char* digits = "0123456789ABCDEF";
  return std::string("%") + digits[b >> 4] + digits[b & 15];
}

TEST(UrlEscape, ClassMasksDecideWhichBytesStay) {
  for (const ClassCase& c : kClasses) {
    for (int b = 0; b < 256; b++) {
      SCOPED_TRACE("mask " + std::to_string(c.mask) + " byte " + std::to_string(b));
      char text[1] = {static_cast<char>(b)};
      int32_t length = 1;
      const char* result = UrlEscape(text, &length, c.mask);
      ASSERT_NE(result, nullptr);
      bool stays = b != 0 && c.stays.find(static_cast<char>(b)) != std::string::npos;
      if (stays) {
        EXPECT_EQ(result, text);
        EXPECT_EQ(length, 1);
      } else if (b == ' ') {
        EXPECT_STREQ(result, "+");
        EXPECT_EQ(length, 1);
      } else {
        EXPECT_EQ(std::string(result), Hex(static_cast<uint8_t>(b)));
        EXPECT_EQ(length, 3);
      }
    }
  }
}

TEST(UrlEscape, Texts) {
  const char* plain = "Times New Roman";
  EXPECT_EQ(UrlEscapeString(plain, kEscapeXml), plain);  // the text itself, not a copy

  EXPECT_STREQ(UrlEscapeString("a<b & c", kEscapeXml), "a%3Cb %26 c");
  EXPECT_STREQ(UrlEscapeString("r\xc3\xa9sum\xc3\xa9", kEscapeXml), "r%C3%A9sum%C3%A9");
  EXPECT_STREQ(UrlEscapeString("50%", kEscapeXml), "50%25");

  int32_t length = 3;
  EXPECT_STREQ(UrlEscape("a b", &length, 1), "a+b");
  EXPECT_EQ(length, 3);

  // A NUL inside the given length is an ordinary byte.
  length = 3;
  EXPECT_STREQ(UrlEscape(std::string("a\0b", 3).c_str(), &length, kEscapeXml), "a%00b");
  EXPECT_EQ(length, 5);

  EXPECT_EQ(UrlEscapeString(nullptr, kEscapeXml), nullptr);
}

TEST(UrlEscape, EscapedTextMustStayBelowTheBuffer) {
  // 3413 escaped bytes make 10239 characters: the longest text that fits.
  std::string fits(3413, '<');
  int32_t length = static_cast<int32_t>(fits.size());
  const char* result = UrlEscape(fits.c_str(), &length, kEscapeXml);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(length, 10239);
  EXPECT_EQ(std::strlen(result), 10239u);

  std::string tooLong = fits + "a";
  length = static_cast<int32_t>(tooLong.size());
  EXPECT_EQ(UrlEscape(tooLong.c_str(), &length, kEscapeXml), nullptr);
  EXPECT_EQ(length, 3414);

  // Blanks that become "+" add nothing, so a long text of them still fits.
  std::string blanks(10000, ' ');
  blanks += "<";
  length = static_cast<int32_t>(blanks.size());
  ASSERT_NE(UrlEscape(blanks.c_str(), &length, 1), nullptr);
  EXPECT_EQ(length, 10003);
}

TEST(UrlEscape, ResultsShareOneBuffer) {
  const char* first = UrlEscapeString("<", kEscapeXml);
  const char* second = UrlEscapeString(">", kEscapeXml);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "%3E");
}

TEST(UrlUnescape, DecodesInPlace) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  const Case cases[] = {
      {"a%3Cb%2", "a<b\x20"},  // one digit at the end gives the high four bits
      {"100%", "100%"},        // a final "%" stays
      {"a+b", "a+b"},
      {"%41%4a%4A", "AJJ"},
      {"%g1x", "\x01x"},  // a character that is not a digit counts as 0
      {"x%00y", "x"},     // a decoded NUL ends the text
      {"%zz", ""},
      {"%", "%"},
      {"a%3Cb %26 c", "a<b & c"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string buffer = c.text;
    char* result = UrlUnescape(buffer.data());
    EXPECT_EQ(result, buffer.data());
    EXPECT_EQ(std::string(result), c.decoded) << c.text;
  }
}

TEST(UrlUnescape, TheByteFormKeepsADecodedNul) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  const Case cases[] = {
      {"x%00y", std::string("x\0y", 3)},
      {"%00", std::string("\0", 1)},
      {"a%3Cb%2", "a<b\x20"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string buffer = c.text;
    size_t length = 99;
    char* result = UrlUnescapeBytes(buffer.data(), &length);
    EXPECT_EQ(result, buffer.data());
    EXPECT_EQ(std::string(result, length), c.decoded) << c.text;
    EXPECT_EQ(result[length], 0) << c.text;
  }
}

TEST(UrlUnescape, UndoesEscapingWithTheXmlMask) {
  std::string all;
  for (int b = 1; b < 256; b++) all += static_cast<char>(b);
  std::string escaped = UrlEscapeString(all.c_str(), kEscapeXml);
  EXPECT_EQ(std::string(UrlUnescape(escaped.data())), all);
}

TEST(HexDigitValue, DigitsAndEverythingElse) {
  for (int c = 0; c < 256; c++) {
    int expected = 0;
    if (c >= '0' && c <= '9') expected = c - '0';
    if (c >= 'A' && c <= 'F') expected = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') expected = c - 'a' + 10;
    EXPECT_EQ(HexDigitValue(static_cast<char>(c)), expected) << c;
  }
}

// --- Byte buffers.

TEST(ByteBuffer, WriterKeepsOneFreeByteAndGrowsInSteps) {
  ByteBuffer writer = MakeByteWriter();
  EXPECT_EQ(writer.capacity, kByteBufferStep);
  EXPECT_EQ(writer.length, 0u);
  for (uint32_t i = 0; i < kByteBufferStep - 1; i++) ByteBufferAppend(&writer, static_cast<uint8_t>(i));
  EXPECT_EQ(writer.capacity, kByteBufferStep);
  ByteBufferAppend(&writer, 0xAA);
  EXPECT_EQ(writer.capacity, 2 * kByteBufferStep);
  EXPECT_EQ(writer.length, kByteBufferStep);
  EXPECT_EQ(writer.data[kByteBufferStep - 2], static_cast<uint8_t>(kByteBufferStep - 2));
  EXPECT_EQ(writer.data[kByteBufferStep - 1], 0xAA);
  FreeAndNull(&writer.data, __LINE__, "test");
}

TEST(ByteBuffer, ReaderStopsAtItsEnd) {
  const uint8_t bytes[] = {7, 0xFF};
  ByteBuffer reader = MakeByteReader(bytes, 2);
  EXPECT_FALSE(ByteBufferAtEnd(&reader));
  EXPECT_EQ(ByteBufferRead(&reader), 7);
  EXPECT_EQ(ByteBufferRead(&reader), 0xFF);
  EXPECT_TRUE(ByteBufferAtEnd(&reader));
  EXPECT_EQ(ByteBufferRead(&reader), 0);
  EXPECT_EQ(reader.length, 2u);
}

// --- Base64.

std::string Encode(const std::string& bytes) {
  char* result = nullptr;
  uint32_t length = 99;
  EncodeBase64(bytes.data(), static_cast<uint32_t>(bytes.size()), &result, &length);
  EXPECT_NE(result, nullptr);
  std::string text(result ? result : "", result ? length : 0);
  FreeAndNull(&result, __LINE__, "test");
  return text;
}

std::string Decode(const std::string& text) {
  uint8_t* result = nullptr;
  uint32_t length = 99;
  DecodeBase64(text.data(), static_cast<uint32_t>(text.size()), &result, &length);
  EXPECT_NE(result, nullptr);
  std::string bytes(reinterpret_cast<const char*>(result ? result : reinterpret_cast<const uint8_t*>("")),
                    result ? length : 0);
  FreeAndNull(&result, __LINE__, "test");
  return bytes;
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; i++) r += s;
  return r;
}

struct Base64Case {
  const char* label;
  std::string bytes;
  std::string text;
};

const Base64Case kBase64Cases[] = {
    {"empty", "", ""},
    {"one byte", "A", "QQ==\r\n"},
    {"two bytes", "AB", "QUI=\r\n"},
    {"three bytes", "ABC", "QUJD\r\n"},
    {"60 bytes make one full line", Repeat("Man", 20), Repeat("TWFu", 20) + "\r\n"},
    {"61 bytes begin a second line", Repeat("Man", 20) + "M", Repeat("TWFu", 20) + "\r\nTQ==\r\n"},
    {"high bytes", "\xff\xfe\x00"s, "//4A\r\n"},
};

TEST(Base64, EncodesAndDecodesBothWays) {
  for (const Base64Case& c : kBase64Cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Encode(c.bytes), c.text);
    EXPECT_EQ(Decode(c.text), c.bytes);
  }
}

TEST(Base64, DecodingSkipsLineBreaksAndForeignCharacters) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QUI", "AB"},
      {"QQ", "A"},
      {"Q U\r\nJ\tD", "ABC"},
      {"*Q!U-J.D~", "ABC"},  // "-" and "." lie inside the reverse table's span
      {"\x80QU\xffJD", "ABC"},
      {"====\r\n", ""},
      {"", ""},
      // A lone value gives one byte from its six bits.
      {"QUJDQ", std::string("ABC") + "\x40"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.bytes) << c.text;
}

TEST(Base64, LongInputsRoundTripInLinesOf80) {
  std::string bytes;
  for (int i = 0; i < 40000; i++) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  std::string text = Encode(bytes);
  // 13334 groups: 666 full lines of 80 characters and one of 56, each with CR LF.
  EXPECT_EQ(text.size(), 666u * 82 + 58);
  for (size_t line = 0; line < 666; line++) {
    ASSERT_EQ(text.substr(line * 82 + 80, 2), "\r\n") << line;
  }
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(Decode(text), bytes);
}

// The block an append-at-a-time writer ends with for that many bytes: it
// grows by a step whenever the next byte would take its last one.
uint32_t AppendedCapacity(uint32_t length) {
  uint32_t capacity = kByteBufferStep;
  for (uint32_t at = 0; at < length; at++)
    if (at + 1 >= capacity) capacity += kByteBufferStep;
  return capacity;
}

// However the groups are written, the writer's block ends as large as the
// appends would have made it, around each step of its growth, both ways.
TEST(Base64, TheStreamsGrowTheirBlockAsAppendsGrowIt) {
  for (uint32_t size = 12220; size < 12340; size++) {
    SCOPED_TRACE(size);
    std::string bytes;
    for (uint32_t i = 0; i < size; i++) bytes += static_cast<char>((i * 13) & 0xFF);
    ByteBuffer reader = MakeByteReader(bytes.data(), size);
    ByteBuffer writer = MakeByteWriter();
    EncodeBase64Stream(&reader, &writer, kBase64LineLength);
    EXPECT_EQ(writer.capacity, AppendedCapacity(writer.length));
    const std::string text(reinterpret_cast<char*>(writer.data), writer.length);
    FreeAndNull(&writer.data, __LINE__, "test");

    ByteBuffer textReader = MakeByteReader(text.data(), static_cast<uint32_t>(text.size()));
    ByteBuffer decoded = MakeByteWriter();
    DecodeBase64Stream(&textReader, &decoded);
    EXPECT_EQ(decoded.capacity, AppendedCapacity(decoded.length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded.data), decoded.length), bytes);
    FreeAndNull(&decoded.data, __LINE__, "test");
  }
  // Decoded output crossing a step, from text without line breaks; the third
  // step is met at the end of a whole group, which leaves the appends a byte
  // short of room.
  for (uint32_t size :
       {16380u, 16381u, 16382u, 16383u, 16384u, 16385u, 16386u, 49150u, 49151u, 49152u, 49153u}) {
    SCOPED_TRACE(size);
    std::string bytes(size, 'x');
    std::string text = Encode(bytes);
    std::string plain;
    for (char c : text)
      if (c != '\r' && c != '\n') plain += c;
    ByteBuffer reader = MakeByteReader(plain.data(), static_cast<uint32_t>(plain.size()));
    ByteBuffer decoded = MakeByteWriter();
    DecodeBase64Stream(&reader, &decoded);
    EXPECT_EQ(decoded.capacity, AppendedCapacity(decoded.length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded.data), decoded.length), bytes);
    FreeAndNull(&decoded.data, __LINE__, "test");
  }
}

TEST(Base64, Groups) {
  const uint8_t bytes[3] = {'M', 'a', 'n'};
  char out[4];
  EncodeBase64Group(bytes, out, 3);
  EXPECT_EQ(std::string(out, 4), "TWFu");
  EncodeBase64Group(bytes, out, 2);
  EXPECT_EQ(std::string(out, 4), "TWE=");
  EncodeBase64Group(bytes, out, 1);
  EXPECT_EQ(std::string(out, 4), "TQ==");

  const uint8_t values[4] = {19, 22, 5, 46};  // T W F u
  uint8_t decoded[3];
  DecodeBase64Group(values, decoded);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), 3), "Man");
}

TEST(Base64, StreamLineLength) {
  const std::string bytes = Repeat("Man", 5);
  ByteBuffer reader = MakeByteReader(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ByteBuffer writer = MakeByteWriter();
  EncodeBase64Stream(&reader, &writer, 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(writer.data), writer.length),
            "TWFuTWFu\r\nTWFuTWFu\r\nTWFu\r\n");
  FreeAndNull(&writer.data, __LINE__, "test");
}

}  // namespace
