// Export of one file over temporary folders: where the output goes, what is
// in the way, what is created and what is cleaned up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "foundation/OFile.h"
#include "foundation/OrvexFolders.h"
#include "platform/kernel.h"
#include "tests/engine/OEngineExpTestSupport.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;
using exporttest::EventExporter;
using exporttest::FileExport;
using exporttest::gEvents;
using exporttest::kSourceBytes;
using exporttest::ReadFile;
using exporttest::RecordingSink;
using exporttest::Settings;
using exporttest::TestEngine;
using exporttest::WriteFile;

TEST(Export, TheFirstFreeNameBesideTheSource) {
  Settings s;
  s.unique = 0;  // beside the source the counter is used all the same
  FileExport e(s);
  WriteFile(e.home.Join("src/report.rtf"), "old");
  WriteFile(e.home.Join("src/report1.rtf"), "older");
  fs::create_directories(e.home.Join("src/report2.rtf"));
  EXPECT_EQ(e.Run(), 0);
  EXPECT_EQ(e.OutputPath(), e.home.Join("src/report3.rtf"));
  EXPECT_TRUE(fs::is_regular_file(e.home.Join("src/report3.rtf")));
  EXPECT_EQ(e.output.type, MakeTypeCode('R', 'T', 'F', ' '));
  EXPECT_EQ(e.output.creator, MakeTypeCode('M', 'S', 'W', 'D'));
  EXPECT_EQ(ReadFile(e.home.Join("src/report.rtf")), "old");
  EXPECT_EQ(ReadFile(e.home.Join("src/report1.rtf")), "older");
  EXPECT_TRUE(fs::is_directory(e.home.Join("src/report2.rtf")));
  EXPECT_EQ(ReadFile(e.home.Join("src/report.docx")), kSourceBytes);
  // The exporter got the whole document, with a record of the output's own
  // temporary name beside it, which is gone once the output has its name.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"request 0", "story 4 0", "story 4 1", "story 6 0",
                                               "story 9 -1", "request 21"}));
  std::string written = UniNameToC(&EventExporter::gFile.name, nullptr);
  EXPECT_EQ(written, ".report3.rtf." + std::to_string(getpid()) + ".part");
  EXPECT_STREQ(EventExporter::gFile.folder, e.home.Join("src/").c_str());
  EXPECT_FALSE(fs::exists(e.home.Join("src/" + written)));
  // The intermediate file stays; the source's entry is marked exported.
  EXPECT_TRUE(fs::exists(e.home.Join("tmp/report.xml")));
  EXPECT_EQ(e.ListedResult(), 0);
  EXPECT_EQ(e.task.params.movedFiles, 0);
  // The engine keeps nothing it made.
  EXPECT_EQ(e.engine->storage, nullptr);
  EXPECT_EQ(e.engine->outputFile, nullptr);
  EXPECT_EQ(e.engine->intermediateFile, nullptr);
  EXPECT_EQ(e.engine->translator, e.registry);
}

TEST(Export, AnUnwritableDestinationSendsTheOutputToDocuments) {
  Settings s;
  s.destination = "dest";
  FileExport e(s);
  WriteFile(e.home.Join("dest"), "a file, not a folder");
  EXPECT_EQ(e.Run(), 0);
  EXPECT_EQ(e.OutputPath(), e.home.Join("Documents/Quillbarrow converted files/report.rtf"));
  EXPECT_TRUE(fs::is_regular_file(e.OutputPath()));
  EXPECT_EQ(e.task.params.movedFiles, 1);
  EXPECT_EQ(ReadFile(e.home.Join("dest")), "a file, not a folder");
}

// An output grants the group and others no more than its source does, and
// the umask takes its share; its user reads and writes it. So too in
// Documents, where an unwritable destination sends it.
TEST(Export, AnOutputGrantsOthersNoMoreThanItsSource) {
  const struct {
    mode_t source;
    mode_t umask;
    const char* destination;
    mode_t output;
  } cases[] = {
      {0600, 022, nullptr, 0600}, {0640, 022, nullptr, 0640}, {0644, 077, nullptr, 0600},
      {0666, 022, nullptr, 0644}, {0606, 0, nullptr, 0606},   {0444, 022, nullptr, 0644},
      {0755, 0, nullptr, 0644},   {0600, 022, "dest", 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.source << " umask " << c.umask << " "
                                    << (c.destination ? c.destination : "beside"));
    Settings s;
    s.destination = c.destination;
    FileExport e(s);
    if (c.destination) WriteFile(e.home.Join(c.destination), "a file, not a folder");
    ASSERT_EQ(chmod(e.home.Join("src/report.docx").c_str(), c.source), 0);
    const mode_t saved = umask(c.umask);
    const int16_t status = e.Run();
    umask(saved);
    ASSERT_EQ(status, 0);
    EXPECT_NE(e.OutputPath().find(c.destination ? "/Quillbarrow converted files/" : "/src/"),
              std::string::npos)
        << e.OutputPath();
    struct stat info;
    ASSERT_EQ(stat(e.OutputPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.output) << std::oct << (info.st_mode & 0777);
  }
}

// A batch that wrote its last output into a folder writes the next one there
// without a probe; should the folder no longer take it, the output is placed
// again as a probe would have placed it, in Documents, and nothing is left
// behind in the folder.
TEST(Export, AFolderThatStopsTakingOutputsMidBatchSendsTheNextToDocuments) {
  const struct {
    const char* what;
    bool refuseAfterFirst;
    const char* second;  // where the second output goes
    int32_t moved;
  } cases[] = {
      {"the folder still takes outputs", false, "src/report1.rtf", 0},
      {"the folder refuses after the first", true, "Documents/Quillbarrow converted files/report.rtf", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    FileExport e(s);
    ASSERT_EQ(e.Run(), 0);
    EXPECT_EQ(e.OutputPath(), e.home.Join("src/report.rtf"));
    if (c.refuseAfterFirst) SetRefusedFolder(e.home.Join("src").c_str());
    Dispose(&e.engine);
    e.output = e.source;
    EXPECT_EQ(e.Run(), 0);
    SetRefusedFolder(nullptr);
    EXPECT_EQ(e.OutputPath(), e.home.Join(c.second));
    EXPECT_TRUE(fs::is_regular_file(e.OutputPath()));
    EXPECT_EQ(e.task.params.movedFiles, c.moved);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(e.home.Join("src")))
      left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {"report.docx", "report.rtf"};
    if (!c.refuseAfterFirst) expected.push_back("report1.rtf");
    EXPECT_EQ(left, expected);
  }
}

// A folder that stops taking files while the output is written (its partial
// can be neither renamed nor deleted there): the whole output goes to
// Documents, as for a folder that takes none from the start, and the partial
// left behind keeps its note, so that a later start deletes it.
TEST(Export, AFolderThatTurnsReadOnlyMidWriteSendsTheWholeOutputToDocuments) {
  Settings s;
  FileExport e(s);
  InitTempFolder();
  ClaimTempFolder();
  ASSERT_TRUE(OwnsTempFolder());
  const std::string own = gTempFolder;
  const std::string partial = e.home.Join("src/.report.rtf." + std::to_string(getpid()) + ".part");
  EventExporter::gOnBegin = [&](ParamBlock*) { SetRefusedFolder(e.home.Join("src").c_str()); };
  const int16_t status = e.Run();
  SetRefusedFolder(nullptr);
  EXPECT_EQ(status, 0) << e.code.fCode << "@" << e.code.fLine;
  EXPECT_EQ(e.OutputPath(), e.home.Join("Documents/Quillbarrow converted files/report.rtf"));
  EXPECT_TRUE(fs::is_regular_file(e.OutputPath()));
  EXPECT_EQ(ReadFile(e.OutputPath()), ReadFile(partial));
  EXPECT_EQ(e.task.params.movedFiles, 1);
  EXPECT_EQ(e.ListedResult(), 0);
  // The partial stays in the folder that refused to let it go, noted.
  EXPECT_TRUE(fs::exists(partial));
  std::vector<std::string> notes;
  for (const auto& entry : fs::directory_iterator(own))
    if (entry.path().extension() == ".note") notes.push_back(ReadFile(entry.path()));
  EXPECT_NE(std::find(notes.begin(), notes.end(), partial), notes.end());
  std::vector<std::string> converted;
  for (const auto& entry : fs::directory_iterator(e.home.Join("Documents/Quillbarrow converted files")))
    converted.push_back(entry.path().filename());
  EXPECT_EQ(converted, std::vector<std::string>{"report.rtf"});
  ReleaseTempFolder();
}

TEST(Export, WhatIsInTheWayOfAQuietExportStaysUntouched) {
  struct Case {
    bool folder;
    int16_t ask;
  } cases[] = {{true, 0}, {true, 1}, {false, 1}};
  for (const Case& c : cases) {
    Settings s;
    s.quiet = 1;
    s.unique = 0;
    s.ask = c.ask;
    s.destination = "dest/";
    FileExport e(s);
    fs::create_directories(e.home.Join("dest"));
    if (c.folder) {
      fs::create_directories(e.home.Join("dest/report.rtf"));
      WriteFile(e.home.Join("dest/report.rtf/inside"), "kept");
    } else {
      WriteFile(e.home.Join("dest/report.rtf"), "kept");
    }
    EXPECT_EQ(e.Run(), kAlreadyExists);
    EXPECT_STREQ(e.code.fUnitName, "OEngineExp");
    EXPECT_EQ(ReadFile(e.home.Join(c.folder ? "dest/report.rtf/inside" : "dest/report.rtf")), "kept");
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(e.Log(), "");
    EXPECT_EQ(e.ListedResult(), -1);
  }
}

TEST(Export, AnExistingFileIsReplacedOnlyWhereTheTestAllowsIt) {
  struct Case {
    const char* bytes;  // of the report.rtf in the way
    int16_t ask;
    int button;  // that answers the question; 0 for none asked
    int16_t code;
    bool replaced;
  } cases[] = {
      {"full", 0, 0, 0, true},                         // no asking
      {"", 1, 0, 0, true},                             // an empty file is not asked about
      {"full", 1, kFirstButton, 0, true},              // replace
      {"full", 1, kThirdButton, kSilentAbort, false},  // no other name can be chosen
  };
  for (const Case& c : cases) {
    Settings s;
    s.unique = 0;
    s.ask = c.ask;
    s.destination = "dest/";
    FileExport e(s);
    fs::create_directories(e.home.Join("dest"));
    WriteFile(e.home.Join("dest/report.rtf"), c.bytes);
    RecordingShell shell;
    if (c.button) shell.ScriptAlertAnswer(int16_t(c.button));
    EXPECT_EQ(e.Run(), c.code) << c.bytes << c.ask;
    std::vector<RecordingShell::Alert> asked = shell.alerts;
    ASSERT_EQ(asked.size(), c.button ? 1u : 0u);
    if (!asked.empty()) {
      EXPECT_NE(asked[0].text.find("Are you sure you want to overwrite the file 'report.rtf'?"),
                std::string::npos);
      EXPECT_EQ(asked[0].style, kAlertIconInfo | kAlertThirdButton);  // the first and third buttons
    }
    if (c.replaced) {
      EXPECT_EQ(ReadFile(e.home.Join("dest/report.rtf")), "");
    } else {
      EXPECT_EQ(ReadFile(e.home.Join("dest/report.rtf")), c.bytes);
    }
  }
}

// Where the name is not counted, a link named like the output is replaced by
// the output itself; nothing is written through it, whether it points to a
// file or nowhere.
TEST(Export, ALinkInTheWayIsReplacedNotWrittenThrough) {
  for (bool dangling : {true, false}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    Settings s;
    s.unique = 0;
    s.destination = "dest/";
    FileExport e(s);
    fs::create_directories(e.home.Join("dest"));
    const std::string target = e.home.Join("elsewhere.rtf");
    if (!dangling) WriteFile(target, "kept");
    fs::create_symlink(target, e.home.Join("dest/report.rtf"));
    EXPECT_EQ(e.Run(), 0);
    EXPECT_FALSE(fs::is_symlink(e.home.Join("dest/report.rtf")));
    EXPECT_TRUE(fs::is_regular_file(e.home.Join("dest/report.rtf")));
    if (dangling) {
      EXPECT_FALSE(fs::exists(target));
    } else {
      EXPECT_EQ(ReadFile(target), "kept");
    }
  }
}

TEST(Export, AFolderInTheWayIsAskedAboutAndNeverReplaced) {
  for (int answer : {int(kFirstButton), int(kSecondButton), 0}) {
    Settings s;
    s.unique = 0;
    s.destination = "dest/";
    FileExport e(s);
    fs::create_directories(e.home.Join("dest/report.rtf"));
    RecordingShell shell;
    shell.ScriptAlertAnswer(int16_t(answer));  // 0: the close box
    EXPECT_EQ(e.Run(), kSilentAbort);
    std::vector<RecordingShell::Alert> asked = shell.alerts;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("overwrite the folder 'report.rtf'"), std::string::npos);
    EXPECT_EQ(asked[0].style, kAlertIconInfo | kAlertSecondButton);  // the first and second buttons
    EXPECT_TRUE(fs::is_directory(e.home.Join("dest/report.rtf")));
    EXPECT_TRUE(gEvents.empty());
  }
}

// Another program makes a file under the counted name once it was found free:
// that file stays, and the complete output takes the next free number.
// A file that takes the counted name once it was found free stays, and the
// output takes the next free name, whether the export asks before replacing
// or is quiet: nothing asks about a name that was free.
TEST(Export, AFileThatAppearsAfterTheNameWasFoundStays) {
  const struct { int16_t quiet, ask; } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("quiet " + std::to_string(c.quiet) + ", ask " + std::to_string(c.ask));
    Settings s;
    s.quiet = c.quiet;
    s.ask = c.ask;
    FileExport e(s);
    int namings = 0;
    e.afterNaming = [&](const UniName* name, const char* folder) {
      if (namings++ == 0) WriteFile(std::string(folder) + UniNameToC(name, nullptr), "someone else's");
    };
    EXPECT_EQ(e.Run(), 0);
    EXPECT_EQ(namings, 2);
    EXPECT_EQ(ReadFile(e.home.Join("src/report.rtf")), "someone else's");
    EXPECT_EQ(e.OutputPath(), e.home.Join("src/report1.rtf"));
    EXPECT_TRUE(fs::is_regular_file(e.home.Join("src/report1.rtf")));
    EXPECT_EQ(e.output.type, MakeTypeCode('R', 'T', 'F', ' '));
  }
}

TEST(Export, NeverTheSourceNorTheIntermediateFile) {
  // Named by the caller: the output record names the source.
  Settings s;
  s.build = 0;
  FileExport e(s);
  EXPECT_EQ(e.Run(), kAlreadyExists);
  EXPECT_EQ(ReadFile(e.home.Join("src/report.docx")), kSourceBytes);
  EXPECT_TRUE(gEvents.empty());

  // An output named like the intermediate file.
  Settings t;
  t.build = 0;
  FileExport f(t);
  f.output = f.intermediate;
  std::string before = ReadFile(f.home.Join("tmp/report.xml"));
  EXPECT_EQ(f.Run(), kAlreadyExists);
  EXPECT_EQ(ReadFile(f.home.Join("tmp/report.xml")), before);
}

TEST(Export, ATargetWithoutAnExporter) {
  Settings s;
  s.target = 3;
  FileExport e(s);
  EXPECT_EQ(e.Run(), 2);
  EXPECT_EQ(e.ListedResult(), -1);
  EXPECT_EQ(e.engine->translator, e.registry);
  // A registry made by the engine goes again.
  Settings t;
  t.target = 3;
  FileExport f(t);
  Dispose(&f.registry);
  EXPECT_EQ(f.Run(), 2);
  EXPECT_EQ(f.engine->translator, nullptr);
}

TEST(Export, StopWhileReadingDeletesTheOutputAndKeepsTheIntermediate) {
  Settings s;
  s.stopAtPoll = 3;
  s.deleteIntermediate = 1;
  FileExport e(s);
  EXPECT_EQ(e.Run(), kSilentAbort);
  EXPECT_FALSE(fs::exists(e.home.Join("src/report.rtf")));
  EXPECT_TRUE(fs::exists(e.home.Join("tmp/report.xml")));
  EXPECT_TRUE(gEvents.empty());
  EXPECT_EQ(e.ListedResult(), -1);
  EXPECT_EQ(e.engine->storage, nullptr);
  EXPECT_EQ(e.engine->outputFile, nullptr);
}

TEST(Export, AnExporterThatCannotOpenItsOutputKeepsItsCode) {
  FileExport e({});
  Recording().failIn = "BeginDocument";
  Recording().failCode = 5;
  EXPECT_EQ(e.Run(), 5);
  EXPECT_FALSE(fs::exists(e.home.Join("src/report.rtf")));
}

TEST(Export, RunningOutOfMemoryInTheMiddleLeaksNothingAndLeavesNoOutput) {
  // The output is created and the document parsed before the first request;
  // the stories of this engine go between the two.
  for (const char* operation : {"BeginDocument", "EndDocument"}) {
    SCOPED_TRACE(operation);
    FileExport e({});
    Recording().failIn = operation;
    Recording().outOfMemory = true;
    EXPECT_THROW(e.Run(), std::bad_alloc);
    EXPECT_EQ(Recording().failIn, operation);
    EXPECT_FALSE(fs::exists(e.home.Join("src/report.rtf")));
    EXPECT_TRUE(fs::exists(e.home.Join("tmp/report.xml")));
    // The exporter is closed, and the engine keeps nothing it made.
    EXPECT_EQ(e.registry->current, -1);
    EXPECT_EQ(Recording().made, Recording().deleted);
    EXPECT_EQ(e.engine->storage, nullptr);
    EXPECT_EQ(e.engine->outputFile, nullptr);
    EXPECT_EQ(e.engine->intermediateFile, nullptr);
  }
}

TEST(Export, TheLogLinesEndWithCrLf) {
  Settings s;
  s.deleteIntermediate = 1;
  FileExport e(s);
  EXPECT_EQ(e.Run(), 0);
  std::string log = e.Log();
  EXPECT_TRUE(std::regex_match(log, std::regex("<- Writing 'report\\.rtf' \\(RTF\\)\n\r\n"
                                               "<- Execution required [0-9]+\\.[0-9]{6} secs\n\n\r\n")))
      << log;
  // Deleted after a successful export only.
  EXPECT_FALSE(fs::exists(e.home.Join("tmp/report.xml")));
  EXPECT_EQ(e.sink.fFile, std::string("report.rtf\n(RTF)"));
}

TEST(Export, ModesWithoutTheIntermediateDocument) {
  for (uint8_t mode : {uint8_t(0), uint8_t(3)}) {
    FileExport e({});
    exporttest::RtfLikeDescriptor(0x00FF, mode);
    EXPECT_EQ(e.Run(), 0);
    EXPECT_FALSE(fs::exists(e.home.Join("src/report.rtf")));
    EXPECT_TRUE(gEvents.empty());
    EXPECT_NE(e.Log().find("<- Execution required"), std::string::npos);
    if (mode == 0) {
      EXPECT_EQ(e.sink.bars, (std::vector<std::pair<int32_t, int32_t>>{{50, 100}, {100, 100}}));
    }
  }
}

}  // namespace
