// The .docx importer: its content check, the start of the document and the
// stories of a package, as the import engine's requests see them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OUnzip.h"
#include "foundation/OXml.h"
#include "model/OItemCodes.h"
#include "model/OStory.h"
#include "tests/support/TranslatorTables.h"
#include "tests/wordml/WordMLTestSupport.h"
#include "wordml/OL_WordML_imp_body_reader.h"
#include "wordml/OL_WordML_imp_section_lookup.h"

using enum ImportRequest;

namespace {

struct CheckCase {
  const char* name;
  std::vector<DocxMember> members;  // empty: the bytes of a plain file
  const char* plainBytes;
  int16_t status;  // 0 accepted; 1 any refusal; else the refusal's code
};

const char kOfficeDocument[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char kStrictOfficeDocument[] = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";

// A relationship part of one relationship, or of one to each target.
std::string PackageRelationships(const std::string& type, const std::vector<std::string>& targets) {
  std::string part =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (size_t i = 0; i < targets.size(); i++)
    part += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + type + "\" Target=\"" +
            targets[i] + "\"/>";
  return part + "</Relationships>";
}
std::string PackageRelationships(const std::string& type, const std::string& target) {
  return PackageRelationships(type, std::vector<std::string>{target});
}

class DocxImporterTest : public WordMLTest {
 protected:
  std::string PlainFile(const std::string& name, const std::string& bytes) {
    std::string path = packages.Folder() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(DocxImporterTest, ContentCheckAcceptsOnlyAPackageWhoseDocumentPartIsAWordDocument) {
  const std::vector<CheckCase> cases = {
      {"minimal", DocxFixture::ReadFolder(DocxFixture::FixtureFolder("minimal")), nullptr, 0},
      {"no document part",
       {{"[Content_Types].xml", "<Types/>"}, {"word/other.xml", WordDocument("<w:body/>")}},
       nullptr,
       1},
      {"not a zip", {}, "PK but no archive at all", 1},
      // The root alone decides: a part that breaks after it is the import's to find.
      {"document part malformed after its root",
       {{"word/document.xml", WordDocument("<w:body><w:p>")}},
       nullptr,
       0},
      {"document part that ends inside its root's start tag",
       {{"word/document.xml",
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""}},
       nullptr,
       1},
      {"Word 2003 root",
       {{"word/document.xml",
         "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"><w:body/>"
         "</w:wordDocument>"}},
       nullptr,
       kFileInaccessible},
      {"default namespace",
       {{"word/document.xml",
         "<document "
         "xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><body/></document>"}},
       nullptr,
       0},
      {"another prefix",
       {{"word/document.xml",
         "<ns0:document xmlns:ns0=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<ns0:body/></ns0:document>"}},
       nullptr,
       0},
      {"the prefix w on another namespace",
       {{"word/document.xml", "<w:document xmlns:w=\"urn:not-word\"><w:body/></w:document>"}},
       nullptr,
       kFileInaccessible},
      {"main part named by the package",
       {{"_rels/.rels", PackageRelationships(kOfficeDocument, "word/main.xml")},
        {"word/main.xml", WordDocument("<w:body/>")}},
       nullptr,
       0},
      {"main part of the strict relationship type, from the root",
       {{"_rels/.rels", PackageRelationships(kStrictOfficeDocument, "/doc/main.xml")},
        {"doc/main.xml", WordDocument("<w:body/>")}},
       nullptr,
       0},
      {"main part named by the package but missing",
       {{"_rels/.rels", PackageRelationships(kOfficeDocument, "word/main.xml")},
        {"word/document.xml", WordDocument("<w:body/>")}},
       nullptr,
       1},
      // The first relationship that names a member is the main part's.
      {"the first relationship names a missing member, the second the main part",
       {{"_rels/.rels", PackageRelationships(kOfficeDocument,
                                             std::vector<std::string>{"word/missing.xml", "word/main.xml"})},
        {"word/main.xml", WordDocument("<w:body/>")}},
       nullptr,
       0},
      {"a target with percent-encoded letters",
       {{"_rels/.rels", PackageRelationships(kOfficeDocument, "word/m%61%69n.xml")},
        {"word/main.xml", WordDocument("<w:body/>")}},
       nullptr,
       0},
      {"a target in lower-case hexadecimal, from the root",
       {{"_rels/.rels", PackageRelationships(kOfficeDocument, "/word/doc%2dmain.xml")},
        {"word/doc-main.xml", WordDocument("<w:body/>")}},
       nullptr,
       0},
      {"a member whose name holds a percent sign, named as written",
       {{"_rels/.rels", PackageRelationships(kOfficeDocument, "word/100%25.xml")},
        {"word/100%25.xml", WordDocument("<w:body/>")}},
       nullptr,
       0},
      {"an escape without two digits",
       {{"_rels/.rels", PackageRelationships(kOfficeDocument, "word/m%6in.xml")},
        {"word/main.xml", WordDocument("<w:body/>")},
        {"word/document.xml", WordDocument("<w:body/>")}},
       nullptr,
       1},
      {"an encoded separator",
       {{"_rels/.rels", PackageRelationships(kOfficeDocument, "word%2Fmain.xml")},
        {"word/main.xml", WordDocument("<w:body/>")}},
       nullptr,
       1},
      // Package relationships that do not parse are passed over quietly.
      {"malformed package relationships",
       {{"_rels/.rels", "<Relationships><Relationship"}, {"word/document.xml", WordDocument("<w:body/>")}},
       nullptr,
       0},
      {"package relationships of another type",
       {{"_rels/.rels", PackageRelationships(kOfficeDocument + std::string("x"), "word/main.xml")},
        {"word/document.xml", WordDocument("<w:body/>")}},
       nullptr,
       0},
  };
  CImporterTable importers(kTestImporters);
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path =
        c.plainBytes ? PlainFile("plain.docx", c.plainBytes) : packages.Pack("check.docx", c.members);

    // The check leaves the global package object as it was.
    ImportDriver driver;
    CRelationshipsTable* global = gRelationshipsTable;
    ASSERT_EQ(
        global->AddRelationship(new CRelationship(DuplicateString("rIdKept"), DuplicateString("x.xml"), 1)),
        1);
    CWinWord2007Importer* importer = NewDocxImporter();
    int16_t status = driver.CheckFile(importer, path);
    EXPECT_EQ(global->package, nullptr);
    EXPECT_EQ(global->GetCount(), 1);
    Dispose(&importer);
    if (c.status == 0)
      EXPECT_EQ(status, 0);
    else if (c.status == 1)
      EXPECT_NE(status, 0);
    else
      EXPECT_EQ(status, c.status);
    global->RemoveAll();

    // Identification runs the check quietly: no alert, and a refusal rules
    // out this row only.
    ForgetAlerts();
    UniName name;
    char folder[512];
    SplitPath(path.c_str(), &name, folder, 0);
    int32_t row = -2;
    try {
      row = importers.Identify(-1, &name, folder);
    } catch (const CFail&) {
      row = -1;
    }
    int32_t docxRow = -1;
    importers.FindByName("Word2007", &docxRow);
    EXPECT_EQ(row == docxRow, c.status == 0);
    EXPECT_TRUE(Alerts().empty()) << Alerts()[0];
  }
}

TEST_F(DocxImporterTest, ADocumentWithoutBodyFailsWithNoMemoryAndIsReleasedWhole) {
  std::string path = packages.Pack("nobody.docx", {{"word/document.xml", WordDocument("<w:background/>")},
                                                   {"word/footnotes.xml", "<w:footnotes/>"}});
  ImportDriver driver;
  CWinWord2007Importer* importer = NewDocxImporter();
  EXPECT_EQ(driver.BeginDocument(importer, path), kNoMemory);
  EXPECT_EQ(importer->file, nullptr);
  driver.Send(importer, kEndDocument, 0);
  Dispose(&importer);
  EXPECT_EQ(gRelationshipsTable->package, nullptr);
}

// A read past the package's budget of inflated bytes (a picture read once
// too often) makes the package a damaged one: the next chunk ends the import
// with the code of a file no importer reads.
TEST_F(DocxImporterTest, APackageReadPastItsBudgetEndsTheImportAsADamagedFile) {
  std::string picture(4096, 'p');
  std::string path = packages.Pack(
      "budget.docx",
      {{"word/document.xml", WordDocument("<w:body><w:p><w:r><w:t>a</w:t></w:r></w:p></w:body>")},
       {"word/media/image1.png", picture}});
  for (bool spent : {false, true}) {
    SCOPED_TRACE(spent ? "spent" : "within the budget");
    ImportDriver driver;
    CWinWord2007Importer* importer = NewDocxImporter();
    ASSERT_EQ(driver.BeginDocument(importer, path), 0);
    ASSERT_TRUE(driver.BeginStory(importer, kMainStory));
    // The same package, with room for the picture once.
    CUnzipper* package = new CUnzipper(path.c_str(), picture.size());
    Dispose(&gRelationshipsTable->package);
    gRelationshipsTable->package = package;
    for (int read = 0; read < (spent ? 2 : 1); read++) {
      void* bytes = nullptr;
      uint32_t size = 0;
      EXPECT_EQ(package->ReadEntry("word/media/image1.png", &bytes, &size), read == 0 ? 0 : kInvalid);
      FreeAndNull(&bytes, __LINE__, "DocxImporterTest");
    }
    EXPECT_EQ(driver.Send(importer, kNextRun, kMainStory), spent ? kNoTranslator : 0);
    driver.Send(importer, kEndDocument, 0);
    Dispose(&importer);
  }
}

TEST_F(DocxImporterTest, AMissingOrMalformedDocumentPartFailsTheDocumentStart) {
  std::string missing = packages.Pack("missing.docx", {{"word/styles.xml", "<w:styles/>"}});
  std::string malformed = packages.Pack("malformed.docx", {{"word/document.xml", WordDocument("<w:body>")}});
  for (const std::string& path : {missing, malformed}) {
    ImportDriver driver;
    CWinWord2007Importer* importer = NewDocxImporter();
    EXPECT_NE(driver.Drain(importer, path), 0);
    EXPECT_TRUE(driver.stories.empty());
    Dispose(&importer);
  }
}

// The sections fixture: five sections and every kind of story.
class SectionsFixtureTest : public DocxImporterTest {
 protected:
  void SetUp() override {
    DocxImporterTest::SetUp();
    path = packages.PackFixture("sections");
    importer = NewDocxImporter();
    ASSERT_EQ(driver.BeginDocument(importer, path), 0);
    ASSERT_EQ(driver.Block().request, kRequestDone);
    // The "AutoUniqueTag" of every w:sectPr, in document order.
    for (xmlNode* node = importer->fTree.fBody->children; node; node = node->next) {
      xmlNode* section =
          IsElement(node, "w", "sectPr") ? node : FindElement(node->children, "w", "sectPr", 1);
      if (!section) continue;
      int16_t found = 0;
      sectionTags.push_back(GetIntAttr(section, "AutoUniqueTag", &found));
      EXPECT_EQ(found, 1);
    }
  }
  void TearDown() override {
    driver.Send(importer, kEndDocument, 0);
    Dispose(&importer);
    DocxImporterTest::TearDown();
  }

  void ReadAll() {
    if (driver.BeginStory(importer, kMainStory)) driver.ReadStory(importer, kMainStory);
    for (int16_t kind : ImportDriver::kStoryKinds)
      while (driver.BeginStory(importer, kind)) driver.ReadStory(importer, kind);
    ASSERT_EQ(driver.Status(), 0);
  }

  std::string path;
  ImportDriver driver;
  CWinWord2007Importer* importer = nullptr;
  std::vector<int32_t> sectionTags;
};

TEST_F(SectionsFixtureTest, TheMainStoryBreaksBeforeTheFirstItemOfEveryLaterSection) {
  ASSERT_EQ(sectionTags.size(), 5u);
  ReadAll();
  const ImportStory& main = driver.stories.at(0);
  ASSERT_EQ(main.kind, kMainStory);
  // Section 2 continuous, 3 evenPage (its first item an empty paragraph,
  // which the break replaces), 4 without type, 5 a type without "val".
  EXPECT_EQ(Stream(main),
            "One [1] [1] [27][13] [8]=4 Two [1] [1][13] [8]=6 Three[13] [8]=1 Four[13] [8]=1 Five[13]");
  const std::string dump = driver.Dump();
  EXPECT_EQ(dump.substr(0, dump.find("header")),
            "main\n  One\n  [1]\n  [1]\n  [27][13] txtData=256\n  [8] txtData=4\n  Two\n  [1]\n  [1][13]\n  "
            "[8] txtData=6\n"
            "  Three[13]\n  [8] txtData=1\n  Four[13]\n  [8] txtData=1\n  Five[13]\n");
  for (const ImportStory& story : driver.stories) {
    if (story.kind == kMainStory) continue;
    for (const ImportChunk& chunk : story.chunks) EXPECT_EQ(chunk.units.find(u'\x08'), std::u16string::npos);
  }
}

TEST_F(SectionsFixtureTest, HeadersAndFootersComeFromEveryReferenceWhosePartIsInside) {
  ReadAll();
  auto headers = StoriesOf(driver, kHeaderStory);
  auto footers = StoriesOf(driver, kFooterStory);
  struct Expected {
    int32_t type;
    size_t section;
  };
  // Section 1: an untyped reference (default), first, even; section 2 shares
  // the first header part; section 3's two references name no part inside
  // the package.
  const std::vector<Expected> expectedHeaders = {{1, 0}, {0, 0}, {2, 0}, {1, 1}};
  const std::vector<std::string> headerStreams = {"Header one[13]", "First page header[13]",
                                                  "Even header[13]", "Header one[13]"};
  ASSERT_EQ(headers.size(), expectedHeaders.size());
  for (size_t i = 0; i < headers.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(headers[i]->storyType, expectedHeaders[i].type);
    EXPECT_EQ(headers[i]->storyMark, sectionTags.at(expectedHeaders[i].section));
    EXPECT_EQ(Stream(*headers[i]), headerStreams[i]);
  }
  // The untyped footer of section 4 takes the type of the reference read
  // before it (section 3's even one, skipped as it was).
  const std::vector<Expected> expectedFooters = {{1, 0}, {2, 3}, {1, 4}};
  ASSERT_EQ(footers.size(), expectedFooters.size());
  for (size_t i = 0; i < footers.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(footers[i]->storyType, expectedFooters[i].type);
    EXPECT_EQ(footers[i]->storyMark, sectionTags.at(expectedFooters[i].section));
  }
}

TEST_F(SectionsFixtureTest, NotesCommentsAndTextBoxesAreStoriesOfTheirOwn) {
  ReadAll();
  // Note paragraphs end with their marks; the two separators follow the
  // notes, stories of their type that hold their line.
  auto notes = StoriesOf(driver, kFootnoteStory);
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(Stream(*notes[0]), "Note one[13]");
  EXPECT_EQ(Stream(*notes[1]), "[13]");
  EXPECT_EQ(Stream(*notes[2]), "Note three[13] [13]");
  for (size_t i = 0; i < 3; i++) EXPECT_EQ(notes[i]->storyType, kPlainNote) << i;
  const std::pair<int32_t, int32_t> separators[] = {{kSeparatorNote, kNoteSeparator},
                                                    {kContinuationSeparatorNote, kNoteContinuationSeparator}};
  for (size_t i = 0; i < 2; i++) {
    const ImportStory& separator = *notes[3 + i];
    EXPECT_EQ(separator.storyType, separators[i].first) << i;
    EXPECT_EQ(Stream(separator), "[29][13]") << i;
    ASSERT_FALSE(separator.chunks.empty());
    EXPECT_EQ(separator.chunks[0].txtData, separators[i].second) << i;
  }
  EXPECT_EQ(StoriesOf(driver, kEndnoteStory).size(), 0u);

  auto comments = StoriesOf(driver, kCommentStory);
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(Stream(*comments[0]), "First comment[13]");
  EXPECT_EQ(Stream(*comments[1]), "[13]");

  // The nested box after its outer one; the shape whose text box is a
  // grandchild gives none, the one whose id has 128 bytes is named anew.
  auto boxes = StoriesOf(driver, kGraphicStory);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0]->storyName, "box1");
  EXPECT_EQ(boxes[1]->storyName, "box2");
  EXPECT_EQ(boxes[2]->storyName, std::string(127, 'a'));
  EXPECT_EQ(boxes[3]->storyName, "TextBox1");
  EXPECT_EQ(Stream(*boxes[3]), "Box bbbbbbbb[13]");
  // The outer box holds its own paragraph only, whose runs hold the inner box.
  EXPECT_EQ(Stream(*boxes[0]), "Box box1 [1][13]");
  for (const ImportStory& story : driver.stories) EXPECT_EQ(story.endStatus, 0);
}

TEST_F(SectionsFixtureTest, UsedUpOpenersAnswerThatThereIsNoneAgainAndAgain) {
  ReadAll();
  for (ImportRequest request :
       {kBeginHeaderStory, kBeginFooterStory, kBeginFieldStory, kBeginCommentStory, kBeginBookMarkStory,
        kBeginFootnoteStory, kBeginEndnoteStory, kBeginGraphicStory}) {
    for (int attempt = 0; attempt < 2; attempt++) {
      SCOPED_TRACE(int(request));
      EXPECT_EQ(driver.Send(importer, request, int16_t(request)), 0);
      EXPECT_EQ(driver.Block().request, int16_t(request));
    }
  }
}

TEST_F(SectionsFixtureTest, EachStoryIsReadWithTheRelationshipsOfItsPart) {
  int16_t internal = 0;
  char* target = nullptr;
  ASSERT_TRUE(driver.BeginStory(importer, kMainStory));
  EXPECT_EQ(gRelationshipsTable->GetTarget("rIdDocOnly", &internal, &target), 1);
  // The third header part has relationships of its own beside it.
  for (int i = 0; i < 3; i++) ASSERT_TRUE(driver.BeginStory(importer, kHeaderStory));
  EXPECT_EQ(gRelationshipsTable->GetTarget("rIdHeaderOnly", &internal, &target), 1);
  EXPECT_EQ(gRelationshipsTable->GetTarget("rIdDocOnly", &internal, &target), 0);
  ASSERT_TRUE(driver.BeginStory(importer, kFootnoteStory));
  EXPECT_EQ(gRelationshipsTable->GetCount(), 0);
  // A text box names the document part's ids.
  ASSERT_TRUE(driver.BeginStory(importer, kGraphicStory));
  EXPECT_EQ(gRelationshipsTable->GetTarget("rIdDocOnly", &internal, &target), 1);
  EXPECT_STREQ(gRelationshipsTable->baseDirectory, "word/");
}

TEST_F(DocxImporterTest, APackageWithADocumentPartOnlyHasAMainStoryAlone) {
  std::string path = packages.Pack(
      "only.docx", {{"word/document.xml", WordDocument("<w:body><w:p><w:r><w:t>x</w:t></w:r></w:p><w:p/>"
                                                       "<w:sectPr/></w:body>")}});
  ImportDriver driver;
  CWinWord2007Importer* importer = NewDocxImporter();
  ASSERT_EQ(driver.Drain(importer, path), 0);
  ASSERT_EQ(driver.stories.size(), 1u);
  EXPECT_EQ(Stream(driver.stories[0]), "x[13] [13]");
  EXPECT_EQ(importer->fTree.fDocument, nullptr);  // released by kEndDocument
  Dispose(&importer);
}

// The main part named by the package, and its styles, notes and header named
// by its own relationships, whatever their names; the elements under a prefix
// of the writer's choosing.
TEST_F(DocxImporterTest, TheMainPartAndItsPartsComeThroughTheRelationships) {
  const std::string kRelationshipBase =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const char kNs0[] =
      "xmlns:ns0=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  std::string path = packages.Pack(
      "main.docx",
      {{"_rels/.rels", PackageRelationships(kOfficeDocument, "doc/main.xml")},
       {"doc/main.xml",
        std::string("<ns0:document ") + kNs0 +
            "><ns0:body><ns0:p><ns0:pPr><ns0:pStyle ns0:val=\"Loud\"/></ns0:pPr><ns0:r><ns0:t>body</ns0:t>"
            "</ns0:r><ns0:r><ns0:footnoteReference ns0:id=\"1\"/></ns0:r></ns0:p><ns0:sectPr>"
            "<ns0:headerReference ns0:type=\"default\" rel:id=\"rIdH\"/></ns0:sectPr></ns0:body>"
            "</ns0:document>"},
       {"doc/_rels/main.xml.rels",
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdS\" Type=\"" +
            kRelationshipBase + "styles\" Target=\"look/st.xml\"/><Relationship Id=\"rIdF\" Type=\"" +
            kRelationshipBase + "footnotes\" Target=\"fn.xml\"/><Relationship Id=\"rIdH\" Type=\"" +
            kRelationshipBase + "header\" Target=\"top.xml\"/></Relationships>"},
       {"doc/look/st.xml",
        std::string("<ns0:styles ") + kNs0 +
            "><ns0:style ns0:type=\"paragraph\" ns0:styleId=\"Loud\"><ns0:name ns0:val=\"Loud\"/><ns0:rPr>"
            "<ns0:b/></ns0:rPr></ns0:style></ns0:styles>"},
       {"doc/fn.xml", std::string("<ns0:footnotes ") + kNs0 +
                          "><ns0:footnote ns0:id=\"1\"><ns0:p><ns0:r><ns0:t>note</ns0:t></ns0:r></ns0:p>"
                          "</ns0:footnote></ns0:footnotes>"},
       {"doc/top.xml",
        std::string("<ns0:hdr ") + kNs0 + "><ns0:p><ns0:r><ns0:t>head</ns0:t></ns0:r></ns0:p></ns0:hdr>"},
       // Parts at the conventional names that the relationships do not name.
       {"word/document.xml", WordDocument("<w:body><w:p><w:r><w:t>wrong</w:t></w:r></w:p></w:body>")},
       {"doc/styles.xml", std::string("<w:styles ") + kWordNamespaces + "/>"}});
  ImportDriver driver;
  CWinWord2007Importer* importer = NewDocxImporter();
  EXPECT_EQ(driver.CheckFile(importer, path), 0);
  ASSERT_EQ(driver.Drain(importer, path), 0);
  Dispose(&importer);
  std::vector<const ImportStory*> main = StoriesOf(driver, kMainStory);
  ASSERT_EQ(main.size(), 1u);
  ASSERT_FALSE(main[0]->chunks.empty());
  EXPECT_EQ(Stream(*main[0]).substr(0, 4), "body");
  EXPECT_EQ(main[0]->chunks[0].form->txtFace & 0x1u, 0x1u) << "the paragraph's style is bold";
  std::vector<const ImportStory*> notes = StoriesOf(driver, kFootnoteStory);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(Stream(*notes[0]).find("note"), std::string::npos) << Stream(*notes[0]);
  std::vector<const ImportStory*> headers = StoriesOf(driver, kHeaderStory);
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(Stream(*headers[0]), "head[13]");
}

// What the content check keeps of the main part goes with its package: the
// import that follows reads the part as the file holds it then, even when it
// changed in place to the same size and time.
TEST_F(DocxImporterTest, TheImportAfterTheContentCheckReadsTheMainPartAsTheFileHoldsIt) {
  auto pack = [&](const char* text) {
    return packages.Pack("checked.docx",
                         {{"word/document.xml", WordDocument(std::string("<w:body><w:p><w:r><w:t>") + text +
                                                             "</w:t></w:r></w:p></w:body>")}});
  };
  auto mainText = [&](const std::string& path) {
    ImportDriver driver;
    CWinWord2007Importer* importer = NewDocxImporter();
    EXPECT_EQ(driver.Drain(importer, path), 0);
    Dispose(&importer);
    std::vector<const ImportStory*> main = StoriesOf(driver, kMainStory);
    return main.size() == 1 ? Stream(*main[0]).substr(0, 4) : std::string("none");
  };
  auto check = [&](const std::string& path) {
    ImportDriver driver;
    CWinWord2007Importer* importer = NewDocxImporter();
    EXPECT_EQ(driver.CheckFile(importer, path), 0);
    Dispose(&importer);
  };

  // Written again after the check: the import reads what the file now holds.
  std::string path = pack("aaaa");
  check(path);
  pack("bbbb");
  EXPECT_EQ(mainText(path), "bbbb");

  // Changed in place to the same size and time: a part kept from the check
  // would answer "cccc".
  pack("dddd");
  std::string later;
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    later = bytes.str();
  }
  pack("cccc");
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_EQ(later.size(), size_t(before.st_size));
  check(path);
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(later.data(), std::streamsize(later.size()));
  }
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(mainText(path), "dddd");
}

// The content check keeps the trees it parsed with the package it keeps: the
// package relationships, and the main part when the import parses it whole
// and it parses. An import after the check reads what an import alone reads.
TEST_F(DocxImporterTest, TheCheckKeepsTheTreesTheImportParsesAgain) {
  struct Case {
    const char* name;
    std::string document;
    uint64_t piecesSize;  // gBodyPiecesSize during the case
    int16_t check;
    bool mainKept;
  };
  const std::string body = WordDocument("<w:body><w:p><w:r><w:t>text</w:t></w:r></w:p></w:body>");
  const Case cases[] = {
      {"a main part that parses", body, kBodyPiecesSize, 0, true},
      {"one that the import reads in pieces", body, 0, 0, false},
      {"one that breaks past its root", WordDocument("<w:body>"), kBodyPiecesSize, 0, false},
      {"another root", std::string("<w:styles ") + kWordNamespaces + "/>", kBodyPiecesSize, kFileInaccessible,
       false},
  };
  const uint64_t piecesSize = gBodyPiecesSize;
  ScopeExit restore([&] { gBodyPiecesSize = piecesSize; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gBodyPiecesSize = c.piecesSize;
    std::string path = packages.Pack(
        "kept.docx", {{"_rels/.rels", PackageRelationships(kOfficeDocument, "word/document.xml")},
                      {"word/document.xml", c.document}});
    auto check = [&]() {
      ImportDriver driver;
      CWinWord2007Importer* importer = NewDocxImporter();
      EXPECT_EQ(driver.CheckFile(importer, path), c.check);
      Dispose(&importer);
    };
    check();
    CUnzipper* kept = gKeptPackage.Take(path.c_str());
    EXPECT_EQ(kept != nullptr, c.check == 0);
    if (kept) {
      xmlDocPtr main = kept->TakeParsed("word/document.xml");
      EXPECT_EQ(main != nullptr, c.mainKept);
      if (main) xmlFreeDoc(main);
      xmlDocPtr relationships = kept->TakeParsed("_rels/.rels");
      EXPECT_NE(relationships, nullptr);
      if (relationships) xmlFreeDoc(relationships);
      Dispose(&kept);
    }

    auto import = [&](bool checked) {
      if (checked) check();
      ImportDriver driver;
      CWinWord2007Importer* importer = NewDocxImporter();
      int16_t status = driver.Drain(importer, path);
      Dispose(&importer);
      std::vector<const ImportStory*> main = StoriesOf(driver, kMainStory);
      return std::to_string(status) + ":" + (main.size() == 1 ? Stream(*main[0]) : std::string("none"));
    };
    const std::string alone = import(false);
    EXPECT_EQ(import(true), alone);
    if (c.mainKept) {
      EXPECT_EQ(alone, "0:text[13]");
    }
  }
}

// The entities every part of these tests declares: &b; stands for "aaaa".
constexpr char kEntityTypes[] = "<!DOCTYPE x [<!ENTITY a \"aa\"><!ENTITY b \"&a;&a;\">]>";

// The relationships of a main part to comments, footnotes and one header.
const char kStoryPartRelationships[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rIdC\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "comments\" Target=\"comments.xml\"/>"
    "<Relationship Id=\"rIdF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "footnotes\" Target=\"footnotes.xml\"/>"
    "<Relationship Id=\"rIdH\" Target=\"header1.xml\"/></Relationships>";

// The parts of a document whose entity references stand among the body's
// children, a paragraph's, a run's, a section's and those of every other
// story's part.
std::vector<DocxMember> EntityReferencingParts() {
  auto part = [](const char* root, const std::string& content) {
    return std::string("<?xml version=\"1.0\"?>") + kEntityTypes + "<w:" + root + " " + kWordNamespaces +
           ">" + content + "</w:" + root + ">";
  };
  return {
      {"word/document.xml",
       part("document",
            "<w:body>&b;<w:p>&b;<w:ins w:author=\"Ann\">&b;<w:r>&b;<w:t>Body</w:t>&b;</w:r></w:ins>"
            "<w:r><w:commentReference w:id=\"0\"/></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r>"
            "<w:r><w:pict>&b;<v:rect id=\"box\" style=\"width:50pt;height:20pt\">&b;<v:textbox>&b;"
            "<w:txbxContent>&b;<w:p><w:r><w:t>Box</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect>"
            "</w:pict></w:r><w:hyperlink w:anchor=\"x\">&b;<w:r><w:t>Link</w:t></w:r>&b;<w:r>&b;</w:r>&b;"
            "</w:hyperlink>&b;</w:p>"
            "<w:sectPr>&b;<w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>&b;</w:body>")},
      {"word/_rels/document.xml.rels", kStoryPartRelationships},
      {"word/comments.xml",
       part("comments",
            "&b;<w:comment w:id=\"0\" w:author=\"Eve\">&b;<w:p>&b;<w:r><w:t>Note</w:t></w:r></w:p>"
            "</w:comment>&b;")},
      {"word/footnotes.xml",
       part("footnotes",
            "&b;<w:footnote w:id=\"1\">&b;<w:p><w:r><w:t>Foot</w:t></w:r>&b;</w:p></w:footnote>")},
      {"word/header1.xml", part("hdr", "&b;<w:p>&b;<w:r><w:t>Head</w:t></w:r></w:p>&b;")},
  };
}

// A main part whose style name, &i;, would expand to 10^9 letters.
std::string ExpandingMainPart() {
  std::string types = "<!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'i'; c++) {
    types += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; i++) types += std::string("&") + char(c - 1) + ";";
    types += "\">";
  }
  return std::string("<?xml version=\"1.0\"?>") + types + "]><w:document " + kWordNamespaces +
         "><w:body><w:p><w:pPr><w:pStyle w:val=\"&i;\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p></w:body>"
         "</w:document>";
}

// The texts of every story of a driver, kind by kind.
std::string StoryTexts(const ImportDriver& driver) {
  std::string texts;
  for (const ImportStory& story : driver.stories) {
    std::string text;
    for (const ImportChunk& chunk : story.chunks)
      for (char16_t unit : chunk.units)
        if (unit >= u'A' && unit <= u'z') text += char(unit);
    texts += std::to_string(story.kind) + ":" + text + " ";
  }
  return texts;
}

// Trees that hold entity references, as a parse that let their declarations
// stand would make them, handed to the import as the content check keeps
// them: every walk over them passes the references by, never entering the
// declaration that a reference holds as its child (whose next is the next
// declaration), and the stories come whole.
TEST_F(DocxImporterTest, TheWalksOverATreePassEntityReferencesBy) {
  const std::vector<DocxMember> members = EntityReferencingParts();
  const std::string path = packages.Pack("references.docx", members);
  auto* package = new CUnzipper(path.c_str());
  for (const DocxMember& member : members) {
    xmlDocPtr tree =
        xmlReadMemory(member.bytes.data(), int(member.bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(tree, nullptr) << member.name;
    package->KeepParsed(member.name.c_str(), tree);
  }
  ASSERT_TRUE(gKeptPackage.Keep(package));
  ImportDriver driver;
  CWinWord2007Importer* importer = NewDocxImporter();
  ASSERT_EQ(driver.BeginDocument(importer, path), 0);
  CAuthorArray* authors = driver.Block().authors;
  ASSERT_NE(authors, nullptr);
  std::vector<std::string> names;
  for (int16_t i = 1; i <= authors->GetCount(); i++) names.push_back(authors->Get(i));
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Eve"}));
  // The body's sections, as a body read in pieces looks for them.
  int sections = 0;
  ForEachSectionProperties(importer->fTree.fBody, [&](xmlNode*) { sections++; });
  EXPECT_EQ(sections, 1);
  driver.Send(importer, kEndDocument, 0);
  Dispose(&importer);

  ImportDriver drained;
  importer = NewDocxImporter();
  ASSERT_TRUE(gKeptPackage.Keep(package = new CUnzipper(path.c_str())));
  for (const DocxMember& member : members)
    package->KeepParsed(member.name.c_str(), xmlReadMemory(member.bytes.data(), int(member.bytes.size()),
                                                           nullptr, nullptr, XML_PARSE_NONET));
  EXPECT_EQ(drained.Drain(importer, path), 0);
  Dispose(&importer);
  EXPECT_EQ(StoryTexts(drained), "9:BodyHYPERLINK\\lxLink 1:Head 4:Note 6:Foot 8:Box ");
}

// A part that declares entities does not parse: the main part's refusal is
// a damaged file's, whole or in pieces; any other part is left out, as one
// that does not parse is, and the rest of the document comes through.
TEST_F(DocxImporterTest, APartThatDeclaresEntitiesIsRefusedAsOneThatDoesNotParse) {
  const std::vector<DocxMember> parts = EntityReferencingParts();
  const uint64_t piecesSize = gBodyPiecesSize;
  ScopeExit restore([&] { gBodyPiecesSize = piecesSize; });
  for (uint64_t size : {kBodyPiecesSize, uint64_t(0)}) {
    SCOPED_TRACE(size ? "whole" : "in pieces");
    gBodyPiecesSize = size;
    for (const std::string& main : {parts[0].bytes, ExpandingMainPart()}) {
      ImportDriver driver;
      CWinWord2007Importer* importer = NewDocxImporter();
      EXPECT_EQ(driver.Drain(importer, packages.Pack("main.docx", {{"word/document.xml", main}})),
                kNoTranslator);
      EXPECT_TRUE(driver.stories.empty());
      Dispose(&importer);
    }
    std::vector<DocxMember> members = parts;
    members[0] = {"word/document.xml",
                  BodyDocument("<w:p><w:r><w:t>Body</w:t></w:r><w:r><w:commentReference w:id=\"0\"/></w:r>"
                               "<w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
                               "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>")};
    ImportDriver driver;
    CWinWord2007Importer* importer = NewDocxImporter();
    EXPECT_EQ(driver.Drain(importer, packages.Pack("parts.docx", members)), 0);
    Dispose(&importer);
    EXPECT_EQ(StoryTexts(driver), "9:Body ");
  }
  EXPECT_TRUE(Alerts().empty());
}

// A header part that many sections name gives each of them its story; it is
// inflated once for all of them, with or without text boxes, so that a
// package whose budget holds it once imports whole, as one read of each part
// would.
TEST_F(DocxImporterTest, AHeaderPartNamedByManySectionsIsReadOnceAndAppearsInEach) {
  std::string padding;
  for (int i = 0; i < 2000; i++) padding += "<w:proofErr w:type=\"spellStart\"/>";
  const std::string box =
      "<w:r><w:pict><v:rect id=\"shape_0\" style=\"width:50pt;height:20pt\"><v:textbox><w:txbxContent><w:p>"
      "<w:r><w:t>Box</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect></w:pict></w:r>";
  struct Case {
    const char* name;
    std::string header;
    std::string stream;
    int32_t boxes;  // the text box stories of the header, one for all sections
  } cases[] = {
      {"plain", "<w:p><w:r><w:t>Shared</w:t></w:r>" + padding + "</w:p>", "Shared[13]", 0},
      {"with a text box", "<w:p><w:r><w:t>Boxed</w:t></w:r>" + box + padding + "</w:p>", "Boxed", 1},
  };
  const std::string reference = "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>";
  const std::string section = "<w:p><w:pPr><w:sectPr>" + reference + "</w:sectPr></w:pPr></w:p>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DocxMember> members = {
        {"word/document.xml",
         BodyDocument(section + section + "<w:p/><w:sectPr>" + reference + "</w:sectPr>")},
        {"word/_rels/document.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rIdH\" Target=\"header1.xml\"/></Relationships>"},
        {"word/header1.xml", std::string("<w:hdr ") + kWordNamespaces + ">" + c.header + "</w:hdr>"}};
    const std::string path = packages.Pack("shared-header.docx", members);
    uint64_t once = 0;
    for (const DocxMember& member : members) once += member.bytes.size();
    for (bool tight : {false, true}) {
      SCOPED_TRACE(tight ? "a budget that holds each part once" : "the whole budget");
      ImportDriver driver;
      CWinWord2007Importer* importer = NewDocxImporter();
      if (tight) {
        ASSERT_TRUE(gKeptPackage.Keep(new CUnzipper(path.c_str(), once + padding.size() / 2)));
      }
      const int16_t status = driver.Drain(importer, path);
      Dispose(&importer);
      EXPECT_EQ(status, 0);
      auto headers = StoriesOf(driver, kHeaderStory);
      ASSERT_EQ(headers.size(), 3u);
      std::vector<int32_t> marks;
      for (const ImportStory* header : headers) {
        EXPECT_EQ(header->storyType, 1);
        EXPECT_EQ(Stream(*header).substr(0, c.stream.size()), c.stream);
        marks.push_back(header->storyMark);
      }
      EXPECT_NE(marks[0], marks[1]);
      EXPECT_NE(marks[1], marks[2]);
      EXPECT_NE(marks[0], marks[2]);
      // The part's text box is one story, which every section's header names.
      auto boxes = StoriesOf(driver, kGraphicStory);
      ASSERT_EQ(boxes.size(), size_t(c.boxes));
      for (const ImportStory* box : boxes) EXPECT_EQ(Stream(*box), "Box[13]");
    }
  }
}

// A section whose header or footer is a part of the same type and target
// that an earlier section names says which story before it repeats (the
// first of them), and is read as that one is when it is read all the same;
// another part, or the same part of another type, repeats nothing.
TEST_F(DocxImporterTest, AHeaderThatAnEarlierSectionNamesSaysWhichStoryItRepeats) {
  auto reference = [](const char* element, const char* type, const char* id) {
    return std::string("<w:") + element + " w:type=\"" + type + "\" r:id=\"" + id + "\"/>";
  };
  auto header = [&](const char* type, const char* id) { return reference("headerReference", type, id); };
  auto footer = [&](const char* id) { return reference("footerReference", "default", id); };
  const std::string sections[] = {
      header("default", "rIdH1") + header("first", "rIdH2") + footer("rIdF1"),
      header("default", "rIdH1") + header("first", "rIdH1") + footer("rIdF1"),
      header("default", "rIdH2") + footer("rIdF2"),
      header("default", "rIdH1") + header("first", "rIdH1"),
  };
  std::string body;
  for (size_t i = 0; i + 1 < std::size(sections); i++)
    body += "<w:p><w:pPr><w:sectPr>" + sections[i] + "</w:sectPr></w:pPr></w:p>";
  body += "<w:p/><w:sectPr>" + sections[std::size(sections) - 1] + "</w:sectPr>";
  auto part = [](const char* root, const char* text) {
    return std::string("<w:") + root + " " + kWordNamespaces + "><w:p><w:r><w:t>" + text +
           "</w:t></w:r></w:p></w:" + root + ">";
  };
  const std::vector<DocxMember> members = {
      {"word/document.xml", BodyDocument(body)},
      {"word/_rels/document.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rIdH1\" Target=\"header1.xml\"/><Relationship Id=\"rIdH2\" "
       "Target=\"header2.xml\"/>"
       "<Relationship Id=\"rIdF1\" Target=\"footer1.xml\"/><Relationship Id=\"rIdF2\" "
       "Target=\"footer1.xml\"/>"
       "</Relationships>"},
      {"word/header1.xml", part("hdr", "One")},
      {"word/header2.xml", part("hdr", "Two")},
      {"word/footer1.xml", part("ftr", "Foot")}};
  const std::string path = packages.Pack("repeated-headers.docx", members);
  ImportDriver driver;
  CWinWord2007Importer* importer = NewDocxImporter();
  const int16_t status = driver.Drain(importer, path);
  Dispose(&importer);
  ASSERT_EQ(status, 0);
  struct Expected {
    int32_t type;
    const char* stream;
    int32_t repeats;
  };
  const Expected headers[] = {{1, "One[13]", 0}, {0, "Two[13]", 0}, {1, "One[13]", 1}, {0, "One[13]", 0},
                              {1, "Two[13]", 0}, {1, "One[13]", 1}, {0, "One[13]", 4}};
  const Expected footers[] = {{1, "Foot[13]", 0}, {1, "Foot[13]", 1}, {1, "Foot[13]", 1}};
  for (const auto& [kind, expected] :
       {std::pair{kHeaderStory, std::vector<Expected>(std::begin(headers), std::end(headers))},
        std::pair{kFooterStory, std::vector<Expected>(std::begin(footers), std::end(footers))}}) {
    auto stories = StoriesOf(driver, kind);
    ASSERT_EQ(stories.size(), expected.size()) << kind;
    for (size_t i = 0; i < stories.size(); i++) {
      SCOPED_TRACE(testing::Message() << kind << " " << i);
      EXPECT_EQ(stories[i]->storyType, expected[i].type);
      EXPECT_EQ(Stream(*stories[i]), expected[i].stream);
      EXPECT_EQ(stories[i]->repeats, expected[i].repeats);
      // The story it repeats is of an earlier section, the same in all.
      if (expected[i].repeats == 0) continue;
      const ImportStory* first = stories[size_t(expected[i].repeats) - 1];
      EXPECT_NE(first->storyMark, stories[i]->storyMark);
      EXPECT_EQ(first->storyType, stories[i]->storyType);
      EXPECT_EQ(Stream(*first), Stream(*stories[i]));
    }
  }
}

// Each section that names a header part stores its text again: past the first,
// that text counts against the package's budget, as reading the part again
// would, and a package whose budget does not hold it is refused.
TEST_F(DocxImporterTest, AHeaderPartsTextCountsAgainstTheBudgetForEachFurtherSection) {
  const std::string text(5000, 'h');
  const std::string reference = "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>";
  const std::string section = "<w:p><w:pPr><w:sectPr>" + reference + "</w:sectPr></w:pPr></w:p>";
  const std::vector<DocxMember> members = {
      {"word/document.xml", BodyDocument(section + section + "<w:p/><w:sectPr>" + reference + "</w:sectPr>")},
      {"word/_rels/document.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rIdH\" Target=\"header1.xml\"/></Relationships>"},
      {"word/header1.xml",
       std::string("<w:hdr ") + kWordNamespaces + "><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:hdr>"}};
  const std::string path = packages.Pack("stored-again.docx", members);
  uint64_t once = 0;
  for (const DocxMember& member : members) once += member.bytes.size();
  const struct {
    const char* name;
    uint64_t budget;
    int16_t status;
  } cases[] = {
      {"the part once and its text twice more", once + 2 * text.size() + text.size() / 2, 0},
      {"the part once and its text once more", once + text.size() + text.size() / 2, kNoTranslator},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImportDriver driver;
    CWinWord2007Importer* importer = NewDocxImporter();
    ASSERT_TRUE(gKeptPackage.Keep(new CUnzipper(path.c_str(), c.budget)));
    EXPECT_EQ(driver.Drain(importer, path), c.status);
    Dispose(&importer);
    if (c.status == 0) {
      EXPECT_EQ(StoriesOf(driver, kHeaderStory).size(), 3u);
    }
  }
}

TEST_F(DocxImporterTest, HeaderPartsInFoldersFindTheirRelationshipsBesideThem) {
  std::string path = packages.Pack(
      "folders.docx",
      {{"word/document.xml",
        WordDocument(
            "<w:body><w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/></w:sectPr>"
            "</w:body>")},
       {"word/_rels/document.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Target=\"parts/header.xml\"/></Relationships>"},
       {"word/parts/header.xml", std::string("<w:hdr ") + kWordNamespaces + "><w:p/></w:hdr>"},
       {"word/parts/_rels/header.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdInner\" Target=\"image.png\"/></Relationships>"}});
  ImportDriver driver;
  CWinWord2007Importer* importer = NewDocxImporter();
  ASSERT_EQ(driver.BeginDocument(importer, path), 0);
  ASSERT_TRUE(driver.BeginStory(importer, kMainStory));
  ASSERT_TRUE(driver.BeginStory(importer, kHeaderStory));
  int16_t internal = 0;
  char* target = nullptr;
  EXPECT_EQ(gRelationshipsTable->GetTarget("rIdInner", &internal, &target), 1);
  char resolved[kMemberPathMax + 1];
  ASSERT_EQ(gRelationshipsTable->ResolveTarget(target, resolved), 1);
  EXPECT_STREQ(resolved, "word/parts/image.png");
  driver.Send(importer, kEndDocument, 0);
  Dispose(&importer);
}

}  // namespace

namespace {

TEST_F(DocxImporterTest, StoryRequestsAfterAFailedStartFailWithoutTouchingAnything) {
  std::string path = packages.Pack("nobody2.docx", {{"word/document.xml", WordDocument("<w:p/>")}});
  ImportDriver driver;
  CWinWord2007Importer* importer = NewDocxImporter();
  EXPECT_EQ(driver.BeginDocument(importer, path), kNoMemory);
  EXPECT_EQ(driver.Send(importer, kBeginMainStory, kMainStory), kNoMemory);
  EXPECT_EQ(driver.Send(importer, kNextRun, kMainStory), kInvalid);
  EXPECT_EQ(driver.Send(importer, kBeginHeaderStory, kHeaderStory), 0);
  EXPECT_EQ(driver.Block().request, int16_t(kBeginHeaderStory));
  driver.Send(importer, kEndDocument, 0);
  Dispose(&importer);
}

}  // namespace
