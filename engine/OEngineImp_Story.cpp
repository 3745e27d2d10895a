// The story import of the import engine: one story pulled chunk by chunk from
// the open importer into a story element under the current sheet, the chunks
// of table cells diverted into numbered table stories that the owner story
// anchors, with the Stop poll before every chunk and the main story's
// progress.
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/OEngine.h"
#include "engine/OEngineImp.h"
#include "engine/OEngineShell.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OrvexFolders.h"
#include "model/OCommonDump.h"
#include "model/OItemCodes.h"
#include "model/OProgress.h"
#include "model/ORunMemo.h"
#include "model/OStorage.h"
#include "model/OStory.h"
#include "model/OTable.h"
#include "model/OrvexTask.h"
#include "translators/OTranslator.h"

static const char kUnit[] = "OEngineImp";

namespace {

// The story kind a begin request stores in the block and the request that
// ends it; kind 5 stores none and has no end.
struct StoryRequests {
  int16_t storyKind;
  ImportRequest endRequest;  // none where storyKind is kNullStory
};

constexpr StoryRequests kStoryRequests[] = {
    {kNullStory, {}},                                          // 0: not a begin request
    {kHeaderStory, ImportRequest::kImportEndHeaderStory},      // 1
    {kFooterStory, ImportRequest::kImportEndFooterStory},      // 2
    {kFieldStory, ImportRequest::kImportEndFieldStory},        // 3
    {kCommentStory, ImportRequest::kImportEndCommentStory},    // 4
    {kNullStory, {}},                                          // 5: bookmark stories are never stored
    {kFootnoteStory, ImportRequest::kImportEndFootnoteStory},  // 6
    {kEndnoteStory, ImportRequest::kImportEndEndnoteStory},    // 7
    {kGraphicStory, ImportRequest::kImportEndGraphicStory},    // 8
    {kMainStory, ImportRequest::kImportEndMainStory},          // 9
};

constexpr int16_t kPollCallback = 4;

// Copies of the block's formats, for the characters the engine adds itself;
// the block's own formats are never changed by them.
struct FormatCopies {
  explicit FormatCopies(const ParamBlock* block) {
    CopyForm(&form, &block->form);
    CopyRule(&rule, &block->rule);
    CopyPage(&page, &block->page);
  }
  // Appends the characters to the story with the copies.
  void Append(CStory* story, const UniChar* text, int32_t count, int16_t value) {
    story->AddText(text, count, &form, &rule, &page, value);
  }

  Form form;
  Rule rule;
  Page page;
};

// Stop, from the progress window or else from the task's callback:
// kSilentAbort.
void PollStop(CImportEngine* engine) {
  if (engine->progressWindow) {
    if (engine->progressWindow->PumpOnce() == 1) Throw(kSilentAbort, __LINE__, kUnit);
  } else if (engine->task && engine->task->params.progressCallback) {
    const TaskParams& params = engine->task->params;
    if (params.progressCallback(kPollCallback, 0, 0, params.callbackData) == 1)
      Throw(kSilentAbort, __LINE__, kUnit);
  }
}

// Completes the open table story and anchors it in its owner story with the
// block's formats, the paragraph's alignment and indents cleared; the table
// story object is released, its element stays.
void CloseTableStory(CStory** table, CStory* owner, ParamBlock* block) {
  int32_t number = (*table)->fNumber;
  if ((*table)->Complete(block) != 1) {
    // The rows could not be counted: the table's text joins the owner story
    // as paragraphs; its element stays, referred to by nothing.
    FlattenNestedStory(*table, owner, 1);
    Dispose(table);
    return;
  }
  FormatCopies copies(block);
  copies.rule.justification = 0;
  copies.rule.indentLeft = 0;
  copies.rule.indentRight = 0;
  const UniChar anchor[2] = {kTableItem, kParagraphEndItem};
  copies.Append(owner, anchor, 2, int16_t(number));
  Dispose(table);
}

}  // namespace

int16_t CImportEngine::ImportStory(int16_t kind, int32_t number, ParamBlock* block) {
  if (kind < kHeaderStory || kind > kMainStory) Throw(kInvalid, __LINE__, kUnit);
  const StoryRequests& requests = kStoryRequests[kind];
  if (requests.storyKind != kNullStory) block->storyKind = requests.storyKind;

  block->storyRepeats = 0;
  ThrowIfError(translator->SendRequest(ImportRequest(kind), block), __LINE__, kUnit);
  if (block->request != kRequestDone) return 0;

  // A header or footer is remembered by its place among those begun.
  const bool sectionStory = block->storyKind == kHeaderStory || block->storyKind == kFooterStory;
  std::vector<SectionStory>* begun =
      sectionStory ? &sectionStories[block->storyKind - kHeaderStory] : nullptr;
  if (begun) {
    try {
      begun->emplace_back();
    } catch (const std::bad_alloc&) {
      Throw(kNoMemory, __LINE__, kUnit);
    }
    // The same story for another section is stored as that one, not read.
    if (block->storyRepeats > 0 && TakeRepeat(block, number, block->storyRepeats)) {
      ThrowIfError(translator->SendRequest(requests.endRequest, block), __LINE__, kUnit);
      return 1;
    }
  }
  const int32_t tablesBefore = tableStoryCount;

  CStory* story = nullptr;
  CStory* table = nullptr;
  try {
    bool main = block->storyKind == kMainStory;
    int32_t expected = 0;
    if (main) {
      expected = block->mainStoryLength;
      if (expected == 0 && sourceFile) expected = int32_t(sourceFile->SizeOrZero());
    }

    story = new CStory(block, sheetStream, CountTableRows, this, block->storyKind, number, 1);

    const int16_t dumpParamBlocks = EngineShell()->DumpParamBlocks();
    int32_t chunk = 0;
    int32_t received = 0;
    // Whether the story's text so far ends with a paragraph mark: the mark
    // of its last paragraph ends a main story, which then needs no other.
    bool endsWithParagraph = false;
    for (;;) {
      PollStop(this);
      chunk++;
      ThrowIfError(translator->SendRequest(ImportRequest::kNextRun, block), __LINE__, kUnit);
      if (dumpParamBlocks) DumpParamBlock(&sourceRecord->name, block, int16_t(chunk));
      if (block->request == kRequestDone && block->textLength <= 0) break;
      if (block->textLength <= 0) continue;

      if (block->rule.cellOfRow) {
        if (!table) {
          // Numbered in 16 bits, like the anchor that names them.
          if (tableStoryCount >= kMaxStoriesOfAKind) Refuse(kPastLimitReason, kTablesLimit, __LINE__, kUnit);
          tableStoryCount++;
          table = new CStory(block, story, CountTableRows, this, tableStoryCount, 1);
        }
      } else if (table) {
        CloseTableStory(&table, story, block);
      }
      if (table) {
        table->AddChunk(block);
      } else {
        story->AddChunk(block);
        endsWithParagraph = block->text[block->textLength - 1] == kParagraphEndItem;
      }
      // A colour past the table's limit ends the document as a damaged one.
      if (block->colors && block->colors->Refused())
        Refuse(kPastLimitReason, kTableEntriesLimit, __LINE__, kUnit);

      // A sum beyond 32 bits stays at its largest value.
      int64_t sum = int64_t(received) + block->textLength;
      received = sum > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(sum);
      if (main && !descriptor->noMainStoryProgress) ReportProgress(received, expected);
    }

    if (table) {
      CloseTableStory(&table, story, block);
      endsWithParagraph = true;
    }
    // A main story whose text stops inside a paragraph (or that is empty)
    // gets the mark that ends it, no list item.
    if (main && !endsWithParagraph) {
      FormatCopies copies(block);
      if (copies.rule.level.ls != 0) copies.rule.level.ls = 0;
      const UniChar end = kParagraphEndItem;
      copies.Append(story, &end, 1, 0);
    }
    xmlNodePtr kept = nullptr;
    if (main)
      ReportProgress(expected, expected);
    else if (received == 0)
      story->Remove();
    else if (block->storyKind == kHeaderStory || block->storyKind == kFooterStory)
      kept = story->fStory->element;

    if (begun && tableStoryCount == tablesBefore) {
      // A story with tables of its own is read again for every section: its
      // anchors name its own table stories.
      SectionStory& mine = begun->back();
      mine.element = received == 0 ? nullptr : story->fStory->element;
      mine.storyType = block->storyType;
      mine.storyName.assign(block->storyName, strnlen(block->storyName, sizeof block->storyName));
      mine.whole = true;
    }

    // The views below the story go first.
    Dispose(&story);
    if (kept) KeepStory(kept);

    if (requests.storyKind != kNullStory)
      ThrowIfError(translator->SendRequest(requests.endRequest, block), __LINE__, kUnit);
  } catch (...) {
    Dispose(&table);
    Dispose(&story);
    throw;
  }
  return 1;
}

void CImportEngine::KeepStory(xmlNodePtr story) {
  if (!InLargeTree(story)) return;
  if (!keptStories) {
    keptStories.reset(new (std::nothrow) CKeptShapes);
    if (!keptStories) return;
  }
  // Sections that name one header part store the same story but for the
  // section it serves: those are kept as one text, any other stays as it is.
  CStream view(nullptr, nullptr, 0);
  view.Attach(story);
  view.KeepSharing(keptStories.get(), " StoryMark=\"");
}

bool CImportEngine::TakeRepeat(ParamBlock* block, int32_t number, int32_t repeats) {
  std::vector<SectionStory>& begun = sectionStories[block->storyKind - kHeaderStory];
  // Only one begun before this one, the last, is repeated.
  if (size_t(repeats) >= begun.size()) return false;
  const SectionStory& from = begun[size_t(repeats) - 1];
  const std::string_view name(block->storyName, strnlen(block->storyName, sizeof block->storyName));
  if (!from.whole || from.storyType != block->storyType || from.storyName != name) return false;
  // One that was empty is removed again, as its reading would leave it.
  if (!from.element) return true;
  // The section's mark is the one place where the two differ.
  if (block->storyMark < 0) return false;
  std::shared_ptr<const KeptShape> shape = KeepAsSharedShape(from.element, " StoryMark=\"");
  if (!shape) return false;
  char elementName[64];
  FormatStoryName(elementName, block->storyKind, number);
  CStream element(sheetStream, elementName, 1);
  if (!element.KeepShaped(std::move(shape), block->storyMark, true)) {
    element.Remove();
    return false;
  }
  return true;
}
