// The process heap's thresholds, and its first bytes in large pages.
#include "foundation/OHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "foundation/OSanitized.h"

AddressRange WholeLargePages(uintptr_t from, uintptr_t to) {
  uintptr_t first = from > UINTPTR_MAX - (kLargePage - 1) ? 0 : (from + kLargePage - 1) & ~(kLargePage - 1);
  uintptr_t last = to & ~(kLargePage - 1);
  if (first == 0 || last <= first) return {0, 0};
  return {first, last};
}

bool SettleProgramHeap() {
  if (kAddressSanitized) return false;
  mallopt(M_MMAP_THRESHOLD, int(kHeapMappedBlock));
  mallopt(M_TRIM_THRESHOLD, int(kHeapTrimmedTop));
  mallopt(M_TOP_PAD, int(kHeapGrowthPad));
  // A block as large as the part set aside grows the heap by its size
  // without touching its pages; freed, it joins the free space at the top,
  // which is below the trim threshold and stays. The range between a small
  // block made before it and the heap's new end is then the heap's own.
  // (Volatile: a block made and freed unused is otherwise left out.)
  void* volatile first = std::malloc(1);
  void* volatile aside = std::malloc(kHeapInLargePages);
  bool marked = false;
  if (first && aside) {
    std::free(aside);
    AddressRange range =
        WholeLargePages(reinterpret_cast<uintptr_t>(first), reinterpret_cast<uintptr_t>(sbrk(0)));
    marked = range.to > range.from &&
             madvise(reinterpret_cast<void*>(range.from), range.to - range.from, MADV_HUGEPAGE) == 0;
  } else {
    std::free(aside);
  }
  std::free(first);
  return marked;
}
