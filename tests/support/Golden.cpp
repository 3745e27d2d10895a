// The golden-file comparison of the tests, and its rewrite of the expected
// file when QB_REFRESH_GOLDEN is 1.
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

void ExpectGoldenFile(const std::string& path, const std::string& bytes) {
  const char* refresh = std::getenv("QB_REFRESH_GOLDEN");
  if (refresh && std::strcmp(refresh, "1") == 0) {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  std::ifstream in(path, std::ios::binary);
  std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, expected) << path;
}
