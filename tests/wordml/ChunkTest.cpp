// Chunk assembly over an importer whose run readers give each run its text
// and a language, and whose paragraph reader gives a direction and a
// justification: the text path, the control buffer's limit, right-to-left
// copies and the paragraph ends of each story kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "model/OStory.h"
#include "tests/wordml/WordMLTestSupport.h"
#include "wordml/OL_WordML_imp_runs.h"

using enum ImportRequest;

namespace {

// Each w:r is a run with text; w:lang w:val (a number) is the run's language,
// w:bidi and w:jc w:val (a number) the paragraph's direction and justification;
// the control text, when set, stands before every run's text.
class TextImporter : public CWinWord2007Importer {
 public:
  TextImporter() : CWinWord2007Importer(DocxDescriptor()) {}

  int16_t ReadRunContext(xmlNode* run) override { return IsElement(run, "w", "r"); }
  xmlNode* ReadRunContent(xmlNode* from, GrowingText* text) override {
    text->Append(control.data(), control.size());
    return CWinWord2007Importer::ReadRunContent(from, text);
  }
  void ReadRunProperties(xmlNode* element, Form* form, TStyle*, int16_t) override {
    runPropertyReads++;
    xmlNode* lang = FindElement(element->children, "w", "lang", 0);
    if (lang) form->txtLangVal = int16_t(GetIntAttr(lang, "val", nullptr));
    if (FindElement(element->children, "w", "rtl", 0)) form->txtBidi = 1;
  }
  void ReadParagraphProperties(xmlNode* element, Page*, Rule* rule, Form*, TStyle*, int16_t) override {
    if (FindElement(element->children, "w", "bidi", 0)) rule->direction = 1;
    xmlNode* jc = FindElement(element->children, "w", "jc", 0);
    if (jc) rule->justification = int16_t(GetIntAttr(jc, "val", nullptr));
  }

  std::string control;
  int runPropertyReads = 0;
};

class ChunkTest : public WordMLTest {
 protected:
  void TearDown() override {
    Dispose(&importer);
    WordMLTest::TearDown();
  }

  // The main story of a package with that body, through a new TextImporter.
  const ImportStory& MainStory(const std::string& body, const std::string& control = "") {
    std::string path = packages.Pack("chunks.docx", {{"word/document.xml", BodyDocument(body)}});
    Dispose(&importer);
    importer = new TextImporter();
    importer->control = control;
    status = driver.BeginDocument(importer, path);
    if (status == 0 && driver.BeginStory(importer, kMainStory)) driver.ReadStory(importer, kMainStory);
    if (status == 0) status = driver.Status();
    driver.Send(importer, kEndDocument, 0);
    static const ImportStory none;
    return driver.stories.empty() ? none : driver.stories.back();
  }

  ImportDriver driver;
  TextImporter* importer = nullptr;
  int16_t status = 0;
};

TEST_F(ChunkTest, EachRunIsAChunkAndTheLastOneEndsItsParagraph) {
  const ImportStory& story = MainStory(
      "<w:p><w:r><w:t>Hello, </w:t></w:r><w:hyperlink><w:r><w:t>world</w:t></w:r></w:hyperlink></w:p>"
      "<w:p><w:bookmarkStart/></w:p><w:p/>");
  ASSERT_EQ(status, 0);
  // The bookmark mark, the paragraph's only item, still ends its paragraph.
  EXPECT_EQ(Stream(story), "Hello,  world[13] [13] [13]");
}

TEST_F(ChunkTest, ARunInsideASimpleFieldTakesTheFieldsTextAndKeepsItsParagraphsFormat) {
  const ImportStory& story = MainStory(
      "<w:p><w:fldSimple w:instr=\"PAGE\"><w:r><w:rPr><w:lang w:val=\"1\"/></w:rPr><w:t>1</w:t></w:r>"
      "<w:r><w:t>2</w:t></w:r></w:fldSimple></w:p>");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Stream(story), "12 12[13]");
  EXPECT_EQ(importer->runPropertyReads, 0);
}

// The control text and the run's text come one after the other, however long
// they are together.
TEST_F(ChunkTest, TheControlTextAndTheRunsTextComeOneAfterTheOther) {
  const std::string control(100, 'c');
  for (size_t length : {size_t(0x2800) - 100, size_t(0x2800) - 99}) {
    SCOPED_TRACE(length);
    driver.stories.clear();
    const ImportStory& story =
        MainStory("<w:p><w:r><w:t>" + std::string(length, 't') + "</w:t></w:r></w:p>", control);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(story.chunks.size(), 1u);
    EXPECT_EQ(story.chunks[0].units, std::u16string(100, u'c') + std::u16string(length, u't') + u"\r");
  }
}

TEST_F(ChunkTest, ALongRunComesWholeAndMalformedTextIsCut) {
  const ImportStory& story = MainStory("<w:p><w:r><w:t>" + std::string(10000, 'x') + "</w:t></w:r></w:p>");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(story.chunks.size(), 1u);
  EXPECT_EQ(story.chunks[0].units, std::u16string(10000, u'x') + u"\r");

  driver.stories.clear();
  const ImportStory& cut = MainStory("<w:p><w:r><w:t>cd</w:t></w:r></w:p>", "ab\xFF");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Stream(cut), "ab[13]");
}

struct RtlCase {
  const char* name;
  const char* language;
  const char* runs;
  const char16_t* expected;
};

TEST_F(ChunkTest, ArabicAndHebrewRunsAddNoMarksToTheirLatinStretches) {
  const RtlCase cases[] = {
      // a, b, 1, then an Arabic letter, as they stand: a reader orders them.
      {"Arabic", "1025", "<w:t>ab1\xD8\xA7</w:t>", u"ab1\u0627\r"},
      // Brackets are mirrored in Hebrew.
      {"Hebrew", "1037", "<w:t>(x)</w:t>", u")x(\r"},
      {"English", "1033", "<w:t>(x)</w:t>", u"(x)\r"},
  };
  for (const RtlCase& c : cases) {
    SCOPED_TRACE(c.name);
    driver.stories.clear();
    const ImportStory& story = MainStory(std::string("<w:p><w:r><w:rPr><w:lang w:val=\"") + c.language +
                                         "\"/></w:rPr>" + c.runs + "</w:r></w:p>");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(story.chunks.size(), 1u);
    EXPECT_EQ(story.chunks[0].units, std::u16string(c.expected));
  }
  driver.stories.clear();
  const ImportStory& open = MainStory(
      "<w:p><w:r><w:rPr><w:lang w:val=\"1037\"/></w:rPr><w:t>(x)</w:t></w:r><w:r><w:t>y</w:t></w:r></w:p>");
  ASSERT_GE(open.chunks.size(), 1u);
  EXPECT_EQ(open.chunks[0].units, u")x(");
  // A run of complex script keeps its brackets, in whatever language.
  driver.stories.clear();
  const ImportStory& complex =
      MainStory("<w:p><w:r><w:rPr><w:rtl/><w:lang w:val=\"1037\"/></w:rPr><w:t>(x)</w:t></w:r></w:p>");
  ASSERT_EQ(complex.chunks.size(), 1u);
  EXPECT_EQ(complex.chunks[0].units, u"(x)\r");
}

TEST_F(ChunkTest, RightToLeftParagraphsExchangeLeftAndRightJustification) {
  const ImportStory& story = MainStory(
      "<w:p><w:pPr><w:bidi/><w:jc w:val=\"0\"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:bidi/><w:jc w:val=\"2\"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:bidi/><w:jc w:val=\"1\"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:jc w:val=\"2\"/></w:pPr><w:r><w:t>d</w:t></w:r></w:p>");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(story.chunks.size(), 4u);
  const int16_t expected[] = {2, 0, 1, 2};
  for (size_t i = 0; i < 4; i++) EXPECT_EQ(story.chunks[i].rule->justification, expected[i]) << i;
}

// A note's paragraphs end with their marks as every story's do.
TEST_F(ChunkTest, NoteParagraphsEndWithTheirMarks) {
  struct Case {
    const char* paragraphs;
    const char* stream;
  };
  const Case cases[] = {
      {"<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p>", "one[13] two[13]"},
      {"<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p/>", "one[13] [13]"},
      {"<w:p/>", "[13]"},
  };
  struct Kind {
    int16_t kind;
    const char* part;
    const char* element;
  };
  const Kind kinds[] = {{kFootnoteStory, "word/footnotes.xml", "footnote"},
                        {kEndnoteStory, "word/endnotes.xml", "endnote"}};
  for (const Kind& kind : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.element) + ": " + c.paragraphs);
      const std::string root = std::string(kind.element) + "s";
      std::string path = packages.Pack(
          "notes.docx",
          {{"word/document.xml", BodyDocument("<w:p/>")},
           {kind.part, "<w:" + root + " " + kWordNamespaces + "><w:" + kind.element + " w:id=\"1\">" +
                           c.paragraphs + "</w:" + kind.element + "></w:" + root + ">"}});
      Dispose(&importer);
      importer = new TextImporter();
      driver.stories.clear();
      ASSERT_EQ(driver.Drain(importer, path), 0);
      auto notes = StoriesOf(driver, kind.kind);
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(Stream(*notes[0]), c.stream);
    }
  }
}

// Chunks laid from the defaults alone, or with the section's properties over
// them, carry a number that promises their formats byte for byte.
TEST_F(WordMLTest, ChunksLaidFromTheDefaultsAloneShareANumber) {
  struct Case {
    const char* name;
    std::string body;
    // A letter a number, in order of first use; 0 where there is none.
    const char* laid;
  };
  const std::string sectionEnd = "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11000\"/></w:sectPr></w:pPr></w:p>";
  const std::vector<Case> cases = {
      {"empty paragraphs", "<w:p/><w:p/><w:p/>", "AAA"},
      {"a property read", "<w:p/><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:p><w:p/>", "A0A"},
      {"a style change", "<w:p><w:pPr><w:pStyle w:val=\"Other\"/></w:pPr></w:p><w:p/>", "0A"},
      {"runs",
       "<w:p/><w:p><w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t></w:r></w:p><w:p><w:r><w:t>y</w:t></w:r></w:p><w:p/"
       ">",
       "A00A"},
      {"a table row", "<w:p/><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>", "A00A"},
      {"a section end",
       "<w:p/>" + sectionEnd + "<w:p/><w:p/><w:p/><w:sectPr><w:pgSz w:w=\"12000\"/></w:sectPr>", "A0BB"},
      {"a field",
       "<w:p/><w:p><w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p><w:p/>", "A0A"},
      {"a note reference", "<w:p/><w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p><w:p/>", "A0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = packages.Pack("laid.docx", {{"word/document.xml", BodyDocument(c.body)}});
    CWinWord2007Importer* importer = NewDocxImporter();
    ImportDriver drain;
    ASSERT_EQ(drain.Drain(importer, path), 0);
    Dispose(&importer);
    auto main = StoriesOf(drain, kMainStory);
    ASSERT_EQ(main.size(), 1u);
    std::string laid;
    std::vector<uint32_t> numbers;
    std::vector<const ImportChunk*> first;
    for (const ImportChunk& chunk : main[0]->chunks) {
      if (chunk.laidFormats == 0) {
        laid += '0';
        continue;
      }
      size_t at = 0;
      while (at < numbers.size() && numbers[at] != chunk.laidFormats) at++;
      if (at == numbers.size()) {
        numbers.push_back(chunk.laidFormats);
        first.push_back(&chunk);
      }
      laid += char('A' + at);
      // The promise: the formats of the number's first chunk, byte for byte.
      EXPECT_EQ(std::memcmp(chunk.form.get(), first[at]->form.get(), sizeof(Form)), 0);
      EXPECT_EQ(std::memcmp(chunk.rule.get(), first[at]->rule.get(), sizeof(Rule)), 0);
      EXPECT_EQ(std::memcmp(chunk.page.get(), first[at]->page.get(), sizeof(Page)), 0);
    }
    EXPECT_EQ(laid, c.laid) << Stream(*main[0]);
  }
}

}  // namespace
