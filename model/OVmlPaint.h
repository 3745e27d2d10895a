// How VML paints a shape, as shape properties: colours ("fillcolor",
// "strokecolor" and the colours of v:fill, v:stroke and v:shadow), line
// (stroke) keywords and widths, shadow types, matrices and offsets, fill types,
// angles, focus, opacity and gradient stops; and the document's page
// background, written as a whole background shape. Colour schemes of themes
// and fill pictures' bytes are handled elsewhere.
#pragma once

#include <libxml/tree.h>

#include <cstdint>

// The colour number of an unrecognised colour text; nothing is written for it.
constexpr uint32_t kColorNotRecognised = 1;

// Colour kinds: the property a colour is written as.
constexpr int16_t kLineColorKind = 20;
constexpr int16_t kShadowColorKind = 1000;
constexpr int16_t kShadowHilightKind = 1001;
constexpr int16_t kFillColorKind = 1002;
constexpr int16_t kFillBackColorKind = 1003;
constexpr int16_t kLineBackColorKind = 1004;
constexpr int16_t kBareColorKind = 1005;  // the digits alone, no property group

// The colour number (red in the lowest byte) of "#rgb", "#rrggbb" or a colour
// name, a trailing " [n]" left out; kColorNotRecognised otherwise.
uint32_t ColorNumber(const char* text);
// Writes the colour under the property of the kind (any other kind: fillColor).
void ConvertColor(const char* text, char** propertyText, int16_t kind);

void ConvertLineWidth(const char* weight, char** propertyText);
void ConvertLineStyle(const char* keyword, char** propertyText);
void ConvertEndCap(const char* keyword, char** propertyText);
void ConvertLineFillType(const char* keyword, char** propertyText);
void ConvertDashStyle(const char* keyword, char** propertyText);
void ConvertShadowType(const char* keyword, char** propertyText);
void ConvertFillType(const char* keyword, char** propertyText);
// end non-zero: the property of the line's end, else that of its start.
void ConvertArrowhead(const char* keyword, char** propertyText, int16_t end);
void ConvertArrowWidth(const char* keyword, char** propertyText, int16_t end);
void ConvertArrowLength(const char* keyword, char** propertyText, int16_t end);

void ConvertShadowMatrix(const char* matrix, char** propertyText);
void ConvertFillAngle(const char* angle, char** propertyText);
void ConvertFillFocus(const char* focus, char** propertyText);
// fillOpacity (kind 1002 and any other), shadowOpacity (1000), fillBackOpacity (1003).
void ConvertOpacity(const char* opacity, char** propertyText, int16_t kind);
// A fill's "colors": stops "position colour" separated by ';'.
void ConvertFillColors(const char* colors, char** propertyText);

// The document's background element ("bgcolor", else "#" and "color") as a
// background shape appended to the heap text; nothing without either attribute.
void ConvertBackground(const xmlNode* node, char** text);
