// Path text: the helpers that every subsystem uses to split and join 8-bit
// paths. They work on the strings alone and touch no file or folder.
#pragma once

#include <cstdint>

#include "foundation/OStrings.h"
#include "platform/kernel.h"

// Appends the separator unless the path ends with one; an empty path becomes
// the separator alone. The caller's buffer has room for it.
void AddTrailingSeparator(char* path);
// Splits path into its last component (name) and the folder before it, with
// its separator (folder, 512 bytes). With dropTrailing 1 one trailing
// separator is removed first. A path without a separator becomes the folder
// (a separator appended) with an empty name. Returns 0, or
// ERROR_FILENAME_EXCED_RANGE, with name and folder cleared, when the path
// or its last component does not fit.
int32_t SplitPath(const char* path, UniName* name, char* folder, int16_t dropTrailing);
// The folder followed by the name (512 bytes in result, no separator added);
// an empty text when the two do not fit or the name cannot be converted.
char* MakeFullPath(const UniName* name, const char* folder, char* result);
