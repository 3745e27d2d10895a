// The window base: one CWindow object bound to one dialog through a shared
// dialog procedure, and small helpers that read and set the dialog's controls
// by control id. It holds no logic of any particular window.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"
#include "platform/win32.h"

class CWindow : public CBase {
 public:
  // With a template name the dialog is made at once, modeless (kNoMemory when
  // it cannot be); with null nothing is made and the subclass runs a modal one.
  CWindow(const char* templateName, HWND owner);
  ~CWindow() override;

  virtual int32_t OnInitDialog();
  virtual int32_t OnInitMenu(HMENU menu);
  virtual int32_t OnCommand(WPARAM command);
  virtual void Centre();
  virtual void Alert();
  virtual void SetItemText(int32_t id, const char* text);
  // At most 255 characters and a terminator: buffer holds 256.
  virtual char* GetItemText(int32_t id, char* buffer);
  virtual void SetItemNumber(int32_t id, int32_t value);
  virtual int32_t GetItemNumber(int32_t id);
  virtual LRESULT ComboAddString(int32_t id, const char* text);
  // The selected item's text; the buffer is left as it was without a selection.
  virtual char* ComboGetText(int32_t id, char* buffer);
  virtual LRESULT ComboSetSelection(int32_t id, int16_t index);
  virtual LRESULT ComboGetSelection(int32_t id);
  virtual LRESULT SetCheck(int32_t id, int16_t state);
  virtual LRESULT GetCheck(int32_t id);
  virtual BOOL EnableItem(int32_t id, int16_t enable);
  // Shown only for the flag 1; hidden for every other value.
  virtual BOOL ShowItem(int32_t id, int16_t show);
  virtual BOOL Show(int16_t show);
  virtual BOOL SetTitle(const char* text);
  virtual DWORD EnableMenuItem(HMENU menu, UINT command, int16_t enable);
  virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual HWND GetItem(int32_t id);

  HWND owner;
  HWND window;
};

// The dialog procedure of every template: the bound object's DialogProc, or 0
// before WM_INITDIALOG has bound one.
INT_PTR SharedDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
