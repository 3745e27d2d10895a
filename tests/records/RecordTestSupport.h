// Helpers of the format-record tests: elements saved to a real file and parsed
// back, elements parsed from a written fixture, and colour tables and views
// that record or fail on demand.
#pragma once

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/OEngine.h"
#include "foundation/OFail.h"
#include "model/OStorage.h"
#include "tests/support/TempHome.h"

namespace records_test {

// Distinct 16-bit values, every other one negative.
struct Counter {
  int16_t n;
  int16_t Next() {
    int16_t v = n++;
    return v % 2 ? v : int16_t(-v);
  }
};

// The element as libxml2 writes it, without indentation.
inline std::string Dump(xmlNodePtr node) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlNodeDump(buffer, node->doc, node, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
  xmlBufferFree(buffer);
  return text;
}

inline std::vector<std::string> ChildNames(xmlNodePtr node) {
  std::vector<std::string> names;
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) names.push_back(reinterpret_cast<const char*>(child->name));
  }
  return names;
}

inline std::vector<std::string> AttributeNames(xmlNodePtr node) {
  std::vector<std::string> names;
  for (xmlAttrPtr a = node->properties; a; a = a->next)
    names.push_back(reinterpret_cast<const char*>(a->name));
  return names;
}

// Each attribute's name and value, in their order.
inline std::vector<std::pair<std::string, std::string>> Attributes(xmlNodePtr node) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    pairs.emplace_back(reinterpret_cast<const char*>(a->name), value ? reinterpret_cast<char*>(value) : "");
    if (value) xmlFree(value);
  }
  return pairs;
}

// The value of an attribute, or "(absent)".
inline std::string Attribute(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return "(absent)";
  std::string text(reinterpret_cast<char*>(value));
  xmlFree(value);
  return text;
}

// A store written to a file in a temporary home and parsed back from it, as
// the import half leaves it for the export half.
class SavedStore {
 public:
  SavedStore() : fPath(fHome.Join("store.xml")), fOut(new CStorage(fPath, 1)) {}
  ~SavedStore() {
    Dispose(&fOut);
    Dispose(&fIn);
  }

  CStream* Root() { return fOut->GetRootStream(); }

  // Saves what was written and answers the root of the parsed file.
  CStream* SaveAndParse() {
    if (fOut->Save() != 0) return nullptr;
    Dispose(&fOut);
    fIn = new CStorage(fPath, 0);
    return fIn->GetRootStream();
  }

 private:
  TempHome fHome;
  std::string fPath;
  CStorage* fOut;
  CStorage* fIn = nullptr;
};

// The first element of an XML fragment, written to a file and parsed as the
// export half parses the intermediate document.
class ParsedFragment {
 public:
  explicit ParsedFragment(const std::string& fragment) : fPath(fHome.Join("fragment.xml")) {
    std::ofstream(fPath) << "<?xml version=\"1.0\"?>\n<Root_Storage>" << fragment << "</Root_Storage>\n";
    fStore = new CStorage(fPath, 0);
    fElement = new CStream(nullptr, nullptr, 0);
    xmlNodePtr node = fStore->root->children;
    while (node && node->type != XML_ELEMENT_NODE) node = node->next;
    fElement->element = node;
  }
  ~ParsedFragment() {
    Dispose(&fElement);
    Dispose(&fStore);
  }

  CStream* Element() { return fElement; }

 private:
  TempHome fHome;
  std::string fPath;
  CStorage* fStore = nullptr;
  CStream* fElement = nullptr;
};

// A colour table that records every colour offered to it, and fails the
// offer numbered failAt (from 1) as a table that cannot grow does.
class RecordingColors : public CColorArray {
 public:
  void Add(const ColorRGB* color) override {
    offered.push_back(color->red);
    if (int(offered.size()) == failAt) Throw(kNoMemory, __LINE__, "test");
    CColorArray::Add(color);
  }

  std::vector<uint16_t> Kept() {
    std::vector<uint16_t> reds;
    for (int32_t i = 1; i <= GetCount(); i++) reds.push_back((*static_cast<ColorRGB**>(GetItemPtr(i)))->red);
    return reds;
  }

  std::vector<uint16_t> offered;  // the red channel of each colour offered
  int failAt = 0;
};

// A document block whose only table is a recording colour table: the record
// writers use nothing else of it.
struct ColorDocument {
  ColorDocument() { block.colors = &colors; }
  ~ColorDocument() { block.colors = nullptr; }
  RecordingColors colors;
  ParamBlock block;
};

// A view on which a write or read of the field list that begins with failOn
// fails with kNoMemory.
class FailingStream : public CStream {
 public:
  FailingStream(CStream* parent, const char* name, int16_t create, const char* failOn)
      : CStream(parent, name, create), fFailOn(failOn) {}

  int16_t Write(const UniChar* text, int32_t count, const char* fields, FieldArgs args) override {
    Check(fields);
    return CStream::Write(text, count, fields, args);
  }
  int16_t Read(UniChar** text, int32_t* length, const char* fields, FieldArgs args) override {
    Check(fields);
    return CStream::Read(text, length, fields, args);
  }

 private:
  void Check(const char* fields) {
    if (fields && std::strncmp(fields, fFailOn, std::strlen(fFailOn)) == 0)
      Throw(kNoMemory, __LINE__, "test");
  }
  const char* fFailOn;
};

}  // namespace records_test
