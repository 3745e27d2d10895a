// CPicture's DrawingML conversion: a w:drawing with its wp:inline or wp:anchor.
// Only pictures and anchored text boxes are converted: an inline picture is
// marked as a plain picture (kPictureOnly), so that it keeps only its bytes and
// frame; an anchored one becomes a floating shape group with an empty picture
// property, an anchored text box (wps:wsp with wps:txbx) one with the reference
// to its story. A picture's a:srcRect is its crop. Diagrams and charts give
// neither shape text nor picture bytes.
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "model/ODrawingML.h"
#include "model/OLength.h"
#include "model/OPicture.h"
#include "model/OShapeText.h"
#include "model/OVmlGeometry.h"
#include "model/OVmlPaint.h"
#include "model/OVmlStyle.h"

// Handed to FreeAndNull together with the line number.
static const char kUnit[] = "OPicture";

namespace {

constexpr int32_t kEmusPerTwip = 635;

// The value stays empty: only the presence of the picture is recorded here, not its bytes.
const char kPictureProperty[] = "{\\sp{\\sn pib}{\\sv }}";

// Holds a 64-bit sum to the nearest 32-bit limit instead of letting it wrap.
int32_t Clamp32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The crop of a picture's a:srcRect: each side in thousandths of a percent
// of the picture, made 16.16 (a whole picture is 0x10000). The property
// keeps the value as it is, a negative one (a margin around the picture)
// too; the crop rectangle keeps the share cut off, held between none and all
// of it, as a VML crop is held.
void ConvertSourceRect(xmlNode* source, char** propertyText, Rect* cropRect) {
  // Each row pairs an attribute with its property and, by a member pointer, with the side of the
  // crop rectangle, so the two results cannot get out of step.
  const struct {
    const char* attribute;
    const char* property;
    int16_t Rect::*side;
  } crops[] = {{"l", "cropFromLeft", &Rect::left},
               {"r", "cropFromRight", &Rect::right},
               {"t", "cropFromTop", &Rect::top},
               {"b", "cropFromBottom", &Rect::bottom}};
  for (const auto& crop : crops) {
    int16_t found = 0;
    const int64_t thousandths = GetIntAttr(source, crop.attribute, &found);
    if (!found) continue;
    // The product needs 64 bits: 50000, half the picture, already gives 3276800000. Half the
    // divisor is added away from zero, so that both signs round alike: 25000 becomes 16384
    // (0x4000), and -10000 becomes -6554.
    const int64_t scaled = thousandths * 65536;
    const int32_t fixed = Clamp32((scaled >= 0 ? scaled + 50000 : scaled - 50000) / 100000);
    AppendNumberProperty(propertyText, crop.property, fixed);
    // The side is an unsigned 16-bit share kept in a signed member: half the picture, 0x8000,
    // reads as negative unless it is cast back to uint16_t. A full 0x10000 does not fit and is
    // held to 0xFFFF, while the property keeps 65536.
    cropRect->*crop.side = int16_t(uint16_t(std::clamp<int32_t>(fixed, 0, 0xFFFF)));
  }
}

// The graphic data of an a:graphic: its first child, when that is one.
xmlNode* GraphicData(xmlNode* graphic) {
  // Null for an empty a:graphic or one with other content; ConvertGraphic then converts nothing.
  xmlNode* first = FirstElementChild(graphic);
  return IsElement(first, "a", "graphicData") ? first : nullptr;
}

}  // namespace

void CPicture::ConvertGraphicFrameLocks(xmlNode* element, char** propertyText) {
  for (xmlNode* child = element->children; child; child = child->next)
    if (IsElement(child, "a", "graphicFrameLocks")) ConvertFrameLocks(child, propertyText);
}

// Reports through pictureCount alone: it goes up by one for each blip with an embed or link
// attribute, and ConvertGraphic compares the count before and after. A crop is written even when
// no blip counts.
void CPicture::ConvertPicture(xmlNode* graphicData, char**, char** propertyText, Rect*, Rect* cropRect,
                              int16_t, int16_t* pictureCount) {
  xmlNode* pic = FirstElementChild(graphicData);
  if (!IsElement(pic, "pic", "pic")) return;
  for (xmlNode* fill = pic->children; fill; fill = fill->next) {
    if (!IsElement(fill, "pic", "blipFill")) continue;
    for (xmlNode* blip = fill->children; blip; blip = blip->next) {
      int16_t found = 0;
      // The crop is a sibling of the blip within pic:blipFill, not a child of it, so both are
      // picked out in the same loop.
      if (IsElement(blip, "a", "srcRect")) {
        ConvertSourceRect(blip, propertyText, cropRect);
        continue;
      }
      if (!IsElement(blip, "a", "blip")) continue;
      // A linked picture is a picture too, without bytes.
      GetStringAttr(blip, "embed", &found);
      // The link is asked for only when there is no embed, so a blip with both counts once.
      if (!found) GetStringAttr(blip, "link", &found);
      if (!found) continue;
      AppendShapeText(propertyText, kPictureProperty);
      (*pictureCount)++;
    }
  }
}

// Resolves the diagram's layout relationship and lets the result go again; nothing is added to the
// shape, the properties or the picture count, so ConvertGraphic does not count a diagram as
// converted.
void CPicture::ReadDiagram(xmlNode* graphicData, char**, char**, Rect*, int16_t, int16_t*) {
  xmlNode* ids = FirstElementChild(graphicData);
  if (!IsElement(ids, "a", "relIds")) return;
  int16_t found = 0;
  char* layout = GetStringAttr(ids, "lo", &found);
  if (!found || !layout || !gRelationshipsTable) return;
  char relationship[kStringAttrMax + 1];
  // Copied, as the attribute buffer is shared and the next attribute read may overwrite it.
  std::strcpy(relationship, layout);
  int16_t internal = 0;
  char* target = nullptr;
  xmlDoc* document = nullptr;
  xmlNode* root = nullptr;
  // The parsed document belongs to this method once ParseTarget hands it over, and root must not
  // be used after the free.
  if (gRelationshipsTable->ParseTarget(relationship, &internal, &target, &document, &root) == 1 && document)
    xmlFreeDoc(document);
}

void CPicture::ReadChart(xmlNode*, char**, char**, Rect*, int16_t, int16_t*) {}

void CPicture::ReadChartDrawing(xmlNode*, char**, char**, Rect*, int16_t, int16_t*) {}

// Chooses the conversion by substrings of the graphic data's URI. The answer is 1 only when a
// picture or a text box reference was written; ConvertAnchor keeps or drops the whole shape group
// by it.
int16_t CPicture::ConvertGraphic(xmlNode* graphic, PictureConversion* state, int16_t isInline) {
  xmlNode* data = GraphicData(graphic);
  int16_t found = 0;
  char* value = data ? GetStringAttr(data, "uri", &found) : nullptr;
  if (!found || !value) return 0;
  char uri[kStringAttrMax + 1];
  // Copied out of the shared attribute buffer, because the conversions below read attributes of
  // their own before the URI is searched again.
  std::strcpy(uri, value);
  int16_t answer = 0;
  if (std::strstr(uri, "picture")) {
    // The count runs on over the whole conversion state, so only its growth shows that this
    // graphic held a picture.
    int16_t before = state->pictureCount;
    ConvertPicture(data, &state->shapeText, &state->propertyText, &state->shapeRect, &state->cropRect,
                   state->depth, &state->pictureCount);
    if (state->pictureCount > before) {
      answer = 1;
      // An inline picture gets no shape type, as it has no shape group to stand in.
      if (!isInline) AppendShapeText(&state->propertyText, "{\\sp{\\sn shapeType}{\\sv 75}}");
    }
  }
  // A text box: its text is the story the reference names.
  if (!isInline && std::strstr(uri, "wordprocessingShape")) {
    // Each step passes null on: other content than a text box, or a shape that is not directly in
    // an anchor, ends with no holder and no reference.
    xmlNode* holder = DrawingTextBoxIdHolder(DrawingTextBoxShape(data));
    int16_t named = 0;
    char* id = holder ? GetStringAttr(holder, "id", &named) : nullptr;
    if (named && id) {
      // The reference is gathered apart from the shape text, since ConvertAnchor must place it
      // after the properties.
      AppendTextBoxReference(&state->textBoxText, id);
      AppendShapeText(&state->propertyText, "{\\sp{\\sn shapeType}{\\sv 202}}");
      answer = 1;
    }
  }
  if (std::strstr(uri, "diagram"))
    ReadDiagram(data, &state->shapeText, &state->propertyText, &state->shapeRect, state->depth,
                &state->pictureCount);
  // A URI with "chartdr" also contains "chart" and so reaches ReadChart as well.
  if (std::strstr(uri, "chartdr"))
    ReadChartDrawing(data, &state->shapeText, &state->propertyText, &state->shapeRect, state->depth,
                     &state->pictureCount);
  if (std::strstr(uri, "chart"))
    ReadChart(data, &state->shapeText, &state->propertyText, &state->shapeRect, state->depth,
              &state->pictureCount);
  return answer;
}

// Only the first element child of the drawing is looked at; anything but wp:inline or wp:anchor
// leaves the state untouched.
void CPicture::ConvertDrawing(xmlNode* drawing, PictureConversion* state) {
  xmlNode* first = FirstElementChild(drawing);
  if (IsElement(first, "wp", "inline")) {
    for (xmlNode* child = first->children; child; child = child->next) {
      if (IsElement(child, "wp", "cNvGraphicFramePr")) {
        ConvertGraphicFrameLocks(child, &state->propertyText);
      } else if (IsElement(child, "wp", "docPr")) {
        ConvertDocPr(child, &state->propertyText);
      } else if (IsElement(child, "wp", "extent")) {
        // The size in twips is not needed for an inline drawing; the extent counts through
        // shapeRect alone.
        int32_t width = 0, height = 0;
        ConvertExtent(child, &state->shapeRect, &width, &height);
      } else if (IsElement(child, "a", "graphic")) {
        ConvertGraphic(child, state, 1);
      }
    }
    // Checked after the loop, once the graphic has been converted. An inline drawing without a
    // picture leaves plainPicture as it was.
    if (state->pictureCount >= 1) state->plainPicture = kPictureOnly;
  } else if (IsElement(first, "wp", "anchor")) {
    ConvertAnchor(first, state);
  }
}

// Opens the shape group at once and writes its words as they are met, while the properties gather
// in a buffer of their own, because they must follow the words. Only at the end is it known
// whether the graphic gave anything: then the properties and the text box story are added and the
// group closed, otherwise the group is cut off again.
void CPicture::ConvertAnchor(xmlNode* anchor, PictureConversion* state) {
  char** shape = &state->shapeText;
  char** properties = &state->propertyText;
  // The length before the group opens, to which the text is cut back when the graphic gives
  // nothing.
  size_t remembered = ShapeTextLength(state->shapeText);
  AppendShapeText(shape, "{\\shp{\\*\\shpinst");
  if (state->depth == 0) HeaderFooterFlag(anchor, shape);

  int16_t found = 0;
  // An absent attribute counts as off. Overlap and behindDoc are written either way, as 1 or 0;
  // hidden, layoutInCell and locked further down are written only when on.
  bool on = GetBoolAttr(anchor, "allowOverlap", &found) && found;
  AppendShapeText(properties,
                  on ? "{\\sp{\\sn fAllowOverlap}{\\sv 1}}" : "{\\sp{\\sn fAllowOverlap}{\\sv 0}}");
  on = GetBoolAttr(anchor, "behindDoc", &found) && found;
  AppendShapeText(shape, on ? "\\shpfblwtxt1" : "\\shpfblwtxt0");
  AppendShapeText(properties,
                  on ? "{\\sp{\\sn fBehindDocument}{\\sv 1}}" : "{\\sp{\\sn fBehindDocument}{\\sv 0}}");
  const struct {
    const char* attribute;
    const char* property;
  } distances[] = {{"distB", "dyWrapDistBottom"},
                   {"distL", "dxWrapDistLeft"},
                   {"distR", "dxWrapDistRight"},
                   {"distT", "dyWrapDistTop"}};
  for (const auto& distance : distances) {
    char* value = GetStringAttr(anchor, distance.attribute, &found);
    // The distance goes on as the attribute's own text, without the division into twips that
    // offsets and extents get.
    if (found && value) AppendNumericProperty(properties, distance.property, value, std::strlen(value));
  }
  if (GetBoolAttr(anchor, "hidden", &found) && found)
    AppendShapeText(properties, "{\\sp{\\sn fHidden}{\\sv 1}}");
  if (GetBoolAttr(anchor, "layoutInCell", &found) && found)
    AppendShapeText(properties, "{\\sp{\\sn fLayoutInCell}{\\sv 1}}");
  if (GetBoolAttr(anchor, "locked", &found) && found) AppendShapeText(shape, "\\shplockanchor");
  // This is the attribute of the anchor; the child element of the same name holds the coordinates.
  // When it is on, positionH and positionV are skipped, so the references stay -1 and the
  // alignments 0, and x and y come from that child alone.
  bool simplePosition = GetBoolAttr(anchor, "simplePos", &found) && found;
  if (simplePosition) {
    AppendShapeText(shape, "\\shpbypage");
    AppendShapeText(shape, "\\shpbxpage");
  }

  // Offsets add up in 64 bits; the bounds are held to the 32-bit range.
  int64_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  int16_t isPicture = 0;
  // An aligned shape lies where its alignment puts it on the page, for a
  // reader that goes by its bounds alone; its alignment word is written once
  // the place is known.
  int32_t referenceH = -1, referenceV = -1, alignH = 0, alignV = 0;
  const struct {
    const char* element;
    const char* keyword;
  } wraps[] = {{"wrapNone", "none"},
               {"wrapSquare", "square"},
               {"wrapThrough", "through"},
               {"wrapTight", "tight"},
               {"wrapTopAndBottom", "topAndBottom"}};
  for (xmlNode* child = anchor->children; child; child = child->next) {
    if (IsElement(child, "wp", "cNvGraphicFramePr")) {
      ConvertGraphicFrameLocks(child, properties);
    } else if (IsElement(child, "wp", "docPr")) {
      ConvertDocPr(child, properties);
    } else if (IsElement(child, "wp", "extent")) {
      ConvertExtent(child, &state->shapeRect, &width, &height);
    } else if (IsElement(child, "a", "graphic")) {
      isPicture = ConvertGraphic(child, state, 0);
    } else if (IsElement(child, "wp", "positionH") || IsElement(child, "wp", "positionV")) {
      // The simple position places the shape alone, on the page.
      if (simplePosition) continue;
      bool horizontal = IsElement(child, "wp", "positionH");
      char* relative = GetStringAttr(child, "relativeFrom", &found);
      if (found && relative) {
        char keyword[kStringAttrMax + 1];
        // Copied out of the shared attribute buffer before the conversion uses it.
        std::strcpy(keyword, relative);
        if (horizontal)
          referenceH = ConvertRelativeFromH(keyword, shape, properties);
        else
          referenceV = ConvertRelativeFromV(keyword, shape, properties);
      }
      for (xmlNode* part = child->children; part; part = part->next) {
        if (IsElement(part, "wp", "align")) {
          // The text is owned here and freed below, whether or not its keyword was known.
          char* text = GetTextLatin1(part);
          if (text) {
            if (horizontal)
              alignH = AlignmentCodeH(text);
            else
              alignV = AlignmentCodeV(text);
            FreeAndNull(&text, __LINE__, kUnit);
          }
        } else if (IsElement(part, "wp", "posOffset") || IsElement(part, "wp", "offset")) {
          // Each offset is cut to whole twips before it is added: 914400 EMUs give 1440.
          int32_t offset = GetTextInt(part) / kEmusPerTwip;
          if (horizontal)
            x += offset;
          else
            y += offset;
        }
      }
    } else if (IsElement(child, "wp", "simplePos")) {
      if (simplePosition) {
        x = GetMeasureAttr(child, "x", nullptr, MeasureUnit::kEmu) / kEmusPerTwip;
        y = GetMeasureAttr(child, "y", nullptr, MeasureUnit::kEmu) / kEmusPerTwip;
      }
    } else {
      // The wrap type is written before the wrap side. A child that matches no row is passed over.
      for (const auto& wrap : wraps) {
        if (!IsElement(child, "wp", wrap.element)) continue;
        ConvertWrapType(wrap.keyword, shape);
        ConvertWrapText(child, shape);
      }
    }
  }
  // Done after the loop because the alignment needs the shape's width, and wp:extent may follow
  // the position elements. The result replaces any offset in x. A shape 2000 wide, centred between
  // margins 9360 apart, gets x = 3680 and a right bound of 5680.
  if (alignH != 0) {
    x = AlignedOffset(&fPlacement, true, referenceH, alignH, width);
    if (WritesAlignment(&fPlacement, true, referenceH, alignH))
      AppendNumberProperty(properties, "posh", alignH);
  }
  if (alignV != 0) {
    y = AlignedOffset(&fPlacement, false, referenceV, alignV, height);
    if (WritesAlignment(&fPlacement, false, referenceV, alignV))
      AppendNumberProperty(properties, "posv", alignV);
  }
  // The far sides are added up in 64 bits before each is clamped; a sum of two 32-bit values could
  // overflow.
  AppendBounds(shape, properties, state->depth, Clamp32(x), Clamp32(y), Clamp32(x + width),
               Clamp32(y + height));
  if (isPicture) {
    if ((*properties)[0]) AppendShapeText(shape, *properties);
    // Emptied, so that the properties of this shape do not turn up in the next one.
    TruncateShapeText(*properties, 0);
    // The story reference goes in its own group after the properties, and is emptied for the same
    // reason.
    if (state->textBoxText[0]) {
      AppendShapeText(shape, "{\\shptxt");
      AppendShapeText(shape, state->textBoxText);
      AppendShapeText(shape, "}");
      TruncateShapeText(state->textBoxText, 0);
    }
    // Closes both groups opened at the start, \shpinst and \shp.
    AppendShapeText(shape, "}}");
  } else {
    // Takes back everything written since the group was opened, including the wrap, reference and
    // bounds words, so that a diagram or chart leaves no empty shape behind.
    TruncateShapeText(state->shapeText, remembered);
    TruncateShapeText(*properties, 0);
  }
}
