// The RTF target's pictures and shapes: a picture's "{\pict" group (type word,
// scale, size, crop, goal size, the bytes in hexadecimal) and a drawing's shape
// text, copied with its picture put in at the picture property and each
// text-box reference ("UUTT8SS" name "VV9WW") replaced by the text box's story.
// The importer names the reference and the story alike (ShapeIdStoryName), so
// the two names are compared byte for byte. A picture linked instead of held
// is the INCLUDEPICTURE field of its target, whatever its shape text.
// Kinds without an RTF word (0, 4, 5, 6, 13 and up) write no group: the
// import makes a GIF a PNG, and GIF bytes under another kind's word would
// show nothing. The size words are chosen so that a reader shows the picture
// at its frame: the goal less the crop, times the scale, within a twip.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OPicture.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_exp_exporter.h"

static const char kUnit[] = "OL_RTF(exp)";

namespace {

constexpr char kTextBoxMarker[] = "UUTT8SS";
constexpr char kTextBoxEnd[] = "VV9WW";
constexpr int32_t kMarkerLength = sizeof kTextBoxMarker - 1;
constexpr int32_t kEndLength = sizeof kTextBoxEnd - 1;
// A story name and its NUL.
constexpr int32_t kTextBoxNameRoom = int32_t(sizeof(ParamBlock::storyName));
// Hexadecimal digits and shape text go out in lines of a little over 128 bytes.
constexpr int32_t kLineBytes = 128;
// A picture's bytes: the first two digits past kLineBytes end the line.
constexpr int32_t kHexLineBytes = kLineBytes / 2 + 1;
constexpr int32_t kHexLineRoom = 2 * kHexLineBytes + 2;
constexpr int32_t kHexBlockRoom = 64 * kHexLineRoom;

struct HexPairs {
  char pairs[256][2];
};

constexpr HexPairs MakeHexPairs() {
  HexPairs table{};
  const char digits[] = "0123456789abcdef";
  for (int byte = 0; byte < 256; byte++) {
    table.pairs[byte][0] = digits[byte >> 4];
    table.pairs[byte][1] = digits[byte & 0xF];
  }
  return table;
}

constexpr HexPairs kHexPairs = MakeHexPairs();
constexpr int32_t kShapeBlock = 32768;

// The picture properties that take the picture group, in order of preference.
constexpr const char* kPictureProperties[] = {
    "{\\sp{\\sn pib}{\\sv ",
    "{\\sp{\\sn fillBlip}{\\sv ",
    "{\\sp{\\sn lineFillBlip}{\\sv ",
};

struct KindWord {
  int16_t kind;
  const char* word;
  int16_t shownSize;  // 1: the size words come from the shown size, in points
};

constexpr KindWord kKindWords[] = {
    {kPictureBmp, "bmpblip", 1},     {kPictureDib, "dibblip", 1},
    {kPictureEmf, "emfblip", 0},     {kPictureJpeg, "jpegblip", 0},
    {kPictureMacPict, "macpict", 1}, {kPicturePng, "pngblip", 0},
    {kPictureTiff, "tifblip", 0},    {kPictureWmfPlaceable, "wmetafile1", 0},
    {kPictureWmf, "wmetafile8", 0},
};

const KindWord* WordOfKind(int16_t kind) {
  for (const KindWord& row : kKindWords)
    if (row.kind == kind) return &row;
  return nullptr;
}

// The position of the first occurrence of the NUL-terminated pattern in
// text[from, length), or -1.
int32_t FindWithin(const char* text, int32_t length, int32_t from, const char* pattern) {
  const int32_t n = int32_t(std::strlen(pattern));
  if (from < 0) from = 0;
  for (int32_t i = from; i + n <= length; i++)
    if (std::memcmp(text + i, pattern, size_t(n)) == 0) return i;
  return -1;
}

// Bytes gathered in a heap block and written in pieces.
class GatheredBytes {
 public:
  GatheredBytes(CRTFFile* writer, int32_t room) : file(writer), size(room), used(0) {
    bytes = static_cast<char*>(NewBlock(uint64_t(room), __LINE__, kUnit));
    ThrowIfNull(bytes, __LINE__, kUnit);
  }
  ~GatheredBytes() { FreeAndNull(&bytes, __LINE__, kUnit); }
  GatheredBytes(const GatheredBytes&) = delete;
  GatheredBytes& operator=(const GatheredBytes&) = delete;

  // Keeps room for a CR LF after every byte.
  void Add(char byte) {
    if (used + 3 > size) Flush();
    bytes[used++] = byte;
  }
  void LineEnd() {
    bytes[used++] = '\r';
    bytes[used++] = '\n';
    Flush();
  }
  void Flush() {
    file->WriteBytes(bytes, used);
    used = 0;
  }
  int32_t Used() const { return used; }

 private:
  CRTFFile* file;
  char* bytes;
  int32_t size;
  int32_t used;
};

int32_t Width(const Rect* r) { return int32_t(r->right) - r->left; }
int32_t Height(const Rect* r) { return int32_t(r->bottom) - r->top; }
int64_t Width(const LongRect* r) { return int64_t(r->right) - r->left; }
int64_t Height(const LongRect* r) { return int64_t(r->bottom) - r->top; }

int32_t Clamp32(int64_t value) { return int32_t(std::clamp<int64_t>(value, -INT32_MAX, INT32_MAX)); }

// value * numerator / denominator, rounded to the nearest; denominator > 0.
int64_t Proportion(int64_t value, int64_t numerator, int64_t denominator) {
  const int64_t product = value * numerator;
  return (product >= 0 ? product + denominator / 2 : product - denominator / 2) / denominator;
}

// The words of one direction of a picture: a reader shows it (goal - low -
// high) * scale / 100 twips.
struct PictureAxis {
  int64_t goal;
  int64_t low, high;  // crop, twips of the goal
  int64_t scale;      // percent
};

// The largest scale written: a reader that rounds the goal to its own unit
// (a hundredth of a millimetre, 0.57 twips) before it scales stays within a
// twip of the shown size.
constexpr int64_t kLargestScale = 200;

// One direction of a picture shown `shown` twips long whose own size is
// `natural` twips, the crop fractions (1/65536 of the own size) at its two
// ends. The goal is the own size wherever a whole percentage up to
// kLargestScale gives the shown size within a twip; otherwise the goal
// changes, never the shown size. A cropped direction never takes the scale
// 100: some readers take a goal at that scale as the shown size without its
// crop.
PictureAxis SizeAxis(int64_t shown, int64_t natural, uint16_t lowFraction, uint16_t highFraction,
                     bool cropped) {
  PictureAxis axis{natural, 0, 0, 100};
  if (cropped) {
    axis.low = (int64_t(lowFraction) * natural) >> 16;
    axis.high = (int64_t(highFraction) * natural) >> 16;
  }
  if (shown <= 0 || (shown == natural && axis.low == 0 && axis.high == 0)) return axis;
  if (natural <= 0) {
    axis.goal = shown;
    return axis;
  }
  const int64_t visible = natural - axis.low - axis.high;
  if (axis.low == 0 && axis.high == 0) {
    if (shown * 100 % natural == 0 && shown * 100 / natural <= kLargestScale) {
      axis.scale = shown * 100 / natural;
      return axis;
    }
    const int64_t rounded = Proportion(shown, 100, natural);
    const int64_t drawn = natural * rounded / 100;
    if (rounded >= 1 && rounded <= kLargestScale && drawn - shown <= 1 && shown - drawn <= 1) {
      axis.scale = rounded;
      return axis;
    }
    axis.goal = shown;
    return axis;
  }
  if (visible <= 0) return axis;
  if (shown * 100 % visible == 0 && shown * 100 / visible != 100 && shown * 100 / visible <= kLargestScale) {
    axis.scale = shown * 100 / visible;
    return axis;
  }
  // A goal of the same crop whose visible part the scale makes the shown size.
  int64_t scale = std::clamp<int64_t>(Proportion(shown, 100, visible), 1, kLargestScale);
  if (scale == 100) scale = 50;
  const int64_t goalVisible = Proportion(shown, 100, scale);
  axis.low = Proportion(axis.low, goalVisible, visible);
  axis.high = Proportion(axis.high, goalVisible, visible);
  axis.goal = goalVisible + axis.low + axis.high;
  axis.scale = scale;
  return axis;
}

// A linked picture as the field that shows the picture of its target, the
// target quoted ('\\' and '"' behind a backslash) and escaped as RTF text,
// the result a picture group of the shown size only.
void WriteLinkedPicture(CRTFFile* file, CPicture* picture) {
  std::string argument;
  for (const char* p = picture->GetLink(); *p; p++) {
    if (*p == '\\' || *p == '"') argument += '\\';
    argument += *p;
  }
  CRTFName target(argument.c_str(), argument.size(), 0);
  const Rect* shown = picture->GetRect();
  file->Write(
      "{\\field{\\*\\fldinst INCLUDEPICTURE \"%s\" \\\\d}{\\fldrslt {\\pict\\picwgoal%d\\pichgoal%d}}}",
      target.Text(), int(Width(shown)), int(Height(shown)));
}

}  // namespace

bool HasRtfPictureWord(int16_t kind) { return WordOfKind(kind) != nullptr; }

void CRTFFile::WritePictureObject(CPicture* picture) {
  if (!picture) return;
  if (picture->GetLink() && !picture->HasPictureBytes())
    WriteLinkedPicture(this, picture);
  else if (picture->GetFlag() == 1)
    WriteShapePicture(picture);
  else
    WritePicture(picture, picture->GetType());
  Write("\r\n");
  // The notes of the shape's text boxes stand right after it.
  if (textBoxDepth == 0 && !heldNoteReferences.empty()) WriteHeldNotes();
}

void CRTFFile::WritePicture(CPicture* picture, int16_t kind) {
  const Rect* shown = picture->GetRect();
  const LongRect* natural = picture->GetOriginalRect();
  const Rect* crop = picture->GetCropRect();
  const int32_t w = Width(shown), h = Height(shown);
  const int64_t ow = Width(natural), oh = Height(natural);

  const LongRect frame = WidenRect(*shown);
  const bool sameRect = EqualRects(&frame, natural) != 0;
  const bool cropped =
      !sameRect && (crop->left != 0 || crop->right != 0 || crop->top != 0 || crop->bottom != 0);
  PictureAxis x{ow, 0, 0, 100}, y{oh, 0, 0, 100};
  if (!sameRect) {
    x = SizeAxis(w, ow, uint16_t(crop->left), uint16_t(crop->right), cropped);
    y = SizeAxis(h, oh, uint16_t(crop->top), uint16_t(crop->bottom), cropped);
  }

  const KindWord* word = WordOfKind(kind);
  if (!word) return;
  Write("{\\pict\\%s", word->word);
  if (x.scale != 100 || y.scale != 100) Write("\\picscalex%d\\picscaley%d", int(x.scale), int(y.scale));
  if (word->shownSize)
    Write("\\picw%d\\pich%d", int(w / 20), int(h / 20));
  else
    Write("\\picw%d\\pich%d", int(Clamp32(ow * 635 / 360)), int(Clamp32(oh * 635 / 360)));
  if (cropped)
    Write("\\piccropt%d\\piccropb%d\\piccropl%d\\piccropr%d", int(Clamp32(y.low)), int(Clamp32(y.high)),
          int(Clamp32(x.low)), int(Clamp32(x.high)));
  Write("\\picwgoal%d\\pichgoal%d \r\n", int(Clamp32(x.goal)), int(Clamp32(y.goal)));

  if (picture->HasPictureBytes()) {
    // Lines of kHexLineBytes bytes, run on across the pieces; the last one
    // has no CR LF. Digits and line ends open and close no group, so whole
    // blocks of lines go out as counted bytes.
    auto* lines = static_cast<char*>(NewBlock(uint64_t(kHexBlockRoom), __LINE__, kUnit));
    ThrowIfNull(lines, __LINE__, kUnit);
    ScopeExit release([&] { FreeBlock(lines); });
    int32_t used = 0, column = 0;
    picture->ReadPictureBytes([&](const uint8_t* bytes, int32_t length) {
      int32_t i = 0;
      while (i < length) {
        // What the piece has for the rest of the line, in one stretch.
        const int32_t take = std::min(kHexLineBytes - column, length - i);
        char* digits = lines + used;
        for (int32_t k = 0; k < take; k++) std::memcpy(digits + 2 * k, kHexPairs.pairs[bytes[i + k]], 2);
        used += 2 * take;
        i += take;
        column += take;
        if (column < kHexLineBytes) break;
        lines[used++] = '\r';
        lines[used++] = '\n';
        column = 0;
        if (used + kHexLineRoom > kHexBlockRoom) {
          WriteCounted(lines, used, 0, 0);
          used = 0;
        }
      }
    });
    WriteCounted(lines, used, 0, 0);
  }
  Write("}");
}

void CRTFFile::WriteShapePicture(CPicture* picture) {
  const char* text = picture->GetRTFData();
  const int32_t length = text ? picture->GetRTFDataLength() : 0;
  if (length <= 0) return;

  int32_t insertion = -1;
  if (picture->HasPictureBytes()) {
    for (const char* property : kPictureProperties) {
      const int32_t at = FindWithin(text, length, 0, property);
      if (at >= 0) {
        insertion = at + int32_t(std::strlen(property));
        break;
      }
    }
  }
  int32_t textBox = FindWithin(text, length, 0, kTextBoxMarker);

  GatheredBytes shape(this, kShapeBlock);
  for (int32_t i = 0; i < length;) {
    if (i == insertion) {
      shape.Flush();
      WritePicture(picture, picture->GetType());
    }
    if (i == textBox) {
      shape.Flush();
      const int32_t after = WriteGraphicReference(text, length, i);
      // An unresolved marker is copied as text; the search goes on after it.
      textBox = FindWithin(text, length, after == i ? i + 1 : after, kTextBoxMarker);
      if (after != i) {
        i = after;
        continue;
      }
    }
    const char byte = text[i++];
    shape.Add(byte);
    if (shape.Used() > kLineBytes && byte == ' ') shape.LineEnd();
  }
  shape.Flush();
}

int32_t CRTFFile::WriteGraphicReference(const char* text, int32_t length, int32_t offset) {
  const int32_t start = offset + kMarkerLength;
  const int32_t end = FindWithin(text, length, start, kTextBoxEnd);
  if (end < 0) return offset;

  // A name too long for a story name names no story; it is never cut to fit.
  const int32_t nameLength = end - start;
  if (nameLength >= kTextBoxNameRoom) return end + kEndLength;
  char name[kTextBoxNameRoom];
  std::memcpy(name, text + start, size_t(nameLength));
  name[nameLength] = 0;

  CRTFGraphicArray* graphics = gRTFExporter ? gRTFExporter->graphics : nullptr;
  CRTFGraphic* story = graphics ? graphics->FindByName(name) : nullptr;
  // A text box that is being written (a reference to itself, or a cycle of
  // text boxes) is not written again inside itself.
  if (story && story->writing == 0) {
    story->writing = 1;
    textBoxDepth++;
    try {
      story->Flush(0);
    } catch (const CFail& fail) {
      CFail::Trace(fail);
      story->writing = 0;
      textBoxDepth--;
      throw;
    }
    story->writing = 0;
    textBoxDepth--;
  }
  return end + kEndLength;
}
