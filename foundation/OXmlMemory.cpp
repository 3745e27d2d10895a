// The XML library's cache of small blocks, kept per thread by size class.
#include "foundation/OXmlMemory.h"

#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "foundation/OSanitized.h"

namespace {

// The bytes a block of a class holds: 24, 40, 56, ... kSmallXmlBlock, the
// sizes the heap's own small blocks come in.
constexpr size_t ClassBytes(size_t kind) { return 16 * kind + 8; }
// The class of a request of size bytes (at most kSmallXmlBlock).
constexpr size_t ClassOfRequest(size_t size) { return ((size < 24 ? 24 : size) + 7) / 16; }
// The class of a block the heap says holds usable bytes: the largest whose
// size it holds; 0 when it holds fewer than the first or more than
// kSmallXmlBlock (the heap may round a large request to any size).
constexpr size_t ClassOfBlock(size_t usable) {
  return usable < 24 || usable > kSmallXmlBlock ? 0 : (usable - 8) / 16;
}

static_assert(ClassBytes(kXmlBlockClasses) == kSmallXmlBlock);
static_assert(ClassOfRequest(0) == 1 && ClassOfRequest(24) == 1 && ClassOfRequest(25) == 2);
static_assert(ClassOfRequest(kSmallXmlBlock) == kXmlBlockClasses);
static_assert(ClassOfBlock(ClassBytes(7)) == 7 && ClassOfBlock(ClassBytes(7) + 15) == 7);
static_assert(ClassOfBlock(kSmallXmlBlock) == kXmlBlockClasses && ClassOfBlock(kSmallXmlBlock + 1) == 0);

// A kept block holds the next one of its class in its first bytes.
struct KeptBlock {
  KeptBlock* next;
};

struct KeptBlocks {
  KeptBlock* first[kXmlBlockClasses + 1];
  size_t bytes[kXmlBlockClasses + 1];
  size_t count;
  size_t allBytes;
  bool registered;  // with the key that gives them back when the thread ends
};

// Zero at every thread's start, and nothing to destroy: a block may be freed
// by another unit's static object as the program ends.
thread_local KeptBlocks tKept;

XmlBlockSource gSource = nullptr;

void* NewBlock(size_t size) { return gSource ? gSource(size) : std::malloc(size); }

void ReleaseAt(KeptBlocks* kept) {
  for (size_t kind = 1; kind <= kXmlBlockClasses; kind++) {
    for (KeptBlock* block = kept->first[kind]; block;) {
      KeptBlock* next = block->next;
      std::free(block);
      block = next;
    }
    kept->first[kind] = nullptr;
    kept->bytes[kind] = 0;
  }
  kept->count = 0;
  kept->allBytes = 0;
}

// The key's value is null by now: a block kept after this (another thread
// end routine freeing) registers the lists again.
void ReleaseAtThreadEnd(void* blocks) {
  auto* kept = static_cast<KeptBlocks*>(blocks);
  ReleaseAt(kept);
  kept->registered = false;
}

pthread_key_t gThreadEnd;

// Has the thread's blocks given back when it ends (the main thread's go with
// the process). False when that cannot be arranged: the block is then not kept.
bool Register(KeptBlocks* kept) {
  static bool made = pthread_key_create(&gThreadEnd, ReleaseAtThreadEnd) == 0;
  if (!made || pthread_setspecific(gThreadEnd, kept) != 0) return false;
  kept->registered = true;
  return true;
}

}  // namespace

void* XmlMemoryAllocate(size_t size) {
  if (size > kSmallXmlBlock) return NewBlock(size);
  size_t kind = ClassOfRequest(size);
  KeptBlocks& kept = tKept;
  if (KeptBlock* block = kept.first[kind]) {
    kept.first[kind] = block->next;
    kept.bytes[kind] -= ClassBytes(kind);
    kept.allBytes -= ClassBytes(kind);
    kept.count--;
    return block;
  }
  return NewBlock(ClassBytes(kind));
}

void XmlMemoryFree(void* block) {
  if (!block) return;
  size_t kind = ClassOfBlock(malloc_usable_size(block));
  KeptBlocks& kept = tKept;
  if (kind == 0 || kept.bytes[kind] + ClassBytes(kind) > kMostKeptInClass ||
      kept.allBytes + ClassBytes(kind) > kMostKept || (!kept.registered && !Register(&kept))) {
    std::free(block);
    return;
  }
  auto* held = static_cast<KeptBlock*>(block);
  held->next = kept.first[kind];
  kept.first[kind] = held;
  kept.bytes[kind] += ClassBytes(kind);
  kept.allBytes += ClassBytes(kind);
  kept.count++;
}

void* XmlMemoryResize(void* block, size_t size) {
  if (!block) return XmlMemoryAllocate(size);
  size_t usable = malloc_usable_size(block);
  // Two large blocks are the heap's to resize, in place when it can.
  if (size > kSmallXmlBlock && usable > kSmallXmlBlock) return std::realloc(block, size);
  size_t kind = ClassOfBlock(usable);
  if (size <= kSmallXmlBlock && kind != 0 && ClassOfRequest(size) == kind) return block;
  void* moved = XmlMemoryAllocate(size);
  if (!moved) return nullptr;
  std::memcpy(moved, block, size < usable ? size : usable);
  XmlMemoryFree(block);
  return moved;
}

char* XmlMemoryDuplicate(const char* text) {
  if (!text) return nullptr;
  size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(XmlMemoryAllocate(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

size_t XmlMemoryKeptBlocks() { return tKept.count; }
size_t XmlMemoryKeptBytes() { return tKept.allBytes; }

void ReleaseXmlMemory() { ReleaseAt(&tKept); }

void SetXmlBlockSource(XmlBlockSource source) { gSource = source; }

bool InstallXmlMemory() {
  if (kAddressSanitized) return false;
  // The atomic allocator is set with the others: the library asks it for
  // the blocks of its strings.
  return xmlGcMemSetup(XmlMemoryFree, XmlMemoryAllocate, XmlMemoryAllocate, XmlMemoryResize,
                       XmlMemoryDuplicate) == 0;
}
