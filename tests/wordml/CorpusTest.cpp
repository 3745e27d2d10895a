// Every real document of the corpus drains through the .docx importer: each
// story, kEndDocument and the importer's release, with a header or footer
// story for every reference whose part parses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "model/OStory.h"
#include "tests/wordml/CorpusSupport.h"
#include "tests/wordml/WordMLTestSupport.h"

namespace {

void CountReferences(CRelationshipsTable* package, xmlNode* node, int* headers, int* footers) {
  for (; node; node = node->next) {
    bool header = IsElement(node, "w", "headerReference");
    bool footer = IsElement(node, "w", "footerReference");
    if ((header || footer) && FindAncestor(node, "w", "sectPr", 0)) {
      const char* id = GetStringAttr(node, "id", nullptr);
      std::string kept = id ? id : "";
      int16_t internal = 0;
      char* target = nullptr;
      xmlDocPtr document = nullptr;
      xmlNodePtr root = nullptr;
      if (id && package->ParseTarget(kept.c_str(), &internal, &target, &document, &root)) {
        // A part counts when it holds the story's element.
        if (FindElement(root, "w", header ? "hdr" : "ftr", 1)) (header ? *headers : *footers) += 1;
        xmlFreeDoc(document);
      }
    }
    CountReferences(package, node->children, headers, footers);
  }
}

// The header and footer references of the package whose parts parse, read
// with a package object of the test's own.
void ExpectedHeadersAndFooters(const std::string& path, int* headers, int* footers) {
  *headers = *footers = 0;
  CRelationshipsTable package;
  if (package.Open(path.c_str(), "word") != 0) return;
  package.LoadRelationships("document.xml");
  xmlDocPtr document = nullptr;
  xmlNodePtr root = nullptr;
  if (package.ParsePart("word/document.xml", &document, &root) != 0) return;
  CountReferences(&package, root, headers, footers);
  xmlFreeDoc(document);
}

class CorpusTest : public WordMLTest {};

TEST_F(CorpusTest, EveryDocumentDrainsWithItsHeadersAndFooters) {
  std::vector<std::string> documents = CorpusDocuments();
  if (documents.empty()) GTEST_SKIP() << "no corpus beside the source tree";
  int drained = 0;
  for (const std::string& path : documents) {
    SCOPED_TRACE(path);
    ImportDriver driver;
    CWinWord2007Importer* importer = NewDocxImporter();
    int16_t checked = driver.CheckFile(importer, path);
    Dispose(&importer);
    importer = NewDocxImporter();
    int16_t status = driver.Drain(importer, path);
    Dispose(&importer);
    if (checked != 0) {
      // A package the check refuses is not read (such as a strict-format one).
      EXPECT_NE(status, 0);
      continue;
    }
    ASSERT_EQ(status, 0);
    drained++;
    ASSERT_FALSE(driver.stories.empty());
    EXPECT_EQ(driver.stories[0].kind, kMainStory);
    int headers = 0;
    int footers = 0;
    ExpectedHeadersAndFooters(path, &headers, &footers);
    EXPECT_EQ(StoriesOf(driver, kHeaderStory).size(), size_t(headers));
    EXPECT_EQ(StoriesOf(driver, kFooterStory).size(), size_t(footers));
    for (const ImportStory& story : driver.stories) {
      EXPECT_EQ(story.endStatus, 0);
      if (story.kind == kMainStory) continue;
      for (const ImportChunk& chunk : story.chunks)
        EXPECT_EQ(chunk.units.find(u'\x08'), std::u16string::npos);
    }
  }
  EXPECT_GT(drained, 0);
}

}  // namespace
