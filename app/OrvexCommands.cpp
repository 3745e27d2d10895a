// The menu commands that open the program's modal windows: Preferences,
// About and the developer menu's Test.
#include "app/OAboutWindow.h"
#include "app/OMainWindow.h"
#include "app/OPrefWindow.h"
#include "app/Orvex.h"

static const char kUnit[] = "OrvexCommands";

namespace {

constexpr int16_t kTestCaptionText = 10165;
const char kNothingToTest[] = "Sorry, nothing to test...";

}  // namespace

void EditPreferences() {
  if (gBatchRunning) return;
  CPrefWindow* window = new CPrefWindow(&gPreferences);
  Dispose(&window);
  // The description line is rebuilt, OK or Cancel alike.
  if (gMainWindow) gMainWindow->UpdateDescription();
}

void OnAbout() { ShowAbout(); }

void OnTest() {
  AlertText(nullptr, "%s", (AlertStyle(kTestCaptionText) << 16) | kAlertTitleId, kNothingToTest);
}
