// The import half of one conversion: CImportEngine checks that the source can
// be read, has the importer registry identify it and open its importer, offers
// a file of a foreign kind to the application registered for that kind, and
// otherwise drives the importer into the intermediate XML document in the
// temporary folder. Also the writers of the style and list-level elements of
// that document. The document writer itself (WriteDocument, ImportStory) stands
// in a companion unit file.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "model/OCommon.h"

class CFile;
class CKeptShapes;
class CImportTask;
class CProgressSink;
class CStorage;
class CStream;
class CImporterTable;
class CTypeArray;
struct CStyleRecordTexts;
struct TranslatorDescriptor;

class CImportEngine : public CBase {
 public:
  // Stores its arguments; nothing is opened or made.
  CImportEngine(CProgressSink* progressWindow, CImporterTable* translator, FileRecord* sourceRecord,
                FileRecord* intermediateRecord, CImportTask* task, int32_t importerIndex, int16_t hookIndex,
                int16_t quiet, int16_t deleteIntermediate, int16_t uniqueNames, CFile* log,
                CTypeArray* fileList);
  // Releases nothing.
  ~CImportEngine() override;

  // Announces the file, enters it in the file list when there is one (its
  // 1-based index through listIndex) and imports it. Every failure leaves as
  // its CFail.
  virtual void Run(int32_t* listIndex);
  // Identifies and reads the source into the intermediate file, which it makes
  // exclusively under the source's stem and ".xml" (a number before the
  // extension when that name is taken); raises on every failure, also
  // kHandedToOtherApplication and kNoTranslator for a file of a foreign kind.
  // What it made is released on every way out.
  virtual void Import();
  // Shows done of total in the window, or tells the task's callback.
  virtual void ReportProgress(int32_t done, int32_t total);
  // The document writer: 0, or a failure as a status or a CFail.
  virtual int16_t WriteDocument();
  // One story of the kind under the number (-1 the main story): 1 when the
  // importer had it, 0 when it has no further story of that kind.
  virtual int16_t ImportStory(int16_t kind, int32_t number, ParamBlock* block);

  CProgressSink* progressWindow;     // or null; not owned
  CImporterTable* translator;        // the importer registry; made by Import when null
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
  // The number of the last table story of the document; WriteDocument starts
  // it again, so that every "tableStory%04d" of the sheet is unique.
  int32_t tableStoryCount = 0;
  // 1: the caller's export reads the intermediate document back at once, in
  // this process, so its file is written only once someone else needs it.
  int16_t readBack = 0;
  // Bit kind - 1 of the header and footer kinds that the export will not
  // read: their stories are not imported.
  uint16_t unreadKinds = 0;
  // 1: the export writes no picture, so no GIF is made PNG (gGifsMadePng).
  int16_t picturesUnwritten = 0;

 private:
  // Once the document's tree is large, keeps a stored header or footer story
  // that repeats one stored before, and that one, as one text.
  void KeepStory(xmlNodePtr story);
  // Stores the header or footer story just begun, number number, as the
  // earlier story that the importer says it repeats, taken whole; false,
  // with nothing stored, when it is to be read.
  bool TakeRepeat(ParamBlock* block, int32_t number, int32_t repeats);

  // The texts of the header and footer stories stored lately, while the
  // stories are imported.
  std::unique_ptr<CKeptShapes> keptStories;

  // A header or footer story begun, as a later one that repeats it finds it.
  struct SectionStory {
    bool whole = false;            // read to its end, no table story made
    xmlNodePtr element = nullptr;  // its element, or null for one removed empty
    int32_t storyType = 0;
    std::string storyName;
  };
  // The header and footer stories begun in the document, by kind and in
  // order: the importer names the story a repeat repeats by its place here.
  std::vector<SectionStory> sectionStories[2];
};

// The field lists of the style and level elements, shared by their writers
// and readers.
inline constexpr char kStyleFields[] =
    "XStyle_styleAttr %d XStyle_styleType %d XStyle_styleFlag %d XStyle_styleIndx %l XStyle_styleSort %l "
    "XStyle_styleBits %l XStyle_styleBase %l XStyle_styleNext %l XStyle_styleLink %l XStyle_styleName %s "
    "XStyle_styleSubCount %d";

inline constexpr char kLevelFields[] =
    "XListLevel_levelStartAt %d XListLevel_levelNfc %d XListLevel_levelJc %d XListLevel_levelNfcn %d "
    "XListLevel_levelJcn %d XListLevel_levelOld %d XListLevel_levelPrev %d XListLevel_levelPrevSpace %d "
    "XListLevel_levelIndent %d XListLevel_levelSpace %d XListLevel_levelnumbers %s XListLevel_levelTplc %l "
    "XListLevel_levelTentative %d XListLevel_levelFollow %d XListLevel_levelLegal %d "
    "XListLevel_levelNoRestart %d XListLevel_levelHasPicture %d XListLevel_levelPicture %d";

// Writes the style as the element "STYLE%03d" of the index under parent: its
// eleven fields as attributes, its Form, Rule and Page as "styleForm",
// "styleRule" and "stylePage", then at most 9 sub-styles, nested the same way.
// The colours of the formats go to doc's colour table when doc is given.
// texts, when given, are the record texts of the table the style is written
// in (see CRecordTexts): the same records write the same text.
void WriteStyle(CStream* parent, int16_t index, const Style* style, ParamBlock* doc,
                CStyleRecordTexts* texts = nullptr);
// Reads a style element kept as its text, as WriteStyle writes it, into the
// cleared style (sub-styles made as they come, the count saying which the
// record holds; from records' cleared ones when it is given). False when the
// text is not of that form: the record may then hold part of it, and is to be
// freed or cleared. texts, when given, are the record texts of the table read
// (see CRecordTexts).
bool ReadStyleText(const std::string& text, const char* name, Style* style, CStyleArray* records = nullptr,
                   CStyleRecordTexts* texts = nullptr);
// The units of the level's text that are written: its count, trusted only
// within the block that holds the text.
int32_t LevelTextUnits(const ListLevel* level);
// Writes the level as the element "LEVEL%03d" of the index under parent: its
// text, its eighteen fields as attributes, and the Form and Rule of its
// levelStyle as "levelForm" and "levelRule".
void WriteLevel(CStream* parent, int16_t index, const ListLevel* level, ParamBlock* doc);

// --- The document level: the elements of "Velmora", each written from the
// ParamBlock that the importer filled and read back into a fresh one. Writer
// and reader share their element names, count attributes and field lists.
// Tables are numbered children ("FONT%03d", ...) under a container with a
// count; the readers clear every record first, leave a field whose attribute is
// absent as it was and raise kNoMemory for a missing element. A table of more
// than 32767 entries, written or read, raises kInvalid.

// The format version that "XInfo_fVers" carries.
constexpr int16_t kInfoVersion = 4000;

// The document information and head as "XInfo" carries them.
struct Info {
  int16_t fVers;
  int16_t fFlag;
  Head head;
  PascalString fMark;
};

// The five original-file fields of the head: the source's name (cut at a
// character boundary to 127 bytes; empty when it does not convert), the
// importer's name, the source's size and its two times.
void FillOriginalFile(Head* head, CFile* sourceFile, const char* importerName);

// "XInfo": the information (version 4000, flag 0, the mark text) and the 39
// head fields.
void WriteInfo(CStream* document, const ParamBlock* block);
// Clears info, then reads it; the mark text keeps at most 254 characters.
void ReadInfo(CStream* document, Info* info);

// The field list of a sheet's story count of that kind ("XSize_fIndx_001 %d"
// for headers); kInvalid for a kind that has none.
const char* StoryCountField(int16_t kind);
// Reads the sheet's "XSize" into counts[k - 1] for kind k (eight counts; a
// missing one is left as it was).
void ReadStoryCounts(CStream* sheet, int16_t* counts);

// "FONTS": renumbers the fonts first. The reader keeps the stored ids and
// numbers.
void WriteFontTable(CStream* document, ParamBlock* block);
void ReadFontTable(CStream* document, ParamBlock* block);

// "STYLES" with every style and its sub-styles.
void WriteStyleTable(CStream* document, ParamBlock* block);
void ReadStyleTable(CStream* document, ParamBlock* block);
// One "STYLE%03d" child of parent into the cleared style, with its sub-styles
// (at most 9 of them are read; the count then reads 9).
void ReadStyle(CStream* parent, int16_t index, Style* style);

// "LISTS": the definitions, the overrides and the picture bullets, each
// definition and override with its nine levels. A count beyond the records
// that the block's array holds raises kInvalid. The reader gives every
// picture-bullet entry a picture, an empty one when none was stored.
void WriteListTables(CStream* document, ParamBlock* block);
void ReadListTables(CStream* document, ParamBlock* block);
// One "LEVEL%03d" child of parent into the cleared level: its text, fields and
// the Form and Rule of its levelStyle.
void ReadLevel(CStream* parent, int16_t index, ListLevel* level);

// "COLORS": channels 0 to 65535; the reader keeps every entry in its place.
void WriteColorTable(CStream* document, ParamBlock* block);
void ReadColorTable(CStream* document, ParamBlock* block);
// "AUTHORS".
void WriteAuthorTable(CStream* document, ParamBlock* block);
void ReadAuthorTable(CStream* document, ParamBlock* block);
// "BACKGROUND": the background text in Base64 lines. A text that decodes to
// more than 1023 bytes is damaged and reads as no background.
void WriteBackground(CStream* document, ParamBlock* block);
void ReadBackground(CStream* document, ParamBlock* block);
// "THEME": always empty; the reader requires it.
void WriteThemeElement(CStream* document, ParamBlock* block);
void ReadThemeElement(CStream* document, ParamBlock* block);
