// The RTF target's list table (each list definition with its levels, number
// texts and level formats; a list defined through a list style takes that
// style's levels) and the list override table, which numbers the lists for
// the paragraphs' \ls words. An instance with start overrides restarts its
// numbering: readers pass over the start values of override levels, so it is
// written as a list of its own, its definition's copy with the start values
// and the levels it overrides. An instance that overrides levels and no start
// numbers on in its definition's list: its override table entry holds those
// levels (\lfolevel with \listoverrideformat). The list flow gives the
// instance each numbered paragraph refers to, so that the paragraphs after a
// restart number on in the list that restarted. The list picture group holds
// the bullets' pictures that a reader can show, and a level with a picture
// bullet names its picture's place there.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OParamBlock.h"
#include "model/OPicture.h"
#include "model/OShapeText.h"
#include "translators/OL_RTF_exp.h"

static const char kUnit[] = "OL_RTF(exp)";

namespace {

// The most characters a level text's count byte can state.
constexpr int32_t kMaxNumberCharacters = 255;

// A growing heap text, freed with the holder.
struct WorkArea {
  char* text = nullptr;
  ~WorkArea() { FreeAndNull(&text, __LINE__, kUnit); }
  const char* Get() const { return text ? text : ""; }
  void Append(const char* piece) { AppendShapeText(&text, piece); }
};

// The number text of a level: its characters (T), the positions of its
// placeholders (N) and the character count.
struct NumberText {
  WorkArea characters;
  WorkArea numbers;
  int32_t count = 0;
};

void BuildNumberText(NumberText* number, const UniChar* units, uint32_t length) {
  char piece[16];
  for (uint32_t i = 0; i < length && number->count < kMaxNumberCharacters; i++) {
    const UniChar u = units[i];
    const UniChar next = i + 1 < length ? units[i + 1] : 0;
    if (u == '%' && next >= '1' && next <= '9') {
      std::snprintf(piece, sizeof piece, "\\'0%d", next - '1');
      number->characters.Append(piece);
      std::snprintf(piece, sizeof piece, "%s\\'%02x", number->numbers.text ? "" : " ",
                    unsigned(number->count + 1));
      number->numbers.Append(piece);
      i++;
    } else if (u == '\\' || u == '{' || u == '}' || u == ';') {
      // Bare, these would end or break the group.
      std::snprintf(piece, sizeof piece, "\\'%02x", unsigned(u));
      number->characters.Append(piece);
    } else if (u >= 0x21 && u <= 0x7F) {
      std::snprintf(piece, sizeof piece, "%c", char(u));
      number->characters.Append(piece);
    } else {
      std::snprintf(piece, sizeof piece, "\\u%d ?", int(int16_t(u)));
      number->characters.Append(piece);
    }
    number->count++;
  }
}

// The records of a list array that its count names and its heap block holds.
template <typename Record>
int32_t RecordsWritten(const Record* records, int16_t count) {
  if (!records || count <= 0) return 0;
  const int64_t room = BlockSize(records) / int64_t(sizeof(Record));
  return int32_t(count < room ? count : room);
}

// The places of the bullets' pictures in the list picture group. A reader
// counts the group's pictures and takes a level's \levelpicture as a place
// among them, so a level names the place of its bullet's picture, not the
// bullet's id. Only a picture with bytes and an RTF word takes a place (it is
// written as one picture group); a bullet without one has no place, and its
// levels keep their text bullets rather than show another bullet's picture.
class PicturePlaces {
 public:
  explicit PicturePlaces(const ParamBlock* block) {
    count = RecordsWritten(block->listPics, block->listPicCount);
    if (count <= 0) return;
    entries = static_cast<Entry*>(NewBlock(uint64_t(count) * sizeof(Entry), __LINE__, kUnit));
    ThrowIfNull(entries, __LINE__, kUnit);
    for (int32_t i = 0; i < count; i++) {
      const ListPic& bullet = block->listPics[i];
      entries[i] = {bullet.listPicBulletId, TakesPlace(bullet.picture) ? written++ : -1};
    }
    // Of two bullets of one id, the first is the one a level names.
    std::stable_sort(entries, entries + count, [](const Entry& a, const Entry& b) { return a.id < b.id; });
  }
  ~PicturePlaces() { FreeAndNull(&entries, __LINE__, kUnit); }
  PicturePlaces(const PicturePlaces&) = delete;
  PicturePlaces& operator=(const PicturePlaces&) = delete;

  static bool TakesPlace(CPicture* picture) {
    return picture && picture->HasPictureBytes() && HasRtfPictureWord(picture->GetType());
  }
  // The place of the picture of the bullet of that id, or -1.
  int32_t Of(int32_t id) const {
    if (!entries) return -1;
    const Entry* begin = entries;
    const Entry* end = begin + count;
    const Entry* found =
        std::lower_bound(begin, end, id, [](const Entry& entry, int32_t key) { return entry.id < key; });
    return found != end && found->id == id ? found->place : -1;
  }
  int32_t Written() const { return written; }

 private:
  struct Entry {
    int32_t id;
    int32_t place;
  };
  Entry* entries = nullptr;
  int32_t count = 0;
  int32_t written = 0;
};

// A level; a start override other than 0 takes the place of its start.
void WriteLevel(CRTFFile* file, const ListLevel* level, int16_t hybrid, int16_t startOverride,
                const PicturePlaces& places) {
  const int16_t start = startOverride != 0 ? startOverride : level->levelStartAt;
  file->Write("{\\listlevel\\levelnfc%d\\levelnfcn%d\\leveljc%d\\leveljcn%d", int(level->levelNfc),
              int(level->levelNfcn), int(level->levelJc), int(level->levelJcn));
  file->Write("\\levelfollow%d\\levelstartat%d\\levelspace%d\\levelindent%d", int(level->levelFollow),
              int(start), int(level->levelSpace), int(level->levelIndent));
  if (level->levelText) {
    NumberText number;
    BuildNumberText(&number, level->levelText, level->levelTextLength);
    file->Write("{\\leveltext");
    if (hybrid == 1) file->Write("\\leveltemplateid%d", int(level->levelTplc));
    file->Write("\\'%02x%s;}{\\levelnumbers%s;}", unsigned(number.count), number.characters.Get(),
                number.numbers.Get());
  }
  if (level->levelHasPicture == 1) {
    const int32_t place = places.Of(level->levelPicture);
    if (place >= 0) file->Write("\\levelpicture%d", int(place));
  }
  WriteCharacterPropertiesByMask(file, &level->levelStyle.form, 1);
  WriteParagraphPropertiesByMask(file, &level->levelStyle.rule, 1);
  file->Write("}");
}

// A list definition; with an instance that restarts, the list of that
// instance: the definition's levels with the instance's start values, under
// the list id given, and no list style of its own.
void WriteList(CRTFFile* file, ListDef* definition, ParamBlock* block, const PicturePlaces& places,
               const ListOvr* restart = nullptr, int32_t restartId = 0) {
  file->Write("{\\list\\listtemplateid%d", int(definition->listTemplateId));
  int16_t levels = kListLevels;
  if (definition->listSimple == 1) {
    file->Write("\\listsimple");
    if (definition->listMultiLevel != 1) {
      file->Write("1");
      levels = 1;
    }
  } else if (definition->listHybrid == 1) {
    file->Write("\\listhybrid");
  }
  // Levels and the hybrid flag of the levels come from the list style, when
  // the list is defined through one; name and identifiers stay its own.
  ListDef* source = ResolveListStyleLink(definition, block);
  if (!source) source = definition;
  for (int16_t i = 0; i < levels; i++) {
    // A level that the restarting instance overrides is its own.
    const ListLevel* held = restart ? restart->levels.Held(i) : nullptr;
    WriteLevel(file, held ? held : &source->levels[i], source->listHybrid,
               restart ? restart->startOverride[i] : 0, places);
  }

  CRTFName name(definition->listName, sizeof definition->listName, 1);
  file->Write("{\\listname %s;}\\listid%d", name.Text(), int(restart ? restartId : definition->listId));
  if (restart) {
    // The list style stays its definition's.
    file->Write("}");
    return;
  }
  if (definition->listStyleId[0] != 0) {
    file->Write("\\liststyleid%d", int(source->listId));
  } else if (definition->listStyleName[0] != 0) {
    CRTFName styleName(definition->listStyleName, sizeof definition->listStyleName, 1);
    file->Write("{\\*\\liststylename %s;}", styleName.Text());
  }
  file->Write("}");
}

// The position of the first definition of that listDefId; -1 when none has it.
int32_t DefinitionIndex(const ParamBlock* block, int32_t listDefId) {
  const int32_t definitions = RecordsWritten(block->listDefs, block->listDefCount);
  for (int32_t i = 0; i < definitions; i++)
    if (block->listDefs[i].listDefId == listDefId) return i;
  return -1;
}

// An instance with a start override (a w:startOverride) restarts its
// definition's numbering; one that overrides only levels' formats numbers on.
bool Restarts(const ListOvr& over, const ParamBlock* block) {
  if (over.listOverrideCount <= 0 || DefinitionIndex(block, over.listIlst) < 0) return false;
  for (int16_t i = 0; i < kListLevels; i++)
    if (over.startOverride[i] != 0) return true;
  return false;
}

// The override levels that an instance's override table entry holds: none for
// one that restarts (its list holds them), else 1 when it overrides level 0
// alone and 9 when it overrides another level, the override levels standing
// for the levels in their order.
int16_t OverrideLevelsWritten(const ListOvr& over, const ParamBlock* block) {
  if (Restarts(over, block)) return 0;
  int16_t written = 0;
  for (int16_t i = 0; i < kListLevels; i++)
    if (over.levels.Held(i)) written = i == 0 ? 1 : kListLevels;
  return written;
}

// The list ids of the instances that restart, by instance, 0 for one that
// numbers on in its definition's list: the smallest ids from 1 up that no
// definition has, in the instances' order.
class RestartIds {
 public:
  RestartIds(ParamBlock* block, int32_t overrides) {
    if (overrides <= 0) return;
    ids = static_cast<int32_t*>(NewBlock(uint64_t(overrides) * sizeof(int32_t), __LINE__, kUnit));
    ThrowIfNull(ids, __LINE__, kUnit);
    const int32_t definitions = RecordsWritten(block->listDefs, block->listDefCount);
    if (definitions > 0) {
      taken = static_cast<int32_t*>(NewBlock(uint64_t(definitions) * sizeof(int32_t), __LINE__, kUnit));
      ThrowIfNull(taken, __LINE__, kUnit);
      for (int32_t i = 0; i < definitions; i++) taken[i] = block->listDefs[i].listId;
      std::sort(taken, taken + definitions);
    }
    int32_t cursor = 0;
    int32_t next = 1;
    for (int32_t i = 0; i < overrides; i++) {
      const ListOvr& over = block->listOvrs[i];
      ids[i] = 0;
      if (!Restarts(over, block)) continue;
      for (;;) {
        while (cursor < definitions && taken[cursor] < next) cursor++;
        if (cursor == definitions || taken[cursor] != next) break;
        next++;
      }
      ids[i] = next++;
    }
  }
  ~RestartIds() {
    FreeAndNull(&ids, __LINE__, kUnit);
    FreeAndNull(&taken, __LINE__, kUnit);
  }
  RestartIds(const RestartIds&) = delete;
  RestartIds& operator=(const RestartIds&) = delete;

  int32_t* ids = nullptr;

 private:
  int32_t* taken = nullptr;  // the definitions' ids, sorted
};

}  // namespace

void CRTFFile::WriteListTables() {
  ParamBlock* block = paramBlock;
  Write("{\\*\\listtable");
  const PicturePlaces places(block);
  if (places.Written() > 0) {
    // Each picture as its picture group alone, so that every place holds one,
    // inside a shape picture group: readers draw a list picture only from one.
    Write("{\\*\\listpicture");
    const int32_t pictures = RecordsWritten(block->listPics, block->listPicCount);
    for (int32_t i = 0; i < pictures; i++) {
      CPicture* picture = block->listPics[i].picture;
      if (!PicturePlaces::TakesPlace(picture)) continue;
      Write("{\\*\\shppict");
      WritePicture(picture, picture->GetType());
      Write("}\r\n");
    }
    Write("}");
  }
  const int32_t definitions = RecordsWritten(block->listDefs, block->listDefCount);
  for (int32_t i = 0; i < definitions; i++) WriteList(this, &block->listDefs[i], block, places);
  const int32_t overrides = RecordsWritten(block->listOvrs, block->listOvrCount);
  RestartIds restarts(block, overrides);
  for (int32_t i = 0; i < overrides; i++) {
    const ListOvr& over = block->listOvrs[i];
    if (restarts.ids[i] != 0)
      WriteList(this, &block->listDefs[DefinitionIndex(block, over.listIlst)], block, places, &over,
                restarts.ids[i]);
  }
  Write("}");

  Write("{\\*\\listoverridetable");
  for (int32_t i = 0; i < overrides; i++) {
    const ListOvr& over = block->listOvrs[i];
    const int32_t definition = DefinitionIndex(block, over.listIlst);
    int32_t listId = restarts.ids[i] != 0 ? restarts.ids[i]
                     : definition >= 0    ? block->listDefs[definition].listId
                                          : 0;
    const int16_t levels = OverrideLevelsWritten(over, block);
    Write("{\\listoverride\\listid%d\\listoverridecount%d", int(listId), int(levels));
    for (int16_t level = 0; level < levels; level++) {
      Write("{\\lfolevel");
      if (const ListLevel* held = over.levels.Held(level)) {
        Write("\\listoverrideformat");
        WriteLevel(this, held, definition >= 0 ? block->listDefs[definition].listHybrid : 0, 0, places);
      }
      Write("}");
    }
    Write("\\ls%d}", int(over.listIlfo));
  }
  Write("}");
}

void CRTFFile::WriteListRemoval(const Rule* rule) {
  if (ListFlow()->StyleNumbered(rule->styleTag)) Write("\\ls0");
}

CRTFListFlow* CRTFFile::ListFlow() {
  if (!listFlow) {
    listFlow = new (std::nothrow) CRTFListFlow(paramBlock);
    ThrowIfNull(listFlow, __LINE__, kUnit);
  }
  return listFlow;
}

// --- CRTFListFlow.

CRTFListFlow::CRTFListFlow(ParamBlock* block) : paramBlock(block) {
  const int32_t definitions = RecordsWritten(block->listDefs, block->listDefCount);
  const int32_t overrides = RecordsWritten(block->listOvrs, block->listOvrCount);
  if (definitions <= 0 || overrides <= 0) return;
  current = static_cast<int32_t*>(NewBlock(uint64_t(definitions) * sizeof(int32_t), __LINE__, kUnit));
  ThrowIfNull(current, __LINE__, kUnit);
  begun = static_cast<uint8_t*>(NewBlock(uint64_t(overrides), __LINE__, kUnit));
  if (!begun) FreeAndNull(&current, __LINE__, kUnit);
  ThrowIfNull(begun, __LINE__, kUnit);
  std::fill(current, current + definitions, 0);
  std::fill(begun, begun + overrides, uint8_t(0));
}

CRTFListFlow::~CRTFListFlow() {
  FreeAndNull(&current, __LINE__, kUnit);
  FreeAndNull(&begun, __LINE__, kUnit);
  FreeAndNull(&numbered, __LINE__, kUnit);
}

int32_t CRTFListFlow::InstanceFor(int32_t ls) {
  if (!current || !begun) return ls;
  const int32_t overrides = RecordsWritten(paramBlock->listOvrs, paramBlock->listOvrCount);
  for (int32_t i = 0; i < overrides; i++) {
    const ListOvr& over = paramBlock->listOvrs[i];
    if (over.listIlfo != ls) continue;
    const int32_t definition = DefinitionIndex(paramBlock, over.listIlst);
    if (definition < 0) continue;
    if (Restarts(over, paramBlock) && !begun[i]) {
      begun[i] = 1;
      current[definition] = ls;
      return ls;
    }
    // An instance of levels of its own keeps them.
    if (OverrideLevelsWritten(over, paramBlock) > 0) return ls;
    return current[definition] != 0 ? current[definition] : ls;
  }
  return ls;
}

int16_t CRTFListFlow::StyleNumbered(int32_t position) {
  ReadStyles();
  if (position < 1 || position > styleCount) return 0;
  return numbered[position - 1];
}

void CRTFListFlow::ReadStyles() {
  if (styleCount >= 0) return;
  CStyleArray* styles = paramBlock->styles;
  const int32_t count = styles ? styles->GetCount() : 0;
  styleCount = 0;
  if (count <= 0) return;
  // Each style's own list and base, then each chain followed through them.
  auto* bases = static_cast<int32_t*>(NewBlock(uint64_t(count) * sizeof(int32_t), __LINE__, kUnit));
  ThrowIfNull(bases, __LINE__, kUnit);
  ScopeExit release([&] { FreeAndNull(&bases, __LINE__, kUnit); });
  auto* own = static_cast<uint8_t*>(NewBlock(uint64_t(count), __LINE__, kUnit));
  ThrowIfNull(own, __LINE__, kUnit);
  numbered = own;
  for (int32_t i = 1; i <= count; i++) {
    const Style* style = styles->AtWithoutSubStyles(i);
    own[i - 1] = style && style->rule.level.ls != 0 ? 1 : 0;
    bases[i - 1] = style ? style->styleBase : -1;
  }
  // A base already followed holds its whole chain's answer, which is part of
  // the answer here; a chain of more than count steps comes round again.
  for (int32_t i = 0; i < count; i++) {
    uint8_t found = 0;
    for (int32_t at = i, steps = 0; !found && at >= 0 && at < count && steps < count; steps++) {
      found = own[at];
      at = bases[at] - 1;
    }
    own[i] = found;
  }
  styleCount = count;
}
