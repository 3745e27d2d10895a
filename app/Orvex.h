// The application shell's process-wide state and start-up services: the
// records a batch of conversions carries from the batch driver into the import
// and export halves, the quiet flag of file identification and the receiver of
// the XML library's errors.
#pragma once

#include <libxml/xmlerror.h>

#include <cstdint>

// The parameters of one batch. The batch driver fills one; the task works on
// its own copy. The batch's other parameters (registries, file lists, log,
// destination, callbacks, counters) join the record with the task and the
// batch driver.
struct TaskParams {
  int16_t paper;  // paper of the batch's ParamBlocks: 1 A4, else Letter; the driver sets 2
};

// 1 while a file's kind is being identified: XML errors then show nothing.
extern int16_t gQuiet;

// The structured error callback given to libxml2 (xmlSetStructuredErrorFunc,
// no context). A fatal error shows the parser's message as an alert, unless
// gQuiet is 1, and is recorded; it never raises through the library.
void XmlErrorHandler(void* context, xmlErrorPtr error);

// Forgets a recorded fatal error; a parser's caller calls it before parsing.
void ResetXmlFailure();
// After the parser has returned: raises kSilentAbort when a fatal error was
// recorded since the last reset, and forgets it.
void ThrowIfXmlFailed();
