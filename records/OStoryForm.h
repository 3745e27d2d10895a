// Character format storage of the stories: a Form as the "XForm_" attributes
// of one element of the intermediate XML, with its FIELD, FFDATA and
// "FFDDLIST%03d" children. Only the fields whose change bit is set are stored.
#pragma once

#include <cstdint>

#include "model/OCommon.h"
#include "model/OStorage.h"

// Fills the element of node with form. With doc, the form's colours go into
// doc's colour table. 0, or the code of the failure that ended the write (what
// was written before it stays).
int16_t WriteForm(CStream* node, const Form* form, ParamBlock* doc);
