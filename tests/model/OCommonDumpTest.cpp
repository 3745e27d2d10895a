// The ParamBlock dump: a golden of a chunk with known blocks, the defaults,
// numbered files per story, counts past their arrays, failures, the formatters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OCommonDump.h"
#include "model/OrvexTask.h"
#include "tests/support/Golden.h"
#include "tests/support/TempHome.h"

namespace {

// Set QB_REFRESH_GOLDEN=1 to rewrite the golden file after a deliberate change.
const std::string kGolden = std::string(QB_SOURCE_DIR) + "/tests/model/data/ParamBlock001.txt";

// An absent file reads as "<missing>" and an empty one as "", so a dump that was never written
// shows up in a failed comparison instead of passing for an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets its own home, a block with default formats and a source named report.docx. The
// dump takes its place from the global gDesktopFolder, so that is pointed into the home before any
// dump runs.
class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string desktop = home.Join("Desktop/");
    ASSERT_EQ(mkdir(desktop.c_str(), 0700), 0);
    // The path keeps its trailing slash from Join("Desktop/").
    std::strcpy(gDesktopFolder, desktop.c_str());
    block = std::make_unique<ParamBlock>();
    InitForm(&block->form);
    InitRule(&block->rule);
    InitPage(&block->page, 1);
    block->text = text;
    text[0] = 0x41;
    CToUniName(&source, "report.docx");
  }
  // The global outlives the fixture. Emptying it keeps a later test from dumping into a home that
  // is no longer this one's.
  void TearDown() override { gDesktopFolder[0] = 0; }

  // The folder carries the source name without its extension, and the number is padded to three
  // digits: report.docx and 1 give blocks of 'report'/ParamBlock001.txt.
  std::string DumpFile(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "Desktop/blocks of 'report'/ParamBlock%03d.txt", number);
    return ReadFile(home.Join(name));
  }

  TempHome home;
  std::unique_ptr<ParamBlock> block;
  UniChar text[8] = {};
  UniName source;
};

// A chunk with known blocks: every kind of line the dump writes.
void FillKnownBlocks(ParamBlock* b) {
  // A value is dumped when its bit is set in the mask of its block, so each assignment here is
  // followed by its SetParam. A new value or bit changes the golden.
  b->textLength = 5;
  Form& f = b->form;
  f.position = 7;
  f.txtSize = 24;
  // Bit 11 lies in byte 11 / 8 = 1 under the mask 0x80 >> 3 = 0x10, which adds 0x1000 to the
  // hexadecimal number in the Form line.
  SetParam(&f, 11);
  f.txtFore = {65535, 0, 0};
  SetParam(&f, 17);
  f.shading = {1020, {1, 2, 3}, {4, 5, 6}};
  SetParam(&f, 28);
  f.border = {10, 1, {7, 8, 9}, 20};
  SetParam(&f, 26);
  f.shadingType = 1;
  SetParam(&f, 27);
  std::strcpy(f.field.fldData, " PAGE ");
  SetParam(&f, 36);
  SetParam(&f, 1);  // txtCode is not dumped

  Rule& r = b->rule;
  r.indentLeft = 720;
  SetParam(&r, 4);
  r.borderTop = {15, 1, {0, 0, 65535}, 40};
  SetParam(&r, 31);
  r.frameType = 1;
  SetParam(&r, 36);
  r.frame.width = 2880;
  r.frame.dropcapLines = 3;
  SetParam(&r, 37);
  SetParam(&r, 38);  // the list level is not dumped
  r.tabs.count = 1;
  r.tabs.tab[0] = {2, 46, 4320, 0};
  SetParam(&r, 39);
  r.rows.rows = 1;
  r.rows.cells[0].tcW = {3, 2000};
  r.rows.cells[0].gridSpan = 1;
  r.rows.tblGrid.numOfColumns = 1;
  r.rows.tblGrid.columnRightPos[0] = 2000;
  r.rows.trHeight = {2, 400};
  r.rows.tblW = {7, 1};
  // The rows have a mask of their own: 52 marks a field inside them, while 40 below marks the rows
  // as a whole in the rule's mask.
  SetParam(&r.rows, 52);
  SetParam(&r, 40);

  Page& p = b->page;
  // No value is assigned here for bits 1 and 28, so the golden also covers marked fields that
  // still hold what InitPage gave them.
  SetParam(&p, 1);
  p.columnsDesc.columnWidth[0] = 5000;
  p.columnsDesc.columnSpace[0] = 720;
  SetParam(&p, 14);
  p.lineNumber = {1, 5, 1, 360, 0};
  SetParam(&p, 23);
  std::strcpy(p.footnote.separator, "sep");
  SetParam(&p, 21);
  SetParam(&p, 28);
}

TEST_F(DumpTest, GoldenDumpOfAChunkWithKnownBlocks) {
  FillKnownBlocks(block.get());
  DumpParamBlock(&source, block.get(), 1);
  std::string dump = DumpFile(1);
  ExpectGoldenFile(kGolden, dump);
}

// InitRule sets bit 27 alone: byte 3, mask 0x10, read as a little-endian number 0x10000000. That
// is why keepandPageBreak=8 is the one field printed. Comparing the whole file also pins the CR LF
// line ends and the separators.
TEST_F(DumpTest, DefaultsOnlyDumpTheHeaderLinesAndTheWidowControl) {
  block->textLength = 0;
  text[0] = 0;
  DumpParamBlock(&source, block.get(), 1);
  std::string dashes(80, '-'), equals(80, '=');
  EXPECT_EQ(DumpFile(1), "textLength=0\r\ntextBuffer[0]=0x0000\r\n" + dashes +
                             "\r\nForm @ 000 (0x0000000000000000)\r\n" + dashes +
                             "\r\nRule @ 000 (0x0000000010000000)\r\nkeepandPageBreak=8\r\n" + dashes +
                             "\r\nPage @ 000 (0x0000000000000000)\r\n" + equals + "\r\n");
}

TEST_F(DumpTest, ChunksAreNumberedAndALaterStoryReplacesTheFiles) {
  block->textLength = 10;
  DumpParamBlock(&source, block.get(), 1);
  block->textLength = 0;
  DumpParamBlock(&source, block.get(), 2);
  // rfind with position 0 can match only at the start, so a result of 0 means the file begins with
  // this text.
  EXPECT_EQ(DumpFile(1).rfind("textLength=10\r\n", 0), 0u);
  EXPECT_EQ(DumpFile(2).rfind("textLength=0\r\n", 0), 0u);
  block->textLength = 33;
  DumpParamBlock(&source, block.get(), 1);
  EXPECT_EQ(DumpFile(1).rfind("textLength=33\r\n", 0), 0u);
  // Without this check, new text put in front of the old would pass as well.
  EXPECT_EQ(DumpFile(1).find("textLength=10"), std::string::npos);
}

TEST_F(DumpTest, APageWithOnlyItsLineNumbersAndAnEmptyTabList) {
  block->page.lineNumber = {0, 0, 0, 0, 0};
  SetParam(&block->page, 23);
  block->rule.tabs.count = 0;
  SetParam(&block->rule, 39);
  DumpParamBlock(&source, block.get(), 3);
  std::string dump = DumpFile(3);
  // The closing "=" of the expected text is the start of the line that ends the dump, so nothing
  // may follow the line numbers.
  EXPECT_NE(
      dump.find("lineNumber=\r\n    hasLineNumber=0\r\n    countBy=0\r\n    startAt=0\r\n    fromText=0\r\n"
                "    restartType=0\r\n="),
      std::string::npos);
  EXPECT_EQ(dump.find("pageNumber="), std::string::npos);
  // A marked list with no tabs still writes its heading and its count, then goes straight to the
  // next separator.
  EXPECT_NE(dump.find("tabs=\r\n    tabs=0\r\n---"), std::string::npos);
}

// The tab count is printed as it stands, but the cells stop at the room of the array: 200 rows are
// asked for, kMaxCells is 65, so the last label is 64.
TEST_F(DumpTest, CountsBeyondTheirArraysAreNotFollowed) {
  block->rule.tabs.count = 30000;
  SetParam(&block->rule, 39);
  block->rule.rows.rows = 200;
  block->rule.rows.tblGrid.numOfColumns = -5;
  SetParam(&block->rule, 40);
  DumpParamBlock(&source, block.get(), 1);
  std::string dump = DumpFile(1);
  EXPECT_NE(dump.find("    tabs=30000\r\n"), std::string::npos);
  EXPECT_NE(dump.find("    64=\r\n"), std::string::npos);
  EXPECT_EQ(dump.find("    65=\r\n"), std::string::npos);
}

// DumpParamBlock returns nothing to check, so the calls without an expectation pass by coming back
// without an exception: first with no desktop folder, then with no source name.
TEST_F(DumpTest, AFailureEndsTheDumpSilently) {
  // Something other than a folder has the folder's name.
  std::ofstream(home.Join("Desktop/blocks of 'report'")) << "in the way";
  DumpParamBlock(&source, block.get(), 1);
  EXPECT_EQ(ReadFile(home.Join("Desktop/blocks of 'report'")), "in the way");
  gDesktopFolder[0] = 0;
  DumpParamBlock(&source, block.get(), 1);
  DumpParamBlock(nullptr, block.get(), 1);
}

TEST(DumpFormatters, TextsOfColoursColumnsHeightsAndWidths) {
  ColorRGB color = {65535, 0, 128};
  EXPECT_STREQ(ColorText(&color), "65535:0:128");
  ColumnsDesc columns = {};
  // The first width and the last space are set, which pins the order within a pair and shows that
  // all twelve pairs are written.
  columns.columnWidth[0] = 100;
  columns.columnSpace[11] = 7;
  EXPECT_STREQ(ColumnsText(&columns),
               "{100:0}, {0:0}, {0:0}, {0:0}, {0:0}, {0:0}, {0:0}, {0:0}, {0:0}, {0:0}, {0:0}, {0:7}");
  // The widest values still come out whole.
  for (int i = 0; i < kMaxColumns; i++) columns.columnWidth[i] = columns.columnSpace[i] = -32768;
  // Each pair takes 15 characters, so twelve of them with eleven separators of two make 12 * 15 +
  // 11 * 2 = 202, which the formatter's text must have room for.
  std::string widest = "{-32768:-32768}";
  for (int i = 1; i < kMaxColumns; i++) widest += ", {-32768:-32768}";
  EXPECT_EQ(std::string(ColumnsText(&columns)), widest);
  // The first number picks the word and the second is printed as it is. Kinds on either side of
  // the known range, 3 and -1, give "?" and keep their value.
  RowHeight heights[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {-1, 5}};
  const char* heightTexts[] = {"auto:1", "exact:2", "at-least:3", "?:4", "?:5"};
  for (int i = 0; i < 5; i++) EXPECT_STREQ(RowHeightText(&heights[i]), heightTexts[i]);
  TableWidth widths[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
  const char* widthTexts[] = {"none:1", "auto:2", "percent:3", "twips:4", "?:5"};
  for (int i = 0; i < 5; i++) EXPECT_STREQ(TableWidthText(&widths[i]), widthTexts[i]);
}

}  // namespace
