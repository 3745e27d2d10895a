// The intermediate XML store: CStorage owns the libxml2 tree ("Root_Storage")
// that joins the import and export halves, CStream is a view of one element.
// A view's attributes are written and read through field lists: a text such as
// "XForm_txtSize %d XForm_txtFore %C" names each attribute and its letter, and
// one FieldArg per field refers to the caller's variable.
//
// Shared buffers: CStream::Read and CStream::Write share one work buffer and
// one value buffer, and escape through the escaper's shared buffer; neither may
// be entered again while one runs.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/OAlloc.h"
#include "foundation/OStrings.h"

class CFile;
struct Border;
struct ColorRGB;
struct MacFace;
struct Rect;
struct LongRect;
struct Revision;
struct RowHeight;
struct Shading;
struct TableWidth;

// Two signed 16-bit values, vertical then horizontal (field letter P).
struct Point {
  int16_t v;
  int16_t h;
};

// Copies of the two-member records; each copies its two members and returns dst.
Point* CopyPoint(Point* dst, const Point* src);
MacFace* CopyMacFace(MacFace* dst, const MacFace* src);
TableWidth* CopyTableWidth(TableWidth* dst, const TableWidth* src);
RowHeight* CopyRowHeight(RowHeight* dst, const RowHeight* src);

// One argument of a field list: the address of the caller's variable and its
// type (for a character array also its capacity). CStream::Write reads the
// variable, CStream::Read fills it; a letter that does not match its argument's
// type raises kInvalid. The letters and what they take:
//   b h u   uint32_t            d  int16_t, or uint16_t (written unsigned)
//   l       int32_t
//   v       uint64_t or the 8 mask bytes of a block (little-endian number)
//   p       PascalString
//   r       a heap text: char** (read fills a null pointer with a new block),
//           or for writing a const char*
//   s       a char array (capacity known), or for writing a const char*
//   B Border  C ColorRGB  H RowHeight  P Point  R Rect or LongRect  S Shading
//   V Revision  W TableWidth  t MacFace
// Read needs a non-const address; const addresses serve Write only.
class FieldArg {
 public:
  enum Kind : uint8_t {
    kInt16,
    kUInt16,
    kInt32,
    kUInt32,
    kUInt64,
    kMaskBytes,
    kPascal,
    kText,
    kHeapText,
    kCharArray,
    kBorder,
    kColor,
    kRowHeight,
    kPoint,
    kRect,
    kLongRect,
    kShading,
    kRevision,
    kTableWidth,
    kMacFace,
  };

  FieldArg(int16_t* value) : FieldArg(kInt16, value, true) {}
  FieldArg(const int16_t* value) : FieldArg(kInt16, value, false) {}
  FieldArg(uint16_t* value) : FieldArg(kUInt16, value, true) {}
  FieldArg(const uint16_t* value) : FieldArg(kUInt16, value, false) {}
  FieldArg(int32_t* value) : FieldArg(kInt32, value, true) {}
  FieldArg(const int32_t* value) : FieldArg(kInt32, value, false) {}
  FieldArg(uint32_t* value) : FieldArg(kUInt32, value, true) {}
  FieldArg(const uint32_t* value) : FieldArg(kUInt32, value, false) {}
  FieldArg(uint64_t* value) : FieldArg(kUInt64, value, true) {}
  FieldArg(const uint64_t* value) : FieldArg(kUInt64, value, false) {}
  FieldArg(uint8_t (*mask)[8]) : FieldArg(kMaskBytes, mask, true) {}
  FieldArg(const uint8_t (*mask)[8]) : FieldArg(kMaskBytes, mask, false) {}
  FieldArg(uint8_t (*text)[256]) : FieldArg(kPascal, text, true) {}
  FieldArg(const uint8_t (*text)[256]) : FieldArg(kPascal, text, false) {}
  // A text to write (r or s); null writes an empty text.
  FieldArg(const char* text) : FieldArg(kText, text, false) {}
  FieldArg(char** text) : FieldArg(kHeapText, text, true) {}
  FieldArg(char* const* text) : FieldArg(kHeapText, text, false) {}
  template <size_t N>
  FieldArg(char (*text)[N]) : FieldArg(kCharArray, text, true, N) {}
  template <size_t N>
  FieldArg(const char (*text)[N]) : FieldArg(kCharArray, text, false, N) {}
  FieldArg(Border* value) : FieldArg(kBorder, value, true) {}
  FieldArg(const Border* value) : FieldArg(kBorder, value, false) {}
  FieldArg(ColorRGB* value) : FieldArg(kColor, value, true) {}
  FieldArg(const ColorRGB* value) : FieldArg(kColor, value, false) {}
  FieldArg(RowHeight* value) : FieldArg(kRowHeight, value, true) {}
  FieldArg(const RowHeight* value) : FieldArg(kRowHeight, value, false) {}
  FieldArg(Point* value) : FieldArg(kPoint, value, true) {}
  FieldArg(const Point* value) : FieldArg(kPoint, value, false) {}
  FieldArg(Rect* value) : FieldArg(kRect, value, true) {}
  FieldArg(const Rect* value) : FieldArg(kRect, value, false) {}
  FieldArg(LongRect* value) : FieldArg(kLongRect, value, true) {}
  FieldArg(const LongRect* value) : FieldArg(kLongRect, value, false) {}
  FieldArg(Shading* value) : FieldArg(kShading, value, true) {}
  FieldArg(const Shading* value) : FieldArg(kShading, value, false) {}
  FieldArg(Revision* value) : FieldArg(kRevision, value, true) {}
  FieldArg(const Revision* value) : FieldArg(kRevision, value, false) {}
  FieldArg(TableWidth* value) : FieldArg(kTableWidth, value, true) {}
  FieldArg(const TableWidth* value) : FieldArg(kTableWidth, value, false) {}
  FieldArg(MacFace* value) : FieldArg(kMacFace, value, true) {}
  FieldArg(const MacFace* value) : FieldArg(kMacFace, value, false) {}

  Kind fKind;
  bool fWritable;        // the variable may be filled (Read)
  size_t fCapacity;      // bytes of a character array, else 0
  const void* fAddress;  // the variable; for kText the text itself

 private:
  FieldArg(Kind kind, const void* address, bool writable, size_t capacity = 0)
      : fKind(kind), fWritable(writable), fCapacity(capacity), fAddress(address) {}
};

typedef std::initializer_list<FieldArg> FieldArgs;

class CChildIndex;
struct KeptShape;
class CKeptShapes;
namespace store {
struct FieldStep;
}

class CStream : public CBase {
 public:
  // parent null, create 1: a new element not attached to any tree (it is the
  // caller's until linked or freed); parent null, other create: no element yet.
  // parent given, create 0: its first child element of that name, else kNoMemory;
  // parent given, create not 0: a new last child of that name.
  CStream(CStream* parent, const char* name, int16_t create);
  // The first child element of that name that the index holds, else kNoMemory,
  // as create 0 finds it.
  CStream(const CChildIndex& index, const char* name);
  // The element stays in the tree.
  ~CStream() override;
  // A copy stands for the same element but holds nothing (see Attach).
  CStream(const CStream& other);
  CStream& operator=(const CStream& other);

  // Stands for node from now on. In a large document an entry may be kept as
  // its text (see Keep): it is given its attributes and content again, and
  // in a tree that is being read it is held so until the view goes or stands
  // for another element; written to again, it stays as it now is. kNoMemory
  // when a kept entry cannot be had again.
  void Attach(xmlNodePtr node);
  // Called by a writer that is done with the element: once the document's
  // tree is large, the element is kept as its saved text and its attributes
  // and content leave the tree, so that a large document takes memory in
  // proportion to its file. Views below the element must be gone.
  void Keep();
  // Whether Keep would keep the element now.
  bool WouldKeep() const;
  // Keeps the element, which holds nothing yet, as the text of shape under
  // its own name at position: what Keep makes of an element written to hold
  // that text, sharing the text with the others of that shape. False, with
  // the element as it was, when Keep would not keep it now; with anySize, it
  // is kept however small the tree is yet.
  bool KeepShaped(std::shared_ptr<const KeptShape> shape, int32_t position, bool anySize = false);
  // Keeps the element, which holds nothing yet, as text, the element's own
  // saved text (see CTextView): what Keep makes of the element written to
  // hold what text says. False, with the element as it was, when Keep would
  // not keep it now. With anySize, it is kept however small the tree is yet,
  // for an entry whose text is had more cheaply than its elements.
  // attributes is what the text's attributes count toward the tree's size
  // (see CTextView::Attributes), as writing them would have counted them.
  bool KeepText(std::string text, bool anySize = false, int64_t attributes = 0);
  // Once the tree is large, keeps the element as Keep would when its text
  // is that of an element known before, under another name and another
  // value of positionAttribute (" NAME=\"", a plain decimal value): both
  // are kept as that one text. An element whose text is new is left as it
  // is, and known remembers its text, until it leaves known's few. True
  // when the element was kept.
  bool KeepSharing(CKeptShapes* known, std::string_view positionAttribute);

  // Unlinks the element and its subtree: it is neither found nor saved. The
  // detached subtree is kept until the document is freed, so the view and any
  // other view below it stay valid.
  virtual int16_t Remove();
  // A heap copy (DuplicateString, freed by the caller) of the content exactly
  // as stored, still escaped, and its length in bytes; both untouched when the
  // element has no content (or text is null). kNoMemory is raised when the
  // copy cannot be had.
  virtual int16_t GetContent(char** text, int32_t* length);
  // Reads the content, when text is not null, into a new UTF-16 block (not
  // terminated; the caller frees it) with its length in units; untouched when
  // there is no content. Then applies the field list, when not null.
  virtual int16_t Read(UniChar** text, int32_t* length, const char* fields, FieldArgs args = {});
  // Appends length bytes to the content unchanged; kNoMemory is raised when
  // they cannot be had.
  virtual int16_t SetContent(const void* bytes, int32_t length);
  // Appends count UTF-16 units of text, as UTF-8 %-escaped, to the content
  // (whatever their number), then writes one attribute per field of the list;
  // kNoMemory is raised when the text cannot be had.
  virtual int16_t Write(const UniChar* text, int32_t count, const char* fields, FieldArgs args = {});
  // From first along its siblings: the first element named name exactly.
  virtual xmlNodePtr FindChild(xmlNodePtr first, const char* name);
  // Where the next Read looks for its first field: an attribute of the
  // element that the caller holds, no attribute before which has that field's
  // name (null for the first attribute). Read forgets it.
  void ReadFrom(xmlAttrPtr attribute) { fReadFrom = attribute; }

  xmlNodePtr element;

 private:
  // Sets one attribute as xmlSetProp does (an attribute of that name is
  // replaced, a new one goes after the others), without walking the element's
  // attributes for each: a record of rule writes about a hundred. The field
  // gives the name, whether it is prefixed, and its hash.
  void SetAttribute(const store::FieldStep& field, const char* value);

  // Lets go of a kept entry this view holds expanded.
  void Release();

  bool fHolds = false;
  xmlAttrPtr fReadFrom = nullptr;

  // The attributes of the element that Write last set, by name (open
  // addressing, a power of two of slots), and the last of them, as they were
  // at the tree's generation fGeneration.
  int64_t fGeneration = 0;
  xmlNodePtr fNamed = nullptr;
  xmlAttrPtr fLast = nullptr;
  int32_t fNameCount = 0;
  std::vector<xmlAttrPtr> fNames;
};

// An element written straight as its saved text, as Keep would keep the
// element written with CStream: its attributes through field lists, as
// CStream::Write sets them, then its children, each a view of its own that
// ends its element when it goes. A writer serves both when it is a template
// of its view; it writes each name once per element. Content, attributes
// after a child and any failure make the text unusable (the root's failed),
// never a half text that looks whole.
// The same view reads such a text by writing it once more: the writer that
// made it runs with the record to fill, and each field list it writes takes
// the next attributes of the text, which must bear the list's names in its
// order, into the fields the writer gives (the record's own). Only numbers,
// composites and character arrays ("%s") whose values hold no reference are
// read; a text of any other form fails the reading, after
// which what was read is only what reading the element would have read into
// the same fields.
class CTextView {
 public:
  // Writing: the element name, starting text; *failed says whether anything
  // went wrong in it or any of its children, its end included.
  CTextView(std::string* text, const char* name, bool* failed);
  // Reading: the element name at the start of text; *failed as in writing,
  // and also when the text holds more than the element.
  CTextView(const std::string& text, const char* name, bool* failed);
  // A new last child of parent's element, as CStream's create 1 makes one
  // (reading: the next child, which must be named name).
  CTextView(CTextView* parent, const char* name, int16_t create);
  // Ends the element.
  ~CTextView();
  CTextView(const CTextView&) = delete;
  CTextView& operator=(const CTextView&) = delete;

  // Appends one attribute per field of the list, escaped as saving escapes
  // it, or reads them; raises what CStream::Write raises for a wrong list.
  int16_t Write(const UniChar* text, int32_t count, const char* fields, FieldArgs args = {});
  // Writing: the element's text, as CStream::Write writes it, after its
  // attributes and before any child; a view that Write takes no text.
  void WriteText(const UniChar* text, int32_t count);
  // Reading: the element's text, as CStream::Read gives it, in a new heap
  // block that *text then owns (untouched when the element has none); it is
  // read after the attributes and before any child.
  void ReadText(UniChar** text, int32_t* length);
  // The same for a list of one field, given as its step (see store::KeptStep).
  void WriteStep(const store::FieldStep& step, const FieldArg& arg);
  // Writing: the attributes appended so far to the root's text, its
  // children's included.
  int64_t Attributes() const { return *fAttributes; }
  // Whether anything went wrong so far, in this view or any other of its root.
  bool Failed() const { return *fFailed; }
  // Whether the view reads a text.
  bool Reading() const { return !fText; }

  // A place in the text: writing, the text's length; reading, the offset of
  // the place; with the attributes written so far and whether the start tag
  // was open there. Here is the place now; ChildPlace, where the text of the
  // next child begins, the start tag ended as a child view ends it.
  struct Place {
    size_t at;
    int64_t attributes;
    bool startOpen;
  };
  Place Here() const;
  Place ChildPlace();
  // Whether the start tag takes attributes yet.
  bool StartOpen() const { return fStartOpen; }
  // The text from place, taken before a child, to here: the child's whole
  // element once its view is gone.
  std::string_view Since(const Place& place) const;
  // Writing: appends text as it stands, a part of the element written before
  // from a place of the same state of its start tag, which holds attributes
  // and leaves the start tag open or not.
  void Append(std::string_view text, int64_t attributes, bool startOpen = false);
  // Reading: the text from the place to the end, and the place moved past
  // length bytes of it, which the element's reader would have taken whole,
  // leaving the start tag open or not.
  std::string_view Ahead() const;
  void Advance(size_t length, bool startOpen = false);

 private:
  // One field of a checked list, appended or read.
  void ApplyStep(const store::FieldStep& listed, const FieldArg& given);
  void WriteField(const store::FieldStep& listed, const FieldArg& given);
  void ReadField(const store::FieldStep& listed, const FieldArg& given);
  // Writing: the text after the start tag, escaped as saving escapes it.
  void AppendContent(const UniChar* text, int32_t count);
  // Appends text, or takes it next (or fails).
  void Step(std::string_view text);
  // Takes text next, or fails.
  void Take(std::string_view text);

  std::string* fText;  // written to; null when reading
  const char** fAt;    // reading: the place in the text
  const char* fEnd;
  const char* fName;
  bool fStartOpen = true;  // no child yet: the start tag takes attributes
  bool* fFailed;
  int64_t* fAttributes;  // the root's count
  int64_t fAttributeCount = 0;
  const char* fCursor = nullptr;  // the root's place, reading
  const char* fStart = nullptr;   // reading: the root's text
  bool fRoot = false;
};

// The thread's buffer in which KeepAsWrittenText writes a text before it
// keeps a copy of its size.
std::string* KeptTextScratch();

// Keeps element, however large the tree is yet, as the text that write
// writes on a writing view of its name, which saves as the element would;
// false, with the element as it was, when the text cannot hold it (or write
// returns false).
template <typename Write>
bool KeepAsWrittenText(CStream* element, Write write) {
  // Written where the texts before were, then kept in a string of its size.
  std::string* written = KeptTextScratch();
  std::string text;
  bool failed = false;
  int64_t attributes = 0;
  try {
    written->clear();
    {
      CTextView view(written, reinterpret_cast<const char*>(element->element->name), &failed);
      if constexpr (std::is_same_v<decltype(write(&view)), bool>) {
        if (!write(&view)) failed = true;
      } else {
        write(&view);
      }
      attributes = view.Attributes();
    }
    if (!failed) text = *written;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return !failed && element->KeepText(std::move(text), true, attributes);
}

// Reads text, an element of that name kept as its writer wrote it, through
// read on a reading view (which fills the fields it is given to write);
// false when the text is not of that form (or read returns false), what read
// fills then read in part.
template <typename Read>
bool ReadWrittenText(const std::string& text, const char* name, Read read) {
  bool failed = false;
  try {
    CTextView view(text, name, &failed);
    if constexpr (std::is_same_v<decltype(read(&view)), bool>) {
      if (!read(&view)) failed = true;
    } else {
      read(&view);
    }
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  return !failed;
}

// The child elements of one element by name, gathered once, so that a reader
// of a numbered table ("FONT%03d", ...) finds each entry without walking the
// siblings from the first again. Of several children of one name the first is
// kept, as FindChild finds it. The index does not follow the tree: children
// added or removed afterwards are not seen.
class CChildIndex : public CBase {
 public:
  // kNoMemory when the parent has no element or the index cannot be had.
  explicit CChildIndex(CStream* parent);
  ~CChildIndex() override;

  CChildIndex(const CChildIndex&) = delete;
  CChildIndex& operator=(const CChildIndex&) = delete;

  // The first child element of that name, or null.
  xmlNodePtr Find(const char* name) const;

 private:
  struct Entry {
    const char* name;
    xmlNodePtr node;
    int32_t order;  // position among the element children
  };

  Entry* fEntries;  // by name, one per name
  int32_t fCount;
};

// The number of attributes a tree holds (about 5 MB of nodes, more than the
// markup of most documents people write gives) before its writers' entries
// are kept as their text, which takes less memory in about the same time;
// tests set it lower, to take that road with small documents.
constexpr int64_t kEntriesKeptAfter = 20000;
void SetEntriesKeptAfter(int64_t attributes);
// Whether the tree that node stands in has grown to the size at which its
// writers' entries are kept as their text (see Keep).
bool InLargeTree(const xmlNode* node);
// The saved text of an element kept as its own text and not read back now, or
// null.
const std::string* KeptTextOf(const xmlNode* node);
// The shape of an element kept as a shared text and not read back now, with
// its position; null for any other.
const KeptShape* KeptShapeOf(const xmlNode* node, int32_t* position);
// The shape that node, an element done with, is kept as, which an element of
// the same text under another name and another value of positionAttribute
// (" NAME=\"", a plain decimal value) shares (CStream::KeepShaped); an element
// still held as its tree is kept so first, however small the tree is yet.
// Null, with the element as it was, when it cannot be kept so. No view may
// stand for node or an element below it.
std::shared_ptr<const KeptShape> KeepAsSharedShape(xmlNodePtr node, std::string_view positionAttribute);

class CStorage : public CBase {
 public:
  // mode 1 (or no path): a new document "1.0" with the root "Root_Storage",
  // saved to path on destruction when there is a path; mode 0: the file at path
  // is parsed (huge text nodes allowed). kNoMemory when any step yields nothing;
  // kSilentAbort when the parser reported a fatal error.
  CStorage(CFile* file, int16_t mode);
  // The same for a file named by its full path.
  CStorage(const std::string& path, int16_t mode);
  // Saves when there is a document, a path and mode 1; frees the tree.
  ~CStorage() override;

  // The root view; callers never delete it.
  virtual CStream* GetRootStream();
  // Mode 0: destruction saves nothing.
  virtual void DontSave();

  // Saves now, when there is a document, a path and mode 1, and answers 0,
  // kNoMemory when memory ran out while it was written, or 29 (the
  // write-fault error value) when the file could not be written otherwise.
  // Either way the storage saves nothing more on destruction. The tree of a
  // saved storage is not changed after: when the storage is deleted the tree
  // is kept, and the next storage, if it opens that file in mode 0 while the
  // file is as it was saved, takes the tree instead of parsing the file.
  int16_t Save();
  // Saves as Save does once the file is needed: the storage saves nothing on
  // destruction and its tree is kept as after Save, but the file is written
  // only when the tree is let go while the file is as it was left, or by
  // SaveKeptTree; a storage that takes the tree for the file never has it
  // written. A file that cannot be told is written on destruction. unmade:
  // nothing is at the path yet, and the name is this storage's alone to make
  // (a folder in which no other program makes files): the tree is kept for
  // as long as nothing is there, and the file is made, exclusively, only when
  // the tree must be written; a name that something took meanwhile is never
  // written.
  void SaveLater(bool unmade = false);
  // What destruction does with a saved tree, now: kept for the next reader of
  // the file, or, kept unwritten and when the file cannot be told, written.
  // 0, or the failure's code (Save's, ERROR_TOO_MANY_OPEN_FILES when no
  // descriptor was left to tell or write the file); destruction then does
  // nothing more of it.
  int16_t Finish();

  xmlNodePtr root;
  xmlDocPtr document;
  CStream* rootStream;
  CFile* file;
  int16_t mode;

 private:
  void Open(const char* path);

  char* fPath;  // heap copy of the file's full path, or null
  bool fSaved = false;
  bool fLater = false;   // SaveLater: kept unwritten
  bool fUnmade = false;  // SaveLater: and its file not made
};

// Writes the tree that a storage kept unwritten (see SaveLater) to its file
// now, while the file is as it was left, for a reader by path; the tree stays
// kept for the file as written. False when it could not be written.
bool SaveKeptTree();
// The file at path is about to go: a tree kept unwritten for it is let go
// and never written.
void DropKeptTree(const char* path);
