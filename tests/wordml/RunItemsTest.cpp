// The items of a run in document order, the text of a link over several runs
// inside its field, and symbols whose codes would be items of the story: what
// the importer delivers and what reaches the RTF, TEXT and Unicode targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "model/OItemCodes.h"
#include "model/OParamBlock.h"
#include "tests/support/RtfReader.h"
#include "tests/wordml/RtfPlaySupport.h"
#include "tests/wordml/RunTestSupport.h"

namespace {

const char kLinkRelationship[] =
    "<Relationship Id=\"rIdLink\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "hyperlink\" Target=\"http://example.org/a\" TargetMode=\"External\"/>";

// A drawing and a VML text box, as a captioned picture is written.
const char kPictureAndTextBox[] =
    "<w:drawing><wp:inline><wp:docPr id=\"7\"/></wp:inline></w:drawing><w:pict><v:shape id=\"box\" "
    "style=\"position:absolute;width:100pt;height:50pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>caption</"
    "w:t>"
    "</w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict>";

class RunItemsTest : public RunTest {
 protected:
  // The package of the body, with the link's relationship.
  std::string Package(const std::string& body, std::vector<DocxMember> members = {}) {
    members.insert(members.begin(), {"word/document.xml", Document(body)});
    members.push_back({"word/_rels/document.xml.rels", Relationships(kLinkRelationship)});
    return packages.Pack("items.docx", members);
  }
  // The package's stories of the kinds (then the main one) through the target.
  static std::string Converted(const std::string& path, int32_t target,
                               const std::vector<int16_t>& kinds = {}) {
    RtfPlay play(target, true);
    play.Import(path, kinds);
    EXPECT_EQ(play.imported.Status(), 0);
    EXPECT_EQ(play.driver.Run(), 0);
    return play.driver.Output();
  }
};

std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  return bytes;
}

TEST_F(RunItemsTest, EveryItemOfARunComesAtItsPlace) {
  struct Case {
    const char* name;
    std::string run;  // the children of one w:r
    const char* stream;
  };
  const std::vector<Case> cases = {
      {"text and break, tab", "<w:t>Line one</w:t><w:br/><w:t>Line two</w:t><w:tab/><w:t>tabbed</w:t>",
       "Line one[5]Line two[9]tabbed[13]"},
      {"carriage return", "<w:t>a</w:t><w:cr/><w:t>b</w:t>", "a[13]b[13]"},
      {"page and column breaks",
       "<w:t>a</w:t><w:br w:type=\"page\"/><w:t>b</w:t><w:br w:type=\"column\"/><w:t>c</w:t>",
       "a[7]b[6]c[13]"},
      {"positional tab and hyphens",
       "<w:t>a</w:t><w:ptab w:alignment=\"right\" w:relativeTo=\"margin\" w:leader=\"none\"/><w:t>b</w:t>"
       "<w:noBreakHyphen/><w:t>c</w:t><w:softHyphen/><w:t>d</w:t>",
       "a[9]b[22]c[26]d[13]"},
      {"symbol between texts", "<w:t>x</w:t><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/><w:t>y</w:t>",
       "x <U+F0B7> y[13]"},
      {"field characters and instruction among texts",
       "<w:t>a</w:t><w:fldChar w:fldCharType=\"begin\"/><w:instrText> PAGE </w:instrText>"
       "<w:fldChar w:fldCharType=\"separate\"/><w:t>1</w:t><w:fldChar w:fldCharType=\"end\"/><w:t>b</w:t>",
       "a [24]  PAGE  [25] 1 [20] b[13]"},
      {"note and comment references among texts",
       "<w:t>a</w:t><w:footnoteReference w:id=\"1\"/><w:t>b</w:t><w:commentReference "
       "w:id=\"0\"/><w:t>c</w:t>",
       "a [27] b [14] c[13]"},
      {"picture and text box", std::string("<w:t>see</w:t>") + kPictureAndTextBox + "<w:t>end</w:t>",
       "see [1] [1] end[13]"},
      {"a deleted instruction and an unknown picture give nothing",
       "<w:t>a</w:t><w:delInstrText>X</w:delInstrText><w:pict><v:shape/></w:pict><w:t>b</w:t>", "a b[13]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drain("<w:p><w:r><w:rPr><w:i/></w:rPr>" + c.run + "</w:r></w:p>");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Stream(Main()), c.stream);
    // Every piece keeps the run's properties.
    for (const ImportChunk& chunk : Main().chunks) EXPECT_EQ(chunk.form->txtFace & 0x2u, 0x2u);
  }
}

TEST_F(RunItemsTest, ASymbolsFontIsItsChunksAloneAndEachPictureHasItsChunk) {
  Drain(std::string("<w:p><w:r><w:t>x</w:t><w:sym w:font=\"Wingdings\" w:char=\"F0E0\"/><w:t>y</w:t>") +
        kPictureAndTextBox + "</w:r></w:p>");
  ASSERT_EQ(status, 0);
  const auto& chunks = Main().chunks;
  ASSERT_EQ(Stream(Main()), "x <U+F0E0> y [1] [1][13]");
  EXPECT_EQ(chunks[1].form->txtHint, 2);
  EXPECT_NE(chunks[0].form->txtHint, 2);
  EXPECT_NE(chunks[2].form->txtHint, 2);
  // The picture, then the text box's shape, which names its story.
  EXPECT_TRUE(chunks[3].form->picData && chunks[4].form->picData);
  EXPECT_NE(chunks[3].form->picData, chunks[4].form->picData);
  auto boxes = Stories(kGraphicStory);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Stream(*boxes[0]), "caption[13]");
}

// A text box in a link or a simple field is a story of its own: the field
// around its shape is no part of its text.
TEST_F(RunItemsTest, ATextBoxInAFieldKeepsItsOwnText) {
  Drain(std::string("<w:p><w:hyperlink w:anchor=\"a\"><w:r><w:t>x</w:t>") + kPictureAndTextBox +
        "</w:r></w:hyperlink></w:p><w:p><w:fldSimple w:instr=\" X{ \"><w:r><w:t>y</w:t>" +
        kPictureAndTextBox + "</w:r></w:fldSimple></w:p>");
  ASSERT_EQ(status, 0);
  auto boxes = Stories(kGraphicStory);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Stream(*boxes[0]), "caption[13]");
  EXPECT_EQ(Stream(*boxes[1]), "caption[13]");
}

// The line as one run holds it, on each target.
TEST_F(RunItemsTest, ABreakAndATabInARunReachEachTargetInTheirPlaces) {
  const std::string path = Package(
      "<w:p><w:r><w:t>Line one</w:t><w:br/><w:t>Line "
      "two</w:t><w:tab/><w:t>tabbed</w:t></w:r></w:p><w:sectPr/>");
  const std::string rtf = Converted(path, RtfPlay::kRtfTarget);
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  std::vector<std::string> words;
  for (const std::string& word : reader.WordNames())
    if (word == "line" || word == "tab" || word == "par") words.push_back(word);
  EXPECT_EQ(words, (std::vector<std::string>{"line", "tab", "par"})) << rtf;
  const size_t one = rtf.find("Line one"), line = rtf.find("\\line"), two = rtf.find("Line two"),
               tab = rtf.find("\\tab"), tabbed = rtf.find("tabbed");
  EXPECT_TRUE(one < line && line < two && two < tab && tab < tabbed) << rtf;
  EXPECT_EQ(Converted(path, RtfPlay::kTextTarget), "Line one\r\nLine two\ttabbed\r\n");
  EXPECT_EQ(Converted(path, RtfPlay::kUnicodeTarget), Utf16Le(u"\uFEFF"
                                                              u"Line one\r\nLine two\ttabbed\r\n"));
}

TEST_F(RunItemsTest, ALinkOverSeveralRunsHoldsAllOfItsTextInItsField) {
  struct Case {
    const char* name;
    std::string link;    // the children of the w:hyperlink
    std::string result;  // the field's result, as the RTF reader reads it
    std::string text;    // the link's TEXT
  };
  const std::string longText(5000, 'x');
  const std::vector<Case> cases = {
      {"an entry of a table of contents",
       "<w:r><w:t>Heading</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
       "<w:r><w:instrText> PAGEREF _Toc1 \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
       "</w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
       "Heading\t3", "Heading\t3"},
      {"a change of format", "<w:r><w:t>plain </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r>",
       "plain bold", "plain bold"},
      {"a proofing mark",
       "<w:r><w:t>spel</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:r><w:t>led</w:t></w:r>"
       "<w:proofErr w:type=\"spellEnd\"/>",
       "spelled", "spelled"},
      {"a bookmark last", "<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>", "ab",
       "ab"},
      {"a line break in its one run", "<w:r><w:t>up</w:t><w:br/><w:t>down</w:t></w:r>", "up\ndown",
       "up\r\ndown"},
      {"a text longer than a chunk holds with the instruction", "<w:r><w:t>" + longText + "</w:t></w:r>",
       longText, longText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Package("<w:p><w:r><w:t>before </w:t></w:r><w:hyperlink r:id=\"rIdLink\">" +
                                     c.link + "</w:hyperlink><w:r><w:t> after</w:t></w:r></w:p><w:sectPr/>");
    const std::string rtf = Converted(path, RtfPlay::kRtfTarget);
    RtfReader reader(rtf);
    ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
    // The link's field is the outermost one; its result is the whole text.
    const std::vector<std::string> instructions = reader.DestinationTexts("fldinst");
    const std::vector<std::string> results = reader.DestinationTexts("fldrslt");
    ASSERT_FALSE(instructions.empty()) << rtf;
    ASSERT_FALSE(results.empty()) << rtf;
    EXPECT_NE(instructions[0].find("HYPERLINK \"http://example.org/a\""), std::string::npos) << rtf;
    EXPECT_EQ(results[0], c.result) << rtf;
    EXPECT_EQ(Converted(path, RtfPlay::kTextTarget), "before " + c.text + " after\r\n");
  }
}

// Links with no run between them, of one run or of several: each is a link
// of its own.
TEST_F(RunItemsTest, LinksSideBySideAreEachALinkOfTheirOwn) {
  const std::string rtf = Converted(packages.PackFixture("links-side-by-side"), RtfPlay::kRtfTarget);
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  std::vector<std::string> instructions = reader.DestinationTexts("fldinst");
  for (std::string& instruction : instructions)
    while (!instruction.empty() && instruction.back() == ' ') instruction.pop_back();
  EXPECT_EQ(instructions,
            (std::vector<std::string>{"HYPERLINK \\l \"back\"", "HYPERLINK \"http://example.com/next\"",
                                      "HYPERLINK \"http://example.com/next\"", "HYPERLINK \\l \"back\""}))
      << rtf;
  EXPECT_EQ(reader.DestinationTexts("fldrslt"), (std::vector<std::string>{"Back", "Next", "One link", "Two"}))
      << rtf;
  EXPECT_EQ(reader.BodyText(), "BackNext\nOne linkTwo\n");
}

// Each bookmark's end names its own start, also where bookmarks overlap.
TEST_F(RunItemsTest, EachBookmarkEndClosesItsOwnStart) {
  const std::string rtf = Converted(packages.PackFixture("bookmarks-one-place"), RtfPlay::kRtfTarget);
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(reader.DestinationTexts("bkmkstart"),
            (std::vector<std::string>{"_Toc100", "_Ref200", "outer", "inner"}))
      << rtf;
  EXPECT_EQ(reader.DestinationTexts("bkmkend"),
            (std::vector<std::string>{"_Toc100", "_Ref200", "outer", "inner"}))
      << rtf;
}

// A complex HYPERLINK field whose field characters share their runs with its
// text: the result is all of that text.
TEST_F(RunItemsTest, AComplexLinkFieldWhoseCharactersShareTheirRunsHoldsAllOfItsText) {
  const std::string path = Package(
      "<w:p><w:r><w:t>before </w:t><w:fldChar w:fldCharType=\"begin\"/><w:instrText> HYPERLINK \"http://x/\" "
      "</w:instrText><w:fldChar w:fldCharType=\"separate\"/><w:t>one </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
      "<w:t>two</w:t><w:fldChar w:fldCharType=\"end\"/><w:t> after</w:t></w:r></w:p><w:sectPr/>");
  const std::string rtf = Converted(path, RtfPlay::kRtfTarget);
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  const std::vector<std::string> instructions = reader.DestinationTexts("fldinst");
  const std::vector<std::string> results = reader.DestinationTexts("fldrslt");
  ASSERT_EQ(instructions.size(), 1u) << rtf;
  ASSERT_EQ(results.size(), 1u) << rtf;
  EXPECT_EQ(instructions[0], " HYPERLINK \"http://x/\" ") << rtf;
  EXPECT_EQ(results[0], "one two") << rtf;
  EXPECT_EQ(reader.BodyText(), "before one two after\n");
  EXPECT_EQ(Converted(path, RtfPlay::kTextTarget), "before one two after\r\n");
  EXPECT_EQ(Converted(path, RtfPlay::kUnicodeTarget), Utf16Le(u"\uFEFF"
                                                              u"before one two after\r\n"));
}

// A line feed or carriage return that a writer leaves in a text stands as a
// blank, a tab as a tab: the text gives no item, whatever element holds it.
TEST_F(RunItemsTest, ControlCharactersOfATextAreBlanks) {
  struct Case {
    const char* name;
    std::string paragraph;  // the children of one w:p
    const char* stream;
  };
  const std::vector<Case> cases = {
      {"line feed", "<w:r><w:t>Acme Ltd&#10;12 High Street</w:t></w:r>", "Acme Ltd 12 High Street[13]"},
      {"carriage return and line feed", "<w:r><w:t>a&#13;&#10;b</w:t></w:r>", "a  b[13]"},
      {"tab", "<w:r><w:t>a&#9;b</w:t></w:r>", "a[9]b[13]"},
      {"beside a break element", "<w:r><w:t>a&#10;</w:t><w:br/><w:t>b</w:t></w:r>", "a [5]b[13]"},
      {"deleted text", "<w:del><w:r><w:delText>a&#10;b</w:delText></w:r></w:del>", "a b[13]"},
      {"field instruction",
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE&#10;&#13;</w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
       "[24] PAGE   [20][13]"},
      {"simple field instruction", "<w:fldSimple w:instr=\"PAGE&#10;\"><w:r><w:t>1</w:t></w:r></w:fldSimple>",
       "PAGE {1[13]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drain("<w:p>" + c.paragraph + "</w:p>");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Stream(Main()), c.stream);
  }
}

// Control characters in bookmark names, a link's target and its anchor are
// blanks as in a text: each bookmark is one, in one paragraph, and each link
// keeps its field, in every target.
TEST_F(RunItemsTest, ControlCharactersOfNamesTargetsAndAnchorsAreBlanks) {
  const std::string path = packages.PackFixture("mark-control-characters");
  const std::string rtf = Converted(path, RtfPlay::kRtfTarget);
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(reader.DestinationTexts("bkmkstart"), (std::vector<std::string>{"a b", "c d"})) << rtf;
  EXPECT_EQ(reader.DestinationTexts("bkmkend"), (std::vector<std::string>{"a b", "c d"})) << rtf;
  std::vector<std::string> instructions = reader.DestinationTexts("fldinst");
  for (std::string& instruction : instructions)
    while (!instruction.empty() && instruction.back() == ' ') instruction.pop_back();
  EXPECT_EQ(instructions,
            (std::vector<std::string>{"HYPERLINK \"http://example.com/a b\"", "HYPERLINK \\l \"c d\""}))
      << rtf;
  EXPECT_EQ(reader.DestinationTexts("fldrslt"), (std::vector<std::string>{"Out", "Back up"})) << rtf;
  EXPECT_EQ(reader.BodyText(), "First\nSecond\nOut\nBack up\n") << rtf;
  EXPECT_EQ(reader.Count("par"), 4) << rtf;
  EXPECT_EQ(Converted(path, RtfPlay::kTextTarget), "First\r\nSecond\r\nOut\r\nBack up\r\n");
  EXPECT_EQ(Converted(path, RtfPlay::kUnicodeTarget), Utf16Le(u"\uFEFF"
                                                              u"First\r\nSecond\r\nOut\r\nBack up\r\n"));
}

// Each comment names its author's initials and name before its mark, and its
// range's identifier and its date at its start, whether or not its text holds
// a comment mark: a reader shows who wrote it, when, and over which text.
TEST_F(RunItemsTest, ACommentKeepsItsAuthorDateAndRange) {
  RtfPlay play(RtfPlay::kRtfTarget, true);
  play.Import(packages.PackFixture("comment-authors"), {kCommentStory});
  ASSERT_EQ(play.imported.Status(), 0);
  // The document's authors, as the engines hand them on.
  CAuthorArray* authors = play.imported.Block().authors;
  ASSERT_NE(authors, nullptr);
  for (int16_t i = 1; i <= authors->GetCount(); i++) AddAuthor(authors->Get(i), play.driver.Block());
  ASSERT_EQ(play.driver.Run(), 0);
  const std::string rtf = play.driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  const std::vector<std::string> sequence = CommentMarks(reader);
  EXPECT_EQ(sequence, kCommentAuthorsMarks) << rtf;
  const std::vector<std::string> notes = reader.DestinationTexts("annotation");
  ASSERT_EQ(notes.size(), 2u) << rtf;
  EXPECT_NE(notes[0].find("First note"), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("Second note"), std::string::npos) << notes[1];
  EXPECT_EQ(reader.BodyText(), "Before checked and marked.\n") << rtf;
}

// Line feeds in the texts of the body, a cell, a field, a note and a text box:
// what the RTF writes of them.
TEST_F(RunItemsTest, LineFeedsInTextsReachTheRtfAsBlanks) {
  const std::string path = packages.PackFixture("text-control-characters");
  const std::vector<int16_t> kinds = {kFootnoteStory, kGraphicStory};
  const std::string rtf = Converted(path, RtfPlay::kRtfTarget, kinds);
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(reader.BodyText(), "Acme Ltd 12 High Street\none two\tthree\ncell text\t\npage 1 of 1\nnoted\n\n")
      << rtf;
  EXPECT_EQ(reader.Count("row"), 1) << rtf;
  std::vector<std::string> instructions = reader.DestinationTexts("fldinst");
  ASSERT_EQ(instructions.size(), 2u) << rtf;
  EXPECT_EQ(instructions[0], " PAGE ");
  EXPECT_EQ(instructions[1].substr(0, 9), "NUMPAGES ");
  const std::vector<std::string> notes = reader.DestinationTexts("footnote");
  ASSERT_EQ(notes.size(), 1u) << rtf;
  EXPECT_NE(notes[0].find("note text"), std::string::npos) << notes[0];
  const std::vector<std::string> boxes = reader.DestinationTexts("shptxt");
  ASSERT_EQ(boxes.size(), 1u) << rtf;
  EXPECT_NE(boxes[0].find("box text"), std::string::npos) << boxes[0];
}

// A w:sym of each code below U+0020 at each level of a document: the stories,
// the RTF's structure and the TEXT are those of the document without it.
TEST_F(RunItemsTest, ASymbolOfAControlCodeIsNoItemOfTheStory) {
  struct Level {
    const char* name;
    std::string body;    // with %s where the symbol's run stands
    std::string header;  // the header part, with %s; "" for none
    std::string notes;   // the footnotes part, with %s; "" for none
  };
  const std::string run = "<w:r><w:t>a</w:t>%s<w:t>b</w:t></w:r>";
  const std::string headerRef =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/></w:sectPr>";
  const std::vector<Level> levels = {
      {"body", "<w:p>" + run + "</w:p><w:p><w:r><w:t>next</w:t></w:r></w:p><w:sectPr/>", "", ""},
      {"cell",
       "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p>" +
           run +
           "</w:p></w:tc><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/><w:sectPr/>",
       "", ""},
      {"note", "<w:p><w:r><w:t>n</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p><w:sectPr/>",
       "", "<w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r>" + run + "</w:p></w:footnote>"},
      {"header", "<w:p><w:r><w:t>body</w:t></w:r></w:p>" + headerRef, "<w:p>" + run + "</w:p>", ""},
  };
  auto fill = [](const std::string& pattern, const std::string& symbol) {
    std::string text = pattern;
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + symbol.size()))
      text.replace(at, 2, symbol);
    return text;
  };
  // Every story's units, joined; and the RTF's structure words and body text.
  struct Outcome {
    std::vector<std::u16string> stories;
    std::vector<std::string> structure;
    std::string rtfText;
    std::string text;
  };
  auto outcome = [&](const Level& level, const std::string& symbol) {
    std::vector<DocxMember> members;
    if (!level.header.empty()) {
      members.push_back({"word/header1.xml", Part("hdr", fill(level.header, symbol))});
      members.push_back(
          {"word/_rels/document.xml.rels",
           Relationships("<Relationship Id=\"rIdHeader\" Type=\"http://schemas.openxmlformats.org/"
                         "officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>")});
    }
    if (!level.notes.empty())
      members.push_back({"word/footnotes.xml", Part("footnotes", fill(level.notes, symbol))});
    members.insert(members.begin(), {"word/document.xml", Document(fill(level.body, symbol))});
    const std::string path = packages.Pack("symbol.docx", members);
    Outcome result;
    const std::vector<int16_t> kinds = {kHeaderStory, kFootnoteStory};
    RtfPlay play(RtfPlay::kRtfTarget, true);
    play.Import(path, kinds);
    EXPECT_EQ(play.imported.Status(), 0);
    for (const ImportStory& story : play.imported.stories) {
      std::u16string units;
      for (const ImportChunk& chunk : story.chunks) units += chunk.units;
      result.stories.push_back(units);
    }
    EXPECT_EQ(play.driver.Run(), 0);
    RtfReader reader(play.driver.Output());
    EXPECT_TRUE(reader.Ok()) << reader.ProblemText();
    for (const std::string& word : reader.WordNames())
      if (word == "par" || word == "sect" || word == "cell" || word == "row" || word == "footnote" ||
          word == "header" || word == "line" || word == "page" || word == "column" || word == "tab")
        result.structure.push_back(word);
    result.rtfText = reader.BodyText();
    result.text = Converted(path, RtfPlay::kTextTarget, kinds);
    return result;
  };
  for (const Level& level : levels) {
    SCOPED_TRACE(level.name);
    const Outcome plain = outcome(level, "");
    ASSERT_FALSE(plain.stories.empty());
    for (int code = 0; code < 0x20; code++) {
      char symbol[64];
      std::snprintf(symbol, sizeof symbol, "<w:sym w:font=\"Symbol\" w:char=\"%04X\"/>", code);
      SCOPED_TRACE(symbol);
      const Outcome with = outcome(level, symbol);
      EXPECT_EQ(with.stories, plain.stories);
      EXPECT_EQ(with.structure, plain.structure);
      EXPECT_EQ(with.rtfText, plain.rtfText);
      EXPECT_EQ(with.text, plain.text);
    }
  }
}

}  // namespace
