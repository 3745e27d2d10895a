// The XML library's cache of small blocks: the classes and their edges,
// contents kept across resizing, alignment, the bounds of what is kept, a
// failing heap, installing it into the library, and each thread's own blocks.
#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/OXmlMemory.h"

namespace {

// A block of the heap that holds exactly size bytes when it is a small one:
// the heap may hand out a block a little larger than asked, which the cache
// rightly files under the larger class, but the tests want to know the class.
void* ExactBlock(size_t size) {
  void* aside[64];
  int setAside = 0;
  void* block = std::malloc(size);
  while (size <= kSmallXmlBlock && block && malloc_usable_size(block) != size && setAside < 64) {
    aside[setAside++] = block;
    block = std::malloc(size);
  }
  for (int i = 0; i < setAside; i++) std::free(aside[i]);
  return block;
}

// Starts and ends with nothing kept, the blocks of each class exact.
class XmlMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseXmlMemory();
    SetXmlBlockSource(ExactBlock);
  }
  void TearDown() override {
    SetXmlBlockSource(nullptr);
    ReleaseXmlMemory();
  }
};

void Fill(void* block, size_t size, unsigned seed) {
  auto* bytes = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < size; i++) bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

bool Holds(const void* block, size_t size, unsigned seed) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; i++)
    if (bytes[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  return true;
}

bool Aligned(const void* block) { return reinterpret_cast<uintptr_t>(block) % 16 == 0; }

TEST_F(XmlMemory, EverySizeHasARoomyAlignedBlockAndOnlySmallOnesAreKept) {
  struct Case {
    size_t size;
    bool kept;
  } cases[] = {{0, true},
               {1, true},
               {16, true},
               {17, true},
               {24, true},
               {25, true},
               {40, true},
               {41, true},
               {519, true},
               {kSmallXmlBlock, true},
               {kSmallXmlBlock + 1, false},
               {4096, false},
               {size_t(1) << 20, false}};
  for (const Case& c : cases) {
    void* block = XmlMemoryAllocate(c.size);
    ASSERT_NE(block, nullptr) << c.size;
    EXPECT_TRUE(Aligned(block)) << c.size;
    EXPECT_GE(malloc_usable_size(block), c.size) << c.size;
    Fill(block, c.size, 3);
    XmlMemoryFree(block);
    EXPECT_EQ(XmlMemoryKeptBlocks(), c.kept ? 1u : 0u) << c.size;
    // The next request of that size takes the block kept.
    void* again = XmlMemoryAllocate(c.size);
    if (c.kept) {
      EXPECT_EQ(again, block) << c.size;
    }
    EXPECT_EQ(XmlMemoryKeptBlocks(), 0u) << c.size;
    XmlMemoryFree(again);
    ReleaseXmlMemory();
  }
  XmlMemoryFree(nullptr);
  EXPECT_EQ(XmlMemoryKeptBlocks(), 0u);
}

TEST_F(XmlMemory, AKeptBlockServesItsClassAndNoOther) {
  // Each class is 16 bytes wide: 1..24, 25..40, 41..56, ... up to the limit.
  for (size_t last = 24; last <= kSmallXmlBlock; last += 16) {
    size_t first = last == 24 ? 1 : last - 15;
    void* block = XmlMemoryAllocate(first);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(malloc_usable_size(block), last) << last;
    XmlMemoryFree(block);
    EXPECT_EQ(XmlMemoryKeptBytes(), last) << last;
    if (last < kSmallXmlBlock) {
      void* larger = XmlMemoryAllocate(last + 1);
      EXPECT_NE(larger, block) << last;
      XmlMemoryFree(larger);
    }
    if (first > 1) {
      void* smaller = XmlMemoryAllocate(first - 1);
      EXPECT_NE(smaller, block) << last;
      XmlMemoryFree(smaller);
    }
    void* same = XmlMemoryAllocate(last);
    EXPECT_EQ(same, block) << last;
    XmlMemoryFree(same);
    ReleaseXmlMemory();
  }
}

TEST_F(XmlMemory, ResizingKeepsTheContentsAcrossClassesBothWays) {
  void* fresh = XmlMemoryResize(nullptr, 0);
  EXPECT_NE(fresh, nullptr);
  XmlMemoryFree(fresh);
  ReleaseXmlMemory();
  const size_t steps[] = {10, 30, 100, 520, 521, 5000, 70000, 3000, 600, 300, 20, 1};
  size_t held = 0;
  void* block = nullptr;
  for (size_t size : steps) {
    void* resized = XmlMemoryResize(block, size);
    ASSERT_NE(resized, nullptr) << size;
    EXPECT_TRUE(Aligned(resized)) << size;
    EXPECT_TRUE(Holds(resized, held < size ? held : size, 11)) << held << " -> " << size;
    Fill(resized, size, 11);
    block = resized;
    held = size;
  }
  XmlMemoryFree(block);
}

TEST_F(XmlMemory, ResizingWithinAClassKeepsTheBlock) {
  void* block = XmlMemoryAllocate(41);
  ASSERT_NE(block, nullptr);
  Fill(block, 41, 5);
  EXPECT_EQ(XmlMemoryResize(block, 56), block);
  EXPECT_EQ(XmlMemoryResize(block, 42), block);
  EXPECT_TRUE(Holds(block, 41, 5));
  // One byte past the class moves it, and the old block is kept.
  void* moved = XmlMemoryResize(block, 57);
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, block);
  EXPECT_TRUE(Holds(moved, 41, 5));
  EXPECT_EQ(XmlMemoryKeptBlocks(), 1u);
  XmlMemoryFree(moved);
}

TEST_F(XmlMemory, WhatIsKeptStaysWithinTheBounds) {
  // One class: far more freed than it may keep.
  constexpr size_t kSize = 120;
  size_t many = 3 * kMostKeptInClass / kSize;
  std::vector<void*> blocks;
  for (size_t i = 0; i < many; i++) {
    blocks.push_back(XmlMemoryAllocate(kSize));
    ASSERT_NE(blocks.back(), nullptr);
  }
  for (void* block : blocks) XmlMemoryFree(block);
  EXPECT_LE(XmlMemoryKeptBytes(), kMostKeptInClass);
  EXPECT_GT(XmlMemoryKeptBytes(), kMostKeptInClass - kSmallXmlBlock);
  EXPECT_EQ(XmlMemoryKeptBlocks(), XmlMemoryKeptBytes() / 120);
  ReleaseXmlMemory();
  EXPECT_EQ(XmlMemoryKeptBlocks(), 0u);
  EXPECT_EQ(XmlMemoryKeptBytes(), 0u);

  // Every class: the whole bound holds.
  blocks.clear();
  for (size_t size = 24; size <= kSmallXmlBlock; size += 16)
    for (size_t i = 0; i < kMostKeptInClass / size; i++) blocks.push_back(XmlMemoryAllocate(size));
  for (void* block : blocks) {
    ASSERT_NE(block, nullptr);
    XmlMemoryFree(block);
  }
  EXPECT_LE(XmlMemoryKeptBytes(), kMostKept);
  EXPECT_GT(XmlMemoryKeptBytes(), kMostKept - kSmallXmlBlock);
  EXPECT_LT(XmlMemoryKeptBlocks(), blocks.size());
}

void* NoBlock(size_t) { return nullptr; }

TEST_F(XmlMemory, AHeapThatFailsGivesNull) {
  void* kept = XmlMemoryAllocate(100);
  ASSERT_NE(kept, nullptr);
  Fill(kept, 100, 9);
  SetXmlBlockSource(NoBlock);
  EXPECT_EQ(XmlMemoryAllocate(100), nullptr);
  EXPECT_EQ(XmlMemoryAllocate(5000), nullptr);
  EXPECT_EQ(XmlMemoryDuplicate("text"), nullptr);
  // A resize that needs a new block fails and leaves the old one as it was.
  EXPECT_EQ(XmlMemoryResize(kept, 300), nullptr);
  EXPECT_EQ(XmlMemoryResize(kept, 10), nullptr);
  EXPECT_TRUE(Holds(kept, 100, 9));
  // A kept block is still handed out.
  XmlMemoryFree(kept);
  EXPECT_EQ(XmlMemoryAllocate(100), kept);
  SetXmlBlockSource(ExactBlock);
  XmlMemoryFree(kept);
#ifndef __SANITIZE_ADDRESS__
  // A large block that the heap cannot grow stays as it was.
  void* large = XmlMemoryAllocate(4096);
  ASSERT_NE(large, nullptr);
  Fill(large, 4096, 1);
  EXPECT_EQ(XmlMemoryResize(large, SIZE_MAX / 2), nullptr);
  EXPECT_TRUE(Holds(large, 4096, 1));
  XmlMemoryFree(large);
#endif
}

TEST_F(XmlMemory, DuplicatesCopyTheText) {
  const char* texts[] = {"", "a", "a text of some length", nullptr};
  for (const char* text : texts) {
    char* copy = XmlMemoryDuplicate(text);
    if (!text) {
      EXPECT_EQ(copy, nullptr);
      continue;
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    XmlMemoryFree(copy);
  }
  std::string longText(2000, 'x');
  char* copy = XmlMemoryDuplicate(longText.c_str());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(longText, copy);
  XmlMemoryFree(copy);
}

TEST_F(XmlMemory, InstalledTheLibraryTakesItsBlocksFromTheCache) {
  xmlFreeFunc freeBefore;
  xmlMallocFunc mallocBefore, atomicBefore;
  xmlReallocFunc reallocBefore;
  xmlStrdupFunc strdupBefore;
  ASSERT_EQ(xmlGcMemGet(&freeBefore, &mallocBefore, &atomicBefore, &reallocBefore, &strdupBefore), 0);
  bool installed = InstallXmlMemory();
#ifdef __SANITIZE_ADDRESS__
  EXPECT_FALSE(installed);
  EXPECT_EQ(xmlMalloc, mallocBefore);
  EXPECT_EQ(xmlFree, freeBefore);
#else
  ASSERT_TRUE(installed);
  EXPECT_EQ(xmlMalloc, &XmlMemoryAllocate);
  EXPECT_EQ(xmlMallocAtomic, &XmlMemoryAllocate);
  EXPECT_EQ(xmlRealloc, &XmlMemoryResize);
  EXPECT_EQ(xmlFree, &XmlMemoryFree);
  EXPECT_EQ(xmlMemStrdup, &XmlMemoryDuplicate);
  static const char kText[] = "<a><b c='1'>text</b><b c='2'>more</b></a>";
  xmlDocPtr doc = xmlReadMemory(kText, int(sizeof kText - 1), "x.xml", nullptr, 0);
  ASSERT_NE(doc, nullptr);
  xmlFreeDoc(doc);
  // The tree's nodes are kept for the next one.
  EXPECT_GE(XmlMemoryKeptBlocks(), 7u);
#endif
  xmlGcMemSetup(freeBefore, mallocBefore, atomicBefore, reallocBefore, strdupBefore);
}

TEST_F(XmlMemory, EachThreadKeepsItsOwnBlocks) {
  void* mine = XmlMemoryAllocate(64);
  XmlMemoryFree(mine);
  ASSERT_EQ(XmlMemoryKeptBlocks(), 1u);
  size_t keptThere = 0, keptThereAtStart = 1;
  void* taken = nullptr;
  std::thread other([&] {
    keptThereAtStart = XmlMemoryKeptBlocks();
    // Not the block this thread keeps.
    taken = XmlMemoryAllocate(64);
    for (int i = 0; i < 10; i++) XmlMemoryFree(XmlMemoryAllocate(200));
    keptThere = XmlMemoryKeptBlocks();
    XmlMemoryFree(taken);
  });
  other.join();
  EXPECT_EQ(keptThereAtStart, 0u);
  EXPECT_NE(taken, mine);
  EXPECT_EQ(keptThere, 1u);
  EXPECT_EQ(XmlMemoryKeptBlocks(), 1u);
  EXPECT_EQ(XmlMemoryAllocate(64), mine);
  XmlMemoryFree(mine);
}

}  // namespace
