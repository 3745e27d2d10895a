// Stories in the store: the story element, change detection between blocks,
// text input and runs, chunks, loading with its checks and progress, round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "foundation/OFail.h"
#include "model/OFieldDescriptions.h"
#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OStoreBlocks.h"
#include "model/OStoreKept.h"
#include "model/OStory.h"
#include "records/OStoryForm.h"
#include "records/OStoryPage.h"
#include "records/OStoryRule.h"
#include "tests/model/StoryTestSupport.h"
#include "tests/support/TempHome.h"

namespace {

// Turns a failure into a value that EXPECT_EQ can compare. A CFail thrown by the action is caught
// and its fCode answered; 0 means that the action came to its end. An exception of another type is
// not caught here and ends the test as a failure.
int16_t FailCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const CFail& fail) {
    return fail.fCode;
  }
  return 0;
}

// The change mask with the one bit set.
uint64_t MaskOf(int bit) {
  // The mask is built with SetParam and read with ChangeBitsValue, the same pair the blocks go
  // through, so the expected number holds whatever order the bits take inside the eight bytes.
  uint8_t mask[8] = {};
  SetParam(mask, bit);
  return ChangeBitsValue(mask);
}

// A block set up with the tables that the record writers fill.
class BlockHolder {
 public:
  // The type, mark and name set here are what the header tests look for later: StoryType "2",
  // StoryMark "3" and StoryName "Text Box 1". A change here has to be made there too.
  BlockHolder() : task(new CBaseTask(nullptr)) {
    InitParamBlock(task, &block);
    block.storyType = 2;
    block.storyMark = 3;
    std::strcpy(block.storyName, "Text Box 1");
  }
  // Takes down in reverse order: the block was set up from the task, so it is freed while the task
  // still exists.
  ~BlockHolder() {
    FreeParamBlock(&block);
    Dispose(&task);
  }

  // Owned by the holder. Several tests point block.text at this task's textBuffer, so a story must
  // not be handed the block after the holder is gone.
  CBaseTask* task;
  ParamBlock block;
};

// --- The story element.

TEST(StoryElement, NameFromKindAndNumber) {
  struct Case {
    int16_t kind;
    int32_t number;
    const char* name;
  };
  // The number is padded to at least four digits and grows past them without being cut: 12 gives
  // "0012", 12345 stays "12345". The main story is the one kind here whose name carries no number,
  // so its -1 leaves no trace.
  const Case cases[] = {
      {kMainStory, -1, "mainStory"},
      {kHeaderStory, 0, "headerStory0000"},
      {kHeaderStory, 12345, "headerStory12345"},
      {kTableStory, 12, "tableStory0012"},
      {kGraphicStory, 10000, "graphicStory10000"},
      {kNullStory, 7, "nullStory0007"},
      {kFootnoteStory, 3, "footnoteStory0003"},
  };
  StoryDocument doc;
  for (const Case& c : cases) {
    CStory story(nullptr, &doc.sheet, nullptr, nullptr, c.kind, c.number, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(story.fStory->element->name), c.name);
    // A new story element comes with its four containers in this order; pictures written later are
    // added after them, as the picture tests show.
    EXPECT_EQ(ChildNames(story.fStory->element), (std::vector<std::string>{"TEXT", "FORM", "RULE", "PAGE"}));
  }
  // The stories share one sheet, so as many children as cases means that each constructor call in
  // create mode (the last argument 1) added exactly one element.
  EXPECT_EQ(ChildNames(doc.sheet.element).size(), sizeof cases / sizeof cases[0]);
}

TEST(StoryElement, HeaderAttributesOnlyWithABlock) {
  StoryDocument doc;
  BlockHolder holder;
  // The header attributes are copied from the block at construction; nothing else is called
  // between making the story and reading them.
  CStory with(&holder.block, &doc.sheet, nullptr, nullptr, kGraphicStory, 0, 1);
  EXPECT_EQ(Attribute(with.fStory->element, "StoryType"), "2");
  EXPECT_EQ(Attribute(with.fStory->element, "StoryMark"), "3");
  EXPECT_EQ(Attribute(with.fStory->element, "StoryName"), "Text Box 1");
  // A null block leaves the attributes out altogether instead of writing zeros or an empty name.
  // Loading relies on the difference: outputs for absent attributes keep what the caller had put
  // in them.
  CStory without(nullptr, &doc.sheet, nullptr, nullptr, kGraphicStory, 1, 1);
  EXPECT_EQ(Attribute(without.fStory->element, "StoryType"), "<none>");
  EXPECT_EQ(Attribute(without.fStory->element, "StoryName"), "<none>");
}

TEST(StoryElement, InMemoryStoryBelongsToNoDocument) {
  // The story made without arguments has an element with neither parent nor document, so code that
  // works on a story's element cannot count on element->doc being set. The name is that of a null
  // story numbered 0.
  CStory story;
  xmlNodePtr element = story.fStory->element;
  EXPECT_STREQ(reinterpret_cast<const char*>(element->name), "nullStory0000");
  EXPECT_EQ(element->parent, nullptr);
  EXPECT_EQ(element->doc, nullptr);
  EXPECT_EQ(ChildNames(element), (std::vector<std::string>{"TEXT", "FORM", "RULE", "PAGE"}));
  EXPECT_EQ(story.fParamBlock, nullptr);
  EXPECT_EQ(story.fNumber, 0);
}

TEST(StoryElement, TableStoryLivesBesideItsOwner) {
  StoryDocument doc;
  CStory main(nullptr, &doc.sheet, nullptr, nullptr, kMainStory, -1, 1);
  // This constructor takes another story as the owner instead of a stream, and the number 4 where
  // the other one takes the kind. The kind is then the table story, as the name "tableStory0004"
  // shows.
  CStory table(nullptr, &main, nullptr, nullptr, 4, 1);
  EXPECT_EQ(table.fOwner, &main);
  // The owner is remembered in fOwner, not in the tree: the table's element is a sibling of the
  // main story's, so a walk over the sheet's children meets both.
  EXPECT_EQ(table.fStory->element->parent, doc.sheet.element);
  EXPECT_EQ(ChildNames(doc.sheet.element), (std::vector<std::string>{"mainStory", "tableStory0004"}));
}

TEST(StoryElement, FindModeFindsTheFirstAndFailsOnAMissingElement) {
  StoryDocument doc;
  {
    // Two footer stories of the same number are made, and only the first gets a row count. The
    // count is what tells them apart when one is looked up below.
    CStory first(nullptr, &doc.sheet, nullptr, nullptr, kFooterStory, 2, 1);
    int32_t rows = 5;
    first.WriteRowCount(rows);
    CStory second(nullptr, &doc.sheet, nullptr, nullptr, kFooterStory, 2, 1);
  }
  // Create mode does not look for an element of the same name first: the second call added another
  // one beside it.
  EXPECT_EQ(ChildNames(doc.sheet.element).size(), 2u);
  // In find mode (the last argument 0) the row count 5 proves that the first of the two equal
  // names was taken; the second would have answered 0.
  CStory found(nullptr, &doc.sheet, nullptr, nullptr, kFooterStory, 2, 0);
  EXPECT_EQ(found.ReadRowCount(), 5);
  // A missing element in find mode ends in a CFail with kNoMemory, not in a null story, so callers
  // have to catch it or know that the story exists.
  EXPECT_EQ(FailCode([&] { CStory missing(nullptr, &doc.sheet, nullptr, nullptr, kFooterStory, 3, 0); }),
            kNoMemory);
  // Kinds outside the known range, here 11 and -1, fail with kInvalid even in create mode.
  EXPECT_EQ(FailCode([&] { CStory bad(nullptr, &doc.sheet, nullptr, nullptr, 11, 0, 1); }), kInvalid);
  EXPECT_EQ(FailCode([&] { CStory bad(nullptr, &doc.sheet, nullptr, nullptr, -1, 0, 1); }), kInvalid);
  // Still two children: neither the failed lookup nor the two bad kinds left an element behind in
  // the sheet.
  EXPECT_EQ(ChildNames(doc.sheet.element).size(), 2u);
}

TEST(StoryElement, RemoveDetachesTheElement) {
  StoryDocument doc;
  {
    // The story goes out of scope after Remove, so its destructor runs on a story whose element
    // has already left the sheet. That has to work as well as the removal itself.
    CStory story(nullptr, &doc.sheet, nullptr, nullptr, kCommentStory, 0, 1);
    story.Remove();
  }
  EXPECT_TRUE(ChildNames(doc.sheet.element).empty());
  // Checks just that the lookup fails; which code it fails with is the matter of the find mode
  // test.
  EXPECT_NE(FailCode([&] { CStory gone(nullptr, &doc.sheet, nullptr, nullptr, kCommentStory, 0, 0); }), 0);
}

// The fields stand in the order of RecordingCallback's parameters, because the callback fills the
// record by brace initialization. Moving one without the other would mix up the two plain pointers
// without a compile error.
struct CallbackRecord {
  void* argument;
  CStory* story;
  CStory* owner;
  int32_t number;
  void* extra;
};
// A global, since the callback is a plain function and has no object of the test to write to. It
// keeps the last call.
CallbackRecord gCallback;

int32_t RecordingCallback(void* argument, CStory* story, CStory* owner, int32_t number, void* extra) {
  gCallback = {argument, story, owner, number, extra};
  // A value that Complete does not give by itself: without a callback it answers 1, so 7 can come
  // only from here.
  return 7;
}

TEST(StoryElement, CompleteCallsTheCallback) {
  StoryDocument doc;
  CStory main(nullptr, &doc.sheet, nullptr, nullptr, kMainStory, -1, 1);
  EXPECT_EQ(main.Complete(nullptr), 1);
  int extra = 0;
  int argument = 0;
  // The callback and the pointer for its last parameter are given at construction; the pointer for
  // its first parameter comes with the call of Complete. The two local variables serve as
  // addresses that can be told apart.
  CStory table(nullptr, &main, RecordingCallback, &extra, 9, 1);
  EXPECT_EQ(table.Complete(&argument), 7);
  EXPECT_EQ(gCallback.argument, &argument);
  EXPECT_EQ(gCallback.story, &table);
  EXPECT_EQ(gCallback.owner, &main);
  EXPECT_EQ(gCallback.number, 9);
  EXPECT_EQ(gCallback.extra, &extra);
}

// --- Change detection.

class Diffs : public ::testing::Test {
 protected:
  // The story is made without a parameter block, so these tests exercise the comparison without
  // colour or font tables behind it.
  Diffs() : story(nullptr, &doc.sheet, nullptr, nullptr, kMainStory, -1, 1) {
    InitForm(&form);
    InitRule(&rule);
    InitPage(&page, 2);
  }

  // Declared before the story, which takes the address of doc.sheet while it is being constructed:
  // members are initialized in the order of their declaration and destroyed in reverse.
  StoryDocument doc;
  CStory story;
  Form form;
  Rule rule;
  Page page;
};

TEST_F(Diffs, TheFirstBlockOfEachKindHasEveryBit) {
  // With nothing stored yet there is no earlier block to compare with, so the answer is 1 and the
  // mask is full, even for blocks that hold just their initial values.
  EXPECT_EQ(story.DiffForm(&form), 1);
  EXPECT_EQ(story.DiffRule(&rule), 1);
  EXPECT_EQ(story.DiffPage(&page), 1);
  EXPECT_EQ(ChangeBitsValue(&form), ~uint64_t(0));
  EXPECT_EQ(ChangeBitsValue(&rule), ~uint64_t(0));
  EXPECT_EQ(ChangeBitsValue(&page), ~uint64_t(0));
}

TEST_F(Diffs, EqualBlocksAnswerZeroWhateverTheirPosition) {
  // Storing a run makes the block the one that later blocks are compared with. Without these three
  // calls the comparisons below would meet the first-block case and answer 1 with a full mask.
  story.WriteFormRun(&form);
  story.WriteRuleRun(&rule);
  story.WritePageRun(&page);
  Form same = form;
  // Cleared so that whatever the mask holds after the call was put there by DiffForm and did not
  // come along with the copy.
  std::memset(same.changeBits, 0, 8);
  // The position says where a run starts, not how it looks. If it took part in the comparison,
  // text further on would start a run at each character.
  same.position = 99;
  EXPECT_EQ(story.DiffForm(&same), 0);
  EXPECT_EQ(ChangeBitsValue(&same), 0u);
  Rule sameRule = rule;
  std::memset(sameRule.changeBits, 0, 8);
  sameRule.position = 42;
  EXPECT_EQ(story.DiffRule(&sameRule), 0);
  Page samePage = page;
  std::memset(samePage.changeBits, 0, 8);
  EXPECT_EQ(story.DiffPage(&samePage), 0);
}

TEST_F(Diffs, UniqueBitsAloneMakeARunWithoutBits) {
  story.WriteFormRun(&form);
  Form other = form;
  std::memset(other.changeBits, 0, 8);
  // The unique bits count as a difference but have no bit in the mask. Whoever decides whether to
  // store a run must therefore use the answer 1, not a mask that differs from zero.
  other.uniqueBits = 5;
  EXPECT_EQ(story.DiffForm(&other), 1);
  EXPECT_EQ(ChangeBitsValue(&other), 0u);
}

TEST_F(Diffs, EachChangedFieldSetsItsBit) {
  story.WriteFormRun(&form);
  story.WriteRuleRun(&rule);
  story.WritePageRun(&page);

  struct FormCase {
    int bit;
    void (*change)(Form*);
  };
  // One change per case, so the resulting mask must equal one bit exactly. The drop-down case
  // changes a byte deep in the last entry used, which shows that the comparison reaches into
  // nested arrays.
  const FormCase formCases[] = {
      {1, [](Form* f) { f->txtCode = 0x505; }},
      {8, [](Form* f) { f->txtFontEa = 3; }},
      {17, [](Form* f) { f->txtFore.red = 0x8000; }},
      {21, [](Form* f) { f->txtType = 0x1B0096; }},
      {24, [](Form* f) { f->picData = reinterpret_cast<CPicture*>(f); }},
      {36, [](Form* f) { std::strcpy(f->field.fldData, "PAGE"); }},
      {37, [](Form* f) { f->ffData.dd_listEntry[11][3] = 'x'; }},
  };
  for (const FormCase& c : formCases) {
    Form changed = form;
    // The mask is cleared for each case, so a bit left by the previous comparison cannot pass for
    // the one expected.
    std::memset(changed.changeBits, 0, 8);
    c.change(&changed);
    EXPECT_EQ(story.DiffForm(&changed), 1) << c.bit;
    EXPECT_EQ(ChangeBitsValue(&changed), MaskOf(c.bit)) << c.bit;
  }

  struct RuleCase {
    int bit;
    void (*change)(Rule*);
  };
  const RuleCase ruleCases[] = {
      {20, [](Rule* r) { r->lastCellOfRow = 1; }},
      {35, [](Rule* r) { r->borderBetween.borderSize = 4; }},
      {39, [](Rule* r) { r->tabs.tab[64].tabIndent = 1; }},
      {40,
       [](Rule* r) {
         // The row count goes up along with the cell, so that cell 64 is among the cells in use.
         // Both changes belong to the one rows field and set one bit together.
         r->rows.rows = kMaxCells;
         r->rows.cells[64].vAlign = 2;
       }},
  };
  for (const RuleCase& c : ruleCases) {
    Rule changed = rule;
    std::memset(changed.changeBits, 0, 8);
    c.change(&changed);
    EXPECT_EQ(story.DiffRule(&changed), 1) << c.bit;
    // The right bit together with a bit count of one says the same as a comparison with MaskOf:
    // this bit and no other.
    EXPECT_TRUE(HasParam(&changed, c.bit)) << c.bit;
    EXPECT_EQ(std::popcount(ChangeBitsValue(&changed)), 1) << c.bit;
  }

  struct PageCase {
    int bit;
    void (*change)(Page*);
  };
  const PageCase pageCases[] = {
      {14, [](Page* p) { p->columnsDesc.columnSpace[11] = 720; }},
      {22, [](Page* p) { p->endnote.separator[200] = 'x'; }},
      {35, [](Page* p) { p->titlePage = 1; }},
  };
  for (const PageCase& c : pageCases) {
    Page changed = page;
    std::memset(changed.changeBits, 0, 8);
    c.change(&changed);
    EXPECT_EQ(story.DiffPage(&changed), 1) << c.bit;
    EXPECT_TRUE(HasParam(&changed, c.bit)) << c.bit;
    EXPECT_EQ(std::popcount(ChangeBitsValue(&changed)), 1) << c.bit;
  }
}

// A copy of the record with one byte changed that lies past its head and in
// none of the table's fields; false when every byte is a field's.
template <typename Block, size_t N>
bool ChangeByteOfNoField(const Block& record, const FieldDesc (&fields)[N], Block* copy) {
  *copy = record;
  // The copy starts with an empty mask, so a bit found after the comparison was set by it.
  std::memset(copy->changeBits, 0, sizeof copy->changeBits);
  // The search begins right after the four bytes of position; the bytes up to there are handled
  // apart from the table's fields.
  for (size_t at = offsetof(Block, position) + sizeof(int32_t); at < sizeof(Block); at++) {
    bool covered = false;
    // A field takes the bytes from its offset up to, but not including, offset plus size. A byte
    // within none of these ranges is a gap between fields or part of a member that the table
    // leaves out.
    for (const FieldDesc& f : fields) covered = covered || (at >= f.offset && at < f.offset + f.size);
    if (!covered) {
      // Exclusive or with a value other than zero changes the byte whatever it held, so the copy
      // surely differs from the record in memory.
      reinterpret_cast<uint8_t*>(copy)[at] ^= 0x5A;
      return true;
    }
  }
  // Reaching this point means that the table covers the whole block. The callers assert on the
  // answer, so the test stops there instead of comparing two equal blocks and proving nothing.
  return false;
}

TEST_F(Diffs, BytesOfNoFieldMakeNoRun) {
  story.WriteFormRun(&form);
  story.WriteRuleRun(&rule);
  Form sameForm;
  // A comparison of the whole memory with memcmp would see a difference here. The answer 0 shows
  // that the fields decide in the end, even if a faster check of the bytes comes first.
  ASSERT_TRUE(ChangeByteOfNoField(form, kFormFields, &sameForm));
  EXPECT_EQ(story.DiffForm(&sameForm), 0);
  EXPECT_EQ(ChangeBitsValue(&sameForm), 0u);
  Rule sameRule;
  ASSERT_TRUE(ChangeByteOfNoField(rule, kRuleFields, &sameRule));
  EXPECT_EQ(story.DiffRule(&sameRule), 0);
  EXPECT_EQ(ChangeBitsValue(&sameRule), 0u);

  // Past such a byte, a field that differs still sets its bit.
  sameRule.rows.rows = 4;
  // Cell 3 is the last of the four in use. The record still carries the flipped byte from above,
  // so the real change has to be found although a difference of no meaning lies in the same block.
  sameRule.rows.cells[3].tcW.w = 1440;
  EXPECT_EQ(story.DiffRule(&sameRule), 1);
  EXPECT_EQ(ChangeBitsValue(&sameRule), MaskOf(RuleBit::rows));
}

TEST_F(Diffs, LevelTextsCountByWhereTheyAre) {
  // Two arrays with the same characters at different addresses. The comparison goes by the
  // pointer, so equal wording is still a change of the level field, bit 38; runs that are to share
  // a level text must pass the same pointer.
  UniChar first[] = u"1.";
  UniChar second[] = u"1.";
  rule.level.text = first;
  rule.level.textLength = 2;
  story.WriteRuleRun(&rule);
  Rule other = rule;
  std::memset(other.changeBits, 0, 8);
  other.level.text = second;
  EXPECT_EQ(story.DiffRule(&other), 1);
  EXPECT_TRUE(HasParam(&other, 38));
}

// --- Runs, pictures and the row count.

TEST_F(Diffs, RunsAreNumberedAndPlacedAtTheCharacterCount) {
  // Set by hand to stand for twelve characters already written. WriteFormRun takes the run's place
  // from this count and writes it into the caller's block as well as into the element.
  story.fCharCount = 12;
  story.WriteFormRun(&form);
  EXPECT_EQ(form.position, 12);
  EXPECT_EQ(story.fFirstForm, 0);
  EXPECT_EQ(Attribute(story.fForms->element, "Formz"), "1");
  xmlNodePtr run = Child(story.fForms->element, "Form000");
  ASSERT_NE(run, nullptr);
  // The position is read through ViewedAttribute and not through Attribute, as the run's values
  // may be held as text instead of as attributes of the element.
  EXPECT_EQ(ViewedAttribute(run, "XForm_position"), "12");
  // The story keeps a byte for byte copy of the block it stored last, change bits and position
  // included. Later comparisons are made against this copy.
  EXPECT_EQ(std::memcmp(&story.fForm, &form, sizeof form), 0);

  // The same block is written a thousand more times and a run is stored for each call: the writer
  // does not compare. Deciding whether a run is needed is left to the Diff methods and their
  // caller.
  for (int i = 1; i < 1001; i++) story.WriteFormRun(&form);
  EXPECT_EQ(Attribute(story.fForms->element, "Formz"), "1001");
  std::vector<std::string> names = ChildNames(story.fForms->element);
  ASSERT_EQ(names.size(), 1001u);
  // Names have at least three digits and grow when needed: index 999 gives "Form999" and index
  // 1000 gives "Form1000", so they no longer sort as text past that point.
  EXPECT_EQ(names[999], "Form999");
  EXPECT_EQ(names[1000], "Form1000");

  story.WriteRuleRun(&rule);
  story.WritePageRun(&page);
  EXPECT_EQ(Attribute(story.fRules->element, "Rulez"), "1");
  EXPECT_EQ(Attribute(story.fPages->element, "Pagez"), "1");
  EXPECT_NE(Child(story.fRules->element, "Rule000"), nullptr);
  EXPECT_NE(Child(story.fPages->element, "Page000"), nullptr);
}

TEST(StoryPictures, AutomaticAndGivenNumbers) {
  StoryDocument doc;
  CStory story(nullptr, &doc.sheet, nullptr, nullptr, kMainStory, -1, 1);
  CPicture picture;
  // A number of -1 asks for the next automatic number, which starts at 1. The given number 5 does
  // not move that counter: the four calls give 1, 2, 5 and 3, in the order of writing.
  story.WritePicture(&picture, -1);
  story.WritePicture(&picture, -1);
  story.WritePicture(&picture, 5);
  story.WritePicture(&picture, -1);
  EXPECT_EQ(ChildNames(story.fStory->element),
            (std::vector<std::string>{"TEXT", "FORM", "RULE", "PAGE", "Picture000001", "Picture000002",
                                      "Picture000005", "Picture000003"}));
  // Counts the automatic numbers given out, not the pictures in the story: four elements, but a
  // count of 3.
  EXPECT_EQ(story.fPictureCount, 3);
}

TEST(StoryPictures, ReadBackByNumber) {
  StoryDocument doc;
  CStory story(nullptr, &doc.sheet, nullptr, nullptr, kMainStory, -1, 1);
  CPicture picture;
  picture.fName = DuplicateString("_x0000_i1025");
  picture.fType = 7;
  picture.fRect = {0, 0, 720, 1440};
  story.WritePicture(&picture, 4);
  CPicture* back = story.ReadPicture(4);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->GetName(), "_x0000_i1025");
  EXPECT_EQ(back->GetType(), 7);
  EXPECT_TRUE(EqualRects(back->GetRect(), &picture.fRect));
  // ReadPicture makes a new object for the caller, who has to dispose of it.
  Dispose(&back);
  // A number that no picture has is answered with null, not with a failure; callers must check.
  EXPECT_EQ(story.ReadPicture(1), nullptr);
}

TEST(StoryRows, CountIsAbsentOrWhatWasWritten) {
  StoryDocument doc;
  CStory story(nullptr, &doc.sheet, nullptr, nullptr, kTableStory, 0, 1);
  // A story that was never given a row count reads as 0, the same as a table without rows; the
  // reader cannot tell the two apart.
  EXPECT_EQ(story.ReadRowCount(), 0);
  story.WriteRowCount(7);
  EXPECT_EQ(Attribute(story.fStory->element, "StoryRows"), "7");
  EXPECT_EQ(story.ReadRowCount(), 7);
}

// --- Text input.

// A story whose stored runs and RunsHook calls are recorded.
class RecordingStory : public CStory {
 public:
  // Records the main story of the given parent. The overrides below see the calls that AddText and
  // AddChunk make on the way, which works because those calls are virtual.
  RecordingStory(ParamBlock* block, CStream* parent)
      : CStory(block, parent, nullptr, nullptr, kMainStory, -1, 1) {}

  // The base method runs first: it writes the position into the block, and the copy taken
  // afterwards is then the run as it was stored. Copying before the call would record the old
  // position.
  void WriteFormRun(Form* form) override {
    CStory::WriteFormRun(form);
    forms.push_back(*form);
  }
  void WriteRuleRun(Rule* rule) override {
    CStory::WriteRuleRun(rule);
    rules.push_back(*rule);
  }
  void WritePageRun(Page* page) override {
    CStory::WritePageRun(page);
    pages.push_back(*page);
  }
  // The call is counted and then passed on unchanged. The tests of laid chunks use the count to
  // see whether a chunk was compared field by field or recognized by its number.
  int16_t DiffForm(Form* form) override {
    wholeDiffs++;
    return CStory::DiffForm(form);
  }
  int16_t DiffRule(Rule* rule) override {
    wholeDiffs++;
    return CStory::DiffRule(rule);
  }
  int16_t DiffPage(Page* page) override {
    wholeDiffs++;
    return CStory::DiffPage(page);
  }
  // Called at the end of an AddText call. The pointers are kept so that a test can check that the
  // hook was given the caller's own blocks and not copies of them.
  void RunsHook(Form* f, int32_t, Rule* r, int32_t, Page* p, int32_t) override {
    hooks++;
    lastHook = {f, r, p};
  }

  std::vector<Form> forms;
  std::vector<Rule> rules;
  std::vector<Page> pages;
  int hooks = 0;
  int wholeDiffs = 0;  // DiffForm, DiffRule and DiffPage calls
  struct {
    Form* f;
    Rule* r;
    Page* p;
  } lastHook = {};
};

class TextInput : public ::testing::Test {
 protected:
  TextInput() : story(nullptr, &doc.sheet) {
    EnsureLanguage();
    // A fixed seed makes whatever the engine draws from the generator the same in each run of the
    // tests.
    SeedRandom(1802, 9373);
    InitForm(&form);
    InitRule(&rule);
    InitPage(&page, 2);
  }

  // Hands the same three blocks to each call, and AddText changes them in place: the mask,
  // position, item tag, encoding, class and font stay for the next call. The value matters for
  // table items, whose lower half it becomes.
  void Add(const std::u16string& text, int16_t value = 0) {
    story.AddText(text.data(), int32_t(text.size()), &form, &rule, &page, value);
  }
  std::string StoredText() { return Content(story.fText); }

  StoryDocument doc;
  RecordingStory story;
  Form form;
  Rule rule;
  Page page;
};

TEST_F(TextInput, TheFirstCharacterStoresARunOfEachKind) {
  // The first character stores a run of each kind with a full mask. The second differs in nothing,
  // so no run is stored for it, yet it still goes through the comparison and leaves the block with
  // an empty mask.
  Add(u"ab");
  ASSERT_EQ(story.forms.size(), 1u);
  ASSERT_EQ(story.rules.size(), 1u);
  ASSERT_EQ(story.pages.size(), 1u);
  EXPECT_EQ(story.forms[0].position, 0);
  EXPECT_EQ(ChangeBitsValue(&story.forms[0]), ~uint64_t(0));
  EXPECT_EQ(story.fCharCount, 2);
  EXPECT_EQ(StoredText(), "ab");
  // The second character stored nothing: the blocks say so.
  EXPECT_EQ(ChangeBitsValue(&form), 0u);
  EXPECT_EQ(form.position, 0);
  // Two characters in one call and one hook: it is called once a call, not once a character.
  EXPECT_EQ(story.hooks, 1);
}

TEST_F(TextInput, ControlItemsAreStoredWithTheText) {
  // The item is stored as a percent sign and two digits, but it counts as one character: the
  // stored text is five bytes long and fCharCount is 3. Positions of runs follow the count, not
  // the stored length.
  std::u16string text = {u'a', 0x05, u'b'};
  Add(text);
  EXPECT_EQ(StoredText(), "a%05b");
  EXPECT_EQ(story.fCharCount, 3);
}

TEST_F(TextInput, NothingAddedStillCallsTheHook) {
  // An empty call must leave the form as it was to the last byte and create no text, but the hook
  // is still owed to whoever derives from the story.
  Form before = form;
  story.AddText(u"x", 0, &form, &rule, &page, 0);
  EXPECT_EQ(std::memcmp(&before, &form, sizeof form), 0);
  EXPECT_EQ(StoredText(), "<none>");
  EXPECT_EQ(story.hooks, 1);
  EXPECT_EQ(story.lastHook.f, &form);
  EXPECT_EQ(story.lastHook.r, &rule);
  EXPECT_EQ(story.lastHook.p, &page);
}

TEST_F(TextInput, ItemTags) {
  struct Case {
    UniChar item;
    int16_t value;
    int32_t upper;  // txtType >> 16, or -1 for the running number's item
    bool numbered;
  };
  // Three groups. Some items leave txtType at 0. The table item 0x0A puts the value given by the
  // caller in the lower half: 12 gives 0xA000C. The rest carry their own code in the upper half
  // and a running number in the lower one.
  const Case cases[] = {
      {0x00, 0, 0, false},   {0x01, 0, 0, false},   {0x09, 0, 0, false},    {0x0D, 0, 0, false},
      {0x12, 0, 0, false},   {0x13, 0, 0, false},   {0x0A, 12, 0xA, false}, {0x02, 0, 0x02, true},
      {0x08, 0, 0x08, true}, {0x0B, 0, 0x0B, true}, {0x0C, 0, 0x0C, true},  {0x0E, 0, 0x0E, true},
      {0x11, 0, 0x11, true}, {0x14, 0, 0x14, true}, {0x1B, 0, 0x1B, true},  {0x1F, 0, 0x1F, true},
  };
  for (const Case& c : cases) {
    std::u16string text(1, char16_t(c.item));
    story.AddText(text.data(), 1, &form, &rule, &page, c.value);
    EXPECT_EQ(form.txtType >> 16, c.upper) << int(c.item);
    int32_t lower = form.txtType & 0xFFFF;
    if (c.numbered) {
      // The running number is not compared exactly, as the sequence starts above 100 and goes on
      // from case to case; the bounds leave room for the nine numbered items of the table.
      EXPECT_GE(lower, 100) << int(c.item);
      EXPECT_LE(lower, 300) << int(c.item);
    } else if (c.item == 0x0A) {
      EXPECT_EQ(lower, 12);
    } else {
      EXPECT_EQ(form.txtType, 0) << int(c.item);
    }
  }
}

TEST_F(TextInput, NumberedItemsInARowAreSeparateRuns) {
  // Gets the full-mask run of the first character out of the way, so that the runs counted after
  // it come from the items alone.
  Add(u"a");
  size_t before = story.forms.size();
  std::u16string text = {0x1B, 0x1B, u'x'};
  Add(text);
  ASSERT_EQ(story.forms.size(), before + 3);
  const Form& first = story.forms[before];
  const Form& second = story.forms[before + 1];
  EXPECT_EQ(first.txtType >> 16, 0x1B);
  EXPECT_EQ(second.txtType >> 16, 0x1B);
  // The two items are alike but for the number, and it is the number that keeps them apart:
  // without the step of one their tags would be equal and they would fall into one run.
  EXPECT_EQ((second.txtType & 0xFFFF), (first.txtType & 0xFFFF) + 1);
  // The letter after the items takes the tag back to 0, which is a change and so a run: "a" stands
  // at 0, the items at 1 and 2, the letter at 3.
  EXPECT_EQ(story.forms[before + 2].txtType, 0);
  EXPECT_EQ(story.forms[before + 2].position, 3);
}

TEST_F(TextInput, ARunningNumberPast32767LeavesTheItemCodeIntact) {
  Add(u"a");
  size_t before = story.forms.size();
  // The numbers start at 100 or more, so these items carry the last one to at least 32866. As a
  // signed 16-bit value that is negative, and widening it with its sign would fill the upper half
  // with ones and destroy the item code 0x1B.
  std::u16string items(32767, char16_t(0x1B));
  Add(items);
  ASSERT_EQ(story.forms.size(), before + items.size());
  for (size_t i = before; i < story.forms.size(); i++) {
    // Stops at the first bad run instead of reporting thousands of them.
    ASSERT_EQ(story.forms[i].txtType >> 16, 0x1B) << i;
  }
}

// An item added alone after an item added alone, as the field ends of nested
// fields come in chunks of their own, is a run of its own and takes the next
// number, whatever the generator's seed.
TEST_F(TextInput, ItemsOfSeparateCallsSideBySideAreRunsOfTheirOwn) {
  // The numbers of 400 field ends added one a call, and the runs they stored.
  auto numbers = [this](RecordingStory* into) {
    std::vector<int32_t> drawn;
    const size_t before = into->forms.size();
    for (int i = 0; i < 400; i++) {
      // One item a call, so there is no neighbour within the call. What sets two runs apart must
      // come from what the story remembers between calls.
      std::u16string item(1, char16_t(kFieldEndItem));
      into->AddText(item.data(), 1, &form, &rule, &page, 0);
      drawn.push_back(form.txtType & 0xFFFF);
    }
    // Each of the 400 calls stored a run, none of them joined to the run before.
    EXPECT_EQ(into->forms.size(), before + drawn.size());
    return drawn;
  };
  SeedRandom(17, 4242);
  const std::vector<int32_t> first = numbers(&story);
  for (size_t i = 1; i < first.size(); i++) ASSERT_EQ(first[i], first[i - 1] + 1) << i;
  StoryDocument other;
  // A second story in a document of its own starts its numbering afresh. With other seeds it must
  // still give the same numbers, so a story saved twice has the same text.
  RecordingStory again(nullptr, &other.sheet);
  SeedRandom(3, 99);
  EXPECT_EQ(numbers(&again), first);
}

// Two equal marks in a row (bookmarks that start or end at one place) and
// two fields side by side are a run each; equal text chunks still share one.
TEST_F(TextInput, EachMarkChunkIsARunOfItsOwn) {
  struct Case {
    const char* name;
    int32_t txtData;
    std::u16string first, second;
    size_t runs;  // stored by the two chunks
  };
  // The last column is the number of runs that the two chunks add. The marks and fields give two
  // although both chunks use the same formats; plain text gives none, because it continues the run
  // of the "a" before it.
  const std::vector<Case> cases = {
      {"bookmark starts", kBookmarkStart, u"_Toc100", u"_Ref200", 2},
      {"bookmark ends", kBookmarkEnd, u"_Ref200", u"_Toc100", 2},
      {"bookmark end marks", kBookmarkEnd, u"\x51", u"\x51", 2},
      {"field runs", kFieldRun, u"HYPERLINK \"a\"{Back", u"HYPERLINK \"a\"{Next", 2},
      {"plain text", 0, u"one", u"two", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Add(u"a");
    form.txtData = c.txtData;
    // Taken after the "a", so a run which that letter may store does not enter the count.
    const size_t before = story.forms.size();
    const int32_t at = story.fCharCount;
    Add(c.first);
    Add(c.second);
    ASSERT_EQ(story.forms.size(), before + c.runs);
    if (c.runs == 2) {
      EXPECT_EQ(story.forms[before].position, at);
      // The second run starts where the first chunk ends. For the bookmark starts "_Toc100" is
      // seven characters long, so it stands seven past the first; merged runs would turn two names
      // into one long one.
      EXPECT_EQ(story.forms[before + 1].position, at + int32_t(c.first.size()));
      EXPECT_EQ(story.forms[before + 1].txtData, c.txtData);
    }
    // What follows the marks is a run of its own again.
    form.txtData = 0;
    Add(u"b");
  }
}

TEST_F(TextInput, TableReferencesOfOneValueShareARun) {
  Add(u"a");
  size_t before = story.forms.size();
  std::u16string text = {0x0A, 0x0A};
  Add(text, 12);
  // Both items get the tag 0xA000C. As nothing differs between them, one run serves the two.
  EXPECT_EQ(story.forms.size(), before + 1);
  EXPECT_EQ(story.forms.back().txtType, 0xA000C);
  // A negative value keeps its sign in the lower half.
  Add(std::u16string(1, char16_t(0x0A)), -1);
  // The tag as a whole is then -1, so its upper half does not give the item code 0x0A any more.
  // Code that reads table references must look for the negative value before it splits the tag.
  EXPECT_EQ(form.txtType, -1);
}

TEST_F(TextInput, APictureItemStoresThePicture) {
  CPicture picture;
  picture.fType = 9;
  // The picture is handed over through the form for one item. It stays the caller's, here a local
  // variable, and the story writes its contents into an element.
  form.picData = &picture;
  std::u16string text = {0x01};
  Add(text);
  // Cleared once the picture is stored; otherwise the characters that follow would carry it along.
  EXPECT_EQ(form.picData, nullptr);
  // The item code 1 stands in the upper half and the number of the stored picture in the lower
  // one, which is how a reader of the run finds the element "Picture000001".
  EXPECT_EQ(form.txtType, 0x10001);
  EXPECT_NE(Child(story.fStory->element, "Picture000001"), nullptr);
  // The pointer has to be set again for a second item. The same object is then written a second
  // time under the next number; stored pictures are not recognized as equal.
  form.picData = &picture;
  Add(text);
  EXPECT_EQ(form.txtType, 0x10002);
  EXPECT_NE(Child(story.fStory->element, "Picture000002"), nullptr);
}

TEST_F(TextInput, ScriptClassesChooseTheFont) {
  struct Case {
    const char* what;
    int16_t hint;
    UniChar c;
    int16_t expectHint;
    int16_t Form::*changed;  // the font field that takes the font in effect, or null
  };
  // When the class changes, the font field of the new class takes the font in effect. With hint 1
  // the font is 7, so a Chinese letter sets the hint to 4 and txtFontEa from 8 to 7. Basic Latin
  // is the exception and leaves the fonts alone.
  const Case cases[] = {
      {"ASCII from class 0 takes the ASCII font", 0, u'A', 1, nullptr},
      {"East Asian from ASCII", 1, 0x4E2D, 4, &Form::txtFontEa},
      {"Hebrew from ASCII", 1, 0x05E8, 3, &Form::txtFontCs},
      {"Cyrillic from ASCII", 1, 0x0420, 2, &Form::txtFontHAnsi},
      {"ASCII stays ASCII", 1, u'b', 1, nullptr},
      {"East Asian stays", 4, 0x4E2D, 4, nullptr},
      {"Thai keeps the class in effect", 3, 0x0E28, 3, nullptr},
  };
  for (const Case& c : cases) {
    Form f;
    InitForm(&f);
    f.txtHint = c.hint;
    f.txtFontHAnsi = 5;
    f.txtFontAscii = 7;
    f.txtFontEa = 8;
    f.txtFontCs = 9;
    // Taken before the call, since AddText changes the hint and with it the field that GetHintFont
    // reads.
    int16_t font = GetHintFont(&f);
    Form before = f;
    std::u16string text(1, char16_t(c.c));
    story.AddText(text.data(), 1, &f, &rule, &page, 0);
    EXPECT_EQ(f.txtHint, c.expectHint) << c.what;
    // Goes over the four font fields: the one named by the case must hold the font in effect, the
    // other three what they held before.
    for (int16_t Form::*field :
         {&Form::txtFontHAnsi, &Form::txtFontAscii, &Form::txtFontEa, &Form::txtFontCs}) {
      int16_t expected = field == c.changed ? font : before.*field;
      EXPECT_EQ(f.*field, expected) << c.what;
    }
  }
}

// Within one call a character starts a run where it changes what the
// character loop sets, even where that is its encoding alone.
TEST_F(TextInput, ACharacterStartsARunWhereItChangesItsEncodingClassOrFont) {
  struct Run {
    int32_t position;
    int32_t txtCode;
    int16_t txtHint;
    int16_t txtFontHAnsi;
  };
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<Run> runs;
  };
  // In the second case the class and font stay the same and the encoding goes 0x500, 0x41D, 0x500,
  // which makes three runs. In the third the second U+0416 repeats the encoding of the first, so
  // three characters make two runs.
  const Case cases[] = {
      {"one encoding", u"ab", {{0, 0x500, 1, 5}}},
      {"the encoding alone", u"a\u0e28b", {{0, 0x500, 1, 5}, {1, 0x41D, 1, 5}, {2, 0x500, 1, 5}}},
      {"the encoding in one class", u"\u03a9\u0416\u0416", {{0, 0x503, 2, 7}, {1, 0x502, 2, 7}}},
      {"class and font", u"a\u0416", {{0, 0x500, 1, 5}, {1, 0x502, 2, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new story for each case, so that its first character stores a run of its own and positions
    // start at 0. It is added to the same sheet in create mode, beside the earlier ones.
    RecordingStory fresh(nullptr, &doc.sheet);
    // The form is set up anew, since AddText left the class, font and encoding of the previous
    // case in it.
    InitForm(&form);
    form.txtHint = 1;
    form.txtFontHAnsi = 5;
    form.txtFontAscii = 7;
    fresh.AddText(c.text.data(), int32_t(c.text.size()), &form, &rule, &page, 0);
    ASSERT_EQ(fresh.forms.size(), c.runs.size());
    for (size_t i = 0; i < c.runs.size(); i++) {
      EXPECT_EQ(fresh.forms[i].position, c.runs[i].position) << i;
      EXPECT_EQ(fresh.forms[i].txtCode, c.runs[i].txtCode) << i;
      EXPECT_EQ(fresh.forms[i].txtHint, c.runs[i].txtHint) << i;
      EXPECT_EQ(fresh.forms[i].txtFontHAnsi, c.runs[i].txtFontHAnsi) << i;
    }
  }
}

// A character that changes class keeps the font of the class in effect, all
// but Basic Latin, which takes the ASCII font it was given, wherever it
// stands and under whatever class. A run of complex script (w:cs, w:rtl)
// keeps its complex-script class and font for every character.
TEST_F(TextInput, BasicLatinTakesTheAsciiFontAndComplexScriptRunsTheirOwn) {
  struct Run {
    int32_t position;
    int16_t txtHint;
    int16_t font;
  };
  struct Case {
    const char* what;
    int16_t hint;
    // Becomes txtBidi of the form. With 1 the script of a character no longer chooses the class:
    // the hint is 3 and the font 9 for the whole text, whatever hint the case starts with.
    int16_t complexScript;
    std::u16string text;
    std::vector<Run> runs;
  };
  // In the second case the call starts in class 4 with font 8. "A" takes the ASCII font 7; the
  // quote after it has class 1 as well, but font 8. So the font kept is that of the class the call
  // started in, not that of the character just before.
  const Case cases[] = {
      {"letters alone", 4, 0, u"Go", {{0, 1, 7}}},
      {"around quotes and a Chinese letter",
       4,
       0,
       u"A\u201c\u4e2d\u201dB",
       {{0, 1, 7}, {1, 1, 8}, {2, 4, 8}, {3, 1, 8}, {4, 1, 7}}},
      {"a Chinese letter after a Latin one", 4, 0, u"a\u4e2d", {{0, 1, 7}, {1, 4, 8}}},
      {"beside Hebrew", 3, 0, u"\u05e8a\u05e8", {{0, 3, 9}, {1, 1, 7}, {2, 3, 9}}},
      {"letters under the default class", 0, 0, u"Go", {{0, 1, 7}}},
      {"Latin-1 letters among them", 0, 0, u"caf\u00e9s", {{0, 1, 7}, {3, 1, 5}, {4, 1, 7}}},
      {"under the high ANSI class", 2, 0, u"\u0416a", {{0, 2, 5}, {1, 1, 7}}},
      // The encoding still changes between Hebrew and Latin, the class and font never.
      {"a complex-script run", 3, 1, u"\u05e8a 1\u05e8", {{0, 3, 9}, {1, 3, 9}, {4, 3, 9}}},
      {"a complex-script run under the default class", 0, 1, u"ab\u0416", {{0, 3, 9}, {2, 3, 9}}},
      {"a complex-script run under the East Asian class", 4, 1, u"a\u4e2d", {{0, 3, 9}, {1, 3, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingStory fresh(nullptr, &doc.sheet);
    InitForm(&form);
    form.txtHint = c.hint;
    // Set after InitForm, which would overwrite it. The four fonts below differ from each other,
    // so the number found in a run tells which field it came from.
    form.txtBidi = c.complexScript;
    form.txtFontHAnsi = 5;
    form.txtFontAscii = 7;
    form.txtFontEa = 8;
    form.txtFontCs = 9;
    fresh.AddText(c.text.data(), int32_t(c.text.size()), &form, &rule, &page, 0);
    ASSERT_EQ(fresh.forms.size(), c.runs.size());
    for (size_t i = 0; i < c.runs.size(); i++) {
      EXPECT_EQ(fresh.forms[i].position, c.runs[i].position) << i;
      EXPECT_EQ(fresh.forms[i].txtHint, c.runs[i].txtHint) << i;
      // Reads the font through the run's own hint, as a reader of the story would, so a right font
      // in a field that the hint does not choose counts as wrong.
      EXPECT_EQ(GetHintFont(&fresh.forms[i]), c.runs[i].font) << i;
    }
  }
}

TEST_F(TextInput, TheEncodingComesFromTheLanguageTables) {
  Add(u"A");
  // Checked against the table and then against the plain number 0x500: the first shows where the
  // value comes from, the second that the table itself still gives it.
  EXPECT_EQ(form.txtCode, int32_t(gLanguage->CharEncoding(u'A', form.txtLangVal)));
  EXPECT_EQ(form.txtCode, 0x500);
  std::u16string hebrew(1, char16_t(0x05E8));
  Add(hebrew);
  EXPECT_EQ(form.txtCode, 0x505);
}

TEST_F(TextInput, ALongCallIsWrittenInPiecesWithoutLoss) {
  // Longer than two full pieces by five characters. The letters at the start, at the first place
  // past a full piece and at the very end would be missing or shifted if a piece were dropped,
  // doubled or cut at the wrong place.
  std::u16string text(kStoryTextUnits * 2 + 5, u'z');
  text[0] = u'a';
  text[kStoryTextUnits] = u'b';
  text[text.size() - 1] = u'c';
  Add(text);
  EXPECT_EQ(story.fCharCount, int32_t(text.size()));
  std::string stored = StoredText();
  // The lengths can be compared directly because none of these letters is escaped when stored; a
  // longer or shorter text means that a piece was repeated or lost.
  ASSERT_EQ(stored.size(), text.size());
  EXPECT_EQ(stored[0], 'a');
  EXPECT_EQ(stored[kStoryTextUnits], 'b');
  EXPECT_EQ(stored.back(), 'c');
}

// --- Chunks.

class Chunks : public TextInput {
 protected:
  // The bytes of an 8-bit text are passed through the UniChar pointer of the block, and textLength
  // then counts bytes. The encoding tells AddChunk how to take them. The formats used are those of
  // the holder's block, not of the fixture.
  void AddBytes(const std::string& bytes, int32_t encoding) {
    std::memcpy(buffer, bytes.data(), bytes.size());
    holder.block.text = reinterpret_cast<UniChar*>(buffer);
    holder.block.textLength = int32_t(bytes.size());
    holder.block.textEncoding = encoding;
    story.AddChunk(&holder.block);
  }

  BlockHolder holder;
  // AddBytes copies into it without checking the length, so a test must stay within 512 bytes.
  char buffer[512] = {};
};

TEST_F(Chunks, UnicodeChunksPassUnchanged) {
  holder.block.text = holder.task->textBuffer;
  std::u16string text = u"\u00E9\u00E8";
  // For UTF-16 the copy is measured in bytes and textLength in characters, twice as many bytes as
  // characters.
  std::memcpy(holder.block.text, text.data(), text.size() * 2);
  holder.block.textLength = 2;
  holder.block.textEncoding = kUTF16Encoding;
  story.AddChunk(&holder.block);
  // The stored text is UTF-8 with the bytes past ASCII escaped: U+00E9 becomes C3 A9, written
  // "%C3%A9".
  EXPECT_EQ(StoredText(), "%C3%A9%C3%A8");
  EXPECT_EQ(story.forms.size(), 1u);
  // The block's form is where the chunk left it: its last character stored no run.
  EXPECT_EQ(ChangeBitsValue(&holder.block.form), 0u);
  EXPECT_EQ(holder.block.form.txtHint, 1);
}

TEST_F(Chunks, EightBitScriptsAreConverted) {
  AddBytes("caf\x8E", 0);   // Macintosh Roman
  AddBytes("\x80\xE0", 7);  // Macintosh Cyrillic
  // Both chunks are converted to Unicode before they are stored: byte 8E gives U+00E9, bytes 80
  // and E0 give U+0410 and U+0430.
  EXPECT_EQ(StoredText(), "caf%C3%A9%D0%90%D0%B0");
  // Counts characters after the conversion: four from the first chunk and two from the second, not
  // the escaped bytes in the store.
  EXPECT_EQ(story.fCharCount, 6);
}

TEST_F(Chunks, OtherCodePagesAreConvertedToo) {
  AddBytes("\xE9t\xE9", 0x500);  // Western, as the plain-text reader gives it
  EXPECT_EQ(StoredText(), "%C3%A9t%C3%A9");
}

TEST_F(Chunks, AChunkThatDoesNotConvertAddsNothing) {
  AddBytes("\xFF\xFE", 126);  // not UTF-8
  // A chunk with a byte sequence that cannot be converted is dropped whole, without a failure and
  // without moving the character count. The hook is still called, as for an empty call.
  EXPECT_EQ(StoredText(), "<none>");
  EXPECT_EQ(story.fCharCount, 0);
  EXPECT_EQ(story.hooks, 1);
}

// Chunks whose formats were laid as an earlier chunk's (ParamBlock.laidFormats)
// store what they store when nothing is known of them.
class LaidChunks : public ::testing::Test {
 protected:
  // One step on a story: a chunk laid from a laying (with its number, or 0),
  // or one of the calls that change the current runs outside a chunk.
  enum class Step { kChunk, kAddText, kWriteForm };
  struct Action {
    Step step;
    // Also decides the number given to AddChunk: two steps with the same index claim the same
    // formats.
    int laying;  // index into layings
    std::u16string text;
  };

  struct Side {
    // The text pointer is lent from the task of the side's own holder, so two sides played one
    // after the other share no block, buffer or tables.
    Side(StoryDocument* doc) : story(&holder.block, &doc->sheet) {
      holder.block.text = holder.task->textBuffer;
    }
    // Declared before the story, which is constructed with the address of the holder's block.
    BlockHolder holder;
    RecordingStory story;
  };

  LaidChunks() {
    EnsureLanguage();
    for (Layings& l : layings) {
      InitForm(&l.form);
      InitRule(&l.rule);
      InitPage(&l.page, 2);
    }
    // Laying 0 stays plain. Laying 1 differs in the rule, 2 is a bookmark start in the form, and 3
    // differs in both the page and the form, so going from one to another touches different kinds
    // of run.
    layings[1].rule.indentLeft = 720;
    layings[2].form.txtData = kBookmarkStart;
    layings[3].page.pageWidth = 11000;
    layings[3].form.txtFace = 1;
  }

  void Play(Side* side, const std::vector<Action>& actions, bool numbered) {
    // Seeded at each start, so the numbered and the unnumbered side draw the same values and their
    // runs can be compared byte for byte.
    SeedRandom(1802, 9373);
    ParamBlock& block = side->holder.block;
    for (const Action& a : actions) {
      const Layings& l = layings[a.laying];
      switch (a.step) {
        case Step::kChunk:
          // Laid whole, as the importer lays a chunk.
          CopyForm(&block.form, &l.form);
          CopyRule(&block.rule, &l.rule);
          CopyPage(&block.page, &l.page);
          std::memcpy(block.text, a.text.data(), a.text.size() * sizeof(UniChar));
          block.textLength = int32_t(a.text.size());
          block.textEncoding = kUTF16Encoding;
          // The number names the formats just copied in. The 1000 keeps laying 0 apart from the
          // value 0, which means that nothing is known about the formats and that they must be
          // compared in full.
          block.laidFormats = numbered ? uint32_t(1000 + a.laying) : 0;
          side->story.AddChunk(&block);
          // AddChunk takes the number back to 0 once used, since the call has changed the block's
          // formats. The caller has to set it again for each chunk it lays.
          EXPECT_EQ(block.laidFormats, 0u);
          break;
        case Step::kAddText: {
          Form form;
          Rule rule;
          Page page;
          CopyForm(&form, &l.form);
          CopyRule(&rule, &l.rule);
          CopyPage(&page, &l.page);
          // Uses local copies, so the runs of the story move on while the formats in the block
          // stay as the last chunk left them. The 4 becomes the lower half of a table item's tag.
          side->story.AddText(a.text.data(), int32_t(a.text.size()), &form, &rule, &page, 4);
          break;
        }
        case Step::kWriteForm: {
          Form form;
          CopyForm(&form, &l.form);
          // Stores a run directly, without a comparison and without text: the story's current form
          // changes although no chunk was added.
          side->story.WriteFormRun(&form);
          break;
        }
      }
    }
  }

  template <typename Block>
  static void ExpectSameRuns(const std::vector<Block>& fast, const std::vector<Block>& slow,
                             const char* kind) {
    SCOPED_TRACE(kind);
    // An ASSERT inside a helper leaves just the helper; the caller goes on to the next kind of
    // run. It keeps the loop from reading past the shorter list.
    ASSERT_EQ(fast.size(), slow.size());
    for (size_t i = 0; i < fast.size(); i++) {
      EXPECT_EQ(fast[i].position, slow[i].position) << i;
      EXPECT_EQ(ChangeBitsValue(&fast[i]), ChangeBitsValue(&slow[i])) << i;
      // Position and mask are compared first to give a readable message; the comparison of the
      // whole record then catches a difference in the remaining fields.
      EXPECT_EQ(std::memcmp(&fast[i], &slow[i], sizeof(Block)), 0) << i;
    }
  }

  struct Layings {
    Form form;
    Rule rule;
    Page page;
  };
  Layings layings[4];
  StoryDocument doc;
};

TEST_F(LaidChunks, StoreTheRunsOfTheLongWay) {
  const std::u16string cyrillic = u"\u0416";
  const std::u16string table = {char16_t(kTableItem)};
  struct Case {
    const char* name;
    std::vector<Action> actions;
  };
  // Most sequences return to a laying after something has moved the story's runs on. With layings
  // 0, 1, 0 the third chunk must store a rule run to take back the indent of 720; trusting its
  // number because it was seen before would lose that run.
  const std::vector<Case> cases = {
      {"the first chunk of a story", {{Step::kChunk, 0, u"a"}, {Step::kChunk, 0, u"b"}}},
      {"a character that changes the encoding",
       {{Step::kChunk, 0, u"a"}, {Step::kChunk, 0, cyrillic}, {Step::kChunk, 0, u"b"}}},
      {"another laying between",
       {{Step::kChunk, 0, u"a"},
        {Step::kChunk, 1, u"b"},
        {Step::kChunk, 0, u"c"},
        {Step::kChunk, 3, u"d"},
        {Step::kChunk, 0, u"e"}}},
      {"the engine's own characters between",
       {{Step::kChunk, 0, u"a"}, {Step::kAddText, 1, table + u"\r"}, {Step::kChunk, 0, u"b"}}},
      {"a run written between",
       {{Step::kChunk, 0, u"a"}, {Step::kWriteForm, 3, u""}, {Step::kChunk, 0, u"b"}}},
      {"marks laid alike",
       {{Step::kChunk, 2, u"_Toc1"}, {Step::kChunk, 2, u"_Toc1"}, {Step::kChunk, 0, u"a"}}},
      {"an empty chunk between", {{Step::kChunk, 0, u"a"}, {Step::kChunk, 1, u""}, {Step::kChunk, 0, u"b"}}},
      {"items", {{Step::kChunk, 0, table}, {Step::kChunk, 0, u"\r"}, {Step::kChunk, 0, u"\x07"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side fast(&doc);
    Side slow(&doc);
    Play(&fast, c.actions, true);
    Play(&slow, c.actions, false);
    ExpectSameRuns(fast.story.forms, slow.story.forms, "forms");
    ExpectSameRuns(fast.story.rules, slow.story.rules, "rules");
    ExpectSameRuns(fast.story.pages, slow.story.pages, "pages");
    EXPECT_EQ(Content(fast.story.fText), Content(slow.story.fText));
    // The block is an output too: callers read the form that a chunk leaves behind, so the
    // shortcut must leave the same bytes as the full comparison.
    EXPECT_EQ(std::memcmp(&fast.holder.block.form, &slow.holder.block.form, sizeof(Form)), 0);
  }
}

TEST_F(LaidChunks, AChunkLaidAsTheLastOneIsNotComparedWhole) {
  Side side(&doc);
  Play(&side, {{Step::kChunk, 0, u"a"}}, true);
  const int after = side.story.wholeDiffs;
  // One character compared in full costs one call for each of the form, the rule and the page. The
  // first chunk has nothing to be recognized by.
  EXPECT_EQ(after, 3);
  Play(&side, {{Step::kChunk, 0, u"b"}, {Step::kChunk, 0, u"\r"}}, true);
  // Neither a letter nor a paragraph end in the same laying leads to a full comparison. This is
  // the saving that the laying's number is for.
  EXPECT_EQ(side.story.wholeDiffs, after);
  // Another number is compared whole.
  Play(&side, {{Step::kChunk, 1, u"c"}}, true);
  EXPECT_EQ(side.story.wholeDiffs, after + 3);
}

// --- Loading.

class Loading : public TextInput {};

TEST_F(Loading, OneRunLoadsWithItsSentinel) {
  Add(u"abc");
  LoadedStory loaded;
  loaded.Load(story);
  EXPECT_EQ(loaded.Text(), u"abc");
  // One stored run and the sentinel. The sentinel's position is the largest 32-bit value, so code
  // that ends a run where the next one starts needs no special case for the last run.
  ASSERT_EQ(loaded.nForms, 2);
  EXPECT_EQ(loaded.forms[1].position, 0x7FFFFFFF);
  EXPECT_EQ(ChangeBitsValue(&loaded.forms[1]), 0u);
  EXPECT_EQ(ChangeBitsValue(&loaded.forms[0]), ~uint64_t(0));
  EXPECT_EQ(loaded.nRules, 2);
  EXPECT_EQ(loaded.nPages, 2);
  EXPECT_EQ(loaded.rules[1].position, 0x7FFFFFFF);
  EXPECT_EQ(loaded.pages[1].position, 0x7FFFFFFF);
  // No header attributes: the outputs keep what they held.
  EXPECT_EQ(loaded.type, -5);
  EXPECT_STREQ(loaded.name, "unchanged");
}

// A chunk that is a run of its own is cut where its script changes; loaded,
// a bookmark's name is one run again, and a field's instruction is one run
// with the result's pieces after it in their own formats. Marks side by side
// stay marks of their own, whatever their scripts.
TEST_F(Loading, ANameOrAnInstructionInSeveralScriptsLoadsAsOneRun) {
  struct Run {
    int32_t position;
    int32_t txtData;
  };
  struct Chunk {
    int32_t txtData;
    std::u16string text;
  };
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;  // after a plain "a"
    size_t stored;              // runs the story stores, the first one's among them
    std::vector<Run> runs;      // loaded, the first run and the sentinel left out
  };
  const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD";
  const std::u16string chinese = u"\u4F8B\u5B50";
  // In the instruction case the letter is at 0, the eleven characters of HYPERLINK and the quote
  // at 1 to 11, the Chinese at 12 and 13, the quote and brace at 14 and 15. The result starts at
  // 16, a place where no run was stored: loading makes the cut itself.
  const std::vector<Case> cases = {
      {"a bookmark start",
       {{kBookmarkStart, u"ab" + hebrew + u"cd"}, {0, u"x"}},
       5,
       {{1, kBookmarkStart}, {9, 0}}},
      {"a bookmark end", {{kBookmarkEnd, hebrew + u"cd"}, {0, u"x"}}, 4, {{1, kBookmarkEnd}, {7, 0}}},
      {"bookmarks side by side",
       {{kBookmarkStart, u"ab"}, {kBookmarkStart, hebrew}, {0, u"x"}},
       4,
       {{1, kBookmarkStart}, {3, kBookmarkStart}, {7, 0}}},
      {"an instruction",
       {{kFieldRun, u"HYPERLINK \"" + chinese + u"\"{Site"}, {0, u"x"}},
       5,
       {{1, kFieldRun}, {16, kFieldRun}, {20, 0}}},
      {"an instruction ending its chunk",
       {{kFieldRun, u"HYPERLINK \"" + chinese + u"\"{"}, {0, u"x"}},
       5,
       {{1, kFieldRun}, {16, 0}}},
      {"plain text after a name's last script",
       {{kBookmarkStart, u"ab" + hebrew}, {0, hebrew}},
       4,
       {{1, kBookmarkStart}, {7, 0}}},
      {"a result in another script",
       {{kFieldRun, u"HYPERLINK \"x\"{ab" + chinese}, {0, u"x"}},
       4,
       {{1, kFieldRun}, {17, kFieldRun}, {19, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingStory fresh(nullptr, &doc.sheet);
    InitForm(&form);
    form.txtData = 0;
    fresh.AddText(u"a", 1, &form, &rule, &page, 0);
    for (const Chunk& chunk : c.chunks) {
      form.txtData = chunk.txtData;
      fresh.AddText(chunk.text.data(), int32_t(chunk.text.size()), &form, &rule, &page, 0);
    }
    // Makes sure that the text really was cut by script when stored; otherwise the merged result
    // below would prove nothing.
    ASSERT_EQ(fresh.forms.size(), c.stored);
    LoadedStory loaded;
    loaded.Load(fresh);
    // The two more are the run of the plain "a" and the sentinel, which the table leaves out;
    // hence also the index i + 1 below.
    ASSERT_EQ(loaded.nForms, int32_t(c.runs.size()) + 2);
    for (size_t i = 0; i < c.runs.size(); i++) {
      const Form& run = loaded.forms[i + 1];
      EXPECT_EQ(run.position, c.runs[i].position) << i;
      EXPECT_EQ(run.txtData, c.runs[i].txtData) << i;
      // What a left-out piece changed is marked on the run after it.
      if (run.txtHint != loaded.forms[i].txtHint) {
        EXPECT_EQ(HasParam(&run, FormBit::txtHint), 1) << i;
      }
    }
  }
}

// A comment story's header keeps the comment's author, identifier, date and
// initials; initials too long for the name are cut on a whole character, and
// a name that holds no number reads as no date.
TEST(CommentHeaders, WhatIsWrittenReadsBack) {
  CommentHeader comment;
  comment.author = 2;
  comment.id = 41;
  comment.date = 130230932;
  std::snprintf(comment.initials, sizeof comment.initials, "%s", "\u00C5L");
  int32_t type = 0, mark = 0;
  char name[128];
  // The four values are packed into the three that a story header has room for: a type, a mark and
  // a name, where the name holds the date as digits, a space and then the initials.
  WriteCommentHeader(comment, &type, &mark, &name);
  CommentHeader read = ReadCommentHeader(type, mark, name);
  EXPECT_EQ(read.author, 2);
  EXPECT_EQ(read.id, 41);
  EXPECT_EQ(read.date, 130230932);
  EXPECT_STREQ(read.initials, "\u00C5L");

  // Initials longer than the header keeps are cut on a whole character.
  char longer[128] = "1 ";
  while (std::strlen(longer) + 2 < sizeof longer) std::strcat(longer, "\u00C5");
  read = ReadCommentHeader(0, 0, longer);
  EXPECT_EQ(read.date, 1);
  const std::string kept = read.initials;
  // One byte goes to the final zero and one more stays unused, because the two-byte character that
  // would start there does not fit whole.
  EXPECT_EQ(kept.size(), sizeof read.initials - 2);
  EXPECT_EQ(kept, std::string(longer + 2, kept.size()));

  char other[128] = "no date";
  read = ReadCommentHeader(0, kNoCommentId, other);
  // Without a number at the front the date is 0 and nothing is taken off: the whole name is read
  // as the initials.
  EXPECT_EQ(read.date, 0);
  EXPECT_EQ(read.id, kNoCommentId);
  EXPECT_STREQ(read.initials, "no date");
  char unterminated[128];
  // No zero byte in the whole array. The reader has to stop at the size of the array, and it
  // answers an empty header instead of a date made of the first nines.
  std::memset(unterminated, '9', sizeof unterminated);
  read = ReadCommentHeader(0, 0, unterminated);
  EXPECT_EQ(read.date, 0);
  EXPECT_STREQ(read.initials, "");
}

TEST_F(Loading, AStoryWithoutTextFailsBeforeAnyArray) {
  LoadedStory loaded;
  // The text is checked first, so a story without it fails before any run array exists and the
  // caller has nothing to give back.
  EXPECT_EQ(FailCode([&] { loaded.Load(story); }), kInvalid);
  EXPECT_TRUE(loaded.forms.empty());
  EXPECT_TRUE(loaded.rules.empty());
  EXPECT_EQ(loaded.text, nullptr);
}

TEST_F(Loading, AMissingRunKeepsThePreviousValues) {
  // Three runs: the first with all bits, the second with the text colour alone, the third with the
  // style alone. The middle one is taken out below to see what loading makes of the gap.
  Add(u"a");
  form.txtFore = {1000, 2000, 3000};
  Add(u"b");
  form.styleTag = 4;
  Add(u"c");
  ASSERT_EQ(story.forms.size(), 3u);
  EXPECT_EQ(ChangeBitsValue(&story.forms[1]), MaskOf(17));
  xmlNodePtr second = Child(story.fForms->element, "Form001");
  ASSERT_NE(second, nullptr);
  // The element leaves the tree while the count attribute still says three, as in a file with one
  // run missing.
  xmlUnlinkNode(second);
  // The store's attributes and kept text are freed by the store, the rest by
  // the library.
  store::ForgetKept(second);
  store::FreeAttributes(second);
  xmlFreeNode(second);

  LoadedStory loaded;
  loaded.Load(story);
  // Three runs from the count and the sentinel. The missing one still takes up its place, so the
  // runs after it keep their indices.
  ASSERT_EQ(loaded.nForms, 4);
  // The gap is filled with a full copy of the run before, its position and mask included.
  EXPECT_EQ(std::memcmp(&loaded.forms[1], &loaded.forms[0], sizeof(Form)), 0);
  EXPECT_EQ(loaded.forms[2].styleTag, 4);
  EXPECT_EQ(loaded.forms[2].position, 2);
  // The third run stored just its style and is read over the record before it. As that record did
  // not get the colour of the missing run, red is still 0 and not 1000.
  EXPECT_EQ(loaded.forms[2].txtFore.red, 0);
}

TEST_F(Loading, RulesReadBackHaveZerosPastTheirCellsInUse) {
  // Rows of three cells, one and none, each run read over the one before.
  const int16_t counts[] = {3, 1, 0, 2};
  for (int16_t count : counts) {
    rule.rows.rows = count;
    // The width tells both the cell and the row it belongs to: the second cell of the row of three
    // is 2003 wide. A cell left over from another row would show by its last digit.
    for (int16_t i = 0; i < count; i++) rule.rows.cells[i].tcW = {3, int32_t(1000 * (i + 1) + count)};
    // The same rule is used for all four rows, so the cells of a longer row have to be cleared
    // when the count goes down.
    ClearCellsPastCount(&rule.rows);
    Add(u"a");
  }
  LoadedStory loaded;
  loaded.Load(story);
  ASSERT_EQ(loaded.nRules, int32_t(std::size(counts)) + 1);
  // The records as the table holds them, not copies of them.
  ASSERT_EQ(loaded.ruleRuns.RecordCount(), int32_t(std::size(counts)) + 1);
  const Cell zero{};
  for (size_t run = 0; run < std::size(counts); run++) {
    const Rows& rows = loaded.ruleRuns.Record(int32_t(run)).rows;
    EXPECT_EQ(rows.rows, counts[run]) << run;
    for (int16_t i = 0; i < kMaxCells; i++) {
      if (i < counts[run])
        EXPECT_EQ(rows.cells[i].tcW.w, 1000 * (i + 1) + counts[run]) << run << " " << i;
      else
        EXPECT_EQ(std::memcmp(&rows.cells[i], &zero, sizeof(Cell)), 0) << run << " " << i;
    }
  }
}

TEST_F(Loading, RunCountsAreCheckedBeforeTheySizeAnything) {
  Add(u"abc");
  struct Case {
    CStream* container;
    const char* attribute;
    const char* value;
  };
  // Zero, negative and huge counts, and 4, which is more runs than the three characters can start.
  // A count taken at its word would size an array, so it is refused before that.
  const Case cases[] = {
      {story.fForms, "Formz", "0"},          {story.fForms, "Formz", "-3"},
      {story.fForms, "Formz", "2147483647"}, {story.fForms, "Formz", "4"},
      {story.fRules, "Rulez", "1000000000"}, {story.fPages, "Pagez", "-1"},
  };
  for (const Case& c : cases) {
    xmlNodePtr element = c.container->element;
    std::string saved = Attribute(element, c.attribute);
    xmlAttrPtr count = xmlHasProp(element, reinterpret_cast<const xmlChar*>(c.attribute));
    ASSERT_NE(count, nullptr) << c.attribute;
    // The attribute belongs to the store, so its value is replaced through the store's own
    // function and not through the library's.
    ASSERT_TRUE(store::ReplaceValue(count, reinterpret_cast<const xmlChar*>(c.value)));
    LoadedStory loaded;
    EXPECT_EQ(FailCode([&] { loaded.Load(story); }), kInvalid) << c.attribute << " " << c.value;
    // Put back before the next case, so that each load fails because of one wrong count.
    ASSERT_TRUE(store::ReplaceValue(count, reinterpret_cast<const xmlChar*>(saved.c_str())));
  }
  LoadedStory loaded;
  // With the saved counts in place the same story loads, so the failures above came from the
  // counts and from nothing they left behind.
  EXPECT_EQ(FailCode([&] { loaded.Load(story); }), 0);
}

// Every paragraph's formats carry an id of their own, and every run its
// change bits and start: runs alike in all else share a record, so that a
// long story in two paragraph formats, each paragraph ending a section,
// holds a few records however many paragraphs it has. Each run still gives
// back its own id, bits and start.
TEST_F(Loading, ParagraphsAlikeButForTheirIdsShareRecords) {
  constexpr int32_t kParagraphs = 200;
  for (int32_t i = 0; i < kParagraphs; i++) {
    rule.uniqueBits = 1000 + i;
    // Two indents in turn: apart from id, mask and position there are just two different rules in
    // the whole story.
    rule.indentLeft = i % 2 ? 720 : 1440;
    page.uniqueBits = 5000 + i;
    // Each call adds one paragraph character. The new ids alone are enough to store a rule and a
    // page run for it, so 200 of each come out.
    Add(u"p");
  }
  ASSERT_EQ(story.rules.size(), size_t(kParagraphs));
  ASSERT_EQ(story.pages.size(), size_t(kParagraphs));
  LoadedStory loaded;
  loaded.Load(story);
  ASSERT_EQ(loaded.nRules, kParagraphs + 1);
  ASSERT_EQ(loaded.nPages, kParagraphs + 1);
  // The two indents and the sentinel; one page format and the sentinel.
  EXPECT_LE(loaded.ruleRuns.RecordCount(), 3);
  EXPECT_LE(loaded.pageRuns.RecordCount(), 2);
  for (int32_t i = 0; i < kParagraphs; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded.rules[size_t(i)].uniqueBits, 1000 + i);
    EXPECT_EQ(loaded.rules[size_t(i)].position, i);
    EXPECT_EQ(loaded.rules[size_t(i)].indentLeft, i % 2 ? 720 : 1440);
    // The mask is compared with the one recorded at the time of writing: it belongs to the run,
    // not to the shared record, and alternates with the indent after the first run.
    EXPECT_EQ(ChangeBitsValue(&loaded.rules[size_t(i)]), ChangeBitsValue(&story.rules[size_t(i)]));
    EXPECT_EQ(loaded.pages[size_t(i)].uniqueBits, 5000 + i);
    EXPECT_EQ(loaded.pages[size_t(i)].position, i);
  }
}

TEST_F(Loading, HeaderValuesComeBack) {
  StoryDocument other;
  BlockHolder holder;
  CStory story2(&holder.block, &other.sheet, nullptr, nullptr, kHeaderStory, 0, 1);
  story2.AddText(u"x", 1, &form, &rule, &page, 0);
  LoadedStory loaded;
  loaded.Load(story2);
  EXPECT_EQ(loaded.type, 2);
  EXPECT_EQ(loaded.mark, 3);
  EXPECT_STREQ(loaded.name, "Text Box 1");
}

TEST_F(Loading, AnInMemoryStoryLoads) {
  // A story without a document behind it can be written and loaded like the others; no storage is
  // opened and no file is involved.
  CStory memory;
  memory.AddText(u"note", 4, &form, &rule, &page, -1);
  LoadedStory loaded;
  loaded.Load(memory);
  EXPECT_EQ(loaded.Text(), u"note");
  EXPECT_EQ(loaded.nForms, 2);
}

// --- Progress while loading.

TEST(StoryTick, ShowsAtMostEvery80MillisecondsAndPollsEveryTime) {
  StoryDocument doc;
  CStory story(nullptr, &doc.sheet, nullptr, nullptr, kMainStory, -1, 1);
  FakeClock clock(1000);
  FakeProgress progress;
  // Sets the number that the next text will show. The count goes up when a text is shown and not
  // with each call: three calls show 5 and then 6.
  story.fTickCount = 5;
  story.Tick(&progress);
  // 50 milliseconds after the text shown at 1000, so this call only polls for a stop. fTickTime
  // stays at 1000, the time of the last text and not of the last call.
  FakeClock::now = 1050;
  story.Tick(&progress);
  EXPECT_EQ(progress.texts, (std::vector<std::string>{"Preparing to write converted file... [5]"}));
  EXPECT_EQ(progress.polls, 2);
  EXPECT_EQ(story.fTickTime, 1000);
  // 81 milliseconds after the last text, just past the limit of 80.
  FakeClock::now = 1081;
  story.Tick(&progress);
  ASSERT_EQ(progress.texts.size(), 2u);
  EXPECT_EQ(progress.texts[1], "Preparing to write converted file... [6]");
  // Without a progress object nothing is shown or polled, and the call does not fail.
  story.Tick(nullptr);
  EXPECT_EQ(progress.polls, 3);
}

TEST_F(Loading, ReportsProgressFromTheTickBaseAndStopsOnRequest) {
  // Runs at every character: each character differs in its paragraph style.
  for (int i = 0; i < 6; i++) {
    // Both styles change with each character, which gives six Form runs and six Rule runs but a
    // single Page run.
    rule.styleTag = i;
    form.styleTag = i;
    Add(u"x");
  }
  FakeClock clock(10000);
  {
    FakeProgress progress;
    LoadedStory loaded;
    // The base 4 makes the first text show 5: loading goes on counting from where the caller
    // stood.
    loaded.Load(story, &progress, 4);
    // Twelve Form and Rule runs polled; the clock stood still, so one text.
    EXPECT_EQ(progress.polls, 12);
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"Preparing to write converted file... [5]"}));
  }
  {
    // Asks for a stop at the eighth poll, after the six Form runs and during the second Rule run.
    FakeProgress progress(8);
    LoadedStory loaded;
    EXPECT_EQ(FailCode([&] { loaded.Load(story, &progress, 0); }), kSilentAbort);
    EXPECT_EQ(progress.polls, 8);
    // What was read before Stop stays the caller's: every Form run with the
    // sentinel, the first two Rule runs.
    EXPECT_EQ(loaded.nForms, 7);
    EXPECT_EQ(loaded.nRules, 2);
    EXPECT_TRUE(loaded.pages.empty());
  }
}

}  // namespace

namespace {

// --- A story written, saved, parsed and loaded again.

Rule WithoutLevelText(const Rule& rule) {
  // A loaded level text lies in memory of its own, so its address differs from the stored one.
  // Taking the pointer out lets the rest of the record be compared byte by byte.
  Rule copy = rule;
  copy.level.text = nullptr;
  return copy;
}

TEST(StoryRoundTrip, TextAndRunsComeBackAsStored) {
  TempHome home;
  std::string path = home.Join("story.xml");
  EnsureLanguage();
  SeedRandom(1802, 9373);
  BlockHolder holder;
  ParamBlock& block = holder.block;
  block.text = holder.task->textBuffer;

  std::vector<Form> storedForms;
  std::vector<Rule> storedRules;
  std::vector<Page> storedPages;
  {
    // The storage lives in this scope alone: it must be gone, and the file saved, before the path
    // is opened for reading below.
    CStorage storage(path, 1);
    CStream sheet(storage.GetRootStream(), "Sheet000", 1);
    RecordingStory story(&block, &sheet);

    auto unicode = [&](const std::u16string& text) {
      // Both lambdas copy into the task's text buffer and leave the formats of the block as they
      // are, so a format set once stays in force for the chunks that follow.
      std::memcpy(block.text, text.data(), text.size() * 2);
      block.textLength = int32_t(text.size());
      block.textEncoding = kUTF16Encoding;
      story.AddChunk(&block);
    };
    auto bytes = [&](const std::string& text, int32_t encoding) {
      std::memcpy(block.text, text.data(), text.size());
      block.textLength = int32_t(text.size());
      block.textEncoding = encoding;
      story.AddChunk(&block);
    };

    block.form.txtSize = 24;
    block.form.txtFore = {0xFFFF, 0, 0};
    block.rule.indentLeft = 720;
    block.page.columns = 2;
    unicode(u"Hello ");
    block.form.txtFace = 1;
    bytes("caf\x8E", 0);
    unicode(u"\r");
    block.rule.justification = 1;
    block.rule.spaceAfter = 120;
    unicode(u"next");
    CPicture picture;
    picture.fType = 9;
    picture.fRect = {0, 0, 100, 200};
    block.form.picData = &picture;
    unicode(std::u16string(1, char16_t(0x01)));
    // The story has stored the picture and let go of the pointer, so "end" below does not carry
    // it.
    EXPECT_EQ(block.form.picData, nullptr);
    block.page.pageWidth = 15840;
    block.page.pageHeight = 12240;
    unicode(u"end");

    // The writers registered the colours of the runs in the block's table.
    ColorRGB red = {0xFFFF, 0, 0};
    EXPECT_GE(FindColor(&red, &block), 1);

    storedForms = story.forms;
    storedRules = story.rules;
    storedPages = story.pages;
  }
  // Only the runs that changed were stored.
  ASSERT_EQ(storedForms.size(), 4u);
  ASSERT_EQ(storedRules.size(), 2u);
  ASSERT_EQ(storedPages.size(), 2u);
  EXPECT_EQ(storedForms[1].position, 6);
  EXPECT_EQ(storedForms[2].position, 15);
  EXPECT_EQ(storedForms[2].txtType, 0x10001);
  EXPECT_EQ(storedForms[3].position, 16);
  EXPECT_EQ(storedRules[1].position, 11);
  EXPECT_EQ(storedPages[1].position, 16);
  // Turning on the face is the one difference at place 6. The word came in another encoding, but
  // after the conversion nothing else in the form has changed.
  EXPECT_EQ(ChangeBitsValue(&storedForms[1]), MaskOf(13));

  CStorage parsed(path, 0);
  CStream sheet(parsed.GetRootStream(), "Sheet000", 0);
  CStory story(nullptr, &sheet, nullptr, nullptr, kMainStory, -1, 0);
  LoadedStory loaded;
  loaded.Load(story);
  EXPECT_EQ(loaded.Text(),
            u"Hello caf\u00E9\rnext\x01"
            u"end");
  // One more than was stored of each kind, for the sentinel. The loops below run over the stored
  // runs and so leave it out.
  ASSERT_EQ(loaded.nForms, 5);
  ASSERT_EQ(loaded.nRules, 3);
  ASSERT_EQ(loaded.nPages, 3);
  for (size_t i = 0; i < storedForms.size(); i++) {
    EXPECT_EQ(std::memcmp(&loaded.forms[i], &storedForms[i], sizeof(Form)), 0)
        << i << ": " << ::testing::PrintToString(loaded.forms[i]) << " vs "
        << ::testing::PrintToString(storedForms[i]);
  }
  for (size_t i = 0; i < storedRules.size(); i++) {
    Rule a = WithoutLevelText(loaded.rules[i]);
    Rule b = WithoutLevelText(storedRules[i]);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(Rule)), 0)
        << i << ": " << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b);
  }
  for (size_t i = 0; i < storedPages.size(); i++) {
    EXPECT_EQ(std::memcmp(&loaded.pages[i], &storedPages[i], sizeof(Page)), 0)
        << i << ": " << ::testing::PrintToString(loaded.pages[i]) << " vs "
        << ::testing::PrintToString(storedPages[i]);
  }
  // The lower half of the item tag is the number under which the picture was stored, which leads
  // from the loaded run back to its element.
  CPicture* back = story.ReadPicture(storedForms[2].txtType & 0xFFFF);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetType(), 9);
  Dispose(&back);
}

}  // namespace

namespace {

TEST(StoryRoundTrip, LevelTextsLoadOncePerRunThatStoredOne) {
  EnsureLanguage();
  StoryDocument doc;
  CStory story(nullptr, &doc.sheet, nullptr, nullptr, kMainStory, -1, 1);
  Form form;
  Rule rule;
  Page page;
  InitForm(&form);
  InitRule(&rule);
  InitPage(&page, 2);
  UniChar first[] = u"1.";
  UniChar second[] = u"a)";
  rule.level = {1, 0, 0, 0, "Symbol", 2, first};
  story.AddText(u"ab", 2, &form, &rule, &page, 0);
  rule.indentLeft = 360;  // a new run that shares the level text
  story.AddText(u"c", 1, &form, &rule, &page, 0);
  // A different pointer and a different level number, so this run stores a level text of its own.
  rule.level.text = second;
  rule.level.ilvl = 1;
  story.AddText(u"d", 1, &form, &rule, &page, 0);

  LoadedStory loaded;
  loaded.Load(story);
  ASSERT_EQ(loaded.nRules, 4);
  ASSERT_NE(loaded.rules[0].level.text, nullptr);
  EXPECT_EQ(std::u16string(loaded.rules[0].level.text, 2), u"1.");
  // The same pointer, not just the same wording. Runs that did not store a text share the one
  // loaded before, so freeing the text of each rule by itself would free a block twice.
  EXPECT_EQ(loaded.rules[1].level.text, loaded.rules[0].level.text);
  EXPECT_EQ(loaded.rules[1].indentLeft, 360);
  ASSERT_NE(loaded.rules[2].level.text, nullptr);
  EXPECT_NE(loaded.rules[2].level.text, loaded.rules[1].level.text);
  EXPECT_EQ(std::u16string(loaded.rules[2].level.text, 2), u"a)");
  EXPECT_EQ(loaded.rules[2].level.ilvl, 1);
  // LoadedStory frees them with FreeRuleRuns: each block once.
}

}  // namespace

namespace {

// Once the runs are kept as their text, a story writes a record equal to one
// it wrote a moment before from the text that one gave, and reads a run from
// the record it read before from the same text over the same record.
class KeptRuns : public ::testing::Test {
 protected:
  KeptRuns() { EnsureLanguage(); }
  // The limit is global to the process. It is put back here as well, so that a test which stops
  // early at an ASSERT does not change how later tests keep their entries.
  ~KeptRuns() override { SetEntriesKeptAfter(kEntriesKeptAfter); }

  static std::string ReadBack(const std::string& path) {
    // Opened in binary mode so that the bytes come back as saved, without a translation of line
    // ends, for the comparison of whole files.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Stores one character per rule into path, the runs kept as their text when
  // keep is set; answers the saved file and the rules as they were stored.
  std::string Write(const char* name, const std::vector<Rule>& rules, bool keep, std::vector<Rule>* stored) {
    // With 0 entries are kept as their text from the first one on; the other value is the usual
    // limit. It is set before the storage is made, so it holds for the whole file.
    SetEntriesKeptAfter(keep ? 0 : kEntriesKeptAfter);
    std::string path = home.Join(name);
    {
      CStorage storage(path, 1);
      CStream sheet(storage.GetRootStream(), "Sheet000", 1);
      RecordingStory story(&holder.block, &sheet);
      Form form;
      Page page;
      InitForm(&form);
      InitPage(&page, 2);
      for (const Rule& each : rules) {
        // AddText writes the mask and position into the rule it is given, so each character gets a
        // copy and the caller's list stays usable for the second file.
        Rule rule = each;
        story.AddText(u"x", 1, &form, &rule, &page, 0);
      }
      *stored = story.rules;
    }
    // Read after the inner scope has ended, as the file is complete only once the storage is gone.
    return ReadBack(path);
  }

  // Loads the story of the file saved last, whose tree the storage takes
  // with its entries still kept.
  void Load(const std::string& path, LoadedStory* loaded) {
    CStorage parsed(path, 0);
    CStream sheet(parsed.GetRootStream(), "Sheet000", 0);
    CStory story(nullptr, &sheet, nullptr, nullptr, kMainStory, -1, 0);
    loaded->Load(story);
  }

  static Rule RuleOf(int32_t indentLeft, int16_t spaceAfter) {
    Rule rule;
    InitRule(&rule);
    rule.indentLeft = indentLeft;
    rule.spaceAfter = spaceAfter;
    return rule;
  }

  // The runs written and read with and without keeping are the same.
  void ExpectSameWithKeeping(const std::vector<Rule>& rules) {
    std::vector<Rule> plainRuns, keptRuns;
    std::string plain = Write("plain.xml", rules, false, &plainRuns);
    std::string kept = Write("kept.xml", rules, true, &keptRuns);
    // Keeping may change how the runs are held in memory but not one byte of the saved file.
    EXPECT_EQ(kept, plain);
    ASSERT_EQ(keptRuns.size(), rules.size());
    LoadedStory loaded;
    Load(home.Join("kept.xml"), &loaded);
    ASSERT_EQ(loaded.nRules, int32_t(rules.size()) + 1);  // and the sentinel
    for (size_t i = 0; i < rules.size(); i++) {
      EXPECT_EQ(loaded.rules[i].position, int32_t(i));
      // Compared with the records as the story wrote them, so a text read from memory must give
      // the mask and unused bytes exactly too.
      EXPECT_EQ(std::memcmp(&loaded.rules[i], &keptRuns[i], sizeof(Rule)), 0)
          << i << ": " << ::testing::PrintToString(loaded.rules[i]) << " vs "
          << ::testing::PrintToString(keptRuns[i]);
    }
  }

  TempHome home;
  BlockHolder holder;
};

TEST_F(KeptRuns, AlternatingRecordsAreSavedAndLoadedAsWithoutKeeping) {
  // From the third character on, each record equals the one written two before it, which is the
  // case where an earlier text can be used again.
  Rule a = RuleOf(100, 0), b = RuleOf(200, 120);
  ExpectSameWithKeeping({a, b, a, b, a, b, a});
}

TEST_F(KeptRuns, ARunOfTheSameTextOverAnotherRecordKeepsWhatThatRecordHeld) {
  // The second and fourth runs store only the indent, and are read over
  // records whose space after differs.
  ExpectSameWithKeeping({RuleOf(1, 5), RuleOf(2, 5), RuleOf(1, 7), RuleOf(2, 7)});
  std::string kept = ReadBack(home.Join("kept.xml"));
  auto body = [&](const char* name) {
    size_t at = kept.find(std::string("<") + name + " ");
    EXPECT_NE(at, std::string::npos) << name;
    size_t end = kept.find(std::string("</") + name + ">", at);
    std::string run = kept.substr(at + std::strlen(name) + 1, end == std::string::npos ? 0 : end - at);
    // Takes the place out of the run's text before the comparison, since the two runs stand at 1
    // and 3. The 16 is the length of the attribute name with its equals sign and opening quote, so
    // the search finds the closing quote.
    size_t position = run.find("XRule_position=\"");
    return position == std::string::npos ? run : run.erase(position, run.find('"', position + 16) - position);
  };
  // The two texts are equal, though the loaded records differ with a space after of 5 and of 7. A
  // reader that reused the result for equal text without looking at the record under it would give
  // the wrong spacing.
  EXPECT_EQ(body("Rule001"), body("Rule003"));
}

TEST_F(KeptRuns, AStoryWritingARecordAgainEntersItsColoursInFreshTables) {
  Rule rule = RuleOf(100, 0);
  rule.borderTop.borderTint = {0x1234, 0x5678, 0x9ABC};
  std::vector<Rule> stored;
  Write("first.xml", {rule, RuleOf(200, 0)}, true, &stored);
  // The next conversion's tables, at the same place.
  FreeParamBlock(&holder.block);
  InitParamBlock(holder.task, &holder.block);
  EXPECT_EQ(FindColor(&rule.borderTop.borderTint, &holder.block), -1);
  Write("second.xml", {rule, RuleOf(200, 0)}, true, &stored);
  // The second story writes a rule that is already known as text. Its colour must get into the new
  // table all the same, or the saved story would have a colour that the table lacks.
  EXPECT_GE(FindColor(&rule.borderTop.borderTint, &holder.block), 1);
}

// Many small stories (notes, comments, one-cell tables) begin alike: the
// first runs of each after the first share the text that the first gave,
// and every story saves and loads as without keeping.
TEST_F(KeptRuns, StoriesOfADocumentShareTheTextOfTheirEqualRuns) {
  constexpr int32_t kStories = 3;
  auto child = [](const xmlNode* parent, const char* name) -> const xmlNode* {
    // A null parent gives an empty loop and a null answer, so the calls can be nested below
    // without a check at each level.
    for (const xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
      if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0)
        return node;
    return nullptr;
  };
  const char* const names[] = {"plain.xml", "kept.xml"};
  for (int keep = 0; keep < 2; keep++) {
    SetEntriesKeptAfter(keep ? 0 : kEntriesKeptAfter);
    CStorage storage(home.Join(names[keep]), 1);
    CStream sheet(storage.GetRootStream(), "Sheet000", 1);
    for (int32_t number = 0; number < kStories; number++) {
      CStory story(&holder.block, &sheet, nullptr, nullptr, kCommentStory, number, 1);
      Form form;
      Rule rule = RuleOf(100, 0);
      Page page;
      InitForm(&form);
      InitPage(&page, 2);
      form.txtFore = {0x1234, 0x5678, 0x9ABC};
      story.AddText(u"ab", 2, &form, &rule, &page, 0);
    }
    // The storage of the first pass has no kept runs to look at; it serves for the file that the
    // second one is compared with.
    if (!keep) continue;
    const struct {
      const char* container;
      const char* run;
    } runs[] = {{"FORM", "Form000"}, {"RULE", "Rule000"}, {"PAGE", "Page000"}};
    // The first story is left out: its runs give the text that these two share.
    for (const char* name : {"commentStory0001", "commentStory0002"}) {
      for (const auto& run : runs) {
        SCOPED_TRACE(std::string(name) + " " + run.run);
        int32_t position = -1;
        EXPECT_NE(KeptShapeOf(child(child(child(sheet.element, name), run.container), run.run), &position),
                  nullptr);
        // The place is kept apart from the shared text, as runs with equal text may stand at
        // different places. Here it replaces the -1 set before.
        EXPECT_EQ(position, 0);
      }
    }
  }
  const std::string plain = ReadBack(home.Join("plain.xml"));
  EXPECT_EQ(ReadBack(home.Join("kept.xml")), plain);

  CStorage parsed(home.Join("kept.xml"), 0);
  CStream sheet(parsed.GetRootStream(), "Sheet000", 0);
  for (int32_t number = 0; number < kStories; number++) {
    SCOPED_TRACE(number);
    CStory story(nullptr, &sheet, nullptr, nullptr, kCommentStory, number, 0);
    LoadedStory loaded;
    loaded.Load(story);
    EXPECT_EQ(loaded.Text(), u"ab");
    ASSERT_EQ(loaded.nForms, 2);
    ASSERT_EQ(loaded.nRules, 2);
    ASSERT_EQ(loaded.nPages, 2);
    EXPECT_EQ(loaded.forms[0].txtFore.red, 0x1234);
    EXPECT_EQ(loaded.rules[0].indentLeft, 100);
    EXPECT_EQ(loaded.rules[0].position, 0);
  }
}

TEST_F(KeptRuns, RecordsWithLevelTextsAreWrittenWhole) {
  UniChar mine[] = u"Qz";
  UniChar other[] = u"Ok";
  // The two rules differ in indent and in level text and are written in turn, so the records
  // repeat as in the test of alternating records.
  Rule a = RuleOf(100, 0), b = RuleOf(200, 0);
  a.level = {1, 0, 0, 0, "Symbol", 2, mine};
  b.level = {1, 0, 0, 0, "Symbol", 2, other};
  SetEntriesKeptAfter(0);
  std::string path = home.Join("levels.xml");
  {
    CStorage storage(path, 1);
    CStream sheet(storage.GetRootStream(), "Sheet000", 1);
    CStory story(&holder.block, &sheet, nullptr, nullptr, kMainStory, -1, 1);
    Form form;
    Page page;
    InitForm(&form);
    InitPage(&page, 2);
    for (int i = 0; i < 5; i++) {
      // The text changes where it stands; the record does not.
      if (i == 4) mine[0] = u'W';
      Rule rule = i % 2 ? b : a;
      story.AddText(u"x", 1, &form, &rule, &page, 0);
    }
  }
  std::string kept = ReadBack(path);
  size_t last = kept.find("<Rule004 ");
  ASSERT_NE(last, std::string::npos) << kept;
  EXPECT_NE(kept.find("Wz", last), std::string::npos) << kept.substr(last);
  // Searched from the last run on, because the first and third runs rightly hold "Qz".
  EXPECT_EQ(kept.find("Qz", last), std::string::npos) << kept.substr(last);
}

}  // namespace

namespace {

// --- Runs kept as their text from the start: the text is what the element
// written the long way is saved as, it counts as many attributes toward the
// tree's size, it enters the same colours, and it loads as that element does.

// A story that records each stored run with the attributes the tree counted
// for it.
class CountingStory : public CStory {
 public:
  CountingStory(ParamBlock* block, CStream* parent)
      : CStory(block, parent, nullptr, nullptr, kMainStory, -1, 1) {}

  template <typename Block>
  struct Stored {
    // The block as it stood after the base method had written it, with its final mask and
    // position.
    Block block;
    int64_t counted;
  };

  void WriteFormRun(Form* form) override {
    // The tally is read before and after the base call; the difference is what this one run added
    // to the tree's count.
    int64_t before = Counted();
    CStory::WriteFormRun(form);
    forms.push_back({*form, Counted() - before});
  }
  void WriteRuleRun(Rule* rule) override {
    int64_t before = Counted();
    CStory::WriteRuleRun(rule);
    rules.push_back({*rule, Counted() - before});
  }
  void WritePageRun(Page* page) override {
    int64_t before = Counted();
    CStory::WritePageRun(page);
    pages.push_back({*page, Counted() - before});
  }

  // Reads the tally that the store holds for the document, so it covers the whole tree. Only
  // differences between two readings say something about a run.
  int64_t Counted() const { return store::StateOf(fStory->element->doc, true)->attributes; }

  std::vector<Stored<Form>> forms;
  std::vector<Stored<Rule>> rules;
  std::vector<Stored<Page>> pages;
};

// The colours the cases use, so that both tables can be asked for each.
constexpr ColorRGB kPalette[] = {{0xFFFF, 0, 0},      {0, 0x8000, 0},      {0x1234, 0x5678, 0x9ABC},
                                 {0x0101, 0x0202, 0}, {0xAAAA, 0, 0xBBBB}, {0, 0, 0x4444},
                                 {0x7777, 0x7777, 0}, {0x3333, 0, 0x3333}};

// These are variables and not literals, because level.text is a pointer to characters that are not
// constant and the steps need an address that outlives them. Being one array each, they also keep
// one address through a whole case.
UniChar gFirstLevelText[] = u"1.";
UniChar gSecondLevelText[] = u"(a)";

struct TextRunCase {
  const char* name;
  // Each step changes the formats; a character is then added with them.
  std::vector<std::function<void(Form&, Rule&, Page&)>> steps;
  // Rule runs written as elements (a level text is content, which no kept
  // text holds), by index.
  std::vector<size_t> ruleElements;
};

// Lets the test framework name the case in its messages instead of printing the bytes of the
// structure.
void PrintTo(const TextRunCase& test, std::ostream* out) { *out << test.name; }

void SetText(char* field, size_t size, const std::string& text) {
  // The whole field is cleared first, so that a shorter text leaves nothing of a longer one behind
  // it. The copy stops one byte short of the size: a 32-byte entry takes at most 31 bytes and
  // stays terminated.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The steps of a case add up, as one form, rule and page go through them all. The first step
// stores a run of each kind, and each later one must change just one kind of block, or the number
// of runs that the test expects is wrong.
const TextRunCase kTextRunCases[] = {
    {"CharacterFormats",
     {[](Form& f, Rule&, Page&) {
        f.txtSize = 24;
        f.txtFore = kPalette[0];
      },
      [](Form& f, Rule&, Page&) {
        f.txtFace = 1;
        f.txtBack = kPalette[1];
      },
      [](Form& f, Rule&, Page&) {
        f.border = {10, 1, kPalette[2], 4};
        f.shading = {1020, kPalette[3], kPalette[4]};
        f.underlineColor = kPalette[5];
      },
      [](Form& f, Rule&, Page&) { f.txtFore = kPalette[1]; }},
     {}},
    {"FieldsAndDropDowns",
     {[](Form& f, Rule&, Page&) {
        f.fieldType = 5;
        SetText(f.field.fldData, sizeof f.field.fldData, " FORMDROPDOWN ");
        f.ffData.dd_listEntryNum = 3;
        for (int i = 0; i < 3; i++) SetText(f.ffData.dd_listEntry[i], 32, "entry " + std::to_string(i));
        SetText(f.ffData.name, sizeof f.ffData.name, "Choice");
      },
      [](Form& f, Rule&, Page&) { SetText(f.ffData.dd_listEntry[1], 32, "changed"); },
      [](Form& f, Rule&, Page&) { f.fieldType = 0; },
      [](Form& f, Rule&, Page&) { f.ffData.dd_listEntryNum = 2; },
      [](Form& f, Rule&, Page&) {
        // A count past the entries the record holds, which reading cuts.
        f.fieldType = 5;
        f.ffData.dd_listEntryNum = 20;
      }},
     {}},
    {"TextsThatSavingEscapes",
     {[](Form& f, Rule&, Page&) {
        // Quotes, angle brackets, the ampersand, white space characters and the percent sign are
        // all changed or escaped somewhere on the way to the file, so the kept text has to treat
        // each as the writer of elements does.
        SetText(f.field.fldData, sizeof f.field.fldData, "a \"quoted\" <b> & 'c'\t\r\n caf\xC3\xA9 100%");
        SetText(f.ffData.ti_defaultText, sizeof f.ffData.ti_defaultText, "<&>");
      },
      [](Form& f, Rule&, Page&) {
        // Escaped, longer than a value the text view reads where it stands.
        SetText(f.field.fldData, sizeof f.field.fldData, std::string(300, '"') + std::string(200, '\xE9'));
      },
      [](Form& f, Rule&, Page&) { SetText(f.field.fldData, sizeof f.field.fldData, "plain"); }},
     {}},
    {"ParagraphParts",
     {[](Form&, Rule& r, Page&) {
        r.frame.width = 2000;
        r.frame.dropcapLines = 3;
        r.tabs.count = 3;
        for (int16_t i = 0; i < 3; i++) r.tabs.tab[i] = {int16_t(i % 2), 1, int16_t(720 * (i + 1)), 0};
        r.borderTop = {10, 1, kPalette[2], 4};
        r.borderBetween = {5, 3, kPalette[6], 0};
        r.shading = {1020, kPalette[3], kPalette[7]};
      },
      [](Form&, Rule& r, Page&) { r.tabs.count = 1; }, [](Form&, Rule& r, Page&) { r.justification = 2; }},
     {}},
    {"TableRows",
     {[](Form&, Rule& r, Page&) {
        r.rows.rows = 2;
        // Grid, default cell, cell shading and cell borders lie at different depths of the rule.
        // Each part with a colour takes another one from the palette, so a part that was skipped
        // shows in the colour tables.
        r.rows.tblGrid.numOfColumns = 2;
        r.rows.tblGrid.columnRightPos[0] = 3000;
        r.rows.tblGrid.columnRightPos[1] = 6000;
        r.rows.tblBorders.top = {8, 1, kPalette[5], 0};
        r.rows.defaultCell.shd = {1020, kPalette[0], kPalette[1]};
        r.rows.cells[0].shd = {1020, kPalette[2], kPalette[3]};
        r.rows.cells[1].tcW = {3, 3000};
        r.rows.cells[1].tcBorders.left = {4, 1, kPalette[4], 0};
      },
      [](Form&, Rule& r, Page&) {
        r.rows.rows = 3;
        r.rows.cells[2].shd = {1020, kPalette[6], kPalette[7]};
      },
      [](Form&, Rule& r, Page&) {
        // The cells past the count are zeros, as in every Rule.
        r.rows.rows = 1;
        // Clears cells 1 and 2, the ones that the step before had in use and the new count of 1
        // leaves out.
        std::memset(&r.rows.cells[1], 0, 2 * sizeof(Cell));
      }},
     {}},
    {"LevelTexts",
     {[](Form&, Rule& r, Page&) { r.level = {1, 0, 360, 0, "Symbol", 2, gFirstLevelText}; },
      [](Form&, Rule& r, Page&) { r.indentLeft = 720; },
      [](Form&, Rule& r, Page&) {
        // No text of its own: read over the one before, which has one.
        r.level.text = nullptr;
        r.level.textLength = 0;
        r.level.ilvl = 1;
      },
      [](Form&, Rule& r, Page&) {
        // Another text makes this run, index 3, an element, like the first one, index 0. The step
        // after it changes just the spacing and keeps the pointer, so that run stores no level
        // text and can be kept as text again.
        r.level.text = gSecondLevelText;
        r.level.textLength = 3;
      },
      [](Form&, Rule& r, Page&) { r.spaceAfter = 120; }},
     {0, 3}},
    {"PageParts",
     {[](Form&, Rule&, Page& p) {
        p.columns = 2;
        p.columnsDesc.columnWidth[0] = 4000;
        p.columnsDesc.columnSpace[0] = 720;
        p.lineNumber = {1, 5, 1, 360, 1};
        p.footnote.hasNotes = 1;
        SetText(p.footnote.separator, sizeof p.footnote.separator, "<sep & \"rule\">");
        p.borderTop = {10, 1, kPalette[6], 4};
      },
      [](Form&, Rule&, Page& p) {
        p.endnote.hasNotes = 1;
        p.pageNumber.startAt = 3;
        p.borderLeft = {10, 1, kPalette[7], 4};
      },
      [](Form&, Rule&, Page& p) { p.pageWidth = 15840; }},
     {}},
};

class RunsAsText : public ::testing::TestWithParam<TextRunCase> {
 protected:
  RunsAsText() { EnsureLanguage(); }

  // The text an element written the long way with block, under name, is
  // kept as, and the attributes the tree counted for it; the colours go into
  // the reference tables.
  template <typename Block, typename Writer>
  std::string LongWay(const char* name, const Block& block, Writer write, int64_t* counted) {
    // The element goes into a sheet of the reference document under the same name, so that name
    // and attributes come out as in the story's own run.
    CStream element(&reference.sheet, name, 1);
    store::StoreState* state = store::StateOf(element.element->doc, true);
    const int64_t before = state->attributes;
    EXPECT_EQ(write(&element, &block, &referenceTables.block), 0);
    *counted = state->attributes - before;
    // The limit is lowered around Keep alone. The element has been written attribute by attribute
    // before that, and this call turns the finished element into its text.
    SetEntriesKeptAfter(0);
    element.Keep();
    SetEntriesKeptAfter(kEntriesKeptAfter);
    const std::string* text = KeptTextOf(element.element);
    // A marker instead of a null pointer, so that an element which was not kept shows as a
    // mismatch of texts and does not end the test.
    return text ? *text : "<not kept>";
  }

  // Compares each stored run with the element written the long way.
  template <typename Block, typename Writer>
  void ExpectLongWayTexts(const std::vector<CountingStory::Stored<Block>>& stored, CStream* container,
                          const char* format, Writer write, const std::vector<size_t>& elements) {
    for (size_t i = 0; i < stored.size(); i++) {
      char name[32];
      FormatText(name, sizeof name, format, int(i));
      SCOPED_TRACE(name);
      xmlNodePtr run = Child(container->element, name);
      ASSERT_NE(run, nullptr);
      int64_t counted = 0;
      // Called for runs that stay elements too, since it also enters their colours in the
      // reference tables; leaving them out would shift the numbers compared later.
      std::string expected = LongWay(name, stored[i].block, write, &counted);
      // The container's count is one more attribute.
      EXPECT_EQ(stored[i].counted, counted + 1);
      const bool element = std::find(elements.begin(), elements.end(), i) != elements.end();
      const std::string* text = KeptTextOf(run);
      if (element) {
        // A run with a level text has content besides its attributes and must still be an element.
        EXPECT_EQ(text, nullptr);
      } else {
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, expected);
      }
    }
  }

  static void Load(const std::string& path, LoadedStory* loaded) {
    CStorage parsed(path, 0);
    CStream sheet(parsed.GetRootStream(), "Sheet000", 0);
    CStory story(nullptr, &sheet, nullptr, nullptr, kMainStory, -1, 0);
    loaded->Load(story);
  }

  TempHome home;
  BlockHolder tables;
  // A second set of tables, filled by the reference writer alone, so that the colours entered by
  // both ways can be compared afterwards.
  BlockHolder referenceTables;
  StoryDocument reference;
};

TEST_P(RunsAsText, SaveCountColourAndLoadAsTheirElements) {
  const TextRunCase& test = GetParam();
  std::string path = home.Join("runs.xml");
  std::string copy = home.Join("parsed.xml");
  {
    CStorage storage(path, 1);
    CStream sheet(storage.GetRootStream(), "Sheet000", 1);
    CountingStory story(&tables.block, &sheet);
    Form form;
    Rule rule;
    Page page;
    InitForm(&form);
    InitRule(&rule);
    InitPage(&page, 2);
    for (const auto& step : test.steps) {
      step(form, rule, page);
      story.AddText(u"x", 1, &form, &rule, &page, 0);
    }
    // Three runs for the first step and one for each step after it: three steps give five runs.
    ASSERT_EQ(story.forms.size() + story.rules.size() + story.pages.size(), test.steps.size() + 2);
    // The reference enters colours kind by kind, the story character by character. The numbers
    // still agree, because the palette colours of a case all lie in one kind of block.
    ExpectLongWayTexts(story.forms, story.fForms, "Form%03d",
                       [](CStream* e, const Form* b, ParamBlock* t) { return WriteForm(e, b, t); }, {});
    ExpectLongWayTexts(
        story.rules, story.fRules, "Rule%03d",
        [](CStream* e, const Rule* b, ParamBlock* t) { return WriteRule(e, b, t); }, test.ruleElements);
    ExpectLongWayTexts(story.pages, story.fPages, "Page%03d",
                       [](CStream* e, const Page* b, ParamBlock* t) { return WritePage(e, b, t); }, {});
  }
  // The same colours, in the same order.
  EXPECT_EQ(tables.block.colors->GetCount(), referenceTables.block.colors->GetCount());
  for (const ColorRGB& color : kPalette) {
    ColorRGB asked = color;
    EXPECT_EQ(FindColor(&asked, &tables.block), FindColor(&asked, &referenceTables.block));
  }

  // Parsed from a copy, every run is an element; the storage that takes the
  // saved tree reads the kept texts.
  std::filesystem::copy_file(path, copy);
  LoadedStory fromText, fromElements;
  Load(path, &fromText);
  Load(copy, &fromElements);
  ASSERT_EQ(fromText.Text(), fromElements.Text());
  ASSERT_EQ(fromText.nForms, fromElements.nForms);
  ASSERT_EQ(fromText.nRules, fromElements.nRules);
  ASSERT_EQ(fromText.nPages, fromElements.nPages);
  // Runs up to nForms and so includes the sentinel, which must be the same by both ways.
  for (int32_t i = 0; i < fromText.nForms; i++) {
    EXPECT_EQ(std::memcmp(&fromText.forms[i], &fromElements.forms[i], sizeof(Form)), 0)
        << i << ": " << ::testing::PrintToString(fromText.forms[i]) << " vs "
        << ::testing::PrintToString(fromElements.forms[i]);
  }
  for (int32_t i = 0; i < fromText.nRules; i++) {
    const Level& a = fromText.rules[i].level;
    const Level& b = fromElements.rules[i].level;
    // Both must have a level text or both none. The texts are then compared by their characters,
    // as each load has its own memory for them, and the pointers are taken out for the comparison
    // of the record.
    ASSERT_EQ(a.text == nullptr, b.text == nullptr) << i;
    if (a.text) {
      EXPECT_EQ(std::u16string(a.text, size_t(a.textLength)), std::u16string(b.text, size_t(b.textLength)))
          << i;
    }
    Rule x = WithoutLevelText(fromText.rules[i]);
    Rule y = WithoutLevelText(fromElements.rules[i]);
    EXPECT_EQ(std::memcmp(&x, &y, sizeof(Rule)), 0)
        << i << ": " << ::testing::PrintToString(x) << " vs " << ::testing::PrintToString(y);
  }
  for (int32_t i = 0; i < fromText.nPages; i++) {
    EXPECT_EQ(std::memcmp(&fromText.pages[i], &fromElements.pages[i], sizeof(Page)), 0)
        << i << ": " << ::testing::PrintToString(fromText.pages[i]) << " vs "
        << ::testing::PrintToString(fromElements.pages[i]);
  }
}

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RunsAsText, ::testing::ValuesIn(kTextRunCases),
                         [](const ::testing::TestParamInfo<TextRunCase>& info) { return info.param.name; });

}  // namespace
