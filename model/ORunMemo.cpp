// The parts of a run's saved text around its name and position.
#include "model/ORunMemo.h"

#include <charconv>

// Cuts a run's saved text into views around its name and position, so that texts alike but for
// those two can be matched and rebuilt. MakeKeptShape splits a text it owns, CKeptShapes holds
// such shapes in a ring and finds one by its parts, and Join writes one out under another name and
// position. Split can fill the fields and still return false, so they count only after true.
bool RunText::Split(std::string_view text, std::string_view name, std::string_view positionAttribute) {
  if (text.size() < name.size() + 3 || text[0] != '<' || text.substr(1, name.size()) != name) return false;
  size_t afterName = 1 + name.size();
  char next = text[afterName];
  if (next != ' ' && next != '/' && next != '>') return false;
  // The start tag ends at its first ">": a value holds none unescaped.
  size_t tagEnd = text.find('>', afterName);
  size_t at = text.find(positionAttribute, afterName);
  if (tagEnd == std::string_view::npos || at == std::string_view::npos || at > tagEnd) return false;
  // The value is taken to start right here, so positionAttribute has to reach through the opening
  // quote.
  size_t value = at + positionAttribute.size();
  size_t quote = text.find('"', value);
  if (quote == std::string_view::npos || quote > tagEnd || quote == value) return false;
  // Digits only, without a leading zero unless the value is 0, in range.
  std::string_view digits = text.substr(value, quote - value);
  if (digits.size() > 1 && digits[0] == '0') return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  int32_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  head = text.substr(afterName, value - afterName);
  position = number;
  std::string_view rest = text.substr(quote);
  size_t n = name.size();
  closed = rest.size() >= n + 3 && rest.substr(rest.size() - n - 3, 2) == "</" &&
           rest.substr(rest.size() - n - 1, n) == name && rest.back() == '>';
  // The tail keeps "</" but loses the name and ">", which Join puts back; a tail ending in "/>"
  // stays whole.
  tail = closed ? rest.substr(0, rest.size() - n - 1) : rest;
  return closed || (rest.size() >= 2 && rest.substr(rest.size() - 2) == "/>");
}

std::string RunText::Join(std::string_view name, int32_t at) const {
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, at).ptr;
  std::string text;
  text.reserve(head.size() + tail.size() + 2 * name.size() + 16);
  text.push_back('<');
  text.append(name);
  text.append(head);
  text.append(digits, end);
  text.append(tail);
  if (closed) {
    text.append(name);
    text.push_back('>');
  }
  return text;
}

std::shared_ptr<const KeptShape> MakeKeptShape(std::string text, std::string_view name,
                                               std::string_view positionAttribute) {
  auto shape = std::make_shared<KeptShape>();
  // The text moves in before it is split because the parts are views into it; they would dangle if
  // it were moved or changed afterwards.
  shape->text = std::move(text);
  if (!shape->parts.Split(shape->text, name, positionAttribute)) return nullptr;
  return shape;
}

CKeptShapes::Entry* CKeptShapes::Find(const RunText& parts) {
  for (Entry& entry : fEntries) {
    if (!entry.shape) continue;
    const RunText& known = entry.shape->parts;
    if (known.closed == parts.closed && known.head == parts.head && known.tail == parts.tail) return &entry;
  }
  return nullptr;
}

void CKeptShapes::Remember(std::shared_ptr<const KeptShape> shape, xmlNodePtr first, int32_t position) {
  if (!shape) return;
  // The ring gives up only its own reference to the shape it overwrites; other holders keep theirs
  // alive.
  fEntries[fNext] = Entry{std::move(shape), first, position};
  fNext = (fNext + 1) % kEntries;
}
