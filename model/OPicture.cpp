// CPicture: the object, its copy, its stored form, and DuplicateForm.
#include "model/OPicture.h"

#include <cstring>

#include "foundation/OEscape.h"
#include "foundation/OFail.h"
#include "model/OPictureBytes.h"

static const char kUnit[] = "OPicture";

namespace {

const char kPictureData[] = "PIC-DATA";
const char kShapeText[] = "RTF-DATA";

// A heap copy of length bytes, with room for extra zero bytes after them.
template <typename T>
T* CopyBytes(const void* bytes, int32_t length, int32_t extra) {
  void* block = NewBlock(uint64_t(length) + uint64_t(extra), __LINE__, kUnit);
  ThrowIfNull(block, __LINE__, kUnit);
  std::memcpy(block, bytes, size_t(length));
  if (extra > 0) std::memset(static_cast<uint8_t*>(block) + length, 0, size_t(extra));
  return static_cast<T*>(block);
}

// Appends length bytes as a new child name, in Base64 lines.
void StoreChild(CStream* element, const char* name, const void* bytes, int32_t length) {
  char* text = nullptr;
  uint32_t textLength = 0;
  EncodeBase64(bytes, uint32_t(length), &text, &textLength);
  try {
    CStream child(element, name, 1);
    ThrowIfError(child.SetContent(text, int32_t(textLength)), __LINE__, kUnit);
  } catch (...) {
    FreeAndNull(&text, __LINE__, kUnit);
    throw;
  }
  FreeAndNull(&text, __LINE__, kUnit);
}

// The decoded bytes of the child name, followed by one NUL the length does not
// count; null and 0 when the child is missing, empty or cannot be read.
uint8_t* RestoreChild(CStream* element, const char* name, int32_t* length) {
  *length = 0;
  char* text = nullptr;
  uint8_t* bytes = nullptr;
  try {
    CStream child(element, name, 0);
    int32_t textLength = 0;
    ThrowIfError(child.GetContent(&text, &textLength), __LINE__, kUnit);
    if (text) {
      uint32_t byteCount = 0;
      DecodeBase64(text, uint32_t(textLength), &bytes, &byteCount);
      if (byteCount == 0 || byteCount > 0x7FFFFFFE) {
        FreeAndNull(&bytes, __LINE__, kUnit);
      } else {
        if (BlockSize(bytes) < int64_t(byteCount) + 1) {
          void* grown = ResizeBlock(bytes, uint64_t(byteCount) + 1, __LINE__, kUnit);
          if (!grown) FreeAndNull(&bytes, __LINE__, kUnit);
          ThrowIfNull(grown, __LINE__, kUnit);
          bytes = static_cast<uint8_t*>(grown);
        }
        bytes[byteCount] = 0;
        *length = int32_t(byteCount);
      }
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    FreeAndNull(&bytes, __LINE__, kUnit);
    *length = 0;
  }
  FreeAndNull(&text, __LINE__, kUnit);
  return bytes;
}

}  // namespace

CPicture::CPicture()
    : fName(nullptr),
      fFlag(0),
      fType(0),
      fRect{0, 0, 0, 0},
      fOriginalRect{0, 0, 0, 0},
      fCropRect{0, 0, 0, 0},
      fPictureLength(0),
      fRTFLength(0),
      fPictureData(nullptr),
      fRTFData(nullptr) {}

CPicture::CPicture(CStream* element) : CPicture() { Restore(element); }

CPicture::CPicture(const CPicture& other) : CPicture() {
  try {
    if (other.fName) {
      fName = DuplicateString(other.fName);
      ThrowIfNull(fName, __LINE__, kUnit);
    }
    fFlag = other.fFlag;
    fType = other.fType;
    fRect = other.fRect;
    fOriginalRect = other.fOriginalRect;
    fCropRect = other.fCropRect;
    if (other.fPictureLength > 0 && other.fPictureData) {
      fPictureData = CopyBytes<uint8_t>(other.fPictureData, other.fPictureLength, 0);
      fPictureLength = other.fPictureLength;
    }
    if (other.fRTFLength > 0 && other.fRTFData) {
      fRTFData = CopyBytes<char>(other.fRTFData, other.fRTFLength, 1);
      fRTFLength = other.fRTFLength;
    }
  } catch (...) {
    FreeAndNull(&fName, __LINE__, kUnit);
    FreeAndNull(&fPictureData, __LINE__, kUnit);
    FreeAndNull(&fRTFData, __LINE__, kUnit);
    throw;
  }
}

CPicture::~CPicture() {
  FreeAndNull(&fName, __LINE__, kUnit);
  FreeAndNull(&fPictureData, __LINE__, kUnit);
  FreeAndNull(&fRTFData, __LINE__, kUnit);
}

const char* CPicture::GetName() { return fName; }
int16_t CPicture::GetFlag() { return fFlag; }
int16_t CPicture::GetType() { return fType; }
Rect* CPicture::GetRect() { return &fRect; }
Rect* CPicture::GetOriginalRect() { return &fOriginalRect; }
Rect* CPicture::GetCropRect() { return &fCropRect; }
int32_t CPicture::GetPictureDataLength() { return fPictureLength; }
int32_t CPicture::GetRTFDataLength() { return fRTFLength; }
uint8_t* CPicture::GetPictureData() { return fPictureData; }
char* CPicture::GetRTFData() { return fRTFData; }

void CPicture::SetPictureData(const void* data, int32_t length, const Rect* rect, const Rect* originalRect,
                              const Rect* cropRect, int16_t compressed) {
  FreeAndNull(&fPictureData, __LINE__, kUnit);
  fPictureLength = 0;
  if (data && length > 0) {
    if (compressed == 1) {
      int64_t capacity = int64_t(length) * 10;
      ThrowIfError(capacity > 0x7FFFFFFF ? kNoMemory : 0, __LINE__, kUnit);
      void* block = NewBlock(uint64_t(capacity), __LINE__, kUnit);
      ThrowIfNull(block, __LINE__, kUnit);
      int32_t inflated = InflateBuffer(data, block, length, int32_t(capacity));
      if (inflated > 0) {
        fPictureData = static_cast<uint8_t*>(block);
        fPictureLength = inflated;
      } else {
        FreeAndNull(&block, __LINE__, kUnit);
      }
    } else {
      fPictureData = CopyBytes<uint8_t>(data, length, 0);
      fPictureLength = length;
    }
  }
  CopyRect(&fRect, rect);
  CopyRect(&fOriginalRect, originalRect);
  CopyRect(&fCropRect, cropRect);
}

int16_t CPicture::Restore(CStream* element) {
  try {
    ThrowIfNull(element, __LINE__, kUnit);
    ThrowIfError(
        element->Read(nullptr, nullptr, "fName %r fFlag %d fType %d fRect %R fOriginalRect %R fCropRect %R",
                      {&fName, &fFlag, &fType, &fRect, &fOriginalRect, &fCropRect}),
        __LINE__, kUnit);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  int32_t length = 0;
  uint8_t* bytes = RestoreChild(element, kPictureData, &length);
  if (bytes) {
    FreeAndNull(&fPictureData, __LINE__, kUnit);
    fPictureData = bytes;
    fPictureLength = length;
  }
  bytes = RestoreChild(element, kShapeText, &length);
  if (bytes) {
    FreeAndNull(&fRTFData, __LINE__, kUnit);
    fRTFData = reinterpret_cast<char*>(bytes);
    fRTFLength = length;
  }
  return 0;
}

int16_t CPicture::Store(CStream* element) {
  try {
    ThrowIfNull(element, __LINE__, kUnit);
    if (fName) {
      ThrowIfError(
          element->Write(nullptr, 0, "fName %r fFlag %d fType %d fRect %R fOriginalRect %R fCropRect %R",
                         {fName, &fFlag, &fType, &fRect, &fOriginalRect, &fCropRect}),
          __LINE__, kUnit);
    } else {
      ThrowIfError(element->Write(nullptr, 0, "fFlag %d fType %d fRect %R fOriginalRect %R fCropRect %R",
                                  {&fFlag, &fType, &fRect, &fOriginalRect, &fCropRect}),
                   __LINE__, kUnit);
    }
    if (fPictureLength > 0 && fPictureData) StoreChild(element, kPictureData, fPictureData, fPictureLength);
    if (fRTFLength > 0 && fRTFData) StoreChild(element, kShapeText, fRTFData, fRTFLength);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

int16_t CPicture::ReservedA(void*) { return kInvalid; }

int16_t CPicture::ReservedB(void*, void*) { return kInvalid; }

Form* DuplicateForm(Form* dst, const Form* src) {
  CopyForm(dst, src);
  if (src->picData) {
    // Until the copy exists the destination must not share the source's picture.
    dst->picData = nullptr;
    dst->picData = new CPicture(*src->picData);
  }
  return dst;
}
