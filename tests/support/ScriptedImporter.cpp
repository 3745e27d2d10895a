// The scripted importer of the tests: the script's stories offered kind by
// kind in order, their chunks copied into the ParamBlock one per request.
#include "tests/support/ScriptedImporter.h"

#include <cstring>
#include <new>

using enum ImportRequest;

namespace {

// All importers follow this one script, and Offer keeps a pointer into its stories, so the list
// must not change while a document is being read.
ImportScript gImportScript;

}  // namespace

void ImportScript::Reset() { *this = ImportScript(); }

ImportScript& Script() { return gImportScript; }

// The counters are indexed by the kind itself, hence the extra slot. They are set only here, so
// they run on through a second BeginDocument.
CScriptedImporter::CScriptedImporter(TranslatorDescriptor* descriptor)
    : CRecordingImporter(descriptor),
      fOffered(int16_t(kBeginMainStory) + 1, 0),
      fStory(nullptr),
      fChunk(0),
      fChunkCount(0) {}

void CScriptedImporter::BeginDocument() {
  CRecordingImporter::BeginDocument();
  if (gImportScript.beginDocument) gImportScript.beginDocument(paramBlock);
}

// Passes over as many stories of the kind as were offered before. With header A, footer B, header
// C and one header already offered, A is counted off, B does not match, and C is taken. When none
// is left, the base's reply stands and fStory stays null.
void CScriptedImporter::Offer(int16_t kind) {
  fStory = nullptr;
  fChunk = 0;
  size_t seen = 0;
  for (const ScriptedStory& story : gImportScript.stories) {
    if (story.kind != kind) continue;
    if (seen++ < fOffered[kind]) continue;
    fOffered[kind]++;
    fStory = &story;
    paramBlock->request = kRequestDone;
    paramBlock->storyType = story.storyType;
    paramBlock->storyMark = story.storyMark;
    paramBlock->storyRepeats = story.repeats;
    // Clearing first and copying one byte less than the size keeps a cut name terminated.
    std::memset(paramBlock->storyName, 0, sizeof paramBlock->storyName);
    std::strncpy(paramBlock->storyName, story.storyName.c_str(), sizeof paramBlock->storyName - 1);
    return;
  }
}

// The main story is always begun, as the base begins it; the script gives it
// its chunks.
void CScriptedImporter::BeginMainStory() {
  CRecordingImporter::BeginMainStory();
  // Offer overwrites the reply when it finds a story, so the base's reply is kept and put back.
  int16_t reply = paramBlock->request;
  Offer(int16_t(kBeginMainStory));
  paramBlock->request = reply;
}

#define SCRIPTED_BEGIN(Operation, kind) \
  void CScriptedImporter::Operation() { \
    CRecordingImporter::Operation();    \
    Offer(int16_t(kind));               \
  }

SCRIPTED_BEGIN(BeginHeaderStory, kBeginHeaderStory)
SCRIPTED_BEGIN(BeginFooterStory, kBeginFooterStory)
SCRIPTED_BEGIN(BeginFieldStory, kBeginFieldStory)
SCRIPTED_BEGIN(BeginCommentStory, kBeginCommentStory)
SCRIPTED_BEGIN(BeginBookMarkStory, kBeginBookMarkStory)
SCRIPTED_BEGIN(BeginFootnoteStory, kBeginFootnoteStory)
SCRIPTED_BEGIN(BeginEndnoteStory, kBeginEndnoteStory)
SCRIPTED_BEGIN(BeginGraphicStory, kBeginGraphicStory)

void CScriptedImporter::ReadNextChunk() {
  CRecordingImporter::ReadNextChunk();
  // Counts requests, including those past a story's last chunk.
  fChunkCount++;
  if (gImportScript.beforeChunk) gImportScript.beforeChunk(paramBlock, fChunkCount);
  if (!fStory || fChunk >= fStory->chunks.size()) return;
  const ScriptedChunk& chunk = fStory->chunks[fChunk++];
  // The text must fit the block's buffer; its length is not checked here.
  std::memcpy(paramBlock->text, chunk.text.data(), chunk.text.size() * sizeof(UniChar));
  paramBlock->textLength = int32_t(chunk.text.size());
  paramBlock->request = chunk.reply;
  paramBlock->rule.cellOfRow = chunk.cellOfRow;
  paramBlock->rule.level.ls = chunk.listReference;
  if (chunk.format) chunk.format(paramBlock);
}

CBaseTranslator* NewScriptedImporter(TranslatorDescriptor* descriptor) {
  return new (std::nothrow) CScriptedImporter(descriptor);
}

ScriptedRegistry::ScriptedRegistry() : descriptor(TestDescriptor("Word2007")) {
  // The row points at this object's own descriptor, which a copy would not follow.
  rows[0] = {NewScriptedImporter, nullptr, &descriptor};
  rows[1] = {nullptr, nullptr, nullptr};
}
