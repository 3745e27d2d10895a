// Growing shape texts, decimal numbers, bounds and the checked value writers.
#include "model/OShapeText.h"

#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OCommon.h"

// Builds RTF shape text by appending to heap blocks that grow as needed. The writers all end in
// AppendShapeText, which finds the end of the text through the length kept in the block's last
// bytes, adds the piece and keeps the new length. Property writers wrap a value in its group, and
// values given as text pass through a digit check or the escaper first. Because the kept length is
// trusted while a NUL stands at its place, a text must be shortened through TruncateShapeText.
static const char kUnit[] = "OPicture";

namespace {

constexpr uint64_t kMinimumGrowth = 1024;

// The kept length sits in the last bytes of the block, when they lie past the
// text's NUL: the length and its check word, so that a block that keeps none
// (a new one, or one whose text reached its end) is told apart and measured.
constexpr uint64_t kLengthCheck = 0x5368617065546578ull;
constexpr uint64_t kTrailerSize = 2 * sizeof(uint64_t);

// Writes nothing when the text and its NUL would reach into the trailer, and the length is then
// measured instead. A block of 1024 bytes keeps lengths up to 1007.
void KeepLength(char* text, uint64_t length) {
  uint64_t capacity = static_cast<uint64_t>(BlockSize(text));
  if (capacity < kTrailerSize || length + 1 > capacity - kTrailerSize) return;
  uint64_t trailer[2] = {length, length ^ kLengthCheck};
  std::memcpy(text + capacity - kTrailerSize, trailer, sizeof trailer);
}

// The kept length when the block holds a valid one that ends at a NUL.
bool KeptLength(const char* text, uint64_t* length) {
  uint64_t capacity = static_cast<uint64_t>(BlockSize(text));
  if (capacity < kTrailerSize) return false;
  uint64_t trailer[2];
  std::memcpy(trailer, text + capacity - kTrailerSize, sizeof trailer);
  if ((trailer[0] ^ kLengthCheck) != trailer[1]) return false;
  // The NUL test rejects a trailer that outlived its text. With 768 kept in a 1024-byte block,
  // growing to 1008 puts the NUL on the length's low byte, which is already zero on a
  // little-endian machine, so the check word still agrees.
  if (trailer[0] + 1 > capacity - kTrailerSize || text[trailer[0]] != 0) return false;
  *length = trailer[0];
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One character of a UTF-8 text: its code point and its length in bytes. A
// malformed or cut sequence counts as U+FFFD over one byte.
uint32_t NextCodePoint(const unsigned char* p, size_t left, size_t* used) {
  *used = 1;
  unsigned char lead = p[0];
  if (lead < 0x80) return lead;
  size_t extra;
  uint32_t cp;
  // C0 and C1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  // left counts the lead byte too, so a sequence of extra + 1 bytes needs extra < left.
  if (extra >= left) return 0xFFFD;
  for (size_t i = 1; i <= extra; i++) {
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  *used = extra + 1;
  return cp;
}

void AppendUnicodeUnit(char** text, uint16_t unit) {
  char number[12];
  AppendShapeText(text, "\\u");
  AppendShapeText(text, FormatDecimal(static_cast<int16_t>(unit), number, sizeof number));
  AppendShapeText(text, "?");
}

}  // namespace

size_t ShapeTextLength(const char* text) {
  if (!text) return 0;
  uint64_t length = 0;
  if (KeptLength(text, &length)) return static_cast<size_t>(length);
  return std::strlen(text);
}

void TruncateShapeText(char* text, size_t length) {
  if (!text) return;
  text[length] = 0;
  // Setting the NUL alone would leave the old kept length valid, its own NUL still standing, and
  // the next append would land beyond the cut.
  KeepLength(text, length);
}

// The piece must not lie inside *text, since the block may move before the piece is copied.
void AppendShapeText(char** text, const char* piece) {
  uint64_t capacity = *text ? static_cast<uint64_t>(BlockSize(*text)) : 0;
  uint64_t used = ShapeTextLength(*text);
  uint64_t added = std::strlen(piece);
  uint64_t needed = used + added + 1;
  if (needed >= capacity) {
    // Growth happens only when needed is at least the capacity, so adding it at least doubles the
    // block and many small appends cause few moves. A first piece of two characters gets 1024
    // bytes.
    uint64_t growth = needed > kMinimumGrowth ? needed : kMinimumGrowth;
    void* grown = ResizeBlock(*text, capacity + growth, __LINE__, kUnit);
    ThrowIfNull(grown, __LINE__, kUnit);
    *text = static_cast<char*>(grown);
  }
  std::memcpy(*text + used, piece, added + 1);
  KeepLength(*text, used + added);
}

char* FormatDecimal(int32_t value, char* buffer, size_t size) {
  if (size == 0) return buffer;
  char digits[12];
  size_t count = 0;
  // Negating as unsigned also works for the smallest value, whose magnitude 2147483648 does not
  // fit an int32_t.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[count++] = '-';
  size_t written = 0;
  while (count > 0 && written + 1 < size) buffer[written++] = digits[--count];
  buffer[written] = '\0';
  return buffer;
}

void AppendBounds(char** shapeText, char** propertyText, int16_t relative, int32_t left, int32_t top,
                  int32_t right, int32_t bottom) {
  if (relative) {
    AppendNumberProperty(propertyText, "relLeft", left);
    AppendNumberProperty(propertyText, "relTop", top);
    AppendNumberProperty(propertyText, "relRight", right);
    AppendNumberProperty(propertyText, "relBottom", bottom);
    return;
  }
  static const char* const kWords[] = {"\\shpleft", "\\shptop", "\\shpright", "\\shpbottom"};
  const int32_t values[] = {left, top, right, bottom};
  char number[20];
  for (int i = 0; i < 4; i++) {
    AppendShapeText(shapeText, kWords[i]);
    AppendShapeText(shapeText, FormatDecimal(values[i], number, sizeof number));
  }
}

void AppendNumberProperty(char** text, const char* name, int32_t value) {
  char number[20];
  AppendShapeText(text, "{\\sp{\\sn ");
  AppendShapeText(text, name);
  AppendShapeText(text, "}{\\sv ");
  AppendShapeText(text, FormatDecimal(value, number, sizeof number));
  AppendShapeText(text, "}}");
}

void AppendArrayProperty(char** text, const char* name, int32_t count, char** list) {
  char number[12];
  try {
    AppendShapeText(text, "{\\sp{\\sn ");
    AppendShapeText(text, name);
    AppendShapeText(text, "}{\\sv 8;");
    AppendShapeText(text, FormatDecimal(count, number, sizeof number));
    AppendShapeText(text, ";");
    // The list must not be null here, as its length is measured.
    AppendShapeText(text, *list);
  } catch (...) {
    FreeAndNull(list, __LINE__, kUnit);
    throw;
  }
  FreeAndNull(list, __LINE__, kUnit);
}

// A lone "-" and an empty text are refused. Range is not checked: the digits are copied as text,
// so "99999999999" passes.
int16_t IsShapeNumber(const char* text, size_t length) {
  if (!text) return 0;
  size_t i = 0;
  if (i < length && text[i] == '-') i++;
  if (i == length) return 0;
  for (; i < length; i++) {
    if (!IsDigit(text[i])) return 0;
  }
  return 1;
}

int16_t AppendNumericProperty(char** text, const char* name, const char* value, size_t length) {
  // Checked before anything is appended, so that a refused value leaves no half-written group.
  if (!IsShapeNumber(value, length)) return 0;
  AppendShapeText(text, "{\\sp{\\sn ");
  AppendShapeText(text, name);
  AppendShapeText(text, "}{\\sv ");
  AppendEscapedText(text, value, length);
  AppendShapeText(text, "}}");
  return 1;
}

void AppendEscapedText(char** text, const char* value, size_t length) {
  if (!value) return;
  const auto* p = reinterpret_cast<const unsigned char*>(value);
  // Plain characters go in runs; everything else one escape at a time.
  char run[128];
  size_t inRun = 0;
  auto flush = [&]() {
    if (inRun == 0) return;
    run[inRun] = '\0';
    AppendShapeText(text, run);
    inRun = 0;
  };
  size_t i = 0;
  while (i < length) {
    size_t used;
    uint32_t cp = NextCodePoint(p + i, length - i, &used);
    i += used;
    if (cp >= 0x20 && cp < 0x7F) {
      // One character can take two places, and flush needs one more for the NUL, so at most 127 of
      // the 128 bytes hold text.
      if (inRun + 2 >= sizeof run) flush();
      if (cp == '\\' || cp == '{' || cp == '}') run[inRun++] = '\\';
      run[inRun++] = static_cast<char>(cp);
      continue;
    }
    // The plain characters collected so far must go out before the escape to keep the order.
    flush();
    if (cp >= 0x10000) {
      uint32_t v = cp - 0x10000;
      AppendUnicodeUnit(text, static_cast<uint16_t>(0xD800 + (v >> 10)));
      AppendUnicodeUnit(text, static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      AppendUnicodeUnit(text, static_cast<uint16_t>(cp));
    }
  }
  flush();
}

// A null value still writes the property, with an empty value.
void AppendTextProperty(char** text, const char* name, const char* value) {
  AppendShapeText(text, "{\\sp{\\sn ");
  AppendShapeText(text, name);
  AppendShapeText(text, "}{\\sv ");
  if (value) AppendEscapedText(text, value, std::strlen(value));
  AppendShapeText(text, "}}");
}

int16_t ShapeIdStoryName(const char* id, char* name, size_t room) {
  if (room > 0) name[0] = 0;
  if (!id || !*id) return 0;
  static const char kHex[] = "0123456789ABCDEF";
  size_t used = 0;
  for (const char* p = id; *p; p++) {
    const char c = *p;
    const bool plain =
        (c >= 'A' && c <= 'Z' && c != 'V') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '-' || c == '.';
    const size_t width = plain ? 1 : 3;
    // Using >= leaves a place for the NUL: a room of 4 takes three characters. A name that does
    // not fit is emptied, not cut, since cut names could coincide.
    if (used + width >= room) {
      if (room > 0) name[0] = 0;
      return 0;
    }
    if (plain) {
      name[used++] = c;
    } else {
      // Without the unsigned type a byte from 0x80 up could be negative and index before kHex;
      // 0xC3 gives "_C3".
      const auto byte = static_cast<unsigned char>(c);
      name[used++] = '_';
      name[used++] = kHex[byte >> 4];
      name[used++] = kHex[byte & 0xF];
    }
  }
  name[used] = 0;
  return 1;
}

void AppendTextBoxReference(char** textBoxText, const char* id) {
  char name[sizeof(ParamBlock::storyName)];
  // The name is made before the opening marker is appended, so an unusable id leaves the text as
  // it was.
  if (!ShapeIdStoryName(id, name, sizeof name)) return;
  AppendShapeText(textBoxText, " UUTT8SS");
  AppendShapeText(textBoxText, name);
  AppendShapeText(textBoxText, "VV9WW");
}
