// The registry of the platform layer: HKEY_CLASSES_ROOT as a store of our own,
// the file $XDG_CONFIG_HOME/quillbarrow/registry, read whole by every call and
// written whole to a new file renamed into place. Key and value names compare
// with ASCII case ignored and keep the case they were made with. A store that
// cannot be read or does not parse reads as empty. Two values are the desktop's
// own (platform/registry_desktop.cpp): the default value of ".docx" and the
// open command of the program's ProgID.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000));

constexpr DWORD ERROR_MORE_DATA = 234;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Subkey paths separate their names with a backslash, as the registry does.
LSTATUS RegCreateKeyExA(HKEY parent, LPCSTR subkey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition);
LSTATUS RegOpenKeyExA(HKEY parent, LPCSTR subkey, DWORD options, REGSAM access, PHKEY key);
// A null or empty name is the default value. With a buffer too small for the
// data: ERROR_MORE_DATA and *size set to the room needed; without a buffer the
// size alone.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
LSTATUS RegCloseKey(HKEY key);
// Deletes the key with every subkey.
LSTATUS SHDeleteKeyA(HKEY parent, LPCSTR subkey);
// Deletes the key when the store holds neither a value nor a subkey of it
// (ERROR_DIR_NOT_EMPTY otherwise).
LSTATUS SHDeleteEmptyKeyA(HKEY parent, LPCSTR subkey);

// --- Test hooks, set from tests only.

// Off: the two bridged values live in the store like any other, and the
// desktop's files are neither read nor written. On by default.
void SetRegistryBridge(bool on);
// While set, creating or opening the key of this path (from HKEY_CLASSES_ROOT,
// case ignored) fails with ERROR_ACCESS_DENIED. Null refuses nothing.
void SetRegistryRefusedKey(const char* path);
// The path of the store's file.
std::string RegistryStorePath();
// The store as lines, in its order: "PATH" for each key, then
// "PATH|NAME=TYPE:DATA" for each of its values (the default value has an
// empty name; a zero byte of the data shows as "\0"). The bridged values are
// not in it.
std::vector<std::string> RegistryDump();
