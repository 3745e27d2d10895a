// What one run-level node adds to the chunks: the context of the run (an
// enclosing simple field or hyperlink, an insertion or deletion, a bookmark or
// comment-range mark, a Word 2003 annotation) and its content in document
// order: its text with the breaks, tabs, hyphens and note and comment marks
// that stand in it, and each symbol, picture, field character and note
// reference in a chunk of its own; a text may go on over several chunks. A
// link over more than one run, and a simple field that a field run cannot
// hold, is a field of items around its nodes; the marks that open or close it
// stand outside it.
//
// Every unit goes through one bounded append that keeps the chunk within what
// its copy-out can deliver (32767 units, 16383 for the right-to-left languages
// whose copy-out marks may double it), with room kept for the paragraph end.
#include "wordml/OL_WordML_imp_runs.h"

#include <cstring>
#include <iterator>
#include <new>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OUnicode.h"
#include "foundation/OXml.h"
#include "model/OItemCodes.h"
#include "model/OParamBlock.h"
#include "model/OPicture.h"
#include "model/OStory.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_stories.h"
#include "wordml/OL_WordML_imp_story_items.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

// The private-use codes by which a w:sym gives a symbol font's 8-bit codes.
constexpr int32_t kFirstSymbolUnit = 0xF000;
constexpr int32_t kLastSymbolUnit = 0xF0FF;

// The longest w:instrText that is kept, in bytes.
constexpr size_t kInstructionTextMax = 10239;

// What follows a text in its chunk and must still fit: the paragraph end.
constexpr int32_t kEndReserve = 1;
// After a field instruction: '{' and the paragraph end.
constexpr int32_t kInstructionReserve = 2;
// After a hyperlink's target or anchor: its closing quote, '{' and the end.
constexpr int32_t kQuotedReserve = 3;
// The quoted texts of AppendText: an address, whose '{' is written %7B, and a
// name, which keeps it.
constexpr int16_t kQuotedAddress = 1;
constexpr int16_t kQuotedName = 2;

// Annotation kinds of AnnotationTypeKeywords.
constexpr int32_t kAnnotationDeletion = 1;
constexpr int32_t kAnnotationInsertion = 2;
constexpr int32_t kAnnotationFormatting = 3;
constexpr int32_t kAnnotationBookmarkStart = 0x50;
constexpr int32_t kAnnotationBookmarkEnd = 0x51;
constexpr int32_t kAnnotationCommentStart = 0x52;
constexpr int32_t kAnnotationCommentEnd = 0x53;

int32_t AnnotationKind(xmlNode* node) {
  int16_t found = 0;
  char* type = GetStringAttr(node, "type", &found);
  return type ? AnnotationTypeKeywords(type) : -1;
}

// A comment is no revision of the text: it is a story of its own.
bool IsRevisionKind(int32_t kind) {
  return kind == kAnnotationDeletion || kind == kAnnotationInsertion || kind == kAnnotationFormatting;
}

// A bookmark's or comment range's start or end: a field opens at its first
// node that is none, and ends after its last.
bool IsMarkNode(xmlNode* node) {
  if (IsElement(node, "aml", "annotation")) {
    const int32_t kind = AnnotationKind(node);
    return kind >= kAnnotationBookmarkStart && kind <= kAnnotationCommentEnd;
  }
  return IsElement(node, "w", "bookmarkStart") || IsElement(node, "w", "bookmarkEnd") ||
         IsElement(node, "w", "commentRangeStart") || IsElement(node, "w", "commentRangeEnd");
}

// The w:NAME around the run, else the move of that kind (w:MOVENAME) around it.
xmlNode* RevisionAncestor(xmlNode* run, const char* name, const char* moveName) {
  xmlNode* found = FindAncestor(run, "w", name, 0);
  return found ? found : FindAncestor(run, "w", moveName, 0);
}

// The elements whose text is not the run's: text boxes and the pictures that
// hold them, and the guide text of a ruby (its base text is the run's). (The
// package reader has replaced every alternative content by the branch it
// selects.)
bool IsForeignText(const xmlNode* node) {
  return IsElement(node, "w", "txbxContent") || IsElement(node, "w", "pict") ||
         IsElement(node, "w", "drawing") || IsElement(node, "w", "object") || IsElement(node, "w", "rt");
}

// The elements of a run whose item qualifies the chunk it stands in: it goes
// in a chunk of its own.
bool IsQualifiedItem(const xmlNode* node, int16_t commentStory) {
  return IsElement(node, "w", "sym") || IsElement(node, "w", "pict") || IsElement(node, "w", "drawing") ||
         IsElement(node, "w", "object") || IsElement(node, "w", "fldChar") ||
         IsElement(node, "w", "footnote") || IsElement(node, "w", "footnoteReference") ||
         IsElement(node, "w", "endnote") || IsElement(node, "w", "endnoteReference") ||
         IsElement(node, "w", "separator") || IsElement(node, "w", "continuationSeparator") ||
         (commentStory ? IsElement(node, "w", "annotationRef") : IsElement(node, "w", "commentReference")) ||
         Word2003CommentContent(node);
}

// The item of an element that stands in the run's text, or 0.
char TextItem(xmlNode* node) {
  if (IsElement(node, "w", "br")) {
    int16_t found = 0;
    char* type = GetStringAttr(node, "type", &found);
    if (!type || CompareNames(type, "text-wrapping") == 0) return char(kLineBreakItem);
    if (CompareNames(type, "page") == 0) return char(kPageBreakItem);
    if (CompareNames(type, "column") == 0) return char(kColumnBreakItem);
    return 0;
  }
  if (IsElement(node, "w", "tab") || IsElement(node, "w", "ptab")) return char(kTabItem);
  if (IsElement(node, "w", "cr")) return char(kParagraphEndItem);
  if (IsElement(node, "w", "noBreakHyphen")) return char(kNonBreakingHyphenItem);
  if (IsElement(node, "w", "softHyphen")) return char(kOptionalHyphenItem);
  if (IsElement(node, "w", "footnoteRef")) return char(kFootnoteMarkItem);
  if (IsElement(node, "w", "endnoteRef")) return char(kEndnoteMarkItem);
  // A Word 2003 comment in a run is its reference, its text its own story's.
  if (IsElement(node, "w", "commentReference") || IsElement(node, "w", "annotationRef") ||
      Word2003CommentContent(node))
    return char(kCommentReferenceItem);
  return 0;
}

// A unit of a text as the text gives it: a control character other than the
// tab would be read as an item, so it stands as a blank.
template <typename Unit>
Unit PlainTextUnit(Unit unit) {
  return unit < Unit(kFirstTextUnit) && unit != Unit(kTabItem) ? Unit(' ') : unit;
}

// The units of the chunk from start on as PlainTextUnit gives them: a name,
// target or instruction read from an attribute is text like any other.
void BlankControlUnits(UniChar* items, int32_t start, int32_t end) {
  for (int32_t i = start; i < end; i++) items[i] = PlainTextUnit(items[i]);
}

// Appends the text with its control characters as PlainTextUnit gives them.
void AppendPlainText(GrowingText* text, const char* piece, size_t length) {
  size_t done = 0;
  for (size_t i = 0; i < length; i++) {
    const uint8_t unit = uint8_t(piece[i]);
    if (PlainTextUnit(unit) == unit) continue;
    text->Append(piece + done, i - done);
    text->Append(" ", 1);
    done = i + 1;
  }
  text->Append(piece + done, length - done);
}

// The text of every w:t, w:delText and w:instrText below the siblings from
// node on, with the items that stand in it, in document order; the white space
// between elements is not text. With stop 1 it ends at the first sibling whose
// item qualifies a chunk of its own and returns it; below them such items are
// passed over. Null when the siblings are read.
xmlNode* CollectOwnText(xmlNode* node, GrowingText* text, int16_t commentStory, int16_t stop) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const bool qualified = IsQualifiedItem(node, commentStory);
    if (qualified && stop) return node;
    // Below the siblings a comment's reference stays in the text, for the
    // next comment in order: a simple field that holds one is no field run
    // (HoldsReference), so only a run's nested runs (a ruby's base) leave it.
    const char item = TextItem(node);
    if (qualified && (item != char(kCommentReferenceItem) || IsElement(node, "w", "annotationRef"))) continue;
    if (item) {
      text->Append(&item, 1);
      continue;
    }
    if (IsElement(node, "w", "br")) continue;
    if (IsElement(node, "w", "instrText")) {
      xmlChar* content = xmlNodeGetContent(node);
      size_t length = content ? std::strlen(reinterpret_cast<char*>(content)) : 0;
      if (length >= 1 && length <= kInstructionTextMax)
        AppendPlainText(text, reinterpret_cast<char*>(content), length);
      if (content) xmlFree(content);
      continue;
    }
    if (IsElement(node, "w", "t") || IsElement(node, "w", "delText")) {
      for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) continue;
        if (child->content) {
          const char* piece = reinterpret_cast<const char*>(child->content);
          AppendPlainText(text, piece, std::strlen(piece));
        }
      }
      continue;
    }
    if (IsForeignText(node) || IsElement(node, "w", "delInstrText")) continue;
    CollectOwnText(node->children, text, commentStory, 0);
  }
  return nullptr;
}

// The last run-level item below the node that is no mark, in document
// order, or null.
xmlNode* LastFieldNode(xmlNode* node) {
  for (xmlNode* child = node->last; child; child = child->prev) {
    if (IsRunItem(child)) {
      if (!IsMarkNode(child)) return child;
    } else if (WalksInto(child)) {
      if (xmlNode* found = LastFieldNode(child)) return found;
    }
  }
  return nullptr;
}

// Whether a note's or comment's reference (in a comment story the comment's
// mark) stands below the siblings from node on, where CollectOwnText reads
// text: it takes a chunk of its own, which names its story.
bool HoldsReference(const xmlNode* node, int16_t commentStory) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (IsElement(node, "w", "footnote") || IsElement(node, "w", "footnoteReference") ||
        IsElement(node, "w", "endnote") || IsElement(node, "w", "endnoteReference") ||
        (commentStory ? IsElement(node, "w", "annotationRef") : IsElement(node, "w", "commentReference")) ||
        Word2003CommentContent(node))
      return true;
    if (IsForeignText(node) || IsQualifiedItem(node, commentStory)) continue;
    if (HoldsReference(node->children, commentStory)) return true;
  }
  return false;
}

// The run-level items below the node, counted up to two.
int32_t CountRunItems(xmlNode* node, xmlNode** first) {
  int32_t count = 0;
  for (xmlNode* child = node->children; child && count < 2; child = child->next) {
    if (IsRunItem(child)) {
      if (count++ == 0) *first = child;
    } else if (WalksInto(child)) {
      xmlNode* below = nullptr;
      int32_t more = CountRunItems(child, &below);
      if (count == 0 && more > 0) *first = below;
      count += more;
    }
  }
  return count;
}

// The longest text, in bytes, of a link that is one chunk: with the longest
// instruction it still fits the smallest chunk.
constexpr size_t kPlainLinkTextMax = 4096;

// The longest instruction, or anchor of a link, in bytes, that a field run
// holds before its text: a longer one is given in a chunk of its own, so that
// it leaves the result its room in the field.
constexpr size_t kFieldRunInstructionMax = 4096;

// Whether an instruction or anchor cannot stand before a field run's text:
// it holds the '{' that ends the instruction, or is longer than
// kFieldRunInstructionMax.
bool TakesNoFieldRun(const char* value) {
  return std::strchr(value, char(kFieldInstructionEnd)) || std::strlen(value) > kFieldRunInstructionMax;
}

// Whether the text holds the unit that ends a field run's instruction: a
// field run's '{' is its first, so such a text makes no field run.
bool HoldsInstructionEnd(const GrowingText& text) {
  return text.Length() > 0 && std::memchr(text.Text(), char(kFieldInstructionEnd), text.Length());
}

// A link whose text is the plain text of one run: its field is that run's
// chunk, the instruction and '{' before the text. An anchor that holds a '{'
// keeps it, so that it names its bookmark, and such an anchor or text is no
// field run's; nor is a long anchor.
bool IsPlainLink(xmlNode* link, int16_t commentStory) {
  xmlNode* run = nullptr;
  if (CountRunItems(link, &run) != 1 || !IsElement(run, "w", "r")) return false;
  CopiedStringAttr anchor(link, "anchor");
  if (anchor.text && TakesNoFieldRun(anchor.text)) return false;
  GrowingText text;
  if (CollectOwnText(run->children, &text, commentStory, 1) || text.Length() > kPlainLinkTextMax ||
      HoldsInstructionEnd(text))
    return false;
  for (size_t i = 0; i < text.Length(); i++)
    if (uint8_t(text.Text()[i]) < kFirstTextUnit) return false;
  return true;
}

// How a simple field is given.
enum class SimpleFieldKind {
  kFieldRun,  // the instruction and '{' before its whole text, in its first run's chunk
  kItems,     // a field of items (ItemField)
  kBare,      // without instruction, each of its nodes with its own items
};

// A simple field is a field of items where a field run cannot hold it: its
// instruction, or the text after it, holds a '{', its instruction is longer
// than kFieldRunInstructionMax, or a reference stands in it, whose chunk
// names its story. A field without instruction is no field of items.
SimpleFieldKind KindOfSimpleField(xmlNode* field, int16_t commentStory) {
  CopiedStringAttr instruction(field, "instr");
  const bool reference = HoldsReference(field->children, commentStory);
  if (!instruction.text) return reference ? SimpleFieldKind::kBare : SimpleFieldKind::kFieldRun;
  if (reference || TakesNoFieldRun(instruction.text)) return SimpleFieldKind::kItems;
  GrowingText text;
  CollectOwnText(field->children, &text, commentStory, 0);
  return HoldsInstructionEnd(text) ? SimpleFieldKind::kItems : SimpleFieldKind::kFieldRun;
}

}  // namespace

xmlNode* EnclosingElement(xmlNode* node, const char* name) {
  return FindAncestor(node, "w", name, 4, "w", "txbxContent", "aml", "content", "w", "footnote", "w",
                      "endnote");
}

GrowingText::~GrowingText() { FreeAndNull(&fText, __LINE__, kUnit); }

void GrowingText::Append(const char* piece, size_t length) {
  if (fLength + length + 1 > fCapacity) {
    size_t capacity = fCapacity ? fCapacity : 256;
    while (fLength + length + 1 > capacity) capacity *= 2;
    void* grown = ResizeBlock(fText, capacity, __LINE__, kUnit);
    ThrowIfNull(grown, __LINE__, kUnit);
    fText = static_cast<char*>(grown);
    fCapacity = capacity;
  }
  std::memcpy(fText + fLength, piece, length);
  fLength += length;
  fText[fLength] = 0;
}

char* GrowingText::Release() {
  char* text = fText;
  fText = nullptr;
  fLength = fCapacity = 0;
  return text;
}

// --- The bounded append.

int32_t CWordMLImporter::ChunkLimit() {
  int16_t language = paramBlock ? GetHintLanguage(&paramBlock->form) : 0;
  return language == kArabicLanguage || language == kHebrewLanguage ? kRightToLeftChunkUnits : kChunkUnits;
}

int32_t CWordMLImporter::ItemRoom(int32_t reserve) {
  int32_t room = ChunkLimit() - reserve - fChunk.fItemCount;
  return room > 0 ? room : 0;
}

int16_t CWordMLImporter::AppendItem(UniChar unit) {
  if (!fChunk.fItems || fChunk.fItemCount >= ChunkLimit()) return 0;
  fChunk.fItems[fChunk.fItemCount++] = unit;
  return 1;
}

int32_t CWordMLImporter::AppendText(const char* text, int32_t length, int32_t reserve, int16_t quoted,
                                    int16_t* complete) {
  *complete = 1;
  if (!text || length <= 0 || !fChunk.fItems) return 0;
  if (!quoted) {
    int32_t room = ItemRoom(reserve) * int32_t(sizeof(UniChar));
    int32_t read = length;
    int32_t status = Utf8ToUtf16(fChunk.fItems + fChunk.fItemCount, &room, text, &read);
    fChunk.fItemCount += room / int32_t(sizeof(UniChar));
    // A malformed sequence ends the text there.
    if (status != -2 && read < length) *complete = 0;
    return read;
  }
  // A quoted text goes one character at a time, each with its escape whole:
  // '"' and '\' behind a '\', and in an address '{' (which ends an
  // instruction) as %7B.
  int32_t done = 0;
  while (done < length) {
    UniChar units[2];
    int32_t room = int32_t(sizeof units);
    int32_t read = length - done;
    Utf8ToUtf16(units, &room, text + done, &read);
    // Nothing converted: the text ends (a malformed sequence ends it there).
    if (room == 0) break;
    // Only the first character of what was converted is taken.
    int32_t count = room / int32_t(sizeof(UniChar));
    int32_t step = 1;
    while (step < read && (uint8_t(text[done + step]) & 0xC0) == 0x80) step++;
    if (count == 2 && (units[0] < 0xD800 || units[0] > 0xDBFF)) count = 1;
    UniChar escaped[3];
    int32_t n = 0;
    if (units[0] == '"' || units[0] == '\\') {
      escaped[n++] = '\\';
      escaped[n++] = units[0];
    } else if (units[0] == '{' && quoted == kQuotedAddress) {
      escaped[n++] = '%';
      escaped[n++] = '7';
      escaped[n++] = 'B';
    } else {
      for (int32_t i = 0; i < count; i++) escaped[n++] = units[i];
    }
    if (n > ItemRoom(reserve)) {
      *complete = 0;
      break;
    }
    for (int32_t i = 0; i < n; i++) fChunk.fItems[fChunk.fItemCount++] = escaped[i];
    done += step;
  }
  return done;
}

// --- Run-level operations.

int16_t CWordMLImporter::BelongsToStory(xmlNode* node) {
  if (paramBlock->storyKind != kMainStory) return 1;
  for (xmlNode* a = node ? node->parent : nullptr; a; a = a->parent)
    if (IsElement(a, "w", "hdr") || IsElement(a, "w", "ftr")) return 0;
  return 1;
}

int16_t CWordMLImporter::ReadRunContext(xmlNode* run) {
  Form* form = &paramBlock->form;
  int16_t result = 1;
  int16_t found = 0;
  int16_t complete = 1;

  xmlNode* field = EnclosingElement(run, "fldSimple");
  if (!field) {
    fChunkCursor.fSimpleField = nullptr;
  } else if (field == fMarks.fField.fElement && fMarks.fField.fStep == 3) {
    // Its field of items is open (OpenItemField): each node gives its own.
  } else if (field == fChunkCursor.fSimpleField) {
    result = 0;
  } else if (!IsMarkNode(run)) {
    // A field run; a mark before its first run stands before it.
    CopiedStringAttr instruction(field, "instr");
    if (instruction.text) {
      const int32_t start = fChunk.fItemCount;
      AppendText(instruction.text, int32_t(std::strlen(instruction.text)), kInstructionReserve, 0, &complete);
      BlankControlUnits(fChunk.fItems, start, fChunk.fItemCount);
      AppendItem(kFieldInstructionEnd);
      form->txtData = kFieldRun;
      form->fieldType = 1;
      SetParam(form, FormBit::fieldType);
    }
    ReadFieldCharacter(field);
    fChunkCursor.fSimpleField = field;
  }

  // A move is a deletion where its text was and an insertion where it went.
  if (xmlNode* deletion = RevisionAncestor(run, "del", "moveFrom")) {
    ReadRevision(deletion, &form->revision, 1);
    SetParam(form, FormBit::revision);
  }
  if (xmlNode* insertion = RevisionAncestor(run, "ins", "moveTo")) {
    ReadRevision(insertion, &form->revision, 2);
    SetParam(form, FormBit::revision);
  }

  xmlNode* link = EnclosingElement(run, "hyperlink");
  if (!link) {
    fChunkCursor.fHyperlink = nullptr;
  } else if (link != fChunkCursor.fHyperlink && !IsMarkNode(run)) {
    // Each link has its own instruction, also right after another one; a link
    // over more than one run has its field opened by OpenItemField.
    AppendLinkInstruction(link);
    AppendItem(kFieldInstructionEnd);
    form->txtData = kFieldRun;
    fChunkCursor.fHyperlink = link;
    result = 1;
  }

  if (IsElement(run, "aml", "annotation") && GetStringAttr(run, "type", &found)) {
    int32_t kind = AnnotationKind(run);
    if (IsRevisionKind(kind)) {
      ReadRevision(run, &form->revision, -1);
      SetParam(form, FormBit::revision);
    } else if (Word2003CommentContent(run)) {
      // The comment's story goes where its reference stands.
      AppendItem(kCommentReferenceItem);
      form->txtData = NamedStoryOf(fStoryRoots.fComments, run);
      result = 0;
    } else if ((kind == kAnnotationCommentStart || kind == kAnnotationCommentEnd) &&
               paramBlock->storyKind != kCommentStory) {
      AppendItem(kSpecialCharItem);
      form->txtData = kind == kAnnotationCommentStart ? kCommentRangeStart : kCommentRangeEnd;
      const int32_t id = GetIntAttr(run, "id", &found);
      form->revision.id = found ? id : kNoCommentId;
      result = 0;
    } else if (kind == kAnnotationBookmarkStart) {
      CopiedStringAttr name(run, "name");
      if (name.text) {
        AppendName(name.text);
        form->txtData = kBookmarkStart;
        OpenBookmark(run);
        result = 0;
      }
    } else if (kind == kAnnotationBookmarkEnd) {
      AppendBookmarkEnd(run);
      result = 0;
    }
  } else if (IsElement(run, "w", "bookmarkStart")) {
    CopiedStringAttr name(run, "name");
    if (!EnclosingElement(run, "hyperlink") && name.text) {
      AppendName(name.text);
      form->txtData = kBookmarkStart;
      OpenBookmark(run);
      result = 0;
    }
  } else if (IsElement(run, "w", "bookmarkEnd")) {
    if (!EnclosingElement(run, "hyperlink")) {
      AppendBookmarkEnd(run);
      result = 0;
    }
  } else if (IsElement(run, "w", "commentRangeStart") || IsElement(run, "w", "commentRangeEnd")) {
    if (paramBlock->storyKind != kCommentStory) {
      AppendItem(kSpecialCharItem);
      form->txtData = IsElement(run, "w", "commentRangeStart") ? kCommentRangeStart : kCommentRangeEnd;
      int32_t id = GetIntAttr(run, "id", &found);
      form->revision.id = found ? id : kNoCommentId;
      result = 0;
    }
  }
  return result;
}

// --- Bookmarks: an end names the start of its id.

void CWordMLImporter::OpenBookmark(xmlNode* start) {
  int16_t found = 0;
  const int32_t id = GetIntAttr(start, "id", &found);
  if (!found) return;
  // The start keeps its own name: the start's tree may be let go before the end.
  char* name = CopyStringAttr(start, "name");
  ScopeExit release([&] { FreeBlock(name); });
  // After every start of the same id; at the end, where ids rising in the
  // document's order are put, at no cost.
  try {
    fMarks.fOpenBookmarks.emplace_hint(fMarks.fOpenBookmarks.end(), id, name);
  } catch (const std::bad_alloc&) {
    Throw(kNoMemory, __LINE__, kUnit);
  }
  release.Dismiss();
}

char* CWordMLImporter::CloseBookmark(xmlNode* end) {
  int16_t found = 0;
  const int32_t id = GetIntAttr(end, "id", &found);
  if (!found) return nullptr;
  // The latest of the starts of that id.
  auto [first, past] = fMarks.fOpenBookmarks.equal_range(id);
  if (first == past) return nullptr;
  const auto latest = std::prev(past);
  char* name = latest->second;
  fMarks.fOpenBookmarks.erase(latest);
  return name;
}

void CWordMLImporter::ForgetOpenBookmarks() {
  for (auto& open : fMarks.fOpenBookmarks) FreeBlock(open.second);
  fMarks.fOpenBookmarks.clear();
}

void CWordMLImporter::AppendBookmarkEnd(xmlNode* end) {
  // The end's text is its bookmark's name; 0x51 alone when no start is known.
  char* name = CloseBookmark(end);
  ScopeExit release([&] { FreeBlock(name); });
  if (name)
    AppendName(name);
  else
    AppendItem(UniChar(kBookmarkEnd));
  paramBlock->form.txtData = kBookmarkEnd;
}

void CWordMLImporter::AppendLinkInstruction(xmlNode* link) {
  int16_t found = 0;
  int16_t complete = 1;
  static const char kHyperlink[] = "HYPERLINK ";
  AppendText(kHyperlink, int32_t(sizeof kHyperlink - 1), kQuotedReserve, 0, &complete);
  char* id = GetStringAttr(link, "id", &found);
  int16_t internal = 0;
  char* target = nullptr;
  const int32_t start = fChunk.fItemCount;
  bool address = false;
  if (id && gRelationshipsTable && gRelationshipsTable->GetTarget(id, &internal, &target) == 1 && target) {
    AppendItem('"');
    AppendText(target, int32_t(std::strlen(target)), kQuotedReserve, kQuotedAddress, &complete);
    AppendItem('"');
    address = true;
  }
  CopiedStringAttr anchor(link, "anchor");
  if (anchor.text) {
    // The switch stands apart from the address before it.
    static const char kAnchor[] = " \\l \"";
    const int32_t skip = address ? 0 : 1;
    const int32_t length = int32_t(sizeof kAnchor - 1) - skip;
    if (ItemRoom(kQuotedReserve) >= length) {
      AppendText(kAnchor + skip, length, kQuotedReserve, 0, &complete);
      // A bookmark's name, escaped only as a quoted text of an instruction.
      AppendText(anchor.text, int32_t(std::strlen(anchor.text)), kQuotedReserve, kQuotedName, &complete);
      AppendItem('"');
    }
  }
  BlankControlUnits(fChunk.fItems, start, fChunk.fItemCount);
}

void CWordMLImporter::AppendName(const char* name) {
  int16_t complete = 1;
  const int32_t start = fChunk.fItemCount;
  AppendText(name, int32_t(std::strlen(name)), kEndReserve, 0, &complete);
  BlankControlUnits(fChunk.fItems, start, fChunk.fItemCount);
}

xmlNode* CWordMLImporter::ReadRunContent(xmlNode* from, GrowingText* text) {
  Form* form = &paramBlock->form;
  const int16_t commentStory = paramBlock->storyKind == kCommentStory ? 1 : 0;
  int16_t found = 0;
  for (xmlNode* child = from; child;) {
    child = CollectOwnText(child, text, commentStory, 1);
    if (!child) break;
    // A qualified item ends the text before it; it comes in the next chunk.
    if (text->Length() > 0) return child;
    const int32_t before = fChunk.fItemCount;
    if (IsElement(child, "w", "annotationRef")) {
      AppendItem(kSpecialCharItem);
      form->txtData = kCommentMark;
      if (xmlNode* comment = FindAncestor(child, "w", "comment", 0)) {
        form->revision.author = 0;
        CopiedStringAttr author(comment, "author");
        if (author.text) form->revision.author = int16_t(FindAuthor(author.text, paramBlock));
        form->revision.date = 0;
        char* date = GetStringAttr(comment, "date", &found);
        if (!date) date = GetStringAttr(comment, "createdate", &found);
        if (date) form->revision.date = ParseDateTime(date);
      }
    } else if (IsElement(child, "w", "footnote") || IsElement(child, "w", "footnoteReference")) {
      AppendItem(kFootnoteReferenceItem);
      // Each reference finds its note by the id it gives, wherever the note
      // stands in its part.
      form->txtData = NamedStoryOf(fStoryRoots.fFootnotes, child);
      if (GetBoolAttr(child, "suppressRef", &found)) form->txtData |= kSuppressReferenceMark;
    } else if (IsElement(child, "w", "endnote") || IsElement(child, "w", "endnoteReference")) {
      AppendItem(kEndnoteReferenceItem);
      form->txtData = NamedStoryOf(fStoryRoots.fEndnotes, child);
    } else if (IsElement(child, "w", "commentReference") || Word2003CommentContent(child)) {
      AppendItem(kCommentReferenceItem);
      form->txtData = NamedStoryOf(fStoryRoots.fComments, child);
    } else if ((paramBlock->storyKind == kFootnoteStory || paramBlock->storyKind == kEndnoteStory) &&
               (IsElement(child, "w", "separator") || IsElement(child, "w", "continuationSeparator"))) {
      // The line of a separator story.
      AppendItem(kSpecialCharItem);
      form->txtData = IsElement(child, "w", "separator") ? kNoteSeparator : kNoteContinuationSeparator;
    } else if (IsElement(child, "w", "sym")) {
      // A symbol is a character of its font: a code that would be read as an
      // item of the story is passed over, and so is a symbol without "char".
      char* code = GetStringAttr(child, "char", &found);
      const int32_t unit = code ? ParseInt(code, 4, 1) : 0;
      if (unit >= kFirstTextUnit) {
        char* font = GetStringAttr(child, "font", &found);
        if (font) {
          char name[kStringAttrMax + 1];
          std::strcpy(name, font);
          form->txtHint = 2;
          const bool privateUse = unit >= kFirstSymbolUnit && unit <= kLastSymbolUnit;
          form->txtFontHAnsi = int16_t(privateUse ? GetSymbolFontIndex(name) : GetFontIndex(name));
          // Whatever its code and its run, the symbol is in its font: Basic
          // Latin takes the ASCII font, a run of complex script its own.
          form->txtFontAscii = form->txtFontCs = form->txtFontHAnsi;
        }
        AppendItem(UniChar(unit));
      }
    } else if (IsElement(child, "w", "fldChar")) {
      char* type = GetStringAttr(child, "fldCharType", &found);
      if (type && CompareNames(type, "begin") == 0) {
        form->fieldType = 2;
        SetParam(form, FormBit::fieldType);
        ReadFieldCharacter(child);
        ReadFormFieldData(child);
        AppendItem(kFieldBeginItem);
      } else if (type && CompareNames(type, "separate") == 0) {
        AppendItem(kFieldSeparatorItem);
      } else if (type && CompareNames(type, "end") == 0) {
        AppendItem(kFieldEndItem);
      }
    } else {
      ReadRunPicture(child);
    }
    child = child->next;
    // An item that gave nothing leaves the piece to what follows it.
    if (fChunk.fItemCount > before) return child;
  }
  return nullptr;
}

void CWordMLImporter::ReadRunPicture(xmlNode* element) {
  CPicture* picture = fStoryItems.fPictures ? fStoryItems.fPictures->FindPicture(element) : nullptr;
  if (!picture) return;
  if (!AppendItem(kPictureItem)) return;
  paramBlock->form.picRect = *picture->GetRect();
  paramBlock->form.picData = picture;
}

// --- The run's pieces in their chunks.

int16_t CWordMLImporter::OpenItemField(ItemField* open, xmlNode* run) {
  Form* form = &paramBlock->form;
  xmlNode** cursor = open->fLink ? &fChunkCursor.fHyperlink : &fChunkCursor.fSimpleField;
  xmlNode* element = EnclosingElement(run, open->fLink ? "hyperlink" : "fldSimple");
  // A node outside the element, or a paragraph change, forgets the field being read.
  if (open->fStep && (element != open->fElement || *cursor != open->fElement)) open->Forget();
  if (open->fStep == 0) {
    // The marks before the element's first other node stand before its field.
    if (!element || element == *cursor || IsMarkNode(run)) return 0;
    const int16_t commentStory = paramBlock->storyKind == kCommentStory ? 1 : 0;
    if (open->fLink) {
      if (IsPlainLink(element, commentStory)) return 0;
    } else {
      const SimpleFieldKind kind = KindOfSimpleField(element, commentStory);
      if (kind == SimpleFieldKind::kFieldRun) return 0;
      open->fBare = kind == SimpleFieldKind::kBare ? 1 : 0;
    }
    open->fElement = *cursor = element;
    open->fLast = LastFieldNode(element);
    if (open->fBare) {
      // The run itself comes next, with nothing before it.
      open->fStep = 3;
      return 0;
    }
    form->fieldType = 2;
    SetParam(form, FormBit::fieldType);
    if (!open->fLink) ReadFieldCharacter(element);
    AppendItem(kFieldBeginItem);
  } else if (open->fStep == 1) {
    if (open->fLink) {
      AppendLinkInstruction(element);
    } else {
      CopiedStringAttr instruction(element, "instr");
      int16_t complete = 1;
      const int32_t start = fChunk.fItemCount;
      if (instruction.text)
        AppendText(instruction.text, int32_t(std::strlen(instruction.text)), kEndReserve, 0, &complete);
      BlankControlUnits(fChunk.fItems, start, fChunk.fItemCount);
    }
  } else if (open->fStep == 2) {
    AppendItem(kFieldSeparatorItem);
  } else {
    return 0;
  }
  open->fStep++;
  return 1;
}

int16_t CWordMLImporter::CloseItemField(ItemField* open, xmlNode* run) {
  const xmlNode* cursor = open->fLink ? fChunkCursor.fHyperlink : fChunkCursor.fSimpleField;
  if (open->fStep != 3 || cursor != open->fElement || run != open->fLast) return 1;
  if (!open->fBare) {
    if (fChunk.fItemCount > 0) {
      open->fEndOwed = 1;
      fRunText.fRunGoesOn = 1;
      fRunText.fTextRun = run;
      return 0;
    }
    AppendItem(kFieldEndItem);
  }
  open->Forget();
  return 1;
}

int16_t CWordMLImporter::CloseRunFields(xmlNode* run) {
  return CloseItemField(&fMarks.fField, run) && CloseItemField(&fMarks.fLink, run) ? 1 : 0;
}

int16_t CWordMLImporter::ReadRunItems(xmlNode* run) {
  Form* form = &paramBlock->form;
  const bool again = fRunText.fRunGoesOn && fRunText.fTextRun == run;
  fRunText.fRunGoesOn = 0;
  GrowingText own;
  if (!again) {
    fRunText.fTextPending = 0;
    fMarks.fLink.fEndOwed = fMarks.fField.fEndOwed = 0;
    FreeAndNull(&fRunText.fTextCollected, __LINE__, kUnit);
    fRunText.fTextCollectedLength = 0;
    fRunText.fTextOffset = 0;
    fRunText.fRunNext = nullptr;
    // A simple field inside a link opens after the link's field.
    if (OpenItemField(&fMarks.fLink, run) || OpenItemField(&fMarks.fField, run)) {
      // The run itself follows the field's opening.
      fRunText.fRunGoesOn = 0;
      return 0;
    }
    if (!ReadRunContext(run)) return CloseRunFields(run);
    // The later chunks of the run: its formats and context, without the
    // qualifier of the first chunk.
    CopyForm(&fRunText.fTextForm, form);
    fRunText.fTextForm.txtData = 0;
    xmlNode* holder = EnclosingElement(run, "fldSimple");
    if (holder && !(holder == fMarks.fField.fElement && fMarks.fField.fStep == 3) && !IsMarkNode(run)) {
      // A field run's whole text goes with its first run.
      CollectOwnText(holder->children, &own, paramBlock->storyKind == kCommentStory, 0);
    } else {
      fRunText.fRunNext = ReadRunContent(run->children, &own);
    }
  } else if (fMarks.fField.fEndOwed || fMarks.fLink.fEndOwed) {
    // The fields' ends, with the run's own formats.
    fMarks.fField.fEndOwed = fMarks.fLink.fEndOwed = 0;
    return CloseRunFields(run);
  } else {
    CopyForm(form, &fRunText.fTextForm);
    if (!fRunText.fTextPending) {
      fRunText.fTextOffset = 0;
      FreeAndNull(&fRunText.fTextCollected, __LINE__, kUnit);
      fRunText.fTextCollectedLength = 0;
      fRunText.fRunNext = ReadRunContent(fRunText.fRunNext, &own);
    }
  }
  for (;;) {
    if (!fRunText.fTextPending) {
      fRunText.fTextCollectedLength = own.Length();
      fRunText.fTextCollected = own.Release();
      if (fRunText.fTextCollected)
        MarkSymbolFontsOfText(fRunText.fTextCollected, fRunText.fTextCollectedLength);
    }
    // The piece's text, as far as the chunk holds it.
    int16_t complete = 1;
    if (fRunText.fTextCollected && size_t(fRunText.fTextOffset) < fRunText.fTextCollectedLength) {
      fRunText.fTextOffset += AppendText(fRunText.fTextCollected + fRunText.fTextOffset,
                                         int32_t(fRunText.fTextCollectedLength) - fRunText.fTextOffset,
                                         kEndReserve, 0, &complete);
    }
    fRunText.fTextPending = complete ? 0 : 1;
    if (complete) {
      FreeAndNull(&fRunText.fTextCollected, __LINE__, kUnit);
      fRunText.fTextCollectedLength = 0;
    }
    if (!fRunText.fTextPending && !fRunText.fRunNext) return CloseRunFields(run);
    if (fChunk.fItemCount > 0) {
      fRunText.fRunGoesOn = 1;
      fRunText.fTextRun = run;
      return 0;
    }
    // Nothing came of the piece (a malformed text): the next one takes its chunk.
    fRunText.fTextPending = 0;
    fRunText.fTextOffset = 0;
    fRunText.fRunNext = ReadRunContent(fRunText.fRunNext, &own);
  }
}
