// CUnzipper: one open zip archive (a .docx package) from which members are
// read whole into heap blocks, or in pieces. The sizes in the zip directory
// are not trusted beyond what they bound: no member is inflated past its
// recorded size, a package whose recorded sizes together pass
// kMaxPackageSize, or whose markup members' (the ".xml" and ".rels" parts,
// which are parsed into trees) pass kMaxMarkupSize, is refused when it is
// opened, a member larger than kMaxMemberSize is refused, a member that ends
// before its recorded size fails, and a CRC-32 that does not match fails.
// What the reads of one package inflate, the same member read again counted
// again, is held to a budget, kMaxPackageSize unless the opener gives one.
// A tree that one reader parsed from a member can be kept with the package
// for the next reader of that member, and is spent from the budget then; so
// can the bytes a reader made of a member (a GIF part's PNG), which each
// later reader takes as a read of the member.
#pragma once

#include <libxml/tree.h>
#include <minizip/unzip.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/OAlloc.h"
#include "foundation/OFail.h"
#include "platform/kernel.h"

class CFile;
class CUnzipper;

// One member read in pieces as the reader asks for them (CUnzipper::OpenPieces),
// through a handle on the package of its own, so that other members can be
// read meanwhile. What it inflates counts against its package's budget; a
// package closed before its reader ends it (its reads then fail, kInvalid).
class CMemberPieces : public CBase {
 public:
  ~CMemberPieces() override;
  CMemberPieces(const CMemberPieces&) = delete;
  CMemberPieces& operator=(const CMemberPieces&) = delete;

  // The next piece of at most 1 MiB, valid until the next call: 0, with
  // *length 0 once the member is read to its end (the CRC-32 then compared);
  // else the codes of CUnzipper::ReadEntry, and every later call fails too.
  int16_t Next(const uint8_t** piece, uint32_t* length);
  // The member's recorded size.
  uint64_t Size() const { return fSize; }

  // Where an archive's reading of a package stands: in its held bytes, or
  // when there are none in its file, through the package's descriptor and
  // a window of what was read from it last, so that the small reads of a
  // directory's fields cost no call each.
  struct Cursor {
    const std::vector<uint8_t>* bytes = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;
    uint64_t at = 0;
    static constexpr uint32_t kWindowSize = 16u << 10;
    uint8_t window[kWindowSize] = {};
    uint64_t windowAt = 0;     // the file offset of window[0]
    uint32_t windowCount = 0;  // the bytes of the window that were read
  };

 private:
  friend class CUnzipper;
  CMemberPieces() = default;
  // Closes the handle: the package goes.
  void Detach();

  CUnzipper* fOwner = nullptr;
  unzFile fArchive = nullptr;
  Cursor fCursor;  // over the package's held bytes, when it is held
  uint8_t* fPiece = nullptr;
  uint32_t fRoom = 0;
  uint64_t fSize = 0;
  uint64_t fDone = 0;
  int16_t fStatus = 0;
};

// The largest piece that a member is read in.
constexpr uint32_t kMaxPieceSize = 1u << 20;

// The largest member that is read into memory.
constexpr uint64_t kMaxMemberSize = uint64_t(256) << 20;
// The most that all members of one package may inflate to together, pictures
// included, and the most that its markup members may; the first is also the
// most that all reads of one package inflate. The markup of the largest
// documents people write inflates to a few MiB; the README states both.
constexpr uint64_t kMaxPackageSize = uint64_t(1) << 30;
constexpr uint64_t kMaxMarkupSize = uint64_t(64) << 20;
// The most that the bytes made from the members of one package (KeepMade)
// may come to together.
constexpr uint64_t kMaxMadeSize = uint64_t(64) << 20;

class CUnzipper : public CBase {
 public:
  // The file at path is opened once, without waiting, and every read of the
  // package goes through that descriptor, or, for a package of at most
  // kHeldPackageSize bytes, through the bytes read from it. Raises
  // kFileInaccessible when it is not a regular file that can be opened for
  // reading, is not a zip archive, or its members would inflate past
  // kMaxPackageSize together or its markup members past kMaxMarkupSize;
  // ERROR_TOO_MANY_OPEN_FILES when no descriptor is left, and kNoMemory when
  // memory is short.
  // budget: the most that the reads of the package may inflate together.
  explicit CUnzipper(const char* path, uint64_t budget = kMaxPackageSize);
  ~CUnzipper() override;
  CUnzipper(const CUnzipper&) = delete;
  CUnzipper& operator=(const CUnzipper&) = delete;

  // Reads the member of that name (case counts) into a new heap block that
  // the caller frees; it is not zero-terminated. 0, or the failure's code with
  // *buffer null and *size 0: kInvalid (22) without an archive, for an empty
  // member, one that is larger than kMaxMemberSize or that ends early;
  // kNoMemory; minizip's codes unchanged (-100 not in the archive, -102 a name
  // of 256 characters or more, -105 a CRC-32 that does not match).
  // kInvalid too for a member that would take the reads of the package past
  // their budget.
  virtual int16_t ReadEntry(const char* name, void** buffer, uint32_t* size);
  // Reads the member in pieces of at most pieceSize bytes (kMaxPieceSize for
  // 0 or more), in order, handing each to take, which answers false to stop:
  // the rest is then not inflated and the CRC-32 not compared. *size, when
  // given, is the member's recorded size before the first piece. The codes of
  // ReadEntry; a failure that take raises ends the read with its code. A
  // piece stays valid only during its call.
  int16_t ReadEntryPieces(const char* name, const std::function<bool(const uint8_t*, uint32_t)>& take,
                          uint64_t* size = nullptr, uint32_t pieceSize = kMaxPieceSize);
  // Opens the member for reading in pieces: 0 with *reader (the caller's),
  // else the codes of ReadEntry with *reader null.
  int16_t OpenPieces(const char* name, CMemberPieces** reader);
  // The member's recorded size, 0 when the archive has no such member.
  uint64_t MemberSize(const char* name);
  // Whether the archive has a member of that name (case counts).
  bool HasMember(const char* name) const;
  // Whether a read was refused because it would have taken the package past
  // its budget: the package is then taken as damaged.
  bool Spent() const { return fSpent; }
  // Counts bytes that the reader makes again from what it read once against
  // the budget, as a read of them would: false, the package then spent, when
  // they do not fit.
  bool Spend(uint64_t bytes) {
    if (bytes > fBudget - fInflated) {
      fSpent = true;
      NoteRefusal(kPastLimitReason, kUnpackedLimit);
      return false;
    }
    fInflated += bytes;
    return true;
  }
  // Whether the package was read whole into memory when it was opened.
  bool HeldWhole() const { return !fHeld.bytes.empty(); }
  // Keeps the member's parsed tree, taken over, for the next reader that
  // parses the member, in place of any kept for it; freed with the package.
  void KeepParsed(const char* name, xmlDocPtr document);
  // The tree kept for the member, handed over, or null. Its recorded size
  // counts against the budget as a read of the member does; a tree that does
  // not fit is let go, and the read that follows fails as it would have.
  xmlDocPtr TakeParsed(const char* name);
  // Keeps what a reader made of the member (the PNG of a GIF part; nothing
  // for one that makes none), taken over, for the next reader that would
  // make it again; freed with the package. False, nothing kept, for a member
  // kept already or bytes that would take what is kept past kMaxMadeSize.
  bool KeepMade(const char* name, std::vector<uint8_t> made);
  // What was kept for the member, valid while the package is open, or null.
  // The member's recorded size counts against the budget as a read of the
  // member does; null, the package then spent, when it does not fit.
  const std::vector<uint8_t>* FindMade(const char* name);

  unzFile archive;

  // Where a member's directory entry stands, and the size it records.
  struct MemberPlace {
    unz64_file_pos position;
    uint64_t size;
  };

  // The bytes of a package read whole.
  struct Held {
    std::vector<uint8_t> bytes;
  };

 private:
  friend class CMemberPieces;
  // 0 for a member that OpenMember may find, else its code: a name too long
  // (-102) or absent (-100), answered without a raise.
  int16_t LookupStatus(const char* name) const;
  // Finds the member, checks its size against the limits and the budget and
  // opens it on the archive: its recorded size, or a raise with the codes of
  // ReadEntry.
  uint64_t OpenMember(unzFile on, const char* name);
  // Inflates the next bytes of the member open on the archive into piece, at
  // most room of the left ones, and counts them against the budget: how many,
  // or a raise when the member ends before its recorded size or is damaged.
  uint32_t InflateStep(unzFile on, uint8_t* piece, uint32_t room, uint64_t left);
  friend class CKeptPackage;
  std::string fPath;
  // The package's file, open for reading while its members are read from it
  // (a package held whole has let it go).
  HANDLE fSource = INVALID_HANDLE_VALUE;
  std::vector<CMemberPieces*> fReaders;  // open, not owned
  // Where each member's directory entry stands, by name (the first of a
  // name), gathered when the package is opened.
  std::unordered_map<std::string, MemberPlace> fPositions;
  // A package of at most kHeldPackageSize bytes is read whole when it is
  // opened, and its members from these bytes; a larger one from its file.
  Held fHeld;
  CMemberPieces::Cursor fCursor{&fHeld.bytes};
  // The bytes that the reads of this package may inflate, and have so far.
  uint64_t fBudget;
  uint64_t fInflated = 0;
  bool fSpent = false;
  // Trees kept by KeepParsed, by member name.
  std::vector<std::pair<std::string, xmlDocPtr>> fParsed;
  // What KeepMade keeps, by member name, and its bytes in all.
  std::unordered_map<std::string, std::vector<uint8_t>> fMade;
  uint64_t fMadeSize = 0;
};

// The largest package read whole into memory when it is opened.
constexpr uint64_t kHeldPackageSize = 16u << 20;

// A package opened by one reader (a content check) kept for the next that
// opens the same file, so that its directory is not walked again: handed over
// only while the file holds the very bytes the package was read from, with its
// whole budget again, to the one opener that asks next. Only a package read
// whole into memory is kept. Whatever the answer, nothing stays kept after a
// Take.
class CKeptPackage {
 public:
  CKeptPackage() = default;
  ~CKeptPackage();
  CKeptPackage(const CKeptPackage&) = delete;
  CKeptPackage& operator=(const CKeptPackage&) = delete;

  // Keeps the package, taken over, in place of any kept before; false, the
  // package still the caller's, when it was not read whole into memory or
  // one of its members is being read in pieces.
  bool Keep(CUnzipper* package);
  // The package kept for the file at path, handed over, or null. With source,
  // that file open for reading, the file's bytes are read through it.
  CUnzipper* Take(const char* path, CFile* source = nullptr);
  // Lets go of whatever is kept.
  void Forget();

 private:
  CUnzipper* fPackage = nullptr;
};

// The package the last content check opened.
extern CKeptPackage gKeptPackage;
