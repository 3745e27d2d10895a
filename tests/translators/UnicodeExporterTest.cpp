// The Unicode target: units of runs against bytes of the file, gathered stories
// and their order, qualified runs and clean-up. The export driver plays the
// engine's order of requests; what the engine never sends (the gathered stories
// and the exporter's own operations) goes straight to the open exporter.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/OItemCodes.h"
#include "tests/support/ExportDriver.h"
#include "translators/OL_Unicode_exp.h"
#include "translators/OTranslator.h"

using enum ExportRequest;

namespace {

constexpr int32_t kUnicodeTarget = 2;

// The driver on the Unicode target; written keeps the file as it stood after
// the last run, and after runs once a request has been answered.
class UnicodePlay {
 public:
  UnicodePlay() {
    driver.stopBefore = [this](ExportRequest code) { return code == stopAt; };
    driver.afterRequest = [this](ExportRequest code, int16_t status) {
      if (code == kNextRun) written = driver.Output();
      if (after) after(code, status);
    };
  }

  CUnicodeExporter* Exporter() { return static_cast<CUnicodeExporter*>(driver.Instance()); }
  // A request sent straight to the open exporter.
  int16_t Send(ExportRequest code, const std::u16string& units = u"") {
    ParamBlock* block = driver.Block();
    std::memcpy(block->text, units.data(), units.size() * sizeof(UniChar));
    block->textLength = int32_t(units.size());
    block->request = int16_t(code);
    return Exporter()->HandleCall(block);
  }
  // Runs the play with what to do once the document has begun.
  int16_t Run(std::function<void()> begun) {
    after = [this, begun](ExportRequest code, int16_t) {
      if (code == kBeginDocument) begun();
    };
    return driver.Run();
  }

  ExportDriver driver{kUnicodeTarget};
  ExportRequest stopAt = ExportRequest(-100);  // the play stops before this request
  std::function<void(ExportRequest, int16_t)> after;
  std::string written;
};

// The bytes of UTF-16LE text behind the byte-order mark.
std::string File(const std::u16string& text) {
  std::string s = "\xFF\xFE";
  for (char16_t unit : text) {
    s.push_back(char(unit & 0xFF));
    s.push_back(char(unit >> 8));
  }
  return s;
}

// --- Runs and the bytes of the file.

struct UnitCase {
  const char* name;
  std::vector<std::u16string> runs;
  std::string written;  // on disk once every run has been taken
  std::string file;     // on disk at the end
};

std::u16string AllDroppedControls() {
  std::u16string s = u"a";
  for (char16_t u = 0; u < 0x20; u++) {
    if ((u >= 0x05 && u <= 0x09) || u == 0x0D || u == 0x13 || u == 0x16) continue;
    s.push_back(u);
  }
  return s + u"b";
}

class UnicodeUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnicodeUnits, RunsBecomeTheseBytes) {
  const UnitCase& c = GetParam();
  UnicodePlay play;
  ExportStory story;
  for (const std::u16string& run : c.runs) story.runs.emplace_back(run);
  play.driver.AddStory(story);
  ASSERT_EQ(play.driver.Run(), 0);
  EXPECT_EQ(play.written, c.written);
  EXPECT_EQ(play.driver.Output(), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnicodeUnits,
    ::testing::Values(
        UnitCase{"EmptyStory", {}, "", "\xFF\xFE"},
        UnitCase{
            "Paragraph", {u"Hi\r"}, "\xFF\xFE", std::string("\xFF\xFE\x48\x00\x69\x00\x0D\x00\x0A\x00", 10)},
        // An ended paragraph goes out at the next run, into the file's block.
        UnitCase{"ParagraphGoesOutAtTheNextRun", {u"One\r", u"Two"}, "\xFF\xFE", File(u"One\r\nTwo")},
        UnitCase{"LineFeedThenParagraphEnd", {u"a\n\r"}, "\xFF\xFE", File(u"a\r\n")},
        UnitCase{"BreaksEndLinesButKeepTheParagraph",
                 {u"a\x05", u"b\x06", u"c\x07", u"d\x08", u"e"},
                 "\xFF\xFE",
                 File(u"a\r\nb\r\nc\r\nd\r\ne")},
        UnitCase{"Tab", {u"a\tb"}, "\xFF\xFE", File(u"a\tb")},
        UnitCase{"UnitThirteenHexStays",
                 {u"a\x13"
                  u"b"},
                 "\xFF\xFE",
                 File(u"a\x13"
                      u"b")},
        UnitCase{"OptionalHyphenVanishesNonBreakingHyphenStays",
                 {u"a\x1A"
                  u"b well\x16"
                  u"known"},
                 "\xFF\xFE",
                 File(u"ab well\u2011known")},
        UnitCase{"OtherControlsVanish", {AllDroppedControls()}, "\xFF\xFE", File(u"ab")},
        UnitCase{"SurrogatePairAndMarkAsTheyAre",
                 {u"\U0001F600\uFEFF\u00E9"},
                 "\xFF\xFE",
                 File(u"\U0001F600\uFEFF\u00E9")},
        UnitCase{
            "SixHundredUnits", {std::u16string(600, u'x')}, "\xFF\xFE", File(std::u16string(600, u'x'))}),
    [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

TEST(UnicodeExtruder, SixHundredUnitsFillThreeChunks) {
  CUnicodeExtruder writer(nullptr);
  std::u16string run(600, u'x');
  writer.AddRun(run.data(), int32_t(run.size()));
  ASSERT_EQ(writer.buffers->GetCount(), 3);
  const int16_t sizes[] = {256, 256, 88};
  for (int32_t i = 1; i <= 3; i++) {
    EXPECT_EQ(PointerAt<CUnicodeBuffer>(writer.buffers, i)->GetCount(), sizes[i - 1]);
  }
}

// The byte-order mark is written without resetting the block's formats.
TEST(UnicodeExporter, BeginDocumentKeepsTheBlockFormats) {
  UnicodePlay play;
  play.driver.stopBefore = [&](ExportRequest code) {
    if (code == kBeginDocument) play.driver.Block()->form.txtSize = 77;
    return false;
  };
  ASSERT_EQ(play.Run([&] { EXPECT_EQ(play.driver.Block()->form.txtSize, 77); }), 0);
  EXPECT_EQ(play.driver.Requests().front(), std::make_pair(kBeginDocument, kRequestDone));
}

// --- Gathered stories: written after the main story, listed stories first,
// then footnotes, then comments, each list in the order its stories began.

TEST(UnicodeExporter, GatheredStoriesFollowTheMainStoryInTheirListOrder) {
  UnicodePlay play;
  play.driver.AddMainText({u"M\r"});
  ASSERT_EQ(play.Run([&] {
    CUnicodeExporter* exporter = play.Exporter();
    EXPECT_EQ(play.Send(kBeginCommentStory), 0);
    EXPECT_EQ(play.driver.Block()->request, kRequestDone);
    play.Send(kNextRun, u"C1\r");
    play.Send(kNextRun, u"c");  // a gathered story is not flushed at its paragraphs
    play.Send(kEndCommentStory);
    play.Send(kBeginFootnoteStory);
    play.Send(kNextRun, u"F1");
    play.Send(kEndFootnoteStory);
    exporter->BeginListedStory1();
    play.Send(kNextRun, u"L1");
    exporter->DropStory1();
    play.Send(kBeginCommentStory);
    play.Send(kNextRun, u"C2");
    play.Send(kEndCommentStory);
    exporter->BeginListedStory3();
    play.Send(kNextRun, u"L2");
    exporter->DropStory3();
    EXPECT_EQ(exporter->current, nullptr);
    EXPECT_EQ(play.driver.Output(), "\xFF\xFE");
  }),
            0);
  EXPECT_EQ(play.driver.Output(), File(u"M\r\nL1L2F1C1\r\ncC2"));
}

TEST(UnicodeExporter, PlainStoryIsWrittenAtItsFlush) {
  UnicodePlay play;
  ASSERT_EQ(play.Run([&] {
    CUnicodeExporter* exporter = play.Exporter();
    exporter->BeginPlainStory2();
    EXPECT_EQ(exporter->gathered, 0);
    play.Send(kNextRun, u"P\r");
    play.Send(kNextRun, u"q");
    EXPECT_EQ(play.driver.Output(), File(u"P\r\n"));
    exporter->FlushStory2();
    EXPECT_EQ(exporter->current, nullptr);
    EXPECT_EQ(play.driver.Output(), File(u"P\r\nq"));
  }),
            0);
}

TEST(UnicodeExporter, StoppedInsideTheMainStoryLeaksNothing) {
  UnicodePlay play;
  play.driver.AddMainText({u"one\r", std::u16string(700, u'y')});
  play.stopAt = kEndMainStory;
  EXPECT_EQ(play.Run([&] {
    play.Send(kBeginFootnoteStory);
    play.Send(kNextRun, std::u16string(300, u'f'));
    play.Send(kEndFootnoteStory);
  }),
            kSilentAbort);
  EXPECT_EQ(play.driver.Output(), File(u"one\r\n"));
}

// The end of the main story while a gathered story takes the runs leaves that
// story to its list, which writes it once.
TEST(UnicodeExporter, MainStoryEndDoesNotTakeAGatheredStory) {
  UnicodePlay play;
  ASSERT_EQ(play.Run([&] {
    play.Send(kBeginCommentStory);
    play.Send(kNextRun, u"c");
    EXPECT_EQ(play.Send(kEndMainStory), 0);
    play.Send(kNextRun, u"dropped");
  }),
            0);
  EXPECT_EQ(play.driver.Output(), File(u"c"));
}

TEST(UnicodeExporter, RefusesTheOtherStoryKinds) {
  UnicodePlay play;
  ASSERT_EQ(play.Run([&] {
    for (ExportRequest code : {kBeginHeaderStory, kBeginFooterStory, kBeginFieldStory, kBeginBookMarkStory,
                               kBeginEndnoteStory, kBeginGraphicStory}) {
      EXPECT_EQ(play.Send(code), 0);
      EXPECT_EQ(play.driver.Block()->request, int16_t(code));
    }
  }),
            0);
}

// A file object whose writes fail as on a full disk.
class CFullFile : public CFile {
 public:
  CFullFile() : CFile(kAnyFileType, kAnyFileType, 1, 1, 0, 0) {}
  int32_t Write(const void*, uint32_t, int16_t, int32_t) override { return ERROR_DISK_FULL; }
};

// The first of two chunks fails to be written, which releases the output file;
// later requests find no file, and nothing is left behind.
TEST(UnicodeExporter, WriteFailureLeavesNoWriterOnTheReleasedFile) {
  UnicodePlay play;
  play.driver.AddMainText({std::u16string(300, u'a') + u"\r", u"b"});
  play.after = [&](ExportRequest code, int16_t status) {
    if (code == kBeginDocument) {
      Dispose(&play.Exporter()->file);
      play.Exporter()->file = new CFullFile;
      play.Send(kBeginFootnoteStory);
      play.Send(kNextRun, u"f");
      play.Send(kEndFootnoteStory);
    }
    if (status != 0) {
      EXPECT_EQ(play.Exporter()->file, nullptr);
      EXPECT_EQ(play.Send(kNextRun, u"c"), kNotOpen);
      EXPECT_EQ(play.Send(kEndMainStory), kNotOpen);
      EXPECT_EQ(play.Send(kEndDocument), kNotOpen);
    }
  };
  EXPECT_EQ(play.driver.Run(), ERROR_DISK_FULL);
  EXPECT_EQ(play.driver.Output(), "\xFF\xFE");
}

// --- Qualified runs: bookmarks and field instructions are markup, not text.

TEST(UnicodeExporter, BookmarksAndFieldInstructionsLeaveOnlyTheLinkText) {
  const std::pair<int32_t, std::u16string> runs[] = {
      {0, u"See "},
      {kBookmarkStart, u"_Ref1"},
      {kFieldRun, u"HYPERLINK \"http://example.com/\u00E9\" \\l \"top\"{the \u00E9 site"},
      {kBookmarkEnd, u"Q"},
      {kFieldRun, u" and more"},  // a piece of the result without the brace
      {0, u".\r"},
  };
  UnicodePlay play;
  ExportStory story;
  for (const auto& [txtData, units] : runs) {
    story.runs.emplace_back(units);
    story.runs.back().form.txtData = txtData;
  }
  play.driver.AddStory(story);
  ASSERT_EQ(play.driver.Run(), 0);
  EXPECT_EQ(play.driver.Output(), File(u"See the \u00E9 site and more.\r\n"));
}

}  // namespace
