// The document writer through CImportEngine::Import: a scripted document saved
// as the golden intermediate file, the requests of a whole document, the
// failure paths, and every document of the shared corpus.
//
// Set QB_REFRESH_GOLDEN=1 to rewrite tests/engine/data/scripted-document.xml
// after a deliberate change.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "engine/OEngineImp.h"
#include "engine/OEngineShell.h"
#include "engine/OTranslatorRegistry.h"
#include "foundation/OFile.h"
#include "foundation/ORelationship.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OItemCodes.h"
#include "model/OStorage.h"
#include "model/OrvexTask.h"
#include "tests/engine/DocumentTestSupport.h"
#include "tests/model/StoryTestSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/ScriptedImporter.h"

using enum ImportRequest;

namespace {

namespace fs = std::filesystem;

const char kTest[] = "DocumentTest";
const std::string kGolden = std::string(QB_SOURCE_DIR) + "/tests/engine/data/scripted-document.xml";
// The end codes as single characters, so that a scripted text carries its own mark: a cell's text
// ends in kCell and a paragraph's in kPara.
const char16_t kCell = char16_t(kCellEndItem);
const char16_t kPara = char16_t(kParagraphEndItem);

// One source file converted by an engine over the given registry (the
// scripted importer's when null), as the per-file loop converts it; the
// temporary folder lives in a private home.
struct DocumentImport {
  // The members are built before this body runs, so the private home stands by the time
  // InitTempFolder is called. The fixed seed makes random draws repeat from run to run, which a
  // comparison with a golden file needs. Recording is reset here, so a test must set failIn and
  // failCode after it constructs this object.
  explicit DocumentImport(CImporterTable* given = nullptr, CProgressSink* progress = nullptr)
      : translator(given ? given : &scripted) {
    EnsureLanguage();
    SeedRandom(1802, 9373);
    InitTempFolder();
    Recording().Reset();
    // A pattern no import would leave behind, copied to `before`, lets RecordUnchanged notice a
    // write to any byte of the record, padding included.
    std::memset(static_cast<void*>(&intermediate), 0x5A, sizeof intermediate);
    std::memcpy(static_cast<void*>(&before), &intermediate, sizeof before);
    task = new CImportTask(nullptr);
    progressWindow = progress;
  }
  // The script is global and is cleared only here, not in the constructor; without this the next
  // test would replay these stories. Emptying gTempFolder keeps later code from using a path
  // inside this home.
  ~DocumentImport() {
    Dispose(&task);
    Script().Reset();
    gTempFolder[0] = 0;
  }

  // A source of the name in a folder of the home, with the given bytes.
  void Source(const std::string& name, const std::string& bytes) {
    fs::create_directories(home.Join("docs"));
    WriteFile(home.Join("docs/" + name), bytes);
    SourceAt(home.Path() + "/docs/", name);
  }
  // Names a source without writing it, so the corpus test can point at files that already exist.
  // The stem ends at the last dot: "report.final.docx" gives "report.final.xml". The path is
  // joined without a separator, so gTempFolder has to end in one.
  void SourceAt(const std::string& folder, const std::string& name) {
    UniName uniName;
    CToUniName(&uniName, name.c_str());
    source.InitFromName(&uniName, folder.c_str());
    std::string stem = name.substr(0, name.rfind('.'));
    intermediatePath = std::string(gTempFolder) + stem + ".xml";
  }

  // Import; the code of the failure, or 0.
  int16_t Run(CFile* log = nullptr) {
    // The engine lives only for this call. A CFail becomes its code, while an exception of another
    // type passes through to the test framework. A failure with code 0 would look like success to
    // the callers.
    CImportEngine engine(progressWindow, translator, &source, &intermediate, task, -1, 0, 0, 0, 0, log,
                         nullptr);
    try {
      engine.Import();
    } catch (const CFail& fail) {
      return fail.fCode;
    }
    return 0;
  }

  bool RecordUnchanged() const { return std::memcmp(&intermediate, &before, sizeof before) == 0; }
  std::vector<int16_t> Codes() const { return Recording().Codes(); }
  // Counts the end requests among the recorded ones, since the failure tests need to tell none
  // from one and one from a repeat.
  int EndRequests() const {
    std::vector<int16_t> codes = Codes();
    return int(std::count(codes.begin(), codes.end(), int16_t(kEndDocument)));
  }

  TempHome home;
  ScriptedRegistry registry;
  // Has to stay below `registry`, whose rows it is built from, because members are initialized in
  // the order of their declaration.
  CImporterTable scripted{registry.rows};
  CImporterTable* translator;
  CProgressSink* progressWindow;
  CImportTask* task;
  FileRecord source{};
  FileRecord intermediate;
  FileRecord before;
  std::string intermediatePath;
};

ScriptedChunk Text(const std::u16string& text, std::function<void(ParamBlock*)> format = nullptr) {
  ScriptedChunk chunk(text);
  chunk.format = std::move(format);
  return chunk;
}
ScriptedChunk Cell(const std::u16string& text, int16_t lastCell = 0) {
  ScriptedChunk chunk(text);
  chunk.cellOfRow = 1;
  // lastCell is captured by value because the chunk goes into the script and its format runs
  // during the import, long after this function has returned.
  chunk.format = [lastCell](ParamBlock* block) { block->rule.lastCellOfRow = lastCell; };
  return chunk;
}

// The document's head and tables as an importer leaves them at kBeginDocument.
void FillDocument(ParamBlock* block) {
  Head& head = block->head;
  head.defaultTabWidth = 720;
  head.characterSpacingControl = 1;
  head.numOfPages = 1;
  head.numOfWords = 12;
  // The ampersand has to be escaped in XML, and the percent sign must pass through a writer that
  // works with format strings. The golden test expects the same text back.
  std::strcpy(head.originalTitle, "Scripted & sample (100%)");
  std::strcpy(head.originalAuthor, "Tester");
  // A value that must not survive: the golden test expects "report.docx" in the saved head.
  std::strcpy(head.originalFileName, "replaced by the engine");

  Font font;
  std::memset(&font, 0, sizeof font);
  font.fontFamily = 2;
  std::strcpy(font.fontPanose, "020F050202020403020");
  std::strcpy(font.fontPCName, "Calibri");
  AddFont(&font, block);

  Style* normal = NewTestStyle("Normal", 1, 2);
  normal->form.txtSize = 22;
  SetParam(&normal->form, 11);
  AddStyle(normal, block);
  Style* grid = NewTestStyle("Table Grid", 2, 4);
  grid->styleSubCount = 1;
  grid->subStyles[0] = NewTestStyle("firstRow", 2, 4);
  grid->subStyles[0]->styleAttr = 0x20;
  // A colour that is not among the two added below. It gets into the colour table only because
  // writing the styles registers it; its blue, 0x7D7D, is the 32125 that the golden test looks for
  // in COLOR004.
  grid->subStyles[0]->form.txtFore = {0x1F1F, 0x4949, 0x7D7D};
  SetParam(&grid->subStyles[0]->form, 17);
  AddStyle(grid, block);

  block->listDefs = static_cast<ListDef*>(NewBlock(sizeof(ListDef), __LINE__, kTest));
  // The block is cleared before any field is set, so whatever is not assigned below is zero and
  // not leftover memory.
  std::memset(static_cast<void*>(block->listDefs), 0, sizeof(ListDef));
  block->listDefCount = 1;
  ListDef& def = block->listDefs[0];
  def.listDefId = 1;
  def.listId = 0x2A3B4C5D;
  def.listHybrid = 1;
  for (int j = 0; j < kListLevels; j++) {
    ListLevel& level = def.levels.Edit(j);
    InitForm(&level.levelStyle.form);
    InitRule(&level.levelStyle.rule);
    level.levelStartAt = 1;
    level.levelNfc = 23;
    level.levelIndent = int16_t(-360);
    level.levelFollow = 9;
    // Each level gets a block of its own with room for one character and no closing zero, so
    // levelTextLength is what bounds the text.
    level.levelText = static_cast<UniChar*>(NewBlock(sizeof(UniChar), __LINE__, kTest));
    level.levelText[0] = 0xF0B7;
    level.levelTextLength = 1;
  }
  block->listOvrs = static_cast<ListOvr*>(NewBlock(sizeof(ListOvr), __LINE__, kTest));
  std::memset(static_cast<void*>(block->listOvrs), 0, sizeof(ListOvr));
  block->listOvrCount = 1;
  block->listOvrs[0].listIlst = 1;
  block->listOvrs[0].listIlfo = 1;
  // The override's levels get an initialized form and rule but no text, unlike those of the
  // definition above.
  for (int16_t j = 0; j < kListLevels; j++) {
    ListLevel& level = block->listOvrs[0].levels.Edit(j);
    InitForm(&level.levelStyle.form);
    InitRule(&level.levelStyle.rule);
  }

  ColorRGB red = {0xFFFF, 0, 0};
  ColorRGB green = {0, 0x8000, 0};
  AddColor(&red, block);
  AddColor(&green, block);
  AddAuthor("Ann Reviewer", block);
  const char background[] = "{\\*\\background {\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 15132390}}}}}";
  std::strcpy(block->background, background);
  // The length leaves out the closing zero that strcpy also copies. This text has 68 characters,
  // the number the golden test expects after reading it back.
  block->backgroundLength = int32_t(std::strlen(background));
}

// The small document of the golden file: a main story with a table and a
// paragraph after it, a header, an empty footer and a footnote.
void ScriptSmallDocument() {
  Script().beginDocument = FillDocument;
  ScriptedStory main(kBeginMainStory,
                     {Text(std::u16string(u"Heading") + kPara, [](ParamBlock* b) { b->form.txtSize = 32; }),
                      Cell(std::u16string(u"A1") + kCell), Cell(std::u16string(u"B1") + kCell),
                      Cell(std::u16string(1, kCell), 1),
                      Text(std::u16string(u"After the table.") + kPara, [](ParamBlock* b) {
                        b->form.txtSize = 22;
                        // Put back to 0 because the cell before set it to 1; this paragraph stands
                        // outside the table.
                        b->rule.lastCellOfRow = 0;
                      })});
  ScriptedStory header(kBeginHeaderStory, {Text(std::u16string(u"Page header") + kPara)});
  header.storyType = 1;
  ScriptedStory footer(kBeginFooterStory);
  footer.storyType = 1;
  ScriptedStory footnote(kBeginFootnoteStory, {Text(std::u16string(u"A note.") + kPara)});
  Script().stories = {main, header, footer, footnote};
}

TEST(WriteDocument, TheScriptedDocumentIsTheGoldenFile) {
  DocumentImport d;
  ScriptSmallDocument();
  // The text is exactly 40 bytes long, which the check of XHead_originalFileSize below relies on.
  d.Source("report.docx", "PK scripted source of forty bytes.......");
  ASSERT_EQ(d.Run(), 0);

  // The 11s are the chunk reads, one more than the story has chunks: six for the five of the main
  // story, two for the header, one for the empty footer and two for the footnote. Codes 1, 2 and 6
  // come twice because a kind that gave a story is asked again until it has no more. The closing
  // 21 is the end request.
  std::vector<int16_t> expected = {0,  9,  11, 11, 11, 11, 11, 11, 12, 1,  11, 11, 13, 1, 2,
                                   11, 14, 2,  3,  4,  5,  6,  11, 11, 18, 6,  7,  8,  21};
  EXPECT_EQ(d.Codes(), expected);
  EXPECT_FALSE(d.RecordUnchanged());
  char name[256];
  EXPECT_STREQ(UniNameToC(&d.intermediate.name, name), "report.xml");

  std::string saved = ReadFile(d.intermediatePath);
  ExpectGoldenFile(kGolden, saved);

  // The parts the readers rely on, whatever the golden file says.
  CStorage storage(d.intermediatePath, 0);
  xmlNodePtr root = storage.GetRootStream()->element;
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"SHEET_0", "Velmora"}));
  xmlNodePtr sheet = Child(root, "SHEET_0");
  // The table's cells have left the main story for an element of their own, and the footer has no
  // element at all because it had no chunks.
  EXPECT_EQ(ChildNames(sheet), (std::vector<std::string>{"mainStory", "tableStory0001", "headerStory0000",
                                                         "footnoteStory0000", "XSize"}));
  xmlNodePtr size = Child(sheet, "XSize");
  // An element kept as its text has its attributes while a view holds it.
  CStream sizeView(nullptr, nullptr, 0);
  sizeView.Attach(size);
  // Listed by kind from 1, so counts[5] belongs to XSize_fIndx_006.
  const char* counts[] = {"1", "1", "0", "0", "0", "1", "0", "0"};
  for (int k = 1; k <= 8; k++) {
    char attribute[32];
    std::snprintf(attribute, sizeof attribute, "XSize_fIndx_%03d", k);
    EXPECT_EQ(Attribute(size, attribute), counts[k - 1]) << attribute;
  }
  EXPECT_EQ(ChildNames(Child(root, "Velmora")),
            (std::vector<std::string>{"XInfo", "FONTS", "STYLES", "LISTS", "COLORS", "AUTHORS", "BACKGROUND",
                                      "THEME"}));
  xmlNodePtr info = Child(Child(root, "Velmora"), "XInfo");
  // An element kept as its text has its attributes while a view holds it.
  CStream infoView(nullptr, nullptr, 0);
  infoView.Attach(info);
  EXPECT_EQ(Attribute(info, "XHead_originalFileName"), "report.docx");
  EXPECT_EQ(Attribute(info, "XHead_originalFileType"), "Word2007");
  EXPECT_EQ(Attribute(info, "XHead_originalFileSize"), "40");
  // The sub-style's colour was registered while the styles were written.
  xmlNodePtr colors = Child(Child(root, "Velmora"), "COLORS");
  // Two colours were added by the script; the table also holds the sub-style's colour and others
  // registered during the import.
  EXPECT_EQ(Attribute(colors, "colorLength"), "5");
  CStream colorView(nullptr, nullptr, 0);
  colorView.Attach(Child(colors, "COLOR004"));
  EXPECT_EQ(Attribute(Child(colors, "COLOR004"), "color_blue"), "32125");

  // Every table reads back with the readers of the export half.
  TaskBlock read;
  // The readers look for their elements below "Velmora", so the stream is opened there and not at
  // the root.
  CStream document(storage.GetRootStream(), "Velmora", 0);
  Info head;
  ReadInfo(&document, &head);
  ReadFontTable(&document, read.block);
  ReadStyleTable(&document, read.block);
  ReadListTables(&document, read.block);
  ReadColorTable(&document, read.block);
  ReadAuthorTable(&document, read.block);
  ReadBackground(&document, read.block);
  ReadThemeElement(&document, read.block);
  EXPECT_STREQ(head.head.originalTitle, "Scripted & sample (100%)");
  EXPECT_EQ(read->fonts->GetCount(), 1);
  ASSERT_EQ(read->styles->GetCount(), 2);
  // These tables count from 1, so At(2) is "Table Grid", the second style added, and Get(1) below
  // is the first author. The listDefs array counts from 0.
  EXPECT_EQ(read->styles->At(2)->styleSubCount, 1);
  EXPECT_EQ(read->listDefCount, 1);
  EXPECT_EQ(read->listDefs[0].levels[8].levelText[0], 0xF0B7);
  EXPECT_EQ(read->listOvrCount, 1);
  EXPECT_EQ(read->colors->GetCount(), 5);
  EXPECT_STREQ(read->authors->Get(1), "Ann Reviewer");
  EXPECT_EQ(read->backgroundLength, 68);
}

// Nothing is scripted and the source has no bytes, yet the result still has SHEET_0 with a main
// story and the counts, so a reader of the file finds the usual elements.
TEST(WriteDocument, AnImporterWithoutSheetsOrStoriesGivesOneSheet) {
  DocumentImport d;
  d.Source("empty.docx", "");
  ASSERT_EQ(d.Run(), 0);
  CStorage storage(d.intermediatePath, 0);
  xmlNodePtr sheet = Child(storage.GetRootStream()->element, "SHEET_0");
  EXPECT_EQ(ChildNames(sheet), (std::vector<std::string>{"mainStory", "XSize"}));
  CStream sizeView(nullptr, nullptr, 0);
  sizeView.Attach(Child(sheet, "XSize"));
  EXPECT_EQ(Attribute(Child(sheet, "XSize"), "XSize_fIndx_005"), "0");
  EXPECT_EQ(d.EndRequests(), 1);
}

TEST(WriteDocument, TooManySheetsEndTheFile) {
  DocumentImport d;
  // One more than 32767, the largest value of a signed 16-bit number. The begin request itself
  // succeeded, so the end request is still due although the import fails.
  Script().beginDocument = [](ParamBlock* block) { block->sheetCount = 32768; };
  d.Source("sheets.docx", "x");
  EXPECT_EQ(d.Run(), kInvalid);
  EXPECT_FALSE(fs::exists(d.intermediatePath));
  EXPECT_EQ(d.EndRequests(), 1);
}

TEST(WriteDocument, FailuresLeaveNoFileAndSendTheEndRequestOnce) {
  struct Case {
    const char* failIn;
    int stopAtPoll;  // 0: no Stop
    int16_t code;
    int endRequests;
  } cases[] = {
      {"BeginDocument", 0, 7, 0},  // a failing begin: no end request
      {"", 2, kSilentAbort, 1},    // Stop in the main story
      {"ReadNextChunk", 0, 7, 1},
      {"EndDocument", 0, 7, 1},  // a failing end request is not sent again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failIn);
    // Declared before the import, which keeps a pointer to it, so that it is destroyed after it.
    FakeProgress progress(c.stopAtPoll);
    DocumentImport d(nullptr, &progress);
    ScriptSmallDocument();
    // Has to follow the construction of `d`, which resets Recording. In the Stop case failIn is
    // empty, so the code 7 is not what comes back.
    Recording().failIn = c.failIn;
    Recording().failCode = 7;
    d.Source("report.docx", "source");
    EXPECT_EQ(d.Run(), c.code);
    EXPECT_EQ(d.EndRequests(), c.endRequests);
    EXPECT_FALSE(fs::exists(d.intermediatePath));
    // The caller's record is filled only by an import that succeeds; after each of these failures
    // it still holds the pattern byte for byte.
    EXPECT_TRUE(d.RecordUnchanged());
  }
}

TEST(WriteDocument, AFailedSaveTakesTheFailurePath) {
  DocumentImport d;
  ScriptSmallDocument();
  // The temporary folder goes away while the document is read.
  Script().beginDocument = [](ParamBlock* block) {
    FillDocument(block);
    // Done from inside the begin request, because the folder must exist when the import starts and
    // be gone when the result is saved.
    fs::remove_all(gTempFolder);
  };
  d.Source("report.docx", "source");
  // The log lies in the home itself and not in the temporary folder, so it outlives the removal
  // and can be read afterwards.
  CFile log("batch.log", (d.home.Path() + "/").c_str(), kAnyFileType, kAnyFileType, 1, 0,
            GENERIC_READ | GENERIC_WRITE, 0);
  ASSERT_EQ(log.Create(1), 0);
  ASSERT_EQ(log.Open(), 0);
  EXPECT_EQ(d.Run(&log), 29);
  log.Close();
  EXPECT_FALSE(fs::exists(d.intermediatePath));
  EXPECT_TRUE(d.RecordUnchanged());
  std::string lines = ReadFile(d.home.Join("batch.log"));
  EXPECT_NE(lines.find("-> Reading 'report.docx' (Word2007)"), std::string::npos) << lines;
  // The log shows that the reading began, but a failed import must not add the line with the
  // execution time.
  EXPECT_EQ(lines.find("Execution required"), std::string::npos) << lines;
  EXPECT_EQ(d.EndRequests(), 1);
}

// --- The story counts.

// A sheet's story counts read back from "XSize" kept as its text give what
// the element parsed afresh gives: counts at the limits of 16 bits, and a
// kept text whose fields stand in another order than its writer's, which is
// read as the element.
TEST(StoryCounts, KeptTextReadsAsItsElementDoes) {
  struct Case {
    const char* name;
    int16_t counts[8];
    bool reversed;  // the fields kept last kind first
  } cases[] = {
      {"none", {0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"one digit and more", {1, 2, 9, 10, 99, 100, 12345, 7}, false},
      {"limits", {INT16_MAX, -1, INT16_MIN, 0, 32767, 1, -32768, 3}, false},
      {"another order", {4, 3, 2, 1, 0, 11, 22, 33}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedDocument doc;
    doc.Write([&](CStream* document) {
      // The tree holds attributes by now, as the stories written before give it.
      CStream story(document, "mainStory", 1);
      story.Write(nullptr, 0, "StoryType %d", {&c.counts[0]});
      CStream size(document, "XSize", 1);
      EXPECT_TRUE(KeepAsWrittenText(&size, [&](CTextView* view) {
        for (int k = 0; k < 8; k++) {
          // Only the order of the fields is turned round; each count stays with its kind. For k =
          // 0 the reversed case writes kind 8 with counts[7], which is 33.
          const int kind = c.reversed ? 8 - k : k + 1;
          view->Write(nullptr, 0, StoryCountField(int16_t(kind)), {&c.counts[kind - 1]});
        }
      }));
    });
    // The copy has the same bytes but is loaded without a kept text, as the two KeptTextOf checks
    // confirm. That way one document goes through both ways of reading.
    const std::string copy = doc.home.Join("parsed.xml");
    fs::copy_file(doc.path, copy, fs::copy_options::overwrite_existing);
    int16_t fromText[8], fromElement[8];
    // No case uses -7, so a count that the reader leaves unset shows up as a mismatch.
    std::fill(std::begin(fromText), std::end(fromText), int16_t(-7));
    std::fill(std::begin(fromElement), std::end(fromElement), int16_t(-7));
    doc.Read([&](CStream* document) {
      xmlNodePtr size = document->FindChild(document->element->children, "XSize");
      EXPECT_NE(KeptTextOf(size), nullptr);
      ReadStoryCounts(document, fromText);
    });
    {
      CStorage in(copy, 0);
      CStream document(in.GetRootStream(), "Velmora", 0);
      EXPECT_EQ(KeptTextOf(document.FindChild(document.element->children, "XSize")), nullptr);
      ReadStoryCounts(&document, fromElement);
    }
    for (int k = 0; k < 8; k++) {
      EXPECT_EQ(fromText[k], c.counts[k]) << k;
      EXPECT_EQ(fromElement[k], c.counts[k]) << k;
    }
  }
}

// --- The corpus.

// The importer of .docx packages when its row can make one, else null.
bool CanMakeDocxImporter() {
  CImporterTable registry(kImporterRegistry);
  int32_t index = -1;
  TranslatorDescriptor* descriptor = registry.FindByName("Word2007", &index);
  if (!descriptor) return false;
  // Having a row is not enough, since its factory may return null. One importer is made just to
  // find out and is disposed of at once.
  CBaseTranslator* importer = kImporterRegistry[index].factory(descriptor);
  bool made = importer != nullptr;
  Dispose(&importer);
  return made;
}

TEST(WriteDocument, EveryCorpusDocumentImportsOrFailsWithACode) {
  fs::path corpus = fs::path(QB_SOURCE_DIR) / ".." / "shared" / "corpus";
  // Without the corpus folder the test is skipped, but once the folder is there, a missing
  // importer or an empty folder is a failure.
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  ASSERT_TRUE(CanMakeDocxImporter()) << "the registry's Word2007 row makes no importer";
  // Created only when no earlier code has done so, and left in place after the test because it is
  // global.
  if (!gRelationshipsTable) gRelationshipsTable = new CRelationshipsTable();

  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() == ".docx") documents.push_back(entry.path());
  }
  // A directory iterator gives no fixed order; sorting makes every run go through the documents in
  // the same sequence.
  std::sort(documents.begin(), documents.end());
  ASSERT_FALSE(documents.empty());
  int imported = 0;
  for (const fs::path& document : documents) {
    SCOPED_TRACE(document.filename().string());
    CImporterTable registry(kImporterRegistry);
    DocumentImport d(&registry);
    d.SourceAt(document.parent_path().string() + "/", document.filename().string());
    int16_t code = d.Run();
    // A document may fail with a code, but then it must leave no intermediate file behind.
    if (code != 0) {
      EXPECT_FALSE(fs::exists(d.intermediatePath));
      continue;
    }
    imported++;
    CStorage storage(d.intermediatePath, 0);
    CStream sheet(storage.GetRootStream(), "SHEET_0", 0);
    CStream main(&sheet, "mainStory", 0);
    CStream document(storage.GetRootStream(), "Velmora", 0);
    Info info;
    ReadInfo(&document, &info);
    EXPECT_STREQ(info.head.originalFileType, "Word2007");
  }
  // Without this the test would pass even if every document failed.
  EXPECT_GT(imported, 0);
}

}  // namespace
