// The progress display's state, from the string table.
#include "model/OProgress.h"

#include <cstdarg>
#include <cstring>

#include "foundation/OStrings.h"

namespace {

// Keeps the display's texts, counters and Stop flag in plain members. The formatted setters build
// their text in a local buffer and hand it to the virtual ShowFile or ShowStatus, so a derived
// display sees the finished text. Both store it through CopyText, which takes null as empty and
// cuts at 255 characters to leave room for the closing zero.
void CopyText(char (&dest)[256], const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  if (n > sizeof dest - 1) n = sizeof dest - 1;
  std::memcpy(dest, text, n);
  dest[n] = 0;
}

}  // namespace

CProgressSink::CProgressSink() : fCount(0), fDone(0), fTotal(0), fStop(0) {
  fHeading[0] = fLabel[0] = fFile[0] = fStatus[0] = 0;
}

CProgressSink::~CProgressSink() = default;

void CProgressSink::SetHeading(int16_t id) { LoadResourceText(fHeading, id); }

void CProgressSink::SetCount(int32_t n) { fCount = n; }

void CProgressSink::IncrementCount() { fCount++; }

void CProgressSink::DecrementCount() { fCount--; }

void CProgressSink::SetLabel(int16_t id) { LoadResourceText(fLabel, id); }

void CProgressSink::SetFile(int id, ...) {
  char text[256];
  va_list args;
  va_start(args, id);
  VFormatResource(text, sizeof text, int16_t(id), args);
  va_end(args);
  ShowFile(text);
}

void CProgressSink::ShowFile(const char* text) { CopyText(fFile, text); }

void CProgressSink::ResetProgress() { fDone = 0; }

void CProgressSink::SetProgress(int32_t done, int32_t total) {
  fDone = done;
  fTotal = total;
}

void CProgressSink::SetStatus(int id, ...) {
  char text[256];
  va_list args;
  va_start(args, id);
  VFormatResource(text, sizeof text, id, args);
  va_end(args);
  ShowStatus(text);
}

void CProgressSink::SetStatusOnce(int id, int32_t value) {
  // Comparing the text as well as id and value catches a ShowStatus made in between: after 40,
  // another message and 40 again, the line is formatted anew. An empty remembered text never
  // counts as a match.
  if (id == fOnceId && value == fOnceValue && fOnceText[0] && std::strcmp(fStatus, fOnceText) == 0) return;
  SetStatus(id, int(value));
  fOnceId = id;
  fOnceValue = value;
  // Copied from fStatus after SetStatus, so the cut text is what later calls compare.
  CopyText(fOnceText, fStatus);
}

void CProgressSink::ShowStatus(const char* text) { CopyText(fStatus, text); }

void CProgressSink::RequestStop() { fStop = 1; }

void CProgressSink::ClearStop() { fStop = 0; }

// Dispatches nothing here and leaves the request set, so repeated calls keep returning 1.
int16_t CProgressSink::PumpOnce() { return fStop; }

void CProgressSink::Alert() {}
