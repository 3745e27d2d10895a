// The thread's message loop run until a condition holds, as the display tests
// of the window system and of the program's windows both need it.
#pragma once

#include <functional>

#include "platform/win32.h"

// Set when the last RunUntil (or a modal wait that shares it) ran out of time.
inline bool g_timedOut = false;
inline void OnTimeOut(HWND, UINT, UINT_PTR, DWORD) { g_timedOut = true; }

// A look every 10 ms: what the display changes in the model posts nothing.
inline void Look(HWND, UINT, UINT_PTR, DWORD) {}
// Runs the loop until done says so or ms pass; false on the time-out.
inline bool RunUntil(const std::function<bool()>& done, UINT ms = 15000) {
  g_timedOut = false;
  UINT_PTR timer = SetTimer(nullptr, 0, ms, OnTimeOut);
  UINT_PTR look = SetTimer(nullptr, 0, 10, Look);
  while (!done() && !g_timedOut) {
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0)) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  KillTimer(nullptr, look);
  KillTimer(nullptr, timer);
  return done();
}
