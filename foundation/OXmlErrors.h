// The XML library's error handler: the fatal error of the parse under way, as
// it records it, and the quiet flag of file identification. Whoever calls the
// parser resets the record before and raises it after. Also the one rule on
// XML that comes from elsewhere (a package's parts, a Word 2003 XML file):
// a document that declares entities is refused as one that does not parse.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstdint>

// 1 while a file's kind is being identified: XML errors then show nothing.
extern int16_t gQuiet;

// Keeps the parser's failures quiet for its scope, then sets gQuiet back as it
// was: the caller of a parse that shows nothing decides what to say.
class CQuietXml {
 public:
  CQuietXml() : fWas(gQuiet) { gQuiet = 1; }
  ~CQuietXml() { gQuiet = fWas; }
  CQuietXml(const CQuietXml&) = delete;
  CQuietXml& operator=(const CQuietXml&) = delete;

 private:
  int16_t fWas;
};

// Forgets a recorded fatal error; a parser's caller calls it before parsing.
void ResetXmlFailure();
// After the parser has returned: raises kSilentAbort when a fatal error was
// recorded since the last reset, and forgets it.
void ThrowIfXmlFailed();
// The parser's message of the fatal error recorded since the last reset
// (kept after ThrowIfXmlFailed), empty when there was none.
const char* XmlFailureMessage();

// Shows the parser's message of a fatal error; the shell sets one at start-up
// (an alert). Null, as at first, shows nothing.
typedef void (*XmlMessageProc)(const char* message);
void SetXmlMessageProc(XmlMessageProc proc);

// The structured error callback given to libxml2 (xmlSetStructuredErrorFunc,
// no context). A fatal error shows the parser's message through the message
// procedure, unless gQuiet is 1, and is recorded with its message; only the
// first of a parse counts. It never raises through the library.
void XmlErrorHandler(void* context, xmlErrorPtr error);

// Makes the parser of context refuse a document that declares an entity: its
// first declaration is recorded as the parse's fatal error (as XmlErrorHandler
// records one) and stops the parser, which leaves the document not well
// formed. No writer of these documents declares entities, and what they
// would expand to is not bounded by the size of the document.
void RefuseEntityDeclarations(xmlParserCtxtPtr context);
// The document in bytes parsed with options as xmlReadMemory parses it, but
// with RefuseEntityDeclarations: null when it does not parse or declares an
// entity, or when memory is short.
xmlDocPtr ReadForeignXml(const char* bytes, int size, int options);
