// What the conversion engines ask of the application shell: messages and
// questions, opening a document, the preferences they read, and the main
// window's hooks (the progress display of the batch that runs, the Recent
// Files list). The shell sets its own at start-up; a test sets a recording
// one. Until one is set, a default answers without asking anyone: messages
// take the first button, questions Yes, documents open through the shell
// helpers, and the settings are the preferences' defaults and the export
// switches as a batch resets them.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "foundation/OStrings.h"
#include "model/OrvexTask.h"

class CFail;
class CProgressSink;
class CTypeArray;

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

constexpr int16_t kStoryKindCount = 9;

// The questions the engines ask; the shell keeps each one's don't-ask flag.
enum class EngineQuestion { kOpenMany, kOpenElsewhere };

class CEngineShell {
 public:
  virtual ~CEngineShell();

  // Shows the message (text at most 511 characters, detail the failure's line
  // or empty) and answers the button that closed it. Raises nothing.
  virtual int16_t ShowAlert(const char* text, const char* detail, AlertStyle style);
  // Asks the question (at most 255 characters): 1 for Yes, else 0. Raises nothing.
  virtual int16_t Ask(EngineQuestion question, const char* text);
  // As the shell helpers of the same names.
  virtual int32_t OpenDocument(const UniName* name, const char* folder);
  virtual int32_t OpenDocumentWith(const UniName* application, const char* applicationFolder,
                                   const UniName* document, const char* documentFolder);

  // The settings the engines read, each as the shell holds it now.
  virtual int16_t DumpParamBlocks();
  // 1: the intermediate file is opened after each import.
  virtual int16_t ShowIntermediateXml();
  // 0 outputs stay closed, 1 opened by their kind, 2 with OpenApplication.
  virtual int16_t OpenMode();
  // The application of open mode 2: its name and its folder (512 bytes).
  virtual void OpenApplication(UniName* name, char* folder);
  virtual int16_t NameByDate();
  virtual int16_t TablePolicy();
  // By story kind, 0 ... kStoryKindCount - 1; 0 for any other.
  virtual int16_t StoryPolicy(int16_t kind);
  virtual int16_t NumberStories(int16_t kind);
  // The export switches of the batch that runs.
  virtual ExportOptions BatchExportOptions();

  // A new progress display owned by the caller, or null for none.
  virtual CProgressSink* MakeProgressWindow();
  // The progress display of the batch that runs, or null when it ends.
  virtual void SetBatchProgress(CProgressSink* progress);
  // The sources of a batch about to be converted.
  virtual void AddToRecentFiles(CTypeArray* files);
};

// The shell the engines talk to; null restores the default. The caller keeps it.
void SetEngineShell(CEngineShell* shell);
CEngineShell* EngineShell();

// Formats a message as the alerts show it: the format with the values (at
// most 511 characters, cut) in text, and with a failure the detail line
// "error %d at %s:%d" (code, unit, line) in detail, else an empty one; each
// 512 bytes.
void FormatAlert(const CFail* failure, const char* format, va_list args, char* text, char* detail);

// The string id formatted with the values, shown through the shell.
int16_t EngineAlert(const CFail* failure, int16_t id, AlertStyle style, ...);
// The question's string id formatted with the values (at most 255
// characters), asked through the shell.
int16_t EngineConfirm(EngineQuestion question, int id, ...);
