// Format blocks, their helpers, and the document tables.
#include "model/OCommon.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/ORandom.h"
#include "model/OFieldDescriptions.h"
#include "model/OPicture.h"
#include "model/ORecordBytes.h"
#include "platform/kernel.h"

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
  return InitClearedRule(rule);
}

Rule* InitClearedRule(Rule* rule) {
  SetParam(rule, RuleBit::keepandPageBreak);
  rule->styleTag = -1;
  rule->leading = 240;
  rule->leadingUnit = -1;
  rule->spaceBeforeUnit = -1;
  rule->spaceAfterUnit = -1;
  rule->keepandPageBreak = kWidowControl;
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
NoteFormat* CopyNoteFormat(NoteFormat* dst, const NoteFormat* src) { return CopyWhole(dst, src); }
Form* CopyForm(Form* dst, const Form* src) { return CopyWhole(dst, src); }
Rule* CopyRule(Rule* dst, const Rule* src) { return CopyWhole(dst, src); }
Page* CopyPage(Page* dst, const Page* src) { return CopyWhole(dst, src); }
Rule* DuplicateRule(Rule* dst, const Rule* src) { return CopyRule(dst, src); }

namespace {

// The cells of rows in use, held to 0..kMaxCells.
size_t CellsInUse(const Rows* rows) {
  return rows->rows < 0 ? 0 : rows->rows > kMaxCells ? size_t(kMaxCells) : size_t(rows->rows);
}

size_t RowsBytesInUse(const Rows* rows) { return offsetof(Rows, cells) + CellsInUse(rows) * sizeof(Cell); }

// The first used bytes of src onto dst, and zeros in what dst held past them
// up to had: a whole copy, where both are zeros past what they hold.
void CopyOver(void* dst, const void* src, size_t had, size_t used) {
  std::memcpy(dst, src, used);
  if (had > used) std::memset(static_cast<unsigned char*>(dst) + used, 0, had - used);
}

}  // namespace

size_t BytesInUse(const Rule* rule) { return offsetof(Rule, rows) + RowsBytesInUse(&rule->rows); }

Rows* CopyRowsOver(Rows* dst, const Rows* src) {
  CopyOver(dst, src, RowsBytesInUse(dst), RowsBytesInUse(src));
  return dst;
}

Rule* CopyRuleOver(Rule* dst, const Rule* src) {
  CopyOver(dst, src, BytesInUse(dst), BytesInUse(src));
  return dst;
}

void ClearCellsPastCount(Rows* rows, int16_t upTo) {
  size_t used = CellsInUse(rows);
  size_t end = upTo < 0 ? 0 : upTo > kMaxCells ? size_t(kMaxCells) : size_t(upTo);
  if (end > used) std::memset(static_cast<void*>(rows->cells + used), 0, (end - used) * sizeof(Cell));
}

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
int16_t EqualRects(const LongRect* a, const LongRect* b) { return EqualWhole(a, b); }

namespace {

// One direction of HeldRect: the start held so that start + length fits.
void HoldSide(int64_t start, int64_t length, int16_t* low, int16_t* high) {
  const int64_t least = length < 0 ? INT16_MIN - length : INT16_MIN;
  const int64_t most = length < 0 ? INT16_MAX : INT16_MAX - length;
  start = std::clamp(start, least, most);
  *low = int16_t(start);
  *high = int16_t(start + length);
}

}  // namespace

Rect HeldRect(const LongRect& rect) {
  int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;
  const int64_t longest = std::max(width < 0 ? -width : width, height < 0 ? -height : height);
  if (longest > INT16_MAX) {
    width = width * INT16_MAX / longest;
    height = height * INT16_MAX / longest;
  }
  Rect held;
  HoldSide(rect.left, width, &held.left, &held.right);
  HoldSide(rect.top, height, &held.top, &held.bottom);
  return held;
}
int16_t EqualBorders(const Border* a, const Border* b) { return EqualWhole(a, b); }
int16_t EqualShadings(const Shading* a, const Shading* b) { return EqualWhole(a, b); }
int16_t EqualRevisions(const Revision* a, const Revision* b) { return EqualWhole(a, b); }

int16_t EqualRules(const Rule* a, const Rule* b) {
  size_t used = BytesInUse(a);
  if (BytesInUse(b) != used) return 0;
  return std::memcmp(a, b, used) == 0 ? 1 : 0;
}

int16_t EqualLevels(const Level* a, const Level* b) { return EqualWhole(a, b); }
int16_t EqualColumns(const Page* a, const Page* b) { return EqualWhole(&a->columnsDesc, &b->columnsDesc); }
int16_t EqualFields(const Field* a, const Field* b) { return EqualWhole(a, b); }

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

// The printer goes by bit.
constexpr auto kFormByBit = SortedByBit(kFormFields);
constexpr auto kRuleByBit = SortedByBit(kRuleFields);
constexpr auto kPageByBit = SortedByBit(kPageFields);

// Mask, tag and position, then each field that differs from the defaults:
// numbers as numbers, records as "(differs)".
template <size_t N>
void PrintDiffering(const char* kind, const void* block, const void* defaults,
                    const std::array<FieldDesc, N>& fields, std::ostream* os) {
  const uint8_t* b = static_cast<const uint8_t*>(block);
  const uint8_t* d = static_cast<const uint8_t*>(defaults);
  int32_t uniqueBits, position;
  std::memcpy(&uniqueBits, b + 8, 4);
  std::memcpy(&position, b + 12, 4);
  *os << kind << "{mask 0x" << std::hex << ChangeBitsValue(b) << std::dec << " unique " << uniqueBits
      << " at " << position;
  for (const FieldDesc& f : fields) {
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
  PrintDiffering("Form", &form, &defaults, kFormByBit, os);
}

void PrintTo(const Rule& rule, std::ostream* os) {
  static Rule defaults;
  InitRule(&defaults);
  PrintDiffering("Rule", &rule, &defaults, kRuleByBit, os);
}

void PrintTo(const Page& page, std::ostream* os) {
  static Page defaults;
  InitPage(&defaults, page.pageWidth == 11899 ? 1 : 2);
  PrintDiffering("Page", &page, &defaults, kPageByBit, os);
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

CAuthorArray::CAuthorArray() = default;

CAuthorArray::~CAuthorArray() { FreeAll<char>(this); }

void CAuthorArray::Add(const char* name) {
  if (Find(name) != -1) return;
  if (GetCount() >= kMaxTableEntries) Refuse(kPastLimitReason, kTableEntriesLimit, __LINE__, kUnit);
  char* copy = DuplicateString(name);
  ThrowIfNull(copy, __LINE__, kUnit);
  AppendOwnedRecord(this, copy);
}

int32_t CAuthorArray::Find(const char* name) {
  if (!name) return -1;
  try {
    return FindKey(std::string(name), [&](int32_t i) { return std::string(PointerAt<char>(this, i)); });
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

char* CAuthorArray::Get(int16_t index) {
  if (index < 1 || index > GetCount()) return nullptr;
  return PointerAt<char>(this, index);
}

CColorArray::CColorArray() = default;

CColorArray::~CColorArray() { FreeAll<ColorRGB>(this); }

namespace {

uint64_t ColorKey(const ColorRGB* color) {
  return uint64_t(color->red) << 32 | uint64_t(color->green) << 16 | color->blue;
}

}  // namespace

void CColorArray::Add(const ColorRGB* color) {
  if (EqualColors(color, &kAutomaticColor) || Find(color) != -1) return;
  if (GetCount() >= kMaxTableEntries) {
    refused = true;
    Refuse(kPastLimitReason, kTableEntriesLimit, __LINE__, kUnit);
  }
  auto* copy = static_cast<ColorRGB*>(NewBlock(sizeof(ColorRGB), __LINE__, kUnit));
  ThrowIfNull(copy, __LINE__, kUnit);
  CopyColor(copy, color);
  AppendOwnedRecord(this, copy);
}

int32_t CColorArray::Find(const ColorRGB* color) {
  return FindKey(ColorKey(color), [&](int32_t i) { return ColorKey(PointerAt<ColorRGB>(this, i)); });
}

CFontArray::CFontArray() : CArray(0, kPointerSize), nextNumber(0), indexed(0) {}

CFontArray::~CFontArray() { FreeAll<Font>(this); }

int16_t CFontArray::Add(const Font* font) {
  // Draws are random while ids are plentiful; a crowded table takes the next
  // free id after the last draw, and a full one has none.
  constexpr int kDraws = 100;
  if (GetCount() >= kMaxTableEntries) Refuse(kPastLimitReason, kTableEntriesLimit, __LINE__, kUnit);
  int32_t id = 0;
  for (int draw = 0; draw < kDraws && id <= 0; draw++) {
    id = RandomInt(1, kMaxTableEntries);
    if (FindById(static_cast<int16_t>(id))) id = -id;
  }
  if (id < 0) {
    // Free ids are one in a hundred or more here: the walk is short.
    int32_t start = -id;
    id = 0;
    for (int32_t step = 1; step <= kMaxTableEntries && id == 0; step++) {
      int32_t candidate = (start - 1 + step) % kMaxTableEntries + 1;
      if (!FindById(static_cast<int16_t>(candidate))) id = candidate;
    }
    if (id == 0) Refuse(kPastLimitReason, kTableEntriesLimit, __LINE__, kUnit);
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
    nextNumber = 0;
    first = 1;
  }
  // A failure leaves the indexes stale, to be rebuilt at the next look-up.
  indexed = -1;
  try {
    for (int32_t i = first; i <= GetCount(); i++) {
      Font* font = At(i);
      names.Add(font->fontPCName, i);
      ids.try_emplace(font->fontUniqueID, i);
      const int16_t number = font->fontRTFNumber;
      if (number >= nextNumber && number < INT16_MAX) nextNumber = int16_t(number + 1);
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
  indexed = -1;
  return GetCount();
}

int16_t CFontArray::NextNumber() {
  Index(indexed + 1);
  return nextNumber;
}

Font* CFontArray::At(int32_t index) { return PointerAt<Font>(this, index); }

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

namespace {

// A packed style: its 32-bit length, then the record's bytes (its sub-style
// pointers as 0) as runs of a 16-bit count of zero bytes left out, a 16-bit
// count of bytes kept and those bytes, until the record is covered; then per
// sub-style slot that the count names a byte, 1 when a packed sub-style
// follows, else 0. The length is the first record's, sub-styles included.
constexpr size_t kStyleBytes = sizeof(Style);
static_assert(kStyleBytes <= 0xFFFF, "a run count covers any part of a record");

// The bytes a packing writes, in one block that grows by doubling and that
// the next packing of the thread writes over.
class PackedBytes {
 public:
  PackedBytes() = default;
  ~PackedBytes() { FreeBlock(fBytes); }
  PackedBytes(const PackedBytes&) = delete;
  PackedBytes& operator=(const PackedBytes&) = delete;

  // Empties it, then leaves room for the length, which the caller writes.
  void Start() {
    Room(4);
    fSize = 4;
  }
  // A run: the count of zeros left out, the count of bytes kept and those bytes.
  void PutRun(size_t zeros, const uint8_t* from, size_t bytes) {
    Room(fSize + 4 + bytes);
    uint8_t* at = fBytes + fSize;
    at[0] = uint8_t(zeros & 0xFF);
    at[1] = uint8_t(zeros >> 8);
    at[2] = uint8_t(bytes & 0xFF);
    at[3] = uint8_t(bytes >> 8);
    if (bytes) std::memcpy(at + 4, from, bytes);
    fSize += 4 + bytes;
  }
  void PutByte(uint8_t byte) {
    Room(fSize + 1);
    fBytes[fSize++] = byte;
  }
  const uint8_t* Bytes() const { return fBytes; }
  size_t Size() const { return fSize; }

 private:
  // kNoMemory when the block cannot grow; what it held stays.
  void Room(size_t need) {
    if (need <= fRoom) return;
    size_t room = fRoom ? fRoom * 2 : size_t(4) * kStyleBytes;
    if (room < need) room = need;
    void* grown = ResizeBlock(fBytes, room, __LINE__, kUnit);
    ThrowIfNull(grown, __LINE__, kUnit);
    fBytes = static_cast<uint8_t*>(grown);
    fRoom = room;
  }

  uint8_t* fBytes = nullptr;
  size_t fSize = 0;
  size_t fRoom = 0;
};

PackedBytes& Packing() {
  static thread_local PackedBytes packing;
  return packing;
}

int16_t HeldSubCount(const Style* style) {
  if (style->styleSubCount <= 0) return 0;
  return style->styleSubCount > kMaxSubStyles ? kMaxSubStyles : style->styleSubCount;
}

// The eight bytes at b, in memory order from the low byte up.
uint64_t Word(const uint8_t* b) {
  uint64_t word;
  std::memcpy(&word, b, sizeof word);
  return word;
}

// Index of the last nonzero byte of a nonzero word read by Word.
size_t LastNonzeroByte(uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return size_t(63 - std::countl_zero(word)) / 8;
  return size_t(std::countr_zero(word)) / 8;
}

// Index of the first nonzero byte of a nonzero word read by Word.
size_t FirstNonzeroByte(uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return size_t(std::countr_zero(word)) / 8;
  return size_t(std::countl_zero(word)) / 8;
}

// Zero bytes from at on, up to size.
size_t ZerosFrom(const uint8_t* b, size_t at, size_t size) {
  size_t end = at;
  // Long runs a line at a time: most of a record is zeros.
  while (end + 32 <= size &&
         (Word(b + end) | Word(b + end + 8) | Word(b + end + 16) | Word(b + end + 24)) == 0)
    end += 32;
  while (end + 8 <= size) {
    const uint64_t word = Word(b + end);
    if (word != 0) return end + FirstNonzeroByte(word) - at;
    end += 8;
  }
  while (end < size && b[end] == 0) end++;
  return end - at;
}

// The start of the first eight zero bytes from at on, or size when there are
// none.
size_t EightZerosFrom(const uint8_t* b, size_t at, size_t size) {
  while (at + 8 <= size) {
    const uint64_t word = Word(b + at);
    if (word == 0) return at;
    // No eight zero bytes begin at or before the last nonzero one.
    at += LastNonzeroByte(word) + 1;
  }
  return size;
}

// The record's bytes before its sub-style pointers; those and what follows
// them pack as zeros.
constexpr size_t kStyleHeldBytes = offsetof(Style, subStyles);
static_assert(kStyleHeldBytes + sizeof(Style::subStyles) == kStyleBytes, "the pointers end the record");

// As EightZerosFrom over the record with its pointers as zeros, from the
// bytes before them: the record ends in more than eight zero bytes.
size_t EightZerosInStyle(const uint8_t* b, size_t at) {
  if (at >= kStyleHeldBytes) return at;
  const size_t found = EightZerosFrom(b, at, kStyleHeldBytes);
  if (found < kStyleHeldBytes) return found;
  // None within the held bytes: the first that runs on into the pointers,
  // after the last nonzero byte of the last eight.
  size_t start = kStyleHeldBytes >= 7 && kStyleHeldBytes - 7 > at ? kStyleHeldBytes - 7 : at;
  for (size_t i = kStyleHeldBytes; i > start; i--) {
    if (b[i - 1] != 0) return i;
  }
  return start;
}

// Where the Rule's cells past its count lie in the record.
struct CellsPast {
  size_t from;
  size_t to;
};

CellsPast CellsPastCount(const Style* style) {
  constexpr size_t kCellsAt = offsetof(Style, rule) + offsetof(Rule, rows) + offsetof(Rows, cells);
  return {offsetof(Style, rule) + BytesInUse(&style->rule), kCellsAt + sizeof(Rows::cells)};
}

// As ZerosFrom over the held bytes, with the cells past the count, zeros in
// every Rule, passed over unread.
size_t ZerosInStyle(const uint8_t* b, size_t at, CellsPast past) {
  size_t end = at;
  if (end < past.from) {
    end += ZerosFrom(b, end, past.from);
    if (end < past.from) return end - at;
  }
  if (end < past.to) end = past.to;
  return end + ZerosFrom(b, end, kStyleHeldBytes) - at;
}

// Packs the record and its sub-styles; where their nonzero bytes lie goes to
// kept when it is given: all else of their held bytes is zeros.
void PackStyle(const Style* style, PackedBytes* packed, std::vector<HeldStyleBytes>* kept = nullptr) {
  const auto* b = reinterpret_cast<const uint8_t*>(style);
  const CellsPast past = CellsPastCount(style);
  for (size_t at = 0; at < kStyleBytes;) {
    size_t zeros = at < kStyleHeldBytes ? ZerosInStyle(b, at, past) : 0;
    if (at + zeros >= kStyleHeldBytes) zeros = kStyleBytes - at;
    // Bytes are kept up to the next eight zero bytes, or to the record's end,
    // and never into the cells past the count.
    const size_t first = at + zeros;
    size_t end = EightZerosInStyle(b, first);
    if (first < past.from && end > past.from) end = past.from;
    const size_t bytes = end - first;
    packed->PutRun(zeros, b + first, bytes);
    if (kept && bytes) kept->push_back({const_cast<Style*>(style), uint32_t(first), uint32_t(bytes)});
    at += zeros + bytes;
  }
  const int16_t subCount = HeldSubCount(style);
  for (int16_t s = 0; s < subCount; s++) {
    packed->PutByte(style->subStyles[s] ? 1 : 0);
    if (style->subStyles[s]) PackStyle(style->subStyles[s], packed, kept);
  }
}

// A heap record of zeros.
Style* NewClearedStyle() {
  auto* style = static_cast<Style*>(NewBlock(kStyleBytes, __LINE__, kUnit));
  ThrowIfNull(style, __LINE__, kUnit);
  std::memset(static_cast<void*>(style), 0, kStyleBytes);
  return style;
}

// Unpacks into a record of zeros, making its sub-styles; what it made is the
// record's from its making on. Only the kept bytes are written; where they lie
// goes to kept, and the sub-styles' records are taken from spares (records of
// zeros) while there are any; without subStyles none is made, and the bytes
// after the record's own are not read. kInvalid for bytes that do not pack a
// style.
void UnpackStyle(const uint8_t* packed, size_t size, size_t* at, Style* style,
                 std::vector<HeldStyleBytes>* kept, std::vector<Style*>* spares, bool subStyles = true) {
  auto* b = reinterpret_cast<uint8_t*>(style);
  auto count = [&]() {
    if (size - *at < 2) Throw(kInvalid, __LINE__, kUnit);
    size_t n = size_t(packed[*at]) | size_t(packed[*at + 1]) << 8;
    *at += 2;
    return n;
  };
  for (size_t done = 0; done < kStyleBytes;) {
    size_t zeros = count();
    size_t bytes = count();
    if (zeros > kStyleBytes - done || bytes > kStyleBytes - done - zeros || bytes > size - *at)
      Throw(kInvalid, __LINE__, kUnit);
    if (bytes) {
      kept->push_back({style, uint32_t(done + zeros), uint32_t(bytes)});
      std::memcpy(b + done + zeros, packed + *at, bytes);
    }
    *at += bytes;
    done += zeros + bytes;
  }
  if (!subStyles) return;
  const int16_t subCount = HeldSubCount(style);
  for (int16_t s = 0; s < subCount; s++) {
    if (*at >= size) Throw(kInvalid, __LINE__, kUnit);
    if (packed[(*at)++] == 0) continue;
    Style* sub = nullptr;
    if (spares->empty()) {
      sub = NewClearedStyle();
    } else {
      sub = spares->back();
      spares->pop_back();
    }
    style->subStyles[s] = sub;
    UnpackStyle(packed, size, at, sub, kept, spares);
  }
}

// The sub-styles the record holds, theirs too.
size_t SubStylesWithin(const Style* style) {
  size_t n = 0;
  const int16_t subCount = HeldSubCount(style);
  for (int16_t s = 0; s < subCount; s++) {
    if (style->subStyles[s]) n += 1 + SubStylesWithin(style->subStyles[s]);
  }
  return n;
}

// Moves the record's sub-styles, theirs first, to spares, leaving the
// pointers null; one that does not fit stays where it is.
void TakeSubStyles(Style* style, std::vector<Style*>* spares) {
  const int16_t subCount = HeldSubCount(style);
  for (int16_t s = 0; s < subCount; s++) {
    Style* sub = style->subStyles[s];
    if (!sub) continue;
    TakeSubStyles(sub, spares);
    spares->push_back(sub);
    style->subStyles[s] = nullptr;
  }
}

}  // namespace

CStyleArray::CStyleArray() : CArray(0, kPointerSize), fHeld(nullptr), fHeldIndex(0) {}

CStyleArray::~CStyleArray() {
  Forget();
  FreeAll<uint8_t>(this);
}

void CStyleArray::Append(Style* style) {
  ScopeExit release([&] { FreeStyle(style); });
  Pack(style, nullptr);
}

void CStyleArray::AppendAndClear(Style* style) {
  // Where the bytes to clear lie; the list of the thread's last call is emptied.
  static thread_local std::vector<HeldStyleBytes> kept;
  kept.clear();
  Pack(style, &kept);
  // The spares take the sub-styles without raising; their counts lie in the
  // kept bytes, which are cleared after.
  try {
    fSpares.reserve(fSpares.size() + SubStylesWithin(style));
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  TakeSubStyles(style, &fSpares);
  std::memset(static_cast<void*>(style->subStyles), 0, sizeof style->subStyles);
  for (const HeldStyleBytes& run : kept)
    std::memset(reinterpret_cast<uint8_t*>(run.record) + run.at, 0, run.size);
}

Style* CStyleArray::TakeCleared() {
  if (!fSpares.empty()) {
    Style* spare = fSpares.back();
    fSpares.pop_back();
    return spare;
  }
  auto* style = static_cast<Style*>(NewBlock(kStyleBytes, __LINE__, kUnit));
  if (style) std::memset(static_cast<void*>(style), 0, kStyleBytes);
  return style;
}

void CStyleArray::Pack(const Style* style, std::vector<HeldStyleBytes>* kept) {
  if (GetCount() >= kMaxTableEntries) Refuse(kPastLimitReason, kTableEntriesLimit, __LINE__, kUnit);
  PackedBytes& packed = Packing();
  packed.Start();
  try {
    PackStyle(style, &packed, kept);
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  auto* block = static_cast<uint8_t*>(NewBlock(packed.Size(), __LINE__, kUnit));
  ThrowIfNull(block, __LINE__, kUnit);
  const auto length = uint32_t(packed.Size());
  std::memcpy(block, &length, 4);
  std::memcpy(block + 4, packed.Bytes() + 4, packed.Size() - 4);
  AppendOwnedRecord(this, block);
}

const Style* CStyleArray::At(int32_t index) { return Unpack(index, true); }

const Style* CStyleArray::AtWithoutSubStyles(int32_t index) { return Unpack(index, false); }

const Style* CStyleArray::Unpack(int32_t index, bool subStyles) {
  if (index < 1 || index > GetCount()) return nullptr;
  // A record held with its sub-styles is unpacked again to be given without.
  if (fHeldIndex == index && fHeldWhole == subStyles) return fHeld;
  const uint8_t* packed = PointerAt<uint8_t>(this, index);
  uint32_t length = 0;
  std::memcpy(&length, packed, 4);
  size_t at = 4;
  try {
    ClearHeld();
    UnpackStyle(packed, length, &at, fHeld, &fHeldKept, &fSpares, subStyles);
  } catch (const std::bad_alloc&) {
    Forget();
    Throw(kNoMemory, __LINE__, kUnit);
  } catch (...) {
    Forget();
    throw;
  }
  fHeldIndex = index;
  fHeldWhole = subStyles;
  return fHeld;
}

void CStyleArray::ClearHeld() {
  fHeldIndex = 0;
  if (!fHeld) {
    fHeld = NewClearedStyle();
    fHeldKept.clear();
    return;
  }
  // The sub-styles go first: their counts lie in the kept bytes.
  TakeSubStyles(fHeld, &fSpares);
  for (const HeldStyleBytes& run : fHeldKept)
    std::memset(reinterpret_cast<uint8_t*>(run.record) + run.at, 0, run.size);
  fHeldKept.clear();
}

void CStyleArray::Forget() {
  FreeStyle(fHeld);
  fHeld = nullptr;
  fHeldIndex = 0;
  fHeldKept.clear();
  for (Style* spare : fSpares) FreeStyle(spare);
  fSpares.clear();
}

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

// What the hash leaves out besides: a level's table row definition, most of
// its bytes, which levels alike in all else do not differ in.
constexpr size_t kRowsAt = kStyleAt + offsetof(Style, rule) + offsetof(Rule, rows);
constexpr std::initializer_list<ByteSpan> kUnhashed = {
    {offsetof(ListLevel, levelText), sizeof(UniChar*)},
    {kStyleAt + offsetof(Style, form) + offsetof(Form, uniqueBits), sizeof(int32_t)},
    {kStyleAt + offsetof(Style, rule) + offsetof(Rule, uniqueBits), sizeof(int32_t)},
    {kRowsAt, sizeof(Rows)},
    {kStyleAt + offsetof(Style, page) + offsetof(Page, uniqueBits), sizeof(int32_t)},
};

uint64_t LevelHash(const ListLevel& level) {
  uint64_t hash = HashRecord(&level, sizeof(ListLevel), kUnhashed);
  if (level.levelText)
    hash = HashBytes(hash, level.levelText, size_t(level.levelTextLength) * sizeof(UniChar));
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
