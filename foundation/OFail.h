// CFail, the one exception of every failure the program raises itself, with the
// failure codes and the raisers. A CFail is always thrown and caught by value.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"

// Failure codes. Win32 and zip-reader error values also pass through as codes,
// cut to their low 16 bits; 0 is success wherever a code is a status.
constexpr int16_t kSilentAbort = -9999;
constexpr int16_t kNotOpen = 6;
constexpr int16_t kNoMemory = 12;
constexpr int16_t kAlreadyExists = 17;
constexpr int16_t kNotAFolder = 20;
constexpr int16_t kInvalid = 22;
constexpr int16_t kRunTooLong = 34;
constexpr int16_t kJpegError = 5544;
constexpr int16_t kHandedToOtherApplication = 32001;
constexpr int16_t kNoTranslator = 32002;
constexpr int16_t kFileInaccessible = 32003;

class CFail : public CBase {
 public:
  // Keeps the low 16 bits of code and line, and the part of unit after its last
  // ':' (the whole unit when it has none; empty and fUnitName null for null).
  CFail(int32_t code, int32_t line, const char* unit);
  CFail(const CFail& other);
  CFail& operator=(const CFail& other);
  ~CFail() override = default;

  // Diagnostic hooks a handler calls on a caught failure; they report nothing.
  static void TraceLevel0(const CFail& fail);
  static void TraceLevel1(const CFail& fail);
  static void TraceLevel2(const CFail& fail);
  // The first step of every handler: the hook that gFailTraceLevel selects.
  static void Trace(const CFail& fail);

  int16_t fCode;
  int16_t fLine;
  const char* fUnitName;
  char fUnitBuffer[256];
};

extern int16_t gFailTraceLevel;

// Why the source being converted was refused as a file that no importer
// reads (kNoTranslator): the check or limit that refused it says so, the
// failure report tells the user. Reasons are string ids; a limit's reason
// takes the text of its limit (a string id too). The first note since the
// last clear stands; the engine clears it as each file's conversion begins.
constexpr int16_t kDamagedReason = 10175;
constexpr int16_t kPastLimitReason = 10176;
constexpr int16_t kNoDocumentReason = 10177;
constexpr int16_t kPreReleaseReason = 10123;
constexpr int16_t kUnpackedLimit = 10178;
constexpr int16_t kMarkupLimit = 10179;
constexpr int16_t kHeadersLimit = 10180;
constexpr int16_t kFootersLimit = 10181;
constexpr int16_t kFootnotesLimit = 10182;
constexpr int16_t kEndnotesLimit = 10183;
constexpr int16_t kCommentsLimit = 10184;
constexpr int16_t kTextBoxesLimit = 10185;
constexpr int16_t kTablesLimit = 10186;
constexpr int16_t kTableEntriesLimit = 10187;
constexpr int16_t kRewrittenLimit = 10188;
constexpr int16_t kFieldsLimit = 10189;
constexpr int16_t kBookmarksLimit = 10190;
struct Refusal {
  int16_t reasonId = 0;  // 0: none noted
  int16_t limitId = 0;   // 0: the reason names no limit
};
void NoteRefusal(int16_t reasonId, int16_t limitId = 0);
// NoteRefusal, then raises kNoTranslator.
[[noreturn]] void Refuse(int16_t reasonId, int16_t limitId, int32_t line, const char* unit);
const Refusal& NotedRefusal();
void ClearRefusal();

[[noreturn]] void Throw(int32_t code, int32_t line, const char* unit);
// Raises the status when its low 16 bits are not 0.
void ThrowIfError(int32_t status, int32_t line, const char* unit);
// Raises kNoMemory for a null pointer.
void ThrowIfNull(const void* pointer, int32_t line, const char* unit);
// Raises kInvalid for a null pointer.
void ThrowIfNullInvalid(const void* pointer, int32_t line, const char* unit);
