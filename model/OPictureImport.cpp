// CPicture's import from WordprocessingML: the driver ParseXML, the shape id,
// whether a drawing is inline, and the reading of at most one picture's bytes,
// from Base64 text in the element or from a package part named by a
// relationship id, a GIF made PNG (a GIF part once for its package). The VML
// and DrawingML conversions to shape text are in OVmlShapes.cpp and
// ODrawingShapes.cpp.
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "foundation/OEscape.h"
#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OUnzip.h"
#include "foundation/OXml.h"
#include "model/OLength.h"
#include "model/OPicture.h"
#include "model/OPictureGif.h"
#include "model/OShapeText.h"
#include "model/OVmlGeometry.h"
#include "model/OVmlPaint.h"
#include "model/OVmlStyle.h"

static const char kUnit[] = "OPicture";

namespace {

constexpr int32_t kShapeTextCapacity = 32768;
constexpr int32_t kPropertyTextCapacity = 16384;
constexpr int32_t kTextBoxTextCapacity = 32768;
constexpr size_t kNameBufferSize = 256;

// The VML elements that are shapes of a drawing (and give its id).
const char* const kVmlShapeNames[] = {"shape",     "line", "polyline", "curve", "rect",
                                      "roundrect", "oval", "arc",      "image"};

bool IsVmlDrawingShape(const xmlNode* node) {
  for (const char* name : kVmlShapeNames)
    if (IsElement(node, "v", name)) return true;
  return false;
}

// An empty text in a new block of capacity bytes.
char* NewText(int32_t capacity) {
  char* text = static_cast<char*>(NewBlock(uint64_t(capacity), __LINE__, kUnit));
  ThrowIfNull(text, __LINE__, kUnit);
  TruncateShapeText(text, 0);
  return text;
}

// The height and width of a picture size, whole.
LongRect SizeRect(const PictureSize& size) { return LongRect{0, 0, size.height, size.width}; }

bool IsEmptyRect(const Rect& rect) {
  return rect.top == 0 && rect.left == 0 && rect.bottom == 0 && rect.right == 0;
}

// The bytes read replace those read before; more than a picture's length can
// count are dropped.
void ReplaceBytes(uint8_t** data, int32_t* length, uint8_t* bytes, uint32_t count) {
  if (count > uint32_t(INT32_MAX)) FreeAndNull(&bytes, __LINE__, kUnit);
  FreeAndNull(data, __LINE__, kUnit);
  *data = bytes;
  *length = bytes ? int32_t(count) : 0;
}

// The most bytes of a GIF that are decoded: more than its first frame of
// kLargestGifPixels can take, with the records before it.
constexpr size_t kLargestGifBytes = size_t(64) << 20;

// The PNG of the first frame of a GIF, in *data or in the picture's side
// file. False when the GIF does not decode.
bool GifPngOf(CPicture* picture, const uint8_t* data, int32_t length, GifAsPng* png) {
  std::vector<uint8_t> gif;
  const uint8_t* bytes = data;
  size_t count = data ? size_t(length) : 0;
  if (!data && picture->fPictureFile) {
    try {
      picture->ReadPictureBytes([&](const uint8_t* piece, int32_t pieceLength) {
        const size_t kept = std::min(size_t(pieceLength), kLargestGifBytes - gif.size());
        gif.insert(gif.end(), piece, piece + kept);
      });
    } catch (const std::bad_alloc&) {
      return false;
    }
    bytes = gif.data();
    count = gif.size();
  }
  return GifToPng(bytes, std::min(count, kLargestGifBytes), png) && png->png.size() <= size_t(INT32_MAX);
}

// The PNG's bytes in place of the picture's, as a PNG part's are taken: in
// *data, or past kInlinePictureBytes in a side file of the picture's own;
// *size gets the PNG's kind and size. No bytes leave the picture without
// any, *size cleared. False then.
bool TakePng(CPicture* picture, const std::vector<uint8_t>& png, uint8_t** data, int32_t* length,
             PictureSize* size) {
  FreeAndNull(data, __LINE__, kUnit);
  *length = 0;
  FreeAndNull(&picture->fPictureFile, __LINE__, kUnit);
  picture->fPictureLength = 0;
  picture->ClearSize(size);
  if (png.empty() || png.size() > size_t(INT32_MAX)) return false;
  const int32_t pngLength = int32_t(png.size());
  if (pngLength <= kInlinePictureBytes) {
    auto* block = static_cast<uint8_t*>(NewBlock(uint64_t(pngLength), __LINE__, kUnit));
    ThrowIfNull(block, __LINE__, kUnit);
    std::memcpy(block, png.data(), size_t(pngLength));
    *data = block;
    *length = pngLength;
  } else {
    CFile* file = CreatePictureFile();
    ScopeExit release([&] { Dispose(&file); });
    ThrowIfError(file->Write(png.data(), uint32_t(pngLength), FILE_CURRENT, 0), __LINE__, kUnit);
    ThrowIfError(file->Close(), __LINE__, kUnit);
    char name[256];
    UniNameToC(file->GetName(), name);
    picture->SetPictureFile(name, pngLength);
  }
  picture->SniffPictureKind(png.data(), pngLength, size);
  return true;
}

// A GIF's bytes, in *data or in the picture's side file, replaced by the PNG
// of its first frame, in *data or in a side file of its own; *size gets the
// PNG's kind and size. False, with no bytes left, when the GIF does not
// decode. The PNG, or that there is none, is kept with the package for the
// member, when one is given, for the next picture of that part.
bool MakeGifPng(CPicture* picture, uint8_t** data, int32_t* length, PictureSize* size,
                const char* member = nullptr) {
  GifAsPng png;
  if (!GifPngOf(picture, *data, *length, &png)) png.png.clear();
  const bool made = TakePng(picture, png.png, data, length, size);
  CUnzipper* package = gRelationshipsTable ? gRelationshipsTable->package : nullptr;
  if (member && package) package->KeepMade(member, std::move(png.png));
  return made;
}

// Reads the part of the relationship id: a part of at most
// kInlinePictureBytes replaces *data; a larger one is copied in pieces to a
// side file that the picture takes, *data then freed. The kind and size come
// from the part's first bytes. A GIF part is made the PNG of its first frame
// (gGifsMadePng), once for the package: a later picture of the part takes
// that PNG as a PNG part is taken. 1 when the part was read.
int16_t ReadPicturePart(CPicture* picture, const char* id, uint8_t** data, int32_t* length,
                        PictureSize* size) {
  if (!gRelationshipsTable) return 0;
  char member[kMemberPathMax + 1];
  const bool named = gRelationshipsTable->TargetMember(id, member) == 1;
  CUnzipper* package = gRelationshipsTable->package;
  if (named && package && gGifsMadePng) {
    if (const std::vector<uint8_t>* made = package->FindMade(member)) {
      TakePng(picture, *made, data, length, size);
      return 1;
    }
  }
  uint64_t recorded = 0;
  uint8_t* head = nullptr;  // the whole part, or a side file's first bytes
  uint32_t headRoom = 0, headLength = 0;
  CFile* file = nullptr;
  ScopeExit release([&] {
    FreeAndNull(&head, __LINE__, kUnit);
    Dispose(&file);
  });
  auto take = [&](const uint8_t* piece, uint32_t count) {
    if (!head) {
      // The recorded size, which bounds what is inflated, decides the form.
      headRoom =
          recorded < uint64_t(kInlinePictureBytes) ? uint32_t(recorded) : uint32_t(kInlinePictureBytes);
      head = static_cast<uint8_t*>(NewBlock(headRoom, __LINE__, kUnit));
      ThrowIfNull(head, __LINE__, kUnit);
      if (recorded > uint64_t(kInlinePictureBytes)) file = CreatePictureFile();
    }
    const uint32_t kept = count < headRoom - headLength ? count : headRoom - headLength;
    std::memcpy(head + headLength, piece, kept);
    headLength += kept;
    if (file) ThrowIfError(file->Write(piece, count, FILE_CURRENT, 0), __LINE__, kUnit);
    return true;
  };
  if (gRelationshipsTable->ReadTargetPieces(id, take, &recorded) != 1 || !head) return 0;
  if (file) {
    ThrowIfError(file->Close(), __LINE__, kUnit);
    char name[256];
    UniNameToC(file->GetName(), name);
    FreeAndNull(data, __LINE__, kUnit);
    *length = 0;
    picture->SetPictureFile(name, int32_t(recorded));
    picture->SniffPictureKind(head, int32_t(headLength), size);
  } else {
    FreeAndNull(&picture->fPictureFile, __LINE__, kUnit);
    ReplaceBytes(data, length, head, headLength);
    head = nullptr;
    picture->SniffPictureKind(*data, *length, size);
  }
  if (size->kind == kPictureGif && gGifsMadePng)
    MakeGifPng(picture, data, length, size, named ? member : nullptr);
  return 1;
}

}  // namespace

xmlNode* FirstElementChild(xmlNode* node) {
  if (!node) return nullptr;
  for (xmlNode* child = node->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) return child;
  return nullptr;
}

// --- Shape ids.

int16_t CopyShapeId(xmlNode* element, char** name) {
  int16_t found = 0;
  char* id = GetStringAttr(element, "id", &found);
  if (!found) return 0;
  if (!*name && id) {
    *name = DuplicateString(id);
    ThrowIfNull(*name, __LINE__, kUnit);
  }
  return 1;
}

void FindVmlShapeId(xmlNode* node, char** name) {
  xmlNode* first = FirstElementChild(node);
  if (IsElement(first, "v", "group")) {
    CopyShapeId(first, name);
    return;
  }
  for (xmlNode* child = node->children; child; child = child->next)
    if (IsVmlDrawingShape(child) && CopyShapeId(child, name)) return;
  for (xmlNode* child = node->children; child; child = child->next)
    if (IsElement(child, "w", "binData") && CopyShapeId(child, name)) return;
}

void FindDrawingShapeId(xmlNode* node, char** name) {
  xmlNode* first = FirstElementChild(node);
  if (!IsElement(first, "wp", "anchor") && !IsElement(first, "wp", "inline")) return;
  for (xmlNode* child = first->children; child; child = child->next) {
    if (IsElement(child, "wp", "docPr")) {
      CopyShapeId(child, name);
      return;
    }
  }
}

void FindShapeId(xmlNode* node, char** name) {
  if (IsElement(node, "w", "pict") || IsElement(node, "w", "object"))
    FindVmlShapeId(node, name);
  else if (IsElement(node, "w", "drawing"))
    FindDrawingShapeId(node, name);
}

// --- The picture made from an element.

CPicture::CPicture(xmlNode* node, const PlacementArea* page) : CPicture() {
  if (page) fPlacement = *page;
  ParseXML(node);
}

void CPicture::HeaderFooterFlag(xmlNode* node, char** shapeText) {
  bool inHeaderOrFooter = FindAncestor(node, "w", "hdr", 0) || FindAncestor(node, "w", "ftr", 0);
  AppendShapeText(shapeText, inHeaderOrFooter ? "\\shpfhdr1" : "\\shpfhdr0");
}

int16_t CPicture::IsVmlShapeInline(xmlNode* element) {
  char* style = GetStringAttr(element, "style", nullptr);
  return style ? IsVmlStyleInline(style) : 0;
}

int16_t CPicture::IsInline(xmlNode* node) {
  if (IsElement(node, "w", "pict") || IsElement(node, "w", "object")) return IsVmlInline(node);
  if (IsElement(node, "w", "drawing")) return IsDrawingInline(node);
  return 0;
}

int16_t CPicture::IsDrawingInline(xmlNode* node) {
  return IsElement(FirstElementChild(node), "wp", "inline") ? 1 : 0;
}

int16_t CPicture::IsVmlInline(xmlNode* node) {
  if (IsElement(FirstElementChild(node), "v", "group")) return 0;
  for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
    if (IsVmlDrawingShape(child)) return IsVmlShapeInline(child);
  return 0;
}

void CPicture::Convert(xmlNode* node, PictureConversion* state) {
  if (IsElement(node, "w", "pict") || IsElement(node, "w", "object"))
    ConvertVml(node, state);
  else if (IsElement(node, "w", "drawing"))
    ConvertDrawing(node, state);
}

// --- Picture bytes.

void CPicture::ReadBinData(xmlNode* binData, uint8_t** data, int32_t* length, char* name, PictureSize* size) {
  xmlChar* text = xmlNodeGetContent(binData);
  try {
    uint8_t* bytes = nullptr;
    uint32_t count = 0;
    if (text) {
      DecodeBase64(reinterpret_cast<const char*>(text), uint32_t(std::strlen(reinterpret_cast<char*>(text))),
                   &bytes, &count);
    }
    ReplaceBytes(data, length, bytes, count);
    if (*data) {
      int16_t found = 0;
      char* given = GetStringAttr(binData, "name", &found);
      if (found && given) {
        size_t n = std::strlen(given);
        if (n >= kNameBufferSize) n = kNameBufferSize - 2;
        std::memcpy(name, given, n);
        name[n] = 0;
        SniffPictureKind(*data, *length, size);
      }
    }
  } catch (...) {
    xmlFree(text);
    throw;
  }
  xmlFree(text);
}

// Walks the w:binData children of parent: the index-th is read. Returns 1 once
// one was read; counter counts those passed over.
static int16_t ReadIndexedBinData(CPicture* picture, xmlNode* parent, int16_t* counter, int16_t index,
                                  uint8_t** data, int32_t* length, char* name, PictureSize* size,
                                  xmlNode** lastShape) {
  int16_t read = 0;
  for (xmlNode* child = parent->children; child; child = child->next) {
    if (IsElement(child, "w", "binData")) {
      if (!read && *counter == index) {
        picture->ReadBinData(child, data, length, name, size);
        read = 1;
      } else if (!read) {
        (*counter)++;
      }
    } else if (lastShape && IsElement(child, "v", "shape")) {
      *lastShape = child;
    }
  }
  return read;
}

// The first v:imagedata below the siblings from node on, in document order;
// the content of a text box (w:txbxContent) is the text's, not the shape's,
// and is not searched.
static xmlNode* FindOwnImageData(xmlNode* node) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (IsElement(node, "v", "imagedata")) return node;
    if (IsElement(node, "w", "txbxContent")) continue;
    if (xmlNode* found = FindOwnImageData(node->children)) return found;
  }
  return nullptr;
}

// The target of the relationship that the attribute names, when that
// relationship is external; null otherwise. The text is the table's.
static const char* ExternalTarget(xmlNode* element, const char* attribute) {
  if (!element || !gRelationshipsTable) return nullptr;
  int16_t found = 0;
  char* id = GetStringAttr(element, attribute, &found);
  if (!found || !id) return nullptr;
  char relationship[kStringAttrMax + 1];
  std::strcpy(relationship, id);
  int16_t internal = 1;
  char* target = nullptr;
  if (gRelationshipsTable->GetTarget(relationship, &internal, &target) != 1 || internal != 0) return nullptr;
  return target && target[0] ? target : nullptr;
}

// The target of the picture that a w:pict, w:object or w:drawing links to
// instead of holding it: a blip's "link" or "embed" relationship, or a
// v:imagedata's "id" one, when it is external. Null for none.
static const char* LinkedTarget(xmlNode* node) {
  if (IsElement(node, "w", "drawing")) {
    xmlNode* pic = FindElement(node->children, "pic", "pic", 1);
    for (xmlNode* fill = pic ? pic->children : nullptr; fill; fill = fill->next) {
      if (!IsElement(fill, "pic", "blipFill")) continue;
      for (xmlNode* blip = fill->children; blip; blip = blip->next) {
        if (!IsElement(blip, "a", "blip")) continue;
        if (const char* target = ExternalTarget(blip, "link")) return target;
        if (const char* target = ExternalTarget(blip, "embed")) return target;
      }
    }
    return nullptr;
  }
  if (!IsElement(node, "w", "pict") && !IsElement(node, "w", "object")) return nullptr;
  xmlNode* element = node;
  xmlNode* first = FirstElementChild(node);
  if (IsElement(first, "v", "group")) element = first;
  return ExternalTarget(FindOwnImageData(element->children), "id");
}

void CPicture::GetVmlPicture(xmlNode* node, uint8_t** data, int32_t* length, char* name, PictureSize* size,
                             int16_t index) {
  xmlNode* element = node;
  xmlNode* first = FirstElementChild(node);
  if (IsElement(first, "v", "group")) element = first;
  int16_t counter = 0;
  xmlNode* lastShape = nullptr;
  int16_t read = ReadIndexedBinData(this, element, &counter, index, data, length, name, size, &lastShape);
  if (!read && counter == index && lastShape)
    read = ReadIndexedBinData(this, lastShape, &counter, index, data, length, name, size, nullptr);
  if (read) return;
  xmlNode* imageData = FindOwnImageData(element->children);
  int16_t found = 0;
  char* id = imageData ? GetStringAttr(imageData, "id", &found) : nullptr;
  if (!found || !id) return;
  char relationship[kStringAttrMax + 1];
  std::strcpy(relationship, id);
  ReadPicturePart(this, relationship, data, length, size);
}

int16_t CPicture::ReadBlip(xmlNode* blip, uint8_t** data, int32_t* length, char*, PictureSize* size,
                           int16_t) {
  int16_t found = 0;
  char* id = GetStringAttr(blip, "embed", &found);
  if (!found || !id) return 0;
  char relationship[kStringAttrMax + 1];
  std::strcpy(relationship, id);
  return ReadPicturePart(this, relationship, data, length, size);
}

void CPicture::GetDrawingPicture(xmlNode* node, uint8_t** data, int32_t* length, char* name,
                                 PictureSize* size, int16_t index) {
  xmlNode* pic = FindElement(node ? node->children : nullptr, "pic", "pic", 1);
  if (!pic) return;
  for (xmlNode* fill = pic->children; fill; fill = fill->next) {
    if (!IsElement(fill, "pic", "blipFill")) continue;
    for (xmlNode* blip = fill->children; blip; blip = blip->next)
      if (IsElement(blip, "a", "blip")) ReadBlip(blip, data, length, name, size, index);
  }
}

void CPicture::GetPicture(xmlNode* node, uint8_t** data, int32_t* length, char* name, PictureSize* size,
                          int16_t index) {
  if (IsElement(node, "w", "pict") || IsElement(node, "w", "object")) {
    GetVmlPicture(node, data, length, name, size, index);
    if (IsElement(node, "w", "object") && size->height == 0 && size->width == 0) {
      int16_t found = 0;
      int32_t width = GetMeasureAttr(node, "dxaOrig", &found, MeasureUnit::kTwips);
      if (found) size->width = width;
      int32_t height = GetMeasureAttr(node, "dyaOrig", &found, MeasureUnit::kTwips);
      if (found) size->height = height;
    }
  } else if (IsElement(node, "w", "drawing")) {
    GetDrawingPicture(node, data, length, name, size, index);
  }
}

void CPicture::ParseXML(xmlNode* node) {
  PictureConversion state;
  std::memset(&state, 0, sizeof state);
  uint8_t* bytes = nullptr;
  int32_t byteCount = 0;
  bool accepted = false;
  try {
    state.shapeText = NewText(kShapeTextCapacity);
    state.propertyText = NewText(kPropertyTextCapacity);
    state.textBoxText = NewText(kTextBoxTextCapacity);
    state.isInline = IsInline(node);
    FindShapeId(node, &fName);
    Convert(node, &state);

    bool plainPicture = state.plainPicture == kPictureOnly;
    if (!plainPicture && state.shapeText[0]) {
      int32_t textLength = int32_t(ShapeTextLength(state.shapeText));
      fFlag = 1;
      fRect = state.shapeRect;
      fOriginalRect = WidenRect(fRect);
      fCropRect = state.cropRect;
      void* fitted = ResizeBlock(state.shapeText, uint64_t(textLength) + 1, __LINE__, kUnit);
      if (fitted) state.shapeText = static_cast<char*>(fitted);
      fRTFData = state.shapeText;
      fRTFLength = textLength;
      state.shapeText = nullptr;
    }
    FreeAndNull(&state.shapeText, __LINE__, kUnit);

    if (state.pictureCount >= 1 || plainPicture) {
      char name[kNameBufferSize] = {0};
      PictureSize size;
      ClearSize(&size);
      GetPicture(node, &bytes, &byteCount, name, &size, 0);
      // RTF has no GIF: one is written as the PNG of its first frame, or
      // left out as other pictures that do not decode are. A GIF part was
      // made PNG as it was read.
      if (size.kind == kPictureGif && gGifsMadePng) MakeGifPng(this, &bytes, &byteCount, &size);
      const bool inFile = fPictureFile && !(bytes && byteCount > 0);
      if ((bytes && byteCount > 0) || inFile) {
        const LongRect own = SizeRect(size);
        bool ownSize =
            plainPicture ? (own.bottom != 0 && own.right != 0) : (own.bottom != 0 || own.right != 0);
        fType = size.kind;
        if (IsEmptyRect(state.shapeRect)) {
          // Shown at its own size, which the frame holds in proportion.
          fRect = HeldRect(own);
          fOriginalRect = own;
        } else {
          fRect = state.shapeRect;
          fOriginalRect = ownSize ? own : WidenRect(fRect);
        }
        fCropRect = state.cropRect;
        if (!inFile) {
          FreeAndNull(&fPictureData, __LINE__, kUnit);
          FreeAndNull(&fPictureFile, __LINE__, kUnit);
          fPictureData = bytes;
          fPictureLength = byteCount;
          bytes = nullptr;
        }
        accepted = true;
      } else if (const char* link = LinkedTarget(node)) {
        // A linked picture keeps its target and the frame it is shown in.
        char* copy = DuplicateString(link);
        ThrowIfNull(copy, __LINE__, kUnit);
        FreeAndNull(&fLink, __LINE__, kUnit);
        fLink = copy;
        fType = 0;
        fRect = IsEmptyRect(state.shapeRect) ? HeldRect(SizeRect(size)) : state.shapeRect;
        fOriginalRect = WidenRect(fRect);
        fCropRect = state.cropRect;
      }
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  // A side file taken before a failure is no picture's.
  if (!accepted && fPictureFile) {
    FreeAndNull(&fPictureFile, __LINE__, kUnit);
    fPictureLength = 0;
  }
  FreeAndNull(&bytes, __LINE__, kUnit);
  FreeAndNull(&state.shapeText, __LINE__, kUnit);
  FreeAndNull(&state.propertyText, __LINE__, kUnit);
  FreeAndNull(&state.textBoxText, __LINE__, kUnit);
}
