// The picture tests' support: JPEG, PNG, placeable and enhanced metafile
// headers built byte by byte, and XML fragments parsed with the drawing prefixes.
#include "tests/model/OPictureTestSupport.h"

#include <libxml/parser.h>

#include "foundation/OXml.h"

namespace {

// High byte first, as JPEG and PNG store numbers: 300 is 0x012C and gives 01 2C. Bits above the
// low 16 are dropped by the casts.
void Put16Big(Bytes& out, uint32_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

void Put32Big(Bytes& out, uint32_t value) {
  Put16Big(out, value >> 16);
  Put16Big(out, value & 0xFFFF);
}

// Low byte first, as metafiles store numbers. A negative coordinate arrives as its 16-bit pattern:
// -100 is 0xFF9C and gives 9C FF.
void Put16Little(Bytes& out, uint32_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

}  // namespace

Bytes MakeJpeg(uint16_t width, uint16_t height, bool jfif, uint8_t unit, uint16_t xDensity, uint16_t yDensity,
               JpegEnd end) {
  Bytes out = {0xFF, 0xD8};
  if (jfif) {
    // The segment length 0x10 counts itself but not the marker: 2 for the length, 5 for the name
    // with its zero, 2 for the version, 1 for the unit, 4 for the densities and the 2 zeros added
    // last.
    Append(out, {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, unit});
    Put16Big(out, xDensity);
    Put16Big(out, yDensity);
    Append(out, {0x00, 0x00});
  }
  // Cut here, the file is only the start marker and, if asked for, the JFIF segment, so a reader
  // finds no dimensions.
  if (end == JpegEnd::kBeforeFrame) return out;
  Append(out, {0xFF, 0xC0, 0x00, 0x0B, 0x08});
  // The frame header has the height before the width, the reverse of this function's parameters.
  Put16Big(out, height);
  Put16Big(out, width);
  Append(out, {0x01, 0x01, 0x11, 0x00});
  Append(out, {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  if (end == JpegEnd::kAfterScanHeader) return out;
  Append(out, {0x12, 0x34, 0x56, 0xFF, 0xD9});
  return out;
}

Bytes MakePng(uint32_t width, uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 'I', 'H', 'D', 'R'};
  Put32Big(out, width);
  Put32Big(out, height);
  // Five bytes complete the 13 announced for IHDR, after 8 for width and height. Zeros fill the
  // checksum's place, so the result serves for reading headers.
  Append(out, {0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  Append(out, {0x00, 0x00, 0x00, 0x00, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
  return out;
}

Bytes MakePlaceableWmf(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t unitsPerInch) {
  Bytes out = {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00};
  Put16Little(out, uint16_t(left));
  Put16Little(out, uint16_t(top));
  Put16Little(out, uint16_t(right));
  Put16Little(out, uint16_t(bottom));
  Put16Little(out, unitsPerInch);
  // Completes the placeable header to 22 bytes; the 18 bytes of the plain metafile header follow.
  Append(out, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  Append(out, {0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x00});
  return out;
}

Bytes MakeEmf(size_t count) {
  // Built with at least 48 bytes, so that the signature written at 40 to 47 fits, and cut to count
  // only at the end. A smaller count therefore loses part of the signature without writing past
  // the buffer.
  Bytes out(count < 48 ? 48 : count, 0);
  out[0] = 0x01;
  const uint8_t signature[] = {0x20, 0x45, 0x4D, 0x46, 0x00, 0x00, 0x01, 0x00};
  for (size_t i = 0; i < sizeof signature; i++) out[40 + i] = signature[i];
  out.resize(count);
  return out;
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

XmlFragment::XmlFragment(const std::string& xml) {
  std::string text =
      "<root xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
      " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
      " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
      " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
      " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
      xml + "</root>";
  // The root element declares the prefixes, so fragments can use them undeclared. XML_PARSE_NONET
  // keeps the parser off the network. If parsing gives no document, the pointer is null and both
  // searches answer null.
  fDocument = xmlReadMemory(text.data(), int(text.size()), "fragment.xml", nullptr, XML_PARSE_NONET);
}

// Frees the whole tree, so nodes returned by Find and Drawing are valid only while this object
// lives.
XmlFragment::~XmlFragment() { xmlFreeDoc(fDocument); }

xmlNode* XmlFragment::Find(const char* prefix, const char* name) const {
  return fDocument ? FindElement(xmlDocGetRootElement(fDocument), prefix, name, 1) : nullptr;
}

// Walks the tree in document order without recursion: down to the first child, else on to the next
// sibling, else up until an ancestor has one. Of nested matches the outer is returned. After the
// last node the climb ends at null, which stops the loop.
xmlNode* XmlFragment::Drawing() const {
  xmlNode* root = fDocument ? xmlDocGetRootElement(fDocument) : nullptr;
  for (xmlNode* node = root; node;) {
    if (IsElement(node, "w", "pict") || IsElement(node, "w", "object") || IsElement(node, "w", "drawing"))
      return node;
    if (node->children) {
      node = node->children;
      continue;
    }
    while (node && !node->next) node = node->parent;
    if (node) node = node->next;
  }
  return nullptr;
}
