// The RTF target's formats: the font, colour and revision author tables of the
// header with the two look-ups that number fonts and colours for the body, the
// character and paragraph properties of runs and paragraphs (whole, or by their
// change bits for styles and list levels), frames, borders and shading.
//
// The table-style row of a paragraph's change bits is written by the table
// writer, not here.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "foundation/OFail.h"
#include "foundation/OLanguage.h"
#include "model/OFieldDescriptions.h"
#include "model/OParamBlock.h"
#include "translators/OL_RTF_exp.h"

// Turns the model's form and rule records into RTF control words, all sent through CRTFFile's
// writes to whichever target is current. Small word helpers are shared by two routes. The whole
// writers start a run's group or a paragraph with \pard and mostly leave out values equal to the
// reader's defaults, while the by-mask objects write fields whose change bit is set, often at zero
// too, so that a style or list level can take back what its base gives. Font, colour and author
// numbers tie these words to the header tables, so the arrays behind them must keep their order
// between the tables and the body.
static const char kUnit[] = "OL_RTF(exp)";

namespace {

// --- Words.

// Font families, by fontFamily.
constexpr const char* kFamilyWords[] = {"fnil",    "froman", "fswiss", "fmodern",
                                        "fscript", "fdecor", "ftech",  "fbidi"};

// One bit of a face and its control word. The bits are tested one by one, so a face with several
// bits set writes several words.
struct FaceWord {
  uint32_t bit;
  const char* word;
};

// Style bits of txtFace, in writing order.
constexpr FaceWord kFaceWords[] = {
    {kBoldFace, "\\b"},
    {kItalicFace, "\\i"},
    {kUnderlineFace, "\\ul"},
    {kOutlineFace, "\\outl"},
    {kShadowFace, "\\shad"},
    {kSuperscriptFace, "\\super"},
    {kSubscriptFace, "\\sub"},
    {kStrikeFace, "\\strike"},
    {kCapsFace, "\\caps"},
    {kEmbossFace, "\\embo"},
    {kImprintFace, "\\impr"},
    {kSmallCapsFace, "\\scaps"},
    {kDoubleStrikeFace, "\\striked1"},
    {kHiddenFace, "\\v"},
    {kExpandedFace, "\\expnd1"},
    {kCondensedFace, "\\expnd-1"},
    {kWordUnderlineFace, "\\ulw"},
    {kDoubleUnderlineFace, "\\uldb"},
};

// Underline kinds 1 to 15; kind 6 has no word of its own.
constexpr const char* kUnderlineWords[] = {
    "uld",        "ulthd", "uldash",  "ulthdash",  "uldashd", "ul",      "uldashdd",   "ulthdashdd",
    "ulthdashdd", "ulth",  "ulldash", "ulthldash", "ulwave",  "ulhwave", "ululdbwave",
};

// Emphasis marks 0 to 4.
constexpr const char* kEmphasisWords[] = {"\\accnone", "\\accdot", "\\acccomma", "\\acccircle",
                                          "\\accunderdot"};

// Border line kinds 1 to 28.
constexpr const char* kBorderWords[] = {
    "brdrs",      "brdrth",         "brdrdb",     "brdrtriple", "brdrdot",      "brdrdash",     "brdrhair",
    "brdrdashsm", "brdrdashd",      "brdrdashdd", "brdrthtnsg", "brdrtnthsg",   "brdrtnthtnsg", "brdrthtnmg",
    "brdrtnthmg", "brdrtnthtnmg",   "brdrthtnlg", "brdrtnthlg", "brdrtnthtnlg", "brdrwavy",     "brdrwavydb",
    "brdrdashsm", "brdrdashdotstr", "brdrdotstr", "brdremboss", "brdrengrave",  "brdroutset",   "brdrinset",
};

// The words of one shading writer: its colour formats, the hatch words of
// patterns 2 to 13 and the word of every other pattern.
struct ShadingWords {
  // A whole format, backslash included. Its one %s takes the text that FormatNumber makes of a
  // colour number.
  const char* fill;
  const char* tint;
  // Indexed by pattern minus 2, so pattern 2 is entry 0 and pattern 13 is entry 11. These words
  // have no backslash, since the writer adds it.
  const char* hatch[12];
  // Also without a backslash. The writer puts the shading amount right behind it, as in
  // \shading2500.
  const char* shade;
};

// Every shading table must keep the same order of hatches, because one index serves them all:
// first the six dark ones, then the six light ones. The words themselves follow no common
// spelling, so none can be built from another by changing a prefix.
constexpr ShadingWords kParagraphShading = {
    "\\cbpat%s",
    "\\cfpat%s",
    {"bgdkhoriz", "bgdkvert", "bgdkfdiag", "bgdkbdiag", "bgdkcross", "bgdkdcross", "bghoriz", "bgvert",
     "bgfdiag", "bgbdiag", "bgcross", "bgdcross"},
    "shading",
};

constexpr ShadingWords kCellShading = {
    "\\clcbpat%s",
    "\\clcfpat%s",
    {"clbgdkhor", "clbgdkvert", "clbgdkfdiag", "clbgdkbdiag", "clbgdkcross", "clbgdkdcross", "clbghoriz",
     "clbgvert", "clbgfdiag", "clbgbdiag", "clbgcross", "clbgdcross"},
    "clshdng",
};

constexpr ShadingWords kCharacterShading = {
    "\\chcbpat%s",
    "\\chcfpat%s",
    {"chbgdkhoriz", "chbgdkvert", "chbgdkfdiag", "chbgdkbdiag", "chbgdkcross", "chbgdkdcross", "chbghoriz",
     "chbgvert", "chbgfdiag", "chbgbdiag", "chbgcross", "chbgdcross"},
    "chshdng",
};

// The amount is in hundredths of a percent, so 10000 is solid. Pattern 1020 reaches it exactly:
// (1020 - 20) * 10.
constexpr int32_t kMaxShadingPercent = 10000;

// The leader code of a middle-dot tab stop.
constexpr int16_t kMiddleDotLeader = int16_t(0xFFA5);

// The by-mask writers test no change bit above the row definition's: a
// field past it is written by the whole writers only.
constexpr int32_t kLastMaskBit = 40;
// Ties the limit to the numbering of the rule's bits. Should the row definition move, the build
// stops here instead of the mask tables silently covering the wrong range.
static_assert(RuleBit::rows == kLastMaskBit, "the row definition is the last field written by mask");

// Number texts are written in the code page of US English.
constexpr int16_t kListTextLanguage = 1033;

// The word at a 1-based code of a table, or null outside it.
template <size_t N>
const char* WordAt(const char* const (&words)[N], int32_t code) {
  // Code 0, negative codes and codes past the end give null, and each caller then picks its own
  // fallback word. Of the 28 border words, code 28 gives brdrinset and code 29 gives null.
  return code >= 1 && code <= int32_t(N) ? words[code - 1] : nullptr;
}

// A negated 32-bit value that wraps instead of overflowing.
int32_t Negated(int32_t value) { return int32_t(0u - uint32_t(value)); }

// --- Character words shared by both character writers.

bool IsRightToLeftLanguage(int16_t language) { return language == 1025 || language == 1037; }

// Only the two language codes tested above count as right-to-left; every other code gives ltrch.
// The size words rely on the same test, so the direction word and the sizes agree about the
// context.
const char* DirectionOfLanguage(int16_t language) {
  return IsRightToLeftLanguage(language) ? "rtlch" : "ltrch";
}

// Writes the words of the set bits in table order. A clear bit writes nothing, not an off form
// such as \b0.
void WriteFaceWords(CRTFFile* file, uint32_t face) {
  for (const FaceWord& row : kFaceWords)
    if (face & row.bit) file->Write("%s", row.word);
}

void WriteBaseWord(CRTFFile* file, int16_t base) {
  if (base < 0)
    file->Write("\\dn%d", -int(base));
  else if (base > 0)
    file->Write("\\up%d", int(base));
}

// The spacing goes out twice: first in quarter points for readers that know only \expnd, then in
// twips, which is the finer value and comes last. A spacing of 20 gives \expnd4\expndtw20. The
// division drops the remainder, so 3 gives \expnd0\expndtw3.
void WriteSpacingWords(CRTFFile* file, int16_t spacing) {
  if (spacing == 0) return;
  file->Write("\\expnd%d", spacing / 5);
  file->Write("\\expndtw%d", int(spacing));
}

// Mark 0 is written too, as \accnone. A value below 0 or above 4 writes nothing, which also keeps
// the index inside the table.
void WriteEmphasisWord(CRTFFile* file, int16_t fill) {
  if (fill >= 0 && fill < int16_t(std::size(kEmphasisWords))) file->Write("%s", kEmphasisWords[fill]);
}

void WriteUnderlineWord(CRTFFile* file, int16_t effect) {
  if (effect == 0) return;
  const char* word = WordAt(kUnderlineWords, effect);
  file->Write("\\%s", word ? word : "ul");
}

void WriteDirectionWord(CRTFFile* file, int16_t language) {
  file->Write("\\%s", DirectionOfLanguage(language));
}

void WriteLanguageWord(CRTFFile* file, int16_t language) { file->Write("\\lang%d", int(language)); }

// Writes charset 0 as well. The whole character writer leaves that value out before it calls this,
// while the by-mask writer does not.
void WriteCharsetWord(CRTFFile* file, int16_t charset) { file->Write("\\cchs%d", int(charset)); }

// The font is the one that the form's hint selects, not a fixed field. Its number comes from
// FontNumberOfForm, so it matches the \f entry of the font table.
void WriteFontWord(CRTFFile* file, const Form* form) {
  file->Write("\\f%d", int(file->FontNumberOfForm(GetHintLanguage(form), GetHintFont(form))));
}

// A reader takes a size word after \rtlch for complex scripts and after
// \ltrch for the text, whichever word it is: each size is written in its own
// context, and the words end in the context they began in.
void WriteSizeWord(CRTFFile* file, bool rightToLeft, int16_t size) {
  // Dividing by 5 turns the stored size into the half points that RTF wants: 240 gives \fs48. In
  // right-to-left text the word is wrapped as \ltrch\fs48\rtlch, so the words after it are still
  // read in the right-to-left context.
  file->Write(rightToLeft ? "\\ltrch\\fs%d\\rtlch" : "\\fs%d", size / 5);
}

void WriteSizeCsWord(CRTFFile* file, bool rightToLeft, int16_t sizeCs) {
  // The mirror of WriteSizeWord: here the left-to-right case has to step into the other context
  // and back, so 240 gives \rtlch\afs48\ltrch.
  file->Write(rightToLeft ? "\\afs%d" : "\\rtlch\\afs%d\\ltrch", sizeCs / 5);
}

// A run of complex script (w:cs, w:rtl) is drawn in its complex-script font
// and size for every character, its Latin letters and digits too: the
// context a reader takes them in gets that font and size as well.
void WriteComplexScriptWords(CRTFFile* file, bool rightToLeft, int16_t fontNumber, int16_t sizeCs) {
  // Only the opposite context needs the font number here, because the font word written earlier
  // already set it for the current one. With font 3 and size 240, right-to-left text gets
  // \ltrch\f3\fs48\rtlch\afs48, and left-to-right text gets \fs48\rtlch\f3\afs48\ltrch.
  if (rightToLeft)
    file->Write("\\ltrch\\f%d\\fs%d\\rtlch\\afs%d", int(fontNumber), sizeCs / 5, sizeCs / 5);
  else
    file->Write("\\fs%d\\rtlch\\f%d\\afs%d\\ltrch", sizeCs / 5, int(fontNumber), sizeCs / 5);
}

// The rate is kept in tenths of a percent, so 1000 is the normal width and gives \charscalex100.
void WriteRateWord(CRTFFile* file, int16_t rate) { file->Write("\\charscalex%d", rate / 10); }

void WriteKernWord(CRTFFile* file, int16_t kern) { file->Write("\\kerning%d", int(kern)); }

void WriteAnimationWord(CRTFFile* file, int16_t effect) { file->Write("\\animtext%d", int(effect)); }

// Only the value 1 writes the word; any other value leaves proofing unmentioned.
void WriteNoProofWord(CRTFFile* file, int16_t noProof) {
  if (noProof == 1) file->Write("\\noproof");
}

// A colour word when the colour has a number.
void WriteColorWord(CRTFFile* file, const char* format, ColorRGB color) {
  // Index -1 has to be caught before FormatNumber, which returns an empty text for it: the colour
  // word would then go out with no number. FormatNumber also reuses one static buffer, so its text
  // must be written before the next call.
  const int32_t index = file->ColorIndex(color);
  if (index != -1) file->Write(format, file->FormatNumber(int16_t(index)));
}

// The number arrives as text, hence %s and not %d in the colour formats.
constexpr char kForeColorWord[] = "\\cf%s";
constexpr char kBackColorWord[] = "\\highlight%s";
constexpr char kUnderlineColorWord[] = "\\ulc%s";

// The form's own borderType decides whether there is a border at all. WriteBorder then looks at
// the type inside the border record and may add nothing after \chbrdr.
void WriteCharacterBorderWords(CRTFFile* file, const Form* form) {
  if (form->borderType == 0) return;
  file->Write("\\chbrdr");
  file->WriteBorder(&form->border);
}

void WriteCharacterShadingWords(CRTFFile* file, const Form* form) {
  if (form->shadingType != 0) file->WriteCharacterShading(&form->shading);
}

void WriteRevisionWords(CRTFFile* file, const Form* form) {
  if (form->revision.type != 0) file->WriteRevisionMarks(&form->revision);
}

// --- Paragraph words shared by both paragraph writers.

void WriteParagraphDirectionWord(CRTFFile* file, bool rightToLeft) {
  file->Write("\\%s", rightToLeft ? "rtlpar" : "ltrpar");
}

// Always writes exactly one word, left alignment included, so a base's alignment never shows
// through. Values outside 0 to 3 count as left.
void WriteJustificationWord(CRTFFile* file, int16_t justification) {
  static const char* const kWords[] = {"ql", "qc", "qr", "qj"};
  file->Write("\\%s", justification >= 0 && justification <= 3 ? kWords[justification] : "ql");
}

// Indents in twips.
void WriteLeftIndentWord(CRTFFile* file, int32_t indent) { file->Write("\\li%d", int(indent)); }
void WriteRightIndentWord(CRTFFile* file, int32_t indent) { file->Write("\\ri%d", int(indent)); }
// A negative value is a hanging first line. Zero is written when asked for: the whole paragraph
// writer skips zeros before calling the indent helpers, while the by-mask writer needs \fi0 to
// take back a base's indent.
void WriteFirstIndentWord(CRTFFile* file, int32_t indent) { file->Write("\\fi%d", int(indent)); }

// Indents in hundredths of a character.
void WriteLeftIndentChWord(CRTFFile* file, int32_t indent) { file->Write("\\culi%d", int(indent)); }
void WriteRightIndentChWord(CRTFFile* file, int32_t indent) { file->Write("\\curi%d", int(indent)); }
void WriteFirstIndentChWord(CRTFFile* file, int32_t indent) { file->Write("\\cufi%d", int(indent)); }

void WriteSpaceBeforeWord(CRTFFile* file, int16_t space) { file->Write("\\sb%d", int(space)); }
void WriteSpaceAfterWord(CRTFFile* file, int16_t space) { file->Write("\\sa%d", int(space)); }

void WriteInTableWord(CRTFFile* file) { file->Write("\\intbl"); }

// Any one bit of kBoxSides is enough for the word.
void WriteBoxWord(CRTFFile* file, int16_t borderType) {
  if (borderType & kBoxSides) file->Write("\\box");
}

void WriteParagraphShadingWords(CRTFFile* file, const Rule* rule) {
  if (rule->shadingType != 0) file->WriteParagraphShading(&rule->shading);
}

void WriteFrameWords(CRTFFile* file, const Rule* rule) {
  if (rule->frameType != 0) file->WriteFrame(&rule->frame);
}

// Widow control is stated both ways, on or off, while the other flags write a word only when set.
// Keep-with-next together with widow control gives \keepn\widctlpar, and no flags at all still
// give \nowidctlpar.
void WriteKeepWords(CRTFFile* file, int16_t keep) {
  if (keep & kKeepLines) file->Write("\\keep");
  if (keep & kKeepNext) file->Write("\\keepn");
  if (keep & kPageBreakBefore) file->Write("\\pagebb");
  file->Write(keep & kWidowControl ? "\\widctlpar" : "\\nowidctlpar");
  if (keep & kSuppressLineNumbers) file->Write("\\noline");
  if (keep & kSuppressHyphens) file->Write("\\hyphpar0");
}

// Levels 1 to 255 are outline levels; 256 and above mark a subdocument.
void WriteOutlineWords(CRTFFile* file, int16_t outline) {
  // RTF counts outline levels from 0, so 1 gives \outlinelevel0 and 255 gives \outlinelevel254.
  // Zero and negative values match neither branch and write nothing.
  if (outline >= 1 && outline <= 255) {
    file->Write("\\outlinelevel%d", outline - 1);
  } else if (outline >= 256) {
    file->Write("\\subdocument%d", 0);
    // A subdocument may carry a level on top of the 256: 256 alone writes only \subdocument0, and
    // 259 adds \outlinelevel2.
    if (outline > 256) file->Write("\\outlinelevel%d", outline - 257);
  }
}

// With always 0 a spacing of 0 writes nothing.
void WriteLineSpacing(CRTFFile* file, int16_t leading, int16_t leadingUnit, bool always) {
  // RTF tells exact spacing by a negative \sl and a multiple by \slmult1. A leading of 240 gives
  // \sl-240\slmult0 for unit 1, \sl240\slmult1 for unit -1 and \sl240\slmult0, the least height,
  // for other units.
  const int sl = leadingUnit == 1 ? -int(leading) : int(leading);
  const int slmult = leadingUnit == -1 ? 1 : 0;
  if (sl != 0 || always) file->Write("\\sl%d\\slmult%d", sl, slmult);
}

// The kind and leader words apply to the next position word, so they must come before it: a right
// tab at 9360 with a dotted leader gives \tqr\tldot\tx9360. The loop stops at kMaxTabs even if the
// stored count is larger, which keeps it within the stops a record can hold.
void WriteTabStops(CRTFFile* file, const Tabs* tabs) {
  for (int16_t i = 0; i < tabs->count && i < kMaxTabs; i++) {
    const Tab& tab = tabs->tab[i];
    const char* leader = "";
    // The leader is stored as the character it draws. Any character not listed here writes no
    // leader word.
    switch (tab.tabLead) {
      case '-':
        leader = "\\tlhyph";
        break;
      case '.':
        leader = "\\tldot";
        break;
      case '=':
        leader = "\\tleq";
        break;
      case '_':
        leader = "\\tlul";
        break;
      case kMiddleDotLeader:
        leader = "\\tlmdot";
        break;
      default:
        break;
    }
    // A bar tab has a position word of its own, \tb in place of \tx, and takes no kind word, so it
    // is finished here.
    if (tab.tabJust == 5) {
      file->Write("%s\\tb%d", leader, int(tab.tabIndent));
      continue;
    }
    // Left tabs have no kind word in RTF: a justification not listed below leaves this empty, and
    // the bare \tx makes a left tab.
    const char* kind = "";
    switch (tab.tabJust) {
      case 1:
        kind = "\\tqc";
        break;
      case 2:
        kind = "\\tqr";
        break;
      case 4:
        kind = "\\tqdec";
        break;
      case 6:
        kind = "\\jclisttab";
        break;
      default:
        break;
    }
    file->Write("%s%s\\tx%d", kind, leader, int(tab.tabIndent));
  }
}

// Ties a side's flag in the rule's borderType to its word and its border record. The by-mask
// writer picks the entries of the table below by fixed index, so their order cannot change alone.
struct SideBorder {
  int16_t bit;
  const char* word;
  // A member pointer, so one table without any rule at hand serves every rule passed in.
  Border Rule::*border;
};

// The paragraph borders in writing order.
constexpr SideBorder kSideBorders[] = {
    {kTopSide, "\\brdrt", &Rule::borderTop},           {kLeftSide, "\\brdrl", &Rule::borderLeft},
    {kBottomSide, "\\brdrb", &Rule::borderBottom},     {kRightSide, "\\brdrr", &Rule::borderRight},
    {kBetweenSide, "\\brdrbtw", &Rule::borderBetween},
};

// The flag in borderType decides, whatever the border record holds. The side's word must come
// right before WriteBorder, because the line words that follow belong to the side named last.
void WriteSideBorder(CRTFFile* file, const Rule* rule, const SideBorder& side) {
  if (!(rule->borderType & side.bit)) return;
  file->Write("%s", side.word);
  file->WriteBorder(&(rule->*side.border));
}

// --- Shading.

void WriteShadingWords(CRTFFile* file, const Shading* shading, const ShadingWords& words) {
  // The fill is written whatever the pattern is, so a pattern of 0 can still give a plain coloured
  // background. White is left out by comparing colour numbers. If white is not in the colour table
  // its number is -1, and any numbered fill is written.
  const int32_t fill = file->ColorIndex(shading->patternFill);
  if (fill != -1 && fill != file->ColorIndex(kWhiteColor))
    file->Write(words.fill, file->FormatNumber(int16_t(fill)));
  const int16_t pattern = shading->patternType;
  if (pattern == 0) return;
  const char* word = words.shade;
  // Stays -1 for the hatches, which take no number, and so keeps the last write from adding one.
  int32_t percent = -1;
  if (pattern >= 2 && pattern <= 13) {
    word = words.hatch[pattern - 2];
  } else {
    // Patterns above 20 carry the amount in tenths of a percent from 20 upward: 270 gives (270 -
    // 20) * 10 = 2500, which is 25 percent. Patterns 1 and 14 to 20, and negative ones, give 0.
    // Widening to 32 bits first keeps the product from overflowing, and the cap then applies.
    percent = pattern > 20 ? (int32_t(pattern) - 20) * 10 : 0;
    if (percent > kMaxShadingPercent) percent = kMaxShadingPercent;
  }
  const int32_t tint = file->ColorIndex(shading->patternTint);
  if (tint != -1) file->Write(words.tint, file->FormatNumber(int16_t(tint)));
  // The word and its amount are two writes that join into one control word, such as \shading2500,
  // so nothing may be written between them.
  file->Write("\\%s", word);
  if (percent >= 0) file->Write("%d", int(percent));
}

// --- List text.

// The place where the next write goes.
uint32_t WritePosition(CRTFFile* file) {
  // Follows the same choice of target as the writes, and fails in the same way when that file is
  // missing. The caller only compares two positions, to learn whether anything was written between
  // them.
  CFile* target = file->target == kRTFOutput ? file->output : file->body;
  if (!target) Throw(kNotOpen, __LINE__, kUnit);
  uint32_t position = 0;
  ThrowIfError(target->Tell(&position), __LINE__, kUnit);
  return position;
}

// What follows the number: 0 a tab, 1 a space, anything else nothing.
const char* FollowWord(int16_t follow) {
  if (follow == 0) return "tab";
  if (follow == 1) return "space";
  return nullptr;
}

// The number of a numbered paragraph as its level formats it, for readers that
// do not number lists themselves. Nothing without the list's definition, the
// number text or a level of the nine.
void WriteListText(CRTFFile* file, const Level* level) {
  // The checks come before the group is opened, so an early return leaves no brace open. The level
  // number is also checked before it indexes the nine levels below.
  const ListDef* definition = ListDefForOverride(level->ls, file->paramBlock);
  if (!definition || !level->text || level->ilvl < 0 || level->ilvl >= kListLevels) return;
  const ListLevel& listLevel = definition->levels[level->ilvl];
  file->Write("{\\listtext\\pard");
  // A list without a list style id has its character properties reset first. With an id the reset
  // is left out, and \pard is then the last word before the properties.
  const bool plain = FieldLength(definition->listStyleId, sizeof definition->listStyleId) == 0;
  if (plain) file->Write("\\plain ");
  // The two mask writers below may write nothing at all. Comparing positions shows whether a
  // control word followed the blank after \plain.
  const uint32_t before = WritePosition(file);
  WriteCharacterPropertiesByMask(file, &listLevel.levelStyle.form, 1);
  WriteParagraphPropertiesByMask(file, &listLevel.levelStyle.rule, 1);
  // The last control word needs its blank before the number text.
  bool blank = !plain || WritePosition(file) != before;
  // One byte longer than the field, because a name that fills the field has no NUL of its own.
  // FieldLength bounds the copy, and the NUL is added behind it.
  char fontName[sizeof level->font + 1];
  const size_t nameLength = FieldLength(level->font, sizeof level->font);
  std::memcpy(fontName, level->font, nameLength);
  fontName[nameLength] = 0;
  if (nameLength > 0 && file->paramBlock->fonts) {
    const int16_t fontId = FontIdByName(fontName, file->paramBlock);
    if (fontId != 0) {
      // This word brings its own blank, so a second one would show up as a space before the
      // number. The backslash also ends whatever control word came before it.
      file->Write("\\f%d ", int(file->FontNumberOfForm(kListTextLanguage, fontId)));
      blank = false;
    }
  }
  // Needed when the last thing written is a control word, since the number text would otherwise
  // run into it. After a bare \plain with its blank, one more blank would be text.
  if (blank) file->Write(" ");
  file->WriteText(level->text, level->textLength, LanguageToEncoding(kListTextLanguage));
  if (const char* word = FollowWord(listLevel.levelFollow)) file->Write("\\%s", word);
  file->Write("}");
}

// A colour word when the colour has a number other than the default's.
void WriteColorWordOverDefault(CRTFFile* file, const char* format, ColorRGB color, ColorRGB standard) {
  // Compares numbers, not colours. An automatic colour has number -1, so even when it differs from
  // the default's number WriteColorWord writes nothing for it.
  if (file->ColorIndex(color) != file->ColorIndex(standard)) WriteColorWord(file, format, color);
}

}  // namespace

// --- Tables.

void CRTFFile::WriteFontTable() {
  // Without fonts no table is written at all. Each entry is numbered by the font's own
  // fontRTFNumber, not by its place in the array, and FontNumberOfForm hands the same number to
  // the body.
  CFontArray* fonts = paramBlock->fonts;
  if (!fonts || fonts->GetCount() == 0) return;
  Write("{\\fonttbl");
  for (int32_t i = 1; i <= fonts->GetCount(); i++) {
    const Font* font = fonts->At(i);
    const int16_t family = font->fontFamily;
    const char* word =
        family >= 0 && family < int16_t(std::size(kFamilyWords)) ? kFamilyWords[family] : "fnil";
    // The name may fill its field without a NUL, so the field's size goes along as the limit. The
    // last argument escapes semicolons, because a bare one would end the font's entry early.
    CRTFName name(font->fontPCName, sizeof font->fontPCName, 1);
    Write("{\\f%d\\%s\\fcharset%d %s;}", int(font->fontRTFNumber), word, int(font->fontCharset), name.Text());
  }
  Write("}\r\n");
}

void CRTFFile::WriteColorTable() {
  CColorArray* colors = paramBlock->colors;
  if (!colors || colors->GetCount() == 0) return;
  // The semicolon right after the word is entry 0, the automatic colour. It shifts the array's
  // first colour to number 1, so ColorIndex can use 1-based array positions directly in \cf and
  // its kin.
  Write("{\\colortbl;");
  for (int32_t i = 1; i <= colors->GetCount(); i++) {
    const ColorRGB* color = PointerAt<ColorRGB>(colors, i);
    // Channels are 16-bit and RTF wants 0 to 255. Dividing by 257 maps both ends exactly: 65535
    // gives 255 and 0 gives 0, with 32896 giving 128.
    Write("\\red%d\\green%d\\blue%d;", color->red / 257, color->green / 257, color->blue / 257);
  }
  Write("}\r\n");
}

void CRTFFile::WriteRevisionTable() {
  CAuthorArray* authors = paramBlock->authors;
  if (!authors || authors->GetCount() == 0) return;
  // Unknown takes entry 0, so author i of the array becomes entry i, the number that
  // WriteRevisionMarks puts into the text.
  Write("{\\*\\revtbl {Unknown;}");
  for (int32_t i = 1; i <= authors->GetCount(); i++) {
    // A null author still takes its entry, or the numbers of all authors after it would shift.
    const char* author = PointerAt<char>(authors, i);
    CRTFName name(author, author ? std::strlen(author) : 0, 1);
    Write("{%s;}", name.Text());
  }
  Write("}\r\n");
}

void CRTFFile::WriteExtraHeader() {
  // The background is RTF already and goes out as it stands, without escaping. WriteBytes still
  // counts its braces toward the open groups of the target.
  if (paramBlock->backgroundLength <= 0 || !paramBlock->background) return;
  // The text ends at its NUL, and never past its buffer.
  WriteBytes(paramBlock->background, int32_t(strnlen(paramBlock->background, kBackgroundBytes)));
}

int32_t CRTFFile::ColorIndex(ColorRGB color) {
  // The automatic colour, like a table that does not exist, gives -1, which callers take as a sign
  // to write no colour word.
  if (EqualColors(&color, &kAutomaticColor) || !paramBlock->colors) return -1;
  const int32_t index = FindColor(&color, paramBlock);
  // A number the 16-bit writers cannot hold counts as no number.
  return index >= 1 && index <= INT16_MAX ? index : -1;
}

// A font missing from the table falls back to a number chosen from the language by gLanguage, or
// to 0 without it. The test of the array keeps FontById from being called when there is none.
int16_t CRTFFile::FontNumberOfForm(int16_t language, int16_t fontId) {
  const Font* font = paramBlock->fonts ? FontById(fontId, paramBlock) : nullptr;
  if (font) return font->fontRTFNumber;
  return gLanguage ? int16_t(gLanguage->PlainCharEncoding(language)) : 0;
}

// --- Character properties.

void CRTFFile::WriteCharacterProperties(const Form* form, int16_t continuation) {
  // Leaves one group open for the caller to close after the run's text. A nonzero continuation
  // means the group exists already, so the brace and the character style are left out.
  const int16_t language = GetHintLanguage(form);
  const int16_t fontId = GetHintFont(form);
  // An annotation run opens its own destination group in place of the plain brace, whatever the
  // continuation. Either way a new run adds just one open group, since the date's group closes
  // itself.
  if (form->revision.type == 5) {
    Write("\\chatn {\\*\\annotation");
    if (form->revision.date != 0) Write("{\\*\\atndate %d}", int(form->revision.date));
  } else if (continuation == 0) {
    Write("{");
  }
  WriteDirectionWord(this, language);
  // Style tags count from 1 and RTF styles from 0, so tag 1 is \cs0. A tag of -1 means the run has
  // no style.
  if (continuation == 0 && form->styleTag != -1) Write("\\cs%d", int(form->styleTag - 1));
  WriteLanguageWord(this, language);
  WriteNoProofWord(this, form->noProof);
  WriteFontWord(this, form);
  // Always: a reader takes what the size word leaves out from the run's style.
  // Right-to-left text is in its complex-script size, which such a run always
  // states; another states it where it differs, and a run of complex script
  // states it for both contexts.
  const bool rightToLeft = IsRightToLeftLanguage(language);
  if (form->txtBidi != 0 && form->txtHint == 3) {
    WriteComplexScriptWords(this, rightToLeft, FontNumberOfForm(language, fontId), form->txtSizeCs);
  } else {
    WriteSizeWord(this, rightToLeft, form->txtSize);
    // Compares the sizes after the division, as they would be written: 240 and 244 both give 48,
    // so no second size word is needed.
    if (rightToLeft || form->txtSizeCs / 5 != form->txtSize / 5)
      WriteSizeCsWord(this, rightToLeft, form->txtSizeCs);
  }
  const int16_t charset = CharsetOfLanguage(language, fontId);
  if (charset != 0) WriteCharsetWord(this, charset);
  // Rates that would be written as 100 percent are left out, so 1000 to 1009 all count as normal.
  if (form->txtRate / 10 != 100) WriteRateWord(this, form->txtRate);
  WriteBaseWord(this, form->txtBase);
  WriteSpacingWords(this, form->txtSpacing);
  if (form->txtKern != 0) WriteKernWord(this, form->txtKern);
  WriteEmphasisWord(this, form->txtFill);
  WriteFaceWords(this, form->txtFace);
  if (form->blinkingEffect != 0) WriteAnimationWord(this, form->blinkingEffect);
  WriteUnderlineWord(this, form->underlineEffect);
  WriteColorWordOverDefault(this, kUnderlineColorWord, form->underlineColor, kBlackColor);
  WriteColorWordOverDefault(this, kForeColorWord, form->txtFore, kBlackColor);
  WriteColorWordOverDefault(this, kBackColorWord, form->txtBack, kWhiteColor);
  WriteCharacterBorderWords(this, form);
  WriteCharacterShadingWords(this, form);
  WriteRevisionWords(this, form);
  // Ends the last control word. Without it a run's text could join that word: \f1 followed by the
  // text 5 would read as \f15. The reader swallows the blank, so it does not appear in the text.
  Write(" ");
}

// Types 1, 2 and 3 are deleted, inserted and reformatted text; any other type writes nothing here.
// Type 2 with author 4 gives \revised\revauth4, and then \revdttm when there is a date. Without a
// positive author no author word is written, and 0 is the table's Unknown.
void CRTFFile::WriteRevisionMarks(const Revision* revision) {
  static const char* const kWords[3][3] = {
      {"deleted", "revauthdel", "revdttmdel"},
      {"revised", "revauth", "revdttm"},
      {"crauth1", "crauth", "crdate"},
  };
  if (revision->type < 1 || revision->type > 3) return;
  const char* const* words = kWords[revision->type - 1];
  Write("\\%s", words[0]);
  if (revision->author > 0) Write("\\%s%d", words[1], int(revision->author));
  if (revision->date != 0) Write("\\%s%d", words[2], int(revision->date));
}

// Constructing the object is the call: with a nonzero write argument everything is written before
// the constructor returns. The writer and form are kept as bare pointers and must outlive the
// object.
WriteCharacterPropertiesByMask::WriteCharacterPropertiesByMask(CRTFFile* writer, const Form* source,
                                                               int16_t write)
    : file(writer), form(source) {
  if (write) WriteAll();
}

// Runs the rows in table order and calls a row's writer once if at least one bit of its range is
// set. The language row must stay ahead of the size rows, because it sets the rightToLeft that
// they use.
void WriteCharacterPropertiesByMask::WriteAll() {
  using Writer = void (WriteCharacterPropertiesByMask::*)();
  struct Row {
    // The range includes both ends. It gathers fields that share one writer, so that setting two
    // of them does not write the words twice.
    int32_t firstBit;
    int32_t lastBit;
    Writer writer;
  };
  // In writing order: the shading comes before the border.
  static constexpr Row kRows[] = {
      {FormBit::styleTag, FormBit::styleTag, &WriteCharacterPropertiesByMask::WriteNothing},
      {FormBit::txtLangVal, FormBit::txtLangCs, &WriteCharacterPropertiesByMask::WriteLanguages},
      {FormBit::txtHint, FormBit::txtFontCs, &WriteCharacterPropertiesByMask::WriteFont},
      {FormBit::txtBidi, FormBit::txtBidi, &WriteCharacterPropertiesByMask::WriteNothing},
      // The complex-script size before the other, which is the last size word.
      {FormBit::txtSizeCs, FormBit::txtSizeCs, &WriteCharacterPropertiesByMask::WriteSizeCs},
      {FormBit::txtSize, FormBit::txtSize, &WriteCharacterPropertiesByMask::WriteSize},
      {FormBit::txtFace, FormBit::txtFace, &WriteCharacterPropertiesByMask::WriteFace},
      {FormBit::txtFaceCs, FormBit::txtFaceCs, &WriteCharacterPropertiesByMask::WriteNothing},
      {FormBit::txtRate, FormBit::txtRate, &WriteCharacterPropertiesByMask::WriteRate},
      {FormBit::txtBase, FormBit::txtBase, &WriteCharacterPropertiesByMask::WriteBase},
      {FormBit::txtFore, FormBit::txtFore, &WriteCharacterPropertiesByMask::WriteFore},
      {FormBit::txtBack, FormBit::txtBack, &WriteCharacterPropertiesByMask::WriteBack},
      {FormBit::txtKern, FormBit::txtKern, &WriteCharacterPropertiesByMask::WriteKern},
      {FormBit::txtFill, FormBit::txtFill, &WriteCharacterPropertiesByMask::WriteFill},
      {FormBit::txtType, FormBit::borderType, &WriteCharacterPropertiesByMask::WriteNothing},
      {FormBit::shadingType, FormBit::shadingType, &WriteCharacterPropertiesByMask::WriteNothing},
      {FormBit::shading, FormBit::shading, &WriteCharacterPropertiesByMask::WriteShading},
      {FormBit::border, FormBit::border, &WriteCharacterPropertiesByMask::WriteBorder},
      {FormBit::txtSpacing, FormBit::txtSpacing, &WriteCharacterPropertiesByMask::WriteSpacing},
      {FormBit::underlineEffect, FormBit::underlineEffect, &WriteCharacterPropertiesByMask::WriteUnderline},
      {FormBit::blinkingEffect, FormBit::blinkingEffect, &WriteCharacterPropertiesByMask::WriteBlinking},
      {FormBit::underlineColor, FormBit::underlineColor, &WriteCharacterPropertiesByMask::WriteNothing},
      {FormBit::noProof, FormBit::noProof, &WriteCharacterPropertiesByMask::WriteNoProof},
      {FormBit::revision, FormBit::revision, &WriteCharacterPropertiesByMask::WriteRevision},
  };
  // Catches at build time a reversed range, which the loop below would skip without a sign, and a
  // bit beyond those the mask writers test.
  static_assert(
      [] {
        for (const Row& row : kRows)
          if (row.firstBit > row.lastBit || row.lastBit > kLastMaskBit) return false;
        return true;
      }(),
      "no bit above 40");
  for (const Row& row : kRows) {
    for (int32_t bit = row.firstBit; bit <= row.lastBit; bit++) {
      if (HasParam(form, bit)) {
        (this->*row.writer)();
        // Leaves only the loop over the bits: the row has been written, and the next row follows.
        break;
      }
    }
  }
}

// Stands in the table for bits that write no words of their own here, such as the style tag or the
// underline colour.
void WriteCharacterPropertiesByMask::WriteNothing() {}

void WriteCharacterPropertiesByMask::WriteLanguages() {
  // Works from the language that the hint selects, not from the particular bit that was set. When
  // no language bit is set this never runs, and the size words use the starting value of
  // rightToLeft.
  const int16_t language = GetHintLanguage(form);
  rightToLeft = IsRightToLeftLanguage(language);
  WriteDirectionWord(file, language);
  WriteLanguageWord(file, language);
  WriteCharsetWord(file, file->CharsetOfLanguage(language, GetHintFont(form)));
}

void WriteCharacterPropertiesByMask::WriteFont() { WriteFontWord(file, form); }

void WriteCharacterPropertiesByMask::WriteSize() { WriteSizeWord(file, rightToLeft, form->txtSize); }

void WriteCharacterPropertiesByMask::WriteSizeCs() { WriteSizeCsWord(file, rightToLeft, form->txtSizeCs); }

void WriteCharacterPropertiesByMask::WriteFace() { WriteFaceWords(file, form->txtFace); }

void WriteCharacterPropertiesByMask::WriteRate() { WriteRateWord(file, form->txtRate); }

// A set field at its plain value writes the word of that value, which takes
// back what a base gives: the position, the automatic colour, no highlight
// and no spacing.
void WriteCharacterPropertiesByMask::WriteBase() {
  if (form->txtBase == 0)
    file->Write("\\up0");
  else
    WriteBaseWord(file, form->txtBase);
}

void WriteCharacterPropertiesByMask::WriteFore() {
  // Number 0 is the empty first entry of the colour table, the automatic colour. A colour that has
  // no number is written the same way.
  if (file->ColorIndex(form->txtFore) == -1)
    file->Write("\\cf0");
  else
    WriteColorWord(file, kForeColorWord, form->txtFore);
}

// White is no highlight, as in the text. A reader that keeps the highlight as
// the text's background takes that back too; shading set with it comes after.
void WriteCharacterPropertiesByMask::WriteBack() {
  if (file->ColorIndex(form->txtBack) == -1 || EqualColors(&form->txtBack, &kWhiteColor))
    file->Write("\\highlight0\\chcbpat0");
  else
    WriteColorWord(file, kBackColorWord, form->txtBack);
}

void WriteCharacterPropertiesByMask::WriteKern() { WriteKernWord(file, form->txtKern); }

void WriteCharacterPropertiesByMask::WriteFill() { WriteEmphasisWord(file, form->txtFill); }

// The change bit alone is not enough: the form's shadingType must be set as well, or nothing is
// written.
void WriteCharacterPropertiesByMask::WriteShading() { WriteCharacterShadingWords(file, form); }

void WriteCharacterPropertiesByMask::WriteBorder() { WriteCharacterBorderWords(file, form); }

void WriteCharacterPropertiesByMask::WriteSpacing() {
  if (form->txtSpacing == 0)
    file->Write("\\expnd0\\expndtw0");
  else
    WriteSpacingWords(file, form->txtSpacing);
}

void WriteCharacterPropertiesByMask::WriteUnderline() { WriteUnderlineWord(file, form->underlineEffect); }

void WriteCharacterPropertiesByMask::WriteBlinking() { WriteAnimationWord(file, form->blinkingEffect); }

void WriteCharacterPropertiesByMask::WriteNoProof() { WriteNoProofWord(file, form->noProof); }

void WriteCharacterPropertiesByMask::WriteRevision() { WriteRevisionWords(file, form); }

// --- Paragraph properties.

void CRTFFile::WriteParagraphProperties(const Rule* rule, int16_t continuation) {
  // A continuation of 0 starts a new paragraph, while any other value only adds properties to one
  // already begun. The list text goes first, in a group of its own, so its formatting ends with
  // that group. It holds this paragraph's number, which is why WriteParagraphHeader does not keep
  // the header of a numbered paragraph.
  if (continuation == 0) {
    if (rule->level.ls != 0) WriteListText(this, &rule->level);
    // Resets the paragraph's properties, which is what lets the lines below skip indents and
    // spaces of zero.
    Write("\\pard");
    if (rule->cellOfRow != 0) WriteInTableWord(this);
    // A reader may keep the style of a cell's previous paragraph after \pard:
    // a cell's paragraph of no style of its own names style 0.
    if (rule->styleTag != -1)
      Write("\\s%d", int(rule->styleTag - 1));
    else if (rule->cellOfRow != 0)
      Write("\\s0");
  }
  for (const SideBorder& side : kSideBorders) WriteSideBorder(this, rule, side);
  WriteBoxWord(this, rule->borderType);
  WriteKeepWords(this, rule->keepandPageBreak);
  WriteOutlineWords(this, rule->outlineLevelOrSubdocument);
  WriteParagraphDirectionWord(this, rule->direction != 0);
  WriteJustificationWord(this, rule->justification);
  // One first-line word: the hanging indent, when there is one, stands for it.
  const int32_t first = rule->indentHanging != 0 ? Negated(rule->indentHanging) : rule->indentFirst;
  if (rule->indentLeft != 0) WriteLeftIndentWord(this, rule->indentLeft);
  if (rule->indentRight != 0) WriteRightIndentWord(this, rule->indentRight);
  if (first != 0) WriteFirstIndentWord(this, first);
  const int32_t firstCh = rule->indentHangingCh != 0 ? Negated(rule->indentHangingCh) : rule->indentFirstCh;
  if (rule->indentLeftCh != 0) WriteLeftIndentChWord(this, rule->indentLeftCh);
  if (rule->indentRightCh != 0) WriteRightIndentChWord(this, rule->indentRightCh);
  if (firstCh != 0) WriteFirstIndentChWord(this, firstCh);
  if (rule->spaceBefore != 0) WriteSpaceBeforeWord(this, rule->spaceBefore);
  if (rule->spaceAfter != 0) WriteSpaceAfterWord(this, rule->spaceAfter);
  // With false, a leading of 0 writes no words, and the spacing that \pard restored stays.
  WriteLineSpacing(this, rule->leading, rule->leadingUnit, false);
  if (rule->contextualSpacing == 1) Write("\\contextualspace ");
  WriteTabStops(this, &rule->tabs);
  WriteParagraphShadingWords(this, rule);
  WriteFrameWords(this, rule);
  if (rule->level.ls != 0)
    WriteListReference(&rule->level);
  else
    WriteListRemoval(rule);
  // Ends the last control word, so that what follows the header cannot run into it.
  Write(" ");
}

void CRTFFile::WriteListReference(const Level* level) {
  // The number comes from the list flow, which maps the level's override to the instance in use,
  // so it need not equal level->ls. The level itself stays 0-based, as RTF has it.
  Write("\\ls%d\\ilvl%d", int(ListFlow()->InstanceFor(level->ls)), int(level->ilvl));
}

// A field at zero writes nothing. A nonzero code that its word table does not hold still writes a
// word, the fallback given beside each table, so a frame with an odd code keeps a position.
void CRTFFile::WriteFrame(const Frame* frame) {
  if (frame->width != 0) Write("\\absw%d", int(frame->width));
  if (frame->height != 0) Write("\\absh%d", int(frame->height));
  if (frame->horizPosFrameReference != 0) {
    static const char* const kWords[] = {"phmrg", "phpg"};
    const char* word = WordAt(kWords, frame->horizPosFrameReference);
    Write("\\%s", word ? word : "phcol");
  }
  // The sign moves into the word: 120 gives \posx120 and -120 gives \posnegx120. Zero writes
  // neither.
  if (frame->horizPosDistance > 0)
    Write("\\posx%d", int(frame->horizPosDistance));
  else if (frame->horizPosDistance < 0)
    Write("\\posnegx%d", -int(frame->horizPosDistance));
  if (frame->horizPosTypeWithinFrame != 0) {
    static const char* const kWords[] = {"posxc", "posxi", "posxo", "posxr"};
    const char* word = WordAt(kWords, frame->horizPosTypeWithinFrame);
    Write("\\%s", word ? word : "posxl");
  }
  if (frame->vertPosFrameReference != 0) {
    static const char* const kWords[] = {"pvmrg", "pvpg", "pvpara"};
    const char* word = WordAt(kWords, frame->vertPosFrameReference);
    Write("\\%s", word ? word : "pvmrg");
  }
  if (frame->vertPosDistance > 0)
    Write("\\posy%d", int(frame->vertPosDistance));
  else if (frame->vertPosDistance < 0)
    Write("\\posnegy%d", -int(frame->vertPosDistance));
  if (frame->vertPosTypeWithinFrame != 0) {
    static const char* const kWords[] = {"posyil", "posyt", "posyin", "posyb", "posyc", "posyout"};
    const char* word = WordAt(kWords, frame->vertPosTypeWithinFrame);
    Write("\\%s", word ? word : "posyil");
  }
  if (frame->txtWrapType == 1) Write("\\nowrap");
  if (frame->txtdistanceFromMainText != 0) Write("\\dxfrtext%d", int(frame->txtdistanceFromMainText));
  if (frame->txthorizDistanceFromFrame != 0) Write("\\dfrmtxtx%d", int(frame->txthorizDistanceFromFrame));
  if (frame->txtvertDistanceFromFrame != 0) Write("\\dfrmtxty%d", int(frame->txtvertDistanceFromFrame));
  if (frame->txtWrapType == 1) Write("\\overlay");
  if (frame->txtPositionVertical == 1)
    Write("\\posyin");
  else if (frame->txtPositionVertical == 2)
    Write("\\posyout");
  if (frame->dropcapType != 0) {
    // Type 2 is kept, and every other nonzero type becomes 1, the drop cap set inside the text.
    Write("\\dropcapt%d", frame->dropcapType == 2 ? 2 : 1);
    // A count of lines outside 1 to 10 is left out, while the drop cap itself stays.
    if (frame->dropcapLines >= 1 && frame->dropcapLines <= 10)
      Write("\\dropcapli%d", int(frame->dropcapLines));
  }
  if (frame->anchorLock != 0) Write("\\abslock");
}

// Works like its character counterpart: the constructor does the writing when asked to, and the
// rule is only borrowed.
WriteParagraphPropertiesByMask::WriteParagraphPropertiesByMask(CRTFFile* writer, const Rule* source,
                                                               int16_t write)
    : file(writer), rule(source) {
  if (write) WriteAll();
}

// Each row stands for one bit, and the rows run in table order. That order decides between fields
// that share a word: both first-line and hanging indents write \fi, and the later one holds for
// the reader.
void WriteParagraphPropertiesByMask::WriteAll() {
  using Writer = void (WriteParagraphPropertiesByMask::*)();
  struct Row {
    int32_t bit;
    Writer writer;
  };
  static constexpr Row kRows[] = {
      {RuleBit::styleTag, &WriteParagraphPropertiesByMask::WriteNothing},
      {RuleBit::language, &WriteParagraphPropertiesByMask::WriteNothing},
      {RuleBit::direction, &WriteParagraphPropertiesByMask::WriteDirection},
      {RuleBit::justification, &WriteParagraphPropertiesByMask::WriteJustification},
      {RuleBit::indentLeft, &WriteParagraphPropertiesByMask::WriteIndentLeft},
      {RuleBit::indentLeftCh, &WriteParagraphPropertiesByMask::WriteIndentLeftCh},
      {RuleBit::indentFirst, &WriteParagraphPropertiesByMask::WriteIndentFirst},
      {RuleBit::indentFirstCh, &WriteParagraphPropertiesByMask::WriteIndentFirstCh},
      {RuleBit::indentRight, &WriteParagraphPropertiesByMask::WriteIndentRight},
      {RuleBit::indentRightCh, &WriteParagraphPropertiesByMask::WriteIndentRightCh},
      {RuleBit::indentHanging, &WriteParagraphPropertiesByMask::WriteIndentHanging},
      {RuleBit::indentHangingCh, &WriteParagraphPropertiesByMask::WriteIndentHangingCh},
      {RuleBit::leading, &WriteParagraphPropertiesByMask::WriteLeading},
      {RuleBit::spaceBefore, &WriteParagraphPropertiesByMask::WriteSpaceBefore},
      {RuleBit::spaceAfter, &WriteParagraphPropertiesByMask::WriteSpaceAfter},
      {RuleBit::cellOfRow, &WriteParagraphPropertiesByMask::WriteInTable},
      {RuleBit::borderType, &WriteParagraphPropertiesByMask::WriteBox},
      {RuleBit::outlineLevelOrSubdocument, &WriteParagraphPropertiesByMask::WriteOutline},
      {RuleBit::keepandPageBreak, &WriteParagraphPropertiesByMask::WriteKeep},
      {RuleBit::shading, &WriteParagraphPropertiesByMask::WriteShading},
      {RuleBit::borderTop, &WriteParagraphPropertiesByMask::WriteBorderTop},
      {RuleBit::borderLeft, &WriteParagraphPropertiesByMask::WriteBorderLeft},
      {RuleBit::borderBottom, &WriteParagraphPropertiesByMask::WriteBorderBottom},
      {RuleBit::borderRight, &WriteParagraphPropertiesByMask::WriteBorderRight},
      {RuleBit::borderBetween, &WriteParagraphPropertiesByMask::WriteBorderBetween},
      {RuleBit::frame, &WriteParagraphPropertiesByMask::WriteFrame},
      {RuleBit::level, &WriteParagraphPropertiesByMask::WriteLevel},
      {RuleBit::tabs, &WriteParagraphPropertiesByMask::WriteTabs},
      {RuleBit::rows, &WriteParagraphPropertiesByMask::WriteTableStyleRow},
  };
  // A row past the limit stops the build, as its field belongs to the whole writers only.
  static_assert(
      [] {
        for (const Row& row : kRows)
          if (row.bit > kLastMaskBit) return false;
        return true;
      }(),
      "no bit above 40");
  for (const Row& row : kRows)
    if (HasParam(rule, row.bit)) (this->*row.writer)();
}

void WriteParagraphPropertiesByMask::WriteNothing() {}

void WriteParagraphPropertiesByMask::WriteDirection() {
  WriteParagraphDirectionWord(file, rule->direction == 1);
}

void WriteParagraphPropertiesByMask::WriteJustification() {
  WriteJustificationWord(file, rule->justification);
}

void WriteParagraphPropertiesByMask::WriteIndentLeft() { WriteLeftIndentWord(file, rule->indentLeft); }

void WriteParagraphPropertiesByMask::WriteIndentLeftCh() { WriteLeftIndentChWord(file, rule->indentLeftCh); }

void WriteParagraphPropertiesByMask::WriteIndentFirst() { WriteFirstIndentWord(file, rule->indentFirst); }

void WriteParagraphPropertiesByMask::WriteIndentFirstCh() {
  WriteFirstIndentChWord(file, rule->indentFirstCh);
}

void WriteParagraphPropertiesByMask::WriteIndentRight() { WriteRightIndentWord(file, rule->indentRight); }

void WriteParagraphPropertiesByMask::WriteIndentRightCh() {
  WriteRightIndentChWord(file, rule->indentRightCh);
}

// Written after the first-line word, so that it wins when both are set.
void WriteParagraphPropertiesByMask::WriteIndentHanging() {
  WriteFirstIndentWord(file, Negated(rule->indentHanging));
}

void WriteParagraphPropertiesByMask::WriteIndentHangingCh() {
  WriteFirstIndentChWord(file, Negated(rule->indentHangingCh));
}

// A spacing whose rule is not set is automatic, as a paragraph's is.
void WriteParagraphPropertiesByMask::WriteLeading() {
  // Without a unit, a leading of 240 gives \sl240\slmult1, single spacing. The last argument makes
  // a leading of 0 go out too, as \sl0 with its \slmult, so that it can override a base's spacing.
  const int16_t unit = HasParam(rule, RuleBit::leadingUnit) ? rule->leadingUnit : int16_t(-1);
  WriteLineSpacing(file, rule->leading, unit, true);
}

void WriteParagraphPropertiesByMask::WriteSpaceBefore() { WriteSpaceBeforeWord(file, rule->spaceBefore); }

void WriteParagraphPropertiesByMask::WriteSpaceAfter() { WriteSpaceAfterWord(file, rule->spaceAfter); }

void WriteParagraphPropertiesByMask::WriteInTable() {
  if (rule->cellOfRow == 1) WriteInTableWord(file);
}

void WriteParagraphPropertiesByMask::WriteBox() { WriteBoxWord(file, rule->borderType); }

void WriteParagraphPropertiesByMask::WriteOutline() {
  WriteOutlineWords(file, rule->outlineLevelOrSubdocument);
}

void WriteParagraphPropertiesByMask::WriteKeep() { WriteKeepWords(file, rule->keepandPageBreak); }

void WriteParagraphPropertiesByMask::WriteShading() { WriteParagraphShadingWords(file, rule); }

// This and the four like it use fixed places in kSideBorders: top 0, left 1, bottom 2, right 3,
// between 4. Besides the border's change bit, the side's flag in borderType must be set, or
// WriteSideBorder writes nothing.
void WriteParagraphPropertiesByMask::WriteBorderTop() { WriteSideBorder(file, rule, kSideBorders[0]); }

void WriteParagraphPropertiesByMask::WriteBorderLeft() { WriteSideBorder(file, rule, kSideBorders[1]); }

void WriteParagraphPropertiesByMask::WriteBorderBottom() { WriteSideBorder(file, rule, kSideBorders[2]); }

void WriteParagraphPropertiesByMask::WriteBorderRight() { WriteSideBorder(file, rule, kSideBorders[3]); }

void WriteParagraphPropertiesByMask::WriteBorderBetween() { WriteSideBorder(file, rule, kSideBorders[4]); }

void WriteParagraphPropertiesByMask::WriteFrame() { WriteFrameWords(file, rule); }

void WriteParagraphPropertiesByMask::WriteLevel() {
  // Only the reference is written, never a number text, since a style or a list level is not
  // itself a numbered paragraph.
  if (rule->level.ls != 0) file->WriteListReference(&rule->level);
}

void WriteParagraphPropertiesByMask::WriteTabs() { WriteTabStops(file, &rule->tabs); }

// --- Borders and shading.

void CRTFFile::WriteBorder(const Border* border) {
  // The -1 must be sorted out before the flag test, because it has every bit set and would pass
  // for a shadowed border. Both 0 and -1 mean no border.
  int32_t kind = border->borderType;
  if (kind == 0 || kind == -1) return;
  if (kind & kShadowedBorder) {
    Write("\\brdrsh");
    // The shadow is a flag on top of the line kind, and it has to come off before the look-up: the
    // flag plus 3 gives \brdrsh\brdrdb.
    kind -= kShadowedBorder;
  }
  const char* word = WordAt(kBorderWords, kind);
  // A kind outside the table, or a shadow flag alone, which leaves kind 0, is drawn as a single
  // line.
  Write("\\%s", word ? word : "brdrs");
  const int32_t color = ColorIndex(border->borderTint);
  if (color != -1) Write("\\brdrcf%s", FormatNumber(int16_t(color)));
  if (border->borderSize != 0) Write("\\brdrw%d", int(border->borderSize));
  if (border->borderSpace != 0) Write("\\brsp%d", int(border->borderSpace));
}

void CRTFFile::WriteArtBorder(const Border* border, int16_t art) {
  Write("\\brdrart%d", int(art));
  const int32_t color = ColorIndex(border->borderTint);
  if (color != -1) Write("\\brdrcf%s", FormatNumber(int16_t(color)));
  // Art borders have their stored size divided by eight, while WriteBorder writes it unchanged. A
  // size of 80 gives \brdrw10, and one below 8 comes to 0 and writes no width.
  const int size = border->borderSize / 8;
  if (size != 0) Write("\\brdrw%d", size);
  if (border->borderSpace != 0) Write("\\brsp%d", int(border->borderSpace));
}

// The three shading writers differ only in the table they pass. WriteShadingWords makes the same
// choices for paragraphs, cells and characters.
void CRTFFile::WriteParagraphShading(const Shading* shading) {
  WriteShadingWords(this, shading, kParagraphShading);
}

void CRTFFile::WriteCellShading(const Shading* shading) { WriteShadingWords(this, shading, kCellShading); }

void CRTFFile::WriteCharacterShading(const Shading* shading) {
  WriteShadingWords(this, shading, kCharacterShading);
}
