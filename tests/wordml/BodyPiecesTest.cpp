// A main part read in pieces gives the importer's requests the very chunks
// that the whole tree gives: every fixture, and bodies whose shapes the
// reading in pieces must carry across its children (sections that end
// before the paragraphs they govern are read again, a body that ends with
// its w:sectPr, alternatives among the body's children, text boxes whose ids
// repeat or are missing, bookmarks and fields across paragraphs, a section
// ended inside a cell), bookmarks that share an id or overlap convert alike,
// a run of more than 10 MB reads alike, and a part that breaks half-way or
// nests too deep fails alike.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "model/OProgress.h"
#include "platform/kernel.h"
#include "tests/support/RtfReader.h"
#include "tests/wordml/RtfPlaySupport.h"
#include "tests/wordml/RunTestSupport.h"
#include "wordml/OL_WordML_imp_body_reader.h"

using enum ImportRequest;

namespace {

namespace fs = std::filesystem;

// Every body read in pieces while it lives.
class AllInPieces {
 public:
  AllInPieces() : fSize(gBodyPiecesSize) { gBodyPiecesSize = 0; }
  ~AllInPieces() { gBodyPiecesSize = fSize; }
  AllInPieces(const AllInPieces&) = delete;
  AllInPieces& operator=(const AllInPieces&) = delete;

 private:
  uint64_t fSize;
};

// Ids are drawn at random: two readings agree when each id of one stands
// where one id of the other stands.
class IdPairs {
 public:
  void Match(int32_t a, int32_t b, const char* what) {
    auto [at, added] = fPairs.emplace(a, b);
    EXPECT_EQ(at->second, b) << what << " id " << a;
    auto [back, addedBack] = fBack.emplace(b, a);
    EXPECT_EQ(back->second, a) << what << " id " << b;
  }

 private:
  std::map<int32_t, int32_t> fPairs, fBack;
};

// The block with its id zeroed, compared byte for byte; the ids paired.
// Font ids are drawn at random too.
void PairFonts(Form* a, Form* b, IdPairs* ids) {
  for (int16_t Form::*font : {&Form::txtFontAscii, &Form::txtFontHAnsi, &Form::txtFontEa, &Form::txtFontCs}) {
    ids->Match(a->*font, b->*font, "font");
    a->*font = b->*font = 0;
  }
  // Each reading makes pictures of its own.
  EXPECT_EQ(a->picData == nullptr, b->picData == nullptr);
  a->picData = b->picData = nullptr;
}
void PairFonts(Rule*, Rule*, IdPairs*) {}
void PairFonts(Page*, Page*, IdPairs*) {}

template <typename Block>
void CompareBlocks(const Block* a, const Block* b, IdPairs* ids, const char* what) {
  ASSERT_EQ(a == nullptr, b == nullptr) << what;
  if (!a) return;
  ids->Match(a->uniqueBits, b->uniqueBits, what);
  Block x = *a, y = *b;
  x.uniqueBits = y.uniqueBits = 0;
  PairFonts(&x, &y, ids);
  std::string differ;
  for (size_t i = 0; i < sizeof x; i++)
    if (reinterpret_cast<const uint8_t*>(&x)[i] != reinterpret_cast<const uint8_t*>(&y)[i])
      differ += " " + std::to_string(i);
  EXPECT_EQ(differ, "") << what;
}

void CompareStories(const std::vector<ImportStory>& whole, const std::vector<ImportStory>& pieces) {
  ASSERT_EQ(whole.size(), pieces.size());
  IdPairs ids;
  for (size_t s = 0; s < whole.size(); s++) {
    SCOPED_TRACE(s);
    const ImportStory& a = whole[s];
    const ImportStory& b = pieces[s];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.storyType, b.storyType);
    EXPECT_EQ(a.storyName, b.storyName);
    EXPECT_EQ(a.endStatus, b.endStatus);
    if (a.kind == kHeaderStory || a.kind == kFooterStory) ids.Match(a.storyMark, b.storyMark, "section mark");
    ASSERT_EQ(a.chunks.size(), b.chunks.size());
    for (size_t c = 0; c < a.chunks.size(); c++) {
      SCOPED_TRACE(c);
      EXPECT_EQ(ImportDriver::Describe(a.chunks[c].units), ImportDriver::Describe(b.chunks[c].units));
      EXPECT_EQ(a.chunks[c].txtData, b.chunks[c].txtData);
      CompareBlocks(a.chunks[c].page.get(), b.chunks[c].page.get(), &ids, "page");
      CompareBlocks(a.chunks[c].rule.get(), b.chunks[c].rule.get(), &ids, "rule");
      CompareBlocks(a.chunks[c].form.get(), b.chunks[c].form.get(), &ids, "form");
    }
  }
}

class BodyPiecesTest : public RunTest {
 protected:
  // Drains the package whole and in pieces: the statuses, and the two
  // drivers when both read it.
  void DrainBoth(const std::string& path) {
    // One driver at a time holds the program's package object.
    pieces.reset();
    {
      std::unique_ptr<ImportDriver> driver(new ImportDriver());
      CWinWord2007Importer* importer = NewDocxImporter();
      wholeStatus = driver->Drain(importer, path);
      Dispose(&importer);
      whole = std::move(driver->stories);
    }
    {
      AllInPieces all;
      pieces.reset(new ImportDriver());
      CWinWord2007Importer* importer = NewDocxImporter();
      piecesStatus = pieces->Drain(importer, path);
      Dispose(&importer);
    }
  }
  void ExpectAlike(const std::string& path) {
    DrainBoth(path);
    EXPECT_EQ(wholeStatus, piecesStatus);
    if (wholeStatus == 0 && piecesStatus == 0) CompareStories(whole, pieces->stories);
  }

  std::vector<ImportStory> whole;
  std::unique_ptr<ImportDriver> pieces;
  int16_t wholeStatus = -1, piecesStatus = -1;
};

TEST_F(BodyPiecesTest, EveryFixtureGivesTheSameChunks) {
  const fs::path folder = fs::path(DocxFixture::FixtureFolder("minimal")).parent_path();
  int fixtures = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_directory() || !fs::exists(entry.path() / "word")) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ExpectAlike(packages.PackFixture(name));
    EXPECT_EQ(wholeStatus, 0);
    fixtures++;
  }
  EXPECT_GT(fixtures, 10);
}

TEST_F(BodyPiecesTest, BodiesWhoseShapesCrossTheirChildrenGiveTheSameChunks) {
  const std::string section =
      "<w:sectPr><w:pgSz w:w=\"10000\" w:h=\"15000\"/><w:type w:val=\"nextPage\"/></w:sectPr>";
  const std::string wide = "<w:sectPr><w:pgSz w:w=\"13000\" w:h=\"15000\"/></w:sectPr>";
  auto shape = [](const char* id, const char* text) {
    std::string attribute = id ? std::string(" id=\"") + id + "\"" : "";
    return "<w:r><w:pict><v:shape" + attribute +
           " style=\"width:50pt;height:20pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>" + text +
           "</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
  };
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      // Sections that govern paragraphs read before them, and one paragraph alone.
      {"sections ahead",
       "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></"
       "w:tr></w:tbl>"
       "<w:p><w:pPr>" +
           section + "</w:pPr><w:r><w:t>b</w:t></w:r></w:p><w:p><w:pPr>" + wide +
           "</w:pPr></w:p><w:p><w:r><w:t>d</w:t></w:r></w:p><w:p/>" + wide},
      // A body without w:sectPr, and one whose w:sectPr is not its last child.
      {"no body section",
       "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:pPr>" + section + "</w:pPr></w:p><w:p/>"},
      {"section then more",
       "<w:p><w:r><w:t>a</w:t></w:r></w:p>" + section + "<w:p><w:r><w:t>b</w:t></w:r></w:p>"},
      // A paragraph in a cell that ends a section.
      {"section in a cell", "<w:tbl><w:tr><w:tc><w:p><w:pPr>" + section +
                                "</w:pPr><w:r><w:t>c</w:t></w:r></w:p><w:p><w:r><w:t>d</w:t></w:r></w:p></"
                                "w:tc></w:tr></w:tbl><w:p/>" +
                                wide},
      // Alternatives as children of the body.
      {"alternatives",
       "<mc:AlternateContent><mc:Choice Requires=\"unknown\"><w:p><w:r><w:t>no</w:t></w:r></w:p></mc:Choice>"
       "<mc:Fallback><w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:pPr>" +
           section +
           "</w:pPr><w:r><w:t>two</w:t></w:r></w:p></mc:Fallback></mc:AlternateContent><w:p><w:r><w:t>three</"
           "w:t></w:r></w:p>" +
           wide},
      // Text boxes whose ids repeat, are missing or stand alone, in several children.
      {"text boxes", "<w:p>" + shape("same", "one") + "</w:p><w:p>" + shape("same", "two") +
                         shape(nullptr, "three") + "</w:p><w:p>" + shape("alone", "four") +
                         "</w:p><w:p><w:pPr>" + section + "</w:pPr>" + shape(nullptr, "five") + "</w:p>" +
                         wide},
      // Boxes that hold a table or another box, each child let go once its
      // boxes are read, then one more box.
      {"boxes holding tables and boxes",
       "<w:p><w:r><w:pict><v:shape id=\"t\" style=\"width:50pt;height:20pt\"><v:textbox><w:txbxContent>"
       "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>"
       "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"
       "<w:p><w:r><w:pict><v:shape id=\"outer\" style=\"width:50pt;height:20pt\"><v:textbox><w:txbxContent>"
       "<w:p>" +
           shape("inner", "inside") +
           "</w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>two</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>"
           "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p><w:p>" +
           shape("last", "after") + "</w:p>" + wide},
      // Bookmarks and a field whose parts lie in different children.
      {"bookmarks and fields",
       "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"across\"/><w:r><w:t>a</w:t></w:r>"
       "<w:bookmarkStart w:id=\"2\" w:name=\"here\"/><w:bookmarkEnd w:id=\"2\"/>"
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r></w:p>"
       "<w:p><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r></w:p>"
       "<w:tbl><w:tr><w:tc><w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:tc></w:tr></w:tbl>"
       "<w:p><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>"},
      // White space and comments between the body's children.
      {"white space", "\n  <w:p><w:r><w:t>a</w:t></w:r></w:p>\n  <!-- note -->\n  <w:p/>\n  " + wide + "\n"},
      // Hundreds of children of every shape, let go of as the story goes.
      {"many children",
       [&] {
         std::string body;
         for (int i = 0; i < 120; i++)
           body +=
               "<w:p><w:r><w:t>a" + std::to_string(i) +
               "</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc><w:tc><w:p/>"
               "</w:tc></w:tr></w:tbl><w:p/><w:p>" +
               shape(nullptr, "box") + "</w:p>" +
               (i % 7 == 0 ? "<w:p><w:pPr>" + section + "</w:pPr></w:p>" : "");
         return body + wide;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAlike(packages.Pack("cross.docx", {{"word/document.xml", Document(c.body)}}));
    EXPECT_EQ(wholeStatus, 0);
  }
}

// The first reading passes over a w:p with no attributes and nothing
// between its tags without building it; one with anything in it is built,
// and what the passed ones are among (sections that govern them, text boxes,
// authors) reads as it reads whole.
TEST_F(BodyPiecesTest, ParagraphsPassedOverWhileSectionsAreFoundGiveTheSameChunks) {
  const std::string section =
      "<w:sectPr><w:pgSz w:w=\"10000\" w:h=\"15000\"/><w:type w:val=\"nextPage\"/></w:sectPr>";
  const std::string wide = "<w:sectPr><w:pgSz w:w=\"13000\" w:h=\"15000\"/></w:sectPr>";
  const std::string ending = "<w:p><w:pPr>" + section + "</w:pPr></w:p>";
  const std::string box =
      "<w:p><w:r><w:pict><v:shape id=\"b\" style=\"width:50pt;height:20pt\"><v:textbox><w:txbxContent><w:p>"
      "<w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
  // An entity that holds a section: its second use would reach the parser as
  // a reference alone, but a part that declares one is refused either way.
  const std::string doctype =
      "<!DOCTYPE w:document [<!ENTITY s '<w:sectPr><w:pgSz w:w=\"11000\" w:h=\"15000\"/></w:sectPr>'>]>";
  const struct {
    const char* name;
    std::string body;
    bool withEntity;
  } cases[] = {
      {"governed before their section", "<w:p/><w:p></w:p><w:p/>" + ending + "<w:p/><w:p/>" + wide, false},
      {"between sections", ending + "<w:p/><w:p/>" + ending + "<w:p/>" + ending + wide, false},
      {"first and last", "<w:p/>" + ending + "<w:p/>", false},
      {"with a text box", "<w:p/>" + box + "<w:p/>" + ending + "<w:p/>" + wide, false},
      {"with authors",
       "<w:p/><w:p><w:ins w:id=\"1\" w:author=\"Ann\"><w:r><w:t>a</w:t></w:r></w:ins></w:p><w:p/>" + ending,
       false},
      {"in cells and alternatives",
       "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><mc:AlternateContent><mc:Choice "
       "Requires=\"unknown\"><w:p/>"
       "</mc:Choice><mc:Fallback><w:p/>" +
           ending + "</mc:Fallback></mc:AlternateContent><w:p/>" + wide,
       false},
      // Paragraphs that are built: attributes, names alike but not w:p, content.
      {"not passed",
       "<w:p w:rsidR=\"00A1\"/><w:p xmlns:x=\"urn:x\"/><w:P/><w:pPr/><w:p> </w:p><w:p><!-- c --></w:p>"
       "<w:p><?pi x?></w:p><w:p><![CDATA[x]]></w:p><w:p><w:r/></w:p>" +
           ending + "<w:sectPr/>",
       false},
      {"an entity's section", "<w:p/><w:p>&s;</w:p><w:p/><w:p>&s;</w:p><w:p/>" + wide, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string part = Document(c.body);
    if (c.withEntity) part.insert(part.find("?>") + 2, doctype);
    ExpectAlike(packages.Pack("passed.docx", {{"word/document.xml", part}}));
    EXPECT_EQ(wholeStatus, c.withEntity ? kNoTranslator : 0);
  }
}

// The package's main story through the target, whole or with its body read
// in pieces: the output, empty when either step fails.
std::string Converted(const std::string& path, int32_t target, bool inPieces) {
  std::unique_ptr<AllInPieces> all(inPieces ? new AllInPieces() : nullptr);
  RtfPlay play(target, true);
  play.Import(path, {});
  EXPECT_EQ(play.imported.Status(), 0);
  if (play.imported.Status() != 0 || play.driver.Run() != 0) return "";
  return play.driver.Output();
}

// Bookmarks whose starts share an id, ended paragraphs apart, and bookmarks
// that overlap with names of unequal lengths: the RTF names each one, and
// the outputs are the same whichever way the body is read, also when the
// paragraph of a start is let go before its end.
TEST_F(BodyPiecesTest, BookmarksThatShareAnIdOrOverlapReadAlikeEitherWay) {
  std::string between;
  for (int i = 0; i < 6; i++) between += "<w:p><w:r><w:t>p" + std::to_string(i) + "</w:t></w:r></w:p>";
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> starts, ends;  // the RTF's, ends in any order
    const char* text;
  } cases[] = {
      {"one id, two starts, ends apart",
       "<w:p><w:bookmarkStart w:id=\"5\" w:name=\"first\"/><w:bookmarkStart w:id=\"5\" w:name=\"second\"/>"
       "<w:r><w:t>a</w:t></w:r><w:bookmarkEnd w:id=\"5\"/></w:p>" +
           between + "<w:p><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id=\"5\"/></w:p>",
       {"first", "second"},
       {"first", "second"},
       "a\r\np0\r\np1\r\np2\r\np3\r\np4\r\np5\r\nb\r\n"},
      {"a long name ended over a one-letter one",
       "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"_Toc123456\"/><w:bookmarkStart w:id=\"2\" w:name=\"a\"/>"
       "<w:r><w:t>Heading</w:t></w:r><w:bookmarkEnd w:id=\"1\"/><w:bookmarkEnd w:id=\"2\"/></w:p>" +
           between,
       {"_Toc123456", "a"},
       {"_Toc123456", "a"},
       "Heading\r\np0\r\np1\r\np2\r\np3\r\np4\r\np5\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = packages.Pack("bookmarks.docx", {{"word/document.xml", Document(c.body)}});
    const std::string rtf = Converted(path, RtfPlay::kRtfTarget, false);
    EXPECT_EQ(Converted(path, RtfPlay::kRtfTarget, true), rtf);
    RtfReader reader(rtf);
    ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
    EXPECT_EQ(reader.DestinationTexts("bkmkstart"), c.starts) << rtf;
    std::vector<std::string> ends = reader.DestinationTexts("bkmkend");
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(ends, c.ends) << rtf;
    for (bool inPieces : {false, true}) EXPECT_EQ(Converted(path, RtfPlay::kTextTarget, inPieces), c.text);
  }
}

// A run whose text is longer than the XML library takes in one node when it
// is handed over in slices reads as it reads whole.
TEST_F(BodyPiecesTest, ARunLongerThanTenMegabytesReadsAsItReadsWhole) {
  std::string text(10'500'000, 'x');
  for (size_t i = 0; i < text.size(); i += 1000) text[i] = ' ';
  ExpectAlike(packages.Pack(
      "long.docx", {{"word/document.xml", Document("<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>")}}));
  EXPECT_EQ(wholeStatus, 0);
}

// An element as text, with its line and namespace.
std::string Described(xmlNode* node) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlNodeDump(buffer, node->doc, node, 0, 0);
  std::string text = reinterpret_cast<const char*>(xmlBufferContent(buffer));
  xmlBufferFree(buffer);
  return text + " line " + std::to_string(xmlGetLineNo(node)) + " in " +
         (node->ns ? reinterpret_cast<const char*>(node->ns->href) : "none");
}

// The reader hands out the body's children as the whole tree holds them,
// the empty paragraphs it makes alone among them; passing those over, it
// hands out the stand-in in their place.
TEST_F(BodyPiecesTest, TheReaderHandsOutTheChildrenThatTheWholeTreeHolds) {
  const std::string body =
      "<w:p/>\n<w:p></w:p><w:p w:rsidR=\"00A1\"/>\n\n<w:p>\n</w:p><w:tbl/><x:p xmlns:x=\"urn:x\"/><w:p/><!-- "
      "c -->"
      "<w:p><w:r><w:t>a</w:t></w:r></w:p>\n<w:p/>";
  const std::string part = Document(body);
  const std::string path = packages.Pack("reader.docx", {{"word/document.xml", part}});
  xmlDocPtr whole =
      xmlReadMemory(part.data(), int(part.size()), "whole", nullptr, XML_PARSE_NONET | XML_PARSE_COMPACT);
  ASSERT_NE(whole, nullptr);
  std::vector<xmlNode*> expected;
  for (xmlNode* n = FindElement(xmlDocGetRootElement(whole)->children, "w", "body", 0)->children; n;
       n = n->next)
    if (n->type == XML_ELEMENT_NODE) expected.push_back(n);
  for (bool passing : {false, true}) {
    SCOPED_TRACE(passing);
    CRelationshipsTable table;
    ASSERT_EQ(table.Open(path.c_str(), nullptr), 0);
    CBodyReader reader;
    ASSERT_EQ(reader.Open(&table, "word/document.xml"), 0);
    if (passing) reader.PassEmptyParagraphs();
    size_t at = 0, passed = 0;
    while (xmlNode* child = reader.Next()) {
      ASSERT_LT(at, expected.size());
      const std::string want = Described(expected[at++]);
      if (child == reader.PassedChild()) {
        EXPECT_EQ(want.substr(0, want.find(' ')), "<w:p/>");
        passed++;
        continue;
      }
      EXPECT_EQ(Described(child), want);
      EXPECT_EQ(child->parent, nullptr);
      xmlFreeNode(child);
    }
    EXPECT_EQ(at, expected.size());
    EXPECT_EQ(passed, passing ? 4u : 0u);
  }
  xmlFreeDoc(whole);
}

// Children asked to be passed over by their ordinals are not made: the
// stand-in comes in their place and the others are made as the whole tree
// holds them. Past a child of alternatives, whose choice may be more
// children or none, the ordinals say nothing and no child is passed over.
TEST_F(BodyPiecesTest, TheReaderPassesOverTheChildrenOfTheOrdinalsItIsGiven) {
  const std::string text = "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:pict/></w:r></w:p>";
  const std::string choice =
      "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<mc:Fallback><w:p/><w:p/></mc:Fallback></mc:AlternateContent>";
  const struct {
    const char* name;
    std::string body;
    std::vector<int64_t> ordinals;
    std::vector<bool> passed;  // of each child handed out
  } cases[] = {
      {"the first and the third",
       text + "<w:p/>" + "<w:tbl><w:tr/></w:tbl>" + text,
       {1, 3},
       {true, false, true, false}},
      {"an empty paragraph and the last", text + "<w:p/>" + text, {2, 3}, {false, true, true}},
      {"none", text + text, {}, {false, false}},
      {"after alternatives", text + choice + text, {4}, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = packages.Pack("passed.docx", {{"word/document.xml", Document(c.body)}});
    CRelationshipsTable table;
    ASSERT_EQ(table.Open(path.c_str(), nullptr), 0);
    CBodyReader reader;
    ASSERT_EQ(reader.Open(&table, "word/document.xml"), 0);
    reader.PassChildren(c.ordinals);
    std::vector<bool> passed;
    while (xmlNode* child = reader.Next()) {
      passed.push_back(child == reader.PassedChild());
      if (child == reader.PassedChild()) continue;
      EXPECT_EQ(child->parent, nullptr);
      xmlFreeNode(child);
    }
    EXPECT_EQ(passed, c.passed);
  }
}

TEST_F(BodyPiecesTest, APartThatBreaksHalfWayFailsAsAWholeOneDoes) {
  std::string body;
  for (int i = 0; i < 2000; i++) body += "<w:p><w:r><w:t>text</w:t></w:r></w:p>";
  const std::string broken[] = {
      Document(body).substr(0, Document(body).size() / 2),
      Document(body + "<w:p></w:r></w:p>"),
      std::string("<?xml version=\"1.0\"?><w:other ") + kWordNamespaces + "><w:body>" + body +
          "</w:body></w:other>",
      std::string("<?xml version=\"1.0\"?><w:document ") + kWordNamespaces + ">" + body + "</w:document>",
      // Nested deeper than the parser nests elements.
      Document(body + "<w:p>" +
               [] {
                 std::string links;
                 for (int i = 0; i < 300; i++) links = "<w:hyperlink>" + links + "</w:hyperlink>";
                 return links;
               }() +
               "</w:p>"),
  };
  for (const std::string& part : broken) {
    SCOPED_TRACE(part.substr(part.size() - 40));
    DrainBoth(packages.Pack("broken.docx", {{"word/document.xml", part}}));
    EXPECT_NE(wholeStatus, 0);
    EXPECT_EQ(piecesStatus, wholeStatus);
  }
}

// Stops at the poll of that count.
struct StopAt : CProgressSink {
  void ShowStatus(const char*) override {}
  int16_t PumpOnce() override { return ++polls == stopAt ? 1 : 0; }
  int polls = 0;
  int stopAt = -1;
};

// Both readings of a body read in pieces poll Stop as they go through its
// children: a Stop abandons the document silently, whenever it comes.
TEST_F(BodyPiecesTest, StopDuringEitherReadingAbandonsTheDocumentSilently) {
  AllInPieces all;
  std::string body;
  for (int i = 0; i < 10000; i++) body += "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
  const std::string path = packages.Pack("stop.docx", {{"word/document.xml", Document(body)}});
  // Paragraphs that the first reading passes over are polled as it passes.
  std::string empty;
  for (int i = 0; i < 10000; i++) empty += "<w:p/>";
  for (const std::string& first :
       {path, packages.Pack("empty.docx", {{"word/document.xml", Document(empty)}})}) {
    ImportDriver driver;
    StopAt stop;
    stop.stopAt = 2;
    driver.Block().progress = &stop;
    CWinWord2007Importer* importer = NewDocxImporter();
    EXPECT_EQ(driver.BeginDocument(importer, first), kSilentAbort) << first;
    EXPECT_EQ(stop.polls, 2) << first;
    driver.Block().progress = nullptr;
    driver.Send(importer, kEndDocument, 0);
    Dispose(&importer);
  }
  // Stop is polled as time passes: a clock that moves 10 ms at each reading
  // polls at every child.
  SetTickCountSource([] {
    static DWORD clock = 0;
    return clock += 10;
  });
  for (int stopAt : {1, 2, 5000}) {
    SCOPED_TRACE(stopAt);
    ImportDriver driver;
    CWinWord2007Importer* importer = NewDocxImporter();
    ASSERT_EQ(driver.BeginDocument(importer, path), 0);
    StopAt stop;
    stop.stopAt = stopAt;
    driver.Block().progress = &stop;
    if (driver.BeginStory(importer, kMainStory)) driver.ReadStory(importer, kMainStory);
    EXPECT_EQ(driver.Status(), kSilentAbort);
    EXPECT_EQ(stop.polls, stopAt);
    driver.Block().progress = nullptr;
    driver.Send(importer, kEndDocument, 0);
    Dispose(&importer);
  }
  SetTickCountSource(nullptr);
}

}  // namespace
