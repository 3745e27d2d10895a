// The TEXT target: the main story as 8-bit text with CR LF line ends, each run
// in the code page of its language as the export engine encodes it, and a
// 'styl' record of its style runs handed to the file's resources. Bookmark
// names and field instructions (of field runs and of complex fields) are
// markup here, not text, and are left out.
//
// The chunk-list helpers at the end serve the Unicode target's writer too.
#pragma once

#include <cstdint>

#include "foundation/OArray.h"
#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "model/OCommon.h"
#include "model/OItemCodes.h"
#include "translators/OExporter.h"

// The attributes of a run that decide a new style element, compared byte for byte.
struct RunAttributes {
  int16_t leading;
  int16_t leadingUnit;  // -1 automatic, 0 at least, 1 exact
  int16_t font;
  int16_t face;  // low 8 bits of txtFace
  int16_t size;  // txtSize
  ColorRGB colour;
};
static_assert(sizeof(RunAttributes) == 16, "RunAttributes are compared as 16 bytes");

// One element of the 'styl' record, in native byte order.
struct StyleRunElement {
  int32_t startOffset;  // byte offset of the element's first byte in the text
  int16_t lineHeight;
  int16_t ascent;  // always 12
  int16_t font;
  uint16_t face;  // the face bits in the high-order byte
  int16_t size;   // txtSize / 10
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};
static_assert(sizeof(StyleRunElement) == 20, "a 'styl' element is 20 bytes");

// Class of each byte value for CTEXTExtruder::WriteBytes.
constexpr uint8_t kParagraphEndClass = 11;
constexpr uint8_t kControlClass = 18;
constexpr uint8_t kPlainClass = 17;
constexpr uint8_t kHighPlainClass = 7;
extern const uint8_t kTextByteClasses[256];

constexpr int16_t kChunkRoom = 256;  // units of one output chunk

// Where a plain-text story stands among the complex fields that its items
// open (kFieldBeginItem), part (kFieldSeparatorItem) and close (kFieldEndItem):
// an instruction is markup and left out, a result is text. Fields nest; an
// instruction hides whatever stands in it, the fields begun there included.
class CFieldInstructions {
 public:
  // Moves on over one unit of the story; false for a field item and for a
  // unit inside an instruction.
  bool Shows(uint16_t unit);

 private:
  int32_t open = 0;    // fields begun and not yet ended
  int32_t hiding = 0;  // the level of the field whose instruction is being read; 0 for none
};

// The style-run record of one story: a 16-bit element count, then the elements.
class CTEXTFormat : public CBase {
 public:
  CTEXTFormat();
  ~CTEXTFormat() override;

  virtual void GetRunAttributes(RunAttributes* attributes, const Rule* rule, const Form* form);
  virtual void MakeStyleElement(StyleRunElement* element, const RunAttributes* attributes, int32_t start);
  virtual int16_t AttributesDiffer(const RunAttributes* attributes);
  // 0, or the failure code of a record that cannot grow (it keeps its elements).
  virtual int16_t AddStyleElement(const RunAttributes* attributes, int32_t start);
  // The status of CFile::AddResource; 0 without a record.
  virtual int32_t WriteResource(CFile* file, FileTypeCode type, int16_t id);

  uint8_t* record;  // owned heap block; null until the first element
  int32_t capacity;
  int32_t count;
  RunAttributes last;
};

// The count and the attribute block that both kinds of output chunk begin
// with. The block keeps the values the constructor gives it; nothing changes or
// reads it. The 32-bit word that ends the block belongs to each chunk kind.
class CChunkAttributes : public CBase {
 public:
  CChunkAttributes();
  ~CChunkAttributes() override = default;

  virtual int16_t GetCount();
  virtual uint32_t GetStyleFont();
  virtual int16_t GetStyleFace();
  virtual int16_t GetStyleMode();
  virtual uint32_t GetStyleFlags();
  virtual int16_t GetStyleScale();
  virtual int16_t GetStyleScript();
  // The colours are copied into the caller's record, which is returned.
  virtual ColorRGB* GetStyleFore(ColorRGB* colour);
  virtual ColorRGB* GetStyleBack(ColorRGB* colour);
  virtual int16_t GetStyleWord1();
  virtual int16_t GetStyleWord2();
  virtual int16_t GetStyleWord3();

  int16_t count;  // units in use, 0 to 256
  uint32_t styleFont;
  int16_t styleFace;
  int16_t styleMode;
  uint32_t styleFlags;
  int16_t styleScale;
  int16_t styleScript;
  ColorRGB styleFore;
  ColorRGB styleBack;
  int16_t styleWord1;
  int16_t styleWord2;
  int16_t styleWord3;
};

// One chunk of at most 256 output bytes.
class CBuffer : public CChunkAttributes {
 public:
  CBuffer();
  ~CBuffer() override = default;

  virtual uint32_t GetStyleEnd();
  virtual uint8_t* GetText();
  // The caller sees to the room.
  virtual void Append(uint8_t byte);
  // Nothing to replace in an empty chunk.
  virtual void ReplaceLast(uint8_t byte);

  uint32_t styleEnd;
  uint8_t bytes[kChunkRoom];
};

// The writer of the main story: maps the bytes of each run, keeps them in
// chunks until the next paragraph begins, and builds the style record.
class CTEXTExtruder : public CBase {
 public:
  // Sets *byteCount to 0.
  CTEXTExtruder(CFile* file, int32_t* byteCount);
  // Hands the style record to the file when there is a file, then frees the chunks.
  ~CTEXTExtruder() override;

  virtual void AddRun(const uint8_t* bytes, int32_t count, const Form* form, const Rule* rule);
  // Writes and deletes every chunk; kNotOpen without a file.
  virtual void Flush();
  virtual void WriteBytes(const uint8_t* bytes, int32_t count);
  // The byte to write for a control byte, 0 for none.
  virtual int32_t MapControl(int16_t code);
  virtual int16_t ByteClass(int16_t value);
  virtual void NewBuffer();
  virtual void AppendByte(uint8_t byte);
  virtual int16_t ParagraphEnded();

  CTEXTFormat* format;  // owned
  CBuffer* current;
  CArray* buffers;  // owned, with its chunks
  CFile* file;      // the exporter base's
  int16_t paragraphEnded;
  int32_t* byteCount;  // the exporter's
  CFieldInstructions fields;
};

class CTEXTExporter : public CExporter {
 public:
  explicit CTEXTExporter(TranslatorDescriptor* descriptor);
  // A story still open (the conversion failed or stopped inside it) is deleted
  // unwritten and hands on no record.
  ~CTEXTExporter() override;

  void BeginMainStory() override;
  void WriteRun() override;
  void EndMainStory() override;

  CTEXTExtruder* current;  // alias of main while the main story runs
  CTEXTExtruder* main;     // owned
  int32_t byteCount;

 private:
  // Deletes a story writer still open, unwritten, without handing on its record.
  void AbandonStory();
};

CBaseTranslator* NewTEXTExporter(TranslatorDescriptor* descriptor);

// The part of a qualified run that a plain-text target writes: -1 for a
// bookmark start or end, which is left out whole; of a field run its result,
// what follows the first '{' (a piece without one is result text); all of any
// other run. Sets *start to the first unit to write and gives the number of
// units from there. unitsAt (text, i) gives the units of the character at i, so
// that no byte of a double-byte character is taken for the brace.
template <typename Unit, typename UnitsAt>
int32_t PlainRunPart(const Form* form, const Unit* text, int32_t count, int32_t* start, UnitsAt unitsAt) {
  *start = 0;
  if (form->txtData == kBookmarkStart || form->txtData == kBookmarkEnd) return -1;
  if (count < 0) count = 0;
  if (form->txtData == kFieldRun) {
    for (int32_t i = 0; i < count; i += unitsAt(text, i)) {
      if (text[i] == Unit('{')) {
        *start = i + 1;
        return count - i - 1;
      }
    }
  }
  return count;
}

// --- Lists of owned objects (the chunks of a story writer, the gathered
// writers of the Unicode target): a CArray of pointers, first to last.

// Deletes every object still listed, then the list.
template <typename T>
void DeleteOwned(CArray** list) {
  if (!*list) return;
  for (int32_t i = 1; i <= (*list)->GetCount(); i++) {
    T* object = PointerAt<T>(*list, i);
    Dispose(&object);
  }
  Dispose(list);
}

// Writes each chunk (GetText, GetCount units) at the file's current position
// and deletes it, first to last; *current is the chunk being written and null
// afterwards. A chunk whose write fails is deleted before its status is raised;
// the rest stay listed. Without a file nothing is taken and kNotOpen is raised.
template <typename Chunk>
void WriteChunks(CArray* buffers, Chunk** current, CFile* file, int32_t line, const char* unit) {
  *current = nullptr;
  int32_t count = buffers->GetCount();
  if (count > 0 && !file) Throw(kNotOpen, line, unit);
  // The chunks are taken off the list together once written (or at the one
  // that failed), not one by one from its front, which moves all the others.
  for (int32_t i = 1; i <= count; i++) {
    buffers->GetAt(i, current, 1);
    Chunk* chunk = *current;
    int32_t status = 0;
    try {
      status = file->Write(chunk->GetText(), uint32_t(chunk->GetCount()) * sizeof *chunk->GetText(), 1, 0);
    } catch (...) {
      // The chunk being written is the caller's through *current, as the
      // ones before it are gone.
      buffers->RemoveAt(1, i);
      throw;
    }
    Dispose(current);
    if (status != 0) {
      buffers->RemoveAt(1, i);
      ThrowIfError(status, line, unit);
    }
  }
  if (count > 0) buffers->RemoveAt(1, count);
}
