// The table walker and the row counter of table stories.
#include "model/OTable.h"

#include <cstring>

#include "foundation/OFail.h"
#include "model/OItemCodes.h"
#include "model/ORunChanges.h"
#include "model/OStory.h"
#include "platform/kernel.h"

static const char kUnit[] = "OTable";

namespace {

constexpr int32_t kNoChange = 0x7FFFFFFF;

// NextFormChange and its kin from the entry where the last look-up ended: a
// position before the last one asked starts again from the first run. The
// entry found for a later position is never before the one found last, since
// every run before that starts at or before the last position.
template <typename Block, typename Cursor>
int32_t NextChangeFrom(const CRunTable<Block>& table, int32_t position, Block* format, Cursor* cursor) {
  if (position < cursor->position) cursor->entry = 1;
  cursor->position = position;
  const int32_t count = table.Count();
  for (int32_t i = cursor->entry; i < count; i++) {
    if (table.Position(i) > position) {
      cursor->entry = i;
      table.CopyTo(i - 1, format);
      // A negative position could carry the distance past 32 bits.
      int64_t distance = int64_t(table.Position(i)) - int64_t(position);
      return distance > kNoChange ? kNoChange : int32_t(distance);
    }
  }
  cursor->entry = count > 1 ? count : 1;
  return kNoChange;
}

}  // namespace

CTable::CTable(CStory* story) : story(story), text(nullptr), charCount(0) {}

CTable::~CTable() { Release(); }

void CTable::Release() {
  FreeAndNull(&text, __LINE__, kUnit);
  forms.Clear();
  FreeRuleRuns(&rules);
  pages.Clear();
  charCount = 0;
  formCursor = ruleCursor = pageCursor = RunCursor();
}

namespace {

// CountRows from the marks the story kept: the same walk over the cell ends,
// where the Rule in effect after each cell end (the last run that starts at
// or before it, else the first) tells a row end.
int32_t CountKeptRows(const std::vector<int32_t>& cellEnds, const std::vector<CStory::RuleMark>& rules,
                      int32_t charCount) {
  int32_t count = 0;
  size_t end = 0;
  size_t run = 0;
  int32_t position = 0;
  do {
    while (end < cellEnds.size() && cellEnds[end] < position) end++;
    int32_t next = charCount + 1;
    for (; end < cellEnds.size(); end++) {
      const int32_t start = cellEnds[end] + 1;
      while (run + 1 < rules.size() && rules[run + 1].position <= start) run++;
      if (rules[run].lastCellOfRow == 1) {
        next = cellEnds[end] + 2;
        end++;
        break;
      }
    }
    position = next;
    count++;
  } while (position < charCount);
  return count;
}

}  // namespace

int32_t CTable::CountRows() {
  int32_t count = 0;
  const std::vector<int32_t>* cellEnds = nullptr;
  const std::vector<CStory::RuleMark>* ruleMarks = nullptr;
  if (story && story->KeptRowMarks(&cellEnds, &ruleMarks))
    return CountKeptRows(*cellEnds, *ruleMarks, story->fCharCount);
  try {
    LoadStory();
    RowCell cells[kRowCellRoom];
    Rows rowDefinition;
    std::memset(&rowDefinition, 0, sizeof rowDefinition);
    int32_t position = 0;
    int32_t cellCount = 0;
    do {
      NextRow(&position, &cellCount, cells, kRowCellRoom, &rowDefinition);
      count++;
    } while (position < charCount);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  return count;
}

void CTable::LoadStory() {
  Release();
  ThrowIfNullInvalid(story, __LINE__, kUnit);
  int32_t kind = 0;
  int32_t mark = 0;
  char name[128] = {};
  story->Load(&text, &charCount, &forms, &rules, &pages, &kind, &mark, &name, nullptr, 0);
}

void CTable::NextRow(int32_t* position, int32_t* cellCount, RowCell* cells, int32_t room,
                     Rows* rowDefinition) {
  Form form;
  Rule rule;
  Page page;
  InitForm(&form);
  InitRule(&rule);
  InitPage(&page, 2);

  // Each cell start copies the runs in effect there; the Rule tells a row end.
  auto record = [&](int32_t start) {
    RowCell cell;
    cell.start = start;
    cell.formDistance = NextChangeFrom(forms, start, &form, &formCursor);
    cell.ruleDistance = NextChangeFrom(rules, start, &rule, &ruleCursor);
    cell.pageDistance = NextChangeFrom(pages, start, &page, &pageCursor);
    if (*cellCount < room) cells[(*cellCount)++] = cell;
  };

  int32_t p = *position;
  *cellCount = 0;
  record(p);
  for (int32_t i = p; i < charCount; i++) {
    if (text[i] != kCellEndItem) continue;
    record(i + 1);
    if (rule.lastCellOfRow == 1) {
      CopyRows(rowDefinition, &rule.rows);
      *position = i + 2;
      return;
    }
  }
  *cellCount = 0;
  *position = charCount + 1;
}

int32_t CountTableRows(void*, CStory* story, CStory*, int32_t, void*) {
  CTable* table = nullptr;
  try {
    table = new CTable(story);
    int32_t rows = table->CountRows();
    story->WriteRowCount(rows);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    Dispose(&table);
    return 0;
  }
  Dispose(&table);
  return 1;
}

void CopyRows(Rows* dst, const Rows* src) { std::memcpy(dst, src, sizeof *dst); }
