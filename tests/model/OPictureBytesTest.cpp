// Picture bytes: JPEG headers read or refused as kJpegError at every cut, the
// memory source's skips and end, InflateBuffer, and CompareNoCase.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "model/OPictureBytes.h"
#include "tests/model/OPictureTestSupport.h"

namespace {

// Tests the functions that work on raw picture bytes. JPEGs are built in memory by MakeJpeg, whole
// or ended early at a chosen point, and ReadJpegHeader must either fill the header or return
// kJpegError. The two callbacks of the memory source are called directly on a bare libjpeg object,
// without a decoder around them. InflateBuffer is run against data packed by zlib itself, and
// CompareNoCase against a table of byte strings.
TEST(JpegHeader, ReadsWidthHeightAndDensity) {
  Bytes jpeg = MakeJpeg(300, 150, true, 1, 300, 96);
  JpegHeader header;
  ASSERT_EQ(ReadJpegHeader(jpeg.data(), int32_t(jpeg.size()), &header), 0);
  // Width, height and the two densities all differ, so swapped fields would show, and 300 needs
  // both bytes of its field.
  EXPECT_EQ(header.width, 300u);
  EXPECT_EQ(header.height, 150u);
  EXPECT_EQ(header.hasJfif, 1);
  EXPECT_EQ(header.densityUnit, 1);
  EXPECT_EQ(header.xDensity, 300);
  EXPECT_EQ(header.yDensity, 96);
}

TEST(JpegHeader, HeaderCutAfterItsScanHeaderStillGivesTheSize) {
  Bytes jpeg = MakeJpeg(64, 32, false, 0, 0, 0, JpegEnd::kAfterScanHeader);
  JpegHeader header;
  ASSERT_EQ(ReadJpegHeader(jpeg.data(), int32_t(jpeg.size()), &header), 0);
  EXPECT_EQ(header.width, 64u);
  EXPECT_EQ(header.height, 32u);
  // Without a JFIF segment the flag must be 0; the size comes from the frame and does not depend
  // on it.
  EXPECT_EQ(header.hasJfif, 0);
}

// Every error of the library comes back as kJpegError, and the decompression
// object is destroyed (the sanitizer build sees any pool left behind).
TEST(JpegHeader, ErrorsOfTheLibraryAreJpegErrors) {
  Bytes cutBeforeFrame = MakeJpeg(300, 150, true, 1, 72, 72, JpegEnd::kBeforeFrame);
  // An APP1 segment that claims more bytes than there are.
  Bytes overlongSegment = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 'E', 'x', 'i', 'f', 0x00, 0x00};
  Bytes notJpeg = ToBytes("this is not a picture at all");
  Bytes zeroWidth = MakeJpeg(0, 10, false);
  // The overlong segment gives its length as 0xFFF0, 65520 bytes, while six follow. The empty
  // image has a width of 0, which counts as an error like the damaged ones.
  struct Case {
    const char* name;
    const Bytes* bytes;
  } cases[] = {
      {"cut before the frame", &cutBeforeFrame},
      {"segment past the end", &overlongSegment},
      {"not a JPEG", &notJpeg},
      {"empty image", &zeroWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegHeader header;
    EXPECT_EQ(ReadJpegHeader(c.bytes->data(), int32_t(c.bytes->size()), &header), kJpegError);
  }
  JpegHeader header;
  EXPECT_EQ(ReadJpegHeader(nullptr, 0, &header), kJpegError);
  uint8_t one = 0xFF;
  // The pointer is valid here, but a length of 0 means that not even this byte may be used.
  EXPECT_EQ(ReadJpegHeader(&one, 0, &header), kJpegError);
  // The recovery leaves nothing behind that spoils the next read.
  Bytes good = MakeJpeg(8, 4, false);
  // Uses the same header object that the failed reads were given.
  EXPECT_EQ(ReadJpegHeader(good.data(), int32_t(good.size()), &header), 0);
  EXPECT_EQ(header.width, 8u);
}

// Every cut of a JPEG either still gives the header or is a JPEG error; none
// reads past the bytes given (the sanitizer build checks) or hangs.
TEST(JpegHeader, EveryCutOfAJpegEndsCleanly) {
  Bytes jpeg = MakeJpeg(300, 150, true, 1, 300, 300);
  size_t scanHeaderEnd = MakeJpeg(300, 150, true, 1, 300, 300, JpegEnd::kAfterScanHeader).size();
  // Inside the scan header the library may or may not accept what the
  // end-of-image marker supplies in place of the missing bytes.
  size_t scanMarkerEnd = scanHeaderEnd - 8;
  for (size_t length = 0; length <= jpeg.size(); length++) {
    SCOPED_TRACE(length);
    // A copy of exactly the cut's size: a read past its end leaves the allocation, where the
    // sanitizer notices it, instead of landing in the rest of the JPEG.
    Bytes cut(jpeg.begin(), jpeg.begin() + long(length));
    JpegHeader header;
    int16_t status = ReadJpegHeader(cut.data(), int32_t(cut.size()), &header);
    if (length < scanMarkerEnd) {
      EXPECT_EQ(status, kJpegError);
    } else if (length >= scanHeaderEnd) {
      EXPECT_EQ(status, 0);
    } else {
      EXPECT_TRUE(status == 0 || status == kJpegError);
    }
    // Also covers the doubtful lengths: if the library accepts such a cut, the width must still be
    // right.
    if (status == 0) {
      EXPECT_EQ(header.width, 300u);
    }
  }
}

TEST(JpegMemorySource, SkipsStayInsideThePictureAndTheEndIsAnEndOfImageMarker) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  jpeg_decompress_struct object;
  // The object is never set up by libjpeg. The source functions get by with its src pointer, and
  // clearing the rest keeps stray values out.
  std::memset(&object, 0, sizeof object);
  jpeg_source_mgr source;
  std::memset(&source, 0, sizeof source);
  object.src = &source;
  source.next_input_byte = bytes;
  source.bytes_in_buffer = sizeof bytes;

  // Skips of zero or less must leave the position alone; a negative one must not move it
  // backwards.
  MemorySkipInputData(&object, 0);
  MemorySkipInputData(&object, -3);
  EXPECT_EQ(source.next_input_byte, bytes);
  MemorySkipInputData(&object, 2);
  EXPECT_EQ(source.next_input_byte, bytes + 2);
  EXPECT_EQ(source.bytes_in_buffer, 3u);
  // Three bytes are left, so the skip stops at the end. bytes_in_buffer is unsigned: taking 1000
  // from 3 would wrap to a huge count.
  MemorySkipInputData(&object, 1000);
  EXPECT_EQ(source.next_input_byte, bytes + 5);
  EXPECT_EQ(source.bytes_in_buffer, 0u);

  // At the end of the data the source supplies the marker FF D9 and returns TRUE, so that libjpeg
  // sees a finished image; FALSE would mean that it should wait for more data.
  EXPECT_TRUE(MemoryFillInputBuffer(&object));
  ASSERT_EQ(source.bytes_in_buffer, 2u);
  EXPECT_EQ(source.next_input_byte[0], 0xFF);
  EXPECT_EQ(source.next_input_byte[1], 0xD9);
}

std::vector<uint8_t> Deflate(const std::string& text) {
  // compressBound gives the worst case to allocate. compress then sets length to the bytes really
  // used, and the vector is cut to that.
  uLongf length = compressBound(uLong(text.size()));
  std::vector<uint8_t> packed(length);
  compress(packed.data(), &length, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
  packed.resize(length);
  return packed;
}

TEST(InflateBuffer, InflatesOneBlockOrFails) {
  std::string text(5000, 'q');
  text += "the end";
  std::vector<uint8_t> packed = Deflate(text);
  // Ten bytes more than needed, so that the returned length is seen to be that of the text and not
  // the capacity.
  std::vector<uint8_t> out(text.size() + 10);

  ASSERT_EQ(InflateBuffer(packed.data(), out.data(), int32_t(packed.size()), int32_t(out.size())),
            int32_t(text.size()));
  EXPECT_EQ(std::string(out.begin(), out.begin() + long(text.size())), text);

  struct Case {
    const char* name;
    int32_t sourceLength;
    // One byte too few must fail with -1 and not return a shortened text.
    int32_t capacity;
  } failures[] = {
      {"output larger than the capacity", int32_t(packed.size()), int32_t(text.size() - 1)},
      {"data cut short", int32_t(packed.size() / 2), int32_t(out.size())},
      {"no data", 0, int32_t(out.size())},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InflateBuffer(packed.data(), out.data(), c.sourceLength, c.capacity), -1);
  }
  Bytes notZlib = ToBytes("plain text, not zlib data");
  EXPECT_EQ(InflateBuffer(notZlib.data(), out.data(), int32_t(notZlib.size()), int32_t(out.size())), -1);
  EXPECT_EQ(InflateBuffer(nullptr, out.data(), 4, 4), -1);
}

TEST(CompareNoCase, FoldsAsciiAndLatinCapitalsExceptTheGaps) {
  struct Case {
    const char* first;
    const char* second;
    // At most this many characters are compared: gif87a and GIF89a first differ in the fifth, so 4
    // finds them equal and 5 does not. A zero byte in both ends the comparison early, whatever
    // follows it, and a count of 0 is always equal.
    int32_t count;
    bool equal;
  } cases[] = {
      {"GIF8", "gif8", 4, true},         {"gif87a", "GIF89a", 4, true}, {"gif87a", "GIF89a", 5, false},
      {"\xC1\xDA", "\xE1\xFA", 2, true}, {"\xC5", "\xE5", 1, false},    {"\xC0", "\xE0", 1, false},
      {"\xDB", "\xFB", 1, false},        {"\xDE", "\xFE", 1, false},    {"ab\0x", "AB\0y", 4, true},
      {"abc", "abd", 2, true},           {"abc", "abd", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    EXPECT_EQ(CompareNoCase(c.first, c.second, c.count) == 0, c.equal);
  }
  EXPECT_EQ(CompareNoCase("a", "b", 1), -1);
  // Bytes count as unsigned and capitals are folded before the difference is taken: 255 - 97 =
  // 158. As a signed char the first byte would be -1 and turn the order around.
  EXPECT_EQ(CompareNoCase("\xFF", "A", 1), 0xFF - 'a');
  // Null sorts before a string, with -1 or 1 depending on the side it is on.
  EXPECT_EQ(CompareNoCase(nullptr, "a", 1), -1);
  EXPECT_EQ(CompareNoCase("a", nullptr, 1), 1);
}

}  // namespace
