// The Preferences window: a modal, tabbed dialog whose controls edit a
// private copy of a preferences record at once; only OK writes the copy back,
// whole, over the caller's record. Fields that no control touches travel
// through unchanged.
#pragma once

#include <cstdint>

#include "app/OWindows.h"
#include "app/Orvex.h"

class CPrefWindow : public CWindow {
 public:
  // Runs the whole dialog before it returns. kNoMemory, before any dialog is
  // shown, when the copy cannot be made.
  explicit CPrefWindow(Preferences* preferences);
  ~CPrefWindow() override;

  int32_t OnInitDialog() override;
  int32_t OnInitMenu(HMENU menu) override;
  int32_t OnCommand(WPARAM command) override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // 1 when an application was picked into name and folder (512 bytes), else 0.
  virtual int16_t AskApplication(UniName* name, char* folder);
  // 1 when a folder was picked into name and folder; with a disk, a drive
  // root makes the disk its path text and any other folder empties it.
  virtual int16_t AskFolder(UniName* name, char* folder, UniName* disk);
  virtual void FillSoundList();
  virtual void UpdateLocationText();
  virtual void UpdateOpenWithText();
  virtual void UpdateLogText();
  virtual void ShowTabPage();

  Preferences* prefs;  // the caller's record; not owned
  Preferences* copy;   // a heap block of the record's 4768 bytes, owned
  int16_t closeRequested;
  int16_t commit;
};

// Greys, in the menu being opened, the commands that have no place while a
// modal window of the program is open: Open, the Edit commands and Preferences.
void GreyCommandsDuringModal(CWindow* window, HMENU menu);
