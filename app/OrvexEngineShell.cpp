// The shell's side of the engines' interface: the alerts and questions in
// their windows, the live preferences, the batch's export options and the
// main window's hooks.
#include <cstring>

#include "app/Orvex.h"
#include "engine/OEngineShell.h"

ExportOptions gExportOptions = kBatchExportOptions;

void SetExportOptions() {
  std::memset(&gExportOptions, 0, sizeof gExportOptions);
  gExportOptions.scalePercent = 100;
  gExportOptions.flags = 0x07;
  gExportOptions.kindMask = 0x00FF;
}

namespace {

bool InKinds(int16_t kind) { return kind >= 0 && kind < kStoryKindCount; }

// The engines' view of the shell: the alerts and questions in their windows,
// the live preferences and the main window's hooks.
class CAppEngineShell : public CEngineShell {
 public:
  CAppEngineShell() { SetEngineShell(this); }

  int16_t ShowAlert(const char* text, const char* detail, AlertStyle style) override {
    return ShowMessage(text, detail, style);
  }
  int16_t Ask(EngineQuestion question, const char* text) override {
    return ConfirmText(question == EngineQuestion::kOpenMany ? &gPreferences.dontAskOpenMany
                                                             : &gPreferences.dontAskOpenElsewhere,
                       text);
  }
  int16_t DumpParamBlocks() override { return gPreferences.dumpParamBlocks; }
  int16_t ShowIntermediateXml() override { return gPreferences.showIntermediateXml; }
  int16_t OpenMode() override { return gPreferences.openMode; }
  void OpenApplication(UniName* name, char* folder) override {
    *name = gPreferences.openApplication.name;
    std::memcpy(folder, gPreferences.openApplication.folder, sizeof gPreferences.openApplication.folder);
  }
  int16_t NameByDate() override { return gPreferences.nameByDate; }
  int16_t TablePolicy() override { return gPreferences.tablePolicy; }
  int16_t StoryPolicy(int16_t kind) override { return InKinds(kind) ? gPreferences.storyPolicy[kind] : 0; }
  int16_t NumberStories(int16_t kind) override {
    return InKinds(kind) ? gPreferences.numberStories[kind] : 0;
  }
  ExportOptions BatchExportOptions() override { return gExportOptions; }
  CProgressSink* MakeProgressWindow() override { return ::MakeProgressWindow(); }
  void SetBatchProgress(CProgressSink* progress) override {
    if (!progress && gBatchProgress) gStopRequested = gBatchProgress->fStop == 1;
    gBatchProgress = progress;
  }
  void AddToRecentFiles(CTypeArray* files) override { ::AddToRecentFiles(files); }
};

// The engines talk to the shell from the moment the program is loaded.
CAppEngineShell gAppEngineShell;

}  // namespace
