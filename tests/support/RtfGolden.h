// Golden files of RTF output: the bytes compared with a file of expected
// bytes, which QB_UPDATE_GOLDEN=1 rewrites instead after a deliberate change.
// The information group's creation and revision times are the moment of
// writing; WithFixedTimes gives them one fixed value so that a golden holds.
#pragma once

#include <string>

// Compares bytes with the file at path (or rewrites it under QB_UPDATE_GOLDEN).
void ExpectGoldenFile(const std::string& path, const std::string& bytes);

// The RTF with every \yr, \mo, \dy, \hr and \min inside \creatim and \revtim
// groups set to 2000, 1, 1, 0, 0.
std::string WithFixedTimes(const std::string& rtf);
