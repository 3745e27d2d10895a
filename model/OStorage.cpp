// CStorage and CStream: the intermediate tree and the views of its elements.
#include "model/OStorage.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/OEscape.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OUnicode.h"
#include "foundation/OXml.h"
#include "foundation/OXmlErrors.h"
#include "model/OCommon.h"
#include "model/OStoreBlocks.h"
#include "model/OStoreFieldLists.h"
#include "model/OStoreKept.h"
#include "platform/kernel.h"

static const char kUnit[] = "OStorage";

using namespace store;

// The answer of a save that could not write its file: the system's write-fault
// error value, which the batch reports as a plain conversion failure.
constexpr int16_t kSaveFailed = 29;

namespace {

// The element's attribute of that name, or null. The search runs from
// *cursor to the last attribute, then from the first; *cursor moves past the
// attribute found.
xmlAttrPtr FindAttribute(xmlNodePtr element, const char* name, xmlAttrPtr* cursor) {
  xmlAttrPtr found = nullptr;
  for (xmlAttrPtr a = *cursor; a && !found; a = a->next) {
    if (a->name && std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) found = a;
  }
  for (xmlAttrPtr a = element->properties; a != *cursor && !found; a = a->next) {
    if (a->name && std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) found = a;
  }
  if (!found) return nullptr;
  *cursor = found->next ? found->next : element->properties;
  return found;
}

// Text that an element already holds up to this length takes more text
// into its last node; past it the text goes on in a node of its own, so that
// appending never measures or copies all that came before. The content and
// the saved file are the same either way.
constexpr size_t kTextNodeLength = 1024;
// A text that may grow in its block has room in steps of this many bytes,
// so that most appends find it already there; one that takes no more is
// held in its length alone.
constexpr size_t kTextRoomStep = 64;
// The extra mark of a text node whose content is a block the store grew, of
// RoomFor the length its line holds (below kTextNodeLength); any other block
// may hold its text alone.
constexpr unsigned short kGrownText = 0x4754;

constexpr size_t RoomFor(size_t length) { return (length + kTextRoomStep) / kTextRoomStep * kTextRoomStep; }

void AppendContent(xmlNodePtr element, const xmlChar* bytes, int length) {
  xmlNodePtr last = element->last;
  const bool lastText = last && last->type == XML_TEXT_NODE && last->content;
  const bool grownText = lastText && last->extra == kGrownText;
  size_t held = grownText  ? last->line
                : lastText ? std::strlen(reinterpret_cast<const char*>(last->content))
                           : kTextNodeLength;
  if (held < kTextNodeLength) {
    xmlChar* content = last->content;
    if (!grownText) {
      xmlDictPtr dict = element->doc ? element->doc->dict : nullptr;
      // A text of the store's own grows in its block, measured once; one that
      // the parser shares or holds in the node is the library's to extend.
      if (last->name != xmlStringText || content == reinterpret_cast<xmlChar*>(&last->properties) ||
          (dict && xmlDictOwns(dict, content))) {
        xmlNodeAddContentLen(element, bytes, length);
        return;
      }
    }
    const size_t total = held + size_t(length);
    const bool grows = total < kTextNodeLength;
    const size_t room = grows ? RoomFor(total) : total + 1;
    if (!grownText || room > RoomFor(held)) {
      auto* grown = static_cast<xmlChar*>(xmlRealloc(content, room));
      if (!grown) Throw(kNoMemory, __LINE__, kUnit);
      content = grown;
      last->content = grown;
    }
    std::memcpy(content + held, bytes, size_t(length));
    content[total] = 0;
    if (grows) {
      last->extra = kGrownText;
      last->line = static_cast<unsigned short>(total);
    } else if (grownText) {
      last->extra = 0;
      last->line = 0;
    }
    return;
  }
  xmlNodePtr text = xmlNewDocTextLen(element->doc, bytes, length);
  // Content is never dropped: a text that cannot be had fails the write.
  if (!text) Throw(kNoMemory, __LINE__, kUnit);
  text->parent = element;
  if (last) {
    last->next = text;
    text->prev = last;
  } else {
    element->children = text;
  }
  element->last = text;
}

// Detached subtrees are kept under a holder element that is not part of the
// tree and is freed with the document.
const char kDetachedHolder[] = "Detached";

}  // namespace

Point* CopyPoint(Point* dst, const Point* src) {
  dst->v = src->v;
  dst->h = src->h;
  return dst;
}

MacFace* CopyMacFace(MacFace* dst, const MacFace* src) {
  dst->a = src->a;
  dst->r = src->r;
  return dst;
}

TableWidth* CopyTableWidth(TableWidth* dst, const TableWidth* src) {
  dst->type = src->type;
  dst->w = src->w;
  return dst;
}

RowHeight* CopyRowHeight(RowHeight* dst, const RowHeight* src) {
  dst->rule = src->rule;
  dst->value = src->value;
  return dst;
}

// --- CStream.

CStream::CStream(CStream* parent, const char* name, int16_t create) : element(nullptr) {
  if (!parent) {
    if (create == 1) {
      element = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>(name));
      ThrowIfNull(element, __LINE__, kUnit);
    }
    return;
  }
  ThrowIfNull(parent->element, __LINE__, kUnit);
  if (create == 0) {
    Attach(FindChild(parent->element->children, name));
    ThrowIfNull(element, __LINE__, kUnit);
  } else {
    element = NewElement(parent->element->doc, parent->element, name);
    ThrowIfNull(element, __LINE__, kUnit);
  }
}

CStream::CStream(const CChildIndex& index, const char* name) : element(nullptr) {
  Attach(index.Find(name));
  ThrowIfNull(element, __LINE__, kUnit);
}

CStream::~CStream() { Release(); }

CStream::CStream(const CStream& other) : CBase(), element(other.element) {}

CStream& CStream::operator=(const CStream& other) {
  if (this != &other) {
    Release();
    element = other.element;
    fNamed = nullptr;
  }
  return *this;
}

void CStream::Release() {
  if (!fHolds) return;
  fHolds = false;
  KeptEntry* kept = KeptOf(element);
  if (!kept || --kept->holders > 0) return;
  DropContent(element);
  kept->expanded = false;
}

void CStream::Attach(xmlNodePtr node) {
  Release();
  element = node;
  fNamed = nullptr;
  KeptEntry* kept = KeptOf(node);
  if (!kept) return;
  if (!kept->expanded && !Expand(node, kept)) Throw(kNoMemory, __LINE__, kUnit);
  StoreState* state = StateOf(node->doc, false);
  if (state && state->reading) {
    kept->holders++;
    fHolds = true;
  } else {
    // Written to again: the tree is what counts from now on.
    node->_private = nullptr;
    delete kept;
  }
}

int16_t CStream::Remove() {
  if (!element) return 0;
  xmlDocPtr doc = element->doc;
  bool attached = element->parent != nullptr;
  xmlUnlinkNode(element);
  if (doc && attached) {
    StoreState* state = StateOf(doc, true);
    ThrowIfNull(state, __LINE__, kUnit);
    if (!state->holder) {
      state->holder = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>(kDetachedHolder), nullptr);
      ThrowIfNull(state->holder, __LINE__, kUnit);
    }
    xmlAddChild(state->holder, element);
  }
  return 0;
}

int16_t CStream::GetContent(char** text, int32_t* length) {
  if (!text || !element) return 0;
  xmlChar* content = xmlNodeGetContent(element);
  if (content && *content) {
    char* copy = DuplicateString(reinterpret_cast<const char*>(content));
    if (!copy) {
      xmlFree(content);
      Throw(kNoMemory, __LINE__, kUnit);
    }
    *text = copy;
    if (length) *length = int32_t(std::strlen(copy));
  }
  if (content) xmlFree(content);
  return 0;
}

int16_t CStream::Read(UniChar** text, int32_t* length, const char* fields, FieldArgs args) {
  xmlAttrPtr from = fReadFrom && element && fReadFrom->parent == element ? fReadFrom : nullptr;
  fReadFrom = nullptr;
  if (text && element) {
    xmlChar* content = xmlNodeGetContent(element);
    if (content && *content) {
      int32_t units = 0;
      *text = DecodeText(reinterpret_cast<char*>(content), &units);
      if (!*text) {
        xmlFree(content);
        Throw(kNoMemory, __LINE__, kUnit);
      }
      if (length) *length = units;
    }
    if (content) xmlFree(content);
  }
  if (fields && element) {
    // The attributes stand in the order the list wrote them, so each search
    // starts after the last one found.
    xmlAttrPtr cursor = from ? from : element->properties;
    ApplyList(fields, args, true, [this, &cursor](const FieldStep& step) {
      xmlAttrPtr found = FindAttribute(element, step.name, &cursor);
      if (!found) return;
      // A value of one text node, as nearly all are, is read from a copy
      // on the stack; reading may change the text it is given.
      const xmlNode* only = found->children;
      if (only && only->type == XML_TEXT_NODE && !only->next && only->content) {
        const char* content = reinterpret_cast<const char*>(only->content);
        size_t length = std::strlen(content);
        char copy[512];
        if (length < sizeof copy) {
          std::memcpy(copy, content, length + 1);
          ReadField(step, copy);
          return;
        }
      }
      xmlChar* value = xmlNodeListGetString(element->doc, found->children, 1);
      if (!value) value = xmlStrdup(reinterpret_cast<const xmlChar*>(""));
      if (!value) return;
      ReadField(step, reinterpret_cast<char*>(value));
      xmlFree(value);
    });
  }
  return 0;
}

int16_t CStream::SetContent(const void* bytes, int32_t length) {
  if (element && bytes && length > 0) {
    AppendContent(element, static_cast<const xmlChar*>(bytes), length);
  }
  return 0;
}

int16_t CStream::Write(const UniChar* text, int32_t count, const char* fields, FieldArgs args) {
  ThrowIfNull(element, __LINE__, kUnit);
  if (text && count > 0) {
    size_t escaped = EscapeText(text, count);
    if (escaped > 0) {
      AppendContent(element, reinterpret_cast<const xmlChar*>(EscapedText()), int(escaped));
    }
  }
  if (fields) {
    ApplyList(fields, args, false, [this](const FieldStep& step) { SetAttribute(step, FormatField(step)); });
  }
  return 0;
}

namespace {

// Puts an attribute, whose name has that hash, into a table of names that
// has a free slot.
void InsertName(std::vector<xmlAttrPtr>& names, xmlAttrPtr attribute, uint32_t hash) {
  size_t mask = names.size() - 1;
  size_t slot = hash & mask;
  while (names[slot]) slot = (slot + 1) & mask;
  names[slot] = attribute;
}

void InsertName(std::vector<xmlAttrPtr>& names, xmlAttrPtr attribute) {
  InsertName(names, attribute, NameHash(reinterpret_cast<const char*>(attribute->name)));
}

// Below this many attributes a name is looked up by walking them.
constexpr int32_t kFewNames = 8;

// A table of the element's named attributes, four times their number of
// slots or more, so that it is made again only once they have doubled.
void IndexNames(xmlNodePtr element, std::vector<xmlAttrPtr>* names, int32_t count) {
  size_t slots = 32;
  while (slots < size_t(4 * (count + 1))) slots *= 2;
  names->assign(slots, nullptr);
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    if (a->name) InsertName(*names, a);
  }
}

}  // namespace

void CStream::SetAttribute(const FieldStep& field, const char* value) {
  const char* name = field.name;
  const auto* key = reinterpret_cast<const xmlChar*>(name);
  const auto* text = reinterpret_cast<const xmlChar*>(value);
  // A prefixed name is looked up through its namespace, which only
  // xmlSetProp does.
  if (field.prefixed) {
    ThrowIfNull(xmlSetProp(element, key, text), __LINE__, kUnit);
    fNamed = nullptr;
    return;
  }
  // The table holds what this view set; it is made again from the element
  // when the view now stands for another element or someone else added an
  // attribute after the last one it knows.
  StoreState* state = StateOf(element->doc, true);
  if (state) state->attributes++;
  int64_t generation = state ? state->generation : 0;
  bool current = fNamed == element && fGeneration == generation &&
                 (fLast ? fLast->parent == element && !fLast->next : !element->properties);
  if (!current) {
    fNameCount = 0;
    fLast = nullptr;
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
      fLast = a;
      if (a->name) fNameCount++;
    }
    fNames.clear();
    if (fNameCount > kFewNames) IndexNames(element, &fNames, fNameCount);
    fNamed = element;
    fGeneration = generation;
  }
  // With a dictionary the name's copy in it is had first: an attribute cut
  // from the blocks holds that very copy, so only the others are compared by
  // their text.
  const bool dictionary = state && element->doc->dict;
  const xmlChar* dictName = dictionary ? DictName(element->doc, state, name) : nullptr;
  auto named = [dictName, name](xmlAttrPtr a) {
    if (a->ns || !a->name) return false;
    if (a->name == dictName) return true;
    if (dictName && CStoreBlocks::Owns(a)) return false;
    return std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0;
  };
  xmlAttrPtr known = nullptr;
  const uint32_t hash = field.hash;
  if (fNames.empty()) {
    for (xmlAttrPtr a = element->properties; a && !known; a = a->next) {
      if (named(a)) known = a;
    }
  } else {
    size_t mask = fNames.size() - 1;
    for (size_t slot = hash & mask; fNames[slot] && !known; slot = (slot + 1) & mask) {
      xmlAttrPtr a = fNames[slot];
      if (named(a)) known = a;
    }
  }
  if (known) {
    // Replaced in place, where it stands; the library would free a block.
    if (CStoreBlocks::Owns(known)) {
      if (!ReplaceValue(known, text)) Throw(kNoMemory, __LINE__, kUnit);
    } else {
      ThrowIfNull(xmlSetProp(element, key, text), __LINE__, kUnit);
    }
    return;
  }
  // A new attribute goes after the last, linked here.
  xmlAttrPtr first = element->properties;
  xmlAttrPtr added = dictionary ? NewNamedAttribute(element, dictName) : NewAttribute(element, state, name);
  if (added && !SetValue(added, text)) {
    FreeMadeAttribute(added);
    added = nullptr;
  }
  ThrowIfNull(added, __LINE__, kUnit);
  if (first) {
    fLast->next = added;
    added->prev = fLast;
  } else {
    element->properties = added;
  }
  fLast = added;
  // An attribute whose name could not be had matches nothing.
  if (!added->name) return;
  fNameCount++;
  if (fNames.empty()) {
    if (fNameCount > kFewNames) IndexNames(element, &fNames, fNameCount);
  } else if (2 * fNameCount > int32_t(fNames.size())) {
    IndexNames(element, &fNames, fNameCount);
  } else {
    InsertName(fNames, added, hash);
  }
}

xmlNodePtr CStream::FindChild(xmlNodePtr first, const char* name) {
  for (xmlNodePtr node = first; node; node = node->next) {
    // An element whose name could not be allocated has none; it matches nothing.
    if (node->type == XML_ELEMENT_NODE && node->name &&
        std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0) {
      return node;
    }
  }
  return nullptr;
}

// --- CChildIndex.

CChildIndex::CChildIndex(CStream* parent) : fEntries(nullptr), fCount(0) {
  ThrowIfNull(parent, __LINE__, kUnit);
  ThrowIfNull(parent->element, __LINE__, kUnit);
  int64_t count = 0;
  for (xmlNodePtr node = parent->element->children; node; node = node->next) {
    // An element whose name could not be allocated matches nothing.
    if (node->type == XML_ELEMENT_NODE && node->name) count++;
  }
  if (count == 0) return;
  if (count > 0x7FFFFFFF / int64_t(sizeof(Entry))) Throw(kNoMemory, __LINE__, kUnit);
  fEntries = static_cast<Entry*>(NewBlock(uint64_t(count) * sizeof(Entry), __LINE__, kUnit));
  ThrowIfNull(fEntries, __LINE__, kUnit);
  int32_t n = 0;
  for (xmlNodePtr node = parent->element->children; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE || !node->name) continue;
    fEntries[n] = {reinterpret_cast<const char*>(node->name), node, n};
    n++;
  }
  std::sort(fEntries, fEntries + n, [](const Entry& a, const Entry& b) {
    int order = std::strcmp(a.name, b.name);
    return order != 0 ? order < 0 : a.order < b.order;
  });
  // The first of each name stays.
  for (int32_t i = 0; i < n; i++) {
    if (fCount > 0 && std::strcmp(fEntries[fCount - 1].name, fEntries[i].name) == 0) continue;
    fEntries[fCount++] = fEntries[i];
  }
}

CChildIndex::~CChildIndex() { FreeAndNull(&fEntries, __LINE__, kUnit); }

xmlNodePtr CChildIndex::Find(const char* name) const {
  if (!name) return nullptr;
  const Entry* first = fEntries;
  const Entry* end = fEntries + fCount;
  const Entry* found = std::lower_bound(
      first, end, name, [](const Entry& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
  if (found == end || std::strcmp(found->name, name) != 0) return nullptr;
  return found->node;
}

// --- CStorage.

namespace {

void FreeDocument(xmlDocPtr document) {
  if (!document) return;
  StoreState* state = StateOf(document, false);
  document->_private = nullptr;
  // The nodes' blocks go last, with the tree.
  std::unique_ptr<CStoreBlocks> blocks;
  if (state) {
    if (state->keptAny) {
      if (xmlNodePtr root = xmlDocGetRootElement(document)) ForgetKept(root);
      if (state->holder) ForgetKept(state->holder);
    }
    if (state->holder) {
      FreeAttributes(state->holder);
      xmlFreeNode(state->holder);
    }
    blocks = std::move(state->blocks);
    delete state;
  }
  if (xmlNodePtr root = xmlDocGetRootElement(document)) FreeAttributes(root);
  xmlFreeDoc(document);
}

// Writes the document to path: 0, kNoMemory, or kSaveFailed. A document of
// one element, as the store makes it, is written here, kept entries as they
// are and the rest as the library saves it; any other as the library saves
// it.
int16_t SaveTree(xmlDocPtr document, const char* path) {
  xmlNodePtr top = xmlDocGetRootElement(document);
  bool own = top && document->children == top && !top->next && !top->prev && !document->intSubset &&
             document->standalone < 0;
  if (own) {
    bool exhausted = false;
    SetLastError(ERROR_SUCCESS);
    if (!SaveWithKeptEntries(document, path, &exhausted)) {
      if (exhausted) return kNoMemory;
      // No descriptor was left to write it with.
      return GetLastError() == ERROR_TOO_MANY_OPEN_FILES ? int16_t(ERROR_TOO_MANY_OPEN_FILES) : kSaveFailed;
    }
  } else if (xmlSaveFileEnc(path, document, "UTF-8") < 0) {
    return kSaveFailed;
  }
  return 0;
}

// Makes the file at path, exclusively: a name kept unmade is written only
// into a file of its own. 0, or kSaveFailed when anything has the name.
int16_t MakeExclusively(const char* path) {
  HANDLE made = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (made == INVALID_HANDLE_VALUE) return kSaveFailed;
  CloseHandle(made);
  return 0;
}

bool WriteKept(xmlDocPtr document, const char* path) {
  try {
    // The keeper writes a file as it was kept: nothing there means a name
    // kept unmade.
    bool unmade =
        GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
    return (!unmade || MakeExclusively(path) == 0) && SaveTree(document, path) == 0;
  } catch (...) {
    return false;
  }
}

// The tree of the document last saved, kept after its storage is deleted:
// the export half of the conversion reads that file back at once, and takes
// the tree instead of parsing what it was saved as (or before it is written).
CKeptDocument gSaved(FreeDocument, WriteKept);

}  // namespace

bool SaveKeptTree() { return gSaved.Write(); }

void DropKeptTree(const char* path) { gSaved.Drop(path); }

CStorage::CStorage(CFile* file, int16_t mode)
    : root(nullptr), document(nullptr), rootStream(nullptr), file(file), mode(mode), fPath(nullptr) {
  const char* path = file ? file->FullPath() : nullptr;
  // A file whose path does not fit names nothing.
  if (path && !*path) Throw(kInvalid, __LINE__, kUnit);
  Open(path);
}

CStorage::CStorage(const std::string& path, int16_t mode)
    : root(nullptr), document(nullptr), rootStream(nullptr), file(nullptr), mode(mode), fPath(nullptr) {
  Open(path.c_str());
}

void CStorage::Open(const char* path) {
  try {
    if (path) {
      fPath = DuplicateString(path);
      ThrowIfNull(fPath, __LINE__, kUnit);
    }
    // Whatever tree was kept goes now, unless it is this file's.
    xmlDocPtr saved = nullptr;
    if (mode == 1)
      gSaved.Forget();
    else
      saved = gSaved.Take(path, nullptr);
    if (saved) {
      document = saved;
      // Read from now on: a kept entry that a reader takes is given back to
      // its text when the reader is done with it.
      if (StoreState* state = StateOf(document, false)) state->reading = true;
      root = xmlDocGetRootElement(document);
      ThrowIfNull(root, __LINE__, kUnit);
    } else if (!path || mode == 1) {
      document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
      ThrowIfNull(document, __LINE__, kUnit);
      // Element and attribute names repeat in every entry: they are kept once.
      document->dict = xmlDictCreate();
      ThrowIfNull(document->dict, __LINE__, kUnit);
      root = xmlNewDocNode(document, nullptr, reinterpret_cast<const xmlChar*>("Root_Storage"), nullptr);
      ThrowIfNull(root, __LINE__, kUnit);
      xmlDocSetRootElement(document, root);
    } else {
      // Our own document: a picture's text may pass the parser's default limit.
      ResetXmlFailure();
      document = xmlReadFile(path, nullptr, XML_PARSE_HUGE);
      ThrowIfXmlFailed();
      // A file that is not there is reported as missing, not as memory, and
      // one that no descriptor was left to read as that.
      if (!document && GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        Throw(ERROR_FILE_NOT_FOUND, __LINE__, kUnit);
      if (!document) {
        HANDLE probe = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe != INVALID_HANDLE_VALUE)
          CloseHandle(probe);
        else if (GetLastError() == ERROR_TOO_MANY_OPEN_FILES)
          Throw(ERROR_TOO_MANY_OPEN_FILES, __LINE__, kUnit);
      }
      ThrowIfNull(document, __LINE__, kUnit);
      root = xmlDocGetRootElement(document);
      ThrowIfNull(root, __LINE__, kUnit);
    }
    rootStream = new CStream(nullptr, nullptr, 0);
    rootStream->element = root;
  } catch (...) {
    FreeDocument(document);
    FreeAndNull(&fPath, __LINE__, kUnit);
    throw;
  }
}

int16_t CStorage::Finish() {
  int16_t status = Save();
  if (status == 0 && (fSaved || fLater) && document && fPath) {
    SetLastError(ERROR_SUCCESS);
    if (gSaved.Keep(fPath, nullptr, document, fLater, fUnmade)) {
      document = nullptr;
    } else if (fLater) {
      // A file that cannot be told is written now: the reader reads it.
      if (!fUnmade || MakeExclusively(fPath) == 0)
        status = SaveTree(document, fPath);
      else if (GetLastError() == ERROR_TOO_MANY_OPEN_FILES)
        status = int16_t(ERROR_TOO_MANY_OPEN_FILES);
    }
  }
  fSaved = false;
  fLater = false;
  return status;
}

CStorage::~CStorage() {
  Finish();
  FreeDocument(document);
  document = nullptr;
  root = nullptr;
  Dispose(&rootStream);
  FreeAndNull(&fPath, __LINE__, kUnit);
}

CStream* CStorage::GetRootStream() { return rootStream; }

void CStorage::DontSave() {
  mode = 0;
  fLater = false;
}

int16_t CStorage::Save() {
  if (!document || !fPath || mode != 1) return 0;
  mode = 0;
  int16_t status = SaveTree(document, fPath);
  if (status == 0) fSaved = true;
  return status;
}

void CStorage::SaveLater(bool unmade) {
  if (!document || !fPath || mode != 1) return;
  mode = 0;
  fLater = true;
  fUnmade = unmade;
}
