// The run memo: a stored run's text split around its name and position and
// joined again, and the written and read records it remembers.
#include <gtest/gtest.h>

#include <string>

#include "model/ORunMemo.h"

namespace {

// Cuts a run's text around its element name and its position number, joins it again with others,
// and checks that the memo finds an entry when nothing but name or position has changed. Split and
// Join are tried first on plain texts; the memo tests then build on them, looking up by record for
// writing and by text for reading. This marker carries the leading space and the opening quote, so
// the digits come straight after it.
constexpr const char* kPosition = " XRule_position=\"";

TEST(RunText, SplitsAroundTheNameAndThePositionAndJoinsAgain) {
  struct Case {
    const char* text;
    const char* name;
    int32_t position;    // -1: not taken
    const char* joined;  // as Rule77 at position 5
  } cases[] = {
      {"<Rule12 XRule_a=\"1\" XRule_position=\"345\" XRule_b=\"2\"><ROWS x=\"3\"/></Rule12>", "Rule12", 345,
       "<Rule77 XRule_a=\"1\" XRule_position=\"5\" XRule_b=\"2\"><ROWS x=\"3\"/></Rule77>"},
      {"<Rule3 XRule_position=\"0\"/>", "Rule3", 0, "<Rule77 XRule_position=\"5\"/>"},
      {"<Rule3 XRule_position=\"9\">text</Rule3>", "Rule3", 9, "<Rule77 XRule_position=\"5\">text</Rule77>"},
      // Not taken: another name, a longer name, no position, one only in a
      // child, a leading zero, a sign, no digits, past the range, no end.
      {"<Rule3 XRule_position=\"9\"/>", "Rule4", -1, nullptr},
      {"<Rule30 XRule_position=\"9\"/>", "Rule3", -1, nullptr},
      {"<Rule3 XRule_other=\"9\"/>", "Rule3", -1, nullptr},
      {"<Rule3 a=\"1\"><X XRule_position=\"9\"/></Rule3>", "Rule3", -1, nullptr},
      {"<Rule3 XRule_position=\"09\"/>", "Rule3", -1, nullptr},
      {"<Rule3 XRule_position=\"-9\"/>", "Rule3", -1, nullptr},
      {"<Rule3 XRule_position=\"\"/>", "Rule3", -1, nullptr},
      {"<Rule3 XRule_position=\"4294967296\"/>", "Rule3", -1, nullptr},
      {"<Rule3 XRule_position=\"9\"></Rule4>", "Rule3", -1, nullptr},
      {"<Rule3 XRule_position=\"9\">", "Rule3", -1, nullptr},
  };
  for (const Case& c : cases) {
    RunText parts;
    bool split = parts.Split(c.text, c.name, kPosition);
    EXPECT_EQ(split, c.position >= 0) << c.text;
    // The refused rows carry a null joined text, which must not reach the comparisons below.
    if (!split || c.position < 0) continue;
    EXPECT_EQ(parts.position, c.position) << c.text;
    // Joined with its own name and number, the text must come back byte for byte, so Split may
    // drop nothing.
    EXPECT_EQ(parts.Join(c.name, c.position), c.text);
    EXPECT_EQ(parts.Join("Rule77", 5), c.joined);
  }
}

struct Record {
  int32_t a;
  int32_t position;
  int32_t b;
};

TEST(RunMemo, RemembersWrittenTextsByRecordAndTablesPositionsAside) {
  CRunMemo<Record> memo;
  int tables = 0, others = 0;
  Record record{1, 10, 2};
  EXPECT_EQ(MakeKeptShape("<R1 a=\"1\"/>", "R1", kPosition), nullptr);
  memo.RememberWritten(record, &tables,
                       MakeKeptShape("<R1 XRule_position=\"10\" a=\"1\"/>", "R1", kPosition));
  // later differs from the remembered record in position alone (99 for 10) and must be found;
  // changed differs in b and must not.
  Record later{1, 99, 2}, changed{1, 10, 3};
  ASSERT_NE(memo.Written(later, &tables), nullptr);
  EXPECT_EQ(memo.Written(later, &tables)->parts.Join("R7", later.position),
            "<R7 XRule_position=\"99\" a=\"1\"/>");
  EXPECT_EQ(memo.Written(changed, &tables), nullptr);
  // The tables' address is part of the key: an equal record under another address is not found.
  EXPECT_EQ(memo.Written(later, &others), nullptr);
  memo.ForgetWritten();
  EXPECT_EQ(memo.Written(later, &tables), nullptr);
}

TEST(RunMemo, RemembersReadRecordsByTextAndTheRecordBefore) {
  CRunMemo<Record> memo;
  Record before{1, 3, 2}, after{5, 10, 2};
  memo.RememberRead("<R1 XRule_position=\"10\" a=\"5\"/>", "R1", kPosition, before, after);
  RunText same, other;
  ASSERT_TRUE(same.Split("<R4 XRule_position=\"40\" a=\"5\"/>", "R4", kPosition));
  ASSERT_TRUE(other.Split("<R4 XRule_position=\"40\" a=\"6\"/>", "R4", kPosition));
  // overSame differs from before only in position, overOther also in b, so just the first may
  // match.
  Record overSame{1, 30, 2}, overOther{1, 30, 4};
  ASSERT_NE(memo.Read(same, overSame), nullptr);
  EXPECT_EQ(memo.Read(same, overSame)->a, 5);
  EXPECT_EQ(memo.Read(other, overSame), nullptr);
  EXPECT_EQ(memo.Read(same, overOther), nullptr);
  // Only the last few are kept.
  for (int i = 0; i < CRunMemo<Record>::kEntries; i++) {
    // Each filler has its own a, so kEntries of them take up the memo and push the first entry
    // out.
    Record filler{100 + i, 0, 0};
    memo.RememberRead("<R1 XRule_position=\"1\"/>", "R1", kPosition, filler, filler);
  }
  EXPECT_EQ(memo.Read(same, overSame), nullptr);
}

}  // namespace
