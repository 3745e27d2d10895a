// The RTF target's syntax writer: its two targets, the writes that count the groups,
// the RTF of document text and names, the opening line, the body's copy, the note groups.
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <utility>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OItemCodes.h"
#include "model/OShapeText.h"
#include "model/OStory.h"
#include "platform/kernel.h"
#include "translators/OL_RTF_exp.h"

static const char kUnit[] = "OL_RTF(exp)";

namespace {

// Appends text at *length when it fits with its NUL; false when it does not.
bool AppendPiece(char* output, uint32_t capacity, int16_t* length, const char* piece) {
  size_t n = std::strlen(piece);
  if (uint32_t(*length) + n >= capacity) return false;
  std::memcpy(output + *length, piece, n + 1);
  *length = int16_t(*length + n);
  return true;
}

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

// The printable ASCII units that a code page was seen to take as their own
// byte, for the first few code pages: a unit's conversion stands alone, so
// what it gave once it gives again.
struct TakenAscii {
  TextEncoding encoding;
  std::bitset<128> units;
};
TakenAscii gTakenAscii[8];
size_t gTakenAsciiCount = 0;

std::bitset<128>* TakenAsciiOf(TextEncoding encoding) {
  for (size_t i = 0; i < gTakenAsciiCount; i++)
    if (gTakenAscii[i].encoding == encoding) return &gTakenAscii[i].units;
  if (gTakenAsciiCount == std::size(gTakenAscii)) return nullptr;
  TakenAscii& entry = gTakenAscii[gTakenAsciiCount++];
  entry.encoding = encoding;
  return &entry.units;
}

// A unit that is written as its own byte when the code page takes it so.
bool IsPlainAscii(UniChar u) { return u >= 0x20 && u <= 0x7F && u != '\\' && u != '{' && u != '}'; }

}  // namespace

// --- CRTFUnicode.

CRTFUnicode::CRTFUnicode(TextEncoding encoding)
    : CUnicode(encoding, kFromUnicode), takenAscii(TakenAsciiOf(encoding)) {}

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
  const UniChar u = *unit;
  const bool plain = byteLength == 2 && IsPlainAscii(u) && capacity >= 2;
  if (plain && takenAscii && takenAscii->test(u)) {
    output[0] = char(u);
    output[1] = 0;
    return 1;
  }
  uint8_t converted[256];
  int32_t n = Convert(unit, byteLength, converted, sizeof converted);
  if (n < 0) n = 0;
  if (plain && takenAscii && n == 1 && converted[0] == u) takenAscii->set(u);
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
    NumberToText(text, value, 10, '0', 0);
  return text;
}

namespace {

// The bytes that move the group count: the backslash and the two braces.
constexpr auto kGroupBytes = [] {
  std::array<bool, 256> table{};
  table[uint8_t('\\')] = table[uint8_t('{')] = table[uint8_t('}')] = true;
  return table;
}();

// The bytes at which a format's plain text stops: a conversion or its end.
constexpr auto kFormatStops = [] {
  std::array<bool, 256> table{};
  table[uint8_t('%')] = table[0] = true;
  return table;
}();

// The group count and escape state of a target, moved byte by byte.
struct GroupCount {
  int32_t open;
  int16_t pending;  // the byte before was an unpaired backslash

  void Take(char c) {
    if (pending) {
      pending = 0;
    } else if (kGroupBytes[uint8_t(c)]) {
      if (c == '{')
        open++;
      else if (c == '}')
        open--;
      else
        pending = 1;
    }
  }
};

// The text of a format whose conversions are only "%d", "%s" and "%%", as
// the C library formats it, into buffer (room bytes, no NUL added), with
// count moved over the bytes. The length, or -1 for any other conversion or
// a text that does not fit, which the library is left to format (count then
// holds nothing of use).
int FormatPlain(char* buffer, int room, const char* format, va_list args, GroupCount* count) {
  char* out = buffer;
  // The NUL's byte stays free, as when the library formats.
  char* const end = buffer + room - 1;
  // A decimal int takes at most 11 bytes.
  constexpr int kNumberRoom = 11;
  for (const char* c = format;;) {
    while (!kFormatStops[uint8_t(*c)]) {
      if (out == end) return -1;
      count->Take(*c);
      *out++ = *c++;
    }
    if (*c == 0) break;
    switch (c[1]) {
      case 'd': {
        const int value = va_arg(args, int);
        if (end - out < kNumberRoom) return -1;
        char* first = out;
        uint64_t magnitude = uint64_t(int64_t(value));
        if (value < 0) {
          *out++ = '-';
          magnitude = 0 - magnitude;
        }
        out = PutDecimalDigits(out, magnitude);
        // Neither digits nor the sign move the count; the first ends an escape.
        count->Take(*first);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (!text) return -1;
        for (; *text; text++) {
          if (out == end) return -1;
          count->Take(*text);
          *out++ = *text;
        }
        break;
      }
      case '%':
        if (out == end) return -1;
        count->Take('%');
        *out++ = '%';
        break;
      default:
        return -1;
    }
    c += 2;
  }
  return int(out - buffer);
}

}  // namespace

void CRTFFile::Write(const char* format, ...) {
  char buffer[kRTFFormatRoom];
  const int which = target == kRTFOutput ? 1 : 0;
  GroupCount count{openGroups[which], escapePending[which]};
  va_list args;
  va_start(args, format);
  int plain = FormatPlain(buffer, sizeof buffer, format, args, &count);
  va_end(args);
  if (plain >= 0) {
    // Written as WriteBytes writes, the count taken while formatting.
    CFile* file = which == 1 ? output : body;
    if (!file) Throw(kNotOpen, __LINE__, kUnit);
    if (plain == 0) return;
    ThrowIfError(file->WriteGathered(buffer, uint32_t(plain)), __LINE__, kUnit);
    bytesWritten += uint32_t(plain);
    openGroups[which] = count.open;
    escapePending[which] = count.pending;
    if (captured) {
      try {
        captured->append(buffer, size_t(plain));
      } catch (const std::bad_alloc&) {
        Throw(kNoMemory, __LINE__, kUnit);
      }
    }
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
  bytesWritten += uint32_t(count);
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
  bytesWritten += uint32_t(count);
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

int16_t CRTFFile::OpenCommentGroup(const CommentHeader& comment) {
  const size_t initials = FieldLength(comment.initials, sizeof comment.initials);
  if (initials > 0) {
    CRTFName name(comment.initials, initials, 0);
    Write("{\\*\\atnid %s}", name.Text());
  }
  const char* author = comment.author > 0 && comment.author <= INT16_MAX && paramBlock->authors
                           ? paramBlock->authors->Get(int16_t(comment.author))
                           : nullptr;
  if (author) {
    CRTFName name(author, std::strlen(author), 0);
    Write("{\\*\\atnauthor %s}", name.Text());
  }
  Write("\\chatn{\\*\\annotation");
  // A blank after a group would be text of the comment.
  const bool groups = comment.id != kNoCommentId || comment.date != 0;
  if (comment.id != kNoCommentId) Write("{\\*\\atnref %d}", int(comment.id));
  if (comment.date != 0) Write("{\\*\\atndate %d}", int(comment.date));
  if (!groups) Write(" ");
  return 1;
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

int16_t CRTFFile::IsFirstIndex(const Rows*, int32_t index) { return index == 0 ? 1 : 0; }

int16_t CRTFFile::IsFirstIndexB(const Rows*, int32_t index) { return index == 0 ? 1 : 0; }

int16_t CRTFFile::IsLastRow(const Rows*, int32_t index) {
  return index == paramBlock->tableRowCount - 1 ? 1 : 0;
}

int16_t CRTFFile::IsLastCell(const Rows* rows, int32_t index) { return index == rows->rows - 1 ? 1 : 0; }
