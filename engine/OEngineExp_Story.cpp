// The story level of the export engine: a story loaded whole and sent between
// its begin and end requests in runs cut at breaks, each run cut again at
// format changes and sent with kNextRun (or appended to a target story), the
// stories appended after the main text, and what stands for objects and tables
// that the exporter cannot take.
//
// Objects handled here: pictures, note marks and references, comment
// references, bookmarks, graphics, fields, tables, cell ends and the table
// start and end items. Every other item code passes on as its one unit.
#include <cstring>
#include <new>
#include <vector>

#include "engine/OEngine.h"
#include "engine/OEngineExp.h"
#include "engine/OEngineShell.h"
#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "foundation/OrvexFolders.h"
#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OProgress.h"
#include "model/OStorage.h"
#include "model/OStory.h"
#include "model/OrvexTask.h"
#include "translators/OTranslator.h"

static const char kUnit[] = "OEngineExp";

namespace {

constexpr int32_t kNoChange = 0x7FFFFFFF;
constexpr int16_t kPollCallback = 4;
// Arabic (Saudi Arabia): its runs go out with their brackets mirrored.
constexpr int16_t kMirroredLanguage = 0x401;

// Marker and label texts.
constexpr int kTableStartMarker = 10317;
constexpr int kTableEndMarker = 10318;
constexpr int kGraphicStartMarker = 10331;
constexpr int kGraphicEndMarker = 10332;
constexpr int kFieldStartMarker = 10333;
constexpr int kFieldEndMarker = 10334;
constexpr int kFootnoteStartMarker = 10349;
constexpr int kFootnoteEndMarker = 10350;
constexpr int kEndnoteStartMarker = 10351;
constexpr int kEndnoteEndMarker = 10352;
constexpr int kNoteMarkLabel = 10401;
constexpr int kCommentLabel = 10413;
constexpr int kGraphicLabel = 10416;
constexpr int kFieldLabel = 10417;
constexpr int kFootnoteReferenceLabel = 10425;
constexpr int kEndnoteReferenceLabel = 10426;
constexpr int kTableStartLabel = 10428;
constexpr int kTableEndLabel = 10429;

// ExportOptions.flags.
constexpr uint8_t kAttachPictures = 0x01;
constexpr uint8_t kApplyTableRules = 0x02;

// Preferences.storyPolicy values.
constexpr int16_t kPolicyDrop = 1;
constexpr int16_t kPolicyInline = 2;
constexpr int16_t kPolicyReference = 3;

// Preferences.tablePolicy values.
constexpr int16_t kTableDrop = 1;
constexpr int16_t kTablePictures = 2;
constexpr int16_t kTableHook = 3;
constexpr int16_t kTableParagraphs = 4;

// Cell modes (CExportEngine.tableMode).
constexpr int16_t kCellsAsTabs = 1;
constexpr int16_t kCellsAsParagraphs = 2;

// The pictures of table N are numbered N * 1000 + i.
constexpr int32_t kTablePictureStep = 1000;

// What a referencing item becomes when the exporter cannot take its kind.
enum class Inline { kNone, kMarkers, kGraphic };

struct ReferenceRule {
  ItemCode item;
  int16_t kind;     // story kind 1 to 8
  Inline inlined;   // policy 2
  int startMarker;  // policy 2 with markers
  int endMarker;
  int label;  // policy 3
};

constexpr ReferenceRule kReferenceRules[] = {
    {kFootnoteMarkItem, kFootnoteStory, Inline::kNone, 0, 0, kNoteMarkLabel},
    {kEndnoteMarkItem, kEndnoteStory, Inline::kNone, 0, 0, kNoteMarkLabel},
    {kCommentReferenceItem, kCommentStory, Inline::kNone, 0, 0, kCommentLabel},
    {kGraphicItem, kGraphicStory, Inline::kGraphic, kGraphicStartMarker, kGraphicEndMarker, kGraphicLabel},
    {kFieldItem, kFieldStory, Inline::kMarkers, kFieldStartMarker, kFieldEndMarker, kFieldLabel},
    {kFootnoteReferenceItem, kFootnoteStory, Inline::kMarkers, kFootnoteStartMarker, kFootnoteEndMarker,
     kFootnoteReferenceLabel},
    {kEndnoteReferenceItem, kEndnoteStory, Inline::kMarkers, kEndnoteStartMarker, kEndnoteEndMarker,
     kEndnoteReferenceLabel},
};

const ReferenceRule* FindReferenceRule(int32_t item) {
  for (const ReferenceRule& rule : kReferenceRules) {
    if (rule.item == item) return &rule;
  }
  return nullptr;
}

uint16_t KindBit(int16_t kind) { return uint16_t(1u << (kind - 1)); }

// The block's text holds nothing for the item.
void Drop(ParamBlock* block) {
  block->textLength = 0;
  block->text[0] = 0;
}

// The block's text holds the item's own unit.
void PassOne(ParamBlock* block, UniChar unit) {
  block->text[0] = unit;
  block->textLength = 1;
}

// A marker or label of the string table, formatted with number.
void SendText(CExportEngine* engine, ParamBlock* block, CStory* target, int id, int number = 0) {
  ExportNestedText(block, engine, target, FormatResourcePascal(nullptr, id, number));
}

void MirrorBrackets(UniChar* text, int32_t length) {
  for (int32_t i = 0; i < length; i++) {
    switch (text[i]) {
      case u'(':
        text[i] = u')';
        break;
      case u')':
        text[i] = u'(';
        break;
      case u'[':
        text[i] = u']';
        break;
      case u']':
        text[i] = u'[';
        break;
      default:
        break;
    }
  }
}

// Something other than the tables wrote to the block's formats (the object
// rules, a nested story, a target story's chunk): the next run copies its
// records whole.
void ForgetKept(const CRunTable<Form>& forms, const CRunTable<Rule>& rules, const CRunTable<Page>& pages) {
  forms.Forget();
  rules.Forget();
  pages.Forget();
}

bool IsHighSurrogate(UniChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(UniChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The loaded story that ExportStory owns until it ends.
struct LoadedStory {
  UniChar* text = nullptr;
  int32_t length = 0;
  CRunTable<Form> forms;
  CRunTable<Rule> rules;
  CRunTable<Page> pages;

  // Frees everything; a level text of the rules that the block still points
  // at is let go of first.
  void Free(ParamBlock* block) {
    if (block->rule.level.text) {
      for (int32_t i = 0; i < rules.RecordCount(); i++) {
        if (rules.Record(i).level.text == block->rule.level.text) {
          block->rule.level.text = nullptr;
          block->rule.level.textLength = 0;
          break;
        }
      }
    }
    FreeAndNull(&text, __LINE__, kUnit);
    forms.Clear();
    FreeRuleRuns(&rules);
    pages.Clear();
  }
};

}  // namespace

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// --- Stored stories by name.

CStoryIndex::~CStoryIndex() { Release(); }

const CChildIndex& CStoryIndex::For(CStream* parent) {
  ThrowIfNull(parent, __LINE__, kUnit);
  if (!fIndex || fElement != parent->element) {
    Release();
    fIndex = new CChildIndex(parent);
    fElement = parent->element;
  }
  return *fIndex;
}

void CStoryIndex::Release() {
  Dispose(&fIndex);
  fElement = nullptr;
}

CStory* CExportEngine::FindStoredStory(CStream* parent, int16_t type, int32_t number) {
  CStory* story = new CStory(parent, storyIndex.For(parent), type, number);
  return story;
}

// --- Story export.

int16_t CExportEngine::ExportStory(CStory* story, int16_t kind, int32_t number, CStream* parent,
                                   ParamBlock* block, CStory* target, int16_t disposeStory) {
  bool nested = kind == kSpecialStory;
  bool main = kind == kMainStory;
  if (!nested && (kind < kHeaderStory || kind > kMainStory)) {
    if (story && disposeStory == 1) Dispose(&story);
    Throw(kInvalid, __LINE__, kUnit);
  }
  if (!nested) block->storyKind = kind;

  // A header or footer that repeats one sent before may be taken whole.
  const KeptShape* shape = nullptr;
  bool begunAlready = false;
  if (!story && (kind == kHeaderStory || kind == kFooterStory)) {
    const int16_t offered = OfferRepeat(kind, number, parent, block, &shape, &begunAlready);
    if (offered >= 0) return offered;
  }

  // A story made here is this call's, whatever the caller says.
  bool owned = disposeStory == 1;
  if (!story) {
    try {
      story = FindStoredStory(parent, nested ? kTableStory : kind, number);
    } catch (const CFail& fail) {
      CFail::Trace(fail);
      return 0;
    }
    owned = true;
  }

  LoadedStory loaded;
  int16_t result = 0;
  try {
    story->Load(&loaded.text, &loaded.length, &loaded.forms, &loaded.rules, &loaded.pages, &block->storyType,
                &block->storyMark, &block->storyName, main ? progressWindow : nullptr, headerStep);
    // The block takes the runs' formats from these tables alone; EmitRun
    // says when anything else wrote to them.
    loaded.forms.Track();
    loaded.rules.Track();
    loaded.pages.Track();
    // A story begun already is ended, whatever it holds.
    if (loaded.length > 0 || begunAlready) {
      if (main) mainStoryLength = loaded.length;
      block->tableRowCount = story->ReadRowCount();
      bool begun = true;
      if (!nested && !begunAlready) {
        ThrowIfNullInvalid(translator, __LINE__, kUnit);
        block->storyNumber = main || number < 0 ? -1 : number;
        block->storyRepeats = 0;
        ThrowIfError(translator->SendRequest(StoryRequestsOf(kind).begin, block), __LINE__, kUnit);
        begun = block->request == kRequestDone;
        if (begun && (kind == kHeaderStory || kind == kFooterStory)) {
          const int32_t ordinal = ++begunStories[kind - kHeaderStory];
          if (shape) {
            SentStory sent;
            sent.ordinal = ordinal;
            sent.storyType = block->storyType;
            sent.tableRowCount = block->tableRowCount;
            std::memcpy(sent.storyName, block->storyName, sizeof sent.storyName);
            try {
              sentShapes[kind - kHeaderStory].emplace(shape, sent);
            } catch (const std::bad_alloc&) {
              // Its repeats are sent whole instead.
            }
          }
        }
      }
      if (begun) {
        InitForm(&block->form);
        InitRule(&block->rule);
        InitPage(&block->page, 2);

        int64_t scaled = int64_t(loaded.length) * EngineShell()->BatchExportOptions().scalePercent / 100;
        // Never past the text, whatever the scale.
        int32_t end = scaled < 0 ? 0 : scaled > loaded.length ? loaded.length : int32_t(scaled);
        for (int32_t position = 0; position < end;) {
          PollStop();
          int32_t n = RunLength(loaded.text, end, position);
          if (n <= 0) break;
          for (int32_t consumed = 0; consumed < n;) {
            int32_t step = EmitRun(loaded.text, n - consumed, position + consumed, loaded.forms, loaded.rules,
                                   loaded.pages, story, block, target);
            if (step <= 0) Throw(kInvalid, __LINE__, kUnit);
            consumed += step;
          }
          position += n;
          if (main && !(descriptor && descriptor->noMainStoryProgress))
            ReportProgress(position, mainStoryLength);
        }

        if (main) {
          AppendStories(block);
          ReportProgress(mainStoryLength, mainStoryLength);
        }
        if (!nested) ThrowIfError(translator->SendRequest(StoryRequestsOf(kind).end, block), __LINE__, kUnit);
        result = 1;
      }
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    loaded.Free(block);
    if (owned) Dispose(&story);
    if (main) storyIndex.Release();
    throw;
  }
  loaded.Free(block);
  if (owned) Dispose(&story);
  // The main story is a document's last.
  if (main) storyIndex.Release();
  return result;
}

int16_t CExportEngine::OfferRepeat(int16_t kind, int32_t number, CStream* parent, ParamBlock* block,
                                   const KeptShape** shape, bool* begun) {
  xmlNodePtr node = nullptr;
  try {
    char name[64];
    FormatStoryName(name, kind, number);
    node = storyIndex.For(parent).Find(name);
  } catch (const CFail&) {
    return -1;
  }
  int32_t position = 0;
  *shape = KeptShapeOf(node, &position);
  if (!*shape) return -1;
  const auto found = sentShapes[kind - kHeaderStory].find(*shape);
  if (found == sentShapes[kind - kHeaderStory].end()) return -1;
  // The shared text is the same story but for its section's mark.
  const SentStory& from = found->second;
  block->storyType = from.storyType;
  block->storyMark = position;
  std::memcpy(block->storyName, from.storyName, sizeof block->storyName);
  block->tableRowCount = from.tableRowCount;
  block->storyRepeats = from.ordinal;
  ThrowIfNullInvalid(translator, __LINE__, kUnit);
  ThrowIfError(translator->SendRequest(StoryRequestsOf(kind).begin, block), __LINE__, kUnit);
  const bool taken = block->storyRepeats == 0;
  block->storyRepeats = 0;
  if (block->request != kRequestDone) return 0;
  begunStories[kind - kHeaderStory]++;
  *begun = true;
  if (!taken) return -1;
  InitForm(&block->form);
  InitRule(&block->rule);
  InitPage(&block->page, 2);
  ThrowIfError(translator->SendRequest(StoryRequestsOf(kind).end, block), __LINE__, kUnit);
  return 1;
}

void CExportEngine::PollStop() {
  if (progressWindow) {
    if (progressWindow->PumpOnce() == 1) Throw(kSilentAbort, __LINE__, kUnit);
  } else if (task && task->params.progressCallback) {
    const TaskParams& params = task->params;
    if (params.progressCallback(kPollCallback, 0, 0, params.callbackData) == 1)
      Throw(kSilentAbort, __LINE__, kUnit);
  }
}

// Held: offered to the exporter and enabled (ReadDocument); appended: the
// stories of a kind it is not offered, under the reference policy
// (AppendStories).
bool ExportReadsStories(const TranslatorDescriptor* descriptor, int16_t kind, int16_t textOnly) {
  if (kind < kHeaderStory || kind > kGraphicStory) return true;
  const uint16_t bit = KindBit(kind);
  if (descriptor && (descriptor->storyMask & bit))
    return (EngineShell()->BatchExportOptions().kindMask & bit) != 0;
  return textOnly != 1 && EngineShell()->StoryPolicy(kind) == kPolicyReference;
}

namespace {

// The references that name their story (NamedStory), and the kinds of those stories.
bool NamesItsStory(int32_t item) {
  return item == kFootnoteReferenceItem || item == kEndnoteReferenceItem || item == kCommentReferenceItem;
}

bool IsNamedKind(int16_t kind) {
  return kind == kFootnoteStory || kind == kEndnoteStory || kind == kCommentStory;
}

// The stored number of the story that a reference with that txtData names
// (NamedStory, model/OItemCodes.h): inOrder, the next in their order, where
// it names none; -1 for one that is not there.
int32_t NamedNumber(int32_t txtData, int32_t inOrder) {
  const int32_t named = NamedStory(txtData);
  if (named == kNoStoryNamed) return inOrder >= 0 && inOrder < kMaxStoriesOfAKind ? inOrder : -1;
  return named >= 1 && named <= kMaxStoriesOfAKind ? named - 1 : -1;
}

}  // namespace

void CExportEngine::AppendNamedStories(int16_t kind, ParamBlock* block) {
  std::vector<int32_t>& order = namedStories[kind - 1];
  std::vector<bool> appended;
  // A story appended may name more of its kind: they come after it.
  for (size_t i = 0; i < order.size(); i++) {
    const int32_t number = order[i];
    CStory* story = nullptr;
    if (number >= 0 && (size_t(number) >= appended.size() || !appended[size_t(number)])) {
      try {
        story = FindStoredStory(sheetStream, kind, number);
      } catch (const CFail& fail) {
        CFail::Trace(fail);
      }
    }
    if (story) {
      if (size_t(number) >= appended.size()) appended.resize(size_t(number) + 1, false);
      appended[size_t(number)] = true;
      ExportStory(story, kSpecialStory, -1, nullptr, block, nullptr, 1);
    } else if (kind != kCommentStory && EngineShell()->NumberStories(kind) == 1) {
      // The number its reference was given, so that the notes after it keep theirs.
      int16_t& counter = referenceCount[kind - 1];
      if (counter < INT16_MAX) counter++;
      SendText(this, block, nullptr, kNoteMarkLabel, counter);
      ExportNestedRun(block, this, nullptr, kParagraphEndItem);
    }
  }
  order.clear();
}

void CExportEngine::AppendStories(ParamBlock* block) {
  for (int16_t& count : referenceCount) count = 0;
  if (textOnly == 1) return;
  for (int16_t kind = kHeaderStory; kind <= kGraphicStory; kind++) {
    if (descriptor && (descriptor->storyMask & KindBit(kind))) continue;
    if (!ExportReadsStories(descriptor, kind, textOnly)) continue;
    if (IsNamedKind(kind)) {
      AppendNamedStories(kind, block);
      continue;
    }
    for (int32_t number = 0;; number++) {
      CStory* story = nullptr;
      // Only a story that is not stored ends the kind; a failure of one that
      // is ends the file.
      try {
        story = FindStoredStory(sheetStream, kind, number);
      } catch (const CFail& fail) {
        CFail::Trace(fail);
        break;
      }
      ExportStory(story, kSpecialStory, -1, nullptr, block, nullptr, 1);
    }
  }
}

int32_t CExportEngine::RunLength(const UniChar* text, int32_t end, int32_t position) {
  int32_t count = 0;
  while (position + count < end) {
    UniChar unit = text[position + count];
    count++;
    if (unit == kColumnBreakItem || unit == kPageBreakItem || unit == kSectionBreakItem ||
        unit == kParagraphEndItem || unit == kCellEndItem)
      break;
  }
  return count;
}

// --- Run emission.

int32_t CExportEngine::EmitRun(const UniChar* text, int32_t length, int32_t position,
                               const CRunTable<Form>& forms, const CRunTable<Rule>& rules,
                               const CRunTable<Page>& pages, CStory* story, ParamBlock* block,
                               CStory* target) {
  int32_t dForm = RunInEffect(forms, position, &block->form);
  int32_t dRule = RunInEffect(rules, position, &block->rule);
  int32_t dPage = RunInEffect(pages, position, &block->page);
  int32_t n = Min(Min(length, dForm), Min(dRule, dPage));
  ThrowIfNullInvalid(block->text, __LINE__, kUnit);

  CPicture* picture = nullptr;
  try {
    if (block->form.txtType == 0) {
      // A longer stretch of one format goes out in requests of the buffer's
      // size, never between the two halves of a pair.
      if (n > kRunTextUnits) {
        n = kRunTextUnits;
        if (IsHighSurrogate(text[position + n - 1]) && IsLowSurrogate(text[position + n])) n--;
      }
      std::memcpy(block->text, text + position, size_t(n) * sizeof(UniChar));
      block->textLength = n;
    } else {
      ForgetKept(forms, rules, pages);
      int32_t item = int32_t(uint32_t(block->form.txtType) >> 16);
      if (item == kTableItem || item == kCellEndItem || item == kStartTableItem || item == kEndTableItem)
        TableRule(item, text[position], story, block, target);
      else
        ObjectRule(item, text[position], story, block, target, &picture);
      // The paragraph mark stored with a table's anchor is no paragraph of
      // its story: what follows a table that was placed follows it directly.
      if (item == kTableItem && block->textLength == 0 && n < length &&
          text[position + n] == kParagraphEndItem)
        n++;
    }

    if (block->textLength > 0) {
      if (target) {
        ForgetKept(forms, rules, pages);
        target->AddChunk(block);
      } else {
        // A run of complex script (w:cs, w:rtl) keeps its brackets, as its
        // copy from the document did.
        if (GetHintLanguage(&block->form) == kMirroredLanguage && block->form.txtBidi == 0)
          MirrorBrackets(block->text, block->textLength);
        if (descriptor && !descriptor->takesUnicode) EncodeRunText(block);
        ThrowIfNullInvalid(translator, __LINE__, kUnit);
        block->keptFormats = uint8_t((forms.Repeated() ? kKeptForm : 0) | (rules.Repeated() ? kKeptRule : 0));
        int16_t status = translator->SendRequest(ExportRequest::kNextRun, block);
        block->keptFormats = 0;
        ThrowIfError(status, __LINE__, kUnit);
      }
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    ForgetKept(forms, rules, pages);
    block->keptFormats = 0;
    if (picture) block->form.picData = nullptr;
    Dispose(&picture);
    throw;
  }
  if (picture) block->form.picData = nullptr;
  Dispose(&picture);
  return n;
}

// --- Objects in runs.

void CExportEngine::ObjectRule(int32_t item, UniChar unit, CStory* story, ParamBlock* block, CStory* target,
                               CPicture** picture) {
  if (item == kPictureItem) {
    if (EngineShell()->BatchExportOptions().flags & kAttachPictures) {
      *picture = story->ReadPicture(block->form.txtType & 0xFFFF);
      if (*picture) {
        PictureHook(*picture);
        block->form.picData = *picture;
      }
    }
    PassOne(block, unit);
    return;
  }
  if (item == kBookmarkItem) {
    uint16_t bit = KindBit(kBookMarkStory);
    if (!IsKindEnabled(block, bit)) return;
    if (descriptor && (descriptor->storyMask & bit))
      PassOne(block, unit);
    else
      Drop(block);
    return;
  }
  const ReferenceRule* rule = FindReferenceRule(item);
  if (!rule) {
    PassOne(block, unit);
    return;
  }

  int16_t k = rule->kind;
  uint16_t bit = KindBit(k);
  if (!IsKindEnabled(block, bit)) return;
  if (!descriptor) {
    Drop(block);
    return;
  }
  if (descriptor->storyMask & bit) {
    PassOne(block, unit);
    return;
  }
  int16_t& counter = referenceCount[k - 1];
  switch (EngineShell()->StoryPolicy(k)) {
    case kPolicyDrop:
      break;
    case kPolicyInline:
      if (rule->inlined == Inline::kNone) break;
      try {
        CStory* inlined = nullptr;
        if (rule->inlined == Inline::kGraphic && storage) {
          // Nothing at all stands for a graphic that is not stored.
          int32_t number = counter++;
          inlined = FindStoredStory(sheetStream, k, number);
        }
        try {
          SendText(this, block, target, rule->startMarker);
          if (rule->inlined == Inline::kMarkers && storage && NamesItsStory(item)) {
            // The note the reference names, or the next in order where it
            // names none; the markers alone for one that is not stored.
            const int32_t number = NamedNumber(block->form.txtData, counter++);
            try {
              if (number >= 0) inlined = FindStoredStory(sheetStream, k, number);
            } catch (const CFail& fail) {
              CFail::Trace(fail);
            }
          } else if (rule->inlined == Inline::kMarkers && storage) {
            int32_t number = counter++;
            inlined = FindStoredStory(sheetStream, k, number);
          }
          if (inlined) {
            CStory* handed = inlined;
            inlined = nullptr;
            ExportStory(handed, kSpecialStory, -1, nullptr, block, target, 1);
          }
          SendText(this, block, target, rule->endMarker);
        } catch (const CFail&) {
          Dispose(&inlined);
          throw;
        }
      } catch (const CFail& fail) {
        CFail::Trace(fail);
      }
      break;
    case kPolicyReference:
      if (NamesItsStory(item)) {
        try {
          const int32_t named = NamedStory(block->form.txtData);
          int32_t& unnamed = unnamedCount[k - 1];
          namedStories[k - 1].push_back(
              NamedNumber(block->form.txtData, named == kNoStoryNamed ? unnamed++ : 0));
        } catch (const std::bad_alloc&) {
          Throw(kNoMemory, __LINE__, kUnit);
        }
      }
      if (EngineShell()->NumberStories(k) == 1) {
        counter++;
        SendText(this, block, target, rule->label, counter);
      }
      break;
    default:
      PassOne(block, unit);
      return;
  }
  Drop(block);
}

// --- Tables in runs.

void CExportEngine::TableRule(int32_t item, UniChar unit, CStory* story, ParamBlock* block, CStory* target) {
  if (item == kCellEndItem) {
    if (tableMode == kCellsAsTabs)
      PassOne(block, block->rule.lastCellOfRow ? kParagraphEndItem : kTabItem);
    else if (tableMode == kCellsAsParagraphs)
      PassOne(block, kParagraphEndItem);
    else
      PassOne(block, unit);
    return;
  }
  if (item == kStartTableItem || item == kEndTableItem) {
    SendText(this, block, target, item == kStartTableItem ? kTableStartLabel : kTableEndLabel);
    Drop(block);
    return;
  }

  // The table item.
  if (!(EngineShell()->BatchExportOptions().flags & kApplyTableRules)) {
    PassOne(block, unit);
    return;
  }
  if (!descriptor) {
    Drop(block);
    return;
  }
  int32_t table = block->form.txtType & 0xFFFF;
  int32_t firstPicture = table * kTablePictureStep;
  for (int32_t i = 0;; i++) {
    CPicture* picture = story->ReadPicture(firstPicture + i);
    if (!picture) break;
    PictureHook(picture);
    Dispose(&picture);
  }

  int16_t mode = descriptor->tableMode;
  if (mode == 1) {
    ExportStory(nullptr, kSpecialStory, table, story->fParent, block, target, 1);
    Drop(block);
    return;
  }
  int16_t policy = mode == 0 ? EngineShell()->TablePolicy() : mode == 2 ? kTableHook : kTableParagraphs;
  bool markers = mode != 0;
  switch (policy) {
    case kTableDrop:
      break;
    case kTablePictures:
      for (int32_t i = 0;; i++) {
        CPicture* picture = story->ReadPicture(firstPicture + i);
        if (!picture) break;
        block->form.txtType = 0x10000;
        CopyRect(&block->form.picRect, picture->GetRect());
        block->form.picData = picture;
        ExportNestedRun(block, this, target, kPictureItem);
        block->form.picData = nullptr;
        Dispose(&picture);
      }
      break;
    case kTableHook:
      if (markers) SendText(this, block, target, kTableStartMarker);
      tableMode = kCellsAsTabs;
      TableHook(story, block);
      tableMode = 0;
      if (markers) SendText(this, block, target, kTableEndMarker);
      break;
    case kTableParagraphs:
      if (markers) SendText(this, block, target, kTableStartMarker);
      tableMode = kCellsAsParagraphs;
      ExportStory(nullptr, kSpecialStory, table, story->fParent, block, target, 1);
      tableMode = 0;
      if (markers) SendText(this, block, target, kTableEndMarker);
      break;
    default:
      PassOne(block, unit);
      return;
  }
  Drop(block);
}
