#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "foundation/OFail.h"
#include "records/OStoryForm.h"

namespace {

// The element as libxml2 writes it, without indentation.
std::string Dump(CStream& view) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlNodeDump(buffer, view.element->doc, view.element, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
  xmlBufferFree(buffer);
  return text;
}

std::vector<std::string> ChildNames(CStream& view) {
  std::vector<std::string> names;
  for (xmlNodePtr child = view.element->children; child; child = child->next) {
    names.push_back(reinterpret_cast<const char*>(child->name));
  }
  return names;
}

int AttributeCount(xmlNodePtr node) {
  int n = 0;
  for (xmlAttrPtr a = node->properties; a; a = a->next) n++;
  return n;
}

// A ParamBlock with its tables, as the import engine sets one up.
struct Document {
  Document() {
    TaskParams params = {};
    params.paper = 2;
    task = new CBaseTask(&params);
    block = static_cast<ParamBlock*>(NewBlock(sizeof(ParamBlock), __LINE__, "test"));
    new (block) ParamBlock();
    InitParamBlock(task, block);
  }
  ~Document() {
    FreeParamBlock(block);
    FreeAndNull(&block, __LINE__, "test");
    Dispose(&task);
  }
  std::vector<ColorRGB> Colors() {
    std::vector<ColorRGB> colors;
    for (int32_t i = 1; i <= block->colors->GetCount(); i++) {
      colors.push_back(**static_cast<ColorRGB**>(block->colors->GetItemPtr(i)));
    }
    return colors;
  }
  CBaseTask* task;
  ParamBlock* block;
};

// A drop-down form field run: size, colour, field type, field and form-field data.
Form DropDownForm() {
  Form form;
  InitForm(&form);
  form.uniqueBits = 7;
  form.position = 12;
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
  WriteFormTest() : storage(nullptr, 1), run(storage.GetRootStream(), "Form000", 1) {}
  CStorage storage;
  CStream run;
};

TEST_F(WriteFormTest, ADropDownFieldRunIsStoredAsTheGoldenElement) {
  Form form = DropDownForm();
  EXPECT_EQ(WriteForm(&run, &form, nullptr), 0);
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
    CStream element(storage.GetRootStream(), "Form", 1);
    Form form;
    InitForm(&form);
    std::memset(form.changeBits, 0xFF, sizeof form.changeBits);
    form.fieldType = c.fieldType;
    form.ffData.dd_listEntryNum = 3;
    EXPECT_EQ(WriteForm(&element, &form, nullptr), 0);
    EXPECT_EQ(AttributeCount(element.element), 3 + 35);
    xmlChar* mask = xmlGetProp(element.element, reinterpret_cast<const xmlChar*>("XForm_changeBits"));
    EXPECT_STREQ(reinterpret_cast<char*>(mask), "18446744073709551615");
    xmlFree(mask);
    EXPECT_EQ(ChildNames(element), c.children) << c.fieldType;
  }
}

TEST_F(WriteFormTest, DropDownEntriesNeverPassTheTwelveOfTheRecord) {
  Form form = DropDownForm();
  form.ffData.dd_listEntryNum = 40;
  EXPECT_EQ(WriteForm(&run, &form, nullptr), 0);
  std::vector<std::string> names = ChildNames(run);
  ASSERT_EQ(names.size(), 2u + 12u);
  EXPECT_EQ(names.back(), "FFDDLIST011");

  CStream negative(storage.GetRootStream(), "Negative", 1);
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
  EXPECT_EQ(WriteForm(&second, &form, doc.block), 0);

  std::vector<ColorRGB> colors = doc.Colors();
  ASSERT_EQ(colors.size(), 5u);
  for (size_t i = 0; i < colors.size(); i++) EXPECT_EQ(colors[i].red, i + 1) << i;
}

TEST_F(WriteFormTest, ColoursWhoseBitsAreClearAreNotRegistered) {
  Document doc;
  Form form;
  InitForm(&form);
  form.txtFore = {9, 9, 9};
  SetParam(&form, 11);
  EXPECT_EQ(WriteForm(&run, &form, doc.block), 0);
  EXPECT_TRUE(doc.Colors().empty());
}

TEST_F(WriteFormTest, WithoutAParamBlockTheElementIsTheSame) {
  Document doc;
  Form form = DropDownForm();
  CStream withBlock(storage.GetRootStream(), "Form000", 1);
  EXPECT_EQ(WriteForm(&withBlock, &form, doc.block), 0);
  EXPECT_EQ(WriteForm(&run, &form, nullptr), 0);
  EXPECT_EQ(Dump(run), Dump(withBlock));
  EXPECT_EQ(doc.Colors().size(), 1u);
}

TEST_F(WriteFormTest, AFailureIsAnsweredAsItsCode) {
  CStream nowhere(nullptr, nullptr, 0);
  Form form = DropDownForm();
  EXPECT_EQ(WriteForm(&nowhere, &form, nullptr), kNoMemory);
}

TEST_F(WriteFormTest, ALongFieldInstructionIsStoredEscaped) {
  Form form;
  InitForm(&form);
  SetParam(&form, 36);
  std::memset(form.field.fldData, '%', 511);
  form.field.fldData[511] = 0;
  EXPECT_EQ(WriteForm(&run, &form, nullptr), 0);
  CStream field(&run, "FIELD", 0);
  char back[512] = "";
  field.Read(nullptr, nullptr, "XField_fldData %s", {&back});
  EXPECT_STREQ(back, form.field.fldData);
  xmlChar* stored = xmlGetProp(field.element, reinterpret_cast<const xmlChar*>("XField_fldData"));
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(stored)), 511u * 3);
  xmlFree(stored);
}

}  // namespace
