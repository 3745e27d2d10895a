// The RTF target's style sheet: one entry per style of the document's style
// table, numbered by its styleIndx, with its flags, the properties its Rule and
// Form set (and \ls0 where it leaves a list its bases number), its base, next
// and linked styles and its name; a table style adds one entry per conditional
// format. Numbering styles are left out.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "foundation/OUnicode.h"
#include "model/OShapeText.h"
#include "translators/OL_RTF_exp.h"

static const char kUnit[] = "OL_RTF(exp)";

namespace {

constexpr int16_t kSectionStyle = 1;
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

// leavesList: the style is in no list while a style it is based on is numbered.
void WriteStyleEntry(CRTFFile* file, const Style* style, bool leavesList) {
  // The name first, so that an entry is never left open for want of it.
  StyleName name;
  EscapeStyleName(&name, style->styleName, sizeof style->styleName);
  if (style->styleIndx == 1)
    file->Write("{");
  else
    file->Write("{\\%s%d", KindWord(style->styleType), int(style->styleIndx - 1));
  for (const BitWord& row : kStyleFlagWords)
    if (style->styleBits & row.bit) file->Write("%s", row.word);
  WriteStyleProperties(file, style);
  if (leavesList) file->Write("\\ls0");
  if (style->styleBase != -1) file->Write("\\sbasedon%d", int(style->styleBase - 1));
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
  for (int32_t i = 1; i <= styles->GetCount(); i++) {
    const Style* style = styles->At(i);
    if (!style || style->styleType == kNumberingStyle) continue;
    WriteStyleEntry(this, style, style->rule.level.ls == 0 && flow->StyleNumbered(style->styleBase));
  }
  Write("}\r\n");
}
