// Golden files: output compared byte for byte with a file of expected bytes
// beside its test, which QB_REFRESH_GOLDEN=1 rewrites instead after a
// deliberate change.
#pragma once

#include <string>

// Compares bytes with the file at path (or rewrites it under QB_REFRESH_GOLDEN=1).
void ExpectGoldenFile(const std::string& path, const std::string& bytes);
