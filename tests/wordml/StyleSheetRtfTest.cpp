// The style sheet that documents' styles give the RTF, read back with the
// tests' RTF reader: which style is style 0, what an entry based on another
// takes back, the sizes of the two script classes, and tab leaders.
#include <gtest/gtest.h>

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

// A style whose complex-script size differs keeps its size for Latin text:
// the last \fs of the entry is w:sz, and w:szCs is \afs.
TEST_F(StyleSheetRtfTest, TheComplexScriptSizeIsItsOwnWord) {
  const std::string rtf = Rtf("style-cs-size");
  const std::vector<Entry> entries = Entries(rtf);
  const Entry* heading = Named(entries, "heading\\'201");
  ASSERT_NE(heading, nullptr) << rtf;
  std::string lastSize;
  for (const std::string& word : heading->words)
    if (word.rfind("fs", 0) == 0) lastSize = word;
  EXPECT_EQ(lastSize, "fs28") << rtf;
  EXPECT_TRUE(heading->Has("afs22")) << rtf;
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
