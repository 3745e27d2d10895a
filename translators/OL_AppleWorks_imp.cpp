// The AppleWorks importer row: a content check that refuses every file.
#include "translators/OL_AppleWorks_imp.h"

#include <new>

#include "foundation/OFail.h"

static const char kUnit[] = "OL_AppleWorks(imp)";

CAppleWorksImporter::CAppleWorksImporter(TranslatorDescriptor* given) : CImporter(given) {}

int16_t CAppleWorksImporter::CheckFile(FileRecord*, const char*) { return kSilentAbort; }

CBaseTranslator* NewAppleWorksImporter(TranslatorDescriptor* descriptor) {
  return new (std::nothrow) CAppleWorksImporter(descriptor);
}
