// A heap text for the shape-text tests: starts empty in a block of the given
// capacity and is freed with the test.
#pragma once

#include <string>

#include "foundation/OAlloc.h"

class HeapText {
 public:
  explicit HeapText(uint64_t capacity = 16) {
    fText = static_cast<char*>(NewBlock(capacity, __LINE__, "test"));
    fText[0] = '\0';
  }
  ~HeapText() { FreeAndNull(&fText, __LINE__, "test"); }
  HeapText(const HeapText&) = delete;
  HeapText& operator=(const HeapText&) = delete;

  char** Ref() { return &fText; }
  std::string str() const { return fText ? std::string(fText) : std::string(); }

  char* fText;
};

// "{\sp{\sn name}{\sv value}}"
inline std::string Prop(const std::string& name, const std::string& value) {
  return "{\\sp{\\sn " + name + "}{\\sv " + value + "}}";
}
