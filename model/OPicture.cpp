// CPicture.
#include "model/OPicture.h"

static const char kUnit[] = "OPicture";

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

CPicture::~CPicture() {
  FreeAndNull(&fName, __LINE__, kUnit);
  FreeAndNull(&fPictureData, __LINE__, kUnit);
  FreeAndNull(&fRTFData, __LINE__, kUnit);
}
