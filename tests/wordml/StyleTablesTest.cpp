// Table styles in the rows that BeginRow reads: the style chain under the
// table's own properties, the default cell under every cell, the conditional
// sub-styles of a row's and a cell's cnfStyle, and a style's band sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/OXml.h"
#include "tests/wordml/TableTestSupport.h"
#include "wordml/OL_WordML_imp.h"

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
    "</w:tblStylePr></w:style>";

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
    EXPECT_EQ(Record().styleTag, 2);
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
  EXPECT_EQ(direct.importer->fTable->fRowBandSize, 2);
}

}  // namespace
