// The text of a run collected across its pieces, and the sizes of the
// chunks that run items fill.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <map>

#include "foundation/OArray.h"
#include "model/OCommon.h"

// A heap text that grows by what is appended.
class GrowingText {
 public:
  GrowingText() = default;
  ~GrowingText();
  GrowingText(const GrowingText&) = delete;
  GrowingText& operator=(const GrowingText&) = delete;

  void Append(const char* piece, size_t length);
  const char* Text() const { return fText ? fText : ""; }
  size_t Length() const { return fLength; }
  // Hands the heap text (null when nothing was appended) to the caller.
  char* Release();

 private:
  char* fText = nullptr;
  size_t fLength = 0;
  size_t fCapacity = 0;
};

// The w:NAME (a field's or link's element) around the node in the node's own
// story: the content of a text box, or of a Word 2003 note or comment, that
// stands in a field or link is no part of it, nor are its properties.
xmlNode* EnclosingElement(xmlNode* node, const char* name);

// Chunk sizes of ChunkLimit.
constexpr int32_t kChunkUnits = 32767;
constexpr int32_t kRightToLeftChunkUnits = 16383;
// The languages whose chunks are copied out with right-to-left marks.
constexpr int16_t kArabicLanguage = 0x401;
constexpr int16_t kHebrewLanguage = 0x40D;

// --- The importer's state that this part owns (a member of CWordMLImporter).

// A run that goes on in the next chunk (OL_WordML_imp_runs.cpp); cleared
// by OL_WordML_imp.cpp at each story.
struct RunTextState {
  int16_t fRunGoesOn = 0;       // 1 while fTextRun goes on in the next chunk
  int16_t fTextPending = 0;     // 1 while the text of fTextRun's piece goes on
  xmlNode* fTextRun = nullptr;  // the run that goes on
  xmlNode* fRunNext = nullptr;  // the child where its next piece begins; null after the last
  int32_t fTextOffset = 0;      // bytes of the piece's text already delivered
  Form fTextForm = {};          // the run's Form after its context, for its later chunks
  // The piece's text as its first chunk collected it (a heap text, owned), so
  // that the chunks after it take their parts without collecting again.
  char* fTextCollected = nullptr;
  size_t fTextCollectedLength = 0;
};

// A field that the run items give as items of its own: its begin, its
// instruction and its separator before its first node that is no mark, each
// of its nodes in chunks of its own, its end after its last node that is no
// mark; the marks before and after those stand outside it. A link over more
// than one run is one, and so is a simple field that a field run cannot hold
// (OL_WordML_imp_runs.cpp: OpenItemField, CloseItemField).
struct ItemField {
  bool fLink = false;           // a w:hyperlink's field, else a w:fldSimple's
  xmlNode* fElement = nullptr;  // the element whose field is open (fStep 3) or being opened (1, 2)
  xmlNode* fLast = nullptr;     // its last node that is no mark
  int16_t fStep = 0;
  int16_t fEndOwed = 0;  // 1 when fLast's chunk owes the field's end
  // 1 for a simple field without instruction that holds a reference: its
  // nodes give their own items, with no begin, separator or end.
  int16_t fBare = 0;

  void Forget() { fStep = fEndOwed = fBare = 0; }
};

// The fields of items and the bookmarks open in the story
// (OL_WordML_imp_runs.cpp); cleared by OL_WordML_imp.cpp at each story.
struct OpenMarks {
  ItemField fLink{.fLink = true};
  ItemField fField{.fLink = false};
  // The story's bookmark starts whose end is still to come, by id and, within
  // an id, in the order they started, so that each end names its own
  // bookmark; each keeps a heap copy of its name (null for a start without
  // one), since the start's tree may be let go before the end.
  std::multimap<int32_t, char*> fOpenBookmarks;
};
