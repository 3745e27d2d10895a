// Start-up state: the program's folders, the path helpers, the quiet flag and
// the XML error handler; the maker of a batch's progress window; the alerts
// and questions, each shown in its modal window.
#include "app/Orvex.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/OConfirmWindow.h"
#include "app/OMainWindow.h"
#include "app/OMessageWindow.h"
#include "app/OProgWindow.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OStrings.h"

// Keeps the live preferences record and the replaceable maker of progress windows, and turns
// alerts and questions into modal windows. AlertById and AlertText both pass through AlertTextV,
// which formats into fixed buffers for ShowMessage; Confirm formats its question for ConfirmText.
// Both end points catch a CFail, trace it and return an answer all the same.
static const char kUnit[] = "Orvex";

HWND MainWindowHandle() { return gMainWindow ? gMainWindow->window : nullptr; }

// --- XML errors.

namespace {

// Error icon, one button.
constexpr AlertStyle kFailureAlertStyle = kAlertIconError;

}  // namespace

void ShowXmlMessage(const char* message) { AlertText(nullptr, "%s", kFailureAlertStyle, message); }

namespace {

Preferences DefaultPreferences() {
  Preferences preferences;
  SetDefaultPreferences(&preferences);
  return preferences;
}

}  // namespace

// Filled during static initialization, so a static initializer in another unit may still see it
// all zero.
Preferences gPreferences = DefaultPreferences();

void SetDefaultPreferences(Preferences* preferences) {
  // Clears the padding too, which matters for a record stored as a raw image: reserved2 ends at
  // byte 4702, but reserved3 starts at 4704.
  std::memset(static_cast<void*>(preferences), 0, sizeof *preferences);
  preferences->openMode = 1;
}

// --- The progress window.

namespace {

ProgressWindowMaker gProgressWindowMaker = nullptr;

}  // namespace

CProgressSink* MakeProgressWindow() {
  if (gProgressWindowMaker) return gProgressWindowMaker();
  return new CProgWindow();
}

void SetProgressWindowMaker(ProgressWindowMaker maker) { gProgressWindowMaker = maker; }

// --- Alerts and questions.

namespace {

constexpr size_t kMessageRoom = 512;
constexpr size_t kQuestionRoom = 256;

}  // namespace

int16_t AlertById(const CFail* failure, int16_t id, AlertStyle style, ...) {
  char format[256];
  LoadResourceText(format, id);
  va_list args;
  // style is the last named parameter, so the values for the format start right after it.
  va_start(args, style);
  int16_t answer = AlertTextV(failure, format, args, style);
  va_end(args);
  return answer;
}

int16_t AlertText(const CFail* failure, const char* format, AlertStyle style, ...) {
  va_list args;
  va_start(args, style);
  int16_t answer = AlertTextV(failure, format, args, style);
  va_end(args);
  return answer;
}

int16_t AlertTextV(const CFail* failure, const char* format, va_list args, AlertStyle style) {
  char text[kMessageRoom];
  char detail[kMessageRoom];
  FormatAlert(failure, format, args, text, detail);
  return ShowMessage(text, detail, style);
}

int16_t ShowMessage(const char* text, const char* detail, AlertStyle style) {
  // Stays 0 when the window cannot be made, so a caller can get 0 without any button pressed.
  int16_t answer = 0;
  try {
    CMessageWindow* window = new CMessageWindow(&answer, text ? text : "", detail, style);
    // The window is disposed of as soon as it is constructed, so the answer must have been written
    // through the pointer by then.
    Dispose(&window);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  return answer;
}

int16_t Confirm(int16_t* dontAsk, int id, ...) {
  char text[kQuestionRoom];
  va_list args;
  va_start(args, id);
  // Formatted before the flag is looked at, so the values must fit the string even when no window
  // will open.
  VFormatResource(text, sizeof text, int16_t(id), args);
  va_end(args);
  return ConfirmText(dontAsk, text);
}

int16_t ConfirmText(int16_t* dontAsk, const char* text) {
  // Flag and answer are one apart: flag 1 answers 0 and flag 2 answers 1. Any other value goes on
  // to the window.
  if (*dontAsk == kDontAskNo) return 0;
  if (*dontAsk == kDontAskYes) return 1;
  // A window that fails to open counts as No.
  int16_t answer = 0;
  try {
    CConfirmWindow* window = new CConfirmWindow(text, &answer, dontAsk);
    Dispose(&window);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  return answer;
}
