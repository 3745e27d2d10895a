// CImportEngine::ImportStory against the scripted importer: what is asked of
// the importer, what the sheet receives, the table stories and their anchors,
// progress, Stop and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/OEngine.h"
#include "engine/OEngineExp.h"
#include "engine/OEngineImp.h"
#include "foundation/OFile.h"
#include "model/OItemCodes.h"
#include "model/OStorage.h"
#include "model/OStory.h"
#include "tests/engine/DocumentTestSupport.h"
#include "tests/model/StoryTestSupport.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/ScriptedImporter.h"

using enum ImportRequest;

namespace {

namespace fs = std::filesystem;

// These three marks build the expected texts: kCell closes a table cell, kPara closes a paragraph,
// and kAnchor stands in a story where a table was taken out. Each takes one UTF-16 unit, so
// positions given to FormAt and RuleAt count them like letters.
const char16_t kCell = char16_t(kCellEndItem);
const char16_t kPara = char16_t(kParagraphEndItem);
const char16_t kAnchor = char16_t(kTableItem);

// An engine with the scripted importer open, a sheet and a block set up with
// a task, as WriteDocument hands them to ImportStory.
struct StoryImport {
  // Builds by hand what ImportStory needs: an importer opened through translator, a source file, a
  // sheet to write to and an initialised block. With a progress sink, Stop is polled there; with
  // null, the task's callback is polled instead. Scripts and failures have to be set after
  // construction, since the last step here resets the recording.
  explicit StoryImport(CProgressSink* progress = nullptr)
      : translator(registry.rows),
        storage(static_cast<CFile*>(nullptr), 1),
        sheet(storage.GetRootStream(), "SHEET_0", 1) {
    EnsureLanguage();
    // Fixed seeds make anything drawn from the generator the same on each run.
    SeedRandom(1802, 9373);
    // The 1000 bytes matter to the progress test: when the importer gives no expected length,
    // percentages are taken of this size, so 300 units read give 30%.
    WriteFile(home.Join("source.docx"), std::string(1000, 's'));
    std::string folder = home.Path() + "/";
    UniName name;
    CToUniName(&name, "source.docx");
    source.InitFromName(&name, folder.c_str());
    task = new CImportTask(nullptr);
    engine = new CImportEngine(progress, &translator, &source, &intermediate, task, -1, 0, 0, 0, 0, nullptr,
                               nullptr);
    int32_t index = 0;
    EXPECT_EQ(translator.Open(&index, &engine->descriptor, nullptr, nullptr), 0);
    // The sheet is a member of this fixture and is only lent to the engine, which is why the
    // destructor takes the pointer back before it disposes of the engine.
    engine->sheetStream = &sheet;
    engine->sourceFile =
        new CFile("source.docx", folder.c_str(), kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ, 0);
    EXPECT_EQ(engine->sourceFile->Open(), 0);
    // NewBlock gives bare storage, so the ParamBlock is constructed in place before InitParamBlock
    // fills it. The destructor works in the same two layers: FreeParamBlock for what the block
    // holds, then FreeAndNull for the storage.
    block = static_cast<ParamBlock*>(NewBlock(sizeof(ParamBlock), __LINE__, "test"));
    new (block) ParamBlock();
    InitParamBlock(task, block);
    // Drops whatever opening the translator has recorded, so that Codes() starts with the begin
    // request of the first Import.
    Recording().Reset();
  }
  // Teardown runs from the user to the used: the block goes while its task still exists, the
  // translator is closed before the engine whose descriptor it was opened with, and the task goes
  // after the engine built on it. The script is shared by the whole program, so it is emptied for
  // the next test.
  ~StoryImport() {
    FreeParamBlock(block);
    FreeAndNull(&block, __LINE__, "test");
    engine->sheetStream = nullptr;
    Dispose(&engine->sourceFile);
    translator.Close();
    Dispose(&engine);
    Dispose(&task);
    Script().Reset();
  }

  // Sends one story through the engine. The result is 1 for a story that was begun, even if it
  // turned out empty and was removed, and 0 when nothing was begun.
  int16_t Import(ImportRequest begin, int32_t number) {
    return engine->ImportStory(int16_t(begin), number, block);
  }

  // Names come in the order of the elements in the sheet, so a comparison also checks that a story
  // stands before the tables taken out of it.
  std::vector<std::string> Children() const { return ChildNames(sheet.element); }

  // The story element of the sheet, loaded back, handed to use.
  template <typename Use>
  void Loaded(int16_t kind, int32_t number, Use use) {
    // The story is read back from the sheet rather than from the engine's state. The LoadedStory
    // lives only for this call, so use has to copy out what it wants to keep.
    CStory story(block, &sheet, nullptr, nullptr, kind, number, 0);
    LoadedStory loaded;
    loaded.Load(story);
    use(loaded);
  }
  std::u16string Text(int16_t kind, int32_t number) {
    std::u16string text;
    Loaded(kind, number, [&](LoadedStory& loaded) { text = loaded.Text(); });
    return text;
  }
  // The Form and the Rule in effect at a position of a story.
  Form FormAt(int16_t kind, int32_t number, int32_t position) {
    // Starts from an initialised Form and lets NextFormChange apply the loaded runs at the
    // position, so a field that no run sets keeps its initial value.
    Form form;
    InitForm(&form);
    Loaded(kind, number, [&](LoadedStory& l) { NextFormChange(l.formRuns, position, &form); });
    return form;
  }
  Rule RuleAt(int16_t kind, int32_t number, int32_t position) {
    Rule rule;
    InitRule(&rule);
    Loaded(kind, number, [&](LoadedStory& l) { NextRuleChange(l.ruleRuns, position, &rule); });
    rule.level.text = nullptr;  // the run's text goes with the loaded story
    return rule;
  }

  TempHome home;
  // Declared before translator, which is constructed from registry.rows; members are built in the
  // order of declaration. The same holds for storage and sheet below.
  ScriptedRegistry registry;
  CImporterTable translator;
  FileRecord source{};
  FileRecord intermediate{};
  CImportTask* task;
  CImportEngine* engine;
  CStorage storage;
  CStream sheet;
  ParamBlock* block;
};

ScriptedChunk Text(const std::u16string& text) { return ScriptedChunk{text}; }
// cellOfRow makes the chunk table text, which the engine puts into a table story instead of the
// story being read. The caller supplies the closing kCell within the text.
ScriptedChunk Cell(const std::u16string& text) {
  ScriptedChunk chunk{text};
  chunk.cellOfRow = 1;
  return chunk;
}
// The mark that ends a row: a cell end whose paragraph is the row's last.
ScriptedChunk RowEnd() {
  // A row end brings a cell mark of its own, so a row with the single cell "a" is stored as three
  // units: the letter, its kCell and the row's kCell.
  ScriptedChunk chunk = Cell(std::u16string(1, kCell));
  // The flag is set on the ParamBlock's Rule because it is a paragraph property; the text alone
  // looks like any other empty cell.
  chunk.format = [](ParamBlock* block) { block->rule.lastCellOfRow = 1; };
  return chunk;
}

// A table leaves two units in its parent story, the anchor and a paragraph mark. Positions after a
// table are therefore two further on, whatever the size of the table.
std::u16string Anchor() { return {kAnchor, kPara}; }
std::u16string Para(const char16_t* text) { return std::u16string(text) + kPara; }

using Codes = std::vector<int16_t>;

// One row of EdgeCases: the script, the request made, and what has to follow from it. The codes
// are compared in order, and check may be null when result, codes and children say enough.
struct StoryCase {
  const char* name;
  std::vector<ScriptedStory> stories;
  ImportRequest kind;
  int32_t number;
  int16_t result;
  Codes codes;
  std::vector<std::string> children;  // of the sheet afterwards
  std::function<void(StoryImport&)> check;
};

// Codes are the begin request, one 11 for each scripted chunk and one more for the empty reply
// that ends the text, then the end request. Three footnote chunks thus give 6, four times 11, and
// 18. The end request is the begin request plus 12 for the other kinds, but a main story begins
// with 9 and ends with 12.
TEST(ImportStory, EdgeCases) {
  std::u16string cellA = {u'a', kCell};
  std::u16string cellB = {u'b', kCell};
  StoryCase cases[] = {
      {"the begin request is refused", {}, kBeginHeaderStory, 0, 0, {1}, {}, nullptr},
      {"kind 5 is never begun",
       {{kBeginBookMarkStory, {Text(Para(u"x"))}}},
       kBeginBookMarkStory,
       0,
       0,
       {5},
       {},
       [](StoryImport& s) { EXPECT_EQ(s.block->storyKind, kMainStory) << "left as it was"; }},
      {"an empty header is removed but ended and counted",
       {{kBeginHeaderStory, {}}},
       kBeginHeaderStory,
       0,
       1,
       {1, 11, 13},
       {},
       nullptr},
      {"an empty main story holds one paragraph mark",
       {},
       kBeginMainStory,
       -1,
       1,
       {9, 11, 12},
       {"mainStory"},
       [](StoryImport& s) { EXPECT_EQ(s.Text(kMainStory, -1), std::u16string(1, kPara)); }},
      {"replies without text are asked again; a text with another reply is taken",
       {{kBeginFootnoteStory,
         {ScriptedChunk{u"", kNextRun}, ScriptedChunk{u"", 5}, ScriptedChunk{Para(u"ab"), kNextRun}}}},
       kBeginFootnoteStory,
       3,
       1,
       {6, 11, 11, 11, 11, 18},
       {"footnoteStory0003"},
       [](StoryImport& s) { EXPECT_EQ(s.Text(kFootnoteStory, 3), Para(u"ab")); }},
      {"a table, then a three-letter paragraph in one chunk",
       {{kBeginMainStory, {Text(Para(u"before")), Cell(cellA), RowEnd(), Text(Para(u"abc"))}}},
       kBeginMainStory,
       -1,
       1,
       {9, 11, 11, 11, 11, 11, 12},
       {"mainStory", "tableStory0001"},
       [=](StoryImport& s) {
         // The table is replaced by its anchor where it stood, and the paragraph after it starts
         // right behind the anchor's mark, with none of its three letters lost.
         EXPECT_EQ(s.Text(kMainStory, -1), Para(u"before") + Anchor() + Para(u"abc"));
         EXPECT_EQ(s.Text(kTableStory, 1), cellA + kCell);
         // "before" and its mark fill positions 0 to 6, so the anchor is at 7.
         Form anchor = s.FormAt(kMainStory, -1, 7);
         // txtType carries two values: the item code in the upper 16 bits and the number of the
         // table story in the lower 16, here 1 for tableStory0001.
         EXPECT_EQ(anchor.txtType, (int32_t(kTableItem) << 16) | 1);
         Rule rule = s.RuleAt(kMainStory, -1, 7);
         EXPECT_EQ(rule.justification, 0);
         EXPECT_EQ(rule.indentLeft, 0);
       }},
      {"an empty paragraph after a table is a paragraph of its own",
       {{kBeginMainStory, {Cell(cellA), RowEnd(), Text(std::u16string(1, kPara))}}},
       kBeginMainStory,
       -1,
       1,
       {9, 11, 11, 11, 11, 12},
       {"mainStory", "tableStory0001"},
       [](StoryImport& s) { EXPECT_EQ(s.Text(kMainStory, -1), Anchor() + std::u16string(1, kPara)); }},
      {"a story that begins and ends with a table",
       {{kBeginCommentStory, {Cell(cellA), RowEnd()}}},
       kBeginCommentStory,
       0,
       1,
       {4, 11, 11, 11, 16},
       {"commentStory0000", "tableStory0001"},
       [](StoryImport& s) { EXPECT_EQ(s.Text(kCommentStory, 0), Anchor()); }},
      {"adjacent tables share a table story; a paragraph parts them",
       {{kBeginMainStory,
         {Cell(cellA), RowEnd(), Cell(cellB), RowEnd(), Text(Para(u"mid")), Cell(cellA), RowEnd(),
          Text(Para(u"end"))}}},
       kBeginMainStory,
       -1,
       1,
       {9, 11, 11, 11, 11, 11, 11, 11, 11, 11, 12},
       {"mainStory", "tableStory0001", "tableStory0002"},
       [=](StoryImport& s) {
         EXPECT_EQ(s.Text(kMainStory, -1), Anchor() + Para(u"mid") + Anchor() + Para(u"end"));
         // Two rows that follow each other directly go into one story, one behind the other, so
         // the parent gets a single anchor for both.
         EXPECT_EQ(s.Text(kTableStory, 1), cellA + kCell + cellB + kCell);
         // The first anchor takes positions 0 and 1, "mid" with its mark 2 to 5, so the second
         // anchor is at 6 and names table story 2.
         EXPECT_EQ(s.FormAt(kMainStory, -1, 6).txtType, (int32_t(kTableItem) << 16) | 2);
       }},
      {"the mark of a main story's last paragraph ends it: no paragraph is added",
       {{kBeginMainStory, {[] {
           ScriptedChunk item = Text(Para(u"item"));
           item.listReference = 3;
           return item;
         }()}}},
       kBeginMainStory,
       -1,
       1,
       {9, 11, 11, 12},
       {"mainStory"},
       [](StoryImport& s) {
         EXPECT_EQ(s.Text(kMainStory, -1), Para(u"item"));
         // Position 4 is the mark behind the four letters of "item". It still has the list
         // reference 3, which shows that it is the importer's own mark and not one added by the
         // engine.
         EXPECT_EQ(s.RuleAt(kMainStory, -1, 4).level.ls, 3);
       }},
      {"a main story that ends with a table ends with the anchor's mark",
       {{kBeginMainStory, {Text(Para(u"a")), Cell(cellA), RowEnd()}}},
       kBeginMainStory,
       -1,
       1,
       {9, 11, 11, 11, 11, 12},
       {"mainStory", "tableStory0001"},
       [](StoryImport& s) { EXPECT_EQ(s.Text(kMainStory, -1), Para(u"a") + Anchor()); }},
      {"a main story whose text stops inside a paragraph is closed by a mark that is no list item",
       {{kBeginMainStory,
         {Text(Para(u"one")),
          [] {
            ScriptedChunk item = Text(u"item");
            item.listReference = 3;
            return item;
          }()}}},
       kBeginMainStory,
       -1,
       1,
       {9, 11, 11, 11, 12},
       {"mainStory"},
       [](StoryImport& s) {
         EXPECT_EQ(s.Text(kMainStory, -1), Para(u"one") + Para(u"item"));
         // "one" and its mark take 0 to 3, so 4 is the first letter of "item" and 8 is the mark
         // added to close it. The added mark has list reference 0; with 3 it would count as part
         // of the list.
         EXPECT_EQ(s.RuleAt(kMainStory, -1, 4).level.ls, 3);
         EXPECT_EQ(s.RuleAt(kMainStory, -1, 8).level.ls, 0);
         EXPECT_EQ(s.block->rule.level.ls, 3) << "the block's own Rule is not changed";
       }},
      {"a paragraph mark inside the last chunk does not end the story",
       {{kBeginMainStory, {Text(Para(u"a") + u"b")}}},
       kBeginMainStory,
       -1,
       1,
       {9, 11, 11, 12},
       {"mainStory"},
       [](StoryImport& s) { EXPECT_EQ(s.Text(kMainStory, -1), Para(u"a") + Para(u"b")); }},
      {"other stories get no closing mark",
       {{kBeginFootnoteStory, {Text(u"note")}}},
       kBeginFootnoteStory,
       0,
       1,
       {6, 11, 11, 18},
       {"footnoteStory0000"},
       [](StoryImport& s) { EXPECT_EQ(s.Text(kFootnoteStory, 0), u"note"); }},
  };
  for (const StoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh engine, because table numbers run on from story to story within one
    // engine.
    StoryImport s;
    Script().stories = c.stories;
    // Preset to a known kind so that the bookmark case can show that a refused begin leaves the
    // field alone.
    s.block->storyKind = kMainStory;
    EXPECT_EQ(s.Import(c.kind, c.number), c.result);
    EXPECT_EQ(Recording().Codes(), c.codes);
    EXPECT_EQ(s.Children(), c.children);
    if (c.check) c.check(s);
  }
}

TEST(ImportStory, TablesOfTheHeaderAndTheMainTextAreNumberedApart) {
  StoryImport s;
  std::u16string cell = {u'c', kCell};
  Script().stories = {{kBeginMainStory, {Cell(cell), RowEnd(), Text(Para(u"m"))}},
                      {kBeginHeaderStory, {Cell(cell), RowEnd(), Text(Para(u"h"))}}};
  // Both stories go through the same engine. Its table counter is not restarted by the second
  // Import, so the header's table becomes number 2 and cannot collide with the main text's
  // tableStory0001.
  EXPECT_EQ(s.Import(kBeginMainStory, -1), 1);
  EXPECT_EQ(s.Import(kBeginHeaderStory, 0), 1);
  EXPECT_EQ(s.Children(),
            (std::vector<std::string>{"mainStory", "tableStory0001", "headerStory0000", "tableStory0002"}));
  EXPECT_EQ(s.FormAt(kMainStory, -1, 0).txtType & 0xFFFF, 1);
  EXPECT_EQ(s.FormAt(kHeaderStory, 0, 0).txtType & 0xFFFF, 2);
}

// Past its limit, as past a table's, the document is a damaged one.
TEST(ImportStory, The32768thTableStoryEndsTheFile) {
  StoryImport s;
  Script().stories = {{kBeginMainStory, {Cell({u'c', kCell}), RowEnd()}}};
  // One below the limit: the table of the first Import takes 32767, the largest number 16 signed
  // bits hold, and the footnote's table would need 32768, which raises kTableFull.
  s.engine->tableStoryCount = 32766;
  EXPECT_EQ(s.Import(kBeginMainStory, -1), 1);
  EXPECT_EQ(s.Children(), (std::vector<std::string>{"mainStory", "tableStory32767"}));
  Script().stories = {{kBeginFootnoteStory, {Cell({u'c', kCell}), RowEnd()}}};
  EXPECT_EQ(RaisedCode([&] { s.Import(kBeginFootnoteStory, 0); }), kTableFull);
  // No end request after the failure.
  EXPECT_EQ(Recording().Codes().back(), int16_t(kNextRun));
}

// Percentages come from the units read so far over the expected length: 300 of 1000 gives 30%,
// then 600 gives 60%. Once the count passes the length, as 5 + 20 does with 10, the status turns
// to the verifying text instead of showing 250%. The end of the story reports 100% even when no
// chunk came.
TEST(ImportStory, ProgressOfTheMainStory) {
  struct Case {
    int32_t expected;  // the importer's expected length; 0: the source's 1000 bytes
    std::vector<int> chunks;
    std::vector<std::string> statuses;
  } cases[] = {
      {1000, {600}, {"Reading source data... 60%", "Reading source data... 100%"}},
      {0,
       {300, 300},
       {"Reading source data... 30%", "Reading source data... 60%", "Reading source data... 100%"}},
      {10,
       {5, 20},
       {"Reading source data... 50%", "Verifying data integrity...", "Reading source data... 100%"}},
      {0, {}, {"Reading source data... 100%"}},
  };
  for (const Case& c : cases) {
    FakeProgress progress;
    StoryImport s(&progress);
    ScriptedStory story{kBeginMainStory, {}};
    for (int n : c.chunks) story.chunks.push_back(Text(std::u16string(size_t(n), u'x')));
    Script().stories = {story};
    s.block->mainStoryLength = c.expected;
    EXPECT_EQ(s.Import(kBeginMainStory, -1), 1);
    EXPECT_EQ(progress.texts, c.statuses);
    // The empty reply that ends the story is asked for after a poll as well, hence one poll more
    // than there are chunks.
    EXPECT_EQ(progress.polls, int(c.chunks.size()) + 1) << "Stop is polled before every chunk";
  }
}

TEST(ImportStory, StopAndFailuresSendNoEndRequest) {
  {
    // Stop during a footnote: the element written so far stays.
    FakeProgress progress(2);
    StoryImport s(&progress);
    Script().stories = {{kBeginFootnoteStory, {Text(Para(u"one")), Text(Para(u"two"))}}};
    // The sink stops at its second poll, which comes before the second chunk is requested. One 11
    // is therefore recorded, and neither "two" nor the end request follows.
    EXPECT_EQ(RaisedCode([&] { s.Import(kBeginFootnoteStory, 0); }), kSilentAbort);
    EXPECT_EQ(Recording().Codes(), (Codes{6, 11}));
    EXPECT_EQ(s.Children(), (std::vector<std::string>{"footnoteStory0000"}));
  }
  {
    // Without a window the task's callback is polled.
    StoryImport s;
    // Static because the callback is a plain function pointer, for which a lambda may not capture.
    // It is set to zero separately, since a static keeps its value if the test is run again in the
    // same process.
    static int polls;
    polls = 0;
    s.task->params.progressCallback = [](int16_t kind, intptr_t, intptr_t, intptr_t) -> int32_t {
      // Only calls of kind 4 are counted. The third returns 1, so two chunks have been asked for
      // by then and the codes stop after two 11s.
      return kind == 4 && ++polls == 3 ? 1 : 0;
    };
    Script().stories = {{kBeginMainStory, {Text(Para(u"a")), Text(Para(u"b")), Text(Para(u"c"))}}};
    EXPECT_EQ(RaisedCode([&] { s.Import(kBeginMainStory, -1); }), kSilentAbort);
    EXPECT_EQ(Recording().Codes(), (Codes{9, 11, 11}));
  }
  struct Case {
    const char* failIn;
    Codes codes;
  } cases[] = {{"BeginEndnoteStory", {7}}, {"ReadNextChunk", {7, 11}}, {"EndEndnoteStory", {7, 11, 11, 19}}};
  // The importer fails in turn at the begin, at a chunk and at the end. The failing request is
  // itself recorded, which is why 19 appears in the last case only: there the end request was what
  // failed. The importer's code 5 reaches the caller unchanged.
  for (const Case& c : cases) {
    StoryImport s;
    Script().stories = {{kBeginEndnoteStory, {Text(Para(u"n"))}}};
    Recording().failIn = c.failIn;
    Recording().failCode = 5;
    EXPECT_EQ(RaisedCode([&] { s.Import(kBeginEndnoteStory, 0); }), 5) << c.failIn;
    EXPECT_EQ(Recording().Codes(), c.codes) << c.failIn;
  }
}

TEST(ImportStory, DumpsEveryReplyWhenAsked) {
  StoryImport s;
  RecordingShell shell;
  shell.settings.dumpParamBlocks = 1;
  gDesktopFolder[0] = 0;
  std::string desktop = s.home.Path() + "/";
  // The folder for the dumps is a global, pointed at the temporary home here and emptied after the
  // import so that no later test writes to a home that is gone.
  std::strcpy(gDesktopFolder, desktop.c_str());
  Script().stories = {{kBeginHeaderStory, {Text(u"a"), Text(u"b"), Text(Para(u"c"))}}};
  EXPECT_EQ(s.Import(kBeginHeaderStory, 0), 1);
  gDesktopFolder[0] = 0;
  EXPECT_EQ(Recording().Codes(), (Codes{1, 11, 11, 11, 11, 13}));
  // Dumps 1 to 4, the final empty reply included.
  for (int n = 1; n <= 5; n++) {
    char name[64];
    std::snprintf(name, sizeof name, "blocks of 'source'/ParamBlock%03d.txt", n);
    EXPECT_EQ(fs::exists(s.home.Join(name)), n <= 4) << name;
  }
}

// A header or footer that the importer says repeats one begun before (the
// same part for another section) is stored as that story, its chunks never
// asked for: the sheet holds it as the earlier one's text, under its own
// section's mark. A story of another type or name, one with a table of its
// own, and a repeat of no story before it are read as any other.
TEST(ImportStory, AStoryThatRepeatsOneBeforeIsTakenWholeUnread) {
  struct Offered {
    ScriptedStory story;
    bool read;              // its chunks were asked for
    std::u16string stored;  // the text of its element; empty for none
  };
  // repeats is the number, counted from 1 within the same kind, of the story repeated; 0 means
  // none. For the third header, 1 names the first header, 3 names itself and 9 names one that has
  // not been read.
  auto story = [](ImportRequest kind, int32_t type, int32_t mark, int32_t repeats,
                  std::vector<ScriptedChunk> chunks) {
    ScriptedStory made(kind, std::move(chunks));
    made.storyType = type;
    made.storyMark = mark;
    made.repeats = repeats;
    return made;
  };
  const std::u16string letterhead = Para(u"Letterhead");
  const std::u16string cell = {u'c', kCell};
  struct Case {
    const char* name;
    std::vector<Offered> offered;  // in the engine's order: headers, then footers
    std::vector<std::string> children;
    std::vector<std::pair<const char*, const char*>> shared;  // elements kept as one text
  };
  const Case cases[] = {
      {"repeats take the story they repeat",
       {{story(kBeginHeaderStory, 1, 11, 0, {Text(letterhead)}), true, letterhead},
        {story(kBeginHeaderStory, 1, 22, 1, {Text(Para(u"never asked for"))}), false, letterhead},
        {story(kBeginHeaderStory, 1, 33, 1, {}), false, letterhead}},
       {"headerStory0000", "headerStory0001", "headerStory0002"},
       {{"headerStory0000", "headerStory0001"}, {"headerStory0000", "headerStory0002"}}},
      {"another type, itself or no story before it is read",
       {{story(kBeginHeaderStory, 1, 11, 0, {Text(letterhead)}), true, letterhead},
        {story(kBeginHeaderStory, 0, 22, 1, {Text(Para(u"first page"))}), true, Para(u"first page")},
        {story(kBeginHeaderStory, 1, 33, 3, {Text(Para(u"itself"))}), true, Para(u"itself")},
        {story(kBeginHeaderStory, 1, 44, 9, {Text(Para(u"later"))}), true, Para(u"later")}},
       {"headerStory0000", "headerStory0001", "headerStory0002", "headerStory0003"},
       {}},
      {"a story with a table is read for every section, with a table of its own",
       {{story(kBeginHeaderStory, 1, 11, 0, {Cell(cell), RowEnd(), Text(letterhead)}), true,
         Anchor() + letterhead},
        {story(kBeginHeaderStory, 1, 22, 1, {Cell(cell), RowEnd(), Text(letterhead)}), true,
         Anchor() + letterhead}},
       {"headerStory0000", "tableStory0001", "headerStory0001", "tableStory0002"},
       {}},
      {"a repeat of an empty story is no story either",
       {{story(kBeginHeaderStory, 1, 11, 0, {}), true, {}},
        {story(kBeginHeaderStory, 1, 22, 1, {Text(Para(u"never asked for"))}), false, {}}},
       {},
       {}},
      {"footers are counted apart from headers",
       {{story(kBeginHeaderStory, 1, 11, 0, {Text(letterhead)}), true, letterhead},
        {story(kBeginFooterStory, 1, 11, 0, {Text(Para(u"Page"))}), true, Para(u"Page")},
        {story(kBeginFooterStory, 1, 22, 1, {}), false, Para(u"Page")}},
       {"headerStory0000", "footerStory0000", "footerStory0001"},
       {{"footerStory0000", "footerStory0001"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoryImport s;
    for (const Offered& offered : c.offered) Script().stories.push_back(offered.story);
    // Indexed by the begin request, 1 for headers and 2 for footers, so each kind is numbered from
    // 0 on its own. The numbers used are kept in numbered for loading the stories later.
    int32_t numbers[3] = {};
    std::vector<int32_t> numbered;
    for (const Offered& offered : c.offered) {
      SCOPED_TRACE(offered.story.storyMark);
      Recording().Reset();
      const auto kind = ImportRequest(offered.story.kind);
      numbered.push_back(numbers[offered.story.kind]++);
      ASSERT_EQ(s.Import(kind, numbered.back()), 1);
      const Codes codes = Recording().Codes();
      // Whether a story was read shows in the requests: one taken from an earlier story is begun
      // and ended but has no kNextRun between. The recording is reset before each story so that
      // the codes are its own.
      EXPECT_EQ(std::count(codes.begin(), codes.end(), int16_t(kNextRun)) > 0, offered.read);
      EXPECT_EQ(codes.back(), int16_t(offered.story.kind + 12)) << "the story is ended";
    }
    EXPECT_EQ(s.Children(), c.children);
    // One text, at each element's own mark, before anything reads them back.
    for (const auto& [first, second] : c.shared) {
      int32_t positions[2] = {-1, -1};
      // Equal pointers show that the two elements share one kept text instead of holding equal
      // copies. The positions differ because each element starts at its own mark.
      const KeptShape* a = KeptShapeOf(Child(s.sheet.element, first), &positions[0]);
      const KeptShape* b = KeptShapeOf(Child(s.sheet.element, second), &positions[1]);
      ASSERT_NE(a, nullptr) << first;
      EXPECT_EQ(a, b) << second;
      EXPECT_NE(positions[0], positions[1]);
    }
    for (size_t i = 0; i < c.offered.size(); i++) {
      const Offered& offered = c.offered[i];
      if (offered.stored.empty()) continue;
      // Although the text is shared, type and mark have to be the story's own: the second header
      // gives back mark 22, not the 11 of the story it repeats.
      s.Loaded(offered.story.kind, numbered[i], [&](LoadedStory& loaded) {
        EXPECT_EQ(loaded.Text(), offered.stored) << i;
        EXPECT_EQ(loaded.type, offered.story.storyType) << i;
        EXPECT_EQ(loaded.mark, offered.story.storyMark) << i;
      });
    }
  }
}

}  // namespace
