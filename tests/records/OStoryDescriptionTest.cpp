// Every field of each record's description, given alone, goes through a saved
// and parsed intermediate document and comes back; the printer names it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "model/OFieldDescriptions.h"
#include "records/OStoryForm.h"
#include "records/OStoryPage.h"
#include "records/OStoryRule.h"
#include "tests/records/RecordTestSupport.h"

namespace {

// Distinct values in the field's 16-bit units, from seed; a width or a height
// takes its type and value and keeps its padding at 0. A part is filled by the
// record's own filler.
void FillField(void* block, const FieldDesc& f, uint16_t seed) {
  uint8_t* at = static_cast<uint8_t*>(block) + f.offset;
  if (f.kind == FieldKind::kTableWidth || f.kind == FieldKind::kRowHeight) {
    const int16_t type = int16_t(seed % 3 + 1);
    const int32_t value = 70000 + seed;
    std::memcpy(at, &type, sizeof type);
    std::memcpy(at + 4, &value, sizeof value);
    return;
  }
  for (size_t i = 0; i + 1 < f.size; i += 2) {
    const uint16_t value = uint16_t(seed * 64 + i / 2 + 1);
    std::memcpy(at + i, &value, sizeof value);
  }
}

void FillFormPart(Form* form, int32_t bit) {
  if (bit == FormBit::field) {
    form->field.dirty = 1;
    form->field.locked = 1;
    std::strcpy(form->field.fldData, "PAGE \\* MERGEFORMAT");
  } else if (bit == FormBit::ffData) {
    form->ffData.calcOnExit = 1;
    form->ffData.enabled = 1;
    std::strcpy(form->ffData.ti_defaultText, "<none>");
    std::strcpy(form->ffData.name, "Check1");
  }
}

void FillRows(Rows* rows) {
  rows->tblGrid.numOfColumns = 3;
  for (int16_t i = 0; i < 3; i++) rows->tblGrid.columnRightPos[i] = int16_t(1000 * (i + 1));
  rows->tblpPr.floatingTable = 1;
  rows->tblpPr.leftFromText = 180;
  rows->tblpPr.tblpX = -70000;
  rows->tblpPr.tblpYSpec = 2;
}

void FillRulePart(Rule* rule, int32_t bit) {
  switch (bit) {
    case RuleBit::frame:
      FillField(rule, kRuleFields[RuleBit::frame], 9);
      break;
    case RuleBit::level:
      rule->level.ls = 3;
      rule->level.ilvl = 2;
      rule->level.wTabBefore = 360;
      rule->level.wTabAfter = -360;
      std::strcpy(rule->level.font, "Symbol");
      break;
    case RuleBit::tabs:
      rule->tabs.count = 2;
      rule->tabs.tab[0] = {1, '.', 720, 0};
      rule->tabs.tab[1] = {4, 0, 1440, 1};
      break;
    case RuleBit::rows:
      FillRows(&rule->rows);
      rule->rows.rows = 1;
      rule->rows.cells[0].gridSpan = 2;
      rule->rows.cells[0].tcW.type = 3;  // member by member: the padding stays 0
      rule->rows.cells[0].tcW.w = 2400;
      break;
    default:
      break;
  }
}

void FillPagePart(Page* page, int32_t bit) {
  if (bit == PageBit::footnote || bit == PageBit::endnote) {
    NoteFormat* note = bit == PageBit::footnote ? &page->footnote : &page->endnote;
    note->hasNotes = 1;
    note->format = 3;
    note->restartType = 2;
    note->startAt = 5;
    note->docPlacement = 1;
    note->pagePlacement = 0;
    std::strcpy(note->separator, "--");
    std::strcpy(note->separatorContinuous, "----");
  } else {
    FillField(page, kPageFields[bit], 11);
  }
}

// One record's round trip: its defaults, its write and read, its parts.
template <typename Block>
struct Record {
  const char* element;
  const FieldDesc* fields;
  size_t count;
  std::function<void(Block*)> init;
  std::function<void(Block*, int32_t bit)> fillPart;
  int16_t (*write)(CStream*, const Block*, ParamBlock*);
  int16_t (*read)(CStream*, Block*);
};

// Writes the block as an element of a saved document and reads it back into
// back, made its defaults first.
template <typename Block>
void SaveAndRead(const char* element, int16_t (*write)(CStream*, const Block*, ParamBlock*),
                 int16_t (*read)(CStream*, Block*), const Block* written, Block* back,
                 const std::function<void(Block*)>& init) {
  records_test::SavedStore store;
  CStream out(store.Root(), element, 1);
  ASSERT_EQ(write(&out, written, nullptr), 0) << element;
  CStream* root = store.SaveAndParse();
  ASSERT_NE(root, nullptr);
  CStream in(root, element, 0);
  init(back);
  ASSERT_EQ(read(&in, back), 0) << element;
}

// The block with only that field given (its bit alone set), as read back
// from a saved document, into defaults.
template <typename Block>
void ExpectRoundTrip(const Record<Block>& record, const FieldDesc& f, Block* written, Block* back) {
  record.init(written);
  std::memset(written->changeBits, 0, sizeof written->changeBits);
  SetParam(written, f.bit);
  written->uniqueBits = 0x1234;
  written->position = 77;
  if (f.kind == FieldKind::kPart)
    record.fillPart(written, f.bit);
  else
    FillField(written, f, uint16_t(f.bit + 1));

  SaveAndRead(record.element, record.write, record.read, written, back, record.init);
}

template <typename Block>
void CheckEveryField(const Record<Block>& record) {
  for (size_t i = 0; i < record.count; i++) {
    const FieldDesc& f = record.fields[i];
    Block written, back;
    ExpectRoundTrip(record, f, &written, &back);
    if (::testing::Test::HasFatalFailure()) return;
    if (f.kind == FieldKind::kPicture) {
      // The story stores the picture on its own: the element has nothing of it.
      Block defaults;
      record.init(&defaults);
      EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(&back) + f.offset,
                            reinterpret_cast<uint8_t*>(&defaults) + f.offset, f.size),
                0)
          << f.name;
      std::memcpy(reinterpret_cast<uint8_t*>(&back) + f.offset,
                  reinterpret_cast<uint8_t*>(&written) + f.offset, f.size);
    }
    EXPECT_EQ(std::memcmp(&back, &written, sizeof back), 0)
        << record.element << " " << f.name << ": " << ::testing::PrintToString(back);
    if (f.kind != FieldKind::kPicture) {
      const std::string printed = ::testing::PrintToString(back);
      const std::string named = ", " + std::to_string(f.bit) + " " + f.name + "=";
      EXPECT_NE(printed.find(named), std::string::npos) << printed << " lacks" << named;
    }
  }
}

TEST(RecordDescription, EveryFormFieldComesBackAndIsPrinted) {
  CheckEveryField<Form>({"Form000", kFormFields, std::size(kFormFields), [](Form* f) { InitForm(f); },
                         &FillFormPart, &WriteForm, &ReadForm});
}

TEST(RecordDescription, EveryRuleFieldComesBackAndIsPrinted) {
  CheckEveryField<Rule>({"Rule000", kRuleFields, std::size(kRuleFields), [](Rule* r) { InitRule(r); },
                         &FillRulePart, &WriteRule, &ReadRule});
}

TEST(RecordDescription, EveryPageFieldComesBackAndIsPrinted) {
  CheckEveryField<Page>({"Page000", kPageFields, std::size(kPageFields), [](Page* p) { InitPage(p, 1); },
                         &FillPagePart, &WritePage, &ReadPage});
}

// The row definition's fields and its default cell's travel in the Rule's
// rows; each is given alone.
TEST(RecordDescription, EveryRowAndCellFieldComesBackAndIsPrinted) {
  struct Part {
    const FieldDesc* fields;
    size_t count;
    size_t base;  // of the described record in the Rule
  } parts[] = {
      {kRowsFields, std::size(kRowsFields), offsetof(Rule, rows)},
      {kCellFields, std::size(kCellFields), offsetof(Rule, rows) + offsetof(Rows, defaultCell)},
  };
  for (const Part& part : parts) {
    for (size_t i = 0; i < part.count; i++) {
      const FieldDesc& f = part.fields[i];
      Rule written;
      InitRule(&written);
      std::memset(written.changeBits, 0, sizeof written.changeBits);
      SetParam(&written, RuleBit::rows);
      SetParam(&written.rows, f.bit);
      if (f.bit == RowsBit::tblGrid || f.bit == RowsBit::tblpPr) {
        FillRows(&written.rows);
      } else {
        FieldDesc inRule = f;
        inRule.offset += part.base;
        FillField(&written, inRule, uint16_t(f.bit + 1));
      }

      Rule back;
      SaveAndRead<Rule>("Rule000", &WriteRule, &ReadRule, &written, &back, [](Rule* r) { InitRule(r); });
      if (::testing::Test::HasFatalFailure()) return;
      EXPECT_EQ(std::memcmp(&back.rows, &written.rows, sizeof back.rows), 0) << f.name;
      EXPECT_NE(::testing::PrintToString(back).find(", 40 rows=(differs)"), std::string::npos) << f.name;
    }
  }
}

}  // namespace
