// XML node helpers.
#include "foundation/OXml.h"

#include <libxml/globals.h>
#include <libxml/hash.h>
#include <libxml/valid.h>

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "foundation/ORandom.h"
#include "foundation/OStrings.h"
#include "foundation/OTrees.h"
#include "foundation/OUnicode.h"

static const char kUnit[] = "OXml";

namespace {

constexpr char kIdAttribute[] = "AutoUniqueTag";
constexpr int32_t kFirstId = 0x7FFF;
constexpr int32_t kLastId = 0x7FFFFFFF;
constexpr int kIdTableSize = 16;  // buckets of a document's first ID table
constexpr int16_t kParseIntMax = 32767;

constexpr const char* kTrueWords[] = {"true", "t", "on", "1", "yes"};

char gAttrBuffer[kStringAttrMax + 1];

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const char* C(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

uint8_t Fold(char c) {
  auto b = static_cast<uint8_t>(c);
  return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + ('a' - 'A')) : b;
}

// The decimal digits read so far with one more: held at 2^31 once past it,
// where ParseInt holds them.
uint64_t Accumulate(uint64_t value, char digit) {
  value = value * 10 + uint64_t(digit - '0');
  return value > uint64_t(INT32_MAX) + 1 ? uint64_t(INT32_MAX) + 1 : value;
}

// The decimal digits' value with its sign, held to 32 bits.
int32_t Signed(uint64_t value, bool negative) {
  return ClampTo<int32_t>(negative ? -int64_t(value) : int64_t(value));
}

// ParseInt of the whole text (to its first 32767 characters) in base 10,
// without measuring the text first.
int32_t ParseDecimal(const char* text) {
  const bool negative = text[0] == '-';
  uint64_t value = 0;
  for (int16_t i = negative ? 1 : 0; i < kParseIntMax && text[i] >= '0' && text[i] <= '9'; i++)
    value = Accumulate(value, text[i]);
  return Signed(value, negative);
}

// --- Identities.
//
// A number given to an element of a document is kept in the element's
// attribute and in the document's own ID table (number -> attribute), which
// the library keeps in step with the tree: freeing the attribute, with its
// element, a piece that holds it or the whole document, takes its entry out,
// setting its value again (xmlSetProp) moves the entry, and moving the element
// into another document takes it out of the first. A copy of the attribute
// gets no entry unless a declaration of the part makes the attribute an ID,
// and never the mark below in its _private field, which tells the attributes
// this unit set from those a declaration made IDs, parsed or copied. Elements
// without a document keep their numbers in a tree of their own instead,
// emptied through the library's node-deregistration hook, which is in place
// only while one of them holds a number.

// What the _private field of an identity attribute this unit set points to.
char gIdMark;

CNumTree* gDocumentlessIds = nullptr;  // elements that belong to no document
bool gHookInstalled = false;
xmlDeregisterNodeFunc gPreviousHook = nullptr;

// The element's identity attribute: the one of that name without a namespace
// (a default that a declaration gives is none); null when it has none.
xmlAttr* IdAttribute(const xmlNode* element) {
  for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
    if (!attribute->ns && attribute->name && attribute->name[0] == kIdAttribute[0] &&
        std::strcmp(C(attribute->name), kIdAttribute) == 0)
      return attribute;
  }
  return nullptr;
}

// The attribute's value when it is one text, as every value this unit sets
// is; null otherwise.
const xmlChar* SingleText(const xmlAttr* attribute) {
  const xmlNode* only = attribute->children;
  if (!only || only->next || only->type != XML_TEXT_NODE) return nullptr;
  return only->content;
}

// The number this unit gave to this very element of a document and that it
// holds yet; 0 when there is none.
int32_t OwnNumber(xmlDoc* doc, const xmlAttr* attribute) {
  if (!attribute || attribute->_private != &gIdMark || attribute->atype != XML_ATTRIBUTE_ID) return 0;
  const xmlChar* text = SingleText(attribute);
  if (!text || xmlGetID(doc, text) != attribute) return 0;
  const int32_t value = ParseDecimal(C(text));
  return value >= kFirstId ? value : 0;
}

// Sets the element's identity attribute to text and enters it in the
// document's table under that text, which no attribute holds there.
void SetOwnNumber(xmlDoc* doc, xmlNode* element, const char* text) {
  // An attribute that is an ID already comes back entered under its new value.
  xmlAttr* attribute = xmlSetProp(element, X(kIdAttribute), X(text));
  if (!attribute) return;
  // A part holds few numbers: its table starts smaller than the library's
  // own first one would, and grows as it fills.
  if (!doc->ids) doc->ids = xmlHashCreateDict(kIdTableSize, doc->dict);
  if (xmlGetID(doc, X(text)) != attribute && !xmlAddID(nullptr, doc, X(text), attribute)) return;
  attribute->_private = &gIdMark;
}

void ForgetDocumentless(xmlNode* node);

// The hook goes in when the first number is given to an element without a
// document, chained to the one it finds.
void InstallHook() {
  if (gHookInstalled) return;
  gPreviousHook = xmlDeregisterNodeDefault(ForgetDocumentless);
  gHookInstalled = true;
}

// Once no element without a document holds a number, the hook comes out, and
// the one it found is back, unless another was set over it since.
void RemoveHook() {
  if (!gHookInstalled || gDocumentlessIds || xmlDeregisterNodeDefaultValue != ForgetDocumentless) return;
  xmlDeregisterNodeDefault(gPreviousHook);
  gHookInstalled = false;
  gPreviousHook = nullptr;
}

// An element freed takes the number it holds in the tree of elements without
// a document along, wherever it stands by then.
[[gnu::noinline]] void ForgetElement(xmlNode* element) {
  const xmlAttr* attribute = IdAttribute(element);
  const xmlChar* tag = attribute ? SingleText(attribute) : nullptr;
  const int32_t value = tag ? ParseDecimal(C(tag)) : 0;
  TreeValue owner = 0;
  if (value >= kFirstId && gDocumentlessIds->Find(static_cast<uint32_t>(value), &owner) == kTreeDone &&
      owner == reinterpret_cast<TreeValue>(element))
    gDocumentlessIds->Remove(static_cast<uint32_t>(value));
  if (!gDocumentlessIds->fRoot) {
    Dispose(&gDocumentlessIds);
    RemoveHook();
  }
}

void ForgetDocumentless(xmlNode* node) {
  const xmlDeregisterNodeFunc previous = gPreviousHook;
  if (node && node->type == XML_ELEMENT_NODE && node->properties && gDocumentlessIds) ForgetElement(node);
  if (previous) previous(node);
}

// The tree of elements without a document, made on first use.
CNumTree* DocumentlessIds() {
  if (!gDocumentlessIds) gDocumentlessIds = new CNumTree;
  InstallHook();
  return gDocumentlessIds;
}

// GetOrMakeId for an element without a document.
int32_t DocumentlessId(xmlNode* element) {
  CNumTree* ids = DocumentlessIds();
  if (const xmlAttr* attribute = IdAttribute(element)) {
    const xmlChar* tag = SingleText(attribute);
    const int32_t value = tag ? ParseDecimal(C(tag)) : 0;
    TreeValue owner = 0;
    if (value >= kFirstId && ids->Find(static_cast<uint32_t>(value), &owner) == kTreeDone &&
        owner == reinterpret_cast<TreeValue>(element))
      return value;
  }
  int32_t id = 0;
  int16_t status = kTreeDuplicate;
  while (status == kTreeDuplicate) {
    id = RandomInt(kFirstId, kLastId);
    status =
        ids->Add(static_cast<uint32_t>(id), static_cast<uint32_t>(id), reinterpret_cast<TreeValue>(element));
  }
  char text[16];
  DecimalToText(id, text);
  xmlSetProp(element, X(kIdAttribute), X(text));
  return id;
}

// GiveId for an element without a document.
void GiveDocumentlessId(xmlNode* element, int32_t id) {
  CNumTree* ids = DocumentlessIds();
  ids->Remove(static_cast<uint32_t>(id));
  ids->Add(static_cast<uint32_t>(id), static_cast<uint32_t>(id), reinterpret_cast<TreeValue>(element));
  char text[16];
  DecimalToText(id, text);
  xmlSetProp(element, X(kIdAttribute), X(text));
}

// The row of the table whose URI a namespace has, kept in the namespace's
// _private field once looked up: a mark of gNamespaceRows, one a row and the
// last for none. A namespace the library makes starts with the field null, so
// a mark is never older than the namespace it is in; a field that holds
// anything else is left as it is and the URI looked up each time.
constexpr int16_t kNamespaceRows = 23;  // of kXmlNamespaces, checked where it is
int8_t gNamespaceRows[kNamespaceRows + 1];

// The first row whose URI is uri, byte for byte; -1 when none is.
int16_t RowOfUri(const xmlChar* uri) {
  for (int16_t i = 0; i < kNamespaceRows; i++)
    if (std::strcmp(kXmlNamespaces[i].uri, C(uri)) == 0) return i;
  return -1;
}

// NamespaceRow for a namespace without a mark: looked up, and marked when
// its field is free.
[[gnu::noinline]] int16_t LookUpRow(const xmlNs* ns) {
  const int16_t row = RowOfUri(ns->href);
  if (!ns->_private) const_cast<xmlNs*>(ns)->_private = &gNamespaceRows[row < 0 ? kNamespaceRows : row];
  return row;
}

// The row of the namespace's URI; -1 when the table has none or there is no
// namespace.
inline int16_t NamespaceRow(const xmlNs* ns) {
  if (!ns || !ns->href) return -1;
  const uintptr_t mark =
      reinterpret_cast<uintptr_t>(ns->_private) - reinterpret_cast<uintptr_t>(&gNamespaceRows[0]);
  if (mark < uintptr_t(kNamespaceRows)) return static_cast<int16_t>(mark);
  if (mark == uintptr_t(kNamespaceRows)) return -1;
  return LookUpRow(ns);
}

// Whether the namespace is one of the key's: the key of its URI's row is key.
bool InNamespace(const xmlNs* ns, const char* key) {
  const int16_t row = NamespaceRow(ns);
  if (row < 0) return false;
  const char* own = kXmlNamespaces[row].key;
  // Keys are a letter or three: the first two tell most apart.
  if (own[0] != key[0] || own[1] != key[1]) return false;
  return !key[1] || std::strcmp(own + 2, key + 2) == 0;
}

// Whether text, of the tree, is name: compared here, for attribute names are
// short and most differ in their first letter.
bool SameName(const xmlChar* text, const char* name) {
  size_t i = 0;
  while (name[i] && text[i] == static_cast<uint8_t>(name[i])) i++;
  return text[i] == static_cast<uint8_t>(name[i]);
}

// The attribute of that local name without a namespace or in one of the
// table's; null when there is none.
xmlAttr* FindAttribute(const xmlNode* node, const char* name) {
  if (!node || node->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
    if (!attribute->name || !SameName(attribute->name, name)) continue;
    if (!attribute->ns || NamespaceRow(attribute->ns) >= 0) return attribute;
  }
  return nullptr;
}

// The attribute's value (xmlFree), or null when it is absent.
xmlChar* AttributeValue(const xmlNode* node, const char* name) {
  xmlAttr* attribute = FindAttribute(node, name);
  if (!attribute) return nullptr;
  xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
  return value ? value : xmlStrdup(X(""));
}

// The value of the attribute of that name, null when it is absent: read in
// place when it is one text, as nearly every value is, else a copy into *copy
// (xmlFree) that the caller lets go of.
const char* ValueOf(const xmlNode* node, const char* name, xmlChar** copy) {
  *copy = nullptr;
  xmlAttr* attribute = FindAttribute(node, name);
  if (!attribute) return nullptr;
  const xmlNode* only = attribute->children;
  if (!only) return "";
  if (only->type == XML_TEXT_NODE && !only->next && only->content) return C(only->content);
  *copy = AttributeValue(node, name);
  return C(*copy);
}

}  // namespace

const XmlNamespace kXmlNamespaces[] = {
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"w", "http://purl.oclc.org/ooxml/wordprocessingml/main"},
    {"w", "http://schemas.microsoft.com/office/word/2003/wordml"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"r", "http://purl.oclc.org/ooxml/officeDocument/relationships"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"wp", "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"a", "http://purl.oclc.org/ooxml/drawingml/main"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"pic", "http://purl.oclc.org/ooxml/drawingml/picture"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"o", "urn:schemas-microsoft-com:office:office"},
    {"w10", "urn:schemas-microsoft-com:office:word"},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"wx", "http://schemas.microsoft.com/office/word/2003/auxHint"},
    {"aml", "http://schemas.microsoft.com/aml/2001/core"},
    {"rel", "http://schemas.openxmlformats.org/package/2006/relationships"},
    {"cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"ep", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"},
    {"ep", "http://purl.oclc.org/ooxml/officeDocument/extendedProperties"},
    {"xml", "http://www.w3.org/XML/1998/namespace"},
};
const char kShapesNamespaceUri[] = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";

const int16_t kXmlNamespaceCount = int16_t(sizeof kXmlNamespaces / sizeof kXmlNamespaces[0]);

static_assert(sizeof kXmlNamespaces / sizeof kXmlNamespaces[0] == kNamespaceRows,
              "a mark for every row of the table");

const char* NamespaceKey(const xmlChar* uri) {
  if (!uri) return nullptr;
  const int16_t row = RowOfUri(uri);
  return row < 0 ? nullptr : kXmlNamespaces[row].key;
}

int16_t CompareNames(const char* a, const char* b) {
  if (a == b) return 0;
  if (!a) a = "";
  if (!b) b = "";
  // Bytes alike and no '-' compare alike folded too: the first difference
  // is found at once.
  while (*a == *b && *a && *a != '-') {
    a++;
    b++;
  }
  for (;;) {
    if (*a == '-') a++;
    if (*b == '-') b++;
    uint8_t ca = Fold(*a), cb = Fold(*b);
    if (ca != cb) return static_cast<int16_t>(ca - cb);
    if (ca == 0) return 0;
    a++;
    b++;
  }
}

int16_t IsElementNamed(const xmlNode* node, const char* prefix, const char* name) {
  if (!node || node->type != XML_ELEMENT_NODE) return 0;
  // The name first: it tells most elements apart at once, where the
  // namespace is looked up in the table.
  const char* own = C(node->name);
  // Names alike byte for byte are alike: most are, and need no folding.
  // Up to their first difference CompareNames steps through both alike, so
  // letters that differ there with case aside, neither a '-', tell the names
  // apart; only what is left is compared folded.
  bool alike = name && own;
  if (alike) {
    const char* a = name;
    const char* b = own;
    while (*a && *a == *b) {
      a++;
      b++;
    }
    alike = *a == *b;
    if (!alike && *a != '-' && *b != '-' && Fold(*a) != Fold(*b)) return 0;
  }
  if (!alike && CompareNames(name, own) != 0) return 0;
  return !prefix || InNamespace(node->ns, prefix) ? 1 : 0;
}

int16_t IsElementOn(const xmlNode* node, const char* prefix, const char* name) {
  if (!IsElement(node, prefix, name)) return 0;
  int16_t found = 0;
  int16_t on = GetBoolAttr(node, "val", &found);
  return (!found || on) ? 1 : 0;
}

xmlNode* FindElement(xmlNode* node, const char* prefix, const char* name, int16_t recursive) {
  int32_t depth = 0;
  xmlNode* n = node;
  while (n) {
    if (IsElement(n, prefix, name)) return n;
    if (recursive && WalksInto(n)) {
      n = n->children;
      depth++;
      continue;
    }
    while (!n->next && depth > 0) {
      n = n->parent;
      depth--;
    }
    n = n->next;
  }
  return nullptr;
}

xmlNode* FindAncestorList(xmlNode* node, const char* prefix, const char* name, int16_t count,
                          const char* const* stops) {
  if (!node) return nullptr;
  for (xmlNode* a = node->parent; a; a = a->parent) {
    for (int16_t i = 0; i < count; i++) {
      if (IsElement(a, stops[2 * i], stops[2 * i + 1])) return nullptr;
    }
    if (IsElement(a, prefix, name)) return a;
  }
  return nullptr;
}

xmlNode* FindChildOfAncestor(xmlNode* node, const char* ancestorPrefix, const char* ancestorName,
                             const char* childPrefix, const char* childName) {
  xmlNode* ancestor = FindAncestorList(node, ancestorPrefix, ancestorName, 0, nullptr);
  if (!ancestor) return nullptr;
  return FindElement(ancestor->children, childPrefix, childName, 0);
}

int32_t ParseInt(const char* text, int16_t length, int16_t hexadecimal) {
  if (!text || length <= 0) return 0;
  bool hex = hexadecimal == 1;
  // Past this the digits only hold the value where it is.
  uint64_t limit = hex ? uint64_t(UINT32_MAX) : uint64_t(INT32_MAX) + 1;
  int16_t i = 0;
  bool negative = text[0] == '-';
  if (negative) i = 1;
  uint64_t value = 0;
  for (; i < length; i++) {
    char c = text[i];
    uint64_t digit;
    if (c >= '0' && c <= '9')
      digit = uint64_t(c - '0');
    else if (hex && c >= 'A' && c <= 'F')
      digit = uint64_t(c - 'A' + 10);
    else if (hex && c >= 'a' && c <= 'f')
      digit = uint64_t(c - 'a' + 10);
    else
      break;
    value = value * (hex ? 16 : 10) + digit;
    if (value > limit) value = limit;
  }
  if (hex) {
    auto word = static_cast<uint32_t>(value);
    return static_cast<int32_t>(negative ? 0u - word : word);
  }
  int64_t signedValue = negative ? -int64_t(value) : int64_t(value);
  return ClampTo<int32_t>(signedValue);
}

namespace {

struct UniversalUnit {
  const char* name;
  double points;
};
constexpr UniversalUnit kUniversalUnits[] = {{"mm", 72.0 / 25.4}, {"cm", 72.0 / 2.54}, {"in", 72.0},
                                             {"pt", 1.0},         {"pc", 12.0},        {"pi", 12.0}};

// How many of the unit one point is, or 0 for a share.
double PerPoint(MeasureUnit unit) {
  switch (unit) {
    case MeasureUnit::kTwips:
      return 20.0;
    case MeasureUnit::kHalfPoints:
      return 2.0;
    case MeasureUnit::kEighthPoints:
      return 8.0;
    case MeasureUnit::kPoints:
      return 1.0;
    case MeasureUnit::kEmu:
      return 12700.0;
    default:
      return 0.0;
  }
}

}  // namespace

int32_t ParseMeasure(const char* text, MeasureUnit unit) {
  if (!text) return 0;
  // -?digits(.digits)? then the unit, and nothing after it. The digits are
  // read here, whatever the locale's decimal point. They also give the plain
  // number, as ParseInt reads it, that anything else reads as.
  const char* at = text;
  const bool negative = *at == '-';
  if (negative) at++;
  const char* digits = at;
  double number = 0;
  uint64_t whole = 0;
  for (; *at >= '0' && *at <= '9'; at++) {
    number = number * 10 + (*at - '0');
    if (at - text < kParseIntMax) whole = Accumulate(whole, *at);
  }
  const int32_t plain = Signed(whole, negative);
  if (at == digits || !*at) return plain;
  if (*at == '.') {
    const char* fraction = ++at;
    double scale = 1;
    for (; *at >= '0' && *at <= '9'; at++) number += (*at - '0') * (scale /= 10);
    if (at == fraction || !*at) return plain;
  }
  if (negative) number = -number;
  double value = 0;
  const double perPoint = PerPoint(unit);
  if (perPoint == 0) {
    if (unit == MeasureUnit::kNumber || at[0] != '%' || at[1]) return plain;
    value = number * (unit == MeasureUnit::kFiftiethsOfPercent ? 50.0 : 1.0);
  } else {
    if (!at[1] || at[2]) return plain;
    const UniversalUnit* found = nullptr;
    for (const UniversalUnit& row : kUniversalUnits)
      if (row.name[0] == at[0] && row.name[1] == at[1]) found = &row;
    if (!found) return plain;
    value = number * found->points * perPoint;
  }
  // Held before rounding, so that a huge number never overflows the cast.
  if (!(value < 4e9)) value = 4e9;
  if (!(value > -4e9)) value = -4e9;
  return ClampTo<int32_t>(std::llround(value));
}

// --- Attributes.

int16_t GetBoolAttr(const xmlNode* node, const char* name, int16_t* found) {
  if (found) *found = 0;
  if (!node || !name) return 0;
  xmlChar* copy = nullptr;
  const char* value = ValueOf(node, name, &copy);
  if (!value) return 0;
  if (found) *found = 1;
  int16_t result = 0;
  for (const char* word : kTrueWords) {
    if (CompareNames(value, word) == 0) {
      result = 1;
      break;
    }
  }
  if (copy) xmlFree(copy);
  return result;
}

void SetStringAttr(xmlNode* node, const char* name, const char* value) {
  if (!node || node->type != XML_ELEMENT_NODE || !name || !value) return;
  xmlAttr* attribute = FindAttribute(node, name);
  xmlAttr* set = attribute && attribute->ns ? xmlSetNsProp(node, attribute->ns, X(name), X(value))
                                            : xmlSetProp(node, X(name), X(value));
  if (!set) Throw(kNoMemory, __LINE__, kUnit);
}

char* GetStringAttr(const xmlNode* node, const char* name, int16_t* found) {
  if (found) *found = 0;
  if (!node || !name) return nullptr;
  xmlChar* copy = nullptr;
  const char* value = ValueOf(node, name, &copy);
  if (!value) return nullptr;
  if (found) *found = 1;
  char* result = nullptr;
  size_t n = std::strlen(value);
  if (n <= size_t(kStringAttrMax)) {
    std::memcpy(gAttrBuffer, value, n + 1);
    result = gAttrBuffer;
  }
  if (copy) xmlFree(copy);
  return result;
}

char* CopyStringAttr(const xmlNode* node, const char* name) {
  if (!node || !name) return nullptr;
  xmlChar* copy = nullptr;
  const char* value = ValueOf(node, name, &copy);
  if (!value) return nullptr;
  char* result = DuplicateString(value);
  if (copy) xmlFree(copy);
  ThrowIfNull(result, __LINE__, kUnit);
  return result;
}

namespace {

// The attribute's value as parse reads it; 0 when absent.
template <typename Parse>
int32_t ReadNumberAttr(const xmlNode* node, const char* name, int16_t* found, Parse parse) {
  if (found) *found = 0;
  if (!node || !name) return 0;
  xmlChar* copy = nullptr;
  const char* value = ValueOf(node, name, &copy);
  if (!value) return 0;
  if (found) *found = 1;
  int32_t result = parse(value);
  if (copy) xmlFree(copy);
  return result;
}

}  // namespace

int32_t GetIntAttr(const xmlNode* node, const char* name, int16_t* found) {
  return ReadNumberAttr(node, name, found, [](const char* value) { return ParseDecimal(value); });
}

int32_t GetMeasureAttr(const xmlNode* node, const char* name, int16_t* found, MeasureUnit unit) {
  return ReadNumberAttr(node, name, found, [unit](const char* value) { return ParseMeasure(value, unit); });
}

namespace {

// The first of the names present on node, or null (found 0).
const char* FirstPresent(const xmlNode* node, int16_t* found, int16_t count, const char* const* names) {
  if (found) *found = 0;
  if (!node) return nullptr;
  for (int16_t i = 0; i < count; i++) {
    if (names[i] && FindAttribute(node, names[i])) return names[i];
  }
  return nullptr;
}

}  // namespace

int16_t GetBoolAttrList(const xmlNode* node, int16_t* found, int16_t count, const char* const* names) {
  const char* name = FirstPresent(node, found, count, names);
  return name ? GetBoolAttr(node, name, found) : 0;
}

char* GetStringAttrList(const xmlNode* node, int16_t* found, int16_t count, const char* const* names) {
  const char* name = FirstPresent(node, found, count, names);
  return name ? GetStringAttr(node, name, found) : nullptr;
}

int32_t GetIntAttrList(const xmlNode* node, int16_t* found, int16_t count, const char* const* names) {
  const char* name = FirstPresent(node, found, count, names);
  return name ? GetIntAttr(node, name, found) : 0;
}

// --- Markup compatibility.

namespace {

// 1 when every prefix of the choice's Requires names a namespace of the table
// (or, with shapes, the wordprocessing shapes) in the choice's scope; a
// choice without Requires requires nothing.
bool RequirementsKnown(xmlNode* choice, bool shapes = false) {
  xmlChar* required = AttributeValue(choice, "Requires");
  if (!required) return true;
  bool known = true;
  const char* p = C(required);
  while (known && *p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') p++;
    if (p == start) break;
    char prefix[64];
    size_t length = size_t(p - start);
    if (length >= sizeof prefix) {
      known = false;
      break;
    }
    std::memcpy(prefix, start, length);
    prefix[length] = 0;
    xmlNs* ns = xmlSearchNs(choice->doc, choice, X(prefix));
    known = ns && (NamespaceKey(ns->href) || (shapes && std::strcmp(C(ns->href), kShapesNamespaceUri) == 0));
  }
  xmlFree(required);
  return known;
}

// 1 when the branch shows nothing: below it only elements without attributes
// and white space (a writer's empty w:pict in place of a shape).
bool ShowsNothing(const xmlNode* branch) {
  for (const xmlNode* node = branch->children; node; node = node->next) {
    if (node->type == XML_TEXT_NODE) {
      if (!xmlIsBlankNode(node)) return false;
    } else if (node->type == XML_ELEMENT_NODE) {
      if (node->properties || !ShowsNothing(node)) return false;
    } else if (node->type != XML_COMMENT_NODE) {
      return false;
    }
  }
  return true;
}

}  // namespace

xmlNode* SelectAlternative(xmlNode* alternate) {
  if (!IsElement(alternate, "mc", "AlternateContent")) return nullptr;
  xmlNode* fallback = nullptr;
  for (xmlNode* branch = alternate->children; branch; branch = branch->next) {
    if (IsElement(branch, "mc", "Choice") && RequirementsKnown(branch)) return branch;
    if (!fallback && IsElement(branch, "mc", "Fallback")) fallback = branch;
  }
  if (fallback && !ShowsNothing(fallback)) return fallback;
  // No fallback, or an empty one: a choice of wordprocessing shapes (a text
  // box) shows what it can.
  for (xmlNode* branch = alternate->children; branch; branch = branch->next)
    if (IsElement(branch, "mc", "Choice") && RequirementsKnown(branch, true)) return branch;
  return fallback;
}

void ResolveAlternateContent(xmlNode* node) {
  if (!node) return;
  // Iterative, so that a deep document cannot exhaust the stack.
  xmlNode* parent = node;
  xmlNode* n = node->children;
  for (;;) {
    if (!n) {
      if (parent == node) return;
      n = parent->next;
      parent = parent->parent;
      continue;
    }
    if (IsElement(n, "mc", "AlternateContent")) {
      // The branch's content takes the wrapper's place, in order; its own
      // alternatives come next.
      xmlNode* branch = SelectAlternative(n);
      xmlNode* after = n;
      while (branch && branch->children) {
        xmlNode* child = branch->children;
        xmlUnlinkNode(child);
        // A text may merge into the one before it: the node that holds it goes on.
        xmlNode* placed = xmlAddNextSibling(after, child);
        if (!placed) {
          xmlFreeNode(child);
          break;
        }
        after = placed;
      }
      xmlNode* next = n->next;
      xmlUnlinkNode(n);
      xmlFreeNode(n);
      n = next;
      continue;
    }
    if (WalksInto(n)) {
      parent = n;
      n = n->children;
      continue;
    }
    n = n->next;
  }
}

// --- Element text.

char* GetTextLatin1(const xmlNode* node) {
  if (!node) return nullptr;
  xmlChar* text = xmlNodeGetContent(node);
  if (!text) return nullptr;
  size_t n = std::strlen(C(text));
  char* block = nullptr;
  if (n > 0 && n < size_t(INT32_MAX - 2)) {
    block = static_cast<char*>(NewBlock(n + 2, __LINE__, kUnit));
    if (block) {
      auto room = static_cast<int32_t>(n + 1);
      auto consumed = static_cast<int32_t>(n);
      Utf8ToLatin1(block, &room, text, &consumed);
      block[room] = 0;
      if (room == 0) FreeAndNull(&block, __LINE__, kUnit);
    }
  }
  xmlFree(text);
  return block;
}

int32_t GetTextInt(const xmlNode* node) {
  if (!node) return 0;
  xmlChar* text = xmlNodeGetContent(node);
  if (!text) return 0;
  int32_t result = ParseDecimal(C(text));
  xmlFree(text);
  return result;
}

// --- Identities.

int32_t GetOrMakeId(xmlNode* element) {
  if (!element || element->type != XML_ELEMENT_NODE) return 0;
  xmlDoc* doc = element->doc;
  if (!doc) return DocumentlessId(element);
  if (const int32_t own = OwnNumber(doc, IdAttribute(element))) return own;
  // A number some attribute of the document holds as an ID is drawn again.
  char text[16];
  int32_t id = 0;
  do {
    id = RandomInt(kFirstId, kLastId);
    DecimalToText(id, text);
  } while (xmlGetID(doc, X(text)));
  SetOwnNumber(doc, element, text);
  return id;
}

void GiveId(xmlNode* element, int32_t id) {
  if (!element || element->type != XML_ELEMENT_NODE || id < kFirstId) return;
  xmlDoc* doc = element->doc;
  if (!doc) {
    GiveDocumentlessId(element, id);
    return;
  }
  char text[16];
  DecimalToText(id, text);
  // Whatever attribute holds the number in the document lets go of it.
  xmlAttr* holder = xmlGetID(doc, X(text));
  if (holder && holder->type == XML_ATTRIBUTE_NODE) xmlRemoveID(doc, holder);
  SetOwnNumber(doc, element, text);
}

// --- CKeptDocument.

bool CKeptDocument::AsKept(const char* path) const {
  // Nothing is there also once its folder has gone (a cache cleaner).
  if (fUnmade)
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES &&
           (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
  FileIdentity now;
  return IdentifyFile(path, &now) && now == fIdentity;
}

bool CKeptDocument::Keep(const char* path, const char* part, xmlDocPtr document, bool unwritten,
                         bool unmade) {
  Forget();
  if (!document || !path) return false;
  fUnmade = unmade && unwritten;
  try {
    if (fUnmade) {
      fIdentity = FileIdentity{};
      if (!AsKept(path)) return false;
    } else if (!IdentifyFile(path, &fIdentity)) {
      return false;
    }
    fPath = path;
    fPart = part ? part : "";
  } catch (const std::bad_alloc&) {
    return false;
  }
  fDocument = document;
  fUnwritten = unwritten;
  return true;
}

xmlDocPtr CKeptDocument::Take(const char* path, const char* part) {
  xmlDocPtr document = nullptr;
  if (fDocument && path && fPath == path && fPart == (part ? part : "") && AsKept(path)) {
    document = fDocument;
    fDocument = nullptr;
    fUnwritten = false;
  }
  Forget();
  return document;
}

int CKeptDocument::WriteOwed() {
  if (!fDocument || !fUnwritten) return 0;
  fUnwritten = false;
  // A file changed or gone since holds what it now holds.
  if (!fWrite || !AsKept(fPath.c_str())) return 0;
  return fWrite(fDocument, fPath.c_str()) ? 1 : -1;
}

void CKeptDocument::Forget() {
  WriteOwed();
  if (fDocument && fRelease) fRelease(fDocument);
  fDocument = nullptr;
}

bool CKeptDocument::Write() {
  int written = WriteOwed();
  // Kept for the file as now written; a file that could not be written, or
  // cannot be told now, is read as it is.
  if (written > 0) fUnmade = false;
  if (written < 0 || (written > 0 && !IdentifyFile(fPath.c_str(), &fIdentity))) Forget();
  return written >= 0;
}

void CKeptDocument::Drop(const char* path) {
  if (!fDocument || !path || fPath != path) return;
  fUnwritten = false;
  Forget();
}
