// The program's folders, found or made once at start-up; every
// folder path ends with kPathSeparator. A folder that cannot be found or made
// stays empty (never the root folder), and whatever needs it fails on its own.
#pragma once

#include <cstdint>

#include "foundation/OFile.h"
#include "foundation/OPaths.h"
#include "foundation/OStrings.h"
#include "platform/win32.h"

// The program's module, kept first thing at start-up.
extern HINSTANCE gInstance;

// Each a 512-byte, NUL-terminated 8-bit path.
extern char gProgramFolder[512];   // the folder of the executable
extern char gDesktopFolder[512];   // the user's Desktop
extern char gLogFolder[512];       // "Quillbarrow logs" in the user's Documents
extern char gExecutablePath[512];  // the executable's full path
extern char gProgramName[512];     // the executable's file name without its extension

// Shared result buffers, one per routine, rebuilt by every call.
char* GetAppDataFolder();
char* GetProgramFolder();
// gProgramFolder followed by name; empty when the program's folder is unknown.
char* GetProgramFile(const char* name);

void InitProgramFolder();
void InitTempFolder();
void InitDesktopFolder();
void InitLogFolder();
void GetExecutablePath();

// --- Output placement.

// 1 when a file can be made in the folder that path names (with or without a
// trailing separator); the probe replaces no file of the user's. 0 for an
// empty path or one that does not split.
int16_t IsFolderWritable(const char* path);
// "Quillbarrow converted files" in the user's Documents, made when missing,
// with a trailing separator, in one static 512-byte buffer that the next call
// rebuilds. Raises ERROR_PATH_NOT_FOUND when there is no Documents folder, the
// folder layer's status when the folder cannot be made (kNotAFolder for a file
// in the way), ERROR_FILENAME_EXCED_RANGE when its path does not fit; never
// answers the root folder.
char* GetConvertedFilesFolder();
