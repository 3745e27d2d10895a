// What the importer hands on for a note's mark run and a ruby, read back
// from the RTF (and the plain texts) the exporters write of the stories, as
// the engines hand them on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RtfReader.h"
#include "tests/wordml/RtfPlaySupport.h"

namespace {

// The bytes of a Unicode output: the byte-order mark, then the units low byte first.
std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  return bytes;
}

class StoryFormatsRtfTest : public WordMLTest {
 protected:
  // The RTF (or the target's output) of the fixture's main story and of its
  // stories of the kinds.
  std::string Rtf(const std::string& fixture, const std::vector<int16_t>& kinds,
                  int32_t target = RtfPlay::kRtfTarget) {
    RtfPlay play(target);
    play.Import(packages.PackFixture(fixture), kinds);
    EXPECT_EQ(play.imported.Status(), 0);
    EXPECT_EQ(play.driver.Run(), 0);
    return play.driver.Output();
  }
  std::string Text(const std::string& fixture) { return Rtf(fixture, {}, RtfPlay::kTextTarget); }
  std::string Unicode(const std::string& fixture) { return Rtf(fixture, {}, RtfPlay::kUnicodeTarget); }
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

// A ruby's base text is the line's text; its guide text is no text at all.
TEST_F(StoryFormatsRtfTest, ARubyGivesItsBaseTextAloneInEveryTarget) {
  const std::string rtf = Rtf("ruby", {});
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_NE(reader.BodyText().find("Read \xE6\xBC\xA2 and Baseword."), std::string::npos)
      << reader.BodyText();
  EXPECT_EQ(rtf.find("guide"), std::string::npos) << rtf;
  EXPECT_EQ(reader.BodyText().find("\xE3\x81\x8B"), std::string::npos) << reader.BodyText();
  // The 8-bit text has no character for the kanji.
  EXPECT_EQ(Text("ruby"), "Read ? and Baseword.\r\n");
  EXPECT_EQ(Unicode("ruby"), Utf16Bytes(u"Read \u6F22 and Baseword.\r\n"));
}

}  // namespace
