// The engines' shell: the default one and the helpers that format what they
// hand it.
#include "engine/OEngineShell.h"

#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OShell.h"

namespace {

// Both sizes count the ending NUL, so a message keeps at most 511 characters and a question 255.
constexpr size_t kMessageRoom = 512;
constexpr size_t kQuestionRoom = 256;

CEngineShell gDefaultShell;
// Never null: it starts at the default and SetEngineShell turns null back into it, so the calls
// below need no test. The pointer is borrowed, so a shell that was set must outlive its use here.
CEngineShell* gShell = &gDefaultShell;

}  // namespace

CEngineShell::~CEngineShell() = default;

int16_t CEngineShell::ShowAlert(const char*, const char*, AlertStyle) { return kFirstButton; }

int16_t CEngineShell::Ask(EngineQuestion, const char*) { return 1; }

int32_t CEngineShell::OpenDocument(const UniName* name, const char* folder) {
  // The leading :: picks the free helper; without it the member would call itself without end.
  return ::OpenDocument(name, folder);
}

int32_t CEngineShell::OpenDocumentWith(const UniName* application, const char* applicationFolder,
                                       const UniName* document, const char* documentFolder) {
  return ::OpenDocumentWith(application, applicationFolder, document, documentFolder);
}

int16_t CEngineShell::DumpParamBlocks() { return 0; }

int16_t CEngineShell::ShowIntermediateXml() { return 0; }

int16_t CEngineShell::OpenMode() { return 1; }

// Clears 512 bytes whatever the caller's array holds, so folder must have that much room.
void CEngineShell::OpenApplication(UniName* name, char* folder) {
  std::memset(name, 0, sizeof *name);
  std::memset(folder, 0, 512);
}

int16_t CEngineShell::NameByDate() { return 0; }

int16_t CEngineShell::TablePolicy() { return 0; }

int16_t CEngineShell::StoryPolicy(int16_t) { return 0; }

int16_t CEngineShell::NumberStories(int16_t) { return 0; }

ExportOptions CEngineShell::BatchExportOptions() { return kBatchExportOptions; }

CProgressSink* CEngineShell::MakeProgressWindow() { return nullptr; }

void CEngineShell::SetBatchProgress(CProgressSink*) {}

void CEngineShell::AddToRecentFiles(CTypeArray*) {}

void SetEngineShell(CEngineShell* shell) { gShell = shell ? shell : &gDefaultShell; }

CEngineShell* EngineShell() { return gShell; }

void FormatAlert(const CFail* failure, const char* format, va_list args, char* text, char* detail) {
  std::memset(text, 0, kMessageRoom);
  std::memset(detail, 0, kMessageRoom);
  VFormatText(text, kMessageRoom, format ? format : "", args);
  if (failure)
    FormatText(detail, kMessageRoom, "error %d at %s:%d", int(failure->fCode),
               failure->fUnitName ? failure->fUnitName : "", int(failure->fLine));
}

int16_t EngineAlert(const CFail* failure, int16_t id, AlertStyle style, ...) {
  char format[256];
  LoadResourceText(format, id);
  char text[kMessageRoom];
  char detail[kMessageRoom];
  va_list args;
  va_start(args, style);
  FormatAlert(failure, format, args, text, detail);
  va_end(args);
  return gShell->ShowAlert(text, detail, style);
}

// The id is an int because va_start needs a last named parameter that default promotion leaves
// unchanged, which an int16_t is not.
int16_t EngineConfirm(EngineQuestion question, int id, ...) {
  char text[kQuestionRoom];
  va_list args;
  va_start(args, id);
  VFormatResource(text, sizeof text, int16_t(id), args);
  va_end(args);
  return gShell->Ask(question, text);
}
