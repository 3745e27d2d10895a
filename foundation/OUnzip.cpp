// Reading members of a zip archive.
#include "foundation/OUnzip.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "platform/kernel.h"

static const char kUnit[] = "OUnzip";

namespace {

// The longest member name minizip looks up, plus one.
constexpr size_t kNameLimit = 256;

// Whether the member's name ends with ".xml" or ".rels", ASCII case ignored.
bool IsMarkupName(const char* name) {
  size_t n = std::strlen(name);
  for (const char* ending : {".xml", ".rels"}) {
    size_t e = std::strlen(ending);
    if (n >= e && strncasecmp(name + n - e, ending, e) == 0) return true;
  }
  return false;
}

// The sizes the directory records for every member, added up, and those of
// the markup members; stops as soon as either passes its limit. False for a
// directory that cannot be walked. Each member's place goes into positions.
bool PackageFits(unzFile archive, std::unordered_map<std::string, CUnzipper::MemberPlace>* positions) {
  uint64_t total = 0, markup = 0;
  int status = unzGoToFirstFile(archive);
  while (status == UNZ_OK) {
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    name[sizeof name - 1] = 0;
    unz64_file_pos position;
    if (unzGetFilePos64(archive, &position) != UNZ_OK) return false;
    positions->emplace(name, CUnzipper::MemberPlace{position, info.uncompressed_size});
    if (info.uncompressed_size > kMaxPackageSize - total) return false;
    total += info.uncompressed_size;
    if (IsMarkupName(name)) {
      if (info.uncompressed_size > kMaxMarkupSize - markup) return false;
      markup += info.uncompressed_size;
    }
    status = unzGoToNextFile(archive);
  }
  return status == UNZ_END_OF_LIST_OF_FILE;
}

// The archive's reading over the bytes of a package read whole: the opaque
// value and the stream are a cursor over the held bytes.
using HeldCursor = CMemberPieces::Cursor;

voidpf OpenHeld(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  auto* held = static_cast<HeldCursor*>(opaque);
  held->at = 0;
  return held;
}

uLong ReadHeld(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* held = static_cast<HeldCursor*>(stream);
  uint64_t length = held->bytes->size();
  uLong taken = held->at >= length ? 0 : uLong(std::min<uint64_t>(size, length - held->at));
  if (taken) std::memcpy(buffer, held->bytes->data() + held->at, taken);
  held->at += taken;
  return taken;
}

uLong WriteHeld(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellHeld(voidpf, voidpf stream) { return static_cast<HeldCursor*>(stream)->at; }

long SeekHeld(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* held = static_cast<HeldCursor*>(stream);
  uint64_t length = held->bytes->size();
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                  : origin == ZLIB_FILEFUNC_SEEK_CUR ? held->at
                  : origin == ZLIB_FILEFUNC_SEEK_END ? length
                                                     : UINT64_MAX;
  if (base == UINT64_MAX || offset > length || base > length - offset) return -1;
  held->at = base + offset;
  return 0;
}

int CloseHeld(voidpf, voidpf) { return 0; }
int ErrorHeld(voidpf, voidpf) { return 0; }

// An archive over the held bytes when there are any, else over the file.
unzFile OpenArchive(const char* path, HeldCursor* held) {
  if (!held->bytes->empty()) {
    zlib_filefunc64_def functions = {OpenHeld, ReadHeld,  WriteHeld, TellHeld,
                                     SeekHeld, CloseHeld, ErrorHeld, held};
    return unzOpen2_64(path, &functions);
  }
  return unzOpen64(path);
}

// The whole file when it holds at most kHeldPackageSize bytes; false to read
// it from the file.
bool ReadWhole(const char* path, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  bool read = false;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    if (size > 0 && uint64_t(size) <= kHeldPackageSize && std::fseek(file, 0, SEEK_SET) == 0) {
      try {
        bytes->resize(size_t(size));
        read = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
      } catch (const std::bad_alloc&) {
        read = false;
      }
    }
  }
  std::fclose(file);
  if (!read) bytes->clear();
  return read;
}

}  // namespace

CUnzipper::CUnzipper(const char* path, uint64_t budget) : archive(nullptr), fBudget(budget) {
  if (path) {
    ReadWhole(path, &fHeld.bytes);
    archive = OpenArchive(path, &fCursor);
  }
  if (!archive) Throw(kNoMemory, __LINE__, kUnit);
  try {
    fPath = path;
  } catch (const std::bad_alloc&) {
    unzClose(archive);
    archive = nullptr;
    Throw(kNoMemory, __LINE__, kUnit);
  }
  // A package that would take more than the limit is refused whole, before
  // any member is inflated.
  if (!PackageFits(archive, &fPositions)) {
    unzClose(archive);
    archive = nullptr;
    Throw(kNoMemory, __LINE__, kUnit);
  }
}

bool CUnzipper::HasMember(const char* name) const { return name && fPositions.count(name) > 0; }

CUnzipper::~CUnzipper() {
  for (auto& parsed : fParsed) xmlFreeDoc(parsed.second);
  fParsed.clear();
  for (CMemberPieces* reader : fReaders) reader->Detach();
  fReaders.clear();
  if (!archive) return;
  unzCloseCurrentFile(archive);
  unzClose(archive);
  archive = nullptr;
}

int16_t CUnzipper::ReadEntryPieces(const char* name,
                                   const std::function<bool(const uint8_t*, uint32_t)>& take, uint64_t* size,
                                   uint32_t pieceSize) {
  if (!archive || !name) return kInvalid;
  if (int16_t status = LookupStatus(name)) return status;
  if (pieceSize == 0 || pieceSize > kMaxPieceSize) pieceSize = kMaxPieceSize;
  uint8_t* piece = nullptr;
  bool opened = false;
  int16_t status = 0;
  try {
    uint64_t wanted = OpenMember(archive, name);
    opened = true;
    if (size) *size = wanted;
    uint32_t room = wanted < pieceSize ? uint32_t(wanted) : pieceSize;
    piece = static_cast<uint8_t*>(NewBlock(room, __LINE__, kUnit));
    ThrowIfNull(piece, __LINE__, kUnit);
    bool more = true;
    for (uint64_t done = 0; done < wanted && more;) {
      uint32_t got = InflateStep(archive, piece, room, wanted - done);
      done += got;
      more = take(piece, got);
    }
    opened = false;
    if (more) {
      // Everything was read, so minizip compares the CRC-32 here.
      ThrowIfError(unzCloseCurrentFile(archive), __LINE__, kUnit);
    } else {
      unzCloseCurrentFile(archive);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    if (opened) unzCloseCurrentFile(archive);
    status = fail.fCode;
  }
  FreeAndNull(&piece, __LINE__, kUnit);
  return status;
}

int16_t CUnzipper::LookupStatus(const char* name) const {
  if (std::strlen(name) >= kNameLimit) return UNZ_PARAMERROR;
  return fPositions.count(name) > 0 ? 0 : UNZ_END_OF_LIST_OF_FILE;
}

uint64_t CUnzipper::OpenMember(unzFile on, const char* name) {
  // Found as unzLocateFile finds it, with its codes, without walking the
  // directory again for each member; its size as the directory gave it.
  ThrowIfError(LookupStatus(name), __LINE__, kUnit);
  auto found = fPositions.find(name);
  ThrowIfError(unzGoToFilePos64(on, &found->second.position), __LINE__, kUnit);
  const uint64_t wanted = found->second.size;
  if (wanted == 0 || wanted > kMaxMemberSize) Throw(kInvalid, __LINE__, kUnit);
  if (wanted > fBudget - fInflated) {
    fSpent = true;
    Throw(kInvalid, __LINE__, kUnit);
  }
  ThrowIfError(unzOpenCurrentFile(on), __LINE__, kUnit);
  return wanted;
}

uint32_t CUnzipper::InflateStep(unzFile on, uint8_t* piece, uint32_t room, uint64_t left) {
  uint32_t step = left < room ? uint32_t(left) : room;
  int got = unzReadCurrentFile(on, piece, step);
  // A member that ends before its recorded size, or a damaged one.
  if (got <= 0) Throw(kInvalid, __LINE__, kUnit);
  fInflated += uint32_t(got);
  return uint32_t(got);
}

uint64_t CUnzipper::MemberSize(const char* name) {
  if (!archive || !name) return 0;
  auto found = fPositions.find(name);
  return found == fPositions.end() ? 0 : found->second.size;
}

int16_t CUnzipper::OpenPieces(const char* name, CMemberPieces** reader) {
  *reader = nullptr;
  if (!archive || !name) return kInvalid;
  if (int16_t status = LookupStatus(name)) return status;
  CMemberPieces* pieces = nullptr;
  try {
    pieces = new CMemberPieces();
    pieces->fOwner = this;
    pieces->fCursor.bytes = &fHeld.bytes;
    pieces->fArchive = OpenArchive(fPath.c_str(), &pieces->fCursor);
    if (!pieces->fArchive) Throw(kNoMemory, __LINE__, kUnit);
    pieces->fSize = OpenMember(pieces->fArchive, name);
    pieces->fRoom = pieces->fSize < kMaxPieceSize ? uint32_t(pieces->fSize) : kMaxPieceSize;
    pieces->fPiece = static_cast<uint8_t*>(NewBlock(pieces->fRoom, __LINE__, kUnit));
    ThrowIfNull(pieces->fPiece, __LINE__, kUnit);
    try {
      fReaders.push_back(pieces);
    } catch (const std::bad_alloc&) {
      Throw(kNoMemory, __LINE__, kUnit);
    }
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    Dispose(&pieces);
    return fail.fCode;
  }
  *reader = pieces;
  return 0;
}

CMemberPieces::~CMemberPieces() {
  if (fOwner) {
    std::vector<CMemberPieces*>& readers = fOwner->fReaders;
    readers.erase(std::remove(readers.begin(), readers.end(), this), readers.end());
  }
  Detach();
  FreeAndNull(&fPiece, __LINE__, kUnit);
}

void CMemberPieces::Detach() {
  fOwner = nullptr;
  if (!fArchive) return;
  if (fStatus == 0) fStatus = kInvalid;
  unzCloseCurrentFile(fArchive);
  unzClose(fArchive);
  fArchive = nullptr;
}

int16_t CMemberPieces::Next(const uint8_t** piece, uint32_t* length) {
  *piece = nullptr;
  *length = 0;
  if (fStatus != 0) return fStatus;
  if (!fArchive) return 0;
  try {
    if (fDone < fSize) {
      uint32_t got = fOwner->InflateStep(fArchive, fPiece, fRoom, fSize - fDone);
      fDone += got;
      *piece = fPiece;
      *length = got;
      return 0;
    }
    // Everything was read, so minizip compares the CRC-32 here.
    int closed = unzCloseCurrentFile(fArchive);
    unzClose(fArchive);
    fArchive = nullptr;
    ThrowIfError(closed, __LINE__, kUnit);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    fStatus = fail.fCode;
    *piece = nullptr;
    *length = 0;
  }
  return fStatus;
}

int16_t CUnzipper::ReadEntry(const char* name, void** buffer, uint32_t* size) {
  *buffer = nullptr;
  *size = 0;
  if (!archive || !name) return kInvalid;
  if (int16_t status = LookupStatus(name)) return status;
  uint8_t* block = nullptr;
  uint32_t filled = 0;
  bool opened = false;
  try {
    const uint64_t wanted = OpenMember(archive, name);
    opened = true;
    // The recorded size, held to kMaxMemberSize, decides the block. A member
    // of one piece is inflated into it straight; a larger one a piece at a
    // time, its block taken after the first piece, as ReadEntryPieces reads it.
    const uint32_t room = wanted < kMaxPieceSize ? uint32_t(wanted) : kMaxPieceSize;
    uint8_t* piece = nullptr;
    ScopeExit releasePiece([&] { FreeAndNull(&piece, __LINE__, kUnit); });
    if (wanted > kMaxPieceSize) {
      piece = static_cast<uint8_t*>(NewBlock(room, __LINE__, kUnit));
      ThrowIfNull(piece, __LINE__, kUnit);
    } else {
      block = static_cast<uint8_t*>(NewBlock(wanted, __LINE__, kUnit));
      ThrowIfNull(block, __LINE__, kUnit);
    }
    while (filled < wanted) {
      const uint32_t got = InflateStep(archive, piece ? piece : block + filled, room, wanted - filled);
      if (piece) {
        if (!block) block = static_cast<uint8_t*>(NewBlock(wanted, __LINE__, kUnit));
        ThrowIfNull(block, __LINE__, kUnit);
        std::memcpy(block + filled, piece, got);
      }
      filled += got;
    }
    opened = false;
    // Everything was read, so minizip compares the CRC-32 here.
    ThrowIfError(unzCloseCurrentFile(archive), __LINE__, kUnit);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    if (opened) unzCloseCurrentFile(archive);
    FreeAndNull(&block, __LINE__, kUnit);
    return fail.fCode;
  }
  *buffer = block;
  *size = filled;
  return 0;
}

void CUnzipper::KeepParsed(const char* name, xmlDocPtr document) {
  if (!document) return;
  try {
    for (auto& parsed : fParsed)
      if (parsed.first == name) {
        xmlFreeDoc(parsed.second);
        parsed.second = document;
        return;
      }
    fParsed.emplace_back(name, document);
  } catch (const std::bad_alloc&) {
    // Not kept: the next reader parses the member again.
    xmlFreeDoc(document);
  }
}

xmlDocPtr CUnzipper::TakeParsed(const char* name) {
  if (!name) return nullptr;
  for (auto at = fParsed.begin(); at != fParsed.end(); ++at) {
    if (at->first != name) continue;
    xmlDocPtr document = at->second;
    fParsed.erase(at);
    const uint64_t recorded = MemberSize(name);
    if (recorded > fBudget - fInflated) {
      xmlFreeDoc(document);
      return nullptr;
    }
    fInflated += recorded;
    return document;
  }
  return nullptr;
}

// --- CKeptPackage.

CKeptPackage gKeptPackage;

CKeptPackage::~CKeptPackage() { Forget(); }

bool CKeptPackage::Keep(CUnzipper* package) {
  Forget();
  if (!package || !package->archive || package->fHeld.bytes.empty() || !package->fReaders.empty())
    return false;
  fPackage = package;
  return true;
}

namespace {

// Whether the open file holds the bytes, read whole through it; a short
// read, which leaves the file short of its end, never matches.
bool HoldsBytes(CFile* source, const std::vector<uint8_t>& bytes) {
  uint32_t size = 0;
  if (source->GetSize(&size) != 0 || size != bytes.size()) return false;
  try {
    std::vector<uint8_t> now(bytes.size());
    uint32_t at = 0;
    return source->Read(now.data(), size, FILE_BEGIN, 0) == 0 && source->Tell(&at) == 0 && at == size &&
           now == bytes;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

CUnzipper* CKeptPackage::Take(const char* path, CFile* source) {
  CUnzipper* package = nullptr;
  std::vector<uint8_t> now;
  if (fPackage && path && fPackage->fPath == path &&
      (source ? HoldsBytes(source, fPackage->fHeld.bytes)
              : ReadWhole(path, &now) && now == fPackage->fHeld.bytes)) {
    package = fPackage;
    fPackage = nullptr;
    package->fInflated = 0;
    package->fSpent = false;
  }
  Forget();
  return package;
}

void CKeptPackage::Forget() { Dispose(&fPackage); }
