// CPicture: the object, its copy, its stored form, and DuplicateForm.
#include "model/OPicture.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/OArrays.h"
#include "foundation/OEscape.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "model/OPictureBytes.h"

// Holds a picture's bytes, shape text, link and rectangles, and moves them to and from an element
// of the intermediate XML. Picture bytes sit either in memory or in a side file known by name;
// setting one form releases the other, and ReadPictureBytes serves both. Store writes the bytes as
// a Base64 child or the side file's name as an attribute, and Restore reads back what Store wrote.
// The side files are noted in one list shared by all pictures, so a picture does not delete its
// file: DeletePictureFiles does, unless KeepPictureFiles has emptied the list first.
static const char kUnit[] = "OPicture";

namespace {

// Store and Restore must agree on these child names; a changed name would leave the bytes of
// documents already stored unread.
const char kPictureData[] = "PIC-DATA";
const char kShapeText[] = "RTF-DATA";

// The side files made since DeletePictureFiles or KeepPictureFiles, by name.
std::vector<std::string>& PictureFiles() {
  // A static inside the function is constructed at its first use, so the list is ready whichever
  // code asks first.
  static std::vector<std::string> files;
  return files;
}

CFile* OpenPictureFile(const char* name, uint32_t access) {
  return new CFile(name, gTempFolder, kAnyFileType, kAnyFileType, 1, 0, access, access);
}

// A name that Restore takes: one of gTempFolder's own files, no path.
bool IsPictureFileName(const char* name) {
  // The name comes from the stored element and is null when the attribute was absent. Names that
  // stand for a folder or contain a separator are refused, since they could lead out of the
  // temporary folder. Whether the file exists shows later, in ReadPictureBytes.
  return name && name[0] && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
         !std::strchr(name, kPathSeparator);
}

// A heap copy of length bytes, with room for extra zero bytes after them.
template <typename T>
T* CopyBytes(const void* bytes, int32_t length, int32_t extra) {
  // The sum is made in 64 bits, because the largest int32_t length plus one would overflow in 32.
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
    // The Base64 text belongs to this function, so it is freed before the failure goes on to
    // Store, which turns a CFail into its code.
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
  // A missing child is answered without a raise.
  if (!element || !element->element || !element->CStream::FindChild(element->element->children, name))
    return nullptr;
  try {
    CStream child(element, name, 0);
    int32_t textLength = 0;
    ThrowIfError(child.GetContent(&text, &textLength), __LINE__, kUnit);
    if (text) {
      uint32_t byteCount = 0;
      DecodeBase64(text, uint32_t(textLength), &bytes, &byteCount);
      // The upper limit leaves room for the extra NUL: 0x7FFFFFFE bytes plus one still fit an
      // int32_t. An empty result is freed, so the caller gets null and not a block of length 0.
      if (byteCount == 0 || byteCount > 0x7FFFFFFE) {
        FreeAndNull(&bytes, __LINE__, kUnit);
      } else {
        // The decoder's block may already have a spare byte; it is resized when it has none.
        if (BlockSize(bytes) < int64_t(byteCount) + 1) {
          void* grown = ResizeBlock(bytes, uint64_t(byteCount) + 1, __LINE__, kUnit);
          // A failed resize is followed by a raise, so the old block is freed and nulled first;
          // the handler below then finds null.
          if (!grown) FreeAndNull(&bytes, __LINE__, kUnit);
          ThrowIfNull(grown, __LINE__, kUnit);
          bytes = static_cast<uint8_t*>(grown);
        }
        // The NUL lets the shape text be used as a C string.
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
      fRTFData(nullptr),
      fPictureFile(nullptr),
      fLink(nullptr) {}

// Restore's result is dropped, so a caller does not learn here that the attributes failed; the
// fields then keep what was read up to that point.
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
    // Each length is set after its block exists, so a length above 0 does not stand without its
    // bytes. A source with a length but neither a block nor a file gives a copy of length 0.
    if (other.fPictureLength > 0 && other.fPictureData) {
      fPictureData = CopyBytes<uint8_t>(other.fPictureData, other.fPictureLength, 0);
      fPictureLength = other.fPictureLength;
    } else if (other.fPictureLength > 0 && other.fPictureFile) {
      // The copy reads the same side file, which the conversion owns.
      fPictureFile = DuplicateString(other.fPictureFile);
      ThrowIfNull(fPictureFile, __LINE__, kUnit);
      fPictureLength = other.fPictureLength;
    }
    if (other.fRTFLength > 0 && other.fRTFData) {
      // The extra byte is the closing NUL, which fRTFLength does not count.
      fRTFData = CopyBytes<char>(other.fRTFData, other.fRTFLength, 1);
      fRTFLength = other.fRTFLength;
    }
    if (other.fLink) {
      fLink = DuplicateString(other.fLink);
      ThrowIfNull(fLink, __LINE__, kUnit);
    }
  } catch (...) {
    // The delegated constructor has finished, so C++ also runs the destructor when this body
    // raises. The pointers must therefore be nulled as they are freed, or the destructor would
    // free them a second time.
    FreeAndNull(&fName, __LINE__, kUnit);
    FreeAndNull(&fPictureData, __LINE__, kUnit);
    FreeAndNull(&fRTFData, __LINE__, kUnit);
    FreeAndNull(&fPictureFile, __LINE__, kUnit);
    FreeAndNull(&fLink, __LINE__, kUnit);
    throw;
  }
}

CPicture::~CPicture() {
  FreeAndNull(&fName, __LINE__, kUnit);
  FreeAndNull(&fPictureData, __LINE__, kUnit);
  FreeAndNull(&fRTFData, __LINE__, kUnit);
  FreeAndNull(&fPictureFile, __LINE__, kUnit);
  FreeAndNull(&fLink, __LINE__, kUnit);
}

const char* CPicture::GetName() { return fName; }
int16_t CPicture::GetFlag() { return fFlag; }
int16_t CPicture::GetType() { return fType; }
Rect* CPicture::GetRect() { return &fRect; }
LongRect* CPicture::GetOriginalRect() { return &fOriginalRect; }
Rect* CPicture::GetCropRect() { return &fCropRect; }
int32_t CPicture::GetPictureDataLength() { return fPictureLength; }
int32_t CPicture::GetRTFDataLength() { return fRTFLength; }
uint8_t* CPicture::GetPictureData() { return fPictureData; }
char* CPicture::GetRTFData() { return fRTFData; }

bool CPicture::HasPictureBytes() const { return fPictureLength > 0 && (fPictureData || fPictureFile); }

// Bytes in memory go to take in a single call. A side file is read through one reused buffer, so
// take must copy whatever it wants to keep after it returns.
void CPicture::ReadPictureBytes(const std::function<void(const uint8_t*, int32_t)>& take) const {
  if (!HasPictureBytes()) return;
  if (fPictureData) {
    take(fPictureData, fPictureLength);
    return;
  }
  CFile* file = OpenPictureFile(fPictureFile, GENERIC_READ);
  uint8_t* piece = nullptr;
  // Releases the buffer and the file on every way out, including a raise from take.
  ScopeExit release([&] {
    FreeAndNull(&piece, __LINE__, kUnit);
    Dispose(&file);
  });
  ThrowIfError(file->Open(), __LINE__, kUnit);
  uint32_t size = 0;
  ThrowIfError(file->GetSize(&size), __LINE__, kUnit);
  // The length was noted when the file was made or stored; a file of another size is refused
  // before take sees any of it.
  if (size != uint32_t(fPictureLength)) Throw(kInvalid, __LINE__, kUnit);
  // The buffer is no larger than the picture needs. For 2,500,000 bytes room is 1,048,576, and the
  // steps are 1,048,576, 1,048,576 and 402,848.
  const int32_t room = fPictureLength < kInlinePictureBytes ? fPictureLength : kInlinePictureBytes;
  piece = static_cast<uint8_t*>(NewBlock(uint64_t(room), __LINE__, kUnit));
  ThrowIfNull(piece, __LINE__, kUnit);
  for (int32_t done = 0; done < fPictureLength;) {
    const int32_t step = fPictureLength - done < room ? fPictureLength - done : room;
    // The offset counts from the start of the file, so each read stands on its own and does not
    // rely on a file position.
    ThrowIfError(file->Read(piece, uint32_t(step), FILE_BEGIN, done), __LINE__, kUnit);
    take(piece, step);
    done += step;
  }
}

void CPicture::SetPictureFile(const char* name, int32_t length) {
  // Copied before anything is released, so a failure leaves the picture as it was, and name may
  // even be the current fPictureFile.
  char* copy = DuplicateString(name);
  ThrowIfNull(copy, __LINE__, kUnit);
  FreeAndNull(&fPictureData, __LINE__, kUnit);
  FreeAndNull(&fPictureFile, __LINE__, kUnit);
  fPictureFile = copy;
  fPictureLength = length > 0 ? length : 0;
}

CFile* CreatePictureFile() {
  CFile* file =
      new CFile(kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ | GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE);
  try {
    ThrowIfError(file->Create(0), __LINE__, kUnit);
    char name[256];
    UniNameToC(file->GetName(), name);
    // Noted between Create and Open: if opening fails, the file exists already and
    // DeletePictureFiles still finds it.
    PictureFiles().emplace_back(name);
    ThrowIfError(file->Open(), __LINE__, kUnit);
  } catch (...) {
    Dispose(&file);
    throw;
  }
  return file;
}

void DeletePictureFiles() {
  for (const std::string& name : PictureFiles()) {
    CFile* file = OpenPictureFile(name.c_str(), GENERIC_READ);
    // Nothing checks the outcome of the deletion here, and the list is emptied afterwards, so a
    // file is tried once.
    file->Delete();
    Dispose(&file);
  }
  PictureFiles().clear();
}

void KeepPictureFiles() { PictureFiles().clear(); }

void CPicture::SetPictureData(const void* data, int32_t length, const Rect* rect,
                              const LongRect* originalRect, const Rect* cropRect, int16_t compressed) {
  // The old bytes go first, so data must not point into this picture's own block. A raise further
  // down leaves the picture without bytes and with its former rectangles.
  FreeAndNull(&fPictureData, __LINE__, kUnit);
  FreeAndNull(&fPictureFile, __LINE__, kUnit);
  fPictureLength = 0;
  if (data && length > 0) {
    if (compressed == 1) {
      // The inflated size is not known beforehand, so ten times the input is reserved: 5,000 bytes
      // get 50,000. The product is made in 64 bits, and an input above 214,748,364 bytes raises
      // kNoMemory because its capacity would not fit an int32_t.
      int64_t capacity = int64_t(length) * 10;
      ThrowIfError(capacity > 0x7FFFFFFF ? kNoMemory : 0, __LINE__, kUnit);
      void* block = NewBlock(uint64_t(capacity), __LINE__, kUnit);
      ThrowIfNull(block, __LINE__, kUnit);
      int32_t inflated = InflateBuffer(data, block, length, int32_t(capacity));
      if (inflated > 0) {
        // The block keeps its full capacity, so its size can exceed fPictureLength; the length is
        // what counts.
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
  // The rectangles are taken even when there were no usable bytes.
  CopyRect(&fRect, rect);
  fOriginalRect = *originalRect;
  CopyRect(&fCropRect, cropRect);
}

int16_t CPicture::Restore(CStream* element) {
  // The attributes are the one part whose failure ends Restore with a code. The side file, the
  // link and the children are optional: their failures are traced and the rest is still read.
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
  char* file = nullptr;
  try {
    // Read apart from the first group because Store writes this pair just for a picture with a
    // side file.
    ThrowIfError(element->Read(nullptr, nullptr, "fPictureFile %r fPictureLength %l", {&file, &length}),
                 __LINE__, kUnit);
    if (IsPictureFileName(file) && length > 0) SetPictureFile(file, length);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  FreeAndNull(&file, __LINE__, kUnit);
  char* link = nullptr;
  try {
    ThrowIfError(element->Read(nullptr, nullptr, "fLink %r", {&link}), __LINE__, kUnit);
    if (link && link[0]) {
      FreeAndNull(&fLink, __LINE__, kUnit);
      // The picture takes the text over, and link is nulled so that the release below does not
      // free it.
      fLink = link;
      link = nullptr;
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  FreeAndNull(&link, __LINE__, kUnit);
  // An accepted side file takes precedence, and the child with the bytes is then not looked for.
  // This keeps fPictureData null while fPictureFile is set.
  uint8_t* bytes = fPictureFile ? nullptr : RestoreChild(element, kPictureData, &length);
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
    // A null name has no text to write, so the second form leaves the attribute out; Restore then
    // finds no name.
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
    // Bytes in memory are stored in the element itself. For a side file the name and length are
    // enough, so the file must still exist when the picture is read back and used.
    if (fPictureLength > 0 && fPictureData) {
      StoreChild(element, kPictureData, fPictureData, fPictureLength);
    } else if (fPictureLength > 0 && fPictureFile) {
      ThrowIfError(
          element->Write(nullptr, 0, "fPictureFile %r fPictureLength %l", {fPictureFile, &fPictureLength}),
          __LINE__, kUnit);
    }
    if (fRTFLength > 0 && fRTFData) StoreChild(element, kShapeText, fRTFData, fRTFLength);
    if (fLink) ThrowIfError(element->Write(nullptr, 0, "fLink %r", {fLink}), __LINE__, kUnit);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

int16_t CPicture::ReservedA(void*) { return kInvalid; }

int16_t CPicture::ReservedB(void*, void*) { return kInvalid; }

// CopyForm copies the pointer as it stands, so the picture is replaced by one made with the copy
// constructor. Both forms can then release their own, though a side file stays common to the two.
Form* DuplicateForm(Form* dst, const Form* src) {
  CopyForm(dst, src);
  if (src->picData) {
    // Until the copy exists the destination must not share the source's picture.
    dst->picData = nullptr;
    dst->picData = new CPicture(*src->picData);
  }
  return dst;
}
