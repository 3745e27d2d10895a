// Helpers over parsed libxml2 trees: finding elements among siblings,
// descendants and ancestors by namespace and local name, comparing names
// leniently (ASCII case and '-' ignored), reading attributes (by local name)
// and element text as booleans, integers and 8-bit text, resolving the
// markup-compatibility alternatives of a part, and giving elements an integer
// identity. None of them raises; a null node gives 0 or null and found 0.
//
// Namespaces: where a function takes a prefix, it is the key of one of the
// namespaces the readers know (kXmlNamespaces: "w" for WordprocessingML in its
// transitional, strict and Word 2003 forms, "r", "wp", "a", "pic", "v", "o",
// "w10", "mc", "wx", "aml" and the package's "rel", "cp", "dc", "ep"). A node
// matches when its namespace URI is one of that key's URIs, whatever prefix the
// document binds it to; a key the table does not hold matches nothing, and a
// null prefix accepts any namespace or none. Attributes are read by local
// name when they carry no namespace or one of the table's. The row a
// namespace's URI matched is kept in the namespace's _private field, when
// that is null, once it has been looked up: a namespace's URI is taken as
// given for as long as the namespace exists.
//
// Shared result buffer: GetStringAttr and GetStringAttrAny return one static
// buffer of 2048 bytes and a terminator; copy the text before the next call
// of either.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "foundation/OAlloc.h"
#include "foundation/OFile.h"

constexpr int32_t kStringAttrMax = 2048;

// 0 when the names are equal, ASCII case ignored and one '-' per text passed
// over at each step; otherwise the difference of the first differing (folded)
// characters. A null text counts as empty.
int16_t CompareNames(const char* a, const char* b);

// A namespace the readers know: its key and one of its URIs.
struct XmlNamespace {
  const char* key;
  const char* uri;
};
extern const XmlNamespace kXmlNamespaces[];
extern const int16_t kXmlNamespaceCount;

// The URI of the wordprocessing shapes (wps), which the table leaves out so
// that alternative content gives them its fallback (SelectAlternative).
extern const char kShapesNamespaceUri[];

// The key of the namespace whose URI is uri; null when the table has none.
const char* NamespaceKey(const xmlChar* uri);

// IsElement past its first look: the names compared whole, then the namespace.
int16_t IsElementNamed(const xmlNode* node, const char* prefix, const char* name);

// 1 when node is an element with that local name and, when prefix is not null,
// in the namespace of that key; 0 otherwise. Inline, since it is asked of
// every sibling of a walk and most are told apart by their first two letters:
// letters that differ with case aside (and neither a '-', which is passed
// over) tell the names apart.
inline int16_t IsElement(const xmlNode* node, const char* prefix, const char* name) {
  if (!node || node->type != XML_ELEMENT_NODE) return 0;
  if (name && node->name) {
    const uint8_t a = static_cast<uint8_t>(name[0]), b = node->name[0];
    if (a == '-' || b == '-') return IsElementNamed(node, prefix, name);
    if ((a | 0x20) != (b | 0x20)) return 0;
    if (a && b) {
      const uint8_t a1 = static_cast<uint8_t>(name[1]), b1 = node->name[1];
      if ((a1 | 0x20) != (b1 | 0x20) && a1 != '-' && b1 != '-') return 0;
    }
  }
  return IsElementNamed(node, prefix, name);
}
// IsElement, and its "val" attribute is absent or reads true.
int16_t IsElementOn(const xmlNode* node, const char* prefix, const char* name);

// Whether a walk over a parsed tree goes below node: an element, a document
// or a fragment with children. An entity reference is never entered, for its
// child is the entity's declaration, whose next is the next declaration, nor
// is a document type or a declaration.
inline bool WalksInto(const xmlNode* node) {
  return node && node->children &&
         (node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE ||
          node->type == XML_DOCUMENT_FRAG_NODE);
}

// The first match among node and its following siblings; with recursive 1 also
// among their descendants, depth first in document order (a node before its
// children). The search descends into elements (and a document given as the
// node), never into entity references or document type declarations.
xmlNode* FindElement(xmlNode* node, const char* prefix, const char* name, int16_t recursive);

// The nearest ancestor (never node itself) that matches; null when one of the
// stop elements, given as count (prefix, name) pairs in stops, comes first, or
// when the root is passed. A stop element that is also the wanted one stops.
xmlNode* FindAncestorList(xmlNode* node, const char* prefix, const char* name, int16_t count,
                          const char* const* stops);
// FindAncestor(node, prefix, name, count, stopPrefix1, stopName1, ...): count is
// kept to the pairs actually given.
template <typename... Stops>
xmlNode* FindAncestor(xmlNode* node, const char* prefix, const char* name, int16_t count, Stops... stops) {
  static_assert(sizeof...(Stops) % 2 == 0, "stop elements come as (prefix, name) pairs");
  const char* list[] = {static_cast<const char*>(stops)..., nullptr};
  constexpr int16_t pairs = sizeof...(Stops) / 2;
  return FindAncestorList(node, prefix, name, count < pairs ? count : pairs, list);
}

// The first matching child (not deeper) of the nearest matching ancestor.
xmlNode* FindChildOfAncestor(xmlNode* node, const char* ancestorPrefix, const char* ancestorName,
                             const char* childPrefix, const char* childName);

// A signed integer from at most length characters of text: a leading '-', then
// decimal digits, or in base 16 (hexadecimal 1) also 'A' to 'F' and 'a' to 'f';
// any other character ends the number; 0 without a leading digit. A decimal
// number past the 32-bit range holds at INT32_MAX (INT32_MIN after the '-').
// Hexadecimal digits give a 32-bit word ("FFFFFFFF" is -1); more digits than
// the word holds leave it at FFFFFFFF.
int32_t ParseInt(const char* text, int16_t length, int16_t hexadecimal);

// What a measure counts: a length in twips, half-points, eighths of a point,
// points or EMU, a share in fiftieths of a percent or in percent, or a plain
// number, which has no unit.
enum class MeasureUnit : int16_t {
  kNumber,
  kTwips,
  kHalfPoints,
  kEighthPoints,
  kPoints,
  kEmu,
  kFiftiethsOfPercent,
  kPercent,
};

// A measure in the unit it counts. A length given as a universal measure (a
// decimal number followed by "mm", "cm", "in", "pt", "pc" or "pi": "-1.5cm")
// or a share given as a percentage ("50%") is converted into that unit and
// rounded to the nearest, held to 32 bits; anything else reads as ParseInt
// reads it in base 10 ("36.000" is 36).
int32_t ParseMeasure(const char* text, MeasureUnit unit);

// A number worked out from values read from a document, held to the range of
// the field of type T it fills: past the largest value T holds it is that
// largest, below the smallest that smallest; never wrapped. Callers work the
// number out in 64 bits.
template <typename T>
constexpr T ClampTo(int64_t value) {
  static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(int32_t), "a field of at most 32 bits");
  constexpr auto low = static_cast<int64_t>(std::numeric_limits<T>::min());
  constexpr auto high = static_cast<int64_t>(std::numeric_limits<T>::max());
  return static_cast<T>(value < low ? low : (value > high ? high : value));
}

// Attribute readers. *found (when found is not null) is 1 when the attribute is
// present, even when its value is unusable, and 0 when it is absent.
// "true", "t", "on", "1" and "yes" (compared by CompareNames) are true.
int16_t GetBoolAttr(const xmlNode* node, const char* name, int16_t* found);
// The value in the shared buffer; null when absent or longer than 2048 bytes.
char* GetStringAttr(const xmlNode* node, const char* name, int16_t* found);
// The whole value, however long, as a new heap text (FreeAndNull); null when
// absent. kNoMemory when it cannot be copied.
char* CopyStringAttr(const xmlNode* node, const char* name);
// CopyStringAttr's text, released with the holder.
struct CopiedStringAttr {
  char* text;
  CopiedStringAttr(const xmlNode* node, const char* name) : text(CopyStringAttr(node, name)) {}
  ~CopiedStringAttr() { FreeBlock(text); }
  CopiedStringAttr(const CopiedStringAttr&) = delete;
  CopiedStringAttr& operator=(const CopiedStringAttr&) = delete;
};
// The value as a decimal integer; 0 when absent.
int32_t GetIntAttr(const xmlNode* node, const char* name, int16_t* found);
// The value as a measure in that unit (ParseMeasure); 0 when absent.
int32_t GetMeasureAttr(const xmlNode* node, const char* name, int16_t* found, MeasureUnit unit);
// Gives the attribute that GetStringAttr reads the value, adding one without a
// namespace when there is none. kNoMemory when it cannot be set.
void SetStringAttr(xmlNode* node, const char* name, const char* value);

// The readers above for the first of the count names in names that is present.
int16_t GetBoolAttrList(const xmlNode* node, int16_t* found, int16_t count, const char* const* names);
char* GetStringAttrList(const xmlNode* node, int16_t* found, int16_t count, const char* const* names);
int32_t GetIntAttrList(const xmlNode* node, int16_t* found, int16_t count, const char* const* names);

// GetBoolAttrAny(node, found, count, name1, name2, ...) and the like: count is
// kept to the names actually given.
template <typename... Names>
int16_t GetBoolAttrAny(const xmlNode* node, int16_t* found, int16_t count, Names... names) {
  const char* list[] = {static_cast<const char*>(names)..., nullptr};
  constexpr int16_t given = sizeof...(Names);
  return GetBoolAttrList(node, found, count < given ? count : given, list);
}
template <typename... Names>
char* GetStringAttrAny(const xmlNode* node, int16_t* found, int16_t count, Names... names) {
  const char* list[] = {static_cast<const char*>(names)..., nullptr};
  constexpr int16_t given = sizeof...(Names);
  return GetStringAttrList(node, found, count < given ? count : given, list);
}
template <typename... Names>
int32_t GetIntAttrAny(const xmlNode* node, int16_t* found, int16_t count, Names... names) {
  const char* list[] = {static_cast<const char*>(names)..., nullptr};
  constexpr int16_t given = sizeof...(Names);
  return GetIntAttrList(node, found, count < given ? count : given, list);
}

// Replaces every mc:AlternateContent below node by the content of the branch
// it selects: its first mc:Choice whose Requires names only namespaces of the
// table (prefixes resolved where the choice stands), else its mc:Fallback, else
// nothing. The content of the branch taken is resolved in turn.
void ResolveAlternateContent(xmlNode* node);
// The branch ResolveAlternateContent takes of one mc:AlternateContent; null
// when it takes none.
xmlNode* SelectAlternative(xmlNode* alternate);

// The node's text in Latin-1 ('?' for characters above U+00FF), NUL-terminated,
// in a new heap block (FreeAndNull); null when it is empty or memory is short.
char* GetTextLatin1(const xmlNode* node);
// The node's text as a decimal integer; 0 when it has none.
int32_t GetTextInt(const xmlNode* node);

// The element's identity in its document: a number from 32767 to 2147483647,
// kept in the element's "AutoUniqueTag" attribute and the same for as long as
// the element exists. No two elements of one document get the same number: a
// tag that the element carries but that was not given to it here (one that
// came with the parsed document, a copy's, a declared default) is replaced by
// a new one. The numbers given out are entered in the document's ID table,
// which takes each out when its attribute is freed (with its element, a piece
// that holds it, or the document) or its element moves to another document,
// where it gets a number of its own; the attribute is set again only through
// xmlSetProp and its like, which keep the table in step, and its _private
// field is this unit's. Elements without a document are kept track of through
// libxml2's node-deregistration hook, which this unit installs (and chains)
// while one of them holds a number, and takes out, the hook it found back in
// place, once none does (unless another hook was set over it).
// 0 for a null element or a node that is not one.
int32_t GetOrMakeId(xmlNode* element);
// Gives the element that identity (from 32767 on) as GetOrMakeId would
// have, so that another reading of the same element, in a tree of its own,
// keeps the first reading's number; an element of the document that held the
// number loses it.
void GiveId(xmlNode* element, int32_t id);

// A parsed document kept for the next reader of the file it came from, so
// that the file is not parsed again: handed over only while the file is as it
// was when the document was kept, to the one reader that asks next for that
// file (and part of it). Whatever the answer, nothing stays kept after a Take.
// A document may be kept before its file is written: it is written when it is
// let go (Forget, Keep, a Take that does not hand it over) while its file is
// still as it was when kept, and never once handed over or dropped.
class CKeptDocument {
 public:
  // release frees a document that is let go; write, when given, writes a
  // document kept unwritten to the file at path (true when it could).
  explicit CKeptDocument(void (*release)(xmlDocPtr), bool (*write)(xmlDocPtr, const char*) = nullptr)
      : fRelease(release), fWrite(write) {}
  CKeptDocument(const CKeptDocument&) = delete;
  CKeptDocument& operator=(const CKeptDocument&) = delete;

  // Keeps document, taken over, for the file at path and the part named;
  // false, the document still the caller's, when the file cannot be told.
  // unwritten: the file does not hold the document yet. unmade: nothing is
  // at path yet, and the document is kept for as long as nothing is; it is
  // written, into a file the writer makes, only while nothing is there.
  bool Keep(const char* path, const char* part, xmlDocPtr document, bool unwritten = false,
            bool unmade = false);
  // The document kept for path and part, handed over, or null.
  xmlDocPtr Take(const char* path, const char* part);
  // Lets go of whatever is kept.
  void Forget();
  // Writes the document kept unwritten now, while its file is as it was
  // when kept; it stays kept, for the file as it is then. False when it had
  // to be written and could not.
  bool Write();
  // Lets go of a document kept for path without writing it: its file goes.
  void Drop(const char* path);

 private:
  // Writes a document kept unwritten while its file is as it was when kept:
  // 1 written, 0 nothing to write, -1 not written for a failure.
  int WriteOwed();
  // The file at path is as it was when the document was kept.
  bool AsKept(const char* path) const;

  void (*fRelease)(xmlDocPtr);
  bool (*fWrite)(xmlDocPtr, const char*);
  xmlDocPtr fDocument = nullptr;
  bool fUnwritten = false;
  bool fUnmade = false;  // kept for a name that nothing held
  std::string fPath;
  std::string fPart;
  FileIdentity fIdentity;
};
