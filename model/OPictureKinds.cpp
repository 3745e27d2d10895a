// CPicture's kind test and size readers: the kind of picture bytes by their
// leading bytes, and the size of PNG, placeable metafile and JPEG pictures.
// Every reader stays inside the bytes it is given; a header that is too short
// for its fields gives no size.
#include <cstring>

#include "foundation/OFail.h"
#include "model/OPicture.h"
#include "model/OPictureBytes.h"

// Recognises a picture by walking a signature table: SniffPictureKind stores the kind of the first
// match in the caller's record, then runs the size reader that entry names. Pixel counts from PNG
// and JPEG go through the twips converters, while a metafile's box is scaled by its own units per
// inch. When no signature matches, nothing is written, so the record must have gone through
// ClearSize first if a kind of 0 is to mean not recognised. KindFromExtension stands apart and
// looks only at a name.
static const char kUnit[] = "OPicture";

namespace {

enum SizeReader : uint8_t { kNoSize, kJpegSize, kPngSize, kWmfSize };

// One signature: count bytes at offset, compared exactly or with case folded.
// The data must hold at least minimum bytes (offset + count, or one more for
// the tests at large offsets).
struct Signature {
  int32_t offset;
  const char* bytes;
  // Counted by sizeof rather than strlen, since several signatures hold zero bytes.
  int32_t count;
  bool anyCase;
  int32_t minimum;
  int16_t kind;
  SizeReader reader;
};

// The literal's closing zero is taken off, so "GIF8" at offset 0 has count 4 and minimum 4.
#define SIG(offset, text, anyCase, kind, reader) \
  { offset, text, int32_t(sizeof(text) - 1), anyCase, int32_t(offset + sizeof(text) - 1), kind, reader }
// Leaves the closing zero in the minimum: "DICM" at 128 has count 4 but needs 133 bytes.
#define SIG_AFTER(offset, text, anyCase, kind) \
  { offset, text, int32_t(sizeof(text) - 1), anyCase, int32_t(offset + sizeof(text)), kind, kNoSize }

// Tried in this order; the first that matches gives the kind.
constexpr Signature kSignatures[] = {
    SIG(0, "\xFF\xD8\xFF", false, kPictureJpeg, kJpegSize),
    SIG(0, "GIF8", true, kPictureGif, kNoSize),
    SIG(0, "\x89PNG\r\n\x1A\n", false, kPicturePng, kPngSize),
    SIG_AFTER(40, " EMF\x00\x00\x01\x00", false, kPictureEmf),
    SIG(0, "\xD7\xCD\xC6\x9A", false, kPictureWmfPlaceable, kWmfSize),
    SIG(0, "\x01\x00\x09\x00", false, kPictureWmf, kNoSize),
    SIG(0, "RIFF", false, kPictureRiff, kNoSize),
    SIG(0, "BA", true, kPictureBmp, kNoSize),
    SIG(0, "BM", true, kPictureBmp, kNoSize),
    SIG(0, "IC", true, kPictureBmp, kNoSize),
    SIG(0, "PI", true, kPictureBmp, kNoSize),
    SIG(0, "CI", true, kPictureBmp, kNoSize),
    SIG(0, "CP", true, kPictureBmp, kNoSize),
    SIG(0, "\x80\x2A\x5F\xD7", false, kPictureCineon, kNoSize),
    SIG_AFTER(128, "DICM", true, kPictureDicom),
    SIG(0, "\x28\x00", false, kPictureDib, kNoSize),
    SIG(0, "SDPX", false, kPictureDpx, kNoSize),
    SIG(0, "XPDS", false, kPictureDpx, kNoSize),
    SIG(0, "\xC5\xD0\xD3\xC6", false, kPictureEps, kNoSize),
    SIG(0, "DFAX", true, kPictureDfax, kNoSize),
    SIG(0, "IT0", true, kPictureFits, kNoSize),
    SIG(0, "SIMPLE", true, kPictureFits, kNoSize),
    SIG(0, "\xD0\xCF\x11\xE0", false, kPictureOle, kNoSize),
    SIG(0, "<html", true, kPictureHtml, kNoSize),
    SIG(4, "\x6A\x50\x20\x20\x0D", false, kPictureJp2, kNoSize),
    SIG(0, "\xFF\x4F", false, kPictureJ2k, kNoSize),
    SIG(0, "\x00\x00\x01\xB3", false, kPictureMpeg, kNoSize),
    SIG_AFTER(2048, "PCD_", true, kPicturePhotoCd),
    SIG(0, "\x1B\x45\x1B", false, kPicturePcl, kNoSize),
    SIG(0, "\x0A\x02", false, kPicturePcx, kNoSize),
    SIG(0, "\x0A\x05", false, kPicturePcx, kNoSize),
    SIG(0, "%PDF-", true, kPicturePdf, kNoSize),
    SIG_AFTER(522, "\x00\x11\x02\xFF\x0C\x00", false, kPictureMacPict),
    SIG(0, "%!", false, kPicturePostScript, kNoSize),
    SIG(0, "\x04%!", false, kPicturePostScript, kNoSize),
    SIG(0, "8BPS", true, kPicturePhotoshop, kNoSize),
    SIG(0, "\x59\xA6\x6A\x95", false, kPictureSunRaster, kNoSize),
    SIG(0, "MM\x00\x2A", false, kPictureTiff, kNoSize),
    SIG(0, "II\x2A\x00", false, kPictureTiff, kNoSize),
};

#undef SIG
#undef SIG_AFTER

bool Matches(const Signature& signature, const uint8_t* data, int32_t length) {
  // Must come before the pointer is formed, as offsets reach 2048 and the data may be two bytes
  // long.
  if (length < signature.minimum) return false;
  const uint8_t* at = data + signature.offset;
  if (signature.anyCase) return CompareNoCase(at, signature.bytes, signature.count) == 0;
  return std::memcmp(at, signature.bytes, size_t(signature.count)) == 0;
}

// Gives 0 to 65535; a caller with a signed field casts the result to int16_t, which turns 65535
// into -1.
int32_t ReadLittle16(const uint8_t* at) { return int32_t(at[0]) | (int32_t(at[1]) << 8); }

uint32_t ReadBig32(const uint8_t* at) {
  // Each byte is widened to unsigned before the shift, so a first byte of 0x80 or more never lands
  // in a sign bit.
  return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

// pixels * 20 twips, or 0 when that does not fit the record.
int32_t PixelsToTwips(uint32_t pixels) {
  // The limit is divided instead of the pixels multiplied, so the test itself cannot overflow:
  // 107374182 pixels give 2147483640 twips, one more gives 0.
  return pixels > uint32_t(INT32_MAX / 20) ? 0 : int32_t(pixels * 20);
}

// pixels * unit / density (twips per inch or per centimetre); the pixel size
// stays when the density is 0.
int32_t DensityToTwips(uint32_t pixels, uint32_t unit, uint16_t density, int32_t pixelSize) {
  if (density == 0) return pixelSize;
  // Multiplied in 64 bits and before the division, to keep precision: 300 pixels at 1440 and a
  // density of 72 give 6000.
  uint64_t twips = uint64_t(pixels) * unit / density;
  return twips > uint64_t(INT32_MAX) ? 0 : int32_t(twips);
}

// Reaches just past the units per inch at bytes 14 and 15, the last field read here.
constexpr int32_t kPlaceableHeaderLength = 16;
// Signature 8, chunk length 4, "IHDR" 4, then width and height of 4 each.
constexpr int32_t kPngHeaderLength = 24;

}  // namespace

// Finds lower-case text anywhere in the name, not only at its end; a name holding both "gif" and
// "png" counts as GIF.
int16_t CPicture::KindFromExtension(const char* name) {
  if (!name) return 0;
  if (std::strstr(name, "gif")) return kPictureGif;
  if (std::strstr(name, "jpg") || std::strstr(name, "jpeg")) return kPictureJpeg;
  if (std::strstr(name, "png")) return kPicturePng;
  return 0;
}

void CPicture::GetPngSize(const uint8_t* data, int32_t length, PictureSize* size) {
  uint32_t width = 0, height = 0;
  // The signature match proved only 8 bytes, so the length is tested again. On failure both sizes
  // are written as 0.
  if (data && length >= kPngHeaderLength && std::memcmp(data + 12, "IHDR", 4) == 0) {
    width = ReadBig32(data + 16);
    height = ReadBig32(data + 20);
  }
  size->width = PixelsToTwips(width);
  size->height = PixelsToTwips(height);
}

void CPicture::GetWmfSize(const uint8_t* data, int32_t length, PictureSize* size) {
  // Returns with the record's size as it was, unlike the PNG reader, which writes zeros.
  if (!data || length < kPlaceableHeaderLength) return;
  int32_t left = int16_t(ReadLittle16(data + 6));
  int32_t top = int16_t(ReadLittle16(data + 8));
  int32_t right = int16_t(ReadLittle16(data + 10));
  int32_t bottom = int16_t(ReadLittle16(data + 12));
  uint32_t unitsPerInch = uint32_t(ReadLittle16(data + 14));
  // The corners are signed, but the difference is kept as an unsigned 16-bit value: -30000 to
  // 30000 gives 60000, not a negative width.
  int32_t w = uint16_t(right - left);
  int32_t h = uint16_t(bottom - top);
  // A box at 1440 units per inch is already in twips, and 0 would divide by zero, so both keep the
  // plain difference. At 96 the scale is 15, and 960 units become 14400 twips.
  if (unitsPerInch != 1440 && unitsPerInch != 0) {
    float scale = 1440.0f / float(unitsPerInch);
    w = int32_t(float(w) * scale);
    h = int32_t(float(h) * scale);
  }
  // The size in twips whole: a box of few units per inch outgrows 16 bits.
  size->width = w;
  size->height = h;
}

void CPicture::GetJpegSize(const uint8_t* data, int32_t length, PictureSize* size) {
  JpegHeader header;
  ThrowIfError(ReadJpegHeader(data, length, &header), __LINE__, kUnit);
  // The fallback of 20 twips a pixel, kept when there is no JFIF data, the unit is neither 1 nor
  // 2, or a density is 0.
  size->width = PixelsToTwips(header.width);
  size->height = PixelsToTwips(header.height);
  if (!header.hasJfif) return;
  if (header.densityUnit == 1 || header.densityUnit == 2) {
    // 567 is 1440 / 2.54 rounded: 100 pixels at 50 per centimetre give 1134 twips.
    uint32_t unit = header.densityUnit == 1 ? 1440 : 567;
    size->densityUnit = header.densityUnit;
    size->width = DensityToTwips(header.width, unit, header.xDensity, size->width);
    size->height = DensityToTwips(header.height, unit, header.yDensity, size->height);
  }
  // Stored for any JFIF unit, even one that left the size alone.
  size->xDensity = header.xDensity;
  size->yDensity = header.yDensity;
}

void CPicture::ClearSize(PictureSize* size) { std::memset(size, 0, sizeof *size); }

void CPicture::SniffPictureKind(const uint8_t* data, int32_t length, PictureSize* size) {
  // No signature is shorter than two bytes.
  if (!data || length < 2) return;
  for (const Signature& signature : kSignatures) {
    if (!Matches(signature, data, length)) continue;
    // Set before the reader runs, so the kind stands even when the header is too short to give a
    // size.
    size->kind = signature.kind;
    switch (signature.reader) {
      case kJpegSize:
        GetJpegSize(data, length, size);
        break;
      case kPngSize:
        GetPngSize(data, length, size);
        break;
      case kWmfSize:
        GetWmfSize(data, length, size);
        break;
      case kNoSize:
        break;
    }
    return;
  }
}
