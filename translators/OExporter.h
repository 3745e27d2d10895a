// CExporter, the base of every exporter: turns each request of the export
// engine into a call of one of its operations (request code N goes to slot
// N + 5), makes and owns the output file, turns a failure met while handling a
// request into the request's status, and answers every request by default.
#pragma once

#include <cstdint>

#include "foundation/OFile.h"
#include "model/OCommon.h"
#include "translators/OTranslator.h"

class CExporter : public CBaseTranslator {
 public:
  typedef void (CExporter::*Operation)();
  // The codes this base takes.
  using Request = ExportRequest;

  explicit CExporter(TranslatorDescriptor* descriptor);
  // Deletes file; what was written stays in the file.
  ~CExporter() override;

  // 0, or the code of the CFail met; after a failure file is deleted (except
  // for kStart and kCheckFile, which leave it alone).
  int16_t HandleCall(ParamBlock* block) override;
  // kStart: the three start hooks in order.
  virtual void HandleStart();
  // kCheckFile: CheckFile with paramBlock->checkFile and its folder; 0.
  virtual int16_t HandleCheckFile();
  // Codes 0 .. 21: the operation of kDispatchTable; any other code stays.
  virtual void Dispatch();
  // Sets the block's Form, Rule and Page to their defaults (Letter).
  virtual void BeginDocument();
  // The begin operations of the story kinds 1 to 8 write their code back: the
  // story is refused.
  virtual void BeginHeaderStory();
  virtual void BeginFooterStory();
  virtual void BeginFieldStory();
  virtual void BeginCommentStory();
  virtual void BeginBookMarkStory();
  virtual void BeginFootnoteStory();
  virtual void BeginEndnoteStory();
  virtual void BeginGraphicStory();
  virtual void BeginMainStory();
  virtual void BeginTableStory();
  // The run is dropped.
  virtual void WriteRun();
  virtual void EndHeaderStory();
  virtual void EndFooterStory();
  virtual void EndFieldStory();
  virtual void EndCommentStory();
  virtual void EndBookMarkStory();
  virtual void EndFootnoteStory();
  virtual void EndEndnoteStory();
  virtual void EndGraphicStory();
  virtual void EndMainStory();
  virtual void EndDocument();
  virtual void StartHook1();
  virtual void StartHook2();
  virtual void StartHook3();
  // No engine sends kCheckFile to an exporter; the base does nothing.
  virtual void CheckFile(FileRecord* record, const char* folder);

  // The operation of each request code 0 .. 21, in slot order from slot 5.
  static const Operation kDispatchTable[int(Request::kEndDocument) + 1];

  ParamBlock* paramBlock;  // the block of the request being handled
  CFile* file;             // the output file, owned; made at kBeginDocument
};
