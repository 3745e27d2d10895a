// The ways a person ends a message window, for the tests of the window and of
// the alerts and questions shown in it.
#pragma once

#include "platform/window.h"
#include "tests/support/WindowDriver.h"

// Each of the three buttons by its click, Return, or the close box.
enum class Ending { First, Second, Third, Enter, CloseBox };

// Ends the message window dialog as ending says.
inline void EndMessageWindow(WindowDriver& driver, HWND dialog, Ending ending) {
  switch (ending) {
    case Ending::First:
      driver.Click(dialog, 5903);
      break;
    case Ending::Second:
      driver.Click(dialog, 5904);
      break;
    case Ending::Third:
      driver.Click(dialog, 5905);
      break;
    case Ending::Enter:
      driver.Key(dialog, VK_RETURN);
      break;
    case Ending::CloseBox:
      driver.CloseBox(dialog);
      break;
  }
}
