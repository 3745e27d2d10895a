// The format blocks and the document tables: defaults, change masks, copies,
// equality, PrintTo, colour, author, font and style tables, limits, list levels.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "model/OCommon.h"
#include "model/OPicture.h"

namespace {

// Blocks big enough to matter live on the heap; the record is value-initialised
// garbage first, so that an initialiser is seen to set every byte.
template <typename T>
struct Junk {
  Junk() {
    bytes = static_cast<T*>(NewBlock(sizeof(T), __LINE__, "OCommonTest"));
    std::memset(static_cast<void*>(bytes), 0xA5, sizeof(T));
  }
  ~Junk() { FreeAndNull(&bytes, __LINE__, "OCommonTest"); }
  T* operator->() { return bytes; }
  T* get() { return bytes; }
  T* bytes;
};

int16_t FailCode(void (*raise)(void*), void* block) {
  try {
    raise(block);
  } catch (const CFail& fail) {
    EXPECT_STREQ(fail.fUnitName, "OCommon");
    return fail.fCode;
  }
  return 0;
}

bool AllZero(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; i++)
    if (b[i]) return false;
  return true;
}

TEST(Form, DefaultsAndAnEmptyMask) {
  Junk<Form> f;
  InitForm(f.get());
  EXPECT_EQ(ChangeBitsValue(f.get()), 0u);
  EXPECT_EQ(f->uniqueBits, 0);
  EXPECT_EQ(f->position, 0);
  EXPECT_EQ(f->styleTag, -1);
  EXPECT_EQ(f->txtCode, 0);
  EXPECT_EQ(f->txtLangVal, 1033);
  EXPECT_EQ(f->txtLangEa, 1041);
  EXPECT_EQ(f->txtLangCs, 1037);
  EXPECT_EQ(f->txtHint, 0);
  EXPECT_EQ(f->txtFontAscii, -99);
  EXPECT_EQ(f->txtFontHAnsi, -98);
  EXPECT_EQ(f->txtFontEa, -96);
  EXPECT_EQ(f->txtFontCs, -97);
  EXPECT_EQ(f->txtSize, 100);
  EXPECT_EQ(f->txtSizeCs, 100);
  EXPECT_EQ(f->txtRate, 1000);
  EXPECT_EQ(f->txtFace, 0u);
  EXPECT_TRUE(EqualColors(&f->txtFore, &kBlackColor));
  EXPECT_TRUE(EqualColors(&f->txtBack, &kWhiteColor));
  EXPECT_TRUE(EqualColors(&f->underlineColor, &kBlackColor));
  EXPECT_EQ(f->picData, nullptr);
  Border noBorder = {0, 0, kBlackColor, 0};
  Shading shading = {0, kWhiteColor, kWhiteColor};
  EXPECT_TRUE(EqualBorders(&f->border, &noBorder));
  EXPECT_TRUE(EqualShadings(&f->shading, &shading));
  EXPECT_TRUE(AllZero(&f->revision, sizeof f->revision));
  EXPECT_TRUE(AllZero(&f->field, sizeof f->field));
  EXPECT_TRUE(AllZero(&f->ffData, sizeof f->ffData));
}

// Initialisers set every byte, padding included, so equal blocks compare equal
// byte by byte however dirty their memory was.
TEST(Blocks, InitialisersSetEveryByte) {
  Junk<Form> f;
  Form clean;
  std::memset(&clean, 0, sizeof clean);
  EXPECT_EQ(std::memcmp(InitForm(f.get()), InitForm(&clean), sizeof clean), 0);

  Junk<Rule> r1;
  Rule* r2 = static_cast<Rule*>(NewBlock(sizeof(Rule), __LINE__, "OCommonTest"));
  std::memset(static_cast<void*>(r2), 0, sizeof(Rule));
  EXPECT_EQ(std::memcmp(InitRule(r1.get()), InitRule(r2), sizeof(Rule)), 0);
  // A rule of zeros takes the very same bytes without being cleared again.
  Junk<Rule> r3;
  std::memset(static_cast<void*>(r2), 0, sizeof(Rule));
  EXPECT_EQ(std::memcmp(InitRule(r3.get()), InitClearedRule(r2), sizeof(Rule)), 0);
  FreeAndNull(&r2, __LINE__, "OCommonTest");

  Junk<Page> p;
  Page cleanPage;
  std::memset(&cleanPage, 0, sizeof cleanPage);
  EXPECT_EQ(std::memcmp(InitPage(p.get(), 1), InitPage(&cleanPage, 1), sizeof cleanPage), 0);
}

TEST(Rule, DefaultsMarkOnlyWidowControl) {
  Junk<Rule> r;
  InitRule(r.get());
  EXPECT_EQ(ChangeBitsValue(r.get()), 0x0000000010000000u);
  for (int n = 0; n < 64; n++) EXPECT_EQ(HasParam(r.get(), n), n == 27 ? 1 : 0) << n;
  EXPECT_EQ(r->styleTag, -1);
  EXPECT_EQ(r->keepandPageBreak, 8);
  EXPECT_EQ(r->leading, 240);
  EXPECT_EQ(r->leadingUnit, -1);
  EXPECT_EQ(r->spaceBeforeUnit, -1);
  EXPECT_EQ(r->spaceAfterUnit, -1);
  EXPECT_EQ(r->spaceBefore, 0);
  EXPECT_EQ(r->justification, 0);
  Shading shading = {0, kWhiteColor, kWhiteColor};
  EXPECT_TRUE(EqualShadings(&r->shading, &shading));
  EXPECT_TRUE(AllZero(&r->frame, sizeof r->frame));
  EXPECT_TRUE(AllZero(&r->level, sizeof r->level));
  EXPECT_EQ(r->tabs.count, 0);

  const Rows& rows = r->rows;
  EXPECT_EQ(ChangeBitsValue(&rows), 0u);
  EXPECT_EQ(rows.tblStyleRowBandSize, 1);
  EXPECT_EQ(rows.tblStyleColBandSize, 1);
  EXPECT_EQ(rows.rows, 0);
  EXPECT_EQ(rows.styleTag, 0);
  EXPECT_EQ(rows.tblGrid.numOfColumns, 0);
  EXPECT_TRUE(EqualShadings(&rows.shd, &shading));
  EXPECT_TRUE(EqualShadings(&rows.defaultCell.shd, &shading));
  EXPECT_TRUE(AllZero(&rows.cells, sizeof rows.cells));
}

TEST(Page, DefaultsForEachPaper) {
  struct Case {
    int16_t paper;
    int16_t width, height, margination;
  } cases[] = {
      {2, 12240, 15840, 8640}, {1, 11899, 16838, 8299}, {0, 12240, 15840, 8640}, {-3, 12240, 15840, 8640}};
  for (const Case& c : cases) {
    Junk<Page> p;
    InitPage(p.get(), c.paper);
    SCOPED_TRACE(c.paper);
    EXPECT_EQ(ChangeBitsValue(p.get()), 0u);
    EXPECT_EQ(p->pageWidth, c.width);
    EXPECT_EQ(p->pageHeight, c.height);
    EXPECT_EQ(p->margination, c.margination);
    EXPECT_EQ(p->leftMargin, 1800);
    EXPECT_EQ(p->topMargin, 1440);
    EXPECT_EQ(p->rightMargin, 1800);
    EXPECT_EQ(p->bottomMargin, 1440);
    EXPECT_EQ(p->columns, 1);
    EXPECT_EQ(p->styleTag, 0);
    EXPECT_TRUE(AllZero(&p->columnsDesc, sizeof p->columnsDesc));
    for (const NoteFormat* note : {&p->footnote, &p->endnote}) {
      EXPECT_EQ(note->hasNotes, 0);
      EXPECT_EQ(note->format, 1);
      EXPECT_EQ(note->restartType, 1);
      EXPECT_EQ(note->startAt, 1);
      EXPECT_EQ(note->docPlacement, 0);
      EXPECT_EQ(note->pagePlacement, 1);
      EXPECT_TRUE(AllZero(note->separator, sizeof note->separator));
      EXPECT_TRUE(AllZero(note->separatorContinuous, sizeof note->separatorContinuous));
    }
    LineNumber lines = {0, 1, 1, 0, 0};
    PageNumber pages = {0, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(std::memcmp(&p->lineNumber, &lines, sizeof lines), 0);
    EXPECT_EQ(std::memcmp(&p->pageNumber, &pages, sizeof pages), 0);
    EXPECT_EQ(p->borderType, 0);
    EXPECT_EQ(p->titlePage, 0);
  }
}

TEST(ChangeMask, BitNIsBit7MinusNMod8OfByteNDiv8) {
  struct Case {
    int n;
    int byte;
    uint8_t mask;
  } cases[] = {{0, 0, 0x80},  {7, 0, 0x01},  {8, 1, 0x80}, {11, 1, 0x10},
               {27, 3, 0x10}, {40, 5, 0x80}, {63, 7, 0x01}};
  for (const Case& c : cases) {
    uint8_t mask[8] = {};
    SetParam(mask, c.n);
    for (int i = 0; i < 8; i++)
      EXPECT_EQ(mask[i], i == c.byte ? c.mask : 0) << "bit " << c.n << " byte " << i;
    EXPECT_EQ(HasParam(mask, c.n), 1);
    ClearParam(mask, c.n);
    EXPECT_TRUE(AllZero(mask, 8)) << c.n;
    EXPECT_EQ(HasParam(mask, c.n), 0);
  }
}

TEST(ChangeMask, ReadsAsOneLittleEndianNumber) {
  Form f;
  InitForm(&f);
  SetParam(&f, 0);
  EXPECT_EQ(ChangeBitsValue(&f), 0x80u);
  SetParam(&f, 11);
  EXPECT_EQ(ChangeBitsValue(&f), 4224u);
  uint8_t mask[8] = {};
  SetParam(mask, 8);
  EXPECT_EQ(ChangeBitsValue(mask), 0x8000u);
}

TEST(ChangeMask, BitsOutside0To63RaiseAndChangeNothing) {
  for (int n : {64, -1, 65535, 65536 + 3}) {
    uint8_t mask[16] = {};
    static int bit;
    bit = n;
    EXPECT_EQ(FailCode([](void* m) { SetParam(m, bit); }, mask), kSilentAbort) << n;
    EXPECT_EQ(FailCode([](void* m) { ClearParam(m, bit); }, mask), kSilentAbort) << n;
    EXPECT_EQ(FailCode([](void* m) { HasParam(m, bit); }, mask), kSilentAbort) << n;
    EXPECT_TRUE(AllZero(mask, sizeof mask)) << n;
  }
}

TEST(ChangeMask, RowsMaskIsApartFromTheRulesMask) {
  Rule r;
  InitRule(&r);
  SetParam(&r, 40);
  SetParam(&r.rows, 31);
  EXPECT_EQ(HasParam(&r, 40), 1);
  EXPECT_EQ(HasParam(&r, 31), 0);
  EXPECT_EQ(HasParam(&r.rows, 31), 1);
  EXPECT_EQ(HasParam(&r.rows, 40), 0);
}

// A frame past 16 bits is held to them in proportion, its corner moved only
// as far as keeps its far sides in range; one within them is itself.
TEST(HeldRect, HoldsAFrameInProportionAndItsFarSidesInRange) {
  struct Case {
    const char* what;
    LongRect frame;
    Rect held;
  };
  const Case cases[] = {
      {"within 16 bits", {-100, 200, 14400, 28800}, {-100, 200, 14400, 28800}},
      {"a side of 32767", {0, 0, 100, 32767}, {0, 0, 100, 32767}},
      {"23 by 11.5 inches", {0, 0, 16560, 33120}, {0, 0, 16383, 32767}},
      {"30 by 15 inches", {0, 0, 21600, 43200}, {0, 0, 16383, 32767}},
      {"a tall frame", {0, 0, 65534, 1000}, {0, 0, 32767, 500}},
      {"a far corner moves in", {0, 30000, 1000, 40000}, {0, 22767, 1000, 32767}},
      {"a far negative corner moves in", {-40000, 0, -30000, 10}, {-32768, 0, -22768, 10}},
      {"a frame of negative width", {0, 0, 10, -40000}, {0, 0, 8, -32767}},
  };
  for (const Case& c : cases) {
    const Rect held = HeldRect(c.frame);
    EXPECT_TRUE(EqualRects(&held, &c.held))
        << c.what << ": " << held.top << " " << held.left << " " << held.bottom << " " << held.right;
  }
}

TEST(Copies, CopyEveryByteAndShareThePointers) {
  Junk<Form> src;
  CPicture* picture = new CPicture();
  src->picData = picture;
  Form dst;
  InitForm(&dst);
  EXPECT_EQ(CopyForm(&dst, src.get()), &dst);
  EXPECT_EQ(std::memcmp(&dst, src.get(), sizeof dst), 0);
  EXPECT_EQ(dst.picData, picture);
  ReleaseForm(&dst);
  EXPECT_EQ(dst.picData, nullptr);
  ReleaseForm(&dst);  // nothing left to release

  Junk<Rule> rsrc;
  UniChar text[2] = {'1', '.'};
  rsrc->level.text = text;
  Junk<Rule> rdst;
  EXPECT_EQ(CopyRule(rdst.get(), rsrc.get()), rdst.get());
  EXPECT_EQ(std::memcmp(rdst.get(), rsrc.get(), sizeof(Rule)), 0);
  EXPECT_EQ(rdst->level.text, text);
  InitRule(rdst.get());
  EXPECT_EQ(DuplicateRule(rdst.get(), rsrc.get()), rdst.get());
  EXPECT_EQ(std::memcmp(rdst.get(), rsrc.get(), sizeof(Rule)), 0);
  EXPECT_EQ(ReleaseRule(rdst.get()), rdst.get());
  EXPECT_EQ(rdst->level.text, text);

  Junk<Page> psrc;
  Page pdst;
  InitPage(&pdst, 2);
  CopyPage(&pdst, psrc.get());
  EXPECT_EQ(std::memcmp(&pdst, psrc.get(), sizeof pdst), 0);

  NoteFormat note;
  CopyNoteFormat(&note, &psrc->footnote);
  EXPECT_EQ(std::memcmp(&note, &psrc->footnote, sizeof note), 0);
  Field field;
  CopyField(&field, &src->field);
  EXPECT_TRUE(EqualFields(&field, &src->field));
}

// A Rule of count cells in use, each of them and the head filled from seed;
// past them zeros, as in every Rule.
std::unique_ptr<Rule> RuleOfCells(int16_t count, uint8_t seed) {
  auto rule = std::make_unique<Rule>();
  InitRule(rule.get());
  std::memset(rule->tabs.tab, seed, sizeof rule->tabs.tab);
  rule->rows.rows = count;
  for (int16_t i = 0; i < count && i < kMaxCells; i++)
    std::memset(&rule->rows.cells[i], uint8_t(seed + i), sizeof(Cell));
  return rule;
}

TEST(Copies, CopyRuleOverGivesEveryByteOfCopyRule) {
  const struct {
    int16_t had;
    int16_t copied;
  } cases[] = {{0, 0}, {0, 3}, {3, 0}, {2, 5}, {5, 2}, {65, 1}, {1, 65}, {-4, 2}, {2, -4}, {80, 0}, {0, 80}};
  for (const auto& c : cases) {
    auto src = RuleOfCells(c.copied, 0x21);
    auto dst = RuleOfCells(c.had, 0x52);
    auto whole = std::make_unique<Rule>();
    CopyRule(whole.get(), src.get());
    EXPECT_EQ(CopyRuleOver(dst.get(), src.get()), dst.get());
    EXPECT_EQ(std::memcmp(dst.get(), whole.get(), sizeof(Rule)), 0) << c.had << " " << c.copied;
  }
}

TEST(Copies, CellsPastTheCountAreCleared) {
  const struct {
    int16_t count;
    int16_t upTo;
    int16_t first;  // the first cell cleared
    int16_t end;    // past the last
  } cases[] = {
      {-1, kMaxCells, 0, 65},  {0, kMaxCells, 0, 65},   {1, kMaxCells, 1, 65}, {64, kMaxCells, 64, 65},
      {65, kMaxCells, 65, 65}, {66, kMaxCells, 65, 65}, {2, 5, 2, 5},          {5, 2, 5, 5},
      {-3, 4, 0, 4},           {3, -1, 3, 3},           {3, 90, 3, 65}};
  for (const auto& c : cases) {
    Rows rows;
    std::memset(&rows, 0x5A, sizeof rows);
    rows.rows = c.count;
    ClearCellsPastCount(&rows, c.upTo);
    const Cell zero{};
    for (int16_t i = 0; i < kMaxCells; i++) {
      const Cell& cell = rows.cells[i];
      if (i >= c.first && i < c.end)
        EXPECT_EQ(std::memcmp(&cell, &zero, sizeof cell), 0) << c.count << " " << c.upTo << " " << i;
      else
        EXPECT_EQ(cell.vAlign, 0x5A5A) << c.count << " " << c.upTo << " " << i;
    }
    EXPECT_EQ(rows.rows, c.count);
  }
}

TEST(Equality, RulesCompareAsFarAsTheirCellsInUse) {
  auto a = RuleOfCells(3, 0x21);
  auto b = RuleOfCells(3, 0x21);
  EXPECT_EQ(EqualRules(a.get(), b.get()), 1);
  b->rows.cells[2].vAlign++;  // the last cell in use counts
  EXPECT_EQ(EqualRules(a.get(), b.get()), 0);
  b = RuleOfCells(3, 0x21);
  b->tabs.tab[0].tabIndent++;
  EXPECT_EQ(EqualRules(a.get(), b.get()), 0);
  // Counts that differ, even where one is past the cells or below 0.
  for (int16_t count : {2, 4, 66, -1}) {
    b = RuleOfCells(3, 0x21);
    b->rows.rows = count;
    ClearCellsPastCount(&b->rows);
    EXPECT_EQ(EqualRules(a.get(), b.get()), 0) << count;
    EXPECT_EQ(EqualRules(b.get(), a.get()), 0) << count;
  }
  auto c = RuleOfCells(66, 0x21);
  auto d = RuleOfCells(65, 0x21);
  EXPECT_EQ(EqualRules(c.get(), d.get()), 0);
}

TEST(Equality, ComparesWholeRecords) {
  Field a, b;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  std::strcpy(a.fldData, "PAGE");
  std::strcpy(b.fldData, "PAGE");
  EXPECT_EQ(EqualFields(&a, &b), 1);
  b.fldData[100] = 'x';  // beyond the terminator still counts
  EXPECT_EQ(EqualFields(&a, &b), 0);

  Level la, lb;
  std::memset(&la, 0, sizeof la);
  std::memset(&lb, 0, sizeof lb);
  UniChar t1[1] = {'a'}, t2[1] = {'a'};
  la.text = t1;
  lb.text = t2;
  la.textLength = lb.textLength = 1;
  EXPECT_EQ(EqualLevels(&la, &lb), 0);
  lb.text = t1;
  EXPECT_EQ(EqualLevels(&la, &lb), 1);

  Page p1, p2;
  InitPage(&p1, 2);
  InitPage(&p2, 1);
  EXPECT_EQ(EqualColumns(&p1, &p2), 1);  // the sizes differ, the columns do not
  p2.columnsDesc.columnSpace[11] = 720;
  EXPECT_EQ(EqualColumns(&p1, &p2), 0);

  ColorRGB c1 = {10, 20, 30}, c2 = {10, 20, 31};
  EXPECT_EQ(EqualColors(&c1, &c2), 0);
  EXPECT_EQ(EqualColors(&c1, &c1), 1);
}

TEST(Equality, Strings) {
  struct Case {
    const char* a;
    const char* b;
    int16_t equal;
  } cases[] = {
      {"", "", 1}, {"Arial", "Arial", 1}, {"Arial", "Arial ", 0}, {"Arial", "arial", 0}, {"Ari", "Arial", 0}};
  for (const Case& c : cases) EXPECT_EQ(EqualStrings(c.a, c.b), c.equal) << c.a << "|" << c.b;
}

TEST(Hints, FontAndLanguageInEffect) {
  Form f;
  InitForm(&f);
  f.txtFontAscii = 11;
  f.txtFontHAnsi = 12;
  f.txtFontCs = 13;
  f.txtFontEa = 14;
  f.txtLangVal = 21;
  f.txtLangCs = 23;
  f.txtLangEa = 24;
  struct Case {
    int16_t hint, font, language;
  } cases[] = {{0, 12, 21}, {1, 11, 21}, {2, 12, 21}, {3, 13, 23},
               {4, 14, 24}, {5, 0, 0},   {7, 0, 0},   {-1, 0, 0}};
  for (const Case& c : cases) {
    f.txtHint = c.hint;
    EXPECT_EQ(GetHint(&f), c.hint);
    EXPECT_EQ(GetHintFont(&f), c.font) << c.hint;
    EXPECT_EQ(GetHintLanguage(&f), c.language) << c.hint;
  }
}

TEST(Languages, EncodingOfEachListedLanguage) {
  struct Case {
    int16_t language;
    int32_t encoding;
  } cases[] = {{0x401, 0x506}, {0x402, 0x501}, {0x405, 0x501}, {0x40E, 0x501}, {0x415, 0x501},
               {0x418, 0x501}, {0x41A, 0x501}, {0x41B, 0x501}, {0x81A, 0x501}, {0x404, 0x423},
               {0x408, 0x503}, {0x40D, 0x505}, {0x40F, 0x416}, {0x411, 0x420}, {0x412, 0x422},
               {0x419, 0x502}, {0x41E, 0x41D}, {0x41F, 0x504}, {0x429, 0x8C},  {0x804, 0x421},
               {0x409, 0x500}, {0, 0x500},     {-1, 0x500},    {0x0C04, 0x500}};
  for (const Case& c : cases) EXPECT_EQ(LanguageToEncoding(c.language), c.encoding) << std::hex << c.language;
}

TEST(PrintTo, ShowsOnlyFieldsThatDifferFromTheDefaults) {
  Form f;
  InitForm(&f);
  f.txtSize = 120;
  SetParam(&f, 11);
  std::ostringstream out;
  PrintTo(f, &out);
  EXPECT_NE(out.str().find("11 txtSize=120"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("mask 0x1000"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("styleTag"), std::string::npos) << out.str();

  Page p;
  InitPage(&p, 1);
  std::ostringstream pageOut;
  PrintTo(p, &pageOut);
  EXPECT_EQ(pageOut.str().find("pageWidth"), std::string::npos) << pageOut.str();
  p.columns = 2;
  PrintTo(p, &pageOut);
  EXPECT_NE(pageOut.str().find("10 columns=2"), std::string::npos) << pageOut.str();
}

// --- Tables.

TEST(ColorTable, KeepsTheOrderOfFirstRegistrationWithoutRepeatsOrTheAutomaticColour) {
  CColorArray colors;
  colors.Add(&kAutomaticColor);
  EXPECT_EQ(colors.GetCount(), 0);
  EXPECT_EQ(colors.Find(&kAutomaticColor), -1);
  ColorRGB red = {0xFFFF, 0, 0}, nearRed = {0xFFFE, 0, 0};
  colors.Add(&kBlackColor);
  colors.Add(&red);
  colors.Add(&kBlackColor);
  colors.Add(&nearRed);
  colors.Add(&kAutomaticColor);
  EXPECT_EQ(colors.GetCount(), 3);
  EXPECT_EQ(colors.Find(&kBlackColor), 1);
  EXPECT_EQ(colors.Find(&red), 2);
  EXPECT_EQ(colors.Find(&nearRed), 3);
  EXPECT_EQ(colors.Find(&kWhiteColor), -1);
}

TEST(AuthorTable, ExactNamesOnce) {
  CAuthorArray authors;
  EXPECT_EQ(authors.Get(0), nullptr);
  EXPECT_EQ(authors.Get(1), nullptr);
  authors.Add("Ann Smith");
  authors.Add("Bob");
  authors.Add("Ann Smith");
  EXPECT_EQ(authors.GetCount(), 2);
  EXPECT_EQ(authors.Find("Ann Smith"), 1);
  EXPECT_EQ(authors.Find("Bob"), 2);
  EXPECT_EQ(authors.Find("ann smith"), -1);
  EXPECT_EQ(authors.Find("Ann"), -1);
  EXPECT_STREQ(authors.Get(2), "Bob");
  EXPECT_EQ(authors.Get(0), nullptr);
  EXPECT_EQ(authors.Get(3), nullptr);
  EXPECT_EQ(authors.Get(-1), nullptr);
}

Font NamedFont(const char* name) {
  Font font;
  std::memset(&font, 0, sizeof font);
  std::strcpy(font.fontPCName, name);
  return font;
}

TEST(FontTable, IdsAreUniqueInRangeAndRenumberFollowsTheTableOrder) {
  CFontArray fonts;
  EXPECT_EQ(fonts.Renumber(), 0);
  std::vector<int16_t> ids;
  const char* names[] = {"Arial", "Times New Roman", "Courier"};
  for (const char* name : names) {
    Font font = NamedFont(name);
    font.fontFamily = 2;
    font.fontUniqueID = 7;
    font.fontRTFNumber = 99;
    int16_t id = fonts.Add(&font);
    EXPECT_EQ(font.fontUniqueID, 7);  // the font given is not changed
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 0x7FFF);
    for (int16_t other : ids) EXPECT_NE(id, other);
    ids.push_back(id);
  }
  EXPECT_EQ(fonts.Renumber(), 3);
  for (int i = 0; i < 3; i++) {
    Font* font = fonts.FindById(ids[i]);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->fontPCName, names[i]);
    EXPECT_EQ(font->fontRTFNumber, i);
    EXPECT_EQ(font->fontFamily, 2);
  }
  EXPECT_EQ(fonts.FindByName("ARIAL"), static_cast<uint16_t>(ids[0]));
  EXPECT_EQ(fonts.FindByName("courier"), static_cast<uint16_t>(ids[2]));
  EXPECT_EQ(fonts.FindByName("Helvetica"), 0);
  EXPECT_EQ(fonts.FindById(-94), nullptr);
}

// Fonts put into the table in any way are found, the first of a name or id
// winning, also after fonts were inserted before others, replaced or removed.
TEST(FontTable, LookUpsFollowEveryChangeOfTheTable) {
  CFontArray fonts;
  auto put = [&](int32_t index, const char* name, int16_t id) {
    auto* font = static_cast<Font*>(NewBlock(sizeof(Font), __LINE__, "OCommonTest"));
    ASSERT_NE(font, nullptr);
    *font = NamedFont(name);
    font->fontUniqueID = id;
    fonts.InsertAt(index, &font, 1);
  };
  put(1, "Arial", 10);
  put(2, "Courier", 20);
  EXPECT_EQ(fonts.FindByName("arial"), 10);
  EXPECT_EQ(fonts.FindById(20), fonts.At(2));
  put(3, "ARIAL", 30);  // appended: the first of the name stays
  EXPECT_EQ(fonts.FindByName("Arial"), 10);
  EXPECT_EQ(fonts.FindById(30), fonts.At(3));
  put(1, "arial", 20);  // before the others: it is the first now
  EXPECT_EQ(fonts.FindByName("Arial"), 20);
  EXPECT_EQ(fonts.FindById(20), fonts.At(1));
  EXPECT_STREQ(fonts.FindById(10)->fontPCName, "Arial");
  Font* first = fonts.At(1);
  fonts.RemoveAt(1, 1);
  FreeBlock(first);
  EXPECT_EQ(fonts.FindByName("Arial"), 10);
  EXPECT_STREQ(fonts.FindById(20)->fontPCName, "Courier");
  Font* courier = fonts.At(2);
  Font* replacement = static_cast<Font*>(NewBlock(sizeof(Font), __LINE__, "OCommonTest"));
  ASSERT_NE(replacement, nullptr);
  *replacement = NamedFont("Symbol");
  replacement->fontUniqueID = 40;
  fonts.SetAt(2, &replacement, 1);
  FreeBlock(courier);
  EXPECT_EQ(fonts.FindById(20), nullptr);
  EXPECT_EQ(fonts.FindByName("courier"), 0);
  EXPECT_EQ(fonts.FindByName("SYMBOL"), 40);
}

// Fills the table directly with fonts under the given ids.
void FillFonts(CFontArray* fonts, int16_t skippedId) {
  for (int32_t id = 1; id <= 0x7FFF; id++) {
    if (id == skippedId) continue;
    auto* font = static_cast<Font*>(NewBlock(sizeof(Font), __LINE__, "OCommonTest"));
    ASSERT_NE(font, nullptr);
    std::memset(font, 0, sizeof(Font));
    font->fontUniqueID = static_cast<int16_t>(id);
    fonts->InsertAt(fonts->GetCount() + 1, &font, 1);
  }
}

TEST(FontTable, ACrowdedTableFindsItsLastFreeIdAndAFullOneFails) {
  CFontArray crowded;
  FillFonts(&crowded, 12345);
  Font font = NamedFont("Last");
  EXPECT_EQ(crowded.Add(&font), 12345);
  EXPECT_EQ(crowded.GetCount(), 0x7FFF);

  int16_t code = 0;
  try {
    crowded.Add(&font);
  } catch (const CFail& fail) {
    code = fail.fCode;
  }
  EXPECT_EQ(code, kTableFull);
  EXPECT_EQ(crowded.GetCount(), 0x7FFF);
}

// What the engine's readers append directly and what is removed is followed
// by the look-ups, as what Add appends.
TEST(AuthorAndColorTables, LookUpsFollowEveryChangeOfTheTable) {
  CAuthorArray authors;
  authors.Add("Ann");
  AppendOwnedRecord(&authors, DuplicateString("Bob"));
  AppendOwnedRecord(&authors, DuplicateString("Ann"));  // a stored repeat: the first is found
  EXPECT_EQ(authors.Find("Bob"), 2);
  EXPECT_EQ(authors.Find("Ann"), 1);
  char* first = authors.Get(1);
  authors.RemoveAt(1, 1);
  FreeBlock(first);
  EXPECT_EQ(authors.Find("Bob"), 1);
  EXPECT_EQ(authors.Find("Ann"), 2);
  EXPECT_EQ(authors.Find(nullptr), -1);

  CColorArray colors;
  ColorRGB red = {0xFFFF, 0, 0}, blue = {0, 0, 0xFFFF};
  colors.Add(&red);
  auto* stored = static_cast<ColorRGB*>(NewBlock(sizeof(ColorRGB), __LINE__, "OCommonTest"));
  *stored = blue;
  AppendOwnedRecord(&colors, stored);
  EXPECT_EQ(colors.Find(&blue), 2);
  ColorRGB* head = *static_cast<ColorRGB**>(colors.GetItemPtr(1));
  colors.RemoveAt(1, 1);
  FreeBlock(head);
  EXPECT_EQ(colors.Find(&blue), 1);
  EXPECT_EQ(colors.Find(&red), -1);
}

Style* NewStyle(const char* name) {
  auto* style = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, "OCommonTest"));
  std::memset(static_cast<void*>(style), 0, sizeof(Style));
  InitForm(&style->form);
  InitRule(&style->rule);
  InitPage(&style->page, 2);
  std::strcpy(style->styleName, name);
  return style;
}

// Two records alike byte for byte but for their sub-style pointers.
bool SameBytesButPointers(const Style* a, const Style* b) {
  Style x = *a;
  Style y = *b;
  std::memset(static_cast<void*>(x.subStyles), 0, sizeof x.subStyles);
  std::memset(static_cast<void*>(y.subStyles), 0, sizeof y.subStyles);
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// The leak checker of the sanitizer build sees whether the sub-styles go too.
TEST(StyleTable, OwnsItsStylesWithTheirSubStyles) {
  CStyleArray* styles = new CStyleArray();
  Style* table = NewStyle("Grid");
  table->styleSubCount = 2;
  table->subStyles[0] = NewStyle("firstRow");
  table->subStyles[1] = NewStyle("lastRow");
  styles->Append(NewStyle("Normal"));
  styles->Append(table);
  // A count past the room of the record frees what the record can hold.
  Style* odd = NewStyle("Odd");
  odd->styleSubCount = 40;
  for (int i = 0; i < kMaxSubStyles; i++) odd->subStyles[i] = NewStyle("sub");
  styles->Append(odd);
  EXPECT_EQ(styles->GetCount(), 3);
  EXPECT_STREQ(styles->At(2)->styleName, "Grid");
  Dispose(&styles);
  EXPECT_EQ(styles, nullptr);
}

// The table keeps its records packed: each comes back byte for byte, its
// sub-styles and the bytes next to its runs of zeros included.
TEST(StyleTable, GivesEveryRecordBackAsItWasAppended) {
  std::vector<Style*> kept;
  auto fill = [](Style* style, int seed) {
    auto* bytes = reinterpret_cast<uint8_t*>(style);
    // Lone bytes, short gaps and long runs of zeros, the last byte too.
    for (size_t i = size_t(seed); i < sizeof(Style); i += 1 + (i * 7 + size_t(seed)) % 23)
      bytes[i] = uint8_t(i);
    bytes[sizeof(Style) - 1] = 0xA5;
    style->styleSubCount = 0;
    std::memset(static_cast<void*>(style->subStyles), 0, sizeof style->subStyles);
    // Some cells in use or all of them, and zeros past them, as in every Rule.
    style->rule.rows.rows = int16_t(seed * 20);
    ClearCellsPastCount(&style->rule.rows);
  };
  CStyleArray* styles = new CStyleArray();
  for (int seed = 0; seed < 3; seed++) {
    Style* style = NewStyle(seed == 0 ? "Empty" : "Filled");
    if (seed > 0) fill(style, seed);
    if (seed == 1) {
      style->styleSubCount = 2;
      style->subStyles[1] = NewStyle("lastCol");  // slot 0 stays empty
      fill(style->subStyles[1], 6);
    }
    if (seed == 2) {
      style->styleSubCount = 3;
      style->subStyles[0] = NewStyle("firstRow");
      fill(style->subStyles[0], 5);
      style->subStyles[2] = NewStyle("lastRow");  // slot 1 stays empty
    }
    Style* copy = NewStyle("");
    *copy = *style;
    for (int s = 0; s < kMaxSubStyles; s++) {
      if (!style->subStyles[s]) continue;
      copy->subStyles[s] = NewStyle("");
      *copy->subStyles[s] = *style->subStyles[s];
    }
    kept.push_back(copy);
    styles->Append(style);
  }
  ASSERT_EQ(styles->GetCount(), 3);
  // Each order in which one record follows another, the same one again too,
  // with its sub-styles or without, one way after the other.
  struct Read {
    int32_t index;
    bool whole;
  };
  const Read reads[] = {{3, true},  {2, true}, {1, true},  {3, true},  {1, true},  {2, true},
                        {2, true},  {3, true}, {2, false}, {2, true},  {3, false}, {3, false},
                        {1, false}, {3, true}, {3, false}, {2, false}, {1, true},  {2, true}};
  for (const Read& read : reads) {
    const int32_t i = read.index;
    SCOPED_TRACE(testing::Message() << i << (read.whole ? " whole" : " alone"));
    const Style* back = read.whole ? styles->At(i) : styles->AtWithoutSubStyles(i);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SameBytesButPointers(back, kept[size_t(i - 1)]));
    for (int s = 0; s < kMaxSubStyles; s++) {
      const Style* expected = read.whole ? kept[size_t(i - 1)]->subStyles[s] : nullptr;
      ASSERT_EQ(back->subStyles[s] == nullptr, expected == nullptr) << s;
      if (expected) {
        EXPECT_TRUE(SameBytesButPointers(back->subStyles[s], expected)) << s;
      }
    }
  }
  EXPECT_EQ(styles->At(0), nullptr);
  EXPECT_EQ(styles->At(4), nullptr);
  EXPECT_EQ(styles->AtWithoutSubStyles(0), nullptr);
  EXPECT_EQ(styles->AtWithoutSubStyles(4), nullptr);
  Dispose(&styles);
  for (Style* style : kept) FreeStyle(style);
}

// The bytes that end a record before its sub-style pointers, each alone or
// after a short gap, come back as they were appended.
TEST(StyleTable, KeepsTheBytesNextToItsSubStylePointers) {
  constexpr size_t kHeld = offsetof(Style, subStyles);
  struct Case {
    size_t before;  // the byte's distance before the pointers
    size_t gap;     // zeros between it and the byte before it, 0 for none
  };
  const Case cases[] = {{1, 0}, {2, 0}, {7, 0}, {8, 0}, {9, 0}, {1, 3}, {1, 7}, {1, 8}, {3, 9}, {8, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " before, gap " << c.gap);
    Style* style = NewStyle("");
    std::memset(static_cast<void*>(style), 0, sizeof(Style));
    auto* bytes = reinterpret_cast<uint8_t*>(style);
    bytes[kHeld - c.before] = 0x5A;
    if (c.gap) bytes[kHeld - c.before - c.gap - 1] = 0x3C;
    Style expected = *style;
    CStyleArray* styles = new CStyleArray();
    styles->Append(style);
    const Style* back = styles->At(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back, &expected, sizeof(Style)), 0);
    Dispose(&styles);
  }
}

// A record's cells in use come back as they were; those past the count,
// which no Rule holds but as zeros, are not read and come back as zeros.
TEST(StyleTable, GivesTheCellsInUseBackAndZerosPastThem) {
  for (int16_t count : {0, 1, 30, int(kMaxCells), -4, kMaxCells + 5}) {
    SCOPED_TRACE(count);
    Style* style = NewStyle("Grid");
    style->rule.rows.rows = count;
    for (int16_t i = 0; i < kMaxCells; i++) std::memset(&style->rule.rows.cells[i], 0x40 + i, sizeof(Cell));
    Style expected = *style;
    ClearCellsPastCount(&expected.rule.rows);
    CStyleArray* styles = new CStyleArray();
    styles->Append(style);
    const Style* back = styles->At(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back, &expected, sizeof(Style)), 0);
    Dispose(&styles);
  }
}

// A record appended and cleared, then filled again for the next entry, packs
// as a new record would: a record with more cells, sub-styles or bytes up to
// its sub-style pointers before one with fewer leaves nothing behind.
TEST(StyleTable, AppendAndClearLeavesZerosAndPacksAsAppendDoes) {
  constexpr size_t kHeld = offsetof(Style, subStyles);
  struct Case {
    const char* name;
    int16_t cells;     // rows.rows, each cell in use nonzero
    int16_t subCount;  // sub-styles made, each with bytes of its own
    bool lastHeld;     // the byte before the sub-style pointers set
  };
  const Case cases[] = {{"wide", kMaxCells, 3, true},
                        {"narrow", 2, 0, false},
                        {"plain", 0, 1, false},
                        {"two", 1, 2, true},
                        {"none", 0, 0, false}};
  auto* zeros = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, "OCommonTest"));
  std::memset(static_cast<void*>(zeros), 0, sizeof(Style));
  // The case's record filled into a record of zeros, its sub-styles made by
  // make, a sub-style of its own in the first.
  auto fillInto = [&](Style* style, const Case& c, const std::function<Style*()>& make) {
    InitForm(&style->form);
    InitRule(&style->rule);
    InitPage(&style->page, 2);
    std::strcpy(style->styleName, c.name);
    style->rule.rows.rows = c.cells;
    for (int16_t i = 0; i < c.cells; i++) style->rule.rows.cells[i].tcW.w = int32_t(100 + i);
    if (c.lastHeld) reinterpret_cast<uint8_t*>(style)[kHeld - 1] = 0x5A;
    style->styleSubCount = c.subCount;
    for (int16_t s = 0; s < c.subCount; s++) {
      Style* sub = make();
      ASSERT_NE(sub, nullptr);
      EXPECT_EQ(std::memcmp(sub, zeros, sizeof(Style)), 0) << s;
      style->subStyles[s] = sub;
      InitRule(&sub->rule);
      sub->rule.rows.rows = int16_t(c.cells / 2);
      for (int16_t i = 0; i < c.cells / 2; i++) sub->rule.rows.cells[i].gridSpan = int16_t(i + 1);
      sub->styleIndx = s + 7;
      if (s == 0) {
        sub->styleSubCount = 1;
        sub->subStyles[0] = make();
        ASSERT_NE(sub->subStyles[0], nullptr);
        std::strcpy(sub->subStyles[0]->styleName, c.name);
      }
    }
  };
  Style* reused = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, "OCommonTest"));
  std::memset(static_cast<void*>(reused), 0, sizeof(Style));
  CStyleArray* cleared = new CStyleArray();
  CStyleArray* appended = new CStyleArray();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fillInto(reused, c, [&] { return cleared->TakeCleared(); });
    cleared->AppendAndClear(reused);
    EXPECT_EQ(std::memcmp(reused, zeros, sizeof(Style)), 0);
    Style* fresh = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, "OCommonTest"));
    std::memset(static_cast<void*>(fresh), 0, sizeof(Style));
    fillInto(fresh, c, [] {
      auto* sub = static_cast<Style*>(NewBlock(sizeof(Style), __LINE__, "OCommonTest"));
      std::memset(static_cast<void*>(sub), 0, sizeof(Style));
      return sub;
    });
    appended->Append(fresh);
  }
  ASSERT_EQ(cleared->GetCount(), appended->GetCount());
  for (int32_t i = 1; i <= cleared->GetCount(); i++) {
    SCOPED_TRACE(i);
    // Each record of the tree, depth first.
    std::vector<Style> expectedTree;
    std::function<void(const Style*, std::vector<Style>*)> flatten = [&](const Style* style,
                                                                         std::vector<Style>* out) {
      out->push_back(*style);
      for (int16_t s = 0; s < style->styleSubCount; s++) {
        if (style->subStyles[s]) flatten(style->subStyles[s], out);
      }
    };
    flatten(appended->At(i), &expectedTree);
    std::vector<Style> backTree;
    flatten(cleared->At(i), &backTree);
    ASSERT_EQ(backTree.size(), expectedTree.size());
    for (size_t r = 0; r < backTree.size(); r++)
      EXPECT_TRUE(SameBytesButPointers(&backTree[r], &expectedTree[r])) << r;
  }
  Dispose(&cleared);
  Dispose(&appended);
  FreeStyle(reused);
  FreeAndNull(&zeros, __LINE__, "OCommonTest");
}

// Every table holds at most 32767 entries, the most the intermediate
// document's tables can: one more is refused as a damaged document is, and
// an entry that is present already still passes.
TEST(DocumentTables, StopAtTheirLimit) {
  struct Case {
    const char* name;
    std::function<void(int32_t)> add;  // adds the entry of that number
    std::function<int32_t()> count;
    bool repeats;  // an entry present already is not added again
  };
  CAuthorArray authors;
  CColorArray colors;
  CFontArray fonts;
  CStyleArray* styles = new CStyleArray();
  const Case cases[] = {
      {"authors", [&](int32_t i) { authors.Add(("A" + std::to_string(i)).c_str()); },
       [&] { return authors.GetCount(); }, true},
      {"colours",
       [&](int32_t i) {
         ColorRGB color = {uint16_t(i), 1, 2};
         colors.Add(&color);
       },
       [&] { return colors.GetCount(); }, true},
      {"fonts",
       [&](int32_t i) {
         Font font = NamedFont(("F" + std::to_string(i)).c_str());
         fonts.Add(&font);
       },
       [&] { return fonts.GetCount(); }, false},
      {"styles", [&](int32_t) { styles->Append(NewStyle("S")); }, [&] { return styles->GetCount(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t i = 1; i <= kMaxTableEntries; i++) c.add(i);
    ASSERT_EQ(c.count(), kMaxTableEntries);
    if (c.repeats) {
      EXPECT_NO_THROW(c.add(7));
    }
    int16_t code = 0;
    try {
      c.add(kMaxTableEntries + 1);
    } catch (const CFail& fail) {
      code = fail.fCode;
    }
    EXPECT_EQ(code, kTableFull);
    EXPECT_EQ(c.count(), kMaxTableEntries);
  }
  Dispose(&styles);
}

// --- Pictures: the object as far as the blocks need it.

TEST(Picture, StartsEmptyAndReleasesWhatItOwns) {
  CPicture* picture = new CPicture();
  EXPECT_EQ(picture->fName, nullptr);
  EXPECT_EQ(picture->fFlag, 0);
  EXPECT_EQ(picture->fType, 0);
  EXPECT_TRUE(AllZero(&picture->fRect, sizeof(Rect)));
  EXPECT_TRUE(AllZero(&picture->fOriginalRect, sizeof(LongRect)));
  EXPECT_TRUE(AllZero(&picture->fCropRect, sizeof(Rect)));
  EXPECT_EQ(picture->fPictureLength, 0);
  EXPECT_EQ(picture->fRTFLength, 0);
  EXPECT_EQ(picture->fPictureData, nullptr);
  EXPECT_EQ(picture->fRTFData, nullptr);
  picture->fName = DuplicateString("_x0000_i1025");
  picture->fPictureData = static_cast<uint8_t*>(NewBlock(100, __LINE__, "OCommonTest"));
  picture->fPictureLength = 100;
  picture->fRTFData = DuplicateString("{\\shp}");
  picture->fRTFLength = 6;
  picture->fFlag = 1;
  Form f;
  InitForm(&f);
  f.picData = picture;
  ReleaseForm(&f);
  EXPECT_EQ(f.picData, nullptr);
}

// A level is a record of its own once it is given; one never given, or a
// place outside 0..8, reads as a cleared record, and Free leaves none held.
TEST(ListLevels, HoldOnlyTheGivenLevels) {
  ListLevels levels;
  std::memset(static_cast<void*>(&levels), 0, sizeof levels);
  const ListLevel cleared{};
  for (int32_t j : {-1, 0, 4, 8, 9, 40000}) {
    EXPECT_EQ(levels.Held(j), nullptr) << j;
    EXPECT_EQ(std::memcmp(&levels[j], &cleared, sizeof cleared), 0) << j;
  }
  ListLevel& given = levels.Edit(4);
  EXPECT_EQ(std::memcmp(&given, &cleared, sizeof cleared), 0);
  given.levelNfc = 23;
  given.levelText = static_cast<UniChar*>(NewBlock(4, __LINE__, "OCommonTest"));
  given.levelTextLength = 2;
  EXPECT_EQ(&levels.Edit(4), &given);
  EXPECT_EQ(levels.Held(4), &given);
  EXPECT_EQ(levels[4].levelNfc, 23);
  EXPECT_EQ(levels.Held(3), nullptr);
  // Outside 0..8 nothing is made.
  EXPECT_EQ(FailCode([](void* l) { static_cast<ListLevels*>(l)->Edit(-1); }, &levels), kInvalid);
  EXPECT_EQ(FailCode([](void* l) { static_cast<ListLevels*>(l)->Edit(kListLevels); }, &levels), kInvalid);
  // A level that holds nothing is dropped; one that holds anything stays.
  levels.Edit(0);
  levels.DropIfCleared(0);
  levels.DropIfCleared(4);
  levels.DropIfCleared(9);
  EXPECT_EQ(levels.Held(0), nullptr);
  EXPECT_EQ(levels.Held(4), &given);
  levels.Free();
  for (int32_t j = 0; j < kListLevels; j++) EXPECT_EQ(levels.Held(j), nullptr) << j;
  levels.Free();
}

// A level of three lists, given a text of its own and ids of the three
// formats; the rest as the caller sets it.
struct ThreeLists {
  ThreeLists() {
    std::memset(static_cast<void*>(lists), 0, sizeof lists);
    for (int32_t k = 0; k < 3; k++) {
      ListLevel& level = lists[k].Edit(2);
      level.levelNfc = 4;
      level.levelStyle.rule.indentLeft = 720;
      level.levelStyle.form.uniqueBits = 100 + k;
      level.levelStyle.rule.uniqueBits = 200 + k;
      level.levelStyle.page.uniqueBits = 300 + k;
      SetText(&level, u"%3.");
    }
  }
  ~ThreeLists() {
    for (ListLevels& levels : lists) levels.Free();
  }
  static void SetText(ListLevel* level, const std::u16string& text) {
    FreeAndNull(&level->levelText, __LINE__, "OCommonTest");
    level->levelText = static_cast<UniChar*>(NewBlock(text.size() * 2, __LINE__, "OCommonTest"));
    std::memcpy(level->levelText, text.data(), text.size() * 2);
    level->levelTextLength = uint32_t(text.size());
  }
  ListLevels lists[3];
};

// Levels of other lists alike in everything but their formats' ids share the
// first one's record; a level that differs in a field or in its text keeps its
// own. Each list frees its hold, and the record goes with the last (the
// sanitizer build sees a record or text freed twice or left behind).
TEST(LevelPool, AlikeLevelsOfOtherListsShareOneRecord) {
  ThreeLists three;
  ListLevel& other = three.lists[2].Edit(2);
  ThreeLists::SetText(&other, u"%3)");
  {
    CLevelPool pool;
    for (ListLevels& levels : three.lists) pool.Share(&levels, 2);
    // Nothing is held at 5: nothing to share.
    pool.Share(&three.lists[0], 5);
  }
  EXPECT_EQ(three.lists[1].Held(2), three.lists[0].Held(2));
  EXPECT_EQ(three.lists[1][2].levelStyle.rule.uniqueBits, 200);
  EXPECT_NE(three.lists[2].Held(2), three.lists[0].Held(2));
  EXPECT_EQ(std::u16string(three.lists[2][2].levelText, 3), u"%3)");
  EXPECT_EQ(three.lists[0].Held(5), nullptr);
  // The first list lets go; the second still has the level whole.
  three.lists[0].Free();
  ASSERT_NE(three.lists[1].Held(2), nullptr);
  EXPECT_EQ(std::u16string(three.lists[1][2].levelText, 3), u"%3.");
  EXPECT_EQ(three.lists[1][2].levelStyle.rule.indentLeft, 720);
}

// A field that differs keeps a level apart as well as its text.
TEST(LevelPool, ALevelThatDiffersInAFieldKeepsItsOwnRecord) {
  ThreeLists three;
  three.lists[1].Edit(2).levelStyle.rule.indentLeft = 1440;
  three.lists[2].Edit(2).levelStyle.form.txtSize = 24;
  CLevelPool pool;
  for (ListLevels& levels : three.lists) pool.Share(&levels, 2);
  EXPECT_NE(three.lists[1].Held(2), three.lists[0].Held(2));
  EXPECT_NE(three.lists[2].Held(2), three.lists[0].Held(2));
  EXPECT_NE(three.lists[2].Held(2), three.lists[1].Held(2));
}

// A shared level edited through one list is copied first, text and all: the
// other list's level is as it was.
TEST(LevelPool, EditingASharedLevelCopiesItFirst) {
  ThreeLists three;
  CLevelPool pool;
  for (ListLevels& levels : three.lists) pool.Share(&levels, 2);
  pool.Clear();
  ASSERT_EQ(three.lists[1].Held(2), three.lists[0].Held(2));
  ListLevel& edited = three.lists[1].Edit(2);
  EXPECT_NE(&edited, three.lists[0].Held(2));
  edited.levelNfc = 9;
  edited.levelText[0] = u'#';
  EXPECT_EQ(three.lists[0][2].levelNfc, 4);
  EXPECT_EQ(std::u16string(three.lists[0][2].levelText, 3), u"%3.");
  EXPECT_EQ(std::u16string(three.lists[1][2].levelText, 3), u"#3.");
  EXPECT_EQ(three.lists[2].Held(2), three.lists[0].Held(2));
  // A level held by one list alone is edited in place.
  EXPECT_EQ(&three.lists[1].Edit(2), &edited);
}

// The pool holds what it was offered: a list freed before the pool goes
// leaves the record to the pool, which frees it last.
TEST(LevelPool, ThePoolHoldsWhatItWasOffered) {
  ThreeLists three;
  CLevelPool pool;
  pool.Share(&three.lists[0], 2);
  const ListLevel* first = three.lists[0].Held(2);
  three.lists[0].Free();
  pool.Share(&three.lists[1], 2);
  EXPECT_EQ(three.lists[1].Held(2), first);
  EXPECT_EQ(std::u16string(three.lists[1][2].levelText, 3), u"%3.");
}

}  // namespace
