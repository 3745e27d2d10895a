// The tests' virtual X server.
#include "tests/support/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

// After the rest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

namespace {

// Runs X servers, openbox, xdotool and xprop as child processes of the test, and talks to the
// display through Xlib for frames, stacking order, focus and drops. One shared server is started
// at the first need and kept in gServer; XvfbDisplay points DISPLAY at it, and a SeparateXvfb
// holds a server of its own. The tools and the window manager find their display through the
// inherited DISPLAY, so an XvfbDisplay must be alive before they run. The functions that take a
// display name open a connection for the one call and close it again.
constexpr char kXvfb[] = "/usr/bin/Xvfb";
constexpr char kXdotool[] = "/usr/bin/xdotool";
constexpr char kXprop[] = "/usr/bin/xprop";
constexpr char kOpenbox[] = "/usr/bin/openbox";

// Waits for the child, at most timeoutMs; kills it after that. Its status, or -1.
int WaitChild(pid_t child, int timeoutMs) {
  // The wait is a loop over waitpid with WNOHANG, because waitpid itself has no time limit. A
  // child ended by a signal gives -1, just as a timeout does, so callers cannot tell the two
  // apart.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // This wait may block: SIGKILL cannot be ignored, and without the wait the child would stay
      // behind as a zombie.
      waitpid(child, &status, 0);
      return -1;
    }
    poll(nullptr, 0, 5);
  }
}

// Forks and runs program; the child dies with the test process. Its standard
// output goes to outputFd when one is given; with system it finds the
// system's data and configuration folders even where the tests' XDG
// variables point elsewhere (a window manager's themes).
pid_t Start(const char* program, std::vector<std::string> arguments, int keepFd, int outputFd = -1,
            bool system = false) {
  // The pointers lead into the strings of arguments, which is taken by value, so they hold until
  // execv as long as that vector is not changed in between.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  // The parent leaves here with the child's pid, or with -1 when fork failed; the lines below run
  // in the child alone.
  if (child != 0) return child;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    // The standard streams are set before the loop below closes the rest, outputFd among them. A
    // copy made by dup2 is not close-on-exec, so a pipe opened with O_CLOEXEC still works as the
    // program's output.
    dup2(null, STDIN_FILENO);
    dup2(outputFd >= 0 ? outputFd : null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  // Descriptors inherited from the test, such as its X connection or the ends of other pipes,
  // would otherwise stay open in the child and hold back an end of file. A keepFd of -1 matches
  // none, so all of them in this range are closed.
  for (int fd = 3; fd < 1024; fd++)
    if (fd != keepFd) close(fd);
  if (system) {
    setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
    setenv("XDG_CONFIG_DIRS", "/etc/xdg", 1);
  }
  execv(program, argv.data());
  // Reached only when execv fails. _exit skips the static destructors; with exit, the copy of
  // gServer in the child would stop the server that the test is using. WaitChild reports the 127
  // as the exit status.
  _exit(127);
}

// The process's one server.
struct Server {
  pid_t pid = -1;
  std::string name;
  std::string error;
  // Set by the first Ensure and never cleared, so a start that failed is not tried again.
  bool tried = false;

  // Starts the server on the first call; later calls only repeat the outcome and ignore dpi. After
  // Ensure(0), an Ensure(120) leaves the server at its default resolution.
  bool Ensure(int dpi) {
    if (tried) return pid > 0;
    tried = true;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
      error = "no pipe";
      return false;
    }
    // The writing end must reach Xvfb: not close-on-exec in the child.
    int writeEnd = fcntl(report[1], F_DUPFD, 3);
    close(report[1]);
    std::vector<std::string> arguments = {
        "-displayfd", std::to_string(writeEnd), "-nolisten", "tcp", "-screen", "0", "1280x800x24"};
    if (dpi > 0) arguments.insert(arguments.end(), {"-dpi", std::to_string(dpi)});
    pid = Start(kXvfb, arguments, writeEnd);
    // With the parent's copy closed, the server holds the last writing end, and its death shows as
    // an end of file on report[0].
    close(writeEnd);
    // The number arrives once the server accepts connections.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{report[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        // After each 100 ms of silence, look whether the server has exited, rather than sit out
        // the 20 seconds.
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        continue;
      }
      char buffer[16];
      ssize_t got = read(report[0], buffer, sizeof buffer);
      if (got <= 0) break;
      // The number may come in pieces, so they are gathered up to the newline: "9" and then "9\n"
      // give "99" and the name ":99".
      number.append(buffer, static_cast<size_t>(got));
      if (number.find('\n') != std::string::npos) break;
    }
    close(report[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty()) {
      error = "Xvfb reported no display";
      Stop();
      return false;
    }
    name = ":" + number;
    return true;
  }

  // Does nothing without a server, so End followed by the destructor is fine. Sets pid back to -1,
  // which is what Ready and Ensure go by, but leaves name as it was.
  void Stop(int signal = SIGTERM) {
    if (pid <= 0) return;
    // A server that a test froze takes its signal once it runs again.
    kill(pid, SIGCONT);
    kill(pid, signal);
    WaitChild(pid, 5000);
    pid = -1;
  }

  ~Server() { Stop(); }
};

Server gServer;

}  // namespace

bool XvfbDisplay::Installed() {
  return access(kXvfb, X_OK) == 0 && access(kXdotool, X_OK) == 0 && access(kXprop, X_OK) == 0;
}

XvfbDisplay::XvfbDisplay(int dpi) {
  // When this returns early, ready_ stays false and DISPLAY is untouched, so the destructor has
  // nothing to restore.
  if (!Installed() || !gServer.Ensure(dpi)) return;
  if (const char* old = std::getenv("DISPLAY")) {
    hadDisplay_ = true;
    // Kept as a copy, because the setenv below may invalidate the pointer that getenv gave.
    // Objects that nest must end in reverse order for the right value to come back.
    oldDisplay_ = old;
  }
  setenv("DISPLAY", gServer.name.c_str(), 1);
  ready_ = true;
}

XvfbDisplay::~XvfbDisplay() {
  if (!ready_) return;
  if (hadDisplay_)
    setenv("DISPLAY", oldDisplay_.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

const std::string& XvfbDisplay::Name() const { return gServer.name; }
const std::string& XvfbDisplay::Error() const { return gServer.error; }

// Gives the type that the header only declares the behaviour of the file's own Server, which has
// no name outside this file.
struct SeparateXvfb::Server : ::Server {};

SeparateXvfb::SeparateXvfb() : server_(std::make_unique<Server>()) {
  if (XvfbDisplay::Installed()) server_->Ensure(0);
}
// Defaulted here and not in the header, because unique_ptr can delete a Server only where the type
// is complete.
SeparateXvfb::~SeparateXvfb() = default;
bool SeparateXvfb::Ready() const { return server_->pid > 0; }
const std::string& SeparateXvfb::Name() const { return server_->name; }
const std::string& SeparateXvfb::Error() const { return server_->error; }
void SeparateXvfb::End() { server_->Stop(SIGKILL); }
void SeparateXvfb::Freeze() {
  if (server_->pid > 0) kill(server_->pid, SIGSTOP);
}

namespace {
// Xlib's error handler takes no user data, so the answer goes through this global; clear it before
// the request that is to be tested.
bool gRefused = false;
int NoteRefusal(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) gRefused = true;
  // Returning lets the program go on, where Xlib's default handler would end the process. Errors
  // other than BadAccess are dropped.
  return 0;
}
}  // namespace

bool WindowManager::Installed() { return access(kOpenbox, X_OK) == 0; }

// Comes up in three stages: the name on the root, the root's redirection held by another client,
// and a test window that gets a frame. If any of them fails, the child is ended and pid_ is -1, so
// Running says false.
WindowManager::WindowManager() {
  const char* name = std::getenv("DISPLAY");
  if (!Installed() || !name) return;
  pid_ = Start(kOpenbox, {"--sm-disable"}, -1, -1, true);
  Display* x = XOpenDisplay(name);
  if (!x) {
    kill(pid_, SIGKILL);
    WaitChild(pid_, 5000);
    pid_ = -1;
    return;
  }
  // A window manager names itself through _NET_SUPPORTING_WM_CHECK on the
  // root, and holds the root's redirection, which no other client then gets.
  Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  bool up = false;
  XErrorHandler old = XSetErrorHandler(NoteRefusal);
  // 2000 rounds with a pause of 10 ms make about 20 seconds.
  for (int i = 0; i < 2000 && !up && pid_ > 0; i++) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        count > 0) {
      gRefused = false;
      // Only one client may select SubstructureRedirectMask on a window, so a BadAccess here
      // proves that a window manager holds it. XSync brings the error in before gRefused is read.
      XSelectInput(x, DefaultRootWindow(x), SubstructureRedirectMask);
      XSync(x, False);
      up = gRefused;
      // If the request was granted, it must be given back at once, or openbox could not take the
      // redirection itself.
      XSelectInput(x, DefaultRootWindow(x), NoEventMask);
      XSync(x, False);
    }
    if (data) XFree(data);
    if (!up) {
      // An openbox that has exited is reaped here, and the -1 ends the loop.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
      usleep(10000);
    }
  }
  XSetErrorHandler(old);
  // A window mapped while it still starts up is lost to it: a window of the
  // test's own, a new one every half second, until one has been framed.
  bool framed = false;
  // 40 windows, each watched for 50 times 10 ms, again make about 20 seconds.
  for (int tries = 0; up && tries < 40 && !framed; tries++) {
    Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(x, probe);
    XSync(x, False);
    for (int i = 0; i < 50 && !framed; i++) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      // A window manager frames a window by giving it a new parent, so a parent other than the
      // root means that it was noticed.
      if (XQueryTree(x, probe, &root, &parent, &children, &count)) framed = parent != root;
      if (children) XFree(children);
      if (!framed) usleep(10000);
    }
    XDestroyWindow(x, probe);
    XSync(x, False);
  }
  up = up && framed;
  XCloseDisplay(x);
  if (!up && pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitChild(pid_, 5000);
    pid_ = -1;
  }
}

// Opens the display again after openbox has gone, so DISPLAY must still name it: end this object
// before its XvfbDisplay.
WindowManager::~WindowManager() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  WaitChild(pid_, 5000);
  // It leaves its name on the root, naming a window that is gone; a client
  // that follows it would fail.
  const char* name = std::getenv("DISPLAY");
  if (Display* x = name ? XOpenDisplay(name) : nullptr) {
    XDeleteProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(x, False);
    XCloseDisplay(x);
  }
}

// Climbs from parent to parent until the next one is the root. With window 30 inside 20, and 20 a
// child of the root, it returns 20. A display that cannot be opened gives window back.
unsigned long FrameOf(const std::string& display, unsigned long window) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return window;
  Window at = window;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, at, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    at = parent;
  }
  XCloseDisplay(x);
  return at;
}

int RunXdotool(const std::vector<std::string>& arguments) {
  pid_t child = Start(kXdotool, arguments, -1);
  return child > 0 ? WaitChild(child, 20000) : -1;
}

int RunXprop(const std::vector<std::string>& arguments, std::string* output) {
  output->clear();
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  pid_t child = Start(kXprop, arguments, -1, out[1]);
  // Without this the parent itself would hold a writing end, and the read below would not see the
  // end of file when xprop exits.
  close(out[1]);
  // Read while it runs, so that a long output cannot stall it; bounded like the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (child > 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output->append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  return child > 0 ? WaitChild(child, 20000) : -1;
}

std::string WindowProperty(unsigned long window, const std::string& property) {
  std::string output;
  if (RunXprop({"-id", std::to_string(window), property}, &output) != 0) output.clear();
  return output;
}

std::vector<unsigned long> StackingOrder(const std::string& display) {
  std::vector<unsigned long> order;
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return order;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
    order.assign(children, children + count);
  if (children) XFree(children);
  XCloseDisplay(x);
  return order;
}

// Compares positions in the bottom to top order: in {10, 20, 30}, 30 is above 10. A window that is
// not a direct child of the root gives false, so pass FrameOf's result for a framed one.
bool StackedAbove(const std::string& display, unsigned long upper, unsigned long lower) {
  std::vector<unsigned long> order = StackingOrder(display);
  auto up = std::find(order.begin(), order.end(), upper), down = std::find(order.begin(), order.end(), lower);
  return up != order.end() && down != order.end() && up > down;
}

namespace {

// One client message of the drop protocol to a window.
void SendDndMessage(Display* x, ::Window to, Atom type, long a, long b, long c, long d, long e) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = x;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  long data[5] = {a, b, c, d, e};
  for (int i = 0; i < 5; i++) event.xclient.data.l[i] = data[i];
  // With an empty event mask the X server delivers the event to the client that created the
  // window, whatever that client has selected.
  XSendEvent(x, to, False, NoEventMask, &event);
  XFlush(x);
}

}  // namespace

bool DropUriList(const std::string& display, unsigned long target, int x, int y, const std::string& uriList,
                 std::string* why) {
  return DropOffers(display, target, x, y, {{"text/uri-list", uriList}}, why);
}

bool DropOffers(const std::string& display, unsigned long target, int x, int y,
                const std::vector<DropOffer>& offers, std::string* why) {
  // The enter message has room for three types; a longer list would need a property on the source
  // window, which is not written here.
  if (offers.empty() || offers.size() > 3) {
    *why = "one to three offers";
    return false;
  }
  Display* d = XOpenDisplay(display.c_str());
  if (!d) {
    *why = "no display";
    return false;
  }
  Atom selection = XInternAtom(d, "XdndSelection", False), enter = XInternAtom(d, "XdndEnter", False),
       position = XInternAtom(d, "XdndPosition", False), status = XInternAtom(d, "XdndStatus", False),
       drop = XInternAtom(d, "XdndDrop", False), finished = XInternAtom(d, "XdndFinished", False),
       leave = XInternAtom(d, "XdndLeave", False), copy = XInternAtom(d, "XdndActionCopy", False);
  long types[3] = {0, 0, 0};
  for (size_t i = 0; i < offers.size(); i++)
    types[i] = static_cast<long>(XInternAtom(d, offers[i].type.c_str(), False));
  ::Window root = DefaultRootWindow(d);
  ::Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  // The target fetches the data by converting this selection, so the source must own it before the
  // first message goes out.
  XSetSelectionOwner(d, selection, source, CurrentTime);
  long from = static_cast<long>(source);
  // The source holds the pointer while it drags it over the target; the
  // target sees no crossing until the grab ends.
  XGrabPointer(d, root, False, PointerMotionMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync, 0, 0,
               CurrentTime);
  XWarpPointer(d, 0, root, 0, 0, 0, 0, x, y);
  XSync(d, False);
  // The protocol version sits in the top byte, 5L << 24 being 0x05000000. The lowest bit is left
  // 0, which says that the types in this message are all there are; unused places stay 0.
  SendDndMessage(d, target, enter, from, 5L << 24, types[0], types[1], types[2]);
  // The position packs x into the high 16 bits and y into the low ones: (100, 50) becomes 6553650.
  SendDndMessage(d, target, position, from, 0, (static_cast<long>(x) << 16) | y, CurrentTime,
                 static_cast<long>(copy));
  enum class Step { kPositioned, kDropped, kFinished, kRefused } step = Step::kPositioned;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (step == Step::kPositioned || step == Step::kDropped) {
    if (std::chrono::steady_clock::now() > deadline) {
      *why = step == Step::kPositioned ? "no status for the position" : "the drop was not finished";
      break;
    }
    // XNextEvent would block past the deadline, so it is called only once an event is waiting.
    if (!XPending(d)) {
      poll(nullptr, 0, 5);
      continue;
    }
    XEvent event;
    XNextEvent(d, &event);
    // Only the first status counts; once the drop is sent, later ones fall through unheeded. Bit 0
    // of l[1] says whether the target accepts.
    if (event.type == ClientMessage && event.xclient.message_type == status && step == Step::kPositioned) {
      if (!(event.xclient.data.l[1] & 1)) {
        *why = "the position was refused";
        SendDndMessage(d, target, leave, from, 0, 0, 0, 0);
        step = Step::kRefused;
      } else {
        // The button goes up: the grab ends, which the target sees as the
        // pointer entering it, and then the drop comes.
        XUngrabPointer(d, CurrentTime);
        XSync(d, False);
        SendDndMessage(d, target, drop, from, 0, CurrentTime, 0, 0);
        step = Step::kDropped;
      }
    } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
      step = Step::kFinished;
    } else if (event.type == SelectionRequest) {
      // The target reads the offer of the type it chose as the selection.
      XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      // A property of 0 tells the requestor that the conversion was refused. It stays so for a
      // type that was not offered, and the reply is sent in either case, since the target waits
      // for it.
      reply.xselection.property = 0;
      for (size_t i = 0; i < offers.size(); i++) {
        if (static_cast<long>(request.target) != types[i] || !request.property) continue;
        XChangeProperty(d, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offers[i].data.data()),
                        static_cast<int>(offers[i].data.size()));
        reply.xselection.property = request.property;
        break;
      }
      XSendEvent(d, request.requestor, False, NoEventMask, &reply);
      XFlush(d);
    }
  }
  // Has no effect after a drop, but frees the pointer when the position was refused or no status
  // came.
  XUngrabPointer(d, CurrentTime);
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  return step == Step::kFinished;
}

unsigned long KeyboardFocus(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return 0;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  XCloseDisplay(x);
  return focus;
}
