// Helpers of the run-level reader tests: a parsed fragment whose root binds the
// prefixes that the readers recognise, and its first element.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

class WordFragment {
 public:
  explicit WordFragment(const std::string& body) {
    std::string text =
        "<w:root xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:wx=\"http://schemas.microsoft.com/office/word/2003/auxHint\" "
        "xmlns:aml=\"http://schemas.microsoft.com/aml/2001/core\" xmlns:v=\"urn:schemas-microsoft-com:vml\" "
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">" +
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

#include <gtest/gtest.h>

#include <vector>

#include "foundation/OLanguage.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OStory.h"
#include "model/OrvexTask.h"
#include "tests/wordml/WordMLTestSupport.h"
#include "wordml/OL_WordML_imp_word2003.h"

// A .docx package of one document part and the parts given beside it, drained
// through the import driver.
class RunTest : public WordMLTest {
 protected:
  // A document part of the body, with the prefixes of pictures and
  // alternative contents beside the shared ones.
  static std::string Document(const std::string& body) {
    return std::string("<?xml version=\"1.0\"?><w:document ") + kWordNamespaces +
           " xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
           body + "</w:body></w:document>";
  }
  static std::string Relationships(const std::string& rows) {
    return "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           rows + "</Relationships>";
  }
  static std::string Part(const char* root, const std::string& body) {
    return std::string("<?xml version=\"1.0\"?><w:") + root +
           " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + body +
           "</w:" + root + ">";
  }

  // Drains a package of the body and the members; the driver keeps the stories.
  void Drain(const std::string& body, std::vector<DocxMember> members = {}) {
    members.insert(members.begin(), {"word/document.xml", Document(body)});
    std::string path = packages.Pack("run.docx", members);
    driver.reset();
    driver.reset(new ImportDriver());
    CWinWord2007Importer* importer = NewDocxImporter();
    status = driver->Drain(importer, path);
    Dispose(&importer);
  }

  // The stories of a kind.
  std::vector<const ImportStory*> Stories(int16_t kind) { return StoriesOf(*driver, kind); }
  const ImportStory& Main() { return driver->stories.at(0); }

  std::unique_ptr<ImportDriver> driver;
  int16_t status = 0;
};

// The language tables the build copies beside the test program, as the global
// language object for one test.
class LanguageScope {
 public:
  LanguageScope() {
    InitProgramFolder();
    CreateLanguage();
  }
  ~LanguageScope() { Dispose(&gLanguage); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;
};

// A .docx importer whose operations are called directly, on the block of an
// import driver, with its chunk buffers made.
class DirectImporter {
 public:
  DirectImporter() : importer(NewDocxImporter()) {
    importer->paramBlock = &session.Block();
    importer->fChunk.fItems =
        static_cast<UniChar*>(NewBlock(uint64_t(kItemUnits) * sizeof(UniChar), __LINE__, "test"));
    importer->fChunk.fControl = static_cast<char*>(NewBlock(kDocxControlBytes, __LINE__, "test"));
    InitForm(&session.Block().form);
  }
  ~DirectImporter() { Dispose(&importer); }
  DirectImporter(const DirectImporter&) = delete;
  DirectImporter& operator=(const DirectImporter&) = delete;

  Form& CurrentForm() { return session.Block().form; }

  ImportDriver session;
  CWinWord2007Importer* importer;
};
