// Helpers of the shape-text tests: a heap text that starts empty in a block of
// the given capacity and is freed with the test, the text of one property, and
// a parsed XML fragment.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>

#include "foundation/OAlloc.h"

class HeapText {
 public:
  explicit HeapText(uint64_t capacity = 16) {
    fText = static_cast<char*>(NewBlock(capacity, __LINE__, "test"));
    fText[0] = '\0';
  }
  ~HeapText() { FreeAndNull(&fText, __LINE__, "test"); }
  HeapText(const HeapText&) = delete;
  HeapText& operator=(const HeapText&) = delete;

  char** Ref() { return &fText; }
  std::string str() const { return fText ? std::string(fText) : std::string(); }

  char* fText;
};

// "{\sp{\sn name}{\sv value}}"
inline std::string Prop(const std::string& name, const std::string& value) {
  return "{\\sp{\\sn " + name + "}{\\sv " + value + "}}";
}

// A parsed XML text whose root declares the prefixes the converters look for.
class XmlFragment {
 public:
  explicit XmlFragment(const std::string& body) {
    std::string text =
        "<root xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
        body + "</root>";
    fDoc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "fragment.xml", nullptr, XML_PARSE_NONET);
  }
  ~XmlFragment() {
    if (fDoc) xmlFreeDoc(fDoc);
  }
  XmlFragment(const XmlFragment&) = delete;
  XmlFragment& operator=(const XmlFragment&) = delete;

  // The first element of the body.
  xmlNode* First() const {
    xmlNode* root = fDoc ? xmlDocGetRootElement(fDoc) : nullptr;
    for (xmlNode* n = root ? root->children : nullptr; n; n = n->next) {
      if (n->type == XML_ELEMENT_NODE) return n;
    }
    return nullptr;
  }
  // The first element named name (local name) anywhere below the root.
  xmlNode* Find(const char* name) const { return Find(fDoc ? xmlDocGetRootElement(fDoc) : nullptr, name); }

 private:
  static xmlNode* Find(xmlNode* node, const char* name) {
    for (xmlNode* n = node; n; n = n->next) {
      if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0)
        return n;
      if (xmlNode* inner = Find(n->children, name)) return inner;
    }
    return nullptr;
  }

  xmlDoc* fDoc;
};
