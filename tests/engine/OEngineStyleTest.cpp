// The style and list-level elements of the intermediate document, against
// their expected bytes.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "engine/OEngineImp.h"
#include "foundation/OFail.h"
#include "model/OStorage.h"

namespace {

// Goes with __LINE__ into each NewBlock and FreeAndNull call to name the place it comes from.
const char kTest[] = "OEngineStyleTest";

std::string Dump(xmlNodePtr node) {
  xmlBufferPtr buffer = xmlBufferCreate();
  // Level 0 and format 0 add no indentation or line breaks, so the result can be compared byte for
  // byte.
  xmlNodeDump(buffer, node->doc, node, 0, 0);
  // Copied, because the content belongs to the buffer that is freed next.
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
  xmlBufferFree(buffer);
  return text;
}

std::vector<std::string> ChildNames(xmlNodePtr node) {
  std::vector<std::string> names;
  for (xmlNodePtr child = node->children; child; child = child->next) {
    // Text nodes are passed over, so a level's text does not show up among the names.
    if (child->type == XML_ELEMENT_NODE) names.push_back(reinterpret_cast<const char*>(child->name));
  }
  return names;
}

// The child as a view of the store sees it: an entry kept as its text is
// given its attributes and children again.
xmlNodePtr Child(xmlNodePtr node, const char* name) {
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE &&
        std::strcmp(reinterpret_cast<const char*>(child->name), name) == 0) {
      // Attaching the view is what fills the child in. Tests therefore reach an element through
      // Child at each depth before they list its children or read its attributes.
      CStream view(nullptr, nullptr, 0);
      view.Attach(child);
      return child;
    }
  }
  return nullptr;
}

// A heap style with default blocks, as the style table owns them.
Style* NewStyle(const char* name) {
  auto* style = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, kTest));
  // The three Init calls cover only the format blocks. The zeros give the remaining fields their
  // values, above all the null sub-style pointers that FreeTestStyle relies on.
  std::memset(static_cast<void*>(style), 0, sizeof *style);
  InitForm(&style->form);
  InitRule(&style->rule);
  InitPage(&style->page, 2);
  std::strcpy(style->styleName, name);
  return style;
}

void FreeTestStyle(Style* style) {
  // Goes through all the slots and not styleSubCount, which the tests set to 12 and to -3. Gaps
  // are skipped, so sub-styles behind one are freed too.
  for (int i = 0; i < kMaxSubStyles; i++) {
    if (style->subStyles[i]) FreeTestStyle(style->subStyles[i]);
  }
  // This clears only the local copy of the pointer. A caller that goes on using the slot must set
  // it to null itself.
  FreeAndNull(&style, __LINE__, kTest);
}

class StyleTest : public testing::Test {
 protected:
  // The cast picks the constructor that takes a file, as a bare nullptr could fit others.
  StyleTest() : storage(static_cast<CFile*>(nullptr), 1), parent(storage.GetRootStream(), "STYLES", 1) {}

  // Must stay declared before parent, which is built from its root stream: members are made in
  // this order and destroyed in reverse.
  CStorage storage;
  CStream parent;
};

const char kFormDefaults[] =
    "<styleForm XForm_changeBits=\"0\" XForm_uniqueBits=\"0\" XForm_position=\"0\"/>";

TEST_F(StyleTest, AStyleWithoutSubStyles) {
  Style* style = NewStyle("Heading (1)");
  style->styleAttr = -1;
  style->styleType = 2;
  style->styleFlag = 1;
  style->styleIndx = 7;
  style->styleBase = -1;
  // The largest 32-bit value, written in full as 2147483647.
  style->styleNext = 0x7FFFFFFF;
  style->styleLink = -1;
  // The index becomes the element's name, padded to three digits: 7 gives STYLE007. In the style's
  // name the parentheses are escaped as %28 and %29.
  WriteStyle(&parent, 7, style, nullptr);
  xmlNodePtr element = Child(parent.element, "STYLE007");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(ChildNames(element), std::vector<std::string>({"styleForm", "styleRule", "stylePage"}));
  std::string text = Dump(element);
  EXPECT_EQ(
      text.substr(0, text.find('>') + 1),
      "<STYLE007 XStyle_styleAttr=\"-1\" XStyle_styleType=\"2\" XStyle_styleFlag=\"1\" "
      "XStyle_styleIndx=\"7\" "
      "XStyle_styleSort=\"0\" XStyle_styleBits=\"0\" XStyle_styleBase=\"-1\" XStyle_styleNext=\"2147483647\" "
      "XStyle_styleLink=\"-1\" XStyle_styleName=\"Heading %281%29\" XStyle_styleSubCount=\"0\">");
  EXPECT_EQ(Dump(Child(element, "styleForm")), kFormDefaults);
  FreeTestStyle(style);
}

TEST_F(StyleTest, SubStylesNestAtAnyDepth) {
  Style* style = NewStyle("Table");
  style->styleSubCount = 2;
  style->subStyles[0] = NewStyle("first");
  style->subStyles[1] = NewStyle("second");
  style->subStyles[1]->styleSubCount = 1;
  style->subStyles[1]->subStyles[0] = NewStyle("inner");
  // Three digits are a minimum, so 1000 is not cut. Sub-styles are numbered from 0 again inside
  // each parent, whatever number the parent has.
  WriteStyle(&parent, 1000, style, nullptr);
  xmlNodePtr element = Child(parent.element, "STYLE1000");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(ChildNames(element),
            std::vector<std::string>({"styleForm", "styleRule", "stylePage", "STYLE000", "STYLE001"}));
  xmlNodePtr second = Child(element, "STYLE001");
  EXPECT_EQ(ChildNames(second),
            std::vector<std::string>({"styleForm", "styleRule", "stylePage", "STYLE000"}));
  xmlChar* name = xmlGetProp(Child(second, "STYLE000"), BAD_CAST "XStyle_styleName");
  EXPECT_STREQ(reinterpret_cast<char*>(name), "inner");
  xmlFree(name);
  FreeTestStyle(style);
}

TEST_F(StyleTest, AtMostNineSubStylesAreWrittenAndCounted) {
  Style* style = NewStyle("Grid");
  style->styleSubCount = 12;  // more than the record holds
  for (int i = 0; i < kMaxSubStyles; i++) style->subStyles[i] = NewStyle("cond");
  WriteStyle(&parent, 0, style, nullptr);
  xmlNodePtr element = Child(parent.element, "STYLE000");
  // The three format blocks come first, then one element for each sub-style.
  EXPECT_EQ(ChildNames(element).size(), 3u + 9u);
  xmlChar* count = xmlGetProp(element, BAD_CAST "XStyle_styleSubCount");
  // The attribute gives the number of sub-styles written and not the field's 12, so a reader can
  // trust it to match the elements.
  EXPECT_STREQ(reinterpret_cast<char*>(count), "9");
  xmlFree(count);

  // A negative count and a missing sub-style write none past them.
  style->styleSubCount = -3;
  WriteStyle(&parent, 1, style, nullptr);
  EXPECT_EQ(ChildNames(Child(parent.element, "STYLE001")).size(), 3u);
  FreeAndNull(&style->subStyles[4]->subStyles[0], __LINE__, kTest);
  FreeTestStyle(style->subStyles[4]);
  // Leaves a gap in slot 4 while slots 5 to 8 are still filled. Writing stops at the gap, so slots
  // 0 to 3 give four elements and a count of 4.
  style->subStyles[4] = nullptr;
  style->styleSubCount = 9;
  WriteStyle(&parent, 2, style, nullptr);
  xmlNodePtr third = Child(parent.element, "STYLE002");
  EXPECT_EQ(ChildNames(third).size(), 3u + 4u);
  count = xmlGetProp(third, BAD_CAST "XStyle_styleSubCount");
  EXPECT_STREQ(reinterpret_cast<char*>(count), "4");
  xmlFree(count);
  FreeTestStyle(style);
}

TEST_F(StyleTest, AStyleRegistersTheColoursOfItsFormats) {
  ParamBlock block;
  TaskParams params = {};
  CBaseTask* task = new CBaseTask(&params);
  InitParamBlock(task, &block);
  Style* style = NewStyle("Coloured");
  style->form.txtFore = {10, 20, 30};
  // Marks the parameter as set, in addition to storing its value above.
  SetParam(&style->form, 17);
  // This test passes a block, because the colours are registered there; the other tests pass null.
  WriteStyle(&parent, 0, style, &block);
  ColorRGB expected = {10, 20, 30};
  EXPECT_EQ(FindColor(&expected, &block), 1);
  FreeTestStyle(style);
  // The block was set up with the task, so it is freed while the task still exists.
  FreeParamBlock(&block);
  Dispose(&task);
}

// A level with every field distinct.
ListLevel MakeLevel() {
  ListLevel level;
  // Leaves levelText null and the fields not set below at 0, such as levelOld and levelPrev.
  std::memset(static_cast<void*>(&level), 0, sizeof level);
  level.levelStartAt = 1;
  level.levelNfc = 23;
  level.levelJc = 2;
  level.levelNfcn = 23;
  level.levelJcn = 2;
  level.levelIndent = -1;
  // All sixteen bits set are -1 in a signed field, and the attribute must say -1 and not 65535.
  level.levelSpace = int16_t(0xFFFF);
  std::strcpy(level.levelnumbers, "(1)");
  level.levelTplc = -1;
  level.levelTentative = 1;
  level.levelFollow = 9;
  level.levelLegal = 0;
  level.levelNoRestart = 3;
  level.levelHasPicture = 1;
  level.levelPicture = 5;
  InitForm(&level.levelStyle.form);
  InitRule(&level.levelStyle.rule);
  InitPage(&level.levelStyle.page, 2);
  // A level has a page block like a style, but only its form and rule are written. Marking a page
  // parameter would make a wrongly written page show in the comparison.
  SetParam(&level.levelStyle.page, 3);  // never written
  return level;
}

// Starts with a space so that it can follow the element's name directly. Its order is the order in
// which the attributes are written.
const char kLevelAttributes[] =
    " XListLevel_levelStartAt=\"1\" XListLevel_levelNfc=\"23\" XListLevel_levelJc=\"2\" "
    "XListLevel_levelNfcn=\"23\" "
    "XListLevel_levelJcn=\"2\" XListLevel_levelOld=\"0\" XListLevel_levelPrev=\"0\" "
    "XListLevel_levelPrevSpace=\"0\" "
    "XListLevel_levelIndent=\"-1\" XListLevel_levelSpace=\"-1\" XListLevel_levelnumbers=\"%281%29\" "
    "XListLevel_levelTplc=\"-1\" XListLevel_levelTentative=\"1\" XListLevel_levelFollow=\"9\" "
    "XListLevel_levelLegal=\"0\" XListLevel_levelNoRestart=\"3\" XListLevel_levelHasPicture=\"1\" "
    "XListLevel_levelPicture=\"5\"";

TEST_F(StyleTest, ALevelWithItsTextBeforeItsTwoFormats) {
  const struct {
    std::u16string text;
    const char* stored;
  } cases[] = {
      {u"%1.", "%251."},
      {u"\u2022", "%E2%80%A2"},
  };
  int16_t index = 0;
  for (const auto& c : cases) {
    ListLevel level = MakeLevel();
    // The length counts UTF-16 units, while the block below is sized in bytes, two for each unit.
    level.levelTextLength = uint32_t(c.text.size());
    level.levelText = static_cast<UniChar*>(NewBlock(c.text.size() * 2, __LINE__, kTest));
    std::memcpy(level.levelText, c.text.data(), c.text.size() * 2);
    WriteLevel(&parent, index, &level, nullptr);
    char name[16];
    std::snprintf(name, sizeof name, "LEVEL%03d", index);
    xmlNodePtr element = Child(parent.element, name);
    ASSERT_NE(element, nullptr);
    // The rule's own dump is put into the expected text, so the comparison fixes its place after
    // the form and not its attributes.
    std::string rule = Dump(Child(element, "levelRule"));
    EXPECT_EQ(Dump(element),
              std::string("<") + name + kLevelAttributes + ">" + c.stored +
                  "<levelForm XForm_changeBits=\"0\" XForm_uniqueBits=\"0\" XForm_position=\"0\"/>" + rule +
                  "</" + name + ">");
    EXPECT_EQ(rule.substr(0, 10), "<levelRule");
    // The text stays the test's to free; WriteLevel only reads it.
    FreeAndNull(&level.levelText, __LINE__, kTest);
    // The second case goes to another index, so both elements stand under the same parent with
    // different names.
    index = 8;
  }
  EXPECT_NE(Child(parent.element, "LEVEL008"), nullptr);
}

TEST_F(StyleTest, ALevelWithoutTextHasItsAttributesAndChildren) {
  ListLevel level = MakeLevel();
  // The length alone must not lead to a read: the pointer is null.
  level.levelTextLength = 4;  // no text to go with it
  WriteLevel(&parent, 3, &level, nullptr);
  xmlNodePtr element = Child(parent.element, "LEVEL003");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(ChildNames(element), std::vector<std::string>({"levelForm", "levelRule"}));
  EXPECT_EQ(element->children->type, XML_ELEMENT_NODE);  // no text node
  std::string text = Dump(element);
  EXPECT_EQ(text.substr(0, text.find('>') + 1), std::string("<LEVEL003") + kLevelAttributes + ">");

  // A length beyond the text's block is read only within the block.
  level.levelText = static_cast<UniChar*>(NewBlock(4, __LINE__, kTest));
  level.levelText[0] = 'a';
  level.levelText[1] = 'b';
  // The block of 4 bytes holds two units, so the block's size has to limit the reading and not
  // this length.
  level.levelTextLength = 4000;
  WriteLevel(&parent, 4, &level, nullptr);
  // Gathers the text of the whole element. The form and the rule contribute none, so what remains
  // is the level's own text.
  xmlChar* content = xmlNodeGetContent(Child(parent.element, "LEVEL004"));
  EXPECT_STREQ(reinterpret_cast<char*>(content), "ab");
  xmlFree(content);
  FreeAndNull(&level.levelText, __LINE__, kTest);
}

}  // namespace
