// GIF pictures, which RTF has no word for, made PNG: the first frame of the
// GIF (of an animation, the frame a reader shows before any other) drawn on
// the GIF's own screen, its transparent colour and the screen it leaves
// uncovered kept transparent, written as a PNG of the GIF's colours (a
// palette, with its entry of no colour transparent) or, for a GIF whose
// 256 colours leave no entry for transparency, as an 8-bit RGBA PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest GIF screen or frame side, and the most pixels of a screen or a
// frame, that are decoded: a screen of kLargestGifPixels takes 64 MiB as RGBA.
constexpr uint32_t kLargestGifSide = 32768;
constexpr uint64_t kLargestGifPixels = uint64_t(1) << 24;

struct GifAsPng {
  std::vector<uint8_t> png;  // the PNG file's bytes
  uint32_t width = 0;        // pixels of the screen
  uint32_t height = 0;
};

// The GIF's first frame as a PNG into *out; false, with *out empty, when the
// bytes are no GIF that decodes (a frame or screen past the limits above, a
// frame without colours, bytes cut short before the frame's last line) or
// memory runs out. Raises nothing.
bool GifToPng(const uint8_t* gif, size_t length, GifAsPng* out);

// Whether the pictures imported now make a GIF the PNG of its first frame,
// as the RTF target needs: the import engine turns it off while it reads a
// file for a target that writes no picture, whose GIFs then stay GIFs.
extern bool gGifsMadePng;
