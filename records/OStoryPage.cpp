// WritePage and ReadPage. One table of keys and one set of child field lists
// serve both directions, so the two can never disagree on a key or a field.
#include "records/OStoryPage.h"

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "model/OParamBlock.h"
#include "records/OStoryFields.h"

static const char kUnit[] = "OStory";

namespace {

using PageKey = RecordKey<Page>;
constexpr int16_t kAlways = kAlwaysKey;
constexpr int16_t kLastPageBit = 35;

// In the order of the element: the three fixed keys, then by bit. Bits 14 and
// 21 to 24 are child elements.
constexpr PageKey kPageKeys[] = {
    Key<&Page::changeBits>(kAlways, "XPage_changeBits %v"),
    Key<&Page::uniqueBits>(kAlways, "XPage_uniqueBits %l"),
    Key<&Page::position>(kAlways, "XPage_position %l"),
    Key<&Page::styleTag>(0, "XPage_styleTag %l"),
    Key<&Page::pageWidth>(1, "XPage_pageWidth %d"),
    Key<&Page::pageHeight>(2, "XPage_pageHeight %d"),
    Key<&Page::leftMargin>(3, "XPage_leftMargin %d"),
    Key<&Page::topMargin>(4, "XPage_topMargin %d"),
    Key<&Page::rightMargin>(5, "XPage_rightMargin %d"),
    Key<&Page::bottomMargin>(6, "XPage_bottomMargin %d"),
    Key<&Page::direction>(7, "XPage_direction %d"),
    Key<&Page::orientation>(8, "XPage_orientation %d"),
    Key<&Page::margination>(9, "XPage_margination %d"),
    Key<&Page::columns>(10, "XPage_columns %d"),
    Key<&Page::spaceBetweenColumns>(11, "XPage_spaceBetweenColumns %d"),
    Key<&Page::lineBetweenColumns>(12, "XPage_lineBetweenColumns %d"),
    Key<&Page::notEqualWidthColumns>(13, "XPage_notEqualWidthColumns %d"),
    Key<&Page::gutter>(15, "XPage_gutter %d"),
    Key<&Page::rtlGutter>(16, "XPage_rtlGutter %d"),
    Key<&Page::headers>(17, "XPage_headers %d"),
    Key<&Page::headerEdge>(18, "XPage_headerEdge %d"),
    Key<&Page::footerEdge>(19, "XPage_footerEdge %d"),
    Key<&Page::textFlow>(20, "XPage_textFlow %d"),
    Key<&Page::borderType>(25, "XPage_borderType %d"),
    Key<&Page::borderTop>(26, "XPage_borderTop %B"),
    Key<&Page::borderLeft>(27, "XPage_borderLeft %B"),
    Key<&Page::borderBottom>(28, "XPage_borderBottom %B"),
    Key<&Page::borderRight>(29, "XPage_borderRight %B"),
    Key<&Page::borderArt>(30, "XPage_borderArt %d"),
    Key<&Page::borderMarginMeasurement>(31, "XPage_borderMarginMeasurement %d"),
    Key<&Page::borderOptions>(32, "XPage_borderOptions %d"),
    Key<&Page::textVerticalAlignment>(33, "XPage_textVerticalAlignment %d"),
    Key<&Page::mirrorMargins>(34, "XPage_mirrorMargins %d"),
    Key<&Page::titlePage>(35, "XPage_titlePage %d"),
};

// The field lists of the children, for a Page that is const for writing.
// COLUMNS always holds all twelve entries, whatever the column count says.
template <typename Apply, typename PageRecord>
void ColumnsFields(Apply apply, PageRecord* page) {
  for (int16_t i = 0; i < kMaxColumns; i++) {
    apply(FormatText(nullptr, 0, "XColumn_columnWidth%02d %%d XColumn_columnSpace%02d %%d", i, i),
          {&page->columnsDesc.columnWidth[i], &page->columnsDesc.columnSpace[i]});
  }
}

// Footnotes and endnotes share their keys; only the element tells them apart.
template <typename Apply, typename NoteRecord>
void NoteFields(Apply apply, NoteRecord* n) {
  apply(
      "XFootnote_hasNotes %d XFootnote_format %d XFootnote_restartType %d XFootnote_startAt %d "
      "XFootnote_docPlacement %d XFootnote_pagePlacement %d XFootnote_separator %s "
      "XFootnote_separatorContinuous %s",
      {&n->hasNotes, &n->format, &n->restartType, &n->startAt, &n->docPlacement, &n->pagePlacement,
       &n->separator, &n->separatorContinuous});
}

template <typename Apply, typename PageRecord>
void FootnoteFields(Apply apply, PageRecord* page) {
  NoteFields(apply, &page->footnote);
}

template <typename Apply, typename PageRecord>
void EndnoteFields(Apply apply, PageRecord* page) {
  NoteFields(apply, &page->endnote);
}

template <typename Apply, typename PageRecord>
void LineNumberFields(Apply apply, PageRecord* page) {
  auto* l = &page->lineNumber;
  apply(
      "XLineNumber_hasLineNumber %d XLineNumber_countBy %d XLineNumber_startAt %d XLineNumber_fromText %d "
      "XLineNumber_restartType %d",
      {&l->hasLineNumber, &l->countBy, &l->startAt, &l->fromText, &l->restartType});
}

template <typename Apply, typename PageRecord>
void PageNumberFields(Apply apply, PageRecord* page) {
  auto* p = &page->pageNumber;
  apply(
      "XPageNumber_hasPageNumber %d XPageNumber_format %d XPageNumber_hasChapterNumber %d "
      "XPageNumber_headingLevel %d XPageNumber_separator %d XPageNumber_restartType %d "
      "XPageNumber_startAt %d",
      {&p->hasPageNumber, &p->format, &p->hasChapterNumber, &p->headingLevel, &p->separator, &p->restartType,
       &p->startAt});
}

struct PageChild {
  int16_t bit;
  const char* name;
  void (*write)(Store store, const Page* page);
  void (*read)(Load load, Page* page);
};

#define QB_PAGE_CHILD(bit, name, fields) \
  { bit, name, &fields<Store, const Page>, &fields<Load, Page> }

// In the order in which the reader looks them up; the writer goes by bit.
constexpr PageChild kPageChildren[] = {
    {14, "COLUMNS", &ColumnsFields<Store, const Page>, &ColumnsFields<Load, Page>},
    {23, "LINENUMBER", &LineNumberFields<Store, const Page>, &LineNumberFields<Load, Page>},
    {24, "PAGENUMBER", &PageNumberFields<Store, const Page>, &PageNumberFields<Load, Page>},
    {21, "FOOTNOTEFORMAT", &FootnoteFields<Store, const Page>, &FootnoteFields<Load, Page>},
    {22, "ENDNOTEFORMAT", &EndnoteFields<Store, const Page>, &EndnoteFields<Load, Page>},
};

// The borders whose colours are registered, in the order they are offered.
constexpr struct {
  int16_t bit;
  Border Page::*border;
} kPageBorders[] = {
    {26, &Page::borderTop},
    {27, &Page::borderLeft},
    {28, &Page::borderBottom},
    {29, &Page::borderRight},
};

const PageKey* KeyOfBit(int16_t bit) {
  for (const PageKey& key : kPageKeys) {
    if (key.bit == bit) return &key;
  }
  return nullptr;
}

const PageChild* ChildOfBit(int16_t bit) {
  for (const PageChild& child : kPageChildren) {
    if (child.bit == bit) return &child;
  }
  return nullptr;
}

}  // namespace

int16_t WritePage(CStream* element, const Page* page, ParamBlock* document) {
  ChildView child;
  try {
    for (const PageKey& key : kPageKeys) {
      if (key.bit == kAlways) element->Write(nullptr, 0, key.fields, {key.source(page)});
    }
    for (int16_t n = 0; n <= kLastPageBit; n++) {
      if (HasParam(page, n) != 1) continue;
      if (const PageKey* key = KeyOfBit(n)) {
        element->Write(nullptr, 0, key->fields, {key->source(page)});
      } else if (const PageChild* part = ChildOfBit(n)) {
        // Always a new element, after those written before it.
        child.Append(element, part->name);
        part->write(Store{&child}, page);
        Dispose(&child.view);
      }
    }
    if (document) {
      for (const auto& border : kPageBorders) {
        if (HasParam(page, border.bit) == 1) AddBorderColor(&(page->*border.border), document);
      }
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

int16_t ReadPage(CStream* element, Page* page) {
  try {
    // Every key and every child, whatever changeBits says.
    ReadKeys(element, page, kPageKeys);
    for (const PageChild& part : kPageChildren) {
      // A missing child, or a failure inside one, leaves the rest to be read.
      ReadPart([&] {
        if (FoundChild child(element, part.name); child) part.read(Load{&child.view}, page);
      });
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}
