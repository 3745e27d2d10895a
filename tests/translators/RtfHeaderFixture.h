// The writer fixture with the reading of what it wrote and golden files, for
// the tests of the header groups and the sections.
#pragma once

#include <string>

#include "tests/support/RtfGolden.h"
#include "tests/support/RtfReader.h"
#include "tests/translators/RtfWriterFixture.h"

class RtfHeaderTest : public RtfWriterTest {
 protected:
  // The output inside a document group, read; it must be well formed.
  RtfReader Read() {
    RtfReader reader("{\\rtf1 " + Output() + "}");
    EXPECT_TRUE(reader.Ok()) << reader.ProblemText() << "\n" << Output();
    return reader;
  }
  void ExpectGolden(const std::string& name) {
    ExpectGoldenFile(std::string(QB_SOURCE_DIR) + "/tests/translators/data/" + name, Output());
  }
};
