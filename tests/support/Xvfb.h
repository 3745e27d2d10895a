// A virtual X server for the tests of the display back end, and xdotool on it.
// The first XvfbDisplay of a process starts `Xvfb -displayfd` (the server picks
// a free display number and reports it once it accepts connections) with
// -nolisten tcp; the server stays for the rest of the process, because a
// process opens one display, and is stopped at exit. Each object sets DISPLAY
// for its life. Under ctest every test is its own process, hence its own display.
#pragma once

#include <memory>
#include <string>
#include <vector>

class XvfbDisplay {
 public:
  // dpi, when given, is the server's resolution if this object starts it.
  explicit XvfbDisplay(int dpi = 0);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // False when the Xvfb program is missing (the test skips) or did not start
  // (Error says why).
  bool Ready() const { return ready_; }
  // Xvfb, xdotool and xprop.
  static bool Installed();
  const std::string& Name() const;  // ":N"
  const std::string& Error() const;

 private:
  bool ready_ = false;
  bool hadDisplay_ = false;
  std::string oldDisplay_;
};

// An Xvfb of its own, apart from the process's one (DISPLAY is left alone):
// a display that a test ends under a client, as a server that crashes or a
// session that closes ends it.
class SeparateXvfb {
 public:
  SeparateXvfb();
  ~SeparateXvfb();
  SeparateXvfb(const SeparateXvfb&) = delete;
  SeparateXvfb& operator=(const SeparateXvfb&) = delete;
  bool Ready() const;
  const std::string& Name() const;  // ":N"
  const std::string& Error() const;
  // Ends the server at once (SIGKILL) and waits for it.
  void End();
  // Stops the server (SIGSTOP), as a frozen or suspended one: it keeps its
  // connections and answers nothing. End, and the end of the object, let it
  // run again before they kill it.
  void Freeze();

 private:
  struct Server;
  std::unique_ptr<Server> server_;
};

// openbox managing the windows of the display for the object's life: started
// on it, ready once it has said so on the root window, stopped at the end.
class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  static bool Installed();
  // False when it is not installed or did not come up within 20 seconds.
  bool Running() const { return pid_ > 0; }

 private:
  int pid_ = -1;
};

// The window manager's frame round a client window (its child of the root),
// or the window itself when nothing frames it.
unsigned long FrameOf(const std::string& display, unsigned long window);

// Runs xdotool with these arguments on the display, waiting at most 20
// seconds; its exit status, or -1.
int RunXdotool(const std::vector<std::string>& arguments);
// Runs xprop (x11-utils) with these arguments on the display, the same way;
// its standard output goes to *output.
int RunXprop(const std::vector<std::string>& arguments, std::string* output);
// What xprop prints of one property of a window ("" when it fails).
std::string WindowProperty(unsigned long window, const std::string& property);
// The display's top-level windows (the root's children), bottom to top.
std::vector<unsigned long> StackingOrder(const std::string& display);
// Whether upper lies above lower among them.
bool StackedAbove(const std::string& display, unsigned long upper, unsigned long lower);

// Drags a text/uri-list from a source window of the test's own onto the
// window target and drops it at (x, y) on the screen, as a file manager does
// (the drag-and-drop protocol, version 5): the pointer grabbed and moved
// there, the grab ended (the target sees the pointer enter), then the drop;
// true once the target has accepted the position and said it has finished
// with the drop, within 20 seconds; *why tells what the target did instead.
// Whether the target used the list is for the caller to see.
bool DropUriList(const std::string& display, unsigned long target, int x, int y, const std::string& uriList,
                 std::string* why);
// The same drag with other offers, in the order the source offers them: a
// type (a text/plain before a text/uri-list, say) and the data it gives.
struct DropOffer {
  std::string type;
  std::string data;
};
bool DropOffers(const std::string& display, unsigned long target, int x, int y,
                const std::vector<DropOffer>& offers, std::string* why);
// The window that has the keyboard focus on the display (0 for none, 1 for
// the pointer's root).
unsigned long KeyboardFocus(const std::string& display);
