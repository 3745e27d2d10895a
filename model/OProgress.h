// What the document model needs of the progress window: a status line to show
// texts in and a Stop button to poll. The application shell's progress window
// implements it; tests give a fake that records the texts.
#pragma once

#include <cstdint>

class CProgressSink {
 public:
  virtual ~CProgressSink() = default;

  // Shows the text in the status line.
  virtual void ShowStatus(const char* text) = 0;
  // Lets the interface dispatch at most one pending message; 1 when the user
  // has pressed Stop, else 0.
  virtual int16_t Poll() = 0;

  // Formats the string resource id with the values (at most 255 characters)
  // and shows it. The id is a 16-bit string id, taken as int so that it can
  // name the start of the variable arguments.
  void SetStatus(int id, ...);
  // Empties the status line.
  void ClearStatus() { ShowStatus(""); }
};
