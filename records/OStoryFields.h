// Helpers of the format-record readers and writers: one field list moved
// between a record and an element (so that a writer and its reader share the
// list), and the failure scope of one part of a reader.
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
