// The RTF exporter through the export driver, read back with the test reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ExportDriver.h"
#include "tests/support/RtfReader.h"
#include "translators/OItemCodes.h"
#include "translators/OL_RTF_exp.h"

namespace {

constexpr int32_t kRTFTarget = 0;

TEST(RtfExporter, ThreeParagraphs) {
  ExportDriver driver(kRTFTarget);
  driver.AddMainText({u"one\r", u"two\r", u"three\r"});
  ASSERT_EQ(driver.Run(), 0);
  std::string rtf = driver.Output();
  RtfReader reader(rtf);
  EXPECT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(reader.BodyText(), "one\ntwo\nthree\n") << rtf;
}

}  // namespace
