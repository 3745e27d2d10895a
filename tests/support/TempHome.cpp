// The temporary home of the tests: HOME and the three XDG folders pointed into
// it, then put back and the folder removed.
#include "tests/support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {
const char* const kVariables[4] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"};
}

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qb-home-XXXXXX").string();
  // mkdtemp fills in the X's in place, so the path is taken only afterwards. A failure throws
  // before any variable has changed.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary home");
  fPath = pattern;
  // All four values are saved before the first is set. The flag tells an unset variable from an
  // empty one, which the destructor restores differently.
  for (int i = 0; i < 4; i++) {
    const char* value = std::getenv(kVariables[i]);
    fHad[i] = value != nullptr;
    if (value) fSaved[i] = value;
  }
  setenv("HOME", fPath.c_str(), 1);
  setenv("XDG_CONFIG_HOME", Join(".config").c_str(), 1);
  setenv("XDG_CACHE_HOME", Join(".cache").c_str(), 1);
  setenv("XDG_DATA_HOME", Join(".local/share").c_str(), 1);
}

TempHome::~TempHome() {
  for (int i = 0; i < 4; i++) {
    if (fHad[i])
      setenv(kVariables[i], fSaved[i].c_str(), 1);
    else
      unsetenv(kVariables[i]);
  }
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(fPath, ignored);
}

std::string TempHome::Join(const std::string& relative) const { return fPath + "/" + relative; }
