// The exporter base: requests to operations (code N to slot N + 5), the output
// file, failures to statuses, and the default answers.
#include "translators/OExporter.h"

#include "foundation/OFail.h"

// Gives requests default answers, so that a derived exporter overrides only the operations it
// writes. HandleCall hands the block to HandleBaseRequest, which the importer base uses too, and
// Dispatch takes the request code as index into a table of member pointers. An operation answers
// by overwriting paramBlock->request: kRequestDone accepts, the begin code itself refuses.
// paramBlock must therefore point to the current block before Dispatch or HandleCheckFile runs.
static const char kUnit[] = "OExporter";

using enum ExportRequest;

// The position in the table is the request code, and Dispatch calls the entry without a null test,
// so each slot needs an operation. The importer's end codes are ordered differently: 12 is
// EndHeaderStory here and EndMainStory there, so the two tables cannot be exchanged. The pointers
// name virtual functions, so a call reaches the derived class's override.
const CExporter::Operation CExporter::kDispatchTable[int(kEndDocument) + 1] = {
    &CExporter::BeginDocument,       // 0 kBeginDocument, slot 5
    &CExporter::BeginHeaderStory,    // 1
    &CExporter::BeginFooterStory,    // 2
    &CExporter::BeginFieldStory,     // 3
    &CExporter::BeginCommentStory,   // 4
    &CExporter::BeginBookMarkStory,  // 5
    &CExporter::BeginFootnoteStory,  // 6
    &CExporter::BeginEndnoteStory,   // 7
    &CExporter::BeginGraphicStory,   // 8
    &CExporter::BeginMainStory,      // 9
    &CExporter::BeginTableStory,     // 10
    &CExporter::WriteRun,            // 11 kNextRun
    &CExporter::EndHeaderStory,      // 12 kEndHeaderStory
    &CExporter::EndFooterStory,      // 13
    &CExporter::EndFieldStory,       // 14
    &CExporter::EndCommentStory,     // 15
    &CExporter::EndBookMarkStory,    // 16
    &CExporter::EndFootnoteStory,    // 17
    &CExporter::EndEndnoteStory,     // 18
    &CExporter::EndGraphicStory,     // 19
    &CExporter::EndMainStory,        // 20 kEndMainStory
    &CExporter::EndDocument,         // 21 kEndDocument, slot 26
};

CExporter::CExporter(TranslatorDescriptor* given)
    : CBaseTranslator(given), paramBlock(nullptr), file(nullptr) {}

CExporter::~CExporter() { Dispose(&file); }

int16_t CExporter::HandleCall(ParamBlock* block) {
  return HandleBaseRequest(this, block, GENERIC_READ | GENERIC_WRITE, __LINE__, kUnit);
}

void CExporter::HandleStart() {
  StartHook1();
  StartHook2();
  StartHook3();
}

// CheckFile returns nothing here, so the answer is 0 unless a failure is raised.
int16_t CExporter::HandleCheckFile() {
  // Must come first, because the next line reads the folder through this pointer.
  ThrowIfNullInvalid(paramBlock->checkFile, __LINE__, kUnit);
  CheckFile(paramBlock->checkFile, paramBlock->checkFile->folder);
  return 0;
}

void CExporter::Dispatch() {
  int16_t code = paramBlock->request;
  // Codes such as -1 or 22 would index outside the table; the block goes back with its request
  // unchanged.
  if (code < 0 || code > int16_t(kEndDocument)) return;
  (this->*kDispatchTable[code])();
}

void CExporter::BeginDocument() {
  InitForm(&paramBlock->form);
  InitRule(&paramBlock->rule);
  InitPage(&paramBlock->page, 2);
  paramBlock->request = kRequestDone;
}

// With request 1 the block goes back holding 1, which reads as a refusal; an override that takes
// the story has to write kRequestDone.
void CExporter::BeginHeaderStory() { paramBlock->request = int16_t(kBeginHeaderStory); }
void CExporter::BeginFooterStory() { paramBlock->request = int16_t(kBeginFooterStory); }
void CExporter::BeginFieldStory() { paramBlock->request = int16_t(kBeginFieldStory); }
void CExporter::BeginCommentStory() { paramBlock->request = int16_t(kBeginCommentStory); }
void CExporter::BeginBookMarkStory() { paramBlock->request = int16_t(kBeginBookMarkStory); }
void CExporter::BeginFootnoteStory() { paramBlock->request = int16_t(kBeginFootnoteStory); }
void CExporter::BeginEndnoteStory() { paramBlock->request = int16_t(kBeginEndnoteStory); }
void CExporter::BeginGraphicStory() { paramBlock->request = int16_t(kBeginGraphicStory); }
void CExporter::BeginMainStory() { paramBlock->request = kRequestDone; }
void CExporter::BeginTableStory() { paramBlock->request = kRequestDone; }
void CExporter::WriteRun() { paramBlock->request = kRequestDone; }
void CExporter::EndHeaderStory() { paramBlock->request = kRequestDone; }
void CExporter::EndFooterStory() { paramBlock->request = kRequestDone; }
void CExporter::EndFieldStory() { paramBlock->request = kRequestDone; }
void CExporter::EndCommentStory() { paramBlock->request = kRequestDone; }
void CExporter::EndBookMarkStory() { paramBlock->request = kRequestDone; }
void CExporter::EndFootnoteStory() { paramBlock->request = kRequestDone; }
void CExporter::EndEndnoteStory() { paramBlock->request = kRequestDone; }
void CExporter::EndGraphicStory() { paramBlock->request = kRequestDone; }
void CExporter::EndMainStory() { paramBlock->request = kRequestDone; }
void CExporter::EndDocument() { paramBlock->request = kRequestDone; }

void CExporter::StartHook1() {}
void CExporter::StartHook2() {}
void CExporter::StartHook3() {}

void CExporter::CheckFile(FileRecord*, const char*) {}
