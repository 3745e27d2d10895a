// The import engine's document level of the intermediate XML document.
#pragma once

#include <cstdint>

#include "model/OCommon.h"
#include "model/OStorage.h"

class CFile;

// --- The document level: the elements of "Velmora", each written from the
// ParamBlock that the importer filled and read back into a fresh one. Writer
// and reader share their element names, count attributes and field lists.
// Tables are numbered children ("FONT%03d", ...) under a container with a
// count; the readers clear every record first, leave a field whose attribute is
// absent as it was and raise kNoMemory for a missing element. A table of more
// than 32767 entries, written or read, raises kInvalid.

// The format version that "XInfo_fVers" carries.
constexpr int16_t kInfoVersion = 4000;

// The document information and head as "XInfo" carries them.
struct Info {
  int16_t fVers;
  int16_t fFlag;
  Head head;
  PascalString fMark;
};

// The five original-file fields of the head: the source's name (cut at a
// character boundary to 127 bytes; empty when it does not convert), the
// importer's name, the source's size and its two times.
void FillOriginalFile(Head* head, CFile* sourceFile, const char* importerName);

// "XInfo": the information (version 4000, flag 0, the mark text) and the 39
// head fields.
void WriteInfo(CStream* document, const ParamBlock* block);
// Clears info, then reads it; the mark text keeps at most 254 characters.
void ReadInfo(CStream* document, Info* info);

// "FONTS": renumbers the fonts first. The reader keeps the stored ids and
// numbers.
void WriteFontTable(CStream* document, ParamBlock* block);
void ReadFontTable(CStream* document, ParamBlock* block);

// "STYLES" with every style and its sub-styles.
void ReadStyleTable(CStream* document, ParamBlock* block);
// One "STYLE%03d" child of parent into the cleared style, with its sub-styles
// (at most 9 of them are read; the count then reads 9).
void ReadStyle(CStream* parent, int16_t index, Style* style);

// "COLORS": channels 0 to 65535; the reader keeps every entry in its place.
void WriteColorTable(CStream* document, ParamBlock* block);
void ReadColorTable(CStream* document, ParamBlock* block);
// "AUTHORS".
void WriteAuthorTable(CStream* document, ParamBlock* block);
void ReadAuthorTable(CStream* document, ParamBlock* block);
// "BACKGROUND": the background text in Base64 lines. A text that decodes to
// more than 1023 bytes is damaged and reads as no background.
void WriteBackground(CStream* document, ParamBlock* block);
void ReadBackground(CStream* document, ParamBlock* block);
// "THEME": always empty; the reader requires it.
void WriteThemeElement(CStream* document, ParamBlock* block);
void ReadThemeElement(CStream* document, ParamBlock* block);
