// Code-page conversion: CUnicode, one iconv conversion between UTF-16LE and the
// code page of a TextEncoding number, and the stand-alone converters between
// UTF-8, UTF-16LE and Latin-1. Also the one place that opens iconv converters:
// charset names are written as GNU libiconv spells them and go through one
// table to glibc's names; a name glibc lacks opens no converter.
#pragma once

#include <iconv.h>

#include <cstdint>

#include "foundation/OAlloc.h"

// A code page: Macintosh script codes (0 to 7, 25, 29), 126 for UTF-8 and the
// text-encoding numbers 0x416, 0x41D, 0x420 to 0x423 and 0x500 to 0x507.
typedef uint32_t TextEncoding;

// The charset of an encoding, as libiconv names it ("MacRoman" for numbers
// outside the table).
const char* CharsetOfEncoding(TextEncoding encoding);

// glibc's name for a charset name (case ignored): the table's entry for the
// names this program uses, null when glibc lacks that charset, and the name
// itself for names outside the table.
const char* SystemCharsetName(const char* name);

// iconv_open through SystemCharsetName on both names; the failure value
// (iconv_t)-1 when either name is unknown or carries a "//" suffix.
iconv_t OpenCharsetConverter(const char* target, const char* source);

// The iconv failure value.
inline iconv_t NoConverter() { return reinterpret_cast<iconv_t>(-1); }

// A converter as OpenCharsetConverter opens one, taken from the thread's few
// kept converters when one of those names is free: opening a code page's
// converter loads its module again once the last one was closed. Hand it
// back with the same names to ReturnCharsetConverter, which resets and keeps
// it (or closes it when the thread keeps enough).
iconv_t TakeCharsetConverter(const char* target, const char* source);
void ReturnCharsetConverter(iconv_t converter, const char* target, const char* source);

// Directions of a CUnicode.
constexpr int16_t kToUnicode = 0;    // code page to UTF-16LE
constexpr int16_t kFromUnicode = 1;  // UTF-16LE to code page

class CUnicode : public CBase {
 public:
  // Never fails: an unknown charset or a direction other than 0 and 1 leaves
  // the descriptor at the failure value and every conversion gives nothing.
  CUnicode(TextEncoding encoding, int16_t direction);
  ~CUnicode() override;
  CUnicode(const CUnicode&) = delete;
  CUnicode& operator=(const CUnicode&) = delete;

  // Direction 0: the byte in the low 8 bits to its first UTF-16 unit; direction
  // 1: the unit in the low 16 bits to its first byte. 0 when nothing converts.
  virtual int32_t ConvertChar(int32_t value);
  // Converts the whole input and flushes the converter, so that no state passes
  // to the next call; the bytes written, or 0 when the converter is not open or
  // the conversion fails anywhere (a character the target lacks, a malformed or
  // incomplete sequence, too little room). A failed conversion resets the
  // converter.
  virtual int32_t Convert(const void* input, int32_t inputLength, void* output, int32_t outputSize);

  iconv_t descriptor;
  int16_t direction;
  const char* charsetName;  // the code-page side, as CharsetOfEncoding names it
};

// The UTF converters. Each takes the output with its capacity and the input with
// its length, both counts by address; on return *outputCount holds the bytes
// written and *inputCount the input bytes consumed (whole characters only).
// The result is the bytes written, -2 for malformed input (the counts then tell
// how far the conversion got) or -1 for a missing argument. A full output or
// input that ends inside a character is not an error: the input count tells
// where to resume.
int32_t Utf8ToUtf16(void* output, int32_t* outputCount, const void* input, int32_t* inputCount);
int32_t Utf16ToUtf8(void* output, int32_t* outputCount, const void* input, int32_t* inputCount);
// Characters above U+00FF become '?'.
int32_t Utf8ToLatin1(void* output, int32_t* outputCount, const void* input, int32_t* inputCount);
