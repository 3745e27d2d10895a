// File records and file lists: InitFromPath and Refresh, sorted and appended
// adds, finding and removing by name and folder, and fresh list ids.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/OArrays.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// Checks file records against real files in a temporary home, and lists of records built in memory
// by Named, whose folders need not exist. Records are cleared before their name and folder are
// set, so the other fields start out known. The list tests add copies of such records, sorted or
// appended, then look them up by name and folder or by list id. Positions count from 1, which
// leaves 0 free to mean that nothing was found.
FileRecord Named(const char* name, const char* folder) {
  FileRecord r;
  r.Clear();
  CToUniName(&r.name, name);
  // The copy is unchecked, so the folder text has to fit the record's fixed field.
  std::strcpy(r.folder, folder);
  return r;
}

std::vector<std::string> Names(CTypeArray& list) {
  std::vector<std::string> out;
  // Each name goes into a string of its own, so the result stays valid when the list changes.
  for (int32_t i = 1; i <= list.GetCount(); i++) out.push_back(UniNameToC(&list.GetRecord(i)->name, nullptr));
  return out;
}

TEST(FileRecord, InitFromPathSplitsAtTheLastSeparator) {
  TempHome home;
  std::string folder = home.Path() + "/Temp/";
  fs::create_directories(folder);
  // The unnamed stream closes at the end of this statement, so all 5 bytes are in the file before
  // its size is read.
  std::ofstream(folder + "a.docx") << "12345";
  FileRecord r;
  r.InitFromPath((folder + "a.docx").c_str());
  EXPECT_EQ(std::string(UniNameToC(&r.name, nullptr)), "a.docx");
  // The folder keeps its final separator, so FullPath can be the folder and the name simply
  // joined.
  EXPECT_STREQ(r.folder, folder.c_str());
  EXPECT_EQ(r.Kind(), kFileKind);
  EXPECT_EQ(r.type, kAnyFileType);
  EXPECT_EQ(r.creator, kAnyFileType);
  EXPECT_EQ(r.size, 5u);
  EXPECT_EQ(r.hidden, 0);
  EXPECT_EQ(r.creationTime, 0u);
  EXPECT_EQ(std::string(r.FullPath()), folder + "a.docx");

  // A path ending in the separator names that folder, with an empty name.
  r.InitFromPath(folder.c_str());
  EXPECT_EQ(r.name.count, 0);
  EXPECT_STREQ(r.folder, folder.c_str());
  EXPECT_EQ(r.Kind(), kFolderKind);
  EXPECT_EQ(r.type, kFolderType);
  EXPECT_EQ(r.size, 0u);

  std::ofstream(folder + ".secret") << "x";
  r.InitFromPath((folder + ".secret").c_str());
  // The leading dot in the name is what makes the item hidden.
  EXPECT_EQ(r.hidden, 1);

  // A missing item changes only the name and folder.
  r.InitFromPath((folder + "missing.docx").c_str());
  EXPECT_EQ(std::string(UniNameToC(&r.name, nullptr)), "missing.docx");
  // The record last described an existing file, yet a missing path ends with type and kindAndId at
  // 0, so nothing of the earlier item may carry over.
  EXPECT_EQ(r.type, 0u);
  EXPECT_EQ(r.kindAndId, 0u);
}

TEST(FileRecord, RefreshKeepsTheListIdAndBitFive) {
  TempHome home;
  FileRecord r = Named("x", (home.Path() + "/").c_str());
  // The list id sits above the low six bits, which leaves it 26 bits. Here 77 << 6 is 4928, and
  // with bit five set the field holds 4960.
  r.kindAndId = (77u << 6) | 0x20;
  // A separate copy of the name keeps the argument from aliasing the record that Refresh rewrites.
  UniName n = r.name;
  std::string folder = home.Path() + "/";
  r.Refresh(&n, folder.c_str());  // x is missing: nothing changes
  EXPECT_EQ(r.kindAndId, (77u << 6) | 0x20);
  fs::create_directories(folder + "x");
  r.Refresh(&n, folder.c_str());
  // Now that the folder exists, its kind joins the low bits, while the id and bit five come
  // through unchanged.
  EXPECT_EQ(r.kindAndId, (77u << 6) | 0x20 | kFolderKind);
  EXPECT_EQ(r.ListId(), 77u);
}

TEST(CTypeArray, SortedAddKeepsDescendingOrderAndAppendKeepsOrder) {
  CTypeArray sorted, appended;
  for (const char* n : {"b", "a", "c"}) {
    FileRecord r = Named(n, "/f/");
    // The second argument chooses the mode: 1 inserts in name order, 0 puts the record at the end.
    sorted.AddRecord(&r, 1);
    appended.AddRecord(&r, 0);
  }
  EXPECT_EQ(Names(sorted), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(Names(appended), (std::vector<std::string>{"b", "a", "c"}));
  // The list holds copies.
  FileRecord r = Named("z", "/f/");
  int32_t at = appended.AddRecord(&r, 0);
  r.size = 99;
  EXPECT_EQ(at, 4);
  EXPECT_EQ(appended.GetRecord(4)->size, 0u);
  // The array's elements are pointers to the records, so the stride follows the pointer size and
  // not the record size.
  EXPECT_EQ(appended.fElementSize, int16_t(sizeof(void*)));
}

TEST(CTypeArray, FindAndRemoveMatchTheFolderWithCaseIgnored) {
  CTypeArray list;
  for (const char* n : {"b.docx", "a.docx", "c.docx"}) {
    FileRecord r = Named(n, "/TEMP/");
    list.AddRecord(&r, 1);
  }
  FileRecord key = Named("a.docx", "/temp/");
  // In descending order the names are c, b, a, so a.docx is at 3. The folder matches despite its
  // case.
  EXPECT_EQ(list.FindRecord(&key), 3);
  FileRecord otherCase = Named("A.docx", "/TEMP/");
  // Unlike the folder, the name must match in case.
  EXPECT_EQ(list.FindRecord(&otherCase), 0);
  FileRecord otherFolder = Named("a.docx", "/elsewhere/");
  EXPECT_EQ(list.FindRecord(&otherFolder), 0);
  EXPECT_EQ(list.RemoveRecord(&otherFolder), 0);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.RemoveRecord(&key), 3);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"c.docx", "b.docx"}));
  EXPECT_EQ(list.GetRecord(0), nullptr);
  // Two records remain, so 3 is just past the end and gives null, as 0 does.
  EXPECT_EQ(list.GetRecord(3), nullptr);
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(CTypeArray, EqualNamesGoBeforeTheEqualRecordMet) {
  CTypeArray list;
  FileRecord first = Named("same", "/one/");
  FileRecord second = Named("same", "/two/");
  list.AddRecord(&first, 1);
  // The new record takes position 1 and pushes the equal one to 2, so the latest of two equal
  // names comes first.
  EXPECT_EQ(list.AddRecord(&second, 1), 1);
  EXPECT_STREQ(list.GetRecord(1)->folder, "/two/");
  EXPECT_STREQ(list.GetRecord(2)->folder, "/one/");
}

TEST(CTypeArray, IdsAreFreshAndFoundById) {
  CTypeArray list;
  const uint32_t base = 0x646f6974;
  EXPECT_EQ(list.NewId(), base + 1);
  FileRecord r = Named("a", "/f/");
  // NewId returns the full 32-bit number, but a record holds 26 bits of it, so the value is masked
  // before it is stored: base + 1 becomes 0x006F6975. FindById takes the masked form too.
  r.SetListId((base + 1) & 0x03FFFFFF);
  list.AddRecord(&r, 0);
  FileRecord s = Named("b", "/f/");
  s.SetListId((base + 3) & 0x03FFFFFF);
  list.AddRecord(&s, 0);
  // The ids in use are base + 1 and base + 3; the gap at base + 2 is passed over while there is
  // room above.
  EXPECT_EQ(list.NewId(), base + 4);  // one above the highest
  FileRecord t = Named("c", "/f/");
  t.SetListId(5);  // below the base: not in the way
  list.AddRecord(&t, 0);
  EXPECT_EQ(list.NewId(), base + 4);
  EXPECT_EQ(list.FindById((base + 3) & 0x03FFFFFF), list.GetRecord(2));
  EXPECT_EQ(list.FindById(6), nullptr);
  // At the top of the 26 bits, the first free id from the base.
  FileRecord top = Named("d", "/f/");
  top.SetListId(0x03FFFFFF);
  list.AddRecord(&top, 0);
  // Nothing lies above the highest id now, so the gaps are searched from the base: base + 1 is
  // taken and base + 2 is free.
  EXPECT_EQ(list.NewId(), base + 2);
}

// Records of one name in many folders, added in name order in any order of
// folders: each is found and removed by its name and folder.
TEST(CTypeArray, SameNamesInManyFoldersAreEachFound) {
  CTypeArray list;
  const char* folders[] = {"/c/", "/a/", "/e/", "/b/", "/d/"};
  for (const char* name : {"m.docx", "a.docx", "z.docx"}) {
    for (const char* folder : folders) {
      FileRecord r = Named(name, folder);
      list.AddRecord(&r, 1);
    }
  }
  ASSERT_EQ(list.GetCount(), 15);
  for (const char* name : {"m.docx", "a.docx", "z.docx"}) {
    for (const char* folder : folders) {
      FileRecord key = Named(name, folder);
      // Five records share each name, so a match on the name alone may land on the wrong one, and
      // the search has to go on among its equals until the folder fits too.
      int32_t at = list.FindRecord(&key);
      ASSERT_NE(at, 0) << name << " " << folder;
      EXPECT_EQ(Names(list)[size_t(at - 1)], name);
      EXPECT_STREQ(list.GetRecord(at)->folder, folder);
    }
    // The name has five matches but none in this folder, so the search must end with 0 rather than
    // settle for an equal name.
    FileRecord absent = Named(name, "/f/");
    EXPECT_EQ(list.FindRecord(&absent), 0);
  }
  for (const char* folder : folders) {
    FileRecord key = Named("m.docx", folder);
    EXPECT_NE(list.RemoveRecord(&key), 0) << folder;
    // Each removal must take out exactly the record asked for, or a later folder in this loop
    // would no longer be found.
    EXPECT_EQ(list.FindRecord(&key), 0);
  }
  // Of the 15 records the five named m.docx are gone.
  EXPECT_EQ(list.GetCount(), 10);
}

}  // namespace
