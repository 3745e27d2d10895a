// The Unicode target: the main story as UTF-16LE text behind a byte-order mark,
// with CR LF line ends. Bookmark names and field instructions (of field runs
// and of complex fields) are markup here, not text, and are left out. The
// exporter can also gather comment, footnote and listed stories and write them
// after the main story at the end of the document.
#pragma once

#include <cstdint>

#include "foundation/OArray.h"
#include "foundation/OFile.h"
#include "translators/OExporter.h"
#include "translators/OL_TEXT_exp.h"

// One chunk of at most 256 output units, the 16-bit counterpart of CBuffer.
class CUnicodeBuffer : public CChunkAttributes {
 public:
  CUnicodeBuffer();
  ~CUnicodeBuffer() override = default;

  virtual uint32_t GetStyleEnd();
  virtual UniChar* GetText();
  // The caller sees to the room.
  virtual void Append(UniChar unit);
  // Nothing to replace in an empty chunk.
  virtual void ReplaceLast(UniChar unit);

  UniChar units[kChunkRoom];
  uint32_t styleEnd;
};

// The writer of one story: maps the units of each run and keeps them in chunks
// until it is flushed.
class CUnicodeExtruder : public CBase {
 public:
  explicit CUnicodeExtruder(CFile* file);
  // Deletes the chunks still held, unwritten.
  ~CUnicodeExtruder() override;

  virtual void AddRun(const UniChar* units, int32_t count);
  // Writes and deletes every chunk; kNotOpen without a file.
  virtual void Flush();
  virtual void WriteUnits(const UniChar* units, int32_t count);
  virtual void NewBuffer();
  virtual void AppendUnit(UniChar unit);
  virtual int16_t ParagraphEnded();

  CUnicodeBuffer* current;
  CArray* buffers;  // owned, with its chunks
  CFile* file;      // the exporter base's
  int16_t paragraphEnded;
  CFieldInstructions fields;
};

class CUnicodeExporter : public CExporter {
 public:
  explicit CUnicodeExporter(TranslatorDescriptor* descriptor);
  // Deletes every writer it still holds, unwritten.
  ~CUnicodeExporter() override;

  void BeginDocument() override;
  void BeginCommentStory() override;
  void BeginFootnoteStory() override;
  void BeginMainStory() override;
  void WriteRun() override;
  void EndCommentStory() override;
  void EndFootnoteStory() override;
  void EndMainStory() override;
  void EndDocument() override;

  // Operations of their own, which no request reaches.
  virtual void BeginPlainStory1();
  virtual void BeginPlainStory2();
  virtual void BeginPlainStory3();
  virtual void BeginPlainStory4();
  virtual void BeginListedStory1();
  virtual void BeginListedStory2();
  virtual void BeginListedStory3();
  virtual void BeginListedStory4();
  virtual void FlushStory1();
  virtual void FlushStory2();
  virtual void FlushStory3();
  virtual void FlushStory4();
  virtual void DropStory1();
  virtual void DropStory2();
  virtual void DropStory3();
  virtual void DropStory4();

  // The main story's writer or a plain story's (owned here), a gathered one
  // (owned by its list), or null.
  CUnicodeExtruder* current;
  CArray* listedStories;  // owned, with its writers; made on first use
  CArray* footnotes;
  CArray* comments;
  int16_t gathered;  // 1 while current belongs to a list

 private:
  // current := a new writer that no list holds.
  void BeginPlainStory();
  // current := a new writer at the end of *list, made when there is none.
  void BeginGatheredStory(CArray** list);
  // Writes the current plain writer and deletes it; a gathered one stays in its list.
  void FlushCurrent();
  // current := null; the story stays in its list.
  void EndGatheredStory();
  // current := null; a writer that no list holds is deleted unwritten.
  void ReleaseCurrent();
  // Writes and deletes the writers of one list, first to last.
  void WriteList(CArray* list);
};

CBaseTranslator* NewUnicodeExporter(TranslatorDescriptor* descriptor);
