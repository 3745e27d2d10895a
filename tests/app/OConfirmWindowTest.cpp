// The confirmation window: answers and the don't-ask flag by the clicks given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/OConfirmWindow.h"
#include "tests/support/WindowDriver.h"

namespace {

// Plays lists of clicks on the confirmation window and compares the two values it reports through
// pointers, the answer and the don't-ask flag. The constructor runs the dialog to its end, so the
// script must be set before the object is made and the results can be read right after it.
enum class Act { Tick, Yes, No, Enter, CloseBox };

struct ConfirmCase {
  const char* name;
  std::vector<Act> acts;
  int16_t answer;
  int16_t flag;
};

// Without a tick the flag keeps its starting 3. A box left ticked gives 2 with yes and 1 with no
// or the close box; one ticked and cleared again gives 0.
const ConfirmCase kCases[] = {
    {"yes", {Act::Yes}, 1, 3},
    {"no", {Act::No}, 0, 3},
    {"enter", {Act::Enter}, 1, 3},
    {"tick and yes", {Act::Tick, Act::Yes}, 1, 2},
    {"tick and no", {Act::Tick, Act::No}, 0, 1},
    {"tick twice and no", {Act::Tick, Act::Tick, Act::No}, 0, 0},
    {"tick twice and yes", {Act::Tick, Act::Tick, Act::Yes}, 1, 0},
    {"tick and close box", {Act::Tick, Act::CloseBox}, 0, 1},
    {"close box", {Act::CloseBox}, 0, 3},
};

TEST(OConfirmWindowTest, AnswerAndFlagFollowTheClicks) {
  for (const ConfirmCase& row : kCases) {
    SCOPED_TRACE(row.name);
    WindowDriver driver;
    driver.ScriptDialog("ConfirmWindow", [&row](WindowDriver& d, HWND dialog) {
      EXPECT_EQ(d.Text(dialog, 6001), "Go on?");
      EXPECT_FALSE(d.Checked(dialog, 6004));
      for (Act act : row.acts) {
        switch (act) {
          case Act::Tick:
            d.Tick(dialog, 6004);
            break;
          case Act::Yes:
            d.Click(dialog, 6002);
            break;
          case Act::No:
            d.Click(dialog, 6003);
            break;
          case Act::Enter:
            d.Key(dialog, VK_RETURN);
            break;
          case Act::CloseBox:
            d.CloseBox(dialog);
            break;
        }
      }
    });
    int16_t answer = 0;
    // No ticked case ends at 3, so a 3 afterwards means the window left the flag alone.
    int16_t flag = 3;
    CConfirmWindow window("Go on?", &answer, &flag);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(flag, row.flag);
  }
}

TEST(OConfirmWindowTest, EscapeLeavesTheWindowOpen) {
  WindowDriver driver;
  bool stillOpen = false;
  driver.ScriptDialog("ConfirmWindow", [&stillOpen](WindowDriver& d, HWND dialog) {
    d.Key(dialog, VK_ESCAPE);
    d.AddStep([dialog, &stillOpen](WindowDriver& later) {
      // Checked in a later step, after the dialog has had its chance to react to Escape.
      stillOpen = IsWindow(dialog) != 0;
      later.Click(dialog, 6003);
    });
  });
  int16_t answer = 0;
  int16_t flag = 0;
  CConfirmWindow window("Go on?", &answer, &flag);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(answer, 0);
}

}  // namespace
