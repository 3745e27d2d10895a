// The WordprocessingML importer shared by the .docx package reader and the
// Word 2003 XML reader: the importer object with its request answers and its
// state, a group for each file that owns a part of it. Each group and the
// types it holds are declared beside their owner (OL_WordML_imp_WHAT.h).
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
#include <iterator>
#include <memory>

#include "foundation/OArray.h"
#include "model/OCommon.h"
#include "model/OFieldDescriptions.h"
#include "translators/OImporter.h"
#include "wordml/OL_WordML_imp_chunks.h"
#include "wordml/OL_WordML_imp_lists.h"
#include "wordml/OL_WordML_imp_paragraph_props.h"
#include "wordml/OL_WordML_imp_runs.h"
#include "wordml/OL_WordML_imp_stories.h"
#include "wordml/OL_WordML_imp_story_items.h"
#include "wordml/OL_WordML_imp_styles.h"
#include "wordml/OL_WordML_imp_tables.h"
#include "wordml/OL_WordML_imp_word2003.h"

struct BodyPieces;
struct NamedBits;
class GrowingText;
class ListLevels;
class TListDefsArray;
class TNode;
class TNodesArray;
class TParagraphsArray;
class TPicturesArray;
class TStyle;
class TStylesArray;
class TTable;
class TTableRowsArray;

struct ChunkDefaults;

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
  // names; a font that the font list leaves out, or one whose name is known
  // to hold symbols, then holds symbols.
  int32_t GetSymbolFontIndex(const char* name);
  // A run's text of a symbol font's private-use codes (U+F020 to U+F0FF)
  // makes its Latin fonts symbol fonts where their names are known to hold
  // symbols, whatever the font list says of them.
  void MarkSymbolFontsOfText(const char* text, size_t length);
  virtual void AddFont(const char* name);
  virtual void ReadFont(xmlNode* element);
  virtual void ReadFontTable(xmlNode* element);
  // Moves the default text font to the head of the font table, where the
  // writers take their default font: the document defaults' Latin font (a
  // theme font when they name one), else "Times New Roman" (added when no
  // record names it). Every record keeps its id, so "Symbol" stays the runs' and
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
  virtual void ReadSectionProperties(xmlNode* element, Page* page, TStyle* holder, int16_t reset);
  virtual void ReadParagraphProperties(xmlNode* element, Page* page, Rule* rule, Form* form, TStyle* holder,
                                       int16_t reset);
  virtual void ReadRunProperties(xmlNode* element, Form* form, TStyle* holder, int16_t reset);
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
  // The paragraph mark's own run properties (w:pPr/w:rPr), or null; read
  // into the Form of the chunk that holds the paragraph's end alone.
  xmlNode* MarkProperties(xmlNode* paragraph);
  void ApplyMarkProperties(xmlNode* paragraph);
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

  // --- The importer's state, a group for each file that owns a part of it:
  // each group is declared in its owner's header (named beside it), with the
  // files that read it. OL_WordML_imp.cpp makes and releases them all.

  DocumentTree fTree;          // wordml/OL_WordML_imp_story_items.h
  DocumentSettings fSettings;  // wordml/OL_WordML_imp_word2003.h
  StyleSheet fStyleSheet;      // wordml/OL_WordML_imp_styles.h
  ListTables fLists;           // wordml/OL_WordML_imp_lists.h
  StoryRoots fStoryRoots;      // wordml/OL_WordML_imp_stories.h
  StoryItems fStoryItems;      // wordml/OL_WordML_imp_story_items.h
  TableState fTables;          // wordml/OL_WordML_imp_tables.h
  ChunkCursor fChunkCursor;    // wordml/OL_WordML_imp_chunks.h
  ChunkBuffers fChunk;         // wordml/OL_WordML_imp_chunks.h

  // --- Run items and run text across chunks (OL_WordML_imp_runs.cpp).
  // The units a chunk may hold: 32767, or 16383 when the Form's language is
  // Arabic or Hebrew, whose copy-out may write a mark before every unit.
  int32_t ChunkLimit();
  // The units left in the chunk when reserve more must still fit.
  int32_t ItemRoom(int32_t reserve);
  // The one bounded append of a unit: 0 when the chunk is full.
  int16_t AppendItem(UniChar unit);
  // Converts up to length bytes of UTF-8 into the chunk, leaving reserve
  // units; quoted 1 (an address) writes '"' and '\' behind a '\' and '{' as
  // %7B, quoted 2 (a name) the first two alike and keeps '{'. Whole
  // characters only; returns the bytes taken, *complete 0 when the text did
  // not fit (a malformed sequence ends the text and counts as complete).
  int32_t AppendText(const char* text, int32_t length, int32_t reserve, int16_t quoted, int16_t* complete);
  // Adds the run's context and its content to the chunk, one piece a chunk: 1
  // when the run is done, 0 when it goes on in the next chunk (the run is then
  // taken again, and goes on where this chunk ended).
  int16_t ReadRunItems(xmlNode* run);
  // The one step machine of the fields of items (ItemField), a link's or a
  // simple field's. Before the element's first node that is no mark, one
  // chunk a call: the field's begin, its instruction, its separator; 1 when a
  // chunk was made. A link of one run's plain text, and a simple field that a
  // field run holds, are no fields of items: ReadRunContext gives them.
  int16_t OpenItemField(ItemField* open, xmlNode* run);
  // After the element's last node that is no mark: the field's end, in a
  // chunk of its own when the node's chunk holds items. 1 when the run is done.
  int16_t CloseItemField(ItemField* open, xmlNode* run);
  // CloseItemField of the simple field, then of the link: a simple field's
  // end stands inside a link's.
  int16_t CloseRunFields(xmlNode* run);
  // "HYPERLINK ", the quoted target and the anchor of the link.
  void AppendLinkInstruction(xmlNode* link);
  // A bookmark's name, its control characters as a text gives them.
  void AppendName(const char* name);

  RunTextState fRunText;  // wordml/OL_WordML_imp_runs.h
  OpenMarks fMarks;       // wordml/OL_WordML_imp_runs.h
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
  // Gives the page the side margins of a section that names none
  // (kUnstatedSideMargin) where it has no left or right margin of its own.
  void LayUnstatedMargins(Page* page) const;
  // Null until the story's first chunk; read by OL_WordML_imp_chunks.cpp,
  // reset by OL_WordML_imp.cpp at each story.
  std::unique_ptr<ChunkDefaults> fChunkDefaults;

  // --- Style and list lookups of the property readers (OL_WordML_imp_style_apply.cpp,
  // OL_WordML_imp_lists.cpp).
  // The stored style of that id (case ignored), or null; a table style's band
  // sizes are those of its rule's table record.
  TStyle* FindStyle(const char* styleId);
  // The style of that id and its ancestors, oldest first, without the
  // document defaults beneath them.
  void LayParagraphStyleChain(const char* styleId, Page* page, Rule* rule, Form* form);
  // What the table style of the chunk's row lays on a paragraph of its cell:
  // the table's style and the conditions shown at the cell. Nothing outside
  // a table.
  void LayCellTableStyle(Rule* rule, Form* form);
  // The default paragraph style's chain, without the defaults, into the Rule
  // and Form (OL_WordML_imp_defaults.cpp): laid again over a cell's paragraph
  // after its table's style.
  void LayDefaultParagraphStyle(Rule* rule, Form* form);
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
  void KeepLevelText(UniChar* text, TStyle* holder);
  void ReleaseLevelTexts();
  // A w:numPr (or Word 2003 w:listPr) into the Rule's Level (RuleBit::level).
  void ReadListReference(xmlNode* element, Rule* rule, TStyle* holder);

  HeldLevelTexts fHeldTexts;  // wordml/OL_WordML_imp_paragraph_props.h
};

// Makes the relationships of a package part current: they lie beside the part
// in the "_rels" folder of its own folder, and its targets resolve against that
// folder. The part name is relative to folder; one that resolves to no member
// leaves no relationships.
void LoadPartRelationships(const char* folder, const char* partName);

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

// The fields of a table by their bits: the positions in the table of the
// fields of bit n are order[first[n]] to order[first[n + 1] - 1]. inMask:
// every bit lies in the mask (0 to 63).
template <size_t N>
struct FieldsByBit {
  uint16_t order[N];
  uint16_t first[65];
  bool inMask;
};

template <size_t N>
constexpr FieldsByBit<N> GroupFieldsByBit(const FieldDesc (&fields)[N]) {
  FieldsByBit<N> groups{};
  groups.inMask = true;
  for (const FieldDesc& field : fields)
    if (field.bit < 0 || field.bit > 63) groups.inMask = false;
  uint16_t k = 0;
  for (int32_t bit = 0; bit < 64; bit++) {
    groups.first[bit] = k;
    for (size_t i = 0; i < N; i++)
      if (fields[i].bit == bit) groups.order[k++] = uint16_t(i);
  }
  groups.first[64] = k;
  return groups;
}

// MergeMarkedFields over fields grouped by GroupFieldsByBit, all in the mask:
// only the fields of the marked bits are visited.
void MergeMarkedGroups(void* destination, const void* source, const FieldDesc* fields, const uint16_t* order,
                       const uint16_t* first, uint64_t leftOut);

// MergeMarkedFields over one of the constant field tables, visiting only the
// fields of the bits the source marks.
template <const auto& kFields>
void MergeTableFields(void* destination, const void* source, uint64_t leftOut = 0) {
  static constexpr auto kGroups = GroupFieldsByBit(kFields);
  if constexpr (kGroups.inMask)
    MergeMarkedGroups(destination, source, kFields, kGroups.order, kGroups.first, leftOut);
  else
    MergeMarkedFields(destination, source, kFields, std::size(kFields), leftOut);
}
