// The fixed times of RTF goldens: every \creatim and \revtim group set to the
// first of January 2000 at midnight.
#include "tests/support/RtfGolden.h"

#include <regex>

std::string WithFixedTimes(const std::string& rtf) {
  static const std::regex kTime(R"(\{\\(creatim|revtim)\\yr-?\d+\\mo-?\d+\\dy-?\d+\\hr-?\d+\\min-?\d+\})");
  return std::regex_replace(rtf, kTime, "{\\$1\\yr2000\\mo1\\dy1\\hr0\\min0}");
}
