// The small records that the run level attaches to the current Form: the
// packed date of a revision, the revision of an insertion, deletion or Word
// 2003 annotation, the field record of a field character or simple field, and
// the form-field data of a w:ffData. None of them raises; what is absent
// leaves the value it had.
#include <cstring>

#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "model/OParamBlock.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

// Form fields 35 to 37.

// The "val" of the element copied with its NUL into a field of size bytes,
// when it is present and fits; 1 when copied.
int16_t CopyValue(const xmlNode* element, char* field, size_t size) {
  int16_t found = 0;
  char* value = GetStringAttr(element, "val", &found);
  if (!value) return 0;
  size_t length = std::strlen(value);
  if (length + 1 > size) return 0;
  std::memcpy(field, value, length + 1);
  return 1;
}

// The element is named so and its "val" is present and true.
bool IsElementTrue(const xmlNode* node, const char* name) {
  if (!IsElement(node, "w", name)) return false;
  int16_t found = 0;
  return GetBoolAttr(node, "val", &found) && found;
}

}  // namespace

int32_t CWordMLImporter::ParseDateTime(const char* text) {
  if (!text) return 0;
  size_t length = std::strlen(text);
  auto part = [&](size_t at, int16_t count) -> int32_t {
    if (at >= length) return 0;
    if (length - at < size_t(count)) count = int16_t(length - at);
    return ParseInt(text + at, count, 0);
  };
  int32_t year = part(0, 4), month = part(5, 2), day = part(8, 2), hour = part(11, 2), minute = part(14, 2);
  // The parts are not masked: one out of its range spills into the next.
  uint32_t packed = (uint32_t(year - 1900) << 20) | (uint32_t(month) << 16) | (uint32_t(day) << 11) |
                    (uint32_t(hour) << 6) | uint32_t(minute);
  return int32_t(packed);
}

void CWordMLImporter::ReadRevision(xmlNode* element, Revision* revision, int16_t kind) {
  revision->type = kind;
  int16_t found = 0;
  if (kind == -1) {
    revision->type = 0;
    char* type = GetStringAttr(element, "type", &found);
    int32_t code = type ? AnnotationTypeKeywords(type) : -1;
    if (code == 1 || code == 2 || code == 3 || code == 5) revision->type = int16_t(code);
  }
  revision->author = 0;
  CopiedStringAttr author(element, "author");
  if (author.text) revision->author = int16_t(FindAuthor(author.text, paramBlock));
  revision->date = 0;
  char* date = GetStringAttr(element, "date", &found);
  if (!date) date = GetStringAttr(element, "createdate", &found);
  if (date) revision->date = ParseDateTime(date);
}

void CWordMLImporter::ReadFieldCharacter(xmlNode* element) {
  Form* form = &paramBlock->form;
  int16_t found = 0;
  if (GetBoolAttr(element, "dirty", &found)) {
    form->field.dirty = 1;
    SetParam(form, FormBit::field);
  }
  if (GetBoolAttr(element, "fldLock", &found)) {
    form->field.locked = 1;
    SetParam(form, FormBit::field);
  }
  // The field data is not kept; its presence marks the record. It is a
  // child of the field's own element: a later field's is not this one's.
  if (FindElement(element->children, "w", "fldData", 0)) SetParam(form, FormBit::field);
}

void CWordMLImporter::ReadFormFieldData(xmlNode* element) {
  xmlNode* data = FindElement(element->children, "w", "ffData", 0);
  if (!data) return;
  Form* form = &paramBlock->form;
  FFData* ff = &form->ffData;
  int16_t found = 0;
  for (xmlNode* child = data->children; child; child = child->next) {
    if (IsElementOn(child, "w", "calcOnExit")) {
      ff->calcOnExit = 1;
      SetParam(form, FormBit::ffData);
    } else if (IsElement(child, "w", "checkBox")) {
      for (xmlNode* item = child->children; item; item = item->next) {
        if (IsElementTrue(item, "checked")) {
          ff->cb_checked = 1;
          SetParam(form, FormBit::ffData);
        } else if (IsElementTrue(item, "default")) {
          ff->cb_defaultState = 1;
          SetParam(form, FormBit::ffData);
        } else if (IsElement(item, "w", "size")) {
          if (CopyValue(item, ff->cb_checkBoxSize, sizeof ff->cb_checkBoxSize))
            SetParam(form, FormBit::ffData);
        } else if (IsElementOn(item, "w", "sizeAuto")) {
          ff->cb_checkBoxSizeAuto = 1;
          SetParam(form, FormBit::ffData);
        }
      }
      form->fieldType = 3;
      SetParam(form, FormBit::fieldType);
    } else if (IsElement(child, "w", "ddList")) {
      int16_t count = 0;
      for (xmlNode* item = child->children; item; item = item->next) {
        if (IsElement(item, "w", "defaultIndex")) {
          int32_t value = GetIntAttr(item, "val", &found);
          if (found) {
            ff->dd_defaultIndex = ClampTo<int16_t>(value);
            SetParam(form, FormBit::ffData);
          }
        } else if (IsElement(item, "w", "result")) {
          int32_t value = GetIntAttr(item, "val", &found);
          if (found) {
            ff->dd_resultValue = ClampTo<int16_t>(value);
            SetParam(form, FormBit::ffData);
          }
        } else if (IsElement(item, "w", "listEntry") && count < kMaxDropDownEntries) {
          if (CopyValue(item, ff->dd_listEntry[count], sizeof ff->dd_listEntry[count])) {
            count++;
            SetParam(form, FormBit::ffData);
          }
        }
      }
      ff->dd_listEntryNum = count;
      form->fieldType = 5;
      SetParam(form, FormBit::fieldType);
    } else if (IsElementOn(child, "w", "enabled")) {
      ff->enabled = 1;
      SetParam(form, FormBit::ffData);
    } else if (IsElement(child, "w", "entryMacro")) {
      if (CopyValue(child, ff->entryMacro, sizeof ff->entryMacro)) SetParam(form, FormBit::ffData);
    } else if (IsElement(child, "w", "exitMacro")) {
      if (CopyValue(child, ff->exitMacro, sizeof ff->exitMacro)) SetParam(form, FormBit::ffData);
    } else if (IsElement(child, "w", "helpText") || IsElement(child, "w", "statusText")) {
      // Recognised; nothing is kept.
    } else if (IsElement(child, "w", "name")) {
      if (CopyValue(child, ff->name, sizeof ff->name)) SetParam(form, FormBit::ffData);
    } else if (IsElement(child, "w", "textInput")) {
      for (xmlNode* item = child->children; item; item = item->next) {
        if (IsElement(item, "w", "maxLength")) {
          if (CopyValue(item, ff->ti_maxLength, sizeof ff->ti_maxLength)) SetParam(form, FormBit::ffData);
        } else if (IsElement(item, "w", "type")) {
          char* value = GetStringAttr(item, "val", &found);
          if (value) {
            ff->ti_type = int16_t(FormFieldTypeKeywords(value));
            SetParam(form, FormBit::ffData);
          }
        } else if (IsElement(item, "w", "default")) {
          if (CopyValue(item, ff->ti_defaultText, sizeof ff->ti_defaultText)) SetParam(form, FormBit::ffData);
        } else if (IsElement(item, "w", "format")) {
          if (CopyValue(item, ff->ti_format, sizeof ff->ti_format)) SetParam(form, FormBit::ffData);
        }
      }
      form->fieldType = 4;
      SetParam(form, FormBit::fieldType);
    }
  }
}
