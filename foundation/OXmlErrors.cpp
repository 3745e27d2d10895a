// The record of the parse's fatal XML error and the quiet flag.
#include "foundation/OXmlErrors.h"

#include <cstring>

#include "foundation/OFail.h"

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
  if (length > 0) text[length - 1] = 0;
  if (gQuiet != 1 && gXmlMessageProc) gXmlMessageProc(text);
  gXmlFailed = true;
}
