// Text boxes from a .docx to RTF: the importer's text-box stories and the
// references in its shapes' text, handed to the RTF exporter as the engines
// hand them on, meet by name whatever the shape ids hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RtfReader.h"
#include "tests/wordml/RtfPlaySupport.h"

namespace {

// A paragraph with a VML text box whose shape has the id (XML-escaped) and
// whose text box holds the text.
std::string TextBoxParagraph(const std::string& id, const std::string& text) {
  return "<w:p><w:r><w:pict><v:shape id=\"" + id +
         "\" style=\"position:absolute;margin-left:0;margin-top:0;width:100pt;height:50pt\">"
         "<v:textbox><w:txbxContent><w:p><w:r><w:t>" +
         text + "</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
}

int Occurrences(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
  return n;
}

using TextBoxRtfTest = WordMLTest;

TEST_F(TextBoxRtfTest, TextBoxesWhoseIdsAreNoPlainNamesKeepTheirTextInTheRtf) {
  struct Box {
    const char* id;  // as written in the XML
    const char* name;
    const char* text;
  };
  const std::vector<Box> boxes = {
      {"Text Box 2", "Text_20Box_202", "Datum plane"},
      {"a}{b\\c\\par ", "a_7D_7Bb_5Cc_5Cpar_20", "Braced box"},
      {"xVV9WWy", "x_56_569WWy", "Marked box"},
      // Two ids that would meet if '_' were kept as it is.
      {"Text_20Box_202", "Text_5F20Box_5F202", "Underscored box"},
      {"_x0000_s1026", "_5Fx0000_5Fs1026", "Generated box"},
  };
  std::string body = "<w:p><w:r><w:t>Before</w:t></w:r></w:p>";
  for (const Box& box : boxes) body += TextBoxParagraph(box.id, box.text);
  body += "<w:p><w:r><w:t>After</w:t></w:r></w:p><w:sectPr/>";
  std::string path = packages.Pack("boxes.docx", {{"word/document.xml", BodyDocument(body)}});

  RtfPlay play;
  play.Import(path, {kGraphicStory});
  const ImportDriver& imported = play.imported;
  ASSERT_EQ(imported.Status(), 0);

  ASSERT_EQ(imported.stories.size(), boxes.size() + 1);
  EXPECT_EQ(imported.stories[0].kind, kMainStory);
  for (size_t i = 0; i < boxes.size(); i++) EXPECT_EQ(imported.stories[i + 1].storyName, boxes[i].name);
  ASSERT_EQ(play.driver.Run(), 0);

  const std::string rtf = play.driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(rtf.find("UUTT8SS"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("VV9WW"), std::string::npos) << rtf;
  // Each text box once, inside its shape's text, in document order.
  std::vector<std::string> texts = reader.DestinationTexts("shptxt");
  ASSERT_EQ(texts.size(), boxes.size()) << rtf;
  for (size_t i = 0; i < boxes.size(); i++) {
    SCOPED_TRACE(boxes[i].id);
    EXPECT_EQ(Occurrences(rtf, boxes[i].text), 1);
    EXPECT_NE(texts[i].find(boxes[i].text), std::string::npos) << texts[i];
  }
  EXPECT_NE(reader.BodyText().find("Before"), std::string::npos);
  EXPECT_LT(reader.BodyText().find("Before"), reader.BodyText().find("After"));
}

}  // namespace
