// Text utilities: formatting (also from the string table), the 8-bit, counted
// PascalString and counted UTF-16 UniName forms and the conversions between
// them, comparisons, numbers in any radix, hexadecimal escaping, byte order.
//
// Shared result buffers: a function given a null destination writes into the
// static buffer of its family and returns it; use or copy the result before the
// next call of that family.
//   shared text buffer (256 bytes): FormatText, FormatResource, LoadResourceText,
//     PascalToC, NumberToText, DecimalToText (and NumberToPascal as a side effect)
//   shared counted-string buffer (256 bytes, at most 254 characters):
//     FormatResourcePascal, CToPascal, NumberToPascal
//   name buffer (256 bytes): UniNameToC
//   counted name buffer (256 bytes): UniNameToPascal
//   wide-text buffer (512 bytes): UniToC
//
// Bounds: formatting is bounded by the destination's size and a text that does
// not fit is cut at its end. Names are never cut: UniNameToC, UniNameToPascal,
// UniToC and CToUniName refuse a name that does not fit (empty result), since a
// cut name would name another file. Names convert in the platform's file-name
// code page (kFileNameCharset).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

typedef WCHAR UniChar;

// A counted UTF-16LE name; only the first count units (at most 255) mean anything.
struct UniName {
  uint16_t count;
  UniChar units[255];
};
static_assert(sizeof(UniName) == 512, "UniName is a 16-bit count and 255 units");

constexpr uint16_t kUniNameMax = 255;

// Length byte and up to 255 characters. The helpers that write one put a NUL
// after the last character when it still fits in the 256 bytes.
typedef uint8_t PascalString[256];

// Four 8-bit characters, the first in the most significant byte.
typedef uint32_t FileTypeCode;

constexpr FileTypeCode MakeTypeCode(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}

// --- Formatting and resource strings. String ids are looked up in the program's
// string table. destSize is the room of a given destination (ignored for null).
char* FormatText(char* dest, size_t destSize, const char* format, ...) __attribute__((format(printf, 3, 4)));
char* VFormatText(char* dest, size_t destSize, const char* format, va_list args);
// The variadic forms take the 16-bit id as int, which may name the start of the
// variable arguments.
char* FormatResource(char* dest, size_t destSize, int id, ...);
char* VFormatResource(char* dest, size_t destSize, int16_t id, va_list args);
uint8_t* FormatResourcePascal(uint8_t* dest, int id, ...);
// At most 254 characters and a NUL: dest holds at least 255 bytes.
char* LoadResourceText(char* dest, int16_t id);

// --- PascalStrings. A limit of 0 means no limit; a result keeps at most 255.
uint8_t* CopyPascal(uint8_t* dest, const uint8_t* source, uint16_t limit);
uint8_t* AppendPascal(uint8_t* dest, const uint8_t* source, uint16_t limit);
// dest holds at least 256 bytes.
char* PascalToC(char* dest, const uint8_t* source);
// dest holds a PascalString; a longer text is cut (at 254 in the shared buffer).
uint8_t* CToPascal(uint8_t* dest, const char* text);

// --- Code pages and names.
// Converts the whole input with one iconv converter; the bytes written, or 0 when
// the converter cannot be opened or the conversion stops with an error.
size_t ConvertCharset(const char* target, const char* source, const void* input, size_t inputBytes,
                      void* output, size_t outputRoom);
void CToUniName(UniName* name, const char* text);
// As CToUniName, but a byte that is not valid in the code page becomes the
// lone surrogate 0xDC00 + byte, as on the command line: the name converts
// back to nothing, so it never names another file. Empty when it does not fit.
void CToUniNameKeepingBytes(UniName* name, const char* text);
// False for a name that holds units the code page cannot take.
bool IsNameInCodePage(const UniName* name);
// The name for a message or a log line: as UniNameToC, with each unit the
// code page cannot take shown as U+FFFD. dest holds at least 256 bytes.
char* UniNameToShownText(const UniName* name, char* dest);
// A text for a log line: each control character (C0, DEL and C1) shown as its
// escape (\n, \r, \t) or as '?', so that no name starts a line of its own. dest holds destSize
// bytes (twice the text's length and one suffice); more is cut at a character.
char* EscapeControls(const char* text, char* dest, size_t destSize);
// dest holds at least 256 bytes.
char* UniNameToC(const UniName* name, char* dest);
uint8_t* UniNameToPascal(const UniName* name, uint8_t* dest);
// A NUL-terminated UTF-16 text to 8-bit, at most 255 bytes; dest holds 256.
char* UniToC(const UniChar* text, char* dest);
int16_t CompareUniNames(const UniName* a, const UniName* b);
// Case ignored unless flag is 1; -1, 0, 1, or -2 when the comparison fails.
int16_t CompareText(const char* a, const char* b, int16_t flag);

// --- Numbers.
char* NumberToText(char* dest, int64_t value, int16_t radix, int16_t zero, int16_t unsignedFlag);
// The decimal digits of magnitude at out, unterminated; returns their end.
char* PutDecimalDigits(char* out, uint64_t magnitude);
char* DecimalToText(int64_t value, char* dest);
uint8_t* NumberToPascal(uint8_t* dest, int64_t value, int16_t radix, int16_t zero, int16_t unsignedFlag);
// Exactly width characters and a NUL: dest holds width + 1 bytes.
char* NumberToFixedText(char* dest, uint64_t value, int16_t width);
// The magnitude; the sign goes to *sign (1 or -1).
int64_t TextToNumber(const char* text, int16_t radix, int16_t zero, int16_t* sign);

// --- Names, escaping, byte order.
char* StripExtension(char* text);
// A new heap block (FreeAndNull), at most 2047 characters; null without memory.
char* EscapeHex(const char* text, const char* prefix);
uint32_t StoreBigEndian32(uint32_t* value);
void* ReverseBytes(void* buffer, size_t length);
