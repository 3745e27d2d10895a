// The RTF exporter through the export driver, read back with the test reader:
// the main text streamed paragraph by paragraph, notes at their references,
// held stories, Stop, and the body file's life.
//
// The golden files under data/ are rewritten by running the tests with
// QB_REFRESH_GOLDEN=1 after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "foundation/OFile.h"
#include "model/OFieldDescriptions.h"
#include "model/OItemCodes.h"
#include "model/OParamBlock.h"
#include "model/OPicture.h"
#include "model/OStory.h"
#include "tests/support/ExportDriver.h"
#include "tests/support/RtfGolden.h"
#include "tests/support/RtfReader.h"
#include "tests/support/TranslatorTables.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_exp_exporter.h"

using enum ExportRequest;

namespace {

namespace fs = std::filesystem;

// Both a driver's target and an index into kTestExporters, whose descriptor the factory test takes
// from this row.
constexpr int32_t kRTFTarget = 0;

// The path is built from QB_SOURCE_DIR, so the golden files are found whatever folder the tests
// are started from.
void ExpectGolden(const std::string& name, const std::string& bytes) {
  ExpectGoldenFile(std::string(QB_SOURCE_DIR) + "/tests/translators/data/" + name, bytes);
}

// The cast is unchecked: it holds because the drivers passed here are made with kRTFTarget. The
// tests call it from afterRequest callbacks, while a run is under way and the instance exists.
CRTFExporter* Exporter(ExportDriver& driver) { return static_cast<CRTFExporter*>(driver.Instance()); }

// An item travels as ordinary text of one unit, its code, and txtData carries its argument:
// kNoteSeparator for a special character, NamedStoryData(3) for a reference. Left at 0, a
// reference names no story and takes the next one in order.
ExportRun Item(UniChar unit, int32_t txtData = 0) {
  ExportRun run(std::u16string(1, char16_t(unit)));
  run.form.txtData = txtData;
  return run;
}

// Sets the kind and the runs; storyNumber, storyType, storyMark and storyName keep their defaults,
// and a test that needs them fills them in before AddStory.
ExportStory Story(int16_t kind, std::vector<ExportRun> runs) {
  ExportStory story;
  story.kind = kind;
  story.runs = std::move(runs);
  return story;
}

// Reads the output and checks what every written file must hold.
RtfReader ReadOutput(ExportDriver& driver) {
  // EXPECT is used because ASSERT cannot return from a function with a result. A malformed output
  // is therefore recorded as a failure, and the caller still gets a reader to go on with.
  RtfReader reader(driver.Output());
  EXPECT_TRUE(reader.Ok()) << reader.ProblemText() << driver.Output();
  return reader;
}

TEST(RtfExporter, StreamsEachParagraphOnceTheNextBegins) {
  ExportDriver driver(kRTFTarget);
  driver.AddMainText({u"one\r", u"two\r", u"three\r"});
  std::vector<std::string> bodies;
  // An ASSERT in these callbacks leaves the callback alone, not the test. The checks after Run
  // still execute, so the snapshots are compared as a whole below.
  driver.afterRequest = [&](ExportRequest code, int16_t status) {
    ASSERT_EQ(status, 0);
    CRTFExporter* exporter = Exporter(driver);
    if (code != kEndDocument) {
      // Until kEndDocument the output stays empty; the paragraphs gather in the body file
      // meanwhile.
      EXPECT_EQ(driver.Output(), "") << "request " << int(code);
    }
    if (code == kNextRun || code == kEndMainStory) {
      // The body file gathers its writes: what it was handed is read with them.
      CFile* body = exporter->rtfFile->BodyFile();
      // The bytes are read back through the file's path, so anything still buffered in the CFile
      // would be missed without the flush.
      ASSERT_EQ(body->Flush(), 0);
      // The body file holds a fragment without its enclosing group; the added braces make it one
      // complete group that the reader can parse.
      bodies.push_back(RtfReader("{" + ReadFileBytes(body->FullPath()) + "}").BodyText());
    }
  };
  ASSERT_EQ(driver.Run(), 0);
  // Four snapshots for three runs: a paragraph is written when its successor arrives, so after the
  // first run nothing is there, after the second "one", after the third "one" and "two".
  // kEndMainStory brings out the last paragraph, which has no successor.
  EXPECT_EQ(bodies, (std::vector<std::string>{"", "one\n", "one\ntwo\n", "one\ntwo\nthree\n"}));
  RtfReader reader = ReadOutput(driver);
  EXPECT_EQ(reader.BodyText(), "one\ntwo\nthree\n");
  EXPECT_EQ(reader.Count("pard"), 3);
  // The last "}\r\n" must start three bytes before the end, so nothing follows the closing brace
  // but its line end.
  EXPECT_EQ(driver.Output().rfind("}\r\n"), driver.Output().size() - 3);
}

TEST(RtfExporter, AnEmptyBodyIsTheHeaderAndTheClosingBrace) {
  ExportDriver driver(kRTFTarget);
  driver.AddStory(Story(kMainStory, {}));
  ASSERT_EQ(driver.Run(), 0);
  // Times in the output would differ from run to run, so they are replaced by fixed ones before
  // the bytes are compared with the stored file.
  ExpectGolden("rtf-empty-body.rtf", WithFixedTimes(driver.Output()));
  ReadOutput(driver);
}

TEST(RtfExporter, NotesAreWrittenAtTheirReferencesInArrivalOrder) {
  ExportDriver driver(kRTFTarget);
  driver.AddStory(Story(kFootnoteStory, {Item(kFootnoteMarkItem), ExportRun(u" first")}));
  driver.AddStory(Story(kFootnoteStory, {Item(kFootnoteMarkItem), ExportRun(u" second")}));
  // One reference for two held notes, and it names neither: it takes the note that arrived first,
  // and the second note must not show up anywhere in the output.
  driver.AddStory(Story(kMainStory, {ExportRun(u"a"), Item(kFootnoteReferenceItem), ExportRun(u"b\r")}));
  ASSERT_EQ(driver.Run(), 0);
  RtfReader reader = ReadOutput(driver);
  EXPECT_EQ(reader.BodyText(), "ab\n");
  EXPECT_EQ(reader.DestinationTexts("footnote"), (std::vector<std::string>{" first"}));
  EXPECT_EQ(driver.Output().find("second"), std::string::npos);
  // The reference mark and the note's own mark.
  EXPECT_EQ(reader.Count("chftn"), 2);
}

// Each reference writes the note or comment stored with the number it names,
// whatever the order of the stories: an empty note where none is held under
// that number or it was written already (a comment then nothing), the next
// one in order where it names none, and a story named by no reference nowhere.
TEST(RtfExporter, ReferencesWriteTheStoriesTheyName) {
  struct Case {
    const char* name;
    int16_t kind;                   // of the stories, " s0", " s2" and " s3", stored under 0, 2 and 3
    std::vector<int32_t> named;     // NamedStory of each reference, in the text's order
    std::vector<std::string> held;  // what stands at each reference
  };
  // A reference names a story by its number plus one: 4 stands for the story stored under 3, and 1
  // for the one under 0. Number 1 is left unused, so a reference to 2 finds nothing. In the last
  // case three references give just two annotations.
  const Case cases[] = {
      {"footnotes out of order", kFootnoteStory, {4, 1}, {" s3", " s0"}},
      {"endnotes out of order", kEndnoteStory, {3, 1, 4}, {" s2", " s0", " s3"}},
      {"a footnote missing and one named twice", kFootnoteStory, {2, 3, 3}, {"", " s2", ""}},
      {"a number past the stored ones", kFootnoteStory, {kMissingStory, 0x7FFF, 1}, {"", "", " s0"}},
      {"names none: the next not yet written",
       kFootnoteStory,
       {3, kNoStoryNamed, kNoStoryNamed},
       {" s2", " s0", " s3"}},
      {"comments out of order", kCommentStory, {4, 3, 1}, {" s3\n", " s2\n", " s0\n"}},
      {"a comment named twice stands once", kCommentStory, {3, 3, 2}, {" s2\n", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportDriver driver(kRTFTarget);
    // The gap at 1 keeps stored numbers apart from arrival positions: the story under 2 is the
    // second to arrive, so a look-up by position would write the wrong text.
    for (int32_t number : {0, 2, 3}) {
      ExportStory story = Story(c.kind, {ExportRun(u" s" + std::u16string(1, char16_t(u'0' + number)))});
      story.storyNumber = number;
      driver.AddStory(story);
    }
    // The reference item must match the kind of the stories, since footnotes, endnotes and
    // comments each have an item of their own.
    const ItemCode item = c.kind == kFootnoteStory  ? kFootnoteReferenceItem
                          : c.kind == kEndnoteStory ? kEndnoteReferenceItem
                                                    : kCommentReferenceItem;
    std::vector<ExportRun> runs;
    for (int32_t named : c.named) {
      // An "r" stands before each reference, so two references must read back as "rr" and a line
      // end. Note text that leaked into the body would break that.
      runs.push_back(ExportRun(u"r"));
      runs.push_back(Item(item, NamedStoryData(named)));
    }
    runs.push_back(ExportRun(u"\r"));
    driver.AddStory(Story(kMainStory, runs));
    ASSERT_EQ(driver.Run(), 0);
    RtfReader reader = ReadOutput(driver);
    EXPECT_EQ(reader.BodyText(), std::string(c.named.size(), 'r') + "\n");
    // Endnotes are looked for under "footnote" as well, because RTF writes both kinds with that
    // destination; comments stand in "annotation".
    EXPECT_EQ(reader.DestinationTexts(c.kind == kCommentStory ? "annotation" : "footnote"), c.held);
  }
}

// A footnote or endnote story typed as a separator is the document's
// separator group of its kind, the first of each kind alone, among the
// document properties; it is no note that a reference takes, not even one
// that names none.
TEST(RtfExporter, SeparatorStoriesAreTheSeparatorGroupsAndNoNotes) {
  ExportDriver driver(kRTFTarget);
  struct Held {
    int16_t kind;
    int32_t type;
    ExportRun run;
  };
  // The second footnote separator must be dropped, being a repeat of its kind, while the endnote
  // separator is kept beside the footnote one. The plain note comes last, so the reference below
  // must pass over three footnote stories before it.
  const Held held[] = {
      {kFootnoteStory, kSeparatorNote, Item(kSpecialCharItem, kNoteSeparator)},
      {kFootnoteStory, kSeparatorNote, ExportRun(u"second")},
      {kFootnoteStory, kContinuationSeparatorNote, Item(kSpecialCharItem, kNoteContinuationSeparator)},
      {kEndnoteStory, kSeparatorNote, Item(kSpecialCharItem, kNoteSeparator)},
      {kFootnoteStory, kPlainNote, ExportRun(u" note")},
  };
  int32_t number = 0;
  for (const Held& h : held) {
    ExportStory story = Story(h.kind, {h.run});
    story.storyType = h.type;
    // The numbers run on across both kinds, so the plain note is stored under 4. The reference
    // names no number and must find it by being the first footnote that is not a separator.
    story.storyNumber = number++;
    driver.AddStory(story);
  }
  driver.AddStory(Story(kMainStory, {ExportRun(u"a"), Item(kFootnoteReferenceItem), ExportRun(u"b\r")}));
  ASSERT_EQ(driver.Run(), 0);
  const std::string output = driver.Output();
  RtfReader reader = ReadOutput(driver);
  // The group offsets compared below mean something only if the whole output was parsed, so the
  // test stops here otherwise.
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.DestinationTexts("footnote"), (std::vector<std::string>{" note"}));
  std::vector<std::string> groups;
  for (const RtfGroup& group : reader.Groups())
    if (group.destination.find("ftnsep") != std::string::npos) {
      groups.push_back(group.destination);
      // A group that ends before the first \sectd lies among the document properties, ahead of the
      // first section.
      EXPECT_LT(group.end, output.find("\\sectd")) << group.destination;
    }
  EXPECT_EQ(groups, (std::vector<std::string>{"ftnsep", "ftnsepc", "aftnsep"}));
  EXPECT_EQ(output.find("second"), std::string::npos);
  // One mark from the footnote separator and one from the endnote separator. The continuation mark
  // is a control word of its own and is counted separately.
  EXPECT_EQ(reader.Count("chftnsep"), 2);
  EXPECT_EQ(reader.Count("chftnsepc"), 1);
}

TEST(RtfExporter, ACommentIsWrittenAtItsReference) {
  ExportDriver driver(kRTFTarget);
  // Author numbers count from 1: the mark's revision author and the comment's storyType are both
  // 1, and both lead to "Ann".
  driver.Block()->authors->Add("Ann");
  ExportRun mark = Item(kSpecialCharItem, kCommentMark);
  mark.form.revision.author = 1;
  ExportStory comment = Story(kCommentStory, {mark, ExportRun(u"said")});
  // The comment's author, identifier, date and initials.
  comment.storyType = 1;
  comment.storyMark = 8;
  // Two values share the name, split at the space: "12345" is expected in atndate and "AN" in
  // atnid. The storyMark of 8 comes back as atnref.
  comment.storyName = "12345 AN";
  driver.AddStory(comment);
  driver.AddStory(Story(kMainStory, {ExportRun(u"x"), Item(kCommentReferenceItem), ExportRun(u"y\r")}));
  ASSERT_EQ(driver.Run(), 0);
  RtfReader reader = ReadOutput(driver);
  EXPECT_EQ(reader.BodyText(), "xy\n");
  EXPECT_EQ(reader.DestinationTexts("annotation"), (std::vector<std::string>{"said\n"}));
  EXPECT_EQ(reader.DestinationTexts("atnauthor"), (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(reader.DestinationTexts("atnid"), (std::vector<std::string>{"AN"}));
  EXPECT_EQ(reader.DestinationTexts("atnref"), (std::vector<std::string>{"8"}));
  EXPECT_EQ(reader.DestinationTexts("atndate"), (std::vector<std::string>{"12345"}));
  EXPECT_EQ(reader.Count("chatn"), 1);
}

// Text box stories are found by their exact name, the first of a name
// winning, also for those held after an earlier look-up.
TEST(RtfExporter, TextBoxStoriesAreFoundByTheirNameAsTheyArrive) {
  ExportDriver driver(kRTFTarget);
  // The second "A" is the third story. It is held and counted like the others, but a look-up of
  // "A" must go on giving the first.
  const std::vector<std::string> names = {"A", "B", "A", "C"};
  for (const std::string& name : names) {
    ExportStory box = Story(kGraphicStory, {ExportRun(u"boxed\r")});
    box.storyName = name;
    driver.AddStory(box);
  }
  driver.AddMainText({u"main\r"});
  int32_t ended = 0;
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    if (code != kEndGraphicStory) return;
    CRTFGraphicArray* graphics = Exporter(driver)->graphics;
    ASSERT_NE(graphics, nullptr);
    ended++;
    // Each box is in the array by the time its end request has been answered, so the count keeps
    // step with the stories ended.
    ASSERT_EQ(graphics->GetCount(), ended);
    struct Case {
      const char* name;
      int32_t index;  // the story found, 1-based; 0 for none
    } cases[] = {{"A", 1}, {"B", ended >= 2 ? 2 : 0}, {"C", ended >= 4 ? 4 : 0}, {"a", 0}, {"", 0}};
    // Some look-ups are made before their story exists: "C" is missed after the first, second and
    // third story and must be found after the fourth. An index built by an earlier look-up must
    // therefore take in later arrivals.
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(ended));
      CRTFGraphic* found = graphics->FindByName(c.name);
      EXPECT_EQ(found, c.index ? PointerAt<CRTFGraphic>(graphics, c.index) : nullptr);
    }
    EXPECT_EQ(graphics->FindByName(nullptr), nullptr);
  };
  ASSERT_EQ(driver.Run(), 0);
  // Guards against a callback that did not run to its count, in which case the checks inside it
  // would have passed unseen.
  EXPECT_EQ(ended, 4);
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
    // A refusal is answered with the request's own code as status, which tells the driver to send
    // none of that story's runs.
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
  // The type picks the page: 0 the first page, 1 the default or odd pages, 2 the even pages. The
  // mark is the section, so 7 has a first and a default header, and 9 has odd and even headers and
  // a footer.
  driver.AddStory(header(kHeaderStory, 0, 7, u"first"));
  driver.AddStory(header(kHeaderStory, 1, 7, u"default"));
  driver.AddStory(header(kHeaderStory, 1, 9, u"odd"));
  driver.AddStory(header(kHeaderStory, 2, 9, u"even"));
  driver.AddStory(header(kFooterStory, 1, 9, u"foot"));
  driver.AddMainText({u"main\r"});
  // Starting at -1, which differs from both expected answers, makes a callback that was not
  // reached fail the comparisons below.
  int16_t facing7 = -1, facing9 = -1, facing5 = -1;
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    // At the end of the main story the held headers have arrived and the document is still open,
    // so groups written here land in the body.
    if (code != kEndMainStory) return;
    CRTFExporter* exporter = Exporter(driver);
    facing7 = exporter->HasOddEvenHeaders(7);
    facing9 = exporter->HasOddEvenHeaders(9);
    facing5 = exporter->HasOddEvenHeaders(5);
    // The first pass gives headerf and header for 7, then headerr, headerl and footerr for 9, and
    // nothing for 5. Type 1 becomes header in section 7 but headerr in 9, because 9 has odd and
    // even headers.
    for (int32_t section : {7, 9, 5, 7, 9}) {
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
  // A section without stories leaves those in force; the second writing of
  // sections 7 and 9 writes only the groups that differ from those in force:
  // the default header of 7 over the odd one, and the odd one over it again.
  EXPECT_EQ(groups, (std::vector<std::string>{"headerf", "header", "headerr", "headerl", "footerr", "header",
                                              "headerr"}));
  // Held stories stay held: the second writing of the odd header is the same.
  EXPECT_EQ(reader.DestinationTexts("headerr"), (std::vector<std::string>{"odd\n", "odd\n"}));
  EXPECT_EQ(reader.DestinationTexts("header"), (std::vector<std::string>{"default\n", "default\n"}));
  EXPECT_EQ(reader.DestinationTexts("footerr"), std::vector<std::string>{"foot\n"});
  EXPECT_EQ(reader.BodyText(), "main\n");
}

TEST(RtfExporter, AnEvenPageFooterAloneServesOnlyEvenPagesOfFacingDocuments) {
  // Section 4 has an even-page footer and no odd-page one.
  for (const int16_t headers : {0, 2}) {
    SCOPED_TRACE(headers);
    ExportDriver driver(kRTFTarget);
    ExportStory footer = Story(kFooterStory, {ExportRun(u"even")});
    footer.storyType = 2;
    footer.storyMark = 4;
    driver.AddStory(footer);
    driver.AddMainText({u"main\r"});
    driver.Block()->head.headers = headers;
    driver.afterRequest = [&](ExportRequest code, int16_t) {
      if (code != kEndMainStory) return;
      CRTFExporter* exporter = Exporter(driver);
      // One even-page footer does not make the section odd and even, whatever the document says.
      // The group written below therefore depends on the document's own setting.
      EXPECT_EQ(exporter->HasOddEvenHeaders(4), 0);
      exporter->WriteSectionFooters(4, exporter->HasOddEvenHeaders(4));
    };
    ASSERT_EQ(driver.Run(), 0);
    RtfReader reader = ReadOutput(driver);
    EXPECT_TRUE(reader.DestinationTexts("footer").empty());
    EXPECT_EQ(reader.DestinationTexts("footerl"),
              headers == 2 ? std::vector<std::string>{"even\n"} : std::vector<std::string>{});
    EXPECT_EQ(reader.Count("facingp"), headers == 2 ? 1 : 0);
  }
}

TEST(RtfExporter, FieldsNeverEndedAreClosedInTheMainStoryAndInANote) {
  ExportDriver driver(kRTFTarget);
  // The note's field stops after its instruction, with neither separator nor end, while the main
  // story's field has a separator and a result but no end. Both leave groups open that have to be
  // closed for them.
  driver.AddStory(
      Story(kFootnoteStory, {Item(kFootnoteMarkItem), Item(kFieldBeginItem), ExportRun(u"PAGE")}));
  driver.AddStory(Story(
      kMainStory, {ExportRun(u"a"), Item(kFootnoteReferenceItem), ExportRun(u"b\r"), Item(kFieldBeginItem),
                   ExportRun(u"NUMPAGES"), Item(kFieldSeparatorItem), ExportRun(u"2\r")}));
  int32_t openAtEnd = -1;
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    // Read right after kEndDocument has been answered, while the exporter can still be asked; zero
    // means that every group opened in the output was closed.
    if (code == kEndDocument) openAtEnd = Exporter(driver)->rtfFile->OpenGroups(kRTFOutput);
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_EQ(openAtEnd, 0);
  RtfReader reader = ReadOutput(driver);
  // PAGE comes first because the note is written at its reference, in the paragraph ahead of the
  // NUMPAGES field.
  EXPECT_EQ(reader.DestinationTexts("fldinst"), (std::vector<std::string>{"PAGE", "NUMPAGES"}));
  EXPECT_EQ(reader.BodyText(), "ab\n2\n");
}

TEST(RtfExporter, AFormFieldWithRtfCharactersInItsTextsStaysBalanced) {
  ExportDriver driver(kRTFTarget);
  ExportRun begin = Item(kFieldBeginItem);
  begin.form.fieldType = 4;
  // A brace and a backslash are RTF syntax, and the last two bytes are one UTF-8 letter. Written
  // unescaped, the brace would close the group early; the reader must give back the same bytes.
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
  // "20}" is not a plain number, and the control word takes a number, so no maximum length is
  // written at all.
  EXPECT_EQ(reader.Count("ffmaxlen"), 0);
  EXPECT_EQ(reader.BodyText(), "x\n");
}

TEST(RtfExporter, StopLeavesNoOutputAndNoBodyFile) {
  ExportDriver driver(kRTFTarget);
  driver.AddMainText({u"one\r", u"two\r", u"three\r"});
  // The stop comes after the runs have been sent, when paragraphs are already waiting in the body;
  // none of them may reach the output or stay behind in the temporary folder.
  driver.stopBefore = [](ExportRequest code) { return code == kEndMainStory; };
  EXPECT_EQ(driver.Run(), kSilentAbort);
  EXPECT_EQ(driver.Output(), "");
  EXPECT_TRUE(fs::is_empty(driver.TempFolder()));
  EXPECT_EQ(gRTFExporter, nullptr);
}

TEST(RtfExporter, TheBodyFileTakesAFreeNameAndLeavesWithTheExporter) {
  ExportDriver driver(kRTFTarget);
  const std::string taken = driver.TempFolder() + "ktemp_0001";
  // The stream is a temporary, closed at the end of this statement, so the file and its bytes
  // exist before the exporter looks for a free name.
  std::ofstream(taken) << "someone else's";
  driver.AddMainText({u"text\r"});
  std::string bodyPath;
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    if (code != kBeginDocument) return;
    // Made here, as a body past its first block makes it.
    CFile* body = Exporter(driver)->rtfFile->BodyFile();
    ASSERT_EQ(body->Flush(), 0);
    bodyPath = body->FullPath();
  };
  ASSERT_EQ(driver.Run(), 0);
  // With 0001 taken the next number is used. The checks below then see this file removed after the
  // run and the other left with its bytes untouched.
  EXPECT_EQ(bodyPath, driver.TempFolder() + "ktemp_0002");
  EXPECT_FALSE(fs::exists(bodyPath));
  EXPECT_EQ(ReadFileBytes(taken), "someone else's");
  EXPECT_EQ(ReadOutput(driver).BodyText(), "text\n");
}

TEST(RtfExporter, PicturesOfHeldAndStreamedStoriesAreReleasedOnce) {
  ExportDriver driver(kRTFTarget);
  // The picture lives on the test's stack and is shared by three runs, so the exporter must not
  // release this object. The held story has to own another one, which the callback checks by
  // comparing addresses.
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
    // Writing a held story leaves it in place, so the second call writes the caption again. That
    // is why the expected body has it twice, after the main text.
    story->Flush(0);
    story->Flush(0);
    EXPECT_FALSE(story->HoldsWorkingFormats());
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_EQ(ReadOutput(driver).BodyText(), "after\nend\ncaption\ncaption\n");
}

TEST(RtfExporter, TheDriverReportsARowThatDoesNotOpen) {
  // Row 99 opens no translator, so Run must report that itself and send no request.
  ExportDriver absent(99);
  absent.AddMainText({u"text\r"});
  EXPECT_EQ(absent.Run(), kNoTranslatorOpen);
  EXPECT_TRUE(absent.Requests().empty());
}

TEST(RtfExporter, TheFactoryRecordsTheExporterUntilItIsDestroyed) {
  CBaseTranslator* made = NewRTFExporter(kTestExporters[kRTFTarget].descriptor);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(gRTFExporter, made);
  // Dispose takes the address of the pointer. Destroying the exporter must clear the global as
  // well, or it would point at a deleted object.
  Dispose(&made);
  EXPECT_EQ(gRTFExporter, nullptr);
}

TEST(RtfExporter, WithoutAnyRunTheDocumentPropertiesTakeTheBlocksPage) {
  ExportDriver driver(kRTFTarget);
  driver.AddStory(Story(kMainStory, {}));
  bool blocks = false;
  driver.afterRequest = [&](ExportRequest code, int16_t) {
    // Addresses are compared, not contents: the exporter must hand out the block's own page, as no
    // run has brought a section with one.
    if (code == kEndDocument) blocks = Exporter(driver)->FirstSectionPage() == &driver.Block()->page;
  };
  ASSERT_EQ(driver.Run(), 0);
  EXPECT_TRUE(blocks);
}

// --- Headers written again.

// What sets one paragraph of the cases below apart from the default formats.
enum class Paragraph { kPlain, kIndented, kStyled, kBold, kRed, kCell, kSectionEnd, kList, kRestartedList };

constexpr ColorRGB kRedColor = {0xFFFF, 0, 0};

// Each kind is a single run holding a whole paragraph, text and break together. Form and rule
// start from the defaults, so two kinds differ in just the fields set here.
ExportRun ParagraphRun(Paragraph kind) {
  ExportRun run(u"text\r");
  switch (kind) {
    case Paragraph::kPlain:
      break;
    case Paragraph::kIndented:
      run.rule.indentLeft = 720;
      run.rule.spaceAfter = 120;
      break;
    case Paragraph::kStyled:
      run.rule.styleTag = 2;
      run.form.styleTag = 3;
      break;
    case Paragraph::kBold:
      run.form.txtFace = kBoldFace;
      break;
    case Paragraph::kRed:
      run.form.txtFore = kRedColor;
      break;
    case Paragraph::kCell:
      run.text = u"cell";
      // The cell's end item takes the place of the carriage return. With cellOfRow and
      // lastCellOfRow both 1, the cell is the first and last of its row, so each such paragraph is
      // a complete row.
      run.text.push_back(char16_t(kCellEndItem));
      run.rule.cellOfRow = 1;
      run.rule.lastCellOfRow = 1;
      run.rule.rows.rows = 1;
      break;
    case Paragraph::kSectionEnd:
      run.text = u"end";
      // The section break ends the paragraph in place of the carriage return.
      run.text.push_back(char16_t(kSectionBreakItem));
      run.form.txtData = 2;
      break;
    case Paragraph::kList:
      // The value is the number a list has in the block's listOvrs, as filled by AddTables: 1 here
      // and 4 below, not a position in that array.
      run.rule.level.ls = 1;
      break;
    case Paragraph::kRestartedList:
      run.rule.level.ls = 4;
      break;
  }
  return run;
}

// The tables both writers below read: two colours, and lists 1 and 4 of one
// definition, of which list 4 restarts the numbering.
void AddTables(ParamBlock* block) {
  // The order matters: colours are written as numbers into the colour table, so both writers must
  // get black and red in the same order for their bytes to agree.
  AddColor(&kBlackColor, block);
  AddColor(&kRedColor, block);
  block->listDefs = static_cast<ListDef*>(NewBlock(sizeof(ListDef), __LINE__, "RtfExporterTest"));
  // Fields not set below must read as zero. The cast to void* tells the compiler that clearing the
  // structure bytewise is intended.
  std::memset(static_cast<void*>(block->listDefs), 0, sizeof(ListDef));
  block->listDefs[0].listDefId = 1;
  block->listDefCount = 1;
  block->listOvrs = static_cast<ListOvr*>(NewBlock(2 * sizeof(ListOvr), __LINE__, "RtfExporterTest"));
  std::memset(static_cast<void*>(block->listOvrs), 0, 2 * sizeof(ListOvr));
  block->listOvrs[0] = {1, 1, 0, {}, {}};
  // Refers to definition 1 like the entry before it, but under list number 4 and with one level
  // override, which restarts the numbering.
  block->listOvrs[1] = {1, 4, 1, {1}, {}};
  block->listOvrCount = 2;
}

std::string DocumentOf(const std::vector<Paragraph>& paragraphs) {
  ExportDriver driver(kRTFTarget);
  AddTables(driver.Block());
  ExportStory story = Story(kMainStory, {});
  for (Paragraph kind : paragraphs) story.runs.push_back(ParagraphRun(kind));
  driver.AddStory(story);
  EXPECT_EQ(driver.Run(), 0);
  return driver.Output();
}

// The bytes of one paragraph's two headers, kept apart because the document repeats the run header
// alone before the break.
struct Headers {
  std::string paragraph;
  std::string run;
};

// The headers of those paragraphs formatted one after the other by a writer
// of their own, in the order the document writes them.
std::vector<Headers> FormattedHeaders(const std::vector<Paragraph>& paragraphs) {
  // The driver is not run here; it supplies the block and the output file for a CRTFFile used
  // directly.
  ExportDriver driver(kRTFTarget);
  AddTables(driver.Block());
  CFile* output = driver.NewOutputFile("rtf");
  CRTFFile* writer = new CRTFFile(driver.Block(), output);
  // Sends what the writer produces straight to the output file, where take() reads it back.
  writer->target = kRTFOutput;
  std::vector<Headers> headers;
  size_t written = 0;
  // Gives the bytes added since the last call: if 40 bytes were there before and 65 are now, it
  // returns the last 25 and remembers 65. The flush must come first, because the output is read
  // from the file.
  auto take = [&] {
    output->Flush();
    const std::string all = driver.Output();
    std::string piece = all.substr(written);
    written = all.size();
    return piece;
  };
  // One writer goes through the paragraphs in order, so whatever it carries over from one to the
  // next is carried as in the document.
  for (Paragraph kind : paragraphs) {
    const ExportRun run = ParagraphRun(kind);
    Headers header;
    writer->WriteParagraphProperties(&run.rule, 0);
    header.paragraph = take();
    writer->WriteCharacterProperties(&run.form, 0);
    header.run = take();
    headers.push_back(header);
  }
  // The writer goes first, since it was made to write into the output file.
  Dispose(&writer);
  Dispose(&output);
  return headers;
}

struct HeaderCase {
  const char* name;
  std::vector<Paragraph> paragraphs;
};

// Has no members; it gives these cases a suite with a parameter type of its own.
class RtfHeadersWrittenAgain : public ::testing::TestWithParam<HeaderCase> {};

// Each paragraph is two buffers, its text and its break: the paragraph header
// and the run header, then the text's group, then the run header again (after
// the row definition that each buffer of a cell has).
TEST_P(RtfHeadersWrittenAgain, GiveTheBytesTheyAreFormattedTo) {
  const std::vector<Paragraph>& paragraphs = GetParam().paragraphs;
  const std::string document = DocumentOf(paragraphs);
  const std::vector<Headers> headers = FormattedHeaders(paragraphs);
  ASSERT_EQ(headers.size(), paragraphs.size());
  size_t at = 0;
  for (size_t i = 0; i < headers.size(); i++) {
    // The search goes on from the previous paragraph's second run header, past its \pard, so each
    // pass finds the next paragraph.
    at = document.find("\\pard", at);
    ASSERT_NE(at, std::string::npos) << i << document;
    const std::string& paragraph = headers[i].paragraph;
    const std::string& run = headers[i].run;
    EXPECT_EQ(document.substr(at, paragraph.size() + run.size()), paragraph + run) << i;
    // The first closing brace after the two headers ends the text's group; adding 1 gives the
    // position just behind it, where the break's buffer begins.
    const size_t closed = document.find('}', at + paragraph.size() + run.size()) + 1;
    // In a cell a row definition stands between the text's group and the second run header. The
    // search jumps to its \cellx, and the header must start right behind the space that ends that
    // word's number.
    const size_t second = paragraphs[i] == Paragraph::kCell ? document.find("\\cellx", closed) : closed;
    ASSERT_NE(second, std::string::npos) << i << document;
    EXPECT_EQ(document.find(run, second),
              paragraphs[i] == Paragraph::kCell ? document.find(' ', second) + 1 : second)
        << i << document;
    at = second;
  }
  // No further \pard may follow, so the document has exactly as many paragraph headers as the case
  // has paragraphs.
  EXPECT_EQ(document.find("\\pard", at), std::string::npos) << document;
  RtfReader reader(document);
  EXPECT_TRUE(reader.Ok()) << reader.ProblemText() << document;
}

using enum Paragraph;

// The sequences return to a format after another has come between, or repeat it at once, so a
// header written again is met in both situations. The names become parts of test names, for which
// GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfHeadersWrittenAgain,
    ::testing::Values(HeaderCase{"OneFormatThroughout", {kPlain, kPlain, kPlain, kPlain}},
                      HeaderCase{"AfterOtherProperties", {kPlain, kIndented, kPlain, kIndented, kIndented}},
                      HeaderCase{"AcrossAStyleChange", {kPlain, kStyled, kStyled, kPlain, kStyled}},
                      HeaderCase{"RunFormatsThatAlternate",
                                 {kBold, kPlain, kRed, kBold, kRed, kPlain, kBold}},
                      HeaderCase{"AfterATable", {kPlain, kCell, kCell, kPlain, kCell, kPlain}},
                      HeaderCase{"PairsThatComeBack",
                                 {kPlain, kBold, kPlain, kIndented, kPlain, kStyled, kPlain, kList, kPlain}},
                      HeaderCase{"AfterASectionEnd", {kPlain, kSectionEnd, kPlain, kSectionEnd, kPlain}},
                      HeaderCase{"ListsThatNumberOn", {kList, kList, kRestartedList, kList, kPlain, kList}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Runs whose block keeps the formats of the run before take the records that
// run was given, without comparing them; what they write must not change.
struct KeptCase {
  const char* name;
  std::vector<ExportRun> runs;
};

// Size belongs to the form and indent to the rule, so a case can change one and keep the other.
ExportRun Sized(std::u16string text, int16_t size, int16_t indent = 0) {
  ExportRun run(std::move(text));
  run.form.txtSize = size;
  run.rule.indentLeft = indent;
  return run;
}

// The main story of those runs, each saying what the engine would say of its
// formats: kept where they are the bytes of the run sent before.
std::string KeptDocument(std::vector<ExportRun> runs, bool kept) {
  // With kept false the loop does not start, and no run is flagged. It begins at 1 because the
  // first run has no predecessor.
  for (size_t i = 1; kept && i < runs.size(); i++) {
    const ExportRun& before = runs[i - 1];
    ExportRun& run = runs[i];
    // The flags promise equal bytes, so whole structures are compared. For sizes 20, 30, 30 with
    // equal rules, the second run keeps its rule alone and the third keeps both, although the
    // second made no buffer. Setting keptFormats touches neither form nor rule, so later
    // comparisons are unaffected.
    if (std::memcmp(&run.form, &before.form, sizeof(Form)) == 0) run.keptFormats |= kKeptForm;
    if (std::memcmp(&run.rule, &before.rule, sizeof(Rule)) == 0) run.keptFormats |= kKeptRule;
  }
  ExportDriver driver(kRTFTarget);
  driver.AddStory(Story(kMainStory, std::move(runs)));
  EXPECT_EQ(driver.Run(), 0);
  return driver.Output();
}

class RtfKeptFormats : public ::testing::TestWithParam<KeptCase> {};

TEST_P(RtfKeptFormats, WriteWhatComparedFormatsWrite) {
  const std::string compared = KeptDocument(GetParam().runs, false);
  // The runs are passed by value, so this call starts from unflagged copies and differs from the
  // one above in the flags alone.
  const std::string kept = KeptDocument(GetParam().runs, true);
  EXPECT_EQ(kept, compared);
  RtfReader reader(kept);
  EXPECT_TRUE(reader.Ok()) << reader.ProblemText() << kept;
}

// The dropped-unit cases change the form or the rule on a run that writes nothing, then keep it on
// the next; taking the last records given would write the older format. The 600 units of the last
// case spread one run over many buffers, each needing the same formats.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfKeptFormats,
    ::testing::Values(
        KeptCase{"OneFormatThroughout", {Sized(u"a\r", 20), Sized(u"b\r", 20), Sized(u"\r", 20)}},
        // The run before made no buffer, so the records last given are older.
        KeptCase{"AfterARunOfDroppedUnits", {Sized(u"a", 20), Sized(u"\x1F", 30), Sized(u"y\r", 30)}},
        KeptCase{"RuleAfterARunOfDroppedUnits",
                 {Sized(u"a\r", 20, 0), Sized(u"\x1F", 20, 720), Sized(u"y\r", 20, 720)}},
        KeptCase{"AcrossParagraphsAndChanges",
                 {Sized(u"a\r", 20), Sized(u"b", 20), Sized(u"c\r", 24, 360), Sized(u"d\r", 24, 360),
                  Sized(u"e\r", 20)}},
        KeptCase{"ALongRunOfManyBuffers", {Sized(u"a", 20), Sized(std::u16string(600, u'x') + u"\r", 20)}}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

}  // namespace
