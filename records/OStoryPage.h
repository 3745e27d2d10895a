// Section format storage of the stories and styles: a Page as the "XPage_"
// attributes of one element of the intermediate XML, with the COLUMNS,
// FOOTNOTEFORMAT, ENDNOTEFORMAT, LINENUMBER and PAGENUMBER children. Only the
// fields whose change bit is set are stored (a child is stored whole); reading
// lays whatever the element holds over the block it is given.
#pragma once

#include <cstdint>

#include "model/OCommon.h"
#include "model/OStorage.h"

// Fills the (empty) element with page. With document, the colours of the page
// borders written go into its colour table, top, left, bottom, right. 0, or the
// code of the failure that ended the write (what was written before it stays).
int16_t WritePage(CStream* element, const Page* page, ParamBlock* document);
// The colours WritePage enters into document's colour table, in its order,
// for a page whose text is had without writing it.
void AddPageColors(const Page* page, ParamBlock* document);
// Lays the element over page: a field whose attribute or child is absent keeps
// its value; a missing child is passed over. 0, or the code of the failure that
// ended the reading of the attributes (no child is read then).
int16_t ReadPage(CStream* element, Page* page);

// The page's element on the text of an entry kept as its text from the start,
// as WriteForm and ReadForm take a form's (records/OStoryForm.h).
int16_t WritePage(CTextView* element, const Page* page);
int16_t ReadPage(CTextView* element, Page* page);
