// The items of the story being delivered: its paragraphs, their runs and
// its pictures, the parsed main part they point into, and what a body read
// in pieces keeps for its main story.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/OArray.h"
#include "model/OCommon.h"

class CBodyReader;
class CWordMLImporter;

// What the first reading of a body read in pieces keeps for the main story,
// which reads the body again (ReadBodyInPieces in OL_WinWord2007_imp.cpp
// fills it, OL_WordML_imp_story_items.cpp reads it). The copies lie under the body of
// the importer's tree, which keeps none of its own children.
struct BodyPieces {
  BodyPieces() = default;
  ~BodyPieces();
  BodyPieces(const BodyPieces&) = delete;
  BodyPieces& operator=(const BodyPieces&) = delete;

  // A header or footer reference of a w:sectPr, as its attributes give it.
  struct Reference {
    int16_t footer = 0;
    int16_t typed = 0;  // with a "type"
    int16_t named = 0;  // with an "id"
    std::string type;
    std::string id;
  };
  // Each w:sectPr in document order: its id and references.
  struct Section {
    int32_t id = 0;
    std::vector<Reference> references;
  };

  char fPart[256] = {};  // the main part's member path
  std::vector<Section> fSections;
  // The ordinal (from 1) of each body child that ends a section, in order,
  // with a copy of the element that holds its w:sectPr when children before
  // it are governed by it; null when the child alone is, which then has it.
  std::vector<std::pair<int64_t, xmlNode*>> fEnds;
  int32_t fBoxes = 0;  // the body's text boxes: the first of the list
  // The ordinal of each body child kept whole for its text boxes, rising,
  // with the child, which stays in the body: the main story reads it there.
  // A child let go once its boxes are read (OL_WordML_imp.cpp) is null here;
  // fKeptGone is where the search for the next one to go begins.
  std::vector<std::pair<int64_t, xmlNode*>> fKept;
  size_t fKeptGone = 0;

  // The main story's reading and where it stands.
  CBodyReader* fReader = nullptr;  // owned
  int64_t fOrdinal = 0;
  size_t fSectionAt = 0;
  size_t fEndAt = 0;
  int32_t fBoxAt = 0;
  size_t fKeptAt = 0;
  bool fEnded = false;
};

// One run-level item: w:r, aml:annotation, bookmark and comment-range marks.
class TRun : public CBase {
 public:
  TRun(CWordMLImporter* importer, xmlNode* node);

  xmlNode* fSection;
  xmlNode* fRow;
  xmlNode* fCell;
  xmlNode* fParagraph;
  xmlNode* fNode;
};

// The run-level items that TRunsArray collects.
int16_t IsRunItem(const xmlNode* node);

// Marker of TRunsArray::Next for a paragraph without run-level items.
TRun* const kNoRunItems = reinterpret_cast<TRun*>(~uintptr_t(0));

class TRunsArray : public CArray {
 public:
  explicit TRunsArray(CWordMLImporter* importer);
  ~TRunsArray() override;

  virtual void CollectRuns(xmlNode* first);
  virtual void Clear();
  // The next run, null when used up, kNoRunItems for an empty list. Sets the
  // flags it reports and never clears them.
  virtual TRun* Next(int32_t* emptyParagraph, int32_t* lastRun);

  CWordMLImporter* fImporter;
  int32_t fHandedOut;  // the runs handed out: the next is at fHandedOut + 1
};

// One paragraph-level item: w:p, or aml:annotation in Word 2003.
class TParagraph : public CBase {
 public:
  TParagraph(CWordMLImporter* importer, xmlNode* node);
  ~TParagraph() override;
  TParagraph(const TParagraph&) = delete;
  TParagraph& operator=(const TParagraph&) = delete;

  virtual TRun* NextRun(int32_t* emptyParagraph, int32_t* lastRun);

  // Becomes the paragraph of node, as the constructor makes it.
  void Read(CWordMLImporter* importer, xmlNode* node);
  // Lets go of the runs and of every node: the paragraph's tree is freed.
  void Drop();

  TRunsArray* fRuns;  // null or empty when the paragraph holds no run items
  xmlNode* fSection;
  xmlNode* fRow;
  xmlNode* fCell;
  xmlNode* fNode;
};

// The paragraph elements of the current story, refilled for every story. Only
// the paragraph at the cursor is held with its runs: one paragraph object is
// read again for each paragraph the cursor reaches, since a story may hold
// millions of paragraphs.
class TParagraphsArray : public CArray {
 public:
  explicit TParagraphsArray(CWordMLImporter* importer);
  ~TParagraphsArray() override;

  // With nested 0 the node alone, else the node and its following siblings.
  // In the main story it shows progress and polls Stop (kSilentAbort) at
  // the start and then at most every 10 ms.
  virtual void CollectParagraphs(xmlNode* node, int16_t nested);
  virtual void Clear();
  virtual void Finish();
  // 1 and the paragraph after the one delivered last; 0 and null at the end.
  virtual int16_t PeekNextParagraph(xmlNode** paragraph);
  // 1 with the next item, 0 at the end of the story; all outputs cleared first.
  virtual int16_t NextItem(int32_t* emptyParagraph, int32_t* lastRun, xmlNode** section, xmlNode** row,
                           xmlNode** cell, xmlNode** paragraph, xmlNode** run);

  // The paragraph element at the 1-based index, unchecked.
  xmlNode* NodeAt(int32_t index);
  // After Clear: the story is the body read in pieces, its children taken
  // from the reader as the cursor reaches them and freed once it has passed
  // them. The array holds the paragraphs of the child at the cursor and of
  // the next one that has any, after those of a few children let go.
  void ReadBody(BodyPieces* pieces);
  // Whether the story's tree is held whole, as it was parsed: not read in pieces.
  bool HeldWhole() const { return !fPieces; }

  CWordMLImporter* fImporter;
  int16_t fParagraphDone;
  int32_t fHandedOut;  // the paragraphs delivered that the array holds: the next is at fHandedOut + 1

 private:
  // The paragraph after the cursor, made when it is not held yet.
  TParagraph* Current();
  // Lets go of the children the cursor has passed; with the next one they
  // are two children with paragraphs again, unless the body ends first.
  void Advance(bool letGo);
  // Reads children until one with paragraphs is held; false at the body's end.
  bool TakeChild();
  // Frees the first child held, its paragraphs and its pictures.
  void LetGo();

  struct HeldChild {
    xmlNode* node;
    int32_t paragraphs;
    int32_t firstPicture;  // 1-based, in the story's pictures
    int32_t pictures;
    bool kept;  // a child that the first reading kept: read in the body, never freed here
  };
  BodyPieces* fPieces = nullptr;  // not owned; null for a story held whole
  HeldChild fHeld[2] = {};
  int32_t fHeldCount = 0;
  // Entries at the front of the array from children let go, removed in
  // batches: each removal moves the entries behind them.
  int32_t fPassed = 0;

  TParagraph* fCurrent = nullptr;
  int32_t fCurrentIndex = 0;  // the 1-based index of fCurrent
};

// The pictures of the current story, one per picture element (w:pict,
// w:drawing, w:object): a run finds its own by the element, whatever shape
// ids the writer gave, since ids may repeat or be missing.
class TPicturesArray : public CArray {
 public:
  struct Entry {
    xmlNode* element;   // not owned
    CPicture* picture;  // owned
  };

  TPicturesArray();
  ~TPicturesArray() override;

  // 1 when taken over; 0 when the element has a picture already (the caller keeps it).
  virtual int16_t AddPicture(xmlNode* element, CPicture* picture);
  // The picture made from the element, or null.
  virtual CPicture* FindPicture(const xmlNode* element);
  // The count pictures from the 1-based first on are found by their
  // elements no more, which are freed; the pictures stay with the story's
  // chunks.
  void ForgetElements(int32_t first, int32_t count);

 private:
  std::unordered_map<const xmlNode*, CPicture*> byElement;
};

// --- The importer's state that this part owns (a member of CWordMLImporter).

// The parsed main part (OL_WinWord2007_imp.cpp, whose ReadBodyInPieces
// fills fPieces, and OL_WordML_imp_word2003.cpp); read by OL_WordML_imp.cpp
// (the main story, the text boxes, EndDocument, BeginStory),
// OL_WordML_imp_chunks.cpp and OL_WordML_imp_section_lookup.cpp.
struct DocumentTree {
  xmlDocPtr fDocument = nullptr;
  xmlNode* fRoot = nullptr;
  xmlNode* fBody = nullptr;
  // The folder of the main part ("word/" unless the package names another),
  // which the part names of stories are relative to.
  char fPartFolder[256];
  // Null unless the body is read in pieces.
  std::unique_ptr<BodyPieces> fPieces;
};

// The paragraphs and pictures of the story being delivered
// (OL_WordML_imp_story_items.cpp); read by OL_WordML_imp.cpp,
// OL_WordML_imp_chunks.cpp, OL_WordML_imp_runs.cpp,
// OL_WordML_imp_word2003.cpp (made there) and OL_WinWord2007_imp.cpp (the
// paragraphs cleared when the main part is let go).
struct StoryItems {
  TParagraphsArray* fParagraphs = nullptr;
  TPicturesArray* fPictures = nullptr;
};
