// A scripted importer for tests of the import engine: the recording importer
// (every request is recorded in Recording()) that answers the story requests
// from a table of stories and chunks instead of a source document, and fills
// the document's head and tables at kBeginDocument through a function of the
// script. A registry of one row makes it the importer that Import opens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RecordingTranslator.h"

// One reply to kNextRun.
struct ScriptedChunk {
  ScriptedChunk(std::u16string text = {}, int16_t reply = kRequestDone)
      : text(std::move(text)), reply(reply) {}
  // The request's own code left in the reply word.
  ScriptedChunk(std::u16string text, ImportRequest reply) : ScriptedChunk(std::move(text), int16_t(reply)) {}

  std::u16string text;
  int16_t reply = kRequestDone;  // the reply word; any other value with an empty text is "nothing yet"
  int16_t cellOfRow = 0;         // Rule.cellOfRow of the chunk
  int32_t listReference = 0;     // Rule.level.ls of the chunk
  // Further changes to the block's formats, after the fields above.
  std::function<void(ParamBlock*)> format;
};

// One story, offered at the begin request of its kind.
struct ScriptedStory {
  ScriptedStory(int16_t kind, std::vector<ScriptedChunk> chunks = {})
      : kind(kind), chunks(std::move(chunks)) {}
  ScriptedStory(ImportRequest begin, std::vector<ScriptedChunk> chunks = {})
      : ScriptedStory(int16_t(begin), std::move(chunks)) {}

  int16_t kind;  // 1 .. 9, the begin request it answers
  std::vector<ScriptedChunk> chunks;
  int32_t storyType = 0;
  int32_t storyMark = 0;
  std::string storyName;
  int32_t repeats = 0;  // ParamBlock.storyRepeats of the begin reply
};

struct ImportScript {
  // Each kind's stories in the order they are offered.
  std::vector<ScriptedStory> stories;
  // Fills the head, the tables, the background, the expected main-story
  // length or the number of sheets; null for none.
  std::function<void(ParamBlock*)> beginDocument;
  // Called before each kNextRun is answered, with the running number of the
  // chunk in the document (from 1); it may press Stop, for one.
  std::function<void(ParamBlock*, int32_t)> beforeChunk;

  void Reset();
};

// The script that every scripted importer follows; reset it, and
// Recording(), before each test.
ImportScript& Script();

class CScriptedImporter : public CRecordingImporter {
 public:
  explicit CScriptedImporter(TranslatorDescriptor* descriptor);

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
  void ReadNextChunk() override;

 private:
  // Offers the kind's next story: kRequestDone when the script has one.
  void Offer(int16_t kind);

  std::vector<size_t> fOffered;  // stories of each kind offered so far
  const ScriptedStory* fStory;   // the story being read, or null
  size_t fChunk;                 // its next chunk
  int32_t fChunkCount;           // chunks answered in the document
};

CBaseTranslator* NewScriptedImporter(TranslatorDescriptor* descriptor);

// A registry of one scripted importer row (conversion mode 1, any file), with
// its end row; the descriptor's name is "Word2007".
struct ScriptedRegistry {
  ScriptedRegistry();
  ScriptedRegistry(const ScriptedRegistry&) = delete;
  ScriptedRegistry& operator=(const ScriptedRegistry&) = delete;

  TranslatorDescriptor descriptor;
  TranslatorEntry rows[2];
};
