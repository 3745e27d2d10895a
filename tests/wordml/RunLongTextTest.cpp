// Long runs, long instructions and right-to-left runs: the text comes whole,
// in order, over as many chunks as it needs, none longer than the task's
// buffer holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ORelationship.h"
#include "model/OItemCodes.h"
#include "tests/wordml/RunTestSupport.h"
#include "wordml/OL_WordML_imp_word2003.h"

namespace {

class RunLongTextTest : public RunTest {
 protected:
  // Every chunk of the main story, joined.
  std::u16string Joined() {
    std::u16string units;
    for (const ImportChunk& chunk : Main().chunks) units += chunk.units;
    return units;
  }
  void ExpectChunksFit(size_t limit) {
    for (const ImportChunk& chunk : Main().chunks) EXPECT_LE(chunk.units.size(), limit);
  }
};

std::u16string Units(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST_F(RunLongTextTest, ARunLongerThanAChunkGoesOnInTheNext) {
  std::string text(40000, 'a');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = char('a' + i % 26);
  Drain("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>" + text + "</w:t></w:r><w:r><w:t>z</w:t></w:r></w:p>");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Joined(), Units(text) + u"z\r");
  ExpectChunksFit(32767);
  const auto& chunks = Main().chunks;
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].units.size(), 32766u);
  // The rest keeps the run's format.
  EXPECT_EQ(chunks[1].form->txtFace & 1u, 1u);
  EXPECT_EQ(chunks[1].txtData, 0);
  EXPECT_EQ(chunks[2].units, u"z\r");
}

TEST_F(RunLongTextTest, ALongRunAfterAControlCharacterIsKept) {
  std::string text(10241, 'x');
  Drain("<w:p><w:r><w:tab/><w:t>" + text + "</w:t></w:r></w:p>");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(Main().chunks.size(), 1u);
  EXPECT_EQ(Main().chunks[0].units, u"\t" + Units(text) + u"\r");
}

TEST_F(RunLongTextTest, AFieldRunWhoseTextGoesOnKeepsItsInstructionInTheFirstPieceOnly) {
  std::string text(33000, 'r');
  Drain("<w:p><w:fldSimple w:instr=\" REF x \"><w:r><w:t>" + text + "</w:t></w:r></w:fldSimple></w:p>");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Joined(), u" REF x {" + Units(text) + u"\r");
  const auto& chunks = Main().chunks;
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].txtData, kFieldRun);
  EXPECT_EQ(chunks[1].txtData, 0);
  EXPECT_EQ(chunks[1].form->fieldType, 1);
}

// A package's relationship reader keeps targets of at most 2048 bytes, so the
// long target is put into the relationships table directly.
TEST_F(RunLongTextTest, AHyperlinkTargetTooLongIsCutAndKeepsItsQuoteAndBrace) {
  ImportDriver session;
  CWinWord2007Importer* importer = NewDocxImporter();
  importer->paramBlock = &session.Block();
  importer->fChunk.fItems =
      static_cast<UniChar*>(NewBlock(uint64_t(kItemUnits) * sizeof(UniChar), __LINE__, "test"));
  importer->fChunk.fControl = static_cast<char*>(NewBlock(kDocxControlBytes, __LINE__, "test"));
  std::string target = "http://example.org/" + std::string(40000, 't');
  ASSERT_EQ(gRelationshipsTable->AddRelationship(
                new CRelationship(DuplicateString("rIdLong"), DuplicateString(target.c_str()), 0)),
            1);
  WordFragment fragment("<w:hyperlink r:id=\"rIdLong\" w:anchor=\"end\"><w:r/></w:hyperlink>");
  xmlNode* run = fragment.First()->children;
  EXPECT_EQ(importer->ReadRunContext(run), 1);
  std::u16string units(importer->fChunk.fItems, importer->fChunk.fItems + importer->fChunk.fItemCount);
  // The target fills the chunk but for its quote, the brace and the paragraph
  // end; the anchor finds no room.
  EXPECT_EQ(units.size(), 32766u);
  EXPECT_EQ(units.substr(0, 31), u"HYPERLINK \"http://example.org/t");
  EXPECT_EQ(units[units.size() - 3], u't');
  EXPECT_EQ(units[units.size() - 2], u'"');
  EXPECT_EQ(units.back(), u'{');
  EXPECT_EQ(units.find(u'"', 11), units.size() - 2);
  EXPECT_EQ(importer->paramBlock->form.txtData, kFieldRun);
  Dispose(&importer);
}

TEST_F(RunLongTextTest, RightToLeftRunsStayWithinTheBuffer) {
  LanguageScope languages;
  // Alternating Latin and Hebrew: a unit of each class in turn.
  std::string text;
  for (int i = 0; i < 20000; i++) text += i % 2 ? "\xD7\x90" : "a";
  Drain("<w:p><w:r><w:rPr><w:lang w:val=\"he-IL\"/></w:rPr><w:t>" + text + "</w:t></w:r></w:p>");
  ASSERT_EQ(status, 0);
  ExpectChunksFit(32767);
  std::u16string units;
  for (const ImportChunk& chunk : Main().chunks) units += chunk.units;
  std::u16string expected;
  for (int i = 0; i < 20000; i++) expected += i % 2 ? u'\x05D0' : u'a';
  EXPECT_EQ(units, expected + u"\r");
}

// A reader orders right-to-left text itself: the copy of an Arabic or Hebrew
// run adds no direction mark around its Latin letters and digits, and keeps
// the marks the document's own text holds.
TEST_F(RunLongTextTest, ArabicAndHebrewCopiesAddNoDirectionMarks) {
  LanguageScope languages;
  struct Case {
    const char* language;
    std::string text;
    std::u16string units;
  } cases[] = {
      {"1025", "ab1\xD8\xA7", u"ab1\x0627\r"},
      {"1025", "\xD8\xA7 2024 abc \xD8\xA7", u"\x0627 2024 abc \x0627\r"},
      {"1037", "(x) 5", u")x( 5\r"},
      // U+202E, x, U+202C, as the document holds them.
      {"1025", "\xE2\x80\xAEx\xE2\x80\xAC\xD8\xA7", u"\x202Ex\x202C\x0627\r"},
      {"1033", "\xE2\x80\xAEx\xE2\x80\xAC", u"\x202Ex\x202C\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Drain(std::string("<w:p><w:r><w:rPr><w:lang w:val=\"") + c.language + "\"/></w:rPr><w:t>" + c.text +
          "</w:t></w:r></w:p>");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(Main().chunks.size(), 1u);
    EXPECT_EQ(Main().chunks[0].units, c.units);
  }
}

}  // namespace
