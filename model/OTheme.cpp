// CTheme with its font and colour collections.
#include "model/OTheme.h"

#include <cstring>

#include "foundation/OFail.h"
#include "model/OCommon.h"

static const char kUnit[] = "OTheme";

namespace {

constexpr int16_t kPointerSize = static_cast<int16_t>(sizeof(void*));

template <typename T>
T* PointerAt(CArray* array, int32_t index) {
  T* p = nullptr;
  std::memcpy(&p, ItemPtr(array, index), sizeof p);
  return p;
}

}  // namespace

CThemeFonts::CThemeFonts()
    : CArray(0, kPointerSize), fLatin(nullptr), fEastAsian(nullptr), fComplexScript(nullptr) {}

CThemeFonts::~CThemeFonts() {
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

CThemeColors::CThemeColors() : CArray(0, kPointerSize) {}

CThemeColors::~CThemeColors() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    void* record = PointerAt<void>(this, i);
    FreeAndNull(&record, __LINE__, kUnit);
  }
  RemoveAll();
}

CTheme::CTheme() : fMajorFonts(nullptr), fMinorFonts(nullptr), fColors(nullptr) {
  // A constructor that fails runs no destructor: release what was made.
  try {
    fMajorFonts = new CThemeFonts();
    ThrowIfNull(fMajorFonts, __LINE__, kUnit);
    fMinorFonts = new CThemeFonts();
    ThrowIfNull(fMinorFonts, __LINE__, kUnit);
    fColors = new CThemeColors();
    ThrowIfNull(fColors, __LINE__, kUnit);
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
