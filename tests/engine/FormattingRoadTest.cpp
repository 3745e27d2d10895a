// Formatting as the document means it, on the whole road from a .docx fixture
// to the RTF a reader sees: lists without ids of their own stay apart, a
// paragraph taken out of its style's list says so, the default font is a text
// font, and runs keep their regional languages.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "tests/engine/RoadTestSupport.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/RtfReader.h"

namespace {

using namespace enginetest;

constexpr int32_t kRtfTarget = 0;

class FormattingRoad : public RoadTest {
 protected:
  void SetUp() override {
    SetUpRoad(5, 6);
    shell.settings.openMode = 0;
  }

  // The RTF of a fixture package, converted as a batch converts it.
  std::string Rtf(const std::string& fixture) {
    std::string packed = packages.PackFixture(fixture);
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

}  // namespace
