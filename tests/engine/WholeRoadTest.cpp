// The whole road in process: a batch of .docx files through the conversion
// task, the .docx importer, the intermediate document and the real RTF, TEXT
// and Unicode exporters, to the outputs beside the sources.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>

#include "engine/OTranslatorRegistry.h"
#include "model/OPicture.h"
#include "model/OPictureGif.h"
#include "model/OStorage.h"
#include "tests/engine/RoadTestSupport.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/RtfGolden.h"
#include "tests/support/RtfReader.h"

namespace {

using namespace enginetest;

constexpr int32_t kRtfTarget = 0;
constexpr int32_t kTextTarget = 1;
constexpr int32_t kUnicodeTarget = 2;

std::string Corpus(const std::string& name) {
  return std::string(QB_SOURCE_DIR) + "/../shared/corpus/" + name;
}

// The corpus lies beside the source tree only where the shared folder is there.
#define NEED_CORPUS(name) \
  if (!fs::exists(Corpus(name))) GTEST_SKIP() << "no corpus document " << Corpus(name)

// The files of a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes of a Unicode output without its byte-order mark, as UTF-16 units.
std::u16string Units(const std::string& bytes) {
  std::u16string units;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    units.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
  return units;
}

// Each font entry of the RTF: its name, then its control words but \f.
std::map<std::string, std::vector<std::string>> FontEntries(const RtfReader& rtf) {
  std::map<std::string, std::vector<std::string>> entries;
  for (const RtfGroup& table : rtf.Groups()) {
    if (table.destination != "fonttbl") continue;
    for (const RtfGroup& entry : rtf.Groups()) {
      if (entry.depth != table.depth + 1 || entry.begin < table.begin || entry.end > table.end) continue;
      std::vector<std::string> words;
      for (const RtfWord& word : rtf.Words())
        if (word.offset > entry.begin && word.offset < entry.end && word.name != "f")
          words.push_back(word.name + (word.hasParameter ? std::to_string(word.parameter) : ""));
      std::string name = entry.text;
      if (!name.empty() && name.back() == ';') name.pop_back();
      entries[name] = words;
    }
  }
  return entries;
}

// The number of each font entry of the RTF, by its name.
std::map<std::string, int32_t> FontNumbers(const RtfReader& rtf) {
  std::map<std::string, int32_t> numbers;
  for (const RtfGroup& table : rtf.Groups()) {
    if (table.destination != "fonttbl") continue;
    for (const RtfGroup& entry : rtf.Groups()) {
      if (entry.depth != table.depth + 1 || entry.begin < table.begin || entry.end > table.end) continue;
      std::string name = entry.text;
      if (!name.empty() && name.back() == ';') name.pop_back();
      for (const RtfWord& word : rtf.Words())
        if (word.offset > entry.begin && word.offset < entry.end && word.name == "f" && word.hasParameter)
          numbers[name] = word.parameter;
    }
  }
  return numbers;
}

// The font number of each run's text in the body, as "fN:text", in order.
std::vector<std::string> FontedTexts(const std::string& bytes) {
  std::vector<std::string> texts;
  static const std::regex kRun(R"(\\f(\d+)[^{}]*? ([^{}\\]+|\\'[0-9a-f]{2})\})");
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), kRun), end; it != end; ++it)
    texts.push_back("f" + (*it)[1].str() + ":" + (*it)[2].str());
  return texts;
}

class WholeRoad : public RoadTest {
 protected:
  void SetUp() override {
    SetUpRoad(11, 12);
    // Outputs open with an application of the preferences, whose starts the
    // platform layer records.
    application = home.Join("bin") + "/";
    WriteFile(application + "reader", "#!/bin/sh\n");
    chmod((application + "reader").c_str(), 0755);
    CToUniName(&shell.settings.openApplication, "reader");
    std::strcpy(shell.settings.openApplicationFolder, application.c_str());
    shell.settings.openMode = 2;
  }

  // A fixture package under docs.
  std::string Fixture(const std::string& folder, const std::string& name) {
    std::string packed =
        packages.PackFolder(std::string(QB_SOURCE_DIR) + "/tests/fixtures/docx/" + folder, name);
    fs::copy_file(packed, docs + name, fs::copy_options::overwrite_existing);
    return docs + name;
  }
  std::string Copy(const std::string& source, const std::string& name) {
    fs::copy_file(source, docs + name, fs::copy_options::overwrite_existing);
    return docs + name;
  }
  void Input(const std::string& path) {
    FileRecord record = RecordOf(path);
    inputs.AddRecord(&record, 0);
  }
  int16_t Convert(int32_t target) {
    params.targetIndex = target;
    outputs.RemoveAll();
    launches.clear();
    CFile* log = NewLog();
    params.logFile = log;
    int16_t status = RunImportTask(&params, 0);
    params.logFile = nullptr;
    Dispose(&log);
    return status;
  }
  // The RTF of a fixture converted alone; empty when the conversion fails.
  std::string FixtureRtf(const std::string& folder) {
    Input(Fixture(folder, folder + ".docx"));
    if (Convert(kRtfTarget) != 0) return "";
    return ReadFile(docs + folder + ".rtf");
  }
  std::vector<std::string> Written() {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= outputs.GetCount(); i++) names.push_back(Text(outputs.GetRecord(i)->name));
    return names;
  }
  // The output documents the recorded starts name, in order.
  std::vector<std::string> Opened() {
    std::vector<std::string> opened;
    for (const ShellLaunch& launch : launches) {
      if (!launch.argv.empty()) opened.push_back(fs::path(launch.argv.back()).filename().string());
    }
    return opened;
  }

  DocxFixture packages;
  std::string application;
};

TEST_F(WholeRoad, EachTargetWritesItsOutputBesideTheSource) {
  Input(Fixture("minimal", "a.docx"));
  Input(Fixture("minimal", "b.docx"));

  EXPECT_EQ(Convert(kRtfTarget), 0);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(Written(), (std::vector<std::string>{"b.rtf", "a.rtf"}));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"a.rtf", "b.rtf"}));
  for (const ShellLaunch& launch : launches) {
    EXPECT_EQ(launch.argv.front(), application + "reader");
  }
  RtfReader rtf(ReadFile(docs + "a.rtf"));
  EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
  // The link is a field of its own.
  EXPECT_NE(rtf.BodyText().find("Hello, "), std::string::npos) << rtf.BodyText();
  EXPECT_NE(rtf.BodyText().find("world"), std::string::npos) << rtf.BodyText();
  // The intermediate documents went with their files.
  EXPECT_EQ(FilesIn(gTempFolder), std::vector<std::string>{}) << gTempFolder;

  EXPECT_EQ(Convert(kTextTarget), 0);
  EXPECT_EQ(Written(), (std::vector<std::string>{"b.txt", "a.txt"}));
  std::string text = ReadFile(docs + "a.txt");
  EXPECT_NE(text.find("Hello, world"), std::string::npos) << text;

  // A name that is taken gets the first free counter.
  EXPECT_EQ(Convert(kUnicodeTarget), 0);
  EXPECT_EQ(Written(), (std::vector<std::string>{"b1.txt", "a1.txt"}));
  std::string unicode = ReadFile(docs + "a1.txt");
  ASSERT_GE(unicode.size(), 2u);
  EXPECT_EQ(unicode.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(Units(unicode).find(u"Hello, world"), std::u16string::npos);

  EXPECT_EQ(Convert(kRtfTarget), 0);
  EXPECT_EQ(Written(), (std::vector<std::string>{"b1.rtf", "a1.rtf"}));
  EXPECT_EQ(FilesIn(docs), (std::vector<std::string>{"a.docx", "a.rtf", "a.txt", "a1.rtf", "a1.txt", "b.docx",
                                                     "b.rtf", "b.txt", "b1.rtf", "b1.txt"}));
  EXPECT_EQ(FilesIn(gTempFolder), std::vector<std::string>{});
}

TEST_F(WholeRoad, OnlyAnImportKeepsTheIntermediateDocument) {
  Input(Fixture("minimal", "a.docx"));
  EXPECT_EQ(Convert(-1), 0);
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(FilesIn(gTempFolder), std::vector<std::string>{"a.xml"});
  EXPECT_EQ(FilesIn(docs), std::vector<std::string>{"a.docx"});
}

TEST_F(WholeRoad, AFailedExportLeavesNoIntermediateDocument) {
  Input(Fixture("minimal", "a.docx"));
  // Into the source's folder under the source's name, where a folder is in
  // the way: a quiet batch fails the file without asking.
  std::string destination = docs;
  params.destinationFolder = destination.data();
  params.uniqueNames = 0;
  params.quiet = 1;
  fs::create_directories(docs + "a.rtf");
  EXPECT_EQ(Convert(kRtfTarget), 0);
  EXPECT_TRUE(Written().empty());
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(FilesIn(gTempFolder), std::vector<std::string>{});
}

// "Show Intermediate XML": the intermediate document stays in the temporary
// folder only when an application for xml files was started on it; with
// none, it goes when its file ends, as without the option.
TEST_F(WholeRoad, AShownIntermediateDocumentStaysOnlyWhenItWasOpened) {
  shell.settings.showIntermediateXml = 1;
  shell.settings.openMode = 0;
  Input(Fixture("minimal", "shown.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  EXPECT_EQ(Written(), std::vector<std::string>{"shown.rtf"});
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(FilesIn(gTempFolder), std::vector<std::string>{});

  RegisterViewer("application/xml", "*.xml");
  inputs.RemoveAll();
  Input(docs + "shown.docx");
  ASSERT_EQ(Convert(kRtfTarget), 0);
  ASSERT_EQ(Opened(), std::vector<std::string>{"shown.xml"});
  EXPECT_EQ(FilesIn(gTempFolder), std::vector<std::string>{"shown.xml"});
  fs::remove(std::string(gTempFolder) + "shown.xml");
}

// The application started on the intermediate document finds it whole, as
// an import alone leaves it, though the export reads the document from memory.
TEST_F(WholeRoad, AShownIntermediateDocumentHoldsWhatAnImportAloneLeaves) {
  Input(Fixture("minimal", "shown.docx"));
  ASSERT_EQ(Convert(-1), 0);
  std::string kept = std::string(gTempFolder) + "shown.xml";
  // Each import draws its own unique numbers.
  auto masked = [](const std::string& xml) {
    return std::regex_replace(xml, std::regex("(uniqueBits|UniqueID)=\"[0-9]+\""), "$1=\"\"");
  };
  std::string imported = masked(ReadFile(kept));
  fs::remove(kept);
  ASSERT_NE(imported.find("<Root_Storage><SHEET_0><mainStory"), std::string::npos) << imported;

  shell.settings.showIntermediateXml = 1;
  shell.settings.openMode = 0;
  RegisterViewer("application/xml", "*.xml");
  ASSERT_EQ(Convert(kRtfTarget), 0);
  ASSERT_EQ(Opened(), std::vector<std::string>{"shown.xml"});
  std::string shown = masked(ReadFile(kept));
  EXPECT_TRUE(shown == imported) << shown.size() << " bytes shown, " << imported.size() << " imported";
  RtfReader rtf(ReadFile(docs + "shown.rtf"));
  EXPECT_NE(rtf.BodyText().find("Hello, "), std::string::npos) << rtf.BodyText();
  fs::remove(kept);
}

// Corpus documents with a table and with footnotes, and our own sample with
// both, reach every target with their text; the RTF holds the note.
TEST_F(WholeRoad, CorpusDocumentsKeepTheirTextAndNotes) {
  struct Case {
    std::string source;
    std::string name;
    std::vector<std::string> body;  // texts of the main story
    std::string note;               // text of a footnote, empty for none
  };
  const Case cases[] = {
      {Corpus("mam-tables.docx"), "tables", {"Above", "Top left", "Bottom right", "Below"}, ""},
      {Corpus("mam-footnotes.docx"), "footnotes", {"Ouch"}, "A tachyon walks into a bar."},
      {std::string(QB_SOURCE_DIR) + "/samples/Sample.docx",
       "sample",
       {"A sample for Quillbarrow", "Kettles boil water.", "Apples", "The end of the sample."},
       "A footnote of the sample."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the corpus the sample alone makes the road.
    if (!fs::exists(c.source)) continue;
    inputs.RemoveAll();
    Input(Copy(c.source, c.name + ".docx"));
    ASSERT_EQ(Convert(kRtfTarget), 0);
    EXPECT_TRUE(Alerts().empty());
    RtfReader rtf(ReadFile(docs + c.name + ".rtf"));
    EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
    for (const std::string& text : c.body) {
      EXPECT_NE(rtf.BodyText().find(text), std::string::npos) << text;
    }
    if (!c.note.empty()) {
      std::vector<std::string> notes = rtf.DestinationTexts("footnote");
      ASSERT_FALSE(notes.empty());
      EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
    }

    ASSERT_EQ(Convert(kTextTarget), 0);
    std::string text = ReadFile(docs + c.name + ".txt");
    for (const std::string& t : c.body) {
      EXPECT_NE(text.find(t), std::string::npos) << t;
    }

    ASSERT_EQ(Convert(kUnicodeTarget), 0);
    std::u16string units = Units(ReadFile(docs + c.name + "1.txt"));
    for (const std::string& t : c.body) {
      EXPECT_NE(units.find(std::u16string(t.begin(), t.end())), std::u16string::npos) << t;
    }
  }
  EXPECT_EQ(FilesIn(gTempFolder), std::vector<std::string>{});
}

// A table reaches the RTF as a table and the TEXT between its markers.
TEST_F(WholeRoad, CorpusTablesStayTables) {
  NEED_CORPUS("mam-tables.docx");
  Input(Copy(Corpus("mam-tables.docx"), "tables.docx"));
  // Whether the importer hands over table cells shows in the intermediate
  // document, which an import alone keeps.
  ASSERT_EQ(Convert(-1), 0);
  std::string intermediate = ReadFile(std::string(gTempFolder) + "tables.xml");
  fs::remove(std::string(gTempFolder) + "tables.xml");
  ASSERT_FALSE(intermediate.empty());
  ASSERT_NE(intermediate.find("<tableStory"), std::string::npos) << "the importer handed over no table cells";

  ASSERT_EQ(Convert(kRtfTarget), 0);
  RtfReader rtf(ReadFile(docs + "tables.rtf"));
  EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_GT(rtf.Count("cell"), 0);
  EXPECT_GT(rtf.Count("row"), 0);
  EXPECT_NE(rtf.BodyText().find("Top left"), std::string::npos);
  ASSERT_EQ(Convert(kTextTarget), 0);
  std::string text = ReadFile(docs + "tables.txt");
  size_t start = text.find("--- table start ---");
  size_t cell = text.find("Top left");
  size_t end = text.find("--- table end ---");
  EXPECT_NE(start, std::string::npos) << text;
  EXPECT_LT(start, cell);
  EXPECT_LT(cell, end);
}

// Bookmarks, comment-range ends, proofing marks and permissions after the last
// run of a cell or paragraph keep every cell end, row end and paragraph end,
// and the text of every cell, in each target.
TEST_F(WholeRoad, MarksAfterTheLastRunKeepCellsRowsAndParagraphs) {
  Input(Fixture("bookmark-after-last-run", "marks.docx"));
  const std::vector<std::string> texts = {"a1", "a2", "b1", "b2", "after", "end"};
  auto inOrder = [&](const std::string& text) {
    size_t at = 0;
    for (const std::string& t : texts) {
      size_t found = text.find(t, at);
      if (found == std::string::npos) return t;
      at = found + t.size();
    }
    return std::string();
  };

  ASSERT_EQ(Convert(kRtfTarget), 0);
  RtfReader rtf(ReadFile(docs + "marks.rtf"));
  EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_EQ(rtf.Count("cell"), 4);
  EXPECT_EQ(rtf.Count("row"), 2);
  EXPECT_EQ(inOrder(rtf.BodyText()), "") << rtf.BodyText();
  std::string body = rtf.BodyText();
  EXPECT_NE(body.find("after"), std::string::npos);
  EXPECT_GE(rtf.Count("par"), 2) << "the paragraphs after the table end with theirs";
  EXPECT_EQ(rtf.DestinationTexts("bkmkstart"), (std::vector<std::string>{"_GoBack", "last"}));

  ASSERT_EQ(Convert(kTextTarget), 0);
  std::string text = ReadFile(docs + "marks.txt");
  EXPECT_EQ(inOrder(text), "") << text;
  EXPECT_NE(text.find("after\r\nend"), std::string::npos) << text;
}

// Bookmarks that start or end at one place keep their own names through the
// intermediate document, so that the references to them find them.
TEST_F(WholeRoad, BookmarksAtOnePlaceKeepTheirOwnNames) {
  const std::string bytes = FixtureRtf("bookmarks-one-place");
  ASSERT_FALSE(bytes.empty());
  RtfReader rtf(bytes);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_EQ(rtf.DestinationTexts("bkmkstart"),
            (std::vector<std::string>{"_Toc100", "_Ref200", "outer", "inner"}))
      << bytes;
  EXPECT_EQ(rtf.DestinationTexts("bkmkend"),
            (std::vector<std::string>{"_Toc100", "_Ref200", "outer", "inner"}))
      << bytes;
  const std::vector<std::string> instructions = rtf.DestinationTexts("fldinst");
  ASSERT_EQ(instructions.size(), 2u) << bytes;
  EXPECT_NE(instructions[0].find("REF _Ref200 "), std::string::npos) << instructions[0];
  EXPECT_NE(instructions[1].find("PAGEREF _Ref200 "), std::string::npos) << instructions[1];
}

// The generator is seeded from the clock's year, second and hour. Whatever
// second and hour a run starts at, a table of contents (a field of links, each
// ending with the page reference inside it) and a header with marks and a field
// convert to the same RTF, in which every field ends where it ends.
TEST_F(WholeRoad, ADocumentConvertsAlikeWhateverTheClockSeeds) {
  const std::string source = Fixture("toc-header-anchors", "toc.docx");
  std::string first;
  for (int hour = 0; hour < 24; hour++) {
    for (int second = 0; second <= 60; second++) {
      std::tm local{};
      local.tm_year = 126;
      local.tm_hour = hour;
      local.tm_sec = second;
      Dispose(&gRandom);
      gRandom = new CRandom(local);
      inputs.RemoveAll();
      Input(source);
      ASSERT_EQ(Convert(kRtfTarget), 0);
      const std::string bytes = WithFixedTimes(ReadFile(docs + "toc.rtf"));
      fs::remove(docs + "toc.rtf");
      if (first.empty()) first = bytes;
      ASSERT_EQ(bytes, first) << "seeded at hour " << hour << ", second " << second;
    }
  }
  RtfReader rtf(first);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  // The contents field, twelve links and their page references, and the
  // header's page field and link.
  const std::vector<std::string> instructions = rtf.DestinationTexts("fldinst");
  ASSERT_EQ(instructions.size(), 27u) << first;
  EXPECT_EQ(
      std::count_if(instructions.begin(), instructions.end(),
                    [](const std::string& text) { return text.find("PAGEREF _Toc") != std::string::npos; }),
      12);
  // The chapters follow the contents: no field's result holds them.
  for (const std::string& result : rtf.DestinationTexts("fldrslt"))
    EXPECT_EQ(result.find("Text of chapter"), std::string::npos) << result;
  EXPECT_NE(rtf.BodyText().find("Chapter 12\nText of chapter 12.\n"), std::string::npos) << rtf.BodyText();
}

// Sections that name the same header and footer parts: once the
// intermediate tree is large, their stories are stored as one text, and the
// RTF target holds one copy of each. Every target writes the same bytes as
// when each section's stories are stored and held apart, and each section
// still has its own header and footer.
TEST_F(WholeRoad, SectionsNamingOneHeaderWriteAlikeWhenItIsHeldOnce) {
  const std::string source = Fixture("sections-sharing-headers", "letters.docx");
  ScopeExit restore([] { SetEntriesKeptAfter(kEntriesKeptAfter); });
  struct Target {
    int32_t index;
    const char* output;
  };
  for (const Target target : {Target{kRtfTarget, "letters.rtf"}, Target{kTextTarget, "letters.txt"},
                              Target{kUnicodeTarget, "letters.txt"}}) {
    SCOPED_TRACE(target.index);
    std::string bytes[2];
    for (int kept = 0; kept < 2; kept++) {
      SetEntriesKeptAfter(kept ? 0 : kEntriesKeptAfter);
      inputs.RemoveAll();
      Input(source);
      ASSERT_EQ(Convert(target.index), 0);
      bytes[kept] = WithFixedTimes(ReadFile(docs + target.output));
      fs::remove(docs + target.output);
    }
    ASSERT_FALSE(bytes[0].empty());
    EXPECT_EQ(bytes[1], bytes[0]);
    if (target.index != kRtfTarget) continue;
    RtfReader rtf(bytes[1]);
    ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
    // Each group is written where the one in force from the section before
    // differs: the letterhead, the first page and the footer in the first
    // section, the first page's text as the third's header, and the
    // letterhead again in the fourth, with its first page, which a section
    // that shows a first page writes always.
    const std::string letterhead = "Harrow & Quill letterhead\n12 Market Street, Barrowford\n";
    const std::string first = "Harrow & Quill first page\n";
    EXPECT_EQ(rtf.DestinationTexts("header"), (std::vector<std::string>{letterhead, first, letterhead}));
    EXPECT_EQ(rtf.DestinationTexts("headerf"), (std::vector<std::string>{first, first}));
    const std::vector<std::string> footers = rtf.DestinationTexts("footer");
    ASSERT_EQ(footers.size(), 1u) << bytes[1];
    EXPECT_NE(footers[0].find("Page "), std::string::npos) << footers[0];
    EXPECT_EQ(rtf.DestinationTexts("bkmkstart").size(), 2u);
    // What each section shows.
    const std::vector<std::map<std::string, std::string>> sections = rtf.SectionStories();
    ASSERT_EQ(sections.size(), 4u) << bytes[1];
    const std::string headers[] = {letterhead, letterhead, first, letterhead};
    for (size_t i = 0; i < sections.size(); i++) {
      EXPECT_EQ(sections[i].at("header"), headers[i]) << i;
      EXPECT_EQ(sections[i].at("headerf"), first) << i;
      EXPECT_EQ(sections[i].at("footer"), footers[0]) << i;
    }
  }
}

// Sections whose headers are A, A, B, none, A and an empty one (with footers,
// a first-page and an even header beside them): a section writes the header
// or footer of a kind only where it differs from the one in force from the
// section before, and a reader still shows each section its own.
TEST_F(WholeRoad, ASectionWritesOnlyTheHeadersThatDifferFromThoseInForce) {
  const std::string rtf = FixtureRtf("sections-headers-in-force");
  ASSERT_FALSE(rtf.empty());
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.BodyText(),
            "Section one, first page\nSection one, second page\nSection two\nSection three\nSection four\n"
            "Section five, first page\nSection five, second page\nSection six\n");
  struct Shown {
    const char* header;
    const char* footer;
  };
  const Shown shown[] = {
      {"Letterhead A\n", "Footer A\n"}, {"Letterhead A\n", "Footer A\n"}, {"Letterhead B\n", "Footer B\n"},
      {"Letterhead B\n", "Footer B\n"}, {"Letterhead A\n", "Footer A\n"}, {"\n", "Footer A\n"},
  };
  const std::vector<std::map<std::string, std::string>> sections = reader.SectionStories();
  ASSERT_EQ(sections.size(), std::size(shown)) << rtf;
  for (size_t i = 0; i < sections.size(); i++) {
    SCOPED_TRACE(i + 1);
    const std::map<std::string, std::string> expected = {{"header", shown[i].header},
                                                         {"footer", shown[i].footer},
                                                         {"headerf", "First page\n"},
                                                         {"headerl", "Even pages\n"}};
    EXPECT_EQ(sections[i], expected);
  }
  // The first section's four groups; the default header and footer of the
  // third, fifth and sixth (whose footer has no even header beside it, so
  // its word is another); and the first-page header of the fifth, which
  // shows a first page of its own: a reader takes that header from the
  // section alone.
  int headers = 0, footers = 0;
  for (const RtfGroup& group : reader.Groups()) {
    if (group.destination.rfind("header", 0) == 0) headers++;
    if (group.destination.rfind("footer", 0) == 0) footers++;
  }
  EXPECT_EQ(headers, 7) << rtf;
  EXPECT_EQ(footers, 4) << rtf;
  EXPECT_EQ(reader.Count("titlepg"), 2);
  EXPECT_EQ(reader.DestinationTexts("headerf"), (std::vector<std::string>{"First page\n", "First page\n"}));
}

// Sections with title pages: one, two, three (without), four (naming only its
// default header and footer), five (naming only its default header, Memo)
// and six. Word carries the first-page header and footer on to the fourth
// and fifth; a reader that drops them after a section without a title page
// is given them again in the fourth, and the fifth, after one that shows a
// first page, keeps them. The first-page groups are written twice in all.
TEST_F(WholeRoad, FirstPageHeadersAreWrittenWhereAReaderWouldLoseThem) {
  const std::string rtf = FixtureRtf("sections-title-pages");
  ASSERT_FALSE(rtf.empty());
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.DestinationTexts("headerf"),
            (std::vector<std::string>{"First page letterhead\n", "First page letterhead\n"}));
  EXPECT_EQ(reader.DestinationTexts("footerf"),
            (std::vector<std::string>{"First page footer\n", "First page footer\n"}));
  EXPECT_EQ(reader.DestinationTexts("header"),
            (std::vector<std::string>{"Letterhead\n", "Memo\n", "Letterhead\n"}));
  EXPECT_EQ(reader.DestinationTexts("footer"), (std::vector<std::string>{"Page footer\n"}));
  const bool titlePages[] = {true, true, false, true, true, true};
  const char* headers[] = {"Letterhead\n", "Letterhead\n", "Letterhead\n",
                           "Letterhead\n", "Memo\n",       "Letterhead\n"};
  const std::vector<std::map<std::string, std::string>> sections = reader.SectionStories(true);
  ASSERT_EQ(sections.size(), std::size(titlePages)) << rtf;
  for (size_t i = 0; i < sections.size(); i++) {
    SCOPED_TRACE(i + 1);
    std::map<std::string, std::string> expected = {{"header", headers[i]}, {"footer", "Page footer\n"}};
    if (titlePages[i]) {
      expected["headerf"] = "First page letterhead\n";
      expected["footerf"] = "First page footer\n";
    }
    EXPECT_EQ(sections[i], expected);
  }
  EXPECT_EQ(reader.Count("titlepg"), 5);
}

// A letterhead with a logo and a text box, and a footer with a box, that
// every section names: the RTF holds them once, each section showing them.
TEST_F(WholeRoad, ALetterheadWithAPictureAndBoxesIsWrittenOnceForAllItsSections) {
  const std::string logo = DocxFixture::PngOfZeros(120, 60, 4000);
  std::vector<DocxMember> members =
      DocxFixture::ReadFolder(DocxFixture::FixtureFolder("sections-sharing-letterhead"));
  members.push_back({"word/media/logo.png", logo});
  Input(Copy(packages.Pack("letterhead.docx", members), "letterhead.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  const std::string rtf = ReadFile(docs + "letterhead.rtf");
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.DestinationTexts("header").size(), 1u) << rtf;
  EXPECT_EQ(reader.DestinationTexts("footer").size(), 1u) << rtf;
  EXPECT_EQ(reader.Count("pict"), 1) << rtf;
  std::string header;
  EXPECT_TRUE(DocxFixture::PictureBytes(rtf, &header) == logo) << header;
  for (const char* boxed : {"HQ initials", "Registered office"}) {
    const size_t at = rtf.find(boxed);
    ASSERT_NE(at, std::string::npos) << boxed;
    EXPECT_EQ(rtf.find(boxed, at + 1), std::string::npos) << boxed;
  }
  const std::vector<std::map<std::string, std::string>> sections = reader.SectionStories();
  ASSERT_EQ(sections.size(), 6u) << rtf;
  for (const auto& section : sections) {
    EXPECT_NE(section.at("header").find("Harrow & Quill"), std::string::npos) << section.at("header");
    EXPECT_NE(section.at("footer").find("12 Market Street"), std::string::npos) << section.at("footer");
  }
}

// The text targets write no header or footer, and their import takes none,
// unless the stories of that kind are to follow the main story.
TEST_F(WholeRoad, TheTextTargetsTakeHeadersOnlyWhereTheyFollowTheText) {
  const std::string source = Fixture("sections-headers-in-force", "letters.docx");
  for (const int32_t target : {kTextTarget, kUnicodeTarget}) {
    for (const int16_t policy : {int16_t(0), int16_t(3)}) {
      SCOPED_TRACE(testing::Message() << "target " << target << ", policy " << policy);
      shell.settings.storyPolicy[kHeaderStory] = policy;
      shell.settings.storyPolicy[kFooterStory] = policy;
      inputs.RemoveAll();
      Input(source);
      ASSERT_EQ(Convert(target), 0);
      std::string text = ReadFile(docs + "letters.txt");
      fs::remove(docs + "letters.txt");
      if (target == kUnicodeTarget) {
        // Its units, the byte-order mark aside, narrowed: the texts are ASCII.
        std::string narrow;
        for (size_t i = 2; i + 1 < text.size(); i += 2) narrow += text[i] ? text[i] : text[i + 1];
        text = narrow;
      }
      EXPECT_NE(text.find("Section six"), std::string::npos) << text;
      for (const char* story : {"Letterhead A", "Letterhead B", "First page", "Footer B"})
        EXPECT_EQ(text.find(story) != std::string::npos, policy == 3) << story << ": " << text;
    }
  }
}

// A file read for a text target, which writes no picture, has no GIF made
// PNG while it is read; one read for the RTF target has, and its GIFs go out
// as PNGs. The progress reports show what the import does meanwhile.
TEST_F(WholeRoad, OnlyTheRtfTargetHasItsGifsMadePng) {
  const std::string source = Fixture("gif-pictures", "gifs.docx");
  // The batch hands the engine its registry, as the program's does.
  CExporterTable exporters(kExporterRegistry);
  params.exporters = &exporters;
  static std::vector<bool> madePng;
  params.progressCallback = [](int16_t, intptr_t, intptr_t, intptr_t) -> int32_t {
    madePng.push_back(gGifsMadePng);
    return 0;
  };
  for (const int32_t target : {kRtfTarget, kTextTarget, kUnicodeTarget}) {
    SCOPED_TRACE(testing::Message() << "target " << target);
    madePng.clear();
    inputs.RemoveAll();
    Input(source);
    ASSERT_EQ(Convert(target), 0);
    ASSERT_FALSE(madePng.empty());
    EXPECT_EQ(std::count(madePng.begin(), madePng.end(), false) > 0, target != kRtfTarget);
    EXPECT_TRUE(gGifsMadePng);
  }
  params.progressCallback = nullptr;
  params.exporters = nullptr;
  RtfReader rtf(ReadFile(docs + "gifs.rtf"));
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  const std::vector<RtfPicture> pictures = rtf.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  for (const RtfPicture& picture : pictures) EXPECT_EQ(picture.kind, "pngblip");
}

// Links with no run between them stay links of their own through the
// intermediate document.
TEST_F(WholeRoad, LinksSideBySideStayLinksOfTheirOwn) {
  const std::string bytes = FixtureRtf("links-side-by-side");
  ASSERT_FALSE(bytes.empty());
  RtfReader rtf(bytes);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_EQ(rtf.DestinationTexts("fldrslt"), (std::vector<std::string>{"Back", "Next", "One link", "Two"}))
      << bytes;
  EXPECT_EQ(rtf.BodyText(), "BackNext\nOne linkTwo\n");
}

// A line feed inside a text is a blank in every target, and a table before
// the last section stays in its section: no table markers of its own, no
// section around the table.
TEST_F(WholeRoad, TextControlCharactersAndTablesInSectionsReachEveryTarget) {
  struct Case {
    const char* fixture;
    int sections;      // \sect
    int landscape;     // \lndscpsxn
    const char* body;  // the RTF's body text
    const char* text;  // the TEXT output, byte for byte, and the Unicode one's units
  };
  const Case cases[] = {
      {"text-control-characters", 0, 0,
       "Acme Ltd 12 High Street\none two\tthree\ncell text\t\npage 1 of 1\nnoted\n\n",
       "Acme Ltd 12 High Street\r\none two\tthree\r\n\r\n\r\n--- table start ---\r\ncell text\r\n\r\n"
       "--- table end ---\r\n\r\npage 1 of 1\r\nnoted\r\n\r\n"},
      {"table-before-last-section", 1, 1, "Portrait before\nA\tB\t\nPortrait after\nLandscape\n",
       "Portrait before\r\n\r\n\r\n--- table start ---\r\nA\r\nB\r\n\r\n--- table end ---\r\n\r\n"
       "Portrait after\r\n\r\nLandscape\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    inputs.RemoveAll();
    const std::string name = c.fixture;
    Input(Fixture(c.fixture, name + ".docx"));
    ASSERT_EQ(Convert(kRtfTarget), 0);
    const std::string bytes = ReadFile(docs + name + ".rtf");
    RtfReader rtf(bytes);
    ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
    EXPECT_EQ(rtf.Count("sect"), c.sections) << bytes;
    EXPECT_EQ(rtf.Count("lndscpsxn"), c.landscape) << bytes;
    EXPECT_EQ(rtf.BodyText(), c.body) << bytes;

    ASSERT_EQ(Convert(kTextTarget), 0);
    EXPECT_EQ(ReadFile(docs + name + ".txt"), c.text);
    ASSERT_EQ(Convert(kUnicodeTarget), 0);
    const std::string text = c.text;
    EXPECT_EQ(Units(ReadFile(docs + name + "1.txt")), std::u16string(text.begin(), text.end()));
  }
}

// A symbol font's entry says it holds symbols, so that its 8-bit codes are
// read as its symbols; a text font's does not, whatever its name.
TEST_F(WholeRoad, SymbolFontsAreWrittenAsSymbolFonts) {
  const std::string bytes = FixtureRtf("symbol-fonts");
  ASSERT_FALSE(bytes.empty());
  RtfReader rtf(bytes);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  std::map<std::string, std::vector<std::string>> entries = FontEntries(rtf);
  const std::vector<std::string> symbols = {"ftech", "fcharset2"};
  for (const char* name : {"Symbol", "Wingdings 2", "Marks", "Glyphs", "Webdings"})
    EXPECT_EQ(entries[name], symbols) << name << "\n" << bytes;
  EXPECT_EQ(entries["Times New Roman"], (std::vector<std::string>{"froman", "fcharset0"})) << bytes;
  // A known symbol font's name that the list declares a text font.
  EXPECT_EQ(entries["Bookshelf Symbol 7"], (std::vector<std::string>{"froman", "fcharset0"})) << bytes;
  // The symbol is its font's 8-bit code.
  EXPECT_NE(bytes.find("\\'da"), std::string::npos) << bytes;
}

// A symbol font that the font list declares a text font stays a symbol font
// where a symbol or a symbol font's private-use code uses it, so that a
// reader takes its codes as symbols; one that only plain text uses keeps the
// character set the list gives it.
TEST_F(WholeRoad, ASymbolKeepsItsFontASymbolFontWhateverTheListDeclares) {
  const std::string bytes = FixtureRtf("symbol-declared-charset");
  ASSERT_FALSE(bytes.empty());
  RtfReader rtf(bytes);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  std::map<std::string, std::vector<std::string>> entries = FontEntries(rtf);
  const std::vector<std::string> symbols = {"ftech", "fcharset2"};
  EXPECT_EQ(entries["Wingdings"], symbols) << bytes;
  EXPECT_EQ(entries["Webdings"], symbols) << bytes;
  EXPECT_EQ(entries["Wingdings 3"], (std::vector<std::string>{"froman", "fcharset0"})) << bytes;
  // Each symbol is its font's 8-bit code in that font.
  std::map<std::string, int32_t> numbers = FontNumbers(rtf);
  ASSERT_EQ(numbers.count("Wingdings"), 1u) << bytes;
  ASSERT_EQ(numbers.count("Webdings"), 1u) << bytes;
  const int32_t wingdings = numbers["Wingdings"], webdings = numbers["Webdings"];
  const std::vector<std::string> texts = FontedTexts(bytes);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "f" + std::to_string(wingdings) + ":\\'fc"), texts.end())
      << bytes;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "f" + std::to_string(webdings) + ":\\'9a"), texts.end())
      << bytes;
  EXPECT_NE(rtf.BodyText().find("\u00FCber"), std::string::npos) << rtf.BodyText();
}

// Cells and rows in content controls are the row's and the table's own, and a
// table nested in a cell leaves its cells' text in that cell as paragraphs:
// every row ends once with all its cells, in every target.
TEST_F(WholeRoad, WrappedAndNestedCellsStayInTheirRows) {
  struct Case {
    const char* fixture;
    int cells;         // \cell, also \cellx: one per cell of each row
    int rows;          // \row
    const char* body;  // the RTF's body text
    const char* text;  // the TEXT output, byte for byte
  };
  const Case cases[] = {
      {"table-content-control", 4, 2, "A\tB\t\nC\tD\t\n",
       "\r\n\r\n--- table start ---\r\nA\r\nB\r\n\r\nC\r\nD\r\n\r\n--- table end ---\r\n\r\nafter\r\n"},
      {"table-nested-cells", 2, 1,
       "outer one\ninner one\ninner two\ninner three\ninner four\n\touter two\t\n",
       "\r\n\r\n--- table start ---\r\nouter one\r\n"
       "inner one\r\ninner two\r\ninner three\r\ninner four\r\n\r\n"
       "outer two\r\n\r\n--- table end ---\r\n\r\nafter\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    inputs.RemoveAll();
    Input(Fixture(c.fixture, "cells.docx"));

    ASSERT_EQ(Convert(kRtfTarget), 0);
    std::string written = ReadFile(docs + "cells.rtf");
    RtfReader rtf(written);
    EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
    EXPECT_EQ(rtf.Count("cell"), c.cells) << written;
    EXPECT_EQ(rtf.Count("cellx"), c.cells) << written;
    EXPECT_EQ(rtf.Count("row"), c.rows) << written;
    std::string body = rtf.BodyText();
    EXPECT_NE(body.find(c.body), std::string::npos) << body;

    ASSERT_EQ(Convert(kTextTarget), 0);
    EXPECT_EQ(ReadFile(docs + "cells.txt"), c.text);

    ASSERT_EQ(Convert(kUnicodeTarget), 0);
    std::string units = "\xFF\xFE";
    for (const char* t = c.text; *t; t++) units += std::string{*t, '\0'};
    EXPECT_EQ(ReadFile(docs + "cells1.txt"), units);
    for (const char* name : {"cells.rtf", "cells.txt", "cells1.txt"}) fs::remove(docs + name);
  }
}

// Alternative contents in a run, in its properties and in a paragraph give
// the branch the importer reads, in every target.
TEST_F(WholeRoad, AlternativeContentsGiveTheBranchTheImporterReads) {
  Input(Fixture("alternate-content", "alternate.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  RtfReader rtf(ReadFile(docs + "alternate.rtf"));
  EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_NE(rtf.BodyText().find("Smile \xF0\x9F\x98\x8F now"), std::string::npos) << rtf.BodyText();
  EXPECT_NE(rtf.BodyText().find("Plain text"), std::string::npos) << rtf.BodyText();
  EXPECT_EQ(rtf.BodyText().find("Shape text"), std::string::npos) << rtf.BodyText();

  ASSERT_EQ(Convert(kTextTarget), 0);
  std::string text = ReadFile(docs + "alternate.txt");
  EXPECT_NE(text.find(" now\r\nPlain text"), std::string::npos) << text;
  EXPECT_EQ(text.find("Shape text"), std::string::npos) << text;

  ASSERT_EQ(Convert(kUnicodeTarget), 0);
  std::u16string units = Units(ReadFile(docs + "alternate1.txt"));
  EXPECT_NE(units.find(u"Smile \U0001F60F now\r\nPlain text"), std::u16string::npos);
}

// The main part that the package names, under a prefix of its writer's
// choosing, with the styles its own relationships name.
TEST_F(WholeRoad, TheMainPartIsTheOneThePackageNames) {
  Input(Fixture("main-part-elsewhere", "elsewhere.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  EXPECT_TRUE(Alerts().empty());
  RtfReader rtf(ReadFile(docs + "elsewhere.rtf"));
  EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_NE(rtf.BodyText().find("Found through the package"), std::string::npos) << rtf.BodyText();
  EXPECT_NE(rtf.BodyText().find("after"), std::string::npos) << rtf.BodyText();
  EXPECT_EQ(rtf.Count("cell"), 1);
  EXPECT_EQ(rtf.Count("row"), 1);
  std::vector<std::string> styles = rtf.DestinationTexts("stylesheet");
  ASSERT_FALSE(styles.empty());
  EXPECT_NE(styles[0].find("Loud"), std::string::npos) << styles[0];
}

// Small documents reach each target with their text in place: the RTF read
// back by the tests' reader, TEXT and Unicode byte for byte.
TEST_F(WholeRoad, FixturesReachEveryTargetInPlace) {
  struct Case {
    const char* fixture;
    std::function<void(const RtfReader&)> rtf;
    std::string text;      // the TEXT output
    std::u16string units;  // the Unicode output after its byte-order mark
  };
  const Case cases[] = {
      // The last paragraph's mark ends the story: no empty paragraph follows.
      {"one-paragraph",
       [](const RtfReader& rtf) {
         EXPECT_EQ(rtf.Count("par"), 1);
         EXPECT_EQ(rtf.BodyText(), "Hello\n");
       },
       "Hello\r\n", u"Hello\r\n"},
      // A link's result is written inside its field whatever its characters.
      {"link-not-ascii",
       [](const RtfReader& rtf) {
         EXPECT_EQ(rtf.DestinationTexts("fldinst"),
                   std::vector<std::string>{"HYPERLINK \"http://example.com/ru\" "});
         EXPECT_EQ(rtf.DestinationTexts("fldrslt"), std::vector<std::string>{"Привет café"});
         EXPECT_EQ(rtf.BodyText(), "Привет café\n");
         EXPECT_EQ(rtf.Count("par"), 1);
       },
       // In the code page of the run's language, which has no é.
       "\xCF\xF0\xE8\xE2\xE5\xF2 caf?\r\n", u"Привет café\r\n"},
      // A bookmark's name and a link's address are one whatever their
      // scripts: one bookmark each, and each link keeps its field.
      {"names-any-script",
       [](const RtfReader& rtf) {
         const std::vector<std::string> names = {"abשלוםcd", "Глава"};
         EXPECT_EQ(rtf.DestinationTexts("bkmkstart"), names);
         EXPECT_EQ(rtf.DestinationTexts("bkmkend"), names);
         EXPECT_EQ(
             rtf.DestinationTexts("fldinst"),
             (std::vector<std::string>{"HYPERLINK \\l \"abשלוםcd\" ", "HYPERLINK \"http://例子.测试/路径\" ",
                                       "HYPERLINK \"http://例子.测试/\" "}));
         EXPECT_EQ(rtf.DestinationTexts("fldrslt"), (std::vector<std::string>{"Back", "Site", "Simple"}));
         EXPECT_EQ(rtf.BodyText(), "Mixed\nCyrillic\nBack\nSite\nSimple\n");
       },
       "Mixed\r\nCyrillic\r\nBack\r\nSite\r\nSimple\r\n", u"Mixed\r\nCyrillic\r\nBack\r\nSite\r\nSimple\r\n"},
      // The soft hyphen and the non-breaking hyphen stay where they stand.
      {"hyphens",
       [](const RtfReader& rtf) {
         EXPECT_EQ(rtf.BodyText(), "co\u00ADop\u2011x\n");
         std::vector<std::string> words = rtf.WordNames();
         auto soft = std::find(words.begin(), words.end(), "-");
         auto hard = std::find(words.begin(), words.end(), "_");
         EXPECT_NE(soft, words.end());
         EXPECT_NE(hard, words.end());
         EXPECT_LT(soft, hard);
       },
       "co/op-x\r\n", u"coop\u2011x\r\n"},
      // Complex fields: the RTF keeps the whole field, the plain texts only its result.
      {"complex-field",
       [](const RtfReader& rtf) {
         EXPECT_EQ(rtf.DestinationTexts("fldinst"),
                   (std::vector<std::string>{" PAGE ", " DATE \\@ \"d MMMM yyyy\" "}));
         EXPECT_EQ(rtf.DestinationTexts("fldrslt"), (std::vector<std::string>{"1", "5 March 2024"}));
         EXPECT_EQ(rtf.BodyText(), "Page 1 of 5 March 2024\n");
       },
       "Page 1 of 5 March 2024\r\n", u"Page 1 of 5 March 2024\r\n"},
      // A simple field's instruction whole, its braces and a letter of another
      // script among them, and a field's result whole, its braces among them;
      // the plain texts give the result alone.
      {"simple-field-brace",
       [](const RtfReader& rtf) {
         EXPECT_EQ(rtf.DestinationTexts("fldinst"),
                   (std::vector<std::string>{" HYPERLINK \"http://example.invalid/a{b}c\" ",
                                             " HYPERLINK \"http://example.invalid/ж{b}c\" ",
                                             " MERGEFIELD Name \\b \"{\" \\f \"}\" ", " QUOTE x ",
                                             "HYPERLINK \\l \"top\""}));
         EXPECT_EQ(rtf.DestinationTexts("fldrslt"),
                   (std::vector<std::string>{"simple brace", "other script", "«Name»", "r{s}t", "Жa{b}c"}));
         EXPECT_EQ(rtf.BodyText(), "simple brace tail\nother script tail\n«Name»\nr{s}t\nЖa{b}c\n");
       },
       "simple brace tail\r\nother script tail\r\n\xABName\xBB\r\nr{s}t\r\n?a{b}c\r\n",
       u"simple brace tail\r\nother script tail\r\n«Name»\r\nr{s}t\r\nЖa{b}c\r\n"},
      // Each run of a link's result is bold, italic or underlined as its own
      // run is, and so is the text after the link.
      {"link-run-formats",
       [](const RtfReader& rtf) {
         EXPECT_EQ(rtf.DestinationTexts("fldinst"),
                   std::vector<std::string>(4, "HYPERLINK \"http://example.invalid/page\""));
         EXPECT_EQ(rtf.DestinationTexts("fldrslt"),
                   (std::vector<std::string>{"heavywordplainword", "slantworduprightword",
                                             "linedwordbareword", "firstplainthenbold"}));
         EXPECT_EQ(
             rtf.BodyText(),
             "Lead heavywordplainword tail\nslantworduprightword\nlinedwordbareword\nfirstplainthenbold\n");
         struct Word {
           const char* text;
           bool bold, italic, underline;
         };
         const Word words[] = {
             {"Lead", false, false, false},       {"heavyword", true, false, false},
             {"plainword", false, false, false},  {"tail", false, false, false},
             {"slantword", false, true, false},   {"uprightword", false, false, false},
             {"linedword", false, false, true},   {"bareword", false, false, false},
             {"firstplain", false, false, false}, {"thenbold", true, false, false},
         };
         for (const Word& w : words) {
           SCOPED_TRACE(w.text);
           RtfReader::Characters characters;
           ASSERT_TRUE(rtf.TextCharacters(w.text, &characters));
           EXPECT_EQ(characters.bold, w.bold);
           EXPECT_EQ(characters.italic, w.italic);
           EXPECT_EQ(characters.underline, w.underline);
         }
       },
       "Lead heavywordplainword tail\r\nslantworduprightword\r\nlinedwordbareword\r\nfirstplainthenbold\r\n",
       u"Lead heavywordplainword "
       u"tail\r\nslantworduprightword\r\nlinedwordbareword\r\nfirstplainthenbold\r\n"},
      // A link's address and anchor stand apart, and an anchor names its
      // bookmark whatever its braces, quotes and backslashes.
      {"link-anchor",
       [](const RtfReader& rtf) {
         const std::string name = "a{b}\"c\\d";
         EXPECT_EQ(rtf.DestinationTexts("bkmkstart"), std::vector<std::string>{name});
         EXPECT_EQ(rtf.DestinationTexts("fldinst"),
                   (std::vector<std::string>{"HYPERLINK \"http://example.invalid/page\" \\l \"section2\" ",
                                             "HYPERLINK \\l \"a{b}\\\"c\\\\d\""}));
         EXPECT_EQ(rtf.DestinationTexts("fldrslt"), (std::vector<std::string>{"Page section", "Odd name"}));
         EXPECT_EQ(rtf.BodyText(), "Page section\nTarget\nOdd name\n");
       },
       "Page section\r\nTarget\r\nOdd name\r\n", u"Page section\r\nTarget\r\nOdd name\r\n"},
      // Names and an instruction past the 2,048 bytes of an attribute read
      // into a fixed buffer come whole: a bookmark's name (of two-byte
      // characters), a link's anchor, a comment's author, a simple field.
      {"long-names",
       [](const RtfReader& rtf) {
         std::string name = "b", author = "A";
         for (int i = 0; i < 1050; i++) name += "é";
         for (int i = 0; i < 1030; i++) author += "ü";
         const std::string instruction =
             " HYPERLINK \"http://example.invalid/" + std::string(2100, 'x') + "\" ";
         EXPECT_EQ(rtf.DestinationTexts("bkmkstart"), std::vector<std::string>{name});
         EXPECT_EQ(rtf.DestinationTexts("bkmkend"), std::vector<std::string>{name});
         EXPECT_EQ(rtf.DestinationTexts("fldinst"),
                   (std::vector<std::string>{"HYPERLINK \\l \"" + name + "\" ", instruction + " "}));
         EXPECT_EQ(rtf.DestinationTexts("fldrslt"), (std::vector<std::string>{"Back", "Long field"}));
         EXPECT_EQ(rtf.DestinationTexts("atnauthor"), std::vector<std::string>{author});
         EXPECT_EQ(rtf.BodyText(), "Marked\nBack\nNoted\nLong field\n");
       },
       "Marked\r\nBack\r\nNoted\r\nLong field\r\n", u"Marked\r\nBack\r\nNoted\r\nLong field\r\n"},
      // The place of a table is no paragraph: what follows the table follows
      // it directly, a heading as much as an empty paragraph of the document.
      {"table-then-heading",
       [](const RtfReader& rtf) {
         EXPECT_EQ(rtf.BodyText(), "Before.\nA1\tB1\t\nHeading after\nC1\t\n\nEnd.\n");
         EXPECT_EQ(rtf.Count("par"), 4);
         EXPECT_EQ(rtf.Count("row"), 2);
       },
       "Before.\r\n\r\n\r\n--- table start ---\r\nA1\r\nB1\r\n\r\n--- table end ---\r\n\r\n"
       "Heading after\r\n\r\n\r\n--- table start ---\r\nC1\r\n\r\n--- table end ---\r\n\r\n\r\nEnd.\r\n",
       u"Before.\r\n\r\n\r\n--- table start ---\r\nA1\r\nB1\r\n\r\n--- table end ---\r\n\r\n"
       u"Heading after\r\n\r\n\r\n--- table start ---\r\nC1\r\n\r\n--- table end ---\r\n\r\n\r\nEnd.\r\n"},
      // A U+0000 in the text (here a symbol of code 0) is stored and read back
      // like any other character; no exporter ends or cuts its output there.
      {"nul-character",
       [](const RtfReader& rtf) {
         EXPECT_EQ(rtf.BodyText(), "beforeafter\nnext\n");
         EXPECT_EQ(rtf.Count("par"), 2);
       },
       "beforeafter\r\nnext\r\n", u"beforeafter\r\nnext\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    inputs.RemoveAll();
    const std::string name = c.fixture;
    Input(Fixture(name, name + ".docx"));
    ASSERT_EQ(Convert(kRtfTarget), 0);
    EXPECT_TRUE(Alerts().empty());
    RtfReader rtf(ReadFile(docs + name + ".rtf"));
    EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
    c.rtf(rtf);

    ASSERT_EQ(Convert(kTextTarget), 0);
    EXPECT_EQ(ReadFile(docs + name + ".txt"), c.text);

    ASSERT_EQ(Convert(kUnicodeTarget), 0);
    std::string unicode = ReadFile(docs + name + "1.txt");
    EXPECT_EQ(unicode.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Units(unicode), c.units);
  }
}

// Footnotes that the TEXT exporter cannot take follow the main text when the
// policy says so, each after its number.
TEST_F(WholeRoad, FootnotesAppendedToTheText) {
  shell.settings.storyPolicy[kFootnoteStory] = 3;
  shell.settings.numberStories[kFootnoteStory] = 1;
  NEED_CORPUS("mam-footnotes.docx");
  Input(Copy(Corpus("mam-footnotes.docx"), "notes.docx"));
  ASSERT_EQ(Convert(kTextTarget), 0);
  std::string text = ReadFile(docs + "notes.txt");
  size_t reference = text.find(" (footnote: 1) ");
  size_t note = text.find("1. ");
  size_t noteText = text.find("A tachyon walks into a bar.");
  EXPECT_NE(reference, std::string::npos) << text;
  EXPECT_NE(noteText, std::string::npos) << text;
  EXPECT_LT(reference, note);
  EXPECT_LT(note, noteText);
}

// A note's paragraphs stay paragraphs in every target: in the RTF's note
// groups, and in the plain texts after the main text, each note after its number.
TEST_F(WholeRoad, NoteParagraphsStayParagraphsInEveryTarget) {
  for (int16_t kind : {kFootnoteStory, kEndnoteStory}) {
    shell.settings.storyPolicy[kind] = 3;
    shell.settings.numberStories[kind] = 1;
  }
  Input(Fixture("note-paragraphs", "notes.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  RtfReader rtf(ReadFile(docs + "notes.rtf"));
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  EXPECT_EQ(rtf.DestinationTexts("footnote"),
            (std::vector<std::string>{" Footfirst paragraph.\nFootsecond paragraph.",
                                      " Endfirst paragraph.\nEndsecond paragraph.\nEndthird paragraph."}));

  const std::string text =
      "Text (footnote: 1)  and more (endnote: 1) .\r\n"
      "1.  Footfirst paragraph.\r\nFootsecond paragraph.\r\n"
      "1.  Endfirst paragraph.\r\nEndsecond paragraph.\r\nEndthird paragraph.\r\n";
  ASSERT_EQ(Convert(kTextTarget), 0);
  EXPECT_EQ(ReadFile(docs + "notes.txt"), text);
  ASSERT_EQ(Convert(kUnicodeTarget), 0);
  EXPECT_EQ(Units(ReadFile(docs + "notes1.txt")), std::u16string(text.begin(), text.end()));
}

// Each note group of the RTF, in order, as a reader places it: the body text
// of its line up to the group, "|", the note's text; "endnote " before an endnote.
std::vector<std::string> NotesAtReferences(const std::string& data) {
  RtfReader rtf(data);
  std::vector<std::string> notes;
  for (const RtfGroup& group : rtf.Groups()) {
    if (group.destination != "footnote") continue;
    std::string before = RtfReader(data.substr(0, group.begin)).BodyText();
    const size_t line = before.rfind('\n');
    if (line != std::string::npos) before.erase(0, line + 1);
    const bool endnote = data.compare(group.begin, 17, "{\\footnote\\ftnalt") == 0;
    notes.push_back((endnote ? "endnote " : "") + before + "|" + group.text);
  }
  return notes;
}

// The comment marks of the RTF in order, each "DESTINATION TEXT": the ranges'
// starts and ends, the authors and the annotations with their references, by
// which a reader puts each annotation on its range.
std::vector<std::string> CommentMarks(const RtfReader& rtf) {
  std::vector<std::string> marks;
  for (const RtfGroup& group : rtf.Groups()) {
    for (const char* name : {"atrfstart", "atrfend", "atnauthor", "annotation", "atnref"})
      if (group.destination == name) marks.push_back(group.destination + " " + group.text);
  }
  return marks;
}

// Each footnote, endnote and comment stands at the reference that names it by
// its id, whatever the order of the part that holds it: in the RTF, and in
// the plain texts that number the references and follow the main text with
// the notes. A note that no reference names is written nowhere; a reference
// whose note is missing gets an empty one, and the others keep theirs.
TEST_F(WholeRoad, NotesAndCommentsStandAtTheReferencesThatNameThem) {
  for (int16_t kind : {kFootnoteStory, kEndnoteStory, kCommentStory}) {
    shell.settings.storyPolicy[kind] = 3;
    shell.settings.numberStories[kind] = 1;
  }
  struct Case {
    const char* fixture;
    std::vector<std::string> notes;     // NotesAtReferences
    std::vector<std::string> comments;  // CommentMarks
    std::string text;                   // the 8-bit and UTF-16 texts
  };
  const Case cases[] = {
      {"footnotes-by-id",
       {"First| Note of First", "Second| Note of Second"},
       {},
       "First (footnote: 1) .\r\nSecond (footnote: 2) .\r\n1.  Note of First\r\n2.  Note of Second\r\n"},
      {"footnote-orphan",
       {"First| Note of First", "Second| Note of Second"},
       {},
       "First (footnote: 1) .\r\nSecond (footnote: 2) .\r\n1.  Note of First\r\n2.  Note of Second\r\n"},
      {"endnotes-by-id",
       {"endnote First| Endnote of First", "endnote Second| Endnote of Second"},
       {},
       "First (endnote: 1) .\r\nSecond (endnote: 2) .\r\n1.  Endnote of First\r\n2.  Endnote of Second\r\n"},
      // Ids as a document may give them: negative, repeated (the first note
      // of an id is the one it names), none, the largest, not a number.
      {"footnote-ids-untrusted",
       {"A| Note of A", "B| Note of B", "C|", "D| Note of D", "E|"},
       {},
       "A (footnote: 1) .\r\nB (footnote: 2) .\r\nC (footnote: 3) .\r\nD (footnote: 4) .\r\nE (footnote: 5) "
       ".\r\n1.  Note of A\r\n2.  Note of B\r\n3. \r\n4.  Note of D\r\n5. \r\n"},
      {"footnote-missing",
       {"Lost|", "Kept| Note of Kept"},
       {},
       "Lost (footnote: 1) .\r\nKept (footnote: 2) .\r\n1. \r\n2.  Note of Kept\r\n"},
      // A note of no type, "normal" or a type unknown is a note; a
      // continuation notice and the separators are none that a reference names.
      {"note-types",
       {"Plain| Note without a type", "Normal| Normal note", "Unknown| Note of an unknown type", "Notice|",
        "Separator|", "Continuation|"},
       {},
       "Plain (footnote: 1) .\r\nNormal (footnote: 2) .\r\nUnknown (footnote: 3) .\r\nNotice (footnote: 4) "
       ".\r\nSeparator (footnote: 5) .\r\nContinuation (footnote: 6) .\r\n1.  Note without a type\r\n2.  "
       "Normal note\r\n3.  Note of an unknown type\r\n4. \r\n5. \r\n6. \r\n"},
      // A note in a text box stands right after the box's shape; the plain
      // texts leave the boxes out, and the notes in them with them.
      {"note-in-text-box",
       {"Before the box | Note of the box", "Before the box after the box| Note after the box",
        "Drawn | Note of the drawn box", "Last paragraph| Note of the last paragraph"},
       {},
       "Before the box after the box (footnote: 1) .\r\nDrawn after it.\r\nLast paragraph (footnote: 2) "
       ".\r\n1.  "
       "Note after the box\r\n2.  Note of the last paragraph\r\n"},
      // The separators are written as such, never as notes.
      {"note-separators",
       {"Text| Footnote text", "endnote Text and more| Endnote text"},
       {},
       "Text (footnote: 1)  and more (endnote: 1) .\r\n1.  Footnote text\r\n1.  Endnote text\r\n"},
      {"comments-by-id",
       {},
       {"atrfstart 3", "atrfend 3", "atnauthor Alice", "annotation Comment on checked\n", "atnref 3",
        "atrfstart 7", "atrfend 7", "atnauthor Bob", "annotation Comment on marked\n", "atnref 7"},
       "Before checkedkCommentCharString and markedkCommentCharString.\r\nComment on checked\r\nComment on "
       "marked\r\n"},
      // A comment in a text box stays in the box's text, its range and
      // annotation whole there; the text after the box, the later comment
      // and paragraph all stay. The plain texts leave the boxes out.
      {"comment-in-text-box",
       {},
       {"atrfstart 1", "atrfend 1", "atnauthor Alice", "annotation Comment on boxed\n", "atnref 1",
        "atrfstart 2", "atrfend 2", "atnauthor Bob", "annotation Comment on drawn\n", "atnref 2",
        "atrfstart 3", "atrfend 3", "atnauthor Alice", "annotation Comment on last\n", "atnref 3"},
       "Before the box after the box.\r\nDrawn after it.\r\nLast paragraphkCommentCharString.\r\nComment on "
       "last\r\n"},
      {"comment-in-header",
       {},
       {"atrfstart 5", "atrfend 5", "atnauthor Carol", "annotation Comment on the header\n", "atnref 5",
        "atrfstart 1", "atrfend 1", "atnauthor Alice", "annotation Comment on body one\n", "atnref 1",
        "atrfstart 2", "atrfend 2", "atnauthor Bob", "annotation Comment on body two\n", "atnref 2"},
       "body onekCommentCharString then body twokCommentCharString\r\nComment on body one\r\nComment on body "
       "two\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    inputs.RemoveAll();
    const std::string name = c.fixture;
    Input(Fixture(name, name + ".docx"));
    ASSERT_EQ(Convert(kRtfTarget), 0);
    const std::string data = ReadFile(docs + name + ".rtf");
    RtfReader rtf(data);
    ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
    EXPECT_EQ(NotesAtReferences(data), c.notes);
    EXPECT_EQ(CommentMarks(rtf), c.comments);

    ASSERT_EQ(Convert(kTextTarget), 0);
    EXPECT_EQ(ReadFile(docs + name + ".txt"), c.text);
    ASSERT_EQ(Convert(kUnicodeTarget), 0);
    EXPECT_EQ(Units(ReadFile(docs + name + "1.txt")), std::u16string(c.text.begin(), c.text.end()));
  }
}

// The separators of the footnotes and endnotes are the groups a reader draws
// the lines above the notes from, each with its character, among the
// document's properties before its first section.
TEST_F(WholeRoad, NoteSeparatorsAreWrittenAsSeparators) {
  Input(Fixture("note-separators", "separators.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  const std::string data = ReadFile(docs + "separators.rtf");
  RtfReader rtf(data);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  size_t firstSection = data.size();
  for (const RtfWord& word : rtf.Words())
    if (word.name == "sectd") {
      firstSection = word.offset;
      break;
    }
  // Each separator group: its destination and the separator words it holds.
  std::vector<std::string> separators;
  for (const RtfGroup& group : rtf.Groups()) {
    if (group.destination.find("ftnsep") == std::string::npos) continue;
    EXPECT_TRUE(group.starred) << group.destination;
    EXPECT_EQ(group.depth, 2) << group.destination;
    EXPECT_LT(group.end, firstSection) << group.destination;
    EXPECT_EQ(group.text, "") << group.destination;
    std::string words = group.destination;
    for (const RtfWord& word : rtf.Words())
      if (word.offset > group.begin && word.offset < group.end && word.name.rfind("chftnsep", 0) == 0)
        words += " " + word.name;
    separators.push_back(words);
  }
  EXPECT_EQ(separators, (std::vector<std::string>{"ftnsep chftnsep", "ftnsepc chftnsepc", "aftnsep chftnsep",
                                                  "aftnsepc chftnsepc"}));
  EXPECT_EQ(rtf.DestinationTexts("footnote"), (std::vector<std::string>{" Footnote text", " Endnote text"}));
}

// A note whose reference stands in a text box is written right after the
// box's shape, its mark with it: a reader keeps no note inside a shape's text,
// and one reading such a note there drops the rest of the document. The box's
// text, the text after it and the later notes all stay.
TEST_F(WholeRoad, ANoteInATextBoxStandsAfterTheBox) {
  Input(Fixture("note-in-text-box", "boxed.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  const std::string data = ReadFile(docs + "boxed.rtf");
  RtfReader rtf(data);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  std::vector<std::pair<size_t, size_t>> shapeTexts;
  for (const RtfGroup& group : rtf.Groups())
    if (group.destination == "shptxt") shapeTexts.emplace_back(group.begin, group.end);
  ASSERT_EQ(shapeTexts.size(), 2u);
  EXPECT_EQ(rtf.DestinationTexts("shptxt"), (std::vector<std::string>{"Boxed text\n", "Drawn box\n"}));
  // Each note of a box begins after the box's text, the others outside every box.
  std::vector<size_t> notes;
  for (const RtfGroup& group : rtf.Groups()) {
    if (group.destination != "footnote") continue;
    notes.push_back(group.begin);
    for (const auto& [begin, end] : shapeTexts) EXPECT_FALSE(group.begin > begin && group.begin < end);
  }
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_GT(notes[0], shapeTexts[0].second);
  EXPECT_LT(notes[0], data.find("after the box"));
  EXPECT_GT(notes[2], shapeTexts[1].second);
  EXPECT_LT(notes[2], data.find("after it."));
  // The mark of each note stands with it.
  EXPECT_EQ(rtf.Count("chftn"), 8);
}

// A text box in a simple field is a story of its own: its paragraphs and runs
// keep their formats (alignment, bold, colour, the mark's size), while the
// field's own runs keep their paragraph's format, not their own italics.
TEST_F(WholeRoad, TextBoxesInASimpleFieldKeepTheirFormats) {
  Input(Fixture("text-box-in-field", "field.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  const std::string rtf = ReadFile(docs + "field.rtf");
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(reader.DestinationTexts("shptxt"),
            (std::vector<std::string>{"Bold red plain one\n", "Bold blue plain two\n"}));
  // The colour table's entries, the first the automatic colour.
  std::vector<std::string> colors;
  for (const RtfGroup& group : reader.Groups()) {
    if (group.destination != "colortbl") continue;
    std::string entries = rtf.substr(group.begin, group.end - group.begin);
    entries.erase(0, entries.find(';'));
    for (size_t at = 0; at < entries.size();) {
      const size_t next = entries.find(';', at + 1);
      if (next == std::string::npos) break;
      colors.push_back(entries.substr(at + 1, next - at - 1));
      at = next;
    }
  }
  struct Box {
    const char* bold;   // the box's bold, coloured run
    const char* plain;  // the run after it
    const char* color;  // the bold run's entry of the colour table
    char alignment;
    int32_t markSize;
    const char* field;  // the field's own text
  };
  const Box boxes[] = {
      {"Bold red", " plain one", "\\red255\\green0\\blue0", 'c', 36, "Field \\{one\\} "},
      {"Bold blue", " plain two", "\\red0\\green0\\blue255", 'r', 44, "Field \\{two\\} "},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.bold);
    RtfReader::Characters bold, plain, field;
    ASSERT_TRUE(reader.TextCharacters(box.bold, &bold)) << rtf;
    ASSERT_TRUE(reader.TextCharacters(box.plain, &plain)) << rtf;
    EXPECT_TRUE(bold.bold);
    EXPECT_EQ(bold.color > 0 && size_t(bold.color) <= colors.size() ? colors[size_t(bold.color) - 1] : "",
              box.color);
    EXPECT_EQ(bold.alignment, box.alignment);
    EXPECT_FALSE(plain.bold);
    EXPECT_EQ(plain.color, 0);
    EXPECT_EQ(plain.alignment, box.alignment);
    // The box's paragraph mark, the \par after its runs, in the mark's size.
    const size_t after = rtf.find(box.plain);
    size_t mark = std::string::npos;
    for (const RtfWord& word : reader.Words())
      if (word.name == "par" && word.offset > after) {
        mark = word.offset;
        break;
      }
    ASSERT_NE(mark, std::string::npos);
    EXPECT_EQ(reader.TextCharacters(mark).size, box.markSize);
    ASSERT_TRUE(reader.TextCharacters(box.field, &field)) << rtf;
    EXPECT_FALSE(field.italic);
  }
  EXPECT_EQ(reader.BodyText(), "Before Field {one}  after one.\nField {two}  after two.\n");
}

// A list instance that restarts (a w:num with a start override, as a
// "Restart numbering" writes it) is a list of its own that starts again, and
// a later instance of the same list numbers on in it, as the source numbers
// them: readers restart on list ids, not on override levels.
TEST_F(WholeRoad, AListThatRestartsStartsAgainInTheRtf) {
  Input(Fixture("list-restart", "restart.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  const std::string data = ReadFile(docs + "restart.rtf");
  RtfReader rtf(data);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  // The list ids of the lists (with their first level's start) and of the \ls numbers.
  std::map<int32_t, int32_t> starts;
  std::map<int32_t, int32_t> listOfLs;
  size_t tablesEnd = 0;
  for (const RtfGroup& group : rtf.Groups()) {
    if (group.destination != "list" && group.destination != "listoverride") continue;
    int32_t id = 0, start = -1, ls = 0;
    for (const RtfWord& word : rtf.Words()) {
      if (word.offset < group.begin || word.offset > group.end || !word.hasParameter) continue;
      if (word.name == "listid" && word.depth == group.depth) id = word.parameter;
      if (word.name == "levelstartat" && start < 0) start = word.parameter;
      if (word.name == "ls") ls = word.parameter;
      if (word.name == "listoverridecount") {
        EXPECT_EQ(word.parameter, 0);
      }
    }
    if (group.destination == "list")
      starts[id] = start;
    else
      listOfLs[ls] = id;
    tablesEnd = std::max(tablesEnd, group.end);
  }
  std::vector<int32_t> paragraphLists;
  for (const RtfWord& word : rtf.Words())
    if (word.offset > tablesEnd && word.name == "ls") paragraphLists.push_back(listOfLs.at(word.parameter));
  ASSERT_EQ(paragraphLists.size(), 5u) << data;
  // Apple, Banana and Cherry in one list; Damson and Elder in another, from 1.
  EXPECT_EQ(paragraphLists[1], paragraphLists[0]);
  EXPECT_EQ(paragraphLists[2], paragraphLists[0]);
  EXPECT_NE(paragraphLists[3], paragraphLists[0]);
  EXPECT_EQ(paragraphLists[4], paragraphLists[3]);
  EXPECT_EQ(starts.at(paragraphLists[0]), 1);
  EXPECT_EQ(starts.at(paragraphLists[3]), 1);
  EXPECT_EQ(starts.size(), 2u);
}

// --- Numbers read from a document: values past the range of the field they
// fill, and hexadecimal in either case. Each case is one small package (the
// frame tests/fixtures/docx/numbers with a part of the case's own), checked in
// the intermediate document and in the RTF. Every case is also a seed of the
// docx fuzz target, tests/fuzz/seeds/docx/number-NAME.docx, compared byte for
// byte here; QB_REFRESH_GOLDEN=1 rewrites the seeds.

constexpr int32_t kImportOnly = -1;
constexpr char kDocumentPart[] = "word/document.xml";

std::string DocumentOf(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "</w:body></w:document>\n";
}

// A part other than the document, whole: its root element with the main namespace.
std::string PartOf(const char* root, const std::string& content) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + root +
         " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + content +
         "</w:" + root + ">\n";
}

// The frame's member whose root element is root.
std::string MemberOf(const std::string& root) {
  return root == "fonts" ? "word/fontTable.xml" : "word/" + root + ".xml";
}

// Whether the words come in this order among the RTF's words (others may
// stand between them).
bool InOrder(const std::vector<std::string>& words, const std::vector<std::string>& wanted) {
  size_t next = 0;
  for (const std::string& word : words)
    if (next < wanted.size() && word == wanted[next]) next++;
  return next == wanted.size();
}

struct NumberCase {
  const char* name;   // the seed is number-NAME.docx
  const char* value;  // as the document writes it
  const char* field;  // the field it fills
  std::string body;   // the document's body
  const char* part;   // a part of the case's own (its root element), or null
  std::string partContent;
  std::vector<std::string> intermediate;  // texts the intermediate document holds
  std::vector<std::string> rtfWords;      // control words the RTF holds, in this order
  const char* rtfText;                    // text the RTF body holds, or null
};

std::string Run(const std::string& properties, const std::string& text = "x") {
  return "<w:r><w:rPr>" + properties + "</w:rPr><w:t>" + text + "</w:t></w:r>";
}
std::string Paragraph(const std::string& properties, const std::string& runs = Run("")) {
  return "<w:p><w:pPr>" + properties + "</w:pPr>" + runs + "</w:p>";
}
std::string Table(const std::string& grid, int cells) {
  std::string row = "<w:tr>";
  for (int i = 0; i < cells; i++) row += "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>";
  return "<w:tbl><w:tblPr/><w:tblGrid>" + grid + "</w:tblGrid>" + row + "</w:tr></w:tbl><w:p/>";
}
std::string Columns(const char* width, int count) {
  std::string grid;
  for (int i = 0; i < count; i++) grid += std::string("<w:gridCol w:w=\"") + width + "\"/>";
  return grid;
}

const std::vector<NumberCase>& Cases() {
  static const std::vector<NumberCase> cases = {
      // Values past the range of their field hold at its end.
      {"size",
       "2147483647",
       "txtSize (half-points x 5)",
       Paragraph("", Run("<w:sz w:val=\"2147483647\"/>")),
       nullptr,
       "",
       {"XForm_txtSize=\"32767\""},
       {"fs6553"},
       nullptr},
      {"size-past-16-bits",
       "13108",
       "txtSize (half-points x 5)",
       Paragraph("", Run("<w:sz w:val=\"13108\"/>")),
       nullptr,
       "",
       {"XForm_txtSize=\"32767\""},
       {"fs6553"},
       nullptr},
      {"size-of-defaults",
       "2147483647",
       "txtSize of w:docDefaults",
       Paragraph("", Run("")),
       "styles",
       "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"2147483647\"/></w:rPr></w:rPrDefault>"
       "</w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
       "<w:name w:val=\"Normal\"/></w:style>",
       {"XForm_txtSize=\"32767\""},
       {"fs6553"},
       nullptr},
      {"complex-size",
       "-2147483648",
       "txtSizeCs (half-points x 5)",
       Paragraph("", Run("<w:szCs w:val=\"-2147483648\"/>")),
       nullptr,
       "",
       {"XForm_txtSizeCs=\"-32768\""},
       {},
       nullptr},
      {"width-scale",
       "2147483647",
       "txtRate (percent x 10)",
       Paragraph("", Run("<w:w w:val=\"2147483647\"/>")),
       nullptr,
       "",
       {"XForm_txtRate=\"32767\""},
       {"charscalex3276"},
       nullptr},
      {"border-size",
       "2147483647",
       "borderSize (eighths of a point x 5/2)",
       Paragraph("<w:pBdr><w:top w:val=\"single\" w:sz=\"2147483647\"/></w:pBdr>"),
       nullptr,
       "",
       {"XRule_borderTop=\"s32767t1"},
       {"brdrt", "brdrw32767"},
       nullptr},
      {"border-space",
       "2147483647",
       "borderSpace (points x 20)",
       Paragraph("<w:pBdr><w:top w:val=\"single\" w:space=\"2147483647\"/></w:pBdr>"),
       nullptr,
       "",
       {"p32767\""},
       {"brdrt", "brsp32767"},
       nullptr},
      {"outline-level",
       "2147483647",
       "outlineLevelOrSubdocument (level + 1)",
       Paragraph("<w:outlineLvl w:val=\"2147483647\"/>"),
       nullptr,
       "",
       {"XRule_outlineLevelOrSubdocument=\"32767\""},
       {},
       nullptr},
      {"grid-past-32-bits",
       "2147483647 x 3",
       "columnRightPos (sum of w:gridCol)",
       Table(Columns("2147483647", 3), 3),
       nullptr,
       "",
       {"XTblGrid_columnRightPos00=\"32767\"", "XTblGrid_columnRightPos02=\"32767\""},
       {"cellx32767", "cellx32767", "cellx32767"},
       nullptr},
      {"grid-past-16-bits",
       "12000 x 3",
       "columnRightPos (sum of w:gridCol)",
       Table(Columns("12000", 3), 3),
       nullptr,
       "",
       {"XTblGrid_columnRightPos01=\"24000\"", "XTblGrid_columnRightPos02=\"32767\""},
       {"cellx12000", "cellx24000", "cellx32767"},
       nullptr},
      {"line-number-start",
       "2147483647",
       "lineNumber.startAt (start + 1)",
       "<w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr><w:lnNumType w:countBy=\"1\" w:start=\"2147483647\"/>"
       "</w:sectPr>",
       nullptr,
       "",
       {},
       {"linestarts32767"},
       nullptr},
      {"decimal-past-32-bits",
       "99999999999999999999999999",
       "indentLeft (32 bits)",
       Paragraph("<w:ind w:left=\"99999999999999999999999999\" w:right=\"-99999999999999999999999999\"/>"),
       nullptr,
       "",
       {"XRule_indentLeft=\"2147483647\"", "XRule_indentRight=\"-2147483648\""},
       {"li2147483647", "ri-2147483648"},
       nullptr},
      // Hexadecimal in either case.
      {"color-lower-case",
       "ff8000",
       "txtFore",
       Paragraph("", Run("<w:color w:val=\"ff8000\"/>")),
       nullptr,
       "",
       {"XForm_txtFore=\"r65535g32896b0\""},
       {"red255", "green128", "blue0"},
       nullptr},
      {"underline-color-lower-case",
       "00ff00",
       "underlineColor",
       Paragraph("", Run("<w:u w:val=\"single\" w:color=\"00ff00\"/>")),
       nullptr,
       "",
       {"XForm_underlineColor=\"r0g65535b0\""},
       {},
       nullptr},
      {"shading-lower-case",
       "c0c0c0",
       "shading.patternFill",
       Paragraph("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"c0c0c0\"/>"),
       nullptr,
       "",
       {"XRule_shading=\"t1r1g1b1s49344h49344c49344\""},
       {"red192", "green192", "blue192"},
       nullptr},
      {"symbol-lower-case",
       "f0b7",
       "the symbol's character",
       "<w:p><w:r><w:t>before</w:t></w:r><w:r><w:sym w:font=\"Symbol\" w:char=\"f0b7\"/></w:r>"
       "<w:r><w:t>after</w:t></w:r></w:p>",
       nullptr,
       "",
       {"%EF%82%B7"},
       {},
       // The symbol font's character goes out as its byte.
       "before\xC2\xB7"
       "after"},
      {"charset-lower-case",
       "cc",
       "fontCharset",
       Paragraph("", Run("<w:rFonts w:ascii=\"Cyrillic Sans\" w:hAnsi=\"Cyrillic Sans\"/>")),
       "fonts",
       "<w:font w:name=\"Cyrillic Sans\"><w:charset w:val=\"cc\"/></w:font>",
       {"204"},
       {"fcharset204"},
       nullptr},
      {"list-id-lower-case",
       "00ab",
       "listId (w:nsid)",
       Paragraph("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"),
       "numbering",
       "<w:abstractNum w:abstractNumId=\"0\"><w:nsid w:val=\"00ab\"/><w:tmpl w:val=\"0409001f\"/>"
       "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
       "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>",
       {"=\"171\""},
       {"listid171"},
       nullptr},
      {"table-look-lower-case",
       "04a0",
       "tblLook",
       "<w:tbl><w:tblPr><w:tblLook w:val=\"04a0\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>"
       "<w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>",
       nullptr,
       "",
       {"XRows_tblLook=\"1184\""},
       {},
       nullptr},
  };
  return cases;
}

// The case's package, stored without compression so that its bytes are the
// same on every machine.
std::string NumberPackage(DocxFixture* packages, const NumberCase& c) {
  std::vector<DocxMember> members =
      DocxFixture::ReadFolder(DocxFixture::FixtureFolder("numbers"), DocxMember::kStored);
  for (DocxMember& member : members) {
    if (member.name == kDocumentPart) member.bytes = DocumentOf(c.body);
    if (c.part && member.name == MemberOf(c.part)) member.bytes = PartOf(c.part, c.partContent);
  }
  return packages->Pack(std::string(c.name) + ".docx", members);
}

TEST_F(WholeRoad, NumbersAreHeldToTheirFieldsAndHexadecimalReadInEitherCase) {
  for (const NumberCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.value + " into " + c.field);
    std::string package = NumberPackage(&packages, c);
    ExpectGoldenFile(std::string(QB_SOURCE_DIR) + "/tests/fuzz/seeds/docx/number-" + c.name + ".docx",
                     ReadFile(package));
    inputs.RemoveAll();
    Input(Copy(package, std::string(c.name) + ".docx"));

    ASSERT_EQ(Convert(kImportOnly), 0);
    // An import alone keeps its intermediate document, the one file there.
    const std::vector<std::string> kept = FilesIn(gTempFolder);
    ASSERT_EQ(kept.size(), 1u);
    std::string intermediate = ReadFile(std::string(gTempFolder) + kept[0]);
    fs::remove(std::string(gTempFolder) + kept[0]);
    for (const std::string& text : c.intermediate)
      EXPECT_NE(intermediate.find(text), std::string::npos) << text << "\n" << intermediate;

    ASSERT_EQ(Convert(kRtfTarget), 0);
    EXPECT_TRUE(Alerts().empty());
    RtfReader rtf(ReadFile(docs + c.name + ".rtf"));
    EXPECT_TRUE(rtf.Ok()) << rtf.ProblemText();
    std::vector<std::string> words = rtf.WordNames();
    EXPECT_TRUE(InOrder(words, c.rtfWords)) << testing::PrintToString(words);
    if (c.rtfText) {
      EXPECT_NE(rtf.BodyText().find(c.rtfText), std::string::npos) << rtf.BodyText();
    }
  }
  EXPECT_TRUE(fs::is_empty(gTempFolder));
}

// The fields, bookmarks, comment marks and notes of the RTF in order, each
// "WHAT @ BEFORE": BEFORE is the body text of its line up to it, and " in
// field" follows where it stands inside a field's group. A field is "field
// INSTRUCTION = RESULT", a bookmark "bkmkstart NAME" or "bkmkend NAME", a
// comment's range "atrfstart ID" or "atrfend ID", a comment "annotation
// AUTHOR: TEXT", a note "footnote TEXT" or "endnote TEXT".
std::vector<std::string> MarksAtTheirPlaces(const std::string& data) {
  RtfReader rtf(data);
  std::vector<std::string> marks;
  std::vector<const RtfGroup*> fields;
  std::string author;
  for (const RtfGroup& group : rtf.Groups()) {
    while (!fields.empty() && fields.back()->end < group.begin) fields.pop_back();
    std::string what;
    if (group.destination == "field") {
      std::string instruction, result;
      for (const RtfGroup& part : rtf.Groups()) {
        if (part.begin < group.begin || part.end > group.end || part.depth != group.depth + 1) continue;
        if (part.destination == "fldinst") instruction = part.text;
        if (part.destination == "fldrslt")
          result = RtfReader(data.substr(part.begin, part.end - part.begin + 1)).BodyText();
      }
      what = "field " + instruction + " = " + result;
    } else if (group.destination == "atnauthor") {
      author = group.text;
    } else if (group.destination == "annotation") {
      what = "annotation " + author + ": " + group.text;
    } else if (group.destination == "footnote") {
      const bool endnote = data.compare(group.begin, 17, "{\\footnote\\ftnalt") == 0;
      what = (endnote ? "endnote" : "footnote") + group.text;
    } else {
      for (const char* name : {"bkmkstart", "bkmkend", "atrfstart", "atrfend"})
        if (group.destination == name) what = group.destination + " " + group.text;
    }
    if (!what.empty()) {
      std::string before = RtfReader(data.substr(0, group.begin)).BodyText();
      const size_t line = before.rfind('\n');
      if (line != std::string::npos) before.erase(0, line + 1);
      marks.push_back(what + " @ " + before + (fields.empty() ? "" : " in field"));
    }
    if (group.destination == "field") fields.push_back(&group);
  }
  return marks;
}

// References, bookmarks and comment ranges first in, inside and after a
// simple field, whether a field run or a field of items gives it: each
// reference names its note or comment by its id and stands at its place in
// the field's result, a mark that opens or closes a field stands before or
// after it, and the field keeps its instruction and result. In the RTF, and in
// the plain texts that follow the main text with the notes and comments.
TEST_F(WholeRoad, FieldsKeepTheMarksAndReferencesInAndAroundThem) {
  for (int16_t kind : {kFootnoteStory, kEndnoteStory, kCommentStory}) {
    shell.settings.storyPolicy[kind] = 3;
    shell.settings.numberStories[kind] = 1;
  }
  struct Case {
    const char* name;
    const char* frame;               // the fixture whose notes and comments the case names
    std::string body;                // the document's body, the frame's own when empty
    std::vector<std::string> marks;  // MarksAtTheirPlaces
    std::string text;                // the 8-bit and UTF-16 texts
  };
  const std::string kLater =
      "<w:p><w:commentRangeStart w:id=\"2\"/><w:r><w:t>Later</w:t></w:r><w:commentRangeEnd w:id=\"2\"/>"
      "<w:r><w:commentReference w:id=\"2\"/></w:r></w:p>";
  const std::string kDate = "<w:fldSimple w:instr=\" DATE \\@ &quot;yyyy&quot; \">";
  const std::string kYear = "<w:r><w:t>2026</w:t></w:r>";
  const Case cases[] = {
      {"comment reference inside",
       "simple-field-comment",
       "",
       {"atrfstart 4 @ ", "field  DATE \\@ \"yyyy\"  = 2026 @ Date: ", "atrfend 4 @ Date: 2026 in field",
        "annotation Alice: Comment on the date\n @ Date: 2026 in field", "atrfstart 2 @ ",
        "atrfend 2 @ Later", "annotation Bob: Comment on Later\n @ Later"},
       "Date: 2026kCommentCharString\r\n"
       "LaterkCommentCharString\r\nComment on the date\r\nComment on Later\r\n"},
      {"comment reference after",
       "simple-field-comment",
       "<w:p><w:commentRangeStart w:id=\"4\"/><w:r><w:t xml:space=\"preserve\">Date: </w:t></w:r>" + kDate +
           kYear +
           "</w:fldSimple><w:commentRangeEnd w:id=\"4\"/><w:r><w:commentReference w:id=\"4\"/></w:r></w:p>" +
           kLater,
       {"atrfstart 4 @ ", "field  DATE \\@ \"yyyy\"   = 2026 @ Date: ", "atrfend 4 @ Date: 2026",
        "annotation Alice: Comment on the date\n @ Date: 2026", "atrfstart 2 @ ", "atrfend 2 @ Later",
        "annotation Bob: Comment on Later\n @ Later"},
       "Date: 2026kCommentCharString\r\n"
       "LaterkCommentCharString\r\nComment on the date\r\nComment on Later\r\n"},
      {"comment range first and reference inside",
       "simple-field-comment",
       "<w:p><w:r><w:t xml:space=\"preserve\">Date: </w:t></w:r>" + kDate +
           "<w:commentRangeStart w:id=\"4\"/>" + kYear +
           "<w:commentRangeEnd w:id=\"4\"/><w:r><w:commentReference w:id=\"4\"/></w:r></w:fldSimple></w:p>" +
           kLater,
       {"atrfstart 4 @ Date: ", "field  DATE \\@ \"yyyy\"  = 2026 @ Date: ",
        "atrfend 4 @ Date: 2026 in field", "annotation Alice: Comment on the date\n @ Date: 2026 in field",
        "atrfstart 2 @ ", "atrfend 2 @ Later", "annotation Bob: Comment on Later\n @ Later"},
       "Date: 2026kCommentCharString\r\n"
       "LaterkCommentCharString\r\nComment on the date\r\nComment on Later\r\n"},
      {"comment reference inside a field with a brace",
       "simple-field-comment",
       "<w:p><w:commentRangeStart w:id=\"4\"/><w:fldSimple w:instr=\" QUOTE &quot;{&quot; \">" + kYear +
           "<w:commentRangeEnd w:id=\"4\"/><w:r><w:commentReference w:id=\"4\"/></w:r></w:fldSimple></w:p>" +
           kLater,
       {"atrfstart 4 @ ", "field  QUOTE \"{\"  = 2026 @ ", "atrfend 4 @ 2026 in field",
        "annotation Alice: Comment on the date\n @ 2026 in field", "atrfstart 2 @ ", "atrfend 2 @ Later",
        "annotation Bob: Comment on Later\n @ Later"},
       "2026kCommentCharString\r\n"
       "LaterkCommentCharString\r\nComment on the date\r\nComment on Later\r\n"},
      // No instruction, no field: its runs give their own items.
      {"comment reference inside a field without instruction",
       "simple-field-comment",
       "<w:p><w:commentRangeStart w:id=\"4\"/><w:fldSimple>" + kYear +
           "<w:commentRangeEnd w:id=\"4\"/><w:r><w:commentReference w:id=\"4\"/></w:r></w:fldSimple></w:p>" +
           kLater,
       {"atrfstart 4 @ ", "atrfend 4 @ 2026", "annotation Alice: Comment on the date\n @ 2026",
        "atrfstart 2 @ ", "atrfend 2 @ Later", "annotation Bob: Comment on Later\n @ Later"},
       "2026kCommentCharString\r\n"
       "LaterkCommentCharString\r\nComment on the date\r\nComment on Later\r\n"},
      {"marks first",
       "simple-field-marks-first",
       "",
       {"bkmkstart bm @ Year ", "field  DATE \\@ \"yyyy\"   = 2026 @ Year ", "bkmkend bm @ Year 2026",
        "atrfstart 1 @ Again ", "field  DATE \\@ \"yyyy\"   = 2026 @ Again ", "atrfend 1 @ Again 2026",
        "annotation Alice: Comment on the year\n @ Again 2026"},
       "Year 2026 marked\r\nAgain 2026kCommentCharString commented\r\nComment on the year\r\n"},
      // A field run's result is one text: a mark between its runs stands after it.
      {"bookmark inside and after",
       "simple-field-marks-first",
       "<w:p>" + kDate +
           "<w:r><w:t>20</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"in\"/>"
           "<w:r><w:t>26</w:t></w:r></w:fldSimple><w:bookmarkEnd w:id=\"0\"/><w:r><w:t "
           "xml:space=\"preserve\"> "
           "after</w:t></w:r></w:p>",
       {"field  DATE \\@ \"yyyy\"   = 2026 @ ", "bkmkstart in @ 2026", "bkmkend in @ 2026"},
       "2026 after\r\n"},
      {"bookmark inside a field of items",
       "simple-field-marks-first",
       "<w:p><w:fldSimple w:instr=\" QUOTE &quot;{&quot; \"><w:bookmarkStart w:id=\"0\" w:name=\"first\"/>"
       "<w:r><w:t>20</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"in\"/><w:r><w:t>26</w:t></w:r>"
       "<w:bookmarkEnd w:id=\"1\"/><w:bookmarkEnd w:id=\"0\"/></w:fldSimple></w:p>",
       {"bkmkstart first @ ", "field  QUOTE \"{\"  = 2026 @ ", "bkmkstart in @ 20 in field",
        "bkmkend in @ 2026", "bkmkend first @ 2026"},
       "2026\r\n"},
      {"notes inside",
       "simple-field-notes",
       "",
       {"field  DATE \\@ \"yyyy\"  = 2026 @ Year ", "footnote Note of the year @ Year 2026 in field",
        "footnote Note of noted @ Year 2026 noted", "field  TITLE  = Plan @ Title ",
        "endnote Endnote of the title @ Title Plan in field"},
       "Year 2026 (footnote: 1)  noted (footnote: 2) .\r\nTitle Plan (endnote: 1) .\r\n1.  Note of the "
       "year\r\n2.  Note of noted\r\n1.  Endnote of the title\r\n"},
      {"footnote first",
       "simple-field-notes",
       "<w:p><w:r><w:t xml:space=\"preserve\">Year </w:t></w:r>" + kDate +
           "<w:r><w:footnoteReference w:id=\"2\"/></w:r>" + kYear +
           "</w:fldSimple><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>",
       {"field  DATE \\@ \"yyyy\"  = 2026 @ Year ", "footnote Note of the year @ Year  in field",
        "footnote Note of noted @ Year 2026"},
       "Year  (footnote: 1) 2026 (footnote: 2) \r\n1.  Note of the year\r\n2.  Note of noted\r\n"},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    inputs.RemoveAll();
    std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder(c.frame));
    for (DocxMember& member : members)
      if (!c.body.empty() && member.name == kDocumentPart)
        member.bytes = DocumentOf(c.body + "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>");
    // A name of its own: an output never replaces an earlier one.
    const std::string name = std::string("field-") + char('a' + i);
    Input(Copy(packages.Pack(name + ".docx", members), name + ".docx"));
    ASSERT_EQ(Convert(kRtfTarget), 0);
    const std::string data = ReadFile(docs + name + ".rtf");
    RtfReader rtf(data);
    ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
    EXPECT_EQ(MarksAtTheirPlaces(data), c.marks);

    ASSERT_EQ(Convert(kTextTarget), 0);
    EXPECT_EQ(ReadFile(docs + name + ".txt"), c.text);
    ASSERT_EQ(Convert(kUnicodeTarget), 0);
    EXPECT_EQ(Units(ReadFile(docs + name + "1.txt")), std::u16string(c.text.begin(), c.text.end()));
  }
}

// Paragraphs that alternate two indents, each ending a section alike but
// for its own id, share their records as they are converted; every one still
// comes out with its own indent and section.
TEST_F(WholeRoad, ParagraphsOfTwoFormatsEachEndingASectionKeepTheirOwn) {
  constexpr int kParagraphs = 40;
  std::string body;
  for (int i = 0; i < kParagraphs; i++) {
    body += "<w:p><w:pPr><w:ind w:left=\"" + std::to_string(i % 2 ? 720 : 1440) +
            "\"/><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr><w:r><w:t>Para" +
            std::to_string(100 + i) + "</w:t></w:r></w:p>";
  }
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("one-paragraph"));
  for (DocxMember& member : members) {
    if (member.name != "word/document.xml") continue;
    size_t from = member.bytes.find("<w:body>") + 8;
    member.bytes.replace(from, member.bytes.find("</w:body>") - from, body);
  }
  Input(Copy(packages.Pack("sections.docx", members), "sections.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  const std::string data = ReadFile(docs + "sections.rtf");
  RtfReader rtf(data);
  ASSERT_TRUE(rtf.Ok()) << rtf.ProblemText();
  // The indent that the paragraph's properties give last before its text.
  auto indentBefore = [&](const std::string& text) {
    int32_t indent = -1;
    size_t at = data.find(text);
    for (const RtfWord& word : rtf.Words())
      if (word.offset < at && word.name == "li" && word.hasParameter) indent = word.parameter;
    return indent;
  };
  for (int i = 0; i < kParagraphs; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(indentBefore("Para" + std::to_string(100 + i)), i % 2 ? 720 : 1440);
  }
  size_t sections = 0;
  for (const RtfWord& word : rtf.Words()) sections += word.name == "sect" ? 1 : 0;
  EXPECT_EQ(sections, size_t(kParagraphs - 1)) << data;
}

// A picture past the size that the intermediate document holds goes through
// a side file of its own: its bytes reach the RTF exactly as a small one's
// do, and the side file goes with the intermediate document whether the
// conversion succeeds, fails or is stopped.
// Pictures that the document links to are fields that name their targets, at
// their places, through the stored document; the embedded one keeps its bytes.
TEST_F(WholeRoad, LinkedPicturesAreFieldsAtTheirPlaces) {
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("linked-pictures"));
  members.push_back({"word/media/image1.png", DocxFixture::PngOfZeros(300, 150, 1000)});
  Input(Copy(packages.Pack("linked.docx", members), "linked.docx"));
  ASSERT_EQ(Convert(kRtfTarget), 0);
  const std::string rtf = ReadFile(docs + "linked.rtf");
  RtfReader reader(rtf);
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText() << rtf;
  EXPECT_EQ(reader.DestinationTexts("fldinst"),
            (std::vector<std::string>{"INCLUDEPICTURE \"C:\\\\pics\\\\{odd}\\\"name\\\".png\" \\d",
                                      "INCLUDEPICTURE \"https://example.org/caf\xC3\xA9.png\" \\d",
                                      "INCLUDEPICTURE \"file:///srv/pictures/plan.png\" \\d",
                                      "INCLUDEPICTURE \"x}}{\\\\par injected}{\\\\*\\\\fldinst{\" \\d"}));
  EXPECT_EQ(reader.BodyText(), "onetwo\n\n\n\nend\n");
  EXPECT_EQ(reader.Count("pngblip"), 1);
  EXPECT_EQ(reader.Count("shp"), 0);
  const std::vector<std::string> names = reader.WordNames();
  for (const char* goal : {"picwgoal2880", "pichgoal1440", "picwgoal1440", "pichgoal720", "picwgoal1000"})
    EXPECT_NE(std::find(names.begin(), names.end(), goal), names.end()) << goal;
}

TEST_F(WholeRoad, ALargePictureReachesTheRtfWholeAndLeavesNoSideFile) {
  struct Case {
    const char* name;
    size_t size;  // of the picture member
  };
  const Case cases[] = {{"small", 1000},
                        {"inline-limit", size_t(kInlinePictureBytes)},
                        {"large", size_t(kInlinePictureBytes) * 3 + 17}};
  std::string smallHeader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string picture = DocxFixture::PngOfZeros(300, 150, c.size);
    std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("one-picture"));
    members.push_back({"word/media/image1.png", picture});
    const std::string name = std::string(c.name) + ".docx";
    inputs.RemoveAll();
    Input(Copy(packages.Pack(name, members), name));
    ASSERT_EQ(Convert(kRtfTarget), 0);
    const std::string rtf = ReadFile(docs + c.name + ".rtf");
    std::string header;
    EXPECT_TRUE(DocxFixture::PictureBytes(rtf, &header) == picture) << header;
    if (smallHeader.empty()) smallHeader = header;
    EXPECT_EQ(header, smallHeader);
    EXPECT_NE(header.find("\\pngblip"), std::string::npos) << header;
    EXPECT_EQ(FilesIn(gTempFolder), std::vector<std::string>{}) << gTempFolder;
  }

  // Stopped at each of its polls in turn, until one runs to its end.
  const std::string picture = DocxFixture::PngOfZeros(300, 150, size_t(kInlinePictureBytes) * 2);
  std::vector<DocxMember> members = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("one-picture"));
  members.push_back({"word/media/image1.png", picture});
  const std::string stopped = packages.Pack("stopped.docx", members);
  static int stopAt = 0;
  shell.progressMaker = []() -> CProgressSink* { return new RecordingProgress(stopAt); };
  bool completed = false;
  for (stopAt = 1; stopAt < 200 && !completed; stopAt++) {
    SCOPED_TRACE(stopAt);
    fs::remove(docs + "stopped.rtf");
    inputs.RemoveAll();
    Input(Copy(stopped, "stopped.docx"));
    params.targetIndex = kRtfTarget;
    outputs.RemoveAll();
    RunImportTask(&params, 1);
    completed = fs::exists(docs + "stopped.rtf");
    EXPECT_EQ(FilesIn(gTempFolder), std::vector<std::string>{}) << gTempFolder;
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(stopAt, 2) << "no stop came before the end";

  // An export that fails: a folder has the output's name.
  fs::create_directories(docs + "failed.rtf");
  inputs.RemoveAll();
  Input(Copy(stopped, "failed.docx"));
  std::string destination = docs;
  params.destinationFolder = destination.data();
  params.uniqueNames = 0;
  params.quiet = 1;
  EXPECT_EQ(Convert(kRtfTarget), 0);
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(FilesIn(gTempFolder), std::vector<std::string>{}) << gTempFolder;
}

}  // namespace
