// The status line of the progress sink, from the string table.
#include "model/OProgress.h"

#include <cstdarg>

#include "foundation/OStrings.h"

void CProgressSink::SetStatus(int id, ...) {
  char text[256];
  va_list args;
  va_start(args, id);
  VFormatResource(text, sizeof text, int16_t(id), args);
  va_end(args);
  ShowStatus(text);
}
