// PNG files of screen captures: an encoder of 8-bit RGB images with zlib, and
// the capture of a window shown on the display.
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
};

// The window's client area as the display shows it, written to path; the
// capture is returned too. False headless or when the window is not shown.
bool SaveWindowPng(HWND window, const std::string& path, Capture* capture = nullptr);
