// The RTF target's exporter: CRTFExporter, the RTF row's factory and the most
// recent exporter, through which the writer reaches the held stories.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/OArray.h"
#include "model/OCommon.h"
#include "model/OItemCodes.h"
#include "translators/OExporter.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_exp_buffers.h"

// What the RTF may write of headers and footers that it wrote before, as the
// package's reads are held to what they may inflate.
constexpr uint64_t kRewrittenBudget = uint64_t(1) << 30;

class CRTFExporter : public CExporter {
 public:
  explicit CRTFExporter(TranslatorDescriptor* descriptor);
  // Releases what it owns; clears gRTFExporter when it names this exporter.
  ~CRTFExporter() override;
  CRTFExporter(const CRTFExporter&) = delete;
  CRTFExporter& operator=(const CRTFExporter&) = delete;

  void BeginDocument() override;
  void BeginHeaderStory() override;
  void BeginFooterStory() override;
  void BeginCommentStory() override;
  void BeginFootnoteStory() override;
  void BeginEndnoteStory() override;
  void BeginGraphicStory() override;
  void BeginMainStory() override;
  void WriteRun() override;
  void EndHeaderStory() override;
  void EndFooterStory() override;
  void EndCommentStory() override;
  void EndFootnoteStory() override;
  void EndEndnoteStory() override;
  void EndGraphicStory() override;
  void EndMainStory() override;
  void EndDocument() override;

  // Called by CRTFFile through gRTFExporter.
  virtual int16_t HasOddEvenHeaders(int32_t sectionId);
  virtual void WriteSectionHeaders(int32_t sectionId, int16_t facing);
  virtual void WriteSectionFooters(int32_t sectionId, int16_t facing);
  // Each writes the story of its kind that a reference names (NamedStory,
  // model/OItemCodes.h): with kNoStoryNamed the oldest one not yet written,
  // or nothing when every one was; else the one the engine began with that
  // number, or an empty note when it holds none or wrote it already (a
  // comment written already: nothing).
  virtual void WriteNextComment(int32_t named = kNoStoryNamed);
  virtual void WriteNextFootnote(int32_t named = kNoStoryNamed);
  virtual void WriteNextEndnote(int32_t named = kNoStoryNamed);
  // The footnote and endnote separators, the first of each kind begun, each
  // in its group; called with the document properties, before the first
  // section.
  virtual void WriteNoteSeparators();

  // The Page for the document properties: the one of the last story's first
  // run, or the block's when no story had a run.
  const Page* FirstSectionPage();

  // Set by the section writer: whether the section whose stories are being
  // written shows a first page of its own (\titlepg). A reader carries the
  // first-page header and footer on from a section that showed a first page
  // too, and drops them after one that did not.
  int16_t sectionTitlePage = 0;
  // Called by the section writer once a body section's stories are written.
  void EndSectionStories();
  // What the groups of headers and footers written again may write together.
  uint64_t rewrittenBudget = kRewrittenBudget;

  CRTFGraphicArray* graphics;
  CRTFHdrFtrArray* headers;
  CRTFHdrFtrArray* footers;
  CRTFExtruder* mainStory;
  CRTFExtruder* current;
  CRTFFile* rtfFile;
  CArray* footnotes;
  CArray* endnotes;
  CArray* comments;
  // The separator stories begun, in order (CRTFSeparator).
  CArray* separators = nullptr;
  Page page;
  int16_t pageTaken;
  int16_t pageSeen;  // 1 once any story's run gave page

 private:
  // The notes of each list: the stored number of each (ParamBlock::storyNumber,
  // rising as the engine begins them), and where those not yet written in
  // order start (1-based).
  struct HeldNotes {
    std::vector<int32_t> numbers;
    int32_t next = 1;
  };
  HeldNotes footnoteNumbers;
  HeldNotes endnoteNumbers;
  HeldNotes commentNumbers;

  template <typename List, typename Story>
  void BeginHeldStory(List** list);
  // Begins a separator story when the request's story is one (its StoryType):
  // whether it was.
  bool BeginSeparatorStory();
  // Keeps the number of the note just begun.
  void HoldNumber(HeldNotes* held);
  // Writes and forgets the note of the list that named names (see
  // WriteNextComment), or writes an empty note of the kind; a written note
  // leaves a null entry, so that taking the first of thousands of notes never
  // moves the others.
  void WriteNextNote(CArray* list, HeldNotes* held, int32_t named, int16_t kind);
  // A header or footer story, appended to the list: the repeat of the one
  // before that the request names (ParamBlock.storyRepeats, which it then
  // clears), or one that takes its runs.
  void BeginSectionStory(CRTFHdrFtrArray** list);
  void WriteSectionStories(CRTFHdrFtrArray* stories, int32_t sectionId, int16_t facing, int16_t footer);
  // Whether the story of a section of that facing flag is written at all.
  bool WritesStory(const CRTFHdrFtr* story, int16_t facing) const;
  // Before the body's first section writes its stories: those the document's
  // first section writes are in force.
  void SeedStoriesInForce();

  // A reader shows, for every kind of header and footer, the group written
  // last, whatever section wrote it: a section of the body writes only the
  // groups whose story or word differs from the one in force, and the
  // first-page ones of a section that shows a first page. The document's
  // first section, written last in the document properties but read first,
  // writes all of its own (writingFirstSection) and is in force before the
  // body's first section (seeded).
  struct StoriesInForce {
    CRTFHdrFtr* story = nullptr;  // not owned
    int16_t variant = 0;          // the column of its word: 1 with facing pages
  };
  StoriesInForce inForce[2][3];  // by footer and kind
  bool seeded = false;
  bool writingFirstSection = false;
  // Whether the body section written last (or, before the first, the
  // document's first section) shows a first page: after one that does not, a
  // section that does writes its first-page stories again.
  int16_t titlePageBefore = 0;
  // Writes one group of the story; a story whose buffers were written before
  // counts what they wrote then against rewrittenBudget, and past it the
  // document is refused (kNoTranslator), before anything of it is written.
  void WriteStoryGroup(CRTFHdrFtr* story, const char* word);
  uint64_t rewritten = 0;
};

// The most recent RTF exporter, the writer's way to the held stories; null once
// it is destroyed.
extern CRTFExporter* gRTFExporter;

// The factory of the RTF row of the exporter registry; null when it cannot
// allocate. Records the result in gRTFExporter.
CBaseTranslator* NewRTFExporter(TranslatorDescriptor* descriptor);
