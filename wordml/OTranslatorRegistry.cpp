// The two registry tables: every importer and exporter row in registry order.
// They sit above the translators and the WordprocessingML importers, whose
// factories they name.
#include <cstddef>

#include "translators/OL_AppleWorks_imp.h"
#include "translators/OL_NisusWriter_imp.h"
#include "translators/OL_PDF_imp.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_imp.h"
#include "translators/OL_TEXT_exp.h"
#include "translators/OL_TEXT_imp.h"
#include "translators/OL_Unicode_exp.h"
#include "translators/OTranslator.h"
#include "wordml/OL_WinWord2003_imp.h"
#include "wordml/OL_WinWord2007_imp.h"

namespace {

constexpr FileTypeCode kUnknownCode = MakeTypeCode('?', '?', '?', '?');
constexpr FileTypeCode kTextCode = MakeTypeCode('T', 'E', 'X', 'T');
constexpr FileTypeCode kTextCreator = MakeTypeCode('t', 't', 'x', 't');
constexpr FileKind kUnusedKind = {0, kUnknownCode, kUnknownCode, "", ""};
constexpr FileKind kAnyFile = {kAnyFileKind, kUnknownCode, kUnknownCode, "", ""};
constexpr FileSignature kNoSignature = {0, 0, {}};

// The application a row's files are offered to.
struct OpenWith {
  FileTypeCode type;
  FileTypeCode creator;
  const char* extension;
  const char* name;
};
constexpr OpenWith kNoOpenWith = {0, 0, "", ""};

template <size_t N>
constexpr void CopyText(char (&field)[N], const char* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < N; i++) field[i] = text[i];
  for (; i < N; i++) field[i] = 0;
}

// What every row holds: conversion mode 1, file mode 1 1, one kind row, the
// other kind rows not in use; the rest 0.
constexpr TranslatorDescriptor Row(const char* name, int usage, int preferred, int fileMode2, FileKind kind) {
  TranslatorDescriptor descriptor{};
  CopyText(descriptor.name, name);
  descriptor.usage = uint8_t(usage);
  descriptor.conversionMode = 1;
  descriptor.preferred = uint8_t(preferred);
  descriptor.fileMode1 = 1;
  descriptor.fileMode2 = uint8_t(fileMode2);
  descriptor.kindCount = 1;
  descriptor.kinds[0] = kind;
  for (int16_t i = 1; i < kMaxFileKinds; i++) descriptor.kinds[i] = kUnusedKind;
  descriptor.signatures[0] = kNoSignature;
  descriptor.signatures[1] = kNoSignature;
  return descriptor;
}

constexpr TranslatorDescriptor ImporterRow(const char* name, int usage, int preferred, int fileMode2,
                                           int checkFile, FileKind kind, FileSignature signature,
                                           OpenWith openWith) {
  TranslatorDescriptor descriptor = Row(name, usage, preferred, fileMode2, kind);
  descriptor.checkFile = uint8_t(checkFile);
  descriptor.signatureCount = signature.length != 0 ? 1 : 0;
  descriptor.signatures[0] = signature;
  descriptor.openWithType = openWith.type;
  descriptor.openWithCreator = openWith.creator;
  CopyText(descriptor.openWithExtension, openWith.extension);
  CopyText(descriptor.openWithName, openWith.name);
  return descriptor;
}

// An exporter's kind row declares its output file.
constexpr TranslatorDescriptor ExporterRow(const char* name, int usage, int fileMode2, int takesUnicode,
                                           int tableMode, int noRunStartFormats, uint16_t storyMask,
                                           FileKind output) {
  TranslatorDescriptor descriptor = Row(name, usage, 1, fileMode2, output);
  descriptor.takesUnicode = uint8_t(takesUnicode);
  descriptor.tableMode = uint8_t(tableMode);
  descriptor.noRunStartFormats = uint8_t(noRunStartFormats);
  descriptor.storyMask = storyMask;
  return descriptor;
}

// Importers, in registry order: name, usage, preferred, fileMode2, checkFile,
// first kind row, signature, open-with. The Text row stores its type, creator
// and extension for the content check; only 0x10 is tested.
TranslatorDescriptor kAppleWorksDescriptor =
    ImporterRow("AppleWorks", 1, 1, 0, 1, kAnyFile, kNoSignature, kNoOpenWith);
TranslatorDescriptor kNisusWriterDescriptor =
    ImporterRow("NisusWriter", 1, 1, 1, 0,
                {kKindTestType | kKindTestCreator, kTextCode, MakeTypeCode('N', 'I', 'S', 'I'), "", ""},
                kNoSignature, kNoOpenWith);
TranslatorDescriptor kPDFDescriptor =
    ImporterRow("PDF", 1, 1, 0, 0, kAnyFile, {4, 0, {'%', 'P', 'D', 'F'}},
                {MakeTypeCode('P', 'D', 'F', ' '), MakeTypeCode('C', 'A', 'R', 'O'), "pdf", "Adobe Reader"});
TranslatorDescriptor kRTFDescriptor = ImporterRow(
    "RTF", 1, 1, 0, 0, kAnyFile, {6, 0, {'{', '\\', 'r', 't', 'f', '1'}},
    {MakeTypeCode('R', 'T', 'F', ' '), MakeTypeCode('M', 'S', 'W', 'D'), "rtf", "Microsoft Word"});
TranslatorDescriptor kTEXTDescriptor =
    ImporterRow("Text", 1, 0, 0, 1, {kAnyFileKind, kTextCode, kTextCreator, "", "txt"}, kNoSignature,
                {kTextCode, kTextCreator, "txt", "Text Editor"});
TranslatorDescriptor kWinWord2003Descriptor =
    ImporterRow("Word2003", 2, 1, 0, 1, kAnyFile, kNoSignature, kNoOpenWith);
TranslatorDescriptor kWinWord2007Descriptor =
    ImporterRow("Word2007", 2, 1, 0, 1, kAnyFile, {2, 0, {'P', 'K'}}, kNoOpenWith);

// Exporters, in registry order: name, usage, fileMode2, takesUnicode,
// tableMode, noRunStartFormats, storyMask, output kind.
TranslatorDescriptor kRTFExporterDescriptor =
    ExporterRow("RTF", 2, 0, 1, 1, 1, 0x00FF,
                {0, MakeTypeCode('R', 'T', 'F', ' '), MakeTypeCode('M', 'S', 'W', 'D'), "", "rtf"});
TranslatorDescriptor kTEXTExporterDescriptor =
    ExporterRow("Text", 3, 1, 0, 3, 0, 0, {0, kTextCode, kTextCreator, "", "txt"});
TranslatorDescriptor kUnicodeExporterDescriptor =
    ExporterRow("Unicode", 1, 1, 1, 3, 0, 0, {0, kTextCode, kTextCreator, "", "txt"});

}  // namespace

// Each row on lines of its own; a row whose translator is not built yet holds
// NewAbsentTranslator.
TranslatorEntry kImporterRegistry[] = {
    {NewAppleWorksImporter, nullptr, &kAppleWorksDescriptor},
    {NewNisusWriterImporter, nullptr, &kNisusWriterDescriptor},
    {NewPDFImporter, nullptr, &kPDFDescriptor},
    {NewRTFImporter, nullptr, &kRTFDescriptor},
    {NewTEXTImporter, nullptr, &kTEXTDescriptor},
    {NewWinWord2003Importer, nullptr, &kWinWord2003Descriptor},
    {NewWinWord2007Importer, nullptr, &kWinWord2007Descriptor},
    {nullptr, nullptr, nullptr},
};

TranslatorEntry kExporterRegistry[] = {
    {NewRTFExporter, nullptr, &kRTFExporterDescriptor},
    {NewTEXTExporter, nullptr, &kTEXTExporterDescriptor},
    {NewUnicodeExporter, nullptr, &kUnicodeExporterDescriptor},
    {nullptr, nullptr, nullptr},
};
