// The text of a run collected across its pieces, and the sizes of the
// chunks that run items fill.
#pragma once

#include <cstddef>
#include <cstdint>

// A heap text that grows by what is appended.
class GrowingText {
 public:
  GrowingText() = default;
  ~GrowingText();
  GrowingText(const GrowingText&) = delete;
  GrowingText& operator=(const GrowingText&) = delete;

  void Append(const char* piece, size_t length);
  const char* Text() const { return fText ? fText : ""; }
  size_t Length() const { return fLength; }
  // Hands the heap text (null when nothing was appended) to the caller.
  char* Release();

 private:
  char* fText = nullptr;
  size_t fLength = 0;
  size_t fCapacity = 0;
};

// Chunk sizes of ChunkLimit.
constexpr int32_t kChunkUnits = 32767;
constexpr int32_t kRightToLeftChunkUnits = 16383;
// The languages whose chunks are copied out with right-to-left marks.
constexpr int16_t kArabicLanguage = 0x401;
constexpr int16_t kHebrewLanguage = 0x40D;
