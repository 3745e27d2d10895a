// The border and shading writers of the RTF target: line kinds and shadows,
// art borders, and the three shading writers with their patterns and colours.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/translators/RtfWriterFixture.h"

namespace {

// The members of border are, in order, size, line type, colour and space: {15, 20, kRed, 3} gives
// \brdrw15, \brdrwavy, \brdrcf3 and \brsp3.
struct BorderCase {
  const char* what;
  Border border;
  std::string words;
};

// GoogleTest finds this overload through the type's namespace and prints the label with a failed
// case instead of the raw bytes.
void PrintTo(const BorderCase& c, std::ostream* os) { *os << c.what; }

// Bit 0x40 of the type is the shadow and the rest the line kind: 0x43 is shadow plus kind 3,
// \brdrdb. Types 0 and -1 write nothing, whatever the other members hold. -5 has bit 0x40 set in
// two's complement, hence its \brdrsh, and its kind is outside the table, so it falls back to
// \brdrs as 29 does. A size or space of 0, the automatic colour and a colour missing from the
// table leave their words out.
const BorderCase kBorderCases[] = {
    {"type 0", {10, 0, kRed, 4}, ""},
    {"type -1", {10, -1, kRed, 4}, ""},
    {"double line with shadow", {0, 0x43, kAutomaticColor, 0}, "\\brdrsh\\brdrdb"},
    {"shadow alone", {0, 0x40, kAutomaticColor, 0}, "\\brdrsh\\brdrs"},
    {"automatic colour, no size, no space", {0, 1, kAutomaticColor, 0}, "\\brdrs"},
    {"colour, size and space", {15, 20, kRed, 3}, "\\brdrwavy\\brdrcf3\\brdrw15\\brsp3"},
    {"a colour missing from the table", {0, 2, kGrey, 0}, "\\brdrth"},
    {"black is written", {0, 2, kBlackColor, 0}, "\\brdrth\\brdrcf1"},
    {"kinds 8 and 22 share a word", {0, 22, kAutomaticColor, 0}, "\\brdrdashsm"},
    {"the last kind", {0, 28, kAutomaticColor, 0}, "\\brdrinset"},
    {"a kind outside the table", {0, 29, kAutomaticColor, 0}, "\\brdrs"},
    {"a negative kind", {0, -5, kAutomaticColor, 0}, "\\brdrsh\\brdrs"},
    {"a shadowed kind outside the table", {0, 0x40 + 30, kAutomaticColor, 0}, "\\brdrsh\\brdrs"},
};

class RtfBorderTest : public RtfWriterTest, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(RtfBorderTest, WritesTheLine) {
  writer->WriteBorder(&GetParam().border);
  EXPECT_EQ(Output(), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfBorderTest, ::testing::ValuesIn(kBorderCases));

TEST_F(RtfWriterTest, EveryLineKindHasItsWord) {
  const char* const kWords[] = {
      "brdrs",        "brdrth",      "brdrdb",     "brdrtriple",   "brdrdot",        "brdrdash",
      "brdrhair",     "brdrdashsm",  "brdrdashd",  "brdrdashdd",   "brdrthtnsg",     "brdrtnthsg",
      "brdrtnthtnsg", "brdrthtnmg",  "brdrtnthmg", "brdrtnthtnmg", "brdrthtnlg",     "brdrtnthlg",
      "brdrtnthtnlg", "brdrwavy",    "brdrwavydb", "brdrdashsm",   "brdrdashdotstr", "brdrdotstr",
      "brdremboss",   "brdrengrave", "brdroutset", "brdrinset",
  };
  // The 28 borders are written one after another into the same output, so expected grows alongside
  // and one comparison at the end checks both the words and their order.
  std::string expected;
  for (int16_t kind = 1; kind <= 28; kind++) {
    const Border border = {0, kind, kAutomaticColor, 0};
    writer->WriteBorder(&border);
    // kWords counts from 0 and the kinds from 1. The std::string comes first because two character
    // pointers cannot be added.
    expected += std::string("\\") + kWords[kind - 1];
  }
  EXPECT_EQ(Output(), expected);
}

struct ArtCase {
  const char* what;
  Border border;
  int16_t art;
  std::string words;
};

void PrintTo(const ArtCase& c, std::ostream* os) { *os << c.what; }

// The width written is the size divided by 8 and cut toward zero: 160 gives 20, 16 gives 2, -9
// gives -1, and 7 gives 0, for which \brdrw is left out. The type plays no part: -1, which
// silences WriteBorder, still writes the art here.
const ArtCase kArtCases[] = {
    {"size 7", {7, 0, kAutomaticColor, 0}, 3, "\\brdrart3"},
    {"size 160", {160, 0, kAutomaticColor, 0}, 3, "\\brdrart3\\brdrw20"},
    {"size -9", {-9, 0, kAutomaticColor, 0}, 0, "\\brdrart0\\brdrw-1"},
    {"colour and space, whatever the type", {16, -1, kBlue, 24}, 12, "\\brdrart12\\brdrcf4\\brdrw2\\brsp24"},
};

class RtfArtBorderTest : public RtfWriterTest, public ::testing::WithParamInterface<ArtCase> {};

TEST_P(RtfArtBorderTest, WritesTheArt) {
  writer->WriteArtBorder(&GetParam().border, GetParam().art);
  EXPECT_EQ(Output(), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfArtBorderTest, ::testing::ValuesIn(kArtCases));

// The words of one shading for the paragraph, cell and character writers.
struct ShadingCase {
  const char* what;
  Shading shading;
  // The three texts are given in full because a prefix does not always turn one into another:
  // \bgdkhoriz for a paragraph is \clbgdkhor for a cell.
  std::string paragraph;
  std::string cell;
  std::string character;
};

void PrintTo(const ShadingCase& c, std::ostream* os) { *os << c.what; }

// The members of shading are the pattern, the foreground tint and the fill; the fill is written
// first, so {270, kRed, kBlue} starts with \cbpat4. Patterns 2 to 13 have words of their own. From
// 14 up the number written is (pattern - 20) * 10, held between 0 and 10000: 270 gives 2500, 14
// gives 0 and 2000 gives 10000. For 32767 the product is 327470, too large for 16 bits. Pattern 0
// writes only the fill, and not even that when it is white.
const ShadingCase kShadingCases[] = {
    {"25 percent with fill and tint",
     {270, kRed, kBlue},
     "\\cbpat4\\cfpat3\\shading2500",
     "\\clcbpat4\\clcfpat3\\clshdng2500",
     "\\chcbpat4\\chcfpat3\\chshdng2500"},
    {"no pattern with a fill", {0, kRed, kBlue}, "\\cbpat4", "\\clcbpat4", "\\chcbpat4"},
    {"no pattern with a white fill", {0, kRed, kWhiteColor}, "", "", ""},
    {"clear", {1, kAutomaticColor, kAutomaticColor}, "\\shading0", "\\clshdng0", "\\chshdng0"},
    {"pattern 14", {14, kAutomaticColor, kAutomaticColor}, "\\shading0", "\\clshdng0", "\\chshdng0"},
    {"pattern 20", {20, kAutomaticColor, kAutomaticColor}, "\\shading0", "\\clshdng0", "\\chshdng0"},
    {"5 percent", {70, kAutomaticColor, kAutomaticColor}, "\\shading500", "\\clshdng500", "\\chshdng500"},
    {"solid", {1020, kAutomaticColor, kAutomaticColor}, "\\shading10000", "\\clshdng10000", "\\chshdng10000"},
    {"past solid",
     {2000, kAutomaticColor, kAutomaticColor},
     "\\shading10000",
     "\\clshdng10000",
     "\\chshdng10000"},
    {"the largest pattern",
     {32767, kAutomaticColor, kAutomaticColor},
     "\\shading10000",
     "\\clshdng10000",
     "\\chshdng10000"},
    {"a negative pattern", {-30, kAutomaticColor, kAutomaticColor}, "\\shading0", "\\clshdng0", "\\chshdng0"},
    {"black and white tints are written",
     {70, kWhiteColor, kBlackColor},
     "\\cbpat1\\cfpat2\\shading500",
     "\\clcbpat1\\clcfpat2\\clshdng500",
     "\\chcbpat1\\chcfpat2\\chshdng500"},
    {"colours missing from the table", {70, kGrey, kGrey}, "\\shading500", "\\clshdng500", "\\chshdng500"},
    {"dark horizontal",
     {2, kRed, kAutomaticColor},
     "\\cfpat3\\bgdkhoriz",
     "\\clcfpat3\\clbgdkhor",
     "\\chcfpat3\\chbgdkhoriz"},
    {"dark vertical", {3, kAutomaticColor, kAutomaticColor}, "\\bgdkvert", "\\clbgdkvert", "\\chbgdkvert"},
    {"dark forward diagonal",
     {4, kAutomaticColor, kAutomaticColor},
     "\\bgdkfdiag",
     "\\clbgdkfdiag",
     "\\chbgdkfdiag"},
    {"dark backward diagonal",
     {5, kAutomaticColor, kAutomaticColor},
     "\\bgdkbdiag",
     "\\clbgdkbdiag",
     "\\chbgdkbdiag"},
    {"dark cross", {6, kAutomaticColor, kAutomaticColor}, "\\bgdkcross", "\\clbgdkcross", "\\chbgdkcross"},
    {"dark diagonal cross",
     {7, kAutomaticColor, kAutomaticColor},
     "\\bgdkdcross",
     "\\clbgdkdcross",
     "\\chbgdkdcross"},
    {"horizontal", {8, kAutomaticColor, kAutomaticColor}, "\\bghoriz", "\\clbghoriz", "\\chbghoriz"},
    {"vertical", {9, kAutomaticColor, kAutomaticColor}, "\\bgvert", "\\clbgvert", "\\chbgvert"},
    {"forward diagonal", {10, kAutomaticColor, kAutomaticColor}, "\\bgfdiag", "\\clbgfdiag", "\\chbgfdiag"},
    {"backward diagonal", {11, kAutomaticColor, kAutomaticColor}, "\\bgbdiag", "\\clbgbdiag", "\\chbgbdiag"},
    {"cross", {12, kAutomaticColor, kAutomaticColor}, "\\bgcross", "\\clbgcross", "\\chbgcross"},
    {"diagonal cross",
     {13, kBlue, kRed},
     "\\cbpat3\\cfpat4\\bgdcross",
     "\\clcbpat3\\clcfpat4\\clbgdcross",
     "\\chcbpat3\\chcfpat4\\chbgdcross"},
};

class RtfShadingTest : public RtfWriterTest, public ::testing::WithParamInterface<ShadingCase> {};

TEST_P(RtfShadingTest, EachWriterWritesItsWords) {
  const ShadingCase& c = GetParam();
  size_t done = 0;
  // Output gives the whole text so far, so next returns only what was added since its last call:
  // in the first case done moves from 0 to 26, the length of the paragraph words, and the cell
  // words start there.
  auto next = [&]() {
    std::string all = Output();
    std::string piece = all.substr(done);
    done = all.size();
    return piece;
  };
  writer->WriteParagraphShading(&c.shading);
  EXPECT_EQ(next(), c.paragraph);
  writer->WriteCellShading(&c.shading);
  EXPECT_EQ(next(), c.cell);
  writer->WriteCharacterShading(&c.shading);
  EXPECT_EQ(next(), c.character);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfShadingTest, ::testing::ValuesIn(kShadingCases));

}  // namespace
