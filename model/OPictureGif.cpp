// GIF pictures made PNG: giflib reads the records up to the first frame and
// its lines, libpng's simplified writer makes the PNG in memory, in one pass.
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

// The PNG of an image in memory, compressed once into room for the most it
// can take. False when libpng refuses it or memory runs out.
bool WritePng(png_image* image, const void* pixels, const void* colours, std::vector<uint8_t>* png) {
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(*image);
  png->resize(size_t(size));
  if (!png_image_write_to_memory(image, png->data(), &size, 0, pixels, 0, colours) || size == 0) {
    png->clear();
    return false;
  }
  png->resize(size_t(size));
  png->shrink_to_fit();
  return true;
}

// No index of the screen: a pixel that no colour covers.
constexpr int kNoIndex = -1;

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

  // The frame's indices on the screen, each line as the GIF stores it.
  const int count = std::min(colours->ColorCount, 256);
  const int transparent = control.TransparentColor;
  const int64_t right = std::min<int64_t>(int64_t(frame.Left) + frame.Width, width);
  const int64_t bottom = std::min<int64_t>(int64_t(frame.Top) + frame.Height, height);
  const bool covered = frame.Left == 0 && frame.Top == 0 && right == width && bottom == height;
  std::vector<uint8_t> indices(size_t(width) * size_t(height), 0);
  std::vector<GifPixelType> line(size_t(frame.Width));
  bool used[256] = {};
  bool clear = !covered;  // a pixel shows no colour
  for (uint32_t row : StoredRowOrder(uint32_t(frame.Height), frame.Interlace)) {
    if (DGifGetLine(file, line.data(), frame.Width) == GIF_ERROR) return false;
    const int64_t y = int64_t(frame.Top) + row;
    if (y >= height) continue;
    uint8_t* target = indices.data() + size_t(y) * size_t(width) + size_t(frame.Left);
    for (int64_t i = 0; i < right - frame.Left; i++) {
      const GifPixelType index = line[size_t(i)];
      target[i] = index;
      used[index] = true;
      // An index past the colour map is drawn as the transparent colour is.
      if (index == transparent || index >= count) clear = true;
    }
  }

  // The entry that shows no colour: the GIF's transparent one, else one past
  // its colours, else one that no pixel takes. A screen of all 256 colours
  // and a pixel of none is written in full colour instead.
  int none = kNoIndex;
  if (clear) {
    if (transparent != NO_TRANSPARENT_COLOR && transparent < count) {
      none = transparent;
    } else if (count < 256) {
      none = count;
    } else {
      for (int index = 0; index < 256 && none == kNoIndex; index++)
        if (!used[index]) none = index;
    }
  }
  const int entries = none == kNoIndex ? count : std::max(count, none + 1);
  if (clear && none == kNoIndex) {
    // Each index as its colour, the pixels of none transparent.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    for (int64_t y = frame.Top; y < bottom; y++) {
      for (int64_t x = frame.Left; x < right; x++) {
        const size_t at = size_t(y) * size_t(width) + size_t(x);
        const int index = indices[at];
        if (index == transparent) continue;
        const GifColorType& colour = colours->Colors[index];
        uint8_t* pixel = pixels.data() + at * 4;
        pixel[0] = colour.Red;
        pixel[1] = colour.Green;
        pixel[2] = colour.Blue;
        pixel[3] = 0xFF;
      }
    }
    indices = std::vector<uint8_t>();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    if (!WritePng(&image, pixels.data(), nullptr, &out->png)) return false;
  } else {
    if (clear) {
      // What shows no colour takes that entry: the screen the frame leaves
      // uncovered, the transparent index and those past the colours.
      for (int64_t y = 0; y < height; y++) {
        uint8_t* row = indices.data() + size_t(y) * size_t(width);
        const bool inFrame = y >= frame.Top && y < bottom;
        for (int64_t x = 0; x < width; x++) {
          if (!inFrame || x < frame.Left || x >= right || row[x] == transparent || row[x] >= count)
            row[x] = uint8_t(none);
        }
      }
    }
    // The colour map, its entry of no colour transparent black.
    const size_t channels = clear ? 4 : 3;
    std::vector<uint8_t> map(size_t(entries) * channels, 0);
    for (int index = 0; index < entries; index++) {
      if (index == none) continue;
      uint8_t* entry = map.data() + size_t(index) * channels;
      const GifColorType& colour = colours->Colors[index];
      entry[0] = colour.Red;
      entry[1] = colour.Green;
      entry[2] = colour.Blue;
      if (clear) entry[3] = 0xFF;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = clear ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = png_uint_32(entries);
    if (!WritePng(&image, indices.data(), map.data(), &out->png)) return false;
  }
  out->width = uint32_t(width);
  out->height = uint32_t(height);
  return true;
}

}  // namespace

bool gGifsMadePng = true;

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
