// Helpers of the format-record readers and writers: one field list moved
// between a record and an element (so that a writer and its reader share the
// list), the one child view a record routine holds at a time, and the failure
// scope of one part of a reader.
#pragma once

#include <type_traits>

#include "foundation/OFail.h"
#include "model/OStorage.h"

// Writes the list with the values of a const record, or reads it into a
// writable one (an absent attribute leaves its field as it was). The record is
// only there to say which; args refer to its fields.
template <typename Record>
void TransferFields(CStream* view, Record*, const char* fields, FieldArgs args) {
  if constexpr (std::is_const_v<Record>) {
    view->Write(nullptr, 0, fields, args);
  } else {
    view->Read(nullptr, nullptr, fields, args);
  }
}

// Runs one part of a reader: a CFail (a child element that is not there) is
// traced and swallowed, so the part keeps its values and reading goes on.
template <typename Part>
void ReadPart(Part read) {
  try {
    read();
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
}

// The unit the format-record routines raise with.
inline constexpr char kStoryRecordsUnit[] = "OStory";

// The one child view held at a time, released on every way out.
struct ChildView {
  CStream* view = nullptr;

  ~ChildView() { Dispose(&view); }

  // create 0 finds the first child of that name (kNoMemory when there is
  // none), create 1 appends a new one.
  void Open(CStream* parent, const char* name, int16_t create) {
    Dispose(&view);
    view = new CStream(parent, name, create);
    ThrowIfNull(view, __LINE__, kStoryRecordsUnit);
  }
};

// Writes or reads one field list on the held view.
struct Store {
  ChildView* child;
  void operator()(const char* fields, FieldArgs args) const { child->view->Write(nullptr, 0, fields, args); }
};

struct Load {
  ChildView* child;
  void operator()(const char* fields, FieldArgs args) const {
    child->view->Read(nullptr, nullptr, fields, args);
  }
};
