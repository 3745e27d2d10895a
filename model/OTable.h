// CTable walks a stored table story row by row: the story's text is its cells
// one after the other, each ending with the cell-end mark 0x10, and every row
// ends with one more mark whose paragraph run has lastCellOfRow set and carries
// the row definition. The import engine counts a table story's rows with it.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"
#include "model/OCommon.h"
#include "model/ORunTable.h"

class CStory;

// One entry of the cell list: where a cell starts, and the distances from
// there to the next character, paragraph and section run changes (0x7FFFFFFF
// when there is none).
struct RowCell {
  int32_t start;
  int32_t formDistance;
  int32_t ruleDistance;
  int32_t pageDistance;
};

// A row of kMaxCells cells has that many cell starts and the row-end mark's.
constexpr int32_t kRowCellRoom = kMaxCells + 1;

class CTable : public CBase {
 public:
  // Keeps the story (not owned); nothing is loaded yet.
  explicit CTable(CStory* story);
  // Frees the loaded text and run arrays.
  ~CTable() override;

  CTable(const CTable&) = delete;
  CTable& operator=(const CTable&) = delete;

  // Counts the story's rows: from the marks the story kept while it wrote
  // them, else from the story loaded (as LoadStory). A failure ends the count
  // where it stopped (0 when the story could not be loaded) and raises nothing.
  virtual int32_t CountRows();
  // Loads the story's text and runs for NextRow; a failure is raised.
  void LoadStory();
  // Collects the row that starts at *position: the start of each cell and,
  // last, of the row-end mark, at most room entries (the row is still walked
  // to its end when it has more). *position moves past the row-end mark. A row
  // without an end reports 0 entries and moves *position past the text.
  virtual void NextRow(int32_t* position, int32_t* cellCount, RowCell* cells, int32_t room,
                       Rows* rowDefinition);

  CStory* story;
  UniChar* text;
  CRunTable<Form> forms;
  CRunTable<Rule> rules;
  CRunTable<Page> pages;
  int32_t charCount;

 private:
  // Where the last look-up of each run table ended: the walk asks for
  // positions that only grow, so the next one starts there.
  struct RunCursor {
    int32_t position = 0;
    int32_t entry = 1;
  };

  void Release();

  RunCursor formCursor;
  RunCursor ruleCursor;
  RunCursor pageCursor;
};

// The stories' completion callback: counts the rows of story and stores the
// count as its "StoryRows". 1 when it was stored, 0 when a failure prevented it.
int32_t CountTableRows(void* argument, CStory* story, CStory* owner, int32_t number, void* extra);

// Copies the whole row definition, its cells included.
void CopyRows(Rows* dst, const Rows* src);
