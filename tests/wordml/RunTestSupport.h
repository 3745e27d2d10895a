// Helpers of the run-level reader tests: a parsed fragment whose root binds the
// prefixes that the readers recognise, and its first element.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

class WordFragment {
 public:
  explicit WordFragment(const std::string& body) {
    std::string text =
        "<w:root xmlns:w=\"urn:w\" xmlns:wx=\"urn:wx\" xmlns:aml=\"urn:aml\" xmlns:v=\"urn:v\" "
        "xmlns:o=\"urn:o\" xmlns:r=\"urn:r\" xmlns:wp=\"urn:wp\" xmlns:mc=\"urn:mc\">" +
        body + "</w:root>";
    fDocument = xmlReadMemory(text.data(), int(text.size()), "fragment.xml", nullptr, XML_PARSE_NONET);
  }
  ~WordFragment() {
    if (fDocument) xmlFreeDoc(fDocument);
  }
  WordFragment(const WordFragment&) = delete;
  WordFragment& operator=(const WordFragment&) = delete;

  xmlDoc* Document() { return fDocument; }
  xmlNode* Root() { return fDocument ? xmlDocGetRootElement(fDocument) : nullptr; }
  // The first element child of the root.
  xmlNode* First() {
    for (xmlNode* node = Root() ? Root()->children : nullptr; node; node = node->next)
      if (node->type == XML_ELEMENT_NODE) return node;
    return nullptr;
  }

 private:
  xmlDoc* fDocument = nullptr;
};
