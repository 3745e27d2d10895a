// CFile, the program's one handle on an item of the file system: a name and a
// folder, with create, open, read, write, size, seek, delete, folder creation
// and walks, the writable-folder probe and log lines. Type and creator codes
// live in memory only, and the resource operations store and find nothing
// (except the resources a test supplies, below).
//
// Shared buffer: FullPath, PrintLine and PrintLineRes of every object use one
// 4096-byte line buffer; a FullPath result is valid until the next such call.
//
// Paths are never cut: a full path (folder and name) holds at most 511 bytes,
// and an object whose path does not fit, whose name cannot be converted, or
// whose folder is empty names nothing; its operations fail with
// ERROR_FILENAME_EXCED_RANGE, ERROR_INVALID_NAME or ERROR_PATH_NOT_FOUND and
// FullPath gives an empty text.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/OAlloc.h"
#include "foundation/OStrings.h"
#include "platform/kernel.h"

// "Quillbarrow temporary files" in "Temp" beside the Internet cache, where the
// temporary files go; a 512-byte, NUL-terminated 8-bit path that start-up
// fills (InitTempFolder).
extern char gTempFolder[512];

// What tells one state of a file from another: were the file written again
// or replaced, one of these would differ.
struct FileIdentity {
  uint32_t volume = 0;
  uint64_t index = 0;
  uint64_t size = 0;
  uint64_t written = 0;  // the last write time, in the file layer's ticks
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at path; false when there is none.
bool IdentifyFile(const char* path, FileIdentity* identity);

// All file times of the program are 0: FileTimeToSeconds gives 0, and
// SecondsToFileTime gives one shared zero time, which leaves a time unchanged.
uint32_t FileTimeToSeconds(FILETIME time);
const FILETIME* SecondsToFileTime(uint32_t seconds);

// --- Resources supplied by a test. The file layer has no resource forks, so
// every file finds no resources; a test may set a source that answers the
// resource operations for the files it knows, by full path, as a resource fork
// would: counted and found by type, index and id, each found resource copied
// into a new heap block that the caller owns. Set from tests only.
struct ResourceEntry {
  FileTypeCode type;
  int16_t id;
  const void* data;
  uint32_t size;
};

class CResourceSource {
 public:
  // The resources of the file at the full path, in index order, and their
  // number in *count; null when the source does not know the file.
  virtual const ResourceEntry* ResourcesOf(const char* path, int32_t* count) = 0;

 protected:
  ~CResourceSource() = default;
};

// Null (the default): no file has resources.
void SetResourceSource(CResourceSource* source);

class CFile : public CBase {
 public:
  CFile(const UniName* name, const char* folder, FileTypeCode type, FileTypeCode creator, int16_t dataFork,
        int16_t resourceFork, uint32_t access, uint32_t permission);
  CFile(const char* name, const char* folder, FileTypeCode type, FileTypeCode creator, int16_t dataFork,
        int16_t resourceFork, uint32_t access, uint32_t permission);
  // A full path, split at its last separator.
  CFile(const char* path, FileTypeCode type, FileTypeCode creator, int16_t dataFork, int16_t resourceFork,
        uint32_t access, uint32_t permission);
  // A temporary file in gTempFolder, named "ktemp_%04d" by its first Create.
  CFile(FileTypeCode type, FileTypeCode creator, int16_t dataFork, int16_t resourceFork, uint32_t access,
        uint32_t permission);
  ~CFile() override;

  // Statuses: 0, kNotOpen (6), kNotAFolder (20) or a Windows error value.
  virtual void SetSpec(const UniName* name, const char* folder);
  virtual void SetSpecText(const char* name, const char* folder);
  virtual void SetTypeInfo(FileTypeCode type, FileTypeCode creator, int16_t dataFork, int16_t resourceFork,
                           uint32_t access, uint32_t permission);
  // nameText holds 256 bytes, extensionText 4.
  virtual int32_t GetTypeInfo(FileTypeCode* type, FileTypeCode* creator, char* nameText, char* extensionText);
  // Creates the file and leaves it closed. A temporary object takes the first
  // free "ktemp_%04d" (1 to 9999, then 10000); with every one of them taken
  // it fails with ERROR_FILE_EXISTS. Creation is exclusive: a name another
  // process made meanwhile is passed over, never replaced.
  virtual int32_t Create(int16_t replace);
  // 0 when the folder is there or made; kNotAFolder, with the item left as it
  // is, when something other than a folder has the name.
  virtual int32_t CreateFolder();
  virtual int32_t Delete();
  virtual int32_t ReservedOpA(int32_t a, int32_t b);
  virtual int32_t ReservedOpB(int32_t a);
  virtual int32_t Open();
  virtual int32_t Close();
  // Appends one formatted line and CR LF at the end of the file; a line of
  // more than 4093 characters is cut there. Always 0.
  virtual int32_t PrintLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // id: a 16-bit string id, taken as int to name the start of the values.
  virtual int32_t PrintLineRes(int id, ...);
  virtual int32_t CountResources(FileTypeCode type, int16_t* count);
  virtual int32_t GetIndexedResource(void** data, uint32_t* size, FileTypeCode type, int16_t index,
                                     uint8_t* name, int16_t* id);
  virtual int32_t GetResource(void** data, uint32_t* size, FileTypeCode type, int16_t id, uint8_t* name);
  virtual int32_t AddResource(const void* data, uint32_t size, FileTypeCode type, int16_t id,
                              const uint8_t* name);
  // A read that meets the end of the file succeeds with fewer bytes; the rest
  // of the buffer keeps what it held.
  virtual int32_t Read(void* buffer, uint32_t count, int16_t origin, int32_t offset);
  virtual int32_t Write(const void* buffer, uint32_t count, int16_t origin, int32_t offset);
  virtual int32_t GetTimes(uint32_t* creation, uint32_t* lastAccess);
  virtual int32_t SetTimes(uint32_t* creation, uint32_t* lastAccess);
  virtual int32_t GetSize(uint32_t* size);
  virtual int32_t SetSize(uint32_t size);
  virtual int32_t Tell(uint32_t* position);
  virtual int32_t Seek(int16_t origin, int32_t offset);
  virtual int16_t Exists();
  virtual int32_t GetForkInfo(int16_t* hasData, int16_t* hasResources, int16_t* isFolder, int16_t* isFolder2);
  // 1 when a file can be made in the folder this object names. The probe is a
  // hidden file named for this process (".Quillbarrow.PID.tmp", or with
  // "-1", "-2", ... after the id while that is taken) and noted while it
  // stands (NoteTemporaryFile); it takes a name that is free, so that no file
  // of the user's is replaced, and only the file it made is deleted.
  virtual int16_t CanWriteFolder();
  virtual int32_t SetHidden();
  // The next entry of the folder this object names, a new object owned by the
  // caller; null at the end (the next call starts over). "." and ".." and
  // names that are not valid in the file-name code page are skipped.
  virtual CFile* NextEntry();
  // As NextEntry, but a name that is not valid in the file-name code page
  // comes too, its bytes kept as lone surrogates (CToUniNameKeepingBytes):
  // such an entry is reported, never opened.
  CFile* NextEntryOfAnyName();
  virtual UniName* GetName();
  virtual uint8_t* GetInfoBlock();
  virtual char* GetFolder();
  virtual char* FullPath();
  virtual uint32_t SizeOrZero();
  virtual uint32_t CreationTime();
  virtual uint32_t AccessTime();

  // The files this object makes from here on grant no more than the
  // descriptor does (the umask takes its share too); null lifts the limit.
  void LimitAccess(const SECURITY_DESCRIPTOR* descriptor);

  // Creates the file exclusively under its name or, when any entry (a
  // dangling link too) has that name, under the first free one with 1, 2, ...
  // before the extension ("Report.xml", "Report1.xml"), and leaves it closed.
  // The object keeps the name it made, so that the file is this object's
  // alone. 0, or the Windows error; ERROR_FILE_EXISTS when every number is taken.
  // numberFormat writes the number ("%d", or "-%d" for "Report-1.xml").
  int32_t CreateUnique(const char* numberFormat = "%d");
  // As CreateUnique, but only names the object by the first form of its name
  // that no entry has, making nothing: for a folder in which no other program
  // makes files, where the name stays free until this object makes it.
  int32_t NameUnique(const char* numberFormat = "%d");

  // As CreateFolder, making the missing folders above it first.
  int32_t CreateFolderWithParents();
  // Gives the closed file the name in its folder, never replacing an entry of
  // that name (ERROR_ALREADY_EXISTS) unless replace is 1, and then only a
  // file. The object names the file by its new name. 0, or the Windows error.
  int32_t Rename(const UniName* newName, int16_t replace);

  // From here on, writes at the current position (origin 1, offset 0) are
  // gathered in memory and reach the file in blocks of 64 KiB; every other
  // operation on the open file writes what is gathered first, so reads,
  // seeks, sizes and positions see every byte. A failure of such a write is
  // answered by the operation that made it, with the same code the write
  // would have given. Close writes what is gathered; call Flush before a
  // close whose status is not looked at.
  void GatherWrites();
  // Writes what is gathered: 0, or the Windows error (kNotOpen when the file
  // is not open and bytes are waiting). The bytes of a failed write are dropped.
  int32_t Flush();
  // For a temporary object not yet made: writes are gathered as above, and
  // its file is made (created under a free name and opened) only when they
  // first go out, by a Flush, a write past the block or an operation that
  // needs the file. Until then Tell answers how many bytes are gathered,
  // Close keeps them, Delete drops them and Held hands them over. 0, or
  // the error of making the file when there is no block to hold in.
  int32_t HoldUntilFull();
  // While a held file is not made: its gathered bytes, and true.
  bool Held(const uint8_t** bytes, uint32_t* count) const;
  // Write(bytes, count, 1, 0) for the many small writes of a gathering file:
  // bytes that fit in the block are copied there here, without Write (nor an
  // override of it); any others go through Write.
  int32_t WriteGathered(const void* bytes, uint32_t count) {
    if (gathered && count < kGatherRoom - gatheredCount && (fileHandle != INVALID_HANDLE_VALUE || holding)) {
      std::memcpy(gathered + gatheredCount, bytes, count);
      gatheredCount += count;
      return 0;
    }
    return Write(bytes, count, 1, 0);
  }

  UniName name;
  FileTypeCode type;
  FileTypeCode creator;
  uint8_t info[80];
  int16_t dataFork;
  int16_t resourceFork;
  int16_t isTemporary;
  HANDLE fileHandle;
  HANDLE findHandle;
  uint32_t access;
  uint32_t permission;
  char folder[512];

 private:
  static constexpr uint32_t kGatherRoom = 0x10000;  // the write block of GatherWrites
  uint8_t* gathered = nullptr;                      // the write block of GatherWrites, or null
  uint32_t gatheredCount = 0;
  bool holding = false;  // HoldUntilFull's file is not made yet
  bool limited = false;  // LimitAccess holds what a file made may grant
  SECURITY_DESCRIPTOR accessLimit{};

  // The attributes, in security, that a file made by this object is created
  // with: null when nothing limits what it grants.
  SECURITY_ATTRIBUTES* CreationSecurity(SECURITY_ATTRIBUTES* security);

  void Init(FileTypeCode type, FileTypeCode creator, int16_t dataFork, int16_t resourceFork, uint32_t access,
            uint32_t permission);
  // The full path into out (512 bytes): 0, or the error of a path that names nothing.
  int32_t BuildPath(char* out);
  // Makes a held file: created under a free temporary name and opened.
  int32_t MakeHeld();
  CFile* NextChild(bool anyName);
  int32_t WriteLine(const char* format, va_list args);
  // Creates, exclusively, the first of stem + number + extension for the
  // numbers first to last (0 is the bare stem) that nothing holds, and keeps
  // its name. The stem is shortened at a character boundary where a name
  // with the number would pass 255 bytes.
  // make false: only names the object by the first that nothing holds.
  int32_t CreateFirstFree(const char* stem, const char* extension, int32_t first, int32_t last,
                          const char* numberFormat, bool make = true);
  // The stem and extension of the name, for CreateFirstFree.
  int32_t SplitName(char* stem, char* extension);
  // The resources that the test source gives this file, *count of them; null
  // when there is no source or it does not know the file.
  const ResourceEntry* SuppliedResources(int32_t* count);
};
