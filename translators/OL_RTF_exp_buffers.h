// The RTF target's story buffers: CRTFExtruder holds one story as buffered runs
// (CRTFBuffer) with its embedding levels and open bookmarks until it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/OArray.h"
#include "model/OStory.h"
#include "translators/OL_RTF_exp.h"

// Units of one story buffer, and of the embedding stack.
constexpr int16_t kRTFBufferUnits = 256;
// The emptied buffers a story keeps for its next ones.
constexpr int16_t kRTFSpareBuffers = 4;
constexpr int16_t kRTFStackLevels = 2048;

// One buffered run of at most 256 units with its formats, which it shares
// with the other buffers of the same formats.
class CRTFBuffer : public CBase {
 public:
  // Holds both formats until it is disposed.
  CRTFBuffer(int16_t reversedFlag, CRTFSharedForm* sharedForm, CRTFSharedRule* sharedRule);
  ~CRTFBuffer() override;
  CRTFBuffer(const CRTFBuffer&) = delete;
  CRTFBuffer& operator=(const CRTFBuffer&) = delete;

  virtual int16_t GetLength();
  virtual Form* GetForm();
  virtual Rule* GetRule();
  virtual int16_t IsReversed();
  virtual CPicture* GetPicture();
  virtual UniChar* GetText();
  // The caller guarantees room.
  virtual void AppendUnit(UniChar unit);
  virtual void SetLastUnit(UniChar unit);
  // Empty, holding no formats, as a story keeps it for its next buffer.
  void Empty();
  // An emptied buffer begun again, as the constructor begins one.
  void Refill(int16_t reversedFlag, CRTFSharedForm* sharedForm, CRTFSharedRule* sharedRule);

  CRTFSharedForm* form;
  CRTFSharedRule* rule;
  int16_t length;
  int16_t reversed;
  std::u16string text;  // at most kRTFBufferUnits units, as many as were appended
  int32_t run;          // the story's count of runs taken when the buffer began: its run
};

// The right-to-left embedding levels of a story. Pushes past its 2048 levels
// are counted, not stored, and are popped first. The levels take room only
// as they are pushed: most stories, held by the thousand, push none.
class CRTFStack : public CBase {
 public:
  CRTFStack();

  void Push(int16_t value);
  // The top level; 0 when empty.
  int16_t Pop();

  int16_t depth;
  int32_t overflow;
  std::vector<int16_t> levels;  // at most kRTFStackLevels, the first depth in use
};

// The open bookmarks of a story, latest last: an end finds the latest start of
// its name, or the latest of all, without a walk over the others. Takes no
// room until a bookmark opens.
class CRTFOpenBookmarks {
 public:
  void Open(const UniChar* name, int16_t length);
  // Closes the latest open bookmark of that name, or with a null name the
  // latest of all, its name into *closed; false when there is none.
  bool Close(const UniChar* name, int16_t length, std::u16string* closed);
  void Clear();

 private:
  struct Start {
    std::u16string name;
    bool open;
  };
  // The starts, latest last; one that is closed stays until every later one
  // is closed too.
  std::vector<Start> fStarts;
  // The places in fStarts of the open bookmarks of each name, latest last.
  std::unordered_map<std::u16string, std::vector<size_t>> fByName;
};

// One story between its delivery and its writing.
class CRTFExtruder : public CBase {
 public:
  // The story kind is the request being handled (ParamBlock.request).
  CRTFExtruder(CRTFFile* file, ParamBlock* block);
  // Closes the note group when one is open.
  ~CRTFExtruder() override;
  CRTFExtruder(const CRTFExtruder&) = delete;
  CRTFExtruder& operator=(const CRTFExtruder&) = delete;

  virtual void TakeRun();
  // Writes every buffer; with freeBuffers 1 they are released, with 0 kept so
  // that the story can be written again.
  virtual void Flush(int16_t freeBuffers);
  virtual void AppendRunText();
  virtual int16_t IsNumberChar(UniChar unit);
  virtual int16_t IsNumberContinuation(UniChar unit, UniChar next, int16_t previous, int16_t rightToLeft);
  virtual void NewBuffer(int16_t reversedFlag);
  virtual void AppendChar(UniChar unit);
  // Units beyond one buffer's room continue in new buffers.
  virtual void AppendChars(const UniChar* units, int32_t count);
  virtual void WriteBufferText(CRTFBuffer* buffer);
  virtual int16_t HasPendingContent();
  // The shared records of the request block's form and rule for a new buffer
  // of the run being taken: the ones given last while they stay the same, so
  // that the runs of a paragraph hold one Rule and the few forms it
  // alternates between are held once.
  CRTFSharedForm* SharedForm();
  CRTFSharedRule* SharedRule();

  // Opens the group of a story other than the main one: 1 when one was opened.
  virtual int16_t OpenGroup();
  // Ends the story's writing: every open field closed, the field state cleared.
  void CloseFields();
  // The working formats: the form, a plain copy of the buffer Flush writes
  // when a field is written from it (it owns no picture), and the page taken
  // from the request block at the first run after a section break (read only
  // by Flush after such a copy). Made, zeroed, when first used.
  struct WorkingFormats {
    Form form;
    Page page;
  };
  WorkingFormats& Working();
  // Lets go of the working formats: a story other than the main one needs
  // them only while it is written, and thousands of them may wait to be
  // written.
  void Rest();
  bool HoldsWorkingFormats() const { return working != nullptr; }
  // Writes the field of the run whose first buffer is at index, from the text
  // of all its buffers but a closing break item, and the pieces of its result
  // that later field-run buffers hold; gives the index of its last buffer
  // written (OL_RTF_exp_fields.cpp).
  int32_t WriteFieldRun(int32_t index);
  // Starts the bookmark that the run whose first buffer is at index names
  // with the text of all its buffers; gives the index of its last buffer
  // (OL_RTF_exp_fields.cpp).
  int32_t StartBookmarkRun(int32_t index);
  // Ends the bookmark that the end run whose first buffer is at index names,
  // or the latest one when its text is the end mark alone; gives the index of
  // its last buffer (OL_RTF_exp_fields.cpp).
  int32_t EndBookmarkRun(int32_t index);
  int32_t BufferCount() { return buffers->GetCount(); }
  CRTFBuffer* BufferAt(int32_t index) { return PointerAt<CRTFBuffer>(buffers, index); }

  ParamBlock* paramBlock;
  CRTFBuffer* current;
  CRTFStack* embeddings;
  CRTFFile* rtfFile;
  CArray* buffers;
  int16_t pending;
  int16_t groupOpen;
  RTFFieldNesting fieldNesting;
  int16_t storyKind;
  int16_t inCell;
  int16_t sectionPending;
  int16_t sectionBreak;
  int16_t level;
  int16_t bufferNumber;
  int16_t charNumber;
  int32_t runCount;  // runs taken
  CRTFOpenBookmarks bookmarks;
  // The records SharedForm and SharedRule gave last, held by the story too;
  // the forms latest first. A form with a picture is never among them.
  CRTFSharedForm* recentForms[kRTFRecentForms];
  CRTFSharedRule* recentRule;

 private:
  // A written buffer, emptied and kept for the next NewBuffer while there is
  // room among the spares, else disposed.
  void Recycle(CRTFBuffer* buffer);
  void StartBookmark(const UniChar* name, int16_t length);
  // Ends the open bookmark of that name (the latest one with a null name).
  void EndBookmark(const UniChar* name = nullptr, int16_t length = 0);

  std::unique_ptr<WorkingFormats> working;  // see Working
  // Whether the first of recentForms, and recentRule, were given for the
  // last run taken (formGiven, ruleGiven), and so, when the request block
  // keeps that run's formats, for the run being taken (formKept, ruleKept).
  bool formGiven = false;
  bool ruleGiven = false;
  bool formKept = false;
  bool ruleKept = false;
  // The main story is written paragraph by paragraph: its buffers are made
  // again from these.
  CRTFBuffer* spares[kRTFSpareBuffers] = {};
  int16_t spareCount = 0;
};

// A comment story: its author, identifier, date and initials, which its group
// names before and at its start.
class CRTFComment : public CRTFExtruder {
 public:
  CRTFComment(CRTFFile* file, ParamBlock* block);
  int16_t OpenGroup() override;

  CommentHeader comment;
};

// A header or footer story: its kind (0 first page, 1 default or odd, 2 even)
// and the section it belongs to.
class CRTFHdrFtr : public CRTFExtruder {
 public:
  CRTFHdrFtr(CRTFFile* file, ParamBlock* block);

  // Writes the story and keeps it, for another writing: Flush(0) over its
  // own buffers, or over those of the story it repeats.
  void WriteHeld();
  // Whether the two stories hold buffers that write alike: the same texts in
  // the same pieces with formats that write alike, pictures of the same
  // bytes and shape text among them.
  bool SameBuffers(CRTFHdrFtr* other);
  // Whether other (may be null) writes what this story writes: the two are
  // one, repeat one, or hold buffers that write alike.
  bool WritesAlike(CRTFHdrFtr* other);
  // Lets go of its buffers and writes those of other, which holds the same
  // and outlives it, from now on.
  void Repeat(CRTFHdrFtr* other);

  int32_t kind;
  int32_t section;
  CRTFHdrFtr* repeats = nullptr;  // the story whose buffers it writes, or null; not owned
  // Of a story that writes its own buffers: whether they were written, and
  // the bytes of that first group.
  bool writtenOnce = false;
  uint64_t writtenSize = 0;
};

// A text-box story, found by its name.
class CRTFGraphic : public CRTFExtruder {
 public:
  CRTFGraphic(CRTFFile* file, ParamBlock* block);
  ~CRTFGraphic() override;

  char* name;       // heap text, owned
  int16_t writing;  // 1 while the story is being written, so that it never holds itself
};

// A footnote or endnote story whose type is a separator (kSeparatorNote,
// kContinuationSeparatorNote): written once, in the group of its word
// ("ftnsep", "ftnsepc", "aftnsep", "aftnsepc") among the document properties.
class CRTFSeparator : public CRTFExtruder {
 public:
  CRTFSeparator(CRTFFile* file, ParamBlock* block);
  int16_t OpenGroup() override;

  // 0 footnotes, 1 endnotes; 0 the separator, 1 the continuation separator.
  int16_t endnotes;
  int16_t continuation;
};

// Arrays of owned stories; the destructors release them first to last.
class CRTFHdrFtrArray : public CArray {
 public:
  CRTFHdrFtrArray();
  ~CRTFHdrFtrArray() override;

  CRTFHdrFtr* At(int32_t index) { return PointerAt<CRTFHdrFtr>(this, index); }
  // The stories of that section, in the array's order.
  const std::vector<CRTFHdrFtr*>& OfSection(int32_t section);
  // The last story, complete, repeats the buffers of one of the last few
  // stories that hold their own: it holds none of its own from now on.
  void ShareLast();

 private:
  // The last few stories that hold their own buffers, latest last.
  static constexpr size_t kSharedKept = 8;
  std::vector<CRTFHdrFtr*> owners;
  // The stories of each section among the first `indexed` ones; stories are
  // only ever appended, so the rest are indexed when next looked for.
  std::unordered_map<int32_t, std::vector<CRTFHdrFtr*>> bySection;
  int32_t indexed = 0;
};

class CRTFGraphicArray : public CArray {
 public:
  CRTFGraphicArray();
  ~CRTFGraphicArray() override;

  // The first story of that exact name, or null.
  virtual CRTFGraphic* FindByName(const char* storyName);

 private:
  // The first story of each name, among the first `indexed` ones; stories
  // are only ever appended, so the rest are indexed when next looked for.
  std::unordered_map<std::string_view, CRTFGraphic*> byName;
  int32_t indexed = 0;
};
