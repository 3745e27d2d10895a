// The object root CBase with its release routine Dispose, and heap blocks:
// raw memory from the process heap, never smaller than 4 bytes, whose size is
// what the heap reports. None of the block routines raises; they return null.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

class CBase {
 public:
  CBase() = default;
  virtual ~CBase() = default;
};

// Deletes the object through its virtual destructor when there is one, and
// always leaves the pointer null.
template <typename T>
void Dispose(T** object) {
  static_assert(std::is_base_of_v<CBase, T>, "Dispose releases CBase objects");
  if (*object) delete *object;
  *object = nullptr;
}

// Runs its cleanup when the scope that holds it ends, however it ends (a
// return, a CFail, a std::bad_alloc), unless Dismiss came first: what a
// function makes is released on one path, not on a success path and again in
// a catch. The cleanup must not raise.
template <typename Cleanup>
class ScopeExit {
 public:
  explicit ScopeExit(Cleanup cleanup) : fCleanup(std::move(cleanup)) {}
  ~ScopeExit() {
    if (fArmed) fCleanup();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

  // What the cleanup would release has been handed on.
  void Dismiss() { fArmed = false; }

 private:
  Cleanup fCleanup;
  bool fArmed = true;
};

// The line and unit name the caller's position; they are not used.
void* NewBlock(uint64_t size, int line, const char* unit);
void* ResizeBlock(void* block, uint64_t size, int line, const char* unit);
void* DuplicateBlock(const void* block, int line, const char* unit);
void FreeBlock(void* block);
// -1 for null.
int64_t BlockSize(const void* block);
// Copy of a NUL-terminated text and its terminator; null for a null text.
char* DuplicateString(const char* text);

// Frees the block when the pointer is not null, then nulls the pointer.
template <typename T>
void FreeAndNull(T** block, int /*line*/, const char* /*unit*/) {
  if (*block) FreeBlock(const_cast<std::remove_const_t<T>*>(*block));
  *block = nullptr;
}
