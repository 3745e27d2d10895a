// CImporter, the base of every importer: turns each request of the import
// engine into a call of one of its operations, makes and owns the input file,
// turns a failure met while handling a request into the request's status, and
// answers every request by default, so that an importer overrides only what it
// reads.
#pragma once

#include <cstdint>

#include "foundation/OFile.h"
#include "model/OCommon.h"
#include "translators/OTranslator.h"

class CImporter : public CBaseTranslator {
 public:
  typedef void (CImporter::*Operation)();
  // The codes this base takes.
  using Request = ImportRequest;

  explicit CImporter(TranslatorDescriptor* descriptor);
  // Deletes file.
  ~CImporter() override;

  // 0, or the code of the CFail met; after a failure file is deleted (except
  // for kStart and kCheckFile, which leave it alone).
  int16_t HandleCall(ParamBlock* block) override;
  // kStart: the three start hooks in order.
  virtual void HandleStart();
  // kCheckFile: CheckFile with paramBlock->checkFile and its folder; its
  // answer.
  virtual int16_t HandleCheckFile();
  // Every other request: the operation of kDispatchTable for the code;
  // nothing for code 5 or a code outside 0 .. 21.
  virtual void Dispatch();
  // Sets the block's Form, Rule and Page to their defaults (Letter).
  virtual void BeginDocument();
  virtual void BeginMainStory();
  // The begin operations of the other story kinds write their code back: no
  // such story.
  virtual void BeginHeaderStory();
  virtual void BeginFooterStory();
  virtual void BeginFieldStory();
  virtual void BeginCommentStory();
  virtual void BeginBookMarkStory();
  virtual void BeginFootnoteStory();
  virtual void BeginEndnoteStory();
  virtual void BeginGraphicStory();
  // Length 0, kRequestDone.
  virtual void BeginTableStory();
  // Length 0, kRequestDone: the story ends.
  virtual void ReadNextChunk();
  virtual void EndMainStory();
  virtual void EndHeaderStory();
  virtual void EndFooterStory();
  virtual void EndFieldStory();
  virtual void EndCommentStory();
  virtual void EndBookMarkStory();
  virtual void EndFootnoteStory();
  virtual void EndEndnoteStory();
  virtual void EndGraphicStory();
  // Also reached after a failed request, with a document partly read and file
  // possibly null.
  virtual void EndDocument();
  virtual void StartHook1();
  virtual void StartHook2();
  virtual void StartHook3();
  // The content check of a candidate file, on an instance of its own that gets
  // no other request: 0 to accept the file, else the code that refuses it (as
  // a rule kFileInaccessible); a failure met on the way is raised and refuses
  // it too. The base accepts every file.
  virtual int16_t CheckFile(FileRecord* record, const char* folder);

  // The operation of each request code 0 .. 21; null where nothing is called.
  static const Operation kDispatchTable[int(Request::kEndDocument) + 1];

  ParamBlock* paramBlock;  // the block of the request being handled
  CFile* file;             // the input file, owned; made at kBeginDocument
};
