// Helpers of the format-record tests: the text of an element as libxml2 saves
// it, its children and attributes, and a ParamBlock with its document tables.
#pragma once

#include <libxml/tree.h>

#include <new>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "model/OStorage.h"

// The element as libxml2 writes it, without indentation.
inline std::string Dump(const CStream& view) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlNodeDump(buffer, view.element->doc, view.element, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
  xmlBufferFree(buffer);
  return text;
}

// The names of the element's children and attributes in their order. A node
// that libxml2 left without a name (an allocation that failed) is passed over.
inline std::vector<std::string> ChildNames(const CStream& view) {
  std::vector<std::string> names;
  for (xmlNodePtr child = view.element->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && child->name)
      names.push_back(reinterpret_cast<const char*>(child->name));
  }
  return names;
}

inline std::vector<std::string> AttributeNames(const CStream& view) {
  std::vector<std::string> names;
  for (xmlAttrPtr a = view.element->properties; a; a = a->next) {
    if (a->name) names.push_back(reinterpret_cast<const char*>(a->name));
  }
  return names;
}

// The attribute's value, or "(none)".
inline std::string Attribute(const CStream& view, const char* name) {
  xmlChar* value = xmlGetProp(view.element, reinterpret_cast<const xmlChar*>(name));
  if (!value) return "(none)";
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// A ParamBlock with its tables, as the import engine sets one up.
struct Document {
  Document() {
    TaskParams params = {};
    params.paper = 2;
    task = new CBaseTask(&params);
    block = static_cast<ParamBlock*>(NewBlock(sizeof(ParamBlock), __LINE__, "test"));
    new (block) ParamBlock();
    InitParamBlock(task, block);
  }
  ~Document() {
    FreeParamBlock(block);
    FreeAndNull(&block, __LINE__, "test");
    Dispose(&task);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The table's colours, in table order.
  std::vector<ColorRGB> Colors() {
    std::vector<ColorRGB> colors;
    for (int32_t i = 1; i <= block->colors->GetCount(); i++) {
      colors.push_back(**static_cast<ColorRGB**>(block->colors->GetItemPtr(i)));
    }
    return colors;
  }

  // The red channels of the table's colours, in table order.
  std::vector<int> Reds() {
    std::vector<int> reds;
    for (const ColorRGB& color : Colors()) reds.push_back(color.red);
    return reds;
  }

  CBaseTask* task;
  ParamBlock* block;
};

// The colour {red, 0, 0}, which a test tells apart by its red channel.
constexpr ColorRGB Red(uint16_t red) { return ColorRGB{red, 0, 0}; }
