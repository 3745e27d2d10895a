// The RTF target's style sheet: one entry per style of the document's style
// table, numbered by its styleIndx, with its flags, the properties its Rule and
// Form set (and \ls0 where it leaves a list its bases number), its base, next
// and linked styles and its name; a table style adds one entry per conditional
// format. Numbering styles are left out.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "foundation/OUnicode.h"
#include "model/OFieldDescriptions.h"
#include "model/OShapeText.h"
#include "translators/OL_RTF_exp.h"

static const char kUnit[] = "OL_RTF(exp)";

namespace {

constexpr int16_t kSectionStyle = 1;
constexpr int16_t kParagraphStyle = 2;
constexpr int16_t kCharacterStyle = 3;
constexpr int16_t kTableStyle = 4;
constexpr int16_t kNumberingStyle = 5;

struct BitWord {
  int32_t bit;
  const char* word;
};

// Behaviour flags of styleBits, in writing order.
constexpr BitWord kStyleFlagWords[] = {
    {0x1, "\\sautoupd"},   {0x2, "\\shidden"},   {0x4, "\\ssemihidden"}, {0x8, "\\slocked"},
    {0x10, "\\spersonal"}, {0x20, "\\scompose"}, {0x40, "\\sreply"},
};

// Conditional formats of table sub-styles, by styleAttr.
constexpr BitWord kConditionWords[] = {
    {0x1, "tscfirstrow"},     {0x2, "tsclastrow"},       {0x4, "tscfirstcol"},     {0x8, "tsclastcol"},
    {0x10, "tscbandvertodd"}, {0x20, "tscbandverteven"}, {0x40, "tscbandhorzodd"}, {0x80, "tscbandhorzeven"},
    {0x100, "tscnecell"},     {0x200, "tscnwcell"},      {0x400, "tscsecell"},     {0x800, "tscswcell"},
};

// What a style entry gives its text, for the entries based on it: the style
// sheet holds each style with its chain laid in.
struct FaceOfStyle {
  uint32_t face;
  int16_t underline;  // underlineEffect
};

// The face words that take back a bit a base sets; a row of several bits is
// one setting of which the style keeps none.
struct ClearWord {
  uint32_t bits;
  const char* word;
};

constexpr ClearWord kClearWords[] = {
    {kBoldFace, "\\b0"},
    {kItalicFace, "\\i0"},
    {kUnderlineFace | kWordUnderlineFace | kDoubleUnderlineFace, "\\ulnone"},
    {kOutlineFace, "\\outl0"},
    {kShadowFace, "\\shad0"},
    {kSuperscriptFace | kSubscriptFace, "\\nosupersub"},
    {kStrikeFace, "\\strike0"},
    {kCapsFace, "\\caps0"},
    {kEmbossFace, "\\embo0"},
    {kImprintFace, "\\impr0"},
    {kSmallCapsFace, "\\scaps0"},
    {kDoubleStrikeFace, "\\striked0"},
    {kHiddenFace, "\\v0"},
    {kExpandedFace | kCondensedFace, "\\expnd0"},
};

// The style's face settings; those it does not set are the fallback's.
FaceOfStyle FaceOf(const Style* style, FaceOfStyle fallback = {0, 0}) {
  const Form& form = style->form;
  return {HasParam(&form, FormBit::txtFace) ? form.txtFace : fallback.face,
          HasParam(&form, FormBit::underlineEffect) ? form.underlineEffect : fallback.underline};
}

// An entry states only what it sets, and a reader lays it over its base: each
// face setting the base has and the style has not is taken back.
void WriteClearedFaces(CRTFFile* file, const Style* style, FaceOfStyle base) {
  FaceOfStyle own = FaceOf(style, base);
  // An underline kind is one underline with the face bits.
  if (base.underline != 0) base.face |= kUnderlineFace;
  if (own.underline != 0) own.face |= kUnderlineFace;
  // The spacing words set the expansion that the face bits name, also to 0.
  if (HasParam(&style->form, FormBit::txtSpacing)) own.face |= kExpandedFace | kCondensedFace;
  for (const ClearWord& row : kClearWords)
    if ((base.face & row.bits) != 0 && (own.face & row.bits) == 0) file->Write("%s", row.word);
}

const char* KindWord(int16_t styleType) {
  switch (styleType) {
    case kSectionStyle:
      return "ds";
    case kCharacterStyle:
      return "*\\cs";
    case kTableStyle:
      return "*\\ts";
    default:
      return "s";
  }
}

const char* ConditionWord(int16_t styleAttr) {
  for (const BitWord& row : kConditionWords)
    if (row.bit == styleAttr) return row.word;
  return nullptr;
}

// A heap text, freed with the holder.
struct StyleName {
  char* text = nullptr;
  ~StyleName() { FreeAndNull(&text, __LINE__, kUnit); }
};

// Appends ASCII bytes escaped as \'hh where EscapeHex escapes them.
void AppendAscii(char** text, const char* bytes, size_t length) {
  char piece[64];
  while (length > 0) {
    const size_t n = length < sizeof piece - 1 ? length : sizeof piece - 1;
    std::memcpy(piece, bytes, n);
    piece[n] = 0;
    StyleName escaped;
    escaped.text = EscapeHex(piece, "\\'");
    ThrowIfNull(escaped.text, __LINE__, kUnit);
    AppendShapeText(text, escaped.text);
    bytes += n;
    length -= n;
  }
}

// Appends UTF-8 characters as \uN\'3f, N the signed UTF-16 unit; a byte that
// begins no character stands for U+FFFD.
void AppendUnicode(char** text, const char* bytes, size_t length) {
  while (length > 0) {
    UniChar units[2];
    int32_t out = sizeof units;
    int32_t in = int32_t(length);
    Utf8ToUtf16(units, &out, bytes, &in);
    if (in == 0) {
      units[0] = 0xFFFD;
      out = 2;
      in = 1;
    }
    for (int32_t i = 0; i < out / 2; i++) {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u%d\\'3f", int(int16_t(units[i])));
      AppendShapeText(text, escape);
    }
    bytes += in;
    length -= size_t(in);
  }
}

// The style name as RTF: ASCII through EscapeHex, other characters as \u
// escapes. Raises kNoMemory when the copy cannot be made.
void EscapeStyleName(StyleName* name, const char* styleName, size_t width) {
  const size_t length = strnlen(styleName, width);
  AppendShapeText(&name->text, "");
  size_t i = 0;
  while (i < length) {
    const bool ascii = (static_cast<unsigned char>(styleName[i]) & 0x80) == 0;
    size_t end = i;
    while (end < length && ((static_cast<unsigned char>(styleName[end]) & 0x80) == 0) == ascii) end++;
    if (ascii)
      AppendAscii(&name->text, styleName + i, end - i);
    else
      AppendUnicode(&name->text, styleName + i, end - i);
    i = end;
  }
}

void WriteStyleProperties(CRTFFile* file, const Style* style) {
  WriteParagraphPropertiesByMask(file, &style->rule, 1);
  WriteCharacterPropertiesByMask(file, &style->form, 1);
}

// A paragraph style's entry states the font and size of its text also where
// its chain and the document's defaults name none: a reader takes its own
// defaults for what an entry leaves out, and draws list labels and empty
// lines in them. What the record does not set is the program's, as under
// every run.
void WriteParagraphStyleProperties(CRTFFile* file, const Style* style) {
  Form stated;
  CopyForm(&stated, &style->form);
  Form program;
  InitForm(&program);
  struct Field {
    int32_t bit;
    int16_t Form::*value;
  };
  static constexpr Field kFields[] = {
      {FormBit::txtLangVal, &Form::txtLangVal},     {FormBit::txtLangEa, &Form::txtLangEa},
      {FormBit::txtLangCs, &Form::txtLangCs},       {FormBit::txtHint, &Form::txtHint},
      {FormBit::txtFontAscii, &Form::txtFontAscii}, {FormBit::txtFontHAnsi, &Form::txtFontHAnsi},
      {FormBit::txtFontEa, &Form::txtFontEa},       {FormBit::txtFontCs, &Form::txtFontCs},
      {FormBit::txtSize, &Form::txtSize},
  };
  bool font = false;
  for (int32_t bit = FormBit::txtHint; bit <= FormBit::txtFontCs; bit++)
    font = font || HasParam(&stated, bit);
  for (const Field& field : kFields)
    if (!HasParam(&stated, field.bit)) stated.*field.value = program.*field.value;
  if (!font) SetParam(&stated, FormBit::txtFontAscii);
  SetParam(&stated, FormBit::txtSize);
  WriteParagraphPropertiesByMask(file, &style->rule, 1);
  WriteCharacterPropertiesByMask(file, &stated, 1);
}

// leavesList: the style is in no list while a style it is based on is numbered.
// base: what the style it is based on gives its text.
void WriteStyleEntry(CRTFFile* file, const Style* style, bool leavesList, FaceOfStyle base) {
  // The name first, so that an entry is never left open for want of it.
  StyleName name;
  EscapeStyleName(&name, style->styleName, sizeof style->styleName);
  // Style 0, of every paragraph that names none, is a paragraph style only.
  const char* kind = KindWord(style->styleType);
  if (style->styleIndx == 1 && std::strcmp(kind, "s") == 0)
    file->Write("{");
  else
    file->Write("{\\%s%d", kind, int(style->styleIndx - 1));
  for (const BitWord& row : kStyleFlagWords)
    if (style->styleBits & row.bit) file->Write("%s", row.word);
  if (style->styleType == kParagraphStyle)
    WriteParagraphStyleProperties(file, style);
  else
    WriteStyleProperties(file, style);
  WriteClearedFaces(file, style, base);
  if (leavesList) file->Write("\\ls0");
  // A style based on itself has no base. A character style's entry holds its
  // chain laid in, and under one that names a base a reader lays its own
  // defaults of size and font, which the run's paragraph does not have: it
  // names none.
  if (style->styleBase != -1 && style->styleBase != style->styleIndx && style->styleType != kCharacterStyle)
    file->Write("\\sbasedon%d", int(style->styleBase - 1));
  if (style->styleNext != -1) file->Write("\\snext%d", int(style->styleNext - 1));
  if (style->styleLink != -1) file->Write("\\slink%d", int(style->styleLink - 1));
  file->Write(" %s;}", name.text);

  if (style->styleType != kTableStyle) return;
  const int16_t subCount = style->styleSubCount < kMaxSubStyles ? style->styleSubCount : kMaxSubStyles;
  for (int16_t i = 0; i < subCount; i++) {
    const Style* sub = style->subStyles[i];
    if (!sub) continue;
    file->Write("{\\%s%d", "*\\ts", int(style->styleIndx - 1));
    WriteStyleProperties(file, sub);
    const char* condition = ConditionWord(sub->styleAttr);
    if (condition) file->Write("\\%s", condition);
    file->Write(" %s;}", name.text);
  }
}

}  // namespace

void CRTFFile::WriteStyleSheet() {
  CStyleArray* styles = paramBlock->styles;
  if (!styles || styles->GetCount() == 0) return;
  Write("{\\stylesheet");
  // Read before the loop, the styles' lists leave the record it holds alone.
  CRTFListFlow* flow = ListFlow();
  flow->ReadStyles();
  // The table holds one record at a time: the faces of the bases are read
  // first, from the records alone.
  std::vector<FaceOfStyle> faces(size_t(styles->GetCount()) + 1, FaceOfStyle{0, 0});
  for (int32_t i = 1; i <= styles->GetCount(); i++)
    if (const Style* style = styles->AtWithoutSubStyles(i)) faces[size_t(i)] = FaceOf(style);
  for (int32_t i = 1; i <= styles->GetCount(); i++) {
    const Style* style = styles->At(i);
    if (!style || style->styleType == kNumberingStyle) continue;
    const int32_t base = style->styleBase;
    const FaceOfStyle baseFace =
        base >= 1 && base <= styles->GetCount() ? faces[size_t(base)] : FaceOfStyle{0, 0};
    WriteStyleEntry(this, style, style->rule.level.ls == 0 && flow->StyleNumbered(style->styleBase),
                    baseFace);
  }
  Write("}\r\n");
}
