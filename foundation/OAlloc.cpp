// Heap blocks over the process heap.
#include "foundation/OAlloc.h"

#include <malloc.h>

#include <cstring>

#include "platform/kernel.h"

static const char kUnit[] = "OAlloc";

namespace {

constexpr uint64_t kMinimumBlock = 4;

// The format records are blocks of several KiB that are made and freed by
// the thousand. The C library's heap merges all its small free chunks
// whenever a block that size is asked for or freed while any small chunk sits
// in its fast lists; without fast lists (the per-thread caches still serve
// small blocks) there is nothing to merge, and such a block costs what its
// size costs.
HANDLE PrepareHeap() {
  mallopt(M_MXFAST, 0);
  return GetProcessHeap();
}

HANDLE Heap() {
  static HANDLE heap = PrepareHeap();
  return heap;
}

SIZE_T BlockBytes(uint64_t size) {
  uint64_t bytes = size < kMinimumBlock ? kMinimumBlock : size;
  return bytes > SIZE_MAX ? SIZE_MAX : static_cast<SIZE_T>(bytes);
}

}  // namespace

void* NewBlock(uint64_t size, int, const char*) { return HeapAlloc(Heap(), 0, BlockBytes(size)); }

void* ResizeBlock(void* block, uint64_t size, int line, const char* unit) {
  if (!block) return NewBlock(size, line, unit);
  return HeapReAlloc(Heap(), 0, block, BlockBytes(size));
}

void* DuplicateBlock(const void* block, int line, const char* unit) {
  if (!block) return nullptr;
  int64_t size = BlockSize(block);
  if (size < 0) return nullptr;
  void* copy = NewBlock(static_cast<uint64_t>(size), line, unit);
  if (copy) std::memcpy(copy, block, static_cast<size_t>(size));
  return copy;
}

void FreeBlock(void* block) {
  if (block) HeapFree(Heap(), 0, block);
}

int64_t BlockSize(const void* block) {
  if (!block) return -1;
  SIZE_T size = HeapSize(Heap(), 0, block);
  return size == static_cast<SIZE_T>(-1) ? -1 : static_cast<int64_t>(size);
}

char* DuplicateString(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(NewBlock(n, __LINE__, kUnit));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
