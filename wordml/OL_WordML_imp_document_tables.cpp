// The document tables that no story owns: the font table from the font list,
// the authors of revisions and comments (the Word 2003 walk; the .docx walk is
// CWinWord2007Importer's), the page background and the default theme
// languages; the font ids of the names that runs and symbols give, and which
// fonts hold symbols; and the default font at the head of the table once the
// document defaults are known.
#include <strings.h>

#include <cstdint>
#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "model/OParamBlock.h"
#include "model/OShapeText.h"
#include "model/OVmlPaint.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_styles.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

constexpr KeywordRow kFamilyRows[] = {
    {"Auto", 0}, {"Roman", 1}, {"Swiss", 2}, {"Modern", 3}, {"Script", 4}, {"Decorative", 5},
};
constexpr KeywordTable kFamilyTable = {kFamilyRows, int16_t(sizeof kFamilyRows / sizeof kFamilyRows[0]), -1};

// The background buffer of the task holds 1024 bytes with the NUL.
constexpr size_t kBackgroundCapacity = 1024;

// A font name copied into the record's 256 bytes, cut to 255.
void CopyFontName(Font* font, const char* name) {
  size_t length = std::strlen(name);
  if (length > sizeof font->fontPCName - 1) length = sizeof font->fontPCName - 1;
  std::memcpy(font->fontPCName, name, length);
  font->fontPCName[length] = 0;
}

// A font that holds symbols is written with the symbol character set and the
// technical family, so that its 8-bit codes are read as its symbols: one the
// font list gives character set 2, one of the well-known symbol fonts below
// (their names compared with ASCII case ignored, "Wingdings" with its numbered
// sequels) that the list leaves out or gives no character set, or that a
// symbol uses (a w:sym, or text in U+F020 to U+F0FF) whatever character set
// the list gives it, and one that only a w:sym names.
constexpr int16_t kSymbolCharset = 2;
constexpr int16_t kTechnicalFamily = 6;
constexpr const char* kSymbolFontNames[] = {
    "Symbol",   "Wingdings",     "Wingdings 2",  "Wingdings 3",        "Webdings",   "Marlett",
    "MT Extra", "Zapf Dingbats", "ZapfDingbats", "Bookshelf Symbol 7", "MS Outlook", "MS Reference Specialty",
};

bool IsSymbolFontName(const char* name) {
  for (const char* known : kSymbolFontNames)
    if (strcasecmp(name, known) == 0) return true;
  return false;
}

void MarkSymbolFont(Font* font) {
  font->fontCharset = kSymbolCharset;
  font->fontFamily = kTechnicalFamily;
}

// The change bits of the Form's Latin font fields.
constexpr int32_t kFontAsciiBit = 6;
constexpr int32_t kFontHAnsiBit = 7;

// The 1-based position of the font of that id in the table, or 0.
int32_t FontPosition(CFontArray* fonts, int16_t id) {
  for (int32_t i = 1; i <= fonts->GetCount(); i++)
    if (fonts->At(i)->fontUniqueID == id) return i;
  return 0;
}

}  // namespace

int32_t CWordMLImporter::GetFontIndex(const char* name) {
  if (!name) return 0;
  const int32_t known = paramBlock->fonts ? paramBlock->fonts->GetCount() : 0;
  const int32_t id = FontIdByName(name, paramBlock);
  // A font that the list leaves out is added by its name alone, which then
  // tells whether it holds symbols; the list's own fonts keep what it says.
  if (!paramBlock->fonts || paramBlock->fonts->GetCount() <= known) return id;
  Font* font = FontById(int16_t(id), paramBlock);
  if (font && IsSymbolFontName(font->fontPCName)) MarkSymbolFont(font);
  return id;
}

int32_t CWordMLImporter::GetSymbolFontIndex(const char* name) {
  const int32_t known = paramBlock->fonts->GetCount();
  const int32_t id = GetFontIndex(name);
  // A font the list does not list holds the symbol; so does a font known to
  // hold symbols whatever character set the list gives it, which then serves
  // a text font's 8-bit codes only where no symbol uses it.
  Font* font = FontById(int16_t(id), paramBlock);
  if (font && (paramBlock->fonts->GetCount() > known || IsSymbolFontName(font->fontPCName)))
    MarkSymbolFont(font);
  return id;
}

void CWordMLImporter::MarkSymbolFontsOfText(const char* text, size_t length) {
  // U+F020 to U+F0FF, the private-use codes of a symbol font's 8-bit codes,
  // are EF 80 A0 to EF 83 BF in UTF-8.
  bool symbols = false;
  for (size_t i = 0; i + 2 < length && !symbols; i++)
    symbols = uint8_t(text[i]) == 0xEF && uint8_t(text[i + 1]) >= 0x80 && uint8_t(text[i + 1]) <= 0x83 &&
              (uint8_t(text[i + 1]) > 0x80 || uint8_t(text[i + 2]) >= 0xA0);
  if (!symbols) return;
  const Form* form = &paramBlock->form;
  for (int16_t id : {form->txtFontAscii, form->txtFontHAnsi}) {
    Font* font = id ? FontById(id, paramBlock) : nullptr;
    if (font && IsSymbolFontName(font->fontPCName)) MarkSymbolFont(font);
  }
}

void CWordMLImporter::AddFont(const char* name) {
  Font font;
  std::memset(&font, 0, sizeof font);
  if (name) CopyFontName(&font, name);
  if (IsSymbolFontName(font.fontPCName)) MarkSymbolFont(&font);
  ::AddFont(&font, paramBlock);
}

void CWordMLImporter::ReadFont(xmlNode* element) {
  Font font;
  std::memset(&font, 0, sizeof font);
  int16_t found = 0;
  bool declared = false;
  char* name = GetStringAttr(element, "name", &found);
  if (name) CopyFontName(&font, name);
  for (xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
    if (IsElement(child, "w", "charset")) {
      char* value = GetStringAttr(child, "val", &found);
      if (value) {
        font.fontCharset = ClampTo<int16_t>(uint32_t(ParseInt(value, int16_t(std::strlen(value)), 1)));
        declared = true;
      }
    } else if (IsElement(child, "w", "family")) {
      char* value = GetStringAttr(child, "val", &found);
      int32_t family = value ? LookupKeyword(kFamilyTable, value) : -1;
      if (family >= 0) font.fontFamily = int16_t(family);
    }
  }
  // A declared character set is trusted; the names serve a font without one.
  if (declared ? font.fontCharset == kSymbolCharset : IsSymbolFontName(font.fontPCName))
    MarkSymbolFont(&font);
  ::AddFont(&font, paramBlock);
}

void CWordMLImporter::PlaceDefaultFont() {
  CFontArray* fonts = paramBlock->fonts;
  if (!fonts) return;
  int32_t position = 0;
  if (TStyle* defaults = fStyleSheet.fStyles ? fStyleSheet.fStyles->defaults : nullptr) {
    const Form* form = &defaults->form;
    if (HasParam(form, kFontAsciiBit) == 1) position = FontPosition(fonts, form->txtFontAscii);
    if (position == 0 && HasParam(form, kFontHAnsiBit) == 1)
      position = FontPosition(fonts, form->txtFontHAnsi);
  }
  // The theme's fonts serve what names them (the defaults' w:asciiTheme
  // among them): text whose defaults name no font is in Times New Roman.
  if (position == 0) position = FontPosition(fonts, int16_t(GetFontIndex("Times New Roman")));
  if (position <= 1) return;
  // The record moves; its id, which the formats carry, stays.
  Font* font = fonts->At(position);
  fonts->RemoveAt(position, 1);
  fonts->InsertAt(1, &font, 1);
}

void CWordMLImporter::ReadFontTable(xmlNode* fonts) {
  for (xmlNode* child = fonts ? fonts->children : nullptr; child; child = child->next)
    if (IsElement(child, "w", "font")) ReadFont(child);
  AddFont("Symbol");
}

void CWordMLImporter::CollectAuthors(xmlNode* node) {
  for (; node; node = node->next) {
    if (IsElement(node, "aml", "annotation")) {
      CopiedStringAttr author(node, "author");
      if (author.text) ::AddAuthor(author.text, paramBlock);
      continue;
    }
    if (WalksInto(node)) CollectAuthors(node->children);
  }
}

void CWordMLImporter::ReadBackground(xmlNode* picture, xmlNode* root) {
  xmlNode* background = picture;
  if (!background && root) background = FindElement(root->children, "w", "background", 0);
  if (!background) return;
  char* text = nullptr;
  try {
    ConvertBackground(background, &text);
  } catch (...) {
    FreeAndNull(&text, __LINE__, kUnit);
    throw;
  }
  // A text that does not fit the buffer whole would leave an RTF group open:
  // it is not delivered.
  size_t length = text ? std::strlen(text) : 0;
  if (length > 0 && length < kBackgroundCapacity && paramBlock->background) {
    std::memcpy(paramBlock->background, text, length + 1);
    paramBlock->backgroundLength = int32_t(length);
  }
  FreeAndNull(&text, __LINE__, kUnit);
}

void CWordMLImporter::SetDefaultThemeLanguages() {
  if (!fSettings.fThemeLang) fSettings.fThemeLang = DuplicateString("en-US");
  if (!fSettings.fThemeLangEastAsia) fSettings.fThemeLangEastAsia = DuplicateString("jp-JA");
  if (!fSettings.fThemeLangBidi) fSettings.fThemeLangBidi = DuplicateString("he-IL");
}
