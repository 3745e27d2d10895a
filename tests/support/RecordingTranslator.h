// A recording importer and a recording exporter for tests of the request
// protocol: every request they get is kept with the operations it reached, the
// reply left in the block and the status returned. Both keep the answers of
// their base, except where the shared script asks for another: an operation
// that raises, and begin requests of story kinds that the exporter takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "translators/OExporter.h"
#include "translators/OImporter.h"

struct RecordedRequest {
  int16_t request;                      // the code in the block when the request arrived
  std::vector<std::string> operations;  // the operations reached, in order ("BeginDocument", ...)
  int16_t reply;                        // ParamBlock.request afterwards
  int16_t status;                       // what HandleCall returned
  int16_t storyKind;                    // ParamBlock.storyKind when the request arrived
  int32_t textLength;                   // ParamBlock.textLength afterwards
  bool fileHeld;                        // the translator's file is not null afterwards
  std::u16string text;                  // kNextRun to an exporter: the run's units (bytes widened
                                        // when the descriptor does not take UTF-16)
  std::string checkedName;              // kCheckFile: the name of the record checked
};

// What every recording translator writes to and follows. Reset before each test.
struct RecordingScript {
  std::vector<RecordedRequest> requests;
  std::string failIn;  // the operation that raises failCode; empty for none
  int16_t failCode = kInvalid;
  bool outOfMemory = false;  // the operation of failIn throws std::bad_alloc instead
  uint16_t takeStories = 0;  // exporter: bit kind - 1 makes that begin request reply kRequestDone
  int32_t made = 0;          // translators made by the factories
  int32_t deleted = 0;       // translators deleted

  void Reset();
  // The operations reached by all requests, in order.
  std::vector<std::string> AllOperations() const;
  // The codes of the requests, in order.
  std::vector<int16_t> Codes() const;
};

RecordingScript& Recording();

class CRecordingImporter : public CImporter {
 public:
  explicit CRecordingImporter(TranslatorDescriptor* descriptor);
  ~CRecordingImporter() override;

  int16_t HandleCall(ParamBlock* block) override;
  void HandleStart() override;
  int16_t HandleCheckFile() override;
  void Dispatch() override;
  void BeginDocument() override;
  void BeginMainStory() override;
  void BeginHeaderStory() override;
  void BeginFooterStory() override;
  void BeginFieldStory() override;
  void BeginCommentStory() override;
  void BeginBookMarkStory() override;
  void BeginFootnoteStory() override;
  void BeginEndnoteStory() override;
  void BeginGraphicStory() override;
  void BeginTableStory() override;
  void ReadNextChunk() override;
  void EndMainStory() override;
  void EndHeaderStory() override;
  void EndFooterStory() override;
  void EndFieldStory() override;
  void EndCommentStory() override;
  void EndBookMarkStory() override;
  void EndFootnoteStory() override;
  void EndEndnoteStory() override;
  void EndGraphicStory() override;
  void EndDocument() override;
  void StartHook1() override;
  void StartHook2() override;
  void StartHook3() override;
  int16_t CheckFile(FileRecord* record, const char* folder) override;
};

class CRecordingExporter : public CExporter {
 public:
  explicit CRecordingExporter(TranslatorDescriptor* descriptor);
  ~CRecordingExporter() override;

  int16_t HandleCall(ParamBlock* block) override;
  void HandleStart() override;
  int16_t HandleCheckFile() override;
  void Dispatch() override;
  void BeginDocument() override;
  void BeginHeaderStory() override;
  void BeginFooterStory() override;
  void BeginFieldStory() override;
  void BeginCommentStory() override;
  void BeginBookMarkStory() override;
  void BeginFootnoteStory() override;
  void BeginEndnoteStory() override;
  void BeginGraphicStory() override;
  void BeginMainStory() override;
  void BeginTableStory() override;
  void WriteRun() override;
  void EndHeaderStory() override;
  void EndFooterStory() override;
  void EndFieldStory() override;
  void EndCommentStory() override;
  void EndBookMarkStory() override;
  void EndFootnoteStory() override;
  void EndEndnoteStory() override;
  void EndGraphicStory() override;
  void EndMainStory() override;
  void EndDocument() override;
  void StartHook1() override;
  void StartHook2() override;
  void StartHook3() override;
  void CheckFile(FileRecord* record, const char* folder) override;
};

// Factories for registry rows of tests.
CBaseTranslator* NewRecordingImporter(TranslatorDescriptor* descriptor);
CBaseTranslator* NewRecordingExporter(TranslatorDescriptor* descriptor);
// A factory that raises failCode of the script instead of making anything.
CBaseTranslator* NewFailingTranslator(TranslatorDescriptor* descriptor);

// A descriptor for a test row: the name, any file, usage 1, conversion mode 1,
// type and creator '????' in every kind row; everything else 0.
TranslatorDescriptor TestDescriptor(const char* name);
