// The story roots: every header, footer, note, comment and text box found
// in the document, handed out once each.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/OArray.h"

class CWordMLImporter;

// A header or footer kind by its name, compared by CompareNames.
struct HeaderTypeName {
  const char* name;
  int32_t type;
};
// 1 with *headerType set when the text names one of the count kinds; else 0
// and *headerType untouched (also for null).
int16_t HeaderTypeOf(const char* text, const HeaderTypeName* names, int32_t count, int32_t* headerType);

// One story root: a header, footer, note, comment, text box or the body.
class TNode : public CBase {
 public:
  // Keeps heap copies of both texts and takes the document over; when a copy
  // cannot be made (kNoMemory) the document stays the caller's.
  TNode(xmlNode* node, xmlDocPtr document, const char* partName, const char* shapeId, int32_t headerType,
        int32_t sectionId);
  ~TNode() override;
  TNode(const TNode&) = delete;
  TNode& operator=(const TNode&) = delete;

  xmlNode* fNode;       // the story's root element, not owned
  xmlDocPtr fDocument;  // owned; null when the tree belongs to someone else
  char* fPartName;      // part whose relationships apply, relative to the main part's folder; or null
  char* fShapeId;       // a text box's story name, made from its shape's id (ShapeIdStoryName); or null
  int32_t fHeaderType;  // 0 first page, 1 default (odd) pages, 2 even pages
  int32_t fSectionId;   // "AutoUniqueTag" of the w:sectPr that owns a header or footer
  bool fNamed = false;  // a note or comment that a reference read so far names (NamedStoryOf)
  // A note's StoryType (kPlainNote, kSeparatorNote, kContinuationSeparatorNote):
  // a separator is named by no reference.
  int32_t fNoteType = 0;
  // The 1-based index in its list of the header or footer that this one
  // repeats whole, the same part of the same type and target that an earlier
  // section names; 0 for none.
  int32_t fRepeats = 0;
};

// Story roots of one kind, handed out once each, in the order they were found.
class TNodesArray : public CArray {
 public:
  TNodesArray();
  ~TNodesArray() override;

  // Each w:NAME among first and its following siblings, else below them; only
  // the matches among first and its siblings receive the document.
  virtual void CollectParts(xmlNode* first, xmlDocPtr document, const char* partName, const char* shapeId,
                            int32_t headerType, int32_t sectionId, const char* elementName);
  // Word 2003 headers and footers (w:hdr, w:ftr) inside a w:sectPr.
  virtual void CollectSectionHeaders(xmlNode* first, const char* partName, const char* elementName);
  // The notes and the separators among them; a continuation notice, which
  // no reference names and no target writes, is skipped.
  virtual void CollectNotes(xmlNode* first, const char* partName, const char* elementName);
  // Word 2003 comments: the content of each comment annotation
  // (Word2003CommentContent) among first, its following siblings and below
  // them, in document order; a comment in another comment's text comes after
  // that one.
  void CollectComments(xmlNode* first);
  // Text boxes among first, its following siblings and below them: VML
  // shapes with a v:textbox child and anchored DrawingML shapes with a
  // wps:txbx child; nested ones after their outer one. The part's
  // relationships (partName, or null) apply to their pictures.
  virtual void CollectTextBoxes(xmlNode* first, const char* partName);
  // Names every text box collected by ShapeIdStoryName of its id (the VML
  // shape's, the DrawingML drawing's wp:docPr's). An id that another box also
  // has, that is missing or whose name does not fit a story name is replaced
  // in the tree by one of no other box, so that the shape's reference and its
  // story still meet.
  void NameTextBoxes();
  // Gives the text boxes of node and below it, met again in another reading,
  // the ids that the list's boxes from *ordinal + 1 on hold where theirs
  // differ; *ordinal counts the boxes met, up to limit.
  void RenameLike(xmlNode* node, int32_t* ordinal, int32_t limit);
  virtual TNode* Rewind();
  // The next node, or null once every node was handed out.
  virtual TNode* Next();

  // The node at the 1-based index, unchecked.
  TNode* At(int32_t index);
  // The 1-based index of the first node whose root's "id" reads as id, or 0.
  int32_t IndexOfId(int32_t id);
  // The 1-based index of the node rooted at root, or 0.
  int32_t IndexOfRoot(const xmlNode* root);

  int32_t fHandedOut;  // the nodes handed out: the next is at fHandedOut + 1

 private:
  // The ids and the roots of the nodes, each with its index, in rising order,
  // made on first use for the nodes then listed.
  void Index();
  std::vector<std::pair<int32_t, int32_t>> fIds;
  std::vector<std::pair<const xmlNode*, int32_t>> fRoots;
  int32_t fIndexed = -1;  // the count of nodes indexed; -1 before any
};

// What a footnote, endnote or comment reference names among the stories of
// its kind (NamedStoryData of the 1-based index, model/OItemCodes.h): the
// story rooted at the reference itself (a Word 2003 note or comment, which
// stands where it is referenced), else the first of the "id" that the
// reference gives; kMissingStory when the list holds neither (or is null).
int32_t NamedStoryOf(TNodesArray* list, const xmlNode* reference);

// Logs each footnote, endnote and comment of a part that no reference read
// named: no target writes it (CRelationshipsTable::LogUnnamedStory).
void LogUnnamedStories(CWordMLImporter* importer);

// The aml:content of a Word 2003 aml:annotation whose type is a comment, or
// null: such a comment is a story of its own, rooted at its content, and its
// place in the text is the comment's reference.
xmlNode* Word2003CommentContent(const xmlNode* node);

// 1 when node or an element below it is a text box that CollectTextBoxes lists.
int16_t HoldsTextBox(xmlNode* node);

// Raises kTableFull when the document has more headers, footers, footnotes,
// endnotes, comments or text boxes than stories of a kind can be numbered:
// such a document is refused before any story is read.
void RefuseOverfullStories(CWordMLImporter* importer);

// --- The importer's state that this part owns (a member of CWordMLImporter).

// The story roots of each kind (OL_WordML_imp_stories.cpp); filled by
// OL_WinWord2007_imp.cpp (ReadBodyInPieces too, with the body's text boxes)
// and OL_WordML_imp_word2003.cpp, handed out by OL_WordML_imp.cpp; the body
// read in pieces renames its text boxes by them
// (OL_WordML_imp_story_items.cpp, TakeChild).
struct StoryRoots {
  TNodesArray* fHeaders = nullptr;
  TNodesArray* fFooters = nullptr;
  TNodesArray* fFootnotes = nullptr;
  TNodesArray* fEndnotes = nullptr;
  TNodesArray* fComments = nullptr;
  TNodesArray* fTextBoxes = nullptr;
  // A header or footer begun as the repeat of one before, whose items are
  // collected only when its first chunk is asked for: the engine may take
  // it whole from that one. Not owned; null for none.
  TNode* fPending = nullptr;
};
