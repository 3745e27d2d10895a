// The TEXT target: bytes of runs against bytes of the file, the conversion of
// runs to their code pages, qualified runs, the style record and clean-up after
// a failure.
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

constexpr int32_t kTextTarget = 1;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

// One run and the bytes the file holds before the story ends and after it.
struct ByteCase {
  const char* name;
  std::vector<std::string> runs;
  std::string written;  // on disk once every run has been taken
  std::string file;     // on disk at the end
};

std::string AllDroppedControls() {
  std::string s = "a";
  for (int b = 0; b < 0x20; b++) {
    if (b == 0x05 || b == 0x06 || b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0D || b == 0x1A) continue;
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
  ExportDriver driver(kTextTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  for (const std::string& run : c.runs) ASSERT_EQ(driver.RunBytes(run), 0);
  EXPECT_EQ(driver.Output(), c.written);
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  ASSERT_EQ(driver.Send(kEndDocument), 0);
  EXPECT_EQ(driver.Output(), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBytes,
    ::testing::Values(
        ByteCase{"Paragraph", {"Hello\r"}, "", Bytes({0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x0D, 0x0A})},
        ByteCase{"ParagraphWrittenAtTheNextRun", {"One\r", "Two"}, "One\r\n", "One\r\nTwo"},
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
        ByteCase{"NonBreakingHyphenVanishes",
                 {"a\x16"
                  "b"},
                 "",
                 "ab"},
        ByteCase{"OtherControlsVanish", {AllDroppedControls()}, "", "ab"},
        ByteCase{"HighBytesAsTheyAre", {HighBytes()}, "", HighBytes()}, ByteCase{"EmptyStory", {}, "", ""},
        ByteCase{"EmptyRuns", {"", ""}, "", ""}),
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

TEST(TextExporter, SixHundredBytesReachTheFile) {
  ExportDriver driver(kTextTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  ASSERT_EQ(driver.RunBytes(std::string(600, 'x')), 0);
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  EXPECT_EQ(driver.Output(), std::string(600, 'x'));
}

// --- Runs converted by the export engine's EncodeRunText.

struct EncodedCase {
  const char* name;
  int16_t language;
  std::u16string text;
  std::string file;
};

class TextEncoded : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(TextEncoded, RunInTheCodePageOfItsLanguage) {
  const EncodedCase& c = GetParam();
  ExportDriver driver(kTextTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  ParamBlock* block = driver.Block();
  InitForm(&block->form);
  block->form.txtLangVal = c.language;
  ASSERT_EQ(driver.RunEncoded(c.text), 0);
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  EXPECT_EQ(driver.Output(), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextEncoded,
    ::testing::Values(EncodedCase{"EnglishLetter", 0x409, u"caf\u00E9", "caf\xE9"},
                      // One character the code page lacks no longer empties the run.
                      EncodedCase{"EnglishArrow", 0x409, u"a\u2192b", "a?b"},
                      EncodedCase{"Russian", 1049, u"\u041C\u0438\u0440\r", "\xCC\xE8\xF0\r\n"},
                      EncodedCase{"Japanese", 0x411, u"\u65E5\u672C", "\x93\xFA\x96\x7B"}),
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
  ExportDriver driver(kTextTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  for (const QualifiedRun& run : c.runs) {
    driver.Block()->form.txtData = run.txtData;
    ASSERT_EQ(driver.RunBytes(run.bytes), 0);
  }
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  EXPECT_EQ(driver.Output(), c.file);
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

// Shift-JIS 本 is 96 7B: its second byte is no brace.
TEST(TextExporter, FieldInstructionInShiftJisIsCutAtTheBrace) {
  ExportDriver driver(kTextTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  ParamBlock* block = driver.Block();
  block->form.txtLangVal = 0x411;
  block->form.txtData = kFieldRun;
  ASSERT_EQ(driver.RunEncoded(u"HYPERLINK \"\u672C\"{\u65E5"), 0);
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  EXPECT_EQ(driver.Output(), "\x93\xFA");
}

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

// --- Failures and an interrupted story.

TEST(TextExporter, StoryStoppedInsideTheMainStoryLeaksNothing) {
  ExportDriver driver(kTextTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  ASSERT_EQ(driver.RunBytes("one\r"), 0);
  ASSERT_EQ(driver.RunBytes(std::string(700, 'y')), 0);
  driver.Close();
  EXPECT_EQ(driver.Output(), "one\r\n");
}

TEST(TextExporter, RunsOutsideTheMainStoryAreDropped) {
  ExportDriver driver(kTextTarget);
  ASSERT_EQ(driver.BeginDocument(), 0);
  ASSERT_EQ(driver.RunBytes("lost"), 0);
  EXPECT_EQ(driver.Block()->request, kRequestDone);
  ASSERT_EQ(driver.Send(kBeginMainStory), 0);
  ASSERT_EQ(driver.RunBytes("kept"), 0);
  ASSERT_EQ(driver.Send(kEndMainStory), 0);
  ASSERT_EQ(driver.RunBytes("late"), 0);
  EXPECT_EQ(driver.Output(), "kept");
}

// A file object whose writes fail as on a full disk.
class CFullFile : public CFile {
 public:
  CFullFile() : CFile(MakeTypeCode('T', 'E', 'X', 'T'), MakeTypeCode('t', 't', 'x', 't'), 1, 1, 0, 0) {}
  int32_t Write(const void*, uint32_t, int16_t, int32_t) override { return ERROR_DISK_FULL; }
};

// A failed write releases the output file; the story writer must not use it
// again, neither for later requests nor to hand on its record when it is deleted.
class TextWriteFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(driver.BeginDocument(), 0);
    exporter = static_cast<CTEXTExporter*>(driver.Exporter());
    Dispose(&exporter->file);
    exporter->file = new CFullFile;
    ASSERT_EQ(driver.Send(kBeginMainStory), 0);
    ASSERT_EQ(driver.RunBytes(std::string(300, 'a') + "\r"), 0);  // two chunks
    ASSERT_EQ(driver.RunBytes("two\r"), ERROR_DISK_FULL);         // the first one fails
    ASSERT_EQ(exporter->file, nullptr);
  }

  ExportDriver driver{kTextTarget};
  CTEXTExporter* exporter = nullptr;
};

TEST_F(TextWriteFailure, ExporterClosedAtOnce) {
  driver.Close();
  EXPECT_EQ(driver.Output(), "");
}

TEST_F(TextWriteFailure, LaterRequestsFindNoFile) {
  EXPECT_EQ(driver.RunBytes("three"), kNotOpen);  // the second chunk is still to write
  EXPECT_EQ(driver.Send(kEndMainStory), kNotOpen);
  driver.Close();
  EXPECT_EQ(driver.Output(), "");
}

}  // namespace
