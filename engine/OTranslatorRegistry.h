// The registry tables of the program: every importer and exporter it has.
// Adding a translator adds its row here.
#pragma once

#include "translators/OTranslator.h"

// Importers, in identification order: 0 AppleWorks, 1 NisusWriter, 2 PDF,
// 3 RTF, 4 Text, 5 Word2003, 6 Word2007.
extern TranslatorEntry kImporterRegistry[];
// Exporters; the index is the target index: 0 RTF, 1 Text, 2 Unicode.
extern TranslatorEntry kExporterRegistry[];
// The rows of kExporterRegistry, its end row left out: the number of targets.
extern const int16_t kExporterCount;
