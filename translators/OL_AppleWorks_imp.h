// The AppleWorks importer row: it takes part in identification with a content
// check that refuses every file, so the row never qualifies.
#pragma once

#include "translators/OImporter.h"

class CAppleWorksImporter : public CImporter {
 public:
  explicit CAppleWorksImporter(TranslatorDescriptor* descriptor);

  // Refuses every file with kSilentAbort, without looking at it.
  int16_t CheckFile(FileRecord* record, const char* folder) override;
};

CBaseTranslator* NewAppleWorksImporter(TranslatorDescriptor* descriptor);
