// Fuzz target: the input bytes as a .docx file, converted to every target with
// every main part's body read in pieces, however small the part.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzConversion.h"
#include "wordml/OL_WordML_imp_body_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gBodyPiecesSize = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConvertFuzzInput(data, size, "input.docx");
  return 0;
}
