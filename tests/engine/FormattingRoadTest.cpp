// Formatting as the document means it, on the whole road from a .docx fixture
// to the RTF a reader sees: lists without ids of their own stay apart, a
// paragraph taken out of its style's list says so, as do the paragraphs of a
// style that leaves its base's list, a table style's conditions format the
// cells they select, the default font is a text font, runs keep their
// regional languages, styles give the fonts, colours and sizes they mean,
// text takes its format's layers in order, and a list level shows the picture
// of its own bullet.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/RoadTestSupport.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/RtfReader.h"

namespace {

using namespace enginetest;

constexpr int32_t kRtfTarget = 0;

// The groups of that destination (a list's levels, ...), in their order.
std::vector<const RtfGroup*> GroupsOf(const RtfReader& rtf, const char* destination) {
  std::vector<const RtfGroup*> groups;
  for (const RtfGroup& group : rtf.Groups())
    if (group.destination == destination) groups.push_back(&group);
  return groups;
}

class FormattingRoad : public RoadTest {
 protected:
  void SetUp() override {
    SetUpRoad(5, 6);
    shell.settings.openMode = 0;
  }

  // The RTF of a fixture package, converted as a batch converts it.
  std::string Rtf(const std::string& fixture) { return RtfOfPackage(fixture, packages.PackFixture(fixture)); }

  // The RTF of a package packed already, converted under that name.
  std::string RtfOfPackage(const std::string& fixture, const std::string& packed) {
    std::string source = docs + fixture + ".docx";
    fs::copy_file(packed, source, fs::copy_options::overwrite_existing);
    FileRecord record = RecordOf(source);
    inputs.RemoveAll();
    inputs.AddRecord(&record, 0);
    params.targetIndex = kRtfTarget;
    CFile* log = NewLog();
    params.logFile = log;
    EXPECT_EQ(RunImportTask(&params, 0), 0);
    params.logFile = nullptr;
    Dispose(&log);
    return ReadFile(docs + fixture + ".rtf");
  }

  // The output of a fixture package for that target, whose file is then
  // removed, so that the next conversion writes the same name.
  std::string Output(const std::string& fixture, int32_t target, const std::string& extension) {
    std::string packed = packages.PackFixture(fixture);
    std::string source = docs + fixture + ".docx";
    fs::copy_file(packed, source, fs::copy_options::overwrite_existing);
    FileRecord record = RecordOf(source);
    inputs.RemoveAll();
    inputs.AddRecord(&record, 0);
    params.targetIndex = target;
    CFile* log = NewLog();
    params.logFile = log;
    EXPECT_EQ(RunImportTask(&params, 0), 0);
    params.logFile = nullptr;
    Dispose(&log);
    const std::string output = docs + fixture + extension;
    std::string bytes = ReadFile(output);
    fs::remove(output);
    return bytes;
  }

  // The parameters of the words of that name, in order.
  static std::vector<int32_t> Parameters(const RtfReader& rtf, const std::string& name) {
    std::vector<int32_t> values;
    for (const RtfWord& word : rtf.Words())
      if (word.name == name && word.hasParameter) values.push_back(word.parameter);
    return values;
  }

  // The parameter of the last word of that name before the text in the body.
  static int32_t WordBefore(const std::string& rtf, const std::string& text, const std::string& word) {
    size_t at = rtf.find(text);
    if (at == std::string::npos) return -1;
    size_t found = rtf.rfind("\\" + word, at);
    while (found != std::string::npos &&
           !std::isdigit(static_cast<unsigned char>(rtf[found + word.size() + 1])))
      found = found > 0 ? rtf.rfind("\\" + word, found - 1) : std::string::npos;
    if (found == std::string::npos) return -1;
    return std::atoi(rtf.c_str() + found + word.size() + 1);
  }

  // The cell definitions of the row whose cell holds the text, as its end
  // writes them (from the last \\trowd before its \\row): one list of words
  // per \\cellx, each word with its parameter.
  static std::vector<std::vector<std::string>> CellDefinitions(const RtfReader& rtf, const std::string& text,
                                                               const std::string& cellText) {
    std::vector<std::vector<std::string>> cells;
    const size_t at = text.find(" " + cellText + "}");
    if (at == std::string::npos) return cells;
    const std::vector<RtfWord>& words = rtf.Words();
    size_t row = words.size();
    size_t i = 0;
    while (i < words.size() && (words[i].offset < at || words[i].name != "row")) {
      if (words[i].offset > at && words[i].name == "trowd") row = i;
      i++;
    }
    if (i == words.size() || row == words.size()) return cells;
    std::vector<std::string> cell;
    for (size_t w = row + 1; w < i; w++) {
      const RtfWord& word = words[w];
      if (word.name == "cellx") {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell.push_back(word.hasParameter ? word.name + std::to_string(word.parameter) : word.name);
      }
    }
    return cells;
  }

  // The colour table's entries as RRGGBB by their index; "" for the automatic one.
  static std::vector<std::string> ColourTable(const std::string& text) {
    std::vector<std::string> colours;
    const std::string opening = "{\\colortbl";
    const size_t begin = text.find(opening);
    const size_t end = begin == std::string::npos ? begin : text.find('}', begin);
    if (end == std::string::npos) return colours;
    // Each entry ends with ';', the automatic one first.
    const std::string table = text.substr(begin + opening.size(), end - begin - opening.size());
    for (size_t from = 0, stop = table.find(';'); stop != std::string::npos;
         from = stop + 1, stop = table.find(';', from)) {
      unsigned red = 0, green = 0, blue = 0;
      char hex[8] = "";
      const std::string entry = table.substr(from, stop - from);
      if (std::sscanf(entry.c_str(), "\\red%u\\green%u\\blue%u", &red, &green, &blue) == 3)
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", red & 0xFF, green & 0xFF, blue & 0xFF);
      colours.push_back(hex);
    }
    return colours;
  }

  // The name of the font of that number in the font table; "" when none.
  static std::string FontName(const std::string& text, int32_t number) {
    const size_t table = text.find("{\\fonttbl");
    if (table == std::string::npos) return "";
    const size_t entry = text.find("{\\f" + std::to_string(number) + "\\", table);
    const size_t blank = entry == std::string::npos ? entry : text.find(' ', entry);
    const size_t end = blank == std::string::npos ? blank : text.find(';', blank);
    return end == std::string::npos ? "" : text.substr(blank + 1, end - blank - 1);
  }

  DocxFixture packages;
};

TEST_F(FormattingRoad, ListsWithoutIdsOfTheirOwnWriteListsOfTheirOwn) {
  const std::string text = Rtf("lists-without-nsid");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  // The \listid of each \list group, and the one each override names.
  std::vector<int32_t> lists;
  std::map<int32_t, int32_t> overrides;  // \ls -> \listid
  for (const RtfGroup& group : rtf.Groups()) {
    if (group.destination != "list" && group.destination != "listoverride") continue;
    int32_t listId = -1, ls = -1;
    for (const RtfWord& word : rtf.Words()) {
      if (word.offset < group.begin || word.offset > group.end || word.depth != group.depth) continue;
      if (word.name == "listid") listId = word.parameter;
      if (word.name == "ls") ls = word.parameter;
    }
    if (group.destination == "list")
      lists.push_back(listId);
    else
      overrides[ls] = listId;
  }
  ASSERT_EQ(lists.size(), 4u) << text;
  std::vector<int32_t> sorted = lists;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << text;
  ASSERT_EQ(overrides.size(), 4u) << text;
  for (int32_t ls = 1; ls <= 4; ls++) EXPECT_EQ(overrides[ls], lists[size_t(ls - 1)]) << ls;
  // The bullet and the number name their own overrides.
  EXPECT_EQ(WordBefore(text, "Bullet", "ls"), 1);
  EXPECT_EQ(WordBefore(text, "Number", "ls"), 2);
}

TEST_F(FormattingRoad, AParagraphOutOfItsStylesListSaysSo) {
  const std::string text = Rtf("numbering-removed");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  // The style is numbered; the paragraph taken out writes \ls0, the others
  // stay in the one list, so its numbers go on.
  EXPECT_EQ(WordBefore(text, "One", "ls"), 1);
  EXPECT_EQ(WordBefore(text, "Unnumbered", "ls"), 0);
  EXPECT_EQ(WordBefore(text, "Two", "ls"), 1);
  EXPECT_NE(rtf.BodyText().find("One"), std::string::npos);
}

TEST_F(FormattingRoad, AStyleThatLeavesItsBasesListKeepsItsParagraphsOutOfIt) {
  const std::string text = Rtf("style-cancels-numbering");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  // The titles' style is based on the numbered heading style and leaves its
  // list, also under an indent of the paragraph's own (the second title); the
  // headings number on in the one list.
  struct Case {
    const char* text;
    int32_t style;
    int32_t list;
  };
  const Case cases[] = {
      {"First", 1, 1}, {"Plain title", 2, 0}, {"Second", 1, 1}, {"Indented title", 2, 0}, {"Third", 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(WordBefore(text, c.text, "s"), c.style) << c.text;
    EXPECT_EQ(WordBefore(text, c.text, "ls"), c.list) << c.text;
  }
  // The style sheet's entry of the titles' style leaves the list too.
  const size_t name = text.find(" Section\\'20Title;}");
  ASSERT_NE(name, std::string::npos) << text;
  const size_t entry = text.rfind("{\\s2", name);
  ASSERT_NE(entry, std::string::npos) << text;
  EXPECT_NE(text.substr(entry, name - entry).find("\\ls0"), std::string::npos)
      << text.substr(entry, name - entry);
}

// A table style's conditional cell properties reach the cells the table's
// look selects, as those a cnfStyle selects, beneath the cell's own.
TEST_F(FormattingRoad, ATableStylesConditionsGiveTheirCellsBordersShadingAndAlignment) {
  const std::string text = Rtf("table-style-cell-conditions");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  const std::vector<std::string> colours = ColourTable(text);
  struct Case {
    const char* text;
    size_t column;
    const char* bottom;  // the bottom border's kind, or null for none
    bool right;
    const char* fill;  // RRGGBB, or null for none of the style's
    const char* alignment;
  };
  const Case cases[] = {
      // The look: the first row (a rule below, grey, centred), the first
      // column (a rule right), the odd row bands after the first row (light
      // grey, at the bottom); the style's own cells are at the top.
      {"H1", 0, "brdrs", true, "D9D9D9", "clvertalc"},
      // The cell's own shading and alignment win over the first row's.
      {"H2", 1, "brdrs", false, "FFCC00", "clvertalb"},
      {"A1", 0, nullptr, true, "EEEEEE", "clvertalb"},
      // Its own bottom border.
      {"B1", 1, "brdrdb", false, "EEEEEE", "clvertalb"},
      {"A2", 0, nullptr, true, nullptr, "clvertalt"},
      {"B2", 1, nullptr, false, nullptr, "clvertalt"},
      // No look: only the row's cnfStyle selects the first row's format.
      {"C1", 0, nullptr, false, nullptr, "clvertalt"},
      {"D1", 1, nullptr, false, nullptr, "clvertalt"},
      {"C2", 0, "brdrs", false, "D9D9D9", "clvertalc"},
      {"D2", 1, "brdrs", false, "D9D9D9", "clvertalc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::vector<std::string>> cells = CellDefinitions(rtf, text, c.text);
    ASSERT_EQ(cells.size(), 2u) << text;
    const std::vector<std::string>& words = cells[c.column];
    auto after = [&words](const std::string& word) -> std::string {
      for (size_t i = 0; i + 1 < words.size(); i++)
        if (words[i] == word) return words[i + 1];
      return "";
    };
    auto has = [&words](const std::string& word) {
      return std::find(words.begin(), words.end(), word) != words.end();
    };
    EXPECT_EQ(after("clbrdrb"), c.bottom ? c.bottom : "");
    EXPECT_EQ(has("clbrdrr"), c.right);
    std::string fill;
    for (const std::string& word : words) {
      size_t index = 0;
      if (word.rfind("clcbpat", 0) == 0 && std::sscanf(word.c_str() + 7, "%zu", &index) == 1)
        fill = index < colours.size() ? colours[index] : "?";
    }
    if (c.fill)
      EXPECT_EQ(fill, c.fill);
    else
      EXPECT_TRUE(fill.empty() || fill == "FFFFFF") << fill;
    EXPECT_TRUE(has(c.alignment));
  }
}

TEST_F(FormattingRoad, TheDefaultFontIsATextFontAndSymbolKeepsItsOwn) {
  const std::string text = Rtf("default-font");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_EQ(Parameters(rtf, "deff"), std::vector<int32_t>{0});
  // Font 0 is the document defaults' font; the symbol's font has a number of its own.
  const size_t table = text.find("{\\fonttbl");
  ASSERT_NE(table, std::string::npos) << text;
  EXPECT_EQ(text.find("{\\f0\\", table), table + 9) << text;
  EXPECT_EQ(text.find(" Georgia;}", table), text.find(";}", table) - 8) << text;
  EXPECT_GT(WordBefore(text, " Symbol;}", "f"), 0) << text;
  EXPECT_EQ(WordBefore(text, "Plain", "f"), 0) << text;
}

TEST_F(FormattingRoad, RunsKeepTheirRegionalLanguages) {
  const std::string text = Rtf("regional-languages");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  struct Case {
    const char* text;
    int32_t language;
  };
  const Case cases[] = {{"Colour", 2057}, {"Quebec", 3084}, {"Lisboa", 2070},
                        {"Taipei", 1028}, {"Riyadh", 1025}, {"Brussels", 1033}};
  for (const Case& c : cases) EXPECT_EQ(WordBefore(text, c.text, "lang"), c.language) << c.text;
}

// w:start and w:end are the sides of the paragraph's direction, as w:left and
// w:right are, for indents and justification alike, in paragraphs, styles and
// list levels. A right-to-left paragraph writes its sides as a reader lays
// them: an end justification is on the left, its indents stay as they are.
TEST_F(FormattingRoad, StartAndEndAreTheSidesOfTheParagraphsDirection) {
  const std::string text = Rtf("indent-start-end");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  struct Case {
    const char* text;
    int32_t left;
    int32_t right;
    int32_t first;
    int32_t leftChars;
    int32_t rightChars;
    char alignment;
    bool rightToLeft;
  };
  const Case cases[] = {
      {"Indented an inch from both sides.", 1440, 1440, 0, 0, 0, 'l', false},
      {"Indented by characters.", 0, 0, 0, 200, 100, 'l', false},
      {"Aligned to the end.", 0, 0, 0, 0, 0, 'r', false},
      {"A closing in its style.", 2880, 0, 0, 0, 0, 'r', false},
      {"An opening in its style.", 0, 1080, 0, 0, 0, 'l', false},
      {"A first level item.", 720, 0, -360, 0, 0, 'l', false},
      {"A second level item.", 1440, 0, -360, 0, 0, 'l', false},
      {"Right to left, indented.", 1440, 720, 0, 0, 0, 'l', true},
      {"Right to left, closing.", 2880, 0, 0, 0, 0, 'l', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RtfReader::Paragraph paragraph;
    ASSERT_TRUE(rtf.TextParagraph(c.text, &paragraph)) << text;
    EXPECT_EQ(paragraph.left, c.left) << text;
    EXPECT_EQ(paragraph.right, c.right) << text;
    EXPECT_EQ(paragraph.first, c.first) << text;
    EXPECT_EQ(paragraph.leftChars, c.leftChars) << text;
    EXPECT_EQ(paragraph.rightChars, c.rightChars) << text;
    EXPECT_EQ(paragraph.alignment, c.alignment) << text;
    EXPECT_EQ(paragraph.rightToLeft, c.rightToLeft) << text;
  }
  // The list's levels, with their numbers at the start and at the end.
  const std::vector<const RtfGroup*> levels = GroupsOf(rtf, "listlevel");
  ASSERT_GE(levels.size(), 2u) << text;
  const int32_t indents[][2] = {{720, -360}, {1440, -360}};
  for (size_t i = 0; i < 2; i++) {
    const RtfReader::Paragraph level = rtf.GroupParagraph(*levels[i]);
    EXPECT_EQ(level.left, indents[i][0]) << i << "\n" << text;
    EXPECT_EQ(level.first, indents[i][1]) << i << "\n" << text;
    int32_t justification = -1;
    for (const RtfWord& word : rtf.Words())
      if (word.name == "leveljc" && word.offset > levels[i]->begin && word.offset < levels[i]->end)
        justification = word.parameter;
    EXPECT_EQ(justification, i == 0 ? 0 : 2) << i << "\n" << text;
  }
}

// Each size in its own context: a style, a list level and the numbers of a
// list in a right-to-left language keep their size for Latin text, and a run
// states its complex-script size where it differs, and always in
// right-to-left text.
TEST_F(FormattingRoad, EachScriptKeepsItsSizeInARightToLeftLanguage) {
  const std::string text = Rtf("rtl-sizes");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  // The text by the escapes of its first Arabic letters, or by its Latin words.
  struct Case {
    const char* text;
    int32_t size;
    int32_t sizeCs;
  };
  const Case cases[] = {
      {"\\u1606\\'e4\\u1589\\'d5", 20, 44},  // the style's Arabic, 10 and 22 points
      {" Latin in the style.", 20, 44},
      // A right-to-left run of 10 and 18 points, in 18 points for every character.
      {"\\u1576\\'c8\\u1581", 36, 36},
      {" Latin beside it.", 20, 36},
      {"\\u1605\\'e3\\u1578", 28, 28},  // a right-to-left run of 14 points for both
      {"A numbered paragraph.", 24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RtfReader::Characters characters;
    ASSERT_TRUE(rtf.TextCharacters(c.text, &characters)) << text;
    EXPECT_EQ(characters.size, c.size) << text;
    EXPECT_EQ(characters.sizeCs, c.sizeCs) << text;
  }
  RtfReader::Characters style;
  ASSERT_TRUE(rtf.StyleCharacters("s", 1, &style)) << text;
  EXPECT_EQ(style.size, 20) << text;
  EXPECT_EQ(style.sizeCs, 44) << text;
  // The Hebrew list level.
  const std::vector<const RtfGroup*> levels = GroupsOf(rtf, "listlevel");
  ASSERT_FALSE(levels.empty()) << text;
  const RtfReader::Characters characters = rtf.GroupCharacters(*levels[0]);
  EXPECT_EQ(characters.size, 18) << text;
  EXPECT_EQ(characters.sizeCs, 40) << text;
}

// An East Asian hint chooses the East Asian font only for the characters
// that several fonts could take (quotes, an apostrophe); Basic Latin letters
// keep the Latin font, before and after Chinese in the same run.
TEST_F(FormattingRoad, AnEastAsianHintLeavesBasicLatinInTheLatinFont) {
  const std::string text = Rtf("east-asian-hint");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  struct Case {
    const char* text;
    const char* font;
  };
  const Case cases[] = {
      {"Good", "Calibri"},       {" morning", "Calibri"}, {"\\ldblquote", "SimSun"}, {"\\u20320", "SimSun"},
      {"\\rdblquote", "SimSun"}, {"Hello", "Calibri"},    {"Mr ", "Calibri"},        {"\\u29579", "SimSun"},
      {"\\rquote", "SimSun"},    {"s book", "Calibri"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t at = text.find(c.text);
    ASSERT_NE(at, std::string::npos) << text;
    // Every letter of a word, as each would be in another run.
    const size_t letters = c.text[0] == '\\' ? 1 : std::strlen(c.text);
    for (size_t i = 0; i < letters; i++)
      EXPECT_EQ(FontName(text, rtf.TextCharacters(at + i).font), c.font) << i << "\n" << text;
  }
}

// What a reader makes of the fonts, colours and list sizes of styles, which
// take the tables of the whole road: a character style keeps its run's
// paragraph font, a style takes back its base's colour and highlight, and a
// list level keeps each script's size.
TEST_F(FormattingRoad, StylesGiveTheFontsColoursAndSizesTheDocumentMeans) {
  struct TextCase {
    const char* fixture;
    const char* text;
    const char* font;
    const char* colour;  // RRGGBB, "" for the automatic colour
    bool highlighted;
  };
  const TextCase cases[] = {
      {"character-style-in-paragraph-style", "Words before the style.", "Courier New", "", false},
      {"character-style-in-paragraph-style", "Red words.", "Courier New", "FF0000", false},
      {"character-style-in-paragraph-style", "Slanted red words.", "Courier New", "FF0000", false},
      {"character-style-in-paragraph-style", "Red words in the body.", "Georgia", "FF0000", false},
      {"style-takes-back", "A loud paragraph.", nullptr, "FF0000", true},
      {"style-takes-back", "A quiet paragraph.", nullptr, "", false},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.text);
    const std::string text = Rtf(c.fixture);
    RtfReader rtf(text);
    ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
    RtfReader::Characters characters;
    ASSERT_TRUE(rtf.TextCharacters(c.text, &characters)) << text;
    if (c.font) {
      EXPECT_EQ(FontName(text, characters.font), c.font) << text;
    }
    const std::vector<std::string> colours = ColourTable(text);
    ASSERT_LT(size_t(characters.color), colours.size()) << text;
    EXPECT_EQ(colours[size_t(characters.color)], c.colour) << text;
    ASSERT_LT(size_t(characters.highlight), colours.size()) << text;
    EXPECT_EQ(characters.highlight != 0, c.highlighted) << text;
    if (c.highlighted) {
      EXPECT_NE(colours[size_t(characters.highlight)], "FFFFFF") << text;
    }
  }

  const std::string text = Rtf("complex-script-sizes");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  const std::vector<const RtfGroup*> levels = GroupsOf(rtf, "listlevel");
  ASSERT_FALSE(levels.empty()) << text;
  const RtfReader::Characters characters = rtf.GroupCharacters(*levels[0]);
  EXPECT_EQ(characters.size, 18) << text;
  EXPECT_EQ(characters.sizeCs, 40) << text;
}

// What a reader makes of text whose format comes in layers: the document
// defaults, the table's style, the paragraph style, the run's character
// style, the run's own settings. A list level adds only what it sets itself,
// a cell's paragraph keeps its style over its table's, own settings win
// wherever the style stands among them, and text that no layer gives a font
// is in Times New Roman, a theme's fonts serving what names them.
TEST_F(FormattingRoad, TextTakesItsLayersInOrder) {
  struct Case {
    const char* fixture;
    const char* text;
    char alignment;
    int32_t before;
    int32_t after;
    int32_t line;
    int32_t size;
    const char* colour;  // RRGGBB, "" for the automatic colour
    const char* font;
    int32_t language;
  };
  const Case cases[] = {
      // Defaults: centred, 200 after, 1.5 lines, Georgia 11 pt; Compact: left, 36 and 36, single, 10 pt.
      {"list-compact-over-defaults", "A body paragraph.", 'c', 0, 200, 360, 22, "", "Georgia", 1033},
      {"list-compact-over-defaults", "A compact paragraph.", 'l', 36, 36, 240, 20, "", "Georgia", 1033},
      {"list-compact-over-defaults", "A compact item.", 'l', 36, 36, 240, 20, "", "Georgia", 1033},
      {"list-compact-over-defaults", "A compact sub-item.", 'l', 36, 120, 240, 20, "", "Georgia", 1033},
      {"list-compact-over-defaults", "A plain item.", 'c', 0, 200, 360, 22, "", "Georgia", 1033},
      // Defaults: 200 after, 276 line, Georgia 11 pt, en-US; Normal: 0 after,
      // double, Times New Roman 12 pt, en-AU; the Ruled table centres and colours.
      {"table-cell-paragraph-style", "Body text.", 'l', 0, 0, 480, 24, "", "Times New Roman", 3081},
      {"table-cell-paragraph-style", "Plain cell.", 'l', 0, 0, 480, 24, "", "Times New Roman", 3081},
      {"table-cell-paragraph-style", "Plain note.", 'r', 0, 0, 480, 18, "", "Times New Roman", 3081},
      {"table-cell-paragraph-style", "Ruled cell.", 'c', 0, 0, 480, 24, "1F3864", "Times New Roman", 3081},
      {"table-cell-paragraph-style", "Ruled note.", 'r', 0, 0, 480, 18, "1F3864", "Times New Roman", 3081},
      // Hyperlink: blue, 14 pt; Centred: centred, 240 and 240, 1.5 lines.
      {"run-own-over-style", "Style first.", 'l', 0, 0, 240, 20, "808080", "Georgia", 1033},
      {"run-own-over-style", "Style last.", 'l', 0, 0, 240, 20, "808080", "Georgia", 1033},
      {"run-own-over-style", "Style alone.", 'l', 0, 0, 240, 28, "0000FF", "Georgia", 1033},
      {"run-own-over-style", "Paragraph style first.", 'r', 12, 60, 240, 24, "", "Georgia", 1033},
      {"run-own-over-style", "Paragraph style last.", 'r', 12, 60, 240, 24, "", "Georgia", 1033},
      {"run-own-over-style", "Paragraph style alone.", 'c', 240, 240, 360, 24, "", "Georgia", 1033},
      // No font in the defaults nor in the styles; the theme has Calibri and Cambria.
      {"font-none-named", "A heading.", 'l', 0, 0, 240, 32, "", "Times New Roman", 1033},
      {"font-none-named", "Unnamed font.", 'l', 0, 0, 240, 22, "", "Times New Roman", 1033},
      {"font-none-named", "Major font.", 'l', 0, 0, 240, 22, "", "Cambria", 1033},
      {"font-none-named", "Named font.", 'l', 0, 0, 240, 22, "", "Courier New", 1033},
      // The defaults name the theme's minor font.
      {"font-theme-defaults", "A heading.", 'l', 0, 0, 240, 32, "", "Cambria", 1033},
      {"font-theme-defaults", "Unnamed font.", 'l', 0, 0, 240, 22, "", "Calibri", 1033},
      {"font-theme-defaults", "Named font.", 'l', 0, 0, 240, 22, "", "Courier New", 1033},
  };
  std::map<std::string, std::string> converted;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.text);
    if (!converted.count(c.fixture)) converted[c.fixture] = Rtf(c.fixture);
    const std::string& text = converted[c.fixture];
    RtfReader rtf(text);
    ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
    RtfReader::Characters characters;
    ASSERT_TRUE(rtf.TextCharacters(c.text, &characters)) << text;
    EXPECT_EQ(characters.alignment, c.alignment) << text;
    EXPECT_EQ(characters.spaceBefore, c.before) << text;
    EXPECT_EQ(characters.spaceAfter, c.after) << text;
    EXPECT_EQ(characters.lineSpacing, c.line) << text;
    EXPECT_EQ(characters.size, c.size) << text;
    EXPECT_EQ(FontName(text, characters.font), c.font) << text;
    EXPECT_EQ(characters.language, c.language) << text;
    const std::vector<std::string> colours = ColourTable(text);
    ASSERT_LT(size_t(characters.color), colours.size()) << text;
    EXPECT_EQ(colours[size_t(characters.color)], c.colour) << text;
  }
}

// A style sheet entry states the size and font of its text also where they
// are the program's defaults (the document's defaults name neither): a reader
// takes its own 12 points for what an entry leaves out, and draws the list
// labels and empty lines of the paragraphs in that style in it.
TEST_F(FormattingRoad, EveryParagraphStyleStatesTheSizeAndFontOfItsText) {
  const std::string text = Rtf("style-zero-program-defaults");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  RtfReader::Characters body;
  ASSERT_TRUE(rtf.TextCharacters("A page whose styles name no size and no font.", &body)) << text;
  ASSERT_EQ(body.size, 20) << text;
  struct Case {
    int32_t style;
    int32_t size;
  };
  // Style 0, the list paragraph based on it and the title of no base.
  for (const Case& c : {Case{0, 20}, Case{1, 20}, Case{2, 40}}) {
    SCOPED_TRACE(c.style);
    RtfReader::Characters entry;
    ASSERT_TRUE(rtf.StyleCharacters("s", c.style, &entry)) << text;
    EXPECT_EQ(entry.size, c.size) << text;
    EXPECT_EQ(entry.font, body.font) << text;
    // Without the words a reader would take its own 12 points for the entry.
    const RtfGroup* own = nullptr;
    for (const RtfGroup& group : rtf.Groups())
      if (group.depth == 3 && group.text.find(c.style == 0   ? "Normal;"
                                              : c.style == 1 ? "List Paragraph;"
                                                             : "Title;") != std::string::npos)
        own = &group;
    ASSERT_NE(own, nullptr) << text;
    EXPECT_EQ(rtf.GroupCharacters(*own).size, c.size) << text;
  }
}

// Each paragraph mark is written with the mark's own format: an empty
// paragraph's line, and the last line of a paragraph, take their height from
// it.
TEST_F(FormattingRoad, EachParagraphMarkHasTheMarksOwnFormat) {
  const std::string text = Rtf("mark-sizes");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  std::vector<int32_t> sizes;
  std::vector<bool> bold;
  for (const RtfWord& word : rtf.Words()) {
    if (word.name != "par" || word.depth < 2) continue;
    const RtfReader::Characters mark = rtf.TextCharacters(word.offset);
    sizes.push_back(mark.size);
    bold.push_back(mark.bold);
  }
  // The first paragraph's mark has the document's size; the three empty
  // paragraphs' 36 points; the next, whose run names no format, its mark's;
  // the last its mark's, not its last run's, which gives no text.
  EXPECT_EQ(sizes, (std::vector<int32_t>{20, 72, 72, 72, 16, 28})) << text;
  EXPECT_EQ(bold, (std::vector<bool>{false, false, false, false, true, false})) << text;
  RtfReader::Characters below;
  ASSERT_TRUE(rtf.TextCharacters("Below the gap.", &below)) << text;
  EXPECT_EQ(below.size, 20) << text;
  EXPECT_FALSE(below.bold) << text;
}

// A section that names no margin, or only some, has a margin of an inch on
// each side it does not name; the page it does not name is Letter. A table's
// share of the text width is taken of the width between those margins.
TEST_F(FormattingRoad, ASectionThatNamesNoMarginHasAnInchOnEachSide) {
  struct Case {
    const char* fixture;
    std::vector<int32_t> left, right, top, bottom, width;  // of each \sectd
    std::vector<int32_t> cells;                            // \cellx
  };
  const Case cases[] = {
      // Half of A4 less two inches.
      {"margins-unstated", {1440, 2160}, {1440, 1440}, {1440, 1440}, {1440, 1440}, {11906, 12240}, {4513}},
      // A section of no properties at all.
      {"one-paragraph", {1440}, {1440}, {1440}, {1440}, {12240}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string text = Rtf(c.fixture);
    RtfReader rtf(text);
    ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
    EXPECT_EQ(Parameters(rtf, "marglsxn"), c.left) << text;
    EXPECT_EQ(Parameters(rtf, "margrsxn"), c.right) << text;
    EXPECT_EQ(Parameters(rtf, "margtsxn"), c.top) << text;
    EXPECT_EQ(Parameters(rtf, "margbsxn"), c.bottom) << text;
    EXPECT_EQ(Parameters(rtf, "pgwsxn"), c.width) << text;
    EXPECT_EQ(Parameters(rtf, "cellx"), c.cells) << text;
    // The document's margins are its first section's.
    EXPECT_EQ(Parameters(rtf, "margl"), std::vector<int32_t>{c.left[0]}) << text;
    EXPECT_EQ(Parameters(rtf, "margr"), std::vector<int32_t>{c.right[0]}) << text;
  }
}

// An instance that overrides a level's format and no start numbers on in its
// definition's list in that format: its override table entry holds the level,
// and the paragraphs of both instances stay in the one list. One that
// overrides the start restarts in a list of its own.
TEST_F(FormattingRoad, AListOverrideOfAFormatKeepsTheCountAndRestartsOnlyWhereItsStartSaysSo) {
  const std::string text = Rtf("list-override-format");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  ASSERT_EQ(GroupsOf(rtf, "list").size(), 1u) << text;
  const std::vector<const RtfGroup*> overrides = GroupsOf(rtf, "listoverride");
  ASSERT_EQ(overrides.size(), 2u) << text;
  // The words of each entry at any depth, with their parameters.
  auto wordsOf = [&](const RtfGroup& group) {
    std::vector<std::string> words;
    for (const RtfWord& word : rtf.Words())
      if (word.offset > group.begin && word.offset < group.end)
        words.push_back(word.hasParameter ? word.name + std::to_string(word.parameter) : word.name);
    return words;
  };
  auto has = [](const std::vector<std::string>& words, const char* word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  const std::vector<std::string> plain = wordsOf(*overrides[0]);
  const std::vector<std::string> lettered = wordsOf(*overrides[1]);
  EXPECT_TRUE(has(plain, "listoverridecount0")) << text;
  EXPECT_FALSE(has(plain, "lfolevel")) << text;
  EXPECT_TRUE(has(lettered, "listoverridecount1")) << text;
  EXPECT_TRUE(has(lettered, "lfolevel")) << text;
  EXPECT_TRUE(has(lettered, "listoverrideformat")) << text;
  EXPECT_TRUE(has(lettered, "levelnfc3")) << text;  // upper-case letters
  EXPECT_FALSE(has(lettered, "listoverridestartat")) << text;
  // Both name the one list.
  auto listIdOf = [&](const std::vector<std::string>& words) {
    for (const std::string& word : words)
      if (word.rfind("listid", 0) == 0) return word;
    return std::string();
  };
  EXPECT_EQ(listIdOf(plain), listIdOf(lettered)) << text;
  struct Case {
    const char* text;
    int32_t ls;
  };
  for (const Case& c : {Case{"Apple", 1}, Case{"Banana", 2}, Case{"Cherry", 2}, Case{"Damson", 1}})
    EXPECT_EQ(WordBefore(text, c.text, "ls"), c.ls) << c.text;

  // A start override still restarts, in a list of its own.
  const std::string restart = Rtf("list-restart");
  RtfReader restarted(restart);
  ASSERT_TRUE(restarted.Ok()) << restarted.ProblemText();
  EXPECT_EQ(GroupsOf(restarted, "list").size(), 2u) << restart;
  EXPECT_EQ(WordBefore(restart, "Damson", "ls"), 2) << restart;
  EXPECT_EQ(WordBefore(restart, "Elder", "ls"), 2) << restart;
}

// A cell's paragraph in no style of its own names style 0 after \pard, so that
// a reader that keeps the style of the cell before does not lay it under
// the paragraph's words.
TEST_F(FormattingRoad, ACellsParagraphOfTheDefaultStyleNamesStyleZero) {
  const std::string text = Rtf("table-after-heading");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  struct Case {
    const char* text;
    int32_t style;
  };
  for (const Case& c : {Case{"Heading cell", 1}, Case{"Small bold cell", 0}, Case{"Plain cell", 0}}) {
    SCOPED_TRACE(c.text);
    const size_t at = text.find(c.text);
    ASSERT_NE(at, std::string::npos) << text;
    const size_t pard = text.rfind("\\pard", at);
    ASSERT_NE(pard, std::string::npos) << text;
    std::vector<int32_t> styles;
    for (const RtfWord& word : rtf.Words())
      if (word.offset > pard && word.offset < at && word.name == "s") styles.push_back(word.parameter);
    EXPECT_EQ(styles, std::vector<int32_t>{c.style}) << text;
  }
  RtfReader::Characters small;
  ASSERT_TRUE(rtf.TextCharacters("Small bold cell", &small)) << text;
  EXPECT_EQ(small.size, 16) << text;
  EXPECT_TRUE(small.bold) << text;
  // Outside a table a paragraph of no style names none, as before.
  const size_t before = text.find("Before the table.");
  ASSERT_NE(before, std::string::npos) << text;
  const size_t pard = text.rfind("\\pard", before);
  ASSERT_NE(pard, std::string::npos) << text;
  EXPECT_EQ(text.substr(pard, before - pard).find("\\s0"), std::string::npos) << text;
}

// A run that carries w:rtl or w:cs is in its complex-script font and size
// for every character, its Latin letters and digits too, in the context a
// reader takes each of them in; a complex-script hint alone leaves Basic
// Latin in the ASCII font and the Latin size.
TEST_F(FormattingRoad, ARightToLeftOrComplexScriptRunIsInItsComplexScriptFontAndSize) {
  const std::string text = Rtf("rtl-run-latin");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  struct Case {
    const char* text;  // an Arabic letter by its escape, or Latin text, each character checked
    const char* font;
    int32_t size;
    int32_t sizeCs;
  };
  const Case cases[] = {
      {"\\u1605", "Arial", 40, 40},          {" 2024 abc ", "Arial", 40, 40},
      {"\\u1593", "Arial", 40, 40},          {"\\u1587", "Arial", 40, 40},
      {" 1999 xyz ", "Arial", 40, 40},       {"Complex 42 words", "Arial", 40, 40},
      {" Hint only", "Courier New", 20, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t at = text.find(c.text);
    ASSERT_NE(at, std::string::npos) << text;
    const size_t letters = c.text[0] == '\\' ? 1 : std::strlen(c.text);
    for (size_t i = 0; i < letters; i++) {
      const RtfReader::Characters characters = rtf.TextCharacters(at + i);
      EXPECT_EQ(FontName(text, characters.font), c.font) << i << "\n" << text;
      EXPECT_EQ(characters.size, c.size) << i << "\n" << text;
      EXPECT_EQ(characters.sizeCs, c.sizeCs) << i << "\n" << text;
    }
  }
}

// A reader orders right-to-left text itself: no target holds a direction
// mark around the Latin words and digits of an Arabic run, which come in
// their own order; the marks of the document's own text stay. Nor does a
// target exchange the brackets of a right-to-left run.
TEST_F(FormattingRoad, NoTargetAddsDirectionMarksOrExchangesARightToLeftRunsBrackets) {
  const std::string hebrew = "\xD7\x9E\xD7\x99\xD7\x9C\xD7\x94 (\xD7\x98\xD7\xA7\xD7\xA1\xD7\x98) [1]";
  const std::string arabic = "\xD9\x83\xD9\x84\xD9\x85\xD8\xA9 (\xD9\x86\xD8\xB5) [2]";
  const std::string own = "The document's own \xE2\x80\xAEmark\xE2\x80\xAC stays.";
  {
    RtfReader rtf(Output("rtl-run-latin", kRtfTarget, ".rtf"));
    ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
    std::vector<int32_t> marks;
    for (const RtfWord& word : rtf.Words())
      if (word.name == "u" && (word.parameter == 0x202E || word.parameter == 0x202C))
        marks.push_back(word.parameter);
    EXPECT_EQ(marks, (std::vector<int32_t>{0x202E, 0x202C})) << rtf.BodyText();
    for (const std::string& words : {std::string(" 2024 abc "), std::string(" 1999 xyz "),
                                     std::string(" Hint only"), own, hebrew, arabic})
      EXPECT_NE(rtf.BodyText().find(words), std::string::npos) << words << "\n" << rtf.BodyText();
  }
  {
    // An 8-bit target writes a mark it cannot hold as a question mark: the two
    // of the document's own text alone.
    const std::string text = Output("rtl-run-latin", 1, ".txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '?'), 2) << text;
    for (const char* words :
         {" 2024 abc ", " 1999 xyz ", " Hint only", "own ?mark? stays.", " (", ") [1] ", ") [2] "})
      EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
  }
  {
    const std::string bytes = Output("rtl-run-latin", 2, ".txt");
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      units += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    EXPECT_EQ(std::count(units.begin(), units.end(), u'\x202E'), 1);
    EXPECT_EQ(std::count(units.begin(), units.end(), u'\x202C'), 1);
    for (const std::u16string words : {u" 2024 abc ", u" 1999 xyz ", u"own \x202Emark\x202C stays.",
                                       u"\u05de\u05d9\u05dc\u05d4 (\u05d8\u05e7\u05e1\u05d8) [1]",
                                       u"\u0643\u0644\u0645\u0629 (\u0646\u0635) [2]"})
      EXPECT_NE(units.find(words), std::u16string::npos);
  }
}

// Word draws U+0000 to U+007F in a run's ASCII font and its other Latin
// letters in its high-ANSI font, whichever of them the run names; a symbol
// keeps its own font.
TEST_F(FormattingRoad, BasicLatinTakesTheAsciiFontAndOtherLatinTheHighAnsiFont) {
  const std::string text = Rtf("ascii-font-only");
  RtfReader rtf(text);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  struct Piece {
    const char* text;  // a letter by its escape, or Basic Latin, each character checked
    const char* font;
  };
  // In the order they stand in.
  const Piece pieces[] = {
      {"Plain letters in the ASCII font.", "Courier New"},
      {"A caf", "Courier New"},
      {"\\u233", "Times New Roman"},
      {" in Z", "Courier New"},
      {"\\u252", "Times New Roman"},
      {"rich.", "Courier New"},
      {"R", "Times New Roman"},
      {"\\u233", "Georgia"},
      {"sum", "Times New Roman"},
      {"\\u233", "Georgia"},
      {"Alpha ", "Courier New"},
      {" and beta ", "Courier New"},
  };
  size_t from = text.find("\\pard");
  ASSERT_NE(from, std::string::npos) << text;
  for (const Piece& piece : pieces) {
    SCOPED_TRACE(piece.text);
    const size_t at = text.find(piece.text, from);
    ASSERT_NE(at, std::string::npos) << text;
    const size_t letters = piece.text[0] == '\\' ? 1 : std::strlen(piece.text);
    for (size_t i = 0; i < letters; i++)
      EXPECT_EQ(FontName(text, rtf.TextCharacters(at + i).font), piece.font) << i << "\n" << text;
    from = at + std::strlen(piece.text);
  }
  // A symbol is in its font whatever its code, in a run of complex script too.
  for (const char* symbol : {"accnone a}", "accnone b}"}) {
    SCOPED_TRACE(symbol);
    const size_t at = text.find(symbol);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(FontName(text, rtf.TextCharacters(at + 8).font), "Symbol") << text;
  }
}

// Bullets 0 to 2, 1 naming a member that the package does not hold, and a
// list on each: the lists of bullets 0 and 2 name the places of those
// bullets' own pictures in the list picture group, and the list of bullet 1
// keeps its text bullet rather than take bullet 2's picture.
TEST_F(FormattingRoad, EachLevelNamesThePictureOfItsOwnBulletWhenABulletHasNone) {
  std::vector<DocxMember> members =
      DocxFixture::ReadFolder(DocxFixture::FixtureFolder("picture-bullets-one-unread"));
  const std::string first = DocxFixture::PngOfZeros(12, 12, 64);
  const std::string third = DocxFixture::PngOfZeros(16, 16, 90);
  members.push_back({"word/media/first.png", first});
  members.push_back({"word/media/third.png", third});
  const std::string rtf =
      RtfOfPackage("picture-bullets-one-unread", packages.Pack("picture-bullets-one-unread.docx", members));
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();

  // The bytes of each picture group in the list picture group.
  std::vector<std::string> pictures;
  const RtfGroup* table = nullptr;
  for (const RtfGroup& g : reader.Groups())
    if (g.destination == "listpicture") table = &g;
  ASSERT_NE(table, nullptr) << rtf;
  for (const RtfGroup& g : reader.Groups()) {
    if (g.destination != "pict" || g.begin < table->begin || g.end > table->end) continue;
    std::string bytes, digits;
    for (char c : g.text)
      if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
      bytes += char(std::stoi(digits.substr(i, 2), nullptr, 16));
    pictures.push_back(bytes);
  }
  ASSERT_EQ(pictures.size(), 2u) << rtf;

  // The first level of each list, in the order of the lists.
  struct Expected {
    const char* bullet;
    const std::string* picture;  // null: no \levelpicture
  };
  const Expected expected[] = {{"0", &first}, {"1, without picture", nullptr}, {"2", &third}};
  size_t list = 0;
  for (const RtfGroup& g : reader.Groups()) {
    if (g.destination != "list") continue;
    ASSERT_LT(list, std::size(expected)) << rtf;
    const RtfGroup* level = nullptr;
    for (const RtfGroup& l : reader.Groups())
      if (!level && l.destination == "listlevel" && l.begin > g.begin && l.end < g.end) level = &l;
    ASSERT_NE(level, nullptr);
    int32_t picture = -1;
    for (const RtfWord& w : reader.Words())
      if (w.name == "levelpicture" && w.offset > level->begin && w.offset < level->end) picture = w.parameter;
    // Its text bullet stays in every case.
    EXPECT_NE(rtf.substr(level->begin, level->end - level->begin).find("{\\leveltext"), std::string::npos);
    const Expected& want = expected[list++];
    if (!want.picture) {
      EXPECT_EQ(picture, -1) << want.bullet;
      continue;
    }
    ASSERT_GE(picture, 0) << want.bullet;
    ASSERT_LT(size_t(picture), pictures.size()) << want.bullet;
    EXPECT_EQ(pictures[size_t(picture)], *want.picture) << want.bullet;
  }
  EXPECT_EQ(list, std::size(expected));
}

}  // namespace
