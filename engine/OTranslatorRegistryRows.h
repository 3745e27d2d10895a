// The rows of the two registries, written once: the engine's tables and the
// tests' tables (tests/support/TranslatorTables.cpp) are both expanded from
// these lists, so they cannot drift apart. Adding a translator adds one line.
#pragma once

#include "translators/OL_AppleWorks_imp.h"
#include "translators/OL_NisusWriter_imp.h"
#include "translators/OL_PDF_imp.h"
#include "translators/OL_RTF_exp_exporter.h"
#include "translators/OL_RTF_imp.h"
#include "translators/OL_TEXT_exp.h"
#include "translators/OL_TEXT_imp.h"
#include "translators/OL_Unicode_exp.h"
#include "translators/OTranslator.h"
#include "translators/OTranslatorRows.h"
#include "wordml/OL_WinWord2003_imp.h"
#include "wordml/OL_WinWord2007_imp.h"

// ROW(factory, descriptor) for each importer, in identification order. The
// descriptor is ImporterRow(name, usage, preferred, fileMode2, checkFile,
// first kind row, signature, open-with). The Text row stores its type,
// creator and extension for the content check; only 0x10 is tested.
#define QB_IMPORTER_ROWS(ROW)                                                                             \
  ROW(NewAppleWorksImporter,                                                                              \
      translator_rows::ImporterRow("AppleWorks", 1, 1, 0, 1, translator_rows::kAnyFile,                   \
                                   translator_rows::kNoSignature, translator_rows::kNoOpenWith))          \
  ROW(NewNisusWriterImporter,                                                                             \
      translator_rows::ImporterRow("NisusWriter", 1, 1, 1, 0,                                             \
                                   {kKindTestType | kKindTestCreator, translator_rows::kTextCode,         \
                                    MakeTypeCode('N', 'I', 'S', 'I'), "", ""},                            \
                                   translator_rows::kNoSignature, translator_rows::kNoOpenWith))          \
  ROW(NewPDFImporter,                                                                                     \
      translator_rows::ImporterRow(                                                                       \
          "PDF", 1, 1, 0, 0, translator_rows::kAnyFile, {4, 0, {'%', 'P', 'D', 'F'}},                     \
          {MakeTypeCode('P', 'D', 'F', ' '), MakeTypeCode('C', 'A', 'R', 'O'), "pdf", "Adobe Reader"}))   \
  ROW(NewRTFImporter,                                                                                     \
      translator_rows::ImporterRow(                                                                       \
          "RTF", 1, 1, 0, 0, translator_rows::kAnyFile, {6, 0, {'{', '\\', 'r', 't', 'f', '1'}},          \
          {MakeTypeCode('R', 'T', 'F', ' '), MakeTypeCode('M', 'S', 'W', 'D'), "rtf", "Microsoft Word"})) \
  ROW(NewTEXTImporter,                                                                                    \
      translator_rows::ImporterRow(                                                                       \
          "Text", 1, 0, 0, 1,                                                                             \
          {kAnyFileKind, translator_rows::kTextCode, translator_rows::kTextCreator, "", "txt"},           \
          translator_rows::kNoSignature,                                                                  \
          {translator_rows::kTextCode, translator_rows::kTextCreator, "txt", "Text Editor"}))             \
  ROW(NewWinWord2003Importer,                                                                             \
      translator_rows::ImporterRow("Word2003", 2, 1, 0, 1, translator_rows::kAnyFile,                     \
                                   translator_rows::kNoSignature, translator_rows::kNoOpenWith))          \
  ROW(NewWinWord2007Importer,                                                                             \
      translator_rows::ImporterRow("Word2007", 2, 1, 0, 1, translator_rows::kAnyFile, {2, 0, {'P', 'K'}}, \
                                   translator_rows::kNoOpenWith))

// ROW(factory, descriptor) for each exporter; the place is the target index.
// The descriptor is ExporterRow(name, usage, fileMode2, takesUnicode,
// tableMode, noRunStartFormats, noPictures, storyMask, output kind).
#define QB_EXPORTER_ROWS(ROW)                                                                          \
  ROW(NewRTFExporter, translator_rows::ExporterRow("RTF", 2, 0, 1, 1, 1, 0, 0x00FF,                    \
                                                   {0, MakeTypeCode('R', 'T', 'F', ' '),               \
                                                    MakeTypeCode('M', 'S', 'W', 'D'), "", "rtf"}))     \
  ROW(NewTEXTExporter, translator_rows::ExporterRow(                                                   \
                           "Text", 3, 1, 0, 3, 0, 1, 0,                                                \
                           {0, translator_rows::kTextCode, translator_rows::kTextCreator, "", "txt"})) \
  ROW(NewUnicodeExporter, translator_rows::ExporterRow(                                                \
                              "Unicode", 1, 1, 1, 3, 0, 1, 0,                                          \
                              {0, translator_rows::kTextCode, translator_rows::kTextCreator, "", "txt"}))

// Expands to a descriptor object of each row and a registry table of them,
// ended by the empty row. Each expansion has descriptors of its own.
#define QB_ROW_DESCRIPTOR(factory, descriptor) TranslatorDescriptor factory##Descriptor = descriptor;
#define QB_ROW_ENTRY(factory, descriptor) {factory, nullptr, &factory##Descriptor},
#define QB_REGISTRY_TABLE(rows, table) \
  namespace {                          \
  rows(QB_ROW_DESCRIPTOR)              \
  }                                    \
  TranslatorEntry table[] = {rows(QB_ROW_ENTRY){nullptr, nullptr, nullptr}};
