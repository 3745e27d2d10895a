// The RTF target's story buffers: each story held in a CRTFExtruder as buffered runs that
// share their formats until Flush writes them; the headers, footers and text boxes by key.
#include "translators/OL_RTF_exp_buffers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OStory.h"

static const char kUnit[] = "OL_RTF(exp)";

namespace {

bool IsBreakItem(UniChar c) {
  return c == kPageBreakItem || c == kSectionBreakItem || c == kParagraphEndItem || c == kCellEndItem;
}

// Right-to-left runs exchange the bracket pairs and simplify two Hebrew forms.
UniChar Mirrored(UniChar c) {
  switch (c) {
    case 0x28:
      return 0x29;
    case 0x29:
      return 0x28;
    case 0x3C:
      return 0x3E;
    case 0x3E:
      return 0x3C;
    case 0x5B:
      return 0x5D;
    case 0x5D:
      return 0x5B;
    case 0x7B:
      return 0x7D;
    case 0x7D:
      return 0x7B;
    case 0xFB2A:
    case 0xFB2B:
      return 0x05E9;
    case 0xFB35:
    case 0xFB4B:
      return 0x05D5;
    default:
      return c;
  }
}

}  // namespace

// --- Shared formats and CRTFBuffer.

CRTFSharedForm::CRTFSharedForm(const Form* source) : holders(0) {
  std::memset(static_cast<void*>(&form), 0, sizeof form);
  DuplicateForm(&form, source);
}

CRTFSharedForm::~CRTFSharedForm() { ReleaseForm(&form); }

CRTFSharedRule::CRTFSharedRule(const Rule* source) : holders(0) { DuplicateRule(&rule, source); }

CRTFSharedRule::~CRTFSharedRule() { ReleaseRule(&rule); }

CRTFBuffer::CRTFBuffer(int16_t reversedFlag, CRTFSharedForm* sharedForm, CRTFSharedRule* sharedRule)
    : form(Hold(sharedForm)), rule(Hold(sharedRule)), length(0), reversed(reversedFlag), run(0) {}

CRTFBuffer::~CRTFBuffer() {
  Release(&form);
  Release(&rule);
}

int16_t CRTFBuffer::GetLength() { return length; }
Form* CRTFBuffer::GetForm() { return &form->form; }
Rule* CRTFBuffer::GetRule() { return &rule->rule; }
int16_t CRTFBuffer::IsReversed() { return reversed; }
CPicture* CRTFBuffer::GetPicture() { return form->form.picData; }
UniChar* CRTFBuffer::GetText() { return text.data(); }

void CRTFBuffer::AppendUnit(UniChar unit) {
  if (length >= kRTFBufferUnits) return;
  try {
    // Grown by doubling, but never past the buffer's room: a full buffer of a
    // held story keeps no spare half.
    if (text.size() == text.capacity())
      text.reserve(std::min<size_t>(kRTFBufferUnits, std::max<size_t>(2 * text.capacity(), 16)));
    text.push_back(unit);
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  length++;
}

void CRTFBuffer::SetLastUnit(UniChar unit) {
  if (length > 0) text[length - 1] = unit;
}

void CRTFBuffer::Empty() {
  Release(&form);
  Release(&rule);
  length = 0;
  reversed = 0;
  text.clear();
  run = 0;
}

void CRTFBuffer::Refill(int16_t reversedFlag, CRTFSharedForm* sharedForm, CRTFSharedRule* sharedRule) {
  Empty();
  form = Hold(sharedForm);
  rule = Hold(sharedRule);
  reversed = reversedFlag;
}

// --- CRTFStack.

CRTFStack::CRTFStack() : depth(0), overflow(0) {}

void CRTFStack::Push(int16_t value) {
  if (depth >= kRTFStackLevels) {
    overflow++;
    return;
  }
  try {
    if (size_t(depth) == levels.size()) levels.push_back(value);
    levels[depth] = value;
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  depth++;
}

int16_t CRTFStack::Pop() {
  if (overflow > 0) {
    // A level that did not fit was not kept: the top kept one stands for it.
    overflow--;
    return depth > 0 ? levels[depth - 1] : 0;
  }
  if (depth == 0) return 0;
  return levels[--depth];
}

// --- CRTFExtruder.

CRTFExtruder::CRTFExtruder(CRTFFile* file, ParamBlock* block)
    : paramBlock(block),
      current(nullptr),
      embeddings(nullptr),
      rtfFile(file),
      buffers(nullptr),
      pending(0),
      groupOpen(0),
      storyKind(block->request),
      inCell(0),
      sectionPending(0),
      sectionBreak(0),
      level(0),
      bufferNumber(0),
      charNumber(0),
      runCount(0),
      recentForms(),
      recentRule(nullptr) {
  buffers = new (std::nothrow) CArray(0, kPointerSize);
  embeddings = new (std::nothrow) CRTFStack();
  if (!buffers || !embeddings) {
    Dispose(&buffers);
    Dispose(&embeddings);
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

CRTFExtruder::~CRTFExtruder() {
  if (groupOpen == 1) {
    // A story whose writing was cut short; its failure has been reported.
    try {
      groupOpen = 0;
      rtfFile->CloseNoteGroup();
    } catch (const CFail& fail) {
      CFail::Trace(fail);
    }
  }
  for (int32_t i = 1; i <= buffers->GetCount(); i++) {
    CRTFBuffer* buffer = PointerAt<CRTFBuffer>(buffers, i);
    Dispose(&buffer);
  }
  Dispose(&buffers);
  Dispose(&embeddings);
  for (CRTFBuffer*& spare : spares) Dispose(&spare);
  for (CRTFSharedForm*& recent : recentForms) Release(&recent);
  Release(&recentRule);
  Rest();
}

CRTFExtruder::WorkingFormats& CRTFExtruder::Working() {
  if (!working) {
    working.reset(new (std::nothrow) WorkingFormats);
    ThrowIfNull(working.get(), __LINE__, kUnit);
    std::memset(static_cast<void*>(working.get()), 0, sizeof(WorkingFormats));
  }
  return *working;
}

void CRTFExtruder::Rest() { working.reset(); }

// The run's formats are read where the request block holds them: only the
// buffers its text makes keep copies of them, shared among them (a Rule is
// some 11 KB).
void CRTFExtruder::TakeRun() {
  pending = 0;
  runCount++;
  formKept = formGiven && (paramBlock->keptFormats & kKeptForm);
  ruleKept = ruleGiven && (paramBlock->keptFormats & kKeptRule);
  formGiven = ruleGiven = false;
  if (sectionPending == 1) CopyPage(&Working().page, &paramBlock->page);
  inCell = paramBlock->rule.cellOfRow == 1 ? 1 : 0;
  if (paramBlock->rule.lastCellOfRow == 1) pending = 1;
  AppendRunText();
}

void CRTFExtruder::AppendRunText() {
  const UniChar* text = paramBlock->text;
  int32_t count = paramBlock->textLength;
  if (!text || count <= 0) return;
  if (count > kRunTextUnits) count = kRunTextUnits;
  bool startNew = true;
  const int16_t language = GetHintLanguage(&paramBlock->form);
  const int16_t rightToLeft = (language == 0x401 || language == 0x40D) ? 1 : 0;
  // A run of complex script (w:cs, w:rtl) reaches the exporter with its
  // brackets as the document holds them: only its Hebrew forms change.
  const bool complexScript = paramBlock->form.txtBidi != 0;
  for (int32_t i = 0; i < count; i++) {
    UniChar c = text[i];
    const UniChar next = i + 1 < count ? text[i + 1] : 0;
    if (c == 0 || c == kStartTableItem || c == kEndTableItem) continue;
    if (rightToLeft) {
      if (c == 0x202A || c == 0x202D) {
        embeddings->Push(level);
        level = 0;
        continue;
      }
      if (c == 0x202B || c == 0x202E) {
        embeddings->Push(level);
        level = 1;
        continue;
      }
      if (c == 0x202C) {
        level = embeddings->Pop();
        continue;
      }
    } else {
      level = 0;
      charNumber = 0;
    }
    charNumber = level == 1 ? IsNumberContinuation(c, next, bufferNumber, rightToLeft) : 0;
    if (IsBreakItem(c)) {
      startNew = true;
      if (inCell == 0) pending = 1;
    }
    if (rightToLeft && (!complexScript || c >= 0x80)) c = Mirrored(c);
    if (startNew || charNumber != bufferNumber || buffers->GetCount() == 0) {
      NewBuffer(charNumber);
      bufferNumber = charNumber;
      startNew = false;
    }
    AppendChar(c);
  }
}

int16_t CRTFExtruder::IsNumberChar(UniChar unit) {
  return (unit == '%' || unit == '+' || unit == '-' || unit == '/' || (unit >= '0' && unit <= '9')) ? 1 : 0;
}

int16_t CRTFExtruder::IsNumberContinuation(UniChar unit, UniChar next, int16_t previous,
                                           int16_t rightToLeft) {
  if (unit == kParagraphEndItem) return 0;
  if (rightToLeft == 0) return 0;
  if (IsNumberChar(unit)) return 1;
  if (previous != 0 && (unit == ',' || unit == '.' || unit == ':')) return IsNumberChar(next);
  return 0;
}

namespace {

// Whether two forms format their text alike: every byte the same but the
// run's id and position, which no buffer's writing reads. Runs of one
// paragraph that differ only there share one record.
bool SameFormat(const Form& a, const Form& b) {
  static_assert(offsetof(Form, position) == offsetof(Form, uniqueBits) + sizeof(Form::uniqueBits));
  constexpr size_t kAt = offsetof(Form, uniqueBits);
  constexpr size_t kAfter = offsetof(Form, position) + sizeof(Form::position);
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  return std::memcmp(x, y, kAt) == 0 && std::memcmp(x + kAfter, y + kAfter, sizeof(Form) - kAfter) == 0;
}

// Whether two pictures write alike: the same shape id, kind, rectangles,
// shape text, link and bytes. Bytes in side files are alike only in the one
// file: they are never read whole.
bool SamePicture(const CPicture& a, const CPicture& b) {
  const auto sameText = [](const char* x, const char* y) {
    return x == y || (x && y && std::strcmp(x, y) == 0);
  };
  const auto sameRect = [](const auto& x, const auto& y) {
    return x.top == y.top && x.left == y.left && x.bottom == y.bottom && x.right == y.right;
  };
  if (!sameText(a.fName, b.fName) || a.fFlag != b.fFlag || a.fType != b.fType ||
      !sameRect(a.fRect, b.fRect) || !sameRect(a.fOriginalRect, b.fOriginalRect) ||
      !sameRect(a.fCropRect, b.fCropRect) || !sameText(a.fLink, b.fLink) || a.fRTFLength != b.fRTFLength ||
      a.fPictureLength != b.fPictureLength)
    return false;
  if (a.fRTFLength > 0 &&
      (!a.fRTFData || !b.fRTFData || std::memcmp(a.fRTFData, b.fRTFData, size_t(a.fRTFLength)) != 0))
    return false;
  if (a.fPictureLength <= 0) return true;
  if (a.fPictureData || b.fPictureData)
    return a.fPictureData && b.fPictureData &&
           std::memcmp(a.fPictureData, b.fPictureData, size_t(a.fPictureLength)) == 0;
  return sameText(a.fPictureFile, b.fPictureFile);
}

// Whether two forms write alike, their pictures compared by what they hold.
bool SamePictureFormat(const Form& a, const Form& b) {
  if (!a.picData || !b.picData) return !a.picData && !b.picData && SameFormat(a, b);
  if (a.picData != b.picData && !SamePicture(*a.picData, *b.picData)) return false;
  // Copied byte for byte, padding and all, as SameFormat compares them.
  Form x, y;
  std::memcpy(static_cast<void*>(&x), &a, sizeof x);
  std::memcpy(static_cast<void*>(&y), &b, sizeof y);
  x.picData = nullptr;
  y.picData = nullptr;
  return SameFormat(x, y);
}

// The one of the recent records that formats like form, moved to the front;
// null when there is none.
CRTFSharedForm* FindRecent(CRTFSharedForm* (&recent)[kRTFRecentForms], const Form& form) {
  int16_t found = 0;
  while (found < kRTFRecentForms && recent[found] && !SameFormat(recent[found]->form, form)) found++;
  if (found == kRTFRecentForms || !recent[found]) return nullptr;
  CRTFSharedForm* shared = recent[found];
  for (int16_t i = found; i > 0; i--) recent[i] = recent[i - 1];
  recent[0] = shared;
  return shared;
}

// Puts shared, one holder more, first among the recent records; the last
// one drops out.
void PutRecent(CRTFSharedForm* (&recent)[kRTFRecentForms], CRTFSharedForm* shared) {
  Release(&recent[kRTFRecentForms - 1]);
  for (int16_t i = kRTFRecentForms - 1; i > 0; i--) recent[i] = recent[i - 1];
  recent[0] = Hold(shared);
}

}  // namespace

CRTFSharedForm* CRTFExtruder::SharedForm() {
  const Form& form = paramBlock->form;
  if (form.picData) {
    auto* own = new (std::nothrow) CRTFSharedForm(&form);
    ThrowIfNull(own, __LINE__, kUnit);
    return own;
  }
  // The one given for the last run, which this run repeats.
  if (formKept && recentForms[0]) {
    formGiven = true;
    return recentForms[0];
  }
  CRTFSharedForm* shared = FindRecent(recentForms, form);
  if (!shared) {
    // One the writer's stories took lately, or a new one that becomes the latest.
    shared = rtfFile ? FindRecent(rtfFile->lastForms, form) : nullptr;
    if (!shared) {
      shared = new (std::nothrow) CRTFSharedForm(&form);
      ThrowIfNull(shared, __LINE__, kUnit);
      if (rtfFile) PutRecent(rtfFile->lastForms, shared);
    }
    PutRecent(recentForms, shared);
  }
  formGiven = true;
  return shared;
}

CRTFSharedRule* CRTFExtruder::SharedRule() {
  const Rule& rule = paramBlock->rule;
  // The one given for the last run, which this run repeats.
  if (ruleKept && recentRule) {
    ruleGiven = true;
    return recentRule;
  }
  if (!recentRule || !EqualRules(&recentRule->rule, &rule)) {
    // The one the writer's stories took last, or a new one that becomes it.
    CRTFSharedRule* last = rtfFile ? rtfFile->lastRule : nullptr;
    CRTFSharedRule* shared = last && EqualRules(&last->rule, &rule) ? last : nullptr;
    if (!shared) {
      shared = new (std::nothrow) CRTFSharedRule(&rule);
      ThrowIfNull(shared, __LINE__, kUnit);
      if (rtfFile) {
        Release(&rtfFile->lastRule);
        rtfFile->lastRule = Hold(shared);
      }
    }
    Release(&recentRule);
    recentRule = Hold(shared);
  }
  ruleGiven = true;
  return recentRule;
}

void CRTFExtruder::NewBuffer(int16_t reversedFlag) {
  CRTFSharedForm* sharedForm = SharedForm();
  CRTFSharedRule* sharedRule = nullptr;
  CRTFBuffer* buffer = nullptr;
  try {
    sharedRule = SharedRule();
    if (spareCount > 0) {
      buffer = spares[--spareCount];
      spares[spareCount] = nullptr;
      buffer->Refill(reversedFlag, sharedForm, sharedRule);
    } else {
      buffer = new (std::nothrow) CRTFBuffer(reversedFlag, sharedForm, sharedRule);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    if (sharedForm->holders == 0) Dispose(&sharedForm);
    throw;
  }
  // A form with a picture has no holder but the buffer.
  if (!buffer && sharedForm->holders == 0) Dispose(&sharedForm);
  ThrowIfNull(buffer, __LINE__, kUnit);
  buffer->run = runCount;
  AppendOwned(buffers, buffer);
  current = buffer;
}

void CRTFExtruder::AppendChar(UniChar unit) {
  if (!current) NewBuffer(bufferNumber);
  if (current->GetLength() >= kRTFBufferUnits) NewBuffer(current->IsReversed());
  current->AppendUnit(unit);
}

void CRTFExtruder::AppendChars(const UniChar* units, int32_t count) {
  if (!units || count <= 0) return;
  // More than one buffer's room goes out one buffer at a time.
  while (count > kRTFBufferUnits) {
    AppendChars(units, kRTFBufferUnits);
    units += kRTFBufferUnits;
    count -= kRTFBufferUnits;
  }
  if (!current) NewBuffer(bufferNumber);
  if (current->GetLength() + count >= kRTFBufferUnits) NewBuffer(current->IsReversed());
  for (int32_t i = 0; i < count; i++) current->AppendUnit(units[i]);
}

void CRTFExtruder::WriteBufferText(CRTFBuffer* buffer) {
  const int16_t length = buffer->GetLength();
  if (buffer->IsReversed() != 1) {
    rtfFile->WriteText(buffer->GetText(), length, buffer->GetForm()->txtCode);
    return;
  }
  // The buffer stays as it is, so that a held story writes the same each time.
  UniChar reversedText[kRTFBufferUnits];
  const UniChar* text = buffer->GetText();
  for (int16_t i = 0; i < length; i++) reversedText[i] = text[length - 1 - i];
  rtfFile->WriteText(reversedText, length, buffer->GetForm()->txtCode);
}

int16_t CRTFExtruder::HasPendingContent() { return pending; }

namespace {

std::u16string NameOf(const UniChar* name, int16_t length) {
  return name && length > 0 ? std::u16string(name, size_t(length)) : std::u16string();
}

}  // namespace

void CRTFOpenBookmarks::Open(const UniChar* name, int16_t length) {
  try {
    std::u16string opened = NameOf(name, length);
    if (fStarts.size() == fStarts.capacity()) fStarts.reserve(fStarts.size() * 2 + 8);
    fByName[opened].push_back(fStarts.size());
    // Within the room kept: raises nothing.
    fStarts.push_back({std::move(opened), true});
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

bool CRTFOpenBookmarks::Close(const UniChar* name, int16_t length, std::u16string* closed) {
  size_t at = 0;
  try {
    auto found = name ? fByName.find(NameOf(name, length))
                      : (fStarts.empty() ? fByName.end() : fByName.find(fStarts.back().name));
    if (found == fByName.end() || found->second.empty()) return false;
    at = found->second.back();
    found->second.pop_back();
    if (found->second.empty()) fByName.erase(found);
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  closed->swap(fStarts[at].name);
  fStarts[at].open = false;
  while (!fStarts.empty() && !fStarts.back().open) fStarts.pop_back();
  return true;
}

void CRTFOpenBookmarks::Clear() {
  fStarts.clear();
  fByName.clear();
}

void CRTFExtruder::StartBookmark(const UniChar* name, int16_t length) {
  rtfFile->WriteBookmark(name, length, kBookmarkStart);
  bookmarks.Open(name, length);
}

void CRTFExtruder::EndBookmark(const UniChar* name, int16_t length) {
  // The open bookmark it ends: the latest of that name, else the latest.
  std::u16string closed;
  if (bookmarks.Close(name, length, &closed)) {
    rtfFile->WriteBookmark(closed.data(), int16_t(closed.size()), kBookmarkEnd);
  } else if (name) {
    // An end whose start this story did not write still ends its own name.
    rtfFile->WriteBookmark(name, length, kBookmarkEnd);
  }
}

void CRTFExtruder::CloseFields() {
  for (int16_t i = 0; i < fieldNesting.fieldDepth; i++) rtfFile->Write("}}}");
  fieldNesting = RTFFieldNesting();
  bookmarks.Clear();
}

void CRTFExtruder::Flush(int16_t freeBuffers) {
  // A story written inside another (a note or text box in a table row) counts
  // its own rows and leaves the row count of the other as it found it.
  struct RowCountKeeper {
    CRTFFile* file;
    int32_t saved;
    bool keep;
    ~RowCountKeeper() {
      if (keep) file->rowCounter = saved;
    }
  } rowKeeper{rtfFile, rtfFile->rowCounter, storyKind != kMainStory};
  if (rowKeeper.keep) rtfFile->rowCounter = 0;
  // The working form only ever refers to the buffers' pictures.
  Form& working = Working().form;
  pending = 1;
  const int32_t count = buffers->GetCount();
  const bool note = storyKind == kFootnoteStory || storyKind == kEndnoteStory;
  for (int32_t i = 1; i <= count; i++) {
    current = PointerAt<CRTFBuffer>(buffers, i);
    // A note's last paragraph ends with its group, not with a mark.
    if (note && i == count && i > 1 && current->GetLength() == 1 &&
        current->GetText()[0] == kParagraphEndItem)
      break;
    // The buffer's formats are read where the buffers share them, not copied.
    const Form& form = *current->GetForm();
    const Rule& bufferRule = *current->GetRule();
    if (storyKind != kMainStory && groupOpen == 0) {
      groupOpen = OpenGroup();
      pending = 1;
    }
    if (sectionPending == 1) {
      rtfFile->WriteSection(&Working().page, sectionBreak);
      sectionPending = 0;
      sectionBreak = 0;
    }
    // A row is defined once, by the run of its end, which alone holds the
    // row's cells, before that run's paragraph opens: a definition inside a
    // paragraph would end it for a reader.
    if (bufferRule.cellOfRow == 1) {
      if (bufferRule.lastCellOfRow == 1) rtfFile->WriteTableRow(&bufferRule.rows, 1);
    } else {
      rtfFile->rowCounter = 0;
    }
    const int16_t length = current->GetLength();
    const UniChar* text = current->GetText();
    // A field's begin opens the group that holds the whole field, which its
    // runs state their formats in from the paragraph's: a character word on it
    // would stand for every run that does not state it again.
    const bool fieldGroup = length == 1 && text[0] == kFieldBeginItem;
    if (pending == 1 && fieldGroup) {
      rtfFile->WriteParagraphHeader(current->rule);
      rtfFile->Write("{");
      pending = 0;
    } else if (pending == 1) {
      rtfFile->WriteHeaders(current->rule, current->form);
      pending = 0;
    } else if (fieldGroup) {
      rtfFile->Write("{");
    } else {
      rtfFile->WriteRunHeader(current->form);
    }
    if (form.txtData == kBookmarkStart) {
      i = StartBookmarkRun(i);
    } else if (form.txtData == kBookmarkEnd) {
      i = EndBookmarkRun(i);
    } else if (length == 1) {
      const UniChar c = text[0];
      if (IsBreakItem(c)) pending = 1;
      if (c == kSectionBreakItem) {
        sectionPending = 1;
        sectionBreak = int16_t(form.txtData & 0xFFFF);
      }
      if (rtfFile->WriteSpecialCharacter(c, &form, &bufferRule, &fieldNesting) == 1) WriteBufferText(current);
    } else if (form.txtData == kFieldRun) {
      // The field is written from the working form.
      CopyForm(&working, &form);
      i = WriteFieldRun(i);
    } else {
      WriteBufferText(current);
    }
    if (i == count && pending != 1 && !note) {
      rtfFile->WriteSpecialCharacter(kParagraphEndItem, &form, &bufferRule, &fieldNesting);
      pending = 1;
    }
    rtfFile->CloseIfPending(fieldNesting.fieldDepth, &fieldNesting.fieldOpen);
    if (pending == 1) rtfFile->ReservedHook30();
    if (sectionPending == 1) rtfFile->ReservedHook26();
  }
  // A story other than the main one is written whole by this call.
  if (storyKind != kMainStory) CloseFields();
  working.picData = nullptr;
  if (storyKind != kMainStory) Rest();
  current = nullptr;
  if (freeBuffers == 1) {
    for (int32_t i = 1; i <= buffers->GetCount(); i++) Recycle(PointerAt<CRTFBuffer>(buffers, i));
    buffers->RemoveAll();
  }
  pending = 0;
}

void CRTFExtruder::Recycle(CRTFBuffer* buffer) {
  if (!buffer) return;
  if (spareCount == kRTFSpareBuffers) {
    Dispose(&buffer);
    return;
  }
  buffer->Empty();
  spares[spareCount++] = buffer;
}

// --- Stories with keys.

int16_t CRTFExtruder::OpenGroup() { return rtfFile->OpenNoteGroup(storyKind); }

CRTFComment::CRTFComment(CRTFFile* file, ParamBlock* block)
    : CRTFExtruder(file, block),
      comment(ReadCommentHeader(block->storyType, block->storyMark, block->storyName)) {}

int16_t CRTFComment::OpenGroup() { return rtfFile->OpenCommentGroup(comment); }

CRTFHdrFtr::CRTFHdrFtr(CRTFFile* file, ParamBlock* block)
    : CRTFExtruder(file, block), kind(block->storyType), section(block->storyMark) {}

void CRTFHdrFtr::WriteHeld() {
  if (!repeats) {
    Flush(0);
    return;
  }
  // The buffers are only read by the writing; the story's own state serves.
  CArray* own = buffers;
  buffers = repeats->buffers;
  ScopeExit restore([&] {
    buffers = own;
    current = nullptr;
  });
  Flush(0);
}

bool CRTFHdrFtr::SameBuffers(CRTFHdrFtr* other) {
  const int32_t count = BufferCount();
  if (!other || other == this || other->BufferCount() != count) return false;
  for (int32_t i = 1; i <= count; i++) {
    CRTFBuffer* a = BufferAt(i);
    CRTFBuffer* b = other->BufferAt(i);
    if (a->length != b->length || a->reversed != b->reversed || a->run != b->run || a->text != b->text)
      return false;
    if (a->form != b->form && !SamePictureFormat(a->form->form, b->form->form)) return false;
    if (a->rule != b->rule && !EqualRules(&a->rule->rule, &b->rule->rule)) return false;
  }
  return true;
}

bool CRTFHdrFtr::WritesAlike(CRTFHdrFtr* other) {
  if (!other) return false;
  CRTFHdrFtr* mine = repeats ? repeats : this;
  CRTFHdrFtr* theirs = other->repeats ? other->repeats : other;
  return mine == theirs || mine->SameBuffers(theirs);
}

void CRTFHdrFtr::Repeat(CRTFHdrFtr* other) {
  for (int32_t i = 1; i <= buffers->GetCount(); i++) {
    CRTFBuffer* buffer = PointerAt<CRTFBuffer>(buffers, i);
    Dispose(&buffer);
  }
  buffers->RemoveAll();
  current = nullptr;
  repeats = other;
}

CRTFGraphic::CRTFGraphic(CRTFFile* file, ParamBlock* block)
    : CRTFExtruder(file, block), name(nullptr), writing(0) {
  const size_t length = FieldLength(block->storyName, sizeof block->storyName);
  name = static_cast<char*>(NewBlock(length + 1, __LINE__, kUnit));
  ThrowIfNull(name, __LINE__, kUnit);
  std::memcpy(name, block->storyName, length);
  name[length] = 0;
}

CRTFGraphic::~CRTFGraphic() { FreeAndNull(&name, __LINE__, kUnit); }

CRTFSeparator::CRTFSeparator(CRTFFile* file, ParamBlock* block)
    : CRTFExtruder(file, block),
      endnotes(storyKind == kEndnoteStory ? 1 : 0),
      continuation(block->storyType == kContinuationSeparatorNote ? 1 : 0) {}

int16_t CRTFSeparator::OpenGroup() {
  static const char* const kWords[2][2] = {{"ftnsep", "ftnsepc"}, {"aftnsep", "aftnsepc"}};
  rtfFile->Write("{\\*\\%s ", kWords[endnotes][continuation]);
  return 1;
}

CRTFHdrFtrArray::CRTFHdrFtrArray() : CArray(0, kPointerSize) {}

CRTFHdrFtrArray::~CRTFHdrFtrArray() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    CRTFHdrFtr* story = At(i);
    Dispose(&story);
  }
}

const std::vector<CRTFHdrFtr*>& CRTFHdrFtrArray::OfSection(int32_t section) {
  static const std::vector<CRTFHdrFtr*> kNone;
  try {
    for (; indexed < GetCount(); indexed++) {
      CRTFHdrFtr* story = At(indexed + 1);
      bySection[story->section].push_back(story);
    }
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  const auto found = bySection.find(section);
  return found == bySection.end() ? kNone : found->second;
}

void CRTFHdrFtrArray::ShareLast() {
  CRTFHdrFtr* last = GetCount() > 0 ? At(GetCount()) : nullptr;
  if (!last || last->repeats) return;
  for (CRTFHdrFtr* owner : owners) {
    if (last->SameBuffers(owner)) {
      last->Repeat(owner);
      return;
    }
  }
  try {
    if (owners.size() == kSharedKept) owners.erase(owners.begin());
    owners.push_back(last);
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

CRTFGraphicArray::CRTFGraphicArray() : CArray(0, kPointerSize) {}

CRTFGraphicArray::~CRTFGraphicArray() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    CRTFGraphic* story = PointerAt<CRTFGraphic>(this, i);
    Dispose(&story);
  }
}

CRTFGraphic* CRTFGraphicArray::FindByName(const char* storyName) {
  if (!storyName) return nullptr;
  if (indexed > GetCount()) {
    byName.clear();
    indexed = 0;
  }
  for (; indexed < GetCount(); indexed++) {
    CRTFGraphic* story = PointerAt<CRTFGraphic>(this, indexed + 1);
    byName.emplace(story->name, story);
  }
  const auto found = byName.find(storyName);
  return found == byName.end() ? nullptr : found->second;
}
