// The TEXT exporter, its story writer, its chunks and its style record.
#include "translators/OL_TEXT_exp.h"

#include <climits>
#include <cstring>

// Turns the main story into 8-bit text plus a style record. The exporter opens a story writer at
// the story's start, passes it the plain-text part of each run, and closes it at the end. The
// writer drops field instructions, maps control bytes and collects output in chunks, which go to
// the file once a run follows a finished paragraph. A byte total owned by the exporter and
// advanced by the writer gives each style element its offset. The record is handed over by the
// writer's destructor, so the way a story is closed decides whether it is delivered.
static const char kUnit[] = "OL_TEXT(exp)";

// clang-format off
const uint8_t kTextByteClasses[256] = {
    18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 11, 18, 18,  // 0x00
    18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18,  // 0x10
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,  // 0x20
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,  // 0x30
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,  // 0x40
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,  // 0x50
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,  // 0x60
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,  // 0x70
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,  // 0x80
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,  // 0x90
     7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  // 0xA0
     7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  // 0xB0
     7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  // 0xC0
     7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  // 0xD0
     7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  // 0xE0
     7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  // 0xF0
};
// clang-format on

namespace {

// Control bytes that become output, from MapControl's table.
constexpr struct {
  int16_t code;
  int32_t byte;
} kControlBytes[] = {
    {kLineBreakItem, 0x0D},
    {kColumnBreakItem, 0x0D},
    {kPageBreakItem, 0x0D},
    {kSectionBreakItem, 0x0D},
    {kTabItem, 0x09},
    {kParagraphEndItem, 0x0D},
    {kOptionalHyphenItem, 0x2F},
    {kNonBreakingHyphenItem, 0x2D},
};

// Line heights of the 'styl' element by the unit of the paragraph's leading.
int16_t LineHeight(int16_t leading, int16_t leadingUnit) {
  // The division drops the remainder, so a leading of 479 gives 1 and 480 gives 2.
  int16_t lines = int16_t(leading / 240);
  switch (leadingUnit) {
    case -1:
      // Only a quotient of exactly 2 gets the taller line: leadings 480 to 719 give 32, while 360
      // (quotient 1) and 720 (quotient 3) give 16.
      return lines == 2 ? 32 : 16;
    case 1:
      return lines;
    default:  // at least, and any unit no producer makes
      return 16;
  }
}

// Lead bytes of the double-byte code pages that EncodeRunText produces.
struct LeadBytes {
  int32_t encoding;
  // Inclusive first and last lead byte of each range; rows with fewer than three ranges are padded
  // with {0, 0}.
  uint8_t ranges[3][2];
};
constexpr LeadBytes kLeadBytes[] = {
    {0x420, {{0x81, 0x9F}, {0xE0, 0xFC}, {0, 0}}},        // Shift-JIS
    {0x421, {{0x81, 0xFE}, {0, 0}, {0, 0}}},              // GBK
    {0x422, {{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}},  // Johab
    {0x423, {{0x81, 0xFE}, {0, 0}, {0, 0}}},              // Big5
};

// Null means that the encoding has no row here, and the caller then steps through the text one
// byte at a time.
const LeadBytes* LeadBytesOf(int32_t encoding) {
  for (const LeadBytes& row : kLeadBytes) {
    if (row.encoding == encoding) return &row;
  }
  return nullptr;
}

// Finds the part of a run to write while stepping over double-byte characters whole. In Shift-JIS
// the trail byte may equal '{' (0x7B): for a field run of 83 7B 7B 41, the scan goes from index 0
// to 2, takes that byte as the brace, sets *start to 3 and returns 1.
int32_t ByteRunPart(const Form* form, const uint8_t* bytes, int32_t count, int32_t* start) {
  const LeadBytes* lead = LeadBytesOf(LanguageToEncoding(GetHintLanguage(form)));
  return PlainRunPart(form, bytes, count, start, [lead](const uint8_t* text, int32_t i) {
    if (lead) {
      for (const auto& range : lead->ranges) {
        // The test for a nonzero upper bound keeps a padding range from matching a zero byte,
        // which would make the scan skip the byte after it.
        if (text[i] >= range[0] && text[i] <= range[1] && range[1] != 0) return 2;
      }
    }
    return 1;
  });
}

}  // namespace

// --- CTEXTFormat.

CTEXTFormat::CTEXTFormat() : record(nullptr), capacity(0), count(0), last() {}

CTEXTFormat::~CTEXTFormat() { FreeAndNull(&record, __LINE__, kUnit); }

void CTEXTFormat::GetRunAttributes(RunAttributes* attributes, const Rule* rule, const Form* form) {
  // The record is compared with memcmp, so every byte needs a defined value before the fields are
  // filled in.
  std::memset(attributes, 0, sizeof *attributes);
  attributes->leading = rule->leading;
  attributes->leadingUnit = rule->leadingUnit;
  attributes->font = GetHintFont(form);
  // Bits above the low eight are cut off here, so runs that differ only in those bits share one
  // style element.
  attributes->face = int16_t(form->txtFace & 0xFF);
  attributes->size = form->txtSize;
  attributes->colour = form->txtFore;
}

void CTEXTFormat::MakeStyleElement(StyleRunElement* element, const RunAttributes* attributes, int32_t start) {
  element->startOffset = start;
  element->lineHeight = LineHeight(attributes->leading, attributes->leadingUnit);
  element->ascent = 12;
  element->font = attributes->font;
  element->face = uint16_t(uint16_t(attributes->face) << 8);
  // Integer division again: a txtSize of 125 is stored as 12.
  element->size = int16_t(attributes->size / 10);
  element->red = attributes->colour.red;
  element->green = attributes->colour.green;
  element->blue = attributes->colour.blue;
}

// Compares with the last element recorded, not with the previous run. When adding an element
// fails, last stays as it was, so the next run with differing attributes tries again.
int16_t CTEXTFormat::AttributesDiffer(const RunAttributes* attributes) {
  return std::memcmp(attributes, &last, sizeof last) != 0 ? 1 : 0;
}

// A CFail raised while making room is traced and returned as a code instead of passed on. AddRun
// does not look at the code, so the text goes on without the new element.
int16_t CTEXTFormat::AddStyleElement(const RunAttributes* attributes, int32_t start) {
  try {
    // The record counts its elements in 16 bits.
    if (count >= INT16_MAX) Throw(kInvalid, __LINE__, kUnit);
    if (!record) {
      record = static_cast<uint8_t*>(NewBlock(2002, __LINE__, kUnit));
      ThrowIfNull(record, __LINE__, kUnit);
      capacity = 2002;
    }
    // Each capacity is 2 bytes for the count plus a whole number of 20-byte elements. Element 99
    // fills bytes 1982 to 2001 of the first block; at a count of 100 the sum is 2002, and the
    // block grows to 4002 before the write.
    if (count * 20 + 2 >= capacity) {
      void* grown = ResizeBlock(record, uint64_t(capacity) + 2000, __LINE__, kUnit);
      // The result is checked before record is replaced, so a failed resize does not lose the
      // pointer to the existing block.
      ThrowIfNull(grown, __LINE__, kUnit);
      record = static_cast<uint8_t*>(grown);
      capacity += 2000;
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  StyleRunElement element;
  MakeStyleElement(&element, attributes, start);
  // Elements start at 2 + 20 * n, which is not a multiple of 4, so the bytes are copied rather
  // than written through a StyleRunElement pointer.
  std::memcpy(record + 2 + 20 * count, &element, sizeof element);
  count++;
  last = *attributes;
  // The leading count is renewed with each element, so the block is a complete record after every
  // successful call.
  int16_t elements = int16_t(count);
  std::memcpy(record, &elements, sizeof elements);
  return 0;
}

int32_t CTEXTFormat::WriteResource(CFile* file, FileTypeCode type, int16_t id) {
  if (!record) return 0;
  // Passes only the used bytes, not the capacity: three elements make 62 bytes.
  return file->AddResource(record, uint32_t(2 + 20 * count), type, id, nullptr);
}

// --- CChunkAttributes, CBuffer.

CChunkAttributes::CChunkAttributes()
    : count(0),
      styleFont(65535),
      styleFace(0),
      styleMode(0),
      styleFlags(0),
      styleScale(100),
      styleScript(0),
      styleFore(kBlackColor),
      styleBack(kWhiteColor),
      styleWord1(0),
      styleWord2(1),
      styleWord3(0) {}

int16_t CChunkAttributes::GetCount() { return count; }
uint32_t CChunkAttributes::GetStyleFont() { return styleFont; }
int16_t CChunkAttributes::GetStyleFace() { return styleFace; }
int16_t CChunkAttributes::GetStyleMode() { return styleMode; }
uint32_t CChunkAttributes::GetStyleFlags() { return styleFlags; }
int16_t CChunkAttributes::GetStyleScale() { return styleScale; }
int16_t CChunkAttributes::GetStyleScript() { return styleScript; }
ColorRGB* CChunkAttributes::GetStyleFore(ColorRGB* colour) { return &(*colour = styleFore); }
ColorRGB* CChunkAttributes::GetStyleBack(ColorRGB* colour) { return &(*colour = styleBack); }
int16_t CChunkAttributes::GetStyleWord1() { return styleWord1; }
int16_t CChunkAttributes::GetStyleWord2() { return styleWord2; }
int16_t CChunkAttributes::GetStyleWord3() { return styleWord3; }

CBuffer::CBuffer() : styleEnd(0), bytes() {}

uint32_t CBuffer::GetStyleEnd() { return styleEnd; }
uint8_t* CBuffer::GetText() { return bytes; }
void CBuffer::Append(uint8_t byte) { bytes[count++] = byte; }
void CBuffer::ReplaceLast(uint8_t byte) {
  if (count > 0) bytes[count - 1] = byte;
}

// --- CTEXTExtruder.

CTEXTExtruder::CTEXTExtruder(CFile* file_, int32_t* byteCount_)
    : format(nullptr),
      current(nullptr),
      buffers(nullptr),
      file(file_),
      paragraphEnded(0),
      byteCount(byteCount_) {
  *byteCount = 0;
  format = new CTEXTFormat;
  try {
    buffers = new CArray(0, kPointerSize);
  } catch (...) {
    // A destructor does not run for an object whose constructor throws, so the format made above
    // has to be released here.
    Dispose(&format);
    throw;
  }
}

CTEXTExtruder::~CTEXTExtruder() {
  // Must come before the format is disposed of, since the format owns the record. Chunks still
  // listed are freed below without being written.
  if (file) format->WriteResource(file, MakeTypeCode('s', 't', 'y', 'l'), 128);
  Dispose(&format);
  DeleteOwned<CBuffer>(&buffers);
}

void CTEXTExtruder::AddRun(const uint8_t* bytes, int32_t count, const Form* form, const Rule* rule) {
  paragraphEnded = 0;
  RunAttributes attributes;
  format->GetRunAttributes(&attributes, rule, form);
  // The offset is the output total before this run's bytes, counting added line feeds and leaving
  // out dropped bytes. After "Hi" and a paragraph end, four bytes are out (48 69 0D 0A), so a new
  // element starts at 4.
  if (format->AttributesDiffer(&attributes)) format->AddStyleElement(&attributes, *byteCount);
  WriteBytes(bytes, count);
}

void CTEXTExtruder::Flush() {
  // This also sets current to null, which makes the next AppendByte start a new chunk instead of
  // using a deleted one.
  WriteChunks(buffers, &current, file, __LINE__, kUnit);
  paragraphEnded = 0;
}

void CTEXTExtruder::WriteBytes(const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    int32_t byte = bytes[i];
    // No trail byte of a double-byte code page lies below 0x20.
    if (!fields.Shows(uint16_t(byte))) continue;
    // A paragraph end keeps its value 0x0D and sets the flag that lets the next run flush. A break
    // that MapControl turns into 0x0D also gets a line feed below, but does not set the flag.
    int16_t kind = ByteClass(int16_t(byte));
    if (kind == kParagraphEndClass) {
      paragraphEnded = 1;
    } else if (kind == kControlClass) {
      byte = MapControl(int16_t(byte));
    }
    // Zero is MapControl's answer for a control byte without a replacement, so such bytes leave no
    // output and do not advance the byte count.
    if (byte == 0) continue;
    AppendByte(uint8_t(byte));
    if (byte == 0x0D) AppendByte(0x0A);
  }
}

int32_t CTEXTExtruder::MapControl(int16_t code) {
  for (const auto& row : kControlBytes) {
    if (row.code == code) return row.byte;
  }
  return 0;
}

// The cast keeps the index within the 256 entries even for a negative value.
int16_t CTEXTExtruder::ByteClass(int16_t value) { return kTextByteClasses[uint8_t(value)]; }

void CTEXTExtruder::NewBuffer() {
  auto* buffer = new CBuffer;
  // The list owns the chunk; current only points to it.
  AppendOwned(buffers, buffer);
  current = buffer;
}

void CTEXTExtruder::AppendByte(uint8_t byte) {
  // Append does no bounds check, so this test is what keeps a chunk within its 256 bytes.
  if (!current || current->GetCount() >= kChunkRoom) NewBuffer();
  current->Append(byte);
  *byteCount += 1;
}

int16_t CTEXTExtruder::ParagraphEnded() { return paragraphEnded; }

// --- CFieldInstructions.

bool CFieldInstructions::Shows(uint16_t unit) {
  // For a field nested in an instruction, the outer begin sets open and hiding to 1, and the inner
  // begin raises open to 2 but leaves hiding at 1. The inner separator does not match, the inner
  // end brings open back to 1, and only the outer separator clears hiding and lets the result
  // show.
  switch (unit) {
    case kFieldBeginItem:
      if (open < INT32_MAX) open++;
      if (hiding == 0) hiding = open;
      return false;
    case kFieldSeparatorItem:
      if (hiding == open) hiding = 0;
      return false;
    case kFieldEndItem:
      // An end without a begin is dropped, which keeps open from going below zero.
      if (open == 0) return false;
      // Covers a field that ends without a separator. The comparison has to precede the decrement;
      // otherwise hiding would keep the level of a closed field and the text after it would stay
      // hidden.
      if (hiding == open) hiding = 0;
      open--;
      return false;
    default:
      return hiding == 0;
  }
}

// --- CTEXTExporter.

CTEXTExporter::CTEXTExporter(TranslatorDescriptor* descriptor)
    : CExporter(descriptor), current(nullptr), main(nullptr), byteCount(0) {}

CTEXTExporter::~CTEXTExporter() { AbandonStory(); }

void CTEXTExporter::AbandonStory() {
  // The file may be gone already, released by the failure that ended the story.
  if (main) main->file = nullptr;
  // With its file cleared, the writer's destructor skips the style record and just frees what it
  // holds.
  Dispose(&main);
  current = nullptr;
}

void CTEXTExporter::BeginMainStory() {
  AbandonStory();
  // Every paragraph goes out as it ends, most of them a few bytes: they reach
  // the file in blocks.
  if (file) file->GatherWrites();
  // The constructor resets byteCount to 0, so offsets start afresh with each story.
  main = new CTEXTExtruder(file, &byteCount);
  current = main;
  paramBlock->request = kRequestDone;
}

void CTEXTExporter::WriteRun() {
  ParamBlock* block = paramBlock;
  block->request = kRequestDone;
  // Runs that arrive outside the main story are marked as done and otherwise ignored.
  if (!current) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(block->text);
  int32_t start = 0;
  int32_t count = ByteRunPart(&block->form, bytes, block->textLength, &start);
  if (count < 0) return;  // a bookmark's start or end: markup only
  current->file = file;   // the base replaces the output file, or releases it after a failure
  // Must be asked before AddRun, which clears the flag. The finished paragraph is therefore held
  // until another run arrives or the story ends.
  if (current->ParagraphEnded()) current->Flush();
  current->AddRun(bytes + start, count, &block->form, &block->rule);
}

void CTEXTExporter::EndMainStory() {
  if (main) {
    main->file = file;
    main->Flush();
    // If this or the flush above raises an error, main is still set, and the exporter's destructor
    // later abandons the story without handing on its record.
    if (file) ThrowIfError(file->Flush(), __LINE__, kUnit);
    // Disposing of the writer is what hands over the style record, here after all the text has
    // been written.
    Dispose(&main);
  }
  current = nullptr;
  paramBlock->request = kRequestDone;
}

CBaseTranslator* NewTEXTExporter(TranslatorDescriptor* descriptor) { return new CTEXTExporter(descriptor); }
