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

// The link field and the bookmarks open in the story
// (OL_WordML_imp_runs.cpp); cleared by OL_WordML_imp.cpp at each story.
struct OpenMarks {
  // The link whose field is open (fLinkStep 3) or being opened (1, 2), and its
  // last node; fLinkEndOwed 1 when that node's chunk owes the field's end.
  xmlNode* fLinkField = nullptr;
  xmlNode* fLinkLast = nullptr;
  int16_t fLinkStep = 0;
  int16_t fLinkEndOwed = 0;
  // The same for a simple field whose instruction holds the unit that ends a
  // field run's instruction: it is given as a field of begin, separator and
  // end items; fFieldEndOwed 1 when its last node's chunk owes the end.
  xmlNode* fField = nullptr;
  xmlNode* fFieldLast = nullptr;
  int16_t fFieldStep = 0;
  int16_t fFieldEndOwed = 0;
  // The story's bookmark starts whose end is still to come, by id and, within
  // an id, in the order they started, so that each end names its own
  // bookmark; each keeps a heap copy of its name (null for a start without
  // one), since the start's tree may be let go before the end.
  std::multimap<int32_t, char*> fOpenBookmarks;
};
