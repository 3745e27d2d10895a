// CTheme with its font and colour collections.
#include "model/OTheme.h"

#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OLanguage.h"
#include "foundation/OXml.h"
#include "model/OCommon.h"

// Turns the font scheme of a parsed theme into typefaces that can be looked up by theme font id.
// CTheme::Read walks the tree down to the major and minor font elements and hands each to its own
// CThemeFonts, which first gathers the direct typefaces and the per-script fonts and then fills
// the gaps from the script fonts. GetThemeFont only hands out the pointers left by that pass, so
// it yields null until fonts have been read. The texts are heap copies owned by their collection.
// Inside a reader failures travel as exceptions, and a CFail becomes a return code where the
// reader ends.
static const char kUnit[] = "OTheme";

namespace {

// Every theme element is in the DrawingML namespace, whatever its prefix.
constexpr char kPrefix[] = "a";

// Replaces an owned text by a copy of the value; kNoMemory when it cannot.
void ReplaceText(char** text, const char* value) {
  // The copy is made before the old text is freed, so a failed allocation raises with *text still
  // intact.
  char* copy = DuplicateString(value);
  ThrowIfNull(copy, __LINE__, kUnit);
  FreeAndNull(text, __LINE__, kUnit);
  *text = copy;
}

// The first four characters of the text, the first first in memory; 0 for none.
uint32_t ScriptCodeOf(const char* text) {
  char code[4] = {0, 0, 0, 0};
  // Stops at the terminator, so a short text is padded with zeros and a longer one is cut: "Latn"
  // and "Latn1" give the same code. The number depends on the byte order ("Latn" is 0x6E74614C on
  // a little-endian machine), so compare it only with codes laid out the same way in memory.
  for (size_t i = 0; i < 4 && text[i]; i++) code[i] = text[i];
  uint32_t value;
  std::memcpy(&value, code, sizeof value);
  return value;
}

// The first script of the tag's language in the language tables; "Latn", as
// for a language the tables do not list, before the tables are loaded.
uint32_t FirstScriptOf(const char* tag) {
  if (!gLanguage) return MakeScriptCode("Latn");
  return gLanguage->ScriptCode(tag ? tag : "");
}

}  // namespace

CThemeFonts::CThemeFonts()
    : CArray(0, kPointerSize), fLatin(nullptr), fEastAsian(nullptr), fComplexScript(nullptr) {}

CThemeFonts::~CThemeFonts() {
  // Positions start at 1. The array holds bare pointers, so each typeface is freed before its
  // record, and RemoveAll then drops the entries, which still hold the freed addresses.
  for (int32_t i = 1; i <= GetCount(); i++) {
    ThemeScriptFont* font = PointerAt<ThemeScriptFont>(this, i);
    FreeAndNull(&font->typeface, __LINE__, kUnit);
    FreeAndNull(&font, __LINE__, kUnit);
  }
  RemoveAll();
  FreeAndNull(&fLatin, __LINE__, kUnit);
  FreeAndNull(&fEastAsian, __LINE__, kUnit);
  FreeAndNull(&fComplexScript, __LINE__, kUnit);
}

int16_t CThemeFonts::ReadFonts(const xmlNode* element, const char* latinTag, const char* eastAsianTag,
                               const char* complexTag) {
  try {
    for (const xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
      char** typeface = nullptr;
      if (IsElement(child, kPrefix, "latin"))
        typeface = &fLatin;
      else if (IsElement(child, kPrefix, "ea"))
        typeface = &fEastAsian;
      else if (IsElement(child, kPrefix, "cs"))
        typeface = &fComplexScript;
      if (typeface) {
        int16_t found = 0;
        const char* value = GetStringAttr(child, "typeface", &found);
        // A repeated element replaces the earlier text; one without the attribute leaves it as it
        // was.
        if (value) ReplaceText(typeface, value);
        continue;
      }
      if (IsElement(child, kPrefix, "font")) {
        int16_t found = 0;
        const char* script = GetStringAttr(child, "script", &found);
        // The code is taken out of the shared buffer before the typeface is read.
        uint32_t code = script ? ScriptCodeOf(script) : 0;
        // A missing or empty script name gives code 0, and the entry is passed over.
        if (code == 0) continue;
        const char* value = GetStringAttr(child, "typeface", &found);
        if (value) AddScriptFont(code, value);
      }
    }
    // Runs after the loop because the a:font entries it draws on may follow the elements they
    // stand in for. An a:ea with an empty typeface and an a:font for "Jpan" thus end as the Jpan
    // typeface when the East Asian tag's first script is Jpan.
    FillMissingTypefaces(FirstScriptOf(latinTag), FirstScriptOf(eastAsianTag), FirstScriptOf(complexTag));
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

void CThemeFonts::AddScriptFont(uint32_t script, const char* typeface) {
  auto* record = static_cast<ThemeScriptFont*>(NewBlock(sizeof(ThemeScriptFont), __LINE__, kUnit));
  ThrowIfNull(record, __LINE__, kUnit);
  record->script = script;
  // Set before the try block, because the handler reads this field to free it.
  record->typeface = DuplicateString(typeface);
  try {
    ThrowIfNull(record->typeface, __LINE__, kUnit);
    // One past the last position appends. The element is the pointer itself, so from here on the
    // collection owns the record and its destructor frees it.
    InsertAt(GetCount() + 1, &record, 1);
  } catch (...) {
    FreeAndNull(&record->typeface, __LINE__, kUnit);
    FreeAndNull(&record, __LINE__, kUnit);
    throw;
  }
}

char* CThemeFonts::FindScriptFont(uint32_t script) {
  for (int32_t i = 1; i <= GetCount(); i++) {
    ThemeScriptFont* font = PointerAt<ThemeScriptFont>(this, i);
    // The text stays the record's own; a caller that keeps it needs a copy, as
    // FillMissingTypefaces makes.
    if (font->script == script) return font->typeface;
  }
  return nullptr;
}

void CThemeFonts::FillMissingTypefaces(uint32_t latinScript, uint32_t eastAsianScript,
                                       uint32_t complexScript) {
  char** typefaces[] = {&fLatin, &fEastAsian, &fComplexScript};
  const uint32_t scripts[] = {latinScript, eastAsianScript, complexScript};
  for (size_t i = 0; i < 3; i++) {
    char** typeface = typefaces[i];
    // An empty text counts as missing. It is freed even when no script font is found, so that
    // GetThemeFont then answers null and not an empty name.
    if (*typeface && **typeface) continue;
    FreeAndNull(typeface, __LINE__, kUnit);
    if (const char* found = FindScriptFont(scripts[i])) ReplaceText(typeface, found);
  }
}

CThemeColors::CThemeColors() : CArray(0, kPointerSize) {}

CThemeColors::~CThemeColors() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    // Records are freed as plain blocks; a record type that owned further memory would need that
    // released first.
    void* record = PointerAt<void>(this, i);
    FreeAndNull(&record, __LINE__, kUnit);
  }
  RemoveAll();
}

int16_t CThemeColors::ReadColors() { return 0; }

// The members start as null because the handler disposes of all three, whichever allocation
// failed: when the second one fails, fMinorFonts and fColors are still null.
CTheme::CTheme() : fMajorFonts(nullptr), fMinorFonts(nullptr), fColors(nullptr) {
  // A constructor that fails runs no destructor: release what was made.
  try {
    fMajorFonts = new CThemeFonts();
    fMinorFonts = new CThemeFonts();
    fColors = new CThemeColors();
  } catch (...) {
    Dispose(&fMajorFonts);
    Dispose(&fMinorFonts);
    Dispose(&fColors);
    throw;
  }
}

CTheme::~CTheme() {
  Dispose(&fMajorFonts);
  Dispose(&fMinorFonts);
  Dispose(&fColors);
}

int16_t CTheme::Read(const xmlNode* root, const char* latinTag, const char* eastAsianTag,
                     const char* complexTag) {
  try {
    for (const xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
      if (!IsElement(child, kPrefix, "themeElements")) continue;
      for (const xmlNode* part = child->children; part; part = part->next) {
        if (IsElement(part, kPrefix, "clrScheme"))
          ReadColorScheme(part);
        else if (IsElement(part, kPrefix, "fontScheme"))
          ReadFontScheme(part, latinTag, eastAsianTag, complexTag);
      }
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

int16_t CTheme::ReadFontScheme(const xmlNode* fontScheme, const char* latinTag, const char* eastAsianTag,
                               const char* complexTag) {
  try {
    for (const xmlNode* child = fontScheme ? fontScheme->children : nullptr; child; child = child->next) {
      // Both collections get the same language tags, but each fills its gaps only from its own
      // a:font entries.
      if (IsElement(child, kPrefix, "majorFont"))
        fMajorFonts->ReadFonts(child, latinTag, eastAsianTag, complexTag);
      else if (IsElement(child, kPrefix, "minorFont"))
        fMinorFonts->ReadFonts(child, latinTag, eastAsianTag, complexTag);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

int16_t CTheme::ReadColorScheme(const xmlNode*) { return 0; }

int16_t CTheme::SkipPart1(CStream*) { return 0; }

int16_t CTheme::SkipPart2(CStream*) { return 0; }

// The Ascii and HAnsi ids share the Latin typeface. A pointer obtained here goes stale when a
// later read replaces that typeface, since the old text is freed.
char* CTheme::GetThemeFont(int16_t id) {
  switch (id) {
    case kMajorAsciiFont:
    case kMajorHAnsiFont:
      return fMajorFonts->fLatin;
    case kMajorBidiFont:
      return fMajorFonts->fComplexScript;
    case kMajorEastAsiaFont:
      return fMajorFonts->fEastAsian;
    case kMinorAsciiFont:
    case kMinorHAnsiFont:
      return fMinorFonts->fLatin;
    case kMinorBidiFont:
      return fMinorFonts->fComplexScript;
    case kMinorEastAsiaFont:
      return fMinorFonts->fEastAsian;
    default:
      return nullptr;
  }
}

ColorRGB* CTheme::GetDefaultColor(ColorRGB* color) {
  *color = kBlackColor;
  return color;
}
