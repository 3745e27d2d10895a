// Tests of the story level of the export engine: the runs a stored story
// reaches the exporter in, the stories appended after the main text, and the
// end and cut of runs.
#include "tests/engine/OEngineExpStoryTestSupport.h"

using enum ExportRequest;

namespace storytest {
namespace {

using Lines = std::vector<std::string>;

// A piece of story text and the formats it is written in.
struct Piece {
  std::u16string text;
  int16_t size = 0;           // Form.txtSize, 0 for the default
  int16_t justification = 0;  // Rule.justification
  int16_t topMargin = 0;      // Page.topMargin, 0 for the default
};

void WritePieces(StoryWriter& writer, const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    if (piece.size) writer.form.txtSize = piece.size;
    writer.rule.justification = piece.justification;
    if (piece.topMargin) writer.page.topMargin = piece.topMargin;
    writer.Add(piece.text);
  }
}

struct RunCase {
  const char* name;
  std::vector<Piece> pieces;
  Lines runs;  // the kNextRun requests of the main story, in order
};

class StoryRuns : public StoryExportTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(StoryRuns, ReachTheExporterCutAtBreaksAndFormatChanges) {
  const RunCase& c = GetParam();
  StoryWriter main(&document.sheet, kMainStory, -1);
  WritePieces(main, c.pieces);
  OpenEngine(kRtfShape);
  EXPECT_EQ(ExportMain(), 1);
  Lines expected = {"begin 9"};
  for (const std::string& run : c.runs) expected.push_back("  run " + run);
  expected.push_back("end 20");
  EXPECT_EQ(gTrace.lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoryRuns,
    ::testing::Values(
        // The page break is an object of its own: it passes on as its one unit.
        RunCase{"BreaksEndRuns",
                {{u"ab\rcd\x07"
                  u"e"}},
                {"ab<13>", "cd", "<7>", "e"}},
        RunCase{"TabsStayInTheRun", {{u"a\tb\rc\r"}}, {"a<9>b<13>", "c<13>"}},
        RunCase{"ALineBreakIsAnObjectButEndsNoRun",
                {{u"a\x05"
                  u"b\r"}},
                {"a", "<5>", "b<13>"}},
        RunCase{"WithoutBreakOneRun", {{u"abc"}}, {"abc"}},
        RunCase{"AFormChangeCuts", {{u"ab", 10}, {u"cd\r", 12}}, {"ab", "cd<13>"}},
        RunCase{"ARuleChangeCuts", {{u"ab", 0, 1}, {u"cd\r", 0, 2}}, {"ab", "cd<13>"}},
        RunCase{"APageChangeCuts", {{u"ab", 0, 0, 100}, {u"cd\r", 0, 0, 200}}, {"ab", "cd<13>"}},
        RunCase{"CellAndColumnAndSectionBreaks",
                {{u"a\x10"
                  u"b\x06"
                  u"c\x08"
                  u"d"}},
                {"a", "<16>", "b", "<6>", "c", "<8>", "d"}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST(RunLength, CountsUpToAndIncludingTheNextBreak) {
  CExportEngine engine(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, nullptr,
                       nullptr, nullptr);
  const std::u16string text =
      u"ab\rcd\x07"
      u"e";
  const UniChar* units = reinterpret_cast<const UniChar*>(text.data());
  int32_t end = int32_t(text.size());
  EXPECT_EQ(engine.RunLength(units, end, 0), 3);
  EXPECT_EQ(engine.RunLength(units, end, 3), 3);
  EXPECT_EQ(engine.RunLength(units, end, 6), 1);
  EXPECT_EQ(engine.RunLength(units, end, 7), 0);
  // The end given bounds the count.
  EXPECT_EQ(engine.RunLength(units, 2, 0), 2);
  const std::u16string others =
      u"a\x05\t\x01\x0A\x1D"
      u"b\x10";
  EXPECT_EQ(engine.RunLength(reinterpret_cast<const UniChar*>(others.data()), int32_t(others.size()), 0), 8);
}

TEST(Min, TheSmallerOrTheSecond) {
  EXPECT_EQ(Min(3, 3), 3);
  EXPECT_EQ(Min(-1, 2), -1);
  EXPECT_EQ(Min(2, -1), -1);
  EXPECT_EQ(Min(INT32_MIN, INT32_MAX), INT32_MIN);
}

using StoryExport = StoryExportTest;

// A stretch of one format longer than a request holds goes out in requests of
// at most 32767 units, never between the halves of a pair.
TEST_F(StoryExport, LongStretchesGoOutInPiecesOfTheBuffer) {
  struct Case {
    std::u16string text;
    std::vector<int32_t> lengths;
  };
  std::u16string pairAtTheCut = std::u16string(32766, u'x') + u"\xD83D\xDE00" + u"y";
  const Case cases[] = {
      {std::u16string(32767, u'x'), {32767}},
      {std::u16string(32768, u'x'), {32767, 1}},
      {std::u16string(70000, u'x') + u"\r", {32767, 32767, 4467}},
      // The pair, which is not Basic Latin, is a run apart from the letters around it.
      {pairAtTheCut, {32766, 2, 1}},
  };
  for (const Case& c : cases) {
    gTrace.Reset();
    StoryDocument fresh;
    StoryWriter main(&fresh.sheet, kMainStory, -1);
    main.Add(c.text);
    OpenEngine(kRtfShape);
    engine->sheetStream = &fresh.sheet;
    EXPECT_EQ(engine->ExportStory(nullptr, kMainStory, -1, &fresh.sheet, &block, nullptr, 1), 1);
    EXPECT_EQ(gTrace.runLengths, c.lengths);
    // Every unit arrived, in order.
    std::u16string joined;
    for (const RecordedRequest& request : Recording().requests) {
      if (request.request == int16_t(kNextRun)) joined += request.text;
    }
    EXPECT_EQ(joined, c.text);
    Recording().Reset();
    CloseEngine();
  }
}

// Saudi Arabic text goes out with its brackets exchanged, but for a run of
// complex script (w:cs, w:rtl), which keeps them.
TEST_F(StoryExport, BracketsAreMirroredForSaudiArabicOnly) {
  struct Case {
    int16_t language;
    int16_t complexScript;
    std::u16string sent;
  };
  const Case cases[] = {
      {0x401, 0, u"f)x( ]1[{}<>\r"},
      {0x801, 0, u"f(x) [1]{}<>\r"},
      {0x409, 0, u"f(x) [1]{}<>\r"},
      {0x401, 1, u"f(x) [1]{}<>\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.complexScript);
    StoryDocument fresh;
    StoryWriter main(&fresh.sheet, kMainStory, -1);
    main.form.txtLangVal = main.form.txtLangCs = main.form.txtLangEa = c.language;
    main.form.txtBidi = c.complexScript;
    main.Add(u"f(x) [1]{}<>\r");
    OpenEngine(kRtfShape);
    Recording().Reset();
    engine->ExportStory(nullptr, kMainStory, -1, &fresh.sheet, &block, nullptr, 1);
    std::u16string joined;
    for (const RecordedRequest& request : Recording().requests) {
      if (request.request == int16_t(kNextRun)) joined += request.text;
    }
    EXPECT_EQ(joined, c.sent) << c.language;

    // Into a target story the run goes unchanged.
    CStory target;
    CStory source(nullptr, &fresh.sheet, nullptr, nullptr, kMainStory, -1, 0);
    Recording().Reset();
    engine->ExportStory(&source, kSpecialStory, -1, nullptr, &block, &target, 0);
    EXPECT_TRUE(Recording().requests.empty());
    LoadedStory appended;
    appended.Load(target);
    EXPECT_EQ(appended.Text(), u"f(x) [1]{}<>\r");
    CloseEngine();
  }
}

TEST_F(StoryExport, TextRunsOfAnEightBitExporterCountBytes) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.form.txtLangVal = 0x409;
  // One font for Basic Latin and the other Latin letters: one run.
  main.form.txtFontAscii = main.form.txtFontHAnsi;
  main.Add(u"ab\xE9\r");
  OpenEngine(kTextShape);
  ExportMain();
  EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run ab<233><13>", "end 20"}));
  EXPECT_EQ(gTrace.runLengths, (std::vector<int32_t>{4}));

  gTrace.Reset();
  OpenEngine(kUnicodeShape);
  ExportMain();
  EXPECT_EQ(gTrace.runLengths, (std::vector<int32_t>{4}));
}

// A story is stored with its runs; one whose element holds neither text nor
// runs cannot be read and fails before anything is sent.
TEST_F(StoryExport, AStoryWithoutTextOrRunsSendsNothing) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  StoryWriter note(&document.sheet, kFootnoteStory, 0);
  shell.settings.storyPolicy[kFootnoteStory] = 3;
  note.Add(u"n\r");
  StatusSink progress;
  OpenEngine(kTextShape, &progress);
  EXPECT_EQ(ExportMainFailure(), kInvalid);
  // Nor are stories appended, nor progress reported.
  EXPECT_TRUE(gTrace.lines.empty());
  EXPECT_TRUE(progress.writing.empty());
}

TEST_F(StoryExport, ARefusedBeginSendsNoRunsAndNoEnd) {
  StoryWriter note(&document.sheet, kFootnoteStory, 0);
  note.Add(u"n\r");
  StoryWriter comment(&document.sheet, kCommentStory, 0);
  comment.Add(u"c\r");
  OpenEngine(ExporterShape{0x08, true, 1, false});
  EXPECT_EQ(engine->ExportStory(nullptr, kFootnoteStory, 0, &document.sheet, &block, nullptr, 1), 0);
  EXPECT_EQ(block.storyKind, kFootnoteStory);
  EXPECT_EQ(engine->ExportStory(nullptr, kCommentStory, 0, &document.sheet, &block, nullptr, 1), 1);
  EXPECT_EQ(gTrace.lines, (Lines{"begin 6 refused", "begin 4", "  run c<13>", "end 15"}));
}

// Header and footer stories that the import stored as one text (the same
// story for other sections) are offered to the exporter as the repeat of the
// first of them sent, counted among the stories of their kind begun; one
// that takes the repeat gets no runs of it, one that does not gets them as
// from any other story. A story of another text, or of no shared text, is
// sent as it is.
TEST_F(StoryExport, AStoryStoredAsTheTextOfOneSentBeforeIsOfferedAsItsRepeat) {
  // Stored as the story import stores them: the first of a text written
  // out, its repeats as that text under their own names and marks.
  auto write = [&](StoryDocument& document, int16_t kind, int32_t number, int32_t mark,
                   const std::u16string& text) {
    block.storyType = 1;
    block.storyMark = mark;
    CStory story(&block, &document.sheet, nullptr, nullptr, kind, number, 1);
    Form form;
    Rule rule;
    Page page;
    InitForm(&form);
    InitRule(&rule);
    InitPage(&page, 2);
    story.AddText(reinterpret_cast<const UniChar*>(text.data()), int32_t(text.size()), &form, &rule, &page,
                  0);
    return story.fStory->element;
  };
  auto repeat = [](StoryDocument& document, xmlNodePtr first, int16_t kind, int32_t number, int32_t mark) {
    std::shared_ptr<const KeptShape> shape = KeepAsSharedShape(first, " StoryMark=\"");
    ASSERT_NE(shape, nullptr);
    char name[64];
    FormatStoryName(name, kind, number);
    CStream element(&document.sheet, name, 1);
    ASSERT_TRUE(element.KeepShaped(shape, mark, true));
  };
  struct Case {
    bool taken;
    Lines lines;
  };
  const Case cases[] = {
      {true,
       {"begin 1", "  run Letterhead<13>", "end 12", "begin 1 repeats 1 taken", "end 12", "begin 1",
        "  run Other<13>", "end 12", "begin 1 repeats 1 taken", "end 12", "begin 2", "  run Foot<13>",
        "end 13", "begin 2 repeats 1 taken", "end 13"}},
      {false,
       {"begin 1", "  run Letterhead<13>", "end 12", "begin 1 repeats 1", "  run Letterhead<13>", "end 12",
        "begin 1", "  run Other<13>", "end 12", "begin 1 repeats 1", "  run Letterhead<13>", "end 12",
        "begin 2", "  run Foot<13>", "end 13", "begin 2 repeats 1", "  run Foot<13>", "end 13"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    gTrace.Reset();
    gTrace.takeRepeats = c.taken;
    // A story loaded here is held as its tree from then on: each case has
    // a document of its own.
    StoryDocument fresh;
    xmlNodePtr letterhead = write(fresh, kHeaderStory, 0, 11, u"Letterhead\r");
    repeat(fresh, letterhead, kHeaderStory, 1, 22);
    write(fresh, kHeaderStory, 2, 33, u"Other\r");
    repeat(fresh, letterhead, kHeaderStory, 3, 44);
    xmlNodePtr foot = write(fresh, kFooterStory, 0, 11, u"Foot\r");
    repeat(fresh, foot, kFooterStory, 1, 22);
    OpenEngine(kRtfShape);
    engine->sheetStream = &fresh.sheet;
    for (int16_t kind : {kHeaderStory, kFooterStory})
      for (int32_t number = 0; number < (kind == kHeaderStory ? 4 : 2); number++)
        EXPECT_EQ(engine->ExportStory(nullptr, kind, number, &fresh.sheet, &block, nullptr, 1), 1);
    EXPECT_EQ(gTrace.lines, c.lines);
    EXPECT_EQ(gTrace.marks, (std::vector<int32_t>{11, 22, 33, 44, 11, 22}));
    EXPECT_EQ(block.storyRepeats, 0);
    CloseEngine();
  }
}

TEST_F(StoryExport, AMissingStorySendsNothing) {
  OpenEngine(kRtfShape);
  EXPECT_EQ(engine->ExportStory(nullptr, kFootnoteStory, 5, &document.sheet, &block, nullptr, 1), 0);
  EXPECT_EQ(engine->ExportStory(nullptr, kSpecialStory, 3, &document.sheet, &block, nullptr, 1), 0);
  EXPECT_EQ(ExportMain(), 0);
  EXPECT_TRUE(gTrace.lines.empty());
}

TEST_F(StoryExport, ANestedStoryNeedsNoRequestsAndKeepsTheStoryKind) {
  CStory source;
  Form form;
  Rule rule;
  Page page;
  InitForm(&form);
  InitRule(&rule);
  InitPage(&page, 2);
  source.AddText(reinterpret_cast<const UniChar*>(u"ab\rc"), 4, &form, &rule, &page, 0);
  // No exporter at all: the runs go to the target.
  CExportEngine bare(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, nullptr,
                     nullptr, nullptr);
  CStory target;
  block.storyKind = kMainStory;
  EXPECT_EQ(bare.ExportStory(&source, kSpecialStory, -1, nullptr, &block, &target, 0), 1);
  EXPECT_EQ(block.storyKind, kMainStory);
  LoadedStory appended;
  appended.Load(target);
  EXPECT_EQ(appended.Text(), u"ab\rc");
}

// The bar is told at each run and once more at the end; the status line
// changes only when its percent does.
TEST_F(StoryExport, MainStoryProgressAtEachRunAndOnceMoreAtTheEnd) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.Add(std::u16string(399, u'a') + u"\r" + std::u16string(599, u'b') + u"\r");
  StatusSink progress;
  OpenEngine(kRtfShape, &progress);
  ExportMain();
  EXPECT_EQ(progress.bar, (Lines{"400/1000", "1000/1000", "1000/1000"}));
  EXPECT_EQ(progress.writing, (Lines{"Writing converted file... 40%", "Writing converted file... 100%"}));
  EXPECT_EQ(engine->mainStoryLength, 1000);

  // Without main-story progress only the final report is made.
  StatusSink quiet;
  OpenEngine(ExporterShape{0xFF, true, 1, true}, &quiet);
  ExportMain();
  EXPECT_EQ(quiet.bar, (Lines{"1000/1000"}));
  EXPECT_EQ(quiet.writing, (Lines{"Writing converted file... 100%"}));

  // A status line that something else changed in between is shown again.
  StatusSink again;
  OpenEngine(kRtfShape, &again);
  again.ShowStatus("Preparing");
  ExportMain();
  EXPECT_EQ(again.writing, (Lines{"Writing converted file... 40%", "Writing converted file... 100%"}));
}

TEST_F(StoryExport, StopEndsTheStoryAtTheNextRunWithoutItsEnd) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.Add(u"one\rtwo\rthree\r");
  StatusSink progress;
  gTrace.stopOnRun = "two<13>";
  gTrace.stopSink = &progress;
  OpenEngine(kRtfShape, &progress);
  EXPECT_EQ(ExportMainFailure(), kSilentAbort);
  EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run one<13>", "  run two<13>"}));
}

TEST_F(StoryExport, AnExportersErrorEndsTheStory) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.Add(u"one\rtwo\rthree\r");
  gTrace.failOnRun = "two<13>";
  gTrace.failStatus = 77;
  OpenEngine(kRtfShape);
  EXPECT_EQ(ExportMainFailure(), 77);
  EXPECT_EQ(gTrace.lines.back(), "  run two<13> status 77");
}

TEST_F(StoryExport, TheScaleNeverReachesPastTheText) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.Add(u"abcd\refgh\r");
  OpenEngine(kRtfShape);
  shell.settings.exportOptions.scalePercent = 50;
  ExportMain();
  EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run abcd<13>", "end 20"}));
  gTrace.Reset();
  shell.settings.exportOptions.scalePercent = 400;
  ExportMain();
  EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run abcd<13>", "  run efgh<13>", "end 20"}));
}

// --- Stories appended after the main text.

class Appending : public StoryExportTest {
 protected:
  // Main text whose references name the footnotes stored under the numbers
  // given (NamedStory less one; -1 a reference that names none, for the next
  // in order), and footnotes 0, 1 and 3 (2 is missing).
  void WriteDocument(const std::vector<int32_t>& references = {0, 1}) {
    StoryWriter main(&document.sheet, kMainStory, -1);
    for (int32_t number : references) {
      main.form.txtData = number < 0 ? 0 : NamedStoryData(number + 1);
      main.Add(u"\x1B");
    }
    main.form.txtData = 0;
    main.Add(u"main\r");
    for (int32_t number : {0, 1, 3}) {
      StoryWriter note(&document.sheet, kFootnoteStory, number);
      note.Add(u"f" + std::u16string(1, char16_t(u'0' + number)) + u"\r");
    }
  }
};

// Each footnote follows the main text once, in the order of the references
// that name it; one not stored, or named again, gives nothing (it has no
// number here), and one that no reference names stays out.
TEST_F(Appending, StoriesOfPolicyThreeFollowTheMainTextAsTheReferencesNameThem) {
  WriteDocument({3, 2, 0, 3});
  shell.settings.storyPolicy[kFootnoteStory] = 3;
  for (const ExporterShape& shape : {kTextShape, kUnicodeShape}) {
    gTrace.Reset();
    StatusSink progress;
    OpenEngine(shape, &progress);
    EXPECT_EQ(ExportMain(), 1);
    EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run main<13>", "  run f3<13>", "  run f0<13>", "end 20"}));
    // The appended text counts for no progress of its own.
    EXPECT_EQ(progress.bar, (Lines{"9/9", "9/9"}));
    EXPECT_EQ(progress.writing, (Lines{"Writing converted file... 100%"}));
  }
}

// References that name no footnote (a source without ids) take them in order,
// past one that is not stored.
TEST_F(Appending, ReferencesThatNameNoStoryTakeTheStoriesInOrder) {
  WriteDocument({-1, -1, -1, -1, -1});
  shell.settings.storyPolicy[kFootnoteStory] = 3;
  OpenEngine(kTextShape);
  EXPECT_EQ(ExportMain(), 1);
  EXPECT_EQ(gTrace.lines,
            (Lines{"begin 9", "  run main<13>", "  run f0<13>", "  run f1<13>", "  run f3<13>", "end 20"}));
}

// The exporter takes the references themselves.
TEST_F(Appending, NothingIsAppendedToAnExporterThatTakesTheKind) {
  WriteDocument();
  for (int16_t& policy : shell.settings.storyPolicy) policy = 3;
  OpenEngine(kRtfShape);
  ExportMain();
  EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run <27>", "  run <27>", "  run main<13>", "end 20"}));
}

// What the policy puts at the references comes before the main text's end,
// and nothing after it.
TEST_F(Appending, OtherPoliciesAppendNothing) {
  WriteDocument();
  const Lines inlined = {"  run <13>",
                         "  run <13>",
                         "  run --- footnote start ---<13>",
                         "  run f0<13>",
                         "  run --- footnote end ---<13>",
                         "  run <13>",
                         "  run <13>",
                         "  run <13>",
                         "  run --- footnote start ---<13>",
                         "  run f1<13>",
                         "  run --- footnote end ---<13>",
                         "  run <13>"};
  const std::pair<int16_t, Lines> cases[] = {
      {0, {"  run <27>", "  run <27>"}}, {1, {}}, {2, inlined}, {4, {"  run <27>", "  run <27>"}}};
  for (const auto& [policy, references] : cases) {
    gTrace.Reset();
    shell.settings.storyPolicy[kFootnoteStory] = policy;
    OpenEngine(kTextShape);
    ExportMain();
    Lines expected = {"begin 9"};
    expected.insert(expected.end(), references.begin(), references.end());
    expected.insert(expected.end(), {"  run main<13>", "end 20"});
    EXPECT_EQ(gTrace.lines, expected) << policy;
  }
}

TEST_F(Appending, AStopInsideAnAppendedStoryEndsTheFile) {
  WriteDocument();
  shell.settings.storyPolicy[kFootnoteStory] = 3;
  StatusSink progress;
  gTrace.stopOnRun = "f0<13>";
  gTrace.stopSink = &progress;
  OpenEngine(kTextShape, &progress);
  EXPECT_EQ(ExportMainFailure(), kSilentAbort);
  EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run main<13>", "  run f0<13>"}));
}

TEST_F(Appending, AnExportersErrorInsideAnAppendedStoryEndsTheFile) {
  WriteDocument();
  shell.settings.storyPolicy[kFootnoteStory] = 3;
  gTrace.failOnRun = "f1<13>";
  gTrace.failStatus = 5;
  OpenEngine(kTextShape);
  EXPECT_EQ(ExportMainFailure(), 5);
  EXPECT_EQ(gTrace.lines.back(), "  run f1<13> status 5");
}

TEST_F(Appending, KindsFollowInTheirOrderAndCountersStartAgain) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.Add(
      u"a\x1B"
      u"b\x1C"
      u"c\x1B"
      u"d\x0E\r");
  StoryWriter footnote0(&document.sheet, kFootnoteStory, 0);
  footnote0.Add(
      u"\x02"
      u"F0\r");
  StoryWriter footnote1(&document.sheet, kFootnoteStory, 1);
  footnote1.Add(
      u"\x02"
      u"F1\r");
  StoryWriter endnote(&document.sheet, kEndnoteStory, 0);
  endnote.Add(
      u"\x03"
      u"E0\r");
  StoryWriter comment(&document.sheet, kCommentStory, 0);
  comment.Add(u"C0\r");
  for (int16_t kind : {kFootnoteStory, kEndnoteStory, kCommentStory}) {
    shell.settings.storyPolicy[kind] = 3;
    shell.settings.numberStories[kind] = 1;
  }
  OpenEngine(kTextShape);
  ExportMain();
  EXPECT_EQ(gTrace.lines,
            (Lines{"begin 9", "  run a", "  run  (footnote: 1) ", "  run b", "  run  (endnote: 1) ",
                   "  run c", "  run  (footnote: 2) ", "  run d", "  run kCommentCharString", "  run <13>",
                   // comment (4), footnotes (6), endnote (7)
                   "  run C0<13>", "  run 1. ", "  run F0<13>", "  run 2. ", "  run F1<13>", "  run 1. ",
                   "  run E0<13>", "end 20"}));
}

// Many runs, stored stories and pictures: every one is found, in order.
TEST_F(StoryExport, ManyRunsNotesAndPicturesAllArrive) {
  constexpr int kCount = 3000;
  StoryWriter main(&document.sheet, kMainStory, -1);
  for (int i = 0; i < kCount; i++) {
    main.form.txtSize = int16_t(10 + i % 2);
    main.Add(u"x");
    main.AddPicture(int16_t(i));
  }
  // The references name no note: each takes the next.
  for (int i = 0; i < kCount; i++) main.Add(u"\x1B");
  main.Add(u"\r");
  for (int i = 0; i < kCount; i++) StoryWriter(&document.sheet, kFootnoteStory, i).Add(u"n\r");
  shell.settings.storyPolicy[kFootnoteStory] = 3;
  OpenEngine(ExporterShape{0, true, 3, false});
  ExportMain();
  ASSERT_EQ(gTrace.lines.size(), size_t(2 + 2 * kCount + 1 + kCount));
  for (int i = 0; i < kCount; i++) {
    ASSERT_EQ(gTrace.lines[1 + 2 * i], "  run x");
    ASSERT_EQ(gTrace.lines[2 + 2 * i], "  run <1> +picture " + std::to_string(i));
  }
  EXPECT_EQ(gTrace.lines[1 + 2 * kCount], "  run <13>");
  for (int i = 0; i < kCount; i++) ASSERT_EQ(gTrace.lines[2 + 2 * kCount + i], "  run n<13>");
  EXPECT_EQ(gTrace.lines.back(), "end 20");
}

}  // namespace
}  // namespace storytest
