// Helpers of the format-record readers and writers: one field list moved
// between a record and an element (so that a writer and its reader share the
// list), the child views of the writers and readers, and the failure scope of
// one part of a reader.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OCommon.h"
#include "model/OFieldDescriptions.h"
#include "model/OStorage.h"
#include "model/OStoreFieldLists.h"

// Writes the list with the values of a const record, or reads it into a
// writable one (an absent attribute leaves its field as it was). The record is
// only there to say which; args refer to its fields.
template <typename Record, typename View = CStream>
void TransferFields(View* view, Record*, const char* fields, FieldArgs args) {
  if constexpr (std::is_const_v<Record>) {
    view->Write(nullptr, 0, fields, args);
  } else {
    view->Read(nullptr, nullptr, fields, args);
  }
}

// N texts made once from a pattern, the i-th with i in two digits over each
// "00" of it: "row07 %d" of "row00 %d" for 7. For the field lists of numbered
// entries, which a writer and a reader would otherwise format at every use.
template <size_t N, size_t Size>
constexpr std::array<std::array<char, Size>, N> NumberedTexts(const char (&pattern)[Size]) {
  static_assert(N <= 100, "a number has two digits");
  std::array<std::array<char, Size>, N> texts{};
  for (size_t i = 0; i < N; i++) {
    for (size_t c = 0; c < Size; c++) texts[i][c] = pattern[c];
    for (size_t c = 0; c + 1 < Size; c++) {
      if (pattern[c] == '0' && pattern[c + 1] == '0') {
        texts[i][c] = char('0' + i / 10);
        texts[i][c + 1] = char('0' + i % 10);
        c++;
      }
    }
  }
  return texts;
}

// HasParam(block, bit) == 1, tested in place for the bits a block holds (the
// writers test every key's); any other bit is HasParam's to refuse.
inline bool BitSet(const void* block, int32_t bit) {
  if (bit < 0 || bit > 63) return HasParam(block, bit) == 1;
  return (static_cast<const uint8_t*>(block)[bit / 8] & (0x80 >> (bit % 8))) != 0;
}

// Runs one part of a reader: a CFail (a real failure, such as no memory) is
// traced and swallowed, so the part keeps its values and reading goes on.
template <typename Part>
void ReadPart(Part read) {
  try {
    read();
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
}

// Runs a whole writer or reader: 0, or the code of the CFail it raised,
// traced.
template <typename Body>
int16_t CodeOf(Body body) {
  try {
    body();
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

// The unit the format-record routines raise with.
inline constexpr char kStoryRecordsUnit[] = "OStory";

// The first child element of that name under parent, or none: to a reader an
// absent child is an answer (the fields it would fill keep their values), not
// a failure. The view lives as long as this object and allocates nothing.
struct FoundChild {
  CStream view{nullptr, nullptr, 0};

  FoundChild(CStream* parent, const char* name) {
    if (parent && parent->element) view.Attach(view.FindChild(parent->element->children, name));
  }
  explicit operator bool() const { return view.element != nullptr; }
};

// Writes one field list on a view (a CStream, or a CTextView, which also
// reads it), or reads one on an element.
template <typename View>
struct Put {
  View* view;
  void operator()(const char* fields, FieldArgs args) const { view->Write(nullptr, 0, fields, args); }
};

struct Load {
  CStream* view;
  void operator()(const char* fields, FieldArgs args) const { view->Read(nullptr, nullptr, fields, args); }
};

// One top-level attribute of a record element: the field's bit (kAlwaysKey for
// the three keys every element carries), its field list, and the field's
// address in a block to write from or to read into.
inline constexpr int16_t kAlwaysKey = -1;

template <typename Block>
struct RecordKey {
  int16_t bit;
  const char* fields;
  FieldArg (*source)(const Block* block);
  FieldArg (*target)(Block* block);
};

template <typename T>
struct MemberOwner;
template <typename Block, typename Field>
struct MemberOwner<Field Block::*> {
  using type = Block;
};

template <auto Member>
using OwnerOf = typename MemberOwner<decltype(Member)>::type;

template <auto Member>
FieldArg KeySource(const OwnerOf<Member>* block) {
  return &(block->*Member);
}

template <auto Member>
FieldArg KeyTarget(OwnerOf<Member>* block) {
  return &(block->*Member);
}

template <auto Member>
constexpr RecordKey<OwnerOf<Member>> Key(int16_t bit, const char* fields) {
  return {bit, fields, &KeySource<Member>, &KeyTarget<Member>};
}

// The key of a described field: its attribute's field list, or none for a
// field stored otherwise (a child element, the story's picture), whose member
// then needs no field argument.
template <FieldKind Kind, auto Member>
constexpr RecordKey<OwnerOf<Member>> KindKey(int16_t bit, const char* fields) {
  if constexpr (Kind == FieldKind::kPicture || Kind == FieldKind::kPart) {
    return {bit, nullptr, nullptr, nullptr};
  } else {
    return Key<Member>(bit, fields);
  }
}

// The letter of each kind in a key's field list.
#define QB_KEY_LETTER_kShort "%d"
#define QB_KEY_LETTER_kLong "%l"
#define QB_KEY_LETTER_kUnsigned "%u"
#define QB_KEY_LETTER_kColor "%C"
#define QB_KEY_LETTER_kRect "%R"
#define QB_KEY_LETTER_kBorder "%B"
#define QB_KEY_LETTER_kShading "%S"
#define QB_KEY_LETTER_kRevision "%V"
#define QB_KEY_LETTER_kTableWidth "%W"
#define QB_KEY_LETTER_kRowHeight "%H"
#define QB_KEY_LETTER_kPicture ""
#define QB_KEY_LETTER_kPart ""

// One row of a record's keys from a row of its description: the attribute is
// the element's prefix and the field's name.
#define QB_RECORD_KEY(Block, prefix, bit, name, kind) \
  KindKey<FieldKind::kind, &Block::name>(bit, prefix #name " " QB_KEY_LETTER_##kind)

// The number of keys that are attributes.
template <typename Block, size_t N>
constexpr size_t CountAttributeKeys(const RecordKey<Block> (&keys)[N]) {
  size_t count = 0;
  for (const RecordKey<Block>& key : keys)
    if (key.fields) count++;
  return count;
}

// The keys that are attributes, in the order of the element: the fixed keys
// as given, then by bit.
template <size_t M, typename Block, size_t N>
constexpr std::array<RecordKey<Block>, M> AttributeKeys(const RecordKey<Block> (&keys)[N]) {
  RecordKey<Block> kept[M]{};
  size_t count = 0;
  for (const RecordKey<Block>& key : keys)
    if (key.fields) kept[count++] = key;
  return SortedByBit(kept);
}

// The step of each key of one table, parsed once (see store::KeptStep).
template <typename Block, size_t N>
class KeySteps {
 public:
  explicit KeySteps(const std::array<RecordKey<Block>, N>& keys) : fKeys(&keys) {
    for (size_t i = 0; i < N; i++) fSteps[i] = keys[i].fields ? store::KeptStep(keys[i].fields) : nullptr;
  }

  // Whether the steps were made of that table.
  bool Of(const std::array<RecordKey<Block>, N>& keys) const { return fKeys == &keys; }
  const store::FieldStep* operator[](size_t i) const { return fSteps[i]; }

 private:
  const std::array<RecordKey<Block>, N>* fKeys;
  const store::FieldStep* fSteps[N];
};

// Writes one key of the table from a const record, or on a reading text view
// reads it into a writable one; a text view takes the key's parsed step.
template <typename View, typename Block, size_t N>
void WriteKey(View* view, const std::array<RecordKey<Block>, N>& keys, const RecordKey<Block>& key,
              const Block* block) {
  if constexpr (std::is_same_v<View, CTextView>) {
    static const KeySteps<Block, N> steps(keys);
    const size_t i = size_t(&key - keys.data());
    if (steps.Of(keys) && i < N && steps[i]) {
      view->WriteStep(*steps[i], key.source(block));
      return;
    }
  }
  view->Write(nullptr, 0, key.fields, {key.source(block)});
}

// True when the field list names the attribute: the name, then a blank.
inline bool NamesAttribute(const char* fields, const char* name) {
  size_t length = std::strlen(name);
  return std::strncmp(fields, name, length) == 0 && fields[length] == ' ';
}

// The keys of one table by attribute name (open addressing over twice as many
// slots as keys), made once: a key names the attribute its field list begins
// with. Of two keys of one name the first is found, as a walk of the table
// finds it.
template <typename Block, size_t N>
class KeyIndex {
 public:
  explicit KeyIndex(const std::array<RecordKey<Block>, N>& keys) : fKeys(&keys) {
    for (size_t i = 0; i < N; i++) {
      const char* fields = keys[i].fields;
      const char* blank = fields ? std::strchr(fields, ' ') : nullptr;
      if (!blank) continue;
      const size_t length = size_t(blank - fields);
      size_t slot = Hash(fields, length) & kMask;
      while (fSlots[slot].key) slot = (slot + 1) & kMask;
      fSlots[slot] = {&keys[i], length};
    }
  }

  // Whether the index was made of that table.
  bool Of(const std::array<RecordKey<Block>, N>& keys) const { return fKeys == &keys; }

  // The first key that names the attribute, or null.
  const RecordKey<Block>* Find(const char* name) const {
    const size_t length = std::strlen(name);
    for (size_t slot = Hash(name, length) & kMask; fSlots[slot].key; slot = (slot + 1) & kMask) {
      const Slot& s = fSlots[slot];
      if (s.length == length && std::memcmp(s.key->fields, name, length) == 0) return s.key;
    }
    return nullptr;
  }

 private:
  static constexpr size_t kSlots = std::bit_ceil(2 * N + 2);
  static constexpr size_t kMask = kSlots - 1;
  struct Slot {
    const RecordKey<Block>* key = nullptr;
    size_t length = 0;
  };
  static size_t Hash(const char* name, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; i++) hash = (hash ^ uint8_t(name[i])) * 16777619u;
    return hash;
  }

  const std::array<RecordKey<Block>, N>* fKeys;
  Slot fSlots[kSlots];
};

// Reads every key of the table, whatever the element's mask says; an absent
// attribute leaves its field as it was. An element carries few of its keys,
// so the attributes it has are matched to the keys, not every key looked for.
template <typename Block, size_t N>
void ReadKeys(CStream* element, Block* block, const std::array<RecordKey<Block>, N>& keys) {
  if (!element->element) return;
  static const KeyIndex<Block, N> index(keys);
  const bool indexed = index.Of(keys);
  // An attribute is read where it stands, unless one before it may share its
  // name (with a namespace of its own), which a read from the first finds.
  bool plain = true;
  ScopeExit forget([element] { element->ReadFrom(nullptr); });
  for (xmlAttrPtr attribute = element->element->properties; attribute; attribute = attribute->next) {
    if (!attribute->name) continue;
    const char* name = reinterpret_cast<const char*>(attribute->name);
    if (indexed) {
      const RecordKey<Block>* key = index.Find(name);
      if (key) {
        element->ReadFrom(plain ? attribute : nullptr);
        element->Read(nullptr, nullptr, key->fields, {key->target(block)});
        element->ReadFrom(nullptr);
      }
      if (attribute->ns) plain = false;
      continue;
    }
    for (const RecordKey<Block>& key : keys) {
      if (!NamesAttribute(key.fields, name)) continue;
      element->Read(nullptr, nullptr, key.fields, {key.target(block)});
      break;
    }
  }
}
