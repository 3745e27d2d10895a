// Paragraph format storage of the stories: a Rule as the "XRule_" attributes
// of one element of the intermediate XML, with its FRAME, LEVEL (the level
// text as content), TABSARRAY ("tab%03d") and ROWSARRAY (TBLGRID, TBLPPR,
// TBLBORDERS, TBLCELLMAR, DEFROW, "row%03d") children.
#pragma once

#include <cstdint>

#include "model/OCommon.h"
#include "model/OStorage.h"

struct CRowsTexts;

// Fills the element of node with rule: the three keys every element carries,
// then each field whose change bit is set, in the order of the description
// (model/OFieldDescriptions.h); the frame, level, tabs and rows are children.
// Counts are written as held; at most 65 tab stops, 64 grid columns and 65
// cells are stored. With doc, the colours of the paragraph's shading and
// borders and of the table borders go into doc's colour table after the
// writing (the cells' colours while their cells are written; the table's own
// shading never). 0, or the code of the failure that ended the write (what was
// written before it stays). A failing cell does not end the write.
int16_t WriteRule(CStream* node, const Rule* rule, ParamBlock* doc);
// The colours a whole WriteRule enters into doc's colour table, in its order
// (the cells' first), for a rule whose text is had without writing it.
void AddRuleColors(const Rule* rule, ParamBlock* doc);

// Lays the element of node over rule: every key and child is looked up, and an
// absent attribute or child leaves its fields as the caller set them. Counts
// above the record's room are cut to it (65 tab stops, 64 grid columns, 65
// cells); no more entries are read. A row definition read over one of more
// cells clears the cells past its count: rule holds a Rule already, whose are
// zeros. 0, or the code of the failure that stopped the reading of the
// element's own attributes (the children are then not read).
//
// The level text: when LEVEL has text, a new heap block of UTF-16 units (not
// terminated) replaces the address in rule->level.text, which is neither read
// nor freed; otherwise text and length stay. The new block belongs to the
// caller: a rule->level.text that differs after the call from before it is the
// caller's to free (FreeAndNull) once, when no Rule that shares the address is
// used any more. Copies of a Rule share the block and own nothing.
int16_t ReadRule(CStream* node, Rule* rule);

// The rule's element on the text of an entry kept as its text from the start,
// as WriteForm and ReadForm take a form's (records/OStoryForm.h); ReadRule
// cuts the counts and clears the cells past the count as the element's
// reader does. A level text cannot be on such a text.
// With texts, the parts of the row definition that repeat are written or
// read once (see CRecordTexts).
int16_t WriteRule(CTextView* node, const Rule* rule, CRowsTexts* texts = nullptr);
int16_t ReadRule(CTextView* node, Rule* rule, CRowsTexts* texts = nullptr);
