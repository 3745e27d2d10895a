// The JPEG memory source and error exit, zlib inflation and the case-folding
// comparison of picture signatures.
#include "model/OPictureBytes.h"

#include <zlib.h>

#include <cstring>

#include "foundation/OFail.h"

namespace {

// The end-of-image marker every source falls back on once the picture is used up.
const JOCTET kEndOfImage[2] = {0xFF, 0xD9};

// Each byte to itself, except A-Z and 0xC1-0xDA (not 0xC5) to the byte 0x20 higher.
struct FoldingTable {
  uint8_t fold[256];
  constexpr FoldingTable() : fold() {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int i = 0; i < 256; i++) {
      bool capital = (i >= 0x41 && i <= 0x5A) || (i >= 0xC1 && i <= 0xDA && i != 0xC5);
      fold[i] = uint8_t(capital ? i + 0x20 : i);
    }
  }
};
constexpr FoldingTable kFolding;

}  // namespace

void JpegErrorExit(j_common_ptr object) {
  // The cast holds only while pub is the first member of JpegErrorManager, since err points at
  // pub.
  JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(object->err);
  // The 1 makes setjmp return nonzero, which sends ReadJpegHeader into its cleanup branch.
  std::longjmp(manager->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

void MemoryInitSource(j_decompress_ptr) {}

boolean MemoryFillInputBuffer(j_decompress_ptr object) {
  object->src->next_input_byte = kEndOfImage;
  object->src->bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

void MemorySkipInputData(j_decompress_ptr object, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = object->src;
  size_t skip = size_t(count);
  // Skipping 500 bytes with 120 left moves 120 and empties the buffer, so the next read goes to
  // MemoryFillInputBuffer.
  if (skip > source->bytes_in_buffer) skip = source->bytes_in_buffer;
  source->next_input_byte += skip;
  source->bytes_in_buffer -= skip;
}

void MemoryTermSource(j_decompress_ptr) {}

void InstallMemorySource(j_decompress_ptr object, const uint8_t* data, int32_t length) {
  // The pool belongs to the object: it must be created first, and destroying it frees this block.
  void* block = (*object->mem->alloc_small)(reinterpret_cast<j_common_ptr>(object), JPOOL_PERMANENT,
                                            sizeof(jpeg_source_mgr));
  jpeg_source_mgr* source = static_cast<jpeg_source_mgr*>(block);
  source->init_source = MemoryInitSource;
  source->fill_input_buffer = MemoryFillInputBuffer;
  source->skip_input_data = MemorySkipInputData;
  source->resync_to_restart = jpeg_resync_to_restart;
  source->term_source = MemoryTermSource;
  source->next_input_byte = data;
  // With no bytes, the first read gets the end-of-image marker where a start marker is required,
  // which libjpeg reports as an error.
  source->bytes_in_buffer = (data && length > 0) ? size_t(length) : 0;
  object->src = source;
}

int16_t ReadJpegHeader(const uint8_t* data, int32_t length, JpegHeader* header) {
  // Only plain records live in this frame: the error exit jumps back into it.
  jpeg_decompress_struct object;
  JpegErrorManager errors;
  std::memset(&object, 0, sizeof object);
  std::memset(header, 0, sizeof *header);
  object.err = jpeg_std_error(&errors.pub);
  // These two assignments must follow jpeg_std_error, which fills in every handler with its
  // default.
  errors.pub.error_exit = JpegErrorExit;
  errors.pub.output_message = JpegOutputMessage;
  // Set before the object is created, because creation can already raise an error. The header is
  // filled only after a successful read, so it stays zeroed here.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&object);
    return kJpegError;
  }
  jpeg_CreateDecompress(&object, JPEG_LIB_VERSION, sizeof object);
  InstallMemorySource(&object, data, length);
  jpeg_read_header(&object, TRUE);
  header->width = object.image_width;
  header->height = object.image_height;
  header->hasJfif = object.saw_JFIF_marker ? 1 : 0;
  header->densityUnit = object.density_unit;
  header->xDensity = object.X_density;
  header->yDensity = object.Y_density;
  jpeg_destroy_decompress(&object);
  return 0;
}

int32_t InflateBuffer(const void* source, void* destination, int32_t sourceLength, int32_t capacity) {
  // A negative length must stop here: cast to uInt, -1 would become 4294967295.
  if (!source || !destination || sourceLength < 0 || capacity < 0) return -1;
  z_stream stream;
  // Null allocator fields make zlib use its own allocation functions.
  std::memset(&stream, 0, sizeof stream);
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  stream.avail_in = uInt(sourceLength);
  stream.next_out = static_cast<Bytef*>(destination);
  stream.avail_out = uInt(capacity);
  if (inflateInit_(&stream, "1.2.3", int(sizeof stream)) != Z_OK) return -1;
  int result = inflate(&stream, Z_FINISH);
  int32_t written = int32_t(stream.total_out);
  // inflateEnd stands first so that it runs even when inflate failed; the other order would skip
  // it and leak the stream's state. Z_STREAM_END means the whole block was decoded.
  if (inflateEnd(&stream) != Z_OK || result != Z_STREAM_END) return -1;
  return written;
}

int16_t CompareNoCase(const void* first, const void* second, int32_t count) {
  // Two null pointers also give -1, as first is tested before second.
  if (!first) return -1;
  if (!second) return 1;
  const uint8_t* a = static_cast<const uint8_t*>(first);
  const uint8_t* b = static_cast<const uint8_t*>(second);
  for (int32_t i = 0; i < count; i++) {
    int16_t difference = int16_t(kFolding.fold[a[i]] - kFolding.fold[b[i]]);
    if (difference != 0) return difference;
    // Only 0 folds to 0, so b ends here too.
    if (a[i] == 0) return 0;
  }
  return 0;
}
