// The folder picker on a display: FLTK's file chooser, run by our own loop
// rather than FLTK's, so that timers and descriptors keep running while the
// person picks.
#include <FL/Fl_File_Chooser.H>

#include <string>

#include "platform/window.h"
#include "platform/window_model.h"

namespace {

// Wakes the loop now and then to see whether the chooser has closed.
constexpr UINT kLookEvery = 50;

}  // namespace

bool PickOnDisplay(HWND owner, LPCSTR title, UINT flags) {
  if (!window_model::OnDisplay()) return false;
  char start[MAX_PATH] = "";
  if (SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, start) != S_OK) start[0] = 0;
  int type = (flags & BIF_BROWSEINCLUDEFILES) ? Fl_File_Chooser::SINGLE : Fl_File_Chooser::DIRECTORY;
  Fl_File_Chooser chooser(start, "*", type, title ? title : "");
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  chooser.show();
  UINT_PTR look = SetTimer(nullptr, 0, kLookEvery, nullptr);
  bool quit = false;
  while (chooser.shown()) {
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // A quit ends every loop: the outer one takes it again.
      if (msg.message == WM_QUIT) window_model::MarkQuitPending(static_cast<int>(msg.wParam));
      chooser.hide();
      quit = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  KillTimer(nullptr, look);
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  const char* picked = !quit && chooser.count() > 0 ? chooser.value() : nullptr;
  // The chooser ends a folder with its separator; the root keeps it.
  std::string path = picked ? picked : "";
  while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
  ScriptPickerAnswer(path.empty() ? nullptr : path.c_str());
  return true;
}
