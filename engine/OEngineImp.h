// The import half of one conversion: CImportEngine checks that the source can
// be read, has the importer registry identify it and open its importer, offers
// a file of a foreign kind to the application registered for that kind, and
// otherwise drives the importer into the intermediate XML document in the
// temporary folder. Also the writers of the style and list-level elements of
// that document. The document writer itself (WriteDocument, ImportStory) stands
// in a companion unit file.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"
#include "model/OCommon.h"

class CFile;
class CImportTask;
class CProgressSink;
class CStorage;
class CStream;
class CTranslator;
class CTypeArray;
struct TranslatorDescriptor;

class CImportEngine : public CBase {
 public:
  // Stores its arguments; nothing is opened or made.
  CImportEngine(CProgressSink* progressWindow, CTranslator* translator, FileRecord* sourceRecord,
                FileRecord* intermediateRecord, CImportTask* task, int32_t importerIndex, int16_t hookIndex,
                int16_t quiet, int16_t deleteIntermediate, int16_t uniqueNames, CFile* log,
                CTypeArray* fileList);
  // Releases nothing.
  ~CImportEngine() override;

  // Announces the file, enters it in the file list when there is one (its
  // 1-based index through listIndex) and imports it. Every failure leaves as
  // its CFail.
  virtual void Run(int32_t* listIndex);
  // Identifies and reads the source into the intermediate file; raises on every
  // failure, also kHandedToOtherApplication and kNoTranslator for a file of a
  // foreign kind. What it made is released on every way out.
  virtual void Import();
  // Shows done of total in the window, or tells the task's callback.
  virtual void ReportProgress(int32_t done, int32_t total);
  // The document writer: 0, or a failure as a status or a CFail.
  virtual int16_t WriteDocument();
  // One story of the kind under the number (-1 the main story): 1 when the
  // importer had it, 0 when it has no further story of that kind.
  virtual int16_t ImportStory(int16_t kind, int32_t number, ParamBlock* block);

  CProgressSink* progressWindow;     // or null; not owned
  CTranslator* translator;           // the importer registry; made by Import when null
  CTypeArray* fileList;              // an entry per source, or null; not owned
  TranslatorDescriptor* descriptor;  // of the importer that recognised the source
  CStorage* storage;                 // the intermediate document while Import runs
  CStream* sheetStream;              // the current sheet element, or null
  FileRecord* sourceRecord;          // not owned
  FileRecord* intermediateRecord;    // receives the intermediate file's record; not owned
  CImportTask* task;                 // or null; not owned
  CFile* log;                        // the batch log, or null; not owned
  CFile* sourceFile;                 // open for reading while Import runs
  CFile* intermediateFile;           // names the intermediate file while Import runs
  int32_t importerIndex;             // the importer to prefer; after Import the one that read
  int16_t hookIndex;
  int16_t quiet;
  int16_t deleteIntermediate;
  int16_t uniqueNames;
};

// Writes the style as the element "STYLE%03d" of the index under parent: its
// eleven fields as attributes, its Form, Rule and Page as "styleForm",
// "styleRule" and "stylePage", then at most 9 sub-styles, nested the same way.
// The colours of the formats go to doc's colour table when doc is given.
void WriteStyle(CStream* parent, int16_t index, const Style* style, ParamBlock* doc);
// Writes the level as the element "LEVEL%03d" of the index under parent: its
// text, its eighteen fields as attributes, and the Form and Rule of its
// levelStyle as "levelForm" and "levelRule".
void WriteLevel(CStream* parent, int16_t index, const ListLevel* level, ParamBlock* doc);
