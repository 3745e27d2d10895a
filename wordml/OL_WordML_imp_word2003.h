// The steps both document starts share, the settings they both read, and
// the reading of a Word 2003 XML file.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>

#include "model/OCommon.h"

class CFile;
class CWordMLImporter;

// Room of the item buffer (UTF-16 units) and of the control buffers (bytes).
constexpr int32_t kItemUnits = 0x8000;
constexpr int32_t kDocxControlBytes = 0xA000;
constexpr int32_t kWord2003ControlBytes = 0x2800;

// A property element whose text fills one of the head's texts.
struct HeadText {
  const char* name;
  char (Head::*field)[128];
};

// Copies the element's text, in Latin-1, into a field of size bytes, cut to
// size - 1 bytes and NUL-terminated; no text leaves the field as it was.
void TextToField(const xmlNode* element, char* field, size_t size);

// Reads the settings that a .docx settings part and a Word 2003 w:docPr
// share into the head or the importer's note formats: 1 when the element is
// one of them, 0 otherwise. The flags whose element is absent-or-true set
// their value and never clear it; trackRevisions takes the value either way.
int16_t ReadSharedSetting(CWordMLImporter* importer, xmlNode* element, Head* head);

// Reads the Word 2003 XML file behind an open file object and parses it. At
// most 1 KiB is read first: a file whose first character (after a UTF-8
// byte-order mark and white space) is not '<', or that is larger than
// kMaxMemberSize, is refused with the code refusal before it is read whole:
// raised, or, with refused, answered there with a null result. Parsed
// without network access, DTD loading or entity substitution; a malformed
// file raises the parser's failure, a document without a root kNoMemory. The
// caller frees the document.
xmlDocPtr ParseWord2003File(CFile* file, int32_t refusal, int16_t* refused = nullptr);

// The steps both document starts take once the fonts, styles and lists are
// read: the default font placed, the numbering styles linked, the body's authors, the background, the
// document defaults, the first w:sectPr below the body into the Page, and the
// table-row and paragraph lists.
void FinishDocumentTables(CWordMLImporter* importer);
// The last step of both document starts: the item buffer and a control
// buffer of that many bytes, then the reply.
void MakeChunkBuffers(CWordMLImporter* importer, int32_t controlBytes);

// --- The importer's state that this part owns (a member of CWordMLImporter).

extern const NoteFormat kDefaultFootnoteFormat;
extern const NoteFormat kDefaultEndnoteFormat;

// Settings of the document as a whole (OL_WordML_imp_word2003.cpp,
// OL_WinWord2007_imp.cpp, OL_WordML_imp_document_tables.cpp); read by
// OL_WordML_imp_defaults.cpp and, for the theme's languages,
// OL_WinWord2007_imp.cpp.
struct DocumentSettings {
  NoteFormat fFootnoteFormat = kDefaultFootnoteFormat;
  NoteFormat fEndnoteFormat = kDefaultEndnoteFormat;
  char* fThemeLang = nullptr;  // the w:themeFontLang languages, heap texts, owned
  char* fThemeLangEastAsia = nullptr;
  char* fThemeLangBidi = nullptr;
};
