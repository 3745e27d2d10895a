// The About window.
#include "app/OAboutWindow.h"

#include <cstdio>
#include <cstring>

#include "app/OMessageWindow.h"
#include "app/OPrefWindow.h"
#include "app/Orvex.h"
#include "foundation/OFail.h"
#include "foundation/OStrings.h"

// Shows a modal dialog whose whole life lies inside the constructor: DialogBoxParamA returns once
// the dialog has ended, and the font made for it is deleted after that. A click on OK just sets
// closeRequested, whose address DialogProc passes to CloseOnRequestProc with every message.
// ShowAbout then disposes of the object, since it carries no result.
static const char kUnit[] = "OAboutWindow";

CAboutWindow* gAboutWindow = nullptr;

namespace {

constexpr int32_t kOkButton = 5306;
constexpr int32_t kNameItem = 5301;
constexpr int32_t kVersionItem = 5302;
constexpr int16_t kVersionText = 10143;
constexpr LONG kBoldWeight = 700;

}  // namespace

CAboutWindow::CAboutWindow() : CWindow(nullptr, MainWindowHandle()), closeRequested(0), boldFont(nullptr) {
  DialogBoxParamA(gInstance, "AboutWindow", owner, SharedDialogProc, reinterpret_cast<LPARAM>(this));
  // The dialog is gone with its controls: nothing uses the bold font any more.
  if (boldFont) DeleteObject(boldFont);
  boldFont = nullptr;
}

CAboutWindow::~CAboutWindow() { gAboutWindow = nullptr; }

int32_t CAboutWindow::OnInitDialog() {
  FillTexts();
  HWND name = GetItem(kNameItem);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(name, WM_GETFONT, 0, 0));
  LOGFONTA logical;
  // Without a font, or with a size other than a full LOGFONTA, the name stays in the font it
  // already has and boldFont stays null.
  if (font && GetObjectA(font, sizeof logical, &logical) == sizeof logical) {
    logical.lfWeight = kBoldWeight;
    if (HFONT bold = CreateFontIndirectA(&logical)) {
      // WM_SETFONT does not hand the font over to the control, so the handle is kept for the
      // constructor to delete.
      boldFont = bold;
      SendMessageA(name, WM_SETFONT, reinterpret_cast<WPARAM>(bold), 1);
    }
  }
  Centre();
  return 1;
}

int32_t CAboutWindow::OnInitMenu(HMENU menu) {
  GreyCommandsDuringModal(this, menu);
  return 0;
}

int32_t CAboutWindow::OnCommand(WPARAM command) {
  if (LOWORD(command) != kOkButton) return 0;
  closeRequested = 1;
  return 1;
}

INT_PTR CAboutWindow::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITMENU) OnInitMenu(reinterpret_cast<HMENU>(wParam));
  return CloseOnRequestProc(this, &closeRequested, message, wParam);
}

void CAboutWindow::FillTexts() {
  char date[kBuildDateRoom];
  char text[256];
  FormatResource(text, sizeof text, kVersionText, FormatBuildDate(__DATE__, date));
  SetItemText(kVersionItem, text);
}

void ShowAbout() {
  if (!gAboutWindow) {
    gAboutWindow = new CAboutWindow();
  }
  Dispose(&gAboutWindow);
}

char* FormatBuildDate(const char* compilerDate, char* out) {
  char month[4] = "", year[8] = "";
  int day = 0;
  // %d skips the padding blank, and the widths leave a byte for each terminator. Text that does
  // not yield all three fields is copied unchanged, up to 31 characters.
  if (std::sscanf(compilerDate, "%3s %d %7s", month, &day, year) == 3)
    std::snprintf(out, kBuildDateRoom, "%s %d %s", month, day, year);
  else
    std::snprintf(out, kBuildDateRoom, "%s", compilerDate);
  return out;
}
