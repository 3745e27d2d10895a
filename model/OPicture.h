// CPicture: one picture or drawing of a document: the bytes of one image file,
// their kind, three rectangles and the RTF shape text made at import. The
// picture owns its name and both blocks.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"
#include "model/OCommon.h"

class CPicture : public CBase {
 public:
  // A new picture: every field null or 0, all three rectangles empty.
  CPicture();
  CPicture(const CPicture&) = delete;
  CPicture& operator=(const CPicture&) = delete;
  // Releases the name and both blocks.
  ~CPicture() override;

  char* fName;             // shape id of the drawing, or null
  int16_t fFlag;           // 1 when fRTFData is present
  int16_t fType;           // kind of the picture bytes; 0 unknown or none
  Rect fRect;              // frame, twips
  Rect fOriginalRect;      // {0, 0, height, width} of the picture itself, else fRect
  Rect fCropRect;          // crop amounts, low 16 bits of 16.16 values
  int32_t fPictureLength;  // 0 exactly when fPictureData is null
  int32_t fRTFLength;      // without the NUL; 0 exactly when fRTFData is null
  uint8_t* fPictureData;
  char* fRTFData;  // RTF shape text followed by a NUL
};
