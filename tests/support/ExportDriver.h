// ExportDriver: plays the export engine's order of requests on one exporter of
// kTestExporters, from stories a test writes down, and reads back the file
// the exporter wrote. Like the engine it creates the output file empty, sets up
// the ParamBlock with the document tables, offers the stories of kinds 1 to 8
// that the exporter's storyMask enables in kind order, then the main story,
// then kEndDocument, and closes the exporter on every exit; a non-zero status
// ends the play with no further request. Each run goes out with the formats
// the test gave it, converted to its language's code page (EncodeRunText) for
// an exporter that does not take UTF-16.
//
// It works in a private scratch folder of its own (removed with the driver),
// which also stands in for the program's temporary folder while the driver
// lives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/OCommon.h"
#include "tests/support/TranslatorTables.h"
#include "translators/OTranslator.h"

class CBaseTask;
class CFile;

// The bytes of a file ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);

// One run as the engine hands it to the exporter.
struct ExportRun {
  std::u16string text;
  Form form;
  Rule rule;
  Page page;
  // What the block says of its formats while the run is sent, as the engine
  // says it (ParamBlock.keptFormats).
  uint8_t keptFormats = 0;

  // The text with the default formats (Letter paper).
  explicit ExportRun(std::u16string runText = u"");
};

struct ExportStory {
  int16_t kind = 9;       // story kind 1 to 9; the begin code is the kind, the end code 11 + kind
  int32_t storyType = 0;  // headers and footers: 0 first page, 1 default, 2 even
  int32_t storyMark = 0;  // headers and footers: the section
  std::string storyName;  // text boxes
  int32_t tableRowCount = 0;
  // The stored number its begin request gives (ParamBlock::storyNumber); -1:
  // its place among the stories of its kind, from 0, as the engine numbers them.
  int32_t storyNumber = -1;
  // ParamBlock.storyRepeats of the begin request: the story begun before it
  // repeats, 1-based among those of its kind; its runs are sent only when
  // the exporter does not take it whole (does not set it to 0).
  int32_t repeats = 0;
  std::vector<ExportRun> runs;
};

class ExportDriver {
 public:
  // target: the row of kTestExporters; the output is named "out" + extension.
  explicit ExportDriver(int32_t target);
  ~ExportDriver();
  ExportDriver(const ExportDriver&) = delete;
  ExportDriver& operator=(const ExportDriver&) = delete;

  // The block the requests travel in, with the document tables (authors, colours,
  // fonts, styles) a test may fill before Run.
  ParamBlock* Block() { return fBlock; }

  void AddStory(const ExportStory& story) { fStories.push_back(story); }
  // A main story of one run per text, each with the default formats.
  void AddMainText(const std::vector<std::u16string>& runs);

  // The whole play; 0, kNoTranslatorOpen when the row does not open, the first
  // non-zero status, or kSilentAbort when stopBefore stopped it.
  int16_t Run();

  // Called before every request with its code; returning true stops the play
  // there, as Stop does: the exporter is closed and gets no further request.
  std::function<bool(ExportRequest)> stopBefore;
  // Called after every request with its code and status, with the exporter
  // still open (Instance()).
  std::function<void(ExportRequest, int16_t)> afterRequest;
  // Turns each run into what an exporter that does not take UTF-16 reads;
  // EncodeRunText, as the engine does, unless a test gives its own.
  std::function<void(ParamBlock*)> convertRun;

  // The open exporter during the play, else null.
  CBaseTranslator* Instance();
  // Every request sent, with the reply left in the request word.
  const std::vector<std::pair<ExportRequest, int16_t>>& Requests() const { return fRequests; }

  const std::string& Folder() const { return fFolder; }
  // The program's temporary folder during the driver's life (ends with '/').
  const std::string& TempFolder() const { return fTempFolder; }
  std::string OutputPath() const { return fOutputPath; }
  // The output file's bytes ("" when there is none).
  std::string Output() const;
  // For tests of a writer without the play: creates the output "out.EXT" empty
  // and gives it opened for reading and writing, as the exporter base opens it;
  // the caller owns the object.
  CFile* NewOutputFile(const std::string& extension);

 private:
  int16_t Send(ExportRequest code, int16_t* status);
  int16_t SendStory(const ExportStory& story);

  int32_t fTarget;
  std::string fFolder;
  std::string fTempFolder;
  std::string fSavedTempFolder;
  std::string fOutputPath;
  CExporterTable* fTranslator;
  CBaseTask* fTask;
  ParamBlock* fBlock;
  TranslatorDescriptor* fDescriptor;
  bool fOpen;
  std::vector<ExportStory> fStories;
  std::vector<std::pair<ExportRequest, int16_t>> fRequests;
};
