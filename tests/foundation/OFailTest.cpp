// Failures: the 16 bits of code and line kept, the unit name after the last
// colon in its own buffer, the raisers, and a rethrow that arrives unchanged.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/OFail.h"

namespace {

// Checks how a failure records its code, line and unit name, and how the raising functions produce
// one. Caught runs a captureless raiser and hands back a copy of what it threw, so the tests can
// inspect the fields after the handler has ended. Other tests build failures directly, or catch
// them in place when the raise is conditional or passes through a second handler.
CFail Caught(void (*raise)()) {
  try {
    raise();
  } catch (const CFail& fail) {
    return fail;
  }
  ADD_FAILURE() << "nothing was raised";
  return CFail(0, 0, nullptr);
}

TEST(CFail, KeepsTheLow16BitsOfCodeAndLine) {
  // 70000 - 65536 leaves 4464, and 0x10007 keeps only its low 16 bits, 7.
  CFail fail = Caught([] { Throw(70000, 0x10007, "OTest"); });
  EXPECT_EQ(fail.fCode, 4464);
  EXPECT_EQ(fail.fLine, 7);
  CFail negative = Caught([] { Throw(kSilentAbort, 12, "OTest"); });
  EXPECT_EQ(negative.fCode, -9999);
}

TEST(CFail, UnitNameIsTheTextAfterTheLastColon) {
  struct Case {
    const char* given;
    const char* kept;
  } cases[] = {
      {"OArray", "OArray"},
      {"Volume:Source:OUnzip", "OUnzip"},
      {"Folder:OStory", "OStory"},
      {"ends with a colon:", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    CFail fail(1, 2, c.given);
    ASSERT_NE(fail.fUnitName, nullptr) << c.given;
    EXPECT_STREQ(fail.fUnitName, c.kept) << c.given;
    EXPECT_EQ(fail.fUnitName, fail.fUnitBuffer);
  }
  // A null name stays a null pointer, unlike an empty one, which points at an empty buffer.
  CFail none(1, 2, nullptr);
  EXPECT_EQ(none.fUnitName, nullptr);
  EXPECT_STREQ(none.fUnitBuffer, "");
}

TEST(CFail, AnOverlongUnitNameIsCutToItsBuffer) {
  std::string longName(400, 'u');
  CFail fail(1, 2, longName.c_str());
  // 255 characters remain of the 400, followed by the terminator.
  EXPECT_EQ(std::strlen(fail.fUnitName), 255u);
}

TEST(CFail, CopiesReferToTheirOwnBuffer) {
  CFail original(5, 10, "OFile");
  CFail copy(original);
  // Comparing addresses matters here: a memberwise copy would still point into the original's
  // buffer, yet its text would match.
  EXPECT_EQ(copy.fUnitName, copy.fUnitBuffer);
  EXPECT_STREQ(copy.fUnitName, "OFile");
  CFail assigned(0, 0, nullptr);
  assigned = original;
  EXPECT_EQ(assigned.fUnitName, assigned.fUnitBuffer);
  EXPECT_STREQ(assigned.fUnitName, "OFile");
  EXPECT_EQ(assigned.fCode, 5);
  EXPECT_EQ(assigned.fLine, 10);
}

TEST(Raisers, ThrowIfErrorLooksOnlyAtTheLow16Bits) {
  struct Case {
    int32_t status;
    bool raises;
    int16_t code;
  } cases[] = {{0, false, 0}, {0x10000, false, 0}, {5, true, 5}, {0x10005, true, 5}, {-1, true, -1}};
  // 0x10000 has zero low bits and must not raise, while 0x10005 raises 5; -1 keeps its sign in 16
  // bits.
  for (const Case& c : cases) {
    bool raised = false;
    try {
      ThrowIfError(c.status, __LINE__, "OTest");
    } catch (const CFail& fail) {
      raised = true;
      EXPECT_EQ(fail.fCode, c.code) << c.status;
    }
    EXPECT_EQ(raised, c.raises) << c.status;
  }
}

TEST(Raisers, NullRaisersUseTheirCodes) {
  int object = 0;
  EXPECT_NO_THROW(ThrowIfNull(&object, __LINE__, "OTest"));
  EXPECT_NO_THROW(ThrowIfNullInvalid(&object, __LINE__, "OTest"));
  EXPECT_EQ(Caught([] { ThrowIfNull(nullptr, 1, "OTest"); }).fCode, kNoMemory);
  EXPECT_EQ(Caught([] { ThrowIfNullInvalid(nullptr, 1, "OTest"); }).fCode, kInvalid);
}

void RaiseDeep() { Throw(kFileInaccessible, 321, "Sources:OEngineImp"); }

// A release-and-re-throw handler, as the engines have them.
void ReleaseAndRethrow(bool* released) {
  void* held = NewBlock(16, __LINE__, "OTest");
  try {
    RaiseDeep();
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    FreeAndNull(&held, __LINE__, "OTest");
    *released = true;
    // A bare throw passes on the same exception object, so the code, line and unit from RaiseDeep
    // survive the cleanup.
    throw;
  }
}

TEST(Raisers, ARethrownFailureArrivesUnchanged) {
  bool released = false;
  try {
    ReleaseAndRethrow(&released);
    FAIL() << "nothing arrived";
  } catch (const CFail& fail) {
    EXPECT_TRUE(released);
    EXPECT_EQ(fail.fCode, kFileInaccessible);
    EXPECT_EQ(fail.fLine, 321);
    EXPECT_STREQ(fail.fUnitName, "OEngineImp");
  }
}

// Holds only while no earlier test in the same process changes this global.
TEST(Raisers, TheTraceLevelStartsAtZero) { EXPECT_EQ(gFailTraceLevel, 0); }

}  // namespace
