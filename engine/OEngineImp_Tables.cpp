// The document tables of "Velmora" in both directions: fonts, styles, colours,
// authors, the background and the theme element. Every table is a container
// with a count attribute and one numbered child per entry; the readers find
// the children through one index of the container, so a table reads in
// n log n, and rebuild each entry in its written place.
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "engine/OEngine.h"
#include "engine/OEngineImp.h"
#include "foundation/OEscape.h"
#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "model/OPicture.h"
#include "model/OTheme.h"
#include "records/OStoryForm.h"
#include "records/OStoryPage.h"
#include "records/OStoryRecordHelpers.h"
#include "records/OStoryRecordTexts.h"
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

// The name of entry i under a format such as "FONT%03d". A format that ends
// in "%03d" is put together here, its digits without the formatter.
struct EntryName {
  char text[32];
  EntryName(const char* format, int16_t i) {
    const char* percent = std::strchr(format, '%');
    const size_t prefix = percent ? size_t(percent - format) : 0;
    if (i < 0 || !percent || std::strcmp(percent, "%03d") != 0 || prefix + 6 > sizeof text) {
      FormatText(text, sizeof text, format, int(i));
      return;
    }
    std::memcpy(text, format, prefix);
    char* at = text + prefix;
    if (i < 100) *at++ = '0';
    if (i < 10) *at++ = '0';
    *PutDecimalDigits(at, uint64_t(i)) = 0;
  }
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
    entry.Keep();
  }
}

// Finds the container, reads its count (a missing one reads 0) and hands the
// index of its children and the name of each numbered entry to visit.
template <typename Visit>
void VisitTable(CStream* document, const char* container, const char* countField, const char* entryFormat,
                Visit visit) {
  CStream table(document, container, 0);
  int32_t count = 0;
  table.Read(nullptr, nullptr, countField, {&count});
  int16_t n = EntryCount(count);
  if (n == 0) return;
  CChildIndex children(&table);
  for (int16_t i = 0; i < n; i++) visit(children, EntryName(entryFormat, i).text, i);
}

// Hands each numbered child of the table to read; a missing child raises
// kNoMemory.
template <typename ReadEntry>
void ReadTable(CStream* document, const char* container, const char* countField, const char* entryFormat,
               ReadEntry read) {
  VisitTable(document, container, countField, entryFormat,
             [&](const CChildIndex& children, const char* name, int16_t i) {
               CStream entry(children, name);
               read(&entry, i);
             });
}

// A heap record with every byte 0; kNoMemory when there is no room.
template <typename Record>
Record* NewCleared() {
  auto* record = static_cast<Record*>(NewBlock(sizeof(Record), __LINE__, kUnit));
  ThrowIfNull(record, __LINE__, kUnit);
  std::memset(static_cast<void*>(record), 0, sizeof(Record));
  return record;
}

// A style read in part given back to its cleared state: its sub-styles go.
void ClearStyle(Style* style) {
  for (int16_t j = 0; j < style->styleSubCount && j < kMaxSubStyles; j++) {
    if (style->subStyles[j]) FreeStyle(style->subStyles[j]);
  }
  std::memset(static_cast<void*>(style), 0, sizeof(Style));
}

template <typename Record>
Record* EntryAt(CArray* table, int32_t index) {
  return *static_cast<Record**>(table->GetItemPtr(index));
}

// --- Fonts.

template <typename View, typename FontRecord>
void TransferFont(View* view, FontRecord* f) {
  TransferFields(view, f,
                 "XFont_fontUniqueID %d XFont_fontMacFont %d XFont_fontMacSize %d XFont_fontMacFace %t "
                 "XFont_fontMacFlag %d XFont_fontMacLanguage %d XFont_fontRTFNumber %d XFont_fontFamily %d "
                 "XFont_fontCharset %d XFont_fontPanose %s XFont_fontAltName %s XFont_fontPCName %s "
                 "XFont_fontMacName %s",
                 {&f->fontUniqueID, &f->fontMacFont, &f->fontMacSize, &f->fontMacFace, &f->fontMacFlag,
                  &f->fontMacLanguage, &f->fontRTFNumber, &f->fontFamily, &f->fontCharset, &f->fontPanose,
                  &f->fontAltName, &f->fontPCName, &f->fontMacName});
}

// A view of the entry's element, for reading it as an element.
struct EntryElement : CStream {
  explicit EntryElement(xmlNodePtr node) : CStream(nullptr, nullptr, 0) { Attach(node); }
};

// Reads each numbered entry of a table into a new record of zeros, from the
// text it is kept as where that text is of its writer's form, else from its
// element, and appends the record, as stored, to table; a missing entry
// raises kNoMemory. transfer(view, record) writes a const record and reads
// another, on either view.
template <typename Record, typename Transfer>
void ReadKeptTable(CStream* document, const char* container, const char* countField, const char* entryFormat,
                   CArray* table, Transfer transfer) {
  VisitTable(document, container, countField, entryFormat,
             [&](const CChildIndex& children, const char* name, int16_t) {
               xmlNodePtr node = children.Find(name);
               ThrowIfNull(node, __LINE__, kUnit);
               Record* record = NewCleared<Record>();
               try {
                 // A reading text view fills the fields that it is given to
                 // write.
                 const std::string* text = KeptTextOf(node);
                 if (!text || !ReadWrittenText(*text, name, [&](CTextView* view) {
                       transfer(view, static_cast<const Record*>(record));
                     })) {
                   std::memset(static_cast<void*>(record), 0, sizeof *record);
                   EntryElement entry(node);
                   transfer(&entry, record);
                 }
               } catch (...) {
                 FreeAndNull(&record, __LINE__, kUnit);
                 throw;
               }
               // As stored: the table's Add would draw a new id.
               AppendOwnedRecord(table, record);
             });
}

// --- Styles.

template <typename StyleRecord>
void TransferStyle(CStream* view, StyleRecord* s) {
  TransferFields(view, s, kStyleFields,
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

template <typename View, typename ColorRecord>
void TransferColor(View* view, ColorRecord* c) {
  TransferFields(view, c, "color_red %d color_green %d color_blue %d", {&c->red, &c->green, &c->blue});
}

// --- Lists.

template <typename View, typename LevelRecord>
void TransferLevel(View* view, LevelRecord* l) {
  TransferFields(view, l, kLevelFields,
                 {&l->levelStartAt, &l->levelNfc, &l->levelJc, &l->levelNfcn, &l->levelJcn, &l->levelOld,
                  &l->levelPrev, &l->levelPrevSpace, &l->levelIndent, &l->levelSpace, &l->levelnumbers,
                  &l->levelTplc, &l->levelTentative, &l->levelFollow, &l->levelLegal, &l->levelNoRestart,
                  &l->levelHasPicture, &l->levelPicture});
}

template <typename View, typename ListDefRecord>
void TransferListDef(View* view, ListDefRecord* d) {
  TransferFields(view, d,
                 "XListDef_listDefId %l XListDef_listId %l XListDef_listTemplateId %l XListDef_listSimple %d "
                 "XListDef_listMultiLevel %d XListDef_listHybrid %d XListDef_listRestartHdn %d "
                 "XListDef_listName %s XListDef_listStyleId %s XListDef_listStyleName %s",
                 {&d->listDefId, &d->listId, &d->listTemplateId, &d->listSimple, &d->listMultiLevel,
                  &d->listHybrid, &d->listRestartHdn, &d->listName, &d->listStyleId, &d->listStyleName});
}

template <typename View, typename ListOvrRecord>
void TransferListOvr(View* view, ListOvrRecord* o) {
  TransferFields(view, o, "XListOvr_listIlst %l XListOvr_listIlfo %l XListOvr_listOverrideCount %d",
                 {&o->listIlst, &o->listIlfo, &o->listOverrideCount});
  static constexpr const char* kStartFields[] = {
      "XListOvr_startOverride000 %d", "XListOvr_startOverride001 %d", "XListOvr_startOverride002 %d",
      "XListOvr_startOverride003 %d", "XListOvr_startOverride004 %d", "XListOvr_startOverride005 %d",
      "XListOvr_startOverride006 %d", "XListOvr_startOverride007 %d", "XListOvr_startOverride008 %d",
  };
  static_assert(std::size(kStartFields) == size_t(kListLevels), "one list per level");
  for (int16_t j = 0; j < kListLevels; j++) TransferFields(view, o, kStartFields[j], {&o->startOverride[j]});
}

// A list definition's or override's fields, written from a const record or
// read into another, on either view.
constexpr auto kListDefFields = [](auto* view, auto* record) { TransferListDef(view, record); };
constexpr auto kListOvrFields = [](auto* view, auto* record) { TransferListOvr(view, record); };

template <typename PicRecord>
void TransferListPic(CStream* view, PicRecord* p) {
  TransferFields(view, p, "XListPic_listPicBulletId %l", {&p->listPicBulletId});
}

// The records of a list table that the block's array holds: kInvalid for a
// count that claims more.
template <typename Record>
void CheckHeld(const Record* records, int16_t count) {
  if (count <= 0) return;
  if (!records || BlockSize(records) / int64_t(sizeof(Record)) < count) Throw(kInvalid, __LINE__, kUnit);
}

// Writes one list table: its count on "LISTS", then one new child per record.
template <typename Record, typename WriteEntry>
void WriteList(CStream* lists, const char* countField, const char* entryFormat, const Record* records,
               int16_t count, WriteEntry write) {
  CheckHeld(records, count);
  lists->Write(nullptr, 0, countField, {&count});
  for (int16_t i = 0; i < count; i++) {
    CStream entry(lists, EntryName(entryFormat, i).text, 1);
    write(&entry, &records[i]);
    entry.Keep();
  }
}

// Reads one list table into a new cleared array, which the block owns from
// its allocation on (with *count saying how many records it holds), handing
// read each entry's element and record. The last
// entry is looked for first, so a count that the file does not back costs no
// allocation.
template <typename Record, typename ReadEntry>
void ReadList(CStream* lists, const CChildIndex& children, const char* countField, const char* entryFormat,
              Record** records, int16_t* count, ReadEntry read) {
  // The count is written in 16 bits; it is read wide, so that a stored count
  // beyond them is refused instead of wrapping.
  int32_t stored = 0;
  lists->Read(nullptr, nullptr, countField, {&stored});
  int16_t n = EntryCount(stored);
  if (n == 0) return;
  ThrowIfNull(children.Find(EntryName(entryFormat, int16_t(n - 1)).text), __LINE__, kUnit);
  uint64_t bytes = uint64_t(n) * sizeof(Record);
  auto* block = static_cast<Record*>(NewBlock(bytes, __LINE__, kUnit));
  ThrowIfNull(block, __LINE__, kUnit);
  std::memset(static_cast<void*>(block), 0, bytes);
  *records = block;
  *count = n;
  for (int16_t i = 0; i < n; i++) {
    xmlNodePtr node = children.Find(EntryName(entryFormat, i).text);
    ThrowIfNull(node, __LINE__, kUnit);
    read(node, &block[i]);
  }
}

// The level at index written on a text view, as WriteLevel writes it on an
// element but for the colours, which the caller enters; false when the view
// cannot take it.
bool WriteLevelText(CTextView* parent, int16_t index, const ListLevel* level) {
  // The view keeps the name for its end tag.
  const EntryName name("LEVEL%03d", index);
  CTextView element(parent, name.text, 1);
  TransferLevel(&element, level);
  element.WriteText(level->levelText, LevelTextUnits(level));
  {
    CTextView form(&element, "levelForm", 1);
    if (WriteForm(&form, &level->levelStyle.form) != 0) return false;
  }
  CTextView rule(&element, "levelRule", 1);
  return WriteRule(&rule, &level->levelStyle.rule) == 0;
}

// The level at index read from a text view into a cleared level, as
// ReadLevel reads it from an element; false when the text is not of the form
// WriteLevelText writes.
bool ReadLevelText(CTextView* parent, int16_t index, ListLevel* level) {
  // The view keeps the name for its end tag.
  const EntryName name("LEVEL%03d", index);
  CTextView element(parent, name.text, 0);
  // A reading view fills the fields that it is given to write.
  TransferLevel(&element, static_cast<const ListLevel*>(level));
  UniChar* text = nullptr;
  int32_t length = 0;
  element.ReadText(&text, &length);
  if (text) {
    level->levelText = text;
    level->levelTextLength = uint32_t(length);
  }
  {
    CTextView form(&element, "levelForm", 0);
    if (ReadForm(&form, &level->levelStyle.form) != 0) return false;
  }
  CTextView rule(&element, "levelRule", 0);
  return ReadRule(&rule, &level->levelStyle.rule) == 0;
}

// A list entry with its levels kept as its text, written straight by
// transfer and WriteLevelText, its levels' colours then entered as
// WriteLevels enters them; false, with nothing changed, when it cannot be.
template <typename Record, typename Transfer>
bool KeepListEntryAsText(CStream* entry, const Record* record, ParamBlock* block, Transfer transfer) {
  if (!KeepAsWrittenText(entry, [&](CTextView* view) {
        transfer(view, record);
        for (int16_t j = 0; j < kListLevels; j++)
          if (!WriteLevelText(view, j, &record->levels[j])) return false;
        return true;
      }))
    return false;
  for (int16_t j = 0; j < kListLevels; j++) {
    AddFormColors(&record->levels[j].levelStyle.form, block);
    AddRuleColors(&record->levels[j].levelStyle.rule, block);
  }
  return true;
}

// A list entry read from the text it is kept as, when that text is of the
// form KeepListEntryAsText writes, into a cleared record, its levels then
// offered to the pool as ReadLevels offers them; false, with the record
// cleared again, when it is not.
template <typename Record, typename Transfer>
bool ReadListEntryText(xmlNodePtr node, Record* record, CLevelPool* pool, Transfer transfer) {
  const std::string* text = KeptTextOf(node);
  if (!text) return false;
  bool read = false;
  try {
    read = ReadWrittenText(*text, reinterpret_cast<const char*>(node->name), [&](CTextView* view) {
      transfer(view, static_cast<const Record*>(record));
      for (int16_t j = 0; j < kListLevels; j++)
        if (!ReadLevelText(view, j, &record->levels.Edit(j))) return false;
      return true;
    });
  } catch (...) {
    record->levels.Free();
    throw;
  }
  if (!read) {
    record->levels.Free();
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    return false;
  }
  for (int16_t j = 0; j < kListLevels; j++) {
    record->levels.DropIfCleared(j);
    pool->Share(&record->levels, j);
  }
  return true;
}

void WriteLevels(CStream* element, const ListLevels& levels, ParamBlock* block) {
  for (int16_t j = 0; j < kListLevels; j++) WriteLevel(element, j, &levels[j], block);
}

// A level that reads back cleared is not kept: it reads as one never given.
void ReadLevels(CStream* element, ListLevels* levels, CLevelPool* pool) {
  for (int16_t j = 0; j < kListLevels; j++) {
    ReadLevel(element, j, &levels->Edit(j));
    levels->DropIfCleared(j);
    pool->Share(levels, j);
  }
}

}  // namespace

// --- Fonts.

void WriteFontTable(CStream* document, ParamBlock* block) {
  RenumberFonts(block);
  CFontArray* fonts = block->fonts;
  WriteTable(document, "FONTS", "fontLength %l", "FONT%03d", fonts ? fonts->GetCount() : 0,
             [&](CStream* entry, int16_t i) {
               const Font* font = fonts->At(i + 1);
               if (!KeepAsWrittenText(entry, [&](CTextView* view) { TransferFont(view, font); }))
                 TransferFont(entry, font);
             });
}

void ReadFontTable(CStream* document, ParamBlock* block) {
  ThrowIfNull(block->fonts, __LINE__, kUnit);
  ReadKeptTable<Font>(document, "FONTS", "fontLength %l", "FONT%03d", block->fonts,
                      [](auto* view, auto* font) { TransferFont(view, font); });
}

// --- Styles.

void WriteStyleTable(CStream* document, ParamBlock* block) {
  CStyleArray* styles = block->styles;
  int32_t count = styles ? styles->GetCount() : 0;
  int16_t n = EntryCount(count);
  CStream table(document, "STYLES", 1);
  table.Write(nullptr, 0, "styleLength %l", {&count});
  // The records the table repeats are written once.
  CStyleRecordTexts texts;
  for (int16_t i = 0; i < n; i++) WriteStyle(&table, i, styles->At(i + 1), block, &texts);
}

void ReadStyleTable(CStream* document, ParamBlock* block) {
  ThrowIfNull(block->styles, __LINE__, kUnit);
  CStream table(document, "STYLES", 0);
  int32_t count = 0;
  table.Read(nullptr, nullptr, "styleLength %l", {&count});
  int16_t n = EntryCount(count);
  if (n == 0) return;
  CChildIndex children(&table);
  // One record of zeros is read into for every entry; the table gives it back
  // as zeros.
  Style* style = NewCleared<Style>();
  ScopeExit release([&] { FreeStyle(style); });
  // The texts the table repeats are read once.
  CStyleRecordTexts texts;
  for (int16_t i = 0; i < n; i++) {
    EntryName name("STYLE%03d", i);
    xmlNodePtr node = children.Find(name.text);
    ThrowIfNull(node, __LINE__, kUnit);
    // An entry kept as the text its writer made is read from that text; one
    // of another form is read as its element.
    const std::string* text = KeptTextOf(node);
    if (!text || !ReadStyleText(*text, name.text, style, block->styles, &texts)) {
      ClearStyle(style);
      CStream entry(nullptr, nullptr, 0);
      entry.Attach(node);
      ReadStyleElement(&entry, style);
    }
    block->styles->AppendAndClear(style);
  }
}

void ReadStyle(CStream* parent, int16_t index, Style* style) {
  CStream element(parent, EntryName("STYLE%03d", index).text, 0);
  ReadStyleElement(&element, style);
}

// --- Lists.

void WriteListTables(CStream* document, ParamBlock* block) {
  CStream lists(document, "LISTS", 1);
  // An entry with levels, as its kept text where the text can hold it.
  auto withLevels = [block](auto transfer) {
    return [block, transfer](CStream* entry, const auto* record) {
      if (KeepListEntryAsText(entry, record, block, transfer)) return;
      transfer(entry, record);
      WriteLevels(entry, record->levels, block);
    };
  };
  WriteList(&lists, "listDefCount %d", "LISTDEF%03d", block->listDefs, block->listDefCount,
            withLevels(kListDefFields));
  WriteList(&lists, "listOvrCount %d", "LISTOVR%03d", block->listOvrs, block->listOvrCount,
            withLevels(kListOvrFields));
  WriteList(&lists, "listPicCount %d", "LISTPIC%03d", block->listPics, block->listPicCount,
            [&](CStream* entry, const ListPic* pic) {
              if (pic->picture) pic->picture->Store(entry);
              TransferListPic(entry, pic);
            });
}

void ReadListTables(CStream* document, ParamBlock* block) {
  CStream lists(document, "LISTS", 0);
  CChildIndex children(&lists);
  // Alike levels of many lists share one record.
  CLevelPool pool;
  // An entry with levels, from its kept text where that text reads whole.
  auto withLevels = [&pool](auto transfer) {
    return [&pool, transfer](xmlNodePtr node, auto* record) {
      if (ReadListEntryText(node, record, &pool, transfer)) return;
      EntryElement entry(node);
      transfer(&entry, record);
      ReadLevels(&entry, &record->levels, &pool);
    };
  };
  ReadList(&lists, children, "listDefCount %l", "LISTDEF%03d", &block->listDefs, &block->listDefCount,
           withLevels(kListDefFields));
  ReadList(&lists, children, "listOvrCount %l", "LISTOVR%03d", &block->listOvrs, &block->listOvrCount,
           withLevels(kListOvrFields));
  ReadList(&lists, children, "listPicCount %l", "LISTPIC%03d", &block->listPics, &block->listPicCount,
           [&](xmlNodePtr node, ListPic* pic) {
             EntryElement entry(node);
             // Every entry gets a picture, an empty one when nothing was stored.
             pic->picture = new CPicture(&entry);
             TransferListPic(&entry, pic);
           });
}

void ReadLevel(CStream* parent, int16_t index, ListLevel* level) {
  CStream element(parent, EntryName("LEVEL%03d", index).text, 0);
  UniChar* text = nullptr;
  int32_t length = 0;
  element.Read(&text, &length, nullptr);
  if (text) {
    // The level owns its text from here on, also when reading fails later.
    FreeAndNull(&level->levelText, __LINE__, kUnit);
    level->levelText = text;
    level->levelTextLength = uint32_t(length);
  }
  TransferLevel(&element, level);
  {
    CStream form(&element, "levelForm", 0);
    ReadForm(&form, &level->levelStyle.form);
  }
  CStream rule(&element, "levelRule", 0);
  ReadRule(&rule, &level->levelStyle.rule);
}

// --- Colours.

void WriteColorTable(CStream* document, ParamBlock* block) {
  CColorArray* colors = block->colors;
  // The styles and lists may have brought one colour too many.
  if (colors && colors->Refused()) Refuse(kPastLimitReason, kTableEntriesLimit, __LINE__, kUnit);
  WriteTable(document, "COLORS", "colorLength %l", "COLOR%03d", colors ? colors->GetCount() : 0,
             [&](CStream* entry, int16_t i) {
               const ColorRGB* color = EntryAt<ColorRGB>(colors, i + 1);
               if (!KeepAsWrittenText(entry, [&](CTextView* view) { TransferColor(view, color); }))
                 TransferColor(entry, color);
             });
}

void ReadColorTable(CStream* document, ParamBlock* block) {
  ThrowIfNull(block->colors, __LINE__, kUnit);
  // Every entry keeps its place: no test for duplicates or the automatic colour.
  ReadKeptTable<ColorRGB>(document, "COLORS", "colorLength %l", "COLOR%03d", block->colors,
                          [](auto* view, auto* color) { TransferColor(view, color); });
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
    AppendOwnedRecord(block->authors, name);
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
