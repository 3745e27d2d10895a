// CArray: the growable, 1-based array of fixed-size elements from which every
// list class derives. Elements sit at a power-of-two stride; capacity moves in
// steps of 24 both ways; sorted arrays keep order through one binary search
// with an overridable comparison. Operations trust their indexes: InsertAt
// takes 1..count+1 and SetAt, RemoveAt and GetAt ranges inside 1..count.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "foundation/OAlloc.h"

class CArray;

// Called with (i, key, array): negative when the key orders before element i,
// positive after it, 0 when equal. Only the low 16 bits count, as a signed value.
typedef int32_t (*CompareCallback)(int32_t index, const void* key, CArray* array);

class CArray : public CBase {
 public:
  CArray(int32_t initialCapacity, int16_t elementSize);
  ~CArray() override;

  virtual int32_t GetCount();
  virtual void SetCapacity(int32_t n);
  virtual void InsertAt(int32_t index, const void* source, int32_t n);
  virtual void InsertSorted(const void* element);
  virtual void SetAt(int32_t index, const void* source, int32_t n);
  virtual void RemoveAt(int32_t index, int32_t n);
  virtual int32_t Remove(const void* key);
  virtual void RemoveAll();
  virtual void GetAt(int32_t index, void* destination, int32_t n);
  virtual int32_t Search(const void* key);
  virtual void* GetItemPtr(int32_t index);
  virtual int16_t IsEmpty();
  // Default order: the signed 32-bit values stored at a (the key) and b.
  virtual int16_t Compare(const void* a, const void* b);
  virtual int16_t BinarySearch(CompareCallback callback, const void* key, int32_t* index);

  int32_t fCount;
  int16_t fElementSize;
  int16_t fStrideShift;
  int32_t fGrowBy;
  int32_t fCapacity;
  uint8_t* fData;
};

// Address of element i, unchecked.
uint8_t* ItemPtr(CArray* array, int32_t i);
// The default callback: the array's Compare of the key and element i.
int32_t CompareAt(int32_t i, const void* key, CArray* array);

// Element size of the arrays that hold object or record pointers.
constexpr int16_t kPointerSize = static_cast<int16_t>(sizeof(void*));

// The pointer stored as element i of a pointer array, unchecked.
template <typename T>
T* PointerAt(CArray* array, int32_t i) {
  T* p = nullptr;
  std::memcpy(&p, ItemPtr(array, i), sizeof p);
  return p;
}

// Appends an object to a pointer array that owns its elements; the object is
// disposed when the array cannot grow.
template <typename T>
void AppendOwned(CArray* list, T* object) {
  try {
    list->InsertAt(list->GetCount() + 1, &object, 1);
  } catch (...) {
    Dispose(&object);
    throw;
  }
}

// The 1-based positions of the names of an array's elements, matched as
// CompareText with case ignored matches them (ASCII letters folded), so that a
// table finds a name without comparing it with every element. A name keeps
// the first position given for it.
class CNameIndex {
 public:
  // 1 when the name was new and now has the position; 0 when it is null or
  // known already (its position stays). Exhausted memory raises kNoMemory.
  int16_t Add(const char* name, int32_t position);
  // The position of the name; 0 when it is unknown or null. Raises kNoMemory
  // as Add does.
  int32_t Find(const char* name) const;
  void Clear();

 private:
  std::unordered_map<std::string, int32_t> positions;
};
