// What the section, paragraph and table tests share: the change bits a block
// has set, and a property element parsed from a snippet and read by a
// reader of an importer that has no document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/OCommon.h"
#include "tests/wordml/RunTestSupport.h"

// The change bits set in a block's mask (its first eight bytes), lowest first.
inline std::vector<int32_t> SetBits(const void* block, int32_t last = 63) {
  std::vector<int32_t> bits;
  for (int32_t n = 0; n <= last; n++)
    if (HasParam(block, n)) bits.push_back(n);
  return bits;
}

// A snippet wrapped in an element of that name: "<w:NAME>snippet</w:NAME>".
inline std::string Wrapped(const char* name, const std::string& snippet) {
  return std::string("<w:") + name + ">" + snippet + "</w:" + name + ">";
}
