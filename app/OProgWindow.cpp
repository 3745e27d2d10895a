// The progress window.
#include "app/OProgWindow.h"

#include "app/Orvex.h"
#include "foundation/OFail.h"
#include "foundation/OStrings.h"

static const char kUnit[] = "OProgWindow";

namespace {

constexpr int32_t kHeadingItem = 5200;
constexpr int32_t kCountItem = 5201;
constexpr int32_t kLabelItem = 5202;
constexpr int32_t kFileItem = 5203;
constexpr int32_t kStopItem = 5204;
constexpr int32_t kBarItem = 5205;
constexpr int32_t kStatusItem = 5206;

// The menu commands that cannot run while a batch runs: Open, Convert, and
// the Edit menu with Preferences.
constexpr UINT kBusyCommands[] = {20101, 20102, 20201, 20202, 20204, 20205, 20206, 20207, 20208, 20210};

}  // namespace

CProgWindow::CProgWindow() : CWindow("ProgWindow", MainWindowHandle()) {
  fStop = 0;
  fCount = 0;
  Centre();
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  // The keyboard is the window's while it shows: Stop has the focus, which
  // goes back to where it was when the window goes.
  fFocusBefore = GetFocus();
  SetFocus(GetItem(kStopItem));
}

CProgWindow::~CProgWindow() {
  if (!window || !IsWindow(window)) return;
  HWND focus = GetFocus();
  bool focusHere = focus && (focus == window || GetParent(focus) == window);
  DestroyWindow(window);
  if (focusHere && fFocusBefore && IsWindow(fFocusBefore)) SetFocus(fFocusBefore);
}

int32_t CProgWindow::OnInitDialog() { return 1; }

int32_t CProgWindow::OnInitMenu(HMENU menu) {
  for (UINT command : kBusyCommands) EnableMenuItem(menu, command, 0);
  return 0;
}

int32_t CProgWindow::OnCommand(WPARAM command) {
  try {
    if (static_cast<int16_t>(LOWORD(command)) != kStopItem) return 0;
    RequestStop();
    return 1;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return 0;
  }
}

INT_PTR CProgWindow::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam));
    case WM_INITMENU:
      OnInitMenu(reinterpret_cast<HMENU>(wParam));
      return 0;
    default:
      return 0;
  }
}

void CProgWindow::IncrementCount() { SetCount(fCount + 1); }

void CProgWindow::DecrementCount() { SetCount(fCount - 1); }

void CProgWindow::ClearHeading() {
  fHeading[0] = 0;
  SetItemText(kHeadingItem, "");
}

void CProgWindow::SetHeading(int16_t id) {
  CProgressSink::SetHeading(id);
  SetItemText(kHeadingItem, fHeading);
}

void CProgWindow::ClearLabel() {
  fLabel[0] = 0;
  SetItemText(kLabelItem, "");
}

void CProgWindow::SetLabel(int16_t id) {
  CProgressSink::SetLabel(id);
  SetItemText(kLabelItem, fLabel);
}

void CProgWindow::ClearCount() { SetItemText(kCountItem, ""); }

void CProgWindow::SetCount(int32_t n) {
  CProgressSink::SetCount(n);
  SetItemNumber(kCountItem, fCount);
}

void CProgWindow::ClearFile() { ShowFile(""); }

void CProgWindow::ShowFile(const char* text) {
  CProgressSink::ShowFile(text);
  SetItemText(kFileItem, fFile);
}

void CProgWindow::ResetProgress() {
  CProgressSink::ResetProgress();
  SendMessageA(GetItem(kBarItem), PBM_SETPOS, 0, 0);
  fBarStep = 0;
}

void CProgWindow::SetProgress(int32_t done, int32_t total) {
  CProgressSink::SetProgress(done, total);
  // Called for every chunk: the bar is moved when its range changes, at its
  // ends and by a thousandth of its range.
  int64_t step = total > 0 ? int64_t(done) * 1000 / total : int64_t(done);
  if (fBarStep >= 0 && total == fBarTotal && step == fBarStep && done != 0 && done != total) return;
  HWND bar = GetItem(kBarItem);
  if (total != fBarTotal || fBarStep < 0) SendMessageA(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(total));
  SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(done), 0);
  fBarTotal = total;
  fBarStep = step;
}

void CProgWindow::ShowStatus(const char* text) {
  CProgressSink::ShowStatus(text);
  SetItemText(kStatusItem, fStatus);
}

int16_t CProgWindow::Poll() { return PumpOnce(); }

int16_t CProgWindow::PumpOnce() {
  if (!(GetQueueStatus(QS_POSTMESSAGE) >> 16)) {
    DWORD now = GetTickCount();
    if (fPumped && now - fLastPump < kPumpInterval) return StopSignal() != 0 ? 1 : fStop;
    fPumped = true;
    fLastPump = now;
  }
  MSG msg;
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && !StopKey(msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // A stop signal stops every file that is left.
  return StopSignal() != 0 ? 1 : fStop;
}

// Escape and Alt+S (the Stop button's letter) on the window press Stop.
bool CProgWindow::StopKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  if (!msg.hwnd || (msg.hwnd != window && GetParent(msg.hwnd) != window)) return false;
  bool alt = (msg.lParam & KF_ALT_BIT) != 0;
  bool other = (msg.lParam & (KF_CONTROL_BIT | KF_SHIFT_BIT)) != 0;
  if (other || !((msg.wParam == VK_ESCAPE && !alt) || (msg.wParam == 'S' && alt))) return false;
  RequestStop();
  return true;
}

void CProgWindow::Alert() { CWindow::Alert(); }
