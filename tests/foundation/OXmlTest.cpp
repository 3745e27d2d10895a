// The XML helpers: lenient names, elements by namespace, numbers held to their
// range, attributes, alternate content, text, and the elements' unique tags.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlmemory.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/OAlloc.h"
#include "foundation/ORandom.h"
#include "foundation/OXml.h"

namespace {

// A part parsed from memory the way package parts are: no network, no DTD
// loading, no entity substitution.
class Parsed {
 public:
  // The length is passed along, so the parser does not look for a terminator. Text that does not
  // parse leaves no document, which is why tests with delicate input assert Doc() or Root() before
  // they go on.
  explicit Parsed(const std::string& text)
      : fDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "part.xml", nullptr,
                           XML_PARSE_NONET)) {}
  // Frees the whole tree, so nodes taken from it must not be used afterwards. A node that a test
  // has unlinked no longer belongs to the tree, and the test has to free it itself.
  ~Parsed() { xmlFreeDoc(fDoc); }
  // A copy would hold the same document and free it a second time.
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  xmlDoc* Doc() const { return fDoc; }
  // Node pointers handed out here and by Element are borrowed from the document and last no longer
  // than it does.
  xmlNode* Root() const { return xmlDocGetRootElement(fDoc); }
  // The first element of that local name in document order.
  xmlNode* Element(const char* name) const { return FindElement(Root(), nullptr, name, 1); }

 private:
  xmlDoc* fDoc;
};

// Spliced into the root tag of the sample parts, so that the prefixes w and v are bound for
// everything below it and the elements get a namespace to be matched by.
const char kW[] =
    "xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main' "
    "xmlns:v='urn:schemas-microsoft-com:vml'";

// --- Names.

TEST(CompareNames, CaseAndDashesAreIgnored) {
  // Only a is null in any row; b is streamed as it stands in the failure message, so a null there
  // would need the same care as a.
  struct Case {
    const char* a;
    const char* b;
    int sign;  // of the result
  };
  // In a--b against ab one dash is skipped after the a, and the second dash is then compared with
  // b and sorts lower. In a_b against a-b the underscore meets b: the result is negative because
  // letters fold to lower case, as an upper case B would sort below the underscore.
  const Case cases[] = {
      {"fontTable", "FONTTABLE", 0},
      {"fontTable", "FontTable", 0},
      {"fontTable", "font-table", 0},
      {"-a", "a", 0},
      {"a-", "a", 0},
      {"", "-", 0},
      {"abc", "abd", -1},
      {"abd", "abc", 1},
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      {"a--b", "ab", -1},  // one '-' per text per step
      {"a_b", "a-b", -1},
      // Alike at first, then told apart by their folding or their dashes.
      {"fontTable", "fontTABLE", 0},
      {"font-Table", "font-table", 0},
      {"fontTablea", "fontTable-", 1},
      {"fontTa-ble", "fontTable", 0},
      {"fontTabl", "fontTable", -1},
      {"\xe9", "\xc9", 1},  // ASCII letters only fold
      {nullptr, "", 0},
  };
  for (const Case& c : cases) {
    int result = CompareNames(c.a, c.b);
    // Reduced to its sign, since the table fixes only which name sorts first and not by how much.
    int sign = result < 0 ? -1 : (result > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.sign) << (c.a ? c.a : "null") << " / " << c.b;
  }
  const char* same = "x";
  EXPECT_EQ(CompareNames(same, same), 0);
}

// --- Elements.

TEST(IsElement, NamespaceAndLocalName) {
  // The children are written without white space between them, as each gap would become a text
  // node and shift the chain of next pointers below. The one text node here is deliberate.
  Parsed part(std::string("<w:document ") + kW +
              "><w:font-Table/><fontTable/><v:shape/>text"
              "<ns0:fontTable xmlns:ns0='http://schemas.openxmlformats.org/wordprocessingml/2006/main'/>"
              "<w:fontTable xmlns:w='urn:other'/>"
              "<fontTable xmlns='http://purl.oclc.org/ooxml/wordprocessingml/main'/>"
              "<w:fontTable xmlns:w='http://schemas.microsoft.com/office/word/2003/wordml'/></w:document>");
  // Each pointer is reached from the one before, so the order must stay that of the markup above.
  xmlNode* prefixed = part.Root()->children;
  xmlNode* plain = prefixed->next;
  xmlNode* shape = plain->next;
  xmlNode* text = shape->next;
  xmlNode* rebound = text->next;
  xmlNode* foreign = rebound->next;
  xmlNode* strict = foreign->next;
  xmlNode* word2003 = strict->next;

  EXPECT_EQ(IsElement(prefixed, "w", "fontTable"), 1);
  EXPECT_EQ(IsElement(prefixed, "w", "FONTTABLE"), 1);
  EXPECT_EQ(IsElement(prefixed, nullptr, "fonttable"), 1);
  EXPECT_EQ(IsElement(prefixed, "v", "fontTable"), 0);
  EXPECT_EQ(IsElement(prefixed, "unknown", "fontTable"), 0);  // a key the table does not hold
  EXPECT_EQ(IsElement(plain, "w", "fontTable"), 0);           // no namespace never matches a given one
  EXPECT_EQ(IsElement(plain, nullptr, "fontTable"), 1);
  EXPECT_EQ(IsElement(shape, "v", "shape"), 1);
  EXPECT_EQ(IsElement(shape, nullptr, "shape"), 1);
  EXPECT_EQ(IsElement(text, nullptr, "text"), 0);  // not an element
  EXPECT_EQ(IsElement(nullptr, nullptr, "x"), 0);
  // By namespace URI, whatever the prefix.
  EXPECT_EQ(IsElement(rebound, "w", "fontTable"), 1);
  // The prefix is w, but it is bound to urn:other on this very element; with no key asked for, the
  // local name alone decides.
  EXPECT_EQ(IsElement(foreign, "w", "fontTable"), 0);
  EXPECT_EQ(IsElement(foreign, nullptr, "fontTable"), 1);
  // The strict and the 2003 namespaces are different URIs that share the key w with the
  // transitional one.
  EXPECT_EQ(IsElement(strict, "w", "fontTable"), 1);
  EXPECT_EQ(IsElement(word2003, "w", "fontTable"), 1);
  // The search begins with the start node itself. From plain it passes over an element without a
  // namespace, a shape and a text, and takes the first sibling that fits both key and name.
  EXPECT_EQ(FindElement(prefixed, "w", "fontTable", 0), prefixed);
  EXPECT_EQ(FindElement(plain, "w", "fontTable", 0), rebound);
  EXPECT_EQ(FindAncestor(rebound, "w", "document", 0), part.Root());
}

// The quick looks at the first letters turn away only names that
// CompareNames tells apart.
TEST(IsElement, NamesMatchAsCompareNamesComparesThem) {
  // Names that lie close together: one and two letters, the same first letters, dashes at the
  // second place and at the end, and a name that is the beginning of another.
  const char* const own[] = {"p",   "P",    "pPr",  "pict", "tc",   "tr",          "t-c",        "tbl",
                             "hdr", "held", "ab",   "a-b",  "a--b", "sub-section", "subSection", "fontTable",
                             "x1",  "X_",   "szCs", "sz",   "ab-c", "abC",         "ab-"};
  const char* const asked[] = {
      "p",          "P",           "pp",        "pPr", "pict", "-p",   "p-",    "tc",   "TC",   "t-c",
      "-tc",        "tr",          "tbl",       "hdr", "held", "ab",   "a-b",   "a--b", "Ab",   "sub-section",
      "subsection", "SUB-SECTION", "fonttable", "x1",  "x_",   "",     "-",     "--",   "szcs", "szC",
      "sz",         "sz-",         "ab-c",      "abc", "abd",  "ab-d", "ab--c", "abC-", "ab",   "ab-"};
  // One element for each name, in the order of the array, so that the loop below can step through
  // both together.
  std::string xml = std::string("<r ") + kW + ">";
  for (const char* name : own) xml += std::string("<w:") + name + "/>";
  Parsed part(xml + "</r>");
  xmlNode* node = part.Root()->children;
  for (const char* name : own) {
    ASSERT_NE(node, nullptr);
    for (const char* ask : asked) {
      // The expectation comes from CompareNames itself and not from a table, so a shortcut in
      // IsElement that turns away a name CompareNames accepts shows up here, as with t-c asked of
      // tc.
      const int16_t expected = CompareNames(ask, name) == 0 ? 1 : 0;
      EXPECT_EQ(IsElement(node, "w", ask), expected) << name << " / " << ask;
      EXPECT_EQ(IsElement(node, nullptr, ask), expected) << name << " / " << ask;
    }
    node = node->next;
  }
}

TEST(NamespaceKey, EveryUriOfTheTableGivesItsKey) {
  for (int16_t i = 0; i < kXmlNamespaceCount; i++) {
    // Several URIs may share one key, so the lookup is checked from URI to key. A URI entered
    // twice with different keys would fail for the later or the earlier row.
    const XmlNamespace& row = kXmlNamespaces[i];
    EXPECT_STREQ(NamespaceKey(reinterpret_cast<const xmlChar*>(row.uri)), row.key) << row.uri;
  }
  EXPECT_EQ(NamespaceKey(reinterpret_cast<const xmlChar*>("urn:w")), nullptr);
  EXPECT_EQ(NamespaceKey(nullptr), nullptr);
}

// Elements and attributes are matched by their namespace's URI, as text,
// whether the tree's names come from a parser's dictionary or were made one
// by one, and however often the same namespace is asked about.
TEST(IsElement, TreesWithAndWithoutADictionaryAnswerAlike) {
  // The fourth and fifth are the first with a letter added and a letter dropped, so a comparison
  // of only part of the text would be caught. The last is a URI spelled like a key, which must not
  // pass for one.
  const char* const uris[] = {"http://schemas.openxmlformats.org/wordprocessingml/2006/main",
                              "http://purl.oclc.org/ooxml/wordprocessingml/main",
                              "urn:schemas-microsoft-com:vml",
                              "http://schemas.openxmlformats.org/wordprocessingml/2006/mainx",
                              "http://schemas.openxmlformats.org/wordprocessingml/2006/mai",
                              "urn:other",
                              "w"};
  const char* const keys[] = {"w", "v", "r", "wp", "unknown"};
  for (const char* uri : uris) {
    // Parsed: names and URIs from the document's dictionary.
    Parsed part(std::string("<x:e xmlns:x='") + uri + "' x:val='on' x:sz='24' plain='1'/>");
    ASSERT_NE(part.Root(), nullptr) << uri;
    // The two asserts on dict make sure that the round really compares a tree with a dictionary to
    // one without; otherwise both halves would test the same thing.
    ASSERT_NE(part.Doc()->dict, nullptr);
    // Made by hand: each text a copy of its own, no dictionary.
    xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    ASSERT_EQ(doc->dict, nullptr);
    // Made without a namespace first, because the declaration needs a node to stand on; xmlSetNs
    // then binds the element to it.
    xmlNode* made = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>("e"), nullptr);
    xmlDocSetRootElement(doc, made);
    xmlNs* ns = xmlNewNs(made, reinterpret_cast<const xmlChar*>(uri), reinterpret_cast<const xmlChar*>("x"));
    ASSERT_NE(ns, nullptr);
    xmlSetNs(made, ns);
    xmlNewNsProp(made, ns, reinterpret_cast<const xmlChar*>("val"), reinterpret_cast<const xmlChar*>("on"));
    xmlNewNsProp(made, ns, reinterpret_cast<const xmlChar*>("sz"), reinterpret_cast<const xmlChar*>("24"));
    xmlNewProp(made, reinterpret_cast<const xmlChar*>("plain"), reinterpret_cast<const xmlChar*>("1"));

    // The key the table gives this URI, or null. All the expectations below follow from it: with
    // null no key matches, and the prefixed attributes are not read.
    const char* key = NamespaceKey(reinterpret_cast<const xmlChar*>(uri));
    for (xmlNode* node : {part.Root(), made}) {
      for (int round = 0; round < 2; round++) {  // the second asks again of the same namespace
        for (const char* asked : keys) {
          const int16_t expected = key && std::strcmp(key, asked) == 0 ? 1 : 0;
          EXPECT_EQ(IsElement(node, asked, "e"), expected) << uri << " as " << asked;
        }
        EXPECT_EQ(IsElement(node, nullptr, "e"), 1) << uri;
        int16_t found = 0;
        // An attribute in a namespace the table does not hold is not read.
        EXPECT_EQ(GetIntAttr(node, "sz", &found), key ? 24 : 0) << uri;
        EXPECT_EQ(found, key ? 1 : 0) << uri;
        // True for every URI, for two reasons: in a namespace of the table val is read and says
        // on, and in any other it is not read, so the element counts as having no val, which also
        // means on.
        EXPECT_EQ(IsElementOn(node, nullptr, "e"), 1) << uri;
        // An attribute without a namespace is read whatever the namespace of its element.
        EXPECT_EQ(GetIntAttr(node, "plain", &found), 1) << uri;
        EXPECT_EQ(found, 1) << uri;
        // One letter less and one letter more than sz: neither may find the attribute, and found
        // must go back to 0 after the 1 of the call before.
        EXPECT_EQ(GetIntAttr(node, "s", &found), 0) << uri;
        EXPECT_EQ(found, 0) << uri;
        EXPECT_EQ(GetIntAttr(node, "szz", &found), 0) << uri;
        EXPECT_EQ(found, 0) << uri;
      }
    }
    // Takes the handmade element with it, along with its attributes and the namespace declared on
    // it.
    xmlFreeDoc(doc);
  }
}

// What is learnt of one namespace never answers for another: namespaces made
// and freed in turn, each likely where the one before stood, are each looked
// at for what they are.
TEST(IsElement, ANamespaceMadeWhereAFreedOneStoodIsLookedAtAnew) {
  const char* const uris[] = {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "urn:other",
                              "urn:schemas-microsoft-com:vml", "urn:schemas-microsoft-com:vml2"};
  // The four URIs take turns, known and unknown alternating, so an answer remembered for an
  // address and not for its namespace would be wrong in the next round.
  for (int i = 0; i < 40; i++) {
    const char* uri = uris[i % 4];
    // Made without a document, so that freeing the element at the end of the round also gives back
    // the namespace declared on it.
    xmlNode* element = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("e"));
    xmlNs* ns =
        xmlNewNs(element, reinterpret_cast<const xmlChar*>(uri), reinterpret_cast<const xmlChar*>("x"));
    ASSERT_NE(ns, nullptr);
    xmlSetNs(element, ns);
    EXPECT_EQ(IsElement(element, "w", "e"), i % 4 == 0 ? 1 : 0) << uri;
    EXPECT_EQ(IsElement(element, "v", "e"), i % 4 == 2 ? 1 : 0) << uri;
    // Frees the namespace too, which makes its block available to the next xmlNewNs.
    xmlFreeNode(element);
  }
}

// A namespace whose field for the application holds something already keeps
// it, and is still told by its URI.
TEST(IsElement, ANamespacesOwnDataIsLeftAsItIs) {
  Parsed part(std::string("<w:e ") + kW + " w:val='0'/>");
  int mine = 0;
  // Takes the field before the first question is asked, so IsElement finds it in use from the
  // start.
  part.Root()->ns->_private = &mine;
  // Asked twice, since a first question could leave something behind that changes the second.
  for (int round = 0; round < 2; round++) {
    EXPECT_EQ(IsElement(part.Root(), "w", "e"), 1);
    EXPECT_EQ(IsElement(part.Root(), "v", "e"), 0);
    EXPECT_EQ(IsElementOn(part.Root(), "w", "e"), 0);
  }
  EXPECT_EQ(part.Root()->ns->_private, &mine);
  // Cleared because mine goes out of scope before part does, and the namespace would otherwise
  // point at it while the document is freed.
  part.Root()->ns->_private = nullptr;
}

TEST(IsElementOn, ValAttribute) {
  Parsed part(std::string("<r ") + kW +
              "><w:b/><w:b w:val='0'/><w:b w:val='false'/><w:b w:val='On'/><w:b val='off'/>"
              "<w:b w:val='maybe'/><w:i/></r>");
  // One entry for each w:b in order. No val at all means on; a val that is present must be one of
  // the true words, so maybe is off. The fifth has its val without a prefix, and that one is read
  // as well.
  std::vector<int> expected = {1, 0, 0, 1, 0, 0};
  xmlNode* n = part.Root()->children;
  for (int on : expected) {
    EXPECT_EQ(IsElementOn(n, "w", "b"), on);
    n = n->next;
  }
  // The loop has stopped at w:i, which has no val and would count as on if only the attribute were
  // looked at.
  EXPECT_EQ(IsElementOn(n, "w", "b"), 0);  // another element
}

TEST(FindElement, DocumentOrderAndSiblings) {
  Parsed part(
      "<r><a><x id='1'><x id='2'/></x></a><b><x id='3'/></b><x id='4'/><c/></r>"
      "<!-- after -->");
  xmlNode* first = part.Root()->children;  // a
  int16_t found = 0;

  // From a the search goes down before it goes on to the next sibling: the first x met is the one
  // with id 1, ahead of 2 inside it, 3 in b and 4 beside b.
  xmlNode* x = FindElement(first, nullptr, "x", 1);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(GetIntAttr(x, "id", &found), 1);  // a parent before its children

  // With 0 as the last argument the search does not enter a or b, so the first x it can meet is
  // the one with id 4.
  x = FindElement(first, nullptr, "x", 0);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(GetIntAttr(x, "id", &found), 4);  // siblings only

  // Starts at b, so what lies inside a is behind the start and is not seen.
  x = FindElement(first->next, nullptr, "x", 1);
  EXPECT_EQ(GetIntAttr(x, "id", &found), 3);

  // The start node itself counts; the search never climbs above it.
  xmlNode* inner = FindElement(first, nullptr, "x", 1)->children;
  EXPECT_EQ(FindElement(inner, nullptr, "x", 0), inner);
  // An element c does exist, but beside a, two levels above inner; finding it would mean the
  // search had climbed out of where it began.
  EXPECT_EQ(FindElement(inner, nullptr, "c", 1), nullptr);
  EXPECT_EQ(FindElement(first, nullptr, "missing", 1), nullptr);
  EXPECT_EQ(FindElement(nullptr, nullptr, "x", 1), nullptr);
}

TEST(FindElement, DoesNotFollowEntitiesOrDeclarations) {
  // Entities are not substituted by the parse, so the reference stays a node of its own in the
  // tree. Its children lead to the declaration, and a search that followed them would leave the
  // content of the document.
  Parsed part("<!DOCTYPE r [<!ENTITY e '<hidden/>'>]><r>&e;<shown/></r>");
  ASSERT_NE(part.Doc(), nullptr);
  EXPECT_EQ(FindElement(part.Root()->children, nullptr, "hidden", 1), nullptr);
  // The document can stand in for a node because libxml2 lays out both with the same leading
  // fields. Starting there also leads past the DTD, whose declarations the search must not enter.
  EXPECT_EQ(FindElement(reinterpret_cast<xmlNode*>(part.Doc()), nullptr, "hidden", 1), nullptr);
  EXPECT_NE(FindElement(reinterpret_cast<xmlNode*>(part.Doc()), nullptr, "shown", 1), nullptr);
}

TEST(FindAncestor, StopsAndNeverTheNodeItself) {
  // The first row holds a paragraph directly in a cell, the second one inside a textbox, and the
  // third is empty. The textbox serves as the stop element, so the same question gives a row for
  // the one paragraph and null for the other.
  Parsed part(std::string("<w:body ") + kW +
              "><w:tr><w:tc><w:p id='inRow'/></w:tc><w:tcPr/></w:tr>"
              "<w:tr><v:textbox><w:p id='inBox'/></v:textbox></w:tr><w:tr id='row'/></w:body>");
  xmlNode* inRow = part.Element("p");
  xmlNode* inBox = FindElement(part.Element("textbox"), nullptr, "p", 1);
  xmlNode* row = part.Root()->children;

  // The number counts the pairs of key and name that follow it; each pair names an element that
  // ends the climb.
  EXPECT_EQ(FindAncestor(inRow, "w", "tr", 1, "v", "textbox"), row);
  EXPECT_EQ(FindAncestor(inBox, "w", "tr", 1, "v", "textbox"), nullptr);
  // Without stop pairs the climb goes through the textbox and reaches the row around it.
  EXPECT_NE(FindAncestor(inBox, "w", "tr", 0), nullptr);
  EXPECT_EQ(FindAncestor(row, "w", "tr", 0), nullptr);  // not itself, and none above
  // A stop element that is also the wanted one stops.
  EXPECT_EQ(FindAncestor(inRow, "w", "tr", 2, "v", "shape", nullptr, "TR"), nullptr);
  // The count keeps to the pairs given.
  EXPECT_EQ(FindAncestor(inRow, "w", "tr", 9, "v", "shape"), row);
  EXPECT_EQ(FindAncestor(nullptr, "w", "tr", 0), nullptr);

  // The climb from the paragraph ends at the row, whose first child is the cell and whose second
  // is tcPr.
  EXPECT_EQ(FindChildOfAncestor(inRow, "w", "tr", "w", "tcPr"), row->children->next);
  // The paragraph is below the row, but inside the cell and so not a child of it.
  EXPECT_EQ(FindChildOfAncestor(inRow, "w", "tr", "w", "p"), nullptr);  // children only
  EXPECT_EQ(FindChildOfAncestor(inRow, "w", "tbl", "w", "tcPr"), nullptr);
}

// --- Numbers.

TEST(ParseInt, Cases) {
  // The length is given apart from the text, and the two need not agree: 1234 with length 2 reads
  // as 12, and a length of 0 or less reads as 0 without looking at the text.
  struct Case {
    const char* text;
    int16_t length;
    int16_t hex;
    int32_t value;
  };
  // Reading stops at the first character that is no digit of the base and keeps what it has: 12g4
  // in hexadecimal is 0x12, which is 18, and 12:30 is 12. Only a minus may come before the digits;
  // a plus or a space ends the reading at once with 0.
  const Case cases[] = {
      {"-12", 3, 0, -12},
      {"FF", 2, 1, 255},
      {"ff", 2, 1, 255},
      {"f0b7", 4, 1, 0xF0B7},
      {"aB9", 3, 1, 0xAB9},
      {"12g4", 4, 1, 0x12},
      {"g1", 2, 1, 0},
      {"ab", 2, 0, 0},
      {"12px", 4, 0, 12},
      {"12:30", 5, 0, 12},
      {"", 0, 0, 0},
      {"1234", 2, 0, 12},
      {"-", 1, 0, 0},
      {"A0", 2, 0, 0},
      {"7fff", 4, 1, 0x7FFF},
      {"+5", 2, 0, 0},
      {" 5", 2, 0, 0},
      {"12", 0, 0, 0},
      {"12", -1, 0, 0},
      {"2147483647", 10, 0, INT32_MAX},
      {"-2147483648", 11, 0, INT32_MIN},
      // Past the 32-bit range a decimal number holds at its end of it.
      {"2147483648", 10, 0, INT32_MAX},
      {"-2147483649", 11, 0, INT32_MIN},
      {"4294967297", 10, 0, INT32_MAX},
      {"99999999999999999999999999", 26, 0, INT32_MAX},
      {"-99999999999999999999999999", 27, 0, INT32_MIN},
      // Hexadecimal digits are a 32-bit word; more of them keep it full.
      {"7FFFFFFF", 8, 1, INT32_MAX},
      {"FFFFFFFF", 8, 1, -1},
      {"ffffffff", 8, 1, -1},
      {"100000000", 9, 1, -1},
      {"123456789ABCDEF", 15, 1, -1},
      {"-1", 2, 1, -1},
      {nullptr, 5, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseInt(c.text, c.length, c.hex), c.value) << (c.text ? c.text : "null");
}

TEST(ParseMeasure, UniversalMeasuresAndPercentagesBecomeTheUnitsCount) {
  using enum MeasureUnit;
  // The unit says what is being counted in the result, not how the text is written: 3pt is 6 in
  // half points and 60 in twips.
  struct Case {
    const char* text;
    MeasureUnit unit;
    int32_t value;
  };
  // Results are rounded to the nearest whole, halves away from zero: 1cm is 72 / 2.54 * 20 = 566.9
  // twips and gives 567, and 12.25pt is 24.5 half points and gives 25. A plain number is cut off
  // instead, so 36.9 gives 36.
  const Case cases[] = {
      // A plain number is read as before, whatever the unit.
      {"36", kTwips, 36},
      {"36.00000000000", kHalfPoints, 36},
      {"36.9", kTwips, 36},
      {"-240", kTwips, -240},
      {"12px", kTwips, 12},
      {"", kTwips, 0},
      {"abc", kTwips, 0},
      // Each unit of length, in each count.
      {"3pt", kHalfPoints, 6},
      {"3pt", kTwips, 60},
      {"1in", kTwips, 1440},
      {"0.5in", kTwips, 720},
      {"1cm", kTwips, 567},
      {"2.54cm", kTwips, 1440},
      {"12mm", kTwips, 680},
      {"6pc", kTwips, 1440},
      {"6pi", kTwips, 1440},
      {"1pt", kEighthPoints, 8},
      {"0.75pt", kEighthPoints, 6},
      {"4pt", kPoints, 4},
      {"1in", kEmu, 914400},
      {"1cm", kEmu, 360000},
      {"-1.5cm", kTwips, -850},
      {"-0.5pt", kHalfPoints, -1},
      {"12.25pt", kHalfPoints, 25},
      // A share as a percentage.
      {"50%", kFiftiethsOfPercent, 2500},
      {"12.5%", kFiftiethsOfPercent, 625},
      {"150%", kPercent, 150},
      {"-10%", kPercent, -10},
      // What is no measure of the unit reads as a plain number.
      {"50%", kTwips, 50},
      {"3pt", kPercent, 3},
      {"3pt", kNumber, 3},
      {"50%", kNumber, 50},
      {"3PT", kTwips, 3},
      {"3 pt", kTwips, 3},
      {"3ptx", kTwips, 3},
      {"3.pt", kTwips, 3},
      {".5in", kTwips, 0},
      {"in", kTwips, 0},
      // Held to 32 bits.
      {"99999999in", kEmu, INT32_MAX},
      {"-99999999in", kEmu, INT32_MIN},
      {"1000000000000000000000000000000000000000pt", kTwips, INT32_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseMeasure(c.text, c.unit), c.value) << c.text << " as " << int(c.unit);
  EXPECT_EQ(ParseMeasure(nullptr, kTwips), 0);
}

// The plain reading of a measure, each step taken in turn: the whole text
// through ParseInt, then the number, then the unit's name compared whole. The
// quicker reading must give its answer for every text.
int32_t PlainReadingOfMeasure(const char* text, MeasureUnit unit) {
  if (!text) return 0;
  // ParseInt takes its length as 16 bits, so a longer text is offered to it only up to 32767
  // characters; a bare cast could turn the length negative.
  const size_t length = std::strlen(text);
  const int32_t plain = ParseInt(text, static_cast<int16_t>(length > 32767 ? 32767 : length), 0);
  const char* at = text;
  const bool negative = *at == '-';
  if (negative) at++;
  const char* digits = at;
  double number = 0;
  for (; *at >= '0' && *at <= '9'; at++) number = number * 10 + (*at - '0');
  // Covers the empty text, a lone minus, a unit without a number and a number that begins with its
  // point, such as .5in, which therefore reads as 0.
  if (at == digits) return plain;
  if (*at == '.') {
    const char* fraction = ++at;
    double scale = 1;
    for (; *at >= '0' && *at <= '9'; at++) number += (*at - '0') * (scale /= 10);
    // A point needs a digit after it, so 3.pt is not a measure and falls back to the plain 3.
    if (at == fraction) return plain;
  }
  // The sign is put on last, once whole part and fraction are added up. Taken with the whole part
  // alone it would be lost in -0.5pt, where that part is 0.
  if (negative) number = -number;
  // How many of the unit make one point. It stays 0 for the units that are not lengths, and that
  // sends them to the percentage branch below.
  double perPoint = 0;
  switch (unit) {
    case MeasureUnit::kTwips:
      perPoint = 20;
      break;
    case MeasureUnit::kHalfPoints:
      perPoint = 2;
      break;
    case MeasureUnit::kEighthPoints:
      perPoint = 8;
      break;
    case MeasureUnit::kPoints:
      perPoint = 1;
      break;
    case MeasureUnit::kEmu:
      // An inch has 914400 EMU and 72 points, and 914400 / 72 = 12700.
      perPoint = 12700;
      break;
    default:
      break;
  }
  double value = 0;
  if (perPoint == 0) {
    // The rest of the text must be exactly the percent sign: 5%% and a number with nothing after
    // it both read as plain numbers. kNumber takes no percentages at all.
    if (unit == MeasureUnit::kNumber || std::strcmp(at, "%") != 0) return plain;
    // A percent has fifty fiftieths, so 12.5% gives 625; for kPercent the number stands as it is.
    value = number * (unit == MeasureUnit::kFiftiethsOfPercent ? 50.0 : 1.0);
  } else {
    const struct {
      const char* name;
      double points;
    } units[] = {{"mm", 72.0 / 25.4}, {"cm", 72.0 / 2.54}, {"in", 72.0},
                 {"pt", 1.0},         {"pc", 12.0},        {"pi", 12.0}};
    double points = 0;
    for (const auto& row : units)
      if (std::strcmp(at, row.name) == 0) points = row.points;
    // No name fitted the whole rest, which includes an empty rest: 36.9 has nothing after its
    // digits and gives the plain 36, not a rounded 37.
    if (points == 0) return plain;
    value = number * points * perPoint;
  }
  // Brought within reach before rounding, as llround has no defined result for a value outside its
  // range, and 40000 nines add up to infinity. The bound of 4e9 lies beyond 32 bits, so the clamp
  // after it still lands on the end of the range.
  if (!(value < 4e9)) value = 4e9;
  if (!(value > -4e9)) value = -4e9;
  return ClampTo<int32_t>(std::llround(value));
}

// Texts at the edges of the reading: signs, units and their near misses,
// junk after the number, overflow, and texts longer than ParseInt reads.
std::vector<std::string> MeasureTexts() {
  std::vector<std::string> texts = {
      "",
      "-",
      "--1",
      "+1",
      "0",
      "-0",
      "7",
      "-7",
      "240",
      "-240",
      "36.",
      "36.0",
      "36.5",
      "-36.5",
      ".5",
      "-.5",
      "1.2.3",
      "1..2",
      "12px",
      "12 ",
      " 12",
      "1e3",
      "1E3pt",
      "0x10",
      "%",
      "5%",
      "5%%",
      "5 %",
      "-5%",
      "5.5%",
      "5.%",
      "in",
      "1i",
      "1n",
      "1inch",
      "1in ",
      "1In",
      "1IN",
      "1mm",
      "1cm",
      "1in",
      "1pt",
      "1pc",
      "1pi",
      "1pp",
      "1p",
      "1m",
      "1c",
      "1%x",
      "1.5mm",
      "-1.5cm",
      "2.54cm",
      "0.001pt",
      "0.75pt",
      "12.25pt",
      "-0.5pt",
      "0.0000000000000000001in",
      "2147483647",
      "2147483648",
      "-2147483648",
      "-2147483649",
      "4294967296",
      "99999999999999999999",
      "-99999999999999999999",
      "99999999in",
      "-99999999in",
      "2147483647pt",
      "1073741824%",
      "-1073741824%",
      "99999999999999999999999999999999999999999999999999pt",
      "3\xC2\xA0pt",
      "\xFF",
      "1\xFFpt",
  };
  // Around the 32767 characters ParseInt takes of a text: digits past them
  // count for the measure but not for the plain number.
  for (const size_t zeros : {32765, 32766, 32767, 32768}) {
    // With 32766 zeros the 5 is the last character ParseInt takes, and the plain number is 5; with
    // 32767 zeros it falls outside and the plain number is 0.
    texts.push_back(std::string(zeros, '0') + "5");
    // The minus takes up one of the characters, so here the 5 is already lost with 32766 zeros.
    texts.push_back("-" + std::string(zeros, '0') + "5");
    // The measure reads all the digits, so this is 5 points for every count of zeros, while as a
    // plain number it can be 0.
    texts.push_back(std::string(zeros, '0') + "5pt");
    texts.push_back(std::string(zeros, '0') + "5%");
    texts.push_back("1." + std::string(zeros, '0') + "5in");
  }
  // Far more digits than a double can hold as a finite number; the number overflows to infinity
  // and the result must still be an end of the 32-bit range.
  texts.push_back(std::string(40000, '9'));
  texts.push_back(std::string(40000, '9') + "mm");
  texts.push_back("-" + std::string(40000, '9') + "%");
  texts.push_back(std::string(40000, 'x'));
  return texts;
}

TEST(ParseMeasure, AnswersAsThePlainReadingForEveryText) {
  // Every unit the two readings tell apart, so each text is tried as a length, as a percentage and
  // as a bare number.
  const MeasureUnit units[] = {
      MeasureUnit::kNumber, MeasureUnit::kTwips, MeasureUnit::kHalfPoints,         MeasureUnit::kEighthPoints,
      MeasureUnit::kPoints, MeasureUnit::kEmu,   MeasureUnit::kFiftiethsOfPercent, MeasureUnit::kPercent};
  for (const std::string& text : MeasureTexts()) {
    for (const MeasureUnit unit : units)
      EXPECT_EQ(ParseMeasure(text.c_str(), unit), PlainReadingOfMeasure(text.c_str(), unit))
          << text.substr(0, 40) << " (" << text.size() << " bytes) as " << int(unit);
  }
}

TEST(GetIntAttr, ReadsAsParseIntOfTheWholeValue) {
  for (const std::string& text : MeasureTexts()) {
    // Built by hand and not parsed, because some of the texts are not valid UTF-8 and a parser
    // would refuse them before the attribute could be read.
    xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNode* root = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>("r"), nullptr);
    xmlDocSetRootElement(doc, root);
    ASSERT_NE(xmlNewProp(root, reinterpret_cast<const xmlChar*>("v"),
                         reinterpret_cast<const xmlChar*>(text.c_str())),
              nullptr);
    // The same limit of 32767 characters that the attribute reader has to keep to; beyond it the
    // two would disagree on the texts with many zeros.
    const int16_t length = static_cast<int16_t>(text.size() > 32767 ? 32767 : text.size());
    int16_t found = 0;
    EXPECT_EQ(GetIntAttr(root, "v", &found), ParseInt(text.c_str(), length, 0))
        << text.substr(0, 40) << " (" << text.size() << " bytes)";
    // An attribute that is there counts as found even when its value is empty or holds no number.
    EXPECT_EQ(found, 1);
    xmlFreeDoc(doc);
  }
}

TEST(GetMeasureAttr, ReadsTheAttributeAsAMeasure) {
  Parsed part(std::string("<w:ind ") + kW + " w:left='1cm' w:right='-360' w:hanging=''/>");
  int16_t found = 0;
  EXPECT_EQ(GetMeasureAttr(part.Root(), "left", &found, MeasureUnit::kTwips), 567);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(GetMeasureAttr(part.Root(), "right", &found, MeasureUnit::kTwips), -360);
  EXPECT_EQ(found, 1);
  // Empty but present gives 0 with found set, and absent gives 0 with found cleared just below.
  // The value alone cannot tell the two apart.
  EXPECT_EQ(GetMeasureAttr(part.Root(), "hanging", &found, MeasureUnit::kTwips), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(GetMeasureAttr(part.Root(), "firstLine", &found, MeasureUnit::kTwips), 0);
  EXPECT_EQ(found, 0);
}

TEST(ClampTo, HoldsToTheFieldsRange) {
  // The input is 64 bits wide, so that a product of two 32-bit values can be formed first and held
  // to its field afterwards.
  struct Case {
    int64_t value;
    int16_t as16;
    uint16_t asUnsigned16;
    int32_t as32;
  };
  // The same value can end differently in each type: 32768 is held to 32767 as int16_t but fits
  // uint16_t and int32_t, and -1 becomes 0 only where there is no sign.
  const Case cases[] = {
      {0, 0, 0, 0},
      {-1, -1, 0, -1},
      {32767, 32767, 32767, 32767},
      {32768, 32767, 32768, 32768},
      {65536, 32767, 65535, 65536},
      {-32769, -32768, 0, -32769},
      {int64_t(INT32_MAX) * 5, 32767, 65535, INT32_MAX},
      {int64_t(INT32_MIN) * 5, -32768, 0, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampTo<int16_t>(c.value), c.as16) << c.value;
    EXPECT_EQ(ClampTo<uint16_t>(c.value), c.asUnsigned16) << c.value;
    EXPECT_EQ(ClampTo<int32_t>(c.value), c.as32) << c.value;
  }
}

// --- Attributes.

TEST(GetBoolAttr, TheFiveTrueWords) {
  // The result is the truth of the word; that the attribute was found is checked for every row,
  // false words and the empty value included.
  struct Case {
    const char* value;
    int16_t result;
  };
  const Case cases[] = {
      {"true", 1}, {"TRUE", 1},  {"t", 1},     {"on", 1},    {"On", 1},  {"1", 1},
      {"yes", 1},  {"Yes", 1},   {"false", 0}, {"f", 0},     {"off", 0}, {"0", 0},
      {"no", 0},   {"maybe", 0}, {"", 0},      {"tr-ue", 1},  // names compare leniently
  };
  for (const Case& c : cases) {
    Parsed part(std::string("<r ") + kW + " w:val='" + c.value + "'/>");
    int16_t found = 0;
    EXPECT_EQ(GetBoolAttr(part.Root(), "val", &found), c.result) << c.value;
    EXPECT_EQ(found, 1) << c.value;
  }
  Parsed part("<r/>");
  // Set to 1 beforehand, so the check shows that the call itself clears it for an absent attribute
  // and again for a null node.
  int16_t found = 1;
  EXPECT_EQ(GetBoolAttr(part.Root(), "val", &found), 0);
  EXPECT_EQ(found, 0);
  found = 1;
  EXPECT_EQ(GetBoolAttr(nullptr, "val", &found), 0);
  EXPECT_EQ(found, 0);
}

TEST(GetStringAttr, SharedBufferOf2048Bytes) {
  // One value exactly at the limit and one a single byte past it.
  std::string fits(2048, 'a'), tooLong(2049, 'b');
  Parsed part("<r fits='" + fits + "' long='" + tooLong +
              "' x='1' y='2' o:missing='4' w:z='3' o:z='5' "
              "xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main' xmlns:o='urn:other'/>");
  // The attributes missing and z also occur under the prefix o, whose namespace is not in the
  // table. They are there to be passed over.
  int16_t found = 0;

  char* value = GetStringAttr(part.Root(), "fits", &found);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::string(value), fits);
  EXPECT_EQ(found, 1);

  found = 0;
  // Null with found set means the value was there but did not fit. A caller that takes null for an
  // absent attribute would confuse the two, and only found tells them apart.
  EXPECT_EQ(GetStringAttr(part.Root(), "long", &found), nullptr);
  EXPECT_EQ(found, 1);

  // Every result lives in the same buffer: the next call overwrites it.
  char* x = GetStringAttr(part.Root(), "x", &found);
  char* y = GetStringAttr(part.Root(), "y", &found);
  // The first pointer now reads the second value. A caller that needs two attributes at once has
  // to copy the first before asking for the next.
  EXPECT_EQ(x, y);
  EXPECT_STREQ(x, "2");
  // The name missing exists only in the unknown namespace and is passed over, so the second name
  // is used; of the two attributes called z the one in the known namespace is read.
  char* z = GetStringAttrAny(part.Root(), &found, 2, "missing", "z");
  EXPECT_EQ(z, x);
  EXPECT_STREQ(z, "3");  // by local name, in a namespace of the table, whatever the prefix

  found = 1;
  EXPECT_EQ(GetStringAttr(part.Root(), "missing", &found), nullptr);  // only in another namespace
  EXPECT_EQ(found, 0);
}

// A value is read whole whatever nodes hold it: one text, none (an empty
// value), or several around an entity reference, which reads as its text.
TEST(GetAttr, ValuesOfOneTextNoneOrSeveralNodes) {
  // Without substitution the value 1&e;3 is kept as three nodes: a text, the reference and another
  // text. Reading only the first node would give 1 and not 123.
  Parsed part("<!DOCTYPE r [<!ENTITY e '2'>]><r one='12' none='' several='1&e;3' flag='o&e;'/>");
  xmlAttr* several = xmlHasProp(part.Root(), reinterpret_cast<const xmlChar*>("several"));
  ASSERT_NE(several, nullptr);
  // A value in a single node would make the test pass without testing anything, so the shape of
  // the tree is checked first.
  ASSERT_NE(several->children, nullptr);
  ASSERT_NE(several->children->next, nullptr);  // the case below is the one meant
  struct Case {
    const char* name;
    const char* text;
    int32_t number;
  };
  const Case cases[] = {{"one", "12", 12}, {"none", "", 0}, {"several", "123", 123}};
  for (const Case& c : cases) {
    int16_t found = 0;
    char* text = GetStringAttr(part.Root(), c.name, &found);
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(found, 1) << c.name;
    found = 0;
    EXPECT_EQ(GetIntAttr(part.Root(), c.name, &found), c.number) << c.name;
    EXPECT_EQ(found, 1) << c.name;
  }
  int16_t found = 0;
  // The value is o followed by the entity's 2, which is none of the true words. It is still a
  // value, so found is set.
  EXPECT_EQ(GetBoolAttr(part.Root(), "flag", &found), 0);  // "o2"
  EXPECT_EQ(found, 1);
  EXPECT_EQ(GetBoolAttr(part.Root(), "none", &found), 0);
  EXPECT_EQ(found, 1);
}

TEST(GetIntAttr, DecimalValues) {
  Parsed part("<r a='-40' b='12pt' c='x' d='0x10' f='99999999999999999999999999' g='-2147483649'/>");
  struct Case {
    const char* name;
    int32_t value;
    int16_t found;
  };
  // The row e names an attribute the element does not have; 12pt stops at the letters and 0x10 at
  // the x, as the reading is decimal.
  const Case cases[] = {{"a", -40, 1}, {"b", 12, 1},        {"c", 0, 1},        {"d", 0, 1},
                        {"e", 0, 0},   {"f", INT32_MAX, 1}, {"g", INT32_MIN, 1}};
  for (const Case& c : cases) {
    // Neither 0 nor 1, so a call that leaves found untouched is noticed.
    int16_t found = 9;
    EXPECT_EQ(GetIntAttr(part.Root(), c.name, &found), c.value) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
  }
}

TEST(GetAttrAny, FirstPresentNameInListOrder) {
  Parsed part("<r w='5' h='7' flag='on'/>");
  int16_t found = 0;
  // The order of the names asked for decides, not that of the attributes: h comes before w in the
  // list, so 7 is returned although w is written first.
  EXPECT_EQ(GetIntAttrAny(part.Root(), &found, 3, "width", "h", "w"), 7);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(GetIntAttrAny(part.Root(), &found, 2, "w", "h"), 5);
  EXPECT_EQ(GetIntAttrAny(part.Root(), &found, 2, "x", "y"), 0);
  EXPECT_EQ(found, 0);
  // The count says how many names are read from the argument list. With 1 the h after it is not
  // looked at, though the element has one.
  EXPECT_EQ(GetIntAttrAny(part.Root(), &found, 1, "x", "h"), 0);  // only count names count
  EXPECT_EQ(found, 0);
  EXPECT_EQ(GetBoolAttrAny(part.Root(), &found, 2, "on", "flag"), 1);
  EXPECT_EQ(found, 1);
  // With no names there is nothing to look for, and found is cleared all the same.
  EXPECT_EQ(GetStringAttrAny(part.Root(), &found, 0), nullptr);
  EXPECT_EQ(found, 0);
}

// --- Text.

// --- Markup compatibility.

// The serialized children of the node.
std::string Inner(xmlNode* node) {
  std::string text;
  xmlBuffer* buffer = xmlBufferCreate();
  for (xmlNode* child = node->children; child; child = child->next) {
    // xmlNodeDump adds to what the buffer holds, so without emptying it each child would be
    // preceded by all those before it.
    xmlBufferEmpty(buffer);
    // Level and format are both 0, which keeps the output free of indentation that the expected
    // strings do not have. The serializer writes double quotes, whatever the source used.
    xmlNodeDump(buffer, node->doc, child, 0, 0);
    text += reinterpret_cast<const char*>(xmlBufferContent(buffer));
  }
  xmlBufferFree(buffer);
  return text;
}

TEST(ResolveAlternateContent, TheFirstUnderstoodChoiceElseTheFallback) {
  // The body is the content of a root that declares the prefixes, and resolved is that content
  // afterwards. The declarations stay on the root and so do not appear in resolved.
  struct Case {
    const char* name;
    const char* body;
    const char* resolved;
  };
  // A choice is understood only if every prefix in Requires leads to a namespace that is read. The
  // shapes of wps are the exception between the two: such a choice is taken when the fallback is
  // absent or shows nothing, and gives way to a fallback with a shape or text. Together with
  // another unread namespace, as in w14 wps, the exception does not apply.
  const Case cases[] = {
      {"a choice of an unread namespace gives the fallback",
       "<w:r><mc:AlternateContent><mc:Choice Requires='w16se'><w16se:symEx/></mc:Choice>"
       "<mc:Fallback><w:t>F</w:t></mc:Fallback></mc:AlternateContent><w:t>after</w:t></w:r>",
       "<w:r><w:t>F</w:t><w:t>after</w:t></w:r>"},
      {"a choice of read namespaces is taken",
       "<w:p><mc:AlternateContent><mc:Choice Requires='v w'><w:r/><w:r/></mc:Choice>"
       "<mc:Fallback><w:t>F</w:t></mc:Fallback></mc:AlternateContent></w:p>",
       "<w:p><w:r/><w:r/></w:p>"},
      {"the first understood choice of several",
       "<mc:AlternateContent><mc:Choice Requires='w14'><w:a/></mc:Choice><mc:Choice Requires='v'><w:b/>"
       "</mc:Choice><mc:Choice Requires='w'><w:c/></mc:Choice></mc:AlternateContent>",
       "<w:b/>"},
      {"one unread namespace of several makes the choice unread",
       "<mc:AlternateContent><mc:Choice Requires='v w14'><w:a/></mc:Choice><mc:Fallback><w:b/></mc:Fallback>"
       "</mc:AlternateContent>",
       "<w:b/>"},
      {"an undeclared prefix is not understood",
       "<mc:AlternateContent><mc:Choice Requires='zz'><w:a/></mc:Choice><mc:Fallback><w:b/></mc:Fallback>"
       "</mc:AlternateContent>",
       "<w:b/>"},
      {"a choice that requires nothing",
       "<mc:AlternateContent><mc:Choice><w:a/></mc:Choice><mc:Fallback><w:b/></mc:Fallback>"
       "</mc:AlternateContent>",
       "<w:a/>"},
      {"neither gives nothing",
       "<w:x/><mc:AlternateContent><mc:Choice Requires='w14'><w:a/></mc:Choice></mc:AlternateContent><w:y/>",
       "<w:x/><w:y/>"},
      {"alternatives inside the branch taken",
       "<w:rPr><mc:AlternateContent><mc:Choice Requires='w14'/><mc:Fallback><mc:AlternateContent>"
       "<mc:Choice Requires='v'><w:b/></mc:Choice></mc:AlternateContent><w:i/></mc:Fallback>"
       "</mc:AlternateContent></w:rPr>",
       "<w:rPr><w:b/><w:i/></w:rPr>"},
      {"adjacent alternatives, one the last child",
       "<w:r><mc:AlternateContent><mc:Fallback><w:t>1</w:t></mc:Fallback></mc:AlternateContent>"
       "<mc:AlternateContent><mc:Fallback><w:t>2</w:t></mc:Fallback></mc:AlternateContent></w:r><w:z/>",
       "<w:r><w:t>1</w:t><w:t>2</w:t></w:r><w:z/>"},
      {"a choice of shapes beside an empty fallback is taken",
       "<w:r><mc:AlternateContent><mc:Choice Requires='wps'><w:drawing/></mc:Choice>"
       "<mc:Fallback><w:pict>\n</w:pict></mc:Fallback></mc:AlternateContent></w:r>",
       "<w:r><w:drawing/></w:r>"},
      {"a choice of shapes without a fallback is taken",
       "<w:r><mc:AlternateContent><mc:Choice "
       "Requires='wps'><w:drawing/></mc:Choice></mc:AlternateContent></w:r>",
       "<w:r><w:drawing/></w:r>"},
      {"a fallback that shows a shape goes before the shapes",
       "<mc:AlternateContent><mc:Choice Requires='wps'><w:drawing/></mc:Choice>"
       "<mc:Fallback><w:pict><v:rect id='a'/></w:pict></mc:Fallback></mc:AlternateContent>",
       "<w:pict><v:rect id=\"a\"/></w:pict>"},
      {"a fallback with text goes before the shapes",
       "<mc:AlternateContent><mc:Choice Requires='wps'><w:drawing/></mc:Choice>"
       "<mc:Fallback><w:t>F</w:t></mc:Fallback></mc:AlternateContent>",
       "<w:t>F</w:t>"},
      {"an empty fallback goes before a choice of another unread namespace",
       "<mc:AlternateContent><mc:Choice Requires='w14 wps'><w:a/></mc:Choice>"
       "<mc:Fallback><w:pict></w:pict></mc:Fallback></mc:AlternateContent>",
       "<w:pict/>"},
      {"the prefix mc on another namespace is not markup compatibility",
       "<mc:AlternateContent xmlns:mc='urn:other'><mc:Fallback><w:b/></mc:Fallback></mc:AlternateContent>",
       "<mc:AlternateContent xmlns:mc=\"urn:other\"><mc:Fallback><w:b/></mc:Fallback></mc:AlternateContent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed part(std::string("<root ") + kW +
                " xmlns:mc='http://schemas.openxmlformats.org/markup-compatibility/2006'"
                " xmlns:w14='http://schemas.microsoft.com/office/word/2010/wordml'"
                " xmlns:w16se='http://schemas.microsoft.com/office/word/2015/wordml/symex'"
                " xmlns:wps='http://schemas.microsoft.com/office/word/2010/wordprocessingShape'>" +
                c.body + "</root>");
    // The prefixes are all declared on this root; a mistake in a row's markup would show here and
    // not as a wrong resolution.
    ASSERT_NE(part.Root(), nullptr);
    ResolveAlternateContent(part.Root());
    // The tree is changed in place, so the root is the same node before and after and only its
    // content is compared.
    EXPECT_EQ(Inner(part.Root()), c.resolved);
  }
  ResolveAlternateContent(nullptr);  // no tree, nothing done
}

TEST(SetStringAttr, TheAttributeThatIsReadTakesTheValue) {
  // Setting must change the attribute that reading would return. If it added a plain id beside a
  // w:id, the next read would still give the old value.
  const struct {
    const char* name;
    const char* element;
    const char* serialised;  // after setting "id" to "new"
  } cases[] = {
      {"a plain attribute", "<v:rect id='old'/>", "<v:rect id=\"new\"/>"},
      {"none yet", "<v:rect style='x'/>", "<v:rect style=\"x\" id=\"new\"/>"},
      {"one of a known namespace read first", "<v:rect w:id='old' id='other'/>",
       "<v:rect w:id=\"new\" id=\"other\"/>"},
      {"one of an unknown namespace is not the one read", "<v:rect xmlns:z='urn:z' z:id='old'/>",
       "<v:rect xmlns:z=\"urn:z\" z:id=\"old\" id=\"new\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed part(std::string("<root ") + kW + ">" + c.element + "</root>");
    xmlNode* rect = part.Element("rect");
    ASSERT_NE(rect, nullptr);
    SetStringAttr(rect, "id", "new");
    // Read back through the getter, with null for found, which callers may pass when they do not
    // need it.
    EXPECT_STREQ(GetStringAttr(rect, "id", nullptr), "new");
    EXPECT_EQ(Inner(part.Root()), c.serialised);
  }
}

TEST(GetText, Latin1AndIntegers) {
  // The euro sign has no place in Latin-1 and comes out as a question mark, while the accented e
  // becomes the single byte 0xE9.
  Parsed part("<r><t>caf\xc3\xa9 \xe2\x82\xac</t><e></e><n>-17<b>3</b></n><s> </s><z>x</z></r>");
  char* text = GetTextLatin1(part.Element("t"));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "caf\xe9 ?");
  // The text belongs to the caller, unlike the result of GetStringAttr, and has to be released
  // after use.
  FreeAndNull(&text, __LINE__, "test");

  // An element without text gives null and not an empty string, whereas a single space is text and
  // is kept.
  EXPECT_EQ(GetTextLatin1(part.Element("e")), nullptr);
  text = GetTextLatin1(part.Element("s"));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, " ");
  FreeAndNull(&text, __LINE__, "test");
  EXPECT_EQ(GetTextLatin1(nullptr), nullptr);

  // The text -17 and the 3 inside b are joined before the number is read, which makes -173 and not
  // a sum.
  EXPECT_EQ(GetTextInt(part.Element("n")), -173);  // the text of the descendants too
  EXPECT_EQ(GetTextInt(part.Element("z")), 0);
  EXPECT_EQ(GetTextInt(part.Element("e")), 0);
}

// --- Identities.

// Hands out the given numbers in turn, then the generator's own.
class ScriptedRandom : public CRandom {
 public:
  // The seeds serve only the numbers drawn after the script has run out.
  explicit ScriptedRandom(std::vector<int32_t> values) : CRandom(1802, 9373), fValues(std::move(values)) {}
  int32_t IntRange(int32_t lo, int32_t hi) override {
    // The range is checked at each draw, as scripted values would otherwise hide a caller that
    // asks for the wrong one.
    EXPECT_EQ(lo, 32767);
    EXPECT_EQ(hi, 2147483647);
    if (fNext < fValues.size()) return fValues[fNext++];
    // Reached once the script is used up. A test that draws more often than it planned gets an
    // ordinary number here, which then differs from the one it expects.
    return CRandom::IntRange(lo, hi);
  }

 private:
  std::vector<int32_t> fValues;
  // Index of the next scripted value; it moves on with every draw, including those whose number is
  // rejected as taken.
  size_t fNext = 0;
};

class GetOrMakeIdTest : public ::testing::Test {
 protected:
  // Puts the scripted generator in the place of the global one. A second script in the same test
  // needs a TearDown in between, or the first generator is lost.
  void Script(std::vector<int32_t> values) {
    fScripted = new ScriptedRandom(std::move(values));
    gRandom = fScripted;
  }
  void TearDown() override {
    // Tests that set no script leave the global generator alone, so there is nothing to put back.
    if (!fScripted) return;
    // The global is put back before the scripted generator goes, so it does not point at a
    // disposed object.
    gRandom = fSaved;
    Dispose(&fScripted);
  }
  // The element's own tag as text, read from the attribute without a namespace; empty when there
  // is none. A tag under a prefix is not seen by this.
  static std::string Tag(xmlNode* element) {
    xmlChar* value = xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>("AutoUniqueTag"));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    // xmlGetNoNsProp returns a new string from the library's allocator, so it goes back through
    // xmlFree, which also matters while a test has other memory functions installed.
    xmlFree(value);
    return text;
  }

  // Taken when the fixture is built, which is before any test can call Script.
  CRandom* fSaved = gRandom;
  ScriptedRandom* fScripted = nullptr;
};

TEST_F(GetOrMakeIdTest, SameElementSameValue) {
  Parsed part("<r><a/>text<b/></r>");
  xmlNode* a = part.Element("a");
  int32_t id = GetOrMakeId(a);
  // The lower end of the range the numbers are drawn from.
  EXPECT_GE(id, 32767);
  EXPECT_EQ(GetOrMakeId(a), id);
  EXPECT_EQ(Tag(a), std::to_string(id));
  EXPECT_NE(GetOrMakeId(part.Element("b")), id);
  EXPECT_EQ(GetOrMakeId(nullptr), 0);
  // Only elements are numbered; the text between a and b gives 0, as null does.
  EXPECT_EQ(GetOrMakeId(a->next), 0);  // a text node
}

TEST_F(GetOrMakeIdTest, DrawnNumbersNeverRepeatInADocument) {
  // The first 40000 goes to a. For b the next two draws repeat it and are thrown away, and 50000
  // is taken. The later calls draw nothing, as the script is then empty and a new draw would
  // hardly give the same numbers.
  Script({40000, 40000, 40000, 50000});
  Parsed part("<r><a/><b/></r>");
  xmlNode* a = part.Element("a");
  xmlNode* b = part.Element("b");
  EXPECT_EQ(GetOrMakeId(a), 40000);
  EXPECT_EQ(GetOrMakeId(b), 50000);  // 40000 is taken: drawn again
  EXPECT_EQ(GetOrMakeId(a), 40000);
  EXPECT_EQ(GetOrMakeId(b), 50000);
}

TEST_F(GetOrMakeIdTest, NumbersOfOtherDocumentsDoNotCount) {
  Script({40000, 40000});
  // Both documents are alive at once, so the second 40000 is accepted because the document differs
  // and not because the first number was given back.
  Parsed one("<r/>"), two("<r/>");
  EXPECT_EQ(GetOrMakeId(one.Root()), 40000);
  EXPECT_EQ(GetOrMakeId(two.Root()), 40000);
}

TEST_F(GetOrMakeIdTest, TagsThatCameWithTheDocumentAreReplaced) {
  // Asked in the order a to e, so each draw can be traced: a gets 60000, b 70000, c 80000, d
  // 90000, and e the 40000 that the source had written on others.
  Script({60000, 70000, 80000, 90000, 40000});
  // Two elements carry the same tag, one a tag under a prefix, one a declared
  // default; the drawn 40000 is what both of the first two carry.
  Parsed part(
      "<!DOCTYPE r [<!ATTLIST d AutoUniqueTag CDATA '40000'>]>"
      "<r xmlns:x='urn:x'><a AutoUniqueTag='40000'/><b AutoUniqueTag='40000'/>"
      "<c x:AutoUniqueTag='40000'/><d/><e/></r>");
  ASSERT_NE(part.Doc(), nullptr);
  const char* names[] = {"a", "b", "c", "d", "e"};
  std::set<int32_t> ids;
  for (const char* name : names) ids.insert(GetOrMakeId(part.Element(name)));
  // Five values in the set mean that no two elements share one, and that neither a written tag nor
  // the declared default was taken for a number given out.
  EXPECT_EQ(ids, (std::set<int32_t>{40000, 60000, 70000, 80000, 90000}));
  for (const char* name : names) {
    int32_t id = GetOrMakeId(part.Element(name));
    // The attribute now shows the new number. For d it hides the declared default, and for c it is
    // an attribute beside the prefixed one.
    EXPECT_EQ(Tag(part.Element(name)), std::to_string(id)) << name;
    EXPECT_EQ(GetOrMakeId(part.Element(name)), id) << name;
  }
}

TEST_F(GetOrMakeIdTest, CopiesGetTheirOwnNumber) {
  Script({40000, 50000});
  Parsed part("<r><a/></r>");
  xmlNode* a = part.Element("a");
  EXPECT_EQ(GetOrMakeId(a), 40000);
  // A deep copy brings the attributes along, so the copy starts out carrying the tag of a. That
  // tag alone must not count as proof that the number is its own.
  xmlNode* copy = xmlAddChild(part.Root(), xmlCopyNode(a, 1));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Tag(copy), "40000");
  EXPECT_EQ(GetOrMakeId(copy), 50000);
  EXPECT_EQ(GetOrMakeId(a), 40000);
}

// Counts the nodes freed, for the hook found before the unit's own.
int gFreedSeen = 0;
// Has the form libxml2 asks of a deregister callback. The library calls it for attributes, texts
// and documents as well as for elements, so the count covers more than elements.
void CountFreed(xmlNode*) { gFreedSeen++; }

TEST_F(GetOrMakeIdTest, AnElementFreedTakesItsNumberWhileAnotherDocumentHoldsNumbers) {
  Script({40000, 40000, 40000, 40000});
  // Held by pointer, so that this document can be freed in the middle of the test while the other
  // lives on.
  auto one = std::make_unique<Parsed>("<r><a/></r>");
  Parsed two("<r><a/><b/></r>");
  EXPECT_EQ(GetOrMakeId(one->Element("a")), 40000);
  xmlNode* a = two.Element("a");
  EXPECT_EQ(GetOrMakeId(a), 40000);
  // The first document goes; the second still holds a number.
  one.reset();
  // xmlFreeNode does not take the node out of its tree, and without this the root would keep a
  // pointer to freed memory.
  xmlUnlinkNode(a);
  xmlFreeNode(a);
  // The third 40000 of the script is accepted at once. If the number still counted as held, it
  // would be rejected and drawn again, and the last one with it.
  EXPECT_EQ(GetOrMakeId(two.Element("b")), 40000);  // a's number went with it
}

TEST_F(GetOrMakeIdTest, TheHookFoundStaysWhileElementsOfDocumentsHoldNumbers) {
  // Installed before anything is numbered; the hook that was there is kept and put back at the end
  // of the test.
  const xmlDeregisterNodeFunc before = xmlDeregisterNodeDefault(CountFreed);
  // Two documents, an element of one freed first; numbered, or tagged by
  // hand as numbering would: the hook found stays in place and sees every
  // node freed alike.
  auto freeBoth = [](bool numbered) {
    gFreedSeen = 0;
    // Both are freed when the lambda returns, so the total in gFreedSeen is complete only after
    // the call.
    Parsed one("<r><a/><b/></r>"), two("<r/>");
    for (xmlNode* element : {one.Element("a"), two.Root()}) {
      if (numbered)
        GetOrMakeId(element);
      else
        xmlSetProp(element, reinterpret_cast<const xmlChar*>("AutoUniqueTag"),
                   reinterpret_cast<const xmlChar*>("40000"));
    }
    EXPECT_EQ(xmlDeregisterNodeDefaultValue, &CountFreed);
    xmlNode* b = one.Element("b");
    xmlUnlinkNode(b);
    xmlFreeNode(b);
    // The element b has neither attributes nor children, so freeing it reports one node; a hook
    // called twice for it would give 2.
    EXPECT_EQ(gFreedSeen, 1);
  };
  freeBoth(false);
  const int plain = gFreedSeen;
  // Makes sure that the counting works at all, as two totals of 0 would also be equal.
  EXPECT_GT(plain, 4);
  freeBoth(true);
  EXPECT_EQ(xmlDeregisterNodeDefaultValue, &CountFreed);
  // The same total as without numbers: no node was missed and none was reported twice.
  EXPECT_EQ(gFreedSeen, plain);

  // An element without a document: the unit's hook goes over the one found
  // while it holds a number, chained to it, and comes out once it is freed.
  auto freeLoose = [](bool numbered) {
    gFreedSeen = 0;
    xmlNode* loose = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("a"));
    if (numbered) {
      GetOrMakeId(loose);
      // No document owns this element, so its number can only be given up by watching it being
      // freed, and for that the hook has to be in place by now.
      EXPECT_NE(xmlDeregisterNodeDefaultValue, &CountFreed);
    } else {
      xmlSetProp(loose, reinterpret_cast<const xmlChar*>("AutoUniqueTag"),
                 reinterpret_cast<const xmlChar*>("40000"));
    }
    xmlFreeNode(loose);
    // Freeing the last loose element that holds a number also takes the hook out again.
    EXPECT_EQ(xmlDeregisterNodeDefaultValue, &CountFreed);
  };
  freeLoose(false);
  const int loose = gFreedSeen;
  EXPECT_EQ(loose, 3);  // the element, its attribute and the attribute's text
  freeLoose(true);
  // As the hook placed over CountFreed passes each node on, the count is the same 3 as without it.
  EXPECT_EQ(gFreedSeen, loose);
  xmlDeregisterNodeDefault(before);
}

TEST_F(GetOrMakeIdTest, ElementsWithoutADocumentKeepNumbersUntilFreed) {
  // a takes the first 40000; b draws the second, finds it held and takes 50000; after a is freed,
  // c can have the last 40000.
  Script({40000, 40000, 50000, 40000});
  // The null document is the point here: numbers of such elements are kept apart from each other
  // although no document ties them together.
  auto loose = [](const char* name) { return xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>(name)); };
  xmlNode* a = loose("a");
  xmlNode* b = loose("b");
  EXPECT_EQ(GetOrMakeId(a), 40000);
  EXPECT_EQ(GetOrMakeId(b), 50000);  // 40000 is a's
  EXPECT_EQ(GetOrMakeId(a), 40000);
  xmlFreeNode(a);
  xmlNode* c = loose("c");
  EXPECT_EQ(GetOrMakeId(c), 40000);  // a's number went with it
  EXPECT_EQ(GetOrMakeId(b), 50000);
  // No document will free these two, so the test does.
  xmlFreeNode(b);
  xmlFreeNode(c);
}

// While alive, the blocks libxml2 lets go of are kept back (poisoned under
// the address sanitizer) and handed out again only once Reuse names them:
// the next request of a named block's size takes it, so that a node made
// after a freed one can be made where the freed one was.
class RecycledXmlMemory {
 public:
  // Keeps the functions in force and puts its own in their place, which call the kept ones. They
  // are static with static state because the library takes plain function pointers. Only one
  // object may live at a time: a second would keep the first one's functions as the real ones, and
  // they would call themselves.
  RecycledXmlMemory() {
    xmlMemGet(&sFree, &sMalloc, &sRealloc, &sStrdup);
    xmlMemSetup(Free, Malloc, Realloc, Strdup);
  }
  ~RecycledXmlMemory() {
    // Comes first, so that nothing more is kept back while the list is emptied. Blocks still in
    // use may be freed later by the restored function, since it was that family which made them.
    xmlMemSetup(sFree, sMalloc, sRealloc, sStrdup);
    for (const Block& block : sKept) {
      // The heap may write into a block it takes back, so the poison has to come off before.
      Unpoison(block);
      sFree(block.at);
    }
    // The state is static and outlives the object; addresses left here would be mistaken for
    // blocks of the next one.
    sKept.clear();
    sSizes.clear();
    sNamed.clear();
  }
  RecycledXmlMemory(const RecycledXmlMemory&) = delete;
  RecycledXmlMemory& operator=(const RecycledXmlMemory&) = delete;

  // The next request of at's size takes the block at at (freed by then).
  static void Reuse(const void* at) { sNamed.insert(at); }

 private:
  struct Block {
    void* at;
    size_t size;
  };
  static void Unpoison(const Block& block) {
#ifdef __SANITIZE_ADDRESS__
    ASAN_UNPOISON_MEMORY_REGION(block.at, block.size);
#else
    (void)block;
#endif
  }
  static void* Malloc(size_t size) {
    for (auto kept = sKept.begin(); kept != sKept.end(); ++kept) {
      // Both must fit, the exact size and the name. A kept block that was not named stays kept, so
      // no node lands on a freed one by chance.
      if (kept->size != size || !sNamed.count(kept->at)) continue;
      // Copied out before the erase, which makes the iterator and what it refers to invalid.
      Block block = *kept;
      sKept.erase(kept);
      // A name is good for one request; the block can be kept back again later and has to be named
      // anew.
      sNamed.erase(block.at);
      Unpoison(block);
      sSizes[block.at] = size;
      return block.at;
    }
    // Nothing kept will do, so the real allocator is asked; its block is recorded so that Free
    // knows it and its size.
    void* at = sMalloc(size);
    if (at) sSizes[at] = size;
    return at;
  }
  static void Free(void* at) {
    auto found = sSizes.find(at);
    // A block made before the recycling began goes back at once.
    if (found == sSizes.end()) {
      sFree(at);
      return;
    }
    Block block{at, found->second};
    // Once freed, the address is in sKept and no longer among the blocks in use.
    sSizes.erase(found);
#ifdef __SANITIZE_ADDRESS__
    // From here on any read or write of the freed block is reported, which catches code that looks
    // into a freed element to see whether it still holds a number.
    ASAN_POISON_MEMORY_REGION(block.at, block.size);
#endif
    sKept.push_back(block);
  }
  static void* Realloc(void* at, size_t size) {
    auto found = sSizes.find(at);
    // Covers a block made before the recycling began and also null. The result is not recorded, so
    // it goes back to the heap at once when freed.
    if (found == sSizes.end()) return sRealloc(at, size);
    void* moved = sRealloc(at, size);
    // On failure the old block is still valid and in use, so its entry must stay.
    if (!moved) return nullptr;
    // Erased before the new entry is made: the block may have kept its address, and the other
    // order would then remove the entry just written.
    sSizes.erase(found);
    sSizes[moved] = size;
    return moved;
  }
  static char* Strdup(const char* text) {
    const size_t size = std::strlen(text) + 1;
    // Goes through Malloc above and not the library's former function, so copied strings are
    // recorded and kept back like other blocks.
    auto* copy = static_cast<char*>(Malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
  }

  static inline xmlFreeFunc sFree = nullptr;
  static inline xmlMallocFunc sMalloc = nullptr;
  static inline xmlReallocFunc sRealloc = nullptr;
  static inline xmlStrdupFunc sStrdup = nullptr;
  // Blocks freed and kept back, each with the size it was requested with.
  static inline std::vector<Block> sKept;
  // The blocks in use, by address, with the size last asked for.
  static inline std::map<void*, size_t> sSizes;
  static inline std::set<const void*> sNamed;
};

TEST_F(GetOrMakeIdTest, AnElementMadeWhereAFreedOneWasNeverHasItsNumber) {
  // The ways the numbered element can go: freed by itself, as part of a larger subtree, or
  // together with its whole document.
  enum class Freed { kAlone, kInAPiece, kWithItsDocument };
  const struct {
    const char* name;
    Freed freed;
  } cases[] = {
      {"the element alone", Freed::kAlone},
      {"the body piece that holds it", Freed::kInAPiece},
      {"its document", Freed::kWithItsDocument},
  };
  const auto* name = reinterpret_cast<const xmlChar*>("sectPr");
  const auto* tagName = reinterpret_cast<const xmlChar*>("AutoUniqueTag");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first number goes to the original element, the second to the one made in its place, and
    // the third, equal to the first, to another element once it is free again.
    Script({40000, 50000, 40000});
    // Declared before part, so that the document's blocks are recorded from the start and the
    // document is gone before the recycling ends.
    RecycledXmlMemory memory;
    auto part = std::make_unique<Parsed>("<body><p><pPr><sectPr/></pPr></p><p/></body>");
    xmlNode* properties = part->Element("sectPr");
    ASSERT_EQ(GetOrMakeId(properties), 40000);
    ASSERT_NE(properties->properties, nullptr);
    // Only the addresses are kept, for comparison after the objects are freed; they are not
    // followed.
    const void* element = properties;
    const void* tag = properties->properties;
    const void* doc = part->Doc();
    // The document the new element is made in: the same, or one made
    // where the freed one was.
    xmlDoc* document = part->Doc();
    xmlDoc* made = nullptr;
    switch (c.freed) {
      case Freed::kAlone:
        xmlUnlinkNode(properties);
        xmlFreeNode(properties);
        break;
      case Freed::kInAPiece: {
        xmlNode* piece = part->Element("p");
        // Takes p and everything in it out of the tree; the section properties are then freed two
        // levels below the node that is passed.
        xmlUnlinkNode(piece);
        xmlFreeNode(piece);
        break;
      }
      case Freed::kWithItsDocument:
        part.reset();
        // Named before xmlNewDoc, so that the new document takes the block of the freed one and a
        // number remembered by the document's address would seem to belong to it.
        RecycledXmlMemory::Reuse(doc);
        made = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        ASSERT_EQ(static_cast<const void*>(made), doc);
        // The new document needs a root to attach the element to. It is made before the element's
        // block is named below, as a root of the same size would otherwise take that block.
        xmlDocSetRootElement(made,
                             xmlNewDocNode(made, nullptr, reinterpret_cast<const xmlChar*>("body"), nullptr));
        document = made;
        break;
    }
    RecycledXmlMemory::Reuse(element);
    RecycledXmlMemory::Reuse(tag);
    xmlNode* again = xmlNewDocNode(document, nullptr, name, nullptr);
    xmlAddChild(xmlDocGetRootElement(document), again);
    // The freed element's tag, where it was, as a source could write it.
    xmlAttr* written = xmlSetProp(again, tagName, reinterpret_cast<const xmlChar*>("40000"));
    // Both asserts check the setup: without the same addresses for element and tag, the
    // expectations after them would pass for the wrong reason.
    ASSERT_EQ(static_cast<const void*>(again), element);
    ASSERT_EQ(static_cast<const void*>(written), tag);
    // The element has the address, the name and the tag of the freed one and must still draw its
    // own number.
    EXPECT_EQ(GetOrMakeId(again), 50000);
    EXPECT_EQ(Tag(again), "50000");
    // The freed number is free again, and can be given over.
    xmlNode* other = xmlNewDocNode(document, nullptr, name, nullptr);
    xmlAddChild(xmlDocGetRootElement(document), other);
    EXPECT_EQ(GetOrMakeId(other), 40000);
    // Gives other the number that again holds; again loses it and has to draw on its next call, by
    // now past the end of the script.
    GiveId(other, 50000);
    EXPECT_EQ(GetOrMakeId(other), 50000);
    EXPECT_NE(GetOrMakeId(again), 50000);  // drawn again: other holds it now
    // Null in the first two cases, where xmlFreeDoc does nothing; in the third it frees the
    // document made in place of the first.
    xmlFreeDoc(made);
    part.reset();
    // Called by hand so that the next round can set its own script; the fixture calls it once more
    // after the last round.
    TearDown();
  }
}

TEST_F(GetOrMakeIdTest, NumbersADeclarationMakesIdsAreNotTaken) {
  // a draws 60000 in place of the 40000 it came with, b may then take 40000, and the copy in the
  // other document takes 70000.
  Script({60000, 40000, 70000});
  const auto* tagName = reinterpret_cast<const xmlChar*>("AutoUniqueTag");
  // Parsed with IDs entered, the declared one of a among them.
  Parsed part(
      "<!DOCTYPE r [<!ATTLIST a AutoUniqueTag ID #IMPLIED>]>"
      "<r><a AutoUniqueTag='40000'/><b/></r>");
  Parsed other("<r/>");
  xmlNode* a = part.Element("a");
  // Confirms that the parser entered the attribute as an ID, so that 40000 leads to a in the
  // document's table before any number is given.
  ASSERT_EQ(xmlGetID(part.Doc(), reinterpret_cast<const xmlChar*>("40000")), xmlHasProp(a, tagName));
  EXPECT_EQ(GetOrMakeId(a), 60000);
  EXPECT_EQ(GetOrMakeId(a), 60000);
  EXPECT_EQ(GetOrMakeId(part.Element("b")), 40000);  // a let go of it
  // A copy in another document: the declaration makes its attribute an ID
  // there, under the number copied, which is not the copy's.
  xmlNode* copy = xmlAddChild(xmlDocGetRootElement(other.Doc()), xmlDocCopyNode(a, other.Doc(), 1));
  ASSERT_NE(copy, nullptr);
  // The copied attribute is in the ID table of the other document and points at the copy, which
  // looks just like a number given there. The next line shows that it is not taken for one.
  ASSERT_EQ(xmlGetID(other.Doc(), reinterpret_cast<const xmlChar*>("60000")), xmlHasProp(copy, tagName));
  EXPECT_EQ(GetOrMakeId(copy), 70000);
  EXPECT_EQ(GetOrMakeId(copy), 70000);
  // Numbering the copy has not touched the original, though both carried 60000 for a while.
  EXPECT_EQ(GetOrMakeId(a), 60000);
}

TEST_F(GetOrMakeIdTest, TwoDocumentsAliveKeepTheirNumbersApart) {
  // One draw for each document's a, then 50000 for the second one's a after it loses its number,
  // then 60000 for the copy.
  Script({40000, 40000, 50000, 60000});
  // Held by pointer because the second document is freed before the first, to show that the
  // numbers of the first stay.
  auto two = std::make_unique<Parsed>("<r><a/><b/></r>");
  Parsed one("<r><a/></r>");
  xmlNode* a = one.Element("a");
  EXPECT_EQ(GetOrMakeId(a), 40000);
  EXPECT_EQ(GetOrMakeId(two->Element("a")), 40000);
  // Given over in the second document: its a lets go of it, the first's not.
  GiveId(two->Element("b"), 40000);
  EXPECT_EQ(GetOrMakeId(two->Element("b")), 40000);
  // The number was taken from it by GiveId, so it draws again and does not go back to the tag it
  // still had.
  EXPECT_EQ(GetOrMakeId(two->Element("a")), 50000);
  EXPECT_EQ(GetOrMakeId(a), 40000);
  // A copy of the first's a in the second carries 40000, held there by b.
  xmlNode* copy = xmlAddChild(two->Root(), xmlDocCopyNode(a, two->Doc(), 1));
  ASSERT_NE(copy, nullptr);
  // The number it carries is valid for its original in the other document and held by b in this
  // one; it belongs to the copy in neither.
  EXPECT_EQ(GetOrMakeId(copy), 60000);
  EXPECT_EQ(GetOrMakeId(two->Element("b")), 40000);
  two.reset();
  EXPECT_EQ(GetOrMakeId(a), 40000);
  EXPECT_EQ(Tag(a), "40000");
}

TEST_F(GetOrMakeIdTest, ManyElementsAllDistinct) {
  // The elements are siblings without white space between them, so the loop meets 3000 elements
  // and nothing else.
  std::string text = "<r>";
  for (int i = 0; i < 3000; i++) text += "<p/>";
  text += "</r>";
  Parsed part(text);
  std::set<int32_t> ids;
  for (xmlNode* p = part.Root()->children; p; p = p->next) {
    int32_t id = GetOrMakeId(p);
    ASSERT_GE(id, 32767);
    // A set drops repeated values, so its size falls short of 3000 if any two elements were given
    // the same number.
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 3000u);
}

}  // namespace
