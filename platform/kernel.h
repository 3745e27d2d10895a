// Kernel services of the platform layer: the process heap and the thread's
// last-error value, implemented over the C library.
#pragma once

#include "platform/types.h"

// Heap flags.
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

// Error values (GetLastError).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// The process heap. HeapSize reports exactly the size that was last asked for
// the block (HeapAlloc or HeapReAlloc), never a rounded-up size.
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);

DWORD GetLastError();
void SetLastError(DWORD error);

// String comparison (CompareStringA). Only the flag NORM_IGNORECASE is known;
// it folds ASCII letters and nothing else. Bytes compare as unsigned values.
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD NORM_IGNORECASE = 0x00000001;
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// A length of -1 means NUL-terminated. Returns 0 (ERROR_INVALID_PARAMETER)
// for a null text or an unknown flag.
int CompareStringA(LCID locale, DWORD flags, LPCSTR a, int lengthA, LPCSTR b, int lengthB);

// The 8-bit code page of file names and of every ANSI call: texts handed to the
// ...A functions are in it and pass to POSIX unchanged.
inline constexpr char kFileNameCharset[] = "UTF-8";
// The separator of path components, wherever a path is built or split.
inline constexpr char kPathSeparator = '/';
