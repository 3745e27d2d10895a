// CPicture: one picture or drawing of a document: the bytes of one image file,
// their kind, three rectangles and the RTF shape text made at import. The
// picture owns its name and both blocks. It is stored as one element of the
// intermediate XML: its attributes, a "PIC-DATA" child with the picture bytes
// and an "RTF-DATA" child with the shape text, both in Base64.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"
#include "model/OCommon.h"
#include "model/OPictureBytes.h"
#include "model/OPictureKinds.h"
#include "model/OStorage.h"

class CPicture : public CBase {
 public:
  // A new picture: every field null or 0, all three rectangles empty.
  CPicture();
  // A picture read back from its element; what could be read is kept.
  explicit CPicture(CStream* element);
  // A deep copy: name, fields and both blocks (kNoMemory when a block cannot
  // be had).
  CPicture(const CPicture& other);
  CPicture& operator=(const CPicture&) = delete;
  // Releases the name and both blocks.
  ~CPicture() override;

  // The fields themselves: callers neither free them nor keep them beyond the
  // picture's life. The rectangles may be changed in place.
  virtual const char* GetName();
  virtual int16_t GetFlag();
  virtual int16_t GetType();
  virtual Rect* GetRect();
  virtual Rect* GetOriginalRect();
  virtual Rect* GetCropRect();
  virtual int32_t GetPictureDataLength();
  virtual int32_t GetRTFDataLength();
  virtual uint8_t* GetPictureData();
  virtual char* GetRTFData();

  // Takes a copy of length bytes (inflated from the zlib format when compressed
  // is 1) as the picture bytes, and the three rectangles. Data that do not
  // inflate into ten times their length leave no picture bytes. kNoMemory when
  // a block cannot be had.
  virtual void SetPictureData(const void* data, int32_t length, const Rect* rect, const Rect* originalRect,
                              const Rect* cropRect, int16_t compressed);
  // Reads the picture from its element: 0, or the code of the failure that
  // stopped the attributes. A missing or unreadable child leaves no bytes of
  // its kind.
  virtual int16_t Restore(CStream* element);
  // Writes the picture into its element: 0, or the code of the first failure
  // (what was written before it stays). A picture without a name writes no
  // name attribute.
  virtual int16_t Store(CStream* element);
  // Do nothing; kInvalid.
  virtual int16_t ReservedA(void* a);
  virtual int16_t ReservedB(void* a, void* b);

  // --- Kinds and sizes of picture bytes (model/OPictureKinds.cpp).
  // kPictureGif for a name holding "gif", else kPictureJpeg for "jpg" or
  // "jpeg", else kPicturePng for "png", else 0; case-sensitive.
  virtual int16_t KindFromExtension(const char* name);
  // Width and height of a PNG (a pixel is a point): 0 without an IHDR chunk
  // within length bytes.
  virtual void GetPngSize(const uint8_t* data, int32_t length, PictureSize* size);
  // Width and height of a placeable metafile's bounding box in twips; nothing
  // when length does not hold the placeable header.
  virtual void GetWmfSize(const uint8_t* data, int32_t length, PictureSize* size);
  // Width, height and density of a JPEG from its header; kJpegError when the
  // header cannot be read.
  virtual void GetJpegSize(const uint8_t* data, int32_t length, PictureSize* size);
  // Every field 0.
  virtual void ClearSize(PictureSize* size);
  // The kind by the first signature that matches (and the size of JPEG, PNG
  // and placeable metafiles); nothing for null data or fewer than 2 bytes, and
  // the kind stays when no signature matches. Raises kJpegError.
  virtual void SniffPictureKind(const uint8_t* data, int32_t length, PictureSize* size);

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

// CopyForm, then the copy gets a picture of its own (a copy of the source's).
Form* DuplicateForm(Form* dst, const Form* src);
