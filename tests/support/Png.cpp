// The PNG encoder of the tests: one IHDR, one IDAT of zlib data, IEND.
#include "tests/support/Png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <set>

// After the rest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Most significant byte first, as PNG wants it on any machine: 0x0102 gives 00 00 01 02.
void PutBig32(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// The length counts the data alone, while the checksum covers type and data. That is why start is
// taken after the length has been written. Only four characters of type go out, without the
// closing zero.
void PutChunk(std::vector<unsigned char>& out, const char type[5], const std::vector<unsigned char>& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBig32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
  if (width <= 0 || height <= 0) return false;
  // Rows are packed without padding, so 2 x 2 pixels need exactly 12 bytes of rgb; with a filter
  // byte per row, raw then holds 14.
  size_t row = static_cast<size_t>(width) * 3;
  if (rgb.size() != row * static_cast<size_t>(height)) return false;
  // Each row starts with its filter type, 0: none.
  std::vector<unsigned char> raw;
  raw.reserve((row + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; y++) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<long>(row * static_cast<size_t>(y)),
               rgb.begin() + static_cast<long>(row * static_cast<size_t>(y + 1)));
  }
  // compressBound gives the worst case. compress2 replaces packedSize with the real size, and the
  // resize below cuts off the unused rest, which would otherwise end up in the IDAT chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  packed.resize(packedSize);

  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutBig32(header, static_cast<uint32_t>(width));
  PutBig32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose comes first so that the file is closed after a short write too; it also flushes, so a
  // full disk may show only here.
  return std::fclose(out) == 0 && written;
}

size_t Capture::Colours() const { return Colours(0, 0, width, height); }

size_t Capture::Colours(int x, int y, int w, int h) const {
  Capture part = Part(x, y, w, h);
  std::set<uint32_t> seen;
  // Each pixel becomes one number to compare by: 255, 128, 0 gives 0xFF8000. An empty part gives 0
  // colours.
  for (size_t i = 0; i + 2 < part.rgb.size(); i += 3)
    seen.insert(uint32_t{part.rgb[i]} << 16 | uint32_t{part.rgb[i + 1]} << 8 | part.rgb[i + 2]);
  return seen.size();
}

Capture Capture::Part(int x, int y, int w, int h) const {
  Capture part;
  // The right edge is clamped from left upwards, so the size can't go negative. In an image 100
  // wide, x = 90 with w = 30 gives columns 90 to 99, and x = -5 with w = 20 gives 0 to 14. A part
  // wholly outside comes out empty.
  int left = std::clamp(x, 0, width), top = std::clamp(y, 0, height);
  int right = std::clamp(x + w, left, width), bottom = std::clamp(y + h, top, height);
  part.width = right - left;
  part.height = bottom - top;
  for (int row = top; row < bottom; row++) {
    auto from = rgb.begin() + (static_cast<long>(row) * width + left) * 3;
    part.rgb.insert(part.rgb.end(), from, from + static_cast<long>(part.width) * 3);
  }
  return part;
}

bool SaveWindowPng(HWND window, const std::string& path, Capture* capture) {
  Capture taken;
  if (!CaptureWindowPixels(window, &taken.width, &taken.height, &taken.rgb)) return false;
  // Written before the move below empties taken. The capture is handed over even if the file could
  // not be written; it stays untouched when the window could not be read.
  bool written = WritePng(path, taken.width, taken.height, taken.rgb);
  if (capture) *capture = std::move(taken);
  return written;
}

namespace {
// Xlib's default handler ends the process on an error, and another client's window can vanish
// between two requests.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A channel of a pixel by its mask, as 8 bits.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  // Without this a zero mask would keep the loop below from ending.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) shift++;
  // Scales by the mask's own maximum, so full intensity gives 255 at any depth. For mask 0xF800
  // shift is 11 and top is 31: a value of 31 gives 255, 16 gives 131.
  unsigned long value = (pixel & mask) >> shift, top = mask >> shift;
  return static_cast<unsigned char>(value * 255 / top);
}
}  // namespace

bool SaveDisplayWindowPng(const std::string& display, unsigned long window, const std::string& path,
                          Capture* capture) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  XErrorHandler old = XSetErrorHandler(IgnoreXError);
  XWindowAttributes a{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(x, window, &a) && a.map_state == IsViewable)
    image = XGetImage(x, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                      AllPlanes, ZPixmap);
  // Brings in errors still on their way while IgnoreXError is installed; the handler is shared by
  // the whole process, so the old one is put back right after.
  XSync(x, False);
  XSetErrorHandler(old);
  Capture taken;
  if (image) {
    taken.width = image->width;
    taken.height = image->height;
    for (int row = 0; row < image->height; row++)
      for (int column = 0; column < image->width; column++) {
        unsigned long pixel = XGetPixel(image, column, row);
        taken.rgb.push_back(Channel(pixel, image->red_mask));
        taken.rgb.push_back(Channel(pixel, image->green_mask));
        taken.rgb.push_back(Channel(pixel, image->blue_mask));
      }
    XDestroyImage(image);
  }
  XCloseDisplay(x);
  // Also the way out when no image was read, since taken is then still 0 x 0.
  if (taken.width <= 0 || taken.height <= 0) return false;
  bool written = WritePng(path, taken.width, taken.height, taken.rgb);
  if (capture) *capture = std::move(taken);
  return written;
}
