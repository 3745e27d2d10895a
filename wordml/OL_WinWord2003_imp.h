// The Word 2003 XML reader: one XML file whose root is w:wordDocument. The
// class adds its content check; the document is read by
// CWordMLImporter::BeginDocument.
#pragma once

#include "translators/OTranslator.h"
#include "wordml/OL_WordML_imp.h"

class CWinWord2003Importer : public CWordMLImporter {
 public:
  explicit CWinWord2003Importer(TranslatorDescriptor* descriptor);
  ~CWinWord2003Importer() override;

  // Accepts an XML file whose root is w:wordDocument; else kFileInaccessible,
  // or raises the failure of the read or the parse.
  int16_t CheckFile(FileRecord* record, const char* folder) override;
};

// The registry's factory of the Word 2003 XML reader.
CBaseTranslator* NewWinWord2003Importer(TranslatorDescriptor* descriptor);
