// The RTF reader of the tests: one pass over groups, control words, symbols
// and text that keeps the body text and notes what a well-formed file never holds.
#include "tests/support/RtfReader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Destinations whose text is not body text.
const char* const kSkippedDestinations[] = {
    "fonttbl",  "colortbl",   "stylesheet", "info",    "listtable", "listoverridetable",
    "revtbl",   "listtext",   "pict",       "fldinst", "header",    "headerl",
    "headerr",  "headerf",    "footer",     "footerl", "footerr",   "footerf",
    "footnote", "annotation", "ftnsep",     "ftnsepc", "aftnsep",   "aftnsepc",
};

// Compares the bare name; groups marked with \* are left out by noteFirst in Parse, whatever their
// name.
bool IsSkipped(const std::string& destination) {
  for (const char* name : kSkippedDestinations)
    if (destination == name) return true;
  return false;
}

struct WordText {
  const char* word;
  uint32_t character;
};

// Control words that stand for a character of the text.
const WordText kWordCharacters[] = {
    {"par", '\n'},         {"row", '\n'},      {"line", '\n'},     {"tab", '\t'},
    {"cell", '\t'},        {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C},
    {"rdblquote", 0x201D}, {"bullet", 0x2022}, {"endash", 0x2013}, {"emdash", 0x2014},
};

// Plain ASCII ranges, so the result does not depend on the locale and bytes above 0x7F are never
// letters.
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Gives -1 for anything that is not a hex digit, which Parse takes as a bad escape.
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes one code point as one to four bytes; 0x2019 becomes E2 80 99. It does not check for
// surrogates, so callers must have paired or replaced them, as emit does.
void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// One entry per open group. It holds an index and not a pointer because the group list grows, and
// may move, while groups are open.
struct Frame {
  size_t group;   // index into the group list
  int32_t uc;     // fallback count in force
  bool excluded;  // the group's text is not body text
  bool sawFirst;  // its first control word (or \*) has been seen
};

}  // namespace

// All parsing is done here; the queries afterwards only read the lists that it filled.
RtfReader::RtfReader(std::string_view rtf) : fData(rtf) { Parse(); }

void RtfReader::Problem(size_t offset, const std::string& what) { fProblems.push_back({offset, what}); }

std::string RtfReader::ProblemText() const {
  std::string text;
  for (const RtfProblem& p : fProblems) text += std::to_string(p.offset) + ": " + p.what + "\n";
  return text;
}

// Reads on after each fault, so one run reports as many as it can. Words are stored in file order
// and groups in the order of their opening braces, and the queries below depend on both: several
// stop at the first offset past their target.
void RtfReader::Parse() {
  std::vector<Frame> stack;
  bool documentSeen = false;
  int32_t fallbackLeft = 0;  // fallback characters still to skip after a \u
  size_t fallbackStart = 0;
  uint32_t highSurrogate = 0;

  // Appends one character to the body and to every open group that takes it.
  auto put = [&](uint32_t c) {
    size_t from = 0;
    bool body = true;
    // Ends with the innermost excluded group. With the document at 0, an excluded group at 1 and a
    // plain group at 2, the character goes to the texts of groups 1 and 2, but not to the
    // document's text or the body.
    for (size_t i = 0; i < stack.size(); i++)
      if (stack[i].excluded) {
        from = i;
        body = false;
      }
    if (body) AppendUtf8(&fBody, c);
    // A group takes the text unless a group inside it leaves it out.
    for (size_t i = from; i < stack.size(); i++) AppendUtf8(&fGroups[stack[i].group].text, c);
  };
  // A high surrogate waits for its low half; a half without its partner is U+FFFD.
  auto flushSurrogate = [&]() {
    if (highSurrogate) put(0xFFFD);
    highSurrogate = 0;
  };
  auto emit = [&](uint32_t c) {
    // Units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Clearing the stored half
    // here keeps the flush below from adding a U+FFFD.
    if (highSurrogate && c >= 0xDC00 && c <= 0xDFFF) {
      c = 0x10000 + ((highSurrogate - 0xD800) << 10) + (c - 0xDC00);
      highSurrogate = 0;
    }
    flushSurrogate();
    // Nothing is written yet; the next character, a brace or the end of the data settles what this
    // half becomes.
    if (c >= 0xD800 && c <= 0xDBFF) {
      highSurrogate = c;
      return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) c = 0xFFFD;
    put(c);
  };

  // One fallback character is consumed; true when it was one.
  auto consumeFallback = [&]() {
    // A whole control word, a \' escape, a control symbol or a text character each count as one.
    if (fallbackLeft > 0) {
      fallbackLeft--;
      return true;
    }
    return false;
  };

  auto noteFirst = [&](const std::string& destination, bool star) {
    if (stack.empty()) return;
    Frame& top = stack.back();
    RtfGroup& group = fGroups[top.group];
    // sawFirst stays false, so in {\*\generator ...} the next word still becomes the destination.
    if (star) {
      group.starred = true;
      top.excluded = true;
      return;  // the destination is the word that follows
    }
    // The first control word names the group even if it is only formatting: {\b text} has the
    // destination "b". Later words change nothing.
    if (!top.sawFirst) {
      top.sawFirst = true;
      group.destination = destination;
      if (IsSkipped(destination)) top.excluded = true;
    }
  };

  const size_t n = fData.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(fData[i]);
    // Outside the document group only line ends pass without a problem. A second opening brace is
    // reported but still read as a group.
    if (stack.empty()) {
      if (c == '\r' || c == '\n') {
        i++;
        continue;
      }
      if (c != '{' || documentSeen) {
        Problem(i, documentSeen ? "bytes after the document group" : "bytes before the document group");
        if (c == '}') Problem(i, "'}' with no group open");
        // Keep reading what follows so that its other faults show too.
        if (c != '{') {
          i++;
          continue;
        }
      }
    }
    if (c == '{' || c == '}') {
      if (fallbackLeft > 0) {
        Problem(fallbackStart, "\\u without its fallback");
        fallbackLeft = 0;
      }
      // Has to come before the stack changes, so that a lone half is written to the group that
      // held it.
      flushSurrogate();
      if (c == '{') {
        documentSeen = true;
        // The end starts as the data's length and keeps that value if the group is never closed.
        // The document group has depth 1.
        RtfGroup group{"", false, i, n, static_cast<int>(stack.size()) + 1, ""};
        fGroups.push_back(group);
        // A group inherits the fallback count of its parent, and the document starts with 1.
        // Popping the frame brings the parent's count back.
        int32_t uc = stack.empty() ? 1 : stack.back().uc;
        stack.push_back({fGroups.size() - 1, uc, false, false});
      } else if (stack.empty()) {
        Problem(i, "'}' with no group open");
      } else {
        // Both ends are offsets of the braces themselves, so a word inside lies strictly between
        // them.
        fGroups[stack.back().group].end = i;
        stack.pop_back();
      }
      i++;
      continue;
    }
    if (c == '\\') {
      size_t start = i;
      if (i + 1 >= n) {
        Problem(i, "backslash at the end of the data");
        i++;
        continue;
      }
      unsigned char d = static_cast<unsigned char>(fData[i + 1]);
      if (IsLetter(d)) {
        // Takes at most 32 letters; further ones are read as text.
        size_t j = i + 1;
        while (j < n && IsLetter(static_cast<unsigned char>(fData[j])) && j - i <= 32) j++;
        std::string name = fData.substr(i + 1, j - i - 1);
        bool hasParameter = false;
        int64_t value = 0;
        bool negative = false;
        // A minus belongs to the word only when a digit follows; otherwise it stays as text.
        if (j < n && fData[j] == '-' && j + 1 < n && IsDigit(static_cast<unsigned char>(fData[j + 1]))) {
          negative = true;
          j++;
        }
        while (j < n && IsDigit(static_cast<unsigned char>(fData[j]))) {
          hasParameter = true;
          // Once the value has reached the limit, further digits are passed over without being
          // added, so the 64-bit sum cannot overflow. 99999999999 stops at 9999999999 and is then
          // held to 2147483647.
          if (value < 0x7FFFFFFF) value = value * 10 + (fData[j] - '0');
          j++;
        }
        // Held to the 32-bit range, whose negative end is one further.
        const int64_t most = negative ? int64_t(0x80000000) : int64_t(0x7FFFFFFF);
        if (value > most) value = most;
        if (negative) value = -value;
        // One space after a word is its delimiter and part of it; a second space is text.
        if (j < n && fData[j] == ' ') j++;
        i = j;
        fWords.push_back(
            {name, hasParameter, static_cast<int32_t>(value), start, static_cast<int>(stack.size())});
        if (consumeFallback()) continue;
        noteFirst(name, false);
        if (stack.empty()) continue;
        if (name == "uc" && hasParameter) {
          stack.back().uc = static_cast<int32_t>(value);
        } else if (name == "u" && hasParameter) {
          // The parameter is a signed 16-bit number: -10179 + 65536 = 55357, which is 0xD83D.
          emit(static_cast<uint32_t>(value < 0 ? value + 65536 : value) & 0xFFFF);
          fallbackLeft = stack.back().uc;
          fallbackStart = start;
        } else {
          for (const WordText& w : kWordCharacters)
            if (name == w.word) emit(w.character);
        }
        continue;
      }
      if (d == '\'') {
        // Digits past the end of the data count as bad ones.
        int high = i + 2 < n ? HexValue(static_cast<unsigned char>(fData[i + 2])) : -1;
        int low = i + 3 < n ? HexValue(static_cast<unsigned char>(fData[i + 3])) : -1;
        if (high < 0 || low < 0) {
          Problem(i, "bad \\' escape");
          // Only the backslash and the quote are passed over, so what follows is read as ordinary
          // input.
          i += 2;
          continue;
        }
        i += 4;
        fWords.push_back({"'", true, high * 16 + low, start, static_cast<int>(stack.size())});
        if (consumeFallback()) continue;
        // The byte is used directly as a code point, with no code page: \'e9 gives 14 * 16 + 9 =
        // 233, U+00E9.
        emit(static_cast<uint32_t>(high * 16 + low));
        continue;
      }
      // A control symbol.
      i += 2;
      if (d > 0x7F || d == 0) Problem(start + 1, "raw byte above 0x7F or NUL");
      fWords.push_back(
          {std::string(1, static_cast<char>(d)), false, 0, start, static_cast<int>(stack.size())});
      // Handled before the fallback check, so \* does not use up a fallback character.
      if (d == '*') {
        noteFirst("", true);
        continue;
      }
      if (consumeFallback()) continue;
      switch (d) {
        case '\\':
        case '{':
        case '}':
          emit(d);
          break;
        case '~':
          emit(0xA0);
          break;
        case '_':
          emit(0x2011);
          break;
        case '-':
          emit(0xAD);
          break;
        // A backslash before a line end is a paragraph break. With CR LF the symbol takes the CR
        // and the LF is then dropped as a plain line end, so one newline results.
        case '\r':
        case '\n':
          emit('\n');
          break;
        default:
          break;
      }
      continue;
    }
    // Plain text.
    i++;
    // Line ends in the file are layout only: they are no text and do not count as fallback.
    if (c == '\r' || c == '\n') continue;
    if (c > 0x7F || c == 0) {
      // The index has already moved on, hence the offset one back.
      Problem(i - 1, "raw byte above 0x7F or NUL");
      continue;
    }
    if (consumeFallback()) continue;
    emit(c);
  }
  if (fallbackLeft > 0) Problem(fallbackStart, "\\u without its fallback");
  flushSurrogate();
  if (!stack.empty()) Problem(n, std::to_string(stack.size()) + " groups left open");
  if (!documentSeen) Problem(0, "no document group");
}

// Compares names without parameters, so \b and \b0 both count as "b".
int RtfReader::Count(std::string_view name) const {
  return static_cast<int>(
      std::count_if(fWords.begin(), fWords.end(), [&](const RtfWord& w) { return w.name == name; }));
}

std::vector<RtfPicture> RtfReader::Pictures() const {
  static const char* const kKinds[] = {"pngblip", "jpegblip",   "emfblip",    "bmpblip", "dibblip",
                                       "macpict", "wmetafile1", "wmetafile8", "tifblip"};
  std::vector<RtfPicture> pictures;
  for (const RtfGroup& group : fGroups) {
    if (group.destination != "pict") continue;
    RtfPicture picture;
    // If a word is repeated within the group, the last one holds.
    for (const RtfWord& w : fWords) {
      // The group's own words: inside it, at its depth.
      if (w.offset <= group.begin || w.offset >= group.end || w.depth != group.depth) continue;
      const int64_t value = w.parameter;
      if (std::find(std::begin(kKinds), std::end(kKinds), w.name) != std::end(kKinds)) picture.kind = w.name;
      // Comes after the kind test because words such as \pngblip carry no parameter.
      if (!w.hasParameter) continue;
      if (w.name == "picw") picture.picw = value;
      if (w.name == "pich") picture.pich = value;
      if (w.name == "picwgoal") picture.goalWidth = value;
      if (w.name == "pichgoal") picture.goalHeight = value;
      if (w.name == "picscalex") picture.scaleX = value;
      if (w.name == "picscaley") picture.scaleY = value;
      if (w.name == "piccropl") picture.cropLeft = value;
      if (w.name == "piccropr") picture.cropRight = value;
      if (w.name == "piccropt") picture.cropTop = value;
      if (w.name == "piccropb") picture.cropBottom = value;
    }
    pictures.push_back(picture);
  }
  return pictures;
}

// Parameters are written in decimal, so \fs24 gives "fs24" and \'e9 gives "'233".
std::vector<std::string> RtfReader::WordNames() const {
  std::vector<std::string> names;
  for (const RtfWord& w : fWords)
    names.push_back(w.hasParameter ? w.name + std::to_string(w.parameter) : w.name);
  return names;
}

// Depth 2 means directly inside the document group.
std::vector<RtfGroup> RtfReader::TopGroups() const {
  std::vector<RtfGroup> groups;
  for (const RtfGroup& g : fGroups)
    if (g.depth == 2) groups.push_back(g);
  return groups;
}

std::vector<std::string> RtfReader::TopGroupNames() const {
  std::vector<std::string> names;
  for (const RtfGroup& g : TopGroups()) names.push_back(g.starred ? "*" + g.destination : g.destination);
  return names;
}

// A text includes that of nested groups, except those that are themselves left out of the body.
std::vector<std::string> RtfReader::DestinationTexts(std::string_view destination) const {
  std::vector<std::string> texts;
  for (const RtfGroup& g : fGroups)
    if (g.destination == destination) texts.push_back(g.text);
  return texts;
}

// Gives one map per \sectd, from story kind to text. A section starts with the stories of the one
// before and replaces those it sets itself: if the first sets a header and the second only a
// footer, the second has both. \headerr and \footerr count as the plain header and footer.
std::vector<std::map<std::string, std::string>> RtfReader::SectionStories(bool firstPageDropped) const {
  static const std::map<std::string_view, std::string> kKinds = {
      {"headerf", "headerf"}, {"header", "header"}, {"headerr", "header"}, {"headerl", "headerl"},
      {"footerf", "footerf"}, {"footer", "footer"}, {"footerr", "footer"}, {"footerl", "footerl"},
  };
  // Section starts, title-page words and story groups, in the order of the file.
  struct Event {
    size_t offset;
    const RtfGroup* group;  // null for a word
    bool titlePage;         // of a word: \titlepg, else \sectd
  };
  std::vector<Event> events;
  for (const RtfWord& word : fWords)
    if ((word.name == "sectd" || word.name == "titlepg") && word.depth == 1)
      events.push_back({word.offset, nullptr, word.name == "titlepg"});
  for (const RtfGroup& group : fGroups)
    if (group.depth == 2 && kKinds.count(group.destination)) events.push_back({group.begin, &group, false});
  // Words and groups come from two lists, so they are merged by offset to tell which section a
  // story belongs to.
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.offset < b.offset; });
  std::vector<std::map<std::string, std::string>> sections;
  std::map<std::string, std::string> inForce;
  bool titlePage = true;
  auto endSection = [&]() {
    // Takes first-page stories out of a section without \titlepg, when asked to. They leave
    // inForce as well, so the sections that follow do not inherit them.
    if (!firstPageDropped || sections.empty() || titlePage) return;
    for (const char* kind : {"headerf", "footerf"}) {
      inForce.erase(kind);
      sections.back().erase(kind);
    }
  };
  for (const Event& event : events) {
    if (!event.group && event.titlePage) {
      titlePage = true;
      continue;
    }
    if (!event.group) {
      // Must run before inForce is copied and before titlePage is cleared, as it changes the one
      // and reads the other for the section that ends.
      endSection();
      sections.push_back(inForce);
      titlePage = false;
      continue;
    }
    // Stories that come before the first \sectd are kept only here, and the first section picks
    // them up.
    inForce[kKinds.at(event.group->destination)] = event.group->text;
    if (!sections.empty()) sections.back() = inForce;
  }
  endSection();
  return sections;
}

// --- Formatting.

namespace {

// The kind and number of a style sheet entry from its words at its own depth.
void EntryKind(const std::vector<const RtfWord*>& words, std::string* kind, int32_t* number) {
  *kind = "s";
  *number = 0;
  // Only the first word other than \* decides: {\*\cs10 ...} is "cs" 10, while an entry that
  // starts with some other word is "s" 0.
  for (const RtfWord* word : words) {
    if (word->name == "*") continue;
    if ((word->name == "s" || word->name == "cs" || word->name == "ts" || word->name == "ds") &&
        word->hasParameter) {
      *kind = word->name;
      *number = word->parameter;
    }
    return;
  }
}

}  // namespace

// Searches only the direct children of the first style sheet and returns the first match, or null.
// The pointer leads into the reader's own group list, so it must not outlive the reader.
const RtfGroup* RtfReader::StyleEntry(std::string_view kind, int32_t number) const {
  const RtfGroup* sheet = nullptr;
  for (const RtfGroup& group : fGroups) {
    if (!sheet) {
      if (group.destination == "stylesheet") sheet = &group;
      continue;
    }
    // Groups are ordered by their start, so none after this one can lie in the sheet.
    if (group.begin > sheet->end) break;
    if (group.depth != sheet->depth + 1) continue;
    std::vector<const RtfWord*> words;
    for (const RtfWord& word : fWords)
      if (word.offset > group.begin && word.offset < group.end && word.depth == group.depth)
        words.push_back(&word);
    std::string entryKind;
    int32_t entryNumber = 0;
    EntryKind(words, &entryKind, &entryNumber);
    if (entryKind == kind && entryNumber == number) return &group;
  }
  return nullptr;
}

void RtfReader::LayWord(const RtfWord& word, Characters* c) {
  const std::string& name = word.name;
  // A missing parameter means 1, so \b turns bold on and \b0 turns it off.
  const int32_t p = word.hasParameter ? word.parameter : 1;
  if (name == "plain") {
    // The paragraph's settings stay.
    Characters plain;
    plain.lineSpacing = c->lineSpacing;
    plain.lineMultiple = c->lineMultiple;
    plain.spaceBefore = c->spaceBefore;
    plain.spaceAfter = c->spaceAfter;
    plain.alignment = c->alignment;
    *c = plain;
  } else if (name == "ql" || name == "qc" || name == "qr" || name == "qj") {
    // The second letter is the value: 'l', 'c', 'r' or 'j'.
    c->alignment = name[1];
  } else if (name == "sb") {
    c->spaceBefore = p;
  } else if (name == "sa") {
    c->spaceAfter = p;
  } else if (name == "lang") {
    c->language = p;
  } else if (name == "rtlch") {
    // Decides where the next size goes: \rtlch\afs28\ltrch\fs24 sets sizeCs to 28 and size to 24.
    c->rightToLeft = true;
  } else if (name == "ltrch") {
    c->rightToLeft = false;
  } else if (name == "fs" || name == "afs") {
    // Either word sets the size of the context it stands in.
    (c->rightToLeft ? c->sizeCs : c->size) = p;
  } else if (name == "f") {
    c->font = p;
  } else if (name == "cf") {
    c->color = p;
  } else if (name == "highlight") {
    c->highlight = p;
  } else if (name == "up") {
    c->position = p;
  } else if (name == "dn") {
    c->position = -p;
  } else if (name == "expnd") {
    // \expnd counts quarter points and \expndtw twips; a quarter point is 5 twips, so \expnd4 and
    // \expndtw20 are equal.
    c->spacing = p * 5;
  } else if (name == "expndtw") {
    c->spacing = p;
  } else if (name == "kerning") {
    c->kerning = p;
  } else if (name == "sl") {
    c->lineSpacing = p;
  } else if (name == "slmult") {
    c->lineMultiple = p;
  } else if (name == "b") {
    c->bold = p != 0;
  } else if (name == "i") {
    c->italic = p != 0;
  } else if (name == "ulnone") {
    // Tested before the "ul" prefix below, which would match this word and turn the underline on.
    c->underline = false;
  } else if (name.rfind("ul", 0) == 0 && name != "ulc") {
    // \ul and its kinds (\uld, \uldb, \ulw, ...).
    c->underline = p != 0;
  }
}

void RtfReader::LayWord(const RtfWord& word, Paragraph* paragraph) {
  const std::string& name = word.name;
  // Here a missing parameter means 0, unlike in the character overload.
  const int32_t p = word.hasParameter ? word.parameter : 0;
  if (name == "pard") {
    *paragraph = Paragraph();
  } else if (name == "li") {
    paragraph->left = p;
  } else if (name == "ri") {
    paragraph->right = p;
  } else if (name == "fi") {
    paragraph->first = p;
  } else if (name == "culi") {
    paragraph->leftChars = p;
  } else if (name == "curi") {
    paragraph->rightChars = p;
  } else if (name == "ql" || name == "qc" || name == "qr" || name == "qj") {
    paragraph->alignment = name[1];
  } else if (name == "rtlpar") {
    paragraph->rightToLeft = true;
  } else if (name == "ltrpar") {
    paragraph->rightToLeft = false;
  }
}

// Lays a style's settings over those given and returns false, with nothing changed, when the sheet
// lacks it. The depth bounds the chain of base styles, so styles based on each other still come to
// an end.
template <typename Settings>
bool RtfReader::LayStyle(std::string_view kind, int32_t number, Settings* settings, int depth) const {
  const RtfGroup* entry = StyleEntry(kind, number);
  if (!entry) return false;
  std::vector<const RtfWord*> words;
  for (const RtfWord& word : fWords)
    if (word.offset > entry->begin && word.offset < entry->end && word.depth == entry->depth)
      words.push_back(&word);
  // The base goes first so that the style's own words win: over a base with \b\fs28, a style with
  // \fs24 ends up bold at size 24. A base missing from the sheet is passed over.
  for (const RtfWord* word : words)
    if (word->name == "sbasedon" && word->hasParameter && depth > 0)
      LayStyle(kind, word->parameter, settings, depth - 1);
  for (const RtfWord* word : words) LayWord(*word, settings);
  return true;
}

// Starts from the defaults and reads only the words at the group's own depth; styles named there
// are not looked up.
template <typename Settings>
Settings RtfReader::OfGroup(const RtfGroup& group) const {
  Settings settings;
  for (const RtfWord& word : fWords)
    if (word.offset > group.begin && word.offset < group.end && word.depth == group.depth)
      LayWord(word, &settings);
  return settings;
}

template <typename Settings>
Settings RtfReader::OfText(size_t offset) const {
  int32_t style = 0;
  size_t pard = 0;
  // Finds the last \pard before the text and the paragraph style set since; \pard itself goes back
  // to style 0.
  for (const RtfWord& word : fWords) {
    if (word.offset >= offset) break;
    if (word.name == "pard") {
      style = 0;
      pard = word.offset;
    }
    if (word.name == "s" && word.hasParameter) style = word.parameter;
  }
  Settings settings;
  // The style goes first so that direct formatting can override it. If the sheet lacks it, the
  // defaults remain.
  LayStyle("s", style, &settings, int(fGroups.size()));
  // The words since the \pard directly inside each group that holds the text.
  for (const RtfWord& word : fWords) {
    if (word.offset >= offset) break;
    if (word.offset <= pard) continue;
    // A word counts if a group of its depth opened before it and closes after the text. In {\pard
    // {\b x} y} the \b applies to x, but not to y, because its group has ended by then.
    bool around = false;
    for (const RtfGroup& group : fGroups)
      if (group.depth == word.depth && group.begin < word.offset && offset < group.end) around = true;
    if (!around) continue;
    // The character style is laid at its place among the words, so it overrides earlier ones and
    // later ones override it.
    if (word.name == "cs" && word.hasParameter)
      LayStyle("cs", word.parameter, &settings, int(fGroups.size()));
    else
      LayWord(word, &settings);
  }
  return settings;
}

RtfReader::Characters RtfReader::GroupCharacters(const RtfGroup& group) const {
  return OfGroup<Characters>(group);
}

bool RtfReader::StyleCharacters(std::string_view kind, int32_t number, Characters* characters) const {
  *characters = Characters();
  // A chain longer than the sheet comes round again.
  return LayStyle(kind, number, characters, int(fGroups.size()));
}

RtfReader::Characters RtfReader::TextCharacters(size_t offset) const { return OfText<Characters>(offset); }

bool RtfReader::TextCharacters(std::string_view text, Characters* characters) const {
  // Searches the raw RTF and takes the first match, so the text must be given as the file spells
  // it, escapes included. When it is not found, the caller's object is left as it was.
  const size_t at = fData.find(text);
  if (at == std::string::npos) return false;
  *characters = TextCharacters(at);
  return true;
}

RtfReader::Paragraph RtfReader::GroupParagraph(const RtfGroup& group) const {
  return OfGroup<Paragraph>(group);
}

bool RtfReader::StyleParagraph(std::string_view kind, int32_t number, Paragraph* paragraph) const {
  *paragraph = Paragraph();
  // The settings were reset first, so an unknown style returns false and leaves the defaults.
  return LayStyle(kind, number, paragraph, int(fGroups.size()));
}

RtfReader::Paragraph RtfReader::TextParagraph(size_t offset) const { return OfText<Paragraph>(offset); }

bool RtfReader::TextParagraph(std::string_view text, Paragraph* paragraph) const {
  // Finds the place as the character version does, by the first match in the raw data.
  const size_t at = fData.find(text);
  if (at == std::string::npos) return false;
  *paragraph = TextParagraph(at);
  return true;
}
