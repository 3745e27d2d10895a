// What the tests of the conversion task and the import engine share: a
// temporary home with the program's temporary folder, a registry of test
// importer rows, a progress display that records every call, and records of
// the alerts, questions and program starts that a batch makes (the alerts and
// questions as the recording shell took them).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "engine/OEngineImp.h"
#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OrvexFolders.h"
#include "model/OProgress.h"
#include "platform/shell.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/RecordingTranslator.h"
#include "tests/support/TempHome.h"
#include "translators/OTranslator.h"

namespace enginetest {

namespace fs = std::filesystem;

inline void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Text(const UniName& name) { return UniNameToC(&name, nullptr); }

inline FileRecord RecordOf(const std::string& path) {
  FileRecord record;
  record.InitFromPath(path.c_str());
  return record;
}

// Every call of the task and the engines, as "Name" or "Name:argument";
// answers Stop from its stopAt-th PumpOnce on (never for 0).
class RecordingProgress : public CProgressSink {
 public:
  explicit RecordingProgress(int stopAt = 0) : stopAt(stopAt) {}
  void SetHeading(int16_t id) override { Note("SetHeading", id); }
  void SetCount(int32_t n) override {
    CProgressSink::SetCount(n);
    Note("SetCount", n);
  }
  void IncrementCount() override {
    CProgressSink::IncrementCount();
    Note("IncrementCount");
  }
  void DecrementCount() override {
    CProgressSink::DecrementCount();
    Note("DecrementCount:" + std::to_string(fCount));
  }
  void SetLabel(int16_t id) override { Note("SetLabel", id); }
  void ShowFile(const char* text) override { Note(std::string("File:") + text); }
  void ResetProgress() override { Note("ResetProgress"); }
  void SetProgress(int32_t done, int32_t total) override {
    Note("SetProgress:" + std::to_string(done) + "," + std::to_string(total));
  }
  void ShowStatus(const char* text) override {
    CProgressSink::ShowStatus(text);
    Note(std::string("Status:") + text);
  }
  void ClearStop() override {
    CProgressSink::ClearStop();
    Note("ClearStop");
  }
  int16_t PumpOnce() override {
    polls++;
    if (stopAt != 0 && polls >= stopAt) RequestStop();
    return CProgressSink::PumpOnce();
  }
  void Alert() override { Note("Alert"); }

  void Note(const std::string& call) { calls.push_back(call); }
  void Note(const std::string& call, int32_t value) { calls.push_back(call + ":" + std::to_string(value)); }
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

  std::vector<std::string> calls;
  int polls = 0;
  int stopAt;
};

// The confirmation window's buttons, as a test scripts its answer.
constexpr int kYesButton = 6002;
constexpr int kNoButton = 6003;
inline void ScriptClick(RecordingShell& shell, int button) {
  shell.ScriptAnswer(button == kYesButton ? 1 : 0);
}

// Rows of the test registry.
enum Row { kWordRow, kOtherWordRow, kPdfRow, kModeTwoRow, kRowCount };

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "DISPLAY", "WAYLAND_DISPLAY"}) {
      const char* old = std::getenv(v);
      saved.push_back({v, old ? old : "", old != nullptr});
    }
    setenv("XDG_DATA_DIRS", home.Join("system/share").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", home.Join("system/xdg").c_str(), 1);
    gTempFolder[0] = 0;
    InitTempFolder();
    ASSERT_NE(gTempFolder[0], 0);
    docs = home.Join("docs") + "/";
    fs::create_directories(docs);

    shell.Reset();
    SetShellLaunchRecord(&launches);
    Recording().Reset();

    descriptors[kWordRow] = Descriptor("Word", "*.docx");
    descriptors[kOtherWordRow] = Descriptor("OtherWord", "*.dotx");  // tests widen it to "*.docx"
    descriptors[kPdfRow] = Descriptor("PDF", "*.pdf");
    descriptors[kPdfRow].openWithType = MakeTypeCode('P', 'D', 'F', ' ');
    std::strcpy(descriptors[kPdfRow].openWithExtension, "pdf");
    descriptors[kModeTwoRow] = Descriptor("ModeTwo", "*.m2");
    descriptors[kModeTwoRow].conversionMode = 2;
    for (int i = 0; i < kRowCount; i++) table[i] = {NewRecordingImporter, nullptr, &descriptors[i]};
    table[kRowCount] = {nullptr, nullptr, nullptr};
    registry = new CImporterTable(table);
  }

  void TearDown() override {
    Dispose(&registry);
    for (TranslatorEntry& entry : table) Dispose(&entry.instance);
    SetShellLaunchRecord(nullptr);
    SetTickCountSource(nullptr);
    shell.Reset();
    for (const auto& s : saved) {
      if (s.had)
        setenv(s.name.c_str(), s.value.c_str(), 1);
      else
        unsetenv(s.name.c_str());
    }
  }

  // Any file whose name matches the pattern, read without a document (mode 0).
  static TranslatorDescriptor Descriptor(const char* name, const char* pattern) {
    TranslatorDescriptor d = TestDescriptor(name);
    d.conversionMode = 0;
    d.kinds[0].tests = kKindTestName;
    std::strcpy(d.kinds[0].namePattern, pattern);
    return d;
  }

  // Files of the type (".pdf" by default) are opened by viewer.desktop ("Test
  // Viewer", bin/viewer).
  void RegisterViewer(const std::string& mime = "application/pdf", const std::string& pattern = "*.pdf") {
    std::string bin = home.Join("bin") + "/";
    WriteFile(bin + "viewer", "#!/bin/sh\n");
    chmod((bin + "viewer").c_str(), 0755);
    WriteFile(home.Join(".local/share/mime/globs2"), "50:" + mime + ":" + pattern + "\n");
    WriteFile(home.Join(".config/mimeapps.list"), "[Default Applications]\n" + mime + "=viewer.desktop;\n");
    WriteFile(home.Join(".local/share/applications/viewer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Test Viewer\nExec=\"" + bin + "viewer\" %f\n");
  }

  std::string Doc(const std::string& name, const std::string& content = "x") {
    WriteFile(docs + name, content);
    return docs + name;
  }

  // A log file in the home, opened as the batch driver opens it.
  CFile* NewLog() {
    WriteFile(home.Join("batch.log"), "");
    CFile* log = new CFile(home.Join("batch.log").c_str(), kAnyFileType, kAnyFileType, 1, 0,
                           GENERIC_READ | GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(log->Open(), 0);
    return log;
  }
  std::string LogText() { return ReadFile(home.Join("batch.log")); }

  // The messages and the questions shown so far.
  std::vector<RecordingShell::Alert> Alerts() const { return shell.alerts; }
  std::vector<std::string> Questions() const { return shell.questions; }

  struct Saved {
    std::string name, value;
    bool had;
  };

  TempHome home;
  std::vector<Saved> saved;
  std::string docs;
  TranslatorDescriptor descriptors[kRowCount];
  TranslatorEntry table[kRowCount + 1];
  CImporterTable* registry = nullptr;
  RecordingShell shell;
  std::vector<ShellLaunch> launches;
};

}  // namespace enginetest
