// Table styles in the rows that BeginRow reads: the style chain under the
// table's own properties, the default cell under every cell, the conditional
// sub-styles of a row's and a cell's cnfStyle, and a style's band sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/OXml.h"
#include "tests/wordml/TableTestSupport.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_records.h"
#include "wordml/OL_WordML_imp_styles.h"
#include "wordml/OL_WordML_imp_tables.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

namespace {

const char kStyles[] =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"table\" w:styleId=\"TA\"><w:rPr><w:sz w:val=\"30\"/></w:rPr><w:tblPr><w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"dotted\" "
    "w:sz=\"4\"/></w:tblBorders></w:tblPr></w:style>"
    "<w:style w:type=\"table\" w:styleId=\"TB\"><w:basedOn w:val=\"TA\"/><w:tblPr>"
    "<w:tblStyleRowBandSize w:val=\"2\"/><w:tblBorders><w:top w:val=\"double\" w:sz=\"8\"/></w:tblBorders>"
    "</w:tblPr><w:tcPr><w:shd w:val=\"clear\" w:fill=\"AAAAAA\"/></w:tcPr>"
    "<w:tblStylePr w:type=\"firstRow\"><w:tcPr><w:vAlign w:val=\"center\"/><w:shd w:val=\"clear\" "
    "w:fill=\"FF0000\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"firstCol\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"00FF00\"/></w:tcPr>"
    "</w:tblStylePr></w:style>"
    // Each conditional kind of rows, columns and bands sets a face of its own.
    "<w:style w:type=\"table\" w:styleId=\"TC\"><w:rPr><w:sz w:val=\"30\"/></w:rPr><w:tblPr>"
    "<w:tblStyleRowBandSize w:val=\"2\"/></w:tblPr>"
    "<w:tblStylePr w:type=\"firstRow\"><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/></w:rPr>"
    "<w:tcPr><w:shd w:val=\"clear\" w:fill=\"FF0000\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"lastRow\"><w:rPr><w:caps/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"firstCol\"><w:rPr><w:i/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"lastCol\"><w:rPr><w:smallCaps/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"band1Vert\"><w:rPr><w:outline/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"band2Vert\"><w:rPr><w:shadow/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"band1Horz\"><w:rPr><w:strike/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"band2Horz\"><w:rPr><w:dstrike/></w:rPr></w:tblStylePr></w:style>"
    "<w:style w:type=\"table\" w:styleId=\"TD\">"
    "<w:tblStylePr w:type=\"neCell\"><w:rPr><w:emboss/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"nwCell\"><w:rPr><w:imprint/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"seCell\"><w:rPr><w:vanish/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"swCell\"><w:rPr><w:outline/></w:rPr></w:tblStylePr></w:style>";

// The faces the kinds of TC and TD set.
constexpr uint32_t kB = 0x1, kI = 0x2, kCaps = 0x10000, kSmallCaps = 0x20000, kOutline = 0x8, kShadow = 0x10,
                   kStrike = 0x800, kDStrike = 0x1000, kEmboss = 0x4000, kImprint = 0x8000, kVanish = 0x2000;

constexpr ColorRGB kGrey = {0xAAAA, 0xAAAA, 0xAAAA};
constexpr ColorRGB kRed = {0xFFFF, 0, 0};
constexpr ColorRGB kGreen = {0, 0xFFFF, 0};

const char kOwnTop[] = "<w:tblBorders><w:top w:val=\"wave\" w:sz=\"12\"/></w:tblBorders>";

// A table of rows, each of cells with a w:tcPr holding the cell's own XML.
std::string Table(const std::string& properties, const std::string& rowProperties,
                  const std::vector<std::vector<std::string>>& rows) {
  std::string xml = "<w:tbl><w:tblPr>" + properties + "</w:tblPr>";
  for (const auto& cells : rows) {
    xml += "<w:tr>" + rowProperties;
    for (const std::string& cell : cells) xml += "<w:tc><w:tcPr>" + cell + "</w:tcPr><w:p/></w:tc>";
    xml += "</w:tr>";
  }
  return xml + "</w:tbl>";
}

class StyleTablesTest : public ::testing::Test {
 protected:
  StyleTablesTest() : rows(direct.importer) {
    WordFragment styles(kStyles);
    direct.importer->ReadStyles(styles.Root());
  }

  // Reads row r (from 0) of the document's table t (from 0).
  void ReadRow(WordFragment* document, int t, int r) {
    xmlNode* table = FindElement(document->Root()->children, "w", "tbl", 0);
    for (int i = 0; i < t && table; i++) table = FindElement(table->next, "w", "tbl", 0);
    ASSERT_NE(table, nullptr);
    xmlNode* row = FindElement(table->children, "w", "tr", 0);
    for (int i = 0; i < r && row; i++) row = FindElement(row->next, "w", "tr", 0);
    ASSERT_NE(row, nullptr);
    InitRule(&rule);
    InitForm(&form);
    // The row of a fragment read before may have lain where this one lies:
    // the record is read afresh.
    rows.ResetTableRecord();
    rows.BeginRow(&rule, &form, row);
  }

  const Rows& Style(const char* id) { return direct.importer->FindStyle(id)->GetRule()->rows; }
  const Rows& Record() { return rows.fRecord; }

  DirectImporter direct;
  TTableRowsArray rows;
  Rule rule;
  Form form;
};

TEST_F(StyleTablesTest, TheChainAndTheTablesOwnBorders) {
  struct Case {
    const char* name;
    std::string properties;
    const char* topFrom;  // the style whose top border wins, or null for the table's own
  };
  const Case cases[] = {
      {"style", "<w:tblStyle w:val=\"TB\"/>", "TB"},
      {"own after the style", std::string("<w:tblStyle w:val=\"tb\"/>") + kOwnTop, nullptr},
      {"style after its own", std::string(kOwnTop) + "<w:tblStyle w:val=\"TB\"/>", "TB"},
  };
  Border own = {};
  {
    WordFragment element(kOwnTop);
    ReadBorder(FindElement(element.First()->children, "w", "top", 0), &own);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordFragment document(Table(c.properties, "", {{""}}));
    ReadRow(&document, 0, 0);
    // After the plain paragraph style that heads a sheet without a default one.
    EXPECT_EQ(Record().styleTag, 3);
    EXPECT_TRUE(EqualBorders(&Record().tblBorders.top, c.topFrom ? &Style(c.topFrom).tblBorders.top : &own));
    // B's ancestor A gives the left border and its run size.
    EXPECT_TRUE(EqualBorders(&Record().tblBorders.left, &Style("TA").tblBorders.left));
    EXPECT_EQ(form.txtSize, 150);
    // The style's default cell lies under the cell.
    EXPECT_TRUE(EqualColors(&Record().cells[0].shd.patternFill, &kGrey));
  }
  EXPECT_FALSE(EqualBorders(&Style("TA").tblBorders.top, &Style("TB").tblBorders.top));

  WordFragment unknown(Table("<w:tblStyle w:val=\"Nope\"/>", "", {{""}}));
  ReadRow(&unknown, 0, 0);
  EXPECT_EQ(Record().styleTag, -1);
  EXPECT_EQ(form.txtSize, 100);
}

// The items after a row's first find its record as the first left it and get
// the table style's run formats, from the table's properties and from the
// row's exceptions, as the first did.
TEST_F(StyleTablesTest, EveryItemOfARowHasItsTablesStyle) {
  WordFragment document(
      "<w:tbl><w:tblPr><w:tblStyle w:val=\"TB\"/></w:tblPr><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc>"
      "</w:tr><w:tr><w:tblPrEx><w:tblStyle w:val=\"Sized\"/></w:tblPrEx><w:tc><w:p/></w:tc></w:tr></w:tbl>");
  WordFragment styles(
      "<w:style w:type=\"table\" w:styleId=\"Sized\"><w:rPr><w:sz w:val=\"40\"/></w:rPr></w:style>");
  direct.importer->ReadStyles(styles.Root());
  for (int r = 0; r < 2; r++) {
    SCOPED_TRACE(r);
    ReadRow(&document, 0, r);
    const Rows first = Record();
    const int32_t size = r == 0 ? 150 : 200;
    EXPECT_EQ(form.txtSize, size);
    for (int item = 0; item < 3; item++) {
      InitRule(&rule);
      InitForm(&form);
      xmlNode* row = FindElement(document.Root()->children, "w", "tr", 1);
      if (r == 1) row = xmlNextElementSibling(row);
      rows.BeginRow(&rule, &form, row);
      EXPECT_EQ(form.txtSize, size) << item;
      EXPECT_EQ(std::memcmp(&first, &Record(), sizeof first), 0) << item;
    }
  }
}

TEST_F(StyleTablesTest, ConditionalFormatsOfRowsAndCells) {
  const int16_t centre = int16_t(CellVerticalAlignKeywords("center"));
  const char firstRow[] = "<w:trPr><w:cnfStyle w:val=\"100000000000\"/></w:trPr>";
  const char firstRowAndColumn[] = "<w:cnfStyle w:val=\"101000000000\"/>";
  struct Case {
    const char* name;
    std::string properties;
    std::string rowProperties;
    std::string cell;
    ColorRGB fill;
    bool centred;
  };
  const Case cases[] = {
      {"no condition", "<w:tblStyle w:val=\"TB\"/>", "", "", kGrey, false},
      {"the row's firstRow", "<w:tblStyle w:val=\"TB\"/>", firstRow, "", kRed, true},
      {"firstRow, then firstCol", "<w:tblStyle w:val=\"TB\"/>", "", firstRowAndColumn, kGreen, true},
      {"the cell's own over them",
       "<w:tblStyle w:val=\"TB\"/>",
       firstRow,
       "<w:shd w:val=\"clear\" w:fill=\"0000FF\"/>",
       {0, 0, 0xFFFF},
       true},
      {"no style, no conditions", "", firstRow, firstRowAndColumn, kWhiteColor, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordFragment document(Table(c.properties, c.rowProperties, {{c.cell, c.cell}}));
    ReadRow(&document, 0, 0);
    ASSERT_EQ(Record().rows, 2);
    for (int i = 0; i < 2; i++) {
      EXPECT_TRUE(EqualColors(&Record().cells[i].shd.patternFill, &c.fill));
      EXPECT_EQ(Record().cells[i].vAlign == centre, c.centred);
    }
  }
}

// The paragraph and run properties of the sub-styles that the look shows at
// each cell's place, over the table style's own; bands are counted after a
// shown first row or column and leave out a shown last one.
TEST_F(StyleTablesTest, TheLookShowsTheConditionalTextFormatsOfEachCell) {
  struct Case {
    const char* name;
    const char* style;
    const char* look;
    std::vector<std::vector<uint32_t>> faces;  // by row and cell
  };
  const Case cases[] = {
      {"header and first column, row bands of two",
       "TC",
       "<w:tblLook w:val=\"04A0\"/>",
       {{kB | kI, kB, kB, kB},
        {kI | kStrike, kStrike, kStrike, kStrike},
        {kI | kStrike, kStrike, kStrike, kStrike},
        {kI | kDStrike, kDStrike, kDStrike, kDStrike}}},
      {"last row and column, all bands",
       "TC",
       "<w:tblLook w:lastRow=\"1\" w:lastColumn=\"1\" w:noHBand=\"0\" w:noVBand=\"0\"/>",
       {{kStrike | kOutline, kStrike | kShadow, kStrike | kOutline, kStrike | kSmallCaps},
        {kStrike | kOutline, kStrike | kShadow, kStrike | kOutline, kStrike | kSmallCaps},
        {kDStrike | kOutline, kDStrike | kShadow, kDStrike | kOutline, kDStrike | kSmallCaps},
        {kCaps | kOutline, kCaps | kShadow, kCaps | kOutline, kCaps | kSmallCaps}}},
      {"no look", "TC", "", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"corners where their row and column show",
       "TD",
       "<w:tblLook w:val=\"01E0\"/>",
       {{kImprint, 0, 0, kEmboss}, {0, 0, 0, 0}, {0, 0, 0, 0}, {kOutline, 0, 0, kVanish}}},
      {"no corner without its column",
       "TD",
       "<w:tblLook w:val=\"0060\"/>",
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  constexpr uint32_t kShown =
      kB | kI | kCaps | kSmallCaps | kOutline | kShadow | kStrike | kDStrike | kEmboss | kImprint | kVanish;
  const std::vector<std::string> four(4, "");
  Form plain;
  InitForm(&plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordFragment document(
        Table(std::string("<w:tblStyle w:val=\"") + c.style + "\"/>" + c.look, "", {four, four, four, four}));
    xmlNode* row = FindElement(FindElement(document.Root()->children, "w", "tbl", 0)->children, "w", "tr", 0);
    for (int r = 0; r < 4; r++, row = FindElement(row->next, "w", "tr", 0)) {
      xmlNode* cell = FindElement(row->children, "w", "tc", 0);
      for (int k = 0; k < 4; k++, cell = FindElement(cell->next, "w", "tc", 0)) {
        SCOPED_TRACE(std::to_string(r) + "," + std::to_string(k));
        ReadRow(&document, 0, r);
        const Rows before = rule.rows;
        direct.importer->ApplyCellConditions(&Record(), row, cell, &rule, &form);
        EXPECT_EQ(form.txtFace & kShown, c.faces[r][k]);
        // The table style's own run properties stay beneath; TD has none, and
        // the document defaults are not the table's to lay.
        const bool sized = std::string(c.style) == "TC";
        EXPECT_EQ(HasParam(&form, FormBit::txtSize), sized ? 1 : 0);
        EXPECT_EQ(form.txtSize, sized ? 150 : plain.txtSize);
        // The first row's paragraph properties come with its run properties;
        // its cell properties are the cells' and not the paragraph's.
        EXPECT_EQ(rule.justification == JustificationKeywords("center"), (c.faces[r][k] & kB) != 0);
        EXPECT_EQ(std::memcmp(&before, &rule.rows, sizeof before), 0);
      }
    }
  }
}

// A row's and a cell's cnfStyle add their kinds to those the look shows; a
// table without style takes none.
TEST_F(StyleTablesTest, CnfStylesAddConditionalTextFormats) {
  struct Case {
    const char* name;
    std::string properties;
    std::string rowProperties;
    std::string cell;
    uint32_t faces;
  };
  const Case cases[] = {
      {"the row's firstRow", "<w:tblStyle w:val=\"TC\"/>",
       "<w:trPr><w:cnfStyle w:val=\"100000000000\"/></w:trPr>", "", kB},
      {"the cell's lastCol", "<w:tblStyle w:val=\"TC\"/>", "", "<w:cnfStyle w:val=\"000100000000\"/>",
       kSmallCaps},
      {"both, over the look's", "<w:tblStyle w:val=\"TC\"/><w:tblLook w:val=\"0080\"/>",
       "<w:trPr><w:cnfStyle w:val=\"010000000000\"/></w:trPr>", "<w:cnfStyle w:val=\"000000100000\"/>",
       kI | kCaps | kStrike},
      {"no style", "<w:tblLook w:val=\"04A0\"/>", "<w:trPr><w:cnfStyle w:val=\"100000000000\"/></w:trPr>", "",
       0},
      {"a style not held", "<w:tblStyle w:val=\"Nope\"/>",
       "<w:trPr><w:cnfStyle w:val=\"100000000000\"/></w:trPr>", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordFragment document(Table(c.properties, c.rowProperties, {{c.cell}}));
    xmlNode* row = FindElement(FindElement(document.Root()->children, "w", "tbl", 0)->children, "w", "tr", 0);
    ReadRow(&document, 0, 0);
    direct.importer->ApplyCellConditions(&Record(), row, FindElement(row->children, "w", "tc", 0), &rule,
                                         &form);
    EXPECT_EQ(form.txtFace & (kB | kI | kCaps | kSmallCaps | kStrike), c.faces);
  }
}

TEST_F(StyleTablesTest, AStylesBandSizeStaysForATableWithoutStyle) {
  std::vector<std::vector<std::string>> five(5, std::vector<std::string>{""});
  WordFragment document(Table("<w:tblStyle w:val=\"TB\"/>", "", five) + Table("", "", five));
  for (int t = 0; t < 2; t++) {
    SCOPED_TRACE(t);
    std::vector<int32_t> bands;
    for (int r = 0; r < 5; r++) {
      ReadRow(&document, t, r);
      bands.push_back(Record().cells[0].attributes & 0x30);
    }
    EXPECT_EQ(bands, (std::vector<int32_t>{0x20, 0x10, 0x10, 0x20, 0x20}));
  }
  EXPECT_EQ(direct.importer->fTables.fTable->fRowBandSize, 2);
}

}  // namespace
