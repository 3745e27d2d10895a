// The Nisus Writer importer through the import requests, on documents whose
// resources the file layer takes from a test source: the chunks' bytes, Form
// and Rule, the Page, the stories, the failures, and that identification never
// chooses the row.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OItemCodes.h"
#include "model/OStory.h"
#include "model/OrvexTask.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/ImportDriver.h"
#include "tests/support/NisusFixture.h"
#include "tests/support/TempHome.h"
#include "tests/support/TranslatorTables.h"
#include "translators/OL_NisusWriter_imp.h"
#include "translators/OTranslator.h"

using enum ImportRequest;

namespace {

using nisus::Font;
using nisus::Ruler;
using nisus::TabStop;

// Builds small Nisus Writer documents and checks what the importer delivers for them, mostly
// through tables of rows. A row in kEdgeRows changes the fixture's default resources, gives the
// text and the expected main story, and then inspects the drain; kFailureRows does the same for
// the status of the begin request. Other tests send requests through ImportDriver themselves, to
// look at the data block or at the importer's own state. The fixture is the source of the
// resources, so it must outlive each conversion. The last tests go below and around the importer,
// to the file layer and to the importer table.
constexpr int32_t kNisusRow = 1;

// The position in the list is the font index that the last argument of FormatRun refers to, so
// reordering entries changes what the runs select.
std::string Fonts(const std::vector<Font>& fonts) {
  std::string bytes;
  for (const Font& font : fonts) bytes += nisus::FontEntry(font);
  return bytes;
}

std::string Runs(const std::vector<std::string>& runs) {
  std::string bytes;
  for (const std::string& run : runs) bytes += run;
  return bytes;
}

// Records are joined in the order given, and the importer walks them in that order; they are not
// sorted by paragraph.
std::string Rulers(const std::vector<Ruler>& rulers) {
  std::string bytes;
  for (const Ruler& ruler : rulers) bytes += nisus::RulerRecord(ruler);
  return bytes;
}

// Takes the colours by value so that callers can pass braced values and constants, while
// EqualColors wants addresses.
bool SameColor(ColorRGB a, ColorRGB b) { return EqualColors(&a, &b) != 0; }

// With no main story, or more than one, the result is a marker text that no expected value
// matches, so the comparison fails instead of indexing an empty list.
std::string MainText(const NisusDrain& drain) {
  std::vector<const NisusStory*> main = drain.Of(kMainStory);
  return main.size() == 1 ? NisusDrain::Text(*main[0]) : "<no main story>";
}

// The reference points into the drain, so the drain must outlive it. Without exactly one main
// story it refers to a static empty list, and the size assertions in the checks then stop before
// an element is read.
const std::vector<NisusChunk>& MainChunks(const NisusDrain& drain) {
  static const std::vector<NisusChunk> kNone;
  std::vector<const NisusStory*> main = drain.Of(kMainStory);
  return main.size() == 1 ? main[0]->chunks : kNone;
}

std::vector<size_t> ChunkSizes(const NisusDrain& drain) {
  std::vector<size_t> sizes;
  for (const NisusChunk& chunk : MainChunks(drain)) sizes.push_back(chunk.bytes.size());
  return sizes;
}

// Footnote text, its records, runs and rulers.
void AddFootnotes(NisusFixture& fixture, const std::string& text, const std::vector<int32_t>& ends) {
  fixture.Set(nisus::kFNTX, nisus::kId, text);
  std::string records;
  // Each value is the paragraph after the note's last one: ends 1, 2, 3 give the notes [0, 1), [1,
  // 2) and [2, 3). Fewer ends than references is allowed and is used by a row below.
  for (int32_t end : ends) records += nisus::FootnoteRecord(end);
  fixture.Set(nisus::kFOOT, nisus::kId, records);
  fixture.Set(nisus::kFFRM, nisus::kId, nisus::FormatRun(0, 0, 0, 0));
  fixture.Set(nisus::kFRUL, nisus::kId, nisus::RulerRecord({}));
}

// Keeps a story without chunks as an empty string, so a story that is present but empty can be
// told from one that was never begun.
std::vector<std::string> StoryTexts(const NisusDrain& drain, int16_t kind) {
  std::vector<std::string> texts;
  for (const NisusStory* story : drain.Of(kind)) texts.push_back(NisusDrain::Text(*story));
  return texts;
}

// --- The edge cases, one fixture each.

struct EdgeRow {
  const char* label;
  // Runs before the text is written and converted, on a fixture that already holds the resources a
  // conversion requires.
  std::function<void(NisusFixture&)> setup;
  std::string text;
  // Chunks are separated by "|", and a byte that is an item code appears as its number in
  // brackets: "ab[13]|c" is a chunk ending in a paragraph end and then a chunk with c.
  std::string main;  // the main story's chunks
  // Called after the main story has been compared, for what the text form does not show: Form,
  // Rule, Page, replies and the other stories.
  std::function<void(const NisusDrain&)> check;
  // Last so that rows can leave it out. It matters to the rows with 0x11, which inserts this name
  // into the text.
  const char* fileName = "document";
};

void NoSetup(NisusFixture&) {}
void NoCheck(const NisusDrain&) {}

// Must stay above kEdgeRows: both are initialised at start-up in the order they are defined, and
// the table copies this string.
const std::string k600(600, 'x');

// The control bytes missing from this list are the ones with a meaning: 0x01, 0x03, 0x09, 0x0B to
// 0x0D, 0x0F to 0x11, 0x1C and 0x1D. The bytes are appended one by one, because a 0x00 inside a
// literal would end the string.
std::string DroppedBytes() {
  std::string bytes = "a";
  for (int c : {0x00, 0x02, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0A, 0x0E, 0x12, 0x13,
                0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1E, 0x1F, 0x7F})
    bytes.push_back(char(c));
  return bytes + "b\r";
}

// The counter is an int: in a uint8_t the condition c <= 0xFF would always hold. With the
// paragraph end added the text is 129 bytes, short enough for one chunk.
std::string HighBytes() {
  std::string bytes;
  for (int c = 0x80; c <= 0xFF; c++) bytes.push_back(char(c));
  return bytes;
}

// Going through uint8_t keeps 0x80 as U+0080; a signed char would be extended to U+FF80. Using the
// driver's own Describe gives the same notation as the drain's text.
std::string Described(const std::string& bytes) {
  std::u16string units;
  for (char byte : bytes) units.push_back(char16_t(uint8_t(byte)));
  return ImportDriver::Describe(units);
}

// Literals are split after an escape where the next letter is a hex digit: "\x11" "ab" would
// otherwise be read as a single escape with the value 0x11ab.
const EdgeRow kEdgeRows[] = {
    {"a second run at (0, 0, 3) ends the first chunk after three letters",
     [](NisusFixture& f) {
       // Sizes come out multiplied by ten: 12 becomes 120 and 20 becomes 200. The run at letter 3
       // forces a new chunk because a chunk carries a single Form.
       f.Set(nisus::kFTAB, nisus::kId, Fonts({{.number = 3, .size = 12}, {.number = 7, .size = 20}}));
       f.Set(nisus::kFRMT, nisus::kId, Runs({nisus::FormatRun(0, 0, 0, 0), nisus::FormatRun(0, 0, 3, 1)}));
     },
     "abcde\r", "abc|de[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 2u);
       EXPECT_EQ(chunks[0].form->txtFontHAnsi, 3);
       EXPECT_EQ(chunks[0].form->txtSize, 120);
       EXPECT_EQ(chunks[1].form->txtFontHAnsi, 7);
       EXPECT_EQ(chunks[1].form->txtSize, 200);
       for (const NisusChunk& chunk : chunks) {
         EXPECT_EQ(chunk.form->txtLangVal, 0x409);
         EXPECT_EQ(chunk.form->txtHint, 2);
         EXPECT_EQ(chunk.form->txtRate, 1000);
         EXPECT_EQ(chunk.reply, int16_t(kNextRun));
       }
     }},
    {"a text of 600 bytes without a paragraph end", NoSetup, k600,
     std::string(255, 'x') + "|" + std::string(255, 'x') + "|" + std::string(90, 'x'),
     [](const NisusDrain& d) {
       EXPECT_EQ(ChunkSizes(d), (std::vector<size_t>{255, 255, 90}));
     }},
    {"each paragraph starts a chunk and takes its ruler",
     [](NisusFixture& f) {
       // Paragraph 1 has no ruler of its own and keeps the one from paragraph 0, so the indents
       // are 100, 100, 300.
       f.Set(nisus::kRULE, nisus::kId,
             Rulers({{.paragraph = 0, .leftIndent = 100}, {.paragraph = 2, .leftIndent = 300}}));
     },
     "ab\rcd\ref\r", "ab[13]|cd[13]|ef[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 3u);
       EXPECT_EQ(chunks[0].rule->indentLeft, 100);
       EXPECT_EQ(chunks[1].rule->indentLeft, 100);
       EXPECT_EQ(chunks[2].rule->indentLeft, 300);
     }},
    {"the first run and ruler apply from the first byte whatever they state",
     [](NisusFixture& f) {
       f.Set(nisus::kFTAB, nisus::kId, Fonts({{.number = 3}, {.number = 9}}));
       // The run claims to begin in paragraph 5 of a text with two paragraphs. It is still used
       // from the start, and so font entry 1 with number 9 is expected and not entry 0.
       f.Set(nisus::kFRMT, nisus::kId, nisus::FormatRun(5, 2, 1, 1));
       f.Set(nisus::kRULE, nisus::kId, Rulers({{.paragraph = 9, .leftIndent = 720}}));
     },
     "ab\rcd\r", "ab[13]|cd[13]",
     [](const NisusDrain& d) {
       for (const NisusChunk& chunk : MainChunks(d)) {
         EXPECT_EQ(chunk.form->txtFontHAnsi, 9);
         EXPECT_EQ(chunk.rule->indentLeft, 720);
       }
     }},
    {"three references and three records: three footnote stories",
     [](NisusFixture& f) {
       // The second note contains a 0x1C of its own. It becomes item 2 inside that note and asks
       // for no further story, so three references still give three stories.
       AddFootnotes(f, "one\rtwo\x1cx\rthree\r", {1, 2, 3});
     },
     "a\x1c b\x1c c\x1c\r", "a[27]| b[27]| c[27]|[13]",
     [](const NisusDrain& d) {
       // The closing paragraph end is not delivered; a reference inside a footnote is its mark.
       EXPECT_EQ(StoryTexts(d, kFootnoteStory), (std::vector<std::string>{"one", "two[2]|x", "three"}));
       EXPECT_TRUE(d.Of(kHeaderStory).empty());
       EXPECT_TRUE(d.Of(kFooterStory).empty());
     }},
    {"more references than records: the extra footnote stories are empty",
     [](NisusFixture& f) { AddFootnotes(f, "one\rtwo\r", {1}); }, "\x1c\x1c\x1c", "[27]|[27]|[27]",
     [](const NisusDrain& d) {
       EXPECT_EQ(StoryTexts(d, kFootnoteStory), (std::vector<std::string>{"one", "", ""}));
     }},
    {"without 'FNTX' there are no footnote stories",
     [](NisusFixture& f) {
       AddFootnotes(f, "one\r", {1});
       // Removed after AddFootnotes so that the records, runs and rulers stay: the missing text
       // alone suppresses the stories, while the reference item remains in the main text.
       f.Remove(nisus::kFNTX, nisus::kId);
     },
     "a\x1c\r", "a[27]|[13]", [](const NisusDrain& d) { EXPECT_TRUE(d.Of(kFootnoteStory).empty()); }},
    {"0x11 at a chunk's start inserts the file's name", NoSetup,
     "\x11"
     "ab\r",
     "documentab[13]", NoCheck},
    {"0x11 with too little room left begins the next chunk", NoSetup, std::string(250, 'x') + "\x11y\r",
     std::string(250, 'x') + "|documenty[13]",
     [](const NisusDrain& d) {
       // The name does not fit: 250 letters and the 8 of "document" make 258, above the limit of
       // 255. The chunk is closed at 250 and the next one holds 8 + 1 + 1 = 10 bytes, so the name
       // is not split.
       EXPECT_EQ(ChunkSizes(d), (std::vector<size_t>{250, 10}));
     }},
    {"the name is converted to WINDOWS-1252", NoSetup, "<\x11>\r", "<caf<U+00E9>>[13]", NoCheck,
     "caf\xc3\xa9"},
    {"a name that does not convert inserts nothing and the chunk goes on", NoSetup,
     "ab\x11"
     "cd\r",
     "abcd[13]", NoCheck, "\xe6\x96\x87\xe6\x9b\xb8"},
    {"0x0F and 0x10: date and time", NoSetup,
     "a\x0f"
     "b\x10"
     "c\r",
     "a[29]|b[29]|c[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 3u);
       // The item closes its chunk, since txtType and txtData describe the whole chunk. That is
       // why the following letter arrives in a chunk of its own.
       EXPECT_EQ(chunks[0].form->txtType, kSpecialCharItem);
       EXPECT_EQ(chunks[0].form->txtData, kSpecialDate);
       EXPECT_EQ(chunks[1].form->txtType, kSpecialCharItem);
       EXPECT_EQ(chunks[1].form->txtData, kSpecialTime);
       // The next chunk's font entry sets txtType back; txtData keeps its value.
       EXPECT_EQ(chunks[2].form->txtType, 0);
       EXPECT_EQ(chunks[2].form->txtData, kSpecialTime);
     }},
    {"0x1D under a font entry marked 15 is a page number",
     [](NisusFixture& f) { f.Set(nisus::kFTAB, nisus::kId, Fonts({{.mark = 15}})); }, "p\x1dq\r",
     "p[29]|q[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 2u);
       EXPECT_EQ(chunks[0].form->txtType, kSpecialCharItem);
       EXPECT_EQ(chunks[0].form->txtData, kSpecialPageNumber);
     }},
    {"0x1D under an entry not marked 15 is dropped",
     [](NisusFixture& f) { f.Set(nisus::kFTAB, nisus::kId, Fonts({{.mark = 14}})); }, "p\x1dq\r", "pq[13]",
     NoCheck},
    {"0x03 first: the story ends empty", NoSetup,
     "\x03"
     "abc\r",
     "", NoCheck},
    {"0x03 in the middle ends its chunk with the reply done", NoSetup,
     "ab\x03"
     "cd\r",
     "ab|cd[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 2u);
       // The chunk closed by 0x03 carries its text together with kRequestDone, and the next
       // request still delivers the rest. In the row before, where 0x03 comes first, the done
       // reply has no text and the story ends there.
       EXPECT_EQ(chunks[0].reply, kRequestDone);
       EXPECT_EQ(chunks[1].reply, int16_t(kNextRun));
     }},
    {"0x01 is a picture item without a picture", NoSetup,
     "a\x01"
     "b\r",
     "a[1]|b[13]",
     [](const NisusDrain& d) {
       for (const NisusChunk& chunk : MainChunks(d)) EXPECT_EQ(chunk.form->picData, nullptr);
     }},
    {"tab, line break and page break", NoSetup,
     "a\tb\x0b"
     "c\x0c"
     "d\r",
     "a[9]b[5]c[7]|d[13]", NoCheck},
    {"the dropped bytes never reach a chunk", NoSetup, DroppedBytes(), "ab[13]", NoCheck},
    {"0x80 to 0xFF pass unchanged", NoSetup, HighBytes() + "\r", Described(HighBytes()) + "[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 1u);
       // Compares the raw bytes in addition to the described text, to show that no conversion is
       // applied to them on the way.
       EXPECT_EQ(chunks[0].bytes, HighBytes() + "\r");
     }},
    {"a right-to-left ruler",
     [](NisusFixture& f) {
       f.Set(nisus::kRULE, nisus::kId,
             Rulers({{.alignment = 2,
                      .firstIndent = 100,
                      .leftIndent = 200,
                      .rightIndent = 300,
                      .rightToLeft = 1,
                      .tabs = {{.position = 1000, .kind = 3, .leader = '-'}}}}));
     },
     "a\r", "a[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 1u);
       const Rule& rule = *chunks[0].rule;
       EXPECT_EQ(rule.direction, 1);
       EXPECT_EQ(rule.justification, 2);
       EXPECT_EQ(rule.indentLeft, 200);
       // The sides are exchanged for right-to-left text: the first-line indent is measured from
       // the right indent, 300 - 100 = 200, where the left-to-right row below measures from the
       // left one, 100 - 200 = -100.
       EXPECT_EQ(rule.indentFirst, 200);        // right - first
       // 504 is the text width of the default page, 612 wide with margins of 54 on both sides, so
       // the ruler's right indent is a position across the text and not a distance from the edge.
       EXPECT_EQ(rule.indentRight, 504 - 300);  // text width - right
       ASSERT_EQ(rule.tabs.count, 1);
       EXPECT_EQ(rule.tabs.tab[0].tabIndent, 700);
       EXPECT_EQ(rule.tabs.tab[0].tabJust, 2);
       EXPECT_EQ(rule.tabs.tab[0].tabLead, '-');
       EXPECT_EQ(rule.tabs.tab[0].decAlign, '.');
     }},
    {"a left-to-right ruler",
     [](NisusFixture& f) {
       f.Set(
           nisus::kRULE, nisus::kId,
           Rulers(
               {{.firstIndent = 100, .leftIndent = 200, .rightIndent = 300, .tabs = {{.position = 1000}}}}));
     },
     "a\r", "a[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 1u);
       const Rule& rule = *chunks[0].rule;
       EXPECT_EQ(rule.direction, 0);
       EXPECT_EQ(rule.indentFirst, -100);  // first - left
       ASSERT_EQ(rule.tabs.count, 1);
       EXPECT_EQ(rule.tabs.tab[0].tabIndent, 1000);
       EXPECT_EQ(rule.tabs.tab[0].tabJust, 0);
     }},
    {"25 tab stops deliver the first 20",
     [](NisusFixture& f) {
       Ruler ruler;
       // The kinds run through 2, 3, 4, 5, 1 and repeat, so the first five stops cover all five
       // kinds, and the positions 100, 200 and so on show which stops were kept.
       for (int i = 1; i <= 25; i++) ruler.tabs.push_back({.position = 100 * i, .kind = int8_t(1 + i % 5)});
       f.Set(nisus::kRULE, nisus::kId, nisus::RulerRecord(ruler));
     },
     "a\r", "a[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 1u);
       const Tabs& tabs = chunks[0].rule->tabs;
       ASSERT_EQ(tabs.count, 20);
       // Index 19 is the twentieth stop, 100 * 20 = 2000; the stops at 2100 to 2500 are dropped
       // from the end.
       EXPECT_EQ(tabs.tab[19].tabIndent, 2000);
       // Kinds 2, 3, 4, 5, 1 for the first five stops.
       const int16_t just[] = {1, 2, 4, 3, 0};
       // The justification is not simply the kind less one: kinds 4 and 5 change places, giving 4
       // and 3.
       for (int i = 0; i < 5; i++) EXPECT_EQ(tabs.tab[i].tabJust, just[i]) << i;
     }},
    {"spacing kind 3 keeps the leading and space before",
     [](NisusFixture& f) {
       // Both values are multiplied by ten, so the first ruler gives 140 and 60. The second states
       // 30 and 9, but kind 3 leaves the earlier values and units in force, and 300 and 90 must
       // not appear.
       f.Set(nisus::kRULE, nisus::kId,
             Rulers({{.paragraph = 0, .lineSpacing = 14, .spaceBefore = 6, .spacingKind = 1},
                     {.paragraph = 1, .lineSpacing = 30, .spaceBefore = 9, .spacingKind = 3}}));
     },
     "a\rb\r", "a[13]|b[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 2u);
       for (const NisusChunk& chunk : chunks) {
         EXPECT_EQ(chunk.rule->leading, 140);
         EXPECT_EQ(chunk.rule->spaceBefore, 60);
         EXPECT_EQ(chunk.rule->leadingUnit, 1);
         EXPECT_EQ(chunk.rule->spaceBeforeUnit, 1);
         EXPECT_EQ(chunk.rule->spaceAfterUnit, -1);
       }
     }},
    {"line spacing times 10 past 32 bits is cut to 16 bits",
     [](NisusFixture& f) {
       // The product exceeds the int32_t maximum of 2147483647, and signed overflow is undefined
       // in C++, so the importer's arithmetic has to wrap explicitly to give these values on every
       // build.
       f.Set(nisus::kRULE, nisus::kId,
             Rulers({{.lineSpacing = 300000000, .spaceBefore = -300000000, .spacingKind = 0}}));
     },
     "a\r", "a[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 1u);
       EXPECT_EQ(chunks[0].rule->leading, 0x5E00);       // 3000000000 = 0xB2D05E00
       EXPECT_EQ(chunks[0].rule->spaceBefore, -0x5E00);  // its negative
       EXPECT_EQ(chunks[0].rule->leadingUnit, 0);
     }},
    {"colour indexes: 7 white, 1 red, 9 black, -1 without 'FTA2' black",
     [](NisusFixture& f) {
       f.Set(nisus::kFTAB, nisus::kId, Fonts({{.color = 7}, {.color = 1}, {.color = 9}, {.color = -1}}));
       // Each paragraph selects its own font entry, so chunk i shows the colour of entry i.
       f.Set(nisus::kFRMT, nisus::kId,
             Runs({nisus::FormatRun(0, 0, 0, 0), nisus::FormatRun(1, 0, 0, 1), nisus::FormatRun(2, 0, 0, 2),
                   nisus::FormatRun(3, 0, 0, 3)}));
     },
     "a\rb\rc\rd\r", "a[13]|b[13]|c[13]|d[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 4u);
       const ColorRGB expected[] = {kWhiteColor, {0xDD6B, 0x08C2, 0x06A2}, kBlackColor, kBlackColor};
       for (size_t i = 0; i < 4; i++) {
         EXPECT_TRUE(SameColor(chunks[i].form->txtFore, expected[i])) << i;
         EXPECT_TRUE(SameColor(chunks[i].form->txtBack, kWhiteColor)) << i;
       }
     }},
    {"colour index -1 takes the 'FTA2' entry; an 'FTA2' shorter than 'FTAB' gives black",
     [](NisusFixture& f) {
       f.Set(nisus::kFTAB, nisus::kId, Fonts({{.color = -1}, {.color = -1}}));
       // 'FTA2' is matched to 'FTAB' by position. Its single colour belongs to font entry 0, and
       // entry 1 has no counterpart.
       f.Set(nisus::kFTA2, nisus::kId, nisus::ColorEntry(0x1234, 0x5678, 0x9ABC));
       f.Set(nisus::kFRMT, nisus::kId, Runs({nisus::FormatRun(0, 0, 0, 0), nisus::FormatRun(1, 0, 0, 1)}));
     },
     "a\rb\r", "a[13]|b[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 2u);
       EXPECT_TRUE(SameColor(chunks[0].form->txtFore, {0x1234, 0x5678, 0x9ABC}));
       EXPECT_TRUE(SameColor(chunks[1].form->txtFore, kBlackColor));
     }},
    {"style bits and further style flags",
     [](NisusFixture& f) {
       // The second and third entries have style 0, so the face bits expected for them can come
       // from the flags alone, and the first has flags 0, so its bits come from the style.
       f.Set(nisus::kFTAB, nisus::kId,
             Fonts({{.style = 0x7F, .flags = 0},
                    {.style = 0, .flags = 0x1008 | 0x0020 | 0x0100 | 0x0001},
                    {.style = 0, .flags = 0x2000 | 0x0004 | 0x0080}}));
       f.Set(
           nisus::kFRMT, nisus::kId,
           Runs({nisus::FormatRun(0, 0, 0, 0), nisus::FormatRun(1, 0, 0, 1), nisus::FormatRun(2, 0, 0, 2)}));
     },
     "a\rb\rc\r", "a[13]|b[13]|c[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 3u);
       EXPECT_EQ(chunks[0].form->txtFace, 0x1Fu);  // 0x20 and 0x40 cleared
       EXPECT_EQ(chunks[1].form->txtFace, 0x80u | 0x800u | 0x10000u | 0x4u);
       EXPECT_EQ(chunks[2].form->txtFace, 0x100u | 0x200u | 0x20000u);
     }},
    {"a font index outside 'FTAB' keeps the Form, and no entry is current for 0x1D",
     [](NisusFixture& f) {
       f.Set(nisus::kFTAB, nisus::kId, Fonts({{.number = 4, .mark = 15}}));
       // The run still cuts the chunk at letter 2, although index 5 does not exist. The Form keeps
       // font number 4, but the mark of entry 0 no longer counts, so 0x1D is dropped instead of
       // becoming a page number.
       f.Set(nisus::kFRMT, nisus::kId, Runs({nisus::FormatRun(0, 0, 0, 0), nisus::FormatRun(0, 0, 2, 5)}));
     },
     "ab\x1d"
     "c\r",
     "ab|c[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 2u);
       EXPECT_EQ(chunks[1].form->txtFontHAnsi, 4);
       EXPECT_EQ(chunks[1].form->txtType, 0);
     }},
    {"the Page from 'PGLY'",
     [](NisusFixture& f) {
       nisus::PageLayout page;
       page.columns = 1;
       page.gutter = 18;
       f.Set(nisus::kPGLY, nisus::kPageId, nisus::PageRecord(page));
     },
     "a\r", "a[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 1u);
       const Page& page = *chunks[0].page;
       EXPECT_EQ(page.pageWidth, 612);
       EXPECT_EQ(page.pageHeight, 792);
       EXPECT_EQ(page.topMargin, 36);
       EXPECT_EQ(page.bottomMargin, 36);
       EXPECT_EQ(page.leftMargin, 54);
       EXPECT_EQ(page.rightMargin, 54);
       // The width left between the margins: 612 - 54 - 54 = 504.
       EXPECT_EQ(page.margination, 504);
       EXPECT_EQ(page.orientation, 0);
       // The resource stores one less than the number of columns, so the 1 set above means two.
       EXPECT_EQ(page.columns, 2);
       EXPECT_EQ(page.gutter, 18);
     }},
    {"the Page in 16-bit arithmetic",
     [](NisusFixture& f) {
       nisus::PageLayout page;
       // The differences do not fit 16 bits and wrap: 32767 - (-32768) = 65535 becomes a width of
       // -1, and 0 - (-32768) = 32768 becomes a left margin of -32768. The right margin, 32767 -
       // 0, just fits.
       page.paperLeft = -32768;
       page.paperRight = 32767;
       page.textLeft = 0;
       page.textRight = 0;
       f.Set(nisus::kPGLY, nisus::kPageId, nisus::PageRecord(page));
     },
     "a\r", "a[13]",
     [](const NisusDrain& d) {
       const auto& chunks = MainChunks(d);
       ASSERT_EQ(chunks.size(), 1u);
       EXPECT_EQ(chunks[0].page->pageWidth, -1);
       EXPECT_EQ(chunks[0].page->leftMargin, -32768);
       EXPECT_EQ(chunks[0].page->rightMargin, 32767);
     }},
    {"'HF  ' begins one empty header and one empty footer story",
     [](NisusFixture& f) { f.Set(nisus::kHF, nisus::kId, std::string(8, '\0')); }, "a\r", "a[13]",
     [](const NisusDrain& d) {
       // A list with one empty string means one story without text; an empty list would mean that
       // no story was begun.
       EXPECT_EQ(StoryTexts(d, kHeaderStory), (std::vector<std::string>{""}));
       EXPECT_EQ(StoryTexts(d, kFooterStory), (std::vector<std::string>{""}));
     }},
};

TEST(NisusWriterImporterTest, EdgeCases) {
  for (const EdgeRow& row : kEdgeRows) {
    SCOPED_TRACE(row.label);
    // A new folder and fixture for each row keep the resources set by one row from reaching the
    // next.
    TempHome home;
    NisusFixture fixture(home.Path(), row.fileName);
    row.setup(fixture);
    NisusDrain drain = ConvertNisus(fixture.WriteText(row.text));
    EXPECT_EQ(drain.status, 0);
    EXPECT_EQ(MainText(drain), row.main);
    for (const NisusChunk& chunk : MainChunks(drain)) EXPECT_LE(chunk.bytes.size(), 255u);
    // An ASSERT inside a check returns from that lambda only, so the remaining rows still run;
    // SCOPED_TRACE names the row in the message.
    row.check(drain);
  }
}

// Every chunk is 8-bit text labelled with the encoding of language 0x409.
TEST(NisusWriterImporterTest, ChunksAreLabelledWindows1252) {
  TempHome home;
  NisusFixture fixture(home.Path());
  NisusRow row;
  ASSERT_NE(row.importer, nullptr);
  ImportDriver driver;
  ASSERT_EQ(driver.BeginDocument(row.importer, fixture.WriteText("ab\r")), 0);
  ASSERT_EQ(driver.Send(row.importer, kBeginMainStory, kMainStory), 0);
  // Preset to a value that is not expected, so an importer that leaves the field alone fails the
  // comparison below.
  driver.Block().textEncoding = 0xFFFF;
  ASSERT_EQ(driver.Send(row.importer, kNextRun, kMainStory), 0);
  EXPECT_EQ(driver.Block().textLength, 3);
  EXPECT_EQ(driver.Block().textEncoding, 0x500);
  driver.Send(row.importer, kEndDocument, 0);
}

// --- Failures.

struct FailureRow {
  const char* label;
  std::function<void(NisusFixture&)> setup;
  // The result expected from the begin request; 0 marks the rows that must then convert
  // completely.
  int16_t status;
};

const FailureRow kFailureRows[] = {
    {"'FTAB' missing", [](NisusFixture& f) { f.Remove(nisus::kFTAB, nisus::kId); }, kNoMemory},
    {"'FRMT' missing", [](NisusFixture& f) { f.Remove(nisus::kFRMT, nisus::kId); }, kNoMemory},
    {"'RULE' missing", [](NisusFixture& f) { f.Remove(nisus::kRULE, nisus::kId); }, kNoMemory},
    {"'PGLY' missing", [](NisusFixture& f) { f.Remove(nisus::kPGLY, nisus::kPageId); }, kNoMemory},
    {"'PGLY' under another id",
     [](NisusFixture& f) {
       // Removing and adding shows that the id counts: the page layout is looked up under kPageId,
       // and a valid record under the id of the other resources is as good as none.
       f.Remove(nisus::kPGLY, nisus::kPageId);
       f.Set(nisus::kPGLY, nisus::kId, nisus::PageRecord({}));
     },
     kNoMemory},
    {"'FTAB' under another id",
     [](NisusFixture& f) {
       f.Remove(nisus::kFTAB, nisus::kId);
       f.Set(nisus::kFTAB, 128, nisus::FontEntry({}));
     },
     kNoMemory},
    {"'PGLY' of 95 bytes",
     [](NisusFixture& f) { f.Set(nisus::kPGLY, nisus::kPageId, nisus::PageRecord({.size = 95})); },
     kNoMemory},
    {"'PGLY' of 96 bytes",
     [](NisusFixture& f) { f.Set(nisus::kPGLY, nisus::kPageId, nisus::PageRecord({.size = 96})); }, 0},
    {"only the required resources", NoSetup, 0},
    {"every optional resource and pictures",
     [](NisusFixture& f) {
       AddFootnotes(f, "n\r", {1});
       f.Set(nisus::kFTA2, nisus::kId, nisus::ColorEntry(1, 2, 3));
       // The contents are not valid records, and the row still expects success: beginning a
       // document must not depend on what these optional resources contain.
       for (FileTypeCode type : {nisus::kHFTX, nisus::kHFRM, nisus::kHRUL, nisus::kHF, nisus::kINFO})
         f.Set(type, nisus::kId, "held");
       f.Add(nisus::kPICT, 256, "picture one");
       // A picture resource without bytes is accepted too and must not be taken for a failed read.
       f.Add(nisus::kPICT, 257, "");
     },
     0},
};

TEST(NisusWriterImporterTest, Failures) {
  for (const FailureRow& failure : kFailureRows) {
    SCOPED_TRACE(failure.label);
    TempHome home;
    NisusFixture fixture(home.Path());
    failure.setup(fixture);
    std::string path = fixture.WriteText("a\x1c\r");
    NisusRow row;
    ASSERT_NE(row.importer, nullptr);
    ImportDriver driver;
    EXPECT_EQ(driver.BeginDocument(row.importer, path), failure.status);
    // A failed request releases the input file.
    EXPECT_EQ(row.importer->file == nullptr, failure.status != 0);
    if (failure.status == 0) {
      NisusDrain drain;
      // Goes on with the document already begun on this driver and does not begin it a second
      // time. The expected text is the same with and without footnote resources, because the
      // reference stays in the main story.
      EXPECT_EQ(drain.Run(driver, row.importer, path), 0);
      EXPECT_EQ(MainText(drain), "a[27]|[13]");
    }
    // Sent after failed begins as well: ending a document that never started properly must
    // succeed.
    EXPECT_EQ(driver.Send(row.importer, kEndDocument, 0), 0);
  }
}

TEST(NisusWriterImporterTest, PicturesAreHeldInIndexOrder) {
  TempHome home;
  NisusFixture fixture(home.Path());
  // The higher id is added first, so a table ordered by id would fail the checks below.
  fixture.Add(nisus::kPICT, 300, "first");
  fixture.Add(nisus::kPICT, 200, "second picture");
  NisusRow row;
  ASSERT_NE(row.importer, nullptr);
  ImportDriver driver;
  ASSERT_EQ(driver.BeginDocument(row.importer, fixture.WriteText("a\r")), 0);
  ASSERT_EQ(row.importer->pictureCount, 2);
  ASSERT_NE(row.importer->pictureTable, nullptr);
  EXPECT_EQ(row.importer->pictureTable[0].id, 300);
  EXPECT_EQ(row.importer->pictureTable[0].size, 5);
  // Built with an explicit length because the picture data is not a terminated string.
  EXPECT_EQ(std::string(static_cast<const char*>(row.importer->pictureTable[0].data), 5), "first");
  EXPECT_EQ(row.importer->pictureTable[1].id, 200);
  EXPECT_EQ(row.importer->pictureTable[1].size, 14);
}

TEST(NisusWriterImporterTest, WithoutTheTestSourceNoFileHasResources) {
  TempHome home;
  std::string path;
  {
    // The inner scope destroys the fixture before the import. The text file stays on disk, so the
    // failure comes from the resources that can no longer be found and not from a missing file.
    NisusFixture fixture(home.Path());
    path = fixture.WriteText("a\r");
  }
  NisusRow row;
  ASSERT_NE(row.importer, nullptr);
  ImportDriver driver;
  EXPECT_EQ(driver.BeginDocument(row.importer, path), kNoMemory);
  EXPECT_EQ(row.importer->file, nullptr);
}

// --- The file layer's resource operations with the test source.

TEST(NisusWriterImporterTest, TheFileLayerAnswersTheSourcesResources) {
  TempHome home;
  NisusFixture fixture(home.Path());
  // Drops the fixture's default resources, so the counts and indexes below depend on the three
  // added here alone.
  fixture.resources.clear();
  fixture.Add(nisus::kPICT, 5, "abc");
  fixture.Add(nisus::kFTAB, 1003, "font");
  fixture.Add(nisus::kPICT, 9, "");
  std::string path = fixture.WriteText("data");
  CFile file(path.c_str(), 0, 0, 0, 0, GENERIC_READ, GENERIC_READ);
  // Starts at -1 so that a call which does not write the count is noticed.
  int16_t count = -1;
  EXPECT_EQ(file.CountResources(nisus::kPICT, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(file.CountResources(nisus::kFRMT, &count), 0);
  EXPECT_EQ(count, 0);

  void* data = nullptr;
  uint32_t size = 0;
  int16_t id = 0;
  // The first byte is not zero, so the check for 0 below shows that the call wrote the name.
  uint8_t name[256] = {7};
  // Indexes start at 1 and count within one type: index 2 is the second 'PICT', with id 9,
  // although an 'FTAB' lies between the two. Index 0 and index 3 find nothing, as tested further
  // down.
  ASSERT_EQ(file.GetIndexedResource(&data, &size, nisus::kPICT, 2, name, &id), 0);
  ASSERT_NE(data, nullptr);  // an empty resource is found: a block of its own
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(id, 9);
  EXPECT_EQ(name[0], 0);
  // Also sets the pointer to null, which the later checks rely on: data that is not null after a
  // call was then put there by that call.
  FreeAndNull(&data, __LINE__, "test");

  ASSERT_EQ(file.GetResource(&data, &size, nisus::kFTAB, 1003, name), 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), "font");
  // The caller owns a copy.
  EXPECT_NE(data, fixture.resources[1].bytes.data());
  FreeAndNull(&data, __LINE__, "test");

  // Not found: the outputs keep their values.
  size = 77;
  // A resource that is not found is no error: the calls return 0, so callers have to look at the
  // data pointer to learn whether anything was delivered.
  EXPECT_EQ(file.GetResource(&data, &size, nisus::kFTAB, 1004, name), 0);
  EXPECT_EQ(file.GetIndexedResource(&data, &size, nisus::kPICT, 3, name, &id), 0);
  EXPECT_EQ(file.GetIndexedResource(&data, &size, nisus::kPICT, 0, name, &id), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 77u);

  // Every other file finds nothing.
  std::string other = home.Join("other");
  // An existing, empty file is enough: the test source answers for the fixture's own path, so what
  // the file contains plays no part.
  std::FILE* handle = std::fopen(other.c_str(), "wb");
  ASSERT_NE(handle, nullptr);
  std::fclose(handle);
  CFile otherFile(other.c_str(), 0, 0, 0, 0, GENERIC_READ, GENERIC_READ);
  EXPECT_EQ(otherFile.CountResources(nisus::kPICT, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(otherFile.GetResource(&data, &size, nisus::kFTAB, 1003, name), 0);
  EXPECT_EQ(data, nullptr);
}

// --- Identification.

TEST(NisusWriterImporterTest, IdentificationNeverChoosesTheRow) {
  TempHome home;
  DocxFixture docx;
  NisusFixture fixture(home.Path(), "nisus");
  // The document is complete and convertible, so its rejection below is not caused by missing
  // resources.
  fixture.WriteText("ab\rc\x1c\r");
  std::string text = home.Join("notes.txt");
  std::FILE* handle = std::fopen(text.c_str(), "wb");
  ASSERT_NE(handle, nullptr);
  std::fputs("plain text\n", handle);
  std::fclose(handle);
  std::string package = docx.PackFixture("minimal");

  CImporterTable importers(kTestImporters);
  for (const std::string& path : {fixture.Path(), text, package}) {
    SCOPED_TRACE(path);
    UniName name;
    char folder[512];
    SplitPath(path.c_str(), &name, folder, 0);
    // Keeps -1 if Identify throws, which makes the comparison with the row's index valid on both
    // paths.
    int32_t chosen = -1;
    try {
      chosen = importers.Identify(-1, &name, folder);
    } catch (const CFail& fail) {
      // A throw is an accepted outcome, but only with this code; for the other files a different
      // row may be chosen instead.
      EXPECT_EQ(fail.fCode, kNoTranslator);
    }
    EXPECT_NE(chosen, kNisusRow);
    // Checks the row directly too, since another row could have been chosen first and hidden a
    // match: its descriptor must not be marked as recognised, and asking this row alone must also
    // give no.
    EXPECT_EQ(importers.GetDescriptor(kNisusRow)->recognised, 0);
    EXPECT_EQ(importers.CanRead(kNisusRow, &name, folder), 0);
  }
}

}  // namespace
