// What the main window's tests share: a progress display that records the
// files a batch shows and lets the window system dispatch one message per poll,
// as the progress window does.
#pragma once

#include <string>
#include <vector>

#include "app/Orvex.h"
#include "model/OProgress.h"
#include "platform/window.h"

namespace mainwindowtest {

struct BatchRecord {
  int batches = 0;                 // progress displays made
  std::vector<std::string> files;  // every file text shown, in order
  int stops = 0;                   // Stop requests
};

inline BatchRecord& Batch() {
  static BatchRecord record;
  return record;
}

class RecordingSink : public CProgressSink {
 public:
  RecordingSink() { Batch().batches++; }
  void ShowFile(const char* text) override {
    CProgressSink::ShowFile(text);
    Batch().files.push_back(text);
  }
  void RequestStop() override {
    CProgressSink::RequestStop();
    Batch().stops++;
  }
  int16_t PumpOnce() override {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return fStop;
  }
};

inline CProgressSink* MakeRecordingSink() { return new RecordingSink(); }

// The source names a batch read, in order: the file texts that end with ".docx".
inline std::vector<std::string> SourcesShown() {
  std::vector<std::string> names;
  for (const std::string& text : Batch().files) {
    if (text.size() > 5 && text.compare(text.size() - 5, 5, ".docx") == 0 &&
        text.find('\n') == std::string::npos)
      names.push_back(text);
  }
  return names;
}

}  // namespace mainwindowtest
