// CArray.
#include "foundation/OArray.h"

#include <cstring>
#include <new>

#include "foundation/OFail.h"

// Keeps fixed-size elements in one heap block and holds count, capacity and block in step as they
// come and go. Insertions and removals shift the tail and leave resizing to SetCapacity; the
// sorted operations first take a position from BinarySearch, which asks a callback for the order.
// The name index is a separate hash map from folded names to positions.
static const char kUnit[] = "OArray";

namespace {

// Finds the smallest shift whose power of two holds the element: for 12 bytes, 11 reaches 0 after
// 4 shifts, so the stride is 16.
int16_t StrideShiftFor(int16_t elementSize) {
  int16_t s = 0;
  while (((elementSize - 1) >> s) > 0) s++;
  return s;
}

uint64_t Bytes(const CArray* a, int64_t n) { return static_cast<uint64_t>(n) << a->fStrideShift; }

}  // namespace

CArray::CArray(int32_t initialCapacity, int16_t elementSize)
    : fCount(0),
      fElementSize(elementSize),
      fStrideShift(StrideShiftFor(elementSize)),
      fGrowBy(24),
      fCapacity(0),
      fData(nullptr) {
  SetCapacity(initialCapacity);
}

CArray::~CArray() { FreeAndNull(&fData, __LINE__, kUnit); }

int32_t CArray::GetCount() { return fCount; }

void CArray::SetCapacity(int32_t n) {
  if (!fData) {
    fData = static_cast<uint8_t*>(NewBlock(4, __LINE__, kUnit));
    ThrowIfNull(fData, __LINE__, kUnit);
  }
  if (fCapacity >= n && fCapacity - n < fGrowBy) return;
  int64_t capacity = n;
  // Rounds to the next multiple of the step above n, even when n is one already: 23 gives 24, 24
  // gives 48.
  if (fGrowBy != 0) capacity = int64_t(n) + fGrowBy - ((int64_t(n) + fGrowBy) % fGrowBy);
  if (capacity > INT32_MAX) Throw(kNoMemory, __LINE__, kUnit);
  if (capacity == fCapacity) return;
  void* data = ResizeBlock(fData, Bytes(this, capacity), __LINE__, kUnit);
  ThrowIfNull(data, __LINE__, kUnit);
  // The fields change only once the resize has succeeded, so a failure leaves the old block and
  // capacity in use.
  fData = static_cast<uint8_t*>(data);
  fCapacity = static_cast<int32_t>(capacity);
}

void CArray::InsertAt(int32_t index, const void* source, int32_t n) {
  if (int64_t(fCount) + n > fCapacity) {
    if (int64_t(fCount) + n > INT32_MAX) Throw(kNoMemory, __LINE__, kUnit);
    SetCapacity(fCount + n);
  }
  if (index <= fCount) {
    std::memmove(ItemPtr(this, index + n), ItemPtr(this, index), Bytes(this, fCount - index + 1));
  }
  std::memcpy(ItemPtr(this, index), source, Bytes(this, n));
  fCount += n;
}

void CArray::InsertSorted(const void* element) {
  int32_t index = 0;
  BinarySearch(CompareAt, element, &index);
  InsertAt(index, element, 1);
}

void CArray::SetAt(int32_t index, const void* source, int32_t n) {
  std::memcpy(ItemPtr(this, index), source, Bytes(this, n));
}

void CArray::RemoveAt(int32_t index, int32_t n) {
  int32_t after = fCount - (index + n) + 1;
  if (after > 0) std::memmove(ItemPtr(this, index), ItemPtr(this, index + n), Bytes(this, after));
  // The tail has moved down by now; shrinking first could cut it off. With capacity 48 and 24
  // elements, removing one brings the capacity to 24.
  SetCapacity(fCount - n);
  fCount -= n;
}

// The result is where the key was or would be inserted, so it does not tell whether an element was
// removed.
int32_t CArray::Remove(const void* key) {
  int32_t index = 0;
  if (BinarySearch(CompareAt, key, &index)) RemoveAt(index, 1);
  return index;
}

void CArray::RemoveAll() {
  if (fCount > 0) RemoveAt(1, fCount);
}

void CArray::GetAt(int32_t index, void* destination, int32_t n) {
  if (n <= 0) return;
  // The last element comes without its stride padding: three 12-byte elements take 2 * 16 + 12 =
  // 44 bytes.
  std::memcpy(destination, ItemPtr(this, index), Bytes(this, n - 1) + fElementSize);
}

int32_t CArray::Search(const void* key) {
  int32_t index = 0;
  BinarySearch(CompareAt, key, &index);
  return index;
}

void* CArray::GetItemPtr(int32_t index) {
  if (index < 1 || index > fCount) return nullptr;
  return ItemPtr(this, index);
}

int16_t CArray::IsEmpty() { return fCount == 0 ? 1 : 0; }

int16_t CArray::Compare(const void* a, const void* b) {
  int32_t va, vb;
  std::memcpy(&va, a, sizeof va);
  std::memcpy(&vb, b, sizeof vb);
  return va < vb ? -1 : (va > vb ? 1 : 0);
}

// When no element matches, the last probe decides the insertion place: among 10, 20, 30 the key 25
// probes 2, then 3, orders before 30 and gets index 3. Of several equal elements the one probed
// first is reported.
int16_t CArray::BinarySearch(CompareCallback callback, const void* key, int32_t* index) {
  if (fCount == 0) {
    *index = 1;
    return 0;
  }
  int32_t lo = 1, hi = fCount, mid = 1;
  int16_t c = 0;
  do {
    mid = lo + (hi - lo) / 2;
    c = static_cast<int16_t>(callback(mid, key, this));
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  } while (c != 0 && lo <= hi);
  int16_t found = 0;
  if (c == 0) {
    *index = mid;
    found = 1;
  } else {
    *index = c > 0 ? mid + 1 : mid;
  }
  if (*index < 1 || *index > fCount + 1) *index = 0;
  return found;
}

uint8_t* ItemPtr(CArray* array, int32_t i) { return array->fData + Bytes(array, int64_t(i) - 1); }

int32_t CompareAt(int32_t i, const void* key, CArray* array) {
  return array->Compare(key, ItemPtr(array, i));
}

// --- CNameIndex.

namespace {

// Bytes outside A to Z stay as they are, so other letters match only in the same case.
std::string FoldedName(const char* name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
  return key;
}

}  // namespace

int16_t CNameIndex::Add(const char* name, int32_t position) {
  if (!name) return 0;
  try {
    return positions.try_emplace(FoldedName(name), position).second ? 1 : 0;
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

int32_t CNameIndex::Find(const char* name) const {
  if (!name) return 0;
  try {
    auto found = positions.find(FoldedName(name));
    return found == positions.end() ? 0 : found->second;
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

void CNameIndex::Clear() { positions.clear(); }
