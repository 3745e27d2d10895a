// The document tables that the document start fills: fonts, authors and the
// background, and the font ids of names that runs give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "model/OCommon.h"
#include "tests/wordml/RunTestSupport.h"

namespace {

const char kFontNamespace[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string FontTable(const std::string& fonts) {
  return std::string("<?xml version=\"1.0\"?><w:fonts ") + kFontNamespace + ">" + fonts + "</w:fonts>";
}

std::string Theme(const std::string& minorLatin) {
  return "<?xml version=\"1.0\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:themeElements><a:fontScheme name=\"x\"><a:majorFont><a:latin typeface=\"Major "
         "Face\"/></a:majorFont>"
         "<a:minorFont><a:latin typeface=\"" +
         minorLatin + "\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
}

class FontsAuthorsBackgroundTest : public RunTest {
 protected:
  // Begins the document of the body and members, keeping the importer.
  void Begin(const std::string& body, std::vector<DocxMember> members) {
    members.insert(members.begin(), {"word/document.xml", Document(body)});
    std::string path = packages.Pack("tables.docx", members);
    Dispose(&importer);
    driver.reset();
    driver.reset(new ImportDriver());
    importer = NewDocxImporter();
    ASSERT_EQ(driver->BeginDocument(importer, path), 0);
  }
  void TearDown() override {
    Dispose(&importer);
    driver.reset();
    RunTest::TearDown();
  }
  CFontArray* Fonts() { return driver->Block().fonts; }
  std::vector<std::string> Authors() {
    std::vector<std::string> names;
    CAuthorArray* authors = driver->Block().authors;
    for (int16_t i = 1; i <= authors->GetCount(); i++) names.push_back(authors->Get(i));
    return names;
  }

  CWinWord2007Importer* importer = nullptr;
};

TEST_F(FontsAuthorsBackgroundTest, TheFontListGivesNamesFamiliesAndCharacterSets) {
  Begin("<w:p/>",
        {{"word/fontTable.xml",
          FontTable("<w:font w:name=\"Times\"><w:charset w:val=\"00\"/><w:family w:val=\"roman\"/>"
                    "<w:panose-1 w:val=\"02020603050405020304\"/></w:font>"
                    "<w:font w:name=\"Sym\"><w:charset w:val=\"02\"/><w:family w:val=\"decorative\"/>"
                    "</w:font><w:font w:name=\"Mincho\"><w:charset w:val=\"80\"/>"
                    "<w:family w:val=\"Gothic\"/></w:font>"
                    "<w:font><w:charset w:val=\"EE\"/><w:family w:val=\"SWISS\"/><w:charset/></w:font>"
                    "<w:font w:name=\"Symbol\"/><w:other/>")}});
  struct Expected {
    const char* name;
    int16_t family, charset;
  } expected[] = {
      // Neither defaults nor theme name a font: the default one heads the table.
      // A font of the symbol character set, and Symbol, are symbol fonts.
      {"Times New Roman", 0, 0}, {"Times", 1, 0},  {"Sym", 6, 2}, {"Mincho", 0, 128}, {"", 2, 238},
      {"Symbol", 6, 2},          {"Symbol", 6, 2},
  };
  ASSERT_EQ(Fonts()->GetCount(), 7);
  for (int i = 0; i < 7; i++) {
    SCOPED_TRACE(i);
    Font* font = Fonts()->At(i + 1);
    EXPECT_STREQ(font->fontPCName, expected[i].name);
    EXPECT_EQ(font->fontFamily, expected[i].family);
    EXPECT_EQ(font->fontCharset, expected[i].charset);
    EXPECT_STREQ(font->fontAltName, "");
    EXPECT_STREQ(font->fontPanose, "");
  }
  // Lookups find the document's own "Symbol", the first.
  EXPECT_EQ(importer->GetFontIndex("symbol"), Fonts()->At(6)->fontUniqueID);
  EXPECT_EQ(importer->GetFontIndex(nullptr), 0);
  // A name not in the table is added.
  int32_t added = importer->GetFontIndex("Fresh");
  EXPECT_EQ(Fonts()->GetCount(), 8);
  EXPECT_EQ(Fonts()->At(8)->fontUniqueID, added);
}

// The fonts that hold symbols, by the font list's character set, by a name
// known to hold symbols where the list gives no character set or leaves the
// font out, or by a symbol that names a font the list leaves out, are symbol
// fonts of the technical family; the others keep what the list says.
TEST_F(FontsAuthorsBackgroundTest, FontsThatHoldSymbolsAreSymbolFonts) {
  driver.reset(new ImportDriver());
  importer = NewDocxImporter();
  ASSERT_EQ(driver->Drain(importer, packages.PackFixture("symbol-fonts")), 0);
  struct Expected {
    const char* name;
    int16_t family, charset;
  } expected[] = {
      {"Times New Roman", 1, 0},     // also the font of a symbol, which the list says holds text
      {"Symbol", 6, 2},              // the list's character set
      {"Wingdings 2", 6, 2},         // the name, the list giving no character set
      {"Bookshelf Symbol 7", 1, 0},  // a known name, but the list's character set holds
      {"Marks", 6, 2},               // the list's character set
      {"Glyphs", 6, 2},              // a symbol's font that the list leaves out
      {"Webdings", 6, 2},            // a run's font that the list leaves out, by its name
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const Font* font = nullptr;
    for (int32_t i = 1; i <= Fonts()->GetCount() && !font; i++)
      if (std::strcmp(Fonts()->At(i)->fontPCName, e.name) == 0) font = Fonts()->At(i);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontFamily, e.family);
    EXPECT_EQ(font->fontCharset, e.charset);
  }
}

// A font known to hold symbols that the list declares a text font holds
// symbols once a w:sym or a text of symbol codes (U+F020 to U+F0FF) uses it;
// one that only plain text uses keeps the list's character set.
TEST_F(FontsAuthorsBackgroundTest, ASymbolMakesItsKnownSymbolFontASymbolFont) {
  driver.reset(new ImportDriver());
  importer = NewDocxImporter();
  ASSERT_EQ(driver->Drain(importer, packages.PackFixture("symbol-declared-charset")), 0);
  struct Expected {
    const char* name;
    int16_t family, charset;
  } expected[] = {
      {"Times New Roman", 1, 0},  // plain text around the symbols
      {"Wingdings", 6, 2},        // a w:sym's font
      {"Webdings", 6, 2},         // a run's font whose text is a symbol code
      {"Wingdings 3", 1, 0},      // a run's font of plain text only
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const Font* font = nullptr;
    for (int32_t i = 1; i <= Fonts()->GetCount() && !font; i++)
      if (std::strcmp(Fonts()->At(i)->fontPCName, e.name) == 0) font = Fonts()->At(i);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontFamily, e.family);
    EXPECT_EQ(font->fontCharset, e.charset);
  }
}

TEST_F(FontsAuthorsBackgroundTest, WithoutAFontListTheDefaultFontStandsBeforeSymbol) {
  Begin("<w:p/>", {});
  ASSERT_EQ(Fonts()->GetCount(), 2);
  EXPECT_STREQ(Fonts()->At(1)->fontPCName, "Times New Roman");
  EXPECT_STREQ(Fonts()->At(2)->fontPCName, "Symbol");
}

TEST_F(FontsAuthorsBackgroundTest, ThemeFontsResolveThroughTheTheme) {
  Begin("<w:p/>", {{"word/theme/theme1.xml", Theme("Minor Face")}});
  int32_t id = importer->GetFontIndex("minorHAnsi");
  ASSERT_GT(id, 0);
  EXPECT_STREQ(FontById(int16_t(id), &driver->Block())->fontPCName, "Minor Face");
  EXPECT_EQ(importer->GetFontIndex("Minor Face"), id);

  Begin("<w:p/>", {});
  EXPECT_EQ(importer->GetFontIndex("minorHAnsi"), -94);
}

TEST_F(FontsAuthorsBackgroundTest, AuthorsComeInBodyOrderThenTheComments) {
  Begin(
      "<w:p><w:ins w:author=\"Ann\"><w:r><w:rPr><w:rPrChange w:author=\"Hidden\"/></w:rPr></w:r></w:ins>"
      "<w:del w:author=\"Bob\"/><w:ins w:author=\"Ann\"/><w:r><w:rPr><w:rPrChange w:author=\"Cy\"/></w:rPr>"
      "</w:r></w:p><w:tbl><w:tr><w:trPr><w:trPrChange w:author=\"Dee\"/></w:trPr></w:tr></w:tbl>",
      {{"word/comments.xml",
        Part("comments",
             "<w:comment w:id=\"0\" w:author=\"Eve\"><w:p><w:ins w:author=\"Inside\"/></w:p>"
             "</w:comment><w:comment w:id=\"1\" w:author=\"Bob\"/>")},
       {"word/header1.xml", Part("hdr", "<w:p><w:ins w:author=\"Header\"/></w:p>")}});
  EXPECT_EQ(Authors(), (std::vector<std::string>{"Ann", "Bob", "Cy", "Dee", "Eve"}));
  EXPECT_EQ(FindAuthor("Hidden", &driver->Block()), -1);
  EXPECT_EQ(FindAuthor("Inside", &driver->Block()), -1);
}

// The elements that name authors are told by their names as every element
// is, case and dashes aside, whatever letter begins them.
TEST_F(FontsAuthorsBackgroundTest, AuthorElementsAreToldByTheirNamesCaseAndDashesAside) {
  Begin(
      "<w:p><w:DEL w:author=\"Upper\"/><w:In-s w:author=\"Dash\"/><w:Move-To w:author=\"Mixed\"/>"
      "<w:sect-pr-change w:author=\"Dashes\"/><w:delete w:author=\"Longer\"/><w:de w:author=\"Shorter\"/>"
      "<w:_del w:author=\"Other\"/><w:1ns w:author=\"Digit\"/><x:del xmlns:x=\"urn:x\" "
      "w:author=\"Elsewhere\"/>"
      "<w:tcPrChange w:author=\"Last\"/></w:p>",
      {});
  EXPECT_EQ(Authors(), (std::vector<std::string>{"Upper", "Dash", "Mixed", "Dashes", "Last"}));
}

TEST_F(FontsAuthorsBackgroundTest, TheBackground) {
  struct Case {
    const char* name;
    std::string body;
    bool delivered;
  } cases[] = {
      {"w:background without w:bgPict", "<w:background w:color=\"FF0000\"/><w:body/>", true},
      {"neither", "<w:body/>", false},
      // Only the colour's number reaches the text, which stays whole.
      {"a bgcolor of 1,500 characters",
       "<w:background w:bgcolor=\"" + std::string(1500, '7') + "\"/><w:body/>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string document = Document("");
    std::string::size_type at = document.find("<w:body></w:body>");
    ASSERT_NE(at, std::string::npos);
    document.replace(at, 17, c.body);
    std::string path = packages.Pack("background.docx", {{"word/document.xml", document}});
    ImportDriver session;
    CWinWord2007Importer* reader = NewDocxImporter();
    ASSERT_EQ(session.BeginDocument(reader, path), 0);
    ParamBlock& block = session.Block();
    if (c.delivered) {
      std::string text(block.background, size_t(block.backgroundLength));
      EXPECT_EQ(text.rfind("\\viewbksp1{\\*\\background", 0), 0u) << text;
      EXPECT_EQ(std::strlen(block.background), size_t(block.backgroundLength));
      int open = 0;
      for (char ch : text) open += ch == '{' ? 1 : ch == '}' ? -1 : 0;
      EXPECT_EQ(open, 0);
    } else {
      EXPECT_EQ(block.backgroundLength, 0);
      EXPECT_STREQ(block.background, "");
    }
    Dispose(&reader);
  }
}

TEST_F(FontsAuthorsBackgroundTest, DefaultThemeLanguagesFillOnlyWhatIsMissing) {
  Begin("<w:p/>", {});
  EXPECT_STREQ(importer->fSettings.fThemeLang, "en-US");
  FreeAndNull(&importer->fSettings.fThemeLangEastAsia, __LINE__, "test");
  FreeAndNull(&importer->fSettings.fThemeLang, __LINE__, "test");
  importer->fSettings.fThemeLangEastAsia = DuplicateString("ko-KR");
  importer->SetDefaultThemeLanguages();
  EXPECT_STREQ(importer->fSettings.fThemeLang, "en-US");
  EXPECT_STREQ(importer->fSettings.fThemeLangEastAsia, "ko-KR");
  EXPECT_STREQ(importer->fSettings.fThemeLangBidi, "he-IL");
}

}  // namespace
