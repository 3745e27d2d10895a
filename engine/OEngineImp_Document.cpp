// The document element's information and head: the original-file fields that
// the engine fills from the source, and the "XInfo" element that carries the
// information and the 39 head fields in both directions.
#include <cstring>

#include "engine/OEngineExp.h"
#include "engine/OEngineImp.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "records/OStoryFields.h"

static const char kUnit[] = "OEngineImp";

namespace {

// The head's texts hold 127 bytes and the NUL.
constexpr size_t kHeadTextBytes = sizeof(Head::originalFileName);

// Copies text into a head text, cut to 127 bytes without splitting a
// character of the file-name code page (UTF-8).
void CopyHeadText(char* dest, const char* text) {
  size_t length = strnlen(text, kHeadTextBytes);
  if (length >= kHeadTextBytes) {
    length = kHeadTextBytes - 1;
    while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80) length--;
  }
  std::memcpy(dest, text, length);
  dest[length] = 0;
}

// The mark text travels as a plain text: mark holds its characters.
template <typename InfoRecord, size_t N>
void TransferInformation(CStream* view, InfoRecord* info, char (*mark)[N]) {
  TransferFields(view, info, "XInfo_fVers %d XInfo_fFlag %d XInfo_fMark %s",
                 {&info->fVers, &info->fFlag, mark});
}

template <typename HeadRecord>
void TransferHead(CStream* view, HeadRecord* h) {
  TransferFields(
      view, h,
      "XHead_defaultLanguage %d XHead_defaultTabWidth %d XHead_pageStartNumber %d XHead_mirrorMargins %d "
      "XHead_borderOptions %d XHead_headers %d XHead_originalFileType %s XHead_originalFileName %s "
      "XHead_originalTitle %s XHead_originalSubject %s XHead_originalAuthor %s XHead_originalFileSize %u "
      "XHead_originalFileCrDt %u XHead_originalFileMdDt %u XHead_numOfPages %l XHead_numOfWords %l "
      "XHead_numOfCharsNoSpace %l XHead_numOfCharsWithSpace %l XHead_trackRevisions %d XHead_trackFormatting "
      "%d "
      "XHead_revisionDisplay %d XHead_revisionBar %d XHead_adjustLineHeightInTable %d "
      "XHead_allowSpaceOfSameStyleInTable %d XHead_forgetLastTabAlignment %d XHead_layoutTableRowsApart %d "
      "XHead_useWord97LineBreakRules %d XHead_doNotUseHTMLParaAuSP %d XHead_balanceSBDB %d "
      "XHead_ulTrailSpace %d "
      "XHead_backslashToYen %d XHead_spaceForUL %d XHead_shapeLayoutLikeWW8 %d XHead_footnoteLayoutLikeWW8 "
      "%d "
      "XHead_characterSpacingControl %d XHead_applyBreakingRules %d XHead_useWord2002TableStyleRules %d "
      "XHead_doNotShadeFormData %d XHead_alignTablesRowByRow %d",
      {&h->defaultLanguage,
       &h->defaultTabWidth,
       &h->pageStartNumber,
       &h->mirrorMargins,
       &h->borderOptions,
       &h->headers,
       &h->originalFileType,
       &h->originalFileName,
       &h->originalTitle,
       &h->originalSubject,
       &h->originalAuthor,
       &h->originalFileSize,
       &h->originalFileCrDt,
       &h->originalFileMdDt,
       &h->numOfPages,
       &h->numOfWords,
       &h->numOfCharsNoSpace,
       &h->numOfCharsWithSpace,
       &h->trackRevisions,
       &h->trackFormatting,
       &h->revisionDisplay,
       &h->revisionBar,
       &h->adjustLineHeightInTable,
       &h->allowSpaceOfSameStyleInTable,
       &h->forgetLastTabAlignment,
       &h->layoutTableRowsApart,
       &h->useWord97LineBreakRules,
       &h->doNotUseHTMLParaAuSP,
       &h->balanceSBDB,
       &h->ulTrailSpace,
       &h->backslashToYen,
       &h->spaceForUL,
       &h->shapeLayoutLikeWW8,
       &h->footnoteLayoutLikeWW8,
       &h->characterSpacingControl,
       &h->applyBreakingRules,
       &h->useWord2002TableStyleRules,
       &h->doNotShadeFormData,
       &h->alignTablesRowByRow});
}

}  // namespace

void FillOriginalFile(Head* head, CFile* sourceFile, const char* importerName) {
  char name[256];
  UniNameToC(sourceFile->GetName(), name);
  CopyHeadText(head->originalFileName, name);
  CopyHeadText(head->originalFileType, importerName ? importerName : "");
  head->originalFileSize = sourceFile->SizeOrZero();
  head->originalFileCrDt = sourceFile->CreationTime();
  head->originalFileMdDt = sourceFile->AccessTime();
}

void WriteInfo(CStream* document, const ParamBlock* block) {
  Info info;
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  info.fVers = kInfoVersion;
  info.fFlag = 0;
  CopyHead(&info.head, &block->head);
  CopyPascal(info.fMark, block->mark, 0);
  char mark[256];
  PascalToC(mark, info.fMark);

  CStream element(document, "XInfo", 1);
  TransferInformation(&element, static_cast<const Info*>(&info), &mark);
  TransferHead(&element, static_cast<const Head*>(&info.head));
}

void ReadInfo(CStream* document, Info* info) {
  std::memset(static_cast<void*>(info), 0, sizeof *info);
  CStream element(document, "XInfo", 0);
  // At most 254 characters, which the counted text holds with its NUL.
  char mark[255] = {};
  TransferInformation(&element, info, &mark);
  CToPascal(info->fMark, mark);
  TransferHead(&element, &info->head);
}

int16_t CImportEngine::WriteDocument() { Throw(kInvalid, __LINE__, kUnit); }

int16_t CImportEngine::ImportStory(int16_t, int32_t, ParamBlock*) { Throw(kInvalid, __LINE__, kUnit); }
