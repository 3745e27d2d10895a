// The Nisus Writer importer on damaged resources: every resource of a full
// document cut at each length, rulers whose lengths do not move forward or run
// past their resource, tab counts beyond the record, footnote records out of
// order and more footnote references than 16 bits count. Nothing may be read
// outside a resource (the sanitizer builds check that), no story may run
// without end, and the document's end is reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/OStory.h"
#include "tests/support/NisusFixture.h"
#include "tests/support/TempHome.h"

namespace {

using nisus::Font;
using nisus::Ruler;

// Damages the resources of small in-memory Nisus Writer documents and checks that conversion still
// ends with the right stories. Each test fills a NisusFixture, writes the text with WriteText,
// runs ConvertNisus on the returned path and compares the NisusDrain it gets back. The fixture has
// to stay alive through the conversion, because the importer takes the resources from it and not
// from the written file. Letters reduces the main story to its visible text, and ExpectComplete
// holds the conditions that apply to every story whatever was damaged. The guard is the second
// argument of ConvertNisus; the one test that expects 32770 chunks passes a larger number.
constexpr int32_t kChunkGuard = 1000;

// The text bytes of the main story, item codes left out.
std::string Letters(const NisusDrain& drain) {
  std::string letters;
  for (const NisusStory* story : drain.Of(kMainStory)) {
    for (const NisusChunk& chunk : story->chunks) {
      for (char byte : chunk.bytes) {
        // The cast matters where char is signed: a byte from 0x80 up would compare as negative and
        // be left out with the item codes.
        if (uint8_t(byte) >= 0x20) letters.push_back(byte);
      }
    }
  }
  return letters;
}

// A document that uses every resource the importer reads.
void FullDocument(NisusFixture& fixture) {
  // The entries differ on purpose: colour index -1 sends the importer to 'FTA2' for the colour,
  // and mark 15 is what makes 0x1D a page number, so cutting either resource reaches both lookups.
  fixture.Set(nisus::kFTAB, nisus::kId,
              nisus::FontEntry({.number = 2, .color = -1}) + nisus::FontEntry({.number = 5, .mark = 15}));
  fixture.Set(nisus::kFTA2, nisus::kId, nisus::ColorEntry(1, 2, 3) + nisus::ColorEntry(4, 5, 6));
  fixture.Set(nisus::kFRMT, nisus::kId,
              nisus::FormatRun(0, 0, 0, 0) + nisus::FormatRun(0, 1, 0, 1) + nisus::FormatRun(1, 0, 0, 0));
  fixture.Set(
      nisus::kRULE, nisus::kId,
      nisus::RulerRecord({.paragraph = 0, .tabs = {{.position = 100}, {.position = 200, .kind = 4}}}) +
          nisus::RulerRecord({.paragraph = 1, .rightToLeft = 1, .tabs = {{.position = 300}}}));
  // A record holds the paragraph at which its note ends, so 1 and 2 split the note text into
  // paragraph 0 and paragraph 1, one for each 0x1C in kFullText.
  fixture.Set(nisus::kFOOT, nisus::kId, nisus::FootnoteRecord(1) + nisus::FootnoteRecord(2));
  fixture.Set(nisus::kFNTX, nisus::kId, "first\rsecond\x1c\r");
  fixture.Set(nisus::kFFRM, nisus::kId, nisus::FormatRun(0, 0, 0, 1) + nisus::FormatRun(1, 0, 2, 0));
  fixture.Set(nisus::kFRUL, nisus::kId, nisus::RulerRecord({.tabs = {{.position = 50}}}));
  fixture.Set(nisus::kHF, nisus::kId, "hf..");
  fixture.Set(nisus::kHFTX, nisus::kId, "header");
  fixture.Set(nisus::kINFO, nisus::kId, "info");
  fixture.Add(nisus::kPICT, 300, "picture");
}

// The two 0x1C bytes ask for the two footnote stories. In "\x1dh" the escape stops before h
// because h is no hex digit; a letter from a to f there would be taken into the escape.
const std::string kFullText = "ab cd\x1c\rfg\x1c\x1dh\r";
const std::string kFullLetters = "ab cdfgh";

// Uses EXPECT, so one bad story does not hide the others. An unended story or a chunk above 255
// bytes counts as a failure whatever the resources contained.
void ExpectComplete(const NisusDrain& drain) {
  for (const NisusStory& story : drain.stories) {
    EXPECT_TRUE(story.ended) << "a story of kind " << story.kind << " did not end";
    for (const NisusChunk& chunk : story.chunks) EXPECT_LE(chunk.bytes.size(), 255u);
  }
}

// The undamaged document is converted first with ASSERT on its status, so that a fault in the
// fixture itself is not reported as the effect of a cut.
TEST(NisusWriterBoundsTest, EveryResourceCutAtEveryLength) {
  TempHome home;
  NisusFixture fixture(home.Path());
  FullDocument(fixture);
  std::string path = fixture.WriteText(kFullText);

  NisusDrain whole = ConvertNisus(path, kChunkGuard);
  ASSERT_EQ(whole.status, 0);
  EXPECT_EQ(Letters(whole), kFullLetters);
  EXPECT_EQ(whole.Of(kFootnoteStory).size(), 2u);
  ExpectComplete(whole);

  // This has to be a copy: the loop overwrites fixture.resources. The text file is written once,
  // and the same path is converted again for each cut because the resources are read from the
  // fixture at that time.
  const std::vector<NisusFixture::Resource> full = fixture.resources;
  for (size_t i = 0; i < full.size(); i++) {
    // The bound is inclusive, so each resource is tried from empty up to its full length, the last
    // pass being the undamaged document again.
    for (size_t length = 0; length <= full[i].bytes.size(); length++) {
      SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&full[i].type), 4) + " cut at " +
                   std::to_string(length));
      // Restoring the whole set before the resize keeps the damage to a single resource at a time;
      // without it the cuts would add up.
      fixture.resources = full;
      fixture.resources[i].bytes.resize(length);
      NisusDrain drain = ConvertNisus(path, kChunkGuard);
      // A resource cut to nothing is still found; only a 'PGLY' too short for its values fails.
      bool fails = full[i].type == nisus::kPGLY && length < 96;
      ASSERT_EQ(drain.status, fails ? kNoMemory : 0);
      if (fails) continue;
      EXPECT_EQ(Letters(drain), kFullLetters);
      // The number of footnote stories follows the references in the main text and not the
      // records, so it stays 2 even when 'FOOT' or 'FNTX' is cut to nothing. The notes may then be
      // empty.
      EXPECT_EQ(drain.Of(kFootnoteStory).size(), 2u);
      EXPECT_EQ(drain.Of(kHeaderStory).size(), 1u);
      ExpectComplete(drain);
    }
  }
}

// One row per shape of damaged 'RULE' resource. Both expectation lists have one element per chunk,
// which is three here since each of the three paragraphs starts a chunk.
struct RulerRow {
  const char* label;
  std::vector<Ruler> rulers;
  std::vector<int32_t> indents;  // indentLeft of the chunks of "a\rb\rc\r"
  std::vector<int16_t> tabCounts;
};

TEST(NisusWriterBoundsTest, RulerWalkEndsAtABadRecord) {
  // A bad first record leaves the default rule with indent 0, while a bad later record keeps the
  // last good one: 10 followed by a record of length 0 gives 10, 10, 10. The walk takes at most
  // one new ruler per chunk, hence 10, 20, 30 when two rulers name paragraph 0. Tab counts are
  // held to the stops the record really contains: 9 stated with two present gives 2, and -3 gives
  // 0.
  const RulerRow rows[] = {
      {"first length 0",
       {{.leftIndent = 10, .length = 0}, {.paragraph = 1, .leftIndent = 20}},
       {0, 0, 0},
       {0, 0, 0}},
      {"first length -8",
       {{.leftIndent = 10, .length = -8}, {.paragraph = 1, .leftIndent = 20}},
       {0, 0, 0},
       {0, 0, 0}},
      {"first length 63",
       {{.leftIndent = 10, .length = 63}, {.paragraph = 1, .leftIndent = 20}},
       {0, 0, 0},
       {0, 0, 0}},
      {"first length past the end",
       {{.leftIndent = 10, .length = 200}, {.paragraph = 1, .leftIndent = 20}},
       {0, 0, 0},
       {0, 0, 0}},
      {"first length at the 32-bit limit",
       {{.leftIndent = 10, .length = INT32_MAX}, {.paragraph = 1, .leftIndent = 20}},
       {0, 0, 0},
       {0, 0, 0}},
      {"second length 0",
       {{.leftIndent = 10}, {.paragraph = 1, .leftIndent = 20, .length = 0}},
       {10, 10, 10},
       {0, 0, 0}},
      {"second past the end",
       {{.leftIndent = 10}, {.paragraph = 1, .leftIndent = 20, .length = 65}},
       {10, 10, 10},
       {0, 0, 0}},
      {"a second ruler for the same paragraph applies with the next chunk",
       {{.leftIndent = 10}, {.paragraph = 0, .leftIndent = 20}, {.paragraph = 2, .leftIndent = 30}},
       {10, 20, 30},
       {0, 0, 0}},
      {"tab stops beyond the record", {{.leftIndent = 10, .tabCount = 5}}, {10, 10, 10}, {0, 0, 0}},
      {"a negative tab count",
       {{.leftIndent = 10, .tabs = {{.position = 5}}, .tabCount = -3}},
       {10, 10, 10},
       {0, 0, 0}},
      {"a tab count above the stops in a longer record",
       {{.leftIndent = 10, .tabs = {{.position = 5}, {.position = 6}}, .tabCount = 9}},
       {10, 10, 10},
       {2, 2, 2}},
      {"a negative paragraph number stops the walk",
       {{.leftIndent = 10}, {.paragraph = -1, .leftIndent = 20}, {.paragraph = 1, .leftIndent = 30}},
       {10, 10, 10},
       {0, 0, 0}},
  };
  for (const RulerRow& row : rows) {
    SCOPED_TRACE(row.label);
    TempHome home;
    NisusFixture fixture(home.Path());
    std::string bytes;
    for (const Ruler& ruler : row.rulers) bytes += nisus::RulerRecord(ruler);
    fixture.Set(nisus::kRULE, nisus::kId, bytes);
    NisusDrain drain = ConvertNisus(fixture.WriteText("a\rb\rc\r"), kChunkGuard);
    ASSERT_EQ(drain.status, 0);
    ExpectComplete(drain);
    std::vector<int32_t> indents;
    std::vector<int16_t> tabCounts;
    for (const NisusStory* story : drain.Of(kMainStory)) {
      for (const NisusChunk& chunk : story->chunks) {
        indents.push_back(chunk.rule->indentLeft);
        tabCounts.push_back(chunk.rule->tabs.count);
        // The first ruler of each row has indent 10, so an expected 0 marks the rows where no
        // ruler was applied; there the leading must be untouched as well.
        if (row.indents.front() == 0) {
          EXPECT_EQ(chunk.rule->leading, 240);  // the document's default
        }
      }
    }
    EXPECT_EQ(indents, row.indents);
    EXPECT_EQ(tabCounts, row.tabCounts);
  }
}

TEST(NisusWriterBoundsTest, FootnoteRecordsOutOfOrder) {
  TempHome home;
  NisusFixture fixture(home.Path());
  fixture.Set(nisus::kFNTX, nisus::kId, "p0\rp1\rp2\rp3\rp4\rp5\r");
  // A note starts where the record before it ended, so an end that moves backwards gives an empty
  // range. The last 35 bytes are too few for a fifth record although the text has five references.
  fixture.Set(nisus::kFOOT, nisus::kId,
              nisus::FootnoteRecord(2) + nisus::FootnoteRecord(1) + nisus::FootnoteRecord(-1) +
                  nisus::FootnoteRecord(INT32_MAX) + std::string(35, '\x7f'));
  fixture.Set(nisus::kFFRM, nisus::kId, nisus::FormatRun(0, 0, 0, 0));
  fixture.Set(nisus::kFRUL, nisus::kId, nisus::RulerRecord({}));
  NisusDrain drain = ConvertNisus(fixture.WriteText("\x1c\x1c\x1c\x1c\x1c"), kChunkGuard);
  ASSERT_EQ(drain.status, 0);
  ExpectComplete(drain);
  std::vector<std::string> texts;
  for (const NisusStory* story : drain.Of(kFootnoteStory)) texts.push_back(NisusDrain::Text(*story));
  // [0, 2), [2, 1), [1, -1), [-1, max): from the first paragraph to the end; the
  // fifth reference has no whole record.
  EXPECT_EQ(texts,
            (std::vector<std::string>{"p0[13]|p1", "", "", "p0[13]|p1[13]|p2[13]|p3[13]|p4[13]|p5[13]", ""}));
}

TEST(NisusWriterBoundsTest, FootnoteReferencesBeyond16BitsAreCountedTo32767) {
  TempHome home;
  NisusFixture fixture(home.Path());
  fixture.Set(nisus::kFNTX, nisus::kId, "note\r");
  fixture.Set(nisus::kFOOT, nisus::kId, nisus::FootnoteRecord(1));
  fixture.Set(nisus::kFFRM, nisus::kId, nisus::FormatRun(0, 0, 0, 0));
  fixture.Set(nisus::kFRUL, nisus::kId, nisus::RulerRecord({}));
  // Each 0x1C closes its own chunk, so the main story has 32770 chunks and the guard must be above
  // that.
  NisusDrain drain = ConvertNisus(fixture.WriteText(std::string(32770, '\x1c')), 40000, false);
  ASSERT_EQ(drain.status, 0);
  ASSERT_EQ(drain.Of(kMainStory).size(), 1u);
  EXPECT_EQ(drain.Of(kMainStory)[0]->chunks.size(), 32770u);
  std::vector<const NisusStory*> notes = drain.Of(kFootnoteStory);
  // 32767 is the largest int16_t, so the last three references get no story. The single record
  // fills the first note and leaves the rest empty.
  ASSERT_EQ(notes.size(), 32767u);
  EXPECT_EQ(NisusDrain::Text(*notes[0]), "note");
  EXPECT_TRUE(notes[1]->chunks.empty());
  EXPECT_TRUE(notes.back()->chunks.empty());
  ExpectComplete(drain);
}

}  // namespace
