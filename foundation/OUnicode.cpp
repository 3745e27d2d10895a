// Code-page conversion.
#include "foundation/OUnicode.h"

#include <strings.h>

#include <cstring>

namespace {

// Converts text between code pages and Unicode in two ways: CUnicode drives iconv, while the UTF
// functions decode and encode by hand. An encoding number selects a charset name, which is
// translated to glibc's spelling only when a converter is opened. CUnicode takes its converter on
// construction and returns it on destruction to a per-thread cache, which keeps it open for the
// next user. A converter must go back on the thread that took it, under the same names. The UTF
// functions instead keep no state and report through their counts how far they got.
struct EncodingRow {
  TextEncoding encoding;
  const char* charset;
};

// TextEncoding numbers to charsets, as libiconv names them.
// clang-format off
constexpr EncodingRow kEncodings[] = {
    {0, "MacRoman"},
    {1, "MacJapanese"},
    {2, "MacChineseTrad"},
    {3, "MacRoman"},  // Korean script code, converted as Roman
    {4, "MacArabic"},
    {5, "MacHebrew"},
    {6, "MacGreek"},
    {7, "MacCyrillic"},
    {25, "MacChineseSimp"},
    {29, "MacCentralEurope"},
    {126, "UTF-8"},
    {0x416, "WINDOWS-1252"},  // Icelandic, converted as Western
    {0x41D, "WINDOWS-874"},
    {0x420, "SHIFT-JIS"},
    {0x421, "GBK"},
    {0x422, "JOHAB"},
    {0x423, "Big5"},
    {0x500, "WINDOWS-1252"},
    {0x501, "WINDOWS-1250"},
    {0x502, "WINDOWS-1251"},
    {0x503, "WINDOWS-1253"},
    {0x504, "WINDOWS-1254"},
    {0x505, "WINDOWS-1255"},
    {0x506, "WINDOWS-1256"},
    {0x507, "WINDOWS-1257"},
};
// clang-format on

constexpr const char kDefaultCharset[] = "MacRoman";

struct CharsetRow {
  const char* libiconvName;
  const char* glibcName;  // null: glibc has no such converter
};

// Every charset name the program opens, to glibc's name for it (as `iconv -l`
// lists it). glibc has no Macintosh Japanese, Chinese, Arabic, Hebrew or Greek.
// clang-format off
constexpr CharsetRow kCharsets[] = {
    {"MacRoman", "MACINTOSH"},
    {"MacJapanese", nullptr},
    {"MacChineseTrad", nullptr},
    {"MacArabic", nullptr},
    {"MacHebrew", nullptr},
    {"MacGreek", nullptr},
    {"MacCyrillic", "MACCYRILLIC"},
    {"MacChineseSimp", nullptr},
    {"MacCentralEurope", "MAC-CENTRALEUROPE"},
    {"UTF-8", "UTF-8"},
    {"UTF-16LE", "UTF-16LE"},
    {"WINDOWS-874", "WINDOWS-874"},
    {"SHIFT-JIS", "SHIFT-JIS"},
    {"GBK", "GBK"},
    {"JOHAB", "JOHAB"},
    {"Big5", "BIG5"},
    {"WINDOWS-1250", "WINDOWS-1250"},
    {"WINDOWS-1251", "WINDOWS-1251"},
    {"WINDOWS-1252", "WINDOWS-1252"},
    {"WINDOWS-1253", "WINDOWS-1253"},
    {"WINDOWS-1254", "WINDOWS-1254"},
    {"WINDOWS-1255", "WINDOWS-1255"},
    {"WINDOWS-1256", "WINDOWS-1256"},
    {"WINDOWS-1257", "WINDOWS-1257"},
};
// clang-format on

constexpr const char kUtf16[] = "UTF-16LE";

}  // namespace

// An unknown number falls back to MacRoman, so the result is never null: 0x421 gives "GBK", 99
// gives "MacRoman".
const char* CharsetOfEncoding(TextEncoding encoding) {
  for (const EncodingRow& row : kEncodings) {
    if (row.encoding == encoding) return row.charset;
  }
  return kDefaultCharset;
}

// A null result means the charset is known but glibc lacks it, so opening fails. A name outside
// the table passes through unchanged and iconv_open decides. Case is ignored: "macroman" gives
// "MACINTOSH".
const char* SystemCharsetName(const char* name) {
  if (!name) return nullptr;
  for (const CharsetRow& row : kCharsets) {
    if (strcasecmp(row.libiconvName, name) == 0) return row.glibcName;
  }
  return name;
}

iconv_t OpenCharsetConverter(const char* target, const char* source) {
  const char* to = SystemCharsetName(target);
  const char* from = SystemCharsetName(source);
  // glibc reads a suffix after a slash, such as "//TRANSLIT" or "//IGNORE", as a conversion
  // option. Refusing slashes keeps such options from changing how characters that don't convert
  // are handled.
  if (!to || !from || std::strchr(to, '/') || std::strchr(from, '/')) return NoConverter();
  return iconv_open(to, from);
}

namespace {

// A kept converter and the names it was taken under.
struct KeptConverter {
  // The names are copied, so an entry doesn't depend on the caller's strings. Each holds at most
  // 31 characters and a NUL.
  char target[32];
  char source[32];
  iconv_t converter;
  // Set while someone holds the converter. A nested request for the same pair then gets another
  // one, since an iconv_t carries conversion state that two users would mix up.
  bool taken;
};

// The thread's kept converters, closed when the thread ends.
struct KeptConverters {
  // Entries are not replaced: the first eight converters returned stay until the thread ends, and
  // later ones are closed on return.
  static constexpr int kRoom = 8;
  KeptConverter kept[kRoom] = {};
  int count = 0;
  ~KeptConverters() {
    for (int i = 0; i < count; i++) iconv_close(kept[i].converter);
  }
};

// One cache per thread needs no lock, and no converter is shared between threads through it.
thread_local KeptConverters tKeptConverters;

// This comparison is case-sensitive, unlike SystemCharsetName, so "utf-8" and "UTF-8" get separate
// entries.
bool Names(const KeptConverter& kept, const char* target, const char* source) {
  return std::strcmp(kept.target, target) == 0 && std::strcmp(kept.source, source) == 0;
}

}  // namespace

// A newly opened converter is not recorded here; it enters the cache when it is first returned.
// Null names skip the search and come back as NoConverter().
iconv_t TakeCharsetConverter(const char* target, const char* source) {
  if (target && source) {
    KeptConverters& cache = tKeptConverters;
    for (int i = 0; i < cache.count; i++) {
      KeptConverter& kept = cache.kept[i];
      if (!kept.taken && Names(kept, target, source)) {
        kept.taken = true;
        return kept.converter;
      }
    }
  }
  return OpenCharsetConverter(target, source);
}

void ReturnCharsetConverter(iconv_t converter, const char* target, const char* source) {
  if (converter == NoConverter()) return;
  KeptConverters& cache = tKeptConverters;
  for (int i = 0; i < cache.count; i++) {
    // Looks for the handle, not the names, because several entries may hold the same pair: two
    // nested users of one pair each add their own.
    if (cache.kept[i].converter == converter) {
      // A call without input or output puts the converter back in its initial state, so an
      // unfinished conversion can't affect the next user.
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
      cache.kept[i].taken = false;
      return;
    }
  }
  KeptConverter kept = {};
  // The length checks also make the strcpy calls below fit.
  if (cache.count == KeptConverters::kRoom || !target || !source ||
      std::strlen(target) >= sizeof kept.target || std::strlen(source) >= sizeof kept.source) {
    iconv_close(converter);
    return;
  }
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::strcpy(kept.target, target);
  std::strcpy(kept.source, source);
  kept.converter = converter;
  cache.kept[cache.count++] = kept;
}

// --- CUnicode.

CUnicode::CUnicode(TextEncoding encoding, int16_t direction_)
    : descriptor(NoConverter()), direction(direction_), charsetName(CharsetOfEncoding(encoding)) {
  // Any other direction leaves the descriptor at NoConverter(), and Convert then returns 0.
  if (direction == kToUnicode) {
    descriptor = TakeCharsetConverter(kUtf16, charsetName);
  } else if (direction == kFromUnicode) {
    descriptor = TakeCharsetConverter(charsetName, kUtf16);
  }
}

CUnicode::~CUnicode() {
  if (direction == kToUnicode) {
    ReturnCharsetConverter(descriptor, kUtf16, charsetName);
  } else if (direction == kFromUnicode) {
    ReturnCharsetConverter(descriptor, charsetName, kUtf16);
  }
}

int32_t CUnicode::ConvertChar(int32_t value) {
  uint8_t out[8] = {};
  if (direction == kToUnicode) {
    auto byte = static_cast<uint8_t>(value);
    // Fewer than two bytes means no UTF-16 unit came out. In WINDOWS-1252 the byte 0x80 gives AC
    // 20, returned as 0x20AC. A result of 0 can mean either failure or the character 0.
    if (Convert(&byte, 1, out, sizeof out) < 2) return 0;
    return out[0] | (out[1] << 8);
  }
  // The unit is laid out low byte first to match UTF-16LE; bits above the low 16 are dropped.
  uint8_t unit[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  if (Convert(unit, 2, out, sizeof out) < 1) return 0;
  return out[0];
}

int32_t CUnicode::Convert(const void* input, int32_t inputLength, void* output, int32_t outputSize) {
  if (descriptor == NoConverter() || !input || !output || inputLength < 0 || outputSize < 0) return 0;
  char* in = const_cast<char*>(static_cast<const char*>(input));
  char* out = static_cast<char*>(output);
  size_t inLeft = static_cast<size_t>(inputLength);
  size_t outLeft = static_cast<size_t>(outputSize);
  // The flush writes what a converter holds back: glibc's WINDOWS-1255 keeps a
  // final letter for a combining mark that may follow. Each call stands alone.
  if (iconv(descriptor, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) ||
      iconv(descriptor, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) {
    // Resets the converter so the next call starts clean. A full output also counts as failure:
    // the result is 0 although some bytes may already be in the buffer.
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    return 0;
  }
  return static_cast<int32_t>(static_cast<size_t>(outputSize) - outLeft);
}

// --- UTF converters.

namespace {

// Writes one decoded value; false when it does not fit (or, for UTF-16, lies
// beyond U+10FFFF), which ends the conversion before its sequence.
typedef bool (*StoreValue)(uint32_t value, uint8_t* out, int32_t room, int32_t* written);

bool StoreUtf16(uint32_t value, uint8_t* out, int32_t room, int32_t* written) {
  if (value >= 0x110000) return false;
  if (value < 0x10000) {
    if (room - *written < 2) return false;
    out[(*written)++] = static_cast<uint8_t>(value);
    out[(*written)++] = static_cast<uint8_t>(value >> 8);
    return true;
  }
  // A surrogate pair is written whole or not at all.
  if (room - *written < 4) return false;
  // U+1F600 leaves 0xF600, whose top ten bits give 0xD83D and low ten 0xDE00, stored as 3D D8 00
  // DE.
  uint32_t v = value - 0x10000;
  uint32_t high = 0xD800 + (v >> 10), low = 0xDC00 + (v & 0x3FF);
  out[(*written)++] = static_cast<uint8_t>(high);
  out[(*written)++] = static_cast<uint8_t>(high >> 8);
  out[(*written)++] = static_cast<uint8_t>(low);
  out[(*written)++] = static_cast<uint8_t>(low >> 8);
  return true;
}

bool StoreLatin1(uint32_t value, uint8_t* out, int32_t room, int32_t* written) {
  if (room - *written < 1) return false;
  // A value beyond Latin-1 becomes '?', so only lack of room stops this conversion.
  out[(*written)++] = value > 0xFF ? '?' : static_cast<uint8_t>(value);
  return true;
}

// Both counts work in two directions: room and input length on entry, bytes written and consumed
// on return. Consumed ends on a sequence boundary, so a caller can go on from there.
int32_t DecodeUtf8(void* output, int32_t* outputCount, const void* input, int32_t* inputCount, int32_t room,
                   StoreValue store) {
  const auto* in = static_cast<const uint8_t*>(input);
  auto* out = static_cast<uint8_t*>(output);
  int32_t length = *inputCount > 0 ? *inputCount : 0;
  int32_t consumed = 0, written = 0, result = 0;
  while (consumed < length) {
    uint8_t lead = in[consumed];
    uint32_t value;
    int32_t follow;
    if (lead < 0x80) {
      value = lead;
      follow = 0;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
      value = lead & 0x1F;
      follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      value = lead & 0x0F;
      follow = 2;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      value = lead & 0x07;
      follow = 3;
    } else {
      // A continuation byte (0x80 to 0xBF) or 0xF8 and above can't start a sequence.
      result = -2;
      break;
    }
    // A sequence cut off by the end of the input is not an error. It stays unconsumed for the
    // caller to pass again with the rest: E2 82 alone gives 0 written and 0 consumed. The check
    // also keeps the loop below inside the input.
    if (length - consumed - 1 < follow) break;
    bool wellFormed = true;
    for (int32_t i = 1; i <= follow; i++) {
      uint8_t b = in[consumed + i];
      if ((b & 0xC0) != 0x80) wellFormed = false;
      // Each following byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9.
      value = (value << 6) | (b & 0x3F);
    }
    if (!wellFormed) {
      result = -2;
      break;
    }
    if (!store(value, out, room, &written)) break;
    consumed += follow + 1;
  }
  *outputCount = written;
  *inputCount = consumed;
  // Even with -2 the counts describe the good part before the bad sequence.
  return result < 0 ? result : written;
}

}  // namespace

int32_t Utf8ToUtf16(void* output, int32_t* outputCount, const void* input, int32_t* inputCount) {
  // With -1 the counts are left untouched; a null input instead sets both to 0.
  if (!output || !outputCount || !inputCount) return -1;
  if (!input) {
    *outputCount = 0;
    *inputCount = 0;
    return 0;
  }
  // Rounds down to whole 16-bit units: a room of 7 counts as 6.
  int32_t room = *outputCount > 0 ? (*outputCount & ~1) : 0;
  return DecodeUtf8(output, outputCount, input, inputCount, room, StoreUtf16);
}

int32_t Utf8ToLatin1(void* output, int32_t* outputCount, const void* input, int32_t* inputCount) {
  if (!output || !outputCount || !inputCount) return -1;
  if (!input) {
    *outputCount = 0;
    *inputCount = 0;
    return 0;
  }
  int32_t room = *outputCount > 0 ? *outputCount : 0;
  return DecodeUtf8(output, outputCount, input, inputCount, room, StoreLatin1);
}

int32_t Utf16ToUtf8(void* output, int32_t* outputCount, const void* input, int32_t* inputCount) {
  if (!output || !outputCount || !inputCount) return -1;
  if (!input) {
    *outputCount = 0;
    *inputCount = 0;
    return 0;
  }
  const auto* in = static_cast<const uint8_t*>(input);
  auto* out = static_cast<uint8_t*>(output);
  // An odd last byte is half a unit and stays unconsumed.
  int32_t length = *inputCount > 0 ? (*inputCount & ~1) : 0;
  int32_t room = *outputCount > 0 ? *outputCount : 0;
  int32_t consumed = 0, written = 0, result = 0;
  // At least six free bytes are required before each character, more than the longest form of
  // four, so the branches below need no checks of their own. The end of the buffer may stay
  // unused: a room of 10 takes five ASCII characters.
  while (consumed < length && written + 5 < room) {
    uint32_t value = in[consumed] | (in[consumed + 1] << 8);
    int32_t units = 1;
    if (value >= 0xD800 && value <= 0xDBFF) {
      // A high surrogate at the very end waits for its other half and is not an error; one
      // followed by anything but a low surrogate gives -2.
      if (length - consumed < 4) break;
      uint32_t low = in[consumed + 2] | (in[consumed + 3] << 8);
      if (low < 0xDC00 || low > 0xDFFF) {
        result = -2;
        break;
      }
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
      value = 0x10000 + ((value & 0x3FF) << 10) + (low & 0x3FF);
      units = 2;
    }
    if (value < 0x80) {
      out[written++] = static_cast<uint8_t>(value);
    } else if (value < 0x800) {
      out[written++] = static_cast<uint8_t>(0xC0 | (value >> 6));
      out[written++] = static_cast<uint8_t>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
      // U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
      out[written++] = static_cast<uint8_t>(0xE0 | (value >> 12));
      out[written++] = static_cast<uint8_t>(0x80 | ((value >> 6) & 0x3F));
      out[written++] = static_cast<uint8_t>(0x80 | (value & 0x3F));
    } else {
      out[written++] = static_cast<uint8_t>(0xF0 | (value >> 18));
      out[written++] = static_cast<uint8_t>(0x80 | ((value >> 12) & 0x3F));
      out[written++] = static_cast<uint8_t>(0x80 | ((value >> 6) & 0x3F));
      out[written++] = static_cast<uint8_t>(0x80 | (value & 0x3F));
    }
    consumed += units * 2;
  }
  *outputCount = written;
  *inputCount = consumed;
  return result < 0 ? result : written;
}
