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
  // Accepts a zip package whose main part has the root w:document; else
  // kFileInaccessible for another root, or raises the failure met.
  int16_t CheckFile(FileRecord* record, const char* folder) override;
  void ReadDocumentSettings() override;
  void ReadFontTable(xmlNode* element) override;
  void CollectAuthors(xmlNode* first) override;

  virtual void AddAuthor(xmlNode* element);
  // The header and footer stories of every w:sectPr below first and its siblings.
  virtual void CollectHeaderFooterRefs(xmlNode* first);

  // The first reading of a main part read in pieces: the tree without the
  // body's children, and in fTree.fPieces what the later steps and the main
  // story need of them (copies of the section properties, of the children
  // with text boxes, whose boxes are listed); their authors are collected.
  // Fails as a main part that does not parse.
  void ReadBodyInPieces(const char* mainPart, const char* mainName);
  // A w:themeFontLang: each language it gives replaces (and frees) the one held.
  void ReadThemeLanguages(xmlNode* element);
};

// The registry's factory of the .docx package reader.
CBaseTranslator* NewWinWord2007Importer(TranslatorDescriptor* descriptor);
