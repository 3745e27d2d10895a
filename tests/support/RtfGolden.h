// Golden files of RTF output. The information group's creation and revision
// times are the moment of writing; WithFixedTimes gives them one fixed value
// so that a golden holds.
#pragma once

#include <string>

#include "tests/support/Golden.h"

// The RTF with every \yr, \mo, \dy, \hr and \min inside \creatim and \revtim
// groups set to 2000, 1, 1, 0, 0.
std::string WithFixedTimes(const std::string& rtf);
