// The folder picker on a display: FLTK's file chooser as the picker's back
// end, run by our own loop rather than FLTK's, so that timers and descriptors
// keep running while the person picks.
#include <FL/Fl_File_Chooser.H>

#include <memory>
#include <string>

#include "platform/shell.h"
#include "platform/window.h"
#include "platform/window_model.h"

namespace {

// Wakes the loop now and then to see whether the chooser has closed.
constexpr UINT kLookEvery = 50;

std::unique_ptr<Fl_File_Chooser> gChooser;
UINT_PTR gLook = 0;

bool Open(const PickerRequest& request) {
  if (!window_model::OnDisplay()) return false;
  int type = (request.flags & BIF_BROWSEINCLUDEFILES) ? Fl_File_Chooser::SINGLE : Fl_File_Chooser::DIRECTORY;
  gChooser = std::make_unique<Fl_File_Chooser>(request.startFolder.c_str(), "*", type, request.title.c_str());
  gChooser->show();
  gLook = SetTimer(nullptr, 0, kLookEvery, nullptr);
  return true;
}

bool Answered(bool* cancelled, std::string* path) {
  if (gChooser->shown()) return false;
  const char* picked = gChooser->count() > 0 ? gChooser->value() : nullptr;
  *cancelled = !picked || !picked[0];
  *path = picked ? picked : "";
  return true;
}

void Close() {
  KillTimer(nullptr, gLook);
  gLook = 0;
  gChooser->hide();
  gChooser.reset();
}

const PickerBackEnd kDisplayPicker = {Open, Answered, Close};

}  // namespace

const PickerBackEnd* DisplayPickerBackEnd() { return &kDisplayPicker; }
