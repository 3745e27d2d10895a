// The format-block dump of the developer option "Dump XParamBlocks".
#include "model/OCommonDump.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OrvexFolders.h"
#include "model/OFieldDescriptions.h"

// Writes the contents of one ParamBlock to a numbered text file inside a folder created under
// gDesktopFolder. DumpParamBlock builds the names, creates and opens the file, then runs DumpForm,
// DumpRule and DumpPage in that order between separator lines. Each of these prints a header line
// and passes its record to FieldLines, which walks a field description table and prints the fields
// whose change bit is set. Nested records go back through a callback (FormPart, RulePart or
// PagePart) to helpers that print a line per member. The text helpers such as ColorText return
// static buffers, so a result must be printed or copied before the same helper is called again.
static const char kUnit[] = "OCommon";

namespace {

constexpr FileTypeCode kTextType = MakeTypeCode('T', 'E', 'X', 'T');
constexpr FileTypeCode kTextCreator = MakeTypeCode('t', 't', 'x', 't');
constexpr uint32_t kReadWrite = GENERIC_READ | GENERIC_WRITE;

const char kDashes[] = "--------------------------------------------------------------------------------";
const char kEquals[] = "================================================================================";
// sizeof counts the terminating NUL, so 80 visible characters give 81.
static_assert(sizeof kDashes == 81 && sizeof kEquals == 81, "separator lines are 80 characters");

// prefix followed by the border's four values; each colour is its own text.
void BorderLine(CFile* file, const char* prefix, const Border* border) {
  char tint[32];
  // Copied out of ColorText's static buffer, so the text stays valid whatever is formatted before
  // the line is printed.
  std::snprintf(tint, sizeof tint, "%s", ColorText(&border->borderTint));
  file->PrintLine("%sborderSize %d, borderType %d, borderTint %s, borderSpace %d", prefix, border->borderSize,
                  border->borderType, tint, border->borderSpace);
}

void ShadingLine(CFile* file, const char* prefix, const Shading* shading) {
  // Both colours go into one PrintLine call, and ColorText returns the same static buffer each
  // time. Without the two copies, both arguments would point at the colour formatted last, and
  // tint and fill would print alike.
  char tint[32], fill[32];
  std::snprintf(tint, sizeof tint, "%s", ColorText(&shading->patternTint));
  std::snprintf(fill, sizeof fill, "%s", ColorText(&shading->patternFill));
  file->PrintLine("%spatternType %d, patternTint %s, patternFill %s", prefix, shading->patternType, tint,
                  fill);
}

void BordersLines(CFile* file, const char* indent, const TblBorders* borders) {
  // Pairs each label with its member, so the order of this table is the order of the lines in the
  // dump.
  const struct {
    const char* name;
    const Border* border;
  } sides[] = {{"top", &borders->top},     {"left", &borders->left},       {"bottom", &borders->bottom},
               {"right", &borders->right}, {"insideH", &borders->insideH}, {"insideV", &borders->insideV}};
  for (const auto& side : sides) {
    char prefix[64];
    // Joins indent, side name and equals sign into the prefix BorderLine expects; an indent of
    // four spaces and the side "top" give "    top=borderSize ...". A prefix longer than 63
    // characters would be cut, not overrun.
    std::snprintf(prefix, sizeof prefix, "%s%s=", indent, side.name);
    BorderLine(file, prefix, side.border);
  }
}

void MarginLines(CFile* file, const char* indent, const TblMargins* margins) {
  const TableWidth* sides[] = {&margins->top, &margins->left, &margins->bottom, &margins->right};
  const char* names[] = {"top", "left", "bottom", "right"};
  // One TableWidthText result per PrintLine call, because all four sides share that function's
  // static buffer. The two arrays are matched by index and must keep the same order.
  for (int i = 0; i < 4; i++) file->PrintLine("%s%s=%s", indent, names[i], TableWidthText(sides[i]));
}

void NoteLines(CFile* file, const char* title, const NoteFormat* note) {
  file->PrintLine("%s", title);
  file->PrintLine("    hasNotes=%d", note->hasNotes);
  file->PrintLine("    format=%d", note->format);
  file->PrintLine("    restartType=%d", note->restartType);
  file->PrintLine("    startAt=%d", note->startAt);
  file->PrintLine("    docPlacement=%d", note->docPlacement);
  file->PrintLine("    pagePlacement=%d", note->pagePlacement);
  // The precision limits the read to the size of the array, so text that fills it without a NUL is
  // still printed within bounds; a shorter text ends at its NUL.
  file->PrintLine("    separator=%.*s", int(sizeof note->separator), note->separator);
  file->PrintLine("    separatorContinuous=%.*s", int(sizeof note->separatorContinuous),
                  note->separatorContinuous);
}

void FrameLines(CFile* file, const Frame* frame) {
  file->PrintLine("frame=");
  // Brace initialisation rejects narrowing, so a frame member wider than int16_t would stop the
  // build here instead of being cut silently.
  const struct {
    const char* name;
    int16_t value;
  } values[] = {
      {"width", frame->width},
      {"height", frame->height},
      {"horizPosFrameReference", frame->horizPosFrameReference},
      {"horizPosDistance", frame->horizPosDistance},
      {"horizPosTypeWithinFrame", frame->horizPosTypeWithinFrame},
      {"vertPosFrameReference", frame->vertPosFrameReference},
      {"vertPosDistance", frame->vertPosDistance},
      {"vertPosTypeWithinFrame", frame->vertPosTypeWithinFrame},
      {"txtWrapType", frame->txtWrapType},
      {"txtDistanceFromMainText", frame->txtdistanceFromMainText},
      {"txtHorizDistanceFromFrame", frame->txthorizDistanceFromFrame},
      {"txtVertDistanceFromFrame", frame->txtvertDistanceFromFrame},
      {"txtOverlay", frame->txtoverlay},
      {"txtPositionVertical", frame->txtPositionVertical},
      {"dropcapLines", frame->dropcapLines},
      {"dropcapType", frame->dropcapType},
      {"anchorLock", frame->anchorLock},
  };
  for (const auto& value : values) file->PrintLine("    %s=%d", value.name, value.value);
}

void TabLines(CFile* file, const Tabs* tabs) {
  file->PrintLine("tabs=");
  // The stored count is printed as it is, before limiting, so a damaged value stays visible in the
  // dump.
  file->PrintLine("    tabs=%d", tabs->count);
  // Limits the loop to the array: a count of -1 lists no tabs, and a count of kMaxTabs + 5 lists
  // kMaxTabs of them.
  int count = tabs->count < 0 ? 0 : (tabs->count > kMaxTabs ? kMaxTabs : tabs->count);
  for (int i = 0; i < count; i++) {
    const Tab& tab = tabs->tab[i];
    file->PrintLine("    %02d=", i);
    file->PrintLine("        tabJust=%d", tab.tabJust);
    file->PrintLine("        tabLead=%d", tab.tabLead);
    file->PrintLine("        tabIndent=%d", tab.tabIndent);
    file->PrintLine("        decAlign=%d", tab.decAlign);
  }
}

// Prints one cell under its two-digit index, so index 7 appears as "07=". The deeper indents
// passed to BordersLines and MarginLines nest their lines below the cell's own.
void CellLines(CFile* file, int index, const Cell* cell) {
  file->PrintLine("    %02d=", index);
  file->PrintLine("        tcW=%s", TableWidthText(&cell->tcW));
  file->PrintLine("        gridSpan=%d", cell->gridSpan);
  file->PrintLine("        hmerge=%d", cell->hmerge);
  file->PrintLine("        vmerge=%d", cell->vmerge);
  file->PrintLine("        tcBorders=");
  BordersLines(file, "            ", &cell->tcBorders);
  ShadingLine(file, "        shd=", &cell->shd);
  file->PrintLine("        noWrap=%d", cell->noWrap);
  file->PrintLine("        tcMar=");
  MarginLines(file, "            ", &cell->tcMar);
  file->PrintLine("        textFlow=%d", cell->textFlow);
  file->PrintLine("        tcFitText=%d", cell->tcFitText);
  file->PrintLine("        vAlign=%d", cell->vAlign);
}

// The whole row definition, whatever its own mask says.
void RowLines(CFile* file, const Rows* rows) {
  file->PrintLine("rows=");
  // The mask is shown as a signed decimal here, unlike the hexadecimal of HeaderLine; a mask with
  // all 64 bits set reads -1.
  file->PrintLine("    changeBits=%lld", static_cast<long long>(int64_t(ChangeBitsValue(rows))));
  file->PrintLine("    styleTag=%d", rows->styleTag);
  const TblPlacement& p = rows->tblpPr;
  file->PrintLine("    tblpPr=");
  file->PrintLine("        leftFromText=%d", p.leftFromText);
  file->PrintLine("        rightFromText=%d", p.rightFromText);
  file->PrintLine("        topFromText=%d", p.topFromText);
  file->PrintLine("        bottomFromText=%d", p.bottomFromText);
  file->PrintLine("        vertAnchor=%d", p.vertAnchor);
  file->PrintLine("        horzAnchor=%d", p.horzAnchor);
  file->PrintLine("        tblpXSpec=%d", p.tblpXSpec);
  file->PrintLine("        tblpX=%d", p.tblpX);
  file->PrintLine("        tblpYSpec=%d", p.tblpYSpec);
  file->PrintLine("        tblpY=%d", p.tblpY);
  file->PrintLine("    tblOverlap=%d", rows->tblOverlap);
  file->PrintLine("    tblRtl=%d", rows->tblRtl);
  file->PrintLine("    bidiVisual=%d", rows->bidiVisual);
  file->PrintLine("    tblStyleRowBandSize=%d", rows->tblStyleRowBandSize);
  file->PrintLine("    tblStyleColBandSize=%d", rows->tblStyleColBandSize);
  file->PrintLine("    tblW=%s", TableWidthText(&rows->tblW));
  file->PrintLine("    jc=%d", rows->jc);
  file->PrintLine("    tblCellSpacing=%s", TableWidthText(&rows->tblCellSpacing));
  file->PrintLine("    tblInd=%s", TableWidthText(&rows->tblInd));
  file->PrintLine("    tblBorders=");
  BordersLines(file, "        ", &rows->tblBorders);
  ShadingLine(file, "    shd=", &rows->shd);
  file->PrintLine("    tblLayout=%d", rows->tblLayout);
  file->PrintLine("    tblCellMar=");
  MarginLines(file, "        ", &rows->tblCellMar);
  file->PrintLine("    tblLook=%d", rows->tblLook);
  file->PrintLine("    divId=%d", rows->divId);
  file->PrintLine("    gridBefore=%d", rows->gridBefore);
  file->PrintLine("    gridAfter=%d", rows->gridAfter);
  file->PrintLine("    wBefore=%s", TableWidthText(&rows->wBefore));
  file->PrintLine("    wAfter=%s", TableWidthText(&rows->wAfter));
  file->PrintLine("    cantSplit=%d", rows->cantSplit);
  file->PrintLine("    trHeight=%s", RowHeightText(&rows->trHeight));
  file->PrintLine("    tblHeader=%d", rows->tblHeader);
  file->PrintLine("    rows=%d", rows->rows);
  // The member rows holds the number of cells in this row definition. It is limited to
  // 0..kMaxCells before indexing, while the line above shows the raw value.
  int cells = rows->rows < 0 ? 0 : (rows->rows > kMaxCells ? kMaxCells : rows->rows);
  for (int i = 0; i < cells; i++) CellLines(file, i, &rows->cells[i]);
  const TblGrid& grid = rows->tblGrid;
  // Same limit for the grid: a negative column count lists nothing, and one above kMaxGridColumns
  // stops at the end of columnRightPos.
  int columns =
      grid.numOfColumns < 0 ? 0 : (grid.numOfColumns > kMaxGridColumns ? kMaxGridColumns : grid.numOfColumns);
  for (int i = 0; i < columns; i++) {
    // Each column takes two lines, the index and then the position: column 0 at 1440 gives "
    // 00=" followed by "    =1440".
    file->PrintLine("    %02d=", i);
    file->PrintLine("    =%d", grid.columnRightPos[i]);
  }
}

// Starts a record's section with its position, padded to three digits, and its whole change mask
// as 16 hex digits. Position 12 with only the lowest bit set gives "Form @ 012
// (0x0000000000000001)". The mask also shows set bits whose fields FieldLines leaves out.
void HeaderLine(CFile* file, const char* name, const void* block, int32_t position) {
  file->PrintLine("%s @ %03d (0x%016llX)", name, position,
                  static_cast<unsigned long long>(ChangeBitsValue(block)));
}

}  // namespace

// Returns red:green:blue in decimal, for example "255:0:128". The buffer is static and belongs to
// this function: callers don't free it, and the next call overwrites it.
const char* ColorText(const ColorRGB* color) {
  static char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d:%d:%d", color->red, color->green, color->blue);
  return buffer;
}

const char* ColumnsText(const ColumnsDesc* columns) {
  // Room for twelve "{-32768:-32768}" joined with ", " and the NUL.
  static char buffer[kMaxColumns * 17 + 1];
  // Length written so far, and so the offset of the next entry. The buffer must hold the longest
  // possible text: snprintf returns the untruncated length, so after a cut used could pass the end
  // and the remaining size would wrap to a huge value.
  size_t used = 0;
  buffer[0] = 0;
  // Lists every slot, in use or not, as {width:space}; widths of 720 and 0 with spaces of 360 and
  // 0 begin "{720:360}, {0:0}". The separator is left off only before the first entry.
  for (int i = 0; i < kMaxColumns; i++) {
    used += size_t(std::snprintf(buffer + used, sizeof buffer - used, "%s{%d:%d}", i ? ", " : "",
                                 columns->columnWidth[i], columns->columnSpace[i]));
  }
  return buffer;
}

const char* RowHeightText(const RowHeight* height) {
  static char buffer[32];
  const char* words[] = {"auto", "exact", "at-least"};
  // The range check keeps a bad rule from indexing past the table. Rule 1 with value 240 gives
  // "exact:240"; rule 5 gives "?:240", which still shows the value.
  const char* word = (height->rule >= 0 && height->rule <= 2) ? words[height->rule] : "?";
  std::snprintf(buffer, sizeof buffer, "%s:%d", word, height->value);
  return buffer;
}

const char* TableWidthText(const TableWidth* width) {
  static char buffer[32];
  // Indexed by type, so the order of the words must follow the type values: type 3 with w 1440
  // gives "twips:1440". Types outside 0..3 print "?". The result lives in a static buffer that the
  // next call reuses.
  const char* words[] = {"none", "auto", "percent", "twips"};
  const char* word = (width->type >= 0 && width->type <= 3) ? words[width->type] : "?";
  std::snprintf(buffer, sizeof buffer, "%s:%d", word, width->w);
  return buffer;
}

namespace {

// The value of type T at a field's address, which may be unaligned.
template <typename T>
T ValueAt(const uint8_t* at) {
  T value;
  // Copying bytes avoids reading through a misaligned or wrongly typed pointer, which would be
  // undefined behaviour. T must therefore be trivially copyable.
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The lines of every described field whose bit is set, in the description's
// order; a part of the record has lines of its own (part).
template <typename Block, size_t N>
void FieldLines(CFile* file, const Block* block, const FieldDesc (&fields)[N],
                void (*part)(CFile* file, const Block* block, int32_t bit)) {
  // Field offsets in the description tables count bytes from the start of the record, so the
  // address arithmetic needs a byte pointer.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block);
  for (const FieldDesc& f : fields) {
    // A field needs its change bit set to be printed, and the kNotDumped flag leaves it out even
    // then. A record with an empty mask gives no field lines.
    if ((f.uses & kNotDumped) || !HasParam(block, f.bit)) continue;
    const uint8_t* at = bytes + f.offset;
    // Used by the border and shading cases, whose helpers write the name and the values in one
    // line.
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s=", f.name);
    // The kind decides how many bytes ValueAt reads, so a table entry must name the kind that
    // matches its member's real type. A kind without a case here would print nothing.
    switch (f.kind) {
      case FieldKind::kShort:
        file->PrintLine("%s=%d", f.name, int(ValueAt<int16_t>(at)));
        break;
      // Both kinds are read as a signed 32-bit value, so an unsigned 0xFFFFFFFF appears as -1.
      case FieldKind::kLong:
      case FieldKind::kUnsigned:
        file->PrintLine("%s=%d", f.name, int(ValueAt<int32_t>(at)));
        break;
      case FieldKind::kColor: {
        const ColorRGB color = ValueAt<ColorRGB>(at);
        file->PrintLine("%s=%s", f.name, ColorText(&color));
        break;
      }
      case FieldKind::kRect: {
        const Rect r = ValueAt<Rect>(at);
        file->PrintLine("%s=%d:%d:%d:%d", f.name, r.top, r.left, r.bottom, r.right);
        break;
      }
      case FieldKind::kPicture:
        // The stored pointer-sized value is printed as a decimal number; the picture itself is not
        // read.
        file->PrintLine("%s=%" PRIuPTR, f.name, ValueAt<uintptr_t>(at));
        break;
      case FieldKind::kBorder: {
        const Border border = ValueAt<Border>(at);
        BorderLine(file, prefix, &border);
        break;
      }
      case FieldKind::kShading: {
        const Shading shading = ValueAt<Shading>(at);
        ShadingLine(file, prefix, &shading);
        break;
      }
      case FieldKind::kRevision: {
        const Revision r = ValueAt<Revision>(at);
        file->PrintLine("%s=id %d, type %d, author %d, date %d", f.name, r.id, r.type, r.author, r.date);
        break;
      }
      case FieldKind::kTableWidth: {
        const TableWidth width = ValueAt<TableWidth>(at);
        file->PrintLine("%s=%s", f.name, TableWidthText(&width));
        break;
      }
      case FieldKind::kRowHeight: {
        const RowHeight height = ValueAt<RowHeight>(at);
        file->PrintLine("%s=%s", f.name, RowHeightText(&height));
        break;
      }
      case FieldKind::kPart:
        // Hands over the whole record rather than the field's address, since the callback picks
        // the typed member by its bit. A table that contains kPart entries needs a callback that
        // knows their bits.
        part(file, block, f.bit);
        break;
    }
  }
}

// Callback for the kPart fields of a Form. The character arrays are printed with their size as
// precision, so they need no terminating NUL. Any other bit prints nothing.
void FormPart(CFile* file, const Form* f, int32_t bit) {
  if (bit == FormBit::field) {
    file->PrintLine("field=dirty %d, locked %d, fldData %.*s", f->field.dirty, f->field.locked,
                    int(sizeof f->field.fldData), f->field.fldData);
  } else if (bit == FormBit::ffData) {
    file->PrintLine("ffData=calcOnExit %d, enabled %d, name %.*s", f->ffData.calcOnExit, f->ffData.enabled,
                    int(sizeof f->ffData.name), f->ffData.name);
  }
}

// Callback for the kPart fields of a Rule. The frame, tab and row helpers each write a title line
// and then indented members, so these fields span many lines.
void RulePart(CFile* file, const Rule* r, int32_t bit) {
  if (bit == RuleBit::frame) {
    FrameLines(file, &r->frame);
  } else if (bit == RuleBit::tabs) {
    TabLines(file, &r->tabs);
  } else if (bit == RuleBit::rows) {
    RowLines(file, &r->rows);
  }
}

void PagePart(CFile* file, const Page* p, int32_t bit) {
  switch (bit) {
    case PageBit::columnsDesc:
      file->PrintLine("columnsDesc=%s", ColumnsText(&p->columnsDesc));
      break;
    case PageBit::footnote:
      // Footnotes and endnotes share one NoteFormat layout, so only the title differs; it carries
      // its own equals sign because NoteLines prints it unchanged.
      NoteLines(file, "footnote=", &p->footnote);
      break;
    case PageBit::endnote:
      NoteLines(file, "endnote=", &p->endnote);
      break;
    case PageBit::lineNumber:
      file->PrintLine("lineNumber=");
      file->PrintLine("    hasLineNumber=%d", p->lineNumber.hasLineNumber);
      file->PrintLine("    countBy=%d", p->lineNumber.countBy);
      file->PrintLine("    startAt=%d", p->lineNumber.startAt);
      file->PrintLine("    fromText=%d", p->lineNumber.fromText);
      file->PrintLine("    restartType=%d", p->lineNumber.restartType);
      break;
    case PageBit::pageNumber:
      file->PrintLine("pageNumber=");
      file->PrintLine("    hasPageNumber=%d", p->pageNumber.hasPageNumber);
      file->PrintLine("    format=%d", p->pageNumber.format);
      file->PrintLine("    hasChapterNumber=%d", p->pageNumber.hasChapterNumber);
      file->PrintLine("    headingLevel=%d", p->pageNumber.headingLevel);
      file->PrintLine("    separator=%d", p->pageNumber.separator);
      file->PrintLine("    restartType=%d", p->pageNumber.restartType);
      file->PrintLine("    startAt=%d", p->pageNumber.startAt);
      break;
    // A part bit without a case leaves no trace in the field lines, though it still shows in the
    // header's mask.
    default:
      break;
  }
}

}  // namespace

// The header is written whatever the mask holds, so an empty Form still shows its position.
// Neither pointer is checked here, and the file must be ready for PrintLine.
void DumpForm(const Form* form, CFile* file) {
  HeaderLine(file, "Form", form, form->position);
  FieldLines(file, form, kFormFields, &FormPart);
}

void DumpRule(const Rule* rule, CFile* file) {
  HeaderLine(file, "Rule", rule, rule->position);
  FieldLines(file, rule, kRuleFields, &RulePart);
}

void DumpPage(const Page* page, CFile* file) {
  HeaderLine(file, "Page", page, page->position);
  FieldLines(file, page, kPageFields, &PagePart);
}

// Dumps one block into its own file, with number telling the blocks of a document apart. A CFail
// raised on the way is caught and traced here, so the caller gets no sign that the dump is missing
// or incomplete.
void DumpParamBlock(const UniName* sourceName, const ParamBlock* block, int16_t number) {
  // Declared outside the try block so the clean-up after the catch can reach them; a failure
  // before either is created leaves it null.
  CFile* folder = nullptr;
  CFile* file = nullptr;
  try {
    ThrowIfNullInvalid(sourceName, __LINE__, kUnit);
    ThrowIfNullInvalid(block, __LINE__, kUnit);
    char name[256];
    UniNameToC(sourceName, name);
    StripExtension(name);
    char folderName[300];
    // The name holds at most 255 characters, and the fixed text adds 12 more plus the NUL, so 300
    // bytes are enough. A stripped name of "report" gives "blocks of 'report'".
    std::snprintf(folderName, sizeof folderName, "blocks of '%s'", name);
    folder = new CFile(folderName, gDesktopFolder, kTextType, kTextCreator, 1, 0, kReadWrite, kReadWrite);
    ThrowIfError(folder->CreateFolder(), __LINE__, kUnit);
    char folderPath[512];
    const char* path = folder->FullPath();
    // The extra 2 leaves room for the trailing separator and the NUL: a path of 510 characters
    // just fits the 512 bytes, and 511 fails. An empty path fails as well. This must come before
    // strcpy, which checks no length.
    ThrowIfError((!path[0] || std::strlen(path) + 2 > sizeof folderPath) ? kInvalid : 0, __LINE__, kUnit);
    std::strcpy(folderPath, path);
    AddTrailingSeparator(folderPath);
    char fileName[32];
    // Padding to three digits keeps the files in order when sorted by name: 7 gives
    // "ParamBlock007.txt". Larger numbers simply take more digits, and any int16_t fits the
    // buffer.
    std::snprintf(fileName, sizeof fileName, "ParamBlock%03d.txt", number);
    file = new CFile(fileName, folderPath, kTextType, kTextCreator, 1, 0, kReadWrite, kReadWrite);
    // The file has to be created and then opened before the first PrintLine; an error from either
    // step skips all output and goes to the catch.
    ThrowIfError(file->Create(1), __LINE__, kUnit);
    ThrowIfError(file->Open(), __LINE__, kUnit);
    file->PrintLine("textLength=%d", block->textLength);
    // Shows only the first text unit, as a quick hint to the block's content. A null text pointer
    // prints 0x0000, the same as a text that starts with a zero unit.
    file->PrintLine("textBuffer[0]=0x%04X", block->text ? unsigned(block->text[0]) : 0u);
    file->PrintLine("%s", kDashes);
    DumpForm(&block->form, file);
    file->PrintLine("%s", kDashes);
    DumpRule(&block->rule, file);
    file->PrintLine("%s", kDashes);
    DumpPage(&block->page, file);
    // The line of equals signs closes a complete dump; a file without it was cut short by a
    // failure.
    file->PrintLine("%s", kEquals);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  // Reached after success and after a traced failure alike, releasing the file before the folder
  // that contains it.
  Dispose(&file);
  Dispose(&folder);
}
