// The recording importer and exporter of the tests: each request and the
// operations it reached kept in the shared script, which can make one raise.
#include "tests/support/RecordingTranslator.h"

#include <cstring>
#include <new>

#include "foundation/OStrings.h"

// Wraps the importer and exporter base classes so that a test can see which steps a request takes.
// HandleCall opens an entry in the one script that both translators share, then runs the base's
// handling; each overridden operation reached on the way adds its name to the newest entry, raises
// if the script names it, and otherwise goes on to the base. When the base returns, the entry gets
// the reply and the status. The script is one global object, so a test must reset it first, or the
// last test's requests and counts remain.
static const char kUnit[] = "RecordingTranslator";

namespace {

RecordingScript gScript;

// Notes the operation under the request being handled and raises when the
// script names it.
void Reach(const char* operation) {
  // The name is noted before the raise, so an operation that fails still appears in its request's
  // list.
  if (!gScript.requests.empty()) gScript.requests.back().operations.push_back(operation);
  // An empty failIn equals no operation name, so nothing raises.
  if (gScript.failIn != operation) return;
  if (gScript.outOfMemory) throw std::bad_alloc();
  Throw(gScript.failCode, __LINE__, kUnit);
}

template <typename Base>
int16_t RecordCall(Base* translator, ParamBlock* block) {
  RecordedRequest entry{};
  // Taken now because the reply comes back in this same field of the block.
  entry.request = block->request;
  entry.storyKind = block->storyKind;
  if (block->request == int16_t(ImportRequest::kCheckFile) && block->checkFile) {
    char name[256];
    entry.checkedName = UniNameToC(&block->checkFile->name, name);
  }
  // The entry has to be in the list before the base runs, since Reach writes to the last one.
  gScript.requests.push_back(entry);
  // The qualified call keeps to the base's version; a virtual call would come back here without
  // end.
  int16_t status = translator->Base::HandleCall(block);
  // Looked up again rather than kept from before the call, as a request added meanwhile could move
  // the entries.
  RecordedRequest& back = gScript.requests.back();
  back.reply = block->request;
  back.status = status;
  back.textLength = block->textLength;
  back.fileHeld = translator->file != nullptr;
  return status;
}

// Exporter begin requests: the base's refusal unless the script takes the kind.
void TakeStory(ParamBlock* block, int16_t kind) {
  // Kind 3 tests bit 2, so a takeStories of 5 (bits 0 and 2) takes kinds 1 and 3.
  if (gScript.takeStories & (1u << (kind - 1))) block->request = kRequestDone;
}

}  // namespace

// The made and deleted counts go back to 0 too, so a translator that outlives a reset is later
// counted as deleted but not as made.
void RecordingScript::Reset() { *this = RecordingScript(); }

std::vector<std::string> RecordingScript::AllOperations() const {
  std::vector<std::string> all;
  for (const RecordedRequest& request : requests)
    all.insert(all.end(), request.operations.begin(), request.operations.end());
  return all;
}

std::vector<int16_t> RecordingScript::Codes() const {
  std::vector<int16_t> codes;
  for (const RecordedRequest& request : requests) codes.push_back(request.request);
  return codes;
}

RecordingScript& Recording() { return gScript; }

// --- Importer.

#define RECORD_IMPORTER(Operation)       \
  void CRecordingImporter::Operation() { \
    Reach(#Operation);                   \
    CImporter::Operation();              \
  }

CRecordingImporter::CRecordingImporter(TranslatorDescriptor* given) : CImporter(given) { gScript.made++; }
CRecordingImporter::~CRecordingImporter() { gScript.deleted++; }
int16_t CRecordingImporter::HandleCall(ParamBlock* block) { return RecordCall<CImporter>(this, block); }
// The macro turns the method's own name into the text given to Reach, so failIn must be spelled
// exactly like the method. When Reach raises, the base's operation does not run.
RECORD_IMPORTER(HandleStart)
int16_t CRecordingImporter::HandleCheckFile() {
  Reach("HandleCheckFile");
  return CImporter::HandleCheckFile();
}
RECORD_IMPORTER(Dispatch)
RECORD_IMPORTER(BeginDocument)
RECORD_IMPORTER(BeginMainStory)
RECORD_IMPORTER(BeginHeaderStory)
RECORD_IMPORTER(BeginFooterStory)
RECORD_IMPORTER(BeginFieldStory)
RECORD_IMPORTER(BeginCommentStory)
RECORD_IMPORTER(BeginBookMarkStory)
RECORD_IMPORTER(BeginFootnoteStory)
RECORD_IMPORTER(BeginEndnoteStory)
RECORD_IMPORTER(BeginGraphicStory)
RECORD_IMPORTER(BeginTableStory)
RECORD_IMPORTER(ReadNextChunk)
RECORD_IMPORTER(EndMainStory)
RECORD_IMPORTER(EndHeaderStory)
RECORD_IMPORTER(EndFooterStory)
RECORD_IMPORTER(EndFieldStory)
RECORD_IMPORTER(EndCommentStory)
RECORD_IMPORTER(EndBookMarkStory)
RECORD_IMPORTER(EndFootnoteStory)
RECORD_IMPORTER(EndEndnoteStory)
RECORD_IMPORTER(EndGraphicStory)
RECORD_IMPORTER(EndDocument)
RECORD_IMPORTER(StartHook1)
RECORD_IMPORTER(StartHook2)
RECORD_IMPORTER(StartHook3)

int16_t CRecordingImporter::CheckFile(FileRecord* record, const char* folder) {
  Reach("CheckFile");
  return CImporter::CheckFile(record, folder);
}

// --- Exporter.

#define RECORD_EXPORTER(Operation)       \
  void CRecordingExporter::Operation() { \
    Reach(#Operation);                   \
    CExporter::Operation();              \
  }

// TakeStory comes after the base's operation because it overwrites the reply that the base left in
// the block.
#define RECORD_EXPORTER_BEGIN(Operation, kind) \
  void CRecordingExporter::Operation() {       \
    Reach(#Operation);                         \
    CExporter::Operation();                    \
    TakeStory(paramBlock, kind);               \
  }

CRecordingExporter::CRecordingExporter(TranslatorDescriptor* given) : CExporter(given) { gScript.made++; }
CRecordingExporter::~CRecordingExporter() { gScript.deleted++; }
int16_t CRecordingExporter::HandleCall(ParamBlock* block) { return RecordCall<CExporter>(this, block); }
RECORD_EXPORTER(HandleStart)
int16_t CRecordingExporter::HandleCheckFile() {
  Reach("HandleCheckFile");
  return CExporter::HandleCheckFile();
}
RECORD_EXPORTER(Dispatch)
RECORD_EXPORTER(BeginDocument)
RECORD_EXPORTER_BEGIN(BeginHeaderStory, 1)
RECORD_EXPORTER_BEGIN(BeginFooterStory, 2)
RECORD_EXPORTER_BEGIN(BeginFieldStory, 3)
RECORD_EXPORTER_BEGIN(BeginCommentStory, 4)
RECORD_EXPORTER_BEGIN(BeginBookMarkStory, 5)
RECORD_EXPORTER_BEGIN(BeginFootnoteStory, 6)
RECORD_EXPORTER_BEGIN(BeginEndnoteStory, 7)
RECORD_EXPORTER_BEGIN(BeginGraphicStory, 8)
RECORD_EXPORTER(BeginMainStory)
RECORD_EXPORTER(BeginTableStory)
RECORD_EXPORTER(EndHeaderStory)
RECORD_EXPORTER(EndFooterStory)
RECORD_EXPORTER(EndFieldStory)
RECORD_EXPORTER(EndCommentStory)
RECORD_EXPORTER(EndBookMarkStory)
RECORD_EXPORTER(EndFootnoteStory)
RECORD_EXPORTER(EndEndnoteStory)
RECORD_EXPORTER(EndGraphicStory)
RECORD_EXPORTER(EndMainStory)
RECORD_EXPORTER(EndDocument)
RECORD_EXPORTER(StartHook1)
RECORD_EXPORTER(StartHook2)
RECORD_EXPORTER(StartHook3)

void CRecordingExporter::WriteRun() {
  Reach("WriteRun");
  // Needs a recorded request, so WriteRun may only run inside HandleCall.
  RecordedRequest& back = gScript.requests.back();
  const ParamBlock* block = paramBlock;
  if (block->text && block->textLength > 0) {
    // The length counts UTF-16 units here and single bytes in the other branch.
    if (descriptor->takesUnicode) {
      back.text.assign(reinterpret_cast<const char16_t*>(block->text), size_t(block->textLength));
    } else {
      // Read as unsigned so that byte 0xE9 widens to 0x00E9 and not to 0xFFE9.
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block->text);
      for (int32_t i = 0; i < block->textLength; i++) back.text.push_back(char16_t(bytes[i]));
    }
  }
  CExporter::WriteRun();
}

void CRecordingExporter::CheckFile(FileRecord* record, const char* folder) {
  Reach("CheckFile");
  CExporter::CheckFile(record, folder);
}

// --- Factories and descriptors.

CBaseTranslator* NewRecordingImporter(TranslatorDescriptor* descriptor) {
  // Gives null when there is no memory for the object, while an exception from the constructor
  // still passes through.
  return new (std::nothrow) CRecordingImporter(descriptor);
}

CBaseTranslator* NewRecordingExporter(TranslatorDescriptor* descriptor) {
  return new (std::nothrow) CRecordingExporter(descriptor);
}

CBaseTranslator* NewFailingTranslator(TranslatorDescriptor*) { Throw(gScript.failCode, __LINE__, kUnit); }

TranslatorDescriptor TestDescriptor(const char* name) {
  TranslatorDescriptor descriptor;
  std::memset(&descriptor, 0, sizeof descriptor);
  // One byte less than the field is copied, so the zero from memset ends even a name that is cut.
  std::strncpy(descriptor.name, name, sizeof descriptor.name - 1);
  descriptor.usage = 1;
  descriptor.conversionMode = 1;
  descriptor.kindCount = 1;
  const FileTypeCode unknown = MakeTypeCode('?', '?', '?', '?');
  // Fills the rows beyond kindCount as well, so none keeps a zero type.
  for (FileKind& kind : descriptor.kinds) {
    kind.type = unknown;
    kind.creator = unknown;
  }
  descriptor.kinds[0].tests = kAnyFileKind;
  return descriptor;
}
