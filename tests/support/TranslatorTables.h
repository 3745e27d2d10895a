// Registry tables for the tests of the translators and the WordprocessingML
// importers: the rows of the engine's registry (engine/OTranslatorRegistry.h),
// in its order, over the same factories.
#pragma once

#include "translators/OTranslator.h"

// Importers: 0 AppleWorks, 1 NisusWriter, 2 PDF, 3 RTF, 4 Text, 5 Word2003,
// 6 Word2007.
extern TranslatorEntry kTestImporters[];
// Exporters; the index is the target index: 0 RTF, 1 Text, 2 Unicode.
extern TranslatorEntry kTestExporters[];
