// WritePage and ReadPage. One table of keys and one set of child field lists
// serve both directions, so the two can never disagree on a key or a field.
#include "records/OStoryPage.h"

#include <type_traits>

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "model/OParamBlock.h"
#include "records/OStoryRecordHelpers.h"

static const char kUnit[] = "OStory";

namespace {

using PageKey = RecordKey<Page>;
constexpr int16_t kAlways = kAlwaysKey;

// The three fixed keys, then the attributes of the description.
#define QB_PAGE_KEY(bit, name, kind, uses) QB_RECORD_KEY(Page, "XPage_", bit, name, kind),
constexpr PageKey kAllPageKeys[] = {Key<&Page::changeBits>(kAlways, "XPage_changeBits %v"),
                                    Key<&Page::uniqueBits>(kAlways, "XPage_uniqueBits %l"),
                                    Key<&Page::position>(kAlways, "XPage_position %l"),
                                    QB_PAGE_FIELDS(QB_PAGE_KEY)};
#undef QB_PAGE_KEY
constexpr auto kPageKeys = AttributeKeys<CountAttributeKeys(kAllPageKeys)>(kAllPageKeys);

// Column i's field list, "XColumn_columnWidth07 %d XColumn_columnSpace07 %d"
// for 7: every Page written or read with its columns goes through all of them.
constexpr auto kColumnFieldLists =
    NumberedTexts<size_t(kMaxColumns)>("XColumn_columnWidth00 %d XColumn_columnSpace00 %d");

// The field lists of the children, for a Page that is const for writing.
// COLUMNS always holds all twelve entries, whatever the column count says.
template <typename Apply, typename PageRecord>
void ColumnsFields(Apply apply, PageRecord* page) {
  for (int16_t i = 0; i < kMaxColumns; i++) {
    apply(kColumnFieldLists[size_t(i)].data(),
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
  void (*write)(Put<CStream> put, const Page* page);
  void (*writeText)(Put<CTextView> put, const Page* page);
  void (*read)(Load load, Page* page);
};

#define QB_PAGE_CHILD(bit, name, fields) \
  { bit, name, &fields<Put<CStream>, const Page>, &fields<Put<CTextView>, const Page>, &fields<Load, Page> }

// In the order in which the reader looks them up; the writer goes by bit.
constexpr PageChild kPageChildren[] = {
    QB_PAGE_CHILD(PageBit::columnsDesc, "COLUMNS", ColumnsFields),
    QB_PAGE_CHILD(PageBit::lineNumber, "LINENUMBER", LineNumberFields),
    QB_PAGE_CHILD(PageBit::pageNumber, "PAGENUMBER", PageNumberFields),
    QB_PAGE_CHILD(PageBit::footnote, "FOOTNOTEFORMAT", FootnoteFields),
    QB_PAGE_CHILD(PageBit::endnote, "ENDNOTEFORMAT", EndnoteFields),
};
#undef QB_PAGE_CHILD

// The borders whose colours are registered, in the order they are offered.
constexpr struct {
  int16_t bit;
  Border Page::*border;
} kPageBorders[] = {
    {PageBit::borderTop, &Page::borderTop},
    {PageBit::borderLeft, &Page::borderLeft},
    {PageBit::borderBottom, &Page::borderBottom},
    {PageBit::borderRight, &Page::borderRight},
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

void AddPageColors(const Page* page, ParamBlock* document) {
  for (const auto& border : kPageBorders) {
    if (HasParam(page, border.bit) == 1) AddBorderColor(&(page->*border.border), document);
  }
}

namespace {

template <typename View>
void WriteChild(View* element, const PageChild* part, const Page* page) {
  // Always a new element, after those written before it.
  View child(element, part->name, 1);
  if constexpr (std::is_same_v<View, CTextView>)
    part->writeText(Put<CTextView>{&child}, page);
  else
    part->write(Put<CStream>{&child}, page);
}

// The page's attributes and children on either view.
template <typename View>
void WritePageElement(View* element, const Page* page) {
  for (const PageKey& key : kPageKeys) {
    if (key.bit == kAlways) WriteKey(element, kPageKeys, key, page);
  }
  // A text has its attributes before its first child; the saved element has
  // them in its start tag whatever the order they were set in.
  constexpr bool kText = std::is_same_v<View, CTextView>;
  for (int16_t n = 0; n <= PageBit::kLast; n++) {
    if (!BitSet(page, n)) continue;
    if (const PageKey* key = KeyOfBit(n)) {
      WriteKey(element, kPageKeys, *key, page);
    } else if (const PageChild* part = ChildOfBit(n); part && !kText) {
      WriteChild(element, part, page);
    }
  }
  if constexpr (kText) {
    for (int16_t n = 0; n <= PageBit::kLast; n++) {
      if (!BitSet(page, n) || KeyOfBit(n)) continue;
      if (const PageChild* part = ChildOfBit(n)) WriteChild(element, part, page);
    }
  }
}

}  // namespace

int16_t WritePage(CStream* element, const Page* page, ParamBlock* document) {
  return CodeOf([&] {
    WritePageElement(element, page);
    if (document) AddPageColors(page, document);
  });
}

int16_t WritePage(CTextView* element, const Page* page) {
  return CodeOf([&] { WritePageElement(element, page); });
}

int16_t ReadPage(CTextView* element, Page* page) { return WritePage(element, page); }

int16_t ReadPage(CStream* element, Page* page) {
  return CodeOf([&] {
    // Every key and every child, whatever changeBits says.
    ReadKeys(element, page, kPageKeys);
    for (const PageChild& part : kPageChildren) {
      // A missing child, or a failure inside one, leaves the rest to be read.
      ReadPart([&] {
        if (FoundChild child(element, part.name); child) part.read(Load{&child.view}, page);
      });
    }
  });
}
