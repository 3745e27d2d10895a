// WriteCell and ReadCell, with the border and margin lists of tables and cells.
#include "records/OStoryCell.h"

#include "foundation/OFail.h"
#include "model/OParamBlock.h"
#include "records/OStoryFields.h"

namespace {

// Cell is a Cell or a const Cell; so for the others below.
template <typename CellRecord>
void TransferCell(CStream* view, CellRecord* c) {
  TransferFields(view, c,
                 "XRow_attributes %d XRow_tcW %W XRow_gridSpan %d XRow_hmerge %d XRow_vmerge %d XRow_shd %S "
                 "XRow_noWrap %d XRow_textFlow %d XRow_tcFitText %d XRow_vAlign %d",
                 {&c->attributes, &c->tcW, &c->gridSpan, &c->hmerge, &c->vmerge, &c->shd, &c->noWrap,
                  &c->textFlow, &c->tcFitText, &c->vAlign});
}

template <typename Borders>
void TransferBorders(CStream* view, Borders* b) {
  TransferFields(view, b,
                 "XTblBorders_left %B XTblBorders_right %B XTblBorders_top %B XTblBorders_bottom %B "
                 "XTblBorders_insideH %B XTblBorders_insideV %B",
                 {&b->left, &b->right, &b->top, &b->bottom, &b->insideH, &b->insideV});
}

template <typename Margins>
void TransferMargins(CStream* view, Margins* m) {
  TransferFields(view, m, "XTblMargins_left %W XTblMargins_right %W XTblMargins_top %W XTblMargins_bottom %W",
                 {&m->left, &m->right, &m->top, &m->bottom});
}

}  // namespace

void WriteBorders(CStream* view, const TblBorders* borders) { TransferBorders(view, borders); }
void ReadBorders(CStream* view, TblBorders* borders) { TransferBorders(view, borders); }
void WriteMargins(CStream* view, const TblMargins* margins) { TransferMargins(view, margins); }
void ReadMargins(CStream* view, TblMargins* margins) { TransferMargins(view, margins); }

void AddBorderColors(const TblBorders* borders, ParamBlock* doc) {
  for (const Border* border : {&borders->top, &borders->left, &borders->bottom, &borders->right,
                               &borders->insideH, &borders->insideV}) {
    AddBorderColor(border, doc);
  }
}

int16_t WriteCell(CStream* parent, const char* name, const Cell* cell, ParamBlock* doc) {
  try {
    CStream element(parent, name, 1);
    TransferCell(&element, cell);
    {
      CStream borders(&element, "TCBORDERS", 1);
      WriteBorders(&borders, &cell->tcBorders);
    }
    {
      CStream margins(&element, "TCMAR", 1);
      WriteMargins(&margins, &cell->tcMar);
    }
    if (doc) {
      AddBorderColors(&cell->tcBorders, doc);
      AddShadingColors(&cell->shd, doc);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

int16_t ReadCell(CStream* parent, const char* name, Cell* cell) {
  FoundChild element(parent, name);
  if (!element) return kNoMemory;
  try {
    TransferCell(&element.view, cell);
    ReadPart([&] {
      if (FoundChild borders(&element.view, "TCBORDERS"); borders)
        ReadBorders(&borders.view, &cell->tcBorders);
    });
    ReadPart([&] {
      if (FoundChild margins(&element.view, "TCMAR"); margins) ReadMargins(&margins.view, &cell->tcMar);
    });
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}
