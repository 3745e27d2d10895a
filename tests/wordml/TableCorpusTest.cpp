// Every document of the corpus ends each table row and cell of its body once:
// the main story has one row-end chunk per w:tr and one cell end per w:tc,
// nested tables included (rows inside text boxes and alternative fallbacks
// belong to other stories).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "tests/wordml/TableTestSupport.h"

namespace {

struct TableCount {
  int32_t rows = 0;
  int32_t cells = 0;
};

// The rows and cells of the tables below node; a table nested in a cell is
// text of the cell that holds it, not rows of its own.
void CountRows(xmlNode* node, TableCount* count, bool inCell = false) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (IsElement(node, "w", "txbxContent") || IsElement(node, "mc", "Fallback")) continue;
    const bool cell = IsElement(node, "w", "tc");
    if (!inCell && IsElement(node, "w", "tr")) count->rows++;
    if (!inCell && cell) count->cells++;
    CountRows(node->children, count, inCell || cell);
  }
}

// The rows and cells of the package's body, read through the package reader;
// false when the package has no WordprocessingML body.
bool BodyRows(const std::string& path, TableCount* count) {
  CRelationshipsTable package;
  xmlDocPtr document = nullptr;
  xmlNodePtr root = nullptr;
  xmlNode* body = nullptr;
  if (package.Open(path.c_str(), "word") == 0 &&
      package.ParsePart("word/document.xml", &document, &root) == 0 && IsElement(root, "w", "document"))
    body = FindElement(root->children, "w", "body", 0);
  if (body) CountRows(body->children, count);
  if (document) xmlFreeDoc(document);
  package.Close();
  return body != nullptr;
}

class TableCorpusTest : public RunTest {};

TEST_F(TableCorpusTest, EveryRowAndCellOfTheBodyEndsOnce) {
  std::filesystem::path folder = std::filesystem::path(QB_SOURCE_DIR) / ".." / "shared" / "corpus";
  std::vector<std::string> documents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".docx") documents.push_back(entry.path().string());
  if (documents.empty()) GTEST_SKIP() << "no corpus at " << folder;
  std::sort(documents.begin(), documents.end());
  int32_t tables = 0;
  for (const std::string& path : documents) {
    SCOPED_TRACE(path);
    TableCount expected;
    if (!BodyRows(path, &expected)) continue;
    ImportDriver session;
    CWinWord2007Importer* importer = NewDocxImporter();
    ASSERT_EQ(session.Drain(importer, path), 0);
    Dispose(&importer);
    TableCount ends;
    for (const ImportChunk& chunk : session.stories.at(0).chunks) {
      if (chunk.units == u"\x10" && chunk.rule->lastCellOfRow == 1)
        ends.rows++;
      else
        ends.cells += int32_t(std::count(chunk.units.begin(), chunk.units.end(), u'\x10'));
    }
    EXPECT_EQ(ends.rows, expected.rows);
    EXPECT_EQ(ends.cells, expected.cells);
    if (expected.rows > 0) tables++;
  }
  EXPECT_GT(tables, 0) << "the corpus has tables";
}

}  // namespace
