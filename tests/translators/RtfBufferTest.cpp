// The RTF story buffers: how runs become buffers (breaks, right-to-left text,
// numbers, mirrors, embeddings) and how a flush writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/OFile.h"
#include "model/OItemCodes.h"
#include "model/OStory.h"
#include "tests/support/ExportDriver.h"
#include "tests/support/RtfReader.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_exp_buffers.h"

namespace {

constexpr int16_t kHebrew = 0x40D;

// The headers of a paragraph and of a run in the default formats.
const std::string kParagraph = "\\pard\\widctlpar\\ltrpar\\ql\\sl240\\slmult1 ";
const std::string kRun = "{\\ltrch\\lang1033\\f0\\fs20\\accnone ";

// One story of the given kind over a writer whose text goes to the output file.
class RtfBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output = driver.NewOutputFile("rtf");
    writer = new CRTFFile(driver.Block(), output);
    writer->target = kRTFOutput;
    MakeStory(kMainStory);
  }
  void TearDown() override {
    // The order matters: a note story writes the end of its group when it is disposed, so the
    // writer and the file must still exist. The writer in turn goes before the file it was given.
    Dispose(&story);
    Dispose(&writer);
    Dispose(&output);
  }
  void MakeStory(int16_t kind) {
    // The story kind reaches the constructor through the request field of the block. The old story
    // goes first, and a note then still writes its closing brace to the same output.
    Dispose(&story);
    driver.Block()->request = kind;
    story = new CRTFExtruder(writer, driver.Block());
  }
  // Hands one run to the story, in the language given.
  void Take(const std::u16string& text, int16_t language = 0x409, int32_t txtData = 0) {
    ParamBlock* block = driver.Block();
    // Form and rule start from their defaults for each run, so nothing set by an earlier run
    // carries over. A test that needs other members has to fill the block and call TakeRun itself.
    InitForm(&block->form);
    InitRule(&block->rule);
    block->form.txtLangVal = language;
    block->form.txtCode = 0x500;
    block->form.txtData = txtData;
    std::copy(text.begin(), text.end(), block->text);
    block->textLength = int32_t(text.size());
    story->TakeRun();
  }
  std::u16string BufferText(int32_t index) {
    CRTFBuffer* buffer = story->BufferAt(index);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer->GetText()), size_t(buffer->GetLength()));
  }
  // The output as written so far, gathered bytes too.
  std::string Output() {
    output->Flush();
    // The text runs from the start of the file, so a test that writes twice gets both results.
    return driver.Output();
  }

  ExportDriver driver{0};
  CFile* output = nullptr;
  CRTFFile* writer = nullptr;
  CRTFExtruder* story = nullptr;
};

TEST_F(RtfBufferTest, ALongRunFillsBuffersOf256Units) {
  // 600 units split into 256, 256 and 88. The run has no paragraph mark, and the \n in the body
  // below comes from the end that Flush adds.
  Take(std::u16string(600, u'x'));
  ASSERT_EQ(story->BufferCount(), 3);
  EXPECT_EQ(story->BufferAt(1)->GetLength(), 256);
  EXPECT_EQ(story->BufferAt(2)->GetLength(), 256);
  EXPECT_EQ(story->BufferAt(3)->GetLength(), 88);
  for (int32_t i = 1; i <= 3; i++) EXPECT_EQ(story->BufferAt(i)->IsReversed(), 0);
  story->Flush(1);
  EXPECT_EQ(story->BufferCount(), 0);
  RtfReader reader("{\\rtf1 " + Output() + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  // Three groups with the same properties, the paragraph end appended in the last.
  EXPECT_EQ(reader.TopGroupNames(), (std::vector<std::string>{"ltrch", "ltrch", "ltrch"}));
  EXPECT_EQ(reader.BodyText(), std::string(600, 'x') + "\n");
  EXPECT_EQ(writer->OpenGroups(kRTFOutput), 0);
}

TEST_F(RtfBufferTest, EmptyAndDroppedRunsMakeNoBufferAndWriteNothing) {
  driver.Block()->textLength = 0;
  story->TakeRun();
  // The length is given because the text starts with a zero unit, which would otherwise end the
  // literal at once.
  Take(std::u16string(u"\0\x1E\x1F", 3));
  Take(u"\u202B\u202E\u202C", kHebrew);
  EXPECT_EQ(story->BufferCount(), 0);
  story->Flush(1);
  EXPECT_EQ(Output(), "");
  // A note's group is opened only when there is text to write: neither making the story nor
  // flushing it empty puts out a brace.
  MakeStory(kFootnoteStory);
  story->Flush(1);
  EXPECT_EQ(Output(), "");  // no note group either
}

TEST_F(RtfBufferTest, BreaksStandAloneAndMarkTheStoryPending) {
  Take(u"ab");
  EXPECT_EQ(story->HasPendingContent(), 0);
  Take(u"c\r");
  EXPECT_EQ(story->HasPendingContent(), 1);
  ASSERT_EQ(story->BufferCount(), 3);
  EXPECT_EQ(BufferText(1), u"ab");
  EXPECT_EQ(BufferText(2), u"c");
  EXPECT_EQ(BufferText(3), u"\r");
  story->Flush(1);
  EXPECT_EQ(Output(), kParagraph + kRun + "ab}" + kRun + "c}" + kRun + "\r\n\\par }");
}

TEST_F(RtfBufferTest, ANumberInsideARightToLeftEmbeddingIsWrittenReversed) {
  // U+202E opens the embedding and U+202C ends it, so the run falls into three buffers: the letter
  // before, 12.5, and the letter after. The buffer keeps 12.5 in its given order; the reversal is
  // made only in what is written.
  Take(u"\u05D0\u202E12.5\u202C\u05D1", kHebrew);
  ASSERT_EQ(story->BufferCount(), 3);
  EXPECT_EQ(BufferText(2), u"12.5");
  EXPECT_EQ(story->BufferAt(2)->IsReversed(), 1);
  EXPECT_EQ(story->BufferAt(3)->IsReversed(), 0);
  story->Flush(0);
  const std::string once = Output();
  RtfReader reader("{\\rtf1 " + once + "}");
  // The bytes D7 90 and D7 91 are U+05D0 and U+05D1 in UTF-8. The literal is split because a hex
  // escape takes in the digits that follow it, so \x90 and 5 would run together.
  EXPECT_EQ(reader.BodyText(),
            "\xD7\x90"
            "5.21"
            "\xD7\x91\n")
      << once;
  // A held story written twice comes out the same.
  story->Flush(0);
  // This would fail if the reversal changed the buffer, since the second flush would turn the
  // number back, or if the added paragraph end were kept among the buffers.
  EXPECT_EQ(Output(), once + once);
}

// The runs of a paragraph hold one Rule, and runs that alternate between a few
// forms hold each form once; a changed record is a record of its own, and the
// runs are written as before.
TEST_F(RtfBufferTest, BuffersShareTheFormatsTheyHaveInCommon) {
  const int16_t languages[] = {0x409, 0x407, 0x409, 0x407, 0x40C, 0x410, 0x413, 0x409};
  for (int16_t language : languages) Take(u"ab", language);
  ASSERT_EQ(story->BufferCount(), 8);
  for (int32_t i = 1; i <= 8; i++) {
    EXPECT_EQ(story->BufferAt(i)->GetRule(), story->BufferAt(1)->GetRule()) << i;
    EXPECT_EQ(story->BufferAt(i)->GetForm()->txtLangVal, languages[i - 1]) << i;
  }
  EXPECT_EQ(story->BufferAt(3)->GetForm(), story->BufferAt(1)->GetForm());
  EXPECT_EQ(story->BufferAt(4)->GetForm(), story->BufferAt(2)->GetForm());
  EXPECT_NE(story->BufferAt(2)->GetForm(), story->BufferAt(1)->GetForm());
  // Four forms came between the last and its like: it was let go.
  EXPECT_NE(story->BufferAt(8)->GetForm(), story->BufferAt(1)->GetForm());
  EXPECT_EQ(story->BufferAt(8)->GetForm()->txtLangVal, 0x409);

  ParamBlock* block = driver.Block();
  InitForm(&block->form);
  InitRule(&block->rule);
  block->rule.spaceAfter = 120;
  block->form.txtCode = 0x500;
  block->text[0] = u'c';
  block->textLength = 1;
  story->TakeRun();
  ASSERT_EQ(story->BufferCount(), 9);
  EXPECT_NE(story->BufferAt(9)->GetRule(), story->BufferAt(8)->GetRule());
  EXPECT_EQ(story->BufferAt(9)->GetRule()->spaceAfter, 120);
  // InitRule resets the rule of the block and returns it, which supplies the default to compare
  // with. Buffer 8 kept that default although the block was changed to 120 after its run was
  // taken.
  EXPECT_EQ(story->BufferAt(8)->GetRule()->spaceAfter, InitRule(&block->rule)->spaceAfter);
  story->Flush(1);
  RtfReader reader("{\\rtf1 " + Output() + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.BodyText(),
            "abababababababab"
            "c\n");
}

// Each run of a document has an id and a position of its own.
TEST_F(RtfBufferTest, RunsThatDifferOnlyInTheirIdAndPositionShareOneForm) {
  ParamBlock* block = driver.Block();
  for (int32_t i = 0; i < 6; i++) {
    InitForm(&block->form);
    InitRule(&block->rule);
    block->form.txtCode = 0x500;
    // Id and position differ in each of the six runs while the size alternates between 24 and 28.
    // Only the size separates the forms, so run 3 shares with run 1 and run 4 with run 2.
    block->form.uniqueBits = 1000 + i;
    block->form.position = i * 2;
    block->form.txtSize = i % 2 ? 28 : 24;
    block->text[0] = i % 2 ? u'b' : u'a';
    block->text[1] = u'x';
    block->textLength = 2;
    story->TakeRun();
  }
  ASSERT_EQ(story->BufferCount(), 6);
  for (int32_t i = 3; i <= 6; i++)
    EXPECT_EQ(story->BufferAt(i)->GetForm(), story->BufferAt(i - 2)->GetForm()) << i;
  EXPECT_NE(story->BufferAt(2)->GetForm(), story->BufferAt(1)->GetForm());
  story->Flush(1);
  RtfReader reader("{\\rtf1 " + Output() + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.BodyText(), "axbxaxbxaxbx\n");
}

// The stories of one writer share the paragraph format they took last: the
// notes of a document, each a story of its own in one format, hold it once.
TEST_F(RtfBufferTest, StoriesOfOneWriterShareTheirParagraphFormat) {
  Take(u"main");
  CRTFExtruder* mainStory = story;
  ParamBlock* block = driver.Block();
  block->request = kFootnoteStory;
  CRTFExtruder note(writer, block);
  CRTFExtruder other(writer, block);
  story = &note;
  Take(u"note");
  block->rule.indentLeft = 720;
  story = &other;
  // Take would reset the rule and lose the indent, so this run is filled in by hand.
  InitForm(&block->form);
  block->form.txtLangVal = 0x409;
  block->form.txtCode = 0x500;
  std::copy_n(u"indented", 8, block->text);
  block->textLength = 8;
  block->rule.indentLeft = 720;
  other.TakeRun();
  // TearDown disposes what story points to, so it must be the main story again before the first
  // ASSERT can leave the test; note and other are locals.
  story = mainStory;
  ASSERT_EQ(note.BufferCount(), 1);
  ASSERT_EQ(other.BufferCount(), 1);
  EXPECT_EQ(note.BufferAt(1)->GetRule(), mainStory->BufferAt(1)->GetRule());
  EXPECT_NE(other.BufferAt(1)->GetRule(), note.BufferAt(1)->GetRule());
  EXPECT_EQ(other.BufferAt(1)->GetRule()->indentLeft, 720);
  EXPECT_EQ(note.BufferAt(1)->GetRule()->indentLeft, mainStory->BufferAt(1)->GetRule()->indentLeft);
  // Each story lets go of its own holds: the others' formats stay whole.
  note.Flush(1);
  EXPECT_EQ(mainStory->BufferAt(1)->GetRule()->indentLeft, 0);
}

TEST_F(RtfBufferTest, AFullStopBeforeALetterEndsTheNumber) {
  // A full stop counts as part of a number only with a digit after it: 12.5 above stays whole,
  // while here the number ends at 12 and the full stop goes to the buffer of the letter.
  Take(u"\u202E12.a", kHebrew);
  ASSERT_EQ(story->BufferCount(), 2);
  EXPECT_EQ(BufferText(1), u"12");
  EXPECT_EQ(story->BufferAt(1)->IsReversed(), 1);
  EXPECT_EQ(BufferText(2), u".a");
  EXPECT_EQ(story->BufferAt(2)->IsReversed(), 0);
}

TEST_F(RtfBufferTest, RightToLeftRunsMirrorBracketsAndOthersKeepThem) {
  // The brackets are exchanged in the buffer itself, ( for ) and < for >, and the presentation
  // forms U+FB2A and U+FB35 become the plain letters U+05E9 and U+05D5.
  Take(u"(a)<b>[c]{d}\uFB2A\uFB35", kHebrew);
  ASSERT_EQ(story->BufferCount(), 1);
  EXPECT_EQ(BufferText(1), u")a(>b<]c[}d{\u05E9\u05D5");
  MakeStory(kMainStory);
  // In an English run U+202B is ordinary text and stays in the buffer; in a Hebrew one it is taken
  // out as a control.
  Take(u"(a)\u202B{b}", 0x409);
  ASSERT_EQ(story->BufferCount(), 1);
  EXPECT_EQ(BufferText(1), u"(a)\u202B{b}");
  // A run of complex script keeps its brackets, which nothing exchanged
  // before it, and simplifies its Hebrew forms.
  MakeStory(kMainStory);
  ParamBlock* block = driver.Block();
  InitForm(&block->form);
  InitRule(&block->rule);
  block->form.txtHint = 3;
  block->form.txtBidi = 1;
  block->form.txtLangCs = kHebrew;
  const std::u16string complex = u"(a)<b>\uFB2A";
  std::copy(complex.begin(), complex.end(), block->text);
  block->textLength = int32_t(complex.size());
  story->TakeRun();
  ASSERT_EQ(story->BufferCount(), 1);
  EXPECT_EQ(BufferText(1), u"(a)<b>\u05E9");
}

TEST_F(RtfBufferTest, EmbeddingControlsNestTheirLevels) {
  const char16_t controls[] = {u'\u202B', u'\u202A', u'\u202C', u'\u202C'};
  // U+202B sets level 1 and U+202A level 0; a U+202C goes back to the level before. Each comes in
  // a run of its own, so the nesting is kept by the story between runs.
  const int16_t levels[] = {1, 0, 1, 0};
  for (int i = 0; i < 4; i++) {
    Take(std::u16string(1, controls[i]), kHebrew);
    EXPECT_EQ(story->level, levels[i]) << i;
  }
  EXPECT_EQ(story->BufferCount(), 0);
}

TEST_F(RtfBufferTest, UnbalancedEmbeddingsPastTheStackAreCounted) {
  Take(std::u16string(3000, u'\u202B'), kHebrew);
  EXPECT_EQ(story->level, 1);
  // The depth stops at kRTFStackLevels instead of growing with the 3000 starts. After as many ends
  // it is 0 again, and a further Pop on the empty stack answers 0 rather than going below it.
  EXPECT_EQ(story->embeddings->depth, kRTFStackLevels);
  Take(std::u16string(3000, u'\u202C'), kHebrew);
  EXPECT_EQ(story->level, 0);
  EXPECT_EQ(story->embeddings->depth, 0);
  EXPECT_EQ(story->embeddings->Pop(), 0);
}

TEST_F(RtfBufferTest, AppendCharsSplitsPastOneBuffer) {
  Take(u"ab");
  std::u16string many(300, u'y');
  // The new text does not top up the buffer holding ab. It starts one of its own, and 300 units
  // split into 256 and 44.
  story->AppendChars(reinterpret_cast<const UniChar*>(many.data()), int32_t(many.size()));
  ASSERT_EQ(story->BufferCount(), 3);
  EXPECT_EQ(BufferText(1), u"ab");
  EXPECT_EQ(story->BufferAt(2)->GetLength(), 256);
  EXPECT_EQ(story->BufferAt(3)->GetLength(), 44);
}

TEST_F(RtfBufferTest, ATextBoxWrittenTwiceKeepsItsBuffersAndPicture) {
  MakeStory(kGraphicStory);
  Take(u"boxed\r");
  story->Flush(0);
  story->Flush(0);
  EXPECT_EQ(story->BufferCount(), 2);
  EXPECT_FALSE(story->HoldsWorkingFormats());
  RtfReader reader("{\\rtf1 " + Output() + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.BodyText(), "boxed\nboxed\n");
}

TEST_F(RtfBufferTest, AFootnoteGetsItsGroupAndNoParagraphEnd) {
  MakeStory(kFootnoteStory);
  Take(u"\x02");
  Take(u" note");
  story->Flush(1);
  EXPECT_EQ(story->groupOpen, 1);
  // Flush leaves the note's group open; disposing the story closes it. In the expected text the
  // first of the two last braces ends the run and the second the group, and no \par stands
  // between.
  Dispose(&story);
  const std::string rtf = Output();
  EXPECT_EQ(rtf, "{\\footnote " + kParagraph + kRun + "\\chftn }" + kRun + " note}}\r\n");
  EXPECT_EQ(writer->OpenGroups(kRTFOutput), 0);
}

// Between a note's paragraphs stand their marks; the last one's mark is left
// to the group, unless it is all the note holds.
TEST_F(RtfBufferTest, ANotesLastParagraphEndsWithItsGroup) {
  for (int16_t kind : {kFootnoteStory, kEndnoteStory}) {
    // Making the next story disposes the one before, which closes its group; the last one is
    // disposed by hand below before the groups are counted.
    MakeStory(kind);
    Take(u"\x02");
    Take(u" one\r");
    Take(u"two\r");
    story->Flush(1);
  }
  MakeStory(kFootnoteStory);
  Take(u"\r");
  story->Flush(1);
  Dispose(&story);
  EXPECT_EQ(writer->OpenGroups(kRTFOutput), 0);
  const std::string rtf = Output();
  RtfReader reader("{\\rtf1 " + rtf + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  // The endnote is found here as well, since it is a footnote group with \ftnalt in it. The three
  // \par are one between the paragraphs of each of the first two notes and the one of the note
  // that holds nothing else.
  EXPECT_EQ(reader.DestinationTexts("footnote"), (std::vector<std::string>{" one\ntwo", " one\ntwo", "\n"}))
      << rtf;
  EXPECT_EQ(reader.Count("ftnalt"), 1);
  EXPECT_EQ(reader.Count("par"), 3);
}

TEST_F(RtfBufferTest, BookmarkEndsCloseTheLatestStart) {
  Take(u"Alpha", 0x409, kBookmarkStart);
  Take(u"Beta", 0x409, kBookmarkStart);
  // A unit 0x51 alone carries no name, so it ends the bookmark started last: Beta first, then
  // Alpha.
  Take(u"\x51", 0x409, kBookmarkEnd);
  Take(u"\x51", 0x409, kBookmarkEnd);
  Take(u"\x51", 0x409, kBookmarkEnd);  // none open: nothing
  story->Flush(1);
  RtfReader reader("{\\rtf1 " + Output() + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.DestinationTexts("bkmkstart"), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(reader.DestinationTexts("bkmkend"), (std::vector<std::string>{"Beta", "Alpha"}));
}

// An end that carries its bookmark's name closes that bookmark, wherever
// others start or end around it.
TEST_F(RtfBufferTest, ANamedEndClosesItsOwnBookmark) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::u16string, int32_t>> runs;
    std::vector<std::string> starts, ends;
  };
  // Named ends are matched by name, not by nesting: in the third case A1 is closed although B2
  // started later, and the bare mark then takes B2, the one still open. A named end without a
  // start is written all the same.
  const std::vector<Case> cases = {
      {"overlapping",
       {{u"outer", kBookmarkStart},
        {u"inner", kBookmarkStart},
        {u"outer", kBookmarkEnd},
        {u"inner", kBookmarkEnd}},
       {"outer", "inner"},
       {"outer", "inner"}},
      {"two starts at one place, ends in their order",
       {{u"_Toc100", kBookmarkStart},
        {u"_Ref200", kBookmarkStart},
        {u"_Toc100", kBookmarkEnd},
        {u"_Ref200", kBookmarkEnd}},
       {"_Toc100", "_Ref200"},
       {"_Toc100", "_Ref200"}},
      {"a named end, then an end mark alone",
       {{u"A1", kBookmarkStart}, {u"B2", kBookmarkStart}, {u"A1", kBookmarkEnd}, {u"\x51", kBookmarkEnd}},
       {"A1", "B2"},
       {"A1", "B2"}},
      {"a named end without its start", {{u"lost", kBookmarkEnd}}, {}, {"lost"}},
      {"a long name ended over a shorter one",
       {{u"_Toc123456", kBookmarkStart},
        {u"a", kBookmarkStart},
        {u"_Toc123456", kBookmarkEnd},
        {u"a", kBookmarkEnd}},
       {"_Toc123456", "a"},
       {"_Toc123456", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeStory(kMainStory);
    // The output goes on growing from case to case; before marks where this one starts.
    const size_t before = Output().size();
    for (const auto& [text, kind] : c.runs) {
      Take(text, 0x409, kind);
      Take(u"x");
    }
    story->Flush(1);
    RtfReader reader("{\\rtf1 " + Output().substr(before) + "}");
    ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
    EXPECT_EQ(reader.DestinationTexts("bkmkstart"), c.starts);
    EXPECT_EQ(reader.DestinationTexts("bkmkend"), c.ends);
  }
}

// A name longer than a buffer is still one bookmark, which its end closes.
TEST_F(RtfBufferTest, ABookmarkNameLongerThanABufferStaysOneName) {
  // The 301 units need two buffers, so with before, inside and the end mark there are more than
  // four. The ! sits in the second and shows whether the tail of the name was kept.
  const std::u16string name = std::u16string(300, u'L') + u"!";
  Take(u"before");
  Take(name, 0x409, kBookmarkStart);
  Take(u"inside");
  Take(u"\x51", 0x409, kBookmarkEnd);
  ASSERT_GT(story->BufferCount(), 4);
  story->Flush(1);
  RtfReader reader("{\\rtf1 " + Output() + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  const std::string whole = std::string(300, 'L') + "!";
  EXPECT_EQ(reader.DestinationTexts("bkmkstart"), std::vector<std::string>{whole});
  EXPECT_EQ(reader.DestinationTexts("bkmkend"), std::vector<std::string>{whole});
  EXPECT_EQ(reader.BodyText(), "beforeinside\n");
}

TEST_F(RtfBufferTest, AFieldRunOfOneUnitIsASpecialCharacter) {
  Take(u"\x09", 0x409, kFieldRun);
  story->Flush(1);
  EXPECT_EQ(Output(), kParagraph + kRun + "\\tab \r\n\\par }");
}

TEST_F(RtfBufferTest, FieldsLeftOpenAreClosedWhenTheStoryIsWritten) {
  MakeStory(kCommentStory);
  // 0x18 starts a field, 0x19 parts its instruction from its result, and 0x14, which is absent
  // here, would end it. Flush closes the field after the added paragraph end, so the \n lies
  // inside fldrslt.
  Take(u"\x18");
  Take(u"PAGE");
  Take(u"\x19");
  Take(u"1");
  story->Flush(0);
  EXPECT_EQ(story->fieldNesting.fieldDepth, 0);
  // The buffers were kept, so the second flush opens and closes the field again; hence two of each
  // below.
  story->Flush(0);
  Dispose(&story);
  const std::string rtf = Output();
  RtfReader reader("{\\rtf1 " + rtf + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(writer->OpenGroups(kRTFOutput), 0);
  EXPECT_EQ(reader.DestinationTexts("fldinst"), (std::vector<std::string>{"PAGE", "PAGE"}));
  EXPECT_EQ(reader.DestinationTexts("fldrslt"), (std::vector<std::string>{"1\n", "1\n"}));
}

TEST_F(RtfBufferTest, TheMainStoryKeepsItsFieldsOpenAcrossFlushes) {
  Take(u"\x18");
  Take(u"PAGE\r");
  story->Flush(1);
  // A field of the main story may reach past one flush, so its depth of 1 outlives Flush(1),
  // whereas the comment story above closed its field at the flush.
  EXPECT_EQ(story->fieldNesting.fieldDepth, 1);
  Take(u"\x19");
  Take(u"1");
  Take(u"\x14");
  // The mark comes after 0x14, so the result is 1 without a paragraph end.
  Take(u"\r");
  story->Flush(1);
  EXPECT_EQ(story->fieldNesting.fieldDepth, 0);
  EXPECT_EQ(writer->OpenGroups(kRTFOutput), 0);
  RtfReader reader("{\\rtf1 " + Output() + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.DestinationTexts("fldrslt"), (std::vector<std::string>{"1"}));
}

}  // namespace
