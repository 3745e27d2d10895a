// VML geometry, wrapping and rule attributes to shape text.
#include "model/OVmlGeometry.h"

#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OXml.h"
#include "model/OShapeText.h"

// Converts VML attribute texts into RTF, adding to one of two texts the caller keeps: shape
// properties (name and value groups) or plain wrap control words. Each converter splits or checks
// its input and leaves the writing to the Append functions of the shape text. No state is held
// between calls, so the caller carries a group's origin from ConvertGroupOrigin to
// ConvertGroupSize. Keywords are compared exactly, case included, and an unknown wrap or alignment
// keyword adds nothing. One list of shape names serves both the element test and the search for an
// enclosing shape.
static const char kUnit[] = "OPicture";

namespace {

struct Word {
  const char* keyword;
  const char* word;
};

constexpr Word kWrapTypes[] = {
    {"square", "\\shpwr2"},       {"tight", "\\shpwr4"}, {"through", "\\shpwr5"},
    {"topAndBottom", "\\shpwr1"}, {"none", "\\shpwr3"},
};

constexpr Word kWrapSides[] = {
    {"largest", "\\shpwrk3"}, {"left", "\\shpwrk1"}, {"right", "\\shpwrk2"}, {"bothSides", "\\shpwrk0"}};

// Only these spellings count as true; "True" reads as false, like other unlisted text.
constexpr const char* kTrueWords[] = {"t", "1", "true", "y", "yes", "on"};

constexpr const char* kVmlShapeNames[] = {"arc",  "background", "curve", "group",         "image",
                                          "line", "object",     "oval",  "pict",          "polyline",
                                          "rect", "roundrect",  "shape", "shapedefaults", "shapetype"};

bool IsTrueWord(const char* text) {
  for (const char* word : kTrueWords) {
    if (std::strcmp(text, word) == 0) return true;
  }
  return false;
}

int32_t ParseDecimal(const char* text, size_t length) {
  // ParseInt takes the length as int16_t, so it is capped first: 40000 would otherwise turn into
  // -25536.
  return ParseInt(text, static_cast<int16_t>(length > 32767 ? 32767 : length), 0);
}

int32_t Clamp32(int64_t value) {
  // The callers add two 32-bit values in 64 bits, so the sum cannot overflow before it is limited
  // here: 2147483647 + 10 gives 2147483647.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// N is deduced from the table, so a row can be added without a count to keep in step.
template <size_t N>
int16_t WriteWord(const char* keyword, char** shapeText, const Word (&table)[N]) {
  for (const Word& row : table) {
    if (std::strcmp(keyword, row.keyword) == 0) {
      AppendShapeText(shapeText, row.word);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int32_t ConvertShapeTypeRef(const char* type, char** propertyText) {
  const char* marker = std::strstr(type, "_t");
  if (!marker) return -1;
  // Everything behind the first "_t", up to the end of the text, is taken as the number.
  const char* rest = marker + 2;
  size_t length = std::strlen(rest);
  AppendNumericProperty(propertyText, "shapeType", rest, length);
  return ParseDecimal(rest, length);
}

void ConvertAdjustValues(const char* adj, char** propertyText) {
  if (!*adj) return;
  const char* start = adj;
  // i is the value's place, and the property name follows from it. "10,,30" writes 10 to
  // adjustValue, an empty adjust2Value and 30 to adjust3Value; skipping the empty value would move
  // 30 to the wrong name. A comma at the end of the text adds one last empty value.
  for (int32_t i = 0;; i++) {
    const char* comma = std::strchr(start, ',');
    size_t length = comma ? static_cast<size_t>(comma - start) : std::strlen(start);
    // Room for the longest name: 6 letters, at most 10 digits, 5 letters and the terminator make
    // 22.
    char name[24] = "adjustValue";
    if (i > 0) {
      char digits[12];
      std::strcpy(name, "adjust");
      std::strcat(name, FormatDecimal(i + 1, digits, sizeof digits));
      std::strcat(name, "Value");
    }
    // An empty value keeps its place; any other value must be a number.
    if (length == 0) {
      AppendShapeText(propertyText, "{\\sp{\\sn ");
      AppendShapeText(propertyText, name);
      AppendShapeText(propertyText, "}{\\sv }}");
    } else {
      AppendNumericProperty(propertyText, name, start, length);
    }
    if (!comma) break;
    start = comma + 1;
  }
}

void ConvertGroupOrigin(const char* coordorigin, char** propertyText, int32_t* originX, int32_t* originY) {
  const char* comma = std::strchr(coordorigin, ',');
  if (!comma) return;
  size_t xLength = static_cast<size_t>(comma - coordorigin);
  const char* y = comma + 1;
  size_t yLength = std::strlen(y);
  // Both halves are tested before either is written, so a bad y cannot leave groupLeft without
  // groupTop, and the caller's origin then keeps its earlier value.
  if (!IsShapeNumber(coordorigin, xLength) || !IsShapeNumber(y, yLength)) return;
  AppendNumericProperty(propertyText, "groupLeft", coordorigin, xLength);
  AppendNumericProperty(propertyText, "groupTop", y, yLength);
  *originX = ParseDecimal(coordorigin, xLength);
  *originY = ParseDecimal(y, yLength);
}

void ConvertGroupSize(const char* coordsize, char** propertyText, int32_t originX, int32_t originY) {
  const char* comma = std::strchr(coordsize, ',');
  if (!comma) return;
  int32_t width = ParseDecimal(coordsize, static_cast<size_t>(comma - coordsize));
  int32_t height = ParseDecimal(comma + 1, std::strlen(comma + 1));
  // The edges are origin plus size: origin 100,50 with "2000,1000" gives groupRight 2100 and
  // groupBottom 1050. The origin therefore has to be converted first.
  AppendNumberProperty(propertyText, "groupRight", Clamp32(int64_t(originX) + width));
  AppendNumberProperty(propertyText, "groupBottom", Clamp32(int64_t(originY) + height));
}

void ConvertCoordSize(const char* coordsize, char** propertyText) {
  const char* starts[4];
  size_t lengths[4];
  int commas = 0;
  starts[0] = coordsize;
  for (const char* p = coordsize; *p; p++) {
    if (*p != ',') continue;
    // Tested before starts[commas] is written, so a fourth comma cannot run past the four entries.
    if (++commas > 3) return;
    lengths[commas - 1] = static_cast<size_t>(p - starts[commas - 1]);
    starts[commas] = p + 1;
  }
  // One or three values are refused. The last value has no comma behind it, so its length is taken
  // separately.
  if (commas != 1 && commas != 3) return;
  lengths[commas] = std::strlen(starts[commas]);
  int count = commas + 1;
  // All of them or none.
  for (int i = 0; i < count; i++) {
    if (!IsShapeNumber(starts[i], lengths[i])) return;
  }
  static const char* const kTwo[] = {"geoRight", "geoBottom"};
  static const char* const kFour[] = {"geoLeft", "geoTop", "geoRight", "geoBottom"};
  // "21600,21600" sets only the right and bottom edges; in "0,0,21600,21600" the left and top come
  // first.
  const char* const* names = count == 2 ? kTwo : kFour;
  for (int i = 0; i < count; i++) AppendNumericProperty(propertyText, names[i], starts[i], lengths[i]);
}

void ConvertWrapPolygon(const char* wrapcoords, char** propertyText) {
  size_t length = std::strlen(wrapcoords);
  // Numbers and the blanks between them; anything else refuses the polygon.
  for (size_t i = 0; i < length; i++) {
    char c = wrapcoords[i];
    if (c != ' ' && c != '-' && (c < '0' || c > '9')) return;
  }
  // Each blank becomes at most three characters.
  auto* list = static_cast<char*>(NewBlock(length * 3 + 8, __LINE__, kUnit));
  if (!list) return;
  size_t out = 0;
  int32_t vertices = 0;
  // Blanks alternate between two meanings: the first ends an x and counts a vertex, the second
  // ends the pair. "0 0 21600 0" becomes "(0,0);(21600,0)}}" with 2 vertices. The pairing counts
  // blanks, not numbers, so it relies on single blanks between them.
  bool secondBlank = false;
  list[out++] = '(';
  for (size_t i = 0; i < length; i++) {
    char c = wrapcoords[i];
    if (c != ' ') {
      list[out++] = c;
    } else if (!secondBlank) {
      list[out++] = ',';
      vertices++;
      secondBlank = true;
    } else {
      std::memcpy(list + out, ");(", 3);
      out += 3;
      secondBlank = false;
    }
  }
  // The list itself brings the two braces that close its property; the fourth byte copied is the
  // terminator.
  std::memcpy(list + out, ")}}", 4);
  // A text without a blank holds no pair; its list is freed here and not handed on.
  if (vertices > 0) {
    AppendArrayProperty(propertyText, "pWrapPolygonVertices", vertices, &list);
  } else {
    FreeAndNull(&list, __LINE__, kUnit);
  }
}

int16_t ConvertWrapType(const char* keyword, char** shapeText) {
  return WriteWord(keyword, shapeText, kWrapTypes);
}

int16_t ConvertWrapSide(const char* keyword, char** shapeText) {
  return WriteWord(keyword, shapeText, kWrapSides);
}

void ConvertRuleAlign(const char* hralign, char** propertyText) {
  static const char* const kAligns[] = {"left", "center", "right"};
  // The place in kAligns is the code written, so "center" gives 1.
  for (int32_t code = 0; code < 3; code++) {
    if (std::strcmp(hralign, kAligns[code]) == 0) {
      AppendNumberProperty(propertyText, "alignHR", code);
      return;
    }
  }
}

void ConvertRulePercent(const char* hrpct, char** propertyText) {
  AppendNumericProperty(propertyText, "pctHR", hrpct, std::strlen(hrpct));
}

int16_t ConvertRuleFlag(const char* hr, char** propertyText) {
  // A false word writes no property at all, whereas ConvertRuleNoShade and ConvertRuleStandard
  // write an explicit 0.
  if (!IsRuleWord(hr)) return 0;
  AppendNumberProperty(propertyText, "fHorizRule", 1);
  return 1;
}

int16_t IsRuleWord(const char* hr) { return IsTrueWord(hr) ? 1 : 0; }

void ConvertRuleNoShade(const char* hrnoshade, char** propertyText) {
  AppendNumberProperty(propertyText, "fNoshadeHR", IsTrueWord(hrnoshade) ? 1 : 0);
}

void ConvertRuleStandard(const char* hrstd, char** propertyText) {
  AppendNumberProperty(propertyText, "fStandardHR", IsTrueWord(hrstd) ? 1 : 0);
}

int16_t IsVmlShapeElement(const xmlNode* node) {
  for (const char* name : kVmlShapeNames) {
    if (IsElement(node, "v", name)) return 1;
  }
  return 0;
}

xmlNode* FindEnclosingVmlShape(xmlNode* node) {
  if (!node) return nullptr;
  // Starts at the parent, so a shape is never reported as enclosing itself. In a libxml2 document
  // the climb ends at the document node, which goes through the test too.
  for (xmlNode* ancestor = node->parent; ancestor; ancestor = ancestor->parent) {
    if (IsVmlShapeElement(ancestor)) return ancestor;
  }
  return nullptr;
}

void ConvertRoundRect(const xmlNode*, char**) {}
