// The window base and the shared dialog procedure.
#include "app/OWindows.h"

#include <cstring>

#include "app/Orvex.h"
#include "foundation/OFail.h"
#include "foundation/OStrings.h"

// Binds one C++ object to one dialog and reaches its controls by id. The constructor passes the
// object as the creation parameter; SharedDialogProc stores that pointer with the window at
// WM_INITDIALOG and then hands messages to the object's virtual DialogProc. The control helpers
// find their control through GetItem, so they need the window handle to be set first.
static const char kUnit[] = "OWindows";

CWindow::CWindow(const char* templateName, HWND ownerWindow) : owner(ownerWindow), window(nullptr) {
  if (!templateName) return;
  // WM_INITDIALOG arrives inside this call, while the object is still only a CWindow. The base
  // DialogProc answers it, not a subclass's override, so a subclass does its set-up in its own
  // constructor body.
  window =
      CreateDialogParamA(gInstance, templateName, owner, SharedDialogProc, reinterpret_cast<LPARAM>(this));
  ThrowIfNull(window, __LINE__, kUnit);
}

// Leaves the dialog standing: a subclass that made a modeless one destroys it itself, as
// CProgWindow does.
CWindow::~CWindow() = default;

int32_t CWindow::OnInitDialog() { return 0; }
int32_t CWindow::OnInitMenu(HMENU) { return 0; }
int32_t CWindow::OnCommand(WPARAM) { return 0; }

void CWindow::Centre() {
  HWND reference = GetParent(window);
  if (!reference) reference = GetDesktopWindow();
  RECT referenceRect{}, dialogRect{};
  GetWindowRect(reference, &referenceRect);
  GetWindowRect(window, &dialogRect);
  LONG w = dialogRect.right - dialogRect.left;
  LONG h = dialogRect.bottom - dialogRect.top;
  // With a reference from 100 to 1100 and a dialog 300 wide, left is 100 + (1000 - 300) / 2 = 450.
  LONG left = referenceRect.left + ((referenceRect.right - referenceRect.left) - w) / 2;
  LONG top = referenceRect.top + ((referenceRect.bottom - referenceRect.top) - h) / 2;
  MONITORINFO info{};
  // The size must be set before the call, or GetMonitorInfoA fails and the work area stays all
  // zero.
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromWindow(reference, MONITOR_DEFAULTTONEAREST), &info);
  const RECT& work = info.rcWork;
  if (left < work.left + 2) left = work.left + 2;
  if (top < work.top + 2) top = work.top + 2;
  if (top + h > work.bottom - 2) top = work.bottom - 2 - h;
  if (left + w > work.right - 2) left = work.right - 2 - w;
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE);
}

void CWindow::Alert() {
  HWND target = GetParent(window);
  if (!target) target = window;
  FLASHWINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = target;
  // Flashes until the window comes to the foreground, so a count of 0 does not mean no flash.
  info.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  info.uCount = 0;
  info.dwTimeout = 0;
  FlashWindowEx(&info);
  BringWindowToTop(window);
}

void CWindow::SetItemText(int32_t id, const char* text) {
  SetWindowTextA(GetItem(id), text);
  UpdateWindow(window);
}

char* CWindow::GetItemText(int32_t id, char* buffer) {
  GetWindowTextA(GetItem(id), buffer, 256);
  return buffer;
}

void CWindow::SetItemNumber(int32_t id, int32_t value) {
  char text[256];
  DecimalToText(value, text);
  SetItemText(id, text);
}

int32_t CWindow::GetItemNumber(int32_t id) {
  char text[256];
  // Starts empty so that a control that yields nothing does not leave stack bytes to be parsed.
  text[0] = 0;
  GetItemText(id, text);
  int16_t sign = 1;
  int64_t magnitude = TextToNumber(text, 10, '0', &sign);
  return static_cast<int32_t>(magnitude * sign);
}

LRESULT CWindow::ComboAddString(int32_t id, const char* text) {
  return SendMessageA(GetItem(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

char* CWindow::ComboGetText(int32_t id, char* buffer) {
  HWND combo = GetItem(id);
  LRESULT selection = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (selection != CB_ERR)
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(selection), reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

LRESULT CWindow::ComboSetSelection(int32_t id, int16_t index) {
  // An index of -1 clears the selection; the call then returns CB_ERR although nothing failed.
  return SendMessageA(GetItem(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

LRESULT CWindow::ComboGetSelection(int32_t id) { return SendMessageA(GetItem(id), CB_GETCURSEL, 0, 0); }

LRESULT CWindow::SetCheck(int32_t id, int16_t state) {
  return SendMessageA(GetItem(id), BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

LRESULT CWindow::GetCheck(int32_t id) { return SendMessageA(GetItem(id), BM_GETCHECK, 0, 0); }

// Any nonzero flag enables, unlike ShowItem and EnableMenuItem, which accept only 1.
BOOL CWindow::EnableItem(int32_t id, int16_t enable) { return EnableWindow(GetItem(id), enable); }

BOOL CWindow::ShowItem(int32_t id, int16_t show) {
  return ShowWindow(GetItem(id), show == 1 ? SW_SHOW : SW_HIDE);
}

BOOL CWindow::Show(int16_t show) { return ShowWindow(window, show == 1 ? SW_SHOW : SW_HIDE); }

BOOL CWindow::SetTitle(const char* text) { return SetWindowTextA(window, text); }

DWORD CWindow::EnableMenuItem(HMENU menu, UINT command, int16_t enable) {
  // The leading :: picks the Win32 function; without it the member would call itself.
  return ::EnableMenuItem(menu, command, MF_BYCOMMAND | (enable == 1 ? MF_ENABLED : MF_GRAYED));
}

INT_PTR CWindow::DialogProc(UINT, WPARAM, LPARAM) { return 0; }

HWND CWindow::GetItem(int32_t id) { return GetDlgItem(window, id); }

INT_PTR SharedDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (CWindow* object = reinterpret_cast<CWindow*>(lParam)) {
      // Set before the message is forwarded, so that a handler of WM_INITDIALOG can already use
      // the control helpers.
      object->window = window;
      SetWindowLongA(window, GWL_USERDATA, lParam);
    }
  }
  CWindow* object = reinterpret_cast<CWindow*>(GetWindowLongA(window, GWL_USERDATA));
  return object ? object->DialogProc(message, wParam, lParam) : 0;
}
