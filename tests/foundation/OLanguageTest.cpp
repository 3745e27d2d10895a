// The language tables: small tables written by the tests into a program
// folder of their own, then a few facts of the tables that ship beside the
// test program.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OLanguage.h"
#include "foundation/OTrees.h"
#include "foundation/OXmlErrors.h"
#include "foundation/OrvexFolders.h"
#include "platform/kernel.h"
#include "tests/support/TempHome.h"

namespace {

uint32_t Code(const char* text) { return MakeScriptCode(text); }

// Points the program's folder at a folder of the test's own for its lifetime.
class ProgramFolderScope {
 public:
  explicit ProgramFolderScope(const std::string& folder) {
    std::strcpy(fSaved, gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", folder.c_str());
  }
  ~ProgramFolderScope() { std::strcpy(gProgramFolder, fSaved); }

 private:
  char fSaved[sizeof gProgramFolder];
};

const char kLanguages[] =
    "# Languages of the tests\n"
    " [Cyrl] a script line before any language\n"
    "[en] English 1033\n"
    " [Latn] Latin\n"
    "[EN] English again 9999\n"
    " [Grek] Greek\n"
    "[ja] Japanese 1041\n"
    " [Jpan] Japanese written with Han, Hiragana and Katakana\n"
    "# a comment between script lines\n"
    " [Hira] Hiragana\n"
    "[nid] No Id Language\n"
    "[bare]\n"
    "[broken Broken 7\n"
    " [Arab] Arabic\n"
    "[fifth] Fifth 2\n"
    " [Aaaa] A\n"
    " [Bbbb] B\n"
    " [Cccc] C\n"
    " [Dddd] D\n"
    " [Eeee] E\n"
    "[gap] Gap 3\n"
    " no bracket\n"
    " [Grek] Greek\n"
    "[toolongtag] A name that is much longer than the sixty-three characters its slot holds 4\n"
    "[zh-Hant] Chinese (Traditional) 1028\n"
    "[en-GB] English (United Kingdom) 2057\n"
    " [Brai] Braille\n"
    "[last] Last 5\n"
    "[nolf] Lost 6";

const char kExceptions[] =
    "# Exceptions of the tests\n"
    "0416 CYRILLIC CAPITAL LETTER ZHE; 504\n"
    "0417 CYRILLIC CAPITAL LETTER ZE; 0\n"
    "4E2D A HAN CHARACTER OF ITS OWN; 503\n"
    "0416 A LATER LINE FOR THE SAME CHARACTER; 501\n"
    "0041;500\n"
    "0042 NO SEMICOLON 500\n"
    "0100 A NAME LONGER THAN THE SIXTY-THREE CHARACTERS THAT ITS SLOT HOLDS IN THE ENTRY; 501\n"
    "0101 ENDS AT ITS SEMICOLON;\n"
    "0102 LAST; 501";

const char kBlocks[] =
    "# Blocks of the tests\n"
    "0000..007F; Basic Latin; 0\n"
    "0400..04FF; Cyrillic; 502\n"
    "4E00..9FFF; CJK Unified Ideographs; FFFF\n"
    "0370..03FF; Greek and Coptic\n"
    "0E00..0E7F; Thai;\n"
    "0590..05FF; Hebrew; 505\n"
    "0400..0410; A later block with the same first; 506\n"
    "0600 06FF; Arabic without dots; 506\n"
    "0700..077F without semicolon 506\n"
    "0100..017F; A block name longer than the sixty-three characters that its slot holds; 501\n"
    "AC00..D7AF; Hangul Syllables; 422";

class LanguageTablesTest : public ::testing::Test {
 protected:
  LanguageTablesTest() : fFolder(fHome.Join("program")), fScope(fFolder) {
    std::filesystem::create_directories(fFolder);
    Write("Quillbarrow.map", kLanguages, sizeof kLanguages - 1);
    Write("Quillbarrow.exp", kExceptions, sizeof kExceptions - 1);
    Write("Quillbarrow.blk", kBlocks, sizeof kBlocks - 1);
  }
  ~LanguageTablesTest() override { Dispose(&fLanguage); }

  void Write(const char* name, const char* text, size_t length) {
    std::ofstream out(fFolder + "/" + name, std::ios::binary);
    out.write(text, static_cast<std::streamsize>(length));
  }

  CLanguage* Load() {
    if (!fLanguage) fLanguage = new CLanguage();
    return fLanguage;
  }

  // The code that loading raises, or 0.
  int16_t LoadStatus() {
    try {
      Load();
    } catch (const CFail& fail) {
      EXPECT_STREQ(fail.fUnitName, "OLanguage");
      return fail.fCode;
    }
    return 0;
  }

  TempHome fHome;
  std::string fFolder;
  ProgramFolderScope fScope;
  CLanguage* fLanguage = nullptr;
};

TEST_F(LanguageTablesTest, TagsFindTheirLanguage) {
  CLanguage* language = Load();
  EXPECT_EQ(gLanguage, language);

  LanguageEntry* en = language->FindLanguage("en");
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(language->FindLanguage("en-US"), en);
  EXPECT_EQ(language->FindLanguage("EN"), en);
  EXPECT_EQ(language->FindLanguage("eN-gb-oed"), en);
  EXPECT_NE(language->FindLanguage("en-GB"), en);
  EXPECT_STREQ(en->name, "English");  // the later line with the same tag is dropped
  EXPECT_EQ(en->scripts[1].code[0], 0);

  struct Case {
    const char* tag;
    int16_t id;
    const char* script;  // null: a script code of 0
  };
  const Case cases[] = {
      {"en-US", 1033, "Latn"},
      {"EN", 1033, "Latn"},
      {"ja-JP", 1041, "Jpan"},
      {"nid", 0, nullptr},   // a line without an id
      {"bare", 0, nullptr},  // a line without a blank
      {"gap", 3, nullptr},   // its first script line holds no '['
      {"last", 5, nullptr},  // the last language of the table
      {"zh", 1033, "Latn"},  // "zh-Hant" is a tag of its own, never the part of one
      {"zh-Hant", 1028, nullptr},
      // A tag is looked up whole first, and by its language when the whole tag
      // has no entry; the script follows the entry found.
      {"en-GB", 2057, "Brai"},
      {"EN-gb", 2057, "Brai"},
      {"en-AU", 1033, "Latn"},
      {"en-GB-oed", 1033, "Latn"},
      {"qq", 1033, "Latn"},  // unknown
      {"broken", 1033, "Latn"},
      {"nolf", 1033, "Latn"},  // the last line has no line feed
      {"toolongtag", 1033, "Latn"},
      {"toolong", 4, nullptr},  // the tag was cut to its slot
      {"", 1033, "Latn"},
      {"-", 1033, "Latn"},
      {"1041", 1041, "Latn"},  // a number is its own id
      {"2052-x", 2052, "Latn"},
      {"0", 0, "Latn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(language->LanguageId(c.tag), c.id);
    EXPECT_EQ(language->ScriptCode(c.tag), c.script ? Code(c.script) : 0u);
  }
  EXPECT_EQ(language->LanguageId(nullptr), 1033);
  EXPECT_EQ(language->ScriptCode(nullptr), Code("Latn"));
  EXPECT_EQ(Code("Latn") & 0xFF, uint32_t('L'));  // first character, first byte
}

TEST_F(LanguageTablesTest, LinesFillTheirSlots) {
  CLanguage* language = Load();
  LanguageEntry* ja = language->FindLanguage("ja");
  ASSERT_NE(ja, nullptr);
  EXPECT_EQ(ja->id, 0x411);
  EXPECT_STREQ(ja->name, "Japanese");
  EXPECT_STREQ(ja->scripts[0].name,
               std::string("Japanese written with Han, Hiragana and Katakana").substr(0, 23).c_str());
  EXPECT_EQ(MakeScriptCode(ja->scripts[1].code), Code("Hira"));
  EXPECT_STREQ(ja->scripts[1].name, "Hiragana");

  LanguageEntry* nid = language->FindLanguage("nid");
  ASSERT_NE(nid, nullptr);
  EXPECT_STREQ(nid->name, "No Id");

  LanguageEntry* bare = language->FindLanguage("bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_STREQ(bare->name, "");

  // Four script slots; the fifth line is ignored.
  LanguageEntry* fifth = language->FindLanguage("fifth");
  ASSERT_NE(fifth, nullptr);
  const char* codes[] = {"Aaaa", "Bbbb", "Cccc", "Dddd"};
  for (int i = 0; i < kScriptSlots; i++)
    EXPECT_EQ(MakeScriptCode(fifth->scripts[i].code), Code(codes[i])) << i;

  LanguageEntry* gap = language->FindLanguage("gap");
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(MakeScriptCode(gap->scripts[0].code), 0u);
  EXPECT_EQ(MakeScriptCode(gap->scripts[1].code), Code("Grek"));

  LanguageEntry* cut = language->FindLanguage("toolong");
  ASSERT_NE(cut, nullptr);
  EXPECT_STREQ(cut->tag, "toolong");
  EXPECT_EQ(std::strlen(cut->name), size_t(kLanguageNameSize - 1));
  EXPECT_EQ(std::string(cut->name),
            std::string("A name that is much longer than the sixty-three characters its slot holds")
                .substr(0, kLanguageNameSize - 1));

  // A hyphenated tag of the table is found by its whole text ('-' ignored).
  LanguageEntry* hant = language->FindLanguage("zhHant");
  ASSERT_NE(hant, nullptr);
  EXPECT_EQ(hant->id, 1028);

  // Exception and block names are cut to their slots too.
  TreeValue value = 0;
  ASSERT_EQ(language->exceptions->Find(0x100, &value), kTreeDone);
  auto* exception = reinterpret_cast<CharRangeEntry*>(value);
  EXPECT_EQ(std::strlen(exception->name), size_t(kRangeNameSize - 1));
  EXPECT_EQ(exception->first, 0x100u);
  EXPECT_EQ(exception->last, 0x100u);
  ASSERT_EQ(language->blocks->Find(0x150, &value), kTreeDone);
  auto* block = reinterpret_cast<CharRangeEntry*>(value);
  EXPECT_EQ(std::strlen(block->name), size_t(kRangeNameSize - 1));
  EXPECT_EQ(block->first, 0x100u);
  EXPECT_EQ(block->last, 0x17Fu);
  EXPECT_EQ(block->value, 0x501u);

  // A block line with one ';' makes its range known, with no name and value 0.
  ASSERT_EQ(language->blocks->Find(0x391, &value), kTreeDone);
  block = reinterpret_cast<CharRangeEntry*>(value);
  EXPECT_EQ(block->first, 0x370u);
  EXPECT_STREQ(block->name, "");
  EXPECT_EQ(block->value, 0u);
  ASSERT_EQ(language->blocks->Find(0xE01, &value), kTreeDone);
  EXPECT_STREQ(reinterpret_cast<CharRangeEntry*>(value)->name, "Thai");
}

TEST_F(LanguageTablesTest, CharactersTakeTheirEncoding) {
  CLanguage* language = Load();
  struct Case {
    UniChar character;
    int16_t languageId;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {u'A', 0x409, 0x500},    // a block of value 0
      {0x2000, 0x409, 0x500},  // in no block
      {0x0410, 0x409, 0x502},  // the first block of that first stays
      {0x04FF, 0x409, 0x502},
      {0x0416, 0x409, 0x504},  // the exception wins over its block; the first
                               // exception line stays
      {0x0417, 0x409, 0},      // an exception's value, even 0
      {0x4E2D, 0x411, 0x503},  // an exception inside the Han block
      {0x4E00, 0x411, 0x420},  // Han by language
      {0x4E00, 0x404, 0x423},
      {0x4E00, 0x412, 0x422},
      {0x4E00, 0x804, 0x421},
      {0x9FFF, 0x409, 0x420},
      {0x6587, 0, 0x420},
      {0x0391, 0x409, 0x500},  // a block with one ';'
      {0x0E01, 0x409, 0x500},  // an empty value field
      {0x05D0, 0x409, 0x505},
      {0x0650, 0x409, 0x500},  // "0600 06FF" has no '.': not a block
      {0x0710, 0x409, 0x500},  // no ';': not a block
      {0x0041, 0x409, 0x500},  // "0041;500" has no blank: not an exception
      {0x0042, 0x409, 0x500},  // no ';': not an exception
      {0x0101, 0x409, 0},      // the value field begins past the line: 0, not the next line's text
      {0x0102, 0x409, 0x501},  // the last exception line has no line feed: the block's value
      {0xAC00, 0x409, 0x500},  // the last block line has no line feed: in no block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.character) << " " << c.languageId);
    EXPECT_EQ(language->CharEncoding(c.character, c.languageId), c.encoding);
  }
  EXPECT_EQ(language->PlainCharEncoding(0x41), 0);
  EXPECT_EQ(language->ReservedOpA(1, 2), 0);
  EXPECT_EQ(language->ReservedOpB(1, 2, 3, 4), 0);
}

// Units below 0x80 are answered from the tables as last loaded, whichever
// of an exception, a block, the Han block or none holds them.
TEST_F(LanguageTablesTest, UnitsBelow0x80FollowTheTablesLoadedLast) {
  Write("Quillbarrow.exp", "0021 EXCLAMATION MARK; 503\n0022 QUOTATION MARK; 0\n", 50);
  Write("Quillbarrow.blk", "0000..001F; Controls; 0\n0030..0039; Digits; 501\n0041..005A; Capitals; FFFF\n",
        75);
  CLanguage* language = Load();
  struct Case {
    const char* tables;  // the tables loaded when it is asked
    UniChar character;
    int16_t languageId;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"first", u'!', 0x409, 0x503},   // an exception
      {"first", u'"', 0x409, 0},       // an exception of value 0
      {"first", u'\r', 0x409, 0x500},  // a block of value 0
      {"first", u'5', 0x409, 0x501},   // a block
      {"first", u'A', 0x411, 0x420},   // the Han value: by language
      {"first", u'Z', 0x404, 0x423},   //
      {"first", u'a', 0x409, 0x500},   // in no block
      {"first", 0x7F, 0x409, 0x500},   //
      {"first", 0x80, 0x409, 0x500},   // past them, from the trees
      {"blocks again", u'A', 0x411, 0x506},
      {"blocks again", u'!', 0x409, 0x503},
      {"blocks again", 0x7F, 0x409, 0x506},
      {"exceptions again", u'!', 0x409, 0x506},
      {"exceptions again", u'"', 0x409, 0x506},
  };
  std::string loaded = "first";
  for (const Case& c : cases) {
    if (loaded != c.tables) {
      loaded = c.tables;
      if (loaded == "blocks again") {
        Write("Quillbarrow.blk", "0000..007F; All; 506\n", 21);
        language->LoadBlocks();
      } else {
        Write("Quillbarrow.exp", "", 0);
        language->LoadExceptions();
      }
    }
    SCOPED_TRACE(testing::Message() << c.tables << " " << std::hex << int(c.character) << " "
                                    << c.languageId);
    EXPECT_EQ(language->CharEncoding(c.character, c.languageId), c.encoding);
  }
}

TEST_F(LanguageTablesTest, ANulByteEndsTheText) {
  const char blocks[] =
      "0400..04FF; Cyrillic; 502\n\0"
      "0590..05FF; Hebrew; 505\n";
  Write("Quillbarrow.blk", blocks, sizeof blocks - 1);
  CLanguage* language = Load();
  EXPECT_EQ(language->CharEncoding(0x0410, 0x409), 0x502u);
  EXPECT_EQ(language->CharEncoding(0x05D0, 0x409), 0x500u);
}

TEST_F(LanguageTablesTest, EmptyTablesLoad) {
  for (const char* name : {"Quillbarrow.map", "Quillbarrow.exp", "Quillbarrow.blk"}) Write(name, "", 0);
  CLanguage* language = Load();
  EXPECT_EQ(language->FindLanguage("en"), nullptr);
  EXPECT_EQ(language->LanguageId("en"), 1033);
  EXPECT_EQ(language->CharEncoding(0x4E00, 0x411), 0x500u);
}

TEST_F(LanguageTablesTest, EveryTableIsRequired) {
  for (const char* name : {"Quillbarrow.map", "Quillbarrow.exp", "Quillbarrow.blk"}) {
    SCOPED_TRACE(name);
    std::string path = fFolder + "/" + name;
    std::string saved = path + ".saved";
    std::filesystem::rename(path, saved);
    CLanguage* before = gLanguage;
    EXPECT_EQ(LoadStatus(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(fLanguage, nullptr);
    EXPECT_EQ(gLanguage, before);
    std::filesystem::rename(saved, path);
  }
  // A table that cannot be read: a folder in its place.
  std::filesystem::rename(fFolder + "/Quillbarrow.exp", fFolder + "/exp.saved");
  std::filesystem::create_directory(fFolder + "/Quillbarrow.exp");
  EXPECT_NE(LoadStatus(), 0);
  std::filesystem::remove(fFolder + "/Quillbarrow.exp");
  std::filesystem::rename(fFolder + "/exp.saved", fFolder + "/Quillbarrow.exp");
  EXPECT_EQ(LoadStatus(), 0);
}

TEST_F(LanguageTablesTest, CreateLanguageMakesTheGlobal) {
  CLanguage* before = gLanguage;
  CreateLanguage();
  ASSERT_NE(gLanguage, nullptr);
  EXPECT_NE(gLanguage, before);
  EXPECT_EQ(gLanguage->LanguageId("ja"), 0x411);
  CLanguage* made = gLanguage;
  Dispose(&made);
  EXPECT_EQ(gLanguage, nullptr);
}

// The tables the build copies beside this program.
TEST(ShippedLanguageTables, AnswerForCommonCharactersAndTags) {
  char saved[sizeof gProgramFolder];
  std::strcpy(saved, gProgramFolder);
  InitProgramFolder();  // the folder of this test program, as start-up finds the program's
  std::string folder = gProgramFolder;
  CLanguage* language = nullptr;
  try {
    language = new CLanguage();
  } catch (const CFail& fail) {
    ADD_FAILURE() << "the tables beside " << folder << " do not load: " << fail.fCode;
  }
  std::strcpy(gProgramFolder, saved);
  ASSERT_NE(language, nullptr);

  struct CharCase {
    UniChar character;
    int16_t languageId;
    TextEncoding encoding;
  };
  const CharCase characters[] = {
      {u'e', 0x409, 0x500},  {u'é', 0x409, 0x500},  {u'Я', 0x419, 0x502},  {u'α', 0x408, 0x503},
      {u'א', 0x40D, 0x505},  {u'ا', 0x401, 0x506},  {u'ก', 0x41E, 0x41D},  {u'ő', 0x40E, 0x501},
      {u'ğ', 0x41F, 0x504},  {u'あ', 0x411, 0x420}, {u'ア', 0x409, 0x420}, {u'한', 0x412, 0x422},
      {u'中', 0x411, 0x420}, {u'中', 0x404, 0x423}, {u'中', 0x412, 0x422}, {u'中', 0x804, 0x421},
      {u'中', 0x409, 0x420},
  };
  for (const CharCase& c : characters) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.character) << " " << c.languageId);
    EXPECT_EQ(language->CharEncoding(c.character, c.languageId), c.encoding);
  }

  struct TagCase {
    const char* tag;
    int16_t id;
    const char* script;
  };
  const TagCase tags[] = {
      {"en-US", 1033, "Latn"},
      {"EN", 1033, "Latn"},
      {"ja-JP", 0x411, "Jpan"},
      {"ko-KR", 0x412, "Hang"},
      {"zh-CN", 0x804, "Hans"},
      {"ru-RU", 0x419, "Cyrl"},
      {"he-IL", 0x40D, "Hebr"},
      // Regions keep their own ids, and the script and code page follow.
      {"en-GB", 2057, "Latn"},
      {"fr-CA", 3084, "Latn"},
      {"pt-PT", 2070, "Latn"},
      {"es-MX", 2058, "Latn"},
      {"zh-TW", 0x404, "Hant"},
      {"ar-SA", 0x401, "Arab"},
      {"ar", 0x401, "Arab"},
      {"ar-EG", 3073, "Arab"},
      {"de-AT", 3079, "Latn"},
  };
  for (const TagCase& c : tags) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(language->LanguageId(c.tag), c.id);
    EXPECT_EQ(language->ScriptCode(c.tag), Code(c.script));
  }
  // Traditional Chinese text of a zh-TW run takes the traditional code page.
  EXPECT_EQ(language->CharEncoding(u'中', language->LanguageId("zh-TW")), 0x423);
  Dispose(&language);
}

// Every tag of the shipped language table, and the same tag with its case, its
// '-' and its region changed, finds the entry that a search tree filled with
// the table's tags line by line finds (the tree compares as CompareNames
// does and keeps the first line of a tag).
TEST(ShippedLanguageTables, TagsFindWhatATreeOfTheLinesFinds) {
  char saved[sizeof gProgramFolder];
  std::strcpy(saved, gProgramFolder);
  InitProgramFolder();
  std::string folder = gProgramFolder;
  std::strcpy(gProgramFolder, saved);

  struct Line {
    std::string tag;
    std::string rest;  // the name and id as the line gives them
  };
  std::vector<Line> lines;
  CLitTree tree;
  std::ifstream in(folder + "Quillbarrow.map", std::ios::binary);
  ASSERT_TRUE(in.good()) << folder;
  for (std::string text; std::getline(in, text);) {
    if (text.empty() || text[0] != '[') continue;
    const size_t close = text.find(']');
    ASSERT_NE(close, std::string::npos) << text;
    Line line{text.substr(1, close - 1).substr(0, kLanguageTagSize - 1), text.substr(close + 1)};
    tree.Add(line.tag.c_str(), TreeValue(lines.size()));
    lines.push_back(line);
  }
  ASSERT_GT(lines.size(), 1000u);

  ProgramFolderScope scope(folder.substr(0, folder.size() - 1));
  CLanguage* language = new CLanguage();
  ScopeExit release([&] { Dispose(&language); });
  // What the tree gives: the whole tag when it has a '-' and an entry, else its part before the first '-'.
  auto treeLine = [&](const std::string& tag) -> const Line* {
    TreeValue value = 0;
    if (tag.find('-') != std::string::npos && tree.Find(tag.c_str(), &value) == kTreeDone)
      return &lines[value];
    if (tree.Find(tag.substr(0, tag.find('-')).c_str(), &value) == kTreeDone) return &lines[value];
    return nullptr;
  };
  auto entryText = [](const LanguageEntry* entry) {
    std::ostringstream text;
    text << " " << entry->name << " " << entry->id;
    return text.str();
  };
  int found = 0;
  for (const Line& line : lines) {
    std::string upper = line.tag;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string queries[] = {
        line.tag,
        upper,
        line.tag + "-ZZ",
        "-" + line.tag,
        line.tag.substr(0, 1) + "-" + line.tag.substr(1),
        line.tag + "x",
        line.tag.substr(0, line.tag.size() - 1),
        line.tag + "--",
        line.tag.substr(0, 1) + "--" + line.tag.substr(1),
    };
    for (const std::string& query : queries) {
      SCOPED_TRACE(query);
      const Line* expected = treeLine(query);
      const LanguageEntry* entry = language->FindLanguage(query.c_str());
      ASSERT_EQ(entry != nullptr, expected != nullptr);
      if (!entry) continue;
      found++;
      EXPECT_STREQ(entry->tag, expected->tag.c_str());
      EXPECT_EQ(entryText(entry), expected->rest);  // the name and id of that line
    }
  }
  EXPECT_GE(found, int(lines.size()) * 2);
}

}  // namespace
