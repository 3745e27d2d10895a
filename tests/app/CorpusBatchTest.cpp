// The real documents of the shared corpus, converted by the program as one
// batch to RTF and one to Unicode: nothing crashes, hangs or leaks, every
// document gives an output, the words of its body come through in order, and
// every w:tc and w:tr of its stories is one cell and one row of its RTF.
//
// The words of a body: the text of its w:t elements, leaving out deleted and
// moved-away text, hidden runs (w:vanish), text boxes (w:txbxContent) and the
// fallback content of alternate content (mc:Fallback); paragraphs, tabs and
// breaks separate words. Normalisation: white space, the no-break space
// included, separates words and is otherwise ignored; each word must occur in
// the output's text after the end of the word before it, so that what the
// output adds (list labels, field results, markers) does not count against it.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include "tests/app/ProgramRunner.h"
#include "tests/support/DocxFixture.h"
#include "tests/support/RtfReader.h"

namespace {

using namespace programtest;

const fs::path kCorpus = fs::path(QB_SOURCE_DIR) / ".." / "shared" / "corpus";

bool IsWordNamespace(xmlNodePtr node) {
  if (!node->ns || !node->ns->href) return false;
  std::string href = reinterpret_cast<const char*>(node->ns->href);
  return href == "http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
         href == "http://purl.oclc.org/ooxml/wordprocessingml/main";
}

bool Is(xmlNodePtr node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool IsHiddenRun(xmlNodePtr run) {
  for (xmlNodePtr c = run->children; c; c = c->next) {
    if (!Is(c, "rPr") || !IsWordNamespace(c)) continue;
    for (xmlNodePtr p = c->children; p; p = p->next) {
      if (!Is(p, "vanish") || !IsWordNamespace(p)) continue;
      xmlChar* value = xmlGetNsProp(p, BAD_CAST "val", p->ns->href);
      std::string v = value ? reinterpret_cast<const char*>(value) : "true";
      xmlFree(value);
      if (v != "0" && v != "false" && v != "off") return true;
    }
  }
  return false;
}

void CollectText(xmlNodePtr node, std::string& text) {
  for (xmlNodePtr n = node; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (Is(n, "Fallback")) continue;
    if (IsWordNamespace(n)) {
      if (Is(n, "del") || Is(n, "moveFrom") || Is(n, "txbxContent")) continue;
      if (Is(n, "r") && IsHiddenRun(n)) continue;
      if (Is(n, "t")) {
        xmlChar* content = xmlNodeGetContent(n);
        if (content) text += reinterpret_cast<const char*>(content);
        xmlFree(content);
        continue;
      }
      if (Is(n, "tab") || Is(n, "br") || Is(n, "cr")) text += ' ';
    }
    CollectText(n->children, text);
    if (IsWordNamespace(n) && (Is(n, "p") || Is(n, "tc"))) text += ' ';
  }
}

// The text folded to words: white space and the no-break space separate.
std::vector<std::string> Words(const std::string& text) {
  std::string spaced;
  for (size_t i = 0; i < text.size(); i++) {
    if (text.compare(i, 2, "\xc2\xa0") == 0) {
      spaced += ' ';
      i++;
    } else {
      spaced += text[i];
    }
  }
  std::vector<std::string> words;
  std::istringstream in(spaced);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> BodyWords(const fs::path& package) {
  std::string xml = DocxFixture::ReadMember(package.string(), "word/document.xml");
  xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!doc) return {};
  std::string text;
  CollectText(xmlDocGetRootElement(doc), text);
  xmlFreeDoc(doc);
  return Words(text);
}

bool IsMarkupCompatibility(xmlNodePtr node) {
  return node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href),
                     "http://schemas.openxmlformats.org/markup-compatibility/2006") == 0;
}

// The w:tc and w:tr elements below node, each alternative content counted once
// (its fallback left out).
// A table nested in a cell is text of the cell that holds it; a text box in a
// cell holds tables of its own.
void CountCellsAndRows(xmlNodePtr node, size_t* cells, size_t* rows, bool inCell = false) {
  for (xmlNodePtr n = node; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (Is(n, "Fallback") && IsMarkupCompatibility(n)) continue;
    const bool cell = IsWordNamespace(n) && Is(n, "tc");
    if (!inCell && cell) (*cells)++;
    if (!inCell && IsWordNamespace(n) && Is(n, "tr")) (*rows)++;
    const bool box = IsWordNamespace(n) && Is(n, "txbxContent");
    CountCellsAndRows(n->children, cells, rows, box ? false : (inCell || cell));
  }
}

xmlDocPtr ParseMember(const fs::path& package, const std::string& member) {
  std::string xml = DocxFixture::ReadMember(package.string(), member.c_str());
  if (xml.empty()) return nullptr;
  return xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
}

// The cells and rows of the stories that reach the RTF: the document part and
// the headers, footers, notes and comments its relationships name.
std::pair<size_t, size_t> CellsAndRows(const fs::path& package) {
  std::vector<std::string> parts = {"word/document.xml"};
  if (xmlDocPtr rels = ParseMember(package, "word/_rels/document.xml.rels")) {
    for (xmlNodePtr r = xmlDocGetRootElement(rels)->children; r; r = r->next) {
      if (!Is(r, "Relationship")) continue;
      xmlChar* type = xmlGetProp(r, BAD_CAST "Type");
      xmlChar* target = xmlGetProp(r, BAD_CAST "Target");
      std::string t = type ? reinterpret_cast<const char*>(type) : "";
      std::string kind = t.substr(t.rfind('/') + 1);
      if (target && (kind == "header" || kind == "footer" || kind == "footnotes" || kind == "endnotes" ||
                     kind == "comments")) {
        std::string name = reinterpret_cast<const char*>(target);
        parts.push_back(name[0] == '/' ? name.substr(1) : "word/" + name);
      }
      xmlFree(type);
      xmlFree(target);
    }
    xmlFreeDoc(rels);
  }
  size_t cells = 0, rows = 0;
  for (const std::string& part : parts) {
    xmlDocPtr doc = ParseMember(package, part);
    if (!doc) continue;
    CountCellsAndRows(xmlDocGetRootElement(doc), &cells, &rows);
    xmlFreeDoc(doc);
  }
  return {cells, rows};
}

// The output's text as UTF-8.
std::string OutputText(const fs::path& path, bool utf16) {
  std::string bytes = ReadFile(path);
  if (!utf16) return RtfReader(bytes).BodyText();
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    char32_t c = uint8_t(bytes[i]) | (char32_t(uint8_t(bytes[i + 1])) << 8);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t low = uint8_t(bytes[i + 2]) | (char32_t(uint8_t(bytes[i + 3])) << 8);
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (c < 0x80) {
      text += char(c);
    } else if (c < 0x800) {
      text += char(0xC0 | (c >> 6));
      text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += char(0xE0 | (c >> 12));
      text += char(0x80 | ((c >> 6) & 0x3F));
      text += char(0x80 | (c & 0x3F));
    } else {
      text += char(0xF0 | (c >> 18));
      text += char(0x80 | ((c >> 12) & 0x3F));
      text += char(0x80 | ((c >> 6) & 0x3F));
      text += char(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// The first word that does not come through in order, or empty.
std::string FirstMissingWord(const std::vector<std::string>& words, const std::string& output) {
  size_t at = 0;
  for (const std::string& w : words) {
    size_t found = output.find(w, at);
    if (found == std::string::npos) return w;
    at = found + w.size();
  }
  return std::string();
}

std::vector<std::string> CorpusDocuments() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kCorpus))
    if (entry.path().extension() == ".docx") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Target {
  const char* what;
  int16_t target;
  const char* extension;
  bool utf16;
};

class CorpusBatch : public testing::TestWithParam<Target> {};

TEST_P(CorpusBatch, EveryDocumentComesThroughInOneBatch) {
  const Target& t = GetParam();
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
  std::vector<std::string> documents = CorpusDocuments();
  ASSERT_EQ(documents.size(), 62u) << kCorpus;
  Scratch s;
  // RTF or Unicode, nothing opened, the log in the default folder.
  WriteFile(s.PreferencesFile(), PreferencesBytes({{2, t.target}, {12, 0}, {14, 1}}));
  for (const std::string& d : documents) fs::copy_file(kCorpus / d, s.Work() / d);

  RunResult r = s.Run(documents, fs::path(), std::chrono::seconds(900));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors.find("Sanitizer"), std::string::npos) << r.errors;
  EXPECT_EQ(r.errors.find("runtime error"), std::string::npos) << r.errors;
  EXPECT_TRUE(s.Launches().empty());

  size_t wordCount = 0;
  size_t cellCount = 0;
  for (const std::string& d : documents) {
    SCOPED_TRACE(d);
    fs::path output = s.Work() / (d.substr(0, d.size() - 5) + t.extension);
    ASSERT_TRUE(fs::is_regular_file(output));
    std::vector<std::string> words = BodyWords(s.Work() / d);
    wordCount += words.size();
    EXPECT_EQ(FirstMissingWord(words, OutputText(output, t.utf16)), "")
        << "the first word missing from " << output.filename();
    if (!t.utf16) {
      // Every cell and row of the document is one cell and one row of its RTF.
      auto [cells, rows] = CellsAndRows(s.Work() / d);
      cellCount += cells;
      RtfReader rtf(ReadFile(output));
      EXPECT_EQ(size_t(rtf.Count("cell") + rtf.Count("nestcell")), cells) << output.filename();
      EXPECT_EQ(size_t(rtf.Count("row") + rtf.Count("nestrow")), rows) << output.filename();
    }
  }
  // The corpus's bodies hold some 700 words: an extraction that finds none proves nothing.
  EXPECT_GT(wordCount, 500u);
  // Nor does a count of cells that finds no table (the corpus has some 190 cells).
  if (!t.utf16) {
    EXPECT_GT(cellCount, 150u);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusBatch,
                         testing::Values(Target{"RTF", 0, ".rtf", false}, Target{"Unicode", 2, ".txt", true}),
                         [](const testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
