// CFile over the ANSI file calls of the platform layer.
#include "foundation/OFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/OFail.h"
#include "foundation/OPaths.h"
#include "foundation/OrvexFolders.h"

// Wraps one file or folder on disk: BuildPath joins a folder text and a name into a path, and the
// platform calls work on that path or on the handle opened from it. Creation leaves the file
// closed, so data calls need Open first. Sequential writes can be gathered in a memory block, and
// a temporary file can be held there, absent from the disk, until Flush makes it; reading, seeking
// and sizing flush first. A status of 0 is success, any other a platform error or one of the
// program's failure codes. The line buffer, temporary folder and resource source are shared by all
// objects without a lock.
static const char kUnit[] = "OFile";

// Copied into a temporary CFile when it is constructed, so a later change does not move objects
// that already exist. It must end with a separator, since BuildPath adds none.
char gTempFolder[512];

namespace {

constexpr size_t kPathRoom = 512;   // a full path and its NUL
constexpr size_t kLineRoom = 4096;  // the shared line buffer
constexpr int32_t kTemporaryNames = 10000;
const char kTemporaryStem[] = "ktemp_";
constexpr size_t kNameBytes = 255;  // the longest file name
constexpr int16_t kProbeNameId = 10712;
constexpr int kProbeTries = 100;

// Shared by FullPath and WriteLine: a path from FullPath lasts until the next call of either, on
// any object.
char gLineBuffer[kLineRoom];
const FILETIME kZeroFileTime = {0, 0};

constexpr FileTypeCode kUnknownCode = MakeTypeCode('?', '?', '?', '?');

// Copies text into a 512-byte folder when it fits, else leaves it empty.
void CopyFolder(char* folder, const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  // A text of 512 or more characters gives an empty folder, which BuildPath then refuses, instead
  // of a cut path that could name some other folder.
  if (n >= kPathRoom) n = 0;
  if (n) std::memcpy(folder, text, n);
  folder[n] = 0;
}

// Moves the file pointer; from where it stands by nothing it stays, with no
// call at all.
int32_t MovePointer(HANDLE handle, int16_t origin, int32_t offset) {
  // This is the case of plain sequential reading and writing, origin 1 with offset 0.
  if (DWORD(origin) == FILE_CURRENT && offset == 0) return 0;
  // Without a high half the offset is a signed 32-bit distance, so one move reaches at most 2 GB
  // from its origin.
  if (SetFilePointer(handle, offset, nullptr, DWORD(origin)) == INVALID_SET_FILE_POINTER)
    return int32_t(GetLastError());
  return 0;
}

}  // namespace

bool IdentifyFile(const char* path, FileIdentity* identity) {
  if (!path || !*path || !identity) return false;
  // Sharing for reading alone makes this fail while another program has the file open for writing,
  // so the size and time are not taken in the middle of such a write.
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  BOOL known = GetFileInformationByHandle(handle, &information);
  // Closed before the result is looked at, so that no outcome leaves the handle open.
  CloseHandle(handle);
  if (!known || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  identity->volume = information.dwVolumeSerialNumber;
  // Two 32-bit halves make one number: high 1 and low 2 give 0x100000002. The identity is filled
  // in only after every check has passed, so a false result leaves it unchanged.
  identity->index = (uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  identity->size = (uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  identity->written = (uint64_t(information.ftLastWriteTime.dwHighDateTime) << 32) |
                      information.ftLastWriteTime.dwLowDateTime;
  return true;
}

uint32_t FileTimeToSeconds(FILETIME) { return 0; }

const FILETIME* SecondsToFileTime(uint32_t) { return &kZeroFileTime; }

// --- Construction.

void CFile::Init(FileTypeCode typeCode, FileTypeCode creatorCode, int16_t data, int16_t resources,
                 uint32_t accessMask, uint32_t permissionWord) {
  std::memset(&name, 0, sizeof name);
  std::memset(info, 0, sizeof info);
  folder[0] = 0;
  type = typeCode;
  creator = creatorCode;
  dataFork = data;
  resourceFork = resources;
  isTemporary = 0;
  // Both handles must be marked as closed before the constructors go on to SetSpec, because its
  // Close would otherwise act on uninitialized values.
  fileHandle = INVALID_HANDLE_VALUE;
  findHandle = INVALID_HANDLE_VALUE;
  access = accessMask;
  permission = permissionWord;
}

CFile::CFile(const UniName* itemName, const char* folderText, FileTypeCode typeCode, FileTypeCode creatorCode,
             int16_t data, int16_t resources, uint32_t accessMask, uint32_t permissionWord) {
  Init(typeCode, creatorCode, data, resources, accessMask, permissionWord);
  SetSpec(itemName, folderText);
}

CFile::CFile(const char* itemName, const char* folderText, FileTypeCode typeCode, FileTypeCode creatorCode,
             int16_t data, int16_t resources, uint32_t accessMask, uint32_t permissionWord) {
  Init(typeCode, creatorCode, data, resources, accessMask, permissionWord);
  SetSpecText(itemName, folderText);
}

CFile::CFile(const char* path, FileTypeCode typeCode, FileTypeCode creatorCode, int16_t data,
             int16_t resources, uint32_t accessMask, uint32_t permissionWord) {
  Init(typeCode, creatorCode, data, resources, accessMask, permissionWord);
  UniName itemName;
  char folderText[kPathRoom];
  SplitPath(path, &itemName, folderText, 0);
  SetSpec(&itemName, folderText);
}

CFile::CFile(FileTypeCode typeCode, FileTypeCode creatorCode, int16_t data, int16_t resources,
             uint32_t accessMask, uint32_t permissionWord) {
  Init(typeCode, creatorCode, data, resources, accessMask, permissionWord);
  // The object has no name yet; Create sees the flag together with the empty name and picks a free
  // one.
  isTemporary = 1;
  CopyFolder(folder, gTempFolder);
}

CFile::~CFile() {
  // Close writes gathered bytes out when the file is open. Bytes still held for a file that was
  // never made have no handle, so they are dropped with the block.
  Close();
  FreeBlock(gathered);
}

// --- Names and codes.

void CFile::SetSpec(const UniName* itemName, const char* folderText) {
  // Closing comes before the name changes, so gathered bytes still go to the file they were
  // written for and a folder walk under the old path ends.
  Close();
  if (itemName)
    std::memcpy(&name, itemName, sizeof name);
  else
    std::memset(&name, 0, sizeof name);
  CopyFolder(folder, folderText);
}

void CFile::SetSpecText(const char* itemName, const char* folderText) {
  UniName converted;
  // A null item name leaves the count at 0, and the object then stands for the folder itself.
  std::memset(&converted, 0, sizeof converted);
  if (itemName) CToUniName(&converted, itemName);
  SetSpec(&converted, folderText);
  // A name that cannot be converted names nothing, not the folder itself.
  if (itemName && itemName[0] && converted.count == 0) folder[0] = 0;
}

void CFile::SetTypeInfo(FileTypeCode typeCode, FileTypeCode creatorCode, int16_t data, int16_t resources,
                        uint32_t accessMask, uint32_t permissionWord) {
  // The access mask is used when a handle is opened, so an open file is closed here and the new
  // mask counts from the next Open.
  Close();
  type = typeCode;
  creator = creatorCode;
  dataFork = data;
  resourceFork = resources;
  access = accessMask;
  permission = permissionWord;
  isTemporary = 0;
}

int32_t CFile::GetTypeInfo(FileTypeCode* typeOut, FileTypeCode* creatorOut, char* nameText,
                           char* extensionText) {
  *typeOut = kUnknownCode;
  *creatorOut = kUnknownCode;
  if (!nameText || !extensionText) return 0;
  std::strcpy(nameText, "???");
  std::strcpy(extensionText, "???");
  char converted[256];
  UniNameToC(&name, converted);
  std::strcpy(nameText, converted);
  const char* dot = std::strrchr(nameText, '.');
  if (dot && std::strlen(dot) <= 4) {
    size_t i = 0;
    for (const char* p = dot + 1; *p; p++, i++) {
      char c = *p;
      extensionText[i] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    }
    extensionText[i] = 0;
  }
  return 0;
}

// Joins the two texts as they are, so the folder must end with a separator for a name to follow:
// "C:\Docs\" and "a.txt" make "C:\Docs\a.txt". With no name the path is the folder. The caller's
// buffer needs 512 bytes, and on failure it holds an empty text.
int32_t CFile::BuildPath(char* out) {
  out[0] = 0;
  if (!folder[0]) return ERROR_PATH_NOT_FOUND;
  char converted[256];
  converted[0] = 0;
  if (name.count > 0) {
    UniNameToC(&name, converted);
    // A name that has characters but converts to nothing must fail here; otherwise the path would
    // be that of the folder, and a call such as Delete would act on the wrong item.
    if (!converted[0]) return ERROR_INVALID_NAME;
  }
  size_t nf = std::strlen(folder), nn = std::strlen(converted);
  // The NUL counts too, so folder and name may have 511 characters together.
  if (nf + nn + 1 > kPathRoom) return ERROR_FILENAME_EXCED_RANGE;
  std::memcpy(out, folder, nf);
  std::memcpy(out + nf, converted, nn + 1);
  return 0;
}

char* CFile::FullPath() {
  char path[kPathRoom];
  // The status is not needed: a path that cannot be built comes out as an empty text.
  BuildPath(path);
  std::strcpy(gLineBuffer, path);
  return gLineBuffer;
}

UniName* CFile::GetName() { return &name; }

uint8_t* CFile::GetInfoBlock() { return info; }

char* CFile::GetFolder() { return folder; }

// --- Create, open, close, delete.

int32_t CFile::CreateFirstFree(const char* stem, const char* extension, int32_t first, int32_t last,
                               const char* numberFormat, bool make) {
  // Tries stem, number and extension for each counter until a name is free. The counter 0 adds no
  // digits, so a range from 0 tries the plain name first; with stem "ktemp_" and "%04d" the
  // counter 1 gives "ktemp_0001". On success the object keeps the name found; on failure the name
  // is cleared.
  for (int32_t counter = first; counter <= last; counter++) {
    char digits[16] = "";
    if (counter > 0) std::snprintf(digits, sizeof digits, numberFormat, int(counter));
    size_t nd = std::strlen(digits), ne = std::strlen(extension), ns = std::strlen(stem);
    // Without room for a single byte of the stem, no counter can help, and the search ends as if
    // all names were taken.
    if (nd + ne >= kNameBytes) break;
    if (ns + nd + ne > kNameBytes) {
      // A stem of 254 bytes with 4 digits and a 4-byte extension would make 262, so the stem is
      // cut to 247.
      ns = kNameBytes - nd - ne;
      // Back over the continuation bytes of a character that would be cut.
      while (ns > 0 && (uint8_t(stem[ns]) & 0xC0) == 0x80) ns--;
    }
    char text[kNameBytes + 1];
    std::memcpy(text, stem, ns);
    std::memcpy(text + ns, digits, nd);
    std::memcpy(text + ns + nd, extension, ne + 1);
    CToUniName(&name, text);
    char path[kPathRoom];
    int32_t status = BuildPath(path);
    if (status == 0 && !make) {
      // Without making a file, a name counts as free only when the lookup says the file was not
      // found. Another program can still take it before the caller uses it.
      if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) continue;
      status = int32_t(GetLastError());
      if (status == int32_t(ERROR_FILE_NOT_FOUND)) return 0;
    } else if (status == 0) {
      SECURITY_ATTRIBUTES security;
      // CREATE_NEW tests and creates in one step, so two programs trying the same name cannot both
      // get it; the loser sees ERROR_FILE_EXISTS and goes on to the next counter.
      HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, CreationSecurity(&security),
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        fileHandle = h;
        return Close();
      }
      status = int32_t(GetLastError());
      if (status == int32_t(ERROR_FILE_EXISTS)) continue;
    }
    // An empty name makes a temporary object count as unnamed again, which lets Create search once
    // more.
    std::memset(&name, 0, sizeof name);
    return status;
  }
  std::memset(&name, 0, sizeof name);
  return ERROR_FILE_EXISTS;
}

void CFile::LimitAccess(const SECURITY_DESCRIPTOR* descriptor) {
  limited = descriptor != nullptr;
  // The copy is shallow: an access list or owner that the descriptor points to must stay valid for
  // as long as this object creates files.
  if (descriptor) accessLimit = *descriptor;
}

SECURITY_ATTRIBUTES* CFile::CreationSecurity(SECURITY_ATTRIBUTES* security) {
  // A null result makes the platform apply its default security to the new file.
  if (!limited) return nullptr;
  security->nLength = sizeof *security;
  security->lpSecurityDescriptor = &accessLimit;
  security->bInheritHandle = FALSE;
  return security;
}

int32_t CFile::Create(int16_t replace) {
  // A new temporary name is made by the creation itself: nothing of this
  // object's is there to replace.
  if (isTemporary == 1 && name.count == 0) {
    int32_t status = CreateFirstFree(kTemporaryStem, "", 1, kTemporaryNames, "%04d");
    // A cache cleaner may have emptied the temporary folder since it was
    // named: it is made again, and the file made there.
    if (status == int32_t(ERROR_PATH_NOT_FOUND) && MendTempFolder() && OwnsTempFolder()) {
      // The object's folder was copied at construction, so it is taken again in case the name in
      // gTempFolder has changed.
      CopyFolder(folder, gTempFolder);
      status = CreateFirstFree(kTemporaryStem, "", 1, kTemporaryNames, "%04d");
    }
    return status;
  }
  // The result is not needed here: if the old file is still there, CREATE_NEW below fails and
  // reports it.
  if (replace == 1) Delete();
  char path[kPathRoom];
  int32_t status = BuildPath(path);
  if (status != 0) return status;
  SECURITY_ATTRIBUTES security;
  HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, CreationSecurity(&security),
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return int32_t(GetLastError());
  fileHandle = h;
  // Creation ends with a closed file; a caller that wants to write must call Open.
  return Close();
}

int32_t CFile::SplitName(char* stem, char* extension) {
  char path[kPathRoom];
  // The path itself is not used: building it rejects an object whose folder or name could not make
  // one.
  int32_t status = BuildPath(path);
  if (status != 0) return status;
  UniNameToC(&name, stem);
  extension[0] = 0;
  // The last dot decides and stays with the extension: "a.tar.gz" splits into "a.tar" and ".gz".
  if (char* dot = std::strrchr(stem, '.')) {
    std::strcpy(extension, dot);
    *dot = 0;
  }
  return 0;
}

int32_t CFile::CreateUnique(const char* numberFormat) {
  char stem[kNameBytes + 1], extension[kNameBytes + 1];
  int32_t status = SplitName(stem, extension);
  if (status != 0) return status;
  // Tries "name.ext" first and then the numbered names up to 9999, with the number before the
  // extension.
  return CreateFirstFree(stem, extension, 0, kTemporaryNames - 1, numberFormat);
}

int32_t CFile::NameUnique(const char* numberFormat) {
  char stem[kNameBytes + 1], extension[kNameBytes + 1];
  int32_t status = SplitName(stem, extension);
  if (status != 0) return status;
  return CreateFirstFree(stem, extension, 0, kTemporaryNames - 1, numberFormat, false);
}

int32_t CFile::Open() {
  char path[kPathRoom];
  int32_t status = BuildPath(path);
  if (status != 0) return status;
  // Opening an open file writes out what was gathered and starts over with a new handle at offset
  // 0. The old handle is released even when the flush fails.
  if (fileHandle != INVALID_HANDLE_VALUE) {
    status = Flush();
    CloseHandle(fileHandle);
    fileHandle = INVALID_HANDLE_VALUE;
    if (status != 0) return status;
  }
  HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return int32_t(GetLastError());
  fileHandle = h;
  return 0;
}

int32_t CFile::Close() {
  if (fileHandle != INVALID_HANDLE_VALUE) {
    // Gathered bytes need the handle, so they go out first. A failed flush is reported only after
    // the handle has been released.
    int32_t status = Flush();
    if (!CloseHandle(fileHandle)) return int32_t(GetLastError());
    fileHandle = INVALID_HANDLE_VALUE;
    if (status != 0) return status;
  }
  if (findHandle != INVALID_HANDLE_VALUE) {
    if (!FindClose(findHandle)) return int32_t(GetLastError());
    findHandle = INVALID_HANDLE_VALUE;
  }
  return 0;
}

int32_t CFile::Delete() {
  // What was gathered for the file goes with it.
  gatheredCount = 0;
  // A held file is not on disk yet, so dropping its bytes is all there is to delete. The block
  // stays for later writes.
  if (holding) {
    holding = false;
    return 0;
  }
  int32_t status = 0;
  // The handle was opened without delete sharing, so DeleteFileA would fail while it is open. The
  // count is already 0, so this Close writes nothing.
  if (fileHandle != INVALID_HANDLE_VALUE) status = Close();
  if (status != 0) return status;
  char path[kPathRoom];
  status = BuildPath(path);
  if (status != 0) return status;
  if (!DeleteFileA(path)) return int32_t(GetLastError());
  return 0;
}

int32_t CFile::ReservedOpA(int32_t, int32_t) { return 0; }

int32_t CFile::ReservedOpB(int32_t) { return 0; }

// --- Log lines.

int32_t CFile::WriteLine(const char* format, va_list args) {
  // At most 4093 characters of text are kept, which leaves room for CR, LF and the NUL to fill the
  // 4096 bytes exactly. A formatting error gives an empty line.
  int n = std::vsnprintf(gLineBuffer, kLineRoom - 2, format, args);
  size_t length = n < 0 ? 0 : (size_t(n) > kLineRoom - 3 ? kLineRoom - 3 : size_t(n));
  gLineBuffer[length++] = '\r';
  gLineBuffer[length++] = '\n';
  gLineBuffer[length] = 0;
  // Origin 2 is the end of the file, so the line is appended wherever the file pointer stands.
  // Such a write is not gathered, and reaches the file at once.
  Write(gLineBuffer, uint32_t(length), 2, 0);
  return 0;
}

int32_t CFile::PrintLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLine(format, args);
  va_end(args);
  return 0;
}

int32_t CFile::PrintLineRes(int id, ...) {
  char format[256];
  // The resource text is the printf format itself, so its conversions must match the arguments the
  // caller passes.
  LoadResourceText(format, int16_t(id));
  va_list args;
  va_start(args, id);
  WriteLine(format, args);
  va_end(args);
  return 0;
}

// --- Resources: none on this platform, unless a test supplies them.

namespace {

CResourceSource* gResourceSource = nullptr;

// A copy of the entry's bytes in a new block: 0, or kNoMemory.
int32_t CopyResource(const ResourceEntry& entry, void** data, uint32_t* size) {
  void* block = NewBlock(entry.size, __LINE__, kUnit);
  if (!block) return kNoMemory;
  // An empty entry may come with no data pointer, so nothing is copied for it.
  if (entry.size) std::memcpy(block, entry.data, entry.size);
  *data = block;
  *size = entry.size;
  return 0;
}

}  // namespace

void SetResourceSource(CResourceSource* source) { gResourceSource = source; }

const ResourceEntry* CFile::SuppliedResources(int32_t* count) {
  *count = 0;
  // With no source, no path or no entries the count is 0, so the loops of the callers find
  // nothing.
  if (!gResourceSource) return nullptr;
  char path[kPathRoom];
  if (BuildPath(path) != 0) return nullptr;
  const ResourceEntry* entries = gResourceSource->ResourcesOf(path, count);
  if (!entries) *count = 0;
  return entries;
}

int32_t CFile::CountResources(FileTypeCode resourceType, int16_t* count) {
  int32_t n = 0;
  const ResourceEntry* entries = SuppliedResources(&n);
  int16_t found = 0;
  for (int32_t i = 0; i < n; i++) {
    // The count stops at 32767 instead of wrapping to a negative number.
    if (entries[i].type == resourceType && found < INT16_MAX) found++;
  }
  if (count) *count = found;
  return 0;
}

int32_t CFile::GetIndexedResource(void** data, uint32_t* size, FileTypeCode resourceType, int16_t index,
                                  uint8_t* resourceName, int16_t* id) {
  int32_t n = 0;
  const ResourceEntry* entries = SuppliedResources(&n);
  int16_t seen = 0;
  for (int32_t i = 0; i < n; i++) {
    // The index is 1-based and counts entries of the wanted type alone: among types A, B, A, index
    // 2 of A is the third entry. The order of the test matters, since ++seen must not run for
    // another type.
    if (entries[i].type != resourceType || ++seen != index) continue;
    int32_t status = CopyResource(entries[i], data, size);
    if (status == 0) {
      if (id) *id = entries[i].id;
      if (resourceName) resourceName[0] = 0;
    }
    return status;
  }
  // Finding nothing is also status 0 and leaves the outputs as they were, so a caller should set
  // *data to null beforehand to tell the cases apart. A block that was found belongs to the
  // caller.
  return 0;
}

int32_t CFile::GetResource(void** data, uint32_t* size, FileTypeCode resourceType, int16_t id,
                           uint8_t* resourceName) {
  int32_t n = 0;
  const ResourceEntry* entries = SuppliedResources(&n);
  // Looks up by id instead of position; the first match counts, and a miss again gives 0 with the
  // outputs unchanged.
  for (int32_t i = 0; i < n; i++) {
    if (entries[i].type != resourceType || entries[i].id != id) continue;
    int32_t status = CopyResource(entries[i], data, size);
    if (status == 0 && resourceName) resourceName[0] = 0;
    return status;
  }
  return 0;
}

int32_t CFile::AddResource(const void*, uint32_t, FileTypeCode, int16_t, const uint8_t*) { return 0; }

// --- Data.

int32_t CFile::Read(void* buffer, uint32_t count, int16_t origin, int32_t offset) {
  if (holding) {
    // A held file has no handle yet; this flush makes and opens it, so that the handle test below
    // passes.
    if (int32_t status = Flush(); status != 0) return status;
  }
  if (fileHandle == INVALID_HANDLE_VALUE) return kNotOpen;
  // Gathered bytes are not yet part of the file or of its pointer, so they must go out before the
  // pointer moves or the data is read.
  if (int32_t status = Flush(); status != 0) return status;
  if (int32_t status = MovePointer(fileHandle, origin, offset); status != 0) return status;
  DWORD done = 0;
  if (!ReadFile(fileHandle, buffer, count, &done, nullptr)) return int32_t(GetLastError());
  return 0;
}

void CFile::GatherWrites() {
  // The block stays until the object is destroyed. If there is no memory for it, gathered stays
  // null and Write sends its bytes straight to the file.
  if (!gathered) gathered = static_cast<uint8_t*>(NewBlock(kGatherRoom, __LINE__, kUnit));
}

int32_t CFile::HoldUntilFull() {
  // Holding fits only a temporary file that is neither open nor named, because MakeHeld later has
  // Create choose the name.
  if (isTemporary != 1 || fileHandle != INVALID_HANDLE_VALUE || name.count != 0)
    return int32_t(ERROR_INVALID_PARAMETER);
  GatherWrites();
  if (!gathered) {
    // Without a block nothing can be held, so the file is made and opened at once; the caller can
    // write either way.
    int32_t status = Create(1);
    return status != 0 ? status : Open();
  }
  holding = true;
  return 0;
}

bool CFile::Held(const uint8_t** bytes, uint32_t* count) const {
  // The bytes stay the object's own and change with later writes. Once the file has been made this
  // gives false, and the data must be read from the file.
  if (!holding) return false;
  *bytes = gathered;
  *count = gatheredCount;
  return true;
}

int32_t CFile::MakeHeld() {
  // Cleared first, because creation ends in Close, whose Flush would otherwise come back into this
  // method.
  holding = false;
  // The file is made empty, since creation closes it; the held bytes go out
  // once it is open.
  const uint32_t held = gatheredCount;
  gatheredCount = 0;
  int32_t status = Create(1);
  if (status == 0) status = Open();
  // The count is put back on failure too; Flush, the caller, then drops the bytes.
  gatheredCount = held;
  return status;
}

int32_t CFile::Flush() {
  if (holding) {
    // Once this fails the object is neither holding nor open, so later writes get kNotOpen.
    if (int32_t status = MakeHeld(); status != 0) {
      gatheredCount = 0;
      return status;
    }
  }
  if (gatheredCount == 0) return 0;
  uint32_t count = gatheredCount;
  // Reset before writing, so that bytes whose write failed are not sent again by a later Flush or
  // by Close.
  gatheredCount = 0;
  if (fileHandle == INVALID_HANDLE_VALUE) return kNotOpen;
  DWORD done = 0;
  if (!WriteFile(fileHandle, gathered, count, &done, nullptr)) return int32_t(GetLastError());
  return 0;
}

int32_t CFile::Write(const void* buffer, uint32_t count, int16_t origin, int32_t offset) {
  if (fileHandle == INVALID_HANDLE_VALUE && !holding) return kNotOpen;
  // Origin 1 with offset 0 continues where the last write ended, which is the one case that can
  // wait in the block. A write as large as the block or larger skips it.
  if (gathered && origin == 1 && offset == 0 && count < kGatherRoom) {
    // With 10 bytes free, a write of 10 fills the block and one of 11 empties it first. For a held
    // file that flush is the moment it appears on disk.
    if (count > kGatherRoom - gatheredCount) {
      if (int32_t status = Flush(); status != 0) return status;
    }
    if (count) std::memcpy(gathered + gatheredCount, buffer, count);
    gatheredCount += count;
    return 0;
  }
  // Earlier gathered bytes go out before this write, which keeps the order of the data and makes a
  // move relative to the current position correct.
  if (int32_t status = Flush(); status != 0) return status;
  if (int32_t status = MovePointer(fileHandle, origin, offset); status != 0) return status;
  DWORD done = 0;
  if (!WriteFile(fileHandle, buffer, count, &done, nullptr)) return int32_t(GetLastError());
  return 0;
}

namespace {

// Runs step on the file's handle, opening the file first when it is closed and
// closing it again afterwards; the status of the first failure, else 0.
template <typename Step>
int32_t WithOpenHandle(CFile* file, Step step) {
  bool opened = false;
  int32_t status = 0;
  try {
    if (file->fileHandle == INVALID_HANDLE_VALUE) {
      ThrowIfError(file->Open(), __LINE__, kUnit);
      // Set only after Open has succeeded, so a file the caller had open stays open and one that
      // failed to open is not closed.
      opened = true;
    } else {
      // What was gathered is written before the step runs, so the step works on a file that has
      // all its data.
      ThrowIfError(file->Flush(), __LINE__, kUnit);
    }
    // A step reports failure by returning false and must leave the platform's last error in place,
    // since that becomes the status.
    if (!step(file->fileHandle)) Throw(int32_t(GetLastError()), __LINE__, kUnit);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    status = fail.fCode;
  }
  if (opened) file->Close();
  return status;
}

}  // namespace

int32_t CFile::GetTimes(uint32_t* creation, uint32_t* lastAccess) {
  return WithOpenHandle(this, [&](HANDLE handle) {
    FILETIME created, accessed;
    if (!GetFileTime(handle, &created, &accessed, nullptr)) return false;
    *creation = FileTimeToSeconds(created);
    *lastAccess = FileTimeToSeconds(accessed);
    return true;
  });
}

int32_t CFile::SetTimes(uint32_t* creation, uint32_t* lastAccess) {
  return WithOpenHandle(this, [&](HANDLE handle) {
    return SetFileTime(handle, SecondsToFileTime(*creation), SecondsToFileTime(*lastAccess), nullptr) != 0;
  });
}

int32_t CFile::GetSize(uint32_t* size) {
  if (holding) {
    if (int32_t status = Flush(); status != 0) return status;
  }
  if (fileHandle == INVALID_HANDLE_VALUE) return kNotOpen;
  if (int32_t status = Flush(); status != 0) return status;
  DWORD value = GetFileSize(fileHandle, nullptr);
  if (value == INVALID_FILE_SIZE) return int32_t(GetLastError());
  *size = value;
  return 0;
}

int32_t CFile::SetSize(uint32_t size) {
  if (holding) {
    if (int32_t status = Flush(); status != 0) return status;
  }
  if (fileHandle == INVALID_HANDLE_VALUE) return kNotOpen;
  if (int32_t status = Flush(); status != 0) return status;
  // With a high half of 0 the size is taken as unsigned; without it, 0x80000000 would be a
  // negative distance.
  LONG high = 0;
  // 0xFFFFFFFF is also a valid low half here, so only the last error tells a failure from that
  // position.
  if (SetFilePointer(fileHandle, LONG(size), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS)
    return int32_t(GetLastError());
  // The file ends where the pointer stands, and the pointer stays there, so a following sequential
  // write goes on at the new end.
  if (!SetEndOfFile(fileHandle)) return int32_t(GetLastError());
  return 0;
}

int32_t CFile::Tell(uint32_t* position) {
  // Held writes start at 0 and follow one another, so their count is the position, and the file
  // need not be made to answer.
  if (holding) {
    *position = gatheredCount;
    return 0;
  }
  if (fileHandle == INVALID_HANDLE_VALUE) return kNotOpen;
  if (int32_t status = Flush(); status != 0) return status;
  DWORD at = SetFilePointer(fileHandle, 0, nullptr, FILE_CURRENT);
  if (at == INVALID_SET_FILE_POINTER) return int32_t(GetLastError());
  *position = at;
  return 0;
}

int32_t CFile::Seek(int16_t origin, int32_t offset) {
  if (holding) {
    // A held file can only be appended to, so a seek makes the real file first.
    if (int32_t status = Flush(); status != 0) return status;
  }
  if (fileHandle == INVALID_HANDLE_VALUE) return kNotOpen;
  if (int32_t status = Flush(); status != 0) return status;
  if (int32_t status = MovePointer(fileHandle, origin, offset); status != 0) return status;
  return 0;
}

uint32_t CFile::SizeOrZero() {
  uint32_t size = 0;
  // An empty file and a failure both give 0; a caller that must tell them apart needs GetSize.
  return GetSize(&size) == 0 ? size : 0;
}

uint32_t CFile::CreationTime() {
  uint32_t creation = 0, lastAccess = 0;
  return GetTimes(&creation, &lastAccess) == 0 ? creation : 0;
}

uint32_t CFile::AccessTime() {
  uint32_t creation = 0, lastAccess = 0;
  return GetTimes(&creation, &lastAccess) == 0 ? lastAccess : 0;
}

// --- The item on disk.

int16_t CFile::Exists() {
  char path[kPathRoom];
  if (BuildPath(path) != 0) return 0;
  // Whether anything is there: the attributes kept aside are not wanted.
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A folder counts as existing too, and a path that cannot be built does not.
  return GetFileBasicInfoA(path, &data) ? 1 : 0;
}

int32_t CFile::GetForkInfo(int16_t* hasData, int16_t* hasResources, int16_t* isFolder, int16_t* isFolder2) {
  char path[kPathRoom];
  int32_t status = BuildPath(path);
  if (status != 0) return status;
  // A folder or a file and its size: the attributes kept aside are not wanted.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileBasicInfoA(path, &data)) return int32_t(GetLastError());
  // A folder sets just the two folder flags and a file just the other two, so the caller must give
  // all four a starting value.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    *isFolder = 1;
    *isFolder2 = 1;
  } else {
    *hasData = (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0) ? 1 : 0;
    *hasResources = 0;
  }
  return 0;
}

int32_t CFile::CreateFolder() {
  char path[kPathRoom];
  int32_t status = BuildPath(path);
  if (status != 0) return status;
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A folder that is already there is a success; a file of that name gives kNotAFolder.
  if (GetFileBasicInfoA(path, &data))
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : kNotAFolder;
  if (CreateDirectoryA(path, nullptr)) return 0;
  DWORD error = GetLastError();
  // Another program may have made it since the look above: a folder is what was wanted.
  if (error == ERROR_ALREADY_EXISTS && GetFileBasicInfoA(path, &data))
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : kNotAFolder;
  return int32_t(error);
}

int32_t CFile::CreateFolderWithParents() {
  char path[kPathRoom];
  int32_t status = BuildPath(path);
  if (status != 0) return status;
  status = CreateFolder();
  // This error means that a parent is missing; success and other failures are final.
  if (status != int32_t(ERROR_PATH_NOT_FOUND)) return status;
  UniName parentName;
  char parentFolder[kPathRoom];
  // For "C:\a\b\" with the name "c", the folder splits into the name "b" under "C:\a\". The
  // recursion climbs until a parent exists or can be made, then each level makes its own folder on
  // the way back. At a root there is no name left, and the first error stands. Parents already
  // made stay when a later step fails.
  if (SplitPath(folder, &parentName, parentFolder, 1) != 0 || parentName.count == 0) return status;
  CFile parent(&parentName, parentFolder, kUnknownCode, kUnknownCode, 1, 0, access, permission);
  if (int32_t made = parent.CreateFolderWithParents(); made != 0) return made;
  return CreateFolder();
}

int32_t CFile::Rename(const UniName* newName, int16_t replace) {
  char path[kPathRoom];
  int32_t status = BuildPath(path);
  if (status != 0) return status;
  if (fileHandle != INVALID_HANDLE_VALUE) {
    // Gathered bytes are written and the handle released first, since it was opened without the
    // sharing that a rename needs.
    status = Close();
    if (status != 0) return status;
  }
  // Serves only to build and check the new path; the item stays in its folder.
  CFile target(newName, folder, type, creator, dataFork, resourceFork, access, permission);
  char newPath[kPathRoom];
  status = target.BuildPath(newPath);
  if (status != 0) return status;
  BOOL moved =
      replace == 1 ? MoveFileExA(path, newPath, MOVEFILE_REPLACE_EXISTING) : MoveFileA(path, newPath);
  if (!moved) return int32_t(GetLastError());
  // Changed only after the move has succeeded, so on failure the object still names the old item.
  std::memcpy(&name, newName, sizeof name);
  return 0;
}

// Skips entries whose names cannot be converted, where NextEntryOfAnyName returns them under a
// name that keeps their bytes.
CFile* CFile::NextEntry() { return NextChild(false); }

CFile* CFile::NextEntryOfAnyName() { return NextChild(true); }

// Gives the children of this folder one per call as new objects that the caller owns. The search
// handle carries the walk from call to call; null means the end or a failure, and the next call
// then starts over. Close also ends a walk.
CFile* CFile::NextChild(bool anyName) {
  char path[kPathRoom];
  if (BuildPath(path) != 0) return nullptr;
  size_t n = std::strlen(path);
  if (n + 3 > kPathRoom) return nullptr;  // the separator, "*" and the NUL must fit
  WIN32_FIND_DATAA entry;
  bool found;
  if (findHandle == INVALID_HANDLE_VALUE) {
    char pattern[kPathRoom];
    std::memcpy(pattern, path, n);
    pattern[n] = kPathSeparator;
    pattern[n + 1] = '*';
    pattern[n + 2] = 0;
    // The object names a folder: its path must not already end with the separator.
    if (n > 0 && path[n - 1] == kPathSeparator) pattern[n] = '*', pattern[n + 1] = 0;
    findHandle = FindFirstFileA(pattern, &entry);
    found = findHandle != INVALID_HANDLE_VALUE;
  } else {
    found = FindNextFileA(findHandle, &entry);
  }
  char childFolder[kPathRoom];
  std::memcpy(childFolder, path, n + 1);
  // The children need the separator because BuildPath joins folder and name without adding one.
  AddTrailingSeparator(childFolder);
  while (found) {
    // The folder's own entry and its parent's are left out; a caller that walks down the tree
    // would otherwise go round in circles.
    if (CompareText(entry.cFileName, ".", 0) != 0 && CompareText(entry.cFileName, "..", 0) != 0) {
      CFile* child = new CFile(entry.cFileName, childFolder, kUnknownCode, kUnknownCode, 1, 0,
                               GENERIC_READ | GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE);
      // A count of 0 means that the name could not be converted; such an object names nothing and
      // is disposed of.
      if (child->name.count > 0) return child;
      Dispose(&child);
      if (anyName) {
        UniName kept;
        CToUniNameKeepingBytes(&kept, entry.cFileName);
        if (kept.count > 0)
          return new CFile(&kept, childFolder, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ | GENERIC_WRITE,
                           GENERIC_READ | GENERIC_WRITE);
      }
    }
    found = FindNextFileA(findHandle, &entry);
  }
  if (findHandle != INVALID_HANDLE_VALUE) FindClose(findHandle);
  // Reset so that the next call begins a new walk instead of using a closed handle.
  findHandle = INVALID_HANDLE_VALUE;
  return nullptr;
}

int16_t CFile::CanWriteFolder() {
  char path[kPathRoom];
  if (BuildPath(path) != 0) return 0;
  char probeFolder[kPathRoom];
  std::strcpy(probeFolder, path);
  // The path needs room for one more separator: 510 characters pass, 511 do not.
  if (std::strlen(probeFolder) + 1 >= kPathRoom) return 0;
  AddTrailingSeparator(probeFolder);
  // The probe is hidden and named for this process, as a partial output is
  // (".Quillbarrow.PID.tmp"), so that the walks of other programs pass over
  // it; its note has a later start delete it should a kill leave it.
  char stem[256];
  LoadResourceText(stem, kProbeNameId);
  char extension[256] = "";
  // The stem is parted from its extension so that a retry number can stand between them.
  if (char* dot = std::strrchr(stem, '.')) {
    std::strcpy(extension, dot);
    *dot = 0;
  }
  const unsigned process = unsigned(GetCurrentProcessId());
  int16_t result = 0;
  // A taken name leads to the next attempt, while any other outcome ends the loop. If all 100
  // names are taken the answer is 0.
  for (int attempt = 0; attempt < kProbeTries; attempt++) {
    char probeName[600];
    if (attempt == 0)
      std::snprintf(probeName, sizeof probeName, ".%s.%u%s", stem, process, extension);
    else
      std::snprintf(probeName, sizeof probeName, ".%s.%u-%d%s", stem, process, attempt, extension);
    CFile probe(probeName, probeFolder, kUnknownCode, kUnknownCode, 1, 0, GENERIC_READ | GENERIC_WRITE,
                GENERIC_READ | GENERIC_WRITE);
    char probePath[kPathRoom];
    // Copied at once, because FullPath returns the shared line buffer.
    std::strcpy(probePath, probe.FullPath());
    // Noted before it is made, so that no kill leaves it unnoted.
    CFile* note = NoteTemporaryFile(probePath);
    // Without replacing: a file that already has this name must not be deleted by the test.
    int32_t status = probe.Create(0);
    if (status == int32_t(ERROR_FILE_EXISTS)) {  // a file of someone else's: never touched
      DropTemporaryNote(&note);
      continue;
    }
    try {
      ThrowIfError(status, __LINE__, kUnit);
      // Being able to create the file is the answer; trouble with deleting it afterwards does not
      // change the result.
      result = 1;
      // A probe its folder will not let go of keeps its note.
      if (probe.Delete() != 0 && probe.Exists() == 1) Dispose(&note);
    } catch (const CFail& fail) {
      CFail::Trace(fail);
    }
    DropTemporaryNote(&note);
    break;
  }
  return result;
}

int32_t CFile::SetHidden() {
  char path[kPathRoom];
  int32_t status = BuildPath(path);
  if (status != 0) return status;
  // The call replaces the attributes instead of adding to them, so a read-only or system mark is
  // not kept.
  if (!SetFileAttributesA(path, FILE_ATTRIBUTE_HIDDEN)) return int32_t(GetLastError());
  return 0;
}
