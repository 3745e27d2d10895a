// Two codecs that put arbitrary bytes into XML text: percent escaping by
// character class, and Base64 (RFC 4648 alphabet, "=" padding) in CR LF lines.
//
// Shared result buffer: UrlEscape and UrlEscapeString write into one static
// buffer of 10240 bytes; use or copy the result before the next call of either.
#pragma once

#include <cstddef>
#include <cstdint>

// Character classes of percent escaping, chosen by a bit mask: a byte from
// 0x20 to 0x7F stays when its class entry has a bit of the mask; bytes below
// 0x20 and from 0x80 up are always escaped.
//   1 and 2: * - . digits @ A-Z _ a-z
//   4: the bytes of 1, + and /
//   8: blank ! # + , - . / digits : = @ A-Z \ _ a-z |
//   16: blank % \ |
// The intermediate XML escapes with kEscapeXml.
constexpr int16_t kEscapeXml = 8;

// Size of the shared buffer; an escaped text must stay below it.
constexpr int32_t kEscapeBufferSize = 10240;

// The class bits of a byte (0 below 0x20 and from 0x80 up).
uint8_t EscapeClass(uint8_t byte);

// Escapes length bytes of text (a NUL inside is an ordinary byte). When no byte
// needs escaping the text itself comes back and *length is unchanged. Otherwise
// the shared buffer comes back, NUL-terminated, with the escaped length in
// *length: a byte that stays is copied, a blank that does not stay becomes "+",
// any other escaped byte "%XX" (capital digits). Null when the escaped text
// would reach kEscapeBufferSize characters, or for a null text.
const char* UrlEscape(const char* text, int32_t* length, int16_t mask);
// UrlEscape over a NUL-terminated text.
const char* UrlEscapeString(const char* text, int16_t mask);
// Decodes "%XX" in place and returns the text. Non-hexadecimal digits count as
// 0; a "%" followed by a single character decodes that digit alone as the high
// four bits; a final "%" and every "+" stay; a decoded NUL ends the text.
char* UrlUnescape(char* text);
// UrlUnescape that keeps a decoded NUL as a byte of the text, whose decoded
// length it gives; the text is NUL-terminated after it.
char* UrlUnescapeBytes(char* text, size_t* length);
// 0..15 for '0'-'9', 'A'-'F' and 'a'-'f'; 0 for every other character.
uint8_t HexDigitValue(char c);

// A growable byte buffer. As a reader, data and capacity are the caller's
// bytes and their count and length is the read position; as a writer it owns a
// heap block that grows in steps of 16384 bytes and always keeps one free byte
// after its data.
struct ByteBuffer {
  uint8_t* data;
  uint32_t capacity;
  uint32_t length;
};

constexpr uint32_t kByteBufferStep = 16384;

ByteBuffer MakeByteReader(const void* data, uint32_t count);
// A writer with a new block; raises kNoMemory when there is no block.
ByteBuffer MakeByteWriter();
bool ByteBufferAtEnd(const ByteBuffer* buffer);
// The next byte, or 0 at the end.
uint8_t ByteBufferRead(ByteBuffer* buffer);
// Raises kNoMemory when the block cannot grow; the buffer is then unchanged.
void ByteBufferAppend(ByteBuffer* buffer, uint8_t byte);

constexpr int16_t kBase64LineLength = 80;

// One group of 4 characters from count (1..3) bytes; missing bytes count as 0
// and the group ends with 3 - count "=".
void EncodeBase64Group(const uint8_t* bytes, char* out, int16_t count);
// The 3 bytes that 4 six-bit values make.
void DecodeBase64Group(const uint8_t* values, uint8_t* out);
// Appends the reader's bytes to the writer in groups, with CR LF after every
// lineLength / 4 groups and after the last one; nothing for an empty input.
void EncodeBase64Stream(ByteBuffer* reader, ByteBuffer* writer, int16_t lineLength);
// Decodes the reader's text into the writer, skipping every character outside
// the alphabet (line breaks, blanks, "=" and anything else).
void DecodeBase64Stream(ByteBuffer* reader, ByteBuffer* writer);

// Encode in lines of 80 characters, or decode. The result is a new heap block
// (not NUL-terminated) that the caller frees with FreeAndNull, and its length;
// an empty input gives a block of length 0. Exhausted memory raises kNoMemory
// with *result null and *resultLength 0.
void EncodeBase64(const void* data, uint32_t length, char** result, uint32_t* resultLength);
void DecodeBase64(const char* text, uint32_t length, uint8_t** result, uint32_t* resultLength);
