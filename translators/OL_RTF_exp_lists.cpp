// The RTF target's list table (each list definition with its levels, number
// texts and level formats; a list defined through a list style takes that
// style's levels) and the list override table, which numbers the lists for
// the paragraphs' \ls words.
#include <cstdint>
#include <cstdio>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "model/OEngineTables.h"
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

void WriteLevel(CRTFFile* file, const ListLevel* level, int16_t hybrid) {
  file->Write("{\\listlevel\\levelnfc%d\\levelnfcn%d\\leveljc%d\\leveljcn%d", int(level->levelNfc),
              int(level->levelNfcn), int(level->levelJc), int(level->levelJcn));
  file->Write("\\levelfollow%d\\levelstartat%d\\levelspace%d\\levelindent%d", int(level->levelFollow),
              int(level->levelStartAt), int(level->levelSpace), int(level->levelIndent));
  if (level->levelText) {
    NumberText number;
    BuildNumberText(&number, level->levelText, level->levelTextLength);
    file->Write("{\\leveltext");
    if (hybrid == 1) file->Write("\\leveltemplateid%d", int(level->levelTplc));
    file->Write("\\'%02x%s;}{\\levelnumbers%s;}", unsigned(number.count), number.characters.Get(),
                number.numbers.Get());
  }
  if (level->levelHasPicture == 1) file->Write("\\levelpicture%d", int(level->levelPicture));
  WriteCharacterPropertiesByMask(file, &level->levelStyle.form, 1);
  WriteParagraphPropertiesByMask(file, &level->levelStyle.rule, 1);
  file->Write("}");
}

void WriteList(CRTFFile* file, ListDef* definition, ParamBlock* block) {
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
  for (int16_t i = 0; i < levels; i++) WriteLevel(file, &source->levels[i], source->listHybrid);

  CRTFName name(definition->listName, sizeof definition->listName, 1);
  file->Write("{\\listname %s;}\\listid%d", name.Text(), int(definition->listId));
  if (definition->listStyleId[0] != 0) {
    file->Write("\\liststyleid%d", int(source->listId));
  } else if (definition->listStyleName[0] != 0) {
    CRTFName styleName(definition->listStyleName, sizeof definition->listStyleName, 1);
    file->Write("{\\*\\liststylename %s;}", styleName.Text());
  }
  file->Write("}");
}

// The records of a list array that its count names and its heap block holds.
template <typename Record>
int32_t RecordsWritten(const Record* records, int16_t count) {
  if (!records || count <= 0) return 0;
  const int64_t room = BlockSize(records) / int64_t(sizeof(Record));
  return int32_t(count < room ? count : room);
}

// The listId of the first definition of that listDefId; 0 when none has it.
int32_t ListIdOfDefinition(const ParamBlock* block, int32_t listDefId) {
  const int32_t definitions = RecordsWritten(block->listDefs, block->listDefCount);
  for (int32_t i = 0; i < definitions; i++)
    if (block->listDefs[i].listDefId == listDefId) return block->listDefs[i].listId;
  return 0;
}

}  // namespace

void CRTFFile::WriteListTables() {
  ParamBlock* block = paramBlock;
  Write("{\\*\\listtable");
  const int32_t pictures = RecordsWritten(block->listPics, block->listPicCount);
  if (pictures > 0) {
    Write("{\\*\\listpicture");
    for (int32_t i = 0; i < pictures; i++) WritePictureObject(block->listPics[i].picture);
    Write("}");
  }
  const int32_t definitions = RecordsWritten(block->listDefs, block->listDefCount);
  for (int32_t i = 0; i < definitions; i++) WriteList(this, &block->listDefs[i], block);
  Write("}");

  Write("{\\*\\listoverridetable");
  const int32_t overrides = RecordsWritten(block->listOvrs, block->listOvrCount);
  for (int32_t i = 0; i < overrides; i++) {
    const ListOvr& over = block->listOvrs[i];
    Write("{\\listoverride\\listid%d\\listoverridecount%d\\ls%d}",
          int(ListIdOfDefinition(block, over.listIlst)), int(over.listOverrideCount), int(over.listIlfo));
  }
  Write("}");
}

void CRTFFile::WriteListRemoval(const Rule* rule) {
  CStyleArray* styles = paramBlock->styles;
  if (!styles || rule->styleTag < 1 || rule->styleTag > styles->GetCount()) return;
  const Style* style = styles->At(rule->styleTag);
  if (style && style->rule.level.ls != 0) Write("\\ls0");
}
