// VML colours, strokes, shadows, fills and the page background to shape properties.
#include "model/OVmlPaint.h"

#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "model/OLength.h"
#include "model/OShapeText.h"

// Turns VML paint attributes into RTF shape properties appended to the caller's text. Keywords go
// through small tables to numeric codes, lengths and angles through the length helpers, and
// colours through ColorNumberOf, which serves single colours, gradient stops and the page
// background alike. An unlisted keyword or an unrecognised colour adds no property. A gradient
// list is first built whole in a buffer of its own, because its stop count must be known before
// the property is written. ConvertBackground differs from the rest in writing a complete shape
// around its colour.
static const char kUnit[] = "OPicture";

namespace {

struct NamedColor {
  const char* name;
  uint32_t number;
};

// The plain colours hold red in the lowest byte, then green, then blue: red is 255, and blue is
// 255 * 65536 = 16711680.
constexpr NamedColor kNamedColors[] = {
    {"black", 0},
    {"white", 16777215},
    {"red", 255},
    {"green", 65280},
    {"lime", 65280},
    {"blue", 16711680},
    {"yellow", 65535},
    {"gray", 8421504},
    {"maroon", 128},
    {"navy", 8388608},
    {"olive", 32896},
    {"purple", 8388736},
    {"teal", 8421376},
    {"aqua", 16776960},
    {"fuchsia", 16711935},
    {"silver", 12632256},
    {"fill darken(118)", 0x107601F0},
};

struct ColorKind {
  int16_t kind;
  const char* property;
};

constexpr ColorKind kColorKinds[] = {
    {kLineColorKind, "lineColor"},         {kShadowColorKind, "shadowColor"},
    {kShadowHilightKind, "shadowHilight"}, {kFillColorKind, "fillColor"},
    {kFillBackColorKind, "fillBackColor"}, {kLineBackColorKind, "lineBackColor"},
};

struct Keyword {
  const char* text;
  int32_t code;
};

constexpr Keyword kLineStyles[] = {
    {"thinThin", 1}, {"thickThin", 2}, {"thinThick", 3}, {"thickBetweenThin", 4}};
constexpr Keyword kArrowheads[] = {{"block", 1}, {"classic", 2}, {"diamond", 3}, {"oval", 4}, {"open", 5}};
constexpr Keyword kArrowWidths[] = {{"narrow", 0}, {"medium", 1}, {"wide", 2}};
constexpr Keyword kArrowLengths[] = {{"short", 0}, {"medium", 1}, {"long", 2}};
constexpr Keyword kEndCaps[] = {{"round", 0}, {"square", 1}, {"flat", 2}};
constexpr Keyword kLineFillTypes[] = {{"solid", 0}, {"pattern", 1}, {"tile", 2}, {"frame", 3}};
// Keywords are compared as whole texts, so the pattern "1 1" matches only with its single blank.
constexpr Keyword kDashStyles[] = {
    {"dash", 6}, {"dashDot", 8}, {"longDashDotDot", 10}, {"longDash", 7}, {"1 1", 2}};
constexpr Keyword kShadowTypes[] = {{"double", 1}, {"emboss", 6}, {"perspective", 2}};
// The gradient names appear in two spellings because ConvertKeyword tells upper from lower case.
constexpr Keyword kFillTypes[] = {
    {"solid", 0},         {"gradient", 7}, {"gradientradial", 5}, {"gradientRadial", 5}, {"gradienttitle", 6},
    {"gradientTitle", 6}, {"tile", 2},     {"pattern", 1},        {"frame", 3},
};

// In the order of the values in the matrix text: ConvertShadowMatrix pairs the two by index.
constexpr const char* kShadowMatrixNames[] = {"shadowScaleXToX", "shadowScaleXToY", "shadowScaleYToX",
                                              "shadowScaleYToY"};

template <size_t N>
void ConvertKeyword(const char* keyword, char** propertyText, const char* property,
                    const Keyword (&table)[N]) {
  for (const Keyword& row : table) {
    if (std::strcmp(keyword, row.text) == 0) {
      AppendNumberProperty(propertyText, property, row.code);
      return;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The colour number of the first length bytes of a text.
uint32_t ColorNumberOf(const char* text, size_t length) {
  // Cuts a trailing bracketed part before the other tests, which need the exact length of the
  // colour. "#4f81bd [3204]" has 14 characters with the '[' at index 8, so bracket stops at 9 and
  // length becomes 7, leaving "#4f81bd". Without a '[' the length stays as it was.
  if (length > 0 && text[length - 1] == ']') {
    size_t bracket = length - 1;
    while (bracket > 0 && text[bracket - 1] != '[') bracket--;
    // bracket is one past the '['; the character before the '[' goes too.
    if (bracket > 0) length = bracket >= 2 ? bracket - 2 : 0;
  }
  if (length > 0 && text[0] == '#') {
    int digits[6];
    size_t count = length - 1;
    // Only 3 or 6 digits pass, which also keeps the loop inside digits[6].
    if (count != 3 && count != 6) return kColorNotRecognised;
    for (size_t i = 0; i < count; i++) {
      digits[i] = HexDigit(text[1 + i]);
      if (digits[i] < 0) return kColorNotRecognised;
    }
    // A short digit stands for itself doubled, and d * 16 + d is d * 17. "#f80" gives 255 + 136 *
    // 256 + 0 = 35071.
    if (count == 3)
      return uint32_t(digits[0]) * 17 + uint32_t(digits[1]) * 17 * 256 + uint32_t(digits[2]) * 17 * 65536;
    // The text has red first but the number has it lowest: "#ff8000" gives 255 + 128 * 256 + 0 =
    // 33023.
    return uint32_t(digits[0] * 16 + digits[1]) + uint32_t(digits[2] * 16 + digits[3]) * 256 +
           uint32_t(digits[4] * 16 + digits[5]) * 65536;
  }
  for (const NamedColor& row : kNamedColors) {
    // Length and bytes are compared, not terminated strings, because the colour may be a piece of
    // a longer stop list. An empty text matches no row.
    if (std::strlen(row.name) == length && std::memcmp(row.name, text, length) == 0) return row.number;
  }
  return kColorNotRecognised;
}

void AppendColorNumber(char** text, uint32_t number, int16_t kind) {
  if (number == kColorNotRecognised) return;
  // Colour numbers are at most 24 bits, and 0x107601F0: they fit a signed value.
  int32_t value = static_cast<int32_t>(number);
  // A gradient stop needs just the digits, without a property around them.
  if (kind == kBareColorKind) {
    char digits[12];
    AppendShapeText(text, FormatDecimal(value, digits, sizeof digits));
    return;
  }
  // Stays in force for a kind that has no row in kColorKinds.
  const char* property = "fillColor";
  for (const ColorKind& row : kColorKinds) {
    if (row.kind == kind) property = row.property;
  }
  AppendNumberProperty(text, property, value);
}

// The gradient stop list: "(colour,position);(...)}}" with its stop count.
char* BuildStopList(const char* colors, int32_t* count) {
  char* list = nullptr;
  char* position = nullptr;
  try {
    AppendShapeText(&list, "(");
    const char* stopStart = colors;
    const char* colorStart = colors;
    // Call only with a position set. It uses colorStart as the last blank left it and frees the
    // position, so the next stop cannot inherit it.
    auto addStop = [&](const char* colorEnd, const char* closing) {
      (*count)++;
      AppendColorNumber(&list, ColorNumberOf(colorStart, static_cast<size_t>(colorEnd - colorStart)),
                        kBareColorKind);
      AppendShapeText(&list, ",");
      AppendShapeText(&list, position);
      AppendShapeText(&list, closing);
      FreeAndNull(&position, __LINE__, kUnit);
    };
    const char* p = colors;
    for (; *p; p++) {
      if (*p == ' ') {
        FreeAndNull(&position, __LINE__, kUnit);
        int32_t value;
        position = ConvertLengthPart(stopStart, static_cast<size_t>(p - stopStart), kLengthFixed, &value);
        colorStart = p + 1;
      } else if (*p == ';') {
        // A stop without a blank has no position and is left out of both the list and the count.
        if (position) addStop(p, ");(");
        stopStart = p + 1;
      }
    }
    if (position) addStop(p, ")");
    AppendShapeText(&list, "}}");
  } catch (const CFail& fail) {
    // A failure ends here: the partial list is freed and set to null, and that null is what the
    // caller sees.
    CFail::Trace(fail);
    FreeAndNull(&position, __LINE__, kUnit);
    FreeAndNull(&list, __LINE__, kUnit);
  }
  return list;
}

}  // namespace

uint32_t ColorNumber(const char* text) { return ColorNumberOf(text, std::strlen(text)); }

void ConvertColor(const char* text, char** propertyText, int16_t kind) {
  AppendColorNumber(propertyText, ColorNumber(text), kind);
}

void ConvertLineWidth(const char* weight, char** propertyText) {
  // The property is in EMU, 12700 to a point.
  AppendLengthProperty(propertyText, "lineWidth", weight, kLengthEmu);
}

void ConvertLineStyle(const char* keyword, char** propertyText) {
  ConvertKeyword(keyword, propertyText, "lineStyle", kLineStyles);
}

void ConvertEndCap(const char* keyword, char** propertyText) {
  ConvertKeyword(keyword, propertyText, "lineEndCapStyle", kEndCaps);
}

void ConvertLineFillType(const char* keyword, char** propertyText) {
  ConvertKeyword(keyword, propertyText, "lineType", kLineFillTypes);
}

void ConvertDashStyle(const char* keyword, char** propertyText) {
  ConvertKeyword(keyword, propertyText, "lineDashing", kDashStyles);
}

void ConvertShadowType(const char* keyword, char** propertyText) {
  ConvertKeyword(keyword, propertyText, "shadowType", kShadowTypes);
}

void ConvertFillType(const char* keyword, char** propertyText) {
  ConvertKeyword(keyword, propertyText, "fillType", kFillTypes);
}

void ConvertArrowhead(const char* keyword, char** propertyText, int16_t end) {
  // In the three arrow converters a nonzero end means the line's end and 0 its start.
  ConvertKeyword(keyword, propertyText, end ? "lineEndArrowhead" : "lineStartArrowhead", kArrowheads);
}

void ConvertArrowWidth(const char* keyword, char** propertyText, int16_t end) {
  ConvertKeyword(keyword, propertyText, end ? "lineEndArrowWidth" : "lineStartArrowWidth", kArrowWidths);
}

void ConvertArrowLength(const char* keyword, char** propertyText, int16_t end) {
  ConvertKeyword(keyword, propertyText, end ? "lineEndArrowLength" : "lineStartArrowLength", kArrowLengths);
}

void ConvertShadowMatrix(const char* matrix, char** propertyText) {
  const char* start = matrix;
  // A value is taken only when a comma follows it, so in a matrix of six values the last two are
  // not read.
  for (size_t i = 0; i < 4; i++) {
    const char* comma = std::strchr(start, ',');
    if (!comma) return;
    // An empty value writes nothing but keeps its place: "2,,,1,0,0" sets shadowScaleXToX and
    // shadowScaleYToY only.
    if (comma > start)
      AppendLengthPartProperty(propertyText, kShadowMatrixNames[i], start, static_cast<size_t>(comma - start),
                               kLengthFixed);
    start = comma + 1;
  }
}

void ConvertFillAngle(const char* angle, char** propertyText) {
  AppendLengthProperty(propertyText, "fillAngle", angle, kLengthFixed);
}

void ConvertFillFocus(const char* focus, char** propertyText) {
  const char* percent = std::strchr(focus, '%');
  // Without a percent sign nothing is written; with one, only the text before it is used, so "50%"
  // passes on "50".
  if (!percent) return;
  AppendNumericProperty(propertyText, "fillFocus", focus, static_cast<size_t>(percent - focus));
}

void ConvertOpacity(const char* opacity, char** propertyText, int16_t kind) {
  // The fill's own opacity is the default for kinds other than the two tested below.
  const char* property = "fillOpacity";
  if (kind == kShadowColorKind) property = "shadowOpacity";
  if (kind == kFillBackColorKind) property = "fillBackOpacity";
  AppendLengthProperty(propertyText, property, opacity, kLengthFixed);
}

void ConvertFillColors(const char* colors, char** propertyText) {
  int32_t count = 0;
  char* list = BuildStopList(colors, &count);
  // Null means the list could not be built, and the count is then meaningless, so this test comes
  // first.
  if (!list) return;
  // Without a stop the list holds only its brackets; it is freed here and no property is written.
  if (count > 0) {
    AppendArrayProperty(propertyText, "fillShadeColors", count, &list);
  } else {
    FreeAndNull(&list, __LINE__, kUnit);
  }
}

void ConvertBackground(const xmlNode* node, char** text) {
  // The whole colour text is read, so that "#4f81bd [3204]" is recognised too;
  // only its colour number reaches the text.
  char color[kStringAttrMax + 2];
  // The buffer has room for the longest attribute text, a leading '#' and the terminator.
  size_t length = 0;
  int16_t found = 0;
  const char* value = GetStringAttr(node, "bgcolor", &found);
  if (!value) {
    value = GetStringAttr(node, "color", &found);
    if (!value) return;
    // The "color" attribute carries its digits without the '#' that ColorNumberOf looks for:
    // "FFFFFF" becomes "#ffffff", 16777215. "auto" becomes "#auto", whose four digits are refused.
    color[length++] = '#';
  }
  // Lower case lets a name such as "Red" match the colour table, which is compared exactly.
  for (; *value && length < sizeof color - 1; value++) {
    char c = *value;
    color[length++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  color[length] = '\0';
  // Three groups stay open from here (background, shp and shpinst) until the last text of this
  // function closes them, so the properties between must be balanced in themselves.
  AppendShapeText(text, "\\viewbksp1{\\*\\background");
  AppendShapeText(text,
                  "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright0\\shpbottom0\\shpfhdr0\\shpbxmargin"
                  "\\shpbymargin\\shpwr0\\shpwrk0\\shpfblwtxt1\\shpz0{\\sp{\\sn shapeType}{\\sv 1}}"
                  "{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}");
  // An unrecognised colour adds nothing here, and the background shape is still written, without a
  // fillColor.
  ConvertColor(color, text, kFillColorKind);
  AppendShapeText(text,
                  "{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn lineWidth}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}"
                  "{\\sp{\\sn bWMode}{\\sv 9}}{\\sp{\\sn fBackground}{\\sv 1}}}}}");
}
