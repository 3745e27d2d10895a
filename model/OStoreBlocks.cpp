// Chunks of node blocks for the store, and the free function that passes
// over them.
#include "model/OStoreBlocks.h"

#include <libxml/globals.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "platform/kernel.h"

namespace {

// Every chunk starts at a multiple of kGranule and spans whole granules, so
// that a pointer is told to lie in one by the granule it falls in.
constexpr int kGranuleBits = 16;
constexpr size_t kGranule = size_t(1) << kGranuleBits;
constexpr size_t kLargestChunk = size_t(4) << 20;
constexpr size_t kAlignment = 16;

// The granules of every chunk in use, in a table open to linear probing
// (zero marks a free slot; no granule of the address space is zero).
class CGranules {
 public:
  bool Holds(uintptr_t granule) const {
    if (fCount == 0) return false;
    for (size_t slot = SlotOf(granule);; slot = (slot + 1) & fMask) {
      if (fSlots[slot] == granule) return true;
      if (fSlots[slot] == 0) return false;
    }
  }
  // False when the table cannot grow.
  bool Add(uintptr_t granule) {
    if (2 * (fCount + 1) > fSlots.size()) {
      try {
        Grow();
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    size_t slot = SlotOf(granule);
    while (fSlots[slot] != 0 && fSlots[slot] != granule) slot = (slot + 1) & fMask;
    if (fSlots[slot] == 0) fCount++;
    fSlots[slot] = granule;
    return true;
  }
  void Remove(uintptr_t granule) {
    if (fCount == 0) return;
    size_t slot = SlotOf(granule);
    while (fSlots[slot] != granule) {
      if (fSlots[slot] == 0) return;
      slot = (slot + 1) & fMask;
    }
    // The later members of its run move back over the hole they would not
    // be found across.
    for (size_t next = (slot + 1) & fMask; fSlots[next] != 0; next = (next + 1) & fMask) {
      size_t home = SlotOf(fSlots[next]);
      if (((next - home) & fMask) >= ((next - slot) & fMask)) {
        fSlots[slot] = fSlots[next];
        slot = next;
      }
    }
    fSlots[slot] = 0;
    fCount--;
  }

 private:
  size_t SlotOf(uintptr_t granule) const { return size_t((granule * 0x9E3779B97F4A7C15ull) >> fShift) & fMask; }
  void Grow() {
    std::vector<uintptr_t> old = std::move(fSlots);
    size_t size = old.empty() ? 64 : 2 * old.size();
    fSlots.assign(size, 0);
    fMask = size - 1;
    fShift = 64;
    for (size_t s = size; s > 1; s >>= 1) fShift--;
    fCount = 0;
    for (uintptr_t granule : old)
      if (granule) Add(granule);
  }

  std::vector<uintptr_t> fSlots;
  size_t fMask = 0;
  int fShift = 64;
  size_t fCount = 0;
};
// Made on first use and never destroyed: a document may be freed by another
// unit's static object as the program ends, after this unit's are gone.
CGranules& Granules() {
  static CGranules* granules = new CGranules;
  return *granules;
}

// The granule found last: blocks are mostly freed in the order they were cut.
uintptr_t gLastFound = 0;

bool InChunk(uintptr_t at) {
  uintptr_t granule = at >> kGranuleBits;
  if (granule == gLastFound && granule != 0) return true;
  if (!Granules().Holds(granule)) return false;
  gLastFound = granule;
  return true;
}

bool AddChunk(char* chunk, size_t size) {
  uintptr_t first = reinterpret_cast<uintptr_t>(chunk) >> kGranuleBits;
  for (uintptr_t g = first; g < first + size / kGranule; g++) {
    if (!Granules().Add(g)) {
      while (g-- > first) Granules().Remove(g);
      return false;
    }
  }
  return true;
}

void RemoveChunk(char* chunk, size_t size) {
  uintptr_t first = reinterpret_cast<uintptr_t>(chunk) >> kGranuleBits;
  for (uintptr_t g = first; g < first + size / kGranule; g++) Granules().Remove(g);
  gLastFound = 0;
}

// The free function that was in place when the store's was put in.
xmlFreeFunc gPassedFree = nullptr;

// Chunks whose blocks are all gone, up to kMostSpareBytes, for the next
// document: a batch converts one file after another, and a chunk taken again
// has its pages already.
constexpr size_t kMostSpareBytes = size_t(16) << 20;
struct SpareChunks {
  std::vector<std::pair<char*, size_t>> chunks;
  size_t bytes = 0;
};
SpareChunks& Spare() {  // as Granules()
  static SpareChunks* spare = new SpareChunks;
  return *spare;
}

// The spare chunk of exactly size bytes kept last, taken out of the spares,
// or null.
char* SpareChunk(size_t size) {
  SpareChunks& spare = Spare();
  for (size_t i = spare.chunks.size(); i-- > 0;) {
    if (spare.chunks[i].second != size) continue;
    char* chunk = spare.chunks[i].first;
    spare.chunks.erase(spare.chunks.begin() + std::ptrdiff_t(i));
    spare.bytes -= size;
    return chunk;
  }
  return nullptr;
}

// Keeps a chunk whose blocks are all gone, or frees it.
void GiveChunk(char* chunk, size_t size) {
  SpareChunks& spare = Spare();
  if (spare.bytes + size <= kMostSpareBytes) {
    try {
      spare.chunks.emplace_back(chunk, size);
      spare.bytes += size;
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  VirtualFree(chunk, 0, MEM_RELEASE);
}

void StoreFree(void* block) {
  if (CStoreBlocks::Owns(block)) return;  // the chunk's, freed with it
  gPassedFree(block);
}

// Puts StoreFree in as libxml2's free function, unless it already is.
void PutInFree() {
  xmlFreeFunc freeFunction;
  xmlMallocFunc mallocFunction;
  xmlReallocFunc reallocFunction;
  xmlStrdupFunc strdupFunction;
  if (xmlMemGet(&freeFunction, &mallocFunction, &reallocFunction, &strdupFunction) != 0) return;
  if (freeFunction == StoreFree) return;
  gPassedFree = freeFunction;
  xmlMemSetup(StoreFree, mallocFunction, reallocFunction, strdupFunction);
}

}  // namespace

bool CStoreBlocks::Owns(const void* block) { return block && InChunk(reinterpret_cast<uintptr_t>(block)); }

void* CStoreBlocks::Take(size_t size) {
  size = (size + kAlignment - 1) & ~(kAlignment - 1);
  if (size > fRoom) {
    size_t chunkSize = std::min(kGranule << std::min<size_t>(fChunks.size(), 16), kLargestChunk);
    chunkSize = std::max(chunkSize, size);
    chunkSize = (chunkSize + kGranule - 1) & ~(kGranule - 1);
    char* chunk = SpareChunk(chunkSize);
    if (!chunk)
      chunk = static_cast<char*>(VirtualAlloc(nullptr, chunkSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!chunk) return nullptr;
    try {
      fChunks.reserve(fChunks.size() + 1);
    } catch (const std::bad_alloc&) {
      GiveChunk(chunk, chunkSize);
      return nullptr;
    }
    if (!AddChunk(chunk, chunkSize)) {
      GiveChunk(chunk, chunkSize);
      return nullptr;
    }
    fChunks.push_back({chunk, chunkSize});
    PutInFree();
    fNext = chunk;
    fRoom = chunkSize;
  }
  void* block = fNext;
  fNext += size;
  fRoom -= size;
  return block;
}

CStoreBlocks::~CStoreBlocks() {
  // Out of the table first: once the heap hands the memory out again, its
  // pointers are no longer taken for blocks.
  for (const auto& [chunk, size] : fChunks) {
    RemoveChunk(chunk, size);
    GiveChunk(chunk, size);
  }
}
