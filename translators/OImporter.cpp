// The importer base: requests to operations, the input file, failures to
// statuses, and the default answers.
#include "translators/OImporter.h"

#include "foundation/OFail.h"

// Works as an importer that reads nothing: a document with default settings and an empty main
// story. HandleCall hands the block to HandleBaseRequest; Dispatch picks the operation by request
// code, and the operation leaves its answer in paramBlock. Text is pulled: a kNextRun request runs
// ReadNextChunk, which sets textLength and writes kRequestDone when the story is over. A begin
// operation refuses its story by writing its own code back.
static const char kUnit[] = "OImporter";

using enum ImportRequest;

// The end of the main story comes first among the end codes, at 12, while the exporter's table has
// it at 20. Code 17 has an operation although its begin code 5 has none.
const CImporter::Operation CImporter::kDispatchTable[int(kEndDocument) + 1] = {
    &CImporter::BeginDocument,       // 0 kBeginDocument
    &CImporter::BeginHeaderStory,    // 1
    &CImporter::BeginFooterStory,    // 2
    &CImporter::BeginFieldStory,     // 3
    &CImporter::BeginCommentStory,   // 4
    nullptr,                         // 5 kBeginBookMarkStory: no importer answers it
    &CImporter::BeginFootnoteStory,  // 6
    &CImporter::BeginEndnoteStory,   // 7
    &CImporter::BeginGraphicStory,   // 8
    &CImporter::BeginMainStory,      // 9
    &CImporter::BeginTableStory,     // 10
    &CImporter::ReadNextChunk,       // 11 kNextRun
    &CImporter::EndMainStory,        // 12 kImportEndMainStory
    &CImporter::EndHeaderStory,      // 13
    &CImporter::EndFooterStory,      // 14
    &CImporter::EndFieldStory,       // 15
    &CImporter::EndCommentStory,     // 16
    &CImporter::EndBookMarkStory,    // 17
    &CImporter::EndFootnoteStory,    // 18
    &CImporter::EndEndnoteStory,     // 19
    &CImporter::EndGraphicStory,     // 20
    &CImporter::EndDocument,         // 21 kEndDocument
};

CImporter::CImporter(TranslatorDescriptor* given)
    : CBaseTranslator(given), paramBlock(nullptr), file(nullptr) {}

CImporter::~CImporter() { Dispose(&file); }

int16_t CImporter::HandleCall(ParamBlock* block) {
  return HandleBaseRequest(this, block, GENERIC_READ, __LINE__, kUnit);
}

void CImporter::HandleStart() {
  StartHook1();
  StartHook2();
  StartHook3();
}

// Passes on what CheckFile answers, so an importer can refuse a file with a returned code as well
// as with a raised failure.
int16_t CImporter::HandleCheckFile() {
  ThrowIfNullInvalid(paramBlock->checkFile, __LINE__, kUnit);
  return CheckFile(paramBlock->checkFile, paramBlock->checkFile->folder);
}

void CImporter::Dispatch() {
  int16_t code = paramBlock->request;
  if (code < 0 || code > int16_t(kEndDocument)) return;
  Operation operation = kDispatchTable[code];
  // A null member pointer must not be called. For request 5 the block therefore goes back still
  // holding 5, the same answer a refused story gives.
  if (operation) (this->*operation)();
}

void CImporter::BeginDocument() {
  InitForm(&paramBlock->form);
  InitRule(&paramBlock->rule);
  InitPage(&paramBlock->page, 2);
  paramBlock->request = kRequestDone;
}

void CImporter::BeginMainStory() { paramBlock->request = kRequestDone; }
void CImporter::BeginHeaderStory() { paramBlock->request = int16_t(kBeginHeaderStory); }
void CImporter::BeginFooterStory() { paramBlock->request = int16_t(kBeginFooterStory); }
void CImporter::BeginFieldStory() { paramBlock->request = int16_t(kBeginFieldStory); }
void CImporter::BeginCommentStory() { paramBlock->request = int16_t(kBeginCommentStory); }
// Not reached through the table, whose slot 5 is null.
void CImporter::BeginBookMarkStory() { paramBlock->request = int16_t(kBeginBookMarkStory); }
void CImporter::BeginFootnoteStory() { paramBlock->request = int16_t(kBeginFootnoteStory); }
void CImporter::BeginEndnoteStory() { paramBlock->request = int16_t(kBeginEndnoteStory); }
void CImporter::BeginGraphicStory() { paramBlock->request = int16_t(kBeginGraphicStory); }

void CImporter::BeginTableStory() {
  // Clears whatever length the block held before, so that no old text is taken for the table's.
  paramBlock->textLength = 0;
  paramBlock->request = kRequestDone;
}

void CImporter::ReadNextChunk() {
  paramBlock->textLength = 0;
  // An override with more text to come leaves the request code as it is; kRequestDone here closes
  // the story at its first chunk.
  paramBlock->request = kRequestDone;
}

void CImporter::EndMainStory() { paramBlock->request = kRequestDone; }
void CImporter::EndHeaderStory() { paramBlock->request = kRequestDone; }
void CImporter::EndFooterStory() { paramBlock->request = kRequestDone; }
void CImporter::EndFieldStory() { paramBlock->request = kRequestDone; }
void CImporter::EndCommentStory() { paramBlock->request = kRequestDone; }
void CImporter::EndBookMarkStory() { paramBlock->request = kRequestDone; }
void CImporter::EndFootnoteStory() { paramBlock->request = kRequestDone; }
void CImporter::EndEndnoteStory() { paramBlock->request = kRequestDone; }
void CImporter::EndGraphicStory() { paramBlock->request = kRequestDone; }
void CImporter::EndDocument() { paramBlock->request = kRequestDone; }

void CImporter::StartHook1() {}
void CImporter::StartHook2() {}
void CImporter::StartHook3() {}

int16_t CImporter::CheckFile(FileRecord*, const char*) { return 0; }
