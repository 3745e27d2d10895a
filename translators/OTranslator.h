// The translator registries and the object that drives them: the rows of the
// importers and exporters with their descriptors, opening and closing one
// translator of a table, carrying the engines' requests to it through the
// ParamBlock, and identifying a source file against the importer rows.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OStrings.h"
#include "model/OCommon.h"
#include "model/OStory.h"

// --- Request codes. The engine's code travels in ParamBlock.request, a
// 16-bit word that carries the code of either direction in and the reply out,
// so each end converts there: CTranslator's tables write the code, the bases
// read it back. The two directions have a type each, so that a table sends
// only its own engine's codes. The ends of stories are numbered differently:
// the import engine ends the main story with 12 and a story of kind k with
// 12 + k, the export engine a story of kind k (1 to 9) with 11 + k.
enum class ImportRequest : int16_t {
  kBeginDocument = 0,
  kBeginHeaderStory = 1,
  kBeginFooterStory = 2,
  kBeginFieldStory = 3,
  kBeginCommentStory = 4,
  kBeginBookMarkStory = 5,
  kBeginFootnoteStory = 6,
  kBeginEndnoteStory = 7,
  kBeginGraphicStory = 8,
  kBeginMainStory = 9,
  kBeginTableStory = 10,
  kNextRun = 11,
  kImportEndMainStory = 12,
  kImportEndHeaderStory = 13,
  kImportEndFooterStory = 14,
  kImportEndFieldStory = 15,
  kImportEndCommentStory = 16,
  kImportEndBookMarkStory = 17,
  kImportEndFootnoteStory = 18,
  kImportEndEndnoteStory = 19,
  kImportEndGraphicStory = 20,
  kEndDocument = 21,
  kStart = 22,      // runs the three start hooks; no engine sends it
  kCheckFile = 23,  // content check, sent by RunRequest only
};

enum class ExportRequest : int16_t {
  kBeginDocument = 0,
  kBeginHeaderStory = 1,
  kBeginFooterStory = 2,
  kBeginFieldStory = 3,
  kBeginCommentStory = 4,
  kBeginBookMarkStory = 5,
  kBeginFootnoteStory = 6,
  kBeginEndnoteStory = 7,
  kBeginGraphicStory = 8,
  kBeginMainStory = 9,
  kBeginTableStory = 10,
  kNextRun = 11,
  kEndHeaderStory = 12,
  kEndFooterStory = 13,
  kEndFieldStory = 14,
  kEndCommentStory = 15,
  kEndBookMarkStory = 16,
  kEndFootnoteStory = 17,
  kEndEndnoteStory = 18,
  kEndGraphicStory = 19,
  kEndMainStory = 20,
  kEndDocument = 21,
  kStart = 22,      // runs the three start hooks; no engine sends it
  kCheckFile = 23,  // no engine sends it to an exporter
};

// The requests that begin and end a story of a kind (kHeaderStory ...
// kMainStory, model/OStory.h).
struct StoryExportRequests {
  ExportRequest begin;
  ExportRequest end;
};
constexpr StoryExportRequests StoryRequestsOf(int16_t kind) {
  return {ExportRequest(int16_t(ExportRequest::kBeginDocument) + kind),
          ExportRequest(int16_t(ExportRequest::kNextRun) + kind)};
}

// Each kind's codes, as the enumerators name them.
constexpr bool StoryRequestsMatchTheCodes() {
  using enum ExportRequest;
  constexpr struct {
    int16_t kind;
    ExportRequest begin;
    ExportRequest end;
  } kCodes[] = {{kHeaderStory, kBeginHeaderStory, kEndHeaderStory},
                {kFooterStory, kBeginFooterStory, kEndFooterStory},
                {kFieldStory, kBeginFieldStory, kEndFieldStory},
                {kCommentStory, kBeginCommentStory, kEndCommentStory},
                {kBookMarkStory, kBeginBookMarkStory, kEndBookMarkStory},
                {kFootnoteStory, kBeginFootnoteStory, kEndFootnoteStory},
                {kEndnoteStory, kBeginEndnoteStory, kEndEndnoteStory},
                {kGraphicStory, kBeginGraphicStory, kEndGraphicStory},
                {kMainStory, kBeginMainStory, kEndMainStory}};
  for (const auto& row : kCodes) {
    if (StoryRequestsOf(row.kind).begin != row.begin || StoryRequestsOf(row.kind).end != row.end)
      return false;
  }
  return true;
}
static_assert(StoryRequestsMatchTheCodes());

// The reply for a handled request. Any other reply is the request code left in
// place: no (further) story of that kind, or a story the exporter refuses.
constexpr int16_t kRequestDone = -1;

// The registry's own status: no such row, or nothing open.
constexpr int16_t kNoTranslatorOpen = 2;
// What CBaseTranslator::HandleCall answers when a class does not override it.
constexpr int16_t kRequestNotHandled = 1;

// --- Descriptors.

// FileKind.tests: each set bit adds a test, all must hold; kAnyFileKind alone
// matches every file, 0 marks a row not in use.
constexpr uint32_t kKindTestType = 0x01;
constexpr uint32_t kKindTestCreator = 0x02;
constexpr uint32_t kKindTestName = 0x04;       // WildcardMatch of namePattern
constexpr uint32_t kKindTestExtension = 0x08;  // the reported extension, exactly
constexpr uint32_t kAnyFileKind = 0x10;

// One way of recognising a file by its name and codes. An exporter's first row
// declares its output file instead (tests 0).
struct FileKind {
  uint32_t tests;
  FileTypeCode type;
  FileTypeCode creator;
  char namePattern[8];
  char extension[4];  // lower case
};

constexpr uint32_t kSignatureRoom = 16;

// Bytes that must stand at a place in the file; length 0 marks a row not in use.
struct FileSignature {
  uint32_t length;  // at most kSignatureRoom
  uint32_t offset;
  uint8_t bytes[kSignatureRoom];
};

constexpr int16_t kMaxFileKinds = 4;
constexpr int16_t kMaxSignatures = 2;

// What a row's translator recognises, how the engines treat it and what it
// writes. One static, writable record per row: recognised changes at run time.
struct TranslatorDescriptor {
  char name[40];
  int16_t recognised;  // 1 when the last identification matched this row
  // flags1
  uint8_t usage : 2;  // 0: CanRead accepts any file without tests
  uint8_t conversionMode : 2;
  uint8_t preferred : 1;  // wins a tie in identification
  uint8_t : 2;
  uint8_t fileMode1 : 1;
  // flags2
  uint8_t fileMode2 : 1;
  uint8_t noMainStoryProgress : 1;
  uint8_t takesUnicode : 1;
  uint8_t tableMode : 2;
  uint8_t noRunStartFormats : 1;
  uint8_t noPictures : 1;  // exporters: writes no picture
  uint8_t checkFile : 1;   // identification also sends kCheckFile
  uint16_t storyMask;      // bit kind - 1 for the story kinds 1 to 8 the exporter is offered
  int16_t kindCount;
  FileKind kinds[kMaxFileKinds];
  int16_t signatureCount;
  FileSignature signatures[kMaxSignatures];
  FileTypeCode openWithType;  // non-zero: the file is offered to another application
  FileTypeCode openWithCreator;
  char openWithExtension[4];
  char openWithName[64];
};

class CBaseTranslator;

// Makes the translator of a row, constructed with the row's descriptor; null
// when it cannot.
typedef CBaseTranslator* (*TranslatorFactory)(TranslatorDescriptor* descriptor);

// One registry row; the row with a null factory ends the table.
struct TranslatorEntry {
  TranslatorFactory factory;
  CBaseTranslator* instance;  // the open translator, shared by every CTranslator over the table
  TranslatorDescriptor* descriptor;
};

class CImporterTable;
class CExporterTable;

// The importer and exporter registries kept for the whole run; null until
// start-up makes them.
extern CImporterTable* gImporters;
extern CExporterTable* gExporters;

// The factory of a row whose translator is not part of the program: it makes
// nothing, so the row cannot be opened and identification rules it out.
CBaseTranslator* NewAbsentTranslator(TranslatorDescriptor* descriptor);

// --- The root of every importer and exporter.
class CBaseTranslator : public CBase {
 public:
  explicit CBaseTranslator(TranslatorDescriptor* descriptor);
  ~CBaseTranslator() override;

  // Handles the request in block->request and answers in the block; returns 0
  // or the code of the failure met. The base answers kRequestNotHandled.
  virtual int16_t HandleCall(ParamBlock* block);

  TranslatorDescriptor* descriptor;
};

// --- What the importer and exporter bases share.

// Replaces *file by a new CFile for the record's name and folder, with the type
// and creator of the descriptor's first kind, its two mode words and access as
// the access and attribute words, and opens the existing file. Raises kNoMemory
// or the open's status, at line of unit.
void OpenTranslatorFile(CFile** file, const TranslatorDescriptor* descriptor, const FileRecord* record,
                        uint32_t access, int32_t line, const char* unit);

// The course of one request in a base (CImporter, CExporter): kStart and
// kCheckFile go to their handlers, the check's answer being the status;
// kBeginDocument first makes and opens the translator's file with access;
// then the code is dispatched. A CFail becomes the status; one met outside
// kStart and kCheckFile also deletes the file.
template <typename Base>
int16_t HandleBaseRequest(Base* translator, ParamBlock* block, uint32_t access, int32_t line,
                          const char* unit) {
  using Request = typename Base::Request;
  translator->paramBlock = block;
  Request code = Request(block->request);
  if (code == Request::kStart || code == Request::kCheckFile) {
    try {
      if (code == Request::kCheckFile) return translator->HandleCheckFile();
      translator->HandleStart();
    } catch (const CFail& fail) {
      CFail::Trace(fail);
      return fail.fCode;
    }
    return 0;
  }
  try {
    if (code == Request::kBeginDocument)
      OpenTranslatorFile(&translator->file, translator->descriptor, &block->file, access, line, unit);
    translator->Dispatch();
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    Dispose(&translator->file);
    return fail.fCode;
  }
  return 0;
}

// --- One registry table: its rows, the open translator, identification.
class CTranslator : public CBase {
 public:
  // entries: the table's first row.
  explicit CTranslator(TranslatorEntry* entries);
  // Releases the object only; an open translator stays open.
  ~CTranslator() override;

  // The row of the index, null outside 0 .. count - 1.
  virtual void GetEntry(int32_t index, TranslatorEntry** entry);
  // The index of the importer that recognises the file; preferred (-1 or a
  // row) decides a tie when it matched. -1 for an unresolved tie. Raises
  // kNoTranslator when no row matches. gQuiet is 1 while it runs.
  virtual int32_t Identify(int32_t preferred, const UniName* name, const char* folder);
  // Opens the translator of *index. With a folder the file is identified
  // first, *index being the preferred row and replaced by the result; a
  // failure of the identification passes to the caller. *descriptor is set
  // before the factory runs. 0, kNoTranslatorOpen, or the code of the
  // factory's failure (kNoMemory for a null object).
  virtual int16_t Open(int32_t* index, TranslatorDescriptor** descriptor, const UniName* name,
                       const char* folder);
  // 0, or kNoTranslatorOpen when nothing is open.
  virtual int16_t Close();
  // RunRequest of kCheckFile, which the rows of both directions number alike.
  int16_t RunCheckFile(int32_t index, FileRecord* data);
  // Null when there is no such row.
  virtual TranslatorDescriptor* GetDescriptor(int32_t index);
  // The first row whose name equals name exactly, its index in *index; null,
  // *index unchanged, when none.
  virtual TranslatorDescriptor* FindByName(const char* name, int32_t* index);
  // 1 when the row would recognise the file (always for a row below 0 or of
  // usage 0), else 0. Raises kNoMemory when the file object cannot be made.
  virtual int16_t CanRead(int32_t index, const UniName* name, const char* folder);
  virtual int32_t GetCount();

  TranslatorEntry* entries;
  int32_t count;
  int32_t current;  // -1 when nothing is open

 protected:
  // Writes code into block->request and hands the block to the open
  // translator; its status, or kNoTranslatorOpen (the block untouched).
  int16_t SendCode(int16_t code, ParamBlock* block);
  // Opens the row, sends the one request on a block of its own (checkFile =
  // data) and closes again: the request's status, or kNoTranslatorOpen when
  // the row cannot be opened. Leaves the object closed.
  int16_t RunCode(int32_t index, int16_t code, FileRecord* data);
};

// A registry table that takes the request codes of one engine only.
template <typename Request>
class CRequestTable : public CTranslator {
 public:
  explicit CRequestTable(TranslatorEntry* entries) : CTranslator(entries) {}

  int16_t SendRequest(Request code, ParamBlock* block) { return SendCode(int16_t(code), block); }
  int16_t RunRequest(int32_t index, Request code, FileRecord* data) {
    return RunCode(index, int16_t(code), data);
  }
};

// The importers' table, driven by the import engine.
class CImporterTable final : public CRequestTable<ImportRequest> {
 public:
  using CRequestTable::CRequestTable;
};

// The exporters' table, driven by the export engine.
class CExporterTable final : public CRequestTable<ExportRequest> {
 public:
  using CRequestTable::CRequestTable;
};
