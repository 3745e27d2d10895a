// Plays the import engine's requests on an importer, in the engine's order,
// with a ParamBlock set up as the engine sets it up, and records every chunk:
// its story, its units and its three format blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "model/OCommon.h"
#include "translators/OImporter.h"

struct ImportChunk {
  std::u16string units;
  int32_t txtData = 0;       // of the Form
  uint32_t laidFormats = 0;  // of the block
  // The blocks as the chunk came; null when the driver keeps units only.
  std::unique_ptr<Form> form;
  std::unique_ptr<Rule> rule;
  std::unique_ptr<Page> page;
};

struct ImportStory {
  int16_t kind = 0;  // kMainStory, kHeaderStory, ...
  int32_t storyType = 0;
  int32_t storyMark = 0;
  std::string storyName;
  int32_t repeats = 0;  // ParamBlock.storyRepeats of the begin reply
  std::vector<ImportChunk> chunks;
  int16_t endStatus = 0;  // of the story's end request
};

class ImportDriver {
 public:
  // The story kinds after the main story, in the engine's order.
  static const int16_t kStoryKinds[6];

  // Sets the block up with a task's buffers and tables; makes the global
  // package object when there is none (and removes it again afterwards).
  ImportDriver();
  ~ImportDriver();
  ImportDriver(const ImportDriver&) = delete;
  ImportDriver& operator=(const ImportDriver&) = delete;

  ParamBlock& Block() { return fBlock; }

  // One request: the status; the reply is in Block().request.
  int16_t Send(CImporter* importer, ImportRequest request, int16_t storyKind);
  // kCheckFile for the file at path.
  int16_t CheckFile(CImporter* importer, const std::string& path);
  // kBeginDocument for the file at path.
  int16_t BeginDocument(CImporter* importer, const std::string& path);
  // Begins a story of the kind; 1 when the importer began one, 0 when it has
  // none left; a failing request stores its status in Status() and gives 0.
  int16_t BeginStory(CImporter* importer, int16_t kind);
  // kNextRun until a chunk of length 0 (or a failure, or maxChunks chunks),
  // then the story's end request; the story is appended to stories.
  void ReadStory(CImporter* importer, int16_t kind);
  // The whole conversion: the document, the main story, every other story of
  // every kind while the importer has them, kEndDocument. kEndDocument is sent
  // also after a failure, as the engine does. Returns the first failure's
  // status, or 0.
  int16_t Drain(CImporter* importer, const std::string& path);

  int16_t Status() const { return fStatus; }

  // "[8]" for an item code, the character itself for printable ASCII, "<U+xxxx>" otherwise.
  static std::string Describe(const std::u16string& units);
  // One line per story ("main", "header type=1 mark=..."), then one line per
  // chunk; with formats, each kept block follows on a line of its own with
  // the fields that differ from its defaults.
  std::string Dump(bool formats = false) const;
  // The block's style table, one line per entry ("style 1 Normal type=2 ..."),
  // and its list tables, one line per definition, instance and bullet, with a
  // line per level that the document gives; with formats, each entry's and
  // level's Rule and Form follow on lines of their own.
  std::string DumpTables(bool formats = false) const;

  std::vector<ImportStory> stories;
  int32_t maxChunks = 2000000;  // per story: a guard against an importer that never ends
  bool keepFormats = true;      // false: units and txtData only (for large documents)

 private:
  CBaseTask* fTask;
  ParamBlock fBlock;
  FileRecord fCheckRecord;
  bool fOwnsPackage;
  int16_t fStatus;
};
