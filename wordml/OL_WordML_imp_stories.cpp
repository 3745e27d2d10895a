// Story roots: the headers, footers, notes, comments and text boxes of a
// document, found once when it begins and handed out story by story.
//
// The collectors walk a node and its following siblings in a loop and recurse
// only into children, so a long run of siblings costs no stack.
#include "wordml/OL_WordML_imp_stories.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <utility>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "model/ODrawingML.h"
#include "model/OItemCodes.h"
#include "model/OShapeText.h"
#include "model/OStory.h"
#include "model/OVmlGeometry.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

// The code of a comment among AnnotationTypeKeywords' kinds.
constexpr int32_t kWord2003Comment = 5;

// The kinds of Word 2003 section headers.
constexpr HeaderTypeName kSectionHeaderTypes[] = {{"first", 0}, {"odd", 1}, {"even", 2}};

}  // namespace

int16_t HeaderTypeOf(const char* text, const HeaderTypeName* names, int32_t count, int32_t* headerType) {
  if (!text) return 0;
  for (int32_t i = 0; i < count; i++) {
    if (CompareNames(text, names[i].name) == 0) {
      *headerType = names[i].type;
      return 1;
    }
  }
  return 0;
}

TNode::TNode(xmlNode* node, xmlDocPtr document, const char* partName, const char* shapeId, int32_t headerType,
             int32_t sectionId)
    : fNode(node),
      fDocument(document),
      fPartName(nullptr),
      fShapeId(nullptr),
      fHeaderType(headerType),
      fSectionId(sectionId) {
  if (partName) {
    fPartName = DuplicateString(partName);
    if (!fPartName) Throw(kNoMemory, __LINE__, kUnit);
  }
  if (shapeId) {
    fShapeId = DuplicateString(shapeId);
    if (!fShapeId) {
      FreeAndNull(&fPartName, __LINE__, kUnit);
      Throw(kNoMemory, __LINE__, kUnit);
    }
  }
}

TNode::~TNode() {
  if (fDocument) xmlFreeDoc(fDocument);
  fDocument = nullptr;
  FreeAndNull(&fPartName, __LINE__, kUnit);
  FreeAndNull(&fShapeId, __LINE__, kUnit);
}

TNodesArray::TNodesArray() : CArray(0, kPointerSize), fHandedOut(0) {}

TNodesArray::~TNodesArray() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    TNode* node = At(i);
    Dispose(&node);
  }
  CArray::RemoveAll();
}

TNode* TNodesArray::At(int32_t index) { return PointerAt<TNode>(this, index); }

void TNodesArray::Index() {
  const int32_t count = GetCount();
  if (fIndexed == count) return;
  fIds.clear();
  fRoots.clear();
  try {
    fIds.reserve(size_t(count));
    fRoots.reserve(size_t(count));
    for (int32_t i = 1; i <= count; i++) {
      // A separator is no note that a reference could name.
      if (At(i)->fNoteType != kPlainNote) continue;
      const xmlNode* root = At(i)->fNode;
      fRoots.emplace_back(root, i);
      int16_t found = 0;
      const int32_t id = GetIntAttr(root, "id", &found);
      if (found) fIds.emplace_back(id, i);
    }
  } catch (const std::bad_alloc&) {
    fIds.clear();
    fRoots.clear();
    fIndexed = -1;
    Throw(kNoMemory, __LINE__, kUnit);
  }
  // By id, and among equal ids by index: the first stays first.
  std::sort(fIds.begin(), fIds.end());
  std::sort(fRoots.begin(), fRoots.end(),
            [](const auto& a, const auto& b) { return std::less<const xmlNode*>()(a.first, b.first); });
  fIndexed = count;
}

int32_t TNodesArray::IndexOfId(int32_t id) {
  Index();
  const auto at = std::lower_bound(fIds.begin(), fIds.end(), std::make_pair(id, int32_t(0)));
  return at != fIds.end() && at->first == id ? at->second : 0;
}

int32_t TNodesArray::IndexOfRoot(const xmlNode* root) {
  Index();
  const auto at =
      std::lower_bound(fRoots.begin(), fRoots.end(), root, [](const auto& entry, const xmlNode* wanted) {
        return std::less<const xmlNode*>()(entry.first, wanted);
      });
  return at != fRoots.end() && at->first == root ? at->second : 0;
}

int32_t NamedStoryOf(TNodesArray* list, const xmlNode* reference) {
  if (!list || !reference) return NamedStoryData(kMissingStory);
  int32_t index = list->IndexOfRoot(reference);
  if (index == 0) {
    if (const xmlNode* content = Word2003CommentContent(reference)) {
      index = list->IndexOfRoot(content);
    } else {
      int16_t found = 0;
      const int32_t id = GetIntAttr(reference, "id", &found);
      if (found) index = list->IndexOfId(id);
    }
  }
  // The lists never hold more (RefuseOverfullStories).
  if (index < 1 || index > kMaxStoriesOfAKind) return NamedStoryData(kMissingStory);
  list->At(index)->fNamed = true;
  return NamedStoryData(index);
}

void LogUnnamedStories(CWordMLImporter* importer) {
  if (!gRelationshipsTable || !gRelationshipsTable->log) return;
  const StoryRoots& roots = importer->fStoryRoots;
  // A header, footer or text box that was never read (a target that writes
  // none) may hold the reference: then nothing can be said of any story.
  for (TNodesArray* read : {roots.fHeaders, roots.fFooters, roots.fTextBoxes})
    if (read && read->fHandedOut < read->GetCount()) return;
  const std::pair<TNodesArray*, const char*> kinds[] = {
      {roots.fFootnotes, "footnote"}, {roots.fEndnotes, "endnote"}, {roots.fComments, "comment"}};
  for (const auto& [list, kind] : kinds) {
    if (!list) continue;
    for (int32_t i = 1; i <= list->GetCount(); i++) {
      const TNode* node = list->At(i);
      // A story of no part stands where it is referenced; a separator is
      // named by none.
      if (node->fNamed || !node->fPartName || node->fNoteType != kPlainNote) continue;
      char path[sizeof importer->fTree.fPartFolder + kStringAttrMax + 1];
      std::snprintf(path, sizeof path, "%s%s", importer->fTree.fPartFolder, node->fPartName);
      gRelationshipsTable->LogUnnamedStory(kind, GetStringAttr(node->fNode, "id", nullptr), path);
    }
  }
}

void TNodesArray::CollectParts(xmlNode* first, xmlDocPtr document, const char* partName, const char* shapeId,
                               int32_t headerType, int32_t sectionId, const char* elementName) {
  for (xmlNode* node = first; node; node = node->next) {
    if (IsElement(node, "w", elementName)) {
      TNode* story = new TNode(node, document, partName, shapeId, headerType, sectionId);
      // Only one story can own the tree.
      document = nullptr;
      AppendOwned(this, story);
    } else if (WalksInto(node)) {
      CollectParts(node->children, nullptr, partName, shapeId, headerType, sectionId, elementName);
    }
  }
}

void TNodesArray::CollectSectionHeaders(xmlNode* first, const char* partName, const char* elementName) {
  // A header without a usable type takes the kind of the one before it
  // among its siblings; the first such one is a default header.
  int32_t headerType = 1;
  for (xmlNode* node = first; node; node = node->next) {
    if (IsElement(node, "w", elementName)) {
      const char* type = GetStringAttr(node, "type", nullptr);
      if (type && !HeaderTypeOf(type, kSectionHeaderTypes, 3, &headerType)) continue;  // another kind
      xmlNode* section = FindAncestor(node, "w", "sectPr", 0);
      if (!section) continue;
      AppendOwned(this, new TNode(node, nullptr, partName, nullptr, headerType, GetOrMakeId(section)));
    } else if (WalksInto(node)) {
      CollectSectionHeaders(node->children, partName, elementName);
    }
  }
}

namespace {

// The StoryType of a note of that "type"; -1 for a continuation notice. A
// type that is none of the separators' is a note ("normal", or one unknown).
int32_t NoteTypeOf(const xmlNode* note) {
  const char* type = GetStringAttr(note, "type", nullptr);
  if (!type) return kPlainNote;
  if (CompareNames(type, "separator") == 0) return kSeparatorNote;
  if (CompareNames(type, "continuationSeparator") == 0) return kContinuationSeparatorNote;
  if (CompareNames(type, "continuationNotice") == 0) return -1;
  return kPlainNote;
}

// The notes among first, its following siblings and below them, appended to
// the list; the separators among them gathered instead.
void CollectNotesAndSeparators(TNodesArray* list, xmlNode* first, const char* partName,
                               const char* elementName,
                               std::vector<std::pair<xmlNode*, int32_t>>* separators) {
  for (xmlNode* node = first; node; node = node->next) {
    if (IsElement(node, "w", elementName)) {
      const int32_t type = NoteTypeOf(node);
      if (type == kPlainNote) {
        AppendOwned(list, new TNode(node, nullptr, partName, nullptr, 0, 0));
      } else if (type > kPlainNote) {
        try {
          separators->emplace_back(node, type);
        } catch (const std::bad_alloc&) {
          Throw(kNoMemory, __LINE__, kUnit);
        }
      }
    } else if (WalksInto(node)) {
      CollectNotesAndSeparators(list, node->children, partName, elementName, separators);
    }
  }
}

}  // namespace

void TNodesArray::CollectNotes(xmlNode* first, const char* partName, const char* elementName) {
  // The separators come after every note, which keeps the number it has
  // among the notes alone.
  std::vector<std::pair<xmlNode*, int32_t>> separators;
  CollectNotesAndSeparators(this, first, partName, elementName, &separators);
  for (const auto& [node, type] : separators) {
    TNode* separator = new TNode(node, nullptr, partName, nullptr, 0, 0);
    separator->fNoteType = type;
    AppendOwned(this, separator);
  }
}

namespace {

// The element whose "id" names the text box's story.
xmlNode* TextBoxIdHolder(xmlNode* box) { return IsVmlShapeElement(box) ? box : DrawingTextBoxIdHolder(box); }

// A text box's story name, and where it stands among the boxes.
struct BoxName {
  char name[sizeof(ParamBlock::storyName)];
  int32_t index;  // 1-based, in the list
};

bool NameBefore(const BoxName& a, const BoxName& b) {
  const int order = std::strcmp(a.name, b.name);
  return order != 0 ? order < 0 : a.index < b.index;
}

bool NameTaken(const BoxName* names, int32_t count, const char* name) {
  BoxName key{};
  std::snprintf(key.name, sizeof key.name, "%s", name);
  key.index = 0;
  const BoxName* at = std::lower_bound(names, names + count, key, NameBefore);
  return at != names + count && std::strcmp(at->name, name) == 0;
}

}  // namespace

xmlNode* Word2003CommentContent(const xmlNode* node) {
  if (!IsElement(node, "aml", "annotation")) return nullptr;
  const char* type = GetStringAttr(node, "type", nullptr);
  if (!type || AnnotationTypeKeywords(type) != kWord2003Comment) return nullptr;
  return FindElement(node->children, "aml", "content", 0);
}

void TNodesArray::CollectComments(xmlNode* first) {
  for (xmlNode* node = first; node; node = node->next) {
    if (xmlNode* content = Word2003CommentContent(node))
      AppendOwned(this, new TNode(content, nullptr, nullptr, nullptr, 0, 0));
    if (WalksInto(node)) CollectComments(node->children);
  }
}

namespace {

// Each text box among first, its following siblings (with siblings 1) and
// below them, in the order CollectTextBoxes lists them.
template <typename Visit>
void VisitTextBoxes(xmlNode* first, bool siblings, const Visit& visit) {
  for (xmlNode* node = first; node; node = siblings ? node->next : nullptr) {
    xmlNode* box = nullptr;
    // Shapes are VML elements and drawings DrawingML ones: the namespace
    // tells the rest (nearly every node, in "w") apart at once.
    const char* key = node->type == XML_ELEMENT_NODE && node->ns ? NamespaceKey(node->ns->href) : nullptr;
    if (key && std::strcmp(key, "v") == 0) {
      if (IsVmlShapeElement(node) && FindElement(node->children, "v", "textbox", 0)) box = node;
    } else if (key && std::strcmp(key, "a") == 0) {
      if (IsElement(node, "a", "graphicData")) box = DrawingTextBoxShape(node);
    }
    if (box && TextBoxIdHolder(box)) visit(box);
    if (WalksInto(node)) VisitTextBoxes(node->children, true, visit);
  }
}

}  // namespace

void TNodesArray::CollectTextBoxes(xmlNode* first, const char* partName) {
  VisitTextBoxes(first, true,
                 [&](xmlNode* box) { AppendOwned(this, new TNode(box, nullptr, partName, nullptr, 0, 0)); });
}

int16_t HoldsTextBox(xmlNode* node) {
  int16_t holds = 0;
  VisitTextBoxes(node, false, [&](xmlNode*) { holds = 1; });
  return holds;
}

void TNodesArray::RenameLike(xmlNode* node, int32_t* ordinal, int32_t limit) {
  VisitTextBoxes(node, false, [&](xmlNode* box) {
    if (*ordinal >= limit || *ordinal >= GetCount()) return;
    xmlNode* named = TextBoxIdHolder(At(++*ordinal)->fNode);
    const char* wanted = GetStringAttr(named, "id", nullptr);
    if (!wanted) return;
    char id[kStringAttrMax + 1];
    std::snprintf(id, sizeof id, "%s", wanted);
    xmlNode* holder = TextBoxIdHolder(box);
    const char* had = GetStringAttr(holder, "id", nullptr);
    if (!had || std::strcmp(had, id) != 0) SetStringAttr(holder, "id", id);
  });
}

void TNodesArray::NameTextBoxes() {
  const int32_t count = GetCount();
  if (count <= 0) return;
  BoxName* names = static_cast<BoxName*>(NewBlock(uint64_t(count) * sizeof(BoxName), __LINE__, kUnit));
  ThrowIfNull(names, __LINE__, kUnit);
  try {
    for (int32_t i = 0; i < count; i++) {
      names[i].index = i + 1;
      if (!ShapeIdStoryName(GetStringAttr(TextBoxIdHolder(At(i + 1)->fNode), "id", nullptr), names[i].name,
                            sizeof names[i].name))
        names[i].name[0] = 0;
    }
    std::sort(names, names + count, NameBefore);
    // A name that one box alone has stays its own; the others are made anew.
    int32_t serial = 0;
    for (int32_t i = 0; i < count; i++) {
      const bool alone = names[i].name[0] && (i == 0 || std::strcmp(names[i - 1].name, names[i].name) != 0) &&
                         (i + 1 == count || std::strcmp(names[i + 1].name, names[i].name) != 0);
      TNode* box = At(names[i].index);
      char name[sizeof(ParamBlock::storyName)];
      if (alone) {
        std::snprintf(name, sizeof name, "%s", names[i].name);
      } else {
        do {
          if (serial == INT32_MAX) Throw(kInvalid, __LINE__, kUnit);
          std::snprintf(name, sizeof name, "TextBox%d", int(++serial));
        } while (NameTaken(names, count, name));
        SetStringAttr(TextBoxIdHolder(box->fNode), "id", name);
      }
      FreeAndNull(&box->fShapeId, __LINE__, kUnit);
      box->fShapeId = DuplicateString(name);
      ThrowIfNull(box->fShapeId, __LINE__, kUnit);
    }
  } catch (...) {
    FreeAndNull(&names, __LINE__, kUnit);
    throw;
  }
  FreeAndNull(&names, __LINE__, kUnit);
}

TNode* TNodesArray::Rewind() {
  fHandedOut = 0;
  return Next();
}

TNode* TNodesArray::Next() {
  TNode* node = fHandedOut < GetCount() ? At(fHandedOut + 1) : nullptr;
  if (fHandedOut < INT32_MAX) fHandedOut++;
  return node;
}

void RefuseOverfullStories(CWordMLImporter* importer) {
  const struct {
    TNodesArray* list;
    int16_t limit;
  } kinds[] = {
      {importer->fStoryRoots.fHeaders, kHeadersLimit},
      {importer->fStoryRoots.fFooters, kFootersLimit},
      {importer->fStoryRoots.fFootnotes, kFootnotesLimit},
      {importer->fStoryRoots.fEndnotes, kEndnotesLimit},
      {importer->fStoryRoots.fComments, kCommentsLimit},
      {importer->fStoryRoots.fTextBoxes, kTextBoxesLimit},
  };
  for (const auto& kind : kinds) {
    if (kind.list && kind.list->GetCount() > kMaxStoriesOfAKind)
      Refuse(kPastLimitReason, kind.limit, __LINE__, kUnit);
  }
}
