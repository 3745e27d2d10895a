// Test support of the picture units: small picture files built in memory
// (JPEG headers with or without a JFIF marker, cut short where asked, PNG
// signatures with their IHDR chunk, placeable and enhanced metafile headers),
// and parsed WordprocessingML fragments.
#pragma once

#include <libxml/tree.h>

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

// A fragment of WordprocessingML parsed inside a root element that declares
// the prefixes w, wp, a, pic, v, o, w10 and r.
class XmlFragment {
 public:
  explicit XmlFragment(const std::string& xml);
  ~XmlFragment();
  XmlFragment(const XmlFragment&) = delete;
  XmlFragment& operator=(const XmlFragment&) = delete;

  // The first element of that prefix and name, in document order; null when none.
  xmlNode* Find(const char* prefix, const char* name) const;
  // The first w:pict, w:object or w:drawing.
  xmlNode* Drawing() const;

 private:
  xmlDoc* fDocument;
};
