// The RTF field writers: document-information fields of special characters,
// and fields of field runs (simple fields and hyperlinks) written whole, with
// their instruction and result as document text, through the writer and
// through the story buffers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "model/OItemCodes.h"
#include "model/OStory.h"
#include "tests/support/RtfReader.h"
#include "tests/translators/RtfWriterFixture.h"
#include "translators/OL_RTF_exp_buffers.h"

namespace {

// Checks the RTF written for fields, either byte for byte or by parsing it again. Tables of cases
// fill a Form, call WriteSimpleField or WriteField on the fixture's writer and compare Output()
// with the expected text. The story-buffer cases lay a run in the shared ParamBlock, let a
// CRTFExtruder take it, and flush before reading the output, which RtfReader splits into field
// results and body text. In a field run the first opening brace parts the instruction from the
// result, so a run without one counts as more text.
constexpr int32_t kWestern = 0x500;   // Windows-1252
constexpr int32_t kJapanese = 0x420;  // Shift-JIS
constexpr int32_t kCyrillic = 0x502;  // Windows-1251

struct SimpleFieldCase {
  int16_t kind;
  std::string written;
};

void PrintTo(const SimpleFieldCase& c, std::ostream* os) { *os << "kind " << c.kind; }

// A simple field has an empty result and no blank after \field, unlike the form WriteField gives:
// FieldOf("PAGE") is {\field{\*\fldinst PAGE }{\fldrslt }}.
std::string FieldOf(const std::string& instruction) {
  return "{\\field{\\*\\fldinst " + instruction + " }{\\fldrslt }}";
}

// Kinds 2 to 11 have a field; 0 and 1 below them, 12 just above and 0x55 far above must write
// nothing.
const SimpleFieldCase kSimpleFieldCases[] = {
    {0, ""},
    {1, ""},
    {2, FieldOf("NUMPAGES")},
    {3, FieldOf("NUMWORDS")},
    {4, FieldOf("NUMCHARS")},
    {5, FieldOf("DATE")},
    {6, FieldOf("TIME")},
    {7, FieldOf("PAGE")},
    {8, FieldOf("SECTION")},
    {9, FieldOf("FILENAME")},
    {10, FieldOf("FILESIZE")},
    {11, FieldOf("AUTHOR")},
    {12, ""},
    {0x55, ""},
};

class RtfSimpleFieldTest : public RtfWriterTest, public ::testing::WithParamInterface<SimpleFieldCase> {};

TEST_P(RtfSimpleFieldTest, WritesTheFieldOfItsKind) {
  writer->WriteSimpleField(GetParam().kind);
  EXPECT_EQ(Output(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfSimpleFieldTest, ::testing::ValuesIn(kSimpleFieldCases));

TEST_F(RtfWriterTest, ASpecialCharacterOfAnInformationKindWritesItsField) {
  Form form;
  InitForm(&form);
  Rule rule;
  InitRule(&rule);
  RTFFieldNesting nesting;
  form.txtData = 0x109;  // kind 9, the low 8 bits
  EXPECT_EQ(writer->WriteSpecialCharacter(kSpecialCharItem, &form, &rule, &nesting), 0);
  // Kind 12 lies just past the last kind with a field. The call still returns 0 but writes
  // nothing, so the single FILENAME field expected below covers both calls.
  form.txtData = 12;
  EXPECT_EQ(writer->WriteSpecialCharacter(kSpecialCharItem, &form, &rule, &nesting), 0);
  EXPECT_EQ(Output(), FieldOf("FILENAME"));
  // The field was opened and closed within one call, so the counters that follow begin, separator
  // and end marks must not have moved.
  EXPECT_EQ(nesting.fieldDepth + nesting.resultDepth + nesting.fieldOpen + nesting.resultOpen, 0);
}

// One run for WriteField, its text holding instruction, brace and result together. A dirty of 1 or
// 2 and a locked of 1 or -1 all count as set.
struct FieldCase {
  const char* what;
  std::u16string text;
  int16_t dirty;
  int16_t locked;
  int32_t encoding;
  std::string written;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.what; }

// The first brace splits the run. In the result a closing brace is escaped and a further opening
// brace is dropped, so PAGE{a}b{c gives the result a\}bc. An instruction under 3 units makes no
// field: AB is left out and only its result is written, as plain text. Without a brace the whole
// run is text, and dirty and locked have no effect. The backslash of a switch such as \l is
// doubled, since a single one would start a control word.
const FieldCase kFieldCases[] = {
    {"a hyperlink with a location switch", u"HYPERLINK \"http://a.example/\" \\l \"top\"{the site", 0, 0,
     kWestern, "{\\field {\\*\\fldinst HYPERLINK \"http://a.example/\" \\\\l \"top\" }{\\fldrslt the site}}"},
    {"braces in the result", u"PAGE{a}b{c", 0, 0, kWestern,
     "{\\field {\\*\\fldinst PAGE }{\\fldrslt a\\}bc}}"},
    {"dirty and locked", u"PAGE{1", 1, 1, kWestern,
     "{\\field \\flddirty\\fldlock{\\*\\fldinst PAGE }{\\fldrslt 1}}"},
    {"dirty", u"PAGE{1", 2, 0, kWestern, "{\\field \\flddirty{\\*\\fldinst PAGE }{\\fldrslt 1}}"},
    {"locked", u"PAGE{1", 0, -1, kWestern, "{\\field \\fldlock{\\*\\fldinst PAGE }{\\fldrslt 1}}"},
    {"an empty result", u"PAGE{", 0, 0, kWestern, "{\\field {\\*\\fldinst PAGE }{\\fldrslt }}"},
    {"Cyrillic text in the result", u"HYPERLINK x{\u0416\u0436", 0, 0, kWestern,
     "{\\field {\\*\\fldinst HYPERLINK x }{\\fldrslt \\u1046\\'5f\\u1078\\'5f}}"},
    {"the fallback count starts again in the result", u"HYPERLINK \u3042{\u3042", 0, 0, kJapanese,
     "{\\field {\\*\\fldinst HYPERLINK \\uc0002\\u12354\\'82\\'a0 }{\\fldrslt \\uc0002\\u12354\\'82\\'a0}}"},
    {"no brace: the text continues a result", u"more text}", 1, 1, kWestern, "more text\\}"},
    {"an instruction of 2 units leaves its result as text", u"AB{res}ult", 0, 0, kWestern, "res\\}ult"},
    {"an instruction of 3 units makes a field", u"ABC{r", 0, 0, kWestern,
     "{\\field {\\*\\fldinst ABC }{\\fldrslt r}}"},
    {"no instruction", u"{only", 0, 0, kWestern, "only"},
};

class RtfFieldTest : public RtfWriterTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(RtfFieldTest, WritesTheFieldOfTheRun) {
  const FieldCase& c = GetParam();
  Form form;
  InitForm(&form);
  form.txtCode = c.encoding;
  form.field.dirty = c.dirty;
  form.field.locked = c.locked;
  // The length counts UTF-16 units, not bytes.
  writer->WriteField(&form, reinterpret_cast<const UniChar*>(c.text.data()), int32_t(c.text.size()));
  EXPECT_EQ(Output(), c.written);
  // The added braces give the reader a group to parse, also where a case writes bare text. A brace
  // left unescaped in a result would unbalance it.
  EXPECT_TRUE(RtfReader("{" + Output() + "}").Ok());
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfFieldTest, ::testing::ValuesIn(kFieldCases));

TEST_F(RtfWriterTest, AFieldWithoutTextWritesNothing) {
  Form form;
  InitForm(&form);
  // Null text with a length, then real text with length 0: either alone is enough to write
  // nothing, not even an empty field.
  writer->WriteField(&form, nullptr, 4);
  const UniChar text[] = {'P', 'A', 'G', 'E', '{'};
  writer->WriteField(&form, text, 0);
  EXPECT_EQ(Output(), "");
}

// --- Field runs through the story buffers.

class RtfFieldRunTest : public RtfWriterTest {
 protected:
  // The extruder is built on the base fixture's writer and block, so the base must be set up
  // first, and the main story is already requested when the constructor runs.
  void SetUp() override {
    RtfWriterTest::SetUp();
    Block()->request = kMainStory;
    story = new CRTFExtruder(writer, Block());
  }
  // The reverse order of SetUp: the extruder goes while the writer it was built on still exists.
  void TearDown() override {
    Dispose(&story);
    RtfWriterTest::TearDown();
  }
  // Form and rule are reset for each run, so what carries from one run to the next is only what
  // the extruder itself keeps. The text is copied without a bounds check: it must fit the block's
  // text buffer. A txtData of kFieldRun marks a field run, 0 plain text.
  void Take(const std::u16string& text, int32_t txtData, int32_t encoding = kWestern) {
    ParamBlock* block = Block();
    InitForm(&block->form);
    InitRule(&block->rule);
    block->form.txtCode = encoding;
    block->form.txtData = txtData;
    std::copy(text.begin(), text.end(), block->text);
    block->textLength = int32_t(text.size());
    story->TakeRun();
  }
  // Flush must come before Output(), since runs may still wait in the story buffers. The output is
  // only a fragment, so it gets an RTF header and closing brace before parsing. The check is an
  // EXPECT because an ASSERT cannot stand in a function that returns a value.
  RtfReader Flushed() {
    story->Flush(1);
    RtfReader reader("{\\rtf1 " + Output() + "}");
    EXPECT_TRUE(reader.Ok()) << reader.ProblemText() << Output();
    return reader;
  }

  CRTFExtruder* story = nullptr;
};

TEST_F(RtfFieldRunTest, ALinkLongerThanABufferIsOneField) {
  // The instruction takes 29 units and the brace 1, so the result grows to 270 letters for a run
  // of 300. The running alphabet makes a lost, doubled or misplaced piece show.
  const std::u16string instruction = u"HYPERLINK \"http://a.example/\"";
  std::u16string result;
  while (instruction.size() + 1 + result.size() < 300) result += char16_t(u'a' + result.size() % 26);
  Take(instruction + u"{" + result, kFieldRun);
  // Without this the test could pass on a run that was never split over two buffers.
  ASSERT_EQ(story->BufferCount(), 2);
  RtfReader reader = Flushed();
  EXPECT_EQ(reader.Count("field"), 1);
  EXPECT_EQ(reader.DestinationTexts("fldrslt"),
            (std::vector<std::string>{std::string(result.begin(), result.end())}));
  // The instruction is no part of the body text. The line end comes from the end of the story, as
  // the run holds no paragraph end.
  EXPECT_EQ(reader.BodyText(), std::string(result.begin(), result.end()) + "\n");
}

TEST_F(RtfFieldRunTest, APieceWithoutABraceContinuesTheResultAsText) {
  // The run was cut at a paragraph end inside the field's result.
  Take(u"HYPERLINK x{ab\r", kFieldRun);
  Take(u"cd", kFieldRun);
  RtfReader reader = Flushed();
  EXPECT_EQ(reader.Count("field"), 1);
  // The paragraph end closed the field, so "cd" is body text although its run is marked as a field
  // run too.
  EXPECT_EQ(reader.DestinationTexts("fldrslt"), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(reader.BodyText(), "ab\ncd\n");
}

// The story cuts a field run where its formats change, as at a change of
// script: the pieces of the result stay inside the field, each in its own
// formats, up to a break, a run that is no field run or another field.
TEST_F(RtfFieldRunTest, AResultCutIntoPiecesStaysInsideItsField) {
  struct Piece {
    std::u16string text;
    int32_t txtData;
    int32_t encoding;
  };
  // A case's pieces are taken in order by one extruder. The results hold one entry for each field
  // expected; text that comes after a field has ended appears in the body alone, like "op" after
  // the hyphen item.
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<std::string> results;
    std::string body;
  } cases[] = {
      {"a link whose text is in another script",
       {{u"HYPERLINK \"http://example.com/ru\"{", kFieldRun, kWestern},
        {u"\u041F\u0440\u0438\u0432\u0435\u0442", kFieldRun, kCyrillic},
        {u" caf\u00E9", kFieldRun, kWestern},
        {u"\r", kFieldRun, kWestern}},
       {"\u041F\u0440\u0438\u0432\u0435\u0442 café"},
       "\u041F\u0440\u0438\u0432\u0435\u0442 café\n"},
      {"a run that is no field run ends the result",
       {{u"HYPERLINK x{one", kFieldRun, kWestern}, {u"\u0416", kFieldRun, kCyrillic}, {u" two", 0, kWestern}},
       {"one\u0416"},
       "one\u0416 two\n"},
      {"another field ends the result",
       {{u"HYPERLINK a{one", kFieldRun, kWestern},
        {u"\u0416", kFieldRun, kCyrillic},
        {u"HYPERLINK b{two", kFieldRun, kWestern}},
       {"one\u0416", "two"},
       "one\u0416two\n"},
      {"an item ends the result",
       {{u"HYPERLINK x{co", kFieldRun, kWestern},
        {u"\x16", kFieldRun, kWestern},
        {u"op", kFieldRun, kWestern}},
       {"co"},
       "co\u2011op\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one writer, whose output keeps growing, so each looks only at the bytes
    // written after this point.
    const size_t before = Output().size();
    for (const Piece& piece : c.pieces) Take(piece.text, piece.txtData, piece.encoding);
    story->Flush(1);
    const std::string written = Output().substr(before);
    RtfReader reader("{\\rtf1 " + written + "}");
    EXPECT_TRUE(reader.Ok()) << reader.ProblemText() << written;
    EXPECT_EQ(reader.Count("field"), int(c.results.size()));
    EXPECT_EQ(reader.DestinationTexts("fldrslt"), c.results);
    EXPECT_EQ(reader.BodyText(), c.body);
    // A new extruder keeps a field left open by this case from reaching into the next one.
    Dispose(&story);
    story = new CRTFExtruder(writer, Block());
  }
}

TEST_F(RtfFieldRunTest, AdjacentFieldRunsAreFieldsOfTheirOwn) {
  Take(u"HYPERLINK a{one", kFieldRun);
  Take(u"HYPERLINK b{two", kFieldRun);
  // A 2-unit instruction makes no field, yet the run still ends the result of the field before it:
  // "three" lands in the body and not behind "two".
  Take(u"AB{three", kFieldRun);
  RtfReader reader = Flushed();
  EXPECT_EQ(reader.Count("field"), 2);
  EXPECT_EQ(reader.DestinationTexts("fldrslt"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(reader.BodyText(), "onetwothree\n");
}

}  // namespace
