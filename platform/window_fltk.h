// Internal to the window system: what the FLTK back end shares with its
// file chooser, and what it keeps apart from the display, so that it can be
// tested on its own. Both build into the display module, but for
// PathsOfUriList, which the window model's drops hold (window_menu.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/window.h"

class Fl_Check_Button;
class Fl_Choice;
class Fl_Widget;
class Fl_Window;

namespace window_fltk {

// Takes a key (FLTK's key code) pressed in a window of FLTK's own before its
// widgets do; true when it was taken.
using KeyFilter = bool (*)(int key);

// A window of FLTK's own (the file chooser) shown as owned by a window of the
// model: told to the window manager as its dialog, raised with the owner's
// other owned windows when the disabled owner is clicked, kept above the
// program's other windows while modal. HideOwnedWindow hides it and forgets
// it; the keyboard it had goes back to its owner.
void ShowOwnedWindow(Fl_Window* window, HWND owner, bool modal, KeyFilter keys = nullptr);
void HideOwnedWindow(Fl_Window* window);

// Held for as long as a call into the module runs on the main thread. An
// exchange with the server that shows no sign of life within the deadline
// (a server stopped or cut off), or for a moment once a stop signal came, is
// given up by the module's watchdog, which shuts the connection down: the
// library's wait returns, and the display is lost as when it dies.
class Exchange {
 public:
  Exchange();
  ~Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
};

// A check box of the program's own, at the screen's resolution, put in the
// place of one of FLTK's (the file chooser's, whose mark FLTK draws at its
// 96-dpi size), which it hides: it shows that button's value, and a click
// sets the value and runs that button's callback.
Fl_Widget* CheckBoxInPlaceOf(Fl_Check_Button* button);

// A drop-down list of the program's own, at the screen's resolution, put in
// the place of one of FLTK's (the file chooser's, whose button and arrow
// FLTK draws at most at their 96-dpi size), which it hides: it shows that
// list's items and value, and a choice sets the value and runs that list's
// callback, then takes the items that the callback left.
Fl_Widget* DropDownInPlaceOf(Fl_Choice* choice);

// The file chooser as the picker's back end (window_fltk_picker.cpp).
extern const PickerBackEnd kPicker;

// The frame that a window manager reports round a shown window
// (_NET_FRAME_EXTENTS); false when it reports none.
bool FrameExtents(unsigned long xid, int* left, int* right, int* top, int* bottom);

// The local paths of a text/uri-list drop: file URIs, percent-decoded, and
// (for a plain text) absolute paths of existing files or folders, one a
// line; comments, other schemes, malformed escapes and paths of nothing are
// left out.
std::vector<std::string> PathsOfUriList(const char* text);

}  // namespace window_fltk
