// The style sheet that documents' styles give the RTF, read back with the
// tests' RTF reader: which style is style 0, what an entry based on another
// takes back, the sizes of the two script classes, what a character style
// lays over its run, the size a run states, and tab leaders.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "tests/support/RtfReader.h"
#include "tests/wordml/RtfPlaySupport.h"

namespace {

// One entry of the style sheet: its escaped name and its control words,
// each with its parameter when it has one ("s2", "b0", "ul").
struct Entry {
  std::string name;
  std::vector<std::string> words;
  bool Has(const std::string& word) const {
    for (const std::string& w : words)
      if (w == word) return true;
    return false;
  }
};

std::string WordName(const RtfWord& word) {
  return word.hasParameter ? word.name + std::to_string(word.parameter) : word.name;
}

// A heap copy of the record, its sub-styles copied too, for a table to take over.
Style* CopyOfStyle(const Style* style) {
  auto* copy = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, "StyleSheetRtfTest"));
  std::memcpy(static_cast<void*>(copy), style, sizeof *copy);
  for (int16_t i = 0; i < kMaxSubStyles; i++)
    copy->subStyles[i] =
        i < style->styleSubCount && style->subStyles[i] ? CopyOfStyle(style->subStyles[i]) : nullptr;
  return copy;
}

// The importer's style table, as the engines hand it to the exporter.
void HandOnStyles(CStyleArray* from, CStyleArray* to) {
  for (int32_t i = 1; i <= from->GetCount(); i++) to->Append(CopyOfStyle(from->At(i)));
}

class StyleSheetRtfTest : public WordMLTest {
 protected:
  // The RTF of the fixture's main story, checked to read back whole.
  std::string Rtf(const std::string& fixture) {
    RtfPlay play;
    play.Import(packages.PackFixture(fixture), {});
    EXPECT_EQ(play.imported.Status(), 0);
    HandOnStyles(play.imported.Block().styles, play.driver.Block()->styles);
    EXPECT_EQ(play.driver.Run(), 0);
    const std::string rtf = play.driver.Output();
    RtfReader reader(rtf);
    EXPECT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
    return rtf;
  }

  // The entries of the style sheet, in order.
  static std::vector<Entry> Entries(const std::string& rtf) {
    RtfReader reader(rtf);
    std::vector<Entry> entries;
    const RtfGroup* sheet = nullptr;
    for (const RtfGroup& group : reader.Groups()) {
      if (!sheet) {
        if (group.destination == "stylesheet") sheet = &group;
        continue;
      }
      if (group.begin > sheet->end) break;
      if (group.depth != sheet->depth + 1) continue;
      Entry entry;
      const std::string text = rtf.substr(group.begin, group.end - group.begin);
      const size_t blank = text.rfind(' ');
      const size_t semicolon = text.rfind(';');
      if (blank != std::string::npos && semicolon != std::string::npos && semicolon > blank)
        entry.name = text.substr(blank + 1, semicolon - blank - 1);
      for (const RtfWord& word : reader.Words())
        if (word.offset > group.begin && word.offset < group.end && word.depth == group.depth)
          entry.words.push_back(WordName(word));
      entries.push_back(entry);
    }
    return entries;
  }

  static const Entry* Named(const std::vector<Entry>& entries, const std::string& name) {
    for (const Entry& entry : entries)
      if (entry.name == name) return &entry;
    return nullptr;
  }

  // The number of the named entry as its kind word gives it (0 for the entry
  // of style 0, which has none); -1 when the sheet has no such entry.
  static int32_t Number(const std::vector<Entry>& entries, const std::string& name, const std::string& kind) {
    const Entry* entry = Named(entries, name);
    if (!entry) return -1;
    for (const std::string& word : entry->words)
      if (word.rfind(kind, 0) == 0 && word.size() > kind.size() &&
          word.find_first_not_of("0123456789", kind.size()) == std::string::npos)
        return std::stoi(word.substr(kind.size()));
    return 0;
  }

  // What a reader makes of the text of the file.
  static RtfReader::Characters TextCharacters(const std::string& rtf, const std::string& text) {
    RtfReader reader(rtf);
    RtfReader::Characters characters;
    EXPECT_TRUE(reader.TextCharacters(text, &characters)) << text << "\n" << rtf;
    return characters;
  }

  // The control words of the body from the last \pard before the text to it.
  static std::vector<std::string> ParagraphWords(const std::string& rtf, const std::string& text) {
    const size_t at = rtf.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    RtfReader reader(rtf);
    std::vector<std::string> words;
    for (const RtfWord& word : reader.Words()) {
      if (word.offset >= at) break;
      if (word.name == "pard") words.clear();
      words.push_back(WordName(word));
    }
    return words;
  }
};

// A sheet with no default paragraph style whose first style is a character
// style: style 0 is a plain paragraph style, and only a paragraph that names
// a style carries its format.
TEST_F(StyleSheetRtfTest, StyleZeroIsAPlainParagraphStyleWhenTheSheetNamesNoDefault) {
  const std::string rtf = Rtf("style-zero");
  const std::vector<Entry> entries = Entries(rtf);
  ASSERT_EQ(entries.size(), 4u) << rtf;
  EXPECT_EQ(entries[0].name, "Normal") << rtf;
  for (const char* word : {"ul", "cf", "b", "li720", "fi-360", "s0"})
    EXPECT_FALSE(entries[0].Has(word)) << word;
  // The document defaults' size.
  EXPECT_TRUE(entries[0].Has("fs22")) << rtf;

  const Entry* link = Named(entries, "Hyperlink");
  ASSERT_NE(link, nullptr) << rtf;
  EXPECT_TRUE(link->Has("cs1")) << rtf;
  EXPECT_TRUE(link->Has("ul")) << rtf;
  const Entry* list = Named(entries, "List");
  ASSERT_NE(list, nullptr) << rtf;
  EXPECT_TRUE(list->Has("s2")) << rtf;
  EXPECT_TRUE(list->Has("fi-360")) << rtf;
  const Entry* heading = Named(entries, "heading\\'201");
  ASSERT_NE(heading, nullptr) << rtf;
  EXPECT_TRUE(heading->Has("s3")) << rtf;

  struct Case {
    const char* text;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"A plain paragraph.", {}, {"s1", "s2", "s3", "ul", "fi-360", "b"}},
      {"A listed paragraph.", {"s2", "fi-360"}, {"ul"}},
      {"A link.", {"cs1", "ul"}, {"s2", "fi-360"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::string> words = ParagraphWords(rtf, c.text);
    auto has = [&](const std::string& name) {
      for (const std::string& word : words)
        if (word == name) return true;
      return false;
    };
    for (const std::string& word : c.present) EXPECT_TRUE(has(word)) << word << "\n" << rtf;
    for (const std::string& word : c.absent) EXPECT_FALSE(has(word)) << word << "\n" << rtf;
  }
}

// w:i w:val="false" and w:b w:val="0" in a style based on one that sets them.
TEST_F(StyleSheetRtfTest, AStyleTakesBackTheFaceItsBaseSetsAndItClears) {
  const std::string rtf = Rtf("style-clears-base");
  const std::vector<Entry> entries = Entries(rtf);
  struct Case {
    const char* name;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"Quote", {"b", "i", "strike"}, {"b0", "i0", "strike0"}},
      {"Upright", {"b", "strike", "i0"}, {"i", "b0", "strike0"}},
      {"Light", {"b0", "strike0"}, {"b", "i", "strike", "i0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Entry* entry = Named(entries, c.name);
    ASSERT_NE(entry, nullptr) << rtf;
    for (const std::string& word : c.present) EXPECT_TRUE(entry->Has(word)) << word << "\n" << rtf;
    for (const std::string& word : c.absent) EXPECT_FALSE(entry->Has(word)) << word << "\n" << rtf;
  }
}

// A style whose complex-script size differs keeps its size for Latin text,
// smaller or larger: a reader takes w:sz for the text and w:szCs for complex
// scripts.
TEST_F(StyleSheetRtfTest, AReaderTakesEachScriptsSizeFromTheEntry) {
  struct Case {
    const char* fixture;
    const char* style;
    int32_t size;
    int32_t sizeCs;
  };
  const Case cases[] = {
      {"style-cs-size", "heading\\'201", 28, 22},
      {"complex-script-sizes", "Normal", 20, 44},
      {"complex-script-sizes", "heading\\'201", 32, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.style);
    const std::string rtf = Rtf(c.fixture);
    RtfReader reader(rtf);
    RtfReader::Characters characters;
    const int32_t number = Number(Entries(rtf), c.style, "s");
    ASSERT_GE(number, 0) << rtf;
    ASSERT_TRUE(reader.StyleCharacters("s", number, &characters)) << rtf;
    EXPECT_EQ(characters.size, c.size) << rtf;
    EXPECT_EQ(characters.sizeCs, c.sizeCs) << rtf;
  }
  // The body text takes its style's size.
  EXPECT_EQ(TextCharacters(Rtf("complex-script-sizes"), "Body text at 10 points.").size, 20);
}

// A character style that sets a colour, in a paragraph style of another font
// and size: its run keeps the paragraph's size (the font and colour are read
// on the whole road), and the entry holds only what the character style's
// chain sets, with no base.
TEST_F(StyleSheetRtfTest, ACharacterStyleLaysOnlyItsOwnChainOverTheRun) {
  const std::string rtf = Rtf("character-style-in-paragraph-style");
  const struct {
    const char* text;
    int32_t size;
  } sizes[] = {
      {"Words before the style.", 48},
      {"Red words.", 48},
      {"Slanted red words.", 48},
      {"Red words in the body.", 22},
  };
  for (const auto& c : sizes) EXPECT_EQ(TextCharacters(rtf, c.text).size, c.size) << c.text << "\n" << rtf;
  const std::vector<Entry> entries = Entries(rtf);
  // No font or size word: the word's name followed by digits alone.
  auto sets = [](const std::string& word, const std::string& name) {
    return word.size() > name.size() && word.rfind(name, 0) == 0 &&
           std::isdigit(static_cast<unsigned char>(word[name.size()]));
  };
  for (const char* name : {"Red", "Slanted"}) {
    SCOPED_TRACE(name);
    const Entry* entry = Named(entries, name);
    ASSERT_NE(entry, nullptr) << rtf;
    for (const std::string& word : entry->words) {
      EXPECT_FALSE(sets(word, "f")) << word << "\n" << rtf;
      EXPECT_FALSE(sets(word, "fs")) << word << "\n" << rtf;
      // Its chain is laid in: under a base a reader would lay its own defaults.
      EXPECT_FALSE(sets(word, "sbasedon")) << word << "\n" << rtf;
    }
  }
}

// Styles "Title" and "normal" named "Normal", none marked default: "Normal" is
// style 0, the one entry of that name, and the style of unstyled paragraphs;
// based on itself, it has no base.
TEST_F(StyleSheetRtfTest, TheStyleNamedNormalIsTheDefaultWhenNoneIsMarked) {
  const std::string rtf = Rtf("normal-without-default");
  const std::vector<Entry> entries = Entries(rtf);
  ASSERT_EQ(entries.size(), 2u) << rtf;
  EXPECT_EQ(entries[0].name, "Normal") << rtf;
  for (const std::string& word : entries[0].words)
    EXPECT_NE(word.rfind("sbasedon", 0), 0u) << word << "\n" << rtf;
  EXPECT_EQ(entries[1].name, "Title") << rtf;
  EXPECT_TRUE(entries[1].Has("sbasedon0")) << rtf;

  RtfReader reader(rtf);
  RtfReader::Characters normal;
  ASSERT_TRUE(reader.StyleCharacters("s", 0, &normal)) << rtf;
  EXPECT_EQ(normal.size, 28) << rtf;
  EXPECT_EQ(normal.lineSpacing, 480) << rtf;
  EXPECT_EQ(normal.lineMultiple, 1) << rtf;
  for (const char* text : {"A first unstyled paragraph.", "A second unstyled paragraph."}) {
    SCOPED_TRACE(text);
    const RtfReader::Characters paragraph = TextCharacters(rtf, text);
    EXPECT_EQ(paragraph.size, 28) << rtf;
    EXPECT_EQ(paragraph.lineSpacing, 480) << rtf;
    EXPECT_EQ(paragraph.lineMultiple, 1) << rtf;
  }
  EXPECT_EQ(TextCharacters(rtf, "The title.").size, 56) << rtf;
}

// A run at 12 points in a document of 11 and in a paragraph style of 24, in
// the body and in a cell: each reads at 12.
TEST_F(StyleSheetRtfTest, ARunStatesItsSizeWhateverItsStyleGives) {
  const std::string rtf = Rtf("run-at-twelve-points");
  const struct {
    const char* text;
    int32_t size;
  } cases[] = {
      {"Eleven points, ", 22},
      {"twelve points.", 24},
      {"Twelve points in a big paragraph.", 24},
      {"Twelve points in a cell.", 24},
  };
  for (const auto& c : cases) EXPECT_EQ(TextCharacters(rtf, c.text).size, c.size) << c.text << "\n" << rtf;
}

// A style based on one that sets a position, spacing and kerning (and a
// colour and a highlight, read on the whole road), and that sets each back:
// a reader takes each back; a line spacing without its rule is automatic in
// the sheet as in the text.
TEST_F(StyleSheetRtfTest, AStyleTakesBackWhatItsBaseGives) {
  const std::string rtf = Rtf("style-takes-back");
  const std::vector<Entry> entries = Entries(rtf);
  RtfReader reader(rtf);
  RtfReader::Characters loud, quiet, spaced;
  ASSERT_TRUE(reader.StyleCharacters("s", Number(entries, "Loud", "s"), &loud)) << rtf;
  ASSERT_TRUE(reader.StyleCharacters("s", Number(entries, "Quiet", "s"), &quiet)) << rtf;
  ASSERT_TRUE(reader.StyleCharacters("s", Number(entries, "Spaced", "s"), &spaced)) << rtf;
  EXPECT_EQ(loud.position, 6) << rtf;
  EXPECT_EQ(loud.spacing, 40) << rtf;
  EXPECT_EQ(loud.kerning, 28) << rtf;
  const RtfReader::Characters text = TextCharacters(rtf, "A quiet paragraph.");
  for (const RtfReader::Characters& c : {quiet, text}) {
    EXPECT_EQ(c.position, 0) << rtf;
    EXPECT_EQ(c.spacing, 0) << rtf;
    EXPECT_EQ(c.kerning, 0) << rtf;
  }
  EXPECT_EQ(spaced.lineSpacing, 360) << rtf;
  EXPECT_EQ(spaced.lineMultiple, 1) << rtf;
  const RtfReader::Characters paragraph = TextCharacters(rtf, "A paragraph spaced");
  EXPECT_EQ(paragraph.lineSpacing, 360) << rtf;
  EXPECT_EQ(paragraph.lineMultiple, 1) << rtf;
}

TEST_F(StyleSheetRtfTest, AMiddleDotLeaderIsWritten) {
  const std::string rtf = Rtf("tab-middle-dot");
  const std::vector<std::string> words = ParagraphWords(rtf, "Chapter");
  const std::vector<std::string> stops = {"tqr", "tlmdot", "tx8640", "tldot", "tx9000"};
  std::vector<std::string> tabs;
  for (const std::string& word : words)
    if (word.rfind("tq", 0) == 0 || word.rfind("tl", 0) == 0 || word.rfind("tx", 0) == 0)
      tabs.push_back(word);
  EXPECT_EQ(tabs, stops) << rtf;
}

}  // namespace
