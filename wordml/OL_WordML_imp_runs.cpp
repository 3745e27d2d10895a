// What one run-level node adds to its chunk: the context of the run (an
// enclosing simple field or hyperlink, an insertion or deletion, a bookmark or
// comment-range mark, a Word 2003 annotation), its content (control
// characters, note and comment references, symbols, pictures, field
// characters) and its own text, which may go on over several chunks.
//
// Every unit goes through one bounded append that keeps the chunk within what
// its copy-out can deliver (32767 units, 16383 for the right-to-left languages
// whose copy-out marks may double it), with room kept for the paragraph end.
#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "foundation/ORelationship.h"
#include "foundation/OUnicode.h"
#include "foundation/OXml.h"
#include "model/OEngineTables.h"
#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OStory.h"
#include "wordml/OL_WordML_imp.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

constexpr int32_t kRevisionBit = 34;
constexpr int32_t kFieldTypeBit = 35;

// The longest w:instrText that is kept, in bytes.
constexpr size_t kInstructionTextMax = 10239;

// What follows a text in its chunk and must still fit: the paragraph end.
constexpr int32_t kEndReserve = 1;
// After a field instruction: '{' and the paragraph end.
constexpr int32_t kInstructionReserve = 2;
// After a hyperlink's target or anchor: its closing quote, '{' and the end.
constexpr int32_t kQuotedReserve = 3;

// Annotation kinds of AnnotationTypeKeywords.
constexpr int32_t kAnnotationDeletion = 1;
constexpr int32_t kAnnotationInsertion = 2;
constexpr int32_t kAnnotationFormatting = 3;
constexpr int32_t kAnnotationComment = 5;
constexpr int32_t kAnnotationBookmarkStart = 0x50;
constexpr int32_t kAnnotationBookmarkEnd = 0x51;

int32_t AnnotationKind(xmlNode* node) {
  int16_t found = 0;
  char* type = GetStringAttr(node, "type", &found);
  return type ? AnnotationTypeKeywords(type) : -1;
}

bool IsRevisionKind(int32_t kind) {
  return kind == kAnnotationDeletion || kind == kAnnotationInsertion || kind == kAnnotationFormatting ||
         kind == kAnnotationComment;
}

// The w:NAME around the run, else the move of that kind (w:MOVENAME) around it.
xmlNode* RevisionAncestor(xmlNode* run, const char* name, const char* moveName) {
  xmlNode* found = FindAncestor(run, "w", name, 0);
  return found ? found : FindAncestor(run, "w", moveName, 0);
}

// A heap text that grows by what is appended.
class GrowingText {
 public:
  GrowingText() = default;
  ~GrowingText() { FreeAndNull(&fText, __LINE__, kUnit); }
  GrowingText(const GrowingText&) = delete;
  GrowingText& operator=(const GrowingText&) = delete;

  void Append(const char* piece, size_t length) {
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
  const char* Text() const { return fText ? fText : ""; }
  size_t Length() const { return fLength; }
  // Hands the heap text (null when nothing was appended) to the caller.
  char* Release() {
    char* text = fText;
    fText = nullptr;
    fLength = fCapacity = 0;
    return text;
  }

 private:
  char* fText = nullptr;
  size_t fLength = 0;
  size_t fCapacity = 0;
};

// The elements whose text is not the run's: text boxes and the pictures that
// hold them, and the guide text of a ruby (its base text is the run's). (The
// package reader has replaced every alternative content by the branch it
// selects.)
bool IsForeignText(const xmlNode* node) {
  return IsElement(node, "w", "txbxContent") || IsElement(node, "w", "pict") ||
         IsElement(node, "w", "drawing") || IsElement(node, "w", "object") || IsElement(node, "w", "rt");
}

// The text of every w:t and w:delText below the siblings from node on, with
// the items of the hyphens between them, in document order; the white space
// between elements is not text.
void CollectOwnText(xmlNode* node, GrowingText* text) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (IsElement(node, "w", "noBreakHyphen") || IsElement(node, "w", "softHyphen")) {
      const char item =
          char(IsElement(node, "w", "softHyphen") ? kOptionalHyphenItem : kNonBreakingHyphenItem);
      text->Append(&item, 1);
      continue;
    }
    if (IsElement(node, "w", "t") || IsElement(node, "w", "delText")) {
      for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) continue;
        if (child->content) {
          const char* piece = reinterpret_cast<const char*>(child->content);
          text->Append(piece, std::strlen(piece));
        }
      }
      continue;
    }
    if (IsForeignText(node)) continue;
    CollectOwnText(node->children, text);
  }
}

}  // namespace

// --- The bounded append.

int32_t CWordMLImporter::ChunkLimit() {
  int16_t language = paramBlock ? GetHintLanguage(&paramBlock->form) : 0;
  return language == kArabicLanguage || language == kHebrewLanguage ? kRightToLeftChunkUnits : kChunkUnits;
}

int32_t CWordMLImporter::ItemRoom(int32_t reserve) {
  int32_t room = ChunkLimit() - reserve - fItemCount;
  return room > 0 ? room : 0;
}

int16_t CWordMLImporter::AppendItem(UniChar unit) {
  if (!fItems || fItemCount >= ChunkLimit()) return 0;
  fItems[fItemCount++] = unit;
  return 1;
}

int32_t CWordMLImporter::AppendText(const char* text, int32_t length, int32_t reserve, int16_t quoted,
                                    int16_t* complete) {
  *complete = 1;
  if (!text || length <= 0 || !fItems) return 0;
  if (!quoted) {
    int32_t room = ItemRoom(reserve) * int32_t(sizeof(UniChar));
    int32_t read = length;
    int32_t status = Utf8ToUtf16(fItems + fItemCount, &room, text, &read);
    fItemCount += room / int32_t(sizeof(UniChar));
    // A malformed sequence ends the text there.
    if (status != -2 && read < length) *complete = 0;
    return read;
  }
  // A quoted text goes one character at a time, each with its escape whole:
  // '"' and '\' behind a '\', and '{' (which ends an instruction) as %7B.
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
    } else if (units[0] == '{') {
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
    for (int32_t i = 0; i < n; i++) fItems[fItemCount++] = escaped[i];
    done += step;
  }
  return done;
}

// --- Run-level operations.

int16_t CWordMLImporter::BelongsToStory(xmlNode* node) {
  if (paramBlock->storyKind != kMainStory) return 1;
  if (FindAncestor(node, "w", "hdr", 0) || FindAncestor(node, "w", "ftr", 0)) return 0;
  return 1;
}

int16_t CWordMLImporter::ReadRunContext(xmlNode* run) {
  Form* form = &paramBlock->form;
  int16_t result = 1;
  int16_t found = 0;
  int16_t complete = 1;

  xmlNode* field = FindAncestor(run, "w", "fldSimple", 0);
  if (!field) {
    fSimpleField = nullptr;
  } else if (field == fSimpleField) {
    result = 0;
  } else {
    char* instruction = GetStringAttr(field, "instr", &found);
    if (instruction) {
      AppendText(instruction, int32_t(std::strlen(instruction)), kInstructionReserve, 0, &complete);
      AppendItem(kFieldInstructionEnd);
      form->txtData = kFieldRun;
      form->fieldType = 1;
      SetParam(form, kFieldTypeBit);
    }
    ReadFieldCharacter(field);
    fSimpleField = field;
  }

  // A move is a deletion where its text was and an insertion where it went.
  if (xmlNode* deletion = RevisionAncestor(run, "del", "moveFrom")) {
    ReadRevision(deletion, &form->revision, 1);
    SetParam(form, kRevisionBit);
  }
  if (xmlNode* insertion = RevisionAncestor(run, "ins", "moveTo")) {
    ReadRevision(insertion, &form->revision, 2);
    SetParam(form, kRevisionBit);
  }

  xmlNode* link = FindAncestor(run, "w", "hyperlink", 0);
  if (!link) {
    fHyperlink = nullptr;
  } else if (!fHyperlink) {
    static const char kHyperlink[] = "HYPERLINK ";
    AppendText(kHyperlink, int32_t(sizeof kHyperlink - 1), kQuotedReserve, 0, &complete);
    char* id = GetStringAttr(link, "id", &found);
    int16_t internal = 0;
    char* target = nullptr;
    if (id && gRelationshipsTable && gRelationshipsTable->GetTarget(id, &internal, &target) == 1 && target) {
      AppendItem('"');
      AppendText(target, int32_t(std::strlen(target)), kQuotedReserve, 1, &complete);
      AppendItem('"');
    }
    char* anchor = GetStringAttr(link, "anchor", &found);
    if (anchor) {
      static const char kAnchor[] = "\\l \"";
      if (ItemRoom(kQuotedReserve) >= int32_t(sizeof kAnchor - 1)) {
        AppendText(kAnchor, int32_t(sizeof kAnchor - 1), kQuotedReserve, 0, &complete);
        AppendText(anchor, int32_t(std::strlen(anchor)), kQuotedReserve, 1, &complete);
        AppendItem('"');
      }
    }
    AppendItem(kFieldInstructionEnd);
    form->txtData = kFieldRun;
    fHyperlink = link;
    result = 1;
  }

  if (IsElement(run, "aml", "annotation") && GetStringAttr(run, "type", &found)) {
    int32_t kind = AnnotationKind(run);
    if (IsRevisionKind(kind)) {
      ReadRevision(run, &form->revision, -1);
      SetParam(form, kRevisionBit);
    } else if (kind == kAnnotationBookmarkStart) {
      char* name = GetStringAttr(run, "name", &found);
      if (name) {
        AppendText(name, int32_t(std::strlen(name)), kEndReserve, 0, &complete);
        form->txtData = kBookmarkStart;
        result = 0;
      }
    } else if (kind == kAnnotationBookmarkEnd) {
      AppendItem(UniChar(kBookmarkEnd));
      form->txtData = kBookmarkEnd;
      result = 0;
    }
  } else if (IsElement(run, "w", "bookmarkStart")) {
    char* name = GetStringAttr(run, "name", &found);
    if (!FindAncestor(run, "w", "hyperlink", 0) && name) {
      AppendText(name, int32_t(std::strlen(name)), kEndReserve, 0, &complete);
      form->txtData = kBookmarkStart;
      result = 0;
    }
  } else if (IsElement(run, "w", "bookmarkEnd")) {
    if (!FindAncestor(run, "w", "hyperlink", 0)) {
      AppendItem(UniChar(kBookmarkEnd));
      form->txtData = kBookmarkEnd;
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
  } else if (FindAncestor(run, "aml", "content", 0)) {
    xmlNode* annotation = FindAncestor(run, "aml", "annotation", 0);
    if (annotation && AnnotationKind(annotation) == kAnnotationComment) {
      ReadRevision(annotation, &form->revision, -1);
      SetParam(form, kRevisionBit);
    }
  }
  return result;
}

char* CWordMLImporter::ReadRunContent(xmlNode* run, int16_t* takeText) {
  Form* form = &paramBlock->form;
  *takeText = 1;
  char* result = nullptr;
  int16_t found = 0;
  auto control = [&](char c) {
    fControl[0] = c;
    fControl[1] = 0;
    result = fControl;
  };
  for (xmlNode* child = run ? run->children : nullptr; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (IsElement(child, "w", "br")) {
      char* type = GetStringAttr(child, "type", &found);
      if (!type)
        control(char(kLineBreakItem));
      else if (CompareNames(type, "page") == 0)
        control(char(kPageBreakItem));
      else if (CompareNames(type, "column") == 0)
        control(char(kColumnBreakItem));
      else if (CompareNames(type, "text-wrapping") == 0)
        control(char(kLineBreakItem));
    } else if (IsElement(child, "w", "instrText")) {
      xmlChar* content = xmlNodeGetContent(child);
      size_t length = content ? std::strlen(reinterpret_cast<char*>(content)) : 0;
      if (length >= 1 && length <= kInstructionTextMax && int64_t(length) < BlockSize(fControl)) {
        std::memcpy(fControl, content, length + 1);
        result = fControl;
      }
      if (content) xmlFree(content);
      *takeText = 0;
      return result;
    } else if (IsElement(child, "w", "delInstrText")) {
      *takeText = 0;
      return result;
    } else if (IsElement(child, "w", "annotationRef")) {
      if (paramBlock->storyKind == kCommentStory) {
        AppendItem(kSpecialCharItem);
        form->txtData = kCommentMark;
        if (xmlNode* comment = FindAncestor(child, "w", "comment", 0)) {
          form->revision.author = 0;
          char* author = GetStringAttr(comment, "author", &found);
          if (author) form->revision.author = int16_t(FindAuthor(author, paramBlock));
          form->revision.date = 0;
          char* date = GetStringAttr(comment, "date", &found);
          if (!date) date = GetStringAttr(comment, "createdate", &found);
          if (date) form->revision.date = ParseDateTime(date);
        }
      } else {
        AppendItem(kCommentReferenceItem);
      }
      *takeText = 0;
      return result;
    } else if (IsElement(child, "w", "commentReference")) {
      AppendItem(kCommentReferenceItem);
      *takeText = 0;
      return result;
    } else if (IsElement(child, "w", "footnoteRef") || IsElement(child, "w", "endnoteRef")) {
      // The note's mark; text that follows it in the same run is the note's
      // own and stays with it.
      AppendItem(IsElement(child, "w", "footnoteRef") ? kFootnoteMarkItem : kEndnoteMarkItem);
    } else if (IsElement(child, "w", "footnote") || IsElement(child, "w", "footnoteReference")) {
      AppendItem(kFootnoteReferenceItem);
      if (GetBoolAttr(child, "suppressRef", &found)) form->txtData = kSuppressReferenceMark;
      *takeText = 0;
      return result;
    } else if (IsElement(child, "w", "endnote") || IsElement(child, "w", "endnoteReference")) {
      AppendItem(kEndnoteReferenceItem);
      *takeText = 0;
      return result;
    } else if (IsElement(child, "w", "sym")) {
      char* font = GetStringAttr(child, "font", &found);
      if (font) {
        char name[kStringAttrMax + 1];
        std::strcpy(name, font);
        form->txtHint = 2;
        form->txtFontHAnsi = int16_t(GetFontIndex(name));
      }
      // A symbol without "char" gives no item.
      char* code = GetStringAttr(child, "char", &found);
      if (code) AppendItem(UniChar(ParseInt(code, 4, 1)));
      *takeText = 0;
      return result;
    } else if (IsElement(child, "w", "cr")) {
      control(char(kParagraphEndItem));
    } else if (IsElement(child, "w", "tab") || IsElement(child, "w", "ptab")) {
      control(char(kTabItem));
    } else if (IsElement(child, "w", "pict") || IsElement(child, "w", "drawing") ||
               IsElement(child, "w", "object")) {
      ReadRunPicture(child);
      *takeText = 0;
      return result;
    } else if (IsElement(child, "w", "fldChar")) {
      char* type = GetStringAttr(child, "fldCharType", &found);
      if (!type) continue;
      if (CompareNames(type, "begin") == 0) {
        form->fieldType = 2;
        SetParam(form, kFieldTypeBit);
        ReadFieldCharacter(child);
        ReadFormFieldData(child);
        control(char(kFieldBeginItem));
      } else if (CompareNames(type, "separate") == 0) {
        control(char(kFieldSeparatorItem));
      } else if (CompareNames(type, "end") == 0) {
        control(char(kFieldEndItem));
      } else {
        continue;
      }
      *takeText = 0;
      return result;
    } else if (IsElement(child, "aml", "annotation")) {
      if (AnnotationKind(child) == kAnnotationComment) {
        ReadRevision(child, &form->revision, -1);
        SetParam(form, kRevisionBit);
      }
    }
  }
  return result;
}

void CWordMLImporter::ReadRunPicture(xmlNode* element) {
  char* id = nullptr;
  FindShapeId(element, &id);
  if (!id) return;
  CPicture* picture = fPictures ? fPictures->FindPicture(id) : nullptr;
  FreeAndNull(&id, __LINE__, kUnit);
  if (!picture) return;
  if (!AppendItem(kPictureItem)) return;
  paramBlock->form.picRect = *picture->GetRect();
  paramBlock->form.picData = picture;
}

// --- The run's text in the chunk.

int16_t CWordMLImporter::ReadRunItems(xmlNode* run) {
  Form* form = &paramBlock->form;
  const char* control = nullptr;
  int16_t takeText = 0;
  int32_t offset = 0;
  bool resuming = fTextPending && fTextRun == run;
  fTextPending = 0;
  if (resuming) {
    // The rest of a run's text: the same formats without the qualifier of the
    // first piece, whose items went with it.
    CopyForm(form, &fTextForm);
    form->txtData = 0;
    control = fTextControl ? fControl : nullptr;
    takeText = fTextOwn;
    offset = fTextOffset;
  } else {
    if (!ReadRunContext(run)) return 1;
    control = ReadRunContent(run, &takeText);
  }

  // The own text is collected once a run: the chunks that resume it take it
  // from where the first one kept it.
  GrowingText own;
  if (!resuming) {
    FreeAndNull(&fTextCollected, __LINE__, kUnit);
    fTextCollectedLength = 0;
    if (takeText) {
      xmlNode* holder = FindAncestor(run, "w", "fldSimple", 0);
      CollectOwnText(holder ? holder->children : run->children, &own);
    }
  }
  const char* ownText = resuming ? fTextCollected : own.Text();
  const size_t ownLength = resuming ? fTextCollectedLength : own.Length();
  // The control text, then the own text, as one sequence of bytes.
  int32_t controlLength = control ? int32_t(std::strlen(control)) : 0;
  int16_t complete = 1;
  if (offset < controlLength) {
    offset += AppendText(control + offset, controlLength - offset, kEndReserve, 0, &complete);
  }
  if (complete && offset >= controlLength && ownLength > 0) {
    int32_t at = offset - controlLength;
    offset += AppendText(ownText + at, int32_t(ownLength) - at, kEndReserve, 0, &complete);
  }
  if (complete) {
    FreeAndNull(&fTextCollected, __LINE__, kUnit);
    fTextCollectedLength = 0;
    return 1;
  }
  if (!resuming) {
    fTextCollectedLength = own.Length();
    fTextCollected = own.Release();
  }
  if (!resuming) CopyForm(&fTextForm, form);
  fTextPending = 1;
  fTextRun = run;
  fTextControl = control ? 1 : 0;
  fTextOwn = takeText;
  fTextOffset = offset;
  return 0;
}
