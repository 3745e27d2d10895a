// The RTF target's exporter: CRTFExporter answers the export engine's requests, holds every
// story until its place comes and at the end writes the header and copies the body behind it.
#include "translators/OL_RTF_exp_exporter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/OFail.h"
#include "model/OStory.h"

static const char kUnit[] = "OL_RTF(exp)";

CRTFExporter* gRTFExporter = nullptr;

namespace {

// Disposes every extruder of a pointer list, then the list.
template <typename T>
void DisposeStories(T** list) {
  if (!*list) return;
  for (int32_t i = 1; i <= (*list)->GetCount(); i++) {
    CRTFExtruder* story = PointerAt<CRTFExtruder>(*list, i);
    Dispose(&story);
  }
  Dispose(list);
}

// A new, empty list of held stories.
template <typename List>
List* NewStoryList() {
  return new (std::nothrow) List();
}
template <>
CArray* NewStoryList<CArray>() {
  return new (std::nothrow) CArray(0, kPointerSize);
}

}  // namespace

// --- CRTFExporter.

CBaseTranslator* NewRTFExporter(TranslatorDescriptor* descriptor) {
  CRTFExporter* exporter = new (std::nothrow) CRTFExporter(descriptor);
  gRTFExporter = exporter;
  return exporter;
}

CRTFExporter::CRTFExporter(TranslatorDescriptor* descriptor)
    : CExporter(descriptor),
      graphics(nullptr),
      headers(nullptr),
      footers(nullptr),
      mainStory(nullptr),
      current(nullptr),
      rtfFile(nullptr),
      footnotes(nullptr),
      endnotes(nullptr),
      comments(nullptr),
      pageTaken(0),
      pageSeen(0) {
  std::memset(static_cast<void*>(&page), 0, sizeof page);
}

CRTFExporter::~CRTFExporter() {
  current = nullptr;
  Dispose(&graphics);
  Dispose(&headers);
  Dispose(&footers);
  Dispose(&mainStory);
  DisposeStories(&footnotes);
  DisposeStories(&endnotes);
  DisposeStories(&comments);
  DisposeStories(&separators);
  // Last, since a story cut short still closes its group through it.
  Dispose(&rtfFile);
  if (gRTFExporter == this) gRTFExporter = nullptr;
}

void CRTFExporter::BeginDocument() {
  Dispose(&rtfFile);
  rtfFile = new (std::nothrow) CRTFFile(paramBlock, file);
  ThrowIfNull(rtfFile, __LINE__, kUnit);
  paramBlock->request = kRequestDone;
}

// A held story of the given class, appended to its list, which is made on first use.
template <typename List, typename Story>
void CRTFExporter::BeginHeldStory(List** list) {
  if (!rtfFile) Throw(kNotOpen, __LINE__, kUnit);
  if (!*list) *list = NewStoryList<List>();
  ThrowIfNull(*list, __LINE__, kUnit);
  Story* story = new (std::nothrow) Story(rtfFile, paramBlock);
  ThrowIfNull(story, __LINE__, kUnit);
  AppendOwned(*list, story);
  current = story;
  pageTaken = 0;
  paramBlock->request = kRequestDone;
}

void CRTFExporter::BeginSectionStory(CRTFHdrFtrArray** list) {
  BeginHeldStory<CRTFHdrFtrArray, CRTFHdrFtr>(list);
  // The same story for another section writes the buffers of the one it
  // repeats, and takes no runs of its own.
  const int32_t repeats = paramBlock->storyRepeats;
  if (repeats <= 0 || repeats >= (*list)->GetCount()) return;
  CRTFHdrFtr* story = (*list)->At((*list)->GetCount());
  CRTFHdrFtr* earlier = (*list)->At(repeats);
  story->Repeat(earlier->repeats ? earlier->repeats : earlier);
  paramBlock->storyRepeats = 0;
}

void CRTFExporter::BeginHeaderStory() { BeginSectionStory(&headers); }

void CRTFExporter::BeginFooterStory() { BeginSectionStory(&footers); }

void CRTFExporter::HoldNumber(HeldNotes* held) {
  try {
    held->numbers.push_back(paramBlock->storyNumber);
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

void CRTFExporter::BeginCommentStory() {
  BeginHeldStory<CArray, CRTFComment>(&comments);
  HoldNumber(&commentNumbers);
}

bool CRTFExporter::BeginSeparatorStory() {
  const int32_t type = paramBlock->storyType;
  if (type != kSeparatorNote && type != kContinuationSeparatorNote) return false;
  BeginHeldStory<CArray, CRTFSeparator>(&separators);
  return true;
}

void CRTFExporter::BeginFootnoteStory() {
  if (BeginSeparatorStory()) return;
  BeginHeldStory<CArray, CRTFExtruder>(&footnotes);
  HoldNumber(&footnoteNumbers);
}

void CRTFExporter::BeginEndnoteStory() {
  if (BeginSeparatorStory()) return;
  BeginHeldStory<CArray, CRTFExtruder>(&endnotes);
  HoldNumber(&endnoteNumbers);
}

void CRTFExporter::BeginGraphicStory() { BeginHeldStory<CRTFGraphicArray, CRTFGraphic>(&graphics); }

void CRTFExporter::BeginMainStory() {
  if (!rtfFile) Throw(kNotOpen, __LINE__, kUnit);
  // A second main story finishes the first.
  if (mainStory) EndMainStory();
  mainStory = new (std::nothrow) CRTFExtruder(rtfFile, paramBlock);
  ThrowIfNull(mainStory, __LINE__, kUnit);
  current = mainStory;
  pageTaken = 0;
  paramBlock->request = kRequestDone;
}

void CRTFExporter::WriteRun() {
  if (pageTaken == 0) {
    CopyPage(&page, &paramBlock->page);
    pageTaken = 1;
    pageSeen = 1;
  }
  if (current) {
    // Only the main story is written while it arrives; the others wait whole.
    if (current == mainStory && current->HasPendingContent()) current->Flush(1);
    current->TakeRun();
  }
  paramBlock->request = kRequestDone;
}

void CRTFExporter::EndHeaderStory() {
  // The story waits whole to be written.
  if (current && current != mainStory) current->Rest();
  // Sections that name one header part each hold the same story: it is held once.
  for (CRTFHdrFtrArray* stories : {headers, footers})
    if (current && stories && stories->GetCount() > 0 && stories->At(stories->GetCount()) == current)
      stories->ShareLast();
  current = nullptr;
  paramBlock->request = kRequestDone;
}

void CRTFExporter::EndFooterStory() { EndHeaderStory(); }

void CRTFExporter::EndCommentStory() { EndHeaderStory(); }

void CRTFExporter::EndFootnoteStory() { EndHeaderStory(); }

void CRTFExporter::EndEndnoteStory() { EndHeaderStory(); }

void CRTFExporter::EndGraphicStory() { EndHeaderStory(); }

void CRTFExporter::EndMainStory() {
  if (mainStory) {
    mainStory->Flush(1);
    mainStory->CloseFields();
    Dispose(&mainStory);
  }
  current = nullptr;
  paramBlock->request = kRequestDone;
}

void CRTFExporter::EndDocument() {
  if (!rtfFile) Throw(kNotOpen, __LINE__, kUnit);
  rtfFile->WriteHeaderStart();
  rtfFile->WriteFontTable();
  rtfFile->WriteColorTable();
  rtfFile->WriteRevisionTable();
  rtfFile->WriteStyleSheet();
  rtfFile->WriteListTables();
  rtfFile->WriteInfo(&paramBlock->head);
  rtfFile->WriteExtraHeader();
  {
    writingFirstSection = true;
    ScopeExit done([&] { writingFirstSection = false; });
    rtfFile->WriteDocumentProperties(FirstSectionPage(), &paramBlock->head);
  }
  rtfFile->ReservedHook16();
  rtfFile->CopyBody();
  rtfFile->WriteDocumentEnd();
  paramBlock->request = kRequestDone;
}

const Page* CRTFExporter::FirstSectionPage() { return pageSeen ? &page : &paramBlock->page; }

int16_t CRTFExporter::HasOddEvenHeaders(int32_t sectionId) {
  for (CRTFHdrFtrArray* stories : {headers, footers}) {
    if (!stories) continue;
    bool odd = false, even = false;
    for (CRTFHdrFtr* story : stories->OfSection(sectionId)) {
      odd = odd || story->kind == 1;
      even = even || story->kind == 2;
      if (odd && even) return 1;
    }
  }
  return 0;
}

bool CRTFExporter::WritesStory(const CRTFHdrFtr* story, int16_t facing) const {
  if (story->kind < 0 || story->kind > 2) return false;
  // An even-page story of a section without facing pages serves the even
  // pages of a document that has them, and no page of any other.
  const bool evenPages = paramBlock && paramBlock->head.headers == 2;
  return story->kind != 2 || facing || evenPages;
}

void CRTFExporter::SeedStoriesInForce() {
  seeded = true;
  titlePageBefore = FirstSectionPage()->titlePage;
  const int32_t first = FirstSectionPage()->uniqueBits;
  const int16_t facing = HasOddEvenHeaders(first);
  for (int16_t footer = 0; footer < 2; footer++) {
    CRTFHdrFtrArray* stories = footer ? footers : headers;
    if (!stories) continue;
    for (CRTFHdrFtr* story : stories->OfSection(first))
      if (WritesStory(story, facing))
        inForce[footer][story->kind] = {story, int16_t(facing || story->kind == 2 ? 1 : 0)};
  }
}

void CRTFExporter::WriteStoryGroup(CRTFHdrFtr* story, const char* word) {
  CRTFHdrFtr* owner = story->repeats ? story->repeats : story;
  if (owner->writtenOnce) {
    if (rewritten > rewrittenBudget || owner->writtenSize > rewrittenBudget - rewritten)
      Refuse(kPastLimitReason, kRewrittenLimit, __LINE__, kUnit);
    rewritten += owner->writtenSize;
  }
  const uint64_t before = rtfFile->bytesWritten;
  rtfFile->Write("{\\%s ", word);
  story->WriteHeld();
  rtfFile->Write("}");
  if (!owner->writtenOnce) {
    owner->writtenOnce = true;
    owner->writtenSize = rtfFile->bytesWritten - before;
  }
}

void CRTFExporter::WriteSectionStories(CRTFHdrFtrArray* stories, int32_t sectionId, int16_t facing,
                                       int16_t footer) {
  static const char* const kWords[2][3][2] = {
      {{"headerf", "headerf"}, {"header", "headerr"}, {"header", "headerl"}},
      {{"footerf", "footerf"}, {"footer", "footerr"}, {"footer", "footerl"}},
  };
  if (!stories || !rtfFile) return;
  if (!writingFirstSection && !seeded) SeedStoriesInForce();
  const int16_t side = footer ? 1 : 0;
  // After a section without a first page, a reader has dropped the
  // first-page story in force: a section that shows one writes it again.
  const bool firstPageDropped = !writingFirstSection && sectionTitlePage != 0 && titlePageBefore == 0;
  bool firstPageWritten = false;
  for (CRTFHdrFtr* story : stories->OfSection(sectionId)) {
    if (!WritesStory(story, facing)) continue;
    const int16_t variant = facing || story->kind == 2 ? 1 : 0;
    if (!writingFirstSection) {
      StoriesInForce& held = inForce[side][story->kind];
      const bool again = story->kind == 0 && firstPageDropped;
      if (!again && held.variant == variant && story->WritesAlike(held.story)) continue;
      held = {story, variant};
    }
    if (story->kind == 0) firstPageWritten = true;
    WriteStoryGroup(story, kWords[side][story->kind][variant]);
  }
  // A section that names no first-page story shows the one in force.
  StoriesInForce& first = inForce[side][0];
  if (firstPageDropped && !firstPageWritten && first.story)
    WriteStoryGroup(first.story, kWords[side][0][first.variant]);
}

void CRTFExporter::EndSectionStories() {
  if (!writingFirstSection) titlePageBefore = sectionTitlePage;
}

void CRTFExporter::WriteSectionHeaders(int32_t sectionId, int16_t facing) {
  WriteSectionStories(headers, sectionId, facing, 0);
}

void CRTFExporter::WriteSectionFooters(int32_t sectionId, int16_t facing) {
  WriteSectionStories(footers, sectionId, facing, 1);
}

void CRTFExporter::WriteNextNote(CArray* list, HeldNotes* held, int32_t named, int16_t kind) {
  if (!rtfFile) return;
  const int32_t count = list ? list->GetCount() : 0;
  int32_t index = 0;
  if (named == kNoStoryNamed) {
    while (held->next <= count && !PointerAt<CRTFExtruder>(list, held->next)) held->next++;
    if (held->next > count) return;
    index = held->next++;
  } else if (named >= 1 && named <= kMaxStoriesOfAKind && int32_t(held->numbers.size()) == count) {
    const auto at = std::lower_bound(held->numbers.begin(), held->numbers.end(), named - 1);
    if (at != held->numbers.end() && *at == named - 1) index = int32_t(at - held->numbers.begin()) + 1;
    // A comment written at another reference (a header that two sections
    // share writes its references twice) stands there once.
    if (index > 0 && !PointerAt<CRTFExtruder>(list, index)) {
      if (kind == kCommentStory) return;
      index = 0;
    }
  }
  if (index == 0) {
    // The reference names a note that is not there, or one written at another
    // reference: it gets a note of its own, with nothing in it.
    if (rtfFile->OpenNoteGroup(kind) == 1) rtfFile->CloseNoteGroup();
    return;
  }
  CRTFExtruder* note = PointerAt<CRTFExtruder>(list, index);
  CRTFExtruder* const written = nullptr;
  list->SetAt(index, &written, 1);
  try {
    note->Flush(1);
    if (note->groupOpen == 1) {
      note->groupOpen = 0;
      rtfFile->CloseNoteGroup();
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    Dispose(&note);
    throw;
  }
  Dispose(&note);
}

void CRTFExporter::WriteNoteSeparators() {
  if (!rtfFile || !separators) return;
  for (int16_t endnotes = 0; endnotes < 2; endnotes++) {
    for (int16_t continuation = 0; continuation < 2; continuation++) {
      // The first of its kind; a later one is written nowhere.
      for (int32_t i = 1; i <= separators->GetCount(); i++) {
        CRTFSeparator* story = PointerAt<CRTFSeparator>(separators, i);
        if (story->endnotes != endnotes || story->continuation != continuation) continue;
        story->Flush(1);
        if (story->groupOpen == 1) {
          story->groupOpen = 0;
          rtfFile->CloseNoteGroup();
        }
        break;
      }
    }
  }
}

void CRTFExporter::WriteNextComment(int32_t named) {
  WriteNextNote(comments, &commentNumbers, named, kCommentStory);
}

void CRTFExporter::WriteNextFootnote(int32_t named) {
  WriteNextNote(footnotes, &footnoteNumbers, named, kFootnoteStory);
}

void CRTFExporter::WriteNextEndnote(int32_t named) {
  WriteNextNote(endnotes, &endnoteNumbers, named, kEndnoteStory);
}
