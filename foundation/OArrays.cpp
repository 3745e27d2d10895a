// File records and the lists that own them.
#include "foundation/OArrays.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OFile.h"
#include "foundation/OPaths.h"

// Fills file records from the file system and keeps heap copies of them in lists that free them. A
// record takes its name and folder first; Refresh then joins them through FullPath and looks up
// the rest. Lists hold pointers, so a record stays in place while its list grows. Searches by name
// and folder pass their own callbacks to BinarySearch and need a list filled with sorted set to 1.
static const char kUnit[] = "OArrays";

namespace {

constexpr uint32_t kFirstIdBase = MakeTypeCode('d', 'o', 'i', 't');
constexpr uint32_t kIdMask = 0x03FFFFFF;  // the 26 bits a record keeps

// Each FullPath call, also the one inside Refresh, overwrites the path returned before.
char gRecordPathBuffer[512];

FileRecord* RecordAt(CArray* array, int32_t i) { return PointerAt<FileRecord>(array, i); }

// The index of the record with the same name and folder, 0 when none. The
// list is in name order only: the run of records of that name, found by one
// binary search, is searched for the folder.
int32_t FindSpec(CArray* array, const FileRecord* record) {
  int32_t index = 0;
  if (!array->BinarySearch(CompareRecordNames, record, &index)) return 0;
  int32_t first = index;
  while (first > 1 && CompareRecordNames(first - 1, record, array) == 0) first--;
  for (int32_t i = first; i <= array->fCount && CompareRecordNames(i, record, array) == 0; i++)
    if (CompareRecordSpecs(i, record, array) == 0) return i;
  return 0;
}

}  // namespace

// --- FileRecord.

void FileRecord::Clear() { std::memset(this, 0, sizeof *this); }

// The arguments must not point into this record, since Clear wipes it before Refresh copies them;
// Refresh called alone accepts the record's own name and folder.
void FileRecord::InitFromName(const UniName* itemName, const char* folderText) {
  Clear();
  Refresh(itemName, folderText);
}

void FileRecord::InitFromPath(const char* path) {
  Clear();
  UniName itemName;
  char folderText[512];
  SplitPath(path, &itemName, folderText, 0);
  Refresh(&itemName, folderText);
}

void FileRecord::Refresh(const UniName* itemName, const char* folderText) {
  if (itemName != &name) std::memcpy(&name, itemName, sizeof name);
  if (folderText != folder) {
    size_t n = std::strlen(folderText);
    if (n >= sizeof folder) n = 0;  // a folder that does not fit is not cut
    std::memmove(folder, folderText, n);
    folder[n] = 0;
  }
  char* path = FullPath();
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Without a usable path or an answer from the file system, kind, codes, size and times keep the
  // values they had, which are zero after an Init call.
  if (!path[0] || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) hidden = 1;
  creationTime = FileTimeToSeconds(data.ftCreationTime);
  accessTime = FileTimeToSeconds(data.ftLastAccessTime);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    size = 0;
    SetKind(kFolderKind);
    type = creator = kFolderType;
  } else {
    size = data.nFileSizeLow;
    SetKind(kFileKind);
    type = creator = kAnyFileType;
  }
}

char* FileRecord::FullPath() {
  char converted[256];
  UniNameToC(&name, converted);
  size_t nf = std::strlen(folder), nn = std::strlen(converted);
  gRecordPathBuffer[0] = 0;
  // The result is empty for a missing folder, for a name that converts to nothing (the path would
  // then mean the folder itself) and for a path that is too long: a folder of 500 bytes and a name
  // of 12 need 513 with the terminator.
  if (nf == 0 || (name.count > 0 && nn == 0) || nf + nn + 1 > sizeof gRecordPathBuffer)
    return gRecordPathBuffer;
  std::memcpy(gRecordPathBuffer, folder, nf);
  std::memcpy(gRecordPathBuffer + nf, converted, nn + 1);
  return gRecordPathBuffer;
}

// --- Search callbacks.

int32_t CompareRecordNames(int32_t i, const void* key, CArray* array) {
  return CompareUniNames(&RecordAt(array, i)->name, &static_cast<const FileRecord*>(key)->name);
}

int32_t CompareRecordSpecs(int32_t i, const void* key, CArray* array) {
  const FileRecord* record = RecordAt(array, i);
  const FileRecord* k = static_cast<const FileRecord*>(key);
  int16_t c = CompareUniNames(&record->name, &k->name);
  if (c != 0) return c;
  return CompareText(record->folder, k->folder, 0);
}

// --- CTypeArray.

CTypeArray::CTypeArray() : CArray(0, kPointerSize) {}

// The base destructor frees just the block of pointers, so the records must be released here.
CTypeArray::~CTypeArray() { RemoveAll(); }

void CTypeArray::RemoveAll() {
  for (int32_t i = 1; i <= fCount; i++) {
    FileRecord* record = RecordAt(this, i);
    FreeAndNull(&record, __LINE__, kUnit);
    // The null goes back into the list so that no slot keeps a freed pointer should the shrinking
    // below raise.
    std::memcpy(ItemPtr(this, i), &record, sizeof record);
  }
  CArray::RemoveAll();
}

// Elements are pointers, so a and b are addresses of record pointers, while the key of the search
// callbacks is the record itself.
int16_t CTypeArray::Compare(const void* a, const void* b) {
  const FileRecord *ra, *rb;
  std::memcpy(&ra, a, sizeof ra);
  std::memcpy(&rb, b, sizeof rb);
  return CompareUniNames(&ra->name, &rb->name);
}

int32_t CTypeArray::AddRecord(const FileRecord* record, int16_t sorted) {
  auto* copy = static_cast<FileRecord*>(NewBlock(sizeof(FileRecord), __LINE__, kUnit));
  ThrowIfNull(copy, __LINE__, kUnit);
  std::memcpy(copy, record, sizeof *copy);
  int32_t index = fCount + 1;
  if (sorted == 1) BinarySearch(CompareRecordNames, record, &index);
  try {
    InsertAt(index, &copy, 1);
  } catch (const CFail& fail) {
    CFail::Trace(fail);
    FreeAndNull(&copy, __LINE__, kUnit);
    throw;
  }
  return index;
}

int32_t CTypeArray::RemoveRecord(const FileRecord* record) {
  int32_t index = FindSpec(this, record);
  if (index == 0) return 0;
  FileRecord* found = RecordAt(this, index);
  FreeAndNull(&found, __LINE__, kUnit);
  RemoveAt(index, 1);
  return index;
}

int32_t CTypeArray::FindRecord(const FileRecord* record) { return FindSpec(this, record); }

FileRecord* CTypeArray::GetRecord(int32_t index) {
  if (index < 1 || index > fCount) return nullptr;
  return RecordAt(this, index);
}

// ListId() has 26 bits, so a listId above kIdMask matches no record.
FileRecord* CTypeArray::FindById(uint32_t listId) {
  for (int32_t i = 1; i <= fCount; i++) {
    FileRecord* record = RecordAt(this, i);
    if (record->ListId() == listId) return record;
  }
  return nullptr;
}

uint32_t CTypeArray::NewId() {
  // One above the highest id given from the base on, found in one walk; when
  // that passes the 26 bits, the first free one from the base.
  const uint32_t first = (kFirstIdBase + 1) & kIdMask;
  uint32_t highest = 0;
  bool any = false;
  for (int32_t i = 1; i <= fCount; i++) {
    uint32_t id = RecordAt(this, i)->ListId();
    if (id >= first && (!any || id > highest)) highest = id, any = true;
  }
  if (!any) return kFirstIdBase + 1;
  // The sum counts from first: with the ids first and first + 4 in use, the result is kFirstIdBase
  // + 1 + 5, of which a record keeps the low 26 bits, first + 5.
  if (highest < kIdMask) return kFirstIdBase + 1 + (highest + 1 - first);
  std::vector<uint32_t> used;
  used.reserve(size_t(fCount));
  for (int32_t i = 1; i <= fCount; i++) used.push_back(RecordAt(this, i)->ListId());
  std::sort(used.begin(), used.end());
  uint32_t candidate = first;
  for (uint32_t id : used) {
    // Passes over ids below first and repeats of ids already counted; with first, first, first + 1
    // and first + 3 in use, the candidate stops at first + 2.
    if (id < candidate) continue;
    if (id > candidate) break;
    candidate++;
  }
  return kFirstIdBase + 1 + (candidate - first);
}
