// The ParamBlock's set-up and release, the run text of 8-bit exporters and
// the document-table functions.
#include "model/OParamBlock.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/OArrays.h"
#include "foundation/OFail.h"
#include "foundation/OUnicode.h"
#include "foundation/OXml.h"
#include "model/OPicture.h"
#include "model/OProgress.h"
#include "model/OTheme.h"
#include "model/OrvexTask.h"
#include "platform/kernel.h"

// Sets up and releases the ParamBlock that a conversion works on, and gives access to its tables.
// The table functions use the author, colour, font, style and theme pointers without a null check,
// so they need a block that InitParamBlock has set up with a task. The block borrows the task's
// two buffers, so the task must outlive that use; FreeParamBlock leaves them alone. EncodeRunText
// points the block's text at one global buffer and ListDefForOverride answers from one static
// record, so a later call overwrites an earlier result.
static const char kUnit[] = "OEngine";

namespace {

// Null until SetRegistryRelease is called, which is why the task's destructor tests it before the
// call.
RegistryRelease gRegistryRelease = nullptr;

}  // namespace

void SetRegistryRelease(RegistryRelease release) { gRegistryRelease = release; }

// --- The task.

CBaseTask::CBaseTask(const TaskParams* given) : progress(nullptr), borrowedRegistries(0) {
  if (given)
    CopyTaskParams(&params, given);
  else
    std::memset(&params, 0, sizeof params);
  // The flag is settled here, from the given record. Registries put into params later leave it at
  // 0, and the destructor then releases them; with 1 they stay with whoever gave them.
  if (params.importers || params.exporters) borrowedRegistries = 1;
  // The same clearing as ClearBuffers, which is virtual: called from a constructor it would not
  // reach an override in a derived class.
  std::memset(textBuffer, 0, sizeof textBuffer);
  std::memset(dataBuffer, 0, sizeof dataBuffer);
}

CBaseTask::~CBaseTask() {
  Dispose(&progress);
  Dispose(&params.owned);
  if (borrowedRegistries == 0 && gRegistryRelease) {
    gRegistryRelease(&params.importers, &params.exporters);
  }
}

void CBaseTask::ClearBuffers() {
  std::memset(textBuffer, 0, sizeof textBuffer);
  std::memset(dataBuffer, 0, sizeof dataBuffer);
}

// --- The block.

ParamBlock::ParamBlock() { std::memset(static_cast<void*>(&file), 0, sizeof file); }

namespace {

// The format blocks lie side by side, their initialisers clearing each whole.
constexpr size_t kFormatsAt = offsetof(ParamBlock, form);
constexpr size_t kFormatsEnd = offsetof(ParamBlock, page) + sizeof(Page);
// InitParamBlock clears what lies before form and after page, and leaves the middle to the three
// initialisers. A field placed between these blocks would be cleared by neither, so the layout is
// checked at compile time.
static_assert(offsetof(ParamBlock, rule) == kFormatsAt + sizeof(Form) &&
                  offsetof(ParamBlock, page) == offsetof(ParamBlock, rule) + sizeof(Rule),
              "the format blocks leave no gap");

}  // namespace

void InitParamBlock(CBaseTask* task, ParamBlock* block) {
  // The format blocks are cleared once, by their initialisers.
  auto* bytes = reinterpret_cast<unsigned char*>(block);
  // These two calls null the block's pointers outside the format blocks before anything is
  // allocated. If one of the allocations below raises, FreeParamBlock therefore meets null or a
  // finished object. A block that still owned something would lose it here.
  std::memset(bytes, 0, kFormatsAt);
  std::memset(bytes + kFormatsEnd, 0, sizeof *block - kFormatsEnd);
  block->textEncoding = kUTF16Encoding;
  InitForm(&block->form);
  InitRule(&block->rule);
  InitPage(&block->page, task ? task->params.paper : 2);
  // Without a task the block keeps its defaults, but text, background, the theme and the tables
  // stay null.
  if (!task) return;

  task->ClearBuffers();
  block->text = task->textBuffer;
  block->background = task->dataBuffer;

  block->theme = new CTheme();
  block->authors = new CAuthorArray();
  block->colors = new CColorArray();
  block->fonts = new CFontArray();
  block->styles = new CStyleArray();
}

namespace {

// The number of records of the array that the count names and the block holds.
template <typename Record>
int32_t RecordsHeld(const Record* records, int16_t count) {
  // Takes the smaller of the count and what the block's size allows. A count of 5 over a block of
  // 3 records gives 3, and a part of a record at the end is dropped by the division. A null array
  // or a count of 0 or less gives 0, so the callers' loops do not run.
  if (!records || count <= 0) return 0;
  int64_t room = BlockSize(records) / int64_t(sizeof(Record));
  return int32_t(count < room ? count : room);
}

}  // namespace

void FreeParamBlock(ParamBlock* block) {
  // Counts are trusted only within the entries the arrays hold.
  int32_t n = RecordsHeld(block->listPics, block->listPicCount);
  // The pictures and level texts are reached through the records, so they are released before the
  // arrays that hold them.
  for (int32_t i = 0; i < n; i++) Dispose(&block->listPics[i].picture);
  n = RecordsHeld(block->listDefs, block->listDefCount);
  for (int32_t i = 0; i < n; i++) block->listDefs[i].levels.Free();
  n = RecordsHeld(block->listOvrs, block->listOvrCount);
  for (int32_t i = 0; i < n; i++) block->listOvrs[i].levels.Free();
  FreeAndNull(&block->listDefs, __LINE__, kUnit);
  block->listDefCount = 0;
  FreeAndNull(&block->listOvrs, __LINE__, kUnit);
  block->listOvrCount = 0;
  FreeAndNull(&block->listPics, __LINE__, kUnit);
  block->listPicCount = 0;

  Dispose(&block->theme);
  Dispose(&block->authors);
  Dispose(&block->colors);
  Dispose(&block->fonts);
  Dispose(&block->styles);
}

// --- Run text.

UniChar gRunTextBuffer[kRunTextUnits];

namespace {

// Converts one character at a time, each that does not convert as '?'.
int32_t ConvertByCharacter(CUnicode* converter, const UniChar* text, int32_t units, uint8_t* out,
                           int32_t room) {
  // Walks the text a character at a time and returns the bytes written. If the second of three
  // characters does not convert and the others take one byte, the output is the first, '?' and the
  // third, 3 bytes.
  int32_t written = 0;
  for (int32_t i = 0; i < units && written < room;) {
    int32_t n = 1;
    // Both halves of a surrogate pair go to the converter together, so a pair that does not
    // convert yields one '?' instead of two. A half without its partner is passed alone, and the
    // bound on i + 1 keeps the test inside the run.
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      n = 2;
    int32_t bytes = converter->Convert(text + i, n * 2, out + written, room - written);
    if (bytes > 0) {
      written += bytes;
    } else {
      // The loop condition has already made sure that one byte is free.
      out[written++] = '?';
    }
    i += n;
  }
  return written;
}

}  // namespace

void EncodeRunText(ParamBlock* block) {
  CUnicode* converter = nullptr;
  UniChar* copy = nullptr;
  try {
    // The length is held to 0..kRunTextUnits, which also bounds the copy below. An empty run skips
    // the null test on text and ends with length 0.
    int32_t units = block->textLength;
    if (units < 0) units = 0;
    if (units > kRunTextUnits) units = kRunTextUnits;
    const UniChar* text = block->text;
    if (units > 0) {
      ThrowIfNullInvalid(text, __LINE__, kUnit);
      if (text == gRunTextBuffer) {
        // The nested-story flattening reads its runs from this buffer: convert a copy.
        copy = static_cast<UniChar*>(NewBlock(uint64_t(units) * sizeof(UniChar), __LINE__, kUnit));
        ThrowIfNull(copy, __LINE__, kUnit);
        std::memcpy(copy, text, size_t(units) * sizeof(UniChar));
        text = copy;
      }
    }
    TextEncoding encoding = TextEncoding(LanguageToEncoding(GetHintLanguage(&block->form)));
    converter = new CUnicode(encoding, 1);
    auto* out = reinterpret_cast<uint8_t*>(gRunTextBuffer);
    int32_t room = int32_t(sizeof gRunTextBuffer);
    int32_t bytes = units > 0 ? converter->Convert(text, units * 2, out, room) : 0;
    // Zero bytes for a run that is not empty means that the conversion as a whole gave nothing, so
    // it is repeated by character to save what does convert.
    if (bytes == 0 && units > 0) bytes = ConvertByCharacter(converter, text, units, out, room);
    // The block changes after the conversion, so a failure caught before this point leaves its
    // text and length untouched. From here text points at bytes despite its type, and the length
    // counts bytes; the block needs new UTF-16 text before it is encoded again.
    block->textLength = bytes;
    block->text = gRunTextBuffer;
  } catch (const CFail& fail) {
    CFail::Trace(fail);
  }
  // Reached after success and after a caught failure alike, so the copy and the converter are
  // released on both paths.
  FreeAndNull(&copy, __LINE__, kUnit);
  Dispose(&converter);
}

// --- Document tables.

void AddAuthor(const char* name, ParamBlock* block) { block->authors->Add(name); }

int32_t FindAuthor(const char* name, ParamBlock* block) { return block->authors->Find(name); }

void AddColor(const ColorRGB* color, ParamBlock* block) { block->colors->Add(color); }

void AddBorderColor(const Border* border, ParamBlock* block) { AddColor(&border->borderTint, block); }

void AddShadingColors(const Shading* shading, ParamBlock* block) {
  AddColor(&shading->patternTint, block);
  AddColor(&shading->patternFill, block);
}

int32_t FindColor(const ColorRGB* color, ParamBlock* block) { return block->colors->Find(color); }

int16_t AddFont(const Font* font, ParamBlock* block) { return block->fonts->Add(font); }

namespace {

constexpr struct {
  const char* name;
  int16_t id;
} kThemeFontNames[] = {
    {"majorAscii", kMajorAsciiFont},       {"majorBidi", kMajorBidiFont},
    {"majorEastAsia", kMajorEastAsiaFont}, {"majorHAnsi", kMajorHAnsiFont},
    {"minorAscii", kMinorAsciiFont},       {"minorBidi", kMinorBidiFont},
    {"minorEastAsia", kMinorEastAsiaFont}, {"minorHAnsi", kMinorHAnsiFont},
};

int16_t ThemeFontId(const char* name) {
  for (const auto& row : kThemeFontNames) {
    if (CompareNames(name, row.name) == 0) return row.id;
  }
  // 0 tells FontIdByName that the name is no theme font, so no id in the table above may be 0.
  return 0;
}

// A copy of the name cut to the room of fontPCName.
void CutName(char (&dest)[sizeof(Font::fontPCName)], const char* name) {
  size_t length = std::strlen(name);
  if (length > sizeof dest - 1) length = sizeof dest - 1;
  std::memcpy(dest, name, length);
  dest[length] = 0;
}

// A font found by name is numbered after every font of the table, so that no
// two fonts share an RTF number.
int16_t AddNamedFont(const char* name, ParamBlock* block) {
  Font font;
  // Cleared whole, so that the fields not set below enter the table as 0.
  std::memset(&font, 0, sizeof font);
  CutName(font.fontPCName, name);
  font.fontRTFNumber = block->fonts->NextNumber();
  return AddFont(&font, block);
}

}  // namespace

int16_t FontIdByName(const char* name, ParamBlock* block) {
  char cut[sizeof(Font::fontPCName)];
  // Fonts added by name are stored cut, so the search must use the cut name too. With the full
  // name, a long one would miss its own entry and be added again by each call.
  CutName(cut, name);
  uint16_t found = block->fonts->FindByName(cut);
  if (found != 0) return static_cast<int16_t>(found);
  // The table has been searched first, so a font of the document that bears a theme font's name
  // wins over the theme.
  int16_t themeId = ThemeFontId(cut);
  if (themeId == 0) return AddNamedFont(cut, block);

  // The typeface is resolved once: one that names a theme font again is taken
  // as a plain name.
  const char* typeface = block->theme->GetThemeFont(themeId);
  if (!typeface) return themeId;
  // For "minorHAnsi" with a theme typeface "Sample", the buffer now holds "Sample": a font of that
  // name in the table gives its id, otherwise one is added under "Sample". The name "minorHAnsi"
  // itself does not enter the table.
  CutName(cut, typeface);
  found = block->fonts->FindByName(cut);
  if (found != 0) return static_cast<int16_t>(found);
  return AddNamedFont(cut, block);
}

Font* FontById(int16_t id, ParamBlock* block) { return block->fonts->FindById(id); }

void AddStyle(Style* style, ParamBlock* block) { block->styles->Append(style); }

void RenumberFonts(ParamBlock* block) { block->fonts->Renumber(); }

// --- List lookups.

namespace {

// The result of ListDefForOverride; it owns nothing.
ListDef gOverrideDef;

}  // namespace

ListDef* CopyListDef(ListDef* dst, const ListDef* src) {
  std::memcpy(static_cast<void*>(dst), src, sizeof *dst);
  return dst;
}

ListDef* ListDefForOverride(int32_t id, ParamBlock* block) {
  int32_t overrides = RecordsHeld(block->listOvrs, block->listOvrCount);
  int32_t definitions = RecordsHeld(block->listDefs, block->listDefCount);
  for (int32_t i = 0; i < overrides; i++) {
    const ListOvr& ovr = block->listOvrs[i];
    // An override of the right id whose definition is absent does not end the search. With
    // overrides 3 to 10 and 3 to 20, and definition 20 alone present, id 3 gives definition 20.
    if (ovr.listIlfo != id) continue;
    for (int32_t j = 0; j < definitions; j++) {
      if (block->listDefs[j].listDefId == ovr.listIlst)
        return CopyListDef(&gOverrideDef, &block->listDefs[j]);
    }
  }
  return nullptr;
}

ListDef* ResolveListStyleLink(ListDef* definition, ParamBlock* block) {
  if (definition->listStyleId[0] == 0) return definition;
  int32_t definitions = RecordsHeld(block->listDefs, block->listDefCount);
  for (int32_t j = 0; j < definitions; j++) {
    ListDef* candidate = &block->listDefs[j];
    // The result points into the block's own array, unlike the copy from ListDefForOverride, so it
    // is valid while listDefs is. One link is followed; the candidate's own listStyleId is not
    // looked at.
    if (CompareText(candidate->listStyleName, definition->listStyleId, 0) == 0) return candidate;
  }
  return definition;
}
