// The RTF exporter through the export driver, read back with the test reader:
// the main text streamed paragraph by paragraph, notes at their references,
// held stories, Stop, and the body file's life.
//
// The golden files under data/ are rewritten by running the tests with
// QB_REFRESH_GOLDEN=1 after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OFile.h"
#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OStory.h"
#include "tests/support/ExportDriver.h"
#include "tests/support/RtfGolden.h"
#include "tests/support/RtfReader.h"
#include "tests/support/TranslatorTables.h"
#include "translators/OL_RTF_exp.h"

using enum ExportRequest;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRTFTarget = 0;

void ExpectGolden(const std::string& name, const std::string& bytes) {
  ExpectGoldenFile(std::string(QB_SOURCE_DIR) + "/tests/translators/data/" + name, bytes);
}

CRTFExporter* Exporter(ExportDriver& driver) { return static_cast<CRTFExporter*>(driver.Instance()); }

ExportRun Item(UniChar unit, int32_t txtData = 0) {
  ExportRun run(std::u16string(1, char16_t(unit)));
  run.form.txtData = txtData;
  return run;
}

ExportStory Story(int16_t kind, std::vector<ExportRun> runs) {
  ExportStory story;
  story.kind = kind;
  story.runs = std::move(runs);
  return story;
}

// Reads the output and checks what every written file must hold.
RtfReader ReadOutput(ExportDriver& driver) {
  RtfReader reader(driver.Output());
  EXPECT_TRUE(reader.Ok()) << reader.ProblemText() << driver.Output();
  return reader;
}

TEST(RtfExporter, StreamsEachParagraphOnceTheNextBegins) {
  ExportDriver driver(kRTFTarget);
  driver.AddMainText({u"one\r", u"two\r", u"three\r"});
  std::vector<std::string> bodies;
  driver.afterRequest = [&](ExportRequest code, int16_t status) {
    ASSERT_EQ(status, 0);
    CRTFExporter* exporter = Exporter(driver);
    if (code != kEndDocument) {
      EXPECT_EQ(driver.Output(), "") << "request " << int(code);
    }
    if (code == kNextRun || code == kEndMainStory) {
      // The body file gathers its writes: what it was handed is read with them.
      CFile* body = exporter->rtfFile->BodyFile();
      ASSERT_EQ(body->Flush(), 0);
      bodies.push_back(RtfReader("{" + ReadFileBytes(body->FullPath()) + "}").BodyText());
    }
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_EQ(bodies, (std::vector<std::string>{"", "one\n", "one\ntwo\n", "one\ntwo\nthree\n"}));
  RtfReader reader = ReadOutput(driver);
  EXPECT_EQ(reader.BodyText(), "one\ntwo\nthree\n");
  EXPECT_EQ(reader.Count("pard"), 3);
  EXPECT_EQ(driver.Output().rfind("}\r\n"), driver.Output().size() - 3);
}

TEST(RtfExporter, AnEmptyBodyIsTheHeaderAndTheClosingBrace) {
  ExportDriver driver(kRTFTarget);
  driver.AddStory(Story(kMainStory, {}));
  ASSERT_EQ(driver.Run(), 0);
  ExpectGolden("rtf-empty-body.rtf", WithFixedTimes(driver.Output()));
  ReadOutput(driver);
}

TEST(RtfExporter, NotesAreWrittenAtTheirReferencesInArrivalOrder) {
  ExportDriver driver(kRTFTarget);
  driver.AddStory(Story(kFootnoteStory, {Item(kFootnoteMarkItem), ExportRun(u" first")}));
  driver.AddStory(Story(kFootnoteStory, {Item(kFootnoteMarkItem), ExportRun(u" second")}));
  driver.AddStory(Story(kMainStory, {ExportRun(u"a"), Item(kFootnoteReferenceItem), ExportRun(u"b\r")}));
  ASSERT_EQ(driver.Run(), 0);
  RtfReader reader = ReadOutput(driver);
  EXPECT_EQ(reader.BodyText(), "ab\n");
  EXPECT_EQ(reader.DestinationTexts("footnote"), (std::vector<std::string>{" first"}));
  EXPECT_EQ(driver.Output().find("second"), std::string::npos);
  // The reference mark and the note's own mark.
  EXPECT_EQ(reader.Count("chftn"), 2);
}

TEST(RtfExporter, ACommentIsWrittenAtItsReference) {
  ExportDriver driver(kRTFTarget);
  driver.Block()->authors->Add("Ann");
  ExportRun mark = Item(kSpecialCharItem, kCommentMark);
  mark.form.revision.author = 1;
  driver.AddStory(Story(kCommentStory, {mark, ExportRun(u"said")}));
  driver.AddStory(Story(kMainStory, {ExportRun(u"x"), Item(kCommentReferenceItem), ExportRun(u"y\r")}));
  ASSERT_EQ(driver.Run(), 0);
  RtfReader reader = ReadOutput(driver);
  EXPECT_EQ(reader.BodyText(), "xy\n");
  EXPECT_EQ(reader.DestinationTexts("annotation"), (std::vector<std::string>{"said\n"}));
  EXPECT_EQ(reader.DestinationTexts("atnauthor"), (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(reader.Count("chatn"), 1);
}

TEST(RtfExporter, HeldStoriesWithoutAPlaceAreNeverWritten) {
  ExportDriver driver(kRTFTarget);
  ExportStory box = Story(kGraphicStory, {ExportRun(u"boxed\r")});
  box.storyName = "TextBox 1";
  driver.AddStory(box);
  driver.AddStory(Story(kEndnoteStory, {ExportRun(u"endnote")}));
  driver.AddStory(Story(kFieldStory, {ExportRun(u"field")}));
  driver.AddStory(Story(kBookMarkStory, {ExportRun(u"bookmark")}));
  driver.AddMainText({u"main\r"});
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    if (code == kEndMainStory) {
      CRTFExporter* exporter = Exporter(driver);
      ASSERT_NE(exporter->graphics, nullptr);
      EXPECT_NE(exporter->graphics->FindByName("TextBox 1"), nullptr);
      EXPECT_EQ(exporter->graphics->FindByName("textbox 1"), nullptr);
    }
  };
  ASSERT_EQ(driver.Run(), 0);
  RtfReader reader = ReadOutput(driver);
  EXPECT_EQ(reader.BodyText(), "main\n");
  for (const char* text : {"boxed", "endnote", "field", "bookmark"})
    EXPECT_EQ(driver.Output().find(text), std::string::npos) << text;
  // Field and bookmark stories are refused: no run follows their begin.
  const auto& requests = driver.Requests();
  int refused = 0;
  for (size_t i = 0; i < requests.size(); i++) {
    if (requests[i].first != kBeginFieldStory && requests[i].first != kBeginBookMarkStory) continue;
    refused++;
    EXPECT_EQ(requests[i].second, int16_t(requests[i].first));
    ASSERT_LT(i + 1, requests.size());
    EXPECT_NE(requests[i + 1].first, kNextRun);
  }
  EXPECT_EQ(refused, 2);
}

TEST(RtfExporter, HeadersAndFootersAreWrittenForTheirSection) {
  ExportDriver driver(kRTFTarget);
  auto header = [](int16_t kind, int32_t type, int32_t mark, const char16_t* text) {
    ExportStory story = Story(kind, {ExportRun(text)});
    story.storyType = type;
    story.storyMark = mark;
    return story;
  };
  driver.AddStory(header(kHeaderStory, 0, 7, u"first"));
  driver.AddStory(header(kHeaderStory, 1, 7, u"default"));
  driver.AddStory(header(kHeaderStory, 1, 9, u"odd"));
  driver.AddStory(header(kHeaderStory, 2, 9, u"even"));
  driver.AddStory(header(kFooterStory, 1, 9, u"foot"));
  driver.AddMainText({u"main\r"});
  int16_t facing7 = -1, facing9 = -1, facing5 = -1;
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    if (code != kEndMainStory) return;
    CRTFExporter* exporter = Exporter(driver);
    facing7 = exporter->HasOddEvenHeaders(7);
    facing9 = exporter->HasOddEvenHeaders(9);
    facing5 = exporter->HasOddEvenHeaders(5);
    for (int32_t section : {7, 9, 5, 9}) {
      exporter->WriteSectionHeaders(section, exporter->HasOddEvenHeaders(section));
      exporter->WriteSectionFooters(section, exporter->HasOddEvenHeaders(section));
    }
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_EQ(facing7, 0);
  EXPECT_EQ(facing9, 1);
  EXPECT_EQ(facing5, 0);
  RtfReader reader = ReadOutput(driver);
  std::vector<std::string> groups;
  for (const std::string& name : reader.TopGroupNames())
    if (name.rfind("header", 0) == 0 || name.rfind("footer", 0) == 0) groups.push_back(name);
  EXPECT_EQ(groups, (std::vector<std::string>{"headerf", "header", "headerr", "headerl", "footerr", "headerr",
                                              "headerl", "footerr"}));
  // Held stories stay held: the second writing of section 9 is the same.
  EXPECT_EQ(reader.DestinationTexts("headerr"), (std::vector<std::string>{"odd\n", "odd\n"}));
  EXPECT_EQ(reader.DestinationTexts("footerr"), (std::vector<std::string>{"foot\n", "foot\n"}));
  EXPECT_EQ(reader.BodyText(), "main\n");
}

TEST(RtfExporter, FieldsNeverEndedAreClosedInTheMainStoryAndInANote) {
  ExportDriver driver(kRTFTarget);
  driver.AddStory(
      Story(kFootnoteStory, {Item(kFootnoteMarkItem), Item(kFieldBeginItem), ExportRun(u"PAGE")}));
  driver.AddStory(Story(
      kMainStory, {ExportRun(u"a"), Item(kFootnoteReferenceItem), ExportRun(u"b\r"), Item(kFieldBeginItem),
                   ExportRun(u"NUMPAGES"), Item(kFieldSeparatorItem), ExportRun(u"2\r")}));
  int32_t openAtEnd = -1;
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    if (code == kEndDocument) openAtEnd = Exporter(driver)->rtfFile->OpenGroups(kRTFOutput);
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_EQ(openAtEnd, 0);
  RtfReader reader = ReadOutput(driver);
  EXPECT_EQ(reader.DestinationTexts("fldinst"), (std::vector<std::string>{"PAGE", "NUMPAGES"}));
  EXPECT_EQ(reader.BodyText(), "ab\n2\n");
}

TEST(RtfExporter, AFormFieldWithRtfCharactersInItsTextsStaysBalanced) {
  ExportDriver driver(kRTFTarget);
  ExportRun begin = Item(kFieldBeginItem);
  begin.form.fieldType = 4;
  std::snprintf(begin.form.ffData.name, sizeof begin.form.ffData.name, "n}a\\me\xC3\xA9");
  std::snprintf(begin.form.ffData.ti_defaultText, sizeof begin.form.ffData.ti_defaultText, "{}");
  std::snprintf(begin.form.ffData.ti_maxLength, sizeof begin.form.ffData.ti_maxLength, "20}");
  driver.AddStory(Story(kMainStory, {begin, ExportRun(u" FORMTEXT "), Item(kFieldSeparatorItem),
                                     ExportRun(u"x"), Item(kFieldEndItem), ExportRun(u"\r")}));
  int32_t openAtEnd = -1;
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    if (code == kEndDocument) openAtEnd = Exporter(driver)->rtfFile->OpenGroups(kRTFOutput);
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_EQ(openAtEnd, 0);
  RtfReader reader = ReadOutput(driver);
  EXPECT_EQ(reader.DestinationTexts("ffname"), (std::vector<std::string>{"n}a\\me\xC3\xA9"}));
  EXPECT_EQ(reader.DestinationTexts("ffdeftext"), (std::vector<std::string>{"{}"}));
  EXPECT_EQ(reader.Count("ffmaxlen"), 0);
  EXPECT_EQ(reader.BodyText(), "x\n");
}

TEST(RtfExporter, StopLeavesNoOutputAndNoBodyFile) {
  ExportDriver driver(kRTFTarget);
  driver.AddMainText({u"one\r", u"two\r", u"three\r"});
  driver.stopBefore = [](ExportRequest code) { return code == kEndMainStory; };
  EXPECT_EQ(driver.Run(), kSilentAbort);
  EXPECT_EQ(driver.Output(), "");
  EXPECT_TRUE(fs::is_empty(driver.TempFolder()));
  EXPECT_EQ(gRTFExporter, nullptr);
}

TEST(RtfExporter, TheBodyFileTakesAFreeNameAndLeavesWithTheExporter) {
  ExportDriver driver(kRTFTarget);
  const std::string taken = driver.TempFolder() + "ktemp_0001";
  std::ofstream(taken) << "someone else's";
  driver.AddMainText({u"text\r"});
  std::string bodyPath;
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    if (code == kBeginDocument) bodyPath = Exporter(driver)->rtfFile->BodyFile()->FullPath();
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_EQ(bodyPath, driver.TempFolder() + "ktemp_0002");
  EXPECT_FALSE(fs::exists(bodyPath));
  EXPECT_EQ(ReadFileBytes(taken), "someone else's");
  EXPECT_EQ(ReadOutput(driver).BodyText(), "text\n");
}

TEST(RtfExporter, PicturesOfHeldAndStreamedStoriesAreReleasedOnce) {
  ExportDriver driver(kRTFTarget);
  CPicture picture;
  ExportRun anchored = Item(kPictureItem);
  anchored.form.picData = &picture;
  ExportStory box = Story(kGraphicStory, {anchored, ExportRun(u"caption\r")});
  box.storyName = "box";
  driver.AddStory(box);
  driver.AddStory(Story(kMainStory, {anchored, ExportRun(u"after\r"), anchored, ExportRun(u"end")}));
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    if (code != kEndMainStory) return;
    CRTFGraphic* story = Exporter(driver)->graphics->FindByName("box");
    ASSERT_NE(story, nullptr);
    EXPECT_NE(story->BufferAt(1)->GetPicture(), nullptr);
    EXPECT_NE(story->BufferAt(1)->GetPicture(), &picture);
    story->Flush(0);
    story->Flush(0);
    EXPECT_FALSE(story->HoldsWorkingFormats());
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_EQ(ReadOutput(driver).BodyText(), "after\nend\ncaption\ncaption\n");
}

TEST(RtfExporter, TheDriverReportsARowThatDoesNotOpen) {
  ExportDriver absent(99);
  absent.AddMainText({u"text\r"});
  EXPECT_EQ(absent.Run(), kNoTranslatorOpen);
  EXPECT_TRUE(absent.Requests().empty());
}

TEST(RtfExporter, TheFactoryRecordsTheExporterUntilItIsDestroyed) {
  CBaseTranslator* made = NewRTFExporter(kTestExporters[kRTFTarget].descriptor);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(gRTFExporter, made);
  Dispose(&made);
  EXPECT_EQ(gRTFExporter, nullptr);
}

TEST(RtfExporter, WithoutAnyRunTheDocumentPropertiesTakeTheBlocksPage) {
  ExportDriver driver(kRTFTarget);
  driver.AddStory(Story(kMainStory, {}));
  bool blocks = false;
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    if (code == kEndDocument) blocks = Exporter(driver)->FirstSectionPage() == &driver.Block()->page;
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_TRUE(blocks);
}

}  // namespace
