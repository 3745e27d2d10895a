// What the fuzz targets of whole documents share: the input bytes saved as one
// file in a private temporary home and converted as a batch of one to RTF,
// TEXT and Unicode, with no window, no question and no program started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Saves the bytes under fileName (its extension picks the importer) and
// converts them to each target in turn; the outputs and intermediate
// documents are removed afterwards. A failed conversion is an ordinary result.
void ConvertFuzzInput(const uint8_t* data, size_t size, const char* fileName);

// The private temporary folder of the run, made on first use and removed at
// exit; scratch files of a target go there.
const std::string& FuzzScratchFolder();
