// Search trees.
#include "foundation/OTrees.h"

#include <cstring>

#include "foundation/OXml.h"

// Keeps two binary search trees, one keyed by short text and one by number ranges, on shared
// templates that link, unlink and free nodes. Adding walks down to an empty place and hangs a new
// node there; removing finds a node and unlinks it. The parent links let unlinking and freeing
// work without recursion. Nothing rebalances, so keys added in sorted order form a chain and each
// search walks it. The tree owns its nodes, not what their values may point to.
static const char kUnit[] = "OTrees";

namespace {

// Hangs a filled node below parent (or as the root when there is none).
template <typename Node>
void Hang(Node** root, Node* parent, Node* node, bool left) {
  // All three links are set here, so Add fills in only the key and the value. The chosen side of
  // parent must be empty, or its subtree would be lost.
  node->left = nullptr;
  node->right = nullptr;
  node->parent = parent;
  if (!parent)
    *root = node;
  else if (left)
    parent->left = node;
  else
    parent->right = node;
}

// Unlinks the found node (or, when it has two children, the leftmost node of
// its right subtree, whose entry moves into it) and frees the unlinked node.
template <typename Node, typename MoveEntry>
void Unlink(Node** root, Node* found, MoveEntry moveEntry) {
  // The unlinked node has at most one child. Removing 5 with children 3 and 8, where 8 has a left
  // child 6, unlinks 6 and moves its entry into the node of 5.
  Node* gone = found;
  if (found->left && found->right) {
    gone = found->right;
    while (gone->left) gone = gone->left;
  }
  Node* child = gone->left ? gone->left : gone->right;
  if (child) child->parent = gone->parent;
  if (!gone->parent)
    *root = child;
  else if (gone->parent->left == gone)
    gone->parent->left = child;
  else
    gone->parent->right = child;
  // The entry must move before the block is freed. The found node stays in place with another key,
  // so node pointers don't outlast a removal.
  if (gone != found) moveEntry(found, gone);
  FreeAndNull(&gone, __LINE__, kUnit);
}

// Frees every node without recursion, leaves first.
template <typename Node>
void FreeAll(Node** root) {
  Node* node = *root;
  while (node) {
    if (node->left) {
      node = node->left;
    } else if (node->right) {
      node = node->right;
    } else {
      Node* parent = node->parent;
      // Clearing the parent's link makes the parent a leaf once both sides are gone, which ends
      // the climb at the root.
      if (parent) (parent->left == node ? parent->left : parent->right) = nullptr;
      FreeAndNull(&node, __LINE__, kUnit);
      node = parent;
    }
  }
  *root = nullptr;
}

template <typename Node>
Node* NewNode() {
  return static_cast<Node*>(NewBlock(sizeof(Node), __LINE__, kUnit));
}

LitTreeNode* FindLit(LitTreeNode* node, const char* key) {
  while (node) {
    int16_t c = CompareNames(key, node->key);
    if (c == 0) return node;
    node = c < 0 ? node->left : node->right;
  }
  return nullptr;
}

// Matches lo exactly, unlike CNumTree::Find, which accepts a number inside the range.
NumTreeNode* FindLo(NumTreeNode* node, uint32_t lo) {
  while (node && node->lo != lo) node = lo < node->lo ? node->left : node->right;
  return node;
}

}  // namespace

// --- CLitTree.

CLitTree::~CLitTree() { FreeAll(&fRoot); }

int16_t CLitTree::Add(const char* key, TreeValue value) {
  // Seven characters and a NUL fill the key field: "zh-Hant" just fits.
  if (!key || std::strlen(key) > kTreeKeyMax) return kTreeBadKey;
  LitTreeNode* parent = nullptr;
  bool left = false;
  for (LitTreeNode* node = fRoot; node;) {
    int16_t c = CompareNames(key, node->key);
    if (c == 0) return kTreeDuplicate;
    parent = node;
    left = c < 0;
    node = left ? node->left : node->right;
  }
  LitTreeNode* node = NewNode<LitTreeNode>();
  if (!node) return kTreeNoMemory;
  std::memset(node->key, 0, sizeof node->key);
  std::memcpy(node->key, key, std::strlen(key));
  node->value = value;
  Hang(&fRoot, parent, node, left);
  return kTreeDone;
}

int16_t CLitTree::Remove(const char* key) {
  LitTreeNode* found = key ? FindLit(fRoot, key) : nullptr;
  if (!found) return kTreeNotFound;
  Unlink(&fRoot, found, [](LitTreeNode* to, LitTreeNode* from) {
    std::memcpy(to->key, from->key, sizeof to->key);
    to->value = from->value;
  });
  return kTreeDone;
}

int16_t CLitTree::Find(const char* key, TreeValue* value) {
  LitTreeNode* found = key ? FindLit(fRoot, key) : nullptr;
  if (!found) return kTreeNotFound;
  if (value) *value = found->value;
  return kTreeDone;
}

// --- CNumTree.

CNumTree::~CNumTree() { FreeAll(&fRoot); }

int16_t CNumTree::Add(uint32_t lo, uint32_t hi, TreeValue value) {
  NumTreeNode* parent = nullptr;
  bool left = false;
  for (NumTreeNode* node = fRoot; node;) {
    if (lo == node->lo) return kTreeDuplicate;
    parent = node;
    left = lo < node->lo;
    node = left ? node->left : node->right;
  }
  NumTreeNode* node = NewNode<NumTreeNode>();
  if (!node) return kTreeNoMemory;
  node->lo = lo;
  node->hi = hi;
  node->value = value;
  Hang(&fRoot, parent, node, left);
  return kTreeDone;
}

int16_t CNumTree::Remove(uint32_t lo) {
  NumTreeNode* found = FindLo(fRoot, lo);
  if (!found) return kTreeNotFound;
  Unlink(&fRoot, found, [](NumTreeNode* to, NumTreeNode* from) {
    to->lo = from->lo;
    to->hi = from->hi;
    to->value = from->value;
  });
  return kTreeDone;
}

int16_t CNumTree::Find(uint32_t number, TreeValue* value) {
  // Going right past hi is correct only while ranges don't overlap. With 10-20 at the root and
  // 30-40 to its right, 35 goes right and is found; 25 goes right, then left, and ends at null.
  for (NumTreeNode* node = fRoot; node;) {
    if (node->lo <= number && number <= node->hi) {
      if (value) *value = node->value;
      return kTreeDone;
    }
    node = number < node->lo ? node->left : node->right;
  }
  return kTreeNotFound;
}
