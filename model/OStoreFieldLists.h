// The store's field lists (see FieldArg in model/OStorage.h): a list such as
// "XForm_txtSize %d XForm_txtFore %C" is parsed once, each letter that takes
// an argument is checked against it, and each value is written as the text
// of its attribute and read back from it. They raise with the store's name.
//
// Shared buffers: FormatField and EscapeText write the store's value buffer
// (EscapeText through its work buffer), and escape through the escaper's
// shared buffer; EscapedText and a value FormatField returns stay valid until
// the next of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/OStrings.h"
#include "model/OStorage.h"

namespace store {

// One field of a list that takes an argument: its attribute name, its letter,
// the text ' name="' that starts it in a saved element (head, of headLength
// bytes), whether the name has a prefix (a ':'), the name's NameHash, the
// argument kinds its letter accepts for writing and for reading (bits by
// kind), and its argument.
struct FieldStep {
  const char* name;
  char letter;
  const FieldArg* arg;
  const char* head;
  size_t headLength;
  bool prefixed;
  uint32_t hash;
  uint32_t writeKinds;
  uint32_t readKinds;
};

// The hash by which a stream's table of names finds an attribute's name.
uint32_t NameHash(const char* name);

// A field list as the grammar reads it: a name, a two-character conversion,
// and so on; a name without a conversion or a conversion of another length
// ends the list. Its steps are the fields whose letter takes an argument, in
// order (their arg null); their names point into text, the list with its
// tokens ended by NULs, and their heads into heads.
struct ParsedList {
  std::string original;
  std::string text;
  std::string heads;
  std::vector<FieldStep> steps;
};

bool TakesArgument(char letter);

// The parsed list, once every letter of it that takes an argument accepts
// the next argument; raises kInvalid otherwise.
const ParsedList& CheckedList(const char* fields, FieldArgs args, bool reading);

// The one step of a one-field list, parsed once and kept for the run; null
// for a list of another number of steps. Its kinds are not checked here.
const FieldStep* KeptStep(const char* fields);

// Applies the list's steps in order, once the whole list is checked.
template <typename Apply>
void ApplyList(const char* fields, FieldArgs args, bool reading, Apply apply) {
  const ParsedList& list = CheckedList(fields, args, reading);
  const FieldArg* arg = args.begin();
  for (FieldStep step : list.steps) {
    step.arg = arg++;
    apply(step);
  }
}

// Whether the letter's value is a text, escaped when saved (p, r, s); the
// others are numbers and composites, digits, letters and signs.
inline bool IsText(char letter) { return letter == 'p' || letter == 'r' || letter == 's'; }

// Room for the value text of a field that is not a text.
constexpr size_t kPlainValueRoom = 128;
// The value text of a field that is not a text, of that letter and
// argument, at out (kPlainValueRoom bytes), unterminated, as FormatField
// gives it; returns its length.
size_t FormatOtherPlainField(char letter, const FieldArg& arg, char* out);
inline size_t FormatPlainField(char letter, const FieldArg& arg, char* out) {
  // A short of one digit, most of them, at once.
  if (letter == 'd') {
    const int value = arg.fKind == FieldArg::kUInt16 ? int(*static_cast<const uint16_t*>(arg.fAddress))
                                                     : int(*static_cast<const int16_t*>(arg.fAddress));
    if (value >= 0 && value <= 9) {
      *out = char('0' + value);
      return 1;
    }
  }
  return FormatOtherPlainField(letter, arg, out);
}

// Reads the value of a number (d, l, u, v) or composite field from at, where
// it stands as FormatPlainField writes it and then its closing quote: that
// quote's place. Null, with the variable unchanged, for a value of another
// form or another letter, which ReadField then reads as it reads any.
const char* ReadOtherPlainField(char letter, const FieldArg& arg, const char* at, const char* end);
inline const char* ReadPlainField(char letter, const FieldArg& arg, const char* at, const char* end) {
  // A short of one digit, most of them, at once.
  if (letter == 'd' && end - at >= 2 && unsigned(at[0] - '0') <= 9 && at[1] == '"') {
    const int value = at[0] - '0';
    if (arg.fKind == FieldArg::kUInt16)
      *static_cast<uint16_t*>(const_cast<void*>(arg.fAddress)) = uint16_t(value);
    else
      *static_cast<int16_t*>(const_cast<void*>(arg.fAddress)) = int16_t(value);
    return at + 1;
  }
  return ReadOtherPlainField(letter, arg, at, end);
}

// The value text of one field, in the value buffer.
const char* FormatField(const FieldStep& step);
// Fills the field's variable from value, which it may change.
void ReadField(const FieldStep& step, char* value);

// The %-escaped UTF-8 form of count UTF-16 units, however many, in the value
// buffer (see EscapedText); returns its length.
size_t EscapeText(const UniChar* text, int32_t count);
const char* EscapedText();
// The UTF-16 units of a text as EscapeText stores it, decoded in place (a
// stored U+0000 is a unit like any other), in a new heap block that the
// caller owns, *units of them; null when the block cannot be had.
UniChar* DecodeText(char* stored, int32_t* units);

}  // namespace store
