// The level texts of list references that the paragraph-properties reader
// keeps: the importer's state that it owns.
#pragma once

#include "foundation/OArray.h"
#include "model/OCommon.h"

// The level texts the importer holds (OL_WordML_imp_paragraph_props.cpp).
struct HeldLevelTexts {
  UniChar* fChunkLevelText = nullptr;  // owned
  CArray* fLevelTexts = nullptr;       // owned blocks of the holders' texts
};
