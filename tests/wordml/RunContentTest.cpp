// What runs and marks add to their chunks: items, texts and the Form's
// qualifiers, for small paragraphs of a main story and of a comment story.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "tests/wordml/RunTestSupport.h"

using enum ImportRequest;

namespace {

// The second target, once its entities are decoded, holds quotes, a backslash and an opening
// brace. Put into an instruction unchanged, the quotes would end the quoted target early and the
// brace would look like the start of the field's text.
const char kLinkRelationship[] =
    "<Relationship Id=\"rIdLink\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "hyperlink\" Target=\"http://example.org/a\" TargetMode=\"External\"/>"
    "<Relationship Id=\"rIdOdd\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "hyperlink\" Target=\"http://x/&quot; \\o &quot;x{\" TargetMode=\"External\"/>";

// One chunk's qualifiers; -1 where not looked at.
struct Qualifier {
  // Counts from 0 over the chunks of the main story, which the expected stream parts with spaces:
  // in "bm x bm [13]" the second bm is chunk 2 and the paragraph end chunk 3.
  size_t chunk;
  // Any negative number skips the check, so 0 is a real expectation: it says that the chunk is no
  // mark and no field run.
  int32_t txtData;
  // The chunk that opens a field of items carries 2. A field run carries 1 when it comes from a
  // w:fldSimple and 0 when it comes from a hyperlink.
  int16_t fieldType;
  // For a comment range mark this is the id of its comment. Only -1 itself skips the check.
  int32_t revisionId;
};

// In the expected stream a number in brackets is an item's code, a space parts two chunks, and an
// opening brace parts a field run's instruction from its text. Thus "[9][9]a[13]" is one chunk of
// two tabs, a letter and the paragraph end.
struct StreamCase {
  const char* name;
  std::string body;
  std::string stream;
  // Left empty where the stream alone settles the case.
  std::vector<Qualifier> qualifiers;
};

// Drain imports a body and leaves the status and the stories that Main and Stories then hand out,
// so a test drains first and checks the status before it looks at a story.
class RunContentTest : public RunTest {};

// A field comes in one of two shapes. The short one is a single field run: instruction, brace,
// text. The long one is a field of items: 24, the instruction, 25, the result's chunks, 20. The
// long shape is needed where the short one cannot hold the field: a brace in the instruction or
// result, a note or comment reference, an instruction past 4,096 bytes, or a link of several runs.
// A w:fldSimple of several plain runs still fits the short shape, as its texts are joined.
TEST_F(RunContentTest, ParagraphsGiveTheirItemStreams) {
  // One byte past the longest w:instrText that is kept, which is the 10239 of the next line. The
  // dropped one leaves no empty chunk: the kept text follows directly on the 24.
  const std::string longInstruction(10240, 'i');
  const std::string keptInstruction(10239, 'k');
  // Past the 2,048 bytes of the shared attribute buffer.
  const std::string longName(2100, 'n');
  // Longer than the shared buffer yet short enough for a field run, so the case fails if the
  // instruction is cut at 2,048 bytes or turned into items too early.
  const std::string longSimple(2100, 's');
  // Past the longest instruction a field run holds before its text.
  const std::string longerSimple(4097, 'l');
  // As an anchor this name gains the 15 characters of the HYPERLINK word, its switch, the spaces
  // and the quotes, so the instruction is 4,112 bytes long. The 2,100 byte name gives 2,115 and
  // stays a field run.
  const std::string longerName(4097, 'm');
  // A worked case: "in [24]  X{  [25] to [29] day [20] in [13]" has ten chunks. The bookmark name
  // is chunk 0, the field opens at 1 with type 2, the comment range mark inside it is 5, the field
  // ends at 7 and the bookmark's end is 8. Marks at the edges of a field move outside it, which is
  // why the two bookmark chunks stand around 24 and 20 while the comment mark stays between the
  // texts.
  const std::vector<StreamCase> cases = {
      {"two tabs give two", "<w:p><w:r><w:tab/><w:tab/><w:t>a</w:t></w:r></w:p>", "[9][9]a[13]", {}},
      {"a tab and a break keep their order", "<w:p><w:r><w:tab/><w:br/></w:r></w:p>", "[9][5][13]", {}},
      {"a break follows the text before it", "<w:p><w:r><w:t>ab</w:t><w:br/></w:r></w:p>", "ab[5][13]", {}},
      {"breaks by type",
       "<w:p><w:r><w:br w:type=\"page\"/></w:r><w:r><w:br w:type=\"column\"/></w:r>"
       "<w:r><w:br w:type=\"textWrapping\"/></w:r><w:r><w:br w:type=\"other\"/></w:r></w:p>",
       "[7] [6] [5] [13]",
       {}},
      {"hyphens, carriage return, page number",
       "<w:p><w:r><w:noBreakHyphen/></w:r><w:r><w:softHyphen/></w:r><w:r><w:cr/></w:r><w:r><w:pgNum/>"
       "<w:t>n</w:t></w:r></w:p>",
       "[22] [26] [13] n[13]",
       {}},
      {"hyphens keep their place in the run's text",
       "<w:p><w:r><w:t>co</w:t><w:softHyphen/><w:t>op</w:t><w:noBreakHyphen/><w:t>x</w:t></w:r></w:p>",
       "co[26]op[22]x[13]",
       {}},
      {"a symbol comes in a chunk of its own between the run's texts",
       "<w:p><w:r><w:t>x</w:t><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/><w:t>y</w:t></w:r></w:p>",
       "x <U+F0B7> y[13]",
       {}},
      {"a symbol's code in either case",
       "<w:p><w:r><w:sym w:char=\"F0b7\"/></w:r><w:r><w:sym w:char=\"f0a7\"/></w:r></w:p>",
       "<U+F0B7> <U+F0A7>[13]",
       {}},
      {"a symbol without char gives no item",
       "<w:p><w:r><w:t>x</w:t><w:sym w:font=\"Symbol\"/></w:r></w:p>",
       "x [13]",
       {}},
      {"a complex field",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\" w:dirty=\"true\"/></w:r><w:r><w:instrText> PAGE "
       "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       "[24]  PAGE  [25] 1 [20][13]",
       {{0, -1, 2, -1}}},
      {"an instruction of 10240 bytes is dropped, of 10239 kept",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>" + longInstruction +
           "</w:instrText></w:r><w:r><w:instrText>" + keptInstruction +
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r></w:p>",
       "[24] " + keptInstruction + " [25][13]",
       {}},
      {"a deleted instruction gives nothing",
       "<w:p><w:del "
       "w:author=\"A\"><w:r><w:delInstrText>X</w:delInstrText></w:r><w:r><w:delText>gone</w:delText>"
       "</w:r></w:del></w:p>",
       "gone[13]",
       {}},
      {"a simple field delivers its whole text with its first run",
       "<w:p><w:fldSimple w:instr=\" DATE "
       "\"><w:r><w:t>to</w:t></w:r><w:r><w:t>day</w:t></w:r></w:fldSimple></w:p>",
       " DATE {today [13]",
       {{0, kFieldRun, 1, -1}}},
      {"a simple field whose instruction holds a brace is a field of items, its instruction whole",
       "<w:p><w:fldSimple w:instr=\" X &quot;a{b}&quot; \"><w:r><w:t>to</w:t></w:r><w:r><w:t>day</w:t></w:r>"
       "</w:fldSimple><w:r><w:t>after</w:t></w:r></w:p>",
       "[24]  X \"a{b}\"  [25] to day [20] after[13]",
       {{0, 0, 2, -1}, {1, 0, -1, -1}, {3, 0, -1, -1}, {4, 0, -1, -1}}},
      {"marks first and last in a simple field of items stand before and after its field, a mark inside in "
       "it",
       "<w:p><w:fldSimple w:instr=\" X{ \"><w:bookmarkStart w:id=\"1\" "
       "w:name=\"in\"/><w:r><w:t>to</w:t></w:r><w:commentRangeStart w:id=\"2\"/>"
       "<w:r><w:t>day</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:fldSimple></w:p>",
       "in [24]  X{  [25] to [29] day [20] in [13]",
       {{0, kBookmarkStart, -1, -1},
        {1, 0, 2, -1},
        {5, kCommentRangeStart, -1, 2},
        {8, kBookmarkEnd, -1, -1}}},
      {"marks first and last in a simple field run stand before and after it, the field whole",
       "<w:p><w:fldSimple w:instr=\" DATE \"><w:bookmarkStart w:id=\"1\" w:name=\"bm\"/>"
       "<w:commentRangeStart w:id=\"2\"/><w:r><w:t>to</w:t></w:r><w:r><w:t>day</w:t></w:r>"
       "<w:bookmarkEnd w:id=\"1\"/></w:fldSimple></w:p>",
       "bm [29]  DATE {today bm [13]",
       {{0, kBookmarkStart, -1, -1},
        {1, kCommentRangeStart, -1, 2},
        {2, kFieldRun, 1, -1},
        {3, kBookmarkEnd, -1, -1}}},
      {"a note's or comment's reference in a simple field makes it a field of items, each reference "
       "naming its story",
       "<w:p><w:fldSimple w:instr=\" DATE \"><w:r><w:t>to</w:t></w:r><w:r><w:commentReference w:id=\"4\"/>"
       "</w:r><w:r><w:footnoteReference w:id=\"1\"/><w:t>day</w:t></w:r><w:r><w:endnoteReference "
       "w:id=\"1\"/></w:r></w:fldSimple></w:p>",
       "[24]  DATE  [25] to [14] [27] day [28] [20][13]",
       {{0, 0, 2, -1},
        {4, NamedStoryData(kMissingStory), -1, -1},
        {5, NamedStoryData(kMissingStory), -1, -1},
        {7, NamedStoryData(kMissingStory), -1, -1}}},
      {"a reference below a simple field's run makes it a field of items",
       "<w:p><w:fldSimple w:instr=\" DATE \"><w:ins w:author=\"A\"><w:r><w:t>to</w:t><w:footnoteReference "
       "w:id=\"1\"/></w:r></w:ins></w:fldSimple></w:p>",
       "[24]  DATE  [25] to [27] [20][13]",
       {}},
      {"a reference in a text box of a simple field is the text box's",
       "<w:p><w:fldSimple w:instr=\" DATE "
       "\"><w:r><w:t>to</w:t><w:pict><v:shape><v:textbox><w:txbxContent><w:p>"
       "<w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict>"
       "</w:r></w:fldSimple></w:p>",
       " DATE {to[13]",
       {}},
      {"a simple field without instr that holds a reference gives its runs as they are",
       "<w:p><w:fldSimple><w:bookmarkStart w:id=\"1\" w:name=\"bm\"/><w:r><w:t>to</w:t></w:r><w:r>"
       "<w:footnoteReference w:id=\"1\"/></w:r><w:bookmarkEnd w:id=\"1\"/></w:fldSimple><w:r><w:t>after</w:t>"
       "</w:r></w:p>",
       "bm to [27] bm after[13]",
       {{1, 0, 0, -1}, {2, NamedStoryData(kMissingStory), -1, -1}}},
      {"a simple field whose result holds a brace is a field of items",
       "<w:p><w:fldSimple w:instr=\" X \"><w:r><w:t>a{b</w:t></w:r></w:fldSimple></w:p>",
       "[24]  X  [25] a{b [20][13]",
       {}},
      {"a link of one run whose text holds a brace is a field of items",
       "<w:p><w:hyperlink w:anchor=\"a\"><w:r><w:t>x{y</w:t></w:r></w:hyperlink></w:p>",
       "[24] HYPERLINK \\l \"a\" [25] x{y [20][13]",
       {}},
      {"a simple field with a brace last in a link ends before the link",
       "<w:p><w:hyperlink r:id=\"rIdLink\"><w:r><w:t>a</w:t></w:r><w:fldSimple w:instr=\"P{\"><w:r>"
       "<w:t>b</w:t></w:r></w:fldSimple></w:hyperlink></w:p>",
       "[24] HYPERLINK \"http://example.org/a\" [25] a [24] P{ [25] b [20] [20][13]",
       {}},
      {"a simple field's instruction past 2,048 bytes is kept",
       "<w:p><w:fldSimple w:instr=\"" + longSimple + "\"><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>",
       longSimple + "{x[13]",
       {{0, kFieldRun, 1, -1}}},
      {"a simple field's instruction past 4,096 bytes is a field of items",
       "<w:p><w:fldSimple w:instr=\"" + longerSimple + "\"><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>",
       "[24] " + longerSimple + " [25] x [20][13]",
       {}},
      {"a simple field without instr",
       "<w:p><w:fldSimple><w:r><w:t>to</w:t></w:r><w:r><w:t>day</w:t></w:r></w:fldSimple></w:p>",
       "today [13]",
       {{0, 0, 0, -1}}},
      {"a hyperlink with target and anchor",
       "<w:p><w:hyperlink r:id=\"rIdLink\" w:anchor=\"here\"><w:r><w:t>li</w:t></w:r><w:r><w:t>nk</w:t></w:r>"
       "</w:hyperlink></w:p>",
       "[24] HYPERLINK \"http://example.org/a\" \\l \"here\" [25] li nk [20][13]",
       {{0, 0, 2, -1}, {1, 0, 0, -1}, {3, 0, 0, -1}}},
      {"a hyperlink of one run is that run's field",
       "<w:p><w:hyperlink r:id=\"rIdLink\"><w:r><w:t>one</w:t></w:r></w:hyperlink></w:p>",
       "HYPERLINK \"http://example.org/a\"{one[13]",
       {{0, kFieldRun, 0, -1}}},
      {"a hyperlink whose id does not resolve",
       "<w:p><w:hyperlink r:id=\"rIdNone\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>",
       "HYPERLINK {x[13]",
       {}},
      {"a target's quotes, backslashes and brace are quoted",
       "<w:p><w:hyperlink r:id=\"rIdOdd\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>",
       "HYPERLINK \"http://x/\\\" \\\\o \\\"x%7B\"{x[13]",
       {}},
      {"an anchor keeps its brace and quotes only its quote and backslash",
       "<w:p><w:hyperlink w:anchor=\"a{b}&quot;c\\d\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>",
       "[24] HYPERLINK \\l \"a{b}\\\"c\\\\d\" [25] x [20][13]",
       {}},
      {"an anchor past 2,048 bytes is kept",
       "<w:p><w:hyperlink w:anchor=\"" + longName + "\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>",
       "HYPERLINK \\l \"" + longName + "\"{x[13]",
       {{0, kFieldRun, -1, -1}}},
      {"an anchor past 4,096 bytes is a field of items",
       "<w:p><w:hyperlink w:anchor=\"" + longerName + "\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>",
       "[24] HYPERLINK \\l \"" + longerName + "\" [25] x [20][13]",
       {}},
      {"adjacent hyperlinks: each gets its own instruction",
       "<w:p><w:hyperlink w:anchor=\"a\"><w:r><w:t>1</w:t></w:r></w:hyperlink><w:hyperlink w:anchor=\"b\">"
       "<w:r><w:t>2</w:t></w:r></w:hyperlink></w:p>",
       "HYPERLINK \\l \"a\"{1 HYPERLINK \\l \"b\"{2[13]",
       {}},
      {"bookmarks",
       "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"bm\"/><w:r><w:t>x</w:t></w:r><w:bookmarkEnd "
       "w:id=\"0\"/></w:p>",
       "bm x bm [13]",
       {{0, kBookmarkStart, -1, -1}, {2, kBookmarkEnd, -1, -1}, {3, 0, -1, -1}}},
      {"a bookmark name past 2,048 bytes is kept, at its start and its end",
       "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"" + longName +
           "\"/><w:r><w:t>x</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>",
       longName + " x " + longName + " [13]",
       {{0, kBookmarkStart, -1, -1}, {2, kBookmarkEnd, -1, -1}}},
      {"a bookmark end whose start is not read is the end mark alone",
       "<w:p><w:r><w:t>x</w:t></w:r><w:bookmarkEnd w:id=\"5\"/></w:p>",
       "x Q [13]",
       {{1, kBookmarkEnd, -1, -1}, {2, 0, -1, -1}}},
      {"marks after the last run leave the paragraph end to a chunk of its own",
       "<w:p><w:r><w:t>b2</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:proofErr/>"
       "<w:bookmarkEnd w:id=\"0\"/><w:permEnd w:id=\"1\"/></w:p>"
       "<w:p><w:r><w:t>c</w:t></w:r><w:commentRangeStart w:id=\"4\"/></w:p>",
       "b2 _GoBack _GoBack [13] c [29] [13]",
       {{2, kBookmarkEnd, -1, -1}, {3, 0, -1, -1}, {5, kCommentRangeStart, -1, 4}, {6, 0, -1, -1}}},
      {"a bookmark inside a link gives nothing inside its field",
       "<w:p><w:hyperlink w:anchor=\"a\"><w:bookmarkStart w:name=\"in\"/><w:r><w:t>t</w:t></w:r>"
       "<w:bookmarkEnd/></w:hyperlink></w:p>",
       "[24] HYPERLINK \\l \"a\" [25] t [20] [13]",
       {}},
      {"comment ranges first and last in a link stand before and after its field",
       "<w:p><w:hyperlink w:anchor=\"a\"><w:commentRangeStart w:id=\"1\"/><w:r><w:t>x</w:t></w:r><w:r>"
       "<w:t>y</w:t></w:r><w:commentRangeEnd w:id=\"1\"/></w:hyperlink></w:p>",
       "[29] [24] HYPERLINK \\l \"a\" [25] x y [20] [29] [13]",
       {{0, kCommentRangeStart, -1, 1}, {1, 0, 2, -1}, {6, 0, 0, -1}, {7, kCommentRangeEnd, -1, 1}}},
      {"comment ranges with and without id",
       "<w:p><w:commentRangeStart w:id=\"3\"/><w:r><w:t>c</w:t></w:r><w:commentRangeEnd/>"
       "<w:r><w:commentReference w:id=\"3\"/></w:r></w:p>",
       "[29] c [29] [14][13]",
       {{0, kCommentRangeStart, -1, 3}, {2, kCommentRangeEnd, -1, kNoCommentId}}},
      {"an annotation mark outside a comment story is a reference",
       "<w:p><w:r><w:annotationRef/></w:r></w:p>",
       "[14][13]",
       {}},
      // The document has no notes: each reference names one that is missing.
      {"notes",
       "<w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r></w:p>",
       "[27] [28][13]",
       {{0, NamedStoryData(kMissingStory), -1, -1}, {1, NamedStoryData(kMissingStory), -1, -1}}},
      {"a suppressed footnote mark",
       "<w:p><w:r><w:footnoteReference w:id=\"1\" w:suppressRef=\"1\"/></w:r></w:p>",
       "[27][13]",
       {{0, NamedStoryData(kMissingStory) | kSuppressReferenceMark, -1, -1}}},
      {"indentation between elements is no text",
       "<w:p>\n  <w:r>\n    <w:t>a b</w:t>\n    <w:tab/>\n  </w:r>\n  <w:r>\n    <w:t "
       "xml:space=\"preserve\"> c</w:t>\n"
       "  </w:r>\n</w:p>",
       "a b[9]  c[13]",
       {}},
      {"an alternative content is the run's picture, its text box text no run text",
       "<w:p><w:r><w:t>before</w:t><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
       "<wp:docPr id=\"7\"/></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape id=\"alt\">"
       "<v:textbox><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent></v:textbox></"
       "v:shape>"
       "</w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>",
       "before [1][13]",
       {}},
      {"an alternative content in a run gives its fallback's text where it stands",
       "<w:p><w:r><w:t>a</w:t><mc:AlternateContent "
       "xmlns:w16se=\"http://schemas.microsoft.com/office/word/2015/wordml/symex\"><mc:Choice "
       "Requires=\"w16se\"><w16se:symEx w16se:font=\"Segoe UI Emoji\" w16se:char=\"1F60F\"/></mc:Choice>"
       "<mc:Fallback><w:t>\xF0\x9F\x98\x8F</w:t></mc:Fallback></mc:AlternateContent><w:t>b</w:t></w:r></w:p>",
       "a<U+D83D><U+DE0F>b[13]",
       {}},
      {"an alternative content in a paragraph gives the runs of one branch",
       "<w:p><mc:AlternateContent><mc:Choice Requires=\"wps\" "
       "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><w:r><w:t>new</w:t>"
       "</w:r></mc:Choice><mc:Fallback><w:r><w:t>old</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>"
       "<w:p><mc:AlternateContent><mc:Choice Requires=\"o\"><w:r><w:t>read</w:t></w:r></mc:Choice>"
       "<mc:Fallback><w:r><w:t>fallback</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>",
       "old[13] read[13]",
       {}},
      {"a ruby gives its base text, not its guide text",
       "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:ruby><w:rubyPr><w:hps w:val=\"10\"/></w:rubyPr><w:rt><w:r>"
       "<w:t>guide</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>ba</w:t></w:r><w:r><w:t>se</w:t></w:r>"
       "</w:rubyBase></w:ruby></w:r></w:p>"
       "<w:p><w:fldSimple w:instr=\"X\"><w:r><w:ruby><w:rt><w:r><w:t>g</w:t></w:r></w:rt><w:rubyBase><w:r>"
       "<w:t>b</w:t></w:r></w:rubyBase></w:ruby></w:r></w:fldSimple></w:p>",
       "a base[13] X{b[13]",
       {}},
      {"paragraphs in a header are not the main story's",
       "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:hdr><w:p><w:r><w:t>h</w:t></w:r></w:p></w:hdr>",
       "a[13]",
       {}},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The relationships go with every case, so a link can be resolved wherever one is used. An id
    // that is not among them gives the bare HYPERLINK word with no target.
    Drain(c.body, {{"word/_rels/document.xml.rels", Relationships(kLinkRelationship)}});
    // A failed import ends the whole test here, not just this case, since the checks below need a
    // story that was read to its end.
    ASSERT_EQ(status, 0);
    const ImportStory& main = Main();
    // A wrong stream does not stop the case: the qualifiers are still compared and help to show
    // where the chunks went astray.
    EXPECT_EQ(Stream(main), c.stream);
    for (const Qualifier& q : c.qualifiers) {
      // Guards the index below: when a stream comes out shorter than expected, the test stops
      // instead of reading past the last chunk.
      ASSERT_LT(q.chunk, main.chunks.size());
      const Form& form = *main.chunks[q.chunk].form;
      SCOPED_TRACE(q.chunk);
      // Each of these three checks passes at once when its qualifier is not looked at. Because the
      // condition is a plain true or false, the value found is added to the message by hand.
      EXPECT_TRUE(q.txtData < 0 || form.txtData == q.txtData) << form.txtData;
      EXPECT_TRUE(q.fieldType < 0 || form.fieldType == q.fieldType) << form.fieldType;
      // Compares with -1 exactly, where the two checks above let any negative number pass.
      EXPECT_TRUE(q.revisionId == -1 || form.revision.id == q.revisionId) << form.revision.id;
    }
  }
}

// The wrapper in a run's properties gives the properties of its branch.
TEST_F(RunContentTest, AnAlternativeContentInRunPropertiesGivesItsBranch) {
  // The choice requires w14, which the importer does not take, so the fallback's bold has to win.
  // Reading both branches would make the text bold and italic.
  Drain(
      "<w:p><w:r><w:rPr><mc:AlternateContent "
      "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">"
      "<mc:Choice Requires=\"w14\"><w:i/></mc:Choice><mc:Fallback><w:b/></mc:Fallback></mc:AlternateContent>"
      "</w:rPr><w:t>x</w:t></w:r></w:p>");
  ASSERT_EQ(status, 0);
  const ImportStory& main = Main();
  // Has to hold before the first chunk is looked at; the run's text and the paragraph end share
  // that chunk.
  ASSERT_EQ(Stream(main), "x[13]");
  // The mask leaves only the bold and italic bits, so other face bits cannot disturb the check.
  // Both branches applied would give 0x3, and the choice alone 0x2.
  EXPECT_EQ(main.chunks[0].form->txtFace & 0x3u, 0x1u) << "bold (0x1) from the fallback, not italic (0x2)";
}

// The same elements mean different things in the two kinds of story. In a comment story
// w:annotationRef becomes the mark that carries the author and date, while in a main story it
// counts as a comment reference, item 14.
TEST_F(RunContentTest, ACommentStoryMarksItsAuthorAndDate) {
  // The range start with id 9 stands inside the comment itself. It has to vanish there, whereas
  // the range marks of the body belong to the main story.
  Drain(
      "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>c</w:t></w:r><w:commentRangeEnd w:id=\"0\"/>"
      "<w:r><w:commentReference w:id=\"0\"/></w:r></w:p>",
      {{"word/comments.xml",
        Part("comments",
             "<w:comment w:id=\"0\" w:author=\"Ann\" w:date=\"2007-03-15T10:30:00Z\"><w:p>"
             "<w:commentRangeStart w:id=\"9\"/><w:r><w:annotationRef/></w:r><w:r><w:t>hi</w:t></w:r></w:p>"
             "</w:comment>")}});
  ASSERT_EQ(status, 0);
  auto comments = Stories(kCommentStory);
  // Exactly one comment story must exist, because the lines below take the first without looking
  // further.
  ASSERT_EQ(comments.size(), 1u);
  // The range mark of a comment story gives nothing; the mark run the comment's
  // author and date.
  EXPECT_EQ(Stream(*comments[0]), "[29] hi[13]");
  // Item 29 is also the item of a comment range mark in a main story, so the code alone does not
  // tell them apart; txtData does.
  const Form& mark = *comments[0]->chunks.at(0).form;
  EXPECT_EQ(mark.txtData, kCommentMark);
  // Ann is the first author registered and so number 1. A 0 would mean that no author was found.
  EXPECT_EQ(mark.revision.author, 1);
  // The year is 2007 less 1900, or 107; then come month 3, day 15, hour 10 and minute 30, in all
  // 112425630. The shifts are written out so that the expectation does not lean on the parser it
  // checks.
  EXPECT_EQ(mark.revision.date, (107 << 20) | (3 << 16) | (15 << 11) | (10 << 6) | 30);
}

// The four runs are an insertion, a deletion nested in it, a deletion of its own and plain text.
// They show which element wins when two enclose a run, and that a revision ends with its element.
TEST_F(RunContentTest, RevisionsOfInsertionsAndDeletions) {
  Drain(
      "<w:p><w:ins w:author=\"In\" w:date=\"2010-01-02T03:04:00Z\"><w:r><w:t>i</w:t></w:r>"
      "<w:del w:author=\"Out\"><w:r><w:delText>d</w:delText></w:r></w:del></w:ins>"
      "<w:del w:author=\"Nobody\"><w:r><w:delText>e</w:delText></w:r></w:del><w:r><w:t>p</w:t></w:r></w:p>");
  ASSERT_EQ(status, 0);
  const ImportStory& main = Main();
  // The chunk numbers used below rest on this split: 0 is "i", 1 is "d", 2 is "e" and 3 is "p"
  // with the paragraph end.
  ASSERT_EQ(Stream(main), "i d e p[13]");
  // Authors are registered in body order.
  EXPECT_EQ(main.chunks[0].form->revision.type, 2);
  EXPECT_EQ(main.chunks[0].form->revision.author, 1);
  // 2010 less 1900 is 110, followed by month 1, day 2, hour 3 and minute 4.
  EXPECT_EQ(main.chunks[0].form->revision.date, (110 << 20) | (1 << 16) | (2 << 11) | (3 << 6) | 4);
  // Inside both, the insertion's values stay.
  EXPECT_EQ(main.chunks[1].form->revision.type, 2);
  // The inner w:del names another author, yet the run keeps number 1, the author of the insertion
  // around it.
  EXPECT_EQ(main.chunks[1].form->revision.author, 1);
  EXPECT_EQ(main.chunks[2].form->revision.type, 1);
  // "Out" stands inside an insertion, which the author walk does not search.
  EXPECT_EQ(main.chunks[2].form->revision.author, 2);
  // The run before was deleted; nothing of that revision may remain on the plain run after it.
  EXPECT_EQ(main.chunks[3].form->revision.type, 0);
  // Bit 34 says that the Form has a revision, so it must be clear along with the type.
  EXPECT_EQ(HasParam(main.chunks[3].form.get(), 34), 0);
}

// A move is a deletion at its source and an insertion where it went; its
// range marks give nothing.
TEST_F(RunContentTest, MovesAreDeletionsAndInsertions) {
  // The second paragraph nests a deletion by a third author inside the moved text, to show that a
  // w:moveTo outranks an inner w:del just as a w:ins does.
  Drain(
      "<w:p><w:moveFromRangeStart w:id=\"1\" w:author=\"From\" w:name=\"move1\"/>"
      "<w:moveFrom w:id=\"2\" w:author=\"From\" w:date=\"2010-01-02T03:04:00Z\"><w:r><w:t>m</w:t></w:r>"
      "</w:moveFrom><w:moveFromRangeEnd w:id=\"1\"/><w:r><w:t>p</w:t></w:r></w:p>"
      "<w:p><w:moveToRangeStart w:id=\"3\" w:author=\"To\" w:name=\"move1\"/>"
      "<w:moveTo w:id=\"4\" w:author=\"To\"><w:r><w:t>m</w:t></w:r><w:del w:author=\"Out\"><w:r>"
      "<w:delText>d</w:delText></w:r></w:del></w:moveTo><w:moveToRangeEnd w:id=\"3\"/></w:p>");
  ASSERT_EQ(status, 0);
  const ImportStory& main = Main();
  ASSERT_EQ(Stream(main), "m p[13] m d[13]");
  // What one chunk should carry. A type of 0 stands for no revision and also makes the loop expect
  // bit 34 to be clear.
  struct Expected {
    int16_t type, author;
    int32_t date;
  };
  // In chunk order: the text moved away is a deletion by author 1 with its date, the plain run has
  // nothing, and the text moved in is an insertion by author 2. The last entry is the nested
  // deletion, which keeps the insertion's type and author. The last two dates are 0 because that
  // w:moveTo has none.
  const Expected expected[] = {
      {1, 1, (110 << 20) | (1 << 16) | (2 << 11) | (3 << 6) | 4}, {0, 0, 0}, {2, 2, 0}, {2, 2, 0}};
  // Chunks 0 to 3 are known to exist, since the stream compared above has exactly four.
  for (size_t i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    const Form& form = *main.chunks[i].form;
    EXPECT_EQ(form.revision.type, expected[i].type);
    EXPECT_EQ(form.revision.author, expected[i].author);
    EXPECT_EQ(form.revision.date, expected[i].date);
    EXPECT_EQ(HasParam(&form, 34), expected[i].type ? 1 : 0);
  }
}

// The fallback of an alternative content stands for the run before its choice.
TEST_F(RunContentTest, AnAlternativeContentsPictureIsItsFallbacks) {
  // The first run offers a choice and a fallback, the second only a choice. The names expected
  // later are therefore the fallback's shape id "alt" and then the choice's "8", which is taken
  // for lack of a fallback.
  std::string path = packages.Pack(
      "alternate.docx",
      {{"word/document.xml",
        Document("<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:inline>"
                 "<wp:docPr id=\"7\"/></wp:inline></w:drawing></mc:Choice><mc:Fallback><w:pict>"
                 "<v:shape id=\"alt\"/></w:pict></mc:Fallback></mc:AlternateContent></w:r><w:r>"
                 "<mc:AlternateContent><mc:Choice><w:drawing><wp:inline><wp:docPr id=\"8\"/></wp:inline>"
                 "</w:drawing></mc:Choice></mc:AlternateContent></w:r></w:p>")}});
  // This test steps through the story by hand instead of draining it, since the pictures can be
  // looked at only between two requests.
  ImportDriver session;
  CWinWord2007Importer* importer = NewDocxImporter();
  ASSERT_EQ(session.BeginDocument(importer, path), 0);
  // The document has to be begun first and the story next; only then can its runs be asked for.
  ASSERT_TRUE(session.BeginStory(importer, kMainStory));
  // The pictures belong to the story: they are looked at while it is current.
  std::vector<std::string> names;
  for (int i = 0; i < 2; i++) {
    // Each request puts the next run into the session's block, so the Form has to be read before
    // the following request replaces it.
    ASSERT_EQ(session.Send(importer, kNextRun, kMainStory), 0);
    const Form& form = session.Block().form;
    // The dash stands for a run without a picture, so a missing one shows up as a wrong name in
    // the comparison instead of a null being followed. The names are stored as strings and do not
    // depend on the pictures afterwards.
    names.push_back(form.picData ? form.picData->GetName() : "-");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"alt", "8"}));
  // The importer goes last, after all that was needed from its pictures has been read.
  Dispose(&importer);
}

// The white space that indents a document's XML is not text: an indented
// document gives the chunks of its unindented twin.
TEST_F(RunContentTest, AnIndentedDocumentGivesTheChunksOfItsTwin) {
  std::vector<DocxMember> indented = DocxFixture::ReadFolder(DocxFixture::FixtureFolder("indented"));
  // The twin starts as a full copy, and only its document part is rewritten, so a difference in
  // the chunks can come from nothing but the white space taken out.
  std::vector<DocxMember> twin = indented;
  for (DocxMember& member : twin) {
    if (member.name != "word/document.xml") continue;
    std::string flat;
    // Drops white space only where it fills the whole gap between a closing and an opening angle
    // bracket. In "<w:r>\n  <w:t> c</w:t>" the line break and indent go, but the space before the
    // c stays, because the next visible character after that bracket is no "<". A w:t of nothing
    // but white space would be emptied too, so the fixture has to do without one.
    for (size_t i = 0; i < member.bytes.size(); i++) {
      char c = member.bytes[i];
      if (c == '>') {
        size_t next = member.bytes.find_first_not_of(" \n\r\t", i + 1);
        flat += c;
        // Steps back by one because the loop's own increment then lands on the "<". White space at
        // the very end of the file has nothing after it and is kept.
        if (next != std::string::npos && member.bytes[next] == '<') i = next - 1;
        continue;
      }
      flat += c;
    }
    // Makes sure that the fixture really is indented; otherwise the test would compare a document
    // with itself and prove nothing.
    ASSERT_NE(flat, member.bytes);
    member.bytes = flat;
  }
  // One list for each document, with the units and txtData of every chunk, so that both the text
  // and the kind of each chunk are compared.
  std::vector<std::vector<std::pair<std::u16string, int32_t>>> streams;
  for (const auto* members : {&indented, &twin}) {
    std::string path = packages.Pack("twin.docx", *members);
    ImportDriver session;
    CWinWord2007Importer* importer = NewDocxImporter();
    // The session keeps the stories it collected, which is why the importer can be disposed of
    // before the chunks are read. Only plain values are taken from them, not the pictures, which
    // go with their story.
    ASSERT_EQ(session.Drain(importer, path), 0);
    Dispose(&importer);
    std::vector<std::pair<std::u16string, int32_t>> chunks;
    for (const ImportChunk& chunk : session.stories.at(0).chunks)
      chunks.push_back({chunk.units, chunk.txtData});
    streams.push_back(chunks);
  }
  // Equal lists mean the same number of chunks, split at the same places and in the same order.
  EXPECT_EQ(streams[0], streams[1]);
  // The comparison above would also pass if both documents were misread in the same way, so the
  // text itself is checked as well. A bar follows each chunk to make the splits visible.
  std::u16string all;
  for (const auto& chunk : streams[0]) all += chunk.first + u"|";
  // The tab and the carriage return are the items 9 and 13 as raw characters. The link and the
  // page field are each one field run with the brace after the instruction, and the bookmark's
  // name appears at its start and again at its end.
  EXPECT_EQ(all, u"Bold\t and more|HYPERLINK \"http://example.org/\"{a link\r| PAGE {1|mark|end|mark|\r|");
}

}  // namespace
