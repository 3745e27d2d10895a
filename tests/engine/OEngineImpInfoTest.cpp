// The "XInfo" element and the head's original-file fields, through a real
// save and parse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/OEngineExp.h"
#include "engine/OEngineImp.h"
#include "foundation/OFile.h"
#include "tests/engine/DocumentTestSupport.h"

namespace {

// A head with a distinct value in every field.
Head SampleHead() {
  Head h;
  // Clears the padding and the ends of the texts too, since the tests compare whole heads with
  // memcmp.
  std::memset(&h, 0, sizeof h);
  int16_t* shorts[] = {&h.defaultLanguage,
                       &h.defaultTabWidth,
                       &h.pageStartNumber,
                       &h.mirrorMargins,
                       &h.borderOptions,
                       &h.headers,
                       &h.trackRevisions,
                       &h.trackFormatting,
                       &h.revisionDisplay,
                       &h.revisionBar,
                       &h.adjustLineHeightInTable,
                       &h.allowSpaceOfSameStyleInTable,
                       &h.forgetLastTabAlignment,
                       &h.layoutTableRowsApart,
                       &h.useWord97LineBreakRules,
                       &h.doNotUseHTMLParaAuSP,
                       &h.balanceSBDB,
                       &h.ulTrailSpace,
                       &h.backslashToYen,
                       &h.spaceForUL,
                       &h.shapeLayoutLikeWW8,
                       &h.footnoteLayoutLikeWW8,
                       &h.characterSpacingControl,
                       &h.applyBreakingRules,
                       &h.useWord2002TableStyleRules,
                       &h.doNotShadeFormData,
                       &h.alignTablesRowByRow};
  int16_t value = 1;
  // The 27 fields get 1 to 27, so two that are swapped between writer and reader cannot go
  // unnoticed. The first two are then replaced by a language code and a negative width.
  for (int16_t* field : shorts) *field = value++;
  h.defaultTabWidth = -720;
  h.defaultLanguage = 1033;
  std::strcpy(h.originalFileType, "Word2007");
  std::strcpy(h.originalFileName, "report final.docx");
  // Characters that XML must escape, a percent sign, and single bytes above 127 that are not valid
  // UTF-8 as they stand; all have to come back as the same bytes.
  std::strcpy(h.originalTitle, "A & B (100%) \xE9t\xE9 <x>");
  // Leading, doubled and trailing blanks would be lost if a reader trimmed or collapsed them.
  std::strcpy(h.originalSubject, "  two  blanks  ");
  // The longest text that fits: 127 characters, closed by the zero that the memset left.
  std::memset(h.originalAuthor, 'a', 127);
  // Above the largest signed 32-bit number, so it would come back wrong if it were written signed,
  // as -16.
  h.originalFileSize = 0xFFFFFFF0u;
  h.originalFileCrDt = 7;
  h.originalFileMdDt = 8;
  h.numOfPages = 3;
  h.numOfWords = 40000;
  h.numOfCharsNoSpace = -5;
  h.numOfCharsWithSpace = 2000000000;
  return h;
}

std::vector<std::string> AttributeNames(xmlNodePtr element) {
  std::vector<std::string> names;
  // libxml2 links the attributes in document order, which lets the next test check positions as
  // well as names.
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    names.push_back(reinterpret_cast<const char*>(a->name));
  return names;
}

TEST(XInfo, HeadRoundTripsFieldForField) {
  TaskBlock written;
  written->head = SampleHead();
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteInfo(document, written.block); });

  Info info;
  // A pattern instead of zeros, so that a field ReadInfo forgets to set fails the comparison.
  std::memset(&info, 0xA5, sizeof info);
  doc.Read([&](CStream* document) { ReadInfo(document, &info); });
  EXPECT_EQ(info.fVers, 4000);
  EXPECT_EQ(info.fFlag, 0);
  EXPECT_EQ(info.fMark[0], 0);
  Head expected = SampleHead();
  EXPECT_EQ(std::memcmp(&info.head, &expected, sizeof expected), 0);
  // The memcmp above already covers these fields; checking some by name tells which one broke.
  EXPECT_STREQ(info.head.originalTitle, expected.originalTitle);
  EXPECT_EQ(info.head.defaultTabWidth, -720);
  EXPECT_EQ(info.head.numOfWords, 40000);
  EXPECT_EQ(info.head.originalFileSize, 0xFFFFFFF0u);
}

TEST(XInfo, IsTheFirstChildWithItsFortyTwoAttributesInOrder) {
  TaskBlock written;
  SavedDocument doc;
  doc.Write([&](CStream* document) {
    WriteInfo(document, written.block);
    // A sibling written afterwards, so that being the first child means something.
    CStream after(document, "FONTS", 1);
  });
  doc.Read([&](CStream* document) {
    xmlNodePtr first = document->element->children;
    // A failed ASSERT returns from this lambda only; the checks after doc.Read still run.
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(first->name), "XInfo");
    EXPECT_EQ(first->children, nullptr);
    std::vector<std::string> names = AttributeNames(first);
    // Three fields of XInfo itself and 39 of the head: 27 short numbers, five texts, the size, two
    // times and four counts.
    ASSERT_EQ(names.size(), 42u);
    EXPECT_EQ(names[0], "XInfo_fVers");
    EXPECT_EQ(names[1], "XInfo_fFlag");
    EXPECT_EQ(names[2], "XInfo_fMark");
    EXPECT_EQ(names[3], "XHead_defaultLanguage");
    EXPECT_EQ(names[9], "XHead_originalFileType");
    EXPECT_EQ(names[14], "XHead_originalFileSize");
    EXPECT_EQ(names[41], "XHead_alignTablesRowByRow");
  });
  std::string text = doc.Text();
  EXPECT_NE(text.find("XInfo_fVers=\"4000\" XInfo_fFlag=\"0\" XInfo_fMark=\"\""), std::string::npos);
  EXPECT_EQ(text.find("<XHead"), std::string::npos);
}

TEST(XInfo, MissingKeysReadZeroAndAnyVersionIsRead) {
  SavedDocument doc;
  doc.Write([&](CStream* document) {
    CStream info(document, "XInfo", 1);
    int16_t version = 17;
    int32_t words = 12;
    // The values are passed by address, and the letter has to match the type: %d points to 16
    // bits, %l to 32.
    info.Write(nullptr, 0, "XInfo_fVers %d XHead_numOfWords %l", {&version, &words});
  });
  Info info;
  std::memset(&info, 0xA5, sizeof info);
  doc.Read([&](CStream* document) { ReadInfo(document, &info); });
  EXPECT_EQ(info.fVers, 17);
  EXPECT_EQ(info.head.numOfWords, 12);
  Info expected;
  std::memset(&expected, 0, sizeof expected);
  expected.fVers = 17;
  expected.head.numOfWords = 12;
  // Comparing the whole structure shows that every key left out of the element reads as zero,
  // including the mark and the texts.
  EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);
}

TEST(XInfo, MarkTravelsAsItsCharactersAndReadsBackCounted) {
  struct Case {
    std::string stored;
    std::string expected;
  } cases[] = {
      {"", ""}, {"abc", "abc"}, {"50% & more", "50% & more"}, {std::string(300, 'm'), std::string(254, 'm')}};
  for (const Case& c : cases) {
    SavedDocument doc;
    doc.Write([&](CStream* document) {
      CStream info(document, "XInfo", 1);
      info.Write(nullptr, 0, "XInfo_fMark %s", {c.stored.c_str()});
    });
    Info info;
    doc.Read([&](CStream* document) { ReadInfo(document, &info); });
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.fMark + 1), info.fMark[0]), c.expected);
    EXPECT_EQ(info.fMark[info.fMark[0] + 1], 0);
  }

  // A written mark is its text, not its count byte.
  TaskBlock written;
  CToPascal(written->mark, "xyz");
  SavedDocument doc;
  doc.Write([&](CStream* document) { WriteInfo(document, written.block); });
  EXPECT_NE(doc.Text().find("XInfo_fMark=\"xyz\""), std::string::npos);
}

TEST(XInfo, AMissingElementFailsWithNoMemory) {
  SavedDocument doc;
  doc.Write([](CStream*) {});
  Info info;
  // An absent XInfo is an error and not an empty head; the code raised for it is kNoMemory.
  doc.Read([&](CStream* document) { EXPECT_EQ(RaisedCode([&] { ReadInfo(document, &info); }), kNoMemory); });
}

TEST(OriginalFile, NameTypeSizeAndTimesComeFromTheSource) {
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"report.final.docx", "report.final.docx"},
      // 127 ASCII bytes fit; the 128th is cut.
      {std::string(130, 'n'), std::string(127, 'n')},
      // Two-byte characters: 63 of them fit in 127 bytes, never half of one.
      {[] {
         std::string s;
         for (int i = 0; i < 100; i++) s += "\xC3\xA9";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 63; i++) s += "\xC3\xA9";
         return s;
       }()},
      // A three-byte character across the cut goes whole.
      {std::string(125, 'x') + "\xE2\x80\xA2" + "tail", std::string(125, 'x')},
  };
  for (const Case& c : cases) {
    TempHome home;
    WriteFile(home.Join(c.name), "twelve bytes");
    std::string folder = home.Path() + "/";
    CFile file(c.name.c_str(), folder.c_str(), kAnyFileType, kAnyFileType, 1, 0, GENERIC_READ, 0);
    ASSERT_EQ(file.Open(), 0) << c.name;
    Head head;
    // The pattern shows which fields are written: the times must become 0, while numOfWords has to
    // keep 0x5A5A5A5A.
    std::memset(&head, 0x5A, sizeof head);
    FillOriginalFile(&head, &file, "Word2007");
    EXPECT_STREQ(head.originalFileName, c.expected.c_str());
    EXPECT_STREQ(head.originalFileType, "Word2007");
    EXPECT_EQ(head.originalFileSize, 12u);
    EXPECT_EQ(head.originalFileCrDt, 0u);
    EXPECT_EQ(head.originalFileMdDt, 0u);
    // The other fields are the importer's.
    EXPECT_EQ(head.numOfWords, 0x5A5A5A5A);
  }
}

TEST(CopyHead, CopiesEveryFieldAndEndsTheTexts) {
  Head source = SampleHead();
  Head copy;
  std::memset(&copy, 0, sizeof copy);
  EXPECT_EQ(CopyHead(&copy, &source), &copy);
  EXPECT_EQ(std::memcmp(&copy, &source, sizeof copy), 0);

  // Leaves no closing zero anywhere in the field, so the copy has to give up the last character
  // for one: 127 remain.
  std::memset(source.originalTitle, 'T', sizeof source.originalTitle);
  CopyHead(&copy, &source);
  EXPECT_EQ(std::strlen(copy.originalTitle), 127u);
}

}  // namespace
