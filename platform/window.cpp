// The window system's start-up calls and the quit mark of the message queue.
#include "platform/window.h"

namespace {

bool gQuitPosted = false;
int gQuitCode = 0;

}  // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
  return controls && controls->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
  gQuitPosted = true;
  gQuitCode = exitCode;
}

bool QuitMessagePosted(int* exitCode) {
  if (exitCode) *exitCode = gQuitCode;
  return gQuitPosted;
}

void ClearQuitMessage() {
  gQuitPosted = false;
  gQuitCode = 0;
}
