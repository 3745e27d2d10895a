// Alerts on standard error, or to the test hook.
#include "platform/alert.h"

#include <cstdio>

namespace {

AlertHook gAlertHook = nullptr;

}  // namespace

void ShowPlatformAlert(DWORD style, const char* text) {
  if (!text) text = "";
  if (gAlertHook) {
    gAlertHook(style, text);
    return;
  }
  std::fprintf(stderr, "quillbarrow: %s\n", text);
  std::fflush(stderr);
}

void SetAlertHook(AlertHook hook) { gAlertHook = hook; }
