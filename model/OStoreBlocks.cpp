// Chunks of node blocks for the store, and the free function that passes
// over them.
#include "model/OStoreBlocks.h"

#include <libxml/globals.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace {

constexpr size_t kFirstChunk = size_t(16) << 10;
constexpr size_t kLargestChunk = size_t(4) << 20;
constexpr size_t kAlignment = 16;

// The chunks of every living CStoreBlocks, by the address they start at.
struct Chunk {
  uintptr_t start;
  uintptr_t end;
};
std::vector<Chunk> gChunks;
uintptr_t gLowest = UINTPTR_MAX;  // of every chunk's start
uintptr_t gHighest = 0;           // of every chunk's end

// The free function that was in place when the store's was put in.
xmlFreeFunc gPassedFree = nullptr;

// Chunks whose blocks are all gone, up to kMostSpareBytes, for the next
// document: a batch converts one file after another, and a chunk taken again
// has its pages already.
constexpr size_t kMostSpareBytes = size_t(16) << 20;
struct SpareChunks {
  std::vector<std::pair<char*, size_t>> chunks;
  size_t bytes = 0;
  SpareChunks() = default;
  SpareChunks(const SpareChunks&) = delete;
  SpareChunks& operator=(const SpareChunks&) = delete;
  ~SpareChunks();
};
SpareChunks gSpare;
bool gSpareClosed = false;  // set once gSpare is gone, at the program's end

SpareChunks::~SpareChunks() {
  for (const auto& chunk : chunks) xmlFree(chunk.first);
  chunks.clear();
  gSpareClosed = true;
}

// The spare chunk of exactly size bytes kept last, taken out of the spares,
// or null.
char* SpareChunk(size_t size) {
  if (gSpareClosed) return nullptr;
  for (size_t i = gSpare.chunks.size(); i-- > 0;) {
    if (gSpare.chunks[i].second != size) continue;
    char* chunk = gSpare.chunks[i].first;
    gSpare.chunks.erase(gSpare.chunks.begin() + std::ptrdiff_t(i));
    gSpare.bytes -= size;
    return chunk;
  }
  return nullptr;
}

// Keeps a chunk whose blocks are all gone, or frees it.
void GiveChunk(char* chunk, size_t size) {
  if (!gSpareClosed && gSpare.bytes + size <= kMostSpareBytes) {
    try {
      gSpare.chunks.emplace_back(chunk, size);
      gSpare.bytes += size;
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  xmlFree(chunk);
}

bool InChunk(uintptr_t at) {
  if (at < gLowest || at >= gHighest) return false;
  auto after = std::upper_bound(gChunks.begin(), gChunks.end(), at,
                                [](uintptr_t address, const Chunk& chunk) { return address < chunk.start; });
  return after != gChunks.begin() && at < (after - 1)->end;
}

void StoreFree(void* block) {
  if (block && InChunk(reinterpret_cast<uintptr_t>(block))) return;  // the chunk's, freed with it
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

void Reckon() {
  gLowest = gChunks.empty() ? UINTPTR_MAX : gChunks.front().start;
  gHighest = 0;
  for (const Chunk& chunk : gChunks) gHighest = std::max(gHighest, chunk.end);
}

}  // namespace

bool CStoreBlocks::Owns(const void* block) { return InChunk(reinterpret_cast<uintptr_t>(block)); }

void* CStoreBlocks::Take(size_t size) {
  size = (size + kAlignment - 1) & ~(kAlignment - 1);
  if (size > fRoom) {
    size_t chunkSize = std::min(kFirstChunk << std::min<size_t>(fChunks.size(), 16), kLargestChunk);
    chunkSize = std::max(chunkSize, size);
    // A failing allocation here is the library's, as the nodes' own were.
    char* chunk = SpareChunk(chunkSize);
    if (!chunk) chunk = static_cast<char*>(xmlMalloc(chunkSize));
    if (!chunk) return nullptr;
    try {
      fChunks.reserve(fChunks.size() + 1);
      Chunk range{reinterpret_cast<uintptr_t>(chunk), reinterpret_cast<uintptr_t>(chunk) + chunkSize};
      gChunks.insert(std::upper_bound(gChunks.begin(), gChunks.end(), range.start,
                                      [](uintptr_t address, const Chunk& c) { return address < c.start; }),
                     range);
    } catch (const std::bad_alloc&) {
      GiveChunk(chunk, chunkSize);
      return nullptr;
    }
    fChunks.push_back({chunk, chunkSize});
    PutInFree();
    Reckon();
    fNext = chunk;
    fRoom = chunkSize;
  }
  void* block = fNext;
  fNext += size;
  fRoom -= size;
  return block;
}

CStoreBlocks::~CStoreBlocks() {
  if (fChunks.empty()) return;
  for (const auto& [chunk, size] : fChunks) {
    auto start = reinterpret_cast<uintptr_t>(chunk);
    auto at = std::lower_bound(gChunks.begin(), gChunks.end(), start,
                               [](const Chunk& c, uintptr_t address) { return c.start < address; });
    if (at != gChunks.end() && at->start == start) gChunks.erase(at);
  }
  Reckon();
  // Out of the table first, so that the free function hands them on.
  for (const auto& [chunk, size] : fChunks) GiveChunk(chunk, size);
}
