// The importer's keyword tables: each one's size, ends and fallback, keywords
// converted to their codes, and the conditional-format bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wordml/OL_WordML_imp_vocabulary.h"

namespace {

// Each table against its size, its first and last rows and its fallback.
TEST(VocabularyTables, SizesEndsAndFallbacks) {
  // The tables are checked through one list of rows, so a new keyword table needs only one more
  // entry here. Each entry pins the table's length and both its ends, so that a row added, dropped
  // or moved at either end shows up.
  struct Case {
    const char* name;
    // Held by reference, so the checks below run on the importer's own table and not on a copy.
    const KeywordTable& table;
    int16_t rows;
    const char* first;
    const char* last;
    // The code a lookup gives when no row matches. It differs by table: most use 0, some 1, and
    // the annotation and border style tables use -1, so a caller can't test for one common value.
    int16_t fallback;
  } cases[] = {
      {"form field type", kFormFieldTypeTable, 6, "regular", "calculated", 0},
      {"justification", kJustificationTable, 12, "left", "end", 0},
      {"chapter separator", kChapterSeparatorTable, 5, "hyphen", "enDash", 0},
      {"section vertical", kSectionVerticalAlignTable, 5, "top", "justified", 0},
      {"cell vertical", kCellVerticalAlignTable, 4, "top", "bottom", 0},
      {"cell text flow", kCellTextFlowTable, 5, "lr-tb", "tb-rl-v", 0},
      {"section text flow", kSectionTextFlowTable, 5, "lrTb", "tbRlv", 0},
      {"horizontal anchor", kHorizontalAnchorTable, 3, "text", "page", 0},
      {"vertical anchor", kVerticalAnchorTable, 3, "text", "page", 0},
      {"frame x", kFrameXAlignTable, 5, "left", "inside", 0},
      {"frame y", kFrameYAlignTable, 6, "inline", "center", 0},
      {"frame wrap", kFrameWrapTable, 6, "auto", "none", 1},
      {"drop cap", kDropCapTable, 3, "none", "margin", 0},
      {"note restart", kNoteRestartTable, 3, "continuous", "each-page", 1},
      {"annotation", kAnnotationTypeTable, 8, "Word.Bookmark.Start", "Word.Insertion", -1},
      {"art border", kArtBorderTable, 164, "apples", "zig-zag-stitch", 0},
      {"list number", kListNumberFormatTable, 61, "decimal", "thai-counting", 0},
      {"page number", kPageNumberFormatTable, 61, "decimal", "thai-counting", 1},
      {"border style", kBorderStyleTable, 27, "nil", "inset", -1},
      {"shading pattern", kShadingPatternTable, 38, "nil", "pct-95", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is asserted before the rows are read, because the last row is found as rows[c.rows
    // - 1]. With a shorter table that index would run past its end, so the test stops here instead
    // of going on.
    ASSERT_EQ(c.table.count, c.rows);
    EXPECT_STREQ(c.table.rows[0].keyword, c.first);
    EXPECT_STREQ(c.table.rows[c.rows - 1].keyword, c.last);
    EXPECT_EQ(c.table.fallback, c.fallback);
    // An empty keyword and a null pointer both give the fallback, so callers may pass on the value
    // of an absent attribute without testing it first.
    EXPECT_EQ(LookupKeyword(c.table, ""), c.fallback);
    EXPECT_EQ(LookupKeyword(c.table, nullptr), c.fallback);
  }
  // The art borders are numbered by position, the three out-of-order rows too.
  for (int16_t i = 0; i < kArtBorderTable.count; i++) EXPECT_EQ(kArtBorderTable.rows[i].code, i + 1);
  // The codes follow position, so swapping two of these rows would change what a keyword means.
  // Row 109 holds people-hats and so has code 110, the value the conversions below expect for
  // peopleHats; row 134 holds stars-3d and gives 135.
  EXPECT_STREQ(kArtBorderTable.rows[108].keyword, "people-waving");
  EXPECT_STREQ(kArtBorderTable.rows[109].keyword, "people-hats");
  EXPECT_STREQ(kArtBorderTable.rows[113].keyword, "push-pin-note-2");
  EXPECT_STREQ(kArtBorderTable.rows[133].keyword, "stars-top");
  EXPECT_STREQ(kArtBorderTable.rows[134].keyword, "stars-3d");
  // Both number tables hold the same keywords in the same order.
  for (int16_t i = 0; i < kListNumberFormatTable.count; i++)
    EXPECT_STREQ(kListNumberFormatTable.rows[i].keyword, kPageNumberFormatTable.rows[i].keyword);
}

// The converters accept camel case and hyphenated spellings alike: upperRoman, upper-roman and
// UPPER-ROMAN all give 1. A leading capital or hyphen is not forgiven, so ArchedScallops and
// -apples fall back to 0 although archedScallops gives 2.
TEST(VocabularyTables, Conversions) {
  struct Case {
    // The converters share one signature, so a row can name the one it tests.
    int32_t (*convert)(const char*);
    const char* text;
    // A code has meaning only within its own table: bottom is 1 for a section and 3 for a cell,
    // and none is 255 for a list but falls back to 1 for a page number. Where the fallback is 0, a
    // real code may be 0 too, as start is for justification, so the result alone can't tell an
    // unknown keyword from a known one.
    int32_t code;
  } cases[] = {
      {ListNumberFormatKeywords, "upperRoman", 1},
      {ListNumberFormatKeywords, "upper-roman", 1},
      {ListNumberFormatKeywords, "UPPER-ROMAN", 1},
      {ListNumberFormatKeywords, "bahtText", 0},
      {PageNumberFormatKeywords, "bahtText", 1},
      {ListNumberFormatKeywords, "chicago", 0},
      {PageNumberFormatKeywords, "chicago", 14},
      {ListNumberFormatKeywords, "bullet", 23},
      {PageNumberFormatKeywords, "bullet", 1},
      {ListNumberFormatKeywords, "none", 255},
      {PageNumberFormatKeywords, "none", 1},
      {ListNumberFormatKeywords, "hex", 8},
      {ListNumberFormatKeywords, "ideographDigital", 10},
      {ListNumberFormatKeywords, "decimalZero", 22},
      {ListNumberFormatKeywords, "koreanDigital2", 44},
      {ListNumberFormatKeywords, "hebrew1", 45},
      {ListNumberFormatKeywords, "arabicAlpha", 46},
      {ListNumberFormatKeywords, "hebrew2", 47},
      {ListNumberFormatKeywords, "arabicAbjad", 48},
      {ListNumberFormatKeywords, "russianLower", 0},
      {ListNumberFormatKeywords, "thaiCounting", 0},
      {PageNumberFormatKeywords, "lowerRoman", 5},
      {PageNumberFormatKeywords, "upperLetter", 8},
      {PageNumberFormatKeywords, "ordinalText", 11},
      {PageNumberFormatKeywords, "hebrew2", 4},
      {ArtBorderKeywords, "archedScallops", 2},
      {ArtBorderKeywords, "tribal1", 145},
      {ArtBorderKeywords, "ArchedScallops", 0},
      {ArtBorderKeywords, "single", 0},
      {ArtBorderKeywords, "peopleHats", 110},
      {ArtBorderKeywords, "pushPinNote1", 115},
      {ArtBorderKeywords, "stars3d", 135},
      {ArtBorderKeywords, "-apples", 0},
      {ArtBorderKeywords, "zigZagStitch", 164},
      {CellTextFlowKeywords, "lrTbV", 3},
      {SectionTextFlowKeywords, "lrTbV", 4},
      {CellTextFlowKeywords, "tbRlV", 4},
      {SectionTextFlowKeywords, "tbRlV", 5},
      {SectionVerticalAlignKeywords, "bottom", 1},
      {CellVerticalAlignKeywords, "bottom", 3},
      {SectionVerticalAlignKeywords, "both", 3},
      {CellVerticalAlignKeywords, "both", 2},
      {JustificationKeywords, "distribute", 3},
      {JustificationKeywords, "thaiDistribute", 3},
      {JustificationKeywords, "mediumKashida", 3},
      {JustificationKeywords, "highKashida", 3},
      {JustificationKeywords, "lowKashida", 3},
      {JustificationKeywords, "listTab", 4},
      {JustificationKeywords, "start", 0},
      {JustificationKeywords, "end", 2},
      {FrameWrapKeywords, "around", 0},
      {FrameWrapKeywords, "square", 1},
      {AnnotationTypeKeywords, "Word.Comment", 5},
      {AnnotationTypeKeywords, "word.comment.start", 82},
      {AnnotationTypeKeywords, "Word.Comment.Stop", -1},
      {FormFieldTypeKeywords, "currentDate", 3},
      {FormFieldTypeKeywords, "currentTime", 4},
      {NoteRestartKeywords, "eachSect", 2},
      {NoteRestartKeywords, "weekly", 1},
      {ChapterSeparatorKeywords, "emDash", 4},
      {HorizontalAnchorKeywords, "text", 3},
      {VerticalAnchorKeywords, "margin", 1},
      {FrameXAlignKeywords, "outside", 3},
      {FrameYAlignKeywords, "outside", 6},
      {DropCapKeywords, "drop", 1},
      {BorderStyleKeywords, "thinThickThinLargeGap", 19},
      {BorderStyleKeywords, "thin-thick-thin-large-gap", 19},
      {BorderStyleKeywords, "thickThinSmallGap", 11},
      {BorderStyleKeywords, "thinThickSmallGap", 12},
      {BorderStyleKeywords, "apples", -1},
      {ShadingPatternKeywords, "pct25", 270},
      {ShadingPatternKeywords, "pct12", 140},
      {ShadingPatternKeywords, "solid", 1020},
      {ShadingPatternKeywords, "pct99", 0},
  };
  // The keyword is printed on failure, since the codes alone would not show which row is wrong.
  for (const Case& c : cases) EXPECT_EQ(c.convert(c.text), c.code) << c.text;
}

// The character at position n sets bit n, counted from the left, so the first and twelfth of
// 100000000001 give 0x1 and 0x800, together 0x801. Characters past the twelfth are ignored, which
// is why sixteen ones give 0xFFF. A character other than 1 leaves its bit clear but still takes up
// its position: x1y1 sets bits 1 and 3, or 0xA.
TEST(VocabularyTables, ConditionalFormatBits) {
  struct Case {
    const char* text;
    int32_t bits;
  } cases[] = {
      {"100000000001", 0x801}, {"01", 0x2}, {"", 0}, {"1111111111111111", 0xFFF}, {"x1y1", 0xA},
  };
  for (const Case& c : cases) EXPECT_EQ(CnfStyleBits(c.text), c.bits) << c.text;
  // A null string counts as no bits set, as the empty one does.
  EXPECT_EQ(CnfStyleBits(nullptr), 0);
}

}  // namespace
