// The character and paragraph properties of the RTF writer: the whole run and
// paragraph headers, the change-bit writers of styles and list levels, frames,
// and the list text of numbered paragraphs.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "tests/support/RtfReader.h"
#include "tests/translators/RtfWriterFixture.h"

namespace {

// The run header of a Form at its defaults, without the closing blank.
const std::string kDefaultRun = "{\\ltrch\\lang1033\\f0\\fs20\\accnone";

// One row sets fields on a Form already at its defaults, and words holds the exact header expected
// back. The setters capture nothing, so they convert to plain function pointers and the table can
// be constant. The id of the Arial font exists only once the fixture has run, so it reaches the
// setter as an argument.
struct CharacterCase {
  const char* what;
  void (*set)(Form* form, int16_t arial);
  // Nonzero asks for a header that continues an open run: no opening brace and no character style
  // word.
  int16_t continuation;
  // The comparison covers the whole output, including the blank that closes the header, so a row
  // has to spell that blank out.
  std::string words;
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing row by its
// description instead of dumping its bytes.
void PrintTo(const CharacterCase& c, std::ostream* os) { *os << c.what; }

const CharacterCase kCharacterCases[] = {
    {"defaults", [](Form*, int16_t) {}, 0, kDefaultRun + " "},
    // Twelve points too: a reader takes a size left out from the run's style.
    {"size 120", [](Form* f, int16_t) { f->txtSize = f->txtSizeCs = 120; }, 0,
     "{\\ltrch\\lang1033\\f0\\fs24\\accnone "},
    {"size 124", [](Form* f, int16_t) { f->txtSize = f->txtSizeCs = 124; }, 0,
     "{\\ltrch\\lang1033\\f0\\fs24\\accnone "},
    {"size 125", [](Form* f, int16_t) { f->txtSize = f->txtSizeCs = 125; }, 0,
     "{\\ltrch\\lang1033\\f0\\fs25\\accnone "},
    {"size 0", [](Form* f, int16_t) { f->txtSize = f->txtSizeCs = 0; }, 0,
     "{\\ltrch\\lang1033\\f0\\fs0\\accnone "},
    {"rate 1009", [](Form* f, int16_t) { f->txtRate = 1009; }, 0, kDefaultRun + " "},
    {"rate 500", [](Form* f, int16_t) { f->txtRate = 500; }, 0,
     "{\\ltrch\\lang1033\\f0\\fs20\\charscalex50\\accnone "},
    {"spacing -7", [](Form* f, int16_t) { f->txtSpacing = -7; }, 0,
     "{\\ltrch\\lang1033\\f0\\fs20\\expnd-1\\expndtw-7\\accnone "},
    {"spacing 4", [](Form* f, int16_t) { f->txtSpacing = 4; }, 0,
     "{\\ltrch\\lang1033\\f0\\fs20\\expnd0\\expndtw4\\accnone "},
    {"hint 3 with Arabic", [](Form* f, int16_t) { f->txtHint = 3, f->txtLangCs = 1025; }, 0,
     "{\\rtlch\\lang1025\\f0\\ltrch\\fs20\\rtlch\\afs20\\cchs178\\accnone "},
    {"hint 7", [](Form* f, int16_t) { f->txtHint = 7; }, 0, "{\\ltrch\\lang0\\f0\\fs20\\accnone "},
    {"Hebrew is right to left", [](Form* f, int16_t) { f->txtLangVal = 1037; }, 0,
     "{\\rtlch\\lang1037\\f0\\ltrch\\fs20\\rtlch\\afs20\\cchs177\\accnone "},
    {"a font of the table", [](Form* f, int16_t arial) { f->txtFontHAnsi = arial; }, 0,
     "{\\ltrch\\lang1033\\f1\\fs20\\accnone "},
    {"the ASCII font of hint 1", [](Form* f, int16_t arial) { f->txtHint = 1, f->txtFontAscii = arial; }, 0,
     "{\\ltrch\\lang1033\\f1\\fs20\\accnone "},
    {"black, white and automatic colours",
     [](Form* f, int16_t) {
       f->txtBack = kWhiteColor;
       f->underlineColor = kAutomaticColor;
       f->txtFore = kBlackColor;
     },
     0, kDefaultRun + " "},
    {"automatic text colour", [](Form* f, int16_t) { f->txtFore = kAutomaticColor; }, 0, kDefaultRun + " "},
    {"a colour missing from the table", [](Form* f, int16_t) { f->txtFore = kGrey, f->txtBack = kGrey; }, 0,
     kDefaultRun + " "},
    {"red text", [](Form* f, int16_t) { f->txtFore = kRed; }, 0, kDefaultRun + "\\cf3 "},
    {"colours in writing order",
     [](Form* f, int16_t) {
       // The fields are set in a different order from the output, which puts the underline colour
       // first, then text, then highlight. The numbers are places in the colour table: white 2,
       // red 3, blue 4.
       f->txtFore = kRed;
       f->txtBack = kBlue;
       f->underlineColor = kWhiteColor;
     },
     0, kDefaultRun + "\\ulc2\\cf3\\highlight4 "},
    {"underline 6", [](Form* f, int16_t) { f->underlineEffect = 6; }, 0, kDefaultRun + "\\ul "},
    {"underline 16", [](Form* f, int16_t) { f->underlineEffect = 16; }, 0, kDefaultRun + "\\ul "},
    {"underline -3", [](Form* f, int16_t) { f->underlineEffect = -3; }, 0, kDefaultRun + "\\ul "},
    {"underline 8", [](Form* f, int16_t) { f->underlineEffect = 8; }, 0, kDefaultRun + "\\ulthdashdd "},
    {"underline 9", [](Form* f, int16_t) { f->underlineEffect = 9; }, 0, kDefaultRun + "\\ulthdashdd "},
    {"underline 15", [](Form* f, int16_t) { f->underlineEffect = 15; }, 0, kDefaultRun + "\\ululdbwave "},
    {"bold and extended", [](Form* f, int16_t) { f->txtFace = 0x41; }, 0, kDefaultRun + "\\b\\expnd1 "},
    {"every style bit in table order", [](Form* f, int16_t) { f->txtFace = 0xFFFFFFFF; }, 0,
     kDefaultRun +
         "\\b\\i\\ul\\outl\\shad\\super\\sub\\strike\\caps\\embo\\impr\\scaps\\striked1\\v\\expnd1\\expnd-1"
         "\\ulw\\uldb "},
    {"emphasis 4", [](Form* f, int16_t) { f->txtFill = 4; }, 0, "{\\ltrch\\lang1033\\f0\\fs20\\accunderdot "},
    {"emphasis 5", [](Form* f, int16_t) { f->txtFill = 5; }, 0, "{\\ltrch\\lang1033\\f0\\fs20 "},
    {"deletion without author or date", [](Form* f, int16_t) { f->revision.type = 1; }, 0,
     kDefaultRun + "\\deleted "},
    {"deletion with author and date",
     [](Form* f, int16_t) { f->revision.type = 1, f->revision.author = 2, f->revision.date = 77; }, 0,
     kDefaultRun + "\\deleted\\revauthdel2\\revdttmdel77 "},
    {"insertion", [](Form* f, int16_t) { f->revision.type = 2, f->revision.author = 1; }, 0,
     kDefaultRun + "\\revised\\revauth1 "},
    {"formatting change", [](Form* f, int16_t) { f->revision.type = 3, f->revision.date = 5; }, 0,
     kDefaultRun + "\\crauth1\\crdate5 "},
    {"revision type 4", [](Form* f, int16_t) { f->revision.type = 4, f->revision.author = 1; }, 0,
     kDefaultRun + " "},
    {"comment anchor", [](Form* f, int16_t) { f->revision.type = 5; }, 0,
     "\\chatn {\\*\\annotation\\ltrch\\lang1033\\f0\\fs20\\accnone "},
    {"comment anchor with its date", [](Form* f, int16_t) { f->revision.type = 5, f->revision.date = 9; }, 0,
     "\\chatn {\\*\\annotation{\\*\\atndate 9}\\ltrch\\lang1033\\f0\\fs20\\accnone "},
    // A reader takes a size word after \\rtlch for complex scripts, after \\ltrch for the text.
    {"a complex-script size that differs, in its own context", [](Form* f, int16_t) { f->txtSizeCs = 300; },
     0, "{\\ltrch\\lang1033\\f0\\fs20\\rtlch\\afs60\\ltrch\\accnone "},
    {"right-to-left text states both sizes, each in its context",
     [](Form* f, int16_t) { f->txtLangVal = 1025, f->txtSize = 200, f->txtSizeCs = 360; }, 0,
     "{\\rtlch\\lang1025\\f0\\ltrch\\fs40\\rtlch\\afs72\\cchs178\\accnone "},
    {"character style", [](Form* f, int16_t) { f->styleTag = 3; }, 0,
     "{\\ltrch\\cs2\\lang1033\\f0\\fs20\\accnone "},
    {"continuation leaves out the group and the style", [](Form* f, int16_t) { f->styleTag = 3; }, 1,
     "\\ltrch\\lang1033\\f0\\fs20\\accnone "},
    {"border",
     [](Form* f, int16_t) {
       // The border is given as width, kind, colour and space. Kind 1 becomes \brdrs, and the
       // words come out as kind, colour, width, space.
       f->borderType = 1, f->border = {10, 1, kRed, 2};
     },
     0, kDefaultRun + "\\chbrdr\\brdrs\\brdrcf3\\brdrw10\\brsp2 "},
    {"shading",
     [](Form* f, int16_t) {
       // The shading is given as pattern, foreground, background, yet the background is written
       // first: blue as \chcbpat4, then red as \chcfpat3, then the word of pattern 8.
       f->shadingType = 1, f->shading = {8, kRed, kBlue};
     },
     0, kDefaultRun + "\\chcbpat4\\chcfpat3\\chbghoriz "},
    {"everything in writing order",
     [](Form* f, int16_t) {
       // The style number written is one below the tag, so tag 1 gives \cs0 and tag 3 in an
       // earlier row gives \cs2.
       f->styleTag = 1;
       f->noProof = 1;
       f->txtLangVal = 1049;
       // Only the text size changes. The complex-script size stays at 100, so the two differ, and
       // \afs20 gets its own \rtlch context with a return to \ltrch before the remaining words.
       f->txtSize = 240;
       f->txtRate = 1500;
       f->txtBase = -6;
       f->txtSpacing = 20;
       f->txtKern = 16;
       f->txtFill = 1;
       f->txtFace = 0x2;
       f->blinkingEffect = 2;
       f->underlineEffect = 1;
       f->underlineColor = kBlue;
       f->txtFore = kRed;
       // Black is left out as a text colour but written as a highlight, so this gives \highlight1.
       f->txtBack = kBlackColor;
       f->borderType = 1;
       // Zero width, automatic colour and zero space add no words, which leaves \chbrdr and the
       // kind \brdrdb.
       f->border = {0, 3, kAutomaticColor, 0};
       f->shadingType = 1;
       // An automatic foreground and a white background write no colour words, so only \chshdng0
       // of the pattern remains.
       f->shading = {1, kAutomaticColor, kWhiteColor};
       // Without an author or a date the insertion is the bare word \revised.
       f->revision.type = 2;
     },
     0,
     "{\\ltrch\\cs0\\lang1049\\noproof\\f0\\fs48\\rtlch\\afs20\\ltrch\\cchs204\\charscalex150\\dn6\\expnd4\\e"
     "xpndtw20\\kerning16"
     "\\accdot\\i\\animtext2\\uld\\ulc4\\cf3\\highlight1\\chbrdr\\brdrdb\\chshdng0\\revised "},
    {"raised", [](Form* f, int16_t) { f->txtBase = 6; }, 0, "{\\ltrch\\lang1033\\f0\\fs20\\up6\\accnone "},
};

class RtfCharacterTest : public RtfWriterTest, public ::testing::WithParamInterface<CharacterCase> {};

// InitForm has to come before the row's setter, because it would otherwise overwrite what the
// setter changed. The writer and the font id come from the fixture.
TEST_P(RtfCharacterTest, WritesTheRunHeader) {
  const CharacterCase& c = GetParam();
  Form form;
  InitForm(&form);
  c.set(&form, arial);
  writer->WriteCharacterProperties(&form, c.continuation);
  EXPECT_EQ(Output(), c.words);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfCharacterTest, ::testing::ValuesIn(kCharacterCases));

// A value and its change bit are separate here. A value without its bit is not written, as the row
// with no bits shows, and a bit over an untouched value writes the default.
struct MaskCase {
  const char* what;
  // These are set one by one as flags, so their order in the row does not decide the order of the
  // output: {2, 11, 12} still writes the complex-script size before the text size.
  std::vector<int32_t> bits;
  void (*set)(Form* form);
  std::string words;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.what; }

// For rows in which the default itself has to be written because its bit is set.
void NoChange(Form*) {}

// Unlike the run header, this writer keeps defaults, since a style or list level has to be able to
// override its base. Size words change direction context and then restore it: in left-to-right
// text 300 / 5 gives \rtlch\afs60\ltrch, while after an Arabic language the text size is the one
// wrapped, as \ltrch\fs40\rtlch. Several font bits share a single \f word.
const MaskCase kCharacterMaskCases[] = {
    {"no bits", {}, [](Form* f) { f->txtFace = 1, f->noProof = 1; }, ""},
    // A reader takes \\afs for complex scripts after \\rtlch, and the last size word for the text.
    {"both sizes, the complex-script size first as \\afs after \\rtlch",
     {12, 11},
     [](Form* f) { f->txtSize = 240, f->txtSizeCs = 300; },
     "\\rtlch\\afs60\\ltrch\\fs48"},
    {"the complex-script size alone", {12}, [](Form* f) { f->txtSizeCs = 220; }, "\\rtlch\\afs44\\ltrch"},
    {"the complex-script size of right-to-left text",
     {2, 12},
     [](Form* f) { f->txtLangVal = 1025, f->txtSizeCs = 220; },
     "\\rtlch\\lang1025\\cchs178\\afs44"},
    {"both sizes of right-to-left text, the size in the left-to-right context",
     {2, 11, 12},
     [](Form* f) { f->txtLangVal = 1025, f->txtSize = 200, f->txtSizeCs = 220; },
     "\\rtlch\\lang1025\\cchs178\\afs44\\ltrch\\fs40\\rtlch"},
    {"no proofing bit with noProof 0", {33}, NoChange, ""},
    {"no proofing", {33}, [](Form* f) { f->noProof = 1; }, "\\noproof"},
    {"shading before the border",
     {26, 27, 28},
     [](Form* f) {
       // The border is set first but written last. The automatic foreground of the shading adds no
       // word, so its background \chcbpat3 is followed directly by the pattern.
       f->borderType = 1, f->border = {0, 1, kAutomaticColor, 0};
       f->shadingType = 1, f->shading = {3, kAutomaticColor, kRed};
     },
     "\\chcbpat3\\chbgdkvert\\chbrdr\\brdrs"},
    {"border and shading bits without their types", {26, 28}, NoChange, ""},
    {"languages with their character set", {3}, NoChange, "\\ltrch\\lang1033\\cchs0"},
    {"fonts once for five bits", {5, 6, 7, 8, 9}, NoChange, "\\f0"},
    {"no default left out",
     {11, 15, 17, 18, 19, 31},
     NoChange,
     "\\fs20\\charscalex100\\cf1\\highlight0\\chcbpat0\\kerning0\\animtext0"},
    // What a base gives is taken back by the word of the plain value.
    {"automatic colours",
     {17, 18},
     [](Form* f) { f->txtFore = f->txtBack = kAutomaticColor; },
     "\\cf0\\highlight0\\chcbpat0"},
    {"a white highlight is none", {18}, [](Form* f) { f->txtBack = kWhiteColor; }, "\\highlight0\\chcbpat0"},
    {"a highlight", {18}, [](Form* f) { f->txtBack = kRed; }, "\\highlight3"},
    {"no highlight before the shading that fills the background",
     {18, 27, 28},
     [](Form* f) {
       // A white highlight is cleared with \highlight0\chcbpat0, and the shading's own \chcbpat3
       // has to follow it. In the reverse order the clearing word would undo the fill.
       f->txtBack = kWhiteColor;
       f->shadingType = 1, f->shading = {3, kAutomaticColor, kRed};
     },
     "\\highlight0\\chcbpat0\\chcbpat3\\chbgdkvert"},
    {"fields never written", {0, 1, 10, 14, 21, 22, 23, 24, 25, 32, 35, 36, 37}, NoChange, ""},
    {"base 0", {16}, NoChange, "\\up0"},
    {"base -2", {16}, [](Form* f) { f->txtBase = -2; }, "\\dn2"},
    {"spacing 0 and underline 0", {29, 30}, NoChange, "\\expnd0\\expndtw0"},
    {"spacing and underline",
     {29, 30},
     [](Form* f) { f->txtSpacing = 10, f->underlineEffect = 13; },
     "\\expnd2\\expndtw10\\ulwave"},
    {"face and emphasis", {13, 20}, [](Form* f) { f->txtFace = 0x800; }, "\\strike\\accnone"},
    {"revision", {34}, [](Form* f) { f->revision.type = 2; }, "\\revised"},
};

class RtfCharacterMaskTest : public RtfWriterTest, public ::testing::WithParamInterface<MaskCase> {};

// Fields are filled first and flagged afterwards, so a row can combine any value with any set of
// bits.
TEST_P(RtfCharacterMaskTest, WritesTheFieldsOfTheSetBits) {
  const MaskCase& c = GetParam();
  Form form;
  InitForm(&form);
  c.set(&form);
  // The global qualifier is needed: inside a parameterised test the plain name would find
  // GoogleTest's own SetParam member and hide the engine's function.
  for (int32_t bit : c.bits) ::SetParam(&form, bit);
  // This creates a temporary object whose constructor does the writing because the last argument
  // is 1. The output is therefore complete when the statement ends.
  WriteCharacterPropertiesByMask(writer, &form, 1);
  EXPECT_EQ(Output(), c.words);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfCharacterMaskTest, ::testing::ValuesIn(kCharacterMaskCases));

// The last constructor argument decides whether construction writes at once. With 0 the object
// only holds its writer and form until WriteAll is called.
TEST_F(RtfWriterTest, AMaskWriterMadeWithoutItsWriteFlagWritesNothing) {
  Form form;
  InitForm(&form);
  SetParam(&form, 11);
  // Named, not a temporary, so that WriteAll can be called on it after the silent construction has
  // been checked.
  WriteCharacterPropertiesByMask quiet(writer, &form, 0);
  Rule rule;
  InitRule(&rule);
  WriteParagraphPropertiesByMask(writer, &rule, 0);
  EXPECT_EQ(Output(), "");
  // Shows that the earlier silence came from the flag and not from an empty mask: bit 11 is set,
  // and the default size 100 gives \fs20.
  quiet.WriteAll();
  EXPECT_EQ(Output(), "\\fs20");
}

// --- Paragraphs.

const std::string kDefaultParagraph = "\\pard\\widctlpar\\ltrpar\\ql\\sl240\\slmult1 ";

// The paragraph counterpart of the run header rows. No setter needs a font, so the Rule is the
// only argument.
struct ParagraphCase {
  const char* what;
  void (*set)(Rule* rule);
  int16_t continuation;
  std::string words;
};

void PrintTo(const ParagraphCase& c, std::ostream* os) { *os << c.what; }

// A hanging indent replaces the first-line indent and is written negated, so 360 with 720 gives
// \fi-720. INT32_MIN checks that extreme, whose negation would not fit in 32 bits. Leading unit 1
// is exact and negates \sl, unit 0 means at least, and a leading of 0 drops both words. Outline
// levels are written one lower: 300 is 256, the subdocument part, plus 44, which gives
// \outlinelevel43.
const ParagraphCase kParagraphCases[] = {
    {"defaults", [](Rule*) {}, 0, kDefaultParagraph},
    {"first line with a hanging indent", [](Rule* r) { r->indentFirst = 360, r->indentHanging = 720; }, 0,
     "\\pard\\widctlpar\\ltrpar\\ql\\fi-720\\sl240\\slmult1 "},
    {"first line", [](Rule* r) { r->indentFirst = 360; }, 0,
     "\\pard\\widctlpar\\ltrpar\\ql\\fi360\\sl240\\slmult1 "},
    {"indents", [](Rule* r) { r->indentLeft = 100, r->indentRight = 200; }, 0,
     "\\pard\\widctlpar\\ltrpar\\ql\\li100\\ri200\\sl240\\slmult1 "},
    {"indents in characters",
     [](Rule* r) {
       r->indentLeftCh = 50, r->indentRightCh = 60, r->indentFirstCh = 10, r->indentHangingCh = 25;
     },
     0, "\\pard\\widctlpar\\ltrpar\\ql\\culi50\\curi60\\cufi-25\\sl240\\slmult1 "},
    {"the most negative hanging indent", [](Rule* r) { r->indentHanging = INT32_MIN; }, 0,
     "\\pard\\widctlpar\\ltrpar\\ql\\fi-2147483648\\sl240\\slmult1 "},
    {"exact leading 300", [](Rule* r) { r->leadingUnit = 1, r->leading = 300; }, 0,
     "\\pard\\widctlpar\\ltrpar\\ql\\sl-300\\slmult0 "},
    {"leading at least 300", [](Rule* r) { r->leadingUnit = 0, r->leading = 300; }, 0,
     "\\pard\\widctlpar\\ltrpar\\ql\\sl300\\slmult0 "},
    {"leading 0", [](Rule* r) { r->leading = 0; }, 0, "\\pard\\widctlpar\\ltrpar\\ql "},
    {"spaces", [](Rule* r) { r->spaceBefore = 120, r->spaceAfter = 240; }, 0,
     "\\pard\\widctlpar\\ltrpar\\ql\\sb120\\sa240\\sl240\\slmult1 "},
    {"contextual spacing", [](Rule* r) { r->contextualSpacing = 1, r->leading = 0; }, 0,
     "\\pard\\widctlpar\\ltrpar\\ql\\contextualspace  "},
    {"keep 0", [](Rule* r) { r->keepandPageBreak = 0; }, 0,
     "\\pard\\nowidctlpar\\ltrpar\\ql\\sl240\\slmult1 "},
    {"keep 0x3F", [](Rule* r) { r->keepandPageBreak = 0x3F; }, 0,
     "\\pard\\keep\\keepn\\pagebb\\widctlpar\\noline\\hyphpar0\\ltrpar\\ql\\sl240\\slmult1 "},
    {"outline 1", [](Rule* r) { r->outlineLevelOrSubdocument = 1; }, 0,
     "\\pard\\widctlpar\\outlinelevel0\\ltrpar\\ql\\sl240\\slmult1 "},
    {"subdocument 256", [](Rule* r) { r->outlineLevelOrSubdocument = 256; }, 0,
     "\\pard\\widctlpar\\subdocument0\\ltrpar\\ql\\sl240\\slmult1 "},
    {"subdocument 300", [](Rule* r) { r->outlineLevelOrSubdocument = 300; }, 0,
     "\\pard\\widctlpar\\subdocument0\\outlinelevel43\\ltrpar\\ql\\sl240\\slmult1 "},
    {"outline -1", [](Rule* r) { r->outlineLevelOrSubdocument = -1; }, 0, kDefaultParagraph},
    {"right to left and justified", [](Rule* r) { r->direction = 1, r->justification = 3; }, 0,
     "\\pard\\widctlpar\\rtlpar\\qj\\sl240\\slmult1 "},
    {"alignment outside the table", [](Rule* r) { r->justification = 9; }, 0, kDefaultParagraph},
    {"borders 0x1F",
     [](Rule* r) {
       // The low four bits switch on the sides and 0x10 adds \box. The words come out as top,
       // left, bottom, right, then \box, all ahead of the keep words.
       r->borderType = 0x1F;
       r->borderTop = {10, 1, kAutomaticColor, 0};
       r->borderLeft = {0, 2, kAutomaticColor, 0};
       r->borderBottom = {0, 3, kAutomaticColor, 0};
       r->borderRight = {0, 4, kRed, 0};
     },
     0,
     "\\pard\\brdrt\\brdrs\\brdrw10\\brdrl\\brdrth\\brdrb\\brdrdb\\brdrr\\brdrtriple\\brdrcf3\\box"
     "\\widctlpar\\ltrpar\\ql\\sl240\\slmult1 "},
    {"border between",
     [](Rule* r) {
       // Bit 0x40 selects the border between paragraphs. Zero width and automatic colour are left
       // out, so only the kind and the space of 40 follow \brdrbtw.
       r->borderType = 0x40, r->borderBetween = {0, 5, kAutomaticColor, 40};
     },
     0, "\\pard\\brdrbtw\\brdrdot\\brsp40\\widctlpar\\ltrpar\\ql\\sl240\\slmult1 "},
    {"the three tab cases",
     [](Rule* r) {
       // Tabs are written in array order without sorting, which is why the positions here run
       // downwards.
       r->tabs.count = 3;
       // A tab is given as kind, leader, position and a further field. The words come out as kind,
       // leader, position, because the position word completes the tab.
       r->tabs.tab[0] = {1, '.', 2880, 0};
       // Kind 5 changes the position word from \tx to \tb and has no kind word of its own.
       r->tabs.tab[1] = {5, 0, 1440, 0};
       // Kind 3 writes no kind word, so the leader comes first.
       r->tabs.tab[2] = {3, '-', 720, 0};
     },
     0, "\\pard\\widctlpar\\ltrpar\\ql\\sl240\\slmult1\\tqc\\tldot\\tx2880\\tb1440\\tlhyph\\tx720 "},
    {"tab kinds and leaders",
     [](Rule* r) {
       r->tabs.count = 5;
       r->tabs.tab[0] = {2, '=', 10, 0};
       r->tabs.tab[1] = {4, '_', 20, 0};
       // A leader character that is not in the table adds no word, but the tab itself is still
       // written.
       r->tabs.tab[2] = {6, 'x', 30, 0};
       r->tabs.tab[3] = {5, '.', 40, 0};
       // The cast is required: 0xFFA5 is 65445, beyond int16_t, and a braced initialiser rejects
       // the narrowing. It is stored as -91 and still has to be recognised as the leader \tlmdot.
       r->tabs.tab[4] = {0, int16_t(0xFFA5), 50, 0};
     },
     0,
     "\\pard\\widctlpar\\ltrpar\\ql\\sl240\\slmult1\\tqr\\tleq\\tx10\\tqdec\\tlul\\tx20\\jclisttab\\tx30\\tld"
     "ot\\tb40\\tlmdot\\tx50 "},
    {"shading",
     [](Rule* r) {
       // The background comes before the foreground, as for runs. The pattern ends as a share in
       // hundredths of a percent, 270 giving \shading2500, that is 25 percent.
       r->shadingType = 1, r->shading = {270, kRed, kBlue};
     },
     0, "\\pard\\widctlpar\\ltrpar\\ql\\sl240\\slmult1\\cbpat4\\cfpat3\\shading2500 "},
    {"frame", [](Rule* r) { r->frameType = 1, r->frame.horizPosDistance = -144; }, 0,
     "\\pard\\widctlpar\\ltrpar\\ql\\sl240\\slmult1\\posnegx144 "},
    {"list reference without a definition", [](Rule* r) { r->level.ls = 3, r->level.ilvl = 1; }, 0,
     "\\pard\\widctlpar\\ltrpar\\ql\\sl240\\slmult1\\ls3\\ilvl1 "},
    {"in a table with a style", [](Rule* r) { r->cellOfRow = 1, r->styleTag = 2; }, 0,
     "\\pard\\intbl\\s1\\widctlpar\\ltrpar\\ql\\sl240\\slmult1 "},
    {"continuation", [](Rule* r) { r->cellOfRow = 1, r->styleTag = 2; }, 1,
     "\\widctlpar\\ltrpar\\ql\\sl240\\slmult1 "},
};

class RtfParagraphTest : public RtfWriterTest, public ::testing::WithParamInterface<ParagraphCase> {};

// The comparison covers the complete header, so a change in the order of the words fails here even
// if their set stays the same.
TEST_P(RtfParagraphTest, WritesTheParagraphHeader) {
  const ParagraphCase& c = GetParam();
  Rule rule;
  InitRule(&rule);
  c.set(&rule);
  writer->WriteParagraphProperties(&rule, c.continuation);
  EXPECT_EQ(Output(), c.words);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfParagraphTest, ::testing::ValuesIn(kParagraphCases));

// The count claims 300 tabs while the array holds kMaxTabs. The writer has to stop at the array's
// end, or it would read whatever lies behind it.
TEST_F(RtfWriterTest, TabCountsAreCutTo65) {
  Rule rule;
  InitRule(&rule);
  // Removes \sl and \slmult, so the expected text goes straight from \ql to the tabs.
  rule.leading = 0;
  rule.tabs.count = 300;
  // Position i + 1 gives each tab its own number from 1 to kMaxTabs, so a skipped or repeated tab
  // shows up. Kind 0 without a leader leaves just the \tx word.
  for (int16_t i = 0; i < kMaxTabs; i++) rule.tabs.tab[i] = {0, 0, int16_t(i + 1), 0};
  writer->WriteParagraphProperties(&rule, 0);
  std::string expected = "\\pard\\widctlpar\\ltrpar\\ql";
  for (int i = 1; i <= kMaxTabs; i++) expected += "\\tx" + std::to_string(i);
  EXPECT_EQ(Output(), expected + " ");
}

// The setter works on a Frame filled with zeros, for which the writer produces nothing, so the
// words come from the row's own fields.
struct FrameCase {
  const char* what;
  void (*set)(Frame* frame);
  std::string words;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.what; }

// Drop cap lines are written only with a drop cap type and a usable count: 3 gives \dropcapli3, 12
// gives no word. A negative distance moves its sign into the word, as in \posnegx144. In the full
// row \posyout appears twice, since two different fields each write it.
const FrameCase kFrameCases[] = {
    {"empty", [](Frame*) {}, ""},
    {"negative distance", [](Frame* f) { f->horizPosDistance = -144; }, "\\posnegx144"},
    {"drop cap 3 with 12 lines", [](Frame* f) { f->dropcapType = 3, f->dropcapLines = 12; }, "\\dropcapt1"},
    {"drop cap 2 with 3 lines", [](Frame* f) { f->dropcapType = 2, f->dropcapLines = 3; },
     "\\dropcapt2\\dropcapli3"},
    {"lines without a drop cap", [](Frame* f) { f->dropcapLines = 3; }, ""},
    {"every field in writing order",
     [](Frame* f) { *f = {100, 200, 2, 50, 4, 3, -20, 6, 1, 10, 11, 12, 1, 2, 0, 0, 1}; },
     "\\absw100\\absh200\\phpg\\posx50\\posxr\\pvpara\\posnegy20\\posyout\\nowrap\\dxfrtext10\\dfrmtxtx11"
     "\\dfrmtxty12\\overlay\\posyout\\abslock"},
    {"references and types outside the tables",
     [](Frame* f) {
       // Values outside the tables fall back to a fixed word: \phcol and \posxl horizontally,
       // \pvmrg and \posyil vertically. A wrap type of 2 writes nothing, whereas 1 gives \nowrap.
       f->horizPosFrameReference = 7;
       f->horizPosTypeWithinFrame = 9;
       f->vertPosFrameReference = 9;
       f->vertPosDistance = 5;
       f->vertPosTypeWithinFrame = -1;
       f->txtWrapType = 2;
       f->txtPositionVertical = 1;
     },
     "\\phcol\\posxl\\pvmrg\\posy5\\posyil\\posyin"},
    {"first entries",
     [](Frame* f) {
       // Entry 1 differs from the fallback horizontally, with \phmrg and \posxc, but is the same
       // word as the fallback vertically. The two rows together tell a table hit from a fallback.
       f->horizPosFrameReference = 1, f->horizPosTypeWithinFrame = 1;
       f->vertPosFrameReference = 1, f->vertPosTypeWithinFrame = 1;
     },
     "\\phmrg\\posxc\\pvmrg\\posyil"},
};

class RtfFrameTest : public RtfWriterTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(RtfFrameTest, WritesTheFrame) {
  Frame frame;
  // The local Frame has no initialiser function, so it is zeroed by hand. Leftover stack bytes
  // would otherwise come out as words.
  std::memset(&frame, 0, sizeof frame);
  GetParam().set(&frame);
  // Called directly, the frame writer needs no frame type. That condition belongs to the paragraph
  // writers, as the mask row for a frame without its type shows.
  writer->WriteFrame(&frame);
  EXPECT_EQ(Output(), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfFrameTest, ::testing::ValuesIn(kFrameCases));

// As for runs, bits choose which fields are written and the setter gives their values.
struct RuleMaskCase {
  const char* what;
  std::vector<int32_t> bits;
  void (*set)(Rule* rule);
  std::string words;
};

void PrintTo(const RuleMaskCase& c, std::ostream* os) { *os << c.what; }

// For rows in which zeros or defaults have to come out, or have to stay silent, although their
// bits are set.
void NoRuleChange(Rule*) {}

// Zeros are written here, unlike in the paragraph header, so that a style can cancel what its base
// gives. Bits 10 and 6 both write \fi, with the hanging indent last so that it prevails. A border
// needs its bit and its flag in borderType: with all five border bits set, 0x42 is 0x40 plus 0x02
// and yields just the bottom and between borders. Bit 15 writes nothing alone but changes how the
// leading is read.
const RuleMaskCase kParagraphMaskCases[] = {
    {"no bits", {}, [](Rule* r) { r->indentLeft = 5; }, ""},
    {"hanging indent", {10}, [](Rule* r) { r->indentHanging = 720; }, "\\fi-720"},
    {"hanging after first",
     {10, 6},
     [](Rule* r) { r->indentHanging = 720, r->indentFirst = 360; },
     "\\fi360\\fi-720"},
    {"leading 0", {12}, [](Rule* r) { r->leading = 0; }, "\\sl0\\slmult1"},
    {"exact leading", {12, 15}, [](Rule* r) { r->leading = 300, r->leadingUnit = 1; }, "\\sl-300\\slmult0"},
    {"at least", {12, 15}, [](Rule* r) { r->leading = 300, r->leadingUnit = 0; }, "\\sl300\\slmult0"},
    // As a stored style holds it: the rule's field at 0 without its bit.
    {"leading without its rule is automatic",
     {12},
     [](Rule* r) { r->leading = 360, r->leadingUnit = 0; },
     "\\sl360\\slmult1"},
    {"zeros are written",
     {4, 5, 7, 8, 9, 11, 13, 14},
     NoRuleChange,
     "\\li0\\culi0\\cufi0\\ri0\\curi0\\cufi0\\sb0\\sa0"},
    {"direction and alignment",
     {2, 3},
     [](Rule* r) { r->direction = 5, r->justification = 1; },
     "\\ltrpar\\qc"},
    {"right to left", {2}, [](Rule* r) { r->direction = 1; }, "\\rtlpar"},
    {"fields never written",
     {0, 1, 15, 16, 17, 18, 20, 21, 22, 23, 25, 28, 29, 36, 41},
     [](Rule* r) { r->contextualSpacing = 1, r->lastCellOfRow = 1; },
     ""},
    {"in a table", {19}, [](Rule* r) { r->cellOfRow = 1; }, "\\intbl"},
    {"not in a table", {19}, NoRuleChange, ""},
    {"box", {24}, [](Rule* r) { r->borderType = 0x10; }, "\\box"},
    {"box bit without a box", {24}, [](Rule* r) { r->borderType = 0x0F; }, ""},
    {"outline", {26}, [](Rule* r) { r->outlineLevelOrSubdocument = 3; }, "\\outlinelevel2"},
    {"keep words", {27}, NoRuleChange, "\\widctlpar"},
    {"shading",
     {30},
     [](Rule* r) {
       // Automatic foreground and white background add no colour words. Pattern 70 gives
       // \shading500, that is 5 percent.
       r->shadingType = 1, r->shading = {70, kAutomaticColor, kWhiteColor};
     },
     "\\shading500"},
    {"borders need their bits",
     {31, 32, 33, 34, 35},
     [](Rule* r) { r->borderType = 0x42; },
     "\\brdrb\\brdrbtw"},
    {"frame", {37}, [](Rule* r) { r->frameType = 1, r->frame.width = 100; }, "\\absw100"},
    {"frame without its type", {37}, [](Rule* r) { r->frame.width = 100; }, ""},
    {"list reference", {38}, [](Rule* r) { r->level.ls = 2; }, "\\ls2\\ilvl0"},
    {"list reference 0", {38}, NoRuleChange, ""},
    {"tabs",
     {39},
     [](Rule* r) {
       // The count has to be set along with the entry, because the writer goes by the count.
       r->tabs.count = 1, r->tabs.tab[0] = {1, 0, 99, 0};
     },
     "\\tqc\\tx99"},
};

class RtfParagraphMaskTest : public RtfWriterTest, public ::testing::WithParamInterface<RuleMaskCase> {};

TEST_P(RtfParagraphMaskTest, WritesTheFieldsOfTheSetBits) {
  const RuleMaskCase& c = GetParam();
  Rule rule;
  InitRule(&rule);
  // Bit 27 stands for the keep words. Clearing it before the row's bits are set keeps \widctlpar
  // out of rows that do not ask for it, while the row listing 27 sets it again.
  ClearParam(&rule, 27);
  c.set(&rule);
  for (int32_t bit : c.bits) ::SetParam(&rule, bit);
  WriteParagraphPropertiesByMask(writer, &rule, 1);
  EXPECT_EQ(Output(), c.words);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfParagraphMaskTest, ::testing::ValuesIn(kParagraphMaskCases));

// --- The list text of numbered paragraphs.

const char kTest[] = "RtfFormatTest";

// A paragraph of list 7, level 0, whose number text is the finished "1.",
// over a definition whose level sets a size and follows the number with a tab.
class RtfListTextTest : public RtfWriterTest {
 protected:
  // The base SetUp has to run first, since Block() is used right after it. The lookup built here
  // goes from the paragraph's ls 7 to the override with listIlfo 7, from its listIlst 40 to the
  // definition with listDefId 40, and from there to the level given by ilvl.
  void SetUp() override {
    RtfWriterTest::SetUp();
    ParamBlock* block = Block();
    block->listDefs = static_cast<ListDef*>(NewBlock(sizeof(ListDef), __LINE__, kTest));
    // Zeroing leaves listStyleId an empty string, which makes this an unlinked definition until a
    // test fills the name in.
    std::memset(static_cast<void*>(block->listDefs), 0, sizeof(ListDef));
    block->listDefCount = 1;
    block->listOvrs = static_cast<ListOvr*>(NewBlock(sizeof(ListOvr), __LINE__, kTest));
    std::memset(static_cast<void*>(block->listOvrs), 0, sizeof(ListOvr));
    block->listOvrCount = 1;
    definition = block->listDefs;
    definition->listDefId = 40;
    block->listOvrs[0].listIlst = 40;
    block->listOvrs[0].listIlfo = 7;
    // Zeros are not the defaults of a Form or a Rule, so each level is initialised properly.
    // Clearing bit 27 keeps \widctlpar out of the list text.
    for (int16_t j = 0; j < kListLevels; j++) {
      ListLevel& level = definition->levels.Edit(j);
      InitForm(&level.levelStyle.form);
      InitRule(&level.levelStyle.rule);
      ClearParam(&level.levelStyle.rule, 27);
    }
    ListLevel& first = definition->levels.Edit(0);
    first.levelStyle.form.txtSize = 120;
    // The size needs its change bit to be written at all: 120 then gives \fs24.
    SetParam(&first.levelStyle.form, 11);
    // What follows the number: 0 writes \tab, 1 writes \space and 2 writes nothing.
    first.levelFollow = 0;

    InitRule(&rule);
    rule.level.ls = 7;
    rule.level.ilvl = 0;
    // The rule borrows the fixture's array, so a test can change the characters in place after
    // SetUp. There is no terminating zero, which makes textLength the only limit.
    rule.level.text = number;
    rule.level.textLength = 2;
  }

  // The paragraph header as a reader sees it inside a document.
  RtfReader Read() { return RtfReader("{\\rtf1 " + Output() + "}"); }

  // Points at the block's single definition for the tests to adjust, and is not freed through this
  // pointer.
  ListDef* definition = nullptr;
  Rule rule;
  UniChar number[2] = {'1', '.'};
};

// The blank after the level's last word is essential. Without it \fs24 and the text 1. would join
// into \fs241, and a reader would take 241 as the size.
TEST_F(RtfListTextTest, TheNumberTextStandsApartFromTheLevelsWords) {
  // Taken before writing, so the last check can show that an empty font name adds nothing to the
  // table.
  const int32_t fonts = Block()->fonts->GetCount();
  writer->WriteParagraphProperties(&rule, 0);
  EXPECT_EQ(
      Output(),
      "{\\listtext\\pard\\plain \\fs24 1.\\tab}\\pard\\widctlpar\\ltrpar\\ql\\sl240\\slmult1\\ls7\\ilvl0 ");
  // Parsing the output checks what a reader makes of it, beyond the exact characters compared
  // above.
  RtfReader reader = Read();
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  // The size word keeps its number: the text does not run into it.
  std::vector<std::string> sizes;
  // The paragraph header has no size word of its own, so the level's is the single one expected.
  for (const RtfWord& word : reader.Words())
    if (word.name == "fs") sizes.push_back("fs" + std::to_string(word.parameter));
  EXPECT_EQ(sizes, (std::vector<std::string>{"fs24"}));
  // The reader turns \tab into a tab character, which therefore counts as part of the list text.
  EXPECT_EQ(reader.DestinationTexts("listtext"), (std::vector<std::string>{"1.\t"}));
  // No font name: nothing is looked up, nothing added.
  EXPECT_EQ(Block()->fonts->GetCount(), fonts);
}

// A style name on the definition drops \plain. With the size gone as well, the number follows
// \pard directly and still needs a blank, or \pard1 would be read as one word with a parameter.
TEST_F(RtfListTextTest, ALinkedDefinitionWritesNoPlainAndStillABlank) {
  std::strcpy(definition->listStyleId, "Outline");
  // Bit 11 lies in this element, so zeroing it withdraws the size set in SetUp.
  definition->levels.Edit(0).levelStyle.form.changeBits[1] = 0;
  definition->levels.Edit(0).levelFollow = 2;
  writer->WriteParagraphProperties(&rule, 0);
  EXPECT_EQ(Output().substr(0, 20), "{\\listtext\\pard 1.}\\");
}

// \plain already brings its own blank, which ends the word. A second one would count as text and
// show up in front of the number.
TEST_F(RtfListTextTest, NothingButThePlainWordBeforeTheNumberWritesNoSecondBlank) {
  definition->levels.Edit(0).levelStyle.form.changeBits[1] = 0;
  definition->levels.Edit(0).levelFollow = 1;
  writer->WriteParagraphProperties(&rule, 0);
  EXPECT_EQ(Output().substr(0, 33), "{\\listtext\\pard\\plain 1.\\space}\\p");
}

// The blank belongs after the last word of the level, whichever group that word comes from. Here
// it moves from \fs24 to \li720.
TEST_F(RtfListTextTest, TheLevelsParagraphWordsFollowItsCharacterWords) {
  ListLevel& level = definition->levels.Edit(0);
  level.levelStyle.rule.indentLeft = 720;
  SetParam(&level.levelStyle.rule, 4);
  level.levelFollow = 0;
  writer->WriteParagraphProperties(&rule, 0);
  EXPECT_EQ(Output().substr(0, 43), "{\\listtext\\pard\\plain \\fs24\\li720 1.\\tab}\\p");
}

// The first write adds the font to the block's table and the second has to find it there. The two
// existing fonts are numbered 0 and 1, so Symbol becomes the third entry and gets number 2.
TEST_F(RtfListTextTest, ANumberFontIsAddedOnceAndNumberedAfterTheOthers) {
  std::strcpy(rule.level.font, "Symbol");
  writer->WriteParagraphProperties(&rule, 0);
  writer->WriteParagraphProperties(&rule, 0);
  const std::string once = "{\\listtext\\pard\\plain \\fs24\\f2 1.\\tab}";
  EXPECT_EQ(Output().substr(0, once.size()), once);
  EXPECT_EQ(Block()->fonts->GetCount(), 3);
  int16_t symbol = FontIdByName("Symbol", Block());
  EXPECT_EQ(FontById(symbol, Block())->fontRTFNumber, 2);
  // Both paragraphs use the one font.
  RtfReader reader = Read();
  // One \f word in each list text. The paragraph headers themselves name no font.
  EXPECT_EQ(reader.Count("f"), 2);
}

// The name takes up the whole field and leaves no room for a terminating zero, so a plain string
// copy would run on into the neighbouring fields.
TEST_F(RtfListTextTest, AFontNameFillingItsFieldIsReadWithinIt) {
  std::memset(rule.level.font, 'S', sizeof rule.level.font);
  writer->WriteParagraphProperties(&rule, 0);
  // Asserted rather than expected, because the next line reads the third entry, counting from 1,
  // and must not run if it was never added.
  ASSERT_EQ(Block()->fonts->GetCount(), 3);
  EXPECT_EQ(std::string(Block()->fonts->At(3)->fontPCName), std::string(sizeof rule.level.font, 'S'));
}

TEST_F(RtfListTextTest, TheNumberIsWrittenInWindows1252) {
  number[0] = 0x2022;  // a bullet, which MacRoman has elsewhere
  number[1] = 0x00E9;
  writer->WriteParagraphProperties(&rule, 0);
  EXPECT_EQ(Output().substr(0, 46), "{\\listtext\\pard\\plain \\fs24 \\bullet \\u233\\'e9\\");
}

// One way in which the number text cannot be produced. The setter gets the definition too, since a
// gap can lie on either side of the lookup.
struct ListTextGap {
  const char* what;
  void (*set)(Rule* rule, ListDef* definition);
};

void PrintTo(const ListTextGap& c, std::ostream* os) { *os << c.what; }

// The first two rows leave the range of levels at either end, where indexing would go outside the
// definition. The third keeps a length of 2 with a null pointer, and the last renames the
// definition to 41 while the override still asks for 40.
const ListTextGap kListTextGaps[] = {
    {"level 9", [](Rule* r, ListDef*) { r->level.ilvl = 9; }},
    {"level -1", [](Rule* r, ListDef*) { r->level.ilvl = -1; }},
    {"no number text", [](Rule* r, ListDef*) { r->level.text = nullptr; }},
    {"no definition", [](Rule*, ListDef* d) { d->listDefId = 41; }},
};

class RtfListTextGapTest : public RtfListTextTest, public ::testing::WithParamInterface<ListTextGap> {};

// A gap costs the paragraph its list text but not its membership of the list: the header starts at
// \pard and still carries the reference.
TEST_P(RtfListTextGapTest, WritesTheReferenceWithoutListText) {
  GetParam().set(&rule, definition);
  writer->WriteParagraphProperties(&rule, 0);
  const std::string out = Output();
  EXPECT_EQ(out.find("listtext"), std::string::npos) << out;
  EXPECT_EQ(out.substr(0, 5), "\\pard");
  // The search stops before the level's number, because the rows use different levels.
  EXPECT_NE(out.find("\\ls7\\ilvl"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfListTextGapTest, ::testing::ValuesIn(kListTextGaps));

// The list text stands ahead of \pard, and a continuation leaves out that whole opening part. The
// reference to list and level is still written.
TEST_F(RtfListTextTest, ContinuationWritesNoListText) {
  writer->WriteParagraphProperties(&rule, 1);
  EXPECT_EQ(Output(), "\\widctlpar\\ltrpar\\ql\\sl240\\slmult1\\ls7\\ilvl0 ");
}

}  // namespace
