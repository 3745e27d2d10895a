// The theme in memory: an empty theme, the typeface of each theme font id, and
// script fonts released with their collection.
#include <gtest/gtest.h>

#include "model/OCommon.h"
#include "model/OTheme.h"

namespace {

// Builds themes by hand and reads typefaces back through GetThemeFont, which takes a negative id
// and looks into the major or the minor collection. A new theme already owns both font collections
// and its colour list, still empty, so a test can set typefaces at once. The strings are heap
// copies from DuplicateString. Dispose takes the address of the pointer and releases what it
// points to.
TEST(Theme, AnEmptyThemeHasNoTypeface) {
  CTheme* theme = new CTheme();
  ASSERT_NE(theme->fMajorFonts, nullptr);
  ASSERT_NE(theme->fMinorFonts, nullptr);
  ASSERT_NE(theme->fColors, nullptr);
  EXPECT_EQ(theme->fMajorFonts->GetCount(), 0);
  EXPECT_EQ(theme->fColors->GetCount(), 0);
  // The loop runs one id past each end of -99 to -92, so the neighbours -100 and -91 are tried
  // too.
  for (int16_t id = -100; id <= -91; id++) EXPECT_EQ(theme->GetThemeFont(id), nullptr) << id;
  Dispose(&theme);
}

TEST(Theme, EachThemeFontIdGivesItsTypeface) {
  CTheme theme;
  theme.fMajorFonts->fLatin = DuplicateString("Cambria");
  theme.fMajorFonts->fEastAsian = DuplicateString("MS Mincho");
  theme.fMajorFonts->fComplexScript = DuplicateString("Times New Roman");
  theme.fMinorFonts->fLatin = DuplicateString("Calibri");
  theme.fMinorFonts->fComplexScript = DuplicateString("Arial");
  // Ids -99 and -98 share the major Latin face, as -95 and -94 share the minor one. The minor East
  // Asian face is left unset, and -92 gives null.
  struct Case {
    int16_t id;
    const char* typeface;
  } cases[] = {{-99, "Cambria"},   {-98, "Cambria"}, {-97, "Times New Roman"},
               {-96, "MS Mincho"}, {-95, "Calibri"}, {-94, "Calibri"},
               {-93, "Arial"},     {-92, nullptr},   {-100, nullptr},
               {-91, nullptr},     {0, nullptr},     {1, nullptr}};
  for (const Case& c : cases) {
    const char* typeface = theme.GetThemeFont(c.id);
    if (c.typeface)
      EXPECT_STREQ(typeface, c.typeface) << c.id;
    else
      EXPECT_EQ(typeface, nullptr) << c.id;
  }
}

// Script fonts belong to their collection, which frees them with itself.
TEST(Theme, ScriptFontsAreReleasedWithTheCollection) {
  CThemeFonts* fonts = new CThemeFonts();
  auto* record = static_cast<ThemeScriptFont*>(NewBlock(sizeof(ThemeScriptFont), __LINE__, "OThemeTest"));
  // The lowest byte holds the first letter: 4A is J, 70 p, 61 a and 6E n.
  record->script = 0x6E61704A;  // "Jpan"
  record->typeface = DuplicateString("MS Gothic");
  fonts->InsertAt(1, &record, 1);
  fonts->fEastAsian = DuplicateString("MS Gothic");
  Dispose(&fonts);
  EXPECT_EQ(fonts, nullptr);
}

}  // namespace
