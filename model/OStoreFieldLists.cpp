// The store's field lists: each letter checked against its argument, and the
// text of each field's value written and read.
#include "model/OStoreFieldLists.h"

#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/OEscape.h"
#include "foundation/OFail.h"
#include "foundation/OUnicode.h"
#include "model/OCommon.h"
#include "model/ORecordBytes.h"

static const char kUnit[] = "OStorage";

namespace store {

namespace {

// A growable heap block that lives for the run. The work buffer holds UTF-8
// text on its way in and the field list while one is applied; the value buffer
// holds one attribute value or one escaped text. Both start at the sizes the
// store has always had and grow when a text needs more.
struct GrowableBuffer {
  char* data;
  size_t size;
};

GrowableBuffer gWork = {nullptr, 0};
GrowableBuffer gValue = {nullptr, 0};

constexpr size_t kWorkBufferSize = 16384;
constexpr size_t kValueBufferSize = 1024;

// Room for at least need bytes, once the block is too small; raises
// kNoMemory when it cannot grow.
char* Grow(GrowableBuffer* buffer, size_t need, size_t initial) {
  size_t size = buffer->size ? buffer->size : initial;
  while (size < need) size *= 2;
  void* block =
      buffer->data ? ResizeBlock(buffer->data, size, __LINE__, kUnit) : NewBlock(size, __LINE__, kUnit);
  ThrowIfNull(block, __LINE__, kUnit);
  buffer->data = static_cast<char*>(block);
  buffer->size = size;
  return buffer->data;
}

// Room for at least need bytes.
inline char* Reserve(GrowableBuffer* buffer, size_t need, size_t initial) {
  if (buffer->data && buffer->size >= need) return buffer->data;
  return Grow(buffer, need, initial);
}

// Pieces short enough that the escaper's buffer holds their escaped form
// (at most three characters per byte, below kEscapeBufferSize).
constexpr int32_t kEscapePiece = (kEscapeBufferSize - 1) / 3;

// The %-escaped form of length bytes (class mask 8), however long, into the
// value buffer from offset on, NUL-terminated; returns the escaped length.
size_t EscapeInto(const char* bytes, size_t length, size_t offset) {
  Reserve(&gValue, offset + 1, kValueBufferSize);
  size_t out = offset;
  while (length > 0) {
    int32_t piece = length < size_t(kEscapePiece) ? int32_t(length) : kEscapePiece;
    int32_t escapedLength = piece;
    const char* escaped = UrlEscape(bytes, &escapedLength, kEscapeXml);
    ThrowIfNull(escaped, __LINE__, kUnit);
    Reserve(&gValue, out + size_t(escapedLength) + 1, kValueBufferSize);
    std::memcpy(gValue.data + out, escaped, size_t(escapedLength));
    out += size_t(escapedLength);
    bytes += piece;
    length -= size_t(piece);
  }
  gValue.data[out] = 0;
  return out - offset;
}

// The UTF-8 form of one UTF-16 unit that the converter refuses (a high
// surrogate without its low half): three bytes, as a lone low surrogate gets,
// so that the unit reads back as itself and the text keeps its length.
int32_t EncodeLoneUnit(uint16_t unit, char* out) {
  out[0] = char(0xE0 | (unit >> 12));
  out[1] = char(0x80 | ((unit >> 6) & 0x3F));
  out[2] = char(0x80 | (unit & 0x3F));
  return 3;
}

// Units below 0x80 are one UTF-8 byte each; these of them stay as they are.
const std::array<bool, 0x80>& StayingUnits() {
  static const std::array<bool, 0x80> stays = [] {
    std::array<bool, 0x80> table{};
    for (size_t unit = 0; unit < table.size(); unit++)
      table[unit] = (EscapeClass(uint8_t(unit)) & kEscapeXml) != 0;
    return table;
  }();
  return stays;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int32_t kUnitPiece = 4096;

// The escaped form of the units below 0x80 that begin the text, straight into
// the value buffer and NUL-terminated, as converting and escaping them gives;
// returns how many units it took, *escaped the bytes written.
int32_t EscapeLeadingAscii(const UniChar* text, int32_t count, size_t* escaped) {
  const std::array<bool, 0x80>& stays = StayingUnits();
  size_t length = 0;
  int32_t done = 0;
  Reserve(&gValue, 1, kValueBufferSize);
  while (done < count) {
    int32_t piece = count - done < kUnitPiece ? count - done : kUnitPiece;
    char* start = Reserve(&gValue, length + size_t(piece) * 3 + 1, kValueBufferSize);
    char* out = start + length;
    int32_t i = 0;
    for (; i < piece; i++) {
      UniChar unit = text[done + i];
      if (unit >= 0x80) break;
      if (stays[unit]) {
        *out++ = char(unit);
      } else if (unit == u' ') {
        *out++ = '+';
      } else {
        *out++ = '%';
        *out++ = kHexDigits[unit >> 4];
        *out++ = kHexDigits[unit & 15];
      }
    }
    length = size_t(out - start);
    done += i;
    if (i < piece) break;
  }
  gValue.data[length] = 0;
  *escaped = length;
  return done;
}

// Converts count units to UTF-8 in work-buffer pieces and appends each piece's
// escaped form to the value buffer; returns the escaped length.
size_t EscapeUnits(const UniChar* text, int32_t count) {
  size_t escaped = 0;
  int32_t done = EscapeLeadingAscii(text, count, &escaped);
  if (done == count) return escaped;
  char* work = Reserve(&gWork, kWorkBufferSize, kWorkBufferSize);
  while (done < count) {
    int32_t room = int32_t(kWorkBufferSize);
    int32_t inBytes = (count - done) * 2;
    int32_t result = Utf16ToUtf8(work, &room, text + done, &inBytes);
    int32_t written = room;
    done += inBytes / 2;
    if (done < count && (result == -2 || (written == 0 && inBytes == 0))) {
      // The converter stopped at a unit it cannot pair.
      written += EncodeLoneUnit(text[done], work + written);
      done++;
    }
    escaped += EscapeInto(work, size_t(written), escaped);
  }
  return escaped;
}

// --- Field lists.

// A cursor over the tokens of a field list in the work buffer.
struct Tokens {
  char* next;

  // The next blank-separated token, or null at the end.
  char* Take() {
    while (*next == ' ') next++;
    if (!*next) return nullptr;
    char* token = next;
    while (*next && *next != ' ') next++;
    if (*next) *next++ = 0;
    return token;
  }
};

// The letters that take an argument, and the kinds each accepts.
bool AcceptsKind(char letter, FieldArg::Kind kind, bool reading) {
  switch (letter) {
    case 'b':
    case 'h':
    case 'u':
      return kind == FieldArg::kUInt32;
    case 'd':
      return kind == FieldArg::kInt16 || kind == FieldArg::kUInt16;
    case 'l':
      return kind == FieldArg::kInt32;
    case 'v':
      return kind == FieldArg::kUInt64 || kind == FieldArg::kMaskBytes;
    case 'p':
      return kind == FieldArg::kPascal;
    case 'r':
      return kind == FieldArg::kHeapText || (!reading && kind == FieldArg::kText);
    case 's':
      return kind == FieldArg::kCharArray || (!reading && kind == FieldArg::kText);
    case 'B':
      return kind == FieldArg::kBorder;
    case 'C':
      return kind == FieldArg::kColor;
    case 'H':
      return kind == FieldArg::kRowHeight;
    case 'P':
      return kind == FieldArg::kPoint;
    case 'R':
      return kind == FieldArg::kRect || kind == FieldArg::kLongRect;
    case 'S':
      return kind == FieldArg::kShading;
    case 'V':
      return kind == FieldArg::kRevision;
    case 'W':
      return kind == FieldArg::kTableWidth;
    case 't':
      return kind == FieldArg::kMacFace;
    default:
      return false;
  }
}

// The kinds a letter accepts, as a mask of bits by kind.
static_assert(FieldArg::kMacFace < 32, "every kind has its bit");
uint32_t AcceptedKinds(char letter, bool reading) {
  uint32_t mask = 0;
  for (int kind = 0; kind <= FieldArg::kMacFace; kind++) {
    if (AcceptsKind(letter, FieldArg::Kind(kind), reading)) mask |= uint32_t(1) << kind;
  }
  return mask;
}

// The letters that take an argument, as a table of all 256.
constexpr auto kArgumentLetters = [] {
  std::array<bool, 256> letters{};
  for (const char* c = "bdhluvprsBCHPRSVWt"; *c; c++) letters[uint8_t(*c)] = true;
  return letters;
}();

}  // namespace

bool TakesArgument(char letter) { return kArgumentLetters[uint8_t(letter)]; }

uint32_t NameHash(const char* name) {
  uint32_t hash = 2166136261u;
  for (const char* c = name; *c; c++) hash = (hash ^ uint8_t(*c)) * 16777619u;
  return hash;
}

namespace {

void Parse(const char* fields, ParsedList* list) {
  list->original = fields;
  list->text = fields;
  list->heads.clear();
  list->steps.clear();
  Tokens tokens{list->text.data()};
  std::vector<size_t> starts;
  for (;;) {
    char* name = tokens.Take();
    if (!name) break;
    char* conversion = tokens.Take();
    if (!conversion || std::strlen(conversion) != 2) break;
    if (!TakesArgument(conversion[1])) continue;
    starts.push_back(list->heads.size());
    list->heads.push_back(' ');
    list->heads.append(name);
    list->heads.append("=\"");
    list->steps.push_back(FieldStep{name, conversion[1], nullptr, nullptr, 0,
                                    std::strchr(name, ':') != nullptr, NameHash(name),
                                    AcceptedKinds(conversion[1], false), AcceptedKinds(conversion[1], true)});
  }
  // The heads are pointed at once all are in place.
  for (size_t i = 0; i < starts.size(); i++) {
    size_t end = i + 1 < starts.size() ? starts[i + 1] : list->heads.size();
    list->steps[i].head = list->heads.data() + starts[i];
    list->steps[i].headLength = end - starts[i];
  }
}

// Each distinct list is parsed once; the lists are the program's own, and
// their number is small (past kMostLists they are parsed at each use).
constexpr size_t kMostLists = 4096;

// A lasting list is kept whatever the number of lists.
const ParsedList& ParsedFields(const char* fields, bool lasting = false) {
  static std::unordered_map<std::string_view, std::unique_ptr<ParsedList>> parsed;
  static ParsedList scratch;
  // The lists found last by the address they were given at (mostly the
  // program's own constants), checked against the text, since an address may
  // come again with another list.
  static const ParsedList* recent[512] = {};
  const ParsedList*& slot = recent[(reinterpret_cast<uintptr_t>(fields) >> 3) & 511];
  if (slot && std::strcmp(slot->original.c_str(), fields) == 0) return *slot;
  try {
    auto found = parsed.find(std::string_view(fields));
    if (found != parsed.end()) {
      slot = found->second.get();
      return *slot;
    }
    if (parsed.size() >= kMostLists && !lasting) {
      Parse(fields, &scratch);
      return scratch;
    }
    auto list = std::make_unique<ParsedList>();
    Parse(fields, list.get());
    std::string_view key(list->original);
    return *parsed.emplace(key, std::move(list)).first->second;
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

}  // namespace

// Every letter of the list that takes an argument is checked against the
// next argument before anything is done, so a wrong list raises kInvalid and
// changes nothing.
const ParsedList& CheckedList(const char* fields, FieldArgs args, bool reading) {
  const ParsedList& list = ParsedFields(fields);
  if (args.size() < list.steps.size()) Throw(kInvalid, __LINE__, kUnit);
  const FieldArg* arg = args.begin();
  for (const FieldStep& step : list.steps) {
    const FieldArg& given = *arg++;
    const uint32_t kinds = reading ? (given.fWritable ? step.readKinds : 0) : step.writeKinds;
    if (!((kinds >> given.fKind) & 1)) Throw(kInvalid, __LINE__, kUnit);
  }
  return list;
}

const FieldStep* KeptStep(const char* fields) {
  const ParsedList& list = ParsedFields(fields, true);
  return list.steps.size() == 1 ? &list.steps[0] : nullptr;
}

namespace {

// The composites: format text, letter set, and member count; the letters
// also as a set of bytes.
struct CompositeForm {
  char letter;
  const char* format;
  const char* separators;
  int count;
  std::array<uint64_t, 4> set;
};

constexpr CompositeForm Composite(char letter, const char* format, const char* separators) {
  CompositeForm form{letter, format, separators, 0, {}};
  for (const char* c = separators; *c; c++) {
    form.count++;
    form.set[uint8_t(*c) >> 6] |= uint64_t(1) << (uint8_t(*c) & 63);
  }
  return form;
}

constexpr CompositeForm kComposites[] = {
    Composite('B', "s%dt%dr%dg%db%dp%d", "strgbp"),
    Composite('C', "r%dg%db%d", "rgb"),
    Composite('H', "h%dv%d", "hv"),
    Composite('P', "v%dh%d", "vh"),
    Composite('R', "t%dl%db%dr%d", "tlbr"),
    Composite('S', "t%dr%dg%db%ds%dh%dc%d", "trgbshc"),
    Composite('V', "i%dt%da%dd%ld", "itad"),
    Composite('W', "t%dw%d", "tw"),
    Composite('t', "a%dr%d", "ar"),
};

// One more than the index in kComposites of each letter's form, 0 for a
// letter that has none: a form is found without a walk of the forms.
constexpr std::array<uint8_t, 128> kCompositeSlots = [] {
  std::array<uint8_t, 128> slots{};
  for (size_t i = 0; i < std::size(kComposites); i++) slots[uint8_t(kComposites[i].letter)] = uint8_t(i + 1);
  return slots;
}();

const CompositeForm* FindComposite(char letter) {
  const uint8_t slot = uint8_t(letter) < kCompositeSlots.size() ? kCompositeSlots[uint8_t(letter)] : 0;
  return slot ? &kComposites[slot - 1] : nullptr;
}

// A number in decimal as NumberToText writes it with radix 10: a sign for a
// negative signed value, unsigned ones taken as their 64 bits.
inline char* PutDecimal(char* out, int64_t value, bool unsignedValue) {
  uint64_t magnitude = uint64_t(value);
  if (!unsignedValue && value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return PutDecimalDigits(out, magnitude);
}

// Each of a composite's separators followed by its member in decimal, as its
// format writes them ("s%dt%d..."): a member is given as printf takes it, an
// int but for the revision's date, a long. Returns the end, unterminated.
char* JoinMembers(char* out, const char* separators, std::initializer_list<int64_t> members) {
  const int64_t* member = members.begin();
  for (const char* c = separators; *c && member != members.end(); c++, member++) {
    *out++ = *c;
    out = PutDecimal(out, *member, false);
  }
  return out;
}

// The value text of a composite at out, unterminated; returns its end.
char* ComposeInto(char letter, FieldArg::Kind kind, const void* address, char* out) {
  const char* separators = FindComposite(letter)->separators;
  switch (letter) {
    case 'B': {
      auto* b = static_cast<const Border*>(address);
      return JoinMembers(out, separators,
                         {int(b->borderSize), int(b->borderType), int(b->borderTint.red),
                          int(b->borderTint.green), int(b->borderTint.blue), int(b->borderSpace)});
    }
    case 'C': {
      auto* c = static_cast<const ColorRGB*>(address);
      return JoinMembers(out, separators, {int(c->red), int(c->green), int(c->blue)});
    }
    case 'H': {
      auto* h = static_cast<const RowHeight*>(address);
      return JoinMembers(out, separators, {int(h->rule), int(h->value)});
    }
    case 'P': {
      auto* p = static_cast<const Point*>(address);
      return JoinMembers(out, separators, {int(p->v), int(p->h)});
    }
    case 'R': {
      if (kind == FieldArg::kLongRect) {
        auto* r = static_cast<const LongRect*>(address);
        return JoinMembers(out, separators, {int(r->top), int(r->left), int(r->bottom), int(r->right)});
      }
      auto* r = static_cast<const Rect*>(address);
      return JoinMembers(out, separators, {int(r->top), int(r->left), int(r->bottom), int(r->right)});
    }
    case 'S': {
      auto* s = static_cast<const Shading*>(address);
      return JoinMembers(
          out, separators,
          {int(s->patternType), int(s->patternTint.red), int(s->patternTint.green), int(s->patternTint.blue),
           int(s->patternFill.red), int(s->patternFill.green), int(s->patternFill.blue)});
    }
    case 'V': {
      auto* v = static_cast<const Revision*>(address);
      return JoinMembers(out, separators, {int(v->id), int(v->type), int(v->author), long(v->date)});
    }
    case 'W': {
      auto* w = static_cast<const TableWidth*>(address);
      return JoinMembers(out, separators, {int(w->type), int(w->w)});
    }
    case 't': {
      auto* t = static_cast<const MacFace*>(address);
      return JoinMembers(out, separators, {int(t->a), int(t->r)});
    }
  }
  return out;
}

int64_t SignedNumber(const char* text, int16_t radix) {
  int16_t sign = 1;
  int64_t magnitude = TextToNumber(text, radix, '0', &sign);
  return sign < 0 ? int64_t(0 - uint64_t(magnitude)) : magnitude;
}

// Splits a composite value at the letters of its set: the pieces in order,
// missing ones 0.
// Pieces are cut as strtok_r cuts them: runs of separators are skipped, and
// the separator that ends a piece becomes its end.
void SplitComposite(char* value, const CompositeForm& form, int32_t* members) {
  const int count = form.count;
  for (int i = 0; i < count; i++) members[i] = 0;
  const std::array<uint64_t, 4>& set = form.set;
  auto separates = [&set](char c) { return (set[uint8_t(c) >> 6] >> (uint8_t(c) & 63)) & 1; };
  char* cursor = value;
  for (int i = 0; i < count; i++) {
    while (*cursor && separates(*cursor)) cursor++;
    if (!*cursor) break;
    char* piece = cursor;
    while (*cursor && !separates(*cursor)) cursor++;
    const bool last = *cursor == 0;
    if (!last) *cursor++ = 0;
    members[i] = int32_t(SignedNumber(piece, 10));
    if (last) break;
  }
}

// Fills a composite from its members in order.
void StoreComposite(char letter, FieldArg::Kind kind, const int32_t* m, void* address) {
  switch (letter) {
    case 'B': {
      Border b;
      std::memset(&b, 0, sizeof b);
      b.borderSize = int16_t(m[0]);
      b.borderType = int16_t(m[1]);
      b.borderTint = {uint16_t(m[2]), uint16_t(m[3]), uint16_t(m[4])};
      b.borderSpace = int16_t(m[5]);
      CopyBorder(static_cast<Border*>(address), &b);
      break;
    }
    case 'C': {
      ColorRGB c = {uint16_t(m[0]), uint16_t(m[1]), uint16_t(m[2])};
      CopyColor(static_cast<ColorRGB*>(address), &c);
      break;
    }
    case 'H': {
      RowHeight h;
      h.rule = int16_t(m[0]);
      h.value = m[1];
      CopyRowHeight(static_cast<RowHeight*>(address), &h);
      break;
    }
    case 'P': {
      Point p = {int16_t(m[0]), int16_t(m[1])};
      CopyPoint(static_cast<Point*>(address), &p);
      break;
    }
    case 'R': {
      if (kind == FieldArg::kLongRect) {
        *static_cast<LongRect*>(address) = LongRect{m[0], m[1], m[2], m[3]};
        break;
      }
      Rect r = {int16_t(m[0]), int16_t(m[1]), int16_t(m[2]), int16_t(m[3])};
      CopyRect(static_cast<Rect*>(address), &r);
      break;
    }
    case 'S': {
      Shading s;
      std::memset(&s, 0, sizeof s);
      s.patternType = int16_t(m[0]);
      s.patternTint = {uint16_t(m[1]), uint16_t(m[2]), uint16_t(m[3])};
      s.patternFill = {uint16_t(m[4]), uint16_t(m[5]), uint16_t(m[6])};
      CopyShading(static_cast<Shading*>(address), &s);
      break;
    }
    case 'V': {
      Revision v;
      std::memset(&v, 0, sizeof v);
      v.id = m[0];
      v.type = int16_t(m[1]);
      v.author = int16_t(m[2]);
      v.date = m[3];
      CopyRevision(static_cast<Revision*>(address), &v);
      break;
    }
    case 'W': {
      TableWidth w;
      w.type = int16_t(m[0]);
      w.w = m[1];
      CopyTableWidth(static_cast<TableWidth*>(address), &w);
      break;
    }
    case 't': {
      MacFace t = {m[0], m[1]};
      CopyMacFace(static_cast<MacFace*>(address), &t);
      break;
    }
  }
}

void ReadComposite(char letter, FieldArg::Kind kind, char* value, void* address) {
  int32_t m[7];
  SplitComposite(value, *FindComposite(letter), m);
  StoreComposite(letter, kind, m, address);
}

uint64_t LoadMask(const void* address) {
  const auto* bytes = static_cast<const uint8_t*>(address);
  uint64_t value = 0;
  for (int i = 7; i >= 0; i--) value = (value << 8) | bytes[i];
  return value;
}

void StoreMask(void* address, uint64_t value) {
  auto* bytes = static_cast<uint8_t*>(address);
  for (int i = 0; i < 8; i++) bytes[i] = uint8_t(value >> (8 * i));
}

}  // namespace

size_t FormatOtherPlainField(char letter, const FieldArg& arg, char* out) {
  const void* address = arg.fAddress;
  switch (letter) {
    case 'b':
      return std::strlen(NumberToText(out, *static_cast<const uint32_t*>(address), 2, '0', 1));
    case 'h':
      return std::strlen(NumberToText(out, *static_cast<const uint32_t*>(address), 16, '0', 1));
    case 'u':
      return size_t(PutDecimal(out, *static_cast<const uint32_t*>(address), true) - out);
    case 'd':
      if (arg.fKind == FieldArg::kUInt16)
        return size_t(PutDecimal(out, *static_cast<const uint16_t*>(address), true) - out);
      return size_t(PutDecimal(out, *static_cast<const int16_t*>(address), false) - out);
    case 'l':
      return size_t(PutDecimal(out, *static_cast<const int32_t*>(address), false) - out);
    case 'v':
      return size_t(PutDecimal(out, int64_t(LoadMask(address)), true) - out);
    default:
      return size_t(ComposeInto(letter, arg.fKind, address, out) - out);
  }
}

// The value text of one field into the value buffer.
const char* FormatField(const FieldStep& step) {
  const FieldArg& arg = *step.arg;
  const void* address = arg.fAddress;
  char* out = Reserve(&gValue, kValueBufferSize, kValueBufferSize);
  switch (step.letter) {
    case 'p': {
      char text[256];
      PascalToC(text, static_cast<const uint8_t*>(address));
      EscapeInto(text, std::strlen(text), 0);
      return gValue.data;
    }
    case 'r':
    case 's': {
      const char* text;
      size_t length;
      if (arg.fKind == FieldArg::kText) {
        text = static_cast<const char*>(address);
        length = text ? std::strlen(text) : 0;
      } else if (arg.fKind == FieldArg::kHeapText) {
        text = *static_cast<char* const*>(address);
        length = text ? std::strlen(text) : 0;
      } else {
        text = static_cast<const char*>(address);
        length = strnlen(text, arg.fCapacity);
      }
      EscapeInto(text ? text : "", length, 0);
      return gValue.data;
    }
    default:
      static_assert(kPlainValueRoom < kValueBufferSize, "a plain value fits the value buffer");
      out[FormatPlainField(step.letter, arg, out)] = 0;
      return out;
  }
}

namespace {

// Copies text into a destination of room bytes, cut to fit, NUL-terminated.
void CopyCut(char* dest, size_t room, const char* text) {
  if (room == 0) return;
  size_t length = strnlen(text, room - 1);
  std::memcpy(dest, text, length);
  dest[length] = 0;
}

// Fills a number field's variable from the number read.
void StoreNumber(char letter, const FieldArg& arg, int64_t number) {
  void* address = const_cast<void*>(arg.fAddress);
  switch (letter) {
    case 'b':
    case 'h':
    case 'u':
      *static_cast<uint32_t*>(address) = uint32_t(number);
      break;
    case 'd':
      if (arg.fKind == FieldArg::kUInt16)
        *static_cast<uint16_t*>(address) = uint16_t(number);
      else
        *static_cast<int16_t*>(address) = int16_t(number);
      break;
    case 'l':
      *static_cast<int32_t*>(address) = int32_t(number);
      break;
    case 'v':
      StoreMask(address, uint64_t(number));
      break;
  }
}

// A sign and decimal digits from at, in 64 bits; the place after them, and
// in *digits whether there were any.
const char* TakeSigned(const char* at, const char* end, int64_t* number, bool* digits) {
  const bool negative = at != end && *at == '-';
  if (negative) at++;
  const char* first = at;
  uint64_t value = 0;
  for (; at != end && unsigned(*at - '0') <= 9; at++) value = value * 10 + uint64_t(*at - '0');
  *number = negative ? int64_t(0 - value) : int64_t(value);
  if (digits) *digits = at != first;
  return at;
}

// A decimal number from at as TextToNumber reads one (a sign, then digits, in
// 64 bits), where it ends with the closing quote; that quote's place, or null
// when something else comes first.
const char* TakeDecimal(const char* at, const char* end, int64_t* number) {
  at = TakeSigned(at, end, number, nullptr);
  return at != end && *at == '"' ? at : nullptr;
}

}  // namespace

const char* ReadOtherPlainField(char letter, const FieldArg& arg, const char* at, const char* end) {
  // The longest value the reader copies is shorter than this.
  if (end - at > 511) end = at + 511;
  int64_t number = 0;
  switch (letter) {
    case 'd':
    case 'l':
    case 'u':
    case 'v':
      at = TakeDecimal(at, end, &number);
      if (at) StoreNumber(letter, arg, number);
      return at;
    case 'b':
    case 'h':
    case 'p':
    case 'r':
    case 's':
      return nullptr;
    default: {
      // Each member after its own separator, in order, as the splitter cuts
      // such a value.
      const CompositeForm* form = FindComposite(letter);
      if (!form) return nullptr;
      int32_t m[7];
      for (int i = 0; i < form->count; i++) {
        if (at == end || *at != form->separators[i]) return nullptr;
        int64_t member = 0;
        bool digits = false;
        at = TakeSigned(at + 1, end, &member, &digits);
        // A member without digits is one the splitter would skip.
        if (!digits) return nullptr;
        m[i] = int32_t(member);
      }
      if (at == end || *at != '"') return nullptr;
      StoreComposite(letter, arg.fKind, m, const_cast<void*>(arg.fAddress));
      return at;
    }
  }
}

void ReadField(const FieldStep& step, char* value) {
  void* address = const_cast<void*>(step.arg->fAddress);
  switch (step.letter) {
    case 'b':
      StoreNumber(step.letter, *step.arg, SignedNumber(value, 2));
      break;
    case 'h':
      StoreNumber(step.letter, *step.arg, SignedNumber(value, 16));
      break;
    case 'u':
    case 'd':
    case 'l':
    case 'v':
      StoreNumber(step.letter, *step.arg, SignedNumber(value, 10));
      break;
    case 'p':
      CToPascal(static_cast<uint8_t*>(address), UrlUnescape(value));
      break;
    case 'r': {
      UrlUnescape(value);
      char** variable = static_cast<char**>(address);
      size_t length = std::strlen(value);
      if (!*variable) {
        *variable = static_cast<char*>(NewBlock(length + 1, __LINE__, kUnit));
        if (*variable) std::memcpy(*variable, value, length + 1);
      } else {
        int64_t room = BlockSize(*variable);
        if (room > 0) CopyCut(*variable, size_t(room), value);
      }
      break;
    }
    case 's':
      CopyCut(static_cast<char*>(address), step.arg->fCapacity, UrlUnescape(value));
      break;
    default:
      ReadComposite(step.letter, step.arg->fKind, value, address);
      break;
  }
}

size_t EscapeText(const UniChar* text, int32_t count) { return EscapeUnits(text, count); }

UniChar* DecodeText(char* stored, int32_t* units) {
  size_t bytes = 0;
  char* decoded = UrlUnescapeBytes(stored, &bytes);
  auto* block = static_cast<UniChar*>(NewBlock(uint64_t(bytes) * 4, __LINE__, kUnit));
  if (!block) return nullptr;
  // A UTF-8 byte gives at most two bytes of UTF-16, so the room never runs out.
  int32_t out = bytes * 4 > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(bytes * 4);
  int32_t in = int32_t(bytes);
  Utf8ToUtf16(block, &out, decoded, &in);
  *units = out / 2;
  return block;
}

const char* EscapedText() { return gValue.data; }

}  // namespace store
