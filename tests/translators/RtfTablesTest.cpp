// The font, colour and revision author tables of the RTF header, the document
// background, the colour and font numbers of the body, and a whole document
// through the export driver.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "foundation/OFail.h"
#include "tests/support/ExportDriver.h"
#include "tests/support/RtfReader.h"
#include "tests/translators/RtfWriterFixture.h"

using enum ExportRequest;

namespace {

// Checks the tables of the RTF header byte for byte, together with the numbers by which body text
// refers to them. The fixture tests fill the tables of the parameter block, call a writer
// operation and compare what it put in the output file. Font ids returned when a font is added
// differ from the numbers written after \f, so fonts are renumbered, or numbered by hand, before
// the table is written. The last test plays a story through the export driver and parses the
// result, which ties the header to the body.
TEST_F(RtfWriterTest, TheFontTableNamesEveryFontByItsNumber) {
  writer->WriteFontTable();
  EXPECT_EQ(Output(),
            "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n");
}

TEST_F(RtfWriterTest, FontNumbersAreTheFontsOwnAndFamiliesOutsideTheTableAreNil) {
  FontById(times, Block())->fontRTFNumber = 5;
  Font* font = FontById(arial, Block());
  // Family 7, given to Symbol below, still has a keyword, \fbidi. Families 8 and -1 lie outside
  // the range on either side and both come out as \fnil.
  font->fontFamily = 8;
  font->fontCharset = 204;
  FontById(AddNamedFont("Courier", -1), Block())->fontRTFNumber = 2;
  FontById(AddNamedFont("Symbol", 7), Block())->fontRTFNumber = 3;
  writer->WriteFontTable();
  EXPECT_EQ(Output(),
            "{\\fonttbl{\\f5\\froman\\fcharset0 Times New Roman;}{\\f1\\fnil\\fcharset204 Arial;}"
            "{\\f2\\fnil\\fcharset0 Courier;}{\\f3\\fbidi\\fcharset0 Symbol;}}\r\n");
}

TEST_F(RtfWriterTest, FontAndAuthorNamesCannotEndTheirEntryOrGroup) {
  AddNamedFont("A;B{C}\\\xC3\xA9", 0);
  RenumberFonts(Block());
  AddAuthor("Ann;{x}", Block());
  writer->WriteFontTable();
  writer->WriteRevisionTable();
  const std::string out = Output();
  EXPECT_NE(out.find("{\\f2\\fnil\\fcharset0 A\\'3bB\\{C\\}\\\\\\u233?;}"), std::string::npos) << out;
  EXPECT_NE(out.find("{Ann\\'3b\\{x\\};}"), std::string::npos) << out;
  // The tables alone are no document, so they are wrapped in an \rtf1 group for the reader. A
  // brace left unescaped in a name would change the group names or the count checked below.
  RtfReader reader("{\\rtf1 " + out + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.TopGroupNames(), (std::vector<std::string>{"fonttbl", "*revtbl"}));
  // Three fonts and two authors, each one group.
  EXPECT_EQ(reader.Groups().size(), 1u + 1u + 3u + 1u + 2u);
}

TEST_F(RtfWriterTest, TheColourTableStartsWithTheAutomaticColour) {
  // Channels of 16 bits are cut to their high byte, not rounded: 0x7FFF gives 127, 0x0101 gives 1,
  // and 0x00FF gives 0 although it is nearly 1.
  const ColorRGB colours[] = {{0xFFFF, 0, 0x7FFF}, {0x8080, 0x00FF, 0x0101}};
  for (const ColorRGB& c : colours) AddColor(&c, Block());
  writer->WriteColorTable();
  EXPECT_EQ(Output(),
            "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;"
            "\\red0\\green0\\blue255;\\red255\\green0\\blue127;\\red128\\green0\\blue1;}\r\n");
}

TEST_F(RtfWriterTest, ThreeAuthorsFollowUnknown) {
  for (const char* name : {"Ann", "Bob", "Cy"}) AddAuthor(name, Block());
  writer->WriteRevisionTable();
  EXPECT_EQ(Output(), "{\\*\\revtbl {Unknown;}{Ann;}{Bob;}{Cy;}}\r\n");
}

TEST(RtfEmptyTables, WriteNoGroups) {
  // The driver is used without the fixture, whose SetUp would already have filled the colour and
  // font tables.
  ExportDriver driver(0);
  CFile* output = driver.NewOutputFile("rtf");
  CRTFFile* writer = new CRTFFile(driver.Block(), output);
  writer->target = kRTFOutput;
  writer->WriteFontTable();
  writer->WriteColorTable();
  writer->WriteRevisionTable();
  writer->WriteExtraHeader();
  EXPECT_EQ(driver.Output(), "");
  // Without tables nothing is numbered.
  EXPECT_EQ(writer->ColorIndex(kBlackColor), -1);
  // A font without an entry falls back to number 0, whereas a colour without one gets -1, which is
  // no place in the table.
  EXPECT_EQ(writer->FontNumberOfForm(1033, 1), 0);
  Dispose(&writer);
  Dispose(&output);
}

TEST_F(RtfWriterTest, TheBackgroundIsWrittenOnlyWithALength) {
  std::strcpy(Block()->background, "\\viewbksp1{\\*\\background x}");
  Block()->backgroundLength = 0;
  writer->WriteExtraHeader();
  EXPECT_EQ(Output(), "");
  // The text has 27 characters, so a length of 28 also counts its terminating NUL, which must not
  // reach the file.
  Block()->backgroundLength = 28;
  writer->WriteExtraHeader();
  EXPECT_EQ(Output(), "\\viewbksp1{\\*\\background x}");
}

TEST_F(RtfWriterTest, TheBackgroundEndsWithinItsBuffer) {
  std::memset(Block()->background, 'b', kBackgroundBytes);  // no NUL
  // Neither a terminator nor this length marks the end of the text, so the size of the buffer has
  // to.
  Block()->backgroundLength = 5000;
  writer->WriteExtraHeader();
  EXPECT_EQ(Output(), std::string(kBackgroundBytes, 'b'));
}

TEST_F(RtfWriterTest, ColoursAreNumberedByTheirPlaceInTheTable) {
  // Numbers start at 1 because place 0 of \colortbl is the empty entry of the automatic colour.
  EXPECT_EQ(writer->ColorIndex(kBlackColor), kBlackNumber);
  EXPECT_EQ(writer->ColorIndex(kWhiteColor), kWhiteNumber);
  EXPECT_EQ(writer->ColorIndex(kRed), kRedNumber);
  EXPECT_EQ(writer->ColorIndex(kBlue), kBlueNumber);
  EXPECT_EQ(writer->ColorIndex(kGrey), -1);
  EXPECT_EQ(writer->ColorIndex(kAutomaticColor), -1);
  // Even a table that holds it gives the automatic colour no number.
  ColorRGB* first = PointerAt<ColorRGB>(Block()->colors, 1);
  *first = kAutomaticColor;
  EXPECT_EQ(writer->ColorIndex(kAutomaticColor), -1);
}

TEST_F(RtfWriterTest, FontsAreNumberedByTheirFontAndOthersAsTheDefault) {
  // SetUp numbered this font 1. Changing it to 7 shows that the number is read from the font and
  // not derived from its place.
  FontById(arial, Block())->fontRTFNumber = 7;
  EXPECT_EQ(writer->FontNumberOfForm(1033, arial), 7);
  EXPECT_EQ(writer->FontNumberOfForm(1049, times), 0);
  // Looks for an id that neither font has. With two ids taken, the search ends at 3 at the latest.
  int16_t missing = 1;
  while (missing == times || missing == arial) missing++;
  for (int16_t language : {int16_t(0), int16_t(1033), int16_t(1041)}) {
    EXPECT_EQ(writer->FontNumberOfForm(language, missing), 0);
    EXPECT_EQ(writer->FontNumberOfForm(language, 0), 0);
    for (int16_t theme = kMajorAsciiFont; theme <= kMinorEastAsiaFont; theme++)
      EXPECT_EQ(writer->FontNumberOfForm(language, theme), 0) << theme;
  }
}

// --- A whole document.

const char kTest[] = "RtfTablesTest";

TEST(RtfDocument, TheHeaderNamesWhatTheBodyUses) {
  ExportDriver driver(0);
  ParamBlock* block = driver.Block();
  Font font = {};
  std::strcpy(font.fontPCName, "Times New Roman");
  font.fontFamily = 1;
  const int16_t times = AddFont(&font, block);
  std::strcpy(font.fontPCName, "Arial");
  font.fontFamily = 2;
  const int16_t arial = AddFont(&font, block);
  RenumberFonts(block);
  const ColorRGB red = {0xFFFF, 0, 0};
  AddColor(&red, block);
  AddAuthor("Ann", block);
  AddAuthor("Bob \xC3\xA9", block);

  // One numbered list: override 1 of definition 3, level 0 "1." then a tab,
  // its number in Symbol.
  block->listDefs = static_cast<ListDef*>(NewBlock(sizeof(ListDef), __LINE__, kTest));
  std::memset(static_cast<void*>(block->listDefs), 0, sizeof(ListDef));
  block->listDefCount = 1;
  // This id is what listIlst of the override names below, and the override's own listIlfo of 1 is
  // what the item's level.ls refers to.
  block->listDefs[0].listDefId = 3;
  for (int16_t j = 0; j < kListLevels; j++) {
    ListLevel& level = block->listDefs[0].levels.Edit(j);
    InitForm(&level.levelStyle.form);
    InitRule(&level.levelStyle.rule);
  }
  block->listOvrs = static_cast<ListOvr*>(NewBlock(sizeof(ListOvr), __LINE__, kTest));
  std::memset(static_cast<void*>(block->listOvrs), 0, sizeof(ListOvr));
  block->listOvrCount = 1;
  block->listOvrs[0].listIlst = 3;
  block->listOvrs[0].listIlfo = 1;
  // The array has no terminating zero, so textLength must give its two units.
  static UniChar number[] = {'1', '.'};

  ExportStory story;
  story.kind = int16_t(kBeginMainStory);
  ExportRun plain(u"Caf\u00E9 ");
  plain.form.txtFontHAnsi = times;
  story.runs.push_back(plain);
  ExportRun inserted(u"new\r");
  inserted.form.txtFontHAnsi = arial;
  inserted.form.txtFore = red;
  // Author 2 is Bob, because Unknown takes number 0 and Ann 1.
  inserted.form.revision = {1, 2, 2, 12345};
  story.runs.push_back(inserted);
  ExportRun item(u"First item\r");
  item.rule.level.ls = 1;
  item.rule.level.text = number;
  item.rule.level.textLength = 2;
  std::strcpy(item.rule.level.font, "Symbol");
  story.runs.push_back(item);
  for (ExportRun& run : story.runs) run.form.txtCode = 0x500;  // Windows-1252
  driver.AddStory(story);
  ASSERT_EQ(driver.Run(), 0);

  const std::string rtf = driver.Output();
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  const std::vector<std::string> groups = reader.TopGroupNames();
  // The range built below reads three elements, so fewer groups must stop the test here.
  ASSERT_GE(groups.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(groups.begin(), groups.begin() + 3),
            (std::vector<std::string>{"fonttbl", "colortbl", "*revtbl"}));
  // The list number is missing from the body text because it is written in a \listtext group of
  // its own.
  EXPECT_EQ(reader.BodyText(), "Caf\xC3\xA9 new\nFirst item\n");
  // The number's font, added while the body was written, is in the table
  // under a number of its own.
  EXPECT_NE(rtf.find("{\\f2\\fnil\\fcharset0 Symbol;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\listtext\\pard\\plain \\widctlpar\\f2 1.\\tab}"), std::string::npos) << rtf;
  // Symbol must not share number 0 with Times New Roman, or the list number would select the wrong
  // font.
  EXPECT_EQ(rtf.find("{\\f0\\fnil"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\*\\revtbl {Unknown;}{Ann;}{Bob \\u233?;}}"), std::string::npos) << rtf;
  // Red is \cf1 here because it is the only colour added, while in the fixture's table it is
  // number 3.
  EXPECT_NE(rtf.find("\\f1\\fs20\\accnone\\cf1\\revised\\revauth2\\revdttm12345 new"), std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("\\ls1\\ilvl0 "), std::string::npos) << rtf;
}

}  // namespace
