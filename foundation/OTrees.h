// Two small unbalanced binary search trees with add, remove and find:
// CLitTree maps short text keys (language tags, compared as CompareNames
// compares names: ASCII case and '-' ignored) to values, CNumTree maps ranges
// of unsigned 32-bit numbers (code points) to values. Values are pointer-sized,
// so that a tree can hold the records it finds. No operation raises.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"

// Status of the tree operations.
constexpr int16_t kTreeDone = 0;
constexpr int16_t kTreeNoMemory = 1;
constexpr int16_t kTreeDuplicate = 2;  // Add: the key is there already; the first entry stays
constexpr int16_t kTreeNotFound = 3;   // Remove, Find
constexpr int16_t kTreeBadKey = 4;     // Add: a null key, or a text key longer than kTreeKeyMax

// Longest text key a CLitTree stores.
constexpr int kTreeKeyMax = 7;

typedef intptr_t TreeValue;

struct LitTreeNode {
  LitTreeNode* left;
  LitTreeNode* right;
  LitTreeNode* parent;
  char key[kTreeKeyMax + 1];
  TreeValue value;
};

struct NumTreeNode {
  NumTreeNode* left;
  NumTreeNode* right;  // greater or equal lo
  NumTreeNode* parent;
  uint32_t lo;
  uint32_t hi;
  TreeValue value;
};

class CLitTree : public CBase {
 public:
  CLitTree() = default;
  ~CLitTree() override;
  CLitTree(const CLitTree&) = delete;
  CLitTree& operator=(const CLitTree&) = delete;

  virtual int16_t Add(const char* key, TreeValue value);
  virtual int16_t Remove(const char* key);
  // Stores the value through value (when it is not null).
  virtual int16_t Find(const char* key, TreeValue* value);

  LitTreeNode* fRoot = nullptr;
};

// Callers keep the ranges of one tree from overlapping; a single number is a
// range whose lo and hi are equal.
class CNumTree : public CBase {
 public:
  CNumTree() = default;
  ~CNumTree() override;
  CNumTree(const CNumTree&) = delete;
  CNumTree& operator=(const CNumTree&) = delete;

  // Keys are the lo values: a second range with the same lo is a duplicate.
  virtual int16_t Add(uint32_t lo, uint32_t hi, TreeValue value);
  virtual int16_t Remove(uint32_t lo);
  // Finds the range that holds number.
  virtual int16_t Find(uint32_t number, TreeValue* value);

  NumTreeNode* fRoot = nullptr;
};
