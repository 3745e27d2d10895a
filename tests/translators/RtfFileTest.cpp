// The RTF syntax writer: text encoding, the two targets, the copy of the body,
// group counting, special characters, fields and bookmarks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OFile.h"
#include "model/OItemCodes.h"
#include "model/OStory.h"
#include "tests/support/ExportDriver.h"
#include "tests/support/RtfReader.h"
#include "translators/OL_RTF_exp.h"

namespace {

namespace fs = std::filesystem;

// Drives a CRTFFile directly and checks the exact bytes, return values and group counts it gives.
// The writer starts out on a temporary body file; ToOutput or WriteHeaderStart turns it to the
// output file, and CopyBody then brings the body over. It counts open groups for each of the two
// targets, and an unfinished escape carries from one write into the next. Special characters go
// through WriteSpecialCharacter, with an RTFFieldNesting that the caller passes along to hold the
// state of open fields between calls.
constexpr int32_t kWestern = 0x500;   // Windows-1252
constexpr int32_t kCyrillic = 0x502;  // Windows-1251
constexpr int32_t kJapanese = 0x420;  // Shift-JIS
constexpr int32_t kMacRoman = 0;
constexpr int32_t kNoConverter = 1;  // a Macintosh script this system cannot convert

// A writer over the driver's block, its output opened as the exporter base opens it.
class RtfFileTest : public ::testing::Test {
 protected:
  // A new writer's target is the body, so a test that reads Output() must first call ToOutput,
  // WriteHeaderStart or CopyBody.
  void SetUp() override {
    output = driver.NewOutputFile("rtf");
    writer = new CRTFFile(driver.Block(), output);
  }
  // The writer goes before the output it was built on. Some tests have disposed the writer
  // themselves by now, so Dispose has to accept a pointer it has already handled.
  void TearDown() override {
    Dispose(&writer);
    Dispose(&output);
  }
  // Writes go to the output file from here on.
  void ToOutput() { writer->target = kRTFOutput; }
  // The files as written so far, gathered bytes too.
  std::string Output() {
    output->Flush();
    return driver.Output();
  }
  std::string Body() {
    // This flush makes the body's file even when the body would still fit in memory. A test that
    // checks whether a file exists must not call Body() first.
    writer->BodyFile()->Flush();
    return ReadFileBytes(writer->BodyFile()->FullPath());
  }

  ExportDriver driver{0};
  CFile* output = nullptr;
  CRTFFile* writer = nullptr;
};

// One text for WriteText and the exact bytes it must give in the encoding named.
struct EncodingCase {
  const char* what;
  std::u16string units;
  int32_t encoding;
  std::string bytes;
};

// Names the case in test listings.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.what; }

const EncodingCase kEncodingCases[] = {
    {"escapes of RTF's own characters", u"a{b}c\\d", kWestern, "a\\{b\\}c\\\\d"},
    {"tab", u"\t", kWestern, "\\tab "},
    {"no-break space", u"\u00A0", kWestern, "\\~"},
    {"right single quote", u"\u2019", kWestern, "\\rquote "},
    {"quotes, bullet and dashes", u"\u2018\u201C\u201D\u2022\u2013\u2014", kWestern,
     "\\lquote \\ldblquote \\rdblquote \\bullet \\endash \\emdash "},
    {"e acute", u"\u00E9", kWestern, "\\u233\\'e9"},
    {"Cyrillic letter in Western", u"\u0416", kWestern, "\\u1046\\'5f"},
    {"Cyrillic letter in Cyrillic", u"\u0416", kCyrillic, "\\u1046\\'c6"},
    {"control unit", u"\n", kWestern, "\\u10\\'0a"},
    {"two Japanese characters and a half-width katakana", u"\u3042\u3044\uFF71", kJapanese,
     "\\uc0002\\u12354\\'82\\'a0\\u12356\\'82\\'a2\\uc0001\\u65393\\'b1"},
    {"symbol-font unit", u"\uF020", kWestern, "\\'20"},
    {"symbol-font bullet", u"\uF0B7", kWestern, "\\'b7"},
    {"en space", u"\u2002", kWestern, "\\u8194\\'5f"},
    {"em space", u"\u2003", kWestern, "\\u8195\\'5f"},
    {"four-per-em space", u"\u2005", kWestern, "\\u8197\\'20"},
    {"figure space", u"\u2007", kWestern, "\\'20"},
    {"no converter", u"A", kNoConverter, "\\u65\\'5f"},
    {"MacRoman e diaeresis is no quote", u"\u00EB", kMacRoman, "\\u235\\'91"},
    {"MacRoman left quote", u"\u2018", kMacRoman, "\\lquote "},
    {"Shift-JIS yen is no backslash", u"\u00A5", kJapanese, "\\u165\\'5c"},
    {"surrogate pair", u"\U0001F600", kWestern, "\\u55357\\'5f\\u56832\\'5f"},
    {"replacement character", u"\uFFFD", kWestern, "\\u65533\\'5f"},
};

class RtfEncodingTest : public RtfFileTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(RtfEncodingTest, WritesTheUnitsAsRtf) {
  const EncodingCase& c = GetParam();
  ToOutput();
  // The length is in units here, whereas CharToRTF further down takes it in bytes.
  writer->WriteText(reinterpret_cast<const UniChar*>(c.units.data()), int32_t(c.units.size()), c.encoding);
  EXPECT_EQ(Output(), c.bytes) << c.what;
  // Whatever the code page, a reader finds valid RTF in a group.
  RtfReader reader("{\\rtf1 {" + Output() + "}}");
  EXPECT_TRUE(reader.Ok()) << c.what << ": " << reader.ProblemText();
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfEncodingTest, ::testing::ValuesIn(kEncodingCases));

TEST_F(RtfFileTest, EachTextCallStartsAgainFromTheFallbackCountOne) {
  ToOutput();
  const UniChar japanese[] = {0x3042};
  writer->WriteText(japanese, 1, kJapanese);
  writer->WriteText(japanese, 1, kJapanese);
  EXPECT_EQ(Output(), "\\uc0002\\u12354\\'82\\'a0\\uc0002\\u12354\\'82\\'a0");
}

// An ASCII unit is written alike by every converter of a code page, the
// first and those after it, whatever room it is given: as its own byte where
// the code page takes it so, else as the code page has it.
TEST_F(RtfFileTest, AsciiUnitsAreWrittenAlikeByEveryConverterOfACodePage) {
  for (int32_t encoding : {kWestern, kCyrillic, kJapanese, kMacRoman, kNoConverter}) {
    // 256 leaves room for any escape, 2 for one byte and its NUL, and 1 for the NUL alone.
    for (uint32_t capacity : {256u, 2u, 1u}) {
      for (UniChar unit = 0; unit < 0x80; unit++) {
        char first[256], again[256];
        int16_t firstState = 1, againState = 1;
        CRTFUnicode one{TextEncoding(encoding)};
        const int16_t firstLength = one.CharToRTF(&unit, 2, first, capacity, &firstState);
        // Made while the first converter of the same code page still exists, and given the same
        // unit and room.
        CRTFUnicode other{TextEncoding(encoding)};
        const int16_t againLength = other.CharToRTF(&unit, 2, again, capacity, &againState);
        const std::string what =
            std::to_string(encoding) + " " + std::to_string(unit) + " in " + std::to_string(capacity);
        // An ASSERT, since the comparison below builds its strings from these two lengths.
        ASSERT_EQ(againLength, firstLength) << what;
        EXPECT_EQ(std::string(again, size_t(againLength)), std::string(first, size_t(firstLength))) << what;
        EXPECT_EQ(againState, firstState) << what;
        // No unit fits beside its NUL in one byte.
        if (capacity == 1) {
          EXPECT_EQ(againLength, 0) << what;
        }
        uint8_t byte = 0;
        // True where the code page turns the unit into the one byte of the same value. Control
        // units, the backslash and the braces are left out of the check below because RTF needs
        // them escaped even then.
        const bool own = other.Convert(&unit, 2, &byte, 1) == 1 && byte == unit;
        if (own && capacity >= 2 && unit >= 0x20 && unit != '\\' && unit != '{' && unit != '}') {
          EXPECT_EQ(std::string(again, size_t(againLength)), std::string(1, char(unit))) << what;
        }
      }
    }
  }
}

TEST_F(RtfFileTest, ByteAndUnicodeEscapesRespectTheirCapacity) {
  CRTFUnicode converter(kWestern);
  char out[8];
  // The escape takes 4 characters and its NUL a fifth, so 5 is the least room for it. With 4 the
  // byte is stored raw and the length is 1.
  EXPECT_EQ(converter.ByteToRTF(0xE9, out, 5), 4);
  EXPECT_STREQ(out, "\\'e9");
  EXPECT_EQ(converter.ByteToRTF(0xE9, out, 4), 1);
  EXPECT_EQ(out[0], char(0xE9));
  EXPECT_EQ(converter.UnicodeToRTF(65535, out, 8, 0), 7);
  EXPECT_STREQ(out, "\\u65535");
  EXPECT_EQ(converter.UnicodeToRTF(65535, out, 7, 0), 0);
  EXPECT_EQ(converter.UnicodeToRTF(233, out, 8, 0), 5);
  EXPECT_STREQ(out, "\\u233");
}

TEST_F(RtfFileTest, NumbersCharsetsAndIndexTests) {
  // -1 is the one value that gives an empty text; its neighbours 0 and -2 are written as numbers.
  EXPECT_STREQ(writer->FormatNumber(-1), "");
  EXPECT_STREQ(writer->FormatNumber(0), "0");
  EXPECT_STREQ(writer->FormatNumber(-2), "-2");
  // Every other value as the C library formats it.
  for (int32_t value = INT16_MIN; value <= INT16_MAX; value++) {
    if (value == -1) continue;
    // The longest text, -32768, takes 6 characters and a NUL.
    char expected[8];
    std::snprintf(expected, sizeof expected, "%d", int(value));
    ASSERT_STREQ(writer->FormatNumber(int16_t(value)), expected) << value;
  }
  EXPECT_EQ(writer->CharsetOfLanguage(0x409, 0), 0);
  EXPECT_EQ(writer->CharsetOfLanguage(0x407, 3), 0);
  // The second argument makes no difference here: 0 and 7 give the same charset for this language.
  EXPECT_EQ(writer->CharsetOfLanguage(0x419, 0), 204);
  EXPECT_EQ(writer->CharsetOfLanguage(0x419, 7), 204);
  EXPECT_EQ(writer->CharsetOfLanguage(0x411, 0), 128);
  Rows rows = {};
  rows.rows = 3;
  // The last row follows the block's tableRowCount and not rows.rows: a count of 0 makes -1 the
  // last index and 0 not, and a count of 4 makes it 3.
  driver.Block()->tableRowCount = 0;
  EXPECT_EQ(writer->IsLastRow(&rows, -1), 1);
  EXPECT_EQ(writer->IsLastRow(&rows, 0), 0);
  driver.Block()->tableRowCount = 4;
  EXPECT_EQ(writer->IsLastRow(&rows, 3), 1);
  // The last cell does go by rows.rows: with 3 the last index is 2.
  EXPECT_EQ(writer->IsLastCell(&rows, 2), 1);
  EXPECT_EQ(writer->IsLastCell(&rows, 1), 0);
  EXPECT_EQ(writer->IsFirstIndex(&rows, 0), 1);
  EXPECT_EQ(writer->IsFirstIndexB(&rows, 1), 0);
}

TEST_F(RtfFileTest, WritesGoToTheBodyUntilTheHeaderStarts) {
  writer->Write("body");
  EXPECT_EQ(Body(), "body");
  EXPECT_EQ(Output(), "");
  // This also turns the writer to the output, with no call of ToOutput, so "head" follows the
  // header while the body keeps its 4 bytes.
  writer->WriteHeaderStart();
  writer->Write("head");
  EXPECT_EQ(Body(), "body");
  EXPECT_EQ(Output(), "{\\rtf1\\ansi\\uc1\\deff0\\deflang1033\r\nhead");
}

TEST_F(RtfFileTest, AFormattedTextLongerThanTheBufferIsWrittenWhole) {
  ToOutput();
  std::string name(5000, 'x');
  writer->Write("{\\*\\bkmkstart %s}", name.c_str());
  EXPECT_EQ(Output(), "{\\*\\bkmkstart " + name + "}");
  // The braces stand in the format, on both sides of the long argument, and must be counted on
  // this path as well.
  EXPECT_EQ(writer->OpenGroups(kRTFOutput), 0);
}

// Formats are written as the C library formats them, those of only "%d",
// "%s" and "%%" and the others alike.
TEST_F(RtfFileTest, FormattedTextsAreWhatTheLibraryFormats) {
  ToOutput();
  const char* null = nullptr;
  // INT32_MIN has no positive counterpart in 32 bits, so a formatter that negates first and then
  // writes digits would fail on it.
  writer->Write("\\li%d\\ri%d", -720, INT32_MIN);
  writer->Write("%s%s|%%|%d", "\\f", "", INT32_MAX);
  // Conversions other than the three simple ones, with a width and with a 64-bit argument.
  writer->Write("\\'%02x %lld", 0xAB, 1234567890123LL);
  writer->Write("[%s]", null);
  char expected[256];
  // The expected text passes "(null)" as a string of its own, because the C standard leaves a null
  // pointer for %s undefined. The writer is given the real null pointer.
  std::snprintf(expected, sizeof expected, "\\li%d\\ri%d%s%s|%%|%d\\'%02x %lld[%s]", -720, INT32_MIN, "\\f",
                "", INT32_MAX, 0xAB, 1234567890123LL, "(null)");
  EXPECT_EQ(Output(), expected);
}

TEST_F(RtfFileTest, CountsUnescapedBracesOnEachTarget) {
  // Four braces, of which the two after a backslash are text, so 2 groups are open.
  writer->Write("{{\\{\\}");
  EXPECT_EQ(writer->OpenGroups(kRTFBody), 2);
  // This pair is an escaped backslash and is complete, so the closing brace of the next write
  // counts and 1 group stays open.
  writer->Write("\\\\");
  writer->Write("}");
  EXPECT_EQ(writer->OpenGroups(kRTFBody), 1);
  ToOutput();
  writer->Write("{");
  EXPECT_EQ(writer->OpenGroups(kRTFOutput), 1);
  writer->CopyBody();
  // The copy moves the body's count along with its bytes: the output's 1 and the body's 1 make 2,
  // and the body is left with 0.
  EXPECT_EQ(writer->OpenGroups(kRTFOutput), 2);
  EXPECT_EQ(writer->OpenGroups(kRTFBody), 0);
}

// The groups that bytes leave open, counted the plain way: a backslash takes
// the byte after it, wherever that byte comes from.
int32_t GroupsOpenedBy(const std::string& bytes) {
  int32_t open = 0;
  // Runs over the finished bytes, where the borders between writes and arguments no longer show. A
  // backslash at the very end moves the index past the size, which ends the loop.
  for (size_t i = 0; i < bytes.size(); i++) {
    if (bytes[i] == '\\')
      i++;
    else if (bytes[i] == '{')
      open++;
    else if (bytes[i] == '}')
      open--;
  }
  return open;
}

// Formatted writes count the braces and backslashes of their arguments as
// those of their format, an escape reaching into a conversion, across
// conversions and into the next write.
TEST_F(RtfFileTest, FormattedWritesCountTheGroupsOfEveryByteWritten) {
  struct Case {
    const char* what;
    void (*write)(CRTFFile*);
  };
  // An escape takes whatever byte comes out next. In "\%s{" with "{" it takes the argument's brace
  // and the format's brace counts, so 1 group is open; with an empty text it takes the format's
  // brace and none is. A number after a backslash loses its first character, digit or minus sign,
  // to the escape. The value 0x7B is formatted as the characters 7b, not as a brace, so it opens
  // nothing.
  const Case cases[] = {
      {"braces in a text", [](CRTFFile* w) { w->Write("%s%s", "{{", "}"); }},
      {"an escape before a text", [](CRTFFile* w) { w->Write("\\%s{", "{"); }},
      {"an escape before a number", [](CRTFFile* w) { w->Write("{\\%d{", 7); }},
      {"an escape before a negative number", [](CRTFFile* w) { w->Write("{\\%d{", -7); }},
      {"an escape before a percent", [](CRTFFile* w) { w->Write("\\%%{"); }},
      {"an escape before an empty text", [](CRTFFile* w) { w->Write("\\%s{", ""); }},
      {"a text ending in an escape", [](CRTFFile* w) { w->Write("%s}", "{\\"); }},
      {"an escape into the next write",
       [](CRTFFile* w) {
         w->Write("{%s", "\\");
         w->Write("{");
         w->Write("%s", "{");
       }},
      {"an escape into a number's write",
       [](CRTFFile* w) {
         w->Write("{\\");
         w->Write("%d}", 12);
       }},
      {"an escaped backslash", [](CRTFFile* w) { w->Write("%s%s{", "\\", "\\"); }},
      {"a longer conversion", [](CRTFFile* w) { w->Write("{\\%02x}%s", 0x7B, "{"); }},
  };
  for (const Case& c : cases) {
    // A writer for each case, so no count or pending escape is left over from the case before. It
    // gets no output, since the case writes to the body only.
    CRTFFile written(driver.Block(), nullptr);
    c.write(&written);
    written.BodyFile()->Flush();
    const std::string bytes = ReadFileBytes(written.BodyFile()->FullPath());
    EXPECT_EQ(written.OpenGroups(kRTFBody), GroupsOpenedBy(bytes)) << c.what << ": " << bytes;
  }
}

TEST_F(RtfFileTest, CopiesBodiesAroundTheBlockSize) {
  // The sizes are an empty body, a single byte, 0x8000 exactly and one byte over, and twice 0x8000
  // plus one. A copy loop that drops or repeats a block's edge would show in one of them.
  for (size_t size : {size_t(0), size_t(1), size_t(0x8000), size_t(0x8001), size_t(0x10001)}) {
    // The fixture's writer and output are replaced for each size, in the order TearDown uses, so
    // that both files start empty.
    Dispose(&writer);
    Dispose(&output);
    output = driver.NewOutputFile("rtf");
    writer = new CRTFFile(driver.Block(), output);
    std::string bytes;
    for (size_t i = 0; i < size; i++) bytes.push_back(char('a' + i % 26));
    writer->WriteBytes(bytes.data(), int32_t(bytes.size()));
    // The target must change before the marks are written, or "<" would join the body instead of
    // standing in front of it.
    ToOutput();
    writer->Write("<");
    writer->CopyBody();
    writer->Write(">");
    EXPECT_EQ(Output(), "<" + bytes + ">") << size;
  }
}

TEST_F(RtfFileTest, TheBodyFileLeavesWithTheWriterAndTakesTheFirstFreeName) {
  const std::string first = driver.TempFolder() + "ktemp_0001";
  // The flush makes the file even though nothing was written.
  ASSERT_EQ(writer->BodyFile()->Flush(), 0);  // the file is made
  EXPECT_EQ(writer->BodyFile()->FullPath(), first);
  Dispose(&writer);
  EXPECT_FALSE(fs::exists(first));

  // Another file now holds the first name. The temporary stream closes at the end of this
  // statement, so its byte is on disk before the next writer looks for a name.
  std::ofstream(first).put('x');
  writer = new CRTFFile(driver.Block(), output);
  ASSERT_EQ(writer->BodyFile()->Flush(), 0);
  const std::string second = driver.TempFolder() + "ktemp_0002";
  EXPECT_EQ(writer->BodyFile()->FullPath(), second);
  Dispose(&writer);
  EXPECT_FALSE(fs::exists(second));
  // The writer removed only the file it made itself; the one that was already there keeps its
  // content.
  EXPECT_EQ(ReadFileBytes(first), "x");
}

// A body that stays within its block makes no file; one that passes it goes
// through the file. Either way the output takes the same bytes, and the
// positions the writer asks for count every byte.
TEST_F(RtfFileTest, ABodyMakesAFileOnlyWhenItPassesItsBlock) {
  const std::string file = driver.TempFolder() + "ktemp_0001";
  // 65536 bytes just fill the block and make no file, while 65537 do.
  for (size_t size : {size_t(0), size_t(10), size_t(65535), size_t(65536), size_t(65537), size_t(200000)}) {
    Dispose(&writer);
    Dispose(&output);
    output = driver.NewOutputFile("rtf");
    writer = new CRTFFile(driver.Block(), output);
    std::string bytes;
    for (size_t i = 0; i < size; i++) bytes += char('a' + i % 23);
    // Writes of 1000 bytes do not divide the block evenly: in the largest body the write from
    // 65000 to 66000 crosses its edge and must be neither cut nor doubled.
    for (size_t at = 0; at < size; at += 1000)
      writer->WriteBytes(bytes.data() + at, int32_t(std::min<size_t>(1000, size - at)));
    uint32_t position = 0;
    // Tell counts the bytes still in memory too, without a flush, which would make the file and
    // spoil the check that follows.
    ASSERT_EQ(writer->BodyFile()->Tell(&position), 0);
    EXPECT_EQ(position, size);
    EXPECT_EQ(fs::exists(file), size > 65536) << size;
    // The target is still the body here; CopyBody writes to the output whatever the target is.
    writer->CopyBody();
    EXPECT_EQ(Output(), bytes) << size;
  }
  Dispose(&writer);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(RtfFileTest, NoteGroupsOpenOnlyForNotesAndComments) {
  ToOutput();
  EXPECT_EQ(writer->OpenNoteGroup(kCommentStory), 1);
  EXPECT_EQ(writer->OpenNoteGroup(kFootnoteStory), 1);
  EXPECT_EQ(writer->OpenNoteGroup(kEndnoteStory), 1);
  // These stories have no note group: the call returns 0 and adds nothing to the output.
  for (int16_t kind : {kHeaderStory, kGraphicStory, kMainStory}) EXPECT_EQ(writer->OpenNoteGroup(kind), 0);
  // Closes the innermost of the three groups opened above and ends the line; the other two stay
  // open.
  writer->CloseNoteGroup();
  EXPECT_EQ(Output(), "\\chatn{\\*\\annotation {\\footnote {\\footnote\\ftnalt }\r\n");
}

// One unit for WriteSpecialCharacter. A result of 1 with nothing written hands the unit back to
// the caller, as for plain text. For words such as \line or \page the result is their length
// without the closing blank, and 0 means that the unit is dealt with and has no length to report.
struct SpecialCase {
  const char* what;
  UniChar unit;
  int32_t txtData;
  int16_t cellOfRow;
  int16_t lastCellOfRow;
  std::string written;
  int16_t result;
};

// Names the case in test listings.
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.what; }

// A cell end depends on the rule: outside a table it is handed back, in a row it gives \cell, and
// where both cell flags are set \row wins. Special characters choose by the low byte of txtData,
// so 0x105 is the date just like 5.
const SpecialCase kSpecialCases[] = {
    {"footnote mark", kFootnoteMarkItem, 0, 0, 0, "\\chftn ", 6},
    {"endnote mark", kEndnoteMarkItem, 0, 0, 0, "\\chftn ", 6},
    {"line break", kLineBreakItem, 0, 0, 0, "\\line ", 5},
    {"column break", kColumnBreakItem, 0, 0, 0, "\\column ", 7},
    {"page break", kPageBreakItem, 0, 0, 0, "\\page ", 5},
    {"section break", kSectionBreakItem, 2, 0, 0, "\\sect ", 5},
    {"tab", kTabItem, 0, 0, 0, "\\tab ", 4},
    {"paragraph end", kParagraphEndItem, 0, 0, 0, "\r\n\\par ", 6},
    {"cell end outside a table", kCellEndItem, 0, 0, 0, "", 1},
    {"cell end", kCellEndItem, 0, 1, 0, "\\cell ", 5},
    {"row end wins over the cell", kCellEndItem, 0, 1, 1, "\\row ", 4},
    {"non-breaking hyphen", kNonBreakingHyphenItem, 0, 0, 0, "\\_", 2},
    {"optional hyphen", kOptionalHyphenItem, 0, 0, 0, "\\-", 2},
    {"picture without a picture", kPictureItem, 0, 0, 0, "", 0},
    {"graphic", kGraphicItem, 0, 0, 0, "", 0},
    {"footnote reference", kFootnoteReferenceItem, 0, 0, 0, "\\chftn ", 0},
    {"suppressed footnote reference", kFootnoteReferenceItem, 1, 0, 0, "", 0},
    {"endnote reference", kEndnoteReferenceItem, 0, 0, 0, "\\chftn ", 0},
    {"comment reference", kCommentReferenceItem, 0, 0, 0, "", 0},
    {"date", kSpecialCharItem, 5, 0, 0, "\\chdate ", 7},
    {"date kind in the low byte", kSpecialCharItem, 0x105, 0, 0, "\\chdate ", 7},
    {"time", kSpecialCharItem, 6, 0, 0, "\\chtime ", 7},
    {"page number", kSpecialCharItem, 7, 0, 0, "\\chpgn ", 6},
    {"section number", kSpecialCharItem, 8, 0, 0, "\\sectnum ", 8},
    {"comment range start", kSpecialCharItem, kCommentRangeStart, 0, 0, "{\\*\\atrfstart 7}", 0},
    {"comment range end", kSpecialCharItem, kCommentRangeEnd, 0, 0, "{\\*\\atrfend 7}", 0},
    {"table anchor", kTableItem, 0, 0, 0, "", 1},
    {"bookmark object", kBookmarkItem, 0, 0, 0, "", 1},
    {"field object", kFieldItem, 0, 0, 0, "", 1},
    {"start-of-table mark", kStartTableItem, 0, 0, 0, "", 1},
    {"unit 0x13", 0x13, 0, 0, 0, "", 1},
    {"text", 'a', 0, 0, 0, "", 1},
};

class RtfSpecialTest : public RtfFileTest, public ::testing::WithParamInterface<SpecialCase> {};

// The formats a case's unit is written with.
void LayCase(const SpecialCase& c, Form* form, Rule* rule) {
  InitForm(form);
  InitRule(rule);
  form->txtData = c.txtData;
  // This is the number that appears in the comment range cases, as in {\*\atrfstart 7}.
  form->revision.id = 7;
  rule->cellOfRow = c.cellOfRow;
  rule->lastCellOfRow = c.lastCellOfRow;
}

TEST_P(RtfSpecialTest, WritesItsWordOrHandsTheUnitBack) {
  const SpecialCase& c = GetParam();
  ToOutput();
  Form form;
  Rule rule;
  LayCase(c, &form, &rule);
  // Starts with all depths and flags at zero, as outside any field.
  RTFFieldNesting nesting;
  EXPECT_EQ(writer->WriteSpecialCharacter(c.unit, &form, &rule, &nesting), c.result) << c.what;
  EXPECT_EQ(Output(), c.written) << c.what;
}

// Words written with their count worked out beforehand count as the bytes
// written do, also after an unpaired backslash, and so does a run's closing.
TEST_P(RtfSpecialTest, MovesTheGroupCountAsItsBytesDo) {
  const SpecialCase& c = GetParam();
  Form form;
  Rule rule;
  LayCase(c, &form, &rule);
  // With the second text the unit's first byte falls to the open escape. A unit that writes
  // nothing leaves the escape to the closing brace, so {\} still has 1 group open.
  for (const char* before : {"{", "{\\"}) {
    CRTFFile counted(driver.Block(), nullptr);
    counted.Write("%s", before);
    RTFFieldNesting nesting;
    counted.WriteSpecialCharacter(c.unit, &form, &rule, &nesting);
    // None of the cases opens a field, so this writes the plain closing brace that the second
    // writer has in its format.
    counted.CloseIfPending(0, &nesting.fieldOpen);
    CRTFFile written(driver.Block(), nullptr);
    written.Write("%s%s}", before, c.written.c_str());
    EXPECT_EQ(counted.OpenGroups(kRTFBody), written.OpenGroups(kRTFBody)) << c.what << " after " << before;
    // One more brace shows whether both writers also agree on an escape still pending, which equal
    // counts alone would not tell.
    counted.Write("}");
    written.Write("}");
    EXPECT_EQ(counted.OpenGroups(kRTFBody), written.OpenGroups(kRTFBody)) << c.what << " after " << before;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfSpecialTest, ::testing::ValuesIn(kSpecialCases));

TEST_F(RtfFileTest, CommentRangesWithoutAnIdAndEmptyCommentMarksWriteNothing) {
  ToOutput();
  Form form;
  Rule rule;
  InitForm(&form);
  InitRule(&rule);
  RTFFieldNesting nesting;
  // A range is tied to its comment by this identifier, so without one neither its start nor its
  // end is written. The calls still return 0, and the mark does not turn up as text.
  form.revision.id = kNoCommentId;
  for (int32_t kind : {kCommentRangeStart, kCommentRangeEnd, kCommentMark}) {
    form.txtData = kind;
    EXPECT_EQ(writer->WriteSpecialCharacter(kSpecialCharItem, &form, &rule, &nesting), 0);
  }
  EXPECT_EQ(Output(), "");
}

// A comment's group names its initials and author through the name writer
// before its mark, and its range's identifier and its date at its start; what
// the comment lacks is left out. Its mark in its text writes nothing more.
TEST_F(RtfFileTest, ACommentGroupNamesItsAuthorThroughTheNameWriter) {
  ToOutput();
  driver.Block()->authors->Add("Zo\xC3\xAB {x}\\");
  CommentHeader comment;
  // Authors are counted from 1: this is the name just added.
  comment.author = 1;
  comment.id = 4;
  comment.date = 12345;
  std::snprintf(comment.initials, sizeof comment.initials, "%s", "Z{}");
  EXPECT_EQ(writer->OpenCommentGroup(comment), 1);
  EXPECT_EQ(Output(),
            "{\\*\\atnid Z\\{\\}}{\\*\\atnauthor Zo\\u235? \\{x\\}\\\\}\\chatn{\\*\\annotation{\\*\\atnref "
            "4}{\\*\\atndate 12345}");
  Form form;
  Rule rule;
  InitForm(&form);
  InitRule(&rule);
  form.txtData = kCommentMark;
  form.revision.author = 1;
  form.revision.date = 12345;
  RTFFieldNesting nesting;
  writer->WriteSpecialCharacter(kSpecialCharItem, &form, &rule, &nesting);
  const std::string opened = Output();
  // With no known author, no identifier and no date, only the group itself is left. Its word then
  // ends in a blank, which parts it from the comment's text.
  CommentHeader bare;
  bare.author = 2;  // no such author
  bare.id = kNoCommentId;
  writer->OpenCommentGroup(bare);
  EXPECT_EQ(Output(), opened + "\\chatn{\\*\\annotation ");
}

TEST_F(RtfFileTest, FieldDepthsFollowTheNestedSequence) {
  ToOutput();
  Form form;
  Rule rule;
  InitForm(&form);
  InitRule(&rule);
  form.field.dirty = 1;
  // The same nesting is passed to all six calls; it is the only place where the depths are kept
  // between them.
  RTFFieldNesting nesting;
  const UniChar sequence[] = {kFieldBeginItem, kFieldBeginItem,     kFieldSeparatorItem,
                              kFieldEndItem,   kFieldSeparatorItem, kFieldEndItem};
  // Field depth, then result depth, after each unit. The inner end lowers only the field depth.
  // The result depth goes on counting separators, reaching 2 at the outer one, and falls to 0 when
  // the outermost field ends.
  const int16_t expected[][2] = {{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 0}};
  for (size_t i = 0; i < 6; i++) {
    writer->WriteSpecialCharacter(sequence[i], &form, &rule, &nesting);
    EXPECT_EQ(nesting.fieldDepth, expected[i][0]) << i;
    EXPECT_EQ(nesting.resultDepth, expected[i][1]) << i;
  }
  EXPECT_EQ(
      Output(),
      "{\\field\\flddirty{\\*\\fldinst {\\field\\flddirty{\\*\\fldinst }}{\\fldrslt }}}}}{\\fldrslt }}}");
}

TEST_F(RtfFileTest, AnEndOrASeparatorWithNoFieldOpenWritesNothing) {
  ToOutput();
  Form form;
  Rule rule;
  InitForm(&form);
  InitRule(&rule);
  RTFFieldNesting nesting;
  // At depth 0 there is no group to close, so a brace written here would unbalance the file. The
  // marks are still taken, with result 0.
  EXPECT_EQ(writer->WriteSpecialCharacter(kFieldEndItem, &form, &rule, &nesting), 0);
  EXPECT_EQ(writer->WriteSpecialCharacter(kFieldSeparatorItem, &form, &rule, &nesting), 0);
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(nesting.fieldDepth, 0);
  EXPECT_EQ(nesting.resultDepth, 0);
  EXPECT_EQ(nesting.fieldOpen, 0);
  // Once a field is open the separator writes its word, blank included.
  writer->WriteSpecialCharacter(kFieldBeginItem, &form, &rule, &nesting);
  // Cleared by hand so that the check below shows the separator setting the flag itself.
  nesting.fieldOpen = 0;
  // Two closing braces, an opening one, the 8 characters of \fldrslt and the blank make 12.
  EXPECT_EQ(writer->WriteSpecialCharacter(kFieldSeparatorItem, &form, &rule, &nesting), 12);
  EXPECT_EQ(nesting.fieldOpen, 1);
  EXPECT_EQ(Output(), "{\\field{\\*\\fldinst }}{\\fldrslt ");
}

struct FieldWordCase {
  int16_t dirty;
  int16_t locked;
  const char* word;
};

TEST_F(RtfFileTest, TheFieldBeginWordFollowsDirtyAndLocked) {
  const FieldWordCase cases[] = {
      {1, 1, "{\\field\\flddirty\\fldlock{\\*\\fldinst "},
      {1, 0, "{\\field\\flddirty{\\*\\fldinst "},
      {0, 1, "{\\field\\fldlock{\\*\\fldinst "},
      {0, 0, "{\\field{\\*\\fldinst "},
  };
  ToOutput();
  // The fields are never ended, and the output grows from case to case, so the words are added up
  // and compared once.
  std::string expected;
  for (const FieldWordCase& c : cases) {
    Form form;
    Rule rule;
    InitForm(&form);
    InitRule(&rule);
    form.field.dirty = c.dirty;
    form.field.locked = c.locked;
    // A fresh nesting for each case, so that every begin is an outermost one.
    RTFFieldNesting nesting;
    writer->WriteSpecialCharacter(kFieldBeginItem, &form, &rule, &nesting);
    EXPECT_EQ(nesting.fieldOpen, 1);
    expected += c.word;
  }
  EXPECT_EQ(Output(), expected);
}

TEST_F(RtfFileTest, FormFieldTextsAreEscapedAndSizesMustBeNumbers) {
  ToOutput();
  Form form;
  Rule rule;
  InitForm(&form);
  InitRule(&rule);
  RTFFieldNesting nesting;

  // Field type 3 is written as \fftype1, a check box; 4 below gives \fftype0, a text field, and 5
  // gives \fftype2, a list.
  form.fieldType = 3;
  std::snprintf(form.ffData.name, sizeof form.ffData.name, "a}b\\c\xC3\xA9");
  // Not a pure number, so the size is left out. Written as it stands, its brace would close the
  // form field's group too early.
  std::snprintf(form.ffData.cb_checkBoxSize, sizeof form.ffData.cb_checkBoxSize, "20}");
  writer->WriteSpecialCharacter(kFieldBeginItem, &form, &rule, &nesting);
  std::string check =
      "{\\field{\\*\\fldinst {\\*\\formfield{\\fftype1{\\*\\ffname a\\}b\\\\c\\u233?}\\ffsize1}}";
  EXPECT_EQ(Output(), check);

  std::snprintf(form.ffData.cb_checkBoxSize, sizeof form.ffData.cb_checkBoxSize, "20");
  // The automatic flag is written the other way round: set gives \ffsize0, clear gives \ffsize1 as
  // above. The exact size is written beside it when it is a number.
  form.ffData.cb_checkBoxSizeAuto = 1;
  form.ffData.calcOnExit = 1;
  writer->WriteSpecialCharacter(kFieldBeginItem, &form, &rule, &nesting);
  check +=
      "{\\field{\\*\\fldinst {\\*\\formfield{\\fftype1\\ffrecalc1{\\*\\ffname "
      "a\\}b\\\\c\\u233?}\\ffhps20\\ffsize0}}";
  EXPECT_EQ(Output(), check);

  Form text;
  InitForm(&text);
  text.fieldType = 4;
  // The doubled percent is for snprintf: the field holds "100% {sure}". The percent sign must
  // reach the output as text and not be taken for a conversion.
  std::snprintf(text.ffData.ti_defaultText, sizeof text.ffData.ti_defaultText, "100%% {sure}");
  std::snprintf(text.ffData.ti_format, sizeof text.ffData.ti_format, "UPPERCASE");
  // Reading must stop at the end of the field. Since the text is no number, \ffmaxlen is left out
  // altogether.
  std::memcpy(text.ffData.ti_maxLength, "12}4", 4);  // fills its field: no NUL
  text.ffData.ti_type = 0;
  writer->WriteSpecialCharacter(kFieldBeginItem, &text, &rule, &nesting);
  check +=
      "{\\field{\\*\\fldinst {\\*\\formfield{\\fftype0{\\*\\ffdeftext 100% \\{sure\\}}{\\*\\ffformat "
      "UPPERCASE}"
      "\\fftypetxt0}}";
  EXPECT_EQ(Output(), check);
  std::snprintf(text.ffData.ti_maxLength, sizeof text.ffData.ti_maxLength, "255");
  writer->WriteSpecialCharacter(kFieldBeginItem, &text, &rule, &nesting);
  check +=
      "{\\field{\\*\\fldinst {\\*\\formfield{\\fftype0{\\*\\ffdeftext 100% \\{sure\\}}{\\*\\ffformat "
      "UPPERCASE}"
      "\\ffmaxlen255\\fftypetxt0}}";
  EXPECT_EQ(Output(), check);

  Form list;
  InitForm(&list);
  list.fieldType = 5;
  // The count must be held to the 12 entries there are, or the writer would read past the array.
  // The default index 11 is the last of them.
  list.ffData.dd_listEntryNum = 13;  // more than the entries a Form holds
  list.ffData.dd_defaultIndex = 11;
  std::string entries;
  for (int i = 0; i < 12; i++) {
    std::snprintf(list.ffData.dd_listEntry[i], sizeof list.ffData.dd_listEntry[i], "e%d;", i);
    entries += "{\\*\\ffl e" + std::to_string(i) + ";}";
  }
  writer->WriteSpecialCharacter(kFieldBeginItem, &list, &rule, &nesting);
  check += "{\\field{\\*\\fldinst {\\*\\formfield{\\fftype2\\ffdefres11\\ffhaslistbox1" + entries + "}}";
  EXPECT_EQ(Output(), check);
  // The fields stay open: each leaves its field and instruction group.
  EXPECT_EQ(writer->OpenGroups(kRTFOutput), 2 * 5);
  RtfReader reader("{\\rtf1 " + Output() + std::string(10, '}') + "}");
  EXPECT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.DestinationTexts("ffl").size(), 12u);
}

TEST_F(RtfFileTest, BookmarksGoThroughTheNameWriterAndOtherKindsAreLeftOut) {
  ToOutput();
  const std::u16string name = u"Caf\u00E9{1}";
  writer->WriteBookmark(reinterpret_cast<const UniChar*>(name.data()), int16_t(name.size()), kBookmarkStart);
  writer->WriteBookmark(reinterpret_cast<const UniChar*>(name.data()), int16_t(name.size()), kBookmarkEnd);
  // Neither a start nor an end, so nothing is written; the same goes for a length of 0 and for a
  // null name with a length.
  writer->WriteBookmark(reinterpret_cast<const UniChar*>(name.data()), int16_t(name.size()), 0x52);
  writer->WriteBookmark(reinterpret_cast<const UniChar*>(name.data()), 0, kBookmarkStart);
  writer->WriteBookmark(nullptr, 4, kBookmarkStart);
  EXPECT_EQ(Output(), "{\\*\\bkmkstart Caf\\u233?\\{1\\}}{\\*\\bkmkend Caf\\u233?\\{1\\}}");
}

// Every name is written whole, however short and whatever its characters.
TEST_F(RtfFileTest, BookmarkNamesAreWrittenWhole) {
  const std::u16string names[] = {
      u"Z",
      u"XY",
      u"_Ref1",
      u"\u76EE\u6A19\u5730\u70B9",
      u"\u00E9t\u00E9",
      u"x\U0001F600",
      std::u16string(40, u'n'),
  };
  // As the reader gives them, in UTF-8.
  const std::vector<std::string> read = {
      "Z", "XY", "_Ref1", "\u76EE\u6A19\u5730\u70B9", "\u00E9t\u00E9", "x\U0001F600", std::string(40, 'n'),
  };
  ToOutput();
  for (const std::u16string& name : names) {
    const auto* units = reinterpret_cast<const UniChar*>(name.data());
    writer->WriteBookmark(units, int16_t(name.size()), kBookmarkStart);
    writer->WriteBookmark(units, int16_t(name.size()), kBookmarkEnd);
  }
  // Reading the names back tests their content and not the escapes chosen, so it also shows
  // whether start and end carry the same name.
  RtfReader reader("{\\rtf1 " + Output() + "}");
  ASSERT_TRUE(reader.Ok()) << reader.ProblemText();
  EXPECT_EQ(reader.DestinationTexts("bkmkstart"), read);
  EXPECT_EQ(reader.DestinationTexts("bkmkend"), read);
}

TEST(RtfName, EscapesDocumentTextAndSemicolonsThatEndEntries) {
  CRTFName plain("a;b{c}", 6, 0);
  EXPECT_STREQ(plain.Text(), "a;b\\{c\\}");
  // With the last argument set a semicolon becomes \'3b, its hexadecimal code, because a bare one
  // would end the table entry. Without it, as above, the semicolon stays.
  CRTFName entry("a;b{c}", 6, 1);
  EXPECT_STREQ(entry.Text(), "a\\'3bb\\{c\\}");
  // The length given is 7, but the text ends at the NUL before it.
  CRTFName bounded("abc\0def", 7, 0);
  EXPECT_STREQ(bounded.Text(), "abc");
  // 0xD800 is half of a surrogate pair with no partner, so U+FFFD takes its place. Names write the
  // value as a signed 16-bit number: 65533 - 65536 = -3.
  const UniChar units[] = {'x', 0xD800, 'y', 0x00E9};
  CRTFName broken(units, 4, 0);
  EXPECT_STREQ(broken.Text(), "x\\u-3?y\\u233?");
  // A length of 0 still gives an empty text that can be read, not a null pointer.
  CRTFName empty(units, 0, 0);
  EXPECT_STREQ(empty.Text(), "");
}

}  // namespace
