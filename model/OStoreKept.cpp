// Entries of a large intermediate document kept as their saved text: the
// text an element is saved as, read back when a view takes the entry again.
#include "model/OStoreKept.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/OFail.h"
#include "model/OStoreBlocks.h"
#include "model/OStoreFieldLists.h"
#include "platform/kernel.h"

static const char kUnit[] = "OStorage";

namespace store {

KeptEntry* KeptOf(const xmlNode* node) {
  if (!node || node->type != XML_ELEMENT_NODE || !node->_private) return nullptr;
  auto* kept = static_cast<KeptEntry*>(node->_private);
  return kept->magic == KeptEntry::kMagic ? kept : nullptr;
}

// Deletes the kept texts of node and all below it.
void ForgetKept(xmlNodePtr node) {
  if (!node || node->type != XML_ELEMENT_NODE) return;
  if (KeptEntry* kept = KeptOf(node)) {
    node->_private = nullptr;
    delete kept;
  }
  for (xmlNodePtr child = node->children; child; child = child->next) ForgetKept(child);
}

namespace {

int64_t gKeepAfter = kEntriesKeptAfter;

// The file a document is saved to. It is written over from its start, not
// truncated when opened, and cut at the end of what was written only when it
// held more: the engine reserves each name as an empty file, and truncating
// that again has the file system write the pages out when the file is closed,
// which deleting the file then waits for.
class SavedFile {
 public:
  explicit SavedFile(const char* path)
      : handle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  SavedFile(const SavedFile&) = delete;
  SavedFile& operator=(const SavedFile&) = delete;
  ~SavedFile() { Close(); }

  bool Opened() const { return handle != INVALID_HANDLE_VALUE; }

  bool Write(const char* bytes, size_t length) {
    while (Opened() && length > 0) {
      DWORD piece = DWORD(std::min(length, size_t(1) << 30)), done = 0;
      if (!WriteFile(handle, bytes, piece, &done, nullptr) || done != piece) return false;
      written += done;
      bytes += done;
      length -= done;
    }
    return Opened();
  }

  // False when the file could not be cut or closed.
  bool Close() {
    if (!Opened()) return false;
    DWORD high = 0;
    DWORD low = GetFileSize(handle, &high);
    bool done = !(low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS);
    if (done && ((uint64_t(high) << 32) | low) > written) done = SetEndOfFile(handle);
    done = CloseHandle(handle) && done;
    handle = INVALID_HANDLE_VALUE;
    return done;
  }

 private:
  HANDLE handle;
  uint64_t written = 0;
};

// Where serialized text goes: a string, handed on to an output file once it
// holds a megabyte, when there is a file.
struct Sink {
  std::string* text;
  SavedFile* file = nullptr;
  bool failed = false;

  void Pass(bool all) {
    if (!file || failed || (!all && text->size() < (size_t(1) << 20))) return;
    failed = !file->Write(text->data(), text->size());
    text->clear();
  }
};

// Appends node as the saved document holds it (xmlSaveFileEnc with "UTF-8",
// unformatted), kept entries below it included.
bool Serialize(xmlNodePtr node, Sink* sink);

// Appends an attribute value or a text as saving escapes it.
void AppendEscaped(const xmlChar* text, bool attribute, std::string* out) {
  if (!text) return;
  const char* c = reinterpret_cast<const char*>(text);
  for (;;) {
    size_t plain = std::strcspn(c, attribute ? "<>&\r\"\n\t" : "<>&\r");
    out->append(c, plain);
    c += plain;
    switch (*c) {
      case 0:
        return;
      case '<':
        out->append("&lt;");
        break;
      case '>':
        out->append("&gt;");
        break;
      case '&':
        out->append("&amp;");
        break;
      case '\r':
        out->append("&#13;");
        break;
      case '"':
        out->append("&quot;");
        break;
      case '\n':
        out->append("&#10;");
        break;
      default:
        out->append("&#9;");
        break;
    }
    c++;
  }
}

// Appends node as saving writes it, for the nodes the store makes: elements
// and attributes without namespaces, and texts. False, with nothing appended,
// for a tree that holds anything else.
bool PlainText(const xmlNode* text) { return text->type == XML_TEXT_NODE && text->name == xmlStringText; }

// Appends the start tag of such an element, without its end ("/>" or ">");
// false, with out left half written, for any other.
bool AppendStartTag(const xmlNode* element, std::string* out) {
  if (element->type != XML_ELEMENT_NODE || element->ns || element->nsDef) return false;
  out->push_back('<');
  out->append(reinterpret_cast<const char*>(element->name));
  for (const xmlAttr* a = element->properties; a; a = a->next) {
    if (a->type != XML_ATTRIBUTE_NODE || a->ns) return false;
    out->push_back(' ');
    out->append(reinterpret_cast<const char*>(a->name));
    out->append("=\"");
    for (const xmlNode* text = a->children; text; text = text->next) {
      if (!PlainText(text)) return false;
      AppendEscaped(text->content, true, out);
    }
    out->push_back('"');
  }
  return true;
}

bool AppendPlain(const xmlNode* node, std::string* out) {
  const size_t start = out->size();
  auto append = [&](const xmlNode* element, auto& self) -> bool {
    if (element->type != XML_ELEMENT_NODE) return false;
    if (const KeptEntry* kept = KeptOf(element); kept && !kept->expanded) return false;
    if (!AppendStartTag(element, out)) return false;
    if (!element->children) {
      out->append("/>");
      return true;
    }
    out->push_back('>');
    for (const xmlNode* child = element->children; child; child = child->next) {
      if (PlainText(child))
        AppendEscaped(child->content, false, out);
      else if (!self(child, self))
        return false;
    }
    out->append("</");
    out->append(reinterpret_cast<const char*>(element->name));
    out->push_back('>');
    return true;
  };
  if (append(node, append)) return true;
  out->resize(start);
  return false;
}

bool DumpNode(xmlNodePtr node, std::string* out) {
  if (AppendPlain(node, out)) return true;
  xmlDocPtr doc = node->doc;
  // The document's encoding decides how attribute values are escaped, as
  // saving the whole document sets it.
  bool named = doc && !doc->encoding;
  if (named) doc->encoding = reinterpret_cast<const xmlChar*>("UTF-8");
  bool done = false;
  if (xmlBufferPtr buffer = xmlBufferCreate()) {
    if (xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", 0)) {
      done = xmlSaveTree(save, node) >= 0;
      done = xmlSaveClose(save) >= 0 && done;
      if (done)
        out->append(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    }
    xmlBufferFree(buffer);
  }
  if (named) doc->encoding = nullptr;
  return done;
}

bool HasKept(const xmlNode* node) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const KeptEntry* kept = KeptOf(child);
    if ((kept && !kept->expanded) || HasKept(child)) return true;
  }
  return false;
}

bool Serialize(xmlNodePtr node, Sink* sink) {
  std::string* out = sink->text;
  KeptEntry* kept = KeptOf(node);
  if (kept && !kept->expanded) {
    out->append(kept->shape ? kept->Shaped(node) : kept->text);
    return true;
  }
  if (node->type != XML_ELEMENT_NODE || !HasKept(node)) return DumpNode(node, out);
  // An element with kept entries below: its start tag is that of a copy
  // without content ("<name .../>"), then its children, then its end tag. A
  // plain one's is written as that copy's would be.
  const size_t start = out->size();
  if (AppendStartTag(node, out)) {
    out->push_back('>');
  } else {
    out->resize(start);
    xmlNodePtr shell = xmlDocCopyNode(node, node->doc, 2);
    if (!shell) return false;
    std::string tag;
    bool dumped = DumpNode(shell, &tag);
    xmlFreeNode(shell);
    if (!dumped || tag.size() < 2 || tag.compare(tag.size() - 2, 2, "/>") != 0) return false;
    tag.resize(tag.size() - 2);
    out->append(tag);
    out->push_back('>');
  }
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (!Serialize(child, sink)) return false;
    sink->Pass(false);
  }
  out->append("</");
  out->append(reinterpret_cast<const char*>(node->name));
  out->push_back('>');
  return true;
}

// Points the namespace references of a subtree (its elements' and their
// attributes') from one declaration to another.
void Repoint(xmlNodePtr element, xmlNsPtr from, xmlNsPtr to) {
  if (element->ns == from) element->ns = to;
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    if (a->ns == from) a->ns = to;
  for (xmlNodePtr child = element->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) Repoint(child, from, to);
}

// Gives a kept entry the attributes and content of fresh, an element read
// from its text, which then holds nothing but what it declares. A namespace
// that fresh declares is the entry's own declaration of it where the entry
// has one, and becomes the entry's otherwise.
void TakeContent(xmlNodePtr node, xmlNodePtr fresh) {
  node->properties = fresh->properties;
  fresh->properties = nullptr;
  for (xmlAttrPtr a = node->properties; a; a = a->next) a->parent = node;
  node->children = fresh->children;
  node->last = fresh->last;
  fresh->children = fresh->last = nullptr;
  for (xmlNodePtr c = node->children; c; c = c->next) c->parent = node;
  xmlNsPtr leftover = nullptr;
  for (xmlNsPtr ns = fresh->nsDef; ns;) {
    xmlNsPtr next = ns->next;
    xmlNsPtr same = nullptr;
    for (xmlNsPtr own = node->nsDef; own && !same; own = own->next)
      if (xmlStrEqual(own->prefix, ns->prefix) && xmlStrEqual(own->href, ns->href)) same = own;
    if (same) {
      Repoint(node, ns, same);
      ns->next = leftover;
      leftover = ns;
    } else {
      ns->next = nullptr;
      xmlNsPtr* tail = &node->nsDef;
      while (*tail) tail = &(*tail)->next;
      *tail = ns;
    }
    ns = next;
  }
  fresh->nsDef = leftover;
}

// Reads back the text of a kept entry as the store writes it (see
// AppendPlain): elements and attributes without prefixes, values in double
// quotes, texts, the five entities and character references. What the
// library would parse of it is built here, without a parser for each entry;
// any other text is left to the library.
class KeptReader {
 public:
  KeptReader(xmlDocPtr doc, const std::string& text)
      : doc(doc), state(StateOf(doc, false)), at(text.data()), end(text.data() + text.size()) {}

  // The entry's element, alone, or null.
  xmlNodePtr Read() {
    xmlNodePtr element = nullptr;
    if (!ReadElement(nullptr, &element) || at != end) {
      if (element) {
        FreeAttributes(element);
        xmlFreeNode(element);
      }
      return nullptr;
    }
    return element;
  }

 private:
  static bool NameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool NamePart(char c) { return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

  bool ReadName(std::string* name) {
    if (at == end || !NameStart(*at)) return false;
    const char* start = at;
    while (at != end && NamePart(*at)) at++;
    name->assign(start, size_t(at - start));
    return true;
  }

  // A reference after its "&", as UTF-8.
  bool ReadReference(std::string* out) {
    const char* semicolon = static_cast<const char*>(std::memchr(at, ';', size_t(end - at)));
    if (!semicolon || semicolon - at > 10) return false;
    std::string_view name(at, size_t(semicolon - at));
    at = semicolon + 1;
    if (name == "lt") return out->push_back('<'), true;
    if (name == "gt") return out->push_back('>'), true;
    if (name == "amp") return out->push_back('&'), true;
    if (name == "quot") return out->push_back('"'), true;
    if (name == "apos") return out->push_back('\''), true;
    if (name.size() < 2 || name[0] != '#') return false;
    bool hex = name[1] == 'x';
    uint32_t code = 0;
    size_t digits = 0;
    for (size_t i = hex ? 2 : 1; i < name.size(); i++, digits++) {
      char c = name[i];
      uint32_t d = c >= '0' && c <= '9'          ? uint32_t(c - '0')
                   : hex && c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
                   : hex && c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
                                                 : 99;
      if (d == 99) return false;
      code = code * (hex ? 16 : 10) + d;
      if (code > 0x10FFFF) return false;
    }
    // The characters XML allows.
    bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                   (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
    if (digits == 0 || !allowed) return false;
    if (code < 0x80) {
      out->push_back(char(code));
    } else if (code < 0x800) {
      out->push_back(char(0xC0 | (code >> 6)));
      out->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(char(0xE0 | (code >> 12)));
      out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(char(0x80 | (code & 0x3F)));
    } else {
      out->push_back(char(0xF0 | (code >> 18)));
      out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(char(0x80 | (code & 0x3F)));
    }
    return true;
  }

  // Characters up to stop (not taken), references read; false at a "<" in
  // an attribute value or a bare "&".
  bool ReadText(char stop, std::string* out) {
    out->clear();
    while (at != end && *at != stop) {
      if (*at == '&') {
        at++;
        if (!ReadReference(out)) return false;
      } else if (*at == '<' || (stop == '<' && *at == '>') || *at == '\r') {
        // What the store never writes bare: "<" in a value, ">" or a carriage
        // return (which the parser would change) in a text.
        return false;
      } else {
        out->push_back(*at++);
      }
    }
    return true;
  }

  // The dictionary's copy of an attribute name, found by its text.
  const xmlChar* AttributeName(std::string_view name) {
    if (state) {
      auto found = state->readNames.find(name);
      if (found != state->readNames.end()) return found->second;
    }
    const xmlChar* key =
        xmlDictLookup(doc->dict, reinterpret_cast<const xmlChar*>(name.data()), int(name.size()));
    if (key && state) {
      try {
        state->readNames.emplace(std::string_view(reinterpret_cast<const char*>(key), name.size()), key);
      } catch (const std::bad_alloc&) {
        // Only not remembered.
      }
    }
    return key;
  }

  // An element, made under parent (or alone).
  bool ReadElement(xmlNodePtr parent, xmlNodePtr* made) {
    if (at == end || *at != '<') return false;
    at++;
    std::string name;
    if (!ReadName(&name)) return false;
    xmlNodePtr element = NewElement(doc, parent, name.c_str());
    if (!element) return false;
    if (!parent) *made = element;
    xmlAttrPtr last = nullptr;
    std::string attribute, value;
    for (;;) {
      if (at == end) return false;
      if (*at == ' ') {
        at++;
        const char* named = at;
        if (!ReadName(&attribute) || end - at < 2 || at[0] != '=' || at[1] != '"') return false;
        const xmlChar* key = AttributeName(std::string_view(named, size_t(at - named)));
        at += 2;
        if (!key || !ReadText('"', &value) || at == end) return false;
        at++;
        xmlAttrPtr added = NewNamedAttribute(element, key);
        if (!added) return false;
        if (!SetValue(added, reinterpret_cast<const xmlChar*>(value.c_str())) ||
            value.size() != std::strlen(value.c_str())) {
          // A value that holds U+0000 is the library's to read.
          FreeMadeAttribute(added);
          return false;
        }
        if (last) {
          last->next = added;
          added->prev = last;
        } else {
          element->properties = added;
        }
        last = added;
      } else if (*at == '/') {
        if (end - at < 2 || at[1] != '>') return false;
        at += 2;
        return true;
      } else if (*at == '>') {
        at++;
        break;
      } else {
        return false;
      }
    }
    for (;;) {
      if (at == end) return false;
      if (*at != '<') {
        if (!ReadText('<', &value)) return false;
        if (value.size() != std::strlen(value.c_str())) return false;
        xmlNodePtr text =
            xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(value.data()), int(value.size()));
        if (!text) return false;
        xmlAddChild(element, text);
        continue;
      }
      if (end - at >= 2 && at[1] == '/') {
        at += 2;
        std::string closing;
        if (!ReadName(&closing) || closing != name || at == end || *at != '>') return false;
        at++;
        return true;
      }
      if (!ReadElement(element, nullptr)) return false;
    }
  }

  xmlDocPtr doc;
  StoreState* state;
  const char* at;
  const char* end;
};

}  // namespace

// Gives a kept entry its attributes and content again, parsed from its text
// in the place it stands.
bool Expand(xmlNodePtr node, KeptEntry* kept) {
  xmlDocPtr doc = node->doc;
  std::string shaped;
  if (kept->shape) shaped = kept->Shaped(node);
  const std::string& text = kept->shape ? shaped : kept->text;
  if (doc && doc->dict && text.size() <= size_t(INT32_MAX)) {
    if (xmlNodePtr read = KeptReader(doc, text).Read()) {
      if (std::strcmp(reinterpret_cast<const char*>(read->name), reinterpret_cast<const char*>(node->name)) ==
          0) {
        TakeContent(node, read);
        xmlFreeNode(read);
        kept->expanded = true;
        return true;
      }
      FreeAttributes(read);
      xmlFreeNode(read);
    }
  }
  xmlNodePtr context = node->parent && node->parent->type == XML_ELEMENT_NODE ? node->parent : nullptr;
  if (!doc || !context || text.size() > size_t(INT32_MAX)) return false;
  xmlNodePtr list = nullptr;
  xmlParserErrors result =
      xmlParseInNodeContext(context, text.data(), int(text.size()), XML_PARSE_HUGE, &list);
  xmlNodePtr fresh = list;
  while (fresh && fresh->type != XML_ELEMENT_NODE) fresh = fresh->next;
  if (result != XML_ERR_OK || !fresh) {
    if (list) xmlFreeNodeList(list);
    return false;
  }
  TakeContent(node, fresh);
  xmlFreeNodeList(list);
  kept->expanded = true;
  return true;
}

// Frees a node's attributes and content.
void DropContent(xmlNodePtr node) {
  FreeAttributes(node);
  if (node->properties) xmlFreePropList(node->properties);
  node->properties = nullptr;
  if (node->children) xmlFreeNodeList(node->children);
  node->children = node->last = nullptr;
  if (StoreState* state = StateOf(node->doc, false)) state->generation++;
}

bool SaveWithKeptEntries(xmlDocPtr document, const char* path, bool* exhausted) {
  *exhausted = false;
  xmlNodePtr root = xmlDocGetRootElement(document);
  SavedFile file(path);
  if (!file.Opened()) return false;
  bool done = false;
  try {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Sink sink{&text, &file};
    done = (!root || Serialize(root, &sink));
    text.push_back('\n');
    sink.Pass(true);
    done = done && !sink.failed;
  } catch (const std::bad_alloc&) {
    done = false;
    *exhausted = true;
  }
  return file.Close() && done;
}

}  // namespace store

using namespace store;

namespace {

// Whether the element could be kept as its text now, at any size of the tree.
bool Keepable(xmlNodePtr node) {
  if (!node || node->type != XML_ELEMENT_NODE || !node->parent || KeptOf(node)) return false;
  StoreState* state = StateOf(node->doc, false);
  return state && !state->reading;
}

}  // namespace

bool InLargeTree(const xmlNode* node) {
  const StoreState* state = node ? StateOf(node->doc, false) : nullptr;
  return state && state->attributes >= gKeepAfter;
}

bool CStream::WouldKeep() const { return Keepable(element) && InLargeTree(element); }

std::string* KeptTextScratch() {
  thread_local std::string written;
  return &written;
}

namespace {

// Keeps an element that holds nothing as the entry fill makes; false when
// there is no room.
template <typename Fill>
bool KeepEmptyAs(xmlNodePtr element, Fill fill) {
  try {
    auto kept = std::make_unique<KeptEntry>();
    fill(kept.get());
    element->_private = kept.release();
    StateOf(element->doc, false)->keptAny = true;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

bool CStream::KeepShaped(std::shared_ptr<const KeptShape> shape, int32_t position, bool anySize) {
  if (!shape || !(anySize ? Keepable(element) : WouldKeep()) || element->properties || element->children)
    return false;
  if (!KeepEmptyAs(element, [&](KeptEntry* kept) {
        kept->shape = std::move(shape);
        kept->position = position;
      }))
    return false;
  fNamed = nullptr;
  return true;
}

bool CStream::KeepText(std::string text, bool anySize, int64_t attributes) {
  if (!(anySize ? Keepable(element) : WouldKeep()) || element->properties || element->children) return false;
  if (!KeepEmptyAs(element, [&](KeptEntry* kept) {
        kept->text = std::move(text);
        kept->text.shrink_to_fit();
      }))
    return false;
  StateOf(element->doc, false)->attributes += attributes;
  fNamed = nullptr;
  return true;
}

// --- CTextView.

namespace {

// The longest field head a number is written with in one piece.
constexpr size_t kHeadRoom = 96;

}  // namespace

CTextView::CTextView(std::string* text, const char* name, bool* failed)
    : fText(text),
      fAt(nullptr),
      fEnd(nullptr),
      fName(name),
      fFailed(failed),
      fAttributes(&fAttributeCount),
      fRoot(true) {
  Step("<");
  Step(name);
}

CTextView::CTextView(const std::string& text, const char* name, bool* failed)
    : fText(nullptr),
      fAt(&fCursor),
      fEnd(text.data() + text.size()),
      fName(name),
      fFailed(failed),
      fAttributes(&fAttributeCount),
      fCursor(text.data()),
      fStart(text.data()),
      fRoot(true) {
  Step("<");
  Step(name);
}

CTextView::CTextView(CTextView* parent, const char* name, int16_t)
    : fText(parent->fText),
      fAt(parent->fAt),
      fEnd(parent->fEnd),
      fName(name),
      fFailed(parent->fFailed),
      fAttributes(parent->fAttributes),
      fStart(parent->fStart) {
  if (parent->fStartOpen) {
    parent->fStartOpen = false;
    Step(">");
  }
  Step("<");
  Step(name);
}

CTextView::~CTextView() {
  if (fStartOpen) {
    Step("/>");
  } else {
    Step("</");
    Step(fName);
    Step(">");
  }
  if (fRoot && !fText && *fAt != fEnd) *fFailed = true;
}

void CTextView::Step(std::string_view text) {
  if (*fFailed) return;
  if (!fText) {
    Take(text);
    return;
  }
  try {
    fText->append(text.data(), text.size());
  } catch (const std::bad_alloc&) {
    *fFailed = true;
  }
}

void CTextView::Take(std::string_view text) {
  const char* at = *fAt;
  if (size_t(fEnd - at) < text.size() || std::memcmp(at, text.data(), text.size()) != 0) {
    *fFailed = true;
    return;
  }
  *fAt = at + text.size();
}

CTextView::Place CTextView::Here() const {
  return {fText ? fText->size() : size_t(*fAt - fStart), *fAttributes, fStartOpen};
}

CTextView::Place CTextView::ChildPlace() {
  if (fStartOpen) {
    fStartOpen = false;
    Step(">");
  }
  return Here();
}

std::string_view CTextView::Since(const Place& place) const {
  if (fText) return std::string_view(*fText).substr(place.at);
  const char* from = fStart + place.at;
  return {from, size_t(*fAt - from)};
}

void CTextView::Append(std::string_view text, int64_t attributes, bool startOpen) {
  if (!fText) *fFailed = true;
  Step(text);
  *fAttributes += attributes;
  fStartOpen = startOpen;
}

std::string_view CTextView::Ahead() const {
  if (fText) return {};
  return {*fAt, size_t(fEnd - *fAt)};
}

void CTextView::Advance(size_t length, bool startOpen) {
  if (fText || size_t(fEnd - *fAt) < length) {
    *fFailed = true;
    return;
  }
  *fAt += length;
  fStartOpen = startOpen;
}

int16_t CTextView::Write(const UniChar* text, int32_t count, const char* fields, FieldArgs args) {
  // A text goes through WriteText, for an element whose reader reads it.
  if ((text && count > 0) || (fields && !fStartOpen)) *fFailed = true;
  if (!fields || *fFailed) return 0;
  const ParsedList& list = CheckedList(fields, args, false);
  const FieldArg* arg = args.begin();
  for (const FieldStep& listed : list.steps) {
    ApplyStep(listed, *arg++);
    if (*fFailed) return 0;
  }
  return 0;
}

void CTextView::WriteText(const UniChar* text, int32_t count) {
  if (!fText || !fStartOpen) *fFailed = true;
  if (*fFailed || !text || count <= 0) return;
  AppendContent(text, count);
}

void CTextView::AppendContent(const UniChar* text, int32_t count) {
  const size_t escaped = EscapeText(text, count);
  if (escaped == 0) return;
  const char* value = EscapedText();
  if (std::memchr(value, 0, escaped)) {
    *fFailed = true;
    return;
  }
  try {
    fText->push_back('>');
    fStartOpen = false;
    AppendEscaped(reinterpret_cast<const xmlChar*>(value), false, fText);
  } catch (const std::bad_alloc&) {
    *fFailed = true;
  }
}

void CTextView::ReadText(UniChar** text, int32_t* length) {
  if (fText || !fStartOpen) *fFailed = true;
  if (*fFailed) return;
  // '>' and the text up to the next tag; none when a tag or the end comes
  // first. A text with a reference is not one this view writes.
  const char* at = *fAt;
  if (fEnd - at < 2 || at[0] != '>' || at[1] == '<') return;
  const char* start = at + 1;
  const char* stop = static_cast<const char*>(std::memchr(start, '<', size_t(fEnd - start)));
  if (!stop || std::memchr(start, '&', size_t(stop - start))) {
    *fFailed = true;
    return;
  }
  std::string value(start, stop);
  int32_t units = 0;
  UniChar* block = DecodeText(value.data(), &units);
  ThrowIfNull(block, __LINE__, kUnit);
  *text = block;
  if (length) *length = units;
  fStartOpen = false;
  *fAt = stop;
}

void CTextView::WriteStep(const FieldStep& step, const FieldArg& arg) {
  if (!fStartOpen) *fFailed = true;
  if (*fFailed) return;
  // Checked as CheckedList checks each use of a list.
  if (!((step.writeKinds >> arg.fKind) & 1)) Throw(kInvalid, __LINE__, kUnit);
  ApplyStep(step, arg);
}

void CTextView::ApplyStep(const FieldStep& listed, const FieldArg& given) {
  // A name the saved text would give a namespace, or a text to read, is not
  // for this view.
  if (listed.prefixed || (!fText && (listed.letter == 'p' || listed.letter == 'r'))) *fFailed = true;
  if (*fFailed) return;
  if (fText) {
    WriteField(listed, given);
    ++*fAttributes;
  } else {
    ReadField(listed, given);
  }
}

void CTextView::WriteField(const FieldStep& listed, const FieldArg& given) {
  try {
    if (!IsText(listed.letter) && listed.headLength <= kHeadRoom) {
      // Numbers and composites are digits, letters and signs, which saving
      // leaves as they are: the head, value and quote in one.
      char field[kHeadRoom + kPlainValueRoom + 1];
      std::memcpy(field, listed.head, listed.headLength);
      size_t length = listed.headLength + FormatPlainField(listed.letter, given, field + listed.headLength);
      field[length++] = '"';
      fText->append(field, length);
      return;
    }
    FieldStep step = listed;
    step.arg = &given;
    fText->append(step.head, step.headLength);
    const char* value = FormatField(step);
    if (IsText(step.letter))
      AppendEscaped(reinterpret_cast<const xmlChar*>(value), true, fText);
    else
      fText->append(value);
    fText->push_back('"');
  } catch (const std::bad_alloc&) {
    *fFailed = true;
  }
}

void CTextView::ReadField(const FieldStep& listed, const FieldArg& given) {
  // ' name="value"', the value without a reference or a "<"; one pass.
  const char* at = *fAt;
  bool taken =
      fEnd - at >= std::ptrdiff_t(listed.headLength) && std::memcmp(at, listed.head, listed.headLength) == 0;
  const char* start = taken ? at + listed.headLength : at;
  if (taken) {
    // A number or composite as this view writes it is read where it stands.
    if (const char* quote = ReadPlainField(listed.letter, given, start, fEnd)) {
      *fAt = quote + 1;
      return;
    }
  }
  at = start;
  while (taken && at != fEnd && *at != '"') taken = *at != '&' && *at++ != '<';
  char value[512];
  const size_t length = size_t(at - start);
  if (!taken || at == fEnd || length >= sizeof value) {
    *fFailed = true;
    return;
  }
  std::memcpy(value, start, length);
  value[length] = 0;
  *fAt = at + 1;
  FieldStep step = listed;
  step.arg = &given;
  store::ReadField(step, value);
}

const std::string* KeptTextOf(const xmlNode* node) {
  const KeptEntry* kept = KeptOf(node);
  return kept && !kept->expanded && !kept->shape ? &kept->text : nullptr;
}

const KeptShape* KeptShapeOf(const xmlNode* node, int32_t* position) {
  const KeptEntry* kept = KeptOf(node);
  if (!kept || kept->expanded || !kept->shape) return nullptr;
  if (position) *position = kept->position;
  return kept->shape.get();
}

void CStream::Keep() {
  xmlNodePtr node = element;
  if (!WouldKeep()) return;
  StoreState* state = StateOf(node->doc, false);
  try {
    auto kept = std::make_unique<KeptEntry>();
    Sink sink{&kept->text};
    if (!Serialize(node, &sink)) return;
    // Held for as long as the tree: no more room than the text takes.
    kept->text.shrink_to_fit();
    for (xmlNodePtr child = node->children; child; child = child->next) ForgetKept(child);
    DropContent(node);
    node->_private = kept.release();
    state->keptAny = true;
    fNamed = nullptr;
  } catch (const std::bad_alloc&) {
  }
}

namespace {

// Keeps node, done with, as shape's text under its own name at position.
void KeepAsShape(xmlNodePtr node, std::shared_ptr<const KeptShape> shape, int32_t position) {
  auto kept = std::make_unique<KeptEntry>();
  kept->shape = std::move(shape);
  kept->position = position;
  for (xmlNodePtr child = node->children; child; child = child->next) ForgetKept(child);
  DropContent(node);
  node->_private = kept.release();
  StateOf(node->doc, false)->keptAny = true;
}

}  // namespace

bool CStream::KeepSharing(CKeptShapes* known, std::string_view positionAttribute) {
  xmlNodePtr node = element;
  if (!known || !WouldKeep()) return false;
  try {
    std::string text;
    Sink sink{&text};
    if (!Serialize(node, &sink)) return false;
    const std::string_view name(reinterpret_cast<const char*>(node->name));
    RunText parts;
    if (!parts.Split(text, name, positionAttribute)) return false;
    const int32_t position = parts.position;
    if (CKeptShapes::Entry* entry = known->Find(parts)) {
      // The element the text was first seen in is kept as that text too.
      if (entry->first && KeptOf(entry->first) == nullptr)
        KeepAsShape(entry->first, entry->shape, entry->firstPosition);
      entry->first = nullptr;
      KeepAsShape(node, entry->shape, position);
      fNamed = nullptr;
      return true;
    }
    // Held for as long as some element shares it: no more room than the text takes.
    text.shrink_to_fit();
    known->Remember(MakeKeptShape(std::move(text), name, positionAttribute), node, position);
  } catch (const std::bad_alloc&) {
  }
  return false;
}

std::shared_ptr<const KeptShape> KeepAsSharedShape(xmlNodePtr node, std::string_view positionAttribute) {
  if (const KeptEntry* kept = KeptOf(node)) return kept->expanded ? nullptr : kept->shape;
  if (!Keepable(node)) return nullptr;
  try {
    std::string text;
    Sink sink{&text};
    if (!Serialize(node, &sink)) return nullptr;
    // Held for as long as some element shares it: no more room than the text takes.
    text.shrink_to_fit();
    const std::string_view name(reinterpret_cast<const char*>(node->name));
    std::shared_ptr<const KeptShape> shape = MakeKeptShape(std::move(text), name, positionAttribute);
    if (!shape) return nullptr;
    KeepAsShape(node, shape, shape->parts.position);
    return shape;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void SetEntriesKeptAfter(int64_t attributes) { gKeepAfter = attributes; }
