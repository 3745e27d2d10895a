// Language tables.
#include "foundation/OLanguage.h"

#include <cstring>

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

template <typename Entry>
Entry* NewEntry() {
  auto* entry = static_cast<Entry*>(NewBlock(sizeof(Entry), __LINE__, kUnit));
  ThrowIfNull(entry, __LINE__, kUnit);
  std::memset(entry, 0, sizeof(Entry));
  return entry;
}

// Frees the entry unless the tree took it; a tree without memory raises.
template <typename Entry>
void Keep(int16_t status, Entry* entry) {
  if (status == kTreeDone) return;
  FreeAndNull(&entry, __LINE__, kUnit);
  if (status == kTreeNoMemory) Throw(kNoMemory, __LINE__, kUnit);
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

// Frees the entries that a tree's values point to, walking its nodes without
// recursion (an unbalanced tree can be deep).
template <typename Node>
void FreeEntries(Node* node) {
  Node* from = nullptr;
  while (node) {
    Node* next;
    if (from == node->parent) {
      void* entry = reinterpret_cast<void*>(node->value);
      FreeAndNull(&entry, __LINE__, kUnit);
      node->value = 0;
      next = node->left ? node->left : node->right ? node->right : node->parent;
    } else if (from == node->left && node->right) {
      next = node->right;
    } else {
      next = node->parent;
    }
    from = node;
    node = next;
  }
}

template <typename Tree>
void DisposeTree(Tree** tree) {
  if (*tree) FreeEntries((*tree)->fRoot);
  Dispose(tree);
}

}  // namespace

CLanguage::CLanguage() : languages(nullptr), exceptions(nullptr), blocks(nullptr) {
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
  DisposeTree(&languages);
  DisposeTree(&exceptions);
  DisposeTree(&blocks);
}

// "[tag] Name id" lines, each followed by up to four " [Code] Script name" lines.
void CLanguage::LoadLanguages() {
  DisposeTree(&languages);
  languages = new CLitTree;
  LanguageEntry* pending = nullptr;
  int16_t scriptCount = 0;
  auto enter = [&]() {
    if (!pending) return;
    LanguageEntry* entry = pending;
    pending = nullptr;
    Keep(languages->Add(entry->tag, reinterpret_cast<TreeValue>(entry)), entry);
  };
  try {
    ReadTable(kLanguageTableName, [&](const char* line, const char* end) {
      if (line < end && *line == '[') {
        enter();
        const char* close = FindIn(line, end, ']');
        if (!close) return;  // dropped, and its script lines with it
        pending = NewEntry<LanguageEntry>();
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
    enter();
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    FreeAndNull(&pending, __LINE__, kUnit);
    throw;
  }
}

// "code name; encoding" lines, hexadecimal numbers.
void CLanguage::LoadExceptions() {
  fKnownMade = false;
  DisposeTree(&exceptions);
  exceptions = new CNumTree;
  ReadTable(kExceptionTableName, [&](const char* line, const char* end) {
    if (line < end && *line == '#') return;
    const char* blank = FindIn(line, end, ' ');
    const char* semicolon = FindIn(line, end, ';');
    if (!blank || !semicolon) return;
    auto* entry = NewEntry<CharRangeEntry>();
    entry->first = entry->last = ReadNumber(line, 16);
    CopyField(entry->name, sizeof entry->name, blank + 1, semicolon);
    if (semicolon + 2 <= end) entry->value = ReadNumber(semicolon + 2, 16);
    Keep(exceptions->Add(entry->first, entry->last, reinterpret_cast<TreeValue>(entry)), entry);
  });
}

// "first..last; name; encoding" lines, hexadecimal numbers.
void CLanguage::LoadBlocks() {
  fKnownMade = false;
  DisposeTree(&blocks);
  blocks = new CNumTree;
  ReadTable(kBlockTableName, [&](const char* line, const char* end) {
    if (line < end && *line == '#') return;
    const char* dot = FindIn(line, end, '.');
    const char* semicolon = dot ? FindIn(dot, end, ';') : nullptr;
    if (!semicolon) return;
    auto* entry = NewEntry<CharRangeEntry>();
    entry->first = ReadNumber(line, 16);
    entry->last = ReadNumber(dot + 2, 16);  // dot + 2 <= semicolon < end
    const char* second = FindIn(semicolon + 1, end, ';');
    if (second) {
      CopyField(entry->name, sizeof entry->name, semicolon + 2, second);
      if (second + 2 <= end) entry->value = ReadNumber(second + 2, 16);
    }
    Keep(blocks->Add(entry->first, entry->last, reinterpret_cast<TreeValue>(entry)), entry);
  });
}

int32_t CLanguage::PlainCharEncoding(int32_t) { return 0; }

int32_t CLanguage::ReservedOpA(int32_t, int32_t) { return 0; }

int32_t CLanguage::ReservedOpB(int32_t, int32_t, int32_t, int32_t) { return 0; }

LanguageEntry* CLanguage::FindLanguage(const char* tag) {
  if (!tag || !languages) return nullptr;
  TreeValue value = 0;
  // A regional tag that has an entry of its own names it.
  if (std::strchr(tag, '-') && languages->Find(tag, &value) == kTreeDone)
    return reinterpret_cast<LanguageEntry*>(value);
  // Else the language is the part before the first '-'; a longer one names no entry.
  char language[256];
  size_t length = std::strcspn(tag, "-");
  if (length >= sizeof language) return nullptr;
  std::memcpy(language, tag, length);
  language[length] = 0;
  if (languages->Find(language, &value) != kTreeDone) return nullptr;
  return reinterpret_cast<LanguageEntry*>(value);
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
