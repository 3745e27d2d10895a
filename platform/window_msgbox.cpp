// Message boxes of the window system.
#include <cstdio>
#include <deque>

#include "platform/window.h"

namespace {

std::deque<int> gMessageBoxScript;
std::vector<MessageBoxQuestion>* gMessageBoxRecord = nullptr;

// The buttons of a message box type, left to right; MB_OK for an unknown type.
struct ButtonRow {
  int ids[3];
  int count;
};

ButtonRow ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, IDCANCEL, 0}, 2};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL:
      return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO:
      return {{IDYES, IDNO, 0}, 2};
    case MB_RETRYCANCEL:
      return {{IDRETRY, IDCANCEL, 0}, 2};
    default:
      return {{IDOK, 0, 0}, 1};
  }
}

}  // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  if (!text) text = "";
  if (!caption) caption = "Error";  // the default caption, as Windows gives it
  if (gMessageBoxRecord) gMessageBoxRecord->push_back({text, caption, type});
  ButtonRow buttons = ButtonsOf(type);
  int defaultIndex = int((type & MB_DEFMASK) >> 8);
  if (defaultIndex >= buttons.count) defaultIndex = 0;
  int answer = buttons.ids[defaultIndex];
  if (!gMessageBoxScript.empty()) {
    int scripted = gMessageBoxScript.front();
    gMessageBoxScript.pop_front();
    for (int i = 0; i < buttons.count; i++) {
      if (buttons.ids[i] == scripted) answer = scripted;
    }
    return answer;
  }
  std::fprintf(stderr, "quillbarrow: %s: %s\n", caption, text);
  std::fflush(stderr);
  return answer;
}

void ScriptMessageBoxAnswer(int answer) { gMessageBoxScript.push_back(answer); }

void ClearMessageBoxScript() { gMessageBoxScript.clear(); }

void SetMessageBoxRecord(std::vector<MessageBoxQuestion>* record) { gMessageBoxRecord = record; }
