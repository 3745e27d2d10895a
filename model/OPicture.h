// CPicture: one picture or drawing of a document: the bytes of one image file,
// their kind, three rectangles and the RTF shape text made at import. The
// picture owns its name and both blocks. It is stored as one element of the
// intermediate XML: its attributes, a "PIC-DATA" child with the picture bytes
// and an "RTF-DATA" child with the shape text, both in Base64. Picture bytes
// of more than kInlinePictureBytes are kept instead in a side file of their
// own in gTempFolder, which the element names: they travel from the package
// to the output in pieces, never held whole.
//
// The import from a w:pict, w:object or w:drawing element is declared here and
// defined by topic: OPictureImport.cpp (the driver, shape ids, picture bytes),
// OVmlShapes.cpp, ODrawingShapes.cpp and OPictureKinds.cpp (kinds and sizes).
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <functional>

#include "foundation/OAlloc.h"
#include "foundation/OFile.h"
#include "model/OCommon.h"
#include "model/ODrawingML.h"
#include "model/OPictureBytes.h"
#include "model/OPictureKinds.h"
#include "model/OStorage.h"

// The most picture bytes held in memory and in the intermediate document; a
// larger picture's go to a side file.
constexpr int32_t kInlinePictureBytes = int32_t(1) << 20;

// The side files of the current conversion. DeletePictureFiles deletes every
// side file made since the last of these calls, with the intermediate
// document; KeepPictureFiles forgets them, leaving them beside a document
// that is kept (the temporary folder is emptied when the program ends).
void DeletePictureFiles();
void KeepPictureFiles();
// A new side file in gTempFolder, made exclusively, open for writing and noted
// for DeletePictureFiles; the caller disposes of the object. Raises the
// failure that kept it from being made.
CFile* CreatePictureFile();

// The value of a conversion's plainPicture for a plain inline picture: the
// picture keeps only its bytes and frame, no shape text. The picture count is
// kept apart, so that any number of pictures can be counted.
constexpr int16_t kPictureOnly = 99;

// The state of one import conversion of a drawing, which ParseXML owns. The
// three texts are heap texts that grow through AppendShapeText.
struct PictureConversion {
  char* shapeText;       // the RTF shape text being built
  char* propertyText;    // the property groups of the shape being converted
  char* textBoxText;     // text-box reference markers of that shape
  Rect shapeRect;        // the frame the converters find, twips
  Rect cropRect;         // crop amounts from VML image data
  int16_t depth;         // nesting of VML groups; 0 for a top-level shape
  int16_t pictureCount;  // picture references found
  int16_t plainPicture;  // kPictureOnly for a plain inline picture, else 0
  int16_t isInline;      // 1 for an inline drawing
};

class CPicture : public CBase {
 public:
  // A new picture: every field null or 0, all three rectangles empty.
  CPicture();
  // A picture read back from its element; what could be read is kept.
  explicit CPicture(CStream* element);
  // A picture made from a w:pict, w:object or w:drawing element (ParseXML),
  // in a section of that page when one is given.
  explicit CPicture(xmlNode* node, const PlacementArea* page = nullptr);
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
  virtual LongRect* GetOriginalRect();
  virtual Rect* GetCropRect();
  virtual int32_t GetPictureDataLength();
  virtual int32_t GetRTFDataLength();
  virtual uint8_t* GetPictureData();
  virtual char* GetRTFData();
  // Whether the picture has bytes, in memory or in a side file.
  bool HasPictureBytes() const;
  // The target of a picture that the document links to instead of holding
  // it, as the document names it (never opened); null for every other.
  const char* GetLink() const { return fLink; }
  // Hands the picture bytes to take in order, in pieces of at most
  // kInlinePictureBytes; nothing without bytes. Raises the failure of a side
  // file that cannot be read whole (kInvalid when it is not as long as the
  // picture), and kNoMemory.
  void ReadPictureBytes(const std::function<void(const uint8_t*, int32_t)>& take) const;
  // Takes the side file (a name in gTempFolder, made by the import) of length
  // bytes as the picture bytes, in place of any others.
  void SetPictureFile(const char* name, int32_t length);

  // Takes a copy of length bytes (inflated from the zlib format when compressed
  // is 1) as the picture bytes, and the three rectangles. Data that do not
  // inflate into ten times their length leave no picture bytes. kNoMemory when
  // a block cannot be had.
  virtual void SetPictureData(const void* data, int32_t length, const Rect* rect,
                              const LongRect* originalRect, const Rect* cropRect, int16_t compressed);
  // The same with an own size that 16 bits hold.
  void SetPictureData(const void* data, int32_t length, const Rect* rect, const Rect* originalRect,
                      const Rect* cropRect, int16_t compressed) {
    const LongRect own = WidenRect(*originalRect);
    SetPictureData(data, length, rect, &own, cropRect, compressed);
  }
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

  // --- Import from WordprocessingML (OPictureImport, OVmlShapes, ODrawingShapes).
  // Appends "\shpfhdr1" when node lies in a w:hdr or w:ftr, else "\shpfhdr0".
  virtual void HeaderFooterFlag(xmlNode* node, char** shapeText);
  virtual int16_t IsVmlShapeInline(xmlNode* element);
  // 1 for an inline drawing: a w:drawing with wp:inline, or VML whose first
  // shape has an inline style (a group is always floating).
  virtual int16_t IsInline(xmlNode* node);
  virtual int16_t IsDrawingInline(xmlNode* node);
  virtual int16_t IsVmlInline(xmlNode* node);
  virtual void ConvertVmlPoints(xmlNode* element, char** shapeText, char** propertyText, int16_t depth);
  virtual void ConvertVmlLine(xmlNode* element, char** shapeText, char** propertyText, int16_t depth);
  virtual void ConvertGraphicFrameLocks(xmlNode* element, char** propertyText);
  // 1 when the a:graphic holds a picture.
  virtual int16_t ConvertGraphic(xmlNode* graphic, PictureConversion* state, int16_t isInline);
  // ConvertVml for w:pict and w:object, ConvertDrawing for w:drawing.
  virtual void Convert(xmlNode* node, PictureConversion* state);
  virtual void ConvertDrawing(xmlNode* drawing, PictureConversion* state);
  virtual void ConvertAnchor(xmlNode* anchor, PictureConversion* state);
  // The children of a w:pict, w:object or v:group.
  virtual void ConvertVml(xmlNode* container, PictureConversion* state);
  virtual void ConvertFill(xmlNode* fill, char** propertyText, int16_t type);
  virtual void ConvertStroke(xmlNode* stroke, char** propertyText);
  virtual void ConvertTextBox(xmlNode* textbox, char** propertyText, char** textBoxText);
  virtual void ConvertShadow(xmlNode* shadow, char** propertyText);
  virtual void ConvertTextPath(xmlNode* textpath, char** propertyText);
  virtual void ConvertImageData(xmlNode* imagedata, char** propertyText, Rect* cropRect,
                                int16_t* pictureCount);
  virtual void ConvertGroupAttributes(xmlNode* group, char** shapeText, char** propertyText, Rect* shapeRect,
                                      Rect* cropRect, int16_t depth);
  // 1 when the element had a v:textpath child. An inline picture frame sets
  // *plainPicture (when given) to kPictureOnly.
  virtual int16_t ConvertShapeAttributes(xmlNode* element, char** shapeText, char** propertyText,
                                         char** textBoxText, int16_t type, Rect* shapeRect, Rect* cropRect,
                                         int16_t* pictureCount, int16_t depth, int16_t* plainPicture);
  // The shapeType property, then ConvertShapeAttributes.
  virtual int16_t ConvertShapeType(xmlNode* element, char** shapeText, char** propertyText,
                                   char** textBoxText, int16_t type, Rect* shapeRect, Rect* cropRect,
                                   int16_t* pictureCount, int16_t depth, int16_t* plainPicture);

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

  // The bytes of a w:binData (Base64) replace *data; with a "name" attribute
  // the name goes to name (256 bytes) and the kind is sniffed.
  virtual void ReadBinData(xmlNode* binData, uint8_t** data, int32_t* length, char* name, PictureSize* size);
  // The index-th picture of the element into *data (the caller frees it).
  virtual void GetPicture(xmlNode* node, uint8_t** data, int32_t* length, char* name, PictureSize* size,
                          int16_t index);
  virtual void GetVmlPicture(xmlNode* node, uint8_t** data, int32_t* length, char* name, PictureSize* size,
                             int16_t index);
  // The package part of the blip's "embed" relationship: 1 when read.
  virtual int16_t ReadBlip(xmlNode* blip, uint8_t** data, int32_t* length, char* name, PictureSize* size,
                           int16_t index);
  virtual void ReadChart(xmlNode* graphicData, char** shapeText, char** propertyText, Rect* shapeRect,
                         int16_t depth, int16_t* pictureCount);
  virtual void ReadChartDrawing(xmlNode* graphicData, char** shapeText, char** propertyText, Rect* shapeRect,
                                int16_t depth, int16_t* pictureCount);
  virtual void ReadDiagram(xmlNode* graphicData, char** shapeText, char** propertyText, Rect* shapeRect,
                           int16_t depth, int16_t* pictureCount);
  // An empty picture property per a:blip with an "embed" or a "link", counted.
  virtual void ConvertPicture(xmlNode* graphicData, char** shapeText, char** propertyText, Rect* shapeRect,
                              Rect* cropRect, int16_t depth, int16_t* pictureCount);
  virtual void GetDrawingPicture(xmlNode* node, uint8_t** data, int32_t* length, char* name,
                                 PictureSize* size, int16_t index);
  // Fills this new picture from a w:pict, w:object or w:drawing: its shape id,
  // shape text and at most one picture's bytes. Raises nothing; whatever fails
  // leaves what was set before (no picture bytes).
  virtual void ParseXML(xmlNode* node);

  char* fName;             // shape id of the drawing, or null
  int16_t fFlag;           // 1 when fRTFData is present
  int16_t fType;           // kind of the picture bytes; 0 unknown or none
  Rect fRect;              // frame, twips
  LongRect fOriginalRect;  // {0, 0, height, width} of the picture itself, else fRect
  Rect fCropRect;          // crop amounts: the share cut off, 16.16 held to 0..0xFFFF
  int32_t fPictureLength;  // 0 exactly when fPictureData and fPictureFile are null
  int32_t fRTFLength;      // without the NUL; 0 exactly when fRTFData is null
  uint8_t* fPictureData;
  char* fRTFData;  // RTF shape text followed by a NUL
  // Name in gTempFolder of the side file that holds the picture bytes, or
  // null; fPictureData is then null.
  char* fPictureFile;
  // Target of a linked picture without bytes, or null.
  char* fLink;
  // While a drawing is read: the page its aligned shapes are placed on.
  PlacementArea fPlacement{};
};

// The first child of node that is an element; null when none.
xmlNode* FirstElementChild(xmlNode* node);

// Sets *name to a heap copy of the drawing's shape id when *name is still null
// and an id is found. CopyShapeId: 1 when the element has an "id".
void FindShapeId(xmlNode* node, char** name);
int16_t CopyShapeId(xmlNode* element, char** name);
void FindVmlShapeId(xmlNode* node, char** name);
void FindDrawingShapeId(xmlNode* node, char** name);

// CopyForm, then the copy gets a picture of its own (a copy of the source's).
Form* DuplicateForm(Form* dst, const Form* src);
