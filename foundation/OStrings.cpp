// Text utilities.
#include "foundation/OStrings.h"

#include <iconv.h>

#include <cstdio>
#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OUnicode.h"
#include "platform/kernel.h"
#include "platform/resources.h"

namespace {

// Builds and converts the program's short texts: formatted messages, length-prefixed Pascal
// strings, UTF-16 names, numbers and escaped text. Formatting ends in VFormatText, and names
// become bytes through NameToBytes, which copies ASCII itself and leaves the rest to
// ConvertCharset and iconv. Many functions accept a null destination and then answer in one of
// these static buffers, so the result lasts only until the next call that uses the same buffer,
// and two threads must not share them. A name that cannot be converted whole comes out empty, not
// cut.
char gTextBuffer[256];
uint8_t gPascalBuffer[256];
char gNameBuffer[256];
uint8_t gNamePascalBuffer[256];
char gWideBuffer[512];

constexpr size_t kPascalMax = 255;
constexpr size_t kSharedPascalMax = 254;  // length byte, characters and NUL in 256 bytes
// Leaves one of 256 bytes free, for the NUL in UniNameToC and for the length byte in
// UniNameToPascal.
constexpr size_t kNameRoom = 255;         // bytes of an 8-bit name

// Sets the length and, when it still fits in the 256 bytes, a NUL after the text.
void SetPascalLength(uint8_t* p, size_t length) {
  p[0] = static_cast<uint8_t>(length);
  // A text of 255 characters fills the whole string and gets no NUL, so readers must go by the
  // length byte.
  if (length + 1 < sizeof(PascalString)) p[length + 1] = 0;
}

// Caps a count larger than the array, so that no loop or conversion reads past the units.
uint16_t NameCount(const UniName* name) { return name->count > kUniNameMax ? kUniNameMax : name->count; }

// The file-name code page is UTF-8, in which a name of ASCII alone (nearly
// every name) is its units' low bytes: those convert without iconv.
constexpr bool IsUtf8(const char* charset) {
  const char kUtf8[] = "UTF-8";
  // The loop takes in the closing NUL, so a longer name that begins with "UTF-8" does not match,
  // and a shorter one stops at its own NUL.
  for (size_t i = 0; i < sizeof kUtf8; i++)
    if (charset[i] != kUtf8[i]) return false;
  return true;
}
static_assert(IsUtf8(kFileNameCharset), "ASCII names convert byte for unit");

// Converts a name's units into 8-bit text of at most room bytes; 0 when it
// does not fit or cannot be converted.
size_t NameToBytes(const UniChar* units, size_t count, char* out, size_t room) {
  if (count == 0) return 0;
  // A unit takes at least one byte in UTF-8, so a count above the room cannot fit and skips the
  // quick copy.
  if (count <= room) {
    size_t i = 0;
    while (i < count && units[i] < 0x80) {
      out[i] = char(units[i]);
      i++;
    }
    // One unit outside ASCII drops the quick copy: the conversion below starts again from the
    // first unit and overwrites the bytes written so far.
    if (i == count) return count;
  }
  return ConvertCharset(kFileNameCharset, "UTF-16LE", units, count * sizeof(UniChar), out, room);
}

}  // namespace

// --- Formatting.

namespace {

// The plain formats most texts are made with (names such as "row%03d":
// literal text with %d, %0Nd, %s and %%) as vsnprintf writes them, cut to
// the room as it cuts them. A first pass looks at the format and the texts
// given without writing, so that any other conversion, a null text or one
// that lies in the destination is left to the caller, args untouched.
// Whether the text, with its NUL, shares a byte with the destination.
bool Overlaps(const char* text, const char* dest, size_t destSize) {
  // Compares addresses as integers, since ordering pointers into different arrays is not defined.
  // Both ranges are half open: "ab" at 100 covers 100 to 102, so a destination at 102 overlaps its
  // NUL and one at 103 does not.
  const auto from = reinterpret_cast<uintptr_t>(text);
  const auto to = from + std::strlen(text) + 1;
  const auto begin = reinterpret_cast<uintptr_t>(dest);
  return from < begin + destSize && begin < to;
}

template <bool kWrite>
bool FormatPlainPass(char* dest, size_t destSize, const char* format, va_list args) {
  va_list taken;
  // Each pass walks its own copy, so the second starts at the first argument again and vsnprintf
  // can still use args if the format is not plain.
  va_copy(taken, args);
  size_t at = 0;
  auto put = [&](char c) {
    if constexpr (kWrite) {
      // Keeps the last byte for the NUL, while the position counts on past the cut so that the end
      // knows the text was too long.
      if (at + 1 < destSize) dest[at] = c;
    }
    at++;
  };
  bool plain = true;
  for (const char* f = format; plain && *f; f++) {
    if (*f != '%') {
      put(*f);
      continue;
    }
    f++;
    if (*f == '%') {
      put('%');
    } else if (*f == 's') {
      const char* text = va_arg(taken, const char*);
      if (!text || Overlaps(text, dest, destSize)) {
        plain = false;
      } else {
        for (; *text; text++) put(*text);
      }
    } else if (*f == 'd' || (*f == '0' && f[1] >= '1' && f[1] <= '9' && f[2] == 'd')) {
      int width = 0;
      if (*f == '0') {
        width = f[1] - '0';
        // Moves to the 'd', which the loop then steps over.
        f += 2;
      }
      const int value = va_arg(taken, int);
      char digits[24];
      // Widened before it is negated, because the lowest int has no positive counterpart in 32
      // bits.
      const char* end = PutDecimalDigits(digits, value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value));
      const int count = int(end - digits);
      if (value < 0) put('-');
      // The sign counts toward the width and comes before the zeros: with "%03d", 7 becomes "007"
      // and -7 becomes "-07".
      for (int pad = count + (value < 0 ? 1 : 0); pad < width; pad++) put('0');
      for (int i = 0; i < count; i++) put(digits[i]);
    } else {
      // A '%' that ends the format lands here too, and clearing plain stops the loop before it
      // reads beyond the NUL.
      plain = false;
    }
  }
  va_end(taken);
  // "abcdef" with a destSize of 4 leaves the position at 6, so the NUL goes to index 3 and the
  // text is "abc".
  if constexpr (kWrite) dest[at + 1 < destSize ? at : destSize - 1] = 0;
  return plain;
}

bool FormatPlainText(char* dest, size_t destSize, const char* format, va_list args) {
  // The writing pass runs only after the whole format has been accepted; otherwise a text lying in
  // the destination would be overwritten before vsnprintf could read it.
  return FormatPlainPass<false>(dest, destSize, format, args) &&
         FormatPlainPass<true>(dest, destSize, format, args);
}

}  // namespace

char* VFormatText(char* dest, size_t destSize, const char* format, va_list args) {
  if (!dest) {
    dest = gTextBuffer;
    destSize = sizeof gTextBuffer;
  }
  // Must come before the plain pass, whose closing NUL needs at least one byte of room.
  if (destSize == 0) return dest;
  if (FormatPlainText(dest, destSize, format, args)) return dest;
  int n = std::vsnprintf(dest, destSize, format, args);
  if (n < 0) dest[0] = 0;
  return dest;
}

char* FormatText(char* dest, size_t destSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* result = VFormatText(dest, destSize, format, args);
  va_end(args);
  return result;
}

char* VFormatResource(char* dest, size_t destSize, int16_t id, va_list args) {
  // A local buffer, because with a null dest the finished text goes to the shared buffer and would
  // overwrite a format loaded there.
  char format[256];
  LoadResourceText(format, id);
  return VFormatText(dest, destSize, format, args);
}

// id is an int and is narrowed afterwards: va_start is undefined on a last parameter whose type is
// promoted, as int16_t is.
char* FormatResource(char* dest, size_t destSize, int id, ...) {
  va_list args;
  va_start(args, id);
  char* result = VFormatResource(dest, destSize, int16_t(id), args);
  va_end(args);
  return result;
}

uint8_t* FormatResourcePascal(uint8_t* dest, int id, ...) {
  char text[256];
  va_list args;
  va_start(args, id);
  VFormatResource(text, sizeof text, int16_t(id), args);
  va_end(args);
  return CToPascal(dest, text);
}

char* LoadResourceText(char* dest, int16_t id) {
  if (!dest) dest = gTextBuffer;
  // Leaves an empty text when no string can be loaded for the id.
  dest[0] = 0;
  LoadStringA(nullptr, static_cast<uint16_t>(id), dest, 255);
  return dest;
}

// --- PascalStrings.

uint8_t* CopyPascal(uint8_t* dest, const uint8_t* source, uint16_t limit) {
  size_t n = source[0];
  // A limit of 0 means no limit.
  if (limit != 0 && n > limit) n = limit;
  std::memmove(dest + 1, source + 1, n);
  SetPascalLength(dest, n);
  return dest;
}

uint8_t* AppendPascal(uint8_t* dest, const uint8_t* source, uint16_t limit) {
  size_t have = dest[0];
  size_t n = source[0];
  if (limit != 0 && n > limit) n = limit;
  // Cuts the addition to what the length byte can count: 250 characters plus 10 become 255, with 5
  // taken.
  if (have + n > kPascalMax) n = kPascalMax - have;
  std::memmove(dest + 1 + have, source + 1, n);
  SetPascalLength(dest, have + n);
  return dest;
}

char* PascalToC(char* dest, const uint8_t* source) {
  if (!dest) dest = gTextBuffer;
  // The length is read before the move, so a Pascal string can be turned into C text in its own
  // buffer, where its length byte is overwritten.
  size_t n = source[0];
  std::memmove(dest, source + 1, n);
  dest[n] = 0;
  return dest;
}

uint8_t* CToPascal(uint8_t* dest, const char* text) {
  size_t max = kPascalMax;
  if (!dest) {
    dest = gPascalBuffer;
    max = kSharedPascalMax;
  }
  size_t n = strnlen(text, max);
  std::memmove(dest + 1, text, n);
  SetPascalLength(dest, n);
  return dest;
}

// --- Code pages and names.

size_t ConvertCharset(const char* target, const char* source, const void* input, size_t inputBytes,
                      void* output, size_t outputRoom) {
  iconv_t converter = TakeCharsetConverter(target, source);
  if (converter == NoConverter()) return 0;
  char* in = const_cast<char*>(static_cast<const char*>(input));
  char* out = static_cast<char*>(output);
  size_t inLeft = inputBytes, outLeft = outputRoom;
  size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
  // The call without input writes any closing sequence a stateful charset needs; it too must fit
  // in the room.
  if (result != static_cast<size_t>(-1)) result = iconv(converter, nullptr, nullptr, &out, &outLeft);
  // Given back before the result is judged, so a failed conversion does not keep the converter.
  ReturnCharsetConverter(converter, target, source);
  // Failure and empty input both give 0; a caller that must tell them apart looks at its own input
  // length, as IsNameInCodePage does with the count.
  if (result == static_cast<size_t>(-1) || inLeft != 0) return 0;
  return outputRoom - outLeft;
}

void CToUniName(UniName* name, const char* text) {
  size_t n = std::strlen(text);
  // ASCII alone, as NameToBytes.
  if (n <= kUniNameMax) {
    size_t i = 0;
    while (i < n && static_cast<uint8_t>(text[i]) < 0x80) {
      name->units[i] = UniChar(text[i]);
      i++;
    }
    if (i == n) {
      name->count = static_cast<uint16_t>(n);
      return;
    }
  }
  size_t bytes = ConvertCharset("UTF-16LE", kFileNameCharset, text, n, name->units, sizeof name->units);
  // Text that is too long or not valid in the code page converts to 0 bytes, so the name is empty
  // whatever was left in the units.
  name->count = static_cast<uint16_t>(bytes / sizeof(UniChar));
}

void CToUniNameKeepingBytes(UniName* name, const char* text) {
  std::u16string units = BytesAsUtf16(text, std::strlen(text));
  // Too many units give an empty name instead of a cut one, which would name another file; Browse
  // tests the count for this.
  if (units.size() > kUniNameMax) units.clear();
  std::memcpy(name->units, units.data(), units.size() * sizeof(UniChar));
  name->count = static_cast<uint16_t>(units.size());
}

bool IsNameInCodePage(const UniName* name) {
  char converted[kNameRoom + 1];
  return name->count == 0 || UniNameToC(name, converted)[0] != 0;
}

namespace {

// The control characters a log line shows by their escape; any other is '?'.
constexpr struct {
  char control;
  char shown;
} kControlEscapes[] = {{'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};

}  // namespace

char* EscapeControls(const char* text, char* dest, size_t destSize) {
  if (destSize == 0) return dest;
  size_t n = 0;
  for (const char* c = text; *c; c++) {
    uint8_t byte = uint8_t(*c);
    char shown[2] = {*c, 0};
    // U+0080 to U+009F, the C1 controls, are two bytes in UTF-8: shown as one '?'.
    const bool c1 = byte == 0xC2 && uint8_t(c[1]) >= 0x80 && uint8_t(c[1]) <= 0x9F;
    if (c1) {
      shown[0] = '?';
      c++;
    } else if (byte < 0x20 || byte == 0x7F) {
      shown[0] = '?';
      for (const auto& e : kControlEscapes)
        if (*c == e.control) shown[0] = '\\', shown[1] = e.shown;
    }
    size_t width = shown[1] ? 2 : 1;
    // Stops while a byte is left for the NUL, so a two-character escape is written whole or not at
    // all.
    if (n + width >= destSize) {
      // A character cut in its middle goes whole.
      if ((byte & 0xC0) == 0x80) {
        // Steps back over the bytes already written to the lead byte. With a destSize of 2, "é"
        // (C3 A9) has C3 written when A9 no longer fits; n returns to 0 and the text is empty.
        do n--;
        while (n > 0 && (uint8_t(dest[n]) & 0xC0) == 0x80);
      }
      break;
    }
    std::memcpy(dest + n, shown, width);
    n += width;
  }
  dest[n] = 0;
  return dest;
}

char* UniNameToShownText(const UniName* name, char* dest) {
  if (!dest) dest = gNameBuffer;
  UniNameToC(name, dest);
  if (dest[0] || name->count == 0) return dest;
  // Works on a copy, so the caller's name keeps its units and still names the same file.
  UniName shown = *name;
  uint16_t count = NameCount(&shown);
  for (uint16_t i = 0; i < count; i++) {
    UniChar unit = shown.units[i];
    bool lead = unit >= 0xD800 && unit <= 0xDBFF;
    bool trail = i + 1 < count && shown.units[i + 1] >= 0xDC00 && shown.units[i + 1] <= 0xDFFF;
    // A proper surrogate pair is one character and is skipped whole; only a surrogate without its
    // partner is replaced below, since that is what UTF-8 cannot hold.
    if (lead && trail) {
      i++;
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) shown.units[i] = 0xFFFD;
  }
  // A name refused for its length is still empty after this.
  return UniNameToC(&shown, dest);
}

char* UniNameToC(const UniName* name, char* dest) {
  if (!dest) dest = gNameBuffer;
  size_t n = NameToBytes(name->units, NameCount(name), dest, kNameRoom);
  dest[n] = 0;
  return dest;
}

uint8_t* UniNameToPascal(const UniName* name, uint8_t* dest) {
  if (!dest) dest = gNamePascalBuffer;
  // The length byte is written separately and no NUL follows the text, unlike CToPascal.
  size_t n = NameToBytes(name->units, NameCount(name), reinterpret_cast<char*>(dest + 1), kNameRoom);
  dest[0] = static_cast<uint8_t>(n);
  return dest;
}

char* UniToC(const UniChar* text, char* dest) {
  if (!dest) dest = gWideBuffer;
  size_t count = 0;
  while (text[count]) count++;
  size_t n = NameToBytes(text, count, dest, kNameRoom);
  dest[n] = 0;
  return dest;
}

int16_t CompareUniNames(const UniName* a, const UniName* b) {
  uint16_t na = NameCount(a), nb = NameCount(b);
  for (uint16_t i = 0; i < na && i < nb; i++) {
    // Orders by the units' numeric values, with case significant; when one name begins the other,
    // the shorter comes first.
    if (a->units[i] != b->units[i]) return a->units[i] < b->units[i] ? -1 : 1;
  }
  if (na == nb) return 0;
  return na < nb ? -1 : 1;
}

int16_t CompareText(const char* a, const char* b, int16_t flag) {
  if (!a || !b) return -1;
  DWORD flags = flag == 1 ? 0 : NORM_IGNORECASE;
  // CompareString answers 1, 2 or 3 for less, equal and greater, so taking 2 away gives -1, 0 or
  // 1. A null text gives -1 above, even when both are null.
  return static_cast<int16_t>(CompareStringA(LOCALE_SYSTEM_DEFAULT, flags, a, -1, b, -1) - 2);
}

// --- Numbers.

// Two digits a step, from the last digit's place back.
char* PutDecimalDigits(char* out, uint64_t magnitude) {
  if (magnitude < 10) {
    *out = char('0' + int(magnitude));
    return out + 1;
  }
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // At most 20 digits: 10^19 is the highest power of ten below 2^64.
  int digits = 2;
  for (uint64_t bound = 100; digits < 20 && magnitude >= bound; bound *= 10) digits++;
  char* const end = out + digits;
  char* at = end;
  // 12345 has 5 digits: "45" goes to the last two places, then "23", and the remaining 1 is
  // written alone in front.
  while (magnitude >= 100) {
    const unsigned pair = unsigned(magnitude % 100) * 2;
    magnitude /= 100;
    *--at = kPairs[pair + 1];
    *--at = kPairs[pair];
  }
  if (magnitude >= 10) {
    const unsigned pair = unsigned(magnitude) * 2;
    *--at = kPairs[pair + 1];
    *--at = kPairs[pair];
  } else {
    *--at = char('0' + int(magnitude));
  }
  return end;
}

char* NumberToText(char* dest, int64_t value, int16_t radix, int16_t zero, int16_t unsignedFlag) {
  if (!dest) dest = gTextBuffer;
  char* out = dest;
  if (radix < 2) {
    *out = 0;
    return dest;
  }
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (!unsignedFlag && value < 0) {
    // Negated as an unsigned number, which also holds for the lowest int64_t. The sign character
    // lies three below zero: for '0' (48) that is 45, '-'.
    magnitude = 0 - magnitude;
    *out++ = static_cast<char>(zero - 3);
  }
  // Enough for 64 binary digits, the longest a 64-bit value can need.
  char digits[64];
  int count = 0;
  // Decimal, nearly every number written, two digits a step.
  if (radix == 10 && zero == '0') {
    *PutDecimalDigits(out, magnitude) = 0;
    return dest;
  }
  do {
    int d = static_cast<int>(magnitude % static_cast<uint64_t>(radix));
    int c = zero + d;
    // Digits above 9 are capital letters whatever zero is: 10 + 55 is 65, 'A'. In radix 16, 255
    // gives 15 twice and becomes "FF".
    if (c > zero + 9) c = d + 55;
    digits[count++] = static_cast<char>(c);
    magnitude /= static_cast<uint64_t>(radix);
  } while (magnitude != 0 && count < 64);
  while (count > 0) *out++ = digits[--count];
  *out = 0;
  return dest;
}

char* DecimalToText(int64_t value, char* dest) { return NumberToText(dest, value, 10, '0', 0); }

uint8_t* NumberToPascal(uint8_t* dest, int64_t value, int16_t radix, int16_t zero, int16_t unsignedFlag) {
  // The number passes through the shared text buffer, so a text still kept there is lost.
  return CToPascal(dest, NumberToText(nullptr, value, radix, zero, unsignedFlag));
}

char* NumberToFixedText(char* dest, uint64_t value, int16_t width) {
  if (width < 0) width = 0;
  dest[width] = 0;
  // Fills from the right and drops higher digits: with width 3, 7 becomes "007" and 1234 becomes
  // "234". dest needs width + 1 bytes.
  for (int i = width - 1; i >= 0; i--) {
    dest[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return dest;
}

// Returns the magnitude alone; the caller applies *sign, so "-12" gives 12 with a sign of -1.
// Reading stops at the first character that is no digit in the radix.
int64_t TextToNumber(const char* text, int16_t radix, int16_t zero, int16_t* sign) {
  *sign = 1;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (*p && *p == zero - 3) {
    *sign = -1;
    p++;
  }
  uint64_t value = 0;
  // Decimal, nearly every number read: only the ten digits go on.
  if (radix == 10 && zero == '0') {
    // As an unsigned number, a character below '0' wraps to a large value, so one comparison
    // refuses both sides, the closing NUL included.
    for (; static_cast<unsigned>(*p - '0') <= 9; p++) value = value * 10 + static_cast<uint64_t>(*p - '0');
    return static_cast<int64_t>(value);
  }
  for (; *p; p++) {
    int digit = *p - zero;
    if (digit > 9) {
      // Only capital letters stand for digits above 9; ':' to '@' end the number.
      digit = *p - 55;
      // ':' is 58, and 58 - 55 is 3, below the first letter digit, so the number ends; 'A' is 65
      // and gives 10.
      if (digit < 10) break;
    }
    if (digit < 0 || digit >= radix) break;
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
  }
  return static_cast<int64_t>(value);
}

// --- Names, escaping, byte order.

char* StripExtension(char* text) {
  // Only the last dot counts: "a.tar.gz" becomes "a.tar", and ".profile" becomes empty. Meant for
  // a bare name, since a dot in a folder would be found too.
  char* dot = std::strrchr(text, '.');
  if (dot) *dot = 0;
  return text;
}

char* EscapeHex(const char* text, const char* prefix) {
  static const char kHex[] = "0123456789abcdef";
  char out[2048];
  size_t n = 0, prefixLength = std::strlen(prefix);
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    unsigned char c = *p;
    bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' ||
                c == '+' || c == '-' || c == '.' || c == '@' || c == '_';
    size_t need = keep ? 1 : prefixLength + 2;
    // Stops before a character whose whole escape does not fit, so the text is cut at 2047 bytes
    // at most and never inside an escape.
    if (n + need > sizeof out - 1) break;
    if (keep) {
      out[n++] = static_cast<char>(c);
    } else {
      std::memcpy(out + n, prefix, prefixLength);
      n += prefixLength;
      // High half first: with the prefix "%", a space (0x20) becomes "%20".
      out[n++] = kHex[c >> 4];
      out[n++] = kHex[c & 15];
    }
  }
  out[n] = 0;
  // The text was built in a local array, so a duplicate is what goes back.
  return DuplicateString(out);
}

uint32_t StoreBigEndian32(uint32_t* value) {
  uint32_t v = *value;
  // Shifts take the bytes by value, so the order in memory is the same on every machine.
  // 0x01020304 is stored as 01 02 03 04, which a little-endian machine reads back, and returns, as
  // 0x04030201.
  uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  std::memcpy(value, bytes, 4);
  return *value;
}

void* ReverseBytes(void* buffer, size_t length) {
  auto* b = static_cast<uint8_t*>(buffer);
  // j stands one past the last byte to swap, so a length of 0 ends at once without j - 1 wrapping.
  // Of 5 bytes, 0 and 4 then 1 and 3 change places and the middle one stays.
  for (size_t i = 0, j = length; i + 1 < j; i++, j--) {
    uint8_t t = b[i];
    b[i] = b[j - 1];
    b[j - 1] = t;
  }
  return buffer;
}
