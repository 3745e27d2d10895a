// The record of the parse's fatal XML error and the quiet flag.
#include "foundation/OXmlErrors.h"

#include <cstring>

#include "foundation/OFail.h"

// Holds the first fatal XML error of a parse in static state, a flag and a text, until the caller
// raises it after the parser has returned. A refused entity declaration goes through the same
// handler, so callers meet one kind of failure. ReadForeignXml neither resets nor raises; without
// a reset, an earlier error not yet raised hides the next one.
static const char kUnit[] = "Orvex";

int16_t gQuiet = 0;

namespace {

bool gXmlFailed = false;
XmlMessageProc gXmlMessageProc = nullptr;
char gXmlFailureText[512] = "";

}  // namespace

void ResetXmlFailure() {
  gXmlFailed = false;
  gXmlFailureText[0] = 0;
}

const char* XmlFailureMessage() { return gXmlFailureText; }

void ThrowIfXmlFailed() {
  if (!gXmlFailed) return;
  // Cleared before Throw, since control does not come back here to do it.
  gXmlFailed = false;
  Throw(kSilentAbort, __LINE__, kUnit);
}

void SetXmlMessageProc(XmlMessageProc proc) { gXmlMessageProc = proc; }

void XmlErrorHandler(void*, xmlErrorPtr error) {
  if (!error || error->level != XML_ERR_FATAL) return;
  // Only the first fatal error of a parse is shown; the parser may report more.
  if (gXmlFailed) return;
  char* text = gXmlFailureText;
  text[0] = 0;
  if (error->message) {
    std::strncpy(text, error->message, sizeof gXmlFailureText - 1);
    text[sizeof gXmlFailureText - 1] = 0;
  }
  size_t length = std::strlen(text);
  // Drops the newline that ends libxml2's messages: "Bad\n" has length 4, so index 3 becomes the
  // terminator. An empty text is skipped, as length - 1 would wrap.
  if (length > 0) text[length - 1] = 0;
  if (gQuiet != 1 && gXmlMessageProc) gXmlMessageProc(text);
  gXmlFailed = true;
}

namespace {

void RefuseDeclaration(void* context) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  if (!parser || parser->instate == XML_PARSER_EOF) return;
  xmlError error = {};
  error.domain = XML_FROM_PARSER;
  error.code = XML_ERR_USER_STOP;
  error.level = XML_ERR_FATAL;
  error.message = const_cast<char*>("Entity declarations are not accepted\n");
  error.line = parser->input ? parser->input->line : 0;
  XmlErrorHandler(nullptr, &error);
  // With wellFormed 0, xmlCtxtReadMemory frees the partial tree and returns null, unless options
  // hold XML_PARSE_RECOVER.
  parser->wellFormed = 0;
  xmlStopParser(parser);
}

void RefuseEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  RefuseDeclaration(context);
}

void RefuseUnparsedEntity(void* context, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
  RefuseDeclaration(context);
}

}  // namespace

void RefuseEntityDeclarations(xmlParserCtxtPtr context) {
  if (!context || !context->sax) return;
  context->sax->entityDecl = RefuseEntity;
  context->sax->unparsedEntityDecl = RefuseUnparsedEntity;
}

xmlDocPtr ReadForeignXml(const char* bytes, int size, int options) {
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) return nullptr;
  RefuseEntityDeclarations(context);
  xmlDocPtr document = xmlCtxtReadMemory(context, bytes, size, nullptr, nullptr, options);
  // Frees the context but not the tree, which the caller releases with xmlFreeDoc.
  xmlFreeParserCtxt(context);
  return document;
}
