// The importer frame: construction and release, the answers to the story
// requests, the start of a story and the item cursor with its one-step
// push-back.
#include "wordml/OL_WordML_imp.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "model/OItemCodes.h"
#include "model/OParamBlock.h"
#include "model/OPicture.h"
#include "model/OStory.h"
#include "wordml/OL_WordML_imp_body_reader.h"
#include "wordml/OL_WordML_imp_defaults.h"
#include "wordml/OL_WordML_imp_lists.h"
#include "wordml/OL_WordML_imp_stories.h"
#include "wordml/OL_WordML_imp_story_items.h"
#include "wordml/OL_WordML_imp_styles.h"
#include "wordml/OL_WordML_imp_tables.h"

static const char kUnit[] = "OL_WordML(imp)";

const NoteFormat kDefaultFootnoteFormat = {0, 1, 1, 1, 0, 1, {}, {}};
const NoteFormat kDefaultEndnoteFormat = {0, 5, 1, 1, 0, 1, {}, {}};

namespace {

// The folder of the main part unless the package names another.
constexpr char kDocumentFolder[] = "word/";

}  // namespace

void LoadPartRelationships(const char* folder, const char* partName) {
  CRelationshipsTable* table = gRelationshipsTable;
  if (!table) return;
  std::snprintf(table->baseDirectory, sizeof table->baseDirectory, "%s", folder);
  char path[kMemberPathMax + 1];
  if (!table->ResolveTarget(partName, path)) {
    table->RemoveAll();
    return;
  }
  char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  size_t folderLength = slash ? size_t(slash - path) + 1 : 0;
  std::memcpy(table->baseDirectory, path, folderLength);
  table->baseDirectory[folderLength] = 0;
  table->LoadRelationships(name);
}

CWordMLImporter::CWordMLImporter(TranslatorDescriptor* descriptor) : CImporter(descriptor) {
  std::snprintf(fTree.fPartFolder, sizeof fTree.fPartFolder, "%s", kDocumentFolder);
  fTables.fTable = new TTable();
}

CWordMLImporter::~CWordMLImporter() {
  FreeAndNull(&fRunText.fTextCollected, __LINE__, kUnit);
  Dispose(&fLists.fListDefs);
  Dispose(&fStyleSheet.fStyles);
  Dispose(&fStoryItems.fPictures);
  Dispose(&fTables.fTableRows);
  // The paragraphs hold children of a body read in pieces: before its reader.
  Dispose(&fStoryItems.fParagraphs);
  Dispose(&fStoryRoots.fHeaders);
  Dispose(&fStoryRoots.fFooters);
  Dispose(&fStoryRoots.fFootnotes);
  Dispose(&fStoryRoots.fEndnotes);
  Dispose(&fStoryRoots.fComments);
  Dispose(&fStoryRoots.fTextBoxes);
  Dispose(&fTables.fTable);
  ForgetOpenBookmarks();
  ReleaseLevelTexts();
  FreeAndNull(&fSettings.fThemeLang, __LINE__, kUnit);
  FreeAndNull(&fSettings.fThemeLangEastAsia, __LINE__, kUnit);
  FreeAndNull(&fSettings.fThemeLangBidi, __LINE__, kUnit);
  FreeAndNull(&fChunk.fControl, __LINE__, kUnit);
  FreeAndNull(&fChunk.fItems, __LINE__, kUnit);
  fTree.fPieces.reset();
  if (fTree.fDocument) xmlFreeDoc(fTree.fDocument);
  fTree.fDocument = nullptr;
}

// --- Story openers.

void CWordMLImporter::BeginMainStory() {
  TNode* body = new TNode(fTree.fBody, nullptr, nullptr, nullptr, 0, 0);
  try {
    BeginStory(body);
  } catch (...) {
    Dispose(&body);
    throw;
  }
  Dispose(&body);
  paramBlock->request = kRequestDone;
}

namespace {

// What a story opener copies from the story root into the block.
enum class StoryMarks { kSection, kShapeName, kComment, kNote };

// The comment's author, identifier, date and initials, for its story's header.
// A Word 2003 comment's story is rooted at its content, inside the annotation
// that holds them.
void WriteComment(CWordMLImporter* importer, xmlNode* comment) {
  ParamBlock* block = importer->paramBlock;
  if (comment && Word2003CommentContent(comment->parent) == comment) comment = comment->parent;
  CommentHeader header;
  int16_t found = 0;
  CopiedStringAttr author(comment, "author");
  if (author.text) header.author = FindAuthor(author.text, block);
  const int32_t id = GetIntAttr(comment, "id", &found);
  header.id = found ? id : kNoCommentId;
  const char* date = GetStringAttr(comment, "date", &found);
  if (!date) date = GetStringAttr(comment, "createdate", &found);
  if (date) header.date = importer->ParseDateTime(date);
  if (const char* initials = GetStringAttr(comment, "initials", &found))
    std::snprintf(header.initials, sizeof header.initials, "%s", initials);
  WriteCommentHeader(header, &block->storyType, &block->storyMark, &block->storyName);
}

// Writes the request's own code (none), then begins the list's next story.
void BeginNextStory(CWordMLImporter* importer, ImportRequest code, TNodesArray* list, StoryMarks marks) {
  ParamBlock* block = importer->paramBlock;
  block->request = int16_t(code);
  importer->fStoryRoots.fPending = nullptr;
  TNode* node = list ? list->Next() : nullptr;
  if (!node) return;
  if (marks == StoryMarks::kSection) {
    block->storyType = node->fHeaderType;
    block->storyMark = node->fSectionId;
    // Handed out in the list's order, one story each: the index is the
    // story's count among those begun of its kind.
    block->storyRepeats = node->fRepeats;
    if (node->fRepeats > 0) {
      importer->fStoryRoots.fPending = node;
      block->request = kRequestDone;
      return;
    }
  } else if (marks == StoryMarks::kShapeName) {
    // The node keeps the story name made from the shape id; one that does not
    // fit the block's was never collected.
    std::snprintf(block->storyName, sizeof block->storyName, "%s", node->fShapeId ? node->fShapeId : "");
  } else if (marks == StoryMarks::kComment) {
    WriteComment(importer, node->fNode);
  } else if (marks == StoryMarks::kNote) {
    // A note or a separator, which the targets tell apart by its type alone.
    block->storyType = node->fNoteType;
    block->storyMark = 0;
    block->storyName[0] = 0;
  }
  importer->BeginStory(node);
  block->request = kRequestDone;
}

}  // namespace

void CWordMLImporter::BeginHeaderStory() {
  BeginNextStory(this, ImportRequest::kBeginHeaderStory, fStoryRoots.fHeaders, StoryMarks::kSection);
}

void CWordMLImporter::BeginFooterStory() {
  BeginNextStory(this, ImportRequest::kBeginFooterStory, fStoryRoots.fFooters, StoryMarks::kSection);
}

void CWordMLImporter::BeginCommentStory() {
  BeginNextStory(this, ImportRequest::kBeginCommentStory, fStoryRoots.fComments, StoryMarks::kComment);
}

void CWordMLImporter::BeginFootnoteStory() {
  BeginNextStory(this, ImportRequest::kBeginFootnoteStory, fStoryRoots.fFootnotes, StoryMarks::kNote);
}

void CWordMLImporter::BeginEndnoteStory() {
  BeginNextStory(this, ImportRequest::kBeginEndnoteStory, fStoryRoots.fEndnotes, StoryMarks::kNote);
}

namespace {

// The body child that holds the node, or null for a node outside the body.
xmlNode* BodyChildOf(xmlNode* node, xmlNode* body) {
  for (; node && body; node = node->parent)
    if (node->parent == body) return node;
  return nullptr;
}

}  // namespace

void CWordMLImporter::BeginGraphicStory() {
  // A body read in pieces keeps each child with text boxes for their
  // stories, which come last: one whose boxes are all read is let go, unless
  // it holds section properties.
  TNodesArray* boxes = fStoryRoots.fTextBoxes;
  const int32_t done = boxes ? boxes->fHandedOut : 0;
  const bool bodyBox =
      fTree.fPieces && done >= 1 && done <= fTree.fPieces->fBoxes && done <= boxes->GetCount();
  xmlNode* read = bodyBox ? BodyChildOf(boxes->At(done)->fNode, fTree.fBody) : nullptr;
  BeginNextStory(this, ImportRequest::kBeginGraphicStory, boxes, StoryMarks::kShapeName);
  if (!read) return;
  // The story begun now may stand in it too. Looked at first, so that a child
  // of many boxes is searched for section properties once, when it goes.
  if (boxes->fHandedOut == done + 1 && done + 1 <= boxes->GetCount() &&
      BodyChildOf(boxes->At(done + 1)->fNode, fTree.fBody) == read)
    return;
  if (IsElement(read, "w", "sectPr") || FindElement(read->children, "w", "sectPr", 1)) return;
  for (int32_t i = done; i >= 1 && BodyChildOf(boxes->At(i)->fNode, fTree.fBody) == read; i--)
    boxes->At(i)->fNode = nullptr;
  // What remembers nodes by their address forgets those of the child.
  if (fTables.fTableRows) fTables.fTableRows->ForgetNodes();
  if (fTables.fTable) fTables.fTable->SetTable(nullptr, nullptr);
  // The kept children go in the body's order: the list forgets this one.
  BodyPieces* pieces = fTree.fPieces.get();
  while (pieces->fKeptGone < pieces->fKept.size() && pieces->fKept[pieces->fKeptGone].second != read)
    pieces->fKeptGone++;
  if (pieces->fKeptGone < pieces->fKept.size()) pieces->fKept[pieces->fKeptGone].second = nullptr;
  xmlUnlinkNode(read);
  xmlFreeNode(read);
}

void CWordMLImporter::EndMainStory() { paramBlock->request = kRequestDone; }

void CWordMLImporter::EndDocument() {
  // Every story is read: the notes and comments that no reference named are
  // written nowhere.
  LogUnnamedStories(this);
  fStoryRoots.fPending = nullptr;
  if (fStoryItems.fParagraphs) fStoryItems.fParagraphs->Clear();
  fTree.fPieces.reset();
  if (fTree.fDocument) xmlFreeDoc(fTree.fDocument);
  fTree.fDocument = nullptr;
  fTree.fRoot = fTree.fBody = nullptr;
  fChunkCursor.fSection = fChunkCursor.fRow = fChunkCursor.fCell = fChunkCursor.fParagraph =
      fChunkCursor.fRun = fChunkCursor.fSimpleField = fChunkCursor.fHyperlink = nullptr;
  fChunkCursor.fPropertiesParagraph = fChunkCursor.fParagraphProperties = fChunkCursor.fPropertiesRun =
      fChunkCursor.fRunProperties = nullptr;
  paramBlock->request = kRequestDone;
}

// --- The current story.

void CWordMLImporter::BeginStory(TNode* node) {
  if (node->fPartName) LoadPartRelationships(fTree.fPartFolder, node->fPartName);
  ThrowIfNull(fStoryItems.fParagraphs, __LINE__, kUnit);
  fStoryItems.fParagraphs->Clear();
  // A body read in pieces is read again, child by child, as the story goes.
  BodyPieces* pieces = node->fNode == fTree.fBody ? fTree.fPieces.get() : nullptr;
  if (pieces) {
    Dispose(&pieces->fReader);
    pieces->fOrdinal = 0;
    pieces->fSectionAt = pieces->fEndAt = 0;
    pieces->fBoxAt = 0;
    pieces->fKeptAt = 0;
    pieces->fEnded = false;
    pieces->fReader = new CBodyReader();
    // The first reading read the same bytes: a failure now is the package's.
    if (pieces->fReader->Open(gRelationshipsTable, pieces->fPart) != 0)
      Refuse(kDamagedReason, 0, __LINE__, kUnit);
    // The children it kept are read where they are, not made again.
    std::vector<int64_t> kept;
    try {
      for (const auto& child : pieces->fKept)
        if (child.second) kept.push_back(child.first);
    } catch (const std::bad_alloc&) {
      Throw(kNoMemory, __LINE__, kUnit);
    }
    pieces->fReader->PassChildren(std::move(kept));
    fStoryItems.fParagraphs->ReadBody(pieces);
  } else {
    fStoryItems.fParagraphs->CollectParagraphs(node->fNode, 0);
  }
  fStoryItems.fParagraphs->Finish();
  fChunkCursor.fSection = fChunkCursor.fRow = fChunkCursor.fCell = fChunkCursor.fParagraph =
      fChunkCursor.fRun = fChunkCursor.fSimpleField = fChunkCursor.fHyperlink = nullptr;
  fChunkCursor.fPropertiesParagraph = fChunkCursor.fParagraphProperties = fChunkCursor.fPropertiesRun =
      fChunkCursor.fRunProperties = nullptr;
  fChunkCursor.fRowEndPending = 0;
  fChunkCursor.fPushedBack = 0;
  fRunText.fRunGoesOn = fRunText.fTextPending = 0;
  fMarks.fLink.Forget();
  fMarks.fField.Forget();
  ForgetOpenBookmarks();
  // The record of a row read for the story before is read again.
  if (fTables.fTableRows) fTables.fTableRows->ResetTableRecord();
  fChunkDefaults.reset();
  Dispose(&fStoryItems.fPictures);
  // The story's own pictures: the roots after it (the part's other notes or
  // comments) have theirs. A body read in pieces has them child by child.
  if (pieces)
    fStoryItems.fPictures = new TPicturesArray();
  else
    CollectPictures(node->fNode, 0);
}

int16_t CWordMLImporter::NextRun(int32_t* emptyParagraph, int32_t* lastRun, xmlNode** section, xmlNode** row,
                                 xmlNode** cell, xmlNode** paragraph, xmlNode** run) {
  if (fChunkCursor.fPushedBack) {
    fChunkCursor.fPushedBack = 0;
    *emptyParagraph = fChunkCursor.fEmptyParagraph;
    *lastRun = fChunkCursor.fLastRun;
    *section = fChunkCursor.fSection;
    *row = fChunkCursor.fRow;
    *cell = fChunkCursor.fCell;
    *paragraph = fChunkCursor.fParagraph;
    *run = fChunkCursor.fRun;
    return 1;
  }
  return fStoryItems.fParagraphs->NextItem(emptyParagraph, lastRun, section, row, cell, paragraph, run);
}
