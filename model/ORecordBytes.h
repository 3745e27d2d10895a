// A record's bytes hashed and compared with some of its fields left out, for
// the tables that share one copy of records alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// A stretch of a record's bytes.
struct ByteSpan {
  size_t at;
  size_t size;
};

// Goes on hashing size bytes at data into hash, eight at a time where they fit.
// A long stretch (a Rule is some 11 KB) goes in four lanes that do not wait on
// each other, folded together at its end.
inline uint64_t HashBytes(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t i = 0;
  if (size >= 64) {
    uint64_t lanes[4] = {hash, hash ^ 0x9E3779B97F4A7C15ull, hash ^ 0xC2B2AE3D27D4EB4Full,
                         hash ^ 0x165667B19E3779F9ull};
    for (; i + 32 <= size; i += 32) {
      for (int lane = 0; lane < 4; lane++) {
        uint64_t word;
        std::memcpy(&word, bytes + i + 8 * lane, 8);
        lanes[lane] = (lanes[lane] ^ word) * 0x100000001B3ull;
        lanes[lane] ^= lanes[lane] >> 29;
      }
    }
    hash = lanes[0];
    for (int lane = 1; lane < 4; lane++) {
      hash = (hash ^ lanes[lane]) * 0x100000001B3ull;
      hash ^= hash >> 29;
    }
  }
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * 0x100000001B3ull;
    hash ^= hash >> 29;
  }
  for (; i < size; i++) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  return hash;
}

// Calls step with each stretch of a record of size bytes between the spans
// left out, which stand in the order of the record; false as soon as step is.
template <typename Step>
bool EachKeptStretch(size_t size, std::initializer_list<ByteSpan> leftOut, Step step) {
  size_t from = 0;
  for (const ByteSpan& span : leftOut) {
    if (!step(from, span.at - from)) return false;
    from = span.at + span.size;
  }
  return step(from, size - from);
}

// The hash of a record's bytes but the spans left out.
inline uint64_t HashRecord(const void* record, size_t size, std::initializer_list<ByteSpan> leftOut) {
  uint64_t hash = 0x9E3779B97F4A7C15ull;
  const auto* bytes = static_cast<const unsigned char*>(record);
  EachKeptStretch(size, leftOut, [&](size_t at, size_t length) {
    hash = HashBytes(hash, bytes + at, length);
    return true;
  });
  return hash;
}

// Whether two records are alike in every byte but the spans left out.
inline bool RecordsAlike(const void* a, const void* b, size_t size, std::initializer_list<ByteSpan> leftOut) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  return EachKeptStretch(size, leftOut,
                         [&](size_t at, size_t length) { return std::memcmp(x + at, y + at, length) == 0; });
}
