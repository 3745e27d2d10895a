// Tests of what stands for objects and tables in the runs the export engine
// sends: the item itself, nothing, the referenced story inline between
// markers, a numbered label, the table story in place or between markers.
#include <utility>
#include <vector>

#include "model/OItemCodes.h"
#include "tests/engine/OEngineExpStoryTestSupport.h"

namespace storytest {
namespace {

using Lines = std::vector<std::string>;

// Packs an item the way a story stores it: the item code in the upper 16 bits and its number in
// the lower 16. Code 27 with the default 7 gives 27 * 65536 + 7 = 1769479. The number has to lie
// in 0 to 0xFFFF, or it would change the code bits.
constexpr int32_t Object(ItemCode item, int32_t number = 7) { return int32_t(item) << 16 | number; }

// The marker pair of an inline story around its text, as the runs show them.
Lines Inlined(const std::string& what, const Lines& inner) {
  // Two paragraph ends precede the start marker and one follows the end marker. With an empty
  // inner list these five lines remain, which is what the tests expect for a note that is not
  // stored.
  Lines lines = {"run <13>", "run <13>", "run --- " + what + " start ---<13>"};
  lines.insert(lines.end(), inner.begin(), inner.end());
  lines.push_back("run --- " + what + " end ---<13>");
  lines.push_back("run <13>");
  return lines;
}

// One row of the grid: the item and the settings that go in, then the runs and the counter value
// that must come out.
struct ObjectCase {
  const char* name;
  ItemCode item;
  ExporterShape shape;
  // A kind is admitted by bit kind - 1. Footnotes are kind 6, so 0x00DF, which has bit 5 clear,
  // turns them off; 0x00BF does the same for endnotes, kind 7.
  uint16_t kindMask;
  int16_t policy;  // for the item's story kind
  int16_t number;  // numberStories for the kind
  Lines sent;
  // The rows expect 1 where the item was inlined or replaced by a label, and 0 where it was passed
  // on or dropped.
  int16_t counter;  // the kind's reference counter afterwards
};

// Stored stories that references may inline.
class ObjectsInRuns : public StoryExportTest {
 protected:
  // The notes open with their own mark item, code 2 or 3, as stored notes do. The inline
  // expectations show no trace of it, because under policy 2 a mark is dropped.
  void WriteStories() {
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows: "\x02F0" would be read as one character. The other split literals guard against the
    // same thing.
    StoryWriter(&document.sheet, kFootnoteStory, 0)
        .Add(
            u"\x02"
            u"F0\r");
    StoryWriter(&document.sheet, kFootnoteStory, 1)
        .Add(
            u"\x02"
            u"F1\r");
    StoryWriter(&document.sheet, kEndnoteStory, 0)
        .Add(
            u"\x03"
            u"E0\r");
    StoryWriter(&document.sheet, kFieldStory, 0).Add(u"FLD\r");
    StoryWriter(&document.sheet, kGraphicStory, 0).Add(u"G0\r");
    StoryWriter(&document.sheet, kCommentStory, 0).Add(u"C0\r");
  }
};

// A note's mark and the reference to it share one kind, and so one policy and one counter. Zero
// means the item belongs to no story kind, and callers must then leave the tables indexed by kind
// alone.
int16_t KindOf(ItemCode item) {
  switch (item) {
    case kFootnoteMarkItem:
    case kFootnoteReferenceItem:
      return kFootnoteStory;
    case kEndnoteMarkItem:
    case kEndnoteReferenceItem:
      return kEndnoteStory;
    case kCommentReferenceItem:
      return kCommentStory;
    case kBookmarkItem:
      return kBookMarkStory;
    case kGraphicItem:
      return kGraphicStory;
    case kFieldItem:
      return kFieldStory;
    default:
      return 0;
  }
}

class ObjectGrid : public ObjectsInRuns, public ::testing::WithParamInterface<ObjectCase> {};

TEST_P(ObjectGrid, TheItemThePolicyAndTheMasksDecide) {
  const ObjectCase& c = GetParam();
  WriteStories();
  int16_t kind = KindOf(c.item);
  shell.settings.exportOptions.kindMask = c.kindMask;
  // Kind 0 has no policy of its own, and further down it would turn the counter index into -1.
  if (kind) {
    shell.settings.storyPolicy[kind] = c.policy;
    shell.settings.numberStories[kind] = c.number;
  }
  // No text is added to this story. It serves as the story the item is said to come from.
  StoryWriter holder(&document.sheet, kMainStory, -1);
  OpenEngine(c.shape);
  // The result is 1 in every row, including those that drop the item, so it cannot tell sent from
  // dropped. The trace below does that.
  EXPECT_EQ(EmitObject(Object(c.item), c.item, &holder.story), 1);
  EXPECT_EQ(gTrace.lines, c.sent);
  if (kind) {
    // The counters are indexed by kind - 1, while storyPolicy and numberStories are indexed by the
    // kind itself.
    EXPECT_EQ(engine->referenceCount[kind - 1], c.counter);
  }
}

// Sets bits 0 to 7, which admits kinds 1 to 8.
constexpr uint16_t kAll = 0x00FF;

// The rows pin down the order of the decisions. A cleared kind bit drops the item even for an
// exporter that would take it; next, an exporter that takes the item gets it bare, whatever the
// policy; only then does the policy count. Policy 0 or an unknown value passes the item, 1 drops
// it, 2 inlines the story, and 3 sends a label if numberStories is exactly 1. Each row's name
// becomes part of a test name, so it must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, ObjectGrid,
    ::testing::Values(
        ObjectCase{"RtfTakesEveryReference", kFootnoteReferenceItem, kRtfShape, kAll, 2, 1, {"run <27>"}, 0},
        ObjectCase{"RtfTakesBookmarks", kBookmarkItem, kRtfShape, kAll, 0, 0, {"run <15>"}, 0},
        ObjectCase{"RtfTakesComments", kCommentReferenceItem, kRtfShape, kAll, 3, 1, {"run <14>"}, 0},
        ObjectCase{"NoPolicyPasses", kFootnoteReferenceItem, kTextShape, kAll, 0, 1, {"run <27>"}, 0},
        ObjectCase{"AnUnknownPolicyPasses", kEndnoteReferenceItem, kTextShape, kAll, 9, 1, {"run <28>"}, 0},
        ObjectCase{"PolicyOneDrops", kFootnoteReferenceItem, kTextShape, kAll, 1, 1, {}, 0},
        ObjectCase{"FootnoteInline", kFootnoteReferenceItem, kTextShape, kAll, 2, 0,
                   Inlined("footnote", {"run F0<13>"}), 1},
        ObjectCase{
            "FootnoteLabel", kFootnoteReferenceItem, kTextShape, kAll, 3, 1, {"run  (footnote: 1) "}, 1},
        ObjectCase{"FootnoteUnnumbered", kFootnoteReferenceItem, kTextShape, kAll, 3, 0, {}, 0},
        ObjectCase{"FootnoteNumberedOnlyByOne", kFootnoteReferenceItem, kTextShape, kAll, 3, 2, {}, 0},
        ObjectCase{"EndnoteInline", kEndnoteReferenceItem, kUnicodeShape, kAll, 2, 0,
                   Inlined("endnote", {"run E0<13>"}), 1},
        ObjectCase{
            "EndnoteLabel", kEndnoteReferenceItem, kUnicodeShape, kAll, 3, 1, {"run  (endnote: 1) "}, 1},
        ObjectCase{"MarkLabel", kFootnoteMarkItem, kTextShape, kAll, 3, 1, {"run 1. "}, 1},
        ObjectCase{"EndnoteMarkLabel", kEndnoteMarkItem, kTextShape, kAll, 3, 1, {"run 1. "}, 1},
        ObjectCase{"MarkInlineDrops", kFootnoteMarkItem, kTextShape, kAll, 2, 1, {}, 0},
        ObjectCase{"CommentInlineDrops", kCommentReferenceItem, kTextShape, kAll, 2, 1, {}, 0},
        ObjectCase{"CommentLabelHasNoNumber",
                   kCommentReferenceItem,
                   kTextShape,
                   kAll,
                   3,
                   1,
                   {"run kCommentCharString"},
                   1},
        ObjectCase{"CommentUnnumberedSendsNothing", kCommentReferenceItem, kTextShape, kAll, 3, 0, {}, 0},
        ObjectCase{"GraphicInline", kGraphicItem, kTextShape, kAll, 2, 0, Inlined("graphic", {"run G0<13>"}),
                   1},
        ObjectCase{"GraphicLabel", kGraphicItem, kTextShape, kAll, 3, 1, {"run kGraphicCharString"}, 1},
        ObjectCase{"FieldInline", kFieldItem, kTextShape, kAll, 2, 0, Inlined("field", {"run FLD<13>"}), 1},
        ObjectCase{"FieldLabel", kFieldItem, kTextShape, kAll, 3, 1, {"run kFieldCharString"}, 1},
        ObjectCase{
            "KindOffDropsBeforeTheExportersMask", kFootnoteReferenceItem, kRtfShape, 0x00DF, 0, 0, {}, 0},
        ObjectCase{"KindOffDropsMarks", kEndnoteMarkItem, kRtfShape, 0x00BF, 0, 0, {}, 0},
        ObjectCase{"BookmarkDroppedByText", kBookmarkItem, kTextShape, kAll, 2, 1, {}, 0},
        ObjectCase{"BookmarkKindOff", kBookmarkItem, kRtfShape, 0x00EF, 0, 0, {}, 0},
        ObjectCase{"LineBreakPasses", kLineBreakItem, kTextShape, 0, 0, 0, {"run <5>"}, 0},
        ObjectCase{"SpecialCharacterPasses", kSpecialCharItem, kTextShape, 0, 0, 0, {"run <29>"}, 0},
        ObjectCase{"FieldBeginPasses", kFieldBeginItem, kTextShape, kAll, 0, 0, {"run <24>"}, 0},
        ObjectCase{"CodeFourPasses", ItemCode(4), kTextShape, kAll, 0, 0, {"run <4>"}, 0}),
    [](const ::testing::TestParamInfo<ObjectCase>& info) { return info.param.name; });

// These references name no note, so the kind's counter picks the story: the first takes footnote
// 0, the second footnote 1. The number 7 that both items carry plays no part in the choice.
TEST_F(ObjectsInRuns, InlineReferencesTakeTheStoredStoriesInTurn) {
  WriteStories();
  shell.settings.storyPolicy[kFootnoteStory] = 2;
  StoryWriter holder(&document.sheet, kMainStory, -1);
  OpenEngine(kTextShape);
  EmitObject(Object(kFootnoteReferenceItem), kFootnoteReferenceItem, &holder.story);
  EmitObject(Object(kFootnoteReferenceItem), kFootnoteReferenceItem, &holder.story);
  Lines expected = Inlined("footnote", {"run F0<13>"});
  Lines second = Inlined("footnote", {"run F1<13>"});
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(gTrace.lines, expected);

  // A third has no stored story: an empty note stands between the markers.
  gTrace.Reset();
  EXPECT_EQ(EmitObject(Object(kFootnoteReferenceItem), kFootnoteReferenceItem, &holder.story), 1);
  EXPECT_EQ(gTrace.lines, Inlined("footnote", {}));
  // The reference without a stored note is counted like the other two.
  EXPECT_EQ(engine->referenceCount[kFootnoteStory - 1], 3);
}

// A reference that names its note gets that one, whatever the order of the
// references; one that names a note not stored gets an empty note.
TEST_F(ObjectsInRuns, InlineReferencesTakeTheStoriesTheyName) {
  WriteStories();
  shell.settings.storyPolicy[kFootnoteStory] = 2;
  StoryWriter holder(&document.sheet, kMainStory, -1);
  OpenEngine(kTextShape);
  Lines expected;
  // Names are one higher than the stored numbers: name 2 finds footnote 1 with the text F1, and
  // name 1 finds footnote 0. The last entry repeats name 2, since an inlined note may be sent as
  // often as it is referenced.
  for (const auto& [named, note] : std::vector<std::pair<int32_t, Lines>>{
           {2, {"run F1<13>"}}, {1, {"run F0<13>"}}, {3, {}}, {kMissingStory, {}}, {2, {"run F1<13>"}}}) {
    // The two null arguments stand where other tests pass a target story and an engine of their
    // own. Here the runs go to the fixture's exporter.
    EXPECT_EQ(EmitObject(Object(kFootnoteReferenceItem), kFootnoteReferenceItem, &holder.story, nullptr,
                         nullptr, NamedStoryData(named)),
              1);
    const Lines inlined = Inlined("footnote", note);
    expected.insert(expected.end(), inlined.begin(), inlined.end());
  }
  EXPECT_EQ(gTrace.lines, expected);
}

// Unlike a missing footnote, which still gets its pair of markers, a missing graphic leaves
// nothing at all, and the item still counts as handled.
TEST_F(ObjectsInRuns, AGraphicThatIsNotStoredSendsNothing) {
  shell.settings.storyPolicy[kGraphicStory] = 2;
  StoryWriter holder(&document.sheet, kMainStory, -1);
  OpenEngine(kTextShape);
  EXPECT_EQ(EmitObject(Object(kGraphicItem), kGraphicItem, &holder.story), 1);
  EXPECT_TRUE(gTrace.lines.empty());
}

TEST_F(ObjectsInRuns, WithoutAParsedDocumentOnlyTheMarkers) {
  WriteStories();
  shell.settings.storyPolicy[kFootnoteStory] = 2;
  shell.settings.storyPolicy[kGraphicStory] = 2;
  StoryWriter holder(&document.sheet, kMainStory, -1);
  OpenEngine(kTextShape);
  // The stories were written, but the engine can no longer reach them. This differs from a lookup
  // that fails: now the graphic gets its markers too, and the footnote counter does not move.
  engine->storage = nullptr;
  EmitObject(Object(kFootnoteReferenceItem), kFootnoteReferenceItem, &holder.story);
  EmitObject(Object(kGraphicItem), kGraphicItem, &holder.story);
  Lines expected = Inlined("footnote", {});
  Lines graphic = Inlined("graphic", {});
  expected.insert(expected.end(), graphic.begin(), graphic.end());
  EXPECT_EQ(gTrace.lines, expected);
  EXPECT_EQ(engine->referenceCount[kFootnoteStory - 1], 0);
}

// An error in an inlined story ends that story only. Status 9 from the run F0 cuts off the rest,
// including the end marker, yet the item reports 1 so that the surrounding story goes on. An
// appended story behaves differently: there the exporter's error ends the whole export.
TEST_F(ObjectsInRuns, AFailureInsideAnInlineStoryIsAbsorbed) {
  WriteStories();
  shell.settings.storyPolicy[kFootnoteStory] = 2;
  StoryWriter holder(&document.sheet, kMainStory, -1);
  gTrace.failOnRun = "F0<13>";
  gTrace.failStatus = 9;
  OpenEngine(kTextShape);
  EXPECT_EQ(EmitObject(Object(kFootnoteReferenceItem), kFootnoteReferenceItem, &holder.story), 1);
  EXPECT_EQ(gTrace.lines,
            (Lines{"run <13>", "run <13>", "run --- footnote start ---<13>", "run F0<13> status 9"}));
  // The length of the run that failed must not stay behind in the block.
  EXPECT_EQ(block.textLength, 0);
}

// An engine without exporter drops every referencing item and bookmark; the
// items that always pass reach the target.
TEST_F(ObjectsInRuns, WithoutAnExporterReferencesAreDropped) {
  WriteStories();
  shell.settings.storyPolicy[kFootnoteStory] = 2;
  // With null for its collaborators the engine has no exporter to send to, so whatever survives
  // the rules can only go into the target story.
  CExportEngine bare(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, nullptr,
                     nullptr, nullptr);
  StoryWriter holder(&document.sheet, kMainStory, -1);
  CStory target;
  // The first eight items refer to stories or are bookmarks and must vanish; the last six must
  // arrive. Footnote policy 2, set above, makes no difference without an exporter.
  for (ItemCode item :
       {kFootnoteMarkItem, kEndnoteMarkItem, kCommentReferenceItem, kBookmarkItem, kGraphicItem, kFieldItem,
        kFootnoteReferenceItem, kEndnoteReferenceItem, kLineBreakItem, kFieldBeginItem, kFieldSeparatorItem,
        kFieldEndItem, kNonBreakingHyphenItem, kSpecialCharItem}) {
    EXPECT_EQ(EmitObject(Object(item), item, &holder.story, &target, &bare), 1);
  }
  EXPECT_TRUE(gTrace.lines.empty());
  LoadedStory appended;
  appended.Load(target);
  // The six survivors in the order they were emitted: codes 5, 24, 25, 20, 22 and 29.
  EXPECT_EQ(appended.Text(), u"\x05\x18\x19\x14\x16\x1D");
}

TEST_F(ObjectsInRuns, PicturesGoOutWithTheirPictureWhenTheOptionSaysSo) {
  StoryWriter holder(&document.sheet, kMainStory, -1);
  // The value 77 identifies the picture in the trace. It is not the picture's number in the story,
  // which is what the item carries.
  holder.AddPicture(77);
  OpenEngine(kRtfShape);
  // The story numbered its picture 1.
  EXPECT_EQ(EmitObject(Object(kPictureItem, 1), kPictureItem, &holder.story), 1);
  // The picture accompanies its own request only. If the pointer stayed in the block, later runs
  // would seem to carry the picture as well.
  EXPECT_EQ(block.form.picData, nullptr);
  // A picture that is not stored: the item alone.
  EmitObject(Object(kPictureItem, 9), kPictureItem, &holder.story);
  // 0x06 leaves bit 0 clear, and without that bit the picture item goes out alone. The change
  // works on an engine that is already open, so the option is looked up as items are emitted.
  shell.settings.exportOptions.flags = 0x06;
  EmitObject(Object(kPictureItem, 1), kPictureItem, &holder.story);
  EXPECT_EQ(gTrace.lines, (Lines{"run <1> +picture 77", "run <1>", "run <1>"}));
}

TEST_F(ObjectsInRuns, APictureReachesATargetStoryWithItsPicture) {
  StoryWriter holder(&document.sheet, kMainStory, -1);
  holder.AddPicture(55);
  CExportEngine bare(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, nullptr,
                     nullptr, nullptr);
  CStory target;
  EmitObject(Object(kPictureItem, 1), kPictureItem, &holder.story, &target, &bare);
  LoadedStory appended;
  appended.Load(target);
  EXPECT_EQ(appended.Text(), u"\x01");
  // This must hold before forms[0] is read below, hence an assertion that ends the test.
  ASSERT_EQ(appended.nForms, 2);
  // The lower 16 bits of txtType hold the picture's number, the layout that Object builds. The
  // number is read from the target's own form because the picture has to be found in the target,
  // not in the story it came from.
  CPicture* copied = target.ReadPicture(appended.forms[0].txtType & 0xFFFF);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetRect()->top, 55);
  // The picture that was read back belongs to the caller, who has to dispose of it.
  Dispose(&copied);
}

// The same rules reached through a whole story. Code 15 is a bookmark, which the text exporter
// does not take, and code 27 a footnote reference, dropped by policy 1. Both disappear, but the
// text around them still arrives as three separate runs.
TEST_F(ObjectsInRuns, AStoryRunsItsObjectsThroughTheRules) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.Add(
      u"a\x0F"
      u"b\x1B"
      u"c\r");
  shell.settings.storyPolicy[kFootnoteStory] = 1;
  OpenEngine(kTextShape);
  ExportMain();
  // Runs are indented here because they lie between a story's begin and end requests. The tests
  // that emit a single item begin no story, so their lines have no indent.
  EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run a", "  run b", "  run c<13>", "end 20"}));
}

// --- Tables.

class TablesInRuns : public StoryExportTest {
 protected:
  // Text, the anchor of table story number, more text; the table story holds
  // two cells and the row's final cell end, unless stored is false.
  void WriteDocument(int16_t number, bool stored = true) {
    StoryWriter main(&document.sheet, kMainStory, -1);
    main.Add(u"first\r");
    // Code 10 is the table's anchor, and the second argument is the number of the table story it
    // stands for. The anchor has a paragraph mark of its own, whose fate the tests below follow.
    main.Add(u"\x0A\r", number);
    main.Add(u"more\r");
    // Without the table story the anchor stays in the main text and points to nothing.
    if (stored)
      StoryWriter(main, number)
          .Add(
              u"a\x10"
              u"b\x10\x10");
  }
};

// Neither the anchor's code 10 nor its paragraph mark appears; the table's runs take their place,
// with cell ends still sent as code 16.
TEST_F(TablesInRuns, TheRtfExporterGetsTheTableStoryInPlace) {
  WriteDocument(2);
  OpenEngine(kRtfShape);
  ExportMain();
  EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run first<13>", "  run a", "  run <16>", "  run b",
                                 "  run <16>", "  run <16>", "  run more<13>", "end 20"}));
}

// All three cell ends of the table, code 16, arrive as paragraph ends, code 13, including the one
// that closes the row.
TEST_F(TablesInRuns, TheTextExporterGetsTheCellsAsParagraphsBetweenMarkers) {
  WriteDocument(0);
  for (const ExporterShape& shape : {kTextShape, kUnicodeShape}) {
    gTrace.Reset();
    OpenEngine(shape);
    ExportMain();
    EXPECT_EQ(gTrace.lines,
              (Lines{"begin 9", "  run first<13>", "  run <13>", "  run <13>",
                     "  run --- table start ---<13>", "  run a", "  run <13>", "  run b", "  run <13>",
                     "  run <13>", "  run --- table end ---<13>", "  run <13>", "  run more<13>", "end 20"}));
    // The mode that rewrites cell ends has to be back at 0 after the table, or cell ends later in
    // the main story would be rewritten too.
    EXPECT_EQ(engine->tableMode, 0);
  }
}

// The text exporter still gets the markers with nothing between them, while the RTF exporter gets
// nothing. In both cases the anchor's paragraph mark is gone.
TEST_F(TablesInRuns, AMissingTableStory) {
  WriteDocument(7, false);
  OpenEngine(kTextShape);
  ExportMain();
  EXPECT_EQ(gTrace.lines,
            (Lines{"begin 9", "  run first<13>", "  run <13>", "  run <13>", "  run --- table start ---<13>",
                   "  run --- table end ---<13>", "  run <13>", "  run more<13>", "end 20"}));
  gTrace.Reset();
  OpenEngine(kRtfShape);
  ExportMain();
  EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run first<13>", "  run more<13>", "end 20"}));
}

TEST_F(TablesInRuns, ModesZeroAndTwoFollowThePolicy) {
  // The mode is the exporter's own way with tables. In mode 0 the shell's tablePolicy decides: 0
  // passes the item, 1 and 3 drop the table, 2 sends its pictures, and 4 sends the cells as
  // paragraphs without markers. Mode 2 yields the bare markers even though the table is stored.
  struct Case {
    uint8_t mode;
    int16_t policy;
    Lines table;  // what stands between "first" and "more"
  };
  // The anchor's paragraph mark goes with a table that a rule placed; an item
  // passed on keeps it.
  const Case cases[] = {
      {0, 0, {"  run <10>", "  run <13>"}},
      {0, 1, {}},
      {0, 3, {}},
      {0, 4, {"  run a", "  run <13>", "  run b", "  run <13>", "  run <13>"}},
      {0, 2, {}},  // no pictures stored under the table's numbers
      {2,
       0,
       {"  run <13>", "  run <13>", "  run --- table start ---<13>", "  run --- table end ---<13>",
        "  run <13>"}},
  };
  WriteDocument(0);
  for (const Case& c : cases) {
    gTrace.Reset();
    shell.settings.tablePolicy = c.policy;
    OpenEngine(ExporterShape{0, true, c.mode, false});
    ExportMain();
    Lines expected = {"begin 9", "  run first<13>"};
    expected.insert(expected.end(), c.table.begin(), c.table.end());
    expected.insert(expected.end(), {"  run more<13>", "end 20"});
    EXPECT_EQ(gTrace.lines, expected) << int(c.mode) << " " << c.policy;
  }
}

TEST_F(TablesInRuns, PolicyTwoSendsTheTablesPictures) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.Add(u"\x0A\r", 2);
  // The pictures of a table start at its number times 1000, so table 2 begins at 2000. They are
  // sent up to the first gap: 2002 is missing, so 2003, with the value 13, is not reached.
  main.StorePicture(2000, 11);
  main.StorePicture(2001, 12);
  main.StorePicture(2003, 13);
  shell.settings.tablePolicy = 2;
  OpenEngine(ExporterShape{0, true, 0, false});
  ExportMain();
  EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run <1> +picture 11", "  run <1> +picture 12", "end 20"}));
}

// The text before and after a table shares its formats' records; the table
// story between them writes its own formats into the block, and the run
// after it gets its own back, whatever the exporter.
TEST_F(TablesInRuns, TheRunAfterATableStoryHasItsOwnFormatsAgain) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.form.txtSize = 20;
  main.Add(u"first\r");
  main.Add(u"\x0A\r", 0);
  main.Add(u"more\r");
  // All three records, form, rule and page, get values that differ from the main text's, so one
  // that was not restored would show in the last run.
  StoryWriter table(main, 0);
  table.form.txtSize = 30;
  table.rule.justification = 2;
  table.page.pageWidth = 5000;
  table.Add(u"a\x10\x10");
  const std::string kMain = " [size 20 just 0 width 12240]";
  const std::string kTable = " [size 30 just 2 width 5000]";
  struct Case {
    ExporterShape shape;
    int16_t policy;
    Lines expected;
  };
  // The two cases reach the table story by different ways: in place for the RTF exporter, and as
  // paragraphs through tablePolicy 4 in mode 0.
  const Case cases[] = {
      {kRtfShape,
       0,
       {"begin 9", "  run first<13>" + kMain, "  run a" + kTable, "  run <16>" + kTable,
        "  run <16>" + kTable, "  run more<13>" + kMain, "end 20"}},
      {ExporterShape{0, true, 0, false},
       4,
       {"begin 9", "  run first<13>" + kMain, "  run a" + kTable, "  run <13>" + kTable,
        "  run <13>" + kTable, "  run more<13>" + kMain, "end 20"}},
  };
  for (const Case& c : cases) {
    gTrace.Reset();
    gTrace.showFormats = true;
    shell.settings.tablePolicy = c.policy;
    OpenEngine(c.shape);
    ExportMain();
    EXPECT_EQ(gTrace.lines, c.expected) << c.policy;
  }
}

TEST_F(TablesInRuns, WithoutTheTableOptionTheItemPasses) {
  WriteDocument(0);
  // 0x05 has bit 1 clear, which switches table handling off. The anchor then goes out as plain
  // code 10 and keeps its paragraph mark, although its story is stored.
  shell.settings.exportOptions.flags = 0x05;
  OpenEngine(kTextShape);
  ExportMain();
  EXPECT_EQ(gTrace.lines,
            (Lines{"begin 9", "  run first<13>", "  run <10>", "  run <13>", "  run more<13>", "end 20"}));
}

TEST_F(TablesInRuns, CellEndsFollowTheCellMode) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.Add(
      u"a\x10"
      u"b\x10"
      u"c");
  // The flag is stored with the text added after it, so it is set just before the third cell end
  // and cleared again before the closing paragraph mark.
  main.rule.lastCellOfRow = 1;
  main.Add(u"\x10");
  main.rule.lastCellOfRow = 0;
  main.Add(u"\r");
  // Mode 0 leaves cell ends alone. Mode 1 puts a tab, code 9, between cells and a paragraph end
  // after the row's last cell, and mode 2 makes each cell end a paragraph end.
  const std::pair<int16_t, std::vector<std::string>> cases[] = {
      {0, {"<16>", "<16>", "<16>"}},
      {1, {"<9>", "<9>", "<13>"}},
      {2, {"<13>", "<13>", "<13>"}},
  };
  for (const auto& [mode, ends] : cases) {
    gTrace.Reset();
    OpenEngine(kRtfShape);
    // Set directly on the open engine, so the cell ends of the main story can be tested without a
    // table around them.
    engine->tableMode = mode;
    ExportMain();
    EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run a", "  run " + ends[0], "  run b", "  run " + ends[1],
                                   "  run c", "  run " + ends[2], "  run <13>", "end 20"}))
        << mode;
  }
}

// Codes 30 and 31 are replaced by label text for both exporters, so this does not depend on which
// items an exporter takes.
TEST_F(TablesInRuns, TableStartAndEndItemsBecomeTheirLabels) {
  StoryWriter main(&document.sheet, kMainStory, -1);
  main.Add(
      u"\x1E"
      u"x\x1F\r");
  for (const ExporterShape& shape : {kRtfShape, kTextShape}) {
    gTrace.Reset();
    OpenEngine(shape);
    ExportMain();
    EXPECT_EQ(gTrace.lines, (Lines{"begin 9", "  run kStartTableString", "  run x", "  run kEndTableString",
                                   "  run <13>", "end 20"}));
  }
}

// The anchor's paragraph mark goes with the table, so the target holds no empty paragraph between
// the two texts.
TEST_F(TablesInRuns, WithoutAnExporterATableIsDropped) {
  WriteDocument(0);
  CExportEngine bare(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, nullptr,
                     nullptr, nullptr);
  CStory main(nullptr, &document.sheet, nullptr, nullptr, kMainStory, -1, 0);
  CStory target;
  // The source story is handed over directly, so no stream is passed to find it in, and the runs
  // land in the target.
  bare.ExportStory(&main, kSpecialStory, -1, nullptr, &block, &target, 0);
  LoadedStory appended;
  appended.Load(target);
  EXPECT_EQ(appended.Text(), u"first\rmore\r");
}

}  // namespace
}  // namespace storytest
