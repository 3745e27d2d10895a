// The style table and the list tables of "Velmora", through a real save and
// parse.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/OEngineImp.h"
#include "model/OFieldDescriptions.h"
#include "model/OPicture.h"
#include "model/OStorage.h"
#include "tests/engine/DocumentTestSupport.h"
#include "tests/records/StoryRecordFixture.h"

namespace {

const char kTest[] = "StylesListsTest";

constexpr int32_t kTxtFontAscii = 6;
// Numbers that SetParam and HasParam take to mark a field as set. Form, Rule and Page each count
// their own, so a number means something only together with its structure. The writer goes by
// these marks, not by the values.
constexpr int32_t kTxtSize = 11;
constexpr int32_t kTxtFore = 17;
constexpr int32_t kIndentLeft = 4;
constexpr int32_t kPageWidth = 1;

// The values sit at the edges of their types: the largest 32-bit sort, bits with just the top one
// set, and a negative attribute. A reader or writer that narrows a field or loses the sign changes
// them. They also depend on index (2 gives next 3 and attribute -2), so styles that are mixed up
// show.
Style* NewStyle(const char* name, int32_t index) {
  Style* style = NewTestStyle(name, index, 4);
  style->styleNext = index + 1;
  style->styleAttr = int16_t(-index);
  style->styleSort = 0x7FFFFFFF;
  style->styleBits = int32_t(0x80000000u);
  return style;
}

// The fields of a style and its sub-styles, and the Form, Rule and Page
// fields the test sets, as a reader gets them back.
void ExpectStyle(const Style* read, const Style* written) {
  // Calls itself for the sub-styles, and each level adds its name to the trace, so a failure deep
  // inside shows the path to it.
  SCOPED_TRACE(written->styleName);
  EXPECT_EQ(read->styleAttr, written->styleAttr);
  EXPECT_EQ(read->styleType, written->styleType);
  EXPECT_EQ(read->styleFlag, written->styleFlag);
  EXPECT_EQ(read->styleIndx, written->styleIndx);
  EXPECT_EQ(read->styleSort, written->styleSort);
  EXPECT_EQ(read->styleBits, written->styleBits);
  EXPECT_EQ(read->styleBase, written->styleBase);
  EXPECT_EQ(read->styleNext, written->styleNext);
  EXPECT_EQ(read->styleLink, written->styleLink);
  EXPECT_STREQ(read->styleName, written->styleName);
  EXPECT_EQ(std::memcmp(read->form.changeBits, written->form.changeBits, 8), 0);
  // A field whose mark is not set is not stored and reads back as 0, whatever the written record
  // held.
  EXPECT_EQ(read->form.txtSize, HasParam(&written->form, kTxtSize) ? written->form.txtSize : 0);
  EXPECT_EQ(read->form.txtFontAscii, 0);  // not marked, so not stored
  EXPECT_EQ(read->rule.indentLeft, HasParam(&written->rule, kIndentLeft) ? written->rule.indentLeft : 0);
  EXPECT_EQ(read->page.pageWidth, HasParam(&written->page, kPageWidth) ? written->page.pageWidth : 0);
  // Has to stop the function on a mismatch, since the count read bounds the loop that indexes the
  // written sub-styles as well.
  ASSERT_EQ(read->styleSubCount, written->styleSubCount);
  for (int16_t i = 0; i < read->styleSubCount; i++) {
    ASSERT_NE(read->subStyles[i], nullptr);
    ExpectStyle(read->subStyles[i], written->subStyles[i]);
  }
  // The slots beyond the count have to be null, so that code walking the whole array finds no
  // stray pointers.
  for (int16_t i = read->styleSubCount; i < kMaxSubStyles; i++) EXPECT_EQ(read->subStyles[i], nullptr);
}

// Two top-level styles are written, the second with sub-styles two levels deep: Grid Table holds
// band1Vert, which holds deeper. The innermost has a marked size of its own, so the reader has to
// restore formats at each depth and not just at the top.
TEST(StyleTable, NestedSubStylesAndDeltaFormatsComeBack) {
  TaskBlock written;
  Style* plain = NewStyle("Normal (web)", 1);
  plain->form.txtSize = 24;
  SetParam(&plain->form, kTxtSize);
  plain->form.txtFontAscii = 77;  // no change bit: not written
  AddStyle(plain, written.block);

  Style* table = NewStyle("Grid Table", 2);
  table->rule.indentLeft = -360;
  SetParam(&table->rule, kIndentLeft);
  table->page.pageWidth = 11000;
  SetParam(&table->page, kPageWidth);
  table->styleSubCount = 2;
  table->subStyles[0] = NewStyle("firstRow", 3);
  table->subStyles[1] = NewStyle("band1Vert", 4);
  table->subStyles[1]->styleSubCount = 1;
  table->subStyles[1]->subStyles[0] = NewStyle("deeper", 5);
  table->subStyles[1]->subStyles[0]->form.txtSize = 9;
  SetParam(&table->subStyles[1]->subStyles[0]->form, kTxtSize);
  AddStyle(table, written.block);

  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteStyleTable(document, written.block); });
  std::string text = doc.Text();
  // styleLength counts the styles of the table itself. Five styles are built here, but the three
  // sub-styles are nested in their parent and not counted.
  EXPECT_NE(text.find("<STYLES styleLength=\"2\">"), std::string::npos);
  EXPECT_NE(text.find("XStyle_styleName=\"Normal %28web%29\""), std::string::npos) << text;

  TaskBlock read;
  doc.Read([&](CStream* document) { ReadStyleTable(document, read.block); });
  // Checked before the styles are fetched. At counts from 1, so the two styles are At(1) and
  // At(2).
  ASSERT_EQ(read->styles->GetCount(), 2);
  // The tables took the records over: what was written is in the first.
  ExpectStyle(read->styles->At(1), written->styles->At(1));
  ExpectStyle(read->styles->At(2), written->styles->At(2));
}

// A STYLES element with one style whose sub-style count is subCount and which
// holds present sub-style elements.
void WriteHandMadeStyle(CStream* document, int16_t subCount, int present, bool withForm = true) {
  // Writes the elements directly instead of through WriteStyleTable, so that the stored count and
  // the sub-elements present can disagree. The last argument 1 of CStream creates an element. In
  // Write, %d takes a pointer to 16 bits, %l one to 32 bits and %s the string itself.
  CStream styles(document, "STYLES", 1);
  int32_t one = 1;
  styles.Write(nullptr, 0, "styleLength %l", {&one});
  CStream style(&styles, "STYLE000", 1);
  style.Write(nullptr, 0, "XStyle_styleSubCount %d XStyle_styleName %s", {&subCount, "hand"});
  if (withForm) CStream form(&style, "styleForm", 1);
  { CStream rule(&style, "styleRule", 1); }
  { CStream page(&style, "stylePage", 1); }
  for (int i = 0; i < present; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "STYLE%03d", i);
    CStream sub(&style, name, 1);
    // The numbers 100, 101 and so on tell the sub-elements apart, so the test can see that slot i
    // was filled from element i.
    int32_t index = 100 + i;
    sub.Write(nullptr, 0, "XStyle_styleIndx %l", {&index});
    CStream form(&sub, "styleForm", 1);
    CStream rule(&sub, "styleRule", 1);
    CStream page(&sub, "stylePage", 1);
  }
}

// A count too large for the record is cut to nine and a negative one is taken as 0, both without
// failing. A count within range that the elements do not back, or a missing styleForm, raises
// kNoMemory instead.
TEST(StyleTable, SubStyleCountsTheRecordCannotHoldOrTheFileDoesNotBack) {
  struct Case {
    int16_t subCount;
    int present;
    bool withForm;
    int16_t code;      // 0: read
    int16_t subsRead;  // the count after reading
  } cases[] = {
      {12, 12, true, 0, 9},  // twelve conditional formats: the first nine are read
      {9, 9, true, 0, 9},          {-3, 1, true, 0, 0}, {2, 1, true, kNoMemory, 0},  // STYLE001 is missing
      {0, 0, false, kNoMemory, 0},                                                   // styleForm is missing
  };
  for (const Case& c : cases) {
    SavedDocument doc;
    doc.Write([&](CStream* document) { WriteHandMadeStyle(document, c.subCount, c.present, c.withForm); });
    TaskBlock read;
    doc.Read([&](CStream* document) {
      if (c.code) {
        // The error is caught inside the callback, so that doc.Read itself ends normally and the
        // table can be inspected afterwards.
        EXPECT_EQ(RaisedCode([&] { ReadStyleTable(document, read.block); }), c.code) << c.subCount;
      } else {
        ReadStyleTable(document, read.block);
      }
    });
    if (c.code) {
      // A style that fails part way is not left in the table: the count stays 0, not 1 with a
      // half-read record.
      EXPECT_EQ(read->styles->GetCount(), 0) << c.subCount;
      continue;
    }
    ASSERT_EQ(read->styles->GetCount(), 1);
    const Style* style = read->styles->At(1);
    EXPECT_EQ(style->styleSubCount, c.subsRead) << c.subCount;
    for (int16_t i = 0; i < c.subsRead; i++) EXPECT_EQ(style->subStyles[i]->styleIndx, 100 + i);
  }
}

TEST(StyleTable, WithoutStyleLengthNoStyleIsRead) {
  SavedDocument doc;
  doc.Write([&](CStream* document) {
    CStream styles(document, "STYLES", 1);
    // The style element is there but STYLES has no count. The reader goes by the attribute and
    // does not count children, so the table stays empty.
    CStream style(&styles, "STYLE000", 1);
  });
  TaskBlock read;
  doc.Read([&](CStream* document) { ReadStyleTable(document, read.block); });
  EXPECT_EQ(read->styles->GetCount(), 0);
}

// --- Lists.

UniChar* NewText(const std::u16string& text) {
  auto* block = static_cast<UniChar*>(NewBlock(text.size() * sizeof(UniChar), __LINE__, kTest));
  std::memcpy(block, text.data(), text.size() * sizeof(UniChar));
  return block;
}

// Everything set here depends on j alone, so two lists filled with the same j have equal levels;
// the checks on shared records rely on that. The text is left as it was, and only level 8 refers
// to a picture, with the id 7 that the first bullet entry also has.
void FillLevel(ListLevel* level, int j) {
  level->levelStartAt = int16_t(j + 1);
  level->levelNfc = int16_t(j == 0 ? 23 : 4);
  level->levelJc = 1;
  level->levelIndent = -360;
  level->levelSpace = int16_t(j * 10);
  level->levelTplc = int32_t(0x80000000u) + j;
  level->levelFollow = 9;
  level->levelHasPicture = j == 8 ? 1 : 0;
  level->levelPicture = j == 8 ? 7 : 0;
  std::snprintf(level->levelnumbers, sizeof level->levelnumbers, "%d", j);
  InitForm(&level->levelStyle.form);
  InitRule(&level->levelStyle.rule);
}

struct WrittenLists {
  TaskBlock block;
  WrittenLists() {
    ParamBlock* b = block.block;
    // NewBlock gives bare storage, so the definitions are zeroed before use. A zeroed ListLevels
    // holds no level yet, and Edit(j) creates the record that FillLevel then writes. The overrides
    // and bullets below are laid out the same way.
    b->listDefs = static_cast<ListDef*>(NewBlock(2 * sizeof(ListDef), __LINE__, kTest));
    std::memset(static_cast<void*>(b->listDefs), 0, 2 * sizeof(ListDef));
    b->listDefCount = 2;
    for (int i = 0; i < 2; i++) {
      ListDef& def = b->listDefs[i];
      def.listDefId = i + 1;
      def.listId = 1000 + i;
      def.listTemplateId = int32_t(0x8ABC0000u) + i;
      def.listMultiLevel = 1;
      // The ampersand has to be escaped in XML, so the name also checks escaping in attributes.
      // The style id is empty in the second definition to cover an empty string.
      std::strcpy(def.listName, "Bullets & Numbers");
      std::strcpy(def.listStyleId, i ? "" : "ListStyle1");
      for (int j = 0; j < kListLevels; j++) FillLevel(&def.levels.Edit(j), j);
    }
    // A symbol-font bullet, and a number with a percent sign.
    b->listDefs[0].levels.Edit(0).levelText = NewText(u"\uF0B7");
    b->listDefs[0].levels.Edit(0).levelTextLength = 1;
    b->listDefs[0].levels.Edit(1).levelText = NewText(u"%1.");
    b->listDefs[0].levels.Edit(1).levelTextLength = 3;
    // A colour that only the level's number uses.
    ListLevel& coloured = b->listDefs[1].levels.Edit(2);
    // Without the SetParam that follows, the colour would count as not set and would not be
    // written.
    coloured.levelStyle.form.txtFore = {0x1234, 0x5678, 0x9ABC};
    SetParam(&coloured.levelStyle.form, kTxtFore);

    b->listOvrs = static_cast<ListOvr*>(NewBlock(sizeof(ListOvr), __LINE__, kTest));
    std::memset(static_cast<void*>(b->listOvrs), 0, sizeof(ListOvr));
    b->listOvrCount = 1;
    b->listOvrs[0].listIlst = 2;
    b->listOvrs[0].listIlfo = 1;
    b->listOvrs[0].listOverrideCount = 0;
    for (int j = 0; j < kListLevels; j++) {
      // The factor gives both 0 and negative starts; level 8 gets -24, which is looked up in the
      // saved text later.
      b->listOvrs[0].startOverride[j] = int16_t(j * -3);
      FillLevel(&b->listOvrs[0].levels.Edit(j), j);
    }

    b->listPics = static_cast<ListPic*>(NewBlock(2 * sizeof(ListPic), __LINE__, kTest));
    std::memset(static_cast<void*>(b->listPics), 0, 2 * sizeof(ListPic));
    b->listPicCount = 2;
    b->listPics[0].listPicBulletId = 7;  // no picture
    b->listPics[1].listPicBulletId = -8;
    b->listPics[1].picture = new CPicture();
    Rect rect = {0, 0, 240, 240};
    const char bytes[] = "GIF89a....";
    // The length 10 leaves out the closing zero of the literal: the picture data are bytes, not a
    // string.
    b->listPics[1].picture->SetPictureData(bytes, 10, &rect, &rect, &rect, 0);
  }
};

// Compares by value, so it works whether or not the two levels share a record. The text length is
// asserted first because it bounds the memcmp, and a level written without a text has to come back
// with a null pointer, not an empty block. Of the level's Form, the marks and the colour are
// compared.
void ExpectLevel(const ListLevel& read, const ListLevel& written) {
  EXPECT_EQ(read.levelStartAt, written.levelStartAt);
  EXPECT_EQ(read.levelNfc, written.levelNfc);
  EXPECT_EQ(read.levelJc, written.levelJc);
  EXPECT_EQ(read.levelIndent, written.levelIndent);
  EXPECT_EQ(read.levelSpace, written.levelSpace);
  EXPECT_EQ(read.levelTplc, written.levelTplc);
  EXPECT_EQ(read.levelFollow, written.levelFollow);
  EXPECT_EQ(read.levelHasPicture, written.levelHasPicture);
  EXPECT_EQ(read.levelPicture, written.levelPicture);
  EXPECT_STREQ(read.levelnumbers, written.levelnumbers);
  ASSERT_EQ(read.levelTextLength, written.levelTextLength);
  if (written.levelText) {
    ASSERT_NE(read.levelText, nullptr);
    EXPECT_EQ(std::memcmp(read.levelText, written.levelText, written.levelTextLength * sizeof(UniChar)), 0);
  } else {
    EXPECT_EQ(read.levelText, nullptr);
  }
  EXPECT_EQ(std::memcmp(read.levelStyle.form.changeBits, written.levelStyle.form.changeBits, 8), 0);
  if (HasParam(&written.levelStyle.form, kTxtFore)) {
    EXPECT_TRUE(EqualColors(&read.levelStyle.form.txtFore, &written.levelStyle.form.txtFore));
  }
}

TEST(ListTables, DefinitionsOverridesAndBulletsComeBack) {
  WrittenLists lists;
  ParamBlock* w = lists.block.block;
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteListTables(document, w); });
  std::string text = doc.Text();
  EXPECT_NE(text.find("<LISTS listDefCount=\"2\" listOvrCount=\"1\" listPicCount=\"2\">"), std::string::npos);
  // The percent sign serves as the escape character in stored text, so it has to be escaped
  // itself: "%1." is saved as "%251.".
  EXPECT_NE(text.find(">%251.<levelForm"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("XListOvr_startOverride008=\"-24\""), std::string::npos);
  // A bullet without a picture is saved as an element with nothing but its id.
  EXPECT_NE(text.find("<LISTPIC000 XListPic_listPicBulletId=\"7\"/>"), std::string::npos);
  // The level's colour reached the table written after the lists.
  ColorRGB colour = {0x1234, 0x5678, 0x9ABC};
  EXPECT_NE(FindColor(&colour, w), -1);

  TaskBlock readBlock;
  ParamBlock* r = readBlock.block;
  doc.Read([&](CStream* document) { ReadListTables(document, r); });
  ASSERT_EQ(r->listDefCount, 2);
  for (int i = 0; i < 2; i++) {
    const ListDef& a = r->listDefs[i];
    const ListDef& b = w->listDefs[i];
    EXPECT_EQ(a.listDefId, b.listDefId);
    EXPECT_EQ(a.listId, b.listId);
    EXPECT_EQ(a.listTemplateId, b.listTemplateId);
    EXPECT_EQ(a.listMultiLevel, 1);
    EXPECT_STREQ(a.listName, b.listName);
    EXPECT_STREQ(a.listStyleId, b.listStyleId);
    for (int j = 0; j < kListLevels; j++) ExpectLevel(a.levels[j], b.levels[j]);
  }
  EXPECT_EQ(r->listDefs[0].levels[0].levelText[0], 0xF0B7);
  // Levels read alike share one record, the override's too; those that differ
  // (a text, a colour) have their own.
  const ListLevels& first = r->listDefs[0].levels;
  const ListLevels& second = r->listDefs[1].levels;
  // Starts at 3 because the lower levels differ: 0 and 1 have a text in the first definition, and
  // 2 has a colour in the second. From 3 on, FillLevel gave all three lists the same values, so
  // Held returns the same record for each.
  for (int j = 3; j < kListLevels; j++) {
    EXPECT_EQ(second.Held(j), first.Held(j)) << j;
    EXPECT_EQ(r->listOvrs[0].levels.Held(j), first.Held(j)) << j;
  }
  EXPECT_NE(second.Held(0), first.Held(0));
  EXPECT_NE(second.Held(2), first.Held(2));
  ASSERT_EQ(r->listOvrCount, 1);
  EXPECT_EQ(r->listOvrs[0].listIlst, 2);
  EXPECT_EQ(r->listOvrs[0].listIlfo, 1);
  for (int j = 0; j < kListLevels; j++) {
    EXPECT_EQ(r->listOvrs[0].startOverride[j], j * -3);
    ExpectLevel(r->listOvrs[0].levels[j], w->listOvrs[0].levels[j]);
  }
  ASSERT_EQ(r->listPicCount, 2);
  EXPECT_EQ(r->listPics[0].listPicBulletId, 7);
  // An entry without a picture gets an empty one.
  ASSERT_NE(r->listPics[0].picture, nullptr);
  EXPECT_EQ(r->listPics[0].picture->GetPictureDataLength(), 0);
  EXPECT_EQ(r->listPics[1].listPicBulletId, -8);
  ASSERT_NE(r->listPics[1].picture, nullptr);
  ASSERT_EQ(r->listPics[1].picture->GetPictureDataLength(), 10);
  EXPECT_EQ(std::memcmp(r->listPics[1].picture->GetPictureData(), "GIF89a....", 10), 0);
}

// Whether node or one below it is kept as its text and not read back.
bool HoldsKeptText(xmlNodePtr node) {
  // Looks at the node first and then goes depth first through its children, stopping at the first
  // kept text. The null test in the loop lets it be called with no node.
  if (KeptTextOf(node)) return true;
  for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next)
    if (HoldsKeptText(child)) return true;
  return false;
}

// List definitions and overrides written straight as their kept texts save
// as their elements do and enter the same colours in the same order; read
// back from the kept texts, they give what the file parsed afresh gives, and
// their levels share records alike. Level texts that saving escapes, a NUL
// and a text of many units, and a level whose rule holds a level text of its
// own, which the text cannot hold, so that its entry takes the element's way.
TEST(ListTables, KeptTextsSaveAndReadBackAsTheirElementsDo) {
  struct Case {
    const char* name;
    std::u16string text;  // level 3 of the first definition
    bool ruleText;        // the override's level 4 rule holds a level text
  } cases[] = {
      {"plain", u"%4)", false},
      {"escaped", u"<&>\r\n\t\"'%", false},
      {"nul and non-ASCII", std::u16string(u"a\0\u00E9\u4E2D\uF0B7", 5), false},
      {"long", std::u16string(300, u'x'), false},
      {"rule with a level text", u"%4.", true},
  };
  // A rule does not own its level text.
  static UniChar kRuleText[] = {u'%', u'5'};
  // Each case goes two ways. The lists are written once under a detached parent, which yields
  // plain elements, and once into a document, where entries are kept as text; the outputs and
  // colours have to agree. The saved file is then read back from the kept texts and from a parsed
  // copy, and the results compared field by field.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's level, and the override's rule with a level text.
    const auto lay = [&c](ParamBlock* block) {
      ListLevel& level = block->listDefs[0].levels.Edit(3);
      level.levelText = NewText(c.text);
      // The length is taken from the string and not found by a zero, so the text with a NUL inside
      // counts all five of its units.
      level.levelTextLength = uint32_t(c.text.size());
      if (c.ruleText) {
        Rule& rule = block->listOvrs[0].levels.Edit(4).levelStyle.rule;
        rule.level.text = kRuleText;
        rule.level.textLength = 2;
        // The rule's level has to be marked as set, or its text would not be written and the
        // override would be kept as text like the others.
        SetParam(&rule, RuleBit::level);
      }
    };
    WrittenLists lists;
    ParamBlock* w = lists.block.block;
    lay(w);

    // As elements, under a parent of no document, which keeps nothing; the
    // colours they enter go to a table of their own.
    WrittenLists again;
    ParamBlock* e = again.block.block;
    lay(e);
    std::string elements;
    {
      CStream detached(nullptr, "Velmora", 1);
      WriteListTables(&detached, e);
      CStream element(&detached, "LISTS", 0);
      elements = Dump(element);
      EXPECT_FALSE(HoldsKeptText(element.element));
      // The detached tree belongs to no document that would free it. It is freed after Dump has
      // copied its text and after the last look at its elements.
      xmlFreeNode(detached.element);
    }

    SavedDocument doc;
    doc.Write([&](CStream* document) {
      // The tree holds attributes by now, as the tables written before give it.
      CStream fonts(document, "FONTS", 1);
      // The value does not matter; the write just gives the tree an attribute before the lists are
      // written.
      fonts.Write(nullptr, 0, "fontLength %l", {&w->listDefs[0].listDefId});
      WriteListTables(document, w);
      xmlNodePtr node = document->FindChild(document->element->children, "LISTS");
      for (const char* name : {"LISTDEF000", "LISTDEF001", "LISTOVR000"}) {
        const bool kept = KeptTextOf(document->FindChild(node->children, name)) != nullptr;
        // Each of the three entries is kept as text, except the override in the case whose rule
        // has a level text: that one has to exist as an element.
        EXPECT_EQ(kept, !c.ruleText || std::strcmp(name, "LISTOVR000") != 0) << name;
      }
    });
    const std::string saved = doc.Text();
    const size_t at = saved.find("<LISTS ");
    ASSERT_NE(at, std::string::npos);
    // Compares just the stretch of the saved file that starts at LISTS and is as long as the dump,
    // since other elements surround it there.
    EXPECT_EQ(saved.compare(at, elements.size(), elements), 0) << saved.substr(at, 3000);
    ASSERT_EQ(w->colors->GetCount(), e->colors->GetCount());
    for (int32_t i = 1; i <= w->colors->GetCount(); i++) {
      // GetItemPtr gives the address of the table's entry, which is itself a pointer, hence the
      // two dereferences. Going by index checks the order of the colours as well as their values,
      // as stored numbers depend on it.
      ColorRGB a = **static_cast<ColorRGB**>(w->colors->GetItemPtr(i));
      ColorRGB b = **static_cast<ColorRGB**>(e->colors->GetItemPtr(i));
      EXPECT_TRUE(EqualColors(&a, &b)) << i;
    }

    const std::string copy = doc.home.Join("parsed.xml");
    // Opened under another path, the copy is parsed from the file and has no kept texts, which the
    // check on document.element confirms before the lists are read.
    std::filesystem::copy_file(doc.path, copy, std::filesystem::copy_options::overwrite_existing);
    TaskBlock fromText, fromElements;
    doc.Read([&](CStream* document) {
      ReadListTables(document, fromText.block);
      // Read from the texts, which stay as they were.
      xmlNodePtr node = document->FindChild(document->element->children, "LISTS");
      EXPECT_NE(KeptTextOf(document->FindChild(node->children, "LISTDEF000")), nullptr);
    });
    {
      CStorage in(copy, 0);
      CStream document(in.GetRootStream(), "Velmora", 0);
      EXPECT_FALSE(HoldsKeptText(document.element));
      ReadListTables(&document, fromElements.block);
    }
    ParamBlock* t = fromText.block;
    ParamBlock* f = fromElements.block;
    ASSERT_EQ(t->listDefCount, 2);
    ASSERT_EQ(f->listDefCount, 2);
    ASSERT_EQ(t->listOvrCount, 1);
    ASSERT_EQ(f->listOvrCount, 1);
    std::vector<std::pair<const ListLevels*, const ListLevels*>> levels;
    for (int i = 0; i < 2; i++) {
      const ListDef& a = t->listDefs[i];
      const ListDef& b = f->listDefs[i];
      // Compares the plain fields that stand before levels. The levels themselves refer to records
      // that each reader allocated, so their bytes differ between the two and they are compared by
      // value below.
      EXPECT_EQ(std::memcmp(&a, &b, offsetof(ListDef, levels)), 0) << i;
      levels.push_back({&a.levels, &b.levels});
    }
    EXPECT_EQ(std::memcmp(&t->listOvrs[0], &f->listOvrs[0], offsetof(ListOvr, levels)), 0);
    levels.push_back({&t->listOvrs[0].levels, &f->listOvrs[0].levels});
    for (size_t i = 0; i < levels.size(); i++) {
      for (int j = 0; j < kListLevels; j++) {
        SCOPED_TRACE(testing::Message() << "list " << i << " level " << j);
        const ListLevel& a = (*levels[i].first)[j];
        const ListLevel& b = (*levels[i].second)[j];
        ExpectLevel(a, b);
        EXPECT_EQ(a.levelStyle.rule.level.textLength, b.levelStyle.rule.level.textLength);
        // Shared where the elements' levels are shared.
        for (size_t k = 0; k < levels.size(); k++)
          EXPECT_EQ(levels[i].first->Held(j) == levels[k].first->Held(j),
                    levels[i].second->Held(j) == levels[k].second->Held(j))
              << k;
      }
    }
    // The two readers agreeing is not enough, as both could lose the same thing. This compares the
    // case's own level with what was written.
    ExpectLevel(t->listDefs[0].levels[3], w->listDefs[0].levels[3]);
    // A rule's level text read is its reader's to free.
    if (c.ruleText) {
      for (ParamBlock* read : {t, f}) {
        Rule& rule = read->listOvrs[0].levels.Edit(4).levelStyle.rule;
        EXPECT_EQ(rule.level.textLength, 2);
        // Each of the two blocks has its own copy of the rule's text, so both are freed here,
        // before the blocks go at the end of the case.
        FreeAndNull(&rule.level.text, __LINE__, kTest);
      }
    }
  }
}

TEST(ListTables, NoListsAreThreeEmptyTables) {
  TaskBlock none;
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteListTables(document, none.block); });
  EXPECT_NE(doc.Text().find("<LISTS listDefCount=\"0\" listOvrCount=\"0\" listPicCount=\"0\"/>"),
            std::string::npos);
  TaskBlock read;
  doc.Read([&](CStream* document) { ReadListTables(document, read.block); });
  EXPECT_EQ(read->listDefCount, 0);
  EXPECT_EQ(read->listDefs, nullptr);
  EXPECT_EQ(read->listOvrs, nullptr);
  EXPECT_EQ(read->listPics, nullptr);
}

// A level not held is written as a cleared one, byte for byte; reading back
// keeps a record only for a level that holds anything.
TEST(ListTables, LevelsNotHeldWriteAsClearedOnesAndReadBackAsNone) {
  // The first pass holds level 3 of the definition and nothing else, the second holds all levels
  // of both lists. The saved text of each pass is kept and compared once the loop is done.
  std::string texts[2];
  for (int pass = 0; pass < 2; pass++) {
    TaskBlock written;
    ParamBlock* w = written.block;
    w->listDefs = static_cast<ListDef*>(NewBlock(sizeof(ListDef), __LINE__, kTest));
    std::memset(static_cast<void*>(w->listDefs), 0, sizeof(ListDef));
    w->listDefCount = 1;
    w->listDefs[0].listDefId = 5;
    w->listDefs[0].levels.Edit(3).levelNfc = 4;
    w->listOvrs = static_cast<ListOvr*>(NewBlock(sizeof(ListOvr), __LINE__, kTest));
    std::memset(static_cast<void*>(w->listOvrs), 0, sizeof(ListOvr));
    w->listOvrCount = 1;
    w->listOvrs[0].listIlst = 5;
    // The second pass holds every other level as a cleared record.
    for (int16_t j = 0; pass == 1 && j < kListLevels; j++) {
      w->listDefs[0].levels.Edit(j);
      w->listOvrs[0].levels.Edit(j);
    }
    SavedDocument doc;
    doc.Write([&](CStream* document) { WriteListTables(document, w); });
    texts[pass] = doc.Text();

    TaskBlock read;
    doc.Read([&](CStream* document) { ReadListTables(document, read.block); });
    ASSERT_EQ(read->listDefCount, 1);
    ASSERT_EQ(read->listOvrCount, 1);
    for (int16_t j = 0; j < kListLevels; j++) {
      // Both passes have to read back alike: the cleared records of the second pass are in the
      // file but get no record on reading. Level 3 has a number format of 4, which is enough to
      // keep its record.
      EXPECT_EQ(read->listDefs[0].levels.Held(j) != nullptr, j == 3) << pass << " " << j;
      EXPECT_EQ(read->listOvrs[0].levels.Held(j), nullptr) << pass << " " << j;
    }
    EXPECT_EQ(read->listDefs[0].levels[3].levelNfc, 4);
  }
  // Levels not held still have their elements in the file, so a reader that requires the full set
  // finds it.
  EXPECT_NE(texts[0].find("<LEVEL008 "), std::string::npos);
  EXPECT_EQ(texts[0], texts[1]);
}

TEST(ListTables, MissingElementsFailTheReading) {
  enum Damage { kNoLevel8, kNoLevelRule, kOverrideMissing, kHugeCount };
  // Each round writes sound lists and then damages the tree before it is saved: an element is
  // removed, or a count is overwritten with one the elements do not back. The override count
  // becomes 2 with one override present, and the definition count 32767 with two.
  for (Damage damage : {kNoLevel8, kNoLevelRule, kOverrideMissing, kHugeCount}) {
    WrittenLists lists;
    SavedDocument doc;
    doc.Write([&](CStream* document) {
      WriteListTables(document, lists.block.block);
      CStream listsElement(document, "LISTS", 0);
      // The damage is done to the second definition, so the first is read in full before the
      // failure comes.
      CStream def(&listsElement, "LISTDEF001", 0);
      if (damage == kNoLevel8) {
        CStream level(&def, "LEVEL008", 0);
        level.Remove();
      } else if (damage == kNoLevelRule) {
        CStream level(&def, "LEVEL003", 0);
        CStream rule(&level, "levelRule", 0);
        rule.Remove();
      } else if (damage == kOverrideMissing) {
        int16_t two = 2;
        listsElement.Write(nullptr, 0, "listOvrCount %d", {&two});
      } else {
        int16_t many = 32767;
        listsElement.Write(nullptr, 0, "listDefCount %d", {&many});
      }
    });
    TaskBlock read;
    doc.Read([&](CStream* document) {
      EXPECT_EQ(RaisedCode([&] { ReadListTables(document, read.block); }), kNoMemory) << damage;
    });
    // A count that the file does not back allocates nothing.
    if (damage == kHugeCount) {
      EXPECT_EQ(read->listDefs, nullptr);
    }
  }
}

TEST(ListTables, AStoredCountBeyondSixteenBitsIsRefused) {
  SavedDocument doc;
  doc.Write([&](CStream* document) {
    CStream lists(document, "LISTS", 1);
    int32_t wide = 40000;  // would read as -25536 in 16 bits
    lists.Write(nullptr, 0, "listOvrCount %l", {&wide});
  });
  TaskBlock read;
  doc.Read([&](CStream* document) {
    // The attribute is written with %l, so the full 32-bit value reaches the file. It is refused
    // as kInvalid before anything is allocated, unlike a count that fits 16 bits but lacks its
    // elements, which raises kNoMemory.
    EXPECT_EQ(RaisedCode([&] { ReadListTables(document, read.block); }), kInvalid);
  });
  EXPECT_EQ(read->listOvrs, nullptr);
}

TEST(ListTables, ACountBeyondTheArrayIsRefusedByTheWriter) {
  WrittenLists lists;
  lists.block->listDefCount = 3;  // the array holds two
  SavedDocument doc;
  doc.Write([&](CStream* document) {
    // The writer checks the count against the array it was given and raises kInvalid, where
    // following the count would read a third definition beyond the block.
    EXPECT_EQ(RaisedCode([&] { WriteListTables(document, lists.block.block); }), kInvalid);
  });
  // Put back to the true count before the lists are torn down.
  lists.block->listDefCount = 2;
}

}  // namespace
