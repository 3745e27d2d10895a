// The texts of the format records last written on text views, and the records
// last read from such texts. A style table writes a Form, a Rule and a Page in
// every style and in each of its table sub-styles, and most of them repeat
// but for their unique bits (the records that hold the defaults, one Form or
// Page in many styles), as do the parts of their row definitions: a record
// whose bytes equal one written before as a child of the same name (or as
// the same part of an element, from the same state of its start tag), its
// unique bits and position aside, is given that one's text again with its
// own two values, and a text equal to one read before but for those two
// values, read over a cleared record, gives that one's record with the values
// read. Texts and records are copied, never recomputed, and only where the
// writer is a function of the bytes compared and those two values (written
// where the text says, as their field writes them) and the reader one of the
// text taken: the record's one pointer is never compared nor copied, and a
// record whose pointer the writer would follow is written as it always is. A
// few entries are kept, the least used going, and no long text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "model/OCommon.h"
#include "model/OStorage.h"
#include "model/OStoreFieldLists.h"

// What the texts need of a kind of record: the bytes its writer reads (Used),
// the place of its one pointer (kPointer, kPointerSize, which the writer never
// follows, or follows only where Keyed says no), and the heads of its unique
// bits and position attributes, which its writer writes from those fields
// alone, once each, before any other but the change bits.
template <typename Block>
struct RecordBytes;

template <>
struct RecordBytes<Form> {
  static size_t Used(const Form*) { return sizeof(Form); }
  // The picture is stored by the story and written by no key.
  static constexpr size_t kPointer = offsetof(Form, picData);
  static constexpr size_t kPointerSize = sizeof(Form::picData);
  static constexpr bool kValues = true;
  static constexpr std::string_view kUniqueHead = " XForm_uniqueBits=\"";
  static constexpr std::string_view kPositionHead = " XForm_position=\"";
  static constexpr size_t kExtra = 0;
  static constexpr size_t kExtraSize = 0;
  static bool Keyed(const Form*) { return true; }
};

template <>
struct RecordBytes<Rule> {
  // The cells past the count are neither written nor read.
  static size_t Used(const Rule* rule) { return BytesInUse(rule); }
  static constexpr size_t kPointer = offsetof(Rule, level) + offsetof(Level, text);
  static constexpr size_t kPointerSize = sizeof(Level::text);
  static constexpr bool kValues = true;
  static constexpr std::string_view kUniqueHead = " XRule_uniqueBits=\"";
  static constexpr std::string_view kPositionHead = " XRule_position=\"";
  // A level text fails a text view whatever it holds: such a rule is written
  // each time.
  static constexpr size_t kExtra = 0;
  static constexpr size_t kExtraSize = 0;
  static bool Keyed(const Rule* rule) { return rule->level.text == nullptr; }
};

template <>
struct RecordBytes<Page> {
  static size_t Used(const Page*) { return sizeof(Page); }
  static constexpr size_t kPointer = sizeof(Page);
  static constexpr size_t kPointerSize = 0;
  static constexpr bool kValues = true;
  static constexpr std::string_view kUniqueHead = " XPage_uniqueBits=\"";
  static constexpr std::string_view kPositionHead = " XPage_position=\"";
  static constexpr size_t kExtra = 0;
  static constexpr size_t kExtraSize = 0;
  static bool Keyed(const Page*) { return true; }
};

// The parts of a row definition, which hold neither pointers nor those two
// values.
template <typename Block>
struct PlainRecordBytes {
  static size_t Used(const Block*) { return sizeof(Block); }
  static constexpr size_t kPointer = sizeof(Block);
  static constexpr size_t kPointerSize = 0;
  static constexpr bool kValues = false;
  static constexpr size_t kExtra = 0;
  static constexpr size_t kExtraSize = 0;
  static bool Keyed(const Block*) { return true; }
};
template <>
struct RecordBytes<Cell> : PlainRecordBytes<Cell> {};
template <>
struct RecordBytes<TblPlacement> : PlainRecordBytes<TblPlacement> {};
template <>
struct RecordBytes<TblBorders> : PlainRecordBytes<TblBorders> {};
template <>
struct RecordBytes<TblMargins> : PlainRecordBytes<TblMargins> {};

// The head of a row definition, its attributes and the children before its
// cells: the fields before the default cell, and the count of cells (kExtra,
// kExtraSize, past the bytes in use).
template <>
struct RecordBytes<Rows> {
  static size_t Used(const Rows*) { return offsetof(Rows, defaultCell); }
  static constexpr size_t kPointer = offsetof(Rows, defaultCell);
  static constexpr size_t kPointerSize = 0;
  static constexpr bool kValues = false;
  static constexpr size_t kExtra = offsetof(Rows, rows);
  static constexpr size_t kExtraSize = sizeof(Rows::rows);
  static bool Keyed(const Rows*) { return true; }
};

template <typename Block>
class CRecordTexts {
 public:
  static constexpr int kEntries = 8;
  // A longer text is not remembered, so that the entries stay small.
  static constexpr size_t kLongestText = size_t(1) << 14;

  // Writes block as a new last child of parent named name, by write(parent,
  // block), which makes that child, or appends the text that a block of the same bytes
  // written so before gave, with block's own unique bits and position. 0, or
  // write's code.
  template <typename WriteChild>
  int16_t Write(CTextView* parent, const char* name, const Block* block, WriteChild write) {
    return WriteFrom(parent->ChildPlace(), parent, name, block, write);
  }
  // The same for a part of parent's element, which write(parent, block)
  // writes from here on.
  template <typename WritePartOn>
  int16_t WritePart(CTextView* parent, const char* name, const Block* block, WritePartOn write) {
    return WriteFrom(parent->Here(), parent, name, block, write);
  }

  // Reads the next child of parent into block by read(parent, block), which
  // takes that child, or, when block is cleared and the text goes on with a
  // child read so before but for its unique bits and position, takes that
  // text and gives block the record it gave with the two values read. 0, or
  // read's code.
  template <typename ReadChild>
  int16_t Read(CTextView* parent, Block* block, ReadChild read) {
    return ReadFrom(parent->ChildPlace(), parent, block, read);
  }
  // The same for a part of parent's element, which read(parent, block) reads
  // from here on.
  template <typename ReadPartOn>
  int16_t ReadPart(CTextView* parent, Block* block, ReadPartOn read) {
    return ReadFrom(parent->Here(), parent, block, read);
  }

 private:
  template <typename WriteChild>
  int16_t WriteFrom(const CTextView::Place& place, CTextView* parent, const char* name, const Block* block,
                    WriteChild write) {
    // A text that failed already is left to the writer, which adds nothing.
    const bool keyed = Bytes::Keyed(block) && !parent->Failed();
    const size_t used = Bytes::Used(block);
    if (keyed) {
      for (Written& entry : fWritten) {
        if (entry.stamp != 0 && entry.openBefore == place.startOpen && entry.name == name &&
            SameBytes(entry.bytes, block, used)) {
          entry.stamp = ++fClock;
          AppendText(parent, entry, block);
          return 0;
        }
      }
    }
    const int16_t code = write(parent, block);
    if (!keyed || code != 0 || parent->Failed()) return code;
    const std::string_view text = parent->Since(place);
    Split split;
    if (text.size() > kLongestText || !SplitText(text, block, &split)) return code;
    Written& entry = Oldest(fWritten);
    // Unused until it is whole.
    entry.stamp = 0;
    try {
      entry.name = name;
      Save(block, used, &entry.bytes);
      entry.openBefore = place.startOpen;
      entry.openAfter = parent->StartOpen();
      entry.text = text;
      entry.split = split;
      entry.attributes = parent->Attributes() - place.attributes;
      entry.stamp = ++fClock;
    } catch (const std::bad_alloc&) {
      // Only not remembered.
    }
    return code;
  }

  template <typename ReadChild>
  int16_t ReadFrom(const CTextView::Place& place, CTextView* parent, Block* block, ReadChild read) {
    // A text that failed already is left to the reader, which reads nothing.
    const bool cleared = !parent->Failed() && Cleared(block);
    if (cleared) {
      const std::string_view ahead = parent->Ahead();
      for (ReadBack& entry : fRead) {
        int32_t unique = 0;
        int32_t position = 0;
        size_t length = 0;
        if (entry.stamp == 0 || entry.openBefore != place.startOpen ||
            !Matches(entry, ahead, &unique, &position, &length))
          continue;
        entry.stamp = ++fClock;
        parent->Advance(length, entry.openAfter);
        CopyRecord(block, entry.record);
        if constexpr (Bytes::kValues) {
          block->uniqueBits = unique;
          block->position = position;
        }
        return 0;
      }
    }
    const int16_t code = read(parent, block);
    if (!cleared || code != 0 || parent->Failed()) return code;
    const std::string_view text = parent->Since(place);
    const size_t used = Bytes::Used(block);
    Split split;
    if (text.size() > kLongestText || !PointerCleared(block, used) || !SplitText(text, block, &split))
      return code;
    ReadBack& entry = Oldest(fRead);
    entry.stamp = 0;
    try {
      entry.text = text;
      entry.split = split;
      Save(block, used, &entry.record);
      entry.openBefore = place.startOpen;
      entry.openAfter = parent->StartOpen();
      entry.stamp = ++fClock;
    } catch (const std::bad_alloc&) {
      // Only not remembered.
    }
    return code;
  }

  using Bytes = RecordBytes<Block>;

  // The places of the two values in a text: each runs from its head's end to
  // the quote that ends it.
  struct Split {
    size_t uniqueAt = 0;
    size_t uniqueEnd = 0;
    size_t positionAt = 0;
    size_t positionEnd = 0;
  };

  struct Written {
    uint64_t stamp = 0;  // 0: unused
    std::string name;
    std::string bytes;        // the record's bytes in use, then its extra ones
    bool openBefore = false;  // the start tag's state before the text
    bool openAfter = false;   // and after it
    std::string text;
    Split split;
    int64_t attributes = 0;
  };
  struct ReadBack {
    uint64_t stamp = 0;  // 0: unused
    std::string text;
    Split split;
    std::string record;  // the bytes in use of the record read, then its extra ones
    bool openBefore = false;
    bool openAfter = false;
  };

  // The spans of a record of used bytes that are neither compared nor copied
  // as they are: the two values, then the pointer, each cut to the bytes.
  static constexpr size_t ValuesAt() {
    if constexpr (Bytes::kValues) {
      static_assert(offsetof(Block, position) == offsetof(Block, uniqueBits) + sizeof(int32_t),
                    "the two values lie together");
      static_assert(offsetof(Block, position) + sizeof(int32_t) <= Bytes::kPointer,
                    "the values come before the pointer");
      return offsetof(Block, uniqueBits);
    } else {
      return 0;
    }
  }
  static constexpr size_t kValues = ValuesAt();
  static constexpr size_t kValuesSize = Bytes::kValues ? 2 * sizeof(int32_t) : 0;

  // Calls each(offset, size) for the bytes of a record of used bytes outside
  // both spans.
  template <typename Each>
  static void ForOtherBytes(size_t used, Each each) {
    const size_t cuts[4] = {kValues, kValues + kValuesSize, Bytes::kPointer,
                            Bytes::kPointer + Bytes::kPointerSize};
    size_t from = 0;
    for (int i = 0; i < 4; i += 2) {
      const size_t to = cuts[i] < used ? cuts[i] : used;
      if (to > from) each(from, to - from);
      const size_t next = cuts[i + 1] < used ? cuts[i + 1] : used;
      if (next > from) from = next;
    }
    if (used > from) each(from, used - from);
  }

  static bool SameBytes(const std::string& bytes, const Block* block, size_t used) {
    if (bytes.size() != used + Bytes::kExtraSize) return false;
    const char* b = reinterpret_cast<const char*>(block);
    bool same = std::memcmp(bytes.data() + used, b + Bytes::kExtra, Bytes::kExtraSize) == 0;
    ForOtherBytes(used, [&](size_t at, size_t size) {
      if (same) same = std::memcmp(bytes.data() + at, b + at, size) == 0;
    });
    return same;
  }

  // The remembered bytes onto a cleared block, its pointer left as it is.
  static void CopyRecord(Block* block, const std::string& record) {
    char* b = reinterpret_cast<char*>(block);
    const size_t used = record.size() - Bytes::kExtraSize;
    std::memcpy(b + Bytes::kExtra, record.data() + used, Bytes::kExtraSize);
    ForOtherBytes(used, [&](size_t at, size_t size) { std::memcpy(b + at, record.data() + at, size); });
  }

  // Whether block's bytes in use are all zeros, as a cleared record's are
  // (and, past them, every record's).
  static bool Cleared(const Block* block) {
    static const Block kCleared{};
    const char* b = reinterpret_cast<const char*>(block);
    const char* zeros = reinterpret_cast<const char*>(&kCleared);
    return std::memcmp(b, zeros, Bytes::Used(block)) == 0 &&
           std::memcmp(b + Bytes::kExtra, zeros + Bytes::kExtra, Bytes::kExtraSize) == 0;
  }

  // The bytes a record is remembered by: those in use, then the extra ones.
  static void Save(const Block* block, size_t used, std::string* bytes) {
    const char* b = reinterpret_cast<const char*>(block);
    bytes->assign(b, used);
    bytes->append(b + Bytes::kExtra, Bytes::kExtraSize);
  }
  static bool PointerCleared(const Block* block, size_t used) {
    const char* b = reinterpret_cast<const char*>(block);
    for (size_t i = Bytes::kPointer; i < Bytes::kPointer + Bytes::kPointerSize && i < used; i++)
      if (b[i] != 0) return false;
    return true;
  }

  // Appends entry's text, with block's two values where it holds its own.
  static void AppendText(CTextView* parent, const Written& entry, const Block* block) {
    const std::string_view text = entry.text;
    if constexpr (!Bytes::kValues) {
      parent->Append(text, entry.attributes, entry.openAfter);
    } else {
      const Split& s = entry.split;
      char value[store::kPlainValueRoom];
      parent->Append(text.substr(0, s.uniqueAt), 0);
      parent->Append({value, store::FormatPlainField('l', FieldArg(&block->uniqueBits), value)}, 0);
      parent->Append(text.substr(s.uniqueEnd, s.positionAt - s.uniqueEnd), 0);
      parent->Append({value, store::FormatPlainField('l', FieldArg(&block->position), value)}, 0);
      parent->Append(text.substr(s.positionEnd), entry.attributes, entry.openAfter);
    }
  }

  // Finds the value of head in text after from: false unless it is there and
  // is value as its field writes it, then a quote.
  static bool FindValue(std::string_view text, size_t from, std::string_view head, const int32_t* value,
                        size_t* at, size_t* end) {
    const size_t found = text.find(head, from);
    if (found == std::string_view::npos) return false;
    char written[store::kPlainValueRoom];
    const size_t length = store::FormatPlainField('l', FieldArg(value), written);
    *at = found + head.size();
    *end = *at + length;
    return *end < text.size() && text[*end] == '"' &&
           text.substr(*at, length) == std::string_view(written, length);
  }

  // The places of block's two values in its text; false when the text does
  // not hold them as their fields write them.
  static bool SplitText(std::string_view text, const Block* block, Split* split) {
    if constexpr (!Bytes::kValues) {
      split->uniqueAt = split->uniqueEnd = split->positionAt = split->positionEnd = text.size();
      return true;
    } else {
      return FindValue(text, 0, Bytes::kUniqueHead, &block->uniqueBits, &split->uniqueAt,
                       &split->uniqueEnd) &&
             FindValue(text, split->uniqueEnd, Bytes::kPositionHead, &block->position, &split->positionAt,
                       &split->positionEnd);
    }
  }

  // Whether ahead begins with entry's text but for its two values, each read
  // as its field reads it; their values and the whole length.
  static bool Matches(const ReadBack& entry, std::string_view ahead, int32_t* unique, int32_t* position,
                      size_t* length) {
    const std::string_view text = entry.text;
    if constexpr (!Bytes::kValues) {
      if (ahead.substr(0, text.size()) != text) return false;
      *length = text.size();
      return true;
    } else {
      const Split& s = entry.split;
      const std::string_view before = text.substr(0, s.uniqueAt);
      const std::string_view between = text.substr(s.uniqueEnd, s.positionAt - s.uniqueEnd);
      const std::string_view after = text.substr(s.positionEnd);
      if (ahead.substr(0, before.size()) != before) return false;
      const char* end = ahead.data() + ahead.size();
      const char* quote = store::ReadPlainField('l', FieldArg(unique), ahead.data() + before.size(), end);
      if (!quote || std::string_view(quote, size_t(end - quote)).substr(0, between.size()) != between)
        return false;
      quote = store::ReadPlainField('l', FieldArg(position), quote + between.size(), end);
      if (!quote || std::string_view(quote, size_t(end - quote)).substr(0, after.size()) != after)
        return false;
      *length = size_t(quote - ahead.data()) + after.size();
      return true;
    }
  }

  template <typename Entry>
  static Entry& Oldest(Entry (&entries)[kEntries]) {
    Entry* oldest = &entries[0];
    for (Entry& entry : entries)
      if (entry.stamp < oldest->stamp) oldest = &entry;
    return *oldest;
  }

  Written fWritten[kEntries];
  ReadBack fRead[kEntries];
  uint64_t fClock = 0;
};

// The texts of the parts of row definitions, for a Rule's text.
struct CRowsTexts {
  CRecordTexts<Rows> heads;
  CRecordTexts<Cell> cells;
  CRecordTexts<TblPlacement> placements;
  CRecordTexts<TblBorders> borders;
  CRecordTexts<TblMargins> margins;
};

// The texts of one style table's records, for StyleText.
struct CStyleRecordTexts {
  CRecordTexts<Form> forms;
  CRecordTexts<Rule> rules;
  CRecordTexts<Page> pages;
  CRowsTexts rows;
};
