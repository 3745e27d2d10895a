// Run records remembered beside the saved text of their runs. Once a story's
// runs are kept as text, each run of a table's cells is a record of thousands
// of bytes written as hundreds of fields, saved as text, and later built again
// from that text and read field by field. The cells of one table repeat a few
// records that differ only in their position, and many small stories (notes,
// comments, one-cell tables) begin with the same ones, so the stories
// remember the last few of them with their text: an equal record is kept as
// sharing the text it gave before, under its own name and at its own
// position, and a run whose text and the record it is read over match one
// read before gives that one's record.
// Writing a record also enters its colours into the document's tables, so a
// text written is remembered with the tables it was written for, and a record
// that shares it enters its colours itself.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// The text of a run "<NAME ...POSITION="VALUE"...>...</NAME>" (or ".../>")
// around its element name and its position's value: head runs from after the
// name to the value, tail from after the value to the end, less the end tag's
// name. Only a value of plain decimal digits within the start tag is taken.
struct RunText {
  std::string_view head;
  std::string_view tail;
  int32_t position = 0;
  bool closed = false;  // tail ends with "</", the end tag's name follows

  // False when text is not of that form.
  bool Split(std::string_view text, std::string_view name, std::string_view positionAttribute);
  // The text of the same run under another name at another position.
  std::string Join(std::string_view name, int32_t position) const;
};

// The text that kept runs written from an earlier one share: that run's text
// and its parts. Each run that shares it is that text under its own name at
// its own position.
struct KeptShape {
  std::string text;
  RunText parts;  // of text
};

// The last few texts of elements that CStream::KeepSharing was given, each
// a shape that an element of the same text under another name and position
// shares, with the element it was made from while that one is still held as
// its tree.
class CKeptShapes {
 public:
  static constexpr int kEntries = 8;

  struct Entry {
    std::shared_ptr<const KeptShape> shape;
    xmlNodePtr first = nullptr;  // the element the shape was made from, until it is kept so
    int32_t firstPosition = 0;
  };

  // The entry whose text is the one parts were split from, names and
  // positions aside; null when none is known.
  Entry* Find(const RunText& parts);
  // Remembers the shape of first's text, the oldest entry going.
  void Remember(std::shared_ptr<const KeptShape> shape, xmlNodePtr first, int32_t position);

 private:
  Entry fEntries[kEntries];
  int fNext = 0;
};

// A shape of text, or null when text is not of a run's form (or there is no
// room).
std::shared_ptr<const KeptShape> MakeKeptShape(std::string text, std::string_view name,
                                               std::string_view positionAttribute);

// Whether two records are the same byte for byte, their positions aside.
template <typename Block>
bool SameButPosition(const Block& a, const Block& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  constexpr size_t at = offsetof(Block, position);
  constexpr size_t after = at + sizeof(a.position);
  return std::memcmp(x, y, at) == 0 && std::memcmp(x + after, y + after, sizeof(Block) - after) == 0;
}

// The last few runs of one kind that a story wrote or read as kept text.
template <typename Block>
class CRunMemo {
 public:
  static constexpr int kEntries = 4;

  // The shape of the text written for a record equal to block, positions
  // aside, with the same tables; null when none was.
  std::shared_ptr<const KeptShape> Written(const Block& block, const void* tables) const {
    for (const WrittenEntry& entry : fWritten)
      if (entry.shape && entry.tables == tables && SameButPosition(entry.block, block)) return entry.shape;
    return nullptr;
  }
  void RememberWritten(const Block& block, const void* tables, std::shared_ptr<const KeptShape> shape) {
    if (!shape) return;
    WrittenEntry& entry = fWritten[fNextWritten];
    entry.shape = std::move(shape);
    entry.tables = tables;
    std::memcpy(static_cast<void*>(&entry.block), &block, sizeof(Block));
    fNextWritten = (fNextWritten + 1) % kEntries;
  }
  void ForgetWritten() {
    for (WrittenEntry& entry : fWritten) entry.shape.reset();
  }

  // The record read before from a text equal to parts over a record equal to
  // before, positions aside; null when none was.
  const Block* Read(const RunText& parts, const Block& before) const {
    for (const ReadEntry& entry : fRead) {
      if (!entry.shape) continue;
      const RunText& known = entry.shape->parts;
      if (known.closed == parts.closed && known.head == parts.head && known.tail == parts.tail &&
          SameButPosition(entry.before, before))
        return &entry.after;
    }
    return nullptr;
  }
  void RememberRead(std::string text, std::string_view name, std::string_view positionAttribute,
                    const Block& before, const Block& after) {
    ReadEntry& entry = fRead[fNextRead];
    entry.shape = MakeKeptShape(std::move(text), name, positionAttribute);
    if (!entry.shape) return;
    std::memcpy(static_cast<void*>(&entry.before), &before, sizeof(Block));
    std::memcpy(static_cast<void*>(&entry.after), &after, sizeof(Block));
    fNextRead = (fNextRead + 1) % kEntries;
  }

 private:
  struct WrittenEntry {
    std::shared_ptr<const KeptShape> shape;  // none: the entry is unused
    const void* tables = nullptr;
    Block block;
  };
  struct ReadEntry {
    std::shared_ptr<const KeptShape> shape;  // of the text read; none: unused
    Block before;
    Block after;
  };

  WrittenEntry fWritten[kEntries];
  ReadEntry fRead[kEntries];
  int fNextWritten = 0;
  int fNextRead = 0;
};
