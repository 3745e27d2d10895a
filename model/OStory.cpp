// CStory: the story element and its views, text input with the change
// detection that decides which runs to store, loading a story back whole, and
// the header of a comment story.
#include "model/OStory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/OFail.h"
#include "foundation/OLanguage.h"
#include "foundation/OStrings.h"
#include "foundation/OUnicode.h"
#include "model/OFieldDescriptions.h"
#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OProgress.h"
#include "model/ORunMemo.h"
#include "platform/kernel.h"
#include "records/OStoryForm.h"
#include "records/OStoryPage.h"
#include "records/OStoryRule.h"

static const char kUnit[] = "OStory";

namespace {

constexpr const char* kStoryNames[] = {
    "nullStory",     "headerStory",  "footerStory",  "fieldStory", "commentStory", "bookMarkStory",
    "footnoteStory", "endnoteStory", "graphicStory", "mainStory",  "tableStory",
};

constexpr int32_t kSentinelPosition = 0x7FFFFFFF;
constexpr int32_t kTickInterval = 80;
constexpr int16_t kPreparingStatus = 10216;

// The runs of a kind that stories wrote or read last as kept text.
template <typename Block>
CRunMemo<Block>* RunMemo() {
  // Made on first use: its records are large.
  thread_local std::unique_ptr<CRunMemo<Block>> memo(new (std::nothrow) CRunMemo<Block>());
  return memo.get();
}

// What the run helpers below need of a kind: the attribute that holds a
// run's position, its record writer and reader on an element and on a kept
// text, the colours its writer enters, and whether a read keeps the record's
// heap blocks as they were.
struct FormRuns {
  static constexpr std::string_view kPosition = " XForm_position=\"";
  static int16_t Write(CStream* run, const Form* form, ParamBlock* tables) {
    return WriteForm(run, form, tables);
  }
  static int16_t Read(CStream* run, Form* form) { return ReadForm(run, form); }
  static int16_t WriteText(CTextView* run, const Form* form) { return WriteForm(run, form); }
  static int16_t ReadText(CTextView* run, Form* form) { return ReadForm(run, form); }
  static void AddColors(const Form* form, ParamBlock* tables) { AddFormColors(form, tables); }
  static void Copy(Form* to, const Form* from) { CopyForm(to, from); }
  // A Form's picture is never read.
  static bool SameHeap(const Form&, const Form&) { return true; }
};
struct RuleRuns {
  static constexpr std::string_view kPosition = " XRule_position=\"";
  static int16_t Write(CStream* run, const Rule* rule, ParamBlock* tables) {
    return WriteRule(run, rule, tables);
  }
  static int16_t Read(CStream* run, Rule* rule) { return ReadRule(run, rule); }
  static int16_t WriteText(CTextView* run, const Rule* rule) { return WriteRule(run, rule); }
  static int16_t ReadText(CTextView* run, Rule* rule) { return ReadRule(run, rule); }
  static void AddColors(const Rule* rule, ParamBlock* tables) { AddRuleColors(rule, tables); }
  static void Copy(Rule* to, const Rule* from) { CopyRule(to, from); }
  // A run that read a level text of its own is read again each time.
  static bool SameHeap(const Rule& a, const Rule& b) { return a.level.text == b.level.text; }
};
struct PageRuns {
  static constexpr std::string_view kPosition = " XPage_position=\"";
  static int16_t Write(CStream* run, const Page* page, ParamBlock* tables) {
    return WritePage(run, page, tables);
  }
  static int16_t Read(CStream* run, Page* page) { return ReadPage(run, page); }
  static int16_t WriteText(CTextView* run, const Page* page) { return WritePage(run, page); }
  static int16_t ReadText(CTextView* run, Page* page) { return ReadPage(run, page); }
  static void AddColors(const Page* page, ParamBlock* tables) { AddPageColors(page, tables); }
  static void Copy(Page* to, const Page* from) { CopyPage(to, from); }
  static bool SameHeap(const Page&, const Page&) { return true; }
};

// The story text buffer: AddChunk converts into it, AddText gathers into it.
UniChar gStoryText[kStoryTextUnits];

// The 8-bit scripts whose converters are made together and kept.
constexpr TextEncoding kScriptEncodings[] = {0, 1, 2, 3, 4, 5, 7, 29};
constexpr int kScriptCount = sizeof kScriptEncodings / sizeof kScriptEncodings[0];
CUnicode* gScriptConverters[kScriptCount];
bool gScriptConvertersMade = false;

void MakeScriptConverters() {
  for (int i = 0; i < kScriptCount; i++) {
    if (!gScriptConverters[i]) {
      gScriptConverters[i] = new CUnicode(kScriptEncodings[i], kToUnicode);
    }
  }
  gScriptConvertersMade = true;
}

CUnicode* ScriptConverter(TextEncoding encoding) {
  for (int i = 0; i < kScriptCount; i++) {
    if (kScriptEncodings[i] == encoding) return gScriptConverters[i];
  }
  return nullptr;
}

// --- Script classes of the character format (txtHint).

int16_t ScriptClass(int32_t txtCode, int16_t current) {
  if (txtCode >= 0x420 && txtCode <= 0x423) return 4;
  if (txtCode == 0x500) return 1;
  if (txtCode >= 0x501 && txtCode <= 0x504) return 2;
  if (txtCode == 0x505 || txtCode == 0x506) return 3;
  if (txtCode == 0x507) return 2;
  return current;
}

constexpr UniChar kLastBasicLatin = 0x7F;

// The class and font in effect that a Basic Latin character of a run under
// another class leaves for the character after it.
struct LatinApart {
  bool apart = false;  // the run sorts its characters into the classes
  int16_t ascii = 0;   // its ASCII font as laid
  bool held = false;
  int16_t hint = 0;
  int16_t font = 0;
};

int16_t* ClassFont(Form* form, int16_t scriptClass) {
  switch (scriptClass) {
    case 0:
    case 2:
      return &form->txtFontHAnsi;
    case 1:
      return &form->txtFontAscii;
    case 3:
      return &form->txtFontCs;
    case 4:
      return &form->txtFontEa;
    default:
      return nullptr;
  }
}

void RestoreClass(Form* form, LatinApart* latin) {
  form->txtHint = latin->hint;
  if (int16_t* field = ClassFont(form, latin->hint)) *field = latin->font;
  latin->held = false;
}

// --- Change detection: a field differs when its bytes do.

// The row of a field of the description.
template <size_t N>
constexpr FieldDesc FieldOfBit(const FieldDesc (&fields)[N], int32_t bit) {
  for (const FieldDesc& f : fields)
    if (f.bit == bit) return f;
  return {};
}

// The Form fields that AddText changes from one character to the next.
constexpr FieldDesc kFormCharFields[] = {
    FieldOfBit(kFormFields, FormBit::txtCode),      FieldOfBit(kFormFields, FormBit::txtHint),
    FieldOfBit(kFormFields, FormBit::txtFontAscii), FieldOfBit(kFormFields, FormBit::txtFontHAnsi),
    FieldOfBit(kFormFields, FormBit::txtFontEa),    FieldOfBit(kFormFields, FormBit::txtFontCs),
    FieldOfBit(kFormFields, FormBit::txtType),      FieldOfBit(kFormFields, FormBit::picData),
};

// With whole set, a record alike past its head in every byte (the common
// case, and a Rule is some 11 KB) is told so by one comparison instead of one
// a field, as far as either holds anything (BytesInUse); any other goes field
// by field, so padding never counts.
template <typename Block, size_t N>
int16_t Diff(Block* block, const Block* current, int16_t first, const FieldDesc (&fields)[N], bool whole) {
  if (first == 1) {
    std::memset(block->changeBits, 0xFF, sizeof block->changeBits);
    return 1;
  }
  int16_t answer = block->uniqueBits != current->uniqueBits ? 1 : 0;
  const uint8_t* a = reinterpret_cast<const uint8_t*>(block);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(current);
  static_assert(offsetof(Block, position) == offsetof(Block, uniqueBits) + sizeof(int32_t));
  constexpr size_t kBody = offsetof(Block, position) + sizeof(int32_t);
  const size_t used = std::max(BytesInUse(block), BytesInUse(current));
  if (whole && std::memcmp(a + kBody, b + kBody, used - kBody) == 0) return answer;
  for (const FieldDesc& f : fields) {
    if (std::memcmp(a + f.offset, b + f.offset, f.size) != 0) {
      SetParam(block, f.bit);
      answer = 1;
    }
  }
  return answer;
}

// Diff over kFormCharFields alone, each field compared at its constant size,
// as the character loop asks after a chunk's first character.
template <size_t I>
void DiffCharField(Form* form, const uint8_t* a, const uint8_t* b, int16_t* answer) {
  constexpr FieldDesc kField = kFormCharFields[I];
  if (std::memcmp(a + kField.offset, b + kField.offset, kField.size) != 0) {
    SetParam(form, kField.bit);
    *answer = 1;
  }
}

template <size_t... I>
int16_t DiffCharFields(Form* form, const Form* current, int16_t first, std::index_sequence<I...>) {
  if (first == 1) return Diff(form, current, first, kFormCharFields, false);
  int16_t answer = form->uniqueBits != current->uniqueBits ? 1 : 0;
  const uint8_t* a = reinterpret_cast<const uint8_t*>(form);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(current);
  (DiffCharField<I>(form, a, b, &answer), ...);
  return answer;
}

// The next run of a container: raises the count attribute and makes the run
// element (the caller's view).
CStream* NewRun(CStream* container, const char* countField, const char* nameFormat) {
  int32_t count = 0;
  container->Read(nullptr, nullptr, countField, {&count});
  count++;
  container->Write(nullptr, 0, countField, {&count});
  char name[32];
  FormatText(name, sizeof name, nameFormat, int(count - 1));
  CStream* run = new CStream(container, name, 1);
  return run;
}

}  // namespace

// --- Construction.

void FormatStoryName(char (&name)[64], int16_t kind, int32_t number) {
  if (kind < kNullStory || kind > kTableStory) Throw(kInvalid, __LINE__, kUnit);
  if (number == -1) {
    FormatText(name, sizeof name, "%s", kStoryNames[kind]);
  } else {
    FormatText(name, sizeof name, "%s%04d", kStoryNames[kind], int(number));
  }
}

CStory::CStory(ParamBlock* block, CStream* parent, StoryCallback callback, void* extra, int16_t kind,
               int32_t number, int16_t create)
    : fStory(nullptr), fText(nullptr), fForms(nullptr), fRules(nullptr), fPages(nullptr) {
  Init(block, parent, callback, extra, nullptr, kind, number, create);
}

CStory::CStory(ParamBlock* block, CStory* owner, StoryCallback callback, void* extra, int32_t number,
               int16_t create)
    : fStory(nullptr), fText(nullptr), fForms(nullptr), fRules(nullptr), fPages(nullptr) {
  ThrowIfNullInvalid(owner, __LINE__, kUnit);
  Init(block, owner->fParent, callback, extra, owner, kTableStory, number, create);
}

CStory::CStory(CStream* parent, const CChildIndex& index, int16_t kind, int32_t number)
    : fStory(nullptr), fText(nullptr), fForms(nullptr), fRules(nullptr), fPages(nullptr), fFindIndex(&index) {
  Init(nullptr, parent, nullptr, nullptr, nullptr, kind, number, 0);
}

CStory::CStory() : fStory(nullptr), fText(nullptr), fForms(nullptr), fRules(nullptr), fPages(nullptr) {
  Init(nullptr, nullptr, nullptr, nullptr, nullptr, kNullStory, 0, 1);
}

CStory::~CStory() {
  // The elements of an in-memory story belong to no document: they go with it.
  xmlNodePtr freeElement = nullptr;
  if (!fParent && fStory && fStory->element && !fStory->element->parent && !fStory->element->doc) {
    freeElement = fStory->element;
  }
  ReleaseViews();
  if (freeElement) xmlFreeNode(freeElement);
}

void CStory::ReleaseViews() {
  Dispose(&fPictureIndex);
  Dispose(&fPages);
  Dispose(&fRules);
  Dispose(&fForms);
  Dispose(&fText);
  Dispose(&fStory);
}

void CStory::Init(ParamBlock* block, CStream* parent, StoryCallback callback, void* extra, CStory* owner,
                  int16_t kind, int32_t number, int16_t create) {
  fParamBlock = block;
  fCallback = callback;
  fParent = parent;
  fOwner = owner;
  fExtra = extra;
  fStory = fText = fForms = fRules = fPages = nullptr;
  InitForm(&fForm);
  InitRule(&fRule);
  InitPage(&fPage, 2);
  fFirstForm = fFirstRule = fFirstPage = 1;
  fCharCount = 0;
  fNumber = number;
  fPictureCount = 0;
  fTickCount = 0;
  fTickTime = 0;
  fLastForm = fLastRule = fLastPage = nullptr;

  xmlNodePtr freeElement = nullptr;
  try {
    char name[64];
    FormatStoryName(name, kind, number);
    // Without a parent only create 1 makes an element, as the store does.
    int16_t mode = create ? 1 : 0;
    const CChildIndex* index = create ? nullptr : fFindIndex;
    fFindIndex = nullptr;
    fStory = index ? new CStream(*index, name) : new CStream(parent, name, mode);
    ThrowIfNull(fStory->element, __LINE__, kUnit);
    if (!parent) freeElement = fStory->element;
    fText = new CStream(fStory, "TEXT", mode);
    fForms = new CStream(fStory, "FORM", mode);
    fRules = new CStream(fStory, "RULE", mode);
    fPages = new CStream(fStory, "PAGE", mode);
    if (create == 1 && block) {
      ThrowIfError(fStory->Write(nullptr, 0, "StoryType %l StoryMark %l StoryName %s",
                                 {&block->storyType, &block->storyMark, &block->storyName}),
                   __LINE__, kUnit);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    ReleaseViews();
    if (freeElement) xmlFreeNode(freeElement);
    throw;
  }
}

int32_t CStory::Complete(void* argument) {
  if (!fCallback) return 1;
  return fCallback(argument, this, fOwner, fNumber, fExtra);
}

void CStory::Remove() {
  if (fStory) fStory->Remove();
}

void CStory::RunsHook(Form*, int32_t, Rule*, int32_t, Page*, int32_t) {}

void CStory::StoryHook(void*) {}

// --- Text input.

void CStory::AddChunk(ParamBlock* block) {
  // Taken by this chunk alone.
  const uint32_t laid = block->laidFormats;
  block->laidFormats = 0;
  const UniChar* text = block->text;
  int32_t length = block->textLength;
  if (block->textEncoding != kUTF16Encoding) {
    if (!gScriptConvertersMade) MakeScriptConverters();
    TextEncoding encoding = TextEncoding(block->textEncoding);
    CUnicode* converter = ScriptConverter(encoding);
    // Another code page gets a converter of its own for this chunk, so that
    // its bytes are never taken for UTF-16 units.
    CUnicode* own = nullptr;
    if (!converter) {
      own = new CUnicode(encoding, kToUnicode);
      converter = own;
    }
    int32_t bytes = 0;
    if (text && length > 0) {
      bytes = converter->Convert(text, length, gStoryText, int32_t(sizeof gStoryText));
    }
    Dispose(&own);
    text = gStoryText;
    length = bytes / 2;
  }
  fSameLaying = laid != 0 && laid == fLaidFormats && !fFirstForm && !fFirstRule && !fFirstPage;
  AddText(text, length, &block->form, &block->rule, &block->page, 0);
  fSameLaying = false;
  if (length > 0) fLaidFormats = laid;
}

void CStory::AddText(const UniChar* text, int32_t count, Form* form, Rule* rule, Page* page, int16_t value) {
  // Past the first character of a chunk laid as the last one, the Rule and
  // the Page are the current ones and the Form differs from the current one
  // at most in the character fields, as after the first character.
  const bool sameLaying = fSameLaying;
  fSameLaying = false;
  fLaidFormats = 0;
  // A run of complex script (txtBidi: w:cs or w:rtl) is in the
  // complex-script class for every character. Any other run's characters
  // keep the font of the class in effect as they change class, all but
  // Basic Latin: the class chooses between fonts only for characters that
  // several could take, and Basic Latin always takes the ASCII font.
  const bool complexScript = form->txtBidi != 0;
  LatinApart latin;
  latin.apart = !complexScript && form->txtHint >= 0 && form->txtHint <= 4;
  latin.ascii = form->txtFontAscii;
  if (count > 0) {
    ThrowIfNullInvalid(gLanguage, __LINE__, kUnit);
    // gathered never passes the character read, so text may be the buffer itself.
    int32_t gathered = 0;
    for (int32_t i = 0; i < count; i++) {
      UniChar c = text[i];
      std::memset(form->changeBits, 0, sizeof form->changeBits);
      std::memset(rule->changeBits, 0, sizeof rule->changeBits);
      std::memset(page->changeBits, 0, sizeof page->changeBits);
      form->position = rule->position = page->position = 0;
      form->txtType = 0;

      if (c == kPictureItem) {
        if (form->picData) {
          WritePicture(form->picData, -1);
          form->txtType = fPictureCount | 0x10000;
          form->picData = nullptr;
        }
      } else if (c == kTableItem) {
        form->txtType = int32_t(value) | 0xA0000;
      } else if (IsNumberedItem(c)) {
        // The number keeps its 16 bits; past 32767 it must not spill into the item code.
        form->txtType = (int32_t(c) << 16) | int32_t(uint16_t(fNextItemNumber));
        fNextItemNumber = int16_t(uint16_t(fNextItemNumber) + 1);
      }

      gStoryText[gathered++] = c;
      if (c == kCellEndItem) KeepMark([&] { fCellEnds.push_back(fCharCount); });

      if (latin.held) RestoreClass(form, &latin);
      if (complexScript) form->txtHint = 3;
      int16_t hint = form->txtHint;
      int16_t font = GetHintFont(form);
      int16_t language = GetHintLanguage(form);
      form->txtCode = int32_t(gLanguage->CharEncoding(c, language));
      if (complexScript) {
        // The class stays, whatever the character's encoding.
      } else if (latin.apart && c <= kLastBasicLatin) {
        // Its own class and the ASCII font as laid; the class and font in
        // effect come back for the next character.
        latin.held = true;
        latin.hint = hint;
        latin.font = font;
        form->txtHint = 1;
        form->txtFontAscii = latin.ascii;
      } else if (int16_t scriptClass = ScriptClass(form->txtCode, hint); scriptClass != hint) {
        int16_t* field = ClassFont(form, scriptClass);
        if (field) *field = font;
        form->txtHint = scriptClass;
      }

      // After the first character the Rule and the Page are the current
      // ones, and the Form differs from it at most in what this loop sets.
      // A mark or a field starts a run even where it equals the run before
      // (two bookmarks that start at one place, two links side by side).
      const bool whole = i == 0 && !sameLaying;
      bool newRun = whole ? DiffForm(form) != 0
                          : DiffCharFields(form, &fForm, fFirstForm,
                                           std::make_index_sequence<std::size(kFormCharFields)>()) != 0;
      // The kind's bit tells such a chunk's first run from the later pieces
      // of a chunk cut where its script changes (see WholeChunkRuns).
      if (i == 0 && IsOwnRunChunk(form->txtData)) {
        SetParam(form, FormBit::txtData);
        newRun = true;
      }
      if (newRun) WriteFormRun(form);
      if (whole && DiffRule(rule)) WriteRuleRun(rule);
      if (whole && DiffPage(page)) WritePageRun(page);
      fCharCount++;

      // A full buffer goes to the tree now; the rest follows in the next piece.
      if (gathered == kStoryTextUnits) {
        WriteGathered(gathered);
        gathered = 0;
      }
    }
    if (gathered > 0) WriteGathered(gathered);
  }
  RunsHook(form, 1, rule, 1, page, 1);
}

// --- Runs.

int16_t CStory::DiffForm(Form* form) { return Diff(form, &fForm, fFirstForm, kFormFields, true); }

int16_t CStory::DiffRule(Rule* rule) { return Diff(rule, &fRule, fFirstRule, kRuleFields, true); }

int16_t CStory::DiffPage(Page* page) { return Diff(page, &fPage, fFirstPage, kPageFields, true); }

void CStory::WriteGathered(int32_t count) {
  int32_t status = fText->Write(gStoryText, count, nullptr);
  if (status != 0) fMarksKept = false;
  ThrowIfError(status, __LINE__, kUnit);
}

template <typename Step>
void CStory::KeepMark(Step step) {
  if (!fMarksKept) return;
  try {
    step();
  } catch (const std::bad_alloc&) {
    fMarksKept = false;
  }
}

bool CStory::KeptRowMarks(const std::vector<int32_t>** cellEnds,
                          const std::vector<RuleMark>** ruleMarks) const {
  if (!fMarksKept || fCharCount <= 0 || fRuleMarks.empty()) return false;
  *cellEnds = &fCellEnds;
  *ruleMarks = &fRuleMarks;
  return true;
}

namespace {

// Keeps the new run, whatever the size of the tree, as the text its element
// would be saved as, written straight from block; false, with the run as it
// was, when the text cannot serve (a level text, say).
template <typename Runs, typename Block>
bool KeepRunAsText(CStream* run, const Block& block) {
  return KeepAsWrittenText(run, [&](CTextView* view) { return Runs::WriteText(view, &block) == 0; });
}

// Fills the new run with block (as its kept text where it can), or keeps it
// as sharing the text that an equal record gave before with the same tables;
// either way its colours are entered. True when it was written. A failure is
// raised.
template <typename Runs, typename Block>
bool StoreRun(CStream* run, const Block& block, ParamBlock* tables, CRunMemo<Block>* memo) {
  std::shared_ptr<const KeptShape> known;
  if (memo && run->WouldKeep()) known = memo->Written(block, tables);
  const bool shared = known && run->KeepShaped(std::move(known), block.position);
  if (shared || KeepRunAsText<Runs>(run, block)) {
    if (tables) Runs::AddColors(&block, tables);
    return !shared;
  }
  ThrowIfError(Runs::Write(run, &block, tables), __LINE__, kUnit);
  return true;
}

// Remembers the text that a run written whole is now kept as, once the tree
// is large enough for its entries to be kept.
template <typename Runs, typename Block>
void RememberRun(const CStream* run, const Block& block, ParamBlock* tables, CRunMemo<Block>* memo) {
  const std::string* text = memo && InLargeTree(run->element) ? KeptTextOf(run->element) : nullptr;
  if (!text) return;
  try {
    memo->RememberWritten(
        block, tables,
        MakeKeptShape(*text, reinterpret_cast<const char*>(run->element->name), Runs::kPosition));
  } catch (const std::bad_alloc&) {
    // Only not remembered.
  }
}

}  // namespace

void CStory::WriteFormRun(Form* form) {
  CStream* run = nullptr;
  fLaidFormats = 0;
  form->position = fCharCount;
  bool written = false;
  CRunMemo<Form>* memo = RunMemo<Form>();
  try {
    run = NewRun(fForms, "Formz %l", "Form%03d");
    written = StoreRun<FormRuns>(run, *form, fParamBlock, memo);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    fMarksKept = false;
    written = false;
  }
  CopyForm(&fForm, form);
  fFirstForm = 0;
  if (run) {
    run->Keep();
    if (written) RememberRun<FormRuns>(run, *form, fParamBlock, memo);
  }
  Dispose(&run);
}

void CStory::WriteRuleRun(Rule* rule) {
  CStream* run = nullptr;
  fLaidFormats = 0;
  rule->position = fCharCount;
  bool written = false;
  // A record with a level text is never shared: the text may have changed
  // where it stands.
  CRunMemo<Rule>* memo = rule->level.text ? nullptr : RunMemo<Rule>();
  try {
    run = NewRun(fRules, "Rulez %l", "Rule%03d");
    written = StoreRun<RuleRuns>(run, *rule, fParamBlock, memo);
    KeepMark([&] { fRuleMarks.push_back({fCharCount, rule->lastCellOfRow}); });
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    fMarksKept = false;
    written = false;
  }
  CopyRuleOver(&fRule, rule);
  fFirstRule = 0;
  if (run) {
    run->Keep();
    if (written) RememberRun<RuleRuns>(run, *rule, fParamBlock, memo);
  }
  Dispose(&run);
}

void CStory::WritePageRun(Page* page) {
  CStream* run = nullptr;
  fLaidFormats = 0;
  page->position = fCharCount;
  bool written = false;
  CRunMemo<Page>* memo = RunMemo<Page>();
  try {
    run = NewRun(fPages, "Pagez %l", "Page%03d");
    written = StoreRun<PageRuns>(run, *page, fParamBlock, memo);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    fMarksKept = false;
    written = false;
  }
  CopyPage(&fPage, page);
  fFirstPage = 0;
  if (run) {
    run->Keep();
    if (written) RememberRun<PageRuns>(run, *page, fParamBlock, memo);
  }
  Dispose(&run);
}

void CStory::WritePicture(CPicture* picture, int32_t number) {
  if (number == -1) number = ++fPictureCount;
  CStream* element = nullptr;
  try {
    char name[32];
    FormatText(name, sizeof name, "Picture%06d", int(number));
    // A new child: the index would not know it.
    Dispose(&fPictureIndex);
    element = new CStream(fStory, name, 1);
    ThrowIfNullInvalid(picture, __LINE__, kUnit);
    ThrowIfError(picture->Store(element), __LINE__, kUnit);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    // Memory that ran out ends the conversion; a picture that cannot be
    // stored for another reason is left out.
    if (fail.fCode == kNoMemory) {
      Dispose(&element);
      throw;
    }
  }
  Dispose(&element);
}

void CStory::WriteRowCount(int32_t count) {
  ThrowIfError(fStory->Write(nullptr, 0, "StoryRows %l", {&count}), __LINE__, kUnit);
}

// --- Loading.

namespace {

// The count attribute of a container, checked before it sizes an array: every
// run starts at a character of its own, so a story has no more runs of a kind
// than characters.
int32_t RunCount(CStream* container, const char* countField, int32_t textLength) {
  int32_t count = 0;
  ThrowIfError(container->Read(nullptr, nullptr, countField, {&count}), __LINE__, kUnit);
  if (count <= 0 || count > textLength || count == kSentinelPosition) Throw(kInvalid, __LINE__, kUnit);
  return count;
}

// The story cuts a chunk into runs where its script changes; a later piece of
// a chunk carries the chunk's kind without its change bit, which the first
// run of every chunk that is a run of its own has. A bookmark's name is one
// run, and so is a field's instruction: the pieces of a name go with its
// first run, and a piece of an instruction starts after the instruction's
// end, where the result begins (or goes when the instruction takes it all).
// What a piece left out changed is carried to the next run handed on.
class WholeChunkRuns {
 public:
  WholeChunkRuns(const UniChar* text, int32_t length) : fText(text), fLength(length) {}

  void Take(Form* form, CRunTable<Form>* forms) {
    if (fDeferred) {
      // The result's start is handed on when a run of its own begins past it.
      if (fDeferred->position < form->position)
        AppendWith(fDeferred.get(), forms);
      else
        Carry(*fDeferred);
      fDeferred.reset();
    }
    if (!IsPiece(*form)) {
      fKind = IsOwnRunChunk(form->txtData) ? form->txtData : 0;
      fChunkStart = form->position;
      fEnd = kUnknown;
      AppendWith(form, forms);
      return;
    }
    const int32_t end = fKind == kFieldRun ? InstructionEnd(form->position) : kNoEnd;
    if (end == kEnded) {
      // A piece of the result.
      AppendWith(form, forms);
      return;
    }
    // A piece of the name or of the instruction; the result, if any, starts
    // after the instruction's end in this piece's formats.
    Carry(*form);
    if (end >= 0 && end + 1 < fLength) {
      if (!fDeferred) fDeferred.reset(new (std::nothrow) Form);
      ThrowIfNull(fDeferred.get(), __LINE__, kUnit);
      CopyForm(fDeferred.get(), form);
      fDeferred->position = end + 1;
    }
  }

  void Finish(CRunTable<Form>* forms) {
    if (fDeferred) AppendWith(fDeferred.get(), forms);
    fDeferred.reset();
  }

 private:
  bool IsPiece(const Form& form) const {
    return fKind != 0 && form.txtData == fKind && HasParam(&form, FormBit::txtData) != 1;
  }
  static constexpr int32_t kNoEnd = -1;    // the text has no instruction end
  static constexpr int32_t kEnded = -2;    // the instruction ended before the piece
  static constexpr int32_t kUnknown = -3;  // not looked for yet
  // Where the chunk's instruction ends: at or after from, or kEnded, or
  // kNoEnd. The text is searched once for each chunk.
  int32_t InstructionEnd(int32_t from) {
    if (fEnd == kUnknown) {
      fEnd = kNoEnd;
      for (int32_t i = fChunkStart < 0 ? 0 : fChunkStart; fText && i < fLength && fEnd == kNoEnd; i++)
        if (fText[i] == kFieldInstructionEnd) fEnd = i;
    }
    if (fEnd == kNoEnd) return kNoEnd;
    return fEnd < from ? kEnded : fEnd;
  }
  void Carry(const Form& form) {
    for (size_t k = 0; k < sizeof fCarried; k++) fCarried[k] |= form.changeBits[k];
    fCarrying = true;
  }
  // The run read is read over by the next one, its change bits among the rest.
  void AppendWith(Form* form, CRunTable<Form>* forms) {
    if (fCarrying) {
      for (size_t k = 0; k < sizeof fCarried; k++) form->changeBits[k] |= fCarried[k];
      std::memset(fCarried, 0, sizeof fCarried);
      fCarrying = false;
    }
    forms->Append(*form);
  }

  const UniChar* fText;
  int32_t fLength;
  int32_t fKind = 0;        // the own-run kind of the last chunk handed on, else 0
  int32_t fChunkStart = 0;  // where that chunk starts
  int32_t fEnd = kUnknown;  // where its instruction ends (see InstructionEnd)
  uint8_t fCarried[sizeof(Form::changeBits)] = {};
  bool fCarrying = false;
  std::unique_ptr<Form> fDeferred;  // a result's start, waiting for the next run
};

template <typename Block>
void AppendSentinel(CRunTable<Block>* table) {
  Block sentinel;
  std::memset(static_cast<void*>(&sentinel), 0, sizeof sentinel);
  sentinel.position = kSentinelPosition;
  table->Append(sentinel);
}

}  // namespace

void CStory::Load(UniChar** text, int32_t* textLength, CRunTable<Form>* forms, CRunTable<Rule>* rules,
                  CRunTable<Page>* pages, int32_t* storyType, int32_t* storyMark, char (*storyName)[128],
                  CProgressSink* progress, int32_t tickBase) {
  fTickCount = tickBase + 1;
  fLastForm = fLastRule = fLastPage = nullptr;

  ThrowIfError(fStory->Read(nullptr, nullptr, "StoryType %l StoryMark %l StoryName %s",
                            {storyType, storyMark, storyName}),
               __LINE__, kUnit);

  UniChar* loaded = nullptr;
  int32_t length = 0;
  ThrowIfError(fText->Read(&loaded, &length, nullptr), __LINE__, kUnit);
  if (loaded) {
    *text = loaded;
    *textLength = length;
  }

  // Each run is read over the one before it, then handed to its table.
  int32_t count = RunCount(fForms, "Formz %l", length);
  Form form;
  WholeChunkRuns whole(loaded, length);
  for (int32_t i = 0; i < count; i++) {
    ReadFormRun(&form, i, i == 0 ? 1 : 0);
    whole.Take(&form, forms);
    Tick(progress);
  }
  whole.Finish(forms);
  AppendSentinel(forms);

  count = RunCount(fRules, "Rulez %l", length);
  Rule rule;
  for (int32_t i = 0; i < count; i++) {
    ReadRuleRun(&rule, i, i == 0 ? 1 : 0);
    try {
      rules->Append(rule);
    } catch (const CFail& fail) {
      CFail::Trace(fail);
      // A level text this run read is in no table yet.
      const int32_t held = rules->RecordCount();
      if (rule.level.text && (held == 0 || rules->Record(held - 1).level.text != rule.level.text))
        FreeBlock(rule.level.text);
      throw;
    }
    Tick(progress);
  }
  AppendSentinel(rules);

  count = RunCount(fPages, "Pagez %l", length);
  Page page;
  for (int32_t i = 0; i < count; i++) {
    ReadPageRun(&page, i, i == 0 ? 1 : 0);
    pages->Append(page);
  }
  AppendSentinel(pages);
}

xmlNodePtr CStory::FindRun(CStream* container, const char* name, xmlNodePtr* last) {
  xmlNodePtr node = nullptr;
  if (*last) {
    node = (*last)->next;
    while (node && node->type != XML_ELEMENT_NODE) node = node->next;
    if (node && std::strcmp(reinterpret_cast<const char*>(node->name), name) != 0) node = nullptr;
  }
  if (!node && container->element) node = container->FindChild(container->element->children, name);
  if (node) *last = node;
  return node;
}

namespace {

// Reads one stored run into block with reader; a missing or unreadable run is
// absorbed and leaves what the block held. True when it was read whole.
template <typename Block>
bool ReadRun(xmlNodePtr node, Block* block, int16_t (*reader)(CStream*, Block*)) {
  CStream* run = nullptr;
  bool read = false;
  try {
    ThrowIfNull(node, __LINE__, kUnit);
    run = new CStream(nullptr, nullptr, 0);
    run->Attach(node);
    ThrowIfError(reader(run, block), __LINE__, kUnit);
    read = true;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  Dispose(&run);
  return read;
}

// The same, from the text a run is kept as when it reads whole as the text its
// writer writes (see CTextView), else from its element.
template <typename Runs, typename Block>
bool ReadRunOrText(xmlNodePtr node, const std::string* text, Block* block) {
  // A text the view cannot read leaves only what the element's reader reads
  // over again.
  if (text && ReadWrittenText(*text, reinterpret_cast<const char*>(node->name),
                              [&](CTextView* view) { return Runs::ReadText(view, block) == 0; }))
    return true;
  return ReadRun(node, block, Runs::Read);
}

// The same, from what was read before when the run is kept as a text that
// gave a record over the same one before, in a tree large enough for its
// entries to be kept.
template <typename Runs, typename Block>
void ReadKeptRun(xmlNodePtr node, Block* block) {
  std::string_view name = node ? reinterpret_cast<const char*>(node->name) : "";
  const std::string* text = KeptTextOf(node);
  int32_t position = 0;
  const KeptShape* shape = KeptShapeOf(node, &position);
  CRunMemo<Block>* memo = InLargeTree(node) ? RunMemo<Block>() : nullptr;
  RunText parts;
  if (shape) {
    parts = shape->parts;
    parts.position = position;
  }
  if (!memo || (!shape && (!text || !parts.Split(*text, name, Runs::kPosition)))) {
    ReadRunOrText<Runs>(node, text, block);
    return;
  }
  if (const Block* known = memo->Read(parts, *block)) {
    Runs::Copy(block, known);
    block->position = parts.position;
    return;
  }
  // Reading the run may let go of its text.
  std::unique_ptr<Block> before;
  std::string kept;
  try {
    before = std::make_unique<Block>();
    Runs::Copy(before.get(), block);
    kept = shape ? parts.Join(name, position) : *text;
  } catch (const std::bad_alloc&) {
    before.reset();
  }
  if (ReadRunOrText<Runs>(node, shape ? &kept : text, block) && before && Runs::SameHeap(*block, *before)) {
    try {
      memo->RememberRead(std::move(kept), name, Runs::kPosition, *before, *block);
    } catch (const std::bad_alloc&) {
      // Only not remembered.
    }
  }
}

}  // namespace

void CStory::ReadFormRun(Form* form, int32_t index, int16_t clear) {
  if (clear == 1) std::memset(form, 0, sizeof *form);
  form->picData = nullptr;
  char name[32];
  FormatText(name, sizeof name, "Form%03d", int(index));
  ReadKeptRun<FormRuns>(FindRun(fForms, name, &fLastForm), form);
}

void CStory::ReadRuleRun(Rule* rule, int32_t index, int16_t clear) {
  if (clear == 1) std::memset(rule, 0, sizeof *rule);
  char name[32];
  FormatText(name, sizeof name, "Rule%03d", int(index));
  ReadKeptRun<RuleRuns>(FindRun(fRules, name, &fLastRule), rule);
}

void CStory::ReadPageRun(Page* page, int32_t index, int16_t clear) {
  if (clear == 1) std::memset(page, 0, sizeof *page);
  char name[32];
  FormatText(name, sizeof name, "Page%03d", int(index));
  ReadKeptRun<PageRuns>(FindRun(fPages, name, &fLastPage), page);
}

CPicture* CStory::ReadPicture(int32_t number) {
  CStream* element = nullptr;
  CPicture* picture = nullptr;
  try {
    char name[32];
    FormatText(name, sizeof name, "Picture%06d", int(number));
    if (!fPictureIndex) {
      fPictureIndex = new CChildIndex(fStory);
    }
    // A number the story holds no picture of is answered without a raise.
    if (fPictureIndex->Find(name)) {
      element = new CStream(*fPictureIndex, name);
      picture = new CPicture(element);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    Dispose(&picture);
  }
  Dispose(&element);
  return picture;
}

int32_t CStory::ReadRowCount() {
  int32_t count = 0;
  try {
    ThrowIfError(fStory->Read(nullptr, nullptr, "StoryRows %l", {&count}), __LINE__, kUnit);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    count = 0;
  }
  return count;
}

void CStory::Tick(CProgressSink* progress) {
  if (!progress) return;
  double now = GetTickTime();
  if (double(fTickTime) < now - kTickInterval) {
    progress->SetStatus(kPreparingStatus, int(fTickCount));
    fTickTime = int32_t(uint32_t(now));
    fTickCount++;
  }
  if (progress->PumpOnce() == 1) Throw(kSilentAbort, __LINE__, kUnit);
}

void FreeRuleRuns(CRunTable<Rule>* rules) {
  // Runs that share a level text are read one after another, and their
  // records come in the order of their first run.
  for (int32_t i = 0; i < rules->RecordCount(); i++) {
    UniChar* levelText = rules->Record(i).level.text;
    if (levelText && (i == 0 || rules->Record(i - 1).level.text != levelText)) FreeBlock(levelText);
  }
  rules->Clear();
}

// --- The header of a comment story.

namespace {

// The length of the first length bytes of text cut to at most room bytes of
// whole UTF-8 characters.
size_t WholeCharacters(const char* text, size_t length, size_t room) {
  if (length <= room) return length;
  length = room;
  while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80) length--;
  return length;
}

}  // namespace

void WriteCommentHeader(const CommentHeader& comment, int32_t* storyType, int32_t* storyMark,
                        char (*storyName)[128]) {
  *storyType = comment.author;
  *storyMark = comment.id;
  const int n = std::snprintf(*storyName, sizeof *storyName, "%ld ", long(comment.date));
  const size_t room = sizeof *storyName - 1 - size_t(n);
  const size_t length = strnlen(comment.initials, sizeof comment.initials);
  const size_t initials = WholeCharacters(comment.initials, length, room);
  std::memcpy(*storyName + n, comment.initials, initials);
  (*storyName)[size_t(n) + initials] = 0;
}

CommentHeader ReadCommentHeader(int32_t storyType, int32_t storyMark, const char (&storyName)[128]) {
  CommentHeader comment;
  comment.author = storyType;
  comment.id = storyMark;
  const size_t length = strnlen(storyName, sizeof storyName);
  size_t i = 0;
  const bool negative = length > 0 && storyName[0] == '-';
  if (negative) i++;
  int64_t date = 0;
  for (; i < length && storyName[i] >= '0' && storyName[i] <= '9'; i++)
    if (date <= INT32_MAX) date = date * 10 + (storyName[i] - '0');
  comment.date = date > INT32_MAX ? 0 : int32_t(negative ? -date : date);
  if (i < length && storyName[i] == ' ') i++;
  const size_t initials = WholeCharacters(storyName + i, length - i, sizeof comment.initials - 1);
  std::memcpy(comment.initials, storyName + i, initials);
  comment.initials[initials] = 0;
  return comment;
}
