// The record of the parse's fatal XML error and the quiet flag.
#include "foundation/OrvexXml.h"

#include <cstring>

#include "foundation/OFail.h"

static const char kUnit[] = "Orvex";

int16_t gQuiet = 0;

namespace {

bool gXmlFailed = false;
XmlMessageProc gXmlMessageProc = nullptr;

}  // namespace

void ResetXmlFailure() { gXmlFailed = false; }

void ThrowIfXmlFailed() {
  if (!gXmlFailed) return;
  gXmlFailed = false;
  Throw(kSilentAbort, __LINE__, kUnit);
}

void SetXmlMessageProc(XmlMessageProc proc) { gXmlMessageProc = proc; }

void XmlErrorHandler(void*, xmlErrorPtr error) {
  if (!error || error->level != XML_ERR_FATAL) return;
  // Only the first fatal error of a parse is shown; the parser may report more.
  if (gXmlFailed) return;
  if (gQuiet != 1 && gXmlMessageProc) {
    char text[512];
    text[0] = 0;
    if (error->message) {
      std::strncpy(text, error->message, sizeof text - 1);
      text[sizeof text - 1] = 0;
    }
    size_t length = std::strlen(text);
    if (length > 0) text[length - 1] = 0;
    gXmlMessageProc(text);
  }
  gXmlFailed = true;
}
