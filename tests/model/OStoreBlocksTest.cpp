// The store's blocks: apart, aligned and owned while their chunks live, stores
// let go in any order, chunks reused, none handed to the XML library's free.
#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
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
          ADD_FAILURE() << "store " << i << (living ? " lost a block" : " still owns a block") << " after "
                        << gone;
          break;
        }
      }
    }
  }
}

// The library's free function as a test puts it in: it counts what reaches
// it and holds back every block of a store, which only its chunk may free.
int gPassedOn = 0;
int gBlocksPassed = 0;
xmlFreeFunc gLibraryFree = nullptr;
void CheckingFree(void* block) {
  if (CStoreBlocks::Owns(block)) {
    gBlocksPassed++;
    return;
  }
  if (block) gPassedOn++;
  gLibraryFree(block);
}

// Puts CheckingFree in for the life of the object.
class CheckedFree {
 public:
  CheckedFree() {
    EXPECT_EQ(xmlMemGet(&fFree, &fMalloc, &fRealloc, &fStrdup), 0);
    gLibraryFree = fFree;
    gPassedOn = gBlocksPassed = 0;
    xmlMemSetup(CheckingFree, fMalloc, fRealloc, fStrdup);
  }
  ~CheckedFree() { xmlMemSetup(fFree, fMalloc, fRealloc, fStrdup); }

 private:
  xmlFreeFunc fFree;
  xmlMallocFunc fMalloc;
  xmlReallocFunc fRealloc;
  xmlStrdupFunc fStrdup;
};

TEST(StoreBlocks, TheLibrarysFreeFunctionStaysItsOwnWhileAStoreDocumentLives) {
  xmlFreeFunc before;
  xmlMallocFunc mallocFunction;
  xmlReallocFunc reallocFunction;
  xmlStrdupFunc strdupFunction;
  ASSERT_EQ(xmlMemGet(&before, &mallocFunction, &reallocFunction, &strdupFunction), 0);
  CStorage storage(nullptr, 1);
  CStream entry(storage.GetRootStream(), "Entry", 1);
  for (int32_t i = 0; i < 3000; i++) entry.Write(nullptr, 0, "A %l", {&i});
  ASSERT_NE(entry.element->properties, nullptr);
  EXPECT_TRUE(CStoreBlocks::Owns(entry.element->properties));
  xmlFreeFunc during;
  ASSERT_EQ(xmlMemGet(&during, &mallocFunction, &reallocFunction, &strdupFunction), 0);
  EXPECT_EQ(during, before);

  // Another document is freed by the library through its own free function,
  // every node of it.
  CheckedFree checked;
  const char text[] = "<a x=\"1\" y=\"2\"><b z=\"3\"/>text</a>";
  xmlDocPtr other = xmlReadMemory(text, int(sizeof text - 1), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(other, nullptr);
  xmlFreeDoc(other);
  EXPECT_GE(gPassedOn, 8);
  EXPECT_EQ(gBlocksPassed, 0);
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

// Nodes of the store that the library would free itself: a value replaced in
// place, the attributes of an element that also holds one of the library's,
// a removed subtree, entries kept as their text and read back, and the
// document. The store frees each of its blocks itself; none reaches the
// library's free function.
TEST(StoreBlocks, NoBlockReachesTheLibrarysFreeFunction) {
  for (int pass = 0; pass < 3; pass++) {
    CheckedFree checked;
    if (pass == 2) SetEntriesKeptAfter(0);
    {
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
        xmlNewNsProp(kept.element, ns, reinterpret_cast<const xmlChar*>("g"),
                     reinterpret_cast<const xmlChar*>("1"));
      }
      if (pass == 2) {
        for (int i = 0; i < 50; i++) {
          CStream entry(storage.GetRootStream(), "Entry", 1);
          int32_t number = i;
          entry.Write(nullptr, 0, "D %l E %s", {&number, "text"});
          entry.Keep();
          ASSERT_NE(KeptTextOf(entry.element), nullptr) << i;
        }
      }
      char back[64] = {0};
      int32_t number = -1;
      kept.Read(nullptr, nullptr, "A %l B %s", {&number, &back});
      EXPECT_EQ(number, 1999) << pass;
      EXPECT_STREQ(back, "second") << pass;
      EXPECT_EQ(gone.Remove(), 0) << pass;
      if (pass == 2) {
        // Read back and let go again, over and over.
        for (int round = 0; round < 3; round++) {
          CStream entry(storage.GetRootStream(), "Entry", 0);
          int32_t d = -1;
          entry.Read(nullptr, nullptr, "D %l", {&d});
          EXPECT_EQ(d, 0) << round;
        }
      }
    }
    if (pass == 2) SetEntriesKeptAfter(kEntriesKeptAfter);
    EXPECT_EQ(gBlocksPassed, 0) << pass;
    EXPECT_GT(gPassedOn, 0) << pass;
  }
}

}  // namespace
