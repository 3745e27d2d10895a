// The program's folders, found or made once at start-up; every
// folder path ends with kPathSeparator. A folder that cannot be found or made
// stays empty (never the root folder), and whatever needs it fails on its own.
#pragma once

#include <cstdint>

#include "foundation/OFile.h"
#include "foundation/OPaths.h"
#include "foundation/OStrings.h"
#include "platform/kernel.h"

class CFile;
struct FileRecord;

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
// Each folder of the temporary folder's chain is the user's own and no link:
// one that is not is refused (said on standard error) and never cleaned.
// Without a home to hold it, the temporary folder is a private folder made
// under TMPDIR (else /tmp), said once on standard error. When no descriptor
// is left to open a folder of the chain, nothing else is tried and
// gTempFolder stays empty: standard error says so, naming the folder.
// Gives this program a folder of its own in the temporary folder, made there
// and then, named by its process id (with "-1", "-2", ... after it while
// another program of that id holds the name) and held by a lock on its file
// "lock" for as long as the program runs, and makes it gTempFolder. First
// removes the folders whose program is gone (no process holds their lock),
// with what they hold and the files their notes name, and the shown documents
// older than a day among a bounded number looked at per start (see
// KeepShownDocument). Nothing is deleted but through the folder's own
// descriptor. Without a temporary folder nothing changes.
void ClaimTempFolder();
// The most entries of "Shown" that one start looks at.
constexpr int kShownEntriesPerStart = 512;
// Removes this program's own folder and what is left in it; gTempFolder is
// the shared folder again (a folder made under TMPDIR for the run goes when
// empty, also when no folder of its own was claimed in it).
void ReleaseTempFolder();
// True while gTempFolder is this program's own folder, in which no other
// program makes files.
bool OwnsTempFolder();
// Makes the temporary folder's chain and this program's own folder again,
// with the checks of the start (InitTempFolder, ClaimTempFolder), when the own
// folder is found gone (its lock deleted with it, or its folder moved): what
// is left of it goes first, as when the program quits. Where a conversion
// makes its temporary files; nothing changes while the own folder stands, nor
// for a program that never held one. A chain that cannot be made again now is
// tried again at the next call. True when this call found the own folder
// gone or claimed one again (OwnsTempFolder tells which is left).
bool MendTempFolder();
// Notes, in this program's own folder, a file that it writes elsewhere and
// renames or deletes when done, so that a later start deletes it should the
// program be killed first. The note (null without an own folder) goes with
// DropTemporaryNote, once the file has its final name or is gone. A dropped
// note is emptied and kept open for the next file noted (one at a time), so
// that the own folder holds notes that name nothing until it is released.
CFile* NoteTemporaryFile(const char* path);
void DropTemporaryNote(CFile** note);
// Moves a document of this program's own folder that an application is to
// open into the "Shown" folder beside the programs' own folders, under a name
// no file there has, so that it stays after the program quits; the record
// follows it. False, the record unchanged, when it cannot be moved.
bool KeepShownDocument(FileRecord* record);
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
