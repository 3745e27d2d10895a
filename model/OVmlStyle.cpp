// VML style texts to shape text.
#include "model/OVmlStyle.h"

#include <cstring>

#include "foundation/OAlloc.h"
#include "model/OLength.h"
#include "model/OShapeText.h"

// Finds the items of VML style texts by plain substring search and writes them as RTF words or
// shape properties, so the order of the items in the style does not matter. ConvertVmlStyle does
// the main work: it computes the bounds in twips, chooses between group, inline and floating
// output, and tells its caller which directions the style has placed. The other functions treat
// the sizes of rules, text boxes and text paths in the same way, mostly by running over small
// tables. Nothing is kept from one call to the next; results go to the caller's texts, flags and
// rectangle.
static const char kUnit[] = "OPicture";

namespace {

// One way to say what a position is measured from: the style item with its value, the RTF word,
// and the code. The code goes into posrelh or posrelv and is also what AlignedOffset is given.
struct Reference {
  const char* item;
  const char* word;
  int32_t code;
};

// The words are coarser than the codes: "text" is the same as "column", while "char" shares their
// word but keeps a code of its own, 3. The first row found in the style wins.
constexpr Reference kHorizontalReferences[] = {
    {"mso-position-horizontal-relative:page", "\\shpbxpage", 1},
    {"mso-position-horizontal-relative:margin", "\\shpbxmargin", 0},
    {"mso-position-horizontal-relative:column", "\\shpbxcolumn", 2},
    {"mso-position-horizontal-relative:text", "\\shpbxcolumn", 2},
    {"mso-position-horizontal-relative:char", "\\shpbxcolumn", 3},
};

// As above, "line" borrows the paragraph's word and differs from it in the code alone.
constexpr Reference kVerticalReferences[] = {
    {"mso-position-vertical-relative:page", "\\shpbypage", 1},
    {"mso-position-vertical-relative:margin", "\\shpbymargin", 0},
    {"mso-position-vertical-relative:para", "\\shpbypara", 2},
    {"mso-position-vertical-relative:line", "\\shpbypara", 3},
};

struct Keyword {
  const char* text;
  int32_t code;
};

// These codes are written as posh, and those of the next table as posv; they are also handed to
// AlignedOffset. In both, 2 is the centre.
constexpr Keyword kHorizontalAlignments[] = {
    {"mso-position-horizontal:center", 2},  {"mso-position-horizontal:right", 3},
    {"mso-position-horizontal:left", 1},    {"mso-position-horizontal:inside", 4},
    {"mso-position-horizontal:outside", 5},
};

constexpr Keyword kVerticalAlignments[] = {
    {"mso-position-vertical:center", 2},  {"mso-position-vertical:top", 1},
    {"mso-position-vertical:bottom", 3},  {"mso-position-vertical:inside", 4},
    {"mso-position-vertical:outside", 5},
};

// The ideographic values stand before the plain ones because the first row found wins:
// "layout-flow:vertical" also occurs in "layout-flow:vertical-ideographic" and would hide it.
constexpr Keyword kTextFlows[] = {
    {"layout-flow:horizontal-ideographic", 0},
    {"layout-flow:vertical-ideographic", 3},
    {"layout-flow:vertical", 1},
    {"layout-flow:horizontal", 4},
};

// Longer keywords before their prefixes.
constexpr Keyword kTextAnchors[] = {
    {"v-text-anchor:top-center", 3},    {"v-text-anchor:bottom-center-baseline", 6},
    {"v-text-anchor:bottom-center", 5}, {"v-text-anchor:middle-center", 4},
    {"v-text-anchor:top", 0},           {"v-text-anchor:middle", 1},
    {"v-text-anchor:bottom", 2},
};

// Tested in this order; a later match replaces an earlier one.
constexpr Keyword kTextAligns[] = {{"right", 3}, {"left", 2}, {"center", 1}, {"justify", 4}};

// A style item and the property that takes its length. It also serves the paddings and, in
// ConvertRuleSize, the sizes of a rule.
struct WrapDistance {
  const char* item;
  const char* property;
};

constexpr WrapDistance kWrapDistances[] = {
    {"mso-wrap-distance-left:", "dxWrapDistLeft"},
    {"mso-wrap-distance-right:", "dxWrapDistRight"},
    {"mso-wrap-distance-top:", "dyWrapDistTop"},
    {"mso-wrap-distance-bottom:", "dyWrapDistBottom"},
};

constexpr WrapDistance kPaddings[] = {
    {"padding-left:", "dxTextLeft"},
    {"padding-top:", "dyTextTop"},
    {"padding-right:", "dxTextRight"},
    {"padding-bottom:", "dyTextBottom"},
};

// The item's name (with its ':') in the style, or null.
const char* FindItem(const char* style, const char* name) { return std::strstr(style, name); }

// The value behind an item found by FindItem.
const char* ValueOf(const char* item, const char* name) { return item + std::strlen(name); }

// The order of the table decides, not the order in the style, if more than one row occurs.
template <size_t N>
const Reference* FindReference(const char* style, const Reference (&table)[N]) {
  for (const Reference& row : table) {
    if (FindItem(style, row.item)) return &row;
  }
  return nullptr;
}

// The first keyword of the table that occurs in the text, or null.
template <size_t N>
const Keyword* FindFirstKeyword(const char* text, const Keyword (&table)[N]) {
  for (const Keyword& row : table) {
    if (std::strstr(text, row.text)) return &row;
  }
  return nullptr;
}

// The lower limit is -INT32_MAX, so the result can be negated without overflow. Callers add in 64
// bits first: 2147483647 plus 20 comes back as 2147483647.
int32_t Clamp32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < -INT32_MAX) return -INT32_MAX;
  return static_cast<int32_t>(value);
}

void AppendNumberWord(char** shapeText, const char* word, int32_t value) {
  char number[20];
  AppendShapeText(shapeText, word);
  AppendShapeText(shapeText, FormatDecimal(value, number, sizeof number));
}

void AppendFlagProperty(char** propertyText, const char* name) {
  AppendNumberProperty(propertyText, name, 1);
}

}  // namespace

// "position:static" settles it as inline at once. Otherwise one floating word anywhere is enough
// for 0, so "margin-left:0;width:10pt;height:5pt" floats, because it contains "left". What remains
// is inline only with both a height and a width; an empty style gives 0.
int16_t IsVmlStyleInline(const char* style) {
  if (std::strstr(style, "position:static")) return 1;
  static const char* const kFloating[] = {"z-index:", "left", "top", "mso-position"};
  for (const char* word : kFloating) {
    if (std::strstr(style, word)) return 0;
  }
  return std::strstr(style, "height") && std::strstr(style, "width") ? 1 : 0;
}

// A non-zero "relative" means a shape inside a group, whose numbers are group coordinates. The two
// flags are only ever set to 1 here, so the caller must start them at 0. Properties may be written
// at any point, but the words of the shape text follow a fixed order: bounds or picture size,
// references, stacking, then default references. Returns whether the style is inline.
int16_t ConvertVmlStyle(const char* style, char** shapeText, char** propertyText, int16_t* vertical,
                        int16_t* horizontal, Rect* rect, int16_t relative, const PlacementArea* area) {
  int16_t isInline = IsVmlStyleInline(style);

  // Stacking. Only a digit is taken as the stacking character: anything else
  // would reach the shape text as it is, so such a z-index counts as absent.
  char zOrderWord[8] = "";
  const char* behindWord = nullptr;
  if (const char* item = FindItem(style, "z-index:")) {
    const char* value = ValueOf(item, "z-index:");
    bool behind = value[0] == '-';
    char stacking = behind ? value[1] : value[0];
    if (stacking >= '0' && stacking <= '9') {
      if (behind) AppendFlagProperty(propertyText, "fBehindDocument");
      // Only the first digit counts, lowered by one but not below 0. "z-index:3" gives \shpz2 and
      // "z-index:0" gives \shpz0, while "z-index:-25" gives \shpz1 with the word for lying behind
      // the text. Both words are kept until the bounds have been written.
      if (stacking > '0') stacking--;
      std::memcpy(zOrderWord, "\\shpz", 5);
      zOrderWord[5] = stacking;
      zOrderWord[6] = '\0';
      behindWord = behind ? "\\shpfblwtxt1" : "\\shpfblwtxt0";
    }
  }

  bool turned = false;
  if (const char* item = FindItem(style, "rotation:")) {
    const char* value = ValueOf(item, "rotation:");
    char rotation[10];
    // An empty result means no rotation property. Whether the value begins with 90 is noted
    // separately, for the scales of an inline picture below.
    if (*ConvertRotation(value, rotation, sizeof rotation)) {
      AppendShapeText(propertyText, "{\\sp{\\sn rotation}{\\sv ");
      AppendShapeText(propertyText, rotation);
      AppendShapeText(propertyText, "}}");
    }
    turned = std::strncmp(value, "90", 2) == 0;
  }

  if (const char* item = FindItem(style, "flip:")) {
    const char* value = ValueOf(item, "flip:");
    if (value[0] == 'x')
      AppendFlagProperty(propertyText, "fFlipH");
    else if (value[0] == 'y')
      AppendFlagProperty(propertyText, "fFlipV");
  }

  // The margins are preferred and the plain offsets are used only without them. The pointers stay
  // non-null for an item with the value 0, which still counts as a placement at the end of this
  // function.
  const char* xItem = FindItem(style, "margin-left:");
  if (!xItem) xItem = FindItem(style, "left:");
  const char* yItem = FindItem(style, "margin-top:");
  if (!yItem) yItem = FindItem(style, "top:");
  int32_t x = xItem ? LengthToTwips(xItem) : 0;
  int32_t y = yItem ? LengthToTwips(yItem) : 0;
  const char* hItem = FindItem(style, "height:");
  const char* wItem = FindItem(style, "width:");
  int32_t h = hItem ? LengthToTwips(hItem) : 0;
  int32_t w = wItem ? LengthToTwips(wItem) : 0;
  // A missing width or height gives a far edge of 0, not one equal to the near edge. With x 200
  // and w 1440 right is 1640; without a width it is 0.
  int32_t bottom = h > 0 ? Clamp32(int64_t(y) + h) : 0;
  int32_t right = w > 0 ? Clamp32(int64_t(x) + w) : 0;

  const Reference* verticalReference = FindReference(style, kVerticalReferences);
  if (verticalReference) *vertical = 1;
  const Reference* horizontalReference = FindReference(style, kHorizontalReferences);
  if (horizontalReference) *horizontal = 1;

  // An aligned shape on the page lies where its alignment puts it, for a
  // reader that goes by its bounds alone, and where they place it its
  // alignment word is left out; without a reference it is placed in the
  // column and the paragraph.
  const Keyword* alignH =
      FindItem(style, "mso-position-horizontal:") ? FindFirstKeyword(style, kHorizontalAlignments) : nullptr;
  const Keyword* alignV =
      FindItem(style, "mso-position-vertical:") ? FindFirstKeyword(style, kVerticalAlignments) : nullptr;
  bool writesAlignH = alignH != nullptr, writesAlignV = alignV != nullptr;
  if (!relative) {
    // Code 2 is the column in one table and the paragraph in the other, which matches the default
    // words written at the end.
    const int32_t referenceH = horizontalReference ? horizontalReference->code : 2;
    const int32_t referenceV = verticalReference ? verticalReference->code : 2;
    if (alignH) {
      x = AlignedOffset(area, true, referenceH, alignH->code, w);
      writesAlignH = WritesAlignment(area, true, referenceH, alignH->code);
    }
    if (alignV) {
      y = AlignedOffset(area, false, referenceV, alignV->code, h);
      writesAlignV = WritesAlignment(area, false, referenceV, alignV->code);
    }
    // The alignment may have moved x and y, so the far edges are computed anew. If x goes from 0
    // to 3000 with w 1440, right has to become 4440; the old 1440 would lie to the left of x.
    bottom = h > 0 ? Clamp32(int64_t(y) + h) : 0;
    right = w > 0 ? Clamp32(int64_t(x) + w) : 0;
  }

  // The rectangle is 16-bit: a larger shape is held to it in proportion, as
  // a drawing's extent is; the shape text keeps the bounds whole.
  *rect = HeldRect(LongRect{y, x, bottom, right});

  // With all four bounds at zero there is neither a position nor a size to state, so this whole
  // block is left out; stacking and wrap distances are still written.
  if (x != 0 || y != 0 || right != 0 || bottom != 0) {
    // The group case is tested first, so a shape in a group gets bounds even when its style looks
    // inline.
    if (relative) {
      AppendBounds(shapeText, propertyText, 1, x, y, right, bottom);
    } else if (isInline) {
      AppendNumberWord(shapeText, "\\pich", h);
      AppendNumberWord(shapeText, "\\picw", w);
      // The scales exchange the two sides. With h 1000 and w 2000, which are 50 and 100 points,
      // \picscalex is 50 and \picscaley is 200.
      if (turned) {
        // Sizes in whole points; a shape under one point on a side has no scale
        // against that side.
        int64_t hPoints = h / 20;
        int64_t wPoints = w / 20;
        if (wPoints != 0) AppendNumberWord(shapeText, "\\picscalex", Clamp32(hPoints * 100 / wPoints));
        if (hPoints != 0) AppendNumberWord(shapeText, "\\picscaley", Clamp32(wPoints * 100 / hPoints));
      }
      AppendShapeText(shapeText, "\\wmetafile8");
    } else {
      AppendBounds(shapeText, propertyText, 0, x, y, right, bottom);
      if (verticalReference) AppendShapeText(shapeText, verticalReference->word);
      if (horizontalReference) AppendShapeText(shapeText, horizontalReference->word);
    }
  }

  // Written even if there were no bounds; behindWord is null unless a digit was found.
  if (behindWord) {
    AppendShapeText(shapeText, zOrderWord);
    AppendShapeText(shapeText, behindWord);
  }

  for (const WrapDistance& row : kWrapDistances) {
    if (const char* item = FindItem(style, row.item))
      AppendLengthProperty(propertyText, row.property, item, kLengthEmu);
  }

  if (FindItem(style, "mso-position-horizontal:")) {
    // An unknown keyword leaves alignH null and with it writesAlignH false, so the code is not
    // read through a null pointer. The direction still counts as placed, and the same holds for
    // the vertical part below.
    if (writesAlignH) AppendNumberProperty(propertyText, "posh", alignH->code);
    *horizontal = 1;
  }
  if (horizontalReference) AppendNumberProperty(propertyText, "posrelh", horizontalReference->code);

  if (FindItem(style, "mso-position-vertical:")) {
    if (writesAlignV) AppendNumberProperty(propertyText, "posv", alignV->code);
    *vertical = 1;
  }
  if (verticalReference) AppendNumberProperty(propertyText, "posrelv", verticalReference->code);

  // A shape with an alignment or an offset but no reference is measured from the column, and below
  // from the paragraph. Setting the flag keeps ConvertShapeAttributes from adding the anchor of a
  // w10:wrap child.
  if (!horizontalReference && (*horizontal || xItem)) {
    AppendShapeText(shapeText, "\\shpbxcolumn");
    *horizontal = 1;
  }
  if (!verticalReference && (*vertical || yItem)) {
    AppendShapeText(shapeText, "\\shpbypara");
    *vertical = 1;
  }
  return isInline;
}

void ConvertRuleSize(const char* style, char** propertyText) {
  static const WrapDistance kSizes[] = {{"height:", "dxHeightHR"}, {"width:", "dxWidthHR"}};
  for (const WrapDistance& row : kSizes) {
    const char* item = FindItem(style, row.item);
    if (!item) continue;
    int32_t value = 0;
    // Only the number is wanted. The returned text belongs to this function and is freed at once;
    // a null means that there is no value to write.
    char* converted = ConvertLength(item, kLengthTwips, &value);
    if (!converted) continue;
    FreeAndNull(&converted, __LINE__, kUnit);
    if (value != 0) AppendNumberProperty(propertyText, row.property, value);
  }
}

// Reads left, top, right and bottom, in that order. An empty part writes nothing, so that margin
// is left unstated: "0,,7.2pt,3.6pt" writes left, right and bottom. At 12700 EMU to the point,
// 7.2pt is 91440.
void ConvertTextBoxInset(const char* inset, char** propertyText) {
  static const char* const kMargins[] = {"dxTextLeft", "dyTextTop", "dxTextRight", "dyTextBottom"};
  const char* start = inset;
  for (int i = 0; i < 3; i++) {
    const char* comma = std::strchr(start, ',');
    if (!comma) return;
    if (comma > start)
      AppendLengthPartProperty(propertyText, kMargins[i], start, static_cast<size_t>(comma - start),
                               kLengthEmu);
    start = comma + 1;
  }
  if (*start) AppendLengthProperty(propertyText, kMargins[3], start, kLengthEmu);
}

void ConvertTextBoxStyle(const char* style, char** propertyText) {
  if (const char* item = FindItem(style, "layout-flow:")) {
    if (const Keyword* flow = FindFirstKeyword(item, kTextFlows)) {
      int32_t code = flow->code;
      // Only plain vertical text, code 1, can be turned to run upwards, code 2. The whole style is
      // searched, since the alternative may stand before the layout item.
      if (code == 1 && std::strstr(style, "mso-layout-flow-alt:bottom-to-top")) code = 2;
      AppendNumberProperty(propertyText, "txflTextFlow", code);
    }
  }
  for (const WrapDistance& row : kPaddings) {
    if (const char* item = FindItem(style, row.item))
      AppendLengthProperty(propertyText, row.property, item, kLengthEmu);
  }
  if (const char* item = FindItem(style, "v-text-anchor:")) {
    if (const Keyword* anchor = FindFirstKeyword(item, kTextAnchors))
      AppendNumberProperty(propertyText, "anchorText", anchor->code);
  }
  if (const char* item = FindItem(style, "v-text-wrapping:")) {
    if (std::strstr(item, "v-text-wrapping:t")) AppendFlagProperty(propertyText, "WrapText");
  }
  if (std::strstr(style, "mso-fit-shape-to-text:t")) AppendFlagProperty(propertyText, "fFitShapeToText");
}

// Returns 1 if the style holds something that makes the text path a text effect; ConvertTextPath
// then writes fGtext. Font, size, alignment, spacing and underline write their properties without
// counting as one.
int16_t ConvertTextPathStyle(const char* style, char** propertyText) {
  int16_t effect = 0;

  if (const char* item = FindItem(style, "font-family:")) {
    const char* name = ValueOf(item, "font-family:");
    const char* end;
    // Quotes may come as an entity or as plain characters. After an entity the name runs to the
    // next '&', otherwise to the ';' or the end of the style.
    if (std::strncmp(name, "&quot;", 6) == 0) {
      name += 6;
      end = std::strchr(name, '&');
    } else {
      end = std::strchr(name, ';');
    }
    size_t length = end ? static_cast<size_t>(end - name) : std::strlen(name);
    if (length > 255) length = 255;
    if (length >= 1 && name[0] == '"' && name[length - 1] == '"') {
      name++;
      // A lone quote is both the first and the last character; its length becomes 0 and no font is
      // written.
      length = length >= 2 ? length - 2 : 0;
    }
    if (length > 0) {
      AppendShapeText(propertyText, "{\\sp{\\sn gtextFont}{\\sv ");
      AppendEscapedText(propertyText, name, length);
      AppendShapeText(propertyText, "}}");
    }
  }

  if (const char* item = FindItem(style, "font-size:"))
    AppendLengthProperty(propertyText, "gtextSize", item, kLengthFixed);

  struct Effect {
    const char* item;
    const char* keyword;
    const char* property;
    bool isEffect;
  };
  // "text-decoration:" has two rows because underline and line-through may occur together, and
  // only the second counts as an effect.
  static const Effect kEffects[] = {
      {"font-style:", "italic", "gtextFItalic", true},
      {"font-weight:", "bold", "gtextFBold", true},
      {"font-variant:", "small-caps", "gtextFSmallcaps", true},
      {"text-decoration:", "underline", "gtextFUnderline", false},
      {"text-decoration:", "line-through", "gtextFStrikethrough", true},
  };
  for (const Effect& row : kEffects) {
    const char* item = FindItem(style, row.item);
    if (!item || !std::strstr(item, row.keyword)) continue;
    AppendFlagProperty(propertyText, row.property);
    if (row.isEffect) effect = 1;
  }

  if (const char* item = FindItem(style, "text-align:")) {
    // 0 stands for no known keyword and writes nothing. Justified text, code 4, becomes 5 if the
    // style also asks for stretched justification.
    int32_t code = 0;
    for (const Keyword& row : kTextAligns) {
      if (std::strstr(item, row.text)) code = row.code;
    }
    if (code == 4 && std::strstr(style, "v-text-align-alt:stretch-justify")) code = 5;
    if (code != 0) AppendNumberProperty(propertyText, "gtextAlign", code);
  }

  if (const char* item = FindItem(style, "v-text-spacing:"))
    AppendLengthProperty(propertyText, "gtextSpacing", item, kLengthFixed);

  struct Switch {
    const char* item;
    const char* property;
  };
  static const Switch kSwitches[] = {{"v-text-kern:", "gtextFKern"}, {"v-rotate-letters:", "gtextFVertical"}};
  for (const Switch& row : kSwitches) {
    const char* item = FindItem(style, row.item);
    if (!item) continue;
    char first = ValueOf(item, row.item)[0];
    // Unlike the flags above, a switch can be written as 0. Only 't' counts as an effect, and any
    // other first letter leaves the property out.
    if (first == 'f') {
      AppendNumberProperty(propertyText, row.property, 0);
    } else if (first == 't') {
      AppendNumberProperty(propertyText, row.property, 1);
      effect = 1;
    }
  }
  return effect;
}
