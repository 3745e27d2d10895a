// The engine's registries: every importer and exporter row with its
// descriptor, field by field, and look-ups by index and name inside the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/OTranslatorRegistry.h"
#include "translators/OTranslator.h"

namespace {

// What a kind slot that a row leaves unused must hold as its type and creator; ExpectRow compares
// the slots after the first with it.
constexpr FileTypeCode kUnknown = MakeTypeCode('?', '?', '?', '?');

// Rows fill this by position, and many neighbouring fields are plain ints, so two swapped values
// still compile. A new field needs a value at the same place in both tables below. What is alike
// in all rows, such as a conversionMode of 1, is a literal in ExpectRow instead.
struct RowExpectation {
  int32_t index;
  const char* name;
  int usage;
  int preferred;
  int fileMode1;
  int fileMode2;
  int checkFile;
  int takesUnicode;
  int tableMode;
  int noRunStartFormats;
  uint16_t storyMask;
  uint32_t kindTests;
  const char* kindType;  // four characters
  const char* kindCreator;
  const char* kindExtension;
  const char* signature;     // at offset 0; null for none
  const char* openWithType;  // null for none
  const char* openWithCreator;
  const char* openWithExtension;
  const char* openWithName;
};

// Reads four characters without checking the length, so shorter codes are padded with a blank, as
// in "RTF ".
FileTypeCode Code(const char* text) { return MakeTypeCode(text[0], text[1], text[2], text[3]); }

// Looks the row up by its own index, not by its place in the list. The ASSERT leaves only this
// function, so after a missing descriptor the caller's loop still checks the remaining rows.
void ExpectRow(TranslatorEntry* table, const RowExpectation& row) {
  SCOPED_TRACE(row.name);
  CTranslator translator(table);
  const TranslatorDescriptor* d = translator.GetDescriptor(row.index);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, row.name);
  EXPECT_EQ(d->usage, row.usage);
  EXPECT_EQ(d->conversionMode, 1);
  EXPECT_EQ(d->preferred, row.preferred);
  EXPECT_EQ(d->fileMode1, row.fileMode1);
  EXPECT_EQ(d->fileMode2, row.fileMode2);
  EXPECT_EQ(d->noMainStoryProgress, 0);
  EXPECT_EQ(d->takesUnicode, row.takesUnicode);
  EXPECT_EQ(d->tableMode, row.tableMode);
  EXPECT_EQ(d->noRunStartFormats, row.noRunStartFormats);
  EXPECT_EQ(d->checkFile, row.checkFile);
  EXPECT_EQ(d->storyMask, row.storyMask);
  EXPECT_EQ(d->kindCount, 1);
  EXPECT_EQ(d->kinds[0].tests, row.kindTests);
  EXPECT_EQ(d->kinds[0].type, Code(row.kindType));
  EXPECT_EQ(d->kinds[0].creator, Code(row.kindCreator));
  EXPECT_STREQ(d->kinds[0].extension, row.kindExtension);
  EXPECT_STREQ(d->kinds[0].namePattern, "");
  // Starts at 1 because kindCount is 1: slot 0 holds the row's own kind.
  for (int k = 1; k < kMaxFileKinds; k++) {
    EXPECT_EQ(d->kinds[k].tests, 0u);
    EXPECT_EQ(d->kinds[k].type, kUnknown);
    EXPECT_EQ(d->kinds[k].creator, kUnknown);
  }
  // The expected length leaves out the terminating zero: "%PDF" must be stored with length 4. A
  // null signature demands a count of 0 and an empty first slot.
  if (row.signature) {
    EXPECT_EQ(d->signatureCount, 1);
    EXPECT_EQ(d->signatures[0].length, std::strlen(row.signature));
    EXPECT_EQ(d->signatures[0].offset, 0u);
    EXPECT_EQ(std::memcmp(d->signatures[0].bytes, row.signature, std::strlen(row.signature)), 0);
  } else {
    EXPECT_EQ(d->signatureCount, 0);
    EXPECT_EQ(d->signatures[0].length, 0u);
  }
  EXPECT_EQ(d->signatures[1].length, 0u);
  if (row.openWithType) {
    EXPECT_EQ(d->openWithType, Code(row.openWithType));
    EXPECT_EQ(d->openWithCreator, Code(row.openWithCreator));
    EXPECT_STREQ(d->openWithExtension, row.openWithExtension);
    EXPECT_STREQ(d->openWithName, row.openWithName);
  } else {
    EXPECT_EQ(d->openWithType, 0u);
    EXPECT_EQ(d->openWithCreator, 0u);
    EXPECT_STREQ(d->openWithExtension, "");
    EXPECT_STREQ(d->openWithName, "");
  }
}

TEST(RegistryTest, ImporterRowsHoldTheirDescriptors) {
  const RowExpectation rows[] = {
      {0, "AppleWorks", 1, 1, 1, 0, 1, 0, 0, 0, 0, 0x10, "????", "????", "", nullptr, nullptr, "", "", ""},
      {1, "NisusWriter", 1, 1, 1, 1, 0, 0, 0, 0, 0, 0x03, "TEXT", "NISI", "", nullptr, nullptr, "", "", ""},
      {2, "PDF", 1,      1,      1,  0,      0,      0,      0,     0,
       0, 0x10,  "????", "????", "", "%PDF", "PDF ", "CARO", "pdf", "Adobe Reader"},
      {3, "RTF", 1,      1,      1,  0,         0,      0,      0,     0,
       0, 0x10,  "????", "????", "", "{\\rtf1", "RTF ", "MSWD", "rtf", "Microsoft Word"},
      {4, "Text", 1,      0,      1,     0,       1,      0,      0,     0,
       0, 0x10,   "TEXT", "ttxt", "txt", nullptr, "TEXT", "ttxt", "txt", "Text Editor"},
      {5, "Word2003", 2, 1, 1, 0, 1, 0, 0, 0, 0, 0x10, "????", "????", "", nullptr, nullptr, "", "", ""},
      {6, "Word2007", 2, 1, 1, 0, 1, 0, 0, 0, 0, 0x10, "????", "????", "", "PK", nullptr, "", "", ""},
  };
  CImporterTable importers(kImporterRegistry);
  // Catches a row added to the registry without an expectation here, which the loop below would
  // miss.
  EXPECT_EQ(importers.GetCount(), 7);
  for (const RowExpectation& row : rows) ExpectRow(kImporterRegistry, row);
}

TEST(RegistryTest, ExporterRowsHoldTheirDescriptors) {
  // These indices are also the kRtfTarget, kTextTarget and kUnicodeTarget of WholeRoadTest.cpp, so
  // a new order in the registry must be followed there too.
  const RowExpectation rows[] = {
      {0, "RTF", 2, 1, 1, 0, 0, 1, 1, 1, 0x00FF, 0, "RTF ", "MSWD", "rtf", nullptr, nullptr, "", "", ""},
      {1, "Text", 3, 1, 1, 1, 0, 0, 3, 0, 0, 0, "TEXT", "ttxt", "txt", nullptr, nullptr, "", "", ""},
      {2, "Unicode", 1, 1, 1, 1, 0, 1, 3, 0, 0, 0, "TEXT", "ttxt", "txt", nullptr, nullptr, "", "", ""},
  };
  CTranslator exporters(kExporterRegistry);
  EXPECT_EQ(exporters.GetCount(), 3);
  for (const RowExpectation& row : rows) ExpectRow(kExporterRegistry, row);
  // The text targets write no picture.
  for (int32_t index : {0, 1, 2}) EXPECT_EQ(exporters.GetDescriptor(index)->noPictures, index == 0 ? 0 : 1);
}

TEST(RegistryTest, LookUpsStayInsideTheTable) {
  CTranslator exporters(kExporterRegistry);
  // Starts out non-null, so that the null found afterwards proves that GetEntry wrote it.
  TranslatorEntry* entry = &kExporterRegistry[0];
  exporters.GetEntry(-1, &entry);
  EXPECT_EQ(entry, nullptr);
  entry = &kExporterRegistry[0];
  // The count, 3, is the first index past the last row.
  exporters.GetEntry(exporters.GetCount(), &entry);
  EXPECT_EQ(entry, nullptr);
  exporters.GetEntry(2, &entry);
  EXPECT_EQ(entry, &kExporterRegistry[2]);
  EXPECT_EQ(exporters.GetDescriptor(3), nullptr);
  EXPECT_EQ(exporters.GetDescriptor(-1), nullptr);

  // No row has index 7, so finding it unchanged shows that a failed look-up leaves the caller's
  // index alone.
  int32_t index = 7;
  EXPECT_EQ(exporters.FindByName("rtf", &index), nullptr);
  EXPECT_EQ(index, 7);
  // Compares pointers: the look-up must return the table's own descriptor, not an equal copy.
  EXPECT_EQ(exporters.FindByName("RTF", &index), kExporterRegistry[0].descriptor);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(exporters.FindByName("Unicode", &index), kExporterRegistry[2].descriptor);
  EXPECT_EQ(index, 2);
  // A name cut short does not match, and the index keeps the 2 of the look-up before.
  EXPECT_EQ(exporters.FindByName("Unicod", &index), nullptr);
  EXPECT_EQ(index, 2);
}

}  // namespace
