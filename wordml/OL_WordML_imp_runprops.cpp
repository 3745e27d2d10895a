// Character format: the run-properties reader, which fills a Form from a w:rPr
// (of a run, a paragraph mark, a style or a list level), and MergeForm, which
// layers one Form's set fields over another's, and of its face bits only the
// ones the source names. Elements that carry nothing
// the Form can hold (w:snapToGrid, w:fitText, w:rtl, w:hyphen ...) are passed
// over.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "foundation/OLanguage.h"
#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "wordml/OL_WordML_imp.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

// Form fields, by their change bits.
enum FormBit : int32_t {
  kLangValBit = 2,
  kLangEaBit = 3,
  kLangCsBit = 4,
  kHintBit = 5,
  kFontAsciiBit = 6,
  kFontHAnsiBit = 7,
  kFontEaBit = 8,
  kFontCsBit = 9,
  kBidiBit = 10,
  kSizeBit = 11,
  kSizeCsBit = 12,
  kFaceBit = 13,
  kFaceCsBit = 14,
  kRateBit = 15,
  kBaseBit = 16,
  kForeBit = 17,
  kBackBit = 18,
  kKernBit = 19,
  kFillBit = 20,
  kBorderTypeBit = 25,
  kBorderBit = 26,
  kShadingTypeBit = 27,
  kShadingBit = 28,
  kSpacingBit = 29,
  kUnderlineEffectBit = 30,
  kBlinkingEffectBit = 31,
  kUnderlineColorBit = 32,
  kNoProofBit = 33,
  kRevisionBit = 34,
};

constexpr uint32_t kBoldFace = 0x1;
constexpr uint32_t kItalicFace = 0x2;
constexpr uint32_t kUnderlineFace = 0x4;
constexpr uint32_t kSuperscriptFace = 0x80;
constexpr uint32_t kSubscriptFace = 0x100;
constexpr uint32_t kWordUnderlineFace = 0x200;
constexpr uint32_t kDoubleUnderlineFace = 0x400;
constexpr uint32_t kUnderlineFaces = kUnderlineFace | kWordUnderlineFace | kDoubleUnderlineFace;

// On/off elements that set or clear one style bit.
struct FaceRow {
  const char* name;
  bool complex;  // txtFaceCs (bit 14) rather than txtFace (bit 13)
  uint32_t mask;
};
constexpr FaceRow kFaceRows[] = {
    {"b", false, kBoldFace},     {"b-cs", true, kBoldFace},  {"i", false, kItalicFace},
    {"i-cs", true, kItalicFace}, {"caps", false, 0x10000},   {"smallCaps", false, 0x20000},
    {"strike", false, 0x800},    {"dstrike", false, 0x1000}, {"outline", false, 0x8},
    {"shadow", false, 0x10},     {"emboss", false, 0x4000},  {"imprint", false, 0x8000},
    {"vanish", false, 0x2000},
};

// Underline kinds of w:u, in their order.
constexpr KeywordRow kUnderlineRows[] = {
    {"dotted", 1},          {"dotted-heavy", 2},     {"dash", 3},
    {"dashed-heavy", 4},    {"dot-dash", 5},         {"dotDashHeavy", 6},
    {"dash-dot-heavy", 6},  {"dot-dot-dash", 7},     {"dash-dot-dot-heavy", 8},
    {"dotDotDashHeavy", 9}, {"thick", 10},           {"heavy", 10},
    {"dash-long", 11},      {"dash-long-heavy", 12}, {"wave", 13},
    {"wavy-heavy", 14},     {"wavy-double", 15},     {"wavyDbl", 15},
};
constexpr KeywordTable kUnderlineTable = {kUnderlineRows,
                                          int16_t(sizeof kUnderlineRows / sizeof kUnderlineRows[0]), -1};

// Text animations of w:effect.
constexpr KeywordRow kEffectRows[] = {
    {"none", 0},       {"lights", 1},   {"blink-background", 2}, {"sparkle", 3},
    {"ants-black", 4}, {"ants-red", 5}, {"shimmer", 6},
};
constexpr KeywordTable kEffectTable = {kEffectRows, int16_t(sizeof kEffectRows / sizeof kEffectRows[0]), 0};

// Emphasis marks of w:em.
constexpr KeywordRow kEmphasisRows[] = {
    {"none", 0}, {"dot", 1}, {"comma", 2}, {"circle", 3}, {"underDot", 4}};
constexpr KeywordTable kEmphasisTable = {kEmphasisRows,
                                         int16_t(sizeof kEmphasisRows / sizeof kEmphasisRows[0]), 0};

// Font classes of w:rFonts: its "val" and its "hint".
constexpr KeywordRow kFontClassRows[] = {{"default", 2}, {"fareast", 4}, {"cs", 3}};
constexpr KeywordTable kFontClassTable = {kFontClassRows, 3, -1};
constexpr KeywordRow kHintRows[] = {
    {"ascii", 1},    {"asciiTheme", 1},    {"hAnsi", 2}, {"hAnsiTheme", 2},
    {"eastAsia", 4}, {"eastAsiaTheme", 4}, {"cs", 3},    {"cstheme", 3},
};
constexpr KeywordTable kHintTable = {kHintRows, int16_t(sizeof kHintRows / sizeof kHintRows[0]), -1};

// Highlight colours of w:highlight: the keyword's code is its colour's index.
constexpr KeywordRow kHighlightRows[] = {
    {"black", 0},       {"blue", 1},          {"cyan", 2},      {"green", 3},        {"magenta", 4},
    {"red", 5},         {"yellow", 6},        {"white", 7},     {"dark-blue", 8},    {"dark-cyan", 9},
    {"dark-green", 10}, {"dark-magenta", 11}, {"dark-red", 12}, {"dark-yellow", 13}, {"dark-gray", 14},
    {"light-gray", 15}, {"none", 16},
};
constexpr KeywordTable kHighlightTable = {kHighlightRows,
                                          int16_t(sizeof kHighlightRows / sizeof kHighlightRows[0]), -1};
constexpr ColorRGB kHighlightColors[] = {
    kBlackColor,
    {0, 0, 0xD400},
    {0x0241, 0xAB54, 0xEAFF},
    {0x1F21, 0xB793, 0x1431},
    {0xF2D7, 0x0856, 0x84EC},
    {0xDD6B, 0x08C2, 0x06A2},
    {0xFC00, 0xF37D, 0x052F},
    kWhiteColor,
    {0, 0, 0x8080},
    {0, 0x8080, 0x8080},
    {0, 0x8080, 0},
    {0x8080, 0, 0x8080},
    {0x8080, 0, 0},
    {0x8080, 0x8080, 0},
    {0x8000, 0x8000, 0x8000},
    {0xC000, 0xC000, 0xC000},
    kWhiteColor,
};
static_assert(sizeof kHighlightColors / sizeof kHighlightColors[0] ==
                  sizeof kHighlightRows / sizeof kHighlightRows[0],
              "one colour per highlight keyword");

int16_t Low16(int32_t value) { return int16_t(uint16_t(uint32_t(value) & 0xFFFF)); }

// The value of the first of the attributes present, copied (the attribute
// buffer is shared); false when none is.
bool CopyAttr(const xmlNode* node, char* copy, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    int16_t found = 0;
    char* value = GetStringAttr(node, name, &found);
    if (value) {
      std::strcpy(copy, value);
      return true;
    }
  }
  return false;
}

// The fields MergeForm copies, in its order: bit, offset and size.
#define QB_FORM_FIELD(bit, field) \
  { bit, offsetof(Form, field), sizeof(Form::field) }
constexpr MarkedField kMergedFields[] = {
    QB_FORM_FIELD(0, styleTag),        QB_FORM_FIELD(2, txtLangVal),      QB_FORM_FIELD(3, txtLangEa),
    QB_FORM_FIELD(4, txtLangCs),       QB_FORM_FIELD(5, txtHint),         QB_FORM_FIELD(6, txtFontAscii),
    QB_FORM_FIELD(7, txtFontHAnsi),    QB_FORM_FIELD(8, txtFontEa),       QB_FORM_FIELD(9, txtFontCs),
    QB_FORM_FIELD(11, txtSize),        QB_FORM_FIELD(12, txtSizeCs),      QB_FORM_FIELD(13, txtFace),
    QB_FORM_FIELD(14, txtFaceCs),      QB_FORM_FIELD(15, txtRate),        QB_FORM_FIELD(16, txtBase),
    QB_FORM_FIELD(17, txtFore),        QB_FORM_FIELD(18, txtBack),        QB_FORM_FIELD(19, txtKern),
    QB_FORM_FIELD(21, txtType),        QB_FORM_FIELD(23, picRect),        QB_FORM_FIELD(24, picData),
    QB_FORM_FIELD(25, borderType),     QB_FORM_FIELD(27, shadingType),    QB_FORM_FIELD(28, shading),
    QB_FORM_FIELD(26, border),         QB_FORM_FIELD(29, txtSpacing),     QB_FORM_FIELD(30, underlineEffect),
    QB_FORM_FIELD(31, blinkingEffect), QB_FORM_FIELD(32, underlineColor), QB_FORM_FIELD(33, noProof),
    QB_FORM_FIELD(34, revision),       QB_FORM_FIELD(35, fieldType),      QB_FORM_FIELD(36, field),
    QB_FORM_FIELD(37, ffData),
};
#undef QB_FORM_FIELD

// The face bits MergeForm leaves to its bit-set merge when the source names its bits.
constexpr uint64_t kFaceBitSets = (uint64_t(1) << kFaceBit) | (uint64_t(1) << kFaceCsBit);

// The named bits of the source replace the destination's.
void MergeNamedFace(uint32_t* to, uint32_t from, uint32_t mask) { *to = (*to & ~mask) | (from & mask); }

// The face field a named bit belongs to; a scratch one when nothing is named.
uint32_t* NamedFace(NamedBits* named, bool complex, uint32_t* scratch) {
  if (!named) return scratch;
  return complex ? &named->faceCs : &named->face;
}

}  // namespace

void CWordMLImporter::ReadRunProperties(xmlNode* element, Form* form, void* holder, int16_t reset) {
  if (reset == 1) std::memset(form->changeBits, 0, sizeof form->changeBits);
  // A style or list level being read names the face bits it sets or clears.
  NamedBits* named = holder ? &static_cast<TStyle*>(holder)->named : nullptr;
  uint32_t scratch = 0;
  form->uniqueBits = GetOrMakeId(element);
  if (xmlNode* annotation = FindAncestor(element, "aml", "annotation", 0)) {
    ReadRevision(annotation, &form->revision, -1);
    SetParam(form, kRevisionBit);
  }
  char text[kStringAttrMax + 1];
  int16_t found = 0;
  for (xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;

    bool face = false;
    for (const FaceRow& row : kFaceRows) {
      if (!IsElement(child, "w", row.name)) continue;
      ReadOnOffBit(child, row.complex ? &form->txtFaceCs : &form->txtFace, row.mask);
      *NamedFace(named, row.complex, &scratch) |= row.mask;
      SetParam(form, row.complex ? kFaceCsBit : kFaceBit);
      face = true;
      break;
    }
    if (face) continue;

    if (IsElement(child, "w", "rStyle")) {
      if (CopyAttr(child, text, {"val"})) ApplyCharacterStyle(text, form, 0);
    } else if (IsElement(child, "w", "rFonts")) {
      if (char* value = GetStringAttr(child, "val", &found)) {
        int32_t hint = LookupKeyword(kFontClassTable, value);
        if (hint >= 0) form->txtHint = int16_t(hint);
        SetParam(form, kHintBit);
      }
      if (char* value = GetStringAttr(child, "hint", &found)) {
        int32_t hint = LookupKeyword(kHintTable, value);
        if (hint >= 0) form->txtHint = int16_t(hint);
        SetParam(form, kHintBit);
      }
      if (CopyAttr(child, text, {"asciiTheme", "ascii"})) {
        form->txtFontAscii = Low16(GetFontIndex(text));
        SetParam(form, kFontAsciiBit);
      }
      if (CopyAttr(child, text, {"hAnsiTheme", "hAnsi", "h-ansi"})) {
        form->txtFontHAnsi = Low16(GetFontIndex(text));
        SetParam(form, kFontHAnsiBit);
      }
      if (CopyAttr(child, text, {"cstheme", "cs"})) {
        form->txtFontCs = Low16(GetFontIndex(text));
        SetParam(form, kFontCsBit);
      }
      if (CopyAttr(child, text, {"eastAsiaTheme", "eastAsia", "fareast"})) {
        form->txtFontEa = Low16(GetFontIndex(text));
        SetParam(form, kFontEaBit);
      }
    } else if (IsElement(child, "wx", "font")) {
      if (CopyAttr(child, text, {"val"})) {
        form->txtHint = 2;
        form->txtFontHAnsi = Low16(GetFontIndex(text));
        SetParam(form, kHintBit);
        SetParam(form, kFontHAnsiBit);
      }
    } else if (IsElement(child, "w", "noProof")) {
      form->noProof = ReadOnOff(child);
      SetParam(form, kNoProofBit);
    } else if (IsElement(child, "w", "color")) {
      if (char* value = GetStringAttr(child, "val", &found)) {
        ReadColorValue(value, &form->txtFore);
        SetParam(form, kForeBit);
      }
    } else if (IsElement(child, "w", "spacing") || IsElement(child, "w", "w") ||
               IsElement(child, "w", "kern") || IsElement(child, "w", "position") ||
               IsElement(child, "w", "sz") || IsElement(child, "w", "sz-cs")) {
      int32_t value = GetIntAttr(child, "val", &found);
      if (!found) continue;
      if (IsElement(child, "w", "spacing")) {
        form->txtSpacing = ClampTo<int16_t>(value);
        SetParam(form, kSpacingBit);
      } else if (IsElement(child, "w", "w")) {
        form->txtRate = ClampTo<int16_t>(int64_t(value) * 10);
        SetParam(form, kRateBit);
      } else if (IsElement(child, "w", "kern")) {
        form->txtKern = ClampTo<int16_t>(value);
        SetParam(form, kKernBit);
      } else if (IsElement(child, "w", "position")) {
        form->txtBase = ClampTo<int16_t>(value);
        SetParam(form, kBaseBit);
      } else if (IsElement(child, "w", "sz")) {
        form->txtSize = ClampTo<int16_t>(int64_t(value) * 5);
        SetParam(form, kSizeBit);
      } else {
        form->txtSizeCs = ClampTo<int16_t>(int64_t(value) * 5);
        SetParam(form, kSizeCsBit);
      }
    } else if (IsElement(child, "w", "highlight")) {
      if (char* value = GetStringAttr(child, "val", &found)) {
        int32_t index = LookupKeyword(kHighlightTable, value);
        if (index >= 0) form->txtBack = kHighlightColors[index];
        SetParam(form, kBackBit);
      }
    } else if (IsElement(child, "w", "u")) {
      if (char* value = GetStringAttr(child, "val", &found)) {
        int32_t kind = -1;
        *NamedFace(named, false, &scratch) |= kUnderlineFaces;
        if (CompareNames(value, "single") == 0 || CompareNames(value, "sng") == 0) {
          form->txtFace |= kUnderlineFace;
        } else if (CompareNames(value, "words") == 0) {
          form->txtFace |= kWordUnderlineFace;
        } else if (CompareNames(value, "double") == 0 || CompareNames(value, "dbl") == 0) {
          form->txtFace |= kDoubleUnderlineFace;
        } else if (CompareNames(value, "none") == 0) {
          // "none" removes every underline, also one a style gives.
          form->txtFace &= ~kUnderlineFaces;
          form->underlineEffect = 0;
          SetParam(form, kUnderlineEffectBit);
        } else {
          kind = LookupKeyword(kUnderlineTable, value);
          if (kind >= 0) form->underlineEffect = int16_t(kind);
        }
        SetParam(form, kind >= 0 ? kUnderlineEffectBit : kFaceBit);
      }
      if (char* color = GetStringAttr(child, "color", &found)) {
        ReadColorValue(color, &form->underlineColor);
        SetParam(form, kUnderlineColorBit);
      }
    } else if (IsElement(child, "w", "effect")) {
      if (char* value = GetStringAttr(child, "val", &found)) {
        form->blinkingEffect = int16_t(LookupKeyword(kEffectTable, value));
        SetParam(form, kBlinkingEffectBit);
      }
    } else if (IsElement(child, "w", "bdr")) {
      ReadBorder(child, &form->border);
      form->borderType = 16;
      SetParam(form, kBorderBit);
      SetParam(form, kBorderTypeBit);
    } else if (IsElement(child, "w", "shd")) {
      ReadShading(child, &form->shading);
      form->shadingType = 1;
      SetParam(form, kShadingBit);
      SetParam(form, kShadingTypeBit);
    } else if (IsElement(child, "w", "vertAlign")) {
      if (char* value = GetStringAttr(child, "val", &found)) {
        *NamedFace(named, false, &scratch) |= kSuperscriptFace | kSubscriptFace;
        if (CompareNames(value, "superscript") == 0)
          form->txtFace |= kSuperscriptFace;
        else if (CompareNames(value, "subscript") == 0)
          form->txtFace |= kSubscriptFace;
        else if (CompareNames(value, "baseline") == 0)
          form->txtFace &= ~(kSuperscriptFace | kSubscriptFace);
        SetParam(form, kFaceBit);
      }
    } else if (IsElement(child, "w", "cs")) {
      form->txtBidi = ReadOnOff(child);
      SetParam(form, kBidiBit);
    } else if (IsElement(child, "w", "em")) {
      if (char* value = GetStringAttr(child, "val", &found)) {
        form->txtFill = int16_t(LookupKeyword(kEmphasisTable, value));
        SetParam(form, kFillBit);
      }
    } else if (IsElement(child, "w", "lang")) {
      const struct {
        const char* attribute;
        int16_t Form::*field;
        int32_t bit;
      } languages[] = {{"val", &Form::txtLangVal, kLangValBit},
                       {"eastAsia", &Form::txtLangEa, kLangEaBit},
                       {"bidi", &Form::txtLangCs, kLangCsBit}};
      for (const auto& language : languages) {
        if (!CopyAttr(child, text, {language.attribute})) continue;
        // The lookup may cut the tag in place: it gets the copy.
        form->*language.field = gLanguage ? gLanguage->LanguageId(text) : 0x409;
        SetParam(form, language.bit);
      }
    }
  }
}

void CWordMLImporter::MergeForm(Form* destination, const Form* source, const NamedBits* named) {
  MergeMarkedFields(destination, source, kMergedFields, sizeof kMergedFields / sizeof kMergedFields[0],
                    named ? kFaceBitSets : 0);
  if (!named) return;
  if (HasParam(source, kFaceBit) == 1 && named->face != 0) {
    MergeNamedFace(&destination->txtFace, source->txtFace, named->face);
    SetParam(destination, kFaceBit);
  }
  if (HasParam(source, kFaceCsBit) == 1 && named->faceCs != 0) {
    MergeNamedFace(&destination->txtFaceCs, source->txtFaceCs, named->faceCs);
    SetParam(destination, kFaceCsBit);
  }
}
