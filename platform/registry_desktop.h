// The registry's bridge to the desktop: the two values that live in the
// desktop's own files instead of the store. For platform/registry.cpp only.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/kernel.h"

enum class BridgedValue { kNone, kDocxDefault, kOpenCommand };

// Which value a key path (from HKEY_CLASSES_ROOT, names joined by backslashes)
// and a value name (empty for the default) is; kNone when the store holds it.
BridgedValue BridgedValueOf(const std::string& keyPath, const std::string& name);
// 1 when deleting this key path removes the open command with it.
bool KeyHoldsOpenCommand(const std::string& keyPath);
// A REG_SZ text: ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND when the desktop has none.
DWORD ReadBridged(BridgedValue which, std::string* text);
DWORD WriteBridged(BridgedValue which, const std::string& text);
DWORD DeleteBridged(BridgedValue which);

// Writes the bytes to a new file beside path and renames it into place, with
// the mode given; 0 or the Windows error.
DWORD ReplaceFileWhole(const std::string& path, const std::string& bytes, mode_t mode);
// Makes the folders of the path that are missing, with the mode given; false
// when one cannot be made.
bool MakeFolderOf(const std::string& path, mode_t mode);
