// The dynamic array: stride and capacity, inserts and removes, binary search,
// sorted inserts, a subclass's order, and the case-ignoring name index.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/OArray.h"
#include "foundation/OStrings.h"

namespace {

// An array of 32-bit values, the default element kind.
struct Int32Array : CArray {
  // Elements of 4 bytes give a stride shift of 2.
  Int32Array() : CArray(0, 4) {}
  // Positions count from 1, so the place just past the last element is GetCount() + 1.
  void Append(int32_t v) { InsertAt(GetCount() + 1, &v, 1); }
  // The index must lie in 1 to GetCount(): GetItemPtr gives null outside it, and that null would
  // be dereferenced here.
  int32_t At(int32_t i) { return *static_cast<int32_t*>(GetItemPtr(i)); }
  std::vector<int32_t> Values() {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= GetCount(); i++) out.push_back(At(i));
    return out;
  }
};

TEST(CArray, NewArrayIsEmpty) {
  Int32Array a;
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.fCapacity, 0);
  EXPECT_EQ(a.IsEmpty(), 1);
  EXPECT_EQ(a.GetItemPtr(1), nullptr);
  EXPECT_EQ(a.GetItemPtr(0), nullptr);
  int32_t key = 77;
  // Search gives the place where a missing key would go, which is 1 in an empty array.
  EXPECT_EQ(a.Search(&key), 1);
  // Even with capacity 0 the array holds a block, of the four-byte minimum size.
  EXPECT_NE(a.fData, nullptr);
  EXPECT_GE(BlockSize(a.fData), 4);
}

TEST(CArray, StrideIsThePowerOfTwoNotBelowTheElementSize) {
  struct Case {
    int16_t size;
    int16_t shift;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {24, 5}, {1928, 11}};
  // The shift is the smallest one where 1 << shift is not below the element size: 24 needs 32, so
  // 5, and 1928 needs 2048, so 11. Sizes 0 and 1 both give a stride of one byte.
  for (const Case& c : cases) {
    CArray a(0, c.size);
    EXPECT_EQ(a.fStrideShift, c.shift) << "element size " << c.size;
  }
}

TEST(CArray, CapacityFollowsTheCountInStepsOf24) {
  Int32Array a;
  for (int i = 1; i <= 24; i++) a.Append(i);
  EXPECT_EQ(a.fCapacity, 24);
  // The 25th element no longer fits in 24, so a whole further step is added.
  a.Append(25);
  EXPECT_EQ(a.fCapacity, 48);
  EXPECT_EQ(BlockSize(a.fData), 48 * 4);
  // Removing elements 24 and 25 leaves 23, which rounds up to 24, so the array gives back a step.
  a.RemoveAt(24, 2);
  EXPECT_EQ(a.GetCount(), 23);
  EXPECT_EQ(a.fCapacity, 24);
  a.RemoveAll();
  EXPECT_EQ(a.GetCount(), 0);
  // Emptying keeps one step of 24, unlike a new array, which starts at 0.
  EXPECT_EQ(a.fCapacity, 24);
}

TEST(CArray, InsertsAtBothEndsAndInTheMiddle) {
  Int32Array a;
  a.Append(2);
  a.Append(3);
  int32_t one = 1;
  a.InsertAt(1, &one, 1);
  int32_t pair[2] = {8, 9};
  // The array is 1, 2, 3 here, so the pair goes in at 4 and gives 1, 2, 3, 8, 9. The 5 then goes
  // in at 3 and pushes the old 3 and all after it up by one.
  a.InsertAt(a.GetCount() + 1, pair, 2);
  int32_t mid = 5;
  a.InsertAt(3, &mid, 1);
  EXPECT_EQ(a.Values(), (std::vector<int32_t>{1, 2, 5, 3, 8, 9}));
  a.RemoveAt(2, 2);
  EXPECT_EQ(a.Values(), (std::vector<int32_t>{1, 3, 8, 9}));
}

TEST(CArray, SetAtAndGetAtCopyAtTheStride) {
  CArray a(0, 3);  // stride 4
  // Each row is four bytes wide because the source is read at the stride of 4, not at the element
  // size of 3.
  uint8_t three[3][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  a.InsertAt(1, three, 3);
  uint8_t replacement[4] = {10, 11, 12, 0};
  a.SetAt(2, replacement, 1);
  EXPECT_EQ(a.GetCount(), 3);
  uint8_t out[3][4] = {};
  a.GetAt(1, out, 3);
  EXPECT_EQ(out[1][0], 10);
  EXPECT_EQ(out[1][2], 12);
  EXPECT_EQ(out[2][2], 9);
  EXPECT_EQ(out[2][3], 0);  // the stride padding after the last element is not copied
  uint8_t untouched[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  // A count of 0 must write nothing, and the 0xAA filler would show a stray write.
  a.GetAt(1, untouched, 0);
  EXPECT_EQ(untouched[0], 0xAA);
}

TEST(CArray, BinarySearchOnThreeValues) {
  Int32Array a;
  for (int32_t v : {10, 20, 30}) a.Append(v);
  struct Case {
    int32_t key;
    int16_t found;
    int32_t index;
  } cases[] = {{20, 1, 2}, {25, 0, 3}, {5, 0, 1}, {35, 0, 4}, {10, 1, 1}, {30, 1, 3}};
  // An absent key yields the place that keeps the order: 25 falls between 20 and 30, so 3, and 35
  // goes past the end, so 4.
  for (const Case& c : cases) {
    // No search can return -5, so an index left unwritten would fail the check below.
    int32_t index = -5;
    EXPECT_EQ(a.BinarySearch(CompareAt, &c.key, &index), c.found) << "key " << c.key;
    EXPECT_EQ(index, c.index) << "key " << c.key;
    // Search returns that same index whether or not the key was found, so its result alone does
    // not tell the two apart.
    EXPECT_EQ(a.Search(&c.key), c.index) << "key " << c.key;
  }
}

TEST(CArray, DefaultCompareIsSigned) {
  Int32Array a;
  // Compared as unsigned, 0xFFFFFFFF would sort last instead of first.
  int32_t minusOne = static_cast<int32_t>(0xFFFFFFFFu), zero = 0, big = 0x7FFFFFFF;
  a.InsertSorted(&zero);
  a.InsertSorted(&big);
  a.InsertSorted(&minusOne);
  EXPECT_EQ(a.Values(), (std::vector<int32_t>{-1, 0, 0x7FFFFFFF}));
  EXPECT_EQ(a.Compare(&minusOne, &zero), -1);
  EXPECT_EQ(a.Compare(&zero, &minusOne), 1);
  EXPECT_EQ(a.Compare(&zero, &zero), 0);
}

TEST(CArray, RemoveOfAnAbsentKeyChangesNothing) {
  Int32Array a;
  for (int32_t v : {10, 20, 30}) a.Append(v);
  int32_t absent = 15, present = 20;
  // Both calls return 2: for 15 it is the place where the key would go, for 20 the place it was
  // removed from. A caller must look at the count to know whether something was removed.
  EXPECT_EQ(a.Remove(&absent), 2);
  EXPECT_EQ(a.Values(), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(a.Remove(&present), 2);
  EXPECT_EQ(a.Values(), (std::vector<int32_t>{10, 30}));
}

TEST(CArray, InsertSortedKeepsOrderOverManyElements) {
  Int32Array a;
  // 7 and 33 come twice, and both copies must be kept side by side.
  for (int32_t v : {50, 7, 33, 7, 90, -4, 0, 61, 12, 33}) a.InsertSorted(&v);
  EXPECT_EQ(a.Values(), (std::vector<int32_t>{-4, 0, 7, 7, 12, 33, 33, 50, 61, 90}));
}

// A subclass with its own order: records compared by their second field, read
// through pointers held in the array, the way the list classes do it.
struct Pair {
  int32_t id;
  int32_t rank;
};

struct PairPointerArray : CArray {
  // The elements are the pointers themselves, so the array does not own the records, which must
  // outlive their use through it.
  PairPointerArray() : CArray(0, sizeof(Pair*)) {}
  // Both arguments point at array slots or at a key of the same form, so each is a pointer to a
  // Pair pointer and needs one more dereference to reach the rank.
  int16_t Compare(const void* a, const void* b) override {
    const Pair* pa = *static_cast<Pair* const*>(a);
    const Pair* pb = *static_cast<Pair* const*>(b);
    // Comparing rather than subtracting avoids overflow with ranks far apart, and the result fits
    // in 16 bits.
    return pa->rank < pb->rank ? -1 : (pa->rank > pb->rank ? 1 : 0);
  }
  Pair* At(int32_t i) { return *static_cast<Pair**>(GetItemPtr(i)); }
};

TEST(CArray, SubclassCompareDrivesSortingSearchAndRemove) {
  Pair pairs[] = {{1, 300}, {2, 100}, {3, 200}, {4, 400}};
  PairPointerArray a;
  for (Pair& p : pairs) {
    Pair* ptr = &p;
    // The address of the pointer is passed, since the pointer is the element to be stored.
    a.InsertSorted(&ptr);
  }
  ASSERT_EQ(a.GetCount(), 4);
  EXPECT_EQ(a.At(1)->id, 2);
  EXPECT_EQ(a.At(2)->id, 3);
  EXPECT_EQ(a.At(3)->id, 1);
  EXPECT_EQ(a.At(4)->id, 4);
  // The probe shares just the rank with a stored record. By rank the order is 100, 200, 300, 400,
  // so 300 is met at 3 although the ids differ.
  Pair probe{0, 300};
  Pair* key = &probe;
  EXPECT_EQ(a.Search(&key), 3);
  EXPECT_EQ(a.Remove(&key), 3);
  EXPECT_EQ(a.GetCount(), 3);
  EXPECT_EQ(a.At(3)->id, 4);
}

// Only the low 16 bits of a callback's result count.
int32_t WideCallback(int32_t, const void*, CArray*) { return 0x10000; }

TEST(CArray, CallbackResultIsReadAsSigned16Bits) {
  Int32Array a;
  a.Append(1);
  a.Append(2);
  int32_t index = 0, key = 0;
  // The low 16 bits of 0x10000 are 0, which means equal, so a key that is not in the array counts
  // as found. Read as 32 bits, the result would be positive and nothing would match.
  EXPECT_EQ(a.BinarySearch(WideCallback, &key, &index), 1);
  EXPECT_EQ(index, 1);
}

// The index matches names as CompareText with case ignored does: ASCII
// letters fold, other bytes and lengths count; the first position stays.
TEST(CNameIndex, MatchesAsCaseIgnoredComparisonDoes) {
  // The pairs include near misses: "[" and "{", like the last bytes of the two accented names,
  // differ in bit 0x20 just as letter cases do, so folding by that bit alone would wrongly match
  // them.
  const char* names[] = {"rId1", "RID1", "rid10", "Style\xC3\x89", "style\xC3\xA9",
                         "",     "a b",  "A B",   "_[x]",          "_{X}"};
  for (const char* added : names) {
    // A fresh index for each added name keeps the other names from answering the lookups.
    CNameIndex index;
    EXPECT_EQ(index.Add(added, 7), 1);
    for (const char* asked : names) {
      const bool same = CompareText(added, asked, 0) == 0;
      EXPECT_EQ(index.Find(asked), same ? 7 : 0) << added << " / " << asked;
    }
  }
  CNameIndex index;
  EXPECT_EQ(index.Add("Normal", 1), 1);
  // The name is already there in another case, so Add returns 0 and the stored position stays 1.
  EXPECT_EQ(index.Add("NORMAL", 2), 0);
  EXPECT_EQ(index.Find("normal"), 1);
  EXPECT_EQ(index.Add(nullptr, 3), 0);
  EXPECT_EQ(index.Find(nullptr), 0);
  index.Clear();
  EXPECT_EQ(index.Find("Normal"), 0);
  EXPECT_EQ(index.Add("normal", 4), 1);
  EXPECT_EQ(index.Find("NoRmAl"), 4);
}

}  // namespace
