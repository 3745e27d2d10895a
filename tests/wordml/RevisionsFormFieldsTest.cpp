// Dates, revisions, field records and form-field data of the current Form.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "model/OCommon.h"
#include "tests/wordml/RunTestSupport.h"

namespace {

// The minute takes bits 0 to 5, the hour 6 to 10, the day 11 to 15, the month 16 to 19, and the
// year less 1900 stands from bit 20. So 2007-03-15 10:30 is 107, 3, 15, 10 and 30, together
// 112425630. The shifts are unsigned because a year before 1900 gives a negative difference: 1899
// is -1, whose upper bits are cut off by the shift.
int32_t Packed(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
  return int32_t((uint32_t(year - 1900) << 20) | (uint32_t(month) << 16) | (uint32_t(day) << 11) |
                 (uint32_t(hour) << 6) | uint32_t(minute));
}

// Parts that the text lacks count as 0, and seconds, fractions and the zone offset leave no trace:
// 10:30:59.123+02:00 packs as 10:30. The separators are not compared, and a month of "1x" reads as
// 1. A minute of 99 is 64 + 35, which a reader of the packed value sees as hour 1, minute 35.
TEST(RevisionsFormFields, ParseDateTime) {
  struct Case {
    const char* text;
    int32_t packed;
  } cases[] = {
      {"2007-03-15T10:30:00Z", Packed(2007, 3, 15, 10, 30)},
      {"2007-03-15", Packed(2007, 3, 15, 0, 0)},
      {"2007-03-15T10:30:59.123+02:00", Packed(2007, 3, 15, 10, 30)},
      {"2007", Packed(2007, 0, 0, 0, 0)},
      {"", Packed(0, 0, 0, 0, 0)},
      {"1899-12-31T23:59", Packed(1899, 12, 31, 23, 59)},
      // Parts are not masked: a minute of 99 spills into the hour.
      {"2000-01-01T00:99", Packed(2000, 1, 1, 0, 0) + 99},
      {"2000/1x/01", Packed(2000, 1, 1, 0, 0)},
  };
  DirectImporter direct;
  for (const Case& c : cases) EXPECT_EQ(direct.importer->ParseDateTime(c.text), c.packed) << c.text;
  // Null gives a plain 0, unlike the empty text, whose year 0 less 1900 packs into a value other
  // than 0.
  EXPECT_EQ(direct.importer->ParseDateTime(nullptr), 0);
}

TEST(RevisionsFormFields, ReadRevision) {
  DirectImporter direct;
  // Ann becomes author 1. Zed is never registered and must come back as -1, while an element
  // without an author gives 0.
  AddAuthor("Ann", &direct.session.Block());
  struct Case {
    const char* xml;
    // A kind of 1 or 2 becomes the type as it is, even against a w:type of Word.Deletion. With -1
    // the type comes from w:type: insertion 2, comment 5, and 0 for the bookmark start.
    int16_t kind;
    int16_t type, author;
    int32_t date;
  } cases[] = {
      {"<w:ins w:author=\"Ann\" w:date=\"2007-03-15T10:30:00Z\"/>", 2, 2, 1, Packed(2007, 3, 15, 10, 30)},
      {"<w:del w:author=\"Zed\"/>", 1, 1, -1, 0},
      {"<w:del/>", 1, 1, 0, 0},
      {"<aml:annotation w:type=\"Word.Insertion\" aml:createdate=\"2001-02-03T04:05:00\"/>", -1, 2, 0,
       Packed(2001, 2, 3, 4, 5)},
      {"<aml:annotation w:type=\"Word.Comment\" aml:author=\"Ann\"/>", -1, 5, 1, 0},
      {"<aml:annotation w:type=\"Word.Bookmark.Start\"/>", -1, 0, 0, 0},
      {"<w:ins w:type=\"Word.Deletion\"/>", 2, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    WordFragment fragment(c.xml);
    // The nines show that type, author and date are written even when the element lacks them,
    // since a skipped field would keep its 9. The 77 shows that the id is left alone.
    Revision revision = {77, 9, 9, 9};
    direct.importer->ReadRevision(fragment.First(), &revision, c.kind);
    EXPECT_EQ(revision.id, 77);
    EXPECT_EQ(revision.type, c.type);
    EXPECT_EQ(revision.author, c.author);
    EXPECT_EQ(revision.date, c.date);
  }
}

// Bit 36 is set by a true dirty or lock attribute or by a w:fldData child, even an empty one. A
// dirty of "false" does not set it.
TEST(RevisionsFormFields, FieldCharacters) {
  struct Case {
    const char* xml;
    int16_t dirty, locked;
    bool marked;
  } cases[] = {
      {"<w:fldChar w:dirty=\"true\" w:fldLock=\"1\"/>", 1, 1, true},
      {"<w:fldChar w:dirty=\"false\"/>", 0, 0, false},
      {"<w:fldChar><w:fldData>AAAA</w:fldData></w:fldChar>", 0, 0, true},
      {"<w:fldSimple w:instr=\"PAGE\"/>", 0, 0, false},
      {"<w:fldSimple w:instr=\"PAGE\"><w:fldData/></w:fldSimple>", 0, 0, true},
      // The data of a field after this one is that field's.
      {"<w:fldChar/><w:fldChar><w:fldData>AAAA</w:fldData></w:fldChar>", 0, 0, false},
      {"<w:fldSimple w:instr=\"PAGE\"/><w:fldSimple w:instr=\"PAGE\"><w:fldData/></w:fldSimple>", 0, 0,
       false},
      {"<w:fldSimple w:instr=\"PAGE\"/><w:r><w:fldChar><w:fldData/></w:fldChar></w:r>", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    // A new importer for each case keeps a bit 36 set by one case from passing for the next one's.
    DirectImporter direct;
    WordFragment fragment(c.xml);
    direct.importer->ReadFieldCharacter(fragment.First());
    const Form& form = direct.CurrentForm();
    EXPECT_EQ(form.field.dirty, c.dirty);
    EXPECT_EQ(form.field.locked, c.locked);
    EXPECT_EQ(HasParam(&form, 36), c.marked ? 1 : 0);
    // Even the data AAAA is not copied here; its presence shows in bit 36 alone.
    EXPECT_STREQ(form.field.fldData, "");
  }
}

struct FormFieldCase {
  const char* name;
  std::string ffData;  // the children of w:ffData; empty for a w:fldChar without one
  int16_t fieldType;   // 0: not written
  bool marked;         // bit 37
  std::function<bool(const FFData&)> check;
};

// A value over its limit is dropped whole, not cut: 65 characters of a name are kept, 66 give an
// empty name. If nothing else was read, bit 37 stays clear, though a check box or text input still
// writes its field type.
TEST(RevisionsFormFields, FormFieldDataAndItsLimits) {
  const std::string name65(65, 'n'), name66(66, 'n');
  const std::string entry31(31, 'e'), entry32(32, 'e');
  std::string fifteen;
  // The entries run from item0 to item14, so the last of the twelve kept is item11.
  for (int i = 0; i < 15; i++) fifteen += "<w:listEntry w:val=\"item" + std::to_string(i) + "\"/>";
  const std::vector<FormFieldCase> cases = {
      {"no ffData", "", 0, false, [](const FFData& f) { return f.name[0] == 0; }},
      {"check box",
       "<w:checkBox><w:checked/><w:default w:val=\"1\"/><w:size w:val=\"20\"/><w:sizeAuto/></w:checkBox>", 3,
       true,
       [](const FFData& f) {
         // A w:checked without w:val counts as 0, whereas a w:sizeAuto without one counts as 1.
         return f.cb_checked == 0 && f.cb_defaultState == 1 && std::string(f.cb_checkBoxSize) == "20" &&
                f.cb_checkBoxSizeAuto == 1;
       }},
      {"checked true", "<w:checkBox><w:checked w:val=\"true\"/></w:checkBox>", 3, true,
       [](const FFData& f) { return f.cb_checked == 1; }},
      {"a size of six characters", "<w:checkBox><w:size w:val=\"123456\"/></w:checkBox>", 3, false,
       [](const FFData& f) { return f.cb_checkBoxSize[0] == 0; }},
      {"fifteen entries keep twelve",
       "<w:ddList><w:result w:val=\"2\"/><w:defaultIndex w:val=\"1\"/>" + fifteen + "</w:ddList>", 5, true,
       [](const FFData& f) {
         return f.dd_listEntryNum == 12 && std::string(f.dd_listEntry[11]) == "item11" &&
                f.dd_resultValue == 2 && f.dd_defaultIndex == 1;
       }},
      {"an entry too long is skipped",
       "<w:ddList><w:listEntry w:val=\"" + entry32 + "\"/><w:listEntry w:val=\"" + entry31 +
           "\"/></w:ddList>",
       5, true,
       [entry31](const FFData& f) {
         // The skipped entry uses up no place: the 31 characters that follow it land at index 0.
         return f.dd_listEntryNum == 1 && std::string(f.dd_listEntry[0]) == entry31;
       }},
      {"text input",
       "<w:textInput><w:type w:val=\"currentDate\"/><w:maxLength w:val=\"255\"/>"
       "<w:default w:val=\"d\"/><w:format w:val=\"UPPERCASE\"/></w:textInput>",
       4, true,
       [](const FFData& f) {
         return f.ti_type == 3 && std::string(f.ti_maxLength) == "255" &&
                std::string(f.ti_defaultText) == "d" && std::string(f.ti_format) == "UPPERCASE";
       }},
      {"a maximum length of four characters", "<w:textInput><w:maxLength w:val=\"1000\"/></w:textInput>", 4,
       false, [](const FFData& f) { return f.ti_maxLength[0] == 0; }},
      {"a name of 65 characters", "<w:name w:val=\"" + name65 + "\"/>", 0, true,
       [name65](const FFData& f) { return std::string(f.name) == name65; }},
      {"a name of 66 characters", "<w:name w:val=\"" + name66 + "\"/>", 0, false,
       [](const FFData& f) { return f.name[0] == 0; }},
      {"switches",
       "<w:enabled/><w:calcOnExit w:val=\"0\"/><w:entryMacro w:val=\"In\"/><w:exitMacro w:val=\"Out\"/>", 0,
       true,
       [](const FFData& f) {
         return f.enabled == 1 && f.calcOnExit == 0 && std::string(f.entryMacro) == "In" &&
                std::string(f.exitMacro) == "Out";
       }},
  };
  for (const FormFieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirectImporter direct;
    Form& form = direct.CurrentForm();
    // No case expects 2 as a written type, so a 2 found afterwards proves that the field type was
    // not touched.
    form.fieldType = 2;
    std::string xml = "<w:r><w:fldChar w:fldCharType=\"begin\">";
    if (!c.ffData.empty()) xml += "<w:ffData>" + c.ffData + "</w:ffData>";
    xml += "</w:fldChar></w:r>";
    WordFragment fragment(xml);
    // The reader is given the w:fldChar, which is the run's child, not the run itself.
    direct.importer->ReadFormFieldData(fragment.First()->children);
    EXPECT_EQ(form.fieldType, c.fieldType ? c.fieldType : 2);
    // Bit 35 goes with a written field type, independently of bit 37.
    EXPECT_EQ(HasParam(&form, 35), c.fieldType ? 1 : 0);
    EXPECT_EQ(HasParam(&form, 37), c.marked ? 1 : 0);
    EXPECT_TRUE(c.check(form.ffData));
  }
}

// The search for w:ffData must stay below the element passed in. In the second case the data
// belongs to the next sibling, so the first field gets neither bit 37 nor the enabled switch.
TEST(RevisionsFormFields, FormFieldDataOfALaterFieldIsItsOwn) {
  struct Case {
    const char* xml;
    bool marked;  // bit 37
  } cases[] = {
      {"<w:fldChar w:fldCharType=\"begin\"><w:ffData><w:enabled/></w:ffData></w:fldChar>", true},
      {"<w:fldChar w:fldCharType=\"begin\"/><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:enabled/>"
       "</w:ffData></w:fldChar>",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    DirectImporter direct;
    WordFragment fragment(c.xml);
    direct.importer->ReadFormFieldData(fragment.First());
    EXPECT_EQ(HasParam(&direct.CurrentForm(), 37), c.marked ? 1 : 0);
    EXPECT_EQ(direct.CurrentForm().ffData.enabled, c.marked ? 1 : 0);
  }
}

}  // namespace
