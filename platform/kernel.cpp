// The process heap and last-error value over the C library.
#include "platform/kernel.h"

#include <sys/mman.h>
#include <time.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Every heap block is preceded by a header that records the requested size;
// the header keeps the block aligned for any type.
struct alignas(std::max_align_t) BlockHeader {
  SIZE_T size;
  uint32_t magic;
};

constexpr uint32_t kBlockMagic = 0x51424850;  // marks a live block
int gProcessHeapTag;                          // its address is the heap handle

BlockHeader* HeaderOf(LPCVOID block) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                        sizeof(BlockHeader));
}

bool ValidHeap(HANDLE heap) { return heap == &gProcessHeapTag; }

LPVOID Allocate(SIZE_T bytes, DWORD flags) {
  if (bytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
  if (!header) return nullptr;
  header->size = bytes;
  header->magic = kBlockMagic;
  void* block = header + 1;
  if (flags & HEAP_ZERO_MEMORY) std::memset(block, 0, bytes);
  return block;
}

}  // namespace

HANDLE GetProcessHeap() { return &gProcessHeapTag; }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (!ValidHeap(heap)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LPVOID block = Allocate(bytes, flags);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
  if (!ValidHeap(heap) || !block || HeaderOf(block)->magic != kBlockMagic) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockHeader* old = HeaderOf(block);
  SIZE_T oldSize = old->size;
  auto* header = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + bytes));
  if (!header) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  header->size = bytes;
  char* data = reinterpret_cast<char*>(header + 1);
  if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize) std::memset(data + oldSize, 0, bytes - oldSize);
  return data;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
  if (!block) return TRUE;
  if (!ValidHeap(heap) || HeaderOf(block)->magic != kBlockMagic) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BlockHeader* header = HeaderOf(block);
  header->magic = 0;
  std::free(header);
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID block) {
  if (!ValidHeap(heap) || !block || HeaderOf(block)->magic != kBlockMagic) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return HeaderOf(block)->size;
}

namespace {

constexpr SIZE_T kGranularity = SIZE_T(64) << 10;
constexpr SIZE_T kLargePage = SIZE_T(2) << 20;

// The regions VirtualAlloc made, by their start: their sizes.
std::mutex gRegionsLock;
std::map<uintptr_t, SIZE_T>& Regions() {
  static auto* regions = new std::map<uintptr_t, SIZE_T>();  // outlives every static that frees
  return *regions;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect) {
  if (address || bytes == 0 || (type & (MEM_COMMIT | MEM_RESERVE)) != (MEM_COMMIT | MEM_RESERVE) ||
      protect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A region of a large page or more starts on one, so that the system can
  // back it with large pages instead of faulting in each small one.
  SIZE_T alignment = bytes >= kLargePage ? kLargePage : kGranularity;
  SIZE_T size = (bytes + kGranularity - 1) & ~(kGranularity - 1);
  if (size < bytes || size > SIZE_MAX - alignment) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* mapped = mmap(nullptr, size + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  uintptr_t start = (reinterpret_cast<uintptr_t>(mapped) + alignment - 1) & ~(uintptr_t(alignment) - 1);
  uintptr_t head = start - reinterpret_cast<uintptr_t>(mapped);
  if (head) munmap(mapped, head);
  if (alignment - head) munmap(reinterpret_cast<void*>(start + size), alignment - head);
  if (alignment == kLargePage) madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
  try {
    std::lock_guard<std::mutex> hold(gRegionsLock);
    Regions()[start] = size;
  } catch (...) {
    munmap(reinterpret_cast<void*>(start), size);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
#if defined(__SANITIZE_ADDRESS__)
  // What the region points to is reachable, as from a heap block.
  __lsan_register_root_region(reinterpret_cast<void*>(start), size);
#endif
  return reinterpret_cast<LPVOID>(start);
}

BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type) {
  SIZE_T size = 0;
  if (address && bytes == 0 && type == MEM_RELEASE) {
    std::lock_guard<std::mutex> hold(gRegionsLock);
    auto found = Regions().find(reinterpret_cast<uintptr_t>(address));
    if (found != Regions().end()) {
      size = found->second;
      Regions().erase(found);
    }
  }
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
#if defined(__SANITIZE_ADDRESS__)
  __lsan_unregister_root_region(address, size);
#endif
  munmap(address, size);
  return TRUE;
}

namespace {

int AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

size_t TextLength(LPCSTR text, int length) {
  return length < 0 ? std::strlen(text) : static_cast<size_t>(length);
}

}  // namespace

int CompareStringA(LCID, DWORD flags, LPCSTR a, int lengthA, LPCSTR b, int lengthB) {
  if (!a || !b || (flags & ~NORM_IGNORECASE) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t na = TextLength(a, lengthA), nb = TextLength(b, lengthB);
  bool fold = (flags & NORM_IGNORECASE) != 0;
  for (size_t i = 0; i < na && i < nb; i++) {
    int ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (fold) {
      ca = AsciiLower(static_cast<unsigned char>(ca));
      cb = AsciiLower(static_cast<unsigned char>(cb));
    }
    if (ca != cb) return ca < cb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  if (na == nb) return CSTR_EQUAL;
  return na < nb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

namespace {

// The coarse clock, where it ticks at least every 10 ms: the tick count is
// polled many times a millisecond during a conversion, and the coarse clock
// is several times cheaper to read than the precise one.
clockid_t TickClock() {
  struct timespec resolution;
  bool coarse = clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) == 0 && resolution.tv_sec == 0 &&
                resolution.tv_nsec <= 10 * 1000 * 1000;
  return coarse ? CLOCK_MONOTONIC_COARSE : CLOCK_MONOTONIC;
}

const clockid_t gTickClock = TickClock();

uint64_t MonotonicMilliseconds() {
  struct timespec now;
  clock_gettime(gTickClock, &now);
  return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

// Taken while the program is being loaded, so that the count starts near 0.
const uint64_t gProcessStart = MonotonicMilliseconds();
TickCountSource gTickCountSource = nullptr;

}  // namespace

DWORD GetTickCount() {
  if (gTickCountSource) return gTickCountSource();
  return DWORD(MonotonicMilliseconds() - gProcessStart);
}

void SetTickCountSource(TickCountSource source) { gTickCountSource = source; }
