// The run table of one kind of format block that a loaded story hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/OFail.h"
#include "model/OCommon.h"
#include "model/ORecordBytes.h"

// The runs of one kind in text order, each its own head (change bits, id and
// start) and a record. Runs whose records are alike in every byte but their
// heads share one record, so a story of many runs in few formats holds few
// records (a Rule is some 11 KB), however many paragraphs it has.
// A table that a story loaded ends with a sentinel run (changeBits 0,
// position 0x7FFFFFFF), counted with the others.
template <typename Block>
class CRunTable {
 public:
  CRunTable() = default;
  CRunTable(const CRunTable&) = delete;
  CRunTable& operator=(const CRunTable&) = delete;

  int32_t Count() const { return int32_t(fRuns.size()); }
  bool Empty() const { return fRuns.empty(); }
  int32_t Position(int32_t run) const {
    int32_t position;
    std::memcpy(&position, fRuns[size_t(run)].head + offsetof(Block, position), sizeof position);
    return position;
  }

  // Copies the run whole into format, its own head in it; format holds a
  // record of its kind already (cleared, initialised or copied), so that a
  // Rule's cells past both counts are left as the zeros they are. The copy
  // is shallow: what the record points at stays the table's.
  void CopyTo(int32_t run, Block* format) const {
    const Run& entry = fRuns[size_t(run)];
    fRepeated = fTracking && fKeptIn == format && fKeptRun == run;
    if (fTracking) fKeptRun = run;
    if (!fTracking || fKeptIn != format || fKeptRecord != entry.record) {
      const Block* record = fRecords[size_t(entry.record)].get();
      if constexpr (std::is_same_v<Block, Rule>)
        CopyRuleOver(format, record);
      else
        std::memcpy(static_cast<void*>(format), record, sizeof(Block));
      if (fTracking) {
        fKeptIn = format;
        fKeptRecord = entry.record;
      }
    }
    std::memcpy(static_cast<void*>(format), entry.head, kHeadSize);
  }

  // A format that takes run after run of one record needs only their heads:
  // once tracking, CopyTo remembers where it copied which record last, and
  // copies only the head when that place is to hold the same record again.
  // Whoever writes to such a format other than through CopyTo calls Forget.
  void Track() { fTracking = true; }
  void Forget() const {
    fKeptIn = nullptr;
    fRepeated = false;
  }
  // Whether the last CopyTo, tracking, copied the very run its place held
  // already, so that the place holds what it held before, byte for byte.
  bool Repeated() const { return fRepeated; }

  // Appends a run as block holds it, or raises kNoMemory.
  void Append(const Block& block) {
    try {
      uint64_t hash = Hash(block);
      int32_t record = -1;
      auto [first, last] = fByHash.equal_range(hash);
      for (auto it = first; it != last && record < 0; ++it)
        if (Alike(*fRecords[size_t(it->second)], block)) record = it->second;
      if (record < 0) {
        std::unique_ptr<Block> copy(new Block);
        std::memcpy(static_cast<void*>(copy.get()), &block, sizeof(Block));
        fRecords.push_back(std::move(copy));
        record = int32_t(fRecords.size() - 1);
        // Without its entry a record is only not shared.
        fByHash.emplace(hash, record);
      }
      Run run;
      std::memcpy(run.head, &block, kHeadSize);
      run.record = record;
      fRuns.push_back(run);
    } catch (const std::bad_alloc&) {
      Throw(kNoMemory, __LINE__, "ORunTable");
    }
  }

  // The records the runs share, each once, for what must be freed with them.
  int32_t RecordCount() const { return int32_t(fRecords.size()); }
  const Block& Record(int32_t record) const { return *fRecords[size_t(record)]; }

  void Clear() {
    Forget();
    fRuns.clear();
    fRecords.clear();
    fByHash.clear();
  }

 private:
  // A record's head: what tells one run from the next, kept per run.
  static_assert(offsetof(Block, changeBits) == 0 &&
                offsetof(Block, uniqueBits) == sizeof(Block::changeBits) &&
                offsetof(Block, position) == offsetof(Block, uniqueBits) + sizeof(int32_t));
  static constexpr size_t kHeadSize = offsetof(Block, position) + sizeof(int32_t);
  // Runs are alike in every byte but their heads; past what a record holds
  // (BytesInUse) there are zeros only, and alike records hold as much.
  static constexpr ByteSpan kHead = {0, kHeadSize};
  static uint64_t Hash(const Block& block) { return HashRecord(&block, BytesInUse(&block), {kHead}); }
  static bool Alike(const Block& a, const Block& b) {
    size_t used = BytesInUse(&a);
    return BytesInUse(&b) == used && RecordsAlike(&a, &b, used, {kHead});
  }

  struct Run {
    unsigned char head[kHeadSize];  // its change bits, id and start
    int32_t record;
  };
  std::vector<Run> fRuns;
  std::vector<std::unique_ptr<Block>> fRecords;
  std::unordered_multimap<uint64_t, int32_t> fByHash;
  bool fTracking = false;
  mutable const Block* fKeptIn = nullptr;  // holds the record fKeptRecord but for its head
  mutable int32_t fKeptRecord = -1;
  mutable int32_t fKeptRun = -1;
  mutable bool fRepeated = false;
};
