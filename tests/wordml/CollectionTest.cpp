// The collection of a story's paragraphs and runs, the sections that govern
// them, progress and Stop while the main story is collected, and large bodies.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "model/OPicture.h"
#include "model/OProgress.h"
#include "model/OStory.h"
#include "platform/kernel.h"
#include "tests/wordml/RunTestSupport.h"
#include "tests/wordml/WordMLTestSupport.h"
#include "wordml/OL_WordML_imp_stories.h"
#include "wordml/OL_WordML_imp_story_items.h"

using enum ImportRequest;

namespace {

// An importer over a parsed document of its own, without a package.
class ParsedImporter {
 public:
  // Fills by hand the fields the tests below rely on: the tree, its root and body, and an empty
  // paragraph list. The order matters, since the root is read from the document and the body is
  // sought among the root's children. A test calls the collecting methods itself.
  explicit ParsedImporter(const std::string& xml) : importer(NewDocxImporter()) {
    importer->fTree.fDocument = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    importer->fTree.fRoot = xmlDocGetRootElement(importer->fTree.fDocument);
    importer->fTree.fBody = FindElement(importer->fTree.fRoot->children, "w", "body", 0);
    importer->fStoryItems.fParagraphs = new TParagraphsArray(importer);
  }
  // Nothing here frees the parsed document; the importer is the only thing disposed of.
  ~ParsedImporter() { Dispose(&importer); }
  // A copy would dispose of the same importer a second time.
  ParsedImporter(const ParsedImporter&) = delete;
  ParsedImporter& operator=(const ParsedImporter&) = delete;

  // The first element of that name in document order.
  xmlNode* Find(const char* prefix, const char* name) {
    // The search starts at the root element and goes down through its descendants.
    return FindElement(importer->fTree.fRoot, prefix, name, 1);
  }
  // The element whose "id" attribute is id.
  xmlNode* ById(const char* id) { return FindId(importer->fTree.fRoot, id); }

  CWinWord2007Importer* importer;

 private:
  // Visits a node before its children and its children before its next sibling. Siblings are taken
  // in the loop and only children by recursion, so the call depth follows the nesting of the XML
  // and not the length of the body.
  static xmlNode* FindId(xmlNode* node, const char* id) {
    for (; node; node = node->next) {
      if (node->type == XML_ELEMENT_NODE) {
        const char* value = GetStringAttr(node, "id", nullptr);
        if (value && std::string(value) == id) return node;
      }
      if (xmlNode* found = FindId(node->children, id)) return found;
    }
    return nullptr;
  }
};

// The section comes back as the node that holds the w:sectPr: the w:pPr of the paragraph with the
// break, or the body itself for the last section. The paragraph with the break still belongs to
// the section it ends.
TEST(FindSectionTest, AParagraphBelongsToTheFirstSectionBreakAtOrAfterIt) {
  ParsedImporter doc(
      BodyDocument("<w:p w:id=\"before\"/>"
                   "<w:tbl><w:tr><w:tc><w:p w:id=\"cell\"/>"
                   "<w:tbl><w:tr><w:tc><w:p w:id=\"nested\"/></w:tc></w:tr></w:tbl>"
                   "</w:tc></w:tr></w:tbl>"
                   "<w:p w:id=\"break\"><w:pPr w:id=\"breakProperties\"><w:sectPr/></w:pPr></w:p>"
                   "<w:p w:id=\"after\"/>"
                   "<w:tbl><w:tr><w:tc><w:p w:id=\"lastCell\"/></w:tc></w:tr></w:tbl>"
                   "<w:sectPr/>"));
  CWordMLImporter* importer = doc.importer;
  EXPECT_EQ(importer->FindSection(doc.ById("before")), doc.ById("breakProperties"));
  EXPECT_EQ(importer->FindSection(doc.ById("break")), doc.ById("breakProperties"));
  // A cell, however deep, belongs where its outermost table stands.
  EXPECT_EQ(importer->FindSection(doc.ById("cell")), doc.ById("breakProperties"));
  EXPECT_EQ(importer->FindSection(doc.ById("nested")), doc.ById("breakProperties"));
  EXPECT_EQ(importer->FindSection(doc.ById("after")), importer->fTree.fBody);
  EXPECT_EQ(importer->FindSection(doc.ById("lastCell")), importer->fTree.fBody);
  // With no paragraph given, the answer is the last section, here the body because its own
  // w:sectPr closes it.
  EXPECT_EQ(importer->FindSection(nullptr), importer->fTree.fBody);
  // Asked again, the same answers.
  EXPECT_EQ(importer->FindSection(doc.ById("before")), doc.ById("breakProperties"));
  EXPECT_EQ(importer->FindSection(doc.ById("cell")), doc.ById("breakProperties"));
}

TEST(FindSectionTest, ACellAskedFirstMarksTheBodyLikeAParagraph) {
  // The cell's question is the first one: the body's children are marked then.
  ParsedImporter doc(
      BodyDocument("<w:tbl><w:tr><w:tc><w:p w:id=\"cell\"/></w:tc></w:tr></w:tbl>"
                   "<w:p w:id=\"break\"><w:pPr w:id=\"breakProperties\"><w:sectPr/></w:pPr></w:p>"
                   "<w:sectPr/>"));
  EXPECT_EQ(doc.importer->FindSection(doc.ById("cell")), doc.ById("breakProperties"));
  EXPECT_EQ(doc.importer->FindSection(doc.ById("break")), doc.ById("breakProperties"));
}

// Here the section is the wx element itself. The inner paragraph has both a wx:sub-section and a
// wx:sect above it, and the sub-section is the answer; the plain one has only its wx:sect.
TEST(FindSectionTest, Word2003SubSectionsAndBodiesWithoutSections) {
  ParsedImporter sub(
      BodyDocument("<wx:sect><wx:sub-section w:id=\"sub\"><w:p w:id=\"inner\"/></wx:sub-section></wx:sect>"
                   "<wx:sect w:id=\"sect\"><w:p w:id=\"plain\"/></wx:sect>"));
  EXPECT_EQ(sub.importer->FindSection(sub.ById("inner")), sub.ById("sub"));
  EXPECT_EQ(sub.importer->FindSection(sub.ById("plain")), sub.ById("sect"));

  // With no break and no w:sectPr at the end of the body the answer is null and not the body, for
  // a paragraph as for null.
  ParsedImporter none(BodyDocument("<w:p w:id=\"alone\"/><w:p/>"));
  EXPECT_EQ(none.importer->FindSection(none.ById("alone")), nullptr);
  EXPECT_EQ(none.importer->FindSection(nullptr), nullptr);
}

// What one NextItem call gives, less the section, row and cell. A paragraph without runs or marks
// comes as one item with empty 1, last 0 and no run; otherwise last is 1 on the paragraph's final
// item.
struct Item {
  int32_t empty;
  int32_t last;
  xmlNode* paragraph;
  xmlNode* run;
};

// Reads on from where the list stands to its end, so CollectParagraphs has to come first and a
// second call finds nothing left. NextItem writes into the one item, and push_back keeps a copy of
// it each time round.
std::vector<Item> Items(CWordMLImporter* importer) {
  std::vector<Item> items;
  Item item{};
  xmlNode* section = nullptr;
  xmlNode* row = nullptr;
  xmlNode* cell = nullptr;
  while (importer->fStoryItems.fParagraphs->NextItem(&item.empty, &item.last, &section, &row, &cell,
                                                     &item.paragraph, &item.run))
    items.push_back(item);
  return items;
}

TEST(CollectionTest, ItemsComeInDocumentOrderAndEachParagraphEndsOnce) {
  ParsedImporter doc(BodyDocument(
      "<w:p w:id=\"linked\"><w:hyperlink><w:r w:id=\"r1\"/><w:r w:id=\"r2\"/></w:hyperlink><w:r "
      "w:id=\"r3\"/></w:p>"
      "<w:p w:id=\"marks\"><w:bookmarkStart w:id=\"b1\"/><w:bookmarkEnd w:id=\"b2\"/></w:p>"
      "<w:p w:id=\"bare\"><w:pPr/></w:p>"
      "<w:p w:id=\"boxed\"><w:r w:id=\"r4\"><w:pict><v:shape><v:textbox><w:txbxContent><w:p/><w:p/>"
      "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"));
  // Collecting from the body takes the four paragraphs that stand in it; the two inside the text
  // box are not counted.
  doc.importer->fStoryItems.fParagraphs->CollectParagraphs(doc.importer->fTree.fBody, 0);
  EXPECT_EQ(doc.importer->fStoryItems.fParagraphs->GetCount(), 4);
  std::vector<Item> items = Items(doc.importer);
  struct Expected {
    const char* paragraph;
    const char* run;  // null: none
    int32_t empty;
    int32_t last;
  };
  // Four paragraphs give seven items: three runs for "linked", the hyperlink's two among them, two
  // bookmark marks for "marks", one item without a run for "bare" and one run for "boxed". The
  // text box's paragraphs add none.
  const std::vector<Expected> expected = {
      {"linked", "r1", 0, 0}, {"linked", "r2", 0, 0},  {"linked", "r3", 0, 1}, {"marks", "b1", 0, 0},
      {"marks", "b2", 0, 1},  {"bare", nullptr, 1, 0}, {"boxed", "r4", 0, 1}};
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].paragraph, doc.ById(expected[i].paragraph));
    EXPECT_EQ(items[i].run, expected[i].run ? doc.ById(expected[i].run) : nullptr);
    EXPECT_EQ(items[i].empty, expected[i].empty);
    EXPECT_EQ(items[i].last, expected[i].last);
  }
  EXPECT_TRUE(Items(doc.importer).empty());
  // Starts as a real node, so that the null found afterwards must have been written by
  // PeekNextParagraph.
  xmlNode* next = doc.ById("r1");
  EXPECT_EQ(doc.importer->fStoryItems.fParagraphs->PeekNextParagraph(&next), 0);
  EXPECT_EQ(next, nullptr);
}

// The paragraph in the text box does stand inside the table's cell in the XML, yet it has no row
// and no cell, because the way up ends at v:textbox.
TEST(CollectionTest, RowsAndCellsStopAtATextBox) {
  ParsedImporter doc(BodyDocument(
      "<w:tbl><w:tr w:id=\"row\"><w:tc w:id=\"cell\"><w:p w:id=\"inCell\"><w:r><w:pict><v:shape id=\"s\">"
      "<v:textbox><w:txbxContent><w:p "
      "w:id=\"inBox\"/></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"
      "</w:tc></w:tr></w:tbl>"));
  // A TParagraph finds its row and cell from its node alone, so nothing has to be collected first.
  TParagraph inCell(doc.importer, doc.ById("inCell"));
  EXPECT_EQ(inCell.fRow, doc.ById("row"));
  EXPECT_EQ(inCell.fCell, doc.ById("cell"));
  TParagraph inBox(doc.importer, doc.ById("inBox"));
  EXPECT_EQ(inBox.fRow, nullptr);
  EXPECT_EQ(inBox.fCell, nullptr);
}

// The outermost (prefix, name) ancestor short of a text box, found ancestor
// by ancestor.
xmlNode* OutermostByAncestors(xmlNode* node, const char* name) {
  // Each pass starts above the last match, so the match left at the end is the outermost. For a
  // paragraph in a nested table, found is first the inner row, then the outer one, and the next
  // search gives null. It stays null when there is no such ancestor below a text box.
  xmlNode* found = nullptr;
  for (xmlNode* a = FindAncestor(node, "w", name, 1, "v", "textbox"); a;
       a = FindAncestor(a, "w", name, 1, "v", "textbox"))
    found = a;
  return found;
}

// Every paragraph and run of the document, rows, cells, sections and
// headers one walk up finds as separate searches find them. One paragraph
// object read again for each paragraph holds what a new one holds.
TEST(CollectionTest, OneWalkUpFindsWhatSeparateSearchesFind) {
  const char* const bodies[] = {
      // Tables nested in cells belong to the outer row and cell.
      "<w:tbl><w:tr><w:tc><w:p><w:r/></w:p><w:tbl><w:tr><w:tc><w:p><w:hyperlink><w:r/></w:hyperlink></w:p>"
      "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl><w:p/>",
      // A text box in a cell, a table in the text box.
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r/></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r/></w:p></w:tc></w:tr></w:tbl></w:txbxContent></v:textbox></v:shape>"
      "</w:pict></w:r></w:p></w:tc></w:tr></w:tbl>",
      // Sections: a sub-section above wins over a nearer section.
      "<wx:sub-section><wx:sect><w:p><w:r/></w:p></wx:sect></wx:sub-section>"
      "<wx:sect><wx:sub-section><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></wx:sub-section>"
      "<w:p><w:r/></w:p></wx:sect><w:p/>",
      // Headers and footers inside section properties, with a table.
      "<w:p><w:r/></w:p><w:sectPr><w:hdr><w:p><w:r/></w:p></w:hdr><w:ftr><w:tbl><w:tr><w:tc><w:p><w:r/>"
      "</w:p></w:tc></w:tr></w:tbl></w:ftr></w:sectPr>",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    ParsedImporter doc(BodyDocument(body));
    CWordMLImporter* importer = doc.importer;
    ImportDriver driver;
    // Without BeginDocument the importer has no parameter block, so it borrows the driver's. The
    // story kind is set to the main story, which is what the BelongsToStory check below is about.
    importer->paramBlock = &driver.Block();
    driver.Block().storyKind = kMainStory;
    std::vector<xmlNode*> paragraphs;
    std::vector<xmlNode*> runs;
    // Walks the whole tree in document order without recursion: down to the first child if there
    // is one, otherwise up until a node has a next sibling. The climb from the last node runs out
    // above the root, n becomes null and the loop ends.
    for (xmlNode* n = importer->fTree.fRoot; n;) {
      if (IsElement(n, "w", "p")) paragraphs.push_back(n);
      if (IsElement(n, "w", "r")) runs.push_back(n);
      if (n->children) {
        n = n->children;
        continue;
      }
      while (n && !n->next) n = n->parent;
      if (n) n = n->next;
    }
    // A sub-section at whatever distance is tried before a wx:sect, even a nearer one. Where
    // neither stands above the paragraph nothing is checked here; for paragraphs, the comparison
    // with FindSection covers that case.
    auto expectSection = [&](xmlNode* found, xmlNode* paragraph) {
      xmlNode* section = FindAncestor(paragraph, "wx", "sub-section", 0);
      if (!section) section = FindAncestor(paragraph, "wx", "sect", 0);
      if (section) {
        EXPECT_EQ(found, section);
      }
    };
    // Starts on the last paragraph, so that already the first Read has another paragraph's values
    // to replace. A row, cell or section left over from the paragraph before would differ from
    // what the fresh object holds.
    TParagraph reused(importer, paragraphs.back());
    for (xmlNode* paragraph : paragraphs) {
      TParagraph fresh(importer, paragraph);
      reused.Read(importer, paragraph);
      for (const TParagraph* made : {&fresh, &reused}) {
        EXPECT_EQ(made->fNode, paragraph);
        EXPECT_EQ(made->fRow, OutermostByAncestors(paragraph, "tr"));
        EXPECT_EQ(made->fCell, OutermostByAncestors(paragraph, "tc"));
        EXPECT_EQ(made->fSection, importer->FindSection(paragraph));
        expectSection(made->fSection, paragraph);
      }
      // A paragraph may have no run list at all, which counts here the same as an empty one.
      EXPECT_EQ(fresh.fRuns ? fresh.fRuns->GetCount() : 0, reused.fRuns ? reused.fRuns->GetCount() : 0);
      // The story is the main one, so a paragraph below a w:hdr or w:ftr is not part of it,
      // although it stands inside the body's own section properties.
      const bool inHeader = FindAncestor(paragraph, "w", "hdr", 0) || FindAncestor(paragraph, "w", "ftr", 0);
      EXPECT_EQ(importer->BelongsToStory(paragraph), inHeader ? 0 : 1);
    }
    // A run is built from its node alone and finds its paragraph itself; its section is checked
    // against that paragraph.
    for (xmlNode* node : runs) {
      TRun run(importer, node);
      EXPECT_EQ(run.fRow, OutermostByAncestors(node, "tr"));
      EXPECT_EQ(run.fCell, OutermostByAncestors(node, "tc"));
      expectSection(run.fSection, run.fParagraph);
    }
    // The driver is destroyed before doc, being declared after it, and the importer lives until
    // doc goes. Its pointer to the driver's block must not outlast the block.
    importer->paramBlock = nullptr;
  }
}

// Pushing back means storing all seven values of an item in the chunk cursor and setting its flag.
// NextRun then gives those values once and afterwards goes on with the list.
TEST(CollectionTest, PushedBackItemsComeOnceMore) {
  ParsedImporter doc(BodyDocument("<w:p w:id=\"p1\"><w:r w:id=\"r1\"/></w:p><w:p w:id=\"p2\"/>"));
  CWordMLImporter* importer = doc.importer;
  importer->fStoryItems.fParagraphs->CollectParagraphs(importer->fTree.fBody, 0);
  int32_t empty = 0;
  int32_t last = 0;
  // In the order of NextRun's arguments: section, row, cell, paragraph, run.
  xmlNode* nodes[5] = {};
  ASSERT_EQ(importer->NextRun(&empty, &last, &nodes[0], &nodes[1], &nodes[2], &nodes[3], &nodes[4]), 1);
  importer->fChunkCursor.fEmptyParagraph = empty;
  importer->fChunkCursor.fLastRun = last;
  importer->fChunkCursor.fSection = nodes[0];
  importer->fChunkCursor.fRow = nodes[1];
  importer->fChunkCursor.fCell = nodes[2];
  importer->fChunkCursor.fParagraph = nodes[3];
  importer->fChunkCursor.fRun = nodes[4];
  importer->fChunkCursor.fPushedBack = 1;
  xmlNode* again[5] = {};
  // Neither flag takes the value 9, so a call that left them unwritten would fail the comparisons.
  int32_t emptyAgain = 9;
  int32_t lastAgain = 9;
  ASSERT_EQ(importer->NextRun(&emptyAgain, &lastAgain, &again[0], &again[1], &again[2], &again[3], &again[4]),
            1);
  EXPECT_EQ(emptyAgain, empty);
  EXPECT_EQ(lastAgain, last);
  for (int i = 0; i < 5; i++) EXPECT_EQ(again[i], nodes[i]);
  // The flag is used up by one call: this one gives p2, which has no runs and comes as an empty
  // paragraph, and the one after it reports the end.
  ASSERT_EQ(importer->NextRun(&empty, &last, &again[0], &again[1], &again[2], &again[3], &again[4]), 1);
  EXPECT_EQ(again[3], doc.ById("p2"));
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(importer->NextRun(&empty, &last, &again[0], &again[1], &again[2], &again[3], &again[4]), 0);
}

// Pictures are looked up by their w:pict element. The ids here repeat or differ only in case, so a
// lookup by name would mix the pictures up, and the widths tell which one was found.
TEST(CollectionTest, EachPictureElementKeepsItsOwnPictureWhateverItsId) {
  ParsedImporter doc(
      BodyDocument("<w:p><w:r><w:pict><v:rect id=\"Shape1\" style=\"width:10pt;height:10pt\"/></w:pict></w:r>"
                   "<w:r><w:pict><v:rect id=\"shape1\" style=\"width:20pt;height:20pt\"/></w:pict></w:r>"
                   "<w:r><w:pict><v:rect id=\"Shape1\" style=\"width:30pt;height:30pt\"/></w:pict></w:r>"
                   "<w:r><w:pict><v:rect style=\"width:40pt;height:40pt\"/></w:pict></w:r>"
                   "<w:r><w:pict><v:shapetype coordsize=\"21600,21600\"/></w:pict></w:r></w:p>"));
  doc.importer->CollectPictures(doc.importer->fTree.fBody, 0);
  ASSERT_NE(doc.importer->fStoryItems.fPictures, nullptr);
  // A picture element without an id gives none.
  EXPECT_EQ(doc.importer->fStoryItems.fPictures->GetCount(), 3);
  // A point is 20 twips, so widths of 10, 20 and 30 points give 200, 400 and 600.
  const struct {
    const char* name;
    int16_t width;  // twips
  } expected[] = {{"Shape1", 200}, {"shape1", 400}, {"Shape1", 600}};
  // The five runs are adjacent siblings with no white space between them, so next leads from one
  // run to the following one.
  xmlNode* run = FindElement(doc.importer->fTree.fBody, "w", "r", 1);
  for (const auto& row : expected) {
    ASSERT_NE(run, nullptr);
    SCOPED_TRACE(row.width);
    CPicture* found =
        doc.importer->fStoryItems.fPictures->FindPicture(FindElement(run->children, "w", "pict", 0));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetName(), row.name);
    EXPECT_EQ(found->GetRect()->right - found->GetRect()->left, row.width);
    run = run->next;
  }
  // Two runs are left, the rectangle without an id and the shape type, and neither has a picture.
  for (; run; run = run->next)
    EXPECT_EQ(doc.importer->fStoryItems.fPictures->FindPicture(FindElement(run->children, "w", "pict", 0)),
              nullptr);
}

// --- Progress and Stop.

DWORD gClock = 0;
// Milliseconds that pass at each reading of the clock; with 0 it stands still.
DWORD gClockStep = 0;
// Time moves only when it is read, and moves before the value is returned: from 1000 with a step
// of 50 the first reading is 1050. Elapsed time thus counts readings, so one more reading in the
// importer shifts the expected texts and polls.
DWORD FakeClock() { return gClock += gClockStep; }

// Notes each text with the time it came at, taken from gClock directly, since a call of FakeClock
// would move the time on.
struct FakeSink : CProgressSink {
  void ShowStatus(const char* text) override {
    texts.push_back(text);
    times.push_back(gClock);
  }
  // Asks for a stop at the poll numbered stopAt and at no other. Polls are counted from 1, so the
  // default of -1 never matches.
  int16_t PumpOnce() override { return ++polls == stopAt ? 1 : 0; }

  std::vector<std::string> texts;
  std::vector<DWORD> times;
  int polls = 0;
  int stopAt = -1;
};

// Opens a package with nine paragraphs in the body and six in a header, under the fake clock. Each
// test begins the story it wants, as often as it needs.
class ProgressTest : public WordMLTest {
 protected:
  void SetUp() override {
    WordMLTest::SetUp();
    gClock = 1000;
    gClockStep = 50;
    // The clock is global, so TearDown has to take the fake away again or later tests would read
    // it.
    SetTickCountSource(FakeClock);
    std::string body;
    for (int i = 0; i < 9; i++) body += "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
    body += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/></w:sectPr>";
    path = packages.Pack(
        "progress.docx",
        {{"word/document.xml", BodyDocument(body)},
         {"word/_rels/document.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Target=\"header1.xml\"/></Relationships>"},
         {"word/header1.xml",
          std::string("<w:hdr ") + kWordNamespaces + "><w:p/><w:p/><w:p/><w:p/><w:p/><w:p/></w:hdr>"}});
    importer = NewDocxImporter();
    ASSERT_EQ(driver.BeginDocument(importer, path), 0);
    // Set only after the document is open, so the sink's texts and polls come from the stories a
    // test begins.
    driver.Block().progress = &sink;
  }
  void TearDown() override {
    // The sink is detached before the document ends, and the document is ended before its importer
    // is disposed of.
    driver.Block().progress = nullptr;
    driver.Send(importer, kEndDocument, 0);
    Dispose(&importer);
    SetTickCountSource(nullptr);
    WordMLTest::TearDown();
  }

  std::string path;
  ImportDriver driver;
  CWinWord2007Importer* importer = nullptr;
  FakeSink sink;
};

TEST_F(ProgressTest, TheMainStoryCyclesThroughThreeTextsAtMostEvery80Milliseconds) {
  ASSERT_TRUE(driver.BeginStory(importer, kMainStory));
  // The twelve nodes are visited 50 ms apart: a text for every other node,
  // the first at once, then the line is cleared.
  const std::vector<std::string> expected = {"Checking source index... [1]",
                                             "Checking source formats... [2]",
                                             "Checking source text... [3]",
                                             "Checking source index... [4]",
                                             "Checking source formats... [5]",
                                             "Checking source text... [6]",
                                             ""};
  // At 50 ms a node, the next node comes too early for a new text and the one after it, 100 ms on,
  // is late enough: nodes 1, 3, 5, 7, 9 and 11 show one. The wording repeats after three while the
  // number in brackets goes on.
  EXPECT_EQ(sink.texts, expected);
  // Leaves out the last entry, the empty text that clears the line, which comes without waiting
  // for the interval.
  for (size_t i = 1; i + 1 < sink.times.size(); i++) EXPECT_GT(sink.times[i] - sink.times[i - 1], 80u);
  // Once at the start, then at each node visited (the body, nine paragraphs,
  // the w:sectPr and its reference) that comes 10 ms or more after the last.
  EXPECT_EQ(sink.polls, 13);
}

TEST_F(ProgressTest, StopIsPolledAtTheStartThenAtNodesTenMillisecondsApart) {
  // The clock moves by the step at each reading: once at the start, then
  // once before each of the twelve nodes.
  struct Case {
    DWORD step;
    int polls;
  };
  // One poll at the start plus one whenever 10 ms have gone by since the last. At 9 or 5 ms a step
  // that is every second node, 1 + 6 = 7; at 4 ms every third, 1 + 4 = 5; at 1 ms only the tenth
  // node, 1 + 1 = 2; with the clock standing still, the first poll alone.
  const Case cases[] = {{50, 13}, {10, 13}, {9, 7}, {5, 7}, {4, 5}, {1, 2}, {0, 1}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.step);
    gClockStep = row.step;
    FakeSink counter;
    driver.Block().progress = &counter;
    // Beginning the story again collects it anew, so the cases can share one open document.
    ASSERT_TRUE(driver.BeginStory(importer, kMainStory));
    EXPECT_EQ(counter.polls, row.polls);
  }
  // The last counter went out of scope with the loop, so the block is given a living sink again.
  driver.Block().progress = &sink;
}

// A whole collection polls 13 times at this step, so the cases run from the poll before the first
// node to the one at the last. Send is used here to see the status itself.
TEST_F(ProgressTest, StopAtAnyPollAbandonsTheStorySilently) {
  for (int stopAt : {1, 2, 7, 13}) {
    SCOPED_TRACE(stopAt);
    FakeSink stopper;
    stopper.stopAt = stopAt;
    driver.Block().progress = &stopper;
    EXPECT_EQ(driver.Send(importer, kBeginMainStory, kMainStory), kSilentAbort);
    // Once told to stop, the importer polls no further.
    EXPECT_EQ(stopper.polls, stopAt);
    // The status line is left as it stood.
    EXPECT_TRUE(stopper.texts.empty() || !stopper.texts.back().empty());
  }
  driver.Block().progress = &sink;
}

TEST_F(ProgressTest, OtherStoriesNeitherShowNorPoll) {
  ASSERT_TRUE(driver.BeginStory(importer, kHeaderStory));
  EXPECT_TRUE(sink.texts.empty());
  EXPECT_EQ(sink.polls, 0);
  // The header's six paragraphs were collected, so the silence above does not come from a story
  // without nodes.
  EXPECT_EQ(importer->fStoryItems.fParagraphs->GetCount(), 6);
}

// --- Large bodies.

TEST_F(WordMLTest, AHundredThousandEmptyParagraphsInTwoSectionsDrainQuickly) {
  const int kHalf = 50000;
  std::string body;
  body.reserve(1200000);
  for (int i = 0; i < kHalf; i++) body += "<w:p/>";
  // The w:sectPr in this paragraph closes the first section, and the one after the loops closes
  // the second.
  body += "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr></w:p>";
  for (int i = 0; i < kHalf; i++) body += "<w:p/>";
  body += "<w:sectPr><w:type w:val=\"oddPage\"/></w:sectPr>";
  std::string path = packages.Pack("large.docx", {{"word/document.xml", BodyDocument(body)}});
  ImportDriver driver;
  driver.keepFormats = false;
  CWinWord2007Importer* importer = NewDocxImporter();
  // The time taken covers opening the package and reading its stories, but not making or disposing
  // of the importer.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(driver.Drain(importer, path), 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Dispose(&importer);
  ASSERT_EQ(driver.stories.size(), 1u);
  const std::vector<ImportChunk>& chunks = driver.stories[0].chunks;
  // The break stands in place of the second section's first empty paragraph.
  ASSERT_EQ(chunks.size(), size_t(2 * kHalf));
  // Chunks count from 0: the first half fills 0 to 49999 and the break is chunk 50000. The body
  // has 100001 paragraphs but gives 100000 chunks, because the break takes the place of one.
  EXPECT_EQ(chunks[kHalf].units, u"\x08");
  EXPECT_EQ(chunks[kHalf].txtData, 5);
  EXPECT_EQ(chunks[kHalf - 1].units, u"\r");
  EXPECT_EQ(chunks[kHalf + 1].units, u"\r");
  // A limit in wall time, far above what a linear pass needs. Searching the siblings anew for each
  // of 100000 paragraphs would take billions of steps.
  EXPECT_LT(seconds, 30.0);
}

}  // namespace

namespace {

// --- Story roots.

TEST(StoryRootsTest, Word2003SectionHeadersTakeTheirKindOrTheOneBeforeThem) {
  ParsedImporter doc(BodyDocument(
      "<w:p><w:pPr><w:sectPr w:id=\"s1\">"
      "<w:hdr w:id=\"untypedFirst\"/><w:hdr w:type=\"EVEN\" w:id=\"even\"/><w:hdr w:id=\"untypedAfter\"/>"
      "<w:hdr w:type=\"other\"/><w:hdr w:type=\"first\" w:id=\"first\"/><w:ftr w:type=\"odd\"/>"
      "</w:sectPr></w:pPr></w:p>"
      "<w:hdr w:type=\"odd\" w:id=\"outside\"/>"));
  TNodesArray headers;
  // Takes the w:hdr elements inside section properties only. The one with the type "other", the
  // w:ftr and the w:hdr outside a w:sectPr give no node, which leaves four of the seven.
  headers.CollectSectionHeaders(doc.importer->fTree.fBody, nullptr, "hdr");
  ASSERT_EQ(headers.GetCount(), 4);
  const char* ids[] = {"untypedFirst", "even", "untypedAfter", "first"};
  // "EVEN" gives 2 whatever its case, and the untyped header after it takes over that 2. The
  // untyped one at the start has none before it and gets 1; "first" gives 0.
  const int32_t types[] = {1, 2, 2, 0};
  int16_t found = 0;
  // The XML above has no such attribute on its w:sectPr; it is there by now, and its number is the
  // section id the header nodes carry.
  int32_t tag = GetIntAttr(doc.ById("s1"), "AutoUniqueTag", &found);
  EXPECT_EQ(found, 1);
  for (int32_t i = 0; i < 4; i++) {
    TNode* node = headers.Next();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->fNode, doc.ById(ids[i]));
    EXPECT_EQ(node->fHeaderType, types[i]);
    EXPECT_EQ(node->fSectionId, tag);
    // These nodes lie in the importer's own tree, so the list gets no document to free.
    EXPECT_EQ(node->fDocument, nullptr);
  }
  EXPECT_EQ(headers.Next(), nullptr);
  EXPECT_EQ(headers.Next(), nullptr);
  // Next stays null at the end until Rewind, which goes back to the first node and returns it. At
  // counts from 1.
  EXPECT_EQ(headers.Rewind(), headers.At(1));
}

TEST(StoryRootsTest, AMatchedStoryIsNotSearchedAndOnlyTopLevelMatchesGetTheDocument) {
  std::string xml =
      std::string("<w:hdr ") + kWordNamespaces + " w:id=\"outer\"><w:p><w:hdr w:id=\"inner\"/></w:p></w:hdr>";
  // Not wrapped in a ParsedImporter: the document passes to the node list, which frees it, so the
  // test must not free it as well.
  xmlDocPtr document = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  TNodesArray parts;
  parts.CollectParts(xmlDocGetRootElement(document), document, "header1.xml", nullptr, 2, 77, "hdr");
  // The inner w:hdr stands inside one that already matched and is not looked for.
  ASSERT_EQ(parts.GetCount(), 1);
  EXPECT_EQ(parts.At(1)->fDocument, document);  // freed with the list
  EXPECT_STREQ(parts.At(1)->fPartName, "header1.xml");
  EXPECT_EQ(parts.At(1)->fHeaderType, 2);
  EXPECT_EQ(parts.At(1)->fSectionId, 77);

  // On a list without nodes both calls give null.
  TNodesArray empty;
  EXPECT_EQ(empty.Next(), nullptr);
  EXPECT_EQ(empty.Rewind(), nullptr);
}

// Text boxes are VML shapes and DrawingML drawings, known by their namespace
// (transitional or strict) and their names, case and dashes aside.
TEST(StoryRootsTest, ABodyChildHoldsATextBoxByTheNamespacesAndNamesOfItsShapes) {
  // Only the namespace bound to the prefix "a" varies, so the three drawing cases differ in
  // nothing else.
  auto drawing = [](const char* uri) {
    return std::string(
               "<w:p><w:r><w:drawing><wp:anchor><wp:docPr id=\"7\" name=\"Box\"/><a:graphic xmlns:a=\"") +
           uri +
           "\"><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
           "<wps:wsp "
           "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:txbx>"
           "<w:txbxContent/></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></"
           "w:p>";
  };
  struct Case {
    std::string child;
    int16_t holds;
  };
  // The third case has a genuine v:textbox but its shape is in another namespace, and the fourth
  // has the right shape with no text box in it; both give 0, so the shape and the box are needed
  // together.
  const Case cases[] = {
      {"<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent/></v:textbox></v:shape></w:pict></w:r></w:p>",
       1},
      {"<w:p><w:r><w:pict><v:Round-Rect><v:textbox/></v:Round-Rect></w:pict></w:r></w:p>", 1},
      {"<w:p><w:r><w:pict><x:shape xmlns:x=\"urn:other\"><v:textbox/></x:shape></w:pict></w:r></w:p>", 0},
      {"<w:p><w:r><w:pict><v:shape/></w:pict></w:r></w:p>", 0},
      {drawing("http://schemas.openxmlformats.org/drawingml/2006/main"), 1},
      {drawing("http://purl.oclc.org/ooxml/drawingml/main"), 1},
      {drawing("urn:other"), 0},
      {"<w:p><w:r><w:t>text</w:t></w:r></w:p>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.child);
    WordFragment fragment(c.child);
    ASSERT_NE(fragment.First(), nullptr);
    EXPECT_EQ(HoldsTextBox(fragment.First()), c.holds);
  }
}

// Every note is a story and so is each separator, with its type, after the
// notes; a continuation notice is none. A separator is named by no
// reference's id.
TEST(StoryRootsTest, NotesAndSeparatorsAreStoriesOfTheirType) {
  struct Case {
    const char* type;  // null: no "type"
    int32_t noteType;  // -1: no story
  };
  const Case cases[] = {
      {nullptr, kPlainNote},         {"normal", kPlainNote},
      {"separator", kSeparatorNote}, {"continuationSeparator", kContinuationSeparatorNote},
      {"continuationNotice", -1},    {"unheardOf", kPlainNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type ? c.type : "(none)");
    // With a null type the attribute is left out altogether, not written empty.
    const std::string type = c.type ? std::string(" w:type=\"") + c.type + "\"" : "";
    // The note under test stands between two plain ones, so its place in the list shows whether it
    // was moved behind them.
    ParsedImporter doc(BodyDocument("<w:footnote w:id=\"n1\"/><w:footnote" + type + " w:id=\"7\"/>" +
                                    "<w:footnote w:id=\"n2\"/>"));
    TNodesArray notes;
    notes.CollectNotes(doc.importer->fTree.fBody, "footnotes.xml", "footnote");
    // A plain note keeps its place in the middle and a separator goes to the end. The value -1
    // meets neither condition, so a notice leaves just the two plain notes.
    std::vector<const char*> order = {"n1", "n2"};
    if (c.noteType == kPlainNote) order.insert(order.begin() + 1, "7");
    if (c.noteType > kPlainNote) order.push_back("7");
    ASSERT_EQ(notes.GetCount(), int32_t(order.size()));
    for (int32_t i = 1; i <= notes.GetCount(); i++) {
      EXPECT_EQ(notes.At(i)->fNode, doc.ById(order[size_t(i - 1)])) << i;
      // Only the note under test has an id beginning with 7; the other two are plain in every
      // case.
      EXPECT_EQ(notes.At(i)->fNoteType, order[size_t(i - 1)][0] == '7' ? c.noteType : kPlainNote) << i;
    }
    // Positions count from 1 and 0 means not found. A separator with the id 7 is in the list and
    // still gives 0.
    EXPECT_EQ(notes.IndexOfId(7), c.noteType == kPlainNote ? 2 : 0);
  }
}

}  // namespace
