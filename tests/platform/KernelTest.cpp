// The kernel calls of the platform layer: the process heap, virtual memory
// regions, CompareStringA and LoadStringA, with what each refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/win32.h"

namespace {

// A block's size is the one asked for, not one the allocator rounded up, and 0 bytes still gives a
// block that can be measured, grown and freed.
TEST(ProcessHeap, HeapSizeIsExactlyWhatWasAsked) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap, GetProcessHeap());
  for (SIZE_T size : {SIZE_T(0), SIZE_T(1), SIZE_T(5), SIZE_T(17), SIZE_T(4096)}) {
    void* block = HeapAlloc(heap, 0, size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeapSize(heap, 0, block), size);
    block = HeapReAlloc(heap, 0, block, size * 2 + 3);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeapSize(heap, 0, block), size * 2 + 3);
    EXPECT_TRUE(HeapFree(heap, 0, block));
  }
}

TEST(ProcessHeap, ZeroedBlocksAndGrowth) {
  HANDLE heap = GetProcessHeap();
  auto* block = static_cast<uint8_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 8));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 8; i++) EXPECT_EQ(block[i], 0);
  // The old bytes are made non-zero so that growing from 8 to 16 shows both halves of the rule:
  // byte 7 is kept, while the added bytes 8 to 15 come zeroed.
  std::memset(block, 7, 8);
  block = static_cast<uint8_t*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 16));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[7], 7);
  EXPECT_EQ(block[8], 0);
  EXPECT_EQ(block[15], 0);
  HeapFree(heap, 0, block);
}

TEST(ProcessHeap, FailuresSetTheLastError) {
  HANDLE heap = GetProcessHeap();
  // Failure is the largest SIZE_T, since 0 is a valid size for an empty block.
  EXPECT_EQ(HeapSize(heap, 0, nullptr), static_cast<SIZE_T>(-1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Adding a header to SIZE_MAX or rounding it up would wrap round to a small number, so the
  // request has to fail rather than give a short block.
  EXPECT_EQ(HeapAlloc(heap, 0, SIZE_MAX), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(HeapAlloc(nullptr, 0, 4), nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
}

TEST(VirtualMemory, RegionsAreZeroedAlignedWritableAndReleasedWhole) {
  // The sizes stand on both sides of the 64 KB granularity that the alignment check below uses:
  // 65536 fills one unit and 65537 needs a second.
  for (SIZE_T size : {SIZE_T(1), SIZE_T(65536), SIZE_T(65537), SIZE_T(3) << 20, SIZE_T(4) << 20}) {
    auto* region =
        static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(region, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(region) % 65536, 0u) << size;
    EXPECT_EQ(region[0], 0);
    EXPECT_EQ(region[size - 1], 0);
    std::memset(region, 0x5A, size);
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE)) << size;
    // Released once only.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(VirtualFree(region, 0, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

// Each row departs in one way from the request that succeeds below: an address of the caller's
// choosing, no size, commit without reserve, another protection, or a size that overflows when
// rounded up to a page.
TEST(VirtualMemory, WhatIsNotAskedOfItFails) {
  int local = 0;
  struct {
    LPVOID address;
    SIZE_T size;
    DWORD type, protect;
  } allocations[] = {
      {&local, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
      {nullptr, 0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
      {nullptr, 4096, MEM_COMMIT, PAGE_READWRITE},
      {nullptr, 4096, MEM_COMMIT | MEM_RESERVE, 0x02},
      {nullptr, SIZE_MAX, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
  };
  for (const auto& a : allocations) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(VirtualAlloc(a.address, a.size, a.type, a.protect), nullptr) << a.size;
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  }
  LPVOID region = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(region, nullptr);
  // A release takes the base address and size 0. These three refusals must leave the region whole,
  // as the last call still releases it.
  EXPECT_FALSE(VirtualFree(region, 4096, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(static_cast<char*>(region) + 4096, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(&local, 0, MEM_RELEASE));
  EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

TEST(CompareStringA, ResultsAndCaseFolding) {
  struct Case {
    const char* a;
    int lengthA;
    const char* b;
    int lengthB;
    DWORD flags;
    int result;
  } cases[] = {
      {"abc", -1, "abc", -1, 0, CSTR_EQUAL},
      {"abc", -1, "ABC", -1, 0, CSTR_GREATER_THAN},
      {"abc", -1, "ABC", -1, NORM_IGNORECASE, CSTR_EQUAL},
      {"ab", -1, "abc", -1, NORM_IGNORECASE, CSTR_LESS_THAN},
      {"abcX", 3, "abcY", 3, 0, CSTR_EQUAL},
      {"\xc3\xa9", -1, "\xc3\x89", -1, NORM_IGNORECASE, CSTR_GREATER_THAN},  // ASCII only
      {"a\x80", -1, "a\x7f", -1, 0, CSTR_GREATER_THAN},                      // bytes unsigned
      {"[", -1, "a", -1, NORM_IGNORECASE, CSTR_LESS_THAN},
  };
  // A length of -1 runs to the terminator; a length of 3 stops before the X and Y that differ. "["
  // (0x5B) lies below "a" (0x61) but above "A" (0x41), so its row holds only if letters are folded
  // to lower case.
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStringA(LOCALE_SYSTEM_DEFAULT, c.flags, c.a, c.lengthA, c.b, c.lengthB), c.result)
        << c.a << " / " << c.b;
  }
  EXPECT_EQ(CompareStringA(LOCALE_SYSTEM_DEFAULT, 0, nullptr, -1, "a", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

const ResourceString kRows[] = {{7, "seven"}, {8, ""}};

TEST(LoadStringA, CopiesCutsAndReportsMissingIds) {
  // Stays in force for the calls below and is taken off before the program's own table is read.
  SetStringTableOverride({kRows, 2});
  char buffer[16];
  EXPECT_EQ(LoadStringA(nullptr, 7, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "seven");
  // The size counts the terminator and the result does not: 4 bytes hold "sev" and the null,
  // giving 3.
  EXPECT_EQ(LoadStringA(nullptr, 7, buffer, 4), 3);
  EXPECT_STREQ(buffer, "sev");
  EXPECT_EQ(LoadStringA(nullptr, 8, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  std::strcpy(buffer, "old");
  EXPECT_EQ(LoadStringA(nullptr, 9, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadStringA(nullptr, 7, buffer, 0), 0);
  SetStringTableOverride({nullptr, 0});

  // The program's own table.
  EXPECT_GT(LoadStringA(nullptr, 10725, buffer, sizeof buffer), 0);
  // Fifteen characters, the most that 16 bytes hold beside the terminator.
  EXPECT_EQ(std::string(buffer), std::string("Quillbarrow tem"));
}

}  // namespace
