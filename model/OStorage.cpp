// CStorage and CStream, with the field lists that write and read attributes.
#include "model/OStorage.h"

#include <libxml/parser.h>
#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/OEscape.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OUnicode.h"
#include "foundation/OXml.h"
#include "foundation/OrvexXml.h"
#include "model/OCommon.h"
#include "model/OStoreBlocks.h"
#include "model/ORecordBytes.h"
#include "model/ORunMemo.h"
#include "platform/kernel.h"

static const char kUnit[] = "OStorage";

// The answer of a save that could not write its file: the system's write-fault
// error value, which the batch reports as a plain conversion failure.
constexpr int16_t kSaveFailed = 29;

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

// Room for at least need bytes; raises kNoMemory when the block cannot grow.
char* Reserve(GrowableBuffer* buffer, size_t need, size_t initial) {
  if (buffer->data && buffer->size >= need) return buffer->data;
  size_t size = buffer->size ? buffer->size : initial;
  while (size < need) size *= 2;
  void* block =
      buffer->data ? ResizeBlock(buffer->data, size, __LINE__, kUnit) : NewBlock(size, __LINE__, kUnit);
  ThrowIfNull(block, __LINE__, kUnit);
  buffer->data = static_cast<char*>(block);
  buffer->size = size;
  return buffer->data;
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

// Converts count units to UTF-8 in work-buffer pieces and appends each piece's
// escaped form to the value buffer; returns the escaped length.
size_t EscapeUnits(const UniChar* text, int32_t count) {
  char* work = Reserve(&gWork, kWorkBufferSize, kWorkBufferSize);
  size_t escaped = 0;
  int32_t done = 0;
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
bool Accepts(char letter, const FieldArg& arg, bool reading) {
  if (reading && !arg.fWritable) return false;
  switch (letter) {
    case 'b':
    case 'h':
    case 'u':
      return arg.fKind == FieldArg::kUInt32;
    case 'd':
      return arg.fKind == FieldArg::kInt16 || arg.fKind == FieldArg::kUInt16;
    case 'l':
      return arg.fKind == FieldArg::kInt32;
    case 'v':
      return arg.fKind == FieldArg::kUInt64 || arg.fKind == FieldArg::kMaskBytes;
    case 'p':
      return arg.fKind == FieldArg::kPascal;
    case 'r':
      return arg.fKind == FieldArg::kHeapText || (!reading && arg.fKind == FieldArg::kText);
    case 's':
      return arg.fKind == FieldArg::kCharArray || (!reading && arg.fKind == FieldArg::kText);
    case 'B':
      return arg.fKind == FieldArg::kBorder;
    case 'C':
      return arg.fKind == FieldArg::kColor;
    case 'H':
      return arg.fKind == FieldArg::kRowHeight;
    case 'P':
      return arg.fKind == FieldArg::kPoint;
    case 'R':
      return arg.fKind == FieldArg::kRect;
    case 'S':
      return arg.fKind == FieldArg::kShading;
    case 'V':
      return arg.fKind == FieldArg::kRevision;
    case 'W':
      return arg.fKind == FieldArg::kTableWidth;
    case 't':
      return arg.fKind == FieldArg::kMacFace;
    default:
      return false;
  }
}

bool TakesArgument(char letter) { return std::strchr("bdhluvprsBCHPRSVWt", letter) != nullptr && letter; }

// One field of a list: its attribute name, its letter and its argument (null
// for a letter that takes none).
struct FieldStep {
  const char* name;
  char letter;
  const FieldArg* arg;
};

// A field list as the grammar reads it: a name, a two-character conversion,
// and so on; a name without a conversion or a conversion of another length
// ends the list. The steps' names point into text, the list with its tokens
// ended by NULs.
struct ParsedList {
  std::string original;
  std::string text;
  std::vector<std::pair<const char*, char>> steps;
};

void Parse(const char* fields, ParsedList* list) {
  list->original = fields;
  list->text = fields;
  list->steps.clear();
  Tokens tokens{list->text.data()};
  for (;;) {
    char* name = tokens.Take();
    if (!name) break;
    char* conversion = tokens.Take();
    if (!conversion || std::strlen(conversion) != 2) break;
    list->steps.emplace_back(name, conversion[1]);
  }
}

// Each distinct list is parsed once; the lists are the program's own, and
// their number is small (past kMostLists they are parsed at each use).
constexpr size_t kMostLists = 4096;

const ParsedList& ParsedFields(const char* fields) {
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
    if (parsed.size() >= kMostLists) {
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

// Applies the list's steps in order. Every letter that takes an argument is
// checked against the next argument before anything is done, so a wrong list
// raises kInvalid and changes nothing.
template <typename Apply>
void ApplyList(const char* fields, FieldArgs args, bool reading, Apply apply) {
  const ParsedList& list = ParsedFields(fields);
  const FieldArg* arg = args.begin();
  for (const auto& [name, letter] : list.steps) {
    if (!TakesArgument(letter)) continue;
    if (arg == args.end() || !Accepts(letter, *arg, reading)) Throw(kInvalid, __LINE__, kUnit);
    arg++;
  }
  arg = args.begin();
  for (const auto& [name, letter] : list.steps) {
    if (!TakesArgument(letter)) continue;
    apply(FieldStep{name, letter, arg++});
  }
}

// The composites: format text, letter set, and member count.
struct CompositeForm {
  char letter;
  const char* format;
  const char* separators;
};

constexpr CompositeForm kComposites[] = {
    {'B', "s%dt%dr%dg%db%dp%d", "strgbp"},
    {'C', "r%dg%db%d", "rgb"},
    {'H', "h%dv%d", "hv"},
    {'P', "v%dh%d", "vh"},
    {'R', "t%dl%db%dr%d", "tlbr"},
    {'S', "t%dr%dg%db%ds%dh%dc%d", "trgbshc"},
    {'V', "i%dt%da%dd%ld", "itad"},
    {'W', "t%dw%d", "tw"},
    {'t', "a%dr%d", "ar"},
};

const CompositeForm* FindComposite(char letter) {
  for (const CompositeForm& form : kComposites) {
    if (form.letter == letter) return &form;
  }
  return nullptr;
}

// Each of a composite's separators followed by its member in decimal, as its
// format writes them ("s%dt%d..."): a member is given as printf takes it, an
// int but for the revision's date, a long.
void JoinMembers(char* out, const char* separators, std::initializer_list<int64_t> members) {
  const int64_t* member = members.begin();
  for (const char* c = separators; *c && member != members.end(); c++, member++) {
    *out++ = *c;
    NumberToText(out, *member, 10, '0', 0);
    out += std::strlen(out);
  }
  *out = 0;
}

// The value text of a composite into the value buffer.
void FormatComposite(char letter, const void* address) {
  char* out = Reserve(&gValue, kValueBufferSize, kValueBufferSize);
  const char* separators = FindComposite(letter)->separators;
  switch (letter) {
    case 'B': {
      auto* b = static_cast<const Border*>(address);
      JoinMembers(out, separators, {int(b->borderSize), int(b->borderType), int(b->borderTint.red),
                                    int(b->borderTint.green), int(b->borderTint.blue), int(b->borderSpace)});
      break;
    }
    case 'C': {
      auto* c = static_cast<const ColorRGB*>(address);
      JoinMembers(out, separators, {int(c->red), int(c->green), int(c->blue)});
      break;
    }
    case 'H': {
      auto* h = static_cast<const RowHeight*>(address);
      JoinMembers(out, separators, {int(h->rule), int(h->value)});
      break;
    }
    case 'P': {
      auto* p = static_cast<const Point*>(address);
      JoinMembers(out, separators, {int(p->v), int(p->h)});
      break;
    }
    case 'R': {
      auto* r = static_cast<const Rect*>(address);
      JoinMembers(out, separators, {int(r->top), int(r->left), int(r->bottom), int(r->right)});
      break;
    }
    case 'S': {
      auto* s = static_cast<const Shading*>(address);
      JoinMembers(out, separators, {int(s->patternType), int(s->patternTint.red), int(s->patternTint.green),
                                    int(s->patternTint.blue), int(s->patternFill.red),
                                    int(s->patternFill.green), int(s->patternFill.blue)});
      break;
    }
    case 'V': {
      auto* v = static_cast<const Revision*>(address);
      JoinMembers(out, separators, {int(v->id), int(v->type), int(v->author), long(v->date)});
      break;
    }
    case 'W': {
      auto* w = static_cast<const TableWidth*>(address);
      JoinMembers(out, separators, {int(w->type), int(w->w)});
      break;
    }
    case 't': {
      auto* t = static_cast<const MacFace*>(address);
      JoinMembers(out, separators, {int(t->a), int(t->r)});
      break;
    }
  }
}

int64_t SignedNumber(const char* text, int16_t radix) {
  int16_t sign = 1;
  int64_t magnitude = TextToNumber(text, radix, '0', &sign);
  return sign < 0 ? int64_t(0 - uint64_t(magnitude)) : magnitude;
}

// Splits a composite value at the letters of its set: the pieces in order,
// missing ones 0.
void SplitComposite(char* value, const char* separators, int32_t* members, int count) {
  for (int i = 0; i < count; i++) members[i] = 0;
  char* cursor = nullptr;
  char* piece = strtok_r(value, separators, &cursor);
  for (int i = 0; i < count && piece; i++) {
    members[i] = int32_t(SignedNumber(piece, 10));
    piece = strtok_r(nullptr, separators, &cursor);
  }
}

void ReadComposite(char letter, char* value, void* address) {
  int32_t m[7];
  const CompositeForm* form = FindComposite(letter);
  SplitComposite(value, form->separators, m, int(std::strlen(form->separators)));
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

// The value text of one field into the value buffer.
const char* FormatField(const FieldStep& step) {
  const FieldArg& arg = *step.arg;
  const void* address = arg.fAddress;
  char* out = Reserve(&gValue, kValueBufferSize, kValueBufferSize);
  switch (step.letter) {
    case 'b':
      return NumberToText(out, *static_cast<const uint32_t*>(address), 2, '0', 1);
    case 'h':
      return NumberToText(out, *static_cast<const uint32_t*>(address), 16, '0', 1);
    case 'u':
      return NumberToText(out, *static_cast<const uint32_t*>(address), 10, '0', 1);
    case 'd':
      if (arg.fKind == FieldArg::kUInt16)
        return NumberToText(out, *static_cast<const uint16_t*>(address), 10, '0', 1);
      return NumberToText(out, *static_cast<const int16_t*>(address), 10, '0', 0);
    case 'l':
      return NumberToText(out, *static_cast<const int32_t*>(address), 10, '0', 0);
    case 'v':
      return NumberToText(out, int64_t(LoadMask(address)), 10, '0', 1);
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
      FormatComposite(step.letter, address);
      return gValue.data;
  }
}

// Copies text into a destination of room bytes, cut to fit, NUL-terminated.
void CopyCut(char* dest, size_t room, const char* text) {
  if (room == 0) return;
  size_t length = strnlen(text, room - 1);
  std::memcpy(dest, text, length);
  dest[length] = 0;
}

void ReadField(const FieldStep& step, char* value) {
  void* address = const_cast<void*>(step.arg->fAddress);
  switch (step.letter) {
    case 'b':
      *static_cast<uint32_t*>(address) = uint32_t(SignedNumber(value, 2));
      break;
    case 'h':
      *static_cast<uint32_t*>(address) = uint32_t(SignedNumber(value, 16));
      break;
    case 'u':
      *static_cast<uint32_t*>(address) = uint32_t(SignedNumber(value, 10));
      break;
    case 'd':
      if (step.arg->fKind == FieldArg::kUInt16)
        *static_cast<uint16_t*>(address) = uint16_t(SignedNumber(value, 10));
      else
        *static_cast<int16_t*>(address) = int16_t(SignedNumber(value, 10));
      break;
    case 'l':
      *static_cast<int32_t*>(address) = int32_t(SignedNumber(value, 10));
      break;
    case 'v':
      StoreMask(address, uint64_t(SignedNumber(value, 10)));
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
      ReadComposite(step.letter, value, address);
      break;
  }
}

// The element's attribute of that name, or null. The search runs from
// *cursor to the last attribute, then from the first; *cursor moves past the
// attribute found.
xmlAttrPtr FindAttribute(xmlNodePtr element, const char* name, xmlAttrPtr* cursor) {
  xmlAttrPtr found = nullptr;
  for (xmlAttrPtr a = *cursor; a && !found; a = a->next) {
    if (a->name && std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) found = a;
  }
  for (xmlAttrPtr a = element->properties; a != *cursor && !found; a = a->next) {
    if (a->name && std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) found = a;
  }
  if (!found) return nullptr;
  *cursor = found->next ? found->next : element->properties;
  return found;
}

// Text that an element already holds up to this length takes more text
// into its last node; past it the text goes on in a node of its own, so that
// appending never measures or copies all that came before. The content and
// the saved file are the same either way.
constexpr size_t kTextNodeLength = 1024;

void AppendContent(xmlNodePtr element, const xmlChar* bytes, int length) {
  xmlNodePtr last = element->last;
  if (last && last->type == XML_TEXT_NODE && last->content &&
      std::strlen(reinterpret_cast<const char*>(last->content)) < kTextNodeLength) {
    xmlNodeAddContentLen(element, bytes, length);
    return;
  }
  xmlNodePtr text = xmlNewDocTextLen(element->doc, bytes, length);
  if (!text) return;
  text->parent = element;
  if (last) {
    last->next = text;
    text->prev = last;
  } else {
    element->children = text;
  }
  element->last = text;
}

// Detached subtrees are kept under a holder element that is not part of the
// tree and is freed with the document.
const char kDetachedHolder[] = "Detached";

}  // namespace

// What the store keeps beside a document's tree (the document's _private).
struct StoreState {
  xmlNodePtr holder = nullptr;  // the detached subtrees
  int64_t attributes = 0;       // attributes written into the tree
  bool keptAny = false;         // an entry was ever kept as its text
  int64_t generation = 0;       // raised whenever an entry's content goes
  bool reading = false;         // the tree is read, no longer written
  // The dictionary's copies of attribute names written last, by the address
  // of the name given (checked against the text, since an address may come
  // again with another name).
  struct NameSlot {
    const char* given = nullptr;
    const xmlChar* name = nullptr;
  };
  NameSlot names[1024];
  // The dictionary's copies of short values, by their bytes (up to seven,
  // with their length in the top byte).
  struct ValueSlot {
    uint64_t key = 0;
    const xmlChar* value = nullptr;
  };
  ValueSlot values[1024];
  // And of longer ones, by a hash of their bytes.
  ValueSlot longValues[1024];
  // The dictionary's copies of the attribute names read back from kept
  // entries, by their text.
  std::unordered_map<std::string_view, const xmlChar*> readNames;
  // Where the attributes and text nodes of the tree are cut from; made with
  // the first of them, and freed only after the whole tree.
  std::unique_ptr<CStoreBlocks> blocks;
  // Blocks of freed attributes and text nodes, handed out again to the next
  // ones made: an entry kept as its text is built and dropped in a moment,
  // over and over. A block of the library's own (a node it made, freed
  // here) is kept up to kMostSpare of each kind.
  static constexpr size_t kMostSpare = 16384;
  std::vector<void*> spareAttributes, spareTexts;

  StoreState() = default;
  StoreState(const StoreState&) = delete;
  StoreState& operator=(const StoreState&) = delete;
  ~StoreState() {
    for (const std::vector<void*>* spare : {&spareAttributes, &spareTexts})
      for (void* block : *spare)
        if (!CStoreBlocks::Owns(block)) xmlFree(block);
  }
};

namespace {

// A block for a node of the given size: a spare one, or a new one, cut from
// the document's chunks when it has a store state.
void* TakeBlock(StoreState* state, std::vector<void*>* spare, size_t size) {
  if (!state) return xmlMalloc(size);
  if (!spare->empty()) {
    void* block = spare->back();
    spare->pop_back();
    return block;
  }
  if (!state->blocks) {
    state->blocks.reset(new (std::nothrow) CStoreBlocks());
    if (!state->blocks) return nullptr;
  }
  return state->blocks->Take(size);
}

// Keeps a freed node's block for the next one, or frees it. A block of the
// chunks (owned) is freed with them.
void GiveBlock(std::vector<void*>* spare, void* block, bool owned) {
  if (spare && (owned || spare->size() < StoreState::kMostSpare)) {
    try {
      spare->push_back(block);
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  if (!owned) xmlFree(block);
}

}  // namespace

// A slot of a 1024-slot table for a 64-bit key.
size_t SlotOf(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 54); }

// An entry kept as its saved text (the element's _private): its attributes
// and content are gone from the tree until a view takes it again.
struct KeptEntry {
  static constexpr uint32_t kMagic = 0x4B455054;
  uint32_t magic = kMagic;
  std::string text;                        // the element as the file holds it, unless shaped
  std::shared_ptr<const KeptShape> shape;  // or the text it shares, at position
  int32_t position = 0;
  bool expanded = false;
  int32_t holders = 0;  // views that hold it expanded

  // The element's text, made from its shape when it has one.
  std::string Shaped(const xmlNode* node) const {
    return shape->parts.Join(reinterpret_cast<const char*>(node->name), position);
  }
};

namespace {

StoreState* StateOf(xmlDocPtr doc, bool make) {
  if (!doc) return nullptr;
  auto* state = static_cast<StoreState*>(doc->_private);
  if (!state && make) {
    state = new (std::nothrow) StoreState();
    doc->_private = state;
  }
  return state;
}

KeptEntry* KeptOf(const xmlNode* node) {
  if (!node || node->type != XML_ELEMENT_NODE || !node->_private) return nullptr;
  auto* kept = static_cast<KeptEntry*>(node->_private);
  return kept->magic == KeptEntry::kMagic ? kept : nullptr;
}

// Deletes the kept texts of node and all below it.
void ForgetKept(xmlNodePtr node) {
  if (!node || node->type != XML_ELEMENT_NODE) return;
  if (KeptEntry* kept = KeptOf(node)) {
    node->_private = nullptr;
    delete kept;
  }
  for (xmlNodePtr child = node->children; child; child = child->next) ForgetKept(child);
}

int64_t gKeepAfter = kEntriesKeptAfter;

// The file a document is saved to. It is written over from its start, not
// truncated when opened, and cut at the end of what was written only when it
// held more: the engine reserves each name as an empty file, and truncating
// that again has the file system write the pages out when the file is closed,
// which deleting the file then waits for.
class SavedFile {
 public:
  explicit SavedFile(const char* path)
      : handle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  SavedFile(const SavedFile&) = delete;
  SavedFile& operator=(const SavedFile&) = delete;
  ~SavedFile() { Close(); }

  bool Opened() const { return handle != INVALID_HANDLE_VALUE; }

  bool Write(const char* bytes, size_t length) {
    while (Opened() && length > 0) {
      DWORD piece = DWORD(std::min(length, size_t(1) << 30)), done = 0;
      if (!WriteFile(handle, bytes, piece, &done, nullptr) || done != piece) return false;
      written += done;
      bytes += done;
      length -= done;
    }
    return Opened();
  }

  // False when the file could not be cut or closed.
  bool Close() {
    if (!Opened()) return false;
    DWORD high = 0;
    DWORD low = GetFileSize(handle, &high);
    bool done = !(low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS);
    if (done && ((uint64_t(high) << 32) | low) > written) done = SetEndOfFile(handle);
    done = CloseHandle(handle) && done;
    handle = INVALID_HANDLE_VALUE;
    return done;
  }

 private:
  HANDLE handle;
  uint64_t written = 0;
};

// Where serialized text goes: a string, handed on to an output file once it
// holds a megabyte, when there is a file.
struct Sink {
  std::string* text;
  SavedFile* file = nullptr;
  bool failed = false;

  void Pass(bool all) {
    if (!file || failed || (!all && text->size() < (size_t(1) << 20))) return;
    failed = !file->Write(text->data(), text->size());
    text->clear();
  }
};

// Appends node as the saved document holds it (xmlSaveFileEnc with "UTF-8",
// unformatted), kept entries below it included.
bool Serialize(xmlNodePtr node, Sink* sink);

// Appends an attribute value or a text as saving escapes it.
void AppendEscaped(const xmlChar* text, bool attribute, std::string* out) {
  if (!text) return;
  const char* c = reinterpret_cast<const char*>(text);
  for (;;) {
    size_t plain = std::strcspn(c, attribute ? "<>&\r\"\n\t" : "<>&\r");
    out->append(c, plain);
    c += plain;
    switch (*c) {
      case 0:
        return;
      case '<':
        out->append("&lt;");
        break;
      case '>':
        out->append("&gt;");
        break;
      case '&':
        out->append("&amp;");
        break;
      case '\r':
        out->append("&#13;");
        break;
      case '"':
        out->append("&quot;");
        break;
      case '\n':
        out->append("&#10;");
        break;
      default:
        out->append("&#9;");
        break;
    }
    c++;
  }
}

// Appends node as saving writes it, for the nodes the store makes: elements
// and attributes without namespaces, and texts. False, with nothing appended,
// for a tree that holds anything else.
bool AppendPlain(const xmlNode* node, std::string* out) {
  const size_t start = out->size();
  auto plainText = [](const xmlNode* text) { return text->type == XML_TEXT_NODE && text->name == xmlStringText; };
  auto append = [&](const xmlNode* element, auto& self) -> bool {
    if (element->type != XML_ELEMENT_NODE || element->ns || element->nsDef) return false;
    if (const KeptEntry* kept = KeptOf(element); kept && !kept->expanded) return false;
    out->push_back('<');
    out->append(reinterpret_cast<const char*>(element->name));
    for (const xmlAttr* a = element->properties; a; a = a->next) {
      if (a->type != XML_ATTRIBUTE_NODE || a->ns) return false;
      out->push_back(' ');
      out->append(reinterpret_cast<const char*>(a->name));
      out->append("=\"");
      for (const xmlNode* text = a->children; text; text = text->next) {
        if (!plainText(text)) return false;
        AppendEscaped(text->content, true, out);
      }
      out->push_back('"');
    }
    if (!element->children) {
      out->append("/>");
      return true;
    }
    out->push_back('>');
    for (const xmlNode* child = element->children; child; child = child->next) {
      if (plainText(child))
        AppendEscaped(child->content, false, out);
      else if (!self(child, self))
        return false;
    }
    out->append("</");
    out->append(reinterpret_cast<const char*>(element->name));
    out->push_back('>');
    return true;
  };
  if (append(node, append)) return true;
  out->resize(start);
  return false;
}

bool DumpNode(xmlNodePtr node, std::string* out) {
  if (AppendPlain(node, out)) return true;
  xmlDocPtr doc = node->doc;
  // The document's encoding decides how attribute values are escaped, as
  // saving the whole document sets it.
  bool named = doc && !doc->encoding;
  if (named) doc->encoding = reinterpret_cast<const xmlChar*>("UTF-8");
  bool done = false;
  if (xmlBufferPtr buffer = xmlBufferCreate()) {
    if (xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", 0)) {
      done = xmlSaveTree(save, node) >= 0;
      done = xmlSaveClose(save) >= 0 && done;
      if (done) out->append(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    }
    xmlBufferFree(buffer);
  }
  if (named) doc->encoding = nullptr;
  return done;
}

bool HasKept(const xmlNode* node) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const KeptEntry* kept = KeptOf(child);
    if ((kept && !kept->expanded) || HasKept(child)) return true;
  }
  return false;
}

bool Serialize(xmlNodePtr node, Sink* sink) {
  std::string* out = sink->text;
  KeptEntry* kept = KeptOf(node);
  if (kept && !kept->expanded) {
    out->append(kept->shape ? kept->Shaped(node) : kept->text);
    return true;
  }
  if (node->type != XML_ELEMENT_NODE || !HasKept(node)) return DumpNode(node, out);
  // An element with kept entries below: its start tag is that of a copy
  // without content ("<name .../>"), then its children, then its end tag.
  xmlNodePtr shell = xmlDocCopyNode(node, node->doc, 2);
  if (!shell) return false;
  std::string tag;
  bool dumped = DumpNode(shell, &tag);
  xmlFreeNode(shell);
  if (!dumped || tag.size() < 2 || tag.compare(tag.size() - 2, 2, "/>") != 0) return false;
  tag.resize(tag.size() - 2);
  out->append(tag);
  out->push_back('>');
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (!Serialize(child, sink)) return false;
    sink->Pass(false);
  }
  out->append("</");
  out->append(reinterpret_cast<const char*>(node->name));
  out->push_back('>');
  return true;
}

xmlAttrPtr NewAttribute(xmlNodePtr element, StoreState* state, const char* name);
xmlAttrPtr NewNamedAttribute(xmlNodePtr element, const xmlChar* key);
void FreeAttributes(xmlNodePtr top);
bool SetValue(xmlAttrPtr attribute, const xmlChar* value);
void FreeMadeAttribute(xmlAttrPtr attribute);

// Points the namespace references of a subtree (its elements' and their
// attributes') from one declaration to another.
void Repoint(xmlNodePtr element, xmlNsPtr from, xmlNsPtr to) {
  if (element->ns == from) element->ns = to;
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    if (a->ns == from) a->ns = to;
  for (xmlNodePtr child = element->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) Repoint(child, from, to);
}

// Gives a kept entry the attributes and content of fresh, an element read
// from its text, which then holds nothing but what it declares. A namespace
// that fresh declares is the entry's own declaration of it where the entry
// has one, and becomes the entry's otherwise.
void TakeContent(xmlNodePtr node, xmlNodePtr fresh) {
  node->properties = fresh->properties;
  fresh->properties = nullptr;
  for (xmlAttrPtr a = node->properties; a; a = a->next) a->parent = node;
  node->children = fresh->children;
  node->last = fresh->last;
  fresh->children = fresh->last = nullptr;
  for (xmlNodePtr c = node->children; c; c = c->next) c->parent = node;
  xmlNsPtr leftover = nullptr;
  for (xmlNsPtr ns = fresh->nsDef; ns;) {
    xmlNsPtr next = ns->next;
    xmlNsPtr same = nullptr;
    for (xmlNsPtr own = node->nsDef; own && !same; own = own->next)
      if (xmlStrEqual(own->prefix, ns->prefix) && xmlStrEqual(own->href, ns->href)) same = own;
    if (same) {
      Repoint(node, ns, same);
      ns->next = leftover;
      leftover = ns;
    } else {
      ns->next = nullptr;
      xmlNsPtr* tail = &node->nsDef;
      while (*tail) tail = &(*tail)->next;
      *tail = ns;
    }
    ns = next;
  }
  fresh->nsDef = leftover;
}

// A new element of doc, appended to parent's children when there is a parent.
// A numbered name ("Form01234", "row007") is one entry's own: it is not put
// into the document's dictionary, whose chains would grow with every entry of
// a large document.
xmlNodePtr NewElement(xmlDocPtr doc, xmlNodePtr parent, const char* name) {
  size_t length = std::strlen(name);
  xmlDictPtr dict = doc && length > 0 && name[length - 1] >= '0' && name[length - 1] <= '9' ? doc->dict : nullptr;
  if (dict) doc->dict = nullptr;
  xmlNodePtr element = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>(name), nullptr);
  if (dict) doc->dict = dict;
  if (element && parent) xmlAddChild(parent, element);
  return element;
}

// Reads back the text of a kept entry as the store writes it (see
// AppendPlain): elements and attributes without prefixes, values in double
// quotes, texts, the five entities and character references. What the
// library would parse of it is built here, without a parser for each entry;
// any other text is left to the library.
class KeptReader {
 public:
  KeptReader(xmlDocPtr doc, const std::string& text)
      : doc(doc), state(StateOf(doc, false)), at(text.data()), end(text.data() + text.size()) {}

  // The entry's element, alone, or null.
  xmlNodePtr Read() {
    xmlNodePtr element = nullptr;
    if (!ReadElement(nullptr, &element) || at != end) {
      if (element) xmlFreeNode(element);
      return nullptr;
    }
    return element;
  }

 private:
  static bool NameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool NamePart(char c) { return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

  bool ReadName(std::string* name) {
    if (at == end || !NameStart(*at)) return false;
    const char* start = at;
    while (at != end && NamePart(*at)) at++;
    name->assign(start, size_t(at - start));
    return true;
  }

  // A reference after its "&", as UTF-8.
  bool ReadReference(std::string* out) {
    const char* semicolon = static_cast<const char*>(std::memchr(at, ';', size_t(end - at)));
    if (!semicolon || semicolon - at > 10) return false;
    std::string_view name(at, size_t(semicolon - at));
    at = semicolon + 1;
    if (name == "lt") return out->push_back('<'), true;
    if (name == "gt") return out->push_back('>'), true;
    if (name == "amp") return out->push_back('&'), true;
    if (name == "quot") return out->push_back('"'), true;
    if (name == "apos") return out->push_back('\''), true;
    if (name.size() < 2 || name[0] != '#') return false;
    bool hex = name[1] == 'x';
    uint32_t code = 0;
    size_t digits = 0;
    for (size_t i = hex ? 2 : 1; i < name.size(); i++, digits++) {
      char c = name[i];
      uint32_t d = c >= '0' && c <= '9' ? uint32_t(c - '0')
                   : hex && c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
                   : hex && c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
                                                 : 99;
      if (d == 99) return false;
      code = code * (hex ? 16 : 10) + d;
      if (code > 0x10FFFF) return false;
    }
    // The characters XML allows.
    bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                   (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
    if (digits == 0 || !allowed) return false;
    if (code < 0x80) {
      out->push_back(char(code));
    } else if (code < 0x800) {
      out->push_back(char(0xC0 | (code >> 6)));
      out->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(char(0xE0 | (code >> 12)));
      out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(char(0x80 | (code & 0x3F)));
    } else {
      out->push_back(char(0xF0 | (code >> 18)));
      out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(char(0x80 | (code & 0x3F)));
    }
    return true;
  }

  // Characters up to stop (not taken), references read; false at a "<" in
  // an attribute value or a bare "&".
  bool ReadText(char stop, std::string* out) {
    out->clear();
    while (at != end && *at != stop) {
      if (*at == '&') {
        at++;
        if (!ReadReference(out)) return false;
      } else if (*at == '<' || (stop == '<' && *at == '>') || *at == '\r') {
        // What the store never writes bare: "<" in a value, ">" or a carriage
        // return (which the parser would change) in a text.
        return false;
      } else {
        out->push_back(*at++);
      }
    }
    return true;
  }

  // The dictionary's copy of an attribute name, found by its text.
  const xmlChar* AttributeName(std::string_view name) {
    if (state) {
      auto found = state->readNames.find(name);
      if (found != state->readNames.end()) return found->second;
    }
    const xmlChar* key = xmlDictLookup(doc->dict, reinterpret_cast<const xmlChar*>(name.data()), int(name.size()));
    if (key && state) {
      try {
        state->readNames.emplace(std::string_view(reinterpret_cast<const char*>(key), name.size()), key);
      } catch (const std::bad_alloc&) {
        // Only not remembered.
      }
    }
    return key;
  }

  // An element, made under parent (or alone).
  bool ReadElement(xmlNodePtr parent, xmlNodePtr* made) {
    if (at == end || *at != '<') return false;
    at++;
    std::string name;
    if (!ReadName(&name)) return false;
    xmlNodePtr element = NewElement(doc, parent, name.c_str());
    if (!element) return false;
    if (!parent) *made = element;
    xmlAttrPtr last = nullptr;
    std::string attribute, value;
    for (;;) {
      if (at == end) return false;
      if (*at == ' ') {
        at++;
        const char* named = at;
        if (!ReadName(&attribute) || end - at < 2 || at[0] != '=' || at[1] != '"') return false;
        const xmlChar* key = AttributeName(std::string_view(named, size_t(at - named)));
        at += 2;
        if (!key || !ReadText('"', &value) || at == end) return false;
        at++;
        xmlAttrPtr added = NewNamedAttribute(element, key);
        if (!added) return false;
        if (!SetValue(added, reinterpret_cast<const xmlChar*>(value.c_str())) || value.size() != std::strlen(value.c_str())) {
          // A value that holds U+0000 is the library's to read.
          FreeMadeAttribute(added);
          return false;
        }
        if (last) {
          last->next = added;
          added->prev = last;
        } else {
          element->properties = added;
        }
        last = added;
      } else if (*at == '/') {
        if (end - at < 2 || at[1] != '>') return false;
        at += 2;
        return true;
      } else if (*at == '>') {
        at++;
        break;
      } else {
        return false;
      }
    }
    for (;;) {
      if (at == end) return false;
      if (*at != '<') {
        if (!ReadText('<', &value)) return false;
        if (value.size() != std::strlen(value.c_str())) return false;
        xmlNodePtr text = xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(value.data()), int(value.size()));
        if (!text) return false;
        xmlAddChild(element, text);
        continue;
      }
      if (end - at >= 2 && at[1] == '/') {
        at += 2;
        std::string closing;
        if (!ReadName(&closing) || closing != name || at == end || *at != '>') return false;
        at++;
        return true;
      }
      if (!ReadElement(element, nullptr)) return false;
    }
  }

  xmlDocPtr doc;
  StoreState* state;
  const char* at;
  const char* end;
};

// Gives a kept entry its attributes and content again, parsed from its text
// in the place it stands.
bool Expand(xmlNodePtr node, KeptEntry* kept) {
  xmlDocPtr doc = node->doc;
  std::string shaped;
  if (kept->shape) shaped = kept->Shaped(node);
  const std::string& text = kept->shape ? shaped : kept->text;
  if (doc && doc->dict && text.size() <= size_t(INT32_MAX)) {
    if (xmlNodePtr read = KeptReader(doc, text).Read()) {
      if (std::strcmp(reinterpret_cast<const char*>(read->name), reinterpret_cast<const char*>(node->name)) == 0) {
        TakeContent(node, read);
        xmlFreeNode(read);
        kept->expanded = true;
        return true;
      }
      xmlFreeNode(read);
    }
  }
  xmlNodePtr context = node->parent && node->parent->type == XML_ELEMENT_NODE ? node->parent : nullptr;
  if (!doc || !context || text.size() > size_t(INT32_MAX)) return false;
  xmlNodePtr list = nullptr;
  xmlParserErrors result = xmlParseInNodeContext(context, text.data(), int(text.size()), XML_PARSE_HUGE, &list);
  xmlNodePtr fresh = list;
  while (fresh && fresh->type != XML_ELEMENT_NODE) fresh = fresh->next;
  if (result != XML_ERR_OK || !fresh) {
    if (list) xmlFreeNodeList(list);
    return false;
  }
  TakeContent(node, fresh);
  xmlFreeNodeList(list);
  kept->expanded = true;
  return true;
}

// Frees a node's attributes and content.
void DropContent(xmlNodePtr node) {
  try {
    FreeAttributes(node);
  } catch (const std::bad_alloc&) {
    // What was not freed here the library frees.
  }
  if (node->properties) xmlFreePropList(node->properties);
  node->properties = nullptr;
  if (node->children) xmlFreeNodeList(node->children);
  node->children = node->last = nullptr;
  if (StoreState* state = StateOf(node->doc, false)) state->generation++;
}

}  // namespace

Point* CopyPoint(Point* dst, const Point* src) {
  dst->v = src->v;
  dst->h = src->h;
  return dst;
}

MacFace* CopyMacFace(MacFace* dst, const MacFace* src) {
  dst->a = src->a;
  dst->r = src->r;
  return dst;
}

TableWidth* CopyTableWidth(TableWidth* dst, const TableWidth* src) {
  dst->type = src->type;
  dst->w = src->w;
  return dst;
}

RowHeight* CopyRowHeight(RowHeight* dst, const RowHeight* src) {
  dst->rule = src->rule;
  dst->value = src->value;
  return dst;
}

// --- CStream.

CStream::CStream(CStream* parent, const char* name, int16_t create) : element(nullptr) {
  if (!parent) {
    if (create == 1) {
      element = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>(name));
      ThrowIfNull(element, __LINE__, kUnit);
    }
    return;
  }
  ThrowIfNull(parent->element, __LINE__, kUnit);
  if (create == 0) {
    Attach(FindChild(parent->element->children, name));
    ThrowIfNull(element, __LINE__, kUnit);
  } else {
    element = NewElement(parent->element->doc, parent->element, name);
    ThrowIfNull(element, __LINE__, kUnit);
  }
}

CStream::CStream(const CChildIndex& index, const char* name) : element(nullptr) {
  Attach(index.Find(name));
  ThrowIfNull(element, __LINE__, kUnit);
}

CStream::~CStream() { Release(); }

CStream::CStream(const CStream& other) : CBase(), element(other.element) {}

CStream& CStream::operator=(const CStream& other) {
  if (this != &other) {
    Release();
    element = other.element;
    fNamed = nullptr;
  }
  return *this;
}

void CStream::Release() {
  if (!fHolds) return;
  fHolds = false;
  KeptEntry* kept = KeptOf(element);
  if (!kept || --kept->holders > 0) return;
  DropContent(element);
  kept->expanded = false;
}

void CStream::Attach(xmlNodePtr node) {
  Release();
  element = node;
  fNamed = nullptr;
  KeptEntry* kept = KeptOf(node);
  if (!kept) return;
  if (!kept->expanded && !Expand(node, kept)) Throw(kNoMemory, __LINE__, kUnit);
  StoreState* state = StateOf(node->doc, false);
  if (state && state->reading) {
    kept->holders++;
    fHolds = true;
  } else {
    // Written to again: the tree is what counts from now on.
    node->_private = nullptr;
    delete kept;
  }
}

bool CStream::WouldKeep() const {
  xmlNodePtr node = element;
  if (!node || node->type != XML_ELEMENT_NODE || !node->parent || KeptOf(node)) return false;
  StoreState* state = StateOf(node->doc, false);
  return state && !state->reading && state->attributes >= gKeepAfter;
}

bool CStream::KeepShaped(std::shared_ptr<const KeptShape> shape, int32_t position) {
  if (!shape || !WouldKeep() || element->properties || element->children) return false;
  try {
    auto kept = std::make_unique<KeptEntry>();
    kept->shape = std::move(shape);
    kept->position = position;
    element->_private = kept.release();
    StateOf(element->doc, false)->keptAny = true;
    fNamed = nullptr;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

const std::string* KeptTextOf(const xmlNode* node) {
  const KeptEntry* kept = KeptOf(node);
  return kept && !kept->expanded && !kept->shape ? &kept->text : nullptr;
}

const KeptShape* KeptShapeOf(const xmlNode* node, int32_t* position) {
  const KeptEntry* kept = KeptOf(node);
  if (!kept || kept->expanded || !kept->shape) return nullptr;
  if (position) *position = kept->position;
  return kept->shape.get();
}

void CStream::Keep() {
  xmlNodePtr node = element;
  if (!WouldKeep()) return;
  StoreState* state = StateOf(node->doc, false);
  try {
    auto kept = std::make_unique<KeptEntry>();
    Sink sink{&kept->text};
    if (!Serialize(node, &sink)) return;
    // Held for as long as the tree: no more room than the text takes.
    kept->text.shrink_to_fit();
    for (xmlNodePtr child = node->children; child; child = child->next) ForgetKept(child);
    DropContent(node);
    node->_private = kept.release();
    state->keptAny = true;
    fNamed = nullptr;
  } catch (const std::bad_alloc&) {
  }
}

void SetEntriesKeptAfter(int64_t attributes) { gKeepAfter = attributes; }

int16_t CStream::Remove() {
  if (!element) return 0;
  xmlDocPtr doc = element->doc;
  bool attached = element->parent != nullptr;
  xmlUnlinkNode(element);
  if (doc && attached) {
    StoreState* state = StateOf(doc, true);
    ThrowIfNull(state, __LINE__, kUnit);
    if (!state->holder) {
      state->holder = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>(kDetachedHolder), nullptr);
      ThrowIfNull(state->holder, __LINE__, kUnit);
    }
    xmlAddChild(state->holder, element);
  }
  return 0;
}

int16_t CStream::GetContent(char** text, int32_t* length) {
  if (!text || !element) return 0;
  xmlChar* content = xmlNodeGetContent(element);
  if (content && *content) {
    char* copy = DuplicateString(reinterpret_cast<const char*>(content));
    if (copy) {
      *text = copy;
      if (length) *length = int32_t(std::strlen(copy));
    }
  }
  if (content) xmlFree(content);
  return 0;
}

int16_t CStream::Read(UniChar** text, int32_t* length, const char* fields, FieldArgs args) {
  if (text && element) {
    xmlChar* content = xmlNodeGetContent(element);
    if (content && *content) {
      // A stored U+0000 is a character of the text like any other.
      size_t bytes = 0;
      char* decoded = UrlUnescapeBytes(reinterpret_cast<char*>(content), &bytes);
      auto* block = static_cast<UniChar*>(NewBlock(uint64_t(bytes) * 4, __LINE__, kUnit));
      *text = block;
      if (block) {
        // A UTF-8 byte gives at most two bytes of UTF-16, so the room never runs out.
        int32_t out = bytes * 4 > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(bytes * 4);
        int32_t in = int32_t(bytes);
        Utf8ToUtf16(block, &out, decoded, &in);
        if (length) *length = out / 2;
      }
    }
    if (content) xmlFree(content);
  }
  if (fields && element) {
    // The attributes stand in the order the list wrote them, so each search
    // starts after the last one found.
    xmlAttrPtr cursor = element->properties;
    ApplyList(fields, args, true, [this, &cursor](const FieldStep& step) {
      xmlAttrPtr found = FindAttribute(element, step.name, &cursor);
      if (!found) return;
      // A value of one text node, as nearly all are, is read from a copy
      // on the stack; reading may change the text it is given.
      const xmlNode* only = found->children;
      if (only && only->type == XML_TEXT_NODE && !only->next && only->content) {
        const char* content = reinterpret_cast<const char*>(only->content);
        size_t length = std::strlen(content);
        char copy[512];
        if (length < sizeof copy) {
          std::memcpy(copy, content, length + 1);
          ReadField(step, copy);
          return;
        }
      }
      xmlChar* value = xmlNodeListGetString(element->doc, found->children, 1);
      if (!value) value = xmlStrdup(reinterpret_cast<const xmlChar*>(""));
      if (!value) return;
      ReadField(step, reinterpret_cast<char*>(value));
      xmlFree(value);
    });
  }
  return 0;
}

int16_t CStream::SetContent(const void* bytes, int32_t length) {
  if (element && bytes && length > 0) {
    AppendContent(element, static_cast<const xmlChar*>(bytes), length);
  }
  return 0;
}

int16_t CStream::Write(const UniChar* text, int32_t count, const char* fields, FieldArgs args) {
  ThrowIfNull(element, __LINE__, kUnit);
  if (text && count > 0) {
    size_t escaped = EscapeUnits(text, count);
    if (escaped > 0) {
      AppendContent(element, reinterpret_cast<const xmlChar*>(gValue.data), int(escaped));
    }
  }
  if (fields) {
    ApplyList(fields, args, false, [this](const FieldStep& step) {
      SetAttribute(step.name, FormatField(step));
    });
  }
  return 0;
}

namespace {

uint32_t NameHash(const char* name) {
  uint32_t hash = 2166136261u;
  for (const char* c = name; *c; c++) hash = (hash ^ uint8_t(*c)) * 16777619u;
  return hash;
}

// Puts an attribute into a table of names that has a free slot.
void InsertName(std::vector<xmlAttrPtr>& names, xmlAttrPtr attribute) {
  size_t mask = names.size() - 1;
  size_t slot = NameHash(reinterpret_cast<const char*>(attribute->name)) & mask;
  while (names[slot]) slot = (slot + 1) & mask;
  names[slot] = attribute;
}

// Values up to this long are kept once in the document's dictionary, as the
// parser keeps short texts: most of a record's values are "0" and a few others.
// Once the dictionary holds kMostShared strings, only the values already in it
// are shared: positions and tags differ from entry to entry, and a dictionary
// that grew with them would walk ever longer chains.
constexpr int kSharedValue = 40;
constexpr size_t kMostShared = 8192;

// The document dictionary's copy of an attribute name, or null.
const xmlChar* DictName(xmlDocPtr doc, StoreState* state, const char* name) {
  auto& slot = state->names[SlotOf(reinterpret_cast<uintptr_t>(name))];
  if (slot.given == name && std::strcmp(reinterpret_cast<const char*>(slot.name), name) == 0) return slot.name;
  const xmlChar* found = xmlDictLookup(doc->dict, reinterpret_cast<const xmlChar*>(name), -1);
  if (found) slot = {name, found};
  return found;
}

// A new attribute of element, not yet linked among its attributes, without a
// value: what xmlNewProp makes, its name from the document's dictionary.
xmlAttrPtr NewAttribute(xmlNodePtr element, StoreState* state, const char* name) {
  xmlDocPtr doc = element->doc;
  if (!doc || !doc->dict || !state) {
    // Made alone, then unlinked from the element's attributes.
    xmlAttrPtr first = element->properties;
    element->properties = nullptr;
    xmlAttrPtr made = xmlNewProp(element, reinterpret_cast<const xmlChar*>(name), nullptr);
    element->properties = first;
    return made;
  }
  return NewNamedAttribute(element, DictName(doc, state, name));
}

// The same with the name the dictionary holds.
xmlAttrPtr NewNamedAttribute(xmlNodePtr element, const xmlChar* key) {
  xmlDocPtr doc = element->doc;
  if (!key) return nullptr;
  StoreState* state = StateOf(doc, false);
  auto* made = static_cast<xmlAttrPtr>(TakeBlock(state, state ? &state->spareAttributes : nullptr, sizeof(xmlAttr)));
  if (!made) return nullptr;
  std::memset(made, 0, sizeof(xmlAttr));
  made->type = XML_ATTRIBUTE_NODE;
  made->name = key;
  made->parent = element;
  made->doc = doc;
  return made;
}

// What the store's text nodes of values hold in their extra field: the
// dictionary's copy of the value, or one of their own.
constexpr unsigned short kSharedContent = 0x5344;
constexpr unsigned short kOwnContent = 0x4F57;

// Gives an attribute made without a value its text node; false when it
// cannot be had.
bool SetValue(xmlAttrPtr attribute, const xmlChar* value) {
  xmlDocPtr doc = attribute->doc;
  StoreState* state = StateOf(doc, false);
  auto* node = static_cast<xmlNodePtr>(TakeBlock(state, state ? &state->spareTexts : nullptr, sizeof(xmlNode)));
  if (!node) return false;
  std::memset(node, 0, sizeof(xmlNode));
  node->type = XML_TEXT_NODE;
  node->name = xmlStringText;
  node->doc = doc;
  int length = xmlStrlen(value);
  const xmlChar* shared = nullptr;
  if (doc && doc->dict && length <= kSharedValue) {
    StoreState::ValueSlot* slot = nullptr;
    uint64_t key = 0;
    if (state && length < 8) {
      std::memcpy(&key, value, size_t(length));
      key |= uint64_t(length) << 56;
      slot = &state->values[SlotOf(key)];
      if (slot->value && slot->key == key) shared = slot->value;
    } else if (state) {
      // Longer ones by a hash of their bytes, checked against the text.
      key = HashBytes(0xCBF29CE484222325ull, value, size_t(length));
      slot = &state->longValues[SlotOf(key)];
      if (slot->value && slot->key == key && std::memcmp(slot->value, value, size_t(length)) == 0 &&
          slot->value[length] == 0)
        shared = slot->value;
    }
    if (!shared) {
      shared = int(xmlDictSize(doc->dict)) < int(kMostShared) ? xmlDictLookup(doc->dict, value, length)
                                                               : xmlDictExists(doc->dict, value, length);
      if (slot && shared) *slot = {key, shared};
    }
  }
  node->content = shared ? const_cast<xmlChar*>(shared) : xmlStrndup(value, length);
  node->extra = shared ? kSharedContent : kOwnContent;
  if (!node->content) {
    if (xmlDeregisterNodeDefaultValue) xmlDeregisterNodeDefaultValue(node);
    GiveBlock(state ? &state->spareTexts : nullptr, node, CStoreBlocks::Owns(node));
    return false;
  }
  node->parent = reinterpret_cast<xmlNodePtr>(attribute);
  attribute->children = node;
  attribute->last = node;
  return true;
}

// Below this many attributes a name is looked up by walking them.
constexpr int32_t kFewNames = 8;

// A table of the element's named attributes, twice their number of slots or more.
void IndexNames(xmlNodePtr element, std::vector<xmlAttrPtr>* names, int32_t count) {
  size_t slots = 32;
  while (slots < size_t(2 * (count + 1))) slots *= 2;
  names->assign(slots, nullptr);
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    if (a->name) InsertName(*names, a);
  }
}

}  // namespace

void CStream::SetAttribute(const char* name, const char* value) {
  const auto* key = reinterpret_cast<const xmlChar*>(name);
  const auto* text = reinterpret_cast<const xmlChar*>(value);
  // A prefixed name is looked up through its namespace, which only
  // xmlSetProp does.
  if (std::strchr(name, ':')) {
    ThrowIfNull(xmlSetProp(element, key, text), __LINE__, kUnit);
    fNamed = nullptr;
    return;
  }
  // The table holds what this view set; it is made again from the element
  // when the view now stands for another element or someone else added an
  // attribute after the last one it knows.
  StoreState* state = StateOf(element->doc, true);
  if (state) state->attributes++;
  int64_t generation = state ? state->generation : 0;
  bool current = fNamed == element && fGeneration == generation &&
                 (fLast ? fLast->parent == element && !fLast->next : !element->properties);
  if (!current) {
    fNameCount = 0;
    fLast = nullptr;
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
      fLast = a;
      if (a->name) fNameCount++;
    }
    fNames.clear();
    if (fNameCount > kFewNames) IndexNames(element, &fNames, fNameCount);
    fNamed = element;
    fGeneration = generation;
  }
  bool known = false;
  if (fNames.empty()) {
    for (xmlAttrPtr a = element->properties; a && !known; a = a->next) {
      known = !a->ns && a->name && std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0;
    }
  } else {
    size_t mask = fNames.size() - 1;
    for (size_t slot = NameHash(name) & mask; fNames[slot] && !known; slot = (slot + 1) & mask) {
      xmlAttrPtr a = fNames[slot];
      known = !a->ns && std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0;
    }
  }
  if (known) {
    // Replaced in place, where it stands.
    ThrowIfNull(xmlSetProp(element, key, text), __LINE__, kUnit);
    return;
  }
  // A new attribute goes after the last, linked here.
  xmlAttrPtr first = element->properties;
  xmlAttrPtr added = NewAttribute(element, state, name);
  if (added && !SetValue(added, text)) {
    FreeMadeAttribute(added);
    added = nullptr;
  }
  ThrowIfNull(added, __LINE__, kUnit);
  if (first) {
    fLast->next = added;
    added->prev = fLast;
  } else {
    element->properties = added;
  }
  fLast = added;
  // An attribute whose name could not be had matches nothing.
  if (!added->name) return;
  fNameCount++;
  if (fNames.empty()) {
    if (fNameCount > kFewNames) IndexNames(element, &fNames, fNameCount);
  } else if (2 * fNameCount > int32_t(fNames.size())) {
    IndexNames(element, &fNames, fNameCount);
  } else {
    InsertName(fNames, added);
  }
}

xmlNodePtr CStream::FindChild(xmlNodePtr first, const char* name) {
  for (xmlNodePtr node = first; node; node = node->next) {
    // An element whose name could not be allocated has none; it matches nothing.
    if (node->type == XML_ELEMENT_NODE && node->name &&
        std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0) {
      return node;
    }
  }
  return nullptr;
}

// --- CChildIndex.

CChildIndex::CChildIndex(CStream* parent) : fEntries(nullptr), fCount(0) {
  ThrowIfNull(parent, __LINE__, kUnit);
  ThrowIfNull(parent->element, __LINE__, kUnit);
  int64_t count = 0;
  for (xmlNodePtr node = parent->element->children; node; node = node->next) {
    // An element whose name could not be allocated matches nothing.
    if (node->type == XML_ELEMENT_NODE && node->name) count++;
  }
  if (count == 0) return;
  if (count > 0x7FFFFFFF / int64_t(sizeof(Entry))) Throw(kNoMemory, __LINE__, kUnit);
  fEntries = static_cast<Entry*>(NewBlock(uint64_t(count) * sizeof(Entry), __LINE__, kUnit));
  ThrowIfNull(fEntries, __LINE__, kUnit);
  int32_t n = 0;
  for (xmlNodePtr node = parent->element->children; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE || !node->name) continue;
    fEntries[n] = {reinterpret_cast<const char*>(node->name), node, n};
    n++;
  }
  std::sort(fEntries, fEntries + n, [](const Entry& a, const Entry& b) {
    int order = std::strcmp(a.name, b.name);
    return order != 0 ? order < 0 : a.order < b.order;
  });
  // The first of each name stays.
  for (int32_t i = 0; i < n; i++) {
    if (fCount > 0 && std::strcmp(fEntries[fCount - 1].name, fEntries[i].name) == 0) continue;
    fEntries[fCount++] = fEntries[i];
  }
}

CChildIndex::~CChildIndex() { FreeAndNull(&fEntries, __LINE__, kUnit); }

xmlNodePtr CChildIndex::Find(const char* name) const {
  if (!name) return nullptr;
  const Entry* first = fEntries;
  const Entry* end = fEntries + fCount;
  const Entry* found = std::lower_bound(
      first, end, name, [](const Entry& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
  if (found == end || std::strcmp(found->name, name) != 0) return nullptr;
  return found->node;
}

// --- CStorage.

namespace {

// An attribute the store makes: texts for its value, nothing the library
// keeps a record of elsewhere (an ID).
bool PlainAttribute(const xmlAttr* attribute) {
  if (attribute->type != XML_ATTRIBUTE_NODE || attribute->atype == XML_ATTRIBUTE_ID || attribute->_private)
    return false;
  for (const xmlNode* text = attribute->children; text; text = text->next) {
    if (text->type != XML_TEXT_NODE || text->children || text->properties || text->_private) return false;
  }
  return true;
}

// Frees one attribute the store makes as the library does: the
// deregistration hook is called for each node and each string the
// dictionary does not hold is freed.
void FreePlain(xmlAttrPtr attribute, xmlDictPtr dict, StoreState* state, xmlDeregisterNodeFunc hook) {
  auto release = [&](const xmlChar* text) {
    if (text && (!dict || !xmlDictOwns(dict, text))) xmlFree(const_cast<xmlChar*>(text));
  };
  if (hook) hook(reinterpret_cast<xmlNodePtr>(attribute));
  for (xmlNodePtr text = attribute->children; text;) {
    xmlNodePtr after = text->next;
    if (hook) hook(text);
    // A text node of the store's blocks says whose its content is.
    bool ours = CStoreBlocks::Owns(text);
    if (ours && text->extra == kOwnContent)
      xmlFree(text->content);
    else if (!ours || text->extra != kSharedContent)
      release(text->content);
    GiveBlock(state ? &state->spareTexts : nullptr, text, ours);
    text = after;
  }
  // An attribute of the store's blocks has the dictionary's copy of its name.
  bool ours = CStoreBlocks::Owns(attribute);
  if (!ours) release(attribute->name);
  GiveBlock(state ? &state->spareAttributes : nullptr, attribute, ours);
}

// Frees an element's attributes so, when every one of them is one the store
// makes. False, with nothing freed, otherwise.
bool FreePlainAttributes(xmlNodePtr element) {
  for (const xmlAttr* a = element->properties; a; a = a->next)
    if (!PlainAttribute(a)) return false;
  xmlDictPtr dict = element->doc ? element->doc->dict : nullptr;
  StoreState* state = StateOf(element->doc, false);
  xmlDeregisterNodeFunc hook = xmlDeregisterNodeDefaultValue;
  for (xmlAttrPtr a = element->properties; a;) {
    xmlAttrPtr next = a->next;
    FreePlain(a, dict, state, hook);
    a = next;
  }
  element->properties = nullptr;
  return true;
}

// Frees an attribute that NewAttribute made and that no element holds yet.
void FreeMadeAttribute(xmlAttrPtr attribute) {
  if (!CStoreBlocks::Owns(attribute)) {
    xmlFreeProp(attribute);
    return;
  }
  xmlDocPtr doc = attribute->doc;
  FreePlain(attribute, doc ? doc->dict : nullptr, StateOf(doc, false), xmlDeregisterNodeDefaultValue);
}

// The same for every element of a subtree, before the library frees the rest.
void FreeAttributes(xmlNodePtr top) {
  std::vector<xmlNodePtr> pending{top};
  while (!pending.empty()) {
    xmlNodePtr element = pending.back();
    pending.pop_back();
    FreePlainAttributes(element);
    for (xmlNodePtr child = element->children; child; child = child->next)
      if (child->type == XML_ELEMENT_NODE) pending.push_back(child);
  }
}

void FreeDocument(xmlDocPtr document) {
  if (!document) return;
  StoreState* state = StateOf(document, false);
  document->_private = nullptr;
  // The nodes' blocks go last, with the tree.
  std::unique_ptr<CStoreBlocks> blocks;
  if (state) {
    if (state->keptAny) {
      if (xmlNodePtr root = xmlDocGetRootElement(document)) ForgetKept(root);
      if (state->holder) ForgetKept(state->holder);
    }
    if (state->holder) xmlFreeNode(state->holder);
    blocks = std::move(state->blocks);
    delete state;
  }
  try {
    if (xmlNodePtr root = xmlDocGetRootElement(document)) FreeAttributes(root);
  } catch (const std::bad_alloc&) {
    // What was not freed here the library frees.
  }
  xmlFreeDoc(document);
}

bool SaveWithKeptEntries(xmlDocPtr document, const char* path) {
  xmlNodePtr root = xmlDocGetRootElement(document);
  SavedFile file(path);
  if (!file.Opened()) return false;
  bool done = false;
  try {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Sink sink{&text, &file};
    done = (!root || Serialize(root, &sink));
    text.push_back('\n');
    sink.Pass(true);
    done = done && !sink.failed;
  } catch (const std::bad_alloc&) {
    done = false;
  }
  return file.Close() && done;
}

// The tree of the document last saved, kept after its storage is deleted:
// the export half of the conversion reads that file back at once, and takes
// the tree instead of parsing what it was saved as.
CKeptDocument gSaved(FreeDocument);

}  // namespace

CStorage::CStorage(CFile* file, int16_t mode)
    : root(nullptr), document(nullptr), rootStream(nullptr), file(file), mode(mode), fPath(nullptr) {
  const char* path = file ? file->FullPath() : nullptr;
  // A file whose path does not fit names nothing.
  if (path && !*path) Throw(kInvalid, __LINE__, kUnit);
  Open(path);
}

CStorage::CStorage(const std::string& path, int16_t mode)
    : root(nullptr), document(nullptr), rootStream(nullptr), file(nullptr), mode(mode), fPath(nullptr) {
  Open(path.c_str());
}

void CStorage::Open(const char* path) {
  try {
    if (path) {
      fPath = DuplicateString(path);
      ThrowIfNull(fPath, __LINE__, kUnit);
    }
    // Whatever tree was kept goes now, unless it is this file's.
    xmlDocPtr saved = nullptr;
    if (mode == 1)
      gSaved.Forget();
    else
      saved = gSaved.Take(path, nullptr);
    if (saved) {
      document = saved;
      // Read from now on: a kept entry that a reader takes is given back to
      // its text when the reader is done with it.
      if (StoreState* state = StateOf(document, false)) state->reading = true;
      root = xmlDocGetRootElement(document);
      ThrowIfNull(root, __LINE__, kUnit);
    } else if (!path || mode == 1) {
      document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
      ThrowIfNull(document, __LINE__, kUnit);
      // Element and attribute names repeat in every entry: they are kept once.
      document->dict = xmlDictCreate();
      ThrowIfNull(document->dict, __LINE__, kUnit);
      root = xmlNewDocNode(document, nullptr, reinterpret_cast<const xmlChar*>("Root_Storage"), nullptr);
      ThrowIfNull(root, __LINE__, kUnit);
      xmlDocSetRootElement(document, root);
    } else {
      // Our own document: a picture's text may pass the parser's default limit.
      ResetXmlFailure();
      document = xmlReadFile(path, nullptr, XML_PARSE_HUGE);
      ThrowIfXmlFailed();
      ThrowIfNull(document, __LINE__, kUnit);
      root = xmlDocGetRootElement(document);
      ThrowIfNull(root, __LINE__, kUnit);
    }
    rootStream = new CStream(nullptr, nullptr, 0);
    rootStream->element = root;
  } catch (...) {
    FreeDocument(document);
    FreeAndNull(&fPath, __LINE__, kUnit);
    throw;
  }
}

CStorage::~CStorage() {
  Save();
  if (fSaved && document && fPath && gSaved.Keep(fPath, nullptr, document)) document = nullptr;
  FreeDocument(document);
  document = nullptr;
  root = nullptr;
  Dispose(&rootStream);
  FreeAndNull(&fPath, __LINE__, kUnit);
}

CStream* CStorage::GetRootStream() { return rootStream; }

void CStorage::DontSave() { mode = 0; }

int16_t CStorage::Save() {
  if (!document || !fPath || mode != 1) return 0;
  mode = 0;
  // A document of one element, as the store makes it, is written here, kept
  // entries as they are and the rest as the library saves it; any other as
  // the library saves it.
  xmlNodePtr top = xmlDocGetRootElement(document);
  bool own = top && document->children == top && !top->next && !top->prev && !document->intSubset &&
             document->standalone < 0;
  if (own) {
    if (!SaveWithKeptEntries(document, fPath)) return kSaveFailed;
  } else if (xmlSaveFileEnc(fPath, document, "UTF-8") < 0) {
    return kSaveFailed;
  }
  fSaved = true;
  return 0;
}
