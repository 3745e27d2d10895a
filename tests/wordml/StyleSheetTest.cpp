// The style sheet of the styles fixture: what the ParamBlock's style table
// receives, the lookups of the held sheet, style chains (loops, long chains,
// the document defaults beneath them) and the layers every chunk starts from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/wordml/RunTestSupport.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_styles.h"

namespace {

constexpr uint32_t kBold = 0x1;
constexpr uint32_t kItalic = 0x2;
constexpr uint32_t kStrike = 0x800;
constexpr int16_t kKeepLines = 0x1;
constexpr int16_t kKeepNext = 0x2;
constexpr int16_t kWidowControl = 0x8;
constexpr int16_t kTopBorder = 0x1;
constexpr int16_t kBottomBorder = 0x2;

// Sizes in the Form's unit: a w:sz value times 5.
constexpr int16_t kDefaultsSize = 120;  // the second w:docDefaults
constexpr int16_t kNormalSize = 140;
constexpr ColorRGB kDefaultsColor = {0x1111, 0x2222, 0x3333};
// A Form's own size: a character style lays no defaults over its run.
constexpr int16_t kPlainSize = 100;
constexpr int16_t kCharacterStyle = 3;

class StyleSheetTest : public WordMLTest {
 protected:
  void SetUp() override {
    WordMLTest::SetUp();
    importer = NewDocxImporter();
    ASSERT_EQ(driver.Drain(importer, packages.PackFixture("styles")), 0);
  }
  void TearDown() override {
    Dispose(&importer);
    WordMLTest::TearDown();
  }

  const Style* Entry(int32_t index) { return driver.Block().styles->At(index); }

  ImportDriver driver;
  CWinWord2007Importer* importer = nullptr;
};

TEST_F(StyleSheetTest, EntriesOfTheStyleTable) {
  struct Case {
    const char* id;
    int32_t index;
    int16_t type;
    int16_t isDefault;
    int32_t base, next, link;
    int32_t bits, sort;
    int16_t size;
    uint32_t face;
  };
  const Case cases[] = {
      // The default paragraph style comes first, whatever its place.
      {"Normal", 1, 2, 1, -1, 1, -1, 0x080, 0, kNormalSize, 0},
      // Before w:docDefaults, and still over them.
      {"Early", 2, 2, 0, -1, -1, -1, 0, 0, kDefaultsSize, 0},
      {"A", 3, 3, 0, -1, -1, -1, 0, 0, 150, kBold},
      {"B", 4, 3, 0, 3, -1, -1, 0, 0, 200, kBold},
      // C sets no size: B's, not the defaults'; its italic joins A's bold.
      {"C", 5, 3, 0, 4, -1, 1, 0, 0, 200, kBold | kItalic},
      {"Self", 6, 3, 0, 6, -1, -1, 0, 0, 250, 0},
      // Character styles hold their chains alone: no size of the defaults.
      {"Ping", 7, 3, 0, 8, -1, -1, 0, 0, kPlainSize, kBold | kItalic},
      {"Pong", 8, 3, 0, 7, -1, -1, 0, 0, kPlainSize, kBold | kItalic},
      // "dup" differs in case only and is dropped.
      {"Dup", 9, 3, 0, -1, -1, -1, 0, 0, 300, 0},
      {"Outline", 10, 5, 0, -1, -1, -1, 0, 0, kDefaultsSize, 0},
      {"Hyphen", 11, 2, 0, -1, -1, -1, 0, 0, kDefaultsSize, 0},
      {"Odd", 12, 0, 0, -1, -1, -1, 0, 0, kDefaultsSize, 0},
      {"Hidden0", 13, 2, 0, -1, -1, -1, 0, 0, kDefaultsSize, 0},
      {"Hidden", 14, 2, 0, -1, -1, -1, 0x006, 99, kDefaultsSize, 0},
      {"Grid", 15, 4, 0, -1, -1, -1, 0, 0, kDefaultsSize, 0},
      {"Long", 16, 2, 0, -1, -1, -1, 0, 0, kDefaultsSize, 0},
  };
  ASSERT_EQ(driver.Block().styles->GetCount(), 21);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Style* entry = Entry(c.index);
    EXPECT_EQ(entry->styleIndx, c.index);
    EXPECT_EQ(entry->styleType, c.type);
    EXPECT_EQ(entry->styleFlag, c.isDefault);
    EXPECT_EQ(entry->styleBase, c.base);
    EXPECT_EQ(entry->styleNext, c.next);
    EXPECT_EQ(entry->styleLink, c.link);
    EXPECT_EQ(entry->styleBits, c.bits);
    EXPECT_EQ(entry->styleSort, c.sort);
    EXPECT_EQ(entry->styleAttr, 0);
    EXPECT_EQ(entry->form.txtSize, c.size);
    EXPECT_EQ(entry->form.txtFace, c.face);
    EXPECT_EQ(EqualColors(&entry->form.txtFore, &kDefaultsColor) != 0, c.type != kCharacterStyle);
    EXPECT_EQ(entry->rule.styleTag, -1);
    EXPECT_EQ(entry->styleSubCount, c.index == 15 ? 8 : 0);
  }
  EXPECT_STREQ(Entry(1)->styleName, "Normal");
  EXPECT_STREQ(Entry(6)->styleName, "");
  EXPECT_EQ(std::string(Entry(16)->styleName), std::string(63, 'L'));
}

TEST_F(StyleSheetTest, TenConditionalSubStylesKeepEight) {
  const Style* grid = Entry(15);
  const int16_t kinds[] = {0x1, 0x1, 0, 0x2, 0x4, 0x8, 0x10, 0x20};
  ASSERT_EQ(grid->styleSubCount, 8);
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    const Style* sub = grid->subStyles[i];
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->styleAttr, kinds[i]);
    EXPECT_EQ(sub->styleIndx, 0);
    EXPECT_EQ(sub->styleType, 0);
    EXPECT_EQ(sub->styleBase, -1);
    EXPECT_EQ(sub->styleSubCount, 0);
    // The defaults, then its own.
    EXPECT_EQ(sub->form.txtSize, 10 * (i + 1));
    EXPECT_TRUE(EqualColors(&sub->form.txtFore, &kDefaultsColor));
  }
  EXPECT_EQ(grid->subStyles[8], nullptr);

  TStyle* held = importer->fStyleSheet.fStyles->FindById("grid");
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(held->subStyles->GetCount(), 8);
  EXPECT_EQ(held->subStyles->FindByKind(0x1), held->subStyles->SubStyleAt(0));
  EXPECT_EQ(held->subStyles->FindByKind(0x40), nullptr);
}

TEST_F(StyleSheetTest, LookupsOfTheHeldSheet) {
  TStylesArray* styles = importer->fStyleSheet.fStyles;
  ASSERT_NE(styles, nullptr);
  EXPECT_EQ(styles->IndexOfId("DUP"), 9);
  EXPECT_EQ(styles->IndexOfId("dup"), 9);
  EXPECT_EQ(styles->IndexOfId("docDefaults"), -1);
  EXPECT_EQ(styles->IndexOfId(nullptr), -1);
  EXPECT_EQ(styles->FindById("NoId"), nullptr);
  EXPECT_STREQ(styles->DefaultStyleId(2), "Normal");
  EXPECT_EQ(styles->DefaultStyleId(3), nullptr);
  ASSERT_NE(styles->defaults, nullptr);
  EXPECT_STREQ(styles->defaults->name, "docDefaults");
  EXPECT_EQ(styles->defaults->styleId, nullptr);
  // Both w:docDefaults were read into the one entry, the later size winning.
  EXPECT_EQ(styles->defaults->form.txtSize, kDefaultsSize);
  EXPECT_TRUE(EqualColors(&styles->defaults->form.txtFore, &kDefaultsColor));
}

TEST_F(StyleSheetTest, ChainsApplyOldestFirstOverTheDefaults) {
  struct Case {
    const char* id;
    int32_t tag;
    int16_t size;           // as a paragraph style gives it, over the defaults
    int16_t characterSize;  // as a character style gives it, without them
    uint32_t face;
    // Of the paragraph style chain: keep flags, border flags, tab stops.
    int16_t keep = kWidowControl;
    int16_t borders = 0;
    std::vector<int16_t> stops = {};
  };
  const Case cases[] = {
      // Each style sets the face bits it names and keeps its ancestors' others.
      {"C", 5, 200, 200, kBold | kItalic},
      {"c", 5, 200, 200, kBold | kItalic},
      {"Self", 6, 250, 250, 0},
      {"Ping", 7, kDefaultsSize, kPlainSize, kBold | kItalic},
      {"Pong", 8, kDefaultsSize, kPlainSize, kBold | kItalic},
      {"Struck", 17, 200, 200, kBold | kItalic | kStrike},
      // w:b w:val="0" clears bold alone.
      {"Unbold", 18, 200, 200, kItalic},
      // Keep and border flags join their ancestors'; tab stops are added to
      // the inherited ones, and a removal takes away its own position only.
      {"Stops", 19, kDefaultsSize, kPlainSize, kItalic, kWidowControl | kKeepNext, kTopBorder, {720, 1440}},
      {"MoreStops",
       20,
       kDefaultsSize,
       kPlainSize,
       kItalic,
       kWidowControl | kKeepNext | kKeepLines,
       kTopBorder | kBottomBorder,
       {720, 1440, 2160}},
      {"FewerStops",
       21,
       kDefaultsSize,
       kPlainSize,
       kItalic,
       kKeepLines,
       kTopBorder | kBottomBorder,
       {1440, 2160}},
      // No style: nothing merged, the tag says none.
      {"Nope", -1, 100, 100, 0},
      {nullptr, -1, 100, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id ? c.id : "null");
    Form form;
    InitForm(&form);
    importer->ApplyCharacterStyle(c.id, &form, 0);
    EXPECT_EQ(form.styleTag, c.tag);
    EXPECT_EQ(form.txtSize, c.characterSize);
    EXPECT_EQ(form.txtFace, c.face);

    Page page;
    Rule rule;
    InitPage(&page, 2);
    InitRule(&rule);
    InitForm(&form);
    importer->ApplyParagraphStyle(c.id, &page, &rule, &form, 0);
    EXPECT_EQ(rule.styleTag, c.tag);
    EXPECT_EQ(form.styleTag, -1);
    EXPECT_EQ(form.txtSize, c.size);
    EXPECT_EQ(form.txtFace, c.face);
    EXPECT_EQ(rule.keepandPageBreak, c.keep);
    EXPECT_EQ(rule.borderType, c.borders);
    std::vector<int16_t> stops;
    for (int16_t i = 0; i < rule.tabs.count; i++) stops.push_back(rule.tabs.tab[i].tabIndent);
    EXPECT_EQ(stops, c.stops);
  }
  // Tag flag 1 leaves the tag alone.
  Form form;
  InitForm(&form);
  form.styleTag = 77;
  importer->ApplyCharacterStyle("B", &form, 1);
  EXPECT_EQ(form.styleTag, 77);
  EXPECT_EQ(form.txtSize, 200);
}

TEST_F(StyleSheetTest, ChunksCarryTheDefaultParagraphStyleAndRunStyles) {
  const ImportStory& main = driver.stories.at(0);
  struct Case {
    const char16_t* text;
    int32_t tag;
    int16_t size;
    uint32_t face;
  };
  const Case cases[] = {
      {u"plain", -1, kNormalSize, 0},
      // The direct size wins over the w:rStyle, after it or before it.
      {u"styled after", 4, 400, kBold},
      {u"styled before", 4, 400, kBold},
      {u"unknown", -1, kNormalSize, 0},
  };
  ASSERT_GE(main.chunks.size(), 4u);
  // A character style over a paragraph style: the run is bold and italic.
  bool found = false;
  for (const ImportChunk& chunk : main.chunks) {
    if (chunk.units.find(u"strong in italic") == std::u16string::npos) continue;
    found = true;
    EXPECT_EQ(chunk.form->txtFace, kBold | kItalic);
  }
  EXPECT_TRUE(found);
  for (size_t i = 0; i < 4; i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    const ImportChunk& chunk = main.chunks[i];
    EXPECT_EQ(chunk.units.substr(0, std::char_traits<char16_t>::length(c.text)), c.text);
    EXPECT_EQ(chunk.form->styleTag, c.tag);
    EXPECT_EQ(chunk.form->txtSize, c.size);
    EXPECT_EQ(chunk.form->txtFace, c.face);
    EXPECT_TRUE(EqualColors(&chunk.form->txtFore, &kDefaultsColor));
    // The default paragraph style lays the paragraph layer, not its tag.
    EXPECT_EQ(chunk.rule->styleTag, -1);
  }
}

// A sheet read straight from a fragment by an importer of its own.
class StyleFragmentTest : public ::testing::Test {
 protected:
  void Read(const std::string& styles) {
    WordFragment fragment(styles);
    ASSERT_NE(fragment.Root(), nullptr);
    direct.importer->ReadStyles(fragment.Root());
  }
  DirectImporter direct;
};

TEST_F(StyleFragmentTest, ChainsOf119And120Styles) {
  // S1 sets a size, S2 italic, each later one based on the one before it.
  std::string styles =
      "<w:style w:styleId=\"S1\"><w:rPr><w:sz w:val=\"60\"/></w:rPr></w:style>"
      "<w:style w:styleId=\"S2\"><w:basedOn w:val=\"S1\"/><w:rPr><w:i/></w:rPr></w:style>";
  for (int i = 3; i <= 120; i++)
    styles += "<w:style w:styleId=\"S" + std::to_string(i) + "\"><w:basedOn w:val=\"S" +
              std::to_string(i - 1) + "\"/></w:style>";
  Read(styles);
  struct Case {
    const char* id;
    int16_t size;
  };
  // 119 styles are applied whole; of 120 the oldest is left out.
  const Case cases[] = {{"S119", 300}, {"S120", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Form form;
    InitForm(&form);
    direct.importer->ApplyCharacterStyle(c.id, &form, 0);
    EXPECT_EQ(form.txtSize, c.size);
    EXPECT_EQ(form.txtFace, kItalic);
  }
}

TEST_F(StyleFragmentTest, AStyleWithoutStylesElementAndTheEmptySheet) {
  direct.importer->ReadStyles(nullptr);
  ASSERT_NE(direct.importer->fStyleSheet.fStyles, nullptr);
  EXPECT_EQ(direct.importer->fStyleSheet.fStyles->GetCount(), 0);
  ParamBlock& block = direct.session.Block();
  direct.importer->LinkNumberingStyles();
  EXPECT_EQ(block.styles->GetCount(), 0);
  direct.importer->InitDocumentDefaults();
  direct.importer->InitParagraphState();
  Rule rule;
  Form form;
  InitRule(&rule);
  InitForm(&form);
  EXPECT_TRUE(std::memcmp(&block.rule, &rule, sizeof rule) == 0);
  EXPECT_TRUE(std::memcmp(&block.form, &form, sizeof form) == 0);
  EXPECT_EQ(block.page.pageWidth, 12240);
  EXPECT_EQ(block.page.pageHeight, 15840);
}

// A delivered entry starts from the document defaults' row definition
// whole: the cells they hold, their count, and zeros past them.
TEST_F(StyleFragmentTest, EntriesStartFromTheDefaultsCellsInUse) {
  Read("<w:style w:styleId=\"T\"><w:rPr><w:b/></w:rPr></w:style>");
  TStylesArray* styles = direct.importer->fStyleSheet.fStyles;
  ASSERT_NE(styles, nullptr);
  Rule* defaults = styles->defaults->EditRule();
  for (int16_t cells : {int16_t(3), int16_t(0), kMaxCells}) {
    SCOPED_TRACE(cells);
    defaults->rows.rows = 0;
    ClearCellsPastCount(&defaults->rows);
    defaults->rows.rows = cells;
    for (int16_t i = 0; i < cells; i++) std::memset(&defaults->rows.cells[i], 0x21 + i, sizeof(Cell));
    Style record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    direct.importer->AddStyleEntry(&record, styles->FindById("T"));
    Rule expected;
    CopyRule(&expected, defaults);
    direct.importer->LayStyle(styles->FindById("T"), nullptr, &expected, nullptr);
    expected.uniqueBits = record.rule.uniqueBits;
    expected.styleTag = record.rule.styleTag;
    EXPECT_EQ(record.rule.rows.rows, cells);
    EXPECT_TRUE(std::memcmp(&record.rule, &expected, sizeof expected) == 0);
  }
}

// A style's own Rule, once kept, holds only its bytes in use, and an edit
// after that gets the whole Rule back as it was, zeros past its cells.
TEST(StyleRule, AKeptRuleHoldsItsBytesInUseAndAnEditGetsItBackWhole) {
  struct Case {
    const char* what;
    void (*edit)(Rule* rule);
  };
  const Case cases[] = {
      {"nothing", [](Rule*) {}},
      {"a paragraph property",
       [](Rule* rule) {
         rule->spaceAfter = 240;
         SetParam(rule, RuleBit::spaceAfter);
       }},
      {"the table record",
       [](Rule* rule) {
         rule->rows.tblStyleRowBandSize = 2;
         rule->rows.defaultCell.vAlign = 1;
         SetParam(rule, RuleBit::rows);
       }},
      {"cells in use",
       [](Rule* rule) {
         rule->rows.rows = 2;
         std::memset(&rule->rows.cells[0], 0x31, sizeof(Cell));
         std::memset(&rule->rows.cells[1], 0x32, sizeof(Cell));
         SetParam(rule, RuleBit::rows);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStyle style(0);
    c.edit(style.EditRule());
    Rule expected;
    CopyRule(&expected, style.GetRule());
    const size_t used = BytesInUse(&expected);
    style.KeepRule();
    EXPECT_EQ(BlockSize(style.GetRule()), int64_t(used));
    EXPECT_EQ(BytesInUse(style.GetRule()), used);
    EXPECT_TRUE(std::memcmp(style.GetRule(), &expected, used) == 0);
    // A second edit and keep, as a numbered style takes its level's format.
    Rule* again = style.EditRule();
    EXPECT_EQ(BlockSize(again), int64_t(sizeof(Rule)));
    EXPECT_EQ(EqualRules(again, &expected), 1);
    again->indentLeft = 720;
    SetParam(again, RuleBit::indentLeft);
    expected.indentLeft = 720;
    SetParam(&expected, RuleBit::indentLeft);
    style.KeepRule();
    EXPECT_TRUE(std::memcmp(style.GetRule(), &expected, used) == 0);
    EXPECT_EQ(EqualRules(style.EditRule(), &expected), 1);
  }
}

// The blocks that styles edit one after another start from the shared Rule
// whatever the one edited before held: cells in use, a table record, a
// style and its sub-style edited at once.
TEST(StyleRule, EachEditStartsFromTheSharedRule) {
  Rule shared;
  InitRule(&shared);
  std::vector<TStyle*> styles;
  for (int i = 0; i < 6; i++) styles.push_back(new TStyle(0));
  for (size_t i = 0; i < styles.size(); i++) {
    SCOPED_TRACE(i);
    Rule* rule = styles[i]->EditRule();
    EXPECT_EQ(EqualRules(rule, &shared), 1);
    rule->rows.rows = int16_t(kMaxCells - i);
    for (int16_t c = 0; c < rule->rows.rows; c++) std::memset(&rule->rows.cells[c], 0x51, sizeof(Cell));
    rule->indentLeft = int32_t(100 * i);
    SetParam(rule, RuleBit::rows);
    // Every other one edits the next before it is kept, as a table style
    // reads its sub-styles.
    if (i % 2 == 1) styles[i - 1]->KeepRule();
    if (i % 2 == 1 || i + 1 == styles.size()) styles[i]->KeepRule();
  }
  for (size_t i = 0; i < styles.size(); i++) {
    EXPECT_EQ(styles[i]->GetRule()->indentLeft, int32_t(100 * i)) << i;
    EXPECT_EQ(styles[i]->GetRule()->rows.rows, int16_t(kMaxCells - i)) << i;
  }
  for (TStyle* style : styles) Dispose(&style);
}

// A style's page: the shared one until its w:pPr lays one, by a w:sectPr
// of its own or by a paragraph style it names, both in the order read.
TEST_F(StyleFragmentTest, AStyleHasAPageOfItsOwnOnlyWhenItsPropertiesLayOne) {
  Read(
      "<w:style w:styleId=\"Plain\"><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:style>"
      "<w:style w:styleId=\"Other\"><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:styleId=\"Sect\"><w:pPr><w:sectPr><w:pgSz w:w=\"5000\" w:h=\"6000\"/></w:sectPr>"
      "</w:pPr></w:style>"
      "<w:style w:styleId=\"Named\"><w:pPr><w:pStyle w:val=\"Sect\"/></w:pPr></w:style>"
      "<w:style w:styleId=\"Both\"><w:pPr><w:sectPr><w:pgSz w:w=\"7000\" w:h=\"8000\"/></w:sectPr>"
      "<w:pStyle w:val=\"Sect\"/></w:pPr></w:style>");
  Page letter;
  InitPage(&letter, 2);
  struct Case {
    const char* id;
    bool own;
    int16_t width;
    int16_t height;
  };
  const Case cases[] = {
      {"Plain", false, letter.pageWidth, letter.pageHeight},
      {"Other", false, letter.pageWidth, letter.pageHeight},
      {"Sect", true, 5000, 6000},
      {"Named", true, 5000, 6000},
      // Its own section first, then the style it names over it.
      {"Both", true, 5000, 6000},
  };
  const Page* shared = direct.importer->FindStyle("Plain")->GetPage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TStyle* style = direct.importer->FindStyle(c.id);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetPage() != shared, c.own);
    EXPECT_EQ(style->GetPage()->pageWidth, c.width);
    EXPECT_EQ(style->GetPage()->pageHeight, c.height);
  }
  EXPECT_EQ(std::memcmp(shared, &letter, sizeof letter), 0);
}

TEST_F(StyleFragmentTest, TheCharacterLayer) {
  Read(
      "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"26\"/></w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"Font\"><w:rPr><w:b/></w:rPr></w:style>");
  ParamBlock& block = direct.session.Block();
  block.form.txtSize = 999;
  direct.importer->InitCharacterState();
  EXPECT_EQ(block.form.txtSize, 130);
  EXPECT_EQ(block.form.txtFace, kBold);
  EXPECT_EQ(block.form.styleTag, -1);
  // The paragraph layer knows no default character style.
  direct.importer->InitParagraphState();
  EXPECT_EQ(block.form.txtSize, 130);
  EXPECT_EQ(block.form.txtFace, 0u);
}

}  // namespace
