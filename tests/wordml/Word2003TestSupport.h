// What the Word 2003 reader's tests share: single-file documents written into
// the temporary folder and the reader made by its registry row.
#pragma once

#include <fstream>
#include <string>

#include "tests/support/TranslatorTables.h"
#include "tests/wordml/WordMLTestSupport.h"
#include "wordml/OL_WinWord2003_imp.h"

constexpr char kWord2003Namespaces[] =
    "xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\" "
    "xmlns:wx=\"http://schemas.microsoft.com/office/word/2003/auxHint\" "
    "xmlns:aml=\"http://schemas.microsoft.com/aml/2001/core\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// A w:wordDocument whose root holds the content as it stands.
inline std::string Word2003Root(const std::string& content) {
  return std::string("<?xml version=\"1.0\"?><w:wordDocument ") + kWord2003Namespaces + ">" + content +
         "</w:wordDocument>";
}

// A document with its properties, settings and body (each left out when
// given as null).
inline std::string Word2003Document(const char* properties, const char* settings, const std::string& body) {
  std::string content;
  if (properties) content += std::string("<o:DocumentProperties>") + properties + "</o:DocumentProperties>";
  if (settings) content += std::string("<w:docPr>") + settings + "</w:docPr>";
  return Word2003Root(content + "<w:body>" + body + "</w:body>");
}

inline TranslatorDescriptor* Word2003Descriptor() {
  for (TranslatorEntry* entry = kTestImporters; entry->factory; entry++)
    if (std::string(entry->descriptor->name) == "Word2003") return entry->descriptor;
  return nullptr;
}

inline CWinWord2003Importer* NewWord2003Importer() {
  return static_cast<CWinWord2003Importer*>(NewWinWord2003Importer(Word2003Descriptor()));
}

class Word2003Test : public WordMLTest {
 protected:
  // Writes the bytes into NAME in the temporary folder; returns its path.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = packages.Folder() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
#ifdef QB_SOURCE_DIR
  static std::string FixturePath(const std::string& name) {
    return std::string(QB_SOURCE_DIR) + "/tests/fixtures/wordml2003/" + name;
  }
#endif
};
