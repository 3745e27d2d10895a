// The table model: the current table's rows and cells, the record of the
// row being read, and the position flags of a cell.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/OArray.h"
#include "model/OCommon.h"

class CWordMLImporter;
class TStyle;

// The row definition of the row being read and the list of its cells.
class TTableRowsArray : public CArray {
 public:
  explicit TTableRowsArray(CWordMLImporter* owner);
  ~TTableRowsArray() override;

  virtual void AddCell(xmlNode* cell);
  // Clears the record (borders not given, white shadings, band sizes 1) and the list.
  virtual void ResetTableRecord();
  // Builds the record for the row (null outside a table) at its first item:
  // grid, table, row and cell properties; every cell of the row is listed,
  // the first 65 with an entry. Each later item of the same row only has the
  // table's style laid on its Rule and Form. Failures end the reading and are
  // not passed on.
  virtual void BeginRow(Rule* rule, Form* form, xmlNode* row);
  // Copies the record into the ParamBlock's Rule.
  virtual void EndRow();
  // Forgets the row and table read last, whose nodes are freed: the next
  // row is read whatever its address.
  void ForgetNodes();
  // Whether the cell ends before the next paragraph, and its row with it.
  virtual void IsCellEnd(xmlNode* cell, xmlNode* next, int16_t* cellEnds, int16_t* rowEnds);

  // The listed cell at the 1-based index, unchecked.
  xmlNode* At(int32_t index);
  // What the table and row properties of the row read last lay on an item's
  // Rule and Form, read again for another item of that row, or beneath a
  // paragraph style that an item of it names.
  void LayTableStyle(Rule* rule, Form* form);

  CWordMLImporter* fOwner;
  Rows fRecord;
  bool fCleared = false;  // the record is as ResetTableRecord leaves it

 private:
  xmlNode* fReadRow = nullptr;  // the row the record and the list were read for
  CArray fExceptions;           // that row's w:tblPrEx, in order
  Rows fDropped;                // takes what LayTableStyle reads into a record
  // The w:tblGrid and w:tblPr of the table read last, found once a table
  // rather than once a row.
  xmlNode* fGridTable = nullptr;
  xmlNode* fGridFirst = nullptr;
  xmlNode* fGrid = nullptr;
  xmlNode* fProperties = nullptr;
};

// One w:tr of the current table.
class TRow : public CBase {
 public:
  explicit TRow(xmlNode* row);
  ~TRow() override;

  virtual int16_t GetCellCount();
  // Position among the row's direct w:tc children from 0, or -1.
  virtual int16_t IndexOfCell(xmlNode* cell);

  xmlNode* fRowNode;
  int16_t fCellCount;

 private:
  // The cells by their index, listed when first asked for; the one found
  // last, since cells are asked for in turn.
  std::vector<xmlNode*> fCells;
  bool fCellsListed = false;
  size_t fLastCell = 0;
};

// The rows of the current w:tbl, for the position flags of its cells.
class TTable : public CArray {
 public:
  TTable();
  ~TTable() override;

  void RemoveAll() override;
  // Another table replaces the rows; a style gives its band sizes.
  virtual void SetTable(xmlNode* table, TStyle* style);
  // First and last row and cell, bands and corners (bits 0 to 11), 0 for a
  // cell that no row holds.
  virtual int32_t CellPositionFlags(xmlNode* cell);
  // The first w:trPr child of the row and w:tcPr of the cell, or null; the
  // last row's and cell's are remembered until another table is set.
  xmlNode* RowProperties(xmlNode* row);
  xmlNode* CellProperties(xmlNode* cell);

  TRow* At(int32_t index);

  xmlNode* fTableNode;
  int16_t fRowBandSize;
  int16_t fColBandSize;
  // The row (from 0) that held the cell asked for last: the cells of a row
  // are asked for in turn, so the search starts there.
  int32_t fLastRow;

 private:
  struct Remembered {
    xmlNode* holder;
    xmlNode* properties;
  };
  xmlNode* PropertiesOf(Remembered* last, xmlNode* holder, const char* name);
  Remembered fRow{}, fCell{};
};

// Cell position flags.
constexpr int32_t kFirstRowFlag = 0x1;
constexpr int32_t kLastRowFlag = 0x2;
constexpr int32_t kFirstCellFlag = 0x4;
constexpr int32_t kLastCellFlag = 0x8;
constexpr int32_t kOddRowBandFlag = 0x10;
constexpr int32_t kEvenRowBandFlag = 0x20;
constexpr int32_t kOddColumnBandFlag = 0x40;
constexpr int32_t kEvenColumnBandFlag = 0x80;
constexpr int32_t kTopRightFlag = 0x100;
constexpr int32_t kTopLeftFlag = 0x200;
constexpr int32_t kBottomRightFlag = 0x400;
constexpr int32_t kBottomLeftFlag = 0x800;

// --- The importer's state that this part owns (a member of CWordMLImporter).

// The current table and the record of its row (OL_WordML_imp_tables.cpp);
// read by OL_WordML_imp.cpp (BeginStory, the text boxes),
// OL_WordML_imp_chunks.cpp, OL_WordML_imp_style_apply.cpp,
// OL_WordML_imp_word2003.cpp (made there) and the body read in pieces,
// which forgets the nodes it frees (OL_WordML_imp_story_items.cpp, LetGo).
struct TableState {
  TTableRowsArray* fTableRows = nullptr;
  TTable* fTable = nullptr;
};
