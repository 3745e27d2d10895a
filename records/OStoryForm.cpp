// WriteForm and ReadForm. One table of keys and one set of child field lists
// serve both directions, so the two can never disagree on a key or a field.
#include "records/OStoryForm.h"

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "model/OParamBlock.h"
#include "records/OStoryFields.h"

static const char kUnit[] = "OStory";

namespace {

// Bit 24 (the picture) is stored by the story on its own and has no key.
using FormKey = RecordKey<Form>;
constexpr int16_t kAlways = kAlwaysKey;

// In the order of the element: the three fixed keys, then by bit.
constexpr FormKey kFormKeys[] = {
    Key<&Form::changeBits>(kAlways, "XForm_changeBits %v"),
    Key<&Form::uniqueBits>(kAlways, "XForm_uniqueBits %l"),
    Key<&Form::position>(kAlways, "XForm_position %l"),
    Key<&Form::styleTag>(0, "XForm_styleTag %l"),
    Key<&Form::txtCode>(1, "XForm_txtCode %l"),
    Key<&Form::txtLangVal>(2, "XForm_txtLangVal %d"),
    Key<&Form::txtLangEa>(3, "XForm_txtLangEa %d"),
    Key<&Form::txtLangCs>(4, "XForm_txtLangCs %d"),
    Key<&Form::txtHint>(5, "XForm_txtHint %d"),
    Key<&Form::txtFontAscii>(6, "XForm_txtFontAscii %d"),
    Key<&Form::txtFontHAnsi>(7, "XForm_txtFontHAnsi %d"),
    Key<&Form::txtFontEa>(8, "XForm_txtFontEa %d"),
    Key<&Form::txtFontCs>(9, "XForm_txtFontCs %d"),
    Key<&Form::txtBidi>(10, "XForm_txtBidi %d"),
    Key<&Form::txtSize>(11, "XForm_txtSize %d"),
    Key<&Form::txtSizeCs>(12, "XForm_txtSizeCs %d"),
    Key<&Form::txtFace>(13, "XForm_txtFace %u"),
    Key<&Form::txtFaceCs>(14, "XForm_txtFaceCs %u"),
    Key<&Form::txtRate>(15, "XForm_txtRate %d"),
    Key<&Form::txtBase>(16, "XForm_txtBase %d"),
    Key<&Form::txtFore>(17, "XForm_txtFore %C"),
    Key<&Form::txtBack>(18, "XForm_txtBack %C"),
    Key<&Form::txtKern>(19, "XForm_txtKern %d"),
    Key<&Form::txtFill>(20, "XForm_txtFill %d"),
    Key<&Form::txtType>(21, "XForm_txtType %l"),
    Key<&Form::txtData>(22, "XForm_txtData %l"),
    Key<&Form::picRect>(23, "XForm_picRect %R"),
    Key<&Form::borderType>(25, "XForm_borderType %d"),
    Key<&Form::border>(26, "XForm_border %B"),
    Key<&Form::shadingType>(27, "XForm_shadingType %d"),
    Key<&Form::shading>(28, "XForm_shading %S"),
    Key<&Form::txtSpacing>(29, "XForm_txtSpacing %d"),
    Key<&Form::underlineEffect>(30, "XForm_underlineEffect %d"),
    Key<&Form::blinkingEffect>(31, "XForm_blinkingEffect %d"),
    Key<&Form::underlineColor>(32, "XForm_underlineColor %C"),
    Key<&Form::noProof>(33, "XForm_noProof %d"),
    Key<&Form::revision>(34, "XForm_revision %V"),
    Key<&Form::fieldType>(35, "XForm_fieldType %d"),
};

constexpr int16_t kFieldBit = 36;
constexpr int16_t kFFDataBit = 37;
constexpr int16_t kDropDownField = 5;

// The field lists of the children. Each takes an operation that writes or
// reads one list on a view, and a record that is const for writing.
template <typename Apply, typename FieldRecord>
void FieldFields(Apply apply, FieldRecord* f) {
  apply("XField_dirty %d XField_locked %d XField_fldData %s", {&f->dirty, &f->locked, &f->fldData});
}

template <typename Apply, typename FFDataRecord>
void FFDataFields(Apply apply, FFDataRecord* d) {
  apply(
      "XffData_calcOnExit %d XffData_ti_defaultText %s XffData_ti_format %s XffData_ti_maxLength %s "
      "XffData_ti_type %d XffData_cb_checked %d XffData_cb_defaultState %d XffData_cb_checkBoxSize %s "
      "XffData_cb_checkBoxSizeAuto %d XffData_dd_defaultIndex %d XffData_dd_listEntryNum %d "
      "XffData_dd_resultValue %d XffData_enabled %d XffData_entryMacro %s XffData_exitMacro %s "
      "XffData_name %s",
      {&d->calcOnExit, &d->ti_defaultText, &d->ti_format, &d->ti_maxLength, &d->ti_type, &d->cb_checked,
       &d->cb_defaultState, &d->cb_checkBoxSize, &d->cb_checkBoxSizeAuto, &d->dd_defaultIndex,
       &d->dd_listEntryNum, &d->dd_resultValue, &d->enabled, &d->entryMacro, &d->exitMacro, &d->name});
}

template <typename Apply, typename FFDataRecord>
void ListEntryFields(Apply apply, FFDataRecord* d, int16_t i) {
  apply("XffData_dd_listEntry %s", {&d->dd_listEntry[i]});
}

const char kListEntryName[] = "FFDDLIST%03d";

}  // namespace

int16_t WriteForm(CStream* node, const Form* form, ParamBlock* doc) {
  ChildView child;
  Store write{&child};
  try {
    for (const FormKey& key : kFormKeys) {
      if (key.bit == kAlways || HasParam(form, key.bit) == 1) {
        node->Write(nullptr, 0, key.fields, {key.source(form)});
      }
    }
    if (HasParam(form, kFieldBit) == 1) {
      child.Append(node, "FIELD");
      FieldFields(write, &form->field);
      Dispose(&child.view);
    }
    if (HasParam(form, kFFDataBit) == 1) {
      child.Append(node, "FFDATA");
      FFDataFields(write, &form->ffData);
      Dispose(&child.view);
      if (form->fieldType == kDropDownField) {
        // The count comes from the document: never past the twelve entries.
        for (int16_t i = 0; i < form->ffData.dd_listEntryNum && i < kMaxDropDownEntries; i++) {
          child.Append(node, FormatText(nullptr, 0, kListEntryName, i));
          ListEntryFields(write, &form->ffData, i);
          Dispose(&child.view);
        }
      }
    }
    if (doc) {
      if (HasParam(form, 17) == 1) AddColor(&form->txtFore, doc);
      if (HasParam(form, 18) == 1) AddColor(&form->txtBack, doc);
      if (HasParam(form, 26) == 1) AddBorderColor(&form->border, doc);
      if (HasParam(form, 28) == 1) AddShadingColors(&form->shading, doc);
      if (HasParam(form, 32) == 1) AddColor(&form->underlineColor, doc);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}

int16_t ReadForm(CStream* node, Form* form) {
  try {
    // Every key, whatever changeBits says; picData has none.
    ReadKeys(node, form, kFormKeys);

    ReadPart([&] {
      if (FoundChild field(node, "FIELD"); field) FieldFields(Load{&field.view}, &form->field);
    });
    ReadPart([&] {
      if (FoundChild data(node, "FFDATA"); data) FFDataFields(Load{&data.view}, &form->ffData);
    });

    // The entries go by the count alone (a run that is no drop-down field has
    // no list child, so the first lookup ends the loop). The count may come
    // from the document: it is kept within the entries the record holds.
    FFData* data = &form->ffData;
    if (data->dd_listEntryNum > kMaxDropDownEntries) data->dd_listEntryNum = kMaxDropDownEntries;
    ReadPart([&] {
      for (int16_t i = 0; i < data->dd_listEntryNum; i++) {
        FoundChild entry(node, FormatText(nullptr, 0, kListEntryName, i));
        if (!entry) break;
        ListEntryFields(Load{&entry.view}, data, i);
      }
    });
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return fail.fCode;
  }
  return 0;
}
