// The main window of an interactive run: the picture, the line that says what
// a conversion will do, the drop that converts files as one batch, the menu bar
// (File, Edit, Help with the program's documents, and in developer mode Target
// and Message), and the Recent Files list with its Convert, Reveal and Remove
// buttons and its file "Quillbarrow.lst" (read and written in developer mode).
#pragma once

#include <cstdint>

#include "app/OWindows.h"

class CTypeArray;
struct FileRecord;

class CMainWindow : public CWindow {
 public:
  // Makes the dialog, fills and shows it, then sets gMainWindow; kNoMemory
  // when the dialog or the list cannot be made.
  CMainWindow();
  // Stores the window's place in gPreferences, writes the Recent Files list
  // in developer mode (failures swallowed) and destroys the dialog.
  ~CMainWindow() override;

  int32_t OnInitDialog() override;
  int32_t OnInitMenu(HMENU menu) override;
  int32_t OnCommand(WPARAM command) override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // One item per ".pdf" document of the program's "Help" folder, at most ten,
  // before About; raises nothing.
  virtual void BuildHelpMenu();
  // The line of control 5001 from the preferences: format, place and the
  // application that opens the result.
  virtual void UpdateDescription();
  // -1 keeps the stored value; the line is rebuilt and, in developer mode,
  // the popup's check mark follows the value by position.
  virtual void SetTarget(int16_t index);
  virtual void SetMessageLevel(int16_t level);
  // Rebuilds every row of control 5007 from the list; no row stays selected,
  // so the three buttons are disabled.
  virtual void RefreshRecentList();
  // Reads "Quillbarrow.lst" into the list (made empty when missing); lines
  // whose file is gone, a path already listed, empty lines and lines over 511
  // characters are left out. Raises nothing.
  virtual void LoadRecentFiles();
  // The selected row (0-based) or -1; *record, when given, the entry or null.
  virtual int32_t GetSelectedRecent(FileRecord** record);
  // Opens the document of a Help item; a failure is shown as alert 10102.
  virtual void OpenHelpDocument(int32_t command);
  // The list operations: 1-based indexes, 0 for none. AddRecent stores a copy
  // (in name order with sorted 1); RemoveRecent and FindRecent match name and
  // folder.
  virtual int32_t AddRecent(const FileRecord* record, int16_t sorted);
  virtual int32_t RemoveRecent(const FileRecord* record);
  virtual int32_t FindRecent(const FileRecord* record);
  virtual FileRecord* GetRecent(int32_t index);
  virtual FileRecord* FindRecentById(uint32_t id);
  virtual uint32_t NewRecentId();
  virtual void ClearRecent();

  CTypeArray* recentFiles;

 private:
  void Drop(HDROP drop);
  void SaveRecentFiles();
  void EnableRecentButtons(int16_t enable);
  // The Recent Files list's notification and buttons; the control or button id
  // in the low 16 bits of command, the notification code in the high 16.
  void OnRecentCommand(WPARAM command);
  // File > Exit and the close box: Quit, or while a batch runs, Stop on the
  // batch and a quit once it has ended.
  void Close();
};

// The main window, null before it is made and after Quit.
extern CMainWindow* gMainWindow;
// The window's menu bar and the accelerators of the message loop, loaded with
// the window; popups by position: 0 File, 1 Edit, 2 Help, 3 Target, 4 Message.
extern HMENU gMainMenu;
extern HACCEL gAccelerators;
// 1 once the close box or Exit came while a batch ran: the message loop quits
// as soon as that batch has ended.
extern int16_t gQuitAfterBatch;
