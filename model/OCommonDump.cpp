// The format-block dump of the developer option "Dump XParamBlocks".
#include "model/OCommonDump.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OrvexFolders.h"

static const char kUnit[] = "OCommon";

namespace {

constexpr FileTypeCode kTextType = MakeTypeCode('T', 'E', 'X', 'T');
constexpr FileTypeCode kTextCreator = MakeTypeCode('t', 't', 'x', 't');
constexpr uint32_t kReadWrite = GENERIC_READ | GENERIC_WRITE;

const char kDashes[] = "--------------------------------------------------------------------------------";
const char kEquals[] = "================================================================================";
static_assert(sizeof kDashes == 81 && sizeof kEquals == 81, "separator lines are 80 characters");

// One line "name=value" for a set bit.
void IntLine(CFile* file, const void* block, int32_t bit, const char* name, int64_t value) {
  if (HasParam(block, bit)) file->PrintLine("%s=%d", name, int(value));
}

// prefix followed by the border's four values; each colour is its own text.
void BorderLine(CFile* file, const char* prefix, const Border* border) {
  char tint[32];
  std::snprintf(tint, sizeof tint, "%s", ColorText(&border->borderTint));
  file->PrintLine("%sborderSize %d, borderType %d, borderTint %s, borderSpace %d", prefix, border->borderSize,
                  border->borderType, tint, border->borderSpace);
}

void ShadingLine(CFile* file, const char* prefix, const Shading* shading) {
  char tint[32], fill[32];
  std::snprintf(tint, sizeof tint, "%s", ColorText(&shading->patternTint));
  std::snprintf(fill, sizeof fill, "%s", ColorText(&shading->patternFill));
  file->PrintLine("%spatternType %d, patternTint %s, patternFill %s", prefix, shading->patternType, tint,
                  fill);
}

void BordersLines(CFile* file, const char* indent, const TblBorders* borders) {
  const struct {
    const char* name;
    const Border* border;
  } sides[] = {{"top", &borders->top},     {"left", &borders->left},       {"bottom", &borders->bottom},
               {"right", &borders->right}, {"insideH", &borders->insideH}, {"insideV", &borders->insideV}};
  for (const auto& side : sides) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s%s=", indent, side.name);
    BorderLine(file, prefix, side.border);
  }
}

void MarginLines(CFile* file, const char* indent, const TblMargins* margins) {
  const TableWidth* sides[] = {&margins->top, &margins->left, &margins->bottom, &margins->right};
  const char* names[] = {"top", "left", "bottom", "right"};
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
  file->PrintLine("    separator=%.*s", int(sizeof note->separator), note->separator);
  file->PrintLine("    separatorContinuous=%.*s", int(sizeof note->separatorContinuous),
                  note->separatorContinuous);
}

void FrameLines(CFile* file, const Frame* frame) {
  file->PrintLine("frame=");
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
  file->PrintLine("    tabs=%d", tabs->count);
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
  int cells = rows->rows < 0 ? 0 : (rows->rows > kMaxCells ? kMaxCells : rows->rows);
  for (int i = 0; i < cells; i++) CellLines(file, i, &rows->cells[i]);
  const TblGrid& grid = rows->tblGrid;
  int columns =
      grid.numOfColumns < 0 ? 0 : (grid.numOfColumns > kMaxGridColumns ? kMaxGridColumns : grid.numOfColumns);
  for (int i = 0; i < columns; i++) {
    file->PrintLine("    %02d=", i);
    file->PrintLine("    =%d", grid.columnRightPos[i]);
  }
}

void HeaderLine(CFile* file, const char* name, const void* block, int32_t position) {
  file->PrintLine("%s @ %03d (0x%016llX)", name, position,
                  static_cast<unsigned long long>(ChangeBitsValue(block)));
}

}  // namespace

const char* ColorText(const ColorRGB* color) {
  static char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d:%d:%d", color->red, color->green, color->blue);
  return buffer;
}

const char* ColumnsText(const ColumnsDesc* columns) {
  // Room for twelve "{-32768:-32768}" joined with ", " and the NUL.
  static char buffer[kMaxColumns * 17 + 1];
  size_t used = 0;
  buffer[0] = 0;
  for (int i = 0; i < kMaxColumns; i++) {
    used += size_t(std::snprintf(buffer + used, sizeof buffer - used, "%s{%d:%d}", i ? ", " : "",
                                 columns->columnWidth[i], columns->columnSpace[i]));
  }
  return buffer;
}

const char* RowHeightText(const RowHeight* height) {
  static char buffer[32];
  const char* words[] = {"auto", "exact", "at-least"};
  const char* word = (height->rule >= 0 && height->rule <= 2) ? words[height->rule] : "?";
  std::snprintf(buffer, sizeof buffer, "%s:%d", word, height->value);
  return buffer;
}

const char* TableWidthText(const TableWidth* width) {
  static char buffer[32];
  const char* words[] = {"none", "auto", "percent", "twips"};
  const char* word = (width->type >= 0 && width->type <= 3) ? words[width->type] : "?";
  std::snprintf(buffer, sizeof buffer, "%s:%d", word, width->w);
  return buffer;
}

void DumpForm(const Form* f, CFile* file) {
  HeaderLine(file, "Form", f, f->position);
  IntLine(file, f, 0, "styleTag", f->styleTag);
  IntLine(file, f, 2, "txtLangVal", f->txtLangVal);
  IntLine(file, f, 3, "txtLangEa", f->txtLangEa);
  IntLine(file, f, 4, "txtLangCs", f->txtLangCs);
  IntLine(file, f, 5, "txtHint", f->txtHint);
  IntLine(file, f, 6, "txtFontAscii", f->txtFontAscii);
  IntLine(file, f, 7, "txtFontHAnsi", f->txtFontHAnsi);
  IntLine(file, f, 8, "txtFontEa", f->txtFontEa);
  IntLine(file, f, 9, "txtFontCs", f->txtFontCs);
  IntLine(file, f, 11, "txtSize", f->txtSize);
  IntLine(file, f, 12, "txtSizeCs", f->txtSizeCs);
  IntLine(file, f, 13, "txtFace", int32_t(f->txtFace));
  IntLine(file, f, 14, "txtFaceCs", int32_t(f->txtFaceCs));
  IntLine(file, f, 15, "txtRate", f->txtRate);
  IntLine(file, f, 16, "txtBase", f->txtBase);
  if (HasParam(f, 17)) file->PrintLine("txtFore=%s", ColorText(&f->txtFore));
  if (HasParam(f, 18)) file->PrintLine("txtBack=%s", ColorText(&f->txtBack));
  IntLine(file, f, 19, "txtKern", f->txtKern);
  IntLine(file, f, 21, "txtType", f->txtType);
  IntLine(file, f, 22, "txtData", f->txtData);
  if (HasParam(f, 23))
    file->PrintLine("picRect=%d:%d:%d:%d", f->picRect.top, f->picRect.left, f->picRect.bottom,
                    f->picRect.right);
  if (HasParam(f, 24)) file->PrintLine("picData=%" PRIuPTR, reinterpret_cast<uintptr_t>(f->picData));
  IntLine(file, f, 25, "borderType", f->borderType);
  IntLine(file, f, 27, "shadingType", f->shadingType);
  if (HasParam(f, 28)) ShadingLine(file, "shading=", &f->shading);
  if (HasParam(f, 26)) BorderLine(file, "border=", &f->border);
  IntLine(file, f, 29, "txtSpacing", f->txtSpacing);
  IntLine(file, f, 30, "underlineEffect", f->underlineEffect);
  IntLine(file, f, 31, "blinkingEffect", f->blinkingEffect);
  if (HasParam(f, 32)) file->PrintLine("underlineColor=%s", ColorText(&f->underlineColor));
  IntLine(file, f, 33, "noProof", f->noProof);
  if (HasParam(f, 34))
    file->PrintLine("revision=id %d, type %d, author %d, date %d", f->revision.id, f->revision.type,
                    f->revision.author, f->revision.date);
  IntLine(file, f, 35, "fieldType", f->fieldType);
  if (HasParam(f, 36))
    file->PrintLine("field=dirty %d, locked %d, fldData %.*s", f->field.dirty, f->field.locked,
                    int(sizeof f->field.fldData), f->field.fldData);
  if (HasParam(f, 37))
    file->PrintLine("ffData=calcOnExit %d, enabled %d, name %.*s", f->ffData.calcOnExit, f->ffData.enabled,
                    int(sizeof f->ffData.name), f->ffData.name);
}

void DumpRule(const Rule* r, CFile* file) {
  HeaderLine(file, "Rule", r, r->position);
  const struct {
    const char* name;
    int32_t value;
  } values[30] = {
      {"styleTag", r->styleTag},
      {"language", r->language},
      {"direction", r->direction},
      {"justification", r->justification},
      {"indentLeft", r->indentLeft},
      {"indentLeftCh", r->indentLeftCh},
      {"indentFirst", r->indentFirst},
      {"indentFirstCh", r->indentFirstCh},
      {"indentRight", r->indentRight},
      {"indentRightCh", r->indentRightCh},
      {"indentHanging", r->indentHanging},
      {"indentHangingCh", r->indentHangingCh},
      {"leading", r->leading},
      {"spaceBefore", r->spaceBefore},
      {"spaceAfter", r->spaceAfter},
      {"leadingUnit", r->leadingUnit},
      {"spaceBeforeUnit", r->spaceBeforeUnit},
      {"spaceAfterUnit", r->spaceAfterUnit},
      {"contextualSpacing", r->contextualSpacing},
      {"cellOfRow", r->cellOfRow},
      {"lastCellOfRow", r->lastCellOfRow},
      {"vertical", r->vertical},
      {"backward", r->backward},
      {"rotated", r->rotated},
      {"borderType", r->borderType},
      {"borderDistanceFromText", r->borderDistanceFromText},
      {"outlineLevelOrSubdocument", r->outlineLevelOrSubdocument},
      {"keepandPageBreak", r->keepandPageBreak},
      {"forceNumbering", r->forceNumbering},
      {"shadingType", r->shadingType},
  };
  for (int32_t bit = 0; bit < 30; bit++) IntLine(file, r, bit, values[bit].name, values[bit].value);
  if (HasParam(r, 30)) ShadingLine(file, "shading=", &r->shading);
  const struct {
    const char* prefix;
    const Border* border;
  } borders[] = {{"borderTop=", &r->borderTop},
                 {"borderLeft=", &r->borderLeft},
                 {"borderBottom=", &r->borderBottom},
                 {"borderRight=", &r->borderRight},
                 {"borderBetween=", &r->borderBetween}};
  for (int32_t i = 0; i < 5; i++)
    if (HasParam(r, 31 + i)) BorderLine(file, borders[i].prefix, borders[i].border);
  IntLine(file, r, 36, "frameType", r->frameType);
  if (HasParam(r, 37)) FrameLines(file, &r->frame);
  if (HasParam(r, 39)) TabLines(file, &r->tabs);
  if (HasParam(r, 40)) RowLines(file, &r->rows);
}

void DumpPage(const Page* p, CFile* file) {
  HeaderLine(file, "Page", p, p->position);
  const struct {
    int32_t bit;
    const char* name;
    int32_t value;
  } values[] = {
      {0, "styleTag", p->styleTag},
      {1, "pageWidth", p->pageWidth},
      {2, "pageHeight", p->pageHeight},
      {3, "leftMargin", p->leftMargin},
      {4, "topMargin", p->topMargin},
      {5, "rightMargin", p->rightMargin},
      {6, "bottomMargin", p->bottomMargin},
      {7, "direction", p->direction},
      {8, "orientation", p->orientation},
      {9, "margination", p->margination},
      {10, "columns", p->columns},
      {11, "spaceBetweenColumns", p->spaceBetweenColumns},
      {12, "lineBetweenColumns", p->lineBetweenColumns},
      {13, "notEqualWidthColumns", p->notEqualWidthColumns},
      {15, "gutter", p->gutter},
      {16, "rtlGutter", p->rtlGutter},
      {17, "headers", p->headers},
      {18, "headerEdge", p->headerEdge},
      {19, "footerEdge", p->footerEdge},
      {20, "textFlow", p->textFlow},
      {25, "borderType", p->borderType},
      {30, "borderArt", p->borderArt},
      {31, "borderMarginMeasurement", p->borderMarginMeasurement},
      {32, "borderOptions", p->borderOptions},
      {33, "textVerticalAlignment", p->textVerticalAlignment},
      {34, "mirrorMargins", p->mirrorMargins},
      {35, "titlePage", p->titlePage},
  };
  const struct {
    const char* prefix;
    const Border* border;
  } borders[] = {{"borderTop=", &p->borderTop},
                 {"borderLeft=", &p->borderLeft},
                 {"borderBottom=", &p->borderBottom},
                 {"borderRight=", &p->borderRight}};
  size_t next = 0;
  for (int32_t bit = 0; bit <= 35; bit++) {
    if (next < sizeof values / sizeof values[0] && values[next].bit == bit) {
      IntLine(file, p, bit, values[next].name, values[next].value);
      next++;
      continue;
    }
    if (!HasParam(p, bit)) continue;
    switch (bit) {
      case 14:
        file->PrintLine("columnsDesc=%s", ColumnsText(&p->columnsDesc));
        break;
      case 21:
        NoteLines(file, "footnote=", &p->footnote);
        break;
      case 22:
        NoteLines(file, "endnote=", &p->endnote);
        break;
      case 23:
        file->PrintLine("lineNumber=");
        file->PrintLine("    hasLineNumber=%d", p->lineNumber.hasLineNumber);
        file->PrintLine("    countBy=%d", p->lineNumber.countBy);
        file->PrintLine("    startAt=%d", p->lineNumber.startAt);
        file->PrintLine("    fromText=%d", p->lineNumber.fromText);
        file->PrintLine("    restartType=%d", p->lineNumber.restartType);
        break;
      case 24:
        file->PrintLine("pageNumber=");
        file->PrintLine("    hasPageNumber=%d", p->pageNumber.hasPageNumber);
        file->PrintLine("    format=%d", p->pageNumber.format);
        file->PrintLine("    hasChapterNumber=%d", p->pageNumber.hasChapterNumber);
        file->PrintLine("    headingLevel=%d", p->pageNumber.headingLevel);
        file->PrintLine("    separator=%d", p->pageNumber.separator);
        file->PrintLine("    restartType=%d", p->pageNumber.restartType);
        file->PrintLine("    startAt=%d", p->pageNumber.startAt);
        break;
      case 26:
      case 27:
      case 28:
      case 29:
        BorderLine(file, borders[bit - 26].prefix, borders[bit - 26].border);
        break;
      default:
        break;
    }
  }
}

void DumpParamBlock(const UniName* sourceName, const ParamBlock* block, int16_t number) {
  CFile* folder = nullptr;
  CFile* file = nullptr;
  try {
    ThrowIfNullInvalid(sourceName, __LINE__, kUnit);
    ThrowIfNullInvalid(block, __LINE__, kUnit);
    char name[256];
    UniNameToC(sourceName, name);
    StripExtension(name);
    char folderName[300];
    std::snprintf(folderName, sizeof folderName, "blocks of '%s'", name);
    folder = new CFile(folderName, gDesktopFolder, kTextType, kTextCreator, 1, 0, kReadWrite, kReadWrite);
    ThrowIfError(folder->CreateFolder(), __LINE__, kUnit);
    char folderPath[512];
    const char* path = folder->FullPath();
    ThrowIfError((!path[0] || std::strlen(path) + 2 > sizeof folderPath) ? kInvalid : 0, __LINE__, kUnit);
    std::strcpy(folderPath, path);
    AddTrailingSeparator(folderPath);
    char fileName[32];
    std::snprintf(fileName, sizeof fileName, "ParamBlock%03d.txt", number);
    file = new CFile(fileName, folderPath, kTextType, kTextCreator, 1, 0, kReadWrite, kReadWrite);
    ThrowIfError(file->Create(1), __LINE__, kUnit);
    ThrowIfError(file->Open(), __LINE__, kUnit);
    file->PrintLine("textLength=%d", block->textLength);
    file->PrintLine("textBuffer[0]=0x%04X", block->text ? unsigned(block->text[0]) : 0u);
    file->PrintLine("%s", kDashes);
    DumpForm(&block->form, file);
    file->PrintLine("%s", kDashes);
    DumpRule(&block->rule, file);
    file->PrintLine("%s", kDashes);
    DumpPage(&block->page, file);
    file->PrintLine("%s", kEquals);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  Dispose(&file);
  Dispose(&folder);
}
