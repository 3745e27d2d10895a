// The document model's common records: the format blocks Form, Rule (with the
// row definition Rows) and Page with their change masks, value records,
// defaults, copies and equality tests; the author, colour, font and style
// tables; and the ParamBlock that carries one conversion between the engines,
// the translators and the stories.
//
// Every record here is plain and fixed-size. Blocks are cleared to zero before
// their defaults are set and copied byte for byte, padding included, so that
// the equality tests may compare bytes.
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/OArray.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OStrings.h"

class CPicture;
class CTheme;
class CProgressSink;

// --- Value records.

struct ColorRGB {
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};

constexpr ColorRGB kBlackColor = {0, 0, 0};
constexpr ColorRGB kWhiteColor = {0xFFFF, 0xFFFF, 0xFFFF};
// Never stored in a colour table; entry 0 of the RTF colour table.
constexpr ColorRGB kAutomaticColor = {1, 1, 1};

struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

// A rectangle whose sides reach past 16 bits: a picture's own size, which a
// screenshot's pixels in twips outgrow.
struct LongRect {
  int32_t top;
  int32_t left;
  int32_t bottom;
  int32_t right;
};

constexpr LongRect WidenRect(const Rect& rect) {
  return LongRect{rect.top, rect.left, rect.bottom, rect.right};
}

// A frame held to the 16 bits of a Rect: when a side is longer than they
// hold, both sides shrink in proportion until the longer one fits, and the
// corner moves as little as keeps the far sides in range.
Rect HeldRect(const LongRect& rect);

struct Border {
  int16_t borderSize;   // line width, twips
  int16_t borderType;   // line style code; 0 (or -1) none, +64 when shadowed
  ColorRGB borderTint;  // line colour
  int16_t borderSpace;  // distance from the text, twips
};

struct Shading {
  int16_t patternType;  // pattern code; a percentage p is p * 10 + 20, solid 1020
  ColorRGB patternTint;
  ColorRGB patternFill;
};

struct Revision {
  int32_t id;
  int16_t type;    // 0 none, 1 deletion, 2 insertion, 3 formatting, 5 comment
  int16_t author;  // 1-based index in the author table, -1 unknown, 0 none
  int32_t date;    // minute 0-5, hour 6-10, day 11-15, month 16-19, year - 1900 from 20
};

// --- The character format block.

struct Field {
  int16_t dirty;
  int16_t locked;
  char fldData[512];  // the instruction, NUL-terminated
};

// Form-field settings; every text is NUL-terminated within its width.
struct FFData {
  int16_t calcOnExit;
  char ti_defaultText[64];
  char ti_format[32];
  char ti_maxLength[4];
  int16_t ti_type;
  int16_t dd_defaultIndex;
  int16_t dd_listEntryNum;  // 0..12
  char dd_listEntry[12][32];
  int16_t dd_resultValue;
  int16_t cb_checked;
  int16_t cb_defaultState;
  char cb_checkBoxSize[6];
  int16_t cb_checkBoxSizeAuto;
  int16_t enabled;
  char entryMacro[34];
  char exitMacro[34];
  char name[66];
};

constexpr int16_t kMaxDropDownEntries = 12;

// Theme font ids, which the font fields of a Form may hold instead of a font's id.
constexpr int16_t kMajorAsciiFont = -99;
constexpr int16_t kMajorHAnsiFont = -98;
constexpr int16_t kMajorBidiFont = -97;
constexpr int16_t kMajorEastAsiaFont = -96;
constexpr int16_t kMinorAsciiFont = -95;
constexpr int16_t kMinorHAnsiFont = -94;
constexpr int16_t kMinorBidiFont = -93;
constexpr int16_t kMinorEastAsiaFont = -92;

// Its fields' change bits and kinds: model/OFieldDescriptions.h.
struct Form {
  uint8_t changeBits[8];
  int32_t uniqueBits;
  int32_t position;

  int32_t styleTag;
  int32_t txtCode;
  int16_t txtLangVal;
  int16_t txtLangEa;
  int16_t txtLangCs;
  int16_t txtHint;
  int16_t txtFontAscii;
  int16_t txtFontHAnsi;
  int16_t txtFontEa;
  int16_t txtFontCs;
  int16_t txtBidi;
  int16_t txtSize;
  int16_t txtSizeCs;
  uint32_t txtFace;
  uint32_t txtFaceCs;
  int16_t txtRate;
  int16_t txtBase;
  ColorRGB txtFore;
  ColorRGB txtBack;
  int16_t txtKern;
  int16_t txtFill;
  int32_t txtType;
  int32_t txtData;
  Rect picRect;
  CPicture* picData;  // the only pointer; see CopyForm and ReleaseForm
  int16_t borderType;
  Border border;
  int16_t shadingType;
  Shading shading;
  int16_t txtSpacing;
  int16_t underlineEffect;
  int16_t blinkingEffect;
  ColorRGB underlineColor;
  int16_t noProof;
  Revision revision;
  int16_t fieldType;
  Field field;
  FFData ffData;
};

// --- The paragraph format block and its row definition.

struct Frame {
  int16_t width;
  int16_t height;
  int16_t horizPosFrameReference;
  int16_t horizPosDistance;
  int16_t horizPosTypeWithinFrame;
  int16_t vertPosFrameReference;
  int16_t vertPosDistance;
  int16_t vertPosTypeWithinFrame;
  int16_t txtWrapType;
  int16_t txtdistanceFromMainText;
  int16_t txthorizDistanceFromFrame;
  int16_t txtvertDistanceFromFrame;
  int16_t txtoverlay;
  int16_t txtPositionVertical;
  int16_t dropcapLines;
  int16_t dropcapType;
  int16_t anchorLock;
};

struct Level {
  int32_t ls;  // list override number; 0 = not in a list
  int16_t ilvl;
  int16_t wTabBefore;
  int16_t wTabAfter;
  char font[130];
  int32_t textLength;  // UTF-16 units
  UniChar* text;       // not owned by the Rule
};

struct Tab {
  int16_t tabJust;
  int16_t tabLead;
  int16_t tabIndent;
  int16_t decAlign;
};

constexpr int16_t kMaxTabs = 65;

struct Tabs {
  int16_t count;  // 0..65
  Tab tab[kMaxTabs];
};

struct TableWidth {
  int16_t type;  // 0 none, 1 automatic, 2 percent, 3 twips
  int32_t w;
};

struct RowHeight {
  int16_t rule;  // 0 automatic, 1 exactly, 2 at least
  int32_t value;
};

constexpr int16_t kMaxGridColumns = 64;

struct TblGrid {
  int16_t numOfColumns;  // 0..64
  int16_t columnRightPos[kMaxGridColumns];
};

struct TblPlacement {
  int16_t floatingTable;
  int32_t leftFromText;
  int32_t rightFromText;
  int32_t topFromText;
  int32_t bottomFromText;
  int16_t vertAnchor;
  int16_t horzAnchor;
  int16_t tblpXSpec;
  int32_t tblpX;
  int16_t tblpYSpec;
  int32_t tblpY;
};

struct TblBorders {
  Border top;
  Border left;
  Border bottom;
  Border right;
  Border insideH;
  Border insideV;
};

struct TblMargins {
  TableWidth top;
  TableWidth left;
  TableWidth bottom;
  TableWidth right;
};

struct Cell {
  int16_t attributes;
  TableWidth tcW;
  int16_t gridSpan;
  int16_t hmerge;
  int16_t vmerge;
  TblBorders tcBorders;
  Shading shd;
  int16_t noWrap;
  TblMargins tcMar;
  int16_t textFlow;
  int16_t tcFitText;
  int16_t vAlign;
};

constexpr int16_t kMaxCells = 65;

// The row definition has a mask of its own: bits 0-32 the table and row
// properties in field order (the six table borders 12-17, the table cell
// margins 20-23), 33-51 the default cell's properties, 52 rows, 53 cells.
struct Rows {
  uint8_t changeBits[8];
  int32_t uniqueBits;
  int32_t styleTag;
  TblGrid tblGrid;
  TblPlacement tblpPr;
  int16_t tblOverlap;
  int16_t tblRtl;
  int16_t bidiVisual;
  int16_t tblStyleRowBandSize;
  int16_t tblStyleColBandSize;
  TableWidth tblW;
  int16_t jc;
  TableWidth tblCellSpacing;
  TableWidth tblInd;
  TblBorders tblBorders;
  Shading shd;
  int16_t tblLayout;
  TblMargins tblCellMar;
  int16_t tblLook;
  int16_t divId;
  int16_t gridBefore;
  int16_t gridAfter;
  TableWidth wBefore;
  TableWidth wAfter;
  int16_t cantSplit;
  RowHeight trHeight;
  int16_t tblHeader;
  Cell defaultCell;
  int16_t rows;  // 0..65 cells in use
  Cell cells[kMaxCells];
};

// Its fields' change bits and kinds: model/OFieldDescriptions.h.
// The cells of rows past its count (held to 0..65) are zeros in every Rule:
// whatever ends a row definition or reads one back clears them
// (CopyRowsOver, ClearCellsPastCount), so that a Rule's copies and
// comparisons need go no further than its cells in use.
struct Rule {
  uint8_t changeBits[8];
  int32_t uniqueBits;
  int32_t position;

  int32_t styleTag;
  int16_t language;
  int16_t direction;
  int16_t justification;
  int32_t indentLeft;
  int32_t indentLeftCh;
  int32_t indentFirst;
  int32_t indentFirstCh;
  int32_t indentRight;
  int32_t indentRightCh;
  int32_t indentHanging;
  int32_t indentHangingCh;
  int16_t leading;
  int16_t spaceBefore;
  int16_t spaceAfter;
  int16_t leadingUnit;
  int16_t spaceBeforeUnit;
  int16_t spaceAfterUnit;
  int16_t contextualSpacing;
  int16_t cellOfRow;
  int16_t lastCellOfRow;
  int16_t vertical;
  int16_t backward;
  int16_t rotated;
  int16_t borderType;
  int16_t borderDistanceFromText;
  int16_t outlineLevelOrSubdocument;
  int16_t keepandPageBreak;
  int16_t forceNumbering;
  int16_t shadingType;
  Shading shading;
  Border borderTop;
  Border borderLeft;
  Border borderBottom;
  Border borderRight;
  Border borderBetween;
  int16_t frameType;
  Frame frame;
  Level level;
  Tabs tabs;
  Rows rows;
};

// --- The section format block.

struct NoteFormat {
  int16_t hasNotes;
  int16_t format;
  int16_t restartType;
  int16_t startAt;
  int16_t docPlacement;
  int16_t pagePlacement;
  char separator[256];
  char separatorContinuous[256];
};

struct LineNumber {
  int16_t hasLineNumber;
  int16_t countBy;
  int16_t startAt;
  int16_t fromText;
  int16_t restartType;
};

struct PageNumber {
  int16_t hasPageNumber;
  int16_t format;
  int16_t hasChapterNumber;
  int16_t headingLevel;
  int16_t separator;
  int16_t restartType;
  int16_t startAt;
};

constexpr int16_t kMaxColumns = 12;

struct ColumnsDesc {
  int16_t columnWidth[kMaxColumns];
  int16_t columnSpace[kMaxColumns];
};

// Its fields' change bits and kinds: model/OFieldDescriptions.h.
struct Page {
  uint8_t changeBits[8];
  int32_t uniqueBits;
  int32_t position;

  int32_t styleTag;
  int16_t pageWidth;
  int16_t pageHeight;
  int16_t leftMargin;
  int16_t topMargin;
  int16_t rightMargin;
  int16_t bottomMargin;
  int16_t direction;
  int16_t orientation;
  int16_t margination;
  int16_t columns;
  int16_t spaceBetweenColumns;
  int16_t lineBetweenColumns;
  int16_t notEqualWidthColumns;
  ColumnsDesc columnsDesc;
  int16_t gutter;
  int16_t rtlGutter;
  int16_t headers;
  int16_t headerEdge;
  int16_t footerEdge;
  int16_t textFlow;
  NoteFormat footnote;
  NoteFormat endnote;
  LineNumber lineNumber;
  PageNumber pageNumber;
  int16_t borderType;
  Border borderTop;
  Border borderLeft;
  Border borderBottom;
  Border borderRight;
  int16_t borderArt;
  int16_t borderMarginMeasurement;
  int16_t borderOptions;
  int16_t textVerticalAlignment;
  int16_t mirrorMargins;
  int16_t titlePage;
};

// --- Block initialisers. Each clears the whole record, then stores the defaults.
Form* InitForm(Form* form);
// Also sets the keepandPageBreak bit (widow and orphan control is a given value).
Rule* InitRule(Rule* rule);
// InitRule for a rule that is all zeros already, which it does not clear again.
Rule* InitClearedRule(Rule* rule);
// Paper 1 is an A4 page of 11899 x 16838 twips; any other code a Letter page.
Page* InitPage(Page* page, int16_t paper);

// --- Change masks. Bit n lives in byte n / 8 at bit 7 - (n mod 8); block is the
// address of the mask (the first byte of every format block). A bit outside
// 0..63 raises kSilentAbort and changes nothing.
void SetParam(void* block, int32_t n);
void ClearParam(void* block, int32_t n);
int16_t HasParam(const void* block, int32_t n);
// The eight mask bytes read as one little-endian number, as masks are shown.
uint64_t ChangeBitsValue(const void* block);

// --- Copies: every byte of the source record; they return the destination and
// allocate nothing. CopyForm shares picData and CopyRule the level text.
ColorRGB* CopyColor(ColorRGB* dst, const ColorRGB* src);
Rect* CopyRect(Rect* dst, const Rect* src);
Border* CopyBorder(Border* dst, const Border* src);
Shading* CopyShading(Shading* dst, const Shading* src);
Revision* CopyRevision(Revision* dst, const Revision* src);
Field* CopyField(Field* dst, const Field* src);
NoteFormat* CopyNoteFormat(NoteFormat* dst, const NoteFormat* src);
Form* CopyForm(Form* dst, const Form* src);
Rule* CopyRule(Rule* dst, const Rule* src);
Page* CopyPage(Page* dst, const Page* src);
// A Rule owns nothing: the same as CopyRule.
Rule* DuplicateRule(Rule* dst, const Rule* src);
// The same bytes as CopyRule onto a Rule that dst holds already (one made by
// InitRule or a copy, or read); only the cells in use of either are touched.
Rule* CopyRuleOver(Rule* dst, const Rule* src);
// The same for the row definitions of two Rules.
Rows* CopyRowsOver(Rows* dst, const Rows* src);
// Zeros in the cells from the count up to upTo (both held to 0..65): past the
// count, where the cells up to upTo were the ones in use.
void ClearCellsPastCount(Rows* rows, int16_t upTo = kMaxCells);
// The bytes of a record from its start to the end of what it holds: the whole
// record, for a Rule the end of its cells in use (zeros follow).
inline size_t BytesInUse(const Form*) { return sizeof(Form); }
size_t BytesInUse(const Rule* rule);
inline size_t BytesInUse(const Page*) { return sizeof(Page); }
// Deletes the picture (picData becomes null); nothing else.
Form* ReleaseForm(Form* form);
Rule* ReleaseRule(Rule* rule);

// --- Equality over the records' whole width: 1 when equal, else 0.
int16_t EqualColors(const ColorRGB* a, const ColorRGB* b);
int16_t EqualRects(const Rect* a, const Rect* b);
int16_t EqualRects(const LongRect* a, const LongRect* b);
int16_t EqualBorders(const Border* a, const Border* b);
int16_t EqualShadings(const Shading* a, const Shading* b);
int16_t EqualRevisions(const Revision* a, const Revision* b);
// The whole width too: past the cells in use both are zeros.
int16_t EqualRules(const Rule* a, const Rule* b);
// The text pointer counts: the same text in two buffers differs.
int16_t EqualLevels(const Level* a, const Level* b);
// The column widths and spaces of two pages.
int16_t EqualColumns(const Page* a, const Page* b);
int16_t EqualFields(const Field* a, const Field* b);
// Two NUL-terminated texts of the same length and bytes.
int16_t EqualStrings(const char* a, const char* b);

// --- Font and language in effect for the form's character class (txtHint).
int16_t GetHint(const Form* form);
int16_t GetHintFont(const Form* form);
int16_t GetHintLanguage(const Form* form);
// The text encoding of 8-bit text in a Windows language; 0x500 for any id not listed.
int32_t LanguageToEncoding(int16_t languageId);

// The C library's shared calendar record of the local time now; valid until the
// next call of this or of localtime.
struct tm* FetchLocalTime();
// The tick count in milliseconds (GetTickCount) as a floating-point number.
double GetTickTime();

// --- Test output: the fields that differ from the block's defaults.
void PrintTo(const Form& form, std::ostream* os);
void PrintTo(const Rule& rule, std::ostream* os);
void PrintTo(const Page& page, std::ostream* os);

// --- Records of the document tables.

struct MacFace {
  int32_t a;
  int32_t r;
};

struct Font {
  int16_t fontUniqueID;  // 1..32767, given by the table
  int16_t fontMacFont;
  int16_t fontMacSize;
  MacFace fontMacFace;
  int16_t fontMacFlag;
  int16_t fontMacLanguage;
  int16_t fontRTFNumber;  // 0-based position after Renumber
  int16_t fontFamily;     // 0 nil, 1 roman, 2 swiss, 3 modern, 4 script, 5 decor, 6 tech, 7 bidi
  int16_t fontCharset;
  char fontPanose[20];
  char fontAltName[256];
  char fontPCName[256];  // the name looked up and written
  char fontMacName[256];
};

constexpr int16_t kMaxSubStyles = 9;

struct Style {
  Form form;
  Rule rule;
  Page page;
  int16_t styleAttr;  // condition of a table style's sub-style (a cell's attributes bit)
  int16_t styleType;  // 1 section, 2 paragraph, 3 character, 4 table, 5 numbering
  int16_t styleFlag;  // 1 = the default style of its type
  int32_t styleIndx;  // from 1; the blocks' styleTag
  int32_t styleSort;
  int32_t styleBits;
  int32_t styleBase;  // -1 none
  int32_t styleNext;  // -1 none
  int32_t styleLink;  // -1 none
  char styleName[64];
  int16_t styleSubCount;            // 0..9
  Style* subStyles[kMaxSubStyles];  // heap blocks, owned
};

// --- The document tables. Each holds pointers to heap records it owns, 1-based,
// appended in the order of the calls.

// The most entries a table of the intermediate document holds: its element
// index is 16-bit. A table that would pass it raises kTableFull: the document
// is refused as a damaged one is, which no importer reads, and with its
// message.
constexpr int32_t kMaxTableEntries = 0x7FFF;
constexpr int16_t kTableFull = kNoTranslator;

// A table of pointers that finds the first 1-based position of an entry's
// key without comparing every entry. Entries appended are added to the index
// at the next look-up; any other change of the table has it rebuilt then.
template <typename Key>
class CIndexedArray : public CArray {
 public:
  CIndexedArray() : CArray(0, kPointerSize) {}

  void InsertAt(int32_t index, const void* source, int32_t n) override {
    if (index <= GetCount()) indexed = -1;
    CArray::InsertAt(index, source, n);
  }
  void SetAt(int32_t index, const void* source, int32_t n) override {
    indexed = -1;
    CArray::SetAt(index, source, n);
  }
  void RemoveAt(int32_t index, int32_t n) override {
    indexed = -1;
    CArray::RemoveAt(index, n);
  }
  void RemoveAll() override {
    indexed = -1;
    CArray::RemoveAll();
  }

 protected:
  // The position of the key (keyOf gives the key of the entry at a
  // position), or -1. Exhausted memory raises kNoMemory.
  template <typename KeyOf>
  int32_t FindKey(const Key& key, KeyOf keyOf) {
    if (indexed < 0 || indexed > GetCount()) {
      positions.clear();
      indexed = 0;
    }
    try {
      for (; indexed < GetCount(); indexed++) positions.try_emplace(keyOf(indexed + 1), indexed + 1);
    } catch (const std::bad_alloc&) {
      indexed = -1;
      Throw(kNoMemory, __LINE__, "OCommon");
    }
    auto found = positions.find(key);
    return found == positions.end() ? -1 : found->second;
  }

 private:
  std::unordered_map<Key, int32_t> positions;
  int32_t indexed = 0;  // the entries the index holds: positions 1..indexed; -1 when stale
};

// Author names, compared exactly.
class CAuthorArray : public CIndexedArray<std::string> {
 public:
  CAuthorArray();
  ~CAuthorArray() override;

  // Appends a copy of the name unless it is present; kTableFull past
  // kMaxTableEntries names.
  virtual void Add(const char* name);
  // 1-based index, or -1 (also for null).
  virtual int32_t Find(const char* name);
  // Null outside 1..count.
  virtual char* Get(int16_t index);
};

// Colours, each once; never the automatic colour. An entry's index is its
// number in the RTF colour table.
class CColorArray : public CIndexedArray<uint64_t> {
 public:
  CColorArray();
  ~CColorArray() override;

  // kTableFull past kMaxTableEntries colours, and Refused answers true from
  // then on: the writers of the stories absorb what they raise.
  virtual void Add(const ColorRGB* color);
  virtual int32_t Find(const ColorRGB* color);
  bool Refused() const { return refused; }

 private:
  bool refused = false;
};

// Fonts under ids drawn at random, unique within the table.
class CFontArray : public CArray {
 public:
  CFontArray();
  ~CFontArray() override;

  // Appends a copy under a new id and returns the id; the font given is not
  // changed. A table that holds kMaxTableEntries fonts has no id left:
  // kTableFull.
  virtual int16_t Add(const Font* font);
  // The id of the first font of that name, case ignored, else 0.
  virtual uint16_t FindByName(const char* name);
  // The first font of that id, else null.
  virtual Font* FindById(int16_t id);
  // fontRTFNumber := 0-based position; returns the count.
  virtual int32_t Renumber();
  // One above the highest fontRTFNumber from 0 to 32766 of the table, 0
  // when it has none.
  int16_t NextNumber();

  // Fonts appended keep the indexes of names and ids up to date; any other
  // change of the array has them rebuilt at the next look-up. A font's name
  // and id do not change once it is in the table.
  void InsertAt(int32_t index, const void* source, int32_t n) override;
  void SetAt(int32_t index, const void* source, int32_t n) override;
  void RemoveAt(int32_t index, int32_t n) override;
  void RemoveAll() override;

  // The font at the 1-based index, unchecked.
  Font* At(int32_t index);

 private:
  // Brings both indexes up to the array: the fonts from position first on
  // are added, or every font when the indexes are stale.
  void Index(int32_t first);

  CNameIndex names;
  std::unordered_map<int16_t, int32_t> ids;
  int16_t nextNumber;  // NextNumber of the fonts indexed
  int32_t indexed;     // the fonts the indexes hold: positions 1..indexed; -1 when stale
};

// Appends a heap record to a table of pointers, which owns it from then on;
// the record is freed when the table cannot grow.
template <typename T>
void AppendOwnedRecord(CArray* table, T* record) {
  try {
    table->InsertAt(table->GetCount() + 1, &record, 1);
  } catch (...) {
    FreeAndNull(&record, __LINE__, "OCommon");
    throw;
  }
}

// Frees a heap style with its sub-styles, at every depth; null frees nothing.
void FreeStyle(Style* style);

// Styles, owned with their sub-styles. A record is some 14 KB, most of it
// zeros: the table keeps each packed (its runs of zero bytes left out) and
// unpacks one at a time into a record of its own. The cells of its Rule past
// their count are zeros, as in every Rule: packing does not read them, and
// they come back as zeros.
// A run of bytes of a record that a style table holds unpacked.
struct HeldStyleBytes {
  Style* record;
  uint32_t at;
  uint32_t size;
};

class CStyleArray : public CArray {
 public:
  CStyleArray();
  ~CStyleArray() override;

  // Packs the heap record with its sub-styles and frees them: the table owns
  // them from the call on, also when it raises (kTableFull past
  // kMaxTableEntries styles).
  virtual void Append(Style* style);
  // Packs the record with its sub-styles as Append does, then leaves the
  // record all zeros, its caller's still, and keeps its sub-styles, cleared,
  // for TakeCleared. When it raises, the record is as it was.
  void AppendAndClear(Style* style);
  // A heap record of zeros, one the table kept if it has any: the caller's
  // from then on. Null when there is no memory.
  Style* TakeCleared();

  // The style at the 1-based index with its sub-styles, null outside
  // 1..count. Every call shares one record, which the table owns and reuses:
  // it holds until the next At of the table or its release.
  const Style* At(int32_t index);
  // The style at the 1-based index as At gives it, but without its
  // sub-styles: its pointers to them are null, its count as it was. It
  // shares At's record, and holds as long.
  const Style* AtWithoutSubStyles(int32_t index);

 private:
  // At, the sub-styles unpacked when subStyles says so.
  const Style* Unpack(int32_t index, bool subStyles);

  // Makes the held record all zeros, its sub-styles spares; makes it if
  // there is none.
  void ClearHeld();
  // Appends the record's packed bytes; where the nonzero bytes of it and its
  // sub-styles lie goes to kept when it is given.
  void Pack(const Style* style, std::vector<HeldStyleBytes>* kept);
  // Frees the unpacked record with its sub-styles, and the spares.
  void Forget();

  Style* fHeld;             // the record At unpacked, or null
  int32_t fHeldIndex;       // its index, 0 for none
  bool fHeldWhole = false;  // whether its sub-styles were unpacked with it
  // Where the nonzero bytes of the held record and its sub-styles may lie:
  // all else of them is zeros.
  std::vector<HeldStyleBytes> fHeldKept;
  std::vector<Style*> fSpares;  // sub-style records of zeros, for the next At
};

// --- The parameter block.

// --- List records. The block holds each table as a count and one heap block of
// records; the level texts belong to the block and FreeParamBlock frees them.

constexpr int16_t kListLevels = 9;

// One level of a list definition or override.
struct ListLevel {
  int16_t levelStartAt;
  int16_t levelNfc;  // number format
  int16_t levelJc;   // justification
  int16_t levelNfcn;
  int16_t levelJcn;
  int16_t levelOld;
  int16_t levelPrev;
  int16_t levelPrevSpace;
  int16_t levelIndent;
  int16_t levelSpace;
  uint32_t levelTextLength;  // UTF-16 units of levelText
  UniChar* levelText;        // heap block without terminator, or null
  char levelnumbers[256];
  int32_t levelTplc;
  int16_t levelTentative;
  int16_t levelFollow;  // 9 tab, 32 blank, 0 nothing
  int16_t levelLegal;
  int16_t levelNoRestart;
  int16_t levelHasPicture;  // 1 when the level has a picture bullet
  int16_t levelPicture;     // the bullet's listPicBulletId
  // Its Form, Rule and Page are the level's formats, its styleName the linked
  // paragraph style; it owns no sub-styles.
  Style levelStyle;
};

// The nine levels of a list definition or override. A level is a heap record
// made when it is first given, so a definition costs what its levels hold; a
// level never given reads as a cleared record. The array is cleared by
// zeroing its bytes; a copy shares the records (and their texts) with its
// source, and one of the two frees them. Levels of other arrays that are alike
// may share one record (ShareIfAlike), which the last of them frees.
class ListLevels {
 public:
  // The level at 0..8; a cleared record while none is held there (or
  // outside 0..8).
  const ListLevel& operator[](int32_t index) const;
  // The level at 0..8, made cleared when none is held there (a record shared
  // with other arrays is copied first); kInvalid outside 0..8, kNoMemory when
  // there is no room.
  ListLevel& Edit(int32_t index);
  // When the level held at 0..8 is alike to alike, a record that another
  // array holds, in its text and every byte but the ids of its three formats
  // (uniqueBits, which name where they were read and which no writer reads),
  // this array holds alike's record instead and frees its own. Whether it does.
  bool ShareIfAlike(int32_t index, const ListLevel* alike);
  // The record held at 0..8, or null.
  const ListLevel* Held(int32_t index) const;
  // Frees the level at 0..8 when its every byte is 0, as a level never given.
  void DropIfCleared(int32_t index);
  // Frees every held level with its text; none is held after.
  void Free();

 private:
  ListLevel* held[kListLevels];
};

// The levels offered to it by their content, so that the alike levels of many
// lists share one record (a level is some 14 KB): a level alike to one offered
// before, as ShareIfAlike has it, is replaced by that one. The pool holds what
// it was offered until it is cleared or goes.
class CLevelPool {
 public:
  CLevelPool() = default;
  ~CLevelPool();
  CLevelPool(const CLevelPool&) = delete;
  CLevelPool& operator=(const CLevelPool&) = delete;

  // Offers the level held at 0..8; nothing when none is held there. A level
  // that finds no room in the pool is only not shared.
  void Share(ListLevels* levels, int32_t index);
  // Lets go of every level offered.
  void Clear();

 private:
  std::unordered_multimap<uint64_t, ListLevel*> fByHash;
};

struct ListDef {
  int32_t listDefId;
  int32_t listId;
  int32_t listTemplateId;
  int16_t listSimple;
  int16_t listMultiLevel;
  int16_t listHybrid;
  int16_t listRestartHdn;
  char listName[256];
  char listStyleId[256];    // the numbering style whose definition this one stands for
  char listStyleName[256];  // the numbering style this definition defines
  ListLevels levels;
};

struct ListOvr {
  int32_t listIlst;  // listDefId of its definition
  int32_t listIlfo;  // the override's own id, named by a Rule's list reference
  int16_t listOverrideCount;
  int16_t startOverride[kListLevels];
  ListLevels levels;
};

// A picture bullet of the lists.
struct ListPic {
  CPicture* picture;  // owned
  int32_t listPicBulletId;
};

struct Head {
  int16_t defaultLanguage;
  int16_t defaultTabWidth;
  int16_t pageStartNumber;
  int16_t mirrorMargins;
  int16_t borderOptions;  // 0x01 aligned with the page edges, 0x04 no header, 0x08 no footer
  int16_t headers;        // 2 = different odd and even headers
  char originalFileType[128];
  char originalFileName[128];
  char originalTitle[128];
  char originalSubject[128];
  char originalAuthor[128];
  uint32_t originalFileSize;
  uint32_t originalFileCrDt;
  uint32_t originalFileMdDt;
  int32_t numOfPages;
  int32_t numOfWords;
  int32_t numOfCharsNoSpace;
  int32_t numOfCharsWithSpace;
  int16_t trackRevisions;
  int16_t trackFormatting;
  int16_t revisionDisplay;
  int16_t revisionBar;
  int16_t adjustLineHeightInTable;
  int16_t allowSpaceOfSameStyleInTable;
  int16_t forgetLastTabAlignment;
  int16_t layoutTableRowsApart;
  int16_t useWord97LineBreakRules;
  int16_t doNotUseHTMLParaAuSP;
  int16_t balanceSBDB;
  int16_t ulTrailSpace;
  int16_t backslashToYen;
  int16_t spaceForUL;
  int16_t shapeLayoutLikeWW8;
  int16_t footnoteLayoutLikeWW8;
  int16_t characterSpacingControl;
  int16_t applyBreakingRules;
  int16_t useWord2002TableStyleRules;
  int16_t doNotShadeFormData;
  int16_t alignTablesRowByRow;
};

// Assigns every field of the head, in order, and returns dst; the five texts
// end within their 128 bytes.
Head* CopyHead(Head* dst, const Head* src);

constexpr int32_t kUTF16Encoding = 0xFFFF;
// Room of the run-text buffer, in UTF-16 units, and of the background buffer.
constexpr int32_t kRunTextUnits = 32767;
constexpr int32_t kBackgroundBytes = 1024;

// Set up and released by the engine unit (InitParamBlock, FreeParamBlock),
// which also defines the constructor. The block owns its theme, tables and list
// arrays; it borrows text, background, progress and checkFile.
struct ParamBlock {
  ParamBlock();  // clears file; everything else waits for InitParamBlock

  int16_t request;
  int16_t sheet;
  int16_t storyKind;
  int32_t textEncoding;  // 0xFFFF UTF-16, else the 8-bit code page of text
  int32_t textLength;    // UTF-16 units, or bytes; 0 ends a story
  UniChar* text;         // the task's buffer of 32767 units
  int32_t backgroundLength;
  char* background;  // the task's buffer of 1024 bytes, NUL-terminated
  CTheme* theme;
  CColorArray* colors;
  CFontArray* fonts;
  CStyleArray* styles;
  CAuthorArray* authors;
  CProgressSink* progress;  // the batch's progress display, or null
  int16_t listDefCount;
  ListDef* listDefs;
  int16_t listOvrCount;
  ListOvr* listOvrs;
  int16_t listPicCount;
  ListPic* listPics;
  Form form;
  Rule rule;
  Page page;
  Head head;
  PascalString mark;
  FileRecord* checkFile;
  FileRecord file;
  int32_t storyType;  // 0 first page, 1 default (odd), 2 even
  int32_t storyMark;  // section of a header or footer
  char storyName[128];
  // The stored number (0 on) of the story of its kind that the export engine
  // begins, which the references of its kind name (model/OItemCodes.h); -1
  // for the main story and where no number is known.
  int32_t storyNumber = -1;
  int32_t mainStoryLength;
  int32_t sheetCount;
  int32_t tableRowCount;
  int16_t passOnValue;  // the export engine's value, carried along; nothing decides by it
  // While the export engine sends a kNextRun: which of form and rule are, byte
  // for byte, what its previous kNextRun carried (kKeptForm, kKeptRule); 0 at
  // every other time.
  uint8_t keptFormats = 0;
  // Given with a kNextRun chunk by an importer that knows it, else 0, and
  // cleared by the story that takes the chunk: nonzero when the importer laid
  // form, rule and page, byte for byte, as for every other chunk that carried
  // the same number.
  uint32_t laidFormats = 0;
  // With the begin request of a header or footer story: which story of that
  // kind begun before in the document, counted from 1, the story begun now
  // repeats whole (the same story for another section), or 0. An importer
  // gives it in its reply; the export engine offers it to the exporter, which
  // sets it to 0 in its reply when it took the story whole from that one and
  // wants no runs of it.
  int32_t storyRepeats = 0;
};

constexpr uint8_t kKeptForm = 0x01;
constexpr uint8_t kKeptRule = 0x02;
