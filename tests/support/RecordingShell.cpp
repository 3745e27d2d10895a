// The recording shell of the tests: alerts, questions and opened documents
// kept, questions answered from the script or by their don't-ask flag.
#include "tests/support/RecordingShell.h"

#include <cstring>

#include "foundation/OStrings.h"

namespace {

// Joins the two as they are, without a separator, so the folder has to bring its own. A null part
// counts as empty.
std::string PathOf(const UniName* name, const char* folder) {
  return std::string(folder ? folder : "") + (name ? UniNameToC(name, nullptr) : "");
}

}  // namespace

// The settings are filled in before the engine can reach this shell.
RecordingShell::RecordingShell() {
  Reset();
  SetEngineShell(this);
}

RecordingShell::~RecordingShell() { SetEngineShell(nullptr); }

void RecordingShell::Reset() {
  // Clears the bytes directly, so settings must stay plain data without members that have
  // constructors.
  std::memset(&settings, 0, sizeof settings);
  settings.openMode = 1;
  settings.exportOptions = kBatchExportOptions;
  dontAsk_[0] = dontAsk_[1] = 0;
  progressMaker = nullptr;
  openForReal = true;
  batchProgress = nullptr;
  recentFilesCalls = 0;
  // Scripted answers are dropped too, so a test has to script them after Reset. Forget alone
  // clears just the records and leaves scripts, settings and flags.
  script_.clear();
  alertScript_.clear();
  Forget();
}

void RecordingShell::ScriptAnswer(int16_t yes, bool dontAskAgain) { script_.push_back({yes, dontAskAgain}); }

void RecordingShell::Forget() {
  alerts.clear();
  questions.clear();
  opened.clear();
}

int16_t RecordingShell::ShowAlert(const char* text, const char* detail, AlertStyle style) {
  // Recorded before the script is looked at; with no scripted answer left, the first button is
  // taken.
  alerts.push_back({text ? text : "", detail ? detail : "", style});
  if (alertScript_.empty()) return kFirstButton;
  int16_t answer = alertScript_.front();
  alertScript_.pop_front();
  return answer;
}

int16_t RecordingShell::Ask(EngineQuestion question, const char* text) {
  // A reference, so that the assignment further down changes the stored flag. 0 asks, 1 answers no
  // and 2 answers yes; the last two neither record the question nor use up a scripted answer.
  int16_t& flag = DontAsk(question);
  if (flag == 1) return 0;
  if (flag == 2) return 1;
  questions.push_back(text ? text : "");
  // The answer when the script has run out: yes, and ask again next time.
  Scripted answer = {1, false};
  if (!script_.empty()) {
    answer = script_.front();
    script_.pop_front();
  }
  // A scripted yes with dontAskAgain stores 2, so the next Ask of this question returns 1 at once.
  if (answer.dontAskAgain) flag = answer.yes ? 2 : 1;
  return answer.yes;
}

int32_t RecordingShell::OpenDocument(const UniName* name, const char* folder) {
  // The empty first part marks a document opened without a named application. The call is recorded
  // even when openForReal is off and 0 is returned.
  opened.push_back({"", PathOf(name, folder)});
  return openForReal ? CEngineShell::OpenDocument(name, folder) : 0;
}

int32_t RecordingShell::OpenDocumentWith(const UniName* application, const char* applicationFolder,
                                         const UniName* document, const char* documentFolder) {
  opened.push_back({PathOf(application, applicationFolder), PathOf(document, documentFolder)});
  return openForReal
             ? CEngineShell::OpenDocumentWith(application, applicationFolder, document, documentFolder)
             : 0;
}

void RecordingShell::OpenApplication(UniName* name, char* folder) {
  *name = settings.openApplication;
  // Copies the whole field, not just the string, so the caller's buffer must be at least that
  // large.
  std::memcpy(folder, settings.openApplicationFolder, sizeof settings.openApplicationFolder);
}

int16_t RecordingShell::StoryPolicy(int16_t kind) {
  // A kind outside the table gives 0 instead of reading past the array.
  return kind >= 0 && kind < kStoryKindCount ? settings.storyPolicy[kind] : 0;
}

int16_t RecordingShell::NumberStories(int16_t kind) {
  return kind >= 0 && kind < kStoryKindCount ? settings.numberStories[kind] : 0;
}

CProgressSink* RecordingShell::MakeProgressWindow() { return progressMaker ? progressMaker() : nullptr; }

void RecordingShell::SetBatchProgress(CProgressSink* progress) { batchProgress = progress; }

void RecordingShell::AddToRecentFiles(CTypeArray*) { recentFilesCalls++; }
