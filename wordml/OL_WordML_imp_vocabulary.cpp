// The keyword tables of the importer's attribute values: one constant table
// per attribute kind, read by one lookup (LookupKeyword), and the conditional
// format bits of a cnfStyle value. Keywords are stored in their hyphenated
// form; the lookup's comparison (CompareNames) also accepts the camel-case
// form of a .docx package.
#include "wordml/OL_WordML_imp_vocabulary.h"

#include <cstdint>

#include "foundation/OXml.h"

// Turns the attribute texts of a Word document into small integer codes. The conversion functions
// at the end mostly hand their text and one table to LookupKeyword, which walks the rows in order
// and gives the code of the first match or the table's fallback. ArtBorderKeywords walks its own
// table behind a first-letter test, and CnfStyleBits uses no table. The tables are compile-time
// constants and the functions keep no state, so calls may come in any order. One keyword can have
// different codes in different tables, so a text must go to the function of its own attribute.
static const char kUnit[] = "OL_WordML(imp)";

// Type of a text form field.
constexpr KeywordRow kFormFieldTypeRows[] = {
    {"regular", 0}, {"number", 1}, {"date", 2}, {"currentTime", 4}, {"currentDate", 3}, {"calculated", 5},
};
// The header declares this table extern, which gives the constant external linkage; without that
// declaration a constexpr at namespace scope would stay private to this unit, as the row arrays
// do. The count is derived from the array, so a row can be added without touching it. The fallback
// 0 is also the code of "regular", so an unknown type reads as a regular field.
constexpr KeywordTable kFormFieldTypeTable = {
    kFormFieldTypeRows, int16_t(sizeof kFormFieldTypeRows / sizeof kFormFieldTypeRows[0]), 0};

// Every justified variant is 3. "start" and "end", the later names of the
// sides of the paragraph's direction, are "left" and "right".
constexpr KeywordRow kJustificationRows[] = {
    {"left", 0},           {"center", 1},          {"right", 2},    {"both", 3},
    {"medium-kashida", 3}, {"distribute", 3},      {"list-tab", 4}, {"high-kashida", 3},
    {"low-kashida", 3},    {"thai-distribute", 3}, {"start", 0},    {"end", 2},
};
// An unknown or null text is left-aligned, as 0 is the code of "left" and "start". The comparison
// skips hyphens and case, so "highKashida" finds "high-kashida" and gives 3.
constexpr KeywordTable kJustificationTable = {
    kJustificationRows, int16_t(sizeof kJustificationRows / sizeof kJustificationRows[0]), 0};

// The codes begin at 1, which leaves 0 for a text that names no separator.
constexpr KeywordRow kChapterSeparatorRows[] = {
    {"hyphen", 1}, {"period", 2}, {"colon", 3}, {"emDash", 4}, {"enDash", 5},
};
// No row has the fallback 0, so a caller can tell an unknown separator from "hyphen", which is 1.
constexpr KeywordTable kChapterSeparatorTable = {
    kChapterSeparatorRows, int16_t(sizeof kChapterSeparatorRows / sizeof kChapterSeparatorRows[0]), 0};

// Bottom is 1 and center 2 for a section.
constexpr KeywordRow kSectionVerticalAlignRows[] = {
    {"top", 0}, {"center", 2}, {"bottom", 1}, {"both", 3}, {"justified", 3},
};
// The fallback 0 is the code of "top". "both" and "justified" share 3, so the keyword cannot be
// recovered from the code.
constexpr KeywordTable kSectionVerticalAlignTable = {
    kSectionVerticalAlignRows,
    int16_t(sizeof kSectionVerticalAlignRows / sizeof kSectionVerticalAlignRows[0]), 0};

// A cell keeps the keyword order: center 1, bottom 3.
constexpr KeywordRow kCellVerticalAlignRows[] = {
    {"top", 0},
    {"center", 1},
    {"both", 2},
    {"bottom", 3},
};
// These codes must not be mixed with a section's: "both" is 2 here and 3 there, and "bottom" is 3
// here and 1 there. "justified" has no row here and so falls back to 0, the code of "top".
constexpr KeywordTable kCellVerticalAlignTable = {
    kCellVerticalAlignRows, int16_t(sizeof kCellVerticalAlignRows / sizeof kCellVerticalAlignRows[0]), 0};

// "lr-tb" is the beginning of "lr-tb-v", but a match needs both texts to end together, so the
// order of these rows does not matter. "tbRlV" finds "tb-rl-v" and gives 4.
constexpr KeywordRow kCellTextFlowRows[] = {
    {"lr-tb", 0}, {"tb-rl", 1}, {"bt-lr", 2}, {"lr-tb-v", 3}, {"tb-rl-v", 4},
};
// An unknown or null direction reads as "lr-tb", which is also 0.
constexpr KeywordTable kCellTextFlowTable = {
    kCellTextFlowRows, int16_t(sizeof kCellTextFlowRows / sizeof kCellTextFlowRows[0]), 0};

// No keyword gives 3; the vertical variants are one more than a cell's.
constexpr KeywordRow kSectionTextFlowRows[] = {
    {"lrTb", 0}, {"tbRl", 1}, {"btLr", 2}, {"lrTbv", 4}, {"tbRlv", 5},
};
// "tb-rl-v" gives 5 from this table and 4 from the cell table, while the three plain directions
// agree in both. That difference is why the two cannot share their rows.
constexpr KeywordTable kSectionTextFlowTable = {
    kSectionTextFlowRows, int16_t(sizeof kSectionTextFlowRows / sizeof kSectionTextFlowRows[0]), 0};

// The codes do not follow the row order: "text" stands first but is 3.
constexpr KeywordRow kHorizontalAnchorRows[] = {
    {"text", 3},
    {"margin", 1},
    {"page", 2},
};
// The fallback 0 belongs to no row, so an unknown or missing anchor stays distinct from the three
// named ones.
constexpr KeywordTable kHorizontalAnchorTable = {
    kHorizontalAnchorRows, int16_t(sizeof kHorizontalAnchorRows / sizeof kHorizontalAnchorRows[0]), 0};

// The rows equal those of the horizontal anchor, but the table is separate, so a change to one
// axis does not reach the other.
constexpr KeywordRow kVerticalAnchorRows[] = {
    {"text", 3},
    {"margin", 1},
    {"page", 2},
};
// As for the horizontal anchor, 0 means that no keyword was recognised.
constexpr KeywordTable kVerticalAnchorTable = {
    kVerticalAnchorRows, int16_t(sizeof kVerticalAnchorRows / sizeof kVerticalAnchorRows[0]), 0};

// The codes 1 to 5 are all taken, in an order unlike that of the rows: "center" is 1 and "left" is
// 5.
constexpr KeywordRow kFrameXAlignRows[] = {
    {"left", 5}, {"center", 1}, {"right", 4}, {"outside", 3}, {"inside", 2},
};
// The fallback 0 is no row's code, so it marks a position given by no alignment keyword.
constexpr KeywordTable kFrameXAlignTable = {kFrameXAlignRows,
                                            int16_t(sizeof kFrameXAlignRows / sizeof kFrameXAlignRows[0]), 0};

// Codes differ from the horizontal ones for the same word: "inside" is 3 here and 2 there,
// "center" 5 here and 1 there.
constexpr KeywordRow kFrameYAlignRows[] = {
    {"inline", 1}, {"top", 2}, {"inside", 3}, {"outside", 6}, {"bottom", 4}, {"center", 5},
};
// As for the horizontal alignment, 0 is left for a text that no row holds.
constexpr KeywordTable kFrameYAlignTable = {kFrameYAlignRows,
                                            int16_t(sizeof kFrameYAlignRows / sizeof kFrameYAlignRows[0]), 0};

// The six keywords are not told apart; any other text is 1.
constexpr KeywordRow kFrameWrapRows[] = {
    {"auto", 0}, {"notBeside", 0}, {"around", 0}, {"tight", 0}, {"through", 0}, {"none", 0},
};
// The fallback differs from every row's code, so the result only says whether the keyword was
// known. Null takes the fallback too, so a missing value gives 1 and not the 0 of "auto".
constexpr KeywordTable kFrameWrapTable = {kFrameWrapRows,
                                          int16_t(sizeof kFrameWrapRows / sizeof kFrameWrapRows[0]), 1};

constexpr KeywordRow kDropCapRows[] = {
    {"none", 0},
    {"drop", 1},
    {"margin", 2},
};
// An unknown text gives 0, the same as "none", so no drop cap results from it.
constexpr KeywordTable kDropCapTable = {kDropCapRows, int16_t(sizeof kDropCapRows / sizeof kDropCapRows[0]),
                                        0};

// The hyphenated rows also serve the camel-case spelling: "eachSect" finds "each-sect" and gives
// 2.
constexpr KeywordRow kNoteRestartRows[] = {
    {"continuous", 1},
    {"each-sect", 2},
    {"each-page", 3},
};
// The fallback is 1, the code of "continuous", and not 0, so the result always lies in 1 to 3.
constexpr KeywordTable kNoteRestartTable = {kNoteRestartRows,
                                            int16_t(sizeof kNoteRestartRows / sizeof kNoteRestartRows[0]), 1};

// Word 2003 annotations: marks 0x50 to 0x53, revisions 1 to 3, a comment 5.
constexpr KeywordRow kAnnotationTypeRows[] = {
    {"Word.Bookmark.Start", 80}, {"Word.Bookmark.End", 81}, {"Word.Comment.Start", 82},
    {"Word.Comment.End", 83},    {"Word.Comment", 5},       {"Word.Deletion", 1},
    {"Word.Formatting", 3},      {"Word.Insertion", 2},
};
// The fallback -1 is no row's code, so an unknown annotation can be told from all eight kinds.
// Only case and hyphens are ignored, so the dots must match. "Word.Comment" is not taken for
// "Word.Comment.Start", although that row comes earlier, because both texts must end together.
constexpr KeywordTable kAnnotationTypeTable = {
    kAnnotationTypeRows, int16_t(sizeof kAnnotationTypeRows / sizeof kAnnotationTypeRows[0]), -1};

// The code is the position; the list is alphabetical except where
// "people-waving", "push-pin-note-2" and "stars-top" come first.
constexpr KeywordRow kArtBorderRows[] = {
    {"apples", 1},
    {"arched-scallops", 2},
    {"baby-pacifier", 3},
    {"baby-rattle", 4},
    {"balloons-3-colors", 5},
    {"balloons-hot-air", 6},
    {"basic-black-dashes", 7},
    {"basic-black-dots", 8},
    {"basic-black-squares", 9},
    {"basic-thin-lines", 10},
    {"basic-white-dashes", 11},
    {"basic-white-dots", 12},
    {"basic-white-squares", 13},
    {"basic-wide-inline", 14},
    {"basic-wide-midline", 15},
    {"basic-wide-outline", 16},
    {"bats", 17},
    {"birds", 18},
    {"birds-flight", 19},
    {"cabins", 20},
    {"cake-slice", 21},
    {"candy-corn", 22},
    {"celtic-knotwork", 23},
    {"certificate-banner", 24},
    {"chain-link", 25},
    {"champagne-bottle", 26},
    {"checked-bar-black", 27},
    {"checked-bar-color", 28},
    {"checkered", 29},
    {"christmas-tree", 30},
    {"circles-lines", 31},
    {"circles-rectangles", 32},
    {"classical-wave", 33},
    {"clocks", 34},
    {"compass", 35},
    {"confetti", 36},
    {"confetti-grays", 37},
    {"confetti-outline", 38},
    {"confetti-streamers", 39},
    {"confetti-white", 40},
    {"corner-triangles", 41},
    {"coupon-cutout-dashes", 42},
    {"coupon-cutout-dots", 43},
    {"crazy-maze", 44},
    {"creatures-butterfly", 45},
    {"creatures-fish", 46},
    {"creatures-insects", 47},
    {"creatures-lady-bug", 48},
    {"cross-stitch", 49},
    {"cup", 50},
    {"deco-arch", 51},
    {"deco-arch-color", 52},
    {"deco-blocks", 53},
    {"diamonds-gray", 54},
    {"double-d", 55},
    {"double-diamonds", 56},
    {"earth-1", 57},
    {"earth-2", 58},
    {"eclipsing-squares-1", 59},
    {"eclipsing-squares-2", 60},
    {"eggs-black", 61},
    {"fans", 62},
    {"film", 63},
    {"firecrackers", 64},
    {"flowers-block-print", 65},
    {"flowers-daisies", 66},
    {"flowers-modern-1", 67},
    {"flowers-modern-2", 68},
    {"flowers-pansy", 69},
    {"flowers-red-rose", 70},
    {"flowers-roses", 71},
    {"flowers-teacup", 72},
    {"flowers-tiny", 73},
    {"gems", 74},
    {"gingerbread-man", 75},
    {"gradient", 76},
    {"handmade-1", 77},
    {"handmade-2", 78},
    {"heart-balloon", 79},
    {"heart-gray", 80},
    {"hearts", 81},
    {"heebie-jeebies", 82},
    {"holly", 83},
    {"house-funky", 84},
    {"hypnotic", 85},
    {"ice-cream-cones", 86},
    {"light-bulb", 87},
    {"lightning-1", 88},
    {"lightning-2", 89},
    {"map-pins", 90},
    {"maple-leaf", 91},
    {"maple-muffins", 92},
    {"marquee", 93},
    {"marquee-toothed", 94},
    {"moons", 95},
    {"mosaic", 96},
    {"music-notes", 97},
    {"northwest", 98},
    {"ovals", 99},
    {"packages", 100},
    {"palms-black", 101},
    {"palms-color", 102},
    {"paper-clips", 103},
    {"papyrus", 104},
    {"party-favor", 105},
    {"party-glass", 106},
    {"pencils", 107},
    {"people", 108},
    {"people-waving", 109},
    {"people-hats", 110},
    {"poinsettias", 111},
    {"postage-stamp", 112},
    {"pumpkin-1", 113},
    {"push-pin-note-2", 114},
    {"push-pin-note-1", 115},
    {"pyramids", 116},
    {"pyramids-above", 117},
    {"quadrants", 118},
    {"rings", 119},
    {"safari", 120},
    {"sawtooth", 121},
    {"sawtooth-gray", 122},
    {"scared-cat", 123},
    {"seattle", 124},
    {"shadowed-squares", 125},
    {"sharks-teeth", 126},
    {"shorebird-tracks", 127},
    {"skyrocket", 128},
    {"snowflake-fancy", 129},
    {"snowflakes", 130},
    {"sombrero", 131},
    {"southwest", 132},
    {"stars", 133},
    {"stars-top", 134},
    {"stars-3d", 135},
    {"stars-black", 136},
    {"stars-shadowed", 137},
    {"sun", 138},
    {"swirligig", 139},
    {"torn-paper", 140},
    {"torn-paper-black", 141},
    {"trees", 142},
    {"triangle-party", 143},
    {"triangles", 144},
    {"tribal-1", 145},
    {"tribal-2", 146},
    {"tribal-3", 147},
    {"tribal-4", 148},
    {"tribal-5", 149},
    {"tribal-6", 150},
    {"twisted-lines-1", 151},
    {"twisted-lines-2", 152},
    {"vine", 153},
    {"waveline", 154},
    {"weaving-angles", 155},
    {"weaving-braid", 156},
    {"weaving-ribbon", 157},
    {"weaving-strips", 158},
    {"white-flowers", 159},
    {"woodwork", 160},
    {"x-illusions", 161},
    {"zany-triangles", 162},
    {"zig-zag", 163},
    {"zig-zag-stitch", 164},
};
// Codes run from 1, so the fallback 0 means that the text names no art border. ArtBorderKeywords
// reads this table and compares first letters exactly, so each keyword must begin with a
// lower-case letter; a row that began otherwise could never be found.
constexpr KeywordTable kArtBorderTable = {kArtBorderRows,
                                          int16_t(sizeof kArtBorderRows / sizeof kArtBorderRows[0]), 0};

// Positions 0 to 44 except "chicago" (0); "none" 255; the Hebrew and
// Arabic formats 45 to 48; the rest 0.
constexpr KeywordRow kListNumberFormatRows[] = {
    {"decimal", 0},
    {"upper-roman", 1},
    {"lower-roman", 2},
    {"upper-letter", 3},
    {"lower-letter", 4},
    {"ordinal", 5},
    {"cardinal-text", 6},
    {"ordinal-text", 7},
    {"hex", 8},
    {"chicago", 0},
    {"ideograph-digital", 10},
    {"japanese-counting", 11},
    {"aiueo", 12},
    {"iroha", 13},
    {"decimal-full-width", 14},
    {"decimal-half-width", 15},
    {"japanese-legal", 16},
    {"japanese-digital-ten-thousand", 17},
    {"decimal-enclosed-circle", 18},
    {"decimal-full-width2", 19},
    {"aiueo-full-width", 20},
    {"iroha-full-width", 21},
    {"decimal-zero", 22},
    {"bullet", 23},
    {"ganada", 24},
    {"chosung", 25},
    {"decimal-enclosed-fullstop", 26},
    {"decimal-enclosed-paren", 27},
    {"decimal-enclosed-circle-chinese", 28},
    {"ideograph-enclosed-circle", 29},
    {"ideograph-traditional", 30},
    {"ideograph-zodiac", 31},
    {"ideograph-zodiac-traditional", 32},
    {"taiwanese-counting", 33},
    {"ideograph-legal-traditional", 34},
    {"taiwanese-counting-thousand", 35},
    {"taiwanese-digital", 36},
    {"chinese-counting", 37},
    {"chinese-legal-simplified", 38},
    {"chinese-counting-thousand", 39},
    {"chinese-not-impl", 40},
    {"korean-digital", 41},
    {"korean-counting", 42},
    {"korean-legal", 43},
    {"korean-digital2", 44},
    {"vietnamese-counting", 0},
    {"russian-lower", 0},
    {"russian-upper", 0},
    {"none", 255},
    {"number-in-dash", 0},
    {"hebrew-1", 45},
    {"hebrew-2", 47},
    {"arabic-alpha", 46},
    {"arabic-abjad", 48},
    {"hindi-vowels", 0},
    {"hindi-consonants", 0},
    {"hindi-numbers", 0},
    {"hindi-counting", 0},
    {"thai-letters", 0},
    {"thai-numbers", 0},
    {"thai-counting", 0},
};
// The fallback 0 is "decimal", so the rows that hold 0, such as "thai-letters", give what an
// unknown text gives. No row gives 9, the position of "chicago". The code 255 of "none" fits the
// 16-bit field and reaches the caller as 255, not as -1.
constexpr KeywordTable kListNumberFormatTable = {
    kListNumberFormatRows, int16_t(sizeof kListNumberFormatRows / sizeof kListNumberFormatRows[0]), 0};

// The same keywords with the codes of page and note numbers.
constexpr KeywordRow kPageNumberFormatRows[] = {
    {"decimal", 1},
    {"upper-roman", 6},
    {"lower-roman", 5},
    {"upper-letter", 8},
    {"lower-letter", 7},
    {"ordinal", 9},
    {"cardinal-text", 10},
    {"ordinal-text", 11},
    {"hex", 2},
    {"chicago", 14},
    {"ideograph-digital", 1},
    {"japanese-counting", 1},
    {"aiueo", 1},
    {"iroha", 1},
    {"decimal-full-width", 1},
    {"decimal-half-width", 1},
    {"japanese-legal", 1},
    {"japanese-digital-ten-thousand", 1},
    {"decimal-enclosed-circle", 1},
    {"decimal-full-width2", 1},
    {"aiueo-full-width", 1},
    {"iroha-full-width", 1},
    {"decimal-zero", 1},
    {"bullet", 1},
    {"ganada", 1},
    {"chosung", 1},
    {"decimal-enclosed-fullstop", 1},
    {"decimal-enclosed-paren", 1},
    {"decimal-enclosed-circle-chinese", 1},
    {"ideograph-enclosed-circle", 1},
    {"ideograph-traditional", 1},
    {"ideograph-zodiac", 1},
    {"ideograph-zodiac-traditional", 1},
    {"taiwanese-counting", 1},
    {"ideograph-legal-traditional", 1},
    {"taiwanese-counting-thousand", 1},
    {"taiwanese-digital", 1},
    {"chinese-counting", 1},
    {"chinese-legal-simplified", 1},
    {"chinese-counting-thousand", 1},
    {"chinese-not-impl", 1},
    {"korean-digital", 1},
    {"korean-counting", 1},
    {"korean-legal", 1},
    {"korean-digital2", 1},
    {"vietnamese-counting", 1},
    {"russian-lower", 1},
    {"russian-upper", 1},
    {"none", 1},
    {"number-in-dash", 1},
    {"hebrew-1", 3},
    {"hebrew-2", 4},
    {"arabic-alpha", 1},
    {"arabic-abjad", 1},
    {"hindi-vowels", 1},
    {"hindi-consonants", 1},
    {"hindi-numbers", 1},
    {"hindi-counting", 1},
    {"thai-letters", 1},
    {"thai-numbers", 1},
    {"thai-counting", 1},
};
// The fallback 1 is the code of "decimal", which most of the rows hold as well. The codes are
// unrelated to those of lists: "upper-roman" is 6 here and 1 there, and "none" is 1 here, so it
// reads as decimal, but 255 there.
constexpr KeywordTable kPageNumberFormatTable = {
    kPageNumberFormatRows, int16_t(sizeof kPageNumberFormatRows / sizeof kPageNumberFormatRows[0]), 1};

// Line styles of a border's "val"; -1 marks an art border (any other keyword).
// Codes 7, 8 and 24 are not produced.
constexpr KeywordRow kBorderStyleRows[] = {
    {"nil", 0},
    {"none", 0},
    {"single", 1},
    {"thick", 2},
    {"double", 3},
    {"triple", 4},
    {"dotted", 5},
    {"dashed", 6},
    {"dot-dash", 9},
    {"dot-dot-dash", 10},
    {"thick-thin-small-gap", 11},
    {"thin-thick-small-gap", 12},
    {"thin-thick-thin-small-gap", 13},
    {"thick-thin-medium-gap", 14},
    {"thin-thick-medium-gap", 15},
    {"thin-thick-thin-medium-gap", 16},
    {"thick-thin-large-gap", 17},
    {"thin-thick-large-gap", 18},
    {"thin-thick-thin-large-gap", 19},
    {"wave", 20},
    {"double-wave", 21},
    {"dash-small-gap", 22},
    {"dash-dot-stroked", 23},
    {"threeD-emboss", 25},
    {"threeD-engrave", 26},
    {"outset", 27},
    {"inset", 28},
};
// Null also gives -1, so a caller that must tell a missing value from an art border has to test
// for null itself. The codes 0 for "nil" and "none" stay distinct from it.
constexpr KeywordTable kBorderStyleTable = {
    kBorderStyleRows, int16_t(sizeof kBorderStyleRows / sizeof kBorderStyleRows[0]), -1};

// Patterns of a shading's "val": a percentage p is 20 + 10p, "solid" 1020.
constexpr KeywordRow kShadingPatternRows[] = {
    {"nil", 0},
    {"clear", 1},
    {"solid", 1020},
    {"horz-stripe", 2},
    {"vert-stripe", 3},
    {"reverse-diag-stripe", 4},
    {"diag-stripe", 5},
    {"horz-cross", 6},
    {"diag-cross", 7},
    {"thin-horz-stripe", 8},
    {"thin-vert-stripe", 9},
    {"thin-reverse-diag-stripe", 10},
    {"thin-diag-stripe", 11},
    {"thin-horz-cross", 12},
    {"thin-diag-cross", 13},
    {"pct-5", 70},
    {"pct-10", 120},
    {"pct-12", 140},
    {"pct-15", 170},
    {"pct-20", 220},
    {"pct-25", 270},
    {"pct-30", 320},
    {"pct-35", 370},
    {"pct-37", 390},
    {"pct-40", 420},
    {"pct-45", 470},
    {"pct-50", 520},
    {"pct-55", 570},
    {"pct-60", 620},
    {"pct-62", 640},
    {"pct-65", 670},
    {"pct-70", 720},
    {"pct-75", 770},
    {"pct-80", 820},
    {"pct-85", 870},
    {"pct-87", 890},
    {"pct-90", 920},
    {"pct-95", 970},
};
// Worked through, "pct-5" is 20 + 50 = 70, "pct-37" is 20 + 370 = 390, and "solid" fits the same
// rule as 100 percent, 20 + 1000 = 1020. The named patterns end at 13, below the smallest
// percentage code, so the two ranges cannot collide. The fallback 0 is "nil".
constexpr KeywordTable kShadingPatternTable = {
    kShadingPatternRows, int16_t(sizeof kShadingPatternRows / sizeof kShadingPatternRows[0]), 0};

// A linear search, so the rows need no sorting. Codes are 16 bits wide and are widened with their
// sign, so a fallback of -1 arrives as -1.
int32_t LookupKeyword(const KeywordTable& table, const char* text) {
  // Null is answered before the comparison, which reads the text. An empty text passes this test
  // but equals no keyword, so it ends at the fallback as well.
  if (!text) return table.fallback;
  // The first match wins: of two rows that differ only in case or hyphens, the later one would
  // never be reached. The index has the type of the count and so can reach it without overflow.
  for (int16_t i = 0; i < table.count; i++)
    if (CompareNames(text, table.rows[i].keyword) == 0) return table.rows[i].code;
  return table.fallback;
}

int32_t FormFieldTypeKeywords(const char* text) { return LookupKeyword(kFormFieldTypeTable, text); }
int32_t JustificationKeywords(const char* text) { return LookupKeyword(kJustificationTable, text); }
int32_t ChapterSeparatorKeywords(const char* text) { return LookupKeyword(kChapterSeparatorTable, text); }
// "bottom" gives 1 here and 3 from CellVerticalAlignKeywords, so the two functions are not
// interchangeable.
int32_t SectionVerticalAlignKeywords(const char* text) {
  return LookupKeyword(kSectionVerticalAlignTable, text);
}
int32_t CellVerticalAlignKeywords(const char* text) { return LookupKeyword(kCellVerticalAlignTable, text); }
int32_t CellTextFlowKeywords(const char* text) { return LookupKeyword(kCellTextFlowTable, text); }
int32_t SectionTextFlowKeywords(const char* text) { return LookupKeyword(kSectionTextFlowTable, text); }
int32_t HorizontalAnchorKeywords(const char* text) { return LookupKeyword(kHorizontalAnchorTable, text); }
int32_t VerticalAnchorKeywords(const char* text) { return LookupKeyword(kVerticalAnchorTable, text); }
int32_t FrameXAlignKeywords(const char* text) { return LookupKeyword(kFrameXAlignTable, text); }
int32_t FrameYAlignKeywords(const char* text) { return LookupKeyword(kFrameYAlignTable, text); }
// Gives only 0 for a known wrapping or 1 for anything else, null included.
int32_t FrameWrapKeywords(const char* text) { return LookupKeyword(kFrameWrapTable, text); }
int32_t DropCapKeywords(const char* text) { return LookupKeyword(kDropCapTable, text); }
int32_t NoteRestartKeywords(const char* text) { return LookupKeyword(kNoteRestartTable, text); }
// A negative result means no known annotation; it must be tested before the code is used as a
// kind.
int32_t AnnotationTypeKeywords(const char* text) { return LookupKeyword(kAnnotationTypeTable, text); }
// For list levels only: "hebrew-2" gives 47 here and 4 from PageNumberFormatKeywords.
int32_t ListNumberFormatKeywords(const char* text) { return LookupKeyword(kListNumberFormatTable, text); }
int32_t PageNumberFormatKeywords(const char* text) { return LookupKeyword(kPageNumberFormatTable, text); }

// "apples" gives -1 here and 1 from ArtBorderKeywords. A text that neither table holds gives -1
// here and 0 there, which is how an unknown name can be told from an art border.
int32_t BorderStyleKeywords(const char* text) { return LookupKeyword(kBorderStyleTable, text); }
int32_t ShadingPatternKeywords(const char* text) { return LookupKeyword(kShadingPatternTable, text); }

// Only a text that begins with a lower-case letter is compared, and only with
// the keywords that begin with that letter.
int32_t ArtBorderKeywords(const char* text) {
  // The null test must come first, as the others read text[0]. An empty text fails the range test
  // because its terminator is below 'a'. Only the first letter is strict about case:
  // "archedScallops" gives 2, but "Apples" gives 0.
  if (!text || text[0] < 'a' || text[0] > 'z') return kArtBorderTable.fallback;
  for (int16_t i = 0; i < kArtBorderTable.count; i++) {
    const KeywordRow& row = kArtBorderTable.rows[i];
    // The first-letter test is cheap and spares a full comparison for most rows. The loop does not
    // stop once the letter has passed, so it does not rely on the rows being in alphabetical
    // order.
    if (row.keyword[0] == text[0] && CompareNames(text, row.keyword) == 0) return row.code;
  }
  return kArtBorderTable.fallback;
}

// The first character sets the lowest bit, the reverse of reading the text as a binary number:
// "100000000000" gives 1 and "000000000001" gives 2048. "010000000010" sets bits 1 and 10, which
// is 2 + 1024 = 1026.
int32_t CnfStyleBits(const char* text) {
  int32_t bits = 0;
  // The order of the tests matters: null is refused before the text is read, and the terminator
  // ends a text shorter than 12 characters. A character other than '1' sets nothing but still
  // takes its position, so "1x1" gives 1 + 4 = 5.
  for (int i = 0; text && i < 12 && text[i]; i++)
    if (text[i] == '1') bits |= int32_t(1) << i;
  // With at most 12 bits the result lies in 0 to 4095; null and empty texts give 0, like a text of
  // zeros.
  return bits;
}
