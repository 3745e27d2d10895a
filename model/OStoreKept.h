// Entries of a large intermediate document kept as their saved text (see
// CStream::Keep): the text an element is saved as, read back into the tree
// when a view takes the entry again, and the saved file written with them.
// They raise with the store's name.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>

#include "model/ORunMemo.h"
#include "model/OStorage.h"

namespace store {

// An entry kept as its saved text (the element's _private): its attributes
// and content are gone from the tree until a view takes it again.
struct KeptEntry {
  static constexpr uint32_t kMagic = 0x4B455054;
  uint32_t magic = kMagic;
  std::string text;                        // the element as the file holds it, unless shaped
  std::shared_ptr<const KeptShape> shape;  // or the text it shares, at position
  int32_t position = 0;
  bool expanded = false;
  int32_t holders = 0;  // views that hold it expanded

  // The element's text, made from its shape when it has one.
  std::string Shaped(const xmlNode* node) const {
    return shape->parts.Join(reinterpret_cast<const char*>(node->name), position);
  }
};

// The kept entry of an element, or null.
KeptEntry* KeptOf(const xmlNode* node);
// Deletes the kept texts of node and all below it.
void ForgetKept(xmlNodePtr node);
// Gives a kept entry its attributes and content again, parsed from its text
// in the place it stands; false when it cannot be had.
bool Expand(xmlNodePtr node, KeptEntry* kept);
// Frees a node's attributes and content.
void DropContent(xmlNodePtr node);
// Writes a document of one element to path, kept entries as their texts and
// the rest as the library saves it; false when the file could not be written,
// with *exhausted true when that was for want of memory.
bool SaveWithKeptEntries(xmlDocPtr document, const char* path, bool* exhausted);

}  // namespace store
