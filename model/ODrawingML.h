// DrawingML placement of a drawing (wp:inline, wp:anchor) as shape-text words
// and shape properties: the horizontal and vertical references and alignments,
// the wrap side, the frame locks, the extent (635 EMUs to the twip) and the
// drawing's name and visibility. Keywords outside the tables write nothing.
#pragma once

#include <libxml/tree.h>

#include <cstdint>

#include "model/OCommon.h"

// The page of the section a shape lies in, twips. A page width of 0 stands
// for none known.
struct PlacementArea {
  int32_t pageWidth;
  int32_t pageHeight;
  int32_t leftMargin;
  int32_t topMargin;
  int32_t rightMargin;
  int32_t bottomMargin;
};
// The area of the page.
PlacementArea PlacementOfPage(const Page* page);
// Where a shape of the extent that is aligned in its reference frame lies
// from the frame's origin: alignment the posh or posv code, reference the
// posrelh or posrelv code. Only the page and its margins are known frames;
// in any other, or with no page known, the offset is 0.
int32_t AlignedOffset(const PlacementArea* area, bool horizontal, int32_t reference, int32_t alignment,
                      int32_t extent);
// Whether a shape aligned so is written with its posh or posv word beside the
// bounds AlignedOffset gives. Where the frame is known the bounds place it and
// the word is left out, as readers take an alignment in the margins otherwise
// than the document does; inside and outside, which turn with the page, keep
// their word horizontally.
bool WritesAlignment(const PlacementArea* area, bool horizontal, int32_t reference, int32_t alignment);

// "relativeFrom" of wp:positionH / wp:positionV: the reference word to the shape
// text and posrelh / posrelv to the property text. The code written, or -1.
int32_t ConvertRelativeFromH(const char* keyword, char** shapeText, char** propertyText);
int32_t ConvertRelativeFromV(const char* keyword, char** shapeText, char** propertyText);
// The text of wp:align as posh / posv. The code written, or 0.
int32_t ConvertAlignH(const char* keyword, char** propertyText);
int32_t ConvertAlignV(const char* keyword, char** propertyText);
// The posh / posv code of the text of wp:align, written nowhere; 0 for none.
int32_t AlignmentCodeH(const char* keyword);
int32_t AlignmentCodeV(const char* keyword);
// The wrap element's "wrapText" through ConvertWrapSide; 0 when it is absent.
int16_t ConvertWrapText(const xmlNode* wrap, char** shapeText);
// a:graphicFrameLocks: fLockAspectRatio, fLockAgainstGrouping, fLockAdjustHandles, fLockAgainstSelect.
void ConvertFrameLocks(const xmlNode* locks, char** propertyText);
// wp:extent: width and height in twips; the rectangle {0, 0, height, width}
// when either is not 0.
void ConvertExtent(const xmlNode* extent, Rect* rect, int32_t* width, int32_t* height);
// wp:docPr: fHidden and wzName.
void ConvertDocPr(const xmlNode* docPr, char** propertyText);

// A DrawingML text box: the wps:wsp that is the first child of the
// a:graphicData, when it has a wps:txbx child; else null.
xmlNode* DrawingTextBoxShape(xmlNode* graphicData);
// The element whose "id" names a DrawingML text box's story: the wp:docPr of
// the wp:anchor that holds the shape; null for an inline one or none.
xmlNode* DrawingTextBoxIdHolder(xmlNode* shape);
