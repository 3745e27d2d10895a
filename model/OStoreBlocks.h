// The blocks of the attributes and text nodes that the store makes in one
// document's tree. They are cut one after another from large chunks that the
// document owns, instead of being allocated one by one: a style table or a
// row of cells writes tens of thousands of them at once, reads them back in
// the order they were written, and frees them all together.
//
// The library may still free a node the store made (when a value is replaced,
// or a subtree it parsed is dropped). From the first chunk on, libxml2's free
// function passes over the blocks of the chunks and hands every other pointer
// to the function it replaced, so such a block simply stays in its chunk
// until the chunk goes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class CStoreBlocks {
 public:
  CStoreBlocks() = default;
  CStoreBlocks(const CStoreBlocks&) = delete;
  CStoreBlocks& operator=(const CStoreBlocks&) = delete;
  // Lets go of the chunks (a few are kept for the next one made): no block
  // of them may be used after.
  ~CStoreBlocks();

  // A block of size bytes (rounded up to 16), or null when no chunk can be had.
  void* Take(size_t size);

  // Whether block lies in a chunk of any living CStoreBlocks.
  static bool Owns(const void* block);

 private:
  std::vector<std::pair<char*, size_t>> fChunks;  // each with its size
  char* fNext = nullptr;
  size_t fRoom = 0;
};
