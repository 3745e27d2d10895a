// CLanguage: the language tables read from the program's folder at start-up.
// It answers which entry a language tag names, its Windows language id and
// script code, and which TextEncoding a UTF-16 character needs under a
// language. The tables are 8-bit text: the languages ("Quillbarrow.map"), the
// single-character exceptions ("Quillbarrow.exp") and the Unicode blocks
// ("Quillbarrow.blk"). Lines that do not match their layout are skipped;
// fields longer than their slots are cut to the slot; a fifth script line of a
// language is ignored.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OStrings.h"
#include "foundation/OTrees.h"
#include "foundation/OUnicode.h"

// Slot sizes of the entries, terminator included.
constexpr int kLanguageTagSize = 8;
constexpr int kLanguageNameSize = 64;
constexpr int kScriptNameSize = 24;
constexpr int kScriptSlots = 4;
constexpr int kRangeNameSize = 64;

// Block value of the Han ideographs, whose encoding follows the language.
constexpr TextEncoding kHanEncoding = 0xFFFF;
constexpr TextEncoding kWesternEncoding = 0x500;

// A script code as a 32-bit value: the first character is the first byte in memory.
inline uint32_t MakeScriptCode(const char code[4]) {
  uint32_t value = 0;
  std::memcpy(&value, code, sizeof value);
  return value;
}

struct ScriptEntry {
  char code[4];  // an ISO 15924 code such as "Latn", not terminated
  char name[kScriptNameSize];
};

struct LanguageEntry {
  char tag[kLanguageTagSize];
  char name[kLanguageNameSize];
  int16_t id;  // Windows language id, 0 when the table gives none
  ScriptEntry scripts[kScriptSlots];
};

struct CharRangeEntry {
  uint32_t first;
  uint32_t last;  // equal to first for an exception
  char name[kRangeNameSize];
  TextEncoding value;  // 0: none given; kHanEncoding: resolved by language
};

class CLanguage : public CBase {
 public:
  // Loads the three tables from GetProgramFolder() and becomes gLanguage. A
  // missing or unreadable table raises the file layer's status, exhausted
  // memory kNoMemory; gLanguage is then left as it was.
  CLanguage();
  ~CLanguage() override;
  CLanguage(const CLanguage&) = delete;
  CLanguage& operator=(const CLanguage&) = delete;

  virtual void LoadLanguages();
  virtual void LoadExceptions();
  virtual void LoadBlocks();
  // The font number of a character format that names no font: always 0.
  virtual int32_t PlainCharEncoding(int32_t value);
  virtual int32_t ReservedOpA(int32_t a, int32_t b);
  virtual int32_t ReservedOpB(int32_t a, int32_t b, int32_t c, int32_t d);
  // The entry of the whole tag, else of its part before the first '-' (case
  // and '-' ignored either way); null when unknown.
  virtual LanguageEntry* FindLanguage(const char* tag);
  // A tag that begins with a digit is its own decimal id; else the entry's id; 1033 when unknown.
  virtual int16_t LanguageId(const char* tag);
  // The entry's first script code (0 without script lines); "Latn" when unknown.
  virtual uint32_t ScriptCode(const char* tag);
  virtual TextEncoding CharEncoding(UniChar character, int16_t languageId);

  CNumTree* exceptions;  // code point -> CharRangeEntry
  CNumTree* blocks;      // code-point range -> CharRangeEntry

 private:
  // Items of one table held in one block, in the order of its lines.
  template <typename Item>
  struct Items {
    Item* items = nullptr;
    int32_t count = 0;
    int32_t room = 0;
  };

  // A language tag packed as the lookups compare it (ASCII case and one '-'
  // per step passed over, as CompareNames compares names), and its entry's
  // position in fLanguages.
  struct LanguageKey {
    uint64_t folded;
    int32_t position;
  };

  void DisposeTables();
  // The entry of the tag itself, compared leniently; null when none.
  LanguageEntry* FindTag(const char* tag);
  // The encoding the tables give a character; *byLanguage when it is the Han
  // block's, which the language resolves.
  TextEncoding TableEncoding(UniChar character, bool* byLanguage);

  Items<LanguageEntry> fLanguages;
  // Sorted by tag, one a tag: the first line of a tag gives its entry.
  Items<LanguageKey> fLanguageKeys;
  // The entries the trees' values point to.
  Items<CharRangeEntry> fExceptions;
  Items<CharRangeEntry> fBlocks;

  // The tables' answers for the units below 0x80, made on first use after the
  // tables were loaded.
  struct KnownEncoding {
    TextEncoding encoding;
    bool byLanguage;
  };
  static constexpr int kKnownUnits = 0x80;
  KnownEncoding fKnown[kKnownUnits] = {};
  bool fKnownMade = false;
};

// The one language object of the run; null until CreateLanguage succeeded.
extern CLanguage* gLanguage;

// Makes gLanguage, once the program's folder is known; failures pass to the caller.
void CreateLanguage();
