// Builds Nisus Writer documents for the importer's tests: the records of the
// resources written field by field at their offsets, in the machine's byte
// order (as the file layer hands resources over), and the data fork as a small
// file in a test's folder. While it lives, the fixture is the file layer's
// resource source and answers for its data fork only.
//
// NisusRow opens the registry's row; NisusDrain plays the import engine's requests through an ImportDriver
// and keeps each chunk's bytes, since the driver's own record takes chunks as UTF-16.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/OFile.h"
#include "model/OCommon.h"
#include "tests/support/ImportDriver.h"
#include "translators/OImporter.h"
#include "translators/OL_NisusWriter_imp.h"
#include "translators/OTranslator.h"

namespace nisus {

constexpr FileTypeCode kFTAB = MakeTypeCode('F', 'T', 'A', 'B');
constexpr FileTypeCode kFTA2 = MakeTypeCode('F', 'T', 'A', '2');
constexpr FileTypeCode kFRMT = MakeTypeCode('F', 'R', 'M', 'T');
constexpr FileTypeCode kRULE = MakeTypeCode('R', 'U', 'L', 'E');
constexpr FileTypeCode kFOOT = MakeTypeCode('F', 'O', 'O', 'T');
constexpr FileTypeCode kHFTX = MakeTypeCode('H', 'F', 'T', 'X');
constexpr FileTypeCode kHFRM = MakeTypeCode('H', 'F', 'R', 'M');
constexpr FileTypeCode kHRUL = MakeTypeCode('H', 'R', 'U', 'L');
constexpr FileTypeCode kHF = MakeTypeCode('H', 'F', ' ', ' ');
constexpr FileTypeCode kFNTX = MakeTypeCode('F', 'N', 'T', 'X');
constexpr FileTypeCode kFFRM = MakeTypeCode('F', 'F', 'R', 'M');
constexpr FileTypeCode kFRUL = MakeTypeCode('F', 'R', 'U', 'L');
constexpr FileTypeCode kINFO = MakeTypeCode('I', 'N', 'F', 'O');
constexpr FileTypeCode kPGLY = MakeTypeCode('P', 'G', 'L', 'Y');
constexpr FileTypeCode kPICT = MakeTypeCode('P', 'I', 'C', 'T');
constexpr int16_t kId = 1003;
constexpr int16_t kPageId = 128;

// A font entry (98 bytes).
struct Font {
  int16_t number = 3;
  int16_t size = 12;
  int16_t style = 0;
  uint16_t flags = 0;
  int16_t color = 0;
  int16_t mark = 0;  // 15: 0x1D is a page number
};

struct TabStop {
  int32_t position = 0;
  int8_t kind = 1;
  int8_t leader = 0;
};

// A ruler record: 64 bytes of fields, then 8 bytes per tab stop.
struct Ruler {
  int32_t paragraph = 0;
  int32_t lineSpacing = 12;
  int32_t spaceBefore = 0;
  int16_t alignment = 0;
  int32_t firstIndent = 0;
  int32_t leftIndent = 0;
  int32_t rightIndent = 0;
  int8_t spacingKind = 0;
  int8_t rightToLeft = 0;
  std::vector<TabStop> tabs = {};
  std::optional<int32_t> length = {};    // stated length; none: 64 + 8 per tab stop
  std::optional<int32_t> tabCount = {};  // stated count; none: the tab stops given
};

// 'PGLY' (128 bytes, or the size given).
struct PageLayout {
  int16_t textTop = 36, textLeft = 54, textBottom = 756, textRight = 558;
  int16_t columns = 0;  // minus 1
  int16_t gutter = 0;
  int16_t paperTop = 0, paperLeft = 0, paperBottom = 792, paperRight = 612;
  size_t size = 128;
};

std::string FontEntry(const Font& font);
std::string ColorEntry(uint16_t red, uint16_t green, uint16_t blue);
std::string FormatRun(int32_t paragraph, int16_t word, int16_t character, int16_t fontIndex);
std::string RulerRecord(const Ruler& ruler);
std::string FootnoteRecord(int32_t endParagraph);
std::string PageRecord(const PageLayout& page);

}  // namespace nisus

class NisusFixture : public CResourceSource {
 public:
  struct Resource {
    FileTypeCode type;
    int16_t id;
    std::string bytes;
  };

  // The data fork is FOLDER/NAME. The fixture starts with the least a
  // document needs: one font entry, one format run, one ruler and 'PGLY'.
  NisusFixture(const std::string& folder, const std::string& name = "document");
  ~NisusFixture();
  NisusFixture(const NisusFixture&) = delete;
  NisusFixture& operator=(const NisusFixture&) = delete;

  // Adds the resource, or replaces the one of that type and id.
  void Set(FileTypeCode type, int16_t id, const std::string& bytes);
  void Remove(FileTypeCode type, int16_t id);
  // Appends a resource whatever is there (several 'PICT').
  void Add(FileTypeCode type, int16_t id, const std::string& bytes);
  // Writes the data fork and returns its path.
  std::string WriteText(const std::string& bytes);

  const std::string& Path() const { return fPath; }
  const ResourceEntry* ResourcesOf(const char* path, int32_t* count) override;

  std::vector<Resource> resources;

 private:
  std::string fPath;
  std::vector<ResourceEntry> fEntries;
};

struct NisusChunk {
  std::string bytes;
  int16_t reply = 0;
  // The blocks as the chunk came; null when the drain keeps no formats.
  std::unique_ptr<Form> form;
  std::unique_ptr<Rule> rule;
  std::unique_ptr<Page> page;
};

struct NisusStory {
  int16_t kind = 0;
  std::vector<NisusChunk> chunks;
  bool ended = false;  // by kRequestDone with length 0, not by a failure or maxChunks
};

struct NisusDrain {
  // The engine's course on the file at path: the document, the main story,
  // every story of the other kinds while the importer begins them, then
  // kEndDocument (sent also after a failure). Each chunk of a length above 0
  // is kept; a story ends at kRequestDone with length 0, or after maxChunks.
  int16_t Run(ImportDriver& driver, CImporter* importer, const std::string& path);

  // The stories of a kind, in order.
  std::vector<const NisusStory*> Of(int16_t kind) const;
  // The chunks of a story as one line: "abc[13]|de" (ImportDriver::Describe, '|' between chunks).
  static std::string Text(const NisusStory& story);

  std::vector<NisusStory> stories;
  int16_t status = 0;
  int16_t beginStatus = 0;  // of kBeginDocument
  int32_t maxChunks = 100000;
  bool keepFormats = true;  // false: bytes and replies only (for many chunks)
};

// Row 1 of the importer registry ("NisusWriter"), open while the object lives.
class NisusRow {
 public:
  NisusRow();
  ~NisusRow();
  NisusRow(const NisusRow&) = delete;
  NisusRow& operator=(const NisusRow&) = delete;

  CNisusWriterImporter* importer = nullptr;  // null when the row did not open

 private:
  CImporterTable fTranslator;
};

// Opens the row, plays the requests on the file with a fresh driver and closes the row.
NisusDrain ConvertNisus(const std::string& path, int32_t maxChunks = 100000, bool keepFormats = true);
