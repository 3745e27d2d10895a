// The window system of the platform layer: what start-up and shut-down call
// of it.
#pragma once

#include "platform/types.h"

// --- Common controls. The classes are always there: the call succeeds.
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};

// FALSE for a null record or one whose size is not its own.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);

// --- The message queue. Posting the quit message marks the thread's queue;
// nothing takes it from there yet.
void PostQuitMessage(int exitCode);

// Test hooks: whether a quit message was posted since the last clear, and its code.
bool QuitMessagePosted(int* exitCode);
void ClearQuitMessage();
