// The document writer of the import engine: the source document through the
// importer into the intermediate tree, sheet by sheet with the story counts,
// then the document element with its tables. Also the document element's
// information and head: the original-file fields that the engine fills from
// the source, and the "XInfo" element that carries the information and the 39
// head fields in both directions.
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "engine/OEngine.h"
#include "engine/OEngineImp.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "model/OCommon.h"
#include "model/ORunMemo.h"
#include "model/OStorage.h"
#include "model/OStory.h"
#include "records/OStoryRecordHelpers.h"
#include "translators/OTranslator.h"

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
template <typename View, typename InfoRecord, size_t N>
void TransferInformation(View* view, InfoRecord* info, char (*mark)[N]) {
  TransferFields(view, info, "XInfo_fVers %d XInfo_fFlag %d XInfo_fMark %s",
                 {&info->fVers, &info->fFlag, mark});
}

template <typename View, typename HeadRecord>
void TransferHead(View* view, HeadRecord* h) {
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

// The text that parent's first child of that name is kept as, or null.
const std::string* KeptChildText(CStream* parent, const char* name) {
  if (!parent || !parent->element) return nullptr;
  return KeptTextOf(parent->FindChild(parent->element->children, name));
}

// The element on a text view: writing, from info and mark; reading, into
// them (a reading view fills the fields it is given to write).
template <size_t N>
void InfoText(CTextView* view, const Info* info, char (*mark)[N]) {
  TransferInformation(view, info, mark);
  TransferHead(view, &info->head);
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
  if (KeepAsWrittenText(&element, [&](CTextView* view) { InfoText(view, &info, &mark); })) return;
  TransferInformation(&element, static_cast<const Info*>(&info), &mark);
  TransferHead(&element, static_cast<const Head*>(&info.head));
}

void ReadInfo(CStream* document, Info* info) {
  std::memset(static_cast<void*>(info), 0, sizeof *info);
  // At most 254 characters, which the counted text holds with its NUL.
  char mark[255] = {};
  // An element kept as the text its writer made is read from that text; one
  // of another form is read as the element.
  if (const std::string* text = KeptChildText(document, "XInfo")) {
    if (ReadWrittenText(*text, "XInfo", [&](CTextView* view) { InfoText(view, info, &mark); })) {
      CToPascal(info->fMark, mark);
      return;
    }
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    std::memset(mark, 0, sizeof mark);
  }
  CStream element(document, "XInfo", 0);
  TransferInformation(&element, info, &mark);
  CToPascal(info->fMark, mark);
  TransferHead(&element, &info->head);
}

// --- The document writer.

const char* StoryCountField(int16_t kind) {
  static constexpr const char* kFields[] = {
      "XSize_fIndx_001 %d", "XSize_fIndx_002 %d", "XSize_fIndx_003 %d", "XSize_fIndx_004 %d",
      "XSize_fIndx_005 %d", "XSize_fIndx_006 %d", "XSize_fIndx_007 %d", "XSize_fIndx_008 %d",
  };
  static_assert(std::size(kFields) == size_t(kGraphicStory - kHeaderStory + 1), "one list per kind");
  if (kind < kHeaderStory || kind > kGraphicStory) Throw(kInvalid, __LINE__, kUnit);
  return kFields[kind - kHeaderStory];
}

namespace {

// Sheet numbers are 16-bit.
constexpr int32_t kMaxSheets = 0x7FFF;

// The eight story counts of a sheet on a view, counts[k - 1] for kind k:
// written from a const array, read into another.
template <typename View, typename Count>
void StoryCounts(View* view, Count* counts) {
  for (int16_t kind = kHeaderStory; kind <= kGraphicStory; kind++)
    TransferFields(view, counts, StoryCountField(kind), {&counts[kind - 1]});
}

// The eight story counts of a sheet: "XSize_fIndx_001" to "XSize_fIndx_008".
void WriteStoryCounts(CStream* sheet, const int16_t (&counts)[kGraphicStory]) {
  CStream size(sheet, "XSize", 1);
  if (KeepAsWrittenText(&size, [&](CTextView* view) { StoryCounts(view, counts); })) return;
  StoryCounts(&size, counts);
}

// A block in a heap block of its own: it is too large for the stack.
ParamBlock* NewParamBlock() {
  void* raw = NewBlock(sizeof(ParamBlock), __LINE__, kUnit);
  ThrowIfNull(raw, __LINE__, kUnit);
  return new (raw) ParamBlock();
}

}  // namespace

void ReadStoryCounts(CStream* sheet, int16_t* counts) {
  // Kept as the text its writer made, it is read from that text; one of
  // another form is read as the element.
  if (const std::string* text = KeptChildText(sheet, "XSize")) {
    if (ReadWrittenText(*text, "XSize",
                        [&](CTextView* view) { StoryCounts(view, static_cast<const int16_t*>(counts)); }))
      return;
    std::memset(counts, 0, sizeof *counts * size_t(kGraphicStory));
  }
  CStream size(sheet, "XSize", 0);
  StoryCounts(&size, counts);
}

int16_t CImportEngine::WriteDocument() {
  ParamBlock* block = NewParamBlock();
  int16_t documentBegun = 0;
  CStream* document = nullptr;
  ScopeExit release([&] {
    Dispose(&document);
    FreeParamBlock(block);
    FreeAndNull(&block, __LINE__, kUnit);
  });
  try {
    InitParamBlock(task, block);
    tableStoryCount = 0;
    block->progress = progressWindow;
    block->file = *sourceRecord;
    ThrowIfError(translator->SendRequest(ImportRequest::kBeginDocument, block), __LINE__, kUnit);
    documentBegun = 1;

    if (block->sheetCount == 0) block->sheetCount = 1;
    if (block->sheetCount < 0 || block->sheetCount > kMaxSheets) Throw(kInvalid, __LINE__, kUnit);
    CStream* root = storage->GetRootStream();
    for (int16_t sheet = 0; sheet < block->sheetCount; sheet++) {
      ScopeExit closeSheet([&] { Dispose(&sheetStream); });
      sheetStream = new CStream(root, FormatText(nullptr, 0, "SHEET_%d", int(sheet)), 1);
      block->sheet = sheet;
      ImportStory(kMainStory, -1, block);
      int16_t counts[kGraphicStory];
      for (int16_t kind = kHeaderStory; kind <= kGraphicStory; kind++) {
        int32_t n = 0;
        const bool unread =
            (kind == kHeaderStory || kind == kFooterStory) && (unreadKinds & (1u << (kind - 1)));
        while (!unread && ImportStory(kind, n, block) == 1) {
          if (++n > kMaxStoriesOfAKind) {
            // The limit of each kind, from kHeaderStory on.
            const int16_t limits[kGraphicStory] = {kHeadersLimit,  kFootersLimit,   kFieldsLimit,
                                                   kCommentsLimit, kBookmarksLimit, kFootnotesLimit,
                                                   kEndnotesLimit, kTextBoxesLimit};
            Refuse(kPastLimitReason, limits[kind - 1], __LINE__, kUnit);
          }
        }
        counts[kind - 1] = int16_t(n);
      }
      WriteStoryCounts(sheetStream, counts);
    }
    // The texts no story shares go.
    keptStories.reset();

    document = new CStream(root, "Velmora", 1);
    FillOriginalFile(&block->head, sourceFile, descriptor->name);
    WriteInfo(document, block);
    WriteFontTable(document, block);
    WriteStyleTable(document, block);
    WriteListTables(document, block);
    // The colours of the styles and lists are in the table by now.
    WriteColorTable(document, block);
    WriteAuthorTable(document, block);
    WriteBackground(document, block);
    WriteThemeElement(document, block);
    Dispose(&document);

    // Sent once, however it ends: a refusal is not answered by a second end
    // request.
    documentBegun = 0;
    ThrowIfError(translator->SendRequest(ImportRequest::kEndDocument, block), __LINE__, kUnit);
  } catch (...) {
    try {
      throw;
    } catch (const CFail& fail) {
      CFail::Trace(fail);
    } catch (...) {
    }
    if (documentBegun) translator->SendRequest(ImportRequest::kEndDocument, block);
    throw;
  }
  return 0;
}
