// The RTF target's self-contained fields: the document-information fields of
// special characters and the fields of field runs (simple fields and
// hyperlinks: an instruction, '{', the result), and the names of bookmark
// starts, which like field runs are taken whole from every buffer of their run.
// Fields built from separate begin, separator and end items are the
// special-character writer's; bookmark groups are written with the note groups.
#include <cstdint>
#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OItemCodes.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_exp_buffers.h"

static const char kUnit[] = "OL_RTF(exp)";

namespace {

struct SimpleField {
  int16_t kind;
  const char* instruction;
};

constexpr SimpleField kSimpleFields[] = {
    {2, "NUMPAGES"}, {3, "NUMWORDS"}, {4, "NUMCHARS"}, {5, "DATE"},      {6, "TIME"},
    {7, "PAGE"},     {8, "SECTION"},  {9, "FILENAME"}, {10, "FILESIZE"}, {11, "AUTHOR"},
};

// An instruction this long or shorter makes no field.
constexpr int32_t kLeastInstruction = 2;

// UTF-16 units in a heap block, released with the holder.
struct HeapUnits {
  UniChar* units = nullptr;
  explicit HeapUnits(int32_t count) {
    units = static_cast<UniChar*>(NewBlock(uint64_t(count) * sizeof(UniChar), __LINE__, kUnit));
    ThrowIfNull(units, __LINE__, kUnit);
  }
  ~HeapUnits() { FreeAndNull(&units, __LINE__, kUnit); }
  HeapUnits(const HeapUnits&) = delete;
  HeapUnits& operator=(const HeapUnits&) = delete;
};

bool IsSingleBreak(CRTFBuffer* buffer) {
  if (buffer->GetLength() != 1) return false;
  const UniChar c = buffer->GetText()[0];
  return c == kPageBreakItem || c == kSectionBreakItem || c == kParagraphEndItem || c == kCellEndItem;
}

// The text of a run whose first buffer is at index: the units of all its
// buffers but a closing break item, in reading order, and its last buffer.
struct RunText {
  int32_t last;
  int32_t count = 0;
  HeapUnits text;
  RunText(CRTFExtruder* story, int32_t index) : last(index), text(TotalUnits(story, index, &last)) {
    for (int32_t i = index; i <= last; i++) {
      CRTFBuffer* buffer = story->BufferAt(i);
      const int16_t length = buffer->GetLength();
      const UniChar* units = buffer->GetText();
      for (int16_t k = 0; k < length; k++)
        text.units[count++] = buffer->IsReversed() == 1 ? units[length - 1 - k] : units[k];
    }
  }

 private:
  static int32_t TotalUnits(CRTFExtruder* story, int32_t index, int32_t* last) {
    CRTFBuffer* first = story->BufferAt(index);
    const int32_t count = story->BufferCount();
    int32_t total = first->GetLength();
    while (*last < count) {
      CRTFBuffer* next = story->BufferAt(*last + 1);
      if (next->run != first->run || IsSingleBreak(next)) break;
      total += next->GetLength();
      (*last)++;
    }
    return total;
  }
};

// A later piece of a field run's result: field-run text without the brace
// that would begin a field of its own and without items (a break, a hyphen,
// a picture), which are written in their own place.
bool IsResultPiece(CRTFBuffer* buffer) {
  if (buffer->GetForm()->txtData != kFieldRun || buffer->GetLength() == 0) return false;
  const UniChar* text = buffer->GetText();
  for (int16_t i = 0; i < buffer->GetLength(); i++)
    if (text[i] == kFieldInstructionEnd || text[i] < kFirstTextUnit) return false;
  return true;
}

}  // namespace

void CRTFFile::WriteSimpleField(int16_t kind) {
  for (const SimpleField& field : kSimpleFields)
    if (field.kind == kind) {
      Write("{\\field{\\*\\fldinst %s }{\\fldrslt }}", field.instruction);
      return;
    }
}

void CRTFFile::WriteField(const Form* form, const UniChar* text, int32_t length) {
  if (OpenField(form, text, length)) Write("}}");
}

int16_t CRTFFile::OpenField(const Form* form, const UniChar* text, int32_t length) {
  if (!text || length <= 0) return 0;
  int32_t brace = 0;
  while (brace < length && text[brace] != kFieldInstructionEnd) brace++;
  if (brace == length) {
    // The rest of a result whose run was cut after its instruction.
    WriteText(text, length, form->txtCode);
    return 0;
  }
  // The result without the braces that open groups; a later '{' is dropped.
  HeapUnits result(length - brace);
  int32_t resultLength = 0;
  for (int32_t i = brace + 1; i < length; i++)
    if (text[i] != kFieldInstructionEnd) result.units[resultLength++] = text[i];

  if (brace <= kLeastInstruction) {
    WriteText(result.units, resultLength, form->txtCode);
    return 0;
  }
  Write("{\\field %s%s{\\*\\fldinst ", form->field.dirty != 0 ? "\\flddirty" : "",
        form->field.locked != 0 ? "\\fldlock" : "");
  WriteText(text, brace, form->txtCode);
  Write(" }{\\fldrslt ");
  WriteText(result.units, resultLength, form->txtCode);
  return 1;
}

int32_t CRTFExtruder::WriteFieldRun(int32_t index) {
  const int32_t count = BufferCount();
  RunText run(this, index);
  int32_t last = run.last;
  if (rtfFile->OpenField(&Working().form, run.text.units, run.count) == 0) return last;
  // The story cuts a field run where its formats change (a script of its
  // own, for one): the later pieces of the result go inside the field, each
  // in its own formats.
  while (last < count && IsResultPiece(BufferAt(last + 1))) {
    CRTFBuffer* piece = BufferAt(++last);
    rtfFile->WriteCharacterProperties(piece->GetForm(), 0);
    WriteBufferText(piece);
    rtfFile->Write("}");
  }
  rtfFile->Write("}}");
  return last;
}

int32_t CRTFExtruder::StartBookmarkRun(int32_t index) {
  RunText name(this, index);
  StartBookmark(name.text.units, int16_t(name.count < INT16_MAX ? name.count : INT16_MAX));
  return name.last;
}

int32_t CRTFExtruder::EndBookmarkRun(int32_t index) {
  RunText name(this, index);
  if (name.count == 1 && name.text.units[0] == kBookmarkEnd)
    EndBookmark();
  else
    EndBookmark(name.text.units, int16_t(name.count < INT16_MAX ? name.count : INT16_MAX));
  return name.last;
}
