// Word 2003 twins of .docx fixtures: the constructs both vocabularies share
// give the same stories and chunks through the driver, and their comments the
// same RTF, TEXT and Unicode text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <regex>
#include <string>

#include "model/OStory.h"
#include "tests/support/RtfReader.h"
#include "tests/wordml/RtfPlaySupport.h"
#include "tests/wordml/Word2003TestSupport.h"

namespace {

// The stories of the kinds, dumped, with every element identity and font
// number replaced by its rank of first appearance (two trees, and two font
// tables, number theirs apart).
std::string Normalized(const ImportDriver& driver, const std::vector<int16_t>& kinds, bool formats) {
  std::string text;
  for (const ImportStory& story : driver.stories) {
    if (std::find(kinds.begin(), kinds.end(), story.kind) == kinds.end()) continue;
    ImportDriver single;
    single.stories.push_back(ImportStory());
    ImportStory& copy = single.stories.back();
    copy.kind = story.kind;
    copy.storyType = story.storyType;
    copy.storyMark = story.storyMark;
    copy.storyName = story.storyName;
    for (const ImportChunk& chunk : story.chunks) {
      ImportChunk kept;
      kept.units = chunk.units;
      kept.txtData = chunk.txtData;
      if (formats && chunk.form) {
        kept.form = std::make_unique<Form>(*chunk.form);
        kept.rule = std::make_unique<Rule>(*chunk.rule);
        kept.page = std::make_unique<Page>(*chunk.page);
      }
      copy.chunks.push_back(std::move(kept));
    }
    text += single.Dump(formats);
  }
  std::map<std::string, int> ranks;
  std::regex identity("(unique |mark=|txtFont[A-Za-z]*=)([0-9]+)");
  std::string result;
  auto begin = std::sregex_iterator(text.begin(), text.end(), identity);
  size_t at = 0;
  for (auto match = begin; match != std::sregex_iterator(); ++match) {
    result += text.substr(at, size_t(match->position()) - at);
    std::string number = (*match)[2];
    if (number != "0" && !ranks.count(number)) ranks[number] = int(ranks.size()) + 1;
    result += (*match)[1].str() + (number == "0" ? "0" : "#" + std::to_string(ranks[number]));
    at = size_t(match->position() + match->length());
  }
  return result + text.substr(at);
}

class Word2003TwinTest : public Word2003Test {
 protected:
  void DrainBoth(const std::string& docxFixture, const std::string& wordFixture) {
    CWinWord2007Importer* importer = NewDocxImporter();
    ASSERT_EQ(docx.Drain(importer, packages.PackFixture(docxFixture)), 0);
    Dispose(&importer);
    CWinWord2003Importer* reader = NewWord2003Importer();
    ASSERT_EQ(word.Drain(reader, FixturePath(wordFixture)), 0);
    Dispose(&reader);
  }

  ImportDriver docx;
  ImportDriver word;
};

TEST_F(Word2003TwinTest, TheSectionsTwinConvertsLikeItsPackage) {
  DrainBoth("sections", "sections.xml");
  const std::vector<int16_t> shared = {kMainStory, kHeaderStory, kFooterStory, kGraphicStory};
  EXPECT_EQ(Normalized(word, shared, false), Normalized(docx, shared, false));
  // The package's footnotes part holds notes that no run refers to; the
  // Word 2003 note is the one inside the run.
  std::vector<const ImportStory*> docxNotes = StoriesOf(docx, kFootnoteStory);
  std::vector<const ImportStory*> wordNotes = StoriesOf(word, kFootnoteStory);
  ASSERT_FALSE(docxNotes.empty());
  ASSERT_EQ(wordNotes.size(), 1u);
  EXPECT_EQ(Stream(*wordNotes[0]), Stream(*docxNotes[0]));
  // The twin holds none of the package's comments.
  EXPECT_TRUE(StoriesOf(word, kCommentStory).empty());
  // Each chunk of the main story carries its section's page.
  const ImportStory& docxMain = docx.stories[0];
  const ImportStory& wordMain = word.stories[0];
  ASSERT_EQ(docxMain.chunks.size(), wordMain.chunks.size());
  for (size_t i = 0; i < docxMain.chunks.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wordMain.chunks[i].page->pageWidth, docxMain.chunks[i].page->pageWidth);
    EXPECT_EQ(wordMain.chunks[i].page->pageHeight, docxMain.chunks[i].page->pageHeight);
  }
  EXPECT_STREQ(word.Block().head.originalTitle, "Sections");
}

TEST_F(Word2003TwinTest, StylesFontsListsAndTablesConvertLikeTheirPackage) {
  DrainBoth("constructs", "constructs.xml");
  EXPECT_EQ(Normalized(word, {kMainStory}, true), Normalized(docx, {kMainStory}, true));
  const ParamBlock& a = word.Block();
  const ParamBlock& b = docx.Block();
  EXPECT_EQ(a.listDefCount, b.listDefCount);
  EXPECT_EQ(a.listOvrCount, b.listOvrCount);
  EXPECT_GT(a.listDefCount, 0);
  EXPECT_EQ(a.head.defaultTabWidth, 720);
}

// What a target makes of a fixture, read by the importer: the comment
// stories, then the main story.
std::string Played(CImporter* importer, const std::string& path, int32_t target) {
  RtfPlay play(target, true);
  play.Import(importer, path, {kCommentStory});
  if (play.imported.Status() != 0) return "";
  // The document's authors, as the engines hand them on.
  if (CAuthorArray* authors = play.imported.Block().authors)
    for (int16_t i = 1; i <= authors->GetCount(); i++) AddAuthor(authors->Get(i), play.driver.Block());
  if (play.driver.Run() != 0) return "";
  return play.driver.Output();
}

// Each comment is written where it stands, named by its author's initials and
// name, its range's identifier and its date, and its range's marks name it,
// whether it stands in a run or beside the runs, and whether its text holds a
// comment mark or not: every target writes it as it writes the package's.
TEST_F(Word2003TwinTest, CommentsKeepTheirAuthorsDatesAndRangesLikeThePackages) {
  const std::string package = packages.PackFixture("comment-authors");
  const std::string file = FixturePath("comment-authors.xml");
  const std::string rtf = Played(NewWord2003Importer(), file, RtfPlay::kRtfTarget);
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  const std::vector<std::string> sequence = CommentMarks(reader);
  EXPECT_EQ(sequence, kCommentAuthorsMarks) << rtf;
  EXPECT_EQ(reader.DestinationTexts("annotation"),
            (std::vector<std::string>{"First note\n", "Second note\n"}))
      << rtf;
  EXPECT_EQ(reader.BodyText(), "Before checked and marked.\n") << rtf;
  for (int32_t target : {RtfPlay::kRtfTarget, RtfPlay::kTextTarget, RtfPlay::kUnicodeTarget}) {
    SCOPED_TRACE(target);
    const std::string word = Played(NewWord2003Importer(), file, target);
    EXPECT_FALSE(word.empty());
    EXPECT_EQ(word, Played(NewDocxImporter(), package, target));
  }
}

}  // namespace

// A Word 2003 note or comment stands where it is written, the story of its
// own element: two footnotes and two comments, each at its own place.
TEST_F(Word2003TwinTest, InlineNotesAndCommentsStandWhereTheyAreWritten) {
  auto comment = [](const char* id, const char* author, const char* range, const char* text) {
    return std::string("<aml:annotation aml:id=\"") + id + "\" w:type=\"Word.Comment.Start\"/><w:r><w:t>" +
           range + "</w:t></w:r><aml:annotation aml:id=\"" + id +
           "\" w:type=\"Word.Comment.End\"/><w:r><aml:annotation " + "aml:id=\"" + id + "\" aml:author=\"" +
           author + "\" w:type=\"Word.Comment\"><aml:content><w:p><w:r><w:t>" + text +
           "</w:t></w:r></w:p></aml:content></aml:annotation></w:r>";
  };
  auto footnote = [](const char* before, const char* text) {
    return std::string("<w:r><w:t>") + before +
           "</w:t></w:r><w:r><w:footnote><w:p><w:r><w:footnoteRef/></w:r>" +
           "<w:r><w:t xml:space=\"preserve\"> " + text + "</w:t></w:r></w:p></w:footnote></w:r>";
  };
  const std::string body = "<wx:sect><w:p>" + footnote("First", "Note of First") + "</w:p><w:p>" +
                           comment("7", "Alice", "one", "Comment on one") + "</w:p><w:p>" +
                           footnote("Second", "Note of Second") +
                           comment("3", "Bob", "two", "Comment on two") +
                           "</w:p><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></wx:sect>";
  RtfPlay play(RtfPlay::kRtfTarget, true);
  play.Import(NewWord2003Importer(), WriteFile("inline.xml", Word2003Document("", "", body)),
              {kCommentStory, kFootnoteStory});
  ASSERT_EQ(play.imported.Status(), 0);
  if (CAuthorArray* authors = play.imported.Block().authors)
    for (int16_t i = 1; i <= authors->GetCount(); i++) AddAuthor(authors->Get(i), play.driver.Block());
  ASSERT_EQ(play.driver.Run(), 0);
  const std::string rtf = play.driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  std::vector<std::string> marks;
  for (const RtfGroup& group : reader.Groups())
    for (const char* name : {"atrfstart", "atnauthor", "annotation", "atnref", "footnote"})
      if (group.destination == name) marks.push_back(group.destination + " " + group.text);
  EXPECT_EQ(marks, (std::vector<std::string>{"footnote  Note of First", "atrfstart 7", "atnauthor Alice",
                                             "annotation Comment on one\n", "atnref 7",
                                             "footnote  Note of Second", "atrfstart 3", "atnauthor Bob",
                                             "annotation Comment on two\n", "atnref 3"}))
      << rtf;
}
