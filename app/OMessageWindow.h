// The message window: one modal dialog that shows a message with its icon,
// its detail line and up to three buttons, and records the button pressed.
#pragma once

#include <cstdint>

#include "app/OWindows.h"
#include "app/Orvex.h"

class CMessageWindow : public CWindow {
 public:
  // Runs the whole dialog before it returns; the answer word is written when
  // a button is pressed and left as it was when the close box ends it.
  CMessageWindow(int16_t* answer, const char* text, const char* detail, AlertStyle style);
  ~CMessageWindow() override;

  int32_t OnInitDialog() override;
  int32_t OnCommand(WPARAM command) override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  virtual void SetErrorIcon();
  virtual void SetInfoIcon();
  virtual void SetWarningIcon();
  virtual void SetAppIcon();

  int16_t* answer;
  int16_t closeRequested;
  const char* text;
  const char* detail;
  AlertStyle style;
};

// The procedure of a modal window that ends once a command or the close box
// has set its close flag: WM_INITDIALOG and WM_COMMAND reach the window's
// handlers, and the dialog ends with the low 16 bits of wParam as its code.
INT_PTR CloseOnRequestProc(CWindow* object, int16_t* closeRequested, UINT message, WPARAM wParam);
