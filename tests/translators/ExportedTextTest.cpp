// What each exporter makes of the text it is handed, through the export
// driver: a U+0000 never ends or cuts an output, and the plain-text targets
// write only the results of complex fields while the RTF keeps them whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/OItemCodes.h"
#include "tests/support/ExportDriver.h"
#include "tests/support/RtfReader.h"

namespace {

constexpr int32_t kRtfTarget = 0;
constexpr int32_t kTextTarget = 1;
constexpr int32_t kUnicodeTarget = 2;

const char16_t kBegin = char16_t(kFieldBeginItem);
const char16_t kSeparator = char16_t(kFieldSeparatorItem);
const char16_t kEnd = char16_t(kFieldEndItem);

// A run of the main story; txtData qualifies it (kFieldRun for a link).
struct StoryRun {
  std::u16string text;
  int32_t txtData = 0;
};

// Plays the main story on a target with EncodeRunText, as the engine sends it.
std::string Play(int32_t target, const std::vector<StoryRun>& runs) {
  ExportDriver driver(target);
  ExportStory story;
  for (const StoryRun& run : runs) {
    story.runs.emplace_back(run.text);
    story.runs.back().form.txtData = run.txtData;
  }
  driver.AddStory(story);
  EXPECT_EQ(driver.Run(), 0);
  return driver.Output();
}

// The units of a Unicode output after its byte-order mark.
std::u16string Units(const std::string& bytes) {
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::u16string units;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    units.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
  return units;
}

std::u16string Nul() { return std::u16string(1, u'\0'); }

// --- U+0000.

struct NulCase {
  const char* name;
  std::vector<StoryRun> runs;
  std::string rtfBody;  // the RTF's body text as the tests' reader gives it
  std::string text;     // the TEXT output
  std::u16string unicode;
};

class NulInText : public ::testing::TestWithParam<NulCase> {};

TEST_P(NulInText, NeitherEndsNorCutsAnyOutput) {
  const NulCase& c = GetParam();
  RtfReader rtf(Play(kRtfTarget, c.runs));
  EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_EQ(rtf.BodyText(), c.rtfBody);
  EXPECT_EQ(Play(kTextTarget, c.runs), c.text);
  EXPECT_EQ(Units(Play(kUnicodeTarget, c.runs)), c.unicode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NulInText,
    ::testing::Values(
        NulCase{"InsideARun",
                {{u"ab" + Nul() + u"cd\r"}, {u"next\r"}},
                "abcd\nnext\n",
                "abcd\r\nnext\r\n",
                u"abcd\r\nnext\r\n"},
        NulCase{"ARunOfItsOwn",
                {{u"ab"}, {Nul()}, {u"cd\r"}, {u"next\r"}},
                "abcd\nnext\n",
                "abcd\r\nnext\r\n",
                u"abcd\r\nnext\r\n"},
        NulCase{"FirstAndLast", {{Nul() + u"ab\r"}, {u"cd" + Nul()}}, "ab\ncd\n", "ab\r\ncd", u"ab\r\ncd"},
        NulCase{
            "InALinksResult",
            {{u"HYPERLINK \"http://a.example/\"{li" + Nul() + u"nk", kFieldRun}, {u" after\r"}, {u"next\r"}},
            "link after\nnext\n",
            "link after\r\nnext\r\n",
            u"link after\r\nnext\r\n"}),
    [](const ::testing::TestParamInfo<NulCase>& info) { return std::string(info.param.name); });

// --- Complex fields.

struct FieldCase {
  const char* name;
  std::vector<std::u16string> runs;       // each as its own run, as the story cuts items
  std::u16string plain;                   // what the TEXT and Unicode targets write
  std::vector<std::string> instructions;  // the RTF's fldinst groups
};

class ComplexFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ComplexFields, PlainTargetsWriteTheResultAndTheRtfTheWholeField) {
  const FieldCase& c = GetParam();
  std::vector<StoryRun> runs;
  for (const std::u16string& text : c.runs) runs.push_back({text});
  const std::string plain(c.plain.begin(), c.plain.end());
  EXPECT_EQ(Play(kTextTarget, runs), plain);
  EXPECT_EQ(Units(Play(kUnicodeTarget, runs)), c.plain);
  RtfReader rtf(Play(kRtfTarget, runs));
  EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_EQ(rtf.DestinationTexts("fldinst"), c.instructions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComplexFields,
    ::testing::Values(
        FieldCase{"PageNumber",
                  {u"Page ", {kBegin}, u" PAGE ", {kSeparator}, u"1", {kEnd}, u" of\r"},
                  u"Page 1 of\r\n",
                  {" PAGE "}},
        FieldCase{"DateWithAPicture",
                  {{kBegin}, u" DATE \\@ \"d MMMM yyyy\" ", {kSeparator}, u"5 March 2024", {kEnd}, u"\r"},
                  u"5 March 2024\r\n",
                  {" DATE \\@ \"d MMMM yyyy\" "}},
        FieldCase{"WithoutAResult",
                  {u"a", {kBegin}, u" FORMCHECKBOX ", {kEnd}, u"b\r"},
                  u"ab\r\n",
                  {" FORMCHECKBOX "}},
        // A field in the instruction of another is part of that instruction (the
        // reader takes the inner result as the outer instruction's text).
        FieldCase{"NestedInTheInstruction",
                  {{kBegin},
                   u" IF ",
                   {kBegin},
                   u" PAGE ",
                   {kSeparator},
                   u"1",
                   {kEnd},
                   u" = 1 \"one\" ",
                   {kSeparator},
                   u"one",
                   {kEnd},
                   u"\r"},
                  u"one\r\n",
                  {" IF 1 = 1 \"one\" ", " PAGE "}},
        // A field in the result of another writes its own result there.
        FieldCase{"NestedInTheResult",
                  {{kBegin},
                   u" REF x ",
                   {kSeparator},
                   u"a",
                   {kBegin},
                   u" PAGE ",
                   {kSeparator},
                   u"2",
                   {kEnd},
                   u"b",
                   {kEnd},
                   u"\r"},
                  u"a2b\r\n",
                  {" REF x ", " PAGE "}},
        FieldCase{"AResultOfParagraphs",
                  {{kBegin}, u" TOC ", {kSeparator}, u"one\r", u"two\r", {kEnd}, u"after\r"},
                  u"one\r\ntwo\r\nafter\r\n",
                  {" TOC "}},
        FieldCase{"ItemsWithNoFieldOpen", {u"a", {kEnd}, u"b", {kSeparator}, u"c\r"}, u"abc\r\n", {}}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

}  // namespace
