// The keyword tables of attribute values and their lookups.
#pragma once

#include <cstdint>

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
