// Internal to the window system: what the FLTK back end shares with its
// file chooser, and what it keeps apart from the display, so that it can be
// tested on its own.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

class Fl_Window;

namespace window_fltk {

// A window of FLTK's own (the file chooser) shown as owned by a window of the
// model: told to the window manager as its dialog, raised with the owner's
// other owned windows when the disabled owner is clicked. Forget it before
// it goes.
void ShowOwnedWindow(Fl_Window* window, HWND owner, bool modal);
void ForgetOwnedWindow(Fl_Window* window);

// The local paths of a text/uri-list drop: file URIs only, percent-decoded;
// comments, other schemes and malformed escapes are left out.
std::vector<std::string> PathsOfUriList(const char* text);

}  // namespace window_fltk
