// Shell services around the conversions: the application associated with a
// file type and its name, opening a document with it or with a chosen one,
// running a file, the end-of-batch sound, the pickers and the readability
// check. Files are a UniName and a folder ending with the separator. Results
// are 32-bit statuses: 0, a Windows error, a shell result or a failure code.
#pragma once

#include <cstdint>

#include "foundation/OStrings.h"

struct HWND__;

// The window that owns the pickers: the shell names the function that gives
// its main window, once at start-up. Without one, or while it gives null, a
// picker has no owner.
typedef HWND__* (*PickerOwnerProc)();
void SetPickerOwner(PickerOwnerProc owner);

// type and creator are not used. name and folder (512 bytes) receive the
// executable; on failure they stay as they were and the result is negative.
int32_t FindAssociatedApp(FileTypeCode type, FileTypeCode creator, const char* extension, UniName* name,
                          char* folder);
// displayName holds 256 bytes; on failure it holds the file name without its
// extension.
int32_t GetAppDisplayName(const UniName* application, const char* folder, char* displayName);
// 0, or the shell's small result (2 file not found, ...).
int32_t OpenDocument(const UniName* name, const char* folder);
// Starts the application with the document's path as its one argument; 0 or
// the Windows error.
int32_t OpenDocumentWith(const UniName* application, const char* applicationFolder, const UniName* document,
                         const char* documentFolder);
int32_t RunFile(const char* path);
// Starts the sound and returns 0 at once, whether or not it plays.
int32_t PlaySoundFile(const UniName* name, const char* folder);
// The pickers: 0 with the pick split into name and folder, or kSilentAbort
// (-9999) when cancelled or the pick has no path; the outputs then stay.
int32_t ChooseFolder(UniName* name, char* folder, const char* title);
int32_t ChooseApplication(UniName* name, char* folder, const char* title);
int32_t ChooseFileOrFolder(UniName* name, char* folder, const char* title, int32_t unused);
// The save dialog does not exist yet: answers kSilentAbort, as a cancel, and
// changes nothing, so that no file is replaced without asking.
int32_t ChooseSaveFile(UniName* name, char* folder, const char* prompt, FileTypeCode type,
                       FileTypeCode creator);
// After ChooseFolder: 0 with the folder text as diskName when the pick was a
// drive root (empty name), else kInvalid with diskName cleared.
int32_t CopyNameFromText(const UniName* picked, const char* pickedFolder, UniName* diskName);
// 0 when the file can be opened for reading; ERROR_TOO_MANY_OPEN_FILES when
// the program has used up its descriptors; else kFileInaccessible (32003)
// when it cannot, or when it is not a regular file (a folder, a pipe, a
// socket, a device) once links are followed.
int32_t CheckFileReadable(const UniName* name, const char* folder);
