// The plain message box of the platform layer, which the program uses only to
// report a failure of its start-up.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// --- Message boxes: asked on standard error and answered by the default
// button; a test can script the answers and record the questions.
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
