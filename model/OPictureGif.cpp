// GIF pictures made PNG: giflib reads the records up to the first frame and
// its lines, libpng's simplified writer makes the PNG in memory.
#include "model/OPictureGif.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The GIF's bytes as giflib reads them.
struct GifSource {
  const uint8_t* bytes;
  size_t length;
  size_t at;
};

int ReadGifBytes(GifFileType* file, GifByteType* into, int count) {
  auto* source = static_cast<GifSource*>(file->UserData);
  if (count <= 0) return 0;
  const size_t left = source->length - source->at;
  const size_t taken = std::min(left, size_t(count));
  std::memcpy(into, source->bytes + source->at, taken);
  source->at += taken;
  return int(taken);
}

// An open decoder, closed when it goes.
class GifReader {
 public:
  explicit GifReader(GifSource* source) {
    int error = 0;
    file = DGifOpen(source, ReadGifBytes, &error);
  }
  ~GifReader() {
    int error = 0;
    if (file) DGifCloseFile(file, &error);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;

  GifFileType* file;
};

bool SideInRange(int64_t side) { return side > 0 && side <= int64_t(kLargestGifSide); }

// The graphic control of the first frame: the records up to its image
// descriptor, which is read. False when the GIF ends or fails first.
bool ReadToFirstFrame(GifFileType* file, GraphicsControlBlock* control) {
  control->TransparentColor = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(file, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(file) != GIF_ERROR;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(file, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
      DGifExtensionToGCB(block[0], block + 1, control);
    while (block) {
      if (DGifGetExtensionNext(file, &block) == GIF_ERROR) return false;
    }
  }
}

// The rows of the frame in the order the GIF stores them.
std::vector<uint32_t> StoredRowOrder(uint32_t height, bool interlaced) {
  std::vector<uint32_t> rows;
  rows.reserve(height);
  if (!interlaced) {
    for (uint32_t row = 0; row < height; row++) rows.push_back(row);
    return rows;
  }
  const uint32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; pass++)
    for (uint32_t row = starts[pass]; row < height; row += steps[pass]) rows.push_back(row);
  return rows;
}

bool Convert(const uint8_t* gif, size_t length, GifAsPng* out) {
  GifSource source{gif, length, 0};
  GifReader reader(&source);
  GifFileType* file = reader.file;
  if (!file) return false;
  GraphicsControlBlock control{};
  if (!ReadToFirstFrame(file, &control)) return false;

  const GifImageDesc& frame = file->Image;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : file->SColorMap;
  if (!colours || !colours->Colors || colours->ColorCount <= 0) return false;
  if (!SideInRange(frame.Width) || !SideInRange(frame.Height) || frame.Left < 0 || frame.Top < 0 ||
      uint64_t(frame.Width) * uint64_t(frame.Height) > kLargestGifPixels)
    return false;
  // A GIF without a screen of its own is as large as its frame.
  int64_t width = file->SWidth, height = file->SHeight;
  if (width <= 0 || height <= 0) {
    width = int64_t(frame.Left) + frame.Width;
    height = int64_t(frame.Top) + frame.Height;
  }
  if (!SideInRange(width) || !SideInRange(height) || uint64_t(width) * uint64_t(height) > kLargestGifPixels)
    return false;

  const int transparent = control.TransparentColor;
  const bool covered = frame.Left == 0 && frame.Top == 0 && frame.Width >= width && frame.Height >= height;
  const bool alpha = transparent != NO_TRANSPARENT_COLOR || !covered;
  const size_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * channels, 0);
  std::vector<GifPixelType> line(size_t(frame.Width));
  for (uint32_t row : StoredRowOrder(uint32_t(frame.Height), frame.Interlace)) {
    if (DGifGetLine(file, line.data(), frame.Width) == GIF_ERROR) return false;
    const int64_t y = int64_t(frame.Top) + row;
    if (y >= height) continue;
    uint8_t* target = pixels.data() + size_t(y) * size_t(width) * channels;
    for (int64_t x = frame.Left, i = 0; i < frame.Width && x < width; x++, i++) {
      const int index = line[size_t(i)];
      uint8_t* pixel = target + size_t(x) * channels;
      // An index past the colour map is drawn as the transparent colour is.
      if (index == transparent || index >= colours->ColorCount) continue;
      const GifColorType& colour = colours->Colors[index];
      pixel[0] = colour.Red;
      pixel[1] = colour.Green;
      pixel[2] = colour.Blue;
      if (alpha) pixel[3] = 0xFF;
    }
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) || size == 0)
    return false;
  out->png.resize(size_t(size));
  if (!png_image_write_to_memory(&image, out->png.data(), &size, 0, pixels.data(), 0, nullptr)) return false;
  out->png.resize(size_t(size));
  out->width = uint32_t(width);
  out->height = uint32_t(height);
  return true;
}

}  // namespace

bool GifToPng(const uint8_t* gif, size_t length, GifAsPng* out) {
  bool converted = false;
  try {
    converted = gif && length > 0 && Convert(gif, length, out);
  } catch (const std::bad_alloc&) {
    converted = false;
  }
  if (!converted) *out = GifAsPng{};
  return converted;
}
