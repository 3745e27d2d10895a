// The registry's rows for the tests below the engine, which cannot link the
// engine's tables: the same row lists, expanded here over descriptors of
// their own.
#include "tests/support/TranslatorTables.h"

#include "engine/OTranslatorRegistryRows.h"

QB_REGISTRY_TABLE(QB_IMPORTER_ROWS, kTestImporters)
QB_REGISTRY_TABLE(QB_EXPORTER_ROWS, kTestExporters)
