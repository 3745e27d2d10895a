// The list lookups of a block: CopyListDef, ListDefForOverride and
// ResolveListStyleLink, and the release of level texts by FreeParamBlock.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/OEngine.h"
#include "foundation/OFail.h"

namespace {

const char kTest[] = "OEngineListsTest";

// A block without a task whose list arrays the test fills.
struct Lists {
  Lists() { InitParamBlock(nullptr, &block); }
  ~Lists() { FreeParamBlock(&block); }

  ListDef* Defs(int16_t n) {
    block.listDefs = static_cast<ListDef*>(NewBlock(uint64_t(n) * sizeof(ListDef), __LINE__, kTest));
    std::memset(static_cast<void*>(block.listDefs), 0, size_t(n) * sizeof(ListDef));
    block.listDefCount = n;
    return block.listDefs;
  }
  ListOvr* Ovrs(int16_t n) {
    block.listOvrs = static_cast<ListOvr*>(NewBlock(uint64_t(n) * sizeof(ListOvr), __LINE__, kTest));
    std::memset(static_cast<void*>(block.listOvrs), 0, size_t(n) * sizeof(ListOvr));
    block.listOvrCount = n;
    return block.listOvrs;
  }

  ParamBlock block;
};

UniChar* NewText(uint32_t units) { return static_cast<UniChar*>(NewBlock(units * 2, __LINE__, kTest)); }

TEST(CopyListDef, CopiesEveryByteAndSharesTheLevelTexts) {
  ListDef src;
  std::memset(static_cast<void*>(&src), 0x5A, sizeof src);
  std::memset(static_cast<void*>(&src.levels), 0, sizeof src.levels);
  UniChar* text = NewText(2);
  src.levels.Edit(8).levelText = text;
  src.listStyleName[255] = 'z';
  ListDef dst;
  std::memset(static_cast<void*>(&dst), 0, sizeof dst);
  EXPECT_EQ(CopyListDef(&dst, &src), &dst);
  EXPECT_EQ(std::memcmp(&dst, &src, sizeof dst), 0);
  // The copy reads the source's level records, texts included.
  EXPECT_EQ(dst.levels.Held(8), src.levels.Held(8));
  EXPECT_EQ(dst.levels[8].levelText, text);
  src.levels.Free();
}

TEST(ListDefForOverride, FindsTheDefinitionOfTheFirstOverrideThatNamesOne) {
  Lists l;
  ListDef* defs = l.Defs(2);
  defs[0].listDefId = 10;
  defs[1].listDefId = 20;
  std::strcpy(defs[1].listName, "second");
  ListOvr* ovrs = l.Ovrs(3);
  ovrs[0].listIlst = 99;
  ovrs[0].listIlfo = 5;  // names no definition
  ovrs[1].listIlst = 20;
  ovrs[1].listIlfo = 5;
  ovrs[2].listIlst = 10;
  ovrs[2].listIlfo = 7;

  ListDef* found = ListDefForOverride(5, &l.block);
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found, &defs[1]);  // a copy
  EXPECT_EQ(found->listDefId, 20);
  EXPECT_STREQ(found->listName, "second");

  // The copy is shared: the next call overwrites it.
  ListDef* again = ListDefForOverride(7, &l.block);
  EXPECT_EQ(again, found);
  EXPECT_EQ(found->listDefId, 10);

  EXPECT_EQ(ListDefForOverride(6, &l.block), nullptr);  // no override of that id
  ovrs[1].listIlst = 98;
  EXPECT_EQ(ListDefForOverride(5, &l.block), nullptr);  // every one names nothing
}

TEST(ListDefForOverride, ReadsOnlyTheRecordsTheCountsName) {
  Lists l;
  ListDef* defs = l.Defs(2);
  defs[1].listDefId = 20;
  ListOvr* ovrs = l.Ovrs(2);
  ovrs[0].listIlst = 20;
  ovrs[0].listIlfo = 1;
  ovrs[1].listIlst = 0;
  ovrs[1].listIlfo = 2;
  l.block.listDefCount = 1;
  EXPECT_EQ(ListDefForOverride(1, &l.block), nullptr);  // its definition is not counted
  l.block.listDefCount = 2;
  EXPECT_NE(ListDefForOverride(1, &l.block), nullptr);
  ovrs[1].listIlst = 20;
  l.block.listOvrCount = 1;
  EXPECT_EQ(ListDefForOverride(2, &l.block), nullptr);  // the second override is not counted
  // A count beyond the array reads only the records it holds.
  l.block.listOvrCount = 500;
  l.block.listDefCount = 500;
  EXPECT_EQ(ListDefForOverride(3, &l.block), nullptr);
  l.block.listOvrCount = 2;
  l.block.listDefCount = 2;
}

TEST(ResolveListStyleLink, FollowsTheLinkToTheDefinitionOfTheStyle) {
  Lists l;
  ListDef* defs = l.Defs(3);
  std::strcpy(defs[0].listStyleId, "Outline");
  std::strcpy(defs[1].listStyleName, "Bullets");
  std::strcpy(defs[2].listStyleName, "OUTLINE");

  EXPECT_EQ(ResolveListStyleLink(&defs[0], &l.block), &defs[2]);  // case ignored
  EXPECT_EQ(ResolveListStyleLink(&defs[1], &l.block), &defs[1]);  // no link
  std::strcpy(defs[0].listStyleId, "Missing");
  EXPECT_EQ(ResolveListStyleLink(&defs[0], &l.block), &defs[0]);
  // A definition outside the count is not a candidate.
  std::strcpy(defs[0].listStyleId, "outline");
  l.block.listDefCount = 2;
  EXPECT_EQ(ResolveListStyleLink(&defs[0], &l.block), &defs[0]);
}

// Under the sanitizers: every level text is freed once, also when the counts
// overstate the arrays.
TEST(FreeParamBlock, FreesTheLevelTextsWithinTheArraysOnly) {
  Lists l;
  ListDef* defs = l.Defs(1);
  for (int16_t i = 0; i < kListLevels; i++) {
    defs[0].levels.Edit(i).levelText = NewText(2);
    defs[0].levels.Edit(i).levelTextLength = 2;
  }
  ListOvr* ovrs = l.Ovrs(1);
  ovrs[0].levels.Edit(3).levelText = NewText(1);
  l.block.listDefCount = 40;
  l.block.listOvrCount = 40;
  FreeParamBlock(&l.block);
  EXPECT_EQ(l.block.listDefs, nullptr);
  EXPECT_EQ(l.block.listOvrs, nullptr);
  EXPECT_EQ(l.block.listDefCount, 0);
  FreeParamBlock(&l.block);
}

}  // namespace
