// Every real document of the corpus delivers its style sheet and its list
// tables: one style entry per first occurrence of a style id (case ignored),
// the default paragraph style (marked, or named "Normal") first, and one list entry per distinct id of
// its numbering part.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/ORelationship.h"
#include "foundation/OStrings.h"
#include "foundation/OXml.h"
#include "tests/wordml/CorpusSupport.h"
#include "tests/wordml/WordMLTestSupport.h"

namespace {

struct Expected {
  std::vector<std::string> styleIds;  // first occurrences, in document order
  bool defaultParagraph = false;      // one of them is the default paragraph style
  size_t definitions = 0;
  size_t instances = 0;
  size_t bullets = 0;
};

// The distinct values of the first present attribute among the names of the
// root's children of that name (an absent one counts as 0).
size_t DistinctIds(xmlNode* root, const char* element, const char* name) {
  std::set<int32_t> ids;
  for (xmlNode* child = root ? root->children : nullptr; child; child = child->next)
    if (IsElement(child, "w", element)) ids.insert(GetIntAttr(child, name, nullptr));
  return ids.size();
}

// What the package's parts give, read with a package object of the test's own.
Expected ReadExpected(const std::string& path) {
  Expected expected;
  CRelationshipsTable package;
  if (package.Open(path.c_str(), "word") != 0) return expected;
  xmlDocPtr document = nullptr;
  xmlNodePtr root = nullptr;
  if (package.ParsePart("word/styles.xml", &document, &root) == 0) {
    bool named = false;
    for (xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
      if (!IsElement(child, "w", "style")) continue;
      const char* id = GetStringAttr(child, "styleId", nullptr);
      if (!id) continue;
      bool seen = false;
      for (const std::string& kept : expected.styleIds) seen = seen || CompareText(kept.c_str(), id, 0) == 0;
      if (seen) continue;
      expected.styleIds.push_back(id);
      const char* type = GetStringAttr(child, "type", nullptr);
      const bool paragraph = type && std::string(type) == "paragraph";
      const char* isDefault = GetStringAttr(child, "default", nullptr);
      if (paragraph && isDefault && (std::string(isDefault) == "1" || std::string(isDefault) == "true"))
        expected.defaultParagraph = true;
      xmlNode* name = FindElement(child->children, "w", "name", 0);
      const char* value = name ? GetStringAttr(name, "val", nullptr) : nullptr;
      if (paragraph && value && CompareText(value, "Normal", 0) == 0) named = true;
    }
    // Without a marked one, the paragraph style named "Normal" is the default.
    if (named) expected.defaultParagraph = true;
    xmlFreeDoc(document);
  }
  document = nullptr;
  if (package.ParsePart("word/numbering.xml", &document, &root) == 0) {
    expected.definitions = DistinctIds(root, "abstractNum", "abstractNumId");
    expected.instances = DistinctIds(root, "num", "numId");
    expected.bullets = DistinctIds(root, "numPicBullet", "numPicBulletId");
    xmlFreeDoc(document);
  }
  return expected;
}

class StyleCorpusTest : public WordMLTest {};

TEST_F(StyleCorpusTest, EveryDocumentDeliversItsStylesAndLists) {
  std::vector<std::string> documents = CorpusDocuments();
  if (documents.empty()) GTEST_SKIP() << "no corpus beside the source tree";
  int withStyles = 0;
  int withLists = 0;
  for (const std::string& path : documents) {
    SCOPED_TRACE(path);
    ImportDriver driver;
    driver.keepFormats = false;
    CWinWord2007Importer* importer = NewDocxImporter();
    if (driver.CheckFile(importer, path) != 0) {
      Dispose(&importer);
      continue;
    }
    Dispose(&importer);
    importer = NewDocxImporter();
    int16_t status = driver.Drain(importer, path);
    Dispose(&importer);
    ASSERT_EQ(status, 0);

    Expected expected = ReadExpected(path);
    const ParamBlock& block = driver.Block();
    // A sheet without a default paragraph style (marked, or named "Normal")
    // gets a plain one; that style heads the sheet either way.
    const size_t plain = !expected.styleIds.empty() && !expected.defaultParagraph ? 1 : 0;
    ASSERT_EQ(block.styles->GetCount(), int32_t(expected.styleIds.size() + plain));
    if (block.styles->GetCount() > 0) {
      EXPECT_EQ(block.styles->At(1)->styleType, 2);
      EXPECT_EQ(block.styles->At(1)->styleFlag, 1);
    }
    for (int32_t i = 1; i <= block.styles->GetCount(); i++) {
      const Style* entry = block.styles->At(i);
      EXPECT_EQ(entry->styleIndx, i);
      EXPECT_LE(entry->styleSubCount, 8);
      EXPECT_EQ(entry->styleName[sizeof entry->styleName - 1], 0);
    }
    EXPECT_EQ(size_t(block.listDefCount), expected.definitions);
    EXPECT_EQ(size_t(block.listOvrCount), expected.instances);
    EXPECT_EQ(size_t(block.listPicCount), expected.bullets);
    withStyles += block.styles->GetCount() > 0;
    withLists += block.listDefCount > 0;
  }
  EXPECT_GT(withStyles, 0);
  EXPECT_GT(withLists, 0);
}

}  // namespace

namespace {

// Its style sheet and list tables as the import driver shows them.
const char kExpected[] = R"(style 1 Normal type=2 default=1 base=-1 next=-1 link=-1 subs=0
style 2 Default Paragraph Font type=3 default=1 base=-1 next=-1 link=-1 subs=0
style 3 Normal Table type=4 default=1 base=-1 next=-1 link=-1 subs=0
style 4 No List type=5 default=1 base=-1 next=-1 link=-1 subs=0
style 5 List Number type=2 default=0 base=1 next=-1 link=-1 subs=0 list=6/0
listdef 0 nsid=FFFFFF7C simple=1 multi=0 hybrid=0
  level 0 start=1 nfc=0 jc=0 follow=0 text=%1.
listdef 1 nsid=FFFFFF7D simple=1 multi=0 hybrid=0
  level 0 start=1 nfc=0 jc=0 follow=0 text=%1.
listdef 2 nsid=FFFFFF7E simple=1 multi=0 hybrid=0
  level 0 start=1 nfc=0 jc=0 follow=0 text=%1.
listdef 3 nsid=FFFFFF7F simple=1 multi=0 hybrid=0
  level 0 start=1 nfc=0 jc=0 follow=0 text=%1.
listdef 4 nsid=FFFFFF80 simple=1 multi=0 hybrid=0
  level 0 start=1 nfc=23 jc=0 follow=0 text=<U+F0B7>
listdef 5 nsid=FFFFFF81 simple=1 multi=0 hybrid=0
  level 0 start=1 nfc=23 jc=0 follow=0 text=<U+F0B7>
listdef 6 nsid=FFFFFF82 simple=1 multi=0 hybrid=0
  level 0 start=1 nfc=23 jc=0 follow=0 text=<U+F0B7>
listdef 7 nsid=FFFFFF83 simple=1 multi=0 hybrid=0
  level 0 start=1 nfc=23 jc=0 follow=0 text=<U+F0B7>
listdef 8 nsid=FFFFFF88 simple=1 multi=0 hybrid=0
  level 0 start=1 nfc=0 jc=0 follow=0 text=%1. style=ListNumber
listdef 9 nsid=FFFFFF89 simple=1 multi=0 hybrid=0
  level 0 start=1 nfc=23 jc=0 follow=0 text=<U+F0B7>
listovr 1 def=9 overrides=0
listovr 2 def=7 overrides=0
listovr 3 def=6 overrides=0
listovr 4 def=5 overrides=0
listovr 5 def=4 overrides=0
listovr 6 def=8 overrides=0
listovr 7 def=3 overrides=0
listovr 8 def=2 overrides=0
listovr 9 def=1 overrides=0
listovr 10 def=0 overrides=0
)";

TEST_F(StyleCorpusTest, TheTablesOfANumberedDocument) {
  std::string path = std::string(QB_SOURCE_DIR) + "/../shared/corpus/pyd-num-having-numbering-part.docx";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus beside the source tree";
  ImportDriver driver;
  CWinWord2007Importer* importer = NewDocxImporter();
  int16_t status = driver.Drain(importer, path);
  Dispose(&importer);
  if (status == kFileInaccessible) GTEST_SKIP() << "no corpus beside the source tree";
  ASSERT_EQ(status, 0);
  EXPECT_EQ(driver.DumpTables(), kExpected);
  // The numbered style took the format of the level that names it, and so
  // does the paragraph of that style.
  const Style* numbered = driver.Block().styles->At(5);
  EXPECT_EQ(numbered->rule.indentLeft, 360);
  EXPECT_EQ(numbered->rule.indentHanging, 360);
  ASSERT_FALSE(driver.stories.empty());
  ASSERT_FALSE(driver.stories[0].chunks.empty());
  const Rule& rule = *driver.stories[0].chunks[0].rule;
  EXPECT_EQ(rule.styleTag, 5);
  EXPECT_EQ(rule.level.ls, 6);
  EXPECT_EQ(rule.indentLeft, 360);
  EXPECT_EQ(rule.indentHanging, 360);
  EXPECT_EQ(rule.tabs.count, 1);
}

}  // namespace
