// The About window: a small modal dialog with the program's icon, its name in
// bold, the version line with the build date and the maker's line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/OWindows.h"

class CAboutWindow : public CWindow {
 public:
  // Runs the whole dialog before it returns.
  CAboutWindow();
  ~CAboutWindow() override;

  int32_t OnInitDialog() override;
  int32_t OnInitMenu(HMENU menu) override;
  int32_t OnCommand(WPARAM command) override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  virtual void FillTexts();

  int16_t closeRequested;
  HFONT boldFont;  // the product name's font, made for one showing and deleted when it ends
};

// The one About window: null except between its constructor's return and its
// deletion a moment later.
extern CAboutWindow* gAboutWindow;

// Shows the About window and returns once it has closed and is gone.
void ShowAbout();

// A compiler date ("May  7 2007", as __DATE__ gives it) as the version line
// shows it: month, day and year, the blank that pads a day below 10 dropped
// ("May 7 2007"). out holds kBuildDateRoom bytes.
constexpr size_t kBuildDateRoom = 32;
char* FormatBuildDate(const char* compilerDate, char* out);
