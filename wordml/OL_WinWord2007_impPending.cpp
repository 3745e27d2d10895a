// The .docx readers of the settings, the font table and the authors, which do
// not read anything yet: the document keeps its defaults, no font or author
// comes from the package.
#include "wordml/OL_WinWord2007_imp.h"

void CWinWord2007Importer::ReadDocumentSettings() {}

void CWinWord2007Importer::ReadFontTable(xmlNode*) {}

void CWinWord2007Importer::CollectAuthors(xmlNode*) {}

void CWinWord2007Importer::AddAuthor(xmlNode*) {}
