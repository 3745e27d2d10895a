// The RTF target's frame: the syntax writer with its two targets and the text
// encoding, the story buffers, the exporter, the special characters, the note
// groups and bookmarks. The formats of runs and paragraphs and the font,
// colour and author tables are in OL_RTF_exp_format.cpp.
#include "translators/OL_RTF_exp.h"

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OShapeText.h"
#include "model/OStory.h"
#include "platform/kernel.h"

static const char kUnit[] = "OL_RTF(exp)";

CRTFExporter* gRTFExporter = nullptr;

namespace {

// Appends text at *length when it fits with its NUL; false when it does not.
bool AppendPiece(char* output, uint32_t capacity, int16_t* length, const char* piece) {
  size_t n = std::strlen(piece);
  if (uint32_t(*length) + n >= capacity) return false;
  std::memcpy(output + *length, piece, n + 1);
  *length = int16_t(*length + n);
  return true;
}

// Holds a heap text and frees it, also when a write fails.
struct HeapText {
  char* text = nullptr;
  ~HeapText() { FreeAndNull(&text, __LINE__, kUnit); }
  const char* Get() const { return text ? text : ""; }
};

// The length of a text within its field's width.
size_t FieldLength(const char* text, size_t width) { return strnlen(text, width); }

struct UnitWord {
  UniChar unit;
  const char* word;
};

// Words of the characters that RTF names, for units the code page takes as one byte.
constexpr UnitWord kCharacterWords[] = {
    {0x2018, "\\lquote "}, {0x2019, "\\rquote "}, {0x201C, "\\ldblquote "}, {0x201D, "\\rdblquote "},
    {0x2022, "\\bullet "}, {0x2013, "\\endash "}, {0x2014, "\\emdash "},    {0x00A0, "\\~"},
};

struct LanguageCharset {
  int16_t language;
  int16_t charset;
};

constexpr LanguageCharset kLanguageCharsets[] = {
    {0x1D, 238},  {0x401, 178}, {0x404, 136}, {0x408, 161}, {0x40D, 177},
    {0x411, 128}, {0x412, 129}, {0x419, 204}, {0x41E, 222}, {0x804, 134},
};

// Words of the special characters that take a blank after them.
struct ItemWord {
  UniChar unit;
  const char* word;
};

// Each unit once; the paragraph end, the most frequent, first.
constexpr ItemWord kItemWords[] = {
    {kParagraphEndItem, "\r\n\\par"}, {kFootnoteMarkItem, "\\chftn"},
    {kEndnoteMarkItem, "\\chftn"},    {kLineBreakItem, "\\line"},
    {kColumnBreakItem, "\\column"},   {kPageBreakItem, "\\page"},
    {kSectionBreakItem, "\\sect"},    {kTabItem, "\\tab"},
};

constexpr ItemWord kSpecialKindWords[] = {
    {kSpecialDate, "\\chdate"},
    {kSpecialTime, "\\chtime"},
    {kSpecialPageNumber, "\\chpgn"},
    {kSpecialSectionNumber, "\\sectnum"},
};

bool IsBreakItem(UniChar c) {
  return c == kPageBreakItem || c == kSectionBreakItem || c == kParagraphEndItem || c == kCellEndItem;
}

// Right-to-left runs exchange the bracket pairs and simplify two Hebrew forms.
UniChar Mirrored(UniChar c) {
  switch (c) {
    case 0x28:
      return 0x29;
    case 0x29:
      return 0x28;
    case 0x3C:
      return 0x3E;
    case 0x3E:
      return 0x3C;
    case 0x5B:
      return 0x5D;
    case 0x5D:
      return 0x5B;
    case 0x7B:
      return 0x7D;
    case 0x7D:
      return 0x7B;
    case 0xFB2A:
    case 0xFB2B:
      return 0x05E9;
    case 0xFB35:
    case 0xFB4B:
      return 0x05D5;
    default:
      return c;
  }
}

// Disposes every extruder of a pointer list, then the list.
template <typename T>
void DisposeStories(T** list) {
  if (!*list) return;
  for (int32_t i = 1; i <= (*list)->GetCount(); i++) {
    CRTFExtruder* story = PointerAt<CRTFExtruder>(*list, i);
    Dispose(&story);
  }
  Dispose(list);
}

// A new, empty list of held stories.
template <typename List>
List* NewStoryList() {
  return new (std::nothrow) List();
}
template <>
CArray* NewStoryList<CArray>() {
  return new (std::nothrow) CArray(0, kPointerSize);
}

}  // namespace

// --- CRTFUnicode.

CRTFUnicode::CRTFUnicode(TextEncoding encoding) : CUnicode(encoding, kFromUnicode) {}

int16_t CRTFUnicode::ByteToRTF(uint8_t byte, char* output, uint32_t capacity) {
  static const char kHex[] = "0123456789abcdef";
  if (capacity <= 4) {
    if (capacity < 2) {
      if (capacity == 1) output[0] = 0;
      return 0;
    }
    output[0] = char(byte);
    output[1] = 0;
    return 1;
  }
  output[0] = '\\';
  output[1] = '\'';
  output[2] = kHex[byte >> 4];
  output[3] = kHex[byte & 0xF];
  output[4] = 0;
  return 4;
}

int16_t CRTFUnicode::UnicodeToRTF(uint16_t unit, char* output, uint32_t capacity, int16_t fallbackCount) {
  char text[32];
  int n = 0;
  if (fallbackCount != 0) n = std::snprintf(text, sizeof text, "\\uc%04d", int(fallbackCount));
  n += std::snprintf(text + n, sizeof text - size_t(n), "\\u%u", unsigned(unit));
  if (capacity == 0) return 0;
  if (uint32_t(n) >= capacity) {
    output[0] = 0;
    return 0;
  }
  std::memcpy(output, text, size_t(n) + 1);
  return int16_t(n);
}

int16_t CRTFUnicode::CharToRTF(const UniChar* unit, int32_t byteLength, char* output, uint32_t capacity,
                               int16_t* state) {
  if (capacity == 0) return 0;
  output[0] = 0;
  uint8_t converted[256];
  int32_t n = Convert(unit, byteLength, converted, sizeof converted);
  if (n < 0) n = 0;
  const UniChar u = *unit;
  int16_t length = 0;
  bool fits = true;

  // \u of the unit for k fallback bytes; \uc only when the count in force changes.
  auto unicode = [&](int16_t k) {
    int16_t written = UnicodeToRTF(u, output, capacity, k == *state ? 0 : k);
    if (written == 0) {
      fits = false;
      return;
    }
    *state = k;
    length = written;
  };
  auto piece = [&](const char* text) {
    if (fits && !AppendPiece(output, capacity, &length, text)) fits = false;
  };
  auto byte = [&](uint8_t b) {
    if (!fits) return;
    int16_t written = ByteToRTF(b, output + length, capacity - uint32_t(length));
    if (written == 0) fits = false;
    length = int16_t(length + written);
  };

  if (n == 0) {
    if (u >= 0xF000 && u <= 0xF0FF) {
      byte(uint8_t(u & 0xFF));
    } else if (u == 0x2002 || u == 0x2003) {
      unicode(1);
      piece("\\'5f");
    } else if (u == 0x2005) {
      unicode(1);
      piece("\\'20");
    } else if (u >= 0x2004 && u <= 0x2009) {
      piece("\\'20");
    } else {
      unicode(1);
      piece("\\'5f");
    }
  } else if (n == 1) {
    const uint8_t b = converted[0];
    const char* word = nullptr;
    for (const UnitWord& w : kCharacterWords)
      if (w.unit == u) word = w.word;
    // The plain rows take a byte only when it is the unit itself.
    if (b == 0x09 && u == 0x09) {
      piece("\\tab ");
    } else if ((b == '\\' || b == '{' || b == '}') && u == b) {
      char escaped[3] = {'\\', char(b), 0};
      piece(escaped);
    } else if (word) {
      piece(word);
    } else if (b >= 0x20 && b <= 0x7F && u == b) {
      char plain[2] = {char(b), 0};
      piece(plain);
    } else {
      unicode(1);
      byte(b);
    }
  } else {
    unicode(int16_t(n));
    for (int32_t i = 0; i < n; i++) byte(converted[i]);
  }

  if (!fits) length = 0;
  if (length == 0 && n != 0 && uint32_t(n) < capacity) {
    std::memcpy(output, converted, size_t(n));
    length = int16_t(n);
  }
  output[length] = 0;
  return length;
}

// --- CRTFName.

CRTFName::CRTFName(const char* utf8, size_t length, int16_t semicolonEnds) : text(nullptr) {
  if (utf8) Escape(utf8, FieldLength(utf8, length), semicolonEnds);
}

CRTFName::CRTFName(const UniChar* units, int32_t count, int16_t semicolonEnds) : text(nullptr) {
  if (!units || count <= 0) return;
  // Three bytes at most per unit; a pair of units makes four. The converter
  // takes a character only while six bytes are left, so five more follow.
  HeapText utf8;
  size_t room = size_t(count) * 3 + 6;
  utf8.text = static_cast<char*>(NewBlock(room, __LINE__, kUnit));
  ThrowIfNull(utf8.text, __LINE__, kUnit);
  size_t made = 0;
  int32_t done = 0;
  while (done < count) {
    int32_t out = int32_t(room - 1 - made);
    int32_t in = (count - done) * 2;
    int32_t result = Utf16ToUtf8(utf8.text + made, &out, units + done, &in);
    made += size_t(out);
    done += in / 2;
    if (result != -2) break;
    // A unit that is no character stands as U+FFFD.
    if (made + 3 < room) {
      std::memcpy(utf8.text + made, "\xEF\xBF\xBD", 3);
      made += 3;
    }
    done++;
  }
  utf8.text[made] = 0;
  Escape(utf8.text, made, semicolonEnds);
}

CRTFName::~CRTFName() { FreeAndNull(&text, __LINE__, kUnit); }

void CRTFName::Escape(const char* utf8, size_t length, int16_t semicolonEnds) {
  if (length == 0) return;
  AppendEscapedText(&text, utf8, length);
  if (!semicolonEnds || !text || !std::strchr(text, ';')) return;
  HeapText escaped;
  char piece[2] = {0, 0};
  for (const char* p = text; *p; p++) {
    if (*p == ';') {
      AppendShapeText(&escaped.text, "\\'3b");
      continue;
    }
    piece[0] = *p;
    AppendShapeText(&escaped.text, piece);
  }
  FreeAndNull(&text, __LINE__, kUnit);
  text = escaped.text;
  escaped.text = nullptr;
}

// --- CRTFFile.

CRTFFile::CRTFFile(ParamBlock* block, CFile* outputFile)
    : paramBlock(block), output(outputFile), body(nullptr), target(kRTFBody), rowCounter(0) {
  openGroups[0] = openGroups[1] = 0;
  escapePending[0] = escapePending[1] = 0;
  const uint32_t access = GENERIC_READ | GENERIC_WRITE;
  body = new (std::nothrow)
      CFile(MakeTypeCode('t', 'e', 'm', 'p'), MakeTypeCode('Q', 'b', 'r', 'w'), 1, 0, access, access);
  ThrowIfNull(body, __LINE__, kUnit);
  try {
    // The writers hand over a few bytes at a time: they reach the files in
    // blocks, and the body's first block stays in memory, so that a small
    // document's body makes no file at all.
    ThrowIfError(body->HoldUntilFull(), __LINE__, kUnit);
    if (output) output->GatherWrites();
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    body->Delete();
    Dispose(&body);
    throw;
  }
}

CRTFFile::~CRTFFile() {
  Release(&lastRule);
  for (CRTFSharedForm*& last : lastForms) Release(&last);
  Release(&paragraphMemo.record);
  Release(&pairMemo.record);
  Release(&pairForm);
  for (RTFHeaderMemo<CRTFSharedForm>& memo : runMemos) Release(&memo.record);
  Dispose(&listFlow);
  // The body holds the document's text: it does not outlive the writer.
  if (body) body->Delete();
  Dispose(&body);
}

const char* CRTFFile::FormatNumber(int16_t value) {
  static char text[8];
  if (value == -1)
    text[0] = 0;
  else
    std::snprintf(text, sizeof text, "%d", int(value));
  return text;
}

namespace {

// The text of a format whose conversions are only "%d", "%s" and "%%", as
// the C library formats it, into buffer (room bytes). The length, or -1 for
// any other conversion or a text that does not fit, which the library is
// left to format.
int FormatPlain(char* buffer, int room, const char* format, va_list args) {
  int n = 0;
  auto put = [&](const char* text, size_t length) {
    if (length >= size_t(room - n)) return false;
    std::memcpy(buffer + n, text, length);
    n += int(length);
    return true;
  };
  for (const char* c = format; *c;) {
    const char* percent = std::strchr(c, '%');
    size_t plain = percent ? size_t(percent - c) : std::strlen(c);
    if (!put(c, plain)) return -1;
    if (!percent) break;
    char number[16];
    switch (percent[1]) {
      case 'd':
        NumberToText(number, va_arg(args, int), 10, '0', 0);
        if (!put(number, std::strlen(number))) return -1;
        break;
      case 's': {
        const char* text = va_arg(args, const char*);
        if (!text || !put(text, std::strlen(text))) return -1;
        break;
      }
      case '%':
        if (!put("%", 1)) return -1;
        break;
      default:
        return -1;
    }
    c = percent + 2;
  }
  buffer[n] = 0;
  return n;
}

}  // namespace

void CRTFFile::Write(const char* format, ...) {
  char buffer[kRTFFormatRoom];
  va_list args;
  va_start(args, format);
  int plain = FormatPlain(buffer, sizeof buffer, format, args);
  va_end(args);
  if (plain >= 0) {
    WriteBytes(buffer, plain);
    return;
  }
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) Throw(kInvalid, __LINE__, kUnit);
  if (n < kRTFFormatRoom) {
    WriteBytes(buffer, n);
    return;
  }
  // Longer texts are formatted again into a block of their size.
  HeapText whole;
  whole.text = static_cast<char*>(NewBlock(uint64_t(n) + 1, __LINE__, kUnit));
  ThrowIfNull(whole.text, __LINE__, kUnit);
  va_start(args, format);
  std::vsnprintf(whole.text, size_t(n) + 1, format, args);
  va_end(args);
  WriteBytes(whole.text, n);
}

void CRTFFile::WriteText(const UniChar* units, int32_t count, int32_t encoding) {
  if (!units || count <= 0) return;
  CRTFUnicode converter{TextEncoding(encoding)};
  // Each call writes one run group, in which the count of the opening line holds.
  // The units' RTF is gathered and written a block at a time, not unit by unit.
  int16_t state = 1;
  char rtf[256];
  char block[kRTFTextBlock];
  int32_t gathered = 0;
  for (int32_t i = 0; i < count; i++) {
    int16_t n = converter.CharToRTF(units + i, 2, rtf, sizeof rtf, &state);
    if (n <= 0) continue;
    if (gathered + n > int32_t(sizeof block)) {
      WriteBytes(block, gathered);
      gathered = 0;
    }
    std::memcpy(block + gathered, rtf, size_t(n));
    gathered += n;
  }
  if (gathered > 0) WriteBytes(block, gathered);
}

void CRTFFile::WriteBytes(const void* bytes, int32_t count) {
  CFile* file = target == kRTFOutput ? output : body;
  if (!file) Throw(kNotOpen, __LINE__, kUnit);
  if (count <= 0) return;
  ThrowIfError(file->WriteGathered(bytes, uint32_t(count)), __LINE__, kUnit);
  CountGroups(static_cast<const char*>(bytes), count);
  if (captured) {
    try {
      captured->append(static_cast<const char*>(bytes), size_t(count));
    } catch (const std::bad_alloc&) {
      Throw(kNoMemory, __LINE__, kUnit);
    }
  }
}

namespace {

// The bytes that move the group count: the backslash and the two braces.
constexpr auto kGroupBytes = [] {
  std::array<bool, 256> table{};
  table[uint8_t('\\')] = table[uint8_t('{')] = table[uint8_t('}')] = true;
  return table;
}();

// The group count and escape state after bytes, from groups and escaped.
void CountGroupBytes(const char* bytes, int32_t count, int32_t* groups, int16_t* escaped) {
  int32_t open = *groups;
  int16_t pending = *escaped;
  int32_t i = 0;
  if (pending && count > 0) {
    pending = 0;
    i = 1;
  }
  while (i < count) {
    const char c = bytes[i++];
    if (!kGroupBytes[uint8_t(c)]) continue;
    if (c == '{') {
      open++;
    } else if (c == '}') {
      open--;
    } else if (i < count) {
      i++;  // the escaped byte
    } else {
      pending = 1;
    }
  }
  *groups = open;
  *escaped = pending;
}

}  // namespace

void CRTFFile::CountGroups(const char* bytes, int32_t count) {
  const int which = target == kRTFOutput ? 1 : 0;
  CountGroupBytes(bytes, count, &openGroups[which], &escapePending[which]);
}

void CRTFFile::WriteCounted(const char* bytes, int32_t count, int32_t groups, int16_t escapeAfter) {
  const int which = target == kRTFOutput ? 1 : 0;
  CFile* file = which == 1 ? output : body;
  if (escapePending[which] || !file || count <= 0 || captured) {
    WriteBytes(bytes, count);
    return;
  }
  ThrowIfError(file->WriteGathered(bytes, uint32_t(count)), __LINE__, kUnit);
  openGroups[which] += groups;
  escapePending[which] = escapeAfter;
}

template <typename Shared, typename Writer>
void CRTFFile::WriteRemembered(RTFHeaderMemo<Shared>* memos, int16_t count, Shared* shared, Writer write) {
  for (int16_t found = 0; found < count && memos[found].record; found++) {
    if (memos[found].record != shared) continue;
    // Moved to the front, text and all.
    for (int16_t i = found; i > 0; i--) std::swap(memos[i], memos[i - 1]);
    const RTFHeaderMemo<Shared>& memo = memos[0];
    WriteCounted(memo.text.data(), int32_t(memo.text.size()), memo.groups, memo.escapeAfter);
    return;
  }
  std::string text;
  captured = &text;
  ScopeExit stop([&] { captured = nullptr; });
  write();
  captured = nullptr;
  Release(&memos[count - 1].record);
  for (int16_t i = int16_t(count - 1); i > 0; i--) std::swap(memos[i], memos[i - 1]);
  RTFHeaderMemo<Shared>& memo = memos[0];
  memo.record = Hold(shared);
  memo.text = std::move(text);
  memo.groups = 0;
  memo.escapeAfter = 0;
  CountGroupBytes(memo.text.data(), int32_t(memo.text.size()), &memo.groups, &memo.escapeAfter);
}

void CRTFFile::WriteParagraphHeader(CRTFSharedRule* shared) {
  const Rule* rule = &shared->rule;
  if (rule->level.ls != 0) {
    WriteParagraphProperties(rule, 0);
    return;
  }
  WriteRemembered(&paragraphMemo, 1, shared, [&] { WriteParagraphProperties(rule, 0); });
}

void CRTFFile::WriteRunHeader(CRTFSharedForm* shared) {
  const Form* form = &shared->form;
  if (form->picData) {
    WriteCharacterProperties(form, 0);
    return;
  }
  WriteRemembered(runMemos, kRTFRecentForms, shared, [&] { WriteCharacterProperties(form, 0); });
}

void CRTFFile::WriteHeaders(CRTFSharedRule* rule, CRTFSharedForm* form) {
  // Each kept text is that of the memo's record, so while both memos are
  // first and the pair is the same, the pair's text is what they would write.
  const bool kept = paragraphMemo.record == rule && runMemos[0].record == form;
  if (kept && pairMemo.record == rule && pairForm == form) {
    WriteCounted(pairMemo.text.data(), int32_t(pairMemo.text.size()), pairMemo.groups, pairMemo.escapeAfter);
    return;
  }
  WriteParagraphHeader(rule);
  WriteRunHeader(form);
  if (paragraphMemo.record != rule || runMemos[0].record != form) return;
  Release(&pairMemo.record);
  Release(&pairForm);
  try {
    pairMemo.text.assign(paragraphMemo.text).append(runMemos[0].text);
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  pairMemo.groups = 0;
  pairMemo.escapeAfter = 0;
  CountGroupBytes(pairMemo.text.data(), int32_t(pairMemo.text.size()), &pairMemo.groups,
                  &pairMemo.escapeAfter);
  pairMemo.record = Hold(rule);
  pairForm = Hold(form);
}

void CRTFFile::WriteHeaderStart() {
  target = kRTFOutput;
  Write("{\\rtf1\\ansi\\uc%d\\deff0\\deflang%d\r\n", 1, int(GetHintLanguage(&paramBlock->form)));
}

void CRTFFile::WriteDocumentEnd() {
  ReservedHook26();
  Write("}\r\n");
  // The output's last bytes are written here, where a failure still fails the document.
  ThrowIfError(output->Flush(), __LINE__, kUnit);
}

void CRTFFile::CopyBody() {
  if (!output || !body) Throw(kNotOpen, __LINE__, kUnit);
  const uint8_t* held = nullptr;
  uint32_t heldCount = 0;
  if (body->Held(&held, &heldCount)) {
    // A body that never passed its block is in memory still.
    if (heldCount > 0) ThrowIfError(output->Write(held, heldCount, 1, 0), __LINE__, kUnit);
  } else {
    auto* block = static_cast<uint8_t*>(NewBlock(kRTFCopyBlock, __LINE__, kUnit));
    ThrowIfNull(block, __LINE__, kUnit);
    ScopeExit release([&] { FreeBlock(block); });
    try {
      uint32_t size = 0;
      ThrowIfError(body->GetSize(&size), __LINE__, kUnit);
      ThrowIfError(body->Seek(0, 0), __LINE__, kUnit);
      do {
        uint32_t n = size < uint32_t(kRTFCopyBlock) ? size : uint32_t(kRTFCopyBlock);
        ThrowIfError(body->Read(block, n, 1, 0), __LINE__, kUnit);
        ThrowIfError(output->Write(block, n, 1, 0), __LINE__, kUnit);
        size -= n;
      } while (size > 0);
    } catch (const CFail& fail) {
      CFail::Trace(fail);
      throw;
    }
  }
  openGroups[1] += openGroups[0];
  openGroups[0] = 0;
}

void CRTFFile::WriteBookmark(const UniChar* name, int16_t length, int16_t kind) {
  if (!name || length < 1) return;
  if (kind != kBookmarkStart && kind != kBookmarkEnd) return;
  CRTFName text(name, length, 0);
  if (kind == kBookmarkStart)
    Write("{\\*\\bkmkstart %s}", text.Text());
  else
    Write("{\\*\\bkmkend %s}", text.Text());
}

void CRTFFile::ReservedHook26() {}

int16_t CRTFFile::OpenNoteGroup(int16_t storyKind) {
  switch (storyKind) {
    case kCommentStory:
      Write("\\chatn");
      Write("{\\%s ", "*\\annotation");
      return 1;
    case kFootnoteStory:
      Write("{\\%s ", "footnote");
      return 1;
    case kEndnoteStory:
      Write("{\\%s ", "footnote\\ftnalt");
      return 1;
    default:
      return 0;
  }
}

void CRTFFile::CloseNoteGroup() { Write("}\r\n"); }

void CRTFFile::ReservedHook30() {}

void CRTFFile::CloseIfPending(int16_t fieldDepth, int16_t* fieldOpen) {
  if (fieldDepth != 0 && *fieldOpen != 0) {
    *fieldOpen = 0;
    return;
  }
  WriteCounted("}", 1, -1, 0);
}

int16_t CRTFFile::CharsetOfLanguage(int16_t language, int16_t) {
  for (const LanguageCharset& row : kLanguageCharsets)
    if (row.language == language) return row.charset;
  return 0;
}

int16_t CRTFFile::WriteSpecialCharacter(UniChar unit, const Form* form, const Rule* rule,
                                        RTFFieldNesting* nesting) {
  const char* word = nullptr;
  switch (unit) {
    case kPictureItem:
      if (form->picData) WritePictureObject(form->picData);
      return 0;
    case kGraphicItem:
      return 0;
    case kCommentReferenceItem:
      if (gRTFExporter) gRTFExporter->WriteNextComment();
      return 0;
    case kCellEndItem:
      if (rule->lastCellOfRow == 1)
        word = "\\row";
      else if (rule->cellOfRow == 1)
        word = "\\cell";
      else
        return 1;
      break;
    case kFieldEndItem:
      // An end with no field open writes nothing; the result count never
      // exceeds the fields open.
      if (nesting->fieldDepth < 1) {
        nesting->resultDepth = 0;
        nesting->resultOpen = 0;
        return 0;
      }
      Write("}}}");
      nesting->fieldDepth = int16_t(nesting->fieldDepth - 1);
      if (nesting->resultDepth > nesting->fieldDepth) nesting->resultDepth = nesting->fieldDepth;
      nesting->resultOpen = 0;
      return 3;
    case kNonBreakingHyphenItem:
      Write("\\_");
      return 2;
    case kOptionalHyphenItem:
      Write("\\-");
      return 2;
    case kFieldBeginItem: {
      nesting->fieldDepth = int16_t(nesting->fieldDepth + 1);
      nesting->fieldOpen = 1;
      const bool dirty = form->field.dirty != 0, locked = form->field.locked != 0;
      const char* begin = dirty && locked ? "{\\field\\flddirty\\fldlock{\\*\\fldinst"
                          : dirty         ? "{\\field\\flddirty{\\*\\fldinst"
                          : locked        ? "{\\field\\fldlock{\\*\\fldinst"
                                          : "{\\field{\\*\\fldinst";
      Write("%s", begin);
      Write(" ");
      WriteFormFieldGroup(form);
      return int16_t(std::strlen(begin));
    }
    case kFieldSeparatorItem:
      if (nesting->fieldDepth < 1) return 0;
      word = "}}{\\fldrslt ";
      Write("%s", word);
      nesting->resultDepth = int16_t(nesting->resultDepth + 1);
      nesting->fieldOpen = 1;
      return int16_t(std::strlen(word));
    case kFootnoteReferenceItem:
    case kEndnoteReferenceItem:
      if (form->txtData != kSuppressReferenceMark) Write("\\chftn ");
      if (gRTFExporter) {
        if (unit == kFootnoteReferenceItem)
          gRTFExporter->WriteNextFootnote();
        else
          gRTFExporter->WriteNextEndnote();
      }
      return 0;
    case kSpecialCharItem: {
      const int32_t kind = form->txtData & 0xFF;
      for (const ItemWord& w : kSpecialKindWords)
        if (w.unit == kind) word = w.word;
      if (word) break;
      if (kind == kCommentRangeStart || kind == kCommentRangeEnd) {
        if (form->revision.id != kNoCommentId)
          Write(kind == kCommentRangeStart ? "{\\*\\atrfstart %d}" : "{\\*\\atrfend %d}",
                int(form->revision.id));
      } else if (kind == kCommentMark) {
        WriteCommentMark(form);
      } else {
        WriteSimpleField(int16_t(kind));
      }
      return 0;
    }
    default:
      // The table's items are none of the cases above.
      for (const ItemWord& w : kItemWords) {
        if (w.unit != unit) continue;
        word = w.word;
        break;
      }
      break;
  }
  if (!word) return 1;
  // The word and its blank in one write; every word of the tables is short,
  // and its backslashes escape letters, so that it moves no group count.
  const size_t length = std::strlen(word);
  char text[16];
  if (length + 1 > sizeof text) {
    WriteBytes(word, int32_t(length));
    WriteBytes(" ", 1);
    return int16_t(length);
  }
  std::memcpy(text, word, length);
  text[length] = ' ';
  WriteCounted(text, int32_t(length + 1), 0, 0);
  return int16_t(length);
}

void CRTFFile::WriteCommentMark(const Form* form) {
  if (form->revision.date != 0) Write("{\\*\\atndate %d}", int(form->revision.date));
  if (form->revision.author <= 0 || !paramBlock->authors) return;
  const char* author = paramBlock->authors->Get(form->revision.author);
  if (!author) return;
  CRTFName name(author, std::strlen(author), 0);
  Write("{\\*\\atnauthor %s}", name.Text());
}

void CRTFFile::WriteFormFieldGroup(const Form* form) {
  const FFData& ff = form->ffData;
  HeapText group;
  auto add = [&](const char* piece) { AppendShapeText(&group.text, piece); };
  // A text of the document, escaped, inside its own destination.
  auto addText = [&](const char* destination, const char* value, size_t width) {
    size_t length = FieldLength(value, width);
    if (length == 0) return;
    CRTFName name(value, length, 0);
    add(destination);
    add(name.Text());
    add("}");
  };
  // A control word whose parameter is a text of the document: only a number.
  auto addNumber = [&](const char* controlWord, const char* value, size_t width) {
    size_t length = FieldLength(value, width);
    if (length == 0 || !IsShapeNumber(value, length)) return;
    char number[16] = {};
    std::memcpy(number, value, length < sizeof number - 1 ? length : sizeof number - 1);
    add(controlWord);
    add(number);
  };
  // The field's type, its recalculation and its name.
  auto head = [&](const char* type) {
    add("{\\*\\formfield{\\fftype");
    add(type);
    if (ff.calcOnExit != 0) add("\\ffrecalc1");
    addText("{\\*\\ffname ", ff.name, sizeof ff.name);
  };
  char number[24];
  switch (form->fieldType) {
    case 3:
      head("1");
      addNumber("\\ffhps", ff.cb_checkBoxSize, sizeof ff.cb_checkBoxSize);
      add(ff.cb_checkBoxSizeAuto != 0 ? "\\ffsize0" : "\\ffsize1");
      add("}}");
      break;
    case 4:
      head("0");
      addText("{\\*\\ffdeftext ", ff.ti_defaultText, sizeof ff.ti_defaultText);
      addText("{\\*\\ffformat ", ff.ti_format, sizeof ff.ti_format);
      addNumber("\\ffmaxlen", ff.ti_maxLength, sizeof ff.ti_maxLength);
      std::snprintf(number, sizeof number, "\\fftypetxt%d", int(ff.ti_type));
      add(number);
      add("}}");
      break;
    case 5:
      head("2");
      if (ff.dd_listEntryNum > 0) {
        std::snprintf(number, sizeof number, "\\ffdefres%d", int(ff.dd_defaultIndex));
        add(number);
        add("\\ffhaslistbox1");
        const int16_t entries =
            ff.dd_listEntryNum < kMaxDropDownEntries ? ff.dd_listEntryNum : kMaxDropDownEntries;
        for (int16_t i = 0; i < entries; i++) {
          // An empty entry keeps its place in the list.
          size_t length = FieldLength(ff.dd_listEntry[i], sizeof ff.dd_listEntry[i]);
          CRTFName name(ff.dd_listEntry[i], length, 0);
          add("{\\*\\ffl ");
          add(name.Text());
          add("}");
        }
      }
      add("}}");
      break;
    default:
      return;
  }
  WriteBytes(group.Get(), int32_t(std::strlen(group.Get())));
}

int16_t CRTFFile::IsFirstIndex(const Rows*, int32_t index) { return index == 0 ? 1 : 0; }

int16_t CRTFFile::IsFirstIndexB(const Rows*, int32_t index) { return index == 0 ? 1 : 0; }

int16_t CRTFFile::IsLastRow(const Rows*, int32_t index) {
  return index == paramBlock->tableRowCount - 1 ? 1 : 0;
}

int16_t CRTFFile::IsLastCell(const Rows* rows, int32_t index) { return index == rows->rows - 1 ? 1 : 0; }

// --- Shared formats and CRTFBuffer.

CRTFSharedForm::CRTFSharedForm(const Form* source) : holders(0) {
  std::memset(static_cast<void*>(&form), 0, sizeof form);
  DuplicateForm(&form, source);
}

CRTFSharedForm::~CRTFSharedForm() { ReleaseForm(&form); }

CRTFSharedRule::CRTFSharedRule(const Rule* source) : holders(0) { DuplicateRule(&rule, source); }

CRTFSharedRule::~CRTFSharedRule() { ReleaseRule(&rule); }

CRTFBuffer::CRTFBuffer(int16_t reversedFlag, CRTFSharedForm* sharedForm, CRTFSharedRule* sharedRule)
    : form(Hold(sharedForm)), rule(Hold(sharedRule)), length(0), reversed(reversedFlag), run(0) {}

CRTFBuffer::~CRTFBuffer() {
  Release(&form);
  Release(&rule);
}

int16_t CRTFBuffer::GetLength() { return length; }
Form* CRTFBuffer::GetForm() { return &form->form; }
Rule* CRTFBuffer::GetRule() { return &rule->rule; }
int16_t CRTFBuffer::IsReversed() { return reversed; }
CPicture* CRTFBuffer::GetPicture() { return form->form.picData; }
UniChar* CRTFBuffer::GetText() { return text.data(); }

void CRTFBuffer::AppendUnit(UniChar unit) {
  if (length >= kRTFBufferUnits) return;
  try {
    text.push_back(unit);
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  length++;
}

void CRTFBuffer::SetLastUnit(UniChar unit) {
  if (length > 0) text[length - 1] = unit;
}

void CRTFBuffer::Empty() {
  Release(&form);
  Release(&rule);
  length = 0;
  reversed = 0;
  text.clear();
  run = 0;
}

void CRTFBuffer::Refill(int16_t reversedFlag, CRTFSharedForm* sharedForm, CRTFSharedRule* sharedRule) {
  Empty();
  form = Hold(sharedForm);
  rule = Hold(sharedRule);
  reversed = reversedFlag;
}

// --- CRTFStack.

CRTFStack::CRTFStack() : depth(0), overflow(0) {}

void CRTFStack::Push(int16_t value) {
  if (depth >= kRTFStackLevels) {
    overflow++;
    return;
  }
  try {
    if (size_t(depth) == levels.size()) levels.push_back(value);
    levels[depth] = value;
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  depth++;
}

int16_t CRTFStack::Pop() {
  if (overflow > 0) {
    // A level that did not fit was not kept: the top kept one stands for it.
    overflow--;
    return depth > 0 ? levels[depth - 1] : 0;
  }
  if (depth == 0) return 0;
  return levels[--depth];
}

// --- CRTFExtruder.

CRTFExtruder::CRTFExtruder(CRTFFile* file, ParamBlock* block)
    : paramBlock(block),
      current(nullptr),
      embeddings(nullptr),
      rtfFile(file),
      buffers(nullptr),
      pending(0),
      groupOpen(0),
      storyKind(block->request),
      inCell(0),
      sectionPending(0),
      sectionBreak(0),
      level(0),
      bufferNumber(0),
      charNumber(0),
      runCount(0),
      recentForms(),
      recentRule(nullptr) {
  buffers = new (std::nothrow) CArray(0, kPointerSize);
  embeddings = new (std::nothrow) CRTFStack();
  if (!buffers || !embeddings) {
    Dispose(&buffers);
    Dispose(&embeddings);
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

CRTFExtruder::~CRTFExtruder() {
  if (groupOpen == 1) {
    // A story whose writing was cut short; its failure has been reported.
    try {
      groupOpen = 0;
      rtfFile->CloseNoteGroup();
    } catch (const CFail& fail) {
      CFail::Trace(fail);
    }
  }
  for (int32_t i = 1; i <= buffers->GetCount(); i++) {
    CRTFBuffer* buffer = PointerAt<CRTFBuffer>(buffers, i);
    Dispose(&buffer);
  }
  Dispose(&buffers);
  Dispose(&embeddings);
  for (CRTFBuffer*& spare : spares) Dispose(&spare);
  for (CRTFSharedForm*& recent : recentForms) Release(&recent);
  Release(&recentRule);
  Rest();
}

CRTFExtruder::WorkingFormats& CRTFExtruder::Working() {
  if (!working) {
    working.reset(new (std::nothrow) WorkingFormats);
    ThrowIfNull(working.get(), __LINE__, kUnit);
    std::memset(static_cast<void*>(working.get()), 0, sizeof(WorkingFormats));
  }
  return *working;
}

void CRTFExtruder::Rest() { working.reset(); }

// The run's formats are read where the request block holds them: only the
// buffers its text makes keep copies of them, shared among them (a Rule is
// some 11 KB).
void CRTFExtruder::TakeRun() {
  pending = 0;
  runCount++;
  formKept = formGiven && (paramBlock->keptFormats & kKeptForm);
  ruleKept = ruleGiven && (paramBlock->keptFormats & kKeptRule);
  formGiven = ruleGiven = false;
  if (sectionPending == 1) CopyPage(&Working().page, &paramBlock->page);
  inCell = paramBlock->rule.cellOfRow == 1 ? 1 : 0;
  if (paramBlock->rule.lastCellOfRow == 1) pending = 1;
  AppendRunText();
}

void CRTFExtruder::AppendRunText() {
  const UniChar* text = paramBlock->text;
  int32_t count = paramBlock->textLength;
  if (!text || count <= 0) return;
  if (count > kRunTextUnits) count = kRunTextUnits;
  bool startNew = true;
  const int16_t language = GetHintLanguage(&paramBlock->form);
  const int16_t rightToLeft = (language == 0x401 || language == 0x40D) ? 1 : 0;
  for (int32_t i = 0; i < count; i++) {
    UniChar c = text[i];
    const UniChar next = i + 1 < count ? text[i + 1] : 0;
    if (c == 0 || c == kStartTableItem || c == kEndTableItem) continue;
    if (rightToLeft) {
      if (c == 0x202A || c == 0x202D) {
        embeddings->Push(level);
        level = 0;
        continue;
      }
      if (c == 0x202B || c == 0x202E) {
        embeddings->Push(level);
        level = 1;
        continue;
      }
      if (c == 0x202C) {
        level = embeddings->Pop();
        continue;
      }
    } else {
      level = 0;
      charNumber = 0;
    }
    charNumber = level == 1 ? IsNumberContinuation(c, next, bufferNumber, rightToLeft) : 0;
    if (IsBreakItem(c)) {
      startNew = true;
      if (inCell == 0) pending = 1;
    }
    if (rightToLeft) c = Mirrored(c);
    if (startNew || charNumber != bufferNumber || buffers->GetCount() == 0) {
      NewBuffer(charNumber);
      bufferNumber = charNumber;
      startNew = false;
    }
    AppendChar(c);
  }
}

int16_t CRTFExtruder::IsNumberChar(UniChar unit) {
  return (unit == '%' || unit == '+' || unit == '-' || unit == '/' || (unit >= '0' && unit <= '9')) ? 1 : 0;
}

int16_t CRTFExtruder::IsNumberContinuation(UniChar unit, UniChar next, int16_t previous,
                                           int16_t rightToLeft) {
  if (unit == kParagraphEndItem) return 0;
  if (rightToLeft == 0) return 0;
  if (IsNumberChar(unit)) return 1;
  if (previous != 0 && (unit == ',' || unit == '.' || unit == ':')) return IsNumberChar(next);
  return 0;
}

namespace {

// Whether two forms format their text alike: every byte the same but the
// run's id and position, which no buffer's writing reads. Runs of one
// paragraph that differ only there share one record.
bool SameFormat(const Form& a, const Form& b) {
  static_assert(offsetof(Form, position) == offsetof(Form, uniqueBits) + sizeof(Form::uniqueBits));
  constexpr size_t kAt = offsetof(Form, uniqueBits);
  constexpr size_t kAfter = offsetof(Form, position) + sizeof(Form::position);
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  return std::memcmp(x, y, kAt) == 0 && std::memcmp(x + kAfter, y + kAfter, sizeof(Form) - kAfter) == 0;
}

// The one of the recent records that formats like form, moved to the front;
// null when there is none.
CRTFSharedForm* FindRecent(CRTFSharedForm* (&recent)[kRTFRecentForms], const Form& form) {
  int16_t found = 0;
  while (found < kRTFRecentForms && recent[found] && !SameFormat(recent[found]->form, form)) found++;
  if (found == kRTFRecentForms || !recent[found]) return nullptr;
  CRTFSharedForm* shared = recent[found];
  for (int16_t i = found; i > 0; i--) recent[i] = recent[i - 1];
  recent[0] = shared;
  return shared;
}

// Puts shared, one holder more, first among the recent records; the last
// one drops out.
void PutRecent(CRTFSharedForm* (&recent)[kRTFRecentForms], CRTFSharedForm* shared) {
  Release(&recent[kRTFRecentForms - 1]);
  for (int16_t i = kRTFRecentForms - 1; i > 0; i--) recent[i] = recent[i - 1];
  recent[0] = Hold(shared);
}

}  // namespace

CRTFSharedForm* CRTFExtruder::SharedForm() {
  const Form& form = paramBlock->form;
  if (form.picData) {
    auto* own = new (std::nothrow) CRTFSharedForm(&form);
    ThrowIfNull(own, __LINE__, kUnit);
    return own;
  }
  // The one given for the last run, which this run repeats.
  if (formKept && recentForms[0]) {
    formGiven = true;
    return recentForms[0];
  }
  CRTFSharedForm* shared = FindRecent(recentForms, form);
  if (!shared) {
    // One the writer's stories took lately, or a new one that becomes the latest.
    shared = rtfFile ? FindRecent(rtfFile->lastForms, form) : nullptr;
    if (!shared) {
      shared = new (std::nothrow) CRTFSharedForm(&form);
      ThrowIfNull(shared, __LINE__, kUnit);
      if (rtfFile) PutRecent(rtfFile->lastForms, shared);
    }
    PutRecent(recentForms, shared);
  }
  formGiven = true;
  return shared;
}

CRTFSharedRule* CRTFExtruder::SharedRule() {
  const Rule& rule = paramBlock->rule;
  // The one given for the last run, which this run repeats.
  if (ruleKept && recentRule) {
    ruleGiven = true;
    return recentRule;
  }
  if (!recentRule || !EqualRules(&recentRule->rule, &rule)) {
    // The one the writer's stories took last, or a new one that becomes it.
    CRTFSharedRule* last = rtfFile ? rtfFile->lastRule : nullptr;
    CRTFSharedRule* shared = last && EqualRules(&last->rule, &rule) ? last : nullptr;
    if (!shared) {
      shared = new (std::nothrow) CRTFSharedRule(&rule);
      ThrowIfNull(shared, __LINE__, kUnit);
      if (rtfFile) {
        Release(&rtfFile->lastRule);
        rtfFile->lastRule = Hold(shared);
      }
    }
    Release(&recentRule);
    recentRule = Hold(shared);
  }
  ruleGiven = true;
  return recentRule;
}

void CRTFExtruder::NewBuffer(int16_t reversedFlag) {
  CRTFSharedForm* sharedForm = SharedForm();
  CRTFSharedRule* sharedRule = nullptr;
  CRTFBuffer* buffer = nullptr;
  try {
    sharedRule = SharedRule();
    if (spareCount > 0) {
      buffer = spares[--spareCount];
      spares[spareCount] = nullptr;
      buffer->Refill(reversedFlag, sharedForm, sharedRule);
    } else {
      buffer = new (std::nothrow) CRTFBuffer(reversedFlag, sharedForm, sharedRule);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    if (sharedForm->holders == 0) Dispose(&sharedForm);
    throw;
  }
  // A form with a picture has no holder but the buffer.
  if (!buffer && sharedForm->holders == 0) Dispose(&sharedForm);
  ThrowIfNull(buffer, __LINE__, kUnit);
  buffer->run = runCount;
  AppendOwned(buffers, buffer);
  current = buffer;
}

void CRTFExtruder::AppendChar(UniChar unit) {
  if (!current) NewBuffer(bufferNumber);
  if (current->GetLength() >= kRTFBufferUnits) NewBuffer(current->IsReversed());
  current->AppendUnit(unit);
}

void CRTFExtruder::AppendChars(const UniChar* units, int32_t count) {
  if (!units || count <= 0) return;
  // More than one buffer's room goes out one buffer at a time.
  while (count > kRTFBufferUnits) {
    AppendChars(units, kRTFBufferUnits);
    units += kRTFBufferUnits;
    count -= kRTFBufferUnits;
  }
  if (!current) NewBuffer(bufferNumber);
  if (current->GetLength() + count >= kRTFBufferUnits) NewBuffer(current->IsReversed());
  for (int32_t i = 0; i < count; i++) current->AppendUnit(units[i]);
}

void CRTFExtruder::WriteBufferText(CRTFBuffer* buffer) {
  const int16_t length = buffer->GetLength();
  if (buffer->IsReversed() != 1) {
    rtfFile->WriteText(buffer->GetText(), length, buffer->GetForm()->txtCode);
    return;
  }
  // The buffer stays as it is, so that a held story writes the same each time.
  UniChar reversedText[kRTFBufferUnits];
  const UniChar* text = buffer->GetText();
  for (int16_t i = 0; i < length; i++) reversedText[i] = text[length - 1 - i];
  rtfFile->WriteText(reversedText, length, buffer->GetForm()->txtCode);
}

int16_t CRTFExtruder::HasPendingContent() { return pending; }

namespace {

std::u16string NameOf(const UniChar* name, int16_t length) {
  return name && length > 0 ? std::u16string(name, size_t(length)) : std::u16string();
}

}  // namespace

void CRTFOpenBookmarks::Open(const UniChar* name, int16_t length) {
  try {
    std::u16string opened = NameOf(name, length);
    if (fStarts.size() == fStarts.capacity()) fStarts.reserve(fStarts.size() * 2 + 8);
    fByName[opened].push_back(fStarts.size());
    // Within the room kept: raises nothing.
    fStarts.push_back({std::move(opened), true});
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

bool CRTFOpenBookmarks::Close(const UniChar* name, int16_t length, std::u16string* closed) {
  size_t at = 0;
  try {
    auto found = name ? fByName.find(NameOf(name, length))
                      : (fStarts.empty() ? fByName.end() : fByName.find(fStarts.back().name));
    if (found == fByName.end() || found->second.empty()) return false;
    at = found->second.back();
    found->second.pop_back();
    if (found->second.empty()) fByName.erase(found);
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  closed->swap(fStarts[at].name);
  fStarts[at].open = false;
  while (!fStarts.empty() && !fStarts.back().open) fStarts.pop_back();
  return true;
}

void CRTFOpenBookmarks::Clear() {
  fStarts.clear();
  fByName.clear();
}

void CRTFExtruder::StartBookmark(const UniChar* name, int16_t length) {
  rtfFile->WriteBookmark(name, length, kBookmarkStart);
  bookmarks.Open(name, length);
}

void CRTFExtruder::EndBookmark(const UniChar* name, int16_t length) {
  // The open bookmark it ends: the latest of that name, else the latest.
  std::u16string closed;
  if (bookmarks.Close(name, length, &closed)) {
    rtfFile->WriteBookmark(closed.data(), int16_t(closed.size()), kBookmarkEnd);
  } else if (name) {
    // An end whose start this story did not write still ends its own name.
    rtfFile->WriteBookmark(name, length, kBookmarkEnd);
  }
}

void CRTFExtruder::CloseFields() {
  for (int16_t i = 0; i < fieldNesting.fieldDepth; i++) rtfFile->Write("}}}");
  fieldNesting = RTFFieldNesting();
  bookmarks.Clear();
}

void CRTFExtruder::Flush(int16_t freeBuffers) {
  // A story written inside another (a note or text box in a table row) counts
  // its own rows and leaves the row count of the other as it found it.
  struct RowCountKeeper {
    CRTFFile* file;
    int32_t saved;
    bool keep;
    ~RowCountKeeper() {
      if (keep) file->rowCounter = saved;
    }
  } rowKeeper{rtfFile, rtfFile->rowCounter, storyKind != kMainStory};
  if (rowKeeper.keep) rtfFile->rowCounter = 0;
  // The working form only ever refers to the buffers' pictures.
  Form& working = Working().form;
  pending = 1;
  const int32_t count = buffers->GetCount();
  const bool note = storyKind == kFootnoteStory || storyKind == kEndnoteStory;
  for (int32_t i = 1; i <= count; i++) {
    current = PointerAt<CRTFBuffer>(buffers, i);
    // A note's last paragraph ends with its group, not with a mark.
    if (note && i == count && i > 1 && current->GetLength() == 1 &&
        current->GetText()[0] == kParagraphEndItem)
      break;
    // The buffer's formats are read where the buffers share them, not copied.
    const Form& form = *current->GetForm();
    const Rule& bufferRule = *current->GetRule();
    if (storyKind != kMainStory && groupOpen == 0) {
      groupOpen = rtfFile->OpenNoteGroup(storyKind);
      pending = 1;
    }
    if (sectionPending == 1) {
      rtfFile->WriteSection(&Working().page, sectionBreak);
      sectionPending = 0;
      sectionBreak = 0;
    }
    // A row is defined once, by the run of its end, which alone holds the
    // row's cells, before that run's paragraph opens: a definition inside a
    // paragraph would end it for a reader.
    if (bufferRule.cellOfRow == 1) {
      if (bufferRule.lastCellOfRow == 1) rtfFile->WriteTableRow(&bufferRule.rows, 1);
    } else {
      rtfFile->rowCounter = 0;
    }
    if (pending == 1) {
      rtfFile->WriteHeaders(current->rule, current->form);
      pending = 0;
    } else {
      rtfFile->WriteRunHeader(current->form);
    }
    const int16_t length = current->GetLength();
    const UniChar* text = current->GetText();
    if (form.txtData == kBookmarkStart) {
      i = StartBookmarkRun(i);
    } else if (form.txtData == kBookmarkEnd) {
      i = EndBookmarkRun(i);
    } else if (length == 1) {
      const UniChar c = text[0];
      if (IsBreakItem(c)) pending = 1;
      if (c == kSectionBreakItem) {
        sectionPending = 1;
        sectionBreak = int16_t(form.txtData & 0xFFFF);
      }
      if (rtfFile->WriteSpecialCharacter(c, &form, &bufferRule, &fieldNesting) == 1) WriteBufferText(current);
    } else if (form.txtData == kFieldRun) {
      // The field is written from the working form.
      CopyForm(&working, &form);
      i = WriteFieldRun(i);
    } else {
      WriteBufferText(current);
    }
    if (i == count && pending != 1 && !note) {
      rtfFile->WriteSpecialCharacter(kParagraphEndItem, &form, &bufferRule, &fieldNesting);
      pending = 1;
    }
    rtfFile->CloseIfPending(fieldNesting.fieldDepth, &fieldNesting.fieldOpen);
    if (pending == 1) rtfFile->ReservedHook30();
    if (sectionPending == 1) rtfFile->ReservedHook26();
  }
  // A story other than the main one is written whole by this call.
  if (storyKind != kMainStory) CloseFields();
  working.picData = nullptr;
  if (storyKind != kMainStory) Rest();
  current = nullptr;
  if (freeBuffers == 1) {
    for (int32_t i = 1; i <= buffers->GetCount(); i++) Recycle(PointerAt<CRTFBuffer>(buffers, i));
    buffers->RemoveAll();
  }
  pending = 0;
}

void CRTFExtruder::Recycle(CRTFBuffer* buffer) {
  if (!buffer) return;
  if (spareCount == kRTFSpareBuffers) {
    Dispose(&buffer);
    return;
  }
  buffer->Empty();
  spares[spareCount++] = buffer;
}

// --- Stories with keys.

CRTFHdrFtr::CRTFHdrFtr(CRTFFile* file, ParamBlock* block)
    : CRTFExtruder(file, block), kind(block->storyType), section(block->storyMark) {}

CRTFGraphic::CRTFGraphic(CRTFFile* file, ParamBlock* block)
    : CRTFExtruder(file, block), name(nullptr), writing(0) {
  const size_t length = FieldLength(block->storyName, sizeof block->storyName);
  name = static_cast<char*>(NewBlock(length + 1, __LINE__, kUnit));
  ThrowIfNull(name, __LINE__, kUnit);
  std::memcpy(name, block->storyName, length);
  name[length] = 0;
}

CRTFGraphic::~CRTFGraphic() { FreeAndNull(&name, __LINE__, kUnit); }

CRTFHdrFtrArray::CRTFHdrFtrArray() : CArray(0, kPointerSize) {}

CRTFHdrFtrArray::~CRTFHdrFtrArray() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    CRTFHdrFtr* story = At(i);
    Dispose(&story);
  }
}

CRTFGraphicArray::CRTFGraphicArray() : CArray(0, kPointerSize) {}

CRTFGraphicArray::~CRTFGraphicArray() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    CRTFGraphic* story = PointerAt<CRTFGraphic>(this, i);
    Dispose(&story);
  }
}

CRTFGraphic* CRTFGraphicArray::FindByName(const char* storyName) {
  if (!storyName) return nullptr;
  if (indexed > GetCount()) {
    byName.clear();
    indexed = 0;
  }
  for (; indexed < GetCount(); indexed++) {
    CRTFGraphic* story = PointerAt<CRTFGraphic>(this, indexed + 1);
    byName.emplace(story->name, story);
  }
  const auto found = byName.find(storyName);
  return found == byName.end() ? nullptr : found->second;
}

// --- CRTFExporter.

CBaseTranslator* NewRTFExporter(TranslatorDescriptor* descriptor) {
  CRTFExporter* exporter = new (std::nothrow) CRTFExporter(descriptor);
  gRTFExporter = exporter;
  return exporter;
}

CRTFExporter::CRTFExporter(TranslatorDescriptor* descriptor)
    : CExporter(descriptor),
      graphics(nullptr),
      headers(nullptr),
      footers(nullptr),
      mainStory(nullptr),
      current(nullptr),
      rtfFile(nullptr),
      footnotes(nullptr),
      endnotes(nullptr),
      comments(nullptr),
      pageTaken(0),
      pageSeen(0) {
  std::memset(static_cast<void*>(&page), 0, sizeof page);
}

CRTFExporter::~CRTFExporter() {
  current = nullptr;
  Dispose(&graphics);
  Dispose(&headers);
  Dispose(&footers);
  Dispose(&mainStory);
  DisposeStories(&footnotes);
  DisposeStories(&endnotes);
  DisposeStories(&comments);
  // Last, since a story cut short still closes its group through it.
  Dispose(&rtfFile);
  if (gRTFExporter == this) gRTFExporter = nullptr;
}

void CRTFExporter::BeginDocument() {
  Dispose(&rtfFile);
  rtfFile = new (std::nothrow) CRTFFile(paramBlock, file);
  ThrowIfNull(rtfFile, __LINE__, kUnit);
  paramBlock->request = kRequestDone;
}

// A held story of the given class, appended to its list, which is made on first use.
template <typename List, typename Story>
void CRTFExporter::BeginHeldStory(List** list) {
  if (!rtfFile) Throw(kNotOpen, __LINE__, kUnit);
  if (!*list) *list = NewStoryList<List>();
  ThrowIfNull(*list, __LINE__, kUnit);
  Story* story = new (std::nothrow) Story(rtfFile, paramBlock);
  ThrowIfNull(story, __LINE__, kUnit);
  AppendOwned(*list, story);
  current = story;
  pageTaken = 0;
  paramBlock->request = kRequestDone;
}

void CRTFExporter::BeginHeaderStory() { BeginHeldStory<CRTFHdrFtrArray, CRTFHdrFtr>(&headers); }

void CRTFExporter::BeginFooterStory() { BeginHeldStory<CRTFHdrFtrArray, CRTFHdrFtr>(&footers); }

void CRTFExporter::BeginCommentStory() { BeginHeldStory<CArray, CRTFExtruder>(&comments); }

void CRTFExporter::BeginFootnoteStory() { BeginHeldStory<CArray, CRTFExtruder>(&footnotes); }

void CRTFExporter::BeginEndnoteStory() { BeginHeldStory<CArray, CRTFExtruder>(&endnotes); }

void CRTFExporter::BeginGraphicStory() { BeginHeldStory<CRTFGraphicArray, CRTFGraphic>(&graphics); }

void CRTFExporter::BeginMainStory() {
  if (!rtfFile) Throw(kNotOpen, __LINE__, kUnit);
  // A second main story finishes the first.
  if (mainStory) EndMainStory();
  mainStory = new (std::nothrow) CRTFExtruder(rtfFile, paramBlock);
  ThrowIfNull(mainStory, __LINE__, kUnit);
  current = mainStory;
  pageTaken = 0;
  paramBlock->request = kRequestDone;
}

void CRTFExporter::WriteRun() {
  if (pageTaken == 0) {
    CopyPage(&page, &paramBlock->page);
    pageTaken = 1;
    pageSeen = 1;
  }
  if (current) {
    // Only the main story is written while it arrives; the others wait whole.
    if (current == mainStory && current->HasPendingContent()) current->Flush(1);
    current->TakeRun();
  }
  paramBlock->request = kRequestDone;
}

void CRTFExporter::EndHeaderStory() {
  // The story waits whole to be written.
  if (current && current != mainStory) current->Rest();
  current = nullptr;
  paramBlock->request = kRequestDone;
}

void CRTFExporter::EndFooterStory() { EndHeaderStory(); }

void CRTFExporter::EndCommentStory() { EndHeaderStory(); }

void CRTFExporter::EndFootnoteStory() { EndHeaderStory(); }

void CRTFExporter::EndEndnoteStory() { EndHeaderStory(); }

void CRTFExporter::EndGraphicStory() { EndHeaderStory(); }

void CRTFExporter::EndMainStory() {
  if (mainStory) {
    mainStory->Flush(1);
    mainStory->CloseFields();
    Dispose(&mainStory);
  }
  current = nullptr;
  paramBlock->request = kRequestDone;
}

void CRTFExporter::EndDocument() {
  if (!rtfFile) Throw(kNotOpen, __LINE__, kUnit);
  rtfFile->WriteHeaderStart();
  rtfFile->WriteFontTable();
  rtfFile->WriteColorTable();
  rtfFile->WriteRevisionTable();
  rtfFile->WriteStyleSheet();
  rtfFile->WriteListTables();
  rtfFile->WriteInfo(&paramBlock->head);
  rtfFile->WriteExtraHeader();
  rtfFile->WriteDocumentProperties(FirstSectionPage(), &paramBlock->head);
  rtfFile->ReservedHook16();
  rtfFile->CopyBody();
  rtfFile->WriteDocumentEnd();
  paramBlock->request = kRequestDone;
}

const Page* CRTFExporter::FirstSectionPage() { return pageSeen ? &page : &paramBlock->page; }

int16_t CRTFExporter::HasOddEvenHeaders(int32_t sectionId) {
  for (CRTFHdrFtrArray* stories : {headers, footers}) {
    if (!stories) continue;
    bool odd = false, even = false;
    for (int32_t i = 1; i <= stories->GetCount(); i++) {
      CRTFHdrFtr* story = stories->At(i);
      if (story->section != sectionId) continue;
      odd = odd || story->kind == 1;
      even = even || story->kind == 2;
      if (odd && even) return 1;
    }
  }
  return 0;
}

void CRTFExporter::WriteSectionStories(CRTFHdrFtrArray* stories, int32_t sectionId, int16_t facing,
                                       int16_t footer) {
  static const char* const kWords[2][3][2] = {
      {{"headerf", "headerf"}, {"header", "headerr"}, {"header", "headerl"}},
      {{"footerf", "footerf"}, {"footer", "footerr"}, {"footer", "footerl"}},
  };
  if (!stories || !rtfFile) return;
  for (int32_t i = 1; i <= stories->GetCount(); i++) {
    CRTFHdrFtr* story = stories->At(i);
    if (story->section != sectionId || story->kind < 0 || story->kind > 2) continue;
    rtfFile->Write("{\\%s ", kWords[footer ? 1 : 0][story->kind][facing ? 1 : 0]);
    story->Flush(0);
    rtfFile->Write("}");
  }
}

void CRTFExporter::WriteSectionHeaders(int32_t sectionId, int16_t facing) {
  WriteSectionStories(headers, sectionId, facing, 0);
}

void CRTFExporter::WriteSectionFooters(int32_t sectionId, int16_t facing) {
  WriteSectionStories(footers, sectionId, facing, 1);
}

void CRTFExporter::WriteNextNote(CArray* list, int32_t* next) {
  if (!list || *next > list->GetCount()) return;
  CRTFExtruder* note = PointerAt<CRTFExtruder>(list, *next);
  CRTFExtruder* const written = nullptr;
  list->SetAt(*next, &written, 1);
  (*next)++;
  try {
    note->Flush(1);
    if (note->groupOpen == 1) {
      note->groupOpen = 0;
      rtfFile->CloseNoteGroup();
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    Dispose(&note);
    throw;
  }
  Dispose(&note);
}

void CRTFExporter::WriteNextComment() { WriteNextNote(comments, &nextComment); }

void CRTFExporter::WriteNextFootnote() { WriteNextNote(footnotes, &nextFootnote); }

void CRTFExporter::WriteNextEndnote() { WriteNextNote(endnotes, &nextEndnote); }
