// The TEXT target: bytes of runs against bytes of the file, the conversion of
// runs to their code pages, qualified runs, the style record and clean-up after
// a failure. The export driver plays the engine's order of requests.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "model/OItemCodes.h"
#include "tests/support/ExportDriver.h"
#include "translators/OL_TEXT_exp.h"
#include "translators/OTranslator.h"

using enum ExportRequest;

namespace {

constexpr int32_t kTextTarget = 1;

// Each unit of the run as one byte, in place: the bytes the engine's encoding
// would give, chosen exactly.
void PackBytes(ParamBlock* block) {
  auto* bytes = reinterpret_cast<uint8_t*>(block->text);
  for (int32_t i = 0; i < block->textLength; i++) bytes[i] = uint8_t(block->text[i]);
}

// One main story played on the TEXT target. Before each run the block's text
// becomes bytes, packed or through EncodeRunText as the engine converts it;
// written keeps the file as it stood after the last run.
class TextPlay {
 public:
  explicit TextPlay(bool encode = false) {
    if (!encode) driver.convertRun = PackBytes;
    driver.stopBefore = [this](ExportRequest code) { return code == stopAt; };
    driver.afterRequest = [this](ExportRequest code, int16_t status) {
      if (code == kNextRun) written = driver.Output();
      if (after) after(code, status);
    };
  }

  CTEXTExporter* Exporter() { return static_cast<CTEXTExporter*>(driver.Instance()); }
  // A request sent straight to the open exporter, outside the engine's order.
  int16_t Send(ExportRequest code, const std::string& bytes = "") {
    ParamBlock* block = driver.Block();
    std::memcpy(block->text, bytes.data(), bytes.size());
    block->textLength = int32_t(bytes.size());
    block->request = int16_t(code);
    return Exporter()->HandleCall(block);
  }

  ExportDriver driver{kTextTarget};
  ExportRequest stopAt = ExportRequest(-100);  // the play stops before this request
  std::function<void(ExportRequest, int16_t)> after;
  std::string written;
};

std::u16string Units(const std::string& bytes) {
  std::u16string units;
  for (char c : bytes) units.push_back(char16_t(uint8_t(c)));
  return units;
}

// --- Runs and the bytes of the file.

struct ByteCase {
  const char* name;
  std::vector<std::string> runs;
  std::string written;  // on disk once every run has been taken
  std::string file;     // on disk at the end
};

std::string AllDroppedControls() {
  std::string s = "a";
  for (int b = 1; b < 0x20; b++) {
    if ((b >= 0x05 && b <= 0x09) || b == 0x0D || b == 0x16 || b == 0x1A) continue;
    s.push_back(char(b));
  }
  return s + "b";
}

std::string HighBytes() {
  std::string s;
  for (int b = 0x80; b <= 0xFF; b++) s.push_back(char(b));
  return s;
}

class TextBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(TextBytes, RunsBecomeTheseBytes) {
  const ByteCase& c = GetParam();
  TextPlay play;
  ExportStory story;
  for (const std::string& run : c.runs) story.runs.emplace_back(Units(run));
  play.driver.AddStory(story);
  ASSERT_EQ(play.driver.Run(), 0);
  EXPECT_EQ(play.written, c.written);
  EXPECT_EQ(play.driver.Output(), c.file);
}

// Paragraphs reach the file in blocks of 64 KiB while the story goes on, not
// one write each, and not all at its end.
TEST(TextExporter, ParagraphsReachTheFileInBlocksWhileTheStoryGoesOn) {
  TextPlay play;
  ExportStory story;
  for (int i = 0; i < 30000; i++) story.runs.emplace_back(u"x\r");
  play.driver.AddStory(story);
  ASSERT_EQ(play.driver.Run(), 0);
  std::string paragraphs;
  for (int i = 0; i < 30000; i++) paragraphs += "x\r\n";
  // The block that the 21,846th paragraph would not fit in went out whole.
  EXPECT_EQ(play.written, paragraphs.substr(0, 65535));
  EXPECT_EQ(play.driver.Output(), paragraphs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBytes,
    ::testing::Values(ByteCase{"Paragraph", {"Hello\r"}, "", "\x48\x65\x6C\x6C\x6F\x0D\x0A"},
                      // An ended paragraph goes out at the next run, into the file's block.
                      ByteCase{"ParagraphGoesOutAtTheNextRun", {"One\r", "Two"}, "", "One\r\nTwo"},
                      ByteCase{"LineFeedThenParagraphEnd", {"a\n\r"}, "", "a\r\n"},
                      ByteCase{"BreaksEndLinesButKeepTheParagraph",
                               {"a\x05", "b\x06", "c\x07", "d\x08", "e"},
                               "",
                               "a\r\nb\r\nc\r\nd\r\ne"},
                      ByteCase{"Tab", {"a\tb"}, "", "a\tb"},
                      ByteCase{"OptionalHyphenIsASlash",
                               {"a\x1A"
                                "b"},
                               "",
                               "a/b"},
                      ByteCase{"NonBreakingHyphenIsAHyphen",
                               {"well\x16"
                                "known"},
                               "",
                               "well-known"},
                      ByteCase{
                          "OtherControlsVanish", {AllDroppedControls(), std::string("c\0d", 3)}, "", "abcd"},
                      ByteCase{"HighBytesAsTheyAre", {HighBytes()}, "", HighBytes()},
                      ByteCase{"EmptyStory", {}, "", ""},
                      ByteCase{"SixHundredBytes", {std::string(600, 'x')}, "", std::string(600, 'x')}),
    [](const ::testing::TestParamInfo<ByteCase>& info) { return std::string(info.param.name); });

// Chunks of 256 bytes, allocated as the bytes arrive.
TEST(TextExtruder, SixHundredBytesFillThreeChunks) {
  int32_t byteCount = -1;
  CTEXTExtruder writer(nullptr, &byteCount);
  EXPECT_EQ(byteCount, 0);
  Form form;
  Rule rule;
  InitForm(&form);
  InitRule(&rule);
  std::string run(600, 'x');
  writer.AddRun(reinterpret_cast<const uint8_t*>(run.data()), int32_t(run.size()), &form, &rule);
  ASSERT_EQ(writer.buffers->GetCount(), 3);
  const int16_t sizes[] = {256, 256, 88};
  for (int32_t i = 1; i <= 3; i++) EXPECT_EQ(PointerAt<CBuffer>(writer.buffers, i)->GetCount(), sizes[i - 1]);
  EXPECT_EQ(byteCount, 600);
  EXPECT_EQ(writer.current, PointerAt<CBuffer>(writer.buffers, 3));
}

// --- Runs converted by the export engine's EncodeRunText.

struct EncodedCase {
  const char* name;
  int16_t language;
  int32_t txtData;
  std::u16string text;
  std::string file;
};

class TextEncoded : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(TextEncoded, RunInTheCodePageOfItsLanguage) {
  const EncodedCase& c = GetParam();
  TextPlay play(true);
  ExportStory story;
  story.runs.emplace_back(c.text);
  story.runs.back().form.txtLangVal = c.language;
  story.runs.back().form.txtData = c.txtData;
  play.driver.AddStory(story);
  ASSERT_EQ(play.driver.Run(), 0);
  EXPECT_EQ(play.driver.Output(), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextEncoded,
    ::testing::Values(EncodedCase{"EnglishLetter", 0x409, 0, u"caf\u00E9", "caf\xE9"},
                      // One character the code page lacks no longer empties the run.
                      EncodedCase{"EnglishArrow", 0x409, 0, u"a\u2192b", "a?b"},
                      EncodedCase{"Russian", 1049, 0, u"\u041C\u0438\u0440\r", "\xCC\xE8\xF0\r\n"},
                      EncodedCase{"Japanese", 0x411, 0, u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
                      // Shift-JIS \u672C is 96 7B: its second byte is no brace.
                      EncodedCase{"JapaneseFieldCutAtItsBrace", 0x411, kFieldRun,
                                  u"HYPERLINK \"\u672C\"{\u65E5", "\x93\xFA"}),
    [](const ::testing::TestParamInfo<EncodedCase>& info) { return std::string(info.param.name); });

// --- Qualified runs: bookmarks and field instructions are markup, not text.

struct QualifiedRun {
  int32_t txtData;
  std::string bytes;
};

struct QualifiedCase {
  const char* name;
  std::vector<QualifiedRun> runs;
  std::string file;
};

class TextQualified : public ::testing::TestWithParam<QualifiedCase> {};

TEST_P(TextQualified, LeavesOnlyTheText) {
  const QualifiedCase& c = GetParam();
  TextPlay play;
  ExportStory story;
  for (const QualifiedRun& run : c.runs) {
    story.runs.emplace_back(Units(run.bytes));
    story.runs.back().form.txtData = run.txtData;
  }
  play.driver.AddStory(story);
  ASSERT_EQ(play.driver.Run(), 0);
  EXPECT_EQ(play.driver.Output(), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextQualified,
    ::testing::Values(QualifiedCase{"BookmarkAroundALink",
                                    {{0, "See "},
                                     {kBookmarkStart, "_Ref1"},
                                     {kFieldRun, "HYPERLINK \"http://example.com/\" \\l \"top\"{the site"},
                                     {kBookmarkEnd, "Q"},
                                     {0, ".\r"}},
                                    "See the site.\r\n"},
                      QualifiedCase{"BracesInTheResultStay", {{kFieldRun, "PAGE{a{b}"}}, "a{b}"},
                      QualifiedCase{"PieceWithoutBraceIsResult",
                                    {{kFieldRun, "HYPERLINK x{ab\r"}, {kFieldRun, "cd"}},
                                    "ab\r\ncd"},
                      QualifiedCase{"InstructionAlone", {{kFieldRun, "HYPERLINK x{"}, {0, "z"}}, "z"}),
    [](const ::testing::TestParamInfo<QualifiedCase>& info) { return std::string(info.param.name); });

// --- The style record.

// A file object that keeps what the writer hands to its resources.
class CResourceFile : public CFile {
 public:
  CResourceFile() : CFile(MakeTypeCode('T', 'E', 'X', 'T'), MakeTypeCode('t', 't', 'x', 't'), 1, 1, 0, 0) {}
  int32_t AddResource(const void* data, uint32_t size, FileTypeCode type_, int16_t id,
                      const uint8_t* name) override {
    calls++;
    record.assign(static_cast<const char*>(data), size);
    resourceType = type_;
    resourceId = id;
    named = name != nullptr;
    return 0;
  }
  int calls = 0;
  std::string record;
  FileTypeCode resourceType = 0;
  int16_t resourceId = 0;
  bool named = false;
};

struct StyleRun {
  std::string bytes;
  int16_t size = 240;
  int16_t leading = 240;
  int16_t leadingUnit = -1;
  int16_t underline = 0;
  uint32_t face = 0;
};

StyleRunElement ElementAt(const std::string& record, int32_t i) {
  StyleRunElement element;
  std::memcpy(&element, record.data() + 2 + 20 * i, sizeof element);
  return element;
}

int16_t ElementCount(const std::string& record) {
  int16_t count = 0;
  std::memcpy(&count, record.data(), sizeof count);
  return count;
}

// Feeds the runs to a writer over a recording file and gives the record it hands on.
std::string RecordOf(const std::vector<StyleRun>& runs) {
  CResourceFile file;
  int32_t byteCount = 0;
  auto* writer = new CTEXTExtruder(&file, &byteCount);
  for (const StyleRun& run : runs) {
    Form form;
    Rule rule;
    InitForm(&form);
    InitRule(&rule);
    form.txtSize = run.size;
    form.txtFace = run.face;
    form.underlineEffect = run.underline;
    rule.leading = run.leading;
    rule.leadingUnit = run.leadingUnit;
    writer->AddRun(reinterpret_cast<const uint8_t*>(run.bytes.data()), int32_t(run.bytes.size()), &form,
                   &rule);
  }
  Dispose(&writer);
  EXPECT_EQ(file.calls, runs.empty() ? 0 : 1);
  if (file.calls) {
    EXPECT_EQ(file.resourceType, MakeTypeCode('s', 't', 'y', 'l'));
    EXPECT_EQ(file.resourceId, 128);
    EXPECT_FALSE(file.named);
    EXPECT_EQ(file.record.size(), 2u + 20u * uint32_t(ElementCount(file.record)));
  }
  return file.record;
}

TEST(TextStyleRecord, EmptyStoryHandsOnNoRecord) { EXPECT_EQ(RecordOf({}), ""); }

TEST(TextStyleRecord, OneElementPerChangeWithOffsetsCountingCrLf) {
  StyleRun first{"ab\r"};
  StyleRun underlined{"c\r"};
  underlined.underline = 1;  // outside the run attributes
  StyleRun larger{"d"};
  larger.size = 115;
  larger.face = 0x0103;  // bold, italic and a bit above the low byte
  std::string record = RecordOf({first, underlined, larger});
  ASSERT_EQ(ElementCount(record), 2);
  StyleRunElement a = ElementAt(record, 0);
  StyleRunElement b = ElementAt(record, 1);
  EXPECT_EQ(a.startOffset, 0);
  EXPECT_EQ(a.ascent, 12);
  EXPECT_EQ(a.size, 24);
  EXPECT_EQ(b.startOffset, 7);  // "ab" CR LF "c" CR LF
  EXPECT_EQ(b.size, 11);
  EXPECT_EQ(b.face, 0x0300);
  EXPECT_EQ(b.red, 0);
}

TEST(TextStyleRecord, ChangedRunWithoutBytesStillAddsItsElement) {
  StyleRun empty{""};
  empty.size = 480;
  std::string record = RecordOf({StyleRun{"ab"}, empty, StyleRun{"c"}});
  ASSERT_EQ(ElementCount(record), 3);
  EXPECT_EQ(ElementAt(record, 1).startOffset, 2);
  EXPECT_EQ(ElementAt(record, 2).startOffset, 2);
}

struct HeightCase {
  int16_t leading;
  int16_t unit;
  int16_t height;
};

class TextLineHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(TextLineHeight, FromLeadingAndItsUnit) {
  StyleRun run{"x"};
  run.leading = GetParam().leading;
  run.leadingUnit = GetParam().unit;
  std::string record = RecordOf({run});
  ASSERT_EQ(ElementCount(record), 1);
  EXPECT_EQ(ElementAt(record, 0).lineHeight, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextLineHeight,
                         ::testing::Values(HeightCase{360, -1, 16}, HeightCase{480, -1, 32},
                                           HeightCase{720, -1, 16}, HeightCase{300, 1, 1},
                                           HeightCase{480, 0, 16}));

TEST(TextStyleRecord, GrowsByTwoThousandBytesPastOneHundredElements) {
  CTEXTFormat format;
  RunAttributes attributes = {};
  for (int16_t i = 0; i < 100; i++) {
    attributes.size = int16_t(10 * (i + 1));
    ASSERT_EQ(format.AddStyleElement(&attributes, i), 0);
  }
  EXPECT_EQ(format.capacity, 2002);
  attributes.size = 5000;
  ASSERT_EQ(format.AddStyleElement(&attributes, 100), 0);
  EXPECT_EQ(format.capacity, 4002);
  EXPECT_GE(BlockSize(format.record), 4002);
  EXPECT_EQ(format.count, 101);
  StyleRunElement last;
  std::memcpy(&last, format.record + 2 + 20 * 100, sizeof last);
  EXPECT_EQ(last.startOffset, 100);
  EXPECT_EQ(last.size, 500);
  StyleRunElement first;
  std::memcpy(&first, format.record + 2, sizeof first);
  EXPECT_EQ(first.size, 1);
}

// --- An interrupted story, runs outside the story, failures.

TEST(TextExporter, StoryStoppedInsideTheMainStoryLeaksNothing) {
  TextPlay play;
  play.driver.AddMainText({u"one\r", std::u16string(700, u'y')});
  play.stopAt = kEndMainStory;
  EXPECT_EQ(play.driver.Run(), kSilentAbort);
  EXPECT_EQ(play.driver.Output(), "one\r\n");
}

TEST(TextExporter, RunsOutsideTheMainStoryAreDropped) {
  TextPlay play;
  play.after = [&](ExportRequest code, int16_t) {
    if (code == kBeginDocument || code == kEndMainStory) {
      EXPECT_EQ(play.Send(kNextRun, "lost"), 0);
      EXPECT_EQ(play.driver.Block()->request, kRequestDone);
    }
  };
  play.driver.AddMainText({u"kept"});
  ASSERT_EQ(play.driver.Run(), 0);
  EXPECT_EQ(play.driver.Output(), "kept");
}

// The main story begun again without its end: the open story is abandoned unwritten.
TEST(TextExporter, MainStoryBegunAgainAbandonsTheOpenOne) {
  TextPlay play;
  int runs = 0;
  play.after = [&](ExportRequest code, int16_t) {
    if (code == kNextRun && ++runs == 1) {
      EXPECT_EQ(play.Send(kBeginMainStory), 0);
    }
  };
  play.driver.AddMainText({u"one\r", u"two"});
  ASSERT_EQ(play.driver.Run(), 0);
  EXPECT_EQ(play.driver.Output(), "two");
}

// A file object whose writes fail as on a full disk.
class CFullFile : public CFile {
 public:
  CFullFile() : CFile(kAnyFileType, kAnyFileType, 1, 1, 0, 0) {}
  int32_t Write(const void*, uint32_t, int16_t, int32_t) override { return ERROR_DISK_FULL; }
};

// The first of two chunks fails to be written, which releases the output file.
// The story writer must not use that file again, neither for requests sent
// after the failure nor to hand on its record when it is deleted.
class TextWriteFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    play.after = [this](ExportRequest code, int16_t status) {
      if (code == kBeginDocument) {
        Dispose(&play.Exporter()->file);
        play.Exporter()->file = new CFullFile;
      }
      if (status != 0 && later) later();
    };
    play.driver.AddMainText({std::u16string(300, u'a') + u"\r", u"two\r"});
  }

  TextPlay play;
  std::function<void()> later;
};

TEST_F(TextWriteFailure, ExporterClosedAtOnce) {
  EXPECT_EQ(play.driver.Run(), ERROR_DISK_FULL);
  EXPECT_EQ(play.driver.Output(), "");
}

TEST_F(TextWriteFailure, LaterRequestsFindNoFile) {
  later = [this] {
    EXPECT_EQ(play.Exporter()->file, nullptr);
    EXPECT_EQ(play.Send(kNextRun, "three"), kNotOpen);  // the second chunk is still to write
    EXPECT_EQ(play.Send(kEndMainStory), kNotOpen);
  };
  EXPECT_EQ(play.driver.Run(), ERROR_DISK_FULL);
  EXPECT_EQ(play.driver.Output(), "");
}

}  // namespace
