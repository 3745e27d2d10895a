// Helpers of the import engine's tests: a ParamBlock set up with a task, and a
// document whose "Velmora" element is written, saved to a file, parsed again
// and handed to a reader.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "engine/OEngine.h"
#include "foundation/OFail.h"
#include "model/OStorage.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TempHome.h"

// A block set up by InitParamBlock with a task of its own, released at the end.
struct TaskBlock {
  TaskBlock() : task(new CBaseTask(nullptr)) {
    void* raw = NewBlock(sizeof(ParamBlock), __LINE__, "EngineTest");
    if (!raw) throw std::bad_alloc();
    block = new (raw) ParamBlock();
    InitParamBlock(task, block);
  }
  ~TaskBlock() {
    FreeParamBlock(block);
    FreeAndNull(&block, __LINE__, "EngineTest");
    Dispose(&task);
  }
  TaskBlock(const TaskBlock&) = delete;
  TaskBlock& operator=(const TaskBlock&) = delete;

  ParamBlock* operator->() { return block; }

  CBaseTask* task;
  ParamBlock* block;
};

using enginetest::ReadFile;
using enginetest::WriteFile;

// A heap style with the blocks' defaults, based on and followed by none; the
// caller hands it to a table or frees it with FreeStyle.
inline Style* NewTestStyle(const char* name, int32_t index, int16_t type) {
  auto* style = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, "EngineTest"));
  if (!style) throw std::bad_alloc();
  std::memset(static_cast<void*>(style), 0, sizeof *style);
  InitForm(&style->form);
  InitRule(&style->rule);
  InitPage(&style->page, 2);
  std::strcpy(style->styleName, name);
  style->styleIndx = index;
  style->styleType = type;
  style->styleBase = -1;
  style->styleNext = -1;
  style->styleLink = -1;
  return style;
}

// The code of the CFail that body raises; a test failure when it raises none.
template <typename Body>
int16_t RaisedCode(Body body) {
  try {
    body();
  } catch (const CFail& fail) {
    return fail.fCode;
  }
  ADD_FAILURE() << "nothing was raised";
  return 0;
}

// A saved intermediate document in a private folder.
struct SavedDocument {
  SavedDocument() : path(home.Join("document.xml")) {}

  // write fills a new "Velmora"; the document is saved.
  void Write(const std::function<void(CStream*)>& write) {
    CStorage storage(path, 1);
    CStream document(storage.GetRootStream(), "Velmora", 1);
    write(&document);
  }
  // The saved file is parsed and its "Velmora" handed to read.
  void Read(const std::function<void(CStream*)>& read) {
    CStorage storage(path, 0);
    CStream document(storage.GetRootStream(), "Velmora", 0);
    read(&document);
  }
  std::string Text() const { return ReadFile(path); }

  TempHome home;
  std::string path;
};
