// The .docx package reader. Parts are found by fixed names under "word/",
// headers and footers through the relationships of the document part; the
// content-type list and the package relationships are not read. A missing
// document part, one that does not parse, a root other than w:document and a
// body-less document are fatal; every other part is optional.
#include "wordml/OL_WinWord2007_imp.h"

#include <cstdio>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "model/OTheme.h"

static const char kUnit[] = "OL_WinWord2007(imp)";

namespace {

constexpr char kDocumentPart[] = "word/document.xml";

// A parsed optional part, released with the object.
struct ParsedPart {
  explicit ParsedPart(const char* path) : status(0), document(nullptr), root(nullptr) {
    status = gRelationshipsTable->ParsePart(path, &document, &root);
  }
  ~ParsedPart() {
    if (document) xmlFreeDoc(document);
  }
  ParsedPart(const ParsedPart&) = delete;
  ParsedPart& operator=(const ParsedPart&) = delete;

  // The tree is the caller's from here on.
  xmlDocPtr Take() {
    xmlDocPtr taken = document;
    document = nullptr;
    return taken;
  }

  int16_t status;
  xmlDocPtr document;
  xmlNodePtr root;
};

// The kinds of header and footer references.
constexpr HeaderTypeName kReferenceTypes[] = {{"even", 2}, {"default", 1}, {"first", 0}};

// How the stories of a part are found.
enum class PartStories { kParts, kNotes };

// Collects the stories of a parsed part into the list. The first new story
// takes the part's tree over; a part that gives none is released at once.
void CollectPartStories(TNodesArray* list, PartStories how, xmlDocPtr document, xmlNodePtr root,
                        const char* partName, int32_t headerType, int32_t sectionId, const char* element) {
  int32_t before = list->GetCount();
  auto settle = [&]() {
    if (list->GetCount() > before)
      list->At(before + 1)->fDocument = document;
    else
      xmlFreeDoc(document);
  };
  try {
    if (how == PartStories::kNotes)
      list->CollectNotes(root, partName, element);
    else
      list->CollectParts(root, nullptr, partName, nullptr, headerType, sectionId, element);
  } catch (...) {
    settle();
    throw;
  }
  settle();
}

// The walk of CollectHeaderFooterRefs; *headerType is the type of the
// reference read last.
void CollectReferences(CWinWord2007Importer* importer, xmlNode* first, int32_t* headerType) {
  for (xmlNode* node = first; node; node = node->next) {
    if (!IsElement(node, "w", "sectPr")) {
      if (node->children) CollectReferences(importer, node->children, headerType);
      continue;
    }
    int32_t sectionId = GetOrMakeId(node);
    for (xmlNode* child = node->children; child; child = child->next) {
      TNodesArray* list = nullptr;
      const char* element = nullptr;
      if (IsElement(child, "w", "headerReference")) {
        list = importer->fHeaders;
        element = "hdr";
      } else if (IsElement(child, "w", "footerReference")) {
        list = importer->fFooters;
        element = "ftr";
      } else {
        continue;
      }
      HeaderTypeOf(GetStringAttr(child, "type", nullptr), kReferenceTypes, 3, headerType);
      const char* value = GetStringAttr(child, "id", nullptr);
      if (!value) continue;
      char id[kStringAttrMax + 1];
      std::snprintf(id, sizeof id, "%s", value);
      int16_t internal = 0;
      char* target = nullptr;
      xmlDocPtr document = nullptr;
      xmlNodePtr root = nullptr;
      if (!gRelationshipsTable->ParseTarget(id, &internal, &target, &document, &root)) continue;
      CollectPartStories(list, PartStories::kParts, document, root, target, *headerType, sectionId, element);
    }
  }
}

}  // namespace

CBaseTranslator* NewWinWord2007Importer(TranslatorDescriptor* descriptor) {
  return new CWinWord2007Importer(descriptor);
}

CWinWord2007Importer::CWinWord2007Importer(TranslatorDescriptor* descriptor) : CWordMLImporter(descriptor) {}

CWinWord2007Importer::~CWinWord2007Importer() {
  if (gRelationshipsTable) gRelationshipsTable->Close();
}

void CWinWord2007Importer::CheckFile(FileRecord* record, const char* folder) {
  char name[256];
  if (!record || !UniNameToC(&record->name, name)[0]) Throw(kFileInaccessible, __LINE__, kUnit);
  char path[512];
  int length = std::snprintf(path, sizeof path, "%s%s", folder ? folder : "", name);
  if (length < 0 || size_t(length) >= sizeof path) Throw(kFileInaccessible, __LINE__, kUnit);

  CRelationshipsTable* table = new CRelationshipsTable();
  xmlDocPtr document = nullptr;
  try {
    ThrowIfError(table->Open(path, "word"), __LINE__, kUnit);
    xmlNodePtr root = nullptr;
    ThrowIfError(table->ParsePart(kDocumentPart, &document, &root), __LINE__, kUnit);
    if (!IsElement(root, "w", "document")) Throw(kFileInaccessible, __LINE__, kUnit);
  } catch (...) {
    if (document) xmlFreeDoc(document);
    Dispose(&table);
    throw;
  }
  xmlFreeDoc(document);
  Dispose(&table);
}

void CWinWord2007Importer::BeginDocument() {
  CRelationshipsTable* package = gRelationshipsTable;
  ThrowIfNullInvalid(package, __LINE__, kUnit);
  ThrowIfNullInvalid(file, __LINE__, kUnit);
  ThrowIfError(package->Open(file->FullPath(), "word"), __LINE__, kUnit);
  package->LoadRelationships("document.xml");
  ThrowIfError(package->ParsePart(kDocumentPart, &fDocument, &fRoot), __LINE__, kUnit);
  if (!IsElement(fRoot, "w", "document")) Throw(kFileInaccessible, __LINE__, kUnit);
  fBody = FindElement(fRoot->children, "w", "body", 0);
  ThrowIfNull(fBody, __LINE__, kUnit);

  ReadDocumentSettings();
  SetDefaultThemeLanguages();
  {
    ParsedPart theme("word/theme/theme1.xml");
    if (paramBlock->theme)
      paramBlock->theme->Read(theme.root, fThemeLang, fThemeLangEastAsia, fThemeLangBidi);
  }
  {
    ParsedPart fonts("word/fontTable.xml");
    ReadFontTable(fonts.root);
  }
  {
    ParsedPart styles("word/styles.xml");
    ReadStyles(styles.root);
  }
  {
    ParsedPart numbering("word/numbering.xml");
    ReadNumbering(numbering.root);
  }
  LinkNumberingStyles();
  CollectAuthors(fBody);
  ReadBackground(FindElement(fRoot->children, "w", "bgPict", 0), fRoot);
  InitDocumentDefaults();
  xmlNode* firstSection = FindElement(fBody->children, "w", "sectPr", 1);
  if (firstSection) ReadSectionProperties(firstSection, &paramBlock->page, nullptr, 1);

  fTableRows = new TTableRowsArray(this);
  fParagraphs = new TParagraphsArray(this);
  fHeaders = new TNodesArray();
  fFooters = new TNodesArray();
  CollectHeaderFooterRefs(fBody);

  {
    ParsedPart footnotes("word/footnotes.xml");
    if (footnotes.status == 0) {
      fFootnotes = new TNodesArray();
      CollectPartStories(fFootnotes, PartStories::kNotes, footnotes.Take(), footnotes.root, "footnotes.xml",
                         0, 0, "footnote");
    }
  }
  {
    ParsedPart endnotes("word/endnotes.xml");
    if (endnotes.status == 0) {
      fEndnotes = new TNodesArray();
      CollectPartStories(fEndnotes, PartStories::kNotes, endnotes.Take(), endnotes.root, "endnotes.xml", 0, 0,
                         "endnote");
    }
  }
  {
    ParsedPart comments("word/comments.xml");
    if (comments.status == 0) {
      fComments = new TNodesArray();
      CollectAuthors(comments.root->children);
      CollectPartStories(fComments, PartStories::kParts, comments.Take(), comments.root, "comments.xml", 0, 0,
                         "comment");
    }
  }

  fTextBoxes = new TNodesArray();
  fTextBoxes->CollectTextBoxes(fBody);
  // Text boxes belong to the document part: their relationships are its.
  for (int32_t i = 1; i <= fTextBoxes->GetCount(); i++) {
    TNode* box = fTextBoxes->At(i);
    box->fPartName = DuplicateString("document.xml");
    ThrowIfNull(box->fPartName, __LINE__, kUnit);
  }

  fItems = static_cast<UniChar*>(NewBlock(uint64_t(kItemUnits) * sizeof(UniChar), __LINE__, kUnit));
  ThrowIfNull(fItems, __LINE__, kUnit);
  fControl = static_cast<char*>(NewBlock(kDocxControlBytes, __LINE__, kUnit));
  ThrowIfNull(fControl, __LINE__, kUnit);
  fControl[0] = 0;
  paramBlock->request = kRequestDone;
}

void CWinWord2007Importer::CollectHeaderFooterRefs(xmlNode* first) {
  // A reference without a usable type takes the type of the one read before
  // it; the first such one is a default reference.
  int32_t headerType = 1;
  CollectReferences(this, first, &headerType);
}
