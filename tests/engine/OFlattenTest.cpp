// Tests of the flattening of a nested story into its owner: what the target
// story receives, in which formats, and what stays as it was.
#include <libxml/tree.h>

#include "tests/engine/OEngineExpStoryTestSupport.h"

namespace storytest {
namespace {

// The element and everything below it, as the document would save it.
std::string Serialized(xmlNodePtr element) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlNodeDump(buffer, element->doc, element, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
  xmlBufferFree(buffer);
  return text;
}

class Flatten : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureLanguage();
    SeedRandom(3, 4);
  }

  // The owner story and its table story beside it.
  StoryDocument document;
  StoryWriter owner{&document.sheet, kMainStory, -1};
  StoryWriter nested{owner, 1};
  RecordingShell shell;
};

TEST_F(Flatten, EveryCellEndBecomesAParagraphEndInModeOne) {
  owner.Add(u"before\r");
  nested.form.txtSize = 10;
  nested.Add(u"a\x10");
  nested.form.txtSize = 12;
  nested.rule.lastCellOfRow = 1;
  nested.Add(u"b\x10");
  std::string element = Serialized(nested.story.fStory->element);

  FlattenNestedStory(&nested.story, &owner.story, 1);

  LoadedStory result;
  result.Load(owner.story);
  EXPECT_EQ(result.Text(), u"before\ra\rb\r\r");
  // Each paragraph keeps the formats of its run; the closing one those of the last.
  auto sizeAt = [&](int32_t position) {
    Form form;
    InitForm(&form);
    NextFormChange(result.formRuns, position, &form);
    return form.txtSize;
  };
  auto lastCellAt = [&](int32_t position) {
    Rule rule;
    InitRule(&rule);
    NextRuleChange(result.ruleRuns, position, &rule);
    return rule.lastCellOfRow;
  };
  EXPECT_EQ(sizeAt(7), 10);
  EXPECT_EQ(sizeAt(8), 10);
  EXPECT_EQ(sizeAt(9), 12);
  EXPECT_EQ(sizeAt(11), 12);
  EXPECT_EQ(lastCellAt(7), 0);
  EXPECT_EQ(lastCellAt(9), 1);
  // The nested story's element is as it was.
  EXPECT_EQ(Serialized(nested.story.fStory->element), element);
}

TEST_F(Flatten, CellEndsStayInModeZero) {
  nested.Add(
      u"a\x10"
      u"b\x10");
  for (int16_t mode : {0, 2}) {
    CStory target;
    FlattenNestedStory(&nested.story, &target, mode);
    LoadedStory result;
    result.Load(target);
    EXPECT_EQ(result.Text(),
              u"a\x10"
              u"b\x10\r")
        << mode;
  }
}

TEST_F(Flatten, TheClosingParagraphCarriesTheLastRunsPage) {
  nested.page.pageWidth = 11899;
  nested.Add(u"x\x10");
  CStory target;
  FlattenNestedStory(&nested.story, &target, 1);
  LoadedStory result;
  result.Load(target);
  EXPECT_EQ(result.Text(), u"x\r\r");
  Page page;
  InitPage(&page, 1);
  NextPageChange(result.pageRuns, 2, &page);
  EXPECT_EQ(page.pageWidth, 11899);
}

TEST_F(Flatten, APictureIsKeptAndAFootnoteReferenceDropped) {
  nested.Add(u"x");
  nested.AddPicture(33);
  nested.Add(
      u"\x1B"
      u"y\x10");
  CStory target;
  FlattenNestedStory(&nested.story, &target, 1);
  LoadedStory result;
  result.Load(target);
  ASSERT_EQ(result.Text(), u"x\x01y\r\r");
  Form form;
  InitForm(&form);
  NextFormChange(result.formRuns, 1, &form);
  ASSERT_EQ(uint32_t(form.txtType) >> 16, uint32_t(kPictureItem));
  CPicture* picture = target.ReadPicture(form.txtType & 0xFFFF);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetRect()->top, 33);
  Dispose(&picture);
}

TEST_F(Flatten, ANestedTableIsDroppedAndBreaksStay) {
  nested.Add(
      u"a\x05"
      u"b\x0A\x16"
      u"c\x10");
  CStory target;
  FlattenNestedStory(&nested.story, &target, 1);
  LoadedStory result;
  result.Load(target);
  EXPECT_EQ(result.Text(),
            u"a\x05"
            u"b\x16"
            u"c\r\r");
}

TEST_F(Flatten, AStretchLongerThanARunGoesOverWhole) {
  std::u16string text(40000, u'z');
  nested.Add(text + u"\x10");
  CStory target;
  FlattenNestedStory(&nested.story, &target, 1);
  LoadedStory result;
  result.Load(target);
  EXPECT_EQ(result.Text(), text + u"\r\r");
}

// A story that cannot be read fails, and the target gets no closing paragraph.
TEST_F(Flatten, AStoryWithoutRunsFailsAndAddsNothing) {
  CStory target;
  int16_t code = 0;
  try {
    FlattenNestedStory(&nested.story, &target, 1);
  } catch (const CFail& fail) {
    code = fail.fCode;
  }
  EXPECT_EQ(code, kInvalid);
  EXPECT_EQ(target.fCharCount, 0);
}

}  // namespace
}  // namespace storytest
