// The readers of the property records that runs, paragraphs, sections and
// tables share: colours, on/off values, borders, shadings, frames, widths.
#pragma once

#include <libxml/tree.h>

#include <cstdint>

#include "model/OCommon.h"

// Each reader sets its record to its start value, then takes what the
// element's attributes give.

// The colour of a "color", "fill" or "val" attribute: "auto" is the automatic
// colour; otherwise six hexadecimal digits RRGGBB (upper case), each pair times
// 0x101; a pair past the end of a shorter value reads 0.
void ReadColorValue(const char* value, ColorRGB* color);
// The element's "val" as a boolean; 1 when it has no "val".
int16_t ReadOnOff(const xmlNode* element);
// ReadOnOff: 1 sets the mask's bits in the flags, 0 clears them.
void ReadOnOffBit(const xmlNode* element, uint32_t* flags, uint32_t mask);
// A border element; artBorder (when given) receives the art-border index of a
// keyword that names no line style, else 0, and makes "sz" points.
void ReadBorder(const xmlNode* element, Border* border, int16_t* artBorder = nullptr);
void ReadShading(const xmlNode* element, Shading* shading);
// A framePr element.
void ReadFrame(const xmlNode* element, Frame* frame);
// Any width element (tblW, tblInd, tcW, wBefore, the margins ...).
void ReadTableWidth(const xmlNode* element, TableWidth* width);
// A trHeight element.
void ReadRowHeight(const xmlNode* element, RowHeight* height);
