// The style sheet: the style model, the reader of a styles element (its
// w:docDefaults into the defaults entry, each w:style with its conditional
// w:tblStylePr sub-styles), and the delivery of the sheet to the ParamBlock's
// style table once the numbering is known. w:latentStyles, aliases and the
// Word 2003 wx:uiName are passed over.
#include "wordml/OL_WordML_imp_styles.h"

#include <cstdio>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OStrings.h"
#include "foundation/OXml.h"
#include "model/OParamBlock.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_lists.h"
#include "wordml/OL_WordML_imp_records.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

constexpr int16_t kParagraphStyleType = 2;
constexpr int16_t kCharacterStyleType = 3;

// Style types by the w:type attribute.
constexpr KeywordRow kStyleTypeRows[] = {
    {"paragraph", kParagraphStyleType},
    {"character", kCharacterStyleType},
    {"table", 4},
    {"numbering", 5},
    {"list", 5},
};
constexpr KeywordTable kStyleTypeTable = {kStyleTypeRows, 5, -1};

// Conditional kinds by the w:type attribute of a w:tblStylePr.
constexpr KeywordRow kConditionRows[] = {
    {"wholeTable", kWholeTableKind},
    {"firstRow", 0x0001},
    {"lastRow", 0x0002},
    {"firstCol", 0x0004},
    {"lastCol", 0x0008},
    {"band1Vert", 0x0010},
    {"band2Vert", 0x0020},
    {"band1Horz", 0x0040},
    {"band2Horz", 0x0080},
    {"neCell", 0x0100},
    {"nwCell", 0x0200},
    {"seCell", 0x0400},
    {"swCell", 0x0800},
};
constexpr KeywordTable kConditionTable = {kConditionRows, 13, 0};

// The on/off children of a style and their bits in flags.
struct StyleFlagRow {
  const char* name;
  uint32_t bit;
};
constexpr StyleFlagRow kStyleFlagRows[] = {
    {"autoRedefine", 0x001},  {"hidden", 0x002},   {"semiHidden", 0x004},
    {"locked", 0x008},        {"personal", 0x010}, {"personalCompose", 0x020},
    {"personalReply", 0x040}, {"qFormat", 0x080},  {"unhideWhenUsed", 0x100},
};

// The string children of a style and the field each fills.
struct StyleTextRow {
  const char* name;
  char* TStyle::*field;
};
constexpr StyleTextRow kStyleTextRows[] = {
    {"name", &TStyle::name},
    {"basedOn", &TStyle::basedOn},
    {"next", &TStyle::next},
    {"link", &TStyle::link},
};

// Replaces an owned text by a copy of the value.
void ReplaceText(char** field, const char* value) {
  char* copy = DuplicateString(value);
  ThrowIfNull(copy, __LINE__, kUnit);
  FreeAndNull(field, __LINE__, kUnit);
  *field = copy;
}

// Releases a delivered record with the sub-style records it holds.
void FreeStyleRecord(Style* record) {
  if (!record) return;
  int16_t count = record->styleSubCount;
  if (count > kMaxSubStyles) count = kMaxSubStyles;
  for (int16_t i = 0; i < count; i++) FreeAndNull(&record->subStyles[i], __LINE__, kUnit);
  FreeAndNull(&record, __LINE__, kUnit);
}

// A new zeroed record; kNoMemory when none can be had.
Style* NewStyleRecord() {
  auto* record = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, kUnit));
  ThrowIfNull(record, __LINE__, kUnit);
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  return record;
}

}  // namespace

// --- The model.

TStyle::TStyle(int16_t kind)
    : subStyles(nullptr),
      kind(kind),
      type(0),
      isDefault(0),
      styleId(nullptr),
      name(nullptr),
      basedOn(nullptr),
      next(nullptr),
      link(nullptr),
      index(0),
      uiPriority(0),
      flags(0),
      named(),
      ownPage(nullptr),
      ownRule(nullptr),
      ownRuleBytes(0) {
  InitForm(&form);
}

TStyle::~TStyle() {
  Dispose(&subStyles);
  FreeAndNull(&styleId, __LINE__, kUnit);
  FreeAndNull(&name, __LINE__, kUnit);
  FreeAndNull(&basedOn, __LINE__, kUnit);
  FreeAndNull(&next, __LINE__, kUnit);
  FreeAndNull(&link, __LINE__, kUnit);
  FreeAndNull(&ownRule, __LINE__, kUnit);
  FreeAndNull(&ownPage, __LINE__, kUnit);
}

const Page* TStyle::GetPage() const {
  static const Page shared = [] {
    Page page;
    InitPage(&page, 2);
    return page;
  }();
  return ownPage ? ownPage : &shared;
}

Page* TStyle::EditPage() {
  if (ownPage) return ownPage;
  auto* made = static_cast<Page*>(NewBlock(sizeof(Page), __LINE__, kUnit));
  ThrowIfNull(made, __LINE__, kUnit);
  CopyPage(made, GetPage());
  ownPage = made;
  return ownPage;
}

const Rule* TStyle::GetRule() const {
  static const Rule shared = [] {
    Rule rule;
    InitRule(&rule);
    return rule;
  }();
  return ownRule ? ownRule : &shared;
}

namespace {

// Whole Rules that kept styles gave back, for the next edit: each has zeros
// past its cells in use, as every Rule has, so that making it another
// style's touches no more than the bytes in use of both.
class SpareRules {
 public:
  SpareRules() = default;
  ~SpareRules() {
    for (int i = 0; i < count; i++) FreeBlock(rules[i]);
  }
  SpareRules(const SpareRules&) = delete;
  SpareRules& operator=(const SpareRules&) = delete;

  // A whole block holding what from holds (read no further than its bytes
  // in use); kNoMemory when none can be had.
  Rule* Take(const Rule* from) {
    if (count > 0) return CopyRuleOver(rules[--count], from);
    auto* made = static_cast<Rule*>(NewBlock(sizeof(Rule), __LINE__, kUnit));
    ThrowIfNull(made, __LINE__, kUnit);
    const size_t used = BytesInUse(from);
    std::memcpy(static_cast<void*>(made), from, used);
    std::memset(reinterpret_cast<unsigned char*>(made) + used, 0, sizeof(Rule) - used);
    return made;
  }
  void Give(Rule* rule) {
    if (count < kSpares)
      rules[count++] = rule;
    else
      FreeBlock(rule);
  }

 private:
  // A style and one of its sub-styles are edited at once.
  static constexpr int kSpares = 2;
  Rule* rules[kSpares] = {};
  int count = 0;
};

SpareRules& Spares() {
  static thread_local SpareRules spares;
  return spares;
}

}  // namespace

Rule* TStyle::EditRule() {
  if (ownRule && ownRuleBytes == sizeof(Rule)) return ownRule;
  Rule* whole = Spares().Take(GetRule());
  FreeAndNull(&ownRule, __LINE__, kUnit);
  ownRule = whole;
  ownRuleBytes = sizeof(Rule);
  return ownRule;
}

void TStyle::KeepRule() {
  if (!ownRule || ownRuleBytes != sizeof(Rule)) return;
  const size_t used = BytesInUse(ownRule);
  if (used >= sizeof(Rule)) return;
  // Without room for the kept bytes the block stays whole.
  auto* kept = static_cast<Rule*>(NewBlock(used, __LINE__, kUnit));
  if (!kept) return;
  std::memcpy(static_cast<void*>(kept), ownRule, used);
  Spares().Give(ownRule);
  ownRule = kept;
  ownRuleBytes = used;
}

void TStyle::ReadPage(const std::function<void(Page* page)>& read) {
  Page working;
  CopyPage(&working, GetPage());
  Page* held = ownPage;
  ownPage = &working;
  try {
    read(&working);
  } catch (...) {
    ownPage = held;
    throw;
  }
  ownPage = held;
  if (std::memcmp(&working, GetPage(), sizeof working) != 0) CopyPage(EditPage(), &working);
}

TStyleList::TStyleList() : CArray(0, kPointerSize) {}

TStyleList::~TStyleList() {
  for (int32_t i = 1; i <= GetCount(); i++) {
    TStyle* style = PointerAt<TStyle>(this, i);
    Dispose(&style);
  }
  CArray::RemoveAll();
}

int32_t TStyleList::AddSubStyle(TStyle* style) {
  if (GetCount() >= kMaxTableSubStyles) return GetCount();
  InsertAt(GetCount() + 1, &style, 1);
  return 0;
}

TStyle* TStyleList::SubStyleAt(int32_t position) { return PointerAt<TStyle>(this, position + 1); }

TStyle* TStyleList::FindByKind(int16_t kind) {
  for (int32_t i = 1; i <= GetCount(); i++) {
    TStyle* style = PointerAt<TStyle>(this, i);
    if (style->kind == kind) return style;
  }
  return nullptr;
}

TStylesArray::TStylesArray() : CArray(0, kPointerSize), defaults(nullptr) {
  defaults = new TStyle(0);
  try {
    defaults->name = DuplicateString("docDefaults");
    ThrowIfNull(defaults->name, __LINE__, kUnit);
  } catch (...) {
    Dispose(&defaults);
    throw;
  }
}

TStylesArray::~TStylesArray() {
  Dispose(&defaults);
  for (int32_t i = 1; i <= GetCount(); i++) {
    TStyle* style = At(i);
    Dispose(&style);
  }
  CArray::RemoveAll();
}

int16_t TStylesArray::AddStyle(TStyle* style) {
  if (FindById(style->styleId)) return 0;
  const int32_t position = GetCount() + 1;
  InsertAt(position, &style, 1);
  try {
    ids.Add(style->styleId, position);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    CArray::RemoveAt(position, 1);  // the caller keeps it
    throw;
  }
  style->index = position;
  return 1;
}

TStyle* TStylesArray::FindById(const char* styleId) {
  const int32_t position = ids.Find(styleId);
  return position > 0 ? At(position) : nullptr;
}

char* TStylesArray::DefaultStyleId(int16_t type) {
  const int32_t position = DefaultPosition(type);
  return position > 0 ? At(position)->styleId : nullptr;
}

int32_t TStylesArray::DefaultPosition(int16_t type) {
  for (int32_t i = 1; i <= GetCount(); i++) {
    const TStyle* style = At(i);
    if (style->type == type && style->isDefault == 1) return i;
  }
  if (type != kParagraphStyleType) return 0;
  for (int32_t i = 1; i <= GetCount(); i++) {
    const TStyle* style = At(i);
    if (style->type == type && style->name && CompareText(style->name, "Normal", 0) == 0) return i;
  }
  return 0;
}

int32_t TStylesArray::IndexOfId(const char* styleId) {
  TStyle* style = FindById(styleId);
  return style ? style->index : -1;
}

TStyle* TStylesArray::At(int32_t index) { return PointerAt<TStyle>(this, index); }

void TStylesArray::PutFirst(int32_t position, TStyle* style) {
  // Inserted before it is taken from its place: a failed insertion changes nothing.
  InsertAt(1, &style, 1);
  if (position > 0) CArray::RemoveAt(position + 1, 1);
  ids.Clear();
  for (int32_t i = 1; i <= GetCount(); i++) {
    At(i)->index = i;
    ids.Add(At(i)->styleId, i);
  }
}

// --- Reading.

namespace {

// A paragraph without a style takes the first style of the sheet: that is the
// default paragraph style, or, when the document has none, a plain one of
// the document defaults. Any order of the stored styles comes out so.
void PutDefaultParagraphStyleFirst(TStylesArray* styles) {
  if (styles->GetCount() == 0) return;
  if (const int32_t position = styles->DefaultPosition(kParagraphStyleType)) {
    // A style that is the default by its name says so as a marked one does.
    styles->At(position)->isDefault = 1;
    if (position > 1) styles->PutFirst(position, styles->At(position));
    return;
  }
  TStyle* plain = new TStyle(0);
  try {
    plain->type = kParagraphStyleType;
    plain->isDefault = 1;
    plain->name = DuplicateString("Normal");
    ThrowIfNull(plain->name, __LINE__, kUnit);
    styles->PutFirst(0, plain);
  } catch (...) {
    if (styles->GetCount() == 0 || styles->At(1) != plain) Dispose(&plain);
    throw;
  }
}

}  // namespace

void CWordMLImporter::ReadStyles(xmlNode* element) {
  if (!fStyleSheet.fStyles) fStyleSheet.fStyles = new TStylesArray();
  if (!element) return;
  for (xmlNode* child = element->children; child; child = child->next) {
    if (IsElement(child, "w", "docDefaults")) {
      for (xmlNode* part = child->children; part; part = part->next)
        if (IsElement(part, "w", "rPrDefault") || IsElement(part, "w", "pPrDefault"))
          ReadStyleDefinition(part, fStyleSheet.fStyles->defaults);
    } else if (IsElement(child, "w", "style")) {
      ReadStyleDefinition(child, nullptr);
    }
  }
  PutDefaultParagraphStyleFirst(fStyleSheet.fStyles);
}

void CWordMLImporter::ReadStyleDefinition(xmlNode* element, TStyle* target) {
  TStyle* made = target ? nullptr : new TStyle(0);
  TStyle* style = target ? target : made;
  try {
    int16_t found = 0;
    int32_t type = LookupKeyword(kStyleTypeTable, GetStringAttr(element, "type", &found));
    if (type > 0) style->type = int16_t(type);
    if (const char* id = GetStringAttr(element, "styleId", &found)) ReplaceText(&style->styleId, id);
    int16_t isDefault = GetBoolAttr(element, "default", &found);
    if (found) style->isDefault = isDefault;

    for (xmlNode* child = element->children; child; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      bool done = false;
      for (const StyleTextRow& row : kStyleTextRows) {
        if (!IsElement(child, "w", row.name)) continue;
        if (const char* value = GetStringAttr(child, "val", &found)) ReplaceText(&(style->*row.field), value);
        done = true;
        break;
      }
      for (const StyleFlagRow& row : kStyleFlagRows) {
        if (done || !IsElement(child, "w", row.name)) continue;
        if (ReadOnOff(child)) style->flags |= row.bit;
        done = true;
      }
      if (done) continue;

      if (IsElement(child, "w", "pPr")) {
        Rule* rule = style->EditRule();
        style->ReadPage(
            [&](Page* page) { ReadParagraphProperties(child, page, rule, &style->form, style, 0); });
      } else if (IsElement(child, "w", "rPr")) {
        ReadRunProperties(child, &style->form, style, 0);
      } else if (IsElement(child, "w", "tblPr")) {
        Rule* rule = style->EditRule();
        char* tableStyle = ReadTableProperties(child, rule, &style->form, &rule->rows);
        FreeAndNull(&tableStyle, __LINE__, kUnit);
        SetParam(rule, kRuleRowsBit);
      } else if (IsElement(child, "w", "trPr")) {
        int16_t conditions = 0;
        Rule* rule = style->EditRule();
        ReadRowProperties(child, &conditions, &rule->rows);
        SetParam(rule, kRuleRowsBit);
      } else if (IsElement(child, "w", "tcPr")) {
        Rule* rule = style->EditRule();
        ReadCellProperties(nullptr, 0, 0, child, &rule->rows, -1);
        SetParam(rule, kRuleRowsBit);
      } else if (IsElement(child, "w", "tblStylePr")) {
        auto kind = int16_t(LookupKeyword(kConditionTable, GetStringAttr(child, "type", &found)));
        TStyle* sub = new TStyle(kind);
        try {
          ReadStyleDefinition(child, sub);
          if (!style->subStyles) style->subStyles = new TStyleList();
          if (style->subStyles->AddSubStyle(sub) != 0) Dispose(&sub);
        } catch (...) {
          Dispose(&sub);
          throw;
        }
      } else if (IsElement(child, "w", "uiPriority")) {
        int32_t priority = GetIntAttr(child, "val", &found);
        if (found) style->uiPriority = priority;
      }
    }
    style->KeepRule();
    if (made && (!made->styleId || !fStyleSheet.fStyles->AddStyle(made))) Dispose(&made);
  } catch (...) {
    Dispose(&made);
    throw;
  }
}

// --- Delivery.

// The record comes cleared from NewStyleRecord.
void CWordMLImporter::AddStyleEntry(Style* record, TStyle* style) {
  // The document defaults, then the chain oldest first; a sub-style has no
  // chain but itself. A character style is laid over text that has the
  // defaults already: its entry holds its chain alone.
  TStyle* defaults = fStyleSheet.fStyles ? fStyleSheet.fStyles->defaults : nullptr;
  if (defaults && style->type != kCharacterStyleType) {
    CopyForm(&record->form, &defaults->form);
    // Past the cells in use both are zeros: only those need copying.
    CopyRuleOver(&record->rule, defaults->GetRule());
    CopyPage(&record->page, defaults->GetPage());
  } else {
    InitForm(&record->form);
    InitClearedRule(&record->rule);  // the largest part of the record, zeros already
    InitPage(&record->page, 2);
  }
  TStyleStack chain;
  if (style->index > 0 && fStyleSheet.fStyles)
    chain.Collect(fStyleSheet.fStyles, style);
  else
    chain.Push(style);
  while (TStyle* member = chain.Pop()) LayStyle(member, &record->page, &record->rule, &record->form);
  // The blocks keep the identity and tag of the style's own.
  record->form.uniqueBits = style->form.uniqueBits;
  record->form.styleTag = style->form.styleTag;
  record->rule.uniqueBits = style->GetRule()->uniqueBits;
  record->rule.styleTag = style->GetRule()->styleTag;
  record->page.uniqueBits = style->GetPage()->uniqueBits;
  record->page.styleTag = style->GetPage()->styleTag;

  record->styleAttr = style->kind;
  record->styleType = style->type;
  record->styleFlag = style->isDefault;
  record->styleIndx = style->index;
  record->styleSort = style->uiPriority;
  record->styleBits = int32_t(style->flags);
  record->styleBase = fStyleSheet.fStyles ? fStyleSheet.fStyles->IndexOfId(style->basedOn) : -1;
  record->styleNext = fStyleSheet.fStyles ? fStyleSheet.fStyles->IndexOfId(style->next) : -1;
  record->styleLink = fStyleSheet.fStyles ? fStyleSheet.fStyles->IndexOfId(style->link) : -1;
  if (style->name) std::snprintf(record->styleName, sizeof record->styleName, "%s", style->name);

  // Sub-styles are delivered one level deep: a record's sub-styles own none.
  if (style->index == 0 || !style->subStyles) return;
  int32_t count = style->subStyles->GetCount();
  if (count > kMaxSubStyles) count = kMaxSubStyles;
  for (int32_t i = 0; i < count; i++) {
    Style* sub = paramBlock->styles ? paramBlock->styles->TakeCleared() : NewStyleRecord();
    ThrowIfNull(sub, __LINE__, kUnit);
    record->subStyles[i] = sub;
    record->styleSubCount = int16_t(i + 1);
    AddStyleEntry(sub, style->subStyles->SubStyleAt(i));
  }
}

void CWordMLImporter::LinkNumberingStyles() {
  if (!fStyleSheet.fStyles) return;
  // Every numbered style takes its list level's format before any entry is
  // built, so that the chains of the entries carry it whatever their order.
  for (int32_t i = 1; i <= fStyleSheet.fStyles->GetCount(); i++) {
    TStyle* style = fStyleSheet.fStyles->At(i);
    const int32_t ls = style->GetRule()->level.ls;
    if (ls == 0 || !fLists.fListDefs || !style->styleId) continue;
    TListDef* definition = fLists.fListDefs->FindListDefOfOvr(ls);
    if (!definition) continue;
    for (int16_t i = 0; i < kListLevels; i++) {
      const ListLevel& level = definition->record.levels[i];
      const char* linked = level.levelStyle.styleName;
      if (linked[0] == 0 || CompareText(linked, style->styleId, 0) != 0) continue;
      // The level names this very style, whose tag its application gives: a
      // tag carried in its format would name it for every style based on it.
      Rule format;
      CopyRule(&format, &level.levelStyle.rule);
      ClearParam(&format, RuleBit::styleTag);
      MergeRule(style->EditRule(), &format, &definition->levelNamed[i]);
      style->KeepRule();
      AddNamedBits(&style->named, &definition->levelNamed[i]);
      break;
    }
  }
  ThrowIfNullInvalid(paramBlock->styles, __LINE__, kUnit);
  if (fStyleSheet.fStyles->GetCount() == 0) return;
  // One record serves every entry; the table gives it back as zeros.
  Style* record = NewStyleRecord();
  ScopeExit release([&] { FreeStyleRecord(record); });
  for (int32_t i = 1; i <= fStyleSheet.fStyles->GetCount(); i++) {
    AddStyleEntry(record, fStyleSheet.fStyles->At(i));
    paramBlock->styles->AppendAndClear(record);
  }
}
