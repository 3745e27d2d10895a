// The store's unsigned 16-bit fields and the index of an element's children.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/OFail.h"
#include "model/OStorage.h"

namespace {

// Checks how 16-bit unsigned values pass through the store's field lists, and that a CChildIndex
// finds the same children as FindChild. The storages are made on a null CFile, so the tests work
// on trees in memory. Attribute reads the stored text straight through libxml2, which lets a test
// judge what Write stored apart from what Read makes of it. The index tests add their children
// first and build the index afterwards.
std::string Attribute(CStream& view, const char* name) {
  xmlChar* value = xmlGetProp(view.element, reinterpret_cast<const xmlChar*>(name));
  if (!value) return "<none>";
  std::string text(reinterpret_cast<char*>(value));
  xmlFree(value);
  return text;
}

TEST(StoreUnsigned16, IsWrittenUnsignedAndReadBackIntoItsWidth) {
  struct Case {
    uint16_t value;
    // 32767 and 32768 lie on either side of the sign bit: taken as signed, 32768 would be written
    // as "-32768".
    const char* text;
  } cases[] = {{0, "0"}, {1, "1"}, {32767, "32767"}, {32768, "32768"}, {65535, "65535"}};
  for (const Case& c : cases) {
    CStorage storage(static_cast<CFile*>(nullptr), 1);
    CStream view(storage.GetRootStream(), "Value", 1);
    view.Write(nullptr, 0, "v %d", {&c.value});
    EXPECT_EQ(Attribute(view, "v"), c.text);
    // 0x1234 is none of the cases, so a Read that stores nothing fails the comparison.
    uint16_t back = 0x1234;
    view.Read(nullptr, nullptr, "v %d", {&back});
    EXPECT_EQ(back, c.value) << c.text;
  }
}

TEST(StoreUnsigned16, SignedFieldsStaySigned) {
  CStorage storage(static_cast<CFile*>(nullptr), 1);
  CStream view(storage.GetRootStream(), "Value", 1);
  int16_t value = -1;
  // The list is the same "v %d" as for unsigned values; only the type of the pointer passed tells
  // the two apart.
  view.Write(nullptr, 0, "v %d", {&value});
  EXPECT_EQ(Attribute(view, "v"), "-1");
  // A signed text read into an unsigned field keeps its 16 bits.
  uint16_t back = 0;
  view.Read(nullptr, nullptr, "v %d", {&back});
  EXPECT_EQ(back, 0xFFFF);
}

TEST(StoreUnsigned16, OtherLettersRefuseIt) {
  CStorage storage(static_cast<CFile*>(nullptr), 1);
  CStream view(storage.GetRootStream(), "Value", 1);
  uint16_t value = 7;
  for (const char* list : {"v %l", "v %u", "v %s"}) {
    try {
      view.Write(nullptr, 0, list, {&value});
      ADD_FAILURE() << list << " took a 16-bit value";
    } catch (const CFail& fail) {
      EXPECT_EQ(fail.fCode, kInvalid) << list;
    }
  }
}

// The storage is declared before the parent because members are built in that order, and the
// parent is made from the storage's root stream.
struct IndexedParent {
  IndexedParent() : storage(static_cast<CFile*>(nullptr), 1), parent(storage.GetRootStream(), "Parent", 1) {}
  // The node belongs to the tree, so the pointer stays good after the local view is gone.
  xmlNodePtr Add(const char* name) {
    CStream child(&parent, name, 1);
    return child.element;
  }
  CStorage storage;
  CStream parent;
};

TEST(ChildIndex, FindsWhatFindChildFinds) {
  IndexedParent doc;
  xmlNodePtr b = doc.Add("B");
  xmlNodePtr a = doc.Add("A");
  doc.Add("B");  // a second B: the first stays the one found
  xmlNodePtr c = doc.Add("C");
  doc.Add("A");
  // Text between the elements is not an element.
  xmlNodeAddContentLen(doc.parent.element, reinterpret_cast<const xmlChar*>("text"), 4);

  CChildIndex index(&doc.parent);
  // "D" and "" match no child, and "a" shows that case counts.
  for (const char* name : {"A", "B", "C", "D", "", "a"}) {
    EXPECT_EQ(index.Find(name), doc.parent.FindChild(doc.parent.element->children, name)) << name;
  }
  EXPECT_EQ(index.Find("A"), a);
  EXPECT_EQ(index.Find("B"), b);
  EXPECT_EQ(index.Find("C"), c);
  EXPECT_EQ(index.Find(nullptr), nullptr);
}

TEST(ChildIndex, ViewsOfIndexedChildren) {
  IndexedParent doc;
  char name[16];
  for (int i = 0; i < 1200; i++) {
    // The width is a minimum: names run from ITEM000 to ITEM1199.
    std::snprintf(name, sizeof name, "ITEM%03d", i);
    doc.Add(name);
  }
  CChildIndex index(&doc.parent);
  CStream last(index, "ITEM1199");
  EXPECT_STREQ(reinterpret_cast<const char*>(last.element->name), "ITEM1199");
  CStream first(index, "ITEM000");
  EXPECT_EQ(first.element, doc.parent.element->children);
  try {
    CStream missing(index, "ITEM1200");
    ADD_FAILURE() << "a missing child was found";
  } catch (const CFail& fail) {
    // A missing child is reported with this code too; memory has not run out.
    EXPECT_EQ(fail.fCode, kNoMemory);
  }
}

TEST(ChildIndex, OfAnElementWithoutChildren) {
  IndexedParent doc;
  CChildIndex index(&doc.parent);
  EXPECT_EQ(index.Find("A"), nullptr);
  // A view of no element at all is refused, whereas the childless element above gives an index
  // that finds nothing.
  CStream none(nullptr, nullptr, 0);
  try {
    CChildIndex nothing(&none);
    ADD_FAILURE() << "an index of no element was made";
  } catch (const CFail& fail) {
    EXPECT_EQ(fail.fCode, kNoMemory);
  }
}

}  // namespace
