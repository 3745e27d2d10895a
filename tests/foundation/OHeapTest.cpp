// The process heap's settings: the whole large pages of a range, and a
// settled heap whose top is marked for large pages and whose thresholds keep
// large blocks within it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/OHeap.h"

namespace {

TEST(HeapPages, WholeLargePagesOfARange) {
  constexpr uintptr_t P = kLargePage;
  struct Case {
    uintptr_t from, to, first, last;
  } cases[] = {
      {0x1000, 3 * P, P, 3 * P},             // rounds the start up
      {P, 3 * P, P, 3 * P},                  // aligned at both ends
      {P, 3 * P - 1, P, 2 * P},              // rounds the end down
      {P + 1, 2 * P + 1, 0, 0},              // less than one whole page
      {P - 0x1000, P + 0x1000, 0, 0},        // across one boundary only
      {2 * P, 2 * P, 0, 0},                  // nothing
      {3 * P, P, 0, 0},                      // reversed
      {UINTPTR_MAX - 5, UINTPTR_MAX, 0, 0},  // the top of the address space
  };
  for (const Case& c : cases) {
    AddressRange range = WholeLargePages(c.from, c.to);
    EXPECT_EQ(range.from, c.first) << std::hex << c.from << ".." << c.to;
    EXPECT_EQ(range.to, c.last) << std::hex << c.from << ".." << c.to;
  }
}

// The mapping of /proc/self/smaps that holds address: its name (the path,
// "[heap]", or empty) and its flags.
struct Mapping {
  bool found = false;
  std::string name;
  std::string flags;
};

Mapping MappingOf(const void* address) {
  auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  Mapping mapping;
  bool inside = false;
  std::string line;
  while (std::getline(smaps, line)) {
    unsigned long from = 0, to = 0;
    char dash = 0;
    std::istringstream words(line);
    if (line.compare(0, 8, "VmFlags:") == 0) {
      if (inside) {
        mapping.flags = line.substr(8);
        return mapping;
      }
    } else if ((words >> std::hex >> from >> dash >> to) && dash == '-') {
      inside = from <= at && at < to;
      if (inside) {
        std::string field;
        mapping = Mapping{true, "", ""};
        for (int i = 0; i < 4 && words >> field; i++) {
        }
        std::getline(words >> std::ws, mapping.name);
      }
    }
  }
  return mapping;
}

bool HasFlag(const std::string& flags, const char* flag) {
  std::istringstream words(flags);
  std::string word;
  while (words >> word)
    if (word == flag) return true;
  return false;
}

TEST(HeapPages, ASettledHeapServesLargeBlocksFromItsTopInLargePages) {
  bool settled = SettleProgramHeap();
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer's allocator stands in for the heap: nothing to settle.
  EXPECT_FALSE(settled);
  return;
#endif
  struct stat st;
  bool kernelHasLargePages = stat("/sys/kernel/mm/transparent_hugepage/enabled", &st) == 0;
  ASSERT_EQ(settled, kernelHasLargePages);
  if (!kernelHasLargePages) return;
  // Taken from the free top set aside, which is marked; the threshold keeps
  // a block of 15 MiB in the heap too, and maps one past it on its own.
  auto* block = static_cast<char*>(std::malloc(size_t(4) << 20));
  auto* large = static_cast<char*>(std::malloc(size_t(15) << 20));
  auto* mapped = static_cast<char*>(std::malloc(kHeapMappedBlock + 1));
  ASSERT_TRUE(block && large && mapped);
  Mapping top = MappingOf(block + (size_t(4) << 20) - 1);
  ASSERT_TRUE(top.found);
  EXPECT_EQ(top.name, "[heap]");
  EXPECT_TRUE(HasFlag(top.flags, "hg")) << top.flags;
  EXPECT_EQ(MappingOf(large).name, "[heap]");
  EXPECT_NE(MappingOf(mapped).name, "[heap]");
  block[0] = large[0] = mapped[0] = 1;
  std::free(mapped);
  std::free(large);
  std::free(block);
}

}  // namespace
