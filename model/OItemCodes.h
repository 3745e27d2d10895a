// The control units of story text: every unit below 0x20 in a story is an item
// code, and what one unit cannot say travels beside it in the Form of its chunk
// or run (txtData, picture, picRect, revision, fields). Importers produce them,
// the stories turn most of them into object runs, the export engine and the
// exporters interpret them.
#pragma once

#include <cstdint>

#include "foundation/OStrings.h"

typedef UniChar ItemCode;

constexpr ItemCode kPictureItem = 0x01;       // picture and picRect
constexpr ItemCode kFootnoteMarkItem = 0x02;  // number mark at the start of a footnote
constexpr ItemCode kEndnoteMarkItem = 0x03;   // number mark at the start of an endnote
constexpr ItemCode kLineBreakItem = 0x05;
constexpr ItemCode kColumnBreakItem = 0x06;
constexpr ItemCode kPageBreakItem = 0x07;
constexpr ItemCode kSectionBreakItem = 0x08;  // txtData: the section break kind, 1 to 6
constexpr ItemCode kTabItem = 0x09;
constexpr ItemCode kTableItem = 0x0A;  // table anchor, followed by 0x0D
constexpr ItemCode kParagraphEndItem = 0x0D;
constexpr ItemCode kCommentReferenceItem = 0x0E;  // txtData: the comment it names (NamedStory)
constexpr ItemCode kBookmarkItem = 0x0F;
constexpr ItemCode kCellEndItem = 0x10;  // a second one directly after the last cell ends the row
constexpr ItemCode kGraphicItem = 0x11;
constexpr ItemCode kFieldItem = 0x12;
constexpr ItemCode kFieldEndItem = 0x14;
constexpr ItemCode kNonBreakingHyphenItem = 0x16;
constexpr ItemCode kFieldBeginItem = 0x18;  // fieldType with the Field (and FFData) records
constexpr ItemCode kFieldSeparatorItem = 0x19;
constexpr ItemCode kOptionalHyphenItem = 0x1A;
constexpr ItemCode kFootnoteReferenceItem = 0x1B;  // txtData: the note it names; kSuppressReferenceMark
constexpr ItemCode kEndnoteReferenceItem = 0x1C;   // txtData: the note it names; kSuppressReferenceMark
constexpr ItemCode kSpecialCharItem = 0x1D;        // the kind in txtData
constexpr ItemCode kStartTableItem = 0x1E;
constexpr ItemCode kEndTableItem = 0x1F;

// The first unit that is text.
constexpr UniChar kFirstTextUnit = 0x20;

// Values of Form.txtData; which meaning applies depends on the item in the
// chunk. In a chunk without a qualifying item txtData is 0 or a chunk kind.
typedef int32_t TxtDataKind;

// kSectionBreakItem.
constexpr TxtDataKind kSectionBreakUnstated = 1;  // no stated type, or one not recognised
constexpr TxtDataKind kSectionBreakNextPage = 2;
constexpr TxtDataKind kSectionBreakNextColumn = 3;
constexpr TxtDataKind kSectionBreakContinuous = 4;
constexpr TxtDataKind kSectionBreakOddPage = 5;
constexpr TxtDataKind kSectionBreakEvenPage = 6;
// kFootnoteReferenceItem, kEndnoteReferenceItem: a bit of the low byte.
constexpr TxtDataKind kSuppressReferenceMark = 1;
// kSpecialCharItem.
constexpr TxtDataKind kSpecialDate = 5;
constexpr TxtDataKind kSpecialTime = 6;
constexpr TxtDataKind kSpecialPageNumber = 7;
constexpr TxtDataKind kSpecialSectionNumber = 8;
constexpr TxtDataKind kCommentRangeStart = 0x52;  // revision: the comment's identifier, or kNoCommentId
constexpr TxtDataKind kCommentRangeEnd = 0x53;
constexpr TxtDataKind kCommentMark = 0x54;                // revision: author index and date of the comment
constexpr TxtDataKind kNoteSeparator = 0x55;              // the line a separator story draws above the notes
constexpr TxtDataKind kNoteContinuationSeparator = 0x56;  // the line above notes continued
// Chunk kinds.
constexpr TxtDataKind kFieldRun = 0x18;       // an instruction ended by '{', then the field result
constexpr TxtDataKind kBookmarkStart = 0x50;  // the chunk's text is the bookmark's name
constexpr TxtDataKind kBookmarkEnd = 0x51;    // the chunk's text is the unit 0x51

// The chunks whose whole text is a mark (a bookmark's name or end, a comment
// range's start or end) and that can carry no paragraph, cell or row end.
constexpr bool IsMarkChunk(int32_t txtData) {
  return txtData == kBookmarkStart || txtData == kBookmarkEnd || txtData == kCommentRangeStart ||
         txtData == kCommentRangeEnd;
}

// The chunks that a story keeps as runs of their own, also right after an
// equal one: the marks, and each field run, whose text begins its field.
constexpr bool IsOwnRunChunk(int32_t txtData) { return IsMarkChunk(txtData) || txtData == kFieldRun; }

// The story that a footnote, endnote or comment reference names, held in its
// txtData above the low byte: kNoStoryNamed where the source names none (the
// next story of the kind, in their order, as a reader of such a source
// expects), 1 to 32767 for the story of the kind stored with that number less
// one, and kMissingStory (or any other value) where the story it names is not
// in the source: that reference stands for an empty note.
constexpr int32_t kNoStoryNamed = 0;
constexpr int32_t kMissingStory = 0xFFFF;
constexpr int32_t kNamedStoryShift = 8;
constexpr int32_t NamedStoryData(int32_t named) {
  return int32_t(uint32_t(named & 0xFFFF) << kNamedStoryShift);
}
constexpr int32_t NamedStory(int32_t txtData) {
  return int32_t((uint32_t(txtData) >> kNamedStoryShift) & 0xFFFF);
}
// Whether the reference's mark is written: kSuppressReferenceMark unset.
constexpr bool ShowsReferenceMark(int32_t txtData) { return (txtData & 0xFF) != kSuppressReferenceMark; }

// The comment identifier of a range whose source gives none.
constexpr int32_t kNoCommentId = -333;
// The unit that ends the instruction of a kFieldRun chunk: the chunk's one,
// so that neither its instruction nor its result holds another (an importer
// gives such a field as a field of begin, separator and end items).
constexpr UniChar kFieldInstructionEnd = '{';

// An item that a story stores as an object run of one unit, its txtType the
// code shifted left by 16 or-ed with an identifier.
constexpr bool IsObjectRunItem(UniChar unit) {
  return (unit >= 0x01 && unit <= 0x08) || (unit >= 0x0A && unit <= 0x0C) || (unit >= 0x0E && unit <= 0x11) ||
         (unit >= 0x14 && unit <= 0x1F);
}

// An object-run item whose identifier is the chunk's running number: every one
// but the picture (its picture number) and the table anchor (its table story).
constexpr bool IsNumberedItem(UniChar unit) {
  return IsObjectRunItem(unit) && unit != kPictureItem && unit != kTableItem;
}

// The object kind and identifier of a txtType.
constexpr ItemCode ObjectRunKind(int32_t txtType) { return ItemCode(uint32_t(txtType) >> 16); }
constexpr int16_t ObjectRunId(int32_t txtType) { return int16_t(uint32_t(txtType) & 0xFFFF); }
