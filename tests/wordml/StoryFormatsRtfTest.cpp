// What the importer hands on for a note's mark run, for a note's paragraphs
// and for the cells of a table whose style has conditional formats, read back
// from the RTF the exporter writes of the stories, as the engines hand them on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/RtfReader.h"
#include "tests/wordml/RtfPlaySupport.h"

namespace {

class StoryFormatsRtfTest : public WordMLTest {
 protected:
  // The RTF of the fixture's main story and of its stories of the kinds.
  std::string Rtf(const std::string& fixture, const std::vector<int16_t>& kinds) {
    RtfPlay play;
    play.Import(packages.PackFixture(fixture), kinds);
    EXPECT_EQ(play.imported.Status(), 0);
    EXPECT_EQ(play.driver.Run(), 0);
    return play.driver.Output();
  }

  // The control words of the innermost group whose own text is the text
  // (the run that holds it); none when no group holds it alone.
  static std::set<std::string> RunWords(const RtfReader& reader, const std::string& text) {
    std::set<std::string> words;
    const RtfGroup* run = nullptr;
    for (const RtfGroup& group : reader.Groups())
      if (group.text == text && (!run || group.depth > run->depth)) run = &group;
    if (!run) return words;
    for (const RtfWord& word : reader.Words())
      if (word.offset > run->begin && word.offset < run->end && word.depth == run->depth)
        words.insert(word.hasParameter ? word.name + std::to_string(word.parameter) : word.name);
    return words;
  }
};

TEST_F(StoryFormatsRtfTest, TextAfterANoteMarkInItsRunStaysInTheNote) {
  const std::string rtf = Rtf("note-mark-text", {kFootnoteStory, kEndnoteStory});
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  std::vector<std::string> notes = reader.DestinationTexts("footnote");
  ASSERT_EQ(notes.size(), 2u) << rtf;
  EXPECT_NE(notes[0].find("A tachyon walks into a bar."), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("Fin."), std::string::npos) << notes[1];
  // The run's text follows the note's own mark (whose form the engine gives:
  // this play hands the run on whole), inside the note.
  EXPECT_NE(notes[0].find("\x02 A tachyon walks into a bar."), std::string::npos) << rtf;
  EXPECT_NE(notes[1].find("\x03 Fin."), std::string::npos) << rtf;
  EXPECT_EQ(reader.BodyText().find("tachyon"), std::string::npos) << reader.BodyText();
  EXPECT_NE(reader.BodyText().find("Ouch, then."), std::string::npos) << reader.BodyText();
}

// Each paragraph of a note stays a paragraph in its group: a mark between two,
// none after the last, which the group ends.
TEST_F(StoryFormatsRtfTest, ANotesParagraphsStayParagraphs) {
  const std::string rtf = Rtf("note-paragraphs", {kFootnoteStory, kEndnoteStory});
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  std::vector<std::string> notes = reader.DestinationTexts("footnote");
  ASSERT_EQ(notes.size(), 2u) << rtf;
  EXPECT_EQ(notes[0], " Footfirst paragraph.\nFootsecond paragraph.") << rtf;
  EXPECT_EQ(notes[1], " Endfirst paragraph.\nEndsecond paragraph.\nEndthird paragraph.") << rtf;
  EXPECT_EQ(reader.BodyText(), "Text and more.\n");
}

}  // namespace
