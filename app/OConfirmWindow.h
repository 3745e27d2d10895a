// The confirmation window: a question with Yes, No and a "Don't ask me
// again" box that writes the caller's don't-ask flag.
#pragma once

#include <cstdint>

#include "app/OWindows.h"

class CConfirmWindow : public CWindow {
 public:
  // Runs the whole dialog before it returns. Yes sets the answer word to 1;
  // the flag follows the box, and a ticked box answered Yes leaves it at 2.
  CConfirmWindow(const char* text, int16_t* answer, int16_t* dontAsk);
  ~CConfirmWindow() override;

  int32_t OnInitDialog() override;
  int32_t OnCommand(WPARAM command) override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int16_t* answer;
  int16_t* dontAsk;
  int16_t closeRequested;
  const char* text;
};
