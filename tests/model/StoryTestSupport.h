// Helpers of the story and table tests: an in-memory document with a sheet,
// the language tables, a seeded random generator, a fake progress window and
// clock, and the outputs of a story load.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/OLanguage.h"
#include "foundation/ORandom.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "model/OProgress.h"
#include "model/OStorage.h"
#include "model/OStory.h"
#include "model/OrvexTask.h"
#include "platform/kernel.h"

// The one CLanguage, loaded from the tables beside the test program as
// start-up loads them; it lasts for the run.
inline void EnsureLanguage() {
  if (gLanguage) return;
  InitProgramFolder();
  gLanguage = new CLanguage();
}

// Replaces the run's generator by one seeded with the two values.
inline void SeedRandom(int32_t ij, int32_t kl) {
  Dispose(&gRandom);
  gRandom = new CRandom(ij, kl);
}

// A document with no file behind it, and one sheet element under its root.
struct StoryDocument {
  StoryDocument() : storage(static_cast<CFile*>(nullptr), 1), sheet(storage.GetRootStream(), "Sheet000", 1) {}

  CStorage storage;
  CStream sheet;
};

// Records every status text; answers Stop on its stopAt-th poll (never for 0).
class FakeProgress : public CProgressSink {
 public:
  explicit FakeProgress(int stopAt = 0) : stopAt(stopAt) {}
  void ShowStatus(const char* text) override { texts.push_back(text); }
  int16_t PumpOnce() override { return ++polls == stopAt ? 1 : 0; }

  std::vector<std::string> texts;
  int polls = 0;
  int stopAt;
};

// Sets the process clock for its lifetime.
class FakeClock {
 public:
  explicit FakeClock(DWORD start) {
    now = start;
    SetTickCountSource(&Now);
  }
  ~FakeClock() { SetTickCountSource(nullptr); }
  static DWORD Now() { return now; }

  static inline DWORD now = 0;
};

// The runs of a loaded table one by one, each whole with its own position.
template <typename Block>
std::vector<Block> Expand(const CRunTable<Block>& table) {
  std::vector<Block> runs(size_t(table.Count()));
  for (int32_t i = 0; i < table.Count(); i++) table.CopyTo(i, &runs[size_t(i)]);
  return runs;
}

// The outputs of CStory::Load, released with the object: the tables as loaded
// and their runs one by one.
struct LoadedStory {
  ~LoadedStory() {
    FreeAndNull(&text, __LINE__, "test");
    FreeRuleRuns(&ruleRuns);
  }
  void Load(CStory& story, CProgressSink* progress = nullptr, int32_t tickBase = 0) {
    // What a failure leaves behind is expanded too.
    struct Expander {
      LoadedStory* loaded;
      ~Expander() {
        loaded->forms = Expand(loaded->formRuns);
        loaded->rules = Expand(loaded->ruleRuns);
        loaded->pages = Expand(loaded->pageRuns);
        loaded->nForms = int32_t(loaded->forms.size());
        loaded->nRules = int32_t(loaded->rules.size());
        loaded->nPages = int32_t(loaded->pages.size());
      }
    } expander{this};
    story.Load(&text, &length, &formRuns, &ruleRuns, &pageRuns, &type, &mark, &name, progress, tickBase);
  }
  std::u16string Text() const { return text ? std::u16string(text, size_t(length)) : std::u16string(); }

  UniChar* text = nullptr;
  int32_t length = 0;
  CRunTable<Form> formRuns;
  CRunTable<Rule> ruleRuns;
  CRunTable<Page> pageRuns;
  std::vector<Form> forms;
  int32_t nForms = 0;
  std::vector<Rule> rules;
  int32_t nRules = 0;
  std::vector<Page> pages;
  int32_t nPages = 0;
  int32_t type = -5;
  int32_t mark = -5;
  char name[128] = "unchanged";
};

// The element's content as stored, or "<none>".
inline std::string Content(CStream* view) {
  char* text = nullptr;
  int32_t length = 0;
  view->GetContent(&text, &length);
  if (!text) return "<none>";
  std::string result(text, size_t(length));
  FreeAndNull(&text, __LINE__, "test");
  return result;
}

// The attribute's value, or "<none>".
inline std::string Attribute(xmlNodePtr element, const char* name) {
  xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
  if (!value) return "<none>";
  std::string result(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return result;
}

// The attribute's value as a view attached to the element finds it (an
// element kept as its text is read back first), or "<none>".
inline std::string ViewedAttribute(xmlNodePtr element, const char* name) {
  CStream view(nullptr, nullptr, 0);
  view.Attach(element);
  return Attribute(view.element, name);
}

// The names of the element children, in order.
inline std::vector<std::string> ChildNames(xmlNodePtr element) {
  std::vector<std::string> names;
  for (xmlNodePtr node = element ? element->children : nullptr; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) names.push_back(reinterpret_cast<const char*>(node->name));
  }
  return names;
}

inline xmlNodePtr Child(xmlNodePtr element, const char* name) {
  for (xmlNodePtr node = element ? element->children : nullptr; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(node->name)) == name) {
      return node;
    }
  }
  return nullptr;
}
