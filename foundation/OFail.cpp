// CFail and its raisers.
#include "foundation/OFail.h"

#include <cstring>

// Raises the program's failures and remembers why a source was refused. The conditional raisers
// end in Throw, which builds a CFail; a handler passes what it caught to Trace, where
// gFailTraceLevel picks the hook and a level outside 0 to 2 picks none. Separately, one Refusal
// for the whole process keeps the first noted reason until ClearRefusal, so it outlives the
// exception that Refuse raises.
int16_t gFailTraceLevel = 0;

namespace {
Refusal gRefusal;
}  // namespace

void NoteRefusal(int16_t reasonId, int16_t limitId) {
  if (gRefusal.reasonId == 0) gRefusal = {reasonId, limitId};
}

void Refuse(int16_t reasonId, int16_t limitId, int32_t line, const char* unit) {
  NoteRefusal(reasonId, limitId);
  Throw(kNoTranslator, line, unit);
}

const Refusal& NotedRefusal() { return gRefusal; }

void ClearRefusal() { gRefusal = {}; }

CFail::CFail(int32_t code, int32_t line, const char* unit)
    : fCode(static_cast<int16_t>(code)), fLine(static_cast<int16_t>(line)), fUnitName(nullptr) {
  fUnitBuffer[0] = 0;
  if (!unit) return;
  // "Kit:OFile" is kept as "OFile"; a name over 255 characters is cut to fit the buffer with its
  // NUL.
  const char* colon = std::strrchr(unit, ':');
  const char* name = colon ? colon + 1 : unit;
  size_t n = std::strlen(name);
  if (n > sizeof fUnitBuffer - 1) n = sizeof fUnitBuffer - 1;
  std::memcpy(fUnitBuffer, name, n);
  fUnitBuffer[n] = 0;
  fUnitName = fUnitBuffer;
}

CFail::CFail(const CFail& other) : CBase(), fCode(other.fCode), fLine(other.fLine) {
  std::memcpy(fUnitBuffer, other.fUnitBuffer, sizeof fUnitBuffer);
  // Points into this object's own buffer: the other object's pointer would dangle once that object
  // is gone, as happens while a failure is thrown and caught by value.
  fUnitName = other.fUnitName ? fUnitBuffer : nullptr;
}

CFail& CFail::operator=(const CFail& other) {
  if (this != &other) {
    fCode = other.fCode;
    fLine = other.fLine;
    std::memcpy(fUnitBuffer, other.fUnitBuffer, sizeof fUnitBuffer);
    fUnitName = other.fUnitName ? fUnitBuffer : nullptr;
  }
  return *this;
}

void CFail::TraceLevel0(const CFail&) {}
void CFail::TraceLevel1(const CFail&) {}
void CFail::TraceLevel2(const CFail&) {}

void CFail::Trace(const CFail& fail) {
  switch (gFailTraceLevel) {
    case 0:
      TraceLevel0(fail);
      break;
    case 1:
      TraceLevel1(fail);
      break;
    case 2:
      TraceLevel2(fail);
      break;
    default:
      break;
  }
}

void Throw(int32_t code, int32_t line, const char* unit) { throw CFail(code, line, unit); }

void ThrowIfError(int32_t status, int32_t line, const char* unit) {
  // A status of 65536 has low bits of 0 and so passes as success.
  if (static_cast<int16_t>(status) != 0) Throw(status, line, unit);
}

void ThrowIfNull(const void* pointer, int32_t line, const char* unit) {
  if (!pointer) Throw(kNoMemory, line, unit);
}

void ThrowIfNullInvalid(const void* pointer, int32_t line, const char* unit) {
  if (!pointer) Throw(kInvalid, line, unit);
}
