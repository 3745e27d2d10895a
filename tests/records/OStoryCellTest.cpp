// Table cells in the store: the element a cell is written as, sides keyed by
// name, reading what the element holds only, the colours offered, failed writes.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/OFail.h"
#include "model/OStoreBlocks.h"
#include "records/OStoryCell.h"
#include "tests/records/StoryRecordFixture.h"

namespace {

// Writes table cells as XML elements into an in-memory store, reads them back, and checks both the
// printed element and the raw bytes of the struct. SampleCell is the usual source and OtherCell
// the block read into: they share no field value, so a field the reader leaves alone can be told
// from one it fills. The fixture supplies the parent stream that cells are appended to. Colours
// are checked apart, through a document block given to the writer.
Border MakeBorder(int16_t size, ColorRGB tint) { return Border{size, 1, tint, 0}; }

// A cell whose borders and margins differ side by side, so that a key bound
// by place instead of by name shows.
Cell SampleCell() {
  Cell c;
  // The tests compare cells with memcmp, so padding bytes count and must start at zero. Fields not
  // set below, such as hmerge and tcFitText, also rely on this.
  std::memset(&c, 0, sizeof c);
  c.attributes = 1;
  c.tcW.type = 3;
  c.tcW.w = 2400;
  c.gridSpan = 2;
  c.vmerge = -1;
  c.tcBorders.top = MakeBorder(4, Red(0));
  c.tcBorders.left = MakeBorder(8, Red(255));
  c.tcBorders.bottom = MakeBorder(12, Red(0));
  c.tcBorders.right = MakeBorder(16, Red(0));
  c.tcBorders.insideH = MakeBorder(20, Red(0));
  c.tcBorders.insideV = MakeBorder(24, Red(0));
  // The colour pair is told apart in the text by its letters: the pattern is stored as r1g1b1 and
  // the fill as s65535h65535c0.
  c.shd = Shading{1020, kAutomaticColor, ColorRGB{65535, 65535, 0}};
  c.noWrap = 1;
  c.tcMar.top.type = 3;
  c.tcMar.top.w = 10;
  c.tcMar.left.type = 3;
  c.tcMar.left.w = 20;
  c.tcMar.bottom.type = 3;
  c.tcMar.bottom.w = 30;
  c.tcMar.right.type = 3;
  c.tcMar.right.w = 40;
  c.textFlow = 2;
  c.vAlign = 3;
  return c;
}

// Another cell with every field different from SampleCell's.
Cell OtherCell() {
  Cell c;
  std::memset(&c, 0, sizeof c);
  c.attributes = 7;
  c.tcW.type = 1;
  c.tcW.w = -5;
  c.gridSpan = 9;
  c.hmerge = 2;
  c.vmerge = 3;
  for (Border* b : {&c.tcBorders.top, &c.tcBorders.left, &c.tcBorders.bottom, &c.tcBorders.right,
                    &c.tcBorders.insideH, &c.tcBorders.insideV}) {
    *b = Border{-7, 9, Red(9), 9};
  }
  c.shd = Shading{5, Red(5), Red(6)};
  c.noWrap = 5;
  for (TableWidth* m : {&c.tcMar.top, &c.tcMar.left, &c.tcMar.bottom, &c.tcMar.right}) {
    m->type = 2;
    m->w = 77;
  }
  c.textFlow = 4;
  c.tcFitText = 1;
  c.vAlign = 1;
  return c;
}

class CellTest : public ::testing::Test {
 protected:
  // The storage is declared before the stream because members are built in that order and the
  // stream needs its root. The last argument 1 makes a new element, while 0 opens one already
  // there.
  CellTest() : storage(nullptr, 1), rows(storage.GetRootStream(), "ROWSARRAY", 1) {}
  CStorage storage;
  CStream rows;
};

TEST_F(CellTest, ACellIsStoredAsTheGoldenElementWithItsSidesKeyedByName) {
  Cell cell = SampleCell();
  EXPECT_EQ(WriteCell(&rows, "row000", &cell, nullptr), 0);
  CStream element(&rows, "row000", 0);
  // The element lists left and right before top and bottom, unlike the order in which the cell is
  // filled. The sizes 4 to 24 show which side each key took.
  EXPECT_EQ(Dump(element),
            "<row000 XRow_attributes=\"1\" XRow_tcW=\"t3w2400\" XRow_gridSpan=\"2\" XRow_hmerge=\"0\" "
            "XRow_vmerge=\"-1\" XRow_shd=\"t1020r1g1b1s65535h65535c0\" XRow_noWrap=\"1\" XRow_textFlow=\"2\" "
            "XRow_tcFitText=\"0\" XRow_vAlign=\"3\">"
            "<TCBORDERS XTblBorders_left=\"s8t1r255g0b0p0\" XTblBorders_right=\"s16t1r0g0b0p0\" "
            "XTblBorders_top=\"s4t1r0g0b0p0\" XTblBorders_bottom=\"s12t1r0g0b0p0\" "
            "XTblBorders_insideH=\"s20t1r0g0b0p0\" XTblBorders_insideV=\"s24t1r0g0b0p0\"/>"
            "<TCMAR XTblMargins_left=\"t3w20\" XTblMargins_right=\"t3w40\" XTblMargins_top=\"t3w10\" "
            "XTblMargins_bottom=\"t3w30\"/>"
            "</row000>");
}

TEST_F(CellTest, EachWriteAppendsAnElementAndReadFindsTheFirstOfTheName) {
  Cell first = SampleCell();
  Cell second = OtherCell();
  EXPECT_EQ(WriteCell(&rows, "DEFROW", &first, nullptr), 0);
  EXPECT_EQ(WriteCell(&rows, "DEFROW", &second, nullptr), 0);
  EXPECT_EQ(ChildNames(rows), (std::vector<std::string>{"DEFROW", "DEFROW"}));

  // Starts from the other cell, so a field that ReadCell skipped, or took from the second element,
  // would differ from the first cell.
  Cell back = OtherCell();
  EXPECT_EQ(ReadCell(&rows, "DEFROW", &back), 0);
  EXPECT_EQ(std::memcmp(&back, &first, sizeof back), 0);
}

TEST_F(CellTest, ReadingKeepsWhatTheElementDoesNotHold) {
  Cell source = SampleCell();
  ASSERT_EQ(WriteCell(&rows, "row000", &source, nullptr), 0);
  CStream element(&rows, "row000", 0);

  // A missing cell element changes nothing and answers its failure.
  Cell untouched = OtherCell();
  EXPECT_EQ(ReadCell(&rows, "row001", &untouched), kNoMemory);
  Cell other = OtherCell();
  EXPECT_EQ(std::memcmp(&untouched, &other, sizeof other), 0);

  // Without TCMAR the margins stay and the rest is read.
  CStream(&element, "TCMAR", 0).Remove();
  Cell noMargins = OtherCell();
  EXPECT_EQ(ReadCell(&rows, "row000", &noMargins), 0);
  Cell expected = source;
  expected.tcMar = other.tcMar;
  EXPECT_EQ(std::memcmp(&noMargins, &expected, sizeof expected), 0);

  // Without TCBORDERS and with only some attributes, only those fields change.
  CStream(&element, "TCBORDERS", 0).Remove();
  for (const char* name : {"XRow_attributes", "XRow_tcW", "XRow_shd", "XRow_noWrap", "XRow_textFlow",
                           "XRow_tcFitText", "XRow_vAlign", "XRow_hmerge"}) {
    xmlAttrPtr attribute = xmlHasProp(element.element, reinterpret_cast<const xmlChar*>(name));
    ASSERT_NE(attribute, nullptr) << name;
    // The attribute is unlinked before it is freed, or the element's list would still point to it.
    xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(attribute));
    store::FreeMadeAttribute(attribute);
  }
  Cell partial = OtherCell();
  EXPECT_EQ(ReadCell(&rows, "row000", &partial), 0);
  expected = other;
  // Only XRow_gridSpan and XRow_vmerge are left in the element, so 2 and -1 replace 9 and 3, and
  // everything else stays.
  expected.gridSpan = source.gridSpan;
  expected.vmerge = source.vmerge;
  EXPECT_EQ(std::memcmp(&partial, &expected, sizeof expected), 0);
}

TEST_F(CellTest, ColoursAreTheSixBordersInHeldOrderThenTheShading) {
  Document doc;
  Cell cell = SampleCell();
  cell.tcBorders.top.borderTint = Red(1);
  cell.tcBorders.left.borderTint = Red(2);
  cell.tcBorders.bottom.borderTint = Red(3);
  cell.tcBorders.right.borderTint = Red(4);
  cell.tcBorders.insideH.borderTint = Red(5);
  cell.tcBorders.insideV.borderTint = Red(2);  // already there
  cell.tcBorders.insideV.borderType = 0;       // no line: its colour is offered all the same
  cell.shd = Shading{0, Red(6), Red(7)};
  EXPECT_EQ(WriteCell(&rows, "DEFROW", &cell, doc.block), 0);
  // Seven colours are left of the eight offered, since the second Red(2) adds nothing. The order
  // is top, left, bottom, right, insideH, then pattern and fill, not the order of the attributes.
  EXPECT_EQ(doc.Reds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

  // The same element without a colour owner.
  CStream plain(storage.GetRootStream(), "ROWSARRAY", 1);
  EXPECT_EQ(WriteCell(&plain, "DEFROW", &cell, nullptr), 0);
  EXPECT_EQ(Dump(plain), Dump(rows));
}

TEST_F(CellTest, AFailedWriteAnswersItsCodeAndRegistersNoColour) {
  Document doc;
  CStream nowhere(nullptr, nullptr, 0);
  Cell cell = OtherCell();
  EXPECT_EQ(WriteCell(&nowhere, "DEFROW", &cell, doc.block), kNoMemory);
  // This cell has colours that a successful write would register, so the empty list shows that a
  // failed write offers none.
  EXPECT_TRUE(doc.Reds().empty());
}

}  // namespace
