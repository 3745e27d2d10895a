// The record texts a style table remembers: a record written or read again
// through them gives what writing or reading it afresh gives, whatever the
// entries held before, and only an equal record or text is served from them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/OCommon.h"
#include "model/OFieldDescriptions.h"
#include "model/OStorage.h"
#include "records/OStoryForm.h"
#include "records/OStoryPage.h"
#include "records/OStoryRecordTexts.h"
#include "records/OStoryRule.h"

namespace {

constexpr char kRoot[] = "STYLE000";
constexpr char kChild[] = "styleForm";

int16_t WriteOne(CTextView* view, const Form* form) { return WriteForm(view, form); }
int16_t ReadOne(CTextView* view, Form* form) { return ReadForm(view, form); }
int16_t WriteOne(CTextView* view, const Rule* rule) { return WriteRule(view, rule); }
int16_t ReadOne(CTextView* view, Rule* rule) { return ReadRule(view, rule); }

// The root's text with the record as its one child, written afresh or through
// texts; failed says whether the text is whole.
template <typename Block>
std::string Written(const Block& block, CRecordTexts<Block>* texts, bool* failed, const char* name = kChild) {
  std::string text;
  *failed = false;
  {
    CTextView root(&text, kRoot, failed);
    if (texts) {
      auto write = [name](CTextView* parent, const Block* b) {
        CTextView child(parent, name, 1);
        return WriteOne(&child, b);
      };
      if (texts->Write(&root, name, &block, write) != 0) *failed = true;
    } else {
      CTextView child(&root, name, 1);
      if (WriteOne(&child, &block) != 0) *failed = true;
    }
  }
  return text;
}

template <typename Block>
std::string Written(const Block& block, CRecordTexts<Block>* texts = nullptr) {
  bool failed = false;
  std::string text = Written(block, texts, &failed);
  EXPECT_FALSE(failed);
  return text;
}

// The record read from the root's text over a cleared one (or over start),
// afresh or through texts; false when the text did not read whole.
template <typename Block>
bool ReadBack(const std::string& text, Block* block, CRecordTexts<Block>* texts, const char* name = kChild) {
  bool failed = false;
  {
    CTextView root(text, kRoot, &failed);
    if (texts) {
      auto read = [name](CTextView* parent, Block* b) {
        CTextView child(parent, name, 1);
        return ReadOne(&child, b);
      };
      if (texts->Read(&root, block, read) != 0) failed = true;
    } else {
      CTextView child(&root, name, 1);
      if (ReadOne(&child, block) != 0) failed = true;
    }
  }
  return !failed;
}

// A character format with a few keys set, told apart by seed.
Form SampleForm(int16_t seed) {
  Form form{};
  form.uniqueBits = 1000 + seed;
  form.position = 3 * seed;
  SetParam(&form, FormBit::txtSize);
  form.txtSize = int16_t(200 + seed);
  SetParam(&form, FormBit::txtFore);
  form.txtFore = {uint16_t(seed), 2, 3};
  return form;
}

bool SameBytes(const Form& a, const Form& b) { return std::memcmp(&a, &b, sizeof(Form)) == 0; }

TEST(RecordTextsTest, ARecordWrittenAgainGetsTheTextItsOwnFieldsGive) {
  CRecordTexts<Form> texts;
  const Form first = SampleForm(1);
  EXPECT_EQ(Written(first, &texts), Written(first));
  struct Case {
    const char* what;
    void (*change)(Form*);
  };
  const Case cases[] = {
      {"the same record", [](Form*) {}},
      {"other unique bits", [](Form* f) { f->uniqueBits = -77; }},
      {"another position", [](Form* f) { f->position = 123456; }},
      {"both values", [](Form* f) { f->uniqueBits = 0, f->position = 9; }},
      // Past the first bytes: the last text of the record, written once its bit is set.
      {"a field far into the record",
       [](Form* f) {
         SetParam(f, FormBit::ffData);
         f->ffData.name[0] = 'x';
       }},
      {"the same field again, one byte on",
       [](Form* f) {
         SetParam(f, FormBit::ffData);
         f->ffData.name[0] = 'x';
         f->ffData.name[1] = 'y';
       }},
      {"a byte no key writes", [](Form* f) { f->ffData.name[65] = 'z'; }},
  };
  for (const Case& c : cases) {
    Form form = first;
    c.change(&form);
    EXPECT_EQ(Written(form, &texts), Written(form)) << c.what;
  }
}

TEST(RecordTextsTest, APictureIsNeitherComparedNorWritten) {
  CRecordTexts<Form> texts;
  Form form = SampleForm(2);
  const std::string plain = Written(form);
  EXPECT_EQ(Written(form, &texts), plain);
  // Another picture: the key of the text is the same record.
  form.picData = reinterpret_cast<CPicture*>(&form);
  EXPECT_EQ(Written(form, &texts), plain);
}

TEST(RecordTextsTest, MoreRecordsThanEntriesAreEachWrittenRight) {
  CRecordTexts<Form> texts;
  const int16_t count = 3 * CRecordTexts<Form>::kEntries;
  // Twice over, so that the second round meets entries of the first and
  // records that went out of them.
  for (int round = 0; round < 2; round++) {
    for (int16_t i = 0; i < count; i++) {
      const Form form = SampleForm(int16_t(i % 5 == 0 ? 0 : i));
      EXPECT_EQ(Written(form, &texts), Written(form)) << "round " << round << " record " << i;
    }
  }
}

TEST(RecordTextsTest, OtherNamesAreOtherTexts) {
  CRecordTexts<Form> texts;
  const Form form = SampleForm(3);
  bool failed = false;
  EXPECT_EQ(Written(form, &texts, &failed, "styleForm"),
            Written(form, static_cast<CRecordTexts<Form>*>(nullptr), &failed, "styleForm"));
  EXPECT_EQ(Written(form, &texts, &failed, "levelForm"),
            Written(form, static_cast<CRecordTexts<Form>*>(nullptr), &failed, "levelForm"));
  EXPECT_FALSE(failed);
}

TEST(RecordTextsTest, ARuleWithALevelTextFailsAsItAlwaysDoes) {
  CRecordTexts<Rule> texts;
  Rule rule{};
  SetParam(&rule, RuleBit::level);
  rule.level.ls = 4;
  bool failed = false;
  const std::string plain = Written(rule, static_cast<CRecordTexts<Rule>*>(nullptr), &failed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(Written(rule, &texts, &failed), plain);
  EXPECT_FALSE(failed);
  // Read twice, the second time from the texts: the same record.
  Rule first{};
  Rule second{};
  ASSERT_TRUE(ReadBack(plain, &first, &texts));
  ASSERT_TRUE(ReadBack(plain, &second, &texts));
  EXPECT_EQ(first.level.ls, 4);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof(Rule)), 0);
  // The same bytes but for a level text the view cannot hold.
  UniChar unit[1] = {u'a'};
  rule.level.text = unit;
  rule.level.textLength = 1;
  Written(rule, &texts, &failed);
  EXPECT_TRUE(failed);
}

TEST(RecordTextsTest, ATextReadAgainGivesTheRecordItHolds) {
  CRecordTexts<Form> texts;
  const Form original = SampleForm(4);
  const std::string text = Written(original);
  Form first{};
  ASSERT_TRUE(ReadBack(text, &first, &texts));
  // A record handed out is the reader's to change: the texts keep their own.
  Form changed = first;
  first.txtSize = 1;
  first.uniqueBits = 2;
  Form second{};
  ASSERT_TRUE(ReadBack(text, &second, &texts));
  EXPECT_TRUE(SameBytes(second, changed));
  Form fresh{};
  ASSERT_TRUE(ReadBack(text, &fresh, static_cast<CRecordTexts<Form>*>(nullptr)));
  EXPECT_TRUE(SameBytes(second, fresh));

  // The same text but for its two values gives them.
  Form moved = original;
  moved.uniqueBits = -5;
  moved.position = 70000;
  Form third{};
  ASSERT_TRUE(ReadBack(Written(moved), &third, &texts));
  Form expected{};
  ASSERT_TRUE(ReadBack(Written(moved), &expected, static_cast<CRecordTexts<Form>*>(nullptr)));
  EXPECT_TRUE(SameBytes(third, expected));
  EXPECT_EQ(third.uniqueBits, -5);
  EXPECT_EQ(third.position, 70000);
}

TEST(RecordTextsTest, OnlyAClearedRecordOrAWholeTextIsServed) {
  CRecordTexts<Form> texts;
  const std::string text = Written(SampleForm(5));
  Form first{};
  ASSERT_TRUE(ReadBack(text, &first, &texts));
  // Over a record that holds a field the text does not name, that field stays.
  Form over{};
  over.txtKern = 42;
  ASSERT_TRUE(ReadBack(text, &over, &texts));
  EXPECT_EQ(over.txtKern, 42);
  EXPECT_EQ(over.txtSize, first.txtSize);
  // A text that differs past the first bytes reads as itself.
  Form other = SampleForm(5);
  other.txtFore.blue = 9;
  Form read{};
  ASSERT_TRUE(ReadBack(Written(other), &read, &texts));
  EXPECT_EQ(read.txtFore.blue, 9);
  // A text cut short is not taken whole from the texts: it fails as it would.
  const std::string cut = text.substr(0, text.size() - 12);
  Form none{};
  EXPECT_FALSE(ReadBack(cut, &none, &texts));
}

}  // namespace

namespace {

// A table paragraph: a row definition of two cells and table borders.
Rule TableRule() {
  Rule rule{};
  SetParam(&rule, RuleBit::rows);
  Rows& rows = rule.rows;
  rows.rows = 2;
  rows.tblpPr.leftFromText = 180;
  rows.tblBorders.top.borderSize = 4;
  rows.tblCellMar.left = {3, 108};
  rows.defaultCell.tcW = {3, 2000};
  rows.cells[0].gridSpan = 1;
  rows.cells[1].vAlign = 2;
  return rule;
}

// The rule's text, written afresh or through the row texts.
std::string RuleText(const Rule& rule, CRowsTexts* texts) {
  std::string text;
  bool failed = false;
  {
    CTextView root(&text, "styleRule", &failed);
    EXPECT_EQ(WriteRule(&root, &rule, texts), 0);
  }
  EXPECT_FALSE(failed);
  return text;
}

// The rule read from its text over a cleared one, afresh or through texts.
Rule RuleRead(const std::string& text, CRowsTexts* texts) {
  Rule rule{};
  bool failed = false;
  {
    CTextView root(text, "styleRule", &failed);
    EXPECT_EQ(ReadRule(&root, &rule, texts), 0);
  }
  EXPECT_FALSE(failed);
  return rule;
}

TEST(RecordTextsTest, RowDefinitionsWrittenAndReadThroughTheirPartsAreThemselves) {
  CRowsTexts texts;
  struct Case {
    const char* what;
    void (*change)(Rule*);
  };
  const Case cases[] = {
      {"the table", [](Rule*) {}},
      {"the same table again", [](Rule*) {}},
      {"a placement", [](Rule* r) { r->rows.tblpPr.tblpY = -40; }},
      {"the last table border", [](Rule* r) { r->rows.tblBorders.insideV.borderSpace = 7; }},
      {"a margin", [](Rule* r) { r->rows.tblCellMar.bottom.w = 55; }},
      {"the last field of a cell", [](Rule* r) { r->rows.cells[1].vAlign = 1; }},
      {"a cell's border", [](Rule* r) { r->rows.cells[0].tcBorders.insideH.borderTint.blue = 9; }},
      {"the default cell", [](Rule* r) { r->rows.defaultCell.shd.patternFill.red = 1; }},
      {"one cell more", [](Rule* r) { r->rows.rows = 3, r->rows.cells[2].hmerge = 1; }},
      {"the first table again", [](Rule*) {}},
  };
  for (const Case& c : cases) {
    Rule rule = TableRule();
    c.change(&rule);
    const std::string plain = RuleText(rule, nullptr);
    EXPECT_EQ(RuleText(rule, &texts), plain) << c.what;
    const Rule fresh = RuleRead(plain, nullptr);
    const Rule again = RuleRead(plain, &texts);
    EXPECT_EQ(std::memcmp(&fresh, &again, sizeof(Rule)), 0) << c.what;
  }
}

}  // namespace
