// The batch: the import task that collects the files and converts them one by
// one, and the flattening of nested stories. The task's buffers, the
// ParamBlock's set-up and the document tables are in model/OParamBlock.h.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "engine/OEngineShell.h"
#include "foundation/OAlloc.h"
#include "model/OCommon.h"
#include "model/OParamBlock.h"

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
  // The whole batch. A failure that ends the collection or the conversion
  // (Stop included) is raised again once the written files are reported.
  virtual void Run(int16_t showProgress);
  // Adds the item, or every visible file under it when it is a folder, to
  // collected. kSilentAbort when Stop was pressed. A batch enters each folder
  // once, however it is reached, and inside a folder follows no link to a
  // folder, and collects each file once, however it is named. An item whose
  // name the file-name code page cannot take, or whose path is too long to
  // be opened or walked (marked with the importResult
  // ERROR_FILENAME_EXCED_RANGE), is collected as a file, to be reported as one
  // that could not be converted.
  virtual void Collect(CProgressSink* progress, CTypeArray* collected, FileRecord* item,
                       int16_t importerIndex, CTypeArray* fileList);
  // Why a file of that extension is not converted, in one static 256-byte
  // buffer rebuilt by every call; null for an extension it does not know.
  virtual char* DescribeType(const FileRecord* record);

  // The folder in which this batch last made an output, so that the next
  // output placed there needs no probe of the folder; empty for none. An
  // output that cannot then be made there is placed again, the folder probed.
  char writableFolder[512] = {0};

 private:
  void CollectWithin(CProgressSink* progress, CTypeArray* collected, FileRecord* item, int16_t importerIndex,
                     CTypeArray* fileList, bool withinFolder);

  // The folders the batch has entered and the files it has collected, by
  // volume and file index; a file's index in the collected list (0 for one
  // not collected).
  std::set<std::pair<uint32_t, uint64_t>> enteredFolders;
  std::map<std::pair<uint32_t, uint64_t>, int32_t> collectedFiles;
};

// Inside a handler of every exception: raises the one being handled again, a
// CFail unchanged and an exhausted allocation as kNoMemory of the caller's
// line and unit; anything else passes unchanged.
[[noreturn]] void RethrowAsFailure(int32_t line, const char* unit);

// Runs one batch on a copy of the record and copies it back, also after a
// failure: 0 when the batch ran to its end, else the code that ended it
// (kSilentAbort for Stop).
int16_t RunImportTask(TaskParams* params, int16_t showProgress);

class CStory;

// Appends the nested story's runs to target as an export would prepare them,
// then one paragraph end in the formats of the last run. mode 1 makes every
// cell end a paragraph end; any other mode keeps cell ends. Neither story is
// deleted, and the nested story's element stays as it was. A failure passes
// out; what was appended before it stays.
void FlattenNestedStory(CStory* nested, CStory* target, int16_t mode);
