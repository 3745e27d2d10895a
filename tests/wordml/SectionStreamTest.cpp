// Sections in the chunk stream of a three-section document: each chunk
// carries the Page of its section, whose identity is the one its headers are
// marked with; the break chunk carries the new section's Page; a paragraph
// in a table cell belongs to the section where its table stands.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/OCommon.h"
#include "tests/wordml/TableTestSupport.h"

namespace {

class SectionStreamTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    path = packages.PackFixture("three-sections");
  }
  std::string path;
};

TEST_F(SectionStreamTest, EveryChunkCarriesItsSectionsPage) {
  driver.reset(new ImportDriver());
  CWinWord2007Importer* importer = NewDocxImporter();
  status = driver->Drain(importer, path);
  Dispose(&importer);
  ASSERT_EQ(status, 0);

  // The header of each section names its section by the mark.
  std::map<std::string, int32_t> marks;
  for (const ImportStory* header : Stories(kHeaderStory)) {
    ASSERT_FALSE(header->chunks.empty());
    marks[ImportDriver::Describe(header->chunks[0].units)] = header->storyMark;
  }
  ASSERT_EQ(marks.size(), 3u);
  const int32_t first = marks["H1[13]"];
  const int32_t second = marks["H2[13]"];
  const int32_t body = marks["H3[13]"];

  // The cell's paragraph belongs to the first section, as the paragraphs
  // around its table do, so no break sets it off; the empty paragraph that
  // ends the first section is replaced by its break.
  const ImportStory& main = Main();
  ASSERT_EQ(Stream(main), "One[13] Cell[16] [16] [8]=4 Two[13] [8]=1 Three[13]");
  const struct {
    int32_t mark;
    int16_t width;
  } pages[] = {{first, 10000},  {first, 10000}, {first, 10000}, {second, 11000},
               {second, 11000}, {body, 12000},  {body, 12000}};
  ASSERT_EQ(main.chunks.size(), sizeof pages / sizeof pages[0]);
  for (size_t i = 0; i < main.chunks.size(); i++) {
    SCOPED_TRACE(i);
    const Page& page = *main.chunks[i].page;
    EXPECT_EQ(page.uniqueBits, pages[i].mark);
    EXPECT_EQ(page.pageWidth, pages[i].width);
  }
  // The change bits of a chunk's Page are those of its own w:sectPr, with the
  // left and right margins (3 and 5) of an inch where it names none.
  EXPECT_EQ(SetBits(main.chunks[0].page.get()), (std::vector<int32_t>{1, 2, 3, 5, 35}));
  EXPECT_EQ(main.chunks[0].page->titlePage, 1);
  EXPECT_EQ(main.chunks[0].page->leftMargin, 1440);
  EXPECT_EQ(main.chunks[0].page->rightMargin, 1440);
  EXPECT_EQ(SetBits(main.chunks[4].page.get()), (std::vector<int32_t>{1, 2, 3, 5, 8}));
  EXPECT_EQ(main.chunks[4].page->orientation, 1);
  EXPECT_EQ(SetBits(main.chunks[6].page.get()), (std::vector<int32_t>{1, 2, 3, 5}));
  EXPECT_EQ(main.chunks[6].page->leftMargin, 500);
  EXPECT_EQ(main.chunks[6].page->rightMargin, 1440);
  EXPECT_EQ(main.chunks[6].page->titlePage, 0);
}

TEST_F(SectionStreamTest, TheDocumentStartsWithTheFirstSectionsPage) {
  ImportDriver session;
  CWinWord2007Importer* importer = NewDocxImporter();
  ASSERT_EQ(session.BeginDocument(importer, path), 0);
  const Page& page = session.Block().page;
  EXPECT_EQ(page.pageWidth, 10000);
  EXPECT_EQ(page.titlePage, 1);
  EXPECT_EQ(SetBits(&page), (std::vector<int32_t>{1, 2, 35}));
  Dispose(&importer);
}

TEST_F(SectionStreamTest, AnEmptyCellAfterABreakStillEndsItsCell) {
  // The table opens the second section.
  Drain(
      "<w:p><w:r><w:t>One</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr></w:p>"
      "<w:tbl><w:tblPr/><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:t>Two</w:t></w:r></w:p><w:sectPr/>");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Stream(Main()), "One[13] [8]=1 [16] [16] [16] Two[13]");
}

// A table in the first of two sections: its cells carry the first section's
// Page, as the paragraphs around it do, and only the first section's end
// breaks the stream.
TEST_F(SectionStreamTest, ATableBeforeTheLastSectionStaysInItsSection) {
  driver.reset(new ImportDriver());
  CWinWord2007Importer* importer = NewDocxImporter();
  status = driver->Drain(importer, packages.PackFixture("table-before-last-section"));
  Dispose(&importer);
  ASSERT_EQ(status, 0);
  const ImportStory& main = Main();
  ASSERT_EQ(Stream(main), "Portrait before[13] A[16] B[16] [16] Portrait after[13] [8]=1 Landscape[13]");
  const struct {
    int16_t width;
    int16_t orientation;
  } pages[] = {{12240, 0}, {12240, 0}, {12240, 0}, {12240, 0}, {12240, 0}, {15840, 1}, {15840, 1}};
  ASSERT_EQ(main.chunks.size(), sizeof pages / sizeof pages[0]);
  for (size_t i = 0; i < main.chunks.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(main.chunks[i].page->pageWidth, pages[i].width);
    EXPECT_EQ(main.chunks[i].page->orientation, pages[i].orientation);
  }
}

}  // namespace
