// What the importer tests share: packages in a temporary home, the .docx
// importer made by its registry row, and the XML error handler with the
// alerts it would show.
#pragma once

#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <string>
#include <vector>

#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OrvexTask.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/ImportDriver.h"
#include "tests/support/TempHome.h"
#include "tests/support/TranslatorTables.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/XmlMessageRecord.h"
#include "translators/OTranslator.h"
#include "wordml/OL_WinWord2007_imp.h"

// The namespace prefixes of the test documents.
constexpr char kWordNamespaces[] =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:wx=\"http://schemas.microsoft.com/office/word/2003/auxHint\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A document part whose w:document holds the content.
inline std::string WordDocument(const std::string& content) {
  return std::string("<?xml version=\"1.0\"?><w:document ") + kWordNamespaces + ">" + content +
         "</w:document>";
}
// A document part whose w:body holds the body.
inline std::string BodyDocument(const std::string& body) {
  return WordDocument("<w:body>" + body + "</w:body>");
}

// The registry row of the .docx importer.
inline TranslatorDescriptor* DocxDescriptor() {
  for (TranslatorEntry* entry = kTestImporters; entry->factory; entry++)
    if (std::string(entry->descriptor->name) == "Word2007") return entry->descriptor;
  return nullptr;
}

inline CWinWord2007Importer* NewDocxImporter() {
  return static_cast<CWinWord2007Importer*>(NewWinWord2007Importer(DocxDescriptor()));
}

class WordMLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xmlSetStructuredErrorFunc(nullptr, XmlErrorHandler);
    gQuiet = 0;
  }
  void TearDown() override {
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    gQuiet = 0;
  }

  // The texts of the alerts shown.
  std::vector<std::string> Alerts() const { return xmlMessages.messages; }
  void ForgetAlerts() { xmlMessages.messages.clear(); }

  // The stories of one kind, in order.
  static std::vector<const ImportStory*> StoriesOf(const ImportDriver& driver, int16_t kind) {
    std::vector<const ImportStory*> found;
    for (const ImportStory& story : driver.stories)
      if (story.kind == kind) found.push_back(&story);
    return found;
  }

  // Every chunk of a story described and joined by spaces.
  static std::string Stream(const ImportStory& story) {
    std::string text;
    for (const ImportChunk& chunk : story.chunks) {
      if (!text.empty()) text += " ";
      text += ImportDriver::Describe(chunk.units);
      if (chunk.units == u"\x08") text += "=" + std::to_string(chunk.txtData);
    }
    return text;
  }

  TempHome home;
  DocxFixture packages;
  WindowDriver driver;
  XmlMessageRecord xmlMessages;
};
