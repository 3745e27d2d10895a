// The run-table lookups of the story loader's tables, shared by the export
// engine and the table walk.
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
