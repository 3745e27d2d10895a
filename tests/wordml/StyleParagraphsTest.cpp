// Paragraph styles and list levels in the chunks of a package: a style's own
// paragraph, mark and section properties, a numbered style that takes the
// format of the list level naming it, and numbered paragraphs.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/wordml/RunTestSupport.h"

namespace {

const char kStyles[] =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:rPr><w:sz w:val=\"28\"/></w:rPr>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:basedOn w:val=\"Normal\"/><w:pPr><w:jc "
    "w:val=\"center\"/>"
    "<w:rPr><w:b/></w:rPr><w:sectPr><w:pgSz w:w=\"5000\" w:h=\"6000\"/></w:sectPr></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading\"><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr>"
    "<w:ind w:left=\"100\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Unnumbered\"><w:basedOn w:val=\"Heading\"/><w:pPr><w:numPr>"
    "<w:ilvl w:val=\"0\"/><w:numId w:val=\"0\"/></w:numPr></w:pPr></w:style>";

const char kNumbering[] =
    "<w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:lvlText w:val=\"%1.\"/><w:pPr><w:ind w:left=\"720\" "
    "w:hanging=\"360\"/></w:pPr></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:pStyle w:val=\"heading\"/><w:pPr><w:ind w:left=\"1440\"/></w:pPr></w:lvl>"
    "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";

std::string Paragraph(const std::string& properties, const char* text) {
  return "<w:p><w:pPr>" + properties + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

std::string List(const char* level, const char* id) {
  return std::string("<w:numPr><w:ilvl w:val=\"") + level + "\"/><w:numId w:val=\"" + id + "\"/></w:numPr>";
}

class StyleParagraphsTest : public RunTest {};

TEST_F(StyleParagraphsTest, StylesAndListLevelsOfParagraphs) {
  Drain(
      Paragraph("<w:pStyle w:val=\"Body\"/>", "body") +
          Paragraph("<w:pStyle w:val=\"Heading\"/>", "heading") + Paragraph(List("0", "1"), "one") +
          Paragraph(List("12", "1"), "twelve") + Paragraph(List("0", "9"), "unknown") +
          Paragraph("<w:pStyle w:val=\"Missing\"/>", "missing") +
          Paragraph("<w:pStyle w:val=\"Unnumbered\"/>", "unnumbered"),
      {{"word/styles.xml", Part("styles", kStyles)}, {"word/numbering.xml", Part("numbering", kNumbering)}});
  ASSERT_EQ(status, 0);
  struct Case {
    const char* name;
    int32_t tag;
    int16_t justification;
    int32_t left, hanging;
    int16_t size;
    uint32_t face;
    int16_t pageWidth;
  };
  const Case cases[] = {
      // The style's w:rPr and w:sectPr in its w:pPr are its own mark and section.
      {"body", 2, 1, 0, 0, 140, 0x1, 5000},
      // Heading's list level names it: the level's indent replaces its own.
      {"heading", 3, 0, 1440, 0, 120, 0, 12240},
      {"one", -1, 0, 720, 360, 140, 0, 12240},
      // Outside the nine levels nothing is merged.
      {"twelve", -1, 0, 0, 0, 140, 0, 12240},
      {"unknown", -1, 0, 0, 0, 140, 0, 12240},
      {"missing", -1, 0, 0, 0, 140, 0, 12240},
      // A style based on the numbered one keeps its own tag, and takes the
      // level's indent through its base while it leaves the list.
      {"unnumbered", 4, 0, 1440, 0, 120, 0, 12240},
  };
  const ImportStory& main = Main();
  ASSERT_EQ(main.chunks.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const ImportChunk& chunk = main.chunks[i];
    EXPECT_EQ(chunk.rule->styleTag, c.tag);
    EXPECT_EQ(chunk.rule->justification, c.justification);
    EXPECT_EQ(chunk.rule->indentLeft, c.left);
    EXPECT_EQ(chunk.rule->indentHanging, c.hanging);
    EXPECT_EQ(chunk.form->txtSize, c.size);
    EXPECT_EQ(chunk.form->txtFace, c.face);
    EXPECT_EQ(chunk.page->pageWidth, c.pageWidth);
  }
  EXPECT_EQ(main.chunks[2].rule->level.ls, 1);
  EXPECT_EQ(main.chunks[3].rule->level.ilvl, 12);
  EXPECT_EQ(main.chunks[6].rule->level.ls, 0);

  // The style table's numbered entry carries the level's indent and its list reference.
  const Style* heading = driver->Block().styles->At(3);
  EXPECT_EQ(heading->rule.indentLeft, 1440);
  EXPECT_EQ(heading->rule.level.ls, 1);
  const Style* body = driver->Block().styles->At(2);
  EXPECT_EQ(body->form.txtFace, 0x1u);
  EXPECT_EQ(body->page.pageWidth, 5000);
}

}  // namespace
