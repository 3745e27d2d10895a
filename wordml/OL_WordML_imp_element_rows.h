// The element tables of the property readers: one row for each element a
// reader knows, found by the element's name. The row of a simple element
// names the field its value goes to, the converter that reads the value and
// the field's change bit; the other elements have a reader of their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/OXml.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_records.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

namespace wordml_rows {

// Reads the element's value into the field; false when the element holds
// none, and then nothing is set.
using Converter = bool (*)(const xmlNode* element, int16_t* value);

// One simple element of a record: w:NAME into field, then its bit.
template <typename Record>
struct SimpleRow {
  const char* name;
  int16_t Record::*field;
  int32_t bit;
  Converter convert;
};

// The row of the element's name, or null; a row without a prefix is of "w".
template <typename Row, size_t N>
const Row* FindRow(const xmlNode* element, const Row (&rows)[N]) {
  for (const Row& row : rows) {
    const char* prefix = "w";
    if constexpr (requires { row.prefix; }) prefix = row.prefix;
    if (IsElement(element, prefix, row.name)) return &row;
  }
  return nullptr;
}

// The element read through its simple row, when it has one: false when it
// has none. The bit goes to the mask's record (none with null), by default
// the record read into.
template <typename Record, size_t N>
bool ReadSimpleElement(const xmlNode* element, Record* record, const SimpleRow<Record> (&rows)[N],
                       void* mask) {
  const SimpleRow<Record>* row = FindRow(element, rows);
  if (!row) return false;
  if (row->convert(element, &(record->*row->field)) && mask) SetParam(mask, row->bit);
  return true;
}

template <typename Record, size_t N>
bool ReadSimpleElement(const xmlNode* element, Record* record, const SimpleRow<Record> (&rows)[N]) {
  return ReadSimpleElement(element, record, rows, record);
}

inline bool OnOffValue(const xmlNode* element, int16_t* value) {
  *value = ReadOnOff(element);
  return true;
}

// The "val" as a measure in the unit, times the scale.
template <MeasureUnit kUnitOfVal, int kScale = 1>
bool MeasureValue(const xmlNode* element, int16_t* value) {
  int16_t found = 0;
  const int32_t measure = GetMeasureAttr(element, "val", &found, kUnitOfVal);
  if (!found) return false;
  *value = ClampTo<int16_t>(int64_t(measure) * kScale);
  return true;
}

// The code of the "val" keyword in the table.
template <const KeywordTable& kTable>
bool KeywordValue(const xmlNode* element, int16_t* value) {
  int16_t found = 0;
  const char* text = GetStringAttr(element, "val", &found);
  if (!text) return false;
  *value = int16_t(LookupKeyword(kTable, text));
  return true;
}

// The code the keyword function gives the "val".
template <int32_t (*kKeywords)(const char*)>
bool KeywordsValue(const xmlNode* element, int16_t* value) {
  int16_t found = 0;
  const char* text = GetStringAttr(element, "val", &found);
  if (!text) return false;
  *value = int16_t(kKeywords(text));
  return true;
}

}  // namespace wordml_rows
