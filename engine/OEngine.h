// The conversion task's buffers and the ParamBlock's life cycle: set-up with
// its defaults, tables, theme and the task's two buffers, and release; and the
// functions through which every other part reaches the block's document tables.
#pragma once

#include <cstdint>

#include "app/Orvex.h"
#include "foundation/OAlloc.h"
#include "model/OCommon.h"

class CProgressSink;

// The context of one batch. Every ParamBlock set up for the batch borrows its
// two buffers.
class CBaseTask : public CBase {
 public:
  // A copy of the given record, or all 0 without one.
  explicit CBaseTask(const TaskParams* given);
  ~CBaseTask() override;

  // Zeroes both buffers.
  virtual void ClearBuffers();

  TaskParams params;
  CProgressSink* progress;     // null until a batch shows progress
  int16_t borrowedRegistries;  // 1 when the given record brought the registries
  UniChar textBuffer[kRunTextUnits];
  char dataBuffer[kBackgroundBytes];
};

class CFail;
class CTypeArray;
struct FileRecord;

// One batch: collects the inputs, converts them one by one through the import
// and export engines and reports the files that failed.
class CImportTask : public CBaseTask {
 public:
  explicit CImportTask(const TaskParams* given);
  ~CImportTask() override;

  // Logs the failure of one file and, in a batch that is not quiet, shows its
  // message. Returns to go on with the next file, or raises kSilentAbort to
  // end the batch. listIndex is the file's entry in the file list, 0 for none.
  virtual void ReportFailure(FileRecord record, const CFail& failure, int16_t quiet, int32_t listIndex);
  // Converts the collected files, taking each off the list; the record of
  // every output written goes to written (descending order of name). A
  // failure that ends the batch leaves as a CFail.
  virtual void ConvertAll(CProgressSink* progress, CTypeArray* collected, CTypeArray* written);
  // The whole batch; nothing raised while collecting and converting escapes.
  virtual void Run(int16_t showProgress);
  // Adds the item, or every visible file under it when it is a folder, to
  // collected. kSilentAbort when Stop was pressed. A folder already on the
  // way down is not entered again.
  virtual void Collect(CProgressSink* progress, CTypeArray* collected, FileRecord* item,
                       int16_t importerIndex, CTypeArray* fileList);
  // Why a file of that extension is not converted, in one static 256-byte
  // buffer rebuilt by every call; null for an extension it does not know.
  virtual char* DescribeType(const FileRecord* record);

 private:
  struct FolderChain;
  void CollectWithin(CProgressSink* progress, CTypeArray* collected, FileRecord* item, int16_t importerIndex,
                     CTypeArray* fileList, const FolderChain* above);
};

// Inside a handler of every exception: raises the one being handled again, a
// CFail unchanged and an exhausted allocation as kNoMemory of the caller's
// line and unit; anything else passes unchanged.
[[noreturn]] void RethrowAsFailure(int32_t line, const char* unit);

// Runs one batch on a copy of the record and copies it back, also after a
// failure: 0, or the code of the failure that escaped the batch.
int16_t RunImportTask(TaskParams* params, int16_t showProgress);

// Clears the whole block and gives it its defaults (UTF-16 text, InitForm,
// InitRule, InitPage with the task's paper or 2). With a task it clears the
// task's buffers, lends them as text and background and makes the theme and
// the author, colour, font and style tables (kNoMemory when one cannot be made;
// what was made stays for FreeParamBlock). The block must own nothing.
void InitParamBlock(CBaseTask* task, ParamBlock* block);
// Releases the list arrays (counts become 0), the picture bullets, the theme and
// the tables; every pointer it releases becomes null, so a second call releases
// nothing. The current Form's picture and the borrowed buffers are left alone.
// Raises nothing.
void FreeParamBlock(ParamBlock* block);

// --- Run text for 8-bit exporters.

// Holds the 8-bit form of the latest run that EncodeRunText converted, as bytes;
// valid until the next EncodeRunText on any block.
extern UniChar gRunTextBuffer[kRunTextUnits];

// Replaces the block's run text (textLength UTF-16 units at text) by its 8-bit
// form in the code page of the run's language, in gRunTextBuffer, and sets
// textLength to its bytes; textEncoding is left as it is and no NUL is added.
// A character that the code page lacks becomes '?', so a run is never dropped
// whole; the whole buffer is offered, so a double-byte run fits. A failure
// before the conversion leaves the UTF-16 text as it was. Raises nothing.
void EncodeRunText(ParamBlock* block);

class CStory;

// Appends the nested story's runs to target as an export would prepare them,
// then one paragraph end in the formats of the last run. mode 1 makes every
// cell end a paragraph end; any other mode keeps cell ends. Neither story is
// deleted, and the nested story's element stays as it was. A failure passes
// out; what was appended before it stays.
void FlattenNestedStory(CStory* nested, CStory* target, int16_t mode);

// --- Document tables of a block set up with a task. Positions count from 1.
void AddAuthor(const char* name, ParamBlock* block);
// -1 when absent; names compare exactly.
int32_t FindAuthor(const char* name, ParamBlock* block);
// The automatic colour and a colour present already are not added.
void AddColor(const ColorRGB* color, ParamBlock* block);
void AddBorderColor(const Border* border, ParamBlock* block);
// The pattern tint, then the pattern fill.
void AddShadingColors(const Shading* shading, ParamBlock* block);
// -1 when absent; the automatic colour is never found.
int32_t FindColor(const ColorRGB* color, ParamBlock* block);
// Appends a copy under a new id, which it returns; names are not looked up.
int16_t AddFont(const Font* font, ParamBlock* block);
// The id of the font of that name (case ignored), added when absent. A theme
// font name ("minorHAnsi", ...) gives the font of the theme's typeface, or the
// theme font id when the theme has none. A name longer than fontPCName is cut
// to it. A font added takes the fontRTFNumber one above the highest of the
// table (0 in an empty table).
int16_t FontIdByName(const char* name, ParamBlock* block);
// Null when no font has the id.
Font* FontById(int16_t id, ParamBlock* block);
// The table takes the heap record over, with its sub-styles.
void AddStyle(Style* style, ParamBlock* block);
// fontRTFNumber := position counted from 0.
void RenumberFonts(ParamBlock* block);

// --- List lookups of a block; the arrays are read within their counts.

// Copies every byte, the nine levels included; the level texts are shared, not
// duplicated, so only one of the two records may release them.
ListDef* CopyListDef(ListDef* dst, const ListDef* src);
// A copy of the definition that the first override of that id naming an
// existing definition names, or null. The copy is one static record, rebuilt
// by every call; it owns nothing and is never released.
ListDef* ListDefForOverride(int32_t id, ParamBlock* block);
// The first definition whose listStyleName equals the definition's listStyleId
// (case ignored); the definition itself when its listStyleId is empty or no
// definition defines that style.
ListDef* ResolveListStyleLink(ListDef* definition, ParamBlock* block);
