// Heap blocks and objects: the sizes of blocks, resizing, duplicates, an
// impossible size, and Dispose through the virtual destructor.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/OAlloc.h"

namespace {

// Exercises the heap block functions through each size's full life: a block is made, its size is
// read back, it may be resized or duplicated, and it is freed through a pointer to the caller's
// variable, which becomes null. A request below four bytes gives a block of four, and larger ones
// keep their exact size. The object test then uses a class that counts its own destructions, to
// show that Dispose reaches the derived destructor and nulls the pointer.
TEST(HeapBlocks, SizesAreWhatWasAskedAndAtLeastFour) {
  struct Case {
    uint64_t asked;
    int64_t size;
  } cases[] = {{0, 4}, {3, 4}, {4, 4}, {5, 5}, {1000, 1000}};
  for (const Case& c : cases) {
    void* block = NewBlock(c.asked, __LINE__, "test");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlockSize(block), c.size) << c.asked;
    FreeAndNull(&block, __LINE__, "test");
    EXPECT_EQ(block, nullptr);
  }
  // Size -1 marks a null pointer, so it cannot be confused with a real block, whose size is at
  // least 4.
  EXPECT_EQ(BlockSize(nullptr), -1);
}

TEST(HeapBlocks, ResizeKeepsContentsAndANullBlockGivesANewOne) {
  auto* block = static_cast<char*>(ResizeBlock(nullptr, 2, __LINE__, "test"));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(BlockSize(block), 4);
  // The three letters and their terminator fill the four-byte block exactly, although two bytes
  // were asked for.
  std::memcpy(block, "abc", 4);
  block = static_cast<char*>(ResizeBlock(block, 4096, __LINE__, "test"));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(BlockSize(block), 4096);
  EXPECT_STREQ(block, "abc");
  block = static_cast<char*>(ResizeBlock(block, 2, __LINE__, "test"));
  EXPECT_EQ(BlockSize(block), 4);
  // Shrinking to 2 keeps the first bytes but may cut off the terminator, so one character is
  // checked instead of the string.
  EXPECT_EQ(block[1], 'b');
  FreeAndNull(&block, __LINE__, "test");
}

TEST(HeapBlocks, DuplicatesCopyTheWholeBlock) {
  auto* block = static_cast<uint8_t*>(NewBlock(7, __LINE__, "test"));
  for (int i = 0; i < 7; i++) block[i] = static_cast<uint8_t>(i + 1);
  auto* copy = static_cast<uint8_t*>(DuplicateBlock(block, __LINE__, "test"));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, block);
  EXPECT_EQ(BlockSize(copy), 7);
  EXPECT_EQ(std::memcmp(copy, block, 7), 0);
  EXPECT_EQ(DuplicateBlock(nullptr, __LINE__, "test"), nullptr);
  FreeAndNull(&block, __LINE__, "test");
  FreeAndNull(&copy, __LINE__, "test");

  char* text = DuplicateString("a text");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "a text");
  // Six characters plus the terminator make 7.
  EXPECT_EQ(BlockSize(text), 7);
  FreeAndNull(&text, __LINE__, "test");
  EXPECT_EQ(DuplicateString(nullptr), nullptr);
}

TEST(HeapBlocks, AnImpossibleSizeGivesNull) { EXPECT_EQ(NewBlock(UINT64_MAX, __LINE__, "test"), nullptr); }

struct Counted : CBase {
  explicit Counted(int* deaths) : fDeaths(deaths) {}
  ~Counted() override { ++*fDeaths; }
  int* fDeaths;
};

TEST(Objects, DisposeDeletesThroughTheVirtualDestructorAndNulls) {
  int deaths = 0;
  Counted* object = new Counted(&deaths);
  Dispose(&object);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(deaths, 1);
  // The pointer is already null, so this second call must do nothing, and the count stays at 1.
  Dispose(&object);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(deaths, 1);

  CBase* base = new Counted(&deaths);
  Dispose(&base);
  EXPECT_EQ(deaths, 2);
}

}  // namespace
