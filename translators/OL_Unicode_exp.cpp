// The Unicode exporter, its story writer and its chunks.
#include "translators/OL_Unicode_exp.h"

#include <bit>

#include "model/OItemCodes.h"

// Turns the runs of a document's stories into UTF-16 text. Each story gets a writer that filters
// and maps its units into chunks of bounded size, and flushing the writer sends the chunks to the
// output file. A plain story is flushed paragraph by paragraph and its writer deleted at the end,
// while gathered writers wait in lists until EndDocument. The flag gathered tells who owns the
// current writer, so the two must change together.
static const char kUnit[] = "OL_Unicode(exp)";

// Units are written as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the output is UTF-16LE");

namespace {

// Control units that become output; every other unit below 0x20 vanishes.
constexpr struct {
  UniChar code;
  UniChar unit;
} kControlUnits[] = {
    {kLineBreakItem, 0x0D}, {kColumnBreakItem, 0x0D},
    {kPageBreakItem, 0x0D}, {kSectionBreakItem, 0x0D},
    {kTabItem, 0x09},       {kParagraphEndItem, 0x0D},
    {0x13, 0x13},           {kNonBreakingHyphenItem, 0x2011},
};

// The answer 0 also stands for a code that is not in the table, so no row may map to 0; WriteUnits
// drops such a unit.
UniChar MapControlUnit(UniChar code) {
  for (const auto& row : kControlUnits) {
    if (row.code == code) return row.unit;
  }
  return 0;
}

}  // namespace

// --- CUnicodeBuffer.

CUnicodeBuffer::CUnicodeBuffer() : units(), styleEnd(0) {}

uint32_t CUnicodeBuffer::GetStyleEnd() { return styleEnd; }
UniChar* CUnicodeBuffer::GetText() { return units; }
// No bounds test here: AppendUnit starts a new chunk once count reaches kChunkRoom.
void CUnicodeBuffer::Append(UniChar unit) { units[count++] = unit; }
void CUnicodeBuffer::ReplaceLast(UniChar unit) {
  if (count > 0) units[count - 1] = unit;
}

// --- CUnicodeExtruder.

CUnicodeExtruder::CUnicodeExtruder(CFile* file_)
    : current(nullptr), buffers(nullptr), file(file_), paragraphEnded(0) {
  buffers = new CArray(0, kPointerSize);
}

CUnicodeExtruder::~CUnicodeExtruder() { DeleteOwned<CUnicodeBuffer>(&buffers); }

// Clearing the mark first makes it tell whether this run, not an earlier one, held a paragraph
// end.
void CUnicodeExtruder::AddRun(const UniChar* units, int32_t count) {
  paragraphEnded = 0;
  WriteUnits(units, count);
}

void CUnicodeExtruder::Flush() {
  WriteChunks(buffers, &current, file, __LINE__, kUnit);
  paragraphEnded = 0;
}

void CUnicodeExtruder::WriteUnits(const UniChar* units, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    UniChar unit = units[i];
    // Tested before the mapping, so a paragraph end that fields hides neither sets the mark nor
    // reaches the file. The member fields lasts as long as the writer and so carries its state
    // from one run to the next.
    if (!fields.Shows(unit)) continue;
    if (unit < kFirstTextUnit) {
      if (unit == kParagraphEndItem) paragraphEnded = 1;
      unit = MapControlUnit(unit);
      if (unit == 0) continue;
    }
    AppendUnit(unit);
    // The mapped unit is tested, so line, column, page and section breaks get a line feed just as
    // paragraph ends do. The pair may straddle two chunks.
    if (unit == 0x0D) AppendUnit(0x0A);
  }
}

void CUnicodeExtruder::NewBuffer() {
  auto* buffer = new CUnicodeBuffer;
  AppendOwned(buffers, buffer);
  current = buffer;
}

void CUnicodeExtruder::AppendUnit(UniChar unit) {
  // Chunks are made on demand: a story without output has none, and with room for 256 units the
  // 257th opens the second.
  if (!current || current->GetCount() >= kChunkRoom) NewBuffer();
  current->Append(unit);
}

int16_t CUnicodeExtruder::ParagraphEnded() { return paragraphEnded; }

// --- CUnicodeExporter.

CUnicodeExporter::CUnicodeExporter(TranslatorDescriptor* descriptor)
    : CExporter(descriptor),
      current(nullptr),
      listedStories(nullptr),
      footnotes(nullptr),
      comments(nullptr),
      gathered(0) {}

CUnicodeExporter::~CUnicodeExporter() {
  // Goes first, while gathered still tells whether a list owns the writer; a listed one is then
  // deleted once, with its list.
  ReleaseCurrent();
  DeleteOwned<CUnicodeExtruder>(&listedStories);
  DeleteOwned<CUnicodeExtruder>(&footnotes);
  DeleteOwned<CUnicodeExtruder>(&comments);
}

void CUnicodeExporter::BeginDocument() {
  const UniChar mark = 0xFEFF;
  // Reaches the file as the bytes FF FE.
  ThrowIfError(file->Write(&mark, sizeof mark, 0, 0), __LINE__, kUnit);
  paramBlock->request = kRequestDone;
}

void CUnicodeExporter::BeginCommentStory() { BeginGatheredStory(&comments); }
void CUnicodeExporter::BeginFootnoteStory() { BeginGatheredStory(&footnotes); }
void CUnicodeExporter::BeginMainStory() {
  // Every paragraph goes out as it ends, most of them a few units: they reach
  // the file in blocks.
  if (file) file->GatherWrites();
  BeginPlainStory();
}

void CUnicodeExporter::WriteRun() {
  ParamBlock* block = paramBlock;
  block->request = kRequestDone;
  // Without a current writer the run is dropped, yet already answered as done.
  if (!current) return;
  int32_t start = 0;
  int32_t count = PlainRunPart(&block->form, block->text, block->textLength, &start,
                               [](const UniChar*, int32_t) { return 1; });
  if (count < 0) return;
  current->file = file;  // the base replaces the output file, or releases it after a failure
  // A finished paragraph is written when the next run arrives, or at the end of the story.
  // Gathered text is held back, since it must follow the main story.
  if (current->ParagraphEnded() && gathered != 1) current->Flush();
  current->AddRun(block->text + start, count);
}

void CUnicodeExporter::EndCommentStory() { EndGatheredStory(); }
void CUnicodeExporter::EndFootnoteStory() { EndGatheredStory(); }
void CUnicodeExporter::EndMainStory() { FlushCurrent(); }

void CUnicodeExporter::EndDocument() {
  // A plain writer still current is discarded here. The lists then go out in this fixed order,
  // whatever order their stories began in.
  ReleaseCurrent();
  WriteList(listedStories);
  WriteList(footnotes);
  WriteList(comments);
  if (file) ThrowIfError(file->Flush(), __LINE__, kUnit);
  paramBlock->request = kRequestDone;
}

void CUnicodeExporter::BeginPlainStory1() { BeginPlainStory(); }
void CUnicodeExporter::BeginPlainStory2() { BeginPlainStory(); }
void CUnicodeExporter::BeginPlainStory3() { BeginPlainStory(); }
void CUnicodeExporter::BeginPlainStory4() { BeginPlainStory(); }
void CUnicodeExporter::BeginListedStory1() { BeginGatheredStory(&listedStories); }
void CUnicodeExporter::BeginListedStory2() { BeginGatheredStory(&listedStories); }
void CUnicodeExporter::BeginListedStory3() { BeginGatheredStory(&listedStories); }
void CUnicodeExporter::BeginListedStory4() { BeginGatheredStory(&listedStories); }
void CUnicodeExporter::FlushStory1() { FlushCurrent(); }
void CUnicodeExporter::FlushStory2() { FlushCurrent(); }
void CUnicodeExporter::FlushStory3() { FlushCurrent(); }
void CUnicodeExporter::FlushStory4() { FlushCurrent(); }
void CUnicodeExporter::DropStory1() { EndGatheredStory(); }
void CUnicodeExporter::DropStory2() { EndGatheredStory(); }
void CUnicodeExporter::DropStory3() { EndGatheredStory(); }
void CUnicodeExporter::DropStory4() { EndGatheredStory(); }

void CUnicodeExporter::BeginPlainStory() {
  ReleaseCurrent();
  current = new CUnicodeExtruder(file);
  gathered = 0;
  paramBlock->request = kRequestDone;
}

void CUnicodeExporter::BeginGatheredStory(CArray** list) {
  ReleaseCurrent();
  if (!*list) {
    *list = new CArray(0, kPointerSize);
  }
  auto* extruder = new CUnicodeExtruder(file);
  // Listed before it becomes current: should this raise, current stays null.
  AppendOwned(*list, extruder);
  current = extruder;
  gathered = 1;
  paramBlock->request = kRequestDone;
}

void CUnicodeExporter::FlushCurrent() {
  if (current && gathered != 1) {
    current->file = file;
    // If this raises, current stays set and the writer is deleted by a later release.
    current->Flush();
  }
  ReleaseCurrent();
  paramBlock->request = kRequestDone;
}

void CUnicodeExporter::EndGatheredStory() {
  ReleaseCurrent();
  paramBlock->request = kRequestDone;
}

void CUnicodeExporter::ReleaseCurrent() {
  // Reads gathered before it is reset below; a listed writer deleted here would leave a dead
  // pointer in its list.
  if (gathered != 1) Dispose(&current);
  current = nullptr;
  gathered = 0;
}

void CUnicodeExporter::WriteList(CArray* list) {
  if (!list) return;
  while (list->GetCount() > 0) {
    // A writer that fails stays listed, for the destructor.
    CUnicodeExtruder* writer = PointerAt<CUnicodeExtruder>(list, 1);
    writer->file = file;
    writer->Flush();
    // Indexes start at 1, so the next writer moves up into the place just read.
    list->RemoveAt(1, 1);
    Dispose(&writer);
  }
}

CBaseTranslator* NewUnicodeExporter(TranslatorDescriptor* descriptor) {
  return new CUnicodeExporter(descriptor);
}
