// Table-cell definitions of a row definition: one Cell as one element
// ("DEFROW" or "row%03d" under "ROWSARRAY") whose "XRow_" attributes carry its
// values and whose TCBORDERS and TCMAR children carry its borders and margins;
// and the border and margin lists that a table shares with its cells.
#pragma once

#include <cstdint>

#include "model/OCommon.h"
#include "model/OStorage.h"

// Appends a new child name to parent and writes the whole cell on it (a cell
// has no change mask). With doc, the cell's six border colours in held order
// and its two shading colours go into doc's colour table once everything is
// written. 0, or the code of the failure that stopped it (what was written
// stays, no colour is registered).
int16_t WriteCell(CStream* parent, const char* name, const Cell* cell, ParamBlock* doc);
// The cell's element on the text of an entry kept as its text from the start
// (see CTextView; reading such a text, the cell given is the one filled); a
// failure leaves the text unusable. No colour is
// registered: AddCellColors registers them as WriteCell does once a cell is
// written, and answers 0 or the code of the failure that stopped it.
void WriteCell(CTextView* parent, const char* name, const Cell* cell);
int16_t AddCellColors(const Cell* cell, ParamBlock* doc);

// Fills cell from parent's first child named name: an absent attribute, or a
// missing TCBORDERS or TCMAR child, leaves its fields as they were. A missing
// cell element answers kNoMemory and changes nothing; otherwise 0.
int16_t ReadCell(CStream* parent, const char* name, Cell* cell);

// The six "XTblBorders_" and four "XTblMargins_" keys on one view, each bound
// to its member by name (the records hold top, left, bottom, right first; the
// lists run left, right, top, bottom). They raise what CStream raises.
void WriteBorders(CStream* view, const TblBorders* borders);
void WriteBorders(CTextView* view, const TblBorders* borders);
void ReadBorders(CStream* view, TblBorders* borders);
void WriteMargins(CStream* view, const TblMargins* margins);
void WriteMargins(CTextView* view, const TblMargins* margins);
void ReadMargins(CStream* view, TblMargins* margins);

// AddBorderColor of the six borders in their held order: top, left, bottom,
// right, insideH, insideV.
void AddBorderColors(const TblBorders* borders, ParamBlock* doc);
