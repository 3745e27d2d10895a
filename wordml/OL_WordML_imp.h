// The WordprocessingML importer shared by the .docx package reader and the
// Word 2003 XML reader: the importer object with its request answers, the
// story roots, the paragraph and run lists of the story being delivered, the
// story's pictures, and chunk assembly.
//
// The lists hold pointers into the parsed trees and copy nothing; the trees
// outlive them (the main tree until kEndDocument, the others until the
// importer is destroyed). A main part past gBodyPiecesSize keeps no body
// children in its tree: the main story reads them again, a child or two at
// a time (BodyPieces). FindSection keeps its answers in the _private field
// of the nodes it has looked at, so a sibling group is walked once.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/OArray.h"
#include "model/OCommon.h"
#include "model/OFieldDescriptions.h"
#include "translators/OImporter.h"

class CWordMLImporter;
class CBodyReader;
class TStyle;
class TStylesArray;
class TListDefsArray;
class TTableRowsArray;
class TTable;
class ListLevels;

// The bits of the bit-set fields that one layer of formatting names itself
// (a style, the document defaults, a list level, a paragraph's own
// properties): a merge takes only these from the layer, so a style that
// names bold keeps the italic of the layers beneath it, and w:b w:val="0"
// clears bold alone. The tab stops a layer removes are kept by position;
// those it adds are in its Rule. Made all zero: the layer names nothing.
struct NamedBits {
  uint32_t face;        // of the Form's txtFace
  uint32_t faceCs;      // of the Form's txtFaceCs
  int16_t keep;         // of the Rule's keepandPageBreak
  int16_t borders;      // of the Rule's borderType
  int16_t clearedTabs;  // positions in clearedTab
  int16_t clearedTab[kMaxTabs];
};
// The layer's bits join those of the layer it is laid on.
void AddNamedBits(NamedBits* into, const NamedBits* from);
// A removal of the stop at the position, as the layer names it.
void AddClearedTab(NamedBits* named, int16_t position);

// A header or footer kind by its name, compared by CompareNames.
struct HeaderTypeName {
  const char* name;
  int32_t type;
};
// 1 with *headerType set when the text names one of the count kinds; else 0
// and *headerType untouched (also for null).
int16_t HeaderTypeOf(const char* text, const HeaderTypeName* names, int32_t count, int32_t* headerType);

// --- Story roots.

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
  // Notes without a "type" attribute; separators and every typed note are skipped.
  virtual void CollectNotes(xmlNode* first, const char* partName, const char* elementName);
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

  int32_t fHandedOut;  // the nodes handed out: the next is at fHandedOut + 1
};

// 1 when node or an element below it is a text box that CollectTextBoxes lists.
int16_t HoldsTextBox(xmlNode* node);

// What the first reading of a body read in pieces keeps for the main story,
// which reads the body again (OL_WinWord2007_imp.cpp fills it,
// OL_WordML_imp_story_items.cpp reads it). The copies lie under the body of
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

  // The main story's reading and where it stands.
  CBodyReader* fReader = nullptr;  // owned
  int64_t fOrdinal = 0;
  size_t fSectionAt = 0;
  size_t fEndAt = 0;
  int32_t fBoxAt = 0;
  bool fEnded = false;
};

// --- Paragraphs and runs of the story being delivered.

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

// --- The importer.

// The first w:sectPr child of a section holder, or null; the body's is looked
// up once per tree.
xmlNode* FirstSectionProperties(xmlNode* holder, xmlNode* body);
// Each w:sectPr at or below node in document order, none looked for inside one.
void ForEachSectionProperties(xmlNode* node, const std::function<void(xmlNode*)>& visit);
// A child of a body read in pieces is governed by the holder's w:sectPr, or
// with null by the body's own.
void MarkBodyChildSection(xmlNode* child, xmlNode* holder);
// The body's own w:sectPr is that one (or none, for null).
void SetBodySectionProperties(xmlNode* body, xmlNode* properties);

extern const NoteFormat kDefaultFootnoteFormat;
extern const NoteFormat kDefaultEndnoteFormat;

// A heap text that grows by what is appended.
class GrowingText {
 public:
  GrowingText() = default;
  ~GrowingText();
  GrowingText(const GrowingText&) = delete;
  GrowingText& operator=(const GrowingText&) = delete;

  void Append(const char* piece, size_t length);
  const char* Text() const { return fText ? fText : ""; }
  size_t Length() const { return fLength; }
  // Hands the heap text (null when nothing was appended) to the caller.
  char* Release();

 private:
  char* fText = nullptr;
  size_t fLength = 0;
  size_t fCapacity = 0;
};

// Room of the item buffer (UTF-16 units) and of the control buffers (bytes).
constexpr int32_t kItemUnits = 0x8000;
constexpr int32_t kDocxControlBytes = 0xA000;
constexpr int32_t kWord2003ControlBytes = 0x2800;

class CWordMLImporter : public CImporter {
 public:
  explicit CWordMLImporter(TranslatorDescriptor* descriptor);
  ~CWordMLImporter() override;
  CWordMLImporter(const CWordMLImporter&) = delete;
  CWordMLImporter& operator=(const CWordMLImporter&) = delete;

  // Request answers.
  void BeginDocument() override;
  void BeginMainStory() override;
  void BeginHeaderStory() override;
  void BeginFooterStory() override;
  void BeginCommentStory() override;
  void BeginFootnoteStory() override;
  void BeginEndnoteStory() override;
  void BeginGraphicStory() override;
  void ReadNextChunk() override;
  void EndMainStory() override;
  void EndDocument() override;

  // Makes the node the current story: its relationships, paragraphs and pictures.
  virtual void BeginStory(TNode* node);
  virtual void ReadDocumentSettings();
  virtual void SetDefaultThemeLanguages();
  // 1 with the next item of the story (or, after a push-back, the last one again); 0 at its end.
  virtual int16_t NextRun(int32_t* emptyParagraph, int32_t* lastRun, xmlNode** section, xmlNode** row,
                          xmlNode** cell, xmlNode** paragraph, xmlNode** run);
  // The element whose w:sectPr child governs the node's section, or null.
  virtual xmlNode* FindSection(xmlNode* node);
  virtual void InitDocumentDefaults();
  virtual void InitParagraphState();
  virtual void InitCharacterState();
  virtual int32_t ParseDateTime(const char* text);
  virtual void ReadRevision(xmlNode* element, Revision* revision, int16_t kind);
  virtual void ReadFormFieldData(xmlNode* element);
  virtual void ReadFieldCharacter(xmlNode* element);
  virtual int32_t GetFontIndex(const char* name);
  // The font id of the font that a w:sym of a private-use code (F000 to F0FF)
  // names; a font that the font list leaves out then holds symbols.
  int32_t GetSymbolFontIndex(const char* name);
  virtual void AddFont(const char* name);
  virtual void ReadFont(xmlNode* element);
  virtual void ReadFontTable(xmlNode* element);
  // Moves the default text font to the head of the font table, where the
  // writers take their default font: the document defaults' Latin font, else
  // the theme's minor Latin font, else "Times New Roman" (added when no record
  // names it). Every record keeps its id, so "Symbol" stays the runs' and
  // bullets' that name it.
  virtual void PlaceDefaultFont();
  // The level's named bits go to named[ilvl] when named is given.
  virtual void ReadListLevel(xmlNode* element, ListLevels* levels, NamedBits* named);
  virtual void ReadListDefinition(xmlNode* element);
  virtual void ReadListInstance(xmlNode* element);
  virtual void ReadPictureBullet(xmlNode* element);
  virtual void ReadNumbering(xmlNode* element);
  virtual void AddStyleEntry(Style* record, TStyle* style);
  virtual void ReadStyleDefinition(xmlNode* element, TStyle* target);
  virtual void ReadStyles(xmlNode* element);
  virtual void LinkNumberingStyles();
  // The pictures of node and below it; nested 1 goes on over its following
  // siblings too.
  virtual void CollectPictures(xmlNode* node, int16_t nested);
  virtual void CollectAuthors(xmlNode* first);
  virtual void ReadBackground(xmlNode* background, xmlNode* root);
  virtual void ReadNoteProperties(xmlNode* element, NoteFormat* format);
  // The holder (a style or list level being read, or null) is not consulted.
  virtual void ReadSectionProperties(xmlNode* element, Page* page, void* holder, int16_t reset);
  virtual void ReadParagraphProperties(xmlNode* element, Page* page, Rule* rule, Form* form, void* holder,
                                       int16_t reset);
  virtual void ReadRunProperties(xmlNode* element, Form* form, void* holder, int16_t reset);
  // The table style's id as a heap text the caller frees, or null.
  virtual char* ReadTableProperties(xmlNode* element, Rule* rule, Form* form, Rows* record);
  virtual void ReadTableGrid(xmlNode* element, Rows* record);
  virtual void ReadRowProperties(xmlNode* element, int16_t* conditionalFormats, Rows* record);
  // Entry -1 selects the record's default cell. A cell entry of a styled
  // table takes first the style's cell properties, then those of the
  // conditions that the table look and the cnfStyles select.
  virtual void ReadCellProperties(const char* styleId, int16_t rowConditionalFormats, int16_t positionFlags,
                                  xmlNode* element, Rows* record, int16_t entry);
  virtual void ApplySectionStyle(const char* styleId, Page* page, int16_t tagFlag);
  virtual void ApplyParagraphStyle(const char* styleId, Page* page, Rule* rule, Form* form, int16_t tagFlag);
  virtual void ApplyCharacterStyle(const char* styleId, Form* form, int16_t tagFlag);
  virtual void ApplyTableStyle(const char* styleId, Rule* rule, Form* form, Rows* record);
  virtual void ApplyCellStyle(const char* styleId, Rows* record, int16_t entry);
  virtual void ApplyConditionalFormats(const char* styleId, int16_t conditionalFormats, Rows* record,
                                       int16_t entry);
  virtual void MergePage(Page* destination, const Page* source);
  // With the source's named bits, a bit-set field (border flags, keep
  // flags, tab stops; face bits) takes only the bits the source names, and
  // the source's tab stops are added to the destination's after the ones it
  // removes are gone. Without them (null) every marked field is copied whole.
  virtual void MergeRule(Rule* destination, const Rule* source, const NamedBits* named);
  virtual void MergeForm(Form* destination, const Form* source, const NamedBits* named);
  // The one layering of a style (or the document defaults) over a section,
  // paragraph or run: its Page, Rule and Form into the targets given (null
  // targets are left out), each with the style's named bits.
  void LayStyle(const TStyle* style, Page* page, Rule* rule, Form* form);
  virtual void MergeTableRecord(Rows* destination, const Rows* source);
  // The mask holds the eight change-mask bytes as a record stores them.
  virtual void MergeCellRecord(uint64_t changeMask, Cell* destination, const Cell* source);
  // Returns the section properties it read, or null.
  virtual xmlNode* ApplySection(xmlNode* section);
  virtual void ApplyParagraphProperties(xmlNode* paragraph);
  // Whether ApplyParagraphProperties found properties to read in paragraph.
  bool ParagraphPropertiesRead(xmlNode* paragraph) const;
  // The number of the chunks laid from the chunk defaults with only these
  // section properties (or none) read over them.
  uint32_t LaidDefaultsNumber(const xmlNode* sectionProperties);
  virtual void ApplyRunProperties(xmlNode* run);
  // kSectionBreakItem with the break kind in the Form's txtData, or
  // kParagraphEndItem for no break.
  virtual int16_t SectionBreakKind(xmlNode* section);
  virtual int16_t BelongsToStory(xmlNode* node);
  virtual int16_t ReadRunContext(xmlNode* run);
  virtual int16_t ApplyNoteReference(xmlNode* paragraph);
  // A run's next piece, read from its child from on in document order: its
  // text, breaks, tabs, hyphens and note and comment marks go to text (UTF-8,
  // each item as its code) up to the first item that qualifies a chunk of its
  // own (a symbol, a picture, a field character, a note reference, a comment's
  // mark in its story); such an item that comes before any text is written
  // into the chunk with its qualifiers on the Form. Returns the child where the
  // next piece begins, null once the run is read.
  virtual xmlNode* ReadRunContent(xmlNode* from, GrowingText* text);
  virtual void ReadRunPicture(xmlNode* element);

  // --- The importer's state, gathered by the file that owns each part; the
  // comment above each says which files read it. OL_WordML_imp.cpp makes and
  // releases them all.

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
  DocumentTree fTree;

  // Settings of the document as a whole (OL_WordML_imp_word2003.cpp,
  // OL_WinWord2007_imp.cpp, OL_WordML_imp_document_tables.cpp); read by
  // OL_WordML_imp_defaults.cpp and, for the theme's languages,
  // OL_WinWord2007_imp.cpp.
  struct DocumentSettings {
    NoteFormat fFootnoteFormat = kDefaultFootnoteFormat;
    NoteFormat fEndnoteFormat = kDefaultEndnoteFormat;
    char* fThemeLang = nullptr;  // the w:themeFontLang languages, heap texts, owned
    char* fThemeLangEastAsia = nullptr;
    char* fThemeLangBidi = nullptr;
  };
  DocumentSettings fSettings;

  // The style sheet (OL_WordML_imp_styles.cpp); read by
  // OL_WordML_imp_style_apply.cpp, OL_WordML_imp_lists.cpp,
  // OL_WordML_imp_document_tables.cpp and OL_WordML_imp_defaults.cpp.
  struct StyleSheet {
    TStylesArray* fStyles = nullptr;
  };
  StyleSheet fStyleSheet;

  // The numbering (OL_WordML_imp_lists.cpp); read by OL_WordML_imp_styles.cpp.
  struct ListTables {
    TListDefsArray* fListDefs = nullptr;
    CLevelPool fLevelPool;  // while the numbering is read: its alike levels share one record
  };
  ListTables fLists;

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
  };
  StoryRoots fStoryRoots;

  // The paragraphs and pictures of the story being delivered
  // (OL_WordML_imp_story_items.cpp); read by OL_WordML_imp.cpp,
  // OL_WordML_imp_chunks.cpp, OL_WordML_imp_runs.cpp,
  // OL_WordML_imp_word2003.cpp (made there) and OL_WinWord2007_imp.cpp (the
  // paragraphs cleared when the main part is let go).
  struct StoryItems {
    TParagraphsArray* fParagraphs = nullptr;
    TPicturesArray* fPictures = nullptr;
  };
  StoryItems fStoryItems;

  // The current table and the record of its row (OL_WordML_imp_tables.cpp);
  // read by OL_WordML_imp.cpp (BeginStory, the text boxes),
  // OL_WordML_imp_chunks.cpp, OL_WordML_imp_style_apply.cpp,
  // OL_WordML_imp_word2003.cpp (made there) and the body read in pieces,
  // which forgets the nodes it frees (OL_WordML_imp_story_items.cpp, LetGo).
  struct TableState {
    TTableRowsArray* fTableRows = nullptr;
    TTable* fTable = nullptr;
  };
  TableState fTables;

  // Where the chunks have got to in the story: the nodes of the item read
  // last and the properties looked up for them (OL_WordML_imp_chunks.cpp);
  // read by OL_WordML_imp.cpp (NextRun, BeginStory), OL_WordML_imp_runs.cpp
  // and the body read in pieces, which forgets the properties of the nodes it
  // frees (OL_WordML_imp_story_items.cpp, LetGo).
  struct ChunkCursor {
    xmlNode* fSection = nullptr;
    xmlNode* fRow = nullptr;
    xmlNode* fCell = nullptr;
    xmlNode* fParagraph = nullptr;
    xmlNode* fRun = nullptr;
    xmlNode* fSimpleField = nullptr;
    xmlNode* fHyperlink = nullptr;
    // The paragraph properties of fPropertiesParagraph, looked up once for all
    // the chunks of its runs.
    xmlNode* fPropertiesParagraph = nullptr;
    xmlNode* fParagraphProperties = nullptr;
    // So for the run properties of fPropertiesRun, for a run of many items.
    xmlNode* fPropertiesRun = nullptr;
    xmlNode* fRunProperties = nullptr;
    int16_t fRowEndPending = 0;
    int16_t fPushedBack = 0;
    int32_t fEmptyParagraph = 0;
    int32_t fLastRun = 0;
  };
  ChunkCursor fChunkCursor;

  // The buffers a chunk is made in (OL_WordML_imp_word2003.cpp makes them,
  // OL_WordML_imp_chunks.cpp fills them); read by OL_WordML_imp_runs.cpp.
  struct ChunkBuffers {
    char* fControl = nullptr;
    UniChar* fItems = nullptr;
    int32_t fItemCount = 0;
  };
  ChunkBuffers fChunk;

  // --- Run items and run text across chunks (OL_WordML_imp_runs.cpp).
  // The units a chunk may hold: 32767, or 16383 when the Form's language is
  // Arabic or Hebrew, whose copy-out may write a mark before every unit.
  int32_t ChunkLimit();
  // The units left in the chunk when reserve more must still fit.
  int32_t ItemRoom(int32_t reserve);
  // The one bounded append of a unit: 0 when the chunk is full.
  int16_t AppendItem(UniChar unit);
  // Converts up to length bytes of UTF-8 into the chunk, leaving reserve
  // units; quoted 1 writes '"' and '\' behind a '\' and '{' as %7B. Whole
  // characters only; returns the bytes taken, *complete 0 when the text did
  // not fit (a malformed sequence ends the text and counts as complete).
  int32_t AppendText(const char* text, int32_t length, int32_t reserve, int16_t quoted, int16_t* complete);
  // Adds the run's context and its content to the chunk, one piece a chunk: 1
  // when the run is done, 0 when it goes on in the next chunk (the run is then
  // taken again, and goes on where this chunk ended).
  int16_t ReadRunItems(xmlNode* run);
  // The chunks that open the field of a link made of more than one run's text
  // before its first node: the field's begin, its instruction, its separator.
  // 1 when a chunk was made.
  int16_t OpenLinkField(xmlNode* run);
  // After the last node of a link whose field is open: the field's end, in a
  // chunk of its own when the node's chunk holds items. 1 when the run is done.
  int16_t CloseLinkField(xmlNode* run);
  // "HYPERLINK ", the quoted target and the anchor of the link.
  void AppendLinkInstruction(xmlNode* link);

  // A run that goes on in the next chunk (OL_WordML_imp_runs.cpp); cleared
  // by OL_WordML_imp.cpp at each story.
  struct RunText {
    int16_t fRunGoesOn = 0;       // 1 while fTextRun goes on in the next chunk
    int16_t fTextPending = 0;     // 1 while the text of fTextRun's piece goes on
    xmlNode* fTextRun = nullptr;  // the run that goes on
    xmlNode* fRunNext = nullptr;  // the child where its next piece begins; null after the last
    int32_t fTextOffset = 0;      // bytes of the piece's text already delivered
    Form fTextForm = {};          // the run's Form after its context, for its later chunks
    // The piece's text as its first chunk collected it (a heap text, owned), so
    // that the chunks after it take their parts without collecting again.
    char* fTextCollected = nullptr;
    size_t fTextCollectedLength = 0;
  };
  RunText fRunText;
  // The link field and the bookmarks open in the story
  // (OL_WordML_imp_runs.cpp); cleared by OL_WordML_imp.cpp at each story.
  struct OpenMarks {
    // The link whose field is open (fLinkStep 3) or being opened (1, 2), and its
    // last node; fLinkEndOwed 1 when that node's chunk owes the field's end.
    xmlNode* fLinkField = nullptr;
    xmlNode* fLinkLast = nullptr;
    int16_t fLinkStep = 0;
    int16_t fLinkEndOwed = 0;
    // The story's bookmark starts whose end is still to come, sorted by id
    // (OpenBookmark records), so that each end names its own bookmark; each
    // keeps a copy of its name, since the start's tree may be let go before
    // the end. Made at the first start.
    CArray* fOpenBookmarks = nullptr;
  };
  OpenMarks fMarks;
  void OpenBookmark(xmlNode* start);
  // The name of the open bookmark that the end closes, no longer open, a heap
  // text the caller frees; null when no start with its id is open or the
  // start has no name.
  char* CloseBookmark(xmlNode* end);
  // Frees the open bookmarks' names and empties the list.
  void ForgetOpenBookmarks();
  // A bookmark end's chunk: kBookmarkEnd with its bookmark's name.
  void AppendBookmarkEnd(xmlNode* end);

  // --- The bottom layers of every chunk (OL_WordML_imp_defaults.cpp).
  // Lays into the block's Page, Rule and Form what InitDocumentDefaults and
  // InitParagraphState lay. Neither the styles nor the note formats change
  // while a story is read, so the layers are made at the story's first chunk
  // and copied for every chunk after it.
  void LayChunkDefaults();
  struct ChunkDefaults {
    Page page;
    Rule rule;
    Form form;
    // The number of the chunks laid from these alone and the section
    // properties read over them (ParamBlock.laidFormats); 0 until one is.
    uint32_t laid = 0;
    const xmlNode* laidSection = nullptr;
  };
  // Null until the story's first chunk; read by OL_WordML_imp_chunks.cpp,
  // reset by OL_WordML_imp.cpp at each story.
  std::unique_ptr<ChunkDefaults> fChunkDefaults;

  // --- Style and list lookups of the property readers (OL_WordML_imp_style_apply.cpp,
  // OL_WordML_imp_lists.cpp).
  // The stored style of that id (case ignored), or null; a table style's band
  // sizes are those of its rule's table record.
  TStyle* FindStyle(const char* styleId);
  // The paragraph and run properties of the table style's conditional
  // sub-styles, laid for a paragraph of the cell over the table style's own:
  // the kinds the table look shows at the cell's place and those of the row's
  // and the cell's cnfStyle, in the order the cells take theirs. The style and
  // the look are those of the row's record as BeginRow read it; nothing
  // outside a table or without a table style.
  void ApplyCellConditions(const Rows* record, xmlNode* row, xmlNode* cell, Rule* rule, Form* form);
  // The conditional kinds the record's table look shows at the cell's place
  // in the current table (fTables.fTable); 0 without a look or outside it.
  int16_t ShownConditions(const Rows* record, xmlNode* cell);
  // The list level of a paragraph's list reference: the Rule of level ilvl of
  // the definition that instance ls uses is merged into the Rule, with the
  // level's named bits, which join named when it is given. Nothing for an
  // instance or definition that is not held, or a level outside 0 to 8.
  void MergeListLevel(Rule* rule, NamedBits* named);

  // --- Level texts of list references (OL_WordML_imp_paragraph_props.cpp).
  // A paragraph's own level text lives until the next paragraph read without
  // a holder makes one; a style's or list level's until the importer goes.
  // Takes the block over: as the text of the chunks, or into fLevelTexts.
  void KeepLevelText(UniChar* text, void* holder);
  void ReleaseLevelTexts();
  // A w:numPr (or Word 2003 w:listPr) into the Rule's Level (RuleBit::level).
  void ReadListReference(xmlNode* element, Rule* rule, void* holder);

  // The level texts the importer holds (OL_WordML_imp_paragraph_props.cpp).
  struct HeldLevelTexts {
    UniChar* fChunkLevelText = nullptr;  // owned
    CArray* fLevelTexts = nullptr;       // owned blocks of the holders' texts
  };
  HeldLevelTexts fHeldTexts;
};

// Chunk sizes of ChunkLimit.
constexpr int32_t kChunkUnits = 32767;
constexpr int32_t kRightToLeftChunkUnits = 16383;
// The languages whose chunks are copied out with right-to-left marks.
constexpr int16_t kArabicLanguage = 0x401;
constexpr int16_t kHebrewLanguage = 0x40D;

// --- Attribute vocabularies (OL_WordML_imp_vocabulary.cpp).

// One row of a keyword table.
struct KeywordRow {
  const char* keyword;
  int16_t code;
};

// A constant keyword table: its rows in order and the code of a text that no
// row holds.
struct KeywordTable {
  const KeywordRow* rows;
  int16_t count;
  int16_t fallback;
};

// The code of the first row whose keyword equals the text under CompareNames
// (ASCII case and '-' ignored, both texts ending together); the table's
// fallback for any other text and for null.
int32_t LookupKeyword(const KeywordTable& table, const char* text);

extern const KeywordTable kFormFieldTypeTable;
extern const KeywordTable kJustificationTable;
extern const KeywordTable kChapterSeparatorTable;
extern const KeywordTable kSectionVerticalAlignTable;
extern const KeywordTable kCellVerticalAlignTable;
extern const KeywordTable kCellTextFlowTable;
extern const KeywordTable kSectionTextFlowTable;
extern const KeywordTable kHorizontalAnchorTable;
extern const KeywordTable kVerticalAnchorTable;
extern const KeywordTable kFrameXAlignTable;
extern const KeywordTable kFrameYAlignTable;
extern const KeywordTable kFrameWrapTable;
extern const KeywordTable kDropCapTable;
extern const KeywordTable kNoteRestartTable;
extern const KeywordTable kAnnotationTypeTable;
extern const KeywordTable kArtBorderTable;
extern const KeywordTable kListNumberFormatTable;
extern const KeywordTable kPageNumberFormatTable;
extern const KeywordTable kBorderStyleTable;
extern const KeywordTable kShadingPatternTable;

// The conversions of one attribute value each.
int32_t FormFieldTypeKeywords(const char* text);
int32_t JustificationKeywords(const char* text);
int32_t ChapterSeparatorKeywords(const char* text);
int32_t SectionVerticalAlignKeywords(const char* text);
int32_t CellVerticalAlignKeywords(const char* text);
int32_t CellTextFlowKeywords(const char* text);
int32_t SectionTextFlowKeywords(const char* text);
int32_t HorizontalAnchorKeywords(const char* text);
int32_t VerticalAnchorKeywords(const char* text);
int32_t FrameXAlignKeywords(const char* text);
int32_t FrameYAlignKeywords(const char* text);
int32_t FrameWrapKeywords(const char* text);
int32_t DropCapKeywords(const char* text);
int32_t NoteRestartKeywords(const char* text);
int32_t AnnotationTypeKeywords(const char* text);
int32_t ListNumberFormatKeywords(const char* text);
int32_t PageNumberFormatKeywords(const char* text);
int32_t ArtBorderKeywords(const char* text);
// Bit i for a '1' at position i of the first 12 characters.
int32_t CnfStyleBits(const char* text);
// The change bit of a Rule's table record.
constexpr int32_t kRuleRowsBit = RuleBit::rows;
// The border styles (-1 for a keyword that names no line style: an art
// border) and the shading patterns of the shared records.
int32_t BorderStyleKeywords(const char* text);
int32_t ShadingPatternKeywords(const char* text);

// --- Shared property records (OL_WordML_imp_records.cpp). Each reader sets its
// record to its start value, then takes what the element's attributes give.

// The colour of a "color", "fill" or "val" attribute: "auto" is the automatic
// colour; otherwise six hexadecimal digits RRGGBB (upper case), each pair times
// 0x101; a pair past the end of a shorter value reads 0.
void ReadColorValue(const char* value, ColorRGB* color);
// The element's "val" as a boolean; 1 when it has no "val".
int16_t ReadOnOff(const xmlNode* element);
// ReadOnOff: 1 sets the mask's bits in the flags, 0 clears them.
void ReadOnOffBit(const xmlNode* element, uint32_t* flags, uint32_t mask);
// A border element; artBorder (when given) receives the art-border index of a
// keyword that names no line style, else 0, and makes "sz" points.
void ReadBorder(const xmlNode* element, Border* border, int16_t* artBorder = nullptr);
void ReadShading(const xmlNode* element, Shading* shading);
// A framePr element.
void ReadFrame(const xmlNode* element, Frame* frame);
// Any width element (tblW, tblInd, tcW, wBefore, the margins ...).
void ReadTableWidth(const xmlNode* element, TableWidth* width);
// A trHeight element.
void ReadRowHeight(const xmlNode* element, RowHeight* height);

// --- Styles (OL_WordML_imp_styles.cpp) and their application
// (OL_WordML_imp_style_apply.cpp).

// The conditional kind of a table style's sub-style for the whole table,
// which is never applied to a cell.
constexpr int16_t kWholeTableKind = 0x1000;
// The switches of a table look: the bits of its "val", or its attributes.
constexpr int16_t kLookFirstRow = 0x0020;
constexpr int16_t kLookLastRow = 0x0040;
constexpr int16_t kLookFirstColumn = 0x0080;
constexpr int16_t kLookLastColumn = 0x0100;
constexpr int16_t kLookNoRowBands = 0x0200;
constexpr int16_t kLookNoColumnBands = 0x0400;
// Sub-styles a table style keeps.
constexpr int32_t kMaxTableSubStyles = 8;
// Styles one chain holds: the named one and its 118 nearest ancestors.
constexpr int16_t kStyleStackSize = 119;

class TStyleList;

// One style of the sheet, a conditional sub-style of a table style, or the
// document defaults: complete format blocks and the style's texts (UTF-8, as
// the parser gives them; null while absent).
class TStyle : public CBase {
 public:
  // InitPage (Letter), InitRule and InitForm; the document defaults are
  // layered under a style when it is applied or delivered, not here.
  explicit TStyle(int16_t kind);
  ~TStyle() override;
  TStyle(const TStyle&) = delete;
  TStyle& operator=(const TStyle&) = delete;

  TStyleList* subStyles;  // owned, at most 8
  int16_t kind;           // conditional kind of a sub-style, else 0
  int16_t type;           // 2 paragraph, 3 character, 4 table, 5 numbering, else 0
  int16_t isDefault;
  Form form;
  char* styleId;
  char* name;
  char* basedOn;
  char* next;
  char* link;
  int32_t index;  // 1-based position in the sheet; 0 for sub-styles and the defaults
  int32_t uiPriority;
  uint32_t flags;   // the on/off style options
  NamedBits named;  // of its own blocks, as read

  // The paragraph block; its table record holds a table style's table, row
  // and default-cell properties. A rule is some 11 KB: until a style names
  // something of it, it reads the one block of InitRule that all such styles
  // share. The block read may end after its cells in use (BytesInUse): read
  // no further, copy it with CopyRuleOver.
  const Rule* GetRule() const;
  // The style's own block, whole: made from the shared one at the first call,
  // brought back to its whole size after KeepRule (kNoMemory when there is
  // no room).
  Rule* EditRule();
  // Ends an edit: the own block keeps only its bytes in use. Nothing when
  // there is none or it fails to shrink.
  void KeepRule();

  // The section block: until a style names something of it, it reads the
  // one block of InitPage (Letter) that all such styles share.
  const Page* GetPage() const;
  // The style's own block, made from the shared one at the first call
  // (kNoMemory when there is no room).
  Page* EditPage();
  // Runs read on a working copy of the page, which is also the style's own
  // while it runs (EditPage and GetPage give it); the style keeps a block of
  // its own only when read changed it.
  void ReadPage(const std::function<void(Page* page)>& read);

 private:
  Page* ownPage;        // heap block, or null while the shared one holds
  Rule* ownRule;        // heap block, or null while the shared one holds
  size_t ownRuleBytes;  // its size: sizeof(Rule), or its bytes in use once kept
};

// The conditional sub-styles of a table style, owned, in document order.
class TStyleList : public CArray {
 public:
  TStyleList();
  ~TStyleList() override;

  // 0 when taken over; when the list is full, its count (the caller keeps the style).
  virtual int32_t AddSubStyle(TStyle* style);
  // 0-based, unchecked.
  virtual TStyle* SubStyleAt(int32_t position);
  virtual TStyle* FindByKind(int16_t kind);
};

// The style sheet in document order, owned, and the document defaults, which
// no lookup finds and which are never delivered.
class TStylesArray : public CArray {
 public:
  TStylesArray();
  ~TStylesArray() override;

  // 1 when taken over (index set); 0 when a style of that id (case ignored) is
  // held already, and the caller keeps the style.
  virtual int16_t AddStyle(TStyle* style);
  // The first style of that id, case ignored; null for none and for null.
  virtual TStyle* FindById(const char* styleId);
  // The id of the first default style of the type, or null.
  virtual char* DefaultStyleId(int16_t type);
  // The 1-based index of FindById, or -1.
  virtual int32_t IndexOfId(const char* styleId);

  // The style at the 1-based index, unchecked.
  TStyle* At(int32_t index);
  // Puts the style first and numbers every style by its new position: the
  // one held at the 1-based position, or, for 0, a new one it takes over
  // (the caller keeps it when that fails).
  void PutFirst(int32_t position, TStyle* style);

  TStyle* defaults;

 private:
  CNameIndex ids;  // the positions of the styles by id
};

// A style chain: the named style first, then its ancestors. Never on the heap.
class TStyleStack : public CBase {
 public:
  TStyleStack();

  // 1 when pushed; 0 when the stack is full (nothing stored).
  virtual int16_t Push(TStyle* style);
  // The style pushed last, removed; null when empty.
  virtual TStyle* Pop();

  // The style and its w:basedOn ancestors, as far as they are stored: a style
  // already on the chain ends it (a loop), and so does a full stack.
  void Collect(TStylesArray* styles, TStyle* style);

  TStyle* entries[kStyleStackSize];
  int16_t count;
};

// --- Lists and numbering (OL_WordML_imp_lists.cpp).

// Member by member, the level text pointers included (not the texts).
ListOvr* CopyListOvr(ListOvr* dst, const ListOvr* src);

// Each held record owns its level texts until the tables are delivered; the
// ParamBlock owns them from then on.
class TListDef : public CBase {
 public:
  TListDef();
  ~TListDef() override;
  ListDef record;
  NamedBits levelNamed[kListLevels];  // of each level's blocks, as read
  int16_t hasListId;                  // 1 when the record's listId is the definition's own w:nsid (w:lsid)
  int16_t delivered;                  // 1 when the ParamBlock owns the record's levels
};

class TListOvr : public CBase {
 public:
  TListOvr();
  ~TListOvr() override;
  ListOvr record;
  int16_t delivered;  // 1 when the ParamBlock owns the record's levels
};

class TListPic : public CBase {
 public:
  TListPic();
  ~TListPic() override;
  TListPic(const TListPic&) = delete;
  TListPic& operator=(const TListPic&) = delete;
  CPicture* picture;  // owned; null for a bullet without picture
  int32_t listPicBulletId;
};

// The first record of each id, found in constant time.
class TIdIndex {
 public:
  TIdIndex();
  ~TIdIndex();
  TIdIndex(const TIdIndex&) = delete;
  TIdIndex& operator=(const TIdIndex&) = delete;

  // The record of the id, or null.
  void* Find(int32_t id) const;
  // Keeps the record unless one of the id is held; kNoMemory when the index
  // cannot grow.
  void Add(int32_t id, void* record);

 private:
  struct Slot {
    int32_t id;
    void* record;  // null: a free slot
  };
  Slot* slots;
  uint32_t room;  // 0 or a power of two
  uint32_t used;
};

// The list definitions, instances and picture bullets in reading order.
class TListDefsArray : public CBase {
 public:
  TListDefsArray();
  ~TListDefsArray() override;
  TListDefsArray(const TListDefsArray&) = delete;
  TListDefsArray& operator=(const TListDefsArray&) = delete;

  // 1 when taken over; 0 when an entry of the same id is held (the caller keeps it).
  virtual int32_t AddListDef(TListDef* definition);
  virtual int32_t AddListOvr(TListOvr* instance);
  virtual int32_t AddListPic(TListPic* bullet);
  virtual TListDef* FindListDef(int32_t id);
  virtual TListOvr* FindListOvr(int32_t id);
  virtual TListPic* FindListPic(int32_t id);
  // The definition the instance of that id uses, or null.
  virtual TListDef* FindListDefOfOvr(int32_t id);

  CArray* definitions;
  CArray* overrides;
  CArray* pictures;

 private:
  TIdIndex definitionIds;
  TIdIndex overrideIds;
  TIdIndex pictureIds;
};

// --- Format-block merging (sections, paragraphs, tables).

// The low 16 bits of a set of flag bits. Numbers read from a document are
// held to their fields with ClampTo instead.
inline int16_t Low16Bits(int32_t value) { return int16_t(uint16_t(uint32_t(value) & 0xFFFF)); }

// Copies every described field whose bit is set in the source's change mask
// and sets that bit in the destination's; both blocks begin with their mask.
// Fields described as not merged, and those of the bits in leftOut, are the
// caller's to merge.
void MergeMarkedFields(void* destination, const void* source, const FieldDesc* fields, size_t count,
                       uint64_t leftOut = 0);

// --- The table model (OL_WordML_imp_tables.cpp).

// The row definition of the row being read and the list of its cells.
class TTableRowsArray : public CArray {
 public:
  explicit TTableRowsArray(CWordMLImporter* owner);
  ~TTableRowsArray() override;

  virtual void AddCell(xmlNode* cell);
  // Clears the record (borders not given, white shadings, band sizes 1) and the list.
  virtual void ResetTableRecord();
  // Builds the record for the row (null outside a table) at its first item:
  // grid, table, row and cell properties; every cell of the row is listed,
  // the first 65 with an entry. Each later item of the same row only has the
  // table's style laid on its Rule and Form. Failures end the reading and are
  // not passed on.
  virtual void BeginRow(Rule* rule, Form* form, xmlNode* row);
  // Copies the record into the ParamBlock's Rule.
  virtual void EndRow();
  // Forgets the row and table read last, whose nodes are freed: the next
  // row is read whatever its address.
  void ForgetNodes();
  // Whether the cell ends before the next paragraph, and its row with it.
  virtual void IsCellEnd(xmlNode* cell, xmlNode* next, int16_t* cellEnds, int16_t* rowEnds);

  // The listed cell at the 1-based index, unchecked.
  xmlNode* At(int32_t index);

  CWordMLImporter* fOwner;
  Rows fRecord;
  bool fCleared = false;  // the record is as ResetTableRecord leaves it

 private:
  // What the table and row properties of the row read last lay on an item's
  // Rule and Form, read again for another item of that row.
  void LayTableStyle(Rule* rule, Form* form);

  xmlNode* fReadRow = nullptr;  // the row the record and the list were read for
  CArray fExceptions;           // that row's w:tblPrEx, in order
  Rows fDropped;                // takes what LayTableStyle reads into a record
  // The w:tblGrid and w:tblPr of the table read last, found once a table
  // rather than once a row.
  xmlNode* fGridTable = nullptr;
  xmlNode* fGridFirst = nullptr;
  xmlNode* fGrid = nullptr;
  xmlNode* fProperties = nullptr;
};

// One w:tr of the current table.
class TRow : public CBase {
 public:
  explicit TRow(xmlNode* row);
  ~TRow() override;

  virtual int16_t GetCellCount();
  // Position among the row's direct w:tc children from 0, or -1.
  virtual int16_t IndexOfCell(xmlNode* cell);

  xmlNode* fRowNode;
  int16_t fCellCount;

 private:
  // The cells by their index, listed when first asked for; the one found
  // last, since cells are asked for in turn.
  std::vector<xmlNode*> fCells;
  bool fCellsListed = false;
  size_t fLastCell = 0;
};

// The rows of the current w:tbl, for the position flags of its cells.
class TTable : public CArray {
 public:
  TTable();
  ~TTable() override;

  void RemoveAll() override;
  // Another table replaces the rows; a style gives its band sizes.
  virtual void SetTable(xmlNode* table, TStyle* style);
  // First and last row and cell, bands and corners (bits 0 to 11), 0 for a
  // cell that no row holds.
  virtual int32_t CellPositionFlags(xmlNode* cell);
  // The first w:trPr child of the row and w:tcPr of the cell, or null; the
  // last row's and cell's are remembered until another table is set.
  xmlNode* RowProperties(xmlNode* row);
  xmlNode* CellProperties(xmlNode* cell);

  TRow* At(int32_t index);

  xmlNode* fTableNode;
  int16_t fRowBandSize;
  int16_t fColBandSize;
  // The row (from 0) that held the cell asked for last: the cells of a row
  // are asked for in turn, so the search starts there.
  int32_t fLastRow;

 private:
  struct Remembered {
    xmlNode* holder;
    xmlNode* properties;
  };
  xmlNode* PropertiesOf(Remembered* last, xmlNode* holder, const char* name);
  Remembered fRow{}, fCell{};
};

// Cell position flags.
constexpr int32_t kFirstRowFlag = 0x1;
constexpr int32_t kLastRowFlag = 0x2;
constexpr int32_t kFirstCellFlag = 0x4;
constexpr int32_t kLastCellFlag = 0x8;
constexpr int32_t kOddRowBandFlag = 0x10;
constexpr int32_t kEvenRowBandFlag = 0x20;
constexpr int32_t kOddColumnBandFlag = 0x40;
constexpr int32_t kEvenColumnBandFlag = 0x80;
constexpr int32_t kTopRightFlag = 0x100;
constexpr int32_t kTopLeftFlag = 0x200;
constexpr int32_t kBottomRightFlag = 0x400;
constexpr int32_t kBottomLeftFlag = 0x800;

// --- Document properties and settings, and the Word 2003 file
// (OL_WordML_imp_word2003.cpp).

class CFile;

// A property element whose text fills one of the head's texts.
struct HeadText {
  const char* name;
  char (Head::*field)[128];
};

// Copies the element's text, in Latin-1, into a field of size bytes, cut to
// size - 1 bytes and NUL-terminated; no text leaves the field as it was.
void TextToField(const xmlNode* element, char* field, size_t size);

// Reads the settings that a .docx settings part and a Word 2003 w:docPr
// share into the head or the importer's note formats: 1 when the element is
// one of them, 0 otherwise. The flags whose element is absent-or-true set
// their value and never clear it; trackRevisions takes the value either way.
int16_t ReadSharedSetting(CWordMLImporter* importer, xmlNode* element, Head* head);

// Reads the Word 2003 XML file behind an open file object and parses it. At
// most 1 KiB is read first: a file whose first character (after a UTF-8
// byte-order mark and white space) is not '<', or that is larger than
// kMaxMemberSize, is refused with the code refusal before it is read whole:
// raised, or, with refused, answered there with a null result. Parsed
// without network access, DTD loading or entity substitution; a malformed
// file raises the parser's failure, a document without a root kNoMemory. The
// caller frees the document.
xmlDocPtr ParseWord2003File(CFile* file, int32_t refusal, int16_t* refused = nullptr);

// The steps both document starts take once the fonts, styles and lists are
// read: the default font placed, the numbering styles linked, the body's authors, the background, the
// document defaults, the first w:sectPr below the body into the Page, and the
// table-row and paragraph lists.
void FinishDocumentTables(CWordMLImporter* importer);
// Raises kTableFull when the document has more headers, footers, footnotes,
// endnotes, comments or text boxes than stories of a kind can be numbered:
// such a document is refused before any story is read.
void RefuseOverfullStories(CWordMLImporter* importer);
// The last step of both document starts: the item buffer and a control
// buffer of that many bytes, then the reply.
void MakeChunkBuffers(CWordMLImporter* importer, int32_t controlBytes);
