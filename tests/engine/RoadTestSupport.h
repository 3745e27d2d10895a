// A fixture for conversions through the real importers and exporters: the
// engine test's registry and home, the package table that start-up makes, the
// export options every kind of story passes, and batch parameters as the
// command line fills them.
#pragma once

#include "foundation/ORelationship.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/model/StoryTestSupport.h"

namespace enginetest {

class RoadTest : public EngineTest {
 protected:
  // The road's set-up, its random tags seeded with ij and kl.
  void SetUpRoad(int32_t ij, int32_t kl) {
    EngineTest::SetUp();
    EnsureLanguage();
    SeedRandom(ij, kl);
    // As start-up makes it: the one table of the package being read.
    if (!gRelationshipsTable) {
      gRelationshipsTable = new CRelationshipsTable();
      ownsRelationships = true;
    }
    params = {};
    params.inputs = &inputs;
    params.outputs = &outputs;
    params.importerIndex = -1;
    params.paper = 2;
    params.uniqueNames = 1;
    params.buildOutputName = 1;
  }
  void TearDown() override {
    if (ownsRelationships) Dispose(&gRelationshipsTable);
    EngineTest::TearDown();
  }

  TaskParams params;
  CTypeArray inputs;
  CTypeArray outputs;
  bool ownsRelationships = false;
};

}  // namespace enginetest
