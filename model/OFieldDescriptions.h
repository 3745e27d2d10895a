// The fields of the format blocks, each described once: its change bit, its
// name (the member's, and the text of its stored key, its dump line and its
// test print) and its kind. The bit names, the printer, the dump, the change
// tests, the stored keys and the importer's merges are all made from these
// lists; the value masks of the fields that hold flags are named here too.
//
// A list is an X-macro: X(bit, name, kind, uses) for Form, Rule and Page, in
// the order of the dump and the merge; X(bit, name, member, kind) for the row
// definition and its cells, with P(...) alike for a member that is a part of
// a record of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "model/OCommon.h"

// How a field is stored, dumped and printed.
enum class FieldKind : uint8_t {
  kShort,       // int16_t
  kLong,        // int32_t
  kUnsigned,    // uint32_t
  kColor,       // ColorRGB
  kRect,        // Rect
  kBorder,      // Border
  kShading,     // Shading
  kRevision,    // Revision
  kTableWidth,  // TableWidth
  kRowHeight,   // RowHeight
  kPicture,     // the Form's picture: stored by the story, no key of its own
  kPart,        // a record of its own: a child element and lines of its own
};

// The derived tables a field is left out of.
enum FieldUses : uint8_t {
  kEveryUse = 0,
  kNotDumped = 0x1,  // the dump has no line for it
  kNotMerged = 0x2,  // the importer's merge of styles does not copy it
};

// The characters' fields. The shading (27, 28) comes before the border (26):
// the dump and the merge go in this order; the stored keys by bit.
#define QB_FORM_FIELDS(X)                         \
  X(0, styleTag, kLong, kEveryUse)                \
  X(1, txtCode, kLong, kNotDumped | kNotMerged)   \
  X(2, txtLangVal, kShort, kEveryUse)             \
  X(3, txtLangEa, kShort, kEveryUse)              \
  X(4, txtLangCs, kShort, kEveryUse)              \
  X(5, txtHint, kShort, kEveryUse)                \
  X(6, txtFontAscii, kShort, kEveryUse)           \
  X(7, txtFontHAnsi, kShort, kEveryUse)           \
  X(8, txtFontEa, kShort, kEveryUse)              \
  X(9, txtFontCs, kShort, kEveryUse)              \
  X(10, txtBidi, kShort, kNotDumped | kNotMerged) \
  X(11, txtSize, kShort, kEveryUse)               \
  X(12, txtSizeCs, kShort, kEveryUse)             \
  X(13, txtFace, kUnsigned, kEveryUse)            \
  X(14, txtFaceCs, kUnsigned, kEveryUse)          \
  X(15, txtRate, kShort, kEveryUse)               \
  X(16, txtBase, kShort, kEveryUse)               \
  X(17, txtFore, kColor, kEveryUse)               \
  X(18, txtBack, kColor, kEveryUse)               \
  X(19, txtKern, kShort, kEveryUse)               \
  X(20, txtFill, kShort, kNotDumped | kNotMerged) \
  X(21, txtType, kLong, kEveryUse)                \
  X(22, txtData, kLong, kNotMerged)               \
  X(23, picRect, kRect, kEveryUse)                \
  X(24, picData, kPicture, kEveryUse)             \
  X(25, borderType, kShort, kEveryUse)            \
  X(27, shadingType, kShort, kEveryUse)           \
  X(28, shading, kShading, kEveryUse)             \
  X(26, border, kBorder, kEveryUse)               \
  X(29, txtSpacing, kShort, kEveryUse)            \
  X(30, underlineEffect, kShort, kEveryUse)       \
  X(31, blinkingEffect, kShort, kEveryUse)        \
  X(32, underlineColor, kColor, kEveryUse)        \
  X(33, noProof, kShort, kEveryUse)               \
  X(34, revision, kRevision, kEveryUse)           \
  X(35, fieldType, kShort, kEveryUse)             \
  X(36, field, kPart, kEveryUse)                  \
  X(37, ffData, kPart, kEveryUse)

// The paragraphs' fields, by bit.
#define QB_RULE_FIELDS(X)                             \
  X(0, styleTag, kLong, kEveryUse)                    \
  X(1, language, kShort, kEveryUse)                   \
  X(2, direction, kShort, kEveryUse)                  \
  X(3, justification, kShort, kEveryUse)              \
  X(4, indentLeft, kLong, kEveryUse)                  \
  X(5, indentLeftCh, kLong, kEveryUse)                \
  X(6, indentFirst, kLong, kEveryUse)                 \
  X(7, indentFirstCh, kLong, kEveryUse)               \
  X(8, indentRight, kLong, kEveryUse)                 \
  X(9, indentRightCh, kLong, kEveryUse)               \
  X(10, indentHanging, kLong, kEveryUse)              \
  X(11, indentHangingCh, kLong, kEveryUse)            \
  X(12, leading, kShort, kEveryUse)                   \
  X(13, spaceBefore, kShort, kEveryUse)               \
  X(14, spaceAfter, kShort, kEveryUse)                \
  X(15, leadingUnit, kShort, kEveryUse)               \
  X(16, spaceBeforeUnit, kShort, kEveryUse)           \
  X(17, spaceAfterUnit, kShort, kEveryUse)            \
  X(18, contextualSpacing, kShort, kEveryUse)         \
  X(19, cellOfRow, kShort, kEveryUse)                 \
  X(20, lastCellOfRow, kShort, kEveryUse)             \
  X(21, vertical, kShort, kEveryUse)                  \
  X(22, backward, kShort, kEveryUse)                  \
  X(23, rotated, kShort, kEveryUse)                   \
  X(24, borderType, kShort, kEveryUse)                \
  X(25, borderDistanceFromText, kShort, kEveryUse)    \
  X(26, outlineLevelOrSubdocument, kShort, kEveryUse) \
  X(27, keepandPageBreak, kShort, kEveryUse)          \
  X(28, forceNumbering, kShort, kEveryUse)            \
  X(29, shadingType, kShort, kEveryUse)               \
  X(30, shading, kShading, kEveryUse)                 \
  X(31, borderTop, kBorder, kEveryUse)                \
  X(32, borderLeft, kBorder, kEveryUse)               \
  X(33, borderBottom, kBorder, kEveryUse)             \
  X(34, borderRight, kBorder, kEveryUse)              \
  X(35, borderBetween, kBorder, kEveryUse)            \
  X(36, frameType, kShort, kEveryUse)                 \
  X(37, frame, kPart, kEveryUse)                      \
  X(38, level, kPart, kNotDumped)                     \
  X(39, tabs, kPart, kEveryUse)                       \
  X(40, rows, kPart, kEveryUse)

// The sections' fields, by bit.
#define QB_PAGE_FIELDS(X)                           \
  X(0, styleTag, kLong, kEveryUse)                  \
  X(1, pageWidth, kShort, kEveryUse)                \
  X(2, pageHeight, kShort, kEveryUse)               \
  X(3, leftMargin, kShort, kEveryUse)               \
  X(4, topMargin, kShort, kEveryUse)                \
  X(5, rightMargin, kShort, kEveryUse)              \
  X(6, bottomMargin, kShort, kEveryUse)             \
  X(7, direction, kShort, kEveryUse)                \
  X(8, orientation, kShort, kEveryUse)              \
  X(9, margination, kShort, kEveryUse)              \
  X(10, columns, kShort, kEveryUse)                 \
  X(11, spaceBetweenColumns, kShort, kEveryUse)     \
  X(12, lineBetweenColumns, kShort, kEveryUse)      \
  X(13, notEqualWidthColumns, kShort, kEveryUse)    \
  X(14, columnsDesc, kPart, kEveryUse)              \
  X(15, gutter, kShort, kEveryUse)                  \
  X(16, rtlGutter, kShort, kEveryUse)               \
  X(17, headers, kShort, kEveryUse)                 \
  X(18, headerEdge, kShort, kEveryUse)              \
  X(19, footerEdge, kShort, kEveryUse)              \
  X(20, textFlow, kShort, kEveryUse)                \
  X(21, footnote, kPart, kEveryUse)                 \
  X(22, endnote, kPart, kEveryUse)                  \
  X(23, lineNumber, kPart, kEveryUse)               \
  X(24, pageNumber, kPart, kEveryUse)               \
  X(25, borderType, kShort, kEveryUse)              \
  X(26, borderTop, kBorder, kEveryUse)              \
  X(27, borderLeft, kBorder, kEveryUse)             \
  X(28, borderBottom, kBorder, kEveryUse)           \
  X(29, borderRight, kBorder, kEveryUse)            \
  X(30, borderArt, kShort, kEveryUse)               \
  X(31, borderMarginMeasurement, kShort, kEveryUse) \
  X(32, borderOptions, kShort, kEveryUse)           \
  X(33, textVerticalAlignment, kShort, kEveryUse)   \
  X(34, mirrorMargins, kShort, kEveryUse)           \
  X(35, titlePage, kShort, kEveryUse)

// The table and row fields of the row definition, by bit; bit 0 (its style)
// is not merged. P is a side of the borders or of the margins, which are
// stored as child elements.
#define QB_ROWS_FIELDS(X, P)                              \
  X(1, tblGrid, tblGrid, kPart)                           \
  X(2, tblpPr, tblpPr, kPart)                             \
  X(3, tblOverlap, tblOverlap, kShort)                    \
  X(4, tblRtl, tblRtl, kShort)                            \
  X(5, bidiVisual, bidiVisual, kShort)                    \
  X(6, tblStyleRowBandSize, tblStyleRowBandSize, kShort)  \
  X(7, tblStyleColBandSize, tblStyleColBandSize, kShort)  \
  X(8, tblW, tblW, kTableWidth)                           \
  X(9, jc, jc, kShort)                                    \
  X(10, tblCellSpacing, tblCellSpacing, kTableWidth)      \
  X(11, tblInd, tblInd, kTableWidth)                      \
  P(12, tblBordersTop, tblBorders.top, kBorder)           \
  P(13, tblBordersLeft, tblBorders.left, kBorder)         \
  P(14, tblBordersBottom, tblBorders.bottom, kBorder)     \
  P(15, tblBordersRight, tblBorders.right, kBorder)       \
  P(16, tblBordersInsideH, tblBorders.insideH, kBorder)   \
  P(17, tblBordersInsideV, tblBorders.insideV, kBorder)   \
  X(18, shd, shd, kShading)                               \
  X(19, tblLayout, tblLayout, kShort)                     \
  P(20, tblCellMarTop, tblCellMar.top, kTableWidth)       \
  P(21, tblCellMarLeft, tblCellMar.left, kTableWidth)     \
  P(22, tblCellMarBottom, tblCellMar.bottom, kTableWidth) \
  P(23, tblCellMarRight, tblCellMar.right, kTableWidth)   \
  X(24, tblLook, tblLook, kShort)                         \
  X(25, divId, divId, kShort)                             \
  X(26, gridBefore, gridBefore, kShort)                   \
  X(27, gridAfter, gridAfter, kShort)                     \
  X(28, wBefore, wBefore, kTableWidth)                    \
  X(29, wAfter, wAfter, kTableWidth)                      \
  X(30, cantSplit, cantSplit, kShort)                     \
  X(31, trHeight, trHeight, kRowHeight)                   \
  X(32, tblHeader, tblHeader, kShort)

// The cell fields, by their bits in the row definition's mask.
#define QB_CELL_FIELDS(X, P)                          \
  X(33, tcW, tcW, kTableWidth)                        \
  X(34, gridSpan, gridSpan, kShort)                   \
  X(35, hmerge, hmerge, kShort)                       \
  X(36, vmerge, vmerge, kShort)                       \
  P(37, tcBordersTop, tcBorders.top, kBorder)         \
  P(38, tcBordersLeft, tcBorders.left, kBorder)       \
  P(39, tcBordersBottom, tcBorders.bottom, kBorder)   \
  P(40, tcBordersRight, tcBorders.right, kBorder)     \
  P(41, tcBordersInsideH, tcBorders.insideH, kBorder) \
  P(42, tcBordersInsideV, tcBorders.insideV, kBorder) \
  X(43, shd, shd, kShading)                           \
  X(44, noWrap, noWrap, kShort)                       \
  P(45, tcMarTop, tcMar.top, kTableWidth)             \
  P(46, tcMarLeft, tcMar.left, kTableWidth)           \
  P(47, tcMarBottom, tcMar.bottom, kTableWidth)       \
  P(48, tcMarRight, tcMar.right, kTableWidth)         \
  X(49, textFlow, textFlow, kShort)                   \
  X(50, tcFitText, tcFitText, kShort)                 \
  X(51, vAlign, vAlign, kShort)

// --- The change bits by name: FormBit::txtSize, RuleBit::tabs, ...

#define QB_BIT_NAME(bit, name, ...) name = bit,
#define QB_BIT_NUMBER(bit, ...) bit,

// The highest and lowest bit of a list, so that a field added at its end
// moves kLast with it.
constexpr int32_t HighestBit(std::initializer_list<int32_t> bits) {
  int32_t highest = 0;
  for (int32_t bit : bits) highest = bit > highest ? bit : highest;
  return highest;
}
constexpr int32_t LowestBit(std::initializer_list<int32_t> bits) {
  int32_t lowest = *bits.begin();
  for (int32_t bit : bits) lowest = bit < lowest ? bit : lowest;
  return lowest;
}

namespace FormBit {
enum : int32_t { QB_FORM_FIELDS(QB_BIT_NAME) kLast = HighestBit({QB_FORM_FIELDS(QB_BIT_NUMBER)}) };
}
namespace RuleBit {
enum : int32_t { QB_RULE_FIELDS(QB_BIT_NAME) kLast = HighestBit({QB_RULE_FIELDS(QB_BIT_NUMBER)}) };
}
namespace PageBit {
enum : int32_t { QB_PAGE_FIELDS(QB_BIT_NAME) kLast = HighestBit({QB_PAGE_FIELDS(QB_BIT_NUMBER)}) };
}
// The row definition's own mask: its table and row bits, then its cells'.
namespace RowsBit {
enum : int32_t {
  styleTag = 0,
  QB_ROWS_FIELDS(QB_BIT_NAME, QB_BIT_NAME) kLast = HighestBit({QB_ROWS_FIELDS(QB_BIT_NUMBER, QB_BIT_NUMBER)})
};
}
namespace CellBit {
enum : int32_t {
  QB_CELL_FIELDS(QB_BIT_NAME, QB_BIT_NAME) kFirst = LowestBit({QB_CELL_FIELDS(QB_BIT_NUMBER, QB_BIT_NUMBER)}),
  kLast = HighestBit({QB_CELL_FIELDS(QB_BIT_NUMBER, QB_BIT_NUMBER)})
};
}

#undef QB_BIT_NAME
#undef QB_BIT_NUMBER

// --- The descriptions, as tables.

struct FieldDesc {
  int32_t bit;
  const char* name;
  size_t offset;  // in the record the table describes
  size_t size;
  FieldKind kind;
  uint8_t uses;  // the FieldUses it is left out of
};

#define QB_FORM_DESC(bit, name, kind, uses) \
  {bit, #name, offsetof(Form, name), sizeof(Form::name), FieldKind::kind, uint8_t(uses)},
#define QB_RULE_DESC(bit, name, kind, uses) \
  {bit, #name, offsetof(Rule, name), sizeof(Rule::name), FieldKind::kind, uint8_t(uses)},
#define QB_PAGE_DESC(bit, name, kind, uses) \
  {bit, #name, offsetof(Page, name), sizeof(Page::name), FieldKind::kind, uint8_t(uses)},
#define QB_ROWS_DESC(bit, name, member, kind) \
  {bit, #name, offsetof(Rows, member), sizeof(Rows::member), FieldKind::kind, kEveryUse},
#define QB_CELL_DESC(bit, name, member, kind) \
  {bit, #name, offsetof(Cell, member), sizeof(Cell::member), FieldKind::kind, kEveryUse},

inline constexpr FieldDesc kFormFields[] = {QB_FORM_FIELDS(QB_FORM_DESC)};
inline constexpr FieldDesc kRuleFields[] = {QB_RULE_FIELDS(QB_RULE_DESC)};
inline constexpr FieldDesc kPageFields[] = {QB_PAGE_FIELDS(QB_PAGE_DESC)};
inline constexpr FieldDesc kRowsFields[] = {QB_ROWS_FIELDS(QB_ROWS_DESC, QB_ROWS_DESC)};
inline constexpr FieldDesc kCellFields[] = {QB_CELL_FIELDS(QB_CELL_DESC, QB_CELL_DESC)};

#undef QB_FORM_DESC
#undef QB_RULE_DESC
#undef QB_PAGE_DESC
#undef QB_ROWS_DESC
#undef QB_CELL_DESC

// The same rows ordered by bit (rows of one bit keep their order).
template <typename Row, size_t N>
constexpr std::array<Row, N> SortedByBit(const Row (&rows)[N]) {
  std::array<Row, N> sorted{};
  for (size_t i = 0; i < N; i++) {
    size_t j = i;
    for (; j > 0 && sorted[j - 1].bit > rows[i].bit; j--) sorted[j] = sorted[j - 1];
    sorted[j] = rows[i];
  }
  return sorted;
}

// --- Value masks.

// Style bits of txtFace and txtFaceCs.
constexpr uint32_t kBoldFace = 0x1;
constexpr uint32_t kItalicFace = 0x2;
constexpr uint32_t kUnderlineFace = 0x4;
constexpr uint32_t kOutlineFace = 0x8;
constexpr uint32_t kShadowFace = 0x10;
constexpr uint32_t kCondensedFace = 0x20;
constexpr uint32_t kExpandedFace = 0x40;
constexpr uint32_t kSuperscriptFace = 0x80;
constexpr uint32_t kSubscriptFace = 0x100;
constexpr uint32_t kWordUnderlineFace = 0x200;
constexpr uint32_t kDoubleUnderlineFace = 0x400;
constexpr uint32_t kStrikeFace = 0x800;
constexpr uint32_t kDoubleStrikeFace = 0x1000;
constexpr uint32_t kHiddenFace = 0x2000;
constexpr uint32_t kEmbossFace = 0x4000;
constexpr uint32_t kImprintFace = 0x8000;
constexpr uint32_t kCapsFace = 0x10000;
constexpr uint32_t kSmallCapsFace = 0x20000;

// Flags of a Rule's keepandPageBreak.
constexpr int16_t kKeepLines = 0x1;
constexpr int16_t kKeepNext = 0x2;
constexpr int16_t kPageBreakBefore = 0x4;
constexpr int16_t kWidowControl = 0x8;
constexpr int16_t kSuppressLineNumbers = 0x10;
constexpr int16_t kSuppressHyphens = 0x20;

// The sides of a Rule's or a Page's borderType.
constexpr int16_t kTopSide = 0x1;
constexpr int16_t kBottomSide = 0x2;
constexpr int16_t kRightSide = 0x4;
constexpr int16_t kLeftSide = 0x8;
constexpr int16_t kBoxSides = 0x10;
constexpr int16_t kBetweenSide = 0x40;

// A Border's borderType plus this is the line shadowed.
constexpr int16_t kShadowedBorder = 0x40;

// Flags of a Page's borderOptions.
constexpr int16_t kBorderBehindText = 0x2;
constexpr int16_t kBorderFromPageEdge = 0x80;
