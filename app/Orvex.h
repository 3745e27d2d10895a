// The application shell's process-wide state and start-up services: the
// program's folders and the path helpers that every subsystem uses to split and
// join 8-bit paths, the records a batch carries into the import and export
// halves, the quiet flag of file identification and the receiver of the XML
// library's errors. The folders are fixed once at start-up; every
// folder path ends with kPathSeparator. A folder that cannot be found or made
// stays empty (never the root folder), and whatever needs it fails on its own.
#pragma once

#include <libxml/xmlerror.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "foundation/OStrings.h"
#include "model/OProgress.h"
#include "platform/win32.h"

// The program's module, kept first thing at start-up.
extern HINSTANCE gInstance;

// Each a 512-byte, NUL-terminated 8-bit path.
extern char gProgramFolder[512];   // the folder of the executable
extern char gTempFolder[512];      // "Quillbarrow temporary files" in "Temp" beside the Internet cache
extern char gDesktopFolder[512];   // the user's Desktop
extern char gLogFolder[512];       // "Quillbarrow logs" in the user's Documents
extern char gExecutablePath[512];  // the executable's full path
extern char gProgramName[512];     // the executable's file name without its extension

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

// The main window's dialog, the owner of every other window and picker; null
// while there is no main window.
HWND MainWindowHandle();

class CBase;
class CFile;
class CTranslator;
class CTypeArray;

// Given the collected files before the first is converted; a non-zero status
// ends the batch with that code.
typedef int16_t (*PreCheckProc)(CTypeArray* files);
// Called by the engines in place of a progress window when they have none:
// kind 1 reset (0, 0), 2 stage (string id, the source's FileRecord*), 3
// progress (done, total), 4 poll (0, 0), whose answer 1 means Stop. The values
// and the data are pointer-sized.
typedef int32_t (*ProgressCallback)(int16_t kind, intptr_t a, intptr_t b, intptr_t data);

// The parameters of one batch. The batch driver fills one; the task works on
// its own copy and copies it back when the batch has run.
struct TaskParams {
  PreCheckProc preCheck;              // or null
  ProgressCallback progressCallback;  // or null
  CTranslator* importers;             // the importer registry, or null
  CTranslator* exporters;             // the exporter registry, or null
  CBase* owned;                       // released by the task at its end, or null
  CTypeArray* inputs;                 // the files and folders to convert; never null
  CTypeArray* outputs;                // receives a copy of every written output's record, or null
  CTypeArray* fileList;               // an entry with its status per source, or null
  CFile* logFile;                     // the batch log, or null
  int16_t appendNotes;
  int16_t hookIndex;
  int16_t quiet;  // 1: a failed file is logged and the batch goes on
  int16_t deleteIntermediate;
  int16_t askBeforeReplace;
  int16_t uniqueNames;
  int16_t buildOutputName;
  int16_t skipAppendedStories;
  int16_t importError;      // not written
  int16_t exportError;      // not written
  int16_t paper;            // paper of the batch's ParamBlocks: 1 A4, else Letter; the driver sets 2
  int16_t movedFiles;       // outputs written to the fallback folder
  char* destinationFolder;  // null: each output beside its source
  int32_t importerIndex;    // -1: none preferred; then the importer of the last file read
  int32_t targetIndex;      // exporter index; -1: the files are only imported
  intptr_t callbackData;    // passed back to progressCallback
};

// Every field, as it stands; nothing is deep-copied.
void CopyTaskParams(TaskParams* dst, const TaskParams* src);

// The export switches of a batch, one global record that is reset before every
// batch and read by the export engine.
struct ExportOptions {
  int16_t scalePercent;  // share of each story's length that is exported; reset to 100
  uint8_t flags;         // 0x01 attach stored pictures, 0x02 apply table rules; reset to 0x07
  uint16_t kindMask;     // bit k - 1 enables story kind k (1 header ... 8 graphic); reset to 0x00FF
};

// Starts as every reset leaves it, so that an export before any batch sends whole stories.
inline ExportOptions gExportOptions = {100, 0x07, 0x00FF};

class CTranslator;

// The importer and exporter registries kept for the whole run; null until
// start-up makes them.
extern CTranslator* gImporters;
extern CTranslator* gExporters;

// 1 while a file's kind is being identified: XML errors then show nothing.
extern int16_t gQuiet;

// The structured error callback given to libxml2 (xmlSetStructuredErrorFunc,
// no context). A fatal error shows the parser's message as an alert, unless
// gQuiet is 1, and is recorded; it never raises through the library.
void XmlErrorHandler(void* context, xmlErrorPtr error);

// Forgets a recorded fatal error; a parser's caller calls it before parsing.
void ResetXmlFailure();
// After the parser has returned: raises kSilentAbort when a fatal error was
// recorded since the last reset, and forgets it.
void ThrowIfXmlFailed();

// --- Preferences: one record of 4768 bytes, stored as its raw image in
// "Quillbarrow.ini" in the application-data folder.

// An item chosen by the user: its name, then the folder that holds it.
struct ItemLocation {
  UniName name;
  char folder[512];
};

struct WindowPlace {
  int16_t saved;  // 1 once a position has been stored
  int16_t top;
  int16_t left;
  int16_t height;
  int16_t width;
};

constexpr int16_t kStoryKindCount = 9;

struct Preferences {
  int16_t messageLevel;
  int16_t target;    // exporter index: 0 RTF, 1 TEXT, 2 Unicode
  int16_t saveMode;  // 0 beside each source, 1 the chosen folder, 2 asked while converting
  int16_t dumpParamBlocks;
  int16_t showIntermediateXml;  // 1: the intermediate file is opened after each import
  int16_t showFinalDocument;
  int16_t openMode;  // 0 outputs stay closed, 1 opened by their kind, 2 with openApplication
  int16_t logMode;
  int16_t notifyFlags;
  int16_t reserved1;
  // Don't-ask flags of the questions: 0 ask, 1 don't ask and answer No, 2 don't
  // ask and answer Yes.
  int16_t dontAskDefaultApp;
  int16_t dontAskOpenMany;
  int16_t dontAskOpenElsewhere;
  int16_t nameByDate;
  int16_t savedInDeveloperMode;
  UniName saveDisk;
  ItemLocation saveFolder;
  ItemLocation openApplication;
  ItemLocation logFolder;
  ItemLocation sound;
  int16_t tablePolicy;
  int16_t storyPolicy[kStoryKindCount];
  int16_t numberStories[kStoryKindCount];
  int16_t reserved2[13];
  int32_t reserved3[13];
  WindowPlace windowRect;
};

static_assert(sizeof(Preferences) == 4768, "the preferences file holds 4768 bytes");
static_assert(offsetof(Preferences, saveDisk) == 30);
static_assert(offsetof(Preferences, saveFolder) == 542);
static_assert(offsetof(Preferences, openApplication) == 1566);
static_assert(offsetof(Preferences, logFolder) == 2590);
static_assert(offsetof(Preferences, sound) == 3614);
static_assert(offsetof(Preferences, tablePolicy) == 4638);
static_assert(offsetof(Preferences, storyPolicy) == 4640);
static_assert(offsetof(Preferences, numberStories) == 4658);
static_assert(offsetof(Preferences, reserved2) == 4676);
static_assert(offsetof(Preferences, reserved3) == 4704);
static_assert(offsetof(Preferences, windowRect) == 4756);

// The one live record; it starts with its defaults.
extern Preferences gPreferences;
// Every byte 0, then openMode 1.
void SetDefaultPreferences(Preferences* preferences);

// --- The progress window of a batch.

// A new progress display owned by the caller: the progress window, over the
// main window or ownerless without one. A test may set the maker; null
// restores the window.
typedef CProgressSink* (*ProgressWindowMaker)();
CProgressSink* MakeProgressWindow();
void SetProgressWindowMaker(ProgressWindowMaker maker);

// --- Alerts and questions.

class CFail;

// The style word of an alert: flags in the low bits, a caption id in the high 16.
typedef uint32_t AlertStyle;
constexpr AlertStyle kAlertIconError = 0x01;
constexpr AlertStyle kAlertIconInfo = 0x02;
constexpr AlertStyle kAlertIconWarning = 0x04;
constexpr AlertStyle kAlertSecondButton = 0x08;
constexpr AlertStyle kAlertThirdButton = 0x10;
constexpr AlertStyle kAlertYesNo = 0x20;
constexpr AlertStyle kAlertTitleId = 0x40;

// The answers: the button that closed the message, 0 when none did.
constexpr int16_t kFirstButton = 5903;
constexpr int16_t kSecondButton = 5904;
constexpr int16_t kThirdButton = 5905;

// Each shows the message window and returns its answer; none raises. The text
// is the format with the values, at most 511 characters (cut); with a failure
// the window also carries the detail line "error %d at %s:%d" (code, unit,
// line). Text from outside the program reaches AlertText as a value of "%s",
// never as the format. Without a display and a script the window writes its
// caption and text to standard error and answers 5903.
// AlertById: the string id as the format; an id without a string is empty.
int16_t AlertById(const CFail* failure, int16_t id, AlertStyle style, ...);
int16_t AlertText(const CFail* failure, const char* format, AlertStyle style, ...)
    __attribute__((format(printf, 2, 4)));
int16_t AlertTextV(const CFail* failure, const char* format, va_list args, AlertStyle style);
// The text as it is, the detail line or null.
int16_t ShowMessage(const char* text, const char* detail, AlertStyle style);

// The values of a don't-ask flag that answer without asking; any other asks.
constexpr int16_t kDontAskNo = 1;
constexpr int16_t kDontAskYes = 2;

// Asks the question (the string id formatted with the values, at most 255
// characters, cut) in the confirmation window: 1 for Yes, else 0. The flag
// follows the window's "Don't ask me again" box: answered with the box ticked
// it becomes kDontAskNo or kDontAskYes by the answer, which later calls then
// give without a window. Without a display and a script the window writes its
// caption and question to standard error and answers Yes. Raises nothing.
// The id is a 16-bit string id, taken as int to name the start of the values.
int16_t Confirm(int16_t* dontAsk, int id, ...);

// --- The preferences file.

// Loads "Quillbarrow.ini" over the record's defaults: a file of 4768 bytes is
// read whole and checked; one of any other size is deleted. Every failure
// leaves the defaults, silently.
void LoadPreferences();
// Writes gPreferences to "Quillbarrow.ini", made when missing, as its 4768
// bytes; a failure leaves the file as it was, silently.
void SavePreferences();
// Brings a loaded record within what the program reads: a UniName count above
// 255 becomes 255, a path without its NUL within 512 bytes ends at its last
// byte, and target, saveMode, openMode and logMode out of range take their
// defaults. A record within range is left as it is, byte for byte.
void CheckPreferences(Preferences* preferences);

// --- Task parameters and export options.

// Resets gExportOptions for a batch: scalePercent 100, flags 0x07, kindMask 0x00FF.
void SetExportOptions();

// --- Start-up and shut-down.

struct FileRecord;

// 1 when "Quillbarrow.foo" lies in the program folder.
extern int16_t gDeveloperMode;
// The file of an "open" request held until start-up is complete, or null.
extern FileRecord* gPendingOpen;
// 1 once the message loop runs.
extern int16_t gRunning;
// 1 once the program is quitting.
extern int16_t gQuit;

// The program's life: start-up, then the file of a held "open" request, or
// else the command line's files, converted as one batch. "/install" and
// "/remove" count as whole arguments only (install wins) and end quietly. A
// start without files first waits for a request; without one it opens the
// main window and runs the message loop until the program quits; where no one
// can see the window (no display, and no test drives the window system) it
// ends at once. Returns the exit status: 1 after a failure of start-up was
// shown, else 0.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
// Test hook: with 1, a start without files opens the main window without a
// display, for a test that drives the window system; 0 restores the default.
void SetMainWindowWithoutDisplay(int16_t on);
// Someone can see the windows: they are drawn on a display that opened, or a
// test drives the window system (the hook above). A DISPLAY that cannot be
// opened, or a WAYLAND_DISPLAY alone, counts as no one.
bool MainWindowIsSeen();
// The XML error handler, the preferences, the package object and the two
// registries; a failure passes out, except those of the preferences file.
void InitGlobals();
// Converts every argument after the program's own as one batch and quits,
// also when none of them could be taken; with no argument it does nothing.
// Each argument is made a full path from the current folder; one that does not
// convert to the file-name code page or does not fit a FileRecord is left out.
// Raises nothing.
void ConvertCommandLine();
// True when the command line holds an argument after the program's own.
bool CommandLineNamesFiles();
// Writes the preferences, posts the quit message and sets gQuit. Raises nothing.
void Quit();
// Formats the text (at most 255 characters, cut) and shows it in a message box
// with no owner, the default caption and an OK button.
void ShowStartupError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- The batch driver.

// Converts the inputs (FileRecords of files and folders) as one batch, as
// gPreferences says: log, destination (asking for another while it cannot be
// written), the task, then the sound and the summary. outputs, empty when
// given, receives a record of every output written. Always 0; every failure
// ends the batch quietly. The "open" requests that came while it ran are then
// converted (ConvertWaitingRequests).
int ConvertFiles(CTypeArray* inputs, CTypeArray* outputs);
// 1 while ConvertFiles runs; a batch asked for meanwhile converts nothing.
extern int16_t gBatchRunning;
// The progress display of the batch that runs, set by the task while it shows
// one, else null: the main window asks it to stop.
extern CProgressSink* gBatchProgress;

// --- The main window's Recent Files list, as the batch task fills it.

// Enters a copy of every file of the list that the Recent Files list lacks
// (same name and folder), with a new list id, at its place in name order;
// nothing while there is no main window. kNoMemory when a copy cannot be made.
void AddToRecentFiles(CTypeArray* files);

// --- Single-file conversion and menu commands.

// Converts one file or folder as a batch of one; with no record the user picks
// it (a cancel converts nothing). A record whose file is gone converts nothing.
// The caller keeps the record. Shows nothing of its own; raises nothing.
void ConvertFile(const FileRecord* record);
// Runs the Preferences window on gPreferences (a CFail from making it passes
// to the caller); does nothing while a batch runs.
void EditPreferences();
// Shows the About window.
void OnAbout();
// The developer menu's Test: one alert that there is nothing to test.
void OnTest();
