// Reading members of a zip archive.
#include "foundation/OUnzip.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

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
// the markup members; stops as soon as either passes its limit, noting which
// as the refusal's. False, the package's refusal noted, for that and for a
// directory that cannot be walked. Each member's place goes into positions.
bool PackageFits(unzFile archive, std::unordered_map<std::string, CUnzipper::MemberPlace>* positions) {
  uint64_t total = 0, markup = 0;
  int status = unzGoToFirstFile(archive);
  auto refused = [](int16_t reason, int16_t limit) {
    NoteRefusal(reason, limit);
    return false;
  };
  while (status == UNZ_OK) {
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return refused(kDamagedReason, 0);
    name[sizeof name - 1] = 0;
    unz64_file_pos position;
    if (unzGetFilePos64(archive, &position) != UNZ_OK) return refused(kDamagedReason, 0);
    positions->emplace(name, CUnzipper::MemberPlace{position, info.uncompressed_size});
    if (info.uncompressed_size > kMaxPackageSize - total) return refused(kPastLimitReason, kUnpackedLimit);
    total += info.uncompressed_size;
    if (IsMarkupName(name)) {
      if (info.uncompressed_size > kMaxMarkupSize - markup) return refused(kPastLimitReason, kMarkupLimit);
      markup += info.uncompressed_size;
    }
    status = unzGoToNextFile(archive);
  }
  return status == UNZ_END_OF_LIST_OF_FILE || refused(kDamagedReason, 0);
}

// The archive's reading of a package: over its bytes when it was read whole,
// else over its file's one descriptor, each archive with a cursor of its own.
using SourceCursor = CMemberPieces::Cursor;

voidpf OpenSource(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  auto* cursor = static_cast<SourceCursor*>(opaque);
  if (cursor->bytes->empty() && cursor->file == INVALID_HANDLE_VALUE) return nullptr;
  cursor->at = 0;
  return cursor;
}

// The file's size, or UINT64_MAX when it cannot be told.
uint64_t SourceSize(HANDLE file) {
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return UINT64_MAX;
  return (uint64_t(high) << 32) | low;
}

// Up to count bytes of the file from offset at on: how many were read, 0 at
// its end or for a failure. The descriptor is shared: each read says where
// it reads.
DWORD ReadSourceAt(HANDLE file, uint64_t at, uint8_t* into, DWORD count) {
  LONG high = LONG(at >> 32);
  if (SetFilePointer(file, LONG(uint32_t(at)), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS)
    return 0;
  DWORD done = 0;
  if (!ReadFile(file, into, count, &done, nullptr)) return 0;
  return done;
}

uLong ReadSource(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* cursor = static_cast<SourceCursor*>(stream);
  if (!cursor->bytes->empty()) {
    uint64_t length = cursor->bytes->size();
    uLong taken = cursor->at >= length ? 0 : uLong(std::min<uint64_t>(size, length - cursor->at));
    if (taken) std::memcpy(buffer, cursor->bytes->data() + cursor->at, taken);
    cursor->at += taken;
    return taken;
  }
  auto* into = static_cast<uint8_t*>(buffer);
  uLong done = 0;
  while (done < size) {
    const uint64_t at = cursor->at;
    if (at >= cursor->windowAt && at - cursor->windowAt < cursor->windowCount) {
      const uint64_t offset = at - cursor->windowAt;
      const uLong taken = uLong(std::min<uint64_t>(size - done, cursor->windowCount - offset));
      std::memcpy(into + done, cursor->window + offset, taken);
      done += taken;
      cursor->at += taken;
      continue;
    }
    // A read as long as the window goes straight into the buffer; a shorter
    // one fills the window from where it starts.
    const bool straight = size - done >= SourceCursor::kWindowSize;
    const DWORD wanted = straight ? DWORD(std::min<uLong>(size - done, 1u << 30)) : SourceCursor::kWindowSize;
    const DWORD got = ReadSourceAt(cursor->file, at, straight ? into + done : cursor->window, wanted);
    if (!straight) {
      cursor->windowAt = at;
      cursor->windowCount = got;
    }
    if (got == 0) break;
    if (straight) {
      done += got;
      cursor->at += got;
    }
  }
  return done;
}

uLong WriteSource(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellSource(voidpf, voidpf stream) { return static_cast<SourceCursor*>(stream)->at; }

long SeekSource(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* cursor = static_cast<SourceCursor*>(stream);
  uint64_t length = !cursor->bytes->empty() ? cursor->bytes->size() : SourceSize(cursor->file);
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                  : origin == ZLIB_FILEFUNC_SEEK_CUR ? cursor->at
                  : origin == ZLIB_FILEFUNC_SEEK_END ? length
                                                     : UINT64_MAX;
  if (length == UINT64_MAX || base == UINT64_MAX || offset > length || base > length - offset) return -1;
  cursor->at = base + offset;
  return 0;
}

int CloseSource(voidpf, voidpf) { return 0; }
int ErrorSource(voidpf, voidpf) { return 0; }

// An archive over the cursor's bytes or file; path only names it.
unzFile OpenArchive(const char* path, SourceCursor* cursor) {
  zlib_filefunc64_def functions = {OpenSource, ReadSource,  WriteSource, TellSource,
                                   SeekSource, CloseSource, ErrorSource, cursor};
  return unzOpen2_64(path, &functions);
}

// The file at path opened once for reading, without waiting: anything but a
// regular file (a pipe, a device, a folder) is refused at once, whatever the
// name held when it was looked at before. Raises kFileInaccessible, or
// ERROR_TOO_MANY_OPEN_FILES when no descriptor is left.
HANDLE OpenPackageFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return file;
  if (GetLastError() == ERROR_TOO_MANY_OPEN_FILES) Throw(int32_t(ERROR_TOO_MANY_OPEN_FILES), __LINE__, kUnit);
  Throw(kFileInaccessible, __LINE__, kUnit);
}

// The whole file when it holds at most kHeldPackageSize bytes; false to read
// it from the file.
bool ReadWhole(HANDLE file, std::vector<uint8_t>* bytes) {
  uint64_t size = SourceSize(file);
  bool read = false;
  if (size > 0 && size <= kHeldPackageSize && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0) {
    try {
      bytes->resize(size_t(size));
      DWORD done = 0;
      read = ReadFile(file, bytes->data(), DWORD(size), &done, nullptr) && done == size;
    } catch (const std::bad_alloc&) {
      read = false;
    }
  }
  if (!read) bytes->clear();
  return read;
}

}  // namespace

CUnzipper::CUnzipper(const char* path, uint64_t budget) : archive(nullptr), fBudget(budget) {
  if (!path) Throw(kNoMemory, __LINE__, kUnit);
  fSource = OpenPackageFile(path);
  // The destructor does not run for a constructor that raises.
  ScopeExit release([&] {
    if (archive || fSource == INVALID_HANDLE_VALUE) return;
    CloseHandle(fSource);
    fSource = INVALID_HANDLE_VALUE;
  });
  // A package held whole is read from its bytes: its file is let go.
  if (ReadWhole(fSource, &fHeld.bytes)) {
    CloseHandle(fSource);
    fSource = INVALID_HANDLE_VALUE;
  }
  fCursor.file = fSource;
  // A file that is no archive, or one whose members would take more than
  // the limits, is refused whole, before any member is inflated: the content
  // check finds it damaged, and one that changed into it since is a file
  // that cannot be read.
  unzFile opened = OpenArchive(path, &fCursor);
  if (!opened) {
    NoteRefusal(kDamagedReason);
    Throw(kFileInaccessible, __LINE__, kUnit);
  }
  try {
    fPath = path;
    if (!PackageFits(opened, &fPositions)) Throw(kFileInaccessible, __LINE__, kUnit);
  } catch (const std::bad_alloc&) {
    unzClose(opened);
    Throw(kNoMemory, __LINE__, kUnit);
  } catch (...) {
    unzClose(opened);
    throw;
  }
  archive = opened;
}

bool CUnzipper::HasMember(const char* name) const { return name && fPositions.count(name) > 0; }

CUnzipper::~CUnzipper() {
  for (auto& parsed : fParsed) xmlFreeDoc(parsed.second);
  fParsed.clear();
  for (CMemberPieces* reader : fReaders) reader->Detach();
  fReaders.clear();
  if (archive) {
    unzCloseCurrentFile(archive);
    unzClose(archive);
    archive = nullptr;
  }
  if (fSource != INVALID_HANDLE_VALUE) CloseHandle(fSource);
  fSource = INVALID_HANDLE_VALUE;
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
    NoteRefusal(kPastLimitReason, kUnpackedLimit);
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
    pieces->fCursor.file = fSource;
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

bool CUnzipper::KeepMade(const char* name, std::vector<uint8_t> made) {
  const uint64_t size = made.size();
  if (!name || size > kMaxMadeSize - fMadeSize) return false;
  try {
    if (!fMade.emplace(name, std::move(made)).second) return false;
  } catch (const std::bad_alloc&) {
    // Not kept: the next reader makes it again.
    return false;
  }
  fMadeSize += size;
  return true;
}

const std::vector<uint8_t>* CUnzipper::FindMade(const char* name) {
  if (!name) return nullptr;
  const auto found = fMade.find(name);
  if (found == fMade.end()) return nullptr;
  if (!Spend(MemberSize(name))) return nullptr;
  return &found->second;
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

// Whether the file at path holds the bytes, read through one open that never
// waits; a file that cannot be opened or read never matches.
bool HoldsBytes(const char* path, const std::vector<uint8_t>& bytes) {
  HANDLE file = INVALID_HANDLE_VALUE;
  try {
    file = OpenPackageFile(path);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    return false;
  }
  std::vector<uint8_t> now;
  bool holds = ReadWhole(file, &now) && now == bytes;
  CloseHandle(file);
  return holds;
}

}  // namespace

CUnzipper* CKeptPackage::Take(const char* path, CFile* source) {
  CUnzipper* package = nullptr;
  if (fPackage && path && fPackage->fPath == path &&
      (source ? HoldsBytes(source, fPackage->fHeld.bytes) : HoldsBytes(path, fPackage->fHeld.bytes))) {
    package = fPackage;
    fPackage = nullptr;
    package->fInflated = 0;
    package->fSpent = false;
  }
  Forget();
  return package;
}

void CKeptPackage::Forget() { Dispose(&fPackage); }
