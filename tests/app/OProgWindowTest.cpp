// The progress window: the protocol of a batch read back from its controls,
// Stop between polls, the menu it greys, its place without an owner.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/OProgWindow.h"
#include "app/Orvex.h"
#include "tests/support/WindowDriver.h"

namespace {

// Drives a CProgWindow through its public calls and reads the outcome back from the dialog's
// controls by their ids, so what is checked is the text and bar position on show. The fixture
// makes one window before a test's body and disposes it afterwards, while the last test builds its
// own because the screen has to be set up first. Calls that change text or bar are checked at
// once, but input is queued and takes effect when PumpOnce or Poll dispatches it and returns the
// stop flag. That flag and the running count outlast the call that set them, so the order of calls
// within a test matters.
constexpr int kHeading = 5200;
constexpr int kCount = 5201;
constexpr int kLabel = 5202;
constexpr int kFile = 5203;
constexpr int kStop = 5204;
constexpr int kBar = 5205;
constexpr int kStatus = 5206;

class ProgWindowTest : public testing::Test {
 protected:
  std::string Text(int id) const { return driver.Text(progress->window, id); }
  int Position() const { return driver.Progress(progress->window, kBar); }
  // The bar's upper end: a position beyond it is taken as the end itself.
  int RangeEnd() {
    // Finds the end by overshooting: with a range of 200 and the bar at 50, asking for 1 << 30
    // makes the bar settle on 200, which is read before 50 is put back.
    HWND bar = GetDlgItem(progress->window, kBar);
    LRESULT kept = SendMessageA(bar, PBM_GETPOS, 0, 0);
    SendMessageA(bar, PBM_SETPOS, 1 << 30, 0);
    int end = Position();
    // Without this the probe would disturb the next check: in the thousandths test, 999 of 1000000
    // must leave the bar at 0, and it would still stand at 1000000.
    SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(kept), 0);
    return end;
  }

  // Declared ahead of the window so that it is constructed first and destroyed last; the window is
  // made, used and disposed while the driver exists.
  WindowDriver driver;
  CProgWindow* progress = new CProgWindow();
  // One test disposes the window itself before this runs, so Dispose has to accept a pointer it
  // has already dealt with.
  void TearDown() override { Dispose(&progress); }
};

TEST_F(ProgWindowTest, ABatchsCallsReachTheirControlsInOrder) {
  struct Step {
    const char* what;
    std::function<void(CProgWindow&)> call;
    // After the call: heading, number, label, file, status, bar position.
    const char* heading;
    const char* count;
    const char* label;
    const char* file;
    const char* status;
    int position;
  };
  // The rows run on one window and build on each other. A row lists the calls made since the row
  // before, and a control those calls don't touch must keep what it showed, so inserting or moving
  // a row changes what later rows should expect.
  const Step steps[] = {
      {"made", [](CProgWindow&) {}, "", "", "", "", "", 0},
      {"heading", [](CProgWindow& w) { w.SetHeading(10201); }, "Preparing to convert:", "", "", "", "", 0},
      {"collected",
       [](CProgWindow& w) {
         w.IncrementCount();
         w.IncrementCount();
       },
       "Preparing to convert:", "2", "", "", "", 0},
      {"first file",
       [](CProgWindow& w) {
         // The total is set outright here, replacing the number the two increments reached; both
         // are 2, so the display doesn't change.
         w.ClearStop();
         w.SetHeading(10202);
         w.SetCount(2);
       },
       "Files remaining to be converted:", "2", "", "", "", 0},
      {"loading",
       [](CProgWindow& w) {
         w.SetLabel(10203);
         w.SetFile(10207, "a.docx");
         w.ResetProgress();
         w.ClearStatus();
       },
       "Files remaining to be converted:", "2", "Loading:", "a.docx", "", 0},
      {"reading",
       [](CProgWindow& w) {
         w.SetLabel(10204);
         // A third argument adds a second line in brackets, so the file control holds "a.docx", a
         // line break and "(Word2007)".
         w.SetFile(10208, "a.docx", "Word2007");
         w.ResetProgress();
         w.ClearStatus();
       },
       "Files remaining to be converted:", "2", "Reading:", "a.docx\n(Word2007)", "", 0},
      {"scanning", [](CProgWindow& w) { w.SetStatus(10212, 3); }, "Files remaining to be converted:", "2",
       "Reading:", "a.docx\n(Word2007)", "Checking source formats... [3]", 0},
      {"read half",
       [](CProgWindow& w) {
         // Bar and status are fed separately: the percentage in the text is the number handed to
         // SetStatus, not one worked out from the bar.
         w.SetProgress(50, 100);
         w.SetStatus(10214, 50);
       },
       "Files remaining to be converted:", "2", "Reading:", "a.docx\n(Word2007)",
       "Reading source data... 50%", 50},
      {"verifying", [](CProgWindow& w) { w.SetStatus(10215); }, "Files remaining to be converted:", "2",
       "Reading:", "a.docx\n(Word2007)", "Verifying data integrity...", 50},
      {"writing",
       [](CProgWindow& w) {
         w.SetLabel(10205);
         w.ClearFile();
         // Takes the bar from the 50 left by reading back to 0 before writing starts.
         w.ResetProgress();
         w.ClearStatus();
       },
       "Files remaining to be converted:", "2", "Writing:", "", "", 0},
      {"named",
       [](CProgWindow& w) {
         w.SetFile(10209, "a.rtf", "RTF");
         w.SetStatus(10216, 6);
       },
       "Files remaining to be converted:", "2", "Writing:", "a.rtf\n(RTF)",
       "Preparing to write converted file... [6]", 0},
      {"written",
       [](CProgWindow& w) {
         // The range becomes 7, so position 7 is a full bar, while the status is told 100 on its
         // own.
         w.SetProgress(7, 7);
         w.SetStatus(10217, 100);
         w.DecrementCount();
       },
       "Files remaining to be converted:", "1", "Writing:", "a.rtf\n(RTF)", "Writing converted file... 100%",
       7},
      {"cleared",
       [](CProgWindow& w) {
         // Empties three controls and leaves file, status and bar alone, which shows that the
         // clearing calls are independent of one another.
         w.ClearHeading();
         w.ClearCount();
         w.ClearLabel();
       },
       "", "", "", "a.rtf\n(RTF)", "Writing converted file... 100%", 7},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.call(*progress);
    EXPECT_EQ(Text(kHeading), step.heading);
    EXPECT_EQ(Text(kCount), step.count);
    EXPECT_EQ(Text(kLabel), step.label);
    EXPECT_EQ(Text(kFile), step.file);
    EXPECT_EQ(Text(kStatus), step.status);
    EXPECT_EQ(Position(), step.position);
  }
  // The number is kept while its control is empty.
  progress->IncrementCount();
  // The last number shown was 1, so one increment gives 2; had ClearCount also zeroed the number,
  // this would read 1.
  EXPECT_EQ(Text(kCount), "2");
}

TEST_F(ProgWindowTest, LongTextsAreCutTo255Characters) {
  std::string name(300, 'n');
  progress->SetFile(10207, name.c_str());
  EXPECT_EQ(Text(kFile), std::string(255, 'n'));
  // The cut applies to the finished text, not to the name alone: 300 letters use up all 255 places
  // and the bracketed format is lost.
  progress->SetFile(10208, name.c_str(), "Word2007");
  EXPECT_EQ(Text(kFile), std::string(255, 'n'));
  progress->SetStatus(10207, name.c_str());
  EXPECT_EQ(Text(kStatus), std::string(255, 'n'));
}

// The bar is moved by thousandths of its range; its ends and a new range
// always show.
TEST_F(ProgWindowTest, TheBarShowsItsEndsAndEveryThousandthOfItsRange) {
  struct Step {
    int32_t done, total;
    int position, end;
  };
  // A thousandth of 1000000 is 1000, so 999 leaves the bar at 0, 1000 moves it and 1999 leaves it
  // there. With a total of 10 single steps show. Going from 6/10 to 6/20 keeps the position but
  // must still update the range, and 30/20 stops at the end, 20. The rows share one window, so
  // their order is part of the test.
  const Step steps[] = {
      {0, 1000000, 0, 1000000},
      {999, 1000000, 0, 1000000},
      {1000, 1000000, 1000, 1000000},
      {1999, 1000000, 1000, 1000000},
      {1000000, 1000000, 1000000, 1000000},
      {5, 10, 5, 10},
      {6, 10, 6, 10},
      {6, 20, 6, 20},
      {30, 20, 20, 20},
  };
  for (const Step& step : steps) {
    progress->SetProgress(step.done, step.total);
    EXPECT_EQ(Position(), step.position) << step.done << "/" << step.total;
    EXPECT_EQ(RangeEnd(), step.end) << step.done << "/" << step.total;
  }
  progress->ResetProgress();
  EXPECT_EQ(Position(), 0);
  // The bar last stood at 20, beyond the new position 1. After a reset, movement has to be judged
  // from 0 and not from that old place.
  progress->SetProgress(1, 20);
  EXPECT_EQ(Position(), 1);
}

// A timer callback is a plain function pointer and can't capture locals, so the clock and the
// tally live outside the test.
DWORD gPollNow = 0;
int gPollTimerCalls = 0;

// Polls come many times a millisecond: between two looks at the display and
// the timers a poll costs a clock reading, but a posted message is taken at
// once, and a press on Stop is answered by the next poll.
TEST_F(ProgWindowTest, APollLooksAtTimersEveryIntervalAndTakesAPostedMessageAtOnce) {
  gPollNow = 4995;
  gPollTimerCalls = 0;
  SetTickCountSource([]() -> DWORD { return gPollNow; });
  // With no window given, Windows ignores the id passed in and picks its own, so the returned
  // value is what KillTimer needs. Set at 4995 with a period of 10, the timer falls due at 5005.
  UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { gPollTimerCalls++; });
  ASSERT_NE(timer, 0u);
  gPollNow = 5000;
  // This poll looks at the display and timers at 5000, which starts the interval that the poll at
  // 5005 falls inside.
  EXPECT_EQ(progress->PumpOnce(), 0);
  gPollNow = 5005;  // the timer is due
  EXPECT_EQ(progress->PumpOnce(), 0);
  EXPECT_EQ(gPollTimerCalls, 0);
  PostMessageA(progress->window, WM_NULL, 0, 0);
  // The high word tells what is in the queue now, the low word what has arrived since the last
  // look. Here the message must be waiting; after the poll both words must be zero.
  EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE) >> 16, QS_POSTMESSAGE);
  EXPECT_EQ(progress->PumpOnce(), 0);
  EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), 0u);
  EXPECT_EQ(gPollTimerCalls, 0);
  // Exactly one interval after the look at 5000 is enough for the next, and the overdue timer then
  // fires once.
  gPollNow = 5000 + CProgWindow::kPumpInterval;
  EXPECT_EQ(progress->PumpOnce(), 0);
  EXPECT_EQ(gPollTimerCalls, 1);
  // The clock hasn't moved since the last look, so the press must be answered without waiting for
  // another interval.
  driver.Click(progress->window, kStop);
  EXPECT_EQ(progress->PumpOnce(), 1);
  KillTimer(nullptr, timer);
  // The clock source is set outside the fixture, so it is unset here to keep gPollNow from driving
  // later tests.
  SetTickCountSource(nullptr);
}

TEST_F(ProgWindowTest, TheBarTakesItsRangeAndAResetKeepsIt) {
  progress->SetProgress(50, 200);
  EXPECT_EQ(Position(), 50);
  EXPECT_EQ(RangeEnd(), 200);
  progress->ResetProgress();
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(RangeEnd(), 200);
}

TEST_F(ProgWindowTest, TheNumberIsSignedAndNeverWraps) {
  progress->DecrementCount();
  EXPECT_EQ(Text(kCount), "-1");
  // 70000 is beyond 16 bits, where it would show as 4464, and 32767 plus 1 would turn into -32768
  // in a signed 16-bit number.
  progress->SetCount(70000);
  EXPECT_EQ(Text(kCount), "70000");
  progress->SetCount(32767);
  progress->IncrementCount();
  EXPECT_EQ(Text(kCount), "32768");
  // A walk of sixty thousand files counts each.
  progress->SetCount(0);
  for (int i = 0; i < 60000; i++) progress->IncrementCount();
  EXPECT_EQ(Text(kCount), "60000");
}

TEST_F(ProgWindowTest, EscapeAndAltSOnTheWindowPressStop) {
  const struct {
    const char* what;
    UINT message;
    WPARAM key;
    // Modifiers travel in the message itself, so no keyboard state has to be set up or undone
    // between cases.
    LPARAM modifiers;
    bool onWindow;  // else on the Stop button
    int16_t stop;
  } cases[] = {
      {"Escape on Stop", WM_KEYDOWN, VK_ESCAPE, 0, false, 1},
      {"Escape on the window", WM_KEYDOWN, VK_ESCAPE, 0, true, 1},
      {"Alt+S", WM_SYSKEYDOWN, 'S', KF_ALT_BIT, false, 1},
      {"S alone", WM_KEYDOWN, 'S', 0, false, 0},
      {"Ctrl+Escape", WM_KEYDOWN, VK_ESCAPE, KF_CONTROL_BIT, false, 0},
      {"Alt+Shift+S", WM_SYSKEYDOWN, 'S', KF_ALT_BIT | KF_SHIFT_BIT, false, 0},
      {"Alt+Escape", WM_SYSKEYDOWN, VK_ESCAPE, KF_ALT_BIT, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A stop stays set until cleared, so without this the first Escape would make the later cases
    // read 1.
    progress->ClearStop();
    HWND target = c.onWindow ? progress->window : GetDlgItem(progress->window, kStop);
    PostMessageA(target, c.message, c.key, c.modifiers);
    // The first poll takes the key. The result is read from the second, so it doesn't matter
    // whether the key presses Stop at once or through a further message.
    progress->PumpOnce();
    EXPECT_EQ(progress->PumpOnce(), c.stop);
  }
  // A key for another window is not the progress window's.
  progress->ClearStop();
  HWND other = CreateDialogParamA(nullptr, "ProgWindow", nullptr, nullptr, 0);
  ASSERT_NE(other, nullptr);
  PostMessageA(other, WM_KEYDOWN, VK_ESCAPE, 0);
  progress->PumpOnce();
  EXPECT_EQ(progress->PumpOnce(), 0);
  DestroyWindow(other);
}

TEST_F(ProgWindowTest, StopHasTheFocusWhileTheWindowShowsAndGivesItBack) {
  // The fixture's window goes first, so that the new one is created while the focus is on a
  // control of another dialog and has something to give back.
  Dispose(&progress);
  HWND before = CreateDialogParamA(nullptr, "ProgWindow", nullptr, nullptr, 0);
  ASSERT_NE(before, nullptr);
  SetFocus(GetDlgItem(before, kStop));
  progress = new CProgWindow();
  EXPECT_EQ(GetFocus(), GetDlgItem(progress->window, kStop));
  Dispose(&progress);
  EXPECT_EQ(GetFocus(), GetDlgItem(before, kStop));
  DestroyWindow(before);
}

TEST_F(ProgWindowTest, StopClickedBetweenTwoPollsIsAnsweredByTheNextUntilCleared) {
  EXPECT_EQ(progress->Poll(), 0);
  driver.Click(progress->window, kStop);
  EXPECT_EQ(progress->Poll(), 1);
  EXPECT_EQ(progress->PumpOnce(), 1);  // it stays
  progress->ClearStop();
  EXPECT_EQ(progress->Poll(), 0);
}

TEST_F(ProgWindowTest, APollDispatchesOneMessageAtMost) {
  // The click is queued ahead of WM_NULL, so the first poll must take the click and leave WM_NULL
  // for the peek, which looks without removing.
  driver.Click(progress->window, kStop);
  PostMessageA(progress->window, WM_NULL, 0, 0);
  EXPECT_EQ(progress->PumpOnce(), 1);
  MSG left;
  ASSERT_TRUE(PeekMessageA(&left, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(left.message, WM_NULL);
  EXPECT_EQ(progress->PumpOnce(), 1);
  EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(progress->PumpOnce(), 1);  // nothing to take
}

TEST_F(ProgWindowTest, OnlyStopIsACommandOfTheWindow) {
  // A cancel command is answered 0 and stops nothing, so Escape reaches Stop by a route other than
  // the IDCANCEL a dialog usually makes of it.
  EXPECT_EQ(SendMessageA(progress->window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0), 0);
  EXPECT_EQ(progress->PumpOnce(), 0);
  EXPECT_EQ(SendMessageA(progress->window, WM_COMMAND, MAKEWPARAM(kStop, BN_CLICKED), 0), 1);
  EXPECT_EQ(progress->PumpOnce(), 1);
}

TEST_F(ProgWindowTest, TheMenuLosesTheCommandsABatchMustNotRun) {
  const UINT greyed[] = {20101, 20102, 20201, 20202, 20204, 20205, 20206, 20207, 20208, 20210};
  const UINT kept[] = {20104, 20106, 20203, 20209};
  HMENU menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
  for (UINT id : greyed) AppendMenuA(file, MF_STRING, id, "greyed");
  for (UINT id : kept) AppendMenuA(file, MF_STRING, id, "kept");
  // Sent directly, so the greying is finished on return. The items sit in a popup below the menu
  // passed in; lookup by command id searches submenus too.
  EXPECT_EQ(SendMessageA(progress->window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0), 0);
  for (UINT id : greyed) EXPECT_EQ(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED) << id;
  for (UINT id : kept) EXPECT_EQ(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED, 0u) << id;
  DestroyMenu(menu);
}

TEST(ProgWindow, WithoutAnOwnerItIsShownCentredOnTheWorkAreaAndAlertsItself) {
  WindowDriver driver;
  // Has to precede the constructor, which places the window; that is why this test doesn't use the
  // fixture.
  SetScreenAreas({0, 0, 1920, 1080}, {0, 0, 1920, 1080});
  CProgWindow* progress = new CProgWindow();
  HWND window = progress->window;
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  char caption[64];
  GetWindowTextA(window, caption, sizeof caption);
  EXPECT_STREQ(caption, "Progress");
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, (1920 - (rect.right - rect.left)) / 2);
  EXPECT_EQ(rect.top, (1080 - (rect.bottom - rect.top)) / 2);

  progress->Alert();
  ASSERT_EQ(driver.Flashes().size(), 1u);
  // With no owner to flash, the window flashes its own taskbar button.
  EXPECT_EQ(driver.Flashes()[0].hwnd, window);
  EXPECT_EQ(driver.Flashes()[0].dwFlags, FLASHW_TRAY | FLASHW_TIMERNOFG);

  // Deleting the window destroys it.
  Dispose(&progress);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
