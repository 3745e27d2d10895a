// The Word 2003 XML reader: its content check and identification, the start
// of the document and its failures, hostile files, and the stories of a
// document as the import engine's requests see them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "model/OItemCodes.h"
#include "model/OStory.h"
#include "tests/support/TranslatorTables.h"
#include "tests/wordml/Word2003TestSupport.h"
#include "wordml/OL_WordML_imp_stories.h"

using enum ImportRequest;

namespace {

// A file of size bytes that holds only its first bytes; the rest is a hole.
std::string SparseFile(const std::string& path, const std::string& start, off_t size) {
  // An earlier file at the path is emptied first, so nothing left from it can stand in the part
  // that is meant to be a hole.
  int descriptor = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  // EXPECT is used here because ASSERT returns without a value and can't stand in a function that
  // returns a string.
  EXPECT_GE(descriptor, 0);
  EXPECT_EQ(::write(descriptor, start.data(), start.size()), ssize_t(start.size()));
  // Setting the length past the written bytes makes the file that long without writing the rest;
  // reads there give zero bytes. The test gets a huge file without the time or disk space to fill
  // one.
  EXPECT_EQ(::ftruncate(descriptor, size), 0);
  ::close(descriptor);
  return path;
}

// A document whose entities would expand to about 10^9 references.
std::string EntityExpansion() {
  // The innermost entity is plain text; the ones declared after it consist of references only.
  std::string text = "<?xml version=\"1.0\"?><!DOCTYPE w:wordDocument [<!ENTITY e0 \"lol\">";
  // Each entity names the one before it ten times, so the size grows tenfold at each level: e1
  // stands for 10 copies of e0, e2 for 100 and e9 for 10^9. The file itself stays small, as it
  // holds only ninety such references.
  for (int i = 1; i <= 9; i++) {
    text += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; j++) text += "&e" + std::to_string(i - 1) + ";";
    text += "\">";
  }
  // The largest entity is used both in the title and in the body text, so neither the properties
  // nor the stories can be read without meeting it.
  text +=
      std::string("]><w:wordDocument ") + kWord2003Namespaces +
      "><o:DocumentProperties><o:Title>&e9;</o:Title></o:DocumentProperties><w:body><w:p><w:r><w:t>&e9;</w:t>"
      "</w:r></w:p></w:body></w:wordDocument>";
  return text;
}

// The fixture adds nothing to its base; it gives these tests a suite name of their own.
class Word2003ReaderTest : public Word2003Test {};

// Each file goes through two independent questions: whether the Word 2003 importer's own check
// accepts it, and which importer the table picks for it. The namespace decides and not the prefix,
// so a root with prefix x is accepted while prefix w on another namespace is refused.
TEST_F(Word2003ReaderTest, ContentCheckAcceptsOnlyAWordDocumentRootedFile) {
  struct CheckCase {
    const char* name;
    std::string bytes;  // empty: the docx package
    int16_t status;     // 0 accepted; 1 refused with some code
    const char* row;    // the row identification chooses, or null for none of these
  };
  const std::string document = Word2003Document("", "", "<w:p><w:r><w:t>x</w:t></w:r></w:p>");
  // The case with leading blanks drops the first 21 characters, the length of an XML declaration
  // that states only version 1.0. XML allows a declaration only at the very start of a file, so
  // blanks before it would make the file malformed and test something else.
  const std::vector<CheckCase> cases = {
      {"Word 2003", document, 0, "Word2003"},
      {"byte-order mark", "\xEF\xBB\xBF" + document, 0, "Word2003"},
      {"blanks before the root", " \r\n\t" + document.substr(21), 0, "Word2003"},
      {"a .docx", "", kFileInaccessible, "Word2007"},
      {"PDF", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", kFileInaccessible, "PDF"},
      {"plain text", "Just some words.\n", kFileInaccessible, "Text"},
      {"other prefix",
       "<x:wordDocument "
       "xmlns:x=\"http://schemas.microsoft.com/office/word/2003/wordml\"><x:body/></x:wordDocument>",
       0, "Word2003"},
      {"the prefix w on another namespace",
       "<w:wordDocument xmlns:w=\"urn:not-word\"><w:body/></w:wordDocument>", kFileInaccessible, "Text"},
      {"w:document in plain XML", WordDocument("<w:body/>"), kFileInaccessible, "Text"},
      {"malformed", Word2003Root("<w:body><w:p>"), 1, "Text"},
      {"empty", "", kFileInaccessible, nullptr},
  };
  CImporterTable importers(kTestImporters);
  for (size_t i = 0; i < cases.size(); i++) {
    const CheckCase& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string path;
    // The package is chosen by the case's name and not by its empty bytes, because the case named
    // empty has no bytes either and needs a real file of length zero.
    if (std::string(c.name) == "a .docx")
      path = packages.PackFixture("minimal");
    else
      path = WriteFile("check" + std::to_string(i) + ".xml", c.bytes);

    ImportDriver driver;
    CWinWord2003Importer* importer = NewWord2003Importer();
    gQuiet = 1;
    int16_t status = driver.CheckFile(importer, path);
    gQuiet = 0;
    Dispose(&importer);
    // A status of 1 in the table stands for any refusal, so the malformed file may be refused with
    // whatever code the parser's failure brings.
    if (c.status == 1)
      EXPECT_NE(status, 0);
    else
      EXPECT_EQ(status, c.status);

    // Alerts from the content check are dropped here, so the test for none at the end of the loop
    // speaks of identification alone.
    ForgetAlerts();
    UniName name;
    char folder[512];
    SplitPath(path.c_str(), &name, folder, 0);
    int32_t row = -1;
    // Identification may fail by throwing instead of returning a row. Both outcomes count as no
    // row chosen, so one bad case doesn't end the loop.
    try {
      row = importers.Identify(-1, &name, folder);
    } catch (const CFail&) {
      row = -1;
    }
    if (c.row) {
      // The expected row is looked up by name, so the importers may change places in the table
      // without breaking the test.
      int32_t expected = -1;
      importers.FindByName(c.row, &expected);
      EXPECT_EQ(row, expected);
    } else {
      // Here it only matters that the Word 2003 importer doesn't claim the file; whichever other
      // row is chosen, or none, is accepted.
      int32_t word2003 = -1;
      importers.FindByName("Word2003", &word2003);
      EXPECT_NE(row, word2003);
    }
    EXPECT_TRUE(Alerts().empty());
  }
}

// The content check and the document start each refuse the file by themselves, with different
// codes, so the start doesn't rely on the check having run before it.
TEST_F(Word2003ReaderTest, AHugeFileIsRefusedUnread) {
  // The size is 300 times 2^20, or 314,572,800 bytes. The file opens with a proper Word 2003 root,
  // so its first bytes alone give no reason to refuse it.
  std::string path = SparseFile(packages.Folder() + "/huge.xml", Word2003Root("<w:body/>"), off_t(300) << 20);
  auto start = std::chrono::steady_clock::now();
  ImportDriver driver;
  CWinWord2003Importer* importer = NewWord2003Importer();
  EXPECT_EQ(driver.CheckFile(importer, path), kFileInaccessible);
  Dispose(&importer);
  importer = NewWord2003Importer();
  EXPECT_EQ(driver.BeginDocument(importer, path), kInvalid);
  // The end of the document is sent even after a failed start, as it is after a good one, before
  // the importer is disposed of.
  driver.Send(importer, kEndDocument, 0);
  Dispose(&importer);
  // The limit covers both attempts together. The steady clock is used because a change of the
  // system time can't disturb it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// An external DTD is never read; a file that declares entities, whatever
// they would bring, is refused as a malformed one is, by the content check
// and by the document start.
TEST_F(Word2003ReaderTest, NoExternalEntityOrDtdIsReadAndADocumentThatDeclaresEntitiesIsRefused) {
  // The marker word stands only in this file, so finding it in the title or in a story would prove
  // that the parser had followed the reference.
  std::string secret = WriteFile("secret.txt", "SECRET-CONTENT");
  std::string url = "file://" + secret;
  struct Case {
    const char* name;
    std::string bytes;
    // Whether the document is still converted. Merely naming an external DTD doesn't prevent that;
    // declaring an entity inside the document does, even a small harmless one.
    bool converts;
  };
  // Each document puts its own declaration and DOCTYPE in front, so the 21 characters of the
  // builder's XML declaration are cut off; a second declaration further on would be malformed.
  const std::vector<Case> documents = {
      {"external DTD",
       "<?xml version=\"1.0\"?><!DOCTYPE w:wordDocument SYSTEM \"" + url + "\">" +
           Word2003Document("<o:Title>T</o:Title>", "", "<w:p/>").substr(21),
       true},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE w:wordDocument [<!ENTITY s SYSTEM \"" + url + "\">]>" +
           Word2003Document("<o:Title>&s;</o:Title>", "", "<w:p><w:r><w:t>&s;</w:t></w:r></w:p>").substr(21),
       false},
      {"entity expansion", EntityExpansion(), false},
      {"entities that refer to each other",
       "<?xml version=\"1.0\"?><!DOCTYPE w:wordDocument [<!ENTITY a \"aa\"><!ENTITY b \"&a;&a;\">]>" +
           Word2003Document(
               "", "",
               "<w:p><w:r><w:t>&b;</w:t></w:r><aml:annotation aml:id=\"1\" w:type=\"Word.Insertion\" "
               "aml:author=\"&b;\"><aml:content><w:r><w:t>i</w:t></w:r></aml:content>"
               "</aml:annotation></w:p>")
               .substr(21),
       false},
  };
  for (const Case& c : documents) {
    SCOPED_TRACE(c.name);
    ForgetAlerts();
    std::string path = WriteFile("hostile.xml", c.bytes);
    auto start = std::chrono::steady_clock::now();
    ImportDriver driver;
    CWinWord2003Importer* importer = NewWord2003Importer();
    EXPECT_EQ(driver.CheckFile(importer, path), c.converts ? 0 : kSilentAbort);
    Dispose(&importer);
    // The check and the conversion each start with no alerts, so the list compared below holds
    // only what the conversion reported. A new importer is made as well, so no state is carried
    // over from the check.
    ForgetAlerts();
    importer = NewWord2003Importer();
    int16_t status = driver.Drain(importer, path);
    Dispose(&importer);
    // The time covers the check and the conversion. Expanding the nested entities in full would
    // mean 10^9 copies of the text, so a reader that tried would overrun the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(status, c.converts ? 0 : kSilentAbort);
    // The whole list is compared, so a refusal must be reported exactly once and a converted
    // document must raise no alert.
    EXPECT_EQ(Alerts(), c.converts ? std::vector<std::string>{}
                                   : std::vector<std::string>{"Entity declarations are not accepted"});
    // The title and the stories are searched separately because they reach the engine by different
    // ways: the title in the document block, the text in the stories.
    EXPECT_EQ(std::string(driver.Block().head.originalTitle).find("SECRET"), std::string::npos);
    EXPECT_EQ(driver.Dump().find("SECRET"), std::string::npos);
  }
}

// The walk that gathers the authors of annotations passes entity references
// by, as a tree whose declarations stood would hold them, never entering the
// declaration a reference holds as its child.
TEST_F(Word2003ReaderTest, TheAuthorsWalkPassesEntityReferencesBy) {
  // References stand in five places: before and after the paragraph, at its start and end, and
  // within the annotation's content. The walk thus meets them at several depths and as first and
  // last child.
  const std::string bytes =
      "<?xml version=\"1.0\"?><!DOCTYPE w:wordDocument [<!ENTITY a \"aa\"><!ENTITY b \"&a;&a;\">]>" +
      Word2003Document("", "",
                       "&b;<w:p>&b;<aml:annotation aml:id=\"1\" w:type=\"Word.Insertion\" aml:author=\"Ann\">"
                       "<aml:content>&b;<w:r><w:t>i</w:t></w:r></aml:content></aml:annotation>&b;</w:p>&b;")
          .substr(21);
  // The tree is parsed by libxml2 directly, since the importer refuses a document that declares
  // entities. Without the option that substitutes entities, the parser leaves reference nodes in
  // the tree, which this test needs; the option given only forbids network access.
  xmlDocPtr tree = xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(tree, nullptr);
  ImportDriver driver;
  CWinWord2003Importer* importer = NewWord2003Importer();
  // An ordinary document is started first, so that the importer is at work and the block has an
  // author table for the walk to fill. That document has no authors, so whatever is counted below
  // comes from the other tree.
  ASSERT_EQ(driver.BeginDocument(importer, WriteFile("plain.xml", Word2003Document("", "", "<w:p/>"))), 0);
  importer->CollectAuthors(xmlDocGetRootElement(tree));
  CAuthorArray* authors = driver.Block().authors;
  // One author means that the walk went on past the references before the annotation and still
  // reached it. The author table counts from 1.
  ASSERT_EQ(authors->GetCount(), 1);
  EXPECT_STREQ(authors->Get(1), "Ann");
  driver.Send(importer, kEndDocument, 0);
  Dispose(&importer);
  // The tree belongs to the test and not to the importer, so it is freed here.
  xmlFreeDoc(tree);
}

TEST_F(Word2003ReaderTest, TheDocumentStartRefusesWhatIsNoWordDocument) {
  struct BeginCase {
    const char* name;
    std::string bytes;
    int16_t status;
  };
  // The code tells the kinds of failure apart. Text that isn't XML, an empty file and a wrong root
  // give kInvalid; a right root without a body as its direct child gives kNoMemory; XML that
  // breaks off gives kSilentAbort, the only one that comes with an alert.
  const std::vector<BeginCase> cases = {
      {"w:document", WordDocument("<w:body/>"), kInvalid},
      {"not XML", "plain text", kInvalid},
      {"empty", "", kInvalid},
      {"no body", Word2003Root("<w:docPr/>"), kNoMemory},
      {"body deeper down", Word2003Root("<w:docPr><w:body/></w:docPr>"), kNoMemory},
      {"malformed", Word2003Root("<w:body>"), kSilentAbort},
  };
  for (const BeginCase& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetAlerts();
    ImportDriver driver;
    CWinWord2003Importer* importer = NewWord2003Importer();
    EXPECT_EQ(driver.BeginDocument(importer, WriteFile("begin.xml", c.bytes)), c.status);
    driver.Send(importer, kEndDocument, 0);
    Dispose(&importer);
    // Only the malformed file is reported, with the parser's message.
    EXPECT_EQ(Alerts().size(), c.status == kSilentAbort ? 1u : 0u);
  }
}

TEST_F(Word2003ReaderTest, TheDocumentStartClosesAnOpenPackage) {
  ImportDriver driver;
  // The relationships table is global, so a package left open by one import would still be there
  // when the next begins. The test opens one by hand to bring about that state.
  ASSERT_EQ(gRelationshipsTable->Open(packages.PackFixture("minimal").c_str(), "word"), 0);
  ASSERT_NE(gRelationshipsTable->package, nullptr);
  CWinWord2003Importer* importer = NewWord2003Importer();
  ASSERT_EQ(driver.BeginDocument(importer, WriteFile("doc.xml", Word2003Document("", "", "<w:p/>"))), 0);
  // After the start the document lives in the importer's own tree, and the shared table no longer
  // holds the other file's package.
  EXPECT_EQ(gRelationshipsTable->package, nullptr);
  EXPECT_NE(importer->fTree.fDocument, nullptr);
  driver.Send(importer, kEndDocument, 0);
  Dispose(&importer);
}

// The three sections have different page sizes, so the page in the block shows which one was used:
// 11000 by 15000 is the first. The header that stands outside any section properties is there to
// show that only those within them become header stories.
TEST_F(Word2003ReaderTest, ThePageHoldsTheFirstSectionAndStoriesComeFromTheBody) {
  const std::string body =
      "<wx:sect><w:p><w:r><w:t>One</w:t></w:r><w:r><w:footnote><w:p><w:r><w:t>Note</w:t></w:r></w:p>"
      "</w:footnote></w:r></w:p>"
      "<w:p><w:pPr><w:sectPr><w:hdr><w:p><w:r><w:t>Untyped</w:t></w:r></w:p></w:hdr>"
      "<w:hdr w:type=\"even\"><w:p><w:r><w:t>Even</w:t></w:r></w:p></w:hdr>"
      "<w:ftr w:type=\"first\"><w:p><w:r><w:t>First footer</w:t></w:r></w:p></w:ftr>"
      "<w:pgSz w:w=\"11000\" w:h=\"15000\"/></w:sectPr></w:pPr></w:p></wx:sect>"
      "<wx:sect><w:p><w:r><w:t>Two</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12000\" w:h=\"16000\"/></w:sectPr></w:pPr></w:p></wx:sect>"
      "<wx:sect><w:p><w:r><w:t>Three</w:t></w:r></w:p><w:hdr><w:p><w:r><w:t>Stray</w:t></w:r></w:p></w:hdr>"
      "<w:sectPr><w:pgSz w:w=\"13000\" w:h=\"17000\"/></w:sectPr></wx:sect>";
  ImportDriver driver;
  CWinWord2003Importer* importer = NewWord2003Importer();
  std::string path = WriteFile("three.xml", Word2003Document("", "", body));
  ASSERT_EQ(driver.BeginDocument(importer, path), 0);
  EXPECT_EQ(driver.Block().page.pageWidth, 11000);
  EXPECT_EQ(driver.Block().page.pageHeight, 15000);
  // The untyped and the even header count, the stray one does not.
  EXPECT_EQ(importer->fStoryRoots.fHeaders->GetCount(), 2);
  EXPECT_EQ(importer->fStoryRoots.fFooters->GetCount(), 1);
  EXPECT_EQ(importer->fStoryRoots.fFootnotes->GetCount(), 1);
  EXPECT_EQ(importer->fStoryRoots.fComments->GetCount(), 0);
  driver.Send(importer, kEndDocument, 0);
  Dispose(&importer);

  // The first driver only starts and ends the document to look at the importer's roots; a second
  // import runs it through to collect the stories.
  ImportDriver drain;
  importer = NewWord2003Importer();
  ASSERT_EQ(drain.Drain(importer, path), 0);
  Dispose(&importer);
  std::vector<const ImportStory*> headers = StoriesOf(drain, kHeaderStory);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0]->storyType, 1);  // a w:hdr without type is a default header
  // Stream prints a control character as its decimal code in brackets, so [13] is the carriage
  // return that ends the paragraph.
  EXPECT_EQ(Stream(*headers[0]), "Untyped[13]");
  // The story types seen here are 1 for the default, 2 for even pages and, for the footer below, 0
  // for the first page.
  EXPECT_EQ(headers[1]->storyType, 2);
  std::vector<const ImportStory*> footers = StoriesOf(drain, kFooterStory);
  ASSERT_EQ(footers.size(), 1u);
  EXPECT_EQ(footers[0]->storyType, 0);
  std::vector<const ImportStory*> notes = StoriesOf(drain, kFootnoteStory);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(Stream(*notes[0]), "Note[13]");
  EXPECT_TRUE(StoriesOf(drain, kCommentStory).empty());
  ASSERT_FALSE(drain.stories.empty());
  // The main story runs through all the sections, while text that became a header or a note must
  // not appear in it a second time.
  std::string main = Stream(drain.stories[0]);
  EXPECT_NE(main.find("One"), std::string::npos) << main;
  EXPECT_NE(main.find("Three"), std::string::npos) << main;
  EXPECT_EQ(main.find("Untyped"), std::string::npos) << main;
  EXPECT_EQ(main.find("Note"), std::string::npos) << main;
}

// A comment is a story of its own with its author, identifier, date and
// initials; the text keeps its range's marks and, where the comment stands, a
// reference, whether the comment stands in a run or beside the runs.
TEST_F(Word2003ReaderTest, AnnotationsGiveRevisionsBookmarksAndCommentStories) {
  // The body holds each kind of annotation once or more. Comment 4 stands inside a run, between x
  // and y, comment 5 beside the runs, and comment 6 has no content.
  const std::string body =
      "<w:p><w:r><w:t>Kept </w:t></w:r>"
      "<aml:annotation aml:id=\"1\" w:type=\"Word.Insertion\" aml:author=\"Ann\" "
      "aml:createdate=\"2005-01-02T10:00:00Z\"><aml:content><w:r><w:t>inserted</w:t></w:r></aml:content>"
      "</aml:annotation>"
      "<aml:annotation aml:id=\"2\" w:type=\"Word.Deletion\" aml:author=\"Bob\"><aml:content><w:r>"
      "<w:delText>gone</w:delText></w:r></aml:content></aml:annotation>"
      "<aml:annotation aml:id=\"3\" w:type=\"Word.Bookmark.Start\" "
      "w:name=\"mark\"/><w:r><w:t>marked</w:t></w:r>"
      "<aml:annotation aml:id=\"3\" w:type=\"Word.Bookmark.End\"/>"
      "<aml:annotation aml:id=\"4\" w:type=\"Word.Comment.Start\"/><w:r><w:t>said</w:t></w:r>"
      "<aml:annotation aml:id=\"4\" w:type=\"Word.Comment.End\"/>"
      "<w:r><w:t>x</w:t><aml:annotation aml:id=\"4\" w:type=\"Word.Comment\" aml:author=\"Cy\" "
      "aml:createdate=\"2005-01-02T10:00:00Z\" w:initials=\"CY\"><aml:content><w:p><w:r><w:annotationRef/>"
      "</w:r><w:r><w:t>A comment</w:t></w:r></w:p><w:p><w:r><w:t>goes on</w:t></w:r></w:p></aml:content>"
      "</aml:annotation><w:t>y</w:t></w:r>"
      "<aml:annotation aml:id=\"5\" w:type=\"Word.Comment\" aml:author=\"Bob\"><aml:content><w:p><w:r>"
      "<w:t>Another</w:t></w:r></w:p></aml:content></aml:annotation>"
      "<aml:annotation aml:id=\"6\" w:type=\"Word.Comment\" aml:author=\"Bob\"/></w:p>";
  ImportDriver driver;
  CWinWord2003Importer* importer = NewWord2003Importer();
  ASSERT_EQ(driver.Drain(importer, WriteFile("annotations.xml", Word2003Document("", "", body))), 0);
  Dispose(&importer);
  ASSERT_FALSE(driver.stories.empty());
  struct Expected {
    std::u16string units;
    int32_t txtData;
    int16_t revision;
    // Zero means that the id is not compared.
    int32_t id;  // of the revision, for a comment's range mark
  };
  // A comment without content has no story, and no reference; each reference
  // is a chunk of its own that names its comment's story.
  const std::vector<Expected> expected = {
      {u"Kept ", 0, 0, 0},
      {u"inserted", 0, 2, 0},
      {u"gone", 0, 1, 0},
      {u"mark", 80, 0, 0},
      {u"marked", 0, 0, 0},
      {u"mark", 81, 0, 0},
      {u"\x1D", 82, 0, 4},
      {u"said", 0, 0, 0},
      {u"\x1D", 83, 0, 4},
      {u"x", 0, 0, 0},
      {u"\x0E", NamedStoryData(1), 0, 0},
      {u"y", 0, 0, 0},
      {u"\x0E", NamedStoryData(2), 0, 0},
      {u"\r", 0, 0, 0},
  };
  const ImportStory& main = driver.stories[0];
  // The count is asserted first because the loop indexes the chunks by the expected list.
  ASSERT_EQ(main.chunks.size(), expected.size()) << driver.Dump();
  for (size_t i = 0; i < expected.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(main.chunks[i].units, expected[i].units);
    EXPECT_EQ(main.chunks[i].txtData, expected[i].txtData);
    EXPECT_EQ(main.chunks[i].form->revision.type, expected[i].revision);
    if (expected[i].id != 0) {
      EXPECT_EQ(main.chunks[i].form->revision.id, expected[i].id);
    }
  }
  // The authors come from the body.
  EXPECT_EQ(driver.Block().authors->GetCount(), 3);
  const std::vector<const ImportStory*> comments = StoriesOf(driver, kCommentStory);
  ASSERT_EQ(comments.size(), 2u) << driver.Dump();
  // The annotation reference at the start of the comment is character 0x1D, printed as [29].
  EXPECT_EQ(Stream(*comments[0]), "[29] A comment[13] goes on[13]");
  EXPECT_EQ(Stream(*comments[1]), "Another[13]");
  struct Header {
    int32_t author;  // in the author table: Ann 1, Bob 2, Cy 3
    int32_t id;
    bool dated;
    std::string initials;
  };
  // The second comment has neither date nor initials in the document, which must come out as a
  // zero date and an empty string and not as values left from the first.
  const Header headers[] = {{3, 4, true, "CY"}, {2, 5, false, ""}};
  for (size_t i = 0; i < comments.size(); i++) {
    SCOPED_TRACE(i);
    char name[128] = {};
    // The header is read back from three parts of the story: its type, its mark and its name. The
    // name is copied into a zeroed buffer, and snprintf keeps it terminated if it is too long.
    std::snprintf(name, sizeof name, "%s", comments[i]->storyName.c_str());
    const CommentHeader header = ReadCommentHeader(comments[i]->storyType, comments[i]->storyMark, name);
    EXPECT_EQ(header.author, headers[i].author);
    EXPECT_EQ(header.id, headers[i].id);
    EXPECT_EQ(header.date != 0, headers[i].dated);
    EXPECT_EQ(std::string(header.initials), headers[i].initials);
    // The comment's text is no revision.
    for (const ImportChunk& chunk : comments[i]->chunks) EXPECT_EQ(chunk.form->revision.type, 0);
  }
}

// A Word 2003 bookmark first and last in a simple field stands before and
// after its field run; a comment or a note in a simple field makes it a field
// of items, the reference at its place in the result, naming its story.
TEST_F(Word2003ReaderTest, AnnotationsInASimpleFieldStandAtTheirPlaces) {
  const std::string body =
      "<w:p><w:fldSimple w:instr=\" DATE \"><aml:annotation aml:id=\"3\" w:type=\"Word.Bookmark.Start\" "
      "w:name=\"mark\"/><w:r><w:t>today</w:t></w:r><aml:annotation aml:id=\"3\" "
      "w:type=\"Word.Bookmark.End\"/>"
      "</w:fldSimple></w:p>"
      "<w:p><w:fldSimple w:instr=\" TITLE \"><w:r><w:t>x</w:t><aml:annotation aml:id=\"4\" "
      "w:type=\"Word.Comment\" "
      "aml:author=\"Cy\"><aml:content><w:p><w:r><w:t>A comment</w:t></w:r></w:p></aml:content>"
      "</aml:annotation><w:t>y</w:t></w:r></w:fldSimple></w:p>"
      "<w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r><w:r><w:footnote><w:p><w:r><w:t>Note</w:t>"
      "</w:r></w:p></w:footnote></w:r></w:fldSimple></w:p>";
  ImportDriver driver;
  CWinWord2003Importer* importer = NewWord2003Importer();
  ASSERT_EQ(driver.Drain(importer, WriteFile("fields.xml", Word2003Document("", "", body))), 0);
  Dispose(&importer);
  ASSERT_FALSE(driver.stories.empty());
  // The first field holds only text between its bookmarks, so it becomes a single chunk with
  // instruction and result joined by a brace. The other two are spelled out: 0x18 opens the field,
  // 0x19 parts instruction from result and 0x14 closes it. The comment and the footnote both have
  // number 1, since each kind of story is counted by itself.
  const std::vector<std::pair<std::u16string, int32_t>> expected = {
      {u"mark", 80},
      {u" DATE {today", kFieldRun},
      {u"mark", 81},
      {u"\r", 0},
      {u"\x18", 0},
      {u" TITLE ", 0},
      {u"\x19", 0},
      {u"x", 0},
      {u"\x0E", NamedStoryData(1)},
      {u"y", 0},
      {u"\x14\r", 0},
      {u"\x18", 0},
      {u" PAGE ", 0},
      {u"\x19", 0},
      {u"1", 0},
      {u"\x1B", NamedStoryData(1)},
      {u"\x14\r", 0},
  };
  const ImportStory& main = driver.stories[0];
  ASSERT_EQ(main.chunks.size(), expected.size()) << driver.Dump();
  for (size_t i = 0; i < expected.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(main.chunks[i].units, expected[i].first);
    EXPECT_EQ(main.chunks[i].txtData, expected[i].second);
  }
  const std::vector<const ImportStory*> comments = StoriesOf(driver, kCommentStory);
  ASSERT_EQ(comments.size(), 1u) << driver.Dump();
  EXPECT_EQ(Stream(*comments[0]), "A comment[13]");
  // The note's and the comment's own text is no part of the field around them.
  const std::vector<const ImportStory*> notes = StoriesOf(driver, kFootnoteStory);
  ASSERT_EQ(notes.size(), 1u) << driver.Dump();
  EXPECT_EQ(Stream(*notes[0]), "Note[13]");
}

// A Word 2003 note or comment in a simple field is a story of its own: its
// paragraphs and runs keep their formats, while the field's own runs keep
// their paragraph's.
TEST_F(Word2003ReaderTest, ANoteOrCommentInASimpleFieldKeepsItsFormats) {
  // The opening of a centred paragraph with a bold run, left unclosed so that the note and the
  // comment can each add their own text and closing tags.
  const std::string own = "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>";
  const std::string body =
      "<w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:rPr><w:i/></w:rPr><w:t>1</w:t></w:r><w:r><w:footnote>" +
      own + "Note</w:t></w:r></w:p></w:footnote></w:r></w:fldSimple></w:p>" +
      "<w:p><w:fldSimple w:instr=\" TITLE \"><w:r><w:rPr><w:i/></w:rPr><w:t>x</w:t><aml:annotation "
      "aml:id=\"4\" w:type=\"Word.Comment\" aml:author=\"Cy\"><aml:content>" +
      own + "A comment</w:t></w:r></w:p></aml:content></aml:annotation></w:r></w:fldSimple></w:p>";
  ImportDriver driver;
  CWinWord2003Importer* importer = NewWord2003Importer();
  ASSERT_EQ(driver.Drain(importer, WriteFile("formats.xml", Word2003Document("", "", body))), 0);
  Dispose(&importer);
  struct Case {
    int16_t kind;
    std::u16string text;  // the start of its chunk, which ends the paragraph
  };
  for (const Case& c : {Case{kFootnoteStory, u"Note"}, Case{kCommentStory, u"A comment"}}) {
    SCOPED_TRACE(c.kind);
    const std::vector<const ImportStory*> stories = StoriesOf(driver, c.kind);
    ASSERT_EQ(stories.size(), 1u) << driver.Dump();
    const ImportChunk* text = nullptr;
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The whole chunk would not be equal, because it also holds the paragraph's end.
    for (const ImportChunk& chunk : stories[0]->chunks)
      if (chunk.units.rfind(c.text, 0) == 0) text = &chunk;
    ASSERT_NE(text, nullptr) << driver.Dump();
    EXPECT_NE(text->form->txtFace & kBoldFace, 0u);
    EXPECT_EQ(text->rule->justification, 1);
  }
  // The field's own runs, in italics in the document, are not.
  ASSERT_FALSE(driver.stories.empty());
  // Counted so that the test can't pass merely because neither chunk was found; the two are the 1
  // of the page field and the x of the title field.
  int32_t fieldTexts = 0;
  for (const ImportChunk& chunk : driver.stories[0].chunks) {
    if (chunk.units != u"1" && chunk.units != u"x") continue;
    fieldTexts++;
    EXPECT_EQ(chunk.form->txtFace & kItalicFace, 0u);
  }
  EXPECT_EQ(fieldTexts, 2) << driver.Dump();
}

// The Word 2003 reader shares the property readers: lower-case hexadecimal
// and a number past its field read as in a package.
TEST_F(Word2003ReaderTest, HexadecimalInEitherCaseAndNumbersHeldToTheirFields) {
  const std::string body =
      "<w:p><w:r><w:rPr><w:color w:val=\"ff8000\"/><w:sz w:val=\"13108\"/></w:rPr><w:t>a</w:t></w:r>"
      "<w:r><w:sym w:font=\"Symbol\" w:char=\"f0b7\"/></w:r></w:p>";
  ImportDriver drain;
  CWinWord2003Importer* importer = NewWord2003Importer();
  ASSERT_EQ(drain.Drain(importer, WriteFile("numbers.xml", Word2003Document(nullptr, nullptr, body))), 0);
  Dispose(&importer);
  ASSERT_FALSE(drain.stories.empty());
  const ImportStory& main = drain.stories[0];
  EXPECT_EQ(Stream(main), "a <U+F0B7>[13]");
  ASSERT_FALSE(main.chunks.empty());
  const Form& form = *main.chunks[0].form;
  // Each two-digit component is widened to 16 bits by repeating its byte: ff becomes 0xFFFF, 80
  // becomes 0x8080 and 00 stays 0.
  EXPECT_EQ(form.txtFore.red, 0xFFFF);
  EXPECT_EQ(form.txtFore.green, 0x8080);
  EXPECT_EQ(form.txtFore.blue, 0);
  // The size is scaled on reading, as the result is larger than the 13108 in the document. It is
  // held at 32767, the largest signed 16-bit number, where wrapping round would give a negative
  // size.
  EXPECT_EQ(form.txtSize, 32767);
}

}  // namespace
