// The AppleWorks importer row: a content check that refuses every file.
#include "translators/OL_AppleWorks_imp.h"

#include <new>

#include "foundation/OFail.h"

static const char kUnit[] = "OL_AppleWorks(imp)";

CAppleWorksImporter::CAppleWorksImporter(TranslatorDescriptor* given) : CImporter(given) {}

void CAppleWorksImporter::CheckFile(FileRecord*, const char*) { Throw(kSilentAbort, __LINE__, kUnit); }

CBaseTranslator* NewAppleWorksImporter(TranslatorDescriptor* descriptor) {
  return new (std::nothrow) CAppleWorksImporter(descriptor);
}
