// PNG files of screen captures: an encoder of 8-bit RGB images with zlib, and
// the capture of a window shown on the display, ours or any other client's.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

// Writes width x height RGB bytes, rows top to bottom, as a PNG file.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb);

// A captured image.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  // How many different colours the image holds (a blank one holds one).
  size_t Colours() const;
  // Those of the part x, y, w, h (clipped to the image).
  size_t Colours(int x, int y, int w, int h) const;
  // The part as a capture of its own.
  Capture Part(int x, int y, int w, int h) const;
};

// The window's client area, drawn afresh and read back, written to path; the
// capture is returned too. False headless or when the window is not shown.
// What the screen still shows from before (a mark drawn and not cleared) is
// read with SaveDisplayWindowPng.
bool SaveWindowPng(HWND window, const std::string& path, Capture* capture = nullptr);

// A window of the display named (":N"), read from the screen on a connection
// of its own: what lies above it shows too. False when it is not viewable.
bool SaveDisplayWindowPng(const std::string& display, unsigned long window, const std::string& path,
                          Capture* capture = nullptr);
