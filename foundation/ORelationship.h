// CRelationshipsTable: the open .docx package, the relationships of the part
// being read and the base directory that relationship targets resolve
// against; parts come out as bytes or as parsed XML trees.
//
// Targets: a target beginning with '/' starts at the package root, any other
// starts at the base directory; "." and ".." segments are resolved. A target
// that climbs out of the package, whose path does not fit a member name, or
// that is marked External is never read as a part. Parts are parsed without
// network access and without loading DTDs or substituting entities, a part
// that declares entities does not parse (RefuseEntityDeclarations), and their
// markup-compatibility alternatives are resolved (ResolveAlternateContent).
//
// A target names a member as it is written or, when no member has that name,
// with its percent-encoded bytes decoded, as the package format writes part
// names in targets.
//
// The main part is the target of the first of the package's officeDocument
// relationships ("_rels/.rels") that names a member, "word/document.xml"
// when there is none; the parts it uses are found through its own
// relationships by their type.
//
// Parts are parsed quietly: one that does not parse shows nothing and is a
// failure of its own reader; it is written to the log when there is one.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <functional>

#include "foundation/OArray.h"
#include "foundation/OUnzip.h"

class CFile;

// The longest member path: minizip refuses names of 256 characters or more.
constexpr int kMemberPathMax = 255;

class CRelationship : public CBase {
 public:
  // Takes ownership of the heap texts (type may be null).
  CRelationship(char* id, char* target, int16_t internal, char* type = nullptr);
  ~CRelationship() override;
  CRelationship(const CRelationship&) = delete;
  CRelationship& operator=(const CRelationship&) = delete;

  char* Id;
  char* Target;
  int16_t internal;  // 1 inside the package, 0 for TargetMode "External"
  char* Type;        // the relationship's type URI, or null
};

class CRelationshipsTable : public CArray {
 public:
  // No package, no relationships, an empty base directory.
  CRelationshipsTable();
  ~CRelationshipsTable() override;
  CRelationshipsTable(const CRelationshipsTable&) = delete;
  CRelationshipsTable& operator=(const CRelationshipsTable&) = delete;

  // Deletes every relationship and empties the array.
  void RemoveAll() override;
  // 1 when appended; 0 when its Id is there already (the caller keeps it).
  virtual int16_t AddRelationship(CRelationship* relationship);
  // The first relationship with that Id, case ignored; null when none.
  virtual CRelationship* FindById(const char* id);
  // Closes the package and deletes every relationship.
  virtual int16_t Close();
  // Closes any open package; with a path opens that package (CUnzipper's
  // failure passed on when it cannot be) with the base directory
  // "directory/" (the package root for an empty or null directory). The
  // relationships stay. source: the file at path open for reading, through
  // which a kept package is compared with the file (CKeptPackage::Take).
  virtual int16_t Open(const char* path, const char* directory, CFile* source = nullptr);
  // Replaces the relationships with those of "BASE_rels/PART.rels"; a missing,
  // unreadable or malformed relationship part leaves the table empty.
  // Exhausted memory is raised.
  virtual void LoadRelationships(const char* partName);
  // 1 when the Id is known, with *internal and *target set; else 0, outputs untouched.
  virtual int16_t GetTarget(const char* id, int16_t* internal, char** target);
  // 1 when the Id is known and its part was read (the caller frees the
  // buffer); the flag and target are set whenever the Id is known. A part
  // that could not be read for want of memory raises kNoMemory.
  virtual int16_t ReadTarget(const char* id, int16_t* internal, char** target, void** buffer, uint32_t* size);
  // As ReadTarget, the part handed to take in pieces as
  // CUnzipper::ReadEntryPieces hands them, *size being the member's recorded
  // size before the first piece: 1 when it was read to its end.
  int16_t ReadTargetPieces(const char* id, const std::function<bool(const uint8_t*, uint32_t)>& take,
                           uint64_t* size);
  // 1 when the Id is known and its part parsed (the caller frees the document).
  virtual int16_t ParseTarget(const char* id, int16_t* internal, char** target, xmlDocPtr* document,
                              xmlNodePtr* root);
  // The member read whole (not zero-terminated, the caller frees it): 0 or
  // the failure's code, kInvalid without a package.
  virtual int16_t ReadPart(const char* path, void** buffer, uint32_t* size);
  // The member parsed, without a message: 0 or the failure's code
  // (kSilentAbort after a fatal parse error, kNoMemory for a document without
  // a root); the caller frees the document with xmlFreeDoc. A member that is
  // there but cannot be read or parsed is written to the log. A tree kept
  // with the package for the member is handed over instead.
  virtual int16_t ParsePart(const char* path, xmlDocPtr* document, xmlNodePtr* root);
  // Whether the member's first element is prefix:name as IsElement matches
  // it: 0 when it is, kFileInaccessible when it is another, else the failure's
  // code (kInvalid without a package, the member's read failure, kSilentAbort
  // for markup that breaks before its first element or has none, as
  // ParsePart gives it). The member is inflated and parsed only up to that element,
  // without a message, and no tree of the rest is built.
  int16_t CheckPartRoot(const char* path, const char* prefix, const char* name);
  // The member opened for reading in pieces (CUnzipper::OpenPieces): 0 with
  // *reader, the caller's, else the failure's code (kInvalid without a
  // package), written to the log unless the member is absent.
  int16_t OpenPartPieces(const char* path, CMemberPieces** reader);
  // Writes the failure of the member to the log, when there is one, as
  // ParsePart writes it.
  void LogPartFailure(const char* path, int16_t code, const char* message);
  // Writes to the log, when there is one, that the story of that kind
  // ("footnote", "endnote", "comment") and id in the member is named by no
  // reference, and so left out.
  void LogUnnamedStory(const char* kind, const char* id, const char* path);

  // The member path of an internal target into path (kMemberPathMax + 1
  // bytes): 1, or 0 when it is empty, climbs out of the package or does not fit.
  int16_t ResolveTarget(const char* target, char* path);
  // As ResolveTarget, for a target that names a member of the open package,
  // as written or decoded; 0 when it names none.
  int16_t ResolveMember(const char* target, char* path);
  // As ResolveMember, for the internal target of the Id: 0 for an Id that
  // is unknown or external, or whose target names no member.
  int16_t TargetMember(const char* id, char* path);

  // The first internal relationship of an office-document type whose last
  // segment is kind ("styles", "footnotes", ...), in its transitional or
  // strict form; null when none.
  CRelationship* FindByType(const char* kind);
  // The main part's member path into path (kMemberPathMax + 1 bytes), read
  // from the package relationships: 1 when a usable officeDocument
  // relationship names it (the first that names a member, else the first),
  // 0 when path is "word/document.xml" for want of one. The table's
  // relationships and base directory stay. keep: the parsed package
  // relationships stay with the package (CUnzipper::KeepParsed), for the
  // next reader that looks for the main part.
  int16_t FindMainPart(char* path, bool keep = false);

  CUnzipper* package;
  char baseDirectory[512];
  CFile* log;  // the batch log while a file is imported, or null; not owned

 private:
  CNameIndex ids;  // the positions of the relationships by Id
};

// The program's package object, made at start-up with no package open.
extern CRelationshipsTable* gRelationshipsTable;
