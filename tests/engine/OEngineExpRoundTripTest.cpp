// The document level through a whole export: a document whose tables are
// written by the import side's writers comes back in the ParamBlock that the
// exporter gets at the header request, table for table and field for field.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/OEngine.h"
#include "engine/OEngineImp.h"
#include "model/OPicture.h"
#include "model/OStorage.h"
#include "tests/engine/OEngineExpTestSupport.h"
#include "tests/model/StoryTestSupport.h"
#include "tests/support/ScriptedImporter.h"

namespace {

using exporttest::EventExporter;
using exporttest::FileExport;

const char kTest[] = "RoundTripTest";
// A background group of 61 bytes.
const char kBackground[] = "{\\*\\background {\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 25}}}}";
static_assert(sizeof kBackground - 1 == 61, "a background of 61 bytes");
constexpr int32_t kTxtSize = 11;
constexpr int32_t kIndentLeft = 4;

// The document level as the writers put it, from <Velmora> to </Velmora>.
std::string DocumentElement(const std::string& xml) {
  size_t a = xml.find("<Velmora");
  size_t b = xml.find("</Velmora>");
  if (a == std::string::npos || b == std::string::npos) return "";
  return xml.substr(a, b + 10 - a);
}

// Writes the block's document level under a new "Velmora" of root.
void WriteDocumentLevel(CStream* root, ParamBlock* block) {
  CStream document(root, "Velmora", 1);
  WriteInfo(&document, block);
  WriteFontTable(&document, block);
  WriteStyleTable(&document, block);
  WriteListTables(&document, block);
  WriteColorTable(&document, block);
  WriteAuthorTable(&document, block);
  WriteBackground(&document, block);
  WriteThemeElement(&document, block);
}

// The document level of the block, written to a file and read back as text.
std::string WrittenDocumentLevel(const std::string& path, ParamBlock* block) {
  {
    CStorage storage(path, 1);
    WriteDocumentLevel(storage.GetRootStream(), block);
  }
  return DocumentElement(exporttest::ReadFile(path));
}

// Where two texts part, with a little of each from there.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  size_t from = i > 80 ? i - 80 : 0;
  return "at " + std::to_string(i) + ":\n  " + a.substr(from, 200) + "\n  " + b.substr(from, 200);
}

Style* NewStyle(const char* name, int32_t index, int16_t subStyles) {
  auto* style = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, kTest));
  std::memset(static_cast<void*>(style), 0, sizeof *style);
  InitForm(&style->form);
  InitRule(&style->rule);
  InitPage(&style->page, 2);
  std::strcpy(style->styleName, name);
  style->styleIndx = index;
  style->styleType = 4;
  style->styleBase = -1;
  style->styleNext = index;
  style->styleLink = -1;
  style->form.txtSize = int16_t(20 + index);
  SetParam(&style->form, kTxtSize);
  style->rule.indentLeft = 360 * index;
  SetParam(&style->rule, kIndentLeft);
  for (int16_t i = 0; i < subStyles; i++) {
    char subName[64];
    std::snprintf(subName, sizeof subName, "%s part %d", name, i);
    style->subStyles[i] = NewStyle(subName, index * 10 + i, 0);
    style->subStyles[i]->styleAttr = int16_t(1 << i);
  }
  style->styleSubCount = subStyles;
  return style;
}

UniChar* NewText(const char16_t* text, uint32_t* length) {
  *length = uint32_t(std::char_traits<char16_t>::length(text));
  auto* units = static_cast<UniChar*>(NewBlock(*length * sizeof(UniChar), __LINE__, kTest));
  std::memcpy(units, text, *length * sizeof(UniChar));
  return units;
}

// Two lists, the second with a picture bullet on its first level; one
// override of each.
void AddLists(ParamBlock* b) {
  b->listDefCount = 2;
  b->listDefs = static_cast<ListDef*>(NewBlock(2 * sizeof(ListDef), __LINE__, kTest));
  std::memset(static_cast<void*>(b->listDefs), 0, 2 * sizeof(ListDef));
  b->listOvrCount = 2;
  b->listOvrs = static_cast<ListOvr*>(NewBlock(2 * sizeof(ListOvr), __LINE__, kTest));
  std::memset(static_cast<void*>(b->listOvrs), 0, 2 * sizeof(ListOvr));
  for (int i = 0; i < 2; i++) {
    ListDef& def = b->listDefs[i];
    def.listDefId = 100 + i;
    def.listId = 7000 + i;
    def.listTemplateId = -5 - i;
    def.listMultiLevel = int16_t(i);
    std::snprintf(def.listName, sizeof def.listName, "List %d & more", i);
    for (int j = 0; j < kListLevels; j++) {
      ListLevel& level = def.levels.Edit(j);
      level.levelStartAt = int16_t(j + 1);
      level.levelNfc = int16_t(i ? 23 : 0);
      level.levelIndent = int16_t(360 * (j + 1));
      std::snprintf(level.levelnumbers, sizeof level.levelnumbers, "%d", j + 1);
      InitForm(&level.levelStyle.form);
      InitRule(&level.levelStyle.rule);
      level.levelText = NewText(i ? u"\uF0B7" : u"%1.", &level.levelTextLength);
    }
    ListOvr& ovr = b->listOvrs[i];
    ovr.listIlst = def.listDefId;
    ovr.listIlfo = i + 1;
    for (int j = 0; j < kListLevels; j++) {
      ovr.startOverride[j] = int16_t(j * i);
      InitForm(&ovr.levels.Edit(j).levelStyle.form);
      InitRule(&ovr.levels.Edit(j).levelStyle.rule);
    }
  }
  b->listDefs[1].levels.Edit(0).levelHasPicture = 1;
  b->listDefs[1].levels.Edit(0).levelPicture = 3;
  b->listPicCount = 1;
  b->listPics = static_cast<ListPic*>(NewBlock(sizeof(ListPic), __LINE__, kTest));
  b->listPics[0].listPicBulletId = 3;
  b->listPics[0].picture = new CPicture();
  Rect rect = {0, 0, 120, 120};
  b->listPics[0].picture->SetPictureData("\x89PNG....", 8, &rect, &rect, &rect, 0);
}

void InsertColor(ParamBlock* block, ColorRGB color) {
  auto* entry = static_cast<ColorRGB*>(NewBlock(sizeof(ColorRGB), __LINE__, kTest));
  *entry = color;
  block->colors->InsertAt(block->colors->GetCount() + 1, &entry, 1);
}

// Every part of the document level, as an importer fills the block at the
// header request.
void FillDocument(ParamBlock* block) {
  Head& h = block->head;
  h.defaultLanguage = 1033;
  h.defaultTabWidth = 720;
  h.pageStartNumber = 3;
  h.mirrorMargins = 1;
  h.borderOptions = 0x05;
  h.headers = 2;
  std::strcpy(h.originalTitle, "Title \xC3\xA9 & %");
  std::strcpy(h.originalSubject, "Subject");
  std::strcpy(h.originalAuthor, "Author");
  h.numOfPages = 12;
  h.numOfWords = 3456;
  h.numOfCharsNoSpace = 20000;
  h.numOfCharsWithSpace = 23456;
  h.trackRevisions = 1;
  h.revisionBar = 2;
  h.useWord2002TableStyleRules = 1;
  h.alignTablesRowByRow = 1;
  CToPascal(block->mark, "Mark %1");

  for (const char* name : {"Calibri", "Times New Roman"}) {
    Font font{};
    std::strcpy(font.fontPCName, name);
    font.fontFamily = 2;
    font.fontCharset = 238;
    std::strcpy(font.fontPanose, "020F050202020403020");
    AddFont(&font, block);
  }
  AddStyle(NewStyle("Normal", 1, 0), block);
  AddStyle(NewStyle("Table Grid", 2, 3), block);
  AddLists(block);
  InsertColor(block, {65535, 0, 0});
  InsertColor(block, {0, 65535, 128});
  InsertColor(block, {65535, 0, 0});  // stored twice, kept twice
  for (const char* author : {"100%", "Tom & Jerry", "Ren\xC3\xA9"}) AddAuthor(author, block);
  std::memcpy(block->background, kBackground, sizeof kBackground);
  block->backgroundLength = int32_t(sizeof kBackground - 1);
}

// The intermediate document that the import engine writes for a source
// whose importer is scripted to fill the document level and one main story.
std::string ImportedDocument(const TempHome& home) {
  EnsureLanguage();
  SeedRandom(1802, 9373);
  InitTempFolder();
  Recording().Reset();
  Script().Reset();
  Script().beginDocument = FillDocument;
  Script().stories = {ScriptedStory(ImportRequest::kBeginMainStory, {ScriptedChunk(u"Hello.\r")})};
  exporttest::WriteFile(home.Join("report.docx"), "scripted");
  ScriptedRegistry registry;
  CImporterTable scripted(registry.rows);
  CImportTask task(nullptr);
  FileRecord source{}, intermediate{};
  UniName name;
  CToUniName(&name, "report.docx");
  source.InitFromName(&name, home.Join("").c_str());
  CImportEngine engine(nullptr, &scripted, &source, &intermediate, &task, -1, 0, 0, 0, 0, nullptr, nullptr);
  engine.Import();
  Script().Reset();
  std::string text = exporttest::ReadFile(intermediate.FullPath());
  gTempFolder[0] = 0;
  return text;
}

TEST(ExportRoundTrip, TheHeaderRequestFindsTheDocumentLevelAsItWasWritten) {
  TempHome scratch;
  std::string written = ImportedDocument(scratch);
  ASSERT_FALSE(DocumentElement(written).empty());

  FileExport e({}, written);
  bool begun = false;
  EventExporter::gOnBegin = [&](ParamBlock* received) {
    begun = true;
    // Every table and the head, written again from what the exporter got.
    std::string again = WrittenDocumentLevel(scratch.Join("received.xml"), received);
    EXPECT_TRUE(again == DocumentElement(written)) << FirstDifference(again, DocumentElement(written));
    EXPECT_EQ(received->head.defaultTabWidth, 720);
    EXPECT_EQ(received->head.numOfCharsWithSpace, 23456);
    EXPECT_EQ(received->head.alignTablesRowByRow, 1);
    EXPECT_STREQ(received->head.originalTitle, "Title \xC3\xA9 & %");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(received->mark + 1), received->mark[0]), "Mark %1");
    // The importer's colours in their places, the duplicate too; the
    // writers added the colours of the stories' formats behind them.
    ASSERT_GE(received->colors->GetCount(), 3);
    const ColorRGB expected[3] = {{65535, 0, 0}, {0, 65535, 128}, {65535, 0, 0}};
    for (int32_t i = 1; i <= 3; i++) {
      const ColorRGB* entry = *static_cast<ColorRGB**>(received->colors->GetItemPtr(i));
      EXPECT_TRUE(EqualColors(entry, &expected[i - 1])) << i;
    }
    ASSERT_EQ(received->authors->GetCount(), 3);
    EXPECT_STREQ(received->authors->Get(1), "100%");
    EXPECT_STREQ(received->authors->Get(2), "Tom & Jerry");
    EXPECT_STREQ(received->authors->Get(3), "Ren\xC3\xA9");
    EXPECT_EQ(received->backgroundLength, 61);
    EXPECT_STREQ(received->background, kBackground);
    ASSERT_EQ(received->styles->GetCount(), 2);
    EXPECT_EQ(received->styles->At(2)->styleSubCount, 3);
    EXPECT_STREQ(received->styles->At(2)->subStyles[2]->styleName, "Table Grid part 2");
    ASSERT_EQ(received->listDefCount, 2);
    ASSERT_EQ(received->listPicCount, 1);
    EXPECT_EQ(received->listPics[0].picture->GetPictureDataLength(), 8);
    ASSERT_EQ(received->fonts->GetCount(), 2);
    EXPECT_STREQ(received->fonts->At(2)->fontPCName, "Times New Roman");
  };
  EXPECT_EQ(e.Run(), 0);
  EXPECT_TRUE(begun);
  // The block holds the record of the output under its temporary name beside it.
  std::filesystem::path exported = EventExporter::gFile.FullPath(), output = e.OutputPath();
  EXPECT_EQ(exported.parent_path(), output.parent_path());
  EXPECT_EQ(exported.filename().string().rfind("." + output.filename().string() + ".", 0), 0u) << exported;
  EXPECT_EQ(EventExporter::gFile.type, e.output.type);
  EXPECT_EQ(EventExporter::gFile.creator, e.output.creator);
  EXPECT_EQ(EventExporter::gFile.size, e.output.size);
}

}  // namespace
