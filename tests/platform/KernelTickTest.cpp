// GetTickCount: milliseconds counted from the process's start, and the test
// hook that sets the clock.
#include <gtest/gtest.h>
#include <time.h>

#include "platform/win32.h"

namespace {

DWORD gFakeTicks = 0;
DWORD FakeTicks() { return gFakeTicks; }

TEST(GetTickCount, CountsMillisecondsForward) {
  DWORD before = GetTickCount();
  struct timespec pause = {0, 30 * 1000 * 1000};
  nanosleep(&pause, nullptr);
  DWORD after = GetTickCount();
  EXPECT_GE(after - before, 25u);
  // The count starts with the process, not with the machine.
  EXPECT_LT(after, 24u * 60 * 60 * 1000);
}

TEST(GetTickCount, TheTestHookSetsTheClock) {
  SetTickCountSource(FakeTicks);
  gFakeTicks = 1234;
  EXPECT_EQ(GetTickCount(), 1234u);
  gFakeTicks = 0xFFFFFFFF;
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
  SetTickCountSource(nullptr);
  EXPECT_NE(GetTickCount(), 0xFFFFFFFFu);
}

}  // namespace
