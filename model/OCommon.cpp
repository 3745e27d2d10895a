// Format blocks, their helpers, and the document tables.
#include "model/OCommon.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <ostream>

#include "foundation/OFail.h"
#include "foundation/ORandom.h"
#include "model/OPicture.h"
#include "model/ORecordBytes.h"
#include "platform/win32.h"

static const char kUnit[] = "OCommon";

namespace {

constexpr Border kDefaultBorder = {0, 0, kBlackColor, 0};
constexpr Shading kDefaultShading = {0, kWhiteColor, kWhiteColor};

template <typename T>
T* CopyWhole(T* dst, const T* src) {
  std::memcpy(static_cast<void*>(dst), src, sizeof(T));
  return dst;
}

template <typename T>
int16_t EqualWhole(const T* a, const T* b) {
  return std::memcmp(a, b, sizeof(T)) == 0 ? 1 : 0;
}

template <typename T>
void Clear(T* record) {
  std::memset(static_cast<void*>(record), 0, sizeof(T));
}

uint8_t* MaskByte(void* block, int32_t n, uint8_t* bit) {
  if (n < 0 || n > 63) Throw(kSilentAbort, __LINE__, kUnit);
  *bit = static_cast<uint8_t>(0x80 >> (n % 8));
  return static_cast<uint8_t*>(block) + n / 8;
}

}  // namespace

// --- Block initialisers.

Form* InitForm(Form* form) {
  Clear(form);
  form->styleTag = -1;
  form->txtLangVal = 1033;
  form->txtLangEa = 1041;
  form->txtLangCs = 1037;
  form->txtFontAscii = kMajorAsciiFont;
  form->txtFontHAnsi = kMajorHAnsiFont;
  form->txtFontEa = kMajorEastAsiaFont;
  form->txtFontCs = kMajorBidiFont;
  form->txtSize = 100;
  form->txtSizeCs = 100;
  form->txtRate = 1000;
  CopyColor(&form->txtFore, &kBlackColor);
  CopyColor(&form->txtBack, &kWhiteColor);
  CopyBorder(&form->border, &kDefaultBorder);
  CopyShading(&form->shading, &kDefaultShading);
  CopyColor(&form->underlineColor, &kBlackColor);
  return form;
}

Rule* InitRule(Rule* rule) {
  Clear(rule);
  SetParam(rule, 27);
  rule->styleTag = -1;
  rule->leading = 240;
  rule->leadingUnit = -1;
  rule->spaceBeforeUnit = -1;
  rule->spaceAfterUnit = -1;
  rule->keepandPageBreak = 8;
  CopyShading(&rule->shading, &kDefaultShading);
  CopyBorder(&rule->borderTop, &kDefaultBorder);
  CopyBorder(&rule->borderLeft, &kDefaultBorder);
  CopyBorder(&rule->borderBottom, &kDefaultBorder);
  CopyBorder(&rule->borderRight, &kDefaultBorder);
  CopyBorder(&rule->borderBetween, &kDefaultBorder);
  Rows* rows = &rule->rows;
  rows->tblStyleRowBandSize = 1;
  rows->tblStyleColBandSize = 1;
  CopyShading(&rows->shd, &kDefaultShading);
  CopyShading(&rows->defaultCell.shd, &kDefaultShading);
  return rule;
}

Page* InitPage(Page* page, int16_t paper) {
  Clear(page);
  if (paper == 1) {
    page->pageWidth = 11899;
    page->pageHeight = 16838;
  } else {
    page->pageWidth = 12240;
    page->pageHeight = 15840;
  }
  page->leftMargin = 1800;
  page->topMargin = 1440;
  page->rightMargin = 1800;
  page->bottomMargin = 1440;
  page->margination = static_cast<int16_t>(page->pageWidth - (page->leftMargin + page->rightMargin));
  page->columns = 1;
  NoteFormat note;
  Clear(&note);
  note.format = 1;
  note.restartType = 1;
  note.startAt = 1;
  note.pagePlacement = 1;
  CopyNoteFormat(&page->footnote, &note);
  CopyNoteFormat(&page->endnote, &note);
  page->lineNumber.countBy = 1;
  page->lineNumber.startAt = 1;
  page->pageNumber.restartType = 1;
  page->pageNumber.startAt = 1;
  CopyBorder(&page->borderTop, &kDefaultBorder);
  CopyBorder(&page->borderLeft, &kDefaultBorder);
  CopyBorder(&page->borderBottom, &kDefaultBorder);
  CopyBorder(&page->borderRight, &kDefaultBorder);
  return page;
}

// --- Change masks.

void SetParam(void* block, int32_t n) {
  uint8_t bit = 0;
  *MaskByte(block, n, &bit) |= bit;
}

void ClearParam(void* block, int32_t n) {
  uint8_t bit = 0;
  *MaskByte(block, n, &bit) &= static_cast<uint8_t>(~bit);
}

int16_t HasParam(const void* block, int32_t n) {
  uint8_t bit = 0;
  return (*MaskByte(const_cast<void*>(block), n, &bit) & bit) ? 1 : 0;
}

uint64_t ChangeBitsValue(const void* block) {
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  uint64_t value = 0;
  for (int i = 7; i >= 0; i--) value = (value << 8) | bytes[i];
  return value;
}

// --- Copies.

ColorRGB* CopyColor(ColorRGB* dst, const ColorRGB* src) { return CopyWhole(dst, src); }
Rect* CopyRect(Rect* dst, const Rect* src) { return CopyWhole(dst, src); }
Border* CopyBorder(Border* dst, const Border* src) { return CopyWhole(dst, src); }
Shading* CopyShading(Shading* dst, const Shading* src) { return CopyWhole(dst, src); }
Revision* CopyRevision(Revision* dst, const Revision* src) { return CopyWhole(dst, src); }
Field* CopyField(Field* dst, const Field* src) { return CopyWhole(dst, src); }
Frame* CopyFrame(Frame* dst, const Frame* src) { return CopyWhole(dst, src); }
NoteFormat* CopyNoteFormat(NoteFormat* dst, const NoteFormat* src) { return CopyWhole(dst, src); }
Form* CopyForm(Form* dst, const Form* src) { return CopyWhole(dst, src); }
Rule* CopyRule(Rule* dst, const Rule* src) { return CopyWhole(dst, src); }
Page* CopyPage(Page* dst, const Page* src) { return CopyWhole(dst, src); }
Rule* DuplicateRule(Rule* dst, const Rule* src) { return CopyRule(dst, src); }

Head* CopyHead(Head* dst, const Head* src) {
  *dst = *src;
  for (char* text : {dst->originalFileType, dst->originalFileName, dst->originalTitle, dst->originalSubject,
                     dst->originalAuthor}) {
    text[sizeof dst->originalFileType - 1] = 0;
  }
  return dst;
}

Form* ReleaseForm(Form* form) {
  Dispose(&form->picData);
  return form;
}

Rule* ReleaseRule(Rule* rule) { return rule; }

// --- Equality.

int16_t EqualColors(const ColorRGB* a, const ColorRGB* b) { return EqualWhole(a, b); }
int16_t EqualRects(const Rect* a, const Rect* b) { return EqualWhole(a, b); }
int16_t EqualBorders(const Border* a, const Border* b) { return EqualWhole(a, b); }
int16_t EqualShadings(const Shading* a, const Shading* b) { return EqualWhole(a, b); }
int16_t EqualRevisions(const Revision* a, const Revision* b) { return EqualWhole(a, b); }
int16_t EqualFrames(const Frame* a, const Frame* b) { return EqualWhole(a, b); }
int16_t EqualLevels(const Level* a, const Level* b) { return EqualWhole(a, b); }
int16_t EqualColumns(const Page* a, const Page* b) { return EqualWhole(&a->columnsDesc, &b->columnsDesc); }
int16_t EqualFields(const Field* a, const Field* b) { return EqualWhole(a, b); }
int16_t EqualFFData(const FFData* a, const FFData* b) { return EqualWhole(a, b); }

int16_t EqualStrings(const char* a, const char* b) {
  size_t length = std::strlen(a);
  if (length != std::strlen(b)) return 0;
  return std::memcmp(a, b, length) == 0 ? 1 : 0;
}

// --- Font and language in effect.

int16_t GetHint(const Form* form) { return form->txtHint; }

int16_t GetHintFont(const Form* form) {
  switch (form->txtHint) {
    case 0:
    case 2:
      return form->txtFontHAnsi;
    case 1:
      return form->txtFontAscii;
    case 3:
      return form->txtFontCs;
    case 4:
      return form->txtFontEa;
    default:
      return 0;
  }
}

int16_t GetHintLanguage(const Form* form) {
  switch (form->txtHint) {
    case 0:
    case 1:
    case 2:
      return form->txtLangVal;
    case 3:
      return form->txtLangCs;
    case 4:
      return form->txtLangEa;
    default:
      return 0;
  }
}

int32_t LanguageToEncoding(int16_t languageId) {
  static constexpr struct {
    int16_t language;
    int32_t encoding;
  } kTable[] = {
      {0x401, 0x506},                                                                  // Arabic
      {0x402, 0x501}, {0x405, 0x501}, {0x40E, 0x501}, {0x415, 0x501}, {0x418, 0x501},  // Central European
      {0x41A, 0x501}, {0x41B, 0x501}, {0x81A, 0x501},                                  //
      {0x404, 0x423},                                                                  // Traditional Chinese
      {0x408, 0x503},                                                                  // Greek
      {0x40D, 0x505},                                                                  // Hebrew
      {0x40F, 0x416},                                                                  // Icelandic
      {0x411, 0x420},                                                                  // Japanese
      {0x412, 0x422},                                                                  // Korean
      {0x419, 0x502},                                                                  // Cyrillic
      {0x41E, 0x41D},                                                                  // Thai
      {0x41F, 0x504},                                                                  // Turkish
      {0x429, 0x8C},                                                                   // Farsi
      {0x804, 0x421},                                                                  // Simplified Chinese
  };
  for (const auto& row : kTable) {
    if (row.language == languageId) return row.encoding;
  }
  return 0x500;
}

double GetTickTime() { return double(GetTickCount()); }

struct tm* FetchLocalTime() {
  time_t now = time(nullptr);
  return localtime(&now);
}

// --- Test output.

namespace {

struct FieldInfo {
  int bit;
  const char* name;
  size_t offset;
  size_t size;
};

#define QB_FIELD(record, bit, name) \
  { bit, #name, offsetof(record, name), sizeof(record::name) }

const FieldInfo kFormFields[] = {
    QB_FIELD(Form, 0, styleTag),         QB_FIELD(Form, 1, txtCode),
    QB_FIELD(Form, 2, txtLangVal),       QB_FIELD(Form, 3, txtLangEa),
    QB_FIELD(Form, 4, txtLangCs),        QB_FIELD(Form, 5, txtHint),
    QB_FIELD(Form, 6, txtFontAscii),     QB_FIELD(Form, 7, txtFontHAnsi),
    QB_FIELD(Form, 8, txtFontEa),        QB_FIELD(Form, 9, txtFontCs),
    QB_FIELD(Form, 10, txtBidi),         QB_FIELD(Form, 11, txtSize),
    QB_FIELD(Form, 12, txtSizeCs),       QB_FIELD(Form, 13, txtFace),
    QB_FIELD(Form, 14, txtFaceCs),       QB_FIELD(Form, 15, txtRate),
    QB_FIELD(Form, 16, txtBase),         QB_FIELD(Form, 17, txtFore),
    QB_FIELD(Form, 18, txtBack),         QB_FIELD(Form, 19, txtKern),
    QB_FIELD(Form, 20, txtFill),         QB_FIELD(Form, 21, txtType),
    QB_FIELD(Form, 22, txtData),         QB_FIELD(Form, 23, picRect),
    QB_FIELD(Form, 24, picData),         QB_FIELD(Form, 25, borderType),
    QB_FIELD(Form, 26, border),          QB_FIELD(Form, 27, shadingType),
    QB_FIELD(Form, 28, shading),         QB_FIELD(Form, 29, txtSpacing),
    QB_FIELD(Form, 30, underlineEffect), QB_FIELD(Form, 31, blinkingEffect),
    QB_FIELD(Form, 32, underlineColor),  QB_FIELD(Form, 33, noProof),
    QB_FIELD(Form, 34, revision),        QB_FIELD(Form, 35, fieldType),
    QB_FIELD(Form, 36, field),           QB_FIELD(Form, 37, ffData),
};

const FieldInfo kRuleFields[] = {
    QB_FIELD(Rule, 0, styleTag),
    QB_FIELD(Rule, 1, language),
    QB_FIELD(Rule, 2, direction),
    QB_FIELD(Rule, 3, justification),
    QB_FIELD(Rule, 4, indentLeft),
    QB_FIELD(Rule, 5, indentLeftCh),
    QB_FIELD(Rule, 6, indentFirst),
    QB_FIELD(Rule, 7, indentFirstCh),
    QB_FIELD(Rule, 8, indentRight),
    QB_FIELD(Rule, 9, indentRightCh),
    QB_FIELD(Rule, 10, indentHanging),
    QB_FIELD(Rule, 11, indentHangingCh),
    QB_FIELD(Rule, 12, leading),
    QB_FIELD(Rule, 13, spaceBefore),
    QB_FIELD(Rule, 14, spaceAfter),
    QB_FIELD(Rule, 15, leadingUnit),
    QB_FIELD(Rule, 16, spaceBeforeUnit),
    QB_FIELD(Rule, 17, spaceAfterUnit),
    QB_FIELD(Rule, 18, contextualSpacing),
    QB_FIELD(Rule, 19, cellOfRow),
    QB_FIELD(Rule, 20, lastCellOfRow),
    QB_FIELD(Rule, 21, vertical),
    QB_FIELD(Rule, 22, backward),
    QB_FIELD(Rule, 23, rotated),
    QB_FIELD(Rule, 24, borderType),
    QB_FIELD(Rule, 25, borderDistanceFromText),
    QB_FIELD(Rule, 26, outlineLevelOrSubdocument),
    QB_FIELD(Rule, 27, keepandPageBreak),
    QB_FIELD(Rule, 28, forceNumbering),
    QB_FIELD(Rule, 29, shadingType),
    QB_FIELD(Rule, 30, shading),
    QB_FIELD(Rule, 31, borderTop),
    QB_FIELD(Rule, 32, borderLeft),
    QB_FIELD(Rule, 33, borderBottom),
    QB_FIELD(Rule, 34, borderRight),
    QB_FIELD(Rule, 35, borderBetween),
    QB_FIELD(Rule, 36, frameType),
    QB_FIELD(Rule, 37, frame),
    QB_FIELD(Rule, 38, level),
    QB_FIELD(Rule, 39, tabs),
    QB_FIELD(Rule, 40, rows),
};

const FieldInfo kPageFields[] = {
    QB_FIELD(Page, 0, styleTag),
    QB_FIELD(Page, 1, pageWidth),
    QB_FIELD(Page, 2, pageHeight),
    QB_FIELD(Page, 3, leftMargin),
    QB_FIELD(Page, 4, topMargin),
    QB_FIELD(Page, 5, rightMargin),
    QB_FIELD(Page, 6, bottomMargin),
    QB_FIELD(Page, 7, direction),
    QB_FIELD(Page, 8, orientation),
    QB_FIELD(Page, 9, margination),
    QB_FIELD(Page, 10, columns),
    QB_FIELD(Page, 11, spaceBetweenColumns),
    QB_FIELD(Page, 12, lineBetweenColumns),
    QB_FIELD(Page, 13, notEqualWidthColumns),
    QB_FIELD(Page, 14, columnsDesc),
    QB_FIELD(Page, 15, gutter),
    QB_FIELD(Page, 16, rtlGutter),
    QB_FIELD(Page, 17, headers),
    QB_FIELD(Page, 18, headerEdge),
    QB_FIELD(Page, 19, footerEdge),
    QB_FIELD(Page, 20, textFlow),
    QB_FIELD(Page, 21, footnote),
    QB_FIELD(Page, 22, endnote),
    QB_FIELD(Page, 23, lineNumber),
    QB_FIELD(Page, 24, pageNumber),
    QB_FIELD(Page, 25, borderType),
    QB_FIELD(Page, 26, borderTop),
    QB_FIELD(Page, 27, borderLeft),
    QB_FIELD(Page, 28, borderBottom),
    QB_FIELD(Page, 29, borderRight),
    QB_FIELD(Page, 30, borderArt),
    QB_FIELD(Page, 31, borderMarginMeasurement),
    QB_FIELD(Page, 32, borderOptions),
    QB_FIELD(Page, 33, textVerticalAlignment),
    QB_FIELD(Page, 34, mirrorMargins),
    QB_FIELD(Page, 35, titlePage),
};

#undef QB_FIELD

// Mask, tag and position, then each field that differs from the defaults:
// numbers as numbers, records as "(differs)".
template <size_t N>
void PrintDiffering(const char* kind, const void* block, const void* defaults, const FieldInfo (&fields)[N],
                    std::ostream* os) {
  const uint8_t* b = static_cast<const uint8_t*>(block);
  const uint8_t* d = static_cast<const uint8_t*>(defaults);
  int32_t uniqueBits, position;
  std::memcpy(&uniqueBits, b + 8, 4);
  std::memcpy(&position, b + 12, 4);
  *os << kind << "{mask 0x" << std::hex << ChangeBitsValue(b) << std::dec << " unique " << uniqueBits
      << " at " << position;
  for (const FieldInfo& f : fields) {
    if (std::memcmp(b + f.offset, d + f.offset, f.size) == 0) continue;
    *os << ", " << f.bit << " " << f.name << "=";
    if (f.size == 2) {
      int16_t v;
      std::memcpy(&v, b + f.offset, 2);
      *os << v;
    } else if (f.size == 4) {
      int32_t v;
      std::memcpy(&v, b + f.offset, 4);
      *os << v;
    } else {
      *os << "(differs)";
    }
  }
  *os << "}";
}

}  // namespace

void PrintTo(const Form& form, std::ostream* os) {
  static Form defaults;
  InitForm(&defaults);
  PrintDiffering("Form", &form, &defaults, kFormFields, os);
}

void PrintTo(const Rule& rule, std::ostream* os) {
  static Rule defaults;
  InitRule(&defaults);
  PrintDiffering("Rule", &rule, &defaults, kRuleFields, os);
}

void PrintTo(const Page& page, std::ostream* os) {
  static Page defaults;
  InitPage(&defaults, page.pageWidth == 11899 ? 1 : 2);
  PrintDiffering("Page", &page, &defaults, kPageFields, os);
}

// --- Tables.

namespace {

template <typename T>
void FreeAll(CArray* array) {
  for (int32_t i = 1; i <= array->GetCount(); i++) {
    T* p = PointerAt<T>(array, i);
    FreeAndNull(&p, __LINE__, kUnit);
  }
  array->RemoveAll();
}

}  // namespace

CAuthorArray::CAuthorArray() : CArray(0, kPointerSize) {}

CAuthorArray::~CAuthorArray() { FreeAll<char>(this); }

void CAuthorArray::Add(const char* name) {
  if (Find(name) != -1) return;
  char* copy = DuplicateString(name);
  ThrowIfNull(copy, __LINE__, kUnit);
  AppendOwnedRecord(this, copy);
}

int32_t CAuthorArray::Find(const char* name) {
  for (int32_t i = 1; i <= GetCount(); i++) {
    if (EqualStrings(PointerAt<char>(this, i), name)) return i;
  }
  return -1;
}

char* CAuthorArray::Get(int16_t index) {
  if (index < 1 || index > GetCount()) return nullptr;
  return PointerAt<char>(this, index);
}

CColorArray::CColorArray() : CArray(0, kPointerSize) {}

CColorArray::~CColorArray() { FreeAll<ColorRGB>(this); }

void CColorArray::Add(const ColorRGB* color) {
  if (EqualColors(color, &kAutomaticColor) || Find(color) != -1) return;
  auto* copy = static_cast<ColorRGB*>(NewBlock(sizeof(ColorRGB), __LINE__, kUnit));
  ThrowIfNull(copy, __LINE__, kUnit);
  CopyColor(copy, color);
  AppendOwnedRecord(this, copy);
}

int32_t CColorArray::Find(const ColorRGB* color) {
  for (int32_t i = 1; i <= GetCount(); i++) {
    if (EqualColors(PointerAt<ColorRGB>(this, i), color)) return i;
  }
  return -1;
}

CFontArray::CFontArray() : CArray(0, kPointerSize), indexed(0) {}

CFontArray::~CFontArray() { FreeAll<Font>(this); }

int16_t CFontArray::Add(const Font* font) {
  constexpr int32_t kMaxId = 0x7FFF;
  // Draws are random while ids are plentiful; a crowded table takes the next
  // free id after the last draw, and a full one has none.
  constexpr int kDraws = 100;
  if (GetCount() >= kMaxId) Throw(kNoMemory, __LINE__, kUnit);
  int32_t id = 0;
  for (int draw = 0; draw < kDraws && id <= 0; draw++) {
    id = RandomInt(1, kMaxId);
    if (FindById(static_cast<int16_t>(id))) id = -id;
  }
  if (id < 0) {
    uint8_t used[(kMaxId + 1) / 8] = {};
    for (int32_t i = 1; i <= GetCount(); i++) {
      int32_t taken = At(i)->fontUniqueID;
      if (taken >= 1 && taken <= kMaxId) used[taken / 8] |= static_cast<uint8_t>(1 << (taken % 8));
    }
    int32_t start = -id;
    id = 0;
    for (int32_t step = 1; step <= kMaxId && id == 0; step++) {
      int32_t candidate = (start - 1 + step) % kMaxId + 1;
      if (!(used[candidate / 8] & (1 << (candidate % 8)))) id = candidate;
    }
    if (id == 0) Throw(kNoMemory, __LINE__, kUnit);
  }
  auto* copy = static_cast<Font*>(NewBlock(sizeof(Font), __LINE__, kUnit));
  ThrowIfNull(copy, __LINE__, kUnit);
  CopyWhole(copy, font);
  copy->fontUniqueID = static_cast<int16_t>(id);
  AppendOwnedRecord(this, copy);
  return static_cast<int16_t>(id);
}

uint16_t CFontArray::FindByName(const char* name) {
  Index(indexed + 1);
  const int32_t position = names.Find(name);
  return position > 0 ? static_cast<uint16_t>(At(position)->fontUniqueID) : 0;
}

Font* CFontArray::FindById(int16_t id) {
  Index(indexed + 1);
  auto found = ids.find(id);
  return found == ids.end() ? nullptr : At(found->second);
}

void CFontArray::Index(int32_t first) {
  if (indexed < 0 || first <= 1) {
    names.Clear();
    ids.clear();
    first = 1;
  }
  // A failure leaves the indexes stale, to be rebuilt at the next look-up.
  indexed = -1;
  try {
    for (int32_t i = first; i <= GetCount(); i++) {
      Font* font = At(i);
      names.Add(font->fontPCName, i);
      ids.try_emplace(font->fontUniqueID, i);
    }
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  indexed = GetCount();
}

void CFontArray::InsertAt(int32_t index, const void* source, int32_t n) {
  // Fonts inserted before others move them: the indexes start again.
  if (index <= GetCount()) indexed = -1;
  CArray::InsertAt(index, source, n);
}

void CFontArray::SetAt(int32_t index, const void* source, int32_t n) {
  indexed = -1;
  CArray::SetAt(index, source, n);
}

void CFontArray::RemoveAt(int32_t index, int32_t n) {
  indexed = -1;
  CArray::RemoveAt(index, n);
}

void CFontArray::RemoveAll() {
  indexed = -1;
  CArray::RemoveAll();
}

int32_t CFontArray::Renumber() {
  for (int32_t i = 1; i <= GetCount(); i++) At(i)->fontRTFNumber = static_cast<int16_t>(i - 1);
  return GetCount();
}

Font* CFontArray::At(int32_t index) { return PointerAt<Font>(this, index); }

CStyleArray::CStyleArray() : CArray(0, kPointerSize) {}

void FreeStyle(Style* style) {
  if (!style) return;
  // The count is trusted only within the room of the record.
  int16_t subCount = style->styleSubCount;
  if (subCount > kMaxSubStyles) subCount = kMaxSubStyles;
  for (int16_t s = 0; s < subCount; s++) {
    FreeStyle(style->subStyles[s]);
    style->subStyles[s] = nullptr;
  }
  FreeAndNull(&style, __LINE__, kUnit);
}

CStyleArray::~CStyleArray() {
  for (int32_t i = 1; i <= GetCount(); i++) FreeStyle(At(i));
  RemoveAll();
}

// The table takes the record over at the call, so a record that cannot be
// appended is released here.
void CStyleArray::Append(Style* style) {
  try {
    InsertAt(GetCount() + 1, &style, 1);
  } catch (...) {
    FreeStyle(style);
    throw;
  }
}

Style* CStyleArray::At(int32_t index) { return PointerAt<Style>(this, index); }

// --- List levels.

namespace {

const ListLevel kClearedLevel{};

bool InLevels(int32_t index) { return index >= 0 && index < kListLevels; }

// A held level with the count of the arrays that hold it.
struct SharedLevel {
  int32_t holders;
  ListLevel level;
};

SharedLevel* Holder(ListLevel* level) {
  return reinterpret_cast<SharedLevel*>(reinterpret_cast<char*>(level) - offsetof(SharedLevel, level));
}

ListLevel* NewLevel() {
  auto* shared = static_cast<SharedLevel*>(NewBlock(sizeof(SharedLevel), __LINE__, kUnit));
  ThrowIfNull(shared, __LINE__, kUnit);
  std::memset(static_cast<void*>(shared), 0, sizeof(SharedLevel));
  shared->holders = 1;
  return &shared->level;
}

// One holder fewer; the last frees the record with its text.
void ReleaseLevel(ListLevel** level) {
  if (!*level) return;
  SharedLevel* shared = Holder(*level);
  *level = nullptr;
  if (--shared->holders > 0) return;
  FreeAndNull(&shared->level.levelText, __LINE__, kUnit);
  FreeAndNull(&shared, __LINE__, kUnit);
}

// What two alike levels may differ in, in the order of the record: where its
// text lies, and the ids that name its formats, which no writer reads.
constexpr size_t kStyleAt = offsetof(ListLevel, levelStyle);
constexpr std::initializer_list<ByteSpan> kUncompared = {
    {offsetof(ListLevel, levelText), sizeof(UniChar*)},
    {kStyleAt + offsetof(Style, form) + offsetof(Form, uniqueBits), sizeof(int32_t)},
    {kStyleAt + offsetof(Style, rule) + offsetof(Rule, uniqueBits), sizeof(int32_t)},
    {kStyleAt + offsetof(Style, page) + offsetof(Page, uniqueBits), sizeof(int32_t)},
};

bool LevelsAlike(const ListLevel& a, const ListLevel& b) {
  if (!RecordsAlike(&a, &b, sizeof(ListLevel), kUncompared)) return false;
  // The lengths are alike; so must the texts be.
  if (!a.levelText || !b.levelText) return a.levelText == b.levelText;
  return std::memcmp(a.levelText, b.levelText, size_t(a.levelTextLength) * sizeof(UniChar)) == 0;
}

uint64_t LevelHash(const ListLevel& level) {
  uint64_t hash = HashRecord(&level, sizeof(ListLevel), kUncompared);
  if (level.levelText) hash = HashBytes(hash, level.levelText, size_t(level.levelTextLength) * sizeof(UniChar));
  return hash;
}

}  // namespace

const ListLevel& ListLevels::operator[](int32_t index) const {
  const ListLevel* level = Held(index);
  return level ? *level : kClearedLevel;
}

ListLevel& ListLevels::Edit(int32_t index) {
  if (!InLevels(index)) Throw(kInvalid, __LINE__, kUnit);
  if (!held[index]) {
    held[index] = NewLevel();
  } else if (Holder(held[index])->holders > 1) {
    // Another array holds the record too: this one edits a copy of its own.
    const ListLevel* shared = held[index];
    ListLevel* copy = NewLevel();
    std::memcpy(static_cast<void*>(copy), shared, sizeof(ListLevel));
    copy->levelText = nullptr;
    if (shared->levelText) {
      size_t bytes = size_t(shared->levelTextLength) * sizeof(UniChar);
      copy->levelText = static_cast<UniChar*>(NewBlock(uint64_t(bytes), __LINE__, kUnit));
      if (!copy->levelText) ReleaseLevel(&copy);
      ThrowIfNull(copy, __LINE__, kUnit);
      std::memcpy(copy->levelText, shared->levelText, bytes);
    }
    ReleaseLevel(&held[index]);
    held[index] = copy;
  }
  return *held[index];
}

bool ListLevels::ShareIfAlike(int32_t index, const ListLevel* alike) {
  if (!InLevels(index) || !held[index] || !alike || held[index] == alike) return false;
  if (!LevelsAlike(*held[index], *alike)) return false;
  ReleaseLevel(&held[index]);
  ListLevel* record = const_cast<ListLevel*>(alike);
  Holder(record)->holders++;
  held[index] = record;
  return true;
}

const ListLevel* ListLevels::Held(int32_t index) const { return InLevels(index) ? held[index] : nullptr; }

void ListLevels::DropIfCleared(int32_t index) {
  if (!InLevels(index) || !held[index]) return;
  if (std::memcmp(held[index], &kClearedLevel, sizeof(ListLevel)) == 0) ReleaseLevel(&held[index]);
}

void ListLevels::Free() {
  for (ListLevel*& level : held) ReleaseLevel(&level);
}

CLevelPool::~CLevelPool() { Clear(); }

void CLevelPool::Share(ListLevels* levels, int32_t index) {
  const ListLevel* level = levels->Held(index);
  if (!level) return;
  uint64_t hash = LevelHash(*level);
  auto [first, last] = fByHash.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (levels->ShareIfAlike(index, it->second)) return;
  try {
    auto* record = const_cast<ListLevel*>(level);
    fByHash.emplace(hash, record);
    Holder(record)->holders++;
  } catch (const std::bad_alloc&) {
  }
}

void CLevelPool::Clear() {
  for (auto& entry : fByHash) ReleaseLevel(&entry.second);
  fByHash.clear();
}
