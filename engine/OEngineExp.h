// The export engine's run helpers: the lookups of a story's loaded run tables
// that find the format in effect at a text position and the distance to the
// next change, and the object-kind filter of the batch's export options.
#pragma once

#include <cstdint>

#include "model/OCommon.h"

// The run table and its count as the story loader hands them out: the runs in
// text order, then a sentinel whose position is 0x7FFFFFFF, counted too.
// Copies the run in effect at position (the last one starting at or before it)
// into format and returns the characters left until the next run starts. A null
// table, or no later run, gives 0x7FFFFFFF and leaves format untouched. The
// copy is shallow: a Form's picture is shared with the table.
int32_t NextFormChange(const Form* forms, int32_t count, int32_t position, Form* format);
int32_t NextRuleChange(const Rule* rules, int32_t count, int32_t position, Rule* format);
int32_t NextPageChange(const Page* pages, int32_t count, int32_t position, Page* format);

// 1 when kindBit shares a bit with gExportOptions.kindMask; otherwise the
// block's waiting run is emptied (length 0, first text unit 0) and 0 returned.
int16_t IsKindEnabled(ParamBlock* block, uint16_t kindBit);

// Assigns every field of the head, in order, and returns dst; the five texts
// end within their 128 bytes.
Head* CopyHead(Head* dst, const Head* src);
