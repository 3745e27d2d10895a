#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "model/OStorage.h"
#include "model/OStoreBlocks.h"

namespace {

TEST(StoreBlocks, BlocksAreApartAlignedAndOwnedOnlyWhileTheirChunksLive) {
  // Node sizes, odd sizes, one past the first chunk and one past the largest.
  const size_t sizes[] = {1, 96, 120, 17, 4000, 70000, size_t(5) << 20, 120, 96};
  std::vector<std::pair<char*, size_t>> taken;
  void* foreign = std::malloc(64);
  {
    CStoreBlocks blocks;
    for (int round = 0; round < 300; round++) {
      for (size_t size : sizes) {
        if (size > 100000 && round > 0) continue;
        auto* block = static_cast<char*>(blocks.Take(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        std::memset(block, int(taken.size() & 0xFF), size);
        taken.emplace_back(block, size);
      }
    }
    std::vector<std::pair<char*, size_t>> byAddress = taken;
    std::sort(byAddress.begin(), byAddress.end());
    for (size_t i = 1; i < byAddress.size(); i++)
      EXPECT_LE(byAddress[i - 1].first + byAddress[i - 1].second, byAddress[i].first) << i;
    for (size_t i = 0; i < taken.size(); i++) {
      auto [block, size] = taken[i];
      EXPECT_TRUE(CStoreBlocks::Owns(block)) << i;
      EXPECT_TRUE(CStoreBlocks::Owns(block + size - 1)) << i;
      // Each keeps what was written into it.
      EXPECT_EQ(uint8_t(block[size - 1]), uint8_t(i & 0xFF)) << i;
    }
    EXPECT_FALSE(CStoreBlocks::Owns(foreign));
    EXPECT_FALSE(CStoreBlocks::Owns(nullptr));
  }
  for (const auto& [block, size] : taken) EXPECT_FALSE(CStoreBlocks::Owns(block));
  std::free(foreign);
}

TEST(StoreBlocks, TwoLivingStoresOwnTheirOwnAndOneGoingLeavesTheOther) {
  auto first = std::make_unique<CStoreBlocks>();
  CStoreBlocks second;
  void* a = first->Take(96);
  void* b = second.Take(96);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(CStoreBlocks::Owns(a));
  EXPECT_TRUE(CStoreBlocks::Owns(b));
  first.reset();
  EXPECT_FALSE(CStoreBlocks::Owns(a));
  EXPECT_TRUE(CStoreBlocks::Owns(b));
}

// Stores made and let go in a scrambled order: each one going leaves every
// block of the others owned, and none of its own.
TEST(StoreBlocks, StoresLetGoInAnyOrderLeaveTheOthersBlocksOwned) {
  constexpr int kStores = 40;
  std::vector<std::unique_ptr<CStoreBlocks>> stores;
  std::vector<std::vector<void*>> blocks(kStores);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < kStores; i++) {
    stores.push_back(std::make_unique<CStoreBlocks>());
    int count = int(next() % 40000);
    for (int k = 0; k < count; k++) blocks[i].push_back(stores[i]->Take(96 + 24 * (k % 2)));
  }
  std::vector<int> order(kStores);
  for (int i = 0; i < kStores; i++) order[i] = i;
  for (int i = kStores - 1; i > 0; i--) std::swap(order[i], order[next() % uint32_t(i + 1)]);
  for (int gone : order) {
    stores[gone].reset();
    for (int i = 0; i < kStores; i++) {
      bool living = stores[i] != nullptr;
      for (void* block : blocks[i]) {
        if (CStoreBlocks::Owns(block) != living) {
          ADD_FAILURE() << "store " << i << (living ? " lost a block" : " still owns a block") << " after " << gone;
          break;
        }
      }
    }
  }
}

int gPassedOn = 0;
void CountingFree(void* block) {
  gPassedOn++;
  std::free(block);
}

TEST(StoreBlocks, TheLibrarysFreePassesOverBlocksAndHandsOnEverythingElse) {
  xmlFreeFunc freeFunction;
  xmlMallocFunc mallocFunction;
  xmlReallocFunc reallocFunction;
  xmlStrdupFunc strdupFunction;
  ASSERT_EQ(xmlMemGet(&freeFunction, &mallocFunction, &reallocFunction, &strdupFunction), 0);
  xmlMemSetup(CountingFree, mallocFunction, reallocFunction, strdupFunction);
  gPassedOn = 0;
  {
    CStoreBlocks blocks;
    auto* block = static_cast<char*>(blocks.Take(120));
    ASSERT_NE(block, nullptr);
    std::memset(block, 'x', 120);
    xmlFree(block);
    EXPECT_EQ(gPassedOn, 0);
    EXPECT_EQ(block[119], 'x');
    xmlFree(xmlStrdup(reinterpret_cast<const xmlChar*>("not a block")));
    EXPECT_EQ(gPassedOn, 1);
  }
  xmlMemSetup(freeFunction, mallocFunction, reallocFunction, strdupFunction);
}

TEST(StoreBlocks, TheNextStoreTakesTheChunksTheLastLetGo) {
  std::vector<void*> first, second;
  {
    CStoreBlocks blocks;
    for (int i = 0; i < 5000; i++) first.push_back(blocks.Take(96));
  }
  {
    CStoreBlocks blocks;
    for (int i = 0; i < 5000; i++) second.push_back(blocks.Take(96));
    // The same chunks, cut in the same order.
    EXPECT_EQ(second, first);
    for (void* block : second) EXPECT_TRUE(CStoreBlocks::Owns(block));
  }
  // A store with a first block larger than every chunk kept has a chunk of its own.
  CStoreBlocks large;
  void* block = large.Take(size_t(20) << 20);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, size_t(20) << 20);
}

// Nodes of the store that the library frees itself: a value replaced in
// place, the attributes of an element that also holds one of the library's,
// and a removed subtree. Each is freed through the library's free function.
TEST(StoreBlocks, NodesTheLibraryFreesAreLeftToTheirChunks) {
  for (int pass = 0; pass < 2; pass++) {
    CStorage storage(nullptr, 1);
    CStream kept(storage.GetRootStream(), "Kept", 1);
    CStream gone(storage.GetRootStream(), "Gone", 1);
    for (int i = 0; i < 2000; i++) {
      int32_t number = i;
      kept.Write(nullptr, 0, "A %l B %s", {&number, "first"});
      kept.Write(nullptr, 0, "B %s", {"second"});
      gone.Write(nullptr, 0, "C %l", {&number});
    }
    if (pass == 1) {
      xmlNsPtr ns = xmlNewNs(kept.element, reinterpret_cast<const xmlChar*>("urn:x"),
                             reinterpret_cast<const xmlChar*>("x"));
      xmlNewNsProp(kept.element, ns, reinterpret_cast<const xmlChar*>("g"), reinterpret_cast<const xmlChar*>("1"));
    }
    char back[64] = {0};
    int32_t number = -1;
    kept.Read(nullptr, nullptr, "A %l B %s", {&number, &back});
    EXPECT_EQ(number, 1999) << pass;
    EXPECT_STREQ(back, "second") << pass;
    EXPECT_EQ(gone.Remove(), 0) << pass;
  }
}

}  // namespace
