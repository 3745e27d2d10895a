// Character formats in the store: a Form written as its element by change
// bits, drop-down entries, colours offered once, and read back over a block.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "foundation/OFail.h"
#include "records/OStoryForm.h"
#include "tests/records/RecordTestSupport.h"
#include "tests/records/StoryRecordFixture.h"

namespace {

// Stores character formats as XML elements and reads them back over existing blocks. The writing
// tests build a Form, set the change bits of the fields to be stored, and check the element's
// text, attributes, children or registered colours. The reading tests start from a saved and
// parsed document or from a literal fragment, and compare the whole block byte by byte with an
// expected copy, so both changed and untouched fields are checked. MakeDistinctForm supplies the
// filled block for these and for the test of key names.
int AttributeCount(xmlNodePtr node) {
  int n = 0;
  for (xmlAttrPtr a = node->properties; a; a = a->next) n++;
  return n;
}

// A drop-down form field run: size, colour, field type, field and form-field data.
Form DropDownForm() {
  Form form;
  InitForm(&form);
  form.uniqueBits = 7;
  form.position = 12;
  // SetParam marks a field as given, and without its bit a value is not written. Bits count from
  // the top of each byte: 11 is 0x10 in byte 1, 17 is 0x40 in byte 2, and 35 to 37 are 0x1C in
  // byte 4. Read as a little-endian number, that is 120263282688, the mask in the golden element.
  SetParam(&form, 11);
  form.txtSize = 240;
  SetParam(&form, 17);
  form.txtFore = {0, 0, 65535};
  SetParam(&form, 35);
  form.fieldType = 5;
  SetParam(&form, 36);
  form.field.dirty = 1;
  std::strcpy(form.field.fldData, "FORMDROPDOWN \"x\"");
  SetParam(&form, 37);
  // The count, not the texts, decides how many FFDDLIST elements follow.
  form.ffData.dd_listEntryNum = 2;
  form.ffData.dd_resultValue = 1;
  form.ffData.enabled = 1;
  std::strcpy(form.ffData.dd_listEntry[0], "Yes");
  std::strcpy(form.ffData.dd_listEntry[1], "A&B");
  std::strcpy(form.ffData.name, "Choice");
  return form;
}

class WriteFormTest : public ::testing::Test {
 protected:
  // The run's element is made under the storage's root, so the storage has to be the earlier
  // member.
  WriteFormTest() : storage(nullptr, 1), run(storage.GetRootStream(), "Form000", 1) {}
  CStorage storage;
  CStream run;
};

TEST_F(WriteFormTest, ADropDownFieldRunIsStoredAsTheGoldenElement) {
  Form form = DropDownForm();
  EXPECT_EQ(WriteForm(&run, &form, nullptr), 0);
  // FFDATA is written whole once its bit is set, with empty texts and zeros included. The list
  // entries follow it as siblings, not as its children. Quotes and the ampersand are stored as %22
  // and %26.
  EXPECT_EQ(Dump(run),
            "<Form000 XForm_changeBits=\"120263282688\" XForm_uniqueBits=\"7\" XForm_position=\"12\" "
            "XForm_txtSize=\"240\" XForm_txtFore=\"r0g0b65535\" XForm_fieldType=\"5\">"
            "<FIELD XField_dirty=\"1\" XField_locked=\"0\" XField_fldData=\"FORMDROPDOWN %22x%22\"/>"
            "<FFDATA XffData_calcOnExit=\"0\" XffData_ti_defaultText=\"\" XffData_ti_format=\"\" "
            "XffData_ti_maxLength=\"\" XffData_ti_type=\"0\" XffData_cb_checked=\"0\" "
            "XffData_cb_defaultState=\"0\" XffData_cb_checkBoxSize=\"\" XffData_cb_checkBoxSizeAuto=\"0\" "
            "XffData_dd_defaultIndex=\"0\" XffData_dd_listEntryNum=\"2\" XffData_dd_resultValue=\"1\" "
            "XffData_enabled=\"1\" XffData_entryMacro=\"\" XffData_exitMacro=\"\" XffData_name=\"Choice\"/>"
            "<FFDDLIST000 XffData_dd_listEntry=\"Yes\"/>"
            "<FFDDLIST001 XffData_dd_listEntry=\"A%26B\"/>"
            "</Form000>");
}

TEST_F(WriteFormTest, ARunWithoutChangesWritesOnlyTheThreeFixedAttributes) {
  Form form;
  InitForm(&form);
  form.uniqueBits = -3;
  form.position = 40000;
  SetParam(&form, 24);  // the picture is stored by the story, not here
  EXPECT_EQ(WriteForm(&run, &form, nullptr), 0);
  // Bit 24 is the top bit of byte 3, hence 2147483648. The mask keeps the bit although no
  // attribute goes with it.
  EXPECT_EQ(Dump(run),
            "<Form000 XForm_changeBits=\"2147483648\" XForm_uniqueBits=\"-3\" XForm_position=\"40000\"/>");
}

TEST_F(WriteFormTest, EveryBitSetWritesEveryFieldAndBothChildren) {
  struct Case {
    int16_t fieldType;
    std::vector<std::string> children;
  } cases[] = {
      {4, {"FIELD", "FFDATA"}},
      {5, {"FIELD", "FFDATA", "FFDDLIST000", "FFDDLIST001", "FFDDLIST002"}},
  };
  for (const Case& c : cases) {
    // Each case gets an element of its own, so attributes and children of the previous case are
    // not counted.
    CStream element(storage.GetRootStream(), "Form", 1);
    Form form;
    InitForm(&form);
    // Sets all 64 bits, including those beyond the last field, and the mask is stored as it
    // stands: 2 to the power 64, less 1.
    std::memset(form.changeBits, 0xFF, sizeof form.changeBits);
    form.fieldType = c.fieldType;
    form.ffData.dd_listEntryNum = 3;
    EXPECT_EQ(WriteForm(&element, &form, nullptr), 0);
    // Three fixed attributes and 35 fields. The picture has no attribute, and field and ffData
    // become children.
    EXPECT_EQ(AttributeCount(element.element), 3 + 35);
    // xmlGetProp returns a copy that the caller has to free with xmlFree.
    xmlChar* mask = xmlGetProp(element.element, reinterpret_cast<const xmlChar*>("XForm_changeBits"));
    EXPECT_STREQ(reinterpret_cast<char*>(mask), "18446744073709551615");
    xmlFree(mask);
    // The same count of 3 gives entries only for field type 5. With type 4 the count is still
    // stored in FFDATA, but no FFDDLIST element is made.
    EXPECT_EQ(ChildNames(element), c.children) << c.fieldType;
  }
}

TEST_F(WriteFormTest, DropDownEntriesNeverPassTheTwelveOfTheRecord) {
  Form form = DropDownForm();
  // The record has room for twelve entries, so the writer must stop there whatever the count says:
  // 40 gives FFDDLIST000 to FFDDLIST011.
  form.ffData.dd_listEntryNum = 40;
  EXPECT_EQ(WriteForm(&run, &form, nullptr), 0);
  std::vector<std::string> names = ChildNames(run);
  // Fatal on a mismatch, because back() below needs a list that is not empty.
  ASSERT_EQ(names.size(), 2u + 12u);
  EXPECT_EQ(names.back(), "FFDDLIST011");

  CStream negative(storage.GetRootStream(), "Negative", 1);
  // A negative count writes no entry, but FFDATA itself is still made.
  form.ffData.dd_listEntryNum = -1;
  EXPECT_EQ(WriteForm(&negative, &form, nullptr), 0);
  EXPECT_EQ(ChildNames(negative), (std::vector<std::string>{"FIELD", "FFDATA"}));
}

TEST_F(WriteFormTest, ColoursEnterTheTableOnceInTheirOrder) {
  Document doc;
  Form form;
  InitForm(&form);
  SetParam(&form, 17);
  form.txtFore = {1, 0, 0};
  SetParam(&form, 18);
  form.txtBack = {2, 0, 0};
  SetParam(&form, 26);
  form.border.borderTint = {3, 0, 0};
  SetParam(&form, 28);
  form.shading.patternTint = {4, 0, 0};
  form.shading.patternFill = {5, 0, 0};
  SetParam(&form, 32);
  form.underlineColor = {1, 1, 1};  // the automatic colour is never stored
  EXPECT_EQ(WriteForm(&run, &form, doc.block), 0);
  CStream second(storage.GetRootStream(), "Form001", 1);
  // Writing the same colours again from another element must leave the table at five.
  EXPECT_EQ(WriteForm(&second, &form, doc.block), 0);

  std::vector<ColorRGB> colors = doc.Colors();
  ASSERT_EQ(colors.size(), 5u);
  // The red parts 1 to 5 were given out in the order fore, back, border, pattern, fill, so each
  // colour's place tells where it came from.
  for (size_t i = 0; i < colors.size(); i++) EXPECT_EQ(colors[i].red, i + 1) << i;
}

TEST_F(WriteFormTest, ColoursWhoseBitsAreClearAreNotRegistered) {
  Document doc;
  Form form;
  InitForm(&form);
  // Bit 17 stays clear, so this colour is neither stored nor offered, even though the field holds
  // a value.
  form.txtFore = {9, 9, 9};
  SetParam(&form, 11);
  EXPECT_EQ(WriteForm(&run, &form, doc.block), 0);
  EXPECT_TRUE(doc.Colors().empty());
}

TEST_F(WriteFormTest, WithoutAParamBlockTheElementIsTheSame) {
  Document doc;
  Form form = DropDownForm();
  // It has the same name as the fixture's run because Dump includes the element name. Both
  // elements stand side by side under the root.
  CStream withBlock(storage.GetRootStream(), "Form000", 1);
  EXPECT_EQ(WriteForm(&withBlock, &form, doc.block), 0);
  EXPECT_EQ(WriteForm(&run, &form, nullptr), 0);
  EXPECT_EQ(Dump(run), Dump(withBlock));
  // The one colour is txtFore, from the write that was given the block. The write with a null
  // block registers nothing.
  EXPECT_EQ(doc.Colors().size(), 1u);
}

TEST_F(WriteFormTest, AFailureIsAnsweredAsItsCode) {
  // A stream without parent or name has no element to write into, and WriteForm has to pass that
  // failure on.
  CStream nowhere(nullptr, nullptr, 0);
  Form form = DropDownForm();
  EXPECT_EQ(WriteForm(&nowhere, &form, nullptr), kNoMemory);
}

TEST_F(WriteFormTest, ALongFieldInstructionIsStoredEscaped) {
  Form form;
  InitForm(&form);
  SetParam(&form, 36);
  // The longest text the 512-byte field holds with its terminator, made of the character that
  // escaping always expands.
  std::memset(form.field.fldData, '%', 511);
  form.field.fldData[511] = 0;
  EXPECT_EQ(WriteForm(&run, &form, nullptr), 0);
  CStream field(&run, "FIELD", 0);
  char back[512] = "";
  // Reading undoes the escaping, so the text again fits a buffer of the field's own size.
  field.Read(nullptr, nullptr, "XField_fldData %s", {&back});
  EXPECT_STREQ(back, form.field.fldData);
  xmlChar* stored = xmlGetProp(field.element, reinterpret_cast<const xmlChar*>("XField_fldData"));
  // Each percent sign is stored as %25, so 511 characters become 1533. The stored form may
  // therefore be longer than the field.
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(stored)), 511u * 3);
  xmlFree(stored);
}

// --- Reading back.

// Every field a value of its own and every change bit set; the drop-down
// entries are "Entry 00" to "Entry 11" and all twelve are counted.
void MakeDistinctForm(Form* f, int16_t fieldType) {
  // The defaults come first so that members not set below, such as picData, have a defined value.
  InitForm(f);
  std::memset(f->changeBits, 0xFF, sizeof f->changeBits);
  f->uniqueBits = 0x5003;
  f->position = 4242;
  f->styleTag = -77001;
  f->txtCode = 77002;
  f->txtType = -77003;
  f->txtData = 77004;
  // The counter gives -500, 501, -502 and so on to -520, with the sign changing each time. The
  // test of each key's field expects these numbers, so the order of the list below matters.
  records_test::Counter c{500};
  for (int16_t* v :
       {&f->txtLangVal,   &f->txtLangEa,   &f->txtLangCs,  &f->txtHint,         &f->txtFontAscii,
        &f->txtFontHAnsi, &f->txtFontEa,   &f->txtFontCs,  &f->txtBidi,         &f->txtSize,
        &f->txtSizeCs,    &f->txtRate,     &f->txtBase,    &f->txtKern,         &f->txtFill,
        &f->borderType,   &f->shadingType, &f->txtSpacing, &f->underlineEffect, &f->blinkingEffect,
        &f->noProof}) {
    *v = c.Next();
  }
  f->fieldType = fieldType;
  // Above the largest signed 32-bit number, so a face id handled as signed would come back or
  // print wrongly.
  f->txtFace = 4000000000u;
  f->txtFaceCs = 3000000001u;
  f->txtFore = {10, 20, 65535};
  f->txtBack = {11, 21, 31};
  f->underlineColor = {12, 22, 32};
  f->picRect = {-1, 2, -3, 4};
  f->border = {5, -6, {13, 23, 33}, 7};
  f->shading = {1020, {14, 24, 34}, {15, 25, 35}};
  f->revision = {123456789, 2, -1, 98765432};
  f->field.dirty = 1;
  f->field.locked = -1;
  // Mixes quotes, a percent sign, brackets and a two-byte UTF-8 character, so that escaping and
  // its reversal are both exercised.
  std::strcpy(f->field.fldData, "FORMDROPDOWN \"x\" 100% [\xC3\xA9]");
  FFData& d = f->ffData;
  d.calcOnExit = 1;
  std::strcpy(d.ti_defaultText, "default <text>");
  std::strcpy(d.ti_format, "UPPER");
  std::strcpy(d.ti_maxLength, "255");
  d.ti_type = 3;
  d.dd_defaultIndex = 2;
  // All twelve are counted here, and tests that need fewer entries lower the count afterwards.
  d.dd_listEntryNum = kMaxDropDownEntries;
  for (int i = 0; i < kMaxDropDownEntries; i++) std::snprintf(d.dd_listEntry[i], 32, "Entry %02d", i);
  d.dd_resultValue = 4;
  d.cb_checked = 7;
  d.cb_defaultState = -1;
  std::strcpy(d.cb_checkBoxSize, "24");
  d.cb_checkBoxSizeAuto = 5;
  d.enabled = 6;
  std::strcpy(d.entryMacro, "OnEnter");
  std::strcpy(d.exitMacro, "OnExit");
  std::strcpy(d.name, "Choice");
}

TEST(ReadForm, EveryFieldComesBackThroughARealSaveAndParse) {
  struct Case {
    const char* what;
    int16_t fieldType;
    int16_t entries;
    int16_t entriesBack;  // entries stored and read; the others stay as they were
  } cases[] = {
      {"a drop-down field with twelve entries", 5, 12, 12},
      {"a drop-down field with three entries", 5, 3, 3},
      {"a drop-down field with no entry", 5, 0, 0},
      {"another field: no entry is stored", 4, 12, 0},
  };
  for (const Case& c : cases) {
    records_test::SavedStore store;
    Form written;
    MakeDistinctForm(&written, c.fieldType);
    written.ffData.dd_listEntryNum = c.entries;
    CStream out(store.Root(), "Form000", 1);
    ASSERT_EQ(WriteForm(&out, &written, nullptr), 0) << c.what;
    // From here on the reader works on the parsed document, so the text form and not the nodes
    // just built is what is tested.
    CStream* root = store.SaveAndParse();
    ASSERT_NE(root, nullptr);
    CStream in(root, "Form000", 0);

    Form back;
    // A zeroed block makes a field that was not read show as 0 and gives the padding a known
    // value.
    std::memset(&back, 0, sizeof back);
    EXPECT_EQ(ReadForm(&in, &back), 0) << c.what;
    Form expected;
    // Copied as bytes, because assignment need not carry padding over and the comparison below
    // includes it.
    std::memcpy(&expected, &written, sizeof expected);
    // Entries that were not stored keep the zeros of the block read into. With field type 4 that
    // is all twelve, although dd_listEntryNum still comes back as 12.
    for (int i = c.entriesBack; i < kMaxDropDownEntries; i++) {
      std::memset(expected.ffData.dd_listEntry[i], 0, sizeof expected.ffData.dd_listEntry[i]);
    }
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0)
        << c.what << ": " << ::testing::PrintToString(back);
    EXPECT_STREQ(back.field.fldData, written.field.fldData) << c.what;
  }
}

TEST(WriteForm, EachKeyCarriesItsOwnField) {
  typedef std::vector<std::pair<std::string, std::string>> Pairs;
  CStorage storage(nullptr, 1);
  CStream run(storage.GetRootStream(), "Form000", 1);
  Form form;
  MakeDistinctForm(&form, 5);
  // One entry keeps the list of children to three: FIELD, FFDATA and FFDDLIST000.
  form.ffData.dd_listEntryNum = 1;
  EXPECT_EQ(WriteForm(&run, &form, nullptr), 0);
  // Keys and values are compared in stored order. Since nearly every number is used once, a key
  // bound to a neighbouring field would show. The unique bits 0x5003 appear as 20483, and compound
  // values carry a letter before each part, as in t-1l2b-3r4.
  EXPECT_EQ(records_test::Attributes(run.element), (Pairs{
                                                       {"XForm_changeBits", "18446744073709551615"},
                                                       {"XForm_uniqueBits", "20483"},
                                                       {"XForm_position", "4242"},
                                                       {"XForm_styleTag", "-77001"},
                                                       {"XForm_txtCode", "77002"},
                                                       {"XForm_txtLangVal", "-500"},
                                                       {"XForm_txtLangEa", "501"},
                                                       {"XForm_txtLangCs", "-502"},
                                                       {"XForm_txtHint", "503"},
                                                       {"XForm_txtFontAscii", "-504"},
                                                       {"XForm_txtFontHAnsi", "505"},
                                                       {"XForm_txtFontEa", "-506"},
                                                       {"XForm_txtFontCs", "507"},
                                                       {"XForm_txtBidi", "-508"},
                                                       {"XForm_txtSize", "509"},
                                                       {"XForm_txtSizeCs", "-510"},
                                                       {"XForm_txtFace", "4000000000"},
                                                       {"XForm_txtFaceCs", "3000000001"},
                                                       {"XForm_txtRate", "511"},
                                                       {"XForm_txtBase", "-512"},
                                                       {"XForm_txtFore", "r10g20b65535"},
                                                       {"XForm_txtBack", "r11g21b31"},
                                                       {"XForm_txtKern", "513"},
                                                       {"XForm_txtFill", "-514"},
                                                       {"XForm_txtType", "-77003"},
                                                       {"XForm_txtData", "77004"},
                                                       {"XForm_picRect", "t-1l2b-3r4"},
                                                       {"XForm_borderType", "515"},
                                                       {"XForm_border", "s5t-6r13g23b33p7"},
                                                       {"XForm_shadingType", "-516"},
                                                       {"XForm_shading", "t1020r14g24b34s15h25c35"},
                                                       {"XForm_txtSpacing", "517"},
                                                       {"XForm_underlineEffect", "-518"},
                                                       {"XForm_blinkingEffect", "519"},
                                                       {"XForm_underlineColor", "r12g22b32"},
                                                       {"XForm_noProof", "-520"},
                                                       {"XForm_revision", "i123456789t2a-1d98765432"},
                                                       {"XForm_fieldType", "5"},
                                                   }));
  xmlNodePtr field = run.element->children;
  // Escaping works on bytes, so the accented letter becomes %C3%A9, while spaces stay as they are.
  EXPECT_EQ(records_test::Attributes(field),
            (Pairs{{"XField_dirty", "1"},
                   {"XField_locked", "-1"},
                   {"XField_fldData", "FORMDROPDOWN %22x%22 100%25 %5B%C3%A9%5D"}}));
  // The check box keys come before the drop-down keys here, although the form was filled in
  // another order.
  EXPECT_EQ(records_test::Attributes(field->next), (Pairs{
                                                       {"XffData_calcOnExit", "1"},
                                                       {"XffData_ti_defaultText", "default %3Ctext%3E"},
                                                       {"XffData_ti_format", "UPPER"},
                                                       {"XffData_ti_maxLength", "255"},
                                                       {"XffData_ti_type", "3"},
                                                       {"XffData_cb_checked", "7"},
                                                       {"XffData_cb_defaultState", "-1"},
                                                       {"XffData_cb_checkBoxSize", "24"},
                                                       {"XffData_cb_checkBoxSizeAuto", "5"},
                                                       {"XffData_dd_defaultIndex", "2"},
                                                       {"XffData_dd_listEntryNum", "1"},
                                                       {"XffData_dd_resultValue", "4"},
                                                       {"XffData_enabled", "6"},
                                                       {"XffData_entryMacro", "OnEnter"},
                                                       {"XffData_exitMacro", "OnExit"},
                                                       {"XffData_name", "Choice"},
                                                   }));
  EXPECT_EQ(records_test::Attributes(field->next->next), (Pairs{{"XffData_dd_listEntry", "Entry 00"}}));
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// The picture pointer of the blocks the fixtures read into; never dereferenced.
char gPictureStandIn;

// Each case gives a fragment, an optional change to the block beforehand, and the changes expected
// from reading. Whatever the fragment does not mention must keep its value, so an expectation
// lists only differences. Child names are matched with their case, and only direct children count.
TEST(ReadForm, StoredElementsAreLaidOverTheBlock) {
  struct Case {
    const char* what;
    std::string fragment;
    std::function<void(Form*)> prepare;  // the block on entry, before the changes
    std::function<void(Form*)> expect;   // the changes from the block on entry
  } cases[] = {
      {"an empty element", "<Form000/>", nullptr, [](Form*) {}},
      {"the three opening keys",
       "<Form000 XForm_changeBits=\"32768\" XForm_uniqueBits=\"-5\" XForm_position=\"77\"/>", nullptr,
       [](Form* f) {
         std::memset(f->changeBits, 0, sizeof f->changeBits);
         // The number 32768 is 0x8000, so its high byte lands in the second byte of the mask,
         // which is bit 8. The mask is replaced, not merged with the bits set before.
         f->changeBits[1] = 0x80;
         f->uniqueBits = -5;
         f->position = 77;
       }},
      {"a theme font id, attributes in any order",
       "<Form000 XForm_txtSize=\"7\" XForm_txtFontEa=\"-96\" XForm_styleTag=\"8\" XForm_picData=\"1\"/>",
       nullptr,
       [](Form* f) {
         f->txtSize = 7;
         // The stored id -96 is this constant and is kept as a number. The XForm_picData attribute
         // is ignored, so the picture pointer stays.
         f->txtFontEa = kMajorEastAsiaFont;
         f->styleTag = 8;
       }},
      {"FIELD without FFDATA",
       "<Form000><FIELD XField_dirty=\"0\" XField_locked=\"1\" XField_fldData=\"PAGE\"/></Form000>", nullptr,
       [](Form* f) {
         f->field.dirty = 0;
         f->field.locked = 1;
         // Copying over the longer old text leaves the old bytes after the terminator. The
         // comparison covers them, so the reader may write only the text and its end.
         std::strcpy(f->field.fldData, "PAGE");
       }},
      {"children in another case",
       "<Form000><Field XField_dirty=\"9\"/><ffdata XffData_name=\"n\"/>"
       "<FFDDList000 XffData_dd_listEntry=\"n\"/></Form000>",
       nullptr, [](Form*) {}},
      {"two children of one name",
       "<Form000><FIELD XField_dirty=\"8\"/><FIELD XField_dirty=\"9\" XField_locked=\"9\"/></Form000>",
       nullptr, [](Form* f) { f->field.dirty = 8; }},
      {"3 entries announced and 2 present",
       "<Form000><FFDATA XffData_dd_listEntryNum=\"3\"/><FFDDLIST000 XffData_dd_listEntry=\"a\"/>"
       "<FFDDLIST001 XffData_dd_listEntry=\"b\"/></Form000>",
       nullptr,
       [](Form* f) {
         // The announced count is kept even though the third element is absent. Entry 2 keeps its
         // old text and the read still succeeds.
         f->ffData.dd_listEntryNum = 3;
         std::strcpy(f->ffData.dd_listEntry[0], "a");
         std::strcpy(f->ffData.dd_listEntry[1], "b");
       }},
      {"20 entries announced and 14 present",
       [] {
         std::string text = "<Form000><FFDATA XffData_dd_listEntryNum=\"20\"/>";
         for (int i = 0; i < 14; i++) {
           char entry[80];
           std::snprintf(entry, sizeof entry, "<FFDDLIST%03d XffData_dd_listEntry=\"e%02d\"/>", i, i);
           text += entry;
         }
         return text + "</Form000>";
       }(),
       nullptr,
       [](Form* f) {
         // Counts are limited from above only: 20 here, or 200 already in the block, becomes 12,
         // while -1 stays and reads no entry. The elements FFDDLIST012 and FFDDLIST013 are passed
         // over.
         f->ffData.dd_listEntryNum = kMaxDropDownEntries;
         for (int i = 0; i < kMaxDropDownEntries; i++)
           std::snprintf(f->ffData.dd_listEntry[i], 32, "e%02d", i);
       }},
      {"a count on entry beyond the twelve", "<Form000/>", [](Form* f) { f->ffData.dd_listEntryNum = 200; },
       [](Form* f) { f->ffData.dd_listEntryNum = kMaxDropDownEntries; }},
      {"no entry announced",
       "<Form000><FFDATA XffData_dd_listEntryNum=\"0\"/><FFDDLIST000 XffData_dd_listEntry=\"a\"/></Form000>",
       nullptr, [](Form* f) { f->ffData.dd_listEntryNum = 0; }},
      {"a negative count",
       "<Form000><FFDATA XffData_dd_listEntryNum=\"-1\"/><FFDDLIST000 XffData_dd_listEntry=\"a\"/></Form000>",
       nullptr, [](Form* f) { f->ffData.dd_listEntryNum = -1; }},
      {"an entry without FFDATA goes by the count on entry",
       "<Form000><FFDDLIST000 XffData_dd_listEntry=\"only\"/></Form000>",
       [](Form* f) { f->ffData.dd_listEntryNum = 1; },
       [](Form* f) { std::strcpy(f->ffData.dd_listEntry[0], "only"); }},
      {"an entry nested inside FFDATA",
       "<Form000><FFDATA XffData_dd_listEntryNum=\"1\"><FFDDLIST000 "
       "XffData_dd_listEntry=\"n\"/></FFDATA></Form000>",
       nullptr, [](Form* f) { f->ffData.dd_listEntryNum = 1; }},
      {"over-long texts are cut to their fields",
       "<Form000><FIELD XField_fldData=\"" + Repeat('f', 600) +
           "\"/><FFDATA XffData_ti_maxLength=\"123456\" XffData_cb_checkBoxSize=\"%41%42%43%44%45%46%47\" "
           "XffData_name=\"" +
           Repeat('n', 100) + "\" XffData_dd_listEntryNum=\"1\"/><FFDDLIST000 XffData_dd_listEntry=\"" +
           Repeat('e', 40) + "\"/></Form000>",
       nullptr,
       [](Form* f) {
         // Of the 600 characters, 511 fit beside the terminator. The other texts are cut in the
         // same way at their own sizes.
         std::memset(f->field.fldData, 'f', 511);
         f->field.fldData[511] = 0;
         std::strcpy(f->ffData.ti_maxLength, "123");
         // The text is unescaped before it is cut: %41 to %47 give ABCDEFG, of which five letters
         // fit. Cutting first would leave broken escapes.
         std::strcpy(f->ffData.cb_checkBoxSize, "ABCDE");
         std::memset(f->ffData.name, 'n', 65);
         f->ffData.name[65] = 0;
         f->ffData.dd_listEntryNum = 1;
         std::memset(f->ffData.dd_listEntry[0], 'e', 31);
         f->ffData.dd_listEntry[0][31] = 0;
       }},
      {"text content", "<Form000 XForm_noProof=\"1\">text<FIELD>more</FIELD></Form000>", nullptr,
       [](Form* f) { f->noProof = 1; }},
      {"a key's name twice, the first with a namespace: the first is read",
       "<Form000 xmlns:x=\"urn:x\" x:XForm_txtSize=\"5\" XForm_noProof=\"1\" XForm_txtSize=\"7\"/>", nullptr,
       [](Form* f) {
         // The key is matched by its local name, so the prefixed attribute counts as
         // XForm_txtSize. It comes first, and the later 7 is ignored.
         f->txtSize = 5;
         f->noProof = 1;
       }},
  };
  for (const Case& c : cases) {
    records_test::ParsedFragment fragment(c.fragment);
    Form form, expected;
    MakeDistinctForm(&form, 5);
    // A pointer that is not null shows whether reading leaves the picture alone.
    form.picData = reinterpret_cast<CPicture*>(&gPictureStandIn);
    if (c.prepare) c.prepare(&form);
    // The copy is taken after prepare, so the expected changes start from the very block that
    // ReadForm receives.
    std::memcpy(&expected, &form, sizeof expected);
    c.expect(&expected);
    EXPECT_EQ(ReadForm(fragment.Element(), &form), 0) << c.what;
    EXPECT_EQ(std::memcmp(&form, &expected, sizeof form), 0)
        << c.what << ": " << ::testing::PrintToString(form);
  }
}

TEST(ReadForm, AFailureReadingTheAttributesIsAnsweredAndNoChildIsRead) {
  // The fragment is declared before the failing stream, which borrows its node, and so outlives
  // it.
  records_test::ParsedFragment fragment(
      "<Form000 XForm_changeBits=\"128\" XForm_uniqueBits=\"3\" XForm_position=\"4\" XForm_styleTag=\"5\">"
      "<FIELD XField_dirty=\"9\"/></Form000>");
  // This stream fails when XForm_position is reached, that is, after two attributes have been
  // read.
  records_test::FailingStream element(nullptr, nullptr, 0, "XForm_position");
  element.element = fragment.Element()->element;
  Form form, expected;
  MakeDistinctForm(&form, 5);
  std::memcpy(&expected, &form, sizeof expected);
  EXPECT_EQ(ReadForm(&element, &form), kNoMemory);
  std::memset(expected.changeBits, 0, sizeof expected.changeBits);
  // What was read before the failure stays: the mask 128, which is 0x80 in the first byte, and the
  // unique bits 3. The position, the style tag and the FIELD child are not taken over, so a failed
  // read leaves the block partly changed.
  expected.changeBits[0] = 0x80;
  expected.uniqueBits = 3;
  EXPECT_EQ(std::memcmp(&form, &expected, sizeof form), 0) << ::testing::PrintToString(form);
}

}  // namespace
