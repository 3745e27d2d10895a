// Chunk assembly: each kNextRun request gets the next item of the story as
// UTF-16 text and item codes, with the Form, Rule and Page in force for it,
// the section breaks of the main story and the paragraph ends.
#include <atomic>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OUnicode.h"
#include "foundation/OXml.h"
#include "model/OItemCodes.h"
#include "model/OStory.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_defaults.h"
#include "wordml/OL_WordML_imp_runs.h"
#include "wordml/OL_WordML_imp_section_lookup.h"
#include "wordml/OL_WordML_imp_story_items.h"
#include "wordml/OL_WordML_imp_tables.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

struct BreakKind {
  const char* name;
  int32_t kind;
};
// Compared by CompareNames, so that the hyphen-less forms match too.
constexpr BreakKind kBreakKinds[] = {
    {"next-page", kSectionBreakNextPage},    {"next-column", kSectionBreakNextColumn},
    {"continuous", kSectionBreakContinuous}, {"odd-page", kSectionBreakOddPage},
    {"even-page", kSectionBreakEvenPage},
};

int32_t BreakKindOf(const char* name) {
  if (!name) return kSectionBreakUnstated;
  for (const BreakKind& row : kBreakKinds)
    if (CompareNames(name, row.name) == 0) return row.kind;
  return kSectionBreakUnstated;
}

UniChar MirroredBracket(UniChar unit) {
  switch (unit) {
    case '(':
      return ')';
    case ')':
      return '(';
    case '<':
      return '>';
    case '>':
      return '<';
    case '[':
      return ']';
    case ']':
      return '[';
    case '{':
      return '}';
    case '}':
      return '{';
    default:
      return unit;
  }
}

// Copies count units into the block's text buffer, at most kRunTextUnits; for
// Arabic and Hebrew runs without their zero units (and Hebrew brackets
// mirrored). A reader orders the text itself: no direction mark is added to
// what the document holds. Returns the units written.
int32_t CopyOut(UniChar* text, const UniChar* items, int32_t count, int16_t language) {
  if (language != kArabicLanguage && language != kHebrewLanguage) {
    int32_t n = count < kRunTextUnits ? count : kRunTextUnits;
    std::memcpy(text, items, size_t(n) * sizeof(UniChar));
    return n;
  }
  int32_t written = 0;
  for (int32_t i = 0; i < count && written < kRunTextUnits; i++) {
    UniChar unit = items[i];
    if (language == kHebrewLanguage) unit = MirroredBracket(unit);
    if (unit == 0) continue;
    text[written++] = unit;
  }
  return written;
}

}  // namespace

void CWordMLImporter::ReadNextChunk() {
  ParamBlock* block = paramBlock;
  // Only a document that began has items.
  ThrowIfNullInvalid(fChunk.fItems, __LINE__, kUnit);
  ThrowIfNullInvalid(fStoryItems.fParagraphs, __LINE__, kUnit);
  ThrowIfNullInvalid(fTables.fTableRows, __LINE__, kUnit);
  if (TNode* pending = fStoryRoots.fPending) {
    fStoryRoots.fPending = nullptr;
    BeginStory(pending);
  }
  // A package whose reads passed its budget is a damaged one, which no
  // importer reads.
  if (gRelationshipsTable && gRelationshipsTable->package && gRelationshipsTable->package->Spent())
    Refuse(kPastLimitReason, kUnpackedLimit, __LINE__, kUnit);
  block->textEncoding = kUTF16Encoding;
  block->laidFormats = 0;
  // Nonzero while the formats are the defaults with only the section's
  // properties over them (ParamBlock.laidFormats).
  uint32_t laid = 0;
  fChunk.fItemCount = 0;
  int16_t pendingBreak = kParagraphEndItem;
  auto append = [this](UniChar unit) { AppendItem(unit); };
  // The Rule was rebuilt for this chunk; a row end and the end of the story
  // deliver the one before again, whose justification was exchanged already.
  bool freshRule = false;
  // A cell end, and with it the row end that the next chunk owes, or a paragraph end.
  auto endParagraph = [&](xmlNode* next, bool paragraphEnd) {
    int16_t cellEnds = 0;
    int16_t rowEnds = 0;
    fTables.fTableRows->IsCellEnd(fChunkCursor.fCell, next, &cellEnds, &rowEnds);
    if (cellEnds) {
      append(kCellEndItem);
      fChunkCursor.fRowEndPending = rowEnds;
    } else if (paragraphEnd) {
      append(kParagraphEndItem);
    }
  };

  xmlNode* section = nullptr;
  xmlNode* row = nullptr;
  xmlNode* cell = nullptr;
  xmlNode* paragraph = nullptr;
  xmlNode* run = nullptr;
  while (fChunk.fItemCount == 0) {
    if (fChunkCursor.fRowEndPending) {
      fTables.fTableRows->EndRow();
      fChunkCursor.fRowEndPending = 0;
      block->rule.lastCellOfRow = 1;
      append(kCellEndItem);
      break;
    }
    if (!NextRun(&fChunkCursor.fEmptyParagraph, &fChunkCursor.fLastRun, &section, &row, &cell, &paragraph,
                 &run))
      break;
    if (!BelongsToStory(paragraph)) continue;

    bool sectionChanged = fChunkCursor.fSection && fChunkCursor.fSection != section;
    if (paragraph != fChunkCursor.fParagraph) fChunkCursor.fSimpleField = fChunkCursor.fHyperlink = nullptr;
    fChunkCursor.fSection = section;
    fChunkCursor.fRow = row;
    fChunkCursor.fCell = cell;
    fChunkCursor.fParagraph = paragraph;
    fChunkCursor.fRun = run;

    LayChunkDefaults();
    laid = 0;
    freshRule = true;
    bool breakCounts = sectionChanged && block->storyKind == kMainStory;
    if (breakCounts) {
      section = FindSection(paragraph);
      pendingBreak = SectionBreakKind(section);
    } else {
      fTables.fTableRows->BeginRow(&block->rule, &block->form, fChunkCursor.fRow);
      ApplyCellConditions(&fTables.fTableRows->fRecord, fChunkCursor.fRow, fChunkCursor.fCell, &block->rule,
                          &block->form);
      // The table's style lies beneath the paragraph's: the default style,
      // laid under it with the defaults, is laid again over it (a style the
      // paragraph names is laid over it in ApplyParagraphStyle).
      if (fChunkCursor.fRow) LayDefaultParagraphStyle(&block->rule, &block->form);
    }

    xmlNode* sectionProperties = ApplySection(section);
    ApplyParagraphProperties(paragraph);
    ApplyRunProperties(run);
    // The paragraph's end alone (an empty paragraph, the end after its last
    // run) has the mark's own format, which sizes its line.
    if (!run) ApplyMarkProperties(paragraph);
    ApplyNoteReference(paragraph);

    if (breakCounts && pendingBreak != kParagraphEndItem) {
      append(UniChar(pendingBreak));
      // The item itself follows in the next chunk; an empty paragraph is
      // replaced by the break, unless it ends a cell.
      if (!fChunkCursor.fEmptyParagraph || fChunkCursor.fCell) fChunkCursor.fPushedBack = 1;
      break;
    }

    if (fChunkCursor.fCell) block->rule.cellOfRow = 1;
    xmlNode* next = nullptr;
    fStoryItems.fParagraphs->PeekNextParagraph(&next);

    if (fChunkCursor.fEmptyParagraph) {
      if (!breakCounts && !fChunkCursor.fRow && !fChunkCursor.fCell && !run &&
          !ParagraphPropertiesRead(paragraph))
        laid = LaidDefaultsNumber(sectionProperties);
      // A paragraph that holds section properties ends its section, not a line.
      endParagraph(next, !paragraph || !FindElement(paragraph->children, "w", "sectPr", 1));
      continue;
    }

    if (run && !ReadRunItems(run)) {
      // The run's text goes on in the next chunk, with the same item.
      fChunkCursor.fPushedBack = 1;
      break;
    }

    if (!fChunkCursor.fLastRun) continue;
    if (fChunk.fItemCount > 0 && IsMarkChunk(block->form.txtData)) {
      // A mark's chunk is the mark alone: the end it leaves goes in the
      // next chunk, as an item of the paragraph without a run.
      fChunkCursor.fRun = nullptr;
      fChunkCursor.fPushedBack = 1;
      break;
    }
    if (run && MarkProperties(paragraph)) {
      // A mark of a format of its own ends its paragraph in a chunk of its
      // own, also after a last run that gave no item.
      fChunkCursor.fRun = nullptr;
      fChunkCursor.fPushedBack = 1;
      if (fChunk.fItemCount > 0) break;
      continue;
    }
    endParagraph(next, true);
  }

  ThrowIfNullInvalid(block->text, __LINE__, kUnit);
  // A run of complex script (w:cs, w:rtl) keeps its brackets as they are: its
  // language is the text input's choice, which no exporter turns back.
  block->textLength = CopyOut(block->text, fChunk.fItems, fChunk.fItemCount,
                              block->form.txtBidi ? 0 : GetHintLanguage(&block->form));
  if (freshRule && block->rule.direction == 1) {
    if (block->rule.justification == 0)
      block->rule.justification = 2;
    else if (block->rule.justification == 2)
      block->rule.justification = 0;
  }
  block->laidFormats = laid;
  block->request = kRequestDone;
}

xmlNode* CWordMLImporter::ApplySection(xmlNode* section) {
  xmlNode* properties = FirstSectionProperties(section, fTree.fBody);
  if (!properties) return properties;
  // The same properties read over the story's defaults give the same page:
  // in a story held whole, whose tree stays as it is while it is read, the
  // page they gave the last time is copied.
  ChunkDefaults* defaults = fChunkDefaults.get();
  const bool overDefaults = defaults && fStoryItems.fParagraphs && fStoryItems.fParagraphs->HeldWhole() &&
                            std::memcmp(&paramBlock->page, &defaults->page, sizeof(Page)) == 0;
  if (overDefaults && defaults->readSection == properties) {
    std::memcpy(static_cast<void*>(&paramBlock->page), &defaults->readPage, sizeof(Page));
    return properties;
  }
  ReadSectionProperties(properties, &paramBlock->page, nullptr, 1);
  LayUnstatedMargins(&paramBlock->page);
  if (overDefaults) {
    std::memcpy(static_cast<void*>(&defaults->readPage), &paramBlock->page, sizeof(Page));
    defaults->readSection = properties;
  }
  return properties;
}

bool CWordMLImporter::ParagraphPropertiesRead(xmlNode* paragraph) const {
  return paragraph && (paragraph != fChunkCursor.fPropertiesParagraph || fChunkCursor.fParagraphProperties);
}

uint32_t CWordMLImporter::LaidDefaultsNumber(const xmlNode* sectionProperties) {
  ThrowIfNullInvalid(fChunkDefaults.get(), __LINE__, kUnit);
  ChunkDefaults& defaults = *fChunkDefaults;
  if (!defaults.laid || defaults.laidSection != sectionProperties) {
    // Numbers are drawn for the whole process, so that no two layings that
    // may differ ever share one.
    static std::atomic<uint32_t> last{0};
    uint32_t number = ++last;
    if (number == 0) number = ++last;
    defaults.laid = number;
    defaults.laidSection = sectionProperties;
  }
  return defaults.laid;
}

void CWordMLImporter::ApplyParagraphProperties(xmlNode* paragraph) {
  if (!paragraph) return;
  // Each run of a paragraph starts a chunk; a search per run would make a
  // paragraph of many runs cost the square of their number.
  if (paragraph != fChunkCursor.fPropertiesParagraph) {
    fChunkCursor.fPropertiesParagraph = paragraph;
    fChunkCursor.fParagraphProperties = FindElement(paragraph->children, "w", "pPr", 0);
  }
  xmlNode* properties = fChunkCursor.fParagraphProperties;
  if (!properties || EnclosingElement(properties, "fldSimple")) return;
  struct CellParagraph {
    bool& flag;
    ~CellParagraph() { flag = false; }
  } cell{fChunkCursor.fCellParagraph};
  cell.flag = fChunkCursor.fRow != nullptr;
  ReadParagraphProperties(properties, &paramBlock->page, &paramBlock->rule, &paramBlock->form, nullptr, 1);
}

xmlNode* CWordMLImporter::MarkProperties(xmlNode* paragraph) {
  if (!paragraph) return nullptr;
  xmlNode* properties = paragraph == fChunkCursor.fPropertiesParagraph
                            ? fChunkCursor.fParagraphProperties
                            : FindElement(paragraph->children, "w", "pPr", 0);
  if (!properties || EnclosingElement(properties, "fldSimple")) return nullptr;
  return FindElement(properties->children, "w", "rPr", 0);
}

void CWordMLImporter::ApplyMarkProperties(xmlNode* paragraph) {
  if (xmlNode* properties = MarkProperties(paragraph))
    ReadRunProperties(properties, &paramBlock->form, nullptr, 1);
}

void CWordMLImporter::ApplyRunProperties(xmlNode* run) {
  if (!run) return;
  if (run != fChunkCursor.fPropertiesRun) {
    fChunkCursor.fPropertiesRun = run;
    fChunkCursor.fRunProperties = FindElement(run->children, "w", "rPr", 0);
  }
  xmlNode* properties = fChunkCursor.fRunProperties;
  // A simple field's runs keep their paragraph's format; a text box or a Word
  // 2003 note in the field is a story of its own, and its runs keep theirs.
  if (properties && !EnclosingElement(properties, "fldSimple"))
    ReadRunProperties(properties, &paramBlock->form, nullptr, 1);
}

int16_t CWordMLImporter::SectionBreakKind(xmlNode* section) {
  try {
    xmlNode* properties = FirstSectionProperties(section, fTree.fBody);
    if (!properties) return kParagraphEndItem;
    xmlNode* type = FindElement(properties->children, "w", "type", 0);
    // A w:type without a usable "val" breaks as an unstated one does.
    paramBlock->form.txtData =
        type ? BreakKindOf(GetStringAttr(type, "val", nullptr)) : kSectionBreakUnstated;
    return kSectionBreakItem;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return kParagraphEndItem;
  }
}

int16_t CWordMLImporter::ApplyNoteReference(xmlNode*) { return 1; }
