// The Word 2003 XML document start: the file read and parsed whole, its
// properties (o:DocumentProperties) and settings (w:docPr with its w:compat
// options), and the readers of the other subsystems called over the one tree.
// The settings that a .docx settings part shares with w:docPr are read here
// for both. Everything not listed below is passed over.
#include "wordml/OL_WordML_imp_word2003.h"

#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/ORelationship.h"
#include "foundation/OUnzip.h"
#include "foundation/OXml.h"
#include "foundation/OXmlErrors.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_records.h"
#include "wordml/OL_WordML_imp_stories.h"
#include "wordml/OL_WordML_imp_story_items.h"
#include "wordml/OL_WordML_imp_tables.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

// Bytes looked at before a candidate is read whole.
constexpr uint32_t kHeadBytes = 1024;

// A setting whose element, when absent-or-true, stores a value into (or, with
// accumulate, ORs it into) a field of the head.
struct OnSetting {
  const char* name;
  int16_t Head::*field;
  int16_t value;
  bool accumulate;
};

constexpr OnSetting kSharedOnSettings[] = {
    {"mirrorMargins", &Head::mirrorMargins, 1, false},
    {"alignBordersAndEdges", &Head::borderOptions, 1, true},
    {"bordersDontSurroundHeader", &Head::borderOptions, 4, true},
    {"bordersDoNotSurroundHeader", &Head::borderOptions, 4, true},
    {"bordersDontSurroundFooter", &Head::borderOptions, 8, true},
    {"bordersDoNotSurroundFooter", &Head::borderOptions, 8, true},
    {"evenAndOddHeaders", &Head::headers, 2, false},
    {"doNotShadeFormData", &Head::doNotShadeFormData, 1, false},
};

// The w:compat options of a Word 2003 w:docPr.
constexpr OnSetting kCompatOptions[] = {
    {"alignTablesRowByRow", &Head::alignTablesRowByRow, 1, false},
    {"adjustLineHeightInTable", &Head::adjustLineHeightInTable, 1, false},
    {"allowSpaceOfSameStyleInTable", &Head::allowSpaceOfSameStyleInTable, 1, false},
    {"forgetLastTabAlignment", &Head::forgetLastTabAlignment, 1, false},
    {"layoutTableRowsApart", &Head::layoutTableRowsApart, 1, false},
    {"useWord97LineBreakRules", &Head::useWord97LineBreakRules, 1, false},
    {"doNotUseHTMLParagraphAutoSpacing", &Head::doNotUseHTMLParaAuSP, 1, false},
    {"balanceSingleByteDoubleByteWidth", &Head::balanceSBDB, 1, false},
    {"ulTrailSpace", &Head::ulTrailSpace, 1, false},
    {"doNotLeaveBackslashAlone", &Head::backslashToYen, 1, false},
    {"spaceForUL", &Head::spaceForUL, 1, false},
    {"shapeLayoutLikeWW8", &Head::shapeLayoutLikeWW8, 1, false},
    {"footnoteLayoutLikeWW8", &Head::footnoteLayoutLikeWW8, 1, false},
    {"applyBreakingRules", &Head::applyBreakingRules, 1, false},
    {"useWord2002TableStyleRules", &Head::useWord2002TableStyleRules, 1, false},
};

// 1 when the element is one of the w-prefixed settings of the table; its
// value is stored when the element is on.
template <size_t N>
int16_t ReadOnSetting(const xmlNode* element, Head* head, const OnSetting (&settings)[N]) {
  for (const OnSetting& setting : settings) {
    if (!IsElement(element, "w", setting.name)) continue;
    if (ReadOnOff(element)) {
      if (setting.accumulate)
        head->*setting.field = int16_t(head->*setting.field | setting.value);
      else
        head->*setting.field = setting.value;
    }
    return 1;
  }
  return 0;
}

// The texts of o:DocumentProperties.
constexpr HeadText kPropertyTexts[] = {
    {"Title", &Head::originalTitle},
    {"Subject", &Head::originalSubject},
    {"Author", &Head::originalAuthor},
};

// A document statistic of o:DocumentProperties, stored whatever it reads.
struct PropertyCount {
  const char* name;
  int32_t Head::*field;
};

constexpr PropertyCount kPropertyCounts[] = {
    {"Pages", &Head::numOfPages},
    {"Words", &Head::numOfWords},
    {"Characters", &Head::numOfCharsNoSpace},
    {"CharactersWithSpaces", &Head::numOfCharsWithSpace},
};

void ReadDocumentProperties(xmlNode* properties, Head* head) {
  for (xmlNode* child = properties->children; child; child = child->next) {
    for (const HeadText& text : kPropertyTexts)
      if (IsElement(child, "o", text.name)) TextToField(child, head->*text.field, sizeof(head->*text.field));
    for (const PropertyCount& count : kPropertyCounts)
      if (IsElement(child, "o", count.name)) head->*count.field = GetTextInt(child);
  }
}

// The file's size in 64 bits.
uint64_t FileSize(CFile* file) {
  uint32_t low = 0;
  ThrowIfError(file->GetSize(&low), __LINE__, kUnit);
  DWORD high = 0;
  if (GetFileSize(file->fileHandle, &high) == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
    Throw(int32_t(GetLastError()), __LINE__, kUnit);
  return (uint64_t(high) << 32) | low;
}

// 1 when the bytes, after a UTF-8 byte-order mark and white space, begin with '<'.
int16_t StartsAsXml(const uint8_t* bytes, uint32_t count) {
  uint32_t at = 0;
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) at = 3;
  while (at < count && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
    at++;
  return at < count && bytes[at] == '<' ? 1 : 0;
}

}  // namespace

void TextToField(const xmlNode* element, char* field, size_t size) {
  char* text = GetTextLatin1(element);
  if (!text) return;
  size_t length = std::strlen(text);
  if (length > size - 1) length = size - 1;
  std::memcpy(field, text, length);
  field[length] = 0;
  FreeAndNull(&text, __LINE__, kUnit);
}

int16_t ReadSharedSetting(CWordMLImporter* importer, xmlNode* element, Head* head) {
  if (ReadOnSetting(element, head, kSharedOnSettings)) return 1;
  if (IsElement(element, "w", "trackRevisions")) {
    head->trackRevisions = ReadOnOff(element);
    return 1;
  }
  if (IsElement(element, "w", "defaultTabStop")) {
    int16_t found = 0;
    int32_t width = GetMeasureAttr(element, "val", &found, MeasureUnit::kTwips);
    if (found) head->defaultTabWidth = ClampTo<int16_t>(width);
    return 1;
  }
  if (IsElement(element, "w", "footnotePr")) {
    importer->ReadNoteProperties(element, &importer->fSettings.fFootnoteFormat);
    return 1;
  }
  if (IsElement(element, "w", "endnotePr")) {
    importer->ReadNoteProperties(element, &importer->fSettings.fEndnoteFormat);
    return 1;
  }
  return 0;
}

xmlDocPtr ParseWord2003File(CFile* file, int32_t refusal, int16_t* refused) {
  uint64_t size = FileSize(file);
  uint8_t head[kHeadBytes] = {};  // a file that shrank meanwhile reads as zeros
  uint32_t headCount = size < kHeadBytes ? uint32_t(size) : kHeadBytes;
  if (headCount > 0) ThrowIfError(file->Read(head, headCount, FILE_BEGIN, 0), __LINE__, kUnit);
  if (!StartsAsXml(head, headCount) || size > kMaxMemberSize) {
    if (!refused) Throw(refusal, __LINE__, kUnit);
    *refused = int16_t(refusal);
    return nullptr;
  }

  auto* bytes = static_cast<char*>(NewBlock(size, __LINE__, kUnit));
  ThrowIfNull(bytes, __LINE__, kUnit);
  xmlDocPtr document = nullptr;
  try {
    // A file that shrinks meanwhile leaves zeros, which the parser refuses.
    std::memset(bytes, 0, size);
    ThrowIfError(file->Read(bytes, uint32_t(size), FILE_BEGIN, 0), __LINE__, kUnit);
    ResetXmlFailure();
    document = ReadForeignXml(bytes, int(size), XML_PARSE_NONET);
    FreeAndNull(&bytes, __LINE__, kUnit);
    ThrowIfXmlFailed();
    ThrowIfNull(document, __LINE__, kUnit);
    ThrowIfNull(xmlDocGetRootElement(document), __LINE__, kUnit);
  } catch (...) {
    FreeAndNull(&bytes, __LINE__, kUnit);
    if (document) xmlFreeDoc(document);
    throw;
  }
  return document;
}

void FinishDocumentTables(CWordMLImporter* importer) {
  importer->PlaceDefaultFont();
  importer->LinkNumberingStyles();
  importer->CollectAuthors(importer->fTree.fBody);
  importer->ReadBackground(FindElement(importer->fTree.fRoot->children, "w", "bgPict", 0),
                           importer->fTree.fRoot);
  importer->InitDocumentDefaults();
  xmlNode* firstSection = FindElement(importer->fTree.fBody->children, "w", "sectPr", 1);
  if (firstSection) importer->ReadSectionProperties(firstSection, &importer->paramBlock->page, nullptr, 1);
  importer->fTables.fTableRows = new TTableRowsArray(importer);
  importer->fStoryItems.fParagraphs = new TParagraphsArray(importer);
}

void MakeChunkBuffers(CWordMLImporter* importer, int32_t controlBytes) {
  importer->fChunk.fItems =
      static_cast<UniChar*>(NewBlock(uint64_t(kItemUnits) * sizeof(UniChar), __LINE__, kUnit));
  ThrowIfNull(importer->fChunk.fItems, __LINE__, kUnit);
  importer->fChunk.fControl = static_cast<char*>(NewBlock(uint64_t(controlBytes), __LINE__, kUnit));
  ThrowIfNull(importer->fChunk.fControl, __LINE__, kUnit);
  importer->fChunk.fControl[0] = 0;
  importer->paramBlock->request = kRequestDone;
}

void CWordMLImporter::ReadDocumentSettings() {
  if (!fTree.fRoot) return;
  Head* head = &paramBlock->head;
  // Neither element is required: a document without them keeps the defaults.
  xmlNode* properties = FindElement(fTree.fRoot->children, "o", "DocumentProperties", 0);
  if (properties) ReadDocumentProperties(properties, head);
  xmlNode* settings = FindElement(fTree.fRoot->children, "w", "docPr", 0);
  if (!settings) return;
  for (xmlNode* child = settings->children; child; child = child->next) {
    if (ReadSharedSetting(this, child, head)) continue;
    if (!IsElement(child, "w", "compat")) continue;
    for (xmlNode* option = child->children; option; option = option->next)
      ReadOnSetting(option, head, kCompatOptions);
  }
}

void CWordMLImporter::BeginDocument() {
  // No package is open while a Word 2003 document is read.
  if (gRelationshipsTable) gRelationshipsTable->Open(nullptr, nullptr);
  ThrowIfNullInvalid(file, __LINE__, kUnit);
  fTree.fDocument = ParseWord2003File(file, kInvalid);
  fTree.fRoot = xmlDocGetRootElement(fTree.fDocument);
  ThrowIfNull(fTree.fRoot, __LINE__, kUnit);
  if (!IsElement(fTree.fRoot, "w", "wordDocument")) Throw(kInvalid, __LINE__, kUnit);
  fTree.fBody = FindElement(fTree.fRoot->children, "w", "body", 0);
  ThrowIfNull(fTree.fBody, __LINE__, kUnit);

  ReadDocumentSettings();
  // There is no theme part: the theme stays empty.
  SetDefaultThemeLanguages();
  ReadFontTable(FindElement(fTree.fRoot->children, "w", "fonts", 0));
  ReadStyles(FindElement(fTree.fRoot->children, "w", "styles", 0));
  ReadNumbering(FindElement(fTree.fRoot->children, "w", "lists", 0));
  FinishDocumentTables(this);
  fStoryRoots.fHeaders = new TNodesArray();
  fStoryRoots.fHeaders->CollectSectionHeaders(fTree.fBody, nullptr, "hdr");
  fStoryRoots.fFooters = new TNodesArray();
  fStoryRoots.fFooters->CollectSectionHeaders(fTree.fBody, nullptr, "ftr");
  fStoryRoots.fFootnotes = new TNodesArray();
  fStoryRoots.fFootnotes->CollectNotes(fTree.fBody, nullptr, "footnote");
  fStoryRoots.fEndnotes = new TNodesArray();
  fStoryRoots.fEndnotes->CollectNotes(fTree.fBody, nullptr, "endnote");
  // Each comment is a story of its own, as a package's are; the text gives its
  // reference where the comment stands.
  fStoryRoots.fComments = new TNodesArray();
  fStoryRoots.fComments->CollectComments(fTree.fBody);
  fStoryRoots.fTextBoxes = new TNodesArray();
  fStoryRoots.fTextBoxes->CollectTextBoxes(fTree.fBody, nullptr);
  fStoryRoots.fTextBoxes->NameTextBoxes();

  RefuseOverfullStories(this);
  MakeChunkBuffers(this, kWord2003ControlBytes);
}
