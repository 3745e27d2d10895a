// The shipped language tables, as the build copies them beside this program:
// every line in its table's layout, fields within their slots, and a few
// facts that the rest of the program relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

// Slot sizes, terminating NUL included.
const size_t kTagSize = 8, kNameSize = 64, kScriptNameSize = 24, kScriptSlots = 4;

std::string ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

std::string TableText(const char* name) {
  std::string path = ProgramFolder() + "/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path << " is not beside the test program";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines that a reader sees: split at line feeds; a last line without one is not read.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// What every table must be as a file: plain ASCII, no NUL, no CR, ending with a line feed.
void ExpectPlainText(const char* name, const std::string& text) {
  SCOPED_TRACE(name);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << "the last line would be lost";
  for (size_t i = 0; i < text.size(); i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " at offset " << i;
  }
}

uint32_t Hex(const std::string& text) { return static_cast<uint32_t>(std::stoul(text, nullptr, 16)); }

// A case-insensitive key without '-', as the language tree compares tags.
std::string TreeKey(const std::string& tag) {
  std::string key;
  for (char c : tag)
    if (c != '-') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// Depth of the unbalanced binary search tree that adding the keys in their
// order builds, as the program fills its tables.
template <typename Key>
size_t TreeDepth(const std::vector<Key>& keys) {
  struct Node {
    Key key;
    int left = -1, right = -1;
  };
  std::vector<Node> nodes;
  size_t depth = 0;
  for (const Key& key : keys) {
    size_t level = 1;
    for (int at = nodes.empty() ? -1 : 0; at >= 0; level++) {
      int& next = key < nodes[at].key ? nodes[at].left : nodes[at].right;
      if (next < 0) {
        next = static_cast<int>(nodes.size());
        level++;
        break;
      }
      at = next;
    }
    nodes.push_back({key});
    depth = std::max(depth, level);
  }
  return depth;
}

// The depth of a balanced tree of N keys.
size_t BalancedDepth(size_t n) { return std::bit_width(n); }

TEST(TreeDepth, CountsTheLevelsOfTheTreeThatTheOrderBuilds) {
  EXPECT_EQ(TreeDepth<int>({}), 0u);
  EXPECT_EQ(TreeDepth<int>({5}), 1u);
  EXPECT_EQ(TreeDepth<int>({1, 2, 3, 4}), 4u);
  EXPECT_EQ(TreeDepth<int>({2, 1, 3}), 2u);
  EXPECT_EQ(TreeDepth<int>({4, 2, 6, 1, 3, 5, 7, 8}), 4u);
}

struct Language {
  std::string name;
  int id = 0;
  std::vector<std::string> scripts;
};

class LanguageTables : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    mapText = new std::string(TableText("Quillbarrow.map"));
    expText = new std::string(TableText("Quillbarrow.exp"));
    blkText = new std::string(TableText("Quillbarrow.blk"));
  }
  static void TearDownTestSuite() {
    delete mapText;
    delete expText;
    delete blkText;
  }
  static std::string* mapText;
  static std::string* expText;
  static std::string* blkText;
};
std::string* LanguageTables::mapText;
std::string* LanguageTables::expText;
std::string* LanguageTables::blkText;

TEST_F(LanguageTables, AreFoundBesideTheTestProgramAsPlainText) {
  ExpectPlainText("Quillbarrow.map", *mapText);
  ExpectPlainText("Quillbarrow.exp", *expText);
  ExpectPlainText("Quillbarrow.blk", *blkText);
}

// --- Language table

// The languages by tree key; ORDER receives the keys in the order of the lines.
std::map<std::string, Language> ParseLanguages(const std::string& text, std::vector<std::string>* order) {
  static const std::regex kLanguage(R"(\[([A-Za-z0-9-]+)\] ([^ ].*[^ ]) ([0-9]+))");
  static const std::regex kScript(R"( \[([A-Z][a-z]{3})\] ([^ ].*[^ ]|[^ ]))");
  std::map<std::string, Language> languages;
  Language* current = nullptr;
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (line.empty() || line[0] == '#') continue;
    if (std::regex_match(line, m, kLanguage)) {
      std::string tag = m[1];
      EXPECT_LT(tag.size(), kTagSize) << line;
      EXPECT_LT(m[2].length(), static_cast<long>(kNameSize)) << line;
      EXPECT_TRUE(languages.count(TreeKey(tag)) == 0) << "duplicate tag: " << line;
      // A regional tag is a language and a region of two or three characters.
      const size_t dash = tag.find('-');
      if (dash != std::string::npos) {
        EXPECT_EQ(tag.find('-', dash + 1), std::string::npos) << line;
        EXPECT_GE(tag.size() - dash - 1, 2u) << line;
        EXPECT_LE(tag.size() - dash - 1, 3u) << line;
      }
      order->push_back(TreeKey(tag));
      current = &languages[TreeKey(tag)];
      current->name = m[2];
      current->id = std::stoi(m[3]);
      EXPECT_LE(current->id, 0xFFFF) << line;
    } else if (std::regex_match(line, m, kScript)) {
      if (!current) {
        ADD_FAILURE() << "script before the first language: " << line;
        continue;
      }
      EXPECT_LT(m[2].length(), static_cast<long>(kScriptNameSize)) << line;
      current->scripts.push_back(m[1]);
      EXPECT_LE(current->scripts.size(), kScriptSlots) << line;
    } else {
      ADD_FAILURE() << "line in no layout of the language table: '" << line << "'";
    }
  }
  return languages;
}

TEST_F(LanguageTables, LanguageLinesGiveTagNameIdAndScripts) {
  std::vector<std::string> order;
  std::map<std::string, Language> languages = ParseLanguages(*mapText, &order);
  EXPECT_GE(languages.size(), 184u);  // at least every language with a two-letter code
  EXPECT_EQ(TreeDepth(order), BalancedDepth(order.size()));

  struct Case {
    const char* tag;
    int id;
    const char* firstScript;
  } cases[] = {
      {"en", 1033, "Latn"},
      {"ja", 0x411, "Jpan"},
      {"ko", 0x412, "Hang"},
      {"zh", 0x804, "Hans"},
      {"de", 0x407, "Latn"},
      {"fr", 0x40C, "Latn"},
      {"ru", 0x419, "Cyrl"},
      {"el", 0x408, "Grek"},
      {"he", 0x40D, "Hebr"},
      {"th", 0x41E, "Thai"},
      {"hi", 0x439, "Deva"},
      {"pl", 0x415, "Latn"},
      {"tr", 0x41F, "Latn"},
      {"haw", 0x475, "Latn"},
      // A language takes its default sublanguage's id; regions with an id of
      // their own have entries of their own.
      {"ar", 1025, "Arab"},
      {"ar-SA", 1025, "Arab"},
      {"ar-EG", 3073, "Arab"},
      {"en-GB", 2057, "Latn"},
      {"fr-CA", 3084, "Latn"},
      {"pt-PT", 2070, "Latn"},
      {"es-MX", 2058, "Latn"},
      {"zh-TW", 1028, "Hant"},
      {"zh-CN", 0x804, "Hans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    auto found = languages.find(TreeKey(c.tag));
    ASSERT_NE(found, languages.end());
    EXPECT_EQ(found->second.id, c.id);
    ASSERT_FALSE(found->second.scripts.empty());
    EXPECT_EQ(found->second.scripts[0], c.firstScript);
  }
  EXPECT_EQ(languages.at("en").name, "English");
  EXPECT_EQ(languages.at("engb").name, "English (United Kingdom)");
  // A region ICU gives no id of its own has no entry.
  EXPECT_EQ(languages.count("frxx"), 0u);
  ASSERT_FALSE(languages.at("ar").scripts.empty());
  EXPECT_EQ(languages.at("ar").scripts[0], "Arab");
  // Japanese is written in kana and Han as well.
  const std::vector<std::string>& japanese = languages.at("ja").scripts;
  for (const char* code : {"Hira", "Kana", "Hani"})
    EXPECT_NE(std::find(japanese.begin(), japanese.end(), code), japanese.end()) << code;
}

// --- Exception table

// The exceptions by code point; ORDER receives the code points in the order of the lines.
std::map<uint32_t, uint32_t> ParseExceptions(const std::string& text, std::vector<uint32_t>* order) {
  static const std::regex kException(R"(([0-9A-F]{4,6}) ([^;]+); ([0-9A-F]+))");
  std::map<uint32_t, uint32_t> exceptions;
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (!line.empty() && line[0] == '#') continue;
    if (!std::regex_match(line, m, kException)) {
      ADD_FAILURE() << "line in no layout of the exception table: '" << line << "'";
      continue;
    }
    EXPECT_LT(m[2].length(), static_cast<long>(kNameSize)) << line;
    uint32_t code = Hex(m[1]);
    EXPECT_EQ(exceptions.count(code), 0u) << "listed twice: " << line;
    exceptions[code] = Hex(m[3]);
    order->push_back(code);
  }
  return exceptions;
}

TEST_F(LanguageTables, ExceptionsNameTheOneSingleByteCodePageOfACharacter) {
  std::vector<uint32_t> order;
  std::map<uint32_t, uint32_t> exceptions = ParseExceptions(*expText, &order);
  EXPECT_GT(exceptions.size(), 100u);
  EXPECT_EQ(TreeDepth(order), BalancedDepth(order.size()));
  for (const auto& [code, encoding] : exceptions) {
    bool known = encoding == 0x41D || (encoding >= 0x501 && encoding <= 0x507);
    EXPECT_TRUE(known) << std::hex << code << ": " << encoding;
  }
  struct Case {
    uint32_t code;
    uint32_t encoding;  // 0: not listed
  } cases[] = {
      {0x00E9, 0},      // é: Western
      {0x0160, 0},      // Š: Western has it too
      {0x20AC, 0},      // €: in every code page
      {0x0104, 0},      // Ą: Central European and Baltic both
      {0x0102, 0x501},  // Ă
      {0x0101, 0x507},  // ā
      {0x011F, 0x504},  // ğ
      {0x0416, 0x502},  // Ж
      {0x03B1, 0x503},  // α
      {0x05D0, 0x505},  // א
      {0x0627, 0x506},  // ا
      {0x0E01, 0x41D},  // ก
      {0x3042, 0},      // あ: left to the blocks
      {0x4E2D, 0},      // 中: left to the blocks
  };
  for (const Case& c : cases) {
    auto found = exceptions.find(c.code);
    EXPECT_EQ(found == exceptions.end() ? 0 : found->second, c.encoding) << std::hex << c.code;
  }
}

// --- Block table

struct Block {
  uint32_t first, last, encoding;
  std::string name;
};

// The blocks in the order of the lines.
std::vector<Block> ParseBlocks(const std::string& text) {
  static const std::regex kBlock(R"(([0-9A-F]{4,6})\.\.([0-9A-F]{4,6}); ([^;]+); ([0-9A-F]+))");
  std::vector<Block> blocks;
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (!line.empty() && line[0] == '#') continue;
    if (!std::regex_match(line, m, kBlock)) {
      ADD_FAILURE() << "line in no layout of the block table: '" << line << "'";
      continue;
    }
    Block block{Hex(m[1]), Hex(m[2]), Hex(m[4]), m[3]};
    EXPECT_LT(block.name.size(), kNameSize) << line;
    EXPECT_LE(block.first, block.last) << line;
    blocks.push_back(block);
  }
  return blocks;
}

const Block* BlockOf(const std::vector<Block>& blocks, uint32_t code) {
  for (const Block& b : blocks)
    if (b.first <= code && code <= b.last) return &b;
  return nullptr;
}

TEST_F(LanguageTables, BlocksAreOrderedAndGiveTheEncodingOfTheirScript) {
  std::vector<Block> blocks = ParseBlocks(*blkText);
  ASSERT_FALSE(blocks.empty());
  std::vector<uint32_t> order;
  for (const Block& b : blocks) order.push_back(b.first);
  EXPECT_EQ(TreeDepth(order), BalancedDepth(order.size()));

  std::vector<Block> sorted = blocks;
  std::sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return a.first < b.first; });
  EXPECT_EQ(sorted.front().first, 0u);
  for (size_t i = 1; i < sorted.size(); i++)
    EXPECT_LT(sorted[i - 1].last, sorted[i].first) << sorted[i - 1].name << " overlaps " << sorted[i].name;
  for (const Block& b : blocks) {
    bool known = b.encoding == 0 || b.encoding == 0xFFFF || b.encoding == 0x41D || b.encoding == 0x420 ||
                 b.encoding == 0x422 || (b.encoding >= 0x502 && b.encoding <= 0x506);
    EXPECT_TRUE(known) << b.name << ": " << std::hex << b.encoding;
  }
  struct Case {
    uint32_t code;
    const char* block;
    uint32_t encoding;
  } cases[] = {
      {0x0041, "Basic Latin", 0},
      {0x00E9, "Latin-1 Supplement", 0},
      {0x0416, "Cyrillic", 0x502},
      {0x042F, "Cyrillic", 0x502},
      {0x03B1, "Greek and Coptic", 0x503},
      {0x05D0, "Hebrew", 0x505},
      {0x0627, "Arabic", 0x506},
      {0x0E01, "Thai", 0x41D},
      {0x3001, "CJK Symbols and Punctuation", 0xFFFF},
      {0x3042, "Hiragana", 0x420},
      {0x30A2, "Katakana", 0x420},
      {0x3131, "Hangul Compatibility Jamo", 0x422},
      {0xD55C, "Hangul Syllables", 0x422},
      {0x3400, "CJK Unified Ideographs Extension A", 0xFFFF},
      {0x4E2D, "CJK Unified Ideographs", 0xFFFF},
      {0xF900, "CJK Compatibility Ideographs", 0xFFFF},
      {0x20000, "CJK Unified Ideographs Extension B", 0xFFFF},
      {0xFEFF, "Arabic Presentation Forms-B", 0x506},
      {0x0900, "Devanagari", 0},
      {0xFB01, "Alphabetic Presentation Forms", 0},  // the fi ligature is Latin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const Block* b = BlockOf(blocks, c.code);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, c.block);
    EXPECT_EQ(b->encoding, c.encoding);
  }
}

}  // namespace
