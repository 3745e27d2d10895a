// A shell for the engines' tests: it records every alert and question the
// engines hand it and every document they open, answers questions from a
// script (Yes when none is left), keeps each question's don't-ask flag as
// the program's shell does, and holds the settings the engines read. It
// stands in for the program's shell from its construction to its end.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/OEngineShell.h"

class RecordingShell : public CEngineShell {
 public:
  RecordingShell();
  ~RecordingShell() override;
  RecordingShell(const RecordingShell&) = delete;
  RecordingShell& operator=(const RecordingShell&) = delete;

  struct Alert {
    std::string text;
    std::string detail;
    AlertStyle style;
  };
  struct Opened {
    std::string application;  // the application's full path, empty for the document's own
    std::string document;     // the document's full path
  };

  // The settings back to the preferences' defaults, the flags to 0, the
  // records and the script emptied.
  void Reset();
  // The answer of the next question that is asked: 1 Yes, 0 No; ticking
  // "Don't ask me again" sets the question's flag by the answer.
  void ScriptAnswer(int16_t yes, bool dontAskAgain = false);
  // The button that closes the next alert (0 for its close box); the first
  // button when none is left.
  void ScriptAlertAnswer(int16_t button) { alertScript_.push_back(button); }
  void Forget();

  int16_t ShowAlert(const char* text, const char* detail, AlertStyle style) override;
  int16_t Ask(EngineQuestion question, const char* text) override;
  int32_t OpenDocument(const UniName* name, const char* folder) override;
  int32_t OpenDocumentWith(const UniName* application, const char* applicationFolder, const UniName* document,
                           const char* documentFolder) override;
  int16_t DumpParamBlocks() override { return settings.dumpParamBlocks; }
  int16_t ShowIntermediateXml() override { return settings.showIntermediateXml; }
  int16_t OpenMode() override { return settings.openMode; }
  void OpenApplication(UniName* name, char* folder) override;
  int16_t NameByDate() override { return settings.nameByDate; }
  int16_t TablePolicy() override { return settings.tablePolicy; }
  int16_t StoryPolicy(int16_t kind) override;
  int16_t NumberStories(int16_t kind) override;
  ExportOptions BatchExportOptions() override { return settings.exportOptions; }
  CProgressSink* MakeProgressWindow() override;
  void SetBatchProgress(CProgressSink* progress) override;
  void AddToRecentFiles(CTypeArray* files) override;

  // 0 ask, 1 don't ask and answer No, 2 don't ask and answer Yes.
  int16_t& DontAsk(EngineQuestion question) { return dontAsk_[int(question)]; }

  // What the settings calls answer.
  struct Settings {
    int16_t dumpParamBlocks;
    int16_t showIntermediateXml;
    int16_t openMode;
    int16_t nameByDate;
    int16_t tablePolicy;
    int16_t storyPolicy[kStoryKindCount];
    int16_t numberStories[kStoryKindCount];
    UniName openApplication;
    char openApplicationFolder[512];
    ExportOptions exportOptions;
  };
  Settings settings;
  // Made for a batch that shows progress; null makes none.
  CProgressSink* (*progressMaker)() = nullptr;
  // Whether OpenDocument and OpenDocumentWith also go to the shell helpers
  // (whose starts the platform layer's launch record can take).
  bool openForReal = true;
  std::vector<Alert> alerts;
  std::vector<std::string> questions;
  std::vector<Opened> opened;
  CProgressSink* batchProgress = nullptr;
  int recentFilesCalls = 0;

 private:
  struct Scripted {
    int16_t yes;
    bool dontAskAgain;
  };
  std::deque<Scripted> script_;
  std::deque<int16_t> alertScript_;
  int16_t dontAsk_[2] = {0, 0};
};
