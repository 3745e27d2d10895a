// The ParamBlock and the task: setting up and freeing a block, the document
// tables through the block (colours, authors, fonts, theme fonts), EncodeRunText.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "engine/OEngine.h"
#include "foundation/OFail.h"
#include "model/OPicture.h"
#include "model/OTheme.h"

namespace {

// A block constructed in a heap block (the record is trivially destructible).
ParamBlock* NewParamBlock() {
  // The storage comes from NewBlock, so callers give it back with FreeAndNull instead of delete;
  // the placement new below only runs the constructor on it.
  void* raw = NewBlock(sizeof(ParamBlock), __LINE__, "OEngineTest");
  if (!raw) throw std::bad_alloc();
  return new (raw) ParamBlock();
}

// A block on the heap, dirty before it is set up, released at the end.
struct Block {
  // The 0xA5 fill overwrites what the constructor set, so a field that InitParamBlock leaves out
  // shows up as garbage. The pointers are garbage too until then: a test has to call
  // InitParamBlock before the Block goes out of scope, because the destructor hands them to
  // FreeParamBlock.
  Block() : block(NewParamBlock()) { std::memset(static_cast<void*>(block), 0xA5, sizeof(ParamBlock)); }
  ~Block() {
    // What the block owns goes first, while the record that points to it still exists. A test may
    // have called FreeParamBlock already; this call then meets null pointers and zero counts.
    FreeParamBlock(block);
    FreeAndNull(&block, __LINE__, "OEngineTest");
  }
  ParamBlock* operator->() { return block; }
  ParamBlock* block;
};

// Owns a task made for the given paper. Tests that use both declare it before the Block, so the
// Block, whose text and background point into the task's buffers, is destroyed first.
struct Task {
  explicit Task(int16_t paper) {
    TaskParams params = {};
    params.paper = paper;
    task = new CBaseTask(&params);
  }
  ~Task() { Dispose(&task); }
  CBaseTask* task;
};

TEST(ParamBlock, ConstructionClearsTheFileRecord) {
  void* raw = NewBlock(sizeof(ParamBlock), __LINE__, "OEngineTest");
  ASSERT_NE(raw, nullptr);
  // The bytes are dirtied before the constructor runs, so zeros found in the file record can only
  // be its work.
  std::memset(raw, 0xA5, sizeof(ParamBlock));
  ParamBlock* block = new (raw) ParamBlock();
  FileRecord zero;
  // Clearing by memset covers padding as well, which memcmp compares along with the fields.
  std::memset(static_cast<void*>(&zero), 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&block->file, &zero, sizeof zero), 0);
  // Only the storage is given back, through raw, which holds the same address as block.
  // InitParamBlock has not run, so FreeParamBlock is left out.
  FreeAndNull(&raw, __LINE__, "OEngineTest");
}

TEST(InitParamBlock, WithoutATaskOnlyTheEncodingAndTheBlocksAreSet) {
  Block b;
  InitParamBlock(nullptr, b.block);

  ParamBlock* expected = NewParamBlock();
  // The expected record is built up from zero bytes, and the whole of it is compared. One 0xA5
  // byte left anywhere in the block, padding included, fails the test.
  std::memset(static_cast<void*>(expected), 0, sizeof(ParamBlock));
  expected->textEncoding = 0xFFFF;
  InitForm(&expected->form);
  InitRule(&expected->rule);
  // Without a task the page is that of paper 2, 12240 by 15840.
  InitPage(&expected->page, 2);
  EXPECT_EQ(std::memcmp(b.block, expected, sizeof(ParamBlock)), 0);
  FreeAndNull(&expected, __LINE__, "OEngineTest");

  EXPECT_EQ(b->page.pageWidth, 12240);
  EXPECT_EQ(b->page.pageHeight, 15840);
  EXPECT_EQ(b->text, nullptr);
  EXPECT_EQ(b->background, nullptr);
  EXPECT_EQ(b->theme, nullptr);
  EXPECT_EQ(b->fonts, nullptr);
  EXPECT_EQ(b->textLength, 0);
}

TEST(InitParamBlock, TheTasksPaperSetsThePage) {
  // Papers 1 and 2 have sizes of their own; 0 and 5 stand for values outside those two and get the
  // size of paper 2.
  struct Case {
    int16_t paper, width, height;
  } cases[] = {{1, 11899, 16838}, {2, 12240, 15840}, {0, 12240, 15840}, {5, 12240, 15840}};
  for (const Case& c : cases) {
    Task t(c.paper);
    Block b;
    InitParamBlock(t.task, b.block);
    EXPECT_EQ(b->page.pageWidth, c.width) << c.paper;
    EXPECT_EQ(b->page.pageHeight, c.height) << c.paper;
  }
}

TEST(InitParamBlock, WithATaskLendsItsClearedBuffersAndMakesEmptyTables) {
  Task t(2);
  t.task->textBuffer[0] = 'x';
  // Marking the last element as well as the first catches a clearing that stops short, for
  // instance one that counts units where bytes are meant.
  t.task->textBuffer[kRunTextUnits - 1] = 'y';
  std::strcpy(t.task->dataBuffer, "{\\background}");
  t.task->dataBuffer[kBackgroundBytes - 1] = 'z';
  Block b;
  InitParamBlock(t.task, b.block);

  EXPECT_EQ(b->text, t.task->textBuffer);
  EXPECT_EQ(b->background, t.task->dataBuffer);
  EXPECT_EQ(b->textLength, 0);
  EXPECT_EQ(b->backgroundLength, 0);
  EXPECT_EQ(b->textEncoding, 0xFFFF);
  // ASSERT ends the test at the first element that is not zero, where EXPECT could report
  // thousands.
  for (int32_t i = 0; i < kRunTextUnits; i++) ASSERT_EQ(t.task->textBuffer[i], 0) << i;
  for (int32_t i = 0; i < kBackgroundBytes; i++) ASSERT_EQ(t.task->dataBuffer[i], 0) << i;

  ASSERT_NE(b->theme, nullptr);
  ASSERT_NE(b->authors, nullptr);
  ASSERT_NE(b->colors, nullptr);
  ASSERT_NE(b->fonts, nullptr);
  ASSERT_NE(b->styles, nullptr);
  EXPECT_EQ(b->authors->GetCount(), 0);
  EXPECT_EQ(b->colors->GetCount(), 0);
  EXPECT_EQ(b->fonts->GetCount(), 0);
  EXPECT_EQ(b->styles->GetCount(), 0);
  // The id -94 belongs to minorHAnsi; a new theme has no typeface for it, so there is no name to
  // return.
  EXPECT_EQ(b->theme->GetThemeFont(-94), nullptr);
  EXPECT_EQ(b->listDefCount, 0);
  EXPECT_EQ(b->listDefs, nullptr);
  EXPECT_EQ(b->progress, nullptr);
  EXPECT_EQ(b->checkFile, nullptr);
  EXPECT_EQ(b->head.defaultLanguage, 0);
  EXPECT_EQ(b->mark[0], 0);
}

// The sanitizer build checks that nothing leaks and nothing is freed twice.
TEST(FreeParamBlock, ReleasesWhatTheBlockOwnsAndCanRunAgain) {
  Task t(2);
  Block b;
  InitParamBlock(t.task, b.block);
  AddAuthor("Ann", b.block);
  AddColor(&kBlackColor, b.block);
  FontIdByName("Arial", b.block);
  // The test does not free the style itself after AddStyle; its release is left to the block's
  // style table.
  Style* style = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, "OEngineTest"));
  std::memset(static_cast<void*>(style), 0, sizeof(Style));
  AddStyle(style, b.block);
  b->theme->fMinorFonts->fLatin = DuplicateString("Calibri");

  // Level texts in both kinds of list record, the last level of each included.
  b->listDefCount = 2;
  b->listDefs = static_cast<ListDef*>(NewBlock(2 * sizeof(ListDef), __LINE__, "OEngineTest"));
  // Zeroing gives every level a null text, so only the levels filled in below have something to
  // free.
  std::memset(static_cast<void*>(b->listDefs), 0, 2 * sizeof(ListDef));
  for (int i : {0, 8}) {
    // Six bytes hold the three two-byte units that levelTextLength states.
    b->listDefs[1].levels.Edit(i).levelText = static_cast<UniChar*>(NewBlock(6, __LINE__, "OEngineTest"));
    b->listDefs[1].levels.Edit(i).levelTextLength = 3;
  }
  // The length of this level stays 0 although it has a text, so the release has to go by the
  // pointer and not by the length.
  b->listDefs[0].levels.Edit(4).levelText = static_cast<UniChar*>(NewBlock(2, __LINE__, "OEngineTest"));
  b->listOvrCount = 1;
  b->listOvrs = static_cast<ListOvr*>(NewBlock(sizeof(ListOvr), __LINE__, "OEngineTest"));
  std::memset(static_cast<void*>(b->listOvrs), 0, sizeof(ListOvr));
  b->listOvrs[0].levels.Edit(8).levelText = static_cast<UniChar*>(NewBlock(2, __LINE__, "OEngineTest"));
  b->listPicCount = 2;
  // This array is not zeroed, so both members of each entry are set by hand below.
  b->listPics = static_cast<ListPic*>(NewBlock(2 * sizeof(ListPic), __LINE__, "OEngineTest"));
  b->listPics[0].picture = new CPicture();
  b->listPics[0].picture->fName = DuplicateString("bullet");
  b->listPics[0].listPicBulletId = 1;
  b->listPics[1].picture = nullptr;  // passed over
  b->listPics[1].listPicBulletId = 2;

  // The form's picture is not the block's to release. The pointer is kept here so the test can
  // check that FreeParamBlock leaves it in place.
  CPicture* current = new CPicture();
  b->form.picData = current;
  UniChar* text = b->text;

  FreeParamBlock(b.block);
  EXPECT_EQ(b->theme, nullptr);
  EXPECT_EQ(b->authors, nullptr);
  EXPECT_EQ(b->colors, nullptr);
  EXPECT_EQ(b->fonts, nullptr);
  EXPECT_EQ(b->styles, nullptr);
  EXPECT_EQ(b->listDefs, nullptr);
  EXPECT_EQ(b->listOvrs, nullptr);
  EXPECT_EQ(b->listPics, nullptr);
  EXPECT_EQ(b->listDefCount, 0);
  EXPECT_EQ(b->listOvrCount, 0);
  EXPECT_EQ(b->listPicCount, 0);
  // The current Form's picture and the borrowed buffers stay.
  EXPECT_EQ(b->form.picData, current);
  EXPECT_EQ(b->text, text);

  // The second call works on the nulled pointers and zero counts checked above; the Block's
  // destructor makes a third.
  FreeParamBlock(b.block);
  // FreeParamBlock passes over the form, so without this call the current picture would leak.
  ReleaseForm(&b->form);
}

TEST(FreeParamBlock, APictureCountBeyondItsArrayReadsOnlyTheArray) {
  Block b;
  InitParamBlock(nullptr, b.block);
  // The count claims three entries while the array has room for one. A loop that went by the count
  // alone would read past the end and take stray bytes for picture pointers.
  b->listPicCount = 3;
  b->listPics = static_cast<ListPic*>(NewBlock(sizeof(ListPic), __LINE__, "OEngineTest"));
  b->listPics[0].picture = new CPicture();
  b->listPics[0].listPicBulletId = 1;
  FreeParamBlock(b.block);
  EXPECT_EQ(b->listPics, nullptr);
  EXPECT_EQ(b->listPicCount, 0);
}

TEST(FreeParamBlock, ABlockWithoutATaskHasNothingToRelease) {
  Block b;
  InitParamBlock(nullptr, b.block);
  FreeParamBlock(b.block);
  EXPECT_EQ(b->theme, nullptr);
  EXPECT_EQ(b->page.pageWidth, 12240);  // the blocks stay as they are
}

TEST(BaseTask, StartsFromTheGivenRecordOrFromZero) {
  TaskParams params = {};
  params.paper = 1;
  CBaseTask* given = new CBaseTask(&params);
  EXPECT_EQ(given->params.paper, 1);
  EXPECT_EQ(given->progress, nullptr);
  EXPECT_EQ(given->borrowedRegistries, 0);
  // A null record is allowed and gives zeroed parameters.
  CBaseTask* none = new CBaseTask(nullptr);
  EXPECT_EQ(none->params.paper, 0);
  none->dataBuffer[3] = 'q';
  none->textBuffer[7] = 'q';
  none->ClearBuffers();
  EXPECT_EQ(none->dataBuffer[3], 0);
  EXPECT_EQ(none->textBuffer[7], 0);
  Dispose(&given);
  Dispose(&none);
}

// --- Document tables through the block.

struct Tables : ::testing::Test {
  void SetUp() override { InitParamBlock(t.task, b.block); }
  // The order of these members matters: t is built before b and destroyed after it, so the task's
  // buffers outlast the block that borrows them.
  Task t{2};
  Block b;
};

// Positions count from 1, and -1 means not found. Black takes 1 and its repeat adds nothing, the
// shading's tint and fill take 2 and 3, and white takes 4. The automatic colour is not stored,
// whether added directly or through a border.
TEST_F(Tables, ColoursKeepTheirFirstPositionsAndShadingsAddTintFirst) {
  AddColor(&kAutomaticColor, b.block);
  EXPECT_EQ(b->colors->GetCount(), 0);
  EXPECT_EQ(FindColor(&kAutomaticColor, b.block), -1);
  AddColor(&kBlackColor, b.block);
  AddColor(&kBlackColor, b.block);
  EXPECT_EQ(b->colors->GetCount(), 1);
  Shading shading = {1020, {0x1111, 0x2222, 0x3333}, {0x4444, 0x5555, 0x6666}};
  AddShadingColors(&shading, b.block);
  EXPECT_EQ(FindColor(&shading.patternTint, b.block), 2);
  EXPECT_EQ(FindColor(&shading.patternFill, b.block), 3);
  Border border = {4, 1, kAutomaticColor, 0};
  AddBorderColor(&border, b.block);
  EXPECT_EQ(b->colors->GetCount(), 3);
  border.borderTint = kWhiteColor;
  AddBorderColor(&border, b.block);
  EXPECT_EQ(FindColor(&kWhiteColor, b.block), 4);
}

// Positions count from 1 here too. A repeated name adds no entry, and "ANN" does not match "Ann",
// unlike font names, which ignore case.
TEST_F(Tables, AuthorsCompareExactly) {
  AddAuthor("Ann", b.block);
  AddAuthor("Ann", b.block);
  AddAuthor("Bob", b.block);
  EXPECT_EQ(FindAuthor("Ann", b.block), 1);
  EXPECT_EQ(FindAuthor("Bob", b.block), 2);
  EXPECT_EQ(FindAuthor("ANN", b.block), -1);
  EXPECT_EQ(b->authors->GetCount(), 2);
}

TEST_F(Tables, FontNamesAreFoundIgnoringCaseOrAdded) {
  int16_t arial = FontIdByName("Arial", b.block);
  // Fonts in the table have positive ids; negative ones stand for theme fonts.
  EXPECT_GE(arial, 1);
  EXPECT_EQ(FontIdByName("Arial", b.block), arial);
  EXPECT_EQ(FontIdByName("ARIAL", b.block), arial);
  EXPECT_EQ(b->fonts->GetCount(), 1);

  int16_t other = FontIdByName("Gill Sans", b.block);
  EXPECT_NE(other, arial);
  Font* font = FontById(other, b.block);
  ASSERT_NE(font, nullptr);
  // Only the id, the name and the next RTF number are set.
  Font expected;
  // The expected font needs zeroed padding and a zeroed tail behind the name, since the whole
  // record is compared as bytes.
  std::memset(&expected, 0, sizeof expected);
  expected.fontUniqueID = other;
  expected.fontRTFNumber = 1;
  std::strcpy(expected.fontPCName, "Gill Sans");
  EXPECT_EQ(std::memcmp(font, &expected, sizeof expected), 0);

  RenumberFonts(b.block);
  EXPECT_EQ(FontById(arial, b.block)->fontRTFNumber, 0);
  EXPECT_EQ(FontById(other, b.block)->fontRTFNumber, 1);
}

TEST_F(Tables, AFontAddedByNameIsNumberedAfterTheHighest) {
  Font font;
  std::memset(&font, 0, sizeof font);
  for (const char* name : {"Arial", "Courier", "Times"}) {
    std::strcpy(font.fontPCName, name);
    AddFont(&font, b.block);
  }
  // Renumbering follows table order and gives 0, 1 and 2. The highest is then 2, so Symbol gets 3
  // and Wingdings 4.
  RenumberFonts(b.block);
  int16_t symbol = FontIdByName("Symbol", b.block);
  EXPECT_EQ(FontById(symbol, b.block)->fontRTFNumber, 3);
  int16_t wingdings = FontIdByName("Wingdings", b.block);
  EXPECT_EQ(FontById(wingdings, b.block)->fontRTFNumber, 4);
  // A name found adds nothing and renumbers nothing.
  EXPECT_EQ(FontIdByName("symbol", b.block), symbol);
  EXPECT_EQ(FontById(symbol, b.block)->fontRTFNumber, 3);
  EXPECT_EQ(b->fonts->GetCount(), 5);
}

TEST_F(Tables, ANameLongerThanTheFieldIsCutToIt) {
  std::string longName(300, 'F');
  int16_t id = FontIdByName(longName.c_str(), b.block);
  Font* font = FontById(id, b.block);
  ASSERT_NE(font, nullptr);
  // The field keeps 255 characters and the terminator.
  EXPECT_EQ(std::strlen(font->fontPCName), 255u);
  EXPECT_EQ(std::string(font->fontPCName), longName.substr(0, 255));
  // The lookup has to cut the name in the same way. Comparing all 300 characters with the stored
  // 255 would find no match and add a second font.
  EXPECT_EQ(FontIdByName(longName.c_str(), b.block), id);
  EXPECT_EQ(b->fonts->GetCount(), 1);
}

TEST_F(Tables, ThemeFontNamesWithoutTypefacesGiveTheirIds) {
  struct Case {
    const char* name;
    int16_t id;
  } cases[] = {{"majorAscii", -99},  {"majorHAnsi", -98},    {"majorBidi", -97},      {"majorEastAsia", -96},
               {"minorAscii", -95},  {"minorHAnsi", -94},    {"minorBidi", -93},      {"minorEastAsia", -92},
               {"Minor-HAnsi", -94}, {"MAJOREASTASIA", -96}, {"major-east-asia", -96}};
  // Case and a single hyphen between the words make no difference. With no typeface in the theme,
  // the name yields its fixed negative id and the font table stays empty.
  for (const Case& c : cases) EXPECT_EQ(FontIdByName(c.name, b.block), c.id) << c.name;
  EXPECT_EQ(b->fonts->GetCount(), 0);
  EXPECT_EQ(FontById(-94, b.block), nullptr);
  // Near misses are plain names.
  EXPECT_GE(FontIdByName("minorHAnsi2", b.block), 1);
  // A doubled hyphen is not skipped, so this becomes an ordinary font.
  EXPECT_GE(FontIdByName("minor--HAnsi", b.block), 1);
  EXPECT_EQ(b->fonts->GetCount(), 2);
}

TEST_F(Tables, ThemeFontNamesResolveToTheFontOfTheTypeface) {
  b->theme->fMinorFonts->fLatin = DuplicateString("Calibri");
  // The theme name leads to the typeface "Calibri", which is then looked up as a font name and
  // added. The id returned is that of the Calibri font and not -94.
  int16_t calibri = FontIdByName("minorHAnsi", b.block);
  EXPECT_GE(calibri, 1);
  ASSERT_NE(FontById(calibri, b.block), nullptr);
  EXPECT_STREQ(FontById(calibri, b.block)->fontPCName, "Calibri");
  // minorAscii shares the Latin typeface with minorHAnsi, so it finds the font already added.
  EXPECT_EQ(FontIdByName("minorAscii", b.block), calibri);
  EXPECT_EQ(FontIdByName("calibri", b.block), calibri);
  EXPECT_EQ(b->fonts->GetCount(), 1);
  // Only the minor fonts were given a typeface; the major ones still yield their fixed id.
  EXPECT_EQ(FontIdByName("majorHAnsi", b.block), -98);
}

TEST_F(Tables, AFontNamedLikeAThemeFontIsFoundFirst) {
  b->theme->fMinorFonts->fLatin = DuplicateString("Calibri");
  Font font;
  std::memset(&font, 0, sizeof font);
  std::strcpy(font.fontPCName, "minorHAnsi");
  int16_t id = AddFont(&font, b.block);
  // The table is searched before the name is tried as a theme font. Otherwise this would resolve
  // to Calibri and add a second font.
  EXPECT_EQ(FontIdByName("MINORHANSI", b.block), id);
  EXPECT_EQ(b->fonts->GetCount(), 1);
}

// A typeface that names a theme font again is taken as a plain name.
TEST_F(Tables, ATypefaceNamingAThemeFontIsNotResolvedAgain) {
  b->theme->fMajorFonts->fLatin = DuplicateString("majorAscii");
  // The name resolves once, to the typeface "majorAscii", which is added as a font. Resolving that
  // again would lead back to the same typeface without end, or give -99.
  int16_t id = FontIdByName("majorAscii", b.block);
  EXPECT_GE(id, 1);
  ASSERT_NE(FontById(id, b.block), nullptr);
  EXPECT_STREQ(FontById(id, b.block)->fontPCName, "majorAscii");
  EXPECT_EQ(FontIdByName("majorHAnsi", b.block), id);
  EXPECT_EQ(b->fonts->GetCount(), 1);
}

TEST_F(Tables, AddFontAlwaysAppends) {
  Font font;
  std::memset(&font, 0, sizeof font);
  std::strcpy(font.fontPCName, "Arial");
  font.fontCharset = 238;
  int16_t first = AddFont(&font, b.block);
  int16_t second = AddFont(&font, b.block);
  EXPECT_NE(first, second);
  EXPECT_EQ(b->fonts->GetCount(), 2);
  EXPECT_EQ(FontById(second, b.block)->fontCharset, 238);
  // With two fonts of the same name, the lookup returns the one added first.
  EXPECT_EQ(FontIdByName("Arial", b.block), first);
}

}  // namespace

namespace {

// After the conversion text points to code page bytes despite its UniChar type, and textLength
// counts those bytes, not units.
std::string RunBytes(const ParamBlock* block) {
  return std::string(reinterpret_cast<const char*>(block->text), size_t(block->textLength));
}

// Sets the block's run to text under the given language and converts it.
void Encode(ParamBlock* block, const std::u16string& text, int16_t language) {
  // The array is static because the block keeps pointing to it after Encode returns. The text must
  // fit into kRunTextUnits units.
  static UniChar units[kRunTextUnits];
  std::memcpy(units, text.data(), text.size() * sizeof(UniChar));
  block->text = units;
  block->textLength = int32_t(text.size());
  block->form.txtHint = 0;
  block->form.txtLangVal = language;
  EncodeRunText(block);
}

TEST(EncodeRunText, ConvertsToTheCodePageOfTheRunsLanguage) {
  // The byte count can differ from the unit count: one Japanese unit becomes two bytes, while a
  // surrogate pair, two units, becomes a single question mark.
  struct Case {
    const char* label;
    std::u16string text;
    int16_t language;
    std::string bytes;
  } cases[] = {
      {"western", u"caf\u00e9", 0, "caf\xe9"},
      {"cyrillic", u"\u042f", 0x419, "\xdf"},
      {"greek", u"\u03b1", 0x408, "\xe1"},
      {"japanese", u"\u3042", 0x411, "\x82\xa0"},
      {"character the code page lacks", u"a\u042fb", 0, "a?b"},
      {"surrogate pair the code page lacks", u"x\U0001F600y", 0, "x?y"},
      {"empty", u"", 0, ""},
  };
  for (const Case& c : cases) {
    Block b;
    InitParamBlock(nullptr, b.block);
    Encode(b.block, c.text, c.language);
    // The result lies in the shared gRunTextBuffer, so the next conversion overwrites it.
    EXPECT_EQ(b->text, gRunTextBuffer) << c.label;
    EXPECT_EQ(RunBytes(b.block), c.bytes) << c.label;
    EXPECT_EQ(b->textEncoding, kUTF16Encoding) << c.label;  // left as it was
  }
}

TEST(EncodeRunText, ALongDoubleByteRunComesThroughWhole) {
  Block b;
  InitParamBlock(nullptr, b.block);
  Encode(b.block, std::u16string(20000, u'\u3042'), 0x411);
  // The 20000 units become two bytes each. The last pair, at offset 39998, shows that the end was
  // not cut off.
  ASSERT_EQ(b->textLength, 40000);
  EXPECT_EQ(RunBytes(b.block).substr(39998), "\x82\xa0");
}

TEST(EncodeRunText, ARunAlreadyInTheBufferConvertsFromACopy) {
  Block b;
  InitParamBlock(nullptr, b.block);
  const std::u16string text = u"abc\u00e9";
  // The source is placed in the very buffer that receives the result. Without a copy, the
  // conversion would write over its own input.
  std::memcpy(gRunTextBuffer, text.data(), text.size() * sizeof(UniChar));
  b->text = gRunTextBuffer;
  b->textLength = int32_t(text.size());
  b->form.txtHint = 0;
  b->form.txtLangVal = 0;
  EncodeRunText(b.block);
  EXPECT_EQ(RunBytes(b.block), "abc\xe9");
}

TEST(EncodeRunText, AMissingTextLeavesTheRunAsItWas) {
  Block b;
  InitParamBlock(nullptr, b.block);
  b->text = nullptr;
  // A length other than 0 shows that the run is left alone and not reset to empty.
  b->textLength = 5;
  EncodeRunText(b.block);
  EXPECT_EQ(b->text, nullptr);
  EXPECT_EQ(b->textLength, 5);
}

}  // namespace
