// Fuzz target: the input as a .docx, like the docx target, with a mutator that
// works inside the package. It unpacks the members, changes one of them (its
// bytes, or drops, empties or doubles it) and packs them again with correct
// checksums, so that a change inside a deflated part reaches the importer
// instead of stopping at the member's CRC check. Bytes that are no package
// are mutated as they stand.
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzConversion.h"

extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

struct Member {
  std::string name;
  std::vector<uint8_t> bytes;
};

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return bool(out);
}

// The members of the package, in their order; false when it cannot be read.
bool Unpack(const std::string& path, std::vector<Member>* members) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return false;
  bool ok = true;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > (1u << 24) || unzOpenCurrentFile(zip) != UNZ_OK) {
      ok = false;
      break;
    }
    Member member;
    member.name = name;
    member.bytes.resize(static_cast<size_t>(info.uncompressed_size));
    int read = member.bytes.empty()
                   ? 0
                   : unzReadCurrentFile(zip, member.bytes.data(), static_cast<unsigned>(member.bytes.size()));
    if (unzCloseCurrentFile(zip) != UNZ_OK || read != static_cast<int>(member.bytes.size())) {
      ok = false;
      break;
    }
    members->push_back(std::move(member));
  }
  unzClose(zip);
  return ok && !members->empty();
}

bool Pack(const std::string& path, const std::vector<Member>& members) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const Member& member : members) {
    zip_fileinfo info{};
    if (zipOpenNewFileInZip(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_BEST_SPEED) != ZIP_OK ||
        (!member.bytes.empty() &&
         zipWriteInFileInZip(zip, member.bytes.data(), static_cast<unsigned>(member.bytes.size())) !=
             ZIP_OK) ||
        zipCloseFileInZip(zip) != ZIP_OK) {
      ok = false;
      break;
    }
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConvertFuzzInput(data, size, "input.docx");
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::minstd_rand random(seed);
  std::string path = FuzzScratchFolder() + "package.zip";
  std::vector<Member> members;
  // One time in sixteen, and for whatever is no package, the bytes as they stand.
  if (random() % 16 == 0 || !WriteBytes(path, data, size) || !Unpack(path, &members))
    return LLVMFuzzerMutate(data, size, maxSize);

  size_t chosen = random() % members.size();
  Member& member = members[chosen];
  switch (random() % 8) {
    case 0:
      members.erase(members.begin() + static_cast<std::ptrdiff_t>(chosen));
      break;
    case 1:
      member.bytes.resize(random() % 2 ? 0 : member.bytes.size() / 2);
      break;
    case 2:
      member.bytes.insert(member.bytes.end(), member.bytes.begin(), member.bytes.end());
      break;
    default: {
      size_t used = member.bytes.size();
      size_t room = used + 256 + used / 8;
      member.bytes.resize(room);
      member.bytes.resize(LLVMFuzzerMutate(member.bytes.data(), used, room));
      break;
    }
  }
  if (!Pack(path, members)) return LLVMFuzzerMutate(data, size, maxSize);
  std::vector<uint8_t> packed = ReadBytes(path);
  if (packed.empty() || packed.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::copy(packed.begin(), packed.end(), data);
  return packed.size();
}
