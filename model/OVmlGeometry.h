// VML geometry, wrapping and horizontal-rule attributes as shape-text words and
// shape properties: shape-type references, adjust values, the coordinate
// systems of groups and shapes, wrap polygons, wrap types and sides, and the
// "hr..." attributes; and the test that tells VML shape elements from other
// nodes. Values copied from the document are numbers and are written only when
// they are numbers. A rounded rectangle's corner size is not converted.
#pragma once

#include <libxml/tree.h>

#include <cstdint>

// "#_x0000_t75": writes shapeType and returns the number behind "_t"; -1 and
// nothing written when the text holds no "_t".
int32_t ConvertShapeTypeRef(const char* type, char** propertyText);
// "adj": adjustValue, adjust2Value, adjust3Value ... one per ','-separated value.
void ConvertAdjustValues(const char* adj, char** propertyText);
// A group's "coordorigin": groupLeft and groupTop; sets the origin when written.
void ConvertGroupOrigin(const char* coordorigin, char** propertyText, int32_t* originX, int32_t* originY);
// A group's "coordsize": groupRight and groupBottom from the origin found before.
void ConvertGroupSize(const char* coordsize, char** propertyText, int32_t originX, int32_t originY);
// A shape's "coordsize": geoRight and geoBottom, or with four values also geoLeft and geoTop.
void ConvertCoordSize(const char* coordsize, char** propertyText);
// "wrapcoords": pWrapPolygonVertices.
void ConvertWrapPolygon(const char* wrapcoords, char** propertyText);

// Return 1 when the keyword is known and its word was written to the shape text.
int16_t ConvertWrapType(const char* keyword, char** shapeText);
int16_t ConvertWrapSide(const char* keyword, char** shapeText);

void ConvertRuleAlign(const char* hralign, char** propertyText);
void ConvertRulePercent(const char* hrpct, char** propertyText);
// Returns 1 when the shape is a horizontal rule.
int16_t ConvertRuleFlag(const char* hr, char** propertyText);
// 1 when the text of a shape's "hr" attribute makes it a horizontal rule, else 0.
int16_t IsRuleWord(const char* hr);
void ConvertRuleNoShade(const char* hrnoshade, char** propertyText);
void ConvertRuleStandard(const char* hrstd, char** propertyText);

// 1 for a VML shape element (prefix "v": arc, background, curve, group, image,
// line, object, oval, pict, polyline, rect, roundrect, shape, shapedefaults,
// shapetype), else 0.
int16_t IsVmlShapeElement(const xmlNode* node);
// The nearest ancestor that is a VML shape element, or null.
xmlNode* FindEnclosingVmlShape(xmlNode* node);
// A rounded rectangle's own attributes: writes nothing.
void ConvertRoundRect(const xmlNode* node, char** propertyText);
