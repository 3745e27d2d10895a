// The .docx reader of the settings, which does not read anything yet: the
// document keeps its defaults.
#include "wordml/OL_WinWord2007_imp.h"

void CWinWord2007Importer::ReadDocumentSettings() {}
