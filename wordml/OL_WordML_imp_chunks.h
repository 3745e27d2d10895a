// Where the chunks of a story have got to, and the buffers a chunk is made
// in: the importer's state that chunk assembly owns.
#pragma once

#include <libxml/tree.h>

#include <cstdint>

#include "model/OCommon.h"

// Where the chunks have got to in the story: the nodes of the item read
// last and the properties looked up for them (OL_WordML_imp_chunks.cpp);
// read by OL_WordML_imp.cpp (NextRun, BeginStory), OL_WordML_imp_runs.cpp
// and the body read in pieces, which forgets the properties of the nodes it
// frees (OL_WordML_imp_story_items.cpp, LetGo).
struct ChunkCursor {
  xmlNode* fSection = nullptr;
  xmlNode* fRow = nullptr;
  xmlNode* fCell = nullptr;
  xmlNode* fParagraph = nullptr;
  xmlNode* fRun = nullptr;
  xmlNode* fSimpleField = nullptr;
  xmlNode* fHyperlink = nullptr;
  // The paragraph properties of fPropertiesParagraph, looked up once for all
  // the chunks of its runs.
  xmlNode* fPropertiesParagraph = nullptr;
  xmlNode* fParagraphProperties = nullptr;
  // So for the run properties of fPropertiesRun, for a run of many items.
  xmlNode* fPropertiesRun = nullptr;
  xmlNode* fRunProperties = nullptr;
  // While the properties of a paragraph in a table row are read: the
  // paragraph style it names lies over its table's style.
  bool fCellParagraph = false;
  int16_t fRowEndPending = 0;
  int16_t fPushedBack = 0;
  int32_t fEmptyParagraph = 0;
  int32_t fLastRun = 0;
};

// The buffers a chunk is made in (OL_WordML_imp_word2003.cpp makes them,
// OL_WordML_imp_chunks.cpp fills them); read by OL_WordML_imp_runs.cpp.
struct ChunkBuffers {
  char* fControl = nullptr;
  UniChar* fItems = nullptr;
  int32_t fItemCount = 0;
};
