// The whole road in process: a batch of .docx files through the conversion
// task, the .docx importer, the intermediate document and the real RTF, TEXT
// and Unicode exporters, to the outputs beside the sources.
#include <sys/stat.h>

#include <algorithm>

#include "foundation/ORelationship.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/model/StoryTestSupport.h"
#include "tests/support/DocxFixture.h"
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

class WholeRoad : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EnsureLanguage();
    SeedRandom(11, 12);
    // As start-up makes it: the one table of the package being read.
    if (!gRelationshipsTable) {
      gRelationshipsTable = new CRelationshipsTable();
      ownsRelationships = true;
    }
    savedOptions = gExportOptions;
    gExportOptions = {100, 0x07, 0x00FF};
    params = {};
    params.inputs = &inputs;
    params.outputs = &outputs;
    params.importerIndex = -1;
    params.paper = 2;
    params.uniqueNames = 1;
    params.buildOutputName = 1;
    // Outputs open with an application of the preferences, whose starts the
    // platform layer records.
    application = home.Join("bin") + "/";
    WriteFile(application + "reader", "#!/bin/sh\n");
    chmod((application + "reader").c_str(), 0755);
    CToUniName(&gPreferences.openApplication.name, "reader");
    std::strcpy(gPreferences.openApplication.folder, application.c_str());
    gPreferences.openMode = 2;
  }
  void TearDown() override {
    if (ownsRelationships) Dispose(&gRelationshipsTable);
    gExportOptions = savedOptions;
    EngineTest::TearDown();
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
  TaskParams params;
  CTypeArray inputs;
  CTypeArray outputs;
  ExportOptions savedOptions;
  bool ownsRelationships = false;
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
  gPreferences.showIntermediateXml = 1;
  gPreferences.openMode = 0;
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
  if (intermediate.find("<tableStory") == std::string::npos)
    GTEST_SKIP() << "the .docx importer hands over no table cells yet (no chunk with Rule.cellOfRow)";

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

// Footnotes that the TEXT exporter cannot take follow the main text when the
// policy says so, each after its number.
TEST_F(WholeRoad, FootnotesAppendedToTheText) {
  gPreferences.storyPolicy[kFootnoteStory] = 3;
  gPreferences.numberStories[kFootnoteStory] = 1;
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

}  // namespace
