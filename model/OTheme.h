// CTheme: the document theme's major (heading) and minor (body) fonts, which
// turn theme font ids into typefaces. Every ParamBlock owns one, made empty;
// the colour scheme is never read.
#pragma once

#include <cstdint>

#include "foundation/OArray.h"

// A typeface of the theme for one script (a heap block of its CThemeFonts).
struct ThemeScriptFont {
  uint32_t script;  // four characters, the first first in memory
  char* typeface;   // owned
};

// The fonts of one collection: the script fonts (owned ThemeScriptFont
// pointers) and the Latin, East Asian and complex-script typefaces, each an
// owned heap text or null when the theme gives none.
class CThemeFonts : public CArray {
 public:
  CThemeFonts();
  ~CThemeFonts() override;

  char* fLatin;
  char* fEastAsian;
  char* fComplexScript;
};

// Nothing is ever stored in it.
class CThemeColors : public CArray {
 public:
  CThemeColors();
  ~CThemeColors() override;
};

class CTheme : public CBase {
 public:
  // Empty collections; kNoMemory when one cannot be made.
  CTheme();
  ~CTheme() override;

  // The typeface for a theme font id (-99 .. -92), or null when the theme has
  // none or the id is no theme font id. The text belongs to the theme.
  virtual char* GetThemeFont(int16_t id);

  CThemeFonts* fMajorFonts;
  CThemeFonts* fMinorFonts;
  CThemeColors* fColors;
};
