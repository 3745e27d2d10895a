// The run-table lookups.
#include "model/ORunChanges.h"

namespace {

// Finds the run in effect at a position by walking a run table from the front, one shared template
// serving the three record kinds.
constexpr int32_t kNoChange = 0x7FFFFFFF;

template <typename Block>
int32_t NextChange(const CRunTable<Block>& table, int32_t position, Block* format) {
  // Starting at 1 keeps i - 1 a valid run. With starts 0, 10 and 0x7FFFFFFF, position 4 copies run
  // 0 and returns 6.
  for (int32_t i = 1; i < table.Count(); i++) {
    if (table.Position(i) > position) {
      table.CopyTo(i - 1, format);
      // A negative position could carry the distance past 32 bits.
      int64_t distance = int64_t(table.Position(i)) - int64_t(position);
      return distance > kNoChange ? kNoChange : int32_t(distance);
    }
  }
  return kNoChange;
}

}  // namespace

int32_t NextFormChange(const CRunTable<Form>& forms, int32_t position, Form* format) {
  return NextChange(forms, position, format);
}

int32_t NextRuleChange(const CRunTable<Rule>& rules, int32_t position, Rule* format) {
  return NextChange(rules, position, format);
}

int32_t NextPageChange(const CRunTable<Page>& pages, int32_t position, Page* format) {
  return NextChange(pages, position, format);
}
