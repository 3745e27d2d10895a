// The Word 2003 XML reader's class and its content check, which reads the
// candidate only when its start looks like XML and its size is bounded.
#include "wordml/OL_WinWord2003_imp.h"

#include <new>

#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OXml.h"
#include "wordml/OL_WordML_imp_word2003.h"

// Judges a candidate by opening it, parsing it into a tree and looking at the root element alone.
// A file of another format comes back as a status, while a failed open is thrown; the tree and the
// file object are released on both ways out.
static const char kUnit[] = "OL_WinWord2003(imp)";

CBaseTranslator* NewWinWord2003Importer(TranslatorDescriptor* descriptor) {
  return new CWinWord2003Importer(descriptor);
}

CWinWord2003Importer::CWinWord2003Importer(TranslatorDescriptor* descriptor) : CWordMLImporter(descriptor) {}

CWinWord2003Importer::~CWinWord2003Importer() = default;

int16_t CWinWord2003Importer::CheckFile(FileRecord* record, const char* folder) {
  if (!record) return kFileInaccessible;
  const FileKind& kind = descriptor->kinds[0];
  CFile* candidate = new (std::nothrow)
      CFile(&record->name, folder, kind.type, kind.creator, 1, 0, GENERIC_READ, GENERIC_READ);
  ThrowIfNull(candidate, __LINE__, kUnit);
  // Declared before the try, so that the handler can release a tree when a later step throws.
  xmlDocPtr document = nullptr;
  int16_t status = 0;
  try {
    ThrowIfError(candidate->Open(), __LINE__, kUnit);
    document = ParseWord2003File(candidate, kFileInaccessible, &status);
    // Without a tree, the status set by the parse stands; a tree with another root is refused
    // here.
    if (document && !IsElement(xmlDocGetRootElement(document), "w", "wordDocument"))
      status = kFileInaccessible;
  } catch (...) {
    if (document) xmlFreeDoc(document);
    Dispose(&candidate);
    throw;
  }
  if (document) xmlFreeDoc(document);
  Dispose(&candidate);
  return status;
}
