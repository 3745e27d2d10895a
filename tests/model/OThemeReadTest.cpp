// Reading a theme's font scheme: major and minor fonts, missing typefaces from
// the language's script, the corpus's themes, namespaces over prefixes, no root.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OLanguage.h"
#include "foundation/ORelationship.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OCommon.h"
#include "model/OStorage.h"
#include "model/OTheme.h"
#include "model/OrvexTask.h"

namespace {

class ThemePart {
 public:
  explicit ThemePart(const std::string& text) {
    fDoc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "theme1.xml", nullptr, XML_PARSE_NONET);
  }
  static ThemePart FromFile() {
    std::string path = std::string(QB_SOURCE_DIR) + "/tests/model/data/theme1.xml";
    ThemePart part("");
    part.fDoc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    return part;
  }
  ThemePart(ThemePart&& other) noexcept : fDoc(other.fDoc) { other.fDoc = nullptr; }
  ~ThemePart() {
    if (fDoc) xmlFreeDoc(fDoc);
  }
  xmlNode* Root() const { return fDoc ? xmlDocGetRootElement(fDoc) : nullptr; }

 private:
  xmlDoc* fDoc = nullptr;
};

void ExpectTypeface(const char* got, const char* want, int16_t id) {
  if (want)
    EXPECT_STREQ(got, want) << id;
  else
    EXPECT_EQ(got, nullptr) << id;
}

uint32_t Script(const char* code) {
  uint32_t value;
  std::memcpy(&value, code, 4);
  return value;
}

TEST(ThemeRead, MajorAndMinorFontsOfAThemePart) {
  ThemePart part = ThemePart::FromFile();
  ASSERT_NE(part.Root(), nullptr);
  CTheme theme;
  EXPECT_EQ(theme.Read(part.Root(), "en-US", "en-US", "en-US"), 0);

  // The fmtScheme's font scheme is passed over.
  struct Case {
    int16_t id;
    const char* typeface;
  } cases[] = {{-99, "Cambria"}, {-98, "Cambria"}, {-95, "Calibri"},
               {-94, "Calibri"}, {-100, nullptr},  {-91, nullptr}};
  for (const Case& c : cases) ExpectTypeface(theme.GetThemeFont(c.id), c.typeface, c.id);

  // A font without typeface or without script adds nothing; of two fonts with
  // the same script the first is found.
  EXPECT_EQ(theme.fMajorFonts->GetCount(), 3);
  EXPECT_EQ(theme.fMinorFonts->GetCount(), 4);
  EXPECT_STREQ(theme.fMinorFonts->FindScriptFont(Script("Jpan")), "MS Mincho");
  EXPECT_STREQ(theme.fMajorFonts->FindScriptFont(Script("Hang")), "Malgun Gothic");
  EXPECT_EQ(theme.fMajorFonts->FindScriptFont(Script("Hebr")), nullptr);
  EXPECT_EQ(theme.fMinorFonts->FindScriptFont(Script("Hang")), nullptr);
}

// The language tables that ship beside this test program, as gLanguage.
class ThemeWithLanguages : public testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(fSavedFolder, gProgramFolder);
    fSavedLanguage = gLanguage;
    InitProgramFolder();
    try {
      fLanguage = new CLanguage();
    } catch (const CFail& fail) {
      FAIL() << "the language tables do not load: " << fail.fCode;
    }
  }
  void TearDown() override {
    Dispose(&fLanguage);
    gLanguage = fSavedLanguage;
    std::strcpy(gProgramFolder, fSavedFolder);
  }

  CLanguage* fLanguage = nullptr;
  CLanguage* fSavedLanguage = nullptr;
  char fSavedFolder[sizeof gProgramFolder];
};

TEST_F(ThemeWithLanguages, MissingTypefacesComeFromTheFirstScriptOfTheLanguage) {
  ThemePart part = ThemePart::FromFile();
  CTheme theme;
  EXPECT_EQ(theme.Read(part.Root(), "en-US", "ja-JP", "ar-SA"), 0);
  struct Case {
    int16_t id;
    const char* typeface;
  } cases[] = {
      {-99, "Cambria"}, {-96, "MS Gothic"}, {-97, "Times New Roman"},
      {-95, "Calibri"}, {-92, "MS Mincho"},  // the first of two fonts for Jpan
      {-93, "Arial"},
  };
  for (const Case& c : cases) ExpectTypeface(theme.GetThemeFont(c.id), c.typeface, c.id);

  // A language the tables do not know looks up Latn, which the theme does not
  // list: the empty typeface is dropped and none is left. Hebrew has no
  // minor script font either.
  CTheme other;
  EXPECT_EQ(other.Read(part.Root(), "en-US", "qqq", "he-IL"), 0);
  ExpectTypeface(other.GetThemeFont(-95), "Calibri", -95);
  ExpectTypeface(other.GetThemeFont(-92), nullptr, -92);
  ExpectTypeface(other.GetThemeFont(-96), nullptr, -96);
  ExpectTypeface(other.GetThemeFont(-93), nullptr, -93);
}

// The theme parts of documents written by others.
TEST_F(ThemeWithLanguages, CorpusThemesGiveTheirFonts) {
  std::filesystem::path corpus = std::filesystem::path(QB_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(corpus))
    if (entry.path().extension() == ".docx") paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());

  int themes = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    CRelationshipsTable table;
    try {
      table.Open(path.c_str(), "word");
    } catch (const CFail& fail) {
      ADD_FAILURE() << "does not open: " << fail.fCode;
      continue;
    }
    xmlDocPtr document = nullptr;
    xmlNodePtr root = nullptr;
    if (table.ParsePart("word/theme/theme1.xml", &document, &root) != 0) continue;
    CTheme theme;
    EXPECT_EQ(theme.Read(root, "en-US", "ja-JP", "ar-SA"), 0);
    // Every theme names its major and minor Latin typefaces.
    EXPECT_NE(theme.GetThemeFont(-99), nullptr);
    EXPECT_NE(theme.GetThemeFont(-95), nullptr);
    themes++;
    xmlFreeDoc(document);
  }
  EXPECT_GT(themes, 0);
}

TEST(ThemeRead, FillingTakesTheScriptFontOfEachGivenScript) {
  CThemeFonts fonts;
  fonts.AddScriptFont(Script("Latn"), "Latin Face");
  fonts.AddScriptFont(Script("Jpan"), "Japanese Face");
  fonts.fEastAsian = DuplicateString("");
  fonts.fComplexScript = DuplicateString("Kept");
  fonts.FillMissingTypefaces(Script("Latn"), Script("Jpan"), Script("Arab"));
  EXPECT_STREQ(fonts.fLatin, "Latin Face");
  EXPECT_STREQ(fonts.fEastAsian, "Japanese Face");
  EXPECT_STREQ(fonts.fComplexScript, "Kept");
  // Copies: the script fonts keep their own texts.
  EXPECT_NE(fonts.fLatin, fonts.FindScriptFont(Script("Latn")));
}

TEST(ThemeRead, TheNamespaceDecidesNotThePrefix) {
  const char* parts[] = {
      // A default namespace without prefix.
      "<theme xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><themeElements><fontScheme>"
      "<minorFont><latin typeface=\"Calibri\"/></minorFont></fontScheme></themeElements></theme>",
      // Another prefix on the right namespace, and another root.
      "<x:anything xmlns:x=\"urn:x\" xmlns:d=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<d:themeElements><d:fontScheme><d:minorFont>"
      "<d:latin typeface=\"First\"/><d:latin typeface=\"Calibri\"/></d:minorFont></d:fontScheme>"
      "</d:themeElements></x:anything>",
  };
  for (const char* text : parts) {
    SCOPED_TRACE(text);
    ThemePart part(text);
    ASSERT_NE(part.Root(), nullptr);
    CTheme theme;
    EXPECT_EQ(theme.Read(part.Root(), "en", "ja", "ar"), 0);
    EXPECT_STREQ(theme.GetThemeFont(-95), "Calibri");  // a later latin replaces an earlier one
  }
  // The prefix "a" on another namespace is not DrawingML.
  ThemePart other(
      "<a:theme xmlns:a=\"urn:other\"><a:themeElements><a:fontScheme><a:minorFont>"
      "<a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>");
  CTheme theme;
  EXPECT_EQ(theme.Read(other.Root(), "en", "ja", "ar"), 0);
  EXPECT_EQ(theme.GetThemeFont(-95), nullptr);
  EXPECT_EQ(theme.fMinorFonts->GetCount(), 0);
}

TEST(ThemeRead, NullRootAndTheIntermediateXmlChangeNothing) {
  CTheme theme;
  EXPECT_EQ(theme.Read(nullptr, "en", "ja", "ar"), 0);
  for (int16_t id = -99; id <= -92; id++) EXPECT_EQ(theme.GetThemeFont(id), nullptr);
  // The "THEME" element of the intermediate XML stays empty either way.
  CStream* element = new CStream(nullptr, "THEME", 1);
  EXPECT_EQ(theme.SkipPart2(element), 0);
  EXPECT_EQ(theme.SkipPart1(element), 0);
  EXPECT_EQ(element->element->properties, nullptr);
  EXPECT_EQ(element->element->children, nullptr);
  xmlFreeNode(element->element);
  Dispose(&element);
  EXPECT_EQ(theme.ReadColorScheme(nullptr), 0);
  EXPECT_EQ(theme.fColors->ReadColors(), 0);
  ColorRGB color = {5, 6, 7};
  EXPECT_EQ(theme.GetDefaultColor(&color), &color);
  EXPECT_EQ(color.red, 0);
  EXPECT_EQ(color.green, 0);
  EXPECT_EQ(color.blue, 0);
}

}  // namespace
