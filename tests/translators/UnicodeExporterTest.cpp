// The Unicode target: units of runs against bytes of the file, gathered stories
// and their order, qualified runs and clean-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "tests/support/TempHome.h"
#include "translators/OItemCodes.h"
#include "translators/OL_TEXT_exp.h"
#include "translators/OL_Unicode_exp.h"
#include "translators/OTranslator.h"

namespace {

// TEMPORARY stand-in for the shared export driver.
class ExportDriver {
 public:
  explicit ExportDriver(int32_t target, const char* path = nullptr) {
    InitParamBlock(nullptr, &block);
    fPath = path ? path : home.Join("out.txt");
    if (!path) {
      FILE* f = fopen(fPath.c_str(), "wb");
      if (f) fclose(f);
    }
    if (access(fPath.c_str(), W_OK) != 0) return;
    block.file.InitFromPath(fPath.c_str());
    TranslatorFactory factories[] = {nullptr, NewTEXTExporter, NewUnicodeExporter};
    exporter = factories[target](kExporterRegistry[target].descriptor);
  }
  ~ExportDriver() { Close(); }
  bool Ready() { return exporter != nullptr; }
  int16_t Send(RequestCode code) {
    block.request = code;
    return exporter->HandleCall(&block);
  }
  int16_t BeginDocument() { return Send(kBeginDocument); }
  int16_t RunBytes(const std::string& bytes) {
    std::memcpy(units, bytes.data(), bytes.size());
    block.text = units;
    block.textLength = int32_t(bytes.size());
    return Send(kNextRun);
  }
  int16_t RunUnits(const std::u16string& text) {
    std::memcpy(units, text.data(), text.size() * 2);
    block.text = units;
    block.textLength = int32_t(text.size());
    return Send(kNextRun);
  }
  int16_t RunEncoded(const std::u16string& text) {
    std::memcpy(units, text.data(), text.size() * 2);
    block.text = units;
    block.textLength = int32_t(text.size());
    EncodeRunText(&block);
    return Send(kNextRun);
  }
  std::string Output() {
    FILE* f = fopen(fPath.c_str(), "rb");
    std::string s;
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
  }
  ParamBlock* Block() { return &block; }
  CBaseTranslator* Exporter() { return exporter; }
  void Close() { Dispose(&exporter); }

 private:
  TempHome home;
  std::string fPath;
  ParamBlock block;
  UniChar units[kRunTextUnits];
  CBaseTranslator* exporter = nullptr;
};

constexpr int32_t kUnicodeTarget = 2;

// The bytes of UTF-16LE text behind the byte-order mark.
std::string File(const std::u16string& text) {
  std::string s = "\xFF\xFE";
  for (char16_t unit : text) {
    s.push_back(char(unit & 0xFF));
    s.push_back(char(unit >> 8));
  }
  return s;
}

struct UnitCase {
  const char* name;
  std::vector<std::u16string> runs;
  std::string written;  // on disk once every run has been taken
  std::string file;     // on disk at the end
};

std::u16string AllDroppedControls() {
  std::u16string s = u"a";
  for (char16_t u = 0; u < 0x20; u++) {
    if ((u >= 0x05 && u <= 0x09) || u == 0x0D || u == 0x13) continue;
    s.push_back(u);
  }
  return s + u"b";
}

class UnicodeUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnicodeUnits, RunsBecomeTheseBytes) {
  const UnitCase& c = GetParam();
  ExportDriver driver(kUnicodeTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  for (const std::u16string& run : c.runs) ASSERT_EQ(driver.RunUnits(run), 0);
  EXPECT_EQ(driver.Output(), c.written);
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  ASSERT_EQ(driver.Send(kEndDocument), 0);
  EXPECT_EQ(driver.Output(), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnicodeUnits,
    ::testing::Values(
        UnitCase{"EmptyStory", {}, "\xFF\xFE", "\xFF\xFE"},
        UnitCase{
            "Paragraph", {u"Hi\r"}, "\xFF\xFE", std::string("\xFF\xFE\x48\x00\x69\x00\x0D\x00\x0A\x00", 10)},
        UnitCase{"ParagraphWrittenAtTheNextRun", {u"One\r", u"Two"}, File(u"One\r\n"), File(u"One\r\nTwo")},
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
        UnitCase{"HyphensVanish",
                 {u"a\x1A"
                  u"b\x16"
                  u"c"},
                 "\xFF\xFE",
                 File(u"abc")},
        UnitCase{"OtherControlsVanish", {AllDroppedControls()}, "\xFF\xFE", File(u"ab")},
        UnitCase{"SurrogatePairAndMarkAsTheyAre",
                 {u"\U0001F600\uFEFF\u00E9"},
                 "\xFF\xFE",
                 File(u"\U0001F600\uFEFF\u00E9")}),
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

TEST(UnicodeExporter, SixHundredUnitsAreWrittenAs1200Bytes) {
  ExportDriver driver(kUnicodeTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  ASSERT_EQ(driver.RunUnits(std::u16string(600, u'x')), 0);
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  EXPECT_EQ(driver.Output(), File(std::u16string(600, u'x')));
}

// The byte-order mark is written without resetting the block's formats.
TEST(UnicodeExporter, BeginDocumentKeepsTheBlockFormats) {
  ExportDriver driver(kUnicodeTarget);
  driver.Block()->form.txtSize = 77;
  ASSERT_EQ(driver.BeginDocument(), 0);
  EXPECT_EQ(driver.Block()->form.txtSize, 77);
  EXPECT_EQ(driver.Block()->request, kRequestDone);
}

// --- Gathered stories: written after the main story, listed stories first,
// then footnotes, then comments, each list in the order its stories began.

TEST(UnicodeExporter, GatheredStoriesFollowTheMainStoryInTheirListOrder) {
  ExportDriver driver(kUnicodeTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  auto* exporter = static_cast<CUnicodeExporter*>(driver.Exporter());

  ASSERT_EQ(driver.Send(kBeginCommentStory), 0);
  EXPECT_EQ(driver.Block()->request, kRequestDone);
  ASSERT_EQ(driver.RunUnits(u"C1\r"), 0);
  ASSERT_EQ(driver.RunUnits(u"c"), 0);  // a gathered story is not flushed at its paragraphs
  ASSERT_EQ(driver.Send(kEndCommentStory), 0);
  ASSERT_EQ(driver.Send(kBeginFootnoteStory), 0);
  ASSERT_EQ(driver.RunUnits(u"F1"), 0);
  ASSERT_EQ(driver.Send(kEndFootnoteStory), 0);
  exporter->BeginListedStory1();
  ASSERT_EQ(driver.RunUnits(u"L1"), 0);
  exporter->DropStory1();
  ASSERT_EQ(driver.Send(kBeginCommentStory), 0);
  ASSERT_EQ(driver.RunUnits(u"C2"), 0);
  ASSERT_EQ(driver.Send(kEndCommentStory), 0);
  exporter->BeginListedStory3();
  ASSERT_EQ(driver.RunUnits(u"L2"), 0);
  exporter->DropStory3();
  EXPECT_EQ(driver.Output(), "\xFF\xFE");

  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  ASSERT_EQ(driver.RunUnits(u"M\r"), 0);
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  EXPECT_EQ(driver.Output(), File(u"M\r\n"));
  ASSERT_EQ(driver.Send(kEndDocument), 0);
  EXPECT_EQ(driver.Output(), File(u"M\r\nL1L2F1C1\r\ncC2"));
  EXPECT_EQ(exporter->current, nullptr);
}

TEST(UnicodeExporter, PlainStoryIsWrittenAtItsFlush) {
  ExportDriver driver(kUnicodeTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  auto* exporter = static_cast<CUnicodeExporter*>(driver.Exporter());
  exporter->BeginPlainStory2();
  EXPECT_EQ(exporter->gathered, 0);
  ASSERT_EQ(driver.RunUnits(u"P\r"), 0);
  ASSERT_EQ(driver.RunUnits(u"q"), 0);
  EXPECT_EQ(driver.Output(), File(u"P\r\n"));
  exporter->FlushStory2();
  EXPECT_EQ(exporter->current, nullptr);
  EXPECT_EQ(driver.Output(), File(u"P\r\nq"));
}

TEST(UnicodeExporter, EndlessStoriesAreReleasedWithTheExporter) {
  ExportDriver driver(kUnicodeTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginFootnoteStory), 0);
  ASSERT_EQ(driver.RunUnits(std::u16string(300, u'f')), 0);
  ASSERT_EQ(driver.Send(kEndFootnoteStory), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  ASSERT_EQ(driver.RunUnits(u"one\r"), 0);
  ASSERT_EQ(driver.RunUnits(std::u16string(700, u'y')), 0);
  driver.Close();
  EXPECT_EQ(driver.Output(), File(u"one\r\n"));
}

// The end of the main story while a gathered story takes the runs leaves that
// story to its list, which writes it once.
TEST(UnicodeExporter, MainStoryEndDoesNotTakeAGatheredStory) {
  ExportDriver driver(kUnicodeTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginCommentStory), 0);
  ASSERT_EQ(driver.RunUnits(u"c"), 0);
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  ASSERT_EQ(driver.RunUnits(u"dropped"), 0);
  ASSERT_EQ(driver.Send(kEndDocument), 0);
  EXPECT_EQ(driver.Output(), File(u"c"));
}

TEST(UnicodeExporter, RefusesTheOtherStoryKinds) {
  ExportDriver driver(kUnicodeTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  for (RequestCode code : {kBeginHeaderStory, kBeginFooterStory, kBeginFieldStory, kBeginBookMarkStory,
                           kBeginEndnoteStory, kBeginGraphicStory}) {
    ASSERT_EQ(driver.Send(code), 0);
    EXPECT_EQ(driver.Block()->request, code);
  }
}

// A failed write releases the output file; later requests find none.
class CFullFile : public CFile {
 public:
  CFullFile() : CFile(MakeTypeCode('T', 'E', 'X', 'T'), MakeTypeCode('t', 't', 'x', 't'), 1, 1, 0, 0) {}
  int32_t Write(const void*, uint32_t, int16_t, int32_t) override { return ERROR_DISK_FULL; }
};

TEST(UnicodeExporter, WriteFailureLeavesNoWriterOnTheReleasedFile) {
  ExportDriver driver(kUnicodeTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  auto* exporter = static_cast<CUnicodeExporter*>(driver.Exporter());
  Dispose(&exporter->file);
  exporter->file = new CFullFile;
  ASSERT_EQ(driver.Send(kBeginFootnoteStory), 0);
  ASSERT_EQ(driver.RunUnits(u"f"), 0);
  ASSERT_EQ(driver.Send(kEndFootnoteStory), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  ASSERT_EQ(driver.RunUnits(std::u16string(300, u'a') + u"\r"), 0);  // two chunks
  ASSERT_EQ(driver.RunUnits(u"b"), ERROR_DISK_FULL);                 // the first one fails
  EXPECT_EQ(exporter->file, nullptr);
  EXPECT_EQ(driver.RunUnits(u"c"), kNotOpen);
  EXPECT_EQ(driver.Send(kEndMainStory), kNotOpen);
  EXPECT_EQ(driver.Send(kEndDocument), kNotOpen);
  driver.Close();
  EXPECT_EQ(driver.Output(), "\xFF\xFE");
}

// --- Qualified runs.

struct QualifiedRun {
  int32_t txtData;
  std::u16string units;
};

TEST(UnicodeExporter, BookmarksAndFieldInstructionsLeaveOnlyTheLinkText) {
  const QualifiedRun runs[] = {
      {0, u"See "},
      {kBookmarkStart, u"_Ref1"},
      {kFieldRun, u"HYPERLINK \"http://example.com/\u00E9\" \\l \"top\"{the \u00E9 site"},
      {kBookmarkEnd, u"Q"},
      {kFieldRun, u" and more"},  // a piece of the result without the brace
      {0, u".\r"},
  };
  ExportDriver driver(kUnicodeTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  for (const QualifiedRun& run : runs) {
    driver.Block()->form.txtData = run.txtData;
    ASSERT_EQ(driver.RunUnits(run.units), 0);
  }
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  EXPECT_EQ(driver.Output(), File(u"See the \u00E9 site and more.\r\n"));
}

}  // namespace
