// The .docx package reader: the content check, the start of the document,
// which reads the package's parts into the importer, and the walk that finds
// the header and footer parts of every section.
#pragma once

#include "wordml/OL_WordML_imp.h"

class CWinWord2007Importer : public CWordMLImporter {
 public:
  explicit CWinWord2007Importer(TranslatorDescriptor* descriptor);
  // Closes the package of the global relationships table.
  ~CWinWord2007Importer() override;

  void BeginDocument() override;
  // Accepts a zip package whose main part has the root w:document; raises
  // otherwise.
  void CheckFile(FileRecord* record, const char* folder) override;
  void ReadDocumentSettings() override;
  void ReadFontTable(xmlNode* element) override;
  void CollectAuthors(xmlNode* first) override;

  virtual void AddAuthor(xmlNode* element);
  // The header and footer stories of every w:sectPr below first and its siblings.
  virtual void CollectHeaderFooterRefs(xmlNode* first);

  // A w:themeFontLang: each language it gives replaces (and frees) the one held.
  void ReadThemeLanguages(xmlNode* element);
};

// The registry's factory of the .docx package reader.
CBaseTranslator* NewWinWord2007Importer(TranslatorDescriptor* descriptor);
