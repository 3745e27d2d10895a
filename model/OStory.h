// CStory: one flow of text of the document (the main text, a header, a note, a
// table...) kept in one element of the intermediate XML with its text and its
// character, paragraph and section runs. At import it takes chunks of text and
// stores a run only where a format changes, with only the fields that changed;
// at export it is loaded back whole, every run complete. The run records
// themselves are written and read by the format records (records/OStory*).
//
// Shared buffers: the story text buffer and the 8-bit converters serve every
// story; AddChunk and AddText run for one story at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/OAlloc.h"
#include "model/OCommon.h"
#include "model/ORunTable.h"
#include "model/OStorage.h"

class CPicture;
class CProgressSink;

// Story kinds; each names the story's element.
constexpr int16_t kNullStory = 0;
constexpr int16_t kHeaderStory = 1;
constexpr int16_t kFooterStory = 2;
constexpr int16_t kFieldStory = 3;
constexpr int16_t kCommentStory = 4;
constexpr int16_t kBookMarkStory = 5;
constexpr int16_t kFootnoteStory = 6;
constexpr int16_t kEndnoteStory = 7;
constexpr int16_t kGraphicStory = 8;
constexpr int16_t kMainStory = 9;
constexpr int16_t kTableStory = 10;

// The StoryType of a footnote or endnote story: a note, or one of the lines
// drawn above the notes of a page, where they begin (the separator) and where
// they go on from the page before (the continuation separator).
constexpr int32_t kPlainNote = 0;
constexpr int32_t kSeparatorNote = 1;
constexpr int32_t kContinuationSeparatorNote = 2;

// Stories of one kind, and table stories, are numbered in 16 bits: a document
// with more of any kind is refused as a damaged one.
constexpr int32_t kMaxStoriesOfAKind = 0x7FFF;

// Room of the story text buffer, in UTF-16 units: AddText writes the text of
// one call to the tree in pieces of at most this many units.
constexpr int32_t kStoryTextUnits = 32767;

class CStory;

// Called by CStory::Complete with (its argument, the story, the owner story,
// the story's number, the extra value given at construction).
typedef int32_t (*StoryCallback)(void* argument, CStory* story, CStory* owner, int32_t number, void* extra);

class CStory : public CBase {
 public:
  // A story of any kind under parent. create 0 finds the first element of the
  // story's name, any other value makes a new one. A failure releases what was
  // made and passes out of the constructor.
  CStory(ParamBlock* block, CStream* parent, StoryCallback callback, void* extra, int16_t kind,
         int32_t number, int16_t create);
  // A table story: kind kTableStory beside its owner's element.
  CStory(ParamBlock* block, CStory* owner, StoryCallback callback, void* extra, int32_t number,
         int16_t create);
  // Find mode through an index of parent's children: the story element is
  // taken from the index, which must hold parent's children as they are.
  CStory(CStream* parent, const CChildIndex& index, int16_t kind, int32_t number);
  // An in-memory story: "nullStory0000" with its children, outside any
  // document; its elements are freed with the story.
  CStory();
  // Releases the views; the elements stay in their tree.
  ~CStory() override;

  CStory(const CStory&) = delete;
  CStory& operator=(const CStory&) = delete;

  // The kind must lie in kNullStory..kTableStory (kInvalid otherwise). With
  // create 1 and a block, "StoryType", "StoryMark" and "StoryName" are written
  // from the block.
  virtual void Init(ParamBlock* block, CStream* parent, StoryCallback callback, void* extra, CStory* owner,
                    int16_t kind, int32_t number, int16_t create);
  // The callback's result, or 1 without a callback.
  virtual int32_t Complete(void* argument);
  // Detaches the story element from its tree; afterwards the story may only
  // be destroyed.
  virtual void Remove();
  // Reads the story back whole. The text (not terminated) is a new heap block
  // that the caller owns, also when a failure passes out after it was handed
  // out; the runs go into the caller's three empty tables, each ending with a
  // sentinel run (changeBits 0, position 0x7FFFFFFF) that its count includes.
  // Release the Rule table with FreeRuleRuns. The header values are left as
  // they were when absent, and so are the text outputs when the story has no
  // text. Raises kInvalid when a kind has no run or more runs than the text
  // has characters, kNoMemory when a table cannot grow, kSilentAbort when
  // Stop is pressed.
  virtual void Load(UniChar** text, int32_t* textLength, CRunTable<Form>* forms, CRunTable<Rule>* rules,
                    CRunTable<Page>* pages, int32_t* storyType, int32_t* storyMark, char (*storyName)[128],
                    CProgressSink* progress, int32_t tickBase);
  // Extension points; they do nothing.
  virtual void RunsHook(Form* forms, int32_t formCount, Rule* rules, int32_t ruleCount, Page* pages,
                        int32_t pageCount);
  virtual void StoryHook(void* argument);

  // Adds the chunk the block holds: UTF-16 text, or 8-bit text converted
  // first. The block's form, rule and page are updated as AddText says.
  virtual void AddChunk(ParamBlock* block);
  // Appends count characters with the three formats. Control items are tagged
  // in the Form's txtType so that each object becomes a run of its own; value
  // is the number a table reference (item 10) carries. Afterwards the blocks
  // hold the state of the last character: in each, the change bits and
  // position of the run it stored, or zero when it stored none of that kind.
  // A failing text write passes out; the runs stored before it stay.
  virtual void AddText(const UniChar* text, int32_t count, Form* form, Rule* rule, Page* page, int16_t value);

  // Store the block as the next run of its kind at the current character
  // count, and make a copy of it the current block. A failure is absorbed.
  virtual void WriteFormRun(Form* form);
  virtual void WriteRuleRun(Rule* rule);
  virtual void WritePageRun(Page* page);
  // Stores the picture (which stays the caller's) as "Picture%06d" under the
  // number, or the next automatic number for -1. A failure is absorbed, but
  // kNoMemory, which is raised.
  virtual void WritePicture(CPicture* picture, int32_t number);
  // Writes "StoryRows"; a failure is raised.
  virtual void WriteRowCount(int32_t count);
  // 1 when the block is to be stored as a new run: it differs from the
  // current block in uniqueBits or in a compared field, or no run of its kind
  // was stored yet. Sets the change bits of the fields that differ (all 64 for
  // the first run) and changes nothing else.
  virtual int16_t DiffForm(Form* form);
  virtual int16_t DiffRule(Rule* rule);
  virtual int16_t DiffPage(Page* page);

  // Overlay the block with the stored run of that index (zeroed first when
  // clear is 1). A missing or unreadable run leaves the block as it was.
  virtual void ReadFormRun(Form* form, int32_t index, int16_t clear);
  virtual void ReadRuleRun(Rule* rule, int32_t index, int16_t clear);
  virtual void ReadPageRun(Page* page, int32_t index, int16_t clear);
  // A new picture restored from "Picture%06d" (the caller's), or null. The
  // story's children are indexed by name at the first call, so that many
  // pictures are found without walking them again.
  virtual CPicture* ReadPicture(int32_t number);
  // "StoryRows", or 0 when it is absent or unreadable.
  virtual int32_t ReadRowCount();

  // A Rule run as this object stored it: where it starts and its last-cell mark.
  struct RuleMark {
    int32_t position;
    int16_t lastCellOfRow;
  };
  // What this object stored, for counting the rows of its text without
  // loading it again: the positions of the cell ends in its text and its Rule
  // runs in order. False (the story is to be loaded) when nothing was stored
  // or a run could not be stored whole.
  bool KeptRowMarks(const std::vector<int32_t>** cellEnds, const std::vector<RuleMark>** ruleMarks) const;
  // With a sink: shows string 10216 with fTickCount at most every 80 ms, then
  // polls for Stop and raises kSilentAbort when it was pressed.
  virtual void Tick(CProgressSink* progress);

  ParamBlock* fParamBlock;
  StoryCallback fCallback;
  CStream* fParent;
  CStream* fStory;
  CStream* fText;
  CStream* fForms;
  CStream* fRules;
  CStream* fPages;
  CStory* fOwner;
  Form fForm;
  Rule fRule;
  Page fPage;
  int16_t fFirstForm;
  int16_t fFirstRule;
  int16_t fFirstPage;
  void* fExtra;
  int32_t fCharCount;
  int32_t fNumber;
  int32_t fPictureCount;
  int32_t fTickCount;
  int32_t fTickTime;

 private:
  void ReleaseViews();
  // Writes the first count units of the story text buffer; a failure is raised.
  void WriteGathered(int32_t count);
  // Runs step, which keeps a mark; a mark that cannot be kept ends the keeping.
  template <typename Step>
  void KeepMark(Step step);
  // The run element name under container, found from the last one read when
  // the runs are read in order; null when there is none.
  xmlNodePtr FindRun(CStream* container, const char* name, xmlNodePtr* last);

  const CChildIndex* fFindIndex = nullptr;  // during construction through an index
  CChildIndex* fPictureIndex = nullptr;     // the story element's children; dropped by WritePicture

  std::vector<int32_t> fCellEnds;  // see KeptRowMarks
  std::vector<RuleMark> fRuleMarks;
  bool fMarksKept = true;

  // The laidFormats of the last chunk AddChunk took whose first character was
  // compared, while the current runs are still what that left; else 0.
  uint32_t fLaidFormats = 0;
  // Set by AddChunk for the AddText it calls: the block's formats are laid as
  // for that chunk, so only the fields AddText sets can differ at the first
  // character.
  bool fSameLaying = false;
  // The number the next object item of the story is tagged with. It goes on
  // from one AddText to the next, so that two items side by side never share
  // a txtType (and a run), and the same text is always tagged alike.
  int16_t fNextItemNumber = 100;

  xmlNodePtr fLastForm;  // the run elements read last, to find the next one
  xmlNodePtr fLastRule;
  xmlNodePtr fLastPage;
};

// Frees the level texts that a loaded Rule table's runs read (a run that read
// none shares its predecessor's, which is freed once) and empties it.
void FreeRuleRuns(CRunTable<Rule>* rules);

// The name of the element of the story of that kind (kNullStory ..
// kTableStory) and number, -1 for the element without a number, as CStory
// names it; kInvalid for another kind.
void FormatStoryName(char (&name)[64], int16_t kind, int32_t number);

// What a comment story's header holds of its comment: its author (storyType:
// 1-based in the author table, -1 unknown, 0 none), its identifier (storyMark,
// which the comment's range marks carry; kNoCommentId for none), and in its
// name the date (packed as a Revision's, 0 for none), a blank and the
// author's initials, cut to whole characters within the name.
struct CommentHeader {
  int32_t author = 0;
  int32_t id = 0;
  int32_t date = 0;
  char initials[96] = {};
};
void WriteCommentHeader(const CommentHeader& comment, int32_t* storyType, int32_t* storyMark,
                        char (*storyName)[128]);
CommentHeader ReadCommentHeader(int32_t storyType, int32_t storyMark, const char (&storyName)[128]);
