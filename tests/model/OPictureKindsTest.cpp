// Picture kinds sniffed from their first bytes, with the sizes of PNG, JPEG and
// placeable WMF; unreadable JPEG headers, too little data, and kinds by extension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "model/OPicture.h"
#include "model/OPictureKinds.h"
#include "tests/model/OPictureTestSupport.h"

namespace {

// Sets the length to exactly count: short input is filled with zeros, longer input is cut. The PNG
// row uses it to stretch the 8 signature bytes to 30, so there is room for a header but no IHDR in
// it.
Bytes Padded(Bytes bytes, size_t count) {
  bytes.resize(count, 0);
  return bytes;
}

// Places text behind offset spaces and fills up with zeros. The count is the total size, not the
// number of zeros: At(128, "dicm", 133) gives 128 spaces, 4 letters and a single zero. A count
// that ends within the text cuts it.
Bytes At(size_t offset, const std::string& text, size_t count) {
  Bytes bytes(offset, 0x20);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.resize(count, 0);
  return bytes;
}

// One row of input and expected record. Rows that stop after height expect all three density
// fields to be 0, and a kind of 0 means that no signature matched.
struct KindCase {
  const char* name;
  Bytes bytes;
  int16_t kind;
  int32_t width;
  int32_t height;
  int16_t densityUnit = 0;
  uint16_t xDensity = 0;
  uint16_t yDensity = 0;
};

TEST(PictureKinds, SignaturesAndSizes) {
  // Sizes are in twips, 1440 to the inch. 300 pixels at 300 per inch give 1440; at 118 per
  // centimetre they give 1441.3, cut to 1441. Without a usable density a pixel counts 20 twips,
  // and each axis decides for itself: density 0 by 150 gives 6000 by 1440. A WMF side of 2880 at
  // 576 per inch gives 2880 * 1440 / 576 = 7200. Byte strings with a zero inside need the
  // std::string constructor with a length, because a plain literal ends at its first zero.
  const KindCase cases[] = {
      {"PNG 100 by 50", MakePng(100, 50), kPicturePng, 2000, 1000},
      {"PNG signature without IHDR", Padded(ToBytes("\x89PNG\r\n\x1A\n"), 30), kPicturePng, 0, 0},
      {"PNG signature alone", ToBytes("\x89PNG\r\n\x1A\n"), kPicturePng, 0, 0},
      {"JPEG with JFIF density per inch", MakeJpeg(300, 150, true, 1, 300, 300), kPictureJpeg, 1440, 720, 1,
       300, 300},
      {"JPEG with JFIF density per centimetre", MakeJpeg(300, 150, true, 2, 118, 118), kPictureJpeg, 1441,
       720, 2, 118, 118},
      {"JPEG with a JFIF aspect ratio only", MakeJpeg(300, 150, true, 0, 1, 2), kPictureJpeg, 6000, 3000, 0,
       1, 2},
      {"JPEG with a density of 0", MakeJpeg(300, 150, true, 1, 0, 150), kPictureJpeg, 6000, 1440, 1, 0, 150},
      {"JPEG without JFIF", MakeJpeg(300, 150, false), kPictureJpeg, 6000, 3000},
      {"placeable WMF, 1440 per inch", MakePlaceableWmf(0, 0, 2880, 1440, 1440), kPictureWmfPlaceable, 2880,
       1440},
      {"placeable WMF, 576 per inch", MakePlaceableWmf(0, 0, 2880, 1440, 576), kPictureWmfPlaceable, 7200,
       3600},
      {"placeable WMF past 16 bits of twips", MakePlaceableWmf(0, 0, 30000, 15000, 576), kPictureWmfPlaceable,
       75000, 37500},
      {"placeable WMF, no units", MakePlaceableWmf(-100, -50, 100, 50, 0), kPictureWmfPlaceable, 200, 100},
      {"placeable WMF signature alone", ToBytes("\xD7\xCD\xC6\x9A\x00\x00\x10"), kPictureWmfPlaceable, 0, 0},
      {"EMF of 49 bytes", MakeEmf(49), kPictureEmf, 0, 0},
      {"EMF of 48 bytes", MakeEmf(48), 0, 0, 0},
      {"bare WMF", ToBytes(std::string("\x01\x00\x09\x00\x00\x03", 6)), kPictureWmf, 0, 0},
      {"gif87a in small letters", ToBytes("gif87a"), kPictureGif, 0, 0},
      {"bm", ToBytes("bm.."), kPictureBmp, 0, 0},
      {"cp", ToBytes("cp"), kPictureBmp, 0, 0},
      {"RIFF", ToBytes("RIFF...."), kPictureRiff, 0, 0},
      {"riff is not RIFF", ToBytes("riff...."), 0, 0, 0},
      {"DICM at 128", At(128, "dicm", 133), kPictureDicom, 0, 0},
      {"DICM at 128 without a byte behind", At(128, "DICM", 132), 0, 0, 0},
      {"DIB", ToBytes(std::string("\x28\x00\x00\x00", 4)), kPictureDib, 0, 0},
      {"OLE", ToBytes("\xD0\xCF\x11\xE0"), kPictureOle, 0, 0},
      {"html", ToBytes("<HTML><body>"), kPictureHtml, 0, 0},
      {"JPEG 2000 file", ToBytes(std::string("\x00\x00\x00\x0CjP  \x0D\x0A", 10)), kPictureJp2, 0, 0},
      {"PCD at 2048", At(2048, "PCD_", 2053), kPicturePhotoCd, 0, 0},
      {"PDF", ToBytes("%pdf-1.4"), kPicturePdf, 0, 0},
      {"PICT after its header", At(522, std::string("\x00\x11\x02\xFF\x0C\x00", 6), 529), kPictureMacPict, 0,
       0},
      {"PostScript", ToBytes("%!PS"), kPicturePostScript, 0, 0},
      {"PostScript behind 04", ToBytes("\x04%!PS"), kPicturePostScript, 0, 0},
      {"Photoshop", ToBytes("8bps"), kPicturePhotoshop, 0, 0},
      {"TIFF big-endian", ToBytes(std::string("MM\x00\x2A", 4)), kPictureTiff, 0, 0},
      {"TIFF little-endian", ToBytes(std::string("II\x2A\x00", 4)), kPictureTiff, 0, 0},
      {"unknown bytes", ToBytes("hello, world"), 0, 0, 0},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPicture picture;
    PictureSize size;
    // The record must be cleared first: a sniff that matches nothing leaves the kind as it was, so
    // the rows expecting 0 rely on this call.
    picture.ClearSize(&size);
    picture.SniffPictureKind(c.bytes.data(), int32_t(c.bytes.size()), &size);
    EXPECT_EQ(size.kind, c.kind);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
    EXPECT_EQ(size.densityUnit, c.densityUnit);
    EXPECT_EQ(size.xDensity, c.xDensity);
    EXPECT_EQ(size.yDensity, c.yDensity);
  }
}

TEST(PictureKinds, UnreadableJpegHeadersRaiseJpegError) {
  // Three ways to run out of data: the file ends before its frame header, it ends after a lone
  // 0xFF, or a segment announces 0x7FFF = 32767 bytes with a single byte behind its length.
  const Bytes cases[] = {
      MakeJpeg(300, 150, true, 1, 300, 300, JpegEnd::kBeforeFrame),
      Bytes{0xFF, 0xD8, 0xFF},
      Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x7F, 0xFF, 0x00},
  };
  for (const Bytes& bytes : cases) {
    CPicture picture;
    PictureSize size;
    picture.ClearSize(&size);
    // Caught by hand instead of with EXPECT_THROW, because the failure's code and unit name are
    // checked too.
    try {
      picture.SniffPictureKind(bytes.data(), int32_t(bytes.size()), &size);
      ADD_FAILURE() << "no failure raised";
    } catch (const CFail& fail) {
      EXPECT_EQ(fail.fCode, kJpegError);
      EXPECT_STREQ(fail.fUnitName, "OPicture");
    }
    // The kind is set before the size is read, so it stays JPEG although the call failed.
    EXPECT_EQ(size.kind, kPictureJpeg);
  }
  CPicture picture;
  PictureSize size;
  picture.ClearSize(&size);
  // Called directly, the JPEG reader raises on missing data, whereas SniffPictureKind returns
  // quietly for a null pointer.
  EXPECT_THROW(picture.GetJpegSize(nullptr, 0, &size), CFail);
}

TEST(PictureKinds, TooLittleDataLeavesTheRecordUntouched) {
  CPicture picture;
  PictureSize size;
  picture.ClearSize(&size);
  // Values that no sniff would produce here, so any write to the record shows. One byte, a null
  // pointer with a positive length and a negative length must each return before touching it.
  size.kind = 77;
  size.width = 5;
  const uint8_t one[] = {0xFF};
  picture.SniffPictureKind(one, 1, &size);
  picture.SniffPictureKind(nullptr, 100, &size);
  picture.SniffPictureKind(one, -4, &size);
  EXPECT_EQ(size.kind, 77);
  EXPECT_EQ(size.width, 5);
  // No signature matches: the kind keeps its value.
  const uint8_t unknown[] = {'z', 'z', 'z'};
  picture.SniffPictureKind(unknown, 3, &size);
  EXPECT_EQ(size.kind, 77);
}

// The rows fix the matching rules: capitals do not match, EMF has no entry, and "gif.png" answers
// GIF, so a match is not confined to the end of the name and GIF wins over PNG. Null and empty
// names answer 0.
TEST(PictureKinds, KindFromExtension) {
  struct Case {
    const char* name;
    int16_t kind;
  } cases[] = {
      {"image1.JPG", 0},         {"photo.jpeg", kPictureJpeg},
      {"a.jpg", kPictureJpeg},   {"x.png", kPicturePng},
      {"anim.gif", kPictureGif}, {"gif.png", kPictureGif},
      {"picture.emf", 0},        {"", 0},
  };
  CPicture picture;
  for (const Case& c : cases) EXPECT_EQ(picture.KindFromExtension(c.name), c.kind) << c.name;
  EXPECT_EQ(picture.KindFromExtension(nullptr), 0);
}

}  // namespace
