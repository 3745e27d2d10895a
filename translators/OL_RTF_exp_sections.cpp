// The RTF target's section definitions: "\sectd" with the break kind, page and
// margins, columns, line and page numbering, the section's note words, page
// borders, vertical alignment, the headers and footers of the section and the
// nine section numbering levels. Every definition is complete in itself.
#include <cstdint>

#include "foundation/OFail.h"
#include "model/OFieldDescriptions.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_exp_exporter.h"

// Turns one Page record into a run of RTF control words, in a single pass from the section
// defaults to the numbering levels. Numeric codes of the record pick their words from small
// tables, and a code outside its table writes nothing. The opening \sectd resets a reader to the
// section defaults, so optional settings can simply be left out afterwards. Headers and footers go
// through the shared exporter, under a depth counter that stops a nested section definition from
// starting them again.
static const char kUnit[] = "OL_RTF(exp)";

namespace {

// The word of a 1-based code, or null outside the table.
template <size_t N>
const char* CodeWord(const char* const (&words)[N], int32_t code) {
  // Code 3 of the break kinds gives words[2], \sbkcol. Zero, negative and too large codes give
  // null, which WriteWord skips.
  return code >= 1 && code <= int32_t(N) ? words[code - 1] : nullptr;
}

// Section break kinds 1 to 6.
constexpr const char* kBreakWords[] = {"\\sbkpage", "\\sbkpage", "\\sbkcol",
                                       "\\sbknone", "\\sbkodd",  "\\sbkeven"};
// Line numbering restarts 1 to 3.
constexpr const char* kLineRestartWords[] = {"\\linecont", "\\linerestart", "\\lineppage"};
// Page number formats 1 to 5.
constexpr const char* kPageFormatWords[] = {"\\pgndec", "\\pgnucrm", "\\pgnlcrm", "\\pgnucltr", "\\pgnlcltr"};
// Chapter number separators 1 to 5.
constexpr const char* kChapterSeparatorWords[] = {"\\pgnhnsh", "\\pgnhnsp", "\\pgnhnsc", "\\pgnhnsm",
                                                  "\\pgnhnsn"};
// Vertical alignments 1 to 3 (0 is top, which has no word).
constexpr const char* kVerticalWords[] = {"\\vertalb", "\\vertalc", "\\vertalj"};

// Ties a bit of borderType to its control word and to the Page member with that side's border, so
// that one loop serves all sides.
struct PageSide {
  int16_t bit;
  const char* word;
  Border Page::*border;
};

// Page border sides in writing order.
constexpr PageSide kPageSides[] = {
    {kTopSide, "\\pgbrdrt", &Page::borderTop},
    {kLeftSide, "\\pgbrdrl", &Page::borderLeft},
    {kBottomSide, "\\pgbrdrb", &Page::borderBottom},
    {kRightSide, "\\pgbrdrr", &Page::borderRight},
};

constexpr const char* kSectionLevels[] = {
    "{\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}",
    "{\\*\\pnseclvl2\\pnucltr\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}",
    "{\\*\\pnseclvl3\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}",
    "{\\*\\pnseclvl4\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxta )}}",
    "{\\*\\pnseclvl5\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    "{\\*\\pnseclvl6\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    "{\\*\\pnseclvl7\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    "{\\*\\pnseclvl8\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    "{\\*\\pnseclvl9\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
};

// One more level of headers and footers being written, while it lives.
struct SectionStoriesScope {
  // The destructor lowers the count also when writing a header or footer throws, so a failure does
  // not leave later sections without theirs. The counter must outlive the scope, which keeps only
  // a pointer.
  explicit SectionStoriesScope(int16_t* depth) : depth(depth) { (*depth)++; }
  ~SectionStoriesScope() { (*depth)--; }
  int16_t* depth;
};

void WriteWord(CRTFFile* file, const char* word) {
  if (word) file->Write("%s", word);
}

}  // namespace

// Raises kInvalid for a null page before anything is written. A breakKind outside 1 to 6 leaves
// out the break word and the rest still follows.
void CRTFFile::WriteSection(const Page* page, int16_t breakKind) {
  if (!page) Throw(kInvalid, __LINE__, kUnit);
  Write("\\sectd");
  WriteWord(this, CodeWord(kBreakWords, breakKind));
  Write("\\endnhere\\sectdefaultcl\\headery%d\\footery%d", int(page->headerEdge), int(page->footerEdge));
  if (page->direction == 1) Write("\\rtlsect");
  if (page->orientation == 1) Write("\\lndscpsxn");
  Write("\\guttersxn%d\\cols%d", int(page->gutter), int(page->columns));

  if (page->columns > 1) {
    // 720 twips is the column spacing a reader assumes without \colsx.
    if (page->spaceBetweenColumns != 0 && page->spaceBetweenColumns != 720)
      Write("\\colsx%d", int(page->spaceBetweenColumns));
    if (page->lineBetweenColumns != 0) Write("\\linebetcol");
    if (page->notEqualWidthColumns != 0) {
      // \cols above states the full count, while the widths read here stop at kMaxColumns entries.
      const int16_t described = page->columns < kMaxColumns ? page->columns : kMaxColumns;
      for (int16_t i = 0; i < described; i++) {
        // A column without a width is passed over together with its spacing; the others keep their
        // own numbers, as \colno is i + 1.
        if (page->columnsDesc.columnWidth[i] == 0) continue;
        Write("\\colno%d\\colw%d", i + 1, int(page->columnsDesc.columnWidth[i]));
        if (page->columnsDesc.columnSpace[i] != 0) Write("\\colsr%d", int(page->columnsDesc.columnSpace[i]));
      }
    }
  }

  Write("\\stextflow%d\\pgwsxn%d\\pghsxn%d\\marglsxn%d\\margrsxn%d\\margtsxn%d\\margbsxn%d",
        int(page->textFlow), int(page->pageWidth), int(page->pageHeight), int(page->leftMargin),
        int(page->rightMargin), int(page->topMargin), int(page->bottomMargin));

  const LineNumber& lines = page->lineNumber;
  if (lines.hasLineNumber != 0) {
    Write("\\linemod%d", int(lines.countBy));
    Write("\\linestarts%d", int(lines.startAt));
    if (lines.fromText != 0) Write("\\linex%d", int(lines.fromText));
    WriteWord(this, CodeWord(kLineRestartWords, lines.restartType));
  }

  const PageNumber& numbers = page->pageNumber;
  if (numbers.hasPageNumber != 0 && numbers.format != 0)
    WriteWord(this, CodeWord(kPageFormatWords, numbers.format));
  if (numbers.hasChapterNumber != 0) {
    Write("\\pgnhn%d", int(numbers.headingLevel));
    WriteWord(this, CodeWord(kChapterSeparatorWords, numbers.separator));
  }
  // Every restartType but 1 restarts the numbering at startAt, whether or not the section shows
  // page numbers.
  if (numbers.restartType == 1)
    Write("\\pgncont");
  else
    Write("\\pgnrestart\\pgnstarts%d", int(numbers.startAt));

  WriteNoteProperties(page, 0);

  if (page->borderType != 0) {
    for (const PageSide& side : kPageSides) {
      if (!(page->borderType & side.bit)) continue;
      Write("%s", side.word);
      // The art number belongs to the page, so either all sides written are art borders or none
      // is.
      if (page->borderArt != 0)
        WriteArtBorder(&(page->*side.border), page->borderArt);
      else
        WriteBorder(&(page->*side.border));
    }
    // Bits of the RTF option word: 8 puts the border behind the text, 32 measures it from the page
    // edge, and both together give \pgbrdropt40. A sum of 0 needs no word.
    const int options = ((page->borderOptions & kBorderBehindText) ? 8 : 0) +
                        ((page->borderOptions & kBorderFromPageEdge) ? 32 : 0);
    if (options > 0) Write("\\pgbrdropt%d", options);
  }

  WriteWord(this, CodeWord(kVerticalWords, page->textVerticalAlignment));
  if (page->mirrorMargins != 0) Write("\\margmirsxn");
  if (page->titlePage != 0) Write("\\titlepg");

  // A section defined while headers or footers are being written finds the depth at 1 and gets its
  // properties without stories of its own, which ends the recursion.
  if (gRTFExporter && sectionStoriesDepth == 0) {
    SectionStoriesScope scope(&sectionStoriesDepth);
    const int16_t facing = gRTFExporter->HasOddEvenHeaders(page->uniqueBits);
    // Set ahead of the header and footer calls, so that the exporter holds this section's title
    // page setting while they run.
    gRTFExporter->sectionTitlePage = page->titlePage;
    gRTFExporter->WriteSectionHeaders(page->uniqueBits, facing);
    gRTFExporter->WriteSectionFooters(page->uniqueBits, facing);
    gRTFExporter->EndSectionStories();
  }

  // Written for nested definitions too, since it stands outside the depth check.
  for (const char* level : kSectionLevels) Write("%s", level);
}
