// The export engine: CExportEngine writes one output file from the
// intermediate XML document through the exporter of the target index. It
// opens the exporter, places and names the output, parses the document,
// rebuilds the ParamBlock from the document element and sends the header
// request, the stories and the end request. Also here: the lookups of a
// story's loaded run tables, the object-kind filter of the batch's export
// options, and the nested export of short texts and single items into the
// flow of the story being sent.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "model/OCommon.h"
#include "model/ORunChanges.h"

class CFile;
class CImportTask;
class CPicture;
class CProgressSink;
class CStorage;
class CStory;
class CStream;
class CExporterTable;
class CTypeArray;
struct FileRecord;
struct KeptShape;
struct TranslatorDescriptor;

// The kind of a story exported inside the flow of another: no begin or end
// request, its runs join the current story or a target story.
constexpr int16_t kSpecialStory = 0x18;

class CChildIndex;

// The children of the element under which stored stories are looked up, by
// name: made at the first lookup, made again for another element, so that
// thousands of notes or tables are found without walking the sheet each time.
// The tree must not change while it is kept.
class CStoryIndex {
 public:
  CStoryIndex() = default;
  ~CStoryIndex();
  CStoryIndex(const CStoryIndex&) = delete;
  CStoryIndex& operator=(const CStoryIndex&) = delete;

  // The index of parent's children; kNoMemory when parent has no element.
  const CChildIndex& For(CStream* parent);
  void Release();

 private:
  CChildIndex* fIndex = nullptr;
  const void* fElement = nullptr;  // the element fIndex was made over
};

// The export half of one conversion. A conversion engine serves one file
// through one Run and is deleted afterwards; the flattening engine (no
// exporter, no task, no files) only exports nested stories into a target.
// Nothing the engine points to is owned by it: what Export makes it also
// releases, on every path.
class CExportEngine : public CBase {
 public:
  // Stores the arguments and sets every other field to 0 or null; unused is
  // accepted and not kept. Allocates nothing.
  CExportEngine(CProgressSink* progressWindow, CExporterTable* translator, FileRecord* intermediateRecord,
                FileRecord* outputRecord, CImportTask* task, int16_t appendNotes, int16_t passOnValue,
                int32_t targetIndex, int16_t quiet, int16_t askBeforeFileOverwrite, int16_t unique,
                int16_t buildOutputName, int16_t deleteIntermediate, int16_t textOnly, int16_t unused,
                const char* destinationFolder, CFile* log, CTypeArray* fileList);
  ~CExportEngine() override;

  // Shows the writing stage, exports, and marks the source's entry of the
  // file list exported. A failure passes on unchanged.
  virtual void Run();
  // One file: exporter, output folder and name, the existing output, the log
  // lines, the parse and ReadDocument. A failure closes the exporter, deletes
  // the output this call created, releases what it made and passes on
  // unchanged; the intermediate file always stays then.
  virtual void Export();
  // Bar and status 10217 with done * 100 / total, or the task's callback.
  virtual void ReportProgress(int32_t done, int32_t total);
  // The header, the enabled optional stories of sheet 0, the main story, the
  // end request; 0 (failures arrive as CFail). A header that could not be
  // read raises the failure ReadHeader kept.
  virtual int16_t ReadDocument();
  // Sets the block up from the task, fills it from the document element and
  // sends kBeginDocument: 1. A failure on the way releases the block, is kept
  // in headerFailure and answers 0. Raises kInvalid without a task.
  virtual int16_t ReadHeader(CStream* document, ParamBlock* block);
  // One story: with none given, the stored one of that kind and number under
  // parent (none stored: 0, nothing sent). Begin request, runs (to target when
  // given), end request; kSpecialStory sends neither request. 1 when begun and
  // ended. disposeStory 1 deletes the story at the end, also on a failure.
  virtual int16_t ExportStory(CStory* story, int16_t kind, int32_t number, CStream* parent, ParamBlock* block,
                              CStory* target, int16_t disposeStory);
  // Sends kEndDocument (a non-zero status raised before anything is
  // released), then releases the block: 1.
  virtual int16_t EndDocument(ParamBlock* block);
  // Hooks with no behaviour; 0.
  virtual int32_t TableHook(CStory* story, ParamBlock* block);
  virtual int32_t PictureHook(CPicture* picture);
  // Replaces name by the output's name in folder: the stem (the whole name up
  // to its last '.', or a date stamp with Preferences.nameByDate 1), with
  // unique 1 a counter 1, 2 ... while the name is taken, and the exporter's
  // extension. The stem is shortened at a character boundary until the name
  // fits 255 bytes. An empty name raises ERROR_INVALID_NAME; every counter
  // up to 32767 taken raises kAlreadyExists.
  virtual void MakeOutputName(TranslatorDescriptor* descriptor, UniName* name, const char* folder,
                              int16_t unique);
  // The length of the run from position up to and including the next break.
  virtual int32_t RunLength(const UniChar* text, int32_t end, int32_t position);
  // Sends at most length units from position as one run, applying the object
  // policies; the units consumed.
  virtual int32_t EmitRun(const UniChar* text, int32_t length, int32_t position, const CRunTable<Form>& forms,
                          const CRunTable<Rule>& rules, const CRunTable<Page>& pages, CStory* story,
                          ParamBlock* block, CStory* target);

  CProgressSink* progressWindow;  // null: progress goes to the task's callback
  CStorage* storage;              // the parsed intermediate document, during Export
  CStream* sheetStream;           // sheet 0, while ReadDocument sends its stories
  CExporterTable* translator;     // null: Export makes one over kExporterRegistry
  CTypeArray* fileList;           // the batch's file list, or null
  TranslatorDescriptor* descriptor;
  FileRecord* intermediateRecord;
  FileRecord* outputRecord;  // the source's copy on entry, the written file after Export
  CImportTask* task;         // may be null
  CFile* log;                // the batch log, or null
  CFile* intermediateFile;   // during Export
  CFile* outputFile;         // during Export
  int16_t appendNotes;
  int16_t tableMode;  // 0 no table, 1 handed to TableHook, 2 as a nested story
  int16_t passOnValue;
  int32_t targetIndex;
  int16_t quiet;  // 1: no questions, an output in the way fails with kAlreadyExists
  int16_t askBeforeFileOverwrite;
  int16_t unique;
  int16_t buildOutputName;
  int16_t deleteIntermediate;
  int16_t textOnly;
  const char* destinationFolder;  // null: beside the source
  int32_t headerStep;             // the number shown by status 10216, counted up at each
  int32_t mainStoryLength;
  int16_t referenceCount[8];  // per story kind 1 to 8
  // Per story kind 1 to 8, for the footnote, endnote and comment references
  // that the target cannot take: how many named no story (each takes the
  // next stored one), and the stored numbers of the stories they named, in
  // their order, that AppendStories writes (-1 for one not stored).
  int32_t unnamedCount[8] = {};
  std::vector<int32_t> namedStories[8];

  // The failure that ended the last ReadHeader, code 0 when none did.
  CFail headerFailure;
  // Stored stories by name, from the first lookup to the end of the main story.
  CStoryIndex storyIndex;

 private:
  // Step 6 of Export: folder, name and what is in the way. 1 when the output
  // may replace the file found there.
  // *counted is 1 when the name is the counter's, so that another number may
  // be taken should it be gone by the time the output is complete.
  // A folder in which the task made its last output is taken as writable
  // without a probe; trustedFolder then says so.
  int16_t PlaceOutput(int16_t* counted);
  bool trustedFolder = false;
  // Creates the output under a temporary name of its own in its folder (a
  // hidden name ending in ".part"), which the exporter writes, and answers the
  // note that has a later start delete it should this program be killed.
  CFile* CreatePartialOutput();
  // Gives the complete, closed output its name: replacing a file of that name
  // only with replace 1; a counted name found taken gives way to the next free
  // one. outputRecord then names the written file.
  void NameCompleteOutput(const FileRecord* placed, const UniName* sourceName, int16_t replace,
                          int16_t counted);
  // A question about the output in the way: the pressed button.
  int16_t AskAboutOutput(int16_t id, uint32_t style, const UniName* name);
  // Status 10216 with headerStep, then a Stop poll raising kSilentAbort at line.
  void HeaderStatus(int32_t line);
  // The task's progress callback, when there is one.
  void Notify(int16_t kind, intptr_t a, intptr_t b);

  // The story level's own steps.
  // The stored story of that type and number under parent; raises when none
  // is stored.
  CStory* FindStoredStory(CStream* parent, int16_t type, int32_t number);
  // A header or footer story stored as the shared text of one sent before
  // (*shape, else null) is offered to the exporter as that one's repeat: 1
  // when the exporter took it whole, 0 when it refused the story, -1 when
  // its runs are to be sent (*begun then says whether its begin request was
  // answered already).
  int16_t OfferRepeat(int16_t kind, int32_t number, CStream* parent, ParamBlock* block,
                      const KeptShape** shape, bool* begun);

  // The header and footer stories sent whole that are stored as a shared
  // text, by kind and shape: what the begin request of the first of them
  // carried, and its place, from 1, among the stories of its kind begun.
  struct SentStory {
    int32_t ordinal = 0;
    int32_t storyType = 0;
    int32_t tableRowCount = 0;
    char storyName[128] = {};
  };
  std::unordered_map<const KeptShape*, SentStory> sentShapes[2];
  int32_t begunStories[2] = {};
  // Stop from the progress window, or else from the task's callback:
  // kSilentAbort.
  void PollStop();
  // After the main text: each stored story of each kind that the exporter
  // cannot take and whose policy is 3, as runs of the main story; every one in
  // order, but the footnotes, endnotes and comments, which follow in the order
  // of the references that named them (namedStories), each once.
  void AppendStories(ParamBlock* block);
  // The footnotes, endnotes or comments (kind) that the references named, in
  // their order; a note that is not stored, or that came already, is its
  // number alone.
  void AppendNamedStories(int16_t kind, ParamBlock* block);
  // What stands for an object run, left in the block (one unit, or nothing),
  // with whatever the rule sent before it. A picture read for the run goes to
  // picture, which the caller deletes.
  void ObjectRule(int32_t item, UniChar unit, CStory* story, ParamBlock* block, CStory* target,
                  CPicture** picture);
  // The same for tables, cell ends and the table start and end items.
  void TableRule(int32_t item, UniChar unit, CStory* story, ParamBlock* block, CStory* target);
};

// The smaller of a and b; b when they are equal.
int32_t Min(int32_t a, int32_t b);

// 1 when kindBit shares a bit with the batch's kindMask; otherwise the
// block's waiting run is emptied (length 0, first text unit 0) and 0 returned.
int16_t IsKindEnabled(ParamBlock* block, uint16_t kindBit);

// --- Nested export.

// Widens each character to one unit of the same value (dest holds 255 units,
// no terminator); the character count goes to count when it is given.
void PascalStringToUnicode(UniChar* dest, int32_t* count, const uint8_t* text);
// Member-wise assignment: the copy shares every table, buffer and picture of
// the source and must never be released with FreeParamBlock.
ParamBlock* CopyParamBlock(ParamBlock* dst, const ParamBlock* src);
// Exports one item code (a picture the caller put into its Form, or a
// paragraph end) in the caller's current formats, as a nested story on a copy
// of the block: to target when given, else to the exporter. A failure ends
// the nested story only and is absorbed.
void ExportNestedRun(ParamBlock* block, CExportEngine* engine, CStory* target, int16_t item);
// The same for a short text in the default formats; 13 ends a paragraph.
void ExportNestedText(ParamBlock* block, CExportEngine* engine, CStory* target, const uint8_t* text);
// Whether an export through the exporter of that descriptor reads the stored
// stories of that kind (1 header .. 8 graphic) at all, as held stories or
// appended after the main story, textOnly being the engine's.
bool ExportReadsStories(const TranslatorDescriptor* descriptor, int16_t kind, int16_t textOnly);
