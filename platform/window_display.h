// Internal to the window system: the table through which it drives the
// display back end, a module of its own beside the program that alone links
// FLTK and X11, loaded only when a display could open.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/window.h"

namespace window_display {

// The module's file, in the folder of the running program.
constexpr char kModuleName[] = "quillbarrow-display.so";
// Its one exported function, of C linkage, which gives the table.
constexpr char kEntryPoint[] = "QuillbarrowDisplayBackEnd";
// The section of the module's file that holds the build's identity, read
// before the module is loaded, so that a module of another build (another
// tree, type, compiler or the sanitizers) is never mapped.
constexpr char kBuildSection[] = ".quillbarrow_build";
// The build's identity, the same in the program and in the module that the
// same tree built (given by the build to both units).
constexpr char kBuildIdentity[] = QB_DISPLAY_BUILD;
// The section of the module's file that holds the SHA-256 digest of its
// loadable bytes (the file bytes of its loadable segments), which the build
// writes there once the module is linked (it is itself loaded by no
// segment) and which is compared before the module is loaded, so that a copy
// damaged since is never mapped.
constexpr char kDigestSection[] = ".quillbarrow_digest";
constexpr size_t kDigestSize = 32;
// Writes that digest into the digest section of the module at path: the
// build's step after it links the module. False when it could not.
bool RecordModuleDigest(const char* path);

// What the module does for the window system's back-end calls
// (window_model.h), which call it only while the display is the back end
// chosen, except reset, windowId and listRowsHandedOver.
struct BackEnd {
  size_t size;        // sizeof(BackEnd) as the module was built
  const char* build;  // the module's kBuildIdentity
  // Opens the display of DISPLAY, the first time (the connection then stays
  // for the process), and tells the window system the screen's resolution
  // and areas; false when it does not open, or does not answer within a few
  // seconds (said in a line on standard error).
  bool (*open)();
  // True once the connection has broken (the server ended, the session
  // closed): from then on the module asks nothing of the display, and its
  // calls do nothing.
  bool (*lost)();
  int (*descriptor)();
  void (*sync)();
  bool (*pump)();
  void (*openMenu)(HWND window, int position);
  void (*flash)(HWND window, bool on);
  // Destroys every mirror.
  void (*reset)();
  bool (*capture)(HWND window, int* width, int* height, std::vector<unsigned char>* rgb);
  unsigned long (*windowId)(HWND window);
  size_t (*listRowsHandedOver)();
  // The file chooser; its open is called only while the display is the back end.
  const PickerBackEnd* picker;
};

using EntryPoint = const BackEnd* (*)();

}  // namespace window_display
