// Helpers of the import engine's tests: a ParamBlock set up with a task, and a
// document whose "Velmora" element is written, saved to a file, parsed again
// and handed to a reader.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include "engine/OEngine.h"
#include "foundation/OFail.h"
#include "model/OStorage.h"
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

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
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
  std::string Text() const { return ReadWholeFile(path); }

  TempHome home;
  std::string path;
};
