// The paragraphs and run-level items of the story being delivered, with their
// sections, rows and cells, and the story's pictures. While the main story is
// collected the progress sink shows a status line and is polled for Stop.
#include "wordml/OL_WordML_imp_story_items.h"

#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OXml.h"
#include "model/OPicture.h"
#include "model/OProgress.h"
#include "model/OStory.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_body_reader.h"
#include "wordml/OL_WordML_imp_section_lookup.h"
#include "wordml/OL_WordML_imp_stories.h"
#include "wordml/OL_WordML_imp_tables.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

// The collection state, one for the whole program, reset by every top-level
// collection.
struct CollectionState {
  CProgressSink* progress;
  uint16_t reports;
  uint32_t lastReport;  // milliseconds
  uint32_t lastPoll;    // milliseconds
};
CollectionState gCollection = {nullptr, 0, 0, 0};

constexpr int16_t kCollectionStatus[3] = {10211, 10212, 10213};
constexpr double kReportInterval = 80;
// Stop is asked for at most this often: asking costs more than visiting a
// node, and a node's visit is short.
constexpr double kPollInterval = 10;

// The progress sink of a top-level collection: the main story's only.
void BeginCollection(CWordMLImporter* importer) {
  ParamBlock* block = importer->paramBlock;
  gCollection.progress = block && block->storyKind == kMainStory ? block->progress : nullptr;
  gCollection.reports = 0;
  gCollection.lastReport = 0;
  gCollection.lastPoll = 0;
}

void PollStop() {
  if (gCollection.progress && gCollection.progress->PumpOnce()) Throw(kSilentAbort, __LINE__, kUnit);
}

// The collection's first poll, at once.
void StartPolling() {
  if (!gCollection.progress) return;
  gCollection.lastPoll = uint32_t(GetTickTime());
  PollStop();
}

// Before every node the collection visits.
void ReportNode() {
  if (!gCollection.progress) return;
  double now = GetTickTime();
  if (double(gCollection.lastReport) < now - kReportInterval) {
    gCollection.progress->SetStatus(kCollectionStatus[gCollection.reports % 3], int(gCollection.reports) + 1);
    gCollection.lastReport = uint32_t(now);
    gCollection.reports++;
  }
  if (double(gCollection.lastPoll) <= now - kPollInterval) {
    gCollection.lastPoll = uint32_t(now);
    PollStop();
  }
}

// The outermost row and cell around the node, short of a text box, in one
// walk up: a paragraph of a table nested in a cell belongs to the outer
// table's row and cell.
struct RowAndCell {
  xmlNode* row = nullptr;
  xmlNode* cell = nullptr;
};
RowAndCell EnclosingRowAndCell(xmlNode* node) {
  RowAndCell found;
  for (xmlNode* a = node ? node->parent : nullptr; a; a = a->parent) {
    if (IsElement(a, "v", "textbox")) break;
    if (IsElement(a, "w", "tr"))
      found.row = a;
    else if (IsElement(a, "w", "tc"))
      found.cell = a;
  }
  return found;
}

}  // namespace

int16_t IsRunItem(const xmlNode* node) {
  return IsElement(node, "w", "r") || IsElement(node, "aml", "annotation") ||
         IsElement(node, "w", "bookmarkStart") || IsElement(node, "w", "bookmarkEnd") ||
         IsElement(node, "w", "commentRangeStart") || IsElement(node, "w", "commentRangeEnd");
}

BodyPieces::~BodyPieces() { Dispose(&fReader); }

// --- Runs.

TRun::TRun(CWordMLImporter* importer, xmlNode* node)
    : fSection(nullptr), fRow(nullptr), fCell(nullptr), fParagraph(nullptr), fNode(node) {
  const RowAndCell enclosing = EnclosingRowAndCell(node);
  fRow = enclosing.row;
  fCell = enclosing.cell;
  fParagraph = FindAncestor(node, "w", "p", 0);
  fSection = importer->FindSection(fParagraph);
}

TRunsArray::TRunsArray(CWordMLImporter* importer)
    : CArray(0, kPointerSize), fImporter(importer), fHandedOut(0) {}

TRunsArray::~TRunsArray() { Clear(); }

void TRunsArray::CollectRuns(xmlNode* first) {
  for (xmlNode* node = first; node; node = node->next) {
    if (IsRunItem(node))
      AppendOwned(this, new TRun(fImporter, node));
    else if (WalksInto(node))
      CollectRuns(node->children);
  }
}

void TRunsArray::Clear() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    TRun* run = PointerAt<TRun>(this, i);
    Dispose(&run);
  }
  CArray::RemoveAll();
}

TRun* TRunsArray::Next(int32_t* emptyParagraph, int32_t* lastRun) {
  int32_t count = GetCount();
  if (count == 0) {
    *emptyParagraph = 1;
    return kNoRunItems;
  }
  if (fHandedOut == count - 1) *lastRun = 1;
  TRun* run = fHandedOut < count ? PointerAt<TRun>(this, fHandedOut + 1) : nullptr;
  if (fHandedOut < count) fHandedOut++;
  return run;
}

// --- Paragraphs.

TParagraph::TParagraph(CWordMLImporter* importer, xmlNode* node)
    : fRuns(nullptr), fSection(nullptr), fRow(nullptr), fCell(nullptr), fNode(nullptr) {
  Read(importer, node);
}

TParagraph::~TParagraph() { Dispose(&fRuns); }

void TParagraph::Read(CWordMLImporter* importer, xmlNode* node) {
  fSection = fRow = fCell = nullptr;
  fNode = node;
  // The array of the paragraph before is emptied and serves again; an empty
  // array gives what no array gives.
  if (fRuns) {
    fRuns->Clear();
    fRuns->fHandedOut = 0;
  }
  try {
    if (node->children) {
      if (!fRuns) fRuns = new TRunsArray(importer);
      fRuns->CollectRuns(node->children);
    }
    const RowAndCell enclosing = EnclosingRowAndCell(node);
    fRow = enclosing.row;
    fCell = enclosing.cell;
    fSection = importer->FindSection(node);
  } catch (...) {
    Dispose(&fRuns);
    throw;
  }
}

void TParagraph::Drop() {
  Dispose(&fRuns);
  fSection = fRow = fCell = fNode = nullptr;
}

TRun* TParagraph::NextRun(int32_t* emptyParagraph, int32_t* lastRun) {
  if (!fRuns) {
    *emptyParagraph = 1;
    return kNoRunItems;
  }
  return fRuns->Next(emptyParagraph, lastRun);
}

TParagraphsArray::TParagraphsArray(CWordMLImporter* importer)
    : CArray(0, kPointerSize), fImporter(importer), fParagraphDone(0), fHandedOut(0) {}

TParagraphsArray::~TParagraphsArray() { Clear(); }

xmlNode* TParagraphsArray::NodeAt(int32_t index) { return PointerAt<xmlNode>(this, index); }

TParagraph* TParagraphsArray::Current() {
  int32_t index = fHandedOut + 1;
  if (!fCurrent) {
    fCurrent = new TParagraph(fImporter, NodeAt(index));
    fCurrentIndex = index;
  } else if (fCurrentIndex != index) {
    // One paragraph object serves them all in turn.
    fCurrentIndex = 0;
    fCurrent->Read(fImporter, NodeAt(index));
    fCurrentIndex = index;
  }
  return fCurrent;
}

void TParagraphsArray::CollectParagraphs(xmlNode* node, int16_t nested) {
  if (!nested) {
    BeginCollection(fImporter);
    StartPolling();
  }
  for (xmlNode* item = node; item; item = nested ? item->next : nullptr) {
    ReportNode();
    if (IsElement(item, "w", "p") || IsElement(item, "aml", "annotation"))
      InsertAt(GetCount() + 1, &item, 1);
    else if (WalksInto(item))
      CollectParagraphs(item->children, 1);
  }
  if (!nested && gCollection.progress) gCollection.progress->ClearStatus();
}

void TParagraphsArray::Clear() {
  fParagraphDone = 0;
  fHandedOut = 0;
  Dispose(&fCurrent);
  fCurrentIndex = 0;
  CArray::RemoveAll();
  for (int32_t i = 0; i < fHeldCount; i++) {
    if (fHeld[i].kept) continue;
    xmlUnlinkNode(fHeld[i].node);
    xmlFreeNode(fHeld[i].node);
  }
  fHeldCount = 0;
  fPassed = 0;
  fPieces = nullptr;
}

void TParagraphsArray::ReadBody(BodyPieces* pieces) {
  fPieces = pieces;
  BeginCollection(fImporter);
  StartPolling();
}

bool TParagraphsArray::TakeChild() {
  BodyPieces* pieces = fPieces;
  // Each child's collection reports and polls as it visits the child.
  while (!pieces->fEnded) {
    xmlNode* child = nullptr;
    try {
      child = pieces->fReader->Next();
    } catch (const CFail& fail) {
      // The first reading read the same bytes: the package changed meanwhile.
      if (fail.fCode == kNoMemory) throw;
      CFail::Trace(fail);
      Refuse(kDamagedReason, 0, __LINE__, kUnit);
    }
    if (!child) {
      pieces->fEnded = true;
      if (gCollection.progress) gCollection.progress->ClearStatus();
      return false;
    }
    // A child the first reading kept is read where it stands.
    // One let go since is read again as it is parsed.
    while (pieces->fKeptAt < pieces->fKept.size() && pieces->fKept[pieces->fKeptAt].first <= pieces->fOrdinal)
      pieces->fKeptAt++;
    const bool kept = pieces->fKeptAt < pieces->fKept.size() &&
                      pieces->fKept[pieces->fKeptAt].first == pieces->fOrdinal + 1 &&
                      pieces->fKept[pieces->fKeptAt].second;
    if (kept) {
      if (child != pieces->fReader->PassedChild()) xmlFreeNode(child);
      child = pieces->fKept[pieces->fKeptAt++].second;
    } else if (child == pieces->fReader->PassedChild()) {
      // The first reading read the same bytes: the package changed meanwhile.
      Refuse(kDamagedReason, 0, __LINE__, kUnit);
    }
    bool held = false;
    try {
      // What the first reading gave: section ids, text box names, sections.
      if (child->children || IsElement(child, "w", "sectPr"))
        ForEachSectionProperties(child, [pieces](xmlNode* properties) {
          if (pieces->fSectionAt < pieces->fSections.size())
            GiveId(properties, pieces->fSections[pieces->fSectionAt].id);
          pieces->fSectionAt++;
        });
      // Once the body's boxes are met, no child holds one.
      if (fImporter->fStoryRoots.fTextBoxes && pieces->fBoxAt < pieces->fBoxes)
        fImporter->fStoryRoots.fTextBoxes->RenameLike(child, &pieces->fBoxAt, pieces->fBoxes);
      const int64_t ordinal = ++pieces->fOrdinal;
      while (pieces->fEndAt < pieces->fEnds.size() && pieces->fEnds[pieces->fEndAt].first < ordinal)
        pieces->fEndAt++;
      xmlNode* holder = nullptr;
      if (pieces->fEndAt < pieces->fEnds.size()) {
        holder = pieces->fEnds[pieces->fEndAt].second;
        if (!holder && pieces->fEnds[pieces->fEndAt].first == ordinal) {
          xmlNode* properties = FindElement(child->children, "w", "sectPr", 1);
          if (properties) holder = properties->parent;
        }
      }
      MarkBodyChildSection(child, holder);

      if (!kept) xmlAddChild(pieces->fReader->Holder(), child);
      const int32_t before = GetCount();
      // A kept child stands among the others in the body: its siblings are
      // not its paragraphs.
      if (!kept)
        CollectParagraphs(child, 1);
      else if (IsElement(child, "w", "p") || IsElement(child, "aml", "annotation"))
        InsertAt(GetCount() + 1, &child, 1);
      else if (child->children)
        CollectParagraphs(child->children, 1);
      const int32_t paragraphs = GetCount() - before;
      if (paragraphs > 0) {
        const int32_t pictures =
            fImporter->fStoryItems.fPictures ? fImporter->fStoryItems.fPictures->GetCount() : 0;
        // A child without children is a paragraph, not a picture.
        if (child->children) fImporter->CollectPictures(child, 0);
        const int32_t after =
            fImporter->fStoryItems.fPictures ? fImporter->fStoryItems.fPictures->GetCount() : 0;
        fHeld[fHeldCount++] = {child, paragraphs, pictures + 1, after - pictures, kept};
        held = true;
      }
    } catch (...) {
      if (!held && !kept) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
      }
      throw;
    }
    if (held) return true;
    if (kept) continue;
    xmlUnlinkNode(child);
    xmlFreeNode(child);
  }
  return false;
}

namespace {

// Entries of children let go that the paragraphs array removes at once: few
// enough that an array of empty paragraphs keeps its first step of room,
// never grown and shrunk again.
constexpr int32_t kPassedBatch = 16;

}  // namespace

void TParagraphsArray::LetGo() {
  const HeldChild gone = fHeld[0];
  if (fCurrent) fCurrent->Drop();
  fCurrentIndex = 0;
  fPassed += gone.paragraphs;
  if (fPassed >= kPassedBatch) {
    CArray::RemoveAt(1, fPassed);
    fHandedOut -= fPassed;
    fPassed = 0;
  }
  fHeld[0] = fHeld[1];
  fHeldCount--;
  if (fImporter->fStoryItems.fPictures && gone.pictures > 0)
    fImporter->fStoryItems.fPictures->ForgetElements(gone.firstPicture, gone.pictures);
  // What remembers nodes by their address forgets those of the child.
  if (fImporter->fTables.fTableRows) fImporter->fTables.fTableRows->ForgetNodes();
  if (fImporter->fTables.fTable) fImporter->fTables.fTable->SetTable(nullptr, nullptr);
  fImporter->fChunkCursor.fPropertiesParagraph = fImporter->fChunkCursor.fParagraphProperties =
      fImporter->fChunkCursor.fPropertiesRun = fImporter->fChunkCursor.fRunProperties = nullptr;
  if (gone.kept) return;
  xmlUnlinkNode(gone.node);
  xmlFreeNode(gone.node);
}

void TParagraphsArray::Advance(bool letGo) {
  if (!fPieces) return;
  while (letGo && fHeldCount > 0 && fHandedOut - fPassed >= fHeld[0].paragraphs) LetGo();
  while (fHeldCount < 2 && TakeChild()) {
  }
}

void TParagraphsArray::Finish() {}

int16_t TParagraphsArray::PeekNextParagraph(xmlNode** paragraph) {
  // The paragraph delivered last is still being read.
  Advance(false);
  int64_t position = fParagraphDone ? int64_t(fHandedOut) : int64_t(fHandedOut) + 1;
  if (position < GetCount()) {
    *paragraph = NodeAt(int32_t(position) + 1);
    return 1;
  }
  *paragraph = nullptr;
  return 0;
}

int16_t TParagraphsArray::NextItem(int32_t* emptyParagraph, int32_t* lastRun, xmlNode** section,
                                   xmlNode** row, xmlNode** cell, xmlNode** paragraph, xmlNode** run) {
  *emptyParagraph = 0;
  *lastRun = 0;
  *section = *row = *cell = *paragraph = *run = nullptr;
  for (Advance(true); fHandedOut < GetCount(); Advance(true)) {
    TParagraph* current = Current();
    TRun* item = current->NextRun(emptyParagraph, lastRun);
    if (!item) {  // its runs are used up
      fParagraphDone = 1;
      fHandedOut++;
      continue;
    }
    if (item == kNoRunItems) {
      *section = current->fSection;
      *row = current->fRow;
      *cell = current->fCell;
      *paragraph = current->fNode;
      if (IsElement(current->fNode, "aml", "annotation")) {
        // Delivered as a run; it does not end a paragraph.
        *run = current->fNode;
        *emptyParagraph = 0;
      }
      fParagraphDone = 1;
      fHandedOut++;
      return 1;
    }
    *section = item->fSection;
    *row = item->fRow;
    *cell = item->fCell;
    *paragraph = item->fParagraph;
    *run = item->fNode;
    fParagraphDone = 0;
    return 1;
  }
  return 0;
}

// --- Pictures.

TPicturesArray::TPicturesArray() : CArray(0, int16_t(sizeof(Entry))) {}

TPicturesArray::~TPicturesArray() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    Entry* entry = static_cast<Entry*>(GetItemPtr(i));
    Dispose(&entry->picture);
  }
  CArray::RemoveAll();
}

int16_t TPicturesArray::AddPicture(xmlNode* element, CPicture* picture) {
  if (FindPicture(element)) return 0;
  const Entry entry = {element, picture};
  InsertAt(GetCount() + 1, &entry, 1);
  if (element) byElement.emplace(element, picture);
  return 1;
}

void TPicturesArray::ForgetElements(int32_t first, int32_t count) {
  for (int32_t i = first; i >= 1 && i < first + count && i <= GetCount(); i++) {
    Entry* entry = static_cast<Entry*>(GetItemPtr(i));
    byElement.erase(entry->element);
    entry->element = nullptr;
  }
}

CPicture* TPicturesArray::FindPicture(const xmlNode* element) {
  if (!element) return nullptr;
  const auto found = byElement.find(element);
  return found == byElement.end() ? nullptr : found->second;
}

void CWordMLImporter::CollectPictures(xmlNode* first, int16_t nested) {
  if (!fStoryItems.fPictures) fStoryItems.fPictures = new TPicturesArray();
  for (xmlNode* node = first; node; node = nested ? node->next : nullptr) {
    if (IsElement(node, "w", "pict") || IsElement(node, "w", "drawing") || IsElement(node, "w", "object")) {
      // Aligned shapes are placed on the section's page as it is known now.
      const PlacementArea page = PlacementOfPage(paramBlock ? &paramBlock->page : nullptr);
      CPicture* picture = new CPicture(node, &page);
      try {
        // Found by its element: shapes that share an id keep their own. A
        // text box without an id was given one with its story.
        if (!picture->GetName() || !fStoryItems.fPictures->AddPicture(node, picture)) Dispose(&picture);
      } catch (...) {
        Dispose(&picture);
        throw;
      }
    } else if (WalksInto(node)) {
      CollectPictures(node->children, 1);
    }
  }
}
