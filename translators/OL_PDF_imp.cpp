// The PDF importer row: recognised by its signature, offered to another
// application; every request gets the base's answer.
#include "translators/OL_PDF_imp.h"

#include <new>

CPDFImporter::CPDFImporter(TranslatorDescriptor* given) : CImporter(given) {}

CBaseTranslator* NewPDFImporter(TranslatorDescriptor* descriptor) {
  return new (std::nothrow) CPDFImporter(descriptor);
}
