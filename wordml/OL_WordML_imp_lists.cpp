// Lists and numbering: the numbering root's picture bullets, list definitions
// with their nine levels and list instances with their level overrides are
// held in reading order, the first entry of an id winning, and delivered once
// to the ParamBlock's three list tables. Level texts are kept as the document
// gives them, placeholders included; nothing is numbered here.
#include "wordml/OL_WordML_imp_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OUnicode.h"
#include "foundation/OXml.h"
#include "model/OParamBlock.h"
#include "model/OPicture.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_styles.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

// Entries of a list table the ParamBlock's 16-bit counts can hold.
constexpr int32_t kMaxListEntries = 32767;
// The change bit of a Rule's list reference.
constexpr int32_t kLevelBit = RuleBit::level;

// Level follow codes by w:suff, as the RTF writer reads them.
constexpr KeywordRow kFollowRows[] = {{"tab", 0}, {"space", 1}, {"nothing", 2}, {"none", 2}};
constexpr KeywordTable kFollowTable = {kFollowRows, 4, -1};

// The kinds of a definition by w:multiLevelType: simple, multilevel, hybrid.
struct ListKindRow {
  const char* name;
  int16_t simple;
  int16_t multiLevel;
  int16_t hybrid;
};
constexpr ListKindRow kListKindRows[] = {
    {"SingleLevel", 1, 0, 0},
    {"Multilevel", 0, 1, 0},
    {"HybridMultilevel", 0, 1, 1},
};

// The "val" of the element as a hexadecimal number; *found 0 when absent.
int32_t HexValue(const xmlNode* element, int16_t* found) {
  const char* text = GetStringAttr(element, "val", found);
  return text ? ParseInt(text, int16_t(std::strlen(text)), 1) : 0;
}

// The text cut to the field of room bytes, its terminator included.
void CopyCut(char* field, size_t room, const char* text) {
  size_t length = strnlen(text, room - 1);
  std::memcpy(field, text, length);
  field[length] = 0;
}

// The "val" text cut to the field.
void CopyValue(const xmlNode* element, char* field, size_t room) {
  int16_t found = 0;
  if (const char* text = GetStringAttr(element, "val", &found)) CopyCut(field, room, text);
}

// The held object at the 1-based index of an owning array.
template <typename T>
T* HeldAt(CArray* array, int32_t index) {
  return PointerAt<T>(array, index);
}

template <typename T>
void DisposeHeld(CArray** array) {
  if (!*array) return;
  for (int32_t i = 1; i <= (*array)->GetCount(); i++) {
    T* object = HeldAt<T>(*array, i);
    Dispose(&object);
  }
  Dispose(array);
}

// Appends the object to its array and its index unless one of the id is held.
template <typename T>
int32_t AddHeld(CArray* array, TIdIndex* index, int32_t id, T* object) {
  if (index->Find(id)) return 0;
  array->InsertAt(array->GetCount() + 1, &object, 1);
  index->Add(id, object);
  return 1;
}

// The slot of the id in a table of room slots (a power of two): its own, or
// the free one where it would go.
template <typename Slot>
uint32_t SlotOf(const Slot* slots, uint32_t room, int32_t id) {
  uint32_t i = (uint32_t(id) * 0x9E3779B1u) & (room - 1);
  while (slots[i].record && slots[i].id != id) i = (i + 1) & (room - 1);
  return i;
}

// A new zeroed block of count records; kNoMemory when none can be had.
template <typename T>
T* NewRecords(int32_t count) {
  auto* block = static_cast<T*>(NewBlock(uint64_t(count) * sizeof(T), __LINE__, kUnit));
  ThrowIfNull(block, __LINE__, kUnit);
  std::memset(static_cast<void*>(block), 0, size_t(count) * sizeof(T));
  return block;
}

int32_t DeliveredCount(CArray* array) {
  int32_t count = array->GetCount();
  return count > kMaxListEntries ? kMaxListEntries : count;
}

// Delivers a table of held definitions or instances as one block; the block
// owns the held records' levels from then on, which the held records go on
// reading.
template <typename Held, typename Record>
void DeliverRecords(CArray* array, Record** records, int16_t* count,
                    Record* (*copy)(Record*, const Record*)) {
  int32_t n = DeliveredCount(array);
  if (n == 0) return;
  *records = NewRecords<Record>(n);
  *count = int16_t(n);
  for (int32_t i = 0; i < n; i++) {
    Held* held = HeldAt<Held>(array, i + 1);
    copy(&(*records)[i], &held->record);
    held->delivered = 1;
  }
}

// One definition's list id while the ids are made unique: the id, and the
// definition's reading position.
struct IdEntry {
  int32_t id;
  int32_t position;
};

// Gives every held definition a listId no other one has: its own w:nsid
// (w:lsid) when no earlier definition has the same, else the smallest id from
// 1 up that no definition keeps. The instances name their definition by its
// listDefId, so they follow.
void MakeListIdsUnique(CArray* definitions) {
  const int32_t n = definitions->GetCount();
  if (n == 0) return;
  auto* entries = static_cast<IdEntry*>(NewBlock(uint64_t(n) * sizeof(IdEntry), __LINE__, kUnit));
  ThrowIfNull(entries, __LINE__, kUnit);
  int32_t kept = 0;
  for (int32_t i = 0; i < n; i++) {
    TListDef* definition = HeldAt<TListDef>(definitions, i + 1);
    if (definition->hasListId) entries[kept++] = {definition->record.listId, i};
  }
  std::sort(entries, entries + kept, [](const IdEntry& a, const IdEntry& b) {
    return a.id != b.id ? a.id < b.id : a.position < b.position;
  });
  // Of equal ids the earliest definition keeps its own; the others lose it.
  for (int32_t i = 0; i < n; i++) HeldAt<TListDef>(definitions, i + 1)->hasListId = 0;
  int32_t unique = 0;
  for (int32_t i = 0; i < kept; i++) {
    if (unique > 0 && entries[unique - 1].id == entries[i].id) continue;
    entries[unique++] = entries[i];
    HeldAt<TListDef>(definitions, entries[i].position + 1)->hasListId = 1;
  }
  // New ids walk past the kept ones, which stand sorted.
  int32_t next = 1;
  int32_t cursor = 0;
  for (int32_t i = 0; i < n; i++) {
    TListDef* definition = HeldAt<TListDef>(definitions, i + 1);
    if (definition->hasListId) continue;
    while (cursor < unique && entries[cursor].id < next) cursor++;
    while (cursor < unique && entries[cursor].id == next) {
      next++;
      cursor++;
    }
    definition->record.listId = next++;
  }
  FreeAndNull(&entries, __LINE__, kUnit);
}

}  // namespace

// --- The model.

ListOvr* CopyListOvr(ListOvr* dst, const ListOvr* src) {
  std::memcpy(static_cast<void*>(dst), src, sizeof *dst);
  return dst;
}

TListDef::TListDef() : levelNamed(), hasListId(0), delivered(0) {
  std::memset(static_cast<void*>(&record), 0, sizeof record);
}

TListDef::~TListDef() {
  if (!delivered) record.levels.Free();
}

TListOvr::TListOvr() : delivered(0) { std::memset(static_cast<void*>(&record), 0, sizeof record); }

TListOvr::~TListOvr() {
  if (!delivered) record.levels.Free();
}

TListPic::TListPic() : picture(nullptr), listPicBulletId(0) {}

TListPic::~TListPic() { Dispose(&picture); }

TListDefsArray::TListDefsArray() : definitions(nullptr), overrides(nullptr), pictures(nullptr) {
  try {
    definitions = new CArray(0, kPointerSize);
    overrides = new CArray(0, kPointerSize);
    pictures = new CArray(0, kPointerSize);
  } catch (...) {
    Dispose(&definitions);
    Dispose(&overrides);
    throw;
  }
}

TListDefsArray::~TListDefsArray() {
  DisposeHeld<TListDef>(&definitions);
  DisposeHeld<TListOvr>(&overrides);
  DisposeHeld<TListPic>(&pictures);
}

int32_t TListDefsArray::AddListDef(TListDef* definition) {
  return AddHeld(definitions, &definitionIds, definition->record.listDefId, definition);
}

int32_t TListDefsArray::AddListOvr(TListOvr* instance) {
  return AddHeld(overrides, &overrideIds, instance->record.listIlfo, instance);
}

int32_t TListDefsArray::AddListPic(TListPic* bullet) {
  return AddHeld(pictures, &pictureIds, bullet->listPicBulletId, bullet);
}

TListDef* TListDefsArray::FindListDef(int32_t id) { return static_cast<TListDef*>(definitionIds.Find(id)); }

TListOvr* TListDefsArray::FindListOvr(int32_t id) { return static_cast<TListOvr*>(overrideIds.Find(id)); }

TListPic* TListDefsArray::FindListPic(int32_t id) { return static_cast<TListPic*>(pictureIds.Find(id)); }

TIdIndex::TIdIndex() : slots(nullptr), room(0), used(0) {}

TIdIndex::~TIdIndex() { FreeAndNull(&slots, __LINE__, kUnit); }

void* TIdIndex::Find(int32_t id) const { return room ? slots[SlotOf(slots, room, id)].record : nullptr; }

void TIdIndex::Add(int32_t id, void* record) {
  if (Find(id)) return;
  // At most half the slots are taken, so that a probe ends soon.
  if (uint64_t(used + 1) * 2 > room) {
    uint32_t grown = room ? room * 2 : 16;
    if (grown == 0 || grown > (1u << 30)) Throw(kNoMemory, __LINE__, kUnit);
    auto* fresh = static_cast<Slot*>(NewBlock(uint64_t(grown) * sizeof(Slot), __LINE__, kUnit));
    ThrowIfNull(fresh, __LINE__, kUnit);
    std::memset(static_cast<void*>(fresh), 0, size_t(grown) * sizeof(Slot));
    for (uint32_t i = 0; i < room; i++) {
      if (slots[i].record) fresh[SlotOf(fresh, grown, slots[i].id)] = slots[i];
    }
    FreeAndNull(&slots, __LINE__, kUnit);
    slots = fresh;
    room = grown;
  }
  slots[SlotOf(slots, room, id)] = {id, record};
  used++;
}

TListDef* TListDefsArray::FindListDefOfOvr(int32_t id) {
  TListOvr* instance = FindListOvr(id);
  return instance ? FindListDef(instance->record.listIlst) : nullptr;
}

// --- Reading.

void CWordMLImporter::ReadNumbering(xmlNode* element) {
  if (!fLists.fListDefs) fLists.fListDefs = new TListDefsArray();
  for (xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
    if (IsElement(child, "w", "listPicBullet") || IsElement(child, "w", "numPicBullet"))
      ReadPictureBullet(child);
    else if (IsElement(child, "w", "listDef") || IsElement(child, "w", "abstractNum"))
      ReadListDefinition(child);
    else if (IsElement(child, "w", "list") || IsElement(child, "w", "num"))
      ReadListInstance(child);
  }

  // The lists hold their levels from here on.
  fLists.fLevelPool.Clear();
  MakeListIdsUnique(fLists.fListDefs->definitions);
  ParamBlock* block = paramBlock;
  DeliverRecords<TListDef>(fLists.fListDefs->definitions, &block->listDefs, &block->listDefCount,
                           CopyListDef);
  DeliverRecords<TListOvr>(fLists.fListDefs->overrides, &block->listOvrs, &block->listOvrCount, CopyListOvr);
  if (int32_t n = DeliveredCount(fLists.fListDefs->pictures)) {
    // The entries stand before their pictures are copied, so a failed copy
    // leaves a table that the ParamBlock's release takes.
    block->listPics = NewRecords<ListPic>(n);
    block->listPicCount = int16_t(n);
    for (int32_t i = 0; i < n; i++) {
      TListPic* held = HeldAt<TListPic>(fLists.fListDefs->pictures, i + 1);
      block->listPics[i].listPicBulletId = held->listPicBulletId;
      if (held->picture) block->listPics[i].picture = new CPicture(*held->picture);
    }
  }
}

void CWordMLImporter::ReadListDefinition(xmlNode* element) {
  TListDef* definition = new TListDef();
  try {
    ListDef& record = definition->record;
    int16_t found = 0;
    record.listDefId = GetIntAttrAny(element, &found, 2, "listDefId", "abstractNumId");
    for (xmlNode* child = element->children; child; child = child->next) {
      if (IsElement(child, "w", "lsid") || IsElement(child, "w", "nsid")) {
        int32_t id = HexValue(child, &found);
        if (!found) continue;
        record.listId = id;
        definition->hasListId = 1;
      } else if (IsElement(child, "w", "plt") || IsElement(child, "w", "multiLevelType")) {
        const char* kind = GetStringAttr(child, "val", &found);
        for (const ListKindRow& row : kListKindRows) {
          if (!kind || CompareNames(kind, row.name) != 0) continue;
          record.listSimple = row.simple;
          record.listMultiLevel = row.multiLevel;
          record.listHybrid = row.hybrid;
          break;
        }
      } else if (IsElement(child, "w", "tmpl")) {
        int32_t id = HexValue(child, &found);
        if (found) record.listTemplateId = id;
      } else if (IsElement(child, "w", "name")) {
        CopyValue(child, record.listName, sizeof record.listName);
      } else if (IsElement(child, "w", "styleLink")) {
        CopyValue(child, record.listStyleName, sizeof record.listStyleName);
      } else if (IsElement(child, "w", "listStyleLink") || IsElement(child, "w", "numStyleLink")) {
        CopyValue(child, record.listStyleId, sizeof record.listStyleId);
      } else if (IsElement(child, "w", "lvl")) {
        ReadListLevel(child, &record.levels, definition->levelNamed);
      }
    }
    for (int32_t j = 0; j < kListLevels; j++) fLists.fLevelPool.Share(&record.levels, j);
    if (!fLists.fListDefs->AddListDef(definition)) Dispose(&definition);
  } catch (...) {
    Dispose(&definition);
    throw;
  }
}

void CWordMLImporter::ReadListInstance(xmlNode* element) {
  TListOvr* instance = new TListOvr();
  try {
    ListOvr& record = instance->record;
    int16_t found = 0;
    record.listIlfo = GetIntAttrAny(element, &found, 2, "ilfo", "numId");
    for (xmlNode* child = element->children; child; child = child->next) {
      if (IsElement(child, "w", "ilst") || IsElement(child, "w", "abstractNumId")) {
        int32_t id = GetIntAttr(child, "val", &found);
        if (found) record.listIlst = id;
      } else if (IsElement(child, "w", "lvlOverride")) {
        int32_t level = GetIntAttr(child, "ilvl", &found);
        if (!found || level < 0 || level >= kListLevels) continue;
        for (xmlNode* part = child->children; part; part = part->next) {
          bool counted = false;
          if (IsElement(part, "w", "startOverride")) {
            int32_t start = GetIntAttr(part, "val", &found);
            if (found) record.startOverride[level] = ClampTo<int16_t>(start);
            counted = true;
          } else if (IsElement(part, "w", "lvl")) {
            ReadListLevel(part, &record.levels, nullptr);
            counted = true;
          }
          if (counted && record.listOverrideCount < INT16_MAX) record.listOverrideCount++;
        }
      }
    }
    for (int32_t j = 0; j < kListLevels; j++) fLists.fLevelPool.Share(&record.levels, j);
    if (!fLists.fListDefs->AddListOvr(instance)) Dispose(&instance);
  } catch (...) {
    Dispose(&instance);
    throw;
  }
}

void CWordMLImporter::ReadListLevel(xmlNode* element, ListLevels* levels, NamedBits* named) {
  int16_t found = 0;
  int32_t index = GetIntAttr(element, "ilvl", &found);
  if (!found || index < 0 || index >= kListLevels) return;
  ListLevel& level = levels->Edit(index);

  // The level's formats are read into a working style; its Rule is the
  // level's own, made afresh. It carries only what the level sets: the
  // document defaults lie beneath the paragraph already, and laid with the
  // level they would take back what its paragraph style gives it.
  TStyle* working = new TStyle(0);
  try {
    Rule* workingRule = CopyRuleOver(&level.levelStyle.rule, working->GetRule());
    if (const char* text = GetStringAttr(element, "tplc", &found))
      level.levelTplc = ParseInt(text, int16_t(std::strlen(text)), 1);
    int16_t tentative = GetBoolAttr(element, "tentative", &found);
    if (found) level.levelTentative = tentative;

    for (xmlNode* child = element->children; child; child = child->next) {
      if (IsElement(child, "w", "start")) {
        int32_t start = GetIntAttr(child, "val", &found);
        if (found) level.levelStartAt = ClampTo<int16_t>(start);
      } else if (IsElement(child, "w", "nfc")) {
        int32_t format = GetIntAttr(child, "val", &found);
        if (found) level.levelNfc = level.levelNfcn = ClampTo<int16_t>(format);
      } else if (IsElement(child, "w", "numFmt")) {
        if (const char* format = GetStringAttr(child, "val", &found))
          level.levelNfc = level.levelNfcn = int16_t(ListNumberFormatKeywords(format));
      } else if (IsElement(child, "w", "lvlRestart")) {
        int32_t restart = GetIntAttr(child, "val", &found);
        if (found) level.levelNoRestart = ClampTo<int16_t>(restart);
      } else if (IsElement(child, "w", "pStyle")) {
        const char* value = GetStringAttr(child, "val", &found);
        if (!value) continue;
        // The lookup takes the whole id, the record keeps what fits.
        char styleId[kStringAttrMax + 1];
        std::snprintf(styleId, sizeof styleId, "%s", value);
        CopyCut(level.levelStyle.styleName, sizeof level.levelStyle.styleName, styleId);
        if (FindStyle(styleId)) {
          LayParagraphStyleChain(styleId, working->EditPage(), workingRule, &working->form);
          workingRule->styleTag = fStyleSheet.fStyles->IndexOfId(styleId);
          SetParam(workingRule, RuleBit::styleTag);
        }
      } else if (IsElement(child, "w", "isLgl")) {
        int16_t legal = GetBoolAttr(child, "val", &found);
        if (found) level.levelLegal = legal;
      } else if (IsElement(child, "w", "suff")) {
        int32_t follow = LookupKeyword(kFollowTable, GetStringAttr(child, "val", &found));
        if (follow >= 0) level.levelFollow = int16_t(follow);
      } else if (IsElement(child, "w", "lvlText")) {
        const char* text = GetStringAttr(child, "val", &found);
        if (!text) continue;
        // A UTF-16 text has no more units than its UTF-8 form has bytes.
        int32_t bytes = int32_t(std::strlen(text));
        auto* units = static_cast<UniChar*>(NewBlock(uint64_t(bytes) * sizeof(UniChar), __LINE__, kUnit));
        ThrowIfNull(units, __LINE__, kUnit);
        int32_t written = bytes * int32_t(sizeof(UniChar));
        int32_t taken = bytes;
        Utf8ToUtf16(units, &written, text, &taken);
        FreeAndNull(&level.levelText, __LINE__, kUnit);
        level.levelText = units;
        level.levelTextLength = uint32_t(written) / sizeof(UniChar);
      } else if (IsElement(child, "w", "lvlPicBulletId")) {
        int32_t bullet = GetIntAttr(child, "val", &found);
        if (!found) continue;
        level.levelHasPicture = 1;
        level.levelPicture = ClampTo<int16_t>(bullet);
      } else if (IsElement(child, "w", "lvlJc")) {
        if (const char* justification = GetStringAttr(child, "val", &found))
          level.levelJc = level.levelJcn = int16_t(JustificationKeywords(justification));
      } else if (IsElement(child, "w", "pPr")) {
        ReadParagraphProperties(child, working->EditPage(), workingRule, &working->form, working, 0);
      } else if (IsElement(child, "w", "rPr")) {
        ReadRunProperties(child, &working->form, working, 0);
      }
    }

    // A level's format never carries a list reference, nor its text.
    ClearParam(workingRule, kLevelBit);
    workingRule->level.text = nullptr;
    workingRule->level.textLength = 0;
    CopyForm(&level.levelStyle.form, &working->form);
    CopyPage(&level.levelStyle.page, working->GetPage());
    // The level's own settings are what it names when it is laid on a paragraph.
    if (named) named[index] = working->named;
  } catch (...) {
    Dispose(&working);
    throw;
  }
  Dispose(&working);
}

void CWordMLImporter::ReadPictureBullet(xmlNode* element) {
  TListPic* bullet = new TListPic();
  try {
    int16_t found = 0;
    bullet->listPicBulletId = GetIntAttrAny(element, &found, 2, "listPicBulletId", "numPicBulletId");
    xmlNode* source = FindElement(element->children, "w", "pict", 1);
    if (!source) source = FindElement(element->children, "w", "drawing", 1);
    if (source) bullet->picture = new CPicture(source);
    if (!fLists.fListDefs->AddListPic(bullet)) Dispose(&bullet);
  } catch (...) {
    Dispose(&bullet);
    throw;
  }
}

// --- The list reference of a paragraph.

void CWordMLImporter::MergeListLevel(Rule* rule, NamedBits* named) {
  if (!fLists.fListDefs || rule->level.ilvl < 0 || rule->level.ilvl >= kListLevels) return;
  TListDef* definition = fLists.fListDefs->FindListDefOfOvr(rule->level.ls);
  if (!definition) return;
  const int16_t ilvl = rule->level.ilvl;
  MergeRule(rule, &definition->record.levels[ilvl].levelStyle.rule, &definition->levelNamed[ilvl]);
  if (named) AddNamedBits(named, &definition->levelNamed[ilvl]);
}
