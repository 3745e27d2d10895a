// Internal to the window system: the tables behind the handles, shared by its
// source files. Nothing outside platform/window*.cpp includes this header.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace window_model {

// A table of records; a handle is (generation << 16) | (slot + 1). Slots are
// reused with a new generation, records live until the table is cleared, so a
// pointer taken before a call into a dialog procedure stays valid memory.
template <typename T>
struct Table {
  std::vector<std::unique_ptr<T>> slots;

  template <typename H>
  T* Find(H handle) const {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    size_t slot = (value & 0xFFFF);
    uintptr_t generation = value >> 16;
    if (slot == 0 || slot > slots.size()) return nullptr;
    T* record = slots[slot - 1].get();
    return record->live && record->generation == generation ? record : nullptr;
  }
  template <typename H>
  H Add(T** made) {
    size_t slot = 0;
    while (slot < slots.size() && slots[slot]->live) slot++;
    uintptr_t generation = 1;
    if (slot == slots.size()) {
      slots.push_back(std::make_unique<T>());
    } else {
      generation = slots[slot]->generation + 1;
      *slots[slot] = T();
    }
    T* record = slots[slot].get();
    record->live = true;
    record->generation = generation;
    *made = record;
    return reinterpret_cast<H>((generation << 16) | (slot + 1));
  }
  void Clear() { slots.clear(); }
};

struct Window {
  bool live = false;
  uintptr_t generation = 0;
  HWND self = nullptr;
  std::string className;  // "#32770" for a dialog
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // top-level: outer rectangle on screen; control: in its dialog's client area
  std::string text;
  HWND parent = nullptr;  // a control's dialog
  HWND owner = nullptr;   // a top-level window's owner
  bool enabled = true;
  bool visible = false;
  LONG_PTR userData = 0;
  DLGPROC proc = nullptr;
  bool dialog = false;
  bool modal = false;  // made for the modal loop
  bool ended = false;
  INT_PTR result = 0;
  std::string templateName;
  std::vector<HWND> children;
  HWND focus = nullptr;
  HMENU menu = nullptr;
  HFONT font = nullptr;
  HICON icons[2] = {nullptr, nullptr};
  // Control state.
  std::vector<std::string> items;
  uint32_t itemsRevision = 0;  // counts the changes of items
  int current = -1;
  UINT check = BST_UNCHECKED;
  int rangeLow = 0, rangeHigh = 100, position = 0;
  HICON icon = nullptr;
};

extern Table<Window> gWindows;

Window* FindWindow(HWND window);
// Copies text into buffer, at most bufferMax - 1 bytes and a NUL; returns the
// bytes copied (0 without a buffer).
LRESULT CopyText(const std::string& text, LPSTR buffer, size_t bufferMax);
// The owning top-level window of a window (itself for a top-level one).
Window* TopLevelOf(Window* window);
bool IsKind(const Window* window, const char* className);
DWORD ButtonType(const Window* window);
// Calls the window's procedure: a dialog's DLGPROC, a control's own handling.
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Dispatches an input message as a person's action.
void ApplyInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The key handling of a modal dialog; true when the message was its key.
bool DialogKey(HWND dialog, const MSG& msg);
// Helpers of the menus for the loop.
void ChooseMenuCommand(HWND window, WORD command);
// A menu key that nothing handled (F10, or a letter a title underlines):
// WM_INITMENU, then the back end opens that popup. True when it named one.
bool OpenMenuByKey(HWND window, WPARAM key);
void KillTimersOf(HWND window);
void MarkQuitPending(int exitCode);
void ForgetQuitPending();
// A dialog made for the modal loop: shown, unless it ended while initialising.
HWND CreateModalDialog(const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param);
// The modal loop of a dialog made from tmpl. A dialog whose procedure queues
// its own answer (answered) is not offered to the test hook nor answered by
// default.
INT_PTR RunModalDialog(const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param, bool answered);
void ResetMenus();
void ResetLoop();

// --- The back end that draws the model (window_display.cpp, over the
// display module of window_fltk.cpp): FLTK when, at the first window call,
// the module loads and the display of DISPLAY opens, else none (headless).
// The choice is made again after a reset that found no display in use.
bool OnDisplay();
// The display connection's descriptor for the loop's poll; -1 headless.
int DisplayDescriptor();
// Brings the mirrors in line with the model and draws them; takes no input.
void SyncDisplay();
// SyncDisplay, then takes the display's events, which post input messages;
// true when the display has more events waiting.
bool PumpDisplay();
// Opens the popup at position of the window's menu bar, as a click on its
// title would; returns when the pull-down has closed. Nothing headless.
void OpenMenuOnDisplay(HWND window, int position);
// The urgency hint of a window's mirror.
void FlashOnDisplay(HWND window, bool on);
// Destroys every mirror.
void ResetDisplay();

}  // namespace window_model
