// The .docx package reader. The main part is the target of the package's
// first officeDocument relationship that names a member ("word/document.xml"
// without one); the parts it uses (settings, theme, fonts, styles, numbering,
// notes, comments, headers and footers) through its own relationships, each
// by its type, else by its conventional name beside the main part. The
// document properties lie at their fixed names. A missing main part, one that
// does not parse, a root other than w:document and a body-less document are
// fatal, as a damaged file; every other part is optional, and one that cannot
// be read is passed over without a message (the package logs it). A main
// part that inflates past gBodyPiecesSize has its body read in pieces, twice:
// here for what the other parts and stories need of it, then by the main
// story.
#include "wordml/OL_WinWord2007_imp.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "model/OProgress.h"
#include "model/OTheme.h"
#include "wordml/OL_WordML_imp_body_reader.h"
#include "wordml/OL_WordML_imp_section_lookup.h"
#include "wordml/OL_WordML_imp_stories.h"
#include "wordml/OL_WordML_imp_story_items.h"
#include "wordml/OL_WordML_imp_word2003.h"

static const char kUnit[] = "OL_WinWord2007(imp)";

namespace {

// A parsed optional part, released with the object.
struct ParsedPart {
  // The member at path.
  explicit ParsedPart(const char* path) : status(0), document(nullptr), root(nullptr), name{} {
    status = gRelationshipsTable->ParsePart(path, &document, &root);
  }
  // The main part's part of that relationship kind, else the conventional
  // name beside the main part; the current relationships are the main part's.
  ParsedPart(const char* kind, const char* conventional)
      : status(kFileInaccessible), document(nullptr), root(nullptr), name{} {
    CRelationshipsTable* table = gRelationshipsTable;
    CRelationship* relationship = table->FindByType(kind);
    std::snprintf(name, sizeof name, "%s", relationship ? relationship->Target : conventional);
    char path[kMemberPathMax + 1];
    if (table->ResolveMember(name, path)) status = table->ParsePart(path, &document, &root);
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
  char name[kMemberPathMax + 1];  // relative to the main part's folder; empty for a member path
};

// Splits the main part's member path into its folder (ending in '/', or
// empty) and its name, each of kMemberPathMax + 1 bytes.
void SplitMainPart(const char* path, char* folder, char* name) {
  const char* slash = std::strrchr(path, '/');
  size_t folderLength = slash ? size_t(slash - path) + 1 : 0;
  std::memcpy(folder, path, folderLength);
  folder[folderLength] = 0;
  std::snprintf(name, kMemberPathMax + 1, "%s", path + folderLength);
}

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

// The header and footer parts read so far, by member path and kind: the
// root of the tree that their first story owns (null for one that could not
// be read), the bytes of text it holds, and by header type the index in its
// list of the first story of that type read from it (0 for none). A part is
// read once, however many sections name it; its text boxes are stories of
// that one tree, which every section's story names.
struct SharedPart {
  xmlNodePtr root = nullptr;
  uint64_t text = 0;
  int32_t first[3] = {};
};

// Makes the story that the list holds last, read from the part of shared,
// one that repeats the first of its type and target, or that first.
void MarkRepeat(TNodesArray* list, int32_t before, SharedPart* shared) {
  if (list->GetCount() != before + 1) return;
  TNode* node = list->At(before + 1);
  if (node->fHeaderType < 0 || node->fHeaderType > 2) return;
  int32_t& first = shared->first[node->fHeaderType];
  if (first == 0) {
    first = before + 1;
    return;
  }
  // A target named otherwise takes its relationships by another name.
  const char* name = list->At(first)->fPartName;
  if (name && node->fPartName && std::strcmp(name, node->fPartName) == 0) node->fRepeats = first;
}
using SharedParts = std::unordered_map<std::string, SharedPart>;

// The bytes of the text nodes below node.
uint64_t TextBytes(xmlNode* node) {
  uint64_t bytes = 0;
  for (xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE && child->content)
      bytes += std::strlen(reinterpret_cast<const char*>(child->content));
    else if (child->children && WalksInto(child))
      bytes += TextBytes(child);
  }
  return bytes;
}

// One header or footer reference of the section of that id, by its
// attributes (null when absent); *headerType is the type of the reference
// read last.
void CollectReference(CWinWord2007Importer* importer, SharedParts* shared, bool footer, const char* type,
                      const char* value, int32_t sectionId, int32_t* headerType) {
  TNodesArray* list = footer ? importer->fStoryRoots.fFooters : importer->fStoryRoots.fHeaders;
  const char* element = footer ? "ftr" : "hdr";
  HeaderTypeOf(type, kReferenceTypes, 3, headerType);
  if (!value) return;
  char id[kStringAttrMax + 1];
  std::snprintf(id, sizeof id, "%s", value);
  int16_t internal = 0;
  char* target = nullptr;
  char path[kMemberPathMax + 1];
  CRelationshipsTable* table = gRelationshipsTable;
  if (!table->GetTarget(id, &internal, &target) || !internal || !table->ResolveMember(target, path)) return;
  const std::string key = std::string(footer ? "f" : "h") + path;
  const auto known = shared->find(key);
  if (known != shared->end()) {
    if (!known->second.root) return;
    // Each section stores the part's story again: its text counts against
    // the package's budget as a read of it would. A package past it is a
    // damaged one, refused at its first chunk.
    if (table->package && !table->package->Spend(known->second.text)) return;
    const int32_t before = list->GetCount();
    list->CollectParts(known->second.root, nullptr, target, nullptr, *headerType, sectionId, element);
    MarkRepeat(list, before, &known->second);
    return;
  }
  xmlDocPtr document = nullptr;
  xmlNodePtr root = nullptr;
  if (table->ParsePart(path, &document, &root) != 0) {
    shared->emplace(key, SharedPart{});
    return;
  }
  const int32_t before = list->GetCount();
  const uint64_t text = TextBytes(root);
  CollectPartStories(list, PartStories::kParts, document, root, target, *headerType, sectionId, element);
  // A part that gave no story is released already.
  if (list->GetCount() > before) {
    SharedPart part{root, text};
    MarkRepeat(list, before, &part);
    shared->emplace(key, part);
  }
}

// Each header and footer reference among the children of a w:sectPr, in
// order: visit(child, footer).
template <typename Visit>
void ForEachReference(xmlNode* properties, const Visit& visit) {
  for (xmlNode* child = properties->children; child; child = child->next) {
    if (IsElement(child, "w", "headerReference"))
      visit(child, false);
    else if (IsElement(child, "w", "footerReference"))
      visit(child, true);
  }
}

// The header and footer references of one w:sectPr.
void CollectSectionReferences(CWinWord2007Importer* importer, SharedParts* shared, xmlNode* node,
                              int32_t* headerType) {
  int32_t sectionId = GetOrMakeId(node);
  ForEachReference(node, [&](xmlNode* child, bool footer) {
    const char* type = GetStringAttr(child, "type", nullptr);
    char typeText[kStringAttrMax + 1];
    if (type) std::snprintf(typeText, sizeof typeText, "%s", type);
    CollectReference(importer, shared, footer, type ? typeText : nullptr, GetStringAttr(child, "id", nullptr),
                     sectionId, headerType);
  });
}

// The walk of CollectHeaderFooterRefs.
void CollectReferences(CWinWord2007Importer* importer, SharedParts* shared, xmlNode* first,
                       int32_t* headerType) {
  for (xmlNode* node = first; node; node = node->next) {
    if (IsElement(node, "w", "sectPr"))
      CollectSectionReferences(importer, shared, node, headerType);
    else if (WalksInto(node))
      CollectReferences(importer, shared, node->children, headerType);
  }
}

// A deep copy of the node in the document, hung under the keeper.
xmlNode* KeepCopy(xmlNode* node, xmlDocPtr document, xmlNode* keeper) {
  xmlNode* copy = xmlDocCopyNode(node, document, 1);
  ThrowIfNull(copy, __LINE__, kUnit);
  if (!xmlAddChild(keeper, copy)) {
    xmlFreeNode(copy);
    Throw(kNoMemory, __LINE__, kUnit);
  }
  return copy;
}

// Body children read between two polls of Stop.
constexpr int64_t kChildrenBetweenPolls = 4096;

}  // namespace

CBaseTranslator* NewWinWord2007Importer(TranslatorDescriptor* descriptor) {
  return new CWinWord2007Importer(descriptor);
}

CWinWord2007Importer::CWinWord2007Importer(TranslatorDescriptor* descriptor) : CWordMLImporter(descriptor) {}

CWinWord2007Importer::~CWinWord2007Importer() {
  // A body read in pieces is read from the package: let go of it first.
  if (fStoryItems.fParagraphs) fStoryItems.fParagraphs->Clear();
  fTree.fPieces.reset();
  if (gRelationshipsTable) gRelationshipsTable->Close();
}

int16_t CWinWord2007Importer::CheckFile(FileRecord* record, const char* folder) {
  char name[256];
  if (!record || !UniNameToC(&record->name, name)[0]) return kFileInaccessible;
  char path[512];
  int length = std::snprintf(path, sizeof path, "%s%s", folder ? folder : "", name);
  if (length < 0 || size_t(length) >= sizeof path) return kFileInaccessible;

  CRelationshipsTable* table = new CRelationshipsTable();
  ScopeExit release([&] { Dispose(&table); });
  ThrowIfError(table->Open(path, nullptr), __LINE__, kUnit);
  char mainPart[kMemberPathMax + 1];
  table->FindMainPart(mainPart, true);
  CUnzipper* package = table->package;
  if (!package->HasMember(mainPart)) {
    NoteRefusal(kNoDocumentReason);
    return kFileInaccessible;
  }
  // The root alone decides. In a package that can be kept for the import, a
  // main part that the import parses whole is parsed here, once, and its
  // tree kept with the package; one that does not parse, or any other, has
  // only its root read. A root of another name or namespace is a main part
  // of another format; a part that does not parse, or cannot be read, makes
  // a damaged file, which the import refuses when the root passes (a read
  // past the package's budget noted its own refusal).
  xmlDocPtr document = nullptr;
  xmlNodePtr root = nullptr;
  const uint64_t size = package->MemberSize(mainPart);
  const bool whole = package->HeldWhole() && size > 0 && size <= gBodyPiecesSize;
  const int16_t parsed = whole ? table->ParsePart(mainPart, &document, &root) : -1;
  if (whole && parsed != 0) NoteRefusal(kDamagedReason);
  if (parsed == 0) {
    if (!IsElement(root, "w", "document")) {
      xmlFreeDoc(document);
      NoteRefusal(kPreReleaseReason);
      return kFileInaccessible;
    }
    package->KeepParsed(mainPart, document);
  } else {
    const int16_t verdict = table->CheckPartRoot(mainPart, "w", "document");
    if (verdict == kFileInaccessible) {
      NoteRefusal(kPreReleaseReason);
      return verdict;
    }
    if (verdict != 0 && verdict != kNoMemory && verdict != int16_t(ERROR_TOO_MANY_OPEN_FILES))
      NoteRefusal(kDamagedReason);
    ThrowIfError(verdict, __LINE__, kUnit);
  }
  // The import that follows opens the package again.
  if (gKeptPackage.Keep(table->package)) table->package = nullptr;
  return 0;
}

void CWinWord2007Importer::BeginDocument() {
  CRelationshipsTable* package = gRelationshipsTable;
  ThrowIfNullInvalid(package, __LINE__, kUnit);
  ThrowIfNullInvalid(file, __LINE__, kUnit);
  ThrowIfError(package->Open(file->FullPath(), nullptr, file), __LINE__, kUnit);
  char mainPart[kMemberPathMax + 1];
  char mainName[kMemberPathMax + 1];
  package->FindMainPart(mainPart);
  SplitMainPart(mainPart, fTree.fPartFolder, mainName);
  std::snprintf(package->baseDirectory, sizeof package->baseDirectory, "%s", fTree.fPartFolder);
  package->LoadRelationships(mainName);
  if (package->package && package->package->MemberSize(mainPart) > gBodyPiecesSize) {
    ReadBodyInPieces(mainPart, mainName);
  } else {
    if (package->ParsePart(mainPart, &fTree.fDocument, &fTree.fRoot) != 0) {
      // As the check finds it: a damaged file, which no importer reads.
      Refuse(kDamagedReason, 0, __LINE__, kUnit);
    }
    if (!IsElement(fTree.fRoot, "w", "document")) Throw(kFileInaccessible, __LINE__, kUnit);
    fTree.fBody = FindElement(fTree.fRoot->children, "w", "body", 0);
    ThrowIfNull(fTree.fBody, __LINE__, kUnit);
  }

  ReadDocumentSettings();
  SetDefaultThemeLanguages();
  {
    ParsedPart theme("theme", "theme/theme1.xml");
    if (paramBlock->theme)
      paramBlock->theme->Read(theme.root, fSettings.fThemeLang, fSettings.fThemeLangEastAsia,
                              fSettings.fThemeLangBidi);
  }
  {
    ParsedPart fonts("fontTable", "fontTable.xml");
    ReadFontTable(fonts.root);
  }
  {
    ParsedPart styles("styles", "styles.xml");
    ReadStyles(styles.root);
  }
  {
    // Its picture bullets name their pictures through its own relationships;
    // the main part's are current again after it.
    ParsedPart numbering("numbering", "numbering.xml");
    LoadPartRelationships(fTree.fPartFolder, numbering.name);
    ReadNumbering(numbering.root);
    std::snprintf(package->baseDirectory, sizeof package->baseDirectory, "%s", fTree.fPartFolder);
    package->LoadRelationships(mainName);
  }
  FinishDocumentTables(this);
  fStoryRoots.fHeaders = new TNodesArray();
  fStoryRoots.fFooters = new TNodesArray();
  CollectHeaderFooterRefs(fTree.fBody);

  {
    ParsedPart footnotes("footnotes", "footnotes.xml");
    if (footnotes.status == 0) {
      fStoryRoots.fFootnotes = new TNodesArray();
      CollectPartStories(fStoryRoots.fFootnotes, PartStories::kNotes, footnotes.Take(), footnotes.root,
                         footnotes.name, 0, 0, "footnote");
    }
  }
  {
    ParsedPart endnotes("endnotes", "endnotes.xml");
    if (endnotes.status == 0) {
      fStoryRoots.fEndnotes = new TNodesArray();
      CollectPartStories(fStoryRoots.fEndnotes, PartStories::kNotes, endnotes.Take(), endnotes.root,
                         endnotes.name, 0, 0, "endnote");
    }
  }
  {
    ParsedPart comments("comments", "comments.xml");
    if (comments.status == 0) {
      fStoryRoots.fComments = new TNodesArray();
      CollectAuthors(comments.root->children);
      CollectPartStories(fStoryRoots.fComments, PartStories::kParts, comments.Take(), comments.root,
                         comments.name, 0, 0, "comment");
    }
  }

  // Text boxes of the body, then of the headers and footers: each takes the
  // relationships of the part it stands in.
  if (fTree.fPieces) {
    // The first reading listed the body's.
    fTree.fPieces->fBoxes = fStoryRoots.fTextBoxes->GetCount();
  } else {
    fStoryRoots.fTextBoxes = new TNodesArray();
    fStoryRoots.fTextBoxes->CollectTextBoxes(fTree.fBody, mainName);
  }
  // A part that several sections name is one tree: its boxes are listed once.
  std::unordered_set<xmlNode*> listed;
  for (TNodesArray* parts : {fStoryRoots.fHeaders, fStoryRoots.fFooters})
    for (int32_t i = 1; i <= parts->GetCount(); i++) {
      TNode* part = parts->At(i);
      if (part->fNode && listed.insert(part->fNode).second)
        fStoryRoots.fTextBoxes->CollectTextBoxes(part->fNode->children, part->fPartName);
    }
  fStoryRoots.fTextBoxes->NameTextBoxes();

  RefuseOverfullStories(this);
  MakeChunkBuffers(this, kDocxControlBytes);
}

void CWinWord2007Importer::CollectHeaderFooterRefs(xmlNode* first) {
  // A reference without a usable type takes the type of the one read before
  // it; the first such one is a default reference.
  int32_t headerType = 1;
  SharedParts shared;
  if (fTree.fPieces && first == fTree.fBody) {
    for (const BodyPieces::Section& section : fTree.fPieces->fSections)
      for (const BodyPieces::Reference& reference : section.references)
        CollectReference(this, &shared, reference.footer, reference.typed ? reference.type.c_str() : nullptr,
                         reference.named ? reference.id.c_str() : nullptr, section.id, &headerType);
    return;
  }
  CollectReferences(this, &shared, first, &headerType);
}

void CWinWord2007Importer::ReadBodyInPieces(const char* mainPart, const char* mainName) {
  auto pieces = std::make_unique<BodyPieces>();
  std::snprintf(pieces->fPart, sizeof pieces->fPart, "%s", mainPart);
  CBodyReader* reader = new CBodyReader();
  ScopeExit release([&] { Dispose(&reader); });
  // As the check finds it: a damaged file, which no importer reads.
  if (reader->Open(gRelationshipsTable, mainPart) != 0) Refuse(kDamagedReason, 0, __LINE__, kUnit);
  reader->PassEmptyParagraphs();
  fStoryRoots.fTextBoxes = new TNodesArray();
  CProgressSink* progress = paramBlock ? paramBlock->progress : nullptr;
  xmlNode* keeper = nullptr;
  xmlNode* bodySection = nullptr;
  bool bodySectionSeen = false;
  int64_t lastEnd = 0;
  auto poll = [&](int64_t ordinal) {
    if (progress && ordinal % kChildrenBetweenPolls == 0 && progress->PumpOnce())
      Throw(kSilentAbort, __LINE__, kUnit);
  };
  for (int64_t ordinal = 1;; ordinal++) {
    xmlNode* child = nullptr;
    try {
      child = reader->Next();
      if (!keeper && reader->Document()) keeper = reader->Keeper();
    } catch (const CFail& fail) {
      CFail::Trace(fail);
      Refuse(kDamagedReason, 0, __LINE__, kUnit);
    }
    if (!child) break;
    // A paragraph passed over holds nothing read here.
    if (child == reader->PassedChild()) {
      poll(ordinal);
      continue;
    }
    try {
      xmlDocPtr document = reader->Document();
      CollectAuthors(child);
      // A child with text boxes is kept whole, for their stories (itself, not
      // a copy: it is of the keeper's document); of the others only the
      // section properties, and what holds them when the child ends a section.
      xmlNode* kept = nullptr;
      if (HoldsTextBox(child)) {
        if (!xmlAddChild(keeper, child)) Throw(kNoMemory, __LINE__, kUnit);
        kept = child;
        try {
          pieces->fKept.emplace_back(ordinal, kept);
        } catch (const std::bad_alloc&) {
          Throw(kNoMemory, __LINE__, kUnit);
        }
        child = nullptr;
      }
      xmlNode* read = kept ? kept : child;
      xmlNode* ending = IsElement(read, "w", "p") ? FindElement(read->children, "w", "sectPr", 1) : nullptr;
      // Children before this one that it governs read its properties before
      // they are read again.
      const bool governsOthers = ending && ordinal - 1 > lastEnd;
      const bool bodyOwn = !bodySectionSeen && IsElement(read, "w", "sectPr");
      // Handed on by reference: the callback is not copied for each child.
      auto readSection = [&](xmlNode* properties) {
        BodyPieces::Section section;
        section.id = GetOrMakeId(properties);
        ForEachReference(properties, [&](xmlNode* reference, bool footer) {
          BodyPieces::Reference entry;
          entry.footer = footer ? 1 : 0;
          if (const char* type = GetStringAttr(reference, "type", nullptr)) {
            entry.typed = 1;
            entry.type = type;
          }
          if (const char* id = GetStringAttr(reference, "id", nullptr)) {
            entry.named = 1;
            entry.id = id;
          }
          section.references.push_back(std::move(entry));
        });
        xmlNode* copy = nullptr;
        if (properties == ending) {
          xmlNode* holder = !governsOthers ? nullptr
                            : kept         ? ending->parent
                                           : KeepCopy(ending->parent, document, keeper);
          if (holder && !kept) copy = FindElement(holder->children, "w", "sectPr", 0);
          pieces->fEnds.emplace_back(ordinal, holder);
        }
        // The first one sets the document's first page; the body's own
        // governs what no paragraph's does.
        if (!copy && !kept && (pieces->fSections.empty() || bodyOwn))
          copy = KeepCopy(properties, document, keeper);
        if (copy) GiveId(copy, section.id);
        if (bodyOwn) {
          bodySectionSeen = true;
          bodySection = copy ? copy : properties;
        }
        pieces->fSections.push_back(std::move(section));
      };
      ForEachSectionProperties(read, std::ref(readSection));
      if (ending) lastEnd = ordinal;
      if (kept) fStoryRoots.fTextBoxes->CollectTextBoxes(kept, mainName);
    } catch (...) {
      xmlFreeNode(child);
      throw;
    }
    xmlFreeNode(child);
    poll(ordinal);
  }
  fTree.fDocument = reader->TakeDocument();
  fTree.fRoot = fTree.fDocument ? xmlDocGetRootElement(fTree.fDocument) : nullptr;
  if (!IsElement(fTree.fRoot, "w", "document")) Throw(kFileInaccessible, __LINE__, kUnit);
  fTree.fBody = reader->Body();
  ThrowIfNull(fTree.fBody, __LINE__, kUnit);
  // What was kept becomes the body's content, in document order.
  while (xmlNode* node = keeper ? keeper->children : nullptr) {
    xmlUnlinkNode(node);
    xmlAddChild(fTree.fBody, node);
  }
  SetBodySectionProperties(fTree.fBody, bodySection);
  fTree.fPieces = std::move(pieces);
}

// --- Document properties and settings: "docProps/app.xml" and
// "docProps/core.xml" by their fixed names, the main part's settings and web
// settings through its relationships, each optional; only the root's direct children are looked at, and every
// element not listed here is passed over.

namespace {

// The expected main-story length from a character count and the share added
// for what the count leaves out, held to 0 to 2147483647.
int32_t ExpectedLength(int32_t count, int32_t percent) {
  int64_t length = int64_t(count) + int64_t(count) * percent / 100;
  if (length < 0) return 0;
  if (length > INT32_MAX) return INT32_MAX;
  return int32_t(length);
}

// The core properties (prefix dc) that fill a text of the head.
constexpr HeadText kCoreTexts[] = {
    {"creator", &Head::originalAuthor},
    {"title", &Head::originalTitle},
    {"subject", &Head::originalSubject},
};

}  // namespace

void CWinWord2007Importer::ReadDocumentSettings() {
  Head* head = &paramBlock->head;
  {
    ParsedPart app("docProps/app.xml");
    if (app.status == 0 && IsElement(app.root, "ep", "Properties")) {
      for (xmlNode* child = app.root->children; child; child = child->next) {
        int32_t percent = IsElement(child, "ep", "Characters")             ? 40
                          : IsElement(child, "ep", "CharactersWithSpaces") ? 20
                                                                           : 0;
        if (percent == 0) continue;
        int32_t count = GetTextInt(child);
        if (count != 0) paramBlock->mainStoryLength = ExpectedLength(count, percent);
      }
    }
  }
  {
    ParsedPart core("docProps/core.xml");
    if (core.status == 0 && IsElement(core.root, "cp", "coreProperties")) {
      for (xmlNode* child = core.root->children; child; child = child->next)
        for (const HeadText& text : kCoreTexts)
          if (IsElement(child, "dc", text.name))
            TextToField(child, head->*text.field, sizeof(head->*text.field));
    }
  }
  {
    ParsedPart settings("settings", "settings.xml");
    if (settings.status == 0 && IsElement(settings.root, "w", "settings")) {
      for (xmlNode* child = settings.root->children; child; child = child->next) {
        if (ReadSharedSetting(this, child, head)) continue;
        if (IsElement(child, "w", "characterSpacingControl")) {
          const char* value = GetStringAttr(child, "val", nullptr);
          if (value && (CompareNames(value, "compressPunctuation") == 0 ||
                        CompareNames(value, "compressPunctuationAndJapaneseKana") == 0))
            head->characterSpacingControl = 1;
        } else if (IsElement(child, "w", "themeFontLang")) {
          ReadThemeLanguages(child);
        }
      }
    }
  }
  // Nothing of the web settings is used; a malformed part is still logged.
  ParsedPart webSettings("webSettings", "webSettings.xml");
}

void CWinWord2007Importer::ReadThemeLanguages(xmlNode* element) {
  struct Language {
    const char* attribute;
    char** field;
  };
  const Language languages[] = {{"val", &fSettings.fThemeLang},
                                {"eastAsia", &fSettings.fThemeLangEastAsia},
                                {"bidi", &fSettings.fThemeLangBidi}};
  for (const Language& language : languages) {
    const char* value = GetStringAttr(element, language.attribute, nullptr);
    if (!value) continue;
    FreeAndNull(language.field, __LINE__, kUnit);
    // Without memory the language stays null and takes its default.
    *language.field = DuplicateString(value);
  }
}
