// The RTF importer row: recognised by its signature, offered to another
// application; every request gets the base's answer.
#include "translators/OL_RTF_imp.h"

#include <new>

CRTFImporter::CRTFImporter(TranslatorDescriptor* given) : CImporter(given) {}

CBaseTranslator* NewRTFImporter(TranslatorDescriptor* descriptor) {
  return new (std::nothrow) CRTFImporter(descriptor);
}
