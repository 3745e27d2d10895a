// Style elements written straight as their kept text and read back from it,
// against the same styles written and read as elements.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/OEngine.h"
#include "engine/OEngineImp.h"
#include "foundation/OFail.h"
#include "model/OStorage.h"
#include "tests/records/StoryRecordFixture.h"
#include "tests/support/TempHome.h"

namespace {

const char kTest[] = "OEngineStyleTextTest";

// The formats of a style with every byte set to fill, every change bit set,
// the pointers null and the texts short; the counts as the case gives them.
struct Fill {
  uint8_t byte;
  int16_t tabs, cells, columns, entries, fieldType;
};

void FillText(char* text, size_t room, const char* with) {
  std::memset(text, 0, room);
  std::strncpy(text, with, room - 1);
}

Style* NewFilledStyle(const Fill& fill, const char* name) {
  auto* style = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, kTest));
  std::memset(static_cast<void*>(style), 0, sizeof *style);
  std::memset(static_cast<void*>(&style->form), fill.byte, sizeof style->form);
  std::memset(static_cast<void*>(&style->rule), fill.byte, sizeof style->rule);
  std::memset(static_cast<void*>(&style->page), fill.byte, sizeof style->page);
  std::memset(style->form.changeBits, 0xFF, sizeof style->form.changeBits);
  std::memset(style->rule.changeBits, 0xFF, sizeof style->rule.changeBits);
  std::memset(style->page.changeBits, 0xFF, sizeof style->page.changeBits);
  style->form.picData = nullptr;
  style->rule.level.text = nullptr;
  style->rule.level.textLength = 0;
  style->form.fieldType = fill.fieldType;
  style->form.ffData.dd_listEntryNum = fill.entries;
  FFData* data = &style->form.ffData;
  FillText(style->form.field.fldData, sizeof style->form.field.fldData, "PAGE \\* MERGEFORMAT");
  for (auto [text, room] : {std::pair<char*, size_t>{data->ti_defaultText, sizeof data->ti_defaultText},
                            {data->ti_format, sizeof data->ti_format},
                            {data->ti_maxLength, sizeof data->ti_maxLength},
                            {data->cb_checkBoxSize, sizeof data->cb_checkBoxSize},
                            {data->entryMacro, sizeof data->entryMacro},
                            {data->exitMacro, sizeof data->exitMacro},
                            {data->name, sizeof data->name}}) {
    FillText(text, room, "Check(1)");
  }
  for (auto& entry : data->dd_listEntry) FillText(entry, sizeof entry, "one & two");
  FillText(style->rule.level.font, sizeof style->rule.level.font, "Symbol");
  for (NoteFormat* note : {&style->page.footnote, &style->page.endnote}) {
    FillText(note->separator, sizeof note->separator, "-");
    FillText(note->separatorContinuous, sizeof note->separatorContinuous, "--");
  }
  style->rule.tabs.count = fill.tabs;
  style->rule.rows.rows = fill.cells;
  style->rule.rows.tblGrid.numOfColumns = fill.columns;
  // The cells past the count are zeros, as in every Rule.
  ClearCellsPastCount(&style->rule.rows, kMaxCells);
  if (fill.cells >= 0 && fill.cells < kMaxCells) {
    std::memset(static_cast<void*>(style->rule.rows.cells + fill.cells), 0,
                (kMaxCells - fill.cells) * sizeof(Cell));
  }
  style->styleType = 4;
  style->styleBase = -1;
  FillText(style->styleName, sizeof style->styleName, name);
  return style;
}

void FreeFilledStyle(Style* style) {
  if (!style) return;
  for (Style* sub : style->subStyles) FreeFilledStyle(sub);
  FreeAndNull(&style->rule.level.text, __LINE__, kTest);
  FreeAndNull(&style, __LINE__, kTest);
}

// Whether two styles read back hold the same bytes, their sub-styles compared
// in their place.
bool SameStyle(const Style& a, const Style& b) {
  Style left = a, right = b;
  for (int i = 0; i < kMaxSubStyles; i++) {
    if ((a.subStyles[i] == nullptr) != (b.subStyles[i] == nullptr)) return false;
    if (a.subStyles[i] && !SameStyle(*a.subStyles[i], *b.subStyles[i])) return false;
    left.subStyles[i] = right.subStyles[i] = nullptr;
  }
  // A level text is compared by its units.
  if ((a.rule.level.text == nullptr) != (b.rule.level.text == nullptr)) return false;
  if (a.rule.level.text && (a.rule.level.textLength != b.rule.level.textLength ||
                            std::memcmp(a.rule.level.text, b.rule.level.text,
                                        size_t(a.rule.level.textLength) * sizeof(UniChar)) != 0))
    return false;
  left.rule.level.text = right.rule.level.text = nullptr;
  return std::memcmp(&left, &right, sizeof left) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

// Every kind of record a style holds (a field with drop-down entries, a
// frame, a level, tab stops, a row definition with its cells, grid and
// borders, columns, notes, line and page numbers, nested sub-styles), with
// counts inside and past the record's room: the text written straight saves
// as the elements do, enters the same colours in the same order, and reads
// back into the same records as the saved elements do.
TEST(StyleText, SavesEntersAndReadsBackAsItsElementsDo) {
  TempHome home;
  const Fill fills[] = {
      {0x5A, 3, 2, 2, 3, 5},
      {0x01, 70, 70, 80, 20, 5},
      {0x00, 0, 0, 0, 0, 0},
      {0xFF, -1, -1, -1, -1, 5},
      {0x23, kMaxTabs, kMaxCells, kMaxGridColumns, 12, 1},
  };
  for (const Fill& fill : fills) {
    SCOPED_TRACE(int(fill.byte));
    Style* style = NewFilledStyle(fill, "Grid & Co <1>");
    style->styleSubCount = 2;
    style->subStyles[0] = NewFilledStyle(fill, "firstRow");
    style->subStyles[1] = NewFilledStyle(fill, "lastCol");
    style->subStyles[1]->styleSubCount = 1;
    style->subStyles[1]->subStyles[0] = NewFilledStyle(fill, "inner");
    Style* plain = NewFilledStyle(fill, "Plain");
    Style* levelled = NewFilledStyle(fill, "Numbered");
    static const UniChar kText[] = u"\u2022 %1.";
    levelled->rule.level.text = static_cast<UniChar*>(NewBlock(sizeof kText, __LINE__, kTest));
    std::memcpy(levelled->rule.level.text, kText, sizeof kText);
    levelled->rule.level.textLength = 4;
    const Style* table[] = {style, plain, levelled};
    const int32_t count = 3;

    // As elements: under a parent of no document, which keeps nothing.
    Document elementsDoc;
    std::string elements;
    {
      CStream detached(nullptr, "STYLES", 1);
      for (int16_t i = 0; i < count; i++) WriteStyle(&detached, i, table[i], elementsDoc.block);
      for (xmlNodePtr node = detached.element->children; node; node = node->next) {
        EXPECT_EQ(KeptTextOf(node), nullptr);
        CStream view(nullptr, nullptr, 0);
        view.element = node;
        elements += Dump(view);
      }
      xmlFreeNode(detached.element);
    }

    // As text, in a document that is saved.
    Document textDoc;
    const std::string path = home.Join("styles.xml");
    std::string saved;
    std::vector<Style*> textReads;
    {
      CStorage out(path, 1);
      CStream document(out.GetRootStream(), "Velmora", 1);
      {
        CStream styles(&document, "STYLES", 1);
        styles.Write(nullptr, 0, "styleLength %l", {&count});
        for (int16_t i = 0; i < count; i++) WriteStyle(&styles, i, table[i], textDoc.block);
        int kept = 0;
        std::string texts;
        for (xmlNodePtr node = styles.element->children; node; node = node->next) {
          if (const std::string* text = KeptTextOf(node)) {
            kept++;
            texts += *text;
          }
        }
        // The style with a level text is not a text of that form.
        EXPECT_EQ(kept, 2);
        for (xmlNodePtr node = styles.element->children; node; node = node->next) {
          if (const std::string* text = KeptTextOf(node)) {
            Style* read = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, kTest));
            std::memset(static_cast<void*>(read), 0, sizeof(Style));
            EXPECT_TRUE(ReadStyleText(*text, reinterpret_cast<const char*>(node->name), read));
            textReads.push_back(read);
          }
        }
        EXPECT_EQ(elements.substr(0, texts.size()), texts);
      }
      ASSERT_EQ(out.Save(), 0);
    }
    saved = ReadFile(path);
    const std::string open = "<STYLES styleLength=\"3\">";
    ASSERT_NE(saved.find(open), std::string::npos);
    EXPECT_EQ(saved.substr(saved.find(open) + open.size(), elements.size()), elements);
    EXPECT_FALSE(elementsDoc.Colors().empty());
    EXPECT_EQ(textDoc.Reds(), elementsDoc.Reds());
    std::vector<ColorRGB> a = textDoc.Colors(), b = elementsDoc.Colors();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(ColorRGB)), 0);

    // Read back from the kept texts, and from the file parsed afresh.
    const std::string copy = home.Join("parsed.xml");
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    {
      Document fromText, fromElements;
      bool keptText = false, keptElements = true;
      {
        CStorage in(path, 0);
        CStream document(in.GetRootStream(), "Velmora", 0);
        CStream styles(&document, "STYLES", 0);
        for (xmlNodePtr node = styles.element->children; node; node = node->next)
          if (KeptTextOf(node)) keptText = true;
        ReadStyleTable(&document, fromText.block);
      }
      {
        CStorage in(copy, 0);
        CStream document(in.GetRootStream(), "Velmora", 0);
        CStream styles(&document, "STYLES", 0);
        keptElements = false;
        for (xmlNodePtr node = styles.element->children; node; node = node->next)
          if (KeptTextOf(node)) keptElements = true;
        ReadStyleTable(&document, fromElements.block);
      }
      EXPECT_TRUE(keptText);
      EXPECT_FALSE(keptElements);
      ASSERT_EQ(fromText.block->styles->GetCount(), count);
      ASSERT_EQ(fromElements.block->styles->GetCount(), count);
      for (int32_t i = 1; i <= count; i++) {
        Style left = *fromText.block->styles->At(i);
        const Style* right = fromElements.block->styles->At(i);
        EXPECT_TRUE(SameStyle(left, *right)) << i;
      }
      // Read straight from the texts as the table's reader read them.
      ASSERT_EQ(textReads.size(), 2u);
      for (size_t i = 0; i < textReads.size(); i++) {
        EXPECT_TRUE(SameStyle(*textReads[i], *fromElements.block->styles->At(int32_t(i + 1)))) << i;
      }
      const Style* first = fromText.block->styles->At(1);
      EXPECT_STREQ(first->styleName, "Grid & Co <1>");
      ASSERT_EQ(first->styleSubCount, 2);
      EXPECT_STREQ(first->subStyles[1]->subStyles[0]->styleName, "inner");
      // A level text read back is not the table's to free.
      for (Document* read : {&fromText, &fromElements}) {
        for (int32_t i = 1; i <= count; i++) {
          UniChar* text = read->block->styles->At(i)->rule.level.text;
          FreeAndNull(&text, __LINE__, kTest);
        }
      }
    }
    for (const Style* s : table) FreeFilledStyle(const_cast<Style*>(s));
    for (Style* read : textReads) FreeStyle(read);
  }
}
