// CPicture's VML conversion: the shapes, groups, lines, polylines and the
// fill, stroke, shadow, text-box, text-path and image-data children of a
// w:pict or w:object become RTF shape text. One shape group per shape; its
// position words go to the shape text and its properties gather in the
// property text until the shape is closed. The attribute conversions are those
// of OVml and OShapeText.
//
// Converted: v:shape, v:line, v:polyline, v:rect, v:roundrect, v:oval and
// v:group (nested groups too). Skipped: v:curve, v:arc, v:image, v:shapetype
// and anything else.
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "model/ODrawingML.h"
#include "model/OLength.h"
#include "model/OPicture.h"
#include "model/OShapeText.h"
#include "model/OVmlGeometry.h"
#include "model/OVmlPaint.h"
#include "model/OVmlStyle.h"

// Turns the children of a VML container into RTF groups, one child after another, with all results
// kept in the PictureConversion that is passed along. ConvertVml opens a group, lets the converter
// for the element's name fill the buffers, then either closes the group or cuts the text back to
// where it stood. Shapes of every kind pass through ConvertShapeAttributes, which reads the style
// first, then the child elements, then the element's own colour and line attributes. Groups come
// back into ConvertVml one level deeper, and that depth decides between page positions and
// positions inside a group. The property text must be emptied into the shape text before another
// shape begins, or its properties would end up in the wrong group.
static const char kUnit[] = "OPicture";

namespace {

// A copy of one attribute, taken before the next attribute is read.
class Attribute {
 public:
  // A null result clears fFound again, whatever the read left in it, so Found() means that fText
  // holds the attribute's own text. Without the attribute fText is the empty string, which can
  // still be read.
  Attribute(const xmlNode* node, const char* name) : fFound(0) {
    fText[0] = 0;
    char* value = GetStringAttr(node, name, &fFound);
    if (value)
      std::strcpy(fText, value);
    else
      fFound = 0;
  }
  bool Found() const { return fFound != 0; }
  // Not const because ConvertVmlLine and ConvertVmlPoints split the text in place, writing zeros
  // over its commas.
  char* Text() { return fText; }
  // Compares the whole word, so Is("t") is false for "true". A missing attribute matches no word,
  // which lets callers tell "f" from absent.
  bool Is(const char* word) const { return fFound && std::strcmp(fText, word) == 0; }
  // Takes "t" and "true" alike, since only the first letter counts. A missing attribute and "f"
  // give the same answer here.
  bool BeginsWithT() const { return fFound && fText[0] == 't'; }

 private:
  int16_t fFound;
  char fText[kStringAttrMax + 1];
};

// Empties the property text after the copy, so that the next shape starts without the properties
// of this one. With nothing gathered the shape text stays as it is.
void MoveProperties(char** shapeText, char** propertyText) {
  if ((*propertyText)[0]) AppendShapeText(shapeText, *propertyText);
  TruncateShapeText(*propertyText, 0);
}

// Takes a 64-bit value so that the caller can subtract two 32-bit numbers without overflow. For
// example 2000000000 less -2000000000 is 4000000000, which is held to 2147483647.
int32_t Clamp32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The longest 32-bit number, -2147483648, takes 11 characters and a closing zero, so 20 are
// enough.
void AppendNumber(char** text, int32_t value) {
  char digits[20];
  FormatDecimal(value, digits, sizeof digits);
  AppendShapeText(text, digits);
}

// The value of the property is left empty here; ConvertImageData writes this text as a marker only
// and puts no picture bytes behind it.
const char kPictureProperty[] = "{\\sp{\\sn pib}{\\sv }}";

}  // namespace

// --- Lines and polylines.

void CPicture::ConvertVmlLine(xmlNode* element, char** shapeText, char** propertyText, int16_t depth) {
  // Holds x and y of "from", then x and y of "to", in twips. A missing attribute leaves its point
  // at 0,0. With 20 twips to the point, from "10pt,20pt" to "110pt,20pt" gives 200, 400, 2200,
  // 400.
  int32_t ends[4] = {0, 0, 0, 0};
  const char* names[] = {"from", "to"};
  for (int i = 0; i < 2; i++) {
    Attribute point(element, names[i]);
    if (!point.Found()) continue;
    char* comma = std::strchr(point.Text(), ',');
    // Ends the x part here so that it is read alone; the y part still begins one character further
    // on. A point without a comma has y 0.
    if (comma) *comma = 0;
    ends[2 * i] = LengthToTwips(point.Text());
    ends[2 * i + 1] = comma ? LengthToTwips(comma + 1) : 0;
  }
  AppendBounds(shapeText, propertyText, depth, ends[0], ends[1], ends[2], ends[3]);
}

// Goes over the points twice: first to count the numbers and find the bounds, then to write each
// point relative to the smallest x and y. The points "10pt,10pt,30pt,50pt" are 200, 200, 600, 1000
// in twips, so the value written is "8;2;(0,0);(400,800)". Without a comma there is no pair, and
// neither bounds nor points are written.
void CPicture::ConvertVmlPoints(xmlNode* element, char** shapeText, char** propertyText, int16_t depth) {
  Attribute points(element, "points");
  if (!points.Found() || !std::strchr(points.Text(), ',')) return;
  // First pass: the count of numbers and their bounds; the last number is a y.
  int32_t count = 0;
  int32_t minX = 20000, minY = 20000, maxX = 0, maxY = 0;
  for (char* piece = points.Text(); piece;) {
    char* comma = std::strchr(piece, ',');
    if (comma) *comma = 0;
    int32_t value = LengthToTwips(piece);
    bool isY = (count % 2 == 1) || !comma;
    if (isY) {
      if (value < minY) minY = value;
      if (value > maxY) maxY = value;
    } else {
      if (value < minX) minX = value;
      if (value > maxX) maxX = value;
    }
    count++;
    // The comma must be put back, because the second pass splits the same text again and would
    // otherwise find its end after the first number.
    if (comma) *comma = ',';
    piece = comma ? comma + 1 : nullptr;
  }
  AppendBounds(shapeText, propertyText, depth, minX, minY, maxX, maxY);
  // Whole pairs only: three numbers make one point, and the third has a part in the bounds but is
  // not written. It also keeps the second pass from reading more numbers than were counted.
  int32_t pairs = count / 2;
  AppendShapeText(propertyText, "{\\sp{\\sn pVerticies}{\\sv 8;");
  AppendNumber(propertyText, pairs);
  char* piece = points.Text();
  for (int32_t i = 0; i < pairs; i++) {
    int32_t pair[2];
    for (int j = 0; j < 2; j++) {
      char* comma = std::strchr(piece, ',');
      if (comma) *comma = 0;
      pair[j] = LengthToTwips(piece);
      // The last number has no comma behind it, so the pointer moves to the closing zero and stays
      // inside the text.
      piece = comma ? comma + 1 : piece + std::strlen(piece);
    }
    AppendShapeText(propertyText, ";(");
    // A point's offset from the smallest one can pass the 32-bit range.
    AppendNumber(propertyText, Clamp32(int64_t(pair[0]) - minX));
    AppendShapeText(propertyText, ",");
    AppendNumber(propertyText, Clamp32(int64_t(pair[1]) - minY));
    AppendShapeText(propertyText, ")");
  }
  AppendShapeText(propertyText, "}}");
}

// --- The children of a shape.

void CPicture::ConvertFill(xmlNode* fill, char** propertyText, int16_t type) {
  // Here and below, an attribute that is absent writes nothing, so the property text holds just
  // what the element states. A false "on" is also passed over; the value 0 for fFilled comes from
  // the shape's own "filled" in ConvertShapeAttributes.
  Attribute on(fill, "on");
  if (on.BeginsWithT()) AppendShapeText(propertyText, "{\\sp{\\sn fFilled}{\\sv 1}}");
  Attribute fillType(fill, "type");
  if (fillType.Found()) ConvertFillType(fillType.Text(), propertyText);
  Attribute source(fill, "src");
  if (source.Found()) {
    Attribute altType(fill, "filltype");
    // "type" is preferred and "filltype" is the fallback. With neither of them, a "src" alone
    // writes no picture property.
    Attribute& kind = fillType.Found() ? fillType : altType;
    if (kind.Found()) {
      // Type 20 is what ConvertVml passes for v:line, where the picture belongs to the line
      // whatever the kind of fill. For other types just the "pattern" kind gets a property, again
      // with an empty value.
      if (type == 20)
        AppendShapeText(propertyText, "{\\sp{\\sn lineFillBlip}{\\sv }}");
      else if (kind.Is("pattern"))
        AppendShapeText(propertyText, "{\\sp{\\sn fillBlip}{\\sv }}");
    }
  }
  Attribute opacity(fill, "opacity");
  // The same two kinds serve opacity and colour: 1002 selects the fill's main value and 1003 its
  // back value. They must agree with the kind constants in OVmlPaint.h.
  if (opacity.Found()) ConvertOpacity(opacity.Text(), propertyText, 1002);
  Attribute opacity2(fill, "opacity2");
  if (opacity2.Found()) ConvertOpacity(opacity2.Text(), propertyText, 1003);
  Attribute color(fill, "color");
  if (color.Found()) ConvertColor(color.Text(), propertyText, 1002);
  Attribute color2(fill, "color2");
  if (color2.Found()) ConvertColor(color2.Text(), propertyText, 1003);
  Attribute focus(fill, "focus");
  if (focus.Found()) ConvertFillFocus(focus.Text(), propertyText);
  Attribute angle(fill, "angle");
  if (angle.Found()) ConvertFillAngle(angle.Text(), propertyText);
  Attribute colors(fill, "colors");
  if (colors.Found()) ConvertFillColors(colors.Text(), propertyText);
}

// Works like ConvertFill, but for the line: 20 is the kind of the line's colour and 1004 that of
// its back colour. ConvertShapeAttributes writes the shape's own "strokecolor" and "strokeweight"
// after these properties.
void CPicture::ConvertStroke(xmlNode* stroke, char** propertyText) {
  Attribute on(stroke, "on");
  if (on.BeginsWithT()) AppendShapeText(propertyText, "{\\sp{\\sn fLine}{\\sv 1}}");
  Attribute weight(stroke, "weight");
  if (weight.Found()) ConvertLineWidth(weight.Text(), propertyText);
  Attribute color(stroke, "color");
  if (color.Found()) ConvertColor(color.Text(), propertyText, 20);
  Attribute color2(stroke, "color2");
  if (color2.Found()) ConvertColor(color2.Text(), propertyText, 1004);
  Attribute lineStyle(stroke, "linestyle");
  if (lineStyle.Found()) ConvertLineStyle(lineStyle.Text(), propertyText);
  Attribute endCap(stroke, "endcap");
  if (endCap.Found()) ConvertEndCap(endCap.Text(), propertyText);
  Attribute dashStyle(stroke, "dashstyle");
  if (dashStyle.Found()) ConvertDashStyle(dashStyle.Text(), propertyText);
  // In these three tables the start of the line must stay at index 0 and its end at index 1,
  // because the index is also passed on as the "end" argument that selects the property. Both
  // heads are written first, then both widths, then both lengths.
  const char* arrows[] = {"startarrow", "endarrow"};
  const char* widths[] = {"startarrowwidth", "endarrowwidth"};
  const char* lengths[] = {"startarrowlength", "endarrowlength"};
  for (int16_t end = 0; end < 2; end++) {
    Attribute arrow(stroke, arrows[end]);
    if (arrow.Found()) ConvertArrowhead(arrow.Text(), propertyText, end);
  }
  for (int16_t end = 0; end < 2; end++) {
    Attribute width(stroke, widths[end]);
    if (width.Found()) ConvertArrowWidth(width.Text(), propertyText, end);
  }
  for (int16_t end = 0; end < 2; end++) {
    Attribute length(stroke, lengths[end]);
    if (length.Found()) ConvertArrowLength(length.Text(), propertyText, end);
  }
  Attribute fillType(stroke, "filltype");
  if (fillType.Found()) ConvertLineFillType(fillType.Text(), propertyText);
}

// Writes the box's settings but not its contents. In place of those it leaves a reference under
// the id of the enclosing shape, which ConvertVml later puts into the \shptxt group. Without an
// enclosing shape or an id there is no reference, and so no \shptxt group for it.
void CPicture::ConvertTextBox(xmlNode* textbox, char** propertyText, char** textBoxText) {
  Attribute style(textbox, "style");
  if (style.Found()) ConvertTextBoxStyle(style.Text(), propertyText);
  // The style's paddings and the inset write the same four margin properties. The inset comes
  // second, so a margin given in both places appears twice, with the inset's value last.
  Attribute inset(textbox, "inset");
  if (inset.Found()) ConvertTextBoxInset(inset.Text(), propertyText);
  xmlNode* shape = FindEnclosingVmlShape(textbox);
  if (!shape) return;
  Attribute id(shape, "id");
  if (id.Found()) AppendTextBoxReference(textBoxText, id.Text());
}

// Kind 1000 selects the shadow's colour in ConvertColor and its opacity in ConvertOpacity, and
// 1001 its highlight colour. As with the fill, a false "on" writes nothing.
void CPicture::ConvertShadow(xmlNode* shadow, char** propertyText) {
  Attribute on(shadow, "on");
  if (on.BeginsWithT()) AppendShapeText(propertyText, "{\\sp{\\sn fShadow}{\\sv 1}}");
  Attribute type(shadow, "type");
  if (type.Found()) ConvertShadowType(type.Text(), propertyText);
  Attribute origin(shadow, "origin");
  if (origin.Found()) ConvertShadowOrigin(origin.Text(), propertyText);
  Attribute color(shadow, "color");
  if (color.Found()) ConvertColor(color.Text(), propertyText, 1000);
  Attribute color2(shadow, "color2");
  if (color2.Found()) ConvertColor(color2.Text(), propertyText, 1001);
  Attribute opacity(shadow, "opacity");
  if (opacity.Found()) ConvertOpacity(opacity.Text(), propertyText, 1000);
  Attribute offset(shadow, "offset");
  if (offset.Found()) ConvertPointPair(offset.Text(), propertyText, "shadowOffset", 2);
  Attribute offset2(shadow, "offset2");
  if (offset2.Found()) ConvertPointPair(offset2.Text(), propertyText, "shadowSecondOffset", 2);
  Attribute matrix(shadow, "matrix");
  if (matrix.Found()) ConvertShadowMatrix(matrix.Text(), propertyText);
}

// Collects in "effect" whether the style or one of the flags asks for a text effect, then writes
// fGtext once at the end. The "string" attribute writes its text but does not set "effect", so
// text alone leaves fGtext out.
void CPicture::ConvertTextPath(xmlNode* textpath, char** propertyText) {
  int16_t effect = 0;
  Attribute style(textpath, "style");
  if (style.Found()) effect = ConvertTextPathStyle(style.Text(), propertyText);
  const struct {
    const char* attribute;
    const char* property;
  } flags[] = {{"fitpath", "{\\sp{\\sn gtextFBestFit}{\\sv 1}}"},
               {"fitshape", "{\\sp{\\sn gtextFStretch}{\\sv 1}}"},
               {"trim", "{\\sp{\\sn gtextFShrinkFit}{\\sv 1}}"},
               {"xscale", "{\\sp{\\sn gtextFDxMeasure}{\\sv 1}}"}};
  for (const auto& flag : flags) {
    Attribute value(textpath, flag.attribute);
    if (!value.BeginsWithT()) continue;
    AppendShapeText(propertyText, flag.property);
    effect = 1;
  }
  Attribute text(textpath, "string");
  if (text.Found()) AppendTextProperty(propertyText, "gtextUNICODE", text.Text());
  if (effect) AppendShapeText(propertyText, "{\\sp{\\sn fGtext}{\\sv 1}}");
}

// A "src" and an "id" each call for the picture property, but only an "id" counts a picture.
// pictureCount is added to, never reset, so it runs on over all shapes of the conversion.
void CPicture::ConvertImageData(xmlNode* imagedata, char** propertyText, Rect* cropRect,
                                int16_t* pictureCount) {
  Attribute source(imagedata, "src");
  if (source.Found()) AppendShapeText(propertyText, kPictureProperty);
  Attribute id(imagedata, "id");
  if (id.Found()) {
    AppendShapeText(propertyText, kPictureProperty);
    (*pictureCount)++;
  }
  // The pointer to a member of Rect lets one loop serve the four sides; each row ties the
  // attribute, its property and the side of cropRect together.
  const struct {
    const char* attribute;
    const char* property;
    int16_t Rect::*side;
  } crops[] = {{"cropleft", "cropFromLeft", &Rect::left},
               {"cropright", "cropFromRight", &Rect::right},
               {"croptop", "cropFromTop", &Rect::top},
               {"cropbottom", "cropFromBottom", &Rect::bottom}};
  for (const auto& crop : crops) {
    Attribute value(imagedata, crop.attribute);
    if (!value.Found()) continue;
    int32_t fixed = 0;
    char* text = LengthToFixed(value.Text(), &fixed);
    // Without a converted text the crop is passed over: no property is written and that side of
    // cropRect keeps the value it had.
    if (!text) continue;
    // The property gets the number whole, the rectangle a held one. A crop of 70000 is written as
    // 70000 but stored as 65535, which reads as -1 in the 16-bit side, so a user of the rectangle
    // has to take the side as unsigned.
    AppendNumberProperty(propertyText, crop.property, fixed);
    FreeAndNull(&text, __LINE__, kUnit);
    // The rectangle keeps the fraction of the picture cut off, held between
    // none and all of it: a crop outside that range is no wrapped fraction.
    cropRect->*crop.side = int16_t(uint16_t(std::clamp<int32_t>(fixed, 0, 0xFFFF)));
  }
  const struct {
    const char* attribute;
    const char* property;
  } levels[] = {{"blacklevel", "pictureBrightness"}, {"gain", "pictureContrast"}};
  for (const auto& level : levels) {
    Attribute value(imagedata, level.attribute);
    if (!value.Found()) continue;
    int32_t fixed = 0;
    char* text = LengthToFixed(value.Text(), &fixed);
    if (!text) continue;
    // Brightness and contrast go out as converted, with no limit applied. The converted text
    // itself is not used, but it belongs to this loop and has to be freed.
    AppendNumberProperty(propertyText, level.property, fixed);
    FreeAndNull(&text, __LINE__, kUnit);
  }
  Attribute gray(imagedata, "grayscale");
  if (gray.BeginsWithT()) AppendShapeText(propertyText, "{\\sp{\\sn pictureGray}{\\sv 1}}");
  Attribute bilevel(imagedata, "bilevel");
  if (bilevel.BeginsWithT()) AppendShapeText(propertyText, "{\\sp{\\sn pictureBiLevel}{\\sv 1}}");
}

// --- Groups and shapes.

void CPicture::ConvertGroupAttributes(xmlNode* group, char** shapeText, char** propertyText, Rect* shapeRect,
                                      Rect*, int16_t depth) {
  // A group takes its position from its style as a shape does, with the depth deciding between
  // page and group coordinates. The two placement flags are dropped afterwards, because w10:wrap
  // children are not read for a group.
  Attribute style(group, "style");
  if (style.Found()) {
    int16_t vertical = 0, horizontal = 0;
    ConvertVmlStyle(style.Text(), shapeText, propertyText, &vertical, &horizontal, shapeRect, depth,
                    &fPlacement);
  }
  // The origin is read before the size because ConvertGroupSize takes both. A group without
  // "coordorigin" counts from 0,0.
  int32_t originX = 0, originY = 0;
  Attribute origin(group, "coordorigin");
  if (origin.Found()) ConvertGroupOrigin(origin.Text(), propertyText, &originX, &originY);
  Attribute size(group, "coordsize");
  if (size.Found()) ConvertGroupSize(size.Text(), propertyText, originX, originY);
  // A group gets these two wrapping words in every case, whatever its style says.
  AppendShapeText(shapeText, "\\shpwr3");
  AppendShapeText(shapeText, "\\shpwrk0");
}

// Common work for every kind of shape. A type of -1 means that the type comes from the element's
// "type" attribute; any other value was fixed by the element's name. The style has to be read
// before the children, since its placement flags decide whether a w10:wrap child may still place
// the shape. Returns 1 when there is a v:textpath child, which ConvertVml uses for \defshp.
int16_t CPicture::ConvertShapeAttributes(xmlNode* element, char** shapeText, char** propertyText,
                                         char** textBoxText, int16_t type, Rect* shapeRect, Rect* cropRect,
                                         int16_t* pictureCount, int16_t depth, int16_t* plainPicture) {
  int16_t hasTextPath = 0;
  if (type == -1) {
    Attribute typeRef(element, "type");
    if (typeRef.Found()) type = int16_t(ConvertShapeTypeRef(typeRef.Text(), propertyText));
  }
  Attribute adjust(element, "adj");
  if (adjust.Found()) ConvertAdjustValues(adjust.Text(), propertyText);
  Attribute style(element, "style");
  // ConvertVmlStyle sets these to 1 for a direction in which the style itself places the shape.
  // They start at 0, so without a style the w10:wrap child decides.
  int16_t vertical = 0, horizontal = 0, inlineStyle = 0;
  if (style.Found())
    inlineStyle = ConvertVmlStyle(style.Text(), shapeText, propertyText, &vertical, &horizontal, shapeRect,
                                  depth, &fPlacement);
  Attribute wrapCoords(element, "wrapcoords");
  if (wrapCoords.Found()) ConvertWrapPolygon(wrapCoords.Text(), propertyText);
  Attribute rulePercent(element, "hrpct");
  if (rulePercent.Found()) ConvertRulePercent(rulePercent.Text(), propertyText);
  Attribute ruleAlign(element, "hralign");
  if (ruleAlign.Found()) ConvertRuleAlign(ruleAlign.Text(), propertyText);
  Attribute rule(element, "hr");
  if (rule.Found() && ConvertRuleFlag(rule.Text(), propertyText) == 1) {
    // From here on a horizontal rule counts as a rectangle, type 1, whatever type it named. Its
    // size is taken from the style a second time, now as the rule's own height and width
    // properties.
    type = 1;
    if (style.Found()) ConvertRuleSize(style.Text(), propertyText);
    Attribute standard(element, "hrstd");
    if (standard.Found()) ConvertRuleStandard(standard.Text(), propertyText);
  }
  // The property is written for each shape, rule or not: without the attribute it is stated as 0.
  Attribute noShade(element, "hrnoshade");
  if (noShade.Found())
    ConvertRuleNoShade(noShade.Text(), propertyText);
  else
    AppendShapeText(propertyText, "{\\sp{\\sn fNoshadeHR}{\\sv 0}}");

  // Type and side of the wrapping are tracked separately, since a w10:wrap child may give one
  // without the other. With a type alone, just the default side is added after the loop.
  int16_t wroteWrapType = 0, wroteWrapSide = 0;
  for (xmlNode* child = element->children; child; child = child->next) {
    if (IsElement(child, "w10", "wrap")) {
      Attribute wrapType(child, "type");
      if (wrapType.Found() && ConvertWrapType(wrapType.Text(), shapeText)) wroteWrapType = 1;
      Attribute wrapSide(child, "side");
      if (wrapSide.Found() && ConvertWrapSide(wrapSide.Text(), shapeText)) wroteWrapSide = 1;
      // The style goes first: the child's anchor is used only if the style did not place the shape
      // in this direction. A w10:wrap child without "anchorx" means the column, and below, without
      // "anchory", the paragraph.
      if (!horizontal) {
        Attribute anchor(child, "anchorx");
        if (anchor.Found())
          ConvertRelativeFromH(anchor.Text(), shapeText, propertyText);
        else
          AppendShapeText(shapeText, "\\shpbxcolumn");
      }
      if (!vertical) {
        Attribute anchor(child, "anchory");
        if (anchor.Found())
          ConvertRelativeFromV(anchor.Text(), shapeText, propertyText);
        else
          AppendShapeText(shapeText, "\\shpbypara");
      }
    } else if (IsElement(child, "w10", "anchorlock")) {
      AppendShapeText(shapeText, "\\shplockanchor");
    } else if (IsElement(child, "o", "lock")) {
      Attribute aspect(child, "aspectratio");
      // Only the exact word "t" locks the proportions; any other value leaves the property out.
      if (aspect.Is("t")) AppendShapeText(propertyText, "{\\sp{\\sn fLockAspectRatio}{\\sv 1}}");
    } else if (IsElement(child, "v", "imagedata")) {
      ConvertImageData(child, propertyText, cropRect, pictureCount);
    } else if (IsElement(child, "w", "binData")) {
      (*pictureCount)++;
    } else if (IsElement(child, "v", "fill")) {
      ConvertFill(child, propertyText, type);
    } else if (IsElement(child, "v", "stroke")) {
      ConvertStroke(child, propertyText);
    } else if (IsElement(child, "v", "textpath")) {
      ConvertTextPath(child, propertyText);
      // Set by the presence of the child, even if none of its attributes wrote a property.
      hasTextPath = 1;
    } else if (IsElement(child, "v", "shadow")) {
      ConvertShadow(child, propertyText);
    } else if (IsElement(child, "v", "textbox")) {
      ConvertTextBox(child, propertyText, textBoxText);
    }
  }
  // The default wrapping is for floating shapes at the top level. A shape in a group has no
  // wrapping of its own, and an inline one stands in the line of text.
  if (depth == 0 && !inlineStyle) {
    if (!wroteWrapType) AppendShapeText(shapeText, "\\shpwr3");
    if (!wroteWrapSide) AppendShapeText(shapeText, "\\shpwrk0");
  }
  // Layout in cell and overlap are always stated, and both are 1 unless the attribute is exactly
  // "f".
  Attribute inCell(element, "allowincell");
  AppendShapeText(propertyText, inCell.Is("f") ? "{\\sp{\\sn fLayoutInCell}{\\sv 0}}"
                                               : "{\\sp{\\sn fLayoutInCell}{\\sv 1}}");
  Attribute overlap(element, "allowoverlap");
  AppendShapeText(propertyText, overlap.Is("f") ? "{\\sp{\\sn fAllowOverlap}{\\sv 0}}"
                                                : "{\\sp{\\sn fAllowOverlap}{\\sv 1}}");
  // The element's own attributes come after the children. A colour given both in v:stroke and in
  // "strokecolor" is therefore written twice, the element's own last.
  Attribute strokeColor(element, "strokecolor");
  if (strokeColor.Found()) ConvertColor(strokeColor.Text(), propertyText, 20);
  Attribute stroked(element, "stroked");
  if (stroked.Is("t"))
    AppendShapeText(propertyText, "{\\sp{\\sn fLine}{\\sv 1}}");
  else if (stroked.Is("f"))
    AppendShapeText(propertyText, "{\\sp{\\sn fLine}{\\sv 0}}");
  Attribute filled(element, "filled");
  if (filled.Is("t"))
    AppendShapeText(propertyText, "{\\sp{\\sn fFilled}{\\sv 1}}");
  else if (filled.Is("f"))
    AppendShapeText(propertyText, "{\\sp{\\sn fFilled}{\\sv 0}}");
  Attribute fillColor(element, "fillcolor");
  if (fillColor.Found()) ConvertColor(fillColor.Text(), propertyText, type);
  Attribute strokeWeight(element, "strokeweight");
  if (strokeWeight.Found()) ConvertLineWidth(strokeWeight.Text(), propertyText);
  Attribute coordSize(element, "coordsize");
  if (coordSize.Found()) ConvertCoordSize(coordSize.Text(), propertyText);
  // Marks an inline shape of type 75 as a plain picture. Since a rule has been turned into type 1
  // above, it cannot get here. The flag is never cleared in this method, and a caller may pass
  // null to do without it.
  if (inlineStyle && type == 75 && plainPicture) *plainPicture = kPictureOnly;
  return hasTextPath;
}

// For elements whose name fixes the type: ConvertVml passes 20, 0, 1, 2 or 3. The shapeType
// property is written here because ConvertShapeAttributes looks up a type reference only when it
// gets -1.
int16_t CPicture::ConvertShapeType(xmlNode* element, char** shapeText, char** propertyText,
                                   char** textBoxText, int16_t type, Rect* shapeRect, Rect* cropRect,
                                   int16_t* pictureCount, int16_t depth, int16_t* plainPicture) {
  AppendShapeText(propertyText, "{\\sp{\\sn shapeType}{\\sv ");
  AppendNumber(propertyText, type);
  AppendShapeText(propertyText, "}}");
  return ConvertShapeAttributes(element, shapeText, propertyText, textBoxText, type, shapeRect, cropRect,
                                pictureCount, depth, plainPicture);
}

// One group as a shape group with its shapes inside; the flag word belongs to
// the element the group stands in.
static void ConvertVmlGroup(CPicture* picture, xmlNode* owner, xmlNode* group, PictureConversion* state) {
  // Opens two braces, which the "}}" below closes after the children. The group's attributes are
  // converted at the depth it stands in, so an outer group lies on the page and a nested one in
  // its parent; only then is the depth raised for the shapes inside.
  AppendShapeText(&state->shapeText, "{\\shpgrp{\\*\\shpinst");
  picture->HeaderFooterFlag(owner, &state->shapeText);
  picture->ConvertGroupAttributes(group, &state->shapeText, &state->propertyText, &state->shapeRect,
                                  &state->cropRect, state->depth);
  state->depth++;
  // The group's properties must be in the shape text before its children are converted, or they
  // would be written into the first child's group.
  MoveProperties(&state->shapeText, &state->propertyText);
  picture->ConvertVml(group, state);
  state->depth--;
  AppendShapeText(&state->shapeText, "}}");
  TruncateShapeText(state->propertyText, 0);
}

// Called for the outer container and again by ConvertVmlGroup for each group. Each child is
// handled on its own, and shapeText, propertyText and textBoxText are shared by all of them, which
// is why the last two are emptied between shapes.
void CPicture::ConvertVml(xmlNode* container, PictureConversion* state) {
  xmlNode* first = FirstElementChild(container);
  // When the first element of an outer container is a group, that group is the whole result and
  // its siblings are not visited. The flag word then comes from the container, while for a group
  // met in the loop it is asked of the group itself.
  if (!IsElement(container, "v", "group") && IsElement(first, "v", "group")) {
    ConvertVmlGroup(this, container, first, state);
    return;
  }
  int16_t defaultFlag = 0;
  for (xmlNode* child = container->children; child; child = child->next) {
    if (IsElement(child, "v", "group")) {
      ConvertVmlGroup(this, child, child, state);
      continue;
    }
    // An inline horizontal rule is a shape of its own size in its paragraph:
    // readers draw that as a rule, where a picture of it without picture data
    // leaves some of them reading no picture after it.
    Attribute ruleWord(child, "hr");
    const bool inlineRule = state->isInline && ruleWord.Found() && IsRuleWord(ruleWord.Text());
    // Taken before anything is opened, so that a child with no converter can be removed without a
    // trace by cutting back to this length.
    size_t remembered = ShapeTextLength(state->shapeText);
    if (state->isInline && !inlineRule) {
      AppendShapeText(&state->shapeText, "{\\pict");
    } else {
      AppendShapeText(&state->shapeText, "{\\shp{\\*\\shpinst");
      // Shapes inside a group do not carry the flag word; it belongs to the top level.
      if (state->depth == 0) HeaderFooterFlag(container, &state->shapeText);
    }
    // The length just behind the opening words. An inline rule is cut back to it, which drops the
    // words its attributes wrote but keeps its open braces.
    const size_t opened = ShapeTextLength(state->shapeText);
    // These point into the state instead of copying from it, so a buffer that moves while it grows
    // is seen by all the converters.
    char** shape = &state->shapeText;
    char** properties = &state->propertyText;
    char** textBox = &state->textBoxText;
    Rect* rect = &state->shapeRect;
    Rect* crop = &state->cropRect;
    int16_t* count = &state->pictureCount;
    int16_t* plain = &state->plainPicture;
    int16_t depth = state->depth;
    bool converted = true;
    if (IsElement(child, "v", "shape")) {
      defaultFlag =
          ConvertShapeAttributes(child, shape, properties, textBox, -1, rect, crop, count, depth, plain);
    } else if (IsElement(child, "v", "line")) {
      // The attributes come first, then the bounds of the two end points, so those follow whatever
      // bounds the style gave. The polyline below keeps the same order.
      ConvertShapeType(child, shape, properties, textBox, 20, rect, crop, count, depth, plain);
      ConvertVmlLine(child, shape, properties, depth);
    } else if (IsElement(child, "v", "polyline")) {
      ConvertShapeType(child, shape, properties, textBox, 0, rect, crop, count, depth, plain);
      ConvertVmlPoints(child, shape, properties, depth);
    } else if (IsElement(child, "v", "rect")) {
      ConvertShapeType(child, shape, properties, textBox, 1, rect, crop, count, depth, plain);
    } else if (IsElement(child, "v", "roundrect")) {
      ConvertShapeType(child, shape, properties, textBox, 2, rect, crop, count, depth, plain);
      ConvertRoundRect(child, properties);
    } else if (IsElement(child, "v", "oval")) {
      ConvertShapeType(child, shape, properties, textBox, 3, rect, crop, count, depth, plain);
    } else {
      // Picture data directly in the container counts as a picture, though it makes no shape and
      // its opened group is cut away again.
      if (IsElement(child, "w", "binData")) (*count)++;
      converted = false;
    }
    if (!converted) {
      // Text nodes and unsupported elements end here too. No property was gathered for them, so
      // cutting the shape text is enough.
      TruncateShapeText(state->shapeText, remembered);
      continue;
    }
    if (inlineRule) {
      // The picture's size words of its style give way to the shape's bounds.
      TruncateShapeText(state->shapeText, opened);
      // The bounds come from the rectangle that ConvertVmlStyle filled in. Depth 0 makes them page
      // bounds, and the two words that follow place them in the column and the paragraph.
      AppendBounds(shape, properties, 0, rect->left, rect->top, rect->right, rect->bottom);
      AppendShapeText(shape, "\\shpbxcolumn\\shpbypara");
    } else if (state->isInline) {
      // An inline picture opened one brace with \pict; this is its second, and the properties
      // follow inside it.
      AppendShapeText(shape, "{\\*\\picprop");
      if (defaultFlag == 1) AppendShapeText(shape, "\\defshp");
    }
    // Position words come first and properties after them, in one block, for floating and inline
    // shapes alike.
    MoveProperties(shape, properties);
    // The text box goes inside the shape's group, behind the properties. Its text is cleared at
    // once so that the next shape does not repeat the reference.
    if (state->textBoxText[0]) {
      AppendShapeText(shape, "{\\shptxt");
      AppendShapeText(shape, state->textBoxText);
      AppendShapeText(shape, "}");
      TruncateShapeText(state->textBoxText, 0);
    }
    // Closes two braces on each path: \shp with \shpinst, or \pict with \picprop. A change to the
    // opening words has to keep that number equal.
    AppendShapeText(shape, "}}");
  }
}
