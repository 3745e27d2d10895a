// The confirmation window.
#include "app/OConfirmWindow.h"

#include "app/OMessageWindow.h"
#include "app/Orvex.h"

// Asks a yes-or-no question in a modal dialog that runs inside the constructor and writes the
// outcome straight through the caller's two pointers. Yes and No both raise closeRequested, which
// DialogProc hands to CloseOnRequestProc.
static const char kUnit[] = "OConfirmWindow";

namespace {

constexpr int32_t kTextItem = 6001;
constexpr int32_t kYesItem = 6002;
constexpr int32_t kNoItem = 6003;
constexpr int32_t kDontAskItem = 6004;

}  // namespace

CConfirmWindow::CConfirmWindow(const char* question, int16_t* answerWord, int16_t* flag)
    : CWindow(nullptr, MainWindowHandle()),
      answer(answerWord),
      dontAsk(flag),
      closeRequested(0),
      text(question) {
  DialogBoxParamA(gInstance, "ConfirmWindow", owner, SharedDialogProc, reinterpret_cast<LPARAM>(this));
}

CConfirmWindow::~CConfirmWindow() = default;

int32_t CConfirmWindow::OnInitDialog() {
  SetItemText(kTextItem, text);
  Centre();
  Alert();
  return 1;
}

int32_t CConfirmWindow::OnCommand(WPARAM command) {
  switch (static_cast<int16_t>(LOWORD(command))) {
    case kYesItem:
      closeRequested = 1;
      *answer = 1;
      if (GetCheck(kDontAskItem) == 1) *dontAsk = kDontAskYes;
      return 1;
    // No leaves the answer word untouched, so it keeps what the caller put there beforehand. With
    // the box ticked, the flag keeps the kDontAskNo written at the tick.
    case kNoItem:
      closeRequested = 1;
      return 1;
    case kDontAskItem:
      *dontAsk = GetCheck(kDontAskItem) == 1 ? kDontAskNo : 0;
      return 1;
    default:
      return 0;
  }
}

INT_PTR CConfirmWindow::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  return CloseOnRequestProc(this, &closeRequested, message, wParam);
}
