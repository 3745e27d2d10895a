// WriteForm.
#include "records/OStoryForm.h"

#include "engine/OEngine.h"
#include "foundation/OFail.h"
#include "foundation/OStrings.h"

namespace {

// The attribute of each stored field, in bit order: bit, field list, and the
// field's address. Bit 24 (the picture) is stored by the story on its own.
struct FormKey {
  int16_t bit;
  const char* fields;
  FieldArg (*arg)(const Form* form);
};

constexpr FormKey kFormKeys[] = {
    {0, "XForm_styleTag %l", [](const Form* f) -> FieldArg { return &f->styleTag; }},
    {1, "XForm_txtCode %l", [](const Form* f) -> FieldArg { return &f->txtCode; }},
    {2, "XForm_txtLangVal %d", [](const Form* f) -> FieldArg { return &f->txtLangVal; }},
    {3, "XForm_txtLangEa %d", [](const Form* f) -> FieldArg { return &f->txtLangEa; }},
    {4, "XForm_txtLangCs %d", [](const Form* f) -> FieldArg { return &f->txtLangCs; }},
    {5, "XForm_txtHint %d", [](const Form* f) -> FieldArg { return &f->txtHint; }},
    {6, "XForm_txtFontAscii %d", [](const Form* f) -> FieldArg { return &f->txtFontAscii; }},
    {7, "XForm_txtFontHAnsi %d", [](const Form* f) -> FieldArg { return &f->txtFontHAnsi; }},
    {8, "XForm_txtFontEa %d", [](const Form* f) -> FieldArg { return &f->txtFontEa; }},
    {9, "XForm_txtFontCs %d", [](const Form* f) -> FieldArg { return &f->txtFontCs; }},
    {10, "XForm_txtBidi %d", [](const Form* f) -> FieldArg { return &f->txtBidi; }},
    {11, "XForm_txtSize %d", [](const Form* f) -> FieldArg { return &f->txtSize; }},
    {12, "XForm_txtSizeCs %d", [](const Form* f) -> FieldArg { return &f->txtSizeCs; }},
    {13, "XForm_txtFace %u", [](const Form* f) -> FieldArg { return &f->txtFace; }},
    {14, "XForm_txtFaceCs %u", [](const Form* f) -> FieldArg { return &f->txtFaceCs; }},
    {15, "XForm_txtRate %d", [](const Form* f) -> FieldArg { return &f->txtRate; }},
    {16, "XForm_txtBase %d", [](const Form* f) -> FieldArg { return &f->txtBase; }},
    {17, "XForm_txtFore %C", [](const Form* f) -> FieldArg { return &f->txtFore; }},
    {18, "XForm_txtBack %C", [](const Form* f) -> FieldArg { return &f->txtBack; }},
    {19, "XForm_txtKern %d", [](const Form* f) -> FieldArg { return &f->txtKern; }},
    {20, "XForm_txtFill %d", [](const Form* f) -> FieldArg { return &f->txtFill; }},
    {21, "XForm_txtType %l", [](const Form* f) -> FieldArg { return &f->txtType; }},
    {22, "XForm_txtData %l", [](const Form* f) -> FieldArg { return &f->txtData; }},
    {23, "XForm_picRect %R", [](const Form* f) -> FieldArg { return &f->picRect; }},
    {25, "XForm_borderType %d", [](const Form* f) -> FieldArg { return &f->borderType; }},
    {26, "XForm_border %B", [](const Form* f) -> FieldArg { return &f->border; }},
    {27, "XForm_shadingType %d", [](const Form* f) -> FieldArg { return &f->shadingType; }},
    {28, "XForm_shading %S", [](const Form* f) -> FieldArg { return &f->shading; }},
    {29, "XForm_txtSpacing %d", [](const Form* f) -> FieldArg { return &f->txtSpacing; }},
    {30, "XForm_underlineEffect %d", [](const Form* f) -> FieldArg { return &f->underlineEffect; }},
    {31, "XForm_blinkingEffect %d", [](const Form* f) -> FieldArg { return &f->blinkingEffect; }},
    {32, "XForm_underlineColor %C", [](const Form* f) -> FieldArg { return &f->underlineColor; }},
    {33, "XForm_noProof %d", [](const Form* f) -> FieldArg { return &f->noProof; }},
    {34, "XForm_revision %V", [](const Form* f) -> FieldArg { return &f->revision; }},
    {35, "XForm_fieldType %d", [](const Form* f) -> FieldArg { return &f->fieldType; }},
};

constexpr int16_t kFieldBit = 36;
constexpr int16_t kFFDataBit = 37;
constexpr int16_t kDropDownField = 5;

void WriteFFData(CStream* node, const FFData* d) {
  CStream child(node, "FFDATA", 1);
  child.Write(
      nullptr, 0,
      "XffData_calcOnExit %d XffData_ti_defaultText %s XffData_ti_format %s XffData_ti_maxLength %s "
      "XffData_ti_type %d XffData_cb_checked %d XffData_cb_defaultState %d XffData_cb_checkBoxSize %s "
      "XffData_cb_checkBoxSizeAuto %d XffData_dd_defaultIndex %d XffData_dd_listEntryNum %d "
      "XffData_dd_resultValue %d XffData_enabled %d XffData_entryMacro %s XffData_exitMacro %s "
      "XffData_name %s",
      {&d->calcOnExit, &d->ti_defaultText, &d->ti_format, &d->ti_maxLength, &d->ti_type, &d->cb_checked,
       &d->cb_defaultState, &d->cb_checkBoxSize, &d->cb_checkBoxSizeAuto, &d->dd_defaultIndex,
       &d->dd_listEntryNum, &d->dd_resultValue, &d->enabled, &d->entryMacro, &d->exitMacro, &d->name});
}

}  // namespace

int16_t WriteForm(CStream* node, const Form* form, ParamBlock* doc) {
  try {
    node->Write(nullptr, 0, "XForm_changeBits %v", {&form->changeBits});
    node->Write(nullptr, 0, "XForm_uniqueBits %l", {&form->uniqueBits});
    node->Write(nullptr, 0, "XForm_position %l", {&form->position});
    for (const FormKey& key : kFormKeys) {
      if (HasParam(form, key.bit)) node->Write(nullptr, 0, key.fields, {key.arg(form)});
    }
    if (HasParam(form, kFieldBit)) {
      CStream child(node, "FIELD", 1);
      child.Write(nullptr, 0, "XField_dirty %d XField_locked %d XField_fldData %s",
                  {&form->field.dirty, &form->field.locked, &form->field.fldData});
    }
    if (HasParam(form, kFFDataBit)) {
      WriteFFData(node, &form->ffData);
      if (form->fieldType == kDropDownField) {
        // The count comes from the document: never past the twelve entries.
        for (int16_t i = 0; i < form->ffData.dd_listEntryNum && i < kMaxDropDownEntries; i++) {
          char name[16];
          FormatText(name, sizeof name, "FFDDLIST%03d", i);
          CStream entry(node, name, 1);
          entry.Write(nullptr, 0, "XffData_dd_listEntry %s", {&form->ffData.dd_listEntry[i]});
        }
      }
    }
    if (doc) {
      if (HasParam(form, 17)) AddColor(&form->txtFore, doc);
      if (HasParam(form, 18)) AddColor(&form->txtBack, doc);
      if (HasParam(form, 26)) AddBorderColor(&form->border, doc);
      if (HasParam(form, 28)) AddShadingColors(&form->shading, doc);
      if (HasParam(form, 32)) AddColor(&form->underlineColor, doc);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}
