// The body of a large main part read in pieces: a push parser builds the
// part's tree, but each child of w:body that it completes is taken out of the
// body and handed out alone, so that the tree keeps the root, its other
// children and an empty body, and memory follows the largest child. The
// body's empty paragraphs are made outside the tree, or, for a reading that
// asks for it, passed over.
#pragma once

#include <libxml/parser.h>

#include <cstdint>
#include <vector>

#include "foundation/OAlloc.h"

class CMemberPieces;
class CRelationshipsTable;

// Main parts that inflate to more than this are read in pieces; smaller ones
// are parsed whole. Tests lower gBodyPiecesSize to read every part in pieces.
#ifdef QB_BODY_PIECES_SIZE
constexpr uint64_t kBodyPiecesSize = QB_BODY_PIECES_SIZE;
#else
constexpr uint64_t kBodyPiecesSize = uint64_t(1) << 20;
#endif
extern uint64_t gBodyPiecesSize;

class CBodyReader : public CBase {
 public:
  CBodyReader() = default;
  ~CBodyReader() override;
  CBodyReader(const CBodyReader&) = delete;
  CBodyReader& operator=(const CBodyReader&) = delete;

  // Opens the member: 0, or the failure's code (logged as ParsePart logs it).
  int16_t Open(CRelationshipsTable* package, const char* path);
  // A child that is a w:p without attributes and with nothing between its
  // tags is made alone, as the parser would make it. From here on it is not
  // made at all: Next hands it out as PassedChild().
  void PassEmptyParagraphs();
  // The body's element children of these ordinals (from 1, as Next counts
  // them; rising) are not made either, and are handed out as PassedChild().
  // Past a child of the body that holds alternatives, whose choice may be
  // more children or none, no more are passed over.
  void PassChildren(std::vector<int64_t> ordinals);
  // The member's recorded size.
  uint64_t Size() const;
  // The body's next element child, its alternatives resolved and taken out
  // of the tree: the caller frees it (xmlFreeNode). Null once the body has
  // ended; the rest of the part is then parsed and its other alternatives
  // resolved. A part that does not parse raises kSilentAbort, one that cannot
  // be read its reading's code, each logged as ParsePart logs it.
  xmlNode* Next();
  // The stand-in Next gives for a child passed over: the caller leaves it be
  // and does not free it.
  xmlNode* PassedChild() { return &fPassedChild; }

  // The tree as parsed so far; its body is the first w:body child of the
  // root, null until it has begun.
  xmlDocPtr Document() const;
  xmlNode* Body() const { return fBody; }
  // The tree, the caller's from here on; the reader reads no more.
  xmlDocPtr TakeDocument();
  // Two elements of the reader's document outside its tree, freed with the
  // reader, that the caller may hang nodes under: the holder takes the
  // children being read, the keeper what must outlive them.
  xmlNode* Holder();
  xmlNode* Keeper();

 private:
  static void StartElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                           int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                           const xmlChar** attributes);
  // Below a child of the body: the parser's own build, as deep as a whole
  // parse nests.
  static void StartBelow(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                         int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                         const xmlChar** attributes);
  // Stops the parser at an element nested deeper than a whole parse allows.
  static bool TooDeep(xmlParserCtxtPtr parser);
  static void EndElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri);
  // Inside a child passed over: elements are counted, nothing is made.
  static void StartPassed(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                          int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                          const xmlChar** attributes);
  static void Ignore(void* context, const xmlChar* text, int length);
  static void IgnoreNamed(void* context, const xmlChar* name);
  static void IgnoreInstruction(void* context, const xmlChar* target, const xmlChar* data);
  // Whether the child of the body that starts so is one to pass over; it is
  // then passed over until it ends.
  bool PassesChild(xmlParserCtxtPtr parser, const xmlChar* localname, const xmlChar* uri);
  // Queues a child, counting it; false without memory.
  bool Queue(xmlNode* child);
  // The handlers for where the parser stands: at the body's level an
  // element's start is looked at, and the content of a child held back
  // builds it first; below a child of the body the parser's own build.
  void Stand(bool below);
  // Content of a child held back: it is built first, then handed on.
  static void Characters(void* context, const xmlChar* text, int length);
  static void Blanks(void* context, const xmlChar* text, int length);
  static void Data(void* context, const xmlChar* text, int length);
  static void Comment(void* context, const xmlChar* text);
  static void Instruction(void* context, const xmlChar* target, const xmlChar* data);
  static void Reference(void* context, const xmlChar* name);
  // The reader whose parser or entity parser calls back, with a child held
  // back built.
  static CBodyReader* Built(void* context);
  // Builds a child held back, or holds back the element that starts, a
  // child of the body: whether it was held back.
  bool HoldBack(xmlParserCtxtPtr parser, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                int namespaceCount, int attributeCount);
  // Whether a child of the body that starts so may be held back.
  bool MayHoldBack(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int namespaceCount,
                   int attributeCount);
  void BuildHeldBack();
  // The child held back, made outside the tree; null without memory.
  xmlNode* EmptyParagraph();
  // Takes every child out of the body: the elements into the queue.
  void Drain();
  // Hands the parser its next slice; false once the part is parsed.
  bool Feed();
  // The part's failure: logged, then raised.
  [[noreturn]] void Fail(int16_t code, const char* message);
  xmlNode* FreeElement();

  CRelationshipsTable* fPackage = nullptr;
  char fPath[256] = {};
  CMemberPieces* fPieces = nullptr;
  xmlParserCtxtPtr fContext = nullptr;
  xmlNode* fBody = nullptr;
  bool fBodyEnded = false;
  bool fParsed = false;
  bool fFull = false;  // memory ran out inside a callback
  std::vector<xmlNode*> fQueue;
  size_t fQueueAt = 0;
  // The child whose start is held back (its names are the parser's
  // dictionary's), the names and namespace of the last one, and whether
  // such children are passed over.
  bool fPassing = false;
  struct HeldBack {
    const xmlChar* localname = nullptr;
    const xmlChar* prefix = nullptr;
    const xmlChar* uri = nullptr;
    int line = 0;
  } fHeldBack;
  const xmlChar* fParagraphUri = nullptr;
  const xmlChar* fParagraphPrefix = nullptr;
  xmlNs* fParagraphNs = nullptr;
  xmlNode fPassedChild{};
  // The ordinals of the children to pass over, the next of them, the
  // children queued so far, and how deep the parser stands in one passed over.
  std::vector<int64_t> fPassOrdinals;
  size_t fPassAt = 0;
  int64_t fQueued = 0;
  int64_t fPassDepth = 0;
  xmlSAXHandler fContent{};  // the parser's own handlers
  const uint8_t* fPiece = nullptr;
  uint32_t fPieceLength = 0;
  uint32_t fPieceAt = 0;
  xmlNode* fHolder = nullptr;
  xmlNode* fKeeper = nullptr;
};
