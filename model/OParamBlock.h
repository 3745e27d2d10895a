// The conversion task's buffers and the ParamBlock's set-up with its defaults,
// tables, theme and the task's two buffers, and release; and the functions
// through which every layer reaches the block's document tables.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"
#include "model/OCommon.h"
#include "model/OrvexTask.h"

class CProgressSink;

class CExporterTable;
class CImporterTable;

// Releases the registries that a task owns; the translators, which alone know
// their types, set it whenever they make one. A task never owns a registry
// before one was made.
typedef void (*RegistryRelease)(CImporterTable** importers, CExporterTable** exporters);
void SetRegistryRelease(RegistryRelease release);

// The context of one batch. Every ParamBlock set up for the batch borrows its
// two buffers.
class CBaseTask : public CBase {
 public:
  // A copy of the given record, or all 0 without one.
  explicit CBaseTask(const TaskParams* given);
  ~CBaseTask() override;

  // Zeroes both buffers.
  virtual void ClearBuffers();

  TaskParams params;
  CProgressSink* progress;     // null until a batch shows progress
  int16_t borrowedRegistries;  // 1 when the given record brought the registries
  UniChar textBuffer[kRunTextUnits];
  char dataBuffer[kBackgroundBytes];
};

// Clears the whole block and gives it its defaults (UTF-16 text, InitForm,
// InitRule, InitPage with the task's paper or 2). With a task it clears the
// task's buffers, lends them as text and background and makes the theme and
// the author, colour, font and style tables (kNoMemory when one cannot be made;
// what was made stays for FreeParamBlock). The block must own nothing.
void InitParamBlock(CBaseTask* task, ParamBlock* block);
// Releases the list arrays (counts become 0), the picture bullets, the theme and
// the tables; every pointer it releases becomes null, so a second call releases
// nothing. The current Form's picture and the borrowed buffers are left alone.
// Raises nothing.
void FreeParamBlock(ParamBlock* block);

// --- Run text for 8-bit exporters.

// Holds the 8-bit form of the latest run that EncodeRunText converted, as bytes;
// valid until the next EncodeRunText on any block.
extern UniChar gRunTextBuffer[kRunTextUnits];

// Replaces the block's run text (textLength UTF-16 units at text) by its 8-bit
// form in the code page of the run's language, in gRunTextBuffer, and sets
// textLength to its bytes; textEncoding is left as it is and no NUL is added.
// A character that the code page lacks becomes '?', so a run is never dropped
// whole; the whole buffer is offered, so a double-byte run fits. A failure
// before the conversion leaves the UTF-16 text as it was. Raises nothing.
void EncodeRunText(ParamBlock* block);

// --- Document tables of a block set up with a task. Positions count from 1.
void AddAuthor(const char* name, ParamBlock* block);
// -1 when absent; names compare exactly.
int32_t FindAuthor(const char* name, ParamBlock* block);
// The automatic colour and a colour present already are not added.
void AddColor(const ColorRGB* color, ParamBlock* block);
void AddBorderColor(const Border* border, ParamBlock* block);
// The pattern tint, then the pattern fill.
void AddShadingColors(const Shading* shading, ParamBlock* block);
// -1 when absent; the automatic colour is never found.
int32_t FindColor(const ColorRGB* color, ParamBlock* block);
// Appends a copy under a new id, which it returns; names are not looked up.
int16_t AddFont(const Font* font, ParamBlock* block);
// The id of the font of that name (case ignored), added when absent. A theme
// font name ("minorHAnsi", ...) gives the font of the theme's typeface, or the
// theme font id when the theme has none. A name longer than fontPCName is cut
// to it. A font added takes the fontRTFNumber one above the highest of the
// table (0 in an empty table).
int16_t FontIdByName(const char* name, ParamBlock* block);
// Null when no font has the id.
Font* FontById(int16_t id, ParamBlock* block);
// The table takes the heap record over, with its sub-styles.
void AddStyle(Style* style, ParamBlock* block);
// fontRTFNumber := position counted from 0.
void RenumberFonts(ParamBlock* block);

// --- List lookups of a block; the arrays are read within their counts.

// Copies every byte, the nine levels included; the level texts are shared, not
// duplicated, so only one of the two records may release them.
ListDef* CopyListDef(ListDef* dst, const ListDef* src);
// A copy of the definition that the first override of that id naming an
// existing definition names, or null. The copy is one static record, rebuilt
// by every call; it owns nothing and is never released.
ListDef* ListDefForOverride(int32_t id, ParamBlock* block);
// The first definition whose listStyleName equals the definition's listStyleId
// (case ignored); the definition itself when its listStyleId is empty or no
// definition defines that style.
ListDef* ResolveListStyleLink(ListDef* definition, ParamBlock* block);
