// Text boxes from a .docx to RTF: the importer's text-box stories and the
// references in its shapes' text, handed to the RTF exporter as the engines
// hand them on, meet by name whatever the shape ids hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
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

// The bytes as RTF writes a picture's: lower-case hexadecimal.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WithoutLineEnds(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
             text.end());
  return text;
}

class TextBoxRtfTest : public WordMLTest {
 protected:
  // The fixture's RTF as the engines hand its stories on: headers, footers
  // and text boxes, then the main story.
  std::string FixtureRtf(const std::string& name) {
    RtfPlay play;
    play.Import(packages.PackFixture(name), {kHeaderStory, kFooterStory, kGraphicStory});
    EXPECT_EQ(play.imported.Status(), 0);
    EXPECT_EQ(play.driver.Run(), 0);
    return play.driver.Output();
  }

  // The shape texts (their whole RTF) inside the groups whose destination is
  // one of the names; all of them when names is empty.
  static std::vector<std::string> ShapeTexts(const std::string& rtf, const RtfReader& reader,
                                             const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const RtfGroup& box : reader.Groups()) {
      if (box.destination != "shptxt") continue;
      bool inside = names.empty();
      for (const RtfGroup& holder : reader.Groups())
        if (std::find(names.begin(), names.end(), holder.destination) != names.end() &&
            holder.begin < box.begin && box.end < holder.end)
          inside = true;
      if (inside) found.push_back(rtf.substr(box.begin, box.end - box.begin + 1));
    }
    return found;
  }
};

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

TEST_F(TextBoxRtfTest, ShapesThatShareAnIdKeepTheirOwnTextAndPicture) {
  const std::string rtf = FixtureRtf("shared-shape-ids");
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(rtf.find("UUTT8SS"), std::string::npos) << rtf;

  const std::vector<std::string> boxes = {"First box", "Second box", "Figure 1: Lake"};
  std::vector<std::string> texts = reader.DestinationTexts("shptxt");
  ASSERT_EQ(texts.size(), boxes.size()) << rtf;
  for (size_t i = 0; i < boxes.size(); i++) {
    SCOPED_TRACE(boxes[i]);
    EXPECT_EQ(Occurrences(rtf, boxes[i]), 1);
    EXPECT_NE(texts[i].find(boxes[i]), std::string::npos) << texts[i];
  }
  // The caption's picture in its frame's text, the other picture on its own:
  // each once.
  const std::string bytes = WithoutLineEnds(rtf);
  const std::string folder = DocxFixture::FixtureFolder("shared-shape-ids") + "/word/media/";
  for (const char* name : {"photo.png", "logo.png"}) {
    SCOPED_TRACE(name);
    const std::string picture = FileBytes(folder + name);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(Occurrences(bytes, Hex(picture)), 1);
  }
  EXPECT_EQ(reader.Count("pngblip"), 2);
  const std::vector<std::string> frames = ShapeTexts(rtf, reader, {});
  ASSERT_EQ(frames.size(), boxes.size());
  EXPECT_NE(WithoutLineEnds(frames[2]).find(Hex(FileBytes(folder + "photo.png"))), std::string::npos);
  EXPECT_LT(reader.BodyText().find("Before"), reader.BodyText().find("After"));
}

TEST_F(TextBoxRtfTest, TextBoxesOfHeadersAndFootersKeepTheirText) {
  const std::string rtf = FixtureRtf("header-footer-text-boxes");
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(rtf.find("UUTT8SS"), std::string::npos) << rtf;

  const std::vector<std::string> headers = {"header", "headerr", "headerf", "headerl"};
  const std::vector<std::string> footers = {"footer", "footerr", "footerf", "footerl"};
  std::vector<std::string> inHeaders = ShapeTexts(rtf, reader, headers);
  std::vector<std::string> inFooters = ShapeTexts(rtf, reader, footers);
  ASSERT_EQ(inHeaders.size(), 1u) << rtf;
  EXPECT_NE(inHeaders[0].find("Header box"), std::string::npos) << inHeaders[0];
  ASSERT_EQ(inFooters.size(), 2u) << rtf;
  EXPECT_NE(inFooters[0].find("Page "), std::string::npos) << inFooters[0];
  EXPECT_NE(inFooters[0].find("PAGE"), std::string::npos) << inFooters[0];
  EXPECT_NE(inFooters[1].find("Footer note"), std::string::npos) << inFooters[1];
  // The body's box has the header box's id and keeps its own text.
  std::vector<std::string> texts = reader.DestinationTexts("shptxt");
  ASSERT_EQ(texts.size(), 4u) << rtf;
  for (const char* text : {"Header box", "Body box", "Page ", "Footer note"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Occurrences(rtf, text), 1);
  }
  for (const std::string& box : inHeaders) EXPECT_EQ(box.find("Body box"), std::string::npos);
  for (const std::string& box : inFooters) EXPECT_EQ(box.find("Body box"), std::string::npos);
}

TEST_F(TextBoxRtfTest, ADrawingTextBoxWithoutAFallbackToShowKeepsItsText) {
  const std::string rtf = FixtureRtf("drawing-text-box");
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(rtf.find("UUTT8SS"), std::string::npos) << rtf;
  // Written alone, and beside an empty fallback.
  std::vector<std::string> boxes = ShapeTexts(rtf, reader, {"shp"});
  const std::vector<std::string> texts = {"Drawn box", "Chosen box"};
  ASSERT_EQ(boxes.size(), texts.size()) << rtf;
  for (size_t i = 0; i < texts.size(); i++) {
    SCOPED_TRACE(texts[i]);
    EXPECT_NE(boxes[i].find(texts[i]), std::string::npos) << boxes[i];
    EXPECT_EQ(Occurrences(rtf, texts[i]), 1);
  }
  EXPECT_EQ(Occurrences(rtf, "{\\sn shapeType}{\\sv 202}"), 2) << rtf;
  // The anchor's place: 1000 twips from the column, 500 from the paragraph.
  EXPECT_NE(rtf.find("\\shpleft1000"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\shptop500"), std::string::npos) << rtf;
  EXPECT_LT(reader.BodyText().find("Before"), reader.BodyText().find("After"));
}

}  // namespace
