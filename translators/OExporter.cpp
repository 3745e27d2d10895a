// The exporter base: requests to operations (code N to slot N + 5), the output
// file, failures to statuses, and the default answers.
#include "translators/OExporter.h"

#include "foundation/OFail.h"

static const char kUnit[] = "OExporter";

const CExporter::Operation CExporter::kDispatchTable[kEndDocument + 1] = {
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

void CExporter::HandleCheckFile() {
  ThrowIfNullInvalid(paramBlock->checkFile, __LINE__, kUnit);
  CheckFile(paramBlock->checkFile, paramBlock->checkFile->folder);
}

void CExporter::Dispatch() {
  RequestCode code = paramBlock->request;
  if (code < 0 || code > kEndDocument) return;
  (this->*kDispatchTable[code])();
}

void CExporter::BeginDocument() {
  InitForm(&paramBlock->form);
  InitRule(&paramBlock->rule);
  InitPage(&paramBlock->page, 2);
  paramBlock->request = kRequestDone;
}

void CExporter::BeginHeaderStory() { paramBlock->request = kBeginHeaderStory; }
void CExporter::BeginFooterStory() { paramBlock->request = kBeginFooterStory; }
void CExporter::BeginFieldStory() { paramBlock->request = kBeginFieldStory; }
void CExporter::BeginCommentStory() { paramBlock->request = kBeginCommentStory; }
void CExporter::BeginBookMarkStory() { paramBlock->request = kBeginBookMarkStory; }
void CExporter::BeginFootnoteStory() { paramBlock->request = kBeginFootnoteStory; }
void CExporter::BeginEndnoteStory() { paramBlock->request = kBeginEndnoteStory; }
void CExporter::BeginGraphicStory() { paramBlock->request = kBeginGraphicStory; }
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
