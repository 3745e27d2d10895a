// Fuzz target of the byte codecs: percent escaping and unescaping, Base64 both
// ways, and code-page conversion both ways for every encoding of the table.
// Output buffers are heap blocks of exactly the size offered, so that a write
// past the room given is caught. The first byte picks the codec, the second
// its mask or the room offered; the rest is the input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/OAlloc.h"
#include "foundation/OEscape.h"
#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "foundation/OUnicode.h"

namespace {

const char kUnit[] = "CodecsTarget";

// Every encoding of the code-page table, and one outside it.
constexpr TextEncoding kEncodings[] = {0,     1,     2,     3,     4,     5,     6,     7,     25,
                                       29,    126,   0x416, 0x41D, 0x420, 0x421, 0x422, 0x423, 0x500,
                                       0x501, 0x502, 0x503, 0x504, 0x505, 0x506, 0x507, 0x9999};

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "codec check failed: %s\n", what);
  std::abort();
}

// A heap block of exactly size bytes (at least one, so that the pointer is
// valid; a room of 0 is still offered as 0).
struct Room {
  explicit Room(size_t size) : bytes(static_cast<uint8_t*>(std::malloc(size ? size : 1))) {}
  ~Room() { std::free(bytes); }
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;
  uint8_t* bytes;
};

void Escape(const uint8_t* data, size_t size, int16_t mask) {
  Room text(size);
  std::memcpy(text.bytes, data, size);
  int32_t length = static_cast<int32_t>(size);
  const char* escaped = UrlEscape(reinterpret_cast<const char*>(text.bytes), &length, mask);
  if (escaped && escaped != reinterpret_cast<const char*>(text.bytes)) {
    Check(length >= 0 && length < kEscapeBufferSize, "escaped length within the buffer");
    Check(std::strlen(escaped) == static_cast<size_t>(length), "escaped text is its length");
  }
}

void Unescape(const uint8_t* data, size_t size) {
  Room text(size + 1);
  std::memcpy(text.bytes, data, size);
  text.bytes[size] = 0;
  size_t before = std::strlen(reinterpret_cast<char*>(text.bytes));
  char* result = UrlUnescape(reinterpret_cast<char*>(text.bytes));
  Check(std::strlen(result) <= before, "unescaping never lengthens");
}

void Base64RoundTrip(const uint8_t* data, size_t size) {
  char* encoded = nullptr;
  uint32_t encodedLength = 0;
  EncodeBase64(data, static_cast<uint32_t>(size), &encoded, &encodedLength);
  uint8_t* decoded = nullptr;
  uint32_t decodedLength = 0;
  DecodeBase64(encoded, encodedLength, &decoded, &decodedLength);
  Check(decodedLength == size && (size == 0 || std::memcmp(decoded, data, size) == 0), "Base64 round trip");
  FreeAndNull(&encoded, __LINE__, kUnit);
  FreeAndNull(&decoded, __LINE__, kUnit);
}

void Base64Decode(const uint8_t* data, size_t size) {
  uint8_t* decoded = nullptr;
  uint32_t decodedLength = 0;
  DecodeBase64(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), &decoded, &decodedLength);
  Check(decodedLength <= size, "decoding never lengthens");
  FreeAndNull(&decoded, __LINE__, kUnit);
}

void CodePages(const uint8_t* data, size_t size, uint8_t roomByte) {
  // The room offered: a share of the input's size or of its double.
  size_t room = (size * 2 + 8) * roomByte / 255;
  for (TextEncoding encoding : kEncodings) {
    for (int16_t direction : {kToUnicode, kFromUnicode}) {
      CUnicode converter(encoding, direction);
      Room out(room);
      int32_t written =
          converter.Convert(data, static_cast<int32_t>(size), out.bytes, static_cast<int32_t>(room));
      Check(written >= 0 && static_cast<size_t>(written) <= room, "conversion within its room");
      if (size > 0)
        converter.ConvertChar(direction == kToUnicode ? data[0] : data[0] | (data[size - 1] << 8));
    }
    const char* charset = CharsetOfEncoding(encoding);
    for (bool toUnicode : {true, false}) {
      Room out(room);
      size_t written = toUnicode ? ConvertCharset("UTF-16LE", charset, data, size, out.bytes, room)
                                 : ConvertCharset(charset, "UTF-16LE", data, size, out.bytes, room);
      Check(written <= room, "charset conversion within its room");
    }
  }
}

typedef int32_t (*UtfConverter)(void*, int32_t*, const void*, int32_t*);

void Utf(const uint8_t* data, size_t size, uint8_t roomByte) {
  const UtfConverter converters[] = {Utf8ToUtf16, Utf16ToUtf8, Utf8ToLatin1};
  size_t room = (size * 2 + 8) * roomByte / 255;
  for (UtfConverter convert : converters) {
    Room out(room);
    int32_t outputCount = static_cast<int32_t>(room);
    int32_t inputCount = static_cast<int32_t>(size);
    int32_t result = convert(out.bytes, &outputCount, data, &inputCount);
    Check(outputCount >= 0 && static_cast<size_t>(outputCount) <= room, "UTF output within its room");
    Check(inputCount >= 0 && static_cast<size_t>(inputCount) <= size, "UTF input consumed within its length");
    Check(result < 0 || result == outputCount, "UTF result is the bytes written");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t codec = data[0];
  uint8_t parameter = data[1];
  data += 2;
  size -= 2;
  try {
    switch (codec % 6) {
      case 0:
        Escape(data, size, static_cast<int16_t>(parameter & 0x1F));
        break;
      case 1:
        Unescape(data, size);
        break;
      case 2:
        Base64RoundTrip(data, size);
        break;
      case 3:
        Base64Decode(data, size);
        break;
      case 4:
        CodePages(data, size, parameter);
        break;
      case 5:
        Utf(data, size, parameter);
        break;
    }
  } catch (const CFail&) {
    // Exhausted memory is an ordinary result.
  }
  return 0;
}
