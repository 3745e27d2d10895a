// The message window: icon, buttons, caption and answers by style word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/OMessageWindow.h"
#include "app/Orvex.h"
#include "foundation/OFail.h"
#include "tests/app/MessageWindowTestSupport.h"
#include "tests/support/WindowDriver.h"

namespace {

// Tests a modal message window by scripting what happens inside it. A test first queues a script
// for the dialog named "MessageWindow", then constructs a CMessageWindow; the constructor returns
// after the dialog has ended, so the answer word can be read on the next line. A script therefore
// has to be registered before the window it serves and has to end that window. Expectations inside
// a script look at the controls, those after the construction look at the answer.
HICON SystemIcon(WORD id) { return LoadIconA(nullptr, MAKEINTRESOURCEA(id)); }
HICON ProgramIcon() { return LoadIconA(gInstance, MAKEINTRESOURCEA(100)); }

HICON ShownIcon(HWND dialog) {
  return reinterpret_cast<HICON>(SendMessageA(GetDlgItem(dialog, 5900), STM_GETICON, 0, 0));
}

// The icon is held as a function, not a handle, so it is loaded when a row is checked. ProgramIcon
// reads gInstance, which the table's initialisation must not depend on.
struct StyleCase {
  AlertStyle style;
  HICON (*icon)();
  bool second;
  bool third;
  const char* first;
  const char* secondText;
  const char* caption;
};

HICON Hand() { return SystemIcon(IDI_HAND); }
HICON Asterisk() { return SystemIcon(IDI_ASTERISK); }
HICON Exclamation() { return SystemIcon(IDI_EXCLAMATION); }

// The rows show how the style bits combine. In 0x4A, 0x02 picks the asterisk, 0x08 shows the
// second button and 0x40 takes the caption from the high word, here 10162 for "Canceling...".
// Adding 0x20 gives 0x6A and turns the texts into Yes and No. With 0x03 both icon bits are set and
// the hand wins.
const StyleCase kStyles[] = {
    {0, ProgramIcon, false, false, "OK", "Cancel", "Message"},
    {1, Hand, false, false, "OK", "Cancel", "Message"},
    {2, Asterisk, false, false, "OK", "Cancel", "Message"},
    {4, Exclamation, false, false, "OK", "Cancel", "Message"},
    {9, Hand, true, false, "OK", "Cancel", "Message"},
    {0x0A, Asterisk, true, false, "OK", "Cancel", "Message"},
    {0x12, Asterisk, false, true, "OK", "Cancel", "Message"},
    {0x20, ProgramIcon, false, false, "Yes", "No", "Message"},
    {0x03, Hand, false, false, "OK", "Cancel", "Message"},
    {0x10, ProgramIcon, false, true, "OK", "Cancel", "Message"},
    {(10162u << 16) | 0x4A, Asterisk, true, false, "OK", "Cancel", "Canceling..."},
    {(10162u << 16) | 0x6A, Asterisk, true, false, "Yes", "No", "Canceling..."},
    {(10163u << 16) | 0x42, Asterisk, false, false, "OK", "Cancel", "Convert Succeeded..."},
};

class OMessageWindowTest : public testing::Test {
 protected:
  // Runs one message window ended as the ending says; the answer word starts at -1.
  int16_t Run(AlertStyle style, Ending ending, const char* text = "text", const char* detail = "") {
    driver.ScriptDialog("MessageWindow",
                        [ending](WindowDriver& d, HWND dialog) { EndMessageWindow(d, dialog, ending); });
    int16_t answer = -1;
    CMessageWindow window(&answer, text, detail, style);
    return answer;
  }
  WindowDriver driver;
};

TEST_F(OMessageWindowTest, StyleWordSetsIconButtonsAndCaption) {
  for (const StyleCase& row : kStyles) {
    SCOPED_TRACE(testing::Message() << std::hex << "style 0x" << row.style);
    // Capturing the row by reference works because the dialog ends inside the constructor below,
    // within the same turn of the loop.
    driver.ScriptDialog("MessageWindow", [&row](WindowDriver& d, HWND dialog) {
      EXPECT_EQ(ShownIcon(dialog), row.icon());
      EXPECT_TRUE(d.Visible(dialog, 5903));
      EXPECT_EQ(d.Visible(dialog, 5904), row.second);
      EXPECT_EQ(d.Visible(dialog, 5905), row.third);
      // The texts are compared even for hidden buttons, so the second one must read "Cancel" or
      // "No" whether or not the style shows it.
      EXPECT_EQ(d.Text(dialog, 5903), row.first);
      EXPECT_EQ(d.Text(dialog, 5904), row.secondText);
      EXPECT_EQ(d.Text(dialog, 5905), "Cancel");
      char caption[256];
      GetWindowTextA(dialog, caption, sizeof caption);
      EXPECT_STREQ(caption, row.caption);
      EXPECT_EQ(d.Text(dialog, 5901), "the message");
      EXPECT_EQ(d.Text(dialog, 5902), "the detail");
      d.Click(dialog, 5903);
    });
    int16_t answer = 0;
    CMessageWindow window(&answer, "the message", "the detail", row.style);
    EXPECT_EQ(answer, kFirstButton);
  }
}

TEST_F(OMessageWindowTest, EachWayOfEndingGivesItsAnswer) {
  const AlertStyle kThree = kAlertSecondButton | kAlertThirdButton;
  EXPECT_EQ(Run(kThree, Ending::First), kFirstButton);
  EXPECT_EQ(Run(kThree, Ending::Second), kSecondButton);
  EXPECT_EQ(Run(kThree, Ending::Third), kThirdButton);
  EXPECT_EQ(Run(kThree, Ending::Enter), kFirstButton);
  // The close box writes no answer: the caller's word keeps its value.
  EXPECT_EQ(Run(kThree, Ending::CloseBox), -1);
}

TEST_F(OMessageWindowTest, EscapeLeavesTheWindowOpen) {
  bool stillOpen = false;
  driver.ScriptDialog("MessageWindow", [&stillOpen](WindowDriver& d, HWND dialog) {
    d.Key(dialog, VK_ESCAPE);
    // The key is only queued at this point, so the check waits for a later step, after the dialog
    // has handled Escape. The click on the second button then ends the window.
    d.AddStep([dialog, &stillOpen](WindowDriver& later) {
      stillOpen = IsWindow(dialog) != 0;
      later.Click(dialog, 5904);
    });
  });
  int16_t answer = 0;
  CMessageWindow window(&answer, "text", nullptr, kAlertSecondButton);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(answer, kSecondButton);
}

TEST_F(OMessageWindowTest, NullDetailLeavesTheDetailControlEmpty) {
  driver.ScriptDialog("MessageWindow", [](WindowDriver& d, HWND dialog) {
    EXPECT_EQ(d.Text(dialog, 5902), "");
    d.Click(dialog, 5903);
  });
  int16_t answer = 0;
  CMessageWindow window(&answer, "text", nullptr, 0);
  EXPECT_EQ(answer, kFirstButton);
}

TEST_F(OMessageWindowTest, SecondMessageFromInsideTheFirstAnswersOnItsOwn) {
  int16_t inner = 0;
  driver.ScriptDialog("MessageWindow", [&inner](WindowDriver& d, HWND outer) {
    // The second window is built from a step of the first one's loop, so the two are truly nested.
    // It takes the script registered below, which is in place before the outer window opens. The
    // outer click comes after the inner window has ended, and the two answers differ so that a
    // mix-up would show.
    d.AddStep([&inner, outer](WindowDriver& later) {
      CMessageWindow second(&inner, "inner", nullptr, kAlertSecondButton);
      later.Click(outer, 5903);
    });
  });
  driver.ScriptDialog("MessageWindow", [](WindowDriver& d, HWND dialog) { d.Click(dialog, 5904); });
  int16_t outerAnswer = 0;
  CMessageWindow first(&outerAnswer, "outer", nullptr, kAlertSecondButton);
  EXPECT_EQ(inner, kSecondButton);
  EXPECT_EQ(outerAnswer, kFirstButton);
}

}  // namespace
