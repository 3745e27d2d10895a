// Alerts and message boxes of the platform layer: a message shown to, or a
// question asked of, the person at the machine.
// Until the message window exists an alert is one line on standard error; a
// test can take the alerts instead.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// style is the program's 32-bit alert style word; text is the whole message.
void ShowPlatformAlert(DWORD style, const char* text);

// Test hook: while set, alerts go to the hook instead of standard error.
// Passing null restores standard error.
typedef void (*AlertHook)(DWORD style, const char* text);
void SetAlertHook(AlertHook hook);

// --- Message boxes. Until the window system exists a message box is asked on
// standard error and answered by its default button; a test can script the
// answers and record the questions.
struct HWND__;
typedef HWND__* HWND;

constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_ABORTRETRYIGNORE = 0x02;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_RETRYCANCEL = 0x05;
constexpr UINT MB_TYPEMASK = 0x0F;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The id of the button that answered. A scripted answer that is not a button
// of the type is taken as the default button. A null caption is "Error".
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Test hooks.
struct MessageBoxQuestion {
  std::string text;
  std::string caption;
  UINT type;
};
// Queues the answer of the next unanswered message box.
void ScriptMessageBoxAnswer(int answer);
void ClearMessageBoxScript();
// While set, every message box asked is appended to the record; null stops it.
void SetMessageBoxRecord(std::vector<MessageBoxQuestion>* record);
