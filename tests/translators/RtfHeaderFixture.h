// A writer of the RTF target over an export driver's block, writing straight
// to the output file, for the tests of the header groups and the sections.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/OFile.h"
#include "tests/support/ExportDriver.h"
#include "tests/support/RtfGolden.h"
#include "tests/support/RtfReader.h"
#include "translators/OL_RTF_exp.h"

class RtfHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output = driver.NewOutputFile("rtf");
    writer = new CRTFFile(driver.Block(), output);
    writer->target = kRTFOutput;
  }
  void TearDown() override {
    Dispose(&writer);
    Dispose(&output);
  }
  ParamBlock* Block() { return driver.Block(); }
  std::string Output() { return driver.Output(); }
  // The output inside a document group, read; it must be well formed.
  RtfReader Read() {
    RtfReader reader("{\\rtf1 " + Output() + "}");
    EXPECT_TRUE(reader.Ok()) << reader.ProblemText() << "\n" << Output();
    return reader;
  }
  void ExpectGolden(const std::string& name) {
    ExpectGoldenFile(std::string(QB_SOURCE_DIR) + "/tests/translators/data/" + name, Output());
  }

  ExportDriver driver{0};
  CFile* output = nullptr;
  CRTFFile* writer = nullptr;
};
