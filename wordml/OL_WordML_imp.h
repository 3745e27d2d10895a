// OL_WordML(imp): the WordprocessingML importer.
#pragma once

#include <libxml/tree.h>

#include <cstdint>

#include "model/OCommon.h"

// --- Attribute vocabularies (OL_WordML_imp_vocabulary.cpp).

// One row of a keyword table.
struct KeywordRow {
  const char* keyword;
  int16_t code;
};

// A constant keyword table: its rows in order and the code of a text that no
// row holds.
struct KeywordTable {
  const KeywordRow* rows;
  int16_t count;
  int16_t fallback;
};

// The code of the first row whose keyword equals the text under CompareNames
// (ASCII case and '-' ignored, both texts ending together); the table's
// fallback for any other text and for null.
int32_t LookupKeyword(const KeywordTable& table, const char* text);

extern const KeywordTable kFormFieldTypeTable;
extern const KeywordTable kJustificationTable;
extern const KeywordTable kChapterSeparatorTable;
extern const KeywordTable kSectionVerticalAlignTable;
extern const KeywordTable kCellVerticalAlignTable;
extern const KeywordTable kCellTextFlowTable;
extern const KeywordTable kSectionTextFlowTable;
extern const KeywordTable kHorizontalAnchorTable;
extern const KeywordTable kVerticalAnchorTable;
extern const KeywordTable kFrameXAlignTable;
extern const KeywordTable kFrameYAlignTable;
extern const KeywordTable kFrameWrapTable;
extern const KeywordTable kDropCapTable;
extern const KeywordTable kNoteRestartTable;
extern const KeywordTable kAnnotationTypeTable;
extern const KeywordTable kArtBorderTable;
extern const KeywordTable kListNumberFormatTable;
extern const KeywordTable kPageNumberFormatTable;
extern const KeywordTable kBorderStyleTable;
extern const KeywordTable kShadingPatternTable;

// The conversions of one attribute value each.
int32_t FormFieldTypeKeywords(const char* text);
int32_t JustificationKeywords(const char* text);
int32_t ChapterSeparatorKeywords(const char* text);
int32_t SectionVerticalAlignKeywords(const char* text);
int32_t CellVerticalAlignKeywords(const char* text);
int32_t CellTextFlowKeywords(const char* text);
int32_t SectionTextFlowKeywords(const char* text);
int32_t HorizontalAnchorKeywords(const char* text);
int32_t VerticalAnchorKeywords(const char* text);
int32_t FrameXAlignKeywords(const char* text);
int32_t FrameYAlignKeywords(const char* text);
int32_t FrameWrapKeywords(const char* text);
int32_t DropCapKeywords(const char* text);
int32_t NoteRestartKeywords(const char* text);
int32_t AnnotationTypeKeywords(const char* text);
int32_t ListNumberFormatKeywords(const char* text);
int32_t PageNumberFormatKeywords(const char* text);
int32_t ArtBorderKeywords(const char* text);
// Bit i for a '1' at position i of the first 12 characters.
int32_t CnfStyleBits(const char* text);
// The border styles (-1 for a keyword that names no line style: an art
// border) and the shading patterns of the shared records.
int32_t BorderStyleKeywords(const char* text);
int32_t ShadingPatternKeywords(const char* text);

// --- Shared property records (OL_WordML_imp_records.cpp). Each reader sets its
// record to its start value, then takes what the element's attributes give.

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
