// The registry's rows for the tests below the engine, which cannot link the
// engine's tables. The engine's tests check that both hold the same rows.
#include "tests/support/TranslatorTables.h"

#include "translators/OL_AppleWorks_imp.h"
#include "translators/OL_NisusWriter_imp.h"
#include "translators/OL_PDF_imp.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_imp.h"
#include "translators/OL_TEXT_exp.h"
#include "translators/OL_TEXT_imp.h"
#include "translators/OL_Unicode_exp.h"
#include "translators/OTranslator.h"
#include "translators/OTranslatorRows.h"
#include "wordml/OL_WinWord2003_imp.h"
#include "wordml/OL_WinWord2007_imp.h"

using namespace translator_rows;

namespace {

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

TranslatorEntry kTestImporters[] = {
    {NewAppleWorksImporter, nullptr, &kAppleWorksDescriptor},
    {NewNisusWriterImporter, nullptr, &kNisusWriterDescriptor},
    {NewPDFImporter, nullptr, &kPDFDescriptor},
    {NewRTFImporter, nullptr, &kRTFDescriptor},
    {NewTEXTImporter, nullptr, &kTEXTDescriptor},
    {NewWinWord2003Importer, nullptr, &kWinWord2003Descriptor},
    {NewWinWord2007Importer, nullptr, &kWinWord2007Descriptor},
    {nullptr, nullptr, nullptr},
};

TranslatorEntry kTestExporters[] = {
    {NewRTFExporter, nullptr, &kRTFExporterDescriptor},
    {NewTEXTExporter, nullptr, &kTEXTExporterDescriptor},
    {NewUnicodeExporter, nullptr, &kUnicodeExporterDescriptor},
    {nullptr, nullptr, nullptr},
};
