// WriteForm and ReadForm. One table of keys and one set of child field lists
// serve both directions, so the two can never disagree on a key or a field.
#include "records/OStoryForm.h"

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "model/OParamBlock.h"
#include "records/OStoryRecordHelpers.h"

static const char kUnit[] = "OStory";

namespace {

// The picture is stored by the story on its own and has no key.
using FormKey = RecordKey<Form>;
constexpr int16_t kAlways = kAlwaysKey;

#define QB_FORM_KEY(bit, name, kind, uses) QB_RECORD_KEY(Form, "XForm_", bit, name, kind),
constexpr FormKey kAllFormKeys[] = {Key<&Form::changeBits>(kAlways, "XForm_changeBits %v"),
                                    Key<&Form::uniqueBits>(kAlways, "XForm_uniqueBits %l"),
                                    Key<&Form::position>(kAlways, "XForm_position %l"),
                                    QB_FORM_FIELDS(QB_FORM_KEY)};
#undef QB_FORM_KEY
constexpr auto kFormKeys = AttributeKeys<CountAttributeKeys(kAllFormKeys)>(kAllFormKeys);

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

void AddFormColors(const Form* form, ParamBlock* doc) {
  if (HasParam(form, FormBit::txtFore) == 1) AddColor(&form->txtFore, doc);
  if (HasParam(form, FormBit::txtBack) == 1) AddColor(&form->txtBack, doc);
  if (HasParam(form, FormBit::border) == 1) AddBorderColor(&form->border, doc);
  if (HasParam(form, FormBit::shading) == 1) AddShadingColors(&form->shading, doc);
  if (HasParam(form, FormBit::underlineColor) == 1) AddColor(&form->underlineColor, doc);
}

namespace {

// The form's attributes and children on either view.
template <typename View>
void WriteFormElement(View* node, const Form* form) {
  for (const FormKey& key : kFormKeys) {
    if (key.bit == kAlways || BitSet(form, key.bit)) WriteKey(node, kFormKeys, key, form);
  }
  if (HasParam(form, FormBit::field) == 1) {
    View child(node, "FIELD", 1);
    FieldFields(Put<View>{&child}, &form->field);
  }
  if (HasParam(form, FormBit::ffData) == 1) {
    {
      View child(node, "FFDATA", 1);
      FFDataFields(Put<View>{&child}, &form->ffData);
    }
    if (form->fieldType == kDropDownField) {
      // The count comes from the document: never past the twelve entries.
      for (int16_t i = 0; i < form->ffData.dd_listEntryNum && i < kMaxDropDownEntries; i++) {
        char name[16];
        FormatText(name, sizeof name, kListEntryName, i);
        View child(node, name, 1);
        ListEntryFields(Put<View>{&child}, &form->ffData, i);
      }
    }
  }
}

// The drop-down entries a reader keeps.
void CutListEntries(Form* form) {
  FFData* data = &form->ffData;
  if (data->dd_listEntryNum > kMaxDropDownEntries) data->dd_listEntryNum = kMaxDropDownEntries;
}

}  // namespace

int16_t WriteForm(CStream* node, const Form* form, ParamBlock* doc) {
  return CodeOf([&] {
    WriteFormElement(node, form);
    if (doc) AddFormColors(form, doc);
  });
}

int16_t WriteForm(CTextView* node, const Form* form) {
  return CodeOf([&] { WriteFormElement(node, form); });
}

int16_t ReadForm(CTextView* node, Form* form) {
  int16_t result = WriteForm(node, form);
  CutListEntries(form);
  return result;
}

int16_t ReadForm(CStream* node, Form* form) {
  return CodeOf([&] {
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
    CutListEntries(form);
    ReadPart([&] {
      for (int16_t i = 0; i < data->dd_listEntryNum; i++) {
        FoundChild entry(node, FormatText(nullptr, 0, kListEntryName, i));
        if (!entry) break;
        ListEntryFields(Load{&entry.view}, data, i);
      }
    });
  });
}
