// Wildcard matching, as a table of patterns, names and result codes: *, ?,
// sets and ranges, escapes and malformed patterns.
#include <gtest/gtest.h>

#include "foundation/OWildcard.h"

namespace {

// The codes as the rows pair them: 1 is a match, 2 is text left over after the pattern ends, 3 is
// text that runs out or a star that finds no place for what follows it, 4 is a character its set
// does not admit, 5 is a literal that differs and 6 is a malformed pattern.
struct WildcardCase {
  const char* pattern;
  const char* text;
  int16_t result;
};

TEST(WildcardMatch, PatternsAndNames) {
  // An unclosed set is malformed even when the character is in it, so [abc against a gives 6 and
  // not 1. The ends of a range may stand in either order: [c-a] admits b just as [a-c] does.
  const WildcardCase cases[] = {
      {"", "", 1},
      {"", "a", 2},
      {"*", "", 1},
      {"*", "anything.docx", 1},
      {"*.docx", "a.docx", 1},
      {"*.docx", ".docx", 1},
      {"*.docx", "a.doc", 3},
      {"*.docx", "a.docm", 3},
      {"a?c", "abc", 1},
      {"a?c", "ab", 3},
      {"abc", "abcd", 2},
      {"abc", "abd", 5},
      {"abc", "ab", 3},
      {"[a-c]x", "bx", 1},
      {"[c-a]x", "bx", 1},
      {"[a-c]x", "dx", 4},
      {"[!a-c]x", "bx", 4},
      {"[!a-c]x", "dx", 1},
      {"[^a-c]x", "dx", 1},
      {"[xyz]", "y", 1},
      {"[xyz]", "w", 4},
      {"[a-c]", "", 3},
      {"[]", "a", 6},
      {"[!]", "a", 6},
      {"[a-", "a", 6},
      {"[a-]", "a", 6},
      {"[abc", "x", 6},
      {"[abc", "a", 6},
      {"a\\", "ab", 6},
      {"a\\", "a", 3},  // the text ends before the backslash is read
      {"\\", "x", 6},
      {"[\\", "x", 6},
      {"a\\*", "a*", 1},
      {"a\\*", "ab", 5},
      {"a\\*", "a*b", 2},
      {"[\\]]", "]", 1},
      {"[a\\-z]", "-", 1},
      {"[a\\-z]", "m", 4},
      {"A*", "a.txt", 5},
      {"a**", "a", 3},
      {"a*", "a", 1},
      {"*?", "", 3},
      {"*?", "x", 1},
      {"*?.rtf", "a.rtf", 1},
      {"*[0-9].xml", "data7.xml", 1},
      {"*[0-9].xml", "data.xml", 3},
      {"*\\*", "ab*", 1},
      {"*\\", "ab", 6},
      {"~$*", "~$Report.docx", 1},
      // Ranges compare as signed 8-bit values: 0xE9 lies below 'a'.
      {"[\xe9-z]", "a", 1},
      {"[a-z]", "\xe9", 4},
  };
  for (const WildcardCase& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.result)
        << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
}

TEST(WildcardMatch, StarHelperStartsAtAStar) {
  // The star takes ab and leaves x for the rest of the pattern; against abc no place for x is
  // found, which gives 3.
  EXPECT_EQ(WildcardMatchStar("*x", "abx"), 1);
  EXPECT_EQ(WildcardMatchStar("**", ""), 1);
  EXPECT_EQ(WildcardMatchStar("*?", ""), 3);
  EXPECT_EQ(WildcardMatchStar("*x", "abc"), 3);
}

}  // namespace
