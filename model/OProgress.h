// The progress display of a batch: the heading, the counter, the stage label,
// the file text, the bar, the status line and the Stop request, as the task
// and the engines drive them. This base keeps what it was told and dispatches
// nothing; the application shell's progress window derives from it and shows
// the same on screen. Stop, once requested, stays set until ClearStop.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"

class CProgressSink : public CBase {
 public:
  CProgressSink();
  ~CProgressSink() override;

  // Each text holds at most 255 characters; a longer one is cut.
  virtual void SetHeading(int16_t id);
  virtual void SetCount(int32_t n);
  virtual void IncrementCount();
  virtual void DecrementCount();
  // The stage label, from the string table.
  virtual void SetLabel(int16_t id);
  // The file text: the string id formatted with the values. Each variadic
  // form takes its 16-bit id as int, which may name the start of the values.
  void SetFile(int id, ...);
  virtual void ShowFile(const char* text);
  virtual void ResetProgress();
  // The bar: range 0 to total, position done.
  virtual void SetProgress(int32_t done, int32_t total);
  // The status line: the string id formatted with the values.
  void SetStatus(int id, ...);
  // SetStatus(id, value), unless the status line still shows what the last
  // call of this made of the same id and value: progress is told far more
  // often than its percent moves.
  void SetStatusOnce(int id, int32_t value);
  virtual void ShowStatus(const char* text);
  void ClearStatus() { ShowStatus(""); }

  // The Stop button: RequestStop sets the request, ClearStop forgets it.
  virtual void RequestStop();
  virtual void ClearStop();
  // Lets the interface dispatch at most one pending message; 1 when Stop has
  // been requested, else 0.
  virtual int16_t PumpOnce();
  // Draws the person's attention to the display and brings it to the top.
  virtual void Alert();

  char fHeading[256];
  char fLabel[256];
  char fFile[256];
  char fStatus[256];
  int32_t fCount;
  int32_t fDone;
  int32_t fTotal;
  int16_t fStop;

 private:
  int fOnceId = -1;
  int32_t fOnceValue = 0;
  char fOnceText[256] = {};
};
