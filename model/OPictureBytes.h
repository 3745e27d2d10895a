// Small routines over the bytes of embedded pictures: a libjpeg data source
// over a picture held in memory with an error exit that returns through the
// library's setjmp recovery, the one-shot zlib inflation, and the ASCII and
// Latin-1 case-folding comparison used to recognise signatures.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// After <cstdio>: the library's header uses size_t and FILE without including them.
#include <jpeglib.h>

// libjpeg's error manager with the place its error exit jumps back to. The
// code that calls the library sets jump with setjmp before the first call and,
// when it lands there, destroys the decompression object and raises kJpegError.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Error exit of every decompression object: never returns, jumps to the
// manager's jump. The library's message is neither formatted nor shown.
void JpegErrorExit(j_common_ptr object);
// Output of the library's warnings and trace messages: shows nothing.
void JpegOutputMessage(j_common_ptr object);

// The memory source: the whole picture is its one buffer.
void MemoryInitSource(j_decompress_ptr object);
// Supplies an end-of-image marker (FF D9); the library asks only when it needs
// more bytes than the picture holds.
boolean MemoryFillInputBuffer(j_decompress_ptr object);
// Skips count bytes, never past the end of the picture.
void MemorySkipInputData(j_decompress_ptr object, long count);
void MemoryTermSource(j_decompress_ptr object);
// A source from the object's permanent pool over length bytes of data.
void InstallMemorySource(j_decompress_ptr object, const uint8_t* data, int32_t length);

// What a JPEG header gives.
struct JpegHeader {
  uint32_t width;   // pixels
  uint32_t height;  // pixels
  int16_t hasJfif;  // 1 when a JFIF marker was read
  uint8_t densityUnit;
  uint16_t xDensity;
  uint16_t yDensity;
};

// Reads the header of length bytes of a JPEG held in memory: 0, or kJpegError
// for any error the library reports. The decompression object is destroyed in
// both cases; no scan line is decoded.
int16_t ReadJpegHeader(const uint8_t* data, int32_t length, JpegHeader* header);

// Decompresses one zlib-format block in one call: the bytes written, or -1 for
// any failure, output that does not fit included.
int32_t InflateBuffer(const void* source, void* destination, int32_t sourceLength, int32_t capacity);

// Compares at most count bytes folded through the case-folding table (A-Z and
// the Latin-1 capitals other than 0xC5 to their small letters): -1 when first
// is null, 1 when second is null, else 0 or the difference of the first
// differing folded bytes (first minus second, as unsigned bytes). A NUL in
// both texts ends the comparison.
int16_t CompareNoCase(const void* first, const void* second, int32_t count);
