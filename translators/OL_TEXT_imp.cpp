// The plain-text importer row: a content check that accepts a file holding no
// control byte other than tab, line feed and carriage return. The data are
// read in blocks, and the scan stops at the first byte refused.
#include "translators/OL_TEXT_imp.h"

#include <cstring>
#include <new>

#include "foundation/OFail.h"

static const char kUnit[] = "OL_TEXT(imp)";

namespace {

constexpr uint32_t kCheckBlockBytes = 64 * 1024;
// The first block is short: a file that is no text shows it in its first
// bytes (a package's header has its zeros at the sixth), and only a text is
// read on to its end.
constexpr uint32_t kFirstCheckBytes = 512;
constexpr FileTypeCode kTextResourceType = MakeTypeCode('T', 'E', 'X', 'T');

// Deletes the file object and frees the block on every way out of the check.
struct CheckResources {
  CFile* file = nullptr;
  void* block = nullptr;
  void* resource = nullptr;
  CheckResources() = default;
  CheckResources(const CheckResources&) = delete;
  CheckResources& operator=(const CheckResources&) = delete;
  ~CheckResources() {
    Dispose(&file);
    FreeAndNull(&block, __LINE__, kUnit);
    FreeAndNull(&resource, __LINE__, kUnit);
  }
};

// False at a byte below 0x20 other than tab, line feed and carriage return.
bool IsText(const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    uint8_t byte = bytes[i];
    if (byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D) return false;
  }
  return true;
}

}  // namespace

CTEXTImporter::CTEXTImporter(TranslatorDescriptor* given) : CImporter(given) {}

int16_t CTEXTImporter::CheckFile(FileRecord* record, const char* folder) {
  const FileKind& kind = descriptor->kinds[0];
  CheckResources held;
  held.file = new (std::nothrow)
      CFile(&record->name, folder, kind.type, kind.creator, 0, 0, GENERIC_READ, GENERIC_READ);
  ThrowIfNull(held.file, __LINE__, kUnit);
  int16_t hasData = 0, hasResources = 0, isFolder = 0, isFolder2 = 0;
  held.file->GetForkInfo(&hasData, &hasResources, &isFolder, &isFolder2);
  held.file->SetTypeInfo(kind.type, kind.creator, hasData, hasResources, GENERIC_READ, GENERIC_READ);
  ThrowIfError(held.file->Open(), __LINE__, kUnit);
  if (hasData) {
    uint32_t size = 0;
    ThrowIfError(held.file->GetSize(&size), __LINE__, kUnit);
    if (size == 0) return kFileInaccessible;
    uint32_t room = size < kCheckBlockBytes ? size : kCheckBlockBytes;
    held.block = NewBlock(room, __LINE__, kUnit);
    ThrowIfNull(held.block, __LINE__, kUnit);
    // A file that shrinks meanwhile leaves zeros, or bytes already passed, in the block.
    std::memset(held.block, 0, room);
    for (uint32_t done = 0; done < size;) {
      const uint32_t block = done == 0 && room > kFirstCheckBytes ? kFirstCheckBytes : room;
      uint32_t count = size - done < block ? size - done : block;
      // Each block follows the one before: the first from the start, the others
      // from the current position, so that no offset exceeds 31 bits.
      ThrowIfError(held.file->Read(held.block, count, done == 0 ? FILE_BEGIN : FILE_CURRENT, 0), __LINE__,
                   kUnit);
      if (!IsText(static_cast<const uint8_t*>(held.block), count)) return kFileInaccessible;
      done += count;
    }
  } else if (hasResources) {
    int16_t resources = 0;
    ThrowIfError(held.file->CountResources(kTextResourceType, &resources), __LINE__, kUnit);
    if (resources != 1) return kFileInaccessible;
    uint32_t size = 0;
    uint8_t name[256] = {};
    int16_t id = 0;
    ThrowIfError(held.file->GetIndexedResource(&held.resource, &size, kTextResourceType, 1, name, &id),
                 __LINE__, kUnit);
    if (held.resource && !IsText(static_cast<const uint8_t*>(held.resource), size)) return kFileInaccessible;
  } else {
    return kFileInaccessible;
  }
  return 0;
}

CBaseTranslator* NewTEXTImporter(TranslatorDescriptor* descriptor) {
  return new (std::nothrow) CTEXTImporter(descriptor);
}
