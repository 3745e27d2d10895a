// The Nisus Writer importer row: classic Macintosh documents whose text is the
// data fork and whose fonts, format runs, rulers, footnotes and page layout are
// resources. It delivers the main story, one footnote story per footnote
// reference and empty header and footer stories, as 8-bit chunks of at most
// 255 bytes with their Form and Rule, and the document's Page.
//
// The file layer of this platform has no resource forks, so the row is never
// chosen by identification; the reader works wherever the file layer supplies
// the resources. Values are taken in the byte order the file layer hands them
// over. Held but not read: 'HFTX', 'HFRM', 'HRUL', 'INFO' and the pictures.
#pragma once

#include <cstdint>

#include "translators/OImporter.h"

// A fetched resource: its bytes in a heap block (null when not found) and their number.
struct ResourceBlock {
  void* data;
  uint32_t size;
};

// A place in the text: paragraph ends before it, blanks and tabs since the
// paragraph's start, other characters since the last of those. Positions
// compare field by field in this order.
struct NisusTextPosition {
  int32_t paragraph;
  int16_t word;
  int16_t character;
};
static_assert(sizeof(NisusTextPosition) == 8, "a text position as the format runs store it");

// One 'PICT' resource, in index order.
struct NisusPicture {
  void* data;
  int32_t size;
  int16_t id;
};

class CNisusWriterImporter : public CImporter {
 public:
  explicit CNisusWriterImporter(TranslatorDescriptor* descriptor);
  // Frees the read buffer, every resource fetched and the picture table.
  ~CNisusWriterImporter() override;

  // Fetches the resources and sets the document's Rule defaults and Page;
  // raises kNoMemory when 'FTAB', 'FRMT', 'RULE' or a whole 'PGLY' is missing.
  void BeginDocument() override;
  void BeginMainStory() override;
  // One empty story of each kind when 'HF  ' was found; none otherwise and
  // after that one.
  void BeginHeaderStory() override;
  void BeginFooterStory() override;
  // The next footnote of those referenced in the main text.
  void BeginFootnoteStory() override;
  void ReadNextChunk() override;

  // Writes the input file's name in the chunks' code page: the bytes written,
  // 0 for a name that converts to nothing (or not whole), -1 when it does not
  // fit in room (nothing written).
  virtual int16_t InsertDocumentName(uint8_t* destination, int16_t room);
  // Sets the Form from font entry fontIndex; the entry and its colour entry
  // (null when none), or nulls when fontIndex names no whole entry.
  virtual void ApplyFontEntry(const uint8_t** fontEntry, const uint8_t** colorEntry);
  virtual void NextFormatRun();
  virtual int16_t IsAtFormatChange();
  // Sets the Rule from the current ruler record, which it returns (null before the first).
  virtual void ApplyRuler(const uint8_t** rulerRecord);
  virtual void NextRuler();
  virtual int16_t IsAtRulerChange();
  virtual void SetSpecialKind(int32_t kind);
  virtual void PictureHook();
  virtual void ReadChunk();
  // The next byte of the story's text, or 3 at its end.
  virtual int16_t NextChar();
  virtual void UngetChar();
  virtual int16_t IsAtTextEnd();
  virtual int16_t IsInCurrentStory();
  virtual ColorRGB ColorOfIndex(int16_t colorIndex, const uint8_t* colorEntry);

  int32_t textPosition;
  int32_t windowStart;  // -1 when window holds nothing
  uint8_t* window;      // readBuffer, or the 'FNTX' data; not owned through this
  int32_t windowSize;
  int16_t windowFromFile;
  int32_t paragraphNumber;
  int16_t wordNumber;
  int16_t charInWord;
  int32_t textSize;
  int16_t pushedBack;
  int16_t fontIndex;
  NisusTextPosition nextFormatAt;  // paragraph -1: no further run
  int32_t rulerOffset;             // -1 before the first record
  int32_t nextRulerParagraph;      // -1: no further ruler
  int16_t formatIndex;
  uint8_t* readBuffer;
  ResourceBlock fontTable;
  ResourceBlock fontColors;
  ResourceBlock storyFormats;  // copies of the main or footnote blocks, not owned
  ResourceBlock storyRulers;
  ResourceBlock mainFormats;
  ResourceBlock mainRulers;
  ResourceBlock headerFooterText;
  ResourceBlock headerFooterFormats;
  ResourceBlock headerFooterRulers;
  ResourceBlock footnoteText;
  ResourceBlock footnoteFormats;
  ResourceBlock footnoteRulers;
  ResourceBlock headerFooterInfo;
  ResourceBlock pageLayout;
  ResourceBlock documentInfo;
  ResourceBlock footnoteTable;
  NisusPicture* pictureTable;  // null without 'PICT'
  int16_t pictureCount;
  int16_t footnoteCount;
  int16_t footnoteIndex;
  int16_t firstFootnote;
  int16_t headerStories;  // header stories begun, at most one
  int16_t footerStories;

 private:
  // Frees every resource block and the picture table.
  void ReleaseResources();
  // Starts the current story's walk of text, runs and rulers from its beginning.
  void ResetReading();
};

// 0x409 for every font number.
int16_t LanguageOfFont(int16_t fontNumber);
// A ruler's tab kind as the Tab's tabJust.
int16_t TabKindOf(int16_t tabKind);

CBaseTranslator* NewNisusWriterImporter(TranslatorDescriptor* descriptor);
