// The process heap's settings for the program. A batch lets go of each
// file's trees and buffers at its end and builds the next file's at once, so
// what is freed stays with the process for them rather than going back to
// the system after every file and coming back as fresh pages. And every page
// the process touches for the first time costs the kernel a fault: the first
// kHeapInLargePages bytes of the heap are set aside at the start and marked
// for the kernel's large pages, so that a batch's trees take a few faults of
// a large page instead of thousands of small ones.
#pragma once

#include <cstddef>
#include <cstdint>

// Blocks of this many bytes or more are mapped on their own and given back
// when freed; free space past this many bytes at the heap's top goes back to
// the system; the heap grows by what a block needs and this many bytes more.
constexpr size_t kHeapMappedBlock = size_t(16) << 20;
constexpr size_t kHeapTrimmedTop = size_t(16) << 20;
constexpr size_t kHeapGrowthPad = size_t(1) << 20;
// The heap set aside in large pages at the start: below kHeapTrimmedTop, so
// that freeing the block that sets it aside gives nothing back.
constexpr size_t kHeapInLargePages = size_t(12) << 20;
static_assert(kHeapInLargePages + kHeapGrowthPad < kHeapTrimmedTop);
static_assert(kHeapInLargePages < kHeapMappedBlock);

// The kernel's large page.
constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

// Sets the heap's thresholds and sets kHeapInLargePages of it aside in large
// pages: the program calls it first thing. True when a range of the heap was
// marked; false when none could be (the kernel has no large pages, the heap
// could not grow) or under the address sanitizer, whose own allocator takes
// the place of the heap: nothing is changed then.
bool SettleProgramHeap();

// The whole large pages within [from, to): an empty range (from == to) when
// there is none.
struct AddressRange {
  uintptr_t from;
  uintptr_t to;
};
AddressRange WholeLargePages(uintptr_t from, uintptr_t to);
