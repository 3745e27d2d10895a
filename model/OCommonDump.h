// The developer's dump of the format blocks: after every chunk the importer
// delivers, the ParamBlock's chunk length, first character and every given
// field of its Form, Rule (with the row definition) and Page, as a text file
// "ParamBlock%03d.txt" in the folder "blocks of 'NAME'" on the Desktop. The
// dump never stops a conversion.
//
// Shared result buffers: ColorText, ColumnsText, RowHeightText and
// TableWidthText each write into a buffer of their own that the next call of
// the same formatter overwrites.
#pragma once

#include <cstdint>

#include "foundation/OFile.h"
#include "foundation/OStrings.h"
#include "model/OCommon.h"

// Writes the dump file of chunk number of the source file named sourceName.
// Any failure ends the dump silently; lines written before it stay.
void DumpParamBlock(const UniName* sourceName, const ParamBlock* block, int16_t number);

// The lines of one block, written to an open file.
void DumpForm(const Form* form, CFile* file);
void DumpRule(const Rule* rule, CFile* file);
void DumpPage(const Page* page, CFile* file);

// "%d:%d:%d" of red, green and blue.
const char* ColorText(const ColorRGB* color);
// "{width:space}" of the twelve columns, joined with ", ".
const char* ColumnsText(const ColumnsDesc* columns);
// "rule:value", the rule as "auto", "exact", "at-least" or "?".
const char* RowHeightText(const RowHeight* height);
// "type:w", the type as "none", "auto", "percent", "twips" or "?".
const char* TableWidthText(const TableWidth* width);
