// Fuzz target: the input bytes as one Word 2003 XML file, converted to every
// target through the importer the registry picks for it.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConvertFuzzInput(data, size, "input.xml");
  return 0;
}
