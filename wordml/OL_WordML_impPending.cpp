// The readers of the importer that do not read anything yet. Each answers as
// the element or part it is given were empty: no property, style, list, font,
// author or run content comes from the document, every item belongs to the
// story, and a run adds no text.
#include "foundation/OFail.h"
#include "wordml/OL_WordML_imp.h"

static const char kUnit[] = "OL_WordML(imp)";

// --- Table styles.

void CWordMLImporter::ApplyCellStyle(const char*, Rows*, int16_t) {}

void CWordMLImporter::ApplyConditionalFormats(const char*, int16_t, Rows*, int16_t) {}

// --- Styles and lists.

void CWordMLImporter::ReadListLevel(xmlNode*, ListLevel*) {}

void CWordMLImporter::ReadListDefinition(xmlNode*) {}

void CWordMLImporter::ReadListInstance(xmlNode*) {}

void CWordMLImporter::ReadPictureBullet(xmlNode*) {}

void CWordMLImporter::ReadNumbering(xmlNode*) {}

void CWordMLImporter::AddStyleEntry(Style*, TStyle*) {}

void CWordMLImporter::ReadStyleDefinition(xmlNode*, TStyle*) {}

void CWordMLImporter::ReadStyles(xmlNode*) {}

void CWordMLImporter::LinkNumberingStyles() {}

void CWordMLImporter::ApplySectionStyle(const char*, Page*, int16_t) {}

void CWordMLImporter::ApplyParagraphStyle(const char*, Page*, Rule*, Form*, int16_t) {}

void CWordMLImporter::ApplyCharacterStyle(const char*, Form*, int16_t) {}

// --- The Word 2003 document start and settings.

// A Word 2003 document cannot be read yet.
void CWordMLImporter::BeginDocument() { Throw(kFileInaccessible, __LINE__, kUnit); }

void CWordMLImporter::ReadDocumentSettings() {}
