// CTheme: the document theme's major (heading) and minor (body) fonts, which
// turn theme font ids into typefaces. Every ParamBlock owns one, made empty;
// the importer fills it from the main part's theme part. The colour scheme is
// never read, and the theme does not travel through the intermediate XML.
//
// Elements of the theme part are matched in the DrawingML namespace, whatever
// its prefix: a:themeElements, a:clrScheme, a:fontScheme, a:majorFont,
// a:minorFont, and within those a:latin, a:ea and a:cs ("typeface") and a:font
// ("script", "typeface"). Every other element is passed over.
#pragma once

#include <libxml/tree.h>

#include <cstdint>

#include "foundation/OArray.h"

struct ColorRGB;
class CStream;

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

  // Reads a:majorFont or a:minorFont; a missing or empty Latin, East Asian or
  // complex-script typeface is then taken from the script font of the
  // language's first script. Returns 0 or the code of a failure raised on the
  // way (what was read before it stays).
  virtual int16_t ReadFonts(const xmlNode* element, const char* latinTag, const char* eastAsianTag,
                            const char* complexTag);
  // Appends a record with a copy of the typeface; kNoMemory when it cannot.
  virtual void AddScriptFont(uint32_t script, const char* typeface);
  // The typeface of the first record with that script, or null.
  virtual char* FindScriptFont(uint32_t script);

  // Drops each of the Latin, East Asian and complex-script typefaces, in this
  // order, that is missing or empty, and takes a copy of the script font of
  // the given script in its place (null when there is none).
  void FillMissingTypefaces(uint32_t latinScript, uint32_t eastAsianScript, uint32_t complexScript);

  char* fLatin;
  char* fEastAsian;
  char* fComplexScript;
};

// Nothing is ever stored in it.
class CThemeColors : public CArray {
 public:
  CThemeColors();
  ~CThemeColors() override;

  virtual int16_t ReadColors();
};

class CTheme : public CBase {
 public:
  // Empty collections; kNoMemory when one cannot be made.
  CTheme();
  ~CTheme() override;

  // Reads the fonts of a parsed theme part from its root element (null reads
  // nothing) with the document's Latin, East Asian and complex-script
  // language tags. Returns 0 or the code of a failure raised while reading.
  virtual int16_t Read(const xmlNode* root, const char* latinTag, const char* eastAsianTag,
                       const char* complexTag);
  virtual int16_t ReadFontScheme(const xmlNode* fontScheme, const char* latinTag, const char* eastAsianTag,
                                 const char* complexTag);
  // The colour scheme is not read: 0.
  virtual int16_t ReadColorScheme(const xmlNode* colorScheme);
  // The "THEME" element of the intermediate XML: nothing is restored (1) or
  // stored (2). Both return 0.
  virtual int16_t SkipPart1(CStream* theme);
  virtual int16_t SkipPart2(CStream* theme);
  // The typeface for a theme font id (-99 .. -92), or null when the theme has
  // none or the id is no theme font id. The text belongs to the theme.
  virtual char* GetThemeFont(int16_t id);
  // Black; returns color.
  virtual ColorRGB* GetDefaultColor(ColorRGB* color);

  CThemeFonts* fMajorFonts;
  CThemeFonts* fMinorFonts;
  CThemeColors* fColors;
};
