// Resources of the platform layer: the program's string table, looked up by id
// as LoadStringA does. The table itself lives in resources/.
#pragma once

#include "platform/types.h"

struct ResourceString {
  uint16_t id;
  const char* text;
};

struct StringTable {
  const ResourceString* rows;
  size_t count;
};

// The program's own table (resources/StringTable.cpp).
StringTable ProgramStringTable();

// Copies the text of id into buffer, at most bufferMax - 1 bytes and a NUL, and
// returns the number of bytes copied. An id the table lacks gives an empty text
// and 0 (ERROR_RESOURCE_NAME_NOT_FOUND); a bufferMax below 1 copies nothing.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

// Test hook: while set, LoadStringA reads this table instead of the program's.
// Passing {nullptr, 0} restores the program's table.
void SetStringTableOverride(StringTable table);
