// Character format storage of the stories: a Form as the "XForm_" attributes
// of one element of the intermediate XML, with its FIELD, FFDATA and
// "FFDDLIST%03d" children. Only the fields whose change bit is set are stored;
// reading lays whatever the element holds over the block it is given.
#pragma once

#include <cstdint>

#include "model/OCommon.h"
#include "model/OStorage.h"

// Fills the element of node with form. With doc, the form's colours go into
// doc's colour table. 0, or the code of the failure that ended the write (what
// was written before it stays).
int16_t WriteForm(CStream* node, const Form* form, ParamBlock* doc);
// The colours WriteForm enters into doc's colour table, in its order, for a
// form whose text is had without writing it.
void AddFormColors(const Form* form, ParamBlock* doc);
// Lays the element of node over form: a field whose attribute or child is
// absent keeps its value, and picData is never touched. A missing child is
// passed over; the drop-down entries stop at the first missing one and at the
// twelve the record holds, and a larger count is brought down to twelve. 0, or
// the code of the failure that ended the reading of the attributes.
int16_t ReadForm(CStream* node, Form* form);

// The form's element on the text of an entry kept as its text from the start
// (see CTextView): WriteForm writes it or, on a reading view, reads it into
// the form it is given; ReadForm reads it so and cuts the drop-down count as
// the element's reader does. No colour is entered; a failure leaves the text
// unusable. 0, or the code of the failure that ended it.
int16_t WriteForm(CTextView* node, const Form* form);
int16_t ReadForm(CTextView* node, Form* form);
