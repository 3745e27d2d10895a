// GIF pictures made PNG: the first frame of a still and of an animated GIF
// with transparency, and of GIFs made here with every kind of colour map,
// read back with libpng, pixel by pixel, with the PNG's colour type; GIFs
// that do not decode or pass the limits give nothing; and the import, which
// takes the PNG in place of the GIF or leaves an undecodable GIF out.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/OEscape.h"
#include "model/OPicture.h"
#include "model/OPictureGif.h"
#include "tests/model/OPictureTestSupport.h"

namespace {

Bytes FixtureGif(const char* name) {
  std::ifstream in(std::string(QB_SOURCE_DIR) + "/tests/fixtures/docx/gif-pictures/word/media/" + name,
                   std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PNG read by libpng as 8-bit RGBA rows.
struct DecodedPng {
  bool ok = false;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(uint32_t x, uint32_t y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
};

DecodedPng DecodePng(const std::vector<uint8_t>& png) {
  DecodedPng decoded;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return decoded;
  image.format = PNG_FORMAT_RGBA;
  decoded.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return decoded;
  }
  decoded.ok = true;
  decoded.width = image.width;
  decoded.height = image.height;
  return decoded;
}

// The fixtures' colours by index; index 3 is their transparent one.
constexpr uint8_t kColours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Compares a pixel with the colour of an index, or with transparency.
void ExpectPixel(const DecodedPng& png, uint32_t x, uint32_t y, int index) {
  const uint8_t* pixel = png.At(x, y);
  if (index < 0 || index == 3) {
    EXPECT_EQ(pixel[3], 0) << x << "," << y;
    return;
  }
  EXPECT_EQ(pixel[0], kColours[index][0]) << x << "," << y;
  EXPECT_EQ(pixel[1], kColours[index][1]) << x << "," << y;
  EXPECT_EQ(pixel[2], kColours[index][2]) << x << "," << y;
  EXPECT_EQ(pixel[3], 255) << x << "," << y;
}

// The PNG's colour type (2 RGB, 3 palette, 6 RGBA), its palette's entries
// and whether it has a chunk of transparency, from its chunks.
struct PngChunks {
  int colourType = -1;
  size_t paletteEntries = 0;
  bool transparency = false;
};

PngChunks ReadChunks(const std::vector<uint8_t>& png) {
  PngChunks chunks;
  if (png.size() < 33) return chunks;
  chunks.colourType = png[25];
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length =
        size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    const std::string type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    if (type == "PLTE") chunks.paletteEntries = length / 3;
    if (type == "tRNS") chunks.transparency = true;
    at += 12 + length;
  }
  return chunks;
}

TEST(GifToPng, AnInterlacedStillKeepsItsSizeColoursAndTransparentPixels) {
  const Bytes gif = FixtureGif("still.gif");
  ASSERT_FALSE(gif.empty());
  GifAsPng out;
  ASSERT_TRUE(GifToPng(gif.data(), gif.size(), &out));
  EXPECT_EQ(out.width, 5u);
  EXPECT_EQ(out.height, 10u);
  const DecodedPng png = DecodePng(out.png);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 5u);
  ASSERT_EQ(png.height, 10u);
  for (uint32_t y = 0; y < 10; y++)
    for (uint32_t x = 0; x < 5; x++) ExpectPixel(png, x, y, int((x + 2 * y) % 4));
  // The GIF's four colours as a palette, the transparent one in it.
  const PngChunks chunks = ReadChunks(out.png);
  EXPECT_EQ(chunks.colourType, 3);
  EXPECT_EQ(chunks.paletteEntries, 4u);
  EXPECT_TRUE(chunks.transparency);
}

TEST(GifToPng, AnAnimationIsItsFirstFrameOnItsScreen) {
  const Bytes gif = FixtureGif("animated.gif");
  ASSERT_FALSE(gif.empty());
  GifAsPng out;
  ASSERT_TRUE(GifToPng(gif.data(), gif.size(), &out));
  const DecodedPng png = DecodePng(out.png);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 8u);
  ASSERT_EQ(png.height, 6u);
  // The frame of 6 x 4 at (1, 1); the screen around it stays transparent,
  // and nothing of the second, blue frame shows.
  for (uint32_t y = 0; y < 6; y++) {
    for (uint32_t x = 0; x < 8; x++) {
      const bool inFrame = x >= 1 && x < 7 && y >= 1 && y < 5;
      ExpectPixel(png, x, y, inFrame ? int(((x - 1) * (y - 1)) % 4) : -1);
    }
  }
  const PngChunks chunks = ReadChunks(out.png);
  EXPECT_EQ(chunks.colourType, 3);
  EXPECT_TRUE(chunks.transparency);
}

// A GIF made here: a screen, one frame on it, a colour map of a power of two
// colours (colour i is i, 255 - i, 3i) and the frame's index of each pixel.
struct MadeGif {
  int screenWidth, screenHeight;
  int left, top, width, height;
  int colours;
  int transparent;  // -1: none
  std::function<int(int x, int y)> index;
};

int WriteToBytes(GifFileType* file, const GifByteType* bytes, int count) {
  auto* out = static_cast<Bytes*>(file->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

Bytes MakeGif(const MadeGif& made) {
  Bytes bytes;
  int error = 0;
  GifFileType* file = EGifOpen(&bytes, WriteToBytes, &error);
  if (!file) return {};
  std::vector<GifColorType> colours(size_t(made.colours));
  for (int i = 0; i < made.colours; i++)
    colours[size_t(i)] = {GifByteType(i), GifByteType(255 - i), GifByteType(3 * i)};
  ColorMapObject* map = GifMakeMapObject(made.colours, colours.data());
  bool ok = map && EGifPutScreenDesc(file, made.screenWidth, made.screenHeight, 8, 0, map) == GIF_OK;
  if (ok && made.transparent >= 0) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.DelayTime = 0;
    control.TransparentColor = made.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(file, made.left, made.top, made.width, made.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(size_t(made.width));
  for (int y = 0; ok && y < made.height; y++) {
    for (int x = 0; x < made.width; x++) line[size_t(x)] = GifPixelType(made.index(x, y));
    ok = EGifPutLine(file, line.data(), made.width) == GIF_OK;
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(file, &error) != GIF_OK || !ok) return {};
  return bytes;
}

// Every kind of colour map a GIF's first frame can need: none transparent,
// a transparent index, a screen the frame leaves uncovered with and without
// room for an entry of no colour, and with all 256 colours shown. Each comes
// out with the GIF's pixels, the uncovered screen and the transparent index
// transparent, as a palette where the colours leave an entry for no colour.
TEST(GifToPng, EachKindOfColourMapKeepsItsPixelsAndTakesThePngThatFits) {
  struct Case {
    const char* what;
    MadeGif gif;
    int colourType;
    size_t paletteEntries;  // 0: no palette
    bool transparency;
  };
  const auto stripes = [](int x, int y) { return (x + y) % 4; };
  const auto every = [](int x, int y) { return (x + 16 * y) % 256; };
  const auto allBut7 = [](int x, int y) { return (x + 16 * y) % 256 == 7 ? 8 : (x + 16 * y) % 256; };
  const Case cases[] = {
      {"four colours, none transparent", {6, 3, 0, 0, 6, 3, 4, -1, stripes}, 3, 4, false},
      {"a transparent index", {6, 3, 0, 0, 6, 3, 4, 2, stripes}, 3, 4, true},
      {"a frame on part of its screen", {9, 5, 2, 1, 6, 3, 4, -1, stripes}, 3, 5, true},
      {"a frame past its screen's edge", {4, 2, 1, 0, 6, 3, 4, -1, stripes}, 3, 5, true},
      {"all 256 colours on the whole screen", {16, 16, 0, 0, 16, 16, 256, -1, every}, 3, 256, false},
      {"255 of 256 colours on part of the screen", {17, 16, 0, 0, 16, 16, 256, -1, allBut7}, 3, 256, true},
      {"all 256 colours on part of the screen", {17, 16, 0, 0, 16, 16, 256, -1, every}, 6, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MadeGif& g = c.gif;
    const Bytes gif = MakeGif(g);
    ASSERT_FALSE(gif.empty());
    GifAsPng out;
    ASSERT_TRUE(GifToPng(gif.data(), gif.size(), &out));
    const DecodedPng png = DecodePng(out.png);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, uint32_t(g.screenWidth));
    ASSERT_EQ(png.height, uint32_t(g.screenHeight));
    for (int y = 0; y < g.screenHeight; y++) {
      for (int x = 0; x < g.screenWidth; x++) {
        const uint8_t* pixel = png.At(uint32_t(x), uint32_t(y));
        const bool inFrame = x >= g.left && x < g.left + g.width && y >= g.top && y < g.top + g.height;
        const int index = inFrame ? g.index(x - g.left, y - g.top) : -1;
        if (index < 0 || index == g.transparent) {
          EXPECT_EQ(pixel[3], 0) << x << "," << y;
          continue;
        }
        EXPECT_EQ(pixel[0], uint8_t(index)) << x << "," << y;
        EXPECT_EQ(pixel[1], uint8_t(255 - index)) << x << "," << y;
        EXPECT_EQ(pixel[2], uint8_t(3 * index)) << x << "," << y;
        EXPECT_EQ(pixel[3], 255) << x << "," << y;
      }
    }
    const PngChunks chunks = ReadChunks(out.png);
    EXPECT_EQ(chunks.colourType, c.colourType);
    EXPECT_EQ(chunks.paletteEntries, c.paletteEntries);
    EXPECT_EQ(chunks.transparency, c.transparency);
  }
}

// A copy of the bytes with the 16-bit little-endian value at offset set.
Bytes WithWord(Bytes bytes, size_t offset, uint16_t value) {
  bytes[offset] = uint8_t(value & 0xFF);
  bytes[offset + 1] = uint8_t(value >> 8);
  return bytes;
}

TEST(GifToPng, GifsThatDoNotDecodeOrPassTheLimitsGiveNothing) {
  const Bytes still = FixtureGif("still.gif");
  ASSERT_GT(still.size(), 40u);
  // The still's screen is at 6, its frame's size at 0x26 (a graphic control
  // of 8 bytes and the image descriptor's position before it).
  ASSERT_EQ(still[0x21], 0x2C);
  Bytes noColours = still;
  noColours[10] = 0;  // the screen says it has no colour table: what follows is read as records
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"no bytes", {}},
      {"a signature alone", ToBytes("GIF89a")},
      {"cut in the frame's data", Bytes(still.begin(), still.end() - 8)},
      {"cut before the frame", Bytes(still.begin(), still.begin() + 0x21)},
      {"a screen wider than the limit", WithWord(still, 6, 40000)},
      {"a frame wider than the limit", WithWord(still, 0x26, 40000)},
      {"a screen of more pixels than the limit", WithWord(WithWord(still, 6, 8192), 8, 4096)},
      {"a frame of more pixels than the limit", WithWord(WithWord(still, 0x26, 8192), 0x28, 4096)},
      {"a colour table taken away", noColours},
      {"not a GIF", MakePng(5, 10)},
  };
  for (const Case& c : cases) {
    GifAsPng out;
    out.png = {1, 2, 3};
    EXPECT_FALSE(GifToPng(c.bytes.data(), c.bytes.size(), &out)) << c.what;
    EXPECT_TRUE(out.png.empty()) << c.what;
    EXPECT_EQ(out.width, 0u) << c.what;
  }
}

std::string Base64(const Bytes& bytes) {
  char* text = nullptr;
  uint32_t length = 0;
  EncodeBase64(bytes.data(), uint32_t(bytes.size()), &text, &length);
  std::string base64(text, length);
  FreeAndNull(&text, __LINE__, "test");
  return base64;
}

// A plain inline picture of the bytes, as a Word 2003 document holds it.
std::string InlineBinData(const Bytes& bytes) {
  return "<w:pict><v:shape id=\"g\" type=\"#_x0000_t75\" style=\"width:30pt;height:60pt\">"
         "<w:binData w:name=\"wordml://01.gif\">" +
         Base64(bytes) + "</w:binData><v:imagedata src=\"wordml://01.gif\"/></v:shape></w:pict>";
}

TEST(GifToPng, TheImportTakesThePngOfAGifAndItsSize) {
  XmlFragment xml(InlineBinData(FixtureGif("still.gif")));
  CPicture picture(xml.Drawing());
  EXPECT_EQ(picture.GetType(), kPicturePng);
  ASSERT_GT(picture.GetPictureDataLength(), 8);
  const std::vector<uint8_t> png(picture.GetPictureData(),
                                 picture.GetPictureData() + picture.GetPictureDataLength());
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1A\n", 8), 0);
  const DecodedPng decoded = DecodePng(png);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 5u);
  EXPECT_EQ(decoded.height, 10u);
  // Its own size is a PNG's: a pixel is 20 twips; the frame is the shape's.
  const LongRect* own = picture.GetOriginalRect();
  EXPECT_EQ(own->right, 100);
  EXPECT_EQ(own->bottom, 200);
  EXPECT_EQ(picture.GetRect()->right, 600);
  EXPECT_EQ(picture.GetRect()->bottom, 1200);
}

TEST(GifToPng, TheImportLeavesOutAGifThatDoesNotDecode) {
  const Bytes still = FixtureGif("still.gif");
  XmlFragment xml(InlineBinData(Bytes(still.begin(), still.end() - 8)));
  CPicture picture(xml.Drawing());
  EXPECT_EQ(picture.GetPictureData(), nullptr);
  EXPECT_EQ(picture.GetPictureDataLength(), 0);
  EXPECT_FALSE(picture.HasPictureBytes());
}

}  // namespace
