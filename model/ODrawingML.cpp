// DrawingML placement attributes to shape text.
#include "model/ODrawingML.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/OXml.h"
#include "model/OPicture.h"
#include "model/OShapeText.h"
#include "model/OVmlGeometry.h"

namespace {

// An inch is 914400 EMUs and 1440 twips, hence 635. Division by it drops the remainder: 12700
// EMUs, one point, give 20 twips.
constexpr int32_t kEmusPerTwip = 635;

// One row ties a relativeFrom keyword to its shape-text word and its property code. Rows may share
// a word and still differ in code: "character" writes the column word, but code 3.
struct Reference {
  const char* keyword;
  const char* word;
  int32_t code;
};

// The left and right margin keywords fall together with "margin", so AlignedOffset measures them
// against the whole width between the margins.
constexpr Reference kHorizontalReferences[] = {
    {"margin", "\\shpbxmargin", 0},      {"page", "\\shpbxpage", 1},
    {"column", "\\shpbxcolumn", 2},      {"character", "\\shpbxcolumn", 3},
    {"rightMargin", "\\shpbxmargin", 0}, {"leftMargin", "\\shpbxmargin", 0},
};

constexpr Reference kVerticalReferences[] = {
    {"margin", "\\shpbymargin", 0},
    {"page", "\\shpbypage", 1},
    {"paragraph", "\\shpbypara", 2},
    {"line", "\\shpbypara", 3},
};

struct Keyword {
  const char* text;
  int32_t code;
};

constexpr Keyword kHorizontalAlignments[] = {
    {"left", 1},   {"leftMargin", 1},   {"center", 2},  {"right", 3},         {"rightMargin", 3},
    {"inside", 4}, {"insideMargin", 4}, {"outside", 5}, {"outsideMargin", 5},
};

constexpr Keyword kVerticalAlignments[] = {
    {"top", 1},    {"center", 2},       {"bottom", 3},  {"bottomMargin", 3},
    {"inside", 4}, {"insideMargin", 4}, {"outside", 5}, {"outsideMargin", 5},
};

struct Lock {
  const char* attribute;
  const char* property;
};

constexpr Lock kLocks[] = {
    {"noChangeAspect", "fLockAspectRatio"},
    {"noGrp", "fLockAgainstGrouping"},
    {"noResize", "fLockAdjustHandles"},
    {"noSelect", "fLockAgainstSelect"},
};

// The match is exact and case-sensitive. A keyword found writes both the word and the property;
// one that is not found writes neither.
template <size_t N>
int32_t ConvertReference(const char* keyword, char** shapeText, char** propertyText, const char* property,
                         const Reference (&table)[N]) {
  for (const Reference& row : table) {
    if (std::strcmp(keyword, row.keyword) == 0) {
      AppendShapeText(shapeText, row.word);
      AppendNumberProperty(propertyText, property, row.code);
      return row.code;
    }
  }
  // Not 0, since 0 is the code of the margin reference.
  return -1;
}

template <size_t N>
int32_t AlignmentCode(const char* keyword, const Keyword (&table)[N]) {
  for (const Keyword& row : table) {
    if (std::strcmp(keyword, row.text) == 0) return row.code;
  }
  // The codes in the tables start at 1, which leaves 0 free for "no alignment".
  return 0;
}

int32_t ConvertAlign(int32_t code, char** propertyText, const char* property) {
  if (code != 0) AppendNumberProperty(propertyText, property, code);
  return code;
}

// Reference codes of the page and of its margins, for both directions.
constexpr int32_t kMarginReference = 0;
constexpr int32_t kPageReference = 1;
// Holds horizontally only: vertically 2 is the paragraph, whose frame cannot be told from the
// page.
constexpr int32_t kColumnReference = 2;

}  // namespace

PlacementArea PlacementOfPage(const Page* page) {
  // A page width of 0 makes FrameSize answer false, so a missing page leads to offset 0 and a
  // written alignment word.
  if (!page) return {0, 0, 0, 0, 0, 0};
  return {page->pageWidth, page->pageHeight,  page->leftMargin,
          page->topMargin, page->rightMargin, page->bottomMargin};
}

namespace {

// The size of the reference frame, false when it is not known.
bool FrameSize(const PlacementArea* area, bool horizontal, int32_t reference, int64_t* frame) {
  if (!area || area->pageWidth <= 0) return false;
  // A column is taken to be as wide as the space between the margins. A page 12240 wide with
  // margins of 1440 on both sides gives a frame of 12240 as page and 9360 as margin or column.
  if (reference == kPageReference) {
    *frame = horizontal ? area->pageWidth : area->pageHeight;
  } else if (reference == kMarginReference || (horizontal && reference == kColumnReference)) {
    *frame = horizontal ? int64_t(area->pageWidth) - area->leftMargin - area->rightMargin
                        : int64_t(area->pageHeight) - area->topMargin - area->bottomMargin;
  } else {
    // Characters, paragraphs, lines and the -1 of an unknown keyword end here.
    return false;
  }
  return true;
}

}  // namespace

int32_t AlignedOffset(const PlacementArea* area, bool horizontal, int32_t reference, int32_t alignment,
                      int32_t extent) {
  int64_t frame = 0;
  if (!FrameSize(area, horizontal, reference, &frame)) return 0;
  // The room is negative when the shape is larger than its frame, which moves it out over the near
  // edge. The clamp keeps the result within 32 bits. With a frame of 9360 and an extent of 2000
  // the room is 7360: centred gives 3680, right gives 7360.
  const int64_t room = std::clamp<int64_t>(frame - extent, -INT32_MAX, INT32_MAX);
  switch (alignment) {
    case 2:  // centre
      return int32_t(room / 2);
    case 3:  // right or bottom
    case 5:  // outside: on a page of its own, the far side
      return int32_t(room);
    default:  // left, top, inside
      return 0;
  }
}

int32_t ConvertRelativeFromH(const char* keyword, char** shapeText, char** propertyText) {
  return ConvertReference(keyword, shapeText, propertyText, "posrelh", kHorizontalReferences);
}

int32_t ConvertRelativeFromV(const char* keyword, char** shapeText, char** propertyText) {
  return ConvertReference(keyword, shapeText, propertyText, "posrelv", kVerticalReferences);
}

bool WritesAlignment(const PlacementArea* area, bool horizontal, int32_t reference, int32_t alignment) {
  int64_t frame = 0;
  // With no known frame AlignedOffset gives just 0, so the word is all that carries the alignment.
  if (!FrameSize(area, horizontal, reference, &frame)) return true;
  return horizontal && (alignment == 4 || alignment == 5);
}

int32_t ConvertAlignH(const char* keyword, char** propertyText) {
  return ConvertAlign(AlignmentCodeH(keyword), propertyText, "posh");
}

int32_t ConvertAlignV(const char* keyword, char** propertyText) {
  return ConvertAlign(AlignmentCodeV(keyword), propertyText, "posv");
}

// Only looks the code up: ConvertAnchor needs it before it can tell, through WritesAlignment,
// whether the word is to be written.
int32_t AlignmentCodeH(const char* keyword) { return AlignmentCode(keyword, kHorizontalAlignments); }

int32_t AlignmentCodeV(const char* keyword) { return AlignmentCode(keyword, kVerticalAlignments); }

int16_t ConvertWrapText(const xmlNode* wrap, char** shapeText) {
  int16_t found = 0;
  const char* side = GetStringAttr(wrap, "wrapText", &found);
  if (!side) return 0;
  return ConvertWrapSide(side, shapeText);
}

void ConvertFrameLocks(const xmlNode* locks, char** propertyText) {
  for (const Lock& row : kLocks) {
    int16_t found = 0;
    // Both the value and found must be set, so a lock that is absent or given as false writes no
    // property.
    if (GetBoolAttr(locks, row.attribute, &found) && found)
      AppendNumberProperty(propertyText, row.property, 1);
  }
}

// Width and height are set to 0 first, so a missing attribute leaves 0 there. When both end as 0,
// the caller's rectangle stays as it was.
void ConvertExtent(const xmlNode* extent, Rect* rect, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  int16_t found = 0;
  int32_t cx = GetMeasureAttr(extent, "cx", &found, MeasureUnit::kEmu);
  if (found) *width = cx / kEmusPerTwip;
  int32_t cy = GetMeasureAttr(extent, "cy", &found, MeasureUnit::kEmu);
  if (found) *height = cy / kEmusPerTwip;
  // The rectangle is 16-bit: a larger drawing is held to it as a whole, so
  // that its sides keep their proportion.
  if (*width != 0 || *height != 0) *rect = HeldRect(LongRect{0, 0, *height, *width});
}

void ConvertDocPr(const xmlNode* docPr, char** propertyText) {
  int16_t found = 0;
  if (GetBoolAttr(docPr, "hidden", &found) && found) AppendNumberProperty(propertyText, "fHidden", 1);
  // The name is copied out of the shared attribute buffer while it holds it.
  const char* name = GetStringAttr(docPr, "name", &found);
  if (name) AppendTextProperty(propertyText, "wzName", name);
}

namespace {

// A wordprocessing shape element, matched by its namespace's URI: the
// namespace table leaves them out.
bool IsShapeElement(const xmlNode* node, const char* name) {
  // libxml2 leaves ns null on an element without a namespace, and text nodes stand among the
  // children too; both must be ruled out before the URI is compared. The prefix used in the
  // document plays no part.
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), kShapesNamespaceUri) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

}  // namespace

xmlNode* DrawingTextBoxShape(xmlNode* graphicData) {
  if (!IsElement(graphicData, "a", "graphicData")) return nullptr;
  // Only the first element child counts; a shape further on, or one nested in a group, is not
  // found.
  xmlNode* shape = FirstElementChild(graphicData);
  if (!IsShapeElement(shape, "wsp")) return nullptr;
  for (xmlNode* child = shape->children; child; child = child->next)
    if (IsShapeElement(child, "txbx")) return shape;
  return nullptr;
}

// Climbs from the shape over a:graphicData and a:graphic to the anchor, with each step guarded
// against null. The null that DrawingTextBoxShape gives for other content can therefore be passed
// straight in.
xmlNode* DrawingTextBoxIdHolder(xmlNode* shape) {
  xmlNode* graphicData = shape ? shape->parent : nullptr;
  xmlNode* graphic = graphicData ? graphicData->parent : nullptr;
  xmlNode* anchor = graphic ? graphic->parent : nullptr;
  if (!IsElement(graphic, "a", "graphic") || !IsElement(anchor, "wp", "anchor")) return nullptr;
  return FindElement(anchor->children, "wp", "docPr", 0);
}
