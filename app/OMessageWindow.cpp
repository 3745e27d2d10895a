// The message window.
#include "app/OMessageWindow.h"

#include "foundation/OStrings.h"

// Runs a whole modal alert from the constructor, which returns once the dialog has ended.
// DialogProc hands messages to CloseOnRequestProc, which calls OnInitDialog to fill the controls
// from the stored text and style, and OnCommand to store the pressed button's id through the
// caller's pointer. OnCommand only raises the close flag; CloseOnRequestProc sees it in the same
// pass and ends the dialog.
static const char kUnit[] = "OMessageWindow";

namespace {

constexpr int32_t kIconItem = 5900;
constexpr int32_t kTextItem = 5901;
constexpr int32_t kDetailItem = 5902;
constexpr int16_t kYesText = 10171;
constexpr int16_t kNoText = 10172;
constexpr WORD kAppIcon = 100;

void SetIcon(CWindow* window, HINSTANCE instance, WORD icon) {
  // With a null instance LoadIconA finds the system's predefined icons. Icons loaded this way are
  // shared, so they are not destroyed here.
  HICON handle = LoadIconA(instance, MAKEINTRESOURCEA(icon));
  SendMessageA(window->GetItem(kIconItem), STM_SETICON, reinterpret_cast<WPARAM>(handle), 0);
}

}  // namespace

CMessageWindow::CMessageWindow(int16_t* answerWord, const char* messageText, const char* detailLine,
                               AlertStyle alertStyle)
    : CWindow(nullptr, MainWindowHandle()),
      answer(answerWord),
      closeRequested(0),
      text(messageText),
      detail(detailLine),
      style(alertStyle) {
  // OnInitDialog runs inside this call, so the members it reads must be set before it.
  DialogBoxParamA(gInstance, "MessageWindow", owner, SharedDialogProc, reinterpret_cast<LPARAM>(this));
}

CMessageWindow::~CMessageWindow() = default;

int32_t CMessageWindow::OnInitDialog() {
  SetItemText(kTextItem, text);
  if (detail) SetItemText(kDetailItem, detail);
  // The first matching bit wins, in the order error, info, warning.
  if (style & kAlertIconError)
    SetErrorIcon();
  else if (style & kAlertIconInfo)
    SetInfoIcon();
  else if (style & kAlertIconWarning)
    SetWarningIcon();
  else
    SetAppIcon();
  if (!(style & kAlertThirdButton)) ShowItem(kThirdButton, 0);
  if (!(style & kAlertSecondButton)) ShowItem(kSecondButton, 0);
  if (style & kAlertYesNo) {
    char label[256];
    SetItemText(kFirstButton, LoadResourceText(label, kYesText));
    SetItemText(kSecondButton, LoadResourceText(label, kNoText));
  }
  // The upper 16 bits of the style are the caption's text id: 0x2774 there loads text 10100.
  if (style & kAlertTitleId) {
    char caption[256];
    SetTitle(LoadResourceText(caption, int16_t(style >> 16)));
  }
  Centre();
  Alert();
  return 1;
}

int32_t CMessageWindow::OnCommand(WPARAM command) {
  int16_t id = static_cast<int16_t>(LOWORD(command));
  if (id != kFirstButton && id != kSecondButton && id != kThirdButton) return 0;
  *answer = id;
  closeRequested = 1;
  return 1;
}

INT_PTR CMessageWindow::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  return CloseOnRequestProc(this, &closeRequested, message, wParam);
}

INT_PTR CloseOnRequestProc(CWindow* object, int16_t* closeRequested, UINT message, WPARAM wParam) {
  INT_PTR result = 0;
  if (message == WM_CLOSE)
    *closeRequested = 1;
  else if (message == WM_INITDIALOG)
    result = object->OnInitDialog();
  else if (message == WM_COMMAND)
    result = object->OnCommand(wParam);
  if (*closeRequested != 1) return result;
  *closeRequested = 0;
  // The dialog's code is the button id after a command.
  EndDialog(object->window, static_cast<INT_PTR>(LOWORD(wParam)));
  return 1;
}

void CMessageWindow::SetErrorIcon() { SetIcon(this, nullptr, IDI_HAND); }
void CMessageWindow::SetInfoIcon() { SetIcon(this, nullptr, IDI_ASTERISK); }
void CMessageWindow::SetWarningIcon() { SetIcon(this, nullptr, IDI_EXCLAMATION); }
void CMessageWindow::SetAppIcon() { SetIcon(this, gInstance, kAppIcon); }
