// Chunks of node blocks for the store, and the attributes and text nodes cut
// from them, freed by the store itself.
#include "model/OStoreBlocks.h"

#include <libxml/globals.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "model/ORecordBytes.h"
#include "platform/kernel.h"

namespace {

// Every chunk starts at a multiple of kGranule and spans whole granules, so
// that a pointer is told to lie in one by the granule it falls in.
constexpr int kGranuleBits = 16;
constexpr size_t kGranule = size_t(1) << kGranuleBits;
constexpr size_t kLargestChunk = size_t(4) << 20;
constexpr size_t kAlignment = 16;

// The granules of every chunk in use, in a table open to linear probing
// (zero marks a free slot; no granule of the address space is zero).
class CGranules {
 public:
  bool Holds(uintptr_t granule) const {
    if (fCount == 0) return false;
    for (size_t slot = SlotOf(granule);; slot = (slot + 1) & fMask) {
      if (fSlots[slot] == granule) return true;
      if (fSlots[slot] == 0) return false;
    }
  }
  // False when the table cannot grow.
  bool Add(uintptr_t granule) {
    if (2 * (fCount + 1) > fSlots.size()) {
      try {
        Grow();
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    size_t slot = SlotOf(granule);
    while (fSlots[slot] != 0 && fSlots[slot] != granule) slot = (slot + 1) & fMask;
    if (fSlots[slot] == 0) fCount++;
    fSlots[slot] = granule;
    return true;
  }
  void Remove(uintptr_t granule) {
    if (fCount == 0) return;
    size_t slot = SlotOf(granule);
    while (fSlots[slot] != granule) {
      if (fSlots[slot] == 0) return;
      slot = (slot + 1) & fMask;
    }
    // The later members of its run move back over the hole they would not
    // be found across.
    for (size_t next = (slot + 1) & fMask; fSlots[next] != 0; next = (next + 1) & fMask) {
      size_t home = SlotOf(fSlots[next]);
      if (((next - home) & fMask) >= ((next - slot) & fMask)) {
        fSlots[slot] = fSlots[next];
        slot = next;
      }
    }
    fSlots[slot] = 0;
    fCount--;
  }

 private:
  size_t SlotOf(uintptr_t granule) const {
    return size_t((granule * 0x9E3779B97F4A7C15ull) >> fShift) & fMask;
  }
  void Grow() {
    std::vector<uintptr_t> old = std::move(fSlots);
    size_t size = old.empty() ? 64 : 2 * old.size();
    fSlots.assign(size, 0);
    fMask = size - 1;
    fShift = 64;
    for (size_t s = size; s > 1; s >>= 1) fShift--;
    fCount = 0;
    for (uintptr_t granule : old)
      if (granule) Add(granule);
  }

  std::vector<uintptr_t> fSlots;
  size_t fMask = 0;
  int fShift = 64;
  size_t fCount = 0;
};
// Made on first use and never destroyed: a document may be freed by another
// unit's static object as the program ends, after this unit's are gone.
CGranules& Granules() {
  static CGranules* granules = new CGranules;
  return *granules;
}

// The granule found last: blocks are mostly freed in the order they were cut.
uintptr_t gLastFound = 0;

bool InChunk(uintptr_t at) {
  uintptr_t granule = at >> kGranuleBits;
  if (granule == gLastFound && granule != 0) return true;
  if (!Granules().Holds(granule)) return false;
  gLastFound = granule;
  return true;
}

bool AddChunk(char* chunk, size_t size) {
  uintptr_t first = reinterpret_cast<uintptr_t>(chunk) >> kGranuleBits;
  for (uintptr_t g = first; g < first + size / kGranule; g++) {
    if (!Granules().Add(g)) {
      while (g-- > first) Granules().Remove(g);
      return false;
    }
  }
  return true;
}

void RemoveChunk(char* chunk, size_t size) {
  uintptr_t first = reinterpret_cast<uintptr_t>(chunk) >> kGranuleBits;
  for (uintptr_t g = first; g < first + size / kGranule; g++) Granules().Remove(g);
  gLastFound = 0;
}

// Chunks whose blocks are all gone, up to kMostSpareBytes, for the next
// document: a batch converts one file after another, and a chunk taken again
// has its pages already.
constexpr size_t kMostSpareBytes = size_t(16) << 20;
struct SpareChunks {
  std::vector<std::pair<char*, size_t>> chunks;
  size_t bytes = 0;
};
SpareChunks& Spare() {  // as Granules()
  static SpareChunks* spare = new SpareChunks;
  return *spare;
}

// The spare chunk of exactly size bytes kept last, taken out of the spares,
// or null.
char* SpareChunk(size_t size) {
  SpareChunks& spare = Spare();
  for (size_t i = spare.chunks.size(); i-- > 0;) {
    if (spare.chunks[i].second != size) continue;
    char* chunk = spare.chunks[i].first;
    spare.chunks.erase(spare.chunks.begin() + std::ptrdiff_t(i));
    spare.bytes -= size;
    return chunk;
  }
  return nullptr;
}

// Keeps a chunk whose blocks are all gone, or frees it.
void GiveChunk(char* chunk, size_t size) {
  SpareChunks& spare = Spare();
  if (spare.bytes + size <= kMostSpareBytes) {
    try {
      spare.chunks.emplace_back(chunk, size);
      spare.bytes += size;
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  VirtualFree(chunk, 0, MEM_RELEASE);
}

}  // namespace

bool CStoreBlocks::Owns(const void* block) { return block && InChunk(reinterpret_cast<uintptr_t>(block)); }

void* CStoreBlocks::Take(size_t size) {
  size = (size + kAlignment - 1) & ~(kAlignment - 1);
  if (size > fRoom) {
    size_t chunkSize = std::min(kGranule << std::min<size_t>(fChunks.size(), 16), kLargestChunk);
    chunkSize = std::max(chunkSize, size);
    chunkSize = (chunkSize + kGranule - 1) & ~(kGranule - 1);
    char* chunk = SpareChunk(chunkSize);
    if (!chunk)
      chunk = static_cast<char*>(VirtualAlloc(nullptr, chunkSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!chunk) return nullptr;
    try {
      fChunks.reserve(fChunks.size() + 1);
    } catch (const std::bad_alloc&) {
      GiveChunk(chunk, chunkSize);
      return nullptr;
    }
    if (!AddChunk(chunk, chunkSize)) {
      GiveChunk(chunk, chunkSize);
      return nullptr;
    }
    fChunks.push_back({chunk, chunkSize});
    fNext = chunk;
    fRoom = chunkSize;
  }
  void* block = fNext;
  fNext += size;
  fRoom -= size;
  return block;
}

CStoreBlocks::~CStoreBlocks() {
  // Out of the table first: once the heap hands the memory out again, its
  // pointers are no longer taken for blocks.
  for (const auto& [chunk, size] : fChunks) {
    RemoveChunk(chunk, size);
    GiveChunk(chunk, size);
  }
}

// --- The store's nodes, made from the blocks.

namespace store {

namespace {

// A block for a node of the given size: a spare one, or a new one, cut from
// the document's chunks when it has a store state.
void* TakeBlock(StoreState* state, std::vector<void*>* spare, size_t size) {
  if (!state) return xmlMalloc(size);
  if (!spare->empty()) {
    void* block = spare->back();
    spare->pop_back();
    return block;
  }
  if (!state->blocks) {
    state->blocks.reset(new (std::nothrow) CStoreBlocks());
    if (!state->blocks) return nullptr;
  }
  return state->blocks->Take(size);
}

// Keeps a freed node's block for the next one, or frees it. A block of the
// chunks (owned) is freed with them.
void GiveBlock(std::vector<void*>* spare, void* block, bool owned) {
  if (spare && (owned || spare->size() < StoreState::kMostSpare)) {
    try {
      spare->push_back(block);
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  if (!owned) xmlFree(block);
}

}  // namespace

// A slot of a 1024-slot table for a 64-bit key.
size_t SlotOf(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 54); }

StoreState* StateOf(xmlDocPtr doc, bool make) {
  if (!doc) return nullptr;
  auto* state = static_cast<StoreState*>(doc->_private);
  if (!state && make) {
    state = new (std::nothrow) StoreState();
    doc->_private = state;
  }
  return state;
}

// A new element of doc, appended to parent's children when there is a parent.
// A numbered name ("Form01234", "row007") is one entry's own: it is not put
// into the document's dictionary, whose chains would grow with every entry of
// a large document.
xmlNodePtr NewElement(xmlDocPtr doc, xmlNodePtr parent, const char* name) {
  size_t length = std::strlen(name);
  xmlDictPtr dict =
      doc && length > 0 && name[length - 1] >= '0' && name[length - 1] <= '9' ? doc->dict : nullptr;
  if (dict) doc->dict = nullptr;
  xmlNodePtr element = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>(name), nullptr);
  if (dict) doc->dict = dict;
  if (element && parent) xmlAddChild(parent, element);
  return element;
}

namespace {

// Values up to this long are kept once in the document's dictionary, as the
// parser keeps short texts: most of a record's values are "0" and a few others.
// Once the dictionary holds kMostShared strings, only the values already in it
// are shared: positions and tags differ from entry to entry, and a dictionary
// that grew with them would walk ever longer chains.
constexpr int kSharedValue = 40;
constexpr size_t kMostShared = 8192;

}  // namespace

const xmlChar* DictName(xmlDocPtr doc, StoreState* state, const char* name) {
  auto& slot = state->names[SlotOf(reinterpret_cast<uintptr_t>(name))];
  if (slot.given == name && std::strcmp(reinterpret_cast<const char*>(slot.name), name) == 0)
    return slot.name;
  const xmlChar* found = xmlDictLookup(doc->dict, reinterpret_cast<const xmlChar*>(name), -1);
  if (found) slot = {name, found};
  return found;
}

// A new attribute of element, not yet linked among its attributes, without a
// value: what xmlNewProp makes, its name from the document's dictionary.
xmlAttrPtr NewAttribute(xmlNodePtr element, StoreState* state, const char* name) {
  xmlDocPtr doc = element->doc;
  if (!doc || !doc->dict || !state) {
    // Made alone, then unlinked from the element's attributes.
    xmlAttrPtr first = element->properties;
    element->properties = nullptr;
    xmlAttrPtr made = xmlNewProp(element, reinterpret_cast<const xmlChar*>(name), nullptr);
    element->properties = first;
    return made;
  }
  return NewNamedAttribute(element, DictName(doc, state, name));
}

// The same with the name the dictionary holds.
xmlAttrPtr NewNamedAttribute(xmlNodePtr element, const xmlChar* key) {
  xmlDocPtr doc = element->doc;
  if (!key) return nullptr;
  StoreState* state = StateOf(doc, false);
  auto* made =
      static_cast<xmlAttrPtr>(TakeBlock(state, state ? &state->spareAttributes : nullptr, sizeof(xmlAttr)));
  if (!made) return nullptr;
  std::memset(made, 0, sizeof(xmlAttr));
  made->type = XML_ATTRIBUTE_NODE;
  made->name = key;
  made->parent = element;
  made->doc = doc;
  return made;
}

namespace {

// What the store's text nodes of values hold in their extra field: the
// dictionary's copy of the value, or one of their own.
constexpr unsigned short kSharedContent = 0x5344;
constexpr unsigned short kOwnContent = 0x4F57;

}  // namespace

// Gives an attribute made without a value its text node; false when it
// cannot be had.
bool SetValue(xmlAttrPtr attribute, const xmlChar* value) {
  xmlDocPtr doc = attribute->doc;
  StoreState* state = StateOf(doc, false);
  auto* node =
      static_cast<xmlNodePtr>(TakeBlock(state, state ? &state->spareTexts : nullptr, sizeof(xmlNode)));
  if (!node) return false;
  std::memset(node, 0, sizeof(xmlNode));
  node->type = XML_TEXT_NODE;
  node->name = xmlStringText;
  node->doc = doc;
  int length = xmlStrlen(value);
  const xmlChar* shared = nullptr;
  if (doc && doc->dict && length <= kSharedValue) {
    StoreState::ValueSlot* slot = nullptr;
    uint64_t key = 0;
    if (state && length < 8) {
      std::memcpy(&key, value, size_t(length));
      key |= uint64_t(length) << 56;
      slot = &state->values[SlotOf(key)];
      if (slot->value && slot->key == key) shared = slot->value;
    } else if (state) {
      // Longer ones by a hash of their bytes, checked against the text.
      key = HashBytes(0xCBF29CE484222325ull, value, size_t(length));
      slot = &state->longValues[SlotOf(key)];
      if (slot->value && slot->key == key && std::memcmp(slot->value, value, size_t(length)) == 0 &&
          slot->value[length] == 0)
        shared = slot->value;
    }
    if (!shared) {
      shared = int(xmlDictSize(doc->dict)) < int(kMostShared) ? xmlDictLookup(doc->dict, value, length)
                                                              : xmlDictExists(doc->dict, value, length);
      if (slot && shared) *slot = {key, shared};
    }
  }
  node->content = shared ? const_cast<xmlChar*>(shared) : xmlStrndup(value, length);
  node->extra = shared ? kSharedContent : kOwnContent;
  if (!node->content) {
    if (xmlDeregisterNodeDefaultValue) xmlDeregisterNodeDefaultValue(node);
    GiveBlock(state ? &state->spareTexts : nullptr, node, CStoreBlocks::Owns(node));
    return false;
  }
  node->parent = reinterpret_cast<xmlNodePtr>(attribute);
  attribute->children = node;
  attribute->last = node;
  return true;
}

namespace {

// Frees a string of a node unless the dictionary holds it.
void ReleaseText(const xmlChar* text, xmlDictPtr dict) {
  if (text && (!dict || !xmlDictOwns(dict, text))) xmlFree(const_cast<xmlChar*>(text));
}

// An attribute the store makes: texts for its value, nothing the library
// keeps a record of elsewhere (an ID).
bool PlainAttribute(const xmlAttr* attribute) {
  if (attribute->type != XML_ATTRIBUTE_NODE || attribute->atype == XML_ATTRIBUTE_ID || attribute->_private)
    return false;
  for (const xmlNode* text = attribute->children; text; text = text->next) {
    if (text->type != XML_TEXT_NODE || text->children || text->properties || text->_private) return false;
  }
  return true;
}

// Frees the text nodes of an attribute the store makes as the library does:
// the deregistration hook is called for each and each string the dictionary
// does not hold is freed.
void FreeValue(xmlAttrPtr attribute, xmlDictPtr dict, StoreState* state, xmlDeregisterNodeFunc hook) {
  for (xmlNodePtr text = attribute->children; text;) {
    xmlNodePtr after = text->next;
    if (hook) hook(text);
    // A text node of the store's blocks says whose its content is.
    bool ours = CStoreBlocks::Owns(text);
    if (ours && text->extra == kOwnContent)
      xmlFree(text->content);
    else if (!ours || text->extra != kSharedContent)
      ReleaseText(text->content, dict);
    GiveBlock(state ? &state->spareTexts : nullptr, text, ours);
    text = after;
  }
  attribute->children = attribute->last = nullptr;
}

// Frees one attribute the store makes as the library does, its text nodes
// with it.
void FreePlain(xmlAttrPtr attribute, xmlDictPtr dict, StoreState* state, xmlDeregisterNodeFunc hook) {
  if (hook) hook(reinterpret_cast<xmlNodePtr>(attribute));
  FreeValue(attribute, dict, state, hook);
  // An attribute of the store's blocks has the dictionary's copy of its name.
  bool ours = CStoreBlocks::Owns(attribute);
  if (!ours) ReleaseText(attribute->name, dict);
  GiveBlock(state ? &state->spareAttributes : nullptr, attribute, ours);
}

// Frees an element's attributes so when every one of them is one the store
// makes; otherwise only those cut from the blocks, which the library cannot
// free, and the rest stay for the library.
void FreePlainAttributes(xmlNodePtr element) {
  bool allPlain = true;
  for (const xmlAttr* a = element->properties; a && allPlain; a = a->next) allPlain = PlainAttribute(a);
  xmlDictPtr dict = element->doc ? element->doc->dict : nullptr;
  StoreState* state = StateOf(element->doc, false);
  xmlDeregisterNodeFunc hook = xmlDeregisterNodeDefaultValue;
  xmlAttrPtr* link = &element->properties;
  xmlAttrPtr kept = nullptr;
  for (xmlAttrPtr a = element->properties; a;) {
    xmlAttrPtr next = a->next;
    if (allPlain || CStoreBlocks::Owns(a)) {
      FreePlain(a, dict, state, hook);
    } else {
      a->prev = kept;
      *link = a;
      link = &a->next;
      kept = a;
    }
    a = next;
  }
  *link = nullptr;
}

}  // namespace

// Frees an attribute that NewAttribute made and that no element holds yet.
void FreeMadeAttribute(xmlAttrPtr attribute) {
  if (!CStoreBlocks::Owns(attribute)) {
    xmlFreeProp(attribute);
    return;
  }
  xmlDocPtr doc = attribute->doc;
  FreePlain(attribute, doc ? doc->dict : nullptr, StateOf(doc, false), xmlDeregisterNodeDefaultValue);
}

bool ReplaceValue(xmlAttrPtr attribute, const xmlChar* value) {
  xmlDocPtr doc = attribute->doc;
  FreeValue(attribute, doc ? doc->dict : nullptr, StateOf(doc, false), xmlDeregisterNodeDefaultValue);
  return SetValue(attribute, value);
}

void FreeAttributes(xmlNodePtr top) {
  // Walked in document order without a stack of its own, so that freeing
  // never needs memory.
  xmlNodePtr element = top;
  while (element) {
    FreePlainAttributes(element);
    xmlNodePtr next = element->children;
    while (next && next->type != XML_ELEMENT_NODE) next = next->next;
    while (!next && element != top) {
      next = element->next;
      while (next && next->type != XML_ELEMENT_NODE) next = next->next;
      if (!next) element = element->parent;
    }
    element = next;
  }
}

}  // namespace store
