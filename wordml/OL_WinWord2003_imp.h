// The Word 2003 XML reader: one XML file whose root is w:wordDocument.
#pragma once

#include "translators/OTranslator.h"

// The registry's factory of the Word 2003 XML reader.
CBaseTranslator* NewWinWord2003Importer(TranslatorDescriptor* descriptor);
