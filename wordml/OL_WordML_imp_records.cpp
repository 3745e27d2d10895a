// The small property records that every property reader shares: on/off
// values and flag bits, colours, borders, shadings, paragraph frames, widths
// and row heights. Each reader sets its record to a fixed start value and then
// takes only what the element's attributes give; none raises or allocates.
#include "wordml/OL_WordML_imp_records.h"

#include <cstdint>
#include <cstring>

#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

// Turns the attributes of one element into a plain record that the caller supplies, and keeps
// nothing between calls. Border and shading readers send their colours through ReadColorAttr to
// ReadColorValue, while words such as styles, anchors and rules become codes through keyword
// lookups. Lengths are asked for in a fixed unit and then scaled or narrowed to the field. Order
// matters inside several readers, because an earlier attribute decides how a later one is read.
static const char kUnit[] = "OL_WordML(imp)";

namespace {

constexpr Border kBorderStart = {0, 0, kBlackColor, 0};
constexpr Shading kShadingStart = {0, kBlackColor, kWhiteColor};
constexpr TableWidth kTableWidthStart = {2, 1000};
constexpr RowHeight kRowHeightStart = {2, 0};

// The colour attribute of the element, when present.
void ReadColorAttr(const xmlNode* element, const char* name, ColorRGB* color) {
  int16_t found = 0;
  char* value = GetStringAttr(element, name, &found);
  if (value) ReadColorValue(value, color);
}

}  // namespace

// Takes the text two characters at a time for red, green and blue. Each byte is multiplied by
// 0x101 to fill 16 bits, so 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF. A null value leaves the
// colour as it was.
void ReadColorValue(const char* value, ColorRGB* color) {
  if (!value) return;
  if (std::strcmp(value, "auto") == 0) {
    *color = kAutomaticColor;
    return;
  }
  size_t length = std::strlen(value);
  uint16_t* channels[] = {&color->red, &color->green, &color->blue};
  for (size_t pair = 0; pair < 3; pair++) {
    size_t at = pair * 2;
    int32_t byte = 0;
    // Text that ends early is not read past its end: with five characters the last channel gets
    // one digit, and a channel with none gets 0.
    if (at < length) byte = ParseInt(value + at, int16_t(length - at < 2 ? length - at : 2), 1);
    *channels[pair] = ClampTo<uint16_t>(int64_t(byte) * 0x101);
  }
}

// An element without "val" counts as on, since its mere presence switches the property on.
int16_t ReadOnOff(const xmlNode* element) {
  int16_t found = 0;
  int16_t on = GetBoolAttr(element, "val", &found);
  return found ? (on ? 1 : 0) : 1;
}

// Off clears the bits rather than leaving them, so an explicit off overrides flags already set.
void ReadOnOffBit(const xmlNode* element, uint32_t* flags, uint32_t mask) {
  if (ReadOnOff(element))
    *flags |= mask;
  else
    *flags &= ~mask;
}

// The caller passes artBorder only where art borders are possible; it is reset to 0 here, so
// nonzero afterwards means an art style was recognised.
void ReadBorder(const xmlNode* element, Border* border, int16_t* artBorder) {
  *border = kBorderStart;
  if (artBorder) *artBorder = 0;
  int16_t found = 0;
  char* style = GetStringAttr(element, "val", &found);
  if (style) {
    int32_t code = BorderStyleKeywords(style);
    // A word that is no line style falls back to type 1, and only then is it looked up among the
    // art borders.
    if (code < 0) {
      code = 1;
      if (artBorder) *artBorder = int16_t(ArtBorderKeywords(style));
    }
    border->borderType = int16_t(code);
  }
  ReadColorAttr(element, "color", &border->borderTint);
  // The shadow is added onto the style code, so the style must be set first: type 1 becomes 65.
  if (GetBoolAttr(element, "shadow", &found)) border->borderType = int16_t(border->borderType + 64);
  int32_t size = GetMeasureAttr(element, "sz", &found, MeasureUnit::kEighthPoints);
  if (found) {
    // Art borders give their size in whole points, so 8 becomes 160 twips. Line borders give
    // eighths of a point, so 8 becomes 20 and 3 becomes 7, the half being dropped. The 64-bit
    // product cannot overflow before it is clamped.
    if (artBorder && *artBorder != 0)
      border->borderSize = ClampTo<int16_t>(int64_t(size) * 20);
    else
      border->borderSize = ClampTo<int16_t>(int64_t(size) * 5 / 2);
  }
  int32_t space = GetMeasureAttr(element, "space", &found, MeasureUnit::kPoints);
  if (found) border->borderSpace = ClampTo<int16_t>(int64_t(space) * 20);
}

// A missing colour keeps its start value, whereas "auto" stores the automatic colour instead.
void ReadShading(const xmlNode* element, Shading* shading) {
  *shading = kShadingStart;
  int16_t found = 0;
  char* pattern = GetStringAttr(element, "val", &found);
  if (pattern) shading->patternType = int16_t(ShadingPatternKeywords(pattern));
  ReadColorAttr(element, "color", &shading->patternTint);
  ReadColorAttr(element, "fill", &shading->patternFill);
}

namespace {

// The frame's distance from the text, in twips, under either name.
int32_t FrameSpace(const xmlNode* element, const char* name, const char* alternative, int16_t* found) {
  // The alternative name is tried only when the first is absent, and found then reports on the
  // alternative.
  int32_t value = GetMeasureAttr(element, name, found, MeasureUnit::kTwips);
  return *found ? value : GetMeasureAttr(element, alternative, found, MeasureUnit::kTwips);
}

}  // namespace

void ReadFrame(const xmlNode* element, Frame* frame) {
  std::memset(frame, 0, sizeof *frame);
  int16_t found = 0;
  const struct {
    const char* name;
    int16_t Frame::*field;
  } numbers[] = {{"w", &Frame::width},
                 {"h", &Frame::height},
                 {"x", &Frame::horizPosDistance},
                 {"y", &Frame::vertPosDistance}};
  for (const auto& number : numbers) {
    int32_t value = GetMeasureAttr(element, number.name, &found, MeasureUnit::kTwips);
    if (found) frame->*number.field = ClampTo<int16_t>(value);
  }
  const struct {
    const char* name;
    const char* alternative;
    int32_t (*keywords)(const char*);
    int16_t Frame::*field;
  } keywords[] = {{"hAnchor", "hanchor", HorizontalAnchorKeywords, &Frame::horizPosFrameReference},
                  {"vAnchor", "vanchor", VerticalAnchorKeywords, &Frame::vertPosFrameReference},
                  {"xAlign", "x-align", FrameXAlignKeywords, &Frame::horizPosTypeWithinFrame},
                  {"yAlign", "y-align", FrameYAlignKeywords, &Frame::vertPosTypeWithinFrame}};
  for (const auto& keyword : keywords) {
    char* value = GetStringAttrAny(element, &found, 2, keyword.name, keyword.alternative);
    if (value) frame->*keyword.field = int16_t(keyword.keywords(value));
  }
  int32_t vertical = FrameSpace(element, "vSpace", "vspace", &found);
  if (found) frame->txtvertDistanceFromFrame = ClampTo<int16_t>(vertical);
  int32_t horizontal = FrameSpace(element, "hSpace", "hspace", &found);
  if (found) frame->txthorizDistanceFromFrame = ClampTo<int16_t>(horizontal);
  char* wrap = GetStringAttr(element, "wrap", &found);
  if (wrap) frame->txtWrapType = int16_t(FrameWrapKeywords(wrap));
  char* dropCap = GetStringAttrAny(element, &found, 2, "dropCap", "drop-cap");
  if (dropCap) frame->dropcapType = int16_t(DropCapKeywords(dropCap));
  // The line count counts only for a drop cap, so dropcapType must be settled first; otherwise
  // dropcapLines stays 0.
  if (frame->dropcapType != 0) {
    int32_t lines = GetIntAttr(element, "lines", &found);
    if (found) frame->dropcapLines = ClampTo<int16_t>(lines);
  }
  if (GetBoolAttrAny(element, &found, 2, "anchorLock", "anchor-lock")) frame->anchorLock = 1;
}

namespace {

// What follows the number of a measure (-?digits(.digits)?): its unit, or "".
const char* MeasureSuffix(const char* text) {
  const char* at = text;
  if (*at == '-') at++;
  while (*at >= '0' && *at <= '9') at++;
  if (*at == '.') {
    at++;
    while (*at >= '0' && *at <= '9') at++;
  }
  return at;
}

}  // namespace

// The type is settled before the number is read because it selects the unit. With type "dxa" and w
// "50%", the suffix changes the type to 2 and the value is read in fiftieths of a percent. Without
// "w" the start width stays, even if the type changed.
void ReadTableWidth(const xmlNode* element, TableWidth* width) {
  *width = kTableWidthStart;
  int16_t found = 0;
  char* type = GetStringAttr(element, "type", &found);
  if (type) {
    static constexpr KeywordRow kRows[] = {{"nil", 0}, {"pct", 2}, {"dxa", 3}, {"auto", 1}};
    static constexpr KeywordTable kTypes = {kRows, 4, -1};
    // An unknown word yields -1 and leaves the start type in place.
    int32_t code = LookupKeyword(kTypes, type);
    if (code >= 0) width->type = int16_t(code);
  }
  // A share counts fiftieths of a percent, anything else twips. A value with
  // its own unit ("50%", "2in") is of that unit, whatever the type says.
  if (const char* value = GetStringAttr(element, "w", &found)) {
    const char* unit = MeasureSuffix(value);
    if (std::strcmp(unit, "%") == 0) {
      width->type = 2;
    } else {
      for (const char* length : {"mm", "cm", "in", "pt", "pc", "pi"})
        if (std::strcmp(unit, length) == 0) width->type = 3;
    }
  }
  const MeasureUnit unit = width->type == 2 ? MeasureUnit::kFiftiethsOfPercent : MeasureUnit::kTwips;
  int32_t w = GetMeasureAttr(element, "w", &found, unit);
  if (found) width->w = w;
}

// An unknown rule word keeps the start rule, and the height is stored without clamping.
void ReadRowHeight(const xmlNode* element, RowHeight* height) {
  *height = kRowHeightStart;
  int16_t found = 0;
  char* rule = GetStringAttrAny(element, &found, 2, "hRule", "h-rule");
  if (rule) {
    static constexpr KeywordRow kRows[] = {{"auto", 0}, {"exact", 1}, {"at-least", 2}};
    static constexpr KeywordTable kRules = {kRows, 3, -1};
    int32_t code = LookupKeyword(kRules, rule);
    if (code >= 0) height->rule = int16_t(code);
  }
  int32_t value = GetMeasureAttr(element, "val", &found, MeasureUnit::kTwips);
  if (found) height->value = value;
}
