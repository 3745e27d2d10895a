// File records and the lists that own them: FileRecord describes one file or
// folder by value (name, folder, codes, size, batch results); CTypeArray is a
// list of owned heap copies of records, searched and sorted by name.
#pragma once

#include <cstdint>

#include "foundation/OArray.h"
#include "foundation/OStrings.h"

constexpr FileTypeCode kAnyFileType = MakeTypeCode('?', '?', '?', '?');
constexpr FileTypeCode kFolderType = MakeTypeCode('*', '*', '*', '*');

constexpr uint32_t kFileKind = 0;
constexpr uint32_t kFolderKind = 3;

struct FileRecord {
  UniName name;           // last component; empty for a path ending in a separator
  FileTypeCode type;      // '????' for a file, '****' for a folder
  FileTypeCode creator;   // as type
  uint8_t info[80];       // zero; nothing fills it
  int16_t importResult;   // -1 registered, 0 imported, else the failure code
  int16_t exportResult;   // -1 registered, 0 exported, else the failure code
  int16_t hidden;         // 1 when the file system marks the item hidden
  char* labelRef;         // refers to label, set with it; nothing reads it
  uint32_t size;          // low 32 bits of the size; 0 for a folder
  uint32_t creationTime;  // seconds, as the file layer gives them
  uint32_t accessTime;    // seconds, as the file layer gives them
  uint32_t kindAndId;     // bits 0-4 kind, bit 5 kept as it is, bits 6-31 list id
  char label[512];        // for a file inside a dropped folder: that folder's parent
  char folder[512];       // folder of the item, ending with the path separator
  char status[256];       // status text of the conversion

  uint32_t Kind() const { return kindAndId & 0x1F; }
  void SetKind(uint32_t kind) { kindAndId = (kindAndId & ~0x1Fu) | (kind & 0x1F); }
  uint32_t ListId() const { return kindAndId >> 6; }
  void SetListId(uint32_t id) { kindAndId = (kindAndId & 0x3Fu) | (id << 6); }

  void Clear();
  void InitFromName(const UniName* itemName, const char* folderText);
  void InitFromPath(const char* path);
  void Refresh(const UniName* itemName, const char* folderText);
  // folder followed by name, in one static 512-byte buffer shared by all records.
  char* FullPath();
};

class CTypeArray : public CArray {
 public:
  CTypeArray();
  ~CTypeArray() override;

  void RemoveAll() override;
  int16_t Compare(const void* a, const void* b) override;

  virtual int32_t AddRecord(const FileRecord* record, int16_t sorted);
  // RemoveRecord and FindRecord take the record of the same name and folder
  // in a list added to in name order: one binary search on the name, then the
  // records of that name. RemoveRecord gives the index the record had, 0
  // (nothing changed) when it is not there.
  virtual int32_t RemoveRecord(const FileRecord* record);
  virtual int32_t FindRecord(const FileRecord* record);
  virtual FileRecord* GetRecord(int32_t index);
  virtual FileRecord* FindById(uint32_t listId);
  // An id that no record holds: one above the highest, in one walk.
  virtual uint32_t NewId();
};

// Search callbacks (record i first, the key second, so lists sort descending).
int32_t CompareRecordNames(int32_t i, const void* key, CArray* array);
int32_t CompareRecordSpecs(int32_t i, const void* key, CArray* array);
