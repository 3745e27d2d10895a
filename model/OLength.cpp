// VML length texts to twips, EMUs and 16.16 fixed point.
#include "model/OLength.h"

#include <cstring>

#include "foundation/OAlloc.h"
#include "model/OShapeText.h"

// Turns a VML length into an integer in the requested kind and hands it back as decimal text, as a
// number or as a shape property. The public functions end in ConvertLength, which cuts the value
// out of a terminated string and gives it to ConvertSpan; that one picks a unit row, scales the
// digits and formats the result. Partial texts and halves of a pair are copied first so that they
// take the same path. A null text signals that no block was available, and the number must then
// not be read. Rotation angles are parsed separately, without units or heap blocks.
static const char kUnit[] = "OPicture";

namespace {

// The longest result, "-2147483647", takes 12 bytes with its terminator.
constexpr size_t kConvertedSize = 20;
// Eighteen digits stay below 10^18, so the mantissa cannot overflow its 64 bits.
constexpr int kMantissaDigits = 18;
// Past this many fractional digits every mantissa times every factor is below 1.
constexpr int kFractionLimit = 26;

// One factor per kind for a suffix. "f" already counts 1/65536 steps, hence 1 in fixed; "%" is
// 65536/100 truncated, so 50% gives 32750 while a bare 0.5 gives 32768.
struct UnitFactor {
  const char* unit;
  int64_t twips, emu, fixed;
};

// The last row stands for a value without unit.
constexpr UnitFactor kFactors[] = {
    {"pt", 20, 12700, 65536},
    {"in", 1440, 914400, 4718592},
    {"cm", 567, 360000, 1835008},
    {"mm", 57, 36000, 183501},
    {"f", 1, 1, 1},
    {"%", 1, 1, 655},
    {"", 1, 1, 65536},
};

// An unknown kind gets factor 1, so the number passes unscaled whatever its unit.
int64_t FactorFor(const UnitFactor& row, int16_t kind) {
  switch (kind) {
    case kLengthTwips:
      return row.twips;
    case kLengthEmu:
      return row.emu;
    case kLengthFixed:
      return row.fixed;
    default:
      return 1;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The unit row of a value, and the length of the number before the unit.
const UnitFactor& FindUnit(const char* value, size_t length, size_t* numberLength) {
  constexpr size_t kNone = sizeof kFactors / sizeof kFactors[0] - 1;
  if (length >= 2) {
    // The first four rows are the two-letter units, compared case-sensitively with the last two
    // bytes; the loop bounds here and below depend on the order of kFactors.
    for (size_t i = 0; i < 4; i++) {
      if (std::memcmp(value + length - 2, kFactors[i].unit, 2) == 0) {
        *numberLength = length - 2;
        return kFactors[i];
      }
    }
  }
  if (length >= 1) {
    for (size_t i = 4; i < 6; i++) {
      if (value[length - 1] == kFactors[i].unit[0]) {
        *numberLength = length - 1;
        return kFactors[i];
      }
    }
  }
  *numberLength = length;
  return kFactors[kNone];
}

// The number of a value: its digits (every other character skipped), the
// leftmost sign, and the decimal point furthest left that is not the number's
// last character. The magnitude times the factor is truncated and held to the
// signed 32-bit range.
int32_t ReadScaledNumber(const char* number, size_t length, int64_t factor) {
  size_t point = length;
  bool negative = false;
  bool signSeen = false;
  for (size_t i = 0; i < length; i++) {
    // The i + 1 < length test ignores a trailing point, so "12." reads as 12. Without a point,
    // point stays at length and no digit counts as fractional.
    if (number[i] == '.' && i + 1 < length && point == length) point = i;
    if ((number[i] == '-' || number[i] == '+') && !signSeen) {
      negative = number[i] == '-';
      signSeen = true;
    }
  }
  uint64_t mantissa = 0;
  int significant = 0;
  int fraction = 0;
  bool tooLarge = false;
  for (size_t i = 0; i < length; i++) {
    if (!IsDigit(number[i])) continue;
    bool fractional = i > point;
    unsigned digit = static_cast<unsigned>(number[i] - '0');
    if (significant < kMantissaDigits) {
      // Leading zeros use up none of the 18 digits, yet fractional ones still count below as
      // places: "0.05" becomes mantissa 5 with fraction 2.
      if (mantissa != 0 || digit != 0) {
        mantissa = mantissa * 10 + digit;
        significant++;
      }
      if (fractional) fraction++;
    } else if (!fractional) {
      // An integer digit beyond the eighteenth means at least 10^18, past the 32-bit range with
      // any factor; surplus fractional digits are simply dropped.
      tooLarge = true;
    }
  }
  uint64_t magnitude = 0;
  if (tooLarge) {
    magnitude = INT32_MAX;
  } else if (fraction < kFractionLimit) {
    unsigned __int128 divisor = 1;
    for (int i = 0; i < fraction; i++) divisor *= 10;
    // The product can reach about 4.7 * 10^24, so it needs 128 bits. For "12.5pt" in twips: 125 *
    // 20 / 10 = 250.
    unsigned __int128 scaled =
        static_cast<unsigned __int128>(mantissa) * static_cast<uint64_t>(factor) / divisor;
    magnitude = scaled > INT32_MAX ? INT32_MAX : static_cast<uint64_t>(scaled);
  }
  // The magnitude is at most INT32_MAX, so negating it cannot overflow; the lowest result is
  // -2147483647.
  int32_t value = static_cast<int32_t>(magnitude);
  return negative ? -value : value;
}

// Allocates before converting, so a failure leaves *value untouched.
char* ConvertSpan(const char* begin, size_t length, int16_t kind, int32_t* value) {
  auto* text = static_cast<char*>(NewBlock(kConvertedSize, __LINE__, kUnit));
  if (!text) return nullptr;
  size_t numberLength;
  const UnitFactor& unit = FindUnit(begin, length, &numberLength);
  int32_t result = ReadScaledNumber(begin, numberLength, FactorFor(unit, kind));
  FormatDecimal(result, text, kConvertedSize);
  *value = result;
  return text;
}

}  // namespace

char* ConvertLength(const char* text, int16_t kind, int32_t* value) {
  const char* colon = std::strchr(text, ':');
  const char* begin = colon ? colon + 1 : text;
  const char* semicolon = std::strchr(text, ';');
  const char* end = semicolon ? semicolon : text + std::strlen(text);
  // A semicolon ahead of the first colon would put end before begin; the length is then 0 and the
  // result "0".
  size_t length = end > begin ? static_cast<size_t>(end - begin) : 0;
  return ConvertSpan(begin, length, kind, value);
}

char* ConvertLengthPart(const char* begin, size_t length, int16_t kind, int32_t* value) {
  // ConvertLength searches for delimiters up to a terminator, so the part needs its own terminated
  // copy; otherwise a colon or semicolon behind it would be found too.
  auto* copy = static_cast<char*>(NewBlock(length + 1, __LINE__, kUnit));
  if (!copy) return nullptr;
  std::memcpy(copy, begin, length);
  copy[length] = '\0';
  char* text = ConvertLength(copy, kind, value);
  FreeAndNull(&copy, __LINE__, kUnit);
  return text;
}

// A converted half of a pair; an empty half is "0".
static char* ConvertHalf(const char* begin, size_t length, int16_t kind, int32_t* value) {
  if (length > 0) return ConvertLengthPart(begin, length, kind, value);
  auto* text = static_cast<char*>(NewBlock(kConvertedSize, __LINE__, kUnit));
  if (!text) return nullptr;
  std::strcpy(text, "0");
  *value = 0;
  return text;
}

int32_t LengthToTwips(const char* text) {
  int32_t value = 0;
  // Only the number is wanted, but the text still has to be released.
  char* converted = ConvertLength(text, kLengthTwips, &value);
  if (!converted) return 0;
  FreeAndNull(&converted, __LINE__, kUnit);
  return value;
}

char* LengthToEmuText(const char* text) {
  int32_t value;
  return ConvertLength(text, kLengthEmu, &value);
}

char* LengthToEmu(const char* text, int32_t* value) { return ConvertLength(text, kLengthEmu, value); }

char* LengthToFixedText(const char* text) {
  int32_t value;
  return ConvertLength(text, kLengthFixed, &value);
}

char* LengthToFixed(const char* text, int32_t* value) { return ConvertLength(text, kLengthFixed, value); }

void AppendLengthProperty(char** propertyText, const char* name, const char* text, int16_t kind) {
  int32_t value;
  char* converted = ConvertLength(text, kind, &value);
  // value is uninitialised when the conversion fails, so this return must come before it is used.
  if (!converted) return;
  FreeAndNull(&converted, __LINE__, kUnit);
  AppendNumberProperty(propertyText, name, value);
}

void AppendLengthPartProperty(char** propertyText, const char* name, const char* begin, size_t length,
                              int16_t kind) {
  int32_t value;
  char* converted = ConvertLengthPart(begin, length, kind, &value);
  if (!converted) return;
  FreeAndNull(&converted, __LINE__, kUnit);
  AppendNumberProperty(propertyText, name, value);
}

int16_t SplitLengthPair(const char* text, char** first, char** second, int32_t* firstValue,
                        int32_t* secondValue, int16_t kind) {
  const char* comma = std::strchr(text, ',');
  // Without a comma none of the outputs is written.
  if (!comma) return 0;
  *first = ConvertHalf(text, static_cast<size_t>(comma - text), kind, firstValue);
  if (!*first) return 0;
  *second = ConvertHalf(comma + 1, std::strlen(comma + 1), kind, secondValue);
  if (!*second) {
    // Releases the first half, so that a return of 0 leaves the caller no text to free.
    FreeAndNull(first, __LINE__, kUnit);
    return 0;
  }
  return 1;
}

void ConvertPointPair(const char* text, char** propertyText, const char* name, int16_t kind) {
  char* first = nullptr;
  char* second = nullptr;
  int32_t firstValue = 0;
  int32_t secondValue = 0;
  if (!SplitLengthPair(text, &first, &second, &firstValue, &secondValue, kind)) return;
  // The texts are the decimal forms of the values, which are written instead.
  FreeAndNull(&first, __LINE__, kUnit);
  FreeAndNull(&second, __LINE__, kUnit);
  char property[64];
  size_t nameLength = std::strlen(name);
  // Needs room for the name, the axis letter and the terminator: a name over 62 characters writes
  // no property.
  if (nameLength + 2 > sizeof property) return;
  std::memcpy(property, name, nameLength);
  // The terminator is set once behind the slot for the axis letter, which is then filled with X
  // and afterwards Y.
  property[nameLength + 1] = '\0';
  if (firstValue != 0) {
    property[nameLength] = 'X';
    AppendNumberProperty(propertyText, property, firstValue);
  }
  if (secondValue != 0) {
    property[nameLength] = 'Y';
    AppendNumberProperty(propertyText, property, secondValue);
  }
}

// For example "0.5,-0.5" writes shadowOriginX as 32768 and shadowOriginY as -32768.
void ConvertShadowOrigin(const char* text, char** propertyText) {
  ConvertPointPair(text, propertyText, "shadowOrigin", kLengthFixed);
}

char* ConvertRotation(const char* value, char* out, size_t size) {
  if (size == 0) return out;
  out[0] = '\0';
  const char* semicolon = std::strchr(value, ';');
  size_t length = semicolon ? static_cast<size_t>(semicolon - value) : std::strlen(value);
  // Unlike in the lengths, a minus sign counts only as the very first character.
  bool negative = length > 0 && value[0] == '-';
  // Whole degrees: the digits before a decimal point, taken modulo a full turn.
  int32_t degrees = 0;
  for (size_t i = negative ? 1 : 0; i < length && value[i] != '.'; i++) {
    // Reducing after each digit keeps the sum below 3600 however long the number is: 450 runs
    // through 4 and 45 to 90.
    if (IsDigit(value[i])) degrees = (degrees * 10 + (value[i] - '0')) % 360;
  }
  // Negative angles become their positive equivalent, -90 giving 270; zero is left out because it
  // would become 360.
  if (negative && degrees != 0) degrees = 360 - degrees;
  int32_t fixed = degrees * 65536;
  // At most 359 * 65536 = 23527424, which fits 32 bits. A full turn or a fraction such as 0.5
  // comes to 0 and leaves out empty.
  if (fixed != 0) FormatDecimal(fixed, out, size);
  return out;
}
