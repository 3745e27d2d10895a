// Alerts of the platform layer: a message shown to the person at the machine.
// Message boxes are part of the window system (platform/window.h).
// Until the message window exists an alert is one line on standard error; a
// test can take the alerts instead.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/window.h"

// style is the program's 32-bit alert style word; text is the whole message.
void ShowPlatformAlert(DWORD style, const char* text);

// Test hook: while set, alerts go to the hook instead of standard error.
// Passing null restores standard error.
typedef void (*AlertHook)(DWORD style, const char* text);
void SetAlertHook(AlertHook hook);
