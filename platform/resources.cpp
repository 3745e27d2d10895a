// String-table lookups for LoadStringA.
#include "platform/resources.h"

#include <cstring>

#include "platform/kernel.h"

namespace {

// A lookup scans one table from its start and copies the text found, cut to the caller's buffer;
// an override whose rows are not null replaces the program's table entirely, with no fallback for
// ids it lacks.
StringTable gOverride{nullptr, 0};

const char* FindString(UINT id) {
  StringTable table = gOverride.rows ? gOverride : ProgramStringTable();
  for (size_t i = 0; i < table.count; i++) {
    if (table.rows[i].id == id) return table.rows[i].text;
  }
  return nullptr;
}

}  // namespace

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int bufferMax) {
  if (!buffer || bufferMax < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = FindString(id);
  if (!text) {
    buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  size_t n = std::strlen(text);
  // With bufferMax 4, a 6-byte text is cut to 3 bytes.
  if (n > static_cast<size_t>(bufferMax - 1)) n = static_cast<size_t>(bufferMax - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

void SetStringTableOverride(StringTable table) { gOverride = table; }
