// CBodyReader: a main part parsed in slices, its body handed out child by
// child.
#include "wordml/OL_WordML_imp_body_reader.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OXml.h"
#include "foundation/OXmlErrors.h"

static const char kUnit[] = "OL_WordML(imp)";

uint64_t gBodyPiecesSize = kBodyPiecesSize;

namespace {

// Bytes handed to the parser at a time: what one slice completes is queued
// before the next is parsed.
constexpr uint32_t kSlice = 64u << 10;

}  // namespace

CBodyReader::~CBodyReader() {
  for (size_t i = fQueueAt; i < fQueue.size(); i++)
    if (fQueue[i] != &fPassedChild) xmlFreeNode(fQueue[i]);
  if (fHolder) xmlFreeNode(fHolder);
  if (fKeeper) xmlFreeNode(fKeeper);
  if (fContext) {
    if (fContext->myDoc) xmlFreeDoc(fContext->myDoc);
    fContext->myDoc = nullptr;
    xmlFreeParserCtxt(fContext);
  }
  Dispose(&fPieces);
}

int16_t CBodyReader::Open(CRelationshipsTable* package, const char* path) {
  if (!package || !path) return kInvalid;
  fPackage = package;
  std::snprintf(fPath, sizeof fPath, "%s", path);
  int16_t status = package->OpenPartPieces(path, &fPieces);
  if (status != 0) return status;
  ResetXmlFailure();
  fContext = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, fPath);
  if (!fContext) return kNoMemory;
  // A package is someone else's file: no network, no DTD loading, no entity
  // substitution; short texts are kept inside their nodes. The parser hands
  // a long text over in slices, which it would refuse past 10 MB where a part
  // parsed whole makes one node of it: the huge option lifts that, while the
  // package's budgets bound the part and StartBelow bounds the nesting as a
  // whole parse does. The huge option also lifts the parser's own bound on
  // what entities expand to: a part that declares one is refused, as a part
  // parsed whole is.
  xmlCtxtUseOptions(fContext, XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_HUGE);
  RefuseEntityDeclarations(fContext);
  fContext->_private = this;
  fContent = *fContext->sax;
  fContext->sax->endElementNs = EndElement;
  Stand(false);
  return 0;
}

void CBodyReader::Stand(bool below) {
  xmlSAXHandler* sax = fContext->sax;
  sax->startElementNs = below ? StartBelow : StartElement;
  if (fContent.characters) sax->characters = below ? fContent.characters : Characters;
  // The parser tells blanks apart only when their handlers differ.
  if (fContent.ignorableWhitespace == fContent.characters)
    sax->ignorableWhitespace = sax->characters;
  else if (fContent.ignorableWhitespace)
    sax->ignorableWhitespace = below ? fContent.ignorableWhitespace : Blanks;
  if (fContent.cdataBlock) sax->cdataBlock = below ? fContent.cdataBlock : Data;
  if (fContent.comment) sax->comment = below ? fContent.comment : Comment;
  if (fContent.processingInstruction)
    sax->processingInstruction = below ? fContent.processingInstruction : Instruction;
  if (fContent.reference) sax->reference = below ? fContent.reference : Reference;
}

void CBodyReader::PassEmptyParagraphs() { fPassing = true; }

void CBodyReader::PassChildren(std::vector<int64_t> ordinals) {
  fPassOrdinals = std::move(ordinals);
  fPassAt = 0;
}

bool CBodyReader::Queue(xmlNode* child) {
  try {
    fQueue.push_back(child);
  } catch (const std::bad_alloc&) {
    return false;
  }
  fQueued++;
  return true;
}

bool CBodyReader::PassesChild(xmlParserCtxtPtr parser, const xmlChar* localname, const xmlChar* uri) {
  if (fPassAt >= fPassOrdinals.size() || parser != fContext || !fBody || parser->node != fBody ||
      fHeldBack.localname)
    return false;
  const char* key = uri ? NamespaceKey(uri) : nullptr;
  if (key && std::strcmp(key, "mc") == 0 && localname &&
      xmlStrEqual(localname, BAD_CAST "AlternateContent")) {
    fPassAt = fPassOrdinals.size();
    return false;
  }
  if (fPassOrdinals[fPassAt] != fQueued + 1) return false;
  fPassAt++;
  fPassDepth = 1;
  // The handlers that Stand sets, each left out while the child lasts.
  xmlSAXHandler* sax = fContext->sax;
  sax->startElementNs = StartPassed;
  if (fContent.characters) sax->characters = Ignore;
  if (fContent.ignorableWhitespace) sax->ignorableWhitespace = Ignore;
  if (fContent.cdataBlock) sax->cdataBlock = Ignore;
  if (fContent.comment) sax->comment = IgnoreNamed;
  if (fContent.processingInstruction) sax->processingInstruction = IgnoreInstruction;
  if (fContent.reference) sax->reference = IgnoreNamed;
  return true;
}

void CBodyReader::StartPassed(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int,
                              const xmlChar**, int, int, const xmlChar**) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  // The parser counts the elements it stands in, made or not.
  if (TooDeep(parser)) return;
  static_cast<CBodyReader*>(parser->_private)->fPassDepth++;
}

void CBodyReader::Ignore(void*, const xmlChar*, int) {}

void CBodyReader::IgnoreNamed(void*, const xmlChar*) {}

void CBodyReader::IgnoreInstruction(void*, const xmlChar*, const xmlChar*) {}

uint64_t CBodyReader::Size() const { return fPieces ? fPieces->Size() : 0; }

xmlDocPtr CBodyReader::Document() const { return fContext ? fContext->myDoc : nullptr; }

xmlDocPtr CBodyReader::TakeDocument() {
  xmlDocPtr document = Document();
  if (fContext) fContext->myDoc = nullptr;
  fParsed = true;
  return document;
}

bool CBodyReader::TooDeep(xmlParserCtxtPtr parser) {
  // As deep as the parser nests elements without the huge option.
  if (unsigned(parser->nameNr) <= xmlParserMaxDepth) return false;
  xmlStopParser(parser);
  return true;
}

void CBodyReader::StartBelow(void* context, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                             int attributeCount, int defaulted, const xmlChar** attributes) {
  if (TooDeep(static_cast<xmlParserCtxtPtr>(context))) return;
  xmlSAX2StartElementNs(context, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                        defaulted, attributes);
}

void CBodyReader::StartElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                               const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                               int attributeCount, int defaulted, const xmlChar** attributes) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  if (TooDeep(parser)) return;
  auto* reader = static_cast<CBodyReader*>(parser->_private);
  if (reader->PassesChild(parser, localname, uri)) return;
  if (reader->HoldBack(parser, localname, prefix, uri, namespaceCount, attributeCount)) return;
  xmlSAX2StartElementNs(context, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                        defaulted, attributes);
  xmlNode* node = parser->node;
  if (!node) return;
  if (reader->fBody) {
    // Below a child of the body the parser's own handlers build, until it ends.
    if (node->parent == reader->fBody && parser == reader->fContext) reader->Stand(true);
    return;
  }
  if (parser->myDoc && node->parent == xmlDocGetRootElement(parser->myDoc) && IsElement(node, "w", "body"))
    reader->fBody = node;
}

void CBodyReader::EndElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  auto* reader = static_cast<CBodyReader*>(parser->_private);
  if (reader->fPassDepth > 0) {
    if (--reader->fPassDepth > 0) return;
    reader->Stand(false);
    if (!reader->Queue(&reader->fPassedChild)) {
      reader->fFull = true;
      xmlStopParser(parser);
    }
    return;
  }
  if (reader->fHeldBack.localname) {
    // Nothing came between its tags: it is passed over, or made alone as
    // the parser makes it, outside the tree.
    xmlNode* child = reader->fPassing ? &reader->fPassedChild : reader->EmptyParagraph();
    reader->fHeldBack = {};
    if (!child || !reader->Queue(child)) {
      if (child && child != &reader->fPassedChild) xmlFreeNode(child);
      reader->fFull = true;
      xmlStopParser(parser);
    }
    return;
  }
  xmlNode* ended = parser->node;
  xmlSAX2EndElementNs(context, localname, prefix, uri);
  if (!reader->fBody || reader->fBodyEnded || !ended) return;
  if (ended == reader->fBody) {
    reader->fBodyEnded = true;
  } else if (ended->parent != reader->fBody) {
    return;
  }
  reader->Stand(false);
  // Every child of the body is complete: the parser appends after them only.
  ResolveAlternateContent(reader->fBody);
  reader->Drain();
  if (reader->fFull) xmlStopParser(parser);
}

CBodyReader* CBodyReader::Built(void* context) {
  auto* reader = static_cast<CBodyReader*>(static_cast<xmlParserCtxtPtr>(context)->_private);
  if (reader->fHeldBack.localname) reader->BuildHeldBack();
  return reader;
}

void CBodyReader::Characters(void* context, const xmlChar* text, int length) {
  Built(context)->fContent.characters(context, text, length);
}

void CBodyReader::Blanks(void* context, const xmlChar* text, int length) {
  Built(context)->fContent.ignorableWhitespace(context, text, length);
}

void CBodyReader::Data(void* context, const xmlChar* text, int length) {
  Built(context)->fContent.cdataBlock(context, text, length);
}

void CBodyReader::Comment(void* context, const xmlChar* text) {
  Built(context)->fContent.comment(context, text);
}

void CBodyReader::Instruction(void* context, const xmlChar* target, const xmlChar* data) {
  Built(context)->fContent.processingInstruction(context, target, data);
}

void CBodyReader::Reference(void* context, const xmlChar* name) {
  Built(context)->fContent.reference(context, name);
}

bool CBodyReader::HoldBack(xmlParserCtxtPtr parser, const xmlChar* localname, const xmlChar* prefix,
                           const xmlChar* uri, int namespaceCount, int attributeCount) {
  if (fHeldBack.localname) {
    BuildHeldBack();
    return false;
  }
  if (parser != fContext || !fBody || parser->node != fBody ||
      !MayHoldBack(localname, prefix, uri, namespaceCount, attributeCount))
    return false;
  fHeldBack = {localname, prefix, uri, parser->input ? parser->input->line : 0};
  return true;
}

bool CBodyReader::MayHoldBack(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                              int namespaceCount, int attributeCount) {
  if (namespaceCount != 0 || attributeCount != 0 || !uri || !localname || localname[0] != 'p' || localname[1])
    return false;
  if (uri == fParagraphUri && prefix == fParagraphPrefix) return true;
  // The parser's dictionary gives a name one pointer, and the namespaces
  // in scope of the body's children stay as they are.
  const char* key = NamespaceKey(uri);
  xmlDocPtr document = fContext->myDoc;
  if (!key || std::strcmp(key, "w") != 0 || !document || !fContext->dictNames ||
      document->dict != fContext->dict)
    return false;
  xmlNs* ns = xmlSearchNs(document, fBody, prefix);
  if (!ns || !xmlStrEqual(ns->href, uri)) return false;
  fParagraphUri = uri;
  fParagraphPrefix = prefix;
  fParagraphNs = ns;
  return true;
}

xmlNode* CBodyReader::EmptyParagraph() {
  // The name is the dictionary's: the node does not free it.
  xmlNode* node =
      xmlNewDocNodeEatName(fContext->myDoc, fParagraphNs, const_cast<xmlChar*>(fHeldBack.localname), nullptr);
  if (node && fContext->linenumbers) node->line = uint16_t(fHeldBack.line < 65535 ? fHeldBack.line : 65535);
  return node;
}

void CBodyReader::BuildHeldBack() {
  const HeldBack held = fHeldBack;
  fHeldBack = {};
  Stand(true);
  xmlSAX2StartElementNs(fContext, held.localname, held.prefix, held.uri, 0, nullptr, 0, 0, nullptr);
  // The line of its start tag, as the parser numbers them.
  xmlNode* node = fContext->node;
  if (node && node != fBody && fContext->linenumbers)
    node->line = uint16_t(held.line < 65535 ? held.line : 65535);
}

void CBodyReader::Drain() {
  xmlNode* next = fBody->children;
  fBody->children = fBody->last = nullptr;
  while (xmlNode* child = next) {
    next = child->next;
    child->parent = child->next = child->prev = nullptr;
    if (child->type != XML_ELEMENT_NODE) {
      xmlFreeNode(child);
      continue;
    }
    if (!Queue(child)) {
      xmlFreeNode(child);
      fFull = true;
    }
  }
}

void CBodyReader::Fail(int16_t code, const char* message) {
  fParsed = true;
  if (fPackage) fPackage->LogPartFailure(fPath, code, message);
  Throw(code, __LINE__, kUnit);
}

bool CBodyReader::Feed() {
  if (fParsed || !fContext) return false;
  CQuietXml quiet;
  if (fPieceAt >= fPieceLength) {
    int16_t status = fPieces->Next(&fPiece, &fPieceLength);
    fPieceAt = 0;
    if (status != 0) Fail(status, "");
  }
  int failed = 0;
  if (fPieceLength == 0) {
    failed = xmlParseChunk(fContext, nullptr, 0, 1);
    fParsed = true;
  } else {
    uint32_t length = fPieceLength - fPieceAt < kSlice ? fPieceLength - fPieceAt : kSlice;
    failed = xmlParseChunk(fContext, reinterpret_cast<const char*>(fPiece) + fPieceAt, int(length), 0);
    fPieceAt += length;
  }
  if (fFull) Fail(kNoMemory, "");
  if (failed || !fContext->wellFormed) {
    try {
      ThrowIfXmlFailed();
    } catch (const CFail& fail) {
      Fail(fail.fCode, XmlFailureMessage());
    }
    Fail(kSilentAbort, XmlFailureMessage());
  }
  if (fParsed) {
    xmlNode* root = fContext->myDoc ? xmlDocGetRootElement(fContext->myDoc) : nullptr;
    if (!root) Fail(kNoMemory, XmlFailureMessage());
    // The root's other children, and a body that an alternative held.
    ResolveAlternateContent(root);
    if (!fBody) {
      fBody = FindElement(root->children, "w", "body", 0);
      if (fBody) Drain();
      if (fFull) Fail(kNoMemory, "");
    }
  }
  return true;
}

xmlNode* CBodyReader::Next() {
  while (fQueueAt >= fQueue.size()) {
    fQueue.clear();
    fQueueAt = 0;
    if (!Feed()) return nullptr;
  }
  return fQueue[fQueueAt++];
}

xmlNode* CBodyReader::FreeElement() {
  xmlDocPtr document = Document();
  ThrowIfNull(document, __LINE__, kUnit);
  xmlNode* element = xmlNewDocNode(document, nullptr, reinterpret_cast<const xmlChar*>("held"), nullptr);
  ThrowIfNull(element, __LINE__, kUnit);
  return element;
}

xmlNode* CBodyReader::Holder() {
  if (!fHolder) fHolder = FreeElement();
  return fHolder;
}

xmlNode* CBodyReader::Keeper() {
  if (!fKeeper) fKeeper = FreeElement();
  return fKeeper;
}
