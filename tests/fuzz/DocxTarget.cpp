// Fuzz target: the input bytes as a .docx file, converted to every target.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConvertFuzzInput(data, size, "input.docx");
  return 0;
}
