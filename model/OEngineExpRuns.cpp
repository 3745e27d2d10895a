// The run-table lookups.
#include "model/OEngineExpRuns.h"

#include "model/OCommon.h"

namespace {

constexpr int32_t kNoChange = 0x7FFFFFFF;

// Copy is a template argument, so the three tables share one search. It goes through the table in
// order and relies on ascending positions.
template <typename Block, Block* (*Copy)(Block*, const Block*)>
int32_t NextChange(const Block* table, int32_t count, int32_t position, Block* format) {
  if (!table) return kNoChange;
  // Starts at 1, as the run in effect is the one before the first later run. With runs at 0 and
  // 10, position 4 copies the run at 0 and returns 6.
  for (int32_t i = 1; i < count; i++) {
    if (table[i].position > position) {
      Copy(format, &table[i - 1]);
      // A negative position could carry the distance past 32 bits.
      int64_t distance = int64_t(table[i].position) - int64_t(position);
      return distance > kNoChange ? kNoChange : int32_t(distance);
    }
  }
  return kNoChange;
}

}  // namespace

int32_t NextFormChange(const Form* forms, int32_t count, int32_t position, Form* format) {
  return NextChange<Form, CopyForm>(forms, count, position, format);
}

int32_t NextRuleChange(const Rule* rules, int32_t count, int32_t position, Rule* format) {
  return NextChange<Rule, CopyRule>(rules, count, position, format);
}

int32_t NextPageChange(const Page* pages, int32_t count, int32_t position, Page* format) {
  return NextChange<Page, CopyPage>(pages, count, position, format);
}
