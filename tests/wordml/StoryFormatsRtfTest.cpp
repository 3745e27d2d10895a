// What the importer hands on for a note's mark run, for a note's paragraphs,
// a ruby, a tracked move and the cells of a table whose style has conditional
// formats, read back from the RTF (and the plain texts) the exporters write of
// the stories, as the engines hand them on.
#include <gtest/gtest.h>

#include <set>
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

  // The control words of each run that holds just the text, in document
  // order: of each group whose own text it is and that holds no such group.
  static std::vector<std::set<std::string>> EachRunWords(const RtfReader& reader, const std::string& text) {
    std::vector<std::set<std::string>> runs;
    const std::vector<RtfGroup>& groups = reader.Groups();
    for (size_t i = 0; i < groups.size(); i++) {
      const RtfGroup& group = groups[i];
      if (group.text != text) continue;
      // A group inside it that holds the same text is the run.
      if (i + 1 < groups.size() && groups[i + 1].begin < group.end && groups[i + 1].text == text) continue;
      std::set<std::string> words;
      for (const RtfWord& word : reader.Words())
        if (word.offset > group.begin && word.offset < group.end && word.depth == group.depth)
          words.insert(word.hasParameter ? word.name + std::to_string(word.parameter) : word.name);
      runs.push_back(words);
    }
    return runs;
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

// The text of a move stands as a deletion where it was and as an insertion
// where it went, with its author and date, as deletions and insertions do.
TEST_F(StoryFormatsRtfTest, AMoveIsADeletionAndAnInsertion) {
  const std::string rtf = Rtf("tracked-moves", {});
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  const int32_t from = (124 << 20) | (5 << 16) | (6 << 11) | (7 << 6) | 8;
  const int32_t to = (124 << 20) | (5 << 16) | (6 << 11) | (7 << 6) | 9;
  const std::vector<std::set<std::string>> moved = EachRunWords(reader, "moved words");
  ASSERT_EQ(moved.size(), 2u) << rtf;
  EXPECT_TRUE(moved[0].count("deleted") && moved[0].count("revauthdel1") &&
              moved[0].count("revdttmdel" + std::to_string(from)) && !moved[0].count("revised"))
      << rtf;
  EXPECT_TRUE(moved[1].count("revised") && moved[1].count("revauth2") &&
              moved[1].count("revdttm" + std::to_string(to)) && !moved[1].count("deleted"))
      << rtf;
  const std::vector<std::set<std::string>> gone = EachRunWords(reader, "gone");
  ASSERT_EQ(gone.size(), 1u) << rtf;
  EXPECT_TRUE(gone[0].count("deleted") && gone[0].count("revauthdel1")) << rtf;
  const std::vector<std::set<std::string>> plain = EachRunWords(reader, " plain ");
  ASSERT_EQ(plain.size(), 1u) << rtf;
  EXPECT_FALSE(plain[0].count("deleted") || plain[0].count("revised")) << rtf;
  EXPECT_NE(reader.BodyText().find("Start moved words plain gone"), std::string::npos) << reader.BodyText();
  EXPECT_NE(reader.BodyText().find("End moved words added"), std::string::npos) << reader.BodyText();
  // The plain texts keep what was deleted, a move's source too, once.
  EXPECT_EQ(Text("tracked-moves"), "Start moved words plain gone\r\nEnd moved words added\r\n");
  EXPECT_EQ(Unicode("tracked-moves"),
            Utf16Bytes(u"Start moved words plain gone\r\nEnd moved words added\r\n"));
}

// A table style's conditional formats give the paragraphs and runs of the
// cells that the table's look, and the rows' and cells' cnfStyle, select their
// paragraph and run properties, beneath the paragraph's own.
TEST_F(StoryFormatsRtfTest, ATableStylesConditionsFormatTheirCellsText) {
  const std::string rtf = Rtf("table-style-conditions", {});
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  struct Cell {
    const char* text;
    std::set<std::string> words;  // of the run, less the ones every run has
    const char* justification;
  };
  const Cell cells[] = {
      // The look 04A0: the first row (bold, centred), the first column
      // (italic), their corner (outlined), and the row bands after the first
      // row (struck, underlined); the paragraph's own properties over them.
      {"H1", {"b", "i", "outl"}, "qc"},
      {"H2", {}, "qr"},
      {"A1", {"i", "strike"}, "ql"},
      {"B1", {"strike"}, "ql"},
      {"A2", {"i", "ul"}, "ql"},
      {"B2", {"ul"}, "ql"},
      // A look of attributes: the last row (capitals); the row's and the
      // cell's cnfStyle add the first row and the first column.
      {"C1", {"b"}, "qc"},
      {"D1", {"b", "i"}, "qc"},
      {"C2", {"caps"}, "ql"},
      {"D2", {"caps"}, "ql"},
      // No table style: no conditions.
      {"E1", {}, "ql"},
  };
  const std::set<std::string> everyRun = {"ltrch", "lang1033", "f0", "fs20", "accnone"};
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.text);
    const std::vector<std::set<std::string>> runs = EachRunWords(reader, cell.text);
    ASSERT_EQ(runs.size(), 1u) << rtf;
    std::set<std::string> own;
    for (const std::string& word : runs[0])
      if (!everyRun.count(word)) own.insert(word);
    EXPECT_EQ(own, cell.words) << rtf;
    // The paragraph's alignment is the last one written before its text.
    size_t at = rtf.find(std::string(" ") + cell.text + "}");
    ASSERT_NE(at, std::string::npos);
    size_t pard = rtf.rfind("\\pard", at);
    ASSERT_NE(pard, std::string::npos);
    const std::string paragraph = rtf.substr(pard, at - pard);
    EXPECT_NE(paragraph.find(std::string("\\") + cell.justification + "\\"), std::string::npos) << paragraph;
  }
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
