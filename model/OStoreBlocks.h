// The blocks of the attributes and text nodes that the store makes in one
// document's tree. They are cut one after another from large chunks that the
// document owns, instead of being allocated one by one: a style table or a
// row of cells writes tens of thousands of them at once, reads them back in
// the order they were written, and frees them all together.
//
// The library's free function is left as it is: a block must never reach
// it. The store frees its own attributes and text nodes (FreeAttributes,
// ReplaceValue, FreeMadeAttribute) wherever the library would, before it
// hands a tree or node to the library to free; a freed block stays in its
// chunk until the chunk goes.
#pragma once

#include <libxml/globals.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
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

// --- The store's nodes: attributes and their text nodes cut from the blocks
// of the document they belong to.

namespace store {

// What the store keeps beside a document's tree (the document's _private).
struct StoreState {
  xmlNodePtr holder = nullptr;  // the detached subtrees
  int64_t attributes = 0;       // attributes written into the tree
  bool keptAny = false;         // an entry was ever kept as its text
  int64_t generation = 0;       // raised whenever an entry's content goes
  bool reading = false;         // the tree is read, no longer written
  // The dictionary's copies of attribute names written last, by the address
  // of the name given (checked against the text, since an address may come
  // again with another name).
  struct NameSlot {
    const char* given = nullptr;
    const xmlChar* name = nullptr;
  };
  NameSlot names[1024];
  // The dictionary's copies of short values, by their bytes (up to seven,
  // with their length in the top byte).
  struct ValueSlot {
    uint64_t key = 0;
    const xmlChar* value = nullptr;
  };
  ValueSlot values[1024];
  // And of longer ones, by a hash of their bytes.
  ValueSlot longValues[1024];
  // The dictionary's copies of the attribute names read back from kept
  // entries, by their text.
  std::unordered_map<std::string_view, const xmlChar*> readNames;
  // Where the attributes and text nodes of the tree are cut from; made with
  // the first of them, and freed only after the whole tree.
  std::unique_ptr<CStoreBlocks> blocks;
  // Blocks of freed attributes and text nodes, handed out again to the next
  // ones made: an entry kept as its text is built and dropped in a moment,
  // over and over. A block of the library's own (a node it made, freed
  // here) is kept up to kMostSpare of each kind.
  static constexpr size_t kMostSpare = 16384;
  std::vector<void*> spareAttributes, spareTexts;

  StoreState() = default;
  StoreState(const StoreState&) = delete;
  StoreState& operator=(const StoreState&) = delete;
  ~StoreState() {
    for (const std::vector<void*>* spare : {&spareAttributes, &spareTexts})
      for (void* block : *spare)
        if (!CStoreBlocks::Owns(block)) xmlFree(block);
  }
};

// The store state of doc, made when make is true and there is none; null
// without a document.
StoreState* StateOf(xmlDocPtr doc, bool make);
// A new element of doc, appended to parent's children when there is a parent.
xmlNodePtr NewElement(xmlDocPtr doc, xmlNodePtr parent, const char* name);
// The copy of an attribute name in the dictionary of doc, which has one, or
// null when it cannot be had. Every attribute cut from the blocks holds such
// a copy as its name.
const xmlChar* DictName(xmlDocPtr doc, StoreState* state, const char* name);
// A new attribute of element, not yet linked among its attributes, without a
// value: what xmlNewProp makes, its name from the document's dictionary.
xmlAttrPtr NewAttribute(xmlNodePtr element, StoreState* state, const char* name);
// The same with the name the dictionary holds.
xmlAttrPtr NewNamedAttribute(xmlNodePtr element, const xmlChar* key);
// Gives an attribute made without a value its text node; false when it
// cannot be had.
bool SetValue(xmlAttrPtr attribute, const xmlChar* value);
// Frees an attribute that NewAttribute made and that no element holds yet.
void FreeMadeAttribute(xmlAttrPtr attribute);
// Gives an attribute cut from the blocks a new value in place of its own, as
// xmlSetProp would; false when the value cannot be had.
bool ReplaceValue(xmlAttrPtr attribute, const xmlChar* value);
// Frees the attributes of every element of a subtree that the store makes,
// and every one cut from the blocks, before the library frees the rest: the
// library's own free function cannot free a block.
void FreeAttributes(xmlNodePtr top);

}  // namespace store
