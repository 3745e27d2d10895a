// The PDF importer row: a file is recognised by the signature of the row's
// descriptor and offered to the application the descriptor names; the
// importer converts nothing itself.
#pragma once

#include "translators/OImporter.h"

class CPDFImporter : public CImporter {
 public:
  explicit CPDFImporter(TranslatorDescriptor* descriptor);
};

CBaseTranslator* NewPDFImporter(TranslatorDescriptor* descriptor);
