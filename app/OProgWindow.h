// The progress window of a batch: a small modeless window that shows the
// heading, the number of files, the stage, the file in hand, a status line and
// a bar, and offers Stop. It is the progress display that the task and the
// engines drive; every poll dispatches at most one pending message of the
// thread, so the program's other windows keep running during a batch.
#pragma once

#include <cstdint>

#include "app/OWindows.h"
#include "model/OProgress.h"

class CProgWindow : public CWindow, public CProgressSink {
 public:
  // Shown at once, centred over the main window, or over the screen within its
  // work area when there is none. Raises kNoMemory when the dialog cannot be made.
  CProgWindow();
  // Destroys the dialog.
  ~CProgWindow() override;

  int32_t OnInitDialog() override;
  // Greys the commands that must not run during a batch; answers 0.
  int32_t OnInitMenu(HMENU menu) override;
  // Stop (5204) sets the stop request; any other control is not handled.
  int32_t OnCommand(WPARAM command) override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The number is 16-bit and signed, shown in decimal.
  void IncrementCount() override;
  void DecrementCount() override;
  virtual void ClearHeading();
  void SetHeading(int16_t id) override;
  virtual void ClearLabel();
  void SetLabel(int16_t id) override;
  // Empties the number's control; the number is kept.
  virtual void ClearCount();
  void SetCount(int32_t n) override;
  virtual void ClearFile();
  // SetFile's text, at most 255 characters.
  void ShowFile(const char* text) override;
  // The bar's position 0, its range kept.
  void ResetProgress() override;
  void SetProgress(int32_t done, int32_t total) override;
  // SetStatus's text, at most 255 characters.
  void ShowStatus(const char* text) override;
  // The same as PumpOnce.
  virtual int16_t Poll();
  // Takes and dispatches at most one pending message of the thread (a quit
  // message taken here is lost: the program's end follows its quit flag);
  // answers 1 once Stop was pressed, until ClearStop. Polls come several
  // times a paragraph, so the display, the timers and the descriptors are
  // looked at only when kPumpInterval passed since they last were; a posted
  // message is taken at once. Escape and Alt+S on the window press Stop.
  int16_t PumpOnce() override;
  static constexpr DWORD kPumpInterval = 10;
  // The window's own attention call: flashes the owner's taskbar button (the
  // window's own without an owner) and brings the window to the top.
  void Alert() override;

 private:
  // Presses Stop for its keys on the window: true when the key was one.
  bool StopKey(const MSG& msg);
  HWND fFocusBefore = nullptr;  // the control that had the focus before the window
  bool fPumped = false;
  DWORD fLastPump = 0;
  // What the bar was last given: its range, and its position in thousandths
  // of that range, a closer step not showing.
  int32_t fBarTotal = 0;
  int64_t fBarStep = -1;
};
