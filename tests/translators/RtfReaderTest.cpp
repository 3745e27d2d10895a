// The test reader itself: structure, text and the faults it must report.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RtfReader.h"

namespace {

TEST(RtfReader, ReadsGroupsWordsAndBodyText) {
  RtfReader r(
      "{\\rtf1\\ansi\\uc1{\\fonttbl{\\f0 Arial;}}{\\*\\revtbl {Unknown;}}\r\n"
      "\\pard{\\ltrch\\fs24 a\\{b\\}c\\\\d\\tab e}{\\ltrch \r\n\\par }"
      "{\\ltrch x\\u233\\'e9y\\uc2\\u12354\\'82\\'a0z\\~\\rquote\\cell q\\row }}\r\n");
  ASSERT_TRUE(r.Ok()) << r.ProblemText();
  EXPECT_EQ(r.BodyText(), "a{b}c\\d\te\nx\xC3\xA9y\xE3\x81\x82z\xC2\xA0\xE2\x80\x99\tq\n");
  // A starred group carries its star in this list, yet DestinationTexts below finds it without
  // one.
  EXPECT_EQ(r.TopGroupNames(), (std::vector<std::string>{"fonttbl", "*revtbl", "ltrch", "ltrch", "ltrch"}));
  EXPECT_EQ(r.Count("ltrch"), 3);
  EXPECT_EQ(r.Count("par"), 1);
  EXPECT_EQ(r.DestinationTexts("fonttbl"), (std::vector<std::string>{"Arial;"}));
  EXPECT_EQ(r.DestinationTexts("revtbl"), (std::vector<std::string>{"Unknown;"}));
  std::vector<std::string> names = r.WordNames();
  EXPECT_EQ(names[0], "rtf1");
  EXPECT_EQ(names[2], "uc1");
}

TEST(RtfReader, LeavesOutNotesFieldsAndStarredGroupsButKeepsTheirTexts) {
  RtfReader r(
      "{\\rtf1 A{\\chftn {\\footnote {\\chftn }{ note}}}B"
      "{\\field{\\*\\fldinst PAGE }{\\fldrslt 1}}"
      "{\\chatn {\\*\\annotation {\\*\\atnauthor Ann}said}}"
      "{\\header head}{\\pict 0a0b}{\\listtext 1.}C}");
  ASSERT_TRUE(r.Ok()) << r.ProblemText();
  EXPECT_EQ(r.BodyText(), "AB1C");
  // The one space that ends a control word is not text, but the space that opens the plain group
  // is, so it stays. A nested plain group adds to the destination around it, while a nested
  // destination such as atnauthor keeps its text out of annotation's.
  EXPECT_EQ(r.DestinationTexts("footnote"), (std::vector<std::string>{" note"}));
  EXPECT_EQ(r.DestinationTexts("fldinst"), (std::vector<std::string>{"PAGE "}));
  EXPECT_EQ(r.DestinationTexts("fldrslt"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(r.DestinationTexts("annotation"), (std::vector<std::string>{"said"}));
  EXPECT_EQ(r.DestinationTexts("atnauthor"), (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(r.DestinationTexts("header"), (std::vector<std::string>{"head"}));
}

TEST(RtfReader, DecodesNegativeUnicodeAndSurrogatePairs) {
  RtfReader r("{\\rtf1 \\u-3\\'5f\\u55357\\'5f\\u56832\\'5f}");
  ASSERT_TRUE(r.Ok()) << r.ProblemText();
  EXPECT_EQ(r.BodyText(), "\xEF\xBF\xBD\xF0\x9F\x98\x80");
}

// Entries over their bases, \afs by its context, text in its paragraph style
// with its run's character style, a \pard that drops the style, and a \plain
// that keeps the paragraph's settings.
TEST(RtfReader, SaysWhatAReaderMakesOfTheFormatting) {
  RtfReader r(
      "{\\rtf1{\\stylesheet{\\fs22\\sl480\\slmult1\\qc\\sa200\\lang3081 Normal;}"
      "{\\s1\\afs40\\cf2\\up6\\expnd2\\sbasedon0 Big;}"
      "{\\s2\\rtlch\\afs30\\ltrch\\cf0\\up0\\expndtw0\\ql\\sb36\\sbasedon1 Quiet;}{\\*\\cs3\\kerning4\\dn2 "
      "Low;}}\r\n"
      "\\pard\\s2{\\ltrch\\fs26 one}{\\ltrch\\cs3\\highlight5 two}\\par\\pard{\\ltrch three}{\\rtlch\\fs18 "
      "four}\\par"
      "\\pard\\s1\\qr\\sa60{\\plain\\lang1033 five}}");
  ASSERT_TRUE(r.Ok()) << r.ProblemText();
  RtfReader::Characters c;
  ASSERT_TRUE(r.StyleCharacters("s", 0, &c));
  EXPECT_EQ(c.size, 22);
  EXPECT_EQ(c.lineSpacing, 480);
  ASSERT_TRUE(r.StyleCharacters("s", 1, &c));
  EXPECT_EQ(c.size, 40);
  // Outside \rtlch the \afs40 sets the ordinary size, so the complex-script size keeps its default
  // of 24.
  EXPECT_EQ(c.sizeCs, 24);
  EXPECT_EQ(c.color, 2);
  EXPECT_EQ(c.position, 6);
  // \expnd counts quarter points and this is in twips: 2 x 5 = 10.
  EXPECT_EQ(c.spacing, 10);
  EXPECT_EQ(c.lineMultiple, 1);
  // Style 2 inherits 40 from style 1. Its zeros for colour, position and spacing must override the
  // base's 2, 6 and 10, not pass for values left unset.
  ASSERT_TRUE(r.StyleCharacters("s", 2, &c));
  EXPECT_EQ(c.size, 40);
  EXPECT_EQ(c.sizeCs, 30);
  EXPECT_EQ(c.color, 0);
  EXPECT_EQ(c.position, 0);
  EXPECT_EQ(c.spacing, 0);
  // Paragraph and character styles are numbered apart, and 3 exists here only as \cs3.
  EXPECT_FALSE(r.StyleCharacters("s", 3, &c));
  ASSERT_TRUE(r.StyleCharacters("cs", 3, &c));
  EXPECT_EQ(c.position, -2);

  // The run's \fs26 outranks its style's size. The rest comes up the chain: 30, \ql and \sb36 from
  // style 2, \sa200 and \lang3081 from style 0.
  ASSERT_TRUE(r.TextCharacters("one", &c));
  EXPECT_EQ(c.size, 26);
  EXPECT_EQ(c.sizeCs, 30);
  EXPECT_EQ(c.alignment, 'l');
  EXPECT_EQ(c.spaceBefore, 36);
  EXPECT_EQ(c.spaceAfter, 200);
  EXPECT_EQ(c.language, 3081);
  ASSERT_TRUE(r.TextCharacters("two", &c));
  EXPECT_EQ(c.size, 40);
  EXPECT_EQ(c.kerning, 4);
  EXPECT_EQ(c.position, -2);
  EXPECT_EQ(c.highlight, 5);
  ASSERT_TRUE(r.TextCharacters("three", &c));
  // With no \s after \pard the paragraph falls back to style 0: size 22 and centred, without the
  // \sb36 of style 2.
  EXPECT_EQ(c.size, 22);
  EXPECT_EQ(c.kerning, 0);
  EXPECT_EQ(c.alignment, 'c');
  EXPECT_EQ(c.spaceBefore, 0);
  // \fs after \rtlch is the complex-script size.
  ASSERT_TRUE(r.TextCharacters("four", &c));
  EXPECT_EQ(c.size, 22);
  EXPECT_EQ(c.sizeCs, 18);
  // \plain takes the character settings back, not the paragraph's.
  ASSERT_TRUE(r.TextCharacters("five", &c));
  EXPECT_EQ(c.size, 24);
  EXPECT_EQ(c.color, 0);
  EXPECT_EQ(c.language, 1033);
  EXPECT_EQ(c.alignment, 'r');
  EXPECT_EQ(c.spaceAfter, 60);
  EXPECT_EQ(c.lineSpacing, 480);
  EXPECT_FALSE(r.TextCharacters("six", &c));
}

// A paragraph in its style with its own words since \pard, one that \pard
// takes back to the plain values, and the words of a group that does not
// hold the text left out.
TEST(RtfReader, SaysWhatAReaderMakesOfAParagraph) {
  RtfReader r(
      "{\\rtf1{\\stylesheet{\\s1\\li720\\qc\\culi50 Centred;}}\r\n"
      "\\pard\\s1\\ri360\\curi25{one}\\par\\pard\\rtlpar\\qr\\fi-200{two}\\par"
      "{\\listtext\\pard\\li9 x}\\pard\\qj{three}}");
  ASSERT_TRUE(r.Ok()) << r.ProblemText();
  RtfReader::Paragraph p;
  ASSERT_TRUE(r.StyleParagraph("s", 1, &p));
  EXPECT_EQ(p.left, 720);
  EXPECT_EQ(p.alignment, 'c');
  ASSERT_TRUE(r.TextParagraph("one", &p));
  EXPECT_EQ(p.left, 720);
  EXPECT_EQ(p.right, 360);
  EXPECT_EQ(p.leftChars, 50);
  EXPECT_EQ(p.rightChars, 25);
  EXPECT_EQ(p.alignment, 'c');
  EXPECT_FALSE(p.rightToLeft);
  ASSERT_TRUE(r.TextParagraph("two", &p));
  // This sheet has no style 0, so a \pard without \s takes the 720 of style 1 back to 0.
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.first, -200);
  EXPECT_EQ(p.alignment, 'r');
  EXPECT_TRUE(p.rightToLeft);
  ASSERT_TRUE(r.TextParagraph("three", &p));
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.alignment, 'j');
  EXPECT_FALSE(p.rightToLeft);
  const RtfGroup* text = nullptr;
  for (const RtfGroup& group : r.Groups())
    if (group.destination == "listtext") text = &group;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(r.GroupParagraph(*text).left, 9);
}

struct FaultCase {
  // A std::string, not a C string, so that a case can hold a NUL byte.
  std::string rtf;
  size_t offset;
  const char* what;
};

// Names the case in test listings.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class RtfReaderFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RtfReaderFaults, ReportsTheFaultWithItsOffset) {
  const FaultCase& c = GetParam();
  RtfReader r(c.rtf);
  ASSERT_FALSE(r.Ok());
  bool found = false;
  for (const RtfProblem& p : r.Problems())
    found = found || (p.offset == c.offset && p.what.find(c.what) == 0);
  EXPECT_TRUE(found) << r.ProblemText();
}

const FaultCase kFaultCases[] = {
    {"{\\rtf1 a}}", 9, "'}' with no group open"},
    {"{\\rtf1 {a}", 10, "1 groups left open"},
    {"{\\rtf1 a}\r\nx", 11, "bytes after the document group"},
    {"{\\rtf1 a\xE9}", 8, "raw byte above 0x7F"},
    {std::string("{\\rtf1 a\0}", 10), 8, "raw byte above 0x7F or NUL"},
    {"{\\rtf1 \\'g0}", 7, "bad \\' escape"},
    {"{\\rtf1 \\u233}", 7, "\\u without its fallback"},
    {"{\\rtf1 \\uc2\\u233\\'e9}", 11, "\\u without its fallback"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RtfReaderFaults, ::testing::ValuesIn(kFaultCases));

TEST(RtfReader, AFallbackCountSetInAGroupEndsWithIt) {
  RtfReader r("{\\rtf1 {\\uc2 \\u233\\'e9\\'e9}\\u233\\'e9}");
  ASSERT_TRUE(r.Ok()) << r.ProblemText();
  EXPECT_EQ(r.BodyText(), "\xC3\xA9\xC3\xA9");
}

}  // namespace
