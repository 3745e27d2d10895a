// The two registry tables: every importer and exporter row in registry order,
// expanded from the rows of engine/OTranslatorRegistryRows.h. They sit above
// the translators and the WordprocessingML importers, whose factories they name.
#include "engine/OTranslatorRegistry.h"

#include "engine/OTranslatorRegistryRows.h"

QB_REGISTRY_TABLE(QB_IMPORTER_ROWS, kImporterRegistry)
QB_REGISTRY_TABLE(QB_EXPORTER_ROWS, kExporterRegistry)

#define QB_ROW_ONE(factory, descriptor) +1
const int16_t kExporterCount = 0 QB_EXPORTER_ROWS(QB_ROW_ONE);
