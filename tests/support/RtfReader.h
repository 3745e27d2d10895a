// RtfReader: the structure and text of an RTF file, read from RTF's syntax
// alone (groups, control words, control symbols, \'hh, text) for tests. It
// shares nothing with the writer under test.
//
// It reports, with byte offsets, what a well-formed file never holds: a '}'
// with no group open, groups left open at the end, anything but CR and LF after
// the document group, a raw byte above 0x7F or a NUL, a bad \' escape, and a
// \u whose fallback under the \uc in force is cut short by a brace or the end.
//
// Body text is UTF-8: \uN decoded (surrogate pairs joined) with its fallback
// skipped, \par, \row and \line a line end, \tab and \cell a tab, \~ U+00A0,
// \_ U+2011, the quote, bullet and dash words their characters, a lone \'hh
// the Latin-1 character of its byte. It leaves out the header groups (font,
// colour, revision tables, style sheet, list tables, information), \listtext,
// \pict, \fldinst, headers, footers, notes, annotations and every \* group.
//
// It also says what a reader makes of a few settings of text (sizes, font,
// colours, position, spacing, kerning, language, bold, italic, underline; the
// paragraph's line spacing, space before and after and alignment) and of
// paragraphs (indents, alignment, direction): a style entry laid over its base,
// and text in its paragraph style and the groups around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct RtfProblem {
  size_t offset;
  std::string what;
};

struct RtfWord {
  std::string name;  // without the backslash; a control symbol is its character
  bool hasParameter;
  int32_t parameter;
  size_t offset;  // of the backslash
  int depth;      // groups open around it; the document group is 1
};

struct RtfGroup {
  std::string destination;  // the group's first control word ("" when it has none)
  bool starred;             // the group begins with \*
  size_t begin;             // offset of '{'
  size_t end;               // offset of the matching '}' (the data's size when never closed)
  int depth;                // 1 for the document group
  std::string text;         // its text, with the groups that body text leaves out left out
};

// A \pict group's size words, and the size a reader shows the picture at:
// the goal less the crop, times the scale (RTF's own reading; 100 % and no
// crop where a word is missing).
struct RtfPicture {
  std::string kind;  // the type word: "pngblip", "jpegblip", ...
  int64_t picw = 0, pich = 0;
  int64_t goalWidth = 0, goalHeight = 0;
  int64_t scaleX = 100, scaleY = 100;
  int64_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
  double ShownWidth() const { return double(goalWidth - cropLeft - cropRight) * double(scaleX) / 100.0; }
  double ShownHeight() const { return double(goalHeight - cropTop - cropBottom) * double(scaleY) / 100.0; }
};

class RtfReader {
 public:
  explicit RtfReader(std::string_view rtf);

  bool Ok() const { return fProblems.empty(); }
  const std::vector<RtfProblem>& Problems() const { return fProblems; }
  // Every problem as "offset: what" lines, for a failing assertion.
  std::string ProblemText() const;

  const std::vector<RtfWord>& Words() const { return fWords; }
  // Occurrences of a control word (any parameter).
  int Count(std::string_view name) const;
  // Every \pict group's size words, in order.
  std::vector<RtfPicture> Pictures() const;
  // Names of the control words in order, each with its parameter when it has one
  // ("par", "fs24"), for looking for a sequence.
  std::vector<std::string> WordNames() const;

  // Every group in the order it opens.
  const std::vector<RtfGroup>& Groups() const { return fGroups; }
  // The groups directly inside the document group, in order.
  std::vector<RtfGroup> TopGroups() const;
  // The destination of each top-level group, "*" in front of a starred one.
  std::vector<std::string> TopGroupNames() const;
  // The text of each group whose destination is the name, in order.
  std::vector<std::string> DestinationTexts(std::string_view destination) const;

  const std::string& BodyText() const { return fBody; }

  // What a reader shows in each section: one map for the \sectd of the
  // document's properties and one for every \sectd after it, from the kind of
  // header or footer ("headerf", "header" for \header and \headerr alike,
  // "headerl", and the footers so) to the text of the group of that kind in
  // force there. A group stays in force in the sections after its own until
  // one of its kind replaces it. With firstPageDropped, as a reader that
  // drops the first-page groups in force after a section without \titlepg
  // (whatever it wrote): such a section's map holds none of them either.
  std::vector<std::map<std::string, std::string>> SectionStories(bool firstPageDropped = false) const;

  // --- What a reader makes of the formatting.

  // The settings a reader gives text, at their values before any word.
  struct Characters {
    int32_t size = 24;    // \fs or \afs outside the right-to-left context
    int32_t sizeCs = 24;  // \fs or \afs after \rtlch (the last direction word)
    int32_t font = 0;
    int32_t color = 0;      // \cf
    int32_t highlight = 0;  // \highlight
    int32_t position = 0;   // \up, negative for \dn
    int32_t spacing = 0;    // twips: \expndtw, or \expnd in quarter points
    int32_t kerning = 0;
    int32_t lineSpacing = 0;   // \sl
    int32_t lineMultiple = 0;  // \slmult
    int32_t spaceBefore = 0;   // \sb
    int32_t spaceAfter = 0;    // \sa
    char alignment = 'l';      // \ql, \qc, \qr, \qj: 'l', 'c', 'r', 'j'
    int32_t language = 0;      // \lang, 0 when none is given
    bool rightToLeft = false;
    bool bold = false;       // \b
    bool italic = false;     // \i
    bool underline = false;  // \ul or another underline word, until \ulnone
  };
  // Of the words directly inside the group (a list level, a run), from the
  // values before any word.
  Characters GroupCharacters(const RtfGroup& group) const;
  // Of a style sheet entry ("s" for paragraph styles, style 0 the entry
  // without a number; "cs", "ts", "ds"): its base's through \sbasedon, then its
  // own words; false when the sheet has no such entry.
  bool StyleCharacters(std::string_view kind, int32_t number, Characters* characters) const;
  // Of the text at that offset: the paragraph style of the last \s since the
  // last \pard (style 0 without one), then the words of the groups around the
  // text up to it, a \cs laying that character style.
  Characters TextCharacters(size_t offset) const;
  // Of the first text equal to those bytes in the file; false when there is none.
  bool TextCharacters(std::string_view text, Characters* characters) const;

  // The indents and alignment a reader gives a paragraph, at their values
  // after \pard.
  struct Paragraph {
    int32_t left = 0;          // \li
    int32_t right = 0;         // \ri
    int32_t first = 0;         // \fi
    int32_t leftChars = 0;     // \culi
    int32_t rightChars = 0;    // \curi
    char alignment = 'l';      // of \ql, \qc, \qr, \qj
    bool rightToLeft = false;  // \rtlpar
  };
  // As for the characters: of the words directly inside a group (a list
  // level), of a style sheet entry over its base, and of the paragraph that
  // holds the text (its paragraph style, then its words since \pard).
  Paragraph GroupParagraph(const RtfGroup& group) const;
  bool StyleParagraph(std::string_view kind, int32_t number, Paragraph* paragraph) const;
  Paragraph TextParagraph(size_t offset) const;
  bool TextParagraph(std::string_view text, Paragraph* paragraph) const;

 private:
  void Parse();
  void Problem(size_t offset, const std::string& what);
  // The group of the style sheet entry, or null.
  const RtfGroup* StyleEntry(std::string_view kind, int32_t number) const;
  // Lays the entry's base (no deeper than depth entries) and its words.
  template <typename Settings>
  bool LayStyle(std::string_view kind, int32_t number, Settings* settings, int depth) const;
  template <typename Settings>
  Settings OfGroup(const RtfGroup& group) const;
  template <typename Settings>
  Settings OfText(size_t offset) const;
  // Lays one word; a word that sets none of them changes nothing.
  static void LayWord(const RtfWord& word, Characters* characters);
  static void LayWord(const RtfWord& word, Paragraph* paragraph);

  std::string fData;
  std::vector<RtfProblem> fProblems;
  std::vector<RtfWord> fWords;
  std::vector<RtfGroup> fGroups;
  std::string fBody;
};
