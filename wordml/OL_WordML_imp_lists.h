// The numbering: list definitions, list instances and picture bullets,
// each found by its id.
#pragma once

#include <cstdint>

#include "foundation/OArray.h"
#include "model/OCommon.h"
#include "wordml/OL_WordML_imp_styles.h"

// Member by member, the level text pointers included (not the texts).
ListOvr* CopyListOvr(ListOvr* dst, const ListOvr* src);

// Each held record owns its level texts until the tables are delivered; the
// ParamBlock owns them from then on.
class TListDef : public CBase {
 public:
  TListDef();
  ~TListDef() override;
  ListDef record;
  NamedBits levelNamed[kListLevels];  // of each level's blocks, as read
  int16_t hasListId;                  // 1 when the record's listId is the definition's own w:nsid (w:lsid)
  int16_t delivered;                  // 1 when the ParamBlock owns the record's levels
};

class TListOvr : public CBase {
 public:
  TListOvr();
  ~TListOvr() override;
  ListOvr record;
  int16_t delivered;  // 1 when the ParamBlock owns the record's levels
};

class TListPic : public CBase {
 public:
  TListPic();
  ~TListPic() override;
  TListPic(const TListPic&) = delete;
  TListPic& operator=(const TListPic&) = delete;
  CPicture* picture;  // owned; null for a bullet without picture
  int32_t listPicBulletId;
};

// The first record of each id, found in constant time.
class TIdIndex {
 public:
  TIdIndex();
  ~TIdIndex();
  TIdIndex(const TIdIndex&) = delete;
  TIdIndex& operator=(const TIdIndex&) = delete;

  // The record of the id, or null.
  void* Find(int32_t id) const;
  // Keeps the record unless one of the id is held; kNoMemory when the index
  // cannot grow.
  void Add(int32_t id, void* record);

 private:
  struct Slot {
    int32_t id;
    void* record;  // null: a free slot
  };
  Slot* slots;
  uint32_t room;  // 0 or a power of two
  uint32_t used;
};

// The list definitions, instances and picture bullets in reading order.
class TListDefsArray : public CBase {
 public:
  TListDefsArray();
  ~TListDefsArray() override;
  TListDefsArray(const TListDefsArray&) = delete;
  TListDefsArray& operator=(const TListDefsArray&) = delete;

  // 1 when taken over; 0 when an entry of the same id is held (the caller keeps it).
  virtual int32_t AddListDef(TListDef* definition);
  virtual int32_t AddListOvr(TListOvr* instance);
  virtual int32_t AddListPic(TListPic* bullet);
  virtual TListDef* FindListDef(int32_t id);
  virtual TListOvr* FindListOvr(int32_t id);
  virtual TListPic* FindListPic(int32_t id);
  // The definition the instance of that id uses, or null.
  virtual TListDef* FindListDefOfOvr(int32_t id);

  CArray* definitions;
  CArray* overrides;
  CArray* pictures;

 private:
  TIdIndex definitionIds;
  TIdIndex overrideIds;
  TIdIndex pictureIds;
};

// --- The importer's state that this part owns (a member of CWordMLImporter).

// The numbering (OL_WordML_imp_lists.cpp); read by OL_WordML_imp_styles.cpp.
struct ListTables {
  TListDefsArray* fListDefs = nullptr;
  CLevelPool fLevelPool;  // while the numbering is read: its alike levels share one record
};
