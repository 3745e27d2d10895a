// The plain-text importer row: a file is recognised by a content check over its
// bytes and offered to the application the descriptor names; the importer
// converts nothing itself.
#pragma once

#include "translators/OImporter.h"

class CTEXTImporter : public CImporter {
 public:
  explicit CTEXTImporter(TranslatorDescriptor* descriptor);

  // Accepts a file that is not empty and holds no byte below 0x20 other than
  // tab, line feed and carriage return; refuses it with kFileInaccessible
  // otherwise, or with the failure of the file layer or of memory.
  int16_t CheckFile(FileRecord* record, const char* folder) override;
};

CBaseTranslator* NewTEXTImporter(TranslatorDescriptor* descriptor);
