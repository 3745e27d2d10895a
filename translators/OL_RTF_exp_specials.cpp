// The RTF target's special characters: the words of the items in story text, the held
// notes and comments written at their references, and the field groups with their form fields.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OItemCodes.h"
#include "model/OShapeText.h"
#include "translators/OL_RTF_exp.h"
#include "translators/OL_RTF_exp_exporter.h"

static const char kUnit[] = "OL_RTF(exp)";

namespace {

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
    {kSpecialDate, "\\chdate"},      {kSpecialTime, "\\chtime"},
    {kSpecialPageNumber, "\\chpgn"}, {kSpecialSectionNumber, "\\sectnum"},
    {kNoteSeparator, "\\chftnsep"},  {kNoteContinuationSeparator, "\\chftnsepc"},
};

}  // namespace

void CRTFFile::WriteNoteReference(UniChar unit, int32_t txtData) {
  if (ShowsReferenceMark(txtData)) Write("\\chftn ");
  if (!gRTFExporter) return;
  if (unit == kFootnoteReferenceItem)
    gRTFExporter->WriteNextFootnote(NamedStory(txtData));
  else
    gRTFExporter->WriteNextEndnote(NamedStory(txtData));
}

void CRTFFile::WriteHeldNotes() {
  // A note that holds a shape of its own writes that shape's notes itself.
  std::vector<HeldNoteReference> held;
  held.swap(heldNoteReferences);
  for (const HeldNoteReference& reference : held) WriteNoteReference(reference.unit, reference.txtData);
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
      if (gRTFExporter) gRTFExporter->WriteNextComment(NamedStory(form->txtData));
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
      if (textBoxDepth > 0) {
        try {
          heldNoteReferences.push_back({unit, form->txtData});
        } catch (const std::bad_alloc&) {
          Throw(kNoMemory, __LINE__, kUnit);
        }
        return 0;
      }
      WriteNoteReference(unit, form->txtData);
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
        // The comment's group names its author and date.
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
