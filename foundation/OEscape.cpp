// Percent escaping and Base64.
#include "foundation/OEscape.h"

#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"

// Converts bytes to and from percent escapes and Base64 text. Escaping looks each byte up in a
// class table built at compile time and writes to one static buffer; unescaping works in place.
// Base64 runs a stream function from a byte reader to a growing byte writer, and RunStream hands
// the writer's block to the caller or frees it when a CFail passes. One structure serves both
// ends: length is the read position in a reader and the count written in a writer.
static const char kUnit[] = "OEscape";

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes that stay under each mask, beyond the letters and digits where noted.
struct ClassRow {
  // Each row has a bit of its own; a caller's mask may join several, and a byte then stays when
  // one of them allows it.
  uint8_t mask;
  bool alphanumeric;
  const char* others;
};

// clang-format off
constexpr ClassRow kClassRows[] = {
    {1, true, "*-.@_"},
    {2, true, "*-.@_"},
    {4, true, "*-.@_+/"},
    {8, true, " !#+,-./:=@\\_|"},
    {16, false, " %\\|"},
};
// clang-format on

struct ClassTable {
  uint8_t bits[0x60];  // 0x20 to 0x7F
};

constexpr bool IsAlphanumeric(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Gathers the rows of a byte into one value: '/' is in rows 4 and 8 and gets 12, a letter gets 15,
// '%' gets 16.
constexpr ClassTable MakeClassTable() {
  ClassTable table{};
  for (const ClassRow& row : kClassRows) {
    for (int c = 0x20; c < 0x80; c++) {
      bool stays = row.alphanumeric && IsAlphanumeric(c);
      for (const char* p = row.others; *p; p++) stays = stays || *p == c;
      if (stays) table.bits[c - 0x20] = static_cast<uint8_t>(table.bits[c - 0x20] | row.mask);
    }
  }
  return table;
}

constexpr ClassTable kClassTable = MakeClassTable();

// Reverse alphabet over '+' to 'z'; -1 for the bytes between that are not in it.
struct ReverseTable {
  int8_t values['z' - '+' + 1];
};

constexpr ReverseTable MakeReverseTable() {
  ReverseTable table{};
  for (auto& v : table.values) v = -1;
  for (int i = 0; i < 64; i++) table.values[kBase64Alphabet[i] - '+'] = static_cast<int8_t>(i);
  return table;
}

constexpr ReverseTable kReverseTable = MakeReverseTable();

int Base64Value(uint8_t c) {
  if (c < '+' || c > 'z') return -1;
  return kReverseTable.values[c - '+'];
}

bool MustEscape(uint8_t byte, int16_t mask) { return (EscapeClass(byte) & mask) == 0; }

// The next text that needs escaping overwrites this one, so a result kept in here must not be
// passed back to UrlEscape.
char gEscapeBuffer[kEscapeBufferSize];

}  // namespace

uint8_t EscapeClass(uint8_t byte) {
  if (byte < 0x20 || byte >= 0x80) return 0;
  return kClassTable.bits[byte - 0x20];
}

// --- Percent escaping.

const char* UrlEscape(const char* text, int32_t* length, int16_t mask) {
  if (!text || !length) return nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  int32_t count = *length > 0 ? *length : 0;
  // The first pass measures the result: an escaped space becomes one '+', another escaped byte
  // three characters. Under mask 1, "a b&" grows from 4 to 6 bytes as "a+b%26".
  int64_t escapedLength = count;
  int32_t escapes = 0;
  for (int32_t i = 0; i < count; i++) {
    if (!MustEscape(bytes[i], mask)) continue;
    escapes++;
    if (bytes[i] != ' ') escapedLength += 2;
  }
  // The caller gets its own pointer back and no terminator is added, so the result may be the
  // input or the static buffer.
  if (escapes == 0) return text;
  // A length equal to the buffer size is too long as well, since the terminator needs a byte; the
  // caller's length stays unchanged.
  if (escapedLength >= kEscapeBufferSize) return nullptr;
  char* out = gEscapeBuffer;
  for (int32_t i = 0; i < count; i++) {
    uint8_t b = bytes[i];
    if (!MustEscape(b, mask)) {
      *out++ = static_cast<char>(b);
    } else if (b == ' ') {
      *out++ = '+';
    } else {
      *out++ = '%';
      *out++ = kHexDigits[b >> 4];
      *out++ = kHexDigits[b & 15];
    }
  }
  *out = 0;
  *length = static_cast<int32_t>(escapedLength);
  return gEscapeBuffer;
}

const char* UrlEscapeString(const char* text, int16_t mask) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  if (n >= static_cast<size_t>(INT32_MAX)) return nullptr;
  auto length = static_cast<int32_t>(n);
  return UrlEscape(text, &length, mask);
}

// A character that is no hex digit counts as 0, so "%zz" decodes to a NUL.
uint8_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

namespace {

// Decodes in place; a decoded NUL ends the text unless keepNul. The decoded length.
size_t Unescape(char* text, bool keepNul) {
  char* out = text;
  const char* in = text;
  while (*in) {
    // A '%' that ends the text is copied; "%4" at the end has its high digit alone and gives 0x40.
    if (in[0] != '%' || in[1] == 0) {
      *out++ = *in++;
      continue;
    }
    auto value = static_cast<uint8_t>(HexDigitValue(in[1]) << 4);
    if (in[2] == 0) {
      in += 2;
    } else {
      value = static_cast<uint8_t>(value | HexDigitValue(in[2]));
      in += 3;
    }
    if (value == 0 && !keepNul) break;
    *out++ = static_cast<char>(value);
  }
  *out = 0;
  return size_t(out - text);
}

}  // namespace

char* UrlUnescape(char* text) {
  if (!text) return nullptr;
  Unescape(text, false);
  return text;
}

// Decoded NULs stay in the text, so length, not strlen, tells where it ends.
char* UrlUnescapeBytes(char* text, size_t* length) {
  size_t n = text ? Unescape(text, true) : 0;
  if (length) *length = n;
  return text;
}

// --- Byte buffers.

ByteBuffer MakeByteReader(const void* data, uint32_t count) {
  // Null data reads as empty input. The const is cast away to share the structure with writers; a
  // reader must not go to ByteBufferAppend, which would write to and resize the caller's memory.
  return ByteBuffer{const_cast<uint8_t*>(static_cast<const uint8_t*>(data)), data ? count : 0, 0};
}

ByteBuffer MakeByteWriter() {
  auto* data = static_cast<uint8_t*>(NewBlock(kByteBufferStep, __LINE__, kUnit));
  ThrowIfNull(data, __LINE__, kUnit);
  return ByteBuffer{data, kByteBufferStep, 0};
}

bool ByteBufferAtEnd(const ByteBuffer* buffer) { return buffer->length >= buffer->capacity; }

uint8_t ByteBufferRead(ByteBuffer* buffer) {
  if (ByteBufferAtEnd(buffer)) return 0;
  return buffer->data[buffer->length++];
}

void ByteBufferAppend(ByteBuffer* buffer, uint8_t byte) {
  // Growth comes one byte before the block is full, so a byte is still free after each append.
  if (uint64_t(buffer->length) + 1 >= buffer->capacity) {
    uint64_t capacity = uint64_t(buffer->capacity) + kByteBufferStep;
    if (capacity > UINT32_MAX) Throw(kNoMemory, __LINE__, kUnit);
    // The separate variable leaves the old block in the buffer when the resize fails, for
    // RunStream to free.
    void* data = ResizeBlock(buffer->data, capacity, __LINE__, kUnit);
    ThrowIfNull(data, __LINE__, kUnit);
    buffer->data = static_cast<uint8_t*>(data);
    buffer->capacity = static_cast<uint32_t>(capacity);
  }
  buffer->data[buffer->length++] = byte;
}

// --- Base64.

void EncodeBase64Group(const uint8_t* bytes, char* out, int16_t count) {
  if (count < 1) count = 1;
  if (count > 3) count = 3;
  // Bytes beyond count are taken as zero and not read. "M" (77) gives the values 19 and 16, so
  // "TQ=="; "Ma" gives "TWE=".
  uint8_t b[3] = {bytes[0], 0, 0};
  if (count > 1) b[1] = bytes[1];
  if (count > 2) b[2] = bytes[2];
  out[0] = kBase64Alphabet[b[0] >> 2];
  out[1] = kBase64Alphabet[((b[0] & 3) << 4) | (b[1] >> 4)];
  out[2] = count > 1 ? kBase64Alphabet[((b[1] & 15) << 2) | (b[2] >> 6)] : '=';
  out[3] = count > 2 ? kBase64Alphabet[b[2] & 63] : '=';
}

void DecodeBase64Group(const uint8_t* values, uint8_t* out) {
  // Joins four 6-bit values into 24 bits: 19, 22, 5 and 46 make 0x4D616E, which is "Man".
  uint32_t bits = (uint32_t(values[0] & 63) << 18) | (uint32_t(values[1] & 63) << 12) |
                  (uint32_t(values[2] & 63) << 6) | uint32_t(values[3] & 63);
  out[0] = static_cast<uint8_t>(bits >> 16);
  out[1] = static_cast<uint8_t>(bits >> 8);
  out[2] = static_cast<uint8_t>(bits);
}

void EncodeBase64Stream(ByteBuffer* reader, ByteBuffer* writer, int16_t lineLength) {
  // Rounds down to whole groups: 10 gives lines of 8 characters, and a length below 8 gives lines
  // of 4.
  int32_t groupsPerLine = lineLength / 4;
  if (groupsPerLine < 1) groupsPerLine = 1;
  int32_t groupsOnLine = 0;
  while (!ByteBufferAtEnd(reader)) {
    // A whole group with room for it and a line's end is written in place,
    // as the appends would write it (they grow the block only at its last byte).
    if (reader->capacity - reader->length >= 3 && uint64_t(writer->length) + 6 < writer->capacity) {
      const uint8_t* in = reader->data + reader->length;
      reader->length += 3;
      EncodeBase64Group(in, reinterpret_cast<char*>(writer->data + writer->length), 3);
      writer->length += 4;
    } else {
      uint8_t bytes[3] = {0, 0, 0};
      int16_t count = 0;
      while (count < 3 && !ByteBufferAtEnd(reader)) bytes[count++] = ByteBufferRead(reader);
      char group[4];
      EncodeBase64Group(bytes, group, count);
      for (char c : group) ByteBufferAppend(writer, static_cast<uint8_t>(c));
    }
    // The last line gets its CR LF too, and just one when the last group also fills the line;
    // empty input writes none.
    if (++groupsOnLine == groupsPerLine || ByteBufferAtEnd(reader)) {
      ByteBufferAppend(writer, 13);
      ByteBufferAppend(writer, 10);
      groupsOnLine = 0;
    }
  }
}

void DecodeBase64Stream(ByteBuffer* reader, ByteBuffer* writer) {
  while (!ByteBufferAtEnd(reader)) {
    // Four letters of the alphabet in a row with room for their bytes are a
    // whole group, decoded in place as the loop below would decode them.
    if (reader->capacity - reader->length >= 4 && uint64_t(writer->length) + 3 < writer->capacity) {
      const uint8_t* in = reader->data + reader->length;
      const int a = Base64Value(in[0]), b = Base64Value(in[1]), c = Base64Value(in[2]),
                d = Base64Value(in[3]);
      // A single -1 makes the joined value negative.
      if ((a | b | c | d) >= 0) {
        reader->length += 4;
        const uint8_t values[4] = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
        DecodeBase64Group(values, writer->data + writer->length);
        writer->length += 3;
        continue;
      }
    }
    uint8_t values[4] = {0, 0, 0, 0};
    int n = 0;
    while (n < 4) {
      // Bytes outside the alphabet, line ends and '=' among them, are skipped without ending the
      // group; fewer than four letters are gathered only when the input runs out.
      int value = -1;
      while (value < 0 && !ByteBufferAtEnd(reader)) value = Base64Value(ByteBufferRead(reader));
      if (value < 0) break;
      values[n++] = static_cast<uint8_t>(value);
    }
    uint8_t bytes[3];
    DecodeBase64Group(values, bytes);
    // Two letters carry one whole byte and three carry two; a lone letter still gives one, "T"
    // giving 19 << 2 = 76. No letters give nothing, as when just line ends were left.
    int produced = n > 1 ? n - 1 : n;
    for (int i = 0; i < produced; i++) ByteBufferAppend(writer, bytes[i]);
  }
}

namespace {

// On success the caller owns the block: resultLength bytes without a terminator, and not null even
// for empty input.
template <typename Out>
void RunStream(const void* input, uint32_t length, Out** result, uint32_t* resultLength,
               void (*stream)(ByteBuffer*, ByteBuffer*)) {
  *result = nullptr;
  *resultLength = 0;
  ByteBuffer reader = MakeByteReader(input, length);
  ByteBuffer writer = MakeByteWriter();
  try {
    stream(&reader, &writer);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    FreeAndNull(&writer.data, __LINE__, kUnit);
    throw;
  }
  *result = reinterpret_cast<Out*>(writer.data);
  *resultLength = writer.length;
}

// Binds the line length so that the encoder fits the two-argument stream type of RunStream.
void EncodeInLines(ByteBuffer* reader, ByteBuffer* writer) {
  EncodeBase64Stream(reader, writer, kBase64LineLength);
}

}  // namespace

void EncodeBase64(const void* data, uint32_t length, char** result, uint32_t* resultLength) {
  RunStream(data, length, result, resultLength, EncodeInLines);
}

void DecodeBase64(const char* text, uint32_t length, uint8_t** result, uint32_t* resultLength) {
  RunStream(text, length, result, resultLength, DecodeBase64Stream);
}
