// The kinds of picture bytes that CPicture recognises by their leading bytes,
// and the record its kind test fills with the kind and, for JPEG, PNG and
// placeable metafiles, the picture's own size. The test itself and the size
// readers are operations of CPicture (model/OPicture.h).
#pragma once

#include <cstdint>

// 0 is not recognised; 4 and 5 are not used.
constexpr int16_t kPictureBmp = 1;
constexpr int16_t kPictureDib = 2;
constexpr int16_t kPictureEmf = 3;
constexpr int16_t kPictureGif = 6;
constexpr int16_t kPictureJpeg = 7;
constexpr int16_t kPictureMacPict = 8;
constexpr int16_t kPicturePng = 9;
constexpr int16_t kPictureTiff = 10;
constexpr int16_t kPictureWmfPlaceable = 11;
constexpr int16_t kPictureWmf = 12;
constexpr int16_t kPictureRiff = 13;
constexpr int16_t kPictureCineon = 14;
constexpr int16_t kPictureDicom = 15;
constexpr int16_t kPictureDpx = 16;
constexpr int16_t kPictureEps = 17;
constexpr int16_t kPictureDfax = 18;
constexpr int16_t kPictureFits = 19;
constexpr int16_t kPictureOle = 20;
constexpr int16_t kPictureHtml = 21;
constexpr int16_t kPictureJp2 = 22;
constexpr int16_t kPictureJ2k = 23;
constexpr int16_t kPictureMpeg = 24;
constexpr int16_t kPicturePhotoCd = 25;
constexpr int16_t kPicturePcl = 26;
constexpr int16_t kPicturePcx = 27;
constexpr int16_t kPicturePdf = 28;
constexpr int16_t kPicturePostScript = 29;
constexpr int16_t kPicturePhotoshop = 30;
constexpr int16_t kPictureSunRaster = 31;

struct PictureSize {
  int16_t kind;         // 0 when not recognised
  int32_t height;       // twips; 0 when the kind has no size reader
  int32_t width;        // twips; 0 when the kind has no size reader
  uint16_t yDensity;    // of a JPEG with JFIF data, else 0
  uint16_t xDensity;    // of a JPEG with JFIF data, else 0
  int16_t densityUnit;  // 1 per inch, 2 per centimetre, else 0
  int16_t reserved[3];  // always 0
};
