// The RTF target: CRTFExporter answers the export engine's requests and holds
// every story in a CRTFExtruder until its place comes; the extruders turn their
// buffered runs into calls of CRTFFile, the RTF syntax writer, which streams
// the main text into a private body file and, at the end, writes the document
// header into the output file and copies the body behind it. The exporter and
// the story buffers are declared in OL_RTF_exp_exporter.h and OL_RTF_exp_buffers.h.
//
// Document text reaches RTF only through CRTFFile::WriteText (story text) and
// CRTFName (names and other texts inside control groups), so a document can
// never open or close a group of its own. CRTFFile counts the groups it opens
// and closes on each target.
//
// Shared buffer: CRTFFile::FormatNumber gives one static text for all writers,
// valid until its next call.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/OAlloc.h"
#include "foundation/OArray.h"
#include "foundation/OFile.h"
#include "foundation/OStrings.h"
#include "foundation/OUnicode.h"
#include "model/OCommon.h"
#include "translators/OExporter.h"

struct CommentHeader;

// The forms a story keeps at hand for its next buffers.
constexpr int16_t kRTFRecentForms = 4;
// The formatting buffer of CRTFFile::Write (longer texts go to the heap) and
// the block in which the body is copied.
constexpr int32_t kRTFFormatRoom = 2048;
constexpr int32_t kRTFCopyBlock = 0x100000;
// The block in which WriteText gathers a text's RTF.
constexpr int32_t kRTFTextBlock = 4096;

// The length of a text within its field's width.
inline size_t FieldLength(const char* text, size_t width) { return strnlen(text, width); }

// Whether CRTFFile::WritePicture writes a group for a picture of that kind.
bool HasRtfPictureWord(int16_t kind);

// Holds a heap text and frees it, also when a write fails.
struct HeapText {
  char* text = nullptr;
  ~HeapText() { FreeAndNull(&text, __LINE__, "OL_RTF(exp)"); }
  const char* Get() const { return text ? text : ""; }
};

// Write targets of CRTFFile (its target field): anything but kRTFOutput is the body.
constexpr int16_t kRTFBody = 0;
constexpr int16_t kRTFOutput = 1;

// A UTF-16 to code-page converter that writes its results as RTF.
class CRTFUnicode : public CUnicode {
 public:
  explicit CRTFUnicode(TextEncoding encoding);

  // Each writes at most capacity - 1 bytes and a NUL, and gives the bytes before it.
  // \'hh of the byte; the byte itself when the capacity is 4 or less.
  virtual int16_t ByteToRTF(uint8_t byte, char* output, uint32_t capacity);
  // [\ucK]\uN, K as four digits when fallbackCount is not 0; 0 when it does not fit.
  virtual int16_t UnicodeToRTF(uint16_t unit, char* output, uint32_t capacity, int16_t fallbackCount);
  // One unit (byteLength 2) as RTF text; *state is the fallback count in force.
  virtual int16_t CharToRTF(const UniChar* unit, int32_t byteLength, char* output, uint32_t capacity,
                            int16_t* state);

 private:
  // The printable ASCII units that this code page was seen to take as their
  // own byte, shared by every converter of it; null when none is kept.
  std::bitset<128>* takenAscii;
};

// Document text as RTF text for a %s of CRTFFile::Write: UTF-16 made UTF-8,
// escaped by AppendEscapedText, and with semicolonEnds 1 each ';' as \'3b,
// for entries that a ';' ends. The text lives as long as the object.
class CRTFName : public CBase {
 public:
  // The first length bytes of UTF-8 text, never past a NUL.
  CRTFName(const char* utf8, size_t length, int16_t semicolonEnds);
  CRTFName(const UniChar* units, int32_t count, int16_t semicolonEnds);
  ~CRTFName() override;
  CRTFName(const CRTFName&) = delete;
  CRTFName& operator=(const CRTFName&) = delete;

  const char* Text() const { return text ? text : ""; }

 private:
  void Escape(const char* utf8, size_t length, int16_t semicolonEnds);

  char* text;  // heap block, owned; null for the empty text
};

// The instances of the lists that numbered paragraphs refer to, as the
// source numbers them: an instance with level overrides restarts its
// definition's numbering at its first paragraph, in a list of its own, and the
// definition's later paragraphs, of whatever instance, number on in it
// (OL_RTF_exp_lists.cpp).
class CRTFListFlow : public CBase {
 public:
  explicit CRTFListFlow(ParamBlock* block);
  ~CRTFListFlow() override;
  CRTFListFlow(const CRTFListFlow&) = delete;
  CRTFListFlow& operator=(const CRTFListFlow&) = delete;

  // The instance that the next paragraph of instance ls is written in.
  int32_t InstanceFor(int32_t ls);

  // Reads each style of the style table once, at the first call (which
  // replaces the table's shared record), for StyleNumbered.
  void ReadStyles();
  // 1 when the style at that 1-based place of the style table, or a style it
  // is based on, is numbered; 0 for every other place. Reads the styles first.
  int16_t StyleNumbered(int32_t position);

 private:
  ParamBlock* paramBlock;
  int32_t* current = nullptr;   // by definition: the restarting instance begun last, 0 for none
  uint8_t* begun = nullptr;     // by instance: 1 once its first paragraph is written
  uint8_t* numbered = nullptr;  // by style place - 1: 1 when numbered through its chain
  int32_t styleCount = -1;      // the places in numbered; -1 until the styles are read
};

// The RTF syntax writer.
class CRTFSharedForm;
class CRTFSharedRule;

// The header text that one shared record of the buffers wrote last, held
// with the record so that it is written again for the next buffers of that
// record instead of being formatted again.
template <typename Shared>
struct RTFHeaderMemo {
  Shared* record = nullptr;  // held while its text is kept
  std::string text;
  // What the text does to the group count written after a byte that escapes
  // nothing: the groups it opens less those it closes, and whether its last
  // byte is an unpaired backslash.
  int32_t groups = 0;
  int16_t escapeAfter = 0;
};

// The fields of one story that are open: begun, with a result begun, and
// whether the group of the item written last stays open for the field's text.
// Held by CRTFExtruder (Flush, CloseFields); CRTFFile::WriteSpecialCharacter
// and CloseIfPending move it. All 0 when nothing is open.
struct RTFFieldNesting {
  int16_t fieldDepth = 0;
  int16_t resultDepth = 0;
  int16_t fieldOpen = 0;
  int16_t resultOpen = 0;  // cleared at every field end
};

class CRTFFile : public CBase {
 public:
  // Creates and opens the body file (a temporary "ktemp_%04d"); raises on failure.
  CRTFFile(ParamBlock* block, CFile* outputFile);
  // Closes and deletes the body file; output is left alone.
  ~CRTFFile() override;
  CRTFFile(const CRTFFile&) = delete;
  CRTFFile& operator=(const CRTFFile&) = delete;

  // "" for -1, else the decimal value; the shared static text.
  virtual const char* FormatNumber(int16_t value);
  // Formatted text to the current target; a text of any length is written whole.
  virtual void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // UTF-16 units as RTF text in the code page of encoding.
  virtual void WriteText(const UniChar* units, int32_t count, int32_t encoding);
  virtual void WriteBytes(const void* bytes, int32_t count);
  // Switches to the output file for good and writes the opening line.
  virtual void WriteHeaderStart();
  virtual void WriteDocumentEnd();
  // The font, colour and revision author tables; an empty table writes no group.
  virtual void WriteFontTable();
  virtual void WriteColorTable();
  virtual void WriteRevisionTable();
  // The style sheet; nothing for an empty style table.
  virtual void WriteStyleSheet();
  // The list table and the list override table, both always.
  virtual void WriteListTables();
  // The information group: texts of the head, times, statistics, the comment.
  virtual void WriteInfo(const Head* head);
  // The document background text, when the block has one.
  virtual void WriteExtraHeader();
  // The document and note properties, then the first section (break kind 0).
  virtual void WriteDocumentProperties(const Page* page, const Head* head);
  // The footnote and endnote words: document form with documentFlag 1,
  // section form with 0.
  virtual void WriteNoteProperties(const Page* page, int16_t documentFlag);
  virtual void ReservedHook16();
  // Appends the whole body file to the output file.
  virtual void CopyBody();
  // --- Pictures, shapes and fields (OL_RTF_exp_pictures.cpp, OL_RTF_exp_fields.cpp).
  // A picture item's picture: its shape text when it has one, else its
  // picture group; then CR LF. Nothing for null.
  virtual void WritePictureObject(CPicture* picture);
  // offset is a "UUTT8SS" within the first length bytes of text: writes the
  // text box named up to "VV9WW" (none when it is being written already) and
  // gives the position after that end marker, or offset when none follows.
  virtual int32_t WriteGraphicReference(const char* text, int32_t length, int32_t offset);
  // One "{\pict" group; nothing for a kind that RTF has no word for.
  virtual void WritePicture(CPicture* picture, int16_t kind);
  // The shape text with the picture group at its picture property and each
  // text-box reference replaced by the text box.
  virtual void WriteShapePicture(CPicture* picture);
  // A document-information field of that kind; nothing for another kind.
  virtual void WriteSimpleField(int16_t kind);
  // A whole field from the text of one field run: the instruction, '{', the
  // result, both written as document text. A text without '{' continues a
  // result and is written as plain text; so is the result of an instruction of
  // 2 units or fewer.
  virtual void WriteField(const Form* form, const UniChar* text, int32_t length);
  // WriteField without the two braces that close the result and the field: 1
  // when it opened a field, 0 when it wrote the text alone.
  int16_t OpenField(const Form* form, const UniChar* text, int32_t length);
  // A start (kBookmarkStart) or end (kBookmarkEnd) of the named bookmark;
  // nothing for a name shorter than 2 units.
  virtual void WriteBookmark(const UniChar* name, int16_t length, int16_t kind);
  // One section definition, its headers and footers included; break kind 0
  // for the first section, else the kind of the break item.
  virtual void WriteSection(const Page* page, int16_t breakKind);
  virtual void ReservedHook26();
  // The group of a comment, footnote or endnote story: 1 when one was opened.
  virtual int16_t OpenNoteGroup(int16_t storyKind);
  // The group of a comment: the author's initials and name, the comment's
  // mark, its reference to the identifier its range names and its date.
  virtual int16_t OpenCommentGroup(const CommentHeader& comment);
  virtual void CloseNoteGroup();
  // The paragraph header: with continuation 0 the list text, "\pard", "\intbl"
  // and the style, then every property of the rule and the blank.
  virtual void WriteParagraphProperties(const Rule* rule, int16_t continuation);
  virtual void ReservedHook30();
  // The run header: with continuation 0 the run's group (or its annotation) and
  // its character style, then every property but the defaults, and the blank.
  virtual void WriteCharacterProperties(const Form* form, int16_t continuation);
  // The paragraph and run headers (continuation 0) of a buffer's shared
  // records. What they write follows from the record and the document's
  // tables alone, so a record written lately is written again from its kept
  // text; a paragraph in a list, whose numbering moves on, and a form with a
  // picture are always written the long way.
  void WriteParagraphHeader(CRTFSharedRule* shared);
  void WriteRunHeader(CRTFSharedForm* shared);
  // WriteParagraphHeader then WriteRunHeader: the pair written last, when
  // both are still written from their kept texts, goes out in one write.
  void WriteHeaders(CRTFSharedRule* rule, CRTFSharedForm* form);
  // Closes the run's group unless a field group has just been opened.
  virtual void CloseIfPending(int16_t fieldDepth, int16_t* fieldOpen);
  // The row definition of a table row, "\trowd" to the blank after the
  // last "\cellx", written once before the row's end; with last 1 (the row's
  // end) rowCounter grows by 1 (OL_RTF_exp_tables.cpp).
  virtual void WriteTableRow(const Rows* rows, int16_t last);
  // Borders, frames, shading and revision marks: what follows the word that the
  // caller chose. Nothing is written for a border of type 0 or -1.
  virtual void WriteBorder(const Border* border);
  virtual void WriteArtBorder(const Border* border, int16_t art);
  virtual void WriteFrame(const Frame* frame);
  virtual void WriteParagraphShading(const Shading* shading);
  virtual void WriteListReference(const Level* level);
  // \\ls0 for a paragraph in no list whose paragraph style, or a style that
  // one is based on, is numbered, so that a reader does not number it through
  // its style; nothing otherwise.
  virtual void WriteListRemoval(const Rule* rule);
  virtual void WriteCellShading(const Shading* shading);
  virtual void WriteCharacterShading(const Shading* shading);
  virtual void WriteRevisionMarks(const Revision* revision);
  virtual int16_t CharsetOfLanguage(int16_t language, int16_t fontId);
  // The colour's 1-based place in the colour table; -1 for the automatic colour
  // and for a colour the table lacks. Written through FormatNumber.
  virtual int32_t ColorIndex(ColorRGB color);
  // The fontRTFNumber of the font of that id; 0, the default font, when none has it.
  virtual int16_t FontNumberOfForm(int16_t language, int16_t fontId);
  // 1 when the unit is to be written as text, else the length of the word
  // written or 0. The nesting is that of the story being written.
  virtual int16_t WriteSpecialCharacter(UniChar unit, const Form* form, const Rule* rule,
                                        RTFFieldNesting* nesting);
  virtual int16_t IsFirstIndex(const Rows* rows, int32_t index);
  virtual int16_t IsFirstIndexB(const Rows* rows, int32_t index);
  virtual int16_t IsLastRow(const Rows* rows, int32_t index);
  virtual int16_t IsLastCell(const Rows* rows, int32_t index);

  // Groups opened and not yet closed on a target (kRTFBody or kRTFOutput); the
  // body's count moves to the output with CopyBody.
  int32_t OpenGroups(int16_t which) const { return openGroups[which == kRTFOutput ? 1 : 0]; }
  // The body file, for tests of its life.
  CFile* BodyFile() const { return body; }

  ParamBlock* paramBlock;
  CFile* output;
  CFile* body;
  int16_t target;
  // The bytes written so far, to the body and the output together.
  uint64_t bytesWritten = 0;
  int32_t rowCounter;
  // The paragraph format that the stories' buffers took last, held here so
  // that the many stories of one format (notes, comments) share it.
  CRTFSharedRule* lastRule = nullptr;
  // Likewise the character formats of the buffers that the stories made
  // last, latest first (never one with a picture): the notes of a document
  // alternate between their marks and their text.
  CRTFSharedForm* lastForms[kRTFRecentForms] = {};
  // Made at the first numbered paragraph, or the first that leaves a list.
  CRTFListFlow* listFlow = nullptr;
  // listFlow, made when there is none yet.
  CRTFListFlow* ListFlow();

 private:
  void WriteFormFieldGroup(const Form* form);
  void CountGroups(const char* bytes, int32_t count);
  // Writes bytes whose effect on the count CountGroups gave as groups and
  // escapeAfter when it started with no escape pending.
  void WriteCounted(const char* bytes, int32_t count, int32_t groups, int16_t escapeAfter);
  // Writes shared's text from memos when one holds it (that one becomes the
  // first), else by write(), whose bytes then become the first memo's text.
  template <typename Shared, typename Writer>
  void WriteRemembered(RTFHeaderMemo<Shared>* memos, int16_t count, Shared* shared, Writer write);

  int32_t openGroups[2];     // body, output
  int16_t escapePending[2];  // the last byte written there was an unpaired backslash
  // While a header is written the long way, every byte written also goes here.
  std::string* captured = nullptr;
  RTFHeaderMemo<CRTFSharedRule> paragraphMemo;
  // Latest first, as the stories' recent forms.
  RTFHeaderMemo<CRTFSharedForm> runMemos[kRTFRecentForms];
  // The two kept texts of the pair of records WriteHeaders wrote last, one
  // after the other; both records held.
  RTFHeaderMemo<CRTFSharedRule> pairMemo;
  CRTFSharedForm* pairForm = nullptr;
  // Headers and footers being written by WriteSection. A section break inside
  // one of them writes a definition without headers and footers, so that a
  // story is never written again from inside itself.
  int16_t sectionStoriesDepth = 0;
  // Text boxes being written inside their shapes by WriteGraphicReference. A
  // reader keeps no note inside a shape's text: the note references met there
  // (the item and its txtData) wait, in order, for the end of the outermost
  // shape, where WriteHeldNotes writes each note with its mark.
  struct HeldNoteReference {
    UniChar unit;
    int32_t txtData;
  };
  int16_t textBoxDepth = 0;
  std::vector<HeldNoteReference> heldNoteReferences;
  // The mark, when shown, and the note of a footnote or endnote reference.
  void WriteNoteReference(UniChar unit, int32_t txtData);
  void WriteHeldNotes();
};

// The words of the fields whose change bits are set, for the style sheet, the
// list tables and the list text: no group, no defaults left out, no blank.
// Constructing one with write 1 writes them.
class WriteCharacterPropertiesByMask {
 public:
  WriteCharacterPropertiesByMask(CRTFFile* file, const Form* form, int16_t write = 1);

  void WriteAll();
  void WriteNothing();
  void WriteLanguages();
  void WriteFont();
  void WriteSize();
  void WriteSizeCs();
  void WriteFace();
  void WriteRate();
  void WriteBase();
  void WriteFore();
  void WriteBack();
  void WriteKern();
  void WriteFill();
  void WriteShading();
  void WriteBorder();
  void WriteSpacing();
  void WriteUnderline();
  void WriteBlinking();
  void WriteNoProof();
  void WriteRevision();

  CRTFFile* file;
  const Form* form;
  // The context of the words written: right to left after the languages of
  // a right-to-left language, left to right before any.
  bool rightToLeft = false;
};

class WriteParagraphPropertiesByMask {
 public:
  WriteParagraphPropertiesByMask(CRTFFile* file, const Rule* rule, int16_t write = 1);

  void WriteAll();
  void WriteNothing();
  void WriteDirection();
  void WriteJustification();
  void WriteIndentLeft();
  void WriteIndentLeftCh();
  void WriteIndentFirst();
  void WriteIndentFirstCh();
  void WriteIndentRight();
  void WriteIndentRightCh();
  void WriteIndentHanging();
  void WriteIndentHangingCh();
  void WriteLeading();
  void WriteSpaceBefore();
  void WriteSpaceAfter();
  void WriteInTable();
  void WriteBox();
  void WriteOutline();
  void WriteKeep();
  void WriteShading();
  void WriteBorderTop();
  void WriteBorderLeft();
  void WriteBorderBottom();
  void WriteBorderRight();
  void WriteBorderBetween();
  void WriteFrame();
  void WriteLevel();
  void WriteTabs();
  // "\tsrowd" and the table-style words of the rule's Rows (OL_RTF_exp_tables.cpp).
  void WriteTableStyleRow();

  CRTFFile* file;
  const Rule* rule;
};

// A run's Form or Rule as the buffers hold it: one record for every buffer
// that has the same one, freed with the last buffer that holds it.
class CRTFSharedForm : public CBase {
 public:
  // Duplicates the form; the record owns its picture.
  explicit CRTFSharedForm(const Form* source);
  ~CRTFSharedForm() override;

  Form form;
  int32_t holders;
};

class CRTFSharedRule : public CBase {
 public:
  explicit CRTFSharedRule(const Rule* source);
  ~CRTFSharedRule() override;

  Rule rule;
  int32_t holders;
};

// One more holder of a shared record; Release drops one and disposes the
// record (the pointer becomes null) when it was the last.
template <typename Shared>
Shared* Hold(Shared* shared) {
  shared->holders++;
  return shared;
}

template <typename Shared>
void Release(Shared** shared) {
  if (*shared && --(*shared)->holders <= 0) Dispose(shared);
  *shared = nullptr;
}
