// Language tables.
#include "foundation/OLanguage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OrvexFolders.h"
#include "platform/kernel.h"

static const char kUnit[] = "OLanguage";

CLanguage* gLanguage = nullptr;

namespace {

// String ids of the table names.
constexpr int16_t kLanguageTableName = 10707;
constexpr int16_t kExceptionTableName = 10708;
constexpr int16_t kBlockTableName = 10709;

constexpr FileTypeCode kTextType = MakeTypeCode('T', 'E', 'X', 'T');
constexpr FileTypeCode kTextCreator = MakeTypeCode('t', 't', 'x', 't');

// Where c first (or last) occurs in [from, end); null when it does not.
const char* FindIn(const char* from, const char* end, char c) {
  if (from >= end) return nullptr;
  return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end - from)));
}
const char* FindLastIn(const char* from, const char* end, char c) {
  for (const char* p = end; p > from;)
    if (*--p == c) return p;
  return nullptr;
}

// Copies [from, to) into a zero-filled slot, cut to what the slot holds.
void CopyField(char* slot, size_t slotSize, const char* from, const char* to) {
  if (from >= to) return;
  size_t length = static_cast<size_t>(to - from);
  if (length > slotSize - 1) length = slotSize - 1;
  std::memcpy(slot, from, length);
}

// A number that starts at text; it ends at the first character that is not one
// of its digits, at the latest at the line feed that ends the line.
uint32_t ReadNumber(const char* text, int16_t radix) {
  int16_t sign;
  return static_cast<uint32_t>(TextToNumber(text, radix, '0', &sign));
}

// A new zeroed item at the end of the table, which grows in one block;
// kNoMemory when it cannot.
template <typename Table>
auto* Append(Table* table) {
  using Item = std::remove_pointer_t<decltype(table->items)>;
  if (table->count == table->room) {
    // A count past what an int32_t doubles to is more than memory holds.
    if (table->room > INT32_MAX / 2) Throw(kNoMemory, __LINE__, kUnit);
    const int32_t room = table->room ? table->room * 2 : 64;
    void* grown = ResizeBlock(table->items, uint64_t(room) * sizeof(Item), __LINE__, kUnit);
    ThrowIfNull(grown, __LINE__, kUnit);
    table->items = static_cast<Item*>(grown);
    table->room = room;
  }
  Item* item = &table->items[table->count++];
  std::memset(static_cast<void*>(item), 0, sizeof(Item));
  return item;
}

template <typename Table>
void Clear(Table* table) {
  FreeAndNull(&table->items, __LINE__, kUnit);
  table->count = 0;
  table->room = 0;
}

// The tag as CompareNames compares names: at each step one '-' passed over and
// the next character folded to lower case. The folded characters are packed
// first one highest, so that two tags' keys compare as CompareNames compares
// the tags. False when the folded tag is longer than an entry's tag can be.
bool FoldTag(const char* tag, uint64_t* key) {
  uint64_t folded = 0;
  int shift = 56;
  for (const char* p = tag;; p++) {
    if (*p == '-') p++;
    auto c = static_cast<uint8_t>(*p);
    if (c == 0) break;
    if (shift < 64 - 8 * (kLanguageTagSize - 1)) return false;
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + ('a' - 'A'));
    folded |= uint64_t(c) << shift;
    shift -= 8;
  }
  *key = folded;
  return true;
}

// Adds the ranges of the table to the tree in the order of its lines; a
// range whose first number is there already is passed over.
template <typename Table>
void AddRanges(CNumTree* tree, Table* table) {
  for (int32_t i = 0; i < table->count; i++) {
    CharRangeEntry* entry = &table->items[i];
    if (tree->Add(entry->first, entry->last, reinterpret_cast<TreeValue>(entry)) == kTreeNoMemory)
      Throw(kNoMemory, __LINE__, kUnit);
  }
}

// Reads the table named by the string id from the program's folder whole,
// terminates its text and hands each line that ends with a line feed to
// handler(start, feed). A NUL byte ends the text.
template <typename Handler>
void ReadTable(int16_t nameId, Handler handler) {
  char name[256];
  LoadResourceText(name, nameId);
  CFile* file = nullptr;
  char* text = nullptr;
  try {
    file = new CFile(name, GetProgramFolder(), kTextType, kTextCreator, 1, 0, GENERIC_READ, GENERIC_READ);
    ThrowIfError(file->Open(), __LINE__, kUnit);
    uint32_t size = 0;
    ThrowIfError(file->GetSize(&size), __LINE__, kUnit);
    uint64_t room = uint64_t(size) + 1;
    text = static_cast<char*>(NewBlock(room, __LINE__, kUnit));
    ThrowIfNull(text, __LINE__, kUnit);
    // A file that shrank since GetSize leaves the rest of the block zero.
    std::memset(text, 0, room);
    ThrowIfError(file->Read(text, size, FILE_BEGIN, 0), __LINE__, kUnit);
    text[size] = 0;
    for (const char* line = text;;) {
      const char* feed = std::strchr(line, '\n');
      if (!feed) break;
      handler(line, feed);
      line = feed + 1;
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    Dispose(&file);
    FreeAndNull(&text, __LINE__, kUnit);
    throw;
  }
  Dispose(&file);
  FreeAndNull(&text, __LINE__, kUnit);
}

}  // namespace

CLanguage::CLanguage() : exceptions(nullptr), blocks(nullptr) {
  try {
    LoadLanguages();
    LoadExceptions();
    LoadBlocks();
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    DisposeTables();
    throw;
  }
  gLanguage = this;
}

CLanguage::~CLanguage() {
  DisposeTables();
  if (gLanguage == this) gLanguage = nullptr;
}

void CLanguage::DisposeTables() {
  fKnownMade = false;
  Clear(&fLanguages);
  Clear(&fLanguageKeys);
  Dispose(&exceptions);
  Clear(&fExceptions);
  Dispose(&blocks);
  Clear(&fBlocks);
}

// "[tag] Name id" lines, each followed by up to four " [Code] Script name" lines.
void CLanguage::LoadLanguages() {
  Clear(&fLanguages);
  Clear(&fLanguageKeys);
  LanguageEntry* pending = nullptr;
  int16_t scriptCount = 0;
  ReadTable(kLanguageTableName, [&](const char* line, const char* end) {
    if (line < end && *line == '[') {
      pending = nullptr;
      const char* close = FindIn(line, end, ']');
      if (!close) return;  // dropped, and its script lines with it
      pending = Append(&fLanguages);
      scriptCount = 0;
      CopyField(pending->tag, sizeof pending->tag, line + 1, close);
      const char* firstBlank = FindIn(line, end, ' ');
      const char* lastBlank = FindLastIn(line, end, ' ');
      if (lastBlank && lastBlank[1] >= '0' && lastBlank[1] <= '9')
        pending->id = static_cast<int16_t>(ReadNumber(lastBlank + 1, 10));
      if (firstBlank && lastBlank > firstBlank)
        CopyField(pending->name, sizeof pending->name, firstBlank + 1, lastBlank);
    } else if (line < end && *line == ' ') {
      if (!pending || scriptCount >= kScriptSlots) return;
      ScriptEntry& script = pending->scripts[scriptCount++];
      const char* open = FindIn(line, end, '[');
      if (open) {
        size_t length = static_cast<size_t>(end - (open + 1));
        std::memcpy(script.code, open + 1, length < sizeof script.code ? length : sizeof script.code);
      }
      const char* close = FindIn(line, end, ']');
      if (close && close + 2 <= end) CopyField(script.name, sizeof script.name, close + 2, end);
    }
  });
  // The keys sorted by tag and, among tags that compare alike, by line: the
  // first of those stays.
  for (int32_t i = 0; i < fLanguages.count; i++) {
    uint64_t folded = 0;
    if (!FoldTag(fLanguages.items[i].tag, &folded)) continue;
    LanguageKey* key = Append(&fLanguageKeys);
    key->folded = folded;
    key->position = i;
  }
  LanguageKey* keys = fLanguageKeys.items;
  std::sort(keys, keys + fLanguageKeys.count, [](const LanguageKey& a, const LanguageKey& b) {
    return a.folded != b.folded ? a.folded < b.folded : a.position < b.position;
  });
  int32_t kept = 0;
  for (int32_t i = 0; i < fLanguageKeys.count; i++)
    if (kept == 0 || keys[kept - 1].folded != keys[i].folded) keys[kept++] = keys[i];
  fLanguageKeys.count = kept;
}

// "code name; encoding" lines, hexadecimal numbers.
void CLanguage::LoadExceptions() {
  fKnownMade = false;
  Dispose(&exceptions);
  Clear(&fExceptions);
  exceptions = new CNumTree;
  ReadTable(kExceptionTableName, [&](const char* line, const char* end) {
    if (line < end && *line == '#') return;
    const char* blank = FindIn(line, end, ' ');
    const char* semicolon = FindIn(line, end, ';');
    if (!blank || !semicolon) return;
    CharRangeEntry* entry = Append(&fExceptions);
    entry->first = entry->last = ReadNumber(line, 16);
    CopyField(entry->name, sizeof entry->name, blank + 1, semicolon);
    if (semicolon + 2 <= end) entry->value = ReadNumber(semicolon + 2, 16);
  });
  AddRanges(exceptions, &fExceptions);
}

// "first..last; name; encoding" lines, hexadecimal numbers.
void CLanguage::LoadBlocks() {
  fKnownMade = false;
  Dispose(&blocks);
  Clear(&fBlocks);
  blocks = new CNumTree;
  ReadTable(kBlockTableName, [&](const char* line, const char* end) {
    if (line < end && *line == '#') return;
    const char* dot = FindIn(line, end, '.');
    const char* semicolon = dot ? FindIn(dot, end, ';') : nullptr;
    if (!semicolon) return;
    CharRangeEntry* entry = Append(&fBlocks);
    entry->first = ReadNumber(line, 16);
    entry->last = ReadNumber(dot + 2, 16);  // dot + 2 <= semicolon < end
    const char* second = FindIn(semicolon + 1, end, ';');
    if (second) {
      CopyField(entry->name, sizeof entry->name, semicolon + 2, second);
      if (second + 2 <= end) entry->value = ReadNumber(second + 2, 16);
    }
  });
  AddRanges(blocks, &fBlocks);
}

int32_t CLanguage::PlainCharEncoding(int32_t) { return 0; }

int32_t CLanguage::ReservedOpA(int32_t, int32_t) { return 0; }

int32_t CLanguage::ReservedOpB(int32_t, int32_t, int32_t, int32_t) { return 0; }

LanguageEntry* CLanguage::FindTag(const char* tag) {
  uint64_t folded = 0;
  if (!FoldTag(tag, &folded)) return nullptr;
  const LanguageKey* keys = fLanguageKeys.items;
  const LanguageKey* end = keys + fLanguageKeys.count;
  const LanguageKey* key = std::lower_bound(
      keys, end, folded, [](const LanguageKey& k, uint64_t value) { return k.folded < value; });
  if (key == end || key->folded != folded) return nullptr;
  return &fLanguages.items[key->position];
}

LanguageEntry* CLanguage::FindLanguage(const char* tag) {
  if (!tag) return nullptr;
  // A regional tag that has an entry of its own names it.
  if (std::strchr(tag, '-'))
    if (LanguageEntry* entry = FindTag(tag)) return entry;
  // Else the language is the part before the first '-'; a longer one names no entry.
  char language[256];
  size_t length = std::strcspn(tag, "-");
  if (length >= sizeof language) return nullptr;
  std::memcpy(language, tag, length);
  language[length] = 0;
  return FindTag(language);
}

int16_t CLanguage::LanguageId(const char* tag) {
  if (tag && *tag >= '0' && *tag <= '9') return static_cast<int16_t>(ReadNumber(tag, 10));
  LanguageEntry* entry = FindLanguage(tag);
  return entry ? entry->id : 0x409;
}

uint32_t CLanguage::ScriptCode(const char* tag) {
  LanguageEntry* entry = FindLanguage(tag);
  return entry ? MakeScriptCode(entry->scripts[0].code) : MakeScriptCode("Latn");
}

TextEncoding CLanguage::TableEncoding(UniChar character, bool* byLanguage) {
  *byLanguage = false;
  TreeValue value = 0;
  if (exceptions && exceptions->Find(character, &value) == kTreeDone)
    return reinterpret_cast<CharRangeEntry*>(value)->value;
  if (!blocks || blocks->Find(character, &value) != kTreeDone) return kWesternEncoding;
  TextEncoding encoding = reinterpret_cast<CharRangeEntry*>(value)->value;
  if (encoding == 0) return kWesternEncoding;
  *byLanguage = encoding == kHanEncoding;
  return encoding;
}

TextEncoding CLanguage::CharEncoding(UniChar character, int16_t languageId) {
  bool byLanguage = false;
  TextEncoding encoding;
  if (character < kKnownUnits) {
    if (!fKnownMade) {
      for (int unit = 0; unit < kKnownUnits; unit++) {
        fKnown[unit].encoding = TableEncoding(UniChar(unit), &fKnown[unit].byLanguage);
      }
      fKnownMade = true;
    }
    encoding = fKnown[character].encoding;
    byLanguage = fKnown[character].byLanguage;
  } else {
    encoding = TableEncoding(character, &byLanguage);
  }
  if (!byLanguage) return encoding;
  switch (languageId) {
    case 0x404:
      return 0x423;  // traditional Chinese
    case 0x412:
      return 0x422;  // Korean
    case 0x804:
      return 0x421;  // simplified Chinese
    default:
      return 0x420;  // Japanese, also for any other language
  }
}

void CreateLanguage() { gLanguage = new CLanguage(); }
