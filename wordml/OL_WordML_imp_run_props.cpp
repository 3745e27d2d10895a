// Character format: the run-properties reader, which fills a Form from a w:rPr
// (of a run, a paragraph mark, a style or a list level), and MergeForm, which
// layers one Form's set fields over another's, and of its face bits only the
// ones the source names. Elements that carry nothing
// the Form can hold (w:snapToGrid, w:fitText, w:hyphen ...) are passed over.
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "foundation/OLanguage.h"
#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "model/OFieldDescriptions.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_element_rows.h"
#include "wordml/OL_WordML_imp_records.h"
#include "wordml/OL_WordML_imp_stories.h"
#include "wordml/OL_WordML_imp_styles.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

using namespace wordml_rows;

constexpr uint32_t kUnderlineFaces = kUnderlineFace | kWordUnderlineFace | kDoubleUnderlineFace;

// On/off elements that set or clear one style bit.
struct FaceRow {
  const char* name;
  bool complex;  // txtFaceCs rather than txtFace
  uint32_t mask;
};
constexpr FaceRow kFaceRows[] = {
    {"b", false, kBoldFace},          {"b-cs", true, kBoldFace},
    {"i", false, kItalicFace},        {"i-cs", true, kItalicFace},
    {"caps", false, kCapsFace},       {"smallCaps", false, kSmallCapsFace},
    {"strike", false, kStrikeFace},   {"dstrike", false, kDoubleStrikeFace},
    {"outline", false, kOutlineFace}, {"shadow", false, kShadowFace},
    {"emboss", false, kEmbossFace},   {"imprint", false, kImprintFace},
    {"vanish", false, kHiddenFace},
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

// The face bits MergeForm leaves to its bit-set merge when the source names its bits.
constexpr uint64_t kFaceBitSets = (uint64_t(1) << FormBit::txtFace) | (uint64_t(1) << FormBit::txtFaceCs);

// The named bits of the source replace the destination's.
void MergeNamedFace(uint32_t* to, uint32_t from, uint32_t mask) { *to = (*to & ~mask) | (from & mask); }

// The face field a named bit belongs to; a scratch one when nothing is named.
uint32_t* NamedFace(NamedBits* named, bool complex, uint32_t* scratch) {
  if (!named) return scratch;
  return complex ? &named->faceCs : &named->face;
}

constexpr SimpleRow<Form> kSimpleRows[] = {
    {"noProof", &Form::noProof, FormBit::noProof, OnOffValue},
    {"spacing", &Form::txtSpacing, FormBit::txtSpacing, MeasureValue<MeasureUnit::kTwips, 1>},
    {"w", &Form::txtRate, FormBit::txtRate, MeasureValue<MeasureUnit::kPercent, 10>},
    {"kern", &Form::txtKern, FormBit::txtKern, MeasureValue<MeasureUnit::kHalfPoints, 1>},
    {"position", &Form::txtBase, FormBit::txtBase, MeasureValue<MeasureUnit::kHalfPoints, 1>},
    {"sz", &Form::txtSize, FormBit::txtSize, MeasureValue<MeasureUnit::kHalfPoints, 5>},
    {"sz-cs", &Form::txtSizeCs, FormBit::txtSizeCs, MeasureValue<MeasureUnit::kHalfPoints, 5>},
    {"effect", &Form::blinkingEffect, FormBit::blinkingEffect, KeywordValue<kEffectTable>},
    {"em", &Form::txtFill, FormBit::txtFill, KeywordValue<kEmphasisTable>},
};

// What the readers of the other elements work on.
struct RunReading {
  CWordMLImporter* importer;
  Form* form;
  // The face bits a style or list level names, or a scratch field.
  uint32_t* namedFace;
};
using ElementReader = void (*)(xmlNode* element, RunReading& reading);

void ReadStyleReference(xmlNode* element, RunReading& reading) {
  char text[kStringAttrMax + 1];
  if (CopyAttr(element, text, {"val"})) reading.importer->ApplyCharacterStyle(text, reading.form, 0);
}

void ReadFonts(xmlNode* element, RunReading& reading) {
  Form* form = reading.form;
  int16_t found = 0;
  if (char* value = GetStringAttr(element, "val", &found)) {
    int32_t hint = LookupKeyword(kFontClassTable, value);
    if (hint >= 0) form->txtHint = int16_t(hint);
    SetParam(form, FormBit::txtHint);
  }
  if (char* value = GetStringAttr(element, "hint", &found)) {
    int32_t hint = LookupKeyword(kHintTable, value);
    if (hint >= 0) form->txtHint = int16_t(hint);
    SetParam(form, FormBit::txtHint);
  }
  const struct {
    std::initializer_list<const char*> names;
    int16_t Form::*field;
    int32_t bit;
  } fonts[] = {
      {{"asciiTheme", "ascii"}, &Form::txtFontAscii, FormBit::txtFontAscii},
      {{"hAnsiTheme", "hAnsi", "h-ansi"}, &Form::txtFontHAnsi, FormBit::txtFontHAnsi},
      {{"cstheme", "cs"}, &Form::txtFontCs, FormBit::txtFontCs},
      {{"eastAsiaTheme", "eastAsia", "fareast"}, &Form::txtFontEa, FormBit::txtFontEa},
  };
  char text[kStringAttrMax + 1];
  for (const auto& font : fonts) {
    if (!CopyAttr(element, text, font.names)) continue;
    form->*font.field = Low16(reading.importer->GetFontIndex(text));
    SetParam(form, font.bit);
  }
}

// The Word 2003 font of a run.
void ReadWordFont(xmlNode* element, RunReading& reading) {
  char text[kStringAttrMax + 1];
  if (!CopyAttr(element, text, {"val"})) return;
  reading.form->txtHint = 2;
  reading.form->txtFontHAnsi = Low16(reading.importer->GetFontIndex(text));
  SetParam(reading.form, FormBit::txtHint);
  SetParam(reading.form, FormBit::txtFontHAnsi);
}

void ReadTextColor(xmlNode* element, RunReading& reading) {
  int16_t found = 0;
  char* value = GetStringAttr(element, "val", &found);
  if (!value) return;
  ReadColorValue(value, &reading.form->txtFore);
  SetParam(reading.form, FormBit::txtFore);
}

void ReadHighlight(xmlNode* element, RunReading& reading) {
  int16_t found = 0;
  char* value = GetStringAttr(element, "val", &found);
  if (!value) return;
  int32_t index = LookupKeyword(kHighlightTable, value);
  if (index >= 0) reading.form->txtBack = kHighlightColors[index];
  SetParam(reading.form, FormBit::txtBack);
}

void ReadUnderline(xmlNode* element, RunReading& reading) {
  Form* form = reading.form;
  int16_t found = 0;
  if (char* value = GetStringAttr(element, "val", &found)) {
    int32_t kind = -1;
    *reading.namedFace |= kUnderlineFaces;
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
      SetParam(form, FormBit::underlineEffect);
    } else {
      kind = LookupKeyword(kUnderlineTable, value);
      if (kind >= 0) form->underlineEffect = int16_t(kind);
    }
    SetParam(form, kind >= 0 ? FormBit::underlineEffect : FormBit::txtFace);
  }
  if (char* color = GetStringAttr(element, "color", &found)) {
    ReadColorValue(color, &form->underlineColor);
    SetParam(form, FormBit::underlineColor);
  }
}

void ReadTextBorder(xmlNode* element, RunReading& reading) {
  ReadBorder(element, &reading.form->border);
  reading.form->borderType = 16;
  SetParam(reading.form, FormBit::border);
  SetParam(reading.form, FormBit::borderType);
}

void ReadTextShading(xmlNode* element, RunReading& reading) {
  ReadShading(element, &reading.form->shading);
  reading.form->shadingType = 1;
  SetParam(reading.form, FormBit::shading);
  SetParam(reading.form, FormBit::shadingType);
}

void ReadVerticalAlign(xmlNode* element, RunReading& reading) {
  int16_t found = 0;
  char* value = GetStringAttr(element, "val", &found);
  if (!value) return;
  Form* form = reading.form;
  *reading.namedFace |= kSuperscriptFace | kSubscriptFace;
  if (CompareNames(value, "superscript") == 0)
    form->txtFace |= kSuperscriptFace;
  else if (CompareNames(value, "subscript") == 0)
    form->txtFace |= kSubscriptFace;
  else if (CompareNames(value, "baseline") == 0)
    form->txtFace &= ~(kSuperscriptFace | kSubscriptFace);
  SetParam(form, FormBit::txtFace);
}

// w:rtl and w:cs alike make the run's text complex script, whichever of them
// turns it on; the other one off leaves it so.
void ReadComplexScript(xmlNode* element, RunReading& reading) {
  if (ReadOnOff(element) == 1) reading.form->txtBidi = 1;
  SetParam(reading.form, FormBit::txtBidi);
}

void ReadLanguages(xmlNode* element, RunReading& reading) {
  const struct {
    const char* attribute;
    int16_t Form::*field;
    int32_t bit;
  } languages[] = {{"val", &Form::txtLangVal, FormBit::txtLangVal},
                   {"eastAsia", &Form::txtLangEa, FormBit::txtLangEa},
                   {"bidi", &Form::txtLangCs, FormBit::txtLangCs}};
  char text[kStringAttrMax + 1];
  for (const auto& language : languages) {
    if (!CopyAttr(element, text, {language.attribute})) continue;
    // The lookup may cut the tag in place: it gets the copy.
    reading.form->*language.field = gLanguage ? gLanguage->LanguageId(text) : 0x409;
    SetParam(reading.form, language.bit);
  }
}

struct ElementRow {
  const char* prefix;
  const char* name;
  ElementReader read;
};
// A w:rStyle is read before all of these (ReadRunProperties).
constexpr ElementRow kElementRows[] = {
    {"w", "rFonts", ReadFonts},     {"wx", "font", ReadWordFont},
    {"w", "color", ReadTextColor},  {"w", "highlight", ReadHighlight},
    {"w", "u", ReadUnderline},      {"w", "bdr", ReadTextBorder},
    {"w", "shd", ReadTextShading},  {"w", "vertAlign", ReadVerticalAlign},
    {"w", "lang", ReadLanguages},   {"w", "rtl", ReadComplexScript},
    {"w", "cs", ReadComplexScript},
};

}  // namespace

void CWordMLImporter::ReadRunProperties(xmlNode* element, Form* form, TStyle* holder, int16_t reset) {
  if (reset == 1) std::memset(form->changeBits, 0, sizeof form->changeBits);
  // A style or list level being read names the face bits it sets or clears.
  NamedBits* named = holder ? &holder->named : nullptr;
  uint32_t scratch = 0;
  form->uniqueBits = GetOrMakeId(element);
  // The text of a Word 2003 comment is its own story's, no revision.
  xmlNode* annotation = FindAncestor(element, "aml", "annotation", 0);
  if (annotation && !Word2003CommentContent(annotation)) {
    ReadRevision(annotation, &form->revision, -1);
    SetParam(form, FormBit::revision);
  }
  RunReading reading = {this, form, NamedFace(named, false, &scratch)};
  // The character style lies beneath the element's own settings wherever it
  // stands among them.
  for (xmlNode* child = element ? element->children : nullptr; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE && IsElement(child, "w", "rStyle"))
      ReadStyleReference(child, reading);
  for (xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || IsElement(child, "w", "rStyle")) continue;
    if (const FaceRow* row = FindRow(child, kFaceRows)) {
      ReadOnOffBit(child, row->complex ? &form->txtFaceCs : &form->txtFace, row->mask);
      *NamedFace(named, row->complex, &scratch) |= row->mask;
      SetParam(form, row->complex ? FormBit::txtFaceCs : FormBit::txtFace);
      continue;
    }
    if (ReadSimpleElement(child, form, kSimpleRows)) continue;
    if (const ElementRow* other = FindRow(child, kElementRows)) other->read(child, reading);
  }
}

void CWordMLImporter::MergeForm(Form* destination, const Form* source, const NamedBits* named) {
  MergeTableFields<kFormFields>(destination, source, named ? kFaceBitSets : 0);
  if (!named) return;
  if (HasParam(source, FormBit::txtFace) == 1 && named->face != 0) {
    MergeNamedFace(&destination->txtFace, source->txtFace, named->face);
    SetParam(destination, FormBit::txtFace);
  }
  if (HasParam(source, FormBit::txtFaceCs) == 1 && named->faceCs != 0) {
    MergeNamedFace(&destination->txtFaceCs, source->txtFaceCs, named->faceCs);
    SetParam(destination, FormBit::txtFaceCs);
  }
}
