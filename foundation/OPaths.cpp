// Path text: splitting and joining 8-bit paths, as strings only.
#include "foundation/OPaths.h"

#include <cstring>

namespace {

// Size of the folder and result buffers that callers pass in, terminator included.
constexpr size_t kPathRoom = 512;

}  // namespace

void AddTrailingSeparator(char* path) {
  size_t n = std::strlen(path);
  if (n == 0 || path[n - 1] != kPathSeparator) {
    path[n] = kPathSeparator;
    path[n + 1] = 0;
  }
}

int32_t SplitPath(const char* path, UniName* name, char* folder, int16_t dropTrailing) {
  std::memset(name, 0, sizeof *name);
  folder[0] = 0;
  size_t n = path ? std::strlen(path) : 0;
  // An empty path names nothing (as a folder it would be the root).
  if (n == 0) return ERROR_PATH_NOT_FOUND;
  // The 2 spare bytes are the terminator and the separator that may be appended below, so 510
  // characters are the longest path taken.
  if (n + 2 > kPathRoom) return ERROR_FILENAME_EXCED_RANGE;
  std::memcpy(folder, path, n + 1);
  // A path that is only the separator becomes empty here and gets it back from
  // AddTrailingSeparator, so the root stays the root.
  if (dropTrailing == 1 && folder[n - 1] == kPathSeparator) folder[--n] = 0;
  char* last = std::strrchr(folder, kPathSeparator);
  if (!last) {
    AddTrailingSeparator(folder);
    return 0;
  }
  if (last[1]) {
    CToUniName(name, last + 1);
    // The component is not empty, so a count of 0 means that it was not converted.
    if (name->count == 0) {
      folder[0] = 0;
      return ERROR_FILENAME_EXCED_RANGE;
    }
  }
  last[1] = 0;
  return 0;
}

char* MakeFullPath(const UniName* name, const char* folder, char* result) {
  char converted[256];
  UniNameToC(name, converted);
  size_t nf = std::strlen(folder), nn = std::strlen(converted);
  result[0] = 0;
  // Characters in name but none in converted mean a failed conversion, which must not pass for the
  // bare folder.
  if ((name->count > 0 && nn == 0) || nf + nn + 1 > kPathRoom) return result;
  std::memcpy(result, folder, nf);
  std::memcpy(result + nf, converted, nn + 1);
  return result;
}
