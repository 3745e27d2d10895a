// The readers of the importer that do not read anything yet. Each answers as
// the element or part it is given were empty: no property, style, list, font,
// author or run content comes from the document, every item belongs to the
// story, and a run adds no text.
#include "foundation/OFail.h"
#include "wordml/OL_WordML_imp.h"

static const char kUnit[] = "OL_WordML(imp)";


// --- The Word 2003 document start and settings.

// A Word 2003 document cannot be read yet.
void CWordMLImporter::BeginDocument() { Throw(kFileInaccessible, __LINE__, kUnit); }

void CWordMLImporter::ReadDocumentSettings() {}
