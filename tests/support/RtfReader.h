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
#pragma once

#include <cstddef>
#include <cstdint>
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

 private:
  void Parse();
  void Problem(size_t offset, const std::string& what);

  std::string fData;
  std::vector<RtfProblem> fProblems;
  std::vector<RtfWord> fWords;
  std::vector<RtfGroup> fGroups;
  std::string fBody;
};
