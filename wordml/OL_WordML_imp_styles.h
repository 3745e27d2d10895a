// The style sheet: each style's format blocks and texts, a table style's
// sub-styles, the chains of based-on styles, and what a layer names itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "foundation/OArray.h"
#include "model/OCommon.h"
#include "model/OFieldDescriptions.h"

// The bits of the bit-set fields that one layer of formatting names itself
// (a style, the document defaults, a list level, a paragraph's own
// properties): a merge takes only these from the layer, so a style that
// names bold keeps the italic of the layers beneath it, and w:b w:val="0"
// clears bold alone. The tab stops a layer removes are kept by position;
// those it adds are in its Rule. Made all zero: the layer names nothing.
struct NamedBits {
  uint32_t face;        // of the Form's txtFace
  uint32_t faceCs;      // of the Form's txtFaceCs
  int16_t keep;         // of the Rule's keepandPageBreak
  int16_t borders;      // of the Rule's borderType
  int16_t clearedTabs;  // positions in clearedTab
  int16_t clearedTab[kMaxTabs];
};
// The layer's bits join those of the layer it is laid on.
void AddNamedBits(NamedBits* into, const NamedBits* from);
// A removal of the stop at the position, as the layer names it.
void AddClearedTab(NamedBits* named, int16_t position);

// The conditional kind of a table style's sub-style for the whole table,
// which is never applied to a cell.
constexpr int16_t kWholeTableKind = 0x1000;
// The switches of a table look: the bits of its "val", or its attributes.
constexpr int16_t kLookFirstRow = 0x0020;
constexpr int16_t kLookLastRow = 0x0040;
constexpr int16_t kLookFirstColumn = 0x0080;
constexpr int16_t kLookLastColumn = 0x0100;
constexpr int16_t kLookNoRowBands = 0x0200;
constexpr int16_t kLookNoColumnBands = 0x0400;
// Sub-styles a table style keeps.
constexpr int32_t kMaxTableSubStyles = 8;
// Styles one chain holds: the named one and its 118 nearest ancestors.
constexpr int16_t kStyleStackSize = 119;

class TStyleList;

// One style of the sheet, a conditional sub-style of a table style, or the
// document defaults: complete format blocks and the style's texts (UTF-8, as
// the parser gives them; null while absent).
class TStyle : public CBase {
 public:
  // InitPage (Letter), InitRule and InitForm; the document defaults are
  // layered under a style when it is applied or delivered, not here.
  explicit TStyle(int16_t kind);
  ~TStyle() override;
  TStyle(const TStyle&) = delete;
  TStyle& operator=(const TStyle&) = delete;

  TStyleList* subStyles;  // owned, at most 8; null until the first is added (AddSubStyle)
  int16_t kind;           // conditional kind of a sub-style, else 0
  int16_t type;           // 2 paragraph, 3 character, 4 table, 5 numbering, else 0
  int16_t isDefault;
  Form form;
  char* styleId;
  char* name;
  char* basedOn;
  char* next;
  char* link;
  int32_t index;  // 1-based position in the sheet; 0 for sub-styles and the defaults
  int32_t uiPriority;
  uint32_t flags;   // the on/off style options
  NamedBits named;  // of its own blocks, as read

  // The paragraph block; its table record holds a table style's table, row
  // and default-cell properties. A rule is some 11 KB: until a style names
  // something of it, it reads the one block of InitRule that all such styles
  // share. The block read may end after its cells in use (BytesInUse): read
  // no further, copy it with CopyRuleOver.
  const Rule* GetRule() const;
  // The style's own block, whole: made from the shared one at the first call,
  // brought back to its whole size after KeepRule (kNoMemory when there is
  // no room).
  Rule* EditRule();
  // Ends an edit: the own block keeps only its bytes in use. Nothing when
  // there is none or it fails to shrink.
  void KeepRule();

  // The section block: until a style names something of it, it reads the
  // one block of InitPage (Letter) that all such styles share.
  const Page* GetPage() const;
  // The style's own block, made from the shared one at the first call
  // (kNoMemory when there is no room).
  Page* EditPage();
  // Runs read on a working copy of the page, which is also the style's own
  // while it runs (EditPage and GetPage give it); the style keeps a block of
  // its own only when read changed it.
  void ReadPage(const std::function<void(Page* page)>& read);

 private:
  Page* ownPage;        // heap block, or null while the shared one holds
  Rule* ownRule;        // heap block, or null while the shared one holds
  size_t ownRuleBytes;  // its size: sizeof(Rule), or its bytes in use once kept
};

// The conditional sub-styles of a table style, owned, in document order.
class TStyleList : public CArray {
 public:
  TStyleList();
  ~TStyleList() override;

  // 0 when taken over; when the list is full, its count (the caller keeps the style).
  virtual int32_t AddSubStyle(TStyle* style);
  // 0-based, unchecked.
  virtual TStyle* SubStyleAt(int32_t position);
  virtual TStyle* FindByKind(int16_t kind);
};

// The style sheet in document order, owned, and the document defaults, which
// no lookup finds and which are never delivered.
class TStylesArray : public CArray {
 public:
  TStylesArray();
  ~TStylesArray() override;

  // 1 when taken over (index set); 0 when a style of that id (case ignored) is
  // held already, and the caller keeps the style.
  virtual int16_t AddStyle(TStyle* style);
  // The first style of that id, case ignored; null for none and for null.
  virtual TStyle* FindById(const char* styleId);
  // The id of the style at DefaultPosition, or null.
  virtual char* DefaultStyleId(int16_t type);
  // The 1-based index of FindById, or -1.
  virtual int32_t IndexOfId(const char* styleId);

  // The style at the 1-based index, unchecked.
  TStyle* At(int32_t index);
  // The 1-based position of the first default style of the type, or 0. With
  // no paragraph style marked default, the first one named "Normal" (case
  // ignored) is the default paragraph style.
  int32_t DefaultPosition(int16_t type);
  // Puts the style first and numbers every style by its new position: the
  // one held at the 1-based position, or, for 0, a new one it takes over
  // (the caller keeps it when that fails).
  void PutFirst(int32_t position, TStyle* style);

  TStyle* defaults;

 private:
  CNameIndex ids;  // the positions of the styles by id
};

// A style chain: the named style first, then its ancestors. Never on the heap.
class TStyleStack : public CBase {
 public:
  TStyleStack();

  // 1 when pushed; 0 when the stack is full (nothing stored).
  virtual int16_t Push(TStyle* style);
  // The style pushed last, removed; null when empty.
  virtual TStyle* Pop();

  // The style and its w:basedOn ancestors, as far as they are stored: a style
  // already on the chain ends it (a loop), and so does a full stack.
  void Collect(TStylesArray* styles, TStyle* style);

  TStyle* entries[kStyleStackSize];
  int16_t count;
};

// The change bit of a Rule's table record.
constexpr int32_t kRuleRowsBit = RuleBit::rows;

// --- The importer's state that this part owns (a member of CWordMLImporter).

// The style sheet (OL_WordML_imp_styles.cpp); read by
// OL_WordML_imp_style_apply.cpp, OL_WordML_imp_lists.cpp,
// OL_WordML_imp_document_tables.cpp and OL_WordML_imp_defaults.cpp.
struct StyleSheet {
  TStylesArray* fStyles = nullptr;
};
