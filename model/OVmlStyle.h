// VML "style" texts (CSS-like "name:value;" items) of shapes, groups, text boxes
// and text paths, converted to shape-text control words and shape properties.
// Items are found as substrings anywhere in the style, so "left:" is also
// found inside "mso-wrap-distance-left:" when "margin-left:" is absent.
// Handled: position and size, stacking, rotation, flips, relative references
// and alignments, wrap distances, rule sizes, text-box insets, flow, padding
// and anchoring, and the font of a text path. Centre positions are not read.
#pragma once

#include <cstdint>

#include "model/OCommon.h"
#include "model/ODrawingML.h"

// 1 when the style describes an inline shape, else 0.
int16_t IsVmlStyleInline(const char* style);

// Converts the style of a shape or group. The flags are set to 1 when the style
// gives a vertical (horizontal) reference, alignment or position, and never
// cleared. relative is non-zero inside a group. A shape aligned on the page
// lies where its alignment puts it on the area's page, when one is given.
// Returns IsVmlStyleInline.
int16_t ConvertVmlStyle(const char* style, char** shapeText, char** propertyText, int16_t* vertical,
                        int16_t* horizontal, Rect* rect, int16_t relative,
                        const PlacementArea* area = nullptr);

// A horizontal rule's height and width.
void ConvertRuleSize(const char* style, char** propertyText);
// A text box's "inset": left, top, right and bottom margins separated by ','.
void ConvertTextBoxInset(const char* inset, char** propertyText);
// A text box's "style".
void ConvertTextBoxStyle(const char* style, char** propertyText);
// A text path's "style"; returns 1 when a font effect was written.
int16_t ConvertTextPathStyle(const char* style, char** propertyText);
