// The application shell: the preferences record and its file, the alerts and
// questions, start-up and shut-down, the batch driver, the Recent Files list
// and the menu commands. The folders and path helpers (foundation/) and the
// task's records (model/) are included for the shell's units.
#pragma once

#include <libxml/xmlerror.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "engine/OEngineShell.h"
#include "foundation/OStrings.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OProgress.h"
#include "model/OrvexTask.h"
#include "platform/win32.h"

// The main window's dialog, the owner of every other window and picker; null
// while there is no main window.
HWND MainWindowHandle();

// The XML error handler's message procedure: the parser's message as an
// error alert. InitGlobals sets it.
void ShowXmlMessage(const char* message);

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
// Confirm with the question's text as it stands.
int16_t ConfirmText(int16_t* dontAsk, const char* text);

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

// The export switches of the batch, which the engines ask the shell for.
extern ExportOptions gExportOptions;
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
// The sources that could not be converted, over every batch the program ran:
// a program that ran no main window then ends with kSomeFilesFailedStatus.
extern int32_t gFailedFiles;
constexpr int kSomeFilesFailedStatus = 2;
// The progress display of the batch that runs, set by the task while it shows
// one, else null: the main window asks it to stop.
extern CProgressSink* gBatchProgress;
// Whether Stop was asked of the batch's progress display when the task let it
// go; the engines' shell sets it.
extern bool gStopRequested;

// --- The main window's Recent Files list, as the batch task fills it.

// Enters a copy of every file of the list that the Recent Files list lacks
// (same name and folder), with a new list id, at its place in name order;
// nothing while there is no main window. The batch's progress display is
// served at every file: Stop raises kSilentAbort. kNoMemory when a copy
// cannot be made.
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
