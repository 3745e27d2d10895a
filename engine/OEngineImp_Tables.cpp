// The document tables of "Velmora" in both directions: fonts, styles, colours,
// authors, the background and the theme element. Every table is a container
// with a count attribute and one numbered child per entry; the readers find
// the children through one index of the container, so a table reads in
// n log n, and rebuild each entry in its written place.
#include <cstring>

#include "engine/OEngine.h"
#include "engine/OEngineImp.h"
#include "foundation/OEscape.h"
#include "foundation/OFail.h"
#include "model/OTheme.h"
#include "records/OStoryFields.h"
#include "records/OStoryForm.h"
#include "records/OStoryPage.h"
#include "records/OStoryRule.h"

static const char kUnit[] = "OEngineImp";

namespace {

// A table holds at most 32767 entries, since its element index is 16-bit.
constexpr int32_t kMaxEntries = 0x7FFF;

// The number of entries to walk: 0 for a count of 0 or below, kInvalid for
// one the 16-bit index cannot reach.
int16_t EntryCount(int32_t count) {
  if (count > kMaxEntries) Throw(kInvalid, __LINE__, kUnit);
  return count < 0 ? 0 : int16_t(count);
}

// The name of entry i under a format such as "FONT%03d".
struct EntryName {
  char text[32];
  EntryName(const char* format, int16_t i) { FormatText(text, sizeof text, format, int(i)); }
};

// Writes a container with its count ("fontLength %l") and one new child per
// entry, which write fills.
template <typename WriteEntry>
void WriteTable(CStream* document, const char* container, const char* countField, const char* entryFormat,
                int32_t count, WriteEntry write) {
  int16_t n = EntryCount(count);
  CStream table(document, container, 1);
  table.Write(nullptr, 0, countField, {&count});
  for (int16_t i = 0; i < n; i++) {
    CStream entry(&table, EntryName(entryFormat, i).text, 1);
    write(&entry, i);
  }
}

// Finds the container, reads its count (a missing one reads 0) and hands each
// numbered child to read; a missing child raises kNoMemory.
template <typename ReadEntry>
void ReadTable(CStream* document, const char* container, const char* countField, const char* entryFormat,
               ReadEntry read) {
  CStream table(document, container, 0);
  int32_t count = 0;
  table.Read(nullptr, nullptr, countField, {&count});
  int16_t n = EntryCount(count);
  if (n == 0) return;
  CChildIndex children(&table);
  for (int16_t i = 0; i < n; i++) {
    CStream entry(children, EntryName(entryFormat, i).text);
    read(&entry, i);
  }
}

// A heap record with every byte 0; kNoMemory when there is no room.
template <typename Record>
Record* NewCleared() {
  auto* record = static_cast<Record*>(NewBlock(sizeof(Record), __LINE__, kUnit));
  ThrowIfNull(record, __LINE__, kUnit);
  std::memset(static_cast<void*>(record), 0, sizeof(Record));
  return record;
}

// Appends a heap record to a table of pointers, which owns it from then on;
// the record is freed when the table cannot grow.
template <typename Record>
void AppendOwned(CArray* table, Record* record) {
  try {
    table->InsertAt(table->GetCount() + 1, &record, 1);
  } catch (...) {
    FreeAndNull(&record, __LINE__, kUnit);
    throw;
  }
}

template <typename Record>
Record* EntryAt(CArray* table, int32_t index) {
  return *static_cast<Record**>(table->GetItemPtr(index));
}

// --- Fonts.

template <typename FontRecord>
void TransferFont(CStream* view, FontRecord* f) {
  TransferFields(view, f,
                 "XFont_fontUniqueID %d XFont_fontMacFont %d XFont_fontMacSize %d XFont_fontMacFace %t "
                 "XFont_fontMacFlag %d XFont_fontMacLanguage %d XFont_fontRTFNumber %d XFont_fontFamily %d "
                 "XFont_fontCharset %d XFont_fontPanose %s XFont_fontAltName %s XFont_fontPCName %s "
                 "XFont_fontMacName %s",
                 {&f->fontUniqueID, &f->fontMacFont, &f->fontMacSize, &f->fontMacFace, &f->fontMacFlag,
                  &f->fontMacLanguage, &f->fontRTFNumber, &f->fontFamily, &f->fontCharset, &f->fontPanose,
                  &f->fontAltName, &f->fontPCName, &f->fontMacName});
}

// --- Styles.

template <typename StyleRecord>
void TransferStyle(CStream* view, StyleRecord* s) {
  TransferFields(view, s,
                 "XStyle_styleAttr %d XStyle_styleType %d XStyle_styleFlag %d XStyle_styleIndx %l "
                 "XStyle_styleSort %l XStyle_styleBits %l XStyle_styleBase %l XStyle_styleNext %l "
                 "XStyle_styleLink %l XStyle_styleName %s XStyle_styleSubCount %d",
                 {&s->styleAttr, &s->styleType, &s->styleFlag, &s->styleIndx, &s->styleSort, &s->styleBits,
                  &s->styleBase, &s->styleNext, &s->styleLink, &s->styleName, &s->styleSubCount});
}

// One style element into the cleared record, its sub-styles included.
void ReadStyleElement(CStream* element, Style* style) {
  {
    CStream form(element, "styleForm", 0);
    ReadForm(&form, &style->form);
  }
  {
    CStream rule(element, "styleRule", 0);
    ReadRule(&rule, &style->rule);
  }
  {
    CStream page(element, "stylePage", 0);
    ReadPage(&page, &style->page);
  }
  TransferStyle(element, style);
  // The record has room for nine; a negative count has none.
  int16_t count = style->styleSubCount;
  if (count > kMaxSubStyles) count = kMaxSubStyles;
  if (count < 0) count = 0;
  // Slots fill one by one, so that a failure leaves the count saying what the
  // record owns.
  style->styleSubCount = 0;
  for (int16_t j = 0; j < count; j++) {
    style->subStyles[j] = NewCleared<Style>();
    style->styleSubCount = int16_t(j + 1);
    ReadStyle(element, j, style->subStyles[j]);
  }
}

// --- Colours and authors.

template <typename ColorRecord>
void TransferColor(CStream* view, ColorRecord* c) {
  TransferFields(view, c, "color_red %d color_green %d color_blue %d", {&c->red, &c->green, &c->blue});
}

}  // namespace

// --- Fonts.

void WriteFontTable(CStream* document, ParamBlock* block) {
  RenumberFonts(block);
  CFontArray* fonts = block->fonts;
  WriteTable(
      document, "FONTS", "fontLength %l", "FONT%03d", fonts ? fonts->GetCount() : 0,
      [&](CStream* entry, int16_t i) { TransferFont(entry, static_cast<const Font*>(fonts->At(i + 1))); });
}

void ReadFontTable(CStream* document, ParamBlock* block) {
  ThrowIfNull(block->fonts, __LINE__, kUnit);
  ReadTable(document, "FONTS", "fontLength %l", "FONT%03d", [&](CStream* entry, int16_t) {
    Font* font = NewCleared<Font>();
    try {
      TransferFont(entry, font);
    } catch (...) {
      FreeAndNull(&font, __LINE__, kUnit);
      throw;
    }
    // As stored: the table's Add would draw a new id.
    AppendOwned(block->fonts, font);
  });
}

// --- Styles.

void ReadStyleTable(CStream* document, ParamBlock* block) {
  ThrowIfNull(block->styles, __LINE__, kUnit);
  ReadTable(document, "STYLES", "styleLength %l", "STYLE%03d", [&](CStream* entry, int16_t) {
    Style* style = NewCleared<Style>();
    try {
      ReadStyleElement(entry, style);
    } catch (...) {
      FreeStyle(style);
      throw;
    }
    block->styles->Append(style);
  });
}

void ReadStyle(CStream* parent, int16_t index, Style* style) {
  CStream element(parent, EntryName("STYLE%03d", index).text, 0);
  ReadStyleElement(&element, style);
}

// --- Colours.

void WriteColorTable(CStream* document, ParamBlock* block) {
  CColorArray* colors = block->colors;
  WriteTable(document, "COLORS", "colorLength %l", "COLOR%03d", colors ? colors->GetCount() : 0,
             [&](CStream* entry, int16_t i) {
               TransferColor(entry, static_cast<const ColorRGB*>(EntryAt<ColorRGB>(colors, i + 1)));
             });
}

void ReadColorTable(CStream* document, ParamBlock* block) {
  ThrowIfNull(block->colors, __LINE__, kUnit);
  ReadTable(document, "COLORS", "colorLength %l", "COLOR%03d", [&](CStream* entry, int16_t) {
    auto* color = NewCleared<ColorRGB>();
    TransferColor(entry, color);
    // Every entry keeps its place: no test for duplicates or the automatic colour.
    AppendOwned(block->colors, color);
  });
}

// --- Authors.

void WriteAuthorTable(CStream* document, ParamBlock* block) {
  CAuthorArray* authors = block->authors;
  WriteTable(document, "AUTHORS", "authorLength %l", "AUTHOR%03d", authors ? authors->GetCount() : 0,
             [&](CStream* entry, int16_t i) {
               const char* name = EntryAt<char>(authors, i + 1);
               entry->Write(nullptr, 0, "author_name %r", {name});
             });
}

void ReadAuthorTable(CStream* document, ParamBlock* block) {
  ThrowIfNull(block->authors, __LINE__, kUnit);
  ReadTable(document, "AUTHORS", "authorLength %l", "AUTHOR%03d", [&](CStream* entry, int16_t) {
    char* name = nullptr;
    entry->Read(nullptr, nullptr, "author_name %r", {&name});
    // A missing name reads as an empty one, so the entry keeps its place.
    if (!name) name = DuplicateString("");
    ThrowIfNull(name, __LINE__, kUnit);
    AppendOwned(block->authors, name);
  });
}

// --- Background.

void WriteBackground(CStream* document, ParamBlock* block) {
  CStream background(document, "BACKGROUND", 1);
  background.Write(nullptr, 0, "backgroundLength %l", {&block->backgroundLength});
  if (block->backgroundLength <= 0 || !block->background) return;
  char* encoded = nullptr;
  uint32_t encodedLength = 0;
  EncodeBase64(block->background, uint32_t(strnlen(block->background, kBackgroundBytes - 1)), &encoded,
               &encodedLength);
  try {
    background.SetContent(encoded, int32_t(encodedLength));
  } catch (...) {
    FreeAndNull(&encoded, __LINE__, kUnit);
    throw;
  }
  FreeAndNull(&encoded, __LINE__, kUnit);
}

void ReadBackground(CStream* document, ParamBlock* block) {
  CStream background(document, "BACKGROUND", 0);
  int32_t length = 0;
  background.Read(nullptr, nullptr, "backgroundLength %l", {&length});
  block->backgroundLength = 0;
  if (block->background) block->background[0] = 0;
  if (length <= 0 || !block->background) return;

  char* text = nullptr;
  int32_t textLength = 0;
  background.GetContent(&text, &textLength);
  if (!text) return;
  uint8_t* decoded = nullptr;
  uint32_t decodedLength = 0;
  DecodeBase64(text, uint32_t(textLength), &decoded, &decodedLength);
  FreeAndNull(&text, __LINE__, kUnit);
  // The buffer holds 1023 bytes and the NUL; a longer text is damaged, and
  // otherwise the length is what the text holds.
  if (decoded && decodedLength < uint32_t(kBackgroundBytes)) {
    std::memcpy(block->background, decoded, decodedLength);
    block->background[decodedLength] = 0;
    block->backgroundLength = int32_t(decodedLength);
  }
  FreeAndNull(&decoded, __LINE__, kUnit);
}

// --- Theme.

void WriteThemeElement(CStream* document, ParamBlock* block) {
  CStream theme(document, "THEME", 1);
  if (block->theme) block->theme->SkipPart2(&theme);
}

void ReadThemeElement(CStream* document, ParamBlock* block) {
  CStream theme(document, "THEME", 0);
  if (block->theme) block->theme->SkipPart1(&theme);
}
