// The search trees: the language-tag tree with its lenient, seven-character
// keys, and the number-range tree checked against a reference map.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/OTrees.h"
#include "foundation/OXml.h"

namespace {

// Checks the links and the order of every node below node; returns the count.
template <typename Node, typename Less>
int CheckSubtree(const Node* node, const Node* parent, Less less) {
  // A missing child counts as zero and ends the descent, so a leaf returns 1 + 0 + 0 and an empty
  // tree returns 0.
  if (!node) return 0;
  EXPECT_EQ(node->parent, parent);
  // A left child must sort strictly before its parent, while a right child only has to not sort
  // before it. Each child is compared with its direct parent.
  if (node->left) {
    EXPECT_TRUE(less(node->left, node));
  }
  if (node->right) {
    EXPECT_FALSE(less(node->right, node));
  }
  return 1 + CheckSubtree(node->left, node, less) + CheckSubtree(node->right, node, less);
}

// The order is checked with CompareNames, so keys that differ only in case or hyphens count as
// equal here too. The cast gives the null parent a pointer type, because Node cannot be deduced
// from a bare nullptr.
int CheckLitTree(const CLitTree& tree) {
  return CheckSubtree(
      tree.fRoot, static_cast<const LitTreeNode*>(nullptr),
      [](const LitTreeNode* a, const LitTreeNode* b) { return CompareNames(a->key, b->key) < 0; });
}

// Nodes are ordered by lo alone; the upper end of a range plays no part in this check.
int CheckNumTree(const CNumTree& tree) {
  return CheckSubtree(tree.fRoot, static_cast<const NumTreeNode*>(nullptr),
                      [](const NumTreeNode* a, const NumTreeNode* b) { return a->lo < b->lo; });
}

// --- CLitTree.

TEST(CLitTree, EmptyTree) {
  CLitTree tree;
  // 42 is a marker: a lookup that misses must leave the caller's value untouched.
  TreeValue value = 42;
  EXPECT_EQ(tree.Find("en", &value), kTreeNotFound);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(tree.Remove("en"), kTreeNotFound);
}

TEST(CLitTree, KeysCompareLeniently) {
  CLitTree tree;
  EXPECT_EQ(tree.Add("en-US", 1), kTreeDone);
  // Case and hyphens do not distinguish keys, so both spellings meet the "en-US" node. The refused
  // adds must not replace its value, which the lookups below still expect to be 1.
  EXPECT_EQ(tree.Add("EN-us", 2), kTreeDuplicate);
  EXPECT_EQ(tree.Add("enUS", 3), kTreeDuplicate);
  EXPECT_EQ(tree.Add("de", 4), kTreeDone);
  EXPECT_EQ(tree.Add("fr-CA", 5), kTreeDone);

  struct Lookup {
    const char* key;
    int16_t status;
    TreeValue value;
  };
  // A part of a key is no match: "en" misses although "en-US" is stored. Empty and null keys are
  // plain misses, not errors.
  const Lookup lookups[] = {
      {"en-US", kTreeDone, 1},     {"EN-US", kTreeDone, 1},     {"enus", kTreeDone, 1},
      {"e-n-u-s", kTreeDone, 1},   {"DE", kTreeDone, 4},        {"frca", kTreeDone, 5},
      {"en", kTreeNotFound, 0},    {"en-GB", kTreeNotFound, 0}, {"", kTreeNotFound, 0},
      {nullptr, kTreeNotFound, 0},
  };
  for (const Lookup& l : lookups) {
    // Starts at 0 on each pass because a miss writes nothing, and the rows for misses expect 0.
    TreeValue value = 0;
    // A null key is printed as a word, since a null char pointer must not be streamed.
    EXPECT_EQ(tree.Find(l.key, &value), l.status) << (l.key ? l.key : "null");
    EXPECT_EQ(value, l.value) << (l.key ? l.key : "null");
  }
  EXPECT_EQ(CheckLitTree(tree), 3);
}

TEST(CLitTree, KeysAreBoundedBySevenCharacters) {
  CLitTree tree;
  // Exactly seven characters with the hyphen counted, so this is the longest kind of key that
  // fits.
  EXPECT_EQ(tree.Add("zh-Hant", 1), kTreeDone);
  // Refused rather than cut to seven characters; a cut key would have matched "zh-Hant" and come
  // back as a duplicate.
  EXPECT_EQ(tree.Add("zh-Hant-TW", 2), kTreeBadKey);
  EXPECT_EQ(tree.Add("abcdefgh", 3), kTreeBadKey);
  // Add calls a null key bad, whereas Find merely reports it as not found.
  EXPECT_EQ(tree.Add(nullptr, 4), kTreeBadKey);
  TreeValue value = 0;
  EXPECT_EQ(tree.Find("ZH-HANT", &value), kTreeDone);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(tree.Find("abcdefg", &value), kTreeNotFound);
  EXPECT_EQ(CheckLitTree(tree), 1);
  // The node keeps the spelling it was added with, even though lookups ignore case.
  EXPECT_STREQ(tree.fRoot->key, "zh-Hant");
}

TEST(CLitTree, RemovingKeepsTheOthersFindable) {
  // In this order "f" and "t" go below "m", "c" and "h" below "f", and "g" and "k" below "h", so
  // the removals meet nodes with whole subtrees to relink.
  const char* keys[] = {"m", "f", "t", "c", "h", "p", "w", "g", "k", "a"};
  CLitTree tree;
  // Each key's index is its value, which lets the loop at the end tell whether a value moved to
  // the wrong key.
  for (TreeValue i = 0; i < 10; i++) ASSERT_EQ(tree.Add(keys[i], i), kTreeDone);
  // "m" is the root with two children; "f" has two children as well.
  EXPECT_EQ(tree.Remove("M"), kTreeDone);
  EXPECT_EQ(tree.Remove("f"), kTreeDone);
  EXPECT_EQ(tree.Remove("f"), kTreeNotFound);
  EXPECT_EQ(CheckLitTree(tree), 8);
  for (TreeValue i = 0; i < 10; i++) {
    TreeValue value = -1;
    // Indexes 0 and 1 are "m" and "f", the two keys removed above.
    int16_t expected = (i == 0 || i == 1) ? kTreeNotFound : kTreeDone;
    EXPECT_EQ(tree.Find(keys[i], &value), expected) << keys[i];
    if (expected == kTreeDone) {
      EXPECT_EQ(value, i) << keys[i];
    }
  }
}

// --- CNumTree.

TEST(CNumTree, RangesFindThePointsInside) {
  CNumTree tree;
  TreeValue value = 0;
  EXPECT_EQ(tree.Find(0x41, &value), kTreeNotFound);
  EXPECT_EQ(tree.Remove(0x41), kTreeNotFound);

  ASSERT_EQ(tree.Add(0x0400, 0x04FF, 2), kTreeDone);
  ASSERT_EQ(tree.Add(0x0370, 0x03FF, 1), kTreeDone);
  ASSERT_EQ(tree.Add(0x3042, 0x3042, 3), kTreeDone);            // a single number
  // Compared as signed, 0xFFFFFF00 would be -256 and sort before 0x0370 instead of last.
  ASSERT_EQ(tree.Add(0xFFFFFF00u, 0xFFFFFFFFu, 4), kTreeDone);  // ordered as unsigned

  struct Point {
    uint32_t number;
    int16_t status;
    TreeValue value;
  };
  // Both ends of a range belong to it: 0x0370 and 0x03FF give 1, while 0x036F misses. 0x03FF and
  // 0x0400 are neighbours in different ranges, so a bound off by one shows up as a wrong value.
  const Point points[] = {
      {0x036F, kTreeNotFound, 0},     {0x0370, kTreeDone, 1},     {0x03B1, kTreeDone, 1},
      {0x03FF, kTreeDone, 1},         {0x0400, kTreeDone, 2},     {0x0410, kTreeDone, 2},
      {0x04FF, kTreeDone, 2},         {0x0500, kTreeNotFound, 0}, {0x3041, kTreeNotFound, 0},
      {0x3042, kTreeDone, 3},         {0x3043, kTreeNotFound, 0}, {0xFFFFFFFFu, kTreeDone, 4},
      {0x7FFFFFFF, kTreeNotFound, 0},
  };
  for (const Point& p : points) {
    TreeValue found = 0;
    EXPECT_EQ(tree.Find(p.number, &found), p.status) << std::hex << p.number;
    EXPECT_EQ(found, p.value) << std::hex << p.number;
  }
}

TEST(CNumTree, TheSameLoIsADuplicate) {
  CNumTree tree;
  EXPECT_EQ(tree.Add(0x0370, 0x03FF, 1), kTreeDone);
  // Only lo decides, although this range is shorter. The lookup of 0x03FF then shows that the
  // refused add did not shrink the stored range.
  EXPECT_EQ(tree.Add(0x0370, 0x0370, 2), kTreeDuplicate);
  TreeValue value = 0;
  EXPECT_EQ(tree.Find(0x03FF, &value), kTreeDone);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(tree.Remove(0x0371), kTreeNotFound);  // removal goes by lo
  EXPECT_EQ(tree.Remove(0x0370), kTreeDone);
  EXPECT_EQ(tree.Find(0x0380, &value), kTreeNotFound);
  EXPECT_EQ(tree.fRoot, nullptr);
}

TEST(CNumTree, AddsAndRemovesInAnyOrder) {
  // Random adds and removes against a reference map; the tree stays ordered.
  std::mt19937 generator(20061);
  std::map<uint32_t, TreeValue> reference;
  CNumTree tree;
  for (int step = 0; step < 4000; step++) {
    // Starts are multiples of 4 from 0 to 1996 and each range covers lo and lo + 1, so ranges
    // never overlap and two numbers stay free after each.
    uint32_t lo = (generator() % 500) * 4;
    // About two steps in three add, the rest remove.
    if (generator() % 3 != 0) {
      int16_t expected = reference.count(lo) ? kTreeDuplicate : kTreeDone;
      ASSERT_EQ(tree.Add(lo, lo + 1, step), expected);
      // The reference changes only when the tree accepted the range, because a duplicate keeps its
      // earlier value.
      if (expected == kTreeDone) reference[lo] = step;
    } else {
      int16_t expected = reference.count(lo) ? kTreeDone : kTreeNotFound;
      ASSERT_EQ(tree.Remove(lo), expected);
      reference.erase(lo);
    }
  }
  EXPECT_EQ(CheckNumTree(tree), static_cast<int>(reference.size()));
  for (uint32_t n = 0; n < 2000; n++) {
    TreeValue value = -1;
    // Clearing the low two bits gives the only start that could cover n. For 1997 that is 1996
    // with remainder 1, inside if stored; for 1998 the remainder is 2, which is outside.
    auto it = reference.find(n & ~3u);
    bool inside = it != reference.end() && (n & 3u) <= 1;
    ASSERT_EQ(tree.Find(n, &value), inside ? kTreeDone : kTreeNotFound) << n;
    if (inside) {
      ASSERT_EQ(value, it->second);
    }
  }
}

TEST(CNumTree, ValuesArePointerSized) {
  CNumTree tree;
  int record = 0;
  // The tree stores the address as a plain number, so TreeValue has to hold a pointer without
  // losing bits.
  ASSERT_EQ(tree.Add(1, 1, reinterpret_cast<TreeValue>(&record)), kTreeDone);
  TreeValue value = 0;
  ASSERT_EQ(tree.Find(1, &value), kTreeDone);
  EXPECT_EQ(reinterpret_cast<int*>(value), &record);
}

}  // namespace
