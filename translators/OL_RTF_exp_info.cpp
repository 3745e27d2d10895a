// The RTF target's information group (title, subject, author, times,
// statistics, the comment naming the program) and the document properties:
// default tab, page numbering, page borders, facing pages, the compatibility
// words of the source document, paper and margins, the footnote and endnote
// words, then the first section.
#include <cstdint>
#include <cstring>
#include <ctime>

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "foundation/OrvexFolders.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_exp_exporter.h"

// Turns the fields of the head and the first page into RTF words, all sent through
// CRTFFile::Write. The information group takes its texts cut to a fixed size and escaped, and
// leaves out empty ones. The document properties come from plain field tests and a table of
// compatibility words, and are followed by the note words, the note separators and section 0, in
// that order. The note words have a document form and a section form, chosen by a flag, with code
// tables giving the word for each stored number.
static const char kUnit[] = "OL_RTF(exp)";

namespace {

// The room of a head text, and of the program's name in the comment, NUL included.
constexpr size_t kTextRoom = 128;

// An escaped copy (\'hh), freed with the holder.
struct EscapedText {
  explicit EscapedText(const char* text) : escaped(EscapeHex(text, "\\'")) {}
  ~EscapedText() { FreeAndNull(&escaped, __LINE__, kUnit); }
  // A copied holder would free the same block a second time.
  EscapedText(const EscapedText&) = delete;
  EscapedText& operator=(const EscapedText&) = delete;

  char* escaped;
};

// The text's first bytes, at most width and at most 127, as a C text in area.
const char* CopyCut(char (&area)[kTextRoom], const char* text, size_t width) {
  // The width is the size of the source field, so a field filled to its end without a NUL is not
  // read past. A width of 64 gives at most 64 bytes, a width of 300 at most 127, which leaves room
  // for the NUL.
  const size_t length = strnlen(text, width < kTextRoom ? width : kTextRoom - 1);
  std::memcpy(area, text, length);
  area[length] = 0;
  return area;
}

// "{\DESTINATION text}" with the escaped text; nothing for an empty text or
// when no copy can be made.
void WriteEscapedGroup(CRTFFile* file, const char* destination, const char* text, size_t width) {
  char area[kTextRoom];
  // The cut comes before the escaping, so the limit counts raw bytes and can't split a \'hh
  // sequence.
  if (!*CopyCut(area, text, width)) return;
  EscapedText escaped(area);
  if (!escaped.escaped) return;
  file->Write("{\\%s %s}", destination, escaped.escaped);
}

// A document-property word and the head field that decides it.
struct CompatibilityWord {
  const char* word;
  // A member pointer lets one loop test different head fields; each must be an int16_t.
  int16_t Head::*field;
  int16_t value;  // the word is written when the field equals it, or differs with unless
  bool unless;
};

// Rows are written in table order. Two rows may share a field: characterSpacingControl gives
// \jexpand at 0, \jcompress at 1 and neither at another value.
constexpr CompatibilityWord kCompatibilityWords[] = {
    {"\\alntblind", &Head::alignTablesRowByRow, 0, false},
    {"\\newtblstyruls", &Head::useWord2002TableStyleRules, 1, true},
    {"\\formshade", &Head::doNotShadeFormData, 1, true},
    {"\\ApplyBrkRules", &Head::applyBreakingRules, 1, false},
    {"\\jexpand", &Head::characterSpacingControl, 0, false},
    {"\\jcompress", &Head::characterSpacingControl, 1, false},
    {"\\ftnlytwnine", &Head::footnoteLayoutLikeWW8, 0, false},
    {"\\splytwnine", &Head::shapeLayoutLikeWW8, 0, false},
    {"\\nospaceforul", &Head::spaceForUL, 0, false},
    {"\\noxlattoyen", &Head::backslashToYen, 0, false},
    {"\\noultrlspc", &Head::ulTrailSpace, 0, false},
    {"\\dntblnsbdb", &Head::balanceSBDB, 0, false},
    {"\\htmautsp", &Head::doNotUseHTMLParaAuSP, 0, false},
    {"\\lnbrkrule", &Head::useWord97LineBreakRules, 0, false},
    {"\\lyttblrtgr", &Head::layoutTableRowsApart, 0, false},
    {"\\useltbaln", &Head::forgetLastTabAlignment, 0, false},
    {"\\nolnhtadjtbl", &Head::adjustLineHeightInTable, 0, false},
    {"\\lytcalctblwd", &Head::allowSpaceOfSameStyleInTable, 0, false},
};

struct CodeWord {
  int16_t code;
  const char* word;
};

// The word of the code, else the fallback.
template <size_t N>
const char* WordOf(const CodeWord (&words)[N], int16_t code, const char* fallback) {
  for (const CodeWord& row : words)
    if (row.code == code) return row.word;
  return fallback;
}

constexpr CodeWord kFootnoteFormats[] = {
    {1, "ftnnar"}, {5, "ftnnrlc"}, {6, "ftnnruc"}, {7, "ftnnalc"}, {8, "ftnnauc"}, {14, "ftnnchi"},
};
constexpr CodeWord kFootnoteRestarts[] = {{1, "ftnrstcont"}, {2, "ftnrestart"}, {3, "ftnrstpg"}};
constexpr CodeWord kFootnotePlacements[] = {{0, "ftntj"}, {1, "ftnbj"}};
constexpr CodeWord kEndnoteFormats[] = {
    {1, "aftnnar"}, {5, "aftnnrlc"}, {6, "aftnnruc"}, {7, "aftnnalc"}, {8, "aftnnauc"}, {14, "aftnnchi"},
};
// There is no row for code 3, unlike the footnote table, so an endnote restart of 3 gets the
// caller's fallback.
constexpr CodeWord kEndnoteRestarts[] = {{1, "aftnrstcont"}, {2, "aftnrestart"}};

}  // namespace

void CRTFFile::WriteInfo(const Head* head) {
  if (!head) Throw(kInvalid, __LINE__, kUnit);
  const struct tm* now = FetchLocalTime();
  struct tm zero = {};
  // Without a local time the zeroed one is used, and both time groups read
  // \yr1900\mo1\dy0\hr0\min0.
  if (!now) now = &zero;

  Write("{\\info");
  WriteEscapedGroup(this, "title", head->originalTitle, sizeof head->originalTitle);
  WriteEscapedGroup(this, "subject", head->originalSubject, sizeof head->originalSubject);
  WriteEscapedGroup(this, "author", head->originalAuthor, sizeof head->originalAuthor);
  for (const char* destination : {"creatim", "revtim"})
    Write("{\\%s\\yr%d\\mo%d\\dy%d\\hr%d\\min%d}", destination, now->tm_year + 1900, now->tm_mon + 1,
          now->tm_mday, now->tm_hour, now->tm_min);
  Write("{\\nofpages%d\\nofwords%d\\nofchars%d\\nofcharsws%d}", int(head->numOfPages), int(head->numOfWords),
        int(head->numOfCharsNoSpace), int(head->numOfCharsWithSpace));
  if (head->trackRevisions != 0) Write("\\revisions");

  char name[kTextRoom];
  EscapedText program(CopyCut(name, gProgramName, sizeof gProgramName));
  // Without an escaped name only the comment group is left out; the information group must still
  // be closed below.
  if (program.escaped) {
    Write("{\\doccomm ");
    Write("This document was created by %s\r\n", program.escaped);
    Write("}");
  }
  Write("}\r\n");
}

void CRTFFile::WriteDocumentProperties(const Page* page, const Head* head) {
  if (!page || !head) Throw(kInvalid, __LINE__, kUnit);
  // A zero writes no word, which leaves the reader its own default.
  if (head->defaultTabWidth != 0) Write("\\deftab%d", int(head->defaultTabWidth));
  if (head->pageStartNumber != 0) Write("\\pgnstart%d", int(head->pageStartNumber));
  if (head->mirrorMargins != 0) Write("\\margmirror");
  if (head->borderOptions & 0x1) Write("\\pgbrdrsnap");
  // Bits 0x4 and 0x8 work the other way round from 0x1: a set bit holds the word back. Options of
  // 0 give \pgbrdrhead and \pgbrdrfoot, options of 0x5 give \pgbrdrsnap and \pgbrdrfoot.
  if (!(head->borderOptions & 0x4)) Write("\\pgbrdrhead");
  if (!(head->borderOptions & 0x8)) Write("\\pgbrdrfoot");
  if (head->headers == 2) Write("\\facingp");
  for (const CompatibilityWord& row : kCompatibilityWords) {
    const bool equal = head->*row.field == row.value;
    // The inequality turns the test round for rows with unless. With doNotShadeFormData at 0,
    // equal is false and unless is true, so \formshade is written; at 1 both are true and it is
    // not.
    if (equal != row.unless) Write("%s", row.word);
  }
  char fileType[kTextRoom];
  if (CompareText(CopyCut(fileType, head->originalFileType, sizeof head->originalFileType), "TEXT", 0) == 0)
    Write("\\fromtext");
  if (page->rtlGutter > 0) Write("\\rtlgutter");
  Write("\\gutter%d\\viewkind1\\viewscale100", int(page->gutter));
  Write("\\paperw%d\\paperh%d\\margl%d\\margr%d\\margt%d\\margb%d\\widowctrl", int(page->pageWidth),
        int(page->pageHeight), int(page->leftMargin), int(page->rightMargin), int(page->topMargin),
        int(page->bottomMargin));
  // Document-wide words must stand before the first section's own, so this call asks for the
  // document form and WriteSection comes last.
  WriteNoteProperties(page, 1);
  if (gRTFExporter) gRTFExporter->WriteNoteSeparators();
  WriteSection(page, 0);
  Write("\r\n");
}

void CRTFFile::WriteNoteProperties(const Page* page, int16_t documentFlag) {
  if (!page) Throw(kInvalid, __LINE__, kUnit);
  const NoteFormat& foot = page->footnote;
  const NoteFormat& end = page->endnote;
  const bool document = documentFlag == 1;
  // The prefix goes between the backslash and the word: ftnnar becomes \ftnnar for the document
  // and \sftnnar for a section.
  const char* form = document ? "" : "s";

  if (document) {
    // Footnotes alone write no \fet word, since 0, footnotes only, is the RTF default.
    if (foot.hasNotes == 1 && end.hasNotes == 1)
      Write("\\fet2");
    else if (end.hasNotes == 1)
      Write("\\fet1");
  }

  if (foot.hasNotes == 1) {
    if (document) {
      if (foot.docPlacement == 0 || foot.docPlacement == 1)
        Write("\\endnotes");
      else if (foot.docPlacement == 2)
        Write("\\enddoc");
    }
    // For a section with format 5, restart 2 and page placement 1 this gives
    // \sftnnrlc\sftnrestart\sftnbj.
    Write("\\%s%s\\%s%s\\%s%s", form, WordOf(kFootnoteFormats, foot.format, "ftnnar"), form,
          WordOf(kFootnoteRestarts, foot.restartType, "ftnrstcont"), form,
          WordOf(kFootnotePlacements, foot.pagePlacement, "endnotes"));
    if (foot.startAt != 1) Write("\\%sftnstart%d", form, int(foot.startAt));
  }

  if (end.hasNotes == 1) {
    if (document) {
      // The codes differ from the footnote ones: 0 means the document's end here, but \endnotes
      // there.
      if (end.docPlacement == 0 || end.docPlacement == 2)
        Write("\\aenddoc");
      else if (end.docPlacement == 1)
        Write("\\aendnotes");
      if (end.pagePlacement == 0)
        Write("\\aftntj");
      else if (end.pagePlacement == 1)
        Write("\\aftnbj");
    }
    // An unlisted format falls back to lower-case roman, where footnotes fall back to arabic.
    Write("\\%s%s\\%s%s", form, WordOf(kEndnoteFormats, end.format, "aftnnrlc"), form,
          WordOf(kEndnoteRestarts, end.restartType, "aftnrstcont"));
    // Numbering from 1 is the RTF default and needs no word; a start of 3 gives \aftnstart3 or
    // \saftnstart3.
    if (end.startAt != 1) Write("\\%saftnstart%d", form, int(end.startAt));
  }
}

void CRTFFile::ReservedHook16() {}
