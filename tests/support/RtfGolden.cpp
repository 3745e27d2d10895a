#include "tests/support/RtfGolden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/support/ExportDriver.h"

void ExpectGoldenFile(const std::string& path, const std::string& bytes) {
  if (std::getenv("QB_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(bytes, ReadFileBytes(path)) << path;
}

std::string WithFixedTimes(const std::string& rtf) {
  static const std::regex kTime(R"(\{\\(creatim|revtim)\\yr-?\d+\\mo-?\d+\\dy-?\d+\\hr-?\d+\\min-?\d+\})");
  return std::regex_replace(rtf, kTime, "{\\$1\\yr2000\\mo1\\dy1\\hr0\\min0}");
}
