// Small picture files built in memory for tests: JPEG headers (with or without
// a JFIF marker, cut short where asked), PNG signatures with their IHDR chunk,
// placeable metafile headers and enhanced metafile headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Where a test JPEG ends.
enum class JpegEnd { kComplete, kAfterScanHeader, kBeforeFrame };

// A baseline grey JPEG of width x height pixels: SOI, a JFIF APP0 with the
// density unit and densities when jfif is true, SOF0, SOS, a few scan bytes
// and EOI.
Bytes MakeJpeg(uint16_t width, uint16_t height, bool jfif, uint8_t unit = 0, uint16_t xDensity = 0,
               uint16_t yDensity = 0, JpegEnd end = JpegEnd::kComplete);
// The PNG signature, an IHDR chunk of width x height and an IEND chunk.
Bytes MakePng(uint32_t width, uint32_t height);
// A placeable metafile header with its bounding box and units per inch, and a
// minimal metafile header behind it.
Bytes MakePlaceableWmf(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t unitsPerInch);
// count bytes of an enhanced metafile header (record 1, " EMF" at 40).
Bytes MakeEmf(size_t count);
Bytes ToBytes(const std::string& text);
