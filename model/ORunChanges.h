// The run-table lookups of the story loader's tables, shared by the export
// engine and the table walk.
#pragma once

#include <cstdint>

#include "model/OCommon.h"
#include "model/ORunTable.h"

// The run table as the story loader hands it out: the runs in text order, then
// a sentinel whose position is 0x7FFFFFFF, counted too.
// Copies the run in effect at position (the last one starting at or before it)
// into format, which holds a record of its kind already (CRunTable::CopyTo),
// and returns the characters left until the next run starts. An empty table,
// or no later run, gives 0x7FFFFFFF and leaves format untouched. The copy is
// shallow: a Form's picture is shared with the table.
int32_t NextFormChange(const CRunTable<Form>& forms, int32_t position, Form* format);
int32_t NextRuleChange(const CRunTable<Rule>& rules, int32_t position, Rule* format);
int32_t NextPageChange(const CRunTable<Page>& pages, int32_t position, Page* format);

// The same answer, the run in effect found by halving, so that a story of many
// runs costs no more than its runs once.
template <typename Block>
int32_t RunInEffect(const CRunTable<Block>& table, int32_t position, Block* format) {
  constexpr int32_t kNoChange = 0x7FFFFFFF;
  const int32_t count = table.Count();
  if (count < 2) return kNoChange;
  // The first entry from 1 whose start lies after position: lo < answer <= hi.
  int32_t lo = 0, hi = count;
  while (hi - lo > 1) {
    int32_t mid = lo + (hi - lo) / 2;
    if (table.Position(mid) > position)
      hi = mid;
    else
      lo = mid;
  }
  if (hi >= count) return kNoChange;
  table.CopyTo(hi - 1, format);
  // A negative position could carry the distance past 32 bits.
  int64_t distance = int64_t(table.Position(hi)) - int64_t(position);
  return distance > kNoChange ? kNoChange : int32_t(distance);
}
