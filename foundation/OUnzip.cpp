// Reading members of a zip archive.
#include "foundation/OUnzip.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

#include "foundation/OFail.h"

static const char kUnit[] = "OUnzip";

namespace {

// The longest member name minizip looks up, plus one.
constexpr size_t kNameLimit = 256;

// Bytes asked of one unzReadCurrentFile call.
constexpr uint32_t kReadStep = 1u << 20;

// Whether the member's name ends with ".xml" or ".rels", ASCII case ignored.
bool IsMarkupName(const char* name) {
  size_t n = std::strlen(name);
  for (const char* ending : {".xml", ".rels"}) {
    size_t e = std::strlen(ending);
    if (n >= e && strncasecmp(name + n - e, ending, e) == 0) return true;
  }
  return false;
}

// The sizes the directory records for every member, added up, and those of
// the markup members; stops as soon as either passes its limit. False for a
// directory that cannot be walked. Each member's place goes into positions.
bool PackageFits(unzFile archive, std::unordered_map<std::string, unz64_file_pos>* positions) {
  uint64_t total = 0, markup = 0;
  int status = unzGoToFirstFile(archive);
  while (status == UNZ_OK) {
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    name[sizeof name - 1] = 0;
    unz64_file_pos position;
    if (unzGetFilePos64(archive, &position) != UNZ_OK) return false;
    positions->emplace(name, position);
    if (info.uncompressed_size > kMaxPackageSize - total) return false;
    total += info.uncompressed_size;
    if (IsMarkupName(name)) {
      if (info.uncompressed_size > kMaxMarkupSize - markup) return false;
      markup += info.uncompressed_size;
    }
    status = unzGoToNextFile(archive);
  }
  return status == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace

CUnzipper::CUnzipper(const char* path) : archive(nullptr) {
  if (path) archive = unzOpen64(path);
  if (!archive) Throw(kNoMemory, __LINE__, kUnit);
  // A package that would take more than the limit is refused whole, before
  // any member is inflated.
  if (!PackageFits(archive, &fPositions)) {
    unzClose(archive);
    archive = nullptr;
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

CUnzipper::~CUnzipper() {
  if (!archive) return;
  unzCloseCurrentFile(archive);
  unzClose(archive);
  archive = nullptr;
}

int16_t CUnzipper::ReadEntry(const char* name, void** buffer, uint32_t* size) {
  *buffer = nullptr;
  *size = 0;
  if (!archive || !name) return kInvalid;
  uint8_t* block = nullptr;
  bool opened = false;
  int16_t status = 0;
  try {
    // Found as unzLocateFile finds it, with its codes, without walking the
    // directory again for each member.
    if (std::strlen(name) >= kNameLimit) Throw(UNZ_PARAMERROR, __LINE__, kUnit);
    auto found = fPositions.find(name);
    if (found == fPositions.end()) Throw(UNZ_END_OF_LIST_OF_FILE, __LINE__, kUnit);
    ThrowIfError(unzGoToFilePos64(archive, &found->second), __LINE__, kUnit);
    unz_file_info64 info;
    ThrowIfError(unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0), __LINE__,
                 kUnit);
    // The directory's size decides the block, so it is held to the cap first.
    if (info.uncompressed_size == 0 || info.uncompressed_size > kMaxMemberSize)
      Throw(kInvalid, __LINE__, kUnit);
    uint32_t wanted = static_cast<uint32_t>(info.uncompressed_size);
    block = static_cast<uint8_t*>(NewBlock(wanted, __LINE__, kUnit));
    ThrowIfNull(block, __LINE__, kUnit);
    ThrowIfError(unzOpenCurrentFile(archive), __LINE__, kUnit);
    opened = true;
    for (uint32_t done = 0; done < wanted;) {
      uint32_t step = wanted - done < kReadStep ? wanted - done : kReadStep;
      int got = unzReadCurrentFile(archive, block + done, step);
      // A member that ends before its recorded size, or a damaged one.
      if (got <= 0) Throw(kInvalid, __LINE__, kUnit);
      done += static_cast<uint32_t>(got);
    }
    opened = false;
    // Everything was read, so minizip compares the CRC-32 here.
    ThrowIfError(unzCloseCurrentFile(archive), __LINE__, kUnit);
    *buffer = block;
    *size = wanted;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    if (opened) unzCloseCurrentFile(archive);
    FreeAndNull(&block, __LINE__, kUnit);
    status = fail.fCode;
  }
  return status;
}
