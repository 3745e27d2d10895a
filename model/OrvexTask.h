// The records a batch carries into the import and export halves: the task's
// parameters and the export switches.
#pragma once

#include <cstdint>

class CBase;
class CFile;
class CExporterTable;
class CImporterTable;
class CTypeArray;

// Given the collected files before the first is converted; a non-zero status
// ends the batch with that code.
typedef int16_t (*PreCheckProc)(CTypeArray* files);
// Called by the engines in place of a progress window when they have none:
// kind 1 reset (0, 0), 2 stage (string id, the source's FileRecord*), 3
// progress (done, total), 4 poll (0, 0), whose answer 1 means Stop. The values
// and the data are pointer-sized.
typedef int32_t (*ProgressCallback)(int16_t kind, intptr_t a, intptr_t b, intptr_t data);

// The parameters of one batch. The batch driver fills one; the task works on
// its own copy and copies it back when the batch has run.
struct TaskParams {
  PreCheckProc preCheck;              // or null
  ProgressCallback progressCallback;  // or null
  CImporterTable* importers;          // the importer registry, or null
  CExporterTable* exporters;          // the exporter registry, or null
  CBase* owned;                       // released by the task at its end, or null
  CTypeArray* inputs;                 // the files and folders to convert; never null
  CTypeArray* outputs;                // receives a copy of every written output's record, or null
  CTypeArray* fileList;               // an entry with its status per source, or null
  CFile* logFile;                     // the batch log, or null
  int16_t appendNotes;
  int16_t hookIndex;
  int16_t quiet;  // 1: a failed file is logged and the batch goes on
  int16_t deleteIntermediate;
  int16_t askBeforeReplace;
  int16_t uniqueNames;
  int16_t buildOutputName;
  int16_t skipAppendedStories;
  int16_t importError;      // not written
  int16_t exportError;      // not written
  int16_t paper;            // paper of the batch's ParamBlocks: 1 A4, else Letter; the driver sets 2
  int16_t movedFiles;       // outputs written to the fallback folder
  int32_t failedFiles;      // sources that could not be converted
  char* destinationFolder;  // null: each output beside its source
  int32_t importerIndex;    // -1: none preferred; then the importer of the last file read
  int32_t targetIndex;      // exporter index; -1: the files are only imported
  intptr_t callbackData;    // passed back to progressCallback
};

// Every field, as it stands; nothing is deep-copied.
void CopyTaskParams(TaskParams* dst, const TaskParams* src);

// The export switches of a batch: the shell resets them before every batch
// and the export engine asks the shell for them.
struct ExportOptions {
  int16_t scalePercent;  // share of each story's length that is exported; reset to 100
  uint8_t flags;         // 0x01 attach stored pictures, 0x02 apply table rules; reset to 0x07
  uint16_t kindMask;     // bit k - 1 enables story kind k (1 header ... 8 graphic); reset to 0x00FF
};

// As every reset leaves them: whole stories, every switch and kind on.
constexpr ExportOptions kBatchExportOptions = {100, 0x07, 0x00FF};
