// The message queue of the window system: posted messages, timers, the wait
// in poll, dispatching (input messages act as a person would), and the modal
// dialog loop with the dialog manager's keys.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>

#include "platform/window.h"
#include "platform/window_model.h"

using namespace window_model;

namespace {

// The longest wait on a display between two pumps.
constexpr int kDisplayLookMilliseconds = 2500;

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
};

struct WaitDescriptor {
  int fd;
  WaitCallback callback;
  void* data;
};

std::deque<MSG> gQueue;
std::vector<Timer> gTimers;
std::vector<WaitDescriptor> gDescriptors;
// When a look at the descriptors last found none of them ready.
std::optional<std::chrono::steady_clock::time_point> gQuietSince;
UINT_PTR gNextTimerId = 1;
bool gQuitPending = false;
int gQuitPendingCode = 0;
int gWakeFd = -1;
ModalDialogHook gModalHook = nullptr;
std::vector<ModalDialogRecord>* gModalRecord = nullptr;
LoopIdleHook gIdleHook = nullptr;
LoopStallHook gStallHook = nullptr;
bool gTestClock = false;
bool gStalled = false;
DWORD gTestNow = 0;

DWORD TestTick() { return gTestNow; }

bool IsDue(const Timer& timer, DWORD now) { return static_cast<int32_t>(now - timer.due) >= 0; }

bool Matches(const MSG& msg, HWND window, UINT first, UINT last) {
  if (window && msg.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return msg.message >= first && msg.message <= last;
}

// Takes the first posted message that matches, then a due timer's message.
bool Take(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
  for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
    if (!Matches(*it, window, first, last)) continue;
    *msg = *it;
    if (remove) gQueue.erase(it);
    return true;
  }
  DWORD now = GetTickCount();
  for (Timer& timer : gTimers) {
    MSG tick{timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), now, {0, 0}};
    if (!IsDue(timer, now) || !Matches(tick, window, first, last)) continue;
    *msg = tick;
    if (remove) timer.due = now + timer.elapse;
    return true;
  }
  return false;
}

bool TakeQuit(MSG* msg) {
  if (!gQuitPending || !gQueue.empty()) return false;
  gQuitPending = false;
  *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(gQuitPendingCode), 0, GetTickCount(), {0, 0}};
  return true;
}

void Wake() {
  if (gWakeFd < 0) return;
  uint64_t one = 1;
  ssize_t written = write(gWakeFd, &one, sizeof one);
  (void)written;
}

// Calls back the registered descriptors that poll found ready; a callback may
// register or unregister descriptors.
void CallReady(const std::vector<pollfd>& fds) {
  std::vector<WaitDescriptor> descriptors = gDescriptors;
  for (const pollfd& p : fds) {
    if (!p.revents) continue;
    for (const WaitDescriptor& d : descriptors)
      if (d.fd == p.fd) d.callback(d.fd, d.data);
  }
}

// Waits for something that can make a message: a descriptor, the next timer.
// False when nothing can wake the loop.
bool Wait() {
  if (gIdleHook && gIdleHook()) return true;
  // The display: its input becomes posted messages; drawn before the wait.
  size_t queued = gQueue.size();
  bool displayPending = PumpDisplay();
  if (gQueue.size() != queued || gQuitPending) return true;
  int displayFd = DisplayDescriptor();
  const Timer* next = nullptr;
  DWORD now = GetTickCount();
  for (const Timer& timer : gTimers)
    if (!next || static_cast<int32_t>(timer.due - next->due) < 0) next = &timer;
  bool waitsOnDescriptors = !gDescriptors.empty() || displayFd >= 0;
  if (gTestClock && next && !waitsOnDescriptors) {
    if (static_cast<int32_t>(next->due - now) > 0) gTestNow = next->due;
    return true;
  }
  if (!next && !waitsOnDescriptors) return false;
  if (gWakeFd < 0) gWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::vector<pollfd> fds;
  if (gWakeFd >= 0) fds.push_back({gWakeFd, POLLIN, 0});
  // A stop signal wakes the wait, but alone it is nothing to wait for.
  int stopFd = StopSignalDescriptor();
  if (stopFd >= 0) fds.push_back({stopFd, POLLIN, 0});
  for (const WaitDescriptor& d : gDescriptors) fds.push_back({d.fd, POLLIN, 0});
  if (displayFd >= 0) fds.push_back({displayFd, POLLIN, 0});
  int timeout = -1;
  if (next) timeout = std::max<int32_t>(0, static_cast<int32_t>(next->due - now));
  if ((gTestClock && next) || displayPending) timeout = 0;
  // On a display the wait ends now and then, so that the pump that follows
  // can see whether the server still answers.
  if (displayFd >= 0 && (timeout < 0 || timeout > kDisplayLookMilliseconds))
    timeout = kDisplayLookMilliseconds;
  int ready = poll(fds.data(), fds.size(), timeout);
  if (gTestClock && next && ready == 0) gTestNow = std::max<DWORD>(gTestNow, next->due);
  if (ready <= 0) return true;
  for (const pollfd& p : fds) {
    // The display's descriptor is taken by the next pump.
    if (p.revents && p.fd == gWakeFd) {
      uint64_t count;
      ssize_t got = read(gWakeFd, &count, sizeof count);
      (void)got;
    }
    // A message, so that the loop waiting for one looks at the stop.
    if (p.revents && p.fd == stopFd) {
      DrainStopSignalDescriptor();
      PostMessageA(nullptr, WM_NULL, 0, 0);
    }
  }
  CallReady(fds);
  return true;
}

// Serves the registered descriptors that are ready now, without waiting, so
// that a loop that only peeks (a progress window's poll) serves them too.
// A loop that peeks between small steps of work (a paragraph converted) asks
// far more often than anything arrives: after a look that found nothing, the
// next one waits until a millisecond has passed, so that the peeks do not
// cost a system call each.
void ServeReadyDescriptors() {
  if (gDescriptors.empty()) return;
  auto now = std::chrono::steady_clock::now();
  if (gQuietSince && now - *gQuietSince < std::chrono::milliseconds(1)) return;
  std::vector<pollfd> fds;
  for (const WaitDescriptor& d : gDescriptors) fds.push_back({d.fd, POLLIN, 0});
  if (poll(fds.data(), fds.size(), 0) > 0) {
    gQuietSince.reset();
    CallReady(fds);
  } else {
    gQuietSince = now;
  }
}

HWND DefaultButton(Window* dialog) {
  for (HWND child : dialog->children) {
    Window* control = FindWindow(child);
    if (ButtonType(control) == BS_DEFPUSHBUTTON && control->enabled && control->visible) return child;
  }
  return nullptr;
}

bool IsPushButton(const Window* control) {
  DWORD type = ButtonType(control);
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

void MoveFocus(Window* dialog, bool backwards) {
  std::vector<HWND> stops;
  for (HWND child : dialog->children) {
    Window* control = FindWindow(child);
    if (control && (control->style & WS_TABSTOP) && control->enabled && control->visible)
      stops.push_back(child);
  }
  if (stops.empty()) return;
  auto at = std::find(stops.begin(), stops.end(), dialog->focus);
  size_t index =
      at == stops.end() ? (backwards ? 0 : stops.size() - 1) : static_cast<size_t>(at - stops.begin());
  index = backwards ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
  SetFocus(stops[index]);
}

// The default answer of an unscripted modal dialog: its caption and texts on
// standard error, then its default push button (else IDOK).
void AnswerByDefault(HWND dialog) {
  Window* record = FindWindow(dialog);
  std::fprintf(stderr, "%s\n", record->text.c_str());
  for (HWND child : record->children) {
    Window* control = FindWindow(child);
    if (IsKind(control, WC_STATICA) && !control->text.empty() && (control->style & SS_TYPEMASK) != SS_ICON)
      std::fprintf(stderr, "%s\n", control->text.c_str());
  }
  HWND button = DefaultButton(record);
  if (button)
    PostMessageA(button, WM_INPUT_CLICK, 0, 0);
  else
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

ModalDialogRecord Describe(HWND dialog) {
  Window* record = FindWindow(dialog);
  ModalDialogRecord description;
  description.templateName = record->templateName;
  description.caption = record->text;
  for (HWND child : record->children) {
    Window* control = FindWindow(child);
    if (IsKind(control, WC_STATICA) && (control->style & SS_TYPEMASK) != SS_ICON)
      description.texts.push_back(control->text);
  }
  return description;
}

}  // namespace

namespace window_model {

void MarkQuitPending(int exitCode) {
  gQuitPending = true;
  gQuitPendingCode = exitCode;
  Wake();
}

void ForgetQuitPending() {
  gQuitPending = false;
  gQuitPendingCode = 0;
}

void KillTimersOf(HWND window) {
  std::erase_if(gTimers, [window](const Timer& timer) { return timer.window == window; });
  std::erase_if(gQueue, [window](const MSG& msg) { return msg.hwnd == window; });
}

bool DialogKey(HWND dialog, const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  Window* record = FindWindow(dialog);
  Window* target = FindWindow(msg.hwnd);
  if (!record || !target || TopLevelOf(target) != record) return false;
  bool alt = (msg.lParam & KF_ALT_BIT) != 0;
  if (msg.message == WM_SYSKEYDOWN || alt) {
    if (msg.wParam == VK_F4 && alt) SendMessageA(dialog, WM_CLOSE, 0, 0);
    return msg.wParam == VK_F4 && alt;
  }
  Window* focus = FindWindow(record->focus);
  if (focus && focus->parent != dialog) focus = nullptr;
  // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up turn the
  // dialog's pages from any of its controls; a focused tab control takes
  // them itself.
  bool pageKey = (msg.lParam & KF_CONTROL_BIT) &&
                 (msg.wParam == VK_TAB || msg.wParam == VK_NEXT || msg.wParam == VK_PRIOR);
  if (pageKey && !IsKind(focus, WC_TABCONTROLA)) {
    for (HWND child : record->children) {
      Window* tabs = FindWindow(child);
      if (!tabs || !IsKind(tabs, WC_TABCONTROLA) || !tabs->visible || !tabs->enabled) continue;
      Deliver(child, WM_KEYDOWN, msg.wParam, msg.lParam);
      return true;
    }
  }
  switch (msg.wParam) {
    case VK_RETURN: {
      HWND button = focus && IsPushButton(focus) ? record->focus : DefaultButton(record);
      if (button)
        ApplyInput(button, WM_INPUT_CLICK, 0, 0);
      else
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return true;
    }
    case VK_ESCAPE:
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return true;
    case VK_TAB:
      // Ctrl+Tab is the focused tab control's, to turn its page.
      if ((msg.lParam & KF_CONTROL_BIT) && IsKind(focus, WC_TABCONTROLA)) return false;
      MoveFocus(record, (msg.lParam & KF_SHIFT_BIT) != 0);
      return true;
    case VK_SPACE:
      if (focus && ButtonType(focus) != 0xFF) ApplyInput(record->focus, WM_INPUT_CLICK, 0, 0);
      return true;
    default:
      return false;
  }
}

void ResetLoop() {
  gQueue.clear();
  gTimers.clear();
  gDescriptors.clear();
  gQuietSince.reset();
  gNextTimerId = 1;
  ForgetQuitPending();
}

}  // namespace window_model

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !FindWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  gQueue.push_back(MSG{window, message, wParam, lParam, GetTickCount(), {0, 0}});
  return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last) {
  if (!msg) return -1;
  gStalled = false;
  for (;;) {
    if (Take(msg, window, first, last, true)) return TRUE;
    if (TakeQuit(msg)) return FALSE;
    if (!Wait()) {
      gStalled = true;
      if (gStallHook)
        gStallHook();
      else
        std::fprintf(stderr, "The message loop has nothing that can wake it.\n");
      *msg = MSG{nullptr, WM_QUIT, 0, 0, GetTickCount(), {0, 0}};
      return FALSE;
    }
  }
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  PumpDisplay();
  if (Take(msg, window, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
  ServeReadyDescriptors();
  if (Take(msg, window, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
  if (!gQueue.empty() || !gQuitPending) return FALSE;
  *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(gQuitPendingCode), 0, GetTickCount(), {0, 0}};
  if (remove & PM_REMOVE) gQuitPending = false;
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  DWORD waiting = (flags & QS_POSTMESSAGE) && !gQueue.empty() ? QS_POSTMESSAGE : 0;
  return waiting << 16 | waiting;
}

BOOL TranslateMessage(const MSG* msg) {
  return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  switch (msg->message) {
    case WM_INPUT_CLICK:
    case WM_INPUT_SELECT:
    case WM_INPUT_DOUBLECLICK:
    case WM_INPUT_MENU:
      ApplyInput(msg->hwnd, msg->message, msg->wParam, msg->lParam);
      return 0;
    default:
      return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  }
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (window && !FindWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  DWORD due = GetTickCount() + elapse;
  for (Timer& timer : gTimers) {
    if (timer.window == window && timer.id == id && (window || id)) {
      timer = Timer{window, id, elapse, proc, due};
      return window ? 1 : id;
    }
  }
  if (!window) {
    while (std::any_of(gTimers.begin(), gTimers.end(),
                       [](const Timer& t) { return !t.window && t.id == gNextTimerId; }))
      gNextTimerId++;
    id = gNextTimerId++;
  }
  gTimers.push_back(Timer{window, id, elapse, proc, due});
  return window ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto it = std::find_if(gTimers.begin(), gTimers.end(),
                         [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  if (it == gTimers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gTimers.erase(it);
  std::erase_if(gQueue, [&](const MSG& msg) {
    return msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == id;
  });
  return TRUE;
}

void RegisterWaitDescriptor(int fd, WaitCallback callback, void* data) {
  UnregisterWaitDescriptor(fd);
  if (fd >= 0 && callback) gDescriptors.push_back({fd, callback, data});
  gQuietSince.reset();
}

void UnregisterWaitDescriptor(int fd) {
  std::erase_if(gDescriptors, [fd](const WaitDescriptor& d) { return d.fd == fd; });
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  return RunModalDialog(FindDialogTemplate(templateName), owner, proc, param, false);
}

INT_PTR window_model::RunModalDialog(const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param,
                                     bool answered) {
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  HWND focusBefore = GetFocus();
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  HWND dialog = CreateModalDialog(tmpl, owner, proc, param);
  if (!dialog) {
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    return -1;
  }
  ModalDialogRecord description = Describe(dialog);
  size_t recordAt = 0;
  if (gModalRecord) {
    recordAt = gModalRecord->size();
    gModalRecord->push_back(description);
  }
  Window* record = FindWindow(dialog);
  bool personAnswers = false;
  if (answered) {
    if (gModalRecord) (*gModalRecord)[recordAt].scripted = true;
  } else if (!record->ended) {
    bool scripted = gModalHook && gModalHook(dialog, description.templateName.c_str());
    if (gModalRecord) (*gModalRecord)[recordAt].scripted = scripted;
    // On a display the person answers.
    personAnswers = !scripted && OnDisplay();
    if (!scripted && !personAnswers) AnswerByDefault(dialog);
  }
  // Every message of the thread is dispatched; the loop ends after the
  // message during which EndDialog ran. A stop signal answers the dialog as
  // its close box would, and ends it if that does not. A dialog whose display
  // went away is answered as it would be without one.
  bool stopAnswered = false;
  for (record = FindWindow(dialog); record && !record->ended; record = FindWindow(dialog)) {
    if (personAnswers && !OnDisplay()) {
      personAnswers = false;
      AnswerByDefault(dialog);
    }
    if (StopSignal() != 0 && !stopAnswered) {
      stopAnswered = true;
      SendMessageA(dialog, WM_CLOSE, 0, 0);
      if ((record = FindWindow(dialog)) && !record->ended) EndDialog(dialog, IDCANCEL);
      continue;
    }
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // A quit ends every loop: the outer one takes it again.
      if (!gStalled) MarkQuitPending(static_cast<int>(msg.wParam));
      break;
    }
    if (DialogKey(dialog, msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  INT_PTR result = record && record->ended ? record->result : 0;
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  // The control that had the focus before takes it back, when its window
  // still shows and takes input (the progress window of a batch that asked);
  // else the owner, on the control that last had it. Before the dialog goes:
  // the display gives the keyboard to the focused control's window.
  Window* before = FindWindow(focusBefore);
  Window* beforeTop = TopLevelOf(before);
  if (before && beforeTop && beforeTop->self != dialog && beforeTop->visible && beforeTop->enabled)
    SetFocus(focusBefore);
  else if (Window* ownerRecord = FindWindow(owner); ownerRecord && FindWindow(ownerRecord->focus))
    SetFocus(ownerRecord->focus);
  if (record) DestroyWindow(dialog);
  if (gModalRecord) (*gModalRecord)[recordAt].answer = result;
  return result;
}

void SetModalDialogHook(ModalDialogHook hook) { gModalHook = hook; }
void SetModalDialogRecord(std::vector<ModalDialogRecord>* record) { gModalRecord = record; }
void SetLoopIdleHook(LoopIdleHook hook) { gIdleHook = hook; }
void SetLoopStallHook(LoopStallHook hook) { gStallHook = hook; }

void SetWindowTestClock(bool on) {
  gTestClock = on;
  gTestNow = 0;
  SetTickCountSource(on ? TestTick : nullptr);
}
