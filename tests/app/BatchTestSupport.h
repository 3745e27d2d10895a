// The program's state for running batches in process, in a temporary home.
#pragma once

#include <filesystem>

#include "app/Orvex.h"
#include "foundation/OLanguage.h"
#include "tests/support/TempHome.h"

// The folders, the language tables, the registries and the default
// preferences, with outputs left closed after a batch.
inline void PrepareBatchState(const TempHome& home) {
  std::filesystem::create_directories(home.Join("Documents"));
  InitProgramFolder();
  if (!gLanguage) CreateLanguage();
  gTempFolder[0] = 0;
  InitTempFolder();
  InitGlobals();
  gPreferences.openMode = 0;
}
