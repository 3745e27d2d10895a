// Every document of the corpus converts, and its main story's text is the
// text of its body: the w:t and w:delText texts and w:sym characters in
// document order (text boxes and alternative fallbacks, which are stories or
// pictures of their own, aside).
#include <dirent.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/OXml.h"
#include "model/OItemCodes.h"
#include "tests/support/DocxFixture.h"
#include "tests/wordml/RunTestSupport.h"

namespace {

// Drains each .docx of a corpus folder through the importer and compares two strings built
// independently: BodyText walks the XML of word/document.xml, while StoryText filters the chunks
// of the first story that the driver recorded. Both are UTF-16, so they must agree unit for unit.
// With no folder, or no .docx in it, the test is skipped.
std::string CorpusFolder() { return std::string(QB_SOURCE_DIR) + "/../shared/corpus"; }

std::vector<std::string> CorpusDocuments() {
  std::vector<std::string> documents;
  if (DIR* folder = opendir(CorpusFolder().c_str())) {
    while (dirent* entry = readdir(folder)) {
      std::string name = entry->d_name;
      // The length test comes first because size() - 5 would wrap on a shorter name; a file called
      // just ".docx" is left out.
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".docx") == 0) documents.push_back(name);
    }
    closedir(folder);
  }
  // readdir promises no order, so sorting keeps the runs comparable.
  std::sort(documents.begin(), documents.end());
  return documents;
}

std::u16string Utf16(const std::string& utf8) {
  std::u16string units;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    uint32_t cp = c;
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The shift strips the length bits of the lead byte: 0xF0 has three bytes to follow, so its
    // mask is 0x07.
    if (extra) cp = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra && i + k < utf8.size(); k++) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += extra + 1;
    if (cp >= 0x10000) {
      // Beyond the 16-bit range a surrogate pair is needed: U+1F600 leaves 0xF600, which gives
      // D83D and DE00.
      cp -= 0x10000;
      units += char16_t(0xD800 + (cp >> 10));
      units += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      units += char16_t(cp);
    }
  }
  return units;
}

// The body's text as the Parts define the main story's.
void BodyText(xmlNode* node, std::u16string* text) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (IsElement(node, "w", "txbxContent") || IsElement(node, "mc", "Fallback")) continue;
    if (IsElement(node, "w", "t") || IsElement(node, "w", "delText")) {
      for (xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_TEXT_NODE && child->content)
          *text += Utf16(reinterpret_cast<const char*>(child->content));
      continue;
    }
    if (IsElement(node, "w", "sym")) {
      char* code = GetStringAttr(node, "char", nullptr);
      if (code) *text += char16_t(ParseInt(code, 4, 1));
      continue;
    }
    BodyText(node->children, text);
  }
}

// The main story's text without item codes, field instructions and bookmark
// names: no direction mark is added to the body's.
std::u16string StoryText(const ImportStory& story, bool* controlUnits) {
  std::u16string text;
  // True while the field is still in its instruction; a separator clears only the innermost entry.
  // Begin, " PAGE ", separator, "1", end therefore yields "1".
  std::vector<bool> inInstruction;  // one per open complex field
  for (const ImportChunk& chunk : story.chunks) {
    if (chunk.txtData == kBookmarkStart || chunk.txtData == kBookmarkEnd) continue;
    std::u16string units = chunk.units;
    if (chunk.txtData == kFieldRun) {
      // Such a chunk holds the instruction, a brace, then text: "PAGE {1" contributes "1", and a
      // chunk without a brace contributes nothing.
      size_t brace = units.find(u'{');
      units = brace == std::u16string::npos ? std::u16string() : units.substr(brace + 1);
    }
    for (char16_t unit : units) {
      // Must stand before the skip of units below 0x20, which would hide these; it also sees units
      // within instructions.
      if (unit >= 0x0A && unit <= 0x0C) *controlUnits = true;
      if (unit == kFieldBeginItem) inInstruction.push_back(true);
      if (unit == kFieldSeparatorItem && !inInstruction.empty()) inInstruction.back() = false;
      if (unit == kFieldEndItem && !inInstruction.empty()) inInstruction.pop_back();
      if (unit < 0x20) continue;
      // One open instruction at any depth suppresses the text, including the result of a field
      // nested in it.
      if (std::find(inInstruction.begin(), inInstruction.end(), true) != inInstruction.end()) continue;
      text += unit;
    }
  }
  return text;
}

class RunCorpusTest : public RunTest {};

TEST_F(RunCorpusTest, EveryDocumentDrainsAndItsMainStoryIsItsBodysText) {
  std::vector<std::string> documents = CorpusDocuments();
  if (documents.empty()) GTEST_SKIP() << "no corpus at " << CorpusFolder();
  for (const std::string& name : documents) {
    SCOPED_TRACE(name);
    std::string path = CorpusFolder() + "/" + name;
    ImportDriver session;
    CWinWord2007Importer* importer = NewDocxImporter();
    int16_t result = session.Drain(importer, path);
    Dispose(&importer);
    std::string xml = DocxFixture::ReadMember(path, "word/document.xml");
    xmlDoc* document = xmlReadMemory(xml.data(), int(xml.size()), "document.xml", nullptr, XML_PARSE_NONET);
    xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
    if (!IsElement(root, "w", "document")) {
      // Not a WordprocessingML package this importer takes: refused, not crashed.
      EXPECT_NE(result, 0);
      // The continue bypasses the later xmlFreeDoc, so this path frees the tree itself.
      if (document) xmlFreeDoc(document);
      continue;
    }
    EXPECT_EQ(result, 0);
    std::u16string expected;
    BodyText(FindElement(root->children, "w", "body", 0), &expected);
    xmlFreeDoc(document);
    // Guards stories[0] below; a failure here ends the whole test, leaving later documents
    // unchecked.
    ASSERT_FALSE(session.stories.empty());
    bool controlUnits = false;
    std::u16string actual = StoryText(session.stories[0], &controlUnits);
    EXPECT_FALSE(controlUnits);
    if (actual != expected) {
      // Stops at the first difference or at the shorter text's end, so substr stays in range: "ab"
      // against "abc" parts at 2 with an empty story excerpt.
      size_t at = 0;
      while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) at++;
      ADD_FAILURE() << "the texts part at unit " << at << " of " << expected.size() << ": story \""
                    << ImportDriver::Describe(actual.substr(at, 40)) << "\", body \""
                    << ImportDriver::Describe(expected.substr(at, 40)) << "\"";
    }
  }
}

}  // namespace
